// Object paths: passes, loops and the end callback, the curve against the
// textbook Hermite basis, the short way round, speed and freeze, key files
// from the writer (and hostile ones), the blends.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fe_public.h"
#include "g_math.h"
#include "g_path.h"
#include "game_public.h"
#include "game_start_public.h"
#include "game_test_support.h"
#include "gd_path.h"
#include "gd_write.h"
#include "krv_testing.h"
#include "rx_db_public.h"

namespace {

// Checks path followers by moving one boat instance along timed keys and comparing its pose with
// values worked out separately. The fixture starts the toolkit, makes the boat and zeroes the
// clock globals; a test then adds keys, starts the follower and advances time through Tick, which
// calls UpdatePaths. Results are read back from the boat or from the follower's own fields.
// Followers sit on the global PathFollowers list, so teardown empties it before the toolkit stops.
// Blends and key loading are tested directly, without ticking.
constexpr double kPi = 3.14159265358979323846;

class Paths : public ::testing::Test {
 protected:
  void SetUp() override {
    game_test::StartToolkit();
    RX_OBD *d = nullptr;
    EXPECT_EQ(RX_obd_open("BOAT", &d), 0);
    RX_obd_close(d);
    EXPECT_EQ(RX_obi_instance(d, &boat_), 0);
    // Both clocks start equal, so the first Tick covers exactly its dt.
    GameClock = PreviousGameClock = 0.0f;
    BehaviourFreeze = 0;
    // The counter is static and outlives a test; without this reset, ends from an earlier test
    // would be counted here.
    ends_ = 0;
  }
  void TearDown() override {
    DeleteAllPaths();
    EXPECT_EQ(PathFollowers, nullptr);
    GameClock = PreviousGameClock = 0.0f;
    BehaviourFreeze = 0;
    game_test::StopToolkit();
  }
  static void Tick(float dt) {
    // The old time must be saved before the clock moves: the difference between the two globals is
    // the frame's length.
    PreviousGameClock = GameClock;
    GameClock += dt;
    UpdatePaths();
  }
  static void Key(PathFollower *f, float x, float y, float z, float time, float ry = 0.0f) {
    const float p[3] = {x, y, z}, r[3] = {0.0f, ry, 0.0f};
    // A failed ASSERT here leaves this helper but not the calling test, which goes on with a key
    // missing.
    ASSERT_GT(AddPathKey(f, p, r, time, 0), 0);
  }
  // Followers made here share the one boat, so a test that plays several has them all writing the
  // same pose.
  PathFollower *Follower() {
    PathFollower *f = nullptr;
    EXPECT_EQ(NewPath(&f), 0);
    SetPathObject(f, boat_);
    return f;
  }
  float X() {
    float p[3] = {};
    RX_obi_inq_position(boat_, p);
    return p[0];
  }
  float RotY() {
    float r[3] = {};
    RX_obi_inq_rotation(boat_, r);
    return r[1];
  }
  static int CountEnd(PathFollower *, void *) {
    ends_++;
    return 0;
  }
  RX_OBI *boat_ = nullptr;
  static int ends_;
};
int Paths::ends_;

// Textbook cubic Hermite in double precision: values y0, y1 and tangents
// m0, m1 (per second) over a segment of h seconds, at s = tau / h.
double Hermite(double y0, double y1, double m0, double m1, double h, double tau) {
  // The tangents are per second, so h scales them to the segment. With y 0 to 100, flat tangents,
  // h = 2 and tau = 1.5, s is 0.75 and the result is 100 x (3 x 0.5625 - 2 x 0.421875) = 84.375.
  double s = tau / h, s2 = s * s, s3 = s2 * s;
  return (2 * s3 - 3 * s2 + 1) * y0 + (s3 - 2 * s2 + s) * h * m0 + (-2 * s3 + 3 * s2) * y1 +
         (s3 - s2) * h * m1;
}

TEST_F(Paths, CurveFollowsTheHermiteBasisWithCentralTangents) {
  PathFollower *f = Follower();
  const float x[4] = {0, 10, 30, 35}, t[4] = {0, 1, 3, 4};
  for (int i = 0; i < 4; i++) Key(f, x[i], 0, 0, t[i]);
  SetPathPlaying(f, 1);
  // 38 steps of 0.1 reach about 3.8 s, short of the last key at 4, so the path is still playing at
  // every check.
  for (int step = 0; step < 38; step++) {
    Tick(0.1f);
    float now = 0;
    GetPathPosition(f, &now);
    // The follower's own time is used because summed float steps drift from step x 0.1.
    double time = now;
    int seg = time < 1 ? 0 : time < 3 ? 1 : 2;
    // Central differences inside, 0 at the ends of the path.
    auto tan = [&](int i) -> double {
      if (i == 0 || i == 3) return 0.0;
      return (x[i + 1] - x[i - 1]) / double(t[i + 1] - t[i - 1]);
    };
    double want = Hermite(x[seg], x[seg + 1], tan(seg), tan(seg + 1), t[seg + 1] - t[seg], time - t[seg]);
    ASSERT_NEAR(X(), want, 2e-3) << "t=" << time;
    int index = -1;
    GetPathKeyIndex(f, &index);
    EXPECT_EQ(index, seg);
    if (seg == 1) {
      // The inner tangent at key 1 is (30 - 0) / (3 - 0) = 10. The reported speed keeps that value
      // for the whole segment, although the curve's slope is heading for 25 / 3 at key 2.
      EXPECT_NEAR(GetPathSpeed(f, nullptr), tan(1), 1e-4);
    }
  }
}

TEST_F(Paths, ThreeLoopsEndOnceAndEachPassStartsAtTheFirstKey) {
  PathFollower *f = Follower();
  Key(f, 5, 0, 0, 0);
  Key(f, 15, 0, 0, 1);
  Key(f, 25, 0, 0, 2);
  SetPathLoop(f, 3);
  SetPathCallback(f, CountEnd);
  SetPathPlaying(f, 1);
  int passes_started = 0;
  // Three passes of 2 s need about 24 ticks; the many left over would expose a second end
  // callback.
  for (int step = 0; step < 100; step++) {
    Tick(0.25f);
    float pos = 0;
    GetPathPosition(f, &pos);
    // Quarter seconds are exact in binary, so comparing with 0 is reliable. The first pass is not
    // seen here, as the first reading comes after a tick, at 0.25.
    if (pos == 0.0f && ends_ == 0) {
      passes_started++;
      EXPECT_FLOAT_EQ(X(), 5.0f) << "a new pass stands at the first key";
    }
  }
  EXPECT_EQ(passes_started, 2);  // the second and third passes
  EXPECT_EQ(ends_, 1);
  EXPECT_EQ(f->Loops, 0);
  // It keeps its last pose and is left alone.
  float x = X();
  Tick(1.0f);
  EXPECT_EQ(X(), x);
  EXPECT_EQ(ends_, 1);
  // Started again it runs one pass.
  SetPathPlaying(f, 1);
  // The finished follower had 0 loops left; starting it raises that to 1.
  EXPECT_EQ(f->Loops, 1);
  for (int step = 0; step < 20; step++) Tick(0.25f);
  EXPECT_EQ(ends_, 2);
}

TEST_F(Paths, AnglesTakeTheShortWayAcrossPi) {
  PathFollower *f = Follower();
  const float a = float(350 * kPi / 180), b = float(10 * kPi / 180);
  Key(f, 0, 0, 0, 0, a);
  Key(f, 0, 0, 0, 2, b);
  SetPathPlaying(f, 1);
  for (int step = 0; step < 19; step++) {
    Tick(0.1f);
    // Always within the 20 degrees through 0 (360), never through 180.
    double deg = std::fmod(RotY() * 180 / kPi + 720.0, 360.0);
    // The 0.01 degree margins allow for float rounding at both ends of the arc.
    EXPECT_TRUE(deg >= 349.99 || deg <= 10.01) << deg;
  }
  // At the middle the boat points along 0 degrees.
  f->Time = 0.9f;
  Tick(0.1f);
  // The angle may come out near 0 or near a full turn; remainder folds both to 0.
  EXPECT_NEAR(std::remainder(RotY(), 2 * kPi), 0.0, 1e-5);
  EXPECT_NEAR(AngleDelta(a, b), 20 * kPi / 180, 1e-6);
  EXPECT_NEAR(AngleDelta(b, a), -20 * kPi / 180, 1e-6);
  EXPECT_FLOAT_EQ(AngleDelta(0.5f, 1.5f), 1.0f);
}

TEST_F(Paths, HalfSpeedTakesTwiceAsLongAndFreezeHolds) {
  PathFollower *fast = Follower();
  Key(fast, 0, 0, 0, 0);
  Key(fast, 100, 0, 0, 2);
  SetPathSpeed(fast, 0.5f);
  SetPathPlaying(fast, 1);
  // 2 s of clock at speed 0.5 give 1 s of path time.
  Tick(2.0f);  // path time 1 of 2: the middle
  EXPECT_NEAR(X(), 50.0f, 1e-3);
  BehaviourFreeze = 1;
  // The clock still advances during the freeze, but path time stays at 1.
  Tick(1.0f);
  EXPECT_NEAR(X(), 50.0f, 1e-3);
  float pos = 0;
  GetPathPosition(fast, &pos);
  EXPECT_FLOAT_EQ(pos, 1.0f);
  BehaviourFreeze = 0;
  Tick(1.0f);
  // Path time is now 1.5, not 2: the frozen second is not made up later.
  EXPECT_NEAR(X(), Hermite(0, 100, 0, 0, 2, 1.5), 1e-3);
}

TEST_F(Paths, FollowersThatCannotMoveAreSkipped) {
  // The keys below start at x = 100, so an x still at 7 proves that the boat was not moved.
  RX_obi_set_position(boat_, 7, 8, 9);
  // Each case lacks one thing needed to move: a second key, an object, or a remaining pass.
  struct Case {
    int keys;
    bool object;
    int loops;
  } cases[] = {{1, true, 1}, {3, false, 1}, {3, true, 0}};
  for (const Case &c : cases) {
    PathFollower *f = nullptr;
    NewPath(&f);
    if (c.object) SetPathObject(f, boat_);
    for (int i = 0; i < c.keys; i++) Key(f, float(100 + i), 0, 0, float(i));
    SetPathPlaying(f, 1);
    f->Loops = c.loops;  // after the start, which would make 0 a 1
    Tick(0.5f);
    EXPECT_FLOAT_EQ(X(), 7.0f) << c.keys << c.object << c.loops;
    DeletePath(f);
  }
  // An object that has gone is no object.
  PathFollower *f = Follower();
  Key(f, 1, 0, 0, 0);
  Key(f, 2, 0, 0, 1);
  SetPathPlaying(f, 1);
  RX_obi_free(boat_);
  Tick(0.5f);
  // Starting from a non-null pointer shows that the call itself writes the null.
  RX_OBI *o = boat_;
  GetPathObject(f, &o);
  EXPECT_EQ(o, nullptr);
  float d = -1;
  EXPECT_EQ(PathObjectDistance(f, TempVector(0, 0, 0), &d), -1);
}

// An end callback deletes its own follower and the next one on the list.
int DeleteSelfAndNext(PathFollower *f, void *) {
  // Next has to be read before DeletePath, since f must not be used afterwards.
  PathFollower *next = f->Next;
  DeletePath(f);
  if (next) DeletePath(next);
  return 0;
}

TEST_F(Paths, EndCallbackMayDeleteFollowers) {
  PathFollower *older = Follower();
  Key(older, 0, 0, 0, 0);
  Key(older, 1, 0, 0, 1);
  SetPathPlaying(older, 1);
  PathFollower *newer = Follower();  // first on the list
  Key(newer, 0, 0, 0, 0);
  Key(newer, 1, 0, 0, 0.5f);
  SetPathCallback(newer, DeleteSelfAndNext);
  SetPathPlaying(newer, 1);
  // This passes the newer path's end at 0.5 but not the older one's at 1. The callback empties the
  // list while UpdatePaths is walking it, so the walk must not go on through a deleted follower.
  Tick(0.75f);
  EXPECT_EQ(PathFollowers, nullptr);
}

TEST_F(Paths, NamesKeysAndDistances) {
  // A non-null marker that is compared but never dereferenced: searching an empty list must
  // overwrite it with null.
  PathFollower *none = reinterpret_cast<PathFollower *>(&ends_);
  FindPath("A", &none);
  EXPECT_EQ(none, nullptr);  // empty list
  PathFollower *a = Follower(), *b = Follower(), *c = Follower();
  SetPathName(a, "SHIP01");
  SetPathName(b, "SHIP01");
  SetPathName(c, "LONGNAME99");
  // Names are cut to seven characters, and a lookup has to use the cut form.
  EXPECT_STREQ(c->Name, "LONGNAM");
  PathFollower *found = nullptr;
  FindPath("SHIP01", &found);
  EXPECT_EQ(found, a);  // the oldest
  FindPath("LONGNAM", &found);
  EXPECT_EQ(found, c);
  FindPath("NONE", &found);
  EXPECT_EQ(found, c);  // left as it was
  // Room: 20 keys at first, 20 more once fewer than three are left.
  for (int i = 0; i < 18; i++) Key(a, 0, 0, 0, float(i));
  // Room is checked before adding: the 18th key still found three free slots, while the 19th finds
  // two and triggers the growth.
  EXPECT_EQ(a->Capacity, 20);
  Key(a, 0, 0, 0, 18);
  EXPECT_EQ(a->Capacity, 40);
  EXPECT_EQ(a->Count, 19);
  const float bad[3] = {0, NAN, 0};
  EXPECT_EQ(AddPathKey(a, bad, bad, 1, 0), -1);
  EXPECT_EQ(a->Count, 19);
  // Distances from a boat at (10, 0, 0) facing +x (90 degrees about y).
  RX_obi_set_position(boat_, 10, 0, 0);
  RX_obi_set_rotation(boat_, 0, float(kPi / 2), 0);
  float d = 0;
  ASSERT_EQ(PathObjectAxisDistance(b, TempVector(13, 4, 5), &d), 0);
  EXPECT_NEAR(d, 3.0f, 1e-5);
  RX_obi_set_rotation(boat_, float(kPi / 2), 0, 0);  // pitched to face down
  PathObjectAxisDistance(b, TempVector(13, 4, 5), &d);
  // The offset from the boat is (3, 4, 5). Facing down, its component along the nose is -4, so the
  // expected 4 shows that the distance is unsigned.
  EXPECT_NEAR(d, 4.0f, 1e-5);
  PathObjectDistance(b, TempVector(13, 4, 5), &d);
  EXPECT_FLOAT_EQ(d, FastDistance3(3, 4, 5));
  // The address is that of a local variable, so DeletePath must look it up on the list before
  // reading anything through it.
  EXPECT_EQ(DeletePath(reinterpret_cast<PathFollower *>(&found)), -1);  // not on the list
}

TEST(PathBlends, ValuesAndHermiteEnds) {
  EXPECT_FLOAT_EQ(Lerp(2, 6, 0.25f), 3.0f);
  EXPECT_NEAR(CosineBlend(2, 6, 0.5f), 4.0f, 1e-6);
  EXPECT_NEAR(CosineBlend(2, 6, 0.0f), 2.0f, 1e-6);
  EXPECT_NEAR(CosineBlend(2, 6, 1.0f), 6.0f, 1e-6);
  // The weight at 0.5 is 0.6 x 0.25 + 0.4 x 0.125 = 0.2, hence 10 + 0.2 x 10 = 12.
  EXPECT_NEAR(EaseBlend(10, 20, 0.5f), 12.0f, 1e-5);
  EXPECT_NEAR(EaseBlend2(10, 20, 0.5f), 16.25f, 1e-5);
  for (float t : {0.1f, 0.3f, 0.9f}) {
    EXPECT_NEAR(EaseBlend(0, 1, t), 0.6 * t * t + 0.4 * t * t * t, 1e-6);
    EXPECT_NEAR(EaseBlend2(0, 1, t), t + t * t - t * t * t, 1e-6);
  }
  HermiteSegment s{};
  for (int c = 0; c < 3; c++) {
    s.P0[c] = 1.1f * float(c + 1);
    s.P1[c] = -3.3f * float(c + 1);
    s.R0[c] = 0.3f;
    s.R1[c] = 3.0f;
    s.V0[c] = 5;
    s.V1[c] = -7;
    s.W0[c] = s.W1[c] = 1;
  }
  // Zero, negative and NaN inputs must all give the start key bit for bit, which is why memcmp is
  // used instead of a tolerance.
  for (float u : {0.0f, -0.5f, NAN}) {
    HermiteStep(&s, u);
    EXPECT_EQ(0, std::memcmp(s.Position, s.P0, sizeof s.P0)) << u;
    EXPECT_EQ(0, std::memcmp(s.Angles, s.R0, sizeof s.R0)) << u;
  }
  // Inputs past 1 are held at the end key, also without rounding.
  for (float u : {1.0f, 2.0f}) {
    HermiteStep(&s, u);
    EXPECT_EQ(0, std::memcmp(s.Position, s.P1, sizeof s.P1)) << u;
    EXPECT_EQ(0, std::memcmp(s.Angles, s.R1, sizeof s.R1)) << u;
  }
  HermiteStep(&s, 0.4f);
  EXPECT_NEAR(s.Position[1], Hermite(2.2, -6.6, 5, -7, 1, 0.4), 1e-5);
  EXPECT_NEAR(s.Angles[0], Hermite(0.3, 3.0, 1, 1, 1, 0.4), 1e-5);
}

// ---------------------------------------------------------------------------
// Key files
// ---------------------------------------------------------------------------

TEST_F(Paths, KeyFilesRoundTripAndHostileFilesAddNothing) {
  krv_test::ScratchDir dir;
  std::vector<GD_PathKey> keys;
  for (int i = 0; i < 25; i++)
    keys.push_back({{float(i), float(i * i) * 0.5f, -float(i)}, {0.1f * float(i), -0.2f, 3.0f}, 0.25f * float(i)});
  std::vector<uint8_t> file;
  ASSERT_EQ(GD_write_mmm(keys.data(), int(keys.size()), &file), 0);
  const std::string path = dir.File("watsgl01.mmm");
  ASSERT_EQ(GD_save(path.c_str(), file), 0);
  PathFollower *f = Follower();
  Key(f, -5, -5, -5, 0);  // a key already there stays first
  ASSERT_EQ(LoadPathKeys(f, path.c_str()), 25);
  ASSERT_EQ(f->Count, 26);
  // 26 keys plus the three spare slots that the growth rule keeps.
  EXPECT_GE(f->Capacity, 29);
  for (int i = 0; i < 25; i++) {
    const PathKey &k = f->Keys[i + 1];
    EXPECT_EQ(0, std::memcmp(k.Position, keys[size_t(i)].position, sizeof k.Position)) << i;
    EXPECT_EQ(0, std::memcmp(k.Angles, keys[size_t(i)].angles, sizeof k.Angles)) << i;
    EXPECT_EQ(k.Time, keys[size_t(i)].time);
    EXPECT_EQ(k.User, 0u);
  }
  // Hostile files: a clear message and not one key more.
  auto with = [&](size_t offset, const std::vector<uint8_t> &bytes) {
    // Patches a copy, so the good file stays usable for later cases. The offset plus the patch
    // must fit inside the file, as memcpy does not extend it.
    std::vector<uint8_t> v = file;
    std::memcpy(v.data() + offset, bytes.data(), bytes.size());
    return v;
  };
  // A key takes 28 bytes after an 8-byte header, with its time at byte 24. Putting 0.1 into key 4,
  // whose time was 1.0, places it before key 3 at 0.75.
  const float nan = NAN, back = 0.1f;
  std::vector<uint8_t> nan_bytes(4), back_bytes(4);
  std::memcpy(nan_bytes.data(), &nan, 4);
  std::memcpy(back_bytes.data(), &back, 4);
  struct Case {
    const char *what;
    std::vector<uint8_t> bytes;
    const char *message;
  } cases[] = {
      {"short header", {0, 0, 0, 0, 1}, "header"},
      {"NaN", with(8 + 28 * 3 + 4, nan_bytes), "not a finite number"},
      {"backwards", with(8 + 28 * 4 + 24, back_bytes), "go backwards"},
      {"missing", {}, "cannot be read"},
  };
  for (const Case &c : cases) {
    std::string p = dir.File(std::string("bad") + std::to_string(&c - cases) + ".mmm");
    if (std::string(c.what) != "missing") {
      ASSERT_EQ(GD_save(p.c_str(), c.bytes), 0);
    }
    krv_test::CaptureStreams capture;
    EXPECT_EQ(LoadPathKeys(f, p.c_str()), -1) << c.what;
    capture.Stop();
    EXPECT_NE(capture.Err().find(c.message), std::string::npos) << c.what << ": " << capture.Err();
    // Loading is all or nothing here: in the NaN file keys 0 to 2 are good, yet none of them is
    // added.
    EXPECT_EQ(f->Count, 26) << c.what;
  }
  // A count past the end gives the keys that lie wholly in the file.
  struct Short {
    const char *what;
    std::vector<uint8_t> bytes;
    int keys;
  } shorts[] = {
      {"one byte short", std::vector<uint8_t>(file.begin(), file.end() - 1), 24},
      {"huge count", with(4, {0xFF, 0xFF, 0xFF, 0xFF}), 25},
      {"header only, count 25", std::vector<uint8_t>(file.begin(), file.begin() + 8), 0},
  };
  for (const Short &c : shorts) {
    PathFollower *g = Follower();
    krv_test::CaptureStreams capture;
    EXPECT_EQ(LoadPathKeysBuffer(g, c.bytes.data(), c.bytes.size(), c.what), c.keys) << c.what;
    capture.Stop();
    EXPECT_NE(capture.Err().find("runs past its end"), std::string::npos) << c.what;
    ASSERT_EQ(g->Count, c.keys) << c.what;
    for (int i = 0; i < c.keys; i++) EXPECT_EQ(g->Keys[i].Time, keys[size_t(i)].time) << c.what;
  }
  // Extra bytes after the last key are not keys.
  std::vector<uint8_t> longer = file;
  // 27 bytes is one short of a whole key.
  longer.insert(longer.end(), 27, 0x41);
  EXPECT_EQ(LoadPathKeysBuffer(f, longer.data(), longer.size(), "longer"), 25);
  // 26 + 25 keys. The new ones start again at time 0 after a key at 6, so the check for times
  // going backwards does not cover the join with keys already present.
  EXPECT_EQ(f->Count, 51);
}

}  // namespace
