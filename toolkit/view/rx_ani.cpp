// Texture animations: the definition with its ANI record, frames from
// textures or image files, the per-instance clock that picks the frame and
// counts cycles, and the sprite drawn with the current frame.

#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "r_public.h"
#include "rx_ani_public.h"
#include "rx_time_local.h"

namespace {

RX_Ani *block_of(int size, void *data) {
  if (!data || size != int(sizeof(RX_Ani))) return nullptr;
  RX_Ani *a = static_cast<RX_Ani *>(data);
  return a->tag == RX_TAG_ANI ? a : nullptr;
}

RX_Ani *definition_record(RX_OBD *d) {
  if (!d) return nullptr;  // a null definition is not the open one here
  int size = 0;
  void *data = nullptr;
  if (RX_obd_inq_user_data(d, &size, &data) != 0) return nullptr;
  return block_of(size, data);
}

RX_Ani *instance_record(RX_OBI *o) {
  if (!RX_obi_is_valid(o)) return nullptr;
  int size = 0;
  void *data = nullptr;
  RX_obi_inq_callback_data(o, &size, &data);
  return block_of(size, data);
}

void stop(RX_OBI *o, RX_Ani *a) {
  a->state = 0;
  if (a->on_end) a->on_end(o, nullptr);
}

int add_frame(RX_Ani *a, RX_Txr *t) {
  if (a->frame_count >= RXU_ANI_FRAMES_MAX) return -1;
  a->frames[a->frame_count++] = t;
  return 0;
}

}  // namespace

int RXU_ani_create(RX_OBD **out) {
  if (out) *out = nullptr;
  RX_OBD *d = nullptr;
  if (RX_obd_create(&d) != 0 || !d) return -1;
  RX_obd_close(d);
  RX_obd_set_alpha_state(d, 1);
  RX_obd_set_alpha_method(d, 4);
  RX_obd_set_sort_class(d, 10000);
  RX_obd_set_update_callback(d, RXU_ani_update);
  RX_obd_set_draw_callback(d, RXU_ani_draw);
  RX_obd_set_user_data(d, int(sizeof(RX_Ani)), nullptr);
  void *data = nullptr;
  RX_obd_inq_user_data(d, nullptr, &data);
  static_cast<RX_Ani *>(data)->tag = RX_TAG_ANI;
  if (out) *out = d;
  return RXU_ani_init(d);
}

int RXU_ani_init(RX_OBD *d) {
  if (!d) return -1;
  int size = 0;
  void *data = nullptr;
  if (RX_obd_inq_user_data(d, &size, &data) != 0 || !data || size != int(sizeof(RX_Ani)))
    return -1;
  RX_Ani *a = static_cast<RX_Ani *>(data);
  memset(a, 0, sizeof *a);
  a->tag = RX_TAG_ANI;
  a->cycles = 1;
  a->rate = -1.0f;
  a->speed = 1.0f;
  a->scale[0] = a->scale[1] = a->scale[2] = 1.0f;
  RX_obd_set_template_mode(d, 2);
  return 0;
}

int RXU_ani_free(RX_OBD *d) {
  RX_Ani *a = definition_record(d);
  if (!a) return -1;
  // A texture may show in several frames: free each one once.
  for (int i = 0; i < a->frame_count; i++) {
    bool earlier = false;
    for (int j = 0; j < i && !earlier; j++) earlier = a->frames[j] == a->frames[i];
    if (!earlier) RX_txr_free(a->frames[i]);
  }
  a->frame_count = 0;
  return RX_obd_free(d);  // the record is the definition's own block
}

int RXU_ani_set_rate(RX_OBD *d, float rate) {
  RX_Ani *a = definition_record(d);
  if (!a) return -1;
  a->rate = rate;
  return 0;
}

int RXU_ani_set_scale(RX_OBD *d, float x, float y, float z) {
  RX_Ani *a = definition_record(d);
  if (!a) return -1;
  a->scale[0] = x;
  a->scale[1] = y;
  a->scale[2] = z;
  return 0;
}

int RXU_ani_add_frame_file(RX_OBD *d, const char *file) {
  RX_Ani *a = definition_record(d);
  if (!a || !file || a->frame_count >= RXU_ANI_FRAMES_MAX) return -1;
  char name[RX_NAME_SIZE];
  if (R_path_base_name(file, int(sizeof name), name, nullptr) != 0) return -1;
  RX_Txr *t = nullptr;
  if (RX_txr_inq_by_name(name, &t) != 0 || !t) {
    if (RX_txr_create(&t) != 0 || !t) return -1;
    RX_txr_set_name(t, name);
    RX_txr_set_file(t, file);
    RX_txr_define(t);
  }
  return add_frame(a, t);
}

int RXU_ani_add_frame_txr(RX_OBD *d, RX_Txr *t) {
  RX_Ani *a = definition_record(d);
  if (!a || !t) return -1;
  return add_frame(a, t);
}

int RXU_ani_set_speed(RX_OBI *o, float speed) {
  RX_Ani *a = instance_record(o);
  if (!a) return -1;
  a->speed = speed;
  return 0;
}

int RXU_ani_set_cycles(RX_OBI *o, int cycles) {
  RX_Ani *a = instance_record(o);
  if (!a) return -1;
  a->cycles = cycles;
  return 0;
}

int RXU_ani_set_end_callback(RX_OBI *o, RX_AniEndFn fn) {
  RX_Ani *a = instance_record(o);
  if (!a) return -1;
  a->on_end = fn;
  return 0;
}

int RXU_ani_set_state(RX_OBI *o, int state) {
  RX_Ani *a = instance_record(o);
  if (!a) return -1;
  a->state = state;
  return 0;
}

int RXU_ani_inq_record(RX_OBI *o, RX_Ani **out) {
  RX_Ani *a = instance_record(o);
  if (out) *out = a;
  return a ? 0 : -1;
}

int RXU_ani_update(RX_OBI *o, void *) {
  RX_Ani *a = instance_record(o);
  if (!a) return -1;
  if (a->state != 1) return 0;
  if (a->rate == -1.0f) {
    if (!a->started) {
      // The draw callback is handed the user data: this instance's own
      // record.
      RX_obi_set_user_data(o, int(sizeof(RX_Ani)), a);
      a->started = 1;
    }
    int next = a->speed == 0.0f ? 0 : a->current + 1;
    if (next >= a->frame_count) a->cycle_count++;
    if (a->cycles != -1 && a->cycle_count >= a->cycles)
      stop(o, a);
    else
      // Without frames every update ends a cycle, so a finite count still
      // stops the animation and calls its end; there is no frame to show.
      a->current = a->frame_count > 0 ? next % a->frame_count : 0;
    return 0;
  }
  if (a->speed == 0.0f) return 0;
  if (!a->started) {
    a->time = 0.0f;
    a->started = 1;
  } else {
    double frame = 0.0;
    RXI_frame_stats_average(&frame);
    a->time += float(frame);
  }
  int f = 0;
  if (a->frame_count > 0) {
    // The integer part: a negative speed counts down through -0.5 as
    // frame 0.
    double raw = std::trunc(double(a->rate) * double(a->speed) * double(a->time));
    // An infinite rate or speed has no frame to convert; it stays at frame 0.
    if (!std::isfinite(raw)) raw = 0.0;
    f = int(std::fmod(raw, double(a->frame_count)));
    if (f < 0) f += a->frame_count;
  }
  // Without frames, frame 0 has no texture either: no wrap is counted.
  if (a->frames[f]) {
    if ((a->speed > 0.0f && f < a->current) || (a->speed < 0.0f && f > a->current))
      a->cycle_count++;
  } else {
    f = 0;
  }
  if (a->cycles != -1 && a->cycle_count >= a->cycles) {
    const uint32_t id = o->id;
    stop(o, a);
    // The end callback may have freed the instance, and this record with it.
    if (!RX_obi_is_valid(o) || o->id != id) return 0;
  }
  if (a->state == 1) a->current = f;
  return 0;
}

int RXU_ani_draw(RX_OBI *o, void *) {
  RX_Ani *a = instance_record(o);
  if (!a || a->state != 1 || a->current < 0 || a->current >= a->frame_count ||
      !a->frames[a->current])
    return 0;
  static const float corner[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
  static const float tex[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  glColor4f(1, 1, 1, 1);
  RX_txr_set_current(a->frames[a->current]);
  glBegin(GL_POLYGON);
  for (int c = 0; c < 4; c++) {
    glTexCoord2fv(tex[c]);
    glVertex3f(corner[c][0] * a->scale[0], corner[c][1] * a->scale[1], 0.0f);
  }
  glEnd();
  RX_txr_set_current(nullptr);
  return 0;
}
