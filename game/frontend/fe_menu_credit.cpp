// The credits: the lines of cre.cre scrolling up over a cleared screen
// until the last has left it, or until select or back.

#include <cstdlib>
#include <cstring>

#include "fe_2d.h"
#include "fe_menu_local.h"
#include "fe_menu_public.h"
#include "g_file.h"
#include "g_screen.h"
#include "game_start_public.h"
#include "win32.h"

int CreditResult;
int CreditScrollLines;

namespace {

constexpr int CREDIT_LINES_MAX = 4096;

char *credit_text;
const char *credit_lines[CREDIT_LINES_MAX];
// The credits are opened from the main menu, which pauses the game's clock:
// they scroll on the tick count, or they would stand still for good.
DWORD credit_start;

float credit_seconds() { return float(double(GetTickCount() - credit_start) * 0.001); }

}  // namespace

// Every line ends with CR LF; a '*' ends the text, and so does the end of
// the file when it has none.
int CreditParse(char *text, size_t size) {
  int n = 0;
  size_t i = 0;
  while (i < size && text[i] != '*' && n < CREDIT_LINES_MAX) {
    credit_lines[n++] = text + i;
    while (i < size && text[i] != '*' && text[i] != '\r' && text[i] != '\n') i++;
    // The line ends here: its CR LF (or a lone CR or LF) becomes NULs, so
    // that an empty line stays a line.
    if (i < size && text[i] == '\r') text[i++] = '\0';
    if (i < size && text[i] == '\n') text[i++] = '\0';
  }
  if (i < size) text[i] = '\0';
  return n;
}

int CreditScreen(int what) {
  if (what == 2) what = credit_text ? 0 : 1;
  std::free(credit_text);
  credit_text = nullptr;
  CreditScrollLines = 0;
  if (what == 0) return 0;
  size_t size = 0;
  char *raw = static_cast<char *>(ReadWholeFile("..\\junk\\cre.cre", &size));
  if (raw) {
    // One byte more, so that the last line ends even without a '*'.
    credit_text = static_cast<char *>(std::malloc(size + 1));
    if (credit_text) {
      std::memcpy(credit_text, raw, size);
      credit_text[size] = '\0';
      CreditScrollLines = CreditParse(credit_text, size);
    }
    std::free(raw);
  }
  credit_start = GetTickCount();
  MenuKeys(1);
  return credit_text != nullptr;
}

int CreditDraw() {
  int keys = MenuKeys(0);
  ClearFrameBuffer(0);
  if (keys & (MENU_SELECT | MENU_BACK)) {
    MenuSound("MENU3");
    CreditResult = 1;
    return 0;
  }
  float offset = credit_seconds() * 0.35f;
  int shown = 0;
  for (int k = 0; k < CreditScrollLines; k++) {
    float y = offset - 0.2f * float(k);
    if (y <= -1.2f || y >= 1.2f) continue;
    shown++;
    DrawStringAligned(0.08f, 0.1f, credit_lines[k], 0.0f, y, 1.0f, 1.0f, 1.0f, 1.0f);
  }
  // Without a file, or once the last line has gone, the screen ends.
  if (shown == 0) CreditResult = 1;
  return 0;
}
