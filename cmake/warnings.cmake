# The project's warnings, in one place: every target the project builds
# links zorvik_warnings (zorvik_use_warnings at the end of the top-level
# CMakeLists.txt), and the fuzz targets, built by hand with clang++, take
# the same flags from ZORVIK_WARNING_FLAGS.
#   ZORVIK_WERROR=ON turns them into errors (CI, scripts/test and landing
#   on main build that way, so main stays clean).
option(ZORVIK_WERROR "Treat compiler warnings as errors" OFF)

set(ZORVIK_WARNING_FLAGS
  -Wall -Wextra
  -Wshadow               # a local or parameter hiding another name
  -Wnon-virtual-dtor     # a class with virtual functions deleted through its base
  -Woverloaded-virtual   # an overload that hides a base class's virtual function
  -Wpedantic)            # extensions beyond standard C++
if(ZORVIK_WERROR)
  list(APPEND ZORVIK_WARNING_FLAGS -Werror)
endif()

add_library(zorvik_warnings INTERFACE)
target_compile_options(zorvik_warnings INTERFACE ${ZORVIK_WARNING_FLAGS})

# Links zorvik_warnings to every library and program defined in DIR and
# the folders below it, so a target added later cannot miss them.
function(zorvik_use_warnings dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      target_link_libraries(${target} PRIVATE zorvik_warnings)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    zorvik_use_warnings(${subdir})
  endforeach()
endfunction()
