# What every test directory of the game shares: the support sources in this
# folder, the libraries a game test links and the demo tree's cache.
set(_support ${CMAKE_SOURCE_DIR}/tests/game/support)
include_directories(${_support})
# Tests that play on the demo tree copy it from one written here (demo_tree_cache.h).
add_compile_definitions(KROVANE_TEST_CACHE_DIR="${CMAKE_BINARY_DIR}/test-cache")
# The toolkit calls the game's callbacks by name and the game calls the
# toolkit: the two libraries are searched together.
set(_game_test_libs "$<LINK_GROUP:RESCAN,krv_game,krv_toolkit>" prismel_glide krv_glide_device
    krv_base krv_platform)
# The game's test seam is compiled once, however many test and fuzz programs
# link it.
if(NOT TARGET krv_game_test_seam)
  add_library(krv_game_test_seam OBJECT ${_support}/game_test_support.cpp)
  target_link_libraries(krv_game_test_seam PRIVATE krv_toolkit krv_game prismel_glide
                        krv_glide_device krv_base krv_platform)
endif()
set(_game_seam $<TARGET_OBJECTS:krv_game_test_seam>)
set(_game_fuzz_seam ${_game_seam})
