// Internals of the surface module shared by its files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rx_geo_public.h"

// Faces live in chunks owned by their surface, so that a face pointer can be
// recognised as one of ours by address alone (a stale face of a deleted
// surface is then refused without being read).
struct RX_GeoFaceChunk {
  RX_GeoFaceChunk *next;
  int32_t used;
  int32_t capacity;
  RX_GeoFace faces[1];  // capacity faces
};

// Cell list nodes, freed with the cell array.
struct RX_GeoRefChunk {
  RX_GeoRefChunk *next;
  int32_t used;
  int32_t capacity;
  RX_GeoFaceRef refs[1];
};

// The nominal size of one cell. Grid sizes are chosen against the byte limit
// with this figure (the size of a cell of the original 32-bit layout), so a
// model gets the same grid whatever the size of our own cell record.
constexpr int32_t RXP_GEO_CELL_BYTES = 132;

struct RXP_GeoModule {
  RX_Geo *first;
  RX_Geo *last;
  int32_t cell_bytes_max;
  int32_t cell_bytes_warn;
};

extern RXP_GeoModule rxp_geo;

// 1 when the surface is live (found in the surface list).
int RXP_geo_check(const RX_Geo *surface);
// The live surface a face belongs to, or null when the pointer is not a
// face of a live surface.
RX_Geo *RXP_geo_face_owner(const RX_GeoFace *face);

RX_GeoFace *RXP_geo_face_create(RX_Geo *surface);
void RXP_geo_free_faces(RX_Geo *surface);
void RXP_geo_free_cells(RX_Geo *surface);
void RXP_geo_free_vertices(RX_PolyNode3 *list);

// x and z of a world point in the surface frame (y plays no part).
void RXP_geo_map_xz(const RX_Geo *surface, float x, float z, float *sx, float *sz);
// The cell over surface-frame (x, z), or null outside the grid. A point
// less than one cell outside the low sides maps into the edge cells, and a
// point on the high sides into the last cells.
RX_GeoCell *RXP_geo_cell_at(RX_Geo *surface, float x, float z, int *row, int *column);

// Point in the face's x/z projection, edges included. upward_only refuses
// faces wound downward.
int RXP_geo_face_contains_xz(const RX_GeoFace *face, float x, float z, int upward_only);
// Height at (x, z) of the plane through the face, surface frame; 0 for a
// vertical or degenerate face.
float RXP_geo_face_plane_height(const RX_GeoFace *face, float x, float z);
