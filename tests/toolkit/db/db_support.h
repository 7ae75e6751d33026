// Test support for the object database: the GL library (core with the
// recording back end) started per test, marks recorded into the open display
// list and read back through the library's list inquiries, and the reset
// between tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rx_db_public.h"

namespace db_test {

// Makes a fresh current GL context, then starts the object database.
void Start();

// Frees every definition, instance, scene and path, then shuts the GL
// library down so that the next test starts with no lists.
void Reset();

// Records a mark into the open display list, as geometry would be: a
// glLineWidth call whose width is the mark.
void Mark(int mark);
// The marks a stored list holds, in order (empty for a list still open or
// not stored).
std::vector<int> Marks(uint32_t list);
// Every list name the GL library knows (reserved or stored).
std::vector<uint32_t> LiveLists();

// Names of a definition or instance forest, e.g. "A(B C(D))".
std::string Shape(RX_OBD *first);
std::string Shape(RX_OBI *first);

}  // namespace db_test
