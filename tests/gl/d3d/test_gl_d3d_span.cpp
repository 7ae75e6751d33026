// The stand-in rasteriser's fast spans (four pixels at a time) against its
// general per-pixel spans: random triangles drawn both ways in every mode
// the fast spans take must give exactly the same colour and depth buffers.

#include <GL/gl.h>

#include <cstring>
#include <vector>

#include "d3d_test_util.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;

// Deterministic numbers, so both ways draw the same triangles.
struct Lcg {
  uint32_t state;
  float Next(float lo, float hi) {
    state = state * 1664525u + 1013904223u;
    return lo + (hi - lo) * float(state >> 8) / 16777216.0f;
  }
  uint32_t Bits() {
    state = state * 1664525u + 1013904223u;
    return state;
  }
};

uint32_t FloatBits(float f) {
  uint32_t u;
  memcpy(&u, &f, 4);
  return u;
}

struct SpanMode {
  int map_blend;    // 0: untextured, else D3DTBLEND (1 decal, 2 modulate, 4 modulate alpha)
  bool alpha;       // the texture has alpha
  uint32_t min;     // 6: linear between linear levels, 2: bilinear from level 0
  bool fog_table;   // fog by the table on 1/rhw, else by the vertices
  uint32_t zfunc;   // D3DCMP
  bool zwrite;
};

class D3dSpanTest : public D3dTest {
 protected:
  // A 64 x 64 texture with its whole chain, texels from a hash so that
  // every filtering slip shows; its device handle.
  uint32_t MakeTexture(bool alpha) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    for (int level = 0, size = 64; size >= 1; level++, size /= 2) {
      std::vector<uint8_t> texels(size_t(size) * size * 4);
      for (size_t i = 0; i < texels.size(); i++)
        texels[i] = uint8_t((uint32_t(i + size_t(level) * 977u) * 2654435761u) >> 13);
      glTexImage2D(GL_TEXTURE_2D, level, alpha ? GL_RGBA : GL_RGB, size, size, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, texels.data());
    }
    glEnable(GL_TEXTURE_2D);
    // A triangle drawn through the library puts the texture on the device.
    glBegin(GL_TRIANGLES);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(1, 0);
    glVertex2f(0.5f, 0);
    glTexCoord2f(0, 1);
    glVertex2f(0, 0.5f);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    return d3dContext->cache[D3D_CACHE_TEXTUREHANDLE] ? d3dContext->cache[D3D_CACHE_TEXTUREHANDLE]
                                                      : d3dContext->bound_handle;
  }

  void Set(uint32_t state, uint32_t value) {
    IDirect3DDevice2 *dev = d3dContext->device;
    ASSERT_EQ(dev->lpVtbl->SetRenderState(dev, state, value), DD_OK);
  }

  // Clears both buffers, sets the mode and draws the triangles: large ones
  // across the window, then small ones whose rows are a few pixels (where a
  // group of four is cut short).
  void Draw(const SpanMode &m, uint32_t texture, int triangles) {
    glClearColor(0.2f, 0.1f, 0.3f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    IDirect3DDevice2 *dev = d3dContext->device;
    // The depth buffer at the end the test passes from.
    Set(D3DRS_TEXTUREHANDLE, 0);
    Set(D3DRS_FOGENABLE, 0);
    Set(D3DRS_ZENABLE, 1);
    Set(D3DRS_ZFUNC, 8);
    Set(D3DRS_ZWRITEENABLE, 1);
    Set(D3DRS_CULLMODE, 1);
    const float back = m.zfunc == 5 || m.zfunc == 7 ? 0.0f : 1.0f;
    DD_TLVertex quad[4] = {{0, 0, back, 1, 0xFF204060u, 0, 0, 0},
                           {kWidth, 0, back, 1, 0xFF204060u, 0, 0, 0},
                           {0, kHeight, back, 1, 0xFF204060u, 0, 0, 0},
                           {kWidth, kHeight, back, 1, 0xFF204060u, 0, 0, 0}};
    ASSERT_EQ(dev->lpVtbl->DrawPrimitive(dev, 4, 3, quad, 3, 0), DD_OK);
    ASSERT_EQ(dev->lpVtbl->DrawPrimitive(dev, 4, 3, quad + 1, 3, 0), DD_OK);
    Set(D3DRS_TEXTUREHANDLE, m.map_blend ? texture : 0);
    Set(D3DRS_TEXTUREMAPBLEND, uint32_t(m.map_blend ? m.map_blend : 2));
    Set(D3DRS_TEXTUREMAG, D3DFILTER_LINEAR);
    Set(D3DRS_TEXTUREMIN, m.min);
    Set(D3DRS_TEXTUREADDRESSU, 0);  // wrap
    Set(D3DRS_TEXTUREADDRESSV, 0);
    Set(D3DRS_ALPHABLENDENABLE, 0);
    Set(D3DRS_ALPHATESTENABLE, 0);
    Set(D3DRS_FOGENABLE, 1);
    Set(D3DRS_FOGTABLEMODE, m.fog_table ? D3DFOG_LINEAR : D3DFOG_NONE);
    Set(D3DRS_FOGTABLESTART, FloatBits(2.0f));
    Set(D3DRS_FOGTABLEEND, FloatBits(40.0f));
    Set(D3DRS_FOGCOLOR, 0x406080u);
    Set(D3DRS_CULLMODE, 1);
    Set(D3DRS_ZENABLE, 1);
    Set(D3DRS_ZFUNC, m.zfunc);
    Set(D3DRS_ZWRITEENABLE, m.zwrite);
    Lcg rng{12345u};
    for (int k = 0; k < triangles; k++) {
      const bool small = k >= triangles / 2;
      const float cx = rng.Next(-4.0f, kWidth + 4.0f), cy = rng.Next(-4.0f, kHeight + 4.0f);
      DD_TLVertex v[3];
      for (DD_TLVertex &p : v) {
        const float w = rng.Next(1.0f, 60.0f);
        p.sx = small ? cx + rng.Next(-5.0f, 5.0f) : rng.Next(-20.0f, kWidth + 20.0f);
        p.sy = small ? cy + rng.Next(-5.0f, 5.0f) : rng.Next(-20.0f, kHeight + 20.0f);
        p.sz = rng.Next(-0.05f, 1.05f);  // a little beyond the range: the clamp
        p.rhw = 1.0f / w;
        p.color = rng.Bits();
        p.specular = rng.Bits();  // the fog factor in the high byte
        p.tu = rng.Next(-3.0f, 5.0f);
        p.tv = rng.Next(-3.0f, 5.0f);
      }
      ASSERT_EQ(dev->lpVtbl->DrawPrimitive(dev, 4, 3, v, 3, 0), DD_OK);
    }
  }

  static std::vector<uint16_t> Grab(IDirectDrawSurface3 *s) {
    std::vector<uint16_t> out;
    for (int y = 0; y < kHeight; y++)
      for (int x = 0; x < kWidth; x++) out.push_back(DD_test_pixel(s, x, y));
    return out;
  }
};

TEST_F(D3dSpanTest, FastSpansMatchTheGeneralSpansInEveryMode) {
  MakeCurrent(kWidth, kHeight);
  const uint32_t textures[2] = {MakeTexture(false), MakeTexture(true)};
  ASSERT_NE(textures[0], 0u);
  ASSERT_NE(textures[1], 0u);
  const uint32_t zfuncs[] = {2, 4, 5, 7, 8, 3};
  std::vector<SpanMode> modes;
  int index = 0;
  for (int mb : {0, 1, 2, 4})
    for (uint32_t min : {6u, 2u})
      for (bool fog_table : {false, true}) {
        if (mb == 0 && min == 2) continue;
        modes.push_back({mb, index % 2 != 0, min, fog_table, zfuncs[index % 6], index % 5 != 4});
        index++;
      }
  for (const SpanMode &m : modes) {
    SCOPED_TRACE(testing::Message() << "map blend " << m.map_blend << " alpha " << m.alpha << " min "
                                    << m.min << " fog table " << m.fog_table << " zfunc " << m.zfunc
                                    << " zwrite " << m.zwrite);
    std::vector<uint16_t> colour[2], depth[2];
    uint64_t fast[2];
    for (int reference = 1; reference >= 0; reference--) {
      DD_test_set_reference_spans(reference != 0);
      const uint64_t before = DD_test_fast_triangles();
      Draw(m, textures[m.alpha], 400);
      fast[reference] = DD_test_fast_triangles() - before;
      colour[reference] = Grab(d3dContext->back);
      depth[reference] = Grab(d3dContext->zbuffer);
    }
    DD_test_set_reference_spans(false);
    EXPECT_EQ(fast[1], 0u);
    EXPECT_GT(fast[0], 100u) << "no fast span for this mode";
    int off = 0, first = -1, drawn = 0;
    for (size_t i = 0; i < colour[0].size(); i++) {
      if (colour[0][i] != colour[1][i] && off++ == 0) first = int(i);
      drawn += colour[1][i] != colour[1][0];
    }
    EXPECT_EQ(off, 0) << "first at x " << first % kWidth << " y " << first / kWidth << ": "
                      << (first >= 0 ? colour[0][size_t(first)] : 0) << " for "
                      << (first >= 0 ? colour[1][size_t(first)] : 0);
    // Only the triangles clamped to the back pass the equal test.
    EXPECT_GT(drawn, kWidth * kHeight / (m.zfunc == 3 ? 40 : 4)) << "the scene drew too little to compare";
    EXPECT_TRUE(depth[0] == depth[1]);
  }
}

// A quad over the whole target covers every pixel, the last row and the
// last column included, on the fast spans and on the general ones.
TEST_F(D3dSpanTest, AQuadOverTheWholeTargetCoversItsLastRowAndColumn) {
  MakeCurrent(kWidth, kHeight);
  IDirect3DDevice2 *dev = d3dContext->device;
  for (bool reference : {false, true}) {
    SCOPED_TRACE(reference ? "general spans" : "fast spans");
    DD_test_set_reference_spans(reference);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Set(D3DRS_TEXTUREHANDLE, 0);
    Set(D3DRS_FOGENABLE, 0);
    Set(D3DRS_ALPHABLENDENABLE, 0);
    Set(D3DRS_ZENABLE, 0);
    Set(D3DRS_CULLMODE, 1);
    DD_TLVertex quad[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0},
                           {kWidth, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0},
                           {0, kHeight, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0},
                           {kWidth, kHeight, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0}};
    ASSERT_EQ(dev->lpVtbl->DrawPrimitive(dev, 4, 3, quad, 3, 0), DD_OK);
    ASSERT_EQ(dev->lpVtbl->DrawPrimitive(dev, 4, 3, quad + 1, 3, 0), DD_OK);
    const std::vector<uint16_t> colour = Grab(d3dContext->back);
    int missed = 0, first = -1;
    for (size_t i = 0; i < colour.size(); i++)
      if (colour[i] != 0xFFFF && missed++ == 0) first = int(i);
    EXPECT_EQ(missed, 0) << "first at x " << first % kWidth << " y " << first / kWidth;
    EXPECT_EQ(DD_test_pixel(d3dContext->back, kWidth - 1, kHeight - 1), 0xFFFF);
  }
  DD_test_set_reference_spans(false);
}

}  // namespace
