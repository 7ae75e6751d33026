// Level Canyon's machinery: the big propeller and the propellers on the
// canyon's walls, the cave fans, the vent grate that opens and shuts with
// its burner flaring while it is open, and the tower's alarm beacon that
// turns, blinks and sounds while the player is near it. Init finds the
// parts; the level's frame moves them by the frame's clock step.

#include <cmath>
#include <iterator>

#include "canyon_public.h"
#include "fe_fx_public.h"
#include "fe_public.h"
#include "g_math.h"
#include "g_player.h"
#include "game_public.h"
#include "game_start_public.h"
#include "rx_db_public.h"
#include "svc_public.h"

CanyonMachine CanyonMachines[CANYON_MACHINES];

const CanyonMachineRow kCanyonMachineRows[CANYON_MACHINES] = {
    {"PROP", nullptr, CANYON_SPIN, 2, 3.0f},        // the big propeller
    {"CANYON", ".../pr1", CANYON_SPIN, 2, 8.0f},    // the wall propellers
    {"CANYON", ".../pr2", CANYON_SPIN, 2, -8.0f},
    {"CANCAVE", ".../fan1", CANYON_SPIN, 1, 5.0f},  // the cave fans
    {"CANCAVE", ".../fan2", CANYON_SPIN, 1, -5.0f},
    {"GRATE", ".../lid", CANYON_GRATE, 0, CANYON_GRATE_SWING},
    {"GRATE", ".../brn", CANYON_BURNER, 0, 0.0f},
    {"TOWER", ".../alm", CANYON_ALARM, 1, 4.0f},
};

namespace {

RX_OBI *find_part(const CanyonMachineRow &row) {
  RX_OBI *obi = nullptr;
  if (RX_obi_inq_by_name(row.object, &obi) != 0 || !obi) return nullptr;
  if (!row.part) return obi;
  RX_OBI *part = nullptr;
  return RX_obi_find_child(obi, row.part, &part) == 0 ? part : nullptr;
}

void turn(RX_OBI *obi, int axis, float by) {
  float r[3];
  RX_obi_inq_rotation(obi, r);
  r[axis] += by;
  WrapAngle(&r[axis]);
  RX_obi_set_rotation(obi, r[0], r[1], r[2]);
}

// The centre of the part's world box (its position when it has none).
void centre_of(RX_OBI *obi, float out[3]) {
  float box[6];
  int state = -1;
  if (RX_obi_inq_bound_world(obi, box, &state) == 0 && state == RX_BOUND_VALID) {
    for (int k = 0; k < 3; k++) out[k] = (box[2 * k] + box[2 * k + 1]) * 0.5f;
    return;
  }
  RX_obi_inq_position(obi, out);
}

void run_grate(CanyonMachine &m, const CanyonMachineRow &row, float now) {
  const float open = CanyonGrateOpening(now - m.Started);
  float r[3];
  RX_obi_inq_rotation(m.Part, r);
  r[row.axis] = m.Rest[row.axis] + open * row.rate;
  RX_obi_set_rotation(m.Part, r[0], r[1], r[2]);
}

void run_burner(CanyonMachine &m, float now, float dt) {
  const int burning = CanyonGrateOpening(now - m.Started) >= 0.5f;
  if (burning != m.On) {
    m.On = burning;
    RX_obi_set_state(m.Part, burning);
    if (burning) {
      float at[3];
      centre_of(m.Part, at);
      PlaySoundAt("BURNER", at, 3);
    }
  }
  if (!burning) return;
  m.Clock += dt;
  if (m.Clock >= CANYON_BURNER_PUFF) {
    m.Clock = 0.0f;
    float at[3];
    centre_of(m.Part, at);
    SpawnSmokePuff(at[0], at[1], at[2], 1.0f);
  }
}

void run_alarm(CanyonMachine &m, const CanyonMachineRow &row, float dt) {
  float at[3];
  centre_of(m.Part, at);
  const float *p = PlayerState.Position;
  const int near =
      FastDistance3(p[0] - at[0], p[1] - at[1], p[2] - at[2]) < CANYON_ALARM_RANGE;
  if (!near) {
    if (m.On) RX_obi_set_state(m.Part, 1);  // the lamp stays lit, still
    m.On = 0;
    m.Clock = 0.0f;
    return;
  }
  if (!m.On) {
    m.On = 1;
    PlaySoundAt("ALARM", at, 4);
  }
  turn(m.Part, row.axis, row.rate * dt);
  m.Clock += dt;
  const int lit = std::fmod(m.Clock, 2.0f * CANYON_ALARM_BLINK) < CANYON_ALARM_BLINK;
  RX_obi_set_state(m.Part, lit);
}

}  // namespace

float CanyonGrateOpening(float t) {
  if (!(t >= 0.0f)) return 0.0f;
  const float phase = std::fmod(t, CANYON_GRATE_CYCLE);
  if (phase < 4.0f) return 0.0f;               // shut
  if (phase < 5.0f) return phase - 4.0f;       // opening
  if (phase < 9.0f) return 1.0f;               // open
  return 1.0f - (phase - 9.0f);                // shutting
}

int CanyonStartMachines() {
  int found = 0;
  for (int i = 0; i < CANYON_MACHINES; i++) {
    CanyonMachine &m = CanyonMachines[i];
    m = CanyonMachine{};
    m.Part = find_part(kCanyonMachineRows[i]);
    if (!m.Part) continue;
    m.Id = GameInstanceId(m.Part);
    m.Started = GameClock;
    RX_obi_inq_rotation(m.Part, m.Rest);
    if (kCanyonMachineRows[i].kind == CANYON_BURNER) RX_obi_set_state(m.Part, 0);
    found++;
  }
  return found;
}

int CanyonRunMachines() {
  const float now = GameClock, dt = GameClock - PreviousGameClock;
  if (dt <= 0.0f || PauseFlag || BehaviourFreeze) return 0;
  int ran = 0;
  for (int i = 0; i < CANYON_MACHINES; i++) {
    CanyonMachine &m = CanyonMachines[i];
    if (!m.Part) continue;
    if (!GameInstanceLive(m.Part, m.Id)) {
      m.Part = nullptr;  // removed with its object
      continue;
    }
    const CanyonMachineRow &row = kCanyonMachineRows[i];
    switch (row.kind) {
      case CANYON_SPIN: turn(m.Part, row.axis, row.rate * dt); break;
      case CANYON_GRATE: run_grate(m, row, now); break;
      case CANYON_BURNER: run_burner(m, now, dt); break;
      case CANYON_ALARM: run_alarm(m, row, dt); break;
      default: break;
    }
    ran++;
  }
  return ran;
}
