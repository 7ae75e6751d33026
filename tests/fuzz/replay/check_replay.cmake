# The replay driver's own test, run by CTest with -DDRIVER=<selftest program>
# -DINPUTS=<folder>: over a folder whose second input makes the target abort,
# the run must fail and name that input; over a folder that does not exist it
# must pass with nothing run.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${DRIVER} ${INPUTS} RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
if(rc EQUAL 0)
  message(FATAL_ERROR "the replay passed over an input that aborts:\n${err}")
endif()
if(NOT err MATCHES "fuzz replay: failed on [^\n]*2_boom")
  message(FATAL_ERROR "the replay did not name the failing input:\n${err}")
endif()
execute_process(COMMAND ${DRIVER} ${INPUTS}/missing RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT err MATCHES "0 inputs ran cleanly")
  message(FATAL_ERROR "a missing folder should count as empty (${rc}):\n${err}")
endif()
