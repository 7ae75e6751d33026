// Internals of the object database shared between its files.
#pragma once

#include <cstddef>
#include <cstring>

#include "r_public.h"
#include "rx_db_public.h"
#include "rx_rec_local.h"

// ---------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------

struct RXP_RootList {
  RX_RootNode *first, *last;
};

struct RXP_ObdState {
  RX_OBD *open;
  RX_OBD **open_stack;
  int open_depth, open_capacity;
  RXP_RootList roots;
  void *free_list;
  int template_state, template_fast;
  int env_afunction, env_afunction_read;
  RX_ClipStateFn clip_state_fn;
};

struct RXP_ObiState {
  RXP_RootList roots;
  void *free_list;
};

extern RXP_ObdState rxp_obd;
extern RXP_ObiState rxp_obi;

// Handle checks against the live-record registry.
inline bool RXP_obi_ok(const RX_OBI *obi) { return RXI_rec_is_live(obi, RX_TAG_OBI) != 0; }
inline bool RXP_scn_ok(const RX_SCN *scn) { return RXI_rec_is_live(scn, RX_TAG_SCN) != 0; }
// A null handle names the open definition; null when no valid definition.
RX_OBD *RXP_obd_get(RX_OBD *obd);
inline bool RXP_obd_ok(const RX_OBD *obd) { return RXI_rec_is_live(obd, RX_TAG_OBD) != 0; }

// Root lists.
void RXP_root_add(RXP_RootList *list, void *record, RX_RootNode **node_field);
void RXP_root_remove(RXP_RootList *list, RX_RootNode **node_field);

// Heap copies of texts.
char *RXP_strdup(const char *text);

// ---------------------------------------------------------------------------
// Placement and bounds shared by definitions and instances
// ---------------------------------------------------------------------------

void RXP_place_defaults(RX_Place *place);
void RXP_bound_defaults(RX_Bound *bound);
// Stores n components starting at axis first of vector v, then clamps them
// by the limit bits.
void RXP_place_store(RX_Place *place, int vector, int first, int n, const float *values);
void RXP_obd_mark_dirty(RX_OBD *obd);
void RXP_obi_mark_dirty(RX_OBI *obi);
void RXP_obd_local_matrix(const RX_OBD *obd, float *m);
// Rebuilds the instance's local matrix when dirty; returns it.
const float *RXP_obi_local_matrix(RX_OBI *obi);
void RXP_obi_world_matrix(RX_OBI *obi, float *m);
void RXP_obd_world_matrix(RX_OBD *obd, float *m);
void RXP_obd_compute_bound(RX_OBD *obd);
void RXP_obi_compute_bound(RX_OBI *obi);
int RXP_place_is_identity(const RX_Place *place);

// Counters up the parent chain for kinds first..last.
void RXP_obd_counts_up(RX_OBD *from, const int32_t *counts, int first, int last, int sign);
void RXP_obi_counts_up(RX_OBI *from, const int32_t *counts, int first, int last, int sign);

// ---------------------------------------------------------------------------
// Data blocks, data buffers and switch masks
// ---------------------------------------------------------------------------

// Sets a (size, pointer, caller-owned) block by the toolkit's rule.
void RXP_block_set(int32_t *size, void **block, int32_t *external, int new_size, void *pointer);
// Allocates the zeroed block on first inquiry.
void RXP_block_touch(int32_t size, void **block, int32_t *external);
void RXP_block_release(int32_t *size, void **block, int32_t *external);
// Callback data may be a callback list the toolkit made (is_list 1, owned):
// releasing frees the whole list.
void RXP_cbdata_release(int32_t *size, void **block, int32_t *external, int32_t *is_list);
// The block a copy gets: a list the toolkit made is cloned, a block present
// with a size above 0 is duplicated (both then owned by the toolkit), and
// anything else is shared as it is.
void RXP_block_dup(int32_t *size, void **block, int32_t *external, int32_t *is_list);
void RXP_data_free(RX_DataBufArray *array);
void RXP_data_copy(RX_DataBufArray *target, const RX_DataBufArray *source);
int RXP_masks_set(int32_t *count, int32_t *words, uint32_t **masks, int new_count,
                  int new_words, const uint32_t *values);
int RXP_masks_copy(int32_t *count, int32_t *words, uint32_t **masks, int src_count,
                   int src_words, const uint32_t *src);

// ---------------------------------------------------------------------------
// Display-list stacks
// ---------------------------------------------------------------------------

RX_DLS *RXP_dls_make();
void RXP_dls_push(RX_DLS *stack, uint32_t name, int owned);
void RXP_dls_pop(RX_DLS *stack);
void RXP_dls_ref(RX_DLS *stack);
void RXP_dls_release(RX_DLS *stack);
// Restarts the holder's stack: the same stack emptied when it was the last
// holder, else a new empty one.
RX_DLS *RXP_dls_restart(RX_DLS *stack);
void RXP_dls_array_add(RX_DLSArray *array, RX_DLS *stack);
void RXP_dls_array_release(RX_DLSArray *array);
// Fills the array from a stack and the extra stacks that go with it.
void RXP_dls_array_fill(RX_DLSArray *target, RX_DLS *stack, const RX_DLSArray *extra);
void RXP_dls_table_release();
// Definition lists: begin on creation and reopening, end on close.
void RXP_obd_list_begin(RX_OBD *obd);
void RXP_obd_list_end(RX_OBD *obd);

// ---------------------------------------------------------------------------
// Per-frame callback list
// ---------------------------------------------------------------------------

void RXP_cbl_enter(RX_OBI *obi);
void RXP_cbl_leave(RX_OBI *obi);
// Enters every instance of a subtree that has a callback, in tree order.
void RXP_cbl_enter_tree(RX_OBI *obi);
void RXP_cbl_leave_tree(RX_OBI *obi);

// ---------------------------------------------------------------------------
// Scene nodes, tracking
// ---------------------------------------------------------------------------

void RXP_scn_nodes_release();
void RXP_trk_release();

// ---------------------------------------------------------------------------
// Path lookup over either kind of tree
// ---------------------------------------------------------------------------

constexpr int RXP_PATH_MAX_COMPONENTS = 64;
struct RXP_PathSplit {
  int count;
  char parts[RXP_PATH_MAX_COMPONENTS][RX_NAME_SIZE];
};
// Splits a path at "/" and "\"; -1 for a null path or too many components.
int RXP_path_split(const char *path, RXP_PathSplit *out);

inline bool RXP_name_eq(const char *name, const char *component) {
  return strncmp(name, component, RX_NAME_SIZE - 1) == 0;
}

// Searches node and its later siblings; root_mode: the node is a root tried
// by the root-list lookup, so "__" names are matched there like any other.
template <typename T>
T *RXP_path_find(T *node, const RXP_PathSplit &path, int at, bool root_mode) {
  if (at >= path.count) return nullptr;
  for (T *n = node; n; n = root_mode ? nullptr : n->next) {
    if (!root_mode && n->name[0] == '_' && n->name[1] == '_') {
      if (T *r = RXP_path_find(n->child, path, at, false)) return r;
      continue;
    }
    const char *comp = path.parts[at];
    if (RXP_name_eq(n->name, comp)) {
      if (at + 1 == path.count) return n;
      if (T *r = RXP_path_find(n->child, path, at + 1, false)) return r;
      continue;
    }
    if (strcmp(comp, "...") == 0) {
      if (at + 1 == path.count) return n;
      if (RXP_name_eq(n->name, path.parts[at + 1])) {
        if (at + 2 == path.count) return n;
        if (T *r = RXP_path_find(n->child, path, at + 2, false)) return r;
        continue;
      }
      if (T *r = RXP_path_find(n->child, path, at, false)) return r;
    }
  }
  return nullptr;
}

// Path lookups shared by definitions and instances: below a node (a child
// path), or through the root list, where the first root that matches wins.
// The split is on the heap: it is large for a stack frame. The result is
// -1 only for a path that cannot be split; a path that names nothing gives
// 0 and a null match.
template <typename T>
int RXP_path_lookup_child(T *node, const char *path, T **out) {
  RXP_PathSplit *split = static_cast<RXP_PathSplit *>(R_malloc(sizeof(RXP_PathSplit)));
  int rc = RXP_path_split(path, split);
  if (rc == 0 && out) *out = RXP_path_find(node, *split, 0, false);
  R_free(split);
  return rc;
}

template <typename T>
int RXP_path_lookup_roots(const RXP_RootList &roots, const char *path, T **out) {
  RXP_PathSplit *split = static_cast<RXP_PathSplit *>(R_malloc(sizeof(RXP_PathSplit)));
  int rc = RXP_path_split(path, split);
  if (rc == 0) {
    for (RX_RootNode *n = roots.first; n; n = n->next) {
      if (T *r = RXP_path_find(static_cast<T *>(n->record), *split, 0, true)) {
        if (out) *out = r;
        break;
      }
    }
  }
  R_free(split);
  return rc;
}
