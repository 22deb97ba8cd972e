# tsp_add_test(NAME SOURCES ... [LIBS ...] [PROGRAMS ...])
# One GoogleTest executable, registered with CTest test by test. Each program
# named under PROGRAMS is built first and its path reaches the test as the
# macro <NAME>_PATH (upper case), for example POINTDISTS_PATH.
# Does nothing when the tests are off, so folders need no guard of their own.
function(tsp_add_test name)
  if(NOT TSP_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;PROGRAMS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} tsp_flags GTest::gtest_main)
  foreach(program ${T_PROGRAMS})
    string(TOUPPER ${program} macro)
    target_compile_definitions(${name} PRIVATE ${macro}_PATH="$<TARGET_FILE:${program}>")
    add_dependencies(${name} ${program})
  endforeach()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()
