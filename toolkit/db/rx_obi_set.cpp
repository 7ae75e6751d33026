// Object instance settings: callbacks, data blocks, plain words, counters,
// spatial-logic words and the tracking list.

#include "rx_db_local.h"

// Reads and changes the settings of a live instance, with a handle check before the record is
// touched. Most setters just store a word, but callbacks, data blocks, counters and tracking carry
// rules of their own. Setting a callback enters or leaves the callback list only when it goes from
// none to some or back, so replacing one function by another keeps the instance's entry. Counts
// are held per instance and as subtree totals, and each change travels up the parent links. Global
// counts and the tracking list are shared by the whole process.
int RX_obi_set_callback(RX_OBI *obi, RX_ObiCallbackFn fn) {
  if (!RXP_obi_ok(obi)) return -1;
  RX_ObiCallbackFn old = obi->callback;
  obi->callback = fn;
  if (old && !fn) RXP_cbl_leave(obi);
  if (!old && fn) RXP_cbl_enter(obi);
  return 0;
}

int RX_obi_inq_callback(RX_OBI *obi, RX_ObiCallbackFn *fn) {
  if (fn) *fn = nullptr;
  if (!RXP_obi_ok(obi)) return -1;
  if (fn) *fn = obi->callback;
  return 0;
}

int RX_obi_set_callback_data(RX_OBI *obi, int size, void *data) {
  if (!RXP_obi_ok(obi)) return -1;
  // The old data may be a callback list, which a plain block set is not told about. Releasing it
  // through the list flag first leaves an empty slot for the new block.
  RXP_cbdata_release(&obi->cb_data_size, &obi->cb_data, &obi->cb_data_external,
                     &obi->cb_data_is_list);
  RXP_block_set(&obi->cb_data_size, &obi->cb_data, &obi->cb_data_external, size, data);
  return 0;
}

int RX_obi_inq_callback_data(RX_OBI *obi, int *size, void **data) {
  if (size) *size = 0;
  if (data) *data = nullptr;
  if (!RXP_obi_ok(obi)) return -1;
  // The touch is given the addresses of the block and its external flag and may change them, so
  // the pointer is read only afterwards.
  RXP_block_touch(obi->cb_data_size, &obi->cb_data, &obi->cb_data_external);
  if (size) *size = obi->cb_data_size;
  if (data) *data = obi->cb_data;
  return 0;
}

int RX_obi_set_user_data(RX_OBI *obi, int size, void *data) {
  if (!RXP_obi_ok(obi)) return -1;
  RXP_block_set(&obi->user_data_size, &obi->user_data, &obi->user_data_external, size, data);
  return 0;
}

int RX_obi_inq_user_data(RX_OBI *obi, int *size, void **data) {
  if (size) *size = 0;
  if (data) *data = nullptr;
  if (!RXP_obi_ok(obi)) return -1;
  RXP_block_touch(obi->user_data_size, &obi->user_data, &obi->user_data_external);
  if (size) *size = obi->user_data_size;
  if (data) *data = obi->user_data;
  return 0;
}

// Tells whether the block belongs to the caller (1) or to the instance (0). A bad handle also
// gives 0, so the return value has to be checked.
int RX_obi_inq_user_data_external(RX_OBI *obi, int *external) {
  if (external) *external = 0;
  if (!RXP_obi_ok(obi)) return -1;
  if (external) *external = obi->user_data_external;
  return 0;
}

int RX_obi_set_draw_callback(RX_OBI *obi, RX_ObiDrawFn fn) {
  if (!RXP_obi_ok(obi)) return -1;
  obi->pre_draw_cb = fn;
  return 0;
}

int RX_obi_set_post_draw_callback(RX_OBI *obi, RX_ObiDrawFn fn) {
  if (!RXP_obi_ok(obi)) return -1;
  obi->post_draw_cb = fn;
  return 0;
}

int RX_obi_set_name(RX_OBI *obi, const char *name) {
  if (!RXP_obi_ok(obi)) return -1;
  RXI_rec_set_name(obi->name, name);
  return 0;
}

int RX_obi_inq_name(RX_OBI *obi, char *name) {
  if (!RXP_obi_ok(obi)) {
    // The caller's buffer becomes an empty string on a bad handle, so it can be printed without
    // checking the result.
    if (name) name[0] = '\0';
    return -1;
  }
  RXI_rec_inq_name(obi->name, name);
  return 0;
}

// ---------------------------------------------------------------------------
// Plain words: one setter and one inquiry per field through a table-free
// pair of helpers.
// ---------------------------------------------------------------------------

namespace {

// Stores the value and nothing more: no range check and no dirty mark. A field whose change
// affects other state needs a setter of its own, as the callback does.
template <typename V>
int set_word(RX_OBI *obi, V RX_OBI::*field, V value) {
  if (!RXP_obi_ok(obi)) return -1;
  obi->*field = value;
  return 0;
}

// The last argument is what the caller receives on a bad handle. It is 0 or null for most fields
// but -1 for the sort class and rank.
template <typename V>
int inq_word(RX_OBI *obi, V RX_OBI::*field, V *out, V bad) {
  if (!RXP_obi_ok(obi)) {
    if (out) *out = bad;
    return -1;
  }
  if (out) *out = obi->*field;
  return 0;
}

}  // namespace

int RX_obi_set_state(RX_OBI *obi, int v) { return set_word<int32_t>(obi, &RX_OBI::state, v); }
int RX_obi_inq_state(RX_OBI *obi, int *v) { return inq_word<int32_t>(obi, &RX_OBI::state, v, 0); }
int RX_obi_set_draw_state(RX_OBI *obi, int v) {
  return set_word<int32_t>(obi, &RX_OBI::draw_state, v);
}
int RX_obi_inq_draw_state(RX_OBI *obi, int *v) {
  return inq_word<int32_t>(obi, &RX_OBI::draw_state, v, 0);
}
int RX_obi_set_sort_class(RX_OBI *obi, int v) {
  return set_word<int32_t>(obi, &RX_OBI::sort_class, v);
}
int RX_obi_inq_sort_class(RX_OBI *obi, int *v) {
  return inq_word<int32_t>(obi, &RX_OBI::sort_class, v, -1);
}
int RX_obi_set_sort_rank(RX_OBI *obi, int v) { return set_word<int32_t>(obi, &RX_OBI::sort_rank, v); }
int RX_obi_inq_sort_rank(RX_OBI *obi, int *v) {
  return inq_word<int32_t>(obi, &RX_OBI::sort_rank, v, -1);
}
int RX_obi_set_alpha_state(RX_OBI *obi, int v) {
  return set_word<int32_t>(obi, &RX_OBI::alpha_state, v);
}
int RX_obi_set_user_tag(RX_OBI *obi, int v) { return set_word<int32_t>(obi, &RX_OBI::user_tag, v); }
int RX_obi_inq_user_tag(RX_OBI *obi, int *v) {
  // The output stays untouched on a bad handle.
  if (!RXP_obi_ok(obi)) return -1;
  if (v) *v = obi->user_tag;
  return 0;
}
int RX_obi_inq_id(RX_OBI *obi, int *v) {
  if (!RXP_obi_ok(obi)) {
    if (v) *v = 0;
    return -1;
  }
  if (v) *v = int(obi->id);
  return 0;
}
int RX_obi_inq_lod_state(RX_OBI *obi, int *v) {
  return inq_word<int32_t>(obi, &RX_OBI::lod_state, v, 0);
}
int RX_obi_inq_lod_range(RX_OBI *obi, float *near_distance, float *far_distance) {
  // Both reads test the same handle, so the first result stands for both, and a bad handle sets
  // both distances to zero.
  int rc = inq_word<float>(obi, &RX_OBI::lod_near, near_distance, 0.0f);
  inq_word<float>(obi, &RX_OBI::lod_far, far_distance, 0.0f);
  return rc;
}
int RX_obi_set_surface(RX_OBI *obi, void *v) { return set_word<void *>(obi, &RX_OBI::surface, v); }
int RX_obi_inq_surface(RX_OBI *obi, void **v) {
  return inq_word<void *>(obi, &RX_OBI::surface, v, nullptr);
}
int RX_obi_inq_fade_state(RX_OBI *obi, int *v) {
  return inq_word<int32_t>(obi, &RX_OBI::fade_state, v, 0);
}
int RX_obi_inq_fade_range(RX_OBI *obi, float *range) {
  if (!RXP_obi_ok(obi)) return -1;
  // Copies the whole fade_range array, so the caller's buffer must be at least that large. On a
  // bad handle it is left untouched.
  if (range) memcpy(range, obi->fade_range, sizeof obi->fade_range);
  return 0;
}
int RX_obi_set_fade(RX_OBI *obi, float v) { return set_word<float>(obi, &RX_OBI::fade, v); }
int RX_obi_inq_draw_data(RX_OBI *obi, void **v) {
  return inq_word<void *>(obi, &RX_OBI::draw_data, v, nullptr);
}

int RX_obi_set_comment(RX_OBI *obi, const char *comment) {
  if (!RXP_obi_ok(obi)) return -1;
  R_free(obi->comment);
  // The instance keeps its own duplicate, so the caller may reuse its string; release_record frees
  // it with the instance.
  obi->comment = RXP_strdup(comment);
  return 0;
}

int RX_obi_set_switch_masks(RX_OBI *obi, int count, int words_per_mask, const uint32_t *words) {
  if (!RXP_obi_ok(obi)) return -1;
  return RXP_masks_set(&obi->switch_count, &obi->switch_words, &obi->switch_masks, count,
                       words_per_mask, words);
}

int RX_obi_set_switch_mask_index(RX_OBI *obi, int index) {
  // Negative indexes are refused. The index is not compared with the number of masks, so the two
  // may be set in either order.
  if (!RXP_obi_ok(obi) || index < 0) return -1;
  obi->switch_index = index;
  return 0;
}

// ---------------------------------------------------------------------------
// Spatial-logic words
// ---------------------------------------------------------------------------

namespace {

void spl_down(RX_OBI *o, int value) {
  for (; o; o = o->next) {
    o->spl_managed = value;
    spl_down(o->child, value);
  }
}

}  // namespace

int RX_obi_set_spl_state(RX_OBI *obi, int value) {
  if (!RXP_obi_ok(obi)) return -1;
  spl_down(obi, value);
  return 0;
}

int RX_obi_inq_spl_state(RX_OBI *obi, int *value) {
  return inq_word<int32_t>(obi, &RX_OBI::spl_managed, value, 0);
}

// RX_obi_free looks for exactly 1 here before it asks spatial logic to let go of the instance.
int RXI_obi_set_spl_registered(RX_OBI *obi, int value) {
  return set_word<int32_t>(obi, &RX_OBI::spl_registered, value);
}

// ---------------------------------------------------------------------------
// Counters
// ---------------------------------------------------------------------------

namespace {

// Process-wide counters fed by RX_obi_add_count with no instance; kinds 1 to
// 5 and 9 count, the others are ignored.
struct GlobalCounts {
  int32_t value[RX_COUNT_KINDS];
  int32_t running[RX_COUNT_KINDS];
};
GlobalCounts global_counts;
constexpr bool GLOBAL_KIND[RX_COUNT_KINDS] = {false, true, true, true,  true,
                                              true,  false, false, false, true};

// Adds to the node itself and to each ancestor, which keeps a total equal to the node's own count
// plus the totals of its children. The amount may be negative.
void add_total(RX_OBI *from, int kind, int amount) {
  for (RX_OBI *p = from; p; p = p->parent) p->total_counts[kind] += amount;
}

}  // namespace

// Moves a whole subtree's counts into or out of a chain of ancestors. The walk starts at the node
// passed in, so callers pass the parent and not the subtree's top. With a total of 5 for kind 2,
// attaching adds 5 to the parent and to each node above it, and detaching with sign -1 takes the
// same 5 away.
void RXP_obi_counts_up(RX_OBI *from, const int32_t *counts, int first, int last, int sign) {
  for (RX_OBI *p = from; p; p = p->parent)
    for (int k = first; k <= last; k++) p->total_counts[k] += sign * counts[k];
}

int RX_obi_add_count(RX_OBI *obi, int kind, int amount) {
  // The kind is checked before the instance because the global arrays are indexed with it too.
  if (kind < 0 || kind >= RX_COUNT_KINDS) return -1;
  if (!obi) {
    // With no instance, a kind that is not counted globally, such as 6, still returns 0 but
    // changes nothing.
    if (GLOBAL_KIND[kind]) {
      global_counts.value[kind] += amount;
      global_counts.running[kind] += amount;
    }
    return 0;
  }
  if (!RXP_obi_ok(obi)) return -1;
  obi->own_counts[kind] += amount;
  add_total(obi, kind, amount);
  return 0;
}

int RX_obi_set_count(RX_OBI *obi, int kind, int value) {
  if (!RXP_obi_ok(obi) || kind < 0 || kind >= RX_COUNT_KINDS) return -1;
  // Only the difference goes up the tree, and it must be taken before the own count is
  // overwritten. With an own count of 3 and a total of 10, setting 7 adds 4 and gives a total of
  // 14. In the other order the difference would be 0 and the totals would go stale.
  add_total(obi, kind, value - obi->own_counts[kind]);
  obi->own_counts[kind] = value;
  return 0;
}

int RX_obi_inq_count(RX_OBI *obi, int kind, int *value) {
  if (value) *value = 0;
  if (!RXP_obi_ok(obi) || kind < 0 || kind >= RX_COUNT_KINDS) return -1;
  if (value) *value = obi->own_counts[kind];
  return 0;
}

int RX_obi_inq_total_count(RX_OBI *obi, int kind, int *value) {
  if (value) *value = 0;
  if (!RXP_obi_ok(obi) || kind < 0 || kind >= RX_COUNT_KINDS) return -1;
  if (value) *value = obi->total_counts[kind];
  return 0;
}

int RXI_obi_inq_global_count(int kind, int *value, int *running_total) {
  if (value) *value = 0;
  if (running_total) *running_total = 0;
  if (kind < 0 || kind >= RX_COUNT_KINDS) return -1;
  if (value) *value = global_counts.value[kind];
  if (running_total) *running_total = global_counts.running[kind];
  return 0;
}

// ---------------------------------------------------------------------------
// Tracking list: {instance, id}. An entry counts only while the registry
// still holds the instance live with the same id, so a freed instance is
// gone at once, before its record is reused.
// ---------------------------------------------------------------------------

namespace {

// The id sits beside the pointer because records are reused: the same address may later hold
// another instance.
struct TrackEntry {
  RX_OBI *instance;
  uint32_t id;
  TrackEntry *next;
};

TrackEntry *track_first;

bool entry_live(const TrackEntry *e) {
  // The registry test must come first, so that the id is read only from a live record.
  return RXP_obi_ok(e->instance) && e->instance->id == e->id;
}

}  // namespace

int RXI_obi_track(RX_OBI *obi) {
  if (!RXP_obi_ok(obi)) return -1;
  // This check prevents duplicates and also drops a stale entry for the same address. If a record
  // with id 5 was freed and now holds id 9, the old entry is removed here and a new one with id 9
  // is added below.
  if (RXI_obi_is_tracked(obi)) return 0;
  TrackEntry *e = static_cast<TrackEntry *>(R_calloc(1, sizeof(TrackEntry)));
  e->instance = obi;
  e->id = obi->id;
  e->next = track_first;
  track_first = e;
  return 0;
}

// Matches on the address alone and does not check the handle, so it also works for an instance
// that has been freed. An instance that was not tracked is no error.
int RXI_obi_untrack(RX_OBI *obi) {
  // The cursor points at the link that leads to the entry, so removing the first entry needs no
  // special case. After a removal it stays put, since that link now leads to the next entry.
  for (TrackEntry **p = &track_first; *p;) {
    if ((*p)->instance == obi) {
      TrackEntry *e = *p;
      *p = e->next;
      R_free(e);
    } else {
      p = &(*p)->next;
    }
  }
  return 0;
}

int RXI_obi_is_tracked(RX_OBI *obi) {
  int found = 0;
  for (TrackEntry **p = &track_first; *p;) {
    TrackEntry *e = *p;
    if (e->instance == obi) {
      // A matching address is not enough, because the record may have been freed or reused since
      // it was tracked.
      if (entry_live(e)) {
        found = 1;
        break;
      }
      // The instance it named is gone: drop the entry on the way.
      *p = e->next;
      R_free(e);
      continue;
    }
    p = &e->next;
  }
  return found;
}

// Empties the list without looking at the instances, so it does not matter whether they are still
// live.
void RXP_trk_release() {
  while (track_first) {
    TrackEntry *e = track_first;
    track_first = e->next;
    R_free(e);
  }
}
