// The font atlas ALPHABET: an 8 x 8 grid of glyph cells that the game's 2D
// text writer draws from. Each glyph is a 5 x 7 bitmap drawn twice its size
// in white, its coverage in alpha, so the writer's colour tints it. Accent
// marks sit at the bottom of their cells: the writer draws an accent cell
// as a quad directly above its letter.

#include <cstring>

#include "dd_public.h"

namespace {

constexpr int DD_CELL = DD_ALPHABET_SIZE / 8;

struct DD_Glyph {
  int column, row;
  const char *bits[7];  // '#' set, from the top row down
};

// The narrow signs (I, 1, the full stop and the apostrophe advance half a
// cell or less) sit at the left of their cells.
// Cells as the writer's table places them: capitals in reading order from
// (0, 0), digits from (2, 3), then the signs, the cedilla letter, the
// sharp s, and the accent marks (grave, acute, umlaut, tilde).
const DD_Glyph dd_glyphs[] = {
    {0, 0, {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},  // A
    {1, 0, {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},  // B
    {2, 0, {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "}},  // C
    {3, 0, {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},  // D
    {4, 0, {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},  // E
    {5, 0, {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},  // F
    {6, 0, {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"}},  // G
    {7, 0, {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},  // H
    {0, 1, {"###  ", " #   ", " #   ", " #   ", " #   ", " #   ", "###  "}},  // I
    {1, 1, {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},  // J
    {2, 1, {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},  // K
    {3, 1, {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},  // L
    {4, 1, {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},  // M
    {5, 1, {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},  // N
    {6, 1, {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},  // O
    {7, 1, {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},  // P
    {0, 2, {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},  // Q
    {1, 2, {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},  // R
    {2, 2, {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},  // S
    {3, 2, {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},  // T
    {4, 2, {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},  // U
    {5, 2, {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},  // V
    {6, 2, {"#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"}},  // W
    {7, 2, {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},  // X
    {0, 3, {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},  // Y
    {1, 3, {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},  // Z
    {2, 3, {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},  // 0
    {3, 3, {" #   ", "##   ", " #   ", " #   ", " #   ", " #   ", "###  "}},  // 1
    {4, 3, {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},  // 2
    {5, 3, {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},  // 3
    {6, 3, {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},  // 4
    {7, 3, {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},  // 5
    {0, 4, {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},  // 6
    {1, 4, {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},  // 7
    {2, 4, {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},  // 8
    {3, 4, {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},  // 9
    {4, 4, {" ### ", "#   #", "    #", "   # ", "  #  ", "     ", "  #  "}},  // ?
    {5, 4, {"     ", "     ", "     ", "     ", " ##  ", "  #  ", " #   "}},  // ,
    {6, 4, {"     ", "     ", "     ", "     ", "     ", "##   ", "##   "}},  // .
    {7, 4, {"     ", " ##  ", " ##  ", "     ", " ##  ", " ##  ", "     "}},  // :
    {0, 5, {"     ", "     ", "     ", "#####", "     ", "     ", "     "}},  // -
    {1, 5, {"     ", "  #  ", "  #  ", "#####", "  #  ", "  #  ", "     "}},  // +
    {6, 6, {" #   ", " #   ", "#    ", "     ", "     ", "     ", "     "}},  // '
    {5, 6, {" ### ", "#   #", "#    ", "#   #", " ### ", "  #  ", " ##  "}},  // cedilla C
    {1, 6, {" ##  ", "#  # ", "#  # ", "# #  ", "#  # ", "#  # ", "# ## "}},  // sharp s
    {2, 6, {"     ", "     ", "     ", "     ", " #   ", "  #  ", "     "}},  // grave
    {3, 6, {"     ", "     ", "     ", "     ", "   # ", "  #  ", "     "}},  // acute
    {6, 5, {"     ", "     ", "     ", "     ", "     ", "## ##", "     "}},  // umlaut
    {7, 5, {"     ", "     ", "     ", "     ", " ## #", "#  # ", "     "}},  // tilde
};

}  // namespace

void DD_alphabet_texture(std::vector<uint8_t> *out) {
  out->assign(size_t(DD_ALPHABET_SIZE) * DD_ALPHABET_SIZE * 4, 0);
  // White everywhere, so filtering at a glyph's edge does not darken it.
  for (size_t i = 0; i < out->size(); i += 4) (*out)[i] = (*out)[i + 1] = (*out)[i + 2] = 255;
  for (const DD_Glyph &g : dd_glyphs)
    for (int r = 0; r < 7; r++)
      for (int c = 0; c < 5; c++) {
        if (g.bits[r][c] != '#') continue;
        // Two by two pixels per bit, the bitmap at (3, 1) in its cell from
        // the cell's top-left corner; the picture's top row first.
        for (int dy = 0; dy < 2; dy++)
          for (int dx = 0; dx < 2; dx++) {
            int x = g.column * DD_CELL + 3 + 2 * c + dx;
            int y = g.row * DD_CELL + 1 + 2 * r + dy;
            (*out)[(size_t(y) * DD_ALPHABET_SIZE + size_t(x)) * 4 + 3] = 255;
          }
      }
}
