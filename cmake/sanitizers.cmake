# ZORVIK_SANITIZE: the sanitizers every target is built with, as a list:
#   -DZORVIK_SANITIZE="address;undefined"   (the asan preset, scripts/test --sanitize)
# A finding ends the program (no recovery), so a test that meets one fails.
set(ZORVIK_SANITIZE "" CACHE STRING "Sanitizers to build with: address, undefined, leak, thread")

if(ZORVIK_SANITIZE)
  foreach(sanitizer IN LISTS ZORVIK_SANITIZE)
    if(NOT sanitizer MATCHES "^(address|undefined|leak|thread)$")
      message(FATAL_ERROR "ZORVIK_SANITIZE: unknown sanitizer '${sanitizer}' (address, undefined, leak, thread)")
    endif()
  endforeach()
  if("thread" IN_LIST ZORVIK_SANITIZE AND "address" IN_LIST ZORVIK_SANITIZE)
    message(FATAL_ERROR "ZORVIK_SANITIZE: thread and address cannot be built together")
  endif()
  list(JOIN ZORVIK_SANITIZE "," sanitizers)
  add_compile_options(-fsanitize=${sanitizers} -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${sanitizers})
endif()

# A sanitized build runs several times slower, and its tests with it: the
# time limit a test sets (zorvik_test_timeout) is multiplied by
# ZORVIK_TEST_TIMEOUT_SCALE, 5 in a sanitized build and 1 otherwise.
if(ZORVIK_SANITIZE)
  set(zorvik_default_timeout_scale 5)
else()
  set(zorvik_default_timeout_scale 1)
endif()
set(ZORVIK_TEST_TIMEOUT_SCALE ${zorvik_default_timeout_scale} CACHE STRING
    "Multiplier of every test's own time limit")

# Gives test name a time limit of seconds, scaled for the build.
function(zorvik_test_timeout name seconds)
  math(EXPR scaled "${seconds} * ${ZORVIK_TEST_TIMEOUT_SCALE}")
  set_tests_properties(${name} PROPERTIES TIMEOUT ${scaled})
endfunction()
