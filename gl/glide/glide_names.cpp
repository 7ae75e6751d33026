// The entry-name table through which the toolkit finds the library's entries
// (and its clipper switch) by name.

#include <cstring>

#include "glide_local.h"
#include "glide_public.h"
#include "prl_public.h"

namespace {

// Maps entry names to function addresses for callers that look them up at run time. Each row
// stores its function as the generic RXI_prl_proc, and wglGetProcAddress scans the rows in order
// until a name matches. Several EXT names share an entry with their plain forms, so either
// spelling returns the same address.
struct GlideNameRow {
  const char *name;
  RXI_prl_proc entry;
};

// The cast drops the signature, so a caller must convert the pointer back to the function's real
// type before calling it.
template <typename F>
RXI_prl_proc Entry(F *f) {
  return reinterpret_cast<RXI_prl_proc>(f);
}

// Initialising a pointer of an exact type selects one signature even where a name is overloaded,
// which Entry could not deduce from the bare name.
void (*const swap_entry)(int, int) = RXI_prl_swap_buffers;
int (*const init_entry)(void) = RXI_prl_init;

// Searched from the top; the first exact match wins.
const GlideNameRow name_table[] = {
    {"glAreTexturesResidentEXT", Entry(glAreTexturesResident)},
    {"glBindTextureEXT", Entry(glBindTexture)},
    {"glDeleteTexturesEXT", Entry(glDeleteTextures)},
    {"glGenTexturesEXT", Entry(glGenTextures)},
    {"glIsTextureEXT", Entry(glIsTexture)},
    {"glAreTexturesResident", Entry(glAreTexturesResident)},
    {"glBindTexture", Entry(glBindTexture)},
    {"glDeleteTextures", Entry(glDeleteTextures)},
    {"glGenTextures", Entry(glGenTextures)},
    {"glIsTexture", Entry(glIsTexture)},
    {"prlAppendList", Entry(prlAppendList)},
    {"prlIsListNonEmpty", Entry(prlIsListNonEmpty)},
    {"RXI_prl_init", Entry(init_entry)},
    {"RXI_prl_set_clip_state", Entry(RXI_prl_set_clip_state)},
    {"RXI_prl_shutdown", Entry(RXI_prl_shutdown)},
    {"RXI_prl_swap_buffers", Entry(swap_entry)},
    {"prlSwapIntervalSet", Entry(prlSwapIntervalSet)},
    {"RXI_prl_fbf_inq_refresh", Entry(RXI_prl_fbf_inq_refresh)},
    {"RXI_prl_fbf_inq_resolution", Entry(RXI_prl_fbf_inq_resolution)},
    {"RXI_prl_fbf_set_refresh", Entry(RXI_prl_fbf_set_refresh)},
    {"RXI_prl_fbf_set_resolution", Entry(RXI_prl_fbf_set_resolution)},
    {"RXI_prl_glide_3df_free_info", Entry(RXI_prl_glide_3df_free_info)},
    {"RXI_prl_glide_3df_import", Entry(RXI_prl_glide_3df_import)},
    {"RXI_prl_init_unit", Entry(RXI_prl_init_unit)},
    {"RXI_prl_inq_fbf_count", Entry(RXI_prl_inq_fbf_count)},
    {"RXI_prl_set_passthru_mode", Entry(RXI_prl_set_passthru_mode)},
    {"RXI_prl_set_unit", Entry(RXI_prl_set_unit)},
    {"RXI_prl_txr_set_state_system", Entry(RXI_prl_txr_set_state_system)},
    {nullptr, nullptr},
};

}  // namespace

// The comparison is case-sensitive and covers the whole name; a null or unlisted name gives null.
extern "C" RXI_prl_proc wglGetProcAddress(const char *name) {
  if (!name) return nullptr;
  // The row with a null name ends the scan, so it must stay last: rows added after it would never
  // be found.
  for (const GlideNameRow *row = name_table; row->name; row++) {
    if (strcmp(row->name, name) == 0) return row->entry;
  }
  return nullptr;
}
