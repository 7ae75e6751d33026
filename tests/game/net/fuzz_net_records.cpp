// The reader of received game messages on arbitrary bytes: every record it
// hands out lies inside the message and makes progress.
#include <cstdint>
#include <cstdlib>

#include "net_public.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  size_t pos = 0;
  NetRecordView r;
  while (NetNextRecord(data, size, &pos, &r)) {
    if (r.rec < data || r.rec + r.size > data + size || r.size == 0 || r.size > r.length) abort();
    if (pos > size) abort();
  }
  return 0;
}
