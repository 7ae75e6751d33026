# The UDP ports of the tests that play whole network games (game processes
# meeting in a session over loopback). Each build tree takes a block of 100
# ports of its own in 10000-19999, below the kernel's ephemeral ports and
# the ranges the in-process network tests derive from their process ids
# (20000 and up), so that the tests of two trees run at once (a worktree's
# beside CI's) never meet, and within a tree each test has ten ports of the
# block to itself (krv_test_ports).
#
# The block is claimed when the tree is configured, in a register shared by
# the machine's trees (KROVANE_TEST_PORT_REGISTER, a file per block naming
# the tree that holds it): a tree keeps the block it holds, and otherwise
# takes the first free block from one its build directory's name picks; a
# block whose tree is gone (no CMakeCache.txt left) is free again.
# KROVANE_TEST_PORT_BASE set by hand (a multiple of 100 in 10000-19900)
# overrides the register.
set(KROVANE_TEST_PORT_BASE "" CACHE STRING
    "First of the 100 UDP ports of this tree's network tests (empty: a block claimed in KROVANE_TEST_PORT_REGISTER)")
set(KROVANE_TEST_PORT_REGISTER "/tmp/krovane-test-ports" CACHE PATH
    "Directory where the build trees of this machine claim their network tests' port blocks")

function(_krv_claim_test_port_block out)
  set(_reg ${KROVANE_TEST_PORT_REGISTER})
  file(MAKE_DIRECTORY ${_reg})
  file(LOCK ${_reg}/.lock GUARD FUNCTION TIMEOUT 120 RESULT_VARIABLE _locked)
  if(NOT _locked STREQUAL "0")
    message(FATAL_ERROR "cannot lock the test port register ${_reg}: ${_locked}")
  endif()
  set(_me ${CMAKE_BINARY_DIR})
  # The block this tree holds already.
  foreach(_slot RANGE 0 99)
    if(EXISTS ${_reg}/block-${_slot})
      file(READ ${_reg}/block-${_slot} _owner)
      if(_owner STREQUAL _me)
        set(${out} ${_slot} PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  # Else the first free one from where the directory's name points.
  string(SHA1 _hash "${_me}")
  string(SUBSTRING ${_hash} 0 6 _hash)
  math(EXPR _start "0x${_hash} % 100")
  foreach(_i RANGE 0 99)
    math(EXPR _slot "(${_start} + ${_i}) % 100")
    set(_file ${_reg}/block-${_slot})
    if(EXISTS ${_file})
      file(READ ${_file} _owner)
      if(EXISTS "${_owner}/CMakeCache.txt")
        continue()
      endif()
    endif()
    file(WRITE ${_file} "${_me}")
    set(${out} ${_slot} PARENT_SCOPE)
    return()
  endforeach()
  message(FATAL_ERROR "every test port block in ${_reg} is held by a live build tree: "
                      "remove the files of trees no longer used, or set KROVANE_TEST_PORT_BASE")
endfunction()

if(KROVANE_TEST_PORT_BASE STREQUAL "")
  _krv_claim_test_port_block(_krv_port_slot)
  math(EXPR KROVANE_TEST_PORTS_FIRST "10000 + ${_krv_port_slot} * 100")
else()
  if(NOT KROVANE_TEST_PORT_BASE MATCHES "^[0-9]+$" OR KROVANE_TEST_PORT_BASE LESS 1024 OR
     KROVANE_TEST_PORT_BASE GREATER 65436)
    message(FATAL_ERROR "KROVANE_TEST_PORT_BASE must be a port from 1024 to 65436, not '${KROVANE_TEST_PORT_BASE}'")
  endif()
  set(KROVANE_TEST_PORTS_FIRST ${KROVANE_TEST_PORT_BASE})
endif()
message(STATUS "Network tests' UDP ports: ${KROVANE_TEST_PORTS_FIRST} and the 99 after it")

# krv_test_ports(VAR OFFSET)
#   Sets VAR to "FIRST-LAST", the ten ports from OFFSET (0, 10, ... 90) of
#   this tree's block, as KROVANE_DPLAY_PORTS takes them. Each test that
#   plays over the network takes an offset no other test of the tree uses:
#     0 net_demo_three_processes      10 net_kills_three_processes_normal
#     20 net_pickups_three_processes  30 net_dialogs_xvfb
#     40 net_hostile_peer             50 GameProgram.CanyonAndFallsRunsShowTheirLevels
#     60 net_kills_three_processes_host-leaves
#     80 LevelRuns' Falls
function(krv_test_ports var offset)
  math(EXPR _first "${KROVANE_TEST_PORTS_FIRST} + ${offset}")
  math(EXPR _last "${_first} + 9")
  set(${var} "${_first}-${_last}" PARENT_SCOPE)
endfunction()
