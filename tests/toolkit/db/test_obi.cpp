// Object instances: instancing, the instance tree, freeing, copying,
// tracking and data blocks.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include "db_build.h"
#include "db_support.h"
#include "r_public.h"

using db_test::Build;
using db_test::Instance;

namespace {

// Every test gets its own clean database. Lookups by name, walks along the root list and checks
// for reused records depend on nothing being left from an earlier test.
class Obi : public ::testing::Test {
 protected:
  void SetUp() override { db_test::Start(); }
  void TearDown() override { db_test::Reset(); }
};

// The instance tree repeats the definition tree node by node, each node pointing back to its own
// definition. A second root definition is present to show that instancing takes the given tree and
// not its neighbours.
TEST_F(Obi, InstancingCopiesShapeOrderAndNames) {
  RX_OBD *d = Build("CAR(BODY(DOOR HOOD) WHEEL1 WHEEL2 WHEEL3)");
  Build("SIBLING");
  RX_obd_set_position(d->child, 1, 2, 3);
  RX_obd_set_sort_class(d, 4);
  RX_OBI *o = nullptr;
  ASSERT_EQ(RX_obi_instance(d, &o), 0);
  EXPECT_EQ(db_test::Shape(o), "CAR(BODY(DOOR HOOD) WHEEL1 WHEEL2 WHEEL3)");
  EXPECT_EQ(o->definition, d);
  EXPECT_EQ(o->child->definition, d->child);
  EXPECT_EQ(o->child->parent, o);
  // Going back twice from WHEEL3 gives WHEEL1, the node after BODY, so the backward links agree
  // with the forward ones.
  EXPECT_EQ(o->last_child->prev->prev, o->child->next);
  EXPECT_EQ(o->stack, d->stack);
  EXPECT_EQ(o->sort_class, 4);
  EXPECT_EQ(o->identity, 1);
  // BODY was moved to (1, 2, 3), so its placement is no longer the identity, unlike that of the
  // root.
  EXPECT_EQ(o->child->identity, 0);
  EXPECT_EQ(o->matrix_dirty, 1);
  EXPECT_EQ(o->state, 1);
  EXPECT_EQ(o->bound.state, 2);
  float p[3];
  RX_obi_inq_position(o->child, p);
  EXPECT_EQ(p[1], 2.0f);
  RX_OBI *first = nullptr, *next = nullptr;
  RX_obi_inq_first(&first);
  RX_obi_inq_next(first, &next);
  EXPECT_EQ(first, o);  // the sibling definition was not instanced
  EXPECT_EQ(next, nullptr);
}

TEST_F(Obi, DefinitionIsGoneOnceFreedEvenWhenItsRecordIsReused) {
  RX_OBD *d = Build("D");
  RX_OBI *o = nullptr, *copy = nullptr;
  RX_obi_instance(d, &o);
  RX_obi_copy(o, &copy);
  RX_OBD *got = nullptr;
  EXPECT_EQ(RX_obi_inq_definition(copy, &got), 0);
  EXPECT_EQ(got, d);
  RX_obd_free(d);
  RX_OBD *reused = Build("E");
  // The new definition has the same address as the freed one, so comparing pointers alone could
  // not show that the instances' definition is gone.
  ASSERT_EQ(reused, d);  // the record came back from the free list
  for (RX_OBI *i : {o, copy}) {
    // The output is preset to the reused record, so a null afterwards proves that the failing
    // inquiry cleared it.
    got = reused;
    EXPECT_EQ(RX_obi_inq_definition(i, &got), -1);
    EXPECT_EQ(got, nullptr);
  }
}

// The list has three holders: the definition and two instances. They are released in the order a,
// d, b, and the list has to survive the first two, including the release of the definition that
// recorded it.
TEST_F(Obi, InstancesShareListsUntilTheLastHolderGoes) {
  RX_OBD *d = nullptr;
  RX_obd_open("D", &d);
  db_test::Mark(1);
  RX_obd_close(d);
  uint32_t list = 0;
  RXI_obd_inq_current_item(d, &list);
  RX_OBI *a = nullptr, *b = nullptr;
  RX_obi_instance(d, &a);
  RX_obi_instance(d, &b);
  uint32_t la = 0;
  RXK_obi_inq_list_prl(a, &la);
  EXPECT_EQ(la, list);
  RX_obi_free(a);
  RX_obd_free(d);
  EXPECT_EQ(db_test::LiveLists(), std::vector<uint32_t>{list});  // b still holds it
  EXPECT_EQ(db_test::Marks(list), std::vector<int>{1});
  int refs = 0, owned = 0;
  RXI_dls_inq_refs(list, &refs, &owned);
  EXPECT_EQ(refs, 1);
  EXPECT_EQ(owned, 1);
  RX_obi_free(b);
  EXPECT_FALSE(glIsList(list));
  EXPECT_TRUE(db_test::LiveLists().empty());
}

TEST_F(Obi, UserDataBlocksFollowTheOwnershipRule) {
  RX_OBD *d = Build("D");
  static int shared_block[4] = {1, 2, 3, 4};
  RX_obd_set_user_data2(d, 0, shared_block);  // size 0 with a block: shared
  RX_OBI *a = nullptr;
  RX_obi_instance(d, &a);
  int size = -1;
  void *block = nullptr;
  RX_obi_inq_user_data(a, &size, &block);
  EXPECT_EQ(block, shared_block);
  int external = 0;
  RX_obi_inq_user_data_external(a, &external);
  EXPECT_EQ(external, 1);
  RX_obi_free(a);  // must not free the caller's block (the sanitizer would say)
  int src[2] = {5, 6};
  RX_obd_set_user_data2(d, sizeof src, src);
  RX_OBI *b = nullptr;
  RX_obi_instance(d, &b);
  RX_obi_inq_user_data(b, &size, &block);
  // A nonzero size makes the call copy, so the block differs from the local array but holds the
  // same numbers.
  EXPECT_NE(block, src);
  EXPECT_EQ(static_cast<int *>(block)[1], 6);
  // Callback data of the instance: allocated zeroed on first inquiry.
  RX_obi_set_callback_data(b, 12, nullptr);
  RX_obi_inq_callback_data(b, &size, &block);
  EXPECT_EQ(size, 12);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(static_cast<char *>(block)[11], 0);
}

TEST_F(Obi, AttachRefusesCyclesAndKeepsTheTree) {
  RX_OBI *a = Instance("A(B(C))");
  RX_OBI *c = a->child->child;
  EXPECT_EQ(RX_obi_attach_child(c, a), -1);
  EXPECT_EQ(RX_obi_attach_child(a, a), -1);
  RX_OBI *x = Instance("X");
  EXPECT_EQ(RX_obi_attach_child(x, a->child), -1);  // has a parent
  // The address 8 is no record at all, so it has to be refused before anything is read through it.
  EXPECT_EQ(RX_obi_attach_child(reinterpret_cast<RX_OBI *>(8), x), -1);
  EXPECT_EQ(db_test::Shape(a), "A(B(C))");
  ASSERT_EQ(RX_obi_attach_child(c, x), 0);
  EXPECT_EQ(db_test::Shape(a), "A(B(C(X)))");
  RX_OBI *root = nullptr;
  RX_obi_inq_root(x, &root);
  EXPECT_EQ(root, a);
  RX_OBI *next = a;
  // The output starts as a, so the null shows that the attached X has left the root list.
  RX_obi_inq_next(a, &next);
  EXPECT_EQ(next, nullptr);
}

TEST_F(Obi, DetachKeepsWorldPlacementAndTheScenesOfTheOldRoot) {
  RX_OBI *p = Instance("P");
  RX_OBI *c = Instance("C");
  RX_obi_set_position(p, 100, 0, 0);
  // A quarter turn about y takes the child's offset (10, 0, 0) to (0, 0, -10). With the parent at
  // x = 100 the child stands at (100, 0, -10), the place it must keep after the detach.
  RX_obi_set_rotation(p, 0, 1.5707964f, 0);
  RX_obi_set_position(c, 10, 0, 0);
  RX_SCN *s = nullptr;
  RX_scn_create(&s);
  RX_scn_add_object(s, p);
  RX_scn_add_object(s, c);
  ASSERT_EQ(RX_obi_attach_child(p, c), 0);
  int in = 1;
  RXI_scn_contains(s, c, &in);
  EXPECT_EQ(in, 0);  // attaching takes the child out of its scenes
  float world[3];
  // The world placement has to be read while the child is still attached; the position after the
  // detach is compared with it.
  RX_obi_inq_world_placement(c, nullptr, world);
  ASSERT_EQ(RX_obi_detach(c), 0);
  float pos[3], rot[3];
  RX_obi_inq_position(c, pos);
  RX_obi_inq_rotation(c, rot);
  for (int i = 0; i < 3; i++) EXPECT_NEAR(pos[i], world[i], 1e-3f);
  EXPECT_NEAR(pos[0], 100.0f, 1e-3f);
  EXPECT_NEAR(pos[2], -10.0f, 1e-3f);
  EXPECT_NEAR(rot[1], 1.5707964f, 1e-4f);
  RXI_scn_contains(s, c, &in);
  // The child left its scenes when it was attached. On detach it joins the scene of the root it
  // was under, which here is the same one.
  EXPECT_EQ(in, 1);
  RX_OBI *parent = p;
  RX_obi_inq_parent(c, &parent);
  EXPECT_EQ(parent, nullptr);
}

TEST_F(Obi, DetachWithoutRotationAddsPositions) {
  RX_OBI *p = Instance("P");
  RX_OBI *c = Instance("C");
  RX_obi_set_position(p, 100, 0, 0);
  RX_obi_set_position(c, 10, 0, 0);
  RX_obi_attach_child(p, c);
  RX_obi_detach(c);
  float pos[3];
  RX_obi_inq_position(c, pos);
  // Without a rotation the placements simply add up: 100 + 10 = 110.
  EXPECT_FLOAT_EQ(pos[0], 110.0f);
}

TEST_F(Obi, FreedInstanceIsInvalidAndItsHandleRefused) {
  RX_OBI *o = Instance("O(K)");
  RX_OBI *k = o->child;
  int valid = 0;
  RX_obi_inq_valid(o, &valid);
  EXPECT_EQ(valid, 1);
  ASSERT_EQ(RX_obi_free(o), 0);
  RX_obi_inq_valid(o, &valid);
  EXPECT_EQ(valid, 0);
  // An address inside a record is not a handle, even when it lies close to one.
  RX_obi_inq_valid(reinterpret_cast<char *>(k) + 2, &valid);
  EXPECT_EQ(valid, 0);
  EXPECT_EQ(RX_obi_set_position(k, 1, 1, 1), -1);
  // Freeing the root has already freed the child, so a second free is refused and the record does
  // not enter the free list twice.
  EXPECT_EQ(RX_obi_free(k), -1);
  int sc = 7;
  EXPECT_EQ(RX_obi_inq_sort_class(k, &sc), -1);
  // Failing inquiries do not all treat their output alike: the sort class is set to -1, while the
  // user tag below keeps what the caller had.
  EXPECT_EQ(sc, -1);
  int tag = 5;
  EXPECT_EQ(RX_obi_inq_user_tag(k, &tag), -1);
  EXPECT_EQ(tag, 5);  // left untouched
}

TEST_F(Obi, TrackingForgetsAFreedInstanceBeforeItsRecordIsReused) {
  RX_OBI *o = Instance("O");
  ASSERT_EQ(RXI_obi_track(o), 0);
  EXPECT_EQ(RXI_obi_is_tracked(o), 1);
  RX_obi_free(o);
  EXPECT_EQ(RXI_obi_is_tracked(o), 0);  // gone at once
  RXI_obi_track(Instance("NEW"));
  RX_OBI *n = nullptr;
  RX_obi_inq_by_name("NEW", &n);
  // Old and new instance share one address, so a tracking entry that outlived the free would be
  // mistaken for the new one.
  ASSERT_EQ(n, o);  // the record was reused
  EXPECT_EQ(RXI_obi_is_tracked(n), 1);
  RXI_obi_untrack(n);
  EXPECT_EQ(RXI_obi_is_tracked(n), 0);
  EXPECT_EQ(RXI_obi_track(reinterpret_cast<RX_OBI *>(16)), -1);
}

TEST_F(Obi, CopyDuplicatesOwnedBlocksAndSharesCallerBlocks) {
  RX_OBI *o = Instance("O(A B)");
  static int caller[2];
  // Size 0 with a block means that the caller owns it, so the copy points to the same memory. The
  // callback data has a size and no block, so each instance has its own.
  RX_obi_set_user_data(o, 0, caller);
  RX_obi_set_callback_data(o, 8, nullptr);
  RX_obi_set_comment(o->child, "note");
  RX_OBI *c = nullptr;
  ASSERT_EQ(RX_obi_copy(o, &c), 0);
  EXPECT_EQ(db_test::Shape(c), "O(A B)");
  EXPECT_NE(c->id, o->id);
  EXPECT_EQ(c->user_data, caller);
  EXPECT_NE(c->cb_data, o->cb_data);
  EXPECT_STREQ(c->child->comment, "note");
  EXPECT_EQ(c->child->parent, c);
  RX_OBI *next = nullptr;
  RX_obi_inq_next(o, &next);
  // The copy becomes a root of its own and follows the original in the root list.
  EXPECT_EQ(next, c);
}

// Without an instance, kind 2 goes to a global counter. Kind 6 is accepted but leaves its counter
// at 0, and kind 10 is out of range.
TEST_F(Obi, GlobalCountersWithoutAnInstance) {
  int v = 0, run = 0;
  EXPECT_EQ(RX_obi_add_count(nullptr, 6, 5), 0);
  RXI_obi_inq_global_count(6, &v, &run);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(RX_obi_add_count(nullptr, 10, 5), -1);
  RXI_obi_inq_global_count(2, &v, &run);
  // The global counter may already hold something, so only the growth by 3 is checked.
  int before = v;
  EXPECT_EQ(RX_obi_add_count(nullptr, 2, 3), 0);
  RXI_obi_inq_global_count(2, &v, &run);
  EXPECT_EQ(v, before + 3);
}

TEST_F(Obi, InstanceFreeHookAndInstanceHookRun) {
  // The hooks are plain function pointers, so their lambdas cannot capture; the log has to be
  // static and is emptied before use.
  static std::vector<std::string> log;
  log.clear();
  RX_OBD *d = Build("H(K)");
  auto made = [](RX_OBD *def, RX_OBI *obi) {
    log.push_back(std::string("made ") + def->name + " " + obi->name);
    return 0;
  };
  auto gone = [](RX_OBI *obi) {
    log.push_back(std::string("free ") + obi->name);
    return 0;
  };
  RX_obd_set_hooks(d, made, nullptr, nullptr, nullptr, gone);
  // Hooks belong to a single definition and are not inherited, so the child is given them
  // separately.
  RX_obd_set_hooks(d->child, made, nullptr, nullptr, nullptr, gone);
  RX_OBI *o = nullptr;
  RX_obi_instance(d, &o);
  RX_obi_free(o);
  // Instances are completed from the leaves up, so the hook of the root runs when its children
  // exist. Freeing goes the other way, and the names are still readable in the hook.
  EXPECT_EQ(log, (std::vector<std::string>{"made K K", "made H H", "free H", "free K"}));
}

}  // namespace
