// Fuzz target: the dialog script reader on arbitrary bytes, then message
// boxes that take its answers. Its reports go to standard error
// (-close_fd_mask=2 silences them).
#include <cstdint>
#include <string>

#include "win32_dialog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  W32_dialog_reset();
  std::string text(reinterpret_cast<const char *>(data), size);
  W32_dialog_script_load_text(text.c_str());
  for (int i = 0; i < 3; i++) MessageBoxA(nullptr, "text", "caption", MB_YESNO);
  W32_dialog_reset();
  return 0;
}
