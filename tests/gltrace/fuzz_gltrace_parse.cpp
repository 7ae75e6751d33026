// Fuzz target: the trace parser must reject any text cleanly, and whatever it
// accepts must hold items that match the row's signature.
#include "gltrace_local.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  GLT_Trace trace;
  std::string error;
  if (gltrace_parse(text, &trace, &error) != 0) {
    if (error.empty() || !trace.lines.empty()) std::abort();
    return 0;
  }
  for (const GLT_Line &line : trace.lines) {
    const GLT_FuncDesc *d = gltrace_func_desc(line.func);
    if (!d || !d->sig || d->alias_of) std::abort();
    std::vector<GLT_SigItem> items;
    if (!gltrace_sig_items(d->sig, &items, &error)) std::abort();
    if (line.items.size() > items.size()) std::abort();
  }
  return 0;
}
