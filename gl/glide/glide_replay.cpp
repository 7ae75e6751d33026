// The toolkit's display-list entries in the game program: its list walk
// (record pointer and next offset) and its list replay.
//
// The replay is the library's own glCallList: one interpreter for every
// record type (blocks drawn as faces, lines or points, nesting bounded,
// malformed records ending the walk), entered through the public entry so
// that a list being compiled records the call like any other.

#include "glide_local.h"
#include "prl_local.h"

int RXK_prl_inq_list_pointer(GLuint list, int offset, void **record) {
  return RXK_prl_inq_list_pointer_temp(list, offset, record);
}

int RXK_prl_inq_list_offset(GLuint list, int offset, int *next) {
  return RXK_prl_inq_list_offset_next_temp(list, offset, next);
}

int RXI_prl_call_list(GLuint list) {
  if (!prlGc || list >= prl_list_table_size()) return 0;
  if (prl_list_entry(list) <= PRL_LIST_RESERVED) return 0;
  glCallList(list);
  return 0;
}
