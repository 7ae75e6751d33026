// Paths: key-frame animations of up to thirteen key lists, evaluated at the
// path's own clock, and their path points and point pairs.
#pragma once

#include <cstdint>

#include "rx_db_public.h"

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

struct RX_POI {
  uint32_t tag, id;  // POI; no id
  RX_PII *points[2];
  RX_POI *prev, *next;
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

int RXU_pat_create(RX_PAT **out);
int RXU_pat_set_name(RX_PAT *path, const char *name);
int RXU_pat_set_mode(RX_PAT *path, int mode);
int RXU_pat_set_end_mode(RX_PAT *path, int mode);
int RXU_pat_set_in_pass(RX_PAT *path, int flag);
int RXU_pat_set_end_callback(RX_PAT *path, RX_PatEndFn fn);
// Starts the path at a time and speed (paths are made stopped).
int RXU_pat_start(RX_PAT *path, float time, float speed);
int RXU_pat_stop(RX_PAT *path);
int RXU_pat_add_point(RX_PAT *path, RX_PII *point, int list);
int RXU_pat_attach(RX_PAT *path, RX_OBD *obd);
int RXI_pat_release_lists(RX_PAT *path);
// Unlinks a path from the path list, releases its key lists, frees it.
int RXI_pat_delete(RX_PAT *path);
int RXI_pat_frame();
int RXI_pat_free_all();
int RXI_pat_inq_count(int *count);
int RXU_pii_create(RX_PII **out);
int RXU_pii_set_time(RX_PII *point, float time);
int RXU_pii_set_value(RX_PII *point, float a, float b, float c, float d);
int RXU_pii_set_spline(RX_PII *point, const float *tension, const float *continuity,
                       const float *bias);
int RXU_pii_set_array(RX_PII *point, int length, const float *values);
int RXU_pii_free(RX_PII *point);
int RXU_pat_remove_point(RX_PAT *path, RX_PII *point);
