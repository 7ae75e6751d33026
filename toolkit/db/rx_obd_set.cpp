// Object definition settings: names, callbacks, data blocks, drawing words,
// templates, switch masks, attributes, counters and spatial-logic words.

#include <cmath>

#include "rx_db_local.h"

// Stores and reads the settings of a definition, most of them plain fields that the drawing,
// closing, copying and freeing code acts on later. The handle goes through RXP_obd_get, so null
// means the open definition, and -1 comes back when none is usable; queries first put a default in
// their outputs, so a failed one still leaves a defined value. Counters are kept twice, as a
// definition's own and as a total over its subtree, and a change to the first must be carried up
// the parents. The macro assigns to its argument and expands to two statements, so it needs a
// variable and cannot be the unbraced body of an if.
#define OBD_GET_OR_FAIL(d) \
  d = RXP_obd_get(d);      \
  if (!d) return -1

int RX_obd_set_name(RX_OBD *obd, const char *name) {
  OBD_GET_OR_FAIL(obd);
  RXI_rec_set_name(obd->name, name);
  return 0;
}

int RX_obd_inq_name(RX_OBD *obd, char *name) {
  obd = RXP_obd_get(obd);
  if (!obd) {
    if (name) name[0] = '\0';
    return -1;
  }
  RXI_rec_inq_name(obd->name, name);
  return 0;
}

int RX_obd_set_comment(RX_OBD *obd, const char *comment) {
  OBD_GET_OR_FAIL(obd);
  R_free(obd->comment);
  obd->comment = RXP_strdup(comment);
  return 0;
}

int RX_obd_inq_comment(RX_OBD *obd, const char **comment) {
  if (comment) *comment = nullptr;
  OBD_GET_OR_FAIL(obd);
  // Hands out the record's own text, not a copy: it lasts until the next RX_obd_set_comment or
  // until the definition is freed. Null means no comment.
  if (comment) *comment = obd->comment;
  return 0;
}

int RX_obd_set_update_callback(RX_OBD *obd, RX_ObiCallbackFn fn) {
  OBD_GET_OR_FAIL(obd);
  obd->update_cb = fn;
  return 0;
}

int RX_obd_inq_update_callback(RX_OBD *obd, RX_ObiCallbackFn *fn) {
  if (fn) *fn = nullptr;
  OBD_GET_OR_FAIL(obd);
  if (fn) *fn = obd->update_cb;
  return 0;
}

int RX_obd_set_draw_callback(RX_OBD *obd, RX_ObiDrawFn fn) {
  OBD_GET_OR_FAIL(obd);
  obd->pre_draw_cb = fn;
  return 0;
}

int RX_obd_inq_draw_callback(RX_OBD *obd, RX_ObiDrawFn *fn) {
  if (fn) *fn = nullptr;
  OBD_GET_OR_FAIL(obd);
  if (fn) *fn = obd->pre_draw_cb;
  return 0;
}

int RX_obd_set_post_draw_callback(RX_OBD *obd, RX_ObiDrawFn fn) {
  OBD_GET_OR_FAIL(obd);
  obd->post_draw_cb = fn;
  return 0;
}

int RX_obd_inq_post_draw_callback(RX_OBD *obd, RX_ObiDrawFn *fn) {
  if (fn) *fn = nullptr;
  OBD_GET_OR_FAIL(obd);
  if (fn) *fn = obd->post_draw_cb;
  return 0;
}

// Works on the cb_data fields; the user_data fields belong to RX_obd_set_user_data2. The old block
// goes first through the release that takes the list flag, which RXP_block_set is not given.
int RX_obd_set_user_data(RX_OBD *obd, int size, void *data) {
  OBD_GET_OR_FAIL(obd);
  RXP_cbdata_release(&obd->cb_data_size, &obd->cb_data, &obd->cb_data_external,
                     &obd->cb_data_is_list);
  RXP_block_set(&obd->cb_data_size, &obd->cb_data, &obd->cb_data_external, size, data);
  return 0;
}

int RX_obd_inq_user_data(RX_OBD *obd, int *size, void **data) {
  if (size) *size = 0;
  if (data) *data = nullptr;
  OBD_GET_OR_FAIL(obd);
  // The call receives the addresses of the pointer and the external flag, so the pointer is read
  // only after it.
  RXP_block_touch(obd->cb_data_size, &obd->cb_data, &obd->cb_data_external);
  if (size) *size = obd->cb_data_size;
  if (data) *data = obd->cb_data;
  return 0;
}

int RX_obd_set_user_data2(RX_OBD *obd, int size, void *data) {
  OBD_GET_OR_FAIL(obd);
  RXP_block_set(&obd->user_data_size, &obd->user_data, &obd->user_data_external, size, data);
  return 0;
}

int RX_obd_inq_user_data2(RX_OBD *obd, int *size, void **data) {
  if (size) *size = 0;
  if (data) *data = nullptr;
  OBD_GET_OR_FAIL(obd);
  RXP_block_touch(obd->user_data_size, &obd->user_data, &obd->user_data_external);
  if (size) *size = obd->user_data_size;
  if (data) *data = obd->user_data;
  return 0;
}

int RX_obd_inq_user_data2_external(RX_OBD *obd, int *external) {
  if (external) *external = 0;
  OBD_GET_OR_FAIL(obd);
  if (external) *external = obd->user_data_external;
  return 0;
}

// Replaces all five hooks together, so pass the current ones again to keep them. A null copy or
// free hook is skipped when a definition is copied or freed.
int RX_obd_set_hooks(RX_OBD *obd, RX_ObdInstanceHookFn instance_hook, RX_ObdCopyHookFn copy_hook,
                     RX_ObdFreeHookFn free_hook, RX_ObiCopyHookFn instance_copy_hook,
                     RX_ObiFreeHookFn instance_free_hook) {
  OBD_GET_OR_FAIL(obd);
  obd->instance_hook = instance_hook;
  obd->copy_hook = copy_hook;
  obd->free_hook = free_hook;
  obd->instance_copy_hook = instance_copy_hook;
  obd->instance_free_hook = instance_free_hook;
  return 0;
}

// ---------------------------------------------------------------------------
// Drawing words
// ---------------------------------------------------------------------------

int RX_obd_set_draw_all_children(RX_OBD *obd, int state) {
  // New definitions start with 1, and RX_obd_update can set 0, so a value chosen here may be
  // replaced by a later update.
  OBD_GET_OR_FAIL(obd);
  obd->draw_all_children = state;
  return 0;
}

int RX_obd_inq_draw_all_children(RX_OBD *obd, int *state) {
  if (state) *state = 0;
  OBD_GET_OR_FAIL(obd);
  if (state) *state = obd->draw_all_children;
  return 0;
}

// Nonzero makes this definition take part in the range check that RX_obd_update runs on its
// parent.
int RX_obd_set_lod_state(RX_OBD *obd, int state) {
  OBD_GET_OR_FAIL(obd);
  obd->lod_state = state;
  return 0;
}

int RX_obd_inq_lod_state(RX_OBD *obd, int *state) {
  if (state) *state = 0;
  OBD_GET_OR_FAIL(obd);
  if (state) *state = obd->lod_state;
  return 0;
}

int RX_obd_set_lod_range(RX_OBD *obd, float near_distance, float far_distance) {
  OBD_GET_OR_FAIL(obd);
  // Only a pair with both values negative becomes 0 and 0; with one negative, as in -1 and 50,
  // both are stored as given.
  if (near_distance < 0.0f && far_distance < 0.0f) near_distance = far_distance = 0.0f;
  obd->lod_near = near_distance;
  obd->lod_far = far_distance;
  return 0;
}

int RX_obd_inq_lod_range(RX_OBD *obd, float *near_distance, float *far_distance) {
  if (near_distance) *near_distance = 0.0f;
  if (far_distance) *far_distance = 0.0f;
  OBD_GET_OR_FAIL(obd);
  if (near_distance) *near_distance = obd->lod_near;
  if (far_distance) *far_distance = obd->lod_far;
  return 0;
}

int RX_obd_set_alpha_state(RX_OBD *obd, int state) {
  OBD_GET_OR_FAIL(obd);
  obd->alpha_state = state;
  return 0;
}

int RX_obd_set_alpha_method(RX_OBD *obd, int method) {
  OBD_GET_OR_FAIL(obd);
  obd->alpha_method = method;
  return 0;
}

// A new child takes this value from the open parent at creation, so a later change does not reach
// children that already exist.
int RX_obd_set_sort_class(RX_OBD *obd, int sort_class) {
  OBD_GET_OR_FAIL(obd);
  obd->sort_class = sort_class;
  return 0;
}

int RX_obd_inq_sort_class(RX_OBD *obd, int *sort_class) {
  // A failed query leaves -1 here, not 0 as in the neighbouring queries.
  if (sort_class) *sort_class = -1;
  OBD_GET_OR_FAIL(obd);
  if (sort_class) *sort_class = obd->sort_class;
  return 0;
}

int RX_obd_set_sort_rank(RX_OBD *obd, int rank) {
  OBD_GET_OR_FAIL(obd);
  obd->sort_rank = rank;
  return 0;
}

int RX_obd_set_surface(RX_OBD *obd, void *surface) {
  OBD_GET_OR_FAIL(obd);
  // Only the pointer is stored, and RX_obd_copy copies it as it is, so a definition and its copy
  // name the same surface.
  obd->surface = surface;
  return 0;
}

int RX_obd_inq_surface(RX_OBD *obd, void **surface) {
  if (surface) *surface = nullptr;
  OBD_GET_OR_FAIL(obd);
  if (surface) *surface = obd->surface;
  return 0;
}

int RX_obd_set_user_tag(RX_OBD *obd, int tag) {
  OBD_GET_OR_FAIL(obd);
  obd->user_tag = tag;
  return 0;
}

int obdSetImportFlag(RX_OBD *obd, int value) {
  OBD_GET_OR_FAIL(obd);
  obd->import_flag = value;
  return 0;
}

int obdInqImportFlag(RX_OBD *obd, int *value) {
  if (value) *value = 0;
  OBD_GET_OR_FAIL(obd);
  if (value) *value = obd->import_flag;
  return 0;
}

// ---------------------------------------------------------------------------
// Templates
// ---------------------------------------------------------------------------

int RX_obd_set_template_mode(RX_OBD *obd, int mode) {
  OBD_GET_OR_FAIL(obd);
  obd->template_mode = mode;
  return 0;
}

int RX_obd_inq_template_mode(RX_OBD *obd, int *mode) {
  if (mode) *mode = 0;
  OBD_GET_OR_FAIL(obd);
  if (mode) *mode = obd->template_mode;
  return 0;
}

int RX_obd_set_template_axis(RX_OBD *obd, float x, float y, float z) {
  OBD_GET_OR_FAIL(obd);
  float a[3] = {x, y, z};
  memcpy(obd->template_axis, a, sizeof a);
  float len2 = x * x + y * y + z * z;
  // A length of 1 needs no scaling and a length of 0 cannot be divided by, so both are copied as
  // given. For (0, 3, 4) the squared length is 25, so each part is divided by 5 and the unit axis
  // is (0, 0.6, 0.8).
  if (len2 == 1.0f || len2 == 0.0f) {
    memcpy(obd->template_unit_axis, a, sizeof a);
  } else {
    float len = std::sqrt(len2);
    for (int i = 0; i < 3; i++) obd->template_unit_axis[i] = a[i] / len;
  }
  return 0;
}

int RX_obd_set_template_position(RX_OBD *obd, float x, float y, float z) {
  OBD_GET_OR_FAIL(obd);
  obd->template_position[0] = x;
  obd->template_position[1] = y;
  obd->template_position[2] = z;
  return 0;
}

// ---------------------------------------------------------------------------
// Switch masks and attributes
// ---------------------------------------------------------------------------

int RX_obd_set_switch_masks(RX_OBD *obd, int count, int words_per_mask, const uint32_t *words) {
  OBD_GET_OR_FAIL(obd);
  return RXP_masks_set(&obd->switch_count, &obd->switch_words, &obd->switch_masks, count,
                       words_per_mask, words);
}

int RX_obd_set_switch_mask_index(RX_OBD *obd, int index) {
  OBD_GET_OR_FAIL(obd);
  // Refused before the store, so the previous index stays.
  if (index < 0) return -1;
  obd->switch_index = index;
  return 0;
}

int RX_obd_set_attribute(RX_OBD *obd, int kind, int value) {
  OBD_GET_OR_FAIL(obd);
  // Kinds 1 to 18 map to bits 0 to 17, so kind 5 is 1 << 4, or 0x10. A nonzero value sets the bit,
  // a negative one too.
  if (kind >= 1 && kind <= 18) {
    uint32_t bit = 1u << (kind - 1);
    if (value)
      obd->place.limit_bits |= bit;
    else
      obd->place.limit_bits &= ~bit;
    return 0;
  }
  if (kind == 19) {
    // An integer can only give the two ends: 7 becomes 1.0 and -3 becomes 0.0. Fractions need
    // RX_obd_set_attribute_float.
    obd->alpha_value = value < 0 ? 0.0f : value > 1 ? 1.0f : float(value);
    return 0;
  }
  if (kind == 20) {
    // Zero has a meaning in the check made by RX_obd_update: past the first child, a later sibling
    // with group 0 counts as a conflict.
    obd->lod_group = value;
    return 0;
  }
  return -1;
}

int RX_obd_set_attribute_float(RX_OBD *obd, int kind, float value) {
  OBD_GET_OR_FAIL(obd);
  // Handled before the conversion to int, which would turn 0.5 into 0.
  if (kind == 19) {
    obd->alpha_value = value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
    return 0;
  }
  // Out-of-range floats would make the conversion undefined.
  if (!(value > -2147483648.0f && value < 2147483648.0f)) value = 0.0f;
  // The conversion drops the fraction, so 0.7 for one of the bit kinds arrives as 0 and clears the
  // bit.
  return RX_obd_set_attribute(obd, kind, int(value));
}

// ---------------------------------------------------------------------------
// Counters
// ---------------------------------------------------------------------------

void RXP_obd_counts_up(RX_OBD *from, const int32_t *counts, int first, int last, int sign) {
  for (RX_OBD *p = from; p; p = p->parent)
    for (int k = first; k <= last; k++) p->total_counts[k] += sign * counts[k];
}

namespace {

// Starts at from itself, because a definition's total includes its own count.
void add_total(RX_OBD *from, int kind, int amount) {
  for (RX_OBD *p = from; p; p = p->parent) p->total_counts[kind] += amount;
}

}  // namespace

int RX_obd_add_count(RX_OBD *obd, int kind, int amount) {
  OBD_GET_OR_FAIL(obd);
  if (kind < 0 || kind >= RX_COUNT_KINDS) return -1;
  obd->own_counts[kind] += amount;
  add_total(obd, kind, amount);
  return 0;
}

int RX_obd_set_count(RX_OBD *obd, int kind, int value) {
  OBD_GET_OR_FAIL(obd);
  if (kind < 0 || kind >= RX_COUNT_KINDS) return -1;
  // The difference must be taken before own_counts is overwritten, or it would be 0. With an own
  // count of 5, a total of 12 and a new value of 8, the totals move by 3 and this one becomes 15.
  add_total(obd, kind, value - obd->own_counts[kind]);
  obd->own_counts[kind] = value;
  return 0;
}

int RX_obd_inq_count(RX_OBD *obd, int kind, int *value) {
  if (value) *value = 0;
  OBD_GET_OR_FAIL(obd);
  if (kind < 0 || kind >= RX_COUNT_KINDS) return -1;
  if (value) *value = obd->own_counts[kind];
  return 0;
}

int RX_obd_inq_total_count(RX_OBD *obd, int kind, int *value) {
  if (value) *value = 0;
  OBD_GET_OR_FAIL(obd);
  if (kind < 0 || kind >= RX_COUNT_KINDS) return -1;
  // Read directly, without walking the children, because changes were already carried up when they
  // were made.
  if (value) *value = obd->total_counts[kind];
  return 0;
}

int RX_obd_set_counts(RX_OBD *obd, const int *values) {
  OBD_GET_OR_FAIL(obd);
  if (!values) return -1;
  // The totals move first, while own_counts still holds the old values to compare with. The
  // caller's array must have RX_COUNT_KINDS entries.
  for (int k = 1; k < RX_COUNT_KINDS; k++) {
    int delta = k == 3 ? 1 - obd->own_counts[3] : values[k] - obd->own_counts[k];
    add_total(obd, k, delta);
  }
  for (int k = 0; k < RX_COUNT_KINDS; k++) obd->own_counts[k] = values[k];
  return 0;
}

int RX_obd_inq_counts(RX_OBD *obd, int *values) {
  if (values) memset(values, 0, sizeof(int) * RX_COUNT_KINDS);
  OBD_GET_OR_FAIL(obd);
  if (values) memcpy(values, obd->own_counts, sizeof(int) * RX_COUNT_KINDS);
  return 0;
}

int RXI_obd_merge_counts(RX_OBD *target, RX_OBD *source) {
  OBD_GET_OR_FAIL(target);
  // Unlike target, a null source is refused and does not stand for the open definition.
  if (!RXP_obd_ok(source)) return -1;
  for (int k = 1; k < RX_COUNT_KINDS; k++)
    if (k != 3) target->own_counts[k] += source->own_counts[k];
  target->own_counts[3] = 1;
  // Only the source's own counts are added, not those of its children, and the source keeps them.
  // For kind 2, own counts of 4 and 6 give the target 10, and the totals upward rise by 6.
  RXP_obd_counts_up(target, source->own_counts, 1, 9, 1);
  return 0;
}

int RXI_obd_clear_counts(RX_OBD *obd) {
  OBD_GET_OR_FAIL(obd);
  // Must come before the memset, which wipes the amounts to subtract. What the children
  // contributed stays: an own count of 7 in a total of 20 leaves 13.
  RXP_obd_counts_up(obd, obd->own_counts, 1, 9, -1);
  memset(obd->own_counts, 0, sizeof obd->own_counts);
  obd->own_counts[3] = 1;
  return 0;
}

// ---------------------------------------------------------------------------
// Spatial logic words
// ---------------------------------------------------------------------------

namespace {

// The loop covers siblings and the recursion goes one generation down, so the call depth follows
// the depth of the tree and not its width. Attach, detach and copy call the spatial logic only
// where this value is 1.
void spl_down(RX_OBD *d, int value) {
  for (; d; d = d->next) {
    d->spl_managed = value;
    spl_down(d->child, value);
  }
}

}  // namespace

int RX_obd_set_spl_state(RX_OBD *obd, int value) {
  OBD_GET_OR_FAIL(obd);
  spl_down(obd, value);
  return 0;
}

int RX_obd_inq_spl_state(RX_OBD *obd, int *value) {
  if (value) *value = 0;
  OBD_GET_OR_FAIL(obd);
  if (value) *value = obd->spl_managed;
  return 0;
}

// With the value 1, RX_obd_free tells the spatial logic before it frees the definition.
int RXI_obd_set_spl_registered(RX_OBD *obd, int value) {
  OBD_GET_OR_FAIL(obd);
  obd->spl_registered = value;
  return 0;
}
