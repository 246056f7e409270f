# gw_subsystem(): one call builds a subsystem directory the way every
# directory of the tree is built.
#
#   gw_subsystem(<library>
#     [EXECUTABLE <name>]          the deliverable, built from main.cpp
#     [LINKS <targets...>]         what the library links (and passes on)
#     [TEST_PREFIX <prefix>]       ctest name prefix of the unit tests
#                                  (default: the directory name and ".")
#     [TEST_DEFINITIONS <defs...>] compile definitions of the unit tests
#     [TEST_ENVIRONMENT <env...>]  environment of each unit test)
#
# The library is every .cpp of the directory but main.cpp. The unit tests are
# every .cpp of tests/, built into one executable <library>_tests, each test
# its own ctest entry. A tests/ folder with a CMakeLists.txt of its own is
# added instead.
function(gw_subsystem library)
  cmake_parse_arguments(GW "" "EXECUTABLE;TEST_PREFIX"
                        "LINKS;TEST_DEFINITIONS;TEST_ENVIRONMENT" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  add_library(${library} STATIC ${sources})
  target_link_libraries(${library} PUBLIC ${GW_LINKS} Threads::Threads)

  if(GW_EXECUTABLE)
    add_executable(${GW_EXECUTABLE} main.cpp)
    target_link_libraries(${GW_EXECUTABLE} PRIVATE ${library})
  endif()

  if(NOT GW_BUILD_TESTS)
    return()
  endif()
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/CMakeLists.txt)
    add_subdirectory(tests)
    return()
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT tests)
    return()
  endif()
  if(NOT GW_TEST_PREFIX)
    get_filename_component(dir_name ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(GW_TEST_PREFIX "${dir_name}.")
  endif()
  add_executable(${library}_tests ${tests})
  # gw_test_core (tests/core: scratch folders, file helpers, bounded waits)
  # is defined after the subsystems; CMake resolves the name at generation.
  target_link_libraries(${library}_tests PRIVATE ${library} gw_test_core GTest::gtest
                        GTest::gtest_main)
  target_compile_definitions(${library}_tests PRIVATE ${GW_TEST_DEFINITIONS})
  gtest_discover_tests(${library}_tests
    TEST_PREFIX "${GW_TEST_PREFIX}"
    PROPERTIES TIMEOUT 120 ENVIRONMENT "${GW_TEST_ENVIRONMENT}"
    DISCOVERY_TIMEOUT 60)
endfunction()
