// Shared set-up of the view tests: the toolkit's texture, material, light
// and fog modules over the real GL core with its recording back end, one
// context current, settings read from a clean environment.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "image_public.h"
#include "krv_testing.h"
#include "prl_local.h"
#include "prl_rec.h"
#include "prl_texture.h"
#include "rx_public.h"
#include "rx_lsr_public.h"
#include "rx_mtl_public.h"
#include "rx_txr_public.h"
#include "tk_test_seam.h"

namespace view_test {

// Calls that the Glide back end would receive: the shared seam.
using BackEnd = tk_seam::BackEnd;
inline BackEnd &Back() { return tk_seam::Back(); }

// An image of w x h with components 1..4, rows padded to 4 bytes, filled
// by fn(x, y, component).
RX_Image MakeImage(int w, int h, int components, int (*fn)(int x, int y, int c));
// Frees what MakeImage allocated.
void FreeImage(RX_Image *image);

// Log lines since the last clear that start with prefix.
int CountLog(const std::string &prefix);

}  // namespace view_test

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Sets RX_ENV_* variables (null value unsets) and starts the modules
  // again so that they read them.
  void Restart(const std::map<std::string, const char *> &env);

  GlContext *gc = nullptr;
  std::vector<std::string> env_set_;
};
