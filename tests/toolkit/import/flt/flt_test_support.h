// Shared set-up of the OpenFlight loader tests: the GL core with its
// recording back end, the toolkit modules the loader uses, big-endian
// record builders for literal-byte files, and an import helper.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "flt_public.h"
#include "rx_db_public.h"

namespace flt_test {

// Starts the GL context and the toolkit modules; Stop undoes it.
void Start();
void Stop();

// Record builder: big-endian, or little-endian while little_endian is set.
extern bool little_endian;
struct Rec {
  std::string bytes;
  explicit Rec(int opcode, int length = 0);
  Rec &u8(int off, int v);
  Rec &u16(int off, int v);
  Rec &u32(int off, uint32_t v);
  Rec &f32(int off, float v);
  Rec &f64(int off, double v);
  Rec &text(int off, const std::string &t);
  std::string Done() const;  // length word filled in
};

// A header record of the given revision and units.
std::string Header(int revision = 1570, int units = 0);
std::string Push();
std::string Pop();
std::string Comment(const std::string &text);
// A vertex palette of n vertices (opcode 68) from xyz triples; the i-th
// vertex sits at offset 8 + 40 i.
std::string VertexPool(const float *xyz, int n);
std::string VertexList(const int *indices, int n);
std::string Polygon(const std::string &name, int color_index = -1);
std::string Group(const std::string &name);

// Imports bytes written to a scratch file (or a file path); returns the
// definition made (null on failure) and the importer's result.
RX_OBD *ImportBytes(const std::string &bytes, int *result, const std::string &options = "");
RX_OBD *ImportFile(const std::string &path, int *result, const std::string &options = "");

// Visits the definition and every definition below it.
void ForEachDefinition(RX_OBD *d, const std::function<void(RX_OBD *)> &visit);
// Calls the current display list of the definition and of every one below
// it, after clearing the recording back end's blocks, and finishes: the
// blocks then hold what the tree draws.
void CallTreeLists(RX_OBD *d);

}  // namespace flt_test
