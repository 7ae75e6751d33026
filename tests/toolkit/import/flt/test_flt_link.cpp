// The directive language: a table of comment texts and the state words and
// values they leave, the merge of a record with its parent, and errors.

#include <gtest/gtest.h>

#include <cstring>

#include "flt_local.h"
#include "flt_test_support.h"
#include "krv_testing.h"

namespace {

class Link : public ::testing::Test {
 protected:
  void SetUp() override {
    flt_test::Start();
    mgl_link_state(&parent, 0);
    mgl_link_state(&state, 1);
  }
  void TearDown() override {
    mgl_link_state_free(&parent);
    mgl_link_state_free(&state);
    flt_test::Stop();
  }
  MglLinkState parent, state;
};

struct WordCase {
  const char *text;
  int code;
  int this_word, children_word;
};

TEST_F(Link, StateWordsFromDirectives) {
  const WordCase cases[] = {
      {"#lighting", MGL_CODE_LIGHTING, MGL_WORD_ON, MGL_WORD_ON},
      {"#lighting=off", MGL_CODE_LIGHTING, MGL_WORD_OFF, MGL_WORD_OFF},
      {"#nolighting=off", MGL_CODE_LIGHTING, MGL_WORD_ON, MGL_WORD_ON},
      {"#nolighting", MGL_CODE_LIGHTING, MGL_WORD_OFF, MGL_WORD_OFF},
      {"#texture=off_for_children", MGL_CODE_TEXTURE, MGL_WORD_NOT_SET, MGL_WORD_OFF},
      {"#structure=this_one_on", MGL_CODE_STRUCTURE, MGL_WORD_ON, MGL_WORD_THIS_ONLY},
      {"#cull_by_group", MGL_CODE_STRUCTURE, MGL_WORD_ON, MGL_WORD_ON},
      {"#ignore", MGL_CODE_IGNORE, MGL_WORD_ON, MGL_WORD_ON},
      {"#shading=on_for_subobjects", MGL_CODE_SHADING, MGL_WORD_NOT_SET, MGL_WORD_ON},
      {"  #tmesh=off ; ", MGL_CODE_TMESH, MGL_WORD_OFF, MGL_WORD_OFF},
  };
  for (const WordCase &c : cases) {
    mgl_link_state_free(&state);
    EXPECT_EQ(mgl_link_text(c.text, 0, &parent, &state), 0) << c.text;
    EXPECT_EQ(state.this_word[c.code], c.this_word) << c.text;
    EXPECT_EQ(state.children_word[c.code], c.children_word) << c.text;
  }
}

TEST_F(Link, ValuesFromDirectives) {
  ASSERT_EQ(mgl_link_text("#alpha=0.25;#shininess 12;#structure_depth;#lts_azim_sectors=(10,20)",
                          0, &parent, &state),
            0);
  EXPECT_FLOAT_EQ(state.alpha, 0.25f);
  EXPECT_FLOAT_EQ(state.shininess, 12.0f);
  EXPECT_EQ(state.structure_depth, 1);
  EXPECT_FLOAT_EQ(state.azim[0], 10.0f);
  EXPECT_FLOAT_EQ(state.azim[1], 20.0f);
  mgl_link_text("#structure_depth=3", 0, &parent, &state);
  EXPECT_EQ(state.structure_depth, 3);
  mgl_link_text("#real3d line_sides=300 np_scale=2.5", 0, &parent, &state);
  EXPECT_EQ(state.line_sides, 255);
  EXPECT_FLOAT_EQ(state.np_scale, 2.5f);
}

TEST_F(Link, PulsesBothForms) {
  ASSERT_EQ(mgl_link_text("#lts_pulses=((1,0.5),({1,0,0},0.25))", 0, &parent, &state), 0);
  ASSERT_EQ(state.pulse_count, 2);
  const float first[5] = {1, 1, 1, 1, 0.5f}, second[5] = {1, 0, 0, 1, 0.25f};
  for (int i = 0; i < 5; i++) {
    EXPECT_FLOAT_EQ(state.pulses[i], first[i]);
    EXPECT_FLOAT_EQ(state.pulses[5 + i], second[i]);
  }
}

TEST_F(Link, ArticulationAndTemplate) {
  mgl.unit_scale = 1.0f;
  ASSERT_EQ(mgl_link_text("#articulate pos=(1,2,3) rotz_minmax=(-90,90) poslim=(1,0,1)", 0,
                          &parent, &state),
            0);
  EXPECT_EQ(state.this_word[MGL_CODE_ARTICULATE], MGL_WORD_ON);
  EXPECT_FLOAT_EQ(state.artic.position[0], 1.0f);
  EXPECT_FLOAT_EQ(state.artic.position[1], 3.0f);   // file z is up
  EXPECT_FLOAT_EQ(state.artic.position[2], -2.0f);  // file y goes to -z
  EXPECT_NE(state.artic.limits & 0x300u, 0u);
  EXPECT_EQ(state.artic.limits & 0x33u, 0x33u);
  mgl_link_text("#template type=point position=(0,0,5)", 0, &parent, &state);
  EXPECT_EQ(state.tmpl.mode, 2);
  EXPECT_FLOAT_EQ(state.tmpl.position[1], 5.0f);
}

TEST_F(Link, ErrorsAreReportedAndParsingGoesOn) {
  krv_test::CaptureStreams cap(true, true);
  EXPECT_NE(mgl_link_text("plain words; more words", 0, &parent, &state), 0);
  mgl_link_text("#frobnicate;#lighting=off", 0, &parent, &state);
  mgl_link_text("#nocollision_detect", 0, &parent, &state);
  mgl_link_text("#lts_pulses=(1,0.5", 0, &parent, &state);
  mgl_link_text("#alpha=abc", 0, &parent, &state);
  cap.Stop();
  EXPECT_NE(cap.Err().find("invalid directive: plain words"), std::string::npos);
  EXPECT_NE(cap.Err().find("invalid directive: more words"), std::string::npos);
  EXPECT_NE(cap.Err().find("Illegal Multigen directive: frobnicate"), std::string::npos);
  EXPECT_EQ(cap.Err().find("collision_detect"), std::string::npos);
  EXPECT_NE(cap.Err().find("right paren required"), std::string::npos);
  EXPECT_EQ(state.this_word[MGL_CODE_LIGHTING], MGL_WORD_OFF);
  EXPECT_EQ(state.pulse_count, 0);
}

TEST_F(Link, MergeWithParent) {
  mgl_link_text("#lighting=off_for_children;#texture=this_one_off;#alpha=0.5", 0, &parent,
                &parent);
  MglLinkState child, merged;
  mgl_link_state(&child, 1);
  mgl_link_state(&merged, 1);
  mgl_link_text("#shading=off", 0, &parent, &child);
  mgl_link_record(&merged, &child, &parent);
  EXPECT_EQ(merged.this_word[MGL_CODE_LIGHTING], MGL_WORD_OFF);  // passed down
  EXPECT_EQ(merged.this_word[MGL_CODE_SHADING], MGL_WORD_OFF);   // its own
  EXPECT_FLOAT_EQ(merged.alpha, 0.5f);                           // value follows the word
  // A lock in the parent wins over the child's own word.
  parent.lock[MGL_CODE_SHADING] = 1;
  parent.this_word[MGL_CODE_SHADING] = MGL_WORD_ON;
  mgl_link_record(&merged, &child, &parent);
  EXPECT_EQ(merged.this_word[MGL_CODE_SHADING], MGL_WORD_ON);
  mgl_link_state_free(&child);
  mgl_link_state_free(&merged);
}

// A parent's depth byte bounds how deep its children word reaches: records
// below it take the parent's own word; 0 sets no bound. The byte passes on
// with the word.
TEST_F(Link, MergeHonoursTheParentsDepthByte) {
  mgl_link_text("#lighting=this_one_on;#lighting=off_for_children", 0, &parent, &parent);
  ASSERT_EQ(parent.children_word[MGL_CODE_LIGHTING], MGL_WORD_OFF);
  parent.this_word[MGL_CODE_LIGHTING] = MGL_WORD_ON;
  const struct {
    int depth_byte;
    int record_depth;
    int word;
  } cases[] = {
      {0, 1, MGL_WORD_OFF},  {0, 200, MGL_WORD_OFF},  // no bound
      {2, 1, MGL_WORD_OFF},  {2, 2, MGL_WORD_OFF},    // within it
      {2, 3, MGL_WORD_ON},   {2, 9, MGL_WORD_ON},     // beyond: the parent's this word
  };
  for (const auto &c : cases) {
    parent.depth[MGL_CODE_LIGHTING] = uint8_t(c.depth_byte);
    MglLinkState child, merged;
    mgl_link_state(&child, c.record_depth);
    mgl_link_state(&merged, c.record_depth);
    mgl_link_record(&merged, &child, &parent);
    EXPECT_EQ(merged.this_word[MGL_CODE_LIGHTING], c.word) << c.depth_byte << " " << c.record_depth;
    EXPECT_EQ(merged.depth[MGL_CODE_LIGHTING], c.depth_byte);  // passed on
    // The next record down: past the bound it takes the word its parent
    // has, so the chain goes on as the record at the bound left it.
    MglLinkState grandchild, below;
    mgl_link_state(&grandchild, c.record_depth + 1);
    mgl_link_state(&below, c.record_depth + 1);
    mgl_link_record(&below, &grandchild, &merged);
    EXPECT_EQ(below.this_word[MGL_CODE_LIGHTING], c.word) << c.depth_byte << " " << c.record_depth;
    // A word the record sets itself still wins.
    mgl_link_text("#lighting=off", 0, &parent, &child);
    mgl_link_record(&merged, &child, &parent);
    EXPECT_EQ(merged.this_word[MGL_CODE_LIGHTING], MGL_WORD_OFF);
    for (MglLinkState *x : {&child, &merged, &grandchild, &below}) mgl_link_state_free(x);
  }
}

}  // namespace
