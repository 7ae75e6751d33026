// Shared set-up of the drawing tests: the toolkit's viewing modules over the
// GL core with its recording back end, a frame buffer of 640 x 480 with one
// channel, a camera and a scene, and the Glide back end's entries recorded.
#pragma once

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>
#include <vector>

#include "prl_local.h"
#include "prl_rec.h"
#include "rx_db_public.h"
#include "rx_draw_local.h"
#include "rx_lsr_public.h"
#include "tk_test_seam.h"

namespace draw_test {

// What the Glide back end's entries were called with: the shared seam.
using BackEnd = tk_seam::BackEnd;
inline BackEnd &Back() { return tk_seam::Back(); }

// Events appended by the test callbacks, in order.
std::vector<std::string> &Events();

// A definition whose list draws one triangle in the z = 0 plane spanning
// -1..1, and an instance of it with that box as its bound.
RX_OBI *Triangle(const char *name, float x, float y, float z);

// Gives the object database a recording clipper switch, or none.
void InstallClipper(bool on);

}  // namespace draw_test

class DrawTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Runs the draw pass once.
  void Frame() { RXI_chn_frame(); }
  int CountLog(const std::string &prefix) { return int(PRL_rec_find(prefix).size()); }

  GlContext *gc = nullptr;
  RX_FBF *fbf = nullptr;
  RX_CHN *chn = nullptr;
  RX_CAM *cam = nullptr;
  RX_SCN *scn = nullptr;
};
