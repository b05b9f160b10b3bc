# ZORVIK_CLANG_TIDY=ON runs clang-tidy (the checks in .clang-tidy) on every
# source file as it is compiled; with ZORVIK_WERROR its findings are errors.
# Only the project's own headers are reported, not Qt's or the generated ones
# in the build folder.
option(ZORVIK_CLANG_TIDY "Run clang-tidy on every source file while building" OFF)

if(ZORVIK_CLANG_TIDY)
  find_program(ZORVIK_CLANG_TIDY_PROGRAM NAMES clang-tidy clang-tidy-14 REQUIRED)
  set(tidy ${ZORVIK_CLANG_TIDY_PROGRAM}
      "--header-filter=^${PROJECT_SOURCE_DIR}/(src|sim|tests|bench|fuzz)/" --quiet)
  if(ZORVIK_WERROR)
    list(APPEND tidy "--warnings-as-errors=*")
  endif()
  set(CMAKE_CXX_CLANG_TIDY ${tidy})
endif()
