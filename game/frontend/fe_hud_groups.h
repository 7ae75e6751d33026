// The colour faces of the HUD model's side panels and the slot groups of
// the gauges, in one table, and the pivots of the parts the HUD turns: the
// demo data builder writes hud.flt from them and the HUD recolours and
// turns by them, so the two cannot drift apart.
//
// Under ".../left" and ".../right" each side has a panel face of one colour
// (one colour record, one slot) and then a bar object whose faces carry
// four vertex colours each (one group of four slots). The walk finds the
// left side first, so the slots are numbered in the order below, with the
// colour record that ends each bar object after the side's last face.
#pragma once

#include <cstdint>

enum HudFaceRole : int {
  HUD_FACE_PANEL,         // the side's background, one colour record
  HUD_FACE_FRAME,         // a bar frame
  HUD_FACE_SEGMENT,       // a segment of the energy bar (left) or throttle (right)
  HUD_FACE_REVERSE,       // a reverse segment of the throttle
  HUD_FACE_RED,           // the throttle's red mark
};

// One face in the builder's coordinates (x across, z up, y = -1).
struct HudPanelFace {
  int side;  // 0 left, 1 right
  HudFaceRole role;
  float x0, z0, x1, z1;
};

// Left: the energy bar, two frames and twelve segments from the bottom up.
// Right: the throttle, four frame pieces, three forward segments above the
// rest mark, two reverse ones below it, and the red mark at the rest.
constexpr HudPanelFace HUD_PANEL_FACES[] = {
    {0, HUD_FACE_PANEL, -580, -30, -460, 190},
    {0, HUD_FACE_FRAME, -556, -20, -550, 180},
    {0, HUD_FACE_FRAME, -480, -20, -474, 180},
    {0, HUD_FACE_SEGMENT, -545, -18, -485, -5},
    {0, HUD_FACE_SEGMENT, -545, -2, -485, 11},
    {0, HUD_FACE_SEGMENT, -545, 14, -485, 27},
    {0, HUD_FACE_SEGMENT, -545, 30, -485, 43},
    {0, HUD_FACE_SEGMENT, -545, 46, -485, 59},
    {0, HUD_FACE_SEGMENT, -545, 62, -485, 75},
    {0, HUD_FACE_SEGMENT, -545, 78, -485, 91},
    {0, HUD_FACE_SEGMENT, -545, 94, -485, 107},
    {0, HUD_FACE_SEGMENT, -545, 110, -485, 123},
    {0, HUD_FACE_SEGMENT, -545, 126, -485, 139},
    {0, HUD_FACE_SEGMENT, -545, 142, -485, 155},
    {0, HUD_FACE_SEGMENT, -545, 158, -485, 171},
    {1, HUD_FACE_PANEL, 460, -30, 580, 190},
    {1, HUD_FACE_FRAME, 474, -20, 480, 180},
    {1, HUD_FACE_FRAME, 550, -20, 556, 180},
    {1, HUD_FACE_FRAME, 474, -26, 556, -20},
    {1, HUD_FACE_FRAME, 474, 180, 556, 186},
    {1, HUD_FACE_SEGMENT, 485, 90, 545, 118},
    {1, HUD_FACE_SEGMENT, 485, 122, 545, 150},
    {1, HUD_FACE_SEGMENT, 485, 154, 545, 176},
    {1, HUD_FACE_REVERSE, 485, 46, 545, 74},
    {1, HUD_FACE_REVERSE, 485, 14, 545, 42},
    {1, HUD_FACE_RED, 485, 78, 545, 86},
};
constexpr int HUD_PANEL_FACE_COUNT = int(sizeof HUD_PANEL_FACES / sizeof HUD_PANEL_FACES[0]);

// The first slot of each face: a panel face takes one slot, a bar face
// four, and each side's bar object ends with one more colour record (the
// list restores the current colour after the faces).
constexpr int HudFaceSlot(int face) {
  int slot = 0;
  for (int i = 0; i < face; i++) {
    slot += HUD_PANEL_FACES[i].role == HUD_FACE_PANEL ? 1 : 4;
    bool last_of_side =
        i + 1 == HUD_PANEL_FACE_COUNT || HUD_PANEL_FACES[i + 1].side != HUD_PANEL_FACES[i].side;
    if (last_of_side) slot += 1;
  }
  return slot;
}
constexpr int HUD_PANEL_SLOTS = HudFaceSlot(HUD_PANEL_FACE_COUNT);

// The group of a bar face: its four vertex slots.
struct HudGroupRow {
  int16_t slot[4];
};
constexpr HudGroupRow HudFaceGroup(int face) {
  int s = HudFaceSlot(face);
  return {{int16_t(s), int16_t(s + 1), int16_t(s + 2), int16_t(s + 3)}};
}

// The faces the gauges address, by index into HUD_PANEL_FACES.
constexpr int HUD_ENERGY_FRAMES[2] = {1, 2};
constexpr int HUD_ENERGY_FIRST_SEGMENT = 3;  // twelve from here
constexpr int HUD_ENERGY_SEGMENTS = 12;
constexpr int HUD_THROTTLE_FRAMES[4] = {16, 17, 18, 19};
constexpr int HUD_THROTTLE_FORWARD[3] = {20, 21, 22};
constexpr int HUD_THROTTLE_REVERSE[2] = {23, 24};
constexpr int HUD_THROTTLE_RED = 25;

// The parts the HUD turns, each about a pivot of its own (the part's
// articulation origin in hud.flt, so that turning the part's instance
// turns it there): the speed and throttle needles, and the compass ring
// with its four letters. Half pixels from the screen's centre as above;
// nothing of a part reaches further than `reach` from its pivot, whatever
// its angle.
struct HudDial {
  const char *part;
  float x, z, reach;
};
constexpr HudDial HUD_SPEED_DIAL = {"speed", -440, 80, 62};
constexpr HudDial HUD_THROTTLE_DIAL = {"throt", 410, 80, 62};
constexpr HudDial HUD_COMPASS_DIAL = {"compass", 0, 380, 82};

// A needle at its rest angle lies level, pointing to +x (the throttle's at
// the red rest mark); the gauges turn it counter-clockwise from there.
constexpr float HUD_NEEDLE_REST = 0.4118977f;
constexpr float HUD_NEEDLE_LENGTH = 58;

// The compass: a ring and, further out, the letters n, e, s and w, each
// turning about its own centre so that it stays upright as the ring turns.
constexpr float HUD_COMPASS_RING = 44;
constexpr float HUD_COMPASS_LETTERS = 64;
constexpr float HUD_LETTER_HALF_X = 9, HUD_LETTER_HALF_Z = 13;
struct HudCompassLetter {
  const char *part;
  float dx, dz;  // direction from the ring's centre
};
constexpr HudCompassLetter HUD_COMPASS_LETTER[4] = {
    {"n", 0, 1}, {"e", 1, 0}, {"s", 0, -1}, {"w", -1, 0}};
