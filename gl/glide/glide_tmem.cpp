// Texture memory allocator: each TMU's memory is a ring of blocks in address
// order. Placement is next-fit from the TMU's rover; when nothing fits, the
// oldest texture found at the rovers is evicted and the placement retried.
// A block never crosses a 2 MB bank boundary (a texture's levels must stay in
// one bank on the boards), so banks are cut at pool initialisation and free
// blocks only merge inside one bank.

#include "glide_local.h"

#include "r_public.h"

namespace {

GlideTmemNode *tmem_spare;       // nodes not in any ring, reused first
uint32_t tmem_stamp_counter;     // increases at each successful placement

GlideTmemNode *TmemNodeNew() {
  GlideTmemNode *n = tmem_spare;
  if (n) {
    tmem_spare = n->next;
  } else {
    n = (GlideTmemNode *)R_calloc(1, sizeof(*n));
  }
  *n = GlideTmemNode{};
  return n;
}

void TmemNodeSpare(GlideTmemNode *n) {
  n->next = tmem_spare;
  n->prev = nullptr;
  n->owner = nullptr;
  tmem_spare = n;
}

inline uint32_t TmemBank(uint32_t address) { return address / RXP_GLIDE_TMEM_BANK; }

// The block a TMU offers for s bytes: the rover when it is free and large
// enough, else the block after it under the same test. Used rover: nothing.
GlideTmemNode *TmemCandidate(const GlideTmu *tmu, uint32_t s) {
  GlideTmemNode *r = tmu->rover;
  if (!r || r->owner) return nullptr;
  if (r->size >= s) return r;
  GlideTmemNode *n = r->next;
  if (n != r && !n->owner && n->size >= s) return n;
  return nullptr;
}

// Best TMU for one part: the largest candidate block, the lower TMU on ties.
GlideTmemNode *TmemSearch(GlideUnit *unit, uint32_t s, int avoid) {
  GlideTmemNode *best = nullptr;
  for (int t = unit->tmu_min; t < unit->tmu_count; t++) {
    if (t == avoid) continue;
    GlideTmemNode *c = TmemCandidate(&unit->tmu[t], s);
    if (c && (!best || c->size > best->size)) best = c;
  }
  return best;
}

// Largest block a TMU can ever offer: one bank, or the pool when smaller.
uint32_t TmemLargestBlock(const GlideTmu *tmu) {
  uint32_t largest = 0;
  for (uint32_t a = tmu->pool_start; a < tmu->pool_end;) {
    uint32_t end = (TmemBank(a) + 1) * RXP_GLIDE_TMEM_BANK;
    if (end > tmu->pool_end) end = tmu->pool_end;
    if (end - a > largest) largest = end - a;
    a = end;
  }
  return largest;
}

int TmemCouldEverFit(GlideUnit *unit, uint32_t s, int avoid) {
  for (int t = unit->tmu_min; t < unit->tmu_count; t++) {
    if (t != avoid && TmemLargestBlock(&unit->tmu[t]) >= s) return 1;
  }
  return 0;
}

// Takes s bytes of a free block for the owner; the rover moves past it.
GlideTmemNode *TmemTake(GlideUnit *unit, GlideTmemNode *block, uint32_t s,
                        GlideTexResidency *owner) {
  GlideTmu *tmu = &unit->tmu[block->tmu];
  GlideTmemNode *used = block;
  if (block->size > s) {
    // The used node takes the front; the free remainder moves up.
    used = TmemNodeNew();
    used->tmu = block->tmu;
    used->start = block->start;
    used->size = s;
    used->prev = block->prev;
    used->next = block;
    block->prev->next = used;
    block->prev = used;
    block->start += s;
    block->size -= s;
  }
  used->owner = owner;
  tmu->rover = used->next;
  return used;
}

// Merges `keep` with its neighbour `gone` (which follows it) when both are
// free, adjacent and in one bank.
void TmemMerge(GlideTmu *tmu, GlideTmemNode *keep, GlideTmemNode *gone) {
  if (keep == gone || keep->owner || gone->owner) return;
  if (keep->start + keep->size != gone->start) return;
  if (TmemBank(keep->start) != TmemBank(gone->start + gone->size - 1)) return;
  keep->size += gone->size;
  keep->next = gone->next;
  gone->next->prev = keep;
  if (tmu->rover == gone) tmu->rover = keep;
  TmemNodeSpare(gone);
}

void TmemRelease(GlideUnit *unit, GlideTmemNode *node) {
  GlideTmu *tmu = &unit->tmu[node->tmu];
  node->owner = nullptr;
  TmemMerge(tmu, node, node->next);
  TmemMerge(tmu, node->prev, node);
}

// The eviction victim: per TMU the first used block among the rover and the
// two after it; of those, the one whose owner was placed first.
GlideTmemNode *TmemVictim(GlideUnit *unit, int skip) {
  GlideTmemNode *victim = nullptr;
  uint32_t victim_stamp = 0;
  int ui = (int)(unit - rxp_glide_units);
  for (int t = unit->tmu_min; t < unit->tmu_count; t++) {
    if (t == skip) continue;
    GlideTmemNode *n = unit->tmu[t].rover;
    for (int i = 0; n && i < 3; i++, n = n->next) {
      if (!n->owner) continue;
      uint32_t stamp = n->owner->unit_slot[ui].stamp;
      if (!victim || stamp < victim_stamp) {
        victim = n;
        victim_stamp = stamp;
      }
      break;
    }
  }
  return victim;
}

void TmemFreeRing(GlideTmu *tmu) {
  GlideTmemNode *first = tmu->rover;
  if (!first) return;
  GlideTmemNode *n = first;
  do {
    GlideTmemNode *next = n->next;
    R_free(n);
    n = next;
  } while (n != first);
  tmu->rover = nullptr;
}

}  // namespace

void RXP_prl_tmem_reset(void) {
  RXP_glide_tex_changed();
  while (tmem_spare) {
    GlideTmemNode *n = tmem_spare;
    tmem_spare = n->next;
    R_free(n);
  }
  tmem_stamp_counter = 0;
}

uint32_t RXP_prl_tmem_stamp_counter(void) { return tmem_stamp_counter; }

void RXP_prl_tmem_release_unit(GlideUnit *unit) {
  RXP_glide_tex_changed();
  for (int t = 0; t < RXP_GLIDE_MAX_TMUS; t++) TmemFreeRing(&unit->tmu[t]);
}

void RXP_prl_tmem_init_unit(GlideUnit *unit) {
  RXP_prl_tmem_release_unit(unit);
  for (int t = 0; t < unit->tmu_count && t < RXP_GLIDE_MAX_TMUS; t++) {
    GlideTmu *tmu = &unit->tmu[t];
    GlideTmemNode *first = nullptr, *last = nullptr;
    for (uint32_t a = tmu->pool_start; a < tmu->pool_end;) {
      uint32_t end = (TmemBank(a) + 1) * RXP_GLIDE_TMEM_BANK;
      if (end > tmu->pool_end) end = tmu->pool_end;
      GlideTmemNode *n = TmemNodeNew();
      n->tmu = t;
      n->start = a;
      n->size = end - a;
      if (!first) {
        first = n;
      } else {
        last->next = n;
        n->prev = last;
      }
      last = n;
      a = end;
    }
    if (first) {
      last->next = first;
      first->prev = last;
    }
    tmu->rover = first;
  }
}

int RXP_prl_tmem_alloc(GlideUnit *unit, GlideTexResidency *owner, uint32_t size1,
                       uint32_t size2, int avoid) {
  if (!unit || !owner || size1 == 0) return -1;
  RXP_glide_tex_changed();
  int ui = (int)(unit - rxp_glide_units);
  if (ui < 0 || ui >= RXP_GLIDE_MAX_UNITS) return -1;
  // A part that no TMU could hold even when empty fails at once, rather than
  // after evicting every texture on the board.
  if (!TmemCouldEverFit(unit, size1, avoid)) return -1;
  if (size2 && !TmemCouldEverFit(unit, size2, -1)) return -1;
  if (owner->unit_slot[ui].resident) RXP_prl_tmem_free_owner(unit, owner);

  for (;;) {
    GlideTmemNode *b1 = TmemSearch(unit, size1, avoid);
    GlideTmemNode *b2 = nullptr;
    if (b1 && size2) b2 = TmemSearch(unit, size2, b1->tmu);
    if (b1 && (b2 || !size2)) {
      GlideUnitSlot *slot = &owner->unit_slot[ui];
      GlideTmemNode *n1 = TmemTake(unit, b1, size1, owner);
      GlideTmemNode *n2 = b2 ? TmemTake(unit, b2, size2, owner) : nullptr;
      slot->node[0] = n1;
      slot->tmu[0] = n1->tmu;
      slot->node[1] = n2;
      slot->tmu[1] = n2 ? n2->tmu : -1;
      slot->stamp = tmem_stamp_counter++;
      slot->resident = 1;
      return 0;
    }
    GlideTmemNode *victim = TmemVictim(unit, b1 ? b1->tmu : -1);
    if (!victim) return -1;
    RXP_prl_tmem_free(unit, victim);
  }
}

void RXP_prl_tmem_free(GlideUnit *unit, GlideTmemNode *node) {
  RXP_glide_tex_changed();
  if (!unit || !node) return;
  GlideTexResidency *owner = node->owner;
  if (!owner) {
    TmemRelease(unit, node);
    return;
  }
  int ui = (int)(unit - rxp_glide_units);
  GlideUnitSlot *slot = &owner->unit_slot[ui];
  GlideTmemNode *parts[2] = {slot->node[0], slot->node[1]};
  slot->resident = 0;
  slot->node[0] = slot->node[1] = nullptr;
  // The node given may be either part; the placement goes as a whole.
  int found = 0;
  for (GlideTmemNode *p : parts) {
    if (!p) continue;
    if (p == node) found = 1;
    if (p->owner == owner) TmemRelease(unit, p);
  }
  if (!found && node->owner) TmemRelease(unit, node);
}

void RXP_prl_tmem_free_owner(GlideUnit *unit, GlideTexResidency *owner) {
  RXP_glide_tex_changed();
  if (!unit || !owner) return;
  int ui = (int)(unit - rxp_glide_units);
  if (ui < 0 || ui >= RXP_GLIDE_MAX_UNITS) return;
  GlideUnitSlot *slot = &owner->unit_slot[ui];
  GlideTmemNode *n = slot->node[0] ? slot->node[0] : slot->node[1];
  if (n) {
    RXP_prl_tmem_free(unit, n);
  } else {
    slot->resident = 0;
  }
}

int RXP_prl_size_power_of_2(int width, int height, int *gl_width, int *gl_height,
                            int *aspect, int *lod) {
  if (width < 1 || height < 1) return -1;
  int lw = 0, lh = 0;
  if (width > 256) width = 256;
  if (height > 256) height = 256;
  while ((2 << lw) <= width) lw++;
  while ((2 << lh) <= height) lh++;
  int w = 1 << lw, h = 1 << lh;
  int d = lw - lh;
  // Glide's aspect ratios stop at 8:1; the short side grows to meet it.
  if (d < -3) {
    d = -3;
    w = h / 8;
    lw = lh - 3;
  } else if (d > 3) {
    d = 3;
    h = w / 8;
    lh = lw - 3;
  }
  if (gl_width) *gl_width = w;
  if (gl_height) *gl_height = h;
  if (aspect) *aspect = 3 - d;
  if (lod) *lod = 8 - (lw > lh ? lw : lh);
  return 0;
}
