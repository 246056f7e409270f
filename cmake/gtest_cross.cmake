# GoogleTest for the unit tests.
#
# On the build machine: the installed libgtest-dev. In a cross build there is
# no googletest built for the target to find, so it is built here from
# Debian's source package (googletest, /usr/src/googletest) with the cross
# compiler, under the names find_package(GTest) gives.
if(CMAKE_CROSSCOMPILING)
  set(GW_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest source tree for cross builds")
  if(NOT EXISTS "${GW_GTEST_SOURCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR
      "No GoogleTest sources at ${GW_GTEST_SOURCE_DIR}: run scripts/install-deps.sh --target mipsel")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory("${GW_GTEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
  # Recent GoogleTest sources name their targets GTest::... themselves.
  foreach(lib gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
else()
  find_package(GTest REQUIRED)
endif()
