// The tunnel's scripted events, all driven by triggers: the incinerator, a
// flame that sweeps down the tunnel along a path; the boost pads; the event
// points that place enemies when the player first comes near; the time and
// laser pickups; the introductory hint's timer; and the units the level
// places at its start.

#include <cmath>
#include <initializer_list>
#include <cstring>

#include "fe_2d.h"
#include "g_collide.h"
#include "fe_fx_screen.h"
#include "fe_message_window.h"
#include "fe_public.h"
#include "fe_switch_public.h"
#include "g_items.h"
#include "g_math.h"
#include "g_path.h"
#include "g_pickup.h"
#include "g_player.h"
#include "g_registry.h"
#include "g_scene.h"
#include "g_trigger.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "net_format.h"
#include "r_public.h"
#include "rx_db_public.h"
#include "rx_mtl_public.h"
#include "svc_public.h"
#include "units/unit_public.h"
#include "tun_local.h"

// HintIncinerator and HintBoost are nonzero once their spoken hint is used up, which keeps it from
// playing again on the next frame.
int HintIncinerator, HintBoost, HintFan, HintLava;
// Made by BuildIncineratorPath and released by DeleteIncineratorPath; null means there is no path,
// and the incinerator's functions test for that.
PathFollower *IncineratorPath;
// The boost's state, shared by all pads and the frame timer: State 1 is boosting, 3 halted by the
// player and waiting to resume, 4 held still after an exit pad. Current is the pad in force and
// Saved the one to resume.
BoostStateRecord BoostPads;

namespace {

constexpr float PI = 3.14159265f;

// The flame's looping sound; a negative value means none is playing.
int g_beam_voice = -1;

// A trigger's user words hold floats bit for bit.
float user_float(const TriggerRecord *t, int i) {
  float f;
  std::memcpy(&f, &t->User[i], sizeof f);
  return f;
}
void set_user_float(TriggerRecord *t, int i, float f) { std::memcpy(&t->User[i], &f, sizeof f); }

// Seconds since the mission began: the triggers' own time.
float mission_time() { return GameClock - MissionStartTime; }

void post(const char *text) {
  if (MessageWindow && text) MessageWindowPost(static_cast<FeMessageWindow *>(MessageWindow), text, 0);
}

// A localised text with one number, through the bounded formatter.
void post_number(int text, long number) {
  const char *format = TextByIndex(text);
  if (!format) return;
  char line[128];
  TextFormatArg arg = TextArgInt(number);
  TextFormatBounded(line, sizeof line, format, &arg, 1);
  post(line);
}

// The flame is looked up through its path, so no second pointer has to be kept in step with it.
RX_OBI *incinerator() {
  RX_OBI *obi = nullptr;
  GetPathObject(IncineratorPath, &obi);
  return obi;
}

// Fades the flame through its named material, not through the object, so the material must be
// defined again after the change. Nothing happens if it is not loaded.
void incinerator_alpha(float alpha) {
  RX_Mtl *m = nullptr;
  if (RX_mtl_inq_by_name("INCINER/0", &m) != 0 || !m) return;
  const float diffuse[4] = {0, 0, 0, alpha};
  RX_mtl_set_diffuse(m, diffuse);
  RX_mtl_define(m);
}

void boost_sound(const char *name) { PlaySoundOn(name, PlayerState.Vehicle, 5); }

void stop_vehicle() {
  for (float &v : PlayerState.Velocity) v = 0.0f;
}

// A template for a trigger around a point, open from the mission's start for 1000000 seconds. The
// other fields start at zero; callers add their user words or data before AddTrigger.
TriggerRecord proximity(float x, float y, float z, float radius, TriggerFn fn) {
  TriggerRecord t{};
  t.Type = 1;
  t.Kind = 0x80000000u | 2u;  // around the point, measured as a sphere
  t.Start = 0.0f;
  t.End = 1000000.0f;
  t.Point[0] = x;
  t.Point[1] = y;
  t.Point[2] = z;
  t.Extent[0] = radius;
  t.Callback = fn;
  return t;
}

// The unit is made at the origin and then moved into place. A sort_class of 0 means the class it
// was created with is left alone.
RX_OBI *korvate(const float *at, int sort_class) {
  RX_OBI *k = CreateKorvate(0.0f, 0.0f, 0.0f);
  if (!k) return nullptr;
  PlaceUnit(k, at, nullptr, 0);
  SetZoneMaskTree(k);
  if (sort_class) RX_obi_set_sort_class(k, sort_class);
  return k;
}

RX_OBI *laser_gun(const float *at) {
  static const float none[3] = {0, 0, 0};
  return CreateLaserGun(at, none, 0.76f, 0.35f, 0.25f, 0, 1, 1);
}

}  // namespace

// ---------------------------------------------------------------------------
// The incinerator
// ---------------------------------------------------------------------------

int BuildIncineratorPath() {
  // Dropping the old path first lets the function be called again without losing one.
  DeleteIncineratorPath();
  if (NewPath(&IncineratorPath) != 0 || !IncineratorPath) return 0;
  SetPathName(IncineratorPath, "INCINER");
  static TunnelSegmentPose poses[TUNNEL_SEGMENTS];
  const int n = TunnelLayPoses(TunnelTrack, poses, TUNNEL_SEGMENTS);
  float time = 0.0f;
  for (int s = 0; s < n; s++) {
    // A key's time adds the length of the segment before it, at 2 seconds per 3281 units, so the
    // flame keeps an even pace over long and short segments alike. The first key is at time 0.
    if (s > 0) time += 2.0f * TunnelKinds[TunnelTrack[s - 1]].Length / 3281.0f;
    AddPathKey(IncineratorPath, poses[s].Position, poses[s].Rotation, time, 0);
  }
  return 1;
}

int DeleteIncineratorPath() {
  if (IncineratorPath) DeletePath(IncineratorPath);
  // Cleared so that later calls see no path instead of a deleted one.
  IncineratorPath = nullptr;
  return 0;
}

// Turns a fractional key number into path time: 53.5 gives the time midway between keys 53 and 54.
// No path or no keys gives 0.
float IncineratorKeyTime(float key) {
  const PathFollower *p = IncineratorPath;
  if (!p || p->Count == 0) return 0.0f;
  const int k = int(std::floor(key));
  // A key outside the path falls back to its start. The last key is handled separately below
  // because there is no next key to blend toward.
  if (!(key >= 0.0f) || k > p->Count - 1) return p->Keys[0].Time;
  if (k == p->Count - 1) return p->Keys[k].Time;
  const float f = key - float(k);
  return p->Keys[k].Time + f * (p->Keys[k + 1].Time - p->Keys[k].Time);
}

// Creates the flame switched off with its path stopped; IncineratorStart turns both on. The path
// has to be built beforehand, or the flame is never attached to it here.
RX_OBI *CreateIncinerator() {
  RX_OBI *obi = CreateSceneObject("INCINER");
  if (!obi) return nullptr;
  AddTagBits(obi, 0x10000);
  RX_obi_set_callback(obi, IncineratorFrame);
  if (IncineratorPath) {
    SetPathObject(IncineratorPath, obi);
    SetPathLoop(IncineratorPath, 1);
    SetPathPlaying(IncineratorPath, 0);
  }
  RX_obi_set_state(obi, 0);
  g_beam_voice = -1;
  return obi;
}

int PlaceIncineratorTriggers() {
  const float f = OptionDifficulty;
  struct Row {
    float x, y, z, radius, key, burn, speed;
    int variant;
  };
  // Burn time is multiplied by the difficulty and speed divided by it, so their product stays the
  // same: 81.34 * 0.8 is about 65.07 path seconds at any setting. At 2 the flame covers that
  // stretch at half the pace.
  const Row rows[2] = {{68041, 600, -114468, 1800, 53.5f, 81.34f * f, 0.8f / f, 0},
                       {71328, 600, -277100, 1200, 199.5f, 50.0f * f, 0.9f / f, 1}};
  for (const Row &r : rows) {
    TriggerRecord t = proximity(r.x, r.y, r.z, r.radius, IncineratorStart);
    // The user words are a small protocol with IncineratorStart: 0 the start key, 1 the burn time,
    // 2 the speed, 3 the variant. Word 4 is filled in when the flame starts.
    set_user_float(&t, 0, r.key);
    set_user_float(&t, 1, r.burn);
    set_user_float(&t, 2, r.speed);
    t.User[3] = uint32_t(r.variant);
    AddTrigger(&t);
  }
  return 1;
}

// Lights the flame at the trigger's key and queues its fade. It always returns 1.
int IncineratorStart(TriggerRecord *trigger, int) {
  // The trigger can call again while the player is still inside its sphere; a path already playing
  // means the flame is lit, and it must not be restarted.
  if (!trigger || !IncineratorPath || IsPathPlaying(IncineratorPath)) return 1;
  RX_OBI *flame = incinerator();
  // An earlier fade leaves the material almost clear, so full alpha has to be restored.
  incinerator_alpha(1.0f);
  set_user_float(trigger, 4, GameClock);
  const int variant = int(trigger->User[3]);
  if (flame) RX_obi_set_state(flame, 1);
  SetPathPlaying(IncineratorPath, 1);
  SetPathSpeed(IncineratorPath, user_float(trigger, 2));
  SetPathPosition(IncineratorPath, IncineratorKeyTime(user_float(trigger, 0)));
  TriggerRecord fade{};
  fade.Type = 2;
  // Triggers run on mission time, and the fade takes 1.5 seconds, so starting it that much early
  // makes it end with the burn: a burn of 81.34 begins to fade after 79.84 seconds.
  fade.Start = mission_time() + user_float(trigger, 1) - 1.5f;
  fade.End = 100000.0f;
  fade.Callback = IncineratorFade;
  static const float beam[2][3] = {{-183781, 0, -113180}, {-310408, 0, -267763}};
  // The old loop is stopped before its handle is overwritten, since afterwards nothing could stop
  // it.
  if (g_beam_voice >= 0) StopVoice(g_beam_voice);
  g_beam_voice = LoopSoundAt("BEAM", beam[variant ? 1 : 0], 8);
  if (g_beam_voice >= 0) {
    SetVoiceRange(g_beam_voice, 500000.0f);
    SetVoiceFalloff(g_beam_voice, 4);
  }
  // Variant 0 lets the spoken hint play when the flame first comes close; variant 1 marks it as
  // already given.
  HintIncinerator = variant == 1 ? 1 : 0;
  static const float tint[4] = {0.76f, 0.17f, 0.57f, 1.0f};
  ScreenFlashStart(tint, 0.5f, 0.1f, 0.15f, 0.2f);
  AddTrigger(&fade);  // the array may move: the trigger is not read after this
  return 1;
}

int IncineratorFade(TriggerRecord *trigger, int) {
  if (!trigger) return 0;
  // The first call notes the start of the fade in word 0 and uses word 1 as the flag that it did
  // so; later calls measure from there. Returns 1 while there is more to do and 0 at the end.
  if (!trigger->User[1]) {
    trigger->User[1] = 1;
    set_user_float(trigger, 0, GameClock);
    return 1;
  }
  const float e = GameClock - user_float(trigger, 0);
  if (e < 1.5f) {
    // Halfway through, at 0.75 seconds, the alpha is 0.5.
    incinerator_alpha(1.0f - e / 1.5f);
    return 1;
  }
  if (RX_OBI *flame = incinerator()) RX_obi_set_state(flame, 0);
  // Stopping the path is also what lets IncineratorStart light the flame again at the next
  // trigger.
  SetPathPlaying(IncineratorPath, 0);
  if (g_beam_voice >= 0) StopVoice(g_beam_voice);
  g_beam_voice = -1;
  return 0;
}

int IncineratorFrame(RX_OBI *obi, void *) {
  if (!obi || !IncineratorPath) return 0;
  // Starts out of range, so nothing happens if the distance is not filled in.
  float d = 10000.0f, plain = 0.0f;
  PathObjectAxisDistance(IncineratorPath, PlayerState.Position, &d);
  PathObjectDistance(IncineratorPath, PlayerState.Position, &plain);
  // The axis distance by itself can be small while the flame is far away along its line, so
  // anything over 5000 units off in a straight line is ruled out.
  if (plain > 5000.0f) d = 10000.0f;
  if (d >= 750.0f) return 0;
  const float tint[4] = {0.76f, 0.17f, 0.57f, d / 750.0f};
  ScreenFlashColour(tint);
  QueueDisplay2D(DrawFlashQuad);
  // Damage rises in a straight line from the edge at 750 units: at 375 it is 1875 a second, or 31
  // in a frame of a sixtieth after the fraction is dropped.
  DamagePlayer(&PlayerState, int((1.0f - d / 750.0f) * 3750.0f * TunnelFrameTime()), nullptr);
  if (!HintIncinerator) {
    HintIncinerator = 1;
    PlayMenuSound("HIN008");
  }
  return 0;
}

// Adds a timed trigger open from the mission's start, which gives fn a regular call without any
// place in the tunnel. PlaceBoostPads uses it to run the boost's states.
int AddTunnelTimer(TriggerFn fn) {
  TriggerRecord t{};
  t.Type = 2;
  t.Start = 0.0f;
  t.End = 1000000.0f;
  t.Callback = fn;
  return AddTrigger(&t);
}

// ---------------------------------------------------------------------------
// Boost pads
// ---------------------------------------------------------------------------

int PlaceBoostPads() {
  // Clears the shared state first, so that a boost left over from an earlier run cannot leak into
  // this one.
  BoostPadEvent(nullptr, -1);
  HintBoost = 0;
  AddTunnelTimer(BoostPadEvent);
  // The exit pads give the fog back the level's ordinary range, after the 36000 of the entry pads.
  const float far = LevelTable[1].Fog[0].Range;
  const BoostPadRecord entry = {1, 10, 10, {0.7f, 0.5f, 0.3f}, 1.8f, -1703910.0f, 2.0f, 36000.0f};
  const BoostPadRecord exit = {2, 11, 10, {0, 0, 0}, 1.5f, 0.0f, 1.0f, far};
  struct Pad {
    BoostPadRecord record;
    int id;
    float at[3];
  };
  // The pads come in pairs, an entry and the exit further down the tunnel. Ids must differ,
  // because BoostPadEvent tells a new pad from a repeated call by its id.
  const Pad pads[4] = {{entry, 10, {82868, 841, -324379}},
                       {exit, 11, {82868, 841, -506599}},
                       {entry, 12, {40011, 682, -528341}},
                       {exit, 13, {40011, 682, -1235888}}};
  for (const Pad &p : pads) {
    // Each trigger gets a record of its own, because OwnsData hands it over for the trigger to
    // release.
    auto *r = static_cast<BoostPadRecord *>(R_calloc(1, sizeof(BoostPadRecord)));
    if (!r) break;  // the pads placed so far stay
    *r = p.record;
    r->Id = p.id;
    TriggerRecord t = proximity(p.at[0], p.at[1], p.at[2], 3200.0f, BoostPadEvent);
    t.Data = r;
    t.OwnsData = 1;
    if (!AddTrigger(&t)) {
      // The trigger was not added, so the record still belongs to this function.
      R_free(r);
      break;
    }
  }
  return 1;
}

// One function for three kinds of call: a null trigger with a negative index resets the state, a
// trigger with a pad record handles that pad and returns, and the timer, which has no record,
// falls through to the per-frame states below.
int BoostPadEvent(TriggerRecord *trigger, int index) {
  BoostStateRecord &b = BoostPads;
  if (!trigger && index < 0) {  // the reset before the pads are placed
    b = BoostStateRecord{};
    return 1;
  }
  const BoostPadRecord *pad = trigger ? static_cast<const BoostPadRecord *>(trigger->Data) : nullptr;
  if (pad && pad->Kind == 1) {
    if (b.State == 3 && pad->Id != b.Saved.Id) {
      b.Saved = *pad;
      boost_sound("BOOST");
    } else if (pad->Id != b.Current.Id) {
      post(TextByIndex(29));
      // From here Current holds this pad's id, so further calls while the boosting vehicle is
      // still inside the sphere do nothing.
      b.Current = *pad;
      StartBoostAdjust(pad->Target, pad->Seconds, pad->FogRange);
      PlayerState.ViewFactor = pad->FovFactor;
      for (int k = 0; k < 3; k++) PlayerState.Damping[k] = pad->Damping[k];
      // Drops any halted pad, so that the new boost is not mixed with an older one.
      b.Saved = BoostPadRecord{};
      b.State = 1;
      boost_sound("BOOST");
      if (!HintBoost) {
        HintBoost = 1;
        PlayMenuSound("HIN010");
      }
    }
    return 1;
  }
  if (pad && pad->Kind == 2) {
    if (pad->Id != b.Current.Id) {
      post(TextByIndex(30));
      b.Current = *pad;
      // The offset goes at once, not over the pad's seconds as it does when a boost begins.
      PlayerState.BoostOffset = 0.0f;
      StartBoostAdjust(0.0f, pad->Seconds, pad->FogRange);
      PlayerState.ViewFactor = pad->FovFactor;
      ResetDamping();
      stop_vehicle();
      b.State = 4;
      // State 4 clears the velocity for this many frames, so the vehicle cannot carry its boost
      // speed past the exit.
      b.FramesLeft = pad->Frames;
      boost_sound("BOOSTOFF");
    }
    return 1;
  }
  // Every frame, through the timed trigger.
  if (b.State == 1 && (ControlWord & 1)) {
    // The player halts the boost with bit 0 of ControlWord. The pad and the offset are kept for
    // resuming, and Remembered must be read before BoostOffset is cleared below.
    b.Saved = b.Current;
    b.State = 3;
    b.Stage = 0;
    b.Remembered = PlayerState.BoostOffset;
    b.StageTime = GameClock;
    stop_vehicle();
    PlayerState.BoostOffset = 0.0f;
    StartBoostAdjust(0.0f, 0.0f, 0.0f);
    boost_sound("BOOSTOFF");
  } else if (b.State == 3) {
    // The halt runs in stages: the messages are posted once, then 0.7 seconds pass, then 3 more,
    // so the boost returns about 3.7 seconds after the halt.
    if (b.Stage == 0) {
      post(TextByIndex(31));
      post_number(32, 3);
      b.Stage = 1;
    } else if (b.Stage == 1 && GameClock - b.StageTime >= 0.7f) {
      b.Stage = 2;
      b.StageTime = GameClock;
    } else if (b.Stage == 2 && GameClock - b.StageTime >= 3.0f) {
      b.Current = b.Saved;
      // Restores the remembered offset with no ramp time, and State 1 lets the player halt it
      // again.
      StartBoostAdjust(b.Remembered, 0.0f, 0.0f);
      b.Saved = BoostPadRecord{};
      b.State = 1;
      boost_sound("BOOST");
    }
  } else if (b.State == 4) {
    stop_vehicle();
    if (--b.FramesLeft <= 0) b.State = 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Event triggers
// ---------------------------------------------------------------------------

int PlaceTunnelEventTriggers() {
  static const float at[9][3] = {
      {81304, -1540, -530894}, {81635, -2641, -538010}, {76426, -2545, -540567},
      {55610, -2517, -510431}, {81610, -2646, -540519}, {74606, -2436, -527257},
      {58266, -2402, -500326}, {57046, -2479, -519560}, {38463, -2443, -501438}};
  for (int e = 0; e < 9; e++) {
    TriggerRecord t = proximity(at[e][0], at[e][1], at[e][2], 2000.0f, TunnelEventTrigger);
    // Events are numbered from 1, so the fifth position leads to case 5 of TunnelEventTrigger. The
    // order of this table and that switch must stay in step.
    t.User[0] = uint32_t(e + 1);
    AddTrigger(&t);
  }
  return 1;
}

// Places the enemies of one event when the player comes near. It returns 0 on all its paths, while
// callbacks that still have work to do return 1.
int TunnelEventTrigger(TriggerRecord *trigger, int) {
  if (!trigger) return 0;
  const int event = int(trigger->User[0]);
  const float f = OptionDifficulty;
  static const float guns[4][3] = {{81426, -1424, -536952}, {78609, -1424, -541907},
                                   {74951, -1424, -528880}, {56296, -1424, -504567}};
  switch (event) {
    case 1:
    case 2:
    case 3:
    case 4:
      // The first four events differ only in where the gun stands, so they share a table indexed
      // from zero.
      laser_gun(guns[event - 1]);
      break;
    case 5: {
      static const float a[3] = {77375, -3714, -541132}, b[3] = {75073, -3714, -536591};
      // A larger OptionDifficulty makes the level easier: at 2 one unit appears here instead of
      // two.
      if (f != 2.0f) korvate(a, 99);
      korvate(b, 99);
      break;
    }
    case 6: {
      static const float a[3] = {69321, -3714, -522085}, b[3] = {64788, -2980, -522693},
                         c[3] = {64788, -2980, -521443};
      // The count falls as the setting eases: one unit at 2, two at 1.5 and three otherwise. The
      // comparisons are exact, so a setting between those values gets all three.
      korvate(a, 99);
      if (f != 2.0f) {
        korvate(b, 99);
        if (f != 1.5f) korvate(c, 99);
      }
      break;
    }
    case 7: {
      static const float a[3] = {50547, -3714, -497768}, g[3] = {43246, -1424, -497789};
      // The 0 leaves the sort class as created, unlike the 99 given in events 5 and 6.
      korvate(a, 0);
      laser_gun(g);
      break;
    }
    case 8: {
      static const float a[3] = {56869, -2710, -510901}, r[3] = {3.12f, -0.36f, -0.92f};
      CreateBigMachineGun(a, r, 0.5f, 1, 1);
      break;
    }
    case 9: {
      static const float a[3] = {37667, -2710, -509578}, r[3] = {0, 0, 2.19f};
      CreateBigMachineGun(a, r, 0.5f, 1, 1);
      break;
    }
    default:
      break;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Pickups and the hint timer
// ---------------------------------------------------------------------------

int TimePickupTaken(TriggerRecord *trigger, int) {
  // Going by the test, the pickup is taken when MissionOver() gives nonzero; otherwise 1 is
  // returned and nothing changes.
  if (!trigger || !MissionOver()) return 1;
  PlayerState.WeaponsEnabled = 1;
  RX_OBI *obi = GameInstanceLive(trigger->Object, trigger->ObjectId);
  // Stays 0 if the object is gone, so a missing pickup and one switched off both end in the return
  // below without a bonus.
  int on = 0;
  if (obi) RX_obi_inq_state(obi, &on);
  if (!on) return 1;
  // Has to come before RemoveObject, while the object can still be looked at.
  NotePickupTaken(obi);
  RemoveObject(obi);
  PlaySoundOn("BUOY", PlayerState.Vehicle, 8);
  // The stored seconds grow with the difficulty value: 20 becomes 30 at 1.5. The clock gets the
  // exact figure, while the notice and message show it without its fraction.
  const float seconds = float(int32_t(trigger->User[0])) * OptionDifficulty;
  const int whole = int(seconds);
  MissionAddTime(seconds);
  PlayerHooks.PenaltyNotice(whole);  // the last time bonus, shown by the HUD
  AddScore(2000);
  if (HudShown) {
    post(TextByIndex(0));
    post_number(1, whole);
  }
  return 0;
}

// Gives the laser. Unlike TimePickupTaken it does not look at the object's state, and a missing
// object does not stop the player from getting the item.
int LaserPickupTaken(TriggerRecord *trigger, int) {
  if (!trigger || !MissionOver()) return 1;
  RX_OBI *obi = GameInstanceLive(trigger->Object, trigger->ObjectId);
  NotePickupTaken(obi);
  if (obi) RemoveObject(obi);
  PlaySoundOn("BUOY", PlayerState.Vehicle, 8);
  // The item is marked as owned before it is activated, with the same bit in both places.
  PlayerState.OwnedItems |= 0x20000;
  ActivateItem(0x20000);
  if (HudShown) {
    post(TextByIndex(15));
    post(TextByIndex(3));
  }
  AddScore(5000);
  PlayMenuSound("HIN006");
  return 0;
}

int StartHintTimer(TriggerRecord *trigger, int) {
  if (!trigger) return 0;
  // The trigger serves twice. While Start is 0 it waits for the player to become active and then
  // moves Start 5 seconds ahead; the next call, due after that time, finds it nonzero, plays the
  // hint and returns 0.
  if (trigger->Start != 0.0f) {
    PlayMenuSound("HIN005");
    return 0;
  }
  if (PlayerState.Active) trigger->Start = mission_time() + 5.0f;
  return 1;
}

// ---------------------------------------------------------------------------
// The level's start: light cones, smoke, units, pickups and rocks
// ---------------------------------------------------------------------------

int PlaceTunnelUnits() {
  struct Cone {
    float at[3], rot[3];
  };
  static const Cone cones[3] = {{{40989, 1350, -74412}, {-0.29f, -1.570795f, 0.07f}},
                                {{52894, 1320, -88912}, {-0.2f, -5.4f, -0.01f}},
                                {{76924, 1320, -118444}, {-0.14f, 1.65f, -0.06f}}};
  for (const Cone &c : cones) CreateSpotCone("B_SPOT", c.at, c.rot, 1);
  static const float smoke[3] = {44790, -4683, -497720};
  CreateSmokeSource(smoke, 1.0f, 1000000);

  const float f = OptionDifficulty;
  static const float zero[3] = {0, 0, 0};
  static const float mg[3] = {56863, 1329, -87337};
  CreateMachineGun(mg, zero, 1.0f, 1);
  static const float laser_pickup[3] = {55794, -2922, -92991};
  SpawnPickup("LASGUNIC", laser_pickup, zero, LaserPickupTaken, 0);
  static const float k0[3] = {49404, -642, -205611}, k0r[3] = {0, -1.4f, 0};
  // Written out because this unit needs a rotation, which the korvate helper does not pass on.
  if (RX_OBI *k = CreateKorvate(0.0f, 0.0f, 0.0f)) {
    PlaceUnit(k, k0, k0r, 0);
    SetZoneMaskTree(k);
  }
  static const float l1[3] = {56962, 1299, -195768}, l2[3] = {52300, 1299, -210220};
  laser_gun(l1);
  laser_gun(l2);
  static const float k1[3] = {49349, -224, -258458}, k2[3] = {49349, -584, -258903},
                     k3[3] = {53281, -96, -272710};
  // The difficulty thins out the units: this one and the hanging gun below appear at 1, and the
  // fourth laser gun is left out at 2.
  if (f == 1.0f) korvate(k1, 0);
  korvate(k2, 0);
  korvate(k3, 0);
  static const float l3[3] = {50596, 1299, -270785}, l4[3] = {60817, 1299, -278133};
  laser_gun(l3);
  if (f != 2.0f) laser_gun(l4);
  if (f == 1.0f) {
    // Rolled by half a turn, so the gun hangs upside down.
    static const float hang[3] = {52330, 4.48f, -270236}, hang_r[3] = {0, 0, PI};
    CreateMachineGun(hang, hang_r, 1.0f, 1);
  }
  // The units placed above are there from the start; those behind these triggers wait until the
  // player comes near.
  PlaceTunnelEventTriggers();
  for (const TunnelTimePickup &p : TunnelTimePickups)
    SpawnPickup("TIME", p.Position, zero, TimePickupTaken, p.Seconds);
  static const float rock_r[3] = {PI / 2.0f, -PI / 2.0f, 0};
  static const float r1[3] = {54046, -2450, -225066}, r2[3] = {43062, -2450, -226888};
  CreateRollingRock(r1, rock_r, 3.0f, 1);
  CreateRollingRock(r2, rock_r, 3.0f, 1);
  for (int i = 0; i < 8; i++) {
    // Eight rocks in a row 2000 units apart, from z -227388 to -241388.
    const float at[3] = {24653.0f, -2450.0f, -227388.0f - 2000.0f * float(i)};
    CreateRollingRock(at, rock_r, 3.0f, 2);
  }
  for (int i = 1; i <= 5; i++)
    for (float z : {-227388.0f, -242388.0f}) {
      // Ten more rocks in two rows running off from that line, x going from 23153 down to 17153,
      // so the three rows outline three sides of a rectangle.
      const float at[3] = {24653.0f - 1500.0f * float(i), -2450.0f, z};
      CreateRollingRock(at, rock_r, 3.0f, 2);
    }
  return 1;
}
