// The Direct3D device's command queue and drawing threads. With threads,
// the device's triangles, lines, points and clears are set up by the caller
// and drawn on the threads, each on its bands of rows (the Glide board's
// threads, glide_bands.h), in the order they came, so every pixel is the
// one the device draws inline. Whatever reads or changes what the threads
// draw into or with calls DD_sync_all first: surface locks, blits, flips,
// restores and releases, texture loads and decoded texels made anew, the
// test hooks that read pixels, a device's release.
#pragma once

#include "dd_raster_local.h"
#include "glide_bands.h"

// A rectangle x0..x1 - 1, y0..y1 - 1 of the render target (colour, when
// cbuf) and of its Z buffer (depth, when zbuf, inside zw x zh) cleared.
struct DD_Clear {
  uint8_t *cbuf, *zbuf;
  size_t cpitch, zpitch;
  int zw, zh;
  int x0, x1, y0, y1;
  uint16_t colour, depth;
};

struct DD_Queue;

// Devices made and released: the threads as the setting wants them.
void DD_queue_attach(IDirect3DDevice2 *d);
void DD_queue_detach(IDirect3DDevice2 *d);
// The device's queue, or null when it draws inline.
DD_Queue *DD_queue_of(const IDirect3DDevice2 *d);
// Waits until every device's queued drawing is done.
void DD_sync_all();
// A flip whose frame nothing reads: waits only until every device has
// drawn what it queued before the flip before it.
void DD_queue_flip_all();

// Queues a command; a triangle, line or point is drawn with the set-up
// given last (copied when it differs from the one before).
void DD_queue_setup(DD_Queue *q, const dd_raster::DD_Setup &s);
void DD_queue_triangle(DD_Queue *q, const dd_raster::DD_Corners &c);
void DD_queue_line(DD_Queue *q, const DD_TLVertex &a, const DD_TLVertex &b);
void DD_queue_point(DD_Queue *q, const DD_TLVertex &a);
void DD_queue_clear(DD_Queue *q, const DD_Clear &c);

// The drawing of the rows given: all of them inline ({1, 0}), a thread's
// bands on the threads.
namespace dd_raster {
void draw_triangle_rows(const DD_Setup &s, const DD_Corners &c, const GLD_rows &rows);
void draw_line_rows(const DD_Setup &s, const DD_TLVertex &a, const DD_TLVertex &b,
                    const GLD_rows &rows);
void draw_point_rows(const DD_Setup &s, const DD_TLVertex &a, const GLD_rows &rows);
}  // namespace dd_raster
void DD_draw_clear(const DD_Clear &c, const GLD_rows &rows);
