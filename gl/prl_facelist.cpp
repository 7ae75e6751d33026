// The pending face list of an open display list: triangles from consecutive
// glBegin/glEnd pairs with one attribute mask are pooled with vertex
// sharing, attributes equal on every vertex are moved out into one state
// record, and the list is written as one FACES block.

#include <cmath>
#include <cstring>
#include <vector>

#include "prl_local.h"

namespace {

struct PrlAttrSpan {
  uint32_t bit;
  int word;
  int count;
};

// Attributes in packed order, with their place in GlVertex.
const PrlAttrSpan prl_packed_attrs[] = {
    {PRL_ATTR_NORMAL, PRL_VO_NORMAL, 3},     {PRL_ATTR_TEX0, PRL_VO_TEX0, 2},
    {PRL_ATTR_TEX1, PRL_VO_TEX1, 2},         {PRL_ATTR_COLOR, PRL_VO_COLOR, 4},
    {PRL_ATTR_AMBIENT, PRL_VO_AMBIENT, 4},   {PRL_ATTR_DIFFUSE, PRL_VO_DIFFUSE, 4},
    {PRL_ATTR_SPECULAR, PRL_VO_SPECULAR, 4}, {PRL_ATTR_EMISSION, PRL_VO_EMISSION, 4},
    {PRL_ATTR_SHININESS, PRL_VO_SHININESS, 1},
};

bool words_equal(const float *a, const float *b, int n) {
  for (int i = 0; i < n; i++)
    if (a[i] != b[i]) return false;
  return true;
}

uint32_t hash_words(uint32_t h, const float *w, int n);

uint32_t vertex_hash(const GlVertex &v, uint32_t mask) {
  uint32_t h = hash_words(0x811C9DC5u, v.v, 3);
  for (const PrlAttrSpan &s : prl_packed_attrs)
    if (mask & s.bit) h = hash_words(h, v.v + s.word, s.count);
  return h ^ (h >> 15);
}

bool vertex_equal(const GlVertex &a, const GlVertex &b, uint32_t mask) {
  if (!words_equal(a.v, b.v, 3)) return false;
  for (const PrlAttrSpan &s : prl_packed_attrs)
    if ((mask & s.bit) && !words_equal(a.v + s.word, b.v + s.word, s.count)) return false;
  return true;
}

// Hash index over the pending pool, so vertex sharing costs one probe
// instead of a search of the whole pool. The hash reads the same words the
// comparison does, with -0.0 folded onto 0.0 (they compare equal), and the
// lookup answers the first pool vertex that compares equal, exactly as the
// search would: lists come out byte-identical either way. A NaN never
// compares equal, so such a vertex is always appended.
struct PrlPoolHash {
  GlContext *owner;
  uint32_t mask;
  int count;        // pool vertices entered
  int size;         // buckets, a power of two
  int *head;        // bucket -> last entered pool index, -1 empty
  int *next;        // pool index -> previous index in its bucket
  int next_cap;
};

PrlPoolHash prl_pool_hash;

uint32_t hash_words(uint32_t h, const float *w, int n) {
  for (int i = 0; i < n; i++) {
    float f = w[i] + 0.0f;  // -0.0 + 0.0 is +0.0
    uint32_t u;
    memcpy(&u, &f, 4);
    h = (h ^ u) * 0x01000193u;
  }
  return h;
}

uint32_t vertex_hash(const GlVertex &v, uint32_t mask);

void pool_hash_enter(PrlPoolHash *ph, const GlVertex *pool, int i) {
  uint32_t b = vertex_hash(pool[i], ph->mask) & uint32_t(ph->size - 1);
  ph->next[i] = ph->head[b];
  ph->head[b] = i;
}

// Brings the index in step with the current context's pool: rebuilt when
// the pool was emptied, belongs to another context or another mask, grown
// when it passes half full.
void pool_hash_sync(GlContext *gc, uint32_t mask, int room) {
  PrlPoolHash *ph = &prl_pool_hash;
  bool rebuild = ph->owner != gc || ph->mask != mask || ph->count > gc->pool_count;
  int want = ph->size ? ph->size : 256;
  while (want < 2 * (gc->pool_count + room)) want *= 2;
  if (want != ph->size) {
    ph->head = (int *)R_realloc(ph->head, sizeof(int) * size_t(want));
    ph->size = want;
    rebuild = true;
  }
  if (ph->next_cap < gc->pool_cap + room) {
    ph->next_cap = gc->pool_cap + room + 128;
    ph->next = (int *)R_realloc(ph->next, sizeof(int) * size_t(ph->next_cap));
  }
  if (rebuild) {
    memset(ph->head, 0xFF, sizeof(int) * size_t(ph->size));
    ph->owner = gc;
    ph->mask = mask;
    ph->count = 0;
  }
  for (; ph->count < gc->pool_count; ph->count++) pool_hash_enter(ph, gc->pool, ph->count);
}

}  // namespace

// The list-recording copy of a static-attribute candidate.
const float *prl_list_shadow_of(GlContext *gc, uint32_t bit) {
  PrlListShadow *s = &gc->dlos;
  switch (bit) {
    case PRL_ATTR_NORMAL: return s->normal;
    case PRL_ATTR_COLOR: return s->color;
    case PRL_ATTR_AMBIENT: return s->material.ambient;
    case PRL_ATTR_DIFFUSE: return s->material.diffuse;
    case PRL_ATTR_SPECULAR: return s->material.specular;
    case PRL_ATTR_EMISSION: return s->material.emission;
    default: return &s->material.shininess;
  }
}

namespace {

template <typename T>
void grow(T **arr, int *cap, int needed, int extra) {
  if (needed <= *cap) return;
  int n = needed + extra;
  *arr = (T *)R_realloc(*arr, sizeof(T) * size_t(n));
  memset(*arr + *cap, 0, sizeof(T) * size_t(n - *cap));
  *cap = n;
}

void material_record(GLenum pname, const float *v, int count) {
  uint8_t b[24];
  float w[4] = {0, 0, 0, 0};
  memcpy(w, v, sizeof(float) * count);
  prl_put_u32(b, GL_FRONT_AND_BACK);
  prl_put_u32(b + 4, pname);
  for (int i = 0; i < 4; i++) prl_put_f32(b + 8 + 4 * i, w[i]);
  prl_list_add_record(RXK_PRL_OP_glMaterialfv, b, 24, nullptr, 0, 0);
}

void float_record(uint32_t op, const float *v, int count) {
  uint8_t b[16];
  for (int i = 0; i < count; i++) prl_put_f32(b + 4 * i, v[i]);
  prl_list_add_record(op, b, uint32_t(4 * count), nullptr, 0, 0);
}

}  // namespace

int prl_pool_index_off;

void RXP_prl_compute_plane_tri(const float *p1, const float *p2, const float *p3, float *plane) {
  float ax = p2[0] - p1[0], ay = p2[1] - p1[1], az = p2[2] - p1[2];
  float bx = p3[0] - p2[0], by = p3[1] - p2[1], bz = p3[2] - p2[2];
  float nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
  if (nx == 0 && ny == 0 && nz == 0) {
    plane[0] = plane[1] = plane[2] = plane[3] = 0;
    return;
  }
  float len = std::sqrt(nx * nx + ny * ny + nz * nz);
  nx /= len;
  ny /= len;
  nz /= len;
  plane[0] = nx;
  plane[1] = ny;
  plane[2] = nz;
  plane[3] = -(nx * p2[0] + ny * p2[1] + nz * p2[2]);
}

void RXP_prl_flush_update_list(uint32_t bits) {
  GlContext *gc = prlGc;
  uint32_t w = bits & gc->pending_update;
  if (!w) return;
  PrlListShadow *s = &gc->dlos;
  if (w & PRL_ATTR_NORMAL) float_record(RXK_PRL_OP_glNormal, s->normal, 3);
  if (w & PRL_ATTR_COLOR) float_record(RXK_PRL_OP_glColorfv, s->color, 4);
  bool both = (w & PRL_ATTR_AMBIENT) && (w & PRL_ATTR_DIFFUSE) &&
              words_equal(s->material.ambient, s->material.diffuse, 4);
  if (both) {
    material_record(GL_AMBIENT_AND_DIFFUSE, s->material.diffuse, 4);
  } else {
    if (w & PRL_ATTR_AMBIENT) material_record(GL_AMBIENT, s->material.ambient, 4);
    if (w & PRL_ATTR_DIFFUSE) material_record(GL_DIFFUSE, s->material.diffuse, 4);
  }
  if (w & PRL_ATTR_SPECULAR) material_record(GL_SPECULAR, s->material.specular, 4);
  if (w & PRL_ATTR_EMISSION) material_record(GL_EMISSION, s->material.emission, 4);
  if (w & PRL_ATTR_SHININESS) material_record(GL_SHININESS, &s->material.shininess, 1);
  gc->pending_update &= ~w;
}

void RXP_prl_flush_static_attrs(uint32_t bits) {
  GlContext *gc = prlGc;
  int saved = gc->pool_count;
  uint32_t cand = bits & gc->facelist_mask & ~gc->pooling_mask;
  uint32_t stat = 0;
  for (const PrlAttrSpan &s : prl_packed_attrs) {
    if (!(cand & s.bit) || (s.bit & (PRL_ATTR_TEX0 | PRL_ATTR_TEX1))) continue;
    const float *shadow = prl_list_shadow_of(gc, s.bit);
    bool same = true;
    for (int i = 0; i < saved && same; i++) same = words_equal(gc->pool[i].v + s.word, shadow, s.count);
    if (same) stat |= s.bit;
  }
  // Records written now must precede the face block, so the pool counts as
  // empty while they are appended.
  gc->pool_count = 0;
  if (stat) {
    gc->pending_update |= stat;
    gc->facelist_mask &= ~stat;
  }
  uint32_t flush = stat | (gc->pending_update & ~gc->facelist_mask);
  if (flush) RXP_prl_flush_update_list(flush);
  gc->pool_count = saved;
}

void RXP_prl_build_dl_faces(const GlVertex *tri) {
  GlContext *gc = prlGc;
  // Switches asked for since the open block's faces: where they change
  // what the list has set, the block is closed and they are recorded.
  if (gc->dlos.set.wants) {
    if (prl_list_switches_change()) {
      if (gc->pool_count > 0) RXP_prl_create_dl_faces();
      prl_list_write_switches();
    }
    gc->dlos.set.wants = 0;
  }
  uint32_t a = gc->attr_mask;
  // A colour or normal the open block has per vertex is these faces' too:
  // their vertices hold the one given before them.
  if (gc->pool_count > 0) a |= gc->facelist_mask & (PRL_ATTR_COLOR | PRL_ATTR_NORMAL);
  if (gc->pool_count > 0) {
    if (gc->face_idx_count == 3) RXP_prl_flush_static_attrs(~a);
    if (gc->facelist_mask != a) RXP_prl_create_dl_faces();
  }
  if (gc->pool_count == 0) gc->facelist_mask = a;
  grow(&gc->face_idx, &gc->face_idx_cap, gc->face_idx_count + 3, 128);
  bool share = !(a & PRL_ATTR_NO_SHARING);
  bool indexed = share && !prl_pool_index_off;
  PrlPoolHash *ph = &prl_pool_hash;
  if (indexed) pool_hash_sync(gc, a, 3);
  else ph->owner = nullptr;  // the pool grows behind the index's back
  for (int k = 0; k < 3; k++) {
    int found = -1;
    if (indexed) {
      uint32_t b = vertex_hash(tri[k], a) & uint32_t(ph->size - 1);
      // Chains run from the newest entry back: the last match is the first
      // equal vertex of the pool.
      for (int i = ph->head[b]; i >= 0; i = ph->next[i])
        if (vertex_equal(gc->pool[i], tri[k], a)) found = i;
    } else if (share) {
      for (int i = 0; i < gc->pool_count && found < 0; i++)
        if (vertex_equal(gc->pool[i], tri[k], a)) found = i;
    }
    if (found < 0) {
      grow(&gc->pool, &gc->pool_cap, gc->pool_count + 1, 128);
      gc->pool[gc->pool_count] = tri[k];
      found = gc->pool_count++;
      if (indexed) pool_hash_sync(gc, a, 3);
    }
    gc->face_idx[gc->face_idx_count++] = uint32_t(found);
  }
}

void RXP_prl_create_dl_faces() {
  GlContext *gc = prlGc;
  if (prl_list_open_name() == 0) return;
  // The faces were given under the switches the list had recorded: those
  // asked for since wait until the block is written.
  struct Hold {
    PrlListSet &k;
    explicit Hold(PrlListSet &set) : k(set) { k.hold++; }
    ~Hold() { k.hold--; }
  } hold(gc->dlos.set);
  RXP_prl_flush_static_attrs(PRL_ATTR_ALL);
  int nf = gc->face_idx_count / 3, nv = gc->pool_count;
  uint32_t m = gc->facelist_mask;
  // Faces with colours or material colours of their own change the
  // material where colour material is on.
  if (m & (PRL_ATTR_COLOR | PRL_ATTR_MATERIAL)) gc->dlos.set.material = 0;
  gc->face_idx_count = gc->pool_count = 0;
  gc->facelist_mask = 0;

  PrimitiveBlock b = {};
  b.type = PRL_BLOCK_FACES;
  b.face_count = nf;
  b.vertex_count = nv;
  uint16_t flags = PRL_BF_FACES_OFFSET | PRL_BF_VERTS_OFFSET;
  if (m & PRL_ATTR_TEX0) flags |= PRL_BF_TEX0;
  if (m & PRL_ATTR_TEX1) flags |= PRL_BF_TEX1;
  int16_t stride = 3;
  int16_t *offsets[] = {&b.off_normal, nullptr, nullptr, &b.off_color, &b.off_ambient,
                        &b.off_diffuse, &b.off_specular, &b.off_emission, &b.off_shininess};
  int k = 0;
  for (const PrlAttrSpan &s : prl_packed_attrs) {
    if (m & s.bit) {
      if (offsets[k])
        *offsets[k] = stride;
      else if (!b.off_tex)
        b.off_tex = stride;
      stride = int16_t(stride + s.count);
    }
    k++;
  }
  b.stride = stride;
  uint64_t fbytes = uint64_t(PRL_FACE_BYTES) * nf;
  uint64_t total = PRL_BLOCK_HEADER_BYTES + fbytes + 4ull * uint64_t(nv) * uint64_t(stride);
  if (total > PRL_LIST_MAX_BYTES) return prl_error(GL_OUT_OF_MEMORY, "zor_list", 500);
  uint8_t *rec = RXP_prl_display_list_alloc(uint32_t(total));
  if (!rec) return prl_error(GL_OUT_OF_MEMORY, "zor_list", 503);
  prl_block_write_header(rec, &b, uint32_t(total), flags, PRL_BLOCK_HEADER_BYTES,
                         uint32_t(PRL_BLOCK_HEADER_BYTES + fbytes));
  uint8_t *p = rec + PRL_BLOCK_HEADER_BYTES;
  for (int f = 0; f < nf; f++) {
    const uint32_t *idx = gc->face_idx + 3 * f;
    float plane[4];
    RXP_prl_compute_plane_tri(gc->pool[idx[0]].v, gc->pool[idx[1]].v, gc->pool[idx[2]].v, plane);
    for (int i = 0; i < 3; i++, p += 4) prl_put_u32(p, idx[i]);
    for (int i = 0; i < 4; i++, p += 4) prl_put_f32(p, plane[i]);
  }
  for (int v = 0; v < nv; v++) {
    const float *src = gc->pool[v].v;
    for (int i = 0; i < 3; i++, p += 4) prl_put_f32(p, src[i]);
    for (const PrlAttrSpan &s : prl_packed_attrs)
      if (m & s.bit)
        for (int i = 0; i < s.count; i++, p += 4) prl_put_f32(p, src[s.word + i]);
  }
}

void rxp_prl_add_list_block(uint32_t type, const PrimitiveBlock *block) {
  GlContext *gc = prlGc;
  if (prl_list_open_name() == 0) return;
  if (gc->pool_count > 0) RXP_prl_create_dl_faces();
  uint32_t carried = 0;
  if (block->off_normal > 0) carried |= PRL_ATTR_NORMAL;
  if (block->off_color > 0) carried |= PRL_ATTR_COLOR;
  if (block->off_ambient > 0) carried |= PRL_ATTR_AMBIENT;
  if (block->off_diffuse > 0) carried |= PRL_ATTR_DIFFUSE;
  if (block->off_specular > 0) carried |= PRL_ATTR_SPECULAR;
  if (block->off_emission > 0) carried |= PRL_ATTR_EMISSION;
  if (block->off_shininess > 0) carried |= PRL_ATTR_SHININESS;
  gc->pending_update &= ~carried;
  if (carried & ~PRL_ATTR_NORMAL) gc->dlos.set.material = 0;
  RXP_prl_flush_update_list(PRL_ATTR_ALL);
  if (block->record && block->type == type && block->length >= PRL_BLOCK_HEADER_BYTES) {
    // A block read from a list is in list form already, its arrays inside
    // its own length at offsets: the record is copied as it stands, so
    // that whatever lies at an offset of it lies at the same offset of the
    // copy.
    const uint32_t len = block->length;
    if (len > PRL_LIST_MAX_BYTES) return prl_error(GL_OUT_OF_MEMORY, "zor_list", 540);
    // Taken aside first: growing the open list may move what it points at.
    std::vector<uint8_t> bytes(block->record, block->record + len);
    uint8_t *rec = RXP_prl_display_list_alloc(len);
    if (!rec) return prl_error(GL_OUT_OF_MEMORY, "zor_list", 543);
    memcpy(rec, bytes.data(), len);
    prl_put_u32(rec, type);
    prl_put_u32(rec + 4, len);
    return;
  }
  int32_t nv = block->vertex_count > 0 && block->vertices ? block->vertex_count : 0;
  int32_t nf = type == PRL_BLOCK_FACES && block->face_count > 0 && block->faces ? block->face_count : 0;
  int32_t stride = block->stride > 0 ? block->stride : 0;
  uint64_t vbytes = 4ull * uint64_t(stride) * uint64_t(nv);
  uint64_t fbytes = uint64_t(PRL_FACE_BYTES) * uint64_t(nf);
  uint64_t total = PRL_BLOCK_HEADER_BYTES + vbytes + fbytes;
  if (total > PRL_LIST_MAX_BYTES) return prl_error(GL_OUT_OF_MEMORY, "zor_list", 540);
  uint8_t *rec = RXP_prl_display_list_alloc(uint32_t(total));
  if (!rec) return prl_error(GL_OUT_OF_MEMORY, "zor_list", 543);
  PrimitiveBlock b = *block;
  b.type = type;
  b.vertex_count = nv;
  b.face_count = nf;
  uint16_t flags = uint16_t(block->flags & (PRL_BF_TEX0 | PRL_BF_TEX1 | PRL_BF_TEX4));
  flags |= PRL_BF_VERTS_OFFSET;
  if (nf) flags |= PRL_BF_FACES_OFFSET;
  prl_block_write_header(rec, &b, uint32_t(total), flags, nf ? uint32_t(PRL_BLOCK_HEADER_BYTES + vbytes) : 0,
                         PRL_BLOCK_HEADER_BYTES);
  uint8_t *p = rec + PRL_BLOCK_HEADER_BYTES;
  for (uint64_t i = 0; i < uint64_t(stride) * uint64_t(nv); i++, p += 4) prl_put_f32(p, block->vertices[i]);
  for (int32_t f = 0; f < nf; f++) {
    for (int i = 0; i < 3; i++, p += 4) prl_put_u32(p, block->faces[f].idx[i]);
    for (int i = 0; i < 4; i++, p += 4) prl_put_f32(p, block->faces[f].plane[i]);
  }
}

void RXI_prl_dl_faces(const PrimitiveBlock *block) {
  GlContext *gc = prlGc;
  if (!gc) return;
  if (gc->compile_flag) rxp_prl_add_list_block(PRL_BLOCK_FACES, block);
  if (gc->execute_flag) RXP_prl_dl_faces(block);
}

void RXI_prl_dl_lines(const PrimitiveBlock *block) {
  GlContext *gc = prlGc;
  if (!gc) return;
  if (gc->compile_flag) rxp_prl_add_list_block(PRL_BLOCK_LINES, block);
  if (gc->execute_flag) RXP_prl_dl_lines(block, 1);
}

void RXI_prl_dl_points(const PrimitiveBlock *block) {
  GlContext *gc = prlGc;
  if (!gc) return;
  if (gc->compile_flag) rxp_prl_add_list_block(PRL_BLOCK_POINTS, block);
  if (gc->execute_flag) RXP_prl_dl_points(block);
}

void RXI_prl_set_clip_state(int state) {
  if (prlGc) prlGc->clip_state = state == 1 ? 0 : 1;
}
