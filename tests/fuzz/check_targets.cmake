# Checks that every fuzz target is complete: run by CTest as
# "fuzz_targets_complete" with
#   -DREGISTRY=<build>/fuzz_targets.txt  (written at configure time: name|max_len|source|...)
#   -DSOURCE_DIR=<source tree> -DBUILD_DIR=<build tree> -DCTEST=<ctest>
# It fails when
#   - a source under tests/ defines LLVMFuzzerTestOneInput but no
#     krv_add_fuzzer target builds it,
#   - a target has no seed in tests/fuzz/corpus/<name>/,
#   - a target has no replay test in CTest,
#   - a folder under tests/fuzz/corpus/ or tests/fuzz/regressions/ names no
#     target (a misspelt or renamed folder is never replayed).
cmake_minimum_required(VERSION 3.25)
set(_fuzz_dir ${SOURCE_DIR}/tests/fuzz)
set(_problems "")

file(STRINGS ${REGISTRY} _lines)
set(_targets "")
set(_built_sources "")
foreach(_line IN LISTS _lines)
  string(REPLACE "|" ";" _fields "${_line}")
  list(POP_FRONT _fields _name _max_len)
  list(APPEND _targets ${_name})
  list(APPEND _built_sources ${_fields})
endforeach()

# Sources that define a fuzz entry point.
file(GLOB_RECURSE _candidates ${SOURCE_DIR}/tests/*.cpp ${SOURCE_DIR}/tests/*.cc
     ${SOURCE_DIR}/tests/*.c)
foreach(_src IN LISTS _candidates)
  if(_src MATCHES "/tests/fuzz/replay/")
    continue()
  endif()
  file(STRINGS ${_src} _defs REGEX "int[ \t]+LLVMFuzzerTestOneInput[ \t]*\\(")
  if(_defs AND NOT _src IN_LIST _built_sources)
    file(RELATIVE_PATH _rel ${SOURCE_DIR} ${_src})
    list(APPEND _problems "${_rel} defines a fuzz target that no krv_add_fuzzer builds")
  endif()
endforeach()

# Seeds and replays.
execute_process(COMMAND ${CTEST} --test-dir ${BUILD_DIR} -N -L fuzz
                OUTPUT_VARIABLE _ctest_list RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  list(APPEND _problems "ctest could not list the tests of ${BUILD_DIR}")
endif()
set(_short_names "")
foreach(_name IN LISTS _targets)
  if(NOT _name MATCHES "^fuzz_")
    list(APPEND _problems "${_name}: a fuzz target's name starts with fuzz_")
    continue()
  endif()
  string(REGEX REPLACE "^fuzz_" "" _short ${_name})
  list(APPEND _short_names ${_short})
  file(GLOB _seeds LIST_DIRECTORIES false ${_fuzz_dir}/corpus/${_short}/*)
  if(NOT _seeds)
    list(APPEND _problems "${_name} has no seeds in tests/fuzz/corpus/${_short}/")
  endif()
  string(REPLACE "." "\\." _pattern "${_name}.replay")
  if(NOT _ctest_list MATCHES ": ${_pattern}\n")
    list(APPEND _problems "${_name} has no replay test (${_name}.replay) in CTest")
  endif()
endforeach()

# Folders that belong to no target.
foreach(_kind corpus regressions)
  file(GLOB _folders LIST_DIRECTORIES true ${_fuzz_dir}/${_kind}/*)
  foreach(_folder IN LISTS _folders)
    if(NOT IS_DIRECTORY ${_folder})
      continue()
    endif()
    get_filename_component(_short ${_folder} NAME)
    if(NOT _short IN_LIST _short_names)
      list(APPEND _problems "tests/fuzz/${_kind}/${_short}/ belongs to no fuzz target (fuzz_${_short})")
    endif()
  endforeach()
endforeach()

list(LENGTH _targets _count)
if(_problems)
  foreach(_p IN LISTS _problems)
    message(STATUS "fuzz targets: ${_p}")
  endforeach()
  message(FATAL_ERROR "fuzz targets: incomplete (see above)")
endif()
message(STATUS "fuzz targets: all ${_count} have seeds and a replay test")
