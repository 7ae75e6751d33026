// Light sources: each holds one GL light (GL_LIGHT0 + slot) for its whole
// life. The slot table records which slots are taken, enabled in GL and lit
// by the scene being drawn.

#include <cstddef>
#include <cstring>

#include "r_public.h"
#include "rx_db_public.h"
#include "rx_gl_ext_local.h"
#include "rx_lsr_public.h"
#include "rx_rec_local.h"

// Hands out the limited number of lights that GL offers and keeps a doubly linked list of light
// records, each tied to one slot. The setters only store values in the record; GL sees them when
// RX_lsr_define loads the record into its light. For a scene the calls run begin, one per light,
// end: begin clears the lit marks, each light call marks its slot and loads or disables the light,
// and end disables the slots left unmarked. RXI_lsr_init must run first, because creation looks
// for a free slot in the table it allocates.
struct RX_Lsr {
  uint32_t tag, id;
  char name[RX_NAME_SIZE];
  int state;
  int slot;
  float ambient[4];
  float diffuse[4];
  float specular[4];
  float position[4];
  float spot_direction[3];
  float spot_cutoff;  // radians
  float spot_exponent;
  float attenuation[3];  // constant, linear, quadratic
  RX_Lsr *next, *prev;
};

namespace {

// One slot per GL light.
struct RXP_LsrSlot {
  uint8_t in_use;
  // Follows the glEnable and glDisable calls made here, so that freeing a light knows whether GL
  // still has it on.
  uint8_t enabled;
  // Means that the scene listed this light in the current pass, even if its state is off.
  uint8_t lit;
};

struct RXP_LsrModule {
  RX_Lsr *head, *tail;
  RXP_LsrSlot *slots;
  int count;    // GL lights
  int highest;  // highest slot in use, -1 when none
  int ready;
};

// With a count of 0 and a highest slot of -1, creation is refused and the pass loops run zero
// times until RXI_lsr_init has filled the table.
RXP_LsrModule rxp_lsr = {nullptr, nullptr, nullptr, 0, -1, 0};

constexpr float RXP_PI = 3.14159274f;
constexpr double RXP_DEGREES = 57.29577951308232;

RX_Lsr *rxp_check(RX_Lsr *l) { return RXI_rec_is_live(l, RX_TAG_LSR) ? l : nullptr; }

GLenum rxp_light(const RX_Lsr *l) { return GLenum(GL_LIGHT0 + l->slot); }

// The scenes' light validity test: only live light sources join a scene.
int rxp_valid_for_scene(void *light) { return rxp_check(static_cast<RX_Lsr *>(light)) != nullptr; }

// A missing neighbour means that the record is at an end of the list, so the head or tail moves
// instead.
void rxp_unlink(RX_Lsr *l) {
  if (l->prev) l->prev->next = l->next;
  else rxp_lsr.head = l->next;
  if (l->next) l->next->prev = l->prev;
  else rxp_lsr.tail = l->prev;
  l->next = l->prev = nullptr;
}

// Field access by offset: the handle is checked before the record is
// touched.
float *rxp_field(RX_Lsr *l, size_t offset) {
  return reinterpret_cast<float *>(reinterpret_cast<char *>(l) + offset);
}

// The caller must pass an n that matches the field at the offset, since the copy is not bounded by
// the field's size.
int rxp_set(RX_Lsr *l, size_t offset, const float *src, int n) {
  if (!rxp_check(l) || !src) return -1;
  memcpy(rxp_field(l, offset), src, sizeof(float) * size_t(n));
  return 0;
}

// A dead handle still fills dst with zeros, so the caller reads defined values along with the -1.
int rxp_inq(RX_Lsr *l, size_t offset, float *dst, int n) {
  if (!dst) return -1;
  if (!rxp_check(l)) {
    memset(dst, 0, sizeof(float) * size_t(n));
    return -1;
  }
  memcpy(dst, rxp_field(l, offset), sizeof(float) * size_t(n));
  return 0;
}

struct RXP_Attenuation {
  GLenum which;
  int index;
};

const RXP_Attenuation rxp_attenuations[] = {
    {GL_CONSTANT_ATTENUATION, 0},
    {GL_LINEAR_ATTENUATION, 1},
    {GL_QUADRATIC_ATTENUATION, 2},
};

void rxp_disable_slot(int slot) {
  glDisable(GLenum(GL_LIGHT0 + slot));
  rxp_lsr.slots[slot].enabled = 0;
}

}  // namespace

// Can be called again: lights of an earlier run are freed while the old slot table still exists,
// because RX_lsr_free reads and clears their slots there.
int RXI_lsr_init() {
  if (rxp_lsr.head) RX_lsr_free_all();
  rxp_lsr.head = rxp_lsr.tail = nullptr;
  GLint n = 0;
  glGetIntegerv(GL_MAX_LIGHTS, &n);
  if (n < 0) n = 0;
  R_free(rxp_lsr.slots);
  // One entry more than the number of lights keeps the request above zero bytes when n is 0. The
  // count stays n, so the spare entry is not handed out.
  rxp_lsr.slots = static_cast<RXP_LsrSlot *>(R_calloc(size_t(n) + 1, sizeof(RXP_LsrSlot)));
  rxp_lsr.count = n;
  rxp_lsr.highest = -1;
  rxp_lsr.ready = 1;
  RXI_scn_set_light_validator(rxp_valid_for_scene);
  return 0;
}

// The lights go before the table, since freeing them writes to their slots.
int RXI_lsr_exit() {
  int rc = RX_lsr_free_all();
  R_free(rxp_lsr.slots);
  rxp_lsr.slots = nullptr;
  rxp_lsr.highest = -1;
  rxp_lsr.count = 0;
  rxp_lsr.ready = 0;
  RXI_scn_set_light_validator(nullptr);
  return rc;
}

int RXI_lsr_init_light_model() {
  glDisable(GL_LIGHTING);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 0);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
  const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // With no global ambient term, the ambient part of the lighting comes from the light sources
  // alone.
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
  return 0;
}

// Takes the lowest free slot and fails with a null output when all are taken. The defaults go
// through the public setters, which need a live record, so they follow RXI_rec_make. Nothing is
// sent to GL yet.
int RX_lsr_create(RX_Lsr **out) {
  if (!out) return -1;
  *out = nullptr;
  int slot = -1;
  for (int i = 0; i < rxp_lsr.count; i++) {
    if (!rxp_lsr.slots[i].in_use) {
      slot = i;
      break;
    }
  }
  if (slot < 0) return -1;
  rxp_lsr.slots[slot].in_use = 1;
  if (slot > rxp_lsr.highest) rxp_lsr.highest = slot;
  RX_Lsr *l = static_cast<RX_Lsr *>(RXI_rec_make(nullptr, sizeof(RX_Lsr), 0, RX_TAG_LSR));
  l->prev = rxp_lsr.tail;
  if (rxp_lsr.tail) rxp_lsr.tail->next = l;
  else rxp_lsr.head = l;
  rxp_lsr.tail = l;
  l->slot = slot;
  const float ambient[4] = {0.3f, 0.3f, 0.3f, 1.0f};
  const float diffuse[4] = {0.7f, 0.7f, 0.7f, 1.0f};
  const float specular[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  const float direction[3] = {0.1f, 1.0f, 0.2f};
  const float spot[3] = {0.0f, 0.0f, -1.0f};
  RX_lsr_set_state(l, 1);
  RX_lsr_set_ambient(l, ambient);
  RX_lsr_set_diffuse(l, diffuse);
  RX_lsr_set_specular(l, specular);
  RX_lsr_set_direction(l, direction);
  RX_lsr_set_spot_direction(l, spot);
  RX_lsr_set_spot_cutoff(l, RXP_PI);
  RX_lsr_set_spot_exponent(l, 0.0f);
  // Factors 1, 1 and 0 give 1 / (1 + d): a positional light at distance 4 keeps 0.2 of its
  // strength. GL ignores them for the default directional light.
  RX_lsr_set_attenuation(l, GL_CONSTANT_ATTENUATION, 1.0f);
  RX_lsr_set_attenuation(l, GL_LINEAR_ATTENUATION, 1.0f);
  RX_lsr_set_attenuation(l, GL_QUADRATIC_ATTENUATION, 0.0f);
  *out = l;
  return 0;
}

int RX_lsr_free(RX_Lsr *l) {
  if (!rxp_check(l)) return -1;
  int slot = l->slot;
  if (slot >= 0 && slot < rxp_lsr.count) {
    if (rxp_lsr.slots[slot].enabled) glDisable(rxp_light(l));
    rxp_lsr.slots[slot] = RXP_LsrSlot{};
    // Only freeing the top slot can lower the mark. With slots 0 and 2 in use, freeing 2 steps
    // past the empty 1 and leaves 0; freeing the last light leaves -1.
    if (slot == rxp_lsr.highest) {
      int h = slot - 1;
      while (h >= 0 && !rxp_lsr.slots[h].in_use) h--;
      rxp_lsr.highest = h;
    }
  }
  rxp_unlink(l);
  RXI_rec_retire(l, nullptr, 0);
  return 0;
}

// A record that RX_lsr_free refuses is unlinked anyway, so the head moves on and the loop ends;
// the result is then -1.
int RX_lsr_free_all() {
  int rc = 0;
  while (rxp_lsr.head) {
    if (RX_lsr_free(rxp_lsr.head) != 0) {
      rxp_unlink(rxp_lsr.head);
      rc = -1;
    }
  }
  return rc;
}

int RX_lsr_set_ambient(RX_Lsr *l, const float *rgba) { return rxp_set(l, offsetof(RX_Lsr, ambient), rgba, 4); }
int RX_lsr_set_diffuse(RX_Lsr *l, const float *rgba) { return rxp_set(l, offsetof(RX_Lsr, diffuse), rgba, 4); }
int RX_lsr_set_specular(RX_Lsr *l, const float *rgba) { return rxp_set(l, offsetof(RX_Lsr, specular), rgba, 4); }

int RX_lsr_set_color(RX_Lsr *l, const float *rgba) {
  int a = RX_lsr_set_ambient(l, rgba);
  int d = RX_lsr_set_diffuse(l, rgba);
  int s = RX_lsr_set_specular(l, rgba);
  return a == 0 && d == 0 && s == 0 ? 0 : -1;
}

int RX_lsr_set_direction(RX_Lsr *l, const float *xyz) {
  if (rxp_set(l, offsetof(RX_Lsr, position), xyz, 3) != 0) return -1;
  // In GL a w of 0 makes the vector a direction towards a light at infinity. It shares its storage
  // with the position, so the later of the two setters wins.
  l->position[3] = 0.0f;
  return 0;
}

int RX_lsr_set_position(RX_Lsr *l, const float *xyz) {
  if (rxp_set(l, offsetof(RX_Lsr, position), xyz, 3) != 0) return -1;
  l->position[3] = 1.0f;
  return 0;
}

int RX_lsr_set_spot_direction(RX_Lsr *l, const float *xyz) {
  return rxp_set(l, offsetof(RX_Lsr, spot_direction), xyz, 3);
}

int RX_lsr_set_spot_exponent(RX_Lsr *l, float exponent) {
  if (!rxp_check(l)) return -1;
  l->spot_exponent = exponent;
  return 0;
}

// Out-of-range angles are clamped, not refused: 4.0 is stored as RXP_PI and the call still returns
// 0.
int RX_lsr_set_spot_cutoff(RX_Lsr *l, float radians) {
  if (!rxp_check(l)) return -1;
  if (radians < 0.0f) radians = 0.0f;
  if (radians > RXP_PI) radians = RXP_PI;
  l->spot_cutoff = radians;
  return 0;
}

// An enum that is not in the table changes nothing and returns -1.
int RX_lsr_set_attenuation(RX_Lsr *l, unsigned which, float value) {
  if (!rxp_check(l)) return -1;
  for (const RXP_Attenuation &a : rxp_attenuations) {
    if (a.which == which) {
      l->attenuation[a.index] = value;
      return 0;
    }
  }
  return -1;
}

int RX_lsr_set_name(RX_Lsr *l, const char *name) {
  if (!rxp_check(l) || !name) return -1;
  RXI_rec_set_name(l->name, name);
  return 0;
}

int RX_lsr_set_state(RX_Lsr *l, int state) {
  if (!rxp_check(l)) return -1;
  l->state = state;
  return 0;
}

int RX_lsr_inq_ambient(RX_Lsr *l, float *rgba) { return rxp_inq(l, offsetof(RX_Lsr, ambient), rgba, 4); }
int RX_lsr_inq_diffuse(RX_Lsr *l, float *rgba) { return rxp_inq(l, offsetof(RX_Lsr, diffuse), rgba, 4); }
int RX_lsr_inq_specular(RX_Lsr *l, float *rgba) {
  return rxp_inq(l, offsetof(RX_Lsr, specular), rgba, 4);
}
int RX_lsr_inq_position(RX_Lsr *l, float *xyzw) {
  return rxp_inq(l, offsetof(RX_Lsr, position), xyzw, 4);
}
int RX_lsr_inq_spot_cutoff(RX_Lsr *l, float *radians) {
  return rxp_inq(l, offsetof(RX_Lsr, spot_cutoff), radians, 1);
}
int RX_lsr_inq_attenuation(RX_Lsr *l, float *factors) {
  return rxp_inq(l, offsetof(RX_Lsr, attenuation), factors, 3);
}

int RX_lsr_inq_name(RX_Lsr *l, char *name) {
  if (!name) return -1;
  if (!rxp_check(l)) {
    name[0] = '\0';
    return -1;
  }
  RXI_rec_inq_name(l->name, name);
  return 0;
}

int RX_lsr_inq_state(RX_Lsr *l, int *state) {
  if (!state) return -1;
  *state = 0;
  if (!rxp_check(l)) return -1;
  *state = l->state;
  return 0;
}

int RX_lsr_inq_slot(RX_Lsr *l, int *slot) {
  if (!slot) return -1;
  *slot = -1;
  if (!rxp_check(l)) return -1;
  *slot = l->slot;
  return 0;
}

// The status is 0 even for a dead handle; the answer is in the flag.
int RX_lsr_inq_valid(RX_Lsr *l, int *flag) {
  if (flag) *flag = rxp_check(l) ? 1 : 0;
  return 0;
}

int RX_lsr_inq_first(RX_Lsr **out) {
  if (!out) return -1;
  *out = rxp_lsr.head;
  return 0;
}

// The end of the list gives null with status 0, a dead handle null with -1. Take the next light
// before freeing this one.
int RX_lsr_inq_next(RX_Lsr *l, RX_Lsr **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!rxp_check(l)) return -1;
  *out = l->next;
  return 0;
}

// Needs a current GL context. The values are loaded even when the light is off; only a state of
// exactly 1 enables it.
int RX_lsr_define(RX_Lsr *l) {
  if (!rxp_check(l)) return -1;
  GLenum light = rxp_light(l);
  glLightfv(light, GL_AMBIENT, l->ambient);
  glLightfv(light, GL_DIFFUSE, l->diffuse);
  glLightfv(light, GL_SPECULAR, l->specular);
  // GL transforms the position and the spot direction by the modelview matrix current at this
  // call, so the view must be in place before it.
  glLightfv(light, GL_POSITION, l->position);
  glLightfv(light, GL_SPOT_DIRECTION, l->spot_direction);
  glLightf(light, GL_SPOT_EXPONENT, l->spot_exponent);
  // The default of RXP_PI becomes 180 degrees, which GL takes as a light with no cone.
  glLightf(light, GL_SPOT_CUTOFF, float(double(l->spot_cutoff) * RXP_DEGREES));
  glLightf(light, GL_CONSTANT_ATTENUATION, l->attenuation[0]);
  glLightf(light, GL_LINEAR_ATTENUATION, l->attenuation[1]);
  glLightf(light, GL_QUADRATIC_ATTENUATION, l->attenuation[2]);
  if (l->state == 1) {
    glEnable(light);
    rxp_lsr.slots[l->slot].enabled = 1;
  } else {
    rxp_disable_slot(l->slot);
  }
  return 0;
}

int RXI_lsr_pass_begin() {
  for (int i = 0; i <= rxp_lsr.highest; i++) rxp_lsr.slots[i].lit = 0;
  return 0;
}

int RXI_lsr_pass_light(RX_Lsr *l) {
  if (!rxp_check(l)) return -1;
  // Marked before the state is looked at, so the end of the pass leaves this slot to the choice
  // made here.
  rxp_lsr.slots[l->slot].lit = 1;
  if (l->state == 1) return RX_lsr_define(l);
  rxp_disable_slot(l->slot);
  return 0;
}

// Stopping at the highest slot in use is enough, because RX_lsr_free has already disabled a freed
// light above it.
int RXI_lsr_pass_end() {
  for (int i = 0; i <= rxp_lsr.highest; i++) {
    if (!rxp_lsr.slots[i].lit) rxp_disable_slot(i);
  }
  return 0;
}

int RXI_lsr_inq_slots(int *highest, int *count) {
  if (highest) *highest = rxp_lsr.highest;
  if (count) *count = rxp_lsr.count;
  return 0;
}

// A slot out of range reports zeros and -1; the table is not read.
int RXI_lsr_inq_slot_state(int slot, int *in_use, int *enabled, int *lit) {
  bool ok = slot >= 0 && slot < rxp_lsr.count;
  const RXP_LsrSlot s = ok ? rxp_lsr.slots[slot] : RXP_LsrSlot{};
  if (in_use) *in_use = s.in_use;
  if (enabled) *enabled = s.enabled;
  if (lit) *lit = s.lit;
  return ok ? 0 : -1;
}
