// Tree printing, path names, and a large random forest made and freed
// without leaks.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "db_build.h"
#include "db_support.h"
#include "krv_testing.h"
#include "plat_public.h"
#include "rx_pat_local.h"

using db_test::Build;
using db_test::Instance;

namespace {

class Print : public ::testing::Test {
 protected:
  void SetUp() override { db_test::Start(); }
  void TearDown() override { db_test::Reset(); }

  // Runs fn on a real file and gives back what it wrote. The file is closed before it is read so
  // that buffered output has reached it, and the scratch directory lives until the text has been
  // copied into the result.
  static std::string Capture(const std::function<void(FILE *)> &fn) {
    krv_test::ScratchDir dir;
    std::string path = dir.File("out.txt");
    FILE *f = fopen(path.c_str(), "w");
    fn(f);
    fclose(f);
    return krv_test::ReadFile(path);
  }
};

TEST_F(Print, InstanceTreeNamesIndentedByThreeBlanks) {
  RX_OBI *o = Instance("TANK(BODY(TURRET(GUN)) TRACKS)");
  // A second root must not show up: the printing starts at the instance given and stays in its
  // tree.
  RX_OBI *other = Instance("SHED");
  (void)other;
  std::string out = Capture([&](FILE *f) { EXPECT_EQ(RX_obi_print_tree(f, o, 0), 0); });
  EXPECT_EQ(out,
            "TANK\n"
            "   BODY\n"
            "      TURRET\n"
            "         GUN\n"
            "   TRACKS\n");
}

TEST_F(Print, SelectedItemsInFlagOrder) {
  RX_OBD *d = Build("A(B)");
  // LOD is switched on for B alone, so the item is printed on its line and left out of A's, though
  // the flag is passed once for the whole tree.
  RX_obd_set_lod_state(d->child, 1);
  RX_obd_set_lod_range(d->child, 10, 250.5f);
  RX_OBI *o = nullptr;
  RX_obi_instance(d, &o);
  RX_obi_set_position(o, 1, 2.5f, -3);
  RX_obi_set_rotation(o, 0, 0.5f, 0);
  RX_obi_set_name(o->child, "");
  std::string out = Capture([&](FILE *f) {
    RX_obi_print_tree(f, o, RX_PRINT_NAME | RX_PRINT_POSITION | RX_PRINT_ROTATION | RX_PRINT_LOD);
  });
  EXPECT_EQ(out,
            "A pos=(1,2.5,-3) rot=(0,0.5,0)\n"
            "   <null> pos=(0,0,0) rot=(0,0,0) lod_near/far=(10,250.5)\n");
  // The position flag has no effect on definitions, which print their names alone here.
  std::string defs = Capture([&](FILE *f) { RX_obd_print_tree(f, d, RX_PRINT_NAME | RX_PRINT_POSITION); });
  EXPECT_EQ(defs, "A\n   B\n");
  char want[64];
  // The expected text comes from the same %p conversion, whose form differs between platforms.
  // Only the start is compared, as a line for B with its own address follows.
  snprintf(want, sizeof want, "0x%p A\n", static_cast<void *>(d));
  std::string addr = Capture([&](FILE *f) { RX_obd_print_tree(f, d, RX_PRINT_ADDRESS | RX_PRINT_NAME); });
  EXPECT_EQ(addr.substr(0, strlen(want)), want);
  EXPECT_EQ(RX_obi_print_tree(stdout, reinterpret_cast<RX_OBI *>(d), 0), -1);
}

TEST_F(Print, CallbackListingMarksBrokenLinks) {
  RX_OBI *o = Instance("A(B C)");
  auto fn = [](RX_OBI *, void *) { return 0; };
  RX_obi_set_callback(o->child, fn);
  RX_obi_set_callback(o->last_child, fn);
  krv_test::CaptureStreams cap;
  RX_obi_print_callbacks(o);
  // B's forward link is cut while C is left as it was, so the second listing marks B and not C.
  // The listing goes by the tree and not by this chain, which is why C is still reached.
  o->child->cb_next = nullptr;  // break the chain by hand
  RX_obi_print_callbacks(o);
  // The link is put back so that the teardown meets an intact chain.
  o->child->cb_next = o->last_child;
  cap.Stop();
  char addr[32];
  snprintf(addr, sizeof addr, "(0x%p)", reinterpret_cast<void *>(+fn));
  std::string good = std::string("A\n   B ") + addr + "\n   C " + addr + "\n";
  std::string bad = std::string("A\n   B BADLINKS ") + addr + "\n   C " + addr + "\n";
  EXPECT_EQ(cap.Err(), good + bad);
}

TEST_F(Print, DefinitionCallbackListing) {
  // C carries no callback and loses its name below, yet it still gets a line with its indentation,
  // just as A does. OTHER is a separate root and stays out.
  RX_OBD *d = Build("A(B C(D))");
  Build("OTHER");
  auto fn = [](RX_OBI *, void *) { return 0; };
  RX_obd_set_update_callback(d->child, fn);
  RX_obd_set_update_callback(d->child->next->child, fn);
  RX_obd_set_name(d->child->next, "");  // an empty name prints as nothing
  krv_test::CaptureStreams cap;
  EXPECT_EQ(RX_obd_print_callbacks(d), 0);
  EXPECT_EQ(RX_obd_print_callbacks(reinterpret_cast<RX_OBD *>(&cap)), -1);
  cap.Stop();
  char addr[32];
  snprintf(addr, sizeof addr, "(0x%p)", reinterpret_cast<void *>(+fn));
  EXPECT_EQ(cap.Err(), std::string("A\n   B ") + addr + "\n   \n      D " + addr + "\n");
  EXPECT_EQ(cap.Out(), "");
}

TEST_F(Print, PathNamesAndTruncation) {
  RX_OBI *o = Instance("ROOT(CHILD(LEAF))");
  RX_OBI *leaf = o->child->child;
  char buf[64];
  int length = 0;
  ASSERT_EQ(RX_obi_inq_path_name(leaf, sizeof buf, buf, &length), 0);
  EXPECT_STREQ(buf, "/ROOT/CHILD/LEAF");
  EXPECT_EQ(length, 16);
  char small[8];
  // Eight bytes hold seven characters and the NUL, so the path is cut to "/ROOT/C", while the
  // length still reports the 5 + 6 + 5 = 16 characters of the whole path.
  RX_obi_inq_path_name(leaf, sizeof small, small, &length);
  EXPECT_STREQ(small, "/ROOT/C");
  EXPECT_EQ(length, 16);
  krv_test::CaptureStreams cap;
  EXPECT_EQ(RXI_obi_print_path(leaf), 0);
  EXPECT_EQ(RXI_obi_print_path(reinterpret_cast<RX_OBI *>(buf)), -1);
  cap.Stop();
  EXPECT_EQ(cap.Out(), "/ROOT/CHILD/LEAF\nRXI_obi_print_path: error getting name\n");
}

// Whatever the size, the whole path's length comes back, and a buffer gets
// what fits of the path with its NUL and not a byte past the size given. A
// caller that asks for the length alone passes no buffer with a size it
// would allocate; nothing is written then, through the null or elsewhere.
TEST_F(Print, PathNameWritesWithinTheSizeGivenAndWithoutABufferOnlyMeasures) {
  RX_OBI *o = Instance("ROOT(CHILD(LEAF))");
  RX_OBI *leaf = o->child->child;
  struct Case {
    int size;
    const char *want;  // nullptr: the buffer is not touched
  };
  const Case cases[] = {
      {0, nullptr}, {1, ""}, {2, "/"}, {16, "/ROOT/CHILD/LEA"}, {17, "/ROOT/CHILD/LEAF"}, {40, "/ROOT/CHILD/LEAF"},
  };
  for (const Case &c : cases) {
    char buf[48];
    // The fill shows up stray writes: from used on, the buffer must still hold '#'. For size 0
    // used stays 0, so not even a NUL may be stored.
    memset(buf, '#', sizeof buf);
    int length = -1;
    EXPECT_EQ(RX_obi_inq_path_name(leaf, c.size, buf, &length), 0) << c.size;
    EXPECT_EQ(length, 16) << c.size;
    size_t used = 0;
    if (c.want) {
      EXPECT_STREQ(buf, c.want) << c.size;
      used = strlen(c.want) + 1;
    }
    for (size_t i = used; i < sizeof buf; i++) ASSERT_EQ(buf[i], '#') << "size " << c.size << ", byte " << i;
  }
  // Sizes below, at and above the 17 bytes needed for the leaf, all without a buffer.
  for (int size : {1, 17, 4096}) {
    int length = -1;
    EXPECT_EQ(RX_obi_inq_path_name(leaf, size, nullptr, &length), 0) << size;
    EXPECT_EQ(length, 16) << size;
    EXPECT_EQ(RX_obi_inq_path_name(o, size, nullptr, &length), 0) << size;
    EXPECT_EQ(length, 5) << size;
  }
  // No length wanted: the path alone.
  char buf[32];
  EXPECT_EQ(RX_obi_inq_path_name(leaf->parent, sizeof buf, buf, nullptr), 0);
  EXPECT_STREQ(buf, "/ROOT/CHILD");
  // Not an instance: an empty buffer and no length.
  RX_OBD *d = Build("DEF");
  for (RX_OBI *bad : {static_cast<RX_OBI *>(nullptr), reinterpret_cast<RX_OBI *>(d)}) {
    memset(buf, '#', sizeof buf);
    int length = 7;
    EXPECT_EQ(RX_obi_inq_path_name(bad, sizeof buf, buf, &length), -1);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(buf[1], '#');
    length = 7;
    EXPECT_EQ(RX_obi_inq_path_name(bad, 8, nullptr, &length), -1);
    EXPECT_EQ(length, 0);
  }
}

// The path printed on a given stream; a path longer than the 4096-byte
// buffer is announced as truncated, printed cut, and fails.
TEST_F(Print, PathPrintedOnAStream) {
  RX_OBI *o = Instance("ROOT(CHILD(LEAF))");
  std::string out = Capture([&](FILE *f) { EXPECT_EQ(RXI_obi_print_path(f, o->child->child), 0); });
  EXPECT_EQ(out, "/ROOT/CHILD/LEAF\n");
  out = Capture([&](FILE *f) { EXPECT_EQ(RXI_obi_print_path(f, nullptr), -1); });
  EXPECT_EQ(out, "RXI_obi_print_path: error getting name\n");
  // Seventeen levels of 250-character names: 17 x 251 = 4267 characters.
  std::string name(250, 'N');
  RX_OBI *top = o, *leaf = o;
  for (int i = 0; i < 17; i++) {
    RX_OBI *k = Instance("K");
    RX_obi_set_name(k, name.c_str());
    // The first K starts a root of its own and is not hung under ROOT, so the path has exactly the
    // 17 long names.
    if (i == 0) top = k;
    else RX_obi_attach_child(leaf, k);
    leaf = k;
  }
  (void)top;
  out = Capture([&](FILE *f) { EXPECT_EQ(RXI_obi_print_path(f, leaf), -1); });
  const std::string banner = "RXI_obi_print_path: name truncated\n";
  ASSERT_EQ(out.compare(0, banner.size(), banner), 0) << out.substr(0, 80);
  // The 4096-byte buffer keeps 4095 of the 4267 characters besides its NUL, and the newline adds
  // one.
  EXPECT_EQ(out.size(), banner.size() + 4095 + 1);
  EXPECT_EQ(out.compare(banner.size(), 252, "/" + name + "/"), 0);
}

TEST_F(Print, LodLoadSettings) {
  RX_sys_set_lod_load_state(1);
  RX_sys_set_lod_load_scale(2.5f);
  int state = 0;
  float scale = 0;
  RX_sys_inq_lod_load(&state, &scale);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(scale, 2.5f);
  // Initialising the definitions puts the load settings back to off and a scale of 1.
  RXI_obd_init();
  RX_sys_inq_lod_load(&state, &scale);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(scale, 1.0f);
}

// A random forest: definitions with geometry, data, callbacks lists with
// paths, instanced, attached, detached, copied, put in scenes, run and
// freed. LeakSanitizer checks that nothing stays behind.
int Nop(RX_OBI *, void *) { return 0; }
int NopNode(void *, void *) { return 0; }

TEST_F(Print, LargeRandomForestLeavesNoLeak) {
  // The fixed seed makes each run draw the same sequence, so a failure can be repeated. Adding or
  // removing a draw shifts all that follow.
  PLAT_srand(1234);
  auto rnd = [](int n) { return PLAT_rand() % n; };
  std::vector<RX_OBD *> defs;
  for (int model = 0; model < 20; model++) {
    RX_OBD *root = nullptr;
    RX_obd_open(std::string(1, 'M').append(std::to_string(model)).c_str(), &root);
    defs.push_back(root);
    // depth counts the definitions open in this model, root included. It never falls below 1
    // within the steps, so the root stays open for the calls that pass null and mean the current
    // definition.
    int depth = 1;
    for (int step = 0; step < 60; step++) {
      int what = rnd(10);
      // When the depth has reached 12, a draw below 4 falls through to the next branch and closes
      // a definition instead. At depth 1 a draw of 4 to 6 ends in the last branch, as the root
      // must not be closed here.
      if (what < 4 && depth < 12) {
        RX_OBD *d = nullptr;
        RX_obd_open(std::string(1, 'N').append(std::to_string(step)).c_str(), &d);
        depth++;
      } else if (what < 7 && depth > 1) {
        RX_obd_close_current();
        depth--;
      } else if (what == 7) {
        db_test::Mark(1);
        int index = 0;
        // The length drawn is 0 to 39, within the 40 characters of the literal, and zero covers
        // the empty string.
        RXI_obd_append_string(nullptr, rnd(40), "0123456789012345678901234567890123456789", &index);
      } else if (what == 8) {
        RX_PAT *path = nullptr;
        RXU_pat_create(&path);
        RX_PII *k = nullptr;
        RXU_pii_create(&k);
        RXU_pat_add_point(path, k, rnd(3));
        RXU_pat_attach(path, nullptr);
      } else {
        RX_obd_set_user_data2(nullptr, rnd(16), nullptr);
        RX_obd_set_comment(nullptr, "c");
        RX_obd_set_update_callback(nullptr, Nop);
      }
    }
    while (depth-- > 0) RX_obd_close_current();
  }
  RX_SCN *scene = nullptr;
  RX_scn_create(&scene);
  std::vector<RX_OBI *> roots;
  for (int i = 0; i < 300; i++) {
    RX_OBI *o = nullptr;
    RX_obi_instance(defs[size_t(rnd(int(defs.size())))], &o);
    roots.push_back(o);
    if (rnd(2)) RX_scn_add_object(scene, o);
  }
  for (int i = 0; i < 400; i++) {
    RX_OBI *a = roots[size_t(rnd(int(roots.size())))];
    RX_OBI *b = roots[size_t(rnd(int(roots.size())))];
    // The list keeps pointers to freed instances: one freed directly or along with its parent is
    // never removed from it. The check has to come before a or b is read.
    if (!RX_obi_is_valid(a) || !RX_obi_is_valid(b)) continue;
    switch (rnd(5)) {
      case 0:
        RX_obi_attach_child(a, b);  // refused when it would make a cycle
        break;
      case 1:
        if (a->child) RX_obi_detach(a->child);
        break;
      case 2: {
        RX_OBI *c = nullptr;
        RX_obi_copy(a, &c);
        roots.push_back(c);
        break;
      }
      case 3:
        // An attached instance is freed whenever this case is drawn, a root only one time in four,
        // which keeps the forest from running empty early.
        if (a->parent || rnd(4) == 0) RX_obi_free(a);
        break;
      default:
        RX_obi_set_callback_data(a, rnd(24), nullptr);
        break;
    }
  }
  RXI_obi_run_callbacks();
  RXI_pat_frame();
  // Shutdown order: paths, then instances and definitions, then scenes.
  RXI_pat_free_all();
  RXI_obd_free_all();
  RXI_scn_free_all();
  RX_OBI *first = nullptr;
  RX_obi_inq_first(&first);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(RXI_obi_inq_first_callback(), nullptr);
  EXPECT_TRUE(db_test::LiveLists().empty());  // every list deleted
  (void)NopNode;
}

}  // namespace
