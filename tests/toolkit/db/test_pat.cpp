// Paths as callback data: attaching, per-instance copies that share key
// lists, their release with the instance, and the update that places an
// instance.

#include <gtest/gtest.h>

#include "db_build.h"
#include "db_support.h"
#include "krv_testing.h"
#include "rx_pat_local.h"

using db_test::Build;

namespace {

// The path tests share TwoKeyPath, which puts keys at times 0 and 1 with x at 0 and 10 into list
// 0. Between them x is ten times the time, so expected positions can be read off directly.
class Paths : public ::testing::Test {
 protected:
  void SetUp() override { db_test::Start(); }
  void TearDown() override { db_test::Reset(); }

  static RX_PAT *TwoKeyPath() {
    RX_PAT *p = nullptr;
    RXU_pat_create(&p);
    float times[2] = {0, 1};
    for (int i = 0; i < 2; i++) {
      RX_PII *k = nullptr;
      RXU_pii_create(&k);
      RXU_pii_set_time(k, times[i]);
      RXU_pii_set_value(k, 10.0f * float(i), 0, 0, 0);
      RXU_pat_add_point(p, k, 0);
    }
    return p;
  }
};

// Counts the paths and the holders of the key lists. Attaching keeps the one path, and two
// instances add a copy each, which makes 3 of both. Freeing an instance takes one off each number.
TEST_F(Paths, InstancesGetTheirOwnPathCopiesFreedWithThem) {
  RX_OBD *d = Build("MOVER");
  RX_PAT *path = TwoKeyPath();
  ASSERT_EQ(RXU_pat_attach(path, d), 0);
  EXPECT_EQ(path->in_pass, 0);
  int count = 0;
  RXI_pat_inq_count(&count);
  EXPECT_EQ(count, 1);
  RX_OBI *a = nullptr, *b = nullptr;
  RX_obi_instance(d, &a);
  RX_obi_instance(d, &b);
  RXI_pat_inq_count(&count);
  EXPECT_EQ(count, 3);
  // The callback data of the instance is a list of callbacks, and the path copy is the data of its
  // first entry.
  RX_CBD_REC *la = static_cast<RX_CBD_REC *>(a->cb_data);
  RX_PAT *copy = static_cast<RX_PAT *>(la->first->data);
  EXPECT_NE(copy, path);
  EXPECT_EQ(copy->keys, path->keys);  // key lists are shared
  EXPECT_EQ(path->keys->refs, 3);
  EXPECT_EQ(la->first->callback, RXI_pat_update);
  RX_obi_free(a);
  RXI_pat_inq_count(&count);
  EXPECT_EQ(count, 2);  // the copy left the path list with its instance
  EXPECT_EQ(path->keys->refs, 2);
  // Shutdown order: paths first, then instances; nothing is freed twice.
  RXI_pat_free_all();
  RXI_obd_free_all();
}

TEST_F(Paths, UpdatePlacesTheInstanceAndStopsAtTheEnd) {
  RX_OBD *d = Build("MOVER");
  RX_PAT *path = TwoKeyPath();
  RXU_pat_attach(path, d);
  RX_OBI *o = nullptr;
  RX_obi_instance(d, &o);
  // The instance runs its own copy, so starting or changing the path that was attached would not
  // move it.
  RX_PAT *copy = static_cast<RX_PAT *>(static_cast<RX_CBD_REC *>(o->cb_data)->first->data);
  static int ended = 0;
  ended = 0;
  RXU_pat_set_end_callback(copy, [](RX_PAT *, void *) {
    ended++;
    return 0;
  });
  // Starting at time 0.25 places x at 10 * 0.25 = 2.5.
  RXU_pat_start(copy, 0.25f, 1.0f);
  RXI_obi_run_callbacks();  // first update computes the range, no advance
  float pos[3];
  RX_obi_inq_position(o, pos);
  EXPECT_FLOAT_EQ(pos[0], 2.5f);
  // Time 1.0 is exactly the last key and still places the instance, at x = 10.
  copy->time = 1.0f;
  RXI_pat_update(o, copy);  // frame time 0 in the test: stays at 1.0
  RX_obi_inq_position(o, pos);
  EXPECT_FLOAT_EQ(pos[0], 10.0f);
  // Time 1.5 lies past the last key: the update stops the path, calls the end callback once and
  // does not touch the position.
  copy->time = 1.5f;
  RXI_pat_update(o, copy);
  EXPECT_EQ(copy->running, 0);
  EXPECT_EQ(ended, 1);
  RX_obi_inq_position(o, pos);
  EXPECT_FLOAT_EQ(pos[0], 10.0f);  // left as it was
  EXPECT_EQ(RXI_pat_update(o, reinterpret_cast<RX_PAT *>(pos)), -1);
}

TEST_F(Paths, EqualTimesKeepInsertionOrderAndLinkedPointsAreNotFreed) {
  RX_PAT *p = nullptr;
  RXU_pat_create(&p);
  RX_PII *k[3];
  // The times 1, 0, 1 must come out as k[1], k[0], k[2]: sorted by time, and the later insertion
  // behind the earlier one when times are equal.
  float times[3] = {1, 0, 1};
  for (int i = 0; i < 3; i++) {
    RXU_pii_create(&k[i]);
    RXU_pii_set_time(k[i], times[i]);
    RXU_pat_add_point(p, k[i], 2);
  }
  RX_PatKeyList &l = p->keys->lists[2];
  EXPECT_EQ(l.first, k[1]);
  EXPECT_EQ(l.first->next, k[0]);
  EXPECT_EQ(l.last, k[2]);
  krv_test::CaptureStreams cap;
  // A point still linked into a path cannot be freed, as its neighbours would keep pointing to it.
  // It has to be removed first.
  EXPECT_EQ(RXU_pii_free(k[0]), -1);
  cap.Stop();
  EXPECT_NE(cap.Err().find("A path point can only been freed after it has been removed"),
            std::string::npos);
  RXU_pat_remove_point(p, k[0]);
  EXPECT_EQ(RXU_pii_free(k[0]), 0);
}

// The definition already has an update callback with a block of its own. Attaching a node turns
// the callback data into a list, and the old callback must go on receiving its block, the 42,
// rather than the list. It also keeps its place ahead of the new one.
TEST_F(Paths, ExistingUpdateCallbackAndBlockAreWrapped) {
  RX_OBD *d = Build("W");
  static std::vector<int> seen;
  seen.clear();
  RX_obd_set_update_callback(d, [](RX_OBI *, void *data) {
    seen.push_back(*static_cast<int *>(data));
    return 0;
  });
  RX_obd_set_user_data(d, sizeof(int), nullptr);
  int *block = nullptr;
  RX_obd_inq_user_data(d, nullptr, reinterpret_cast<void **>(&block));
  *block = 42;
  RX_CBN_REC *n = nullptr;
  RX_CBN(&n);
  RXI_cbn_set_callback(n, [](void *, void *) {
    seen.push_back(-1);
    return 0;
  });
  ASSERT_EQ(RXI_cbn_attach(d, n), 0);
  RX_OBI *o = nullptr;
  RX_obi_instance(d, &o);
  RXI_obi_run_callbacks();
  EXPECT_EQ(seen, (std::vector<int>{42, -1}));
  // The dispatcher checks what it is given: the plain integer block is refused instead of being
  // walked as a list.
  EXPECT_EQ(RXI_cbd_dispatch(o, block), -1);  // not a callback list
}

// Here the existing callback has no block to carry over. It still has to be kept when the path
// takes over the callback slot, and it runs once in each of the two passes.
TEST_F(Paths, UpdateCallbackWithoutBlockKeepsRunningAfterPathAttach) {
  RX_OBD *d = Build("W");
  static int runs = 0;
  runs = 0;
  RX_obd_set_update_callback(d, [](RX_OBI *, void *) {
    runs++;
    return 0;
  });
  ASSERT_EQ(RXU_pat_attach(TwoKeyPath(), d), 0);
  RX_OBI *o = nullptr;
  RX_obi_instance(d, &o);
  RXI_obi_run_callbacks();
  RXI_obi_run_callbacks();
  EXPECT_EQ(runs, 2);
}

// The first of two callbacks frees the instance it runs for (only the first
// instance): the second must not run for it, and the list must not be read
// after it was freed; the other instance runs both.
TEST_F(Paths, CallbackThatFreesItsInstanceEndsItsDispatch) {
  RX_OBD *d = Build("DOOMED");
  static RX_OBI *victim = nullptr;
  static int second_runs = 0;
  second_runs = 0;
  RX_CBN_REC *first = nullptr, *second = nullptr;
  RX_CBN(&first);
  RX_CBN(&second);
  RXI_cbn_set_callback(first, [](void *object, void *) {
    if (object == victim) RX_obi_free(victim);
    return 0;
  });
  RXI_cbn_set_callback(second, [](void *, void *) {
    second_runs++;
    return 0;
  });
  // The priority puts this callback behind the first one. If it ran earlier, the count after one
  // pass would be 2 and not 1.
  RXI_cbn_set_priority(second, 1);
  ASSERT_EQ(RXI_cbn_attach(d, first), 0);
  ASSERT_EQ(RXI_cbn_attach(d, second), 0);
  RX_OBI *keep = nullptr;
  RX_obi_instance(d, &victim);
  RX_obi_instance(d, &keep);
  // The address is kept separately because victim is set to null before the second pass.
  RX_OBI *gone = victim;
  RXI_obi_run_callbacks();
  EXPECT_EQ(second_runs, 1);
  EXPECT_EQ(RXI_rec_is_live(gone, RX_TAG_OBI), 0);
  EXPECT_EQ(RXI_rec_is_live(keep, RX_TAG_OBI), 1);
  victim = nullptr;
  RXI_obi_run_callbacks();
  // Only the surviving instance is left in the second pass, so it adds one more run.
  EXPECT_EQ(second_runs, 2);
}

// A path sets only the slots whose key lists hold keys.
TEST_F(Paths, EmptyKeyListsLeaveTheirSlotsAlone) {
  struct Case {
    int list;
    float value[4];
    float position[3];
    float rotation[3];
  } cases[] = {
      {0, {1, 2, 3, 0}, {1, 2, 3}, {0.1f, 0.2f, 0.3f}},
      {1, {0, 0, 0, 1}, {4, 5, 6}, {0, 0, 0}},
  };
  // List 0 drives the position and list 1 the rotation, where the values 0, 0, 0, 1 mean no
  // rotation. The instance starts from a placement unlike the keys, so a slot written by mistake
  // would show.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.list);
    RX_OBD *d = Build(c.list == 0 ? "P0" : "P1");
    RX_PAT *p = nullptr;
    RXU_pat_create(&p);
    // Both keys carry the same value, so the result does not depend on how the path blends between
    // them at time 0.5.
    for (float t : {0.0f, 1.0f}) {
      RX_PII *k = nullptr;
      RXU_pii_create(&k);
      RXU_pii_set_time(k, t);
      RXU_pii_set_value(k, c.value[0], c.value[1], c.value[2], c.value[3]);
      RXU_pat_add_point(p, k, c.list);
    }
    RX_OBI *o = nullptr;
    RX_obi_instance(d, &o);
    RX_obi_set_position(o, 4, 5, 6);
    RX_obi_set_rotation(o, 0.1f, 0.2f, 0.3f);
    RXU_pat_start(p, 0.5f, 1.0f);
    // The path is not attached to anything; the update takes the instance and the path directly.
    ASSERT_EQ(RXI_pat_update(o, p), 0);
    float pos[3], rot[3];
    RX_obi_inq_position(o, pos);
    RX_obi_inq_rotation(o, rot);
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(pos[i], c.position[i], 1e-5f);
      EXPECT_NEAR(rot[i], c.rotation[i], 1e-5f);
    }
  }
}

}  // namespace
