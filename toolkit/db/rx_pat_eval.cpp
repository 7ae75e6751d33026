// Path evaluation: the time range, rotation continuity, and the value of a
// key list at the path's clock by linear, quadratic or
// tension-continuity-bias spline interpolation, with the play-once, loop and
// extrapolate rules at the ends.

#include <cstring>

#include "rx_db_local.h"
#include "rx_math_public.h"
#include "rx_pat_local.h"

namespace {

float dist2(const float *a, const float *b) {
  float s = 0.0f;
  for (int i = 0; i < 4; i++) s += (a[i] - b[i]) * (a[i] - b[i]);
  return s;
}

// The segment being interpolated: its two keys with the times used for
// them. Across a loop wrap one side is shifted by the loop period, so that
// the segment has a positive length and u runs over [0, 1].
struct Segment {
  const RX_PII *k1, *k2;
  float shift1, shift2;  // added to the times of K0, K1 and of K2, K3
};

void hermite(float u, const float *v1, const float *v2, const float *t1, const float *t2,
             float *out) {
  float u2 = u * u, u3 = u2 * u;
  float h2 = 3 * u2 - 2 * u3, h1 = 1 - h2, h3 = u3 - 2 * u2 + u, h4 = u3 - u2;
  for (int i = 0; i < 4; i++) out[i] = h1 * v1[i] + h2 * v2[i] + h3 * t1[i] + h4 * t2[i];
}

// Kochanek-Bartels tangents at both ends of the segment, Hermite basis.
void spline(const Segment &s, float u, float *out) {
  const RX_PII *k1 = s.k1, *k2 = s.k2, *k0 = k1->prev, *k3 = k2->next;
  float t1 = k1->time + s.shift1, t2 = k2->time + s.shift2;
  float a = (1 - k1->tension) * (1 + k1->continuity) * (1 + k1->bias);
  float b = (1 - k1->tension) * (1 - k1->continuity) * (1 - k1->bias);
  float c = (1 - k2->tension) * (1 - k2->continuity) * (1 + k2->bias);
  float d = (1 - k2->tension) * (1 + k2->continuity) * (1 - k2->bias);
  float dt = t2 - t1;
  float tan1[4], tan2[4];
  for (int i = 0; i < 4; i++) {
    float d21 = k2->value[i] - k1->value[i];
    float t0 = k0 ? k0->time + s.shift1 : 0.0f;
    float t3 = k3 ? k3->time + s.shift2 : 0.0f;
    if (k0 && t2 != t0)
      tan1[i] = ((k1->value[i] - k0->value[i]) * a + d21 * b) * dt / (t2 - t0);
    else
      tan1[i] = d21 * (a + b) / 2;
    if (k3 && t3 != t1)
      tan2[i] = (d21 * c + (k3->value[i] - k2->value[i]) * d) * dt / (t3 - t1);
    else
      tan2[i] = d21 * (c + d) / 2;
  }
  hermite(u, k1->value, k2->value, tan1, tan2, out);
}

void set_slot(float *slot, const RX_PII *k) { memcpy(slot, k->value, 4 * sizeof(float)); }

// The straight line through the last key's predecessor and the last key,
// continued to time t.
void extrapolate(const RX_PatKeyList &l, float t, float *slot) {
  const RX_PII *a = l.last->prev, *b = l.last;
  float span = b->time - a->time;
  float u = span != 0.0f ? (t - a->time) / span : 0.0f;
  for (int i = 0; i < 4; i++) slot[i] = a->value[i] + u * (b->value[i] - a->value[i]);
}

void interpolate(RX_PAT *p, int list, const Segment &s, bool loop, float *slot) {
  const RX_PatKeyList &l = p->keys->lists[list];
  float t1 = s.k1->time + s.shift1, t2 = s.k2->time + s.shift2;
  float span = t2 - t1;
  float u = span != 0.0f ? (p->time - t1) / span : 0.0f;
  int mode = p->interpolation;
  const RX_PII *k3 = s.k2->next ? s.k2->next : (loop ? l.first : nullptr);
  if (mode == 2 && !k3) mode = 1;
  if (mode == 3) {
    spline(s, u, slot);
  } else if (mode == 2) {
    if (list == 3) return;
    for (int i = 0; i < 4; i++) {
      float v1 = s.k1->value[i], v2 = s.k2->value[i], v3 = k3->value[i];
      slot[i] = v1 + u * (v2 - v1) + u * (u - 1) / 2 * (v1 - 2 * v2 + v3);
    }
  } else if (list == 3) {
    if (!p->array || !s.k1->array || !s.k2->array) return;
    int n = p->array_length;
    if (s.k1->array_length < n) n = s.k1->array_length;
    if (s.k2->array_length < n) n = s.k2->array_length;
    for (int i = 0; i < n; i++) p->array[i] = s.k1->array[i] + u * (s.k2->array[i] - s.k1->array[i]);
  } else {
    for (int i = 0; i < 4; i++) slot[i] = s.k1->value[i] + u * (s.k2->value[i] - s.k1->value[i]);
  }
}

}  // namespace

void RXP_pat_range(RX_PAT *p) {
  bool any = false;
  float start = 0.0f, end = 0.0f;
  if (p->keys) {
    for (const RX_PatKeyList &l : p->keys->lists) {
      if (!l.first) continue;
      if (!any || l.first->time < start) start = l.first->time;
      if (!any || l.last->time > end) end = l.last->time;
      any = true;
    }
  }
  p->start = start;
  p->end = end;
}

void RXP_pat_rotation_continuity(RX_PAT *p) {
  if (!p->keys) return;
  for (RX_PII *k = p->keys->lists[1].first; k && k->next; k = k->next) {
    if (dist2(k->value, k->next->value) >= 2.0f)
      for (float &v : k->next->value) v = -v;
  }
}

void RXP_pat_evaluate(RX_PAT *p, int list) {
  RX_PatKeyList &l = p->keys->lists[list];
  if (!l.first) return;
  float *slot = p->slots[list];
  float t = p->time;
  if (!l.cursor || l.first->time >= t) l.cursor = l.first;
  if (l.first == l.last) {
    set_slot(slot, l.first);
    return;
  }
  while (l.cursor->next && l.cursor->next->time <= t) l.cursor = l.cursor->next;
  bool loop = p->end_mode == 1;
  float period = p->end - p->start;
  Segment s{l.cursor, l.cursor->next, 0.0f, 0.0f};
  if (s.k2 && t < l.first->time) {
    if (!loop) {
      set_slot(slot, l.first);
      return;
    }
    // Before this list's first key: the wrap segment from the last key one
    // period earlier.
    s = Segment{l.last, l.first, -period, 0.0f};
  } else if (!s.k2) {
    if (loop) {
      // After this list's last key: the wrap segment to the first key one
      // period later.
      s = Segment{l.last, l.first, 0.0f, period};
    } else {
      if (p->end_mode == 2) {
        if (list != 3) extrapolate(l, t, slot);
        if (list == 1) RI_quat_normalize(slot, slot);
      } else {
        set_slot(slot, l.last);
      }
      return;
    }
  }
  interpolate(p, list, s, loop, slot);
  if (list == 1) RI_quat_normalize(slot, slot);
}
