// Textures on Direct3D: each image level is converted once into 16-bit
// texels of a format the device offers, kept in library memory, and copied
// into a system-memory texture surface; a hardware device loads it into
// video memory on demand, evicting the textures loaded longest ago.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "prl_backend.h"
#include "prl_d3d_device.h"
#include "prl_local.h"
#include "prl_texture.h"

namespace {

// Keeps every texture image in up to three places: converted texel buffers in library memory, a
// system-memory surface chain built from them, and on a hardware device a video-memory chain
// loaded from that. An image call converts a level into its buffer and rebuilds the system chain;
// binding brings in the video copy if it is absent and sends handle, wrap and filters. Level 0
// must come first, since it fixes the size, format and scale that the other levels and sub-images
// use. Because the buffers outlive the surfaces, lost or released surfaces can be rebuilt without
// the application.
constexpr int D3D_TEX_LEVELS = 10;

// The record hung on a texture object's device_data. It is created zero-filled, so zero has to
// mean "nothing yet" in every field: no image, no handle, no surfaces, no list links.
struct D3dTexData {
  float s_aspect, t_aspect;
  int device_image;
  // Masks and shifts are indexed by channel (0 red, 1 green, 2 blue, 3 alpha), not by position in
  // the source; descriptor_of does the reordering.
  uint32_t mask[4];
  int shift[4];
  D3DTEXTUREHANDLE handle;
  int device_channels;
  int level_count;
  // Texel buffers owned by the texture and released with free. Rows are stored bottom-up relative
  // to GL and padded by row_bytes. An entry below level_count may be null when that level was
  // never given.
  uint8_t *levels[D3D_TEX_LEVELS];
  // Set exactly while the texture is in the loaded list. video_tex can be null meanwhile, after
  // RenderReleaseTextures has dropped the interface but kept the surface.
  int video_loaded;
  IDirect3DTexture2 *video_tex;
  IDirectDrawSurface3 *video_surf;
  IDirect3DTexture2 *sys_tex;
  IDirectDrawSurface3 *sys_surf;
  // Template for both surface chains. The load functions add the memory capabilities to their own
  // copies, so this one stays neutral.
  DDSURFACEDESC surface_desc;
  int device_width, device_height, bytes_per_texel;
  TextureObject *older, *newer;
  // Device size divided by the size the application gave for level 0. A width of 300 stored as 256
  // gives about 0.853, which sub-image offsets and sizes are multiplied by.
  float s_scale, t_scale;
};

// Ends of the list of textures with a video copy, in order of loading. Binding a texture that is
// already loaded does not move it, so eviction follows load time and not use.
TextureObject *loaded_newest, *loaded_oldest;

// Creates the record on first use and aborts when memory runs out, so a non-null object always
// yields a record. Code that must not create one reads device_data directly instead.
D3dTexData *tex_data(TextureObject *obj) {
  if (!obj) return nullptr;
  if (!obj->device_data) {
    obj->device_data = calloc(1, sizeof(D3dTexData));
    if (!obj->device_data) abort();
  }
  return static_cast<D3dTexData *>(obj->device_data);
}

void tex_error(GLenum code, int line) { prl_error(code, "prltxd3d", line); }

// A texture given new texels gets new surfaces and a new handle: when it is
// the bound one, the device is told at once.
void reload_handle_if_bound(TextureObject *obj) {
  GlContext *gc = prlGc;
  if (gc && obj && prl_cur_unit(gc)->bound_obj[PRL_BIND_2D] == obj) RenderReloadTextureHandles();
}

// Rounds a row up to a multiple of 8 bytes: 5 texels of 2 bytes take 16, not 10. Whatever writes
// or reads a level buffer must use this same formula, or rows will shear.
int row_bytes(int width, int bpt) { return (width * bpt + 7) & ~7; }

bool hardware() { return d3dContext && d3dContext->dev.hardware; }

void unlink_loaded(TextureObject *obj, D3dTexData *t) {
  // A missing neighbour means the texture may be an end of the list. The end pointer moves only if
  // it really names this texture, so unlinking one that is not in the list changes nothing.
  // Removing the oldest of A, B, C makes B the oldest and clears its older link.
  if (t->older)
    static_cast<D3dTexData *>(t->older->device_data)->newer = t->newer;
  else if (loaded_oldest == obj)
    loaded_oldest = t->newer;
  if (t->newer)
    static_cast<D3dTexData *>(t->newer->device_data)->older = t->older;
  else if (loaded_newest == obj)
    loaded_newest = t->older;
  t->older = t->newer = nullptr;
}

// Picks the device texture format for the components wanted.
const DDSURFACEDESC *choose_format(bool alpha) {
  const D3dDeviceChoice &c = d3dContext->dev;
  const DDSURFACEDESC *kept = nullptr;
  // Texels are built from colour masks, so formats without usable RGB masks are passed over:
  // compressed, palettised and alpha-only ones.
  const DWORD skip = DDPF_ALPHA | DDPF_FOURCC | DDPF_PALETTEINDEXED1 | DDPF_PALETTEINDEXED2 |
                     DDPF_PALETTEINDEXED4 | DDPF_PALETTEINDEXED8 | DDPF_PALETTEINDEXEDTO8;
  for (int i = 0; i < c.tex_format_count; i++) {
    const DDSURFACEDESC *d = &c.tex_formats[i];
    const DDPIXELFORMAT &pf = d->ddpfPixelFormat;
    bool has_alpha = (pf.dwFlags & DDPF_ALPHAPIXELS) != 0;
    if ((pf.dwFlags & skip) || !(pf.dwFlags & DDPF_RGB) || has_alpha != alpha ||
        pf.dwRGBBitCount < 8)
      continue;
    // A 5-6-5 format, or 4-4-4-4 when alpha is wanted, ends the search at once wherever it stands
    // in the list. Otherwise the best candidate so far is returned, or null if none qualified.
    if (!alpha && pf.dwRBitMask == 0xF800 && pf.dwGBitMask == 0x07E0 && pf.dwBBitMask == 0x001F)
      return d;
    if (alpha && pf.dwRBitMask == 0x0F00 && pf.dwGBitMask == 0x00F0 && pf.dwBBitMask == 0x000F &&
        pf.dwRGBAlphaBitMask == 0xF000)
      return d;
    if (!kept) {
      kept = d;
      continue;
    }
    int dist = std::abs(int(pf.dwRGBBitCount) - 16);
    int kept_dist = std::abs(int(kept->ddpfPixelFormat.dwRGBBitCount) - 16);
    // A later candidate wins when it has at least 16 bits and is no further from 16 than the kept
    // one, so a tie goes to the later: 24 bits replaces 8, but 32 does not. With alpha its alpha
    // mask must also be numerically larger, so a 16-bit format with mask 0xF000 replaces one with
    // 0x8000.
    if (pf.dwRGBBitCount >= 16 && dist <= kept_dist &&
        (!alpha || pf.dwRGBAlphaBitMask > kept->ddpfPixelFormat.dwRGBAlphaBitMask))
      kept = d;
  }
  return kept;
}

int components_of(GLenum format) {
  switch (format) {
    case 1: case GL_DEPTH_COMPONENT: case GL_RED: case GL_GREEN: case GL_BLUE: case GL_ALPHA:
    case GL_LUMINANCE:
      return 1;
    case 2: case GL_LUMINANCE_ALPHA:
      return 2;
    case 3: case GL_RGB: case GL_BGR_EXT:
      return 3;
    case 4: case GL_RGBA: case GL_ABGR_EXT: case GL_BGRA_EXT:
      return 4;
    case GL_COLOR_INDEX: case GL_STENCIL_INDEX:
      // Kept apart from the 0 of an unknown format, because __glhd_TexImage2D raises a different
      // error for each.
      return -1;
    default:
      return 0;
  }
}

bool wants_alpha(GLenum format) {
  return format == 2 || format == 4 || format == GL_RGBA || format == GL_LUMINANCE_ALPHA ||
         format == GL_BGRA_EXT || format == GL_ABGR_EXT;
}

int type_size(GLenum type) {
  switch (type) {
    case GL_BYTE: case GL_UNSIGNED_BYTE: return 1;
    case GL_SHORT: case GL_UNSIGNED_SHORT: return 2;
    case GL_INT: case GL_UNSIGNED_INT: case GL_FLOAT: return 4;
    default: return 0;
  }
}

// Stores one texel of 1, 2 or 4 bytes.
inline void store_texel(uint8_t *row, int x, int bytes, uint32_t texel) {
  if (bytes == 2) {
    // Copied with memcpy, as the byte buffer promises no type or alignment to a direct 16-bit
    // store.
    uint16_t v = uint16_t(texel);
    memcpy(row + size_t(x) * 2, &v, 2);
  } else if (bytes == 4) {
    memcpy(row + size_t(x) * 4, &texel, 4);
  } else {
    // Reached with one byte only: level 0 accepts no formats but those of 8, 16 and 32 bits.
    row[x] = uint8_t(texel);
  }
}

// A source component as a 32-bit fraction.
template <typename T>
inline uint32_t fraction_of(const uint8_t *p) {
  T v;
  memcpy(&v, p, sizeof v);
  // Moves the component to the top of 32 bits, so one set of shifts serves all source widths. The
  // byte 0x80 and the 16-bit value 0x8000 both become 0x80000000.
  return uint32_t(v) << (32 - 8 * sizeof(T));
}

// The converter family's one body: rows of components of type T into texels
// of the descriptor's width, the image turned upside down. Null pixels leave
// the zero-filled level as it is.
template <typename T>
int convert_rows(int comps, int channels, const D3dTexDescriptor *d, int width, int height,
                 int src_row, int dst_row, const uint8_t *src, uint8_t *dst) {
  if (!src) return 0;
  uint32_t mask[4];
  // Alpha is masked out when the device format has no alpha channel; otherwise the opaque filler
  // or source alpha could spill into the texel.
  for (int pos = 0; pos < 4; pos++)
    mask[pos] = d->channel[pos] == 3 && channels < 4 ? 0 : d->mask[pos];
  const int cs = int(sizeof(T));
  for (int y = 0; y < height; y++) {
    const uint8_t *s = src + size_t(y) * size_t(src_row);
    // Source row 0 goes to the last destination row. For a sub-image, height is that of the piece,
    // so the caller must already point dst at the piece's top row in the buffer.
    uint8_t *o = dst + size_t(height - 1 - y) * size_t(dst_row);
    for (int x = 0; x < width; x++, s += comps * cs) {
      uint32_t f[4];
      // One or two components are treated as luminance: the first is repeated in red, green and
      // blue, and the second, if present, is alpha. Missing components become all ones, which
      // makes alpha opaque.
      if (comps <= 2) {
        f[0] = f[1] = f[2] = fraction_of<T>(s);
        f[3] = comps == 2 ? fraction_of<T>(s + cs) : 0xFFFFFFFFu;
      } else {
        for (int i = 0; i < 4; i++) f[i] = i < comps ? fraction_of<T>(s + i * cs) : 0xFFFFFFFFu;
      }
      uint32_t texel = 0;
      // The shift lines the fraction's top bits up with the channel's mask, and the mask cuts off
      // the rest without rounding. With mask 0xF800 and shift 16, the byte 0xFF becomes 0xFF00 and
      // then 0xF800. Adding works like OR as long as the channel masks do not overlap.
      for (int pos = 0; pos < 4; pos++) texel += (f[pos] >> d->shift[pos]) & mask[pos];
      store_texel(o, x, d->bytes_per_texel, texel);
    }
  }
  return 0;
}

void order_of(GLenum format, int order[4]) {
  // Each entry names the channel found at that source position; in BGRA data position 0 holds
  // channel 2, blue.
  static const int rgba[4] = {0, 1, 2, 3}, bgra[4] = {2, 1, 0, 3}, abgr[4] = {3, 2, 1, 0};
  const int *o = format == GL_BGR_EXT || format == GL_BGRA_EXT ? bgra
                 : format == GL_ABGR_EXT                      ? abgr
                                                              : rgba;
  memcpy(order, o, sizeof rgba);
}

}  // namespace

// This and the next two converters differ only in component width. They share one signature so
// that converter_of can hand them out as pointers.
int RXP_prl_u_char_rgba_to_gtex_dev(int comps, int channels, const D3dTexDescriptor *d, int width,
                                    int height, int src_row, int dst_row, const uint8_t *src,
                                    uint8_t *dst) {
  return convert_rows<uint8_t>(comps, channels, d, width, height, src_row, dst_row, src, dst);
}
int RXP_prl_u_short_rgba_to_gtex_dev(int comps, int channels, const D3dTexDescriptor *d, int width,
                                     int height, int src_row, int dst_row, const uint8_t *src,
                                     uint8_t *dst) {
  return convert_rows<uint16_t>(comps, channels, d, width, height, src_row, dst_row, src, dst);
}
int RXP_prl_u_int_rgba_to_gtex_dev(int comps, int channels, const D3dTexDescriptor *d, int width,
                                   int height, int src_row, int dst_row, const uint8_t *src,
                                   uint8_t *dst) {
  return convert_rows<uint32_t>(comps, channels, d, width, height, src_row, dst_row, src, dst);
}

namespace {

// The converter of a GL type, null for a type without one.
D3dTexConverter converter_of(GLenum type) {
  switch (type) {
    case GL_UNSIGNED_BYTE: return RXP_prl_u_char_rgba_to_gtex_dev;
    case GL_UNSIGNED_SHORT: return RXP_prl_u_short_rgba_to_gtex_dev;
    case GL_UNSIGNED_INT: return RXP_prl_u_int_rgba_to_gtex_dev;
    default: return nullptr;
  }
}

// The descriptor of a texture for a source format: each source position's
// channel with that channel's mask and shift.
D3dTexDescriptor descriptor_of(const D3dTexData *t, GLenum format) {
  D3dTexDescriptor d{};
  order_of(format, d.channel);
  for (int pos = 0; pos < 4; pos++) {
    // For BGRA data, position 0 receives the blue mask and shift, so convert_rows can go through
    // the source in order without knowing its format.
    d.mask[pos] = t->mask[d.channel[pos]];
    d.shift[pos] = t->shift[d.channel[pos]];
  }
  d.bytes_per_texel = t->bytes_per_texel;
  return d;
}

int convert(const D3dTexData *t, GLenum format, int comps, GLenum type, int width, int height,
            int src_row, int dst_row, const uint8_t *src, uint8_t *dst) {
  D3dTexDescriptor d = descriptor_of(t, format);
  D3dTexConverter fn = converter_of(type);
  // A type without a converter gives -1 and leaves the destination untouched. Both image calls
  // reject such types beforehand, which is why they do not look at the result.
  return fn ? fn(comps, t->device_channels, &d, width, height, src_row, dst_row, src, dst) : -1;
}

}  // namespace

// Doubles p until the next step would pass the value: 300 gives 256 with exponent 8. Values below
// 1 give 0 with exponent 0.
int rxp_prl_floor_power_of_2(int value, int *exponent) {
  int p = 0, e = 0;
  if (value >= 1) {
    p = 1;
    while (p * 2 <= value) {
      p *= 2;
      e++;
    }
  }
  if (exponent) *exponent = e;
  return p;
}

int RXP_prl_size_power_of_2(int width, int height, int *out_w, int *out_h) {
  *out_w = rxp_prl_floor_power_of_2(width > 256 ? 256 : width, nullptr);
  *out_h = rxp_prl_floor_power_of_2(height > 256 ? 256 : height, nullptr);
  // Sizes are capped at 256 and rounded down, never up, so 300 by 100 becomes 256 by 64.
  return 0;
}

void RXP_prl_set_texture_env_mode() { d3dSendCached(D3D_CACHE_TEXTUREMAPBLEND, 4); }

// TEXTUREMIN for a GL minification filter: the device value chosen for it
// when the device was chosen; a filter outside the six takes the
// GL_LINEAR_MIPMAP_LINEAR entry.
// The three are kept calls of their own: the library's code shows each
// named step where it is taken.
[[gnu::noinline]] void rxp_prl_d3d_filter_min_state(GLenum filter) {
  if (!d3dContext) return;
  static const GLenum filters[6] = {GL_NEAREST, GL_LINEAR, GL_NEAREST_MIPMAP_NEAREST,
                                    GL_LINEAR_MIPMAP_NEAREST, GL_NEAREST_MIPMAP_LINEAR,
                                    GL_LINEAR_MIPMAP_LINEAR};
  // Starts at the last row, which an unknown filter keeps. The order of the filters array has to
  // match that of the device's min_filter entries, since the same index is used for both.
  int row = 5;
  for (int i = 0; i < 6; i++)
    if (filters[i] == filter) row = i;
  d3dSendCached(D3D_CACHE_TEXTUREMIN, d3dContext->dev.min_filter[row]);
}

// TEXTUREMAG is linear whatever the GL filter.
[[gnu::noinline]] void rxp_prl_d3d_filter_mag_state(GLenum) { d3dSendCached(D3D_CACHE_TEXTUREMAG, D3DFILTER_LINEAR); }

[[gnu::noinline]] uint32_t rxp_prl_d3d_wrap_mode(GLenum mode) {
  // Every mode other than GL_CLAMP itself repeats the texture.
  return mode == GL_CLAMP ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP;
}

void RXP_prl_set_texture_filter_min(TextureObject *obj) {
  if (!d3dContext || !obj) return;
  rxp_prl_d3d_filter_min_state(obj->min_filter);
}

void RXP_prl_set_texture_filter_mag(TextureObject *obj) {
  rxp_prl_d3d_filter_mag_state(obj ? obj->mag_filter : GL_LINEAR);
}

void RXP_prl_set_texture_wrap(TextureObject *obj) {
  if (!obj) return;
  d3dSendCached(D3D_CACHE_TEXTUREADDRESSU, rxp_prl_d3d_wrap_mode(obj->wrap_s));
  d3dSendCached(D3D_CACHE_TEXTUREADDRESSV, rxp_prl_d3d_wrap_mode(obj->wrap_t));
}

void rxp_prl_tex_bind(GLenum, TextureObject *obj) {
  DeviceState *ds = d3dContext;
  if (!ds || !obj) return;
  D3dTexData *t = tex_data(obj);
  // The load must precede the handle reads below, because it is what gives a hardware texture its
  // handle. A failure is reported and the bind goes on with whatever handle the record holds.
  if (hardware() && t->device_image && !t->video_loaded) {
    HRESULT r = d3dTextureLoadDevice(obj);
    if (r != DD_OK) D3D_REPORT(r);
  }
  ds->bound_handle = t->handle;
  // The cache entry is set by hand and the state sent directly, so the handle goes out even if the
  // cache already held the same number.
  ds->cache[D3D_CACHE_TEXTUREHANDLE] = t->handle;
  d3dSendState(D3DRS_TEXTUREHANDLE, t->handle);
  // Wrap and filter are states of the device here, not of its textures, so they have to be sent
  // again with each bind.
  RXP_prl_set_texture_wrap(obj);
  RXP_prl_set_texture_filter_min(obj);
  RXP_prl_set_texture_filter_mag(obj);
  RXP_prl_set_texture_env_mode();
}

void __glhd_TexImage2D(GLenum, GLint level, GLint, GLsizei width, GLsizei height, GLint,
                       GLenum format, GLenum type, const GLvoid *pixels) {
  GlContext *gc = prlGc;
  if (!gc) return;
  if (format == 5) {
    fprintf(stderr, "Attempting to load a 3DF\n");
    tex_error(GL_INVALID_ENUM, __LINE__);
    return;
  }
  // These are the types converter_of knows. Checking them first means no buffer is allocated for
  // data that cannot be converted.
  if (type != GL_UNSIGNED_BYTE && type != GL_UNSIGNED_SHORT && type != GL_UNSIGNED_INT) {
    tex_error(GL_INVALID_ENUM, __LINE__);
    return;
  }
  if (width <= 0 || height <= 0 || level < 0 || level >= D3D_TEX_LEVELS) {
    tex_error(GL_INVALID_VALUE, __LINE__);
    return;
  }
  TextureObject *obj = prl_cur_unit(gc)->bound_obj[PRL_BIND_2D];
  int comps = components_of(format);
  if (comps <= 0) {
    tex_error(comps < 0 ? GL_INVALID_VALUE : GL_INVALID_ENUM, __LINE__);
    tex_error(GL_INVALID_VALUE, __LINE__);
    return;
  }
  if (!obj || !d3dContext || !d3dContext->dev.valid) {
    tex_error(GL_INVALID_OPERATION, __LINE__);
    return;
  }
  D3dTexData *t = tex_data(obj);
  const D3dDeviceChoice &dc = d3dContext->dev;
  int dw, dh;
  if (level == 0) {
    // The order of the adjustments matters. An image of 300 by 100 becomes 256 by 64, then 256 by
    // 256 on a device that takes only squares; the device maximum is applied next, with 0 meaning
    // no limit, and the minimum last.
    RXP_prl_size_power_of_2(width, height, &dw, &dh);
    if (dc.square_only) dw = dh = dw > dh ? dw : dh;
    if (dc.max_tex_w && dw > int(dc.max_tex_w)) dw = int(dc.max_tex_w);
    if (dw < int(dc.min_tex_w)) dw = int(dc.min_tex_w);
    if (dc.max_tex_h && dh > int(dc.max_tex_h)) dh = int(dc.max_tex_h);
    if (dh < int(dc.min_tex_h)) dh = int(dc.min_tex_h);
    const DDSURFACEDESC *fmt = choose_format(wants_alpha(format));
    DWORD bits = fmt ? fmt->ddpfPixelFormat.dwRGBBitCount : 0;
    // Checked before the old image is freed, so a call that fails here leaves the previous texture
    // usable.
    if (bits != 8 && bits != 16 && bits != 32) {
      tex_error(GL_INVALID_VALUE, __LINE__);
      return;
    }
    // Drops the whole old chain, not just level 0, since the other levels were made for the old
    // size and format. The record itself survives.
    if (t->device_image) d3dTextureFree(obj);
    t = tex_data(obj);
    t->device_width = dw;
    t->device_height = dh;
    t->s_scale = float(dw) / float(width);
    t->t_scale = float(dh) / float(height);
    // The longer side gets 1 and the shorter its proportion: 256 by 64 gives 1 for s and 0.25 for
    // t.
    t->s_aspect = dw >= dh ? 1.0f : float(dw) / float(dh);
    t->t_aspect = dh >= dw ? 1.0f : float(dh) / float(dw);
    const DDPIXELFORMAT &pf = fmt->ddpfPixelFormat;
    int order[4];
    order_of(format, order);
    const uint32_t masks[4] = {pf.dwRBitMask, pf.dwGBitMask, pf.dwBBitMask, pf.dwRGBAlphaBitMask};
    for (int pos = 0; pos < 4; pos++) {
      // The order is a permutation of the four channels, so every mask and shift is filled in
      // whatever the source format.
      t->mask[order[pos]] = masks[order[pos]];
      t->shift[order[pos]] = maskToShift(masks[order[pos]]);
    }
    // Counts the channels of the chosen device format, not those of the source; convert_rows uses
    // it to drop alpha.
    t->device_channels = (pf.dwFlags & DDPF_ALPHAPIXELS) ? 4 : 3;
    t->bytes_per_texel = int(pf.dwRGBBitCount / 8);
    obj->defined = 1;
    t->surface_desc = DDSURFACEDESC{};
    t->surface_desc.dwSize = sizeof(DDSURFACEDESC);
    t->surface_desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_MIPMAPCOUNT;
    t->surface_desc.dwWidth = DWORD(dw);
    t->surface_desc.dwHeight = DWORD(dh);
    t->surface_desc.dwMipMapCount = 1;
    t->surface_desc.ddpfPixelFormat = pf;
  } else {
    // Without level 0 there is no size or format to convert to.
    if (!t->device_image) {
      tex_error(GL_INVALID_VALUE, __LINE__);
      return;
    }
    // The level's size is derived from the stored level 0, not from the arguments; an image of
    // another size is scaled to it. Level 2 of a 256 by 64 texture is 64 by 16.
    dw = t->device_width >> level;
    dh = t->device_height >> level;
    // Levels that shrink to nothing or fall below the device minimum are dropped without a GL
    // error. For 256 by 64 the last possible level is 6, since 64 shifted by 7 is 0.
    if (dw == 0 || dh == 0 || dw < int(dc.min_tex_w) || dh < int(dc.min_tex_h)) return;
  }
  int dst_row = row_bytes(dw, t->bytes_per_texel);
  // Zero-filled because null pixels are allowed: the converter then writes nothing and the level
  // stays all zero.
  uint8_t *buf = static_cast<uint8_t *>(calloc(size_t(dst_row) * size_t(dh), 1));
  if (!buf) abort();
  const uint8_t *src = static_cast<const uint8_t *>(pixels);
  uint8_t *scaled = nullptr;
  int cs = type_size(type);
  int align = gc->unpack.alignment > 0 ? gc->unpack.alignment : 1;
  // Rows of the application's data are padded to the unpack alignment: 3 texels of 3 bytes with
  // alignment 4 take 12 bytes, not 9.
  int src_row = (width * comps * cs + align - 1) / align * align;
  if (pixels && (dw != width || dh != height)) {
    int pack_align = gc->pack.alignment > 0 ? gc->pack.alignment : 1;
    // gluScaleImage writes its result using the pack settings, so the scaled rows are measured
    // with the pack alignment, and src_row must switch to that length.
    int out_row = (dw * comps * cs + pack_align - 1) / pack_align * pack_align;
    scaled = static_cast<uint8_t *>(calloc(size_t(out_row) * size_t(dh), 1));
    if (!scaled) abort();
    gluScaleImage(format, width, height, type, pixels, dw, dh, type, scaled);
    src = scaled;
    src_row = out_row;
  }
  convert(t, format, comps, type, dw, dh, src_row, dst_row, src, buf);
  free(scaled);
  if (level == 0) {
    // The slot can be overwritten without freeing, because d3dTextureFree above has already
    // emptied any earlier chain.
    t->level_count = 1;
    t->levels[0] = buf;
    t->device_image = 1;
  } else {
    // The surface chain has a fixed length, so it is rebuilt for the new count. The old surfaces
    // must go first, as d3dTextureLoad overwrites the interface pointers without releasing them.
    d3dTextureRelease(obj);
    // A level never shortens the chain: level 1 after level 3 keeps four.
    if (t->level_count < level + 1) t->level_count = level + 1;
    t->surface_desc.dwMipMapCount = DWORD(t->level_count);
    free(t->levels[level]);  // a level given again replaces the old texels
    t->levels[level] = buf;
  }
  // This fills only the system chain. If the texture is bound, the reload that follows binds it
  // again, and that bind loads the video copy.
  HRESULT r = d3dTextureLoad(obj);
  if (r != DD_OK) D3D_REPORT(r);
  reload_handle_if_bound(obj);
}

void __glim_TexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width,
                          GLsizei height, GLenum format, GLenum type, const GLvoid *pixels) {
  GlContext *gc = prlGc;
  if (!gc) return;
  if (gc->in_begin) return tex_error(GL_INVALID_OPERATION, __LINE__);
  if (target != GL_TEXTURE_2D && target != 0x8095) return tex_error(GL_INVALID_ENUM, __LINE__);
  TextureObject *obj = prl_cur_unit(gc)->bound_obj[PRL_BIND_2D];
  // Read directly and not through tex_data, so that a failing call does not create a record.
  D3dTexData *t = obj ? static_cast<D3dTexData *>(obj->device_data) : nullptr;
  if (!t || !t->device_image || !t->levels[0]) return tex_error(GL_INVALID_OPERATION, __LINE__);
  if (level < 0 || level >= t->level_count || width < 1 || height < 1 || !pixels)
    return tex_error(GL_INVALID_VALUE, __LINE__);
  int lw = t->device_width >> level, lh = t->device_height >> level;
  if (lw == 0 || lh == 0 || !t->levels[level]) return;
  // The size is converted to stored texels and rounded to nearest: a width of 30 at scale 256/300
  // is 25.6 and becomes 26.
  int sw = int(float(width) * t->s_scale + 0.5f), sh = int(float(height) * t->t_scale + 0.5f);
  if (x < 0 || y < 0) return tex_error(GL_INVALID_VALUE, __LINE__);
  // The offsets are scaled like the size: the level holds the scaled image.
  x = int(float(x) * t->s_scale + 0.5f);
  y = int(float(y) * t->t_scale + 0.5f);
  // Checked after scaling, because the limits are those of the stored level and not of the
  // application's image.
  if (sw < 0 || sh < 0 || x + sw > lw || y + sh > lh)
    return tex_error(GL_INVALID_VALUE, __LINE__);
  // A piece so small that it rounds to no texels is accepted and changes nothing.
  if (sw == 0 || sh == 0) return;
  if (format == 5) return tex_error(GL_INVALID_ENUM, __LINE__);
  int comps = components_of(format), cs = type_size(type);
  if (comps <= 0 || (type != GL_UNSIGNED_BYTE && type != GL_UNSIGNED_SHORT && type != GL_UNSIGNED_INT))
    return tex_error(GL_INVALID_VALUE, __LINE__);
  int align = gc->unpack.alignment > 0 ? gc->unpack.alignment : 1;
  int src_row = (width * comps * cs + align - 1) / align * align;
  const uint8_t *src = static_cast<const uint8_t *>(pixels);
  uint8_t *scaled = nullptr;
  if (sw != width || sh != height) {
    int pack_align = gc->pack.alignment > 0 ? gc->pack.alignment : 1;
    int out_row = (sw * comps * cs + pack_align - 1) / pack_align * pack_align;
    scaled = static_cast<uint8_t *>(calloc(size_t(out_row) * size_t(sh), 1));
    if (!scaled) abort();
    gluScaleImage(format, width, height, type, pixels, sw, sh, type, scaled);
    src = scaled;
    src_row = out_row;
  }
  // Must equal the row length the level was created with, so it is computed from the level's width
  // and not the piece's. In a level 64 rows high, a piece of 16 rows at y = 0 starts at buffer row
  // 48 and fills the last 16.
  int dst_row = row_bytes(lw, t->bytes_per_texel);
  // Surface rows run top-down: GL row y of the sub-image lands at lh-1-y.
  uint8_t *dst = t->levels[level] + size_t(lh - y - sh) * size_t(dst_row) +
                 size_t(x) * size_t(t->bytes_per_texel);
  convert(t, format, comps, type, sw, sh, src_row, dst_row, src, dst);
  free(scaled);
  // The system surfaces are rebuilt from the changed buffer. Releasing also drops the video copy,
  // so a hardware device has it loaded again here at once.
  d3dTextureRelease(obj);
  d3dTextureLoad(obj);
  if (hardware()) {
    HRESULT r = d3dTextureLoadDevice(obj);
    if (r != DD_OK) D3D_REPORT(r);
  }
  reload_handle_if_bound(obj);
}

namespace {

// Copies levels first .. first + count - 1 of the level buffers into the
// system surface's mip-map chain, each level locked while it is written.
void copy_levels(D3dTexData *t, int first, int count) {
  IDirectDrawSurface3 *level = t->sys_surf;
  // The loop releases each surface as it leaves it, the first included. This extra reference keeps
  // the texture's own one intact.
  level->AddRef();
  for (int i = 0; i < first + count && level; i++) {
    // Levels before the first wanted one are still walked through, since the chain can only be
    // followed from the top, but they are not locked.
    if (i >= first) {
      DDSURFACEDESC ld{};
      ld.dwSize = sizeof ld;
      if (level->Lock(nullptr, &ld, DDLOCK_WAIT, nullptr) == DD_OK) {
        int lw = t->device_width >> i, lh = t->device_height >> i;
        int rb = row_bytes(lw, t->bytes_per_texel);
        // The smaller of the two row lengths is copied, so neither the surface's row nor the
        // buffer's is overrun.
        size_t n = size_t(std::min(rb, int(ld.lPitch)));
        // Row by row: the surface's pitch may be wider than the texel rows.
        if (t->levels[i] && lw > 0 && lh > 0 && ld.lpSurface && n > 0)
          for (int y = 0; y < lh && y < int(ld.dwHeight); y++)
            memcpy(static_cast<uint8_t *>(ld.lpSurface) + size_t(y) * size_t(ld.lPitch),
                   t->levels[i] + size_t(y) * size_t(rb), n);
        level->Unlock(nullptr);
      }
    }
    DDSCAPS caps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP};
    IDirectDrawSurface3 *next = nullptr;
    // At the end of the chain next stays null and the loop stops early, even if more levels were
    // asked for.
    level->GetAttachedSurface(&caps, &next);
    level->Release();
    level = next;
  }
  // When the count ended the loop, the surface after the last one written is still referenced.
  if (level) level->Release();
}

}  // namespace

// Builds a new system chain from the texel buffers. Surfaces the record already holds must have
// been released by the caller, because their pointers are replaced.
HRESULT d3dTextureLoad(TextureObject *obj) {
  D3dTexData *t = obj ? static_cast<D3dTexData *>(obj->device_data) : nullptr;
  DeviceState *ds = d3dContext;
  if (!t || !t->device_image || !ds || !ds->dd) return APPERR_NOTINITIALIZED;
  DDSURFACEDESC d = t->surface_desc;
  d.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
  IDirectDrawSurface *first = nullptr;
  HRESULT r = ds->dd->CreateSurface(&d, &first, nullptr);
  if (r != DD_OK) return r;
  r = first->QueryInterface(IID_IDirectDrawSurface3, reinterpret_cast<void **>(&t->sys_surf));
  // The queried interface holds its own reference, so the one from CreateSurface is no longer
  // needed.
  first->Release();
  if (r != DD_OK) return r;
  r = t->sys_surf->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void **>(&t->sys_tex));
  if (r != DD_OK) return r;
  copy_levels(t, 0, t->level_count);
  // A software device draws from the system texture, so its handle comes from here. On a hardware
  // device the handle belongs to the video copy and is set by d3dTextureLoadDevice.
  if (!hardware() && ds->device) {
    r = t->sys_tex->GetHandle(ds->device, &t->handle);
    if (r != DD_OK) return r;
  }
  return DD_OK;
}

HRESULT d3dTextureLoadDevice(TextureObject *obj) {
  D3dTexData *t = obj ? static_cast<D3dTexData *>(obj->device_data) : nullptr;
  DeviceState *ds = d3dContext;
  // Only a full-screen device gives up video memory while inactive; in a
  // window textures load whatever the activation.
  if (!ds || (!ds->active && ds->full_screen_active)) return DD_OK;
  if (!t || !t->sys_tex || !ds->dd || !ds->device) return APPERR_NOTINITIALIZED;
  if (t->video_loaded) d3dTextureReleaseDevice(obj);
  DDSURFACEDESC d = t->surface_desc;
  d.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY | DDSCAPS_MIPMAP | DDSCAPS_ALLOCONLOAD |
                     DDSCAPS_COMPLEX;
  IDirectDrawSurface *first = nullptr;
  HRESULT r = DD_OK;
  for (int attempt = 0; attempt < 101; attempt++) {
    r = ds->dd->CreateSurface(&d, &first, nullptr);
    if (r == DD_OK) break;
    if (r == DDERR_OUTOFVIDEOMEMORY) {
      // Each out-of-memory failure gives up one other texture, the one loaded longest ago, and
      // tries again. Releasing it moves loaded_oldest on, so the loop makes progress until the
      // surface fits or nothing is left to evict.
      if (!loaded_oldest || loaded_oldest == obj) break;
      d3dTextureReleaseDevice(loaded_oldest);
    } else {
      D3D_REPORT(r);
    }
  }
  if (r != DD_OK) {
    D3D_REPORT(r);
    return r;
  }
  r = first->QueryInterface(IID_IDirectDrawSurface3, reinterpret_cast<void **>(&t->video_surf));
  first->Release();
  if (r != DD_OK) return r;
  r = t->video_surf->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void **>(&t->video_tex));
  if (r != DD_OK) return r;
  if ((r = t->video_tex->GetHandle(ds->device, &t->handle)) != DD_OK) return r;
  if ((r = t->video_tex->Load(t->sys_tex)) != DD_OK) return r;
  // The texture joins the list only now that all steps have succeeded, so every entry has a loaded
  // copy that eviction can release.
  t->older = loaded_newest;
  t->newer = nullptr;
  if (loaded_newest) static_cast<D3dTexData *>(loaded_newest->device_data)->newer = obj;
  loaded_newest = obj;
  // The first texture loaded is both ends of the list.
  if (!loaded_oldest) loaded_oldest = obj;
  t->video_loaded = 1;
  return DD_OK;
}

// Gives up only the video copy. The system chain and texel buffers stay, so the next bind can load
// it again.
HRESULT d3dTextureReleaseDevice(TextureObject *obj) {
  D3dTexData *t = obj ? static_cast<D3dTexData *>(obj->device_data) : nullptr;
  if (!t || !t->video_loaded) return APPERR_NOTINITIALIZED;
  t->handle = 0;
  // Either interface may already be null, as RenderReleaseTextures drops video_tex while
  // video_loaded remains set.
  if (t->video_tex) t->video_tex->Release();
  if (t->video_surf) t->video_surf->Release();
  t->video_tex = nullptr;
  t->video_surf = nullptr;
  t->video_loaded = 0;
  unlink_loaded(obj, t);
  return DD_OK;
}

void d3dTextureReleaseAllDevices() {
  for (TextureObject *o = RXP_prl_texture_first(); o; o = o->next) {
    D3dTexData *t = static_cast<D3dTexData *>(o->device_data);
    if (!t || !t->device_image) continue;
    // Cleared for textures without a video copy too, since on a software device they hold a handle
    // as well.
    t->handle = 0;
    if (t->video_loaded) d3dTextureReleaseDevice(o);
  }
}

HRESULT d3dTextureRelease(TextureObject *obj) {
  D3dTexData *t = obj ? static_cast<D3dTexData *>(obj->device_data) : nullptr;
  if (!t) return APPERR_NOTINITIALIZED;
  // Releases the video copy first, which also takes the texture off the loaded list. The texel
  // buffers are kept, so d3dTextureLoad can rebuild everything.
  if (t->video_loaded) d3dTextureReleaseDevice(obj);
  t->handle = 0;
  // Having no surfaces gives an error code, but callers that release just to be sure can ignore
  // it: the handle is already cleared.
  if (!t->sys_tex && !t->sys_surf) return APPERR_NOTINITIALIZED;
  if (t->sys_tex) t->sys_tex->Release();
  if (t->sys_surf) t->sys_surf->Release();
  t->sys_tex = nullptr;
  t->sys_surf = nullptr;
  return DD_OK;
}

int d3dTextureFree(TextureObject *obj) {
  D3dTexData *t = obj ? static_cast<D3dTexData *>(obj->device_data) : nullptr;
  if (!t) return 0;
  d3dTextureRelease(obj);
  // Iterates by reference so that the null is written back into the array; otherwise a later free
  // would hit the same buffer again.
  for (uint8_t *&l : t->levels) {
    free(l);
    l = nullptr;
  }
  t->device_image = 0;
  t->level_count = 0;
  return 0;
}

void RXP_prl_tex_free(TextureObject *obj) {
  if (!obj) return;
  // Must come before the record is freed: it takes the texture off the loaded list, whose
  // neighbours are reached through device_data.
  d3dTextureFree(obj);
  free(obj->device_data);
  obj->device_data = nullptr;
}

// A device being released gives up what belongs to it: every texture
// interface and handle. The surfaces belong to DirectDraw and stay; the
// next device takes its interfaces from them (RenderLoadExistingTextures).
void RenderReleaseTextures() {
  for (TextureObject *o = RXP_prl_texture_first(); o; o = o->next) {
    D3dTexData *t = static_cast<D3dTexData *>(o->device_data);
    if (!t) continue;
    t->handle = 0;
    if (t->sys_tex) t->sys_tex->Release();
    if (t->video_tex) t->video_tex->Release();
    // video_loaded and the list links are left alone, because the video surfaces still exist and
    // still count as candidates for eviction.
    t->sys_tex = nullptr;
    t->video_tex = nullptr;
  }
}

// Goes further than RenderReleaseTextures by giving up the surfaces as well. Only the texel
// buffers remain, from which RenderLoadExistingTextures builds new ones.
void d3dInterfaceReleaseSurfaces() {
  for (TextureObject *o = RXP_prl_texture_first(); o; o = o->next)
    if (o->device_data) d3dTextureRelease(o);
}

void d3dTextureRestoreLost() {
  for (TextureObject *o = RXP_prl_texture_first(); o; o = o->next) {
    D3dTexData *t = static_cast<D3dTexData *>(o->device_data);
    if (!t || !t->device_image) continue;
    // Losing either copy is enough to rebuild both, since the video copy is loaded from the system
    // one.
    bool lost = (t->sys_surf && t->sys_surf->IsLost() == DDERR_SURFACELOST) ||
                (t->video_surf && t->video_surf->IsLost() == DDERR_SURFACELOST);
    if (!lost) continue;
    // New surfaces from the library's texel copies; the video copy follows
    // when the texture is next bound.
    d3dTextureRelease(o);
    HRESULT r = d3dTextureLoad(o);
    if (r != DD_OK) D3D_REPORT(r);
  }
}

void RenderReloadTextureHandles() {
  DeviceState *ds = d3dContext;
  GlContext *gc = prlGc;
  if (!ds || !ds->device) return;
  // Every texture with a video copy gets its handle for this device anew.
  if (hardware())
    for (TextureObject *o = RXP_prl_texture_first(); o; o = o->next) {
      D3dTexData *t = static_cast<D3dTexData *>(o->device_data);
      if (!t || !t->video_loaded || !t->video_tex) continue;
      HRESULT r = t->video_tex->GetHandle(ds->device, &t->handle);
      if (r != DD_OK) D3D_REPORT(r);
    }
  if (!gc) return;
  TextureObject *obj = prl_cur_unit(gc)->bound_obj[PRL_BIND_2D];
  if (obj) {
    // A full bind, not just the handle, so wrap and filters go out again, and a hardware texture
    // without a video copy is loaded on the way.
    rxp_prl_tex_bind(GL_TEXTURE_2D, obj);
  } else {
    // With nothing bound, the record, the cache and the device are all set to 0 together so that
    // they agree.
    ds->bound_handle = 0;
    ds->cache[D3D_CACHE_TEXTUREHANDLE] = 0;
    d3dSendState(D3DRS_TEXTUREHANDLE, 0);
  }
}

void d3dTextureSync(int on) {
  DeviceState *ds = d3dContext;
  if (!ds || !ds->device) return;
  // Switching off sends 0 but leaves bound_handle as it is, so switching on again restores the
  // same texture. Going through the cache makes repeated calls cheap.
  d3dSendCached(D3D_CACHE_TEXTUREHANDLE, on ? ds->bound_handle : 0);
}

// A new device takes its texture interfaces and handles from the surfaces
// that outlived the last one; a texture left without surfaces is loaded
// again from its texel buffers.
void RenderLoadExistingTextures() {
  DeviceState *ds = d3dContext;
  for (TextureObject *o = RXP_prl_texture_first(); o; o = o->next) {
    D3dTexData *t = static_cast<D3dTexData *>(o->device_data);
    if (!t || !t->device_image) continue;
    HRESULT r = DD_OK;
    // No surfaces survived, so both copies are built again from the texel buffers. The interfaces
    // and handle are then already new, and the steps below are skipped.
    if (!t->sys_surf) {
      if (t->level_count == 0) continue;
      if ((r = d3dTextureLoad(o)) != DD_OK) {
        D3D_REPORT(r);
        continue;
      }
      if (hardware() && (r = d3dTextureLoadDevice(o)) != DD_OK) D3D_REPORT(r);
      continue;
    }
    if (!t->sys_tex) {
      r = t->sys_surf->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void **>(&t->sys_tex));
      if (r != DD_OK) {
        // Reset to null so that a failed query is not mistaken for an interface and a later call
        // tries again.
        t->sys_tex = nullptr;
        D3D_REPORT(r);
        continue;
      }
    }
    if (!hardware() && ds && ds->device && (r = t->sys_tex->GetHandle(ds->device, &t->handle)) != DD_OK)
      D3D_REPORT(r);
    // A texture without a video surface is finished here; on a hardware device its next bind loads
    // one.
    if (!t->video_surf) continue;
    if (!t->video_tex) {
      r = t->video_surf->QueryInterface(IID_IDirect3DTexture2,
                                        reinterpret_cast<void **>(&t->video_tex));
      if (r != DD_OK) {
        t->video_tex = nullptr;
        D3D_REPORT(r);
        continue;
      }
    }
    if (ds && ds->device && (r = t->video_tex->GetHandle(ds->device, &t->handle)) != DD_OK) {
      D3D_REPORT(r);
      continue;
    }
    // The surviving video surface is filled again from the system copy, so its contents do not
    // depend on what happened while there was no device.
    if ((r = t->video_tex->Load(t->sys_tex)) != DD_OK) D3D_REPORT(r);
  }
}

namespace {
D3dTexData *inquire(unsigned name) {
  // Name 0 is never looked up. A name also yields null until its level 0 has been given, so the
  // callers can count on a valid size and format.
  if (name == 0) return nullptr;
  TextureObject *o = RXP_prl_find_texture(name);
  if (!o || !o->defined) return nullptr;
  D3dTexData *t = static_cast<D3dTexData *>(o->device_data);
  return t && t->device_image ? t : nullptr;
}
}  // namespace

extern "C" int prlD3dTextureInqFormat(unsigned name, DDSURFACEDESC *desc) {
  D3dTexData *t = inquire(name);
  if (!t || !desc) return -1;
  *desc = t->surface_desc;
  return 0;
}

extern "C" int prlD3dTextureInqData(unsigned name, int level, void **out) {
  D3dTexData *t = inquire(name);
  // Hands out the library's own buffer, not a copy. It can be null for a level never given, and it
  // ceases to be valid when the level is replaced or the texture freed.
  if (!t || !out || level < 0 || level >= t->level_count) return -1;
  *out = t->levels[level];
  return 0;
}

extern "C" int prlD3dTextureSetData(unsigned name, int count, int first_level, void **new_levels,
                                    void **old_levels) {
  D3dTexData *t = inquire(name);
  if (!t || !t->sys_surf || first_level < 0 || first_level >= t->level_count || count < 0 ||
      !new_levels || !old_levels)
    return -1;
  int result = 0;
  // Only a range that runs past the chain is cut (an exact fit is fine).
  if (first_level + count > t->level_count) {
    // The part that fits is still exchanged although the result is -1. With 4 levels, a request
    // for 3 starting at level 2 handles levels 2 and 3.
    count = t->level_count - first_level;
    result = -1;
  }
  for (int i = 0; i < count; i++) {
    // Ownership is swapped: the old buffer passes to the caller and the new one to the texture. A
    // new buffer must therefore come from malloc or calloc and hold the level's full height in
    // rows of row_bytes length.
    old_levels[i] = t->levels[first_level + i];
    t->levels[first_level + i] = static_cast<uint8_t *>(new_levels[i]);
  }
  // The new texels go into the surfaces in place; the video copy is loaded
  // again from the system one. Surfaces and handle stay.
  copy_levels(t, first_level, count);
  if (t->video_loaded && t->video_tex && t->sys_tex) {
    HRESULT r = t->video_tex->Load(t->sys_tex);
    if (r != DD_OK) D3D_REPORT(r);
  }
  return result;
}

