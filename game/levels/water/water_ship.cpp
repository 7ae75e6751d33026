// Level Water's ship with its time-bonus turrets, the oil rig and its
// scripted collapse, the sunken airliner that breaks up and yields the
// fifth nuke token, and the callbacks of the time and nuke pickups.

#include "water_ship.h"

#include <cmath>
#include <initializer_list>
#include <cstdio>
#include <cstring>

#include "fe_fx_bubble.h"
#include "fe_fx_public.h"
#include "fe_fx_splash.h"
#include "fe_hud_public.h"
#include "fe_message_window.h"
#include "fe_public.h"
#include "fe_radar.h"
#include "g_collide.h"
#include "g_file.h"
#include "g_items.h"
#include "g_math.h"
#include "g_path.h"
#include "g_pickup.h"
#include "g_registry.h"
#include "g_scene.h"
#include "g_weapon_callees.h"
#include "game_public.h"
#include "game_start_public.h"
#include "levels/tunnel/tunnel_public.h"
#include "lvl_public.h"
#include "net_format.h"
#include "netplay_public.h"
#include "rx_db_public.h"
#include "svc_public.h"
#include "water_local.h"
#include "water_needs.h"

// Runs three scripted set pieces and the pickups tied to them: a circling ship, an oil rig that
// collapses and an airliner wreck that breaks up and sinks. The Create functions build the objects
// and hang callbacks and damage hooks on them. For rig and wreck a hook watches the hit points,
// and the fatal hit sets a state and stamps GameClock. OilRigFrame and WreckCallback then advance
// that state, measuring time from the stamp and renewing it at each change. The rig's state is
// global in WaterRig, while the wreck's lives inside its actor record. This table must keep the
// order of RigPart, which indexes it.
const char *const WaterRigPartNames[RIG_PARTS] = {".../twr", ".../topout", ".../botout",
                                                  ".../pyl", ".../badpyl", ".../chn",
                                                  ".../dck", ".../pmp",    ".../drill"};
OilRigState WaterRig;
RX_OBI *WaterWreck;

namespace {

// Level data: the rig's pivots (x, y in its z-turning plane) and effect points.
const float kPumpPivot[2] = {-139267, 6881};
// Indexed by the same i that picks RIG_TOPOUT (0) or RIG_BOTOUT (1) in OilRigFrame, so the two
// rows must not be swapped.
const float kTowerPivot[2][2] = {{-139420, 7420}, {-139380, 6950}};  // topout, botout
const float kDeckPivot[2] = {-139500, 6300};
// Point n belongs to scripted step n: 0 to 2 in phase 1, 3 to 9 in phase 3, 10 and 11 in the last
// phase. Points 8 and 9 also serve as the bubble sources when the deck goes.
const float kRigPoints[12][3] = {
    {-139300, 7100, 41350}, {-139050, 7150, 41200}, {-139450, 7050, 41450},
    {-139237, 6600, 41408}, {-139100, 6400, 41300}, {-139400, 6450, 41500},
    {-139250, 6200, 41250}, {-139050, 6300, 41450}, {-139350, 6100, 41350},
    {-139200, 6000, 41400}, {-139150, 6950, 41300}, {-139350, 6950, 41450}};
const float kRigImpact[3] = {-141900, 5919.9f, 41300};
const float kRigBlast[3] = {-139237, 7409, 41408};
const float kPumpSound[3] = {-139168, 6870, 41287};
// The wreck: where the back rocks about and the drop of its parts.
const float kBacPivot[2] = {6050, 300};  // y, z in the wreck's frame
const float kWreckSplash[3] = {-96518, 5919.9f, 38338};
const float kWreckFloat[3] = {-99892, 5939.9f, 38363};
// The sinking code takes the first few of these, as many as the detail level allows. It asks for
// up to four, so the table must not get shorter than its largest burst count.
const float kWreckBursts[4][3] = {{-97862, 5200, 38401}, {-96900, 5100, 38300},
                                  {-98700, 5150, 38500}, {-97400, 5000, 38200}};

// Without a message window or a text of that index the post is dropped, so callers need no check
// of their own.
void post_text(int index) {
  if (!MessageWindow || !TextByIndex(index)) return;
  MessageWindowPost(static_cast<FeMessageWindow *>(MessageWindow), TextByIndex(index), 0);
}

// Starts the same sound several times in one call, so the voices sound together. An object in on
// wins over the point at, and callers give one and pass null for the other. A range of 0 leaves
// the voices' range as it is, and a negative voice means that start failed and has no range to
// set.
void play_times(const char *sound, const float *at, RX_OBI *on, int times, int priority,
                float range) {
  for (int i = 0; i < times; i++) {
    const int v = on ? PlaySoundOn(sound, on, priority) : PlaySoundAt(sound, at, priority);
    if (v >= 0 && range > 0) SetVoiceRange(v, range);
  }
}

// Common steps of both pickups: refused while play is not running or the
// pickup is off; else the pickup goes with the buoy sound.
bool take_pickup(TriggerRecord *trigger) {
  if (!trigger || !PlayerState.Active) return false;
  // The stored id is checked along with the pointer, so a trigger whose object has gone cannot
  // take a pickup.
  RX_OBI *obi = GameInstanceLive(trigger->Object, trigger->ObjectId);
  int state = 0;
  if (!obi || RX_obi_inq_state(obi, &state) != 0 || state != 1) return false;
  // The pickup is noted before RemoveObject, while obi can still be used.
  NotePickupTaken(obi);
  RemoveObject(obi);
  PlaySoundOn("BUOY", GameInstanceLive(PlayerState.Vehicle, PlayerState.VehicleId), 8);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// The ship
// ---------------------------------------------------------------------------

void WaterShipPlace(float clock, float out[3]) {
  const float a = clock / -WATER_SHIP_LAP_PERIOD;
  out[0] = std::sin(a) * 90000.0f - 138155.0f;
  out[1] = std::cos(a) * 90000.0f - 32362.0f;
  out[2] = a + 1.57075f;
}

int ShipCircleCallback(RX_OBI *ship, void *) {
  if (PauseFlag || !ship) return 0;
  float p[3];
  WaterShipPlace(GameClock, p);
  RX_obi_set_position(ship, p[0], WATER_SURFACE, p[1]);
  RX_obi_set_rotation(ship, 0.0f, p[2], 0.0f);
  // One chance in 900 on each call, so the siren comes at irregular times.
  if (RandomInt(900) == 0) play_times("SIREN", nullptr, ship, 3, 8, 300000.0f);
  SetZoneMaskTree(ship);
  // The reflection is looked up by name on each call, as at low detail there is none. It gets
  // exactly the ship's pose, or the two would part on the water.
  if (RX_OBI *r = WaterFind("REFLEXION_SHIP")) {
    RX_obi_set_position(r, p[0], WATER_SURFACE, p[1]);
    RX_obi_set_rotation(r, 0.0f, p[2], 0.0f);
  }
  return 0;
}

// In a network game the ship stands still at a fixed pose, has no callback and loses its turrets,
// so no time bonus exists there. Otherwise it circles and its five turrets become the time
// pickups. Returns 0 when the model is missing.
int CreateShip() {
  RX_OBI *ship = CreateSceneObject("SHIP");
  if (!ship) return 0;
  RX_OBI *last = ship;
  if (NetGameActive) {
    RX_obi_set_position(ship, -73315.0f, WATER_SURFACE, 49593.0f);
    RX_obi_set_rotation(ship, 0.0f, -1.07f, 0.0f);
    for (int t = 0; t < 5; t++) {
      char path[32];
      std::snprintf(path, sizeof path, ".../t%d", t);
      if (RX_OBI *turret = WaterPart(ship, path)) RemoveObject(turret);
    }
    if (GetDetailLevel() != 0)
      if (RX_OBI *r = CreateSceneObject("REFLEXION_SHIP")) {
        RX_obi_set_position(r, -73315.0f, WATER_SURFACE, 49593.0f);
        RX_obi_set_rotation(r, 0.0f, -1.07f, 0.0f);
        last = r;
      }
  } else {
    RX_obi_set_callback(ship, ShipCircleCallback);
    for (int t = 0; t < 5; t++) {
      char path[32];
      std::snprintf(path, sizeof path, ".../t%d", t);
      if (RX_OBI *turret = WaterPart(ship, path)) MakePickup(turret, TimeBonusTouched, 30);
    }
    for (int g = 1; g <= 4; g++) {
      char path[32];
      std::snprintf(path, sizeof path, ".../g%d", g);
      if (RX_OBI *c = WaterPart(ship, path)) RX_obi_set_name(c, "glow");
      std::snprintf(path, sizeof path, ".../d%d", g);
      if (RX_OBI *c = WaterPart(ship, path)) RX_obi_set_name(c, "dark");
    }
    if (GetDetailLevel() != 0)
      if (RX_OBI *r = CreateSceneObject("REFLEXION_SHIP")) last = r;
    // Called once by hand, after the reflection is made, so that both have their proper pose
    // before the first frame.
    ShipCircleCallback(ship, nullptr);
  }
  RX_obi_set_user_tag(last, GAME_TAG_NOT_SOLID);
  RX_obi_set_sort_class(last, 99);
  return 1;
}

// ---------------------------------------------------------------------------
// Pickups
// ---------------------------------------------------------------------------

int TimeBonusTouched(TriggerRecord *trigger, int) {
  if (!take_pickup(trigger)) return 1;
  // The pickup's value is scaled by the difficulty factor and the bonus share. A value of 30 at
  // factor 1 gives 30 * 1 * 0.75 = 22.5: the mission gains the full 22.5, while the display and
  // the message show the whole part, 22.
  const float seconds = float(int32_t(trigger->User[0])) * OptionDifficulty * WATER_TIME_BONUS_SHARE;
  MissionAddTime(seconds);
  const int whole = int(seconds);
  HudTimeBonus(whole & 0x7fff);
  AddScore(2000);
  if (MessageWindow) {
    post_text(0);
    char text[128];
    const TextFormatArg arg = TextArgInt(whole);
    TextFormatBounded(text, sizeof text, TextByIndex(1) ? TextByIndex(1) : "", &arg, 1);
    MessageWindowPost(static_cast<FeMessageWindow *>(MessageWindow), text, 0);
  }
  return 0;
}

// One trigger gives two hints, with User[0] telling which is due. The first call plays HIN033,
// moves the window's start 8 later and returns 1 to stay on. The return of 0 after the second hint
// retires the trigger.
int NukeHintCallback(TriggerRecord *trigger, int) {
  if (trigger->User[0] == 0) {
    trigger->User[0] = 1;
    PlayMenuSound("HIN033");
    trigger->Start += 8.0f;
    return 1;
  }
  // The second hint waits until the player is in the air, then goes.
  if (PlayerState.Zone != 1) return 1;
  PlayMenuSound("HIN034");
  return 0;
}

// Two numbers are at work here: value says which token this is and selects its text, while
// Water.tokens counts those taken and decides the reward. The tokens can therefore be taken in any
// order. Below five the player gets a reminder text; from the fifth on, the nuke itself.
int NukeTokenTouched(TriggerRecord *trigger, int) {
  if (!take_pickup(trigger)) return 1;
  const int value = int(trigger->User[0]);
  AddScore(10000);
  Water.tokens++;
  // Values 1 to 5 map to texts 34 to 38; any other value posts nothing.
  if (value >= 1 && value <= 5) post_text(33 + value);
  // Setting the flag before the test below keeps HIN029 from playing for this token.
  if (value == 5) Water.hint_029 = 1;
  if (Water.tokens < 5) {
    char text[256];
    WaterReminderText(Water.tokens, text, sizeof text);
    if (!Water.hint_029) {
      PlayMenuSound("HIN029");
      Water.hint_029 = 1;
    }
    if (MessageWindow) MessageWindowPost(static_cast<FeMessageWindow *>(MessageWindow), text, 0);
    return 0;
  }
  PlayerState.OwnedItems |= ITEM_NUKE;
  ActivateItem(ITEM_NUKE);
  post_text(41);
  post_text(4);
  Water.last_reminder = GameClock;
  if (!NetGameActive && PlayMenuSound("JUSTTESTING")) {
    TriggerRecord t{};
    t.Type = 2;
    t.Start = GameClock - MissionStartTime + 4.0f;  // mission time, as trigger windows are
    t.End = 1000000.0f;
    t.Callback = NukeHintCallback;
    AddTrigger(&t);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// The oil rig
// ---------------------------------------------------------------------------

void RotateAboutZ(RX_OBI *part, const float pivot[2], float a, const float *offset) {
  if (!part) return;
  const float px = pivot[0], py = pivot[1], c = std::cos(a), s = std::sin(a);
  float p[3] = {px - px * c + py * s, py - px * s - py * c, 0.0f};
  if (offset)
    for (int i = 0; i < 3; i++) p[i] += offset[i];
  RX_obi_set_position(part, p[0], p[1], p[2]);
  RX_obi_set_rotation(part, 0.0f, 0.0f, a);
}

// The same pivot arithmetic in the y, z plane: pivot[0] is y and pivot[1] is z, and x becomes 0
// unless offset moves it.
void RotateAboutX(RX_OBI *part, const float pivot[2], float a, const float *offset) {
  if (!part) return;
  const float py = pivot[0], pz = pivot[1], c = std::cos(a), s = std::sin(a);
  float p[3] = {0.0f, py - py * c + pz * s, pz - py * s - pz * c};
  if (offset)
    for (int i = 0; i < 3; i++) p[i] += offset[i];
  RX_obi_set_position(part, p[0], p[1], p[2]);
  RX_obi_set_rotation(part, a, 0.0f, 0.0f);
}

// Fires a step once, when the counter has reached it and more than time has passed in the phase.
// The counter then moves on, so steps run strictly in order and a step cannot repeat. Returns 1
// when the effect was fired.
int ScriptedEffect(int kind, int step, float time, const float point[3], float size) {
  if (step != WaterRig.script || GameClock - WaterRig.phase_start <= time) return 0;
  switch (kind) {
    case 0:
      SpawnAnimExplosionNamed(point, size, "EXP09");
      break;
    case 1:
      SpawnSparks(point, size);  // nothing while ANIM_SPA is not loaded
      break;
    case 2:
      SpawnFire(point, size, 20 + RandomInt(30));
      break;
    case 3:
      SpawnSmokeColumn(point[0], point[1], point[2], size, 40.0f);
      break;
    default: {
      const float box[6] = {point[0] - 200, point[1] - 50, point[2] - 200,
                            point[0] + 200, point[1] + 50, point[2] + 200};
      SpawnDebrisInBox(box, int(size));
      break;
    }
  }
  // Since the counter moves at once, a later call in the same frame can fire the next step. After
  // a long frame at 1.4 in phase 1, steps 0, 1 and 2 all go off together instead of being lost.
  WaterRig.script++;
  WaterRig.last_effect = GameClock;
  return 1;
}

RX_OBI *BubbleBurst(const float point[3], float life) {
  static const float rise[5] = {0, 400, 500, 600, 700};
  int d = GetDetailLevel();
  // Clamped so that the index stays inside the five entries of rise. At detail 2 a burst from
  // height 5200 gets 5200 + 500 = 5700 as its top.
  d = d < 0 ? 0 : d > 4 ? 4 : d;
  return BubbleEmitterAttach(point, point[1] + rise[d], life);
}

int PumpRockCallback(RX_OBI *part, void *) {
  if (PlayerState.Zone == 1 && !NetGameActive) MarkTargetable(part);
  // Swings between -0.85 and 0.25 radians, as the sine adds at most 0.55 either side of -0.3.
  RotateAboutZ(part, kPumpPivot, std::sin(GameClock) * 0.55f - 0.3f, nullptr);
  return 1;
}

// Shared by rig and pump, and told apart by the record that was struck. A return of 1 lets the
// collision code subtract the damage from that record; 0 means the hit is fully dealt with. Hits
// are ignored in network games and once the collapse has begun, so the script cannot be restarted.
int OilRigHit(RX_OBI *, CollisionClass *, void *record, SegmentHit *, int damage,
              RX_OBI *source) {
  // The pump holds a record of its own; the rig's strength is the rig's.
  ActorRecord *r = WaterRig.record;
  if (WaterRig.state != 0 || NetGameActive || !r || !record) return 0;
  const bool pump = record != r;
  RX_OBI *player = GameInstanceLive(PlayerState.Vehicle, PlayerState.VehicleId);
  ActorRecord *shot = ActorRecordOf(source);
  // The player counts as the source either directly or as the shooter of the shot that struck.
  const bool players_shot = source && (source == player || (shot && shot->Behaviour.Shot.Shooter == player));
  if (players_shot && !pump && !WaterRig.hint_027) {
    PlayMenuSound("HIN027");
    WaterRig.hint_027 = 1;
  }
  if (r->HitPoints - damage > 0) {
    if (!pump) return 1;  // the collision code takes it off the rig
    // The pump's own record has a single hit point and must stay untouched, so the damage is taken
    // off the rig by hand. A pump hit of 100 on a fresh rig leaves 2400 of 2500. Damage equal to
    // what is left does not get here: it starts the collapse.
    r->HitPoints -= damage;
    return 0;
  }
  r->HitPoints = 0;
  if (WaterRig.parts[0][RIG_PMP]) ExplodeObject(WaterRig.parts[0][RIG_PMP], 6, 10, 1, 0);
  // The pump has been given to the explosion, so its pointer is dropped.
  WaterRig.parts[0][RIG_PMP] = nullptr;
  WaterRig.phase_start = GameClock;
  WaterRig.state = 1;
  // The counter must start at 0 with the phase, because phase 1 waits for steps 0 to 2.
  WaterRig.script = 0;
  return 0;
}

int CreateOilRig() {
  std::memset(&WaterRig, 0, sizeof WaterRig);
  // Voices from 0 up are valid, so -1 has to mark "none" after the memset.
  WaterRig.pump_voice = -1;
  WaterRig.reflection = WaterFind("WREFLOIL");
  if (WaterRig.reflection) RX_obi_set_user_tag(WaterRig.reflection, GAME_TAG_NOT_SOLID);
  WaterRig.rig = WaterFind("OILRIG");
  if (!WaterRig.rig) return 0;
  for (int k = 0; k < 2; k++)
    for (int p = 0; p < RIG_PARTS; p++)
      WaterRig.parts[k][p] = WaterPart(k ? WaterRig.reflection : WaterRig.rig, WaterRigPartNames[p]);
  // The reflection has no chain, and a null entry makes the paired updates in OilRigFrame skip it.
  WaterRig.parts[1][RIG_CHN] = nullptr;
  ActorRecord *r = NewActorRecord();
  if (!r) return 0;
  r->HitPoints = r->MaxHitPoints = 2500;
  r->DamageEffects = 1;
  r->DamageHook = OilRigHit;
  RX_obi_set_user_data(WaterRig.rig, ACTOR_RECORD_SIZE, r);
  WaterRig.record = r;
  if (RX_OBI *pump = WaterRig.parts[0][RIG_PMP]) {
    RX_obi_set_draw_callback(pump, PumpRockCallback);
    // Hits on the pump reach the rig's strength through the same hook.
    if (ActorRecord *p = NewActorRecord()) {
      p->HitPoints = p->MaxHitPoints = 1;
      p->DamageHook = OilRigHit;
      RX_obi_set_user_data(pump, ACTOR_RECORD_SIZE, p);
    }
  }
  // The intact look: the bent pylon, the chain and the two falling tower halves stay hidden until
  // phase 1 swaps them in for the whole tower and pylon.
  WaterShow(WaterRig.parts[0][RIG_BADPYL], 0);
  WaterShow(WaterRig.parts[1][RIG_BADPYL], 0);
  WaterShow(WaterRig.parts[0][RIG_CHN], 0);
  WaterShow(WaterRig.parts[1][RIG_PMP], 0);
  for (int k = 0; k < 2; k++)
    for (int p : {RIG_TOPOUT, RIG_BOTOUT}) WaterShow(WaterRig.parts[k][p], 0);
  WaterRig.pump_voice = LoopSoundAt("PUMP", kPumpSound, 2);
  WaterRig.hint_027 = 0;
  return 1;
}

// Advances the collapse by one frame and returns 0 while the rig is intact, missing or the game is
// paused. Phases 1 to 5 last 1.35, 1.5, 3.5, 1.2 and 2.2, so the last state is reached a little
// over 9.75 after the fatal hit. Each pose is computed from the time in the phase, not from the
// last pose.
int OilRigFrame() {
  OilRigState &g = WaterRig;
  if (g.state == 0 || PauseFlag || !g.rig) return 0;
  const float t = GameClock - g.phase_start;
  // A phase change must renew phase_start as well, because both t and ScriptedEffect measure from
  // it.
  auto next = [&](int phase) {
    g.state = phase;
    g.phase_start = GameClock;
  };
  // Applies one change to the rig's part and its mirror image, skipping whichever is absent, so
  // the two stay alike.
  auto both = [&](int part, auto fn) {
    for (int k = 0; k < 2; k++)
      if (g.parts[k][part]) fn(g.parts[k][part]);
  };
  switch (g.state) {
    case 1:
      ScriptedEffect(0, 0, 0.0f, kRigPoints[0], 3.0f);
      ScriptedEffect(0, 1, 0.9f, kRigPoints[1], 3.0f);
      ScriptedEffect(0, 2, 1.3f, kRigPoints[2], 3.0f);
      // Tested after the effect calls, so all three steps can still fire in the frame that ends
      // the phase. A step left behind would block the later ones.
      if (t > 1.35f) {
        for (int p : {RIG_TWR, RIG_PYL}) both(p, [](RX_OBI *o) { WaterShow(o, 0); });
        for (int p : {RIG_TOPOUT, RIG_BOTOUT, RIG_BADPYL, RIG_CHN}) both(p, [](RX_OBI *o) { WaterShow(o, 1); });
        next(2);
      }
      break;
    case 2: {
      // Held at 1 so that a late frame cannot carry the pose past its end.
      const float u = t / 1.5f > 1.0f ? 1.0f : t / 1.5f;
      const float a = EaseBlend(0.0f, 1.6f, u);
      const float drop[2] = {t > 1.4f ? CosineBlend(0.0f, 2500.0f, u) : 2500.0f * u,
                             t > 1.4f ? CosineBlend(0.0f, 1300.0f, u) : 1300.0f * u};
      for (int i = 0; i < 2; i++) {
        const float off[3] = {0.0f, -drop[i], 0.0f};
        both(i ? RIG_BOTOUT : RIG_TOPOUT, [&](RX_OBI *o) { RotateAboutZ(o, kTowerPivot[i], a, off); });
      }
      // The flags make each splash sound once, the first after 0.9 and the second after 1.3,
      // though the test holds for all later frames of the phase.
      for (int i = 0; i < 2; i++)
        if (!g.splash_sounds[i] && t > (i ? 1.3f : 0.9f)) {
          g.splash_sounds[i] = 1;
          play_times("SPLASH", kRigImpact, nullptr, 3, 5, 0.0f);
        }
      if (t > 1.5f) {
        BigSplash(kRigImpact);
        play_times("SPLASH", kRigImpact, nullptr, 3, 5, 0.0f);
        // The score falls as the factor rises: 15000 at factor 1, 7500 at factor 2. It is given on
        // impact, not at the fatal hit.
        AddScore(int(15000.0f / OptionDifficulty));
        CountKill(WATER_LEVEL_INDEX, "OILRIG");
        next(3);
      }
      break;
    }
    case 3: {
      static const float times[7] = {0, 0.1f, 0.15f, 0.4f, 0.6f, 0.8f, 0.9f};
      // s % 5 walks through the effect kinds: explosion, sparks, fire, smoke, debris, then
      // explosion and sparks again, as steps 3 to 9. The times must keep rising, since a step
      // waits for the one before it.
      for (int s = 0; s < 7; s++) ScriptedEffect(s % 5, 3 + s, times[s], kRigPoints[3 + s], 2.0f);
      const float y = Lerp(-1300.0f, -4150.0f, t / 3.5f > 1.0f ? 1.0f : t / 3.5f);
      for (int i = 0; i < 2; i++) {
        const float off[3] = {0.0f, y, 0.0f};
        both(i ? RIG_BOTOUT : RIG_TOPOUT, [&](RX_OBI *o) { RotateAboutZ(o, kTowerPivot[i], 1.6f, off); });
      }
      if (t > 3.5f) {
        SpawnBlastOn(kRigBlast, 3.0f, 0.0f, 1.5f);
        both(RIG_DCK, [](RX_OBI *o) { WaterShow(o, 0); });
        both(RIG_DRILL, [](RX_OBI *o) {
          WaterShow(o, 1);
          RX_obi_set_user_tag(o, GAME_TAG_NOT_SOLID);
        });
        if (g.pump_voice >= 0) StopVoice(g.pump_voice);
        // Cleared after the stop so that the old voice number is not used again.
        g.pump_voice = -1;
        play_times("RIG0", kRigBlast, nullptr, 3, 5, 0.0f);
        play_times("WATCHOC2", kRigBlast, nullptr, 2, 5, 0.0f);
        BubbleBurst(kRigPoints[8], 4.0f);
        BubbleBurst(kRigPoints[9], 4.0f);
        next(4);
      }
      break;
    }
    case 4:
    case 5: {
      // Two phases share this code and join without a jump: the first ends at angle -0.2 and
      // height -200, just where the second begins its slower settling to -0.28 and -300.
      const float span = g.state == 4 ? 1.2f : 2.2f;
      const float u = t / span > 1.0f ? 1.0f : t / span;
      const float a = g.state == 4 ? EaseBlend(0.0f, -0.2f, u) : CosineBlend(-0.2f, -0.28f, u);
      const float y = g.state == 4 ? CosineBlend(0.0f, -200.0f, u) : CosineBlend(-200.0f, -300.0f, u);
      const float off[3] = {0.0f, y, 0.0f};
      for (int p : {RIG_DRILL, RIG_PYL, RIG_BADPYL})
        both(p, [&](RX_OBI *o) { RotateAboutZ(o, kDeckPivot, a, off); });
      if (t > span) {
        if (g.state == 4) play_times("CRASH00", kRigBlast, nullptr, 2, 5, 0.0f);
        next(g.state + 1);
      }
      break;
    }
    // The final state, which nothing leaves. Once both fires are lit the counter stands at 12, so
    // neither call matches again.
    default:
      ScriptedEffect(2, 10, 0.1f, kRigPoints[10], 30.0f);
      ScriptedEffect(2, 11, 0.7f, kRigPoints[11], 30.0f);
      if (t > 1.0f) g.phase_start = GameClock;
      break;
  }
  SetZoneMaskTree(g.rig);
  return 1;
}

// ---------------------------------------------------------------------------
// The airliner wreck
// ---------------------------------------------------------------------------

WreckState *WreckOf(ActorRecord *record) {
  return record ? reinterpret_cast<WreckState *>(record->Behaviour.Bytes) : nullptr;
}

// Lets the collision code subtract damage until a hit would leave nothing, then starts the
// cracking. Later hits are ignored, or they would restart the sequence.
int WreckHit(RX_OBI *object, CollisionClass *, void *record, SegmentHit *, int damage, RX_OBI *) {
  auto *r = static_cast<ActorRecord *>(record);
  WreckState *w = WreckOf(r);
  if (!w || w->state != 0) return 0;
  if (r->HitPoints - damage > 0) return 1;
  r->HitPoints = 0;
  w->state = 1;
  w->start = GameClock;
  w->crack_voice = LoopSoundOn("CRACK3", object, 5);
  if (w->crack_voice >= 0) SetVoiceRange(w->crack_voice, 80000.0f);
  Water.hint_032 = 1;
  return 0;
}

// WaterWreck is set at the very end, so it stays null if the model or the record is missing.
int CreateWreck() {
  WaterWreck = nullptr;
  RX_OBI *wreck = CreateSceneObject("747WAT");
  if (!wreck) return 0;
  RX_obi_set_position(wreck, -97862.0f, 5969.9f, 38401.0f);
  RX_obi_set_rotation(wreck, 0.0f, 1.5708f, 0.0f);
  ActorRecord *r = NewActorRecord();
  if (!r) return 0;
  r->HitPoints = r->MaxHitPoints = 1500;
  r->DamageHook = WreckHit;
  WreckState *w = WreckOf(r);
  w->crack_voice = -1;
  w->bac = WaterPart(wreck, ".../bac");
  w->box = WaterPart(wreck, ".../box");
  w->bod = WaterPart(wreck, ".../bod");
  // The rest positions are read before anything moves, as the break-up adds its offsets to them.
  if (w->bac) RX_obi_inq_position(w->bac, w->bac_at);
  if (w->bod) RX_obi_inq_position(w->bod, w->bod_at);
  RX_obi_set_callback_data(wreck, ACTOR_RECORD_SIZE, r);
  RX_obi_set_callback(wreck, WreckCallback);
  const int v = LoopSoundOn("CLAPOTIS", wreck, 2);
  (void)v;
  SetZoneMaskTree(wreck);
  WaterWreck = wreck;
  return 1;
}

// Floats the wreck while it is whole, then plays the break-up. The rotation is set in states 0 and
// 1 alone, so from state 2 the hull keeps its last tilt and the parts move within that fixed
// frame.
int WreckCallback(RX_OBI *wreck, void *record) {
  auto *r = static_cast<ActorRecord *>(record);
  WreckState *w = IsActorRecord(record) ? WreckOf(r) : nullptr;
  if (!w || PauseFlag) return 0;
  const float t = GameClock - w->start;
  // The state began at this same clock value, so there is no progress to show yet.
  if (w->state != 0 && t == 0.0f) return 0;
  auto next = [&](int state) {
    w->state = state;
    w->start = GameClock;
  };
  auto offset = [](RX_OBI *part, const float base[3], float dy, float dz) {
    if (part) RX_obi_set_position(part, base[0], base[1] + dy, base[2] + dz);
  };
  if (w->state <= 1) {
    RX_obi_set_rotation(wreck, std::sin(GameClock) * 0.025f + (w->state ? w->tilt : 0.0f), 1.5708f,
                        std::sin(GameClock * 0.5f) * 0.015f);
    // Within 40000 of the wreck its two detailed parts are shown, farther off the single box.
    // Adding 97862 and subtracting 38401 takes away the wreck's x and z.
    const bool near = FastDistance2(PlayerState.Position[0] + 97862.0f, PlayerState.Position[2] - 38401.0f) < 40000.0f;
    WaterShow(w->bac, near);
    WaterShow(w->bod, near);
    WaterShow(w->box, !near);
  }
  switch (w->state) {
    case 1:
      // Tilts evenly to -0.4 radians over 15, while the cracking sound reaches full volume
      // halfway, at 7.5.
      w->tilt = t / 15.0f * -0.4f;
      if (w->crack_voice >= 0) SetVoiceVolume(w->crack_voice, std::fmin(1.0f, 2.0f * t / 15.0f));
      if (t > 15.0f) {
        if (w->crack_voice >= 0) StopVoice(w->crack_voice);
        w->crack_voice = -1;
        play_times("WATEXP", nullptr, wreck, 4, 5, 100000.0f);
        // The near and far switch no longer runs after this state, so the moving parts are shown
        // for good, whatever the distance.
        WaterShow(w->bac, 1);
        WaterShow(w->bod, 1);
        WaterShow(w->box, 0);
        next(2);
      }
      break;
    case 2: {
      const float u = t / 0.9f > 1.0f ? 1.0f : t / 0.9f;
      RotateAboutX(w->bac, kBacPivot, EaseBlend(0.0f, 0.4f, u), nullptr);
      offset(w->bac, w->bac_at, 0.0f, CosineBlend(0.0f, 100.0f, u));
      if (t > 0.9f) {
        play_times("SPLASH", nullptr, w->box, 1, 5, 80000.0f);
        play_times("SINK2", nullptr, w->box, 1, 5, 80000.0f);
        BigSplash(kWreckSplash);
        RX_OBI *debris = CreateSceneObject("FLOAT");
        if (debris) {
          RX_obi_set_position(debris, kWreckFloat[0], kWreckFloat[1], kWreckFloat[2]);
          // The debris starts at size zero and grows in the next state: from 5 on, its scale is
          // 0.5 at 6 and 1 at 7.
          RX_obi_set_scale(debris, 0, 0, 0);
        }
        // Kept with its id, so that the next state can tell whether the debris still exists before
        // scaling it.
        GameKeepInstance(&w->debris, &w->debris_id, debris);
        AddScore(int(15000.0f / OptionDifficulty));
        next(3);
      }
      break;
    }
    case 3: {
      const float u = t / 7.0f > 1.0f ? 1.0f : t / 7.0f;
      offset(w->bod, w->bod_at, CosineBlend(0.0f, -1040.0f, u), CosineBlend(0.0f, -5780.0f, u));
      // The 100 along z is where state 2 left the back. State 4 likewise takes over at -500, so
      // the part sinks on without a jump.
      offset(w->bac, w->bac_at, CosineBlend(0.0f, -500.0f, u), 100.0f);
      if (t > 5.0f)
        if (RX_OBI *d = GameInstanceLive(w->debris, w->debris_id)) {
          const float s = (t - 5.0f) * 0.5f;
          RX_obi_set_scale(d, s, s, s);
        }
      if (t > 7.0f) {
        const int detail = GetDetailLevel();
        // Detail 0 makes no bubbles, 1 and 2 make three bursts, 3 and above all four.
        const int bursts = detail == 0 ? 0 : detail >= 3 ? 4 : 3;
        for (int i = 0; i < bursts; i++) BubbleBurst(kWreckBursts[i], 5.0f);
        w->bursts += bursts;
        play_times("WATEXP", nullptr, wreck, 3, 5, 100000.0f);
        for (int i = 0; i < 4; i++)
          SpawnSmokeDark(kWreckBursts[i][0], WATER_SURFACE, kWreckBursts[i][2], 6.0f);
        next(4);
      }
      break;
    }
    case 4: {
      const float u = t / 10.0f > 1.0f ? 1.0f : t / 10.0f;
      offset(w->bac, w->bac_at, CosineBlend(-500.0f, -3110.0f, u), 100.0f);
      if (t > 9.0f && !w->shock_played) {
        w->shock_played = 1;
        play_times("WATCHOC2", nullptr, wreck, 3, 5, 0.0f);
      }
      if (t > 10.0f) {
        const int detail = GetDetailLevel();
        const int bursts = detail == 0 ? 0 : detail >= 3 ? 3 : 2;
        for (int i = 0; i < bursts; i++) BubbleBurst(kWreckBursts[i], 5.0f);
        w->bursts += bursts;
        // The token appears where the wreck lay, at height 4200. The change to state 5 in the same
        // step ensures it is spawned once.
        const float at[3] = {-97862.0f, 4200.0f, 38401.0f}, zero[3] = {0, 0, 0};
        SpawnPickup("NUKEICO1", at, zero, NukeTokenTouched, 1);
        next(5);
      }
      break;
    }
    case 5:
      // Zone 1 is the air, from where the sunken wreck is not drawn.
      RX_obi_set_draw_state(wreck, PlayerState.Zone == 1 ? 0 : 1);
      break;
    default:
      break;
  }
  SetZoneMaskTree(wreck);
  return 0;
}
