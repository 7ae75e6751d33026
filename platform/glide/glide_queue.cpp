// The board's command queue, as the boards' own FIFO took the game's
// triangles while the CPU went on: triangles, lines, points and clears are
// set up here and drawn by the drawing threads, each on its bands of rows.
// A set-up goes into the queue by value when it changes (with the texture
// unit state and source it reads), and each thread keeps its own copy of the
// set-up itself, whose per-run choices of level and filter it may change as
// it draws.
#include <cstdlib>
#include <cstring>
#include <new>

#include "glide_queue.h"

static int gld_threads_override = -1;  // -1: as the environment says

namespace {

enum { GLD_CMD_TRIANGLE, GLD_CMD_LINE, GLD_CMD_CLEAR };

// A command fills whole cache lines: the game's thread writes one while the
// drawing threads read those before it.
struct alignas(64) GLD_cmd {
  int kind;
  uint32_t slot;    // set-up (triangles, lines)
  uint64_t serial;  // the set-up's
  union {
    GLD_corners tri;
    GLD_line line;
    GLD_clear clear;
  };
};

// A set-up with what it points to that the state calls change: the texture
// units' state and sources (their levels too).
struct GLD_snapshot {
  GLD_setup setup;
  KRV_glide_tmu_state st[GLIDE_NUM_TMU];
  GLD_source src[GLIDE_NUM_TMU];
  int level[GLIDE_NUM_TMU];
};

// A drawing thread's own set-up and the pixels it has written.
struct alignas(64) GLD_thread_state {
  GLD_setup setup;
  uint64_t serial;  // of the set-up copied, 0: none
  uint64_t written;
};

constexpr uint32_t GLD_QUEUE_COMMANDS = 4096;
static_assert(sizeof(GLD_cmd) == 192, "a triangle's command in three cache lines");
constexpr uint32_t GLD_QUEUE_SETUPS = 64;
constexpr uint32_t GLD_QUEUE_RECENT = 64;  // slots found again by the board's set-up serial
constexpr uint64_t GLD_NOT_USED = UINT64_MAX;

}  // namespace

struct GLD_board_queue {
  // What the drawing threads read at every command, on a line of its own:
  // the owner's counts below change at every command.
  alignas(64) GLD_band_threads *threads;
  GLD_cmd *ring;
  GLD_snapshot *setups;
  GLD_thread_state *own;
  alignas(64) uint64_t setup_last[GLD_QUEUE_SETUPS];  // last command naming the set-up
  uint32_t setup_next;
  uint32_t current_slot;
  uint64_t current_serial;  // 0: none
  uint64_t serials;
  // The board's kept triangle set-up the current one was taken from, or
  // GLD_NOT_USED when the current one is a line's.
  uint64_t triangle_setup;
  // The board's kept set-up each slot's was taken from (0: a line's), which
  // it holds while that serial lasts. The board keeps several set-ups
  // and draws with them in turn: a slot that holds one still is named again
  // (found by its board serial in `recent`) instead of being taken anew.
  uint64_t slot_setup[GLD_QUEUE_SETUPS];
  uint32_t recent[GLD_QUEUE_RECENT];
  uint64_t counted;  // pixels written already counted on the board
  uint64_t last_swap;  // commands queued at the last swap
};

// The boards' queues.
static struct {
  const GLD_board *board;
  GLD_board_queue *queue;
} gld_queues[GLIDE_NUM_SST];

GLD_board_queue *GLD_queue_of(const GLD_board *b) {
  for (const auto &e : gld_queues)
    if (e.queue && e.board == b) return e.queue;
  return nullptr;
}

static void gld_snapshot_take(GLD_snapshot *out, const GLD_setup &s) {
  memcpy(&out->setup, &s, sizeof s);
  for (int t = 0; t < GLIDE_NUM_TMU; t++) {
    const GLD_tmu_setup &T = s.tmu[t];
    if (T.st) out->st[t] = *T.st;
    if (T.src) out->src[t] = *T.src;
    out->level[t] = T.src && T.run_level ? (int)(T.run_level - T.src->level) : -1;
  }
}

// The set-up as a thread's own, whose per-run choices it may change as it
// draws; the texture units' state and sources it reads stay in the slot,
// which is not written again before every thread has run the commands that
// name it.
static void gld_snapshot_own(GLD_setup *own, const GLD_snapshot &from) {
  memcpy(own, &from.setup, sizeof *own);
  for (int t = 0; t < GLIDE_NUM_TMU; t++) {
    GLD_tmu_setup &T = own->tmu[t];
    if (T.st) T.st = &from.st[t];
    if (T.src) T.src = &from.src[t];
    if (T.run_level && from.level[t] >= 0) T.run_level = &from.src[t].level[from.level[t]];
  }
}

static void gld_queue_run(void *context, const GLD_rows &rows, uint64_t index) {
  GLD_board_queue *q = (GLD_board_queue *)context;
  const GLD_cmd &c = q->ring[index % GLD_QUEUE_COMMANDS];
  GLD_thread_state &me = q->own[rows.id];
  if (c.kind == GLD_CMD_CLEAR) {
    GLD_draw_clear(c.clear, rows);
    return;
  }
  if (c.kind == GLD_CMD_TRIANGLE) {
    // Nothing to do without a row of ours.
    if (!rows.any(c.tri.r0, c.tri.r1)) return;
  }
  if (me.serial != c.serial) {
    gld_snapshot_own(&me.setup, q->setups[c.slot]);
    me.serial = c.serial;
  }
  GLD_setup *s = &me.setup;
  s->written = 0;
  if (c.kind == GLD_CMD_TRIANGLE) {
    // Each thread makes the edges and planes of the triangles that reach
    // its rows: the game's thread only hands the corners over.
    GLD_tri t;
    GLD_tri_make(c.tri, &t);
    GLD_draw_triangle(s, t, rows);
  } else {
    GLD_draw_line(s, c.line, rows);
  }
  me.written += s->written;
}

void GLD_queue_close(GLD_board *b) {
  GLD_board_queue *q = GLD_queue_of(b);
  if (!q) return;
  GLD_sync(b);
  delete q->threads;
  free(q->ring);
  free(q->setups);
  free(q->own);
  delete q;
  for (auto &e : gld_queues)
    if (e.queue == q) e = {nullptr, nullptr};
}

void GLD_queue_open(GLD_board *b) {
  int n = gld_threads_override >= 0 ? gld_threads_override : GLD_threads_wanted();
  GLD_board_queue *had = GLD_queue_of(b);
  if (had && had->threads->threads() == n) return;
  GLD_queue_close(b);
  if (n <= 0) return;
  int entry = -1;
  for (int i = 0; i < GLIDE_NUM_SST && entry < 0; i++)
    if (!gld_queues[i].queue) entry = i;
  if (entry < 0) return;  // more boards than the device has: drawn inline
  GLD_board_queue *q = new (std::nothrow) GLD_board_queue;
  if (!q) abort();
  memset(q, 0, sizeof *q);
  q->ring = (GLD_cmd *)aligned_alloc(alignof(GLD_cmd), sizeof(GLD_cmd) * GLD_QUEUE_COMMANDS);
  q->setups = (GLD_snapshot *)calloc(GLD_QUEUE_SETUPS, sizeof(GLD_snapshot));
  q->own = (GLD_thread_state *)aligned_alloc(alignof(GLD_thread_state),
                                             sizeof(GLD_thread_state) * (size_t)n);
  if (!q->ring || !q->setups || !q->own) abort();
  memset(q->ring, 0, sizeof(GLD_cmd) * GLD_QUEUE_COMMANDS);
  memset(q->own, 0, sizeof(GLD_thread_state) * (size_t)n);
  for (uint64_t &last : q->setup_last) last = GLD_NOT_USED;
  q->triangle_setup = GLD_NOT_USED;
  q->threads = new GLD_band_threads(n, GLD_QUEUE_COMMANDS, gld_queue_run, q);
  gld_queues[entry] = {b, q};
}

void GLD_sync(GLD_board *b) {
  GLD_board_queue *q = GLD_queue_of(b);
  if (!q) return;
  q->threads->wait_idle();
  uint64_t total = 0;
  for (int i = 0; i < q->threads->threads(); i++) total += q->own[i].written;
  b->counters.pixels += total - q->counted;
  q->counted = total;
}

void GLD_queue_swap(GLD_board *b) {
  GLD_board_queue *q = GLD_queue_of(b);
  if (!q) return;
  q->threads->wait_done(q->last_swap);
  q->last_swap = q->threads->published();
}

// A set-up into the next free slot.
static void gld_queue_setup(GLD_board_queue *q, const GLD_setup &s) {
  // The next slot's last command is nearly always run by now (the threads'
  // counts are read before anything is handed over or waited for); a slot
  // named again lately may still be in use, and the few after it are tried
  // before it is waited for.
  uint32_t slot = q->setup_next;
  for (uint32_t tries = 0; tries < 4; tries++) {
    const uint32_t at = (q->setup_next + tries) % GLD_QUEUE_SETUPS;
    const uint64_t last = q->setup_last[at];
    if (last == GLD_NOT_USED || q->threads->done(last + 1)) {
      slot = at;
      break;
    }
  }
  q->setup_next = (slot + 1) % GLD_QUEUE_SETUPS;
  const uint64_t last = q->setup_last[slot];
  if (last != GLD_NOT_USED && !q->threads->done(last + 1)) q->threads->wait_done(last + 1);
  gld_snapshot_take(&q->setups[slot], s);
  q->current_slot = slot;
  q->current_serial = ++q->serials;
  q->slot_setup[slot] = 0;
}

// The slot written this many commands later is fetched for writing now
// (every thread has read it; GLD_take_for_writing).
constexpr uint64_t GLD_QUEUE_AHEAD = 4;

static GLD_cmd &gld_queue_reserve(GLD_board_queue *q, int kind, uint64_t *index) {
  *index = q->threads->reserve();
  GLD_cmd &c = q->ring[*index % GLD_QUEUE_COMMANDS];
  GLD_take_for_writing(&q->ring[(*index + GLD_QUEUE_AHEAD) % GLD_QUEUE_COMMANDS], sizeof(GLD_cmd));
  c.kind = kind;
  c.slot = q->current_slot;
  c.serial = q->current_serial;
  return c;
}

void GLD_queue_triangle(GLD_board *b, const GLD_setup &s, uint64_t serial, const GLD_corners &t) {
  GLD_board_queue *q = GLD_queue_of(b);
  if (q->triangle_setup != serial) {
    // The set-up a slot holds is the board's kept one while its serial
    // lasts: the state, the texture sources and texels it was made from.
    uint32_t &recent = q->recent[serial % GLD_QUEUE_RECENT];
    if (serial != 0 && q->slot_setup[recent] == serial) {
      // A serial of its own as a new set-up's: the threads start again
      // from the set-up as made, not from their copies' per-run choices.
      q->current_slot = recent;
      q->current_serial = ++q->serials;
    } else {
      gld_queue_setup(q, s);
      q->slot_setup[q->current_slot] = serial;
      recent = q->current_slot;
    }
    q->triangle_setup = serial;
  }
  uint64_t index;
  GLD_cmd &c = gld_queue_reserve(q, GLD_CMD_TRIANGLE, &index);
  c.tri = t;
  q->setup_last[c.slot] = index;
  q->threads->publish();
}

void GLD_queue_line(GLD_board *b, const GLD_setup &s, const GLD_line &l) {
  GLD_board_queue *q = GLD_queue_of(b);
  gld_queue_setup(q, s);
  q->triangle_setup = GLD_NOT_USED;
  uint64_t index;
  GLD_cmd &c = gld_queue_reserve(q, GLD_CMD_LINE, &index);
  c.line = l;
  q->setup_last[c.slot] = index;
  q->threads->publish();
}

void GLD_queue_clear(GLD_board *b, const GLD_clear &cl) {
  GLD_board_queue *q = GLD_queue_of(b);
  uint64_t index;
  GLD_cmd &c = gld_queue_reserve(q, GLD_CMD_CLEAR, &index);
  c.clear = cl;
  q->threads->publish();
}

void KRV_glide_board_threads(int n) {
  gld_threads_override = n < 0 ? -1 : n;
  for (int i = 0; i < gld.board_count; i++)
    if (gld.boards[i] && gld.boards[i]->open) GLD_queue_open(gld.boards[i]);
}

int KRV_glide_board_thread_count(int board) {
  GLD_board *b = GLD_board_at(board);
  const GLD_board_queue *q = b ? GLD_queue_of(b) : nullptr;
  return q ? q->threads->threads() : 0;
}
