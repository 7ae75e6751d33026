// The film's title: capital letters, digits and a few signs in a 5 x 7
// block font, drawn with GL quads over the channel's picture.
#pragma once

// Draws `text` centred at (cx, cy) in a 640 x 480 screen (y up), each
// block `cell` pixels, in the given colour at the given opacity (0..1).
// Characters the font lacks are left as spaces.
void FLM_draw_title(const char *text, float cx, float cy, float cell, const float *rgb, float alpha);

// Pixels a text is wide at the given block size.
float FLM_title_width(const char *text, float cell);
