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

// ---------------------------------------------------------------------------
// Segment tests against the scene
// ---------------------------------------------------------------------------
//
// A segment (SEGMENT_END: from origin to the second point) or a ray (the
// second point is a direction) is tested against the objects of a scene:
// bounding boxes first, then the parts of a hit object (SEGMENT_PARTS) and
// the triangles of geometry surfaces (SEGMENT_SURFACES), cell by cell along
// the segment; the nearest hit wins. Distances and points are in world
// terms. Nothing is allocated per call. A zero-length segment or direction
// meets nothing; an object whose world matrix cannot be inverted is
// skipped; a point that is not finite is refused (-1).

struct RX_OBI;
struct RX_OBD;
struct RX_SCN;
struct RX_GeoFace;
struct SegmentHit;
struct CollisionClass;

// Fills *result; 0, or -1 when the scene is missing or empty or an input is
// not finite (the result then says no hit).
int SceneSegmentTest(RX_SCN *scene, const float *origin, const float *second, int flags,
                     int exclude, SegmentHit *result);
// The same over an object, its later siblings and their children. *distance
// (-1: none yet) is the distance to beat; each accepted hit replaces it and
// *face, *part and *point. 1 when a hit was accepted, else 0; -1 for bad
// arguments.
int PartSegmentTest(RX_OBI *object, const float *origin, const float *second, int flags,
                    int exclude, RX_GeoFace **face, RX_OBI **part, float *distance, float *point);
// Segment in the surface's (the object's) frame. box_point: where the
// segment enters the object's box, for a start outside the grid. The first
// face met, walking the cells from the start, sets *face, *distance (from
// the start, in that frame) and *point and returns 1; else 0.
int SurfaceSegmentTest(RX_Geo *surface, RX_OBI *object, const float *start, const float *second,
                       const float *box_point, int flags, RX_GeoFace **face, float *distance,
                       float *point);
// The nearest face of the cell owned by the object (SEGMENT_PARTS: the
// object itself or its definition; else also their descendants) that the
// segment meets within the cell: 0 with *face and *point, else -1.
int CellFacesTest(RX_OBI *instance, RX_OBD *definition, RX_Geo *surface, RX_GeoCell *cell,
                  const float *start, const float *second, int flags, RX_GeoFace **face,
                  float *point);
// The neighbouring cell through which the segment leaves the cell at
// (*row, *column): 0 with *next, the new row and column and the entry
// point; -1 when the segment does not leave the cell into the grid.
int NextCellOnSegment(RX_Geo *surface, RX_GeoCell *cell, int flags, const float *start,
                      const float *second, int *row, int *column, RX_GeoCell **next,
                      float *point);

// The swept test of a moving object against the main scene (segment, parts
// and surfaces): the class of what the segment from `from` to `to` meets,
// or null. exclude: extra tag bits to skip; any_hit: a hit without a class
// still fills *result; exclude_tester: the tester is left out of the search.
CollisionClass *CollisionTest(SegmentHit *result, const float *from, const float *to,
                              RX_OBI *tester, int exclude, int any_hit, int exclude_tester);
