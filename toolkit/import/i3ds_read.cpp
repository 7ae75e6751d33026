// The 3D Studio chunk walk: the file layer (plain or scrambled through the
// toolkit's binary reader), the chunk table and the handlers of the editor
// data (materials, named objects and their meshes).
//
// Every length, count and index from the file is checked against the chunk
// that holds it before anything is read or allocated: a handler never reads
// past its chunk, a child never reaches past its container, and a mesh never
// names a vertex or face it does not have.

#include <cmath>
#include <cstring>
#include <sys/stat.h>

#include "i3ds_local.h"

namespace {

constexpr float I3DS_COLOUR_SCALE = 0.00392156862745098f;

void i3ds_error(I3dsState *s, const char *what, uint32_t id) {
  R_msg_print_flags(s->messages, R_MSG_SEV_ERROR, 0, R_MSG_FLAG_SUPPRESS_PREFIX,
                    "%s3ds chunk 0x%04X: %s\n", R_msg_inq_prefix(), unsigned(id), what);
}

void i3ds_seek(I3dsState *s, int64_t position) {
  fseek(s->reader.stream, long(position), SEEK_SET);
  s->reader.position = int(position);
  s->reader.failed = 0;
}

// The end of the chunk a handler reads, and its id for messages.
struct I3dsSpan {
  int64_t end;
  uint16_t id;
};
I3dsSpan i3ds_span;

bool i3ds_fits(I3dsState *s, int64_t bytes) {
  if (bytes < 0 || s->reader.position + bytes > i3ds_span.end) {
    i3ds_error(s, "data runs past the end of the chunk", i3ds_span.id);
    return false;
  }
  return true;
}

int rd_u16(I3dsState *s, uint16_t *v) {
  int16_t x = 0;
  if (!i3ds_fits(s, 2) || R_bin_read_short(&s->reader, &x) != 0) return -1;
  *v = uint16_t(x);
  return 0;
}

int rd_u32(I3dsState *s, uint32_t *v) {
  uint8_t b[4];
  if (!i3ds_fits(s, 4) || R_bin_read_bytes(&s->reader, b, 4) != 0) return -1;
  *v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  return 0;
}

int rd_f32(I3dsState *s, float *v) {
  if (!i3ds_fits(s, 4) || R_bin_read_float(&s->reader, v) != 0) return -1;
  return 0;
}

int rd_floats(I3dsState *s, float *v, int n) {
  for (int i = 0; i < n; i++)
    if (rd_f32(s, &v[i]) != 0) return -1;
  return 0;
}

// A NUL-terminated string of at most n bytes, within the chunk.
int rd_str(I3dsState *s, char *buffer, int n) {
  int64_t left = i3ds_span.end - s->reader.position;
  int limit = left < n ? int(left) : n;
  if (limit < 1) return i3ds_fits(s, 1) ? 0 : -1;
  if (R_bin_read_string(&s->reader, buffer, limit) != 0) return -1;
  return 0;
}

}  // namespace

int64_t i3ds_chunk_left(const I3dsState *s) { return i3ds_span.end - s->reader.position; }

// Key-frame handlers read through the same checked readers.
int i3ds_rd_u16(I3dsState *s, uint16_t *v) { return rd_u16(s, v); }
int i3ds_rd_u32(I3dsState *s, uint32_t *v) { return rd_u32(s, v); }
int i3ds_rd_f32(I3dsState *s, float *v) { return rd_f32(s, v); }
int i3ds_rd_str(I3dsState *s, char *b, int n) { return rd_str(s, b, n); }
void i3ds_report(I3dsState *s, const char *what) { i3ds_error(s, what, i3ds_span.id); }

namespace {

// ------------------------------------------------------------- materials

int h_material(I3dsState *s, const I3dsChunk *) {
  I3dsMaterial *m = static_cast<I3dsMaterial *>(R_calloc(1, sizeof(I3dsMaterial)));
  m->alpha = 1.0f;
  m->next = s->materials;
  s->materials = m;
  return 0;
}

int h_material_name(I3dsState *s, const I3dsChunk *) {
  char name[128];
  if (rd_str(s, name, sizeof name) != 0) return -1;
  I3dsMaterial *m = s->materials;
  // A longer name is cut to fit; material groups compare the same cut.
  i3ds_copy(m->name, sizeof m->name, name);
  if (s->mtl_retain && RX_mtl_create(&m->mtl) == 0) RX_mtl_set_name(m->mtl, m->name);
  return 0;
}

typedef int (*I3dsMtlSetFn)(RX_Mtl *, const float *);

int i3ds_colour(I3dsState *s, uint16_t *kept, I3dsMtlSetFn set) {
  uint8_t rgb[3];
  for (uint8_t &c : rgb)
    if (!i3ds_fits(s, 1) || R_bin_read_byte(&s->reader, &c) != 0) return -1;
  I3dsMaterial *m = s->materials;
  if (s->mtl_retain) {
    float c[4] = {rgb[0] * I3DS_COLOUR_SCALE, rgb[1] * I3DS_COLOUR_SCALE, rgb[2] * I3DS_COLOUR_SCALE,
                  1.0f};
    if (m->mtl) set(m->mtl, c);
  } else {
    for (int i = 0; i < 3; i++) kept[i] = rgb[i];
  }
  return 0;
}

// The float form of a colour (0..1 per component) that some writers use
// instead of bytes: read as the byte form it stands for.
int i3ds_colour_f(I3dsState *s, uint16_t *kept, I3dsMtlSetFn set) {
  float f[3];
  if (rd_floats(s, f, 3) != 0) return -1;
  I3dsMaterial *m = s->materials;
  uint16_t b[3];
  for (int i = 0; i < 3; i++) {
    float c = f[i] != f[i] ? 0.0f : f[i] < 0 ? 0.0f : f[i] > 1 ? 1.0f : f[i];
    b[i] = uint16_t(lrintf(c * 255.0f));
  }
  if (s->mtl_retain) {
    float c[4] = {b[0] * I3DS_COLOUR_SCALE, b[1] * I3DS_COLOUR_SCALE, b[2] * I3DS_COLOUR_SCALE, 1.0f};
    if (m->mtl) set(m->mtl, c);
  } else {
    for (int i = 0; i < 3; i++) kept[i] = b[i];
  }
  return 0;
}

int h_diffuse_f(I3dsState *s, const I3dsChunk *) {
  return i3ds_colour_f(s, s->materials->diffuse, RX_mtl_set_diffuse);
}
int h_ambient_f(I3dsState *s, const I3dsChunk *) {
  return i3ds_colour_f(s, s->materials->ambient, RX_mtl_set_ambient);
}
int h_specular_f(I3dsState *s, const I3dsChunk *) {
  return i3ds_colour_f(s, s->materials->specular, RX_mtl_set_specular);
}

// A percentage as a float, the form some writers use instead of 16 bits.
int rd_percent_f(I3dsState *s, float *v) {
  if (rd_f32(s, v) != 0) return -1;
  if (*v != *v) *v = 0.0f;
  return 0;
}

int h_shininess_f(I3dsState *s, const I3dsChunk *) {
  float p;
  if (rd_percent_f(s, &p) != 0) return -1;
  I3dsMaterial *m = s->materials;
  if (s->mtl_retain) {
    if (m->mtl) RX_mtl_set_shininess(m->mtl, p * 0.01f);
  } else {
    m->shininess = p * 0.01f;
  }
  return 0;
}

// Writers of the float form store the transparency as a fraction (assimp
// writes 0.5 for half transparent and reads it back so); a value above 1
// can only be a percentage.
int h_transparency_f(I3dsState *s, const I3dsChunk *) {
  float p;
  if (rd_percent_f(s, &p) != 0) return -1;
  if (p > 1.0f) p *= 0.01f;
  s->materials->alpha = 1.0f - (p < 0.0f ? 0.0f : p > 1.0f ? 1.0f : p);
  return 0;
}

int h_diffuse(I3dsState *s, const I3dsChunk *) {
  return i3ds_colour(s, s->materials->diffuse, RX_mtl_set_diffuse);
}
int h_ambient(I3dsState *s, const I3dsChunk *) {
  return i3ds_colour(s, s->materials->ambient, RX_mtl_set_ambient);
}
int h_specular(I3dsState *s, const I3dsChunk *) {
  return i3ds_colour(s, s->materials->specular, RX_mtl_set_specular);
}

int h_shininess(I3dsState *s, const I3dsChunk *) {
  uint16_t p;
  if (rd_u16(s, &p) != 0) return -1;
  float v = int16_t(p) * 0.01f;
  I3dsMaterial *m = s->materials;
  if (s->mtl_retain) {
    if (m->mtl) RX_mtl_set_shininess(m->mtl, v);
  } else {
    m->shininess = v;
  }
  return 0;
}

int h_transparency(I3dsState *s, const I3dsChunk *) {
  uint16_t p;
  if (rd_u16(s, &p) != 0) return -1;
  s->materials->alpha = 1.0f - int16_t(p) * 0.01f;
  return 0;
}

int h_two_sided(I3dsState *s, const I3dsChunk *) {
  s->materials->two_sided = 1;
  return 0;
}

int h_tex_file(I3dsState *s, const I3dsChunk *) {
  return rd_str(s, s->materials->texture, I3DS_FILE_NAME);
}
int h_tex_tiling(I3dsState *s, const I3dsChunk *) { return rd_u16(s, &s->materials->tiling); }
int h_tex_uscale(I3dsState *s, const I3dsChunk *) { return rd_f32(s, &s->materials->u_scale); }
int h_tex_vscale(I3dsState *s, const I3dsChunk *) { return rd_f32(s, &s->materials->v_scale); }
int h_tex_uoffset(I3dsState *s, const I3dsChunk *) { return rd_f32(s, &s->materials->u_offset); }
int h_tex_voffset(I3dsState *s, const I3dsChunk *) { return rd_f32(s, &s->materials->v_offset); }
int h_opa_file(I3dsState *s, const I3dsChunk *) {
  return rd_str(s, s->materials->opacity, I3DS_FILE_NAME);
}
int h_opa_tiling(I3dsState *s, const I3dsChunk *) {
  return rd_u16(s, &s->materials->opacity_tiling);
}

// ---------------------------------------------------------------- editor

int h_skip4(I3dsState *s, const I3dsChunk *) {
  uint32_t v;
  return rd_u32(s, &v);
}

int h_skip8(I3dsState *s, const I3dsChunk *) {
  uint32_t v;
  return rd_u32(s, &v) != 0 || rd_u32(s, &v) != 0 ? -1 : 0;
}

int h_master_scale(I3dsState *s, const I3dsChunk *) { return rd_f32(s, &s->master_scale); }

// ---------------------------------------------------------- named objects

int h_object(I3dsState *s, const I3dsChunk *) {
  I3dsObject *o = static_cast<I3dsObject *>(R_calloc(1, sizeof(I3dsObject)));
  o->kind = I3DS_KIND_CAMERA;
  o->next = s->objects;
  s->objects = o;
  return rd_str(s, o->name, I3DS_OBJ_NAME);
}

int h_camera(I3dsState *s, const I3dsChunk *) {
  float v[8];
  if (rd_floats(s, v, 8) != 0) return -1;
  memcpy(s->objects->origin, v, sizeof(float) * 3);
  s->objects->kind = I3DS_KIND_CAMERA;
  return 0;
}

int h_light(I3dsState *s, const I3dsChunk *) {
  if (rd_floats(s, s->objects->origin, 3) != 0) return -1;
  s->objects->kind = I3DS_KIND_LIGHT;
  return 0;
}

int h_mesh(I3dsState *s, const I3dsChunk *) {
  s->objects->kind = I3DS_KIND_MESH;
  return 0;
}

int h_vertices(I3dsState *s, const I3dsChunk *) {
  uint16_t n;
  if (rd_u16(s, &n) != 0 || !i3ds_fits(s, int64_t(n) * 12)) return -1;
  I3dsObject *o = s->objects;
  if (o->face_count > 0) {
    i3ds_report(s, "vertices come after the faces that use them");
    return -1;
  }
  R_free(o->vertices);
  o->vertices = static_cast<I3dsVertex *>(R_calloc(n ? n : 1, sizeof(I3dsVertex)));
  o->vertex_count = n;
  for (int i = 0; i < n; i++)
    if (rd_floats(s, o->vertices[i].pos, 3) != 0) return -1;
  return 0;
}

int h_texcoords(I3dsState *s, const I3dsChunk *) {
  uint16_t n;
  if (rd_u16(s, &n) != 0 || !i3ds_fits(s, int64_t(n) * 8)) return -1;
  I3dsObject *o = s->objects;
  if (n > o->vertex_count) {
    i3ds_report(s, "more texture coordinates than vertices");
    return -1;
  }
  for (int i = 0; i < n; i++)
    if (rd_floats(s, o->vertices[i].uv, 2) != 0) return -1;
  return 0;
}

int h_mapping(I3dsState *s, const I3dsChunk *) {
  I3dsObject *o = s->objects;
  float v[21];
  if (rd_u16(s, &o->map_type) != 0 || rd_floats(s, v, 21) != 0) return -1;
  o->has_mapping = 1;
  for (int i = 2; i < 5; i++)
    if (v[i] > o->map_extent) o->map_extent = v[i];
  return 0;
}

int h_faces(I3dsState *s, const I3dsChunk *) {
  uint16_t n;
  if (rd_u16(s, &n) != 0 || !i3ds_fits(s, int64_t(n) * 8)) return -1;
  I3dsObject *o = s->objects;
  R_free(o->faces);
  o->faces = static_cast<I3dsFace *>(R_calloc(n ? n : 1, sizeof(I3dsFace)));
  o->face_count = n;
  for (int i = 0; i < n; i++) {
    uint16_t flags;
    I3dsFace *f = &o->faces[i];
    if (rd_u16(s, &f->v[0]) != 0 || rd_u16(s, &f->v[1]) != 0 || rd_u16(s, &f->v[2]) != 0 ||
        rd_u16(s, &flags) != 0)
      return -1;
    for (uint16_t v : f->v) {
      if (v >= o->vertex_count) {
        i3ds_report(s, "a face names a vertex the mesh does not have");
        return -1;
      }
    }
  }
  return 0;
}

int h_smoothing(I3dsState *s, const I3dsChunk *) {
  I3dsObject *o = s->objects;
  if (!i3ds_fits(s, int64_t(o->face_count) * 4)) return -1;
  for (int i = 0; i < o->face_count; i++)
    if (rd_u32(s, &o->faces[i].smoothing) != 0) return -1;
  return 0;
}

int h_material_group(I3dsState *s, const I3dsChunk *) {
  char name[I3DS_OBJ_NAME];
  uint16_t n;
  if (rd_str(s, name, sizeof name) != 0 || rd_u16(s, &n) != 0 || !i3ds_fits(s, int64_t(n) * 2))
    return -1;
  I3dsMaterial *m = s->materials;
  while (m && strcmp(m->name, name) != 0) m = m->next;
  I3dsObject *o = s->objects;
  for (int i = 0; i < n; i++) {
    uint16_t f;
    if (rd_u16(s, &f) != 0) return -1;
    if (f >= o->face_count) {
      i3ds_report(s, "a material group names a face the mesh does not have");
      return -1;
    }
    o->faces[f].material = m;
  }
  return 0;
}

int h_axes(I3dsState *s, const I3dsChunk *) { return rd_floats(s, s->objects->axes, 12); }

struct I3dsRow {
  uint16_t parent, id;
  I3dsHandler handler;
};

const I3dsRow IMP3DS_CHUNK_TABLE[] = {
    {0x4D4D, 0x3D3D, nullptr},
    {0x3D3D, 0x3D3E, h_skip4},
    {0x3D3D, 0x0100, h_master_scale},
    {0x3D3D, 0xAFFF, h_material},
    {0xAFFF, 0xA000, h_material_name},
    {0xAFFF, 0xA020, nullptr},
    {0xA020, 0x0011, h_diffuse},
    {0xAFFF, 0xA010, nullptr},
    {0xA010, 0x0011, h_ambient},
    {0xAFFF, 0xA030, nullptr},
    {0xA030, 0x0011, h_specular},
    {0xAFFF, 0xA040, nullptr},
    {0xA040, 0x0030, h_shininess},
    {0xAFFF, 0xA050, nullptr},
    {0xA050, 0x0030, h_transparency},
    {0xAFFF, 0xA081, h_two_sided},
    {0xAFFF, 0xA200, nullptr},
    {0xA200, 0xA300, h_tex_file},
    {0xA200, 0xA351, h_tex_tiling},
    {0xA200, 0xA354, h_tex_uscale},
    {0xA200, 0xA356, h_tex_vscale},
    {0xA200, 0xA358, h_tex_uoffset},
    {0xA200, 0xA35A, h_tex_voffset},
    {0xAFFF, 0xA210, nullptr},
    {0xA210, 0xA300, h_opa_file},
    {0xA210, 0xA351, h_opa_tiling},
    {0x3D3D, 0x4000, h_object},
    {0x4000, 0x4700, h_camera},
    {0x4000, 0x4600, h_light},
    {0x4000, 0x4100, h_mesh},
    {0x4100, 0x4000, h_object},
    {0x4100, 0x4110, h_vertices},
    {0x4100, 0x4140, h_texcoords},
    {0x4100, 0x4170, h_mapping},
    {0x4100, 0x4120, h_faces},
    {0x4100, 0x4150, h_smoothing},
    {0x4100, 0x4130, h_material_group},
    {0x4100, 0x4160, h_axes},
    {0x4100, 0x4165, nullptr},
    {0x4D4D, 0xB000, nullptr},
    {0xB000, 0xB008, h_skip8},
    {0xB000, 0xB002, nullptr},
    {0xB002, 0xB010, imp3dsReadNodeHeader},
    {0xB002, 0xB011, imp3dsReadInstanceName},
    {0xB002, 0xB013, imp3dsReadPivot},
    {0xB002, 0xB014, nullptr},
    {0xB002, 0xB020, imp3dsReadPositionTrack},
    {0xB002, 0xB021, imp3dsReadRotationTrack},
    {0xB002, 0xB022, imp3dsReadScaleTrack},
    {0xB000, 0xB003, nullptr},
    {0xB003, 0xB010, imp3dsReadNodeHeader},
    {0xB003, 0xB020, imp3dsReadPositionTrack},
    {0xB003, 0xB023, nullptr},
    {0xB003, 0xB024, nullptr},
    {0xB000, 0xB004, nullptr},
    {0xB004, 0xB010, imp3dsReadNodeHeader},
    {0xB004, 0xB020, imp3dsReadPositionTrack},
    {0xB000, 0xB005, nullptr},
    {0xB005, 0xB010, imp3dsReadNodeHeader},
    {0xB005, 0xB020, imp3dsReadPositionTrack},
    {0xB000, 0xB007, nullptr},
    {0xB007, 0xB010, imp3dsReadNodeHeader},
    {0xB007, 0xB020, imp3dsReadPositionTrack},
    {0xB000, 0xB006, nullptr},
    {0xB006, 0xB010, imp3dsReadNodeHeader},
    {0xB006, 0xB020, imp3dsReadPositionTrack},
    // Colours and percentages in float form, as other writers store them.
    {0xA020, 0x0010, h_diffuse_f},
    {0xA010, 0x0010, h_ambient_f},
    {0xA030, 0x0010, h_specular_f},
    {0xA040, 0x0031, h_shininess_f},
    {0xA050, 0x0031, h_transparency_f},
    // Material and smoothing groups as the face list's own sub-chunks, where
    // the common writers put them (after the faces they name).
    {0x4120, 0x4130, h_material_group},
    {0x4120, 0x4150, h_smoothing},
    // Node ids, which lib3ds writes before each node header and which the
    // parent fields then name.
    {0xB002, 0xB030, i3ds_read_node_id},
    {0xB003, 0xB030, i3ds_read_node_id},
    {0xB004, 0xB030, i3ds_read_node_id},
    {0xB005, 0xB030, i3ds_read_node_id},
    {0xB006, 0xB030, i3ds_read_node_id},
    {0xB007, 0xB030, i3ds_read_node_id},
    {0, 0, nullptr},
};
static_assert(sizeof IMP3DS_CHUNK_TABLE / sizeof IMP3DS_CHUNK_TABLE[0] == 80);

bool i3ds_is_container(uint16_t id) {
  for (const I3dsRow *r = IMP3DS_CHUNK_TABLE; r->parent || r->id; r++)
    if (r->parent == id) return true;
  return false;
}

I3dsHandler i3ds_find_handler(uint16_t parent, uint16_t id) {
  for (const I3dsRow *r = IMP3DS_CHUNK_TABLE; r->parent || r->id; r++)
    if (r->parent == parent && r->id == id && r->handler) return r->handler;
  return nullptr;
}

// A container is known by its id wherever it stands, so a material or mesh
// block may turn up where no material or object has been started: its
// fields then have nowhere to go and the chunk is skipped.
bool i3ds_handler_ready(const I3dsState *s, uint16_t parent) {
  static const uint16_t material_parents[] = {0xAFFF, 0xA020, 0xA010, 0xA030,
                                              0xA040, 0xA050, 0xA200, 0xA210};
  for (uint16_t p : material_parents)
    if (p == parent) return s->materials != nullptr;
  if (parent == 0x4000 || parent == 0x4100 || parent == 0x4120) return s->objects != nullptr;
  return true;
}

// One chunk and, for a container, its children; limit is the end of the
// enclosing container (the file size at the top).
int i3ds_walk(I3dsState *s, uint16_t parent, int64_t limit) {
  if (s->reader.position >= s->file_size) return -1;
  if (s->walk_depth >= I3DS_WALK_DEPTH_MAX) {
    i3ds_error(s, "chunks nest too deeply", parent);
    return -1;
  }
  I3dsChunk c;
  if (imp3dsReadChunkHeader(s, &c) != 0) {
    // Only the first header may be cut short: the model is then empty.
    if (s->walk_depth == 0) return 0;
    i3ds_error(s, "chunk header cut short", parent);
    return -1;
  }
  if (c.position + 6 > limit ||
      (c.length != 0 && (c.length < 6 || c.position + int64_t(c.length) > limit))) {
    i3ds_error(s, "chunk length does not fit its container", c.id);
    return -1;
  }
  int64_t end = c.length ? c.position + int64_t(c.length) : limit;
  I3dsHandler handler = i3ds_find_handler(parent, c.id);
  if (handler && !i3ds_handler_ready(s, parent)) handler = nullptr;
  if (handler) {
    I3dsSpan saved = i3ds_span;
    i3ds_span = {end, c.id};
    int rc = handler(s, &c);
    i3ds_span = saved;
    if (rc != 0) return -1;
  }
  if (i3ds_is_container(c.id)) {
    // A container of length 0 takes the one chunk after its header; else
    // its children are what lies between its fields and its end (none for
    // a face list without groups).
    int64_t child_end = c.position + int64_t(c.length);
    s->walk_depth++;
    int rc = 0;
    if (c.length == 0) rc = i3ds_walk(s, c.id, end);
    while (rc == 0 && s->reader.position < child_end) rc = i3ds_walk(s, c.id, end);
    s->walk_depth--;
    return rc;
  }
  // A handled chunk may hold more than its handler reads (sub-chunks of a
  // camera or light, fields of later versions): go on after its end rather
  // than read its tail as chunks.
  if (c.length != 0 && s->reader.position != c.position + int64_t(c.length))
    i3ds_seek(s, c.position + int64_t(c.length));
  return 0;
}

}  // namespace

int imp3dsReadChunkHeader(I3dsState *s, I3dsChunk *c) {
  c->position = s->reader.position;
  int16_t id = 0;
  int32_t length = 0;
  bool cut = R_bin_read_short(&s->reader, &id) != 0 || R_bin_read_int(&s->reader, &length) != 0;
  c->id = uint16_t(id);
  c->length = uint32_t(length);
  return cut ? -1 : 0;
}

int imp3dsReadChunks(I3dsState *s, uint16_t parent) {
  return i3ds_walk(s, parent, s->file_size);
}

int imp3dsOpenFile(I3dsState *s) {
  FILE *fp = fopen(s->reader.path, "rb");
  if (!fp) {
    R_msg_print_flags(s->messages, R_MSG_SEV_ERROR, 0, R_MSG_FLAG_SUPPRESS_PREFIX,
                      "%sUnable to open file '%s'", R_msg_inq_prefix(), s->reader.path);
    return -1;
  }
  struct stat st;
  if (fstat(fileno(fp), &st) != 0 || st.st_size > int64_t(0x7fffffff)) {
    fclose(fp);
    return -1;
  }
  s->file_size = st.st_size;
  s->reader.stream = fp;
  int header = R_bin_open(&s->reader);
  if (header < 0) {
    // Fewer than 4 bytes: the walk finds nothing; a broken scrambled
    // header is an error of its own.
    if (s->file_size >= 4) return -1;
    i3ds_seek(s, 0);
    s->reader.position = int(s->file_size);
    return 0;
  }
  s->reader.position = header;
  return 0;
}

void imp3dsCloseFile(I3dsState *s) {
  if (s->reader.stream) fclose(s->reader.stream);
  s->reader.stream = nullptr;
}
