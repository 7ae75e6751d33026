# Shared build settings and helper functions for every leaf directory.

add_compile_options(-Wall -Wextra)

if(KROVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(KROVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KROVANE_FUZZ needs clang (libFuzzer)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

find_package(PkgConfig QUIET)
find_package(Threads REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
if(KROVANE_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(KROVANE_BENCH)
  find_package(benchmark REQUIRED)
endif()
if(PkgConfig_FOUND)
  pkg_check_modules(SDL2 IMPORTED_TARGET sdl2)
  pkg_check_modules(OSMESA IMPORTED_TARGET osmesa)
endif()

set(KROVANE_FIXTURES_DIR ${CMAKE_SOURCE_DIR}/tests/fixtures)

# krv_add_test(NAME name SOURCES ... LIBS ...)
#   One GoogleTest binary; every test in it is registered with CTest.
function(krv_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(KROVANE_FUZZ)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} krv_testing GTest::gtest GTest::gtest_main)
  target_compile_definitions(${T_NAME} PRIVATE
    KROVANE_FIXTURES_DIR="${KROVANE_FIXTURES_DIR}")
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "KROVANE_DISPLAY=0;ASAN_OPTIONS=detect_leaks=1")
endfunction()

# krv_add_fuzzer(NAME name SOURCES ... LIBS ...)
#   A libFuzzer target; built only in the clang fuzz build.
function(krv_add_fuzzer)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT KROVANE_FUZZ)
    return()
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY KROVANE_FUZZERS ${F_NAME})
endfunction()

# krv_add_bench(NAME name SOURCES ... LIBS ...)
function(krv_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(KROVANE_FUZZ)
    return()
  endif()
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
