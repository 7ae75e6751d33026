// The Direct3D device's command queue: triangles, lines, points and clears
// set up by the caller and drawn by the drawing threads, each thread on its
// bands of rows. A set-up goes into the queue by value when it changes; its
// slot is written again only once every thread has run the commands that
// name it.
#include "dd_queue.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "dd_local.h"

using namespace dd_raster;

namespace {

enum { DD_CMD_TRIANGLE, DD_CMD_LINE, DD_CMD_POINT, DD_CMD_CLEAR };

// A command fills whole cache lines: the caller writes one while the
// drawing threads read those before it.
struct alignas(64) DD_Cmd {
  int kind;
  uint32_t slot;  // the set-up (triangles, lines, points)
  union {
    DD_Corners tri;
    DD_TLVertex v[2];
    DD_Clear clear;
  };
};

constexpr uint32_t DD_QUEUE_COMMANDS = 4096;
static_assert(sizeof(DD_Cmd) == 192, "a triangle's command in three cache lines");
// The slot written this many commands later is fetched for writing now
// (every thread has read it; GLD_take_for_writing).
constexpr uint64_t DD_QUEUE_AHEAD = 4;
constexpr uint32_t DD_QUEUE_SETUPS = 64;
constexpr uint64_t DD_NOT_USED = UINT64_MAX;

int dd_threads_override = -1;  // -1: as the environment says

// The devices made and not yet released, whether or not they have threads
// (kept for the life of the process: a device may be released from another
// object's destructor at exit).
std::vector<IDirect3DDevice2 *> &dd_devices() {
  static auto *devices = new std::vector<IDirect3DDevice2 *>;
  return *devices;
}

}  // namespace

struct DD_Queue {
  IDirect3DDevice2 *device;
  GLD_band_threads *threads;
  DD_Cmd *ring;
  DD_Setup *setups;
  uint64_t setup_last[DD_QUEUE_SETUPS];  // the last command naming the set-up
  uint32_t setup_next;
  uint32_t current;    // the slot of the set-up given last
  bool have_current;
  uint64_t last_flip;  // commands queued at the last flip
};

namespace {

std::vector<DD_Queue *> &dd_queues() {
  static auto *queues = new std::vector<DD_Queue *>;
  return *queues;
}

void dd_queue_run(void *context, const GLD_rows &rows, uint64_t index) {
  DD_Queue *q = static_cast<DD_Queue *>(context);
  const DD_Cmd &c = q->ring[index % DD_QUEUE_COMMANDS];
  switch (c.kind) {
    case DD_CMD_TRIANGLE:
      if (rows.any(c.tri.r0, c.tri.r1)) draw_triangle_rows(q->setups[c.slot], c.tri, rows);
      break;
    case DD_CMD_LINE:
      draw_line_rows(q->setups[c.slot], c.v[0], c.v[1], rows);
      break;
    case DD_CMD_POINT:
      draw_point_rows(q->setups[c.slot], c.v[0], rows);
      break;
    default:
      DD_draw_clear(c.clear, rows);
      break;
  }
}

void dd_queue_close(DD_Queue *q) {
  delete q->threads;  // runs what is queued first
  free(q->ring);
  free(q->setups);
  auto &all = dd_queues();
  all.erase(std::remove(all.begin(), all.end(), q), all.end());
  delete q;
}

// The device's threads as the setting wants them (after what it queued is
// drawn).
void dd_queue_open(IDirect3DDevice2 *d) {
  const int n = dd_threads_override >= 0 ? dd_threads_override : GLD_threads_wanted();
  DD_Queue *had = DD_queue_of(d);
  if (had && had->threads->threads() == n) return;
  if (had) dd_queue_close(had);
  if (n <= 0) return;
  DD_Queue *q = new (std::nothrow) DD_Queue{};
  if (!q) abort();
  q->device = d;
  q->ring = static_cast<DD_Cmd *>(aligned_alloc(alignof(DD_Cmd), sizeof(DD_Cmd) * DD_QUEUE_COMMANDS));
  q->setups = static_cast<DD_Setup *>(aligned_alloc(alignof(DD_Setup), sizeof(DD_Setup) * DD_QUEUE_SETUPS));
  if (!q->ring || !q->setups) abort();
  memset(static_cast<void *>(q->ring), 0, sizeof(DD_Cmd) * DD_QUEUE_COMMANDS);
  for (uint64_t &last : q->setup_last) last = DD_NOT_USED;
  q->threads = new GLD_band_threads(n, DD_QUEUE_COMMANDS, dd_queue_run, q);
  dd_queues().push_back(q);
}

DD_Cmd &dd_reserve(DD_Queue *q, int kind, uint64_t *index) {
  *index = q->threads->reserve();
  DD_Cmd &c = q->ring[*index % DD_QUEUE_COMMANDS];
  GLD_take_for_writing(&q->ring[(*index + DD_QUEUE_AHEAD) % DD_QUEUE_COMMANDS], sizeof(DD_Cmd));
  c.kind = kind;
  c.slot = q->current;
  return c;
}

// A drawing command with the current set-up, handed over.
void dd_publish_drawing(DD_Queue *q, uint64_t index) {
  q->setup_last[q->current] = index;
  q->threads->publish();
}

}  // namespace

DD_Queue *DD_queue_of(const IDirect3DDevice2 *d) {
  for (DD_Queue *q : dd_queues())
    if (q->device == d) return q;
  return nullptr;
}

void DD_queue_attach(IDirect3DDevice2 *d) {
  dd_devices().push_back(d);
  dd_queue_open(d);
}

void DD_queue_detach(IDirect3DDevice2 *d) {
  if (DD_Queue *q = DD_queue_of(d)) dd_queue_close(q);
  auto &all = dd_devices();
  all.erase(std::remove(all.begin(), all.end(), d), all.end());
}

void DD_sync_all() {
  for (DD_Queue *q : dd_queues()) q->threads->wait_idle();
}

void DD_queue_flip_all() {
  for (DD_Queue *q : dd_queues()) {
    q->threads->wait_done(q->last_flip);
    q->last_flip = q->threads->published();
  }
}

void DD_queue_setup(DD_Queue *q, const DD_Setup &s) {
  if (q->have_current && memcmp(&q->setups[q->current], &s, sizeof s) == 0) return;
  const uint32_t slot = q->setup_next;
  q->setup_next = (slot + 1) % DD_QUEUE_SETUPS;
  if (q->setup_last[slot] != DD_NOT_USED) q->threads->wait_done(q->setup_last[slot] + 1);
  memcpy(static_cast<void *>(&q->setups[slot]), &s, sizeof s);
  q->current = slot;
  q->have_current = true;
}

void DD_queue_triangle(DD_Queue *q, const DD_Corners &t) {
  uint64_t index;
  DD_Cmd &c = dd_reserve(q, DD_CMD_TRIANGLE, &index);
  c.tri = t;
  dd_publish_drawing(q, index);
}

void DD_queue_line(DD_Queue *q, const DD_TLVertex &a, const DD_TLVertex &b) {
  uint64_t index;
  DD_Cmd &c = dd_reserve(q, DD_CMD_LINE, &index);
  c.v[0] = a;
  c.v[1] = b;
  dd_publish_drawing(q, index);
}

void DD_queue_point(DD_Queue *q, const DD_TLVertex &a) {
  uint64_t index;
  DD_Cmd &c = dd_reserve(q, DD_CMD_POINT, &index);
  c.v[0] = a;
  dd_publish_drawing(q, index);
}

void DD_queue_clear(DD_Queue *q, const DD_Clear &cl) {
  uint64_t index;
  DD_Cmd &c = dd_reserve(q, DD_CMD_CLEAR, &index);
  c.clear = cl;
  q->threads->publish();
}

void DD_draw_clear(const DD_Clear &c, const GLD_rows &rows) {
  rows.each(c.y0, int64_t(c.y1) - 1, [&](int64_t first, int64_t last) {
    for (int64_t y = first; y <= last; y++) {
      if (c.cbuf) {
        auto *row = reinterpret_cast<uint16_t *>(c.cbuf + size_t(y) * c.cpitch);
        std::fill(row + c.x0, row + std::max(c.x0, c.x1), c.colour);
      }
      if (c.zbuf && y < c.zh) {
        auto *row = reinterpret_cast<uint16_t *>(c.zbuf + size_t(y) * c.zpitch);
        const int zx1 = std::min(c.x1, c.zw);
        if (zx1 > c.x0) std::fill(row + c.x0, row + zx1, c.depth);
      }
    }
  });
}

void DD_test_set_threads(int n) {
  dd_threads_override = n < 0 ? -1 : n;
  for (IDirect3DDevice2 *d : dd_devices()) dd_queue_open(d);
}

int DD_test_thread_count(IDirect3DDevice2 *d) {
  const DD_Queue *q = DD_queue_of(d);
  return q ? q->threads->threads() : 0;
}
