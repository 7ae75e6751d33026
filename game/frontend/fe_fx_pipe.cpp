// A burst pipe: fires and explosions run along the pipe from the hit point
// both ways, ten steps a tenth of a second apart, then a big explosion at
// the hit point; half a second later the fires and the pipe go. Each wait
// counts from the end of the stage before it.

#include <cmath>
#include <cstring>

#include "fe_fx_public.h"
#include "g_file.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "r_public.h"
#include "rx_db_public.h"

namespace {

constexpr int PIPE_STEPS = 10;

struct PipeBurstState {
  double header;  // 1e21 (a game state record)
  float base[3];
  int32_t steps;
  int32_t stage;  // 0 stepping, 1 waiting, 2 final, 3 done
  float time;
  float step[3];
  RX_OBI *fires[PIPE_STEPS][2];
  uint32_t fire_ids[PIPE_STEPS][2];
};

void pipe_point(PipeBurstState *p, int i, int side) {
  const float sign = side ? -1.0f : 1.0f;
  float at[3];
  for (int a = 0; a < 3; a++) at[a] = p->base[a] + sign * float(i) * p->step[a];
  at[0] += float(RandomInt(100));
  at[1] += float(40 + RandomInt(20));
  at[2] += float(RandomInt(2));
  if (RandomInt(4) == 0) {
    SpawnAnimExplosion(at, 500.0f, 1);
    RX_OBI *piece = nullptr;
    if (RX_obi_instance_by_name("BURN", &piece) == 0 && piece) {
      const float low[3] = {at[0], at[1] - 120.0f, at[2]};
      const float still[3] = {0, 0, 0};
      if (!LaunchWreckPiece(piece, low, still, 0)) RX_obi_free(piece);
    }
  }
  RX_OBI *fire = SpawnFire(at, float(50 + RandomInt(200)), 4000);
  GameKeepInstance(&p->fires[i][side], &p->fire_ids[i][side], fire);
}

}  // namespace

int PipeBurstCallback(RX_OBI *pipe, void *data) {
  if (!IsGameStateRecord(data)) return 0;
  PipeBurstState *p = static_cast<PipeBurstState *>(data);
  const float since = GameClock - p->time;
  if (p->stage == 0 && since > 0.1f) {
    pipe_point(p, p->steps, 0);
    pipe_point(p, p->steps, 1);
    p->time = GameClock;
    if (++p->steps >= PIPE_STEPS) p->stage = 1;
  } else if (p->stage == 1 && since > 1.5f) {
    SpawnAnimExplosion(p->base, 9600.0f, 1);
    p->stage = 2;
    p->time = GameClock;
  } else if (p->stage == 2 && since > 0.5f) {
    for (int i = 0; i < PIPE_STEPS; i++)
      for (int s = 0; s < 2; s++)
        if (RX_OBI *f = GameInstanceLive(p->fires[i][s], p->fire_ids[i][s])) RemoveObject(f);
    p->stage = 3;
    RemoveObject(pipe);  // the state went with it
  }
  return 0;
}

int BurstPipe(RX_OBI *pipe, const float hit[3]) {
  if (!GameInstanceId(pipe) || !hit) return 0;
  char name[RX_NAME_SIZE] = "";
  RX_obi_inq_name(pipe, name);
  if (std::strcmp(name, "PIPE_DESTROYED") == 0) return 0;  // bursting already
  auto *p = static_cast<PipeBurstState *>(NewGameStateRecord(sizeof(PipeBurstState)));
  if (!p) return 0;
  for (int a = 0; a < 3; a++) p->base[a] = hit[a];
  p->time = GameClock;
  float turn[3] = {0, 0, 0};
  RX_obi_inq_rotation(pipe, turn);
  p->step[0] = 240.0f * std::cos(turn[1]);
  p->step[2] = -240.0f * std::sin(turn[1]);
  RX_obi_set_name(pipe, "PIPE_DESTROYED");
  // A record the game attached before is released, not lost.
  void *old = nullptr, *user = nullptr;
  RX_obi_inq_callback_data(pipe, nullptr, &old);
  RX_obi_inq_user_data(pipe, nullptr, &user);
  const bool free_old = old && old != user && pipe->cb_data_external && GameRecordKindOf(old);
  RX_obi_set_callback_data(pipe, int(sizeof(PipeBurstState)), p);
  if (free_old) R_free(old);
  RX_obi_set_callback(pipe, PipeBurstCallback);
  return 1;
}
