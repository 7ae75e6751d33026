// The net.dat reader on arbitrary bytes: every choice comes out of its list,
// every text ends in its NUL, and the result survives a write and a read.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net_public.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  NetSavedSettings s;
  NetDatDecode(data, size, &s);
  const NetSessionBlock &c = s.choices;
  const uint8_t choices[6] = {c.level, c.mode, c.tick, c.radar, c.bonus, c.winning};
  for (int list = 0; list < 6; list++)
    if (!NetChoiceValid(list, choices[list])) abort();
  for (const char *p : s.presets)
    if (!memchr(p, 0, NET_PRESET_BYTES)) abort();
  if (!memchr(s.name, 0, NET_NAME_BYTES)) abort();
  uint8_t out[NET_DAT_BYTES];
  NetDatEncode(s, out);
  NetSavedSettings again;
  NetDatDecode(out, sizeof out, &again);
  uint8_t out2[NET_DAT_BYTES];
  NetDatEncode(again, out2);
  if (memcmp(out, out2, sizeof out) != 0) abort();
  return 0;
}
