# One static library per engine folder: every .cpp of the folder, the project
# root on the include path, so headers are included as "core/Variant.h".
function(qm_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
endfunction()

# A test program of the sanitizer build is compiled without optimisation:
# what runs long in a test is the engine, built optimised; the tests' own
# code, long functions of checks, took three times as long to compile at -O1.
function(qm_test_program_options target)
  if(QM_SANITIZE AND CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# A test program registered with CTest as whole processes: one test that
# runs all of its tests, or with SHARDS n, n tests that each run a share of
# them side by side (GoogleTest's sharding). A process per test case cost
# more than most of the tests: each start of a sanitized program. ARGS are
# given to the program; WINDOW: it opens real windows, so it runs under an
# X server of its own (scripts/own-display.sh) and without the sanitizer's
# leak check. The OpenGL driver's threads (Mesa's llvmpipe) still run when
# such a program ends, and LeakSanitizer's tracer, which stops every thread
# to look at its stack, can crash on them ("Tracer caught signal 11"),
# failing a test that passed; what those libraries keep for the life of the
# process is no leak of ours either. Every other program keeps it.
#
# TIMEOUT (seconds, for each share) is a small multiple of the share's time
# on two cores, so that a hang costs minutes. The program cuts itself
# somewhat sooner (QM_TEST_DEADLINE), naming the test it was in and where
# it stood (tests/support/TestWatch.h): CTest's own kill says nothing.
function(qm_add_program_test name target)
  cmake_parse_arguments(ARG "WINDOW" "SHARDS;TIMEOUT" "ARGS;PROPERTIES" ${ARGN})
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  math(EXPR margin "${ARG_TIMEOUT} / 10")
  if(margin LESS 15)
    set(margin 15)
  endif()
  math(EXPR deadline "${ARG_TIMEOUT} - ${margin}")
  set(command $<TARGET_FILE:${target}> --gtest_brief=1 ${ARG_ARGS})
  if(ARG_WINDOW)
    set(command ${PROJECT_SOURCE_DIR}/scripts/own-display.sh ${command})
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(shard RANGE ${last})
    set(test ${name})
    if(ARG_SHARDS GREATER 1)
      set(test ${name}.${shard})
    endif()
    add_test(NAME ${test} COMMAND ${command} WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set_tests_properties(${test} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard};QM_TEST_DEADLINE=${deadline}"
      ${ARG_PROPERTIES})
    if(ARG_WINDOW)
      set_tests_properties(${test} PROPERTIES
        ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=path_list_append:detect_leaks=0")
    endif()
  endforeach()
endfunction()

# One test program per tests/ folder, all of its *_test.cpp files, with the
# shared test main, registered with qm_add_program_test (SHARDS and TIMEOUT
# as there). WINDOW_TESTS is a gtest filter naming the tests that open a
# real window: they run apart, as a WINDOW test "<name>.window", within
# WINDOW_TIMEOUT.
function(qm_add_test_folder name)
  cmake_parse_arguments(ARG "" "WINDOW_TESTS;SHARDS;TIMEOUT;WINDOW_TIMEOUT" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  list(APPEND sources ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  add_executable(${name} ${sources})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  qm_test_program_options(${name})
  target_link_libraries(${name} PRIVATE qm_test_support ${ARG_DEPENDS})
  target_compile_definitions(${name} PRIVATE QM_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    QM_TESTS_DIR="${PROJECT_SOURCE_DIR}/tests")
  set(args)
  if(ARG_WINDOW_TESTS)
    set(args --gtest_filter=-${ARG_WINDOW_TESTS})
    qm_add_program_test(${name}.window ${name} WINDOW TIMEOUT "${ARG_WINDOW_TIMEOUT}"
      ARGS --gtest_filter=${ARG_WINDOW_TESTS})
  endif()
  qm_add_program_test(${name} ${name} SHARDS "${ARG_SHARDS}" TIMEOUT "${ARG_TIMEOUT}" ARGS ${args})
endfunction()
