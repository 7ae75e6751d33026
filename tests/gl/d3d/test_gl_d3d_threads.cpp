// The device drawing on threads against the device drawing inline: the same
// random script of render states, triangles of every mode, lines, points,
// clears, locked reads, texture changes, blits and flips must give the same
// reads and the same colour and depth buffers, byte for byte.

#include <GL/gl.h>

#include <cstring>
#include <vector>

#include "d3d_test_util.h"

namespace {

// Plays one seeded random script on the device several times and compares what each run shows.
// Play refills the textures, clears the buffers and then lets the generator choose every step,
// collecting what it reads on the way and the three buffers at the end. The run with 0 threads
// gives the expected result, and runs with 1, 3 and 7 threads must equal it. The same numbers must
// be drawn in the same order in each run, so nothing that depends on the thread count may take one
// from the generator.
struct Lcg {
  uint32_t state;
  uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so the bottom eight are dropped
    // and 24 remain.
    return state >> 8;
  }
  // n must be above zero; the result lies in 0 to n - 1.
  int Pick(int n) { return int(Next() % uint32_t(n)); }
  // Dividing a 24-bit number by 2^24 gives a fraction from 0 up to just below 1.
  float Range(float lo, float hi) { return lo + (hi - lo) * float(Next()) / 16777216.0f; }
};

// Takes the running hash in and gives it back, so a surface can be hashed row by row without its
// row padding.
uint32_t Hash(uint32_t h, const void *data, size_t bytes) {
  const uint8_t *p = static_cast<const uint8_t *>(data);
  for (size_t i = 0; i < bytes; i++) h = (h ^ p[i]) * 16777619u;
  return h;
}

// Render states are 32-bit integers, so a float setting is passed as its bit pattern: 1.0f goes in
// as 0x3F800000. Copying the bytes avoids an illegal pointer cast.
uint32_t FloatBits(float f) {
  uint32_t u;
  memcpy(&u, &f, 4);
  return u;
}

// Threads chosen for one run and given back afterwards.
struct Threads {
  explicit Threads(int n) { DD_test_set_threads(n); }
  // Runs on early returns too, so a failed assertion cannot leave its thread count to the next
  // test.
  ~Threads() { DD_test_set_threads(-1); }
};

// What a run shows: everything read back as it went, then the buffers.
struct Shown {
  // Holds surface hashes and single pixel values mixed together, in script order.
  std::vector<uint32_t> reads;
  // The front, back and depth buffers one after another, equal in size; the test relies on this
  // order to name the place of a difference.
  std::vector<uint16_t> buffers;
};

// A texture: its surface (the first level), whether its sides are powers of
// two, and its device handle.
struct Texture {
  // Not a counted reference: it stays valid only while the texture interface in textures_ is held.
  IDirectDrawSurface3 *surface;
  D3DTEXTUREHANDLE handle;
};

class D3dThreadsTest : public D3dTest {
 protected:
  void TearDown() override {
    // The textures go before the base class takes down its own state, since they were made on that
    // context's device.
    for (IDirect3DTexture2 *t : textures_) t->Release();
    textures_.clear();
    D3dTest::TearDown();
  }

  // A failed assertion leaves only this helper; the caller goes on with its next state.
  void Set(uint32_t state, uint32_t value) {
    IDirect3DDevice2 *dev = d3dContext->device;
    ASSERT_EQ(dev->lpVtbl->SetRenderState(dev, state, value), DD_OK);
  }

  // A texture of the format, levels levels from w x h, on the device.
  Texture MakeTexture(const DDPIXELFORMAT &format, int w, int h, int levels) {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT |
                   (levels > 1 ? DDSD_MIPMAPCOUNT : 0);
    // A single level is made as a plain texture; the mipmap and complex flags go only with a real
    // chain.
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | (levels > 1 ? DDSCAPS_MIPMAP | DDSCAPS_COMPLEX : 0);
    desc.dwWidth = DWORD(w);
    desc.dwHeight = DWORD(h);
    desc.dwMipMapCount = DWORD(levels);
    desc.ddpfPixelFormat = format;
    IDirectDrawSurface *s = nullptr;
    // The checks here do not stop the function, because a gtest ASSERT cannot be used in one that
    // returns a value.
    EXPECT_EQ(d3dContext->dd->CreateSurface(&desc, &s, nullptr), DD_OK);
    if (!s) return Texture{nullptr, 0};
    void *out = nullptr;
    EXPECT_EQ(s->QueryInterface(IID_IDirect3DTexture2, &out), DD_OK);
    s->Release();  // the texture keeps it
    IDirect3DTexture2 *t = static_cast<IDirect3DTexture2 *>(out);
    textures_.push_back(t);
    D3DTEXTUREHANDLE handle = 0;
    EXPECT_EQ(t->GetHandle(d3dContext->device, &handle), DD_OK);
    return Texture{s, handle};
  }

  // New texels in every level, through a lock.
  static void Fill(IDirectDrawSurface3 *s, uint32_t salt) {
    // Follows the chain from the first level down to the end, locking one level at a time. The
    // level number is mixed into the texels so that sampling the wrong level shows.
    for (int level = 0; s; s = s->back, level++) {
      DDSURFACEDESC d{};
      d.dwSize = sizeof d;
      ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
      uint8_t *p = static_cast<uint8_t *>(d.lpSurface);
      // Counts bytes by the surface's own depth, so a 16-texel row is 32 bytes at 16 bits and 64
      // at 32 bits. The pitch may be larger, and the padding is left alone.
      const size_t row = d.dwWidth * (d.ddpfPixelFormat.dwRGBBitCount / 8);
      for (DWORD y = 0; y < d.dwHeight; y++)
        for (size_t i = 0; i < row; i++)
          p[y * size_t(d.lPitch) + i] = uint8_t(((uint32_t(y * row + i) + salt + uint32_t(level) * 977u) *
                                                 2654435761u) >> 13);
      ASSERT_EQ(s->Unlock(nullptr), DD_OK);
    }
  }

  // A whole surface read through a lock.
  static uint32_t LockedRead(IDirectDrawSurface3 *s) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    if (s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr) != DD_OK) return 1;
    // Only two bytes for each pixel of a row are hashed, because bytes between the row's end and
    // the pitch are not part of the picture.
    uint32_t h = 2166136261u;
    for (DWORD y = 0; y < d.dwHeight; y++)
      h = Hash(h, static_cast<const uint8_t *>(d.lpSurface) + y * size_t(d.lPitch), d.dwWidth * 2);
    s->Unlock(nullptr);
    return h;
  }

  static void Append(IDirectDrawSurface3 *s, std::vector<uint16_t> *out) {
    // Row by row from the top, so pixel x, y sits at y * width + x within its buffer.
    for (int y = 0; y < int(s->desc.dwHeight); y++)
      for (int x = 0; x < int(s->desc.dwWidth); x++) out->push_back(DD_test_pixel(s, x, y));
  }

  // Every mode now and then; mostly the ones the fast spans take.
  void Mode(Lcg &rng) {
    // Half of the modes are held to the settings the fast spans take: depth test on, linear
    // filters, wrapping, fog on, no blending and no alpha test. The other half may pick from the
    // full ranges. The number of random values used differs between the two, which does no harm
    // because the choice itself comes from the generator.
    const bool fast = rng.Pick(2) == 0;
    const Texture &t = textures[rng.Pick(int(sizeof textures / sizeof textures[0]))];
    Set(D3DRS_ZENABLE, fast || rng.Pick(5) != 0);
    // Two times in three the usual less-or-equal test, otherwise one of the eight comparisons.
    Set(D3DRS_ZFUNC, uint32_t(rng.Pick(3) ? 4 : 1 + rng.Pick(8)));
    Set(D3DRS_ZWRITEENABLE, rng.Pick(5) != 0);
    // One mode in five is untextured. A fast mode picks from the first two textures only, the
    // 16-bit ones with power-of-two sides.
    Set(D3DRS_TEXTUREHANDLE, rng.Pick(5) == 0 ? 0 : (fast ? textures[rng.Pick(2)] : t).handle);
    const uint32_t blends[] = {1, 2, 4};
    Set(D3DRS_TEXTUREMAPBLEND, blends[rng.Pick(3)]);
    Set(D3DRS_TEXTUREMAG, fast || rng.Pick(2) ? D3DFILTER_LINEAR : D3DFILTER_NEAREST);
    Set(D3DRS_TEXTUREMIN, fast ? (rng.Pick(3) ? 6u : 2u) : uint32_t(1 + rng.Pick(6)));
    Set(D3DRS_TEXTUREADDRESSU, !fast && rng.Pick(3) == 0 ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP);
    Set(D3DRS_TEXTUREADDRESSV, !fast && rng.Pick(3) == 0 ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP);
    Set(D3DRS_ALPHABLENDENABLE, !fast && rng.Pick(2) == 0);
    Set(D3DRS_SRCBLEND, uint32_t(1 + rng.Pick(11)));
    Set(D3DRS_DESTBLEND, uint32_t(1 + rng.Pick(11)));
    Set(D3DRS_ALPHATESTENABLE, !fast && rng.Pick(3) == 0);
    Set(D3DRS_ALPHAFUNC, uint32_t(1 + rng.Pick(8)));
    Set(D3DRS_ALPHAREF, uint32_t(rng.Pick(256)));
    Set(D3DRS_FOGENABLE, fast || rng.Pick(2) == 0);
    Set(D3DRS_FOGTABLEMODE, rng.Pick(2) ? D3DFOG_LINEAR : D3DFOG_NONE);
    Set(D3DRS_FOGTABLESTART, FloatBits(rng.Range(0.5f, 8.0f)));
    Set(D3DRS_FOGTABLEEND, FloatBits(rng.Range(10.0f, 60.0f)));
    Set(D3DRS_FOGCOLOR, rng.Next());
    Set(D3DRS_CULLMODE, uint32_t(1 + rng.Pick(3)));
  }

  DD_TLVertex Vertex(Lcg &rng, float cx, float cy, float reach) {
    const float w = rng.Range(1.0f, 60.0f);
    DD_TLVertex v;
    v.sx = cx + rng.Range(-reach, reach);
    v.sy = cy + rng.Range(-reach, reach);
    // Slightly outside 0 to 1 at both ends, so that depth clamping is exercised too.
    v.sz = rng.Range(-0.05f, 1.05f);
    v.rhw = 1.0f / w;
    // Next gives 24 bits; shifted up they leave the low byte empty, and the second draw fills it
    // so that all four channels vary.
    v.color = rng.Next() << 8 | uint32_t(rng.Pick(256));
    v.specular = rng.Next() << 8;
    v.tu = rng.Range(-3.0f, 5.0f);
    v.tv = rng.Range(-3.0f, 5.0f);
    return v;
  }

  Shown Play(int threads, uint32_t seed, int steps) {
    // Lives until Play returns, so the final buffer reads still happen under this thread count.
    Threads use(threads);
    IDirect3DDevice2 *dev = d3dContext->device;
    EXPECT_EQ(DD_test_thread_count(dev), threads);
    Lcg rng = {seed};
    Shown out;
    const int width = int(d3dContext->back->desc.dwWidth), height = int(d3dContext->back->desc.dwHeight);
    // Earlier runs overwrote and loaded textures, so each run starts again from the same texels.
    for (size_t i = 0; i < sizeof textures / sizeof textures[0]; i++) Fill(textures[i].surface, uint32_t(i));
    IDirect3DViewport2 *vp = d3dContext->viewport;
    D3DMATERIAL m{};
    m.dwSize = sizeof m;
    m.diffuse = D3DCOLORVALUE{0.2f, 0.1f, 0.3f, 1.0f};
    d3dContext->background->SetMaterial(&m);
    D3DRECT all{0, 0, width, height};
    EXPECT_EQ(vp->Clear(1, &all, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER), DD_OK);
    // Flipping between two clears wipes both colour buffers; otherwise the picture left by the
    // previous run could show through after a later flip.
    EXPECT_EQ(d3dContext->primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(vp->Clear(1, &all, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER), DD_OK);
    // Sets the states the script varies before anything is drawn, so those left by the previous
    // run do not matter.
    Mode(rng);
    for (int step = 0; step < steps; step++) {
      // Out of 20: 0 to 7 draw triangles, 8 to 10 change the mode, 11 to 17 are one action each,
      // and 18 and 19 flip.
      const int what = rng.Pick(20);
      if (what < 8) {  // triangles, large and small, listed or indexed
        const int n = 1 + rng.Pick(12);
        std::vector<DD_TLVertex> v;
        for (int k = 0; k < n; k++) {
          const float cx = rng.Range(-10.0f, float(width) + 10.0f), cy = rng.Range(-10.0f, float(height) + 10.0f);
          // Three batches in four are small triangles; the rest reach up to 500 pixels from their
          // centre and can cross much of the window.
          const float reach = rng.Pick(4) ? rng.Range(2.0f, 40.0f) : rng.Range(40.0f, 500.0f);
          for (int c = 0; c < 3; c++) v.push_back(Vertex(rng, cx, cy, reach));
        }
        if (rng.Pick(2)) {
          EXPECT_EQ(dev->lpVtbl->DrawPrimitive(dev, 4, 3, v.data(), DWORD(v.size()), 0), DD_OK);
        } else {
          std::vector<uint16_t> index;
          // Indices are drawn freely, so vertices are shared between triangles and some triangles
          // repeat a corner and have no area.
          for (int k = 0; k < 3 * n; k++) index.push_back(uint16_t(rng.Pick(3 * n)));
          EXPECT_EQ(dev->lpVtbl->DrawIndexedPrimitive(dev, 4, 3, v.data(), DWORD(v.size()), index.data(),
                                                      DWORD(index.size()), 0),
                    DD_OK);
        }
      } else if (what < 11) {
        Mode(rng);
      } else if (what == 11) {  // lines and points
        const float cx = rng.Range(0.0f, float(width)), cy = rng.Range(0.0f, float(height));
        DD_TLVertex v[6];
        for (DD_TLVertex &p : v) p = Vertex(rng, cx, cy, 300.0f);
        EXPECT_EQ(dev->lpVtbl->DrawPrimitive(dev, 2, 3, v, 6, 0), DD_OK);
        EXPECT_EQ(dev->lpVtbl->DrawPrimitive(dev, 1, 3, v, 6, 0), DD_OK);
      } else if (what == 12) {  // a clear of a few rectangles in a new colour
        m.diffuse = D3DCOLORVALUE{rng.Range(0, 1), rng.Range(0, 1), rng.Range(0, 1), 1.0f};
        d3dContext->background->SetMaterial(&m);
        D3DRECT r[3];
        for (D3DRECT &x : r) {
          // Corners start up to 20 pixels outside the target and the far side may run well past
          // it, so clipping is covered. A picked size of 0 gives an empty rectangle.
          x.x1 = rng.Pick(width + 40) - 20;
          x.y1 = rng.Pick(height + 40) - 20;
          x.x2 = x.x1 + rng.Pick(width);
          x.y2 = x.y1 + rng.Pick(height);
        }
        // The flags run from 1 to 3: colour, depth or both.
        EXPECT_EQ(vp->Clear(3, r, DWORD(1 + rng.Pick(3))), DD_OK);
      } else if (what == 13) {
        // The lock has to wait for everything queued so far, or the hash would differ from the
        // inline run.
        out.reads.push_back(LockedRead(rng.Pick(3) ? d3dContext->back : d3dContext->zbuffer));
      } else if (what == 14) {  // single pixels
        for (int k = 0; k < 8; k++)
          out.reads.push_back(DD_test_pixel(d3dContext->back, rng.Pick(width), rng.Pick(height)));
      } else if (what == 15) {  // new texels under queued triangles
        // Triangles drawn before this step must still show the old texels, even if they are
        // waiting in a queue.
        Fill(textures[rng.Pick(int(sizeof textures / sizeof textures[0]))].surface, rng.Next());
      } else if (what == 16) {  // a texture loaded from another of its shape
        // Entries 0 and 4 have the same format, size and level count, and the load goes either
        // way.
        IDirect3DTexture2 *to = textures_[0], *from = textures_[4];
        if (rng.Pick(2)) std::swap(to, from);
        EXPECT_EQ(to->Load(from), DD_OK);
      } else if (what == 17) {  // a texture blitted onto the target
        // The square is the texture's own 64 x 64, so nothing is stretched, and it can hang over
        // any edge of the target by up to 32 pixels.
        RECT dst{rng.Pick(width) - 32, rng.Pick(height) - 32, 0, 0};
        dst.right = dst.left + 64;
        dst.bottom = dst.top + 64;
        EXPECT_EQ(d3dContext->back->Blt(&dst, textures[0].surface, nullptr, DDBLT_WAIT, nullptr), DD_OK);
      } else {
        EXPECT_EQ(d3dContext->primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
        out.reads.push_back(LockedRead(d3dContext->primary));
      }
    }
    Append(d3dContext->primary, &out.buffers);
    Append(d3dContext->back, &out.buffers);
    Append(d3dContext->zbuffer, &out.buffers);
    return out;
  }

  // Filled by the test before Play; Mode and the load and blit steps depend on which texture sits
  // at which index.
  Texture textures[5] = {};
  std::vector<IDirect3DTexture2 *> textures_;
};

TEST_F(D3dThreadsTest, ThreadedDeviceDrawsWhatTheInlineDeviceDraws) {
  // The display mode is chosen before the context is made; the 640 and 480 used below to turn an
  // index into a position depend on it.
  prlD3dEnvFullScreen(1);
  prlD3dEnvVideoMode(640, 480, 16);
  MakeCurrent(640, 480);
  ASSERT_NE(d3dContext->device, nullptr);
  ASSERT_NE(d3dContext->zbuffer, nullptr);
  IDirect3DDevice2 *dev = d3dContext->device;
  dev->lpVtbl->BeginScene(dev);
  // Power-of-two chains (the fast spans'), a non-power-of-two level, and a
  // 32-bit one; 0 and 4 share a shape for loads.
  const DDPIXELFORMAT rgb565 = DD_test_rgb_format(16, 0xF800, 0x07E0, 0x001F, 0);
  const DDPIXELFORMAT argb4444 = DD_test_rgb_format(16, 0x0F00, 0x00F0, 0x000F, 0xF000);
  const DDPIXELFORMAT argb1555 = DD_test_rgb_format(16, 0x7C00, 0x03E0, 0x001F, 0x8000);
  const DDPIXELFORMAT argb8888 = DD_test_rgb_format(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
  // Seven levels take 64 down to 1.
  textures[0] = MakeTexture(rgb565, 64, 64, 7);
  textures[1] = MakeTexture(argb4444, 32, 64, 6);
  textures[2] = MakeTexture(argb1555, 48, 40, 1);
  textures[3] = MakeTexture(argb8888, 16, 16, 5);
  textures[4] = MakeTexture(rgb565, 64, 64, 7);
  for (const Texture &t : textures) ASSERT_NE(t.handle, 0u);
  for (uint32_t seed : {1u, 2u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    // The counter only grows, so the difference belongs to the inline run.
    const uint64_t fast = DD_test_fast_triangles();
    const Shown want = Play(0, seed, 300);
    EXPECT_GT(DD_test_fast_triangles() - fast, 100u) << "too few triangles on the fast spans";
    EXPECT_GT(want.reads.size(), 100u);
    int drawn = 0;
    // Counts pixels that differ from the one before them in the first third, the front buffer, as
    // a sign that the picture is not mostly flat.
    for (size_t i = 1; i < want.buffers.size() / 3; i++) drawn += want.buffers[i] != want.buffers[i - 1];
    EXPECT_GT(drawn, 640 * 480 / 4) << "the script drew too little to compare";
    for (int threads : {1, 3, 7}) {
      SCOPED_TRACE(testing::Message() << threads << " threads");
      const Shown got = Play(threads, seed, 300);
      EXPECT_EQ(got.reads, want.reads);
      // Must hold before the loop, which indexes both vectors by the same position.
      ASSERT_EQ(got.buffers.size(), want.buffers.size());
      size_t off = 0, first = 0;
      for (size_t i = 0; i < got.buffers.size(); i++)
        if (got.buffers[i] != want.buffers[i] && off++ == 0) first = i;
      // Each buffer has 307200 pixels: index 310000 is in buffer 1, the back buffer, at x 240 and
      // y 4.
      EXPECT_EQ(off, 0u) << "first at buffer " << first / (640 * 480) << " x " << first % 640 << " y "
                         << first / 640 % 480;
    }
  }
}

// The threads follow the setting: changed on a live device (what it queued
// drawn first), and given back to the environment's choice.
TEST_F(D3dThreadsTest, ThreadCountFollowsTheSetting) {
  // Set before MakeCurrent so the device starts inline; its destructor also undoes the later
  // changes when the test ends.
  Threads use(0);
  MakeCurrent(64, 48);
  IDirect3DDevice2 *dev = d3dContext->device;
  EXPECT_EQ(DD_test_thread_count(dev), 0);
  DD_test_set_threads(3);
  EXPECT_EQ(DD_test_thread_count(dev), 3);
  // Without depth test and culling, neither old depth values nor the winding can keep the triangle
  // off the target.
  Set(D3DRS_ZENABLE, 0);
  Set(D3DRS_CULLMODE, 1);
  DD_TLVertex v[3] = {{0, 0, 0, 1, 0xFFFF0000u, 0, 0, 0},
                      {64, 0, 0, 1, 0xFFFF0000u, 0, 0, 0},
                      {0, 48, 0, 1, 0xFFFF0000u, 0, 0, 0}};
  dev->lpVtbl->BeginScene(dev);
  ASSERT_EQ(dev->lpVtbl->DrawPrimitive(dev, 4, 3, v, 3, 0), DD_OK);
  // The triangle may still be queued here, so the change has to finish it before the threads go.
  DD_test_set_threads(0);
  EXPECT_EQ(DD_test_thread_count(dev), 0);
  // Both points lie inside the triangle, near its right and lower corners: 40/64 + 2/48 is about
  // 0.67 and 2/64 + 40/48 about 0.86, both below 1. 0xF800 is full red in 565.
  EXPECT_EQ(DD_test_pixel(d3dContext->back, 40, 2), 0xF800);
  EXPECT_EQ(DD_test_pixel(d3dContext->back, 2, 40), 0xF800);
}

}  // namespace
