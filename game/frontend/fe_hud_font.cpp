// The game's fonts: the texture ALPHABET that the 2D text writer draws
// with, which the common load's texture bank brings, and the toolkit font
// that the hall of fame writes its current letter with.

#include <cstdio>

#include "fe_hud_public.h"
#include "fe_public.h"
#include "game_start_public.h"
#include "rx_fnt_public.h"
#include "rx_txr_public.h"

RX_Fnt *GameFont;

int InitFontGlyphs() {
  GAME_trace("InitFontGlyphs");
  if (GameFont) RX_fnt_free(GameFont);  // a second load makes the font anew
  GameFont = nullptr;
  RX_Txr *alphabet = nullptr;
  if (RX_txr_inq_by_name("ALPHABET", &alphabet) != 0 || !alphabet) {
    std::fprintf(stderr, "Krovane: the texture ALPHABET is missing: the screens show no text\n");
    return 0;
  }
  RX_txr_define(alphabet);  // the bank defined it; a texture defines once
  if (RX_fnt_create(&GameFont) != 0 || !GameFont) {
    GameFont = nullptr;
    std::fprintf(stderr, "Krovane: the game's font could not be made\n");
    return 0;
  }
  RX_fnt_define(GameFont);
  return 1;
}

int FreeFontGlyphs() {
  if (GameFont) RX_fnt_free(GameFont);
  GameFont = nullptr;
  RX_Txr *alphabet = nullptr;
  if (RX_txr_inq_by_name("ALPHABET", &alphabet) == 0 && alphabet) RX_txr_free(alphabet);
  return 0;
}
