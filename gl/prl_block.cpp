// The list form of primitive blocks: a 48-byte little-endian header whose
// array fields are offsets from the block start, written and read field by
// field.

#include "prl_local.h"

namespace {

struct PrlBlockField {
  uint32_t off;
  int16_t PrimitiveBlock::*member;
};

// The attribute offsets in header order.
const PrlBlockField prl_block_offsets[] = {
    {24, &PrimitiveBlock::off_pos},      {26, &PrimitiveBlock::off_normal},
    {28, &PrimitiveBlock::off_tex},      {30, &PrimitiveBlock::off_color},
    {32, &PrimitiveBlock::off_ambient},  {34, &PrimitiveBlock::off_diffuse},
    {36, &PrimitiveBlock::off_emission}, {38, &PrimitiveBlock::off_specular},
    {40, &PrimitiveBlock::off_shininess},
};

// Words an attribute occupies at its offset.
int prl_tex_words(uint16_t flags) {
  int per = (flags & PRL_BF_TEX4) ? 4 : 2;
  int sets = ((flags & PRL_BF_TEX0) ? 1 : 0) + ((flags & PRL_BF_TEX1) ? 1 : 0);
  return per * (sets ? sets : 1);
}

bool prl_fits(int off, int words, int stride) { return off <= 0 || off + words <= stride; }

}  // namespace

void prl_block_write_header(uint8_t *rec, const PrimitiveBlock *b, uint32_t length,
                            uint16_t flags, uint32_t face_field, uint32_t vertex_field) {
  prl_put_u32(rec + 0, b->type);
  prl_put_u32(rec + 4, length);
  prl_put_u32(rec + 8, uint32_t(b->face_count));
  prl_put_u32(rec + 12, face_field);
  prl_put_u32(rec + 16, uint32_t(b->vertex_count));
  prl_put_u16(rec + 20, flags);
  prl_put_u16(rec + 22, uint16_t(b->stride));
  for (const PrlBlockField &f : prl_block_offsets) prl_put_u16(rec + f.off, uint16_t(b->*f.member));
  prl_put_u16(rec + 42, 0);
  prl_put_u32(rec + 44, vertex_field);
}

int prl_block_parse(const uint8_t *rec, uint32_t avail, PrimitiveBlock *out) {
  if (avail < PRL_BLOCK_HEADER_BYTES) return -1;
  // The fields are checked from locals and written to the caller's block
  // one by one at the end: a local block copied out whole was read back in
  // wide pieces right after its narrow stores, which stalled every block of
  // every list replayed.
  uint32_t type = prl_get_u32(rec);
  int32_t face_count = int32_t(prl_get_u32(rec + 8));
  uint32_t face_field = prl_get_u32(rec + 12);
  int32_t vertex_count = int32_t(prl_get_u32(rec + 16));
  uint16_t flags = prl_get_u16(rec + 20);
  int16_t stride = int16_t(prl_get_u16(rec + 22));
  int16_t off[9];
  for (int i = 0; i < 9; i++) off[i] = int16_t(prl_get_u16(rec + prl_block_offsets[i].off));
  const int16_t off_pos = off[0], off_normal = off[1], off_tex = off[2], off_color = off[3],
                off_ambient = off[4], off_diffuse = off[5], off_emission = off[6],
                off_specular = off[7], off_shininess = off[8];
  uint32_t vertex_field = prl_get_u32(rec + 44);
  if (type < PRL_BLOCK_FACES || type > PRL_BLOCK_POINTS) return -1;
  if (face_count < 0 || vertex_count < 0 || stride < 0) return -1;
  if (type != PRL_BLOCK_FACES && face_count != 0) return -1;
  // In a list both arrays must be given as offsets inside the record.
  uint64_t vbytes = 4ull * uint64_t(stride) * uint64_t(vertex_count);
  uint64_t fbytes = uint64_t(PRL_FACE_BYTES) * uint64_t(face_count);
  if (vertex_count > 0) {
    if (!(flags & PRL_BF_VERTS_OFFSET) || (vertex_field & 3) || stride < 3) return -1;
    if (uint64_t(vertex_field) + vbytes > avail) return -1;
  }
  if (face_count > 0) {
    if (!(flags & PRL_BF_FACES_OFFSET) || (face_field & 3)) return -1;
    if (uint64_t(face_field) + fbytes > avail) return -1;
  }
  int ambient = off_ambient < 0 ? off_diffuse : off_ambient;
  if (off_pos != 0 || !prl_fits(off_normal, 3, stride) ||
      !prl_fits(off_tex, prl_tex_words(flags), stride) || !prl_fits(off_color, 4, stride) ||
      !prl_fits(ambient, 4, stride) || !prl_fits(off_diffuse, 4, stride) ||
      !prl_fits(off_emission, 4, stride) || !prl_fits(off_specular, 4, stride) ||
      !prl_fits(off_shininess, 1, stride))
    return -1;
  const float *vertices = vertex_count > 0 ? (const float *)(rec + vertex_field) : nullptr;
  const PrlFace *faces = face_count > 0 ? (const PrlFace *)(rec + face_field) : nullptr;
  // Indices are checked once here so that no renderer reads outside the
  // vertex array of a damaged record.
  // The largest index decides, found without a branch per index.
  uint32_t top = 0;
  for (int32_t i = 0; i < face_count; i++)
    for (uint32_t k : faces[i].idx) top = k > top ? k : top;
  if (face_count > 0 && top >= uint32_t(vertex_count)) return -1;
  out->type = type;
  out->length = prl_get_u32(rec + 4);
  out->face_count = face_count;
  out->faces = faces;
  out->vertex_count = vertex_count;
  out->flags = flags;
  out->stride = stride;
  for (int i = 0; i < 9; i++) out->*prl_block_offsets[i].member = off[i];
  out->vertices = vertices;
  // The record's own length bounds a copy of it; one that claims more
  // than was checked is not offered.
  out->record = out->length >= PRL_BLOCK_HEADER_BYTES && out->length <= avail ? rec : nullptr;
  return 0;
}

void prl_block_full_layout(PrimitiveBlock *b, uint32_t mask) {
  b->stride = PRL_VERTEX_WORDS;
  b->off_pos = 0;
  b->off_normal = (mask & PRL_ATTR_NORMAL) ? PRL_VO_NORMAL : 0;
  // A lone second set is read from its own words.
  b->off_tex = (mask & PRL_ATTR_TEX0) ? PRL_VO_TEX0 : (mask & PRL_ATTR_TEX1) ? PRL_VO_TEX1 : 0;
  b->off_color = (mask & PRL_ATTR_COLOR) ? PRL_VO_COLOR : 0;
  b->off_ambient = (mask & PRL_ATTR_AMBIENT) ? PRL_VO_AMBIENT : 0;
  b->off_diffuse = (mask & PRL_ATTR_DIFFUSE) ? PRL_VO_DIFFUSE : 0;
  b->off_specular = (mask & PRL_ATTR_SPECULAR) ? PRL_VO_SPECULAR : 0;
  b->off_emission = (mask & PRL_ATTR_EMISSION) ? PRL_VO_EMISSION : 0;
  b->off_shininess = (mask & PRL_ATTR_SHININESS) ? PRL_VO_SHININESS : 0;
}

uint16_t prl_block_full_tex_flags(uint32_t mask) {
  uint16_t f = 0;
  if (mask & PRL_ATTR_TEX0) f |= PRL_BF_TEX0;
  if (mask & PRL_ATTR_TEX1) f |= PRL_BF_TEX1;
  return f ? uint16_t(f | PRL_BF_TEX4) : 0;
}

void prl_list_store_vertex_block(uint32_t type, const GlVertex *v, int count, uint32_t mask) {
  if (prl_list_open_name() == 0) return;
  uint64_t total = PRL_BLOCK_HEADER_BYTES + uint64_t(sizeof(GlVertex)) * uint64_t(count);
  if (total > PRL_LIST_MAX_BYTES) return prl_error(GL_OUT_OF_MEMORY, "zor_list", 400);
  uint8_t *rec = RXP_prl_display_list_alloc(uint32_t(total));
  if (!rec) return prl_error(GL_OUT_OF_MEMORY, "zor_list", 403);
  PrimitiveBlock b = {};
  b.type = type;
  b.vertex_count = count;
  prl_block_full_layout(&b, mask);
  prl_block_write_header(rec, &b, uint32_t(total),
                         uint16_t(PRL_BF_VERTS_OFFSET | prl_block_full_tex_flags(mask)), 0,
                         PRL_BLOCK_HEADER_BYTES);
  uint8_t *p = rec + PRL_BLOCK_HEADER_BYTES;
  for (int i = 0; i < count; i++)
    for (int w = 0; w < PRL_VERTEX_WORDS; w++, p += 4) prl_put_f32(p, v[i].v[w]);
}
