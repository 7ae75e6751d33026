// The HUD as the rest of the game calls it, beyond what fe_public.h
// declares: its layout, its release, the score panel and the lock.
#pragma once

struct RX_OBI;
struct RX_Fnt;

// The toolkit font the hall of fame writes with (InitFontGlyphs makes it,
// FreeFontGlyphs frees it with the texture ALPHABET).
extern RX_Fnt *GameFont;

// Switches the HUD model's parts on for the layout, or all off while the
// HUD is hidden (the display switches call it).
int ApplyHudLayout();
// Removes the HUD instance and frees its model.
int ReleaseHud3D();
// The object the lock-on pass chose this frame (null for none), and the
// one the lock cursor holds (kept across frames by id).
RX_OBI *HudTarget();
RX_OBI *HudLockedTarget();
// Kind 32: the pulse of colour slot 0 that the radar's kind-32 markers
// take; -1 for another kind or when it cannot start.
int StartColourPulse(int kind);
// A 2D queue callback of network play: the network counter's caption.
int DrawNetCounterText();
// The level's time limit in seconds (0: none), set by the level scripts.
extern int LevelTimeLimit;
// A pending time bonus word: bits 0-14 seconds, bit 15 a loss, bits 16-31
// the display time in tenths of a second (0: two seconds).
int HudTimeBonus(int word);
