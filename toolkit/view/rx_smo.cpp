// Smoke records: the shared smoke definition, making and freeing smoke
// instances, the default texture, the default tables and the setters.

#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "plat_public.h"
#include "r_public.h"
#include "rx_smo_local.h"

namespace {

const char *const kSmokeDef = "RXU_SMOKE_DEF";
const char *const kSmokeTexture = "RXU_SMOKE_TEXTURE";
// The toolkit data set's smoke puff, used when RXU_ENV_SMOKE_TEXTURE is unset.
const char *const kSmokeFile = "smoke.rgb";
// The guard entry is set far above ordinary puff ages, so the lookups' forward walk stops on the
// last real entry, which then still has a following entry to interpolate towards.
constexpr float kGuardAge = 1e11f;

// Room for eight entries of up to four floats. The values are packed by the width handed to
// table_default, and the zero tail is not read because only count entries are copied.
struct DefaultTable {
  int count;
  float ages[8];
  float values[8 * 4];
};

// Size is interpolated between entries: a puff aged 2 lies halfway between ages 1 and 3, so its
// size is halfway between 3 and 4, which is 3.5.
const DefaultTable kSize = {7, {0, 0.5f, 1, 3, 5, 10, 15}, {1, 2, 3, 4, 5, 6, 8}};
const DefaultTable kTurbulence = {4, {0, 5, 10, 20}, {0.1f, 0.2f, 0.3f, 0.4f}};
const DefaultTable kSpeed = {3, {0, 5, 10}, {2.0f, 1.5f, 1.0f}};
// Colours are stepped, not interpolated. Alpha drops by 0.1 an entry down to 0.5 at age 7.5 and
// holds there until age 20. With the default life of 15 a puff is removed just past age 17, so the
// last entry is reached only when the lifetime is raised.
const DefaultTable kColour = {7,
                              {0, 1.5f, 3, 4.5f, 6, 7.5f, 20},
                              {0.7f, 0.7f, 0.7f, 1.0f, 0.7f, 0.7f, 0.7f, 0.9f, 0.7f, 0.7f,
                               0.7f, 0.8f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.6f,
                               0.7f, 0.7f, 0.7f, 0.5f, 0.7f, 0.7f, 0.7f, 0.0f}};
// These vectors turn from straight up to sideways. They are stored as they stand, without
// normalising, so the middle ones also shorten the step: (0.5, 0.5, 0) has a length of about 0.71.
const DefaultTable kDirection = {5,
                                 {0, 6, 9, 12, 15},
                                 {0, 1, 0, 0.3f, 0.7f, 0, 0.5f, 0.5f, 0, 0.7f, 0.3f, 0, 1, 0, 0}};

// Clearing the whole struct leaves ages null, which both lookups take to mean that there is no
// table.
void table_free(RX_SmoTable *t) {
  R_free(t->ages);
  R_free(t->values);
  *t = RX_SmoTable{};
}

// Stores count entries and the guard entry. Inputs are checked before
// anything is allocated, so a refused table leaves the old one in place.
int table_set(RX_SmoTable *t, int count, const float *ages, const float *values, int width,
              bool normalise) {
  // A count of 0 is refused because the guard entry repeats the value of entry count - 1.
  if (count < 1 || count > RXU_SMK_TABLE_MAX || !ages || !values) return -1;
  // The new arrays are filled completely before the old ones are freed, so ages and values may
  // point into the very table that is being replaced.
  float *a = static_cast<float *>(R_calloc(size_t(count) + 1, sizeof(float)));
  float *v = static_cast<float *>(R_calloc((size_t(count) + 1) * size_t(width), sizeof(float)));
  memcpy(a, ages, size_t(count) * sizeof(float));
  memcpy(v, values, size_t(count) * size_t(width) * sizeof(float));
  if (normalise)
    for (int i = 0; i < count; i++) {
      float *d = v + i * width;
      // Each vector is brought to unit length, for example (0, 3, 4) to (0, 0.6, 0.8). A zero
      // vector stays zero, which avoids a division by zero and gives puffs that do not move in
      // that direction step.
      float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      if (len > 0.0f)
        for (int k = 0; k < 3; k++) d[k] /= len;
    }
  // The guard sits at index count, so count itself leaves it out. With 3 entries the arrays hold
  // 4, and slot 3 repeats the value of slot 2.
  a[count] = kGuardAge;
  memcpy(v + count * width, v + (count - 1) * width, size_t(width) * sizeof(float));
  table_free(t);
  t->count = count;
  t->ages = a;
  t->values = v;
  return 0;
}

void table_default(RX_SmoTable *t, const DefaultTable &d, int width) {
  table_set(t, d.count, d.ages, d.values, width, false);
}

// Freeing a smoke instance by any road frees its puffs and tables.
int smk_free_hook(RX_OBI *obi) {
  // Only what the record points to is released here; the record itself is the instance's callback
  // data and is left alone.
  if (RX_Smo *s = RXP_smk_record(obi)) {
    RXP_smk_free_puffs(s);
    RXP_smk_free_tables(s);
  }
  return 0;
}

// The guard entry is not passed on, since table_set builds a new one. An empty table gives an
// empty copy.
RX_SmoTable table_copy(const RX_SmoTable &t, int width) {
  RX_SmoTable c{};
  if (t.count > 0) table_set(&c, t.count, t.ages, t.values, width, false);
  return c;
}

// A copy gets its own tables and puffs, and its own block as user data.
int smk_copy_hook(RX_OBI *, RX_OBI *copy) {
  // On entry the copy's record still holds the original's pointers. They are therefore overwritten
  // with duplicates and must not be freed first, because the original instance goes on using them.
  RX_Smo *s = RXP_smk_record(copy);
  if (!s) return 0;
  s->instance = copy;
  s->size = table_copy(s->size, 1);
  s->turbulence = table_copy(s->turbulence, 1);
  s->speed = table_copy(s->speed, 1);
  s->colour = table_copy(s->colour, 4);
  s->direction = table_copy(s->direction, 3);
  // The original's list head is kept in a local before the copy's list is emptied. Puffs are then
  // appended at the tail, so the copy keeps their order.
  RX_SmoPuff *from = s->first;
  s->first = s->last = nullptr;
  for (; from; from = from->next) {
    RX_SmoPuff *p = static_cast<RX_SmoPuff *>(R_malloc(sizeof(RX_SmoPuff)));
    *p = *from;
    p->next = nullptr;
    p->prev = s->last;
    if (s->last)
      s->last->next = p;
    else
      s->first = p;
    s->last = p;
  }
  // User data and callback data of one instance must name the same record, as they do after
  // RXU_smk_create.
  RX_obi_set_user_data(copy, int(sizeof(RX_Smo)), s);
  return 0;
}

// The definition is found by name and built only when the lookup fails, so later smokes share the
// first one's callbacks and hooks.
RX_OBD *smoke_definition() {
  RX_OBD *d = nullptr;
  if (RX_obd_inq_by_name(kSmokeDef, &d) == 0 && d) return d;
  RX_obd_create(&d);
  RX_obd_set_name(d, kSmokeDef);
  RX_obd_close(d);
  RX_obd_set_update_callback(d, RXU_smk_update);
  RX_obd_set_draw_callback(d, RXU_smk_draw);
  RX_obd_set_alpha_state(d, 1);
  RX_obd_set_alpha_method(d, 4);
  RX_obd_set_hooks(d, nullptr, nullptr, nullptr, smk_copy_hook, smk_free_hook);
  return d;
}

}  // namespace

// The size is compared before the tag is read, so a smaller block of some other kind is not read
// as a record. The public calls below turn a null result into their -1 status, except
// RXU_smk_init, which makes its own check.
RX_Smo *RXP_smk_record(RX_OBI *smoke) {
  if (!RX_obi_is_valid(smoke)) return nullptr;
  void *data = nullptr;
  int size = 0;
  RX_obi_inq_callback_data(smoke, &size, &data);
  if (!data || size != int(sizeof(RX_Smo))) return nullptr;
  RX_Smo *s = static_cast<RX_Smo *>(data);
  return s->tag == RX_TAG_SMO ? s : nullptr;
}

// The link is read before its puff is freed. Both list ends are cleared afterwards, so the record
// can take new puffs at once.
void RXP_smk_free_puffs(RX_Smo *s) {
  for (RX_SmoPuff *p = s->first; p;) {
    RX_SmoPuff *next = p->next;
    R_free(p);
    p = next;
  }
  s->first = s->last = nullptr;
}

void RXP_smk_free_tables(RX_Smo *s) {
  table_free(&s->size);
  table_free(&s->turbulence);
  table_free(&s->speed);
  table_free(&s->colour);
  table_free(&s->direction);
}

int RXU_smk_create(RX_OBI **out) {
  if (out) *out = nullptr;
  RX_OBI *obi = nullptr;
  int rc = RX_obi_instance(smoke_definition(), &obi);
  if (rc != 0 || !obi) return rc != 0 ? rc : -1;
  // The block is requested with a null data pointer and read back below; the same address then
  // also becomes the user data.
  RX_obi_set_callback_data(obi, int(sizeof(RX_Smo)), nullptr);
  void *block = nullptr;
  RX_obi_inq_callback_data(obi, nullptr, &block);
  RX_obi_set_user_data(obi, int(sizeof(RX_Smo)), block);
  RX_obi_set_sort_class(obi, 10000);
  RX_Smo *s = static_cast<RX_Smo *>(block);
  s->tag = RX_TAG_SMO;  // the block is the toolkit's: init may mark it
  s->instance = obi;
  RXU_smk_init(obi);
  RXI_obi_track(obi);
  if (out) *out = obi;
  return 0;
}

// RXP_smk_record cannot be used here because it refuses a block that has no tag yet. A tagged
// record first gives up its puffs and tables, since the wipe below would lose the only pointers to
// them.
int RXU_smk_init(RX_OBI *smoke) {
  if (!RX_obi_is_valid(smoke)) return -1;
  void *data = nullptr;
  int size = 0;
  RX_obi_inq_callback_data(smoke, &size, &data);
  if (!data || size != int(sizeof(RX_Smo))) return -1;
  RX_Smo *s = static_cast<RX_Smo *>(data);
  if (s->tag == RX_TAG_SMO) {
    RXP_smk_free_puffs(s);
    RXP_smk_free_tables(s);
  }
  // The texture must be saved before the record is wiped. The set_up flag is not saved, so the
  // next start or draw checks the texture again.
  RX_Txr *texture = s->tag == RX_TAG_SMO ? s->texture : nullptr;
  *s = RX_Smo{};
  s->tag = RX_TAG_SMO;
  s->instance = smoke;
  s->texture = texture;  // a texture found once is found again
  s->mode = 2;
  s->life = 15.0f;
  s->density = 1.0f;
  s->scale[0] = s->scale[1] = s->scale[2] = 1.0f;
  table_default(&s->size, kSize, 1);
  table_default(&s->turbulence, kTurbulence, 1);
  table_default(&s->speed, kSpeed, 1);
  table_default(&s->colour, kColour, 4);
  table_default(&s->direction, kDirection, 3);
  RX_obi_set_count(smoke, 8, 1);
  // State 0 holds until RXU_smk_start sets it to 1.
  RX_obi_set_state(smoke, 0);
  return 0;
}

// The flag is set before anything can fail, so a texture that cannot be loaded is not tried again
// on every draw.
int RXU_smk(RX_Smo *s) {
  if (!s || s->tag != RX_TAG_SMO) return -1;
  s->set_up = 1;
  int valid = 0;
  if (s->texture) RX_txr_inq_valid(s->texture, &valid);
  if (valid) return 0;
  s->texture = nullptr;
  RX_Txr *t = nullptr;
  // The texture is shared by name: the first smoke to need it creates it, and later ones find it
  // here.
  if (RX_txr_inq_by_name(kSmokeTexture, &t) == 0 && t) {
    s->texture = t;
    return 0;
  }
  const char *file = PLAT_env_get("RXU_ENV_SMOKE_TEXTURE");
  if (!file || !*file) file = kSmokeFile;
  // The chain stops at the first step that fails, and t may then still be null.
  if (RX_txr_create(&t) != 0 || !t || RX_txr_set_file(t, file) != 0 ||
      RX_txr_set_name(t, kSmokeTexture) != 0 ||
      RXI_txr_set_param(t, GL_TEXTURE_WRAP_S, float(GL_CLAMP)) != 0 ||
      RXI_txr_set_param(t, GL_TEXTURE_WRAP_T, float(GL_CLAMP)) != 0 || RX_txr_define(t) != 0) {
    R_msg_print(stderr, R_MSG_SEV_WARNING, 0,
                "RXU_smk: warning: smoke default texture creation had problems: %s\n", file);
    // A broken texture must not be found by name and reused next time.
    if (t) RX_txr_free(t);
    return -1;
  }
  s->texture = t;
  return 0;
}

// The result of RXU_smk is ignored on purpose: without a texture the smoke still runs, and its
// puffs are drawn as plain quads.
int RXU_smk_start(RX_OBI *smoke) {
  RX_Smo *s = RXP_smk_record(smoke);
  if (!s) return -1;
  if (!s->set_up) RXU_smk(s);
  RX_obi_set_state(smoke, 1);
  s->emitting = 1;
  s->running = 1;
  return 0;
}

int RXU_smk_free(RX_OBI *smoke) {
  if (!RXP_smk_record(smoke)) return -1;
  RXI_obi_untrack(smoke);
  return RX_obi_free(smoke);  // the free hook releases puffs and tables
}

int RXU_smk_inq_record(RX_OBI *smoke, RX_Smo **out) {
  RX_Smo *s = RXP_smk_record(smoke);
  if (out) *out = s;
  return s ? 0 : -1;
}

int RXU_smk_inq_puff_count(RX_OBI *smoke, int *count) {
  if (count) *count = 0;
  RX_Smo *s = RXP_smk_record(smoke);
  if (!s) return -1;
  int n = 0;
  for (RX_SmoPuff *p = s->first; p; p = p->next) n++;
  if (count) *count = n;
  return 0;
}

// A null function is refused, so a callback can be replaced here but not removed; RXU_smk_init
// clears it.
int RXU_smk_set_callback(RX_OBI *smoke, RX_SmoEndFn fn) {
  RX_Smo *s = RXP_smk_record(smoke);
  if (!s || !fn) return -1;
  s->on_end = fn;
  return 0;
}

// A duration of 0 means that emission has no end, and a negative value is clamped to that.
int RXU_smk_set_duration(RX_OBI *smoke, float seconds) {
  RX_Smo *s = RXP_smk_record(smoke);
  if (!s) return -1;
  s->duration = seconds < 0.0f ? 0.0f : seconds;
  return 0;
}

// A puff outlives this value by up to two seconds, during which the draw callback fades it out.
int RXU_smk_set_lifetime(RX_OBI *smoke, float seconds) {
  RX_Smo *s = RXP_smk_record(smoke);
  if (!s) return -1;
  s->life = seconds < 0.0f ? 0.0f : seconds;
  return 0;
}

// The clamp keeps the emission interval in RXU_smk_update between its two limits; 1.5 is stored as
// 1.
int RXU_smk_set_density(RX_OBI *smoke, float density) {
  RX_Smo *s = RXP_smk_record(smoke);
  if (!s) return -1;
  s->density = density < 0.0f ? 0.0f : (density > 1.0f ? 1.0f : density);
  return 0;
}

// The id is stored beside the pointer so that the update can tell when the address has come to
// hold a different instance.
int RXU_smk_set_source(RX_OBI *smoke, RX_OBI *source) {
  RX_Smo *s = RXP_smk_record(smoke);
  if (!s || (source && !RX_obi_is_valid(source))) return -1;
  s->source = source;
  s->source_id = source ? source->id : 0;
  return 0;
}

// The point is stored relative to the smoke's present position: with the smoke at (1, 2, 3), the
// point (4, 2, 3) becomes (3, 0, 0). An attached source overwrites this offset on the next update.
int RXU_smk_set_source_position(RX_OBI *smoke, float x, float y, float z) {
  RX_Smo *s = RXP_smk_record(smoke);
  if (!s) return -1;
  float pos[3] = {0, 0, 0};
  RX_obi_inq_position(smoke, pos);
  s->source_offset[0] = x - pos[0];
  s->source_offset[1] = y - pos[1];
  s->source_offset[2] = z - pos[2];
  return 0;
}

// This offset is added to the source offset, so it also holds while a source is followed.
int RXU_smk_set_offset(RX_OBI *smoke, float x, float y, float z) {
  RX_Smo *s = RXP_smk_record(smoke);
  if (!s) return -1;
  s->emitter_offset[0] = x;
  s->emitter_offset[1] = y;
  s->emitter_offset[2] = z;
  return 0;
}

int RXU_smk_set_scale(RX_OBI *smoke, float x, float y, float z) {
  RX_Smo *s = RXP_smk_record(smoke);
  if (!s) return -1;
  s->scale[0] = x;
  s->scale[1] = y;
  s->scale[2] = z;
  return 0;
}

int RXU_smk_set_size_table(RX_OBI *smoke, int count, const float *ages, const float *values) {
  RX_Smo *s = RXP_smk_record(smoke);
  return s ? table_set(&s->size, count, ages, values, 1, false) : -1;
}

int RXU_smk_set_turbulence_table(RX_OBI *smoke, int count, const float *ages,
                                 const float *values) {
  RX_Smo *s = RXP_smk_record(smoke);
  return s ? table_set(&s->turbulence, count, ages, values, 1, false) : -1;
}

int RXU_smk_set_speed_table(RX_OBI *smoke, int count, const float *ages, const float *values) {
  RX_Smo *s = RXP_smk_record(smoke);
  return s ? table_set(&s->speed, count, ages, values, 1, false) : -1;
}

int RXU_smk_set_color_table(RX_OBI *smoke, int count, const float *ages, const float *rgba) {
  RX_Smo *s = RXP_smk_record(smoke);
  return s ? table_set(&s->colour, count, ages, rgba, 4, false) : -1;
}

// This is the only setter that normalises: the vectors give a direction alone, and the distance
// comes from the speed table.
int RXU_smk_set_direction_table(RX_OBI *smoke, int count, const float *ages,
                                const float *vectors) {
  RX_Smo *s = RXP_smk_record(smoke);
  return s ? table_set(&s->direction, count, ages, vectors, 3, true) : -1;
}
