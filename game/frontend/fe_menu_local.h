// What the menu screens share: their full-screen images and sounds.
#pragma once

#include <cstdint>

struct MenuScreenImage {
  const char *path;
  int back;         // read into the back buffer (else the front)
  int mode1;        // screen mode 1 first
  uint16_t *pixels; // 640 x 480 5-6-5, null while not loaded
};
// 0 frees, 1 loads, 2 toggles; 1 when loaded afterwards.
int MenuScreenLoad(MenuScreenImage *s, int what);
// Copies a loaded image to the back buffer; nothing without one.
void MenuScreenBlit(const MenuScreenImage *s);
int MenuSound(const char *name);
int MenuSoundAt(const char *name, float hertz);
// The blink of screen texts: on while int(clock x 4) is odd.
bool MenuBlinkOn();
// The same blink on the tick count (milliseconds since start): for a screen
// shown while the game's clock is paused, where the clock's blink stands still.
bool MenuTickBlinkOn();
