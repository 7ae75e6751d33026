// The game program's entry. The platform's entry gave the program its
// command line as one text; here the arguments are joined back into that
// text so that the toolkit splits it the way the game has always seen it.

#include "game_start_public.h"
#include "r_public.h"

int main(int argc, char **argv) {
  char *line = GAME_join_command_line(argc, argv);
  int status = WinMain(nullptr, nullptr, line, 1);
  R_free(line);
  return status;
}
