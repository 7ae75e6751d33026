// Stand-ins until the collision-bank and file-utility modules join this
// branch: banks are counted but hold nothing, texture banks are not read.

#include <cstdio>
#include <cstring>

#include "game_public.h"
#include "game_start_public.h"
#include "pending_gamea.h"

PlayerStateRecord PlayerState;

struct CollisionBank {
  char Name[16];
  int Count;
};

namespace {
CollisionBank pending_bank;
int pending_bank_live;
}  // namespace

void EmptyHook1() {}
void EmptyHook2() {}
void EmptyHook3() {}
int BankFreeAll() {
  pending_bank_live = 0;
  return 0;
}
int BankDelete(const char *) {
  pending_bank_live = 0;
  return 0;
}
CollisionBank *BankCreate(const char *name) {
  std::snprintf(pending_bank.Name, sizeof pending_bank.Name, "%s", name);
  pending_bank.Count = 0;
  pending_bank_live = 1;
  return &pending_bank;
}
int BankAdd(CollisionBank *bank, int *, const char *, int, int, int, int, int) {
  bank->Count++;
  return 1;
}
int BankTrim(CollisionBank *) { return 1; }
int NameQuickMatch(const char *a, const char *b) { return a[0] == b[0] && (!a[0] || a[1] == b[1]); }
int LoadTextureBank(const char *path) {
  std::fprintf(stderr, "Krovane: texture bank %s not read: no texture bank reader yet\n", path);
  return 0;
}
int ClearFrameBuffer(int) { return 0; }
