// Data blocks of definitions and instances, numbered data buffers and switch
// masks.

#include <climits>

#include "rx_db_local.h"

// ---------------------------------------------------------------------------
// Data blocks: (size, pointer, caller-owned)
// ---------------------------------------------------------------------------

void RXP_block_release(int32_t *size, void **block, int32_t *external) {
  (void)size;
  // A block marked external belongs to the caller and is only forgotten here. The size stays as it
  // was, and RXP_block_set relies on that.
  if (*block && !*external) R_free(*block);
  *block = nullptr;
  *external = 0;
}

void RXP_cbdata_release(int32_t *size, void **block, int32_t *external, int32_t *is_list) {
  // List data needs RXI_cbd_free instead of a plain free. Clearing the pointer afterwards makes
  // the block release below find null, so nothing is freed twice.
  if (*is_list && !*external && RXI_cbd_is_list(*block)) {
    RXI_cbd_free(static_cast<RX_CBD_REC *>(*block));
    *block = nullptr;
  }
  *is_list = 0;
  RXP_block_release(size, block, external);
}

// A negative new_size keeps the previous size, and a given pointer is stored without copying. With
// 16 stored, a call with -1 and a null pointer yields a zeroed block of 16 bytes.
void RXP_block_set(int32_t *size, void **block, int32_t *external, int new_size, void *pointer) {
  RXP_block_release(size, block, external);
  if (new_size >= 0) *size = new_size;
  if (pointer) {
    *block = pointer;
    *external = 1;
  } else if (*size > 0) {
    *block = R_calloc(1, size_t(*size));
    *external = 0;
  }
}

void RXP_block_touch(int32_t size, void **block, int32_t *external) {
  if (size > 0 && !*block) {
    *block = R_calloc(1, size_t(size));
    *external = 0;
  }
}

// The incoming pointer is treated as belonging to another holder: it is replaced by a private copy
// without being freed. The copy is owned even if the source block was external.
void RXP_block_dup(int32_t *size, void **block, int32_t *external, int32_t *is_list) {
  if (*block && RXI_cbd_is_list(*block)) {
    *block = RXI_cbd_clone(static_cast<RX_CBD_REC *>(*block));
    *size = int32_t(sizeof(RX_CBD_REC));
    *external = 0;
    *is_list = 1;
    return;
  }
  *is_list = 0;
  if (*block && *size > 0) {
    void *copy = R_malloc(size_t(*size));
    memcpy(copy, *block, size_t(*size));
    *block = copy;
    *external = 0;
  }
}

// ---------------------------------------------------------------------------
// Data buffers
// ---------------------------------------------------------------------------

void RXP_data_free(RX_DataBufArray *array) {
  for (int i = array->count - 1; i >= 0; i--) R_free(array->entries[i].block);
  // Slots past the count may still hold blocks kept for reuse.
  for (int i = array->count; i < array->capacity; i++) R_free(array->entries[i].block);
  R_free(array->entries);
  *array = RX_DataBufArray{};
}

// The target is emptied first, so it must not be the same array as the source.
void RXP_data_copy(RX_DataBufArray *target, const RX_DataBufArray *source) {
  RXP_data_free(target);
  if (source->count <= 0) return;
  target->entries =
      static_cast<RX_DataBuf *>(R_calloc(size_t(source->count), sizeof(RX_DataBuf)));
  target->capacity = target->count = source->count;
  for (int i = 0; i < source->count; i++) {
    const RX_DataBuf &s = source->entries[i];
    RX_DataBuf &t = target->entries[i];
    t.allocated = s.allocated;
    t.used = s.used;
    if (s.block && s.allocated > 0) {
      t.block = R_calloc(1, size_t(s.allocated));
      if (s.used > 0) memcpy(t.block, s.block, size_t(s.used < s.allocated ? s.used : s.allocated));
    }
  }
}

namespace {

// Returns the new buffer's index, or -1 on failure. With adopt the pointer itself is stored and
// later passed to R_free, so it has to come from the matching allocator.
int data_append(RX_OBD *obd, int size, const void *data, int length, bool adopt, int *index) {
  if (index) *index = -1;
  obd = RXP_obd_get(obd);
  if (!obd) return -1;
  RX_DataBufArray *a = &obd->data;
  int at = a->count;
  if (at == INT_MAX - 16) return -1;
  if (at >= a->capacity) {
    int cap = at == 0 ? 1 : at + 16;
    a->entries = static_cast<RX_DataBuf *>(R_realloc(a->entries, size_t(cap) * sizeof(RX_DataBuf)));
    // New slots must be zeroed, because the code below frees or reuses whatever block a slot
    // holds.
    memset(a->entries + a->capacity, 0, size_t(cap - a->capacity) * sizeof(RX_DataBuf));
    a->capacity = cap;
  }
  RX_DataBuf *e = &a->entries[at];
  if (adopt) {
    R_free(e->block);
    e->block = const_cast<void *>(data);
    e->allocated = length;
    e->used = size;
  } else {
    // Blocks come in steps of 8 bytes, at least 8.
    int need = size > 0 ? (size > INT_MAX - 7 ? size : (size + 7) & ~7) : 8;
    // A size of 13 needs a block of 16, while used records 13. A large enough block already in the
    // slot is reused, old trailing bytes included.
    if (!e->block || e->allocated < need) {
      R_free(e->block);
      e->block = R_calloc(1, size_t(need));
      e->allocated = need;
    }
    if (size > 0 && data) memcpy(e->block, data, size_t(size));
    e->used = size > 0 ? size : 0;
  }
  a->count = at + 1;
  if (index) *index = at;
  return at;
}

}  // namespace

// A length above 0 hands the buffer over to the definition; otherwise its bytes are copied. On -1
// nothing was taken over and the caller still owns it.
int RXI_obd_append_data(RX_OBD *obd, int size, void *data, int length, int *index) {
  return data_append(obd, size, data, length, length > 0, index);
}

int RXI_obd_append_string(RX_OBD *obd, int size, const void *data, int *index) {
  return data_append(obd, size, data, 0, false, index);
}

int RXI_obd_inq_data(RX_OBD *obd, int index, int *size, void **data) {
  if (size) *size = 0;
  if (data) *data = nullptr;
  obd = RXP_obd_get(obd);
  if (!obd || index < 0 || index >= obd->data.count) return -1;
  if (size) *size = obd->data.entries[index].used;
  if (data) *data = obd->data.entries[index].block;
  return 0;
}

int RXI_obd_inq_data_count(RX_OBD *obd, int *count) {
  if (count) *count = 0;
  obd = RXP_obd_get(obd);
  if (!obd) return -1;
  if (count) *count = obd->data.count;
  return 0;
}

int RXI_obd_remove_data(RX_OBD *obd, int index) {
  obd = RXP_obd_get(obd);
  if (!obd || index < 0 || index >= obd->data.count) return -1;
  RX_DataBufArray *a = &obd->data;
  R_free(a->entries[index].block);
  memmove(a->entries + index, a->entries + index + 1,
          size_t(a->count - index - 1) * sizeof(RX_DataBuf));
  a->count--;
  // After the move this slot still repeats the last block pointer. RXP_data_free also walks slots
  // past the count, so without clearing it would free that block twice.
  a->entries[a->count] = RX_DataBuf{};
  return 0;
}

// ---------------------------------------------------------------------------
// Switch masks
// ---------------------------------------------------------------------------

int RXP_masks_set(int32_t *count, int32_t *words, uint32_t **masks, int new_count, int new_words,
                  const uint32_t *values) {
  if (new_count < 0 || new_words < 0) return -1;
  if (new_count > 0 && new_words > 0 && values) {
    // Masks come from model files: keep the product well inside int range.
    if (int64_t(new_count) * new_words > (1 << 24)) return -1;
    size_t n = size_t(new_count) * size_t(new_words);
    // Only the product decides on reallocation: going from 2 x 3 to 3 x 2 reuses the same six
    // words. The stored counts must therefore match the array.
    if (int64_t(*count) * *words != int64_t(n))
      *masks = static_cast<uint32_t *>(R_realloc(*masks, n * sizeof(uint32_t)));
    memcpy(*masks, values, n * sizeof(uint32_t));
    *count = new_count;
    *words = new_words;
    return 0;
  }
  R_free(*masks);
  *masks = nullptr;
  *count = 0;
  *words = 0;
  return 0;
}

// Overwrites the target's pointer without freeing it, so the target must not be an array's sole
// owner. An empty source leaves the target empty and returns 0.
int RXP_masks_copy(int32_t *count, int32_t *words, uint32_t **masks, int src_count, int src_words,
                   const uint32_t *src) {
  *masks = nullptr;
  *count = *words = 0;
  if (!src || src_count <= 0 || src_words <= 0) return 0;
  return RXP_masks_set(count, words, masks, src_count, src_words, src);
}
