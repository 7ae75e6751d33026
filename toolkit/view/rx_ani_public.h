// Texture animation: a square sprite facing the viewer that shows a
// sequence of textures, one after another, at a fixed rate or once per
// update, for a number of cycles, with a callback at its end. Each
// animation is an object definition carrying an ANI record as its data
// block; every instance runs its own copy of the record.
//
// Status convention: 0 success, -1 when the definition or instance carries
// no ANI record or an argument is refused.
#pragma once

#include <cstdint>

#include "rx_db_public.h"
#include "rx_txr_public.h"

constexpr int RXU_ANI_FRAMES_MAX = 1000;

typedef int (*RX_AniEndFn)(RX_OBI *instance, void *data);

struct RX_Ani {
  uint32_t tag;  // ANI
  int32_t started;
  int32_t state;   // 1 playing
  int32_t cycles;  // -1 endless
  int32_t cycle_count;
  float rate;   // frames per second; -1 one frame per update
  float speed;  // negative plays backwards
  float time;
  int32_t frame_count;
  int32_t current;
  RX_Txr *frames[RXU_ANI_FRAMES_MAX];
  RX_AniEndFn on_end;
  float scale[3];
};

int RXU_ani_create(RX_OBD **out);
int RXU_ani_init(RX_OBD *definition);
int RXU_ani_free(RX_OBD *definition);
int RXU_ani_set_rate(RX_OBD *definition, float rate);
int RXU_ani_set_scale(RX_OBD *definition, float x, float y, float z);
int RXU_ani_add_frame_file(RX_OBD *definition, const char *file);
int RXU_ani_add_frame_txr(RX_OBD *definition, RX_Txr *texture);

int RXU_ani_set_speed(RX_OBI *instance, float speed);
int RXU_ani_set_cycles(RX_OBI *instance, int cycles);
int RXU_ani_set_end_callback(RX_OBI *instance, RX_AniEndFn fn);
int RXU_ani_set_state(RX_OBI *instance, int state);
int RXU_ani_inq_record(RX_OBI *instance, RX_Ani **out);

int RXU_ani_update(RX_OBI *instance, void *record);
int RXU_ani_draw(RX_OBI *instance, void *record);
