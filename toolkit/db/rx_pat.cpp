// Paths: the path list, points and their ordered insertion, copies that
// share key lists, release and deletion, the per-frame pass and the update
// that advances a path and places an object.

#include <cmath>

#include "rx_db_local.h"
#include "rx_math_public.h"
#include "rx_pat_local.h"
#include "rx_time_local.h"

namespace {

struct PatState {
  RX_PAT *first, *last;
  int pass_on;
  int count;
};

PatState pat = {nullptr, nullptr, 1, 0};

bool pat_ok(const RX_PAT *p) { return RXI_rec_is_live(p, RX_TAG_PAT) != 0; }
bool pii_ok(const RX_PII *p) { return RXI_rec_is_live(p, RX_TAG_PII) != 0; }

void pat_link(RX_PAT *p) {
  p->prev = pat.last;
  p->next = nullptr;
  if (pat.last)
    pat.last->next = p;
  else
    pat.first = p;
  pat.last = p;
  pat.count++;
}

void pat_unlink(RX_PAT *p) {
  if (p->prev)
    p->prev->next = p->next;
  else
    pat.first = p->next;
  if (p->next)
    p->next->prev = p->prev;
  else
    pat.last = p->prev;
  p->prev = p->next = nullptr;
  pat.count--;
}

void *make_tagged(size_t size, uint32_t tag) {
  RX_RecordHeader *h = static_cast<RX_RecordHeader *>(R_calloc(1, size));
  h->tag = tag;
  h->id = 0;
  RXI_rec_register(h);
  return h;
}

void free_tagged(void *record) {
  if (!record) return;
  RXI_rec_retire(record, nullptr, 0);
}

void point_free(RX_PII *p) {
  R_free(p->array);
  free_tagged(p);
}

void keys_free(RX_PatKeys *k) {
  for (int i = 0; i < RX_PAT_LISTS; i++) {
    for (RX_PII *p = k->lists[i].first; p;) {
      RX_PII *next = p->next;
      point_free(p);
      p = next;
    }
  }
  for (RX_POI *q = k->pair_first; q;) {
    RX_POI *next = q->next;
    free_tagged(q);
    q = next;
  }
  R_free(k);
}

void range(RX_PAT *p) {
  bool any = false;
  float start = 0.0f, end = 0.0f;
  if (p->keys) {
    for (int i = 0; i < RX_PAT_LISTS; i++) {
      const RX_PatKeyList &l = p->keys->lists[i];
      if (!l.first) continue;
      if (!any || l.first->time < start) start = l.first->time;
      if (!any || l.last->time > end) end = l.last->time;
      any = true;
    }
  }
  p->start = start;
  p->end = end;
}

float dist2(const float *a, const float *b) {
  float s = 0.0f;
  for (int i = 0; i < 4; i++) s += (a[i] - b[i]) * (a[i] - b[i]);
  return s;
}

// Consecutive rotation keys within 90 degrees in 4-D, so that
// interpolation takes the short way round.
void rotation_continuity(RX_PAT *p) {
  for (RX_PII *k = p->keys->lists[1].first; k && k->next; k = k->next) {
    if (dist2(k->value, k->next->value) >= 2.0f)
      for (float &v : k->next->value) v = -v;
  }
}

void hermite(float u, const float *v1, const float *v2, const float *t1, const float *t2,
             float *out) {
  float u2 = u * u, u3 = u2 * u;
  float h2 = 3 * u2 - 2 * u3, h1 = 1 - h2, h3 = u3 - 2 * u2 + u, h4 = u3 - u2;
  for (int i = 0; i < 4; i++) out[i] = h1 * v1[i] + h2 * v2[i] + h3 * t1[i] + h4 * t2[i];
}

void spline(const RX_PII *k1, const RX_PII *k2, float u, float *out) {
  const RX_PII *k0 = k1->prev, *k3 = k2->next;
  float a = (1 - k1->tension) * (1 + k1->continuity) * (1 + k1->bias);
  float b = (1 - k1->tension) * (1 - k1->continuity) * (1 - k1->bias);
  float c = (1 - k2->tension) * (1 - k2->continuity) * (1 + k2->bias);
  float d = (1 - k2->tension) * (1 + k2->continuity) * (1 - k2->bias);
  float dt = k2->time - k1->time;
  float t1[4], t2[4];
  for (int i = 0; i < 4; i++) {
    float d21 = k2->value[i] - k1->value[i];
    if (k0 && k2->time != k0->time)
      t1[i] = ((k1->value[i] - k0->value[i]) * a + d21 * b) * dt / (k2->time - k0->time);
    else
      t1[i] = d21 * (a + b) / 2;
    if (k3 && k3->time != k1->time)
      t2[i] = (d21 * c + (k3->value[i] - k2->value[i]) * d) * dt / (k3->time - k1->time);
    else
      t2[i] = d21 * (c + d) / 2;
  }
  hermite(u, k1->value, k2->value, t1, t2, out);
}

void evaluate(RX_PAT *p, int list) {
  RX_PatKeyList &l = p->keys->lists[list];
  if (!l.first) return;
  float *slot = p->slots[list];
  float t = p->time;
  if (!l.cursor || l.first->time >= t) l.cursor = l.first;
  if (l.first == l.last) {
    memcpy(slot, l.first->value, sizeof p->slots[0]);
    return;
  }
  while (l.cursor->next && l.cursor->next->time <= t) l.cursor = l.cursor->next;
  const RX_PII *k1 = l.cursor, *k2 = l.cursor->next;
  bool loop = p->end_mode == 1;
  if (k2 && t < l.first->time) {
    if (!loop) {
      memcpy(slot, l.first->value, sizeof p->slots[0]);
      return;
    }
    k1 = l.last;
    k2 = l.first;
  } else if (!k2) {
    if (loop) {
      k1 = l.last;
      k2 = l.first;
    } else if (p->end_mode == 2) {
      if (list == 3) return;
      const RX_PII *a = l.last->prev, *b = l.last;
      float span = b->time - a->time;
      float u = span != 0.0f ? (t - a->time) / span : 0.0f;
      for (int i = 0; i < 4; i++) slot[i] = a->value[i] + u * (b->value[i] - a->value[i]);
      return;
    } else {
      memcpy(slot, l.last->value, sizeof p->slots[0]);
      return;
    }
  }
  float span = k2->time - k1->time;
  float u = span != 0.0f ? (t - k1->time) / span : 0.0f;
  int mode = p->interpolation;
  const RX_PII *k3 = k2->next ? k2->next : (loop ? l.first : nullptr);
  if (mode == 2 && !k3) mode = 1;
  if (mode == 3) {
    spline(k1, k2, u, slot);
  } else if (mode == 2) {
    if (list == 3) return;
    for (int i = 0; i < 4; i++) {
      float v1 = k1->value[i], v2 = k2->value[i], v3 = k3->value[i];
      slot[i] = v1 + u * (v2 - v1) + u * (u - 1) / 2 * (v1 - 2 * v2 + v3);
    }
  } else if (list == 3) {
    if (!p->array || !k1->array || !k2->array) return;
    int n = p->array_length;
    if (k1->array_length < n) n = k1->array_length;
    if (k2->array_length < n) n = k2->array_length;
    for (int i = 0; i < n; i++) p->array[i] = k1->array[i] + u * (k2->array[i] - k1->array[i]);
  } else {
    for (int i = 0; i < 4; i++) slot[i] = k1->value[i] + u * (k2->value[i] - k1->value[i]);
  }
  if (list == 1) RI_quat_normalize(slot, slot);
}

// A private copy of shared key lists (points copied, their arrays shared
// by pointer are duplicated so that each copy frees its own, pairs not
// copied).
void keys_unshare(RX_PAT *p) {
  RX_PatKeys *old = p->keys;
  RX_PatKeys *k = static_cast<RX_PatKeys *>(R_calloc(1, sizeof(RX_PatKeys)));
  k->refs = 1;
  for (int i = 0; i < RX_PAT_LISTS; i++) {
    for (RX_PII *s = old->lists[i].first; s; s = s->next) {
      RX_PII *c = static_cast<RX_PII *>(make_tagged(sizeof(RX_PII), RX_TAG_PII));
      uint32_t tag = c->tag;
      memcpy(c, s, sizeof *c);
      c->tag = tag;
      c->array = nullptr;
      if (s->array && s->array_length > 0) {
        c->array = static_cast<float *>(R_malloc(size_t(s->array_length) * sizeof(float)));
        memcpy(c->array, s->array, size_t(s->array_length) * sizeof(float));
      }
      c->path = p;
      c->next = nullptr;
      c->prev = k->lists[i].last;
      if (c->prev)
        c->prev->next = c;
      else
        k->lists[i].first = c;
      k->lists[i].last = c;
    }
  }
  old->refs--;
  p->keys = k;
}

}  // namespace

int RXU_pat_create(RX_PAT **out) {
  if (out) *out = nullptr;
  RX_PAT *p = static_cast<RX_PAT *>(make_tagged(sizeof(RX_PAT), RX_TAG_PAT));
  p->in_pass = 1;
  p->speed = 1.0f;
  pat_link(p);
  if (out) *out = p;
  return 0;
}

int RXU_pat_set_name(RX_PAT *p, const char *name) {
  if (!pat_ok(p)) return -1;
  snprintf(p->name, sizeof p->name, "%s", name ? name : "");
  return 0;
}

int RXU_pat_set_mode(RX_PAT *p, int mode) {
  if (!pat_ok(p)) return -1;
  p->interpolation = mode;
  return 0;
}

int RXU_pat_set_end_mode(RX_PAT *p, int mode) {
  if (!pat_ok(p) || mode < 0 || mode > 2) return -1;
  p->end_mode = mode;
  return 0;
}

int RXU_pat_set_in_pass(RX_PAT *p, int flag) {
  if (!pat_ok(p)) return -1;
  p->in_pass = flag;
  return 0;
}

int RXU_pat_set_end_callback(RX_PAT *p, RX_PatEndFn fn) {
  if (!pat_ok(p)) return -1;
  p->end_callback = fn;
  return 0;
}

int RXU_pat_start(RX_PAT *p, float time, float speed) {
  if (!pat_ok(p)) return -1;
  p->time = time;
  p->speed = speed;
  p->running = 1;
  return 0;
}

int RXU_pat_stop(RX_PAT *p) {
  if (!pat_ok(p)) return -1;
  p->running = 0;
  return 0;
}

int RXU_pat_add_point(RX_PAT *p, RX_PII *point, int list) {
  if (!pat_ok(p) || !pii_ok(point) || list < 0 || list >= RX_PAT_LISTS) return -1;
  if (point->path || point->prev || point->next) return -1;  // already in a list
  if (list == 3 && !p->array && point->array_length > 0) {
    p->array_length = point->array_length;
    p->array = static_cast<float *>(R_calloc(size_t(p->array_length), sizeof(float)));
  }
  if (!p->keys) {
    p->keys = static_cast<RX_PatKeys *>(R_calloc(1, sizeof(RX_PatKeys)));
    p->keys->refs = 1;
  }
  RX_PatKeyList &l = p->keys->lists[list];
  RX_PII *after = l.last;
  while (after && after->time > point->time) after = after->prev;
  point->prev = after;
  point->next = after ? after->next : l.first;
  if (point->prev)
    point->prev->next = point;
  else
    l.first = point;
  if (point->next)
    point->next->prev = point;
  else
    l.last = point;
  if (!l.cursor) l.cursor = point;
  point->path = p;
  return 0;
}

int RXU_pat_remove_point(RX_PAT *p, RX_PII *point) {
  if (!pat_ok(p) || !point || !p->keys) return 0;
  if (p->keys->refs > 1) {
    // The point's twin in the private copy is the one to remove.
    int list = -1, index = 0;
    for (int i = 0; i < RX_PAT_LISTS && list < 0; i++) {
      index = 0;
      for (RX_PII *s = p->keys->lists[i].first; s; s = s->next, index++)
        if (s == point) {
          list = i;
          break;
        }
    }
    keys_unshare(p);
    if (list < 0) return 0;
    point = p->keys->lists[list].first;
    while (index-- > 0) point = point->next;
    RX_PatKeyList &l = p->keys->lists[list];
    if (point->prev) point->prev->next = point->next; else l.first = point->next;
    if (point->next) point->next->prev = point->prev; else l.last = point->prev;
    if (l.cursor == point) l.cursor = nullptr;
    point_free(point);  // the twin is the path's own
    return 0;
  }
  for (int i = 0; i < RX_PAT_LISTS; i++) {
    RX_PatKeyList &l = p->keys->lists[i];
    bool here = false;
    for (RX_PII *s = l.first; s; s = s->next)
      if (s == point) here = true;
    if (!here) continue;
    if (point->prev) point->prev->next = point->next; else l.first = point->next;
    if (point->next) point->next->prev = point->prev; else l.last = point->prev;
    for (RX_PatKeyList &m : p->keys->lists) m.cursor = nullptr;
    point->prev = point->next = nullptr;
    point->path = nullptr;
    break;
  }
  return 0;
}

int RXU_pat_attach(RX_PAT *p, RX_OBD *obd) {
  if (!pat_ok(p) || !RXP_obd_get(obd)) return -1;
  p->in_pass = 0;
  RX_CBN_REC *node = nullptr;
  RX_CBN(&node);
  RXI_cbn_set_callback(node, RXI_pat_update);
  RXI_cbn_set_data(node, int(sizeof(RX_PAT)), p);
  return RXI_cbn_attach(obd, node);
}

int RXU_pat_inq_size(int *size) {
  if (size) *size = int(sizeof(RX_PAT));
  return 0;
}

int RXU_pat_inq_is_path(const void *record, int *flag) {
  if (flag) *flag = RXI_rec_is_live(record, RX_TAG_PAT);
  return 0;
}

int RXI_pat_copy(RX_PAT *p, RX_PAT **out) {
  if (out) *out = nullptr;
  if (!pat_ok(p)) return -1;
  RX_PAT *c = static_cast<RX_PAT *>(make_tagged(sizeof(RX_PAT), RX_TAG_PAT));
  memcpy(c, p, sizeof *c);
  if (p->array && p->array_length > 0) {
    // Each path writes list 3 into its own array.
    c->array = static_cast<float *>(R_malloc(size_t(p->array_length) * sizeof(float)));
    memcpy(c->array, p->array, size_t(p->array_length) * sizeof(float));
  }
  if (c->keys) c->keys->refs++;
  pat_link(c);
  if (out) *out = c;
  return 0;
}

int RXI_pat_release_lists(RX_PAT *p) {
  if (!pat_ok(p)) return -1;
  if (p->keys && --p->keys->refs <= 0) keys_free(p->keys);
  p->keys = nullptr;
  return 0;
}

int RXI_pat_delete(RX_PAT *p) {
  if (!pat_ok(p)) return -1;
  pat_unlink(p);
  RXI_pat_release_lists(p);
  R_free(p->array);
  p->array = nullptr;
  free_tagged(p);
  return 0;
}

int RXI_pat_free_all() {
  while (pat.first) RXI_pat_delete(pat.first);
  return 0;
}

int RXI_pat_inq_count(int *count) {
  if (count) *count = pat.count;
  return 0;
}

int RXI_pat_frame() {
  if (pat.pass_on != 1) return 0;
  for (RX_PAT *p = pat.first; p;) {
    RX_PAT *next = p->next;  // an end callback may delete its path
    if (p->in_pass == 1) RXI_pat_update(nullptr, p);
    p = next;
  }
  return 0;
}

int RXI_pat_update(void *object, void *data) {
  RX_PAT *p = static_cast<RX_PAT *>(data);
  if (!pat_ok(p) || !p->keys) return -1;
  if (!p->running) return 0;
  double frame = 0.0;
  RXI_frame_stats_average(&frame);
  if (p->started) {
    p->time += p->speed * float(frame);
  } else {
    range(p);
    rotation_continuity(p);
    p->started = 1;
  }
  if (p->time > p->end) {
    if (p->end_mode == 0) {
      p->running = 0;
      if (p->end_callback) p->end_callback(p, nullptr);
      return 0;
    }
    if (p->end_mode == 1) p->time = p->start;
  }
  for (int i = 0; i < RX_PAT_LISTS; i++) evaluate(p, i);
  RX_OBI *obi = static_cast<RX_OBI *>(object);
  if (obi && RXP_obi_ok(obi)) {
    RX_obi_set_position(obi, p->slots[0][0], p->slots[0][1], p->slots[0][2]);
    float angles[3];
    RXI_quat_to_euler(p->slots[1], angles);
    RX_obi_set_rotation(obi, angles[0], angles[1], angles[2]);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Points
// ---------------------------------------------------------------------------

int RXU_pii_create(RX_PII **out) {
  RX_PII *p = static_cast<RX_PII *>(make_tagged(sizeof(RX_PII), RX_TAG_PII));
  p->value[3] = 1.0f;
  if (out) *out = p;
  return 0;
}

int RXU_pii_set_time(RX_PII *point, float time) {
  if (!pii_ok(point)) return -1;
  point->time = time;
  if (pat_ok(point->path)) range(point->path);
  return 0;
}

int RXU_pii_set_value(RX_PII *point, float a, float b, float c, float d) {
  if (!pii_ok(point)) return -1;
  point->value[0] = a;
  point->value[1] = b;
  point->value[2] = c;
  point->value[3] = d;
  return 0;
}

int RXU_pii_set_spline(RX_PII *point, const float *tension, const float *continuity,
                       const float *bias) {
  if (!pii_ok(point)) return -1;
  if (tension) point->tension = *tension;
  if (continuity) point->continuity = *continuity;
  if (bias) point->bias = *bias;
  return 0;
}

int RXU_pii_set_array(RX_PII *point, int length, const float *values) {
  if (!pii_ok(point) || length < 0 || length > (1 << 20)) return -1;
  R_free(point->array);
  point->array = nullptr;
  point->array_length = length;
  if (length > 0) {
    point->array = static_cast<float *>(R_calloc(size_t(length), sizeof(float)));
    if (values) memcpy(point->array, values, size_t(length) * sizeof(float));
  }
  return 0;
}

int RXU_pii_free(RX_PII *point) {
  if (!pii_ok(point)) return -1;
  if (point->path || point->prev || point->next) {
    fflush(stdout);
    fputs("Varnel: Error - A path point can only been freed after it has been removed from a "
          "path!\n",
          stderr);
    return -1;
  }
  point_free(point);
  return 0;
}
