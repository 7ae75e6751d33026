// Builds closed definition trees from a shape text such as "A(B C(D))".
#pragma once

#include <string>

#include "rx_db_public.h"

namespace db_test {

// A definition stays open while the recursion opens its children, which is what nests them: "A(B
// C(D))" closes B, D, C and then A.
inline void BuildLevel(const char **p, RX_OBD **first) {
  while (**p && **p != ')') {
    while (**p == ' ') (*p)++;
    std::string name;
    while (**p && **p != ' ' && **p != '(' && **p != ')') name += *(*p)++;
    RX_OBD *d = nullptr;
    RX_obd_open(name.c_str(), &d);
    // Inner levels pass null, so only the first top-level definition is handed back.
    if (first && !*first) *first = d;
    if (**p == '(') {
      (*p)++;
      BuildLevel(p, nullptr);
      (*p)++;
    }
    RX_obd_close(d);
    while (**p == ' ') (*p)++;
  }
}

inline RX_OBD *Build(const char *spec) {
  RX_OBD *first = nullptr;
  BuildLevel(&spec, &first);
  return first;
}

inline RX_OBI *Instance(const char *spec) {
  RX_OBI *o = nullptr;
  RX_obi_instance(Build(spec), &o);
  return o;
}

}  // namespace db_test
