// The hall of fame: hof.dat against our writer's literal bytes, a byte-exact
// round trip, hostile and short files, the place of a new score, the name
// typed into it, the browsing of the tables and a failed save.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fe_fame_public.h"
#include "fe_menu_public.h"
#include "fe_public.h"
#include "game_start_public.h"
#include "gd_hof.h"
#include "game_test_support.h"
#include "krv_testing.h"
#include "prl_public.h"
#include "svc_public.h"

namespace {

constexpr int KEY_A = 11, KEY_B = 36, KEY_0 = 46, KEY_BACK = 61, KEY_RETURN = 51, KEY_ENTER = 82;

class Fame : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(saved_, sizeof saved_), nullptr);
    dir_.Write("run/.keep", "");
    dir_.Write("junk/.keep", "");
    ASSERT_EQ(chdir(dir_.File("run").c_str()), 0);
    HOF_test_reset();
    GameClock = 0.0f;

    LastKeyDown = 0;
    ArrowKeyBits = 0;
    ControlState = ControlStateRecord{};
  }
  void TearDown() override {
    HOF_test_reset();

    LastKeyDown = 0;
    ArrowKeyBits = 0;
    ASSERT_EQ(chdir(saved_), 0);
  }
  void WriteFile(const std::vector<uint8_t> &bytes) {
    dir_.Write("junk/hof.dat", std::string(bytes.begin(), bytes.end()));
  }
  std::vector<uint8_t> ReadFile() {
    std::ifstream f(dir_.File("junk/hof.dat"), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
  }
  // One frame of name entry with the given key and fire state.
  int Frame(int key, int fire) {
    LastKeyDown = key;
    ControlState.buttons = fire ? 1 : 0;
    return NameEntry();
  }
  // Press and release: two frames.
  void Type(int key) {
    Frame(key, 0);
    Frame(0, 0);
  }
  krv_test::ScratchDir dir_;
  char saved_[4096];
};

// Our writer against literal bytes first.
TEST(HofWriter, LiteralBytes) {
  std::vector<uint8_t> v;
  GD_write_hof(&v);
  ASSERT_EQ(v.size(), 71928u);
  for (int i = 0; i < 23976; i++) ASSERT_EQ(v[i], 0) << i;
  const uint8_t name[] = {0x2D, 0x2D, 0x2D, 0x2D, 0x2D, 0x2D, 0x2D, 0x00};
  EXPECT_EQ(std::memcmp(v.data() + 23976, name, 8), 0);
  EXPECT_EQ(std::memcmp(v.data() + 71920, name, 8), 0);
  ASSERT_EQ(GD_hof_set(&v, 1, 2, 0x01020304, "ABC"), 0);
  const uint8_t score[] = {0x04, 0x03, 0x02, 0x01};
  EXPECT_EQ(std::memcmp(v.data() + 4 * 1001, score, 4), 0);
  const uint8_t abc[] = {'A', 'B', 'C', 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(v.data() + 23976 + 8 * 1001, abc, 8), 0);
  ASSERT_EQ(GD_hof_set(&v, 5, 998, -1, "X"), 0);
  const uint8_t minus1[] = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(std::memcmp(v.data() + 23972, minus1, 4), 0);
  EXPECT_EQ(GD_hof_set(&v, 6, 0, 1, "X"), -1);
  EXPECT_EQ(GD_hof_set(&v, 0, 999, 1, "X"), -1);
}

TEST_F(Fame, DefaultsEqualTheWritersBytesWhenTheFileIsMissing) {
  HofScores[2][5] = 77;  // something for the load to undo
  HallOfFameLoad();
  std::vector<uint8_t> ours, game(HOF_FILE_BYTES);
  GD_write_hof(&ours);
  HallOfFameEncode(game.data());
  EXPECT_EQ(game, ours);
}

TEST_F(Fame, ByteExactRoundTripThroughTheFile) {
  std::vector<uint8_t> v;
  GD_write_hof(&v);
  GD_hof_set(&v, 0, 0, 1500000, "KRIS");
  GD_hof_set(&v, 0, 1, -20, "");
  GD_hof_set(&v, 3, 500, 123456, "ABCDEFG");
  GD_hof_set(&v, 5, 998, 7, "Z");
  WriteFile(v);
  HallOfFameLoad();
  EXPECT_EQ(HofScores[0][0], 1500000);
  EXPECT_STREQ(HofNames[3][500], "ABCDEFG");
  EXPECT_EQ(HofScores[5][998], 7);
  ASSERT_EQ(HallOfFameSave(), 1);
  EXPECT_EQ(ReadFile(), v);
}

TEST_F(Fame, NamesEndWithinTheirBytesAndShortFilesKeepDefaults) {
  std::vector<uint8_t> v;
  GD_write_hof(&v);
  for (int i = 23976; i < 71928; i++) v[i] = 'Q';  // no NUL anywhere
  WriteFile(v);
  HallOfFameLoad();
  EXPECT_STREQ(HofNames[0][0], "QQQQQQQ");
  EXPECT_STREQ(HofNames[5][998], "QQQQQQQ");

  // Two scores and three bytes of a third: the rest keeps its defaults.
  std::vector<uint8_t> s = {0x20, 0xA1, 0x07, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 1, 2, 3};
  WriteFile(s);
  HallOfFameLoad();
  EXPECT_EQ(HofScores[0][0], 500000);
  EXPECT_EQ(HofScores[0][1], -2);
  EXPECT_EQ(HofScores[0][2], 0);
  EXPECT_STREQ(HofNames[0][0], "-------");

  // Cut inside the names: the whole names read, the cut one keeps its tail.
  std::vector<uint8_t> c(v.begin(), v.begin() + 23976 + 8 * 3 + 2);
  WriteFile(c);
  HallOfFameLoad();
  EXPECT_STREQ(HofNames[0][2], "QQQQQQQ");
  EXPECT_STREQ(HofNames[0][3], "QQ-----");
  EXPECT_STREQ(HofNames[0][4], "-------");
}

TEST_F(Fame, ScoreBelowAndTheRefusedTables) {
  HofScores[1][998] = 1000;
  EXPECT_FALSE(ScoreBelow(1, 1000));  // equal to entry 998 does not enter
  EXPECT_TRUE(ScoreBelow(1, 1001));
  EXPECT_FALSE(ScoreBelow(-1, 5000));
  EXPECT_FALSE(ScoreBelow(6, 5000));
  EXPECT_EQ(HallOfFameInsert(-1, 5000), -1);
  EXPECT_EQ(HallOfFameInsert(6, 5000), -1);
  EXPECT_EQ(HallOfFameInsert(1, 1000), -1);
  EXPECT_EQ(ScoreEventReset(7), -1);
}

TEST_F(Fame, InsertionPlacesBelowATieAndSaves) {
  for (int i = 0; i < HOF_ENTRIES; i++) HofScores[0][i] = 10000 - i * 10;
  std::strcpy(HofNames[0][0], "FIRST");
  std::strcpy(HofNames[0][10], "TIED");
  std::strcpy(HofNames[0][998], "LAST");
  GameClock = 3.5f;
  // 9900 ties entry 10: the new score goes below it.
  EXPECT_EQ(HallOfFameInsert(0, 9900), 11);
  EXPECT_EQ(HofScores[0][10], 9900);
  EXPECT_EQ(HofScores[0][11], 9900);
  EXPECT_STREQ(HofNames[0][10], "TIED");
  EXPECT_STREQ(HofNames[0][11], "");
  EXPECT_EQ(HofScores[0][12], 9890);
  EXPECT_EQ(HofScores[0][998], 10000 - 997 * 10);  // the old last dropped out
  EXPECT_EQ(HofState.state, 1);
  EXPECT_EQ(HofState.entry, 11);
  EXPECT_EQ(HofState.cursor, 0);
  EXPECT_EQ(HofState.letter, 1950);
  EXPECT_FLOAT_EQ(HofState.start, 3.5f);
  EXPECT_NEAR(HofState.scroll, 1.6f, 1e-5);
  // Saved at once.
  std::vector<uint8_t> f = ReadFile();
  ASSERT_EQ(f.size(), HOF_FILE_BYTES);
  EXPECT_EQ(f[4 * 11], 9900 & 0xFF);
  EXPECT_EQ(f[23976 + 8 * 11], 0);

  // At the top the scroll stays at 0.
  EXPECT_EQ(HallOfFameInsert(0, 20000), 0);
  EXPECT_FLOAT_EQ(HofState.scroll, 0.0f);
  EXPECT_STREQ(HofNames[0][1], "FIRST");
}

TEST_F(Fame, SixCharactersEndTheNameAndItIsSaved) {
  ASSERT_EQ(HallOfFameInsert(2, 50), 0);
  Frame(0, 0);
  const int keys[] = {KEY_A, KEY_B, KEY_0, KEY_A, KEY_B};
  for (int k : keys) Type(k);
  EXPECT_EQ(HofState.state, 1);
  EXPECT_STREQ(HofNames[2][0], "AB0AB");
  EXPECT_EQ(Frame(KEY_0, 0), 0);  // the sixth ends the entry
  EXPECT_EQ(HofState.state, 2);
  EXPECT_STREQ(HofNames[2][0], "AB0AB0");
  Frame(KEY_A, 0);  // a seventh: never stored (and it closes the table)
  EXPECT_STREQ(HofNames[2][0], "AB0AB0");
  std::vector<uint8_t> f = ReadFile();
  ASSERT_EQ(f.size(), HOF_FILE_BYTES);
  EXPECT_EQ(std::memcmp(f.data() + 23976 + 8 * 2 * 999, "AB0AB0\0", 7), 0);  // table 2, entry 0
}

TEST_F(Fame, DeleteAtZeroAndReturnEnds) {
  ASSERT_EQ(HallOfFameInsert(0, 50), 0);
  Frame(0, 0);
  Type(KEY_BACK);
  EXPECT_EQ(HofState.cursor, 0);
  EXPECT_STREQ(HofNames[0][0], "");
  Type(KEY_A);
  Type(KEY_B);
  Type(KEY_BACK);
  EXPECT_STREQ(HofNames[0][0], "A");
  EXPECT_EQ(HofState.cursor, 1);
  // A held key types once.
  Frame(KEY_B, 0);
  Frame(KEY_B, 0);
  EXPECT_STREQ(HofNames[0][0], "AB");
  Frame(0, 0);
  Frame(KEY_RETURN, 0);
  EXPECT_EQ(HofState.state, 2);
  EXPECT_STREQ(HofNames[0][0], "AB");
  // Showing: a fire press closes the table.
  Frame(0, 0);
  EXPECT_EQ(Frame(0, 1), 1);
  EXPECT_EQ(HofState.state, 0);
  EXPECT_EQ(Frame(0, 0), 0);
}

TEST_F(Fame, FireHeldFromBeforeDoesNotEndTheName) {
  ASSERT_EQ(HallOfFameInsert(0, 50), 0);
  EXPECT_EQ(Frame(0, 1), 0);  // held when the entry began
  EXPECT_EQ(Frame(0, 1), 0);
  EXPECT_EQ(HofState.state, 1);
  Frame(0, 0);
  Frame(0, 1);
  EXPECT_EQ(HofState.state, 2);
}

// Return or the keypad's enter still held from the results screen, which
// they leave, does not end the name before it is typed: only a new press.
TEST_F(Fame, AReturnHeldFromTheScreenBeforeDoesNotEndTheName) {
  for (int done : {KEY_RETURN, KEY_ENTER}) {
    SCOPED_TRACE(done);
    HOF_test_reset();
    ASSERT_EQ(HallOfFameInsert(1, 50), 0);
    for (int i = 0; i < 3; i++) EXPECT_EQ(Frame(done, 0), 0);
    EXPECT_EQ(HofState.state, 1);
    Frame(0, 0);  // released
    Type(KEY_A);
    EXPECT_EQ(HofState.state, 1);
    Frame(done, 0);
    EXPECT_EQ(HofState.state, 2);
    EXPECT_STREQ(HofNames[1][0], "A");
    Frame(0, 0);
    EXPECT_EQ(Frame(0, 1), 1);  // the table closes
  }
}

TEST_F(Fame, BrowsingWrapsTheTables) {
  ScoreEventReset(0);
  HallOfFameBrowse();
  struct Step {
    int arrows;
    int table;
  } steps[] = {{8, 5}, {0, 5}, {8, 4}, {0, 4}, {4, 5}, {0, 5}, {4, 0}, {0, 0}};
  for (const Step &s : steps) {
    ArrowKeyBits = s.arrows;
    EXPECT_EQ(HallOfFameBrowse(), 0);
    EXPECT_EQ(HofState.table, s.table) << s.arrows;
  }
  // The stick: only passing the threshold steps.
  ControlState.axis2 = 20000;
  HallOfFameBrowse();
  HallOfFameBrowse();
  EXPECT_EQ(HofState.table, 1);
  // Hidden after 5 s without activity, shown again 8 s later at the top.
  HofState.scroll = 3.0f;
  ControlState.axis2 = 0;
  GameClock = 5.5f;
  HallOfFameBrowse();
  EXPECT_EQ(HofState.shown, 0);
  GameClock = 13.0f;
  HallOfFameBrowse();
  EXPECT_EQ(HofState.shown, 0);
  GameClock = 13.6f;
  HallOfFameBrowse();
  EXPECT_EQ(HofState.shown, 1);
  EXPECT_FLOAT_EQ(HofState.scroll, 0.0f);
  // A key ends the browsing.
  LastKeyDown = KEY_A;
  EXPECT_EQ(HallOfFameBrowse(), 1);
}

TEST_F(Fame, AFailedSaveKeepsTheOldFile) {
  std::vector<uint8_t> v;
  GD_write_hof(&v);
  GD_hof_set(&v, 0, 0, 999, "OLD");
  WriteFile(v);
  HallOfFameLoad();
  HOF_test_fail_save(1);
  HofScores[0][998] = -1;
  EXPECT_EQ(HallOfFameInsert(0, 5000), 0);  // its save fails
  EXPECT_EQ(ReadFile(), v);
  EXPECT_EQ(HallOfFameSave(), 1);  // the next one tries again
  EXPECT_NE(ReadFile(), v);
}

// The table display draws every row it may show and leaves the scissor box
// at the whole window of the screen mode.
TEST_F(Fame, TheTableDisplayRestoresTheScissorBox) {
  game_test::StartToolkit();
  for (int i = 0; i < HOF_ENTRIES; i++) HofScores[3][i] = 123456789 - i;  // 9 digits: shown as 7
  std::memset(HofNames[3][5], 'Z', HOF_NAME_BYTES);  // no NUL: drawn from its 8 bytes only
  HofScores[3][998] = -5;
  ASSERT_EQ(HallOfFameInsert(3, 200000000), 0);
  struct Case {
    float t;
    int mode, width, height;
  } cases[] = {{0.0f, 0, 320, 210}, {0.35f, 1, 640, 420}, {1.0f, 3, 1024, 672}, {5.0f, 4, 1280, 896}};
  for (const Case &c : cases) {
    GameClock = c.t;
    OptionBlock[OPT_SCREEN_MODE] = int8_t(c.mode);
    HofState.scroll = c.t * 10.0f;  // scrolled down the table
    HighScoreEntry();
    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[2], c.width) << c.mode;
    EXPECT_EQ(box[3], c.height) << c.mode;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.t;
  }
  OptionBlock[OPT_SCREEN_MODE] = 1;
  HofState.table = 5;  // the run's table has its own title
  HofState.state = 2;
  HighScoreEntry();
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  game_test::StopToolkit();
}


std::vector<std::array<float, 2>> arrow_vertices;
void KeepArrowVertex(const char *line, void *) {
  std::array<float, 2> v{};
  float z = 0;
  if (std::sscanf(line, "glVertex3f %f %f %f", &v[0], &v[1], &z) == 3) arrow_vertices.push_back(v);
}

// An arrow head is two triangles sharing the tip (0.95 of the size out,
// 0.11 down) and the notch (0.59 out, 0.31 up), with the back corners 0.365
// out at 1 up and 0.82 down; it points away from the screen's middle.
TEST_F(Fame, ArrowHeadsHaveTheirNotchAboveTheLine) {
  game_test::StartToolkit();
  const float colour[4] = {1, 1, 1, 1};
  struct Case {
    float x, y, size;
  } cases[] = {{0.65f, 0.87f, 0.065f}, {-0.8f, 0.87f, 0.065f}, {0.0f, -0.5f, 1.0f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << " " << c.y << " " << c.size);
    arrow_vertices.clear();
    PRL_trace_set_sink(KeepArrowVertex, nullptr);
    DrawArrowHead(c.x, c.y, c.size, colour);
    PRL_trace_set_sink(nullptr, nullptr);
    const float d = c.x < 0.0f ? -1.0f : 1.0f, s = c.size;
    const float tip[2] = {c.x + d * 0.95f * s, c.y - 0.11f * s};
    const float notch[2] = {c.x + d * 0.59f * s, c.y + 0.31f * s};
    const float want[6][2] = {{tip[0], tip[1]},     {c.x + d * 0.365f * s, c.y + s},        {notch[0], notch[1]},
                              {tip[0], tip[1]},     {notch[0], notch[1]}, {c.x + d * 0.365f * s, c.y - 0.82f * s}};
    ASSERT_EQ(arrow_vertices.size(), 6u);
    for (int i = 0; i < 6; i++) {
      EXPECT_NEAR(arrow_vertices[size_t(i)][0], want[i][0], 1e-5f) << i;
      EXPECT_NEAR(arrow_vertices[size_t(i)][1], want[i][1], 1e-5f) << i;
    }
  }
  game_test::StopToolkit();
}

}  // namespace

namespace {

// The 2D text quads drawn: colour, first texture coordinate and first vertex.
struct TextQuad {
  float colour[4];
  float s, t, x, y;
};
std::vector<TextQuad> text_quads;
float trace_colour[4];
int trace_quad_vertex = -1;
void KeepTextQuad(const char *line, void *) {
  float c[4];
  if (std::sscanf(line, "glColor4fv %f %f %f %f", &c[0], &c[1], &c[2], &c[3]) == 4) {
    std::memcpy(trace_colour, c, sizeof c);
  } else if (std::strcmp(line, "glBegin 7") == 0) {
    text_quads.push_back(TextQuad{{trace_colour[0], trace_colour[1], trace_colour[2], trace_colour[3]}, 0, 0, 0, 0});
    trace_quad_vertex = 0;
  } else if (trace_quad_vertex == 0 && std::sscanf(line, "glTexCoord2fv %f %f", &c[0], &c[1]) == 2) {
    text_quads.back().s = c[0];
    text_quads.back().t = c[1];
  } else if (trace_quad_vertex == 0 && std::sscanf(line, "glVertex3f %f %f %f", &c[0], &c[1], &c[2]) == 3) {
    text_quads.back().x = c[0];
    text_quads.back().y = c[1];
    trace_quad_vertex = -1;
  }
}

// The white current letter ("-", the entry's letter) of the typed name's row:
// how many quads show it right after the name.
int WhiteLettersAfter(const char *name) {
  text_quads.clear();
  trace_quad_vertex = -1;
  PRL_trace_set_sink(KeepTextQuad, nullptr);
  HighScoreEntry();
  PRL_trace_set_sink(nullptr, nullptr);
  float w = 0.0f;
  MeasureText(0.07f, name, &w);
  int n = 0;
  for (const TextQuad &q : text_quads) {
    const bool white = q.colour[0] == 1.0f && q.colour[1] == 1.0f && q.colour[2] == 1.0f && q.colour[3] == 1.0f;
    // "-" is the cell at column 0, row 5: t from 0.25 up.
    if (white && q.s == 0.0f && std::fabs(q.t - 0.25f) < 1e-6f && std::fabs(q.x - w * 0.5f) < 1e-5f) n++;
  }
  return n;
}

// While the name is typed the row shows it in white with the current letter
// right after it; once the name is finished the letter is gone.
TEST_F(Fame, TheTypedNameShowsItsLetterAfterItUntilFinished) {
  game_test::StartToolkit();
  OptionBlock[OPT_SCREEN_MODE] = 1;
  ASSERT_EQ(HallOfFameInsert(0, 50), 0);
  GameClock = 2.0f;  // the rows have appeared
  Frame(0, 0);
  EXPECT_EQ(WhiteLettersAfter(""), 1);
  Type(KEY_A);
  Type(KEY_B);
  EXPECT_EQ(WhiteLettersAfter("AB"), 1);
  EXPECT_EQ(WhiteLettersAfter(""), 0);
  Frame(KEY_RETURN, 0);
  ASSERT_EQ(HofState.state, 2);
  EXPECT_EQ(WhiteLettersAfter("AB"), 0);
  game_test::StopToolkit();
}

}  // namespace
