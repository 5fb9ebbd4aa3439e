# Run by the build after each link of a target that crcwords_add_crc()
# names, from the script it generates, which sets crcwords (the program),
# image (the linked ELF), options (the command line of the store), stores
# (whether it stores) and outputs (the images written from the ELF).
#
# The CRC goes into a copy of the ELF that then takes its name, since
# crcwords writes whole files and Windows does not replace a file that is
# open. A failed step removes the ELF, so that the next build links it
# again instead of taking an image without its CRC as up to date.

function(crcwords_fail reason)
  file(REMOVE "${image}" "${image}.crcwords")
  message(FATAL_ERROR "crcwords: ${reason}; ${image} is removed, so that the next build links it again")
endfunction()

# Writes the image with its CRC to output; what names the failure.
function(crcwords_write output what)
  execute_process(COMMAND "${crcwords}" ${options} "--output=${output}" "${image}" RESULT_VARIABLE status ${ARGN})
  if(NOT status EQUAL 0)
    crcwords_fail("${what} (status ${status})")
  endif()
endfunction()

if(NOT stores)
  execute_process(COMMAND "${crcwords}" ${options} "${image}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    crcwords_fail("the CRC of ${image} could not be computed (status ${status})")
  endif()
  return()
endif()
# The printed line is the store's; the outputs print it again.
crcwords_write("${image}.crcwords" "the CRC could not be stored into ${image}")
file(RENAME "${image}.crcwords" "${image}")
foreach(output IN LISTS outputs)
  crcwords_write("${output}" "${output} could not be written from ${image}" OUTPUT_QUIET)
endforeach()
