// The warehouse's gantry crane and its two doors: the doors close behind
// and open ahead of the player with the fog blending toward the hall's, and
// the crane runs its stages, its hook going down, across and back.

#include <cmath>

#include "fe_public.h"
#include "g_path.h"
#include "game_public.h"
#include "game_start_public.h"
#include "rx_db_public.h"
#include "rx_lsr_public.h"
#include "svc_public.h"
#include "tun_local.h"

namespace {

constexpr float DOOR_OPEN = 468.00003f;

void child_y(RX_OBI *obi, const char *path, float y) {
  RX_OBI *c = nullptr;
  if (RX_obi_find_child(obi, path, &c) == 0 && c) RX_obi_set_position_y(c, y);
}

// The first fog record toward the hall's fog by f.
void fog_blend(float f) {
  FogSetting &fog = LevelTable[1].Fog[0];
  static const float K[3] = {0.68f, 0.72f, 1.0f};
  for (int a = 0; a < 3; a++) fog.Color[a] = (K[a] - fog.Color[a]) * f + fog.BaseColor[a];
  fog.Range = (26000.0f - fog.Range) * f + fog.Range;
  if (HazeFog) {
    RX_fog_set_color(HazeFog, fog.Color);
    RX_fog_set_end(HazeFog, fog.Range);
  }
}

void twice(const char *name, const float *at, float range) {
  for (int i = 0; i < 2; i++) {
    int v = PlaySoundAt(name, at, 5);
    if (v >= 0 && range > 0) SetVoiceRange(v, range);
  }
}

struct Stage {
  float length;       // seconds
  int axis;           // 0 none, 1 hook y, 2 carriage x
  float from, to;
  const char *sound;  // played twice on leaving the stage
  float sound_dx;     // the sound point's x offset for the next stage
  int loop;           // 1 start the loop, -1 stop it, on leaving
};
const Stage kStages[9] = {
    {2, 0, 0, 0, "CRANE0", 0, 1},           {4, 1, 0, 2000, "CRANE0", 0, 0},
    {10, 2, 0, -40000, "CRANE0", -40000, 0}, {2, 1, 2000, 0, "CRANE1", -40000, -1},
    {3, 0, 0, 0, "CRANE0", -40000, 1},      {6, 1, 0, 3000, "CRANE0", -40000, 0},
    {5, 2, -40000, -20000, "CRANE0", -20000, 0}, {3, 2, -20000, 0, "CRANE0", 0, 0},
    {2, 1, 3000, 0, "CRANE1", 0, -1},
};

}  // namespace

int CraneFrame(RX_OBI *obi, void *data) {
  CraneRecord *c = static_cast<CraneRecord *>(data);
  const float x = PlayerState.Position[0], z = PlayerState.Position[2];
  if (!obi || !c || BehaviourFreeze || z < -257000.0f || z > -21000.0f) return 0;
  const float now = GameClock;
  if (z < -213035.0f && c->DoorTwoStart == 0.0f) c->DoorTwoStart = now;
  if (z < -254721.0f && 49172.0f < x && x < 51640.0f && c->DoorOneStart == 0.0f)
    c->DoorOneStart = now;
  if (c->DoorTwoStart != 0.0f) {
    const float o = std::fmin((now - c->DoorTwoStart) * 100.0f, DOOR_OPEN);
    child_y(obi, ".../dndoor2", DOOR_OPEN - o);
    child_y(obi, ".../updoor2", -(DOOR_OPEN - o));
    fog_blend(std::fmin(1.0f, now - c->DoorTwoStart));
  }
  if (c->DoorOneStart != 0.0f) {
    const float o = std::fmin((now - c->DoorOneStart) * 100.0f, DOOR_OPEN);
    child_y(obi, ".../dndoor", o);
    child_y(obi, ".../updoor", -o);
    fog_blend(std::fmax(0.0f, 1.0f - (now - c->DoorOneStart)));
  }
  if (c->StageTime == 0.0f) c->StageTime = now;
  float p[3];
  RX_obi_inq_position(obi, p);
  const float base[3] = {p[0] + 8300.0f, p[1] - 1151.0f, p[2] - 13433.0f};
  const float t = now - c->StageTime;
  const Stage &s = kStages[c->Stage];
  const float f = s.length > 0 ? std::fmin(t / s.length, 1.0f) : 1.0f;
  if (s.axis == 1 && c->Hook) RX_obi_set_position_y(c->Hook, CosineBlend(s.from, s.to, f));
  if (s.axis == 2) {
    const float cx = CosineBlend(s.from, s.to, f);
    if (c->Carriage) RX_obi_set_position_x(c->Carriage, cx);
    // The hook travels with the carriage: moved itself unless it hangs
    // from the carriage already, which would carry it twice as far.
    if (c->Hook && !TunnelHangsFrom(c->Hook, c->Carriage)) RX_obi_set_position_x(c->Hook, cx);
    c->CarriageX = cx;
  }
  if (t > s.length) {
    const float at[3] = {base[0] + s.sound_dx, base[1], base[2]};
    twice(s.sound, at, c->Stage == 0 ? 40000.0f : 0.0f);
    if (s.loop == 1 && c->Voice < 0) {
      c->Voice = LoopSoundAt("CRANE", at, 5);
      if (c->Voice >= 0) SetVoiceRange(c->Voice, 100000.0f);
    } else if (s.loop == -1 && c->Voice >= 0) {
      StopVoice(c->Voice);
      c->Voice = -1;
    }
    c->Stage = (c->Stage + 1) % 9;
    c->StageTime = now;
  }
  if (c->Voice >= 0) {
    float hy = 0;
    if (c->Hook) RX_obi_inq_position_y(c->Hook, &hy);
    const float at[3] = {base[0] + c->CarriageX, base[1] + hy, base[2]};
    SetVoicePosition(c->Voice, at);
  }
  return 0;
}

int TunnelHangsFrom(RX_OBI *part, RX_OBI *ancestor) {
  if (!part || !ancestor) return 0;
  RX_OBI *p = nullptr;
  for (RX_obi_inq_parent(part, &p); p; RX_obi_inq_parent(p, &p))
    if (p == ancestor) return 1;
  return 0;
}

int DressCrane(RX_OBI *obi) {
  CraneRecord *c = static_cast<CraneRecord *>(NewGameStateRecord(sizeof(CraneRecord)));
  c->Voice = -1;
  RX_obi_find_child(obi, ".../transx", &c->Carriage);
  RX_obi_find_child(obi, ".../transxy", &c->Hook);
  RX_obi_set_callback_data(obi, int(sizeof(CraneRecord)), c);
  RX_obi_set_callback(obi, CraneFrame);
  return 1;
}
