// Paths: key-frame animations of up to thirteen key lists, evaluated at the
// path's own clock, and their path points and point pairs.
#pragma once

#include <cstdint>

#include "rx_db_public.h"
#include "rx_rec_local.h"

constexpr int RX_PAT_LISTS = 13;
constexpr int RX_PAT_NAME_SIZE = 255;
constexpr int RX_PII_NAME_SIZE = 254;

struct RX_PAT;
struct RX_POI;

struct RX_PII {
  uint32_t tag, id;  // PII; no id
  char name[RX_PII_NAME_SIZE];
  float time;
  float work_time;
  float tension, continuity, bias;
  float value[4];
  int32_t array_length;
  float *array;
  RX_PAT *path;
  RX_PII *prev, *next;
};

struct RX_PatKeys;

struct RX_POI {
  uint32_t tag, id;  // POI; no id
  RX_PII *points[2];
  RX_POI *prev, *next;
  RX_PatKeys *keys;  // the key lists whose pair list holds it (null: not linked)
};

struct RX_PatKeyList {
  RX_PII *first, *last, *cursor;
};

// Shared between a path and its copies.
struct RX_PatKeys {
  int32_t refs;
  RX_PatKeyList lists[RX_PAT_LISTS];
  RX_POI *pair_first, *pair_last;
};

typedef int (*RX_PatEndFn)(RX_PAT *path, void *data);

struct RX_PAT {
  uint32_t tag, id;  // PAT; no id
  int32_t started;
  int32_t running;
  int32_t in_pass;
  char name[RX_PAT_NAME_SIZE];
  float slots[RX_PAT_LISTS][4];
  int32_t end_mode;  // 0 play once, 1 loop, 2 extrapolate
  int32_t interpolation;  // 0, 1 linear, 2 quadratic, 3 spline
  float time;
  float start, end;
  float speed;
  RX_PatEndFn end_callback;
  int32_t array_length;
  float *array;
  RX_PatKeys *keys;
  RX_PAT *prev, *next;
};

// ---------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------

int RXU_pat_create(RX_PAT **out);
int RXU_pat_set_name(RX_PAT *path, const char *name);
int RXU_pat_set_mode(RX_PAT *path, int mode);
int RXU_pat_set_end_mode(RX_PAT *path, int mode);
int RXU_pat_set_in_pass(RX_PAT *path, int flag);
int RXU_pat_set_end_callback(RX_PAT *path, RX_PatEndFn fn);
// Starts the path at a time and speed (paths are made stopped).
int RXU_pat_start(RX_PAT *path, float time, float speed);
int RXU_pat_stop(RX_PAT *path);
// The pass switch: when 0 the per-frame pass advances no path.
int RXU_pat_set_pass_state(int on);
int RXU_pat_inq_pass_state(int *on);
int RXU_pat_set_speed(RX_PAT *path, float speed);
int RXU_pat_set_time(RX_PAT *path, float time);
int RXU_pat_inq_time(RX_PAT *path, float *time);
int RXU_pat_inq_running(RX_PAT *path, int *running);
int RXU_pat_inq_range(RX_PAT *path, float *start, float *end);
// The value of key list `list` at the path's current time (4 floats).
int RXU_pat_inq_value(RX_PAT *path, int list, float *value);
// The float array that list 3 is evaluated into (null when none).
int RXU_pat_inq_array(RX_PAT *path, int *length, const float **array);
int RXU_pat_add_point(RX_PAT *path, RX_PII *point, int list);
int RXU_pat_attach(RX_PAT *path, RX_OBD *obd);
int RXI_pat_release_lists(RX_PAT *path);
// Unlinks a path from the path list, releases its key lists, frees it.
int RXI_pat_delete(RX_PAT *path);
int RXI_pat_frame();
int RXI_pat_free_all();
int RXI_pat_inq_count(int *count);
// ---------------------------------------------------------------------------
// Path points and point pairs
// ---------------------------------------------------------------------------

int RXU_pii_create(RX_PII **out);
int RXU_pii_set_time(RX_PII *point, float time);
int RXU_pii_set_value(RX_PII *point, float a, float b, float c, float d);
int RXU_pii_set_spline(RX_PII *point, const float *tension, const float *continuity,
                       const float *bias);
int RXU_pii_set_array(RX_PII *point, int length, const float *values);
int RXU_pii_free(RX_PII *point);
int RXU_pat_remove_point(RX_PAT *path, RX_PII *point);
// A pair of two new points (both with the point defaults).
int RXU_poi_create(RX_POI **out);
// Point 0 or 1 of a pair.
int RXU_poi_inq_point(RX_POI *pair, int which, RX_PII **out);
// Inserts the pair's points into lists list0 and list1 and links the pair.
int RXU_pat_add_pair(RX_PAT *path, RX_POI *pair, int list0, int list1);
int RXU_pat_remove_pair(RX_PAT *path, RX_POI *pair);
int RXU_poi_free(RX_POI *pair);

// ---------------------------------------------------------------------------
// Internals shared by the path files
// ---------------------------------------------------------------------------

inline bool RXP_pat_ok(const RX_PAT *p) { return RXI_rec_is_live(p, RX_TAG_PAT) != 0; }
inline bool RXP_pii_ok(const RX_PII *p) { return RXI_rec_is_live(p, RX_TAG_PII) != 0; }
// Paths, points and pairs carry a tag but no id.
void *RXP_pat_make_tagged(size_t size, uint32_t tag);
void RXP_pat_free_tagged(void *record);
void RXP_pii_release(RX_PII *point);
// A key-list record with every list empty, held once.
RX_PatKeys *RXI_poi_list_new();
void RXP_pat_keys_free(RX_PatKeys *keys);
// Start and end over every list (both 0 when all are empty).
void RXP_pat_range(RX_PAT *path);
// Negates rotation keys that lie 90 degrees or more from their predecessor.
void RXP_pat_rotation_continuity(RX_PAT *path);
// Evaluates key list `list` at the path's time into its output slot.
void RXP_pat_evaluate(RX_PAT *path, int list);
