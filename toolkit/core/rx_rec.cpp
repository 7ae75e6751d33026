// Toolkit object records: the id counter, the live-record registry, record
// making and recycling, names and the handle validity tests.

#include <cstring>

#include "r_public.h"
#include "rx_rec_local.h"

namespace {

// Open addressing on the record address. A slot holds the record, the tag
// and id it was registered with; a removed slot becomes a tombstone so that
// probe chains stay intact.
struct RXP_RecSlot {
  const void *record;
  uint32_t tag;
  uint32_t id;
  int state;  // 0 empty, 1 used, 2 removed
};

struct RXP_Registry {
  RXP_RecSlot *slots;
  size_t capacity;  // a power of two
  size_t used;      // used slots
  size_t filled;    // used and removed slots
};

RXP_Registry rxp_reg;
int32_t rxp_id_counter;

size_t rxp_hash(const void *p) {
  uint64_t v = uint64_t(uintptr_t(p));
  v ^= v >> 33;
  v *= 0xff51afd7ed558ccdull;
  v ^= v >> 33;
  return size_t(v);
}

RXP_RecSlot *rxp_find(const void *record) {
  if (!rxp_reg.slots) return nullptr;
  size_t mask = rxp_reg.capacity - 1;
  for (size_t i = rxp_hash(record) & mask, n = 0; n < rxp_reg.capacity; i = (i + 1) & mask, n++) {
    RXP_RecSlot *s = &rxp_reg.slots[i];
    if (s->state == 0) return nullptr;
    if (s->state == 1 && s->record == record) return s;
  }
  return nullptr;
}

void rxp_insert_slot(RXP_RecSlot *slots, size_t capacity, const RXP_RecSlot &entry) {
  size_t mask = capacity - 1;
  size_t i = rxp_hash(entry.record) & mask;
  while (slots[i].state == 1) i = (i + 1) & mask;
  slots[i] = entry;
  slots[i].state = 1;
}

void rxp_grow() {
  size_t capacity = rxp_reg.capacity ? rxp_reg.capacity : 256;
  // Double when live entries fill a quarter of the table; tombstones alone
  // are cleared by rehashing at the same size, which leaves room for a
  // quarter of it in new entries before the next rehash.
  if (rxp_reg.used * 4 >= capacity) capacity *= 2;
  RXP_RecSlot *slots = static_cast<RXP_RecSlot *>(R_calloc(capacity, sizeof(RXP_RecSlot)));
  for (size_t i = 0; i < rxp_reg.capacity; i++) {
    if (rxp_reg.slots[i].state == 1) rxp_insert_slot(slots, capacity, rxp_reg.slots[i]);
  }
  R_free(rxp_reg.slots);
  rxp_reg.slots = slots;
  rxp_reg.capacity = capacity;
  rxp_reg.filled = rxp_reg.used;
}

}  // namespace

int RX_id_next(int *id) {
  rxp_id_counter++;
  if (id) *id = rxp_id_counter;
  return 0;
}

void RXI_rec_register(void *record) {
  if (!record) return;
  const RX_RecordHeader *h = static_cast<const RX_RecordHeader *>(record);
  if (RXP_RecSlot *s = rxp_find(record)) {
    s->tag = h->tag;
    s->id = h->id;
    return;
  }
  // At most half the slots used or removed: every handle test of the draw
  // walk and the game's checks probes here, and linear probing's runs grow
  // steeply past half full.
  if (!rxp_reg.slots || (rxp_reg.filled + 1) * 2 > rxp_reg.capacity) rxp_grow();
  rxp_insert_slot(rxp_reg.slots, rxp_reg.capacity, RXP_RecSlot{record, h->tag, h->id, 1});
  rxp_reg.used++;
  rxp_reg.filled++;
}

void RXI_rec_unregister(const void *record) {
  RXP_RecSlot *s = rxp_find(record);
  if (!s) return;
  s->state = 2;
  s->record = nullptr;
  rxp_reg.used--;
}

int RXI_rec_is_live(const void *handle, uint32_t tag) {
  if (!handle || (uintptr_t(handle) & 3u) != 0) return 0;
  const RXP_RecSlot *s = rxp_find(handle);
  if (!s || s->tag != tag) return 0;
  // Registered, so the memory is ours to read.
  const RX_RecordHeader *h = static_cast<const RX_RecordHeader *>(handle);
  return h->tag == tag && h->id == s->id ? 1 : 0;
}

uint32_t RXI_rec_registered_id(const void *handle) {
  const RXP_RecSlot *s = rxp_find(handle);
  return s ? s->id : 0;
}

int RXI_rec_live_count() { return int(rxp_reg.used); }

void *RXI_rec_make(void **free_head, size_t size, size_t link_offset, uint32_t tag) {
  void *record = nullptr;
  if (free_head && *free_head) {
    record = *free_head;
    void *next = nullptr;
    memcpy(&next, static_cast<char *>(record) + link_offset, sizeof next);
    *free_head = next;
    memset(record, 0, size);
  } else {
    record = R_calloc(1, size);
  }
  RX_RecordHeader *h = static_cast<RX_RecordHeader *>(record);
  int id = 0;
  RX_id_next(&id);
  h->tag = tag;
  h->id = uint32_t(id);
  RXI_rec_register(record);
  return record;
}

void RXI_rec_retire(void *record, void **free_head, size_t link_offset) {
  if (!record) return;
  RXI_rec_unregister(record);
  static_cast<RX_RecordHeader *>(record)->tag = 0;
  if (!free_head) {
    R_free(record);
    return;
  }
  memcpy(static_cast<char *>(record) + link_offset, free_head, sizeof(void *));
  *free_head = record;
}

void RXI_rec_free_list_release(void **free_head, size_t link_offset) {
  if (!free_head) return;
  while (*free_head) {
    void *record = *free_head;
    void *next = nullptr;
    memcpy(&next, static_cast<char *>(record) + link_offset, sizeof next);
    R_free(record);
    *free_head = next;
  }
}

void RXI_rec_set_name(char *field, const char *name) {
  if (!field) return;
  if (!name) name = "";
  strncpy(field, name, RX_NAME_SIZE - 1);
  field[RX_NAME_SIZE - 1] = '\0';
}

void RXI_rec_inq_name(const char *field, char *out) {
  if (!out) return;
  if (!field) {
    out[0] = '\0';
    return;
  }
  memcpy(out, field, RX_NAME_SIZE);
}

void RXI_rec_registry_reset() {
  R_free(rxp_reg.slots);
  rxp_reg = RXP_Registry{};
}

int RX_obi_is_valid(const void *handle) { return RXI_rec_is_live(handle, RX_TAG_OBI); }

int RX_obi_inq_valid(const void *handle, int *flag) {
  if (flag) *flag = RXI_rec_is_live(handle, RX_TAG_OBI);
  return 0;
}

int RX_scn_inq_valid(const void *handle, int *flag) {
  if (flag) *flag = RXI_rec_is_live(handle, RX_TAG_SCN);
  return 0;
}
