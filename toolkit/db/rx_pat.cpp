// Paths: the path list, path settings, copies that share key lists, release
// and deletion, the per-frame pass and the update that advances a path and
// places an object.

#include <cstdio>

#include "rx_db_local.h"
#include "rx_math_public.h"
#include "rx_pat_local.h"
#include "rx_time_local.h"

namespace {

// Keeps the paths in one list, advances the running ones and writes their values to an object. A
// path does nothing until it has keys and has been started; the first update then takes its range,
// and later ones move its time by speed times the average frame time. Updates come either from the
// frame pass, which places no object, or from a callback node on a definition, which supplies one.
// Copies share their key lists through a reference count but own their arrays, so release and
// deletion go through that count.
struct PatState {
  RX_PAT *first, *last;
  int pass_on;
  int count;
};

PatState pat = {nullptr, nullptr, 1, 0};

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

}  // namespace

// The size must cover a whole record that begins with RX_RecordHeader. The memory is zeroed, so a
// new path starts stopped, with no keys and no array.
void *RXP_pat_make_tagged(size_t size, uint32_t tag) {
  RX_RecordHeader *h = static_cast<RX_RecordHeader *>(R_calloc(1, size));
  h->tag = tag;
  h->id = 0;
  RXI_rec_register(h);
  return h;
}

void RXP_pat_free_tagged(void *record) {
  if (!record) return;
  RXI_rec_retire(record, nullptr, 0);
}

int RXU_pat_create(RX_PAT **out) {
  if (out) *out = nullptr;
  RX_PAT *p = static_cast<RX_PAT *>(RXP_pat_make_tagged(sizeof(RX_PAT), RX_TAG_PAT));
  // A new path takes part in the frame pass until RXU_pat_attach or RXU_pat_set_in_pass takes it
  // out.
  p->in_pass = 1;
  p->speed = 1.0f;
  pat_link(p);
  if (out) *out = p;
  return 0;
}

int RXU_pat_set_name(RX_PAT *p, const char *name) {
  if (!RXP_pat_ok(p)) return -1;
  // A name that is too long is cut to fit and still terminated, and a null name becomes an empty
  // one.
  snprintf(p->name, sizeof p->name, "%s", name ? name : "");
  return 0;
}

int RXU_pat_set_mode(RX_PAT *p, int mode) {
  if (!RXP_pat_ok(p) || mode < 0 || mode > 3) return -1;
  p->interpolation = mode;
  return 0;
}

// RXI_pat_update reads the mode once time passes the end: 0 stops the path and calls the end
// callback, 1 goes back to the start, and 2 lets time run on.
int RXU_pat_set_end_mode(RX_PAT *p, int mode) {
  if (!RXP_pat_ok(p) || mode < 0 || mode > 2) return -1;
  p->end_mode = mode;
  return 0;
}

int RXU_pat_set_in_pass(RX_PAT *p, int flag) {
  if (!RXP_pat_ok(p)) return -1;
  p->in_pass = flag;
  return 0;
}

int RXU_pat_set_pass_state(int on) {
  // Any nonzero value is stored as 1, because the frame pass compares with exactly 1.
  pat.pass_on = on ? 1 : 0;
  return 0;
}

int RXU_pat_inq_pass_state(int *on) {
  if (on) *on = pat.pass_on;
  return 0;
}

int RXU_pat_set_end_callback(RX_PAT *p, RX_PatEndFn fn) {
  if (!RXP_pat_ok(p)) return -1;
  p->end_callback = fn;
  return 0;
}

// The first update after this evaluates at the given time without advancing it, because clearing
// started sends it to the range step.
int RXU_pat_start(RX_PAT *p, float time, float speed) {
  if (!RXP_pat_ok(p)) return -1;
  p->time = time;
  p->speed = speed;
  p->running = 1;
  // The range is taken again on the next update: keys may have come since.
  p->started = 0;
  return 0;
}

int RXU_pat_stop(RX_PAT *p) {
  if (!RXP_pat_ok(p)) return -1;
  p->running = 0;
  return 0;
}

int RXU_pat_set_speed(RX_PAT *p, float speed) {
  if (!RXP_pat_ok(p)) return -1;
  p->speed = speed;
  return 0;
}

// Moves the clock only. The range and the running state stay, so a path that is under way carries
// on from the new time.
int RXU_pat_set_time(RX_PAT *p, float time) {
  if (!RXP_pat_ok(p)) return -1;
  p->time = time;
  return 0;
}

int RXU_pat_inq_time(RX_PAT *p, float *time) {
  if (time) *time = 0.0f;
  if (!RXP_pat_ok(p)) return -1;
  if (time) *time = p->time;
  return 0;
}

int RXU_pat_inq_running(RX_PAT *p, int *running) {
  if (running) *running = 0;
  if (!RXP_pat_ok(p)) return -1;
  if (running) *running = p->running;
  return 0;
}

int RXU_pat_inq_range(RX_PAT *p, float *start, float *end) {
  if (start) *start = 0.0f;
  if (end) *end = 0.0f;
  if (!RXP_pat_ok(p)) return -1;
  if (start) *start = p->start;
  if (end) *end = p->end;
  return 0;
}

int RXU_pat_inq_value(RX_PAT *p, int list, float *value) {
  if (!value) return -1;
  // The output is cleared before the handle and list checks, so a failed call leaves four zeros in
  // it.
  for (int i = 0; i < 4; i++) value[i] = 0.0f;
  if (!RXP_pat_ok(p) || list < 0 || list >= RX_PAT_LISTS) return -1;
  for (int i = 0; i < 4; i++) value[i] = p->slots[list][i];
  return 0;
}

// Hands out the path's own array, not a copy, so the pointer must not be used after the path is
// deleted.
int RXU_pat_inq_array(RX_PAT *p, int *length, const float **array) {
  if (length) *length = 0;
  if (array) *array = nullptr;
  if (!RXP_pat_ok(p)) return -1;
  if (length) *length = p->array ? p->array_length : 0;
  if (array) *array = p->array;
  return 0;
}

int RXU_pat_attach(RX_PAT *p, RX_OBD *obd) {
  if (!RXP_pat_ok(p) || !RXP_obd_get(obd)) return -1;
  // The callback node will drive the path from now on. Left in the frame pass, it would be
  // advanced twice per frame.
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
  if (!RXP_pat_ok(p)) return -1;
  RX_PAT *c = static_cast<RX_PAT *>(RXP_pat_make_tagged(sizeof(RX_PAT), RX_TAG_PAT));
  memcpy(c, p, sizeof *c);
  if (p->array && p->array_length > 0) {
    // Each path writes list 3 into its own array.
    c->array = static_cast<float *>(R_malloc(size_t(p->array_length) * sizeof(float)));
    memcpy(c->array, p->array, size_t(p->array_length) * sizeof(float));
  }
  // The key lists are shared, not copied, so changing them through one path shows in the others.
  if (c->keys) c->keys->refs++;
  pat_link(c);
  if (out) *out = c;
  return 0;
}

int RXI_pat_release_lists(RX_PAT *p) {
  if (!RXP_pat_ok(p)) return -1;
  // The last holder frees the lists: with two paths sharing them, the first release takes refs
  // from 2 to 1 and the second from 1 to 0.
  if (p->keys && --p->keys->refs <= 0) RXP_pat_keys_free(p->keys);
  p->keys = nullptr;
  return 0;
}

int RXI_pat_delete(RX_PAT *p) {
  if (!RXP_pat_ok(p)) return -1;
  pat_unlink(p);
  // The lists must go before the record is retired, because the release checks that the path is
  // still live.
  RXI_pat_release_lists(p);
  R_free(p->array);
  p->array = nullptr;
  RXP_pat_free_tagged(p);
  return 0;
}

int RXI_pat_free_all() {
  while (pat.first) RXI_pat_delete(pat.first);
  pat.count = 0;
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
    // No object is passed, so the pass advances and evaluates the path but places nothing.
    if (p->in_pass == 1) RXI_pat_update(nullptr, p);
    // The end callback may also have deleted the next path: start again
    // from the list head would revisit paths, so stop at a stale link.
    if (next && !RXP_pat_ok(next)) break;
    p = next;
  }
  return 0;
}

int RXI_pat_update(void *object, void *data) {
  RX_PAT *p = static_cast<RX_PAT *>(data);
  if (!RXP_pat_ok(p) || !p->keys) return -1;
  if (!p->running) return 0;
  double frame = 0.0;
  RXI_frame_stats_average(&frame);
  if (p->started) {
    // With a speed of 2 and an average frame of 0.5, the time moves on by 1.
    p->time += p->speed * float(frame);
  } else {
    // The range comes before the end test below, which would otherwise compare with an old end.
    RXP_pat_range(p);
    RXP_pat_rotation_continuity(p);
    p->started = 1;
  }
  if (p->time > p->end) {
    if (p->end_mode == 0) {
      p->running = 0;
      if (p->end_callback) p->end_callback(p, nullptr);
      // Returns at once, as the callback may have deleted the path and it must not be read again.
      return 0;
    }
    // The overshoot is dropped: with a range from 0 to 10, a time of 10.5 becomes 0 and not 0.5.
    if (p->end_mode == 1) p->time = p->start;
  }
  for (int i = 0; i < RX_PAT_LISTS; i++) RXP_pat_evaluate(p, i);
  RX_OBI *obi = static_cast<RX_OBI *>(object);
  if (obi && RXP_obi_ok(obi)) {
    // An empty key list leaves its slot, and the instance's value, alone.
    if (p->keys->lists[0].first)
      RX_obi_set_position(obi, p->slots[0][0], p->slots[0][1], p->slots[0][2]);
    if (p->keys->lists[1].first) {
      float angles[3];
      // List 1 holds its rotation as a quaternion, while the instance takes three angles, so it is
      // converted first.
      RXI_quat_to_euler(p->slots[1], angles);
      RX_obi_set_rotation(obi, angles[0], angles[1], angles[2]);
    }
  }
  return 0;
}
