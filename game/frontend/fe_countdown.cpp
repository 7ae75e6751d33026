// The countdown's digits: the texture CNTDOWN animated from DIG.t97 (its
// frames are the digits) on one square, CNTDOWN, kept in front of the
// viewer and shown only while the countdown runs.

#include <GL/gl.h>

#include <cstdio>

#include "fe_anis.h"
#include "fe_clock_local.h"
#include "fe_public.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "rx_db_public.h"
#include "rx_txr_public.h"

AnisRecord *CountDownAnimation;

namespace {

constexpr const char *CD_NAME = "CNTDOWN";
constexpr int CD_SORT_CLASS = 1000;
constexpr int CD_SORT_RANK = 2;
constexpr unsigned CD_USER_TAG = 0x80000;
// Sort rank 2 draws it in the channel's screen-space view (-1..1 on both
// axes, depth -1..1): at the centre of the picture, where the sweeps cross.
// The square's half-sizes keep the digit square on a 4:3 screen; scaled by
// 3 it is a fifth of the picture high.
constexpr float CD_POSITION[3] = {0.0f, 0.0f, 0.0f};
constexpr float CD_SCALE = 3.0f;
constexpr float CD_HALF_W = 0.05f, CD_HALF_H = 0.05f * 4.0f / 3.0f;

RX_OBI *cd_object;
uint32_t cd_object_id;

}  // namespace

int LoadCountDownDigits() {
  GAME_trace("LoadCountDownDigits");
  RX_Txr *t = nullptr;
  if (RX_txr_inq_by_name(CD_NAME, &t) != 0 || !t) {
    if (RX_txr_create(&t) != 0 || !t) return 0;
    RX_txr_set_name(t, CD_NAME);
    RX_txr_set_file(t, "dig000.3df");
    if (RX_txr_define(t) != 0) {
      std::fprintf(stderr, "Krovane: could not define the texture CNTDOWN from dig000.3df\n");
      RX_txr_free(t);
      return 0;
    }
  }
  AnisFree(CountDownAnimation);
  CountDownAnimation = nullptr;
  AnisLoad(&CountDownAnimation, CD_NAME, "DIG.t97");
  return CountDownAnimation ? 1 : 0;
}

// The animation and the texture the load made go together.
int FreeCountDown() {
  AnisFree(CountDownAnimation);
  CountDownAnimation = nullptr;
  RX_Txr *t = nullptr;
  if (RX_txr_inq_by_name(CD_NAME, &t) == 0 && t) RX_txr_free(t);
  return 0;
}

int InitCountDownObject() {
  GAME_trace("InitCountDownObject");
  if (DebugPrints) std::printf("InitCountDownObject\n");
  RX_OBD *d = nullptr;
  if (RX_obd_inq_by_name(CD_NAME, &d) != 0 || !d) {
    if (RX_obd_open(CD_NAME, &d) != 0 || !d) return -1;
    RX_Txr *t = nullptr;
    RX_txr_inq_by_name(CD_NAME, &t);
    static const float corner[4][2] = {
        {-CD_HALF_W, -CD_HALF_H}, {CD_HALF_W, -CD_HALF_H}, {CD_HALF_W, CD_HALF_H}, {-CD_HALF_W, CD_HALF_H}};
    static const float st[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The screen-space view turns the front face round: the square is drawn
    // from both sides; unlit, so the digits keep the texture's colour.
    // The switches come back as they were, so nothing drawn after the
    // digit inherits them.
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    RX_txr_set_current(t);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_POLYGON);
    for (int c = 0; c < 4; c++) {
      glTexCoord2fv(st[c]);
      glVertex3f(corner[c][0], corner[c][1], 0.0f);
    }
    glEnd();
    RX_txr_set_current(nullptr);
    glPopAttrib();
    RX_obd_close(d);
  }
  RX_OBI *obi = nullptr;
  if (RX_obi_instance(d, &obi) != 0 || !obi) return -1;
  RX_obi_set_name(obi, CD_NAME);
  RX_obi_set_sort_rank(obi, CD_SORT_RANK);
  RX_obi_set_sort_class(obi, CD_SORT_CLASS);
  RX_obi_set_alpha_state(obi, 1);
  RX_obi_set_user_tag(obi, CD_USER_TAG);
  RX_obi_set_position(obi, CD_POSITION[0], CD_POSITION[1], CD_POSITION[2]);
  RX_obi_set_scale(obi, CD_SCALE, CD_SCALE, CD_SCALE);
  RX_obi_set_draw_state(obi, 0);
  if (MainScene) RX_scn_add_object(MainScene, obi);
  GameKeepInstance(&cd_object, &cd_object_id, obi);
  return 0;
}

void CountDownShow(int on) {
  if (RX_OBI *obi = GameInstanceLive(cd_object, cd_object_id)) RX_obi_set_draw_state(obi, on ? 1 : 0);
}

int CountDownShown() {
  RX_OBI *obi = GameInstanceLive(cd_object, cd_object_id);
  if (!obi) return 0;
  int state = 0;
  RX_obi_inq_draw_state(obi, &state);
  return state;
}

void CountDownFrame(int digit) { AnisSetFrame(CountDownAnimation, digit); }
