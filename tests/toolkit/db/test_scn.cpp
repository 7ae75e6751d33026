// Scenes, scene node removal and the spatial-logic hooks.

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "db_build.h"
#include "db_support.h"
#include "krv_testing.h"
#include "rx_rec_local.h"

using db_test::Build;
using db_test::Instance;

namespace {

class Scenes : public ::testing::Test {
 protected:
  void SetUp() override { db_test::Start(); }
  void TearDown() override { db_test::Reset(); }

  // Walks the scene's own order and collects the names. The next call needs the scene as well as
  // the instance, as one instance can be in several scenes at once.
  static std::vector<std::string> Order(RX_SCN *s) {
    std::vector<std::string> out;
    RX_OBI *o = nullptr;
    for (RX_scn_inq_first_object(s, &o); o; RX_scn_inq_next_object(s, o, &o)) out.push_back(o->name);
    return out;
  }
};

using Names = std::vector<std::string>;

// Start-up empties the scene list; scenes left from an earlier run are
// freed with it, their instances staying alive.
TEST_F(Scenes, InitEmptiesTheSceneList) {
  RX_SCN *a = nullptr, *b = nullptr;
  RX_scn_create(&a);
  RX_scn_create(&b);
  RX_OBI *o = Instance("KEPT");
  ASSERT_EQ(RX_scn_add_object(a, o), 0);
  ASSERT_EQ(RXI_scn_init(), 0);
  RX_SCN *first = a;
  RX_scn_inq_first(&first);
  EXPECT_EQ(first, nullptr);
  int valid = 1;
  RX_scn_inq_valid(a, &valid);
  EXPECT_EQ(valid, 0);
  RX_scn_inq_valid(b, &valid);
  EXPECT_EQ(valid, 0);
  EXPECT_TRUE(RX_obi_is_valid(o));
  // The list works on as before.
  RX_SCN *c = nullptr;
  RX_scn_create(&c);
  RX_scn_inq_first(&first);
  EXPECT_EQ(first, c);
  EXPECT_EQ(RX_scn_add_object(c, o), 0);
}

TEST_F(Scenes, OrderByClassThenRankStable) {
  RX_SCN *s = nullptr;
  RX_scn_create(&s);
  struct Item {
    const char *name;
    int sort_class, rank;
  } items[] = {{"first10", 1, 0}, {"05", 0, 5}, {"02", 0, 2}, {"second10", 1, 0}, {"sky", -1, 9}};
  for (const Item &it : items) {
    RX_OBI *o = Instance(it.name);
    RX_obi_set_sort_class(o, it.sort_class);
    RX_obi_set_sort_rank(o, it.rank);
    ASSERT_EQ(RX_scn_add_object(s, o), 0);
  }
  // The class decides first, so sky leads with -1 despite its rank of 9. Within class 0 rank 2
  // comes before 5, and the two equal items of class 1 keep the order in which they were added.
  EXPECT_EQ(Order(s), (Names{"sky", "02", "05", "first10", "second10"}));
  // Keys are read when added: a later change does not move the instance.
  RX_OBI *sky = nullptr;
  RX_obi_inq_by_name("sky", &sky);
  RX_obi_set_sort_class(sky, 50);
  EXPECT_EQ(Order(s)[0], "sky");
}

TEST_F(Scenes, RefusesDuplicatesFreedAndForeignInstances) {
  RX_SCN *s = nullptr;
  RX_scn_create(&s);
  RX_OBI *o = Instance("O");
  EXPECT_EQ(RX_scn_add_object(s, o), 0);
  EXPECT_EQ(RX_scn_add_object(s, o), -1);
  RX_OBI *gone = Instance("GONE");
  RX_obi_free(gone);
  EXPECT_EQ(RX_scn_add_object(s, gone), -1);
  // Zeroed memory that carries no record header stands for a foreign pointer, first as the
  // instance and then as the scene; either is refused.
  int junk[128] = {};
  EXPECT_EQ(RX_scn_add_object(s, reinterpret_cast<RX_OBI *>(junk)), -1);
  EXPECT_EQ(RX_scn_add_object(reinterpret_cast<RX_SCN *>(junk), o), -1);
  EXPECT_EQ(Order(s), (Names{"O"}));
  RX_OBI *next = o;
  // An instance outside the scene is no error here: the call succeeds and ends the walk with null.
  EXPECT_EQ(RX_scn_inq_next_object(s, Instance("ELSE"), &next), 0);
  EXPECT_EQ(next, nullptr);
}

TEST_F(Scenes, FreeingAnInstanceOrAChildTakesItOutOfEveryScene) {
  RX_SCN *s1 = nullptr, *s2 = nullptr;
  RX_scn_create(&s1);
  RX_scn_create(&s2);
  RX_OBI *a = Instance("A(K)");
  RX_OBI *b = Instance("B");
  RX_scn_add_object(s1, a);
  RX_scn_add_object(s2, a);
  RX_scn_add_object(s1, b);
  RX_scn_add_object(s2, a->child);
  // Freeing A also frees its child K, which was added to s2 on its own, so both entries go and s2
  // ends up empty.
  RX_obi_free(a);
  EXPECT_EQ(Order(s1), (Names{"B"}));
  EXPECT_EQ(Order(s2), (Names{}));
  // Freeing a scene leaves its instances alive.
  RX_scn_free(s1);
  int valid = 0;
  RX_obi_inq_valid(b, &valid);
  EXPECT_EQ(valid, 1);
  RX_SCN *first = nullptr;
  RX_scn_inq_first(&first);
  EXPECT_EQ(first, s2);
}

TEST_F(Scenes, LightsAndFog) {
  RX_SCN *s = nullptr;
  RX_scn_create(&s);
  int l1, l2, fog;
  EXPECT_EQ(RX_scn_add_light(s, &l1), 0);
  EXPECT_EQ(RX_scn_add_light(s, &l2), 0);
  EXPECT_EQ(RX_scn_add_light(s, &l1), -1);
  RX_SCNLight *l = nullptr;
  RX_scn_inq_light_list(s, &l);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->light, &l1);
  EXPECT_EQ(l->next->light, &l2);
  RX_scn_set_fog(s, &fog);
  void *f = nullptr;
  RX_scn_inq_fog(s, &f);
  EXPECT_EQ(f, &fog);
}

// A record as the registry knows it: header first, recycled through a free
// list so that a freed record comes back at the same address with a new id,
// as a light or fog freed to the heap may.
struct Recycled {
  RX_RecordHeader h;
  Recycled *next;
};
// Where the free list stores its link in a retired record. It lies behind the header, so linking
// the record leaves the header's contents alone.
constexpr size_t kRecycledLink = offsetof(Recycled, next);

TEST_F(Scenes, FreedLightsAndFogAreAbsentEvenWhenTheirAddressIsReused) {
  void *free_list = nullptr;
  auto make = [&](uint32_t tag) {
    return RXI_rec_make(&free_list, sizeof(Recycled), kRecycledLink, tag);
  };
  RX_SCN *s = nullptr;
  RX_scn_create(&s);
  void *gone = make(RX_TAG_LSR), *kept = make(RX_TAG_LSR), *fog = make(RX_TAG_FOG);
  ASSERT_EQ(RX_scn_add_light(s, gone), 0);
  ASSERT_EQ(RX_scn_add_light(s, kept), 0);
  ASSERT_EQ(RX_scn_set_fog(s, fog), 0);
  // The order matters: the free list hands back the last retired record first, so the light
  // retired second is reused by the first make below and the fog by the second.
  RXI_rec_retire(fog, &free_list, kRecycledLink);
  RXI_rec_retire(gone, &free_list, kRecycledLink);
  void *light2 = make(RX_TAG_LSR), *fog2 = make(RX_TAG_FOG);
  ASSERT_EQ(light2, gone);
  ASSERT_EQ(fog2, fog);

  RX_SCNLight *l = nullptr;
  RX_scn_inq_light_list(s, &l);
  ASSERT_NE(l, nullptr);
  ASSERT_NE(l->next, nullptr);
  // The entry for the freed light stays in the list but resolves to null, though a live light now
  // sits at its address. Code that reads the raw pointer from the list would take the new light
  // for the old one.
  EXPECT_EQ(RXI_scn_light_inq(l), nullptr);
  EXPECT_EQ(RXI_scn_light_inq(l->next), kept);
  // Any non-null value will do here; it shows that the call stores null for the freed fog.
  void *f = &f;
  EXPECT_EQ(RX_scn_inq_fog(s, &f), 0);
  EXPECT_EQ(f, nullptr);

  // The new records are other objects: the light can be added (once), after
  // the survivor, and the fog set again.
  EXPECT_EQ(RX_scn_add_light(s, light2), 0);
  EXPECT_EQ(RX_scn_add_light(s, light2), -1);
  std::vector<void *> lights;
  RX_scn_inq_light_list(s, &l);
  for (; l; l = l->next) lights.push_back(RXI_scn_light_inq(l));
  EXPECT_EQ(lights, (std::vector<void *>{kept, light2}));
  RX_scn_set_fog(s, fog2);
  RX_scn_inq_fog(s, &f);
  EXPECT_EQ(f, fog2);

  // The scene goes first, while the records it refers to still exist. gone and fog are the same
  // addresses as light2 and fog2, so each record is retired just once here.
  RX_scn_free(s);
  for (void *r : {light2, kept, fog2}) RXI_rec_retire(r, &free_list, kRecycledLink);
  RXI_rec_free_list_release(&free_list, kRecycledLink);
}

TEST_F(Scenes, ManagedInstancesShareOneProcessWideBlock) {
  RX_SCN *s1 = nullptr, *s2 = nullptr;
  RX_scn_create(&s1);
  RX_scn_create(&s2);
  RX_OBI *a = Instance("A");
  RX_OBI *b = Instance("B");
  // The state has to be set before the instances are added, since adding is what calls the hook
  // for managed ones.
  RX_obi_set_spl_state(a, 1);
  RX_obi_set_spl_state(b, 1);
  krv_test::CaptureStreams cap;
  EXPECT_EQ(RX_scn_add_object(s1, a), 0);
  EXPECT_EQ(RX_scn_add_object(s2, b), 0);
  void *d1 = nullptr, *d2 = nullptr;
  RXI_scn_inq_user_data(s1, &d1);
  RXI_scn_inq_user_data(s2, &d2);
  // The block hangs on the scene that got the first managed instance; the second scene has none of
  // its own. It goes once both instances are removed and the count is back at 0.
  EXPECT_NE(d1, nullptr);
  EXPECT_EQ(d2, nullptr);
  RXI_scn_remove_instance(a);
  RXI_scn_remove_instance(b);
  RXI_scn_inq_user_data(s1, &d1);
  EXPECT_EQ(d1, nullptr);
  int count = -1;
  RXI_spl_inq_managed_count(&count);
  EXPECT_EQ(count, 0);
  cap.Stop();
  EXPECT_EQ(cap.Out(),
            "SPL: RXI_spl_scn_object_add\nSPL: RXI_spl_scn_object_add\n"
            "SPL: RXI_spl_scn_object_remove\nSPL: RXI_spl_scn_object_remove\n");
}

TEST_F(Scenes, UnmanagedRemovalPrintsNothing) {
  RX_SCN *s = nullptr;
  RX_scn_create(&s);
  RX_OBI *a = Instance("A");
  RX_scn_add_object(s, a);
  krv_test::CaptureStreams cap;
  RXI_scn_remove_instance(a);
  cap.Stop();
  EXPECT_EQ(cap.Out(), "");
}

TEST_F(Scenes, FreeingAManagedInstanceInAScenePairsTheHooks) {
  RX_SCN *s = nullptr;
  RX_scn_create(&s);
  RX_OBI *a = Instance("A");
  RX_obi_set_spl_state(a, 1);
  RXI_obi_set_spl_registered(a, 1);
  krv_test::CaptureStreams cap;
  RX_scn_add_object(s, a);
  // Freeing takes the instance out of the scene by itself, so the add hook is matched by a removal
  // and the count returns to 0 without an explicit call.
  RX_obi_free(a);
  cap.Stop();
  int count = -1;
  RXI_spl_inq_managed_count(&count);
  EXPECT_EQ(count, 0);
  void *d = nullptr;
  RXI_scn_inq_user_data(s, &d);
  EXPECT_EQ(d, nullptr);
}

TEST_F(Scenes, FreeHooksClearTheMarkOfTheFreedSubtreeOnly) {
  RX_OBI *p = Instance("P(A(A1) B)");
  // Setting the state on P reaches its descendants too, which is what gives the later checks on A1
  // and B their meaning.
  RX_obi_set_spl_state(p, 1);
  RX_OBI *a = p->child, *b = a->next;
  krv_test::CaptureStreams cap;
  EXPECT_EQ(RXI_spl_free_obi(a), 0);
  cap.Stop();
  EXPECT_EQ(cap.Out(), "SPL: RXI_spl_free_obi\n");
  EXPECT_EQ(a->spl_managed, 0);
  EXPECT_EQ(a->child->spl_managed, 0);
  EXPECT_EQ(b->spl_managed, 1);  // a later sibling keeps its mark
  EXPECT_EQ(p->spl_managed, 1);

  RX_OBD *d = Build("Q(C D)");
  RX_obd_set_spl_state(d, 1);
  krv_test::CaptureStreams cap2;
  RXI_spl_free_obd(d->child);
  cap2.Stop();
  EXPECT_EQ(d->child->spl_managed, 0);
  EXPECT_EQ(d->child->next->spl_managed, 1);
}

TEST_F(Scenes, InstancingAManagedDefinitionTracesNames) {
  RX_OBD *d = Build("TANK");
  RX_obd_set_spl_state(d, 1);
  krv_test::CaptureStreams cap;
  RX_OBI *o = nullptr;
  // The trace has the definition's name and the instance's, equal here because an instance starts
  // with its definition's name.
  EXPECT_EQ(RX_obi_instance(d, &o), 0);
  RX_spl_create_from_obd(d, "x.spl");
  EXPECT_EQ(RXI_spl_import(nullptr, nullptr), 0);
  cap.Stop();
  EXPECT_EQ(cap.Out(),
            "SPL: RXI_spl_obi_instance( \"TANK\". \"TANK\" ) ;\n"
            "SPL: RX_spl_create_from_obd\nSPL: RXI_spl_import\n");
}

}  // namespace
