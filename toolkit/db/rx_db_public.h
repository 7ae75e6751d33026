// The object database: object definitions (models held as compiled display
// lists), object instances (placed copies of definition trees), scenes
// (ordered lists of instances), their placement, bounds, per-frame
// callbacks, callback lists and the spatial-logic hooks.
//
// Status convention: 0 success, -1 failure; outputs cleared on failure. A
// null definition handle means the open definition; instance and scene
// handles are never null. Handles are checked against the live-record
// registry, so a freed or foreign pointer is refused without being read.
#pragma once

#include <cstdint>
#include <cstdio>

#include "rx_public.h"

struct RX_OBD;
struct RX_OBI;
struct RX_SCN;

// ---------------------------------------------------------------------------
// Shared pieces of definitions and instances
// ---------------------------------------------------------------------------

constexpr int RX_COUNT_KINDS = 10;
constexpr float RX_FLT_BIG = 3.4028235e38f;

// Bound states.
enum { RX_BOUND_VALID = 0, RX_BOUND_UNBOUNDED = 1, RX_BOUND_EMPTY = 2 };

// Limit bits: position x min 0x1, x max 0x2, y 0x4/0x8, z 0x10/0x20; the
// rotation bits follow from 0x40, the scale bits from 0x1000.
enum { RX_PLACE_POSITION = 0, RX_PLACE_ROTATION = 1, RX_PLACE_SCALE = 2 };
constexpr uint32_t RX_limit_bit(int vector, int axis, int is_max) {
  return 1u << (vector * 6 + axis * 2 + is_max);
}

// Placement relative to the parent with per-axis limits. Index 0..2 of the
// limit arrays is position, rotation, scale.
struct RX_Place {
  float position[3];
  float rotation[3];  // radians about x, y, z
  float scale[3];
  float lim_min[3][3];
  float lim_max[3][3];
  int32_t lim_switch[3][3];
  uint32_t limit_bits;
};

// Own box, computed box of the subtree (in the record's frame), the dirty
// word and the level-of-detail centre and radius.
struct RX_Bound {
  float own_box[6];  // xmin, xmax, ymin, ymax, zmin, zmax
  int32_t own_state;
  float box[6];
  int32_t state;
  int32_t dirty;
  float lod_center[3];
  int32_t lod_center_auto;
  int32_t lod_radius_valid;
  float lod_radius;
};

// A stack of GL display-list names shared by reference count.
struct RX_DLS {
  RX_DLS *next, *prev;
  int32_t row;
  int32_t refs;
  int32_t top;  // -1 when empty
  int32_t capacity;
  uint32_t *lists;
};

struct RX_DLSArray {
  int32_t count, capacity;
  RX_DLS **stacks;
};

struct RX_DataBuf {
  int32_t allocated, used;
  void *block;
};

struct RX_DataBufArray {
  int32_t count, capacity;
  RX_DataBuf *entries;
};

// Node of a root list: {record, next, previous}.
struct RX_RootNode {
  void *record;
  RX_RootNode *next, *prev;
};

typedef int (*RX_ObiCallbackFn)(RX_OBI *instance, void *data);
typedef int (*RX_ObiDrawFn)(RX_OBI *instance, void *user_data);
typedef int (*RX_ObdInstanceHookFn)(RX_OBD *definition, RX_OBI *instance);
typedef int (*RX_ObdCopyHookFn)(RX_OBD *source, RX_OBD *copy);
typedef int (*RX_ObdFreeHookFn)(RX_OBD *definition);
typedef int (*RX_ObiCopyHookFn)(RX_OBI *source, RX_OBI *copy);
typedef int (*RX_ObiFreeHookFn)(RX_OBI *instance);

// ---------------------------------------------------------------------------
// Object definition
// ---------------------------------------------------------------------------

struct RX_OBD {
  uint32_t tag, id;
  char name[RX_NAME_SIZE];
  RX_ObiCallbackFn update_cb;
  int32_t cb_data_size;
  void *cb_data;
  int32_t cb_data_external;
  int32_t cb_data_is_list;  // the callback data is a callback list the toolkit made
  RX_ObiDrawFn pre_draw_cb;
  RX_ObiDrawFn post_draw_cb;
  int32_t user_data_size;
  void *user_data;
  int32_t user_data_external;
  int32_t draw_all_children;
  int32_t lod_state;
  float lod_near, lod_far;
  int32_t lod_adapt;
  float lod_adapt_rate, lod_adapt_min;
  int32_t bound_auto_update;
  int32_t alpha_state, alpha_method;
  float alpha_value;
  int32_t deferred;
  int32_t draw_state;
  int32_t sort_rank;
  int32_t sort_class;
  int32_t template_mode;
  float template_axis[3], template_unit_axis[3], template_position[3];
  int32_t shared_template_off;
  RX_OBD *next, *prev, *child, *last_child, *parent;
  int32_t lod_group;
  int32_t own_counts[RX_COUNT_KINDS];
  int32_t total_counts[RX_COUNT_KINDS];
  char *comment;
  RX_Place place;
  RX_Bound bound;
  float origin_offset[3];
  int32_t origin_offset_set;
  RX_RootNode *root_node;
  void *surface;
  int32_t user_tag;
  float scale_factor;
  int32_t list_count, list_drop_threshold;
  RX_DLS *stack;
  RX_DLSArray extra;
  RX_DLS *override_stack;
  RX_ObdInstanceHookFn instance_hook;
  RX_ObdCopyHookFn copy_hook;
  RX_ObiCopyHookFn instance_copy_hook;
  RX_ObdFreeHookFn free_hook;
  RX_ObiFreeHookFn instance_free_hook;
  int32_t draw_word;
  RX_DataBufArray data;
  int32_t switch_index, switch_count, switch_words;
  uint32_t *switch_masks;
  int32_t spl_managed, spl_registered;
  int32_t import_flag;  // the importer's word (the Wavefront reader: faces drawn here)
};

// ---------------------------------------------------------------------------
// Object instance
// ---------------------------------------------------------------------------

struct RX_OBI {
  uint32_t tag, id;
  char name[RX_NAME_SIZE];
  RX_OBD *definition;
  uint32_t definition_id;  // the definition is gone once its id differs
  RX_ObiCallbackFn callback;
  int32_t cb_data_size;
  void *cb_data;
  int32_t cb_data_external;
  int32_t cb_data_is_list;  // the callback data is a callback list the instance owns
  RX_ObiDrawFn pre_draw_cb;
  RX_ObiDrawFn post_draw_cb;
  int32_t user_data_size;
  void *user_data;
  int32_t user_data_external;
  RX_OBI *cb_prev, *cb_next;
  int32_t cb_listed;
  int32_t scene_count;  // scene nodes that hold the instance
  int32_t state;
  int32_t draw_state;
  int32_t sort_rank;
  int32_t sort_class;
  RX_Place place;
  RX_Bound bound;
  float origin_offset[3];
  int32_t origin_offset_set;
  int32_t identity;
  float matrix[16];
  int32_t matrix_dirty;
  int32_t template_mode;
  float template_axis[3], template_unit_axis[3], template_position[3];
  int32_t shared_template_off;
  int32_t shared_template_use, shared_template_flag;
  int32_t draw_all_children;
  int32_t lod_state;
  float lod_near, lod_far;
  int32_t lod_adapt;
  float lod_adapt_rate, lod_adapt_min, lod_adapt_factor;
  int32_t bound_auto_update;
  int32_t alpha_state, alpha_method;
  float alpha_value;
  int32_t deferred, lod_group;
  int32_t fade_state;
  float fade_range[3];
  float fade;
  RX_OBI *next, *prev, *child, *last_child, *parent;
  int32_t own_counts[RX_COUNT_KINDS];
  int32_t total_counts[RX_COUNT_KINDS];
  char *comment;
  RX_RootNode *root_node;
  void *surface;
  int32_t user_tag;
  float scale_factor;
  RX_DLS *stack;
  RX_DLSArray extra;
  RX_DLS *override_stack;
  void *draw_data;
  RX_ObiCopyHookFn instance_copy_hook;
  RX_ObiFreeHookFn instance_free_hook;
  int32_t draw_word;
  RX_DataBufArray data;
  int32_t switch_index, switch_count, switch_words;
  uint32_t *switch_masks;
  int32_t spl_managed, spl_registered;
};

// ---------------------------------------------------------------------------
// Scenes
// ---------------------------------------------------------------------------

// Object node: the instance with the id it had when added.
struct RX_SCNNode {
  RX_OBI *instance;
  uint32_t instance_id;
  RX_SCNNode *next, *prev;
  int32_t managed;
};

// Light node: the light with the id it had when added (0 for a pointer the
// record registry does not know).
struct RX_SCNLight {
  RX_SCNLight *next;
  void *light;
  RX_SCNLight *prev;
  uint32_t light_id;
};

struct RX_SCN {
  uint32_t tag, id;
  char name[RX_NAME_SIZE];
  RX_SCNNode *first, *last;
  RX_SCNLight *light_first, *light_last;
  void *fog;
  uint32_t fog_id;  // as a light node's id
  RX_SCN *next, *prev;
  void *spl_data;
  // The node a walk of this scene goes on with; removing that node moves it
  // on, so callbacks run by the walk may remove any instance of the scene.
  RX_SCNNode *walk_next;
};

// ---------------------------------------------------------------------------
// Callback nodes and lists, paths
// ---------------------------------------------------------------------------

typedef int (*RX_CbnFn)(void *object, void *data);

struct RX_CBN_REC {
  uint32_t tag, id;
  char name[RX_NAME_SIZE];
  RX_CbnFn callback;
  int32_t data_size;
  void *data;
  int32_t priority;
  RX_CBN_REC *next, *prev;
  int32_t data_kind;  // RX_CBN_DATA_*: who frees the data with the node
  RX_ObiCallbackFn obi_callback;  // a definition's own update callback, wrapped
};

enum { RX_CBN_DATA_BORROWED = 0, RX_CBN_DATA_OWNED = 1, RX_CBN_DATA_OWNED_PATH = 2 };

struct RX_CBD_REC {
  uint32_t tag, id;
  RX_CBN_REC *first, *last;
};

struct RX_PAT;  // the path record (rx_pat_local.h)

// ---------------------------------------------------------------------------
// Module start-up and shutdown
// ---------------------------------------------------------------------------

int RXI_obd_init();
int RXI_obd_free_all();
int RXI_obi_free_all();
// Returns the free lists, the open stack and the reference table to the heap.
int RXI_obd_release_all();
int RXI_scn_init();
int RXI_scn_free_all();
// The GL library's clipper switch found at start-up (null when absent).
typedef int (*RX_ClipStateFn)(int state);
RX_ClipStateFn RXI_obd_inq_clip_state_fn();
int RXI_obd_inq_env_afunction();
int RXI_obd_inq_template_switches(int *state, int *fast);

// ---------------------------------------------------------------------------
// Object definitions
// ---------------------------------------------------------------------------

int RX_obd_create(RX_OBD **out);
int RX_obd_open(const char *name, RX_OBD **out);
RX_OBD *RXI_obd_open_new();
int RX_obd_close(RX_OBD *obd);
int RX_obd_close_current();
// The open definition (null when none).
void *RXI_obd_inq_open(int flag);
int RX_obd_attach_child(RX_OBD *parent, RX_OBD *child);
int RX_obd_detach_child(RX_OBD *obd);
int RX_obd_inq_parent(RX_OBD *obd, RX_OBD **out);
int RX_obd_inq_child(RX_OBD *obd, RX_OBD **out);
int RX_obd_inq_sibling(RX_OBD *obd, RX_OBD **out);
int RX_obd_inq_by_name(const char *path, RX_OBD **out);
int RX_obd_find_child(RX_OBD *obd, const char *path, RX_OBD **out);
int RX_obd_inq_first(RX_OBD **out);
int RX_obd_inq_next(RX_OBD *obd, RX_OBD **out);
int RX_obd_free(RX_OBD *obd);
int RX_obd_copy(RX_OBD *obd, RX_OBD **out);
int RX_obd_update(RX_OBD *obd);

int RX_obd_set_name(RX_OBD *obd, const char *name);
int RX_obd_inq_name(RX_OBD *obd, char *name);
int RX_obd_set_comment(RX_OBD *obd, const char *comment);
int RX_obd_inq_comment(RX_OBD *obd, const char **comment);
int RX_obd_set_update_callback(RX_OBD *obd, RX_ObiCallbackFn fn);
int RX_obd_inq_update_callback(RX_OBD *obd, RX_ObiCallbackFn *fn);
int RX_obd_set_draw_callback(RX_OBD *obd, RX_ObiDrawFn fn);
int RX_obd_inq_draw_callback(RX_OBD *obd, RX_ObiDrawFn *fn);
int RX_obd_set_post_draw_callback(RX_OBD *obd, RX_ObiDrawFn fn);
int RX_obd_inq_post_draw_callback(RX_OBD *obd, RX_ObiDrawFn *fn);
int RX_obd_set_user_data(RX_OBD *obd, int size, void *data);
int RX_obd_inq_user_data(RX_OBD *obd, int *size, void **data);
int RX_obd_set_user_data2(RX_OBD *obd, int size, void *data);
int RX_obd_inq_user_data2(RX_OBD *obd, int *size, void **data);
int RX_obd_inq_user_data2_external(RX_OBD *obd, int *external);
int RX_obd_set_hooks(RX_OBD *obd, RX_ObdInstanceHookFn instance_hook, RX_ObdCopyHookFn copy_hook,
                     RX_ObdFreeHookFn free_hook, RX_ObiCopyHookFn instance_copy_hook,
                     RX_ObiFreeHookFn instance_free_hook);
int RX_obd_set_draw_all_children(RX_OBD *obd, int state);
int RX_obd_inq_draw_all_children(RX_OBD *obd, int *state);
int RX_obd_set_lod_state(RX_OBD *obd, int state);
int RX_obd_inq_lod_state(RX_OBD *obd, int *state);
int RX_obd_set_lod_range(RX_OBD *obd, float near_distance, float far_distance);
int RX_obd_inq_lod_range(RX_OBD *obd, float *near_distance, float *far_distance);
int RX_obd_set_alpha_state(RX_OBD *obd, int state);
int RX_obd_set_alpha_method(RX_OBD *obd, int method);
int RX_obd_set_sort_class(RX_OBD *obd, int sort_class);
int RX_obd_inq_sort_class(RX_OBD *obd, int *sort_class);
int RX_obd_set_sort_rank(RX_OBD *obd, int rank);
int RX_obd_set_surface(RX_OBD *obd, void *surface);
int RX_obd_inq_surface(RX_OBD *obd, void **surface);
int RX_obd_set_user_tag(RX_OBD *obd, int tag);
// The word an importer leaves on each definition it makes (the Wavefront
// reader: the number of faces drawn directly in it); 0 until set.
int obdSetImportFlag(RX_OBD *obd, int value);
int obdInqImportFlag(RX_OBD *obd, int *value);
int RX_obd_set_template_mode(RX_OBD *obd, int mode);
int RX_obd_inq_template_mode(RX_OBD *obd, int *mode);
int RX_obd_set_template_axis(RX_OBD *obd, float x, float y, float z);
int RX_obd_set_template_position(RX_OBD *obd, float x, float y, float z);
int RX_obd_set_switch_masks(RX_OBD *obd, int count, int words_per_mask, const uint32_t *words);
int RX_obd_set_switch_mask_index(RX_OBD *obd, int index);
int RX_obd_set_attribute(RX_OBD *obd, int kind, int value);
int RX_obd_set_attribute_float(RX_OBD *obd, int kind, float value);
int RX_obd_add_count(RX_OBD *obd, int kind, int amount);
int RX_obd_set_count(RX_OBD *obd, int kind, int value);
int RX_obd_inq_count(RX_OBD *obd, int kind, int *value);
int RX_obd_inq_total_count(RX_OBD *obd, int kind, int *value);
int RX_obd_set_counts(RX_OBD *obd, const int *values);
int RX_obd_inq_counts(RX_OBD *obd, int *values);
int RXI_obd_merge_counts(RX_OBD *target, RX_OBD *source);
int RXI_obd_clear_counts(RX_OBD *obd);
int RX_obd_set_spl_state(RX_OBD *obd, int value);
int RX_obd_inq_spl_state(RX_OBD *obd, int *value);
int RXI_obd_set_spl_registered(RX_OBD *obd, int value);

// Placement and limits.
int RX_obd_set_position(RX_OBD *obd, float x, float y, float z);
int RX_obd_set_rotation(RX_OBD *obd, float x, float y, float z);
int RX_obd_set_scale(RX_OBD *obd, float x, float y, float z);
int RX_obd_inq_position(RX_OBD *obd, float *xyz);
int RX_obd_inq_rotation(RX_OBD *obd, float *xyz);
int RX_obd_inq_scale(RX_OBD *obd, float *xyz);
int RX_obd_set_position_min(RX_OBD *obd, float x, float y, float z);
int RX_obd_set_position_max(RX_OBD *obd, float x, float y, float z);
int RX_obd_set_position_limit_state(RX_OBD *obd, int x, int y, int z);
int RX_obd_set_rotation_min(RX_OBD *obd, float x, float y, float z);
int RX_obd_set_rotation_max(RX_OBD *obd, float x, float y, float z);
int RX_obd_set_rotation_limit_state(RX_OBD *obd, int x, int y, int z);
int RX_obd_set_scale_min(RX_OBD *obd, float x, float y, float z);
int RX_obd_set_scale_max(RX_OBD *obd, float x, float y, float z);
int RX_obd_set_scale_limit_state(RX_OBD *obd, int x, int y, int z);
int RX_obd_set_origin_offset(RX_OBD *obd, float x, float y, float z);
int RXI_obd_inq_matrix(RX_OBD *obd, float *m);
int RXI_obd_inq_matrix_world(RX_OBD *obd, float *m);
int RXI_obd_inq_world_transform(RX_OBD *obd, float *scale, float *rotation, float *position);

// Bounds.
int RX_obd_set_bound(RX_OBD *obd, const float *box);
int RX_obd_set_bound_state(RX_OBD *obd, int state);
int RX_obd_inq_bound_state(RX_OBD *obd, int *state);
int RX_obd_inq_bound(RX_OBD *obd, float *box, int *state);
int RX_obd_inq_bound_computed(RX_OBD *obd, float *box, int *state);
int RX_obd_set_lod_center(RX_OBD *obd, float x, float y, float z);
int RX_obd_inq_lod_center(RX_OBD *obd, float *xyz, int *automatic);
int RX_obd_inq_lod_radius(RX_OBD *obd, float *radius, int *valid);

// Display lists and data buffers.
int RXI_obd_append_items(RX_OBD *target, RX_OBD *source);
int RXI_obd_copy_items(RX_OBD *target, RX_OBD *source);
int RXI_obd_inq_current_item(RX_OBD *obd, uint32_t *name);
int RXI_obd_rebuild_display_list(RX_OBD *obd);
int RXI_obd_set_list_drop_threshold(RX_OBD *obd, int threshold);
int RXI_obd_append_data(RX_OBD *obd, int size, void *data, int length, int *index);
int RXI_obd_append_string(RX_OBD *obd, int size, const void *data, int *index);
int RXI_obd_inq_data(RX_OBD *obd, int index, int *size, void **data);
int RXI_obd_inq_data_count(RX_OBD *obd, int *count);
int RXI_obd_remove_data(RX_OBD *obd, int index);
int RXI_obd_set_override_list(RX_OBD *obd, uint32_t name, int owned);
// The reference count and owned bit the table holds for a list name.
int RXI_dls_inq_refs(uint32_t name, int *count, int *owned);

// ---------------------------------------------------------------------------
// Object instances
// ---------------------------------------------------------------------------

int RX_obi_instance(RX_OBD *obd, RX_OBI **out);
int RX_obi_instance_by_name(const char *path, RX_OBI **out);
int RX_obi_attach_child(RX_OBI *parent, RX_OBI *child);
int RX_obi_detach(RX_OBI *obi);
int RX_obi_inq_parent(RX_OBI *obi, RX_OBI **out);
int RX_obi_inq_child(RX_OBI *obi, RX_OBI **out);
int RX_obi_inq_sibling(RX_OBI *obi, RX_OBI **out);
int RX_obi_inq_root(RX_OBI *obi, RX_OBI **out);
int RX_obi_inq_definition(RX_OBI *obi, RX_OBD **out);
int RX_obi_inq_first(RX_OBI **out);
int RX_obi_inq_next(RX_OBI *obi, RX_OBI **out);
int RX_obi_inq_by_name(const char *path, RX_OBI **out);
int RX_obi_find_child(RX_OBI *obi, const char *path, RX_OBI **out);
int RX_obi_free(RX_OBI *obi);
int RX_obi_copy(RX_OBI *obi, RX_OBI **out);

int RX_obi_set_callback(RX_OBI *obi, RX_ObiCallbackFn fn);
int RX_obi_inq_callback(RX_OBI *obi, RX_ObiCallbackFn *fn);
int RX_obi_set_callback_data(RX_OBI *obi, int size, void *data);
int RX_obi_inq_callback_data(RX_OBI *obi, int *size, void **data);
int RX_obi_set_user_data(RX_OBI *obi, int size, void *data);
int RX_obi_inq_user_data(RX_OBI *obi, int *size, void **data);
int RX_obi_inq_user_data_external(RX_OBI *obi, int *external);
int RX_obi_set_draw_callback(RX_OBI *obi, RX_ObiDrawFn fn);
int RX_obi_set_post_draw_callback(RX_OBI *obi, RX_ObiDrawFn fn);
int RX_obi_set_name(RX_OBI *obi, const char *name);
int RX_obi_inq_name(RX_OBI *obi, char *name);
int RX_obi_set_state(RX_OBI *obi, int state);
int RX_obi_inq_state(RX_OBI *obi, int *state);
int RX_obi_set_draw_state(RX_OBI *obi, int state);
int RX_obi_inq_draw_state(RX_OBI *obi, int *state);
int RX_obi_set_sort_class(RX_OBI *obi, int sort_class);
int RX_obi_inq_sort_class(RX_OBI *obi, int *sort_class);
int RX_obi_set_sort_rank(RX_OBI *obi, int rank);
int RX_obi_inq_sort_rank(RX_OBI *obi, int *rank);
int RX_obi_set_alpha_state(RX_OBI *obi, int state);
int RX_obi_set_user_tag(RX_OBI *obi, int tag);
int RX_obi_inq_user_tag(RX_OBI *obi, int *tag);
int RX_obi_inq_id(RX_OBI *obi, int *id);
int RX_obi_inq_lod_state(RX_OBI *obi, int *state);
int RX_obi_inq_lod_range(RX_OBI *obi, float *near_distance, float *far_distance);
int RX_obi_set_surface(RX_OBI *obi, void *surface);
int RX_obi_inq_surface(RX_OBI *obi, void **surface);
int RX_obi_inq_fade_state(RX_OBI *obi, int *state);
int RX_obi_inq_fade_range(RX_OBI *obi, float *range);
int RX_obi_set_fade(RX_OBI *obi, float scale);
int RX_obi_inq_draw_data(RX_OBI *obi, void **data);
int RX_obi_set_comment(RX_OBI *obi, const char *comment);
int RX_obi_set_switch_masks(RX_OBI *obi, int count, int words_per_mask, const uint32_t *words);
int RX_obi_set_switch_mask_index(RX_OBI *obi, int index);
int RX_obi_set_spl_state(RX_OBI *obi, int value);
int RX_obi_inq_spl_state(RX_OBI *obi, int *value);
int RXI_obi_set_spl_registered(RX_OBI *obi, int value);
int RX_obi_add_count(RX_OBI *obi, int kind, int amount);
int RX_obi_set_count(RX_OBI *obi, int kind, int value);
int RX_obi_inq_count(RX_OBI *obi, int kind, int *value);
int RX_obi_inq_total_count(RX_OBI *obi, int kind, int *value);
// The process-wide counters that RX_obi_add_count feeds with a null instance.
int RXI_obi_inq_global_count(int kind, int *value, int *running_total);

// Tracking: whether an instance seen earlier still exists.
int RXI_obi_track(RX_OBI *obi);
int RXI_obi_untrack(RX_OBI *obi);
// 1 when the tracking list holds the instance with its current id, else 0.
int RXI_obi_is_tracked(RX_OBI *obi);

// Placement.
int RX_obi_set_position(RX_OBI *obi, float x, float y, float z);
int RX_obi_set_rotation(RX_OBI *obi, float x, float y, float z);
int RX_obi_set_scale(RX_OBI *obi, float x, float y, float z);
int RX_obi_set_position_x(RX_OBI *obi, float v);
int RX_obi_set_position_y(RX_OBI *obi, float v);
int RX_obi_set_position_z(RX_OBI *obi, float v);
int RX_obi_set_rotation_x(RX_OBI *obi, float v);
int RX_obi_set_rotation_y(RX_OBI *obi, float v);
int RX_obi_set_rotation_z(RX_OBI *obi, float v);
int RX_obi_inq_position(RX_OBI *obi, float *xyz);
int RX_obi_inq_rotation(RX_OBI *obi, float *xyz);
int RX_obi_inq_scale(RX_OBI *obi, float *xyz);
int RX_obi_inq_position_x(RX_OBI *obi, float *v);
int RX_obi_inq_position_y(RX_OBI *obi, float *v);
int RX_obi_inq_position_z(RX_OBI *obi, float *v);
int RX_obi_inq_rotation_x(RX_OBI *obi, float *v);
int RX_obi_inq_rotation_y(RX_OBI *obi, float *v);
int RX_obi_inq_rotation_z(RX_OBI *obi, float *v);
int RX_obi_set_origin_offset(RX_OBI *obi, float x, float y, float z);
int RX_obi_inq_origin_offset(RX_OBI *obi, float *xyz);
int RX_obi_inq_matrix(RX_OBI *obi, float *m);
int RX_obi_inq_matrix_world(RX_OBI *obi, float *m);
int RX_obi_inq_world_transform(RX_OBI *obi, float *scale, float *rotation, float *position);
int RX_obi_inq_world_placement(RX_OBI *obi, float *rotation, float *position);
int RX_obi_inq_world_transform_all(RX_OBI *obi, float *scale, float *rotation, float *position);

// Bounds.
int RX_obi_set_bound(RX_OBI *obi, const float *box);
int RX_obi_set_bound_state(RX_OBI *obi, int state);
int RX_obi_inq_bound_cached(RX_OBI *obi, float *box, int *state);
int RX_obi_inq_bound(RX_OBI *obi, float *box, int *state);
int RX_obi_inq_bound_world(RX_OBI *obi, float *box, int *state);
int RX_obi_inq_bound_planes(RX_OBI *obi, float *planes);
int RX_obi_inq_bound_planes_cached(RX_OBI *obi, float *planes);
int RX_obi_set_lod_center(RX_OBI *obi, float x, float y, float z);
int RX_obi_inq_lod_center(RX_OBI *obi, float *xyz, int *automatic);
int RX_obi_inq_lod_radius(RX_OBI *obi, float *radius, int *valid);
int RX_box_to_planes(const float *box, float *planes);

// Display lists for the draw pass.
int RXK_obi_inq_list_prl(RX_OBI *obi, uint32_t *name);

// Per-frame callbacks: run every instance's callback once, in tree order.
int RXI_obi_run_callbacks();
int RXI_obi_frame_callbacks();
// The first instance of the callback list and the next after one (tests,
// diagnostics).
RX_OBI *RXI_obi_inq_first_callback();
RX_OBI *RXI_obi_inq_last_callback();
RX_OBI *RXI_obi_inq_next_callback(RX_OBI *obi);

// ---------------------------------------------------------------------------
// Scenes
// ---------------------------------------------------------------------------

int RX_scn_create(RX_SCN **out);
int RX_scn_free(RX_SCN *scn);
int RX_scn_add_object(RX_SCN *scn, RX_OBI *obi);
int RX_scn_add_light(RX_SCN *scn, void *light);
int RX_scn_set_fog(RX_SCN *scn, void *fog);
// A fog freed since it was set reads as none.
int RX_scn_inq_fog(RX_SCN *scn, void **fog);
int RX_scn_set_name(RX_SCN *scn, const char *name);
int RX_scn_inq_name(RX_SCN *scn, char *name);
int RXI_scn_set_user_data(RX_SCN *scn, void *data);
int RXI_scn_inq_user_data(RX_SCN *scn, void **data);
int RX_scn_inq_first(RX_SCN **out);
int RX_scn_inq_next(RX_SCN *scn, RX_SCN **out);
int RX_scn_inq_first_node(RX_SCN *scn, RX_SCNNode **out);
// The raw light list; read each node's light through RXI_scn_light_inq.
int RX_scn_inq_light_list(RX_SCN *scn, RX_SCNLight **out);
// The node's light, or null when that light has been freed since it was
// added (whatever record now lives at its address).
void *RXI_scn_light_inq(const RX_SCNLight *node);
int RX_scn_inq_first_object(RX_SCN *scn, RX_OBI **out);
int RX_scn_inq_next_object(RX_SCN *scn, RX_OBI *obi, RX_OBI **out);
int RXI_scn_contains(RX_SCN *scn, RX_OBI *obi, int *flag);
int RXI_scn_add_to_scenes_of(RX_OBI *obi, RX_OBI *other);
int RXI_scn_remove_node(RX_SCN *scn, RX_SCNNode *node);
int RXI_scn_remove_instance(RX_OBI *obi);
int RXI_scn_remove_all(RX_SCN *scn);
// The light validity test the scenes use; the light module installs it.
typedef int (*RX_LightValidFn)(void *light);
int RXI_scn_set_light_validator(RX_LightValidFn fn);

// ---------------------------------------------------------------------------
// Spatial logic hooks
// ---------------------------------------------------------------------------

int RX_spl_create_from_obd(void *definition, const char *file);
// Marks an imported definition tree as managed by spatial logic.
int RXI_obd_set_spl_managed(void *definition);
int RXI_spl_import(RX_ImportRequest *request, RX_ImportStatus *status);
int RXI_spl_obd_attach_child(RX_OBD *parent, RX_OBD *child);
int RXI_spl_obi_attach_child(RX_OBI *parent, RX_OBI *child);
void *RXI_spl_obi_changed_xform(RX_OBI *obi);
int RXI_spl_obd_copy(RX_OBD *source, RX_OBD *copy);
int RXI_spl_obi_copy(RX_OBI *source, RX_OBI *copy);
int RXI_spl_obd_detach_child(RX_OBD *child);
int RXI_spl_obi_detach_child(RX_OBI *child);
int RXI_spl_free_scene(RX_SCN *scn);
int RXI_spl_free_obd(RX_OBD *obd);
int RXI_spl_free_obi(RX_OBI *obi);
int RXI_spl_obi_instance(RX_OBD *obd, RX_OBI *obi);
int RXI_spl_scene_process(void *channel);
int RXI_spl_scn_object_add(RX_SCN *scn, RX_OBI *obi);
int RXI_spl_scn_object_remove(RX_SCN *scn, RX_OBI *obi);
int RXI_spl_inq_managed_count(int *count);
// The channel's scene, for the per-channel hook; the channel module installs it.
typedef int (*RX_ChnSceneFn)(void *channel, RX_SCN **scene);
int RXI_spl_set_channel_scene_fn(RX_ChnSceneFn fn);

// ---------------------------------------------------------------------------
// Printing, path names, level-of-detail load settings
// ---------------------------------------------------------------------------

enum {
  RX_PRINT_ADDRESS = 1,
  RX_PRINT_NAME = 2,
  RX_PRINT_POSITION = 4,
  RX_PRINT_ROTATION = 8,
  RX_PRINT_LOD = 16,
};

int RX_obi_print_tree(FILE *stream, RX_OBI *obi, int flags);
int RX_obd_print_tree(FILE *stream, RX_OBD *obd, int flags);
int RX_obd_print_callbacks(RX_OBD *obd);
int RX_obi_print_callbacks(RX_OBI *obi);
int RX_obi_inq_path_name(RX_OBI *obi, int size, char *buffer, int *length);
int RXI_obi_print_path(FILE *stream, RX_OBI *obi);
int RXI_obi_print_path(RX_OBI *obi);
int RX_sys_set_lod_load_state(int state);
int RX_sys_set_lod_load_scale(float scale);
int RX_sys_inq_lod_load(int *state, float *scale);

// ---------------------------------------------------------------------------
// Callback nodes and callback lists
// ---------------------------------------------------------------------------

int RX_CBN(RX_CBN_REC **out);
int RXI_cbn_set_callback(RX_CBN_REC *node, RX_CbnFn fn);
int RXI_cbn_set_data(RX_CBN_REC *node, int size, void *data);
int RXI_cbn_set_priority(RX_CBN_REC *node, int priority);
int RX_CBD(RX_CBD_REC **out);
int RXI_cbd_insert(RX_CBD_REC *list, RX_CBN_REC *node);
int RXI_cbn_attach(RX_OBD *obd, RX_CBN_REC *node);
int RXI_cbd_dispatch(void *object, void *list);
// The dispatcher in the form of an instance's per-frame callback.
int RXI_cbd_dispatch_obi(RX_OBI *instance, void *list);
// 1 when the pointer is a live callback list.
int RXI_cbd_is_list(const void *pointer);
// Frees a list, its nodes and the nodes' data; paths among the data are
// deleted (unlinked from the path list first).
int RXI_cbd_free(RX_CBD_REC *list);
// A new list for an instance: path nodes get path copies, other nodes copies
// of their data blocks.
RX_CBD_REC *RXI_cbd_clone(RX_CBD_REC *source);

// ---------------------------------------------------------------------------
// Paths: the record operations the object database needs
// ---------------------------------------------------------------------------

int RXU_pat_inq_size(int *size);
int RXU_pat_inq_is_path(const void *record, int *flag);
int RXI_pat_copy(RX_PAT *path, RX_PAT **out);
int RXI_pat_update(void *object, void *path);
