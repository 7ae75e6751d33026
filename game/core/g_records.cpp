// Game records: the header test, the allocation of actor and state records,
// and the player's global record.

#include <cstring>

#include "game_local.h"
#include "r_public.h"
#include "rx_db_public.h"

PlayerStateRecord PlayerState;

GameRecordKind GameRecordKindOf(const void *block) {
  if (!block) return GAME_RECORD_NONE;
  double mark;
  memcpy(&mark, block, sizeof mark);
  if (mark == GAME_ACTOR_MARK) return GAME_RECORD_ACTOR;
  if (mark == GAME_STATE_MARK) return GAME_RECORD_STATE;
  return GAME_RECORD_NONE;
}

int IsActorRecord(const void *block) { return GameRecordKindOf(block) == GAME_RECORD_ACTOR; }

int IsGameStateRecord(const void *block) { return GameRecordKindOf(block) == GAME_RECORD_STATE; }

void GameRecordWriteHeader(void *block, double mark) {
  uint64_t bits;
  memcpy(&bits, &mark, sizeof bits);
  // Low word first, each word little-endian: the bytes other tools and the
  // original records agree on, whatever the host.
  unsigned char *p = static_cast<unsigned char *>(block);
  for (int i = 0; i < 8; i++) p[i] = (unsigned char)(bits >> (8 * i));
}

ActorRecord *NewActorRecord() {
  ActorRecord *record = static_cast<ActorRecord *>(R_calloc(1, sizeof(ActorRecord)));
  GameRecordWriteHeader(record, GAME_ACTOR_MARK);
  return record;
}

void *NewGameStateRecord(size_t size) {
  if (size < sizeof(GameStateRecord)) size = sizeof(GameStateRecord);
  void *record = R_calloc(1, size);
  GameRecordWriteHeader(record, GAME_STATE_MARK);
  return record;
}

namespace {

// A block too small for the header is never a game record, and is not read;
// a block marked as an actor but smaller than an ActorRecord is no actor
// (reading its fields would run past its end), so no game record either.
void *grec_block_record(int rc, int size, void *data) {
  if (rc != 0 || !data || size < int(sizeof(GameRecordHeader))) return nullptr;
  GameRecordKind kind = GameRecordKindOf(data);
  if (kind == GAME_RECORD_ACTOR && size < ACTOR_RECORD_SIZE) return nullptr;
  return kind != GAME_RECORD_NONE ? data : nullptr;
}

}  // namespace

void *GameRecordOf(RX_OBI *instance) {
  void *data = nullptr;
  int size = 0;
  int rc = RX_obi_inq_callback_data(instance, &size, &data);
  if (void *record = grec_block_record(rc, size, data)) return record;
  rc = RX_obi_inq_user_data(instance, &size, &data);
  return grec_block_record(rc, size, data);
}

ActorRecord *ActorRecordOf(RX_OBI *instance) {
  void *record = GameRecordOf(instance);
  return IsActorRecord(record) ? static_cast<ActorRecord *>(record) : nullptr;
}

uint32_t GameInstanceId(RX_OBI *instance) {
  int id = 0;
  if (!instance || RX_obi_inq_id(instance, &id) != 0) return 0;
  return uint32_t(id);
}

RX_OBI *GameInstanceLive(RX_OBI *instance, uint32_t id) {
  if (!instance || id == 0) return nullptr;
  return GameInstanceId(instance) == id ? instance : nullptr;
}

void GameKeepInstance(RX_OBI **slot, uint32_t *id_slot, RX_OBI *instance) {
  uint32_t id = GameInstanceId(instance);
  if (slot) *slot = id ? instance : nullptr;
  if (id_slot) *id_slot = id;
}
