// Collision banks, texture banks and the Glide buffer clear, as the level
// switch and the first frame call them. Replaced by the collision-bank and
// file-utility modules when they join this branch.
#pragma once

struct CollisionBank;
void EmptyHook1();
void EmptyHook2();
void EmptyHook3();
int BankFreeAll();
int BankDelete(const char *name);
CollisionBank *BankCreate(const char *name);
int BankAdd(CollisionBank *bank, int *capacity, const char *name, int flags, int p1, int p2, int p3,
            int points);
int BankTrim(CollisionBank *bank);
int NameQuickMatch(const char *text, const char *name);
int LoadTextureBank(const char *path);
int ClearFrameBuffer(int which);
