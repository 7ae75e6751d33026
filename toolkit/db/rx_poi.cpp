// Path points and point pairs: making and freeing them, their values, the
// ordered insertion into a path's key lists, and their removal, which first
// gives a path that shares its key lists a private copy.

#include <cstdio>

#include "rx_db_local.h"
#include "rx_pat_local.h"

namespace {

bool poi_ok(const RX_POI *q) { return RXI_rec_is_live(q, RX_TAG_POI) != 0; }

bool pii_linked(const RX_PII *p) { return p->path || p->prev || p->next; }

int refuse_linked() {
  fflush(stdout);
  fputs("Varnel: Error - A path point can only been freed after it has been removed from a "
        "path!\n",
        stderr);
  return -1;
}

void list_unlink(RX_PatKeyList &l, RX_PII *point) {
  if (point->prev)
    point->prev->next = point->next;
  else
    l.first = point->next;
  if (point->next)
    point->next->prev = point->prev;
  else
    l.last = point->prev;
  point->prev = point->next = nullptr;
}

// The list that holds the point and its index there; -1 when none does.
int find_point(const RX_PatKeys *k, const RX_PII *point, int *index) {
  for (int i = 0; i < RX_PAT_LISTS; i++) {
    int n = 0;
    for (const RX_PII *s = k->lists[i].first; s; s = s->next, n++)
      if (s == point) {
        if (index) *index = n;
        return i;
      }
  }
  return -1;
}

// A private copy of shared key lists: points copied in order (their float
// arrays duplicated, so that each key-list record frees only its own),
// cursors null, pairs not copied. The shared record loses a reference.
void keys_unshare(RX_PAT *p) {
  RX_PatKeys *old = p->keys;
  RX_PatKeys *k = RXI_poi_list_new();
  for (int i = 0; i < RX_PAT_LISTS; i++) {
    for (RX_PII *s = old->lists[i].first; s; s = s->next) {
      RX_PII *c = static_cast<RX_PII *>(RXP_pat_make_tagged(sizeof(RX_PII), RX_TAG_PII));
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

void pair_unlink(RX_POI *q) {
  RX_PatKeys *k = q->keys;
  if (!k) return;
  if (q->prev)
    q->prev->next = q->next;
  else
    k->pair_first = q->next;
  if (q->next)
    q->next->prev = q->prev;
  else
    k->pair_last = q->prev;
  q->prev = q->next = nullptr;
  q->keys = nullptr;
}

}  // namespace

void RXP_pii_release(RX_PII *p) {
  R_free(p->array);
  RXP_pat_free_tagged(p);
}

RX_PatKeys *RXI_poi_list_new() {
  RX_PatKeys *k = static_cast<RX_PatKeys *>(R_calloc(1, sizeof(RX_PatKeys)));
  k->refs = 1;
  return k;
}

void RXP_pat_keys_free(RX_PatKeys *k) {
  for (RX_PatKeyList &l : k->lists) {
    for (RX_PII *p = l.first; p;) {
      RX_PII *next = p->next;
      RXP_pii_release(p);
      p = next;
    }
  }
  // The pairs' points were in the lists and are gone with them.
  for (RX_POI *q = k->pair_first; q;) {
    RX_POI *next = q->next;
    RXP_pat_free_tagged(q);
    q = next;
  }
  R_free(k);
}

// ---------------------------------------------------------------------------
// Points
// ---------------------------------------------------------------------------

int RXU_pii_create(RX_PII **out) {
  RX_PII *p = static_cast<RX_PII *>(RXP_pat_make_tagged(sizeof(RX_PII), RX_TAG_PII));
  p->value[3] = 1.0f;
  if (out) *out = p;
  return 0;
}

int RXU_pii_set_time(RX_PII *point, float time) {
  if (!RXP_pii_ok(point)) return -1;
  point->time = time;
  if (RXP_pat_ok(point->path)) RXP_pat_range(point->path);
  return 0;
}

int RXU_pii_set_value(RX_PII *point, float a, float b, float c, float d) {
  if (!RXP_pii_ok(point)) return -1;
  point->value[0] = a;
  point->value[1] = b;
  point->value[2] = c;
  point->value[3] = d;
  return 0;
}

int RXU_pii_set_spline(RX_PII *point, const float *tension, const float *continuity,
                       const float *bias) {
  if (!RXP_pii_ok(point)) return -1;
  if (tension) point->tension = *tension;
  if (continuity) point->continuity = *continuity;
  if (bias) point->bias = *bias;
  return 0;
}

int RXU_pii_set_array(RX_PII *point, int length, const float *values) {
  if (!RXP_pii_ok(point) || length < 0 || length > (1 << 20)) return -1;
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
  if (!RXP_pii_ok(point)) return -1;
  if (pii_linked(point)) return refuse_linked();
  RXP_pii_release(point);
  return 0;
}

int RXU_pat_add_point(RX_PAT *p, RX_PII *point, int list) {
  if (!RXP_pat_ok(p) || !RXP_pii_ok(point) || list < 0 || list >= RX_PAT_LISTS) return -1;
  if (pii_linked(point)) return -1;  // a point lives in one list at a time
  if (list == 3 && !p->array && point->array_length > 0) {
    p->array_length = point->array_length;
    p->array = static_cast<float *>(R_calloc(size_t(p->array_length), sizeof(float)));
  }
  if (!p->keys) p->keys = RXI_poi_list_new();
  RX_PatKeyList &l = p->keys->lists[list];
  // After every key of equal or earlier time: equal times keep their
  // insertion order.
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
  if (!RXP_pat_ok(p) || !point || !p->keys) return 0;
  int index = 0;
  int list = find_point(p->keys, point, &index);
  if (list < 0) return 0;
  if (p->keys->refs > 1) {
    // The other paths keep the shared lists; this path drops its private
    // twin of the point.
    keys_unshare(p);
    RX_PatKeyList &l = p->keys->lists[list];
    RX_PII *twin = l.first;
    while (index-- > 0) twin = twin->next;
    list_unlink(l, twin);
    twin->path = nullptr;
    RXP_pii_release(twin);
    return 0;
  }
  list_unlink(p->keys->lists[list], point);
  for (RX_PatKeyList &m : p->keys->lists) m.cursor = nullptr;
  point->path = nullptr;
  return 0;
}

// ---------------------------------------------------------------------------
// Point pairs
// ---------------------------------------------------------------------------

int RXU_poi_create(RX_POI **out) {
  RX_POI *q = static_cast<RX_POI *>(RXP_pat_make_tagged(sizeof(RX_POI), RX_TAG_POI));
  RXU_pii_create(&q->points[0]);
  RXU_pii_create(&q->points[1]);
  if (out) *out = q;
  return 0;
}

int RXU_poi_inq_point(RX_POI *q, int which, RX_PII **out) {
  if (out) *out = nullptr;
  if (!poi_ok(q) || which < 0 || which > 1) return -1;
  if (out) *out = q->points[which];
  return 0;
}

int RXU_pat_add_pair(RX_PAT *p, RX_POI *q, int list0, int list1) {
  if (!RXP_pat_ok(p) || !poi_ok(q) || q->keys) return -1;
  if (list0 < 0 || list0 >= RX_PAT_LISTS || list1 < 0 || list1 >= RX_PAT_LISTS) return -1;
  RX_PII *a = q->points[0], *b = q->points[1];
  if (!RXP_pii_ok(a) || !RXP_pii_ok(b) || pii_linked(a) || pii_linked(b)) return -1;
  RXU_pat_add_point(p, a, list0);
  RXU_pat_add_point(p, b, list1);
  RX_PatKeys *k = p->keys;
  q->keys = k;
  q->next = nullptr;
  q->prev = k->pair_last;
  if (k->pair_last)
    k->pair_last->next = q;
  else
    k->pair_first = q;
  k->pair_last = q;
  return 0;
}

int RXU_pat_remove_pair(RX_PAT *p, RX_POI *q) {
  if (!RXP_pat_ok(p) || !poi_ok(q) || !p->keys || q->keys != p->keys) return -1;
  if (p->keys->refs > 1) {
    // Shared lists: the pair stays with the other paths; this path only
    // loses the twins of its two keys from a private copy. Both twins are
    // found before either is unlinked, as indexes shift.
    int index[2] = {0, 0}, list[2];
    for (int i = 0; i < 2; i++) list[i] = find_point(p->keys, q->points[i], &index[i]);
    keys_unshare(p);
    RX_PII *twin[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; i++) {
      if (list[i] < 0) continue;
      twin[i] = p->keys->lists[list[i]].first;
      for (int n = index[i]; n > 0; n--) twin[i] = twin[i]->next;
    }
    for (int i = 0; i < 2; i++) {
      if (!twin[i]) continue;
      list_unlink(p->keys->lists[list[i]], twin[i]);
      twin[i]->path = nullptr;
      RXP_pii_release(twin[i]);
    }
    return 0;
  }
  RXU_pat_remove_point(p, q->points[0]);
  RXU_pat_remove_point(p, q->points[1]);
  pair_unlink(q);
  return 0;
}

int RXU_poi_free(RX_POI *q) {
  if (!poi_ok(q)) return -1;
  for (RX_PII *pt : q->points)
    if (RXP_pii_ok(pt) && pii_linked(pt)) return refuse_linked();
  if (q->keys) return refuse_linked();
  for (RX_PII *pt : q->points)
    if (RXP_pii_ok(pt)) RXP_pii_release(pt);
  RXP_pat_free_tagged(q);
  return 0;
}
