// The network set-up dialogs: the connection dialog (create or join a
// session), the session list, the game name, and the multiplayer dialog
// where the host sets the game, everyone meets, chats and presses Play.
// The session block is the dialog's state; the controls show it.

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fe_public.h"
#include "game_start_public.h"
#include "net_format.h"
#include "netplay_local.h"
#include "svc_public.h"
#include "win32_dialog.h"
#include "win32_gdi.h"

// When set, it is asked in place of the message box in NetDialogPlay; a non-zero answer lets the
// game start.
NetAskFn NetAskLoneTeam;
int NetMemoryWarningsShown;

namespace {

// Passed with the connection list, the session list and both kinds of Open, so that hosts and
// guests look for the same application.
const GUID kApplication = {0x761FC481, 0xBD03, 0x11D1, {0x97, 0xA0, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// Dialog resources by language (1 English .. 5 Spanish).
enum { DLG_CONNECTION, DLG_SELECT, DLG_NEW_GAME, DLG_MULTIPLAYER };
// Rows follow the DLG_ enum above, columns are the language minus 1.
const int kDialogs[4][5] = {
    {102, 123, 124, 125, 126},
    {103, 111, 112, 113, 114},
    {104, 115, 116, 117, 118},
    {101, 119, 120, 121, 122},
};

// A language outside 1 to 5 falls back to the English column.
int dialog_id(int which) {
  int lang = GetLanguage();
  return kDialogs[which][lang >= 1 && lang <= 5 ? lang - 1 : 0];
}

// Controls.
enum {
  ID_NAME = 1063, ID_CONNECTIONS = 1065, ID_JOIN = 1066, ID_CREATE = 1067,
  ID_GAME_NAME = 1068, ID_SESSIONS = 1069,
  ID_RADAR = 1080, ID_WINNING = 1081, ID_BONUS = 1082, ID_AREA = 1083, ID_TICK = 1084, ID_MODE = 1085,
  // ID_TEAM0 is the first of eight consecutive team buttons, 1072 to 1079, so id - ID_TEAM0 is the
  // team; 1080 already belongs to ID_RADAR.
  ID_PLAYERS = 1045, ID_TEAM0 = 1072, ID_CHAT_LIST = 1090, ID_CHAT_EDIT = 1089, ID_SEND = 1091,
};

// The combo boxes by choice list (0 level .. 5 winning).
const int kCombos[6] = {ID_AREA, ID_MODE, ID_TICK, ID_RADAR, ID_BONUS, ID_WINNING};
// The ids are not consecutive (1046, then 1055), so the preset of a control is found by searching
// this table.
const int kPresetEdits[NET_PRESETS] = {1046, 1055, 1056, 1057, 1058, 1059, 1060, 1061, 1062};

struct WeaponBox {
  int id;
  uint16_t bit;
};
// Together the bits make 0x7D, the same mask that NetDialogSetChoice applies to a weapons value.
const WeaponBox kWeaponBoxes[] = {{1026, 0x10}, {1027, 0x04}, {1028, 0x40}, {1029, 0x20}, {1030, 0x01}, {1031, 0x08}};

// A choice's text: the localised text, filled with a number when it is a
// format.
struct ChoiceText {
  uint8_t choice;
  int text;
  int number;  // -1: not a format
};
// Choice 8 shows text 125 filled with 20; choice 13 shows text 128 as it stands.
const ChoiceText kChoiceTexts[] = {
    {4, 123, -1},  {5, 124, -1},  {6, 125, 5},   {7, 125, 10},  {8, 125, 20},   {30, 125, 30},
    {9, 126, 10},  {10, 126, 20}, {11, 126, 30}, {31, 126, 50}, {32, 126, 75},  {33, 126, 100},
    {12, 127, -1}, {13, 128, -1}, {14, 129, -1}, {15, 130, -1}, {16, 131, -1},  {29, 132, -1},
    {17, 133, -1}, {18, 134, -1}, {19, 135, -1}, {20, 136, -1}, {21, 137, -1},  {22, 138, -1},
    {23, 139, 100}, {25, 139, 200}, {26, 139, 300}, {27, 139, 400}, {28, 139, 500},
};
// Has to hold the same numbers as the lists behind NetChoiceValid: a choice found just here would
// appear in the combo box, but read_controls would not take it.
const uint8_t kLists[6][11] = {
    {13, 14, 15, 16, 29},
    {4, 5},
    {23, 25, 26, 27, 28},
    {17, 18, 19},
    {20, 21, 22},
    {6, 7, 8, 30, 9, 10, 11, 31, 32, 33, 12},
};
const int kListLengths[6] = {5, 2, 5, 3, 3, 11};

// Gives the field of the live NetSession, so a write through the pointer changes the block that
// announce sends. list must be 0 to 5.
uint8_t *choice_field(int list) {
  uint8_t *f[6] = {&NetSession.level, &NetSession.mode, &NetSession.tick,
                   &NetSession.radar, &NetSession.bonus, &NetSession.winning};
  return f[list];
}

// The dialog's team colours: the colour buttons and the bars of the
// player list.
const COLORREF kTeamColours[NET_MAX_PLAYER] = {
    RGB(255, 0, 0),   RGB(0, 173, 255), RGB(255, 0, 255), RGB(255, 127, 0),
    RGB(114, 255, 0), RGB(255, 255, 0), RGB(114, 0, 255), RGB(0, 255, 216),
};
HBRUSH team_brushes[NET_MAX_PLAYER];

// Null while the dialog is closed; the hooks and add_list_line test it before they touch a
// control.
HWND mp_dialog;  // the multiplayer dialog while it is open
// Counts timer ticks while a guest waits for the host to start, to space out its session requests.
int mp_ticks;
// Kept apart from the list box, so lines can be added and read back without an open dialog.
std::vector<std::string> chat_lines;
constexpr size_t kChatLinesMax = 200;

// Connection data of the list's items.
std::vector<std::vector<uint8_t>> connections;
// The list box items carry indexes into this vector, so the two are emptied and filled together.
std::vector<GUID> sessions;
// The choice is remembered by GUID because rows and indexes are rebuilt on each refresh.
GUID remembered_session;

// The chat list's width in characters: longer lines are wrapped at spaces,
// or inside a word longer than the width.
constexpr size_t kChatWidth = 40;

void add_list_line(const std::string &line) {
  chat_lines.push_back(line);
  // The oldest line goes once there are more than 200.
  if (chat_lines.size() > kChatLinesMax) chat_lines.erase(chat_lines.begin());
  if (mp_dialog) {
    LRESULT i = SendDlgItemMessageA(mp_dialog, ID_CHAT_LIST, LB_ADDSTRING, 0,
                                    LPARAM(reinterpret_cast<intptr_t>(line.c_str())));
    SendDlgItemMessageA(mp_dialog, ID_CHAT_LIST, LB_SETCURSEL, WPARAM(i), 0);
  }
}

void add_chat_line(const std::string &line) {
  std::string rest = line;
  while (rest.size() > kChatWidth) {
    // The search includes position 40, so a space right after 40 characters still gives a full
    // line. A space at position 0 counts as none, since cutting there would add an empty line.
    size_t cut = rest.rfind(' ', kChatWidth);
    if (cut == std::string::npos || cut == 0) {
      add_list_line(rest.substr(0, kChatWidth));
      rest = rest.substr(kChatWidth);
    } else {
      add_list_line(rest.substr(0, cut));
      // Skips the space at the cut, so the next line does not begin with it.
      rest = rest.substr(cut + 1);
    }
  }
  add_list_line(rest);
  std::printf("Krovane: dialog chat: %s\n", line.c_str());
  std::fflush(stdout);
}

// Sends the whole block under a new sequence number, which wraps from 255 to 0. Changes to
// NetSession have to be made before the call to go out with it.
void announce() {
  NetSession.sequence = uint8_t(NetSession.sequence + 1);
  NetSendSession(NetSession);
  NetFlush();
}

// Takes the slot out of the first team list that holds it and closes the gap, keeping the order of
// the others. The player's own team field stays as it was until join_team sets it.
void leave_team(int slot) {
  for (NetTeamList &t : NetSession.teams) {
    int n = t.count > NET_MAX_PLAYER ? NET_MAX_PLAYER : t.count;
    for (int m = 0; m < n; m++)
      if (t.slot[m] == slot) {
        // With three members and the first one leaving, two entries move down and the freed last
        // place is set to 0.
        std::memmove(t.slot + m, t.slot + m + 1, size_t(n - m - 1));
        t.slot[n - 1] = 0;
        t.count = uint8_t(n - 1);
        return;
      }
  }
}

// Keeps the two views of a team in step: the team's member list and the player's team field. It
// does not look for the slot in other teams, so leave_team has to run first.
void join_team(int slot, int team) {
  NetTeamList &t = NetSession.teams[team];
  if (t.count >= NET_MAX_PLAYER) return;
  t.slot[t.count++] = uint8_t(slot);
  NetSession.players[slot].team = int8_t(team);
}

// Death match: one player a team; every member after the first moves to
// the first empty team.
void split_teams() {
  // With slots 0, 1 and 2 in team 0 and the other teams empty, slot 2 goes to team 1, slot 1 to
  // team 2, and slot 0 stays.
  for (int t = 0; t < NET_MAX_PLAYER; t++) {
    while (NetSession.teams[t].count > 1) {
      int slot = NetSession.teams[t].slot[NetSession.teams[t].count - 1];
      int empty = -1;
      for (int e = 0; e < NET_MAX_PLAYER && empty < 0; e++)
        if (NetSession.teams[e].count == 0) empty = e;
      // Without an empty team there is nowhere to move to, and the loop would not end.
      if (empty < 0) return;
      leave_team(slot);
      join_team(slot, empty);
    }
  }
}

// Rebuilds the list from the block. Unused slots get no row, so the row number can differ from the
// slot, and the slot is stored as item data for draw_item and the team buttons.
void fill_players(HWND dlg) {
  SendDlgItemMessageA(dlg, ID_PLAYERS, LB_RESETCONTENT, 0, 0);
  for (int i = 0; i < NET_MAX_PLAYER; i++) {
    const NetSessionPlayer &p = NetSession.players[i];
    if (!p.state) continue;
    char name[NET_NAME_BYTES + 1] = "";
    // Copies at most 7 characters into a zeroed buffer, so the text ends in a NUL even if the
    // block's name has none.
    std::memcpy(name, p.name, strnlen(p.name, NET_NAME_BYTES - 1));
    LRESULT at = SendDlgItemMessageA(dlg, ID_PLAYERS, LB_ADDSTRING, 0, LPARAM(reinterpret_cast<intptr_t>(name)));
    SendDlgItemMessageA(dlg, ID_PLAYERS, LB_SETITEMDATA, WPARAM(at), i);
  }
}

// Sets the controls from NetSession. A combo box is matched by its item data, the choice number,
// so fill_combos must have run before; a choice without an item leaves the selection alone.
void show_block(HWND dlg) {
  for (int list = 0; list < 6; list++) {
    LRESULT n = SendDlgItemMessageA(dlg, kCombos[list], CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; i++)
      if (SendDlgItemMessageA(dlg, kCombos[list], CB_GETITEMDATA, WPARAM(i), 0) == *choice_field(list))
        SendDlgItemMessageA(dlg, kCombos[list], CB_SETCURSEL, WPARAM(i), 0);
  }
  for (const WeaponBox &w : kWeaponBoxes) CheckDlgButton(dlg, w.id, (NetSession.weapons & w.bit) ? 1 : 0);
}

void enable_controls(HWND dlg) {
  BOOL host = NetIsHost ? TRUE : FALSE;
  for (int id : kCombos) EnableWindow(GetDlgItem(dlg, id), host);
  for (const WeaponBox &w : kWeaponBoxes) EnableWindow(GetDlgItem(dlg, w.id), host);
  for (int t = 0; t < NET_MAX_PLAYER; t++) EnableWindow(GetDlgItem(dlg, ID_TEAM0 + t), host);
  EnableWindow(GetDlgItem(dlg, ID_PLAYERS), host);
  // A guest's Play button stays grey until the host's block says started, the same rule that
  // NetDialogPlay applies.
  EnableWindow(GetDlgItem(dlg, IDOK), host || NetSession.started ? TRUE : FALSE);
}

void fill_combos(HWND dlg) {
  for (int list = 0; list < 6; list++) {
    SendDlgItemMessageA(dlg, kCombos[list], CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < kListLengths[list]; i++) {
      uint8_t choice = kLists[list][i];
      char text[64] = "";
      for (const ChoiceText &c : kChoiceTexts)
        if (c.choice == choice) {
          // A negative number means plain text, so no argument is passed; otherwise the number
          // fills the format.
          TextFormatArg arg = TextArgInt(c.number);
          TextFormatBounded(text, sizeof text, TextByIndex(c.text), &arg, c.number < 0 ? 0 : 1);
        }
      LRESULT at = SendDlgItemMessageA(dlg, kCombos[list], CB_ADDSTRING, 0, LPARAM(reinterpret_cast<intptr_t>(text)));
      SendDlgItemMessageA(dlg, kCombos[list], CB_SETITEMDATA, WPARAM(at), choice);
    }
  }
}

// The host's controls into the session block.
void read_controls(HWND dlg) {
  for (int list = 0; list < 6; list++) {
    LRESULT sel = SendDlgItemMessageA(dlg, kCombos[list], CB_GETCURSEL, 0, 0);
    // An empty selection keeps the block's present choice.
    if (sel < 0) continue;
    LRESULT choice = SendDlgItemMessageA(dlg, kCombos[list], CB_GETITEMDATA, WPARAM(sel), 0);
    if (NetChoiceValid(list, int(choice))) *choice_field(list) = uint8_t(choice);
  }
  // Built from zero rather than changed in place, so a box that was unticked clears its bit.
  uint16_t bits = 0;
  for (const WeaponBox &w : kWeaponBoxes)
    if (IsDlgButtonChecked(dlg, w.id)) bits = uint16_t(bits | w.bit);
  NetSession.weapons = bits;
  // Mode 4 allows one player a team, so shared teams are broken up as soon as the mode is read.
  if (NetSession.mode == 4) split_teams();
}

// A preset message keeps upper-case letters and the characters the game's
// font has.
bool font_has(char c) {
  // strchr also finds the string's closing NUL, so a NUL would count as a known character;
  // edit_preset stops before it gets here.
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr(" !\"'(),-.:;?", c);
}

// Stores the cleaned text in NetSaved, from where NetDialogPlay writes it to net.dat. Typing
// "Go_7" gives "GO7": the letter is raised and the underscore dropped.
void edit_preset(HWND dlg, int index) {
  char text[NET_PRESET_BYTES + 16] = "";
  GetDlgItemTextA(dlg, kPresetEdits[index], text, sizeof text);
  char clean[NET_PRESET_BYTES] = "";
  size_t n = 0;
  bool changed = false;
  for (size_t i = 0; text[i] && n < NET_PRESET_BYTES - 1; i++) {
    char c = char(std::toupper((unsigned char)text[i]));
    if (c != text[i]) changed = true;
    if (!font_has(c)) {
      changed = true;
      continue;
    }
    clean[n++] = c;
  }
  // clean was zeroed and takes at most 45 characters, so copying the full size also wipes the rest
  // of a longer old text.
  std::memcpy(NetSaved.presets[index], clean, sizeof clean);
  // Text is put back just when cleaning changed it. The cleaned text passes unchanged, so a change
  // message raised by this call ends there.
  if (changed) {
    MessageBeep(0);
    SetDlgItemTextA(dlg, kPresetEdits[index], clean);
  }
}

void make_brushes() {
  for (int t = 0; t < NET_MAX_PLAYER; t++)
    if (!team_brushes[t]) team_brushes[t] = CreateSolidBrush(kTeamColours[t]);
}

// Nulling the handles lets make_brushes create them again the next time the dialog opens.
void free_brushes() {
  for (HBRUSH &b : team_brushes) {
    if (b) DeleteObject(static_cast<HGDIOBJ>(b));
    b = nullptr;
  }
}

void fill(HDC dc, RECT r, COLORREF colour) {
  HBRUSH b = CreateSolidBrush(colour);
  if (!b) return;
  FillRect(dc, &r, b);
  DeleteObject(static_cast<HGDIOBJ>(b));
}

// The colour buttons show their team's colour; a player's row has a bar in
// his team's colour over its first sixth, then his name.
BOOL draw_item(HWND dlg, const DRAWITEMSTRUCT *dis) {
  if (!dis || !dis->hDC) return FALSE;
  int id = int(dis->CtlID);
  if (id >= ID_TEAM0 && id < ID_TEAM0 + NET_MAX_PLAYER) {
    if (team_brushes[id - ID_TEAM0]) FillRect(dis->hDC, &dis->rcItem, team_brushes[id - ID_TEAM0]);
    return TRUE;
  }
  if (id != ID_PLAYERS) return FALSE;
  RECT r = dis->rcItem;
  bool selected = (dis->itemState & ODS_SELECTED) != 0;
  fill(dis->hDC, r, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  uintptr_t slot = dis->itemData;
  // The item data is the slot from fill_players. A value outside the slots, as for a row without
  // an item, gets team -1 and so no bar.
  int team = slot < NET_MAX_PLAYER ? NetSession.players[slot].team : -1;
  // In a row 120 pixels wide the bar takes 20 pixels, and the name starts 4 pixels to its right.
  RECT bar{r.left, r.top + 1, r.left + (r.right - r.left) / 6, r.bottom - 1};
  if (team >= 0 && team < NET_MAX_PLAYER && team_brushes[team]) FillRect(dis->hDC, &bar, team_brushes[team]);
  char name[64] = "";
  // An empty list can still ask for a focus row; its item id lies beyond the count, so the name
  // stays empty.
  if (SendDlgItemMessageA(dlg, ID_PLAYERS, LB_GETCOUNT, 0, 0) > LRESULT(dis->itemID))
    SendDlgItemMessageA(dlg, ID_PLAYERS, LB_GETTEXT, dis->itemID, LPARAM(reinterpret_cast<intptr_t>(name)));
  // Without this the text would paint its own background over the row's fill.
  SetBkMode(dis->hDC, TRANSPARENT);
  SetTextColor(dis->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  TextOutA(dis->hDC, int(bar.right) + 4, int(r.top), name, int(strnlen(name, NET_NAME_BYTES)));
  return TRUE;
}

INT_PTR multiplayer_proc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DRAWITEM) return draw_item(dlg, reinterpret_cast<const DRAWITEMSTRUCT *>(lparam));
  if (message == WM_ERASEBKGND) {  // bitmap 107 behind the controls
    RECT r{};
    GetClientRect(dlg, &r);
    return NetPaintBitmap(reinterpret_cast<HDC>(wparam), 107, r);
  }
  if (message == WM_INITDIALOG) {
    // Set first, so that chat lines and hooks reach the controls during the rest of the set-up.
    mp_dialog = dlg;
    mp_ticks = 0;
    make_brushes();
    for (int id : kPresetEdits) SendDlgItemMessageA(dlg, id, EM_LIMITTEXT, NET_PRESET_BYTES - 1, 0);
    // 90 characters fit the 91-byte buffers that take the line on its way out, here and in
    // NetDialogSendChat.
    SendDlgItemMessageA(dlg, ID_CHAT_EDIT, EM_LIMITTEXT, 90, 0);
    for (int i = 0; i < NET_PRESETS; i++) SetDlgItemTextA(dlg, kPresetEdits[i], NetSaved.presets[i]);
    // The order matters: show_block needs the combo items to select from, and NetDialogOpen enters
    // the host's players into the block before fill_players lists them.
    fill_combos(dlg);
    NetDialogOpen();
    enable_controls(dlg);
    show_block(dlg);
    fill_players(dlg);
    // The 100 ms timer drives NetDialogTick, and with it the network update while the dialog is
    // open.
    SetTimer(dlg, 1, 100, nullptr);
    return TRUE;
  }
  if (message == WM_TIMER) {
    NetDialogTick();
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  int id = int(LOWORD(wparam));
  if (id == IDOK) {
    // Takes in the controls as they stand now, so the block that Play announces matches what the
    // host sees.
    if (NetIsHost) read_controls(dlg);
    // On 0 the dialog stays open with its timer running, for instance when a guest presses Play
    // before the host.
    if (NetDialogPlay()) {
      KillTimer(dlg, 1);
      EndDialog(dlg, IDOK);
    }
  } else if (id == IDCANCEL) {
    KillTimer(dlg, 1);
    EndDialog(dlg, IDCANCEL);
  } else if (id == ID_SEND) {
    char text[91] = "";
    GetDlgItemTextA(dlg, ID_CHAT_EDIT, text, sizeof text);
    if (text[0]) NetDialogSendChat(text);
    SetDlgItemTextA(dlg, ID_CHAT_EDIT, "");
  } else if (id >= ID_TEAM0 && id < ID_TEAM0 + NET_MAX_PLAYER) {
    LRESULT n = SendDlgItemMessageA(dlg, ID_PLAYERS, LB_GETCOUNT, 0, 0);
    // The list allows several selected rows, and the button moves each of them; the results are
    // not looked at, so a refused move leaves that player where he was.
    for (LRESULT i = 0; i < n; i++)
      if (SendDlgItemMessageA(dlg, ID_PLAYERS, LB_GETSEL, WPARAM(i), 0))
        NetDialogMoveToTeam(int(SendDlgItemMessageA(dlg, ID_PLAYERS, LB_GETITEMDATA, WPARAM(i), 0)),
                            id - ID_TEAM0);
    // Refilled after the loop, because resetting the list inside it would lose the selection still
    // being read.
    fill_players(dlg);
  } else if (HIWORD(wparam) == EN_CHANGE) {
    // Edit changes are handled before the general branch below, so typing a preset or a chat line
    // sends no session block.
    for (int i = 0; i < NET_PRESETS; i++)
      if (kPresetEdits[i] == id) edit_preset(dlg, i);
  } else if (NetIsHost && id != ID_CHAT_EDIT && id != ID_CHAT_LIST && id != ID_PLAYERS) {
    // What is left for the host are the combo boxes and weapon boxes: the block takes the new
    // values, goes out to the others, and is shown again as it was accepted.
    read_controls(dlg);
    announce();
    show_block(dlg);
  }
  return TRUE;
}

// ---------------------------------------------------------------------------
// The connection dialogs
// ---------------------------------------------------------------------------

BOOL on_connection(const GUID *, void *data, DWORD size, const DPNAME *name, DWORD, void *context) {
  HWND dlg = static_cast<HWND>(context);
  // An oversized entry is left out; TRUE keeps the enumeration going to the next one.
  if (size > 4096) return TRUE;
  const uint8_t *bytes = static_cast<const uint8_t *>(data);
  // Copied, because the data is needed later, when a button calls InitializeConnection, and the
  // callback's buffer does not last that long.
  connections.emplace_back(bytes, bytes + size);
  const char *text = name && name->lpszShortNameA ? name->lpszShortNameA : "";
  LRESULT at = SendDlgItemMessageA(dlg, ID_CONNECTIONS, LB_ADDSTRING, 0, LPARAM(reinterpret_cast<intptr_t>(text)));
  // Stores the index into connections, so the row's place in the list does not matter.
  SendDlgItemMessageA(dlg, ID_CONNECTIONS, LB_SETITEMDATA, WPARAM(at), LPARAM(connections.size() - 1));
  return TRUE;
}

// After a failed create or join the connection starts afresh. The player
// has just been shown that failure, so a failed creation here says nothing
// more: the next button press tries again and shows its own error.
void recreate_directplay() {
  NetReleaseDirectPlay();
  CreateDirectPlay();
}

// The object the buttons act on, made again when a recreation failed:
// DP_OK, or the error shown.
HRESULT ensure_directplay() {
  // Returns DP_OK at once when the object exists, so this costs nothing in the usual case.
  HRESULT hr = CreateDirectPlay();
  if (hr != DP_OK) NetErrorBox(hr);
  return hr;
}

// Gives an index into connections, or -1 when nothing is selected or the item data is out of
// range.
int selected_connection(HWND dlg) {
  LRESULT sel = SendDlgItemMessageA(dlg, ID_CONNECTIONS, LB_GETCURSEL, 0, 0);
  if (sel < 0) return -1;
  LRESULT i = SendDlgItemMessageA(dlg, ID_CONNECTIONS, LB_GETITEMDATA, WPARAM(sel), 0);
  return i >= 0 && size_t(i) < connections.size() ? int(i) : -1;
}

// Reads the name field, raises it to upper case and cuts it to 7 characters, then creates the
// player under it. DirectPlay needs an open session for that, so both callers have passed Open
// before.
HRESULT create_local_player(HWND dlg) {
  char name[64] = "";
  GetDlgItemTextA(dlg, ID_NAME, name, sizeof name);
  std::memset(NetPlayerName, 0, sizeof NetPlayerName);
  for (size_t i = 0; name[i] && i < NET_NAME_BYTES - 1; i++)
    NetPlayerName[i] = char(std::toupper((unsigned char)name[i]));
  // Also kept with the saved settings, so the name is offered again the next time.
  std::memcpy(NetSaved.name, NetPlayerName, sizeof NetSaved.name);
  DPNAME dpname{sizeof(DPNAME), 0, NetPlayerName, nullptr};
  return gpDirectPlay3A->CreatePlayer(&NetLocalId, &dpname, nullptr, nullptr, 0, 0);
}

// Static, because the session description points at it after the name dialog has closed.
char game_name[16] = "My Game";

INT_PTR new_game_proc(HWND dlg, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) {
    SendDlgItemMessageA(dlg, ID_GAME_NAME, EM_LIMITTEXT, 7, 0);
    SetDlgItemTextA(dlg, ID_GAME_NAME, "My Game");
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  int id = int(LOWORD(wparam));
  // Room for the 7 characters the field allows and the NUL; Cancel leaves the old name in place.
  if (id == IDOK) GetDlgItemTextA(dlg, ID_GAME_NAME, game_name, 8);
  if (id == IDOK || id == IDCANCEL) EndDialog(dlg, id);
  return TRUE;
}

BOOL on_session(const DPSESSIONDESC2 *desc, DWORD *, DWORD flags, void *context) {
  // The time-out call carries no session and ends the enumeration; the flag is tested before desc
  // is used.
  if (flags & DPESC_TIMEDOUT || !desc) return FALSE;
  HWND dlg = static_cast<HWND>(context);
  sessions.push_back(desc->guidInstance);
  const char *name = desc->lpszSessionNameA ? desc->lpszSessionNameA : "";
  LRESULT at = SendDlgItemMessageA(dlg, ID_SESSIONS, LB_ADDSTRING, 0, LPARAM(reinterpret_cast<intptr_t>(name)));
  SendDlgItemMessageA(dlg, ID_SESSIONS, LB_SETITEMDATA, WPARAM(at), LPARAM(sessions.size() - 1));
  return TRUE;
}

void refresh_sessions(HWND dlg) {
  // The timer stands still while the list is rebuilt, so no tick can start a second refresh inside
  // this one.
  KillTimer(dlg, 1);
  // The selection has to be saved before the reset, since it is gone with the items.
  LRESULT sel = SendDlgItemMessageA(dlg, ID_SESSIONS, LB_GETCURSEL, 0, 0);
  if (sel >= 0) {
    LRESULT i = SendDlgItemMessageA(dlg, ID_SESSIONS, LB_GETITEMDATA, WPARAM(sel), 0);
    if (i >= 0 && size_t(i) < sessions.size()) remembered_session = sessions[size_t(i)];
  }
  SendDlgItemMessageA(dlg, ID_SESSIONS, LB_RESETCONTENT, 0, 0);
  sessions.clear();
  DPSESSIONDESC2 desc{};
  desc.dwSize = sizeof desc;
  desc.guidApplication = kApplication;
  // The asynchronous form returns with the sessions known so far instead of waiting for answers,
  // so the list fills up over several refreshes.
  gpDirectPlay3A->EnumSessions(&desc, 0, on_session, dlg, DPENUMSESSIONS_ALL | DPENUMSESSIONS_ASYNC);
  // The first session is picked unless the remembered one is still listed; with no session, -1
  // clears the selection and greys the OK button.
  int pick = sessions.empty() ? -1 : 0;
  for (size_t i = 0; i < sessions.size(); i++)
    if (std::memcmp(&sessions[i], &remembered_session, sizeof(GUID)) == 0) pick = int(i);
  SendDlgItemMessageA(dlg, ID_SESSIONS, LB_SETCURSEL, WPARAM(pick), 0);
  EnableWindow(GetDlgItem(dlg, IDOK), pick >= 0 ? TRUE : FALSE);
  SetTimer(dlg, 1, 500, nullptr);
}

INT_PTR select_proc(HWND dlg, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG || message == WM_TIMER) {
    refresh_sessions(dlg);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  int id = int(LOWORD(wparam));
  if (id == IDCANCEL) {
    KillTimer(dlg, 1);
    EndDialog(dlg, IDCANCEL);
  } else if (id == IDOK) {
    LRESULT sel = SendDlgItemMessageA(dlg, ID_SESSIONS, LB_GETCURSEL, 0, 0);
    LRESULT i = sel >= 0 ? SendDlgItemMessageA(dlg, ID_SESSIONS, LB_GETITEMDATA, WPARAM(sel), 0) : -1;
    // With nothing valid selected the dialog simply stays open.
    if (i < 0 || size_t(i) >= sessions.size()) return TRUE;
    // A refresh during the join would rebuild the list and the vector, so the timer stops here and
    // is started again if Open fails.
    KillTimer(dlg, 1);
    DPSESSIONDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.guidInstance = sessions[size_t(i)];
    desc.guidApplication = kApplication;
    HRESULT hr = gpDirectPlay3A->Open(&desc, DPOPEN_JOIN);
    if (hr != DP_OK) {
      NetErrorBox(hr);
      SetTimer(dlg, 1, 500, nullptr);
      return TRUE;
    }
    EndDialog(dlg, IDOK);
  }
  return TRUE;
}

INT_PTR connection_proc(HWND dlg, UINT message, WPARAM wparam, LPARAM param) {
  void *instance = reinterpret_cast<void *>(param);
  (void)instance;
  if (message == WM_INITDIALOG) {
    SendDlgItemMessageA(dlg, ID_NAME, EM_LIMITTEXT, 7, 0);
    SetDlgItemTextA(dlg, ID_NAME, NetSaved.name);
    // Emptied before the enumeration, so that the indexes stored in the new list start at 0.
    connections.clear();
    HRESULT hr = CreateDirectPlay();
    if (hr == DP_OK)
      hr = gpDirectPlay3A->EnumConnections(&kApplication, on_connection, dlg, DPCONNECTION_DIRECTPLAY);
    if (hr != DP_OK) {
      NetErrorBox(hr);
      EndDialog(dlg, IDCANCEL);
      return TRUE;
    }
    SendDlgItemMessageA(dlg, ID_CONNECTIONS, LB_SETCURSEL, 0, 0);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  int id = int(LOWORD(wparam));
  if (id == IDCANCEL) {
    EndDialog(dlg, IDCANCEL);
    return TRUE;
  }
  int c = selected_connection(dlg);
  // Messages from the name field and the list arrive here too and end at this line, as does a
  // button press without a selected connection.
  if (c < 0 || (id != ID_CREATE && id != ID_JOIN)) return TRUE;
  if (ensure_directplay() != DP_OK) return TRUE;
  if (id == ID_CREATE) {
    // The name is asked before the connection is set up, so Cancel leaves nothing to undo.
    if (DialogBoxParamA(nullptr, MAKEINTRESOURCEA(dialog_id(DLG_NEW_GAME)), dlg, new_game_proc, 0) != IDOK)
      return TRUE;
    HRESULT hr = gpDirectPlay3A->InitializeConnection(connections[size_t(c)].data(), 0);
    DPSESSIONDESC2 desc{};
    desc.dwSize = sizeof desc;
    // The session drops players whose connection is lost, and passes to another player when the
    // host leaves.
    desc.dwFlags = DPSESSION_KEEPALIVE | DPSESSION_MIGRATEHOST;
    desc.guidApplication = kApplication;
    desc.dwMaxPlayers = NET_MAX_PLAYER;
    desc.lpszSessionNameA = game_name;
    // A step runs only after the one before it succeeded, so hr holds the first failure for the
    // error box.
    if (hr == DP_OK) hr = gpDirectPlay3A->Open(&desc, DPOPEN_CREATE);
    if (hr == DP_OK) hr = create_local_player(dlg);
    if (hr != DP_OK) {
      NetErrorBox(hr);
      recreate_directplay();
      return TRUE;
    }
    NetIsHost = 1;
    EndDialog(dlg, IDOK);
  } else {
    HRESULT hr = gpDirectPlay3A->InitializeConnection(connections[size_t(c)].data(), 0);
    if (hr != DP_OK) {
      NetErrorBox(hr);
      return TRUE;
    }
    // The connection is already initialised at this point, so leaving the session list calls for a
    // fresh object before another connection can be tried.
    if (DialogBoxParamA(nullptr, MAKEINTRESOURCEA(dialog_id(DLG_SELECT)), dlg, select_proc, 0) != IDOK) {
      recreate_directplay();
      return TRUE;
    }
    hr = create_local_player(dlg);
    if (hr != DP_OK) {
      NetErrorBox(hr);
      recreate_directplay();
      return TRUE;
    }
    // Set after the player exists, so a failed join does not change the role.
    NetIsHost = 0;
    EndDialog(dlg, IDOK);
  }
  return TRUE;
}

BOOL on_player(DPID id, DWORD type, const DPNAME *name, DWORD, void *) {
  if (type != DPPLAYERTYPE_PLAYER) return TRUE;
  // A player already in the block is left alone, so entering the set-up again does not add him
  // twice.
  for (const NetSessionPlayer &p : NetSession.players)
    if (p.state && p.id == id) return TRUE;
  NetEnterPlayer(id, name && name->lpszShortNameA ? name->lpszShortNameA : "");
  return TRUE;
}

// The memory warning: the advice, a box that keeps it from showing again.
bool memory_warning_off;

INT_PTR memory_proc(HWND dlg, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) {
    SetDlgItemTextA(dlg, 1092, TextByIndex(140));
    SetDlgItemTextA(dlg, 1093, TextByIndex(141));
    CheckDlgButton(dlg, 1094, 0);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  int id = int(LOWORD(wparam));
  if (id == IDOK || id == IDCANCEL) {
    // Both buttons close the box the same way; the tick holds until NetMemoryWarningReset.
    if (IsDlgButtonChecked(dlg, 1094)) memory_warning_off = true;
    EndDialog(dlg, IDOK);
  }
  return TRUE;
}

constexpr uint64_t kLittleMemory = 50331648;  // 48 MB

}  // namespace

// Safe to repeat: an existing object is kept. On failure gpDirectPlay3A stays null, so a later
// call tries again.
HRESULT CreateDirectPlay() {
  if (gpDirectPlay3A) return DP_OK;
  void *dp = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_DirectPlay, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectPlay3A, &dp);
  // Success without an object is turned into an error, so that DP_OK means the pointer can be
  // used.
  if (hr == DP_OK && !dp) hr = DPERR_GENERIC;
  if (hr != DP_OK) return hr;
  gpDirectPlay3A = static_cast<IDirectPlay3A *>(dp);
  return DP_OK;
}

void NetMemoryWarningReset() { memory_warning_off = false; }

int NetConnectionDialog(void *instance) {
  NetDialogLayoutRegister();
  // Shown from the second level load on, at 48 MB of memory or less, and not after the player has
  // ticked it off.
  if (TotalPhysicalMemory <= kLittleMemory && LevelLoadCount >= 2 && !memory_warning_off) {
    NetMemoryWarningsShown++;
    DialogBoxParamA(instance, MAKEINTRESOURCEA(127), nullptr, memory_proc, 0);
  }
  // A new set-up has to start with an object that no connection has been chosen for.
  if (gpDirectPlay3A) {
    std::fprintf(stderr, "Krovane: a DirectPlay object is left from before the connection dialog\n");
    NetReleaseDirectPlay();
  }
  INT_PTR r = DialogBoxParamA(instance, MAKEINTRESOURCEA(dialog_id(DLG_CONNECTION)), nullptr, connection_proc,
                              LPARAM(reinterpret_cast<intptr_t>(instance)));
  connections.clear();
  // A negative result means that the dialog could not be created at all, not that the player
  // cancelled.
  if (r < 0) NetResourceBox(3);
  // After OK the object stays alive, because it now holds the open session the game plays on.
  if (r != IDOK) NetReleaseDirectPlay();
  return r == IDOK ? 1 : 0;
}

int NetMultiplayerDialog(void *instance) {
  chat_lines.clear();
  NetDialogLayoutRegister();
  INT_PTR r = DialogBoxParamA(instance, MAKEINTRESOURCEA(dialog_id(DLG_MULTIPLAYER)), nullptr, multiplayer_proc, 0);
  // Cleared once the window is gone, so later hooks and chat lines do not send messages to it.
  mp_dialog = nullptr;
  // Freed after the dialog has ended, as draw_item uses the brushes until then.
  free_brushes();
  if (r < 0) NetResourceBox(3);
  return r == IDOK ? 1 : 0;
}

void NetDialogOpen() {
  mp_ticks = 0;
  // A guest enters no players himself; his block comes from the host.
  if (!NetIsHost || !gpDirectPlay3A) return;
  gpDirectPlay3A->EnumPlayers(nullptr, on_player, nullptr, 0);
  NetSession.sequence = uint8_t(NetSession.sequence + 1);
}

void NetDialogTick() {
  // The counter moves just for a guest still waiting. At 100 ms a tick, every fifth one asks for
  // the session about twice a second.
  if (!NetIsHost && !NetSession.started && ++mp_ticks % 5 == 0) NetSendSessionRequest();
  NetUpdate();
}

// Returns 1 when the dialog may close and the game go on, 0 when it has to stay open. The settings
// are saved on the way, for guests as well as the host.
int NetDialogPlay() {
  if (!NetIsHost && !NetSession.started) return 0;  // Play waits for the host
  if (NetIsHost && NetSession.mode == 5) {
    int teams = 0;
    for (const NetTeamList &t : NetSession.teams)
      if (t.count) teams++;
    // In mode 5 the host is asked first when the members are all in one team; a No leaves the
    // block as it was.
    if (teams == 1) {
      const char *text = TextByIndex(57), *caption = TextByIndex(58);
      int yes = NetAskLoneTeam ? NetAskLoneTeam(text, caption)
                               : MessageBoxA(nullptr, text ? text : "", caption ? caption : "",
                                             MB_YESNO | MB_ICONQUESTION) == IDYES;
      if (!yes) return 0;
    }
  }
  // Set before announce, so the block sent to the others carries both this state and the started
  // mark.
  NetSession.local_state = 1;
  if (NetIsHost) {
    NetSession.started = 1;
    announce();
  }
  // Copies what net.dat keeps and leaves out teams, players and sequence.
  NetSessionBlock &c = NetSaved.choices;
  c.kept = NetSession.kept;
  c.level = NetSession.level;
  c.mode = NetSession.mode;
  c.tick = NetSession.tick;
  c.radar = NetSession.radar;
  c.bonus = NetSession.bonus;
  c.winning = NetSession.winning;
  c.unused = NetSession.unused;
  c.weapons = NetSession.weapons;
  if (NetDatWrite(NET_DAT_PATH, NetSaved) != 0)
    std::fprintf(stderr, "Krovane: net.dat could not be written; the old one stays\n");
  // A failed write does not hold up the game.
  return 1;
}

void NetDialogSendChat(const char *text) {
  if (!text || !text[0]) return;
  // Longer text is cut to 90 characters, and the cut line is both sent and shown, so the two
  // agree.
  char line[91];
  std::snprintf(line, sizeof line, "%s", text);
  NetSendDialogChat(line);
  NetFlush();
  add_chat_line(std::string("<") + NetSaved.name + "> " + line);
}

int NetDialogChatCount() { return int(chat_lines.size()); }

// The pointer belongs to chat_lines and holds until lines are added or cleared; an index out of
// range gives null.
const char *NetDialogChatLine(int index) {
  return index >= 0 && index < int(chat_lines.size()) ? chat_lines[size_t(index)].c_str() : nullptr;
}

// Does in code what the host's controls do: changes one choice, announces it and refreshes an open
// dialog. Lists 0 to 5 are the combo boxes, 6 the weapon bits; -1 means refused with nothing
// changed.
int NetDialogSetChoice(int list, int value) {
  if (!NetIsHost) return -1;
  if (list == 6) {
    NetSession.weapons = uint16_t(value & 0x7D);
  } else {
    // Also refuses list numbers outside 0 to 6, so choice_field gets a valid one.
    if (!NetChoiceValid(list, value)) return -1;
    *choice_field(list) = uint8_t(value);
    if (NetSession.mode == 4) split_teams();
  }
  announce();
  if (mp_dialog) {
    show_block(mp_dialog);
    fill_players(mp_dialog);
  }
  return 0;
}

int NetDialogMoveToTeam(int slot, int team) {
  if (!NetIsHost || slot < 0 || slot >= NET_MAX_PLAYER || team < 0 || team >= NET_MAX_PLAYER) return -1;
  if (!NetSession.players[slot].state) return -1;
  // In death match this also refuses the team the player is already in, as its count is not 0.
  if (NetSession.mode == 4 && NetSession.teams[team].count != 0) return -1;  // one a team
  // Leaving comes first: after a join the slot would stand in two lists, and leave_team might take
  // out the new entry instead of the old.
  leave_team(slot);
  join_team(slot, team);
  announce();
  return 0;
}

void NetDialogRefreshHook() {
  if (!mp_dialog) return;
  show_block(mp_dialog);
  fill_players(mp_dialog);
  // Needed here too, because a new block can carry the started mark that opens a guest's Play
  // button.
  enable_controls(mp_dialog);
}

void NetDialogDropPlayerHook(DPID) { NetDialogRefreshHook(); }

void NetDialogTakeHostHook() {
  // Set before the refresh, since enable_controls opens the host's controls by this flag.
  NetIsHost = 1;
  NetDialogRefreshHook();
}

void NetDialogChatHook(DPID from, const char *text) {
  // Shown when the sender's id matches no player in the block.
  const char *name = "?";
  for (const NetSessionPlayer &p : NetSession.players)
    if (p.state && p.id == from) name = p.name;
  char shown[NET_NAME_BYTES + 1] = "";
  std::memcpy(shown, name, strnlen(name, NET_NAME_BYTES - 1));
  add_chat_line(std::string("<") + shown + "> " + (text ? text : ""));
}
