// The board's command queue and drawing threads. The board's drawing calls
// (triangles, lines, points, clears) go into the queue when the board has
// drawing threads, and are drawn there, each thread on its bands of rows;
// whatever reads or changes what the threads draw with or into calls
// GLD_sync first: frame-buffer locks and reads, swaps, texture downloads and
// table changes, converted texels made anew, the fog table, buffers freed.
#pragma once

#include "glide_bands.h"
#include "glide_thread_hooks.h"
#include "glide_raster_local.h"

// Threads as wanted (none: the board draws inline), at window open and when
// the test hook changes the setting.
void GLD_queue_open(GLD_board *b);
// Waits for what is queued, then ends the threads.
void GLD_queue_close(GLD_board *b);
// The board's queue, or null when it draws inline.
struct GLD_board_queue;
GLD_board_queue *GLD_queue_of(const GLD_board *b);
// Waits until everything queued is drawn (and counted on the board).
void GLD_sync(GLD_board *b);
// A buffer swap whose frame nothing reads: waits only until the frame
// before it is drawn, so that one frame is drawn while the game makes the
// next.
void GLD_queue_swap(GLD_board *b);

// A line (or a point) ready for drawing: its ends in memory rows at 1/16
// pixel and their attributes.
struct GLD_line {
  int point;
  int32_t px, py, qx, qy;
  float pa[GLD_A_COUNT], qa[GLD_A_COUNT];
};

// A clear of the rectangle x0..x1 - 1, y0..y1 - 1 (memory rows).
struct GLD_clear {
  uint16_t *cbuf, *dbuf;  // null: that buffer is not cleared
  int pitch, x0, x1, y0, y1;
  uint16_t color, depth;
};

// The drawing itself, of the rows given: all of them inline, a thread's
// bands on the drawing threads. A triangle's edges move as its rows are
// walked.
void GLD_draw_triangle(GLD_setup *s, GLD_tri &t, const GLD_rows &rows);
void GLD_draw_line(GLD_setup *s, const GLD_line &l, const GLD_rows &rows);
void GLD_draw_clear(const GLD_clear &c, const GLD_rows &rows);
// Queues them. A triangle's set-up is the board's kept one (serial: what
// GLD_setup_serial gave for it); a line's or a point's its own.
void GLD_queue_triangle(GLD_board *b, const GLD_setup &s, uint64_t serial, const GLD_corners &c);
void GLD_queue_line(GLD_board *b, const GLD_setup &s, const GLD_line &l);
void GLD_queue_clear(GLD_board *b, const GLD_clear &c);

// Moves whenever the board's kept triangle set-up is made anew; never the
// same for two set-ups of a process.
uint64_t GLD_setup_serial(const GLD_board *b);

// The edge as GLD_edge_step leaves it after n more rows, in exact integers:
// the remainders of n steps carried at once.
inline void GLD_edge_skip(GLD_edge *e, int64_t n) {
  const int64_t r = e->r + n * e->r_step;
  const int64_t carry = r / e->d;
  e->r = r - carry * e->d;
  e->q += n * e->q_step + carry;
}

// Narrows the edges to rows from..to (r0 <= from, to <= r1), a band of the
// screen, walked exactly as the whole triangle would walk them.
inline void GLD_edges_narrow(GLD_edges *t, int64_t from, int64_t to) {
  for (GLD_edge &e : t->e) GLD_edge_skip(&e, from - t->r0);
  t->r0 = from;
  t->r1 = to;
}
