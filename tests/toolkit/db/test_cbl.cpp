// The per-frame callback list: tree order, state, and callbacks that free,
// detach or make instances while the walk runs.

#include <gtest/gtest.h>

#include <algorithm>

#include "db_build.h"
#include "db_support.h"
#include "rx_rec_local.h"

using db_test::Build;
using db_test::Instance;

namespace {

std::vector<std::string> ran;

int Record(RX_OBI *obi, void *) {
  ran.push_back(obi->name);
  return 0;
}

class Callbacks : public ::testing::Test {
 protected:
  void SetUp() override {
    db_test::Start();
    ran.clear();
  }
  void TearDown() override { db_test::Reset(); }

  std::vector<std::string> Frame() {
    ran.clear();
    RXI_obi_run_callbacks();
    return ran;
  }
};

using Names = std::vector<std::string>;

TEST_F(Callbacks, TreeOrderAndDetachMovesToTheEnd) {
  RX_OBD *d = Build("P(A B)");
  RX_obd_set_update_callback(d, Record);
  RX_obd_set_update_callback(d->child, Record);
  RX_obd_set_update_callback(d->child->next, Record);
  RX_OBI *p = nullptr;
  RX_obi_instance(d, &p);
  RX_OBI *q = Instance("Q");
  RX_obi_set_callback(q, Record);
  EXPECT_EQ(Frame(), (Names{"P", "A", "B", "Q"}));
  ASSERT_EQ(RX_obi_detach(p->child), 0);
  EXPECT_EQ(Frame(), (Names{"P", "B", "Q", "A"}));
}

TEST_F(Callbacks, EnteringKeepsTreeOrderWherever) {
  RX_OBI *r = Instance("R(A(A1 A2) B(B1) C)");
  RX_OBI *a = r->child, *a2 = a->last_child, *b = a->next, *b1 = b->child, *c = b->next;
  RX_obi_set_callback(c, Record);
  RX_obi_set_callback(a2, Record);
  RX_obi_set_callback(r, Record);
  RX_obi_set_callback(b1, Record);
  RX_obi_set_callback(a, Record);
  EXPECT_EQ(Frame(), (Names{"R", "A", "A2", "B1", "C"}));
  // Replacing keeps the place; clearing takes it out.
  RX_obi_set_callback(a, Record);
  RX_obi_set_callback(b1, nullptr);
  EXPECT_EQ(Frame(), (Names{"R", "A", "A2", "C"}));
  // A subtree attached under A1 keeps its own order, before A2.
  RX_OBI *t = Instance("T(U V)");
  RX_obi_set_callback(t, Record);
  RX_obi_set_callback(t->last_child, Record);
  RX_obi_set_callback(t->child, Record);
  ASSERT_EQ(RX_obi_attach_child(a->child, t), 0);
  EXPECT_EQ(Frame(), (Names{"R", "A", "T", "U", "V", "A2", "C"}));
}

TEST_F(Callbacks, StateZeroKeepsThePlaceButSkipsTheCall) {
  RX_OBI *a = Instance("A");
  RX_OBI *b = Instance("B");
  RX_obi_set_callback(a, Record);
  RX_obi_set_callback(b, Record);
  RX_obi_set_state(a, 0);
  EXPECT_EQ(Frame(), (Names{"B"}));
  RX_obi_set_state(a, 1);
  EXPECT_EQ(Frame(), (Names{"A", "B"}));
}

int FreeSelf(RX_OBI *obi, void *) {
  ran.push_back(std::string("free ") + obi->name);
  RX_obi_free(obi);
  return 0;
}

RX_OBD *spawn_def;

int Spawn(RX_OBI *obi, void *) {
  ran.push_back(std::string("spawn ") + obi->name);
  RX_OBI *child = nullptr;
  RX_obi_instance(spawn_def, &child);
  RX_obi_set_callback(obi, Record);  // spawns once
  return 0;
}

TEST_F(Callbacks, FreeingItselfAndSpawningInTheSameFrame) {
  spawn_def = Build("BULLET");
  RX_obd_set_update_callback(spawn_def, Record);
  RX_OBI *a = Instance("A");
  RX_OBI *gun = Instance("GUN");
  RX_OBI *c = Instance("C");
  RX_obi_set_callback(a, FreeSelf);
  RX_obi_set_callback(gun, Spawn);
  RX_obi_set_callback(c, Record);
  EXPECT_EQ(Frame(), (Names{"free A", "spawn GUN", "C", "BULLET"}));
  EXPECT_EQ(Frame(), (Names{"GUN", "C", "BULLET"}));
}

int FreeSelfAndSpawn(RX_OBI *obi, void *) {
  ran.push_back(std::string("last ") + obi->name);
  RX_obi_free(obi);
  RX_obi_instance(spawn_def, nullptr);  // may reuse the freed record
  return 0;
}

TEST_F(Callbacks, TheLastInstanceFreesItselfAndSpawns) {
  spawn_def = Build("BULLET");
  RX_obd_set_update_callback(spawn_def, Record);
  RX_OBI *a = Instance("A");
  RX_OBI *z = Instance("Z");
  RX_obi_set_callback(a, Record);
  RX_obi_set_callback(z, FreeSelfAndSpawn);
  // Z left the list while it was the last one, so the walk is over: the
  // bullet entered behind it runs from the next frame on.
  EXPECT_EQ(Frame(), (Names{"A", "last Z"}));
  EXPECT_EQ(Frame(), (Names{"A", "BULLET"}));
}

// Clears and sets its own callback; a walk that ran it again and again
// would stop after three runs in one frame.
int Rearm(RX_OBI *obi, void *) {
  ran.push_back(obi->name);
  if (std::count(ran.begin(), ran.end(), std::string(obi->name)) >= 3) return 0;
  RX_ObiCallbackFn self = nullptr;
  RX_obi_inq_callback(obi, &self);
  RX_obi_set_callback(obi, nullptr);
  RX_obi_set_callback(obi, self);
  return 0;
}

// A callback that clears and sets its own callback leaves the list and comes
// back in its own place: the walk goes on from the instance after it, so it
// runs once a frame wherever it stands.
TEST_F(Callbacks, ClearingAndSettingItsOwnCallbackRunsOnceAFrame) {
  struct Case {
    const char *tree;
    const char *rearming;  // the instance whose callback clears and sets itself
    Names order;
  };
  const Case cases[] = {
      {"R(A B C)", "A", {"R", "A", "B", "C"}},
      {"R(A B C)", "B", {"R", "A", "B", "C"}},
      {"R(A B C)", "C", {"R", "A", "B", "C"}},
      {"R(A B C)", "R", {"R", "A", "B", "C"}},
      {"R(A(A1) B)", "A", {"R", "A", "A1", "B"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.tree) + " rearming " + c.rearming);
    db_test::Reset();
    db_test::Start();
    RX_OBI *r = Instance(c.tree);
    std::vector<RX_OBI *> all;
    std::vector<RX_OBI *> todo{r};
    while (!todo.empty()) {
      RX_OBI *o = todo.back();
      todo.pop_back();
      all.push_back(o);
      for (RX_OBI *k = o->child; k; k = k->next) todo.push_back(k);
    }
    for (RX_OBI *o : all)
      RX_obi_set_callback(o, std::string(o->name) == c.rearming ? Rearm : Record);
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(Frame(), c.order) << "frame " << frame;
  }
}

RX_OBI *victim;

int FreeOther(RX_OBI *obi, void *) {
  ran.push_back(obi->name);
  if (victim) RX_obi_free(victim);
  victim = nullptr;
  return 0;
}

TEST_F(Callbacks, FreeingTheNextInstanceSkipsIt) {
  RX_OBI *a = Instance("A");
  victim = Instance("B");
  RX_OBI *c = Instance("C");
  RX_obi_set_callback(a, FreeOther);
  RX_obi_set_callback(victim, Record);
  RX_obi_set_callback(c, Record);
  EXPECT_EQ(Frame(), (Names{"A", "C"}));
}

int DetachSelf(RX_OBI *obi, void *) {
  ran.push_back(std::string("detach ") + obi->name);
  RX_obi_detach(obi);
  RX_obi_set_callback(obi, Record);
  return 0;
}

TEST_F(Callbacks, DetachingItselfRunsAgainAtTheEndOfTheSameFrame) {
  RX_OBI *p = Instance("P(K)");
  RX_OBI *q = Instance("Q");
  RX_obi_set_callback(p->child, DetachSelf);
  RX_obi_set_callback(q, Record);
  EXPECT_EQ(Frame(), (Names{"detach K", "Q", "K"}));
}

// Callback lists: several callbacks per definition; instances get their own
// lists and path copies, freed with them.

int Prio(void *object, void *data) {
  ran.push_back(std::string(static_cast<RX_OBI *>(object)->name) + ":" +
                std::to_string(*static_cast<int *>(data)));
  return 0;
}

TEST_F(Callbacks, CallbackListsRunInPriorityOrderAndAreClonedPerInstance) {
  RX_OBD *d = Build("M");
  int values[3] = {1, 2, 3};
  int prios[3] = {5, 0, 5};
  for (int i = 0; i < 3; i++) {
    RX_CBN_REC *n = nullptr;
    RX_CBN(&n);
    RXI_cbn_set_callback(n, Prio);
    RXI_cbn_set_data(n, sizeof(int), &values[i]);
    RXI_cbn_set_priority(n, prios[i]);
    ASSERT_EQ(RXI_cbn_attach(d, n), 0);
  }
  RX_OBI *a = nullptr, *b = nullptr;
  RX_obi_instance(d, &a);
  RX_obi_instance(d, &b);
  EXPECT_EQ(Frame(), (Names{"M:2", "M:1", "M:3", "M:2", "M:1", "M:3"}));
  EXPECT_NE(a->cb_data, b->cb_data);
  EXPECT_NE(a->cb_data, d->cb_data);
  EXPECT_EQ(RXI_cbd_is_list(a->cb_data), 1);
  RX_CBD_REC *la = static_cast<RX_CBD_REC *>(a->cb_data);
  EXPECT_NE(la->first->data, &values[1]);  // a copy of the block
  RX_obi_free(a);
  EXPECT_EQ(RXI_cbd_is_list(la), 0);  // freed with its instance
}

// An instance made from a definition with a callback list gets a list of
// its own, owned by the toolkit and of the list record's size, that goes
// with the instance; a copy of the instance gets its own list again, so
// what is changed in one list leaves the other's callbacks as they were.
TEST_F(Callbacks, AnInstancesCallbackListIsItsOwnAndGoesWithIt) {
  RX_OBD *d = Build("M");
  int value = 7, extra_value = 9;
  RX_CBN_REC *n = nullptr;
  RX_CBN(&n);
  RXI_cbn_set_callback(n, Prio);
  RXI_cbn_set_data(n, sizeof(int), &value);
  ASSERT_EQ(RXI_cbn_attach(d, n), 0);
  const int live = RXI_rec_live_count();

  RX_OBI *a = nullptr, *c = nullptr;
  RX_obi_instance(d, &a);
  int size = 0;
  void *list = nullptr;
  ASSERT_EQ(RX_obi_inq_callback_data(a, &size, &list), 0);
  EXPECT_EQ(RXI_cbd_is_list(list), 1);
  EXPECT_EQ(size, int(sizeof(RX_CBD_REC)));
  EXPECT_EQ(a->cb_data_external, 0);

  ASSERT_EQ(RX_obi_copy(a, &c), 0);
  RX_obi_set_name(c, "C");
  ASSERT_NE(c->cb_data, a->cb_data);
  ASSERT_EQ(RXI_cbd_is_list(c->cb_data), 1);
  RX_CBD_REC *copied = static_cast<RX_CBD_REC *>(c->cb_data);
  *static_cast<int *>(copied->first->data) = 8;
  RX_CBN_REC *extra = nullptr;
  RX_CBN(&extra);
  RXI_cbn_set_callback(extra, Prio);
  RXI_cbn_set_data(extra, sizeof(int), &extra_value);
  RXI_cbn_set_priority(extra, 1);
  ASSERT_EQ(RXI_cbd_insert(copied, extra), 0);
  EXPECT_EQ(Frame(), (Names{"M:7", "C:8", "C:9"}));

  // Each list, its nodes and their blocks go with their instance.
  RX_obi_free(a);
  EXPECT_EQ(Frame(), (Names{"C:8", "C:9"}));
  RX_obi_free(c);
  EXPECT_EQ(RXI_rec_live_count(), live);
}

}  // namespace
