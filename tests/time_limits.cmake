# Fails, naming them, where tests of the build in BUILD_DIR have no time
# limit of their own: CTest's default is ten million seconds, so a test
# that loops would stall the run.
# Usage: cmake -DCTEST=ctest -DBUILD_DIR=folder -P time_limits.cmake
execute_process(COMMAND ${CTEST} --show-only=json-v1 --test-dir ${BUILD_DIR}
  OUTPUT_VARIABLE listing RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "ctest cannot list the tests of ${BUILD_DIR}")
endif()
string(JSON count LENGTH "${listing}" tests)
set(unlimited "")
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  string(JSON name GET "${listing}" tests ${index} name)
  string(JSON properties ERROR_VARIABLE none GET "${listing}" tests ${index} properties)
  if(NOT properties MATCHES "\"TIMEOUT\"")
    list(APPEND unlimited ${name})
  endif()
endforeach()
if(unlimited)
  message(FATAL_ERROR "tests without a time limit: ${unlimited}")
endif()
