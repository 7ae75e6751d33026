// Shared set-up of the 3D Studio and Wavefront importer tests: the GL core
// with its recording back end, the toolkit modules the importers use, and
// import helpers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rx_db_public.h"

namespace imp_test {

void Start();
void Stop();

// Imports a file through the command language; returns the definition
// made (null on failure) and the import's result.
RX_OBD *ImportFile(const std::string &path, int *result, const std::string &options = "");
// Writes bytes to a scratch file with the given ending and imports it.
RX_OBD *ImportBytes(const std::string &bytes, const std::string &ending, int *result,
                    const std::string &options = "");

// The child of d with that name (direct children only), or null.
RX_OBD *Child(RX_OBD *d, const char *name);
int TotalCount(RX_OBD *d, int kind);

// The triangles that d and its descendants draw, in list order, each as the
// front diffuse colour in force for it ("r g b a", three decimals), read
// from the material records of the definitions' lists (and of the lists
// they call).
std::vector<std::string> FaceColours(RX_OBD *d);
// One drawn triangle: its three positions and the front diffuse colour in
// force for it.
struct Tri {
  float pos[9];
  float colour[4];
};
std::vector<Tri> Triangles(RX_OBD *d);

// The records of d's own list in order: "M r g b a" for a front diffuse
// material, "F n" for a block of n triangles (other records left out).
std::vector<std::string> ListOps(RX_OBD *d);

// Normals (x, y, z) of every vertex that d and its descendants draw.
std::vector<float> VertexNormals(RX_OBD *d);
// Definition names of the tree below d, as "name(child child(...))".
std::string Tree(RX_OBD *d);

// Little-endian 3D Studio chunk builder.
struct Chunk {
  uint16_t id;
  std::string body;
  explicit Chunk(uint16_t chunk_id) : id(chunk_id) {}
  Chunk &u8(int v);
  Chunk &u16(int v);
  Chunk &u32(uint32_t v);
  Chunk &f32(float v);
  Chunk &str(const std::string &s);  // with its NUL
  Chunk &add(const std::string &child);
  std::string Done() const;  // header with the length filled in
};

}  // namespace imp_test
