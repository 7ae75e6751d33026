// Header and palettes: units, the colour table, the material tables, the
// texture palette with its .attr files, the vertex pool and the vertex
// records it holds.

#include <cmath>
#include <cstdio>
#include <cstring>

#include <GL/gl.h>

#include "flt_local.h"
#include "rx_mtl_public.h"
#include "rx_txr_public.h"
#include "flt_gl.h"

namespace {

// Materials are addressed by a record's 16-bit index.
constexpr int MGL_MATERIAL_MAX = 65536;

// The length of one file unit, once in feet and once in metres; mgl_unit_factor picks the column.
struct UnitRow {
  int code;
  float feet;
  float metres;
};

// The codes have gaps, so the table is searched by code and not indexed.
const UnitRow mgl_units[] = {
    {0, 3.2808332f, 1.0f},          // metres
    {1, 3280.8333f, 1000.0f},       // kilometres
    {5, 0.083333336f, 0.02540005f}, // inches
    {8, 6076.1157f, 1852.0037f},    // nautical miles
};

// True when none of the three is a NaN or an infinity; zeros and denormals pass.
bool finite3(const float *v) {
  return mgl_fp_check_f(v[0]) >= 0 && mgl_fp_check_f(v[1]) >= 0 && mgl_fp_check_f(v[2]) >= 0;
}

// Returns the slot for an index, growing the array as needed, or null when the index is out of
// range. Growth may move the array, so a returned pointer holds only until a later call grows it
// again.
MglMaterial *material_slot(int index) {
  if (index < 0 || index >= MGL_MATERIAL_MAX) return nullptr;
  if (index >= mgl.material_count) {
    // The first growth gives at least 64 slots, later ones go in steps of 16: index 100 with 64
    // slots leads through 80 and 96 to 112.
    int count = mgl.material_count < 64 ? 64 : mgl.material_count;
    while (count <= index) count += 16;
    mgl.materials = static_cast<MglMaterial *>(
        R_realloc(mgl.materials, size_t(count) * sizeof(MglMaterial)));
    // Only the new slots are cleared. Their used field of 0 is what tells the face and colour code
    // that no material was read for that index.
    memset(mgl.materials + mgl.material_count, 0,
           size_t(count - mgl.material_count) * sizeof(MglMaterial));
    mgl.material_count = count;
  }
  return &mgl.materials[index];
}

// Fourteen floats of a material: invalid ones are reported and zeroed.
void material_store(MglMaterial *m, const float *v) {
  // The order is ambient, diffuse, specular and emission with three floats each, then shininess
  // and alpha. A second record for the same index overwrites the first.
  float w[14];
  memcpy(w, v, sizeof w);
  for (int i = 0; i < 14; i++) {
    if (mgl_fp_check_f(w[i]) < 0) {
      mgl_warn("%s: invalid/inf floating value in material\n", mgl.file ? mgl.file->path : "");
      w[i] = 0.0f;
    }
  }
  m->used = 1;
  memcpy(m->ambient, w, 12);
  memcpy(m->diffuse, w + 3, 12);
  memcpy(m->specular, w + 6, 12);
  memcpy(m->emission, w + 9, 12);
  m->shininess = w[12];
  m->alpha = w[13];
}

// Existing here means that the file can be opened for reading.
bool file_exists(const char *path) {
  FILE *fp = fopen(path, "rb");
  if (!fp) return false;
  fclose(fp);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Floating-point classes, from the bits (a signalling NaN stays one: no
// arithmetic touches the value)
// ---------------------------------------------------------------------------

namespace {

// The quiet flag counts only when the exponent is all ones and the mantissa is not zero; with a
// zero mantissa the value is an infinity.
int fp_class(bool negative, bool all_ones, bool zero_exponent, bool zero_mantissa, bool quiet) {
  if (all_ones) {
    if (zero_mantissa) return negative ? MGL_FP_NEG_INF : MGL_FP_POS_INF;
    return quiet ? MGL_FP_QNAN : MGL_FP_SNAN;
  }
  if (zero_exponent) {
    if (zero_mantissa) return negative ? MGL_FP_NEG_ZERO : MGL_FP_POS_ZERO;
    return negative ? MGL_FP_NEG_DENORM : MGL_FP_POS_DENORM;
  }
  return negative ? MGL_FP_NEG_NORM : MGL_FP_POS_NORM;
}

// Gives -1 for a NaN, -2 for an infinity and 0 for anything else, so callers test for a negative
// result.
int fp_check(int cls) {
  if (cls == MGL_FP_QNAN || cls == MGL_FP_SNAN) return -1;
  if (cls == MGL_FP_NEG_INF || cls == MGL_FP_POS_INF) return -2;
  return 0;
}

}  // namespace

// A double has 11 exponent bits above 52 mantissa bits, and the top mantissa bit, 51, tells a
// quiet NaN. For 1.0 the exponent is 0x3ff, neither 0 nor 0x7ff, so it is classed as a positive
// normal number.
int mgl_fp_class_d(double value) {
  uint64_t u;
  memcpy(&u, &value, sizeof u);
  uint64_t exponent = (u >> 52) & 0x7ff, mantissa = u & ((uint64_t(1) << 52) - 1);
  return fp_class(u >> 63, exponent == 0x7ff, exponent == 0, mantissa == 0,
                  (mantissa >> 51) & 1);
}

// The same split for a float: 8 exponent bits above 23 mantissa bits, with bit 22 as the quiet
// bit. The bits 0x7f800000 give exponent 0xff and mantissa 0, a positive infinity.
int mgl_fp_class_f(float value) {
  uint32_t u;
  memcpy(&u, &value, sizeof u);
  uint32_t exponent = (u >> 23) & 0xff, mantissa = u & ((1u << 23) - 1);
  return fp_class(u >> 31, exponent == 0xff, exponent == 0, mantissa == 0, (mantissa >> 22) & 1);
}

int mgl_fp_check_d(double value) { return fp_check(mgl_fp_class_d(value)); }

int mgl_fp_check_f(float value) { return fp_check(mgl_fp_class_f(value)); }

// ---------------------------------------------------------------------------
// Header
// ---------------------------------------------------------------------------

float mgl_unit_factor(int units, int feet) {
  for (const UnitRow &r : mgl_units)
    if (r.code == units) return feet ? r.feet : r.metres;
  // A code that is not in the table is taken as feet.
  return feet ? 1.0f : 0.3048006f;
}

// Has to run before vertices and colours are decoded: mgl_point_to_toolkit uses the unit_scale set
// here, and the colour code chooses its record layout by the revision. On failure unit_scale and
// header_read stay as they were.
int mgl_read_header(const FLT_Rec *rec) {
  mgl.revision = flt_i32(rec, 12);
  if (mgl.revision < 4) {
    mgl_error("Multigen link does not support Revision 3 and earlier data bases.\n");
    return -1;
  }
  float scale = 1.0f;
  int code = 0;
  RX_sys_inq_units(&scale, &code);
  // The factor takes file units to toolkit units. A file in metres with a multiplier of -100, read
  // into a toolkit in metres at scale 1, gives 1 / 100 = 0.01.
  float factor = mgl_unit_factor(flt_u8(rec, 62), code == 1);
  // A zero or non-finite toolkit scale is passed over, since dividing by it would ruin every
  // coordinate.
  if (scale != 0.0f && std::isfinite(scale)) factor /= scale;
  // A positive multiplier multiplies, a negative one divides by its size, and 0 changes nothing.
  int mult = flt_i16(rec, 60);
  if (mult > 0) factor *= float(mult);
  if (mult < 0) factor /= float(-mult);
  mgl.unit_scale = factor;
  mgl.header_read = 1;
  return 0;
}

// ---------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------

int mgl_read_color_palette(const FLT_Rec *rec) {
  // The record is kept whole, header included, so the offsets in mgl_color_of_index count from the
  // record's start. What exceeds the buffer is cut off, and a shorter record leaves zeros behind
  // it.
  int n = rec->length < MGL_COLOR_PALETTE_SIZE ? rec->length : MGL_COLOR_PALETTE_SIZE;
  memset(mgl.color_palette, 0, sizeof mgl.color_palette);
  memcpy(mgl.color_palette, rec->bytes, size_t(n));
  mgl.color_palette_length = n;
  // Entries are decoded at each lookup, so the byte order has to be kept with them.
  mgl.color_swap = rec->swap;
  mgl.have_colors = n > 0;
  return 0;
}

// With every byte 0xFF, a byte channel reads 255 and the colour is a grey set by the index's
// intensity alone: index 127 is white. As all bytes are alike, the swap flag makes no difference.
void mgl_default_color_table() {
  memset(mgl.color_palette, 0xFF, sizeof mgl.color_palette);
  mgl.color_palette_length = MGL_COLOR_PALETTE_SIZE;
  mgl.color_swap = 1;
  mgl.have_colors = 1;
}

// An index holds an intensity in its low 7 bits and an entry number above them: 255 is entry 1 at
// 127/127. A negative index, or an entry beyond the table, gives white. Alpha is 1 in every case.
void mgl_color_of_index(int index, float *rgba) {
  rgba[0] = rgba[1] = rgba[2] = rgba[3] = 1.0f;
  if (index < 0) return;
  FLT_Rec pal{FLT_OP_COLOR_PALETTE, mgl.color_palette_length, mgl.color_palette, mgl.color_swap};
  float intensity = float(index & 127) / 127.0f;
  // The old layout has 32 entries of three 16-bit values from offset 4, ending at 4 + 32 * 6 =
  // 196, then 56 fixed entries ending at 196 + 56 * 6 = 532.
  bool old_form = mgl.color_palette_length <= 532 && mgl.revision < 1420;
  if (!old_form) {
    int entry = index >> 7;
    if (entry >= 1024) return;
    int off = 132 + entry * 4;  // alpha, blue, green, red
    rgba[0] = intensity * float(flt_u8(&pal, off + 3)) / 255.0f;
    rgba[1] = intensity * float(flt_u8(&pal, off + 2)) / 255.0f;
    rgba[2] = intensity * float(flt_u8(&pal, off + 1)) / 255.0f;
    return;
  }
  // The 32 entries with 128 intensities each use up the indexes below 4096.
  if (index < 4096) {
    int entry = (index >> 7) & 31;
    for (int c = 0; c < 3; c++)
      rgba[c] = intensity * float(flt_i16(&pal, 4 + entry * 6 + c * 2)) / 255.0f;
  } else {
    // Fixed colours carry no intensity: index 4099 is entry 3, read at 196 + 3 * 6 = 214.
    int entry = index & 4095;
    if (entry >= 56) return;
    for (int c = 0; c < 3; c++) rgba[c] = float(flt_i16(&pal, 196 + entry * 6 + c * 2)) / 255.0f;
  }
}

// ---------------------------------------------------------------------------
// Materials
// ---------------------------------------------------------------------------

int mgl_read_material_palette(const FLT_Rec *rec) {
  int index = flt_i32(rec, 4);
  MglMaterial *m = material_slot(index);
  if (!m) {
    // A bad index costs just this material; returning 0 lets the import go on.
    mgl_warn("%s: material index %d out of range -- ignored\n", mgl.file->path, index);
    return 0;
  }
  float v[14];
  for (int i = 0; i < 14; i++) v[i] = flt_f32(rec, 24 + i * 4);
  material_store(m, v);
  return 0;
}

// Reads 64 materials, 184 bytes apart from offset 4, into slots 0 to 63. Each is marked as used,
// whatever its values are. The length is tested first so that the whole table is there.
int mgl_read_material_old(const FLT_Rec *rec) {
  if (rec->length < MGL_MATERIAL_OLD_SIZE) {
    mgl_warn("%s: old material table of length %d -- ignored\n", mgl.file->path, rec->length);
    return 0;
  }
  for (int k = 0; k < 64; k++) {
    float v[14];
    for (int i = 0; i < 14; i++) v[i] = flt_f32(rec, 4 + k * 184 + i * 4);
    MglMaterial *m = material_slot(k);
    if (m) material_store(m, v);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Textures
// ---------------------------------------------------------------------------

int mgl_texture_attributes(RX_Txr *txr, const char *path) {
  // A missing attribute file is no error: the texture keeps the settings it has.
  FILE *fp = fopen(path, "rb");
  if (!fp) return 0;
  uint8_t bytes[128] = {};
  size_t n = fread(bytes, 1, sizeof bytes, fp);
  fclose(fp);
  // The last field read without a further test is the 4-byte wrap at offset 44, which ends at 48.
  if (n < 48) {
    mgl_warn("%s: texture attribute file too short -- ignored\n", path);
    return -1;
  }
  // Wrapping the bytes as a record lets the flt_ readers decode them; swap 1 selects the most
  // significant byte first.
  FLT_Rec a{0, int(n), bytes, 1};
  static const GLenum min_filters[] = {GL_NEAREST,
                                       GL_LINEAR,
                                       GL_LINEAR_MIPMAP_NEAREST,
                                       GL_NEAREST_MIPMAP_NEAREST,
                                       GL_NEAREST_MIPMAP_LINEAR,
                                       GL_LINEAR_MIPMAP_NEAREST,
                                       GL_LINEAR_MIPMAP_LINEAR};
  int min = flt_i32(&a, 28), mag = flt_i32(&a, 32);
  int wrap = flt_i32(&a, 36), wrap_u = flt_i32(&a, 40), wrap_v = flt_i32(&a, 44);
  // A code outside the table leaves the texture's filter as it was.
  if (min >= 0 && min < 7) RXI_txr_set_param(txr, GL_TEXTURE_MIN_FILTER, float(min_filters[min]));
  if (mag == 0 || mag == 1)
    RXI_txr_set_param(txr, GL_TEXTURE_MAG_FILTER, float(mag == 0 ? GL_NEAREST : GL_LINEAR));
  // Per-axis wrap 3 means "as the common wrap".
  auto gl_wrap = [wrap](int w) { return (w == 3 ? wrap : w) == 1 ? GL_CLAMP : GL_REPEAT; };
  // With a common wrap of 1, an axis value of 3 clamps and one of 0 repeats.
  RXI_txr_set_param(txr, GL_TEXTURE_WRAP_S, float(gl_wrap(wrap_u)));
  RXI_txr_set_param(txr, GL_TEXTURE_WRAP_T, float(gl_wrap(wrap_v)));
  // The environment mode fills bytes 60 to 63, so shorter files leave it unset.
  if (n >= 64) {
    int env = flt_i32(&a, 60);
    static const GLenum envs[] = {GL_MODULATE, GL_BLEND, GL_DECAL, GL_REPLACE};
    if (env >= 0 && env < 4) RX_txr_set_env_mode(txr, float(envs[env]));
  }
  return 0;
}

int mgl_read_texture_palette(const FLT_Rec *rec) {
  char file[201];
  // The short layout has an 80-character name and the index at 84, the long one 200 characters and
  // the index at 204.
  bool old = rec->length <= 96;
  flt_text(rec, 4, old ? 80 : 200, file);
  int index = flt_i32(rec, old ? 84 : 204);
  if (!file[0]) return 0;
  for (int i = 0; i < mgl.texture_count; i++) {
    if (mgl.textures[i].index == index) {
      mgl_warn("%s: texture pattern %d defined twice -- first kept\n", mgl.file->path, index);
      return 0;
    }
  }
  // The texture is found beside the model first, then as written.
  char path[MGL_PATH_SIZE * 2];
  const char *slash = strrchr(file, '/');
  const char *bslash = strrchr(file, '\\');
  const char *last = slash > bslash ? slash : bslash;
  // For "tex/wood.rgb" this tries the model directory with the whole name, then with "wood.rgb"
  // alone. The name as written is the last resort and is not tested.
  snprintf(path, sizeof path, "%s/%s", mgl.model_dir, file);
  if (!file_exists(path)) {
    snprintf(path, sizeof path, "%s/%s", mgl.model_dir, last ? last + 1 : file);
    if (!file_exists(path)) snprintf(path, sizeof path, "%s", file);
  }
  // The texture is named by the file's base name, so that one a texture
  // bank defined under that name is used as it is.
  char name[RX_NAME_SIZE];
  snprintf(name, sizeof name, "%s", last ? last + 1 : file);
  char *dot = strrchr(name, '.');
  // A leading dot is kept, so a name such as ".rgb" does not become empty.
  if (dot && dot != name) *dot = '\0';
  RX_Txr *txr = nullptr;
  RX_txr_inq_by_name(name, &txr);
  if (!txr) {
    // Without a texture no table entry is made, and faces using this index are drawn untextured.
    if (RX_txr_create(&txr) != 0 || !txr) return 0;
    RX_txr_set_name(txr, name);
    RX_txr_set_file(txr, path);
    char attr[MGL_PATH_SIZE * 2 + 8];
    // The suffix follows the full file name, as in "wood.rgb.attr". A texture found by name skips
    // this step and keeps its own attributes.
    snprintf(attr, sizeof attr, "%s.attr", path);
    mgl_texture_attributes(txr, attr);
  }
  mgl.textures = static_cast<MglTexture *>(
      R_realloc(mgl.textures, size_t(mgl.texture_count + 1) * sizeof(MglTexture)));
  mgl.textures[mgl.texture_count].index = index;
  mgl.textures[mgl.texture_count].txr = txr;
  mgl.texture_count++;
  return 0;
}

RX_Txr *mgl_texture_of(int index) {
  if (index < 0) return nullptr;
  for (int i = 0; i < mgl.texture_count; i++)
    if (mgl.textures[i].index == index) return mgl.textures[i].txr;
  return nullptr;
}

// The textures themselves stay; only the table pointing to them goes. The zeroed counts and
// pool_valid make later lookups fail until something is read again.
void mgl_free_palettes() {
  R_free(mgl.materials);
  mgl.materials = nullptr;
  mgl.material_count = 0;
  R_free(mgl.textures);
  mgl.textures = nullptr;
  mgl.texture_count = 0;
  R_free(mgl.pool);
  mgl.pool = nullptr;
  mgl.pool_valid = 0;
  mgl.pool_size = mgl.pool_room = 0;
  mgl.pool_grew = 0;
}

// ---------------------------------------------------------------------------
// Vertex pool
// ---------------------------------------------------------------------------

namespace {

bool pool_vertex(int op) {
  return (op >= 6 && op <= FLT_OP_VERTEX_OLD_LAST) ||
         (op >= FLT_OP_VERTEX_C && op <= FLT_OP_VERTEX_CT);
}

}  // namespace

// Copies the header and all vertex records into one block just as they follow each other in the
// file, because vertex lists address them by byte offset from the header's start. pool_size stays
// 0 until the end, so lookups in a half-read pool fail.
int mgl_read_vertex_pool(FLT_File *f) {
  R_free(mgl.pool);
  mgl.pool = nullptr;
  mgl.pool_size = mgl.pool_room = 0;
  mgl.pool_grew = 0;
  FLT_Rec head;
  if (mgl_file_next_record(f, &head) < 0) {
    mgl_error("error reading MultiGen vertex pool\n");
    return -1;
  }
  if (head.length > 8) {
    mgl_error("import vertex table record too long at %s\n", f->path);
    return -1;
  }
  uint32_t total = flt_u32(&head, 4);
  // The stated length sizes the block, but no more than the file still
  // holds: a pool beyond it could not be filled.
  size_t room = total;
  size_t left = f->size > f->pos ? f->size - f->pos : 0;
  // The header is already read and so no longer counts in left. A stated total of 1000000 with
  // 3992 bytes left and an 8-byte header gives 4000.
  if (room > left + size_t(head.length)) room = left + size_t(head.length);
  // The header copy and the total written after it need 8 bytes.
  if (room < 8) room = 8;
  mgl.pool = static_cast<uint8_t *>(R_calloc(1, room));
  mgl.pool_room = room;
  mgl.pool_swap = head.swap;
  memcpy(mgl.pool, head.bytes, size_t(head.length));
  uint8_t *t = mgl.pool + 4;  // the total, in the file's order
  for (int i = 0; i < 4; i++) t[i] = uint8_t(total >> (head.swap ? 24 - 8 * i : 8 * i));
  size_t at = size_t(head.length);
  // The loop only looks at the next opcode before reading, so the first record that is no vertex
  // stays for the caller.
  while (mgl_get_rec_op(f) && pool_vertex(mgl.op)) {
    FLT_Rec rec;
    if (mgl_file_next_record(f, &rec) < 0) {
      mgl_error("error reading MultiGen vertex pool\n");
      return -1;
    }
    size_t n = size_t(rec.length);
    // Since at never exceeds pool_room, the subtraction cannot wrap.
    if (n > mgl.pool_room - at) {
      if (!mgl.pool_grew) mgl_warn("MultiGen vertex pool length being exceeded, expanding pool\n");
      mgl.pool_grew = 1;
      // A step at a time, as many as the record needs.
      size_t grown = mgl.pool_room;
      while (n > grown - at) grown += MGL_POOL_STEP;
      mgl.pool = static_cast<uint8_t *>(R_realloc(mgl.pool, grown));
      memset(mgl.pool + mgl.pool_room, 0, grown - mgl.pool_room);
      mgl.pool_room = grown;
    }
    memcpy(mgl.pool + at, rec.bytes, n);
    at += n;
  }
  // A pool that grew has been reported already.
  if (at != total && !mgl.pool_grew) mgl_warn("MultiGen vertex pool length inconsistent\n");
  mgl.pool_size = at;
  mgl.pool_valid = 1;
  return 0;
}

// On success rec points into the pool without a copy, so it must not be used after the pool is
// freed or read again. On failure it is left empty.
int mgl_pool_record(uint32_t offset, FLT_Rec *rec) {
  *rec = FLT_Rec{};
  if (!mgl.pool_valid || !mgl.pool || offset < 4 || size_t(offset) + 4 > mgl.pool_size) return -1;
  const uint8_t *at = mgl.pool + offset;
  FLT_Rec probe{0, 4, at, mgl.pool_swap};
  // Mapping turns a second number such as 597 into 68, so that mgl_vertex_decode needs to know the
  // main opcodes alone.
  int op = mgl_opcode_map(flt_u16(&probe, 0));
  int len = flt_u16(&probe, 2);
  if (len < 4 || size_t(offset) + size_t(len) > mgl.pool_size) return -1;
  // Cut after the bounds test, which has to see the length the record states.
  if (len > MGL_VERTEX_RECORD_MAX) len = MGL_VERTEX_RECORD_MAX;
  *rec = FLT_Rec{op, len, at, mgl.pool_swap};
  return 0;
}

int mgl_vertex_decode(const FLT_Rec *rec, MglVertex *v) {
  *v = MglVertex{};
  int op = rec->op;
  // An offset of -1 means the record type lacks that field. In the newer types the position ends
  // at 8 + 3 * 8 = 32, a normal takes 12 bytes more and a texture pair 8.
  int packed_off = -1, index_off = -1, normal_off = -1, uv_off = -1;
  switch (op) {
    case FLT_OP_VERTEX_C: packed_off = 32; index_off = 36; break;
    case FLT_OP_VERTEX_CN: normal_off = 32; packed_off = 44; index_off = 48; break;
    case FLT_OP_VERTEX_CNT: normal_off = 32; uv_off = 44; packed_off = 52; index_off = 56; break;
    case FLT_OP_VERTEX_CT: uv_off = 32; packed_off = 40; index_off = 44; break;
    case 7: case 8: case 9: break;
    default: return -1;
  }
  const char *path = mgl.file ? mgl.file->path : "";
  double x, y, z;
  if (op >= FLT_OP_VERTEX_C) {
    x = flt_f64(rec, 8);
    y = flt_f64(rec, 16);
    z = flt_f64(rec, 24);
  } else {
    // The old types hold whole numbers, which a double represents exactly.
    x = flt_i32(rec, 4);
    y = flt_i32(rec, 8);
    z = flt_i32(rec, 12);
  }
  mgl_point_to_toolkit(x, y, z, v->pos);
  // A NaN or an infinity in the file (or a value beyond what a float
  // holds) is reported, and that coordinate taken as 0 so that it cannot
  // spoil the bounds and the surface of the whole model.
  if (mgl_fp_check_d(x) < 0 || mgl_fp_check_d(y) < 0 || mgl_fp_check_d(z) < 0 ||
      !finite3(v->pos)) {
    mgl_warn("%s/v%d: invalid/inf floating value in vertex coord\n", path, mgl.vertex_number);
    for (float &c : v->pos)
      if (mgl_fp_check_f(c) < 0) c = 0.0f;
  }
  // A normal or a texture pair holding a NaN or an infinity is reported
  // and dropped: the vertex is then made alike to its face's others (the
  // face's plane normal, a (0, 0) pair), so that no such value reaches the
  // lighting or the rasteriser.
  if (normal_off >= 0) {
    float n[3] = {flt_f32(rec, normal_off), flt_f32(rec, normal_off + 4),
                  flt_f32(rec, normal_off + 8)};
    if (!finite3(n)) {
      mgl_warn("%s/v%d: invalid/inf floating value in vertex normal\n", path, mgl.vertex_number);
    } else {
      // The same turn of axes as in mgl_point_to_toolkit, without the scale: a file normal (0, 0,
      // 1) becomes (0, 1, 0).
      v->normal[0] = n[0];
      v->normal[1] = n[2];
      v->normal[2] = -n[1];
      v->has_normal = 1;
    }
  }
  if (uv_off >= 0) {
    float u = flt_f32(rec, uv_off), w = flt_f32(rec, uv_off + 4);
    if (mgl_fp_check_f(u) < 0 || mgl_fp_check_f(w) < 0) {
      mgl_warn("%s/v%d: invalid/inf floating value in vertex txr coord\n", path, mgl.vertex_number);
    } else {
      v->uv[0] = u;
      v->uv[1] = w;
      v->has_uv = 1;
    }
  }
  // Colour: the packed word when its flag says so, else the index.
  uint16_t flags = flt_u16(rec, 6);
  // Flag 0x2000 means the vertex has no colour. Flag 0x1000 selects the packed word, which is
  // honoured from revision 1420 on.
  if (op >= FLT_OP_VERTEX_C && !(flags & 0x2000)) {
    if ((flags & 0x1000) && mgl.revision >= 1420) {
      uint32_t packed = flt_u32(rec, packed_off);  // alpha, blue, green, red
      v->rgba[0] = float(packed & 0xff) / 255.0f;
      v->rgba[1] = float((packed >> 8) & 0xff) / 255.0f;
      v->rgba[2] = float((packed >> 16) & 0xff) / 255.0f;
      v->rgba[3] = 1.0f;
      // An index of -2 makes mgl_pack_color take the colour from the packed word.
      v->color_index = -2;
      v->color_packed = packed;
      v->has_color = 1;
    } else {
      int index = -1;
      // Before revision 1510 the index is 16 bits wide at offset 4, with 0xFFFF for none; later it
      // is 32 bits, negative for none.
      if (mgl.revision < 1510) {
        uint16_t i16 = flt_u16(rec, 4);
        index = i16 == 0xFFFF ? -1 : i16;
      } else {
        index = flt_i32(rec, index_off);
      }
      if (index >= 0) {
        mgl_color_of_index(index, v->rgba);
        v->color_index = index;
        v->has_color = 1;
      }
    }
  } else if (op < FLT_OP_VERTEX_C) {
    uint16_t i16 = flt_u16(rec, 18);
    if (i16 != 0xFFFF) {
      mgl_color_of_index(i16, v->rgba);
      v->color_index = i16;
      v->has_color = 1;
    }
  }
  return 0;
}

// Turns the file's z-up axes into y-up ones and scales: (1, 2, 3) at scale 0.5 becomes (0.5, 1.5,
// -1). A double too large for a float becomes infinite here, which mgl_vertex_decode then catches.
void mgl_point_to_toolkit(double x, double y, double z, float *out) {
  float u = mgl.unit_scale;
  out[0] = float(x) * u;
  out[1] = float(z) * u;
  out[2] = -float(y) * u;
}
