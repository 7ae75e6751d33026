// The controls screen: the five profiles, a binding captured per slot from
// the keyboard or a joystick, and the response of the selected axis (dead
// zone, power, gain) with its curve.

#include <cstdio>

#include "fe_2d.h"
#include "fe_menu_draw.h"
#include "fe_menu_local.h"
#include "fe_menu_public.h"
#include "fe_public.h"
#include "g_math.h"
#include "game_start_public.h"
#include "svc_public.h"

// Runs the controls screen one frame at a time: ControlMenuDraw reads input, lets it act on the
// profile in use, then draws the result. The cursor is a row number that also indexes MenuItems.
// Select starts editing a row, and on a binding row it starts a capture that takes the next
// joystick input or key. Changes go straight into the profile, so there is no separate save or
// undo. A result of 1 marks that the player is leaving the screen.
int ControlMenuResult;
int ControlMenuCursor = 20;
int ControlMenuEditing;

namespace {

MenuScreenImage control_image = {"..\\junk\\controls.bin", 0, 0, nullptr};

// Binding rows map to slots by subtracting 21, so rows 21 to 41 are slots 0 to 20, and the hidden
// row 39 is slot 18.
constexpr int ROW_PROFILE = 20, ROW_FIRST_SLOT = 21, ROW_LAST_SLOT = 41, ROW_HIDDEN = 39;
constexpr int ROW_DEAD_ZONE = 42, ROW_MODE = 43, ROW_SENSITIVITY = 44, ROW_RESET = 45;
constexpr int ROW_BACK = 46, ROW_PAIR = 47;

// While set, menu keys are ignored until the stick, buttons and arrows are released, so one press
// does not act twice.
int release_wait;
// Set together with ControlMenuEditing; value rows are edited with this still 0.
int capturing;
int previous_key;
int axis_slot;  // the selected axis slot, 0..9
// Negative until a binding has been captured since the screen was entered.
float capture_end_time = -1.0f;

const char *const kDirections[12] = {"X+", "X-", "Y+", "Y-", "Z+", "Z-",
                                     "R+", "R-", "U+", "U-", "V+", "V-"};
// Key codes a capture refuses. They include 147 to 151, which ControlMenuDraw reads as the profile
// keys.
const int kReserved[] = {146, 147, 148, 149, 150, 151, 152, 9, 48, 83, 8, 14, 15, 22, 23, 30, 31,
                         38, 39, 46};

bool is_slot_row(int row) { return row >= ROW_FIRST_SLOT && row <= ROW_LAST_SLOT && row != ROW_HIDDEN; }

bool reserved(int code) {
  for (int r : kReserved)
    if (r == code) return true;
  return false;
}

// The other slot of an axis pair (pairs start at slots 0, 2, 4, 8 and 6),
// or -1.
int pair_partner(int slot) {
  if (slot < 0 || slot > 9) return -1;
  return slot % 2 == 0 ? slot + 1 : slot - 1;
}

// Codes start at 1 and come in pairs: 3 (Y+) gives 4 (Y-), and 4 gives 3. Going down to 0 and back
// lets the lowest bit do the swap.
int opposite_direction(int v) { return ((v - 1) ^ 1) + 1; }

bool anything_held() {
  const ControlStateRecord &c = ControlState;
  int axes[6] = {c.axis1, c.axis2, c.axis3, c.axis4, c.axis5, c.axis6};
  // Smaller deflections count as rest, so a stick slightly off centre does not block the menu.
  for (int a : axes)
    if (a > 9999 || a < -9999) return true;
  return (ArrowKeyBits & 15) || c.buttons;
}

void store_binding(int slot, int kind, int value) {
  ControlProfileRecord &p = ControlProfiles[ControlProfileInUse];
  p.kind[slot] = uint8_t(kind);
  p.value[slot] = value;
  // An axis binding fills both slots of the pair: X+ in slot 0 puts X- in slot 1. Keys, buttons
  // and hats change their own slot only.
  if (kind == BIND_AXIS_JOY0 || kind == BIND_AXIS_JOY0 + 1) {
    int other = pair_partner(slot);
    if (other >= 0) {
      p.kind[other] = uint8_t(kind);
      p.value[other] = opposite_direction(value);
    }
  }
}

void end_capture(int slot, int kind, int value) {
  store_binding(slot, kind, value);
  MenuSound("MENU1");
  capturing = 0;
  ControlMenuEditing = 0;
  // The input just captured is probably still held; without the wait it could move the cursor at
  // once.
  release_wait = 1;
  capture_end_time = GameClock;
}

void capture_frame(int row) {
  int slot = row - ROW_FIRST_SLOT;
  for (int joy = 0; joy < 2; joy++) {
    int kind = 0, code = 0;
    // Joysticks are asked before the keyboard, and the first one to report a kind wins. The flag
    // is 1 for rows above 30, past the ten axis slots.
    PollJoystickBinding(joy, row > 30 ? 1 : 0, &kind, &code);
    if (kind) {
      end_capture(slot, kind, code);
      return;
    }
  }
  int key = LastKeyDown;
  // The key must differ from last frame's, so the one held when the capture began is not taken as
  // the binding.
  bool fresh = key != 0 && key != previous_key;
  previous_key = key;
  if (!fresh) return;
  // A refused key leaves the capture running.
  if (reserved(key)) {
    MenuSound("BUOY");
    return;
  }
  end_capture(slot, BIND_KEY, key);
}

void start_editing(int row) {
  ControlMenuEditing = 1;
  MenuSound("SELECT");
  release_wait = 1;
  if (is_slot_row(row)) {
    int slot = row - ROW_FIRST_SLOT;
    // Kind 0 is no binding, so the old one is gone as soon as the capture starts. Slots 19 and 20
    // keep theirs until a new one is stored.
    if (slot <= 18) ControlProfiles[ControlProfileInUse].kind[slot] = 0;
    capturing = 1;
    previous_key = LastKeyDown;
  }
}

void edit_step(int row, int keys) {
  ControlProfileRecord &p = ControlProfiles[ControlProfileInUse];
  int partner = pair_partner(axis_slot);
  int8_t v;
  switch (row) {
    case ROW_PROFILE:
      // StepOption works on a signed byte, so each value is copied out, stepped and written back.
      v = int8_t(OptionBlock[OPT_PROFILE]);
      StepOption(&v, 5, keys);
      OptionBlock[OPT_PROFILE] = v;
      SelectControlProfile(v);
      break;
    case ROW_DEAD_ZONE:
    case ROW_MODE:
    case ROW_SENSITIVITY: {
      uint8_t *bytes = row == ROW_DEAD_ZONE ? p.dead_zone : row == ROW_MODE ? p.mode : p.sensitivity;
      v = int8_t(bytes[axis_slot]);
      StepOption(&v, 10, keys);
      bytes[axis_slot] = uint8_t(v);
      // Dead zone and mode are shared by both directions of an axis; sensitivity is kept per
      // direction.
      if (row != ROW_SENSITIVITY && partner >= 0) bytes[partner] = uint8_t(v);
      break;
    }
    case ROW_PAIR:
      v = int8_t(axis_slot / 2);
      StepOption(&v, 5, keys);
      // Picks the first slot of the pair: pair 3 selects slot 6.
      axis_slot = 2 * v;
      break;
    default: break;
  }
}

void slot_label(int slot, char *out, size_t size) {
  const ControlProfileRecord &p = ControlProfiles[ControlProfileInUse];
  int kind = p.kind[slot], value = p.value[slot];
  const char *label = BindingLabel(kind);
  const char *name = "";
  char small[4] = {};
  if (kind == BIND_KEY) {
    GetKeyName(value, &name);
  } else if (kind == BIND_AXIS_JOY0 || kind == BIND_AXIS_JOY0 + 1) {
    name = AxisDirectionName(value);
    if (!name) name = "";
  } else if (kind == BIND_BUTTON_JOY0 || kind == BIND_BUTTON_JOY0 + 1) {
    // One digit only, so number 12 shows as 2.
    small[0] = char('0' + (value & 31) % 10);
    name = small;
  } else if (kind == BIND_HAT_JOY0 || kind == BIND_HAT_JOY0 + 1) {
    // The low four bits become a letter from A to P, so 2 shows as C.
    small[0] = char('A' + (value & 15));
    name = small;
  }
  std::snprintf(out, size, "%s%s", label, name ? name : "");
}

void draw_controls() {
  const ControlProfileRecord &p = ControlProfiles[ControlProfileInUse];
  const MenuCell &c = MenuItems[ControlMenuCursor];
  float shade = ControlMenuEditing ? 0.2f : 0.6f;
  MenuFillRect(c.x0 - 0.003f, c.y0 - 0.003f, c.x1 - 0.003f, c.y1 - 0.003f, 1.0f, shade, 0.0f, 0.7f);
  const MenuCell &a = MenuItems[ROW_FIRST_SLOT + axis_slot];
  MenuOutline(a.x0, a.y0, a.x1, a.y1, 1.0f, 0.0f, 0.0f, 1.0f);
  const int rows[3] = {ROW_DEAD_ZONE, ROW_MODE, ROW_SENSITIVITY};
  const uint8_t values[3] = {p.dead_zone[axis_slot], p.mode[axis_slot], p.sensitivity[axis_slot]};
  for (int i = 0; i < 3; i++) {
    const MenuCell &it = MenuItems[rows[i]];
    // Value 0 puts the marker at the left edge and 9 puts its right side at the right edge, since
    // its width of 0.01 is taken off the travel.
    float x = it.x0 - 0.003f + values[i] * (it.x1 - it.x0 - 0.01f) / 9.0f;
    MenuFillRect(x, it.y0 - 0.003f, x + 0.01f, it.y1 - 0.003f, 0, 0, 0, 1);
  }
  // The response curve as a strip of short lines.
  float px = 0, py = 0;
  for (int i = 0; i <= 60; i++) {
    // Samples the response from rest to full deflection in 60 steps; step 30 feeds in 16382. A
    // dead zone of 4 is passed as 4000, and sensitivity 0 to 9 becomes a gain of 1 to 4.
    float r = AxisResponse(i * 32765 / 60, values[0] * 1000, values[1], float(values[2] + 3) / 3.0f);
    float x = 0.415f + 0.42f * i / 60.0f, y = 0.113f + 0.565f * r / 32765.0f;
    // The first point has no predecessor, so it is only remembered.
    if (i > 0) MenuLine(px, py, x, y, 0, 0, 0, 1);
    px = x;
    py = y;
  }
  char text[64];
  QueueDisplay2DPrint(0, 0, 0);
  std::snprintf(text, sizeof text, "%d", ControlProfileInUse + 1);
  const MenuCell &pr = MenuItems[ROW_PROFILE];
  QueueDisplay2DPrintText(MenuPrintX(pr.x1 - 0.05f), MenuPrintY(pr.y0 + MENU_PRINT_RAISE), text);
  QueueDisplay2DPrintText(MenuPrintX(0.42f), MenuPrintY(0.65f), PairLabel(axis_slot / 2));
  for (int slot = 0; slot < CONTROL_SLOTS; slot++) {
    if (slot == 18) continue;  // not on this screen
    const MenuCell &it = MenuItems[ROW_FIRST_SLOT + slot];
    slot_label(slot, text, sizeof text);
    QueueDisplay2DPrintText(MenuPrintX(it.x0 + MENU_PRINT_INSET), MenuPrintY(it.y0 + MENU_PRINT_RAISE),
                            text);
  }
  // Only the sign of the time counts here: after a capture, the text blinks while something is
  // held.
  if (capture_end_time >= 0.0f && anything_held() && MenuBlinkOn()) {
    const char *t = TextByIndex(84);
    if (t) DrawStringAligned(0.045f, 0.08f, t, 0.0f, -0.9f, 1.0f, 0.1f, 0.0f, 1.0f);
  }
}

}  // namespace

const char *AxisDirectionName(int code) { return code >= 1 && code <= 12 ? kDirections[code - 1] : nullptr; }

int ControlMenuScreen(int what) {
  // Entering starts with no capture or wait left over; the cursor row is kept.
  release_wait = 0;
  capturing = 0;
  capture_end_time = -1.0f;
  return MenuScreenLoad(&control_image, what);
}

int ControlMenuDraw() {
  int keys = MenuKeys(0);
  // The mouse picks a row while none is being edited. A click selects only
  // the rows that capture nothing: on a binding slot the click itself would
  // be taken for the new binding, so there it only moves the cursor.
  if (!ControlMenuEditing && !capturing) {
    int pointed = -1;
    // The lowest matching row wins; -1 means the pointer is on none.
    for (int r = 20; r < MENU_ITEMS && pointed < 0; r++) {
      const MenuCell &m = MenuItems[r];
      if (r != ROW_HIDDEN && PointerInRect(m.x0, m.y0, m.x1, m.y1)) pointed = r;
    }
    if (is_slot_row(pointed) && (keys & MENU_CLICK)) {
      if (ControlMenuCursor != pointed) MenuSound("TARGET00");
      ControlMenuCursor = pointed;
      // Removed so that MenuMouse does not see the click as well.
      keys &= ~MENU_CLICK;
      if (pointed <= 30) axis_slot = pointed - ROW_FIRST_SLOT;
    }
    keys = MenuMouse(keys, pointed, &ControlMenuCursor);
  }
  MenuScreenBlit(&control_image);
  // Profile keys choose a profile at once (the key handler makes it the one
  // in use).
  for (int code = 147; code <= 151; code++)
    if (IsKeyDown(code)) {
      OptionBlock[OPT_PROFILE] = int8_t(code - 147);
      ControlMenuCursor = ROW_PROFILE;
      // Also drops a running capture; otherwise capture_frame would still run below, on the
      // profile row.
      ControlMenuEditing = capturing = release_wait = 0;
    }
  // Only the menu keys are held back; a running capture reads its input itself and goes on.
  if (release_wait) {
    if (anything_held()) keys = 0;
    else release_wait = 0;
  }
  int row = ControlMenuCursor;
  // Comes first, so back and select do nothing in the menu during a capture.
  if (capturing) {
    capture_frame(row);
  } else if (keys & MENU_BACK) {
    ControlMenuCursor = ROW_BACK;
    // Back leaves the screen even from within an edit, and the values already stepped stay.
    ControlMenuEditing = 0;
    MenuSound("MENU3");
    ControlMenuResult = 1;
  } else if (keys & MENU_SELECT) {
    if (row == ROW_BACK) {
      MenuSound("MENU2");
      ControlMenuResult = 1;
    } else if (row == ROW_RESET) {
      ResetControlProfiles(0);
      ControlMenuEditing = 0;
    } else if (!ControlMenuEditing) {
      start_editing(row);
    } else if (row == ROW_PROFILE || row == ROW_DEAD_ZONE || row == ROW_MODE ||
               row == ROW_SENSITIVITY || row == ROW_PAIR) {
      // A second select ends the edit of a value row.
      ControlMenuEditing = 0;
      MenuSound("SELECT");
      release_wait = 1;
    }
  } else if (keys & (MENU_UP | MENU_DOWN | MENU_LEFT | MENU_RIGHT)) {
    if (ControlMenuEditing) {
      edit_step(row, keys);
    } else {
      // The order up, down, left, right must match the next array; with several keys held, the
      // earlier one wins.
      int move = keys & MENU_UP ? 0 : keys & MENU_DOWN ? 1 : keys & MENU_LEFT ? 2 : 3;
      ControlMenuCursor = MenuItems[row].next[move];
      // Leaving the axis slots keeps the last one selected, so the dead zone, mode and sensitivity
      // rows still know which axis they edit.
      if (ControlMenuCursor >= ROW_FIRST_SLOT && ControlMenuCursor <= 30)
        axis_slot = ControlMenuCursor - ROW_FIRST_SLOT;
      MenuSound("TARGET00");
    }
  }
  // Drawn after the input is handled, so the picture shows this frame's changes, with the pointer
  // on top.
  draw_controls();
  MenuDrawPointer();
  return 0;
}
