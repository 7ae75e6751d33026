// The game program's entry. The game itself is not built yet: until it is,
// the program says so and reports which layers of the system are present.

#include <cstdio>

int main() {
  std::printf("Krovane: the game is not built yet. Present so far: the platform layer.\n");
  std::printf("See README.md for what the system does today.\n");
  return 0;
}
