// Segment tests against scene geometry: the building blocks - a segment
// or ray against a box given by its six planes, a point against six
// planes, and the cells of a surface's grid.
#pragma once

struct RX_Geo;
struct RX_GeoCell;

// Test flags.
constexpr int SEGMENT_PARTS = 0x1;     // descend into the parts of a hit object
constexpr int SEGMENT_SURFACES = 0x2;  // test surface triangles
constexpr int SEGMENT_END = 0x4;       // the second point is the end, else a direction

// planes: six (a, b, c, d) with outward normals, x-min, x-max, y-min,
// y-max, z-min, z-max. *result: 0 miss; 1 hit at *point (the start itself
// when it lies inside); 2 the whole segment lies inside (*point is its end).
int BoxSegmentTest(const float *start, const float *second, const float *planes, int flags,
                   float *point, int *result);
// *result 2 when the point is on the inner side of (or on) every plane,
// else 0.
int PointInPlanes(const float *point, const float *planes, int *result);
// The cell under (x, z): 0 with the cell, -1 without one (outside the grid,
// no extent or no cells). Row and column are still given for a point
// outside, held to -1 and the count so that a far point stays in range.
int CellAt(const RX_Geo *surface, float x, float z, RX_GeoCell **cell, int *row, int *column);
int CellPlanes(const RX_Geo *surface, int row, int column, float *planes);
