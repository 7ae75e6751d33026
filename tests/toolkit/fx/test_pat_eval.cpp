// Paths: interpolation at known times, the end modes under the frame clock,
// loop wraps, rotation continuity, paths attached to definitions and their
// per-instance copies, callback order, point pairs and removal from shared
// key lists.

#include <vector>

#include "fx_support.h"
#include "rx_db_public.h"
#include "rx_pat_local.h"

namespace {

// Checks keyed paths by sampling them in two ways. Most tests build a path from (time, value) keys
// with the fixture's helpers, start it at a chosen time and update it directly, so the clock plays
// no part in the result. The tests of end modes, speed and attached paths start it once and then
// run whole frames, where the first frame after a start only works out the range and later ones
// advance time by frame time times speed. Keys are linked into a path rather than copied, and
// tests rely on this to inspect or change them in place.
class PathEval : public FxTest {
 protected:
  // A path with keys (time, x) in list `list`.
  static RX_PAT *MakePath(const std::vector<std::pair<float, float>> &keys, int list = 0) {
    RX_PAT *p = nullptr;
    RXU_pat_create(&p);
    for (auto [t, x] : keys) AddKey(p, list, t, x);
    return p;
  }
  static RX_PII *AddKey(RX_PAT *p, int list, float t, float x) {
    RX_PII *k = nullptr;
    RXU_pii_create(&k);
    RXU_pii_set_time(k, t);
    RXU_pii_set_value(k, x, 0, 0, 1);
    EXPECT_EQ(RXU_pat_add_point(p, k, list), 0);
    return k;
  }
  // The value of list 0 at time t (the clock stands still: frame time 0).
  static float At(RX_PAT *p, float t, int list = 0) {
    // Restarting on each call makes samples independent of each other and of their order, but it
    // also discards whatever time the path had reached.
    RXU_pat_start(p, t, 1.0f);
    EXPECT_EQ(RXI_pat_update(nullptr, p), 0);
    float v[4];
    RXU_pat_inq_value(p, list, v);
    return v[0];
  }
};

struct InterpCase {
  const char *what;
  int mode;
  float tension[2], continuity[2], bias[2];  // of keys 0 and 1
  float time;
  float expected;
};

// The expected values can be worked by hand. Quadratic is 10t² through the three keys, so 2.5 at
// 0.5. The spline's midpoint is 5 + (m0 - m1) / 8: slopes 10 and 20 give 3.75, bias 1 lowers m1 to
// 10 and gives 5, continuity 1 raises it to 30 and gives 2.5. Full tension zeroes both slopes,
// leaving 10(3u² - 2u³), or 1.5625 at 0.25.
TEST_F(PathEval, InterpolationAtKnownTimes) {
  // Keys at 0, 1, 2 with values 0, 10, 40.
  const InterpCase cases[] = {
      {"linear", 1, {0, 0}, {0, 0}, {0, 0}, 0.25f, 2.5f},
      {"linear second segment", 0, {0, 0}, {0, 0}, {0, 0}, 1.5f, 25.0f},
      {"linear at a key", 1, {0, 0}, {0, 0}, {0, 0}, 1.0f, 10.0f},
      {"quadratic", 2, {0, 0}, {0, 0}, {0, 0}, 0.5f, 2.5f},
      {"quadratic without a third key is linear", 2, {0, 0}, {0, 0}, {0, 0}, 1.5f, 25.0f},
      {"spline", 3, {0, 0}, {0, 0}, {0, 0}, 0.5f, 3.75f},
      {"spline full tension", 3, {1, 1}, {0, 0}, {0, 0}, 0.25f, 1.5625f},
      {"spline bias", 3, {0, 0}, {0, 0}, {1, 1}, 0.5f, 5.0f},
      {"spline continuity", 3, {0, 0}, {0, 1}, {0, 0}, 0.5f, 2.5f},
      {"before the first key", 3, {0, 0}, {0, 0}, {0, 0}, -1.0f, 0.0f},
  };
  for (const InterpCase &c : cases) {
    SCOPED_TRACE(c.what);
    RX_PAT *p = MakePath({{0, 0}, {1, 10}, {2, 40}});
    RXU_pat_set_mode(p, c.mode);
    RX_PII *k = p->keys->lists[0].first;
    // Only keys 0 and 1 are set; the third keeps the spline settings it was created with.
    for (int i = 0; i < 2; i++, k = k->next)
      RXU_pii_set_spline(k, &c.tension[i], &c.continuity[i], &c.bias[i]);
    EXPECT_NEAR(At(p, c.time), c.expected, 1e-5f);
    RXI_pat_delete(p);
  }
}

TEST_F(PathEval, EndModesUnderTheFrameClock) {
  struct EndCase {
    int end_mode;
    std::vector<float> expected;  // x after each frame of 0.25 s
    int running_after;
    int end_calls;
  };
  // The first value repeats the start because that frame does not advance. Time 1 is reached on
  // the fifth frame and still shows the last key. The loop then restarts at exactly 0: the 0.25 s
  // past the end is dropped, otherwise the sixth value would be 2.5.
  const EndCase cases[] = {
      {0, {0, 2.5f, 5, 7.5f, 10, 10, 10}, 0, 1},     // play once: stops, slots kept
      {1, {0, 2.5f, 5, 7.5f, 10, 0, 2.5f}, 1, 0},    // loop: back to the start
      {2, {0, 2.5f, 5, 7.5f, 10, 12.5f, 15}, 1, 0},  // extrapolate: the line goes on
  };
  // Static because the callback is a plain function pointer, so its lambda cannot capture a local;
  // hence the reset for each case.
  static int end_calls;
  for (const EndCase &c : cases) {
    SCOPED_TRACE(c.end_mode);
    end_calls = 0;
    RX_PAT *p = MakePath({{0, 0}, {1, 10}});
    RXU_pat_set_end_mode(p, c.end_mode);
    RXU_pat_set_end_callback(p, [](RX_PAT *, void *) {
      end_calls++;
      return 0;
    });
    RXU_pat_start(p, 0.0f, 1.0f);
    for (float want : c.expected) {
      Frame(0.25);
      float v[4];
      RXU_pat_inq_value(p, 0, v);
      EXPECT_NEAR(v[0], want, 1e-4f);
    }
    int running = -1;
    RXU_pat_inq_running(p, &running);
    EXPECT_EQ(running, c.running_after);
    EXPECT_EQ(end_calls, c.end_calls);
    RXI_pat_delete(p);
  }
}

TEST_F(PathEval, PassSwitchAndSpeed) {
  RX_PAT *p = MakePath({{0, 0}, {4, 40}});
  RXU_pat_start(p, 0.0f, 2.0f);
  Frame(0.5);  // range computed, no advance
  // 0.5 s at speed 2 moves the path's time by 1.
  Frame(0.5);
  float t = 0;
  RXU_pat_inq_time(p, &t);
  EXPECT_FLOAT_EQ(t, 1.0f);
  RXU_pat_set_pass_state(0);
  Frame(0.5);
  RXU_pat_inq_time(p, &t);
  EXPECT_FLOAT_EQ(t, 1.0f);
  // The switch for all paths goes back on first, so the last check depends on this path's own flag
  // alone.
  RXU_pat_set_pass_state(1);
  RXU_pat_set_in_pass(p, 0);
  Frame(0.5);
  RXU_pat_inq_time(p, &t);
  EXPECT_FLOAT_EQ(t, 1.0f);
}

TEST_F(PathEval, LoopWrapIsTimedOverTheLoopPeriod) {
  // List 0 ends at 1 while the path runs to 2: between its last key and the
  // end it heads back to its first key, reached when the loop restarts.
  RX_PAT *p = MakePath({{0, 0}, {1, 10}});
  // List 2 is never sampled; its keys only stretch the path's range to 0..2.
  AddKey(p, 2, 0, 0);
  AddKey(p, 2, 2, 20);
  RXU_pat_set_end_mode(p, 1);
  // Halfway between 10 at time 1 and the first key's 0, due at time 2.
  EXPECT_NEAR(At(p, 1.5f), 5.0f, 1e-5f);
  EXPECT_NEAR(At(p, 2.0f), 0.0f, 1e-5f);
  // A list that starts late wraps from its last key one period earlier.
  RX_PAT *q = MakePath({{1, 10}, {2, 20}});
  AddKey(q, 2, 0, 0);
  RXU_pat_set_end_mode(q, 1);
  // The last key, 20 at 2, counts as 20 at 0 with a period of 2; halfway to 10 at 1 is 15.
  EXPECT_NEAR(At(q, 0.5f), 15.0f, 1e-5f);
}

TEST_F(PathEval, OppositeRotationKeysAreMadeContinuous) {
  RX_PAT *p = nullptr;
  RXU_pat_create(&p);
  RX_PII *a = nullptr, *b = nullptr;
  RXU_pii_create(&a);
  RXU_pii_create(&b);
  RXU_pii_set_value(a, 0, 0, 0, 1);
  RXU_pii_set_time(b, 1);
  RXU_pii_set_value(b, 0, 0, 0, -1);
  RXU_pat_add_point(p, a, 1);
  RXU_pat_add_point(p, b, 1);
  // Halfway is the telling time: blending w = 1 with w = -1 unchanged would give a zero
  // quaternion. Both stand for the same rotation, so the update negates the later key itself.
  RXU_pat_start(p, 0.5f, 1.0f);
  RXI_pat_update(nullptr, p);
  EXPECT_FLOAT_EQ(b->value[3], 1.0f);
  float q[4];
  RXU_pat_inq_value(p, 1, q);
  EXPECT_NEAR(q[3], 1.0f, 1e-6f);
}

TEST_F(PathEval, AttachedPathsMoveEachInstanceOnItsOwnClock) {
  RX_OBD *d = nullptr;
  RX_obd_create(&d);
  RX_obd_close(d);
  RX_PAT *path = MakePath({{0, 0}, {2, 20}});
  RXU_pat_start(path, 0.0f, 1.0f);
  ASSERT_EQ(RXU_pat_attach(path, d), 0);
  RX_OBI *a = nullptr, *b = nullptr;
  RX_obi_instance(d, &a);
  RX_obi_instance(d, &b);
  // Each instance holds its own copy of the path as callback data. Taking the first node works
  // because nothing else has been hooked to this instance.
  RX_PAT *copy_b = static_cast<RX_PAT *>(static_cast<RX_CBD_REC *>(b->cb_data)->first->data);
  RXU_pat_set_speed(copy_b, 2.0f);
  // Three frames advance twice, 0.5 s in all. At 10 units per second of path time, a reaches 5 and
  // b, at double speed, 10.
  Frame(0.25);
  Frame(0.25);
  Frame(0.25);
  float pa[3], pb[3];
  RX_obi_inq_position(a, pa);
  RX_obi_inq_position(b, pb);
  EXPECT_NEAR(pa[0], 5.0f, 1e-4f);
  EXPECT_NEAR(pb[0], 10.0f, 1e-4f);
  float t = -1;
  RXU_pat_inq_time(path, &t);
  EXPECT_FLOAT_EQ(t, 0.0f);  // the definition's own path is out of the pass
}

TEST_F(PathEval, CallbackListRunsByPriorityThenInsertionOrder) {
  static std::vector<int> order;
  order.clear();
  RX_CBD_REC *list = nullptr;
  RX_CBD(&list);
  int tags[3] = {1, 2, 3};
  int prio[3] = {5, 0, 5};
  for (int i = 0; i < 3; i++) {
    RX_CBN_REC *n = nullptr;
    RX_CBN(&n);
    RXI_cbn_set_callback(n, [](void *, void *data) {
      order.push_back(*static_cast<int *>(data));
      return 0;
    });
    RXI_cbn_set_data(n, sizeof(int), &tags[i]);
    RXI_cbn_set_priority(n, prio[i]);
    RXI_cbd_insert(list, n);
  }
  EXPECT_EQ(RXI_cbd_dispatch(nullptr, list), 0);
  // Lower numbers run first, and the two entries of priority 5 keep their insertion order.
  EXPECT_EQ(order, (std::vector<int>{2, 1, 3}));
  EXPECT_EQ(RXI_cbd_dispatch(nullptr, &tags[0]), -1);
  RXI_cbd_free(list);
}

TEST_F(PathEval, PairsAreRemovedBeforeTheyAreFreed) {
  RX_PAT *p = MakePath({{0, 0}, {3, 30}});
  RX_POI *pair = nullptr;
  RXU_poi_create(&pair);
  RX_PII *a = nullptr, *b = nullptr;
  RXU_poi_inq_point(pair, 0, &a);
  RXU_poi_inq_point(pair, 1, &b);
  RXU_pii_set_time(a, 1);
  RXU_pii_set_value(a, 100, 0, 0, 1);
  RXU_pii_set_time(b, 2);
  // The pair's first point goes to list 0 and its second to list 2.
  ASSERT_EQ(RXU_pat_add_pair(p, pair, 0, 2), 0);
  EXPECT_EQ(RXU_pat_add_pair(p, pair, 0, 2), -1);  // already linked
  EXPECT_NEAR(At(p, 1.0f), 100.0f, 1e-5f);
  krv_test::CaptureStreams cap;
  EXPECT_EQ(RXU_poi_free(pair), -1);
  cap.Stop();
  EXPECT_NE(cap.Err().find("A path point can only been freed after it has been removed"),
            std::string::npos);
  EXPECT_EQ(RXU_pat_remove_pair(p, pair), 0);
  EXPECT_EQ(p->keys->lists[0].first->next, p->keys->lists[0].last);
  EXPECT_EQ(p->keys->lists[2].first, nullptr);
  // With the key of 100 gone, the line from 0 at 0 to 30 at 3 gives 10 again.
  EXPECT_NEAR(At(p, 1.0f), 10.0f, 1e-5f);
  EXPECT_EQ(RXU_poi_free(pair), 0);
  EXPECT_EQ(RXU_poi_free(pair), -1);  // gone
}

TEST_F(PathEval, RemovalFromSharedListsLeavesTheOtherPathsTheirKeys) {
  RX_PAT *p = MakePath({{0, 0}, {1, 10}, {2, 40}});
  RX_PII *middle = p->keys->lists[0].first->next;
  RX_POI *pair = nullptr;
  RXU_poi_create(&pair);
  RX_PII *a = nullptr;
  RXU_poi_inq_point(pair, 0, &a);
  RXU_pii_set_time(a, 3);
  // Both points go into the same list, so it holds five keys and removing the pair must take out
  // two.
  RXU_pat_add_pair(p, pair, 0, 0);
  RX_PAT *copy = nullptr;
  ASSERT_EQ(RXI_pat_copy(p, &copy), 0);
  EXPECT_EQ(copy->keys, p->keys);
  EXPECT_EQ(p->keys->refs, 2);
  // Copies share one counted set of keys until one of them is edited. The removal gives the copy a
  // set of its own first and drops the original's count back to 1.
  RXU_pat_remove_point(copy, middle);
  EXPECT_NE(copy->keys, p->keys);
  EXPECT_EQ(p->keys->refs, 1);
  bool kept = false;  // the original keeps it
  for (RX_PII *k = p->keys->lists[0].first; k; k = k->next) kept = kept || k == middle;
  EXPECT_TRUE(kept);
  EXPECT_NEAR(At(copy, 1.0f), 20.0f, 1e-5f);          // 0 at 0 to 40 at 2
  EXPECT_NEAR(At(p, 1.0f), 10.0f, 1e-5f);
  RX_PAT *copy2 = nullptr;
  RXI_pat_copy(p, &copy2);
  // The pair is still found through a copy, although it was added to the original.
  EXPECT_EQ(RXU_pat_remove_pair(copy2, pair), 0);
  int n = 0;
  for (RX_PII *k = copy2->keys->lists[0].first; k; k = k->next) n++;
  EXPECT_EQ(n, 3);
  n = 0;
  for (RX_PII *k = p->keys->lists[0].first; k; k = k->next) n++;
  EXPECT_EQ(n, 5);
}

TEST_F(PathEval, BadArgumentsAreRefused) {
  RX_PAT *p = MakePath({{0, 0}});
  RX_PII *k = nullptr;
  RXU_pii_create(&k);
  EXPECT_EQ(RXU_pat_add_point(p, k, 13), -1);
  EXPECT_EQ(RXU_pat_add_point(p, k, -1), -1);
  EXPECT_EQ(RXU_pat_add_point(p, nullptr, 0), -1);
  EXPECT_EQ(RXU_pat_set_mode(p, 7), -1);
  float v[4] = {9, 9, 9, 9};
  EXPECT_EQ(RXU_pat_inq_value(p, 13, v), -1);
  // A refused inquiry still clears the output, so callers read 0 and not stale data.
  EXPECT_EQ(v[0], 0.0f);
  int word = 0;
  EXPECT_EQ(RXU_pat_set_name(reinterpret_cast<RX_PAT *>(&word), "x"), -1);
  EXPECT_EQ(RXI_pat_update(nullptr, &word), -1);
  RX_PAT *empty = nullptr;
  RXU_pat_create(&empty);
  EXPECT_EQ(RXI_pat_update(nullptr, empty), -1);  // no key lists
  EXPECT_EQ(RXU_pat_remove_point(p, k), 0);       // not in the path: nothing
  // The key was never linked, since each add above was refused, so freeing it is allowed.
  EXPECT_EQ(RXU_pii_free(k), 0);
}

// Zero tension, continuity and bias with evenly spaced keys: between inner
// keys the spline is the Catmull-Rom curve through them.
TEST_F(PathEval, ZeroTcbSplineIsCatmullRom) {
  const float values[6] = {0.0f, 10.0f, -5.0f, 20.0f, 22.0f, -8.0f};
  // Two spacings show that the slopes scale with the key interval: the curve depends on u alone.
  for (float spacing : {1.0f, 0.25f}) {
    SCOPED_TRACE(spacing);
    RX_PAT *p = nullptr;
    RXU_pat_create(&p);
    for (int i = 0; i < 6; i++) AddKey(p, 0, 3.0f + spacing * float(i), values[i]);
    RXU_pat_set_mode(p, 3);
    // Segments 1 to 3 have a neighbour key on both sides, which the four-point formula needs; the
    // end segments do not.
    for (int seg = 1; seg <= 3; seg++)
      for (double u : {0.0, 0.1, 0.35, 0.5, 0.8, 0.95}) {
        double p0 = values[seg - 1], p1 = values[seg], p2 = values[seg + 1], p3 = values[seg + 2];
        // For segment 1 at u = 0.5 this is 0.5 (20 - 2.5 - 22.5 + 8.125) = 1.5625.
        double want = 0.5 * (2 * p1 + (-p0 + p2) * u + (2 * p0 - 5 * p1 + 4 * p2 - p3) * u * u +
                             (-p0 + 3 * p1 - 3 * p2 + p3) * u * u * u);
        float t = 3.0f + spacing * (float(seg) + float(u));
        EXPECT_NEAR(At(p, t), want, 2e-4) << "segment " << seg << " u " << u;
      }
    RXI_pat_delete(p);
  }
}

}  // namespace
