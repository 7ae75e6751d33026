// Texture animation: one frame per update, frame rates scaled by the speed,
// playing backwards, cycles and the end callback, stopped animations,
// frames from files, per-instance records and freeing.

#include <string>
#include <vector>

#include "fx_support.h"
#include "rx_ani_public.h"

namespace {

int g_ends = 0;
int CountEnd(RX_OBI *, void *) {
  g_ends++;
  return 0;
}

class Anim : public FxTest {
 protected:
  void SetUp() override {
    FxTest::SetUp();
    g_ends = 0;
  }
  RX_OBD *Make(int frames, float rate) {
    RX_OBD *d = nullptr;
    EXPECT_EQ(RXU_ani_create(&d), 0);
    for (int i = 0; i < frames; i++) {
      RX_Txr *t = nullptr;
      RX_txr_create(&t);
      EXPECT_EQ(RXU_ani_add_frame_txr(d, t), 0);
    }
    RXU_ani_set_rate(d, rate);
    return d;
  }
  static RX_OBI *Start(RX_OBD *d, int cycles, float speed = 1.0f) {
    RX_OBI *o = nullptr;
    RX_obi_instance(d, &o);
    RXU_ani_set_cycles(o, cycles);
    RXU_ani_set_speed(o, speed);
    RXU_ani_set_end_callback(o, CountEnd);
    RXU_ani_set_state(o, 1);
    return o;
  }
  static RX_Ani *Rec(RX_OBI *o) {
    RX_Ani *a = nullptr;
    RXU_ani_inq_record(o, &a);
    return a;
  }
};

TEST_F(Anim, OneFramePerUpdateStopsAfterItsCycle) {
  RX_OBI *o = Start(Make(4, -1.0f), 1);
  std::vector<int> shown;
  for (int i = 0; i < 3; i++) {
    Frame(0.1);
    shown.push_back(Rec(o)->current);
  }
  EXPECT_EQ(shown, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(g_ends, 0);
  Frame(0.1);
  EXPECT_EQ(Rec(o)->state, 0);
  EXPECT_EQ(g_ends, 1);
  Frame(0.1);  // stopped: not advanced, no second call
  EXPECT_EQ(Rec(o)->current, 3);
  EXPECT_EQ(g_ends, 1);
  void *user = nullptr;
  RX_obi_inq_user_data(o, nullptr, &user);
  EXPECT_EQ(user, Rec(o));
}

TEST_F(Anim, RateTimesSpeedFramesPerSecond) {
  RX_OBI *o = Start(Make(8, 8.0f), -1, 2.0f);
  for (int i = 0; i < 5; i++) Frame(0.0625);  // 16 frames a second: one a step
  EXPECT_EQ(Rec(o)->current, 4);
  for (int i = 0; i < 40; i++) Frame(0.0625);
  EXPECT_EQ(Rec(o)->state, 1);  // endless
  EXPECT_EQ(g_ends, 0);
  EXPECT_EQ(Rec(o)->current, 44 % 8);
  // At a frame rate the record is not handed on as user data.
  void *user = reinterpret_cast<void *>(1);
  RX_obi_inq_user_data(o, nullptr, &user);
  EXPECT_EQ(user, nullptr);
}

TEST_F(Anim, NegativeSpeedPlaysBackwardsAndCountsJumpsUp) {
  RX_OBI *o = Start(Make(4, 8.0f), 2, -1.0f);
  std::vector<int> shown;
  for (int i = 0; i < 5; i++) {
    Frame(0.125);
    shown.push_back(Rec(o)->current);
  }
  EXPECT_EQ(shown, (std::vector<int>{0, 3, 2, 1, 0}));
  EXPECT_EQ(Rec(o)->cycle_count, 1);
  Frame(0.125);
  EXPECT_EQ(Rec(o)->state, 0);
  EXPECT_EQ(g_ends, 1);
}

// The frame is the integer part of rate x speed x time: half a frame
// backwards is still frame 0, as half a frame forwards is.
TEST_F(Anim, FrameIsTheIntegerPartInBothDirections) {
  struct Case {
    float speed;
    std::vector<int> shown;
  } cases[] = {
      {1.0f, {0, 0, 1, 1, 2}},   // 0, 0.5, 1, 1.5, 2 frames
      {-1.0f, {0, 0, 3, 3, 2}},  // 0, -0.5, -1, -1.5, -2 frames
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.speed);
    RX_OBI *o = Start(Make(4, 8.0f), -1, c.speed);
    std::vector<int> shown;
    for (int i = 0; i < 5; i++) {
      Frame(0.0625);
      shown.push_back(Rec(o)->current);
    }
    EXPECT_EQ(shown, c.shown);
    RXU_ani_set_state(o, 0);
  }
}

// An animation with no frames shows nothing, but its updates count: one
// frame per update ends a cycle each update, so a finite cycle count stops
// it with its end callback; at a frame rate no frame ever wraps. Only the
// one-frame-per-update mode hands its record to the draw callback as user
// data.
TEST_F(Anim, AnimationWithoutFramesCountsItsUpdates) {
  struct Case {
    const char *what;
    float rate;
    int cycles;
    int stopped_after;  // updates, 0 never (of 5)
    bool user_data;
  } cases[] = {
      {"one frame per update, one cycle", -1.0f, 1, 1, true},
      {"one frame per update, three cycles", -1.0f, 3, 3, true},
      {"one frame per update, endless", -1.0f, -1, 0, true},
      {"frame rate, one cycle", 8.0f, 1, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    g_ends = 0;
    RX_OBI *o = Start(Make(0, c.rate), c.cycles);
    int stopped_after = 0;
    for (int i = 1; i <= 5; i++) {
      Frame(0.1);
      if (!stopped_after && Rec(o)->state != 1) stopped_after = i;
      EXPECT_EQ(Rec(o)->current, 0);
    }
    EXPECT_EQ(stopped_after, c.stopped_after);
    EXPECT_EQ(g_ends, c.stopped_after ? 1 : 0);
    void *user = nullptr;
    RX_obi_inq_user_data(o, nullptr, &user);
    EXPECT_EQ(user, c.user_data ? Rec(o) : nullptr);
    RX_obi_free(o);
  }
}

int FreeAtEnd(RX_OBI *o, void *) {
  g_ends++;
  RX_obi_free(o);
  return 0;
}

// An end callback may free its instance, and the record with it, at once.
TEST_F(Anim, EndCallbackMayFreeTheInstance) {
  for (float rate : {-1.0f, 8.0f}) {
    SCOPED_TRACE(rate);
    g_ends = 0;
    RX_OBI *o = Start(Make(2, rate), 1);
    RXU_ani_set_end_callback(o, FreeAtEnd);
    for (int i = 0; i < 4; i++) Frame(0.125);
    EXPECT_EQ(g_ends, 1);
    EXPECT_EQ(RX_obi_is_valid(o), 0);
  }
}

TEST_F(Anim, StoppedAnimationsAreNeitherAdvancedNorDrawn) {
  RX_OBD *d = Make(3, -1.0f);
  RX_OBI *a = Start(d, -1);
  RX_OBI *b = nullptr;
  RX_obi_instance(d, &b);  // its own record, never started
  Frame(0.1);
  Frame(0.1);
  EXPECT_EQ(Rec(a)->current, 2);
  EXPECT_EQ(Rec(b)->current, 0);
  PRL_rec_clear();
  RXU_ani_draw(b, nullptr);
  EXPECT_TRUE(PRL_rec_log().empty());
  RXU_ani_draw(a, nullptr);
  EXPECT_FALSE(PRL_rec_log().empty());
  EXPECT_EQ(RXU_ani_set_state(nullptr, 1), -1);
}

TEST_F(Anim, FramesFromFilesReuseTexturesByBaseName) {
  RX_OBD *d = Make(0, -1.0f);
  RX_Txr *boom = nullptr;
  RX_txr_create(&boom);
  RX_txr_set_name(boom, "boom1");
  ASSERT_EQ(RXU_ani_add_frame_file(d, "..\\fx\\boom1.rgb"), 0);
  RX_OBI *o = nullptr;
  RX_obi_instance(d, &o);
  EXPECT_EQ(Rec(o)->frames[0], boom);
  EXPECT_EQ(RXU_ani_add_frame_txr(d, nullptr), -1);
  for (int i = 1; i < RXU_ANI_FRAMES_MAX; i++) RXU_ani_add_frame_txr(d, boom);
  EXPECT_EQ(RXU_ani_add_frame_txr(d, boom), -1);  // full
  RX_OBD *plain = nullptr;
  RX_obd_create(&plain);
  RX_obd_close(plain);
  EXPECT_EQ(RXU_ani_set_rate(plain, 5), -1);
  EXPECT_EQ(RXU_ani_init(plain), -1);
}

TEST_F(Anim, FreeingReleasesFramesAndTheDefinition) {
  RX_OBD *d = Make(2, -1.0f);
  RX_Txr *first = nullptr;
  RX_txr_inq_first(&first);
  EXPECT_EQ(RXU_ani_free(d), 0);
  int valid = 1;
  RX_txr_inq_valid(first, &valid);
  EXPECT_EQ(valid, 0);
  EXPECT_EQ(RXU_ani_free(d), -1);
}

// At 10 frames a second the animation draws, 0.25 s after its first update,
// its third frame's texture.
TEST_F(Anim, RateDrivenDrawBindsTheFramesTexture) {
  RX_OBD *d = Make(0, 10.0f);
  std::vector<RX_Txr *> textures(4);
  uint8_t grey[4 * 4 * 3] = {};
  RX_Image im{};
  im.size = int32_t(sizeof im);
  im.width = im.height = 4;
  im.byte_count = int32_t(sizeof grey);
  im.pixels = grey;
  im.format = 3;
  for (RX_Txr *&t : textures) {
    RX_txr_create(&t);
    RX_txr_set_image(t, &im);
    ASSERT_EQ(RX_txr_define(t), 0);
    ASSERT_EQ(RXU_ani_add_frame_txr(d, t), 0);
  }
  RX_OBI *o = Start(d, -1);
  for (int i = 0; i < 3; i++) Frame(0.125);
  ASSERT_EQ(Rec(o)->current, 2);
  unsigned name = 0;
  RX_txr_inq_handle(textures[2], &name);
  ASSERT_NE(name, 0u);
  PRL_rec_clear();
  RXU_ani_draw(o, nullptr);
  std::vector<std::string> binds = Log("tex_bind 0xde1 ");
  ASSERT_FALSE(binds.empty());
  EXPECT_EQ(binds.front(), "tex_bind 0xde1 " + std::to_string(name));
  EXPECT_EQ(binds.back(), "tex_bind 0xde1 0");  // texturing off after the draw
}

// One texture shown by two frames goes once with the animation, and so
// does every other frame's texture.
TEST_F(Anim, ATextureSharedByTwoFramesIsFreedOnce) {
  RX_OBD *d = Make(0, -1.0f);
  RX_Txr *shared = nullptr, *own = nullptr;
  RX_txr_create(&shared);
  RX_txr_create(&own);
  RXU_ani_add_frame_txr(d, shared);
  RXU_ani_add_frame_txr(d, own);
  RXU_ani_add_frame_txr(d, shared);
  EXPECT_EQ(RXU_ani_free(d), 0);
  RX_Txr *first = reinterpret_cast<RX_Txr *>(1);
  RX_txr_inq_first(&first);
  EXPECT_EQ(first, nullptr);  // no texture left
}

}  // namespace
