// The HUD's 2D half: the instance HUD2D, an empty object whose draw
// callback empties the 2D display queue once per drawn frame. It sorts
// after the scene (class 100000) so the queue draws over the picture.

#include <GL/gl.h>

#include "fe_hud_local.h"
#include "fe_message_window.h"
#include "fe_public.h"
#include "fe_radar.h"
#include "game_start_public.h"
#include "rx_db_public.h"

namespace {

constexpr int FE_HUD_SORT_CLASS = 100000;
constexpr int FE_HUD2D_RANK = 2;
constexpr int FE_HUD2D_TAG = 0x80000;

// Makes the empty definition of that name unless it exists.
int fe_empty_definition(const char *name) {
  RX_OBD *obd = nullptr;
  if (RX_obd_inq_by_name(name, &obd) == 0 && obd) return 0;
  if (RX_obd_open(name, &obd) != 0 || !obd) return -1;
  return RX_obd_close(obd);
}

}  // namespace

// Everything queued during the frame draws whether the HUD is shown or
// not; the panels only while it is.
int DrawHudOverlay(RX_OBI *, void *) {
  // The overlay lies on the screen: whichever way the draw pass left the
  // culling, the depth test, the lights and the fog, its quads show from
  // either side in their own colours and nothing of the world hides or
  // dims them.
  const GLboolean cull = glIsEnabled(GL_CULL_FACE), depth = glIsEnabled(GL_DEPTH_TEST),
                  lighting = glIsEnabled(GL_LIGHTING), fog = glIsEnabled(GL_FOG);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  // Its text, the radar's disc and the gauges are translucent. The walk
  // believes blending is on for this instance, but a model's display list
  // drawn before it may have switched blending off, or left a higher
  // alpha threshold, behind the walk's back: then the text came out as
  // solid bold blocks, or not at all. So the overlay sets its own blend
  // and test, and puts back what it found.
  const GLboolean blend = glIsEnabled(GL_BLEND), alpha_test = glIsEnabled(GL_ALPHA_TEST);
  GLint blend_src = GL_ONE, blend_dst = GL_ZERO, alpha_func = GL_ALWAYS;
  GLfloat alpha_ref = 0.0f;
  glGetIntegerv(GL_BLEND_SRC, &blend_src);
  glGetIntegerv(GL_BLEND_DST, &blend_dst);
  glGetIntegerv(GL_ALPHA_TEST_FUNC, &alpha_func);
  glGetFloatv(GL_ALPHA_TEST_REF, &alpha_ref);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_NOTEQUAL, 0.0f);
  FlushDisplay2D();
  FlushDisplay2DPrint();
  HudDrawPanels();
  glAlphaFunc(GLenum(alpha_func), alpha_ref);
  if (!alpha_test) glDisable(GL_ALPHA_TEST);
  glBlendFunc(GLenum(blend_src), GLenum(blend_dst));
  if (!blend) glDisable(GL_BLEND);
  if (fog) glEnable(GL_FOG);
  if (lighting) glEnable(GL_LIGHTING);
  if (depth) glEnable(GL_DEPTH_TEST);
  if (cull) glEnable(GL_CULL_FACE);
  return 0;
}

int InitHud2D() {
  if (Hud2DInstance()) return 0;  // one overlay: a second would drain the queue twice
  if (fe_empty_definition("HUD2D") != 0) return -1;
  RX_OBI *obi = nullptr;
  if (RX_obi_instance_by_name("HUD2D", &obi) != 0 || !obi) return -1;
  RX_obi_set_alpha_state(obi, 1);
  RX_obi_set_sort_class(obi, FE_HUD_SORT_CLASS);
  RX_obi_set_sort_rank(obi, FE_HUD2D_RANK);
  RX_obi_set_post_draw_callback(obi, DrawHudOverlay);
  RX_obi_set_user_tag(obi, FE_HUD2D_TAG);
  if (MainScene) RX_scn_add_object(MainScene, obi);
  fe_empty_definition("HUD3D");
  return 0;
}

RX_OBI *Hud2DInstance() {
  RX_OBI *obi = nullptr;
  return RX_obi_inq_by_name("HUD2D", &obi) == 0 ? obi : nullptr;
}

// The HUD's window of object messages: faint green and red, centred, old
// lines moving down, 25 characters a second.
int InitTeleInfoWindow() {
  if (MessageWindow) return 0;
  static const float colours[8] = {0.5f, 1.0f, 0.0f, 0.7f, 1.0f, 0.0f, 0.0f, 0.7f};
  MessageWindow = MessageWindowCreate("ObjectTeleInfo", 0.041f, 0.051f, 0.45f, 0.92f, 2, colours,
                                      1, 0, 25.0f, 0.75f, 0.1f, 50, 15, "TRANSIT");
  return MessageWindow ? 0 : -1;
}

