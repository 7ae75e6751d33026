// Drives the collision banks with operations and names taken from the
// input: creates, adds, deletes, look-ups and trims in any order, with
// names of any length.

#include <cstddef>
#include <cstdint>
#include <string>

#include "g_bank.h"
#include "r_public.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool quiet = (R_msg_set_verbosity(R_MSG_SEV_FATAL + 1), true);
  (void)quiet;
  size_t pos = 0;
  auto next_name = [&]() {
    size_t n = pos < size ? data[pos++] % 24 : 0;
    std::string s;
    while (n-- && pos < size) s += char(data[pos++] | 1);  // no NUL inside
    return s;
  };
  int capacity = 0;
  while (pos < size) {
    uint8_t op = data[pos++];
    std::string a = next_name();
    std::string b = next_name();
    CollisionBank *bank = BankFind(a.c_str(), nullptr);
    switch (op % 6) {
      case 0: BankCreate(a.c_str()); capacity = 0; break;
      case 1: if (bank) BankAdd(bank, &capacity, b.c_str(), op, 1, 2, 3, 4); break;
      case 2: BankDelete(a.c_str()); break;
      case 3: BankFindPair(a.c_str(), b.c_str()); break;
      case 4: if (bank) BankTrim(bank, &capacity); break;
      case 5: if (bank) BankGrow(bank, &capacity); break;
    }
  }
  BankFreeAll();
  return 0;
}
