// Collision banks: named lists of collision classes. A class names a kind
// of game object by its object name and says how a hit on it is answered,
// what it is worth and how it is counted. Each level builds its bank in its
// Init; all banks are freed at every level change and at shutdown.
#pragma once

#include <cstdint>

constexpr int COLLISION_NAME_SIZE = 16;  // 15 characters and the terminator
constexpr int COLLISION_BANK_MAX = 256;
constexpr int COLLISION_CLASS_MAX = 100000;

// Class flags.
constexpr uint32_t CLASS_FIRST_OF_PAIR = 0x1;    // names the first object of a pair
constexpr uint32_t CLASS_BURST_PIPE = 0x2;
constexpr uint32_t CLASS_REMOVE = 0x4;
constexpr uint32_t CLASS_EXPLODE = 0x8;
constexpr uint32_t CLASS_GLASS = 0x40;
constexpr uint32_t CLASS_CHAIN_BLAST = 0x80;
constexpr uint32_t CLASS_SUB_EXPLOSION = 0x100;
constexpr uint32_t CLASS_RESPONSE_MASK = 0x1FE;  // one response kind
constexpr uint32_t CLASS_COUNTS_KILL = 0x2000;
constexpr uint32_t CLASS_SCORES_ALWAYS = 0x4000;
constexpr uint32_t CLASS_PLAYER = 0x10000;
constexpr uint32_t CLASS_DAMAGE_RECORD = 0x40000;

struct CollisionClass {
  char Name[COLLISION_NAME_SIZE];  // whole object name
  uint32_t Flags;
  int32_t Param1, Param2, Param3;  // handed to the explosion effects
  int32_t Points;                  // score of a destroyed object
};

struct CollisionBank {
  char Name[COLLISION_NAME_SIZE];
  int32_t Count;
  CollisionClass *Classes;
  // Classes allocated. The bank keeps its own count of them, so that a
  // builder's stale capacity variable can never make it write past them.
  int32_t Capacity;
};

extern CollisionBank *CollisionBanks;
extern int BankCount;

// Appends a zeroed bank; null when the name does not fit or the bank table
// is full. The pointer stays valid until the next BankCreate or BankDelete.
CollisionBank *BankCreate(const char *name);
// When *capacity is not above the class count, adds 10 to it and grows the
// class array to it (new classes zeroed). 1, or 0 on failure.
int BankGrow(CollisionBank *bank, int *capacity);
// Appends a class (grown as needed); 1, or 0 with the bank unchanged when
// the name does not fit or the bank cannot grow.
int BankAdd(CollisionBank *bank, int *capacity, const char *name, uint32_t flags, int param1,
            int param2, int param3, int points);
// Reallocates the class array to exactly the class count; *capacity (when
// given) follows.
void BankTrim(CollisionBank *bank, int *capacity);
CollisionBank *BankFind(const char *name, int *index);
// One class of a level's table.
struct BankClassRow {
  const char *prefix;
  uint32_t flags;
  int p1, p2, p3, points;
};
// A level's bank: any bank of the name goes, a new one gets the rows in
// order (those whose prefix is `leave_out`, when given, left out) and is
// trimmed. 1, or 0 when it could not be made or a row not added.
int BankBuild(const char *name, const BankClassRow *rows, int count, const char *leave_out);
void BankDelete(const char *name);
void BankFreeAll();

int NameQuickMatch(const char *text, const CollisionClass *cls);
// The first class, over every bank in order, whose name equals the first
// name (classes with CLASS_FIRST_OF_PAIR) or the second name (the others).
CollisionClass *BankFindPair(const char *first, const char *second);

// Level-change hooks, called before a new level's Begin, at the end of a
// level scene reset, and at shutdown. They do nothing.
void EmptyHook1();
void EmptyHook2();
void EmptyHook3();
