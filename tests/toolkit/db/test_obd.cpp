// Object definitions: open/close nesting and display lists, closing errors,
// template boxes, level-of-detail settings and check, freeing, copying,
// attaching and path lookup.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>

#include "db_support.h"
#include "krv_testing.h"
#include "prismel_ext.h"
#include "r_public.h"

using Lists = std::vector<uint32_t>;
using Marks = std::vector<int>;

namespace {

// Each test runs between db_test::Start and db_test::Reset. The checks on the first root and on
// the exact set of live lists count only what the test itself made, so they need that clean start.
class Obd : public ::testing::Test {
 protected:
  void SetUp() override { db_test::Start(); }
  void TearDown() override { db_test::Reset(); }

  // Builds a closed definition tree from "A(B C(D))".
  RX_OBD *Build(const char *spec) {
    const char *p = spec;
    RX_OBD *first = nullptr;
    // The cursor goes down by address, so nested levels advance the same position in the spec.
    // Each level closes what it opened, which leaves no definition open when the tree is returned.
    BuildLevel(&p, &first);
    return first;
  }

 private:
  // The tree comes from the nesting of open calls alone, with no attach call. "A(B C(D))" runs as
  // open A, open B, close B, open C, open D, close D, close C, close A. Parentheses must balance,
  // because the step past the closing one is unconditional.
  void BuildLevel(const char **p, RX_OBD **first) {
    while (**p && **p != ')') {
      while (**p == ' ') (*p)++;
      std::string name;
      while (**p && **p != ' ' && **p != '(' && **p != ')') name += *(*p)++;
      RX_OBD *d = nullptr;
      RX_obd_open(name.c_str(), &d);
      // Only the outermost call passes a place for the result, and only its first name is stored
      // there. Further names at the top level become roots of their own and are not returned.
      if (first && !*first) *first = d;
      if (**p == '(') {
        (*p)++;
        // The recursion has to sit between the open and the close of d: a child is linked to the
        // definition that is open when it is opened itself.
        BuildLevel(p, nullptr);
        (*p)++;
      }
      RX_obd_close(d);
      while (**p == ' ') (*p)++;
    }
  }
};

// Follows one interruption of A by B: record 1 goes to A, 2 to B and 3 to A again. Lists cannot
// nest in GL, so opening B has to end A's list first and closing B has to resume it.
TEST_F(Obd, NestedOpenCloseAppendsToParentList) {
  RX_OBD *a = nullptr, *b = nullptr;
  ASSERT_EQ(RX_obd_open("A", &a), 0);
  db_test::Mark(1);
  ASSERT_EQ(RX_obd_open("B", &b), 0);
  uint32_t la = 0, lb = 0;
  RXI_obd_inq_current_item(a, &la);
  RXI_obd_inq_current_item(b, &lb);
  ASSERT_NE(la, 0u);
  ASSERT_NE(lb, 0u);
  EXPECT_NE(la, lb);
  // A's list was ended and stored before B's was begun; B's is open.
  EXPECT_EQ(db_test::Marks(la), Marks{1});
  EXPECT_TRUE(db_test::Marks(lb).empty());
  db_test::Mark(2);
  EXPECT_EQ(RXI_obd_inq_open(1), b);
  ASSERT_EQ(RX_obd_close(b), 0);
  EXPECT_EQ(RXI_obd_inq_open(1), a);
  EXPECT_EQ(db_test::Marks(lb), Marks{2});
  // A's list is open again and still holds its records: it was reopened for
  // appending, not recompiled.
  EXPECT_TRUE(db_test::Marks(la).empty());
  // Marks reports nothing for a list that is still being recorded, so this query is what shows
  // that record 1 survived the reopening.
  EXPECT_TRUE(prlIsListNonEmpty(la));
  db_test::Mark(3);
  ASSERT_EQ(RX_obd_close(a), 0);
  EXPECT_EQ(RXI_obd_inq_open(1), nullptr);
  // Record 3 must land behind record 1 in the same list. A recompiled list would hold 3 alone.
  EXPECT_EQ(db_test::Marks(la), (Marks{1, 3}));
  EXPECT_EQ(db_test::Marks(lb), Marks{2});
  // LiveLists is compared in ascending order, and the test does not assume which of the two names
  // is lower.
  EXPECT_EQ(db_test::LiveLists(), (la < lb ? Lists{la, lb} : Lists{lb, la}));
  EXPECT_EQ(db_test::Shape(a), "A(B)");
  // No list was begun while another was open, none ended twice.
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Asked with 0, the open definition is asserted absent: none open gives
// null; an open one is named with its handle and ends the program with 1.
TEST_F(Obd, OpenDefinitionAssertedAbsentWithFlagZero) {
  // The threadsafe style runs the death statement in a re-executed child process. The exit happens
  // there, and the definition stays open in this process for the close below.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EQ(RXI_obd_inq_open(0), nullptr);
  RX_OBD *a = nullptr;
  ASSERT_EQ(RX_obd_open("STILL", &a), 0);
  EXPECT_EQ(RXI_obd_inq_open(1), a);
  // The message is matched on stderr as a pattern: the name, then the handle as 0x and eight
  // lower-case hex digits.
  EXPECT_EXIT(RXI_obd_inq_open(0), ::testing::ExitedWithCode(1),
              "ERROR: object STILL \\(0x[0-9a-f]{8}\\) is still open");
  RX_obd_close(a);
  EXPECT_EQ(RXI_obd_inq_open(0), nullptr);
}

// A list without records is given up whenever its definition is interrupted or closed, and the
// item number then reads 0. So 0 means "nothing to draw" and must not be passed on as a list name.
TEST_F(Obd, EmptyListsAreDroppedAndDeleted) {
  RX_OBD *a = nullptr, *b = nullptr;
  RX_obd_open("A", &a);
  uint32_t first = 0;
  RXI_obd_inq_current_item(a, &first);
  ASSERT_NE(first, 0u);
  RX_obd_open("B", &b);  // A's list is still empty: dropped
  uint32_t la = 0, lb = 0;
  RXI_obd_inq_current_item(a, &la);
  RXI_obd_inq_current_item(b, &lb);
  EXPECT_EQ(la, 0u);
  ASSERT_NE(lb, 0u);
  EXPECT_EQ(db_test::LiveLists(), Lists{lb});  // A's list was deleted
  RX_obd_close(b);
  RX_obd_close(a);
  // Neither definition recorded anything, before or after the nesting, so both end with 0 and no
  // list is left behind.
  RXI_obd_inq_current_item(a, &la);
  RXI_obd_inq_current_item(b, &lb);
  EXPECT_EQ(la, 0u);
  EXPECT_EQ(lb, 0u);
  EXPECT_TRUE(db_test::LiveLists().empty());
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Obd, CloseRefusesBadHandlesAndPrintsWhy) {
  RX_OBD *a = nullptr, *b = nullptr;
  RX_obd_open("A", &a);
  RX_obd_open("B", &b);
  krv_test::CaptureStreams cap;
  // A is open as well, but B is the innermost, and only the innermost may be closed.
  EXPECT_EQ(RX_obd_close(a), -1);
  cap.Stop();
  EXPECT_NE(cap.Err().find("RX_obd_close: handle does not match open object definition"),
            std::string::npos);
  // A refused close changes nothing: B is still the current definition and can be closed normally
  // afterwards.
  EXPECT_EQ(RXI_obd_inq_open(1), b);
  RX_obd_close(b);
  RX_obd_close(a);
  krv_test::CaptureStreams cap2;
  EXPECT_EQ(RX_obd_close(a), -1);
  EXPECT_EQ(RX_obd_close_current(), -1);
  // The junk block is zeroed, readable memory of its own, so the handle check can look at it and
  // find no live definition there.
  int junk[64] = {};
  EXPECT_EQ(RX_obd_close(reinterpret_cast<RX_OBD *>(junk)), -1);
  cap2.Stop();
  EXPECT_NE(cap2.Err().find("RX_obd_close: No object is open"), std::string::npos);
  EXPECT_NE(cap2.Err().find("RX_obd_close_current: no object is open"), std::string::npos);
  EXPECT_NE(cap2.Err().find("RX_obd_close: invalid object definition handle specified"),
            std::string::npos);
}

// The box holds a minimum and a maximum for x, y and z in turn. With mode 1 and a vertical axis,
// the largest distance from zero in x and z is 3, so both become -3 to 3 and y stays 0 to 10. In
// the other template cases y counts too, and its 10 gives -10 to 10 on all three.
TEST_F(Obd, TemplateBoxIsMadeSymmetricAtClose) {
  struct Case {
    int mode;
    float axis[3];
    float want[6];
  } cases[] = {
      {1, {0, 1, 0}, {-3, 3, 0, 10, -3, 3}},      // vertical axis: y kept
      {1, {1, 0, 0}, {-10, 10, -10, 10, -10, 10}},  // other axis: all three
      {2, {0, 1, 0}, {-10, 10, -10, 10, -10, 10}},
      {0, {0, 1, 0}, {-2, 3, 0, 10, -1, 1}},  // no template: unchanged
  };
  for (const Case &c : cases) {
    RX_OBD *d = nullptr;
    RX_obd_open("T", &d);
    RX_obd_set_template_mode(d, c.mode);
    RX_obd_set_template_axis(d, c.axis[0], c.axis[1], c.axis[2]);
    float box[6] = {-2, 3, 0, 10, -1, 1};
    // The bound is set while the definition is open and read after the close, because the close is
    // the step that widens it.
    RX_obd_set_bound(d, box);
    RX_obd_close(d);
    float got[6];
    int state = -5;
    RX_obd_inq_bound(d, got, &state);
    EXPECT_EQ(state, 0);
    for (int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(got[i], c.want[i]) << "mode " << c.mode << " i " << i;
    RX_obd_free(d);
  }
}

// The axis as given and its unit form are stored separately. For (0, 3, 4) the length is 5, so the
// unit axis is (0, 0.6, 0.8) while the given axis keeps its 4. A zero axis has no length to divide
// by and is stored as zero.
TEST_F(Obd, TemplateAxisIsNormalisedUnlessUnitOrZero) {
  RX_OBD *d = nullptr;
  RX_obd_open("T", &d);
  RX_obd_set_template_axis(d, 0, 3, 4);
  EXPECT_FLOAT_EQ(d->template_unit_axis[1], 0.6f);
  EXPECT_FLOAT_EQ(d->template_unit_axis[2], 0.8f);
  EXPECT_FLOAT_EQ(d->template_axis[2], 4.0f);
  RX_obd_set_template_axis(d, 0, 0, 0);
  EXPECT_EQ(d->template_unit_axis[0], 0.0f);
  RX_obd_close(d);
}

TEST_F(Obd, LodRangeBothNegativeBecomesZero) {
  RX_OBD *d = Build("L");
  float n = 9, f = 9;
  RX_obd_set_lod_range(d, -1, -1);
  RX_obd_inq_lod_range(d, &n, &f);
  EXPECT_EQ(n, 0.0f);
  EXPECT_EQ(f, 0.0f);
  // A single negative limit is kept as it is; the replacement needs both to be negative.
  RX_obd_set_lod_range(d, -1, 5);
  RX_obd_inq_lod_range(d, &n, &f);
  EXPECT_EQ(n, -1.0f);
  EXPECT_EQ(f, 5.0f);
}

// Both children share a centre, so only their ranges matter. 0 to 100 and 100 to 500 merely touch,
// and the parent's flag drops to 0. 0 to 150 overlaps the second range between 100 and 150, and
// the flag stays 1.
TEST_F(Obd, LodCheckClearsDrawAllChildrenOnlyWithoutConflict) {
  struct Case {
    float a_near, a_far, b_near, b_far;
    int want;
  } cases[] = {{0, 100, 100, 500, 0}, {0, 150, 100, 500, 1}};
  for (const Case &c : cases) {
    RX_OBD *p = Build("P(A B)");
    RX_OBD *a = p->child, *b = a->next;
    RX_obd_set_lod_state(a, 1);
    RX_obd_set_lod_state(b, 1);
    RX_obd_set_attribute(b, 20, 1);  // LOD group
    RX_obd_set_lod_range(a, c.a_near, c.a_far);
    RX_obd_set_lod_range(b, c.b_near, c.b_far);
    RX_obd_set_lod_center(a, 0, 0, 0);
    RX_obd_set_lod_center(b, 0, 0, 0);
    // The update of the parent runs the check, so the children's states, ranges and centres must
    // all be set before it.
    ASSERT_EQ(RX_obd_update(p), 0);
    int all = -1;
    RX_obd_inq_draw_all_children(p, &all);
    EXPECT_EQ(all, c.want);
    RX_obd_free(p);
  }
}

TEST_F(Obd, FreeingARootRecyclesTheWholeTree) {
  RX_OBD *r = Build("R(A(B) C)");
  // The pointers are taken while the tree is whole, since the links cannot be relied on once it
  // has been freed.
  RX_OBD *a = r->child, *b = a->child, *c = a->next;
  RX_OBD *first = nullptr;
  RX_obd_inq_first(&first);
  EXPECT_EQ(first, r);
  ASSERT_EQ(RX_obd_free(r), 0);
  RX_obd_inq_first(&first);
  EXPECT_EQ(first, nullptr);
  // Freed records stay readable because they go to a free list for reuse. Their tag is cleared to
  // 0, and that is why the calls below refuse the old handles.
  for (RX_OBD *d : {r, a, b, c}) EXPECT_EQ(d->tag, 0u);
  char name[RX_NAME_SIZE];
  EXPECT_EQ(RX_obd_inq_name(a, name), -1);
  EXPECT_EQ(RX_obd_set_position(b, 1, 2, 3), -1);
  // A record is reused with a new id; the old handle is not revived by it.
  RX_OBD *n = Build("N");
  EXPECT_TRUE(n == r || n == a || n == b || n == c);
  // C was the last of the four to be created, so a larger id shows that ids go on rising even when
  // the record is an old one.
  EXPECT_GT(n->id, c->id);
}

// A child must be a root and must not be the new parent or one of its ancestors. Each refusal has
// to leave the tree as it was, which the shape check confirms.
TEST_F(Obd, AttachRefusesCyclesAndParentedChildren) {
  RX_OBD *x = Build("X(Y(Z))");
  RX_OBD *w = Build("W");
  RX_OBD *y = x->child, *z = y->child;
  EXPECT_EQ(RX_obd_attach_child(z, x), -1);  // under its own descendant
  EXPECT_EQ(RX_obd_attach_child(x, x), -1);
  EXPECT_EQ(RX_obd_attach_child(w, y), -1);  // y has a parent
  EXPECT_EQ(db_test::Shape(x), "X(Y(Z))");
  ASSERT_EQ(RX_obd_attach_child(z, w), 0);
  EXPECT_EQ(db_test::Shape(x), "X(Y(Z(W)))");
  // W was a root before it was attached. Now X must be the only root, so the entry after it is
  // null.
  RX_OBD *first = nullptr;
  RX_obd_inq_first(&first);
  RX_OBD *next = nullptr;
  RX_obd_inq_next(first, &next);
  EXPECT_EQ(first, x);
  EXPECT_EQ(next, nullptr);
}

// A position is relative to the parent, so the detach has to fold the parent's 100 into the
// child's 10 to leave it at 110 in the world. The child's count of 7 joins the parent's total on
// attach and leaves it again on detach.
TEST_F(Obd, AttachAndDetachMoveCountsAndKeepWorldPlacement) {
  RX_OBD *p = Build("P");
  RX_OBD *c = Build("C");
  RX_obd_set_position(p, 100, 0, 0);
  RX_obd_set_position(c, 10, 0, 0);
  RX_obd_add_count(c, 2, 7);
  ASSERT_EQ(RX_obd_attach_child(p, c), 0);
  int total = 0;
  RX_obd_inq_total_count(p, 2, &total);
  EXPECT_EQ(total, 7);
  ASSERT_EQ(RX_obd_detach_child(c), 0);
  RX_obd_inq_total_count(p, 2, &total);
  EXPECT_EQ(total, 0);
  float pos[3];
  RX_obd_inq_position(c, pos);
  EXPECT_FLOAT_EQ(pos[0], 110.0f);
  RX_OBD *parent = p;
  RX_obd_inq_parent(c, &parent);
  EXPECT_EQ(parent, nullptr);
}

TEST_F(Obd, CopyGivesANewRootWithFreshIdsAndSharedLists) {
  RX_OBD *a = nullptr;
  RX_obd_open("A", &a);
  db_test::Mark(1);
  // The handle is optional at open; a definition opened without one is closed through
  // RX_obd_close_current.
  RX_obd_open("B", nullptr);
  RX_obd_close_current();
  RX_obd_set_comment(a, "hello");
  uint32_t masks[4] = {1, 2, 3, 4};
  RX_obd_set_switch_masks(a, 2, 2, masks);
  int data[3] = {7, 8, 9};
  RX_obd_set_user_data2(a, sizeof data, nullptr);
  RX_obd_close(a);
  RX_OBD *c = nullptr;
  ASSERT_EQ(RX_obd_copy(a, &c), 0);
  EXPECT_EQ(db_test::Shape(c), "A(B)");
  EXPECT_NE(c->id, a->id);
  EXPECT_NE(c->child->id, a->child->id);
  // The stack with its display lists is shared, while the comment, the switch masks and the user
  // data are separate blocks, so changing or freeing one tree leaves the other's blocks intact.
  EXPECT_EQ(c->stack, a->stack);
  EXPECT_STREQ(c->comment, "hello");
  EXPECT_NE(c->comment, a->comment);
  EXPECT_NE(c->switch_masks, a->switch_masks);
  EXPECT_NE(c->user_data, a->user_data);
  uint32_t la = 0;
  RXI_obd_inq_current_item(a, &la);
  ASSERT_NE(la, 0u);
  EXPECT_EQ(db_test::LiveLists(), Lists{la});  // B's empty list went at its close
  RX_obd_free(a);
  EXPECT_EQ(db_test::LiveLists(), Lists{la});  // the copy still holds the list
  EXPECT_EQ(db_test::Marks(la), Marks{1});
  RX_obd_free(c);
  EXPECT_FALSE(glIsList(la));
  EXPECT_TRUE(db_test::LiveLists().empty());
}

TEST_F(Obd, DataBuffersCopyOrAdopt) {
  RX_OBD *d = Build("D");
  int index = -2;
  EXPECT_EQ(RXI_obd_append_string(d, 3, "abc", &index), 0);
  EXPECT_EQ(index, 0);
  // The three bytes of the string are copied into a block of 8 allocated bytes, and no terminator
  // is part of the comparison.
  EXPECT_EQ(d->data.entries[0].allocated, 8);
  EXPECT_EQ(memcmp(d->data.entries[0].block, "abc", 3), 0);
  // RXI_obd_append_data keeps the caller's pointer instead of copying, so the block comes from
  // R_malloc and is not freed here.
  void *mine = R_malloc(32);
  EXPECT_EQ(RXI_obd_append_data(d, 5, mine, 32, &index), 1);
  EXPECT_EQ(d->data.entries[1].block, mine);
  EXPECT_EQ(RXI_obd_remove_data(d, 0), 0);
  int count = 0;
  RXI_obd_inq_data_count(d, &count);
  EXPECT_EQ(count, 1);
  // Removing entry 0 moves the later entry down, so an index obtained earlier does not stay valid
  // after a removal.
  EXPECT_EQ(d->data.entries[0].block, mine);
  int junk[64] = {};
  EXPECT_EQ(RXI_obd_append_string(reinterpret_cast<RX_OBD *>(junk), 1, "x", &index), -1);
  // A refused append also overwrites the index, with -1.
  EXPECT_EQ(index, -1);
}

TEST_F(Obd, AttributesSwitchLimitBitsAndClampAlpha) {
  RX_OBD *d = Build("D");
  EXPECT_EQ(RX_obd_set_attribute(d, 1, 1), 0);
  EXPECT_EQ(RX_obd_set_attribute(d, 18, 5), 0);
  // Attribute n uses bit n - 1: attribute 1 gives 0x1 and attribute 18 gives 0x20000, together
  // 0x20001. The value 5 sets its bit just as 1 does, and clearing one attribute leaves the
  // other's bit.
  EXPECT_EQ(d->place.limit_bits, 0x20001u);
  RX_obd_set_attribute(d, 1, 0);
  EXPECT_EQ(d->place.limit_bits, 0x20000u);
  RX_obd_set_attribute_float(d, 19, 1.5f);
  EXPECT_EQ(d->alpha_value, 1.0f);
  RX_obd_set_attribute_float(d, 19, 0.25f);
  EXPECT_EQ(d->alpha_value, 0.25f);
  EXPECT_EQ(RX_obd_set_attribute(d, 21, 1), -1);
  EXPECT_EQ(RX_obd_set_attribute(d, 0, 1), -1);
}

TEST_F(Obd, CountersPropagateUpTheChain) {
  RX_OBD *r = Build("R(A(B))");
  RX_OBD *b = r->child->child;
  RX_obd_add_count(b, 4, 3);
  int v = 0;
  RX_obd_inq_total_count(r, 4, &v);
  EXPECT_EQ(v, 3);
  // Setting passes only the difference upwards: going from 3 to 10 adds 7 to the root. Adding the
  // new value itself would give 13.
  RX_obd_set_count(b, 4, 10);
  RX_obd_inq_total_count(r, 4, &v);
  EXPECT_EQ(v, 10);
  // The 9 for kind 3 and the 5 for kind 0 are chosen to stand out: they must not turn up in the
  // root's totals.
  int values[10] = {5, 1, 1, 9, 1, 1, 1, 1, 1, 1};
  RX_obd_set_counts(b, values);
  RX_obd_inq_total_count(r, 3, &v);
  EXPECT_EQ(v, 1);  // kind 3 counts the definition once
  RX_obd_inq_total_count(r, 0, &v);
  EXPECT_EQ(v, 0);  // kind 0 is not propagated
  // There are ten kinds, 0 to 9, so 10 is the first one out of range.
  EXPECT_EQ(RX_obd_add_count(b, 10, 1), -1);
  // Clearing the counts also takes them out of the ancestors' totals, so the root falls back to 0.
  RXI_obd_clear_counts(b);
  RX_obd_inq_total_count(r, 4, &v);
  EXPECT_EQ(v, 0);
}

}  // namespace
