// Small-block pool: free lists by 16-byte size class, so that the model
// loader's many small records come and go without a heap call each.

#include "r_local.h"

namespace {

constexpr int RI_POOL_CLASSES = 128;

// Sits in the 16 bytes before the caller's block.
struct RI_POOL_HEADER {
  uint64_t size_class;
  RI_POOL_HEADER *next;  // free-list link while the block is free
};
static_assert(sizeof(RI_POOL_HEADER) == 16, "pool header is 16 bytes");

RI_POOL_HEADER *ri_pool_heads[RI_POOL_CLASSES];

}  // namespace

void R_pool_init() {
  for (RI_POOL_HEADER *&h : ri_pool_heads) h = nullptr;
}

void *R_pool_alloc(size_t size) {
  if (size > SIZE_MAX - 2 * sizeof(RI_POOL_HEADER)) RI_mem_fatal("R_malloc", size);
  // The caller's bytes rounded up to 16, plus the header: 0 gives 16, 1 and
  // 16 give 32, 17 gives 48.
  size_t block = ((size + 15) | 15) + 1;
  size_t size_class = block / 16;
  RI_POOL_HEADER *h = nullptr;
  if (size_class < RI_POOL_CLASSES && ri_pool_heads[size_class]) {
    h = ri_pool_heads[size_class];
    ri_pool_heads[size_class] = h->next;
  } else {
    h = static_cast<RI_POOL_HEADER *>(R_malloc(block));
    h->size_class = size_class;
  }
  h->next = nullptr;
  return h + 1;
}

void R_pool_free(void *block) {
  if (!block) return;
  RI_POOL_HEADER *h = static_cast<RI_POOL_HEADER *>(block) - 1;
  if (h->size_class >= RI_POOL_CLASSES) {
    R_free(h);
    return;
  }
  h->next = ri_pool_heads[h->size_class];
  ri_pool_heads[h->size_class] = h;
}

void R_pool_release_all() {
  for (RI_POOL_HEADER *&head : ri_pool_heads) {
    while (head) {
      RI_POOL_HEADER *next = head->next;
      R_free(head);
      head = next;
    }
  }
}
