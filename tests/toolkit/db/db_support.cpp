/*
 * Carries small integers through display lists as line widths, so a test can tell which lists hold
 * what and in which order. Start and Reset enclose a test with a fresh context and an emptied
 * database. Shape writes linked definitions or instances back as text in the notation the tree
 * builder reads.
 */
#include "db_support.h"

#include <cstring>

#include <GL/gl.h>

#include "plat_public.h"
#include "prl_local.h"
#include "prl_rec.h"
#include "rx_pat_local.h"
#include "rx_rec_local.h"

namespace db_test {

void Start() {
  PLAT_env_set("PRISMEL_VERBOSITY", "0");
  GlContext *gc = nullptr;
  RXP_prl_context_create(&gc);
  RXP_prl_context_make_current(gc);
  RXI_obd_init();
}

void Reset() {
  RXI_obd_free_all();
  RXI_scn_free_all();
  RXI_pat_free_all();
  RXP_prl_library_shutdown();
  PRL_rec_clear();
  // Nothing is live now. A fresh registry leaves a record that was never
  // freed reachable from nowhere, so the leak check at exit names it.
  RXI_rec_registry_reset();
}

void Mark(int mark) { glLineWidth(GLfloat(mark)); }

namespace {

uint32_t word(const uint8_t *p) {
  uint32_t v;
  memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

std::vector<int> Marks(uint32_t list) {
  std::vector<int> marks;
  void *record = nullptr;
  if (RXK_prl_inq_list_pointer_temp(list, 0, &record) != 0 || !record) return marks;
  // The record at offset 0 only proves that the list is stored; the walk begins with the one after
  // it.
  int offset = 0;
  while (RXK_prl_inq_list_offset_next_temp(list, offset, &offset) == 0) {
    if (RXK_prl_inq_list_pointer_temp(list, offset, &record) != 0 || !record) break;
    const uint8_t *r = static_cast<const uint8_t *>(record);
    if (word(r) != RXK_PRL_OP_glLineWidth) continue;
    float width;
    // The operation code is the record's first word, and the width is read from byte 8.
    memcpy(&width, r + 8, sizeof width);
    marks.push_back(int(width));
  }
  return marks;
}

std::vector<uint32_t> LiveLists() {
  std::vector<uint32_t> names;
  // Starts at 1 because 0 is never a valid list name.
  for (uint64_t n = 1; n < prl_list_table_size(); n++)
    if (glIsList(GLuint(n))) names.push_back(uint32_t(n));
  return names;
}

namespace {

template <typename T>
void shape(T *n, std::string *out) {
  for (T *x = n; x; x = x->next) {
    if (x != n) *out += " ";
    *out += x->name;
    if (x->child) {
      *out += "(";
      shape(x->child, out);
      *out += ")";
    }
  }
}

}  // namespace

std::string Shape(RX_OBD *first) {
  std::string s;
  shape(first, &s);
  return s;
}

std::string Shape(RX_OBI *first) {
  std::string s;
  shape(first, &s);
  return s;
}

}  // namespace db_test
