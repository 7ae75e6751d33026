// The game program's entry. The platform's entry gave the program its
// command line as one text; here the arguments are joined back into that
// text so that the toolkit splits it the way the game has always seen it.

#include <string>

#include "game_start_public.h"

int main(int argc, char **argv) {
  std::string line;
  for (int i = 1; i < argc; i++) {
    if (i > 1) line += ' ';
    // Quotes keep an argument with spaces one word through the split.
    bool quote = std::string(argv[i]).find_first_of(" \t") != std::string::npos;
    if (quote) line += '"';
    line += argv[i];
    if (quote) line += '"';
  }
  return WinMain(nullptr, nullptr, line.c_str(), 1);
}
