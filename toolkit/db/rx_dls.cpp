// Display-list stacks: definitions hold their compiled geometry as stacks of
// GL display-list names, instances share them by reference count, and one
// table counts the references to every list name so that a list the
// toolkit made is deleted when its last holder lets go.

#include "rx_db_gl.h"
#include "rx_db_local.h"

namespace {

struct DlsState {
  RX_DLS *first, *last;
  // Indexed by list name: bit 0 owned, bits 1..30 the reference count x 2.
  uint32_t *table;
  size_t table_length;
};

DlsState dls;

// An owned list with three references is stored as 7: 3 shifted left by one, plus the owned bit.
constexpr uint32_t OWNED = 1u;
constexpr uint32_t COUNT_MASK = 0x7ffffffeu;

// Grows the table on demand; a zeroed word means unowned and unreferenced. Growing may move the
// table, so a returned pointer holds only until the next call.
uint32_t *table_word(uint32_t name) {
  if (name >= dls.table_length) {
    size_t length = size_t(name) + 1024;
    dls.table = static_cast<uint32_t *>(R_realloc(dls.table, length * sizeof(uint32_t)));
    memset(dls.table + dls.table_length, 0, (length - dls.table_length) * sizeof(uint32_t));
    dls.table_length = length;
  }
  return &dls.table[name];
}

void list_release(uint32_t name) {
  uint32_t *w = table_word(name);
  uint32_t count = (*w & COUNT_MASK) >> 1;
  if (count == 0) return;
  count--;
  *w = (*w & ~COUNT_MASK) | (count << 1);
  // Only a list flagged as owned is deleted, and the flag is cleared with it because GL may hand
  // out the same name again.
  if (count == 0 && (*w & OWNED)) {
    glDeleteLists(name, 1);
    *w &= ~OWNED;
  }
}

int grow(int capacity) { return capacity == 0 ? 1 : capacity == 1 ? 8 : capacity + 8; }

void release_lists(RX_DLS *s) {
  for (int i = s->top; i >= 0; i--) {
    list_release(s->lists[i]);
    s->lists[i] = 0;
  }
  s->top = -1;
}

}  // namespace

RX_DLS *RXP_dls_make() {
  RX_DLS *s = static_cast<RX_DLS *>(R_calloc(1, sizeof(RX_DLS)));
  s->row = 0;
  s->refs = 1;
  s->top = -1;
  s->prev = dls.last;
  if (dls.last)
    dls.last->next = s;
  else
    dls.first = s;
  dls.last = s;
  return s;
}

void RXP_dls_push(RX_DLS *s, uint32_t name, int owned) {
  if (s->top + 1 >= s->capacity) {
    int cap = grow(s->capacity);
    s->lists = static_cast<uint32_t *>(R_realloc(s->lists, size_t(cap) * sizeof(uint32_t)));
    memset(s->lists + s->capacity, 0, size_t(cap - s->capacity) * sizeof(uint32_t));
    s->capacity = cap;
  }
  s->lists[++s->top] = name;
  uint32_t *w = table_word(name);
  uint32_t count = ((*w & COUNT_MASK) >> 1) + 1;
  *w = (*w & ~COUNT_MASK) | (count << 1);
  // Ownership belongs to the name, not to this entry: a later push with owned 0 does not clear it.
  if (owned == 1) *w |= OWNED;
}

void RXP_dls_pop(RX_DLS *s) {
  if (s->top < 0) return;
  uint32_t name = s->lists[s->top];
  s->lists[s->top--] = 0;
  list_release(name);
}

void RXP_dls_ref(RX_DLS *s) {
  if (s) s->refs++;
}

void RXP_dls_release(RX_DLS *s) {
  if (!s || --s->refs > 0) return;
  release_lists(s);
  R_free(s->lists);
  if (s->prev)
    s->prev->next = s->next;
  else
    dls.first = s->next;
  if (s->next)
    s->next->prev = s->prev;
  else
    dls.last = s->prev;
  R_free(s);
}

// A stack that others still hold is left to them and the caller gets a new one, so the caller must
// store the result. A sole holder gets the same stack back, emptied.
RX_DLS *RXP_dls_restart(RX_DLS *s) {
  if (!s) return RXP_dls_make();
  if (s->refs > 1) {
    s->refs--;
    return RXP_dls_make();
  }
  release_lists(s);
  // Arrays of 1 or 8 names are kept for reuse; from the next growth step, 16, they are freed.
  if (s->capacity >= 9) {
    R_free(s->lists);
    s->lists = nullptr;
    s->capacity = 0;
  }
  s->refs = 1;
  return s;
}

void RXP_dls_array_add(RX_DLSArray *a, RX_DLS *s) {
  if (a->count >= a->capacity) {
    int cap = grow(a->capacity);
    a->stacks = static_cast<RX_DLS **>(R_realloc(a->stacks, size_t(cap) * sizeof(RX_DLS *)));
    memset(a->stacks + a->capacity, 0, size_t(cap - a->capacity) * sizeof(RX_DLS *));
    a->capacity = cap;
  }
  a->stacks[a->count++] = s;
  RXP_dls_ref(s);
}

void RXP_dls_array_release(RX_DLSArray *a) {
  for (int i = 0; i < a->count; i++) RXP_dls_release(a->stacks[i]);
  R_free(a->stacks);
  *a = RX_DLSArray{};
}

// The target's references are dropped before new ones are taken, so extra must be another array
// and the stacks need a holder besides the target.
void RXP_dls_array_fill(RX_DLSArray *target, RX_DLS *stack, const RX_DLSArray *extra) {
  RXP_dls_array_release(target);
  if (stack) RXP_dls_array_add(target, stack);
  for (int i = 0; i < extra->count; i++) RXP_dls_array_add(target, extra->stacks[i]);
}

// Stacks released after this find a count of zero and delete no GL lists, so they have to go first
// if their lists are to be deleted.
void RXP_dls_table_release() {
  R_free(dls.table);
  dls.table = nullptr;
  dls.table_length = 0;
}

int RXI_dls_inq_refs(uint32_t name, int *count, int *owned) {
  uint32_t w = name < dls.table_length ? dls.table[name] : 0;
  if (count) *count = int((w & COUNT_MASK) >> 1);
  if (owned) *owned = int(w & OWNED);
  return 0;
}

// ---------------------------------------------------------------------------
// Definition lists
// ---------------------------------------------------------------------------

void RXP_obd_list_begin(RX_OBD *d) {
  d->list_count = d->list_drop_threshold >= 0 ? d->list_drop_threshold : 0;
  if (!d->stack) d->stack = RXP_dls_make();
  if (d->stack->top < 0) {
    GLuint name = glGenLists(1);
    if (name == 0) return;  // no GL context: the definition has no list
    RXP_dls_push(d->stack, name, 1);
    glNewList(name, GL_COMPILE);
  } else {
    prlAppendList(d->stack->lists[d->stack->top], GL_COMPILE);
  }
}

void RXP_obd_list_end(RX_OBD *d) {
  // Matches the failed start in RXP_obd_list_begin: with an empty stack no list was opened, so
  // there is none to end.
  if (!d->stack || d->stack->top < 0) return;
  glEndList();
  uint32_t name = d->stack->lists[d->stack->top];
  // The list stays only if it has content and the threshold is negative. With threshold 0 even a
  // filled list is popped, and an owned one is deleted if this was its last reference.
  if (prlIsListNonEmpty(name) && d->list_drop_threshold < 0) return;
  RXP_dls_pop(d->stack);
}

int RXI_obd_rebuild_display_list(RX_OBD *obd) {
  obd = RXP_obd_get(obd);
  if (!obd) return -1;
  // Other holders of the old stack keep their geometry; only this definition moves to an empty
  // one.
  obd->stack = RXP_dls_restart(obd->stack);
  RXP_dls_array_release(&obd->extra);
  if (obd == rxp_obd.open) RXP_obd_list_begin(obd);
  return 0;
}

int RXI_obd_set_list_drop_threshold(RX_OBD *obd, int threshold) {
  obd = RXP_obd_get(obd);
  if (!obd) return -1;
  obd->list_drop_threshold = threshold;
  return 0;
}

// Replaces the target's geometry by sharing the source's stacks. No list is copied, so a list
// pushed later onto the shared stack shows in both.
int RXI_obd_append_items(RX_OBD *target, RX_OBD *source) {
  target = RXP_obd_get(target);
  if (!target || !RXP_obd_ok(source)) return -1;
  if (target == source) return 0;
  if (target->stack) RXP_dls_release(target->stack);
  RXP_dls_array_release(&target->extra);
  target->stack = source->stack;
  RXP_dls_ref(target->stack);
  for (int i = 0; i < source->extra.count; i++)
    RXP_dls_array_add(&target->extra, source->extra.stacks[i]);
  return 0;
}

// Keeps the target's own stack and adds the source's stacks to its extras, each with a new
// reference.
int RXI_obd_copy_items(RX_OBD *target, RX_OBD *source) {
  target = RXP_obd_get(target);
  if (!target || !RXP_obd_ok(source)) return -1;
  if (source->stack) RXP_dls_array_add(&target->extra, source->stack);
  for (int i = 0; i < source->extra.count; i++)
    RXP_dls_array_add(&target->extra, source->extra.stacks[i]);
  return 0;
}

int RXI_obd_inq_current_item(RX_OBD *obd, uint32_t *name) {
  if (name) *name = 0;
  obd = RXP_obd_get(obd);
  if (!obd) return -1;
  if (name && obd->stack && obd->stack->top >= 0) *name = obd->stack->lists[obd->stack->top];
  return 0;
}

int RXI_obd_set_override_list(RX_OBD *obd, uint32_t name, int owned) {
  obd = RXP_obd_get(obd);
  if (!obd) return -1;
  if (!obd->override_stack) obd->override_stack = RXP_dls_make();
  RXP_dls_push(obd->override_stack, name, owned);
  return 0;
}

int RXK_obi_inq_list_prl(RX_OBI *obi, uint32_t *name) {
  if (name) *name = 0;
  if (!RXP_obi_ok(obi)) return -1;
  uint32_t result = 0;
  const RX_DLS *o = obi->override_stack;
  // A non-zero override on top wins. Otherwise a name is reported only for a stack of exactly one
  // list: with two, top is 1 and the result is 0.
  if (o && o->top >= 0 && o->lists[o->top] != 0) {
    result = o->lists[o->top];
  } else if (obi->stack && obi->stack->top == 0) {
    result = obi->stack->lists[0];
  }
  if (name) *name = result;
  return 0;
}
