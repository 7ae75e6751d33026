// Path lookup over definition and instance names.

#include <gtest/gtest.h>

#include "db_support.h"

namespace {

// Builds the same small definition forest before each test and clears it afterwards, so the tests
// below can name nodes without setting up their own. WHEEL occurs twice, under __grp and under
// OTHER, which lets a test tell by the parent which one a path reached.
class PathLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    db_test::Start();
    // MODEL(__grp(WHEEL(NUT)) BODY(DOOR(HANDLE))) and OTHER(WHEEL), __ROOT(X)
    Open("MODEL");
    Open("__grp");
    Open("WHEEL");
    Open("NUT");
    Close();
    Close();
    Close();
    Open("BODY");
    Open("DOOR");
    Open("HANDLE");
    Close();
    Close();
    Close();
    Close();
    Open("OTHER");
    Open("WHEEL");
    Close();
    Close();
    Open("__ROOT");
    Open("X");
    Close();
    Close();
  }
  void TearDown() override { db_test::Reset(); }

  // Opens nest: a name opened while another is still open becomes its child, so every Open in
  // SetUp needs its own Close or the next name lands one level too deep.
  void Open(const char *name) { RX_obd_open(name, nullptr); }
  void Close() { RX_obd_close_current(); }

  std::string Find(const char *path) {
    // The pointer starts as a non-null dummy, so "none" comes out only when the lookup itself
    // stores null while returning 0.
    RX_OBD *d = reinterpret_cast<RX_OBD *>(1);
    if (RX_obd_inq_by_name(path, &d) != 0) return "error";
    if (!d) return "none";
    std::string s = d->name;
    if (d->parent) s = std::string(d->parent->name) + "/" + s;
    return s;
  }
};

TEST_F(PathLookup, Table) {
  struct Case {
    const char *path;
    const char *want;
  } cases[] = {
      {"MODEL", "MODEL"},
      {"/MODEL", "MODEL"},
      {"\\MODEL", "MODEL"},
      {"MODEL/BODY/DOOR", "BODY/DOOR"},
      {"MODEL\\BODY\\\\DOOR", "BODY/DOOR"},  // runs of separators count as one
      {"MODEL//BODY", "MODEL/BODY"},
      {"MODEL/WHEEL", "__grp/WHEEL"},  // "__" names are passed through
      {"MODEL/WHEEL/NUT", "WHEEL/NUT"},
      {"MODEL/__grp/WHEEL", "none"},  // a transparent node is never matched
      {"MODEL/.../HANDLE", "DOOR/HANDLE"},
      {"MODEL/.../NUT", "WHEEL/NUT"},
      {"MODEL/...", "__grp/WHEEL"},  // "..." last: the first node below
      {"OTHER/WHEEL", "OTHER/WHEEL"},
      {".../DOOR", "BODY/DOOR"},
      {"__ROOT/X", "__ROOT/X"},  // a root is matched by its own name
      {"X", "none"},
      {"model", "none"},  // case matters
      {"MODEL/BODY/NOPE", "none"},
      {"", "none"},
  };
  for (const Case &c : cases) EXPECT_EQ(Find(c.path), c.want) << c.path;
  // A null path is an error, unlike the empty path in the table, which succeeds and finds nothing.
  EXPECT_EQ(Find(nullptr), "error");
}

TEST_F(PathLookup, FindChildStartsAtTheGivenDefinition) {
  RX_OBD *model = nullptr, *d = nullptr;
  RX_obd_inq_by_name("MODEL", &model);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(RX_obd_find_child(model, "MODEL/BODY/DOOR/HANDLE", &d), 0);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->name, "HANDLE");
  // BODY is a child of MODEL, yet the call returns 0 and overwrites the earlier HANDLE result with
  // null.
  EXPECT_EQ(RX_obd_find_child(model, "BODY", &d), 0);
  EXPECT_EQ(d, nullptr);  // the first component names the start
}

TEST_F(PathLookup, InstanceLookupFollowsTheSameRules) {
  RX_OBI *o = nullptr, *found = nullptr;
  // An instance tree has to exist first, as the lookups below search instances and not
  // definitions.
  ASSERT_EQ(RX_obi_instance_by_name("MODEL", &o), 0);
  EXPECT_EQ(RX_obi_inq_by_name("MODEL/.../HANDLE", &found), 0);
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->name, "HANDLE");
  EXPECT_EQ(RX_obi_inq_by_name("MODEL/WHEEL/NUT", &found), 0);
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->parent->name, "WHEEL");
  EXPECT_EQ(RX_obi_find_child(o, "MODEL/BODY", &found), 0);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->parent, o);
}

TEST_F(PathLookup, LongComponentsCompareOverTheStoredLength) {
  std::string longname(300, 'q');
  RX_OBD *d = nullptr;
  RX_obd_open(longname.c_str(), &d);
  RX_obd_close(d);
  EXPECT_EQ(strlen(d->name), 255u);
  RX_OBD *found = nullptr;
  // The full 300 characters are passed, of which the definition kept 255; the match shows that the
  // excess does not count against it.
  RX_obd_inq_by_name(longname.c_str(), &found);
  EXPECT_EQ(found, d);
}

}  // namespace
