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
