// Software Glide 2 device: the 3D board interface the game program's GL back
// end and the game core draw through. Names, codes and record layouts follow
// the public Glide 2 programming model; everything behind them (boards,
// buffers, texture memory, the rasteriser) is emulated in software.
//
// Conventions of this device that a caller may rely on:
// - Vertex x and y are read as 12.4 fixed point modulo 4096 pixels and sign
//   extended, as the boards did, so the usual snap bias (adding 2^19 or
//   3 * 2^18 to window coordinates) drops out without being subtracted.
// - Colour words given to grBufferClear, grConstantColorValue,
//   grFogColorValue and grChromakeyValue are read in the colour format the
//   window was opened with (GR_COLORFORMAT_*).
// - The colour buffers are RGB 565, the auxiliary buffer a 16-bit depth
//   buffer. In w-buffer mode the stored depth is a 4.12 floating form of
//   w = 1 / oow (w below 1 stores 0, w of 65536 and above 0xffff).
// - Pixel (x, y) has its centre at (x + 0.5, y + 0.5) in the window's own
//   coordinates. A triangle covers the pixels whose centres lie inside it; a
//   centre exactly on an edge belongs to it for a top or left edge as seen in
//   the frame buffer (rows from the top). Culling uses the signed area of the
//   coordinates as given: positive when counter-clockwise with y up.
// - Lines take one pixel per step along the major axis, from the first end
//   point up to the second (excluded); a point covers the pixel it lies in.
// - Texture coordinates s/w and t/w run 0..256 over the longer side of the
//   texture; the level of detail is log2 of the texture-space step per pixel
//   plus the bias, held for runs of 8 pixels along a span.
// - A 64-bit build: window handles are pointers, GrLfbInfo's size word is
//   not checked (any value is accepted).
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

typedef uint8_t FxU8;
typedef int8_t FxI8;
typedef uint16_t FxU16;
typedef int16_t FxI16;
typedef uint32_t FxU32;
typedef int32_t FxI32;
typedef int32_t FxBool;
typedef float FxFloat;

#define FXTRUE 1
#define FXFALSE 0

#define GLIDE_NUM_SST 4  // most boards a query reports
#define GLIDE_NUM_TMU 2  // texture units per board (and per vertex)

// ---------------------------------------------------------------------------
// Enumerations (plain integer types with the Glide codes)
// ---------------------------------------------------------------------------

typedef FxI32 GrChipID_t;
#define GR_TMU0 0
#define GR_TMU1 1
#define GR_TMU2 2
#define GR_FBI 3

typedef FxI32 GrSstType;
#define GR_SSTTYPE_VOODOO 0
#define GR_SSTTYPE_SST96 1
#define GR_SSTTYPE_AT3D 2
#define GR_SSTTYPE_Voodoo2 3
#define GR_SSTTYPE_Banshee 4  // a later board; older callers treat it as unknown

typedef FxI32 GrScreenResolution_t;
#define GR_RESOLUTION_320x200 0x0
#define GR_RESOLUTION_320x240 0x1
#define GR_RESOLUTION_400x256 0x2
#define GR_RESOLUTION_512x384 0x3
#define GR_RESOLUTION_640x200 0x4
#define GR_RESOLUTION_640x350 0x5
#define GR_RESOLUTION_640x400 0x6
#define GR_RESOLUTION_640x480 0x7
#define GR_RESOLUTION_800x600 0x8
#define GR_RESOLUTION_960x720 0x9
#define GR_RESOLUTION_856x480 0xa
#define GR_RESOLUTION_512x256 0xb
#define GR_RESOLUTION_1024x768 0xc
#define GR_RESOLUTION_1280x1024 0xd
#define GR_RESOLUTION_1600x1200 0xe
#define GR_RESOLUTION_400x300 0xf
#define GR_RESOLUTION_NONE 0xff

typedef FxI32 GrScreenRefresh_t;
#define GR_REFRESH_60Hz 0x0
#define GR_REFRESH_70Hz 0x1
#define GR_REFRESH_72Hz 0x2
#define GR_REFRESH_75Hz 0x3
#define GR_REFRESH_80Hz 0x4
#define GR_REFRESH_90Hz 0x5
#define GR_REFRESH_100Hz 0x6
#define GR_REFRESH_85Hz 0x7
#define GR_REFRESH_120Hz 0x8
#define GR_REFRESH_NONE 0xff  // the board's own default (60 Hz here)

typedef FxI32 GrColorFormat_t;
#define GR_COLORFORMAT_ARGB 0x0
#define GR_COLORFORMAT_ABGR 0x1
#define GR_COLORFORMAT_RGBA 0x2
#define GR_COLORFORMAT_BGRA 0x3

typedef FxI32 GrOriginLocation_t;
#define GR_ORIGIN_UPPER_LEFT 0x0
#define GR_ORIGIN_LOWER_LEFT 0x1
#define GR_ORIGIN_ANY 0xff

typedef FxI32 GrBuffer_t;
#define GR_BUFFER_FRONTBUFFER 0x0
#define GR_BUFFER_BACKBUFFER 0x1
#define GR_BUFFER_AUXBUFFER 0x2
#define GR_BUFFER_DEPTHBUFFER 0x3
#define GR_BUFFER_ALPHABUFFER 0x4
#define GR_BUFFER_TRIPLEBUFFER 0x5

typedef FxU32 GrColor_t;
typedef FxU8 GrAlpha_t;
typedef FxU8 GrFog_t;

typedef FxI32 GrCmpFnc_t;
#define GR_CMP_NEVER 0x0
#define GR_CMP_LESS 0x1
#define GR_CMP_EQUAL 0x2
#define GR_CMP_LEQUAL 0x3
#define GR_CMP_GREATER 0x4
#define GR_CMP_NOTEQUAL 0x5
#define GR_CMP_GEQUAL 0x6
#define GR_CMP_ALWAYS 0x7

typedef FxI32 GrDepthBufferMode_t;
#define GR_DEPTHBUFFER_DISABLE 0x0
#define GR_DEPTHBUFFER_ZBUFFER 0x1
#define GR_DEPTHBUFFER_WBUFFER 0x2
#define GR_DEPTHBUFFER_ZBUFFER_COMPARE_TO_BIAS 0x3
#define GR_DEPTHBUFFER_WBUFFER_COMPARE_TO_BIAS 0x4

typedef FxI32 GrCullMode_t;
#define GR_CULL_DISABLE 0x0
#define GR_CULL_NEGATIVE 0x1
#define GR_CULL_POSITIVE 0x2

typedef FxI32 GrAlphaBlendFnc_t;
#define GR_BLEND_ZERO 0x0
#define GR_BLEND_SRC_ALPHA 0x1
#define GR_BLEND_SRC_COLOR 0x2  // as a destination factor
#define GR_BLEND_DST_COLOR 0x2  // as a source factor
#define GR_BLEND_DST_ALPHA 0x3
#define GR_BLEND_ONE 0x4
#define GR_BLEND_ONE_MINUS_SRC_ALPHA 0x5
#define GR_BLEND_ONE_MINUS_SRC_COLOR 0x6  // as a destination factor
#define GR_BLEND_ONE_MINUS_DST_COLOR 0x6  // as a source factor
#define GR_BLEND_ONE_MINUS_DST_ALPHA 0x7
#define GR_BLEND_ALPHA_SATURATE 0xf  // as a source factor
#define GR_BLEND_PREFOG_COLOR 0xf    // as a destination factor

typedef FxI32 GrFogMode_t;
#define GR_FOG_DISABLE 0x0
#define GR_FOG_WITH_ITERATED_ALPHA 0x1
#define GR_FOG_WITH_TABLE 0x2
#define GR_FOG_MULT2 0x100
#define GR_FOG_ADD2 0x200
#define GR_FOG_TABLE_SIZE 64

typedef FxI32 GrChromakeyMode_t;
#define GR_CHROMAKEY_DISABLE 0x0
#define GR_CHROMAKEY_ENABLE 0x1

typedef FxI32 GrDitherMode_t;
#define GR_DITHER_DISABLE 0x0
#define GR_DITHER_2x2 0x1
#define GR_DITHER_4x4 0x2

// Combine units: colour, alpha and each TMU's texture combine.
typedef FxI32 GrCombineFunction_t;
#define GR_COMBINE_FUNCTION_ZERO 0x0
#define GR_COMBINE_FUNCTION_NONE 0x0
#define GR_COMBINE_FUNCTION_LOCAL 0x1
#define GR_COMBINE_FUNCTION_LOCAL_ALPHA 0x2
#define GR_COMBINE_FUNCTION_SCALE_OTHER 0x3
#define GR_COMBINE_FUNCTION_BLEND_OTHER 0x3
#define GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL 0x4
#define GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL_ALPHA 0x5
#define GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL 0x6
#define GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL 0x7
#define GR_COMBINE_FUNCTION_BLEND 0x7
#define GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL_ALPHA 0x8
#define GR_COMBINE_FUNCTION_SCALE_MINUS_LOCAL_ADD_LOCAL 0x9
#define GR_COMBINE_FUNCTION_BLEND_LOCAL 0x9
#define GR_COMBINE_FUNCTION_SCALE_MINUS_LOCAL_ADD_LOCAL_ALPHA 0x10

typedef FxI32 GrCombineFactor_t;
#define GR_COMBINE_FACTOR_ZERO 0x0
#define GR_COMBINE_FACTOR_NONE 0x0
#define GR_COMBINE_FACTOR_LOCAL 0x1
#define GR_COMBINE_FACTOR_OTHER_ALPHA 0x2
#define GR_COMBINE_FACTOR_LOCAL_ALPHA 0x3
#define GR_COMBINE_FACTOR_TEXTURE_ALPHA 0x4
#define GR_COMBINE_FACTOR_DETAIL_FACTOR 0x4  // texture combine
#define GR_COMBINE_FACTOR_TEXTURE_RGB 0x5    // colour combine
#define GR_COMBINE_FACTOR_LOD_FRACTION 0x5   // texture combine
#define GR_COMBINE_FACTOR_ONE 0x8
#define GR_COMBINE_FACTOR_ONE_MINUS_LOCAL 0x9
#define GR_COMBINE_FACTOR_ONE_MINUS_OTHER_ALPHA 0xa
#define GR_COMBINE_FACTOR_ONE_MINUS_LOCAL_ALPHA 0xb
#define GR_COMBINE_FACTOR_ONE_MINUS_TEXTURE_ALPHA 0xc
#define GR_COMBINE_FACTOR_ONE_MINUS_DETAIL_FACTOR 0xc
#define GR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION 0xd

typedef FxI32 GrCombineLocal_t;
#define GR_COMBINE_LOCAL_ITERATED 0x0
#define GR_COMBINE_LOCAL_CONSTANT 0x1
#define GR_COMBINE_LOCAL_NONE 0x1
#define GR_COMBINE_LOCAL_DEPTH 0x2

typedef FxI32 GrCombineOther_t;
#define GR_COMBINE_OTHER_ITERATED 0x0
#define GR_COMBINE_OTHER_TEXTURE 0x1
#define GR_COMBINE_OTHER_CONSTANT 0x2
#define GR_COMBINE_OTHER_NONE 0x2

typedef FxI32 GrColorCombineFnc_t;
#define GR_COLORCOMBINE_ZERO 0x0
#define GR_COLORCOMBINE_CCRGB 0x1
#define GR_COLORCOMBINE_ITRGB 0x2
#define GR_COLORCOMBINE_ITRGB_DELTA0 0x3
#define GR_COLORCOMBINE_DECAL_TEXTURE 0x4
#define GR_COLORCOMBINE_TEXTURE_TIMES_CCRGB 0x5
#define GR_COLORCOMBINE_TEXTURE_TIMES_ITRGB 0x6
#define GR_COLORCOMBINE_TEXTURE_TIMES_ITRGB_DELTA0 0x7
#define GR_COLORCOMBINE_TEXTURE_TIMES_ITRGB_ADD_ALPHA 0x8
#define GR_COLORCOMBINE_TEXTURE_TIMES_ALPHA 0x9
#define GR_COLORCOMBINE_TEXTURE_TIMES_ALPHA_ADD_ITRGB 0xa
#define GR_COLORCOMBINE_TEXTURE_ADD_ITRGB 0xb
#define GR_COLORCOMBINE_TEXTURE_SUB_ITRGB 0xc
#define GR_COLORCOMBINE_CCRGB_BLEND_ITRGB_ON_TEXALPHA 0xd
#define GR_COLORCOMBINE_DIFF_SPEC_A 0xe
#define GR_COLORCOMBINE_DIFF_SPEC_B 0xf
#define GR_COLORCOMBINE_ONE 0x10

typedef FxI32 GrAlphaSource_t;
#define GR_ALPHASOURCE_CC_ALPHA 0x0
#define GR_ALPHASOURCE_ITERATED_ALPHA 0x1
#define GR_ALPHASOURCE_TEXTURE_ALPHA 0x2
#define GR_ALPHASOURCE_TEXTURE_ALPHA_TIMES_ITERATED_ALPHA 0x3

typedef FxI32 GrTextureCombineFnc_t;
#define GR_TEXTURECOMBINE_ZERO 0x0
#define GR_TEXTURECOMBINE_DECAL 0x1
#define GR_TEXTURECOMBINE_OTHER 0x2
#define GR_TEXTURECOMBINE_ADD 0x3
#define GR_TEXTURECOMBINE_MULTIPLY 0x4
#define GR_TEXTURECOMBINE_SUBTRACT 0x5
#define GR_TEXTURECOMBINE_DETAIL 0x6
#define GR_TEXTURECOMBINE_DETAIL_OTHER 0x7
#define GR_TEXTURECOMBINE_TRILINEAR_ODD 0x8
#define GR_TEXTURECOMBINE_TRILINEAR_EVEN 0x9
#define GR_TEXTURECOMBINE_ONE 0xa

typedef FxI32 GrHint_t;
#define GR_HINT_STWHINT 0
#define GR_HINT_FIFOCHECKHINT 1
#define GR_HINT_FPUPRECISION 2
#define GR_HINT_ALLOW_MIPMAP_DITHER 3

// Which per-TMU vertex values differ from the shared ones. Without
// W_DIFF_TMUn a TMU uses the w of the TMU before it (TMU 0: the vertex oow);
// without ST_DIFF_TMUn (n above 0) it uses the s and t of the TMU before it.
#define GR_STWHINT_W_DIFF_FBI 0x01
#define GR_STWHINT_W_DIFF_TMU0 0x02
#define GR_STWHINT_ST_DIFF_TMU0 0x04
#define GR_STWHINT_W_DIFF_TMU1 0x08
#define GR_STWHINT_ST_DIFF_TMU1 0x10
#define GR_STWHINT_W_DIFF_TMU2 0x20
#define GR_STWHINT_ST_DIFF_TMU2 0x40

#define GR_CONTROL_ACTIVATE 0x1
#define GR_CONTROL_DEACTIVATE 0x2
#define GR_CONTROL_RESIZE 0x3
#define GR_CONTROL_MOVE 0x4

// Textures
typedef FxI32 GrLOD_t;
#define GR_LOD_256 0x0
#define GR_LOD_128 0x1
#define GR_LOD_64 0x2
#define GR_LOD_32 0x3
#define GR_LOD_16 0x4
#define GR_LOD_8 0x5
#define GR_LOD_4 0x6
#define GR_LOD_2 0x7
#define GR_LOD_1 0x8

typedef FxI32 GrAspectRatio_t;
#define GR_ASPECT_8x1 0x0  // width 8 times height
#define GR_ASPECT_4x1 0x1
#define GR_ASPECT_2x1 0x2
#define GR_ASPECT_1x1 0x3
#define GR_ASPECT_1x2 0x4
#define GR_ASPECT_1x4 0x5
#define GR_ASPECT_1x8 0x6

typedef FxI32 GrTextureFormat_t;
#define GR_TEXFMT_8BIT 0x0
#define GR_TEXFMT_RGB_332 0x0
#define GR_TEXFMT_YIQ_422 0x1
#define GR_TEXFMT_ALPHA_8 0x2              // alpha, also copied to red, green, blue
#define GR_TEXFMT_INTENSITY_8 0x3          // red = green = blue = I, alpha 255
#define GR_TEXFMT_ALPHA_INTENSITY_44 0x4   // alpha in the high nibble
#define GR_TEXFMT_P_8 0x5                  // palette index, alpha 255
#define GR_TEXFMT_RSVD0 0x6
#define GR_TEXFMT_RSVD1 0x7
#define GR_TEXFMT_16BIT 0x8
#define GR_TEXFMT_ARGB_8332 0x8
#define GR_TEXFMT_AYIQ_8422 0x9
#define GR_TEXFMT_RGB_565 0xa
#define GR_TEXFMT_ARGB_1555 0xb
#define GR_TEXFMT_ARGB_4444 0xc
#define GR_TEXFMT_ALPHA_INTENSITY_88 0xd   // alpha in the high byte
#define GR_TEXFMT_AP_88 0xe                // alpha in the high byte, index low
#define GR_TEXFMT_RSVD2 0xf

typedef FxI32 GrTextureClampMode_t;
#define GR_TEXTURECLAMP_WRAP 0x0
#define GR_TEXTURECLAMP_CLAMP 0x1

typedef FxI32 GrTextureFilterMode_t;
#define GR_TEXTUREFILTER_POINT_SAMPLED 0x0
#define GR_TEXTUREFILTER_BILINEAR 0x1

typedef FxI32 GrMipMapMode_t;
#define GR_MIPMAP_DISABLE 0x0
#define GR_MIPMAP_NEAREST 0x1
#define GR_MIPMAP_NEAREST_DITHER 0x2

// Levels are numbered by their LOD code; the even mask holds the levels with
// an even code (256, 64, 16, 4, 1).
#define GR_MIPMAPLEVELMASK_EVEN 0x1
#define GR_MIPMAPLEVELMASK_ODD 0x2
#define GR_MIPMAPLEVELMASK_BOTH 0x3

typedef FxI32 GrTexTable_t;
#define GR_TEXTABLE_NCC0 0x0
#define GR_TEXTABLE_NCC1 0x1
#define GR_TEXTABLE_PALETTE 0x2

typedef FxI32 GrNCCTable_t;
#define GR_NCCTABLE_NCC0 0x0
#define GR_NCCTABLE_NCC1 0x1

typedef FxI32 GrTexBaseRange_t;

// Linear frame buffer
typedef FxI32 GrLock_t;
#define GR_LFB_READ_ONLY 0x00
#define GR_LFB_WRITE_ONLY 0x01
#define GR_LFB_IDLE 0x00
#define GR_LFB_NOIDLE 0x10

typedef FxI32 GrLfbWriteMode_t;
#define GR_LFBWRITEMODE_565 0x0
#define GR_LFBWRITEMODE_555 0x1
#define GR_LFBWRITEMODE_1555 0x2
#define GR_LFBWRITEMODE_888 0x4       // 32-bit pixels 0x00RRGGBB
#define GR_LFBWRITEMODE_8888 0x5      // 32-bit pixels 0xAARRGGBB
#define GR_LFBWRITEMODE_565_DEPTH 0xc   // 32-bit: colour low 16 bits, depth high
#define GR_LFBWRITEMODE_555_DEPTH 0xd
#define GR_LFBWRITEMODE_1555_DEPTH 0xe
#define GR_LFBWRITEMODE_ZA16 0xf      // 16-bit depth only
#define GR_LFBWRITEMODE_ANY 0xff      // 565

typedef FxI32 GrLfbSrcFmt_t;
#define GR_LFB_SRC_FMT_565 0x00
#define GR_LFB_SRC_FMT_555 0x01
#define GR_LFB_SRC_FMT_1555 0x02
#define GR_LFB_SRC_FMT_888 0x04
#define GR_LFB_SRC_FMT_8888 0x05
#define GR_LFB_SRC_FMT_565_DEPTH 0x0c
#define GR_LFB_SRC_FMT_555_DEPTH 0x0d
#define GR_LFB_SRC_FMT_1555_DEPTH 0x0e
#define GR_LFB_SRC_FMT_ZA16 0x0f

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

typedef struct {
  float sow;  // s / w, s running 0..256 over the longer side of the texture
  float tow;  // t / w
  float oow;  // 1 / w as seen by this TMU
} GrTmuVertex;

typedef struct {
  float x, y;  // window coordinates (12.4 modulo 4096, see above)
  float z;     // z-buffer value (unused in w-buffer mode)
  float r, g, b;  // 0..255
  float ooz;   // 0..65535 z-buffer value interpolated linearly
  float a;     // 0..255
  float oow;   // 1 / w
  GrTmuVertex tmuvtx[GLIDE_NUM_TMU];
} GrVertex;
static_assert(sizeof(GrVertex) == 15 * sizeof(float), "GrVertex is 15 floats");

typedef struct {
  int tmuRev;
  int tmuRam;  // megabytes
} GrTMUConfig_t;

typedef struct {
  int fbRam;  // megabytes
  int fbiRev;
  int nTexelfx;
  FxBool sliDetect;
  GrTMUConfig_t tmuConfig[GLIDE_NUM_TMU];
} GrVoodooConfig_t;

typedef GrVoodooConfig_t GrVoodoo2Config_t;

typedef struct {
  int fbRam;
  int nTexelfx;
  GrTMUConfig_t tmuConfig;
} GrSst96Config_t;

typedef struct {
  int rev;
} GrAT3DConfig_t;

typedef struct {
  int num_sst;
  struct {
    GrSstType type;
    union {
      GrVoodooConfig_t VoodooConfig;
      GrSst96Config_t SST96Config;
      GrAT3DConfig_t AT3DConfig;
      GrVoodoo2Config_t Voodoo2Config;
    } sstBoard;
  } SSTs[GLIDE_NUM_SST];
} GrHwConfiguration;

typedef struct {
  GrLOD_t smallLod;
  GrLOD_t largeLod;
  GrAspectRatio_t aspectRatio;
  GrTextureFormat_t format;
  void *data;  // every level, largest first, each row after row
} GrTexInfo;

typedef struct {
  FxU8 yRGB[16];
  FxI16 iRGB[4][3];
  FxI16 qRGB[4][3];
  FxU32 packed_data[12];
} GuNccTable;
static_assert(sizeof(GuNccTable) == 112, "NCC table is 112 bytes");

typedef struct {
  FxU32 data[256];  // 0xAARRGGBB (alpha unused by P_8)
} GuTexPalette;

typedef union {
  GuNccTable nccTable;
  GuTexPalette palette;
} GuTexTable;

typedef struct {
  FxU32 width, height;
  int small_lod, large_lod;
  GrAspectRatio_t aspect_ratio;
  GrTextureFormat_t format;
} Gu3dfHeader;

typedef struct {
  Gu3dfHeader header;
  GuTexTable table;
  void *data;          // the caller allocates mem_required bytes for gu3dfLoad
  FxU32 mem_required;  // bytes of every level in the file
} Gu3dfInfo;

typedef struct {
  FxI32 size;  // not checked
  void *lfbPtr;
  FxU32 strideInBytes;
  GrLfbWriteMode_t writeMode;
  GrOriginLocation_t origin;
} GrLfbInfo_t;

// The board's rendering state as grGlideGetState saves it.
typedef struct {
  alignas(8) unsigned char pad[2048];
} GrState;

// ---------------------------------------------------------------------------
// Start-up, boards, windows
// ---------------------------------------------------------------------------

void grGlideInit(void);
void grGlideShutdown(void);
void grGlideGetVersion(char version[80]);
void grGlideGetState(GrState *state);
void grGlideSetState(const GrState *state);

FxBool grSstQueryHardware(GrHwConfiguration *hwconfig);
FxBool grSstQueryBoards(GrHwConfiguration *hwconfig);
void grSstSelect(int which_sst);
FxBool grSstWinOpen(void *hWnd, GrScreenResolution_t resolution,
                    GrScreenRefresh_t refresh, GrColorFormat_t color_format,
                    GrOriginLocation_t origin, int num_color_buffers,
                    int num_aux_buffers);
void grSstWinClose(void);
FxU32 grSstScreenWidth(void);
FxU32 grSstScreenHeight(void);
FxBool grSstControl(FxU32 code);
void grSstIdle(void);
FxBool grSstIsBusy(void);
void grSstOrigin(GrOriginLocation_t origin);
void grGammaCorrectionValue(float value);
void grHints(GrHint_t type, FxU32 hint_mask);

// ---------------------------------------------------------------------------
// Buffers
// ---------------------------------------------------------------------------

void grBufferClear(GrColor_t color, GrAlpha_t alpha, FxU16 depth);
void grBufferSwap(int swap_interval);
int grBufferNumPending(void);
void grRenderBuffer(GrBuffer_t buffer);
void grClipWindow(FxU32 minx, FxU32 miny, FxU32 maxx, FxU32 maxy);
void grColorMask(FxBool rgb, FxBool alpha);
void grDepthMask(FxBool enable);
void grDepthBufferMode(GrDepthBufferMode_t mode);
void grDepthBufferFunction(GrCmpFnc_t function);
void grDepthBiasLevel(FxI16 level);
void grDitherMode(GrDitherMode_t mode);

FxBool grLfbLock(GrLock_t type, GrBuffer_t buffer, GrLfbWriteMode_t write_mode,
                 GrOriginLocation_t origin, FxBool pixel_pipeline, GrLfbInfo_t *info);
FxBool grLfbUnlock(GrLock_t type, GrBuffer_t buffer);
void grLfbConstantAlpha(GrAlpha_t alpha);
void grLfbConstantDepth(FxU16 depth);
FxBool grLfbWriteRegion(GrBuffer_t dst_buffer, FxU32 dst_x, FxU32 dst_y,
                        GrLfbSrcFmt_t src_format, FxU32 src_width, FxU32 src_height,
                        FxI32 src_stride, void *src_data);
FxBool grLfbReadRegion(GrBuffer_t src_buffer, FxU32 src_x, FxU32 src_y,
                       FxU32 src_width, FxU32 src_height, FxU32 dst_stride,
                       void *dst_data);

// ---------------------------------------------------------------------------
// Pixel pipeline state
// ---------------------------------------------------------------------------

void grColorCombine(GrCombineFunction_t function, GrCombineFactor_t factor,
                    GrCombineLocal_t local, GrCombineOther_t other, FxBool invert);
void grAlphaCombine(GrCombineFunction_t function, GrCombineFactor_t factor,
                    GrCombineLocal_t local, GrCombineOther_t other, FxBool invert);
void grConstantColorValue(GrColor_t value);
void grAlphaBlendFunction(GrAlphaBlendFnc_t rgb_sf, GrAlphaBlendFnc_t rgb_df,
                          GrAlphaBlendFnc_t alpha_sf, GrAlphaBlendFnc_t alpha_df);
void grAlphaTestFunction(GrCmpFnc_t function);
void grAlphaTestReferenceValue(GrAlpha_t value);
void grAlphaControlsITRGBLighting(FxBool enable);
void grCullMode(GrCullMode_t mode);
void grFogMode(GrFogMode_t mode);
void grFogColorValue(GrColor_t fogcolor);
void grFogTable(const GrFog_t table[GR_FOG_TABLE_SIZE]);
void grChromakeyMode(GrChromakeyMode_t mode);
void grChromakeyValue(GrColor_t value);

void guColorCombineFunction(GrColorCombineFnc_t function);
void guAlphaSource(GrAlphaSource_t mode);
float guFogTableIndexToW(int i);
void guFogGenerateExp(GrFog_t fogtable[GR_FOG_TABLE_SIZE], float density);
void guFogGenerateExp2(GrFog_t fogtable[GR_FOG_TABLE_SIZE], float density);
void guFogGenerateLinear(GrFog_t fogtable[GR_FOG_TABLE_SIZE], float near_z, float far_z);

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

void grDrawTriangle(const GrVertex *a, const GrVertex *b, const GrVertex *c);
void grDrawLine(const GrVertex *v1, const GrVertex *v2);
void grDrawPoint(const GrVertex *pt);
void grDrawPlanarPolygon(int nverts, const int ilist[], const GrVertex vlist[]);
void grDrawPlanarPolygonVertexList(int nverts, const GrVertex vlist[]);
void grDrawPolygon(int nverts, const int ilist[], const GrVertex vlist[]);
void grDrawPolygonVertexList(int nverts, const GrVertex vlist[]);
// Antialiased forms: drawn as their plain forms (edges are not smoothed).
void grAADrawTriangle(const GrVertex *a, const GrVertex *b, const GrVertex *c,
                      FxBool ab_antialias, FxBool bc_antialias, FxBool ca_antialias);
void grAADrawLine(const GrVertex *v1, const GrVertex *v2);
void grAADrawPoint(const GrVertex *pt);
void grAADrawPolygon(int nverts, const int ilist[], const GrVertex vlist[]);
void grAADrawPolygonVertexList(int nverts, const GrVertex vlist[]);

// ---------------------------------------------------------------------------
// Texture memory and texture units
// ---------------------------------------------------------------------------

FxU32 grTexMinAddress(GrChipID_t tmu);
FxU32 grTexMaxAddress(GrChipID_t tmu);  // last byte address of the TMU's memory
FxU32 grTexTextureMemRequired(FxU32 even_odd_mask, GrTexInfo *info);
FxU32 grTexCalcMemRequired(GrLOD_t small_lod, GrLOD_t large_lod,
                           GrAspectRatio_t aspect, GrTextureFormat_t format);
void grTexDownloadMipMap(GrChipID_t tmu, FxU32 start_address, FxU32 even_odd_mask,
                         GrTexInfo *info);
void grTexDownloadMipMapLevel(GrChipID_t tmu, FxU32 start_address, GrLOD_t this_lod,
                              GrLOD_t large_lod, GrAspectRatio_t aspect_ratio,
                              GrTextureFormat_t format, FxU32 even_odd_mask,
                              void *data);
void grTexDownloadMipMapLevelPartial(GrChipID_t tmu, FxU32 start_address,
                                     GrLOD_t this_lod, GrLOD_t large_lod,
                                     GrAspectRatio_t aspect_ratio,
                                     GrTextureFormat_t format, FxU32 even_odd_mask,
                                     void *data, int start_row, int end_row);
void grTexDownloadTable(GrChipID_t tmu, GrTexTable_t type, void *data);
void grTexNCCTable(GrChipID_t tmu, GrNCCTable_t table);
void grTexSource(GrChipID_t tmu, FxU32 start_address, FxU32 even_odd_mask,
                 GrTexInfo *info);
void grTexCombine(GrChipID_t tmu, GrCombineFunction_t rgb_function,
                  GrCombineFactor_t rgb_factor, GrCombineFunction_t alpha_function,
                  GrCombineFactor_t alpha_factor, FxBool rgb_invert,
                  FxBool alpha_invert);
void grTexCombineFunction(GrChipID_t tmu, GrTextureCombineFnc_t function);
void grTexFilterMode(GrChipID_t tmu, GrTextureFilterMode_t minfilter_mode,
                     GrTextureFilterMode_t magfilter_mode);
void grTexClampMode(GrChipID_t tmu, GrTextureClampMode_t s_clampmode,
                    GrTextureClampMode_t t_clampmode);
void grTexMipMapMode(GrChipID_t tmu, GrMipMapMode_t mode, FxBool lod_blend);
void grTexLodBiasValue(GrChipID_t tmu, float bias);
// Detail factor = min(detail_max, (lod_bias - LOD) * 2^detail_scale / 255),
// LOD counted from the texture's largest level (negative when magnified).
void grTexDetailControl(GrChipID_t tmu, int lod_bias, FxU8 detail_scale,
                        float detail_max);
FxU32 guTexMemQueryAvail(GrChipID_t tmu);

// .3df texture files: a text header ("3df v1.0", format name, "lod range:
// S L", "aspect ratio: W H"), an NCC table or palette for the formats that
// need one, then every level, largest first, 16-bit texels high byte first.
// gu3dfGetInfo fills the header fields and mem_required; gu3dfLoad reads the
// table and texels into info->data (host byte order). Both return FXFALSE
// for any file that is missing, malformed or shorter than it claims.
FxBool gu3dfGetInfo(const char *filename, Gu3dfInfo *info);
FxBool gu3dfLoad(const char *filename, Gu3dfInfo *info);

}  // extern "C"
