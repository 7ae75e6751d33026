// The world-object registry and object removal.

#include "g_registry.h"

#include <cstring>

#include "fe_public.h"
#include "g_collide.h"
#include "g_trigger.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "r_public.h"
#include "rx_db_public.h"
#include "rx_smo_public.h"
#include "svc_public.h"

RegistryEntry *Registry;
int RegistryCount;

namespace {

int g_registry_fail;
uint32_t g_registry_serial;

// Names compare exactly; the first two characters first, as a quick
// rejection.
bool same_name(const char *a, const char *b) {
  if (a[0] != b[0]) return false;
  if (a[0] && a[1] != b[1]) return false;
  return std::strcmp(a, b) == 0;
}

// An entry stands for the object only while the object is the instance it
// was registered with: a newer instance at the same address is not it.
bool entry_is(const RegistryEntry &e, RX_OBI *object) {
  return e.Object == object && GameInstanceLive(e.Object, e.ObjectId) == object;
}

int index_of_serial(uint32_t serial, int hint) {
  if (hint >= 0 && hint < RegistryCount && Registry[hint].Serial == serial) return hint;
  for (int i = 0; i < RegistryCount; i++)
    if (Registry[i].Serial == serial) return i;
  return -1;
}

// The effects an actor record owns: its smoke, its sub-instances and its
// two attachments (trails or bubble emitters, removed the same way).
void release_actor_effects(ActorRecord *r) {
  RX_OBI *smoke = GameInstanceLive(r->Smoke, r->SmokeId);
  r->Smoke = nullptr;
  if (smoke) RXU_smk_free(smoke);
  for (int i = 0; i < 4; i++) {
    RX_OBI *m = GameInstanceLive(r->Missiles[i], r->MissileIds[i]);
    r->Missiles[i] = nullptr;
    if (m) RX_obi_free(m);
  }
  for (int i = 0; i < 2; i++) {
    RX_OBI *a = GameInstanceLive(r->Attachment[i], r->AttachmentIds[i]);
    r->Attachment[i] = nullptr;
    if (a) RemoveObject(a);
  }
}

// Releases one attached block. Only a block the game attached itself
// (external to the toolkit) is freed here and detached; the toolkit's own
// copy of its definition's block goes with the instance.
void release_block(RX_OBI *obi, void *block, int size, int external, bool callback_slot) {
  GameRecordKind kind = GameRecordKindOf(block);
  if (kind == GAME_RECORD_NONE) return;
  // Only a whole actor record owns effects; a shorter block that merely
  // starts with the mark is released as it is.
  if (kind == GAME_RECORD_ACTOR && size >= ACTOR_RECORD_SIZE)
    release_actor_effects(static_cast<ActorRecord *>(block));
  if (!external) return;
  if (callback_slot)
    RX_obi_set_callback_data(obi, 0, nullptr);
  else
    RX_obi_set_user_data(obi, 0, nullptr);
  R_free(block);
}

int remove_steps(RX_OBI *object) {
  uint32_t id = GameInstanceId(object);
  FloaterListAdd(object, 0, 0);
  RX_obi_set_state(object, 0);
  RX_obi_set_user_tag(object, GAME_TAG_NOT_SOLID);
  int index = 0;
  RegistryEntry *e = FindObjectEntry(object, &index);
  if (e && e->Destroy) {
    // The callback gets a copy, which stays valid while it registers or
    // unregisters; what it changed goes back to the entry if it is still
    // there.
    RegistryEntry copy = *e;
    copy.Destroy(&copy, index);
    int at = index_of_serial(copy.Serial, index);
    if (at >= 0) Registry[at] = copy;
  }
  if (!GameInstanceLive(object, id)) return 0;
  RemoveObjectTrigger(object);
  CollisionEventRemove(CollisionEventFind(object));
  StopObjectSounds(object);
  return 1;
}

}  // namespace

void GAME_test_fail_registry_growth(int n) { g_registry_fail = n; }

RegistryEntry *RegisterObject(RX_OBI *object, const char *name, RegistryDestroyFn destroy) {
  if (!name || std::strlen(name) >= size_t(REGISTRY_NAME_SIZE)) return nullptr;
  if (g_registry_fail > 0) {
    g_registry_fail--;
    return nullptr;
  }
  void *grown = R_realloc(Registry, sizeof(RegistryEntry) * size_t(RegistryCount + 1));
  if (!grown) return nullptr;
  Registry = static_cast<RegistryEntry *>(grown);
  RegistryEntry *e = &Registry[RegistryCount++];
  std::memset(e, 0, sizeof *e);
  std::strcpy(e->Name, name);
  e->Object = object;
  e->ObjectId = GameInstanceId(object);
  e->Destroy = destroy;
  e->Serial = ++g_registry_serial;
  return e;
}

RegistryEntry *FindObjectByName(const char *name, int *index) {
  int i = -1;
  RegistryEntry *e = FindObjectByNameNext(name, &i);
  if (e && index) *index = i;
  return e;
}

RegistryEntry *FindObjectByNameNext(const char *name, int *index) {
  if (!name || !index) return nullptr;
  for (int i = *index + 1; i < RegistryCount; i++)
    if (i >= 0 && same_name(Registry[i].Name, name)) {
      *index = i;
      return &Registry[i];
    }
  return nullptr;
}

RegistryEntry *FindObjectEntry(RX_OBI *object, int *index) {
  int i = -1;
  RegistryEntry *e = FindObjectByKeyNext(object, &i);
  if (e && index) *index = i;
  return e;
}

RegistryEntry *FindObjectByKeyNext(RX_OBI *object, int *index) {
  if (!object || !index) return nullptr;
  for (int i = *index + 1; i < RegistryCount; i++)
    if (i >= 0 && entry_is(Registry[i], object)) {
      *index = i;
      return &Registry[i];
    }
  return nullptr;
}

int UnregisterObject(RX_OBI *object, const char *name) {
  int index = -1;
  RegistryEntry *e = object ? FindObjectEntry(object, &index) : FindObjectByName(name, &index);
  return e ? UnregisterObjectAt(index) : 0;
}

int UnregisterObjectAt(int index) {
  if (index < 0 || index >= RegistryCount) return 0;
  std::memmove(&Registry[index], &Registry[index + 1],
               sizeof(RegistryEntry) * size_t(RegistryCount - index - 1));
  RegistryCount--;
  return 1;
}

int ClearObjectRegistry() {
  R_free(Registry);
  Registry = nullptr;
  RegistryCount = 0;
  return 0;
}

int RemoveObject(RX_OBI *object) {
  GAME_trace("RemoveObject");
  if (!object) return -1;
  uint32_t id = GameInstanceId(object);
  if (!id) return -1;
  // A destroy callback may have removed the object itself.
  if (!remove_steps(object)) return 0;
  void *cb = nullptr, *user = nullptr;
  int cb_size = 0, user_size = 0;
  int cb_ok = RX_obi_inq_callback_data(object, &cb_size, &cb) == 0 && cb;
  int cb_external = cb_ok && object->cb_data_external && !object->cb_data_is_list;
  int user_ok = RX_obi_inq_user_data(object, &user_size, &user) == 0 && user && user != cb;
  int user_external = 0;
  RX_obi_inq_user_data_external(object, &user_external);
  if (cb_ok) {
    // A record that is both blocks is released once, and neither slot
    // keeps it.
    if (cb_external && user == cb) RX_obi_set_user_data(object, 0, nullptr);
    release_block(object, cb, cb_size, cb_external, true);
  }
  // An attachment's removal may have gone back to this object.
  if (!GameInstanceLive(object, id)) return 0;
  if (user_ok) release_block(object, user, user_size, user_external, false);
  if (!GameInstanceLive(object, id)) return 0;
  return RX_obi_free(object);
}

int RemoveObjectKeepRecords(RX_OBI *object) {
  if (!object || !GameInstanceId(object)) return -1;
  if (!remove_steps(object)) return 0;
  return RX_obi_free(object);
}
