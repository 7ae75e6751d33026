// Screen, fog, light and material effects on an injected game clock: flash
// phases (a zero phase is passed over), the fog flash's blend with its tail
// held at colour 3, the light fade and the material flash slots.

#include <gtest/gtest.h>

#include <string>

#include "fe_fx_screen.h"
#include "fe_public.h"
#include "game_start_public.h"
#include "game_test_support.h"
#include "krv_testing.h"
#include "rx_mtl_public.h"

namespace {

class Effects : public ::testing::Test {
 protected:
  void SetUp() override {
    GameClock = 10.0f;
    EffectsReset();
  }
  void TearDown() override {
    EffectsReset();
    GameClock = 0.0f;
  }
};

const float kWhite[4] = {1, 1, 1, 1};

}  // namespace

// The flash starts in the first phase whose time is not 0.
TEST_F(Effects, ScreenFlashStartsInTheFirstNonZeroPhase) {
  struct Case {
    float in, hold, out;
    int phase;
  } cases[] = {{0, 0, 1, FX_FADE_OUT}, {0, 1, 1, FX_HOLD}, {1, 0, 1, FX_FADE_IN}, {1, 1, 1, FX_FADE_IN}};
  for (const Case &c : cases) {
    ScreenFlashStart(kWhite, 0.8f, c.in, c.hold, c.out);
    EXPECT_EQ(ScreenFlash.phase, c.phase) << c.in << " " << c.hold;
    EXPECT_EQ(ScreenFlash.active, 1);
  }
}

// Fade-in 1 s, no hold, fade-out 2 s, peak 0.8: rising, at the peak when
// the fade-out begins, falling, and over after 3 s; a fade-in without hold
// never shows the hold.
TEST_F(Effects, ScreenFlashPhasesByTheClock) {
  ScreenFlashStart(kWhite, 0.8f, 1.0f, 0.0f, 2.0f);
  struct Step {
    float t;
    int shown, phase;
  } steps[] = {{0.25f, 1, FX_FADE_IN}, {0.75f, 1, FX_FADE_IN}, {1.01f, 1, FX_FADE_OUT},
               {2.0f, 1, FX_FADE_OUT}, {2.9f, 1, FX_FADE_OUT}, {3.01f, 0, FX_FADE_OUT}};
  float last = -1.0f;
  for (const Step &s : steps) {
    SCOPED_TRACE(s.t);
    GameClock = 10.0f + s.t;
    EXPECT_EQ(ScreenFlashStep(), s.shown);
    if (!s.shown) break;
    EXPECT_EQ(ScreenFlash.phase, s.phase);
    const float a = ScreenFlash.colour[3];
    EXPECT_GE(a, 0.0f);
    EXPECT_LE(a, 0.8f + 1e-5f);
    if (s.t < 1.0f) {
      EXPECT_GT(a, last);
    }
    if (s.t > 1.5f) {
      EXPECT_LT(a, last);
    }
    if (s.t > 1.0f && s.t < 1.02f) {
      EXPECT_NEAR(a, 0.8f, 0.01f);
    }
    last = a;
  }
  EXPECT_EQ(ScreenFlash.active, 0);
  EXPECT_EQ(ScreenFlashStep(), 0);
}

// Two flashes over 1 s (period 0.5) between grey 0.2 and white, then a 2 s
// tail to 0.6: the tail's fraction stops at 1, so neither colour nor end
// runs past colour 3 and end 3.
TEST_F(Effects, FogFlashBlendAndTail) {
  const float c1[4] = {0.2f, 0.2f, 0.2f, 0.2f}, c2[4] = {1, 1, 1, 1}, c3[4] = {0.6f, 0.6f, 0.6f, 0.6f};
  struct Step {
    float e;
    int running;
    float colour, end;
    float linear_end;  // end 2 of -1: end 1 to end 3 over the whole 3 s
  } steps[] = {
      {0.25f, 1, 0.6f, 750, 1083.33f},  // flash 0, half way from 1 to 2
      {0.6f, 1, 0.84f, 600, 1200},  // flash 1, a fifth of the way from 2 to 1
      {1.25f, 1, 0.4f, 1500, 1416.67f},  // tail, half a period in, from colour 1
      {2.0f, 1, 0.6f, 2000, 1666.67f},   // tail past a period: held at colour 3
      {2.9f, 1, 0.6f, 2000, 1966.67f},
      {3.01f, 0, 0.6f, 2000, 2000},      // over: colour 3 and end 3
  };
  for (int two_ends = 1; two_ends >= 0; two_ends--) {
    LightningFlash(c1, c2, c3, 1000, two_ends ? 500 : -1, 2000, 2, 1.0f, 2.0f);
    ASSERT_EQ(FogFlash.active, 1);
    for (const Step &s : steps) {
      SCOPED_TRACE(std::to_string(s.e) + (two_ends ? " two ends" : " linear"));
      float colour[4], end = 0;
      EXPECT_EQ(FogFlashStep(10.0f + s.e, colour, &end), s.running);
      for (float c : colour) EXPECT_NEAR(c, s.colour, 1e-4f);
      EXPECT_NEAR(end, two_ends || !s.running ? s.end : s.linear_end, 0.05f);
    }
    EXPECT_EQ(FogFlash.active, 0);
  }
  // No flashes, or no flash time: nothing starts (no division by zero).
  LightningFlash(c1, c2, c3, 1, 2, 3, 0.0f, 1.0f, 1.0f);
  LightningFlash(c1, c2, c3, 1, 2, 3, 2.0f, 0.0f, 1.0f);
  EXPECT_EQ(FogFlash.active, 0);
}

TEST_F(Effects, LightFadeRunsFromStartToEnd) {
  LightFadeRecord r;
  const float from[4] = {1, 0.5f, 0, 1}, to[4] = {0, 0.5f, 1, 1};
  LightFadeMake(from, to, 2.0f, &r);
  LightFadeStart(&r);
  GameClock = 10.5f;
  EXPECT_EQ(LightFadeStep(), 1);
  EXPECT_NEAR(LightFade.colour[0], 0.75f, 1e-5f);
  EXPECT_NEAR(LightFade.colour[1], 0.5f, 1e-5f);
  EXPECT_NEAR(LightFade.colour[2], 0.25f, 1e-5f);
  GameClock = 12.5f;
  EXPECT_EQ(LightFadeStep(), 0);
  EXPECT_EQ(LightFade.colour[2], 1.0f);
  // No duration: the end colour at once.
  LightFadeMake(from, to, 0.0f, &r);
  LightFadeStart(&r);
  EXPECT_EQ(LightFadeStep(), 0);
  EXPECT_EQ(LightFade.colour[0], 0.0f);
}

namespace {

class MaterialFlash : public Effects {
 protected:
  void SetUp() override {
    Effects::SetUp();
    game_test::StartToolkit();
    RX_mtl_create(&mtl_);
  }
  void TearDown() override {
    RX_mtl_free(mtl_);
    game_test::StopToolkit();
    Effects::TearDown();
  }
  float Diffuse() {
    float rgba[4] = {-1, -1, -1, -1};
    RX_mtl_inq_diffuse(mtl_, rgba);
    return rgba[0];
  }
  RX_Mtl *mtl_ = nullptr;
};

}  // namespace

// Fade-in 0: the flash starts in the hold and ends its fade-out on colour 3.
TEST_F(MaterialFlash, ZeroFadeInStartsInTheHoldAndEndsOnColourThree) {
  const float c1[4] = {0.1f, 0, 0, 1}, c2[4] = {0.9f, 0, 0, 1}, c3[4] = {0.3f, 0, 0, 1};
  MaterialFlashStart(mtl_, c1, c2, c3, 0.0f, 1.0f, 1.0f);
  EXPECT_EQ(MaterialFlashes[0].phase, FX_HOLD);
  struct Step {
    float t, red;
    int phase;
  } steps[] = {{0.5f, 0.9f, FX_HOLD}, {1.5f, 0.6f, FX_FADE_OUT}, {2.5f, 0.3f, -1}};
  for (const Step &s : steps) {
    SCOPED_TRACE(s.t);
    GameClock = 10.0f + s.t;
    MaterialFlashStepAll();
    EXPECT_NEAR(Diffuse(), s.red, 1e-5f);
    EXPECT_EQ(MaterialFlashes[0].phase, s.phase);
  }
}

// A fade-in without a hold still fades in: from colour 1 to colour 2 over
// the fade-in, then straight into the fade-out to colour 3.
TEST_F(MaterialFlash, AFadeInWithoutAHoldFadesIn) {
  const float c1[4] = {0.1f, 0, 0, 1}, c2[4] = {0.9f, 0, 0, 1}, c3[4] = {0.3f, 0, 0, 1};
  MaterialFlashStart(mtl_, c1, c2, c3, 1.0f, 0.0f, 1.0f);
  EXPECT_EQ(MaterialFlashes[0].phase, FX_FADE_IN);
  struct Step {
    float t, red;
    int phase;
  } steps[] = {{0.5f, 0.5f, FX_FADE_IN}, {1.5f, 0.6f, FX_FADE_OUT}, {2.5f, 0.3f, -1}};
  for (const Step &s : steps) {
    SCOPED_TRACE(s.t);
    GameClock = 10.0f + s.t;
    MaterialFlashStepAll();
    EXPECT_NEAR(Diffuse(), s.red, 1e-5f);
    EXPECT_EQ(MaterialFlashes[0].phase, s.phase);
  }
}

// 25 slots: the 26th flash is dropped with the message.
TEST_F(MaterialFlash, TwentySixthIsDropped) {
  for (int i = 0; i < MTL_FLASH_SLOTS; i++) MaterialFlashStart(mtl_, kWhite, kWhite, kWhite, 1, 1, 1);
  ::testing::internal::CaptureStdout();
  MaterialFlashStart(mtl_, kWhite, kWhite, kWhite, 1, 1, 1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "INCREASE MTL FLASH EFFECT!!!\n");
  for (const MaterialFlashSlot &s : MaterialFlashes) EXPECT_EQ(s.phase, FX_FADE_IN);
}
