// Captured vertices and primitive blocks: the one shape in which geometry
// reaches the renderers. In memory a block holds real pointers; in a display
// list it is a byte-exact little-endian record whose arrays follow the header
// and are addressed by offsets.
#pragma once

#include <cstddef>
#include <cstdint>

// One captured vertex: 35 floats at fixed word positions, because blocks
// address attributes by word offset.
struct GlVertex {
  float v[35];
};
static_assert(sizeof(GlVertex) == 140, "GlVertex is 35 words");

enum : int {
  PRL_VO_POS = 0,
  PRL_VO_NORMAL = 3,
  PRL_VO_TEX0 = 6,
  PRL_VO_TEX1 = 10,
  PRL_VO_COLOR = 14,
  PRL_VO_AMBIENT = 18,
  PRL_VO_DIFFUSE = 22,
  PRL_VO_SPECULAR = 26,
  PRL_VO_EMISSION = 30,
  PRL_VO_SHININESS = 34,
  PRL_VERTEX_WORDS = 35
};

// Vertex-attribute bits (which attributes a primitive gave per vertex).
enum : uint32_t {
  PRL_ATTR_NORMAL = 0x001,
  PRL_ATTR_COLOR = 0x002,
  PRL_ATTR_AMBIENT = 0x004,
  PRL_ATTR_DIFFUSE = 0x008,
  PRL_ATTR_SPECULAR = 0x010,
  PRL_ATTR_EMISSION = 0x020,
  PRL_ATTR_SHININESS = 0x040,
  PRL_ATTR_MATERIAL = 0x07C,  // ambient, diffuse, specular, emission, shininess
  PRL_ATTR_TEX0 = 0x080,
  PRL_ATTR_TEX1 = 0x100,
  PRL_ATTR_ALL = 0x1FF,
  PRL_ATTR_NO_SHARING = 0x80000000u
};

// Block types (they are also the list record opcodes).
enum : uint32_t { PRL_BLOCK_FACES = 3, PRL_BLOCK_LINES = 4, PRL_BLOCK_POINTS = 5 };

// Block flags.
enum : uint16_t {
  PRL_BF_FACES_OFFSET = 0x01,
  PRL_BF_VERTS_OFFSET = 0x02,
  PRL_BF_TEX0 = 0x08,
  PRL_BF_TEX1 = 0x10,
  PRL_BF_TEX4 = 0x20
};

// One triangle: three vertex indices and its plane.
struct PrlFace {
  uint32_t idx[3];
  float plane[4];
};
static_assert(sizeof(PrlFace) == 28, "face entry is 7 words");

// In-memory primitive block. `length` is the byte length of the list form the
// block came from (0 when it was built in memory).
struct PrimitiveBlock {
  uint32_t type;
  uint32_t length;
  int32_t face_count;
  const PrlFace *faces;
  int32_t vertex_count;
  uint16_t flags;  // only the texture bits are meaningful in memory
  int16_t stride;  // words per vertex
  int16_t off_pos, off_normal, off_tex, off_color, off_ambient, off_diffuse, off_emission,
      off_specular, off_shininess;
  const float *vertices;
  // The list-form record the block was read from (prl_block_parse), whose
  // `length` bytes it spans; null for a block built in memory.
  const uint8_t *record;
};

// List form of the block header.
constexpr uint32_t PRL_BLOCK_HEADER_BYTES = 48;
constexpr uint32_t PRL_FACE_BYTES = 28;

// Byte-exact little-endian field access for list records.
inline void prl_put_u32(uint8_t *p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
inline uint32_t prl_get_u32(const uint8_t *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void prl_put_u16(uint8_t *p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline uint16_t prl_get_u16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
inline void prl_put_f32(uint8_t *p, float f) {
  uint32_t u;
  static_assert(sizeof u == sizeof f);
  __builtin_memcpy(&u, &f, 4);
  prl_put_u32(p, u);
}
inline float prl_get_f32(const uint8_t *p) {
  uint32_t u = prl_get_u32(p);
  float f;
  __builtin_memcpy(&f, &u, 4);
  return f;
}
inline void prl_put_f64(uint8_t *p, double d) {
  uint64_t u;
  __builtin_memcpy(&u, &d, 8);
  prl_put_u32(p, uint32_t(u));
  prl_put_u32(p + 4, uint32_t(u >> 32));
}
inline double prl_get_f64(const uint8_t *p) {
  uint64_t u = uint64_t(prl_get_u32(p)) | uint64_t(prl_get_u32(p + 4)) << 32;
  double d;
  __builtin_memcpy(&d, &u, 8);
  return d;
}

// Writes the 48-byte list header of `b` with the given face and vertex
// offsets (flags 0x01/0x02 are set by the caller in `flags`).
void prl_block_write_header(uint8_t *rec, const PrimitiveBlock *b, uint32_t length,
                            uint16_t flags, uint32_t face_field, uint32_t vertex_field);

// Reads a list-form block record of `avail` bytes into `out`, pointing into
// the record. Returns 0, or -1 when the counts or offsets do not fit the
// record or the arrays are not 4-byte aligned (the caller then copies).
int prl_block_parse(const uint8_t *rec, uint32_t avail, PrimitiveBlock *out);
