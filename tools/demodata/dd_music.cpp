// The CD's music. Each track is a small piece of its own: a key and a mode,
// a tempo, a chord progression, a bass line, chords, a melody and a drum
// kit, in two sections of eight bars (A and B) played in turn for as long
// as the track lasts. The notes are written by rule from a seeded generator
// (the melody keeps to the chord's notes on the strong beats and steps
// through the scale between them; a two-bar motif comes back, moved with
// the chords, and each section ends on the key's note), then synthesised:
// wavetable voices with envelopes for the pitched parts, a falling sine for
// the kick, filtered noise for the snare and the hats.
//
// Each section is synthesised once and copied where it repeats, so the
// whole disc is written in a fraction of a second. The mix is soft (an RMS
// level near a sine at 0.15 of full scale, peaks well below full scale):
// the game plays it beside its guns and blasts, and a loud fight on top of
// the loudest music setting still leaves headroom.
#include "dd_music.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kRate = DD_MUSIC_RATE;
constexpr double kPi = 3.14159265358979323846;
constexpr int kStepsPerBar = 16;  // sixteenth notes
constexpr int kBarsPerSection = 8;
constexpr int kTable = 4096;      // wavetable length

// Modes, as semitones above the key's note.
const int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
const int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};
const int kDorian[7] = {0, 2, 3, 5, 7, 9, 10};
const int kMixolydian[7] = {0, 2, 4, 5, 7, 9, 10};
const int kLydian[7] = {0, 2, 4, 6, 7, 9, 11};

// A timbre: the strengths of the first harmonics.
struct Timbre {
  double h[8];
};
const Timbre kFlute = {{1, 0.12, 0.05, 0.02, 0, 0, 0, 0}};
const Timbre kSquare = {{1, 0, 0.33, 0, 0.2, 0, 0.14, 0}};
const Timbre kSaw = {{1, 0.5, 0.33, 0.25, 0.2, 0.16, 0.14, 0.12}};
const Timbre kOrgan = {{1, 0.6, 0, 0.3, 0, 0.15, 0, 0.1}};
const Timbre kBrass = {{1, 0.7, 0.5, 0.35, 0.22, 0.12, 0.06, 0.03}};
const Timbre kTriangle = {{1, 0, 0.11, 0, 0.04, 0, 0.02, 0}};
const Timbre kBass = {{1, 0.45, 0.2, 0.08, 0, 0, 0, 0}};
const Timbre kPad = {{1, 0.3, 0.12, 0.05, 0.02, 0, 0, 0}};

// An envelope: attack and decay in seconds, the level it decays to, and the
// release after the note's end.
struct Envelope {
  double attack, decay, sustain, release;
};

// How the chords are played: held a bar, struck on the off-beats, or
// broken into eighth notes.
enum ChordStyle { kHeld, kOffbeats, kBroken };
// The bass line: the root on the half bars, root and fifth, driving
// eighths, or a quarter-note walk through the chord.
enum BassStyle { kHalves, kRootFifth, kEighths, kWalk };

struct Style {
  int key;            // MIDI note of the key in the bass's octave
  const int *mode;
  double bpm;
  double swing;       // share of a sixteenth the off eighths come late
  int chords[2][kBarsPerSection];  // scale degree of each bar's chord, sections A and B
  const Timbre *lead;
  Envelope lead_env;
  double vibrato;     // depth of the lead's vibrato on long notes (share of its pitch)
  const Timbre *chord_timbre;
  ChordStyle chord_style;
  BassStyle bass_style;
  uint16_t kick, snare, hat, open_hat;  // bit s: a hit on sixteenth s
  int rhythms[4];     // the melody's bar rhythms to choose from (kRhythms)
  uint32_t seed;
};

// Melody rhythms of one bar: start step and length of each note, ended by
// a length of 0.
struct Rhythm {
  int notes[9][2];
};
const Rhythm kRhythms[] = {
    {{{0, 4}, {4, 2}, {6, 2}, {8, 6}, {14, 2}, {0, 0}}},
    {{{0, 2}, {2, 2}, {4, 4}, {8, 2}, {10, 2}, {12, 4}, {0, 0}}},
    {{{0, 6}, {6, 2}, {8, 4}, {12, 4}, {0, 0}}},
    {{{0, 3}, {3, 3}, {6, 2}, {8, 8}, {0, 0}}},
    {{{0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 2}, {10, 2}, {12, 4}, {0, 0}}},
    {{{0, 8}, {8, 4}, {12, 4}, {0, 0}}},
    {{{2, 2}, {4, 4}, {8, 2}, {10, 6}, {0, 0}}},
    {{{0, 4}, {4, 4}, {8, 4}, {12, 4}, {0, 0}}},
};
const Rhythm kCadence = {{{0, 4}, {4, 4}, {8, 8}, {0, 0}}};

// Drum patterns, bit s for sixteenth s.
constexpr uint16_t Steps(std::initializer_list<int> steps) {
  uint16_t bits = 0;
  for (int s : steps) bits = uint16_t(bits | 1u << s);
  return bits;
}

// Tracks 2 to 8: Prairie (open country, G major), Tunnel (driving E minor),
// Canyon (a slow D dorian ride), Chicago (a swung F minor), Water (an airy
// A lydian), the menus (a calm C major) and the spare track (B-flat
// mixolydian).
const Style kStyles[7] = {
    {43, kMajor, 112, 0, {{0, 4, 5, 3, 0, 4, 3, 0}, {3, 0, 3, 4, 5, 3, 4, 4}},
     &kSquare, {0.01, 0.25, 0.45, 0.08}, 0.004, &kTriangle, kOffbeats, kRootFifth,
     Steps({0, 8}), Steps({4, 12}), Steps({0, 2, 4, 6, 8, 10, 12, 14}), 0, {0, 1, 3, 7}, 0x50524131u},
    {40, kMinor, 132, 0, {{0, 0, 5, 6, 0, 0, 3, 4}, {5, 3, 0, 6, 5, 3, 4, 4}},
     &kSaw, {0.005, 0.12, 0.5, 0.05}, 0.003, &kSaw, kBroken, kEighths,
     Steps({0, 4, 8, 12}), Steps({4, 12}), Steps({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}),
     Steps({6, 14}), {1, 4, 4, 6}, 0x54554e4eu},
    {38, kDorian, 92, 0, {{0, 3, 0, 3, 6, 3, 4, 0}, {2, 3, 6, 0, 2, 3, 4, 4}},
     &kBrass, {0.03, 0.3, 0.6, 0.15}, 0.006, &kPad, kHeld, kHalves,
     Steps({0, 10}), Steps({8}), Steps({0, 4, 8, 12}), Steps({14}), {2, 3, 5, 0}, 0x43414e59u},
    {41, kDorian, 104, 0.33, {{0, 3, 0, 4, 0, 3, 6, 4}, {3, 3, 0, 0, 4, 3, 0, 4}},
     &kOrgan, {0.01, 0.2, 0.55, 0.06}, 0.005, &kOrgan, kOffbeats, kWalk,
     Steps({0, 8, 10}), Steps({4, 12}), Steps({0, 2, 4, 6, 8, 10, 12, 14}), Steps({14}), {0, 6, 1, 3},
     0x43484943u},
    {45, kLydian, 84, 0, {{0, 1, 0, 1, 5, 1, 4, 0}, {3, 1, 5, 4, 3, 1, 4, 4}},
     &kFlute, {0.06, 0.4, 0.7, 0.25}, 0.007, &kPad, kHeld, kHalves,
     Steps({0, 11}), Steps({8}), Steps({2, 6, 10, 14}), 0, {5, 2, 3, 0}, 0x57415452u},
    {36, kMajor, 100, 0, {{0, 5, 3, 4, 0, 5, 1, 4}, {3, 4, 2, 5, 3, 4, 4, 4}},
     &kTriangle, {0.02, 0.35, 0.5, 0.2}, 0.005, &kPad, kBroken, kHalves,
     Steps({0, 8}), Steps({12}), Steps({0, 4, 8, 12}), 0, {2, 0, 5, 3}, 0x4d454e55u},
    {46, kMixolydian, 120, 0, {{0, 6, 3, 0, 0, 6, 3, 4}, {3, 6, 0, 0, 3, 6, 4, 4}},
     &kBrass, {0.01, 0.15, 0.5, 0.06}, 0.004, &kTriangle, kOffbeats, kRootFifth,
     Steps({0, 6, 8}), Steps({4, 12}), Steps({0, 2, 4, 6, 8, 10, 12, 14}), Steps({10}), {0, 1, 4, 7},
     0x53504152u},
};

// The project's usual small generator (xorshift), seeded per track.
struct Rng {
  uint32_t s;
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  int Below(int n) { return int(Next() % uint32_t(n)); }
  double Unit() { return double(Next() >> 8) / double(1u << 24); }
};

// A note of a part: its start and length in sixteenths from the section's
// start, its MIDI pitch and loudness.
struct Note {
  int step, length, pitch;
  double velocity;
};

int Degree(const Style &st, int degree) {  // scale degree -> semitones above the key
  int octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
  int d = degree - octave * 7;
  return st.mode[d] + 12 * octave;
}

double Hz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

bool IsChordTone(int degree, int chord) {
  int d = ((degree - chord) % 7 + 7) % 7;
  return d == 0 || d == 2 || d == 4;
}

// The chord tone nearest to a degree (the degree itself when it is one).
int NearestChordTone(int degree, int chord, Rng *rng) {
  if (IsChordTone(degree, chord)) return degree;
  bool up = IsChordTone(degree + 1, chord), down = IsChordTone(degree - 1, chord);
  if (up && down) return rng->Below(2) ? degree + 1 : degree - 1;
  return up ? degree + 1 : degree - 1;
}

// The melody of one section, in scale degrees above the key's note in the
// lead's octave (an octave above it at most), never below that note.
void WriteMelody(const Style &st, int section, Rng *rng, std::vector<Note> *lead) {
  const int *chords = st.chords[section];
  const int low = 0, high = 8;
  const int centre = section == 0 ? 3 : 5;  // the second section sings higher
  struct Motif {
    const Rhythm *bars[2];
    std::vector<int> degrees;  // per note, relative to its bar's chord
  };
  // A two-bar motif on the section's first chord.
  Motif motif;
  motif.bars[0] = &kRhythms[st.rhythms[rng->Below(4)]];
  motif.bars[1] = &kRhythms[st.rhythms[rng->Below(4)]];
  int at = NearestChordTone(centre, chords[0], rng);
  for (int b = 0; b < 2; b++) {
    const int chord = chords[b];
    for (int i = 0; motif.bars[b]->notes[i][1] > 0; i++) {
      const int step = motif.bars[b]->notes[i][0];
      int next = at + (rng->Below(5) - 2);  // a step or a small leap
      if (next < centre - 4) next += 2;    // drawn back towards the middle
      if (next > centre + 4) next -= 2;
      if (step % 8 == 0) next = NearestChordTone(next, chord, rng);
      at = std::clamp(next, low, high);
      motif.degrees.push_back(at - chords[0]);
    }
  }
  // Bars 1-2 the motif, 3-4 and 5-6 the motif moved with the chords (the
  // strong beats kept on chord tones), 7-8 a cadence down to the key's note.
  for (int pair = 0; pair < 4; pair++) {
    const int first_bar = pair * 2;
    if (pair < 3) {
      // Moved by the nearest way to the pair's chord: at most a fourth.
      int shift = ((chords[first_bar] - chords[0]) % 7 + 7) % 7;
      if (shift > 3) shift -= 7;
      size_t k = 0;
      for (int b = 0; b < 2; b++) {
        const int bar = first_bar + b, chord = chords[bar];
        for (int i = 0; motif.bars[b]->notes[i][1] > 0; i++, k++) {
          const int step = motif.bars[b]->notes[i][0], length = motif.bars[b]->notes[i][1];
          int d = motif.degrees[k] + chords[0] + shift;
          if (step % 8 == 0) d = NearestChordTone(d, chord, rng);
          // Out of the range an octave the other way, keeping the line's shape.
          if (d > high) d -= 7;
          if (d < low) d += 7;
          d = std::clamp(d, low, high);
          const double accent = step == 0 ? 1.0 : step % 4 == 0 ? 0.85 : 0.7;
          lead->push_back(Note{bar * kStepsPerBar + step, length, Degree(st, d), accent});
        }
      }
    } else {
      // The seventh bar a fresh rhythm leading down, the eighth the cadence.
      const Rhythm *r = &kRhythms[st.rhythms[rng->Below(4)]];
      int d = NearestChordTone(centre + 2, chords[6], rng);
      for (int i = 0; r->notes[i][1] > 0; i++) {
        const int step = r->notes[i][0];
        if (step % 8 == 0) d = NearestChordTone(d, chords[6], rng);
        lead->push_back(Note{6 * kStepsPerBar + step, r->notes[i][1], Degree(st, std::clamp(d, low, high)), 0.8});
        d -= rng->Below(2) + 1;
        if (d < low + 2) d = low + 2;
      }
      const int ends[3] = {4, 2, 0};  // a fifth, a third, the key's note
      for (int i = 0; i < 3; i++)
        lead->push_back(Note{7 * kStepsPerBar + kCadence.notes[i][0], kCadence.notes[i][1], Degree(st, ends[i]),
                             i == 2 ? 1.0 : 0.8});
    }
  }
}

void WriteBass(const Style &st, int section, std::vector<Note> *bass) {
  for (int bar = 0; bar < kBarsPerSection; bar++) {
    const int chord = st.chords[section][bar], next = st.chords[section][(bar + 1) % kBarsPerSection];
    const int at = bar * kStepsPerBar;
    // The root within a fifth above or below the key's note: the bass stays
    // under 200 Hz but for a passing octave.
    const auto near_key = [&](int degree) {
      int semis = Degree(st, degree);
      while (semis > 7) semis -= 12;
      return semis;
    };
    const int root = near_key(chord);
    const int third = root + Degree(st, chord + 2) - Degree(st, chord);
    const int fifth = root + Degree(st, chord + 4) - Degree(st, chord);
    switch (st.bass_style) {
      case kHalves:
        bass->push_back(Note{at, 7, root, 1.0});
        bass->push_back(Note{at + 8, 6, root, 0.85});
        bass->push_back(Note{at + 14, 2, fifth - 12, 0.6});
        break;
      case kRootFifth:
        bass->push_back(Note{at, 4, root, 1.0});
        bass->push_back(Note{at + 6, 2, root, 0.6});
        bass->push_back(Note{at + 8, 4, fifth - 12, 0.9});
        bass->push_back(Note{at + 14, 2, fifth - 12, 0.6});
        break;
      case kEighths:
        for (int s = 0; s < kStepsPerBar; s += 2)
          bass->push_back(Note{at + s, 2, s == 6 || s == 14 ? root + 12 : root, s % 4 == 0 ? 1.0 : 0.75});
        break;
      case kWalk: {
        // The fourth beat steps onto the next bar's root from the scale note below it.
        const int approach = near_key(next) - (Degree(st, next) - Degree(st, next - 1));
        const int walk[4] = {root, third, fifth, approach};
        for (int q = 0; q < 4; q++) bass->push_back(Note{at + q * 4, 4, walk[q], q == 0 ? 1.0 : 0.8});
        break;
      }
    }
  }
}

void WriteChords(const Style &st, int section, std::vector<Note> *pad) {
  for (int bar = 0; bar < kBarsPerSection; bar++) {
    const int chord = st.chords[section][bar];
    const int at = bar * kStepsPerBar;
    int tones[3];
    for (int i = 0; i < 3; i++) {
      tones[i] = Degree(st, chord + 2 * i);
      while (tones[i] > 11) tones[i] -= 12;  // voiced close to the key's note
    }
    std::sort(tones, tones + 3);
    switch (st.chord_style) {
      case kHeld:
        for (int t : tones) pad->push_back(Note{at, kStepsPerBar, t, 0.8});
        break;
      case kOffbeats:
        for (int s : {4, 12})
          for (int t : tones) pad->push_back(Note{at + s, 3, t, 0.9});
        break;
      case kBroken:
        for (int s = 0; s < kStepsPerBar; s += 2) {
          const int up[4] = {tones[0], tones[1], tones[2], tones[1]};
          pad->push_back(Note{at + s, 3, up[(s / 2) % 4] + (s >= 8 && s % 8 == 4 ? 12 : 0), 0.75});
        }
        break;
    }
  }
}

// A wavetable of one period of a timbre, its peak at 1, with its first
// `harmonics` harmonics only.
std::vector<float> Wavetable(const Timbre &t, int harmonics) {
  std::vector<float> table(kTable);
  double peak = 0;
  std::vector<double> v(kTable);
  for (int i = 0; i < kTable; i++) {
    double x = 0;
    for (int k = 0; k < harmonics; k++)
      if (t.h[k] != 0) x += t.h[k] * std::sin(2 * kPi * (k + 1) * i / kTable);
    v[i] = x;
    peak = std::max(peak, std::fabs(x));
  }
  for (int i = 0; i < kTable; i++) table[i] = float(v[i] / peak);
  return table;
}

struct Clock {
  double step_samples, swing;
  // The sample a sixteenth starts on: the off eighths come late with swing.
  double At(int step) const {
    double t = step * step_samples;
    if (step % 4 == 2) t += swing * step_samples;
    return t;
  }
};

// A timbre's tables: for each count of harmonics, made when first asked
// for. A note takes the table whose harmonics all lie below 10 kHz, so no
// harmonic folds back from above the half rate.
struct Tables {
  const Timbre *timbre;
  std::vector<float> by_count[8];
  const std::vector<float> &For(double hz) {
    int count = std::clamp(int(10000.0 / hz), 1, 8);
    if (by_count[count - 1].empty()) by_count[count - 1] = Wavetable(*timbre, count);
    return by_count[count - 1];
  }
};

// Adds pitched notes (semitones above the key), `transpose` the MIDI note
// their 0 stands for.
void Voice(const std::vector<Note> &notes, Tables *tables, const Envelope &env, double level,
           double vibrato, int transpose, const Clock &clock, std::vector<float> *mix) {
  const double a = env.attack * kRate, d = env.decay * kRate, r = env.release * kRate;
  for (const Note &n : notes) {
    const size_t start = size_t(std::lround(clock.At(n.step)));
    const double held = clock.At(n.step + n.length) - clock.At(n.step) - 0.01 * kRate;
    const size_t total = size_t(held + r);
    const double hz = Hz(n.pitch + transpose);
    const std::vector<float> &table = tables->For(hz);
    const double step = hz * kTable / kRate;
    double phase = 0;
    const double amp = level * n.velocity;
    const double fall = std::exp(-1.0 / d);  // the decay's factor a sample
    double decaying = 1 - env.sustain;
    // The vibrato's slow sine, turned a sample at a time.
    const double turn = 2 * kPi * 5.5 / kRate, cos_turn = std::cos(turn), sin_turn = std::sin(turn);
    double lfo_s = 0, lfo_c = 1;
    for (size_t i = 0; i < total && start + i < mix->size(); i++) {
      const double t = double(i);
      double e;
      if (t < a) {
        e = t / a;
      } else {
        e = env.sustain + decaying;
        decaying *= fall;
      }
      if (t > held) e *= std::max(0.0, 1 - (t - held) / r);
      // Long notes sing: a slow vibrato after the first fifth of a second.
      double s = step;
      if (vibrato > 0 && t > 0.2 * kRate) s *= 1 + vibrato * lfo_s;
      const double ls = lfo_s * cos_turn + lfo_c * sin_turn;
      lfo_c = lfo_c * cos_turn - lfo_s * sin_turn;
      lfo_s = ls;
      const int i0 = int(phase);
      const double frac = phase - i0;
      const float w0 = table[size_t(i0) & (kTable - 1)], w1 = table[size_t(i0 + 1) & (kTable - 1)];
      (*mix)[start + i] += float(amp * e * (w0 + (w1 - w0) * frac));
      phase += s;
      if (phase >= kTable) phase -= kTable;
    }
  }
}

void Drums(const Style &st, const Clock &clock, const std::vector<float> &sine, Rng *rng, std::vector<float> *mix) {
  const int bars = kBarsPerSection;
  for (int bar = 0; bar < bars; bar++) {
    for (int s = 0; s < kStepsPerBar; s++) {
      const size_t at = size_t(std::lround(clock.At(bar * kStepsPerBar + s)));
      const bool fill = bar == bars - 1 && s >= 12;  // the section's last beat rolls on the snare
      if (st.kick >> s & 1) {
        // A sine falling from about 140 Hz to 48 Hz.
        double phase = 0, sweep = 92, level = 0.3;
        const double sweep_fall = std::exp(-1.0 / (0.03 * kRate)), level_fall = std::exp(-1.0 / (0.12 * kRate));
        for (size_t i = 0; i < size_t(0.35 * kRate) && at + i < mix->size(); i++) {
          phase += (48 + sweep) * kTable / kRate;
          if (phase >= kTable) phase -= kTable;
          (*mix)[at + i] += float(level * sine[size_t(phase)]);
          sweep *= sweep_fall;
          level *= level_fall;
        }
      }
      if ((st.snare >> s & 1) || (fill && s % 2 == 0)) {
        // Noise with its lows taken off, and a short body at 190 Hz.
        double prev = 0, phase = 0;
        const double v = fill ? 0.6 + 0.1 * (s - 12) : 1.0;
        double rattle = 0.16 * v, body = 0.2 * v;
        const double rattle_fall = std::exp(-1.0 / (0.07 * kRate)), body_fall = std::exp(-1.0 / (0.04 * kRate));
        for (size_t i = 0; i < size_t(0.2 * kRate) && at + i < mix->size(); i++) {
          const double noise = rng->Unit() * 2 - 1;
          const double high = noise - prev;
          prev = noise;
          phase += 190.0 * kTable / kRate;
          if (phase >= kTable) phase -= kTable;
          (*mix)[at + i] += float(rattle * high + body * sine[size_t(phase)]);
          rattle *= rattle_fall;
          body *= body_fall;
        }
      }
      const bool open = st.open_hat >> s & 1;
      if ((st.hat >> s & 1) || open) {
        // Noise differenced twice: its energy lies above 4 kHz.
        double p1 = 0, p2 = 0;
        const double decay = open ? 0.12 : 0.03;
        double level = (s % 4 == 0 ? 1.0 : 0.7) * 0.09;
        const double fall = std::exp(-1.0 / (decay * kRate));
        for (size_t i = 0; i < size_t(decay * 6 * kRate) && at + i < mix->size(); i++) {
          const double noise = rng->Unit() * 2 - 1;
          const double high = noise - 2 * p1 + p2;
          p2 = p1;
          p1 = noise;
          (*mix)[at + i] += float(level * high);
          level *= fall;
        }
      }
    }
  }
}

// One section of a track, eight bars, with room for the last notes to ring.
// The lead's octave: the key's note there lies from 440 Hz to 880 Hz.
int LeadTranspose(const Style &st) { return st.key + 36 <= 80 ? 36 : 24; }

std::vector<float> Section(const Style &st, int section, Tables *lead_table, Tables *chord_table,
                           Tables *bass_table, size_t *length) {
  Rng rng{st.seed + uint32_t(section) * 0x9e3779b9u};
  const Clock clock{kRate * 60.0 / st.bpm / 4, st.swing};
  *length = size_t(std::lround(clock.At(kBarsPerSection * kStepsPerBar)));
  std::vector<float> mix(*length + size_t(kRate), 0.0f);
  std::vector<Note> lead, bass, pad;
  WriteMelody(st, section, &rng, &lead);
  WriteBass(st, section, &bass);
  WriteChords(st, section, &pad);
  // The bass about the key's note (50-180 Hz), the chords two octaves up
  // (260-900 Hz), the melody above them (440-1700 Hz).
  Voice(bass, bass_table, Envelope{0.005, 0.25, 0.6, 0.05}, 0.34, 0, st.key, clock, &mix);
  Voice(pad, chord_table, Envelope{st.chord_style == kHeld ? 0.08 : 0.01, 0.3, 0.5, 0.12}, 0.085, 0, st.key + 24,
        clock, &mix);
  Voice(lead, lead_table, st.lead_env, 0.24, st.vibrato, st.key + LeadTranspose(st), clock, &mix);
  static const Timbre kSine = {{1, 0, 0, 0, 0, 0, 0, 0}};
  Drums(st, clock, Wavetable(kSine, 1), &rng, &mix);
  return mix;
}

}  // namespace

void DD_music_track(int n, double seconds, std::vector<int16_t> *out) {
  const Style &st = kStyles[std::clamp(n, 2, 8) - 2];
  Tables lead{st.lead, {}}, chords{st.chord_timbre, {}}, bass{&kBass, {}};
  size_t lengths[2];
  const std::vector<float> sections[2] = {Section(st, 0, &lead, &chords, &bass, &lengths[0]),
                                          Section(st, 1, &lead, &chords, &bass, &lengths[1])};
  // A, B, A, B, ... each section's ringing tail laid over the next.
  const size_t total = size_t(std::lround(seconds * kRate));
  std::vector<float> mix(total + size_t(kRate), 0.0f);
  for (size_t at = 0, k = 0; at < total; at += lengths[k % 2], k++) {
    const std::vector<float> &s = sections[k % 2];
    for (size_t i = 0; i < s.size() && at + i < mix.size(); i++) mix[at + i] += s[i];
  }
  mix.resize(total);
  // The level: an RMS of 0.106 of full scale (a sine at 0.15), with the
  // peaks held to 0.6 (-4.4 dBFS) at most; in over a few hundredths of a
  // second, the last second fading (the game starts the track again when
  // it ends).
  double sum = 0, peak = 0;
  for (float v : mix) {
    sum += double(v) * v;
    peak = std::max(peak, double(std::fabs(v)));
  }
  const double rms = total ? std::sqrt(sum / double(total)) : 0;
  double gain = rms > 0 ? 0.106 / rms : 0;
  if (peak * gain > 0.6) gain = 0.6 / peak;
  const size_t fade_in = size_t(0.02 * kRate), fade_out = size_t(1.0 * kRate);
  out->resize(total);
  for (size_t i = 0; i < total; i++) {
    double g = gain;
    if (i < fade_in) g *= double(i) / double(fade_in);
    if (i + fade_out > total) g *= double(total - i) / double(fade_out);
    (*out)[i] = int16_t(std::lrint(std::clamp(double(mix[i]) * g, -1.0, 1.0) * 32767.0));
  }
}
