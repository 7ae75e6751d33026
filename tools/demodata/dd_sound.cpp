// The demo data's sound: the common sound banks under junk/ and the CD's
// music tracks under cd/, all synthesised. Every sound name has a pitch of
// its own, so that sounds can be told apart by ear and in the dumped stream.
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "dd_music.h"
#include "dd_public.h"
#include "gd_sound.h"
#include "gd_write.h"

namespace {

struct DD_Sound {
  const char *file_name;  // stored in the bank's name field
  GD_SynthKind kind;
  double seconds;
  double gain = 1.0;    // of the kind's amplitude
  double fade = 0.02;   // seconds in and out: a long fade makes a swell or a decaying blast
  double sounding = 0;  // seconds of tone at the start, silence after (0: all of it); a
                        // looped pulse ticks instead of droning
};

// The names the built game plays; later levels and screens add theirs.
// The common bank also holds what every level shares: the weapons, their
// hits and the explosions, the player's knocks and death, the units' engines,
// the HUD's warnings and the loading screen's engine. The guns fire five
// shots a second, so their shot is short and soft; units' engines loop on
// every unit in range, so they are soft too; several missiles, shots and
// blasts at the driver's seat at once stay below full scale.
const DD_Sound dd_junk[] = {
    {"WATDOWN2.WAV", GD_SYNTH_SWEEP, 0.8},
    {"WATUP2.WAV", GD_SYNTH_SWEEP, 0.8},
    {"TRANSIT.WAV", GD_SYNTH_SINE, 1.5},
    {"BUOY.WAV", GD_SYNTH_SQUARE, 0.4},
    // Weapons and hits.
    {"MGUN02.WAV", GD_SYNTH_NOISE, 0.12, 0.7, 0.03},
    {"MGUN03.WAV", GD_SYNTH_NOISE, 0.12, 0.3, 0.03},
    {"MORTAR2.WAV", GD_SYNTH_NOISE, 0.5, 0.4, 0.2},
    {"MISSIL05.WAV", GD_SYNTH_SWEEP, 0.8, 0.3, 0.3},
    {"TORPEDO.WAV", GD_SYNTH_RUMBLE, 0.8, 0.4, 0.3},
    {"LASER.WAV", GD_SYNTH_SWEEP, 0.35, 0.4, 0.1},
    {"LASERHIT.WAV", GD_SYNTH_NOISE, 0.25, 0.4, 0.1},
    {"EXP01.WAV", GD_SYNTH_RUMBLE, 1.2, 0.6, 0.5},
    {"EXP09.WAV", GD_SYNTH_RUMBLE, 1.0, 0.6, 0.4},
    {"WATEXP.WAV", GD_SYNTH_RUMBLE, 1.2, 0.6, 0.5},
    {"SUBBOOM.WAV", GD_SYNTH_RUMBLE, 1.5, 0.6, 0.6},
    // The player's vehicle: knocks, shocks, dying.
    {"CRASH00.WAV", GD_SYNTH_NOISE, 0.4, 0.5, 0.15},
    {"FRICTION.WAV", GD_SYNTH_NOISE, 0.3, 0.4, 0.1},
    {"WATCHOC2.WAV", GD_SYNTH_RUMBLE, 0.6, 0.8, 0.2},
    {"ELEC00.WAV", GD_SYNTH_SQUARE, 0.3, 0.6, 0.05},
    {"DIE1.WAV", GD_SYNTH_SWEEP, 1.0, 0.8, 0.3},
    // The units' engines and machines (looped while the unit lives).
    {"TANK.WAV", GD_SYNTH_RUMBLE, 2.0, 0.4},
    {"HELICO00.WAV", GD_SYNTH_SQUARE, 1.0, 0.3, 0.02, 0.06},
    {"PLANE11.WAV", GD_SYNTH_RUMBLE, 2.0, 0.4},
    {"MECA10.WAV", GD_SYNTH_SINE, 1.0, 0.3},
    {"RING2.WAV", GD_SYNTH_SWEEP, 1.0, 0.3},
    {"MECA00.WAV", GD_SYNTH_SQUARE, 0.3, 0.6, 0.05},
    {"BALL.WAV", GD_SYNTH_SWEEP, 0.5, 0.6, 0.1},
    {"BALL2.WAV", GD_SYNTH_SWEEP, 0.5, 0.4, 0.1},
    // The HUD: the lock on a target, the last seconds of the clock, the
    // mission's start.
    {"TARGET00.WAV", GD_SYNTH_SINE, 0.15, 0.6},
    {"CLOCK.WAV", GD_SYNTH_SQUARE, 0.5, 0.5, 0.005, 0.05},
    {"MISSION.WAV", GD_SYNTH_SINE, 1.0, 0.8, 0.1},
    {"THUNDER.WAV", GD_SYNTH_NOISE, 1.5, 0.7, 0.6},
    // The loading screen's engine, one of three.
    {"ENGINE01.WAV", GD_SYNTH_RUMBLE, 2.0, 0.8},
    {"ENGINE02.WAV", GD_SYNTH_RUMBLE, 2.0, 0.8},
    {"ENGINE03.WAV", GD_SYNTH_RUMBLE, 2.0, 0.8},
};
// The front end's screens: the menus' moves and choices, the hall of fame's
// clicks, the results' count.
const DD_Sound dd_load[] = {
    {"MENUMOVE.WAV", GD_SYNTH_SINE, 0.15},
    {"MENUSEL.WAV", GD_SYNTH_SQUARE, 0.3},
    {"MENU1.WAV", GD_SYNTH_SINE, 0.12, 0.7},
    {"MENU2.WAV", GD_SYNTH_SQUARE, 0.12, 0.7},
    {"MENU3.WAV", GD_SYNTH_SQUARE, 0.12, 0.7},
    {"SELECT.WAV", GD_SYNTH_SWEEP, 0.3, 0.7},
    {"BEEP0.WAV", GD_SYNTH_SQUARE, 0.06, 0.7},
    {"BANKO.WAV", GD_SYNTH_SQUARE, 0.1, 0.6, 0.005, 0.03},
    {"CLICK1.WAV", GD_SYNTH_SQUARE, 0.04, 0.6, 0.005},
    {"CLICK2.WAV", GD_SYNTH_SQUARE, 0.04, 0.6, 0.005},
    {"CLICK4.WAV", GD_SYNTH_SQUARE, 0.04, 0.6, 0.005},
    {"HOF08.WAV", GD_SYNTH_SINE, 1.5, 0.8, 0.2},
};
// The death's voice lines, one of fourteen at random.
const DD_Sound dd_die[] = {
    {"DIE00.WAV", GD_SYNTH_SWEEP, 1.2, 0.8, 0.2}, {"DIE01.WAV", GD_SYNTH_SWEEP, 1.2, 0.8, 0.2},
    {"DIE02.WAV", GD_SYNTH_SWEEP, 1.2, 0.8, 0.2}, {"DIE03.WAV", GD_SYNTH_SWEEP, 1.2, 0.8, 0.2},
    {"DIE04.WAV", GD_SYNTH_SWEEP, 1.2, 0.8, 0.2}, {"DIE05.WAV", GD_SYNTH_SWEEP, 1.2, 0.8, 0.2},
    {"DIE06.WAV", GD_SYNTH_SWEEP, 1.2, 0.8, 0.2}, {"DIE07.WAV", GD_SYNTH_SWEEP, 1.2, 0.8, 0.2},
    {"DIE08.WAV", GD_SYNTH_SWEEP, 1.2, 0.8, 0.2}, {"DIE09.WAV", GD_SYNTH_SWEEP, 1.2, 0.8, 0.2},
    {"DIE10.WAV", GD_SYNTH_SWEEP, 1.2, 0.8, 0.2}, {"DIE11.WAV", GD_SYNTH_SWEEP, 1.2, 0.8, 0.2},
    {"DIE12.WAV", GD_SYNTH_SWEEP, 1.2, 0.8, 0.2}, {"DIE13.WAV", GD_SYNTH_SWEEP, 1.2, 0.8, 0.2},
};
// The network game's bank (loaded with the network players).
const DD_Sound dd_multiplayer[] = {
    {"KILL3.WAV", GD_SYNTH_NOISE, 1.2},
    {"LOCKED.WAV", GD_SYNTH_SQUARE, 0.25},
    {"H0.WAV", GD_SYNTH_SWEEP, 1.0},
    {"BUOY.WAV", GD_SYNTH_SQUARE, 0.4},
};
const DD_Sound dd_eastern[] = {
    {"JUSTTESTING.W", GD_SYNTH_NOISE, 0.5},
    {"GONG.WAV", GD_SYNTH_SINE, 2.0},
};

std::vector<uint8_t> dd_wave(const DD_Sound &s) {
  std::string name(s.file_name);
  name = name.substr(0, name.find('.'));
  GD_Synth spec{};
  spec.kind = GD_synth_kind_for(name.c_str(), s.kind);
  spec.rate = 22050;
  spec.seconds = s.seconds;
  spec.hz = GD_pitch_for_name(name.c_str());
  spec.hz_end = spec.hz * (name.find("DOWN") != std::string::npos ? 0.5 : 2.0);
  spec.amplitude = GD_synth_amplitude(spec.kind) * s.gain;
  spec.fade = s.fade;
  spec.seed = uint32_t(name.size() * 7919u);
  std::vector<int16_t> samples;
  if (s.sounding > 0 && s.sounding < s.seconds) {
    GD_Synth tone = spec;
    tone.seconds = s.sounding;
    GD_synth(tone, &samples);
    samples.resize(size_t(std::lround(s.seconds * spec.rate)), 0);
  } else {
    GD_synth(spec, &samples);
  }
  std::vector<uint8_t> wave;
  GD_samples_to_wave(samples, spec.rate, 16, &wave);
  return wave;
}

void dd_bank(const DD_Sound *sounds, int count, std::vector<uint8_t> *out) {
  std::vector<std::vector<uint8_t>> waves;
  for (int i = 0; i < count; i++) waves.push_back(dd_wave(sounds[i]));
  std::vector<GD_S97Sound> list;
  for (int i = 0; i < count; i++)
    list.push_back(GD_S97Sound{sounds[i].file_name, waves[i].data(), waves[i].size()});
  GD_write_s97(list.data(), count, out);  // the names fit: it cannot fail
}

// A music track (dd_music.cpp): a piece of its own for each level and for
// the menus, 22050 Hz mono.
// The menus hold the game's clock, so their track (7) is never started
// again when it ends: it plays for as long as it lasts, four minutes, while
// the levels' tracks, replayed on the clock, last 48 s.
void dd_track(int n, std::vector<uint8_t> *out) {
  std::vector<int16_t> samples;
  DD_music_track(n, n == 7 ? 240.0 : 48.0, &samples);
  GD_samples_to_wave(samples, DD_MUSIC_RATE, 16, out);
}

}  // namespace

int DD_write_sound(const std::string &root, int (*save)(const std::string &, const std::vector<uint8_t> &)) {
  std::vector<uint8_t> bytes;
  std::vector<DD_Sound> junk(std::begin(dd_junk), std::end(dd_junk));
  junk.insert(junk.end(), std::begin(dd_die), std::end(dd_die));
  dd_bank(junk.data(), int(junk.size()), &bytes);
  if (save(root + "/junk/junk.s97", bytes) != 0) return -1;
  dd_bank(dd_load, int(sizeof dd_load / sizeof dd_load[0]), &bytes);
  if (save(root + "/junk/load.s97", bytes) != 0) return -1;
  dd_bank(dd_eastern, int(sizeof dd_eastern / sizeof dd_eastern[0]), &bytes);
  if (save(root + "/junk/eastern.s97", bytes) != 0) return -1;
  dd_bank(dd_multiplayer, int(sizeof dd_multiplayer / sizeof dd_multiplayer[0]), &bytes);
  if (save(root + "/junk/multipla.s97", bytes) != 0) return -1;
  // Track 1 is the disc's data track: no file.
  for (int n = 2; n <= 8; n++) {
    char name[32];
    std::snprintf(name, sizeof name, "/cd/track%02d.wav", n);
    dd_track(n, &bytes);
    if (save(root + name, bytes) != 0) return -1;
  }
  return 0;
}
