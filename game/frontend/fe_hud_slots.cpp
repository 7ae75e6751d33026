// The HUD's colour slots: pointers to the RGBA colours inside the display
// lists of the HUD model's side panels, which the gauges rewrite every
// frame instead of rebuilding the lists. See fe_hud_local.h.

#include <cstdio>
#include <cstring>

#include "fe_hud_local.h"
#include "glide_public.h"
#include "prl_public.h"
#include "rx_db_public.h"

namespace {

// Display-list record types the walk reads, and the block header fields of
// a face record (vertex count, flags, stride in words, colour offset in
// words, vertex array offset from the record start).
constexpr uint32_t HUD_REC_FACES = 3;
constexpr uint32_t HUD_REC_COLOUR = 15;
constexpr uint32_t HUD_REC_END = 27;
constexpr uint32_t HUD_REC_HEAD = 8;
constexpr uint32_t HUD_BLOCK_HEADER = 48;
constexpr uint16_t HUD_BLOCK_VERTS_OFFSET = 0x02;
constexpr uint32_t HUD_RGBA_BYTES = 16;

float *hud_slots[HUD_SLOTS_MAX];
int hud_slot_count;
int hud_cursor;

uint32_t hud_u32(const uint8_t *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t hud_u16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }

// Keeps the colour at `at` bytes into a record of `length` bytes when all
// four floats lie inside it.
void hud_add_slot(uint8_t *rec, uint64_t length, uint64_t at) {
  if (hud_slot_count >= HUD_SLOTS_MAX) return;
  if (at < HUD_REC_HEAD || at + HUD_RGBA_BYTES > length || (at & 3)) return;
  hud_slots[hud_slot_count++] = reinterpret_cast<float *>(rec + at);
}

void hud_face_slots(uint8_t *rec, uint32_t length) {
  if (length < HUD_BLOCK_HEADER) return;
  uint32_t vertices = hud_u32(rec + 16);
  uint16_t flags = hud_u16(rec + 20);
  int16_t stride = int16_t(hud_u16(rec + 22));
  int16_t colour = int16_t(hud_u16(rec + 30));
  uint32_t first = hud_u32(rec + 44);
  if (colour <= 0 || stride <= colour || !(flags & HUD_BLOCK_VERTS_OFFSET)) return;
  for (uint32_t v = 0; v < vertices && hud_slot_count < HUD_SLOTS_MAX; v++)
    hud_add_slot(rec, length, uint64_t(first) + 4ull * (uint64_t(v) * uint64_t(stride) + colour));
}

// One instance's current list, record by record to its end record.
void hud_walk_list(RX_OBI *obi) {
  uint32_t list = 0;
  if (RXK_obi_inq_list_prl(obi, &list) != 0) {
    std::printf("RXK_obi_inq_list_prl failed\n");
    return;
  }
  if (list == 0) return;  // a group without geometry of its own
  int offset = 0;
  for (;;) {
    void *record = nullptr;
    if (RXK_prl_inq_list_pointer(list, offset, &record) != 0 || !record) {
      std::printf("RXK_prl_inq_list_pointer failed\n");
      return;
    }
    uint8_t *rec = static_cast<uint8_t *>(record);
    uint32_t type = hud_u32(rec), length = hud_u32(rec + 4);
    char buffer[RXK_PRL_LE_NAME_BYTES];
    const char *name = nullptr;
    if (RXK_prl_inq_le_name(buffer, int(type), &name) != 0) {
      std::printf("RXK_prl_inq_le_name failed\n");
      return;
    }
    if (type == HUD_REC_END) return;
    if (type == HUD_REC_COLOUR) hud_add_slot(rec, length, HUD_REC_HEAD);
    if (type == HUD_REC_FACES) hud_face_slots(rec, length);
    int next = 0;
    if (RXK_prl_inq_list_offset(list, offset, &next) != 0 || next <= offset) {
      std::printf("RXK_prl_inq_list_offset failed\n");
      return;
    }
    offset = next;
  }
}

void hud_walk_tree(RX_OBI *obi, int depth) {
  // The model is a handful of levels deep; the bound only keeps a
  // corrupted tree from recursing without end.
  if (depth > 64) return;
  hud_walk_list(obi);
  RX_OBI *child = nullptr;
  for (RX_obi_inq_child(obi, &child); child; RX_obi_inq_sibling(child, &child))
    hud_walk_tree(child, depth + 1);
}

void hud_write(float *slot, int first, int count, const float *values) {
  std::memcpy(slot + first, values, sizeof(float) * size_t(count));
}

}  // namespace

int HudSlotsFill(RX_OBI *part) {
  int before = hud_slot_count;
  if (part) hud_walk_tree(part, 0);
  return hud_slot_count - before;
}

int HudSlotCount() { return hud_slot_count; }

float *HudSlot(int index) {
  return index >= 0 && index < hud_slot_count ? hud_slots[index] : nullptr;
}

void HudSlotsClear() {
  hud_slot_count = 0;
  hud_cursor = 0;
}

void HudGroupRgba(const HudGroup group, float r, float g, float b, float a) {
  const float v[4] = {r, g, b, a};
  for (int i = 0; i < 4; i++)
    if (float *s = HudSlot(group[i])) hud_write(s, 0, 4, v);
}

void HudGroupRgb(const HudGroup group, float r, float g, float b) {
  const float v[3] = {r, g, b};
  for (int i = 0; i < 4; i++)
    if (float *s = HudSlot(group[i])) hud_write(s, 0, 3, v);
}

void HudGroupAlpha(const HudGroup group, float a) {
  for (int i = 0; i < 4; i++)
    if (float *s = HudSlot(group[i])) hud_write(s, 3, 1, &a);
}

int HudSlotCursorNext() {
  if (hud_slot_count > 0) hud_cursor = (hud_cursor + 1) % hud_slot_count;
  return hud_cursor;
}

int HudSlotCursorPrevious() {
  if (hud_slot_count > 0) hud_cursor = (hud_cursor + hud_slot_count - 1) % hud_slot_count;
  return hud_cursor;
}

int HudSlotCursor() { return hud_cursor; }
