// Smoke effects: an object instance whose per-frame callback emits and ages
// puffs (textured quads that face the viewer) and whose draw callback draws
// them. Every smoke instance is an instance of the shared definition
// "RXU_SMOKE_DEF"; its state is an SMO record held as the instance's
// callback data and user data. Puff size, drift, speed, colour and direction
// follow tables indexed by the puff's age.
//
// Status convention: 0 success, -1 when the instance carries no SMO record
// or an argument is refused.
#pragma once

#include <cstdint>

#include "rx_db_public.h"
#include "rx_txr_public.h"

struct RX_SmoPuff {
  float spawn[3];
  float offset[3];
  float age;
  int32_t size_index;
  float size;
  int32_t turbulence_index, speed_index, colour_index, direction_index;
  RX_SmoPuff *next, *prev;
};

// count entries plus the guard entry (age 1e11, the last value again);
// `width` floats a value.
struct RX_SmoTable {
  int32_t count;
  float *ages;
  float *values;
};

typedef int (*RX_SmoEndFn)(RX_OBI *instance, void *data);

struct RX_Smo {
  uint32_t tag;  // SMO
  int32_t emitting;
  RX_OBI *instance;
  float origin_offset[3];
  float source_offset[3];
  float emitter_offset[3];
  int32_t running;
  RX_SmoEndFn on_end;
  int32_t mode;
  float total_time;
  float duration;
  float life;
  float density;
  RX_OBI *source;
  uint32_t source_id;
  RX_Txr *texture;
  int32_t set_up;
  int32_t frame_counter;
  RX_SmoTable size, turbulence, speed, colour, direction;
  RX_SmoPuff *first, *last;
  float scale[3];
};

// Longest table a setter takes.
constexpr int RXU_SMK_TABLE_MAX = 1024;

int RXU_smk_create(RX_OBI **out);
int RXU_smk_init(RX_OBI *smoke);
int RXU_smk(RX_Smo *record);
int RXU_smk_start(RX_OBI *smoke);
int RXU_smk_free(RX_OBI *smoke);
int RXU_smk_inq_record(RX_OBI *smoke, RX_Smo **out);
int RXU_smk_inq_puff_count(RX_OBI *smoke, int *count);

int RXU_smk_set_callback(RX_OBI *smoke, RX_SmoEndFn fn);
int RXU_smk_set_duration(RX_OBI *smoke, float seconds);
int RXU_smk_set_lifetime(RX_OBI *smoke, float seconds);
int RXU_smk_set_density(RX_OBI *smoke, float density);
int RXU_smk_set_source(RX_OBI *smoke, RX_OBI *source);
int RXU_smk_set_source_position(RX_OBI *smoke, float x, float y, float z);
int RXU_smk_set_offset(RX_OBI *smoke, float x, float y, float z);
int RXU_smk_set_scale(RX_OBI *smoke, float x, float y, float z);
int RXU_smk_set_size_table(RX_OBI *smoke, int count, const float *ages, const float *values);
int RXU_smk_set_turbulence_table(RX_OBI *smoke, int count, const float *ages,
                                 const float *values);
int RXU_smk_set_speed_table(RX_OBI *smoke, int count, const float *ages, const float *values);
int RXU_smk_set_color_table(RX_OBI *smoke, int count, const float *ages, const float *rgba);
int RXU_smk_set_direction_table(RX_OBI *smoke, int count, const float *ages,
                                const float *vectors);

int RXU_smk_update(RX_OBI *smoke, void *record);
int RXU_smk_draw(RX_OBI *smoke, void *record);
