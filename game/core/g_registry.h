// The world-object registry: named entries that tie a scene object to a
// destroy callback and to its owner's record, so that level code and
// weapons find objects by name and hear when they go. RemoveObject is the
// one road by which a game object leaves the world.
#pragma once

#include <cstdint>

struct RX_OBI;
struct RegistryEntry;

typedef int (*RegistryDestroyFn)(RegistryEntry *entry, int index);

constexpr int REGISTRY_NAME_SIZE = 28;  // 27 characters and the NUL

struct RegistryEntry {
  char Name[REGISTRY_NAME_SIZE];
  RX_OBI *Object;
  uint32_t ObjectId;  // the instance's id beside its handle
  RegistryDestroyFn Destroy;  // may be null
  uint32_t Word;              // zero at registration; the registrant's own
  void *Owner;                // set by the registrant after registering
  uint32_t Serial;            // tells an entry apart after the array moved
};

extern RegistryEntry *Registry;
extern int RegistryCount;

// Appends an entry; null when the array cannot grow or the name is null or
// longer than 27 characters.
RegistryEntry *RegisterObject(RX_OBI *object, const char *name, RegistryDestroyFn destroy);
// Lookups give the first match (the Next forms the next after *index);
// the index is written only when one is found.
RegistryEntry *FindObjectByName(const char *name, int *index);
RegistryEntry *FindObjectByNameNext(const char *name, int *index);
RegistryEntry *FindObjectEntry(RX_OBI *object, int *index);
RegistryEntry *FindObjectByKeyNext(RX_OBI *object, int *index);
// By object when it is not null, else by name; 1 when an entry went.
int UnregisterObject(RX_OBI *object, const char *name);
int UnregisterObjectAt(int index);
int ClearObjectRegistry();

// Takes the object off the floater list, switches it off, tells its
// registry entry, drops its trigger and sounds, releases the game records
// attached to it with the effects they own, and frees it. The result is the
// instance free's.
int RemoveObject(RX_OBI *object);
// The same without releasing the attached records.
int RemoveObjectKeepRecords(RX_OBI *object);

// Test hook: the next n registrations fail as if memory ran out.
void GAME_test_fail_registry_growth(int n);
