// The controls the dialog tests' procedures share: combo 10 with the rows
// "five" (data 5) and "nine" (data 9), edit 20 limited to 5 characters and
// check box 30, and how a command from one of them is written down.
#pragma once

#include <cstdint>
#include <string>

#include "win32_dialog.h"

namespace dialog_test {

inline void FillControls(HWND dlg) {
  SendDlgItemMessageA(dlg, 10, CB_ADDSTRING, 0, LPARAM(reinterpret_cast<intptr_t>("five")));
  SendDlgItemMessageA(dlg, 10, CB_SETITEMDATA, 0, 5);
  SendDlgItemMessageA(dlg, 10, CB_ADDSTRING, 0, LPARAM(reinterpret_cast<intptr_t>("nine")));
  SendDlgItemMessageA(dlg, 10, CB_SETITEMDATA, 1, 9);
  SendDlgItemMessageA(dlg, 20, EM_LIMITTEXT, 5, 0);
}

// "ID/CODE", then the combo's chosen data, the edit's text or the box's
// check for commands of those controls.
inline std::string DescribeCommand(HWND dlg, WPARAM wparam) {
  const int id = int(LOWORD(wparam));
  std::string e = std::to_string(id) + "/" + std::to_string(HIWORD(wparam));
  if (id == 10) {
    LRESULT sel = SendDlgItemMessageA(dlg, 10, CB_GETCURSEL, 0, 0);
    e += " data " + std::to_string(SendDlgItemMessageA(dlg, 10, CB_GETITEMDATA, WPARAM(sel), 0));
  } else if (id == 20) {
    char text[64] = "";
    GetDlgItemTextA(dlg, 20, text, sizeof text);
    e += std::string(" text ") + text;
  } else if (id == 30) {
    e += " check " + std::to_string(IsDlgButtonChecked(dlg, 30));
  }
  return e;
}

}  // namespace dialog_test
