# crcwords_add_crc(<target>
#   [MODEL <name>] [OPTIONS <option>...]
#   [RANGE <start-end|start+length>] [STORE <address|symbol|end>]
#   [STORE_LENGTH <address|symbol>] [FORCE <value|residue>] [SECTIONS]
#   [OUTPUTS <file>...])
#
# After every link of <target>, stores the CRC into the linked ELF itself,
# the file the debugger loads, then writes each of OUTPUTS from that ELF
# (its format told by its name: .hex, .srec/.s19/.s28/.s37, .bin; a
# relative name is in the target's binary folder, in a folder of the
# configuration's name where the generator builds several), so that every
# image of the build checks itself. What crcwords would refuse at build time is
# refused here where the arguments alone tell it.
include_guard(GLOBAL)

# The keywords that give one crcwords option each, as KEYWORD=option.
set(_crcwords_valued_keywords MODEL=--model RANGE=--range STORE=--store STORE_LENGTH=--store-length FORCE=--force)
# Options that the keywords give or that the step sets itself, so that
# OPTIONS, the unit's options, may not hold them.
set(_crcwords_options_of_the_step -I --image -B --binary -f --data-file -c --check -e -t --find
  --range --store --store-length --force --sections --output)

# The reason may come in pieces, joined as they are.
function(_crcwords_refuse target)
  string(CONCAT reason ${ARGN})
  message(FATAL_ERROR "crcwords_add_crc(${target}): ${reason}")
endfunction()

# The checks read the caller's parsed arguments, arg_*.
function(_crcwords_check_keywords target)
  if(arg_UNPARSED_ARGUMENTS)
    list(GET arg_UNPARSED_ARGUMENTS 0 unknown)
    _crcwords_refuse(${target} "unknown argument \"${unknown}\", the keywords are MODEL, OPTIONS, RANGE, "
      "STORE, STORE_LENGTH, FORCE, SECTIONS and OUTPUTS")
  endif()
  if(arg_KEYWORDS_MISSING_VALUES)
    list(GET arg_KEYWORDS_MISSING_VALUES 0 keyword)
    _crcwords_refuse(${target} "${keyword} needs a value")
  endif()
  foreach(option IN LISTS arg_OPTIONS)
    string(REGEX REPLACE "=.*" "" name "${option}")
    if(name IN_LIST _crcwords_options_of_the_step)
      _crcwords_refuse(${target} "OPTIONS may not hold ${name}: the image is read with -I, and the range, "
        "the store and the outputs are given by RANGE, STORE, STORE_LENGTH, FORCE, SECTIONS and OUTPUTS")
    endif()
  endforeach()
endfunction()

# What crcwords refuses whatever the image holds.
function(_crcwords_check_store target)
  if(DEFINED arg_FORCE AND NOT DEFINED arg_STORE)
    _crcwords_refuse(${target} "FORCE needs STORE, the address of the word that makes the range's CRC ${arg_FORCE}")
  endif()
  if(DEFINED arg_FORCE AND arg_STORE STREQUAL "end")
    _crcwords_refuse(${target} "FORCE needs a STORE inside the range, not its end")
  endif()
  if(DEFINED arg_STORE AND NOT DEFINED arg_RANGE AND NOT DEFINED arg_FORCE)
    _crcwords_refuse(${target} "STORE ${arg_STORE} needs RANGE: without it the range is the whole image, "
      "which holds the ELF's slot and ends past it, and the CRC is stored outside the range")
  endif()
  if(arg_OUTPUTS AND NOT DEFINED arg_STORE AND NOT DEFINED arg_STORE_LENGTH)
    _crcwords_refuse(${target} "OUTPUTS need STORE or STORE_LENGTH: crcwords writes an image only with a word "
      "stored in it")
  endif()
endfunction()

function(_crcwords_check_target target)
  if(NOT TARGET ${target})
    _crcwords_refuse(${target} "there is no target ${target}")
  endif()
  get_target_property(type ${target} TYPE)
  get_target_property(imported ${target} IMPORTED)
  if(NOT type STREQUAL "EXECUTABLE" OR imported)
    _crcwords_refuse(${target} "${target} is not an executable linked in this build")
  endif()
  # Each call writes the step's script of the target's name, which a
  # second call would write again with other content.
  get_target_property(called ${target} CRCWORDS_ADD_CRC)
  if(called)
    _crcwords_refuse(${target} "called for ${target} already: one call gives all the keywords")
  endif()
  if(NOT TARGET crcwords::crcwords)
    _crcwords_refuse(${target} "the program crcwords::crcwords is not defined: find_package(crcwords) first")
  endif()
endfunction()

# The command line of the store, in the caller's variable options.
function(_crcwords_options_of variable)
  set(options -I ${arg_OPTIONS})
  foreach(pair IN LISTS _crcwords_valued_keywords)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 keyword)
    list(GET pair 1 option)
    if(DEFINED arg_${keyword})
      list(APPEND options "${option}=${arg_${keyword}}")
    endif()
  endforeach()
  if(arg_SECTIONS)
    list(APPEND options --sections)
  endif()
  set(${variable} "${options}" PARENT_SCOPE)
endfunction()

# A list as CMake code, each item a bracket argument, so that no character
# of an option or a name is read as CMake syntax.
function(_crcwords_quoted variable)
  set(quoted "")
  foreach(item IN LISTS ARGN)
    string(APPEND quoted " [==[${item}]==]")
  endforeach()
  set(${variable} "${quoted}" PARENT_SCOPE)
endfunction()

function(_crcwords_output_paths variable binary_dir)
  set(paths "")
  foreach(output IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH output BASE_DIRECTORY "${binary_dir}" NORMALIZE OUTPUT_VARIABLE path)
    list(APPEND paths "${path}")
  endforeach()
  set(${variable} "${paths}" PARENT_SCOPE)
endfunction()

function(crcwords_add_crc target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "SECTIONS" "MODEL;RANGE;STORE;STORE_LENGTH;FORCE" "OPTIONS;OUTPUTS")
  _crcwords_check_keywords(${target})
  _crcwords_check_store(${target})
  _crcwords_check_target(${target})
  set_property(TARGET ${target} PROPERTY CRCWORDS_ADD_CRC TRUE)
  _crcwords_options_of(options)
  get_target_property(binary_dir ${target} BINARY_DIR)
  get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(multi_config)
    _crcwords_output_paths(outputs "${binary_dir}/$<CONFIG>" ${arg_OUTPUTS})
  else()
    _crcwords_output_paths(outputs "${binary_dir}" ${arg_OUTPUTS})
  endif()
  _crcwords_quoted(quoted_options ${options})
  _crcwords_quoted(quoted_outputs ${outputs})
  # The length word alone is written as the CRC is, into the ELF with
  # --output, since crcwords takes --store-length only with an output.
  if(DEFINED arg_STORE OR DEFINED arg_STORE_LENGTH)
    set(stores TRUE)
  else()
    set(stores FALSE)
  endif()
  # One script for each configuration, since the files it names differ.
  set(script "${binary_dir}/crcwords_add_crc/${target}-$<CONFIG>.cmake")
  file(GENERATE OUTPUT "${script}" CONTENT
"set(crcwords [==[$<TARGET_FILE:crcwords::crcwords>]==])
set(image [==[$<TARGET_FILE:${target}>]==])
set(options${quoted_options})
set(stores ${stores})
set(outputs${quoted_outputs})
include([==[${CMAKE_CURRENT_FUNCTION_LIST_DIR}/crcwordsPostBuild.cmake]==])
")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -P "${script}"
    BYPRODUCTS ${outputs}
    COMMENT "crcwords: the CRC of ${target}"
    VERBATIM)
  # Other arguments make another script: the target is linked again.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${script}")
endfunction()
