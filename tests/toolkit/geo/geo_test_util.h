// Helpers of the surface and decomposition tests: surfaces built from
// literal polygons, polygon areas and a small deterministic generator.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "rx_geo_public.h"

namespace geo_test {

using P3 = std::array<float, 3>;
using Poly = std::vector<P3>;

// A surface made of the polygons, prepared (unless prepare is false).
RX_Geo *MakeSurface(const std::vector<Poly> &polys, bool prepare = true);
void AddPolygon(RX_Geo *s, const Poly &poly);

// Twice the signed area of a polygon's x/z projection (shoelace; positive
// for the winding the surfaces call upward).
double Area2Xz(const Poly &poly);
// The same for any planar polygon: length of its Newell normal.
double Area3(const Poly &poly);

// Runs the array decomposer (stride 3) and returns its sub-polygons.
std::vector<Poly> Decompose(const Poly &poly, int *total = nullptr);

// Face list of a surface as polygons.
std::vector<Poly> Faces(const RX_Geo *s);

// xorshift32: a fixed sequence of numbers for generated shapes.
struct Rng {
  uint32_t state;
  explicit Rng(uint32_t seed) : state(seed ? seed : 1) {}
  uint32_t Next();
  float Uniform(float lo, float hi);
};

}  // namespace geo_test
