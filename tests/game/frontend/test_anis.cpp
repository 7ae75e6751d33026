// Texture animations from literal ANIS bytes: the frame limit, the byte
// exchange of the texels, malformed tables, playback on an injected clock
// with the downloads counted, and the active list.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fe_anis.h"
#include "g_registry.h"
#include "game_public.h"
#include "lvl_public.h"
#include "fe_public.h"
#include "gd_3df.h"
#include "game_test_support.h"
#include "krv_testing.h"
#include "rx_db_public.h"
#include "game_start_public.h"
#include "plat_public.h"
#include "svc_public.h"
#include "win32.h"

namespace {

void Put32(std::string *s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) (*s)[at + i] = char(v >> (8 * i));
}

// A 2 x 2 rgb565 frame with levels 2 and 1: 10 bytes of texels, frame i's
// bytes i*16 + 0 .. i*16 + 9 (high byte first in the file).
std::string Entry(int i, const std::string &header =
                             "3df v1.0\nrgb565\nlod range: 1 2\naspect ratio: 1 1\n",
                  int texels = 10) {
  std::string e(ANIS_ENTRY_PREFIX, 'P');
  e += header;
  for (int k = 0; k < texels; k++) e += char(i * 16 + k);
  return e;
}

// An ANIS file of the given entries.
std::string Anis(const std::vector<std::string> &entries) {
  std::string file(4 * entries.size(), '\0');
  for (size_t i = 0; i < entries.size(); i++) {
    Put32(&file, 4 * i, uint32_t(file.size()));
    file += entries[i];
  }
  return file;
}

AnisRecord *Load(const std::string &file, std::string *printed = nullptr) {
  AnisRecord *r = reinterpret_cast<AnisRecord *>(1);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(AnisLoadBuffer(&r, "tex", reinterpret_cast<const uint8_t *>(file.data()), file.size(),
                           "x.ani"),
            0);
  std::string out = ::testing::internal::GetCapturedStdout();
  if (printed) *printed = out;
  return r;
}

struct Upload {
  std::string texture;
  const void *data;
};
std::vector<Upload> uploads;
int upload_result = 0;

int RecordUpload(const char *texture, const GrTexInfo *image) {
  uploads.push_back({texture, image->data});
  return upload_result;
}

class AnisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uploads.clear();
    upload_result = 0;
    FE_test_anis_upload(RecordUpload);
    GameClock = 0.0f;
    PauseFlag = 0;
    AnisListReset();
  }
  void TearDown() override {
    AnisFreeAll();
    FE_test_anis_upload(nullptr);
    GameClock = 0.0f;
    PauseFlag = 0;
  }
};

}  // namespace

TEST_F(AnisTest, LoadKeepsFramesWithTheirBytesExchanged) {
  AnisRecord *r = Load(Anis({Entry(0), Entry(1), Entry(2)}));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->frames_stored, 3);
  EXPECT_EQ(r->frames_loop, 3);
  EXPECT_EQ(r->rate, 15.0f);
  EXPECT_EQ(r->start_time, -1.0f);
  EXPECT_EQ(r->loop_limit, 1000000000);
  EXPECT_EQ(r->frame_shown, -1);
  EXPECT_STREQ(r->name, "tex");
  EXPECT_EQ(r->upload.largeLod, GR_LOD_2);
  EXPECT_EQ(r->upload.smallLod, GR_LOD_1);
  EXPECT_EQ(r->upload.aspectRatio, GR_ASPECT_1x1);
  EXPECT_EQ(r->upload.format, GR_TEXFMT_RGB_565);
  const std::vector<uint8_t> want = {0x11, 0x10, 0x13, 0x12, 0x15, 0x14, 0x17, 0x16, 0x19, 0x18};
  EXPECT_EQ(std::vector<uint8_t>(r->frames[1], r->frames[1] + 10), want);
  AnisFree(r);
}

// 2000 / 4 = 500 frames load; 2004 / 4 = 501 are refused with the message.
TEST_F(AnisTest, FiveHundredFramesAtMost) {
  for (int n : {500, 501}) {
    SCOPED_TRACE(n);
    std::vector<std::string> entries(size_t(n), Entry(1));
    std::string printed;
    AnisRecord *r = Load(Anis(entries), &printed);
    if (n == 500) {
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->frames_stored, 500);
      EXPECT_EQ(printed, "");
    } else {
      EXPECT_EQ(r, nullptr);
      EXPECT_EQ(printed, "!!!!!!! Error loading anis x.ani !!!!!!!\n");
    }
    AnisFree(r);
  }
}

// Malformed files: no record, the message, and (under ASan) nothing leaked
// of the frames parsed before the fault.
TEST_F(AnisTest, MalformedFilesGiveNoRecord) {
  std::string good = Anis({Entry(0), Entry(1)});
  std::string zero = good;
  Put32(&zero, 0, 0);
  std::string falling = good;
  Put32(&falling, 4, 9);
  std::string outside = good;
  Put32(&outside, 4, uint32_t(good.size() + 5));
  std::string inside_table = good;
  Put32(&inside_table, 4, 2);
  struct Case {
    const char *what;
    std::string file;
  } cases[] = {
      {"no frames", zero},
      {"offsets falling", falling},
      {"offset past the end", outside},
      {"offset inside the table", inside_table},
      {"texels short of the level chain", Anis({Entry(0), Entry(1, "3df v1.0\nrgb565\nlod range: 1 2\naspect ratio: 1 1\n", 8)})},
      {"frames of different shapes",
       Anis({Entry(0, "3df v1.0\nrgb565\nlod range: 1 1\naspect ratio: 1 1\n", 2), Entry(1)})},
      {"frames of different formats",
       Anis({Entry(0), Entry(1, "3df v1.0\nargb4444\nlod range: 1 2\naspect ratio: 1 1\n")})},
      {"bad header", Anis({Entry(0), Entry(1, "3df v1.0\np8\nlod range: 1 2\naspect ratio: 1 1\n")})},
      {"table cut short", good.substr(0, 6)},
      {"shorter than an offset", std::string("\x08\x00", 2)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string printed;
    EXPECT_EQ(Load(c.file, &printed), nullptr);
    EXPECT_EQ(printed, "!!!!!!! Error loading anis x.ani !!!!!!!\n");
  }
}

TEST_F(AnisTest, LoadFromFile) {
  std::string path = ::testing::TempDir() + "krv_anis_test.ani";
  std::string file = Anis({Entry(0), Entry(1)});
  FILE *f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(file.data(), 1, file.size(), f);
  fclose(f);
  AnisRecord *r = nullptr;
  EXPECT_EQ(AnisLoad(&r, "tex", path.c_str()), 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->frames_stored, 2);
  AnisFree(r);
  r = reinterpret_cast<AnisRecord *>(1);
  EXPECT_EQ(AnisLoad(&r, "tex", (path + ".missing").c_str()), -1);
  EXPECT_EQ(r, nullptr);
}

// 8 frames a loop at 15 fps with a loop limit of 1: frame 7 shows until
// 8 / 15 s, then playing stops without a further download. A frame is
// downloaded only when it changes.
TEST_F(AnisTest, PlaybackDownloadsOnFrameChangesAndStopsAtTheLoopLimit) {
  std::vector<std::string> entries;
  for (int i = 0; i < 8; i++) entries.push_back(Entry(i));
  AnisRecord *r = Load(Anis(entries));
  ASSERT_NE(r, nullptr);
  GameClock = 10.0f;
  AnisSetLoops(r, 1);
  AnisSetPlaying(r, 1);
  EXPECT_EQ(r->start_time, 10.0f);
  struct Step {
    float after_start;
    int shown;
    size_t uploads;
    int playing;
  } steps[] = {
      {0.0f, 0, 1, 1},     {0.03f, 0, 1, 1},    {0.07f, 1, 2, 1},
      {2.5f / 15, 2, 3, 1}, {7.5f / 15, 7, 4, 1}, {0.53f, 7, 4, 1},
      {0.54f, 7, 4, 0},    {0.60f, 7, 4, 0},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.after_start);
    GameClock = 10.0f + s.after_start;
    AnisUpdate(r);
    EXPECT_EQ(r->frame_shown, s.shown);
    EXPECT_EQ(uploads.size(), s.uploads);
    EXPECT_EQ(r->playing, s.playing);
    EXPECT_EQ(uploads.back().data, r->frames[s.shown]);
    EXPECT_EQ(uploads.back().texture, "tex");
  }
  int flag = -1;
  AnisIsPlaying(r, &flag);
  EXPECT_EQ(flag, 0);
  AnisFree(r);
}

// Paused, stopped, a failed download (the texture not there yet) and
// AnisSetFrame outside the frames or on the frame shown.
TEST_F(AnisTest, NoDownloadWhenNothingChanges) {
  AnisRecord *r = Load(Anis({Entry(0), Entry(1), Entry(2)}));
  ASSERT_NE(r, nullptr);
  AnisUpdate(r);  // not playing
  EXPECT_TRUE(uploads.empty());
  AnisSetRate(r, 10.0f);
  AnisSetPlaying(r, 1);
  PauseFlag = 1;
  AnisUpdate(r);
  EXPECT_TRUE(uploads.empty());
  PauseFlag = 0;
  upload_result = -1;
  AnisUpdate(r);
  EXPECT_EQ(uploads.size(), 1u);
  EXPECT_EQ(r->frame_shown, -1);  // tried again next time
  upload_result = 0;
  GameClock = 0.25f;  // 2.5 frames at 10 fps
  AnisUpdate(r);
  EXPECT_EQ(r->frame_shown, 2);
  EXPECT_EQ(uploads.size(), 2u);
  for (int index : {-1, 3, 500, 2}) AnisSetFrame(r, index);
  EXPECT_EQ(uploads.size(), 2u);
  AnisSetFrame(r, 0);
  EXPECT_EQ(r->frame_shown, 0);
  EXPECT_EQ(uploads.back().data, r->frames[0]);
  AnisFree(r);
}

TEST_F(AnisTest, NullRecordsAreIgnored) {
  int flag = 7;
  AnisUpdate(nullptr);
  AnisSetFrame(nullptr, 0);
  AnisSetLoops(nullptr, 1);
  AnisSetPlaying(nullptr, 1);
  AnisIsPlaying(nullptr, &flag);
  AnisSetRate(nullptr, 1.0f);
  AnisFree(nullptr);
  AnisListAdd(nullptr);
  EXPECT_EQ(flag, 7);
  EXPECT_TRUE(uploads.empty());
  EXPECT_EQ(AnisListCount(), 0);
}

// 50 slots: the 51st record is not listed and the debugger hears of it;
// AnisFreeAll frees each listed record once and clears its owner's pointer.
TEST_F(AnisTest, ActiveListHoldsFifty) {
  std::string file = Anis({Entry(0)});
  std::vector<AnisRecord *> records(51);
  for (AnisRecord *&r : records) {
    r = Load(file);
    ASSERT_NE(r, nullptr);
    r->owner = &r;
  }
  W32_test_reset_debug_output();
  for (int i = 0; i < 50; i++) AnisListAdd(records[size_t(i)]);
  EXPECT_STREQ(W32_test_debug_output(), "");
  AnisListAdd(records[50]);
  EXPECT_STREQ(W32_test_debug_output(), "!!!!!! ERROR : CurAnis TOO SMALL !!!!!!!");
  EXPECT_EQ(AnisListCount(), 50);
  AnisListRemove(records[3]);
  EXPECT_EQ(AnisListCount(), 49);
  AnisListAdd(records[50]);  // takes the freed slot
  EXPECT_EQ(AnisListCount(), 50);
  AnisFreeAll();
  EXPECT_EQ(AnisListCount(), 0);
  for (int i = 0; i < 51; i++) EXPECT_EQ(records[size_t(i)] == nullptr, i != 3) << i;
  records[3]->owner = nullptr;
  AnisFree(records[3]);
}

// Frames written by our writers load back in memory order.
TEST_F(AnisTest, WrittenAnimationLoadsBack) {
  std::vector<std::vector<uint8_t>> frames, texels;
  for (int i = 0; i < 3; i++) {
    std::vector<uint8_t> t(size_t((16 + 4 + 1) * 2));  // 4 x 4 rgb565, levels 4 to 1
    for (size_t k = 0; k < t.size(); k++) t[k] = uint8_t(i * 50 + int(k));
    std::vector<uint8_t> file;
    ASSERT_EQ(GD_write_3df({"rgb565", 1, 4, 1, 1, t.data(), t.size()}, &file), 0);
    frames.push_back(file);
    texels.push_back(t);
  }
  std::vector<uint8_t> file;
  ASSERT_EQ(GD_write_anis(frames, &file), 0);
  AnisRecord *r = Load(std::string(file.begin(), file.end()));
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->frames_stored, 3);
  for (int i = 0; i < 3; i++)
    EXPECT_EQ(std::vector<uint8_t>(r->frames[i], r->frames[i] + texels[size_t(i)].size()),
              texels[size_t(i)]);
  EXPECT_EQ(r->upload.largeLod, GR_LOD_4);
  EXPECT_EQ(r->upload.smallLod, GR_LOD_1);
  AnisFree(r);
}

namespace {

// A parent whose definition has children NAME00 .. NAME03 (and a stranger).
class GeoAnis : public AnisTest {
 protected:
  void SetUp() override {
    AnisTest::SetUp();
    game_test::StartToolkit();
    RX_OBD *root = nullptr;
    RX_obd_open("PARENT", &root);
    RX_obd_close(root);
    for (const char *name : {"NAME00", "NAME01", "NAME02", "NAME03", "OTHER"}) {
      RX_OBD *child = nullptr;
      RX_obd_open(name, &child);
      RX_obd_close(child);
      RX_obd_attach_child(root, child);
    }
    RX_obi_instance(root, &parent_);
    ASSERT_NE(parent_, nullptr);
  }
  void TearDown() override {
    AnisTest::TearDown();
    ClearObjectRegistry();
    game_test::StopToolkit();
  }
  int State(int k) {
    char path[32];
    snprintf(path, sizeof path, ".../NAME%02d", k);
    RX_OBI *child = nullptr;
    RX_obi_find_child(parent_, path, &child);
    int state = -1;
    if (child) RX_obi_inq_state(child, &state);
    return state;
  }
  // The one child on, or -1 when not exactly one is.
  int Shown() {
    int shown = -1, on = 0;
    for (int k = 0; k < 4; k++)
      if (State(k) == 1) shown = k, on++;
    return on == 1 ? shown : -1;
  }
  RX_OBI *parent_ = nullptr;
  krv_test::CaptureStreams quiet_;
};

}  // namespace

// Four children at 15 fps: child 2 shows from 2/15 s to 3/15 s.
TEST_F(GeoAnis, ChildrenShownOneAtATimeByTheClock) {
  AnisRecord *r = nullptr;
  ASSERT_EQ(GeoAnisCreate(&r, parent_, "NAME"), 1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->frames_loop, 4);
  EXPECT_EQ(Shown(), 0);
  EXPECT_EQ(AnisListCount(), 1);
  GameClock = 1.0f;
  GeoAnisSetPlaying(r, 1);
  struct Step {
    float t;
    int shown;
  } steps[] = {{0.0f, 0}, {1.5f / 15, 1}, {2.05f / 15, 2}, {2.95f / 15, 2}, {3.05f / 15, 3},
               {4.05f / 15, 0}, {6.5f / 15, 2}};
  for (const Step &s : steps) {
    GameClock = 1.0f + s.t;
    GeoAnisUpdate(r);
    EXPECT_EQ(Shown(), s.shown) << s.t;
  }
  GeoAnisSetFrame(r, 9);  // outside: nothing
  EXPECT_EQ(Shown(), 2);
  GeoAnisSetFrame(r, 1);
  EXPECT_EQ(Shown(), 1);
  GeoAnisFree(&r);
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(AnisListCount(), 0);
  GeoAnisFree(&r);  // null: nothing
}

TEST_F(GeoAnis, NoFirstChildNoRecord) {
  AnisRecord *r = reinterpret_cast<AnisRecord *>(1);
  EXPECT_EQ(GeoAnisCreate(&r, parent_, "OTHER"), 0);
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(GeoAnisCreate(&r, nullptr, "NAME"), 0);
  EXPECT_EQ(AnisListCount(), 0);
  GeoAnisUpdate(nullptr);
  GeoAnisSetFrame(nullptr, 1);
  GeoAnisSetPlaying(nullptr, 1);
}

// The 51st geometry animation is not listed but still animates; the reset
// frees each listed record once and clears its owner's pointer.
TEST_F(GeoAnis, FiftyFirstStillAnimates) {
  std::vector<AnisRecord *> records(51, nullptr);
  W32_test_reset_debug_output();
  for (AnisRecord *&r : records) ASSERT_EQ(GeoAnisCreate(&r, parent_, "NAME"), 1);
  EXPECT_STREQ(W32_test_debug_output(), "!!!!!! ERROR : CurAnis TOO SMALL !!!!!!!");
  EXPECT_EQ(AnisListCount(), 50);
  AnisRecord *last = records[50];
  GeoAnisSetPlaying(last, 1);
  GameClock = 1.5f / 15;
  GeoAnisUpdate(last);
  EXPECT_EQ(Shown(), 1);
  AnisFreeAll();
  for (int i = 0; i < 50; i++) EXPECT_EQ(records[size_t(i)], nullptr) << i;
  ASSERT_EQ(records[50], last);
  GeoAnisFree(&records[50]);
  EXPECT_EQ(records[50], nullptr);
}

// The record is freed once whichever road comes first: the parent's
// removal (through its registry entry), GeoAnisFree or the reset; each
// drops the entry and clears the caller's pointer.
TEST_F(GeoAnis, FreedOnceWhicheverRoadComesFirst) {
  enum Road { PARENT_REMOVED, OWNER_FREES, RESET };
  for (Road road : {PARENT_REMOVED, OWNER_FREES, RESET}) {
    RX_OBI *parent = nullptr;
    RX_obi_instance_by_name("PARENT", &parent);
    const uint32_t id = GameInstanceId(parent);
    AnisRecord *r = nullptr;
    ASSERT_EQ(GeoAnisCreate(&r, parent, "NAME"), 1);
    ASSERT_EQ(RegistryCount, 1);
    EXPECT_STREQ(Registry[0].Name, "GEOANIS");
    if (road == PARENT_REMOVED) RemoveObject(parent);
    if (road == OWNER_FREES) GeoAnisFree(&r);
    if (road == RESET) AnisFreeAll();
    EXPECT_EQ(r, nullptr) << road;
    EXPECT_EQ(RegistryCount, 0) << road;
    EXPECT_EQ(AnisListCount(), 0) << road;
    if (GameInstanceLive(parent, id)) RemoveObject(parent);  // nothing freed twice
  }
}

// The talking head: it advances only as its screen is drawn, plays a picked
// sequence at the animation's rate, idles, and plays the third sequence on
// the cue given by firing near the screen, after which it stops.
TEST_F(AnisTest, TalkingHeadPlaysSequencesAndTheCue) {
  game_test::StartToolkit();
  PLAT_srand(1);
  RX_OBD *t = nullptr, *hey = nullptr;
  RX_obd_open("hey", &hey);
  RX_obd_close(hey);
  RX_obd_open("T", &t);
  RX_obd_close(t);
  RX_obd_attach_child(t, hey);
  RX_OBI *screen = nullptr, *child = nullptr;
  RX_obi_instance(t, &screen);
  RX_obi_find_child(screen, ".../hey", &child);
  ASSERT_NE(child, nullptr);
  std::vector<std::string> entries;
  for (int i = 0; i < 85; i++) entries.push_back(Entry(i % 16));
  AnisRecord *r = Load(Anis(entries));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(InitTalkAnimation(nullptr), 0);
  ASSERT_EQ(InitTalkAnimation(r), 1);
  int tag = 0;
  RX_obi_inq_user_tag(child, &tag);
  EXPECT_EQ(tag, 0x100000);
  EXPECT_TRUE(IsGameStateRecord(r));
  PlayerState = PlayerStateRecord{};
  GameClock = 10.0f;
  TalkAnimationCallback(child, nullptr);  // picks a sequence now
  ASSERT_GE(r->current_sequence, 0);
  ASSERT_LE(r->current_sequence, 1);
  const AnisSequence s = r->sequences[r->current_sequence];
  EXPECT_EQ(r->frame_shown, s.first);
  GameClock += 3.5f / 15.0f;
  TalkAnimationCallback(child, nullptr);
  EXPECT_EQ(r->frame_shown, s.first + 3);
  // Past its last frame the sequence ends on that frame.
  GameClock += 10.0f;
  TalkAnimationCallback(child, nullptr);
  EXPECT_EQ(r->frame_shown, s.last);
  EXPECT_EQ(r->current_sequence, -1);
  // Firing in front of the screen cues the third sequence; paused, nothing.
  PlayerState.Position[0] = 32000.0f;
  PlayerState.Position[2] = -22845.0f;
  ControlState.buttons = 1;
  PauseFlag = 1;
  TalkAnimationCallback(child, nullptr);
  EXPECT_EQ(r->loop_limit, 0);
  PauseFlag = 0;
  TalkAnimationCallback(child, nullptr);
  ControlState.buttons = 0;
  if (r->current_sequence == -1) TalkAnimationCallback(child, nullptr);
  if (r->current_sequence != 2) {  // a new random sequence came first
    GameClock += 10.0f;
    TalkAnimationCallback(child, nullptr);
  }
  ASSERT_EQ(r->current_sequence, 2);
  EXPECT_EQ(r->frame_shown, 64);
  GameClock += 10.0f;
  TalkAnimationCallback(child, nullptr);
  EXPECT_EQ(r->frame_shown, 84);
  EXPECT_EQ(r->playing, 0);
  // The level frees the record; the screen is let go of first.
  RX_obi_set_user_data(child, 0, nullptr);
  AnisFree(r);
  RX_obi_free(screen);
  game_test::StopToolkit();
}
