// Fog: a density function of distance, from which the start and end
// distances follow; the per-frame fade that shortens the fog while the frame
// rate is low; and the loading of a fog into GL.

#include <cmath>
#include <cstring>

#include "r_public.h"
#include "rx_gl_ext_local.h"
#include "rx_lsr_public.h"
#include "rx_rec_local.h"

// Holds each fog as a record in a list, in order of creation, and turns its density function into
// the few numbers GL takes. RX_fog_set_function derives start and end from the points, while
// RX_fog_set_start and RX_fog_set_end rewrite the points to match, so both descriptions have to
// change together. RXI_fog_frame moves the fade of the active fogs, and RXI_fog_draw multiplies
// the end by it before loading GL. The list, the system switch and the channel's far distance are
// shared in rxp_fog. RXI_fog_init sets the switch from the environment, replacing any earlier
// RX_fog_set_state_system.
struct RX_Fog {
  uint32_t tag, id;
  char name[RX_NAME_SIZE];
  RX_Fog *next;
  int mode;  // 0 linear, 1 exp, 2 exp2
  int state;
  float start, end;
  float scale;
  float color[4];
  // Each density is cached with the end it was computed for; RXI_fog_draw recomputes it only when
  // that end changes.
  float exp_density, exp_end;
  float exp2_density, exp2_end;
  int count;
  float distances[RX_FOG_POINTS_MAX];
  float values[RX_FOG_POINTS_MAX];
  int fade_on;
  // Share of the end distance in use, kept between fade_min and 1 by RXI_fog_frame.
  float fade;
  float fade_rate;
  float fade_min;
};

namespace {

struct RXP_FogModule {
  RX_Fog *head, *tail;
  int system_on;
  float channel_far;
};

// An infinite far distance means no linear fog is skipped as too distant until
// RXI_fog_set_channel_far is called.
RXP_FogModule rxp_fog = {nullptr, nullptr, 1, HUGE_VALF};

constexpr float RXP_FOG_NEAR_MIN = 0.0001f;
// The fog factor both exponential modes reach at the effective end.
constexpr double RXP_FOG_FAR_FACTOR = 0.003;
constexpr int RXP_LAST = RX_FOG_POINTS_MAX - 1;

RX_Fog *rxp_check(RX_Fog *f) { return RXI_rec_is_live(f, RX_TAG_FOG) ? f : nullptr; }

// Zero, negative and NaN distances all fail the test and become the small minimum.
float rxp_distance(float d) { return d > 0.0f ? d : RXP_FOG_NEAR_MIN; }

void rxp_set_point(RX_Fog *f, int i, float d, float v) {
  f->distances[i] = d;
  f->values[i] = v;
}

// Removes the points from..to (inclusive), moving later points down.
void rxp_remove_points(RX_Fog *f, int from, int to) {
  int n = to - from + 1;
  // Copies upwards from the lowest index, so each point is read before its slot is overwritten.
  for (int i = to + 1; i < f->count; i++) rxp_set_point(f, i - n, f->distances[i], f->values[i]);
  f->count -= n;
}

int rxp_env_fog_on() {
  int v = 0;
  return RX_env_inq_value(RX_ENV_CODE_FOG_STATE, &v) == 0 && v > 0;
}

}  // namespace

int RXI_fog_init() {
  if (rxp_fog.head) RXI_fog_free_all();
  rxp_fog.head = rxp_fog.tail = nullptr;
  rxp_fog.system_on = rxp_env_fog_on() ? 1 : 0;
  rxp_fog.channel_far = HUGE_VALF;
  return 0;
}

int RX_fog_create(RX_Fog **out) {
  if (!out) return -1;
  RX_Fog *f = static_cast<RX_Fog *>(RXI_rec_make(nullptr, sizeof(RX_Fog), 0, RX_TAG_FOG));
  f->mode = 2;
  f->state = 1;
  f->scale = 1.0f;
  const float color[4] = {0.25f, 0.5f, 0.8f, 1.0f};
  memcpy(f->color, color, sizeof color);
  // Drawing uses an end above 0, so -1 never matches and the first draw computes the density.
  f->exp_end = -1.0f;
  f->exp2_end = -1.0f;
  f->fade_on = 1;
  f->fade = 1.0f;
  f->fade_rate = 1.0f;
  f->fade_min = 0.25f;
  RX_fog_reset_function(f);
  if (rxp_fog.tail) rxp_fog.tail->next = f;
  else rxp_fog.head = f;
  rxp_fog.tail = f;
  *out = f;
  return 0;
}

int RX_fog_free(RX_Fog *f) {
  if (!rxp_check(f)) return -1;
  RX_Fog *prev = nullptr;
  // The list is singly linked, so the predecessor has to be found by walking; it also becomes the
  // new tail when the last fog goes.
  for (RX_Fog *p = rxp_fog.head; p && p != f; p = p->next) prev = p;
  if (prev) prev->next = f->next;
  else if (rxp_fog.head == f) rxp_fog.head = f->next;
  if (rxp_fog.tail == f) rxp_fog.tail = prev;
  RXI_rec_retire(f, nullptr, 0);
  return 0;
}

int RXI_fog_free_all() {
  while (RX_Fog *f = rxp_fog.head) {
    // The head moves on before the record is retired, while its next link can still be read.
    rxp_fog.head = f->next;
    RXI_rec_retire(f, nullptr, 0);
  }
  rxp_fog.tail = nullptr;
  return 0;
}

int RX_fog_set_start(RX_Fog *f, float distance) {
  if (!rxp_check(f)) return -1;
  float d = rxp_distance(distance);
  // A start beyond the end takes the end along. This runs before start changes: set_end then sees
  // the old start, which is not beyond d as long as start was within end, and does not call back
  // here.
  if (f->end < d) RX_fog_set_end(f, d);
  f->start = d;
  // The function begins with (d, 0): the points before the first positive
  // one give way to it.
  int first = -1;
  for (int i = 0; i < f->count; i++) {
    if (f->values[i] > 0.0f) {
      first = i;
      break;
    }
  }
  // With no positive value, only the start point remains. Values 0, 0, 0.5, 1 give first = 2, so
  // point 1 is removed and point 0 becomes the start. If point 0 is itself positive, the points
  // move up to make room; in a full table it is overwritten instead.
  if (first < 0) {
    f->count = 1;
  } else if (first - 1 > 0) {
    rxp_remove_points(f, 1, first - 1);
  } else if (first == 0 && f->count < RX_FOG_POINTS_MAX) {
    // Runs from the top down so that no point is overwritten before it has been moved.
    for (int i = f->count; i > 0; i--) rxp_set_point(f, i, f->distances[i - 1], f->values[i - 1]);
    f->count++;
  }
  rxp_set_point(f, 0, d, 0.0f);
  return 0;
}

int RX_fog_set_end(RX_Fog *f, float distance) {
  if (!rxp_check(f)) return -1;
  float d = rxp_distance(distance);
  if (f->start > d) RX_fog_set_start(f, d);
  f->end = d;
  int full = -1;
  for (int i = 0; i < f->count; i++) {
    if (f->values[i] >= 1.0f) {
      full = i;
      break;
    }
  }
  // The function ends at its first full value: 0, 1, 1 is cut to two points. If none reaches 1, a
  // point is appended, or the last slot is replaced when the table is full.
  if (full < 0) {
    full = f->count < RX_FOG_POINTS_MAX ? f->count++ : RXP_LAST;
  } else if (full + 1 < f->count) {
    f->count = full + 1;
  }
  rxp_set_point(f, full, d, 1.0f);
  return 0;
}

int RX_fog_set_function(RX_Fog *f, int count, const float *distances, const float *values) {
  if (!rxp_check(f) || count <= 0 || !distances || !values) return -1;
  f->count = count < RX_FOG_POINTS_MAX ? count : RX_FOG_POINTS_MAX;
  for (int k = 0; k < count; k++) {
    // Points beyond the table all go to the last slot, each replacing the one before, so the final
    // point given is the one that stays.
    int i = k < RXP_LAST ? k : RXP_LAST;
    float v = values[k];
    // Written as a negated test so that NaN also becomes 0.
    if (!(v > 0.0f)) v = 0.0f;
    if (v > 1.0f) v = 1.0f;
    float d = distances[k] < 0.0f ? 0.0f : distances[k];
    rxp_set_point(f, i, d, v);
  }
  // Start is the distance of the point just before the first nonzero value. The default points
  // (250, 0) and (75000, 1) give start 250 and end 75000. If the first point already has density,
  // start falls to the minimum.
  float start = 0.0f;
  for (int i = 0; i < f->count; i++) {
    if (f->values[i] != 0.0f) {
      if (i > 0) start = f->distances[i - 1];
      break;
    }
  }
  f->start = start > 0.0f ? start : RXP_FOG_NEAR_MIN;
  // The last point is the end unless an earlier one already reaches full density.
  f->end = f->distances[f->count - 1];
  for (int i = 0; i < f->count; i++) {
    if (f->values[i] >= 1.0f) {
      f->end = f->distances[i];
      break;
    }
  }
  // Too many points return -1, yet the shortened function has been stored and is in use.
  return count > RX_FOG_POINTS_MAX ? -1 : 0;
}

int RX_fog_reset_function(RX_Fog *f) {
  const float distances[2] = {250.0f, 75000.0f};
  const float values[2] = {0.0f, 1.0f};
  return RX_fog_set_function(f, 2, distances, values);
}

int RX_fog_set_color(RX_Fog *f, const float *rgba) {
  if (!rxp_check(f) || !rgba) return -1;
  memcpy(f->color, rgba, sizeof f->color);
  return 0;
}

int RX_fog_set_mode(RX_Fog *f, int mode) {
  if (!rxp_check(f)) return -1;
  if (mode == GL_EXP) mode = 1;
  else if (mode == GL_EXP2) mode = 2;
  else if (mode == GL_LINEAR) mode = 0;
  // Other numbers are stored as given; RXI_fog_draw treats whatever is neither 0 nor 2 as
  // exponential.
  f->mode = mode;
  return 0;
}

int RX_fog_set_name(RX_Fog *f, const char *name) {
  if (!rxp_check(f) || !name) return -1;
  RXI_rec_set_name(f->name, name);
  return 0;
}

int RX_fog_set_state(RX_Fog *f, int state) {
  if (!rxp_check(f)) return -1;
  // Kept as given, but only the value 1 makes the fog fade and draw.
  f->state = state;
  return 0;
}

int RX_fog_set_state_system(int state) {
  rxp_fog.system_on = state;
  return 0;
}

int RX_fog_inq_state_system(int *state) {
  if (!state) return -1;
  *state = rxp_fog.system_on;
  return 0;
}

int RX_fog_inq_start(RX_Fog *f, float *distance) {
  if (!distance) return -1;
  *distance = -1.0f;
  if (!rxp_check(f)) return -1;
  *distance = f->start;
  return 0;
}

int RX_fog_inq_end(RX_Fog *f, float *distance) {
  if (!distance) return -1;
  *distance = -1.0f;
  if (!rxp_check(f)) return -1;
  *distance = f->end;
  return 0;
}

// Either array may be null; one that is passed needs room for up to RX_FOG_POINTS_MAX entries. On
// a bad handle the arrays are left untouched and only count is cleared.
int RX_fog_inq_function(RX_Fog *f, int *count, float *distances, float *values) {
  if (count) *count = 0;
  if (!rxp_check(f)) return -1;
  if (count) *count = f->count;
  for (int i = 0; i < f->count; i++) {
    if (distances) distances[i] = f->distances[i];
    if (values) values[i] = f->values[i];
  }
  return 0;
}

int RX_fog_inq_color(RX_Fog *f, float *rgba) {
  if (!rgba) return -1;
  if (!rxp_check(f)) {
    memset(rgba, 0, 4 * sizeof(float));
    return -1;
  }
  memcpy(rgba, f->color, sizeof f->color);
  return 0;
}

int RX_fog_inq_mode(RX_Fog *f, int *mode) {
  if (!mode) return -1;
  *mode = -1;
  if (!rxp_check(f)) return -1;
  *mode = f->mode;
  return 0;
}

int RX_fog_inq_state(RX_Fog *f, int *state) {
  if (!state) return -1;
  *state = 0;
  if (!rxp_check(f)) return -1;
  *state = f->state;
  return 0;
}

int RX_fog_inq_name(RX_Fog *f, char *name) {
  if (!name) return -1;
  if (!rxp_check(f)) {
    name[0] = '\0';
    return -1;
  }
  RXI_rec_inq_name(f->name, name);
  return 0;
}

int RX_fog_inq_by_name(const char *name, RX_Fog **out) {
  if (out) *out = nullptr;
  if (!name || !out) return -1;
  for (RX_Fog *f = rxp_fog.head; f; f = f->next) {
    // The earliest created fog wins when names repeat. Finding none is not an error: the result is
    // 0 with a null output.
    if (strncmp(f->name, name, RX_NAME_SIZE - 1) == 0) {
      *out = f;
      break;
    }
  }
  return 0;
}

int RX_fog_inq_first(RX_Fog **out) {
  if (!out) return -1;
  *out = rxp_fog.head;
  return 0;
}

int RX_fog_inq_next(RX_Fog *f, RX_Fog **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!rxp_check(f)) return -1;
  *out = f->next;
  return 0;
}

int RX_fog_inq_fade(RX_Fog *f, float *factor) {
  if (!factor) return -1;
  *factor = 0.0f;
  if (!rxp_check(f)) return -1;
  *factor = f->fade;
  return 0;
}

int RXI_fog_inq_effective_end(RX_Fog *f, float *end, int *valid) {
  if (end) *end = 0.0f;
  if (valid) *valid = 0;
  if (!rxp_check(f)) return -1;
  if (end) *end = f->end * f->fade;
  if (valid) *valid = 1;
  return 0;
}

int RXI_fog_frame() {
  int state = 0;
  float factor = 0.0f;
  // Fades stay where they are when the load is not available, its state is not 1 or the factor is
  // exactly 0.
  if (RX_sys_inq_load(&state, &factor, nullptr) != 0 || state != 1 || factor == 0.0f) return 0;
  for (RX_Fog *f = rxp_fog.head; f; f = f->next) {
    if (f->fade_on != 1 || f->state != 1) continue;
    // At the initial rate of 1 a step is 0.01, so going from 1 down to the minimum of 0.25 takes
    // about 75 calls with a negative factor.
    float step = f->fade_rate * 0.01f;
    if (factor < 0.0f) {
      f->fade -= step;
      if (f->fade < f->fade_min) f->fade = f->fade_min;
    } else {
      f->fade += step;
      if (f->fade > 1.0f) f->fade = 1.0f;
    }
  }
  return 0;
}

int RXI_fog_set_channel_far(float far_distance) {
  rxp_fog.channel_far = far_distance;
  return 0;
}

// Returns 1 when the fog was loaded and enabled, 0 when it does not apply. In the 0 case no GL
// call is made, so GL fog stays as it was.
int RXI_fog_draw(RX_Fog *f) {
  if (!rxp_check(f)) return -1;
  if (!rxp_env_fog_on() || rxp_fog.system_on != 1 || f->state != 1) return 0;
  float e = f->end * f->scale * f->fade;
  // An end at 0 would make the density infinite.
  if (!(e > 0.0f)) e = RXP_FOG_NEAR_MIN;
  if (f->mode == 0) {
    float start = f->start * f->scale;
    // A linear fog that starts beyond the channel's far distance could not touch anything visible.
    if (start > rxp_fog.channel_far) return 0;
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, start);
    glFogf(GL_FOG_END, e);
  } else if (f->mode == 2) {
    if (e != f->exp2_end) {
      f->exp2_end = e;
      // Solves exp(-(density * e)^2) = 0.003 for the density, about 2.41 / e; an end of 75000
      // gives roughly 0.0000321.
      f->exp2_density = float(std::sqrt(std::log(RXP_FOG_FAR_FACTOR) / -(double(e) * double(e))));
    }
    glFogi(GL_FOG_MODE, GL_EXP2);
    glFogf(GL_FOG_DENSITY, f->exp2_density);
  } else {
    if (e != f->exp_end) {
      f->exp_end = e;
      // Solves exp(-density * e) = 0.003, about 5.81 / e; an end of 75000 gives roughly 0.0000775.
      f->exp_density = float(-std::log(RXP_FOG_FAR_FACTOR) / double(e));
    }
    glFogi(GL_FOG_MODE, GL_EXP);
    glFogf(GL_FOG_DENSITY, f->exp_density);
  }
  const float color[4] = {f->color[0], f->color[1], f->color[2], 1.0f};
  glFogfv(GL_FOG_COLOR, color);
  glEnable(GL_FOG);
  return 1;
}

int RXI_fog_inq_far_clip(RX_Fog *f, float near_distance, float far_distance, float *out) {
  if (!out) return -1;
  *out = far_distance;
  if (!rxp_check(f)) return -1;
  if (rxp_fog.system_on != 1 || f->state != 1) return 0;
  float e = f->end * f->fade;
  // The far plane is only ever pulled in, and never to the near plane or closer. With end 75000
  // and fade 0.5, e is 37500: a far distance of 50000 becomes 37500, while 30000 stays.
  if (e < far_distance && e > near_distance) *out = e;
  return 0;
}
