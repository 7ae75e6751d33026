// Object definitions: making, opening and closing, the definition tree,
// lookup by path, freeing and copying.

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "plat_public.h"
#include "rx_db_gl.h"
#include "rx_db_local.h"
#include "rx_math_public.h"

// Makes object definitions and keeps them in trees: a record hangs either under a parent through
// sibling links or in the root list. The shared state rxp_obd holds the roots, the free list, the
// definition now open and a stack of those suspended by it. Creating ends the open definition's
// list and begins the new one's; closing pops the stack and resumes the one below, so creates and
// closes must nest. Attach, detach and free move a subtree's counters along the parent chain
// together with its links. RXI_obd_init empties the roots and the stack, so it must run before the
// first create.
RXP_ObdState rxp_obd;

namespace {

// The free list threads retired records through the same field that links siblings, so a record
// must be out of its tree before it is retired.
constexpr size_t OBD_LINK = offsetof(RX_OBD, next);

// The alpha_value of -1.0 lies outside the 0 to 1 range the attribute setters clamp to, so it
// stays distinct from a chosen value. The raw and unit axes must agree; both start as +y.
void obd_defaults(RX_OBD *d) {
  d->draw_all_children = 1;
  d->lod_adapt = 1;
  d->lod_adapt_rate = 0.3f;
  d->lod_adapt_min = 0.0f;
  d->bound_auto_update = 1;
  d->alpha_state = 2;
  d->alpha_value = -1.0f;
  d->draw_state = 1;
  d->template_axis[1] = 1.0f;
  d->template_unit_axis[1] = 1.0f;
  d->scale_factor = 1.0f;
  d->list_drop_threshold = -1;
  RXP_place_defaults(&d->place);
  RXP_bound_defaults(&d->bound);
}

// The record belongs to no list yet: the caller must link it to a parent or add it to the roots.
RX_OBD *obd_make() {
  RX_OBD *d = static_cast<RX_OBD *>(
      RXI_rec_make(&rxp_obd.free_list, sizeof(RX_OBD), OBD_LINK, RX_TAG_OBD));
  obd_defaults(d);
  d->stack = RXP_dls_make();
  return d;
}

// Capacity starts at 128 and doubles when full, so the 129th nested push grows it to 256. A null d
// is a valid entry meaning that nothing was open, which keeps creates and closes paired.
void open_push(RX_OBD *d) {
  if (rxp_obd.open_depth == rxp_obd.open_capacity) {
    int cap = rxp_obd.open_capacity ? rxp_obd.open_capacity * 2 : 128;
    rxp_obd.open_stack = static_cast<RX_OBD **>(
        R_realloc(rxp_obd.open_stack, size_t(cap) * sizeof(RX_OBD *)));
    rxp_obd.open_capacity = cap;
  }
  rxp_obd.open_stack[rxp_obd.open_depth++] = d;
}

RX_OBD *open_pop() {
  if (rxp_obd.open_depth == 0) return nullptr;
  return rxp_obd.open_stack[--rxp_obd.open_depth];
}

// Appends, so children keep their order of creation. The child's old links are overwritten, so it
// must already be out of any other list; counters are left to the caller.
void link_last_child(RX_OBD *parent, RX_OBD *child) {
  child->parent = parent;
  child->next = nullptr;
  child->prev = parent->last_child;
  if (parent->last_child)
    parent->last_child->next = child;
  else
    parent->child = child;
  parent->last_child = child;
}

// Both the parent's end pointers and the neighbours are mended from d's own links, so those are
// cleared last.
void unlink_from_parent(RX_OBD *d) {
  RX_OBD *p = d->parent;
  if (p) {
    if (p->child == d) p->child = d->next;
    if (p->last_child == d) p->last_child = d->prev;
  }
  if (d->prev) d->prev->next = d->next;
  if (d->next) d->next->prev = d->prev;
  d->next = d->prev = d->parent = nullptr;
}

bool in_subtree(const RX_OBD *node, const RX_OBD *root) {
  for (const RX_OBD *p = node; p; p = p->parent)
    if (p == root) return true;
  return false;
}

// A template definition's own box is made symmetric about its origin, so
// that it holds the geometry whichever way the definition turns.
void template_box(RX_OBD *d) {
  const float *ua = d->template_unit_axis;
  // Turning about a y axis leaves heights unchanged, so in this case the y extent is neither
  // measured nor altered.
  bool vertical = d->template_mode == 1 && (ua[1] > 0.97f || ua[1] < -0.97f) &&
                  ua[0] >= -0.01f && ua[0] <= 0.01f && ua[2] >= -0.01f && ua[2] <= 0.01f;
  float *b = d->bound.own_box;
  float m = RX_FLT_BIG, M = -RX_FLT_BIG;
  for (int axis = 0; axis < 3; axis++) {
    if (vertical && axis == 1) continue;
    m = std::fmin(m, b[axis * 2]);
    M = std::fmax(M, b[axis * 2 + 1]);
  }
  // One radius serves all treated axes. With x -1..3, y 0..5 and z -2..2, the vertical case gives
  // r = 3: x and z become -3..3 and y stays 0..5. Otherwise y counts too, r = 5 and all three
  // become -5..5.
  float r = std::fmax(std::fabs(m), std::fabs(M));
  for (int axis = 0; axis < 3; axis++) {
    if (vertical && axis == 1) continue;
    b[axis * 2] = -r;
    b[axis * 2 + 1] = r;
  }
}

// Drops what the record owns or references, then retires it. The caller must already have unlinked
// it and freed its children.
void release_record(RX_OBD *d) {
  RXP_data_free(&d->data);
  R_free(d->comment);
  d->comment = nullptr;
  R_free(d->switch_masks);
  d->switch_masks = nullptr;
  if (d->stack) RXP_dls_release(d->stack);
  d->stack = nullptr;
  RXP_dls_array_release(&d->extra);
  if (d->override_stack) RXP_dls_release(d->override_stack);
  d->override_stack = nullptr;
  RXP_cbdata_release(&d->cb_data_size, &d->cb_data, &d->cb_data_external, &d->cb_data_is_list);
  RXP_block_release(&d->user_data_size, &d->user_data, &d->user_data_external);
  // No pointer to a retired record may stay in the open state. Stack entries are nulled in place,
  // not removed, so each outstanding close still pops one entry.
  if (rxp_obd.open == d) rxp_obd.open = nullptr;
  for (int i = 0; i < rxp_obd.open_depth; i++)
    if (rxp_obd.open_stack[i] == d) rxp_obd.open_stack[i] = nullptr;
  RXI_rec_retire(d, &rxp_obd.free_list, OBD_LINK);
}

// Frees d and, in the recursive calls, its later siblings with all their
// descendants. Iterates over siblings so that wide trees stay shallow.
void free_down(RX_OBD *d, bool with_siblings) {
  while (d) {
    // Read now, because unlinking clears d->next and the record is retired before the pass ends.
    RX_OBD *sibling = with_siblings ? d->next : nullptr;
    // The hook runs first, so it sees the definition with its children and data still in place.
    if (d->free_hook) d->free_hook(d);
    free_down(d->child, true);
    // Exactly one of parent and root node should be set. Both or neither draws the warning, but
    // freeing goes on and whichever link exists is undone.
    if ((d->parent != nullptr) == (d->root_node != nullptr))
      R_msg_print(stderr, R_MSG_SEV_WARNING, 0, "obi_free_down_next: inconsistent parenting\n");
    if (d->root_node) RXP_root_remove(&rxp_obd.roots, &d->root_node);
    if (d->parent) unlink_from_parent(d);
    release_record(d);
    d = sibling;
  }
}

// Copies the record byte for byte, then mends the fields that must not be shared: links are
// cleared, owned blocks duplicated, and lists in common given another reference. The result is in
// no list yet. The totals came over with the bytes and already cover the subtree, so linking the
// copied children must not add to them.
RX_OBD *copy_down(RX_OBD *src) {
  RX_OBD *c = obd_make();
  // The byte copy overwrites both fields, so they are kept aside: the id is put back, and the
  // unused stack is released once c->stack names the source's.
  RX_DLS *fresh = c->stack;
  uint32_t id = c->id;
  memcpy(c, src, sizeof *c);
  c->id = id;
  RXI_rec_register(c);
  c->next = c->prev = c->child = c->last_child = c->parent = nullptr;
  c->root_node = nullptr;
  RXP_dls_release(fresh);
  RXP_dls_ref(c->stack);
  c->extra = RX_DLSArray{};
  if (src->extra.count > 0) RXP_dls_array_fill(&c->extra, src->stack, &src->extra);
  if (c->override_stack) RXP_dls_ref(c->override_stack);
  c->data = RX_DataBufArray{};
  RXP_data_copy(&c->data, &src->data);
  c->comment = RXP_strdup(src->comment);
  c->switch_masks = nullptr;
  c->switch_count = c->switch_words = 0;
  RXP_masks_copy(&c->switch_count, &c->switch_words, &c->switch_masks, src->switch_count,
                 src->switch_words, src->switch_masks);
  // Present blocks are duplicated; a duplicate belongs to the toolkit, so
  // that it is freed with the copy.
  RXP_block_dup(&c->cb_data_size, &c->cb_data, &c->cb_data_external, &c->cb_data_is_list);
  int32_t not_list = 0;
  RXP_block_dup(&c->user_data_size, &c->user_data, &c->user_data_external, &not_list);
  // Children are copied and linked before the parent's copy hook runs, so that hook sees a
  // complete subtree.
  for (RX_OBD *s = src->child; s; s = s->next) link_last_child(c, copy_down(s));
  if (c->copy_hook) c->copy_hook(src, c);
  return c;
}

}  // namespace

// A null handle stands for the open definition. One that is not null but invalid gives null,
// without falling back to the open one.
RX_OBD *RXP_obd_get(RX_OBD *obd) {
  if (!obd) obd = rxp_obd.open;
  return RXP_obd_ok(obd) ? obd : nullptr;
}

// The node is stored through node_field so that the record can later leave the list without a
// search. RXP_root_remove frees it.
void RXP_root_add(RXP_RootList *list, void *record, RX_RootNode **node_field) {
  RX_RootNode *n = static_cast<RX_RootNode *>(R_calloc(1, sizeof(RX_RootNode)));
  n->record = record;
  n->prev = list->last;
  if (list->last)
    list->last->next = n;
  else
    list->first = n;
  list->last = n;
  *node_field = n;
}

void RXP_root_remove(RXP_RootList *list, RX_RootNode **node_field) {
  RX_RootNode *n = *node_field;
  if (!n) return;
  if (n->prev)
    n->prev->next = n->next;
  else
    list->first = n->next;
  if (n->next)
    n->next->prev = n->prev;
  else
    list->last = n->prev;
  R_free(n);
  *node_field = nullptr;
}

char *RXP_strdup(const char *text) {
  if (!text) return nullptr;
  size_t n = strlen(text) + 1;
  char *copy = static_cast<char *>(R_malloc(n));
  memcpy(copy, text, n);
  return copy;
}

// ---------------------------------------------------------------------------
// Module start-up
// ---------------------------------------------------------------------------

int RXI_obd_init() {
  RX_sys_set_lod_load_state(0);
  RX_sys_set_lod_load_scale(1.0f);
  rxp_obd.open = nullptr;
  rxp_obd.open_depth = 0;
  rxp_obd.roots = RXP_RootList{};
  rxp_obi.roots = RXP_RootList{};
  rxp_obd.env_afunction_read = 0;
  const char *s = PLAT_env_get("RX_ENV_TEMPLATE_STATE");
  // Unset counts as on for both switches, and a value starting with 0 turns either off. Only the
  // fast switch below also takes an empty value as on.
  rxp_obd.template_state = (!s || s[0] == '1') ? 1 : 0;
  s = PLAT_env_get("RX_ENV_TEMPLATE_FAST_STATE");
  rxp_obd.template_fast = (!s || !s[0] || s[0] == '1') ? 1 : 0;
  // The clipper switch exists only in the Glide back end; elsewhere the
  // lookup answers null and the toolkit does without it.
  rxp_obd.clip_state_fn =
      reinterpret_cast<RX_ClipStateFn>(wglGetProcAddress("RXI_prl_set_clip_state"));
  return 0;
}

RX_ClipStateFn RXI_obd_inq_clip_state_fn() { return rxp_obd.clip_state_fn; }
// Read on first use: the settings need the GL strings, which exist only once
// the draw pass runs.
int RXI_obd_inq_env_afunction() {
  if (!rxp_obd.env_afunction_read) {
    int value = 0;
    // A failed lookup is kept as 0 and not tried again, since the read flag is set either way.
    if (RX_env_inq_value(RX_ENV_CODE_AFUNCTION_MODES, &value) != 0) value = 0;
    rxp_obd.env_afunction = value;
    rxp_obd.env_afunction_read = 1;
  }
  return rxp_obd.env_afunction;
}
int RXI_obd_inq_template_switches(int *state, int *fast) {
  if (state) *state = rxp_obd.template_state;
  if (fast) *fast = rxp_obd.template_fast;
  return 0;
}

int RXI_obd_release_all() {
  RXI_rec_free_list_release(&rxp_obd.free_list, OBD_LINK);
  RXI_rec_free_list_release(&rxp_obi.free_list, offsetof(RX_OBI, next));
  R_free(rxp_obd.open_stack);
  rxp_obd.open_stack = nullptr;
  rxp_obd.open_depth = rxp_obd.open_capacity = 0;
  rxp_obd.open = nullptr;
  RXP_dls_table_release();
  RXP_trk_release();
  return 0;
}

// ---------------------------------------------------------------------------
// Making, opening and closing
// ---------------------------------------------------------------------------

int RX_obd_create(RX_OBD **out) {
  RX_OBD *parent = RXP_obd_ok(rxp_obd.open) ? rxp_obd.open : nullptr;
  open_push(parent);
  // One definition's list is recorded at a time: the parent's ends here and is begun again when
  // the child closes.
  if (parent) RXP_obd_list_end(parent);
  RX_OBD *d = obd_make();
  if (parent) {
    d->sort_class = parent->sort_class;
    link_last_child(parent, d);
    RXP_obd_mark_dirty(parent);
  } else {
    RXP_root_add(&rxp_obd.roots, d, &d->root_node);
  }
  rxp_obd.open = d;
  RXP_obd_list_begin(d);
  if (out) *out = d;
  return 0;
}

int RX_obd_open(const char *name, RX_OBD **out) {
  RX_OBD *d = nullptr;
  RX_obd_create(&d);
  RXI_rec_set_name(d->name, name);
  if (out) *out = d;
  return 0;
}

// Like RX_obd_create, but the new record becomes a root even while another is open; that one is
// still suspended and supplies the sort class.
RX_OBD *RXI_obd_open_new() {
  RX_OBD *parent = RXP_obd_ok(rxp_obd.open) ? rxp_obd.open : nullptr;
  open_push(parent);
  if (parent) RXP_obd_list_end(parent);
  RX_OBD *d = obd_make();
  if (parent) d->sort_class = parent->sort_class;
  RXP_root_add(&rxp_obd.roots, d, &d->root_node);
  rxp_obd.open = d;
  RXP_obd_list_begin(d);
  return d;
}

// With a nonzero flag, the definition open now (null when none). With 0 it
// asserts that none is: an open one is reported and ends the program.
void *RXI_obd_inq_open(int flag) {
  RX_OBD *open = RXP_obd_ok(rxp_obd.open) ? rxp_obd.open : nullptr;
  if (flag == 0 && open) {
    R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "ERROR: object %s (0x%8.8x) is still open\n", open->name,
                unsigned(uintptr_t(open)));
    exit(1);
  }
  return open;
}

// The checks come before any change, so one call can report two errors, and a failed call leaves
// the open definition as it was.
int RX_obd_close(RX_OBD *obd) {
  int bad = 0;
  if (!RXP_obd_ok(obd)) {
    R_msg_print(stderr, R_MSG_SEV_ERROR, 0,
                "RX_obd_close: invalid object definition handle specified\n");
    bad = 1;
  }
  if (!rxp_obd.open) {
    R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "RX_obd_close: No object is open\n");
    bad = 1;
  } else if (obd != rxp_obd.open) {
    R_msg_print(stderr, R_MSG_SEV_ERROR, 0,
                "RX_obd_close: handle does not match open object definition\n");
    bad = 1;
  }
  if (bad) return -1;
  if (obd->template_mode == 1 || obd->template_mode == 2) template_box(obd);
  RXP_obd_list_end(obd);
  RX_OBD *prev = open_pop();
  // The popped entry can be null: either nothing was open at creation, or that definition has
  // since been freed.
  rxp_obd.open = RXP_obd_ok(prev) ? prev : nullptr;
  if (rxp_obd.open) RXP_obd_list_begin(rxp_obd.open);
  return 0;
}

int RX_obd_close_current() {
  if (!rxp_obd.open) {
    R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "RX_obd_close_current: no object is open\n");
    return -1;
  }
  return RX_obd_close(rxp_obd.open);
}

// ---------------------------------------------------------------------------
// Tree
// ---------------------------------------------------------------------------

int RX_obd_attach_child(RX_OBD *parent, RX_OBD *child) {
  // Only a root can be attached; a definition under another parent must be detached first.
  if (!RXP_obd_ok(child) || child->parent || !child->root_node) return -1;
  if (!parent) {
    RXP_root_remove(&rxp_obd.roots, &child->root_node);
    RXP_root_add(&rxp_obd.roots, child, &child->root_node);
    return 0;
  }
  // Refuses the child itself or one of its descendants as parent, since that would close the tree
  // into a loop and walks up the parents would never end.
  if (!RXP_obd_ok(parent) || in_subtree(parent, child)) return -1;
  RXP_root_remove(&rxp_obd.roots, &child->root_node);
  link_last_child(parent, child);
  RXP_obd_mark_dirty(parent);
  // Adds the child's subtree totals for kinds 1 to 9 to the parent and its ancestors: a parent
  // total of 10 and a child total of 4 give 14.
  RXP_obd_counts_up(parent, child->total_counts, 1, 9, 1);
  // Links and counters are already changed here, so a -1 from this step does not mean the child
  // stayed a root.
  if (parent->spl_managed == 1 && child->spl_managed == 1)
    if (RXI_spl_obd_attach_child(parent, child) != 0) return -1;
  return 0;
}

int RX_obd_detach_child(RX_OBD *obd) {
  if (!RXP_obd_ok(obd)) return -1;
  if (!obd->parent) return 0;
  float scale[3], rotation[3], position[3];
  // Must be read while the parents are still linked. Written back below as the definition's own
  // transform, it keeps the object in place once it is a root.
  RXI_obd_inq_world_transform(obd, scale, rotation, position);
  RX_OBD *parent = obd->parent;
  unlink_from_parent(obd);
  RXP_obd_counts_up(parent, obd->total_counts, 1, 9, -1);
  RXP_obd_mark_dirty(parent);
  RXP_root_add(&rxp_obd.roots, obd, &obd->root_node);
  RX_obd_set_position(obd, position[0], position[1], position[2]);
  RX_obd_set_rotation(obd, rotation[0], rotation[1], rotation[2]);
  RX_obd_set_scale(obd, scale[0], scale[1], scale[2]);
  if (obd->spl_managed == 1 && RXI_spl_obd_detach_child(obd) != 0) return -1;
  return 0;
}

int RX_obd_inq_parent(RX_OBD *obd, RX_OBD **out) {
  if (out) *out = nullptr;
  if (!RXP_obd_ok(obd)) return -1;
  if (out) *out = obd->parent;
  return 0;
}

int RX_obd_inq_child(RX_OBD *obd, RX_OBD **out) {
  if (out) *out = nullptr;
  if (!RXP_obd_ok(obd)) return -1;
  if (out) *out = obd->child;
  return 0;
}

int RX_obd_inq_sibling(RX_OBD *obd, RX_OBD **out) {
  if (out) *out = nullptr;
  if (!RXP_obd_ok(obd)) return -1;
  if (out) *out = obd->next;
  return 0;
}

int RX_obd_inq_first(RX_OBD **out) {
  if (out)
    *out = rxp_obd.roots.first ? static_cast<RX_OBD *>(rxp_obd.roots.first->record) : nullptr;
  return 0;
}

// Walks roots only: a definition under a parent has no root node, so it gives null with a return
// of 0, as the last root does.
int RX_obd_inq_next(RX_OBD *obd, RX_OBD **out) {
  if (out) *out = nullptr;
  if (!RXP_obd_ok(obd)) return -1;
  if (out && obd->root_node && obd->root_node->next)
    *out = static_cast<RX_OBD *>(obd->root_node->next->record);
  return 0;
}

int RX_obd_inq_by_name(const char *path, RX_OBD **out) {
  if (out) *out = nullptr;
  return RXP_path_lookup_roots(rxp_obd.roots, path, out);
}

int RX_obd_find_child(RX_OBD *obd, const char *path, RX_OBD **out) {
  if (out) *out = nullptr;
  obd = RXP_obd_get(obd);
  if (!obd) return -1;
  return RXP_path_lookup_child(obd, path, out);
}

// ---------------------------------------------------------------------------
// Freeing and copying
// ---------------------------------------------------------------------------

int RX_obd_free(RX_OBD *obd) {
  obd = RXP_obd_get(obd);
  if (!obd) return -1;
  int rc = 0;
  // A failure here only changes the return value; the definition is freed all the same.
  if (obd->spl_registered == 1 && RXI_spl_free_obd(obd) != 0) rc = -1;
  if (obd->parent) {
    // The subtree's counters and bounds leave the parent with it.
    RXP_obd_counts_up(obd->parent, obd->total_counts, 1, 9, -1);
    RXP_obd_mark_dirty(obd->parent);
  }
  free_down(obd, false);
  return rc;
}

// Shutdown: instances go first (they hold the definitions' lists), then
// the definitions, then the recycled records and tables.
int RXI_obd_free_all() {
  RXI_obi_free_all();
  while (rxp_obd.roots.first) {
    RX_OBD *d = static_cast<RX_OBD *>(rxp_obd.roots.first->record);
    if (!RXP_obd_ok(d)) {
      RX_RootNode *n = rxp_obd.roots.first;
      // Passing a local node pointer drops the entry without writing to the invalid record, and
      // the loop still advances.
      RXP_root_remove(&rxp_obd.roots, &n);
      continue;
    }
    RX_obd_free(d);
  }
  rxp_obd.open = nullptr;
  rxp_obd.open_depth = 0;
  RXI_obd_release_all();
  return 0;
}

// The copy becomes a root wherever obd sits in its tree. If the spatial logic step fails, the
// result is -1 but the copy exists and out names it.
int RX_obd_copy(RX_OBD *obd, RX_OBD **out) {
  if (out) *out = nullptr;
  obd = RXP_obd_get(obd);
  if (!obd) return -1;
  RX_OBD *c = copy_down(obd);
  RXP_root_add(&rxp_obd.roots, c, &c->root_node);
  if (out) *out = c;
  if (c->spl_managed == 1 && RXI_spl_obd_copy(obd, c) != 0) return -1;
  return 0;
}

// ---------------------------------------------------------------------------
// Update after an import: bounds and the level-of-detail check
// ---------------------------------------------------------------------------

namespace {

// Here a precedes b among the siblings. Ranges conflict when they overlap, but may touch: 0 to 10
// with 10 to 20 passes, 0 to 12 with 10 to 20 does not. Centres must match exactly, and unless a
// is the first child, b needs a nonzero group.
bool lod_conflict(const RX_OBD *first_child, const RX_OBD *a, const RX_OBD *b) {
  if (a != first_child && b->lod_group == 0) return true;
  for (int i = 0; i < 3; i++)
    if (a->bound.lod_center[i] != b->bound.lod_center[i]) return true;
  return b->lod_far > a->lod_near && a->lod_far > b->lod_near;
}

}  // namespace

// Drawing all children is switched off only if some child has level of detail on and no two such
// children conflict. A conflict also returns 0, with the setting unchanged.
int RX_obd_update(RX_OBD *obd) {
  obd = RXP_obd_get(obd);
  if (!obd) return -1;
  RXP_obd_compute_bound(obd);
  if (!obd->child) return 0;
  bool any = false;
  for (RX_OBD *a = obd->child; a; a = a->next) {
    if (!a->lod_state) continue;
    any = true;
    for (RX_OBD *b = a->next; b; b = b->next) {
      if (b->lod_state && lod_conflict(obd->child, a, b)) return 0;
    }
  }
  if (any) obd->draw_all_children = 0;
  return 0;
}

// Either slash separates, and repeated, leading or trailing ones are skipped: /cab//door/ gives
// cab and door. A path without components succeeds with count 0; null or too many components give
// -1.
int RXP_path_split(const char *path, RXP_PathSplit *out) {
  out->count = 0;
  if (!path) return -1;
  const char *p = path;
  while (*p) {
    while (*p == '/' || *p == '\\') p++;
    if (!*p) break;
    if (out->count == RXP_PATH_MAX_COMPONENTS) return -1;
    char *dst = out->parts[out->count++];
    size_t n = 0;
    while (*p && *p != '/' && *p != '\\') {
      // Excess characters are dropped but still stepped over; otherwise the tail of a long name
      // would be read as another component.
      if (n < RX_NAME_SIZE - 1) dst[n++] = *p;
      p++;
    }
    dst[n] = '\0';
  }
  return 0;
}
