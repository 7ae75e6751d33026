// Helpers of the game's test programs: a toolkit with the game's real GL
// library on the software Glide board, started once per test.
#pragma once

namespace game_test {

// Starts the GL library, object definitions and textures; Stop frees what
// the toolkit made.
void StartToolkit();
void StopToolkit();

}  // namespace game_test
