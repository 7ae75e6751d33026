// The game program's entry. The game itself is not built yet: until it is,
// the program says so and reports which layers of the system are present.

#include <cstdio>

int main() {
  std::printf("Krovane: the game is not built yet. The toolkit, the GL library and the software\n"
              "Glide board are present; the demo renders a scene through them.\n");
  std::printf("See README.md for what the system does today.\n");
  return 0;
}
