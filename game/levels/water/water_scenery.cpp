// Level Water's battle submarines and scenery (see water_scenery.h).

#include "water_scenery.h"

#include <cmath>
#include <initializer_list>
#include <cstdio>
#include <cstring>

#include "fe_fx_zone.h"
#include "fe_public.h"
#include "g_collide.h"
#include "g_file.h"
#include "g_math.h"
#include "g_path.h"
#include "g_player.h"
#include "g_registry.h"
#include "g_scene.h"
#include "g_weapon_callees.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "r_public.h"
#include "rx_db_public.h"
#include "rx_math_public.h"
#include "svc_public.h"
#include "water_local.h"
#include "water_needs.h"

// Runs the battle-sub chain of level Water and its scenery: sub releases, the radar building's
// damage, the sets shown around the base, and the dinghies, particles, palms and ambience.
// WaterSubs carries the state between calls. BattleSubDestroyed opens the chain with a null entry;
// afterwards a kill queues a replacement in the spawner, SubSpawnerCallback sends up a dummy sub,
// and RisingSubCallback swaps it for a real one registered with BattleSubDestroyed again. The last
// kill sends the leader out through the floor gate. The scenery functions stand apart from the
// chain and mostly follow PlayerState.
BattleSubState WaterSubs;

namespace {

constexpr float kPi = 3.14159265f;

// Level data: the hole in the sea floor and where a sub rises to.
const float kHole[3] = {-102304, 400, -42409};
// Same x as the hole, 2800 higher and 2000 along z, so a sub drifts aside as it comes up.
const float kRise[3] = {-102304, 3200, -40409};
// x and z only; WaterInDome handles the height itself.
const float kDomeCentre[2] = {-156350, -51670};

// The leader's way out through the floor gate.
const float kLeaderWay[8][3] = {{-102304, 2000, -42409}, {-102304, -2000, -42409},
                                {-102304, -5000, -42000}, {-98000, -5000, -36000},
                                {-90000, -4500, -30000},  {-80000, -4000, -20000},
                                {-70000, -4000, -10000},  {-60000, -4000, 0}};
const float kMiniSubWay[3] = {-100000, 3500, -30000};

RX_OBI *player_vehicle() { return GameInstanceLive(PlayerState.Vehicle, PlayerState.VehicleId); }

// Callback data of a rising dummy sub; start is the GameClock at release, and RisingSubCallback
// works out the progress from it.
struct RisingSub {
  double header;
  float start;
};

}  // namespace

// ---------------------------------------------------------------------------
// The battle-sub chain
// ---------------------------------------------------------------------------

int WaterBattleSubTotal(float factor) { return int(6.0f / factor); }
// Subs counted as already out when the spawner is made. At factor 1 the total is 6 with 2 placed,
// leaving 4 to release; at factor 2 it is 3 with 1 placed, leaving 2.
int WaterBattleSubsPlaced(float factor) { return factor == 2.0f ? 1 : 2; }

// Gives the spawner's record only when the callback data has exactly this size and is a game-state
// record; otherwise null, which also covers a null spawner. Callers can therefore pass the result
// of GameInstanceLive straight in.
SubSpawner *SubSpawnerOf(RX_OBI *spawner) {
  void *data = nullptr;
  int size = 0;
  if (!spawner || RX_obi_inq_callback_data(spawner, &size, &data) != 0) return nullptr;
  return size == int(sizeof(SubSpawner)) && IsGameStateRecord(data) ? static_cast<SubSpawner *>(data)
                                                                       : nullptr;
}

RX_OBI *CreateSubSpawner() {
  auto *s = static_cast<SubSpawner *>(NewGameStateRecord(sizeof(SubSpawner)));
  RX_OBI *obi = s ? CreateSceneObject("HUD3D") : nullptr;
  if (!obi) {
    R_free(s);
    return nullptr;
  }
  // The placed subs count toward the total, so the spawner stops when placed and risen subs
  // together reach it.
  s->released = WaterBattleSubsPlaced(OptionDifficulty);
  s->last_release = GameClock;
  RX_obi_set_user_tag(obi, GAME_TAG_NOT_SOLID);
  RX_obi_set_callback_data(obi, int(sizeof(SubSpawner)), s);
  RX_obi_set_callback(obi, SubSpawnerCallback);
  // Pointer and id are stored as a pair because BattleSubDestroyed looks the spawner up through
  // GameInstanceLive, and the spawner can be gone by then.
  GameKeepInstance(&WaterSubs.spawner, &WaterSubs.spawner_id, obi);
  const float centre[3] = {-102304, 0, -42409}, lo[3] = {0, -6000, 0}, hi[3] = {0, -400, 0};
  const float up[3] = {0, 1, 0};
  ForceZoneCreateBox(centre, 605.0f, lo, hi, up, 50.0f, 36);
  return obi;
}

int SubSpawnerCallback(RX_OBI *spawner, void *data) {
  auto *s = SubSpawnerOf(spawner);
  if (!s || s != data || BehaviourFreeze) return 0;
  // One sub at a time, more than 4 seconds apart. With two kills waiting at clock 10 and the last
  // release at 0, the first rises at once and the second only after clock 14.
  if (s->waiting <= 0 || GameClock - s->last_release <= 4.0f) return 0;
  RX_OBI *sub = CreateSceneObject("MINI_SUB");
  auto *r = sub ? static_cast<RisingSub *>(NewGameStateRecord(sizeof(RisingSub))) : nullptr;
  if (r) {
    RX_obi_set_name(sub, "MINI_SUB_HOLE");
    // The dummy is not solid while it rises through the hole; the real mini sub replaces it at the
    // top.
    RX_obi_set_user_tag(sub, GAME_TAG_NOT_SOLID);
    r->start = GameClock;
    RX_obi_set_callback_data(sub, int(sizeof(RisingSub)), r);
    RX_obi_set_callback(sub, RisingSubCallback);
    RX_obi_set_position(sub, kHole[0], kHole[1], kHole[2]);
  } else if (sub) {
    RemoveObject(sub);
  }
  s->waiting--;
  s->last_release = GameClock;
  s->released++;
  // The last release ends the spawner. Its stored pair is cleared before the object goes, so later
  // kills find no spawner and queue nothing.
  if (s->released >= WaterBattleSubTotal(OptionDifficulty)) {
    WaterSubs.spawner = nullptr;
    WaterSubs.spawner_id = 0;
    RemoveObject(spawner);
  }
  return 0;
}

// Moves the dummy from kHole to kRise over 4 seconds of GameClock. On arrival it creates the real
// mini sub at kRise, gives it one waypoint, registers it so that its loss reaches
// BattleSubDestroyed, and removes the dummy.
int RisingSubCallback(RX_OBI *sub, void *data) {
  if (!IsGameStateRecord(data) || PauseFlag) return 0;
  const auto *r = static_cast<const RisingSub *>(data);
  const float x = (GameClock - r->start) / 4.0f;
  if (x < 1.0f) {
    RX_obi_set_position(sub, CosineBlend(kHole[0], kRise[0], x), CosineBlend(kHole[1], kRise[1], x),
                        CosineBlend(kHole[2], kRise[2], x));
    return 0;
  }
  const float rot[3] = {0, 0, 0};
  if (RX_OBI *m = CreateMiniSub(kRise, rot)) {
    Waypoint w{};
    w.Flags = WP_KIND_TRAVEL;
    std::memcpy(w.Target, kMiniSubWay, sizeof w.Target);
    SetMiniSubWaypoints(m, &w, 1);
    RegisterObject(m, "MINI_SUB_BATTLE", BattleSubDestroyed);
  }
  RemoveObject(sub);
  return 0;
}

// A null entry is the set-up call: it resets the count and makes the spawner. With an entry it
// books one kill, and either opens the way for the leader or asks the spawner for another sub.
// Remaining counts all subs of the battle, including those not yet released, so it reaches 0 only
// after the last one.
int BattleSubDestroyed(RegistryEntry *entry, int index) {
  if (!entry) {
    WaterSubs.remaining = WaterBattleSubTotal(OptionDifficulty);
    CreateSubSpawner();
    return 0;
  }
  WaterSubs.remaining--;
  if (WaterSubs.remaining == 0) {
    // The leader may already be destroyed; the gate still opens and the hint is still silenced.
    if (RX_OBI *leader = GameInstanceLive(WaterSubs.leader, WaterSubs.leader_id)) {
      Waypoint way[8] = {};
      for (int i = 0; i < 8; i++) {
        way[i].Flags = WP_KIND_TRAVEL;
        std::memcpy(way[i].Target, kLeaderWay[i], sizeof way[i].Target);
      }
      SetSubWaypoints(leader, way, 8);
    }
    RX_OBI *floor = nullptr;
    RX_obi_inq_by_name("WATFLR", &floor);
    WaterHide(WaterPart(floor, ".../not"));
    // Marks HIN028 as played, so its trigger stays silent from now on.
    Water.hint_028 = 1;
  } else if (SubSpawner *s = SubSpawnerOf(GameInstanceLive(WaterSubs.spawner, WaterSubs.spawner_id))) {
    // Only a live spawner takes the request; once every sub is out, a kill just lowers the count.
    s->waiting++;
  }
  UnregisterObjectAt(index);
  return 0;
}

// Clears the leader pair first, so a later last kill in BattleSubDestroyed gives no waypoints to a
// dead sub. The gate opens here too, whichever of the two comes first. The score falls with
// difficulty: 200000 at factor 1, 100000 at factor 2.
int CavitateLeaderDestroyed(RX_OBI *sub) {
  WaterSubs.leader = nullptr;
  WaterSubs.leader_id = 0;
  Water.hint_028 = 1;
  RX_OBI *floor = nullptr;
  RX_obi_inq_by_name("WATFLR", &floor);
  WaterHide(WaterPart(floor, ".../not"));
  SubBoom(sub, 1000, 1000, 0);
  AddScore(int(200000.0f / OptionDifficulty));
  CountKill(WATER_LEVEL_INDEX, "SUB");
  return 0;
}

// ---------------------------------------------------------------------------
// Visibility and the sun
// ---------------------------------------------------------------------------

int WaterBaseZone(const float p[3]) {
  auto inside = [&](float x0, float x1, float y0, float y1, float z0, float z1) {
    return p[0] > x0 && p[0] < x1 && p[1] > y0 && p[1] < y1 && p[2] > z0 && p[2] < z1;
  };
  int zone = 0;
  // The two lower boxes are tested before the hall, and they overlap it in height: at x -156000, y
  // 8700, z -51000 the result is 1, not 2.
  if (inside(-164170, -151650, WATER_SURFACE, 8774, -55924, -47100) ||
      inside(-154500, -146990, WATER_SURFACE, 8730, -50275, -43875))
    zone = 1;
  else if (inside(-158275, -154470, 8650, 10150, -53550, -49760))
    zone = 2;
  // The dome test overrides the boxes.
  return WaterInDome(p) ? 2 : zone;
}

// True between two cones about the dome's axis: y must be at least 9100 + d / 3.35 and below 7950
// + 1.16 d. At d 2000 that is about 9697 to 10270, so y 10000 is inside. On the axis itself the
// bounds cross and the result is false.
bool WaterInDome(const float p[3]) {
  const float d = FastDistance2(p[0] - kDomeCentre[0], p[2] - kDomeCentre[1]);
  bool dome = p[1] > 7950.0f && d * 1.16f > p[1] - 7950.0f;
  if (p[1] < 9100.0f || d > (p[1] - 9100.0f) * 3.35f) dome = false;
  return dome;
}

// Switches the sets when the player's base zone changes; returns 0 when nothing had to change.
// WaterShowSurface passes force because it has just switched the sets on without regard to the
// base, and this call puts them right.
int WaterBaseVisibility(int force) {
  const int zone = WaterBaseZone(PlayerState.Position);
  // Zone 2 is the dome or the hall above the base: WINT shows in both, the
  // target complex and WINTNOT only from the dome.
  const bool dome = WaterInDome(PlayerState.Position);
  if (zone == WaterSubs.base_zone && !force) return 0;
  if (!force) MovePlayer();
  WaterSubs.base_zone = zone;
  static const char *const outside[] = {"ISLAND", "WREFLECT", "OILRIG", "WREFLOIL",
                                        "REFLEXION_SHIP", "SHIP", "WREFLSKY"};
  if (zone == 1) {
    WaterShow(WaterFind("WINT"), 1);
    ShowTargetComplex(1);
    WaterShow(WaterFind("WINTNOT"), 1);
    for (const char *n : outside) WaterShow(WaterFind(n), 0);
    WaterShow(WaterFind("SURFACE"), 0);
    return 1;
  }
  WaterShow(WaterFind("WINT"), zone == 2 ? 1 : 0);
  ShowTargetComplex(dome ? 1 : 0);
  WaterShow(WaterFind("WINTNOT"), dome ? 1 : 0);
  // Leaving the base downward through the surface must not bring back the sets that
  // WaterShowUnderwater hides, so they return only with the player above the water.
  if (PlayerState.Position[1] > WATER_SURFACE)
    for (const char *n : outside) WaterShow(WaterFind(n), 1);
  WaterShow(WaterFind("SURFACE"), 1);
  return 1;
}

// Keeps the highlight and sky parts at a fixed horizontal offset from the player, so they hold the
// same direction however far the craft travels. A player at x -100000, z 0 puts them at x 18000, z
// -20000.
int WaterSunHighlight() {
  const float x = PlayerState.Position[0] + 118000.0f, z = PlayerState.Position[2] - 20000.0f;
  auto place = [&](RX_OBI *o) {
    if (o) RX_obi_set_position(o, x, 0.0f, z);
  };
  RX_OBI *surface = WaterFind("SURFACE");
  if (PlayerState.Zone == 1) {
    RX_OBI *top = WaterFind("WATTOP");
    place(WaterPart(surface, ".../uhilite0"));
    place(WaterPart(top, ".../usun"));
    place(WaterPart(top, ".../sky"));
    place(WaterFind("WREFLSKY"));
  } else {
    place(WaterPart(surface, ".../hilite"));
  }
  return 1;
}

// ---------------------------------------------------------------------------
// The radar building
// ---------------------------------------------------------------------------

int WaterBuildingChunks(int hit_points, int max_hit_points) {
  if (max_hit_points <= 0) return 12;
  // In double, so that 7.5 per cent left shows all twelve.
  const double left = double(hit_points > 0 ? hit_points : 0) / double(max_hit_points);
  // The 0.9 makes the first chunk appear after very little damage: 100 of 12000 points gives 0.1 +
  // 0.9 = 1, while an undamaged building gives 0 and half damage gives 6. The 1e-9 keeps such
  // exact sums from rounding down to the chunk below.
  const int n = int((1.0 - left) * 12.0 + 0.9 + 1e-9);
  return n < 0 ? 0 : n > 12 ? 12 : n;
}

// Damage hook of the "cment" part. It shows the chunks due after this hit and, on the final blow,
// the ruin. A surviving hit leaves HitPoints unchanged here and returns 1; the final blow writes 0
// itself, and later hits then return at the top.
int BuildingHit(RX_OBI *, CollisionClass *, void *record, SegmentHit *, int damage, RX_OBI *) {
  auto *r = static_cast<ActorRecord *>(record);
  if (!r || NetGameActive || r->HitPoints <= 0) return 0;
  const int shown = WaterBuildingChunks(r->HitPoints - damage, r->MaxHitPoints);
  // Starts from the chunks already shown, so the count only grows. Slots of missing chunks are
  // null, which WaterShow ignores.
  for (int i = WaterSubs.chunks; i < shown; i++) WaterShow(WaterSubs.chunk[i], 1);
  if (shown > WaterSubs.chunks) WaterSubs.chunks = shown;
  Water.hint_031 = 1;
  if (r->HitPoints - damage <= 0) {
    WaterShow(WaterSubs.ruin, 1);
    r->HitPoints = 0;
    return 0;
  }
  return 1;
}

int CreateWaterBuildings() {
  WaterSubs.chunks = 0;
  // Clears pointers from an earlier load before any early return can leave them in place.
  std::memset(WaterSubs.chunk, 0, sizeof WaterSubs.chunk);
  RX_OBI *build = CreateSceneObject("WBUILD");
  if (!build) return 0;
  SetZoneMaskTree(build);
  WaterSubs.ruin = WaterPart(build, ".../whatslef");
  WaterShow(WaterSubs.ruin, 0);
  RX_OBI *cment = WaterPart(build, ".../cment");
  if (!cment) return 1;
  ActorRecord *r = NewActorRecord();
  if (r) {
    r->HitPoints = r->MaxHitPoints = int(12000.0f / OptionDifficulty);
    r->DamageHook = BuildingHit;
    RX_obi_set_user_data(cment, ACTOR_RECORD_SIZE, r);
  }
  for (int i = 0; i < 12; i++) {
    char path[32];
    std::snprintf(path, sizeof path, ".../c%02d", i + 1);
    RX_OBI *c = WaterPart(build, path);
    if (!c) continue;
    // The chunks move from the building's tree to "cment", the part that carries the hit points,
    // and stay hidden until BuildingHit shows them.
    RX_obi_detach(c);
    RX_obi_attach_child(cment, c);
    WaterHide(c);
    WaterSubs.chunk[i] = c;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Dinghies, seaweed, particles, palms, ambience
// ---------------------------------------------------------------------------

int PlaceDinghies(int count) {
  const LevelRecord &level = LevelTable[WATER_LEVEL_INDEX];
  const float corner[4][2] = {{level.Min[0], level.Min[2]}, {level.Max[0], level.Min[2]},
                              {level.Max[0], level.Max[2]}, {level.Min[0], level.Max[2]}};
  int made = 0;
  for (int e = 0; e < 4; e++) {
    RX_OBI *group = CreateSceneObject("HUD3D");
    if (!group) return made;
    RX_obi_set_name(group, "DINGY_DUMMY");
    const float *a = corner[e], *b = corner[(e + 1) % 4];
    for (int i = 0; i <= count; i++) {
      // Each edge leaves out its end corner, because the next edge starts there. With count 3, t
      // is 0, 0.25, 0.5 and 0.75, so 16 dinghies go round without doubles.
      const float t = float(i) / float(count + 1);
      RX_OBI *d = nullptr;
      if (RX_obi_instance_by_name("DINGY", &d) != 0 || !d) continue;
      RX_obi_set_position(d, a[0] + (b[0] - a[0]) * t, WATER_SURFACE, a[1] + (b[1] - a[1]) * t);
      RX_obi_set_rotation(d, 0.0f, float(RandomInt(360)) * kPi / 180.0f, 0.0f);
      RX_obi_attach_child(group, d);
      made++;
    }
    SetZoneMaskTree(group);
  }
  return made;
}

RX_OBI *CreateSeaweed(const float point[3], float scale) {
  RX_OBI *w = nullptr;
  if (!point || RX_obi_instance_by_name("WED", &w) != 0 || !w) return nullptr;
  RX_obi_set_position(w, point[0], point[1], point[2]);
  RX_obi_set_scale(w, scale, scale, scale);
  RX_obi_set_user_tag(w, GAME_TAG_NOT_SOLID);
  RX_obi_set_draw_callback(w, FacePlayerCallback);
  return w;
}

int ParticleCallback(RX_OBI *particle, void *) {
  if (PauseFlag) return 0;
  float p[3] = {0, 0, 0};
  RX_obi_inq_position(particle, p);
  int id = 0;
  RX_obi_inq_id(particle, &id);
  // The low four bits of the id shift the phase, so particles bob in 16 groups instead of all
  // together.
  p[1] += std::sin(GameClock + float(id & 15)) * 0.5f;
  const float *q = PlayerState.Position;
  // A particle more than 3000 from the player is set down again near the craft, so a fixed number
  // of them serves the whole sea. The offsets are turned by the player's orientation.
  if (FastDistance3(p[0] - q[0], p[1] - q[1], p[2] - q[2]) > 3000.0f) {
    float m[9];
    RX_mat3_from_euler(PlayerState.Orientation, m);
    const float f = -float(RandomInt(1500) + 1500), s = float(RandomInt(2000)), u = float(RandomInt(2000));
    // Rows: side, up, forward.
    for (int a = 0; a < 3; a++) p[a] = q[a] + m[6 + a] * f + m[a] * s + m[3 + a] * u;
  }
  RX_obi_set_position(particle, p[0], p[1], p[2]);
  return 0;
}

int CreateParticles() {
  if (GetDetailLevel() == 0) return 0;
  RX_OBI *group = CreateSceneObject("HUD3D");
  if (!group) return 0;
  // WaterMediumSwitch shows and hides the group by this name.
  RX_obi_set_name(group, "PARTICLES");
  RX_obi_set_user_tag(group, GAME_TAG_NOT_SOLID);
  RX_obi_set_sort_class(group, 30000);
  int made = 0;
  for (int i = 0; i < 300; i++) {
    RX_OBI *p = nullptr;
    if (RX_obi_instance_by_name("PARTICLE", &p) != 0 || !p) break;
    // All start at the player's position; ParticleCallback spreads them only as the player gets
    // more than 3000 away.
    RX_obi_set_position(p, PlayerState.Position[0], PlayerState.Position[1], PlayerState.Position[2]);
    RX_obi_set_callback(p, ParticleCallback);
    RX_obi_set_draw_callback(p, FacePlayerCallback);
    RX_obi_attach_child(group, p);
    made++;
  }
  return made;
}

int CreatePalm(const float position[3]) {
  RX_OBI *palm = CreateSceneObject("PALM");
  if (!palm || !position) return 0;
  RX_obi_set_position(palm, position[0], position[1], position[2]);
  RX_obi_set_draw_callback(palm, FacePlayerCallback);
  SetZoneMaskTree(palm);
  return 1;
}

// Picks an index into the sounds of WaterAmbience, 0 being silence. A drift above 10 wins over
// depth, and the surface height itself still counts as under water.
int WaterAmbienceFor(float height, float drift) {
  if (height > WATER_SURFACE) return 0;
  if (drift > 10.0f) return 2;
  // "WATER" from 5600 up to the surface, "QUITE" deeper.
  return height >= 5600.0f ? 1 : 3;
}

// A null hud is the reset call. Otherwise the loop is changed only when the choice changes, so a
// running sound is not restarted at every call. An inactive player gets silence.
int WaterAmbience(RX_OBI *hud, void *) {
  static const char *const sounds[4] = {nullptr, "WATER", "CURRENT", "QUITE"};
  if (!hud) {
    WaterSubs.ambience = 0;
    WaterSubs.ambience_voice = -1;
    return 0;
  }
  const float *v = PlayerState.ExternalVelocity;
  const float drift = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  const int now = PlayerState.Active ? WaterAmbienceFor(PlayerState.Position[1], drift) : 0;
  if (now == WaterSubs.ambience) return 0;
  // The old loop must stop before its voice number is overwritten; -1 means no voice is held.
  if (WaterSubs.ambience_voice >= 0) StopVoice(WaterSubs.ambience_voice);
  WaterSubs.ambience_voice = now ? LoopSoundOn(sounds[now], player_vehicle(), 5) : -1;
  WaterSubs.ambience = now;
  return 0;
}
