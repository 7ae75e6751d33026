// Test support for the object database: a GL double that records display
// lists (names, contents, deletions) and the reset between tests.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "rx_db_public.h"

namespace db_test {

struct GlLists {
  unsigned next_name = 1;
  unsigned recording = 0;  // list being recorded (0: none)
  std::map<unsigned, std::vector<std::string>> lists;  // live lists and their calls
  std::vector<unsigned> deleted;
  std::vector<std::string> calls;  // glNewList, prlAppendList, glEndList, glDeleteLists
};
GlLists &Gl();

// A call recorded into the open list, as geometry would be.
void Emit(const std::string &what);

// Frees every definition, instance, scene and path and resets the GL double.
void Reset();

// Names of a definition or instance forest, e.g. "A(B C(D))".
std::string Shape(RX_OBD *first);
std::string Shape(RX_OBI *first);

}  // namespace db_test
