// Display-list replay over an arbitrary record stream: the input becomes the
// body of list 1 behind a proper list header (with an end record after it),
// the records are walked one by one as the toolkit walks them to patch
// them, and the list is replayed on its own and from inside another list.
#include <cstdint>
#include <cstring>

#include "plat_public.h"
#include "prl_block.h"
#include "prl_local.h"
#include "prl_public.h"
#include "r_public.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool quiet = [] {
    PLAT_env_set("PRISMEL_VERBOSITY", "0");
    R_msg_set_verbosity(R_MSG_SEV_FATAL + 1);
    return true;
  }();
  (void)quiet;
  if (size > (1u << 20)) return 0;
  GlContext *gc = nullptr;
  if (RXP_prl_context_create(&gc) != 0 || !gc) return 0;
  RXP_prl_context_make_current(gc);

  uint32_t used = PRL_LIST_HEADER_BYTES + uint32_t(size) + PRL_LIST_END_BYTES;
  uint8_t *list = static_cast<uint8_t *>(R_malloc(used));
  prl_put_u32(list, RXK_PRL_OP_glNewList);
  prl_put_u32(list + 4, PRL_LIST_HEADER_BYTES);
  prl_put_u32(list + 8, used);
  prl_put_u32(list + 12, used);
  if (size) memcpy(list + PRL_LIST_HEADER_BYTES, data, size);
  prl_put_u32(list + used - 8, RXK_PRL_OP_glEndList);
  prl_put_u32(list + used - 4, PRL_LIST_END_BYTES);
  glDeleteLists(1, 1);
  RXP_prl_resize_dl_tab(1);
  prl_list_set_entry(1, uintptr_t(list));

  // The toolkit's walk: every record from the first to the end. It also
  // counts the list calls: a list that calls lists more than once can call
  // itself 2^64 times within GL's nesting limit, in this library as in any
  // GL, so such inputs are walked but not replayed.
  int calls = 0;
  int offset = int(PRL_LIST_HEADER_BYTES);
  for (int steps = 0; steps < 100000; steps++) {
    void *record = nullptr;
    if (RXK_prl_inq_list_pointer_temp(1, offset, &record) != 0) break;
    const uint8_t *r = static_cast<const uint8_t *>(record);
    if (r < list || r + 8 > list + used) __builtin_trap();
    uint32_t op = prl_get_u32(r), len = prl_get_u32(r + 4);
    if (op == RXK_PRL_OP_glCallList || op == RXK_PRL_OP_CALL_VIA_POINTER) calls++;
    if (op == RXK_PRL_OP_glCallLists) {
      uint32_t n = len >= 12 ? prl_get_u32(r + 8) : 2;  // the walk checked len fits
      calls += n > 1 ? 2 : int(n);
    }
    int next = 0;
    if (RXK_prl_inq_list_offset_next_temp(1, offset, &next) != 0) break;
    if (next <= offset || uint32_t(next) > used) __builtin_trap();
    offset = next;
  }

  if (calls > 1) {
    RXP_prl_library_shutdown();
    return 0;
  }
  glCallList(1);
  if (prlGc == gc) {
    glNewList(2, GL_COMPILE_AND_EXECUTE);
    glCallList(1);
    glEndList();
    glCallList(2);
  }
  RXP_prl_library_shutdown();
  return 0;
}
