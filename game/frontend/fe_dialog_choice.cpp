// The two-choice message box drawn over the game (escape and quit
// questions): up to three lines of text and one or two buttons, answered
// by the select keys, the joystick, the mouse or the escape key. The
// caller runs it once a frame until it answers.

#include <cstdio>
#include <cstring>

#include "fe_2d.h"
#include "fe_menu_draw.h"
#include "fe_menu_public.h"
#include "fe_public.h"
#include "g_lfb.h"
#include "rx_draw_public.h"
#include "svc_public.h"

namespace {

// Bit flags shared by key_bits, bits and previous_bits; RunChoiceDialog compares two frames' worth
// to find presses and releases.
enum { DLG_SELECT = 1, DLG_HOLD = 2, DLG_PREVIOUS = 4, DLG_NEXT = 8 };
constexpr int DLG_ESCAPE_CODE = 27;
constexpr int DLG_HOLD_KEY = 7;

// State of the one dialog. key_bits holds which keys are down, as the key handler saw them; bits
// adds the joystick and is rebuilt each frame, with the last frame's value in previous_bits.
// choice is the highlighted button, 1 or 2.
struct ChoiceDialog {
  float x, y;
  char text[3][DIALOG_TEXT_BYTES];
  bool has_text[3];
  float width;
  int buttons;
  int choice;
  int key_bits;  // from ChoiceDialogKeys
  int bits, previous_bits;
  int previous_mouse;
  int open;
  KeyHandlerFn saved_handler;
  bool escape_saved;
  RX_KbdCallbackFn saved_escape;
};

ChoiceDialog dlg;
// Kept outside dlg because OpenChoiceDialog clears dlg, and the wait has to carry over from one
// dialog to the next.
int dlg_release_wait;
// Set by the first dialog drawn without a third line and never set back:
// the second line then sits lower.
float dlg_second_offset;

struct Box {
  float x0, y0, x1, y1;
};

// Button edges relative to the dialog's centre: a lone button is centred, otherwise button 1 is on
// the left and 2 on the right. Drawing and mouse tests both use this, so they agree.
Box dlg_button(int b) {
  float y0 = dlg.y - 0.125f, y1 = dlg.y - 0.065f;
  if (dlg.buttons < 2) return {dlg.x - 0.09f, y0, dlg.x + 0.09f, y1};
  if (b == 1) return {dlg.x - 0.2536f, y0, dlg.x - 0.04f, y1};
  return {dlg.x + 0.0339f, y0, dlg.x + 0.26f, y1};
}

bool dlg_pointer_in(const Box &b) { return PointerInRect(b.x0, b.y0, b.x1, b.y1) != 0; }

void dlg_print(float x, float y, const char *text, float r, float g, float b) {
  QueueDisplay2DPrint(r, g, b);
  QueueDisplay2DPrintText(MenuPrintX(x), MenuPrintY(y), text);
}

void dlg_draw() {
  if (!dlg.has_text[2]) dlg_second_offset = -0.026f;
  // The box is as wide as the widest text plus 0.07 on each side: a width of 0.5 centred on 0 runs
  // from -0.32 to 0.32.
  float x0 = dlg.x - dlg.width / 2.0f - 0.07f, x1 = dlg.x + dlg.width / 2.0f + 0.07f;
  const float face[3] = {0.75f, 0.75f, 0.75f};
  MenuBevelBox(x0, dlg.y - 0.15f, x1, dlg.y + 0.15f, face, 0);
  float t = dlg.y + 0.15f - 0.01f;
  MenuFillRect(x0 + 0.007f, t - 0.06f, x1 - 0.007f, t, 0.0f, 0.0f, 0.5f, 1.0f);
  if (dlg.has_text[0]) dlg_print(x0 + 0.057f, t - 0.012f, dlg.text[0], 255, 255, 255);
  if (dlg.has_text[1]) dlg_print(x0 + 0.057f, t - 0.08f + dlg_second_offset, dlg.text[1], 0, 0, 0);
  if (dlg.has_text[2]) dlg_print(x0 + 0.057f, t - 0.06f - 0.075f, dlg.text[2], 0, 0, 0);
  for (int b = 1; b <= dlg.buttons; b++) {
    Box box = dlg_button(b);
    bool highlighted = dlg.choice == b;
    // A button looks pressed while select is held on it, while the mouse is down over it, or, for
    // button 2, while the hold key is down.
    bool pressed = (highlighted && (dlg.bits & DLG_SELECT)) ||
                   ((MouseButtons & 1) && dlg_pointer_in(box)) || (b == 2 && (dlg.bits & DLG_HOLD));
    const float corners[4] = {box.x0, box.y0, box.x1, box.y1};
    DrawDialogButton(corners, highlighted, pressed);
    const char *label = TextByIndex(b == 1 ? 122 : 121);
    if (!label) label = b == 1 ? "OK" : "CANCEL";
    // Dividing by 320 turns a text width into menu units: 64 becomes 0.2, so the label starts 0.1
    // left of the button's middle.
    float w = float(TextWidth(label)) / 320.0f;
    dlg_print((box.x0 + box.x1) / 2.0f - w / 2.0f, box.y1 - 0.012f, label, 0, 0, 0);
  }
}

int dlg_close(int answer) {
  dlg.open = 0;
  SetKeyHandler(dlg.saved_handler);
  // The hold key may still be down when the answer comes; its release will no longer reach
  // ChoiceDialogKeys, so the escape callback is put back here.
  if (dlg.escape_saved) {
    RX_kbd_set_callback(DLG_ESCAPE_CODE, dlg.saved_escape);
    dlg.escape_saved = false;
  }
  SelectKeyBits &= ~1;  // the enter key that answered does not act again
  dlg_release_wait = 1;
  return answer;
}

}  // namespace

int DrawDialogButton(const float *box, int highlighted, int pressed) {
  if (!box) return -1;
  static const float kFace[3] = {0.75f, 0.75f, 0.75f};
  if (highlighted)
    MenuOutline(box[0] - 0.0042f, box[1] - 0.0042f, box[2] + 0.0042f, box[3] + 0.0042f, 0, 0, 0, 1);
  MenuBevelBox(box[0], box[1], box[2], box[3], kFace, pressed ? 1 : 0);
  return 0;
}

int OpenChoiceDialog(float x, float y, int buttons, const char *first, const char *second,
                     const char *third) {
  // When a dialog replaces an open one, the current handler is ChoiceDialogKeys itself; keeping
  // the handler saved earlier lets the close restore the caller's.
  KeyHandlerFn previous = dlg.open ? dlg.saved_handler : GetKeyHandler();
  dlg = ChoiceDialog{};
  dlg.x = x;
  dlg.y = y;
  dlg.buttons = buttons == 2 ? 2 : 1;
  // With two buttons the second is highlighted first, so pressing select at once gives 2.
  dlg.choice = dlg.buttons == 2 ? 2 : 1;
  const char *texts[3] = {first, second, third};
  for (int i = 0; i < 3; i++) {
    if (!texts[i]) continue;
    // A long localised text is cut to the dialog's line.
    std::snprintf(dlg.text[i], sizeof dlg.text[i], "%s", texts[i]);
    dlg.has_text[i] = true;
    float w = float(TextWidth(dlg.text[i])) / 320.0f;
    if (w > dlg.width) dlg.width = w;
  }
  dlg.saved_handler = previous;
  SetKeyHandler(ChoiceDialogKeys);
  dlg.open = 1;
  return 1;
}

int ChoiceDialogKeys(int key, int down) {
  if (key == DLG_HOLD_KEY) {
    // A repeated key-down must not save again: the callback is already null by then and would
    // overwrite the real one.
    if (down && !dlg.escape_saved) {
      RX_kbd_inq_callback(DLG_ESCAPE_CODE, &dlg.saved_escape);
      RX_kbd_set_callback(DLG_ESCAPE_CODE, nullptr);
      dlg.escape_saved = true;
    } else if (!down && dlg.escape_saved) {
      RX_kbd_set_callback(DLG_ESCAPE_CODE, dlg.saved_escape);
      dlg.escape_saved = false;
    }
    if (down) dlg.key_bits |= DLG_HOLD;
    else dlg.key_bits &= ~DLG_HOLD;
  }
  int bit = key == 51 || key == 83 ? DLG_SELECT : key == 73 ? DLG_PREVIOUS : key == 80 ? DLG_NEXT : 0;
  if (bit) {
    if (down) dlg.key_bits |= bit;
    else dlg.key_bits &= ~bit;
  }
  return 0;
}

// Gives 0 while waiting, 1 or 2 for the button that answered, and 2 when no dialog is open.
int RunChoiceDialog() {
  if (!dlg.open) return 2;
  UpdateInput();
  dlg.previous_bits = dlg.bits;
  // After an answer the fire button must be let go before it counts again.
  if (dlg_release_wait && !(ControlState.buttons & 1)) dlg_release_wait = 0;
  if (dlg_release_wait) {
    // With no bits set there are no edges, so a button still held from the last answer cannot
    // answer this dialog too.
    dlg.bits = 0;
  } else {
    int bits = 0;
    if (ControlState.axis2 < -18000 || (dlg.key_bits & DLG_PREVIOUS)) bits |= DLG_PREVIOUS;
    if (ControlState.axis2 > 18000 || (dlg.key_bits & DLG_NEXT)) bits |= DLG_NEXT;
    if ((ControlState.buttons & 1) || (dlg.key_bits & DLG_SELECT)) bits |= DLG_SELECT;
    if (dlg.key_bits & DLG_HOLD) bits |= DLG_HOLD;
    dlg.bits = bits;
  }
  // Going from 0 to DLG_SELECT gives pushed 1, going back gives released 1, and holding gives
  // neither.
  int pushed = dlg.bits & ~dlg.previous_bits;
  int released = dlg.previous_bits & ~dlg.bits;
  // Either direction swaps the two buttons, 3 - 1 = 2 and 3 - 2 = 1; holding it swaps once.
  if (dlg.buttons == 2 && (pushed & (DLG_PREVIOUS | DLG_NEXT))) dlg.choice = 3 - dlg.choice;
  int mouse = MouseButtons & 1;
  int answer = 0;
  if (released & DLG_SELECT) answer = dlg.choice;
  // The mouse answers where it is let go, so sliding off a button before releasing gives no
  // answer.
  if (!answer && dlg.previous_mouse && !mouse) {
    for (int b = 1; b <= dlg.buttons; b++)
      if (dlg_pointer_in(dlg_button(b))) answer = b;
  }
  // This gives 2 even in a dialog with one button.
  if (!answer && (released & DLG_HOLD)) answer = 2;
  dlg.previous_mouse = mouse;
  dlg_draw();
  return answer ? dlg_close(answer) : 0;
}

int ChoiceDialogOpen() { return dlg.open; }
int ChoiceDialogChoice() { return dlg.choice; }
const char *ChoiceDialogText(int line) {
  return line >= 0 && line < 3 && dlg.has_text[line] ? dlg.text[line] : nullptr;
}

void DIALOG_test_reset() {
  // Closing first gives back the key handler and the escape callback; it also sets the release
  // wait, so that is cleared afterwards.
  if (dlg.open) dlg_close(2);
  dlg = ChoiceDialog{};
  dlg_release_wait = 0;
  dlg_second_offset = 0.0f;
}
