// The OpenFlight writer's palettes: colours, materials, textures and
// vertices gathered from the faces in the order the writer meets them, so
// that the same model always numbers them alike.

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "fltw_local.h"

namespace {

// Draw types the file knows.
const int fltw_draw_types[] = {FLTW_DRAW_SOLID,      FLTW_DRAW_SOLID_TWO_SIDED, FLTW_DRAW_WIRE_CLOSED,
                               FLTW_DRAW_WIRE,       4 /* solid with wire outline */,
                               FLTW_DRAW_OMNI_LIGHT, FLTW_DRAW_UNI_LIGHT,       FLTW_DRAW_BI_LIGHT};

bool draw_type_known(int t) {
  for (int k : fltw_draw_types)
    if (k == t) return true;
  return false;
}

// Fewest corners a face of a draw type needs.
int corners_needed(int draw_type) {
  // Relies on the light draw types (8 to 10) being numbered above all the surface and wire types.
  if (draw_type >= FLTW_DRAW_OMNI_LIGHT) return 1;
  if (draw_type == FLTW_DRAW_WIRE) return 2;
  return 3;
}

// Red goes in the lowest byte: 200, 40, 40 gives 0x002828C8. The gathering and the later index
// lookup both use this key, so they must keep agreeing on it.
uint32_t rgb_key(const uint8_t rgb[3]) {
  return uint32_t(rgb[0]) | uint32_t(rgb[1]) << 8 | uint32_t(rgb[2]) << 16;
}

// Enters an indexed colour in the palette unless it is there already. Packed colours and no colour
// need no entry. Intensity is checked but is not part of the key, so one entry serves a colour at
// every intensity.
int add_color(FltwContext *c, const FLTW_Color &color) {
  if (color.kind == FLTW_COLOR_NONE || color.kind == FLTW_COLOR_PACKED) return 0;
  if (color.kind != FLTW_COLOR_INDEX)
    return fltw_fail(c, "colour kind %d is none of none, index, packed", color.kind);
  if (color.intensity < 0 || color.intensity > 127)
    return fltw_fail(c, "colour intensity %d is outside 0..127", color.intensity);
  uint32_t key = rgb_key(color.rgb);
  for (uint32_t k : c->pal.colors)
    if (k == key) return 0;
  // Tested only after the search, so a full palette still accepts colours it already holds.
  if (c->pal.colors.size() >= size_t(FLTW_COLORS))
    return fltw_fail(c, "more than %d distinct palette colours", FLTW_COLORS);
  c->pal.colors.push_back(key);
  return 0;
}

int add_vertex(FltwContext *c, const FLTW_Vertex &v) {
  for (double p : v.pos)
    if (!std::isfinite(p)) return fltw_fail(c, "vertex position is not finite");
  // The colour must be in the palette before the record is built, because the record's bytes
  // contain the colour index. In the other order the index would be -1 here and a real one at the
  // later lookup, and fltw_vertex_offset would not find the vertex.
  if (add_color(c, v.color) != 0) return -1;
  std::string rec = fltw_vertex_record(c, v);
  if (c->pal.vertex_offset.count(rec)) return 0;
  // Keeps every offset within a signed 32-bit integer.
  if (uint64_t(c->pal.vertex_bytes) + rec.size() > 0x7fffffffu)
    return fltw_fail(c, "the vertex palette outgrows 2 GiB");
  // The offset is the palette length before this record is added. The first vertex is at 8; if it
  // is a 40-byte record, the next distinct one is at 48.
  c->pal.vertex_offset[rec] = c->pal.vertex_bytes;
  c->pal.vertex_bytes += uint32_t(rec.size());
  c->pal.vertex_records.push_back(rec);
  return 0;
}

// Gives a model's material or texture the next file index at its first use. order maps file index
// to model index and index maps back, so both must grow together.
int add_index(FltwContext *c, int model_index, int count, std::vector<int> *order,
              std::map<int, int> *index, const char *what) {
  // A negative index means the face uses none, which is not an error.
  if (model_index < 0) return 0;
  if (model_index >= count)
    return fltw_fail(c, "%s %d is not in the model's list of %d", what, model_index, count);
  if (index->count(model_index)) return 0;
  if (order->size() >= 32767) return fltw_fail(c, "more than 32767 %ss in use", what);
  (*index)[model_index] = int(order->size());
  order->push_back(model_index);
  return 0;
}

// Checks a face, then gathers its colour, material, texture, vertices and subfaces in that order,
// which fixes the palette numbering. The first failure makes rc nonzero and skips the remaining
// steps, but control still reaches the single pop below, so the path stays balanced.
int gather_face(FltwContext *c, const FLTW_Face &f) {
  c->path.push_back(f.name);
  int rc = 0;
  const FLTW_Model *m = c->model;
  if (f.light_mode < 0 || f.light_mode > 3)
    rc = fltw_fail(c, "light mode %d is outside 0..3", f.light_mode);
  else if (!draw_type_known(f.draw_type))
    rc = fltw_fail(c, "draw type %d is not one the format knows", f.draw_type);
  else if (f.billboard != 0 && f.billboard != 1 && f.billboard != 2 && f.billboard != 4)
    rc = fltw_fail(c, "billboard mode %d is none of 0, 1, 2, 4", f.billboard);
  else if (int(f.vertices.size()) < corners_needed(f.draw_type))
    rc = fltw_fail(c, "%zu vertices are too few for draw type %d", f.vertices.size(),
                   f.draw_type);
  else if (f.vertices.size() > size_t(FLTW_LIST_MAX))
    rc = fltw_fail(c, "%zu vertices do not fit one vertex list (at most %d)", f.vertices.size(),
                   FLTW_LIST_MAX);
  if (rc == 0) rc = add_color(c, f.color);
  if (rc == 0)
    rc = add_index(c, f.material, int(m->materials.size()), &c->pal.materials,
                   &c->pal.material_index, "material");
  if (rc == 0)
    rc = add_index(c, f.texture, int(m->textures.size()), &c->pal.textures,
                   &c->pal.texture_index, "texture");
  for (size_t i = 0; rc == 0 && i < f.vertices.size(); i++) rc = add_vertex(c, f.vertices[i]);
  for (size_t i = 0; rc == 0 && i < f.subfaces.size(); i++) rc = gather_face(c, f.subfaces[i]);
  c->path.pop_back();
  return rc;
}

int gather_node(FltwContext *c, const FLTW_Node &n) {
  c->path.push_back(n.name);
  int rc = 0;
  // The path holds only node names here, this node's included, since faces pop theirs before any
  // child is visited. A top-level node is level 1, so level 255 passes and 256 fails.
  if (c->path.size() > size_t(FLTW_NESTING_MAX)) {
    rc = fltw_fail(c, "nodes nest deeper than %d levels", FLTW_NESTING_MAX);
    c->path.pop_back();
    return rc;
  }
  for (size_t i = 0; rc == 0 && i < n.faces.size(); i++) rc = gather_face(c, n.faces[i]);
  if (n.kind == FLTW_LIGHT_POINT)
    for (size_t i = 0; rc == 0 && i < n.points.size(); i++) rc = add_vertex(c, n.points[i]);
  // Children come after the node's own faces and points, so the numbering follows a depth-first
  // walk.
  for (size_t i = 0; rc == 0 && i < n.children.size(); i++) rc = gather_node(c, n.children[i]);
  c->path.pop_back();
  return rc;
}

}  // namespace

int fltw_fail(FltwContext *c, const char *format, ...) {
  std::string where = c->model->name;
  for (const std::string &p : c->path) where += "/" + p;
  char text[512];
  va_list ap;
  va_start(ap, format);
  vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  // Only the first message is kept, so the caller must pass in an empty string to receive one. A
  // null error pointer drops the text, and the -1 still reports the failure.
  if (c->error && c->error->empty()) *c->error = where + ": " + text;
  return -1;
}

uint32_t fltw_packed(const uint8_t rgb[3]) { return 0xFF000000u | rgb_key(rgb); }

int fltw_color_index(const FltwContext *c, const FLTW_Color &color) {
  if (color.kind != FLTW_COLOR_INDEX) return -1;
  uint32_t key = rgb_key(color.rgb);
  // An index is the palette entry times 128 plus the intensity: entry 2 at intensity 127 gives 2 *
  // 128 + 127 = 383. This is why add_color limits intensity to 0..127.
  for (size_t i = 0; i < c->pal.colors.size(); i++)
    if (c->pal.colors[i] == key) return int(i) * 128 + color.intensity;
  return -1;
}

// Builds the complete record, which also serves as the vertex's identity: two vertices share a
// palette entry exactly when these bytes match. A normal or texture coordinate whose flag is off
// is not written, so it does not keep two vertices apart.
std::string fltw_vertex_record(const FltwContext *c, const FLTW_Vertex &v) {
  // 68 colour only, 69 with a normal, 70 normal and texture, 71 texture.
  int op = 68, size = 40, normal = -1, uv = -1, packed = 32;
  if (v.has_normal && v.has_uv) {
    op = 70, size = 64, normal = 32, uv = 44, packed = 52;
  } else if (v.has_normal) {
    op = 69, size = 56, normal = 32, packed = 44;
  } else if (v.has_uv) {
    op = 71, size = 48, uv = 32, packed = 40;
  }
  std::vector<uint8_t> bytes;
  // A private buffer with the record at offset 0, so nothing reaches the output file's bytes here.
  FltwOut o{&bytes, 0, 0};
  fltw_begin(&o, op, size);
  int flags = v.color.kind == FLTW_COLOR_PACKED ? 0x1000 : v.color.kind == FLTW_COLOR_NONE ? 0x2000 : 0;
  fltw_u16(&o, 6, flags);
  for (int a = 0; a < 3; a++) fltw_f64(&o, 8 + a * 8, v.pos[a]);
  if (normal >= 0)
    for (int a = 0; a < 3; a++) fltw_f32(&o, normal + a * 4, v.normal[a]);
  if (uv >= 0) {
    fltw_f32(&o, uv, v.uv[0]);
    fltw_f32(&o, uv + 4, v.uv[1]);
  }
  fltw_u32(&o, packed, v.color.kind == FLTW_COLOR_PACKED ? fltw_packed(v.color.rgb) : 0);
  // Without an indexed colour the lookup gives -1, stored as 0xFFFFFFFF.
  fltw_u32(&o, packed + 4, uint32_t(fltw_color_index(c, v.color)));
  fltw_end(&o);
  return std::string(bytes.begin(), bytes.end());
}

// Rebuilds the record and looks up its bytes, so it needs the palette finished by fltw_gather and
// a vertex unchanged since then. The 0 for an unknown vertex cannot be mistaken for an offset, as
// the first one is 8.
uint32_t fltw_vertex_offset(const FltwContext *c, const FLTW_Vertex &v) {
  auto it = c->pal.vertex_offset.find(fltw_vertex_record(c, v));
  return it == c->pal.vertex_offset.end() ? 0 : it->second;
}

int fltw_gather(FltwContext *c) {
  c->pal.vertex_bytes = 8;  // the palette record's own head
  for (const FLTW_Node &n : c->model->nodes)
    if (gather_node(c, n) != 0) return -1;
  return 0;
}

// ---------------------------------------------------------------------------
// Builders
// ---------------------------------------------------------------------------

FLTW_Node &fltw_add_node(std::vector<FLTW_Node> *list, int kind, const char *name) {
  list->emplace_back();
  list->back().kind = kind;
  list->back().name = name ? name : "";
  return list->back();
}

FLTW_Face &fltw_add_face(FLTW_Node *node, const char *name) {
  node->faces.emplace_back();
  node->faces.back().name = name ? name : "";
  return node->faces.back();
}

namespace {

// Components keep only their low eight bits, so 256 becomes 0. Intensity goes back to full,
// replacing any value set earlier.
void set_color(FLTW_Color *c, int kind, int r, int g, int b) {
  c->kind = kind;
  c->rgb[0] = uint8_t(r);
  c->rgb[1] = uint8_t(g);
  c->rgb[2] = uint8_t(b);
  c->intensity = 127;
}

}  // namespace

void fltw_face_color(FLTW_Face *face, int r, int g, int b) {
  set_color(&face->color, FLTW_COLOR_INDEX, r, g, b);
}

void fltw_face_packed_color(FLTW_Face *face, int r, int g, int b) {
  set_color(&face->color, FLTW_COLOR_PACKED, r, g, b);
}

FLTW_Vertex &fltw_face_vertex(FLTW_Face *face, double x, double y, double z) {
  face->vertices.emplace_back();
  FLTW_Vertex &v = face->vertices.back();
  v.pos[0] = x;
  v.pos[1] = y;
  v.pos[2] = z;
  return v;
}

// Equal materials are not merged: each call adds an entry with its own index, unlike
// fltw_add_texture.
int fltw_add_material(FLTW_Model *model, const FLTW_Material &material) {
  model->materials.push_back(material);
  return int(model->materials.size()) - 1;
}

int fltw_add_texture(FLTW_Model *model, const char *file) {
  // Names are compared exactly as written, so two spellings of one path become two textures.
  for (size_t i = 0; i < model->textures.size(); i++)
    if (model->textures[i] == file) return int(i);
  model->textures.push_back(file);
  return int(model->textures.size()) - 1;
}
