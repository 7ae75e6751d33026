// Set-up of the geometry-pipeline tests: a fresh library with one current
// context whose renderers draw into the recording Direct3D device.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "krv_testing.h"
#include "plat_public.h"
#include "prl_d3d.h"
#include "prl_local.h"
#include "prl_pipe.h"
#include "prl_rec.h"
#include "prl_rec_d3d.h"

class PipeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PLAT_env_set("PRISMEL_VERBOSITY", "0");
    PLAT_env_set("RX_ENV_PRL_PRINT_VERSION", nullptr);
    PLAT_env_set("RX_ENV_PRL_VERTEX_POOLING", nullptr);
    PLAT_env_set("RX_ENV_SPECULAR_DISABLE", nullptr);
    RXP_prl_context_create(&gc);
    RXP_prl_context_make_current(gc);
    PRL_rec_clear();
    PRL_rec_d3d_install(kHeight);
    glViewport(0, 0, kWidth, kHeight);
  }
  void TearDown() override {
    RXP_prl_library_shutdown();
    PRL_rec_clear();
    PRL_rec_d3d_clear();
  }
  // A standard orthographic view of the cube -1..1.
  static void Ortho() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  // A frustum with near 1 and far 10, eye at the origin looking down -z.
  static void Frustum() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -1, 1, 1, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  static void Tri(float z, float x0, float y0, float x1, float y1, float x2, float y2) {
    glBegin(GL_TRIANGLES);
    glVertex3f(x0, y0, z);
    glVertex3f(x1, y1, z);
    glVertex3f(x2, y2, z);
    glEnd();
  }
  static size_t Draws() { return PRL_rec_d3d_draws().size(); }
  static bool Finite(const D3DTLVERTEX &v) {
    return std::isfinite(v.sx) && std::isfinite(v.sy) && std::isfinite(v.sz) &&
           std::isfinite(v.rhw) && std::isfinite(v.tu) && std::isfinite(v.tv);
  }

  static constexpr int kWidth = 64, kHeight = 64;
  GlContext *gc = nullptr;
};
