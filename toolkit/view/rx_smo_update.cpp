// Smoke per frame: puffs age, drift and fade by their tables, new puffs are
// emitted at the density's rate, and the draw callback turns every puff
// into a quad that faces the viewer.

#include <GL/gl.h>

#include <cmath>

#include "plat_public.h"
#include "r_public.h"
#include "rx_mtl_public.h"
#include "rx_smo_local.h"
#include "rx_time_local.h"

namespace {

// Fixed drift directions (unit vectors) for the turbulence.
const float kDrift[13][3] = {
    {1, 0, 0},         {-1, 0, 0},         {0, 1, 0},          {0, -1, 0},         {0, 0, 1},
    {0, 0, -1},        {0.577f, 0.577f, 0.577f}, {-0.577f, 0.577f, 0.577f},
    {0.577f, -0.577f, 0.577f}, {0.577f, 0.577f, -0.577f}, {-0.577f, -0.577f, 0.577f},
    {-0.577f, 0.577f, -0.577f}, {0.577f, -0.577f, -0.577f},
};

// The corners of a puff's quad in the viewer's frame, with their texture
// coordinates.
const float kCorner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
const float kTexCoord[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// With 34 visible puffs the first 33 share one batch and the last gets its own.
constexpr int kBatch = 33;  // puffs per glBegin/glEnd

float rand01() { return float(PLAT_rand()) / float(PLAT_RAND_MAX); }

// The caller has already advanced the puff's age. The random factor runs from 0 to 2 and averages
// 1, so the speed table gives the mean speed: speed 2 with dt 0.05 moves a puff between 0 and 0.2,
// on average 0.1.
void age_puff(RX_Smo *s, RX_SmoPuff *p, float dt) {
  p->size = RXP_smk_lookup(&s->size, &p->size_index, p->age);
  float turbulence = RXP_smk_lookup(&s->turbulence, &p->turbulence_index, p->age);
  float speed = RXP_smk_lookup(&s->speed, &p->speed_index, p->age);
  float step = speed * rand01() * 2.0f * dt;
  // The returned colour is not needed here. The call is made to advance colour_index, which
  // puff_alpha and the draw callback read.
  RXP_smk_step(&s->colour, &p->colour_index, p->age, 4);
  const float *dir = RXP_smk_step(&s->direction, &p->direction_index, p->age, 3);
  float move[3] = {0, 0, 0};
  if (dir)
    for (int i = 0; i < 3; i++) move[i] = dir[i] * step;
  if (turbulence > 0.0f) {
    // A value of 32767 would pick one past the table's end.
    int k = int(float(PLAT_rand()) * 13.0f / float(PLAT_RAND_MAX));
    if (k > 12) k = 12;
    // The amount is not multiplied by dt, so turbulence is a distance per update, while the step
    // above depends on the frame time.
    float amount = turbulence * float(PLAT_rand()) / 32767.5f;
    for (int i = 0; i < 3; i++) move[i] += kDrift[k][i] * amount;
  }
  for (int i = 0; i < 3; i++) p->offset[i] += move[i];
}

// The index dates from the last age_puff, or is 0 for a puff that has not been aged yet. Without a
// colour table the puff counts as opaque.
float puff_alpha(const RX_Smo *s, const RX_SmoPuff *p) {
  if (!s->colour.values) return 1.0f;
  return s->colour.values[p->colour_index * 4 + 3];
}

// The puff is only taken out of the list; the caller frees it and must have read its next pointer
// before.
void unlink_puff(RX_Smo *s, RX_SmoPuff *p) {
  if (p->prev)
    p->prev->next = p->next;
  else
    s->first = p->next;
  if (p->next)
    p->next->prev = p->prev;
  else
    s->last = p->prev;
}

// The zeroed block gives age 0, no drift and all table indices at the first entry. Appending at
// the tail keeps the list in order of emission, oldest first.
void emit(RX_Smo *s, const float *spawn) {
  RX_SmoPuff *p = static_cast<RX_SmoPuff *>(R_calloc(1, sizeof(RX_SmoPuff)));
  for (int i = 0; i < 3; i++) p->spawn[i] = spawn[i];
  p->size = s->size.values ? s->size.values[0] : 1.0f;
  p->prev = s->last;
  if (s->last)
    s->last->next = p;
  else
    s->first = p;
  s->last = p;
}

// With no puffs the instance keeps its last bound.
void set_bounds(RX_Smo *s) {
  if (!s->first) return;
  float box[6] = {RX_FLT_BIG, -RX_FLT_BIG, RX_FLT_BIG, -RX_FLT_BIG, RX_FLT_BIG, -RX_FLT_BIG};
  for (const RX_SmoPuff *p = s->first; p; p = p->next) {
    float size = s->size.values ? s->size.values[p->size_index] : p->size;
    for (int i = 0; i < 3; i++) {
      float c = p->spawn[i] + p->offset[i];
      float lo = (c - size) * s->scale[i], hi = (c + size) * s->scale[i];
      // A negative scale reverses the interval: centre 2, size 1 and scale -1 give -1 and -3,
      // which must be swapped before they are compared with the box.
      if (lo > hi) std::swap(lo, hi);
      if (lo < box[i * 2]) box[i * 2] = lo;
      if (hi > box[i * 2 + 1]) box[i * 2 + 1] = hi;
    }
  }
  RX_obi_set_bound(s->instance, box);
}

}  // namespace

// The index only moves forward and is kept in the puff, so a lookup resumes where the last one
// stopped. With the default size table at age 4 it stops at entry 3, which covers ages 3 to 5, and
// returns 4 + 0.5 * 1 = 4.5.
float RXP_smk_lookup(const RX_SmoTable *t, int32_t *index, float age) {
  if (!t->ages || t->count < 1) return 0.0f;
  // The stored index is clamped because the table may have been replaced by a shorter one since
  // the last lookup.
  int i = *index < 0 ? 0 : (*index > t->count ? t->count : *index);
  while (i < t->count && t->ages[i + 1] <= age) i++;
  *index = i;
  if (i >= t->count) return t->values[t->count];
  float span = t->ages[i + 1] - t->ages[i];
  float u = span > 0.0f ? (age - t->ages[i]) / span : 0.0f;
  return t->values[i] + u * (t->values[i + 1] - t->values[i]);
}

// The result points into the table itself, so it holds only until that table is replaced or freed.
// It is null when there is no table.
const float *RXP_smk_step(const RX_SmoTable *t, int32_t *index, float age, int width) {
  if (!t->ages || t->count < 1) return nullptr;
  int i = *index < 0 ? 0 : (*index > t->count ? t->count : *index);
  while (i < t->count && t->ages[i + 1] <= age) i++;
  *index = i;
  return t->values + i * width;
}

int RXU_smk_update(RX_OBI *smoke, void *) {
  RX_Smo *s = RXP_smk_record(smoke);
  if (!s) return -1;
  float pos[3] = {0, 0, 0};
  RX_obi_inq_position(smoke, pos);
  // The id must match as well as the address; otherwise the source is ignored and the last source
  // offset stays in use.
  if (s->source && RX_obi_is_valid(s->source) && s->source->id == s->source_id) {
    float m[16];
    RX_obi_inq_matrix_world(s->source, m);
    // The smoke itself moves to its source only while it has no puffs. Later movement goes into
    // source_offset, because moving the instance would drag along the puffs already in the air.
    if (!s->first) {
      RX_obi_set_position(smoke, m[12], m[13], m[14]);
      RX_obi_inq_position(smoke, pos);
    }
    for (int i = 0; i < 3; i++) s->source_offset[i] = m[12 + i] - pos[i];
  }
  float e[3];
  for (int i = 0; i < 3; i++) e[i] = s->emitter_offset[i] + s->source_offset[i];
  if (!s->first) {
    // 4e8 is 20000 squared. An emitter farther away than that becomes the origin, so that spawn
    // coordinates stay small and keep their float precision: at (30000, 0, 0) the spawn point
    // becomes 0. The origin may change only while the list is empty, since existing puffs are
    // stored relative to it.
    bool far = e[0] * e[0] + e[1] * e[1] + e[2] * e[2] > 4e8f;
    for (int i = 0; i < 3; i++) s->origin_offset[i] = far ? e[i] : 0.0f;
    RX_obi_set_origin_offset(smoke, s->origin_offset[0], s->origin_offset[1],
                             s->origin_offset[2]);
  }
  float spawn[3];
  for (int i = 0; i < 3; i++) spawn[i] = e[i] - s->origin_offset[i];
  double frame = 0.0;
  RXI_frame_stats_average(&frame);
  // An average above 15 is replaced by a thirtieth, so that one huge step does not age out every
  // puff at once.
  float dt = frame > 15.0 ? 1.0f / 30.0f : float(frame);
  s->total_time += dt;
  for (RX_SmoPuff *p = s->first; p;) {
    RX_SmoPuff *next = p->next;
    p->age += dt;
    // The alpha limit is the one below which the draw callback skips a puff, and the two extra
    // seconds are the length of its fade.
    if (puff_alpha(s, p) <= 0.1f || p->age > s->life + 2.0f) {
      unlink_puff(s, p);
      R_free(p);
    } else {
      age_puff(s, p, dt);
    }
    p = next;
  }
  if (s->emitting && (s->duration == 0.0f || s->total_time < s->duration)) {
    // The interval is counted in updates, not in time. Density 1 gives 10, 0.5 gives 35 and 0
    // gives 60. The update that emits does not count, so density 1 yields a puff on every 11th
    // update.
    int n = int((1.0f - s->density) * 50.0f) + 10;
    if (s->frame_counter >= n) {
      emit(s, spawn);
      s->frame_counter = 0;
    } else {
      s->frame_counter++;
    }
  }
  // The bound is set after ageing and emission, so that it covers the new puff and the latest
  // drift.
  set_bounds(s);
  if (s->duration != 0.0f && s->total_time >= s->duration && s->running && s->on_end) {
    // The flag is cleared before the call, so the end is reported once and a callback that starts
    // the smoke again is not undone. The record is not touched after the call.
    s->running = 0;
    s->on_end(smoke, nullptr);
  }
  return 0;
}

int RXU_smk_draw(RX_OBI *smoke, void *) {
  RX_Smo *s = RXP_smk_record(smoke);
  if (!s || !s->first) return 0;
  if (!s->set_up) RXU_smk(s);
  int texturing = 0;
  RX_txr_inq_state_system(&texturing);
  texturing = texturing == 1 && s->texture;
  if (texturing) RX_txr_set_current(s->texture);
  // The viewer's axes in the smoke's frame, from the rows of the current
  // model-view rotation, so that the quads face the camera.
  float mv[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, mv);
  float axis[2][3];
  for (int a = 0; a < 2; a++) {
    float v[3] = {mv[a], mv[4 + a], mv[8 + a]};
    float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; i++) axis[a][i] = len > 0.0f ? v[i] / len : (i == a ? 1.0f : 0.0f);
  }
  float corner[4][3];
  for (int c = 0; c < 4; c++)
    for (int i = 0; i < 3; i++)
      corner[c][i] = kCorner[c][0] * axis[0][i] + kCorner[c][1] * axis[1][i];
  RX_mtl_set_current(nullptr);
  // A negative scale can reverse a quad's winding, so culling would drop it. Depth writes are off
  // so that translucent puffs do not hide one another, while the depth test is left as it was.
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glEnable(GL_LIGHTING);
  const float black[4] = {0, 0, 0, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 1.0f);
  int quads = 0, in_batch = 0;
  glBegin(GL_QUADS);
  for (const RX_SmoPuff *p = s->first; p; p = p->next) {
    float colour[4] = {1, 1, 1, 1};
    if (s->colour.values)
      for (int i = 0; i < 4; i++) colour[i] = s->colour.values[p->colour_index * 4 + i];
    // The fade takes alpha down by 0.5 a second once life is over. With the defaults, a puff aged
    // 15.5 has 0.5 - 0.25 = 0.25, and from about 15.8 it is skipped.
    if (p->age > s->life) colour[3] -= (p->age - s->life) / 2.0f;
    if (colour[3] <= 0.1f) continue;
    if (in_batch == kBatch) {
      glEnd();
      glBegin(GL_QUADS);
      in_batch = 0;
    }
    // With lighting on, OpenGL takes a vertex's alpha from the diffuse material. The colour
    // therefore goes in as ambient, and a black diffuse carries only the alpha.
    const float diffuse[4] = {0, 0, 0, colour[3]};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, colour);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    for (int c = 0; c < 4; c++) {
      float v[3];
      for (int i = 0; i < 3; i++)
        v[i] = (corner[c][i] * p->size + p->offset[i]) * s->scale[i] + p->spawn[i];
      if (texturing) glTexCoord2fv(kTexCoord[c]);
      glVertex3fv(v);
    }
    quads++;
    in_batch++;
  }
  glEnd();
  // These are fixed values, not the state found on entry: culling and depth writes end up on, and
  // lighting off.
  glEnable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
  glDisable(GL_LIGHTING);
  if (texturing) RX_txr_set_current(nullptr);
  RX_obi_add_count(smoke, 3, 1);
  RX_obi_add_count(smoke, 8, 1);
  RX_obi_add_count(smoke, 5, quads);
  RX_obi_add_count(smoke, 9, quads * 4);
  return 0;
}
