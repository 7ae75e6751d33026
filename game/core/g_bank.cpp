// Collision banks: see g_bank.h.

#include "g_bank.h"

#include <cstring>

#include "r_public.h"

// Keeps the global table of collision banks and finds the class that answers for an object's name.
// BankBuild takes a level's rows the whole way: it drops the old bank, creates a new one, adds
// rows through BankAdd and BankGrow, and trims the result. BankFindPair then searches the banks in
// table order. The table and the class arrays are reallocated as they change, so pointers into
// them go stale.
CollisionBank *CollisionBanks = nullptr;
int BankCount = 0;

namespace {

// A name fits when it and its terminator fit the 16-byte field.
bool bank_name_fits(const char *name, const char *what) {
  // strnlen stops after 16 characters, so 15 pass and 16 fail; the strcpy calls into the Name
  // fields rely on this test.
  if (name && strnlen(name, COLLISION_NAME_SIZE) < size_t(COLLISION_NAME_SIZE)) return true;
  R_msg_print(stderr, R_MSG_SEV_WARNING, 0, "collision %s name %.40s%s is not 1 to 15 characters\n",
              what, name ? name : "(null)", name && strlen(name) > 40 ? "..." : "");
  return false;
}

}  // namespace

CollisionBank *BankCreate(const char *name) {
  if (!bank_name_fits(name, "bank")) return nullptr;
  if (BankCount >= COLLISION_BANK_MAX) return nullptr;
  CollisionBanks = static_cast<CollisionBank *>(
      R_realloc(CollisionBanks, size_t(BankCount + 1) * sizeof(CollisionBank)));
  CollisionBank *bank = &CollisionBanks[BankCount++];
  // Null Classes and zero counts are the state from which the first BankGrow allocates.
  memset(bank, 0, sizeof *bank);
  strcpy(bank->Name, name);
  return bank;
}

int BankGrow(CollisionBank *bank, int *capacity) {
  if (!bank || !capacity) return 0;
  if (*capacity > bank->Count && bank->Capacity > bank->Count) return 1;
  int want = *capacity > bank->Count ? *capacity : bank->Count;
  // Grows in steps of ten: with Count and *capacity both 10, want becomes 20. A caller's larger
  // *capacity is taken as it is.
  if (want <= bank->Count) want += 10;
  if (want > COLLISION_CLASS_MAX) return 0;
  if (want > bank->Capacity) {
    bank->Classes = static_cast<CollisionClass *>(
        R_realloc(bank->Classes, size_t(want) * sizeof(CollisionClass)));
    memset(bank->Classes + bank->Capacity, 0,
           size_t(want - bank->Capacity) * sizeof(CollisionClass));
    bank->Capacity = want;
  }
  *capacity = want;
  return 1;
}

int BankAdd(CollisionBank *bank, int *capacity, const char *name, uint32_t flags, int param1,
            int param2, int param3, int points) {
  if (!bank || !capacity || !bank_name_fits(name, "class")) return 0;
  if (!BankGrow(bank, capacity)) return 0;
  CollisionClass *cls = &bank->Classes[bank->Count++];
  memset(cls, 0, sizeof *cls);
  strcpy(cls->Name, name);
  cls->Flags |= flags;
  cls->Param1 = param1;
  cls->Param2 = param2;
  cls->Param3 = param3;
  cls->Points = points;
  return 1;
}

void BankTrim(CollisionBank *bank, int *capacity) {
  if (!bank) return;
  if (bank->Count == 0) {
    // An emptied bank goes back to a null array, from which BankGrow can start again.
    R_free(bank->Classes);
    bank->Classes = nullptr;
  } else if (bank->Capacity != bank->Count) {
    bank->Classes = static_cast<CollisionClass *>(
        R_realloc(bank->Classes, size_t(bank->Count) * sizeof(CollisionClass)));
  }
  bank->Capacity = bank->Count;
  if (capacity) *capacity = bank->Count;
}

CollisionBank *BankFind(const char *name, int *index) {
  if (index) *index = -1;
  if (!name) return nullptr;
  for (int i = 0; i < BankCount; i++) {
    if (strcmp(CollisionBanks[i].Name, name) == 0) {
      if (index) *index = i;
      return &CollisionBanks[i];
    }
  }
  return nullptr;
}

void BankDelete(const char *name) {
  int index = -1;
  CollisionBank *bank = BankFind(name, &index);
  if (!bank) return;
  R_free(bank->Classes);
  // Closes the gap: deleting index 1 of 5 moves 3 records down, so pointers to later banks now see
  // their neighbours. Their class arrays stay where they are.
  memmove(bank, bank + 1, size_t(BankCount - index - 1) * sizeof(CollisionBank));
  BankCount--;
  if (BankCount == 0) {
    R_free(CollisionBanks);
    CollisionBanks = nullptr;
  }
}

void BankFreeAll() {
  // The class arrays go first, since the table holds the only pointers to them here.
  for (int i = 0; i < BankCount; i++) R_free(CollisionBanks[i].Classes);
  R_free(CollisionBanks);
  CollisionBanks = nullptr;
  BankCount = 0;
}

int NameQuickMatch(const char *text, const CollisionClass *cls) {
  // strncmp stops at a terminator, so a one-character name is not read
  // past its end.
  return strncmp(text, cls->Name, 2) == 0 ? 1 : 0;
}

CollisionClass *BankFindPair(const char *first, const char *second) {
  for (int b = 0; b < BankCount; b++) {
    CollisionBank *bank = &CollisionBanks[b];
    for (int c = 0; c < bank->Count; c++) {
      CollisionClass *cls = &bank->Classes[c];
      const char *name = (cls->Flags & CLASS_FIRST_OF_PAIR) ? first : second;
      // The two-character test only saves work; strcmp decides. HELICO00 passes the first against
      // a class HELI but fails the second.
      if (name && NameQuickMatch(name, cls) && strcmp(name, cls->Name) == 0) return cls;
    }
  }
  return nullptr;
}

void EmptyHook1() {}
void EmptyHook2() {}
void EmptyHook3() {}

int BankBuild(const char *name, const BankClassRow *rows, int count, const char *leave_out) {
  // BankCreate accepts a name already in use, and BankFind would then return the older bank.
  BankDelete(name);
  CollisionBank *bank = BankCreate(name);
  if (!bank) return 0;
  int capacity = 0;
  for (int i = 0; i < count; i++) {
    const BankClassRow &r = rows[i];
    if (leave_out && !std::strcmp(r.prefix, leave_out)) continue;
    if (!BankAdd(bank, &capacity, r.prefix, r.flags, r.p1, r.p2, r.p3, r.points)) return 0;
  }
  BankTrim(bank, &capacity);
  return 1;
}
