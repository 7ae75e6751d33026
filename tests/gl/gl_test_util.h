// Shared set-up of the GL core tests: a fresh library with one current
// context on the recording back end, and helpers to read list buffers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "krv_testing.h"
#include "plat_public.h"
#include "prl_local.h"
#include "prl_rec.h"

class GlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PLAT_env_set("PRISMEL_VERBOSITY", "0");
    PLAT_env_set("RX_ENV_PRL_PRINT_VERSION", nullptr);
    PLAT_env_set("RX_ENV_PRL_VERTEX_POOLING", nullptr);
    PLAT_env_set("RX_ENV_TEXTURE_MIPMAP", nullptr);
    PLAT_env_set("RX_ENV_SPECULAR_DISABLE", nullptr);
    prl_list_compile_reset_warnings();
    prl_query_reset_notices();
    prl_light_reset_notices();
    RXP_prl_context_create(&gc);
    RXP_prl_context_make_current(gc);
    PRL_rec_clear();
  }
  void TearDown() override {
    RXP_prl_library_shutdown();
    PRL_rec_clear();
  }

  // The bytes of a stored list, header and end record included.
  static std::vector<uint8_t> ListBytes(GLuint name) {
    void *p = nullptr;
    if (RXK_prl_inq_list_pointer_temp(name, 0, &p) != 0 || !p) return {};
    const uint8_t *b = (const uint8_t *)p;
    return std::vector<uint8_t>(b, b + prl_get_u32(b + 8));
  }
  // The list as little-endian 32-bit words (for lists without bitmaps).
  static std::vector<uint32_t> ListWords(GLuint name) {
    std::vector<uint8_t> b = ListBytes(name);
    std::vector<uint32_t> w(b.size() / 4);
    for (size_t i = 0; i < w.size(); i++) w[i] = prl_get_u32(b.data() + 4 * i);
    return w;
  }
  static uint32_t F(float f) {
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
  }
  // The records of a list as (opcode, length) pairs after the header.
  static std::vector<std::pair<uint32_t, uint32_t>> Records(GLuint name) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    std::vector<uint8_t> b = ListBytes(name);
    for (size_t pos = 16; pos + 8 <= b.size();) {
      uint32_t op = prl_get_u32(&b[pos]), len = prl_get_u32(&b[pos + 4]);
      out.push_back({op, len});
      if (len < 8) break;
      pos += len;
    }
    return out;
  }

  GlContext *gc = nullptr;
};
