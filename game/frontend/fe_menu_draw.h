// Small 2D shapes of the menus and dialogs, in normalised screen
// coordinates (x -1 left .. 1 right, y -1 bottom .. 1 top), drawn from the
// 2D queue's callbacks.
#pragma once

void MenuFillRect(float x0, float y0, float x1, float y1, float r, float g, float b, float a);
void MenuOutline(float x0, float y0, float x1, float y1, float r, float g, float b, float a);
void MenuLine(float x0, float y0, float x1, float y1, float r, float g, float b, float a);
// The end of a shape drawn after MenuLine's set-up (the matrices and
// states back as they were).
void MenuDone2D();
void MenuTriangle(const float *xy, float r, float g, float b, float a);
// A box with a two-colour bevel inset by 0.0032 across and 0.003 up and
// down; pressed swaps the bevel's colours.
void MenuBevelBox(float x0, float y0, float x1, float y1, const float *fill, int pressed);
// Normalised position to the print grid of the frame-buffer text.
int MenuPrintX(float x);
int MenuPrintY(float y);
// A print item inside a menu box: this far right of the box's left edge and
// above its bottom edge, the frame-buffer font's eleven rows fill the box's
// lower rows (a box is 0.05 high, twelve rows of a 480-row screen).
constexpr float MENU_PRINT_INSET = 0.006f, MENU_PRINT_RAISE = 0.042f;
