# Shared build settings and helper functions for every leaf directory.

add_compile_options(-Wall -Wextra)

if(KROVANE_SANITIZE STREQUAL "thread")
  # ThreadSanitizer, for the tests that draw on the board's threads (it
  # cannot be combined with AddressSanitizer).
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -O1 -g1)
  add_link_options(-fsanitize=thread)
elseif(KROVANE_SANITIZE)
  # float-cast-overflow is not part of GCC's "undefined" group (it is of
  # clang's): without it a NaN or huge float converted to an integer would
  # pass here and be found only by the fuzz campaigns.
  #
  # This tree is where the tests run: -O1 makes the sanitized libraries and
  # programs (whole games among them) several times quicker than -O0, and
  # line tables keep every report's stack readable at a fraction of full
  # debug information's size and link time.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                      -fno-sanitize-recover=all -O1 -g1)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

if(KROVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KROVANE_FUZZ needs clang (libFuzzer)")
  endif()
  # Every sanitizer report ends the run, so undefined behaviour is saved as a
  # crash file like any other fault. Without the instrumentation the targets
  # still link with libFuzzer: a check that each builds, not a campaign's.
  if(KROVANE_FUZZ_INSTRUMENT)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=all)
    add_link_options(-fsanitize=address,undefined)
  endif()
  add_custom_target(krv_fuzzers)
endif()

find_package(PkgConfig QUIET)
find_package(Threads REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
if(KROVANE_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  include(${CMAKE_CURRENT_LIST_DIR}/test_ports.cmake)
endif()
if(KROVANE_BENCH)
  find_package(benchmark REQUIRED)
  add_custom_target(krv_benches)
endif()
if(PkgConfig_FOUND)
  pkg_check_modules(SDL2 IMPORTED_TARGET sdl2)
  pkg_check_modules(OSMESA IMPORTED_TARGET osmesa)
endif()

set(KROVANE_FIXTURES_DIR ${CMAKE_SOURCE_DIR}/tests/fixtures)

# krv_quick_to_compile(target)
#   A test's own sources are mostly the test framework's templates: in the
#   sanitizer tree they compile unoptimised, at half the time, while the code
#   they test (the libraries) keeps -O1.
function(krv_quick_to_compile target)
  if(KROVANE_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# krv_add_test(NAME name SOURCES ... LIBS ... [SHARED_SUITES suite ...] [SLOW_TESTS Suite.Test ...])
#   One GoogleTest binary. Each test in it is a CTest test of its own, but for the suites
#   named in SHARED_SUITES: their tests share one costly fixture (a loaded
#   level), so each such suite runs as one CTest test in one process.
#   SLOW_TESTS names tests that take minutes (whole games): they, and the
#   shared suites, are started before the quick ones, so that a parallel run
#   does not end waiting on one of them alone.
function(krv_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;SHARED_SUITES;SLOW_TESTS" ${ARGN})
  if(KROVANE_FUZZ)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} krv_testing GTest::gtest GTest::gtest_main)
  target_compile_definitions(${T_NAME} PRIVATE
    KROVANE_FIXTURES_DIR="${KROVANE_FIXTURES_DIR}")
  krv_quick_to_compile(${T_NAME})
  # NO_PRETTY_VALUES: a parameterised test is named by its suite's own name
  # generator (or its index), never by a hex dump of its parameter.
  # The board draws inline in the tests unless a test asks for drawing
  # threads (the threaded board's own tests do): a parallel run of many test
  # programs, each with a drawing thread for nearly every core, would crowd
  # the machine.
  set(_env "KROVANE_DISPLAY=0;KROVANE_BOARD_THREADS=0;ASAN_OPTIONS=detect_leaks=1")
  set(_filter "")
  set(_alone "")
  foreach(_suite IN LISTS T_SHARED_SUITES)
    add_test(NAME ${_suite} COMMAND ${T_NAME} --gtest_filter=${_suite}.*)
    set_tests_properties(${_suite} PROPERTIES ENVIRONMENT "${_env}" COST 300)
    list(APPEND _alone "${_suite}.*")
  endforeach()
  foreach(_test IN LISTS T_SLOW_TESTS)
    add_test(NAME ${_test} COMMAND ${T_NAME} --gtest_filter=${_test})
    set_tests_properties(${_test} PROPERTIES ENVIRONMENT "${_env}" COST 600)
    list(APPEND _alone "${_test}")
  endforeach()
  if(_alone)
    list(JOIN _alone ":" _alone)
    set(_filter TEST_FILTER "-${_alone}")
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES ${_filter}
    PROPERTIES ENVIRONMENT "${_env}")
endfunction()

# Fuzz targets. Each target fuzz_<name> has its seeds in
# tests/fuzz/corpus/<name>/ and the inputs that once broke it in
# tests/fuzz/regressions/<name>/. In the clang tree (KROVANE_FUZZ) it is a
# libFuzzer program for campaigns (scripts/fuzz); in every other tree it is
# linked with a small driver of ours and CTest replays both folders through
# it as the test "fuzz_<name>.replay".
set(KROVANE_FUZZ_DIR ${CMAKE_SOURCE_DIR}/tests/fuzz)
if(KROVANE_TESTS AND NOT KROVANE_FUZZ)
  add_library(krv_fuzz_replay STATIC ${KROVANE_FUZZ_DIR}/replay/fuzz_replay_main.cpp)
endif()

# krv_add_fuzzer(NAME fuzz_name SOURCES ... LIBS ... [MAX_LEN bytes])
#   MAX_LEN: the longest input a campaign tries, for formats whose useful
#   inputs are longer than libFuzzer's guess from the seeds.
function(krv_add_fuzzer)
  cmake_parse_arguments(F "" "NAME;MAX_LEN" "SOURCES;LIBS" ${ARGN})
  if(NOT KROVANE_TESTS)
    return()
  endif()
  string(REGEX REPLACE "^fuzz_" "" _short ${F_NAME})
  set(_sources "")
  foreach(_src IN LISTS F_SOURCES)
    if(_src MATCHES "^\\$<")  # objects compiled once for several programs
      continue()
    endif()
    get_filename_component(_abs ${_src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND _sources ${_abs})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY KROVANE_FUZZERS ${F_NAME})
  set_property(GLOBAL PROPERTY KROVANE_FUZZER_SOURCES_${F_NAME} ${_sources})
  set_property(GLOBAL PROPERTY KROVANE_FUZZER_MAX_LEN_${F_NAME} "${F_MAX_LEN}")
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  krv_quick_to_compile(${F_NAME})
  target_include_directories(${F_NAME} PRIVATE ${KROVANE_FUZZ_DIR})  # fuzz_scratch.h
  if(KROVANE_FUZZ)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    add_dependencies(krv_fuzzers ${F_NAME})
    return()
  endif()
  target_link_libraries(${F_NAME} PRIVATE krv_fuzz_replay)
  add_test(NAME ${F_NAME}.replay
    COMMAND ${F_NAME} ${KROVANE_FUZZ_DIR}/corpus/${_short} ${KROVANE_FUZZ_DIR}/regressions/${_short})
  set_tests_properties(${F_NAME}.replay PROPERTIES LABELS fuzz
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    ENVIRONMENT "KROVANE_DISPLAY=0;ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1")
endfunction()

# After every directory is read: the list of fuzz targets (one a line:
# name|max_len|source|source...) for scripts/fuzz and the check, and the
# test that each fuzz source is built by krv_add_fuzzer, each target has
# seeds and a replay, and no corpus folder names a target that is gone.
function(_krv_fuzz_registry)
  get_property(_fuzzers GLOBAL PROPERTY KROVANE_FUZZERS)
  set(_text "")
  foreach(_f IN LISTS _fuzzers)
    get_property(_srcs GLOBAL PROPERTY KROVANE_FUZZER_SOURCES_${_f})
    get_property(_max GLOBAL PROPERTY KROVANE_FUZZER_MAX_LEN_${_f})
    string(REPLACE ";" "|" _srcs "${_srcs}")
    string(APPEND _text "${_f}|${_max}|${_srcs}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz_targets.txt "${_text}")
  if(KROVANE_FUZZ)
    return()
  endif()
  add_test(NAME fuzz_targets_complete
    COMMAND ${CMAKE_COMMAND} -DREGISTRY=${CMAKE_BINARY_DIR}/fuzz_targets.txt
            -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DBUILD_DIR=${CMAKE_BINARY_DIR}
            -DCTEST=${CMAKE_CTEST_COMMAND} -P ${KROVANE_FUZZ_DIR}/check_targets.cmake)
  set_tests_properties(fuzz_targets_complete PROPERTIES LABELS fuzz)
endfunction()
if(KROVANE_TESTS)
  cmake_language(DEFER CALL _krv_fuzz_registry)
endif()

# krv_add_bench(NAME name SOURCES ... LIBS ...)
function(krv_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(KROVANE_FUZZ)
    return()
  endif()
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  add_dependencies(krv_benches ${B_NAME})
endfunction()
