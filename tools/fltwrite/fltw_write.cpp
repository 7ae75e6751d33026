// The OpenFlight writer's records: header, palettes, then the node tree
// with push and pop levels, each node followed by its long name, comment,
// matrix and replication, faces with their vertex lists and subfaces.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "fltw_local.h"

namespace {

// Serialises a model into one OpenFlight byte stream held in memory. fltw_write first runs
// fltw_gather, whose palettes the later steps look up by index or offset, then emits the header,
// the color, material, texture and vertex palettes, and the node tree. node and node_children call
// each other to walk the tree, and face calls itself for subfaces. Each record is opened with
// fltw_begin, filled at byte offsets and closed with fltw_end before the next one starts. A
// nonzero result travels up through the callers, and the bytes built so far are then dropped.
enum {
  OP_HEADER = 1, OP_FACE = 5, OP_PUSH = 10, OP_POP = 11, OP_PUSH_SUBFACE = 19,
  OP_POP_SUBFACE = 20, OP_COMMENT = 31, OP_COLOR_PALETTE = 32, OP_LONG_ID = 33, OP_MATRIX = 49,
  OP_REPLICATE = 60, OP_TEXTURE = 64, OP_VERTEX_PALETTE = 67, OP_VERTEX_LIST = 72,
  OP_MATERIAL = 113,
};

// Eight-byte ID fields hold seven characters and a NUL; longer names go in
// a long-id record as well.
constexpr int ID_CHARS = 7;

// The state that the record functions share: the context with the model, palettes, name path and
// error text, and the output position. Field offsets count from the start of the open record, so
// its first four bytes, opcode and length, are included and data begins at 4.
struct Writer {
  FltwContext *c;
  FltwOut o;
};

// Closes a record whose length depends on the model's data, turning an oversized one into an error
// that names it. Records of fixed size call fltw_end directly.
int close_record(Writer *w, const char *what) {
  if (fltw_end(&w->o) == 0) return 0;
  return fltw_fail(w->c, "the %s record would exceed %d bytes", what, FLTW_RECORD_MAX);
}

// A record with nothing after its four-byte opcode and length, as the push and pop levels are.
void simple(Writer *w, int op) {
  fltw_begin(&w->o, op, 4);
  fltw_end(&w->o);
}

// A text record (comment, long id): the text, a NUL, zeros to a multiple
// of four bytes.
int text_record(Writer *w, int op, const std::string &text, const char *what) {
  // The text ends at its first NUL for a reader, so an embedded one would cut it short.
  if (text.find('\0') != std::string::npos)
    return fltw_fail(w->c, "the %s holds a NUL character", what);
  // Adding 1 for the NUL and 3 to round up: 7 characters give 11 / 4 * 4 = 8 bytes, 8 characters
  // give 12.
  size_t n = (text.size() + 1 + 3) / 4 * 4;
  // Compared as size_t, before the length is narrowed to int below.
  if (n + 4 > size_t(FLTW_RECORD_MAX))
    return fltw_fail(w->c, "the %s of %zu bytes exceeds one record", what, text.size());
  fltw_begin(&w->o, op, int(n + 4));
  fltw_text(&w->o, 4, text, int(n));
  return close_record(w, what);
}

// The ID field, and the long-id and comment records that follow a record.
int name_and_comment(Writer *w, const std::string &name, const std::string &comment) {
  // The long id repeats the whole name, including the seven characters that the ID field already
  // holds. These records apply to the record just before them, so call this straight after closing
  // it.
  if (name.size() > size_t(ID_CHARS) && text_record(w, OP_LONG_ID, name, "long name") != 0)
    return -1;
  if (!comment.empty() && text_record(w, OP_COMMENT, comment, "comment") != 0) return -1;
  return 0;
}

// Fills the eight bytes at offset 4 of the record that is open. A longer name is cut to seven
// characters, which leaves room for the NUL.
int id_field(Writer *w, const std::string &name) {
  if (name.find('\0') != std::string::npos) return fltw_fail(w->c, "the name holds a NUL");
  fltw_text(&w->o, 4, name.substr(0, ID_CHARS), 8);
  return 0;
}

// ---------------------------------------------------------------------------
// Header and palettes
// ---------------------------------------------------------------------------

int header(Writer *w) {
  const FLTW_Model *m = w->c->model;
  static const int units[] = {0, 1, 4, 5, 8};
  bool known = false;
  for (int u : units) known |= u == m->units;
  // Refused before the header is begun, so an unknown code writes no bytes.
  if (!known) return fltw_fail(w->c, "units code %d is none of 0, 1, 4, 5, 8", m->units);
  fltw_begin(&w->o, OP_HEADER, FLTW_SIZE_HEADER);
  if (id_field(w, m->name) != 0) return -1;
  fltw_u32(&w->o, 12, FLTW_REVISION);
  fltw_u16(&w->o, 60, 1);         // unit multiplier
  fltw_u8(&w->o, 62, m->units);
  fltw_u16(&w->o, 126, 1);        // vertices stored as doubles
  fltw_u32(&w->o, 128, 100);      // database origin: OpenFlight
  fltw_end(&w->o);
  if (!m->comment.empty() && text_record(w, OP_COMMENT, m->comment, "model comment") != 0)
    return -1;
  return 0;
}

void color_palette(Writer *w) {
  fltw_begin(&w->o, OP_COLOR_PALETTE, FLTW_SIZE_COLOR_PALETTE);
  // Entries in the order alpha, blue, green, red.
  const std::vector<uint32_t> &colors = w->c->pal.colors;
  // An entry's position is the index by which faces name the color, so the order of pal.colors
  // must be kept. Entry 2 stands at 132 + 2 * 4 = 140.
  for (size_t i = 0; i < colors.size(); i++) {
    uint32_t k = colors[i];
    int at = 132 + int(i) * 4;
    fltw_u8(&w->o, at, 255);
    // Red sits in the low byte of the packed value: 0x00112233 is stored as the bytes FF 11 22 33.
    fltw_u8(&w->o, at + 1, int(k >> 16 & 0xff));
    fltw_u8(&w->o, at + 2, int(k >> 8 & 0xff));
    fltw_u8(&w->o, at + 3, int(k & 0xff));
  }
  fltw_end(&w->o);
}

int material_palette(Writer *w) {
  const FltwPalettes &p = w->c->pal;
  // Two numberings meet here: p.materials[i] is an index into the model's list, i the index
  // written to the file. With p.materials holding 4 and 7, the model's material 7 is written as
  // number 1.
  for (size_t i = 0; i < p.materials.size(); i++) {
    const FLTW_Material &m = w->c->model->materials[size_t(p.materials[i])];
    // Eleven characters and a NUL fill the 12-byte field.
    if (m.name.size() > 11)
      return fltw_fail(w->c, "material name \"%s\" is longer than 11 characters", m.name.c_str());
    fltw_begin(&w->o, OP_MATERIAL, FLTW_SIZE_MATERIAL);
    fltw_u32(&w->o, 4, uint32_t(i));
    fltw_text(&w->o, 8, m.name, 12);
    const float *v[4] = {m.ambient, m.diffuse, m.specular, m.emission};
    // Each color takes 12 bytes: ambient at 24, diffuse at 36, specular at 48 and emission at 60,
    // which ends at 72 where the shininess begins.
    for (int k = 0; k < 4; k++)
      for (int a = 0; a < 3; a++) fltw_f32(&w->o, 24 + k * 12 + a * 4, v[k][a]);
    fltw_f32(&w->o, 72, m.shininess);
    fltw_f32(&w->o, 76, m.alpha);
    fltw_end(&w->o);
  }
  return 0;
}

int texture_palette(Writer *w) {
  const FltwPalettes &p = w->c->pal;
  for (size_t i = 0; i < p.textures.size(); i++) {
    const std::string &file = w->c->model->textures[size_t(p.textures[i])];
    // The name field runs from 4 to 203, so 199 characters and a NUL are the most it takes before
    // the index at 204. An embedded NUL is refused with the same message.
    if (file.empty() || file.size() > 199 || file.find('\0') != std::string::npos)
      return fltw_fail(w->c, "texture file name \"%s\" is empty or longer than 199 characters",
                       file.c_str());
    fltw_begin(&w->o, OP_TEXTURE, FLTW_SIZE_TEXTURE);
    fltw_text(&w->o, 4, file, 200);
    fltw_u32(&w->o, 204, uint32_t(i));
    fltw_end(&w->o);
  }
  return 0;
}

// The record itself is only eight bytes. The vertex records follow it ready made, in palette order
// and with nothing between them, because vertex lists refer to them by byte offset.
void vertex_palette(Writer *w) {
  fltw_begin(&w->o, OP_VERTEX_PALETTE, 8);
  fltw_u32(&w->o, 4, w->c->pal.vertex_bytes);
  fltw_end(&w->o);
  for (const std::string &r : w->c->pal.vertex_records) fltw_append(&w->o, r.data(), r.size());
}

// ---------------------------------------------------------------------------
// Faces
// ---------------------------------------------------------------------------

int vertex_list(Writer *w, const std::vector<FLTW_Vertex> &vertices) {
  // Four bytes for the opcode and length and four for each vertex, so a triangle takes 16. The
  // list stores palette offsets, not coordinates.
  fltw_begin(&w->o, OP_VERTEX_LIST, int(4 + 4 * vertices.size()));
  for (size_t i = 0; i < vertices.size(); i++)
    fltw_u32(&w->o, 4 + int(i) * 4, fltw_vertex_offset(w->c, vertices[i]));
  return close_record(w, "vertex list");
}

// Writes the face record, its long name and comment, then its vertex list inside a push and pop.
// Subfaces come after that pop, in a push and pop pair of their own, and each is written by this
// same function.
int face(Writer *w, const FLTW_Face &f) {
  FltwContext *c = w->c;
  c->path.push_back(f.name);
  fltw_begin(&w->o, OP_FACE, FLTW_SIZE_FACE);
  if (id_field(w, f.name) != 0) return -1;
  fltw_u8(&w->o, 18, f.draw_type);
  fltw_u8(&w->o, 25, f.billboard);
  fltw_u16(&w->o, 26, -1);  // no detail texture
  // Translates the model's indices into palette positions, with -1 for none. at() throws for an
  // index that is not in the map, so fltw_gather must have entered what the faces use.
  int texture = f.texture >= 0 ? c->pal.texture_index.at(f.texture) : -1;
  int material = f.material >= 0 ? c->pal.material_index.at(f.material) : -1;
  fltw_u16(&w->o, 28, texture);
  fltw_u16(&w->o, 30, material);
  fltw_u16(&w->o, 40, f.transparency);
  // The flag tells a reader where the color is: packed in the word at 56, absent, or, with neither
  // bit set, by the index at 68.
  uint32_t flags = f.color.kind == FLTW_COLOR_PACKED ? 0x10000000u
                   : f.color.kind == FLTW_COLOR_NONE ? 0x40000000u
                                                     : 0u;
  fltw_u32(&w->o, 44, flags);
  fltw_u8(&w->o, 48, f.light_mode);
  if (f.color.kind == FLTW_COLOR_PACKED) fltw_u32(&w->o, 56, fltw_packed(f.color.rgb));
  fltw_u16(&w->o, 64, -1);  // no texture mapping
  fltw_u32(&w->o, 68, uint32_t(fltw_color_index(c, f.color)));
  fltw_u32(&w->o, 72, 0xFFFFFFFFu);
  fltw_u16(&w->o, 78, -1);  // no shader
  fltw_end(&w->o);
  int rc = name_and_comment(w, f.name, f.comment);
  if (rc == 0) {
    // The pop is written even if the vertex list fails. That does no harm to the result, as
    // fltw_write discards the bytes on failure.
    simple(w, OP_PUSH);
    rc = vertex_list(w, f.vertices);
    simple(w, OP_POP);
  }
  if (rc == 0 && !f.subfaces.empty()) {
    simple(w, OP_PUSH_SUBFACE);
    for (size_t i = 0; rc == 0 && i < f.subfaces.size(); i++) rc = face(w, f.subfaces[i]);
    simple(w, OP_POP_SUBFACE);
  }
  c->path.pop_back();
  return rc;
}

// ---------------------------------------------------------------------------
// Nodes
// ---------------------------------------------------------------------------

void lod(Writer *w, const FLTW_Node &n) {
  // Fills the record that node_record has opened. The three center coordinates take 40, 48 and 56.
  fltw_f64(&w->o, 16, n.switch_in);
  fltw_f64(&w->o, 24, n.switch_out);
  for (int a = 0; a < 3; a++) fltw_f64(&w->o, 40 + a * 8, n.lod_center[a]);
}

int switch_masks(Writer *w, const FLTW_Node &n) {
  // Also keeps the remainder and the division below from dividing by zero.
  if (n.words_per_mask < 1) return fltw_fail(w->c, "a switch needs at least one word per mask");
  if (n.masks.size() % size_t(n.words_per_mask) != 0)
    return fltw_fail(w->c, "%zu mask words are not whole masks of %d words", n.masks.size(),
                     n.words_per_mask);
  if (28 + 4 * n.masks.size() > size_t(FLTW_RECORD_MAX))
    return fltw_fail(w->c, "%zu mask words exceed one switch record", n.masks.size());
  fltw_u32(&w->o, 16, uint32_t(n.switch_current));
  // The count is in masks, not words: 6 words at 3 words a mask give 2, in a record of 28 + 24 =
  // 52 bytes.
  fltw_u32(&w->o, 20, uint32_t(n.masks.size() / size_t(n.words_per_mask)));
  fltw_u32(&w->o, 24, uint32_t(n.words_per_mask));
  for (size_t i = 0; i < n.masks.size(); i++) fltw_u32(&w->o, 28 + int(i) * 4, n.masks[i]);
  return 0;
}

void dof(Writer *w, const FLTW_Dof &d) {
  for (int a = 0; a < 3; a++) {
    fltw_f64(&w->o, 16 + a * 8, d.origin[a]);
    fltw_f64(&w->o, 40 + a * 8, d.point_x[a]);
    fltw_f64(&w->o, 64 + a * 8, d.point_xy[a]);
  }
  // Ranges stand z, y, x for translation and scale; pitch, roll, yaw for
  // rotation.
  for (int k = 0; k < 4; k++) {
    // Each axis holds four doubles, 32 bytes, and 2 - a reverses the axis order. For translation
    // along x (a = 0), value k = 1 lands at 88 + 64 + 8 = 160, while z starts the block at 88. The
    // blocks start at 88, 184 and 280 and end at 376, where the flags stand.
    for (int a = 0; a < 3; a++) {
      fltw_f64(&w->o, 88 + (2 - a) * 32 + k * 8, d.translate[a][k]);
      fltw_f64(&w->o, 184 + a * 32 + k * 8, d.rotate[a][k]);
      fltw_f64(&w->o, 280 + (2 - a) * 32 + k * 8, d.scale[a][k]);
    }
  }
  // Nine limit bits from the top down, three for each group in the order x, y, z or pitch, roll,
  // yaw. Limits on y translation and x scale give 0x40000000 | 0x02000000 = 0x42000000.
  uint32_t flags = 0;
  for (int a = 0; a < 3; a++) {
    if (d.limit_translate[a]) flags |= 0x80000000u >> a;
    if (d.limit_rotate[a]) flags |= 0x10000000u >> a;
    if (d.limit_scale[a]) flags |= 0x02000000u >> a;
  }
  fltw_u32(&w->o, 376, flags);
}

void light_point(Writer *w, const FLTW_LightPoint &l) {
  fltw_u32(&w->o, 20, uint32_t(l.display_mode));
  // The model has one intensity, which fills both of the record's intensity fields.
  fltw_f32(&w->o, 24, l.intensity);
  fltw_f32(&w->o, 28, l.intensity);
  fltw_f32(&w->o, 56, l.min_pixel);
  fltw_f32(&w->o, 60, l.max_pixel);
  fltw_f32(&w->o, 64, l.actual_size);
  fltw_f32(&w->o, 84, 1.0f);  // fog scalar
  fltw_u32(&w->o, 96, uint32_t(l.directionality));
  fltw_f32(&w->o, 100, l.horizontal_lobe);
  fltw_f32(&w->o, 104, l.vertical_lobe);
  fltw_f32(&w->o, 108, l.lobe_roll);
  fltw_f32(&w->o, 112, 1.0f);  // directional falloff exponent
  fltw_f32(&w->o, 120, l.animation_period);
  fltw_f32(&w->o, 124, l.animation_phase);
  fltw_f32(&w->o, 128, l.animation_enabled);
  fltw_u32(&w->o, 140, l.flags);
  for (int a = 0; a < 3; a++) fltw_f32(&w->o, 144 + a * 4, l.axis[a]);
}

// Ties a node kind to its record size and to the word that error messages use for it.
struct NodeRow {
  int kind;
  int size;  // fixed size; the switch grows with its masks
  const char *word;
};

// node refuses a kind that has no row here. A new kind needs a row and, for its own fields, a case
// in node_record.
const NodeRow node_rows[] = {
    {FLTW_GROUP, FLTW_SIZE_GROUP, "group"},
    {FLTW_OBJECT, FLTW_SIZE_OBJECT, "object"},
    {FLTW_DOF, FLTW_SIZE_DOF, "degree of freedom"},
    {FLTW_EXTERNAL_REF, FLTW_SIZE_EXTREF, "external reference"},
    {FLTW_LOD, FLTW_SIZE_LOD, "level of detail"},
    {FLTW_SWITCH, 28, "switch"},
    {FLTW_LIGHT_POINT, FLTW_SIZE_LIGHT_POINT, "light point"},
};

// Declared ahead because node_children calls it and it calls node_children.
int node(Writer *w, const FLTW_Node &n);

int node_record(Writer *w, const FLTW_Node &n, const NodeRow &row) {
  // The kind's value doubles as the record's opcode, so the FLTW_ node constants must stay equal
  // to the OpenFlight opcodes.
  fltw_begin(&w->o, n.kind, row.size);
  if (id_field(w, n.name) != 0) return -1;
  switch (n.kind) {
    case FLTW_GROUP:
      if (n.animation < 0 || n.animation > 2)
        return fltw_fail(w->c, "group animation %d is none of 0, 1, 2", n.animation);
      fltw_u32(&w->o, 16, n.animation == 1 ? 0x40000000u : n.animation == 2 ? 0x20000000u : 0u);
      break;
    case FLTW_OBJECT: fltw_u32(&w->o, 12, n.unlit ? 0x10000000u : 0u); break;
    case FLTW_LOD: lod(w, n); break;
    case FLTW_SWITCH:
      if (switch_masks(w, n) != 0) return -1;
      break;
    case FLTW_DOF: dof(w, n.dof); break;
    case FLTW_EXTERNAL_REF:
      if (n.file.empty() || n.file.size() > 199 || n.file.find('\0') != std::string::npos)
        return fltw_fail(w->c, "external file name \"%s\" is empty or longer than 199 characters",
                         n.file.c_str());
      // The file name starts at offset 4 as well, so it is written over the ID set above.
      fltw_text(&w->o, 4, n.file, 200);
      break;
    case FLTW_LIGHT_POINT: light_point(w, n.light); break;
    default: break;
  }
  return close_record(w, row.word);
}

// Writes what hangs below a node. A node with nothing below it gets no push and pop at all; a
// light point gets its points as one vertex list, other kinds their faces first and then their
// child nodes.
int node_children(Writer *w, const FLTW_Node &n) {
  int rc = 0;
  if (n.kind == FLTW_LIGHT_POINT) {
    if (n.points.empty()) return 0;
    if (n.points.size() > size_t(FLTW_LIST_MAX))
      return fltw_fail(w->c, "%zu light points do not fit one vertex list", n.points.size());
    simple(w, OP_PUSH);
    rc = vertex_list(w, n.points);
    simple(w, OP_POP);
    return rc;
  }
  if (n.faces.empty() && n.children.empty()) return 0;
  simple(w, OP_PUSH);
  for (size_t i = 0; rc == 0 && i < n.faces.size(); i++) rc = face(w, n.faces[i]);
  for (size_t i = 0; rc == 0 && i < n.children.size(); i++) rc = node(w, n.children[i]);
  simple(w, OP_POP);
  return rc;
}

// Checks the node, then writes its record, long name and comment, matrix, replication and contents
// in that order. Errors are carried in rc rather than returned at once, so that the name pushed on
// the path is popped again on every way out.
int node(Writer *w, const FLTW_Node &n) {
  FltwContext *c = w->c;
  c->path.push_back(n.name);
  // Loaders take a bounded nesting (ours 256 levels of push, the model's
  // own list included).
  if (c->path.size() > size_t(FLTW_NESTING_MAX)) {
    int rc = fltw_fail(c, "nodes nest deeper than %d levels", FLTW_NESTING_MAX);
    c->path.pop_back();
    return rc;
  }
  const NodeRow *row = nullptr;
  for (const NodeRow &r : node_rows)
    if (r.kind == n.kind) row = &r;
  int rc = 0;
  if (!row) {
    rc = fltw_fail(c, "node kind %d is not one the writer knows", n.kind);
  } else if ((n.kind == FLTW_EXTERNAL_REF || n.kind == FLTW_LIGHT_POINT) &&
             (!n.faces.empty() || !n.children.empty())) {
    rc = fltw_fail(c, "a %s holds no faces or children", row->word);
  } else if (n.replicate >= 0 && !n.has_matrix) {
    rc = fltw_fail(c, "a replication count needs a matrix");
  } else if (n.replicate > 32767) {
    rc = fltw_fail(c, "replication count %d exceeds 32767", n.replicate);
  }
  // row is null for an unknown kind, but rc is then already nonzero and the dereference is
  // skipped.
  if (rc == 0) rc = node_record(w, n, *row);
  if (rc == 0) rc = name_and_comment(w, n.name, n.comment);
  if (rc == 0 && n.has_matrix) {
    for (float v : n.matrix)
      if (!std::isfinite(v)) rc = fltw_fail(c, "the matrix is not finite");
    if (rc == 0) {
      fltw_begin(&w->o, OP_MATRIX, FLTW_SIZE_MATRIX);
      for (int i = 0; i < 16; i++) fltw_f32(&w->o, 4 + i * 4, n.matrix[i]);
      fltw_end(&w->o);
    }
  }
  if (rc == 0 && n.replicate >= 0) {
    fltw_begin(&w->o, OP_REPLICATE, FLTW_SIZE_REPLICATE);
    fltw_u16(&w->o, 4, n.replicate);
    fltw_end(&w->o);
  }
  if (rc == 0) rc = node_children(w, n);
  c->path.pop_back();
  return rc;
}

}  // namespace

// Returns 0 with the whole file in out, or -1 with out empty. The error text may be null, in which
// case a local string takes the messages.
int fltw_write(const FLTW_Model *model, std::vector<uint8_t> *out, std::string *error) {
  std::string local;
  if (!error) error = &local;
  error->clear();
  out->clear();
  FltwContext c{model, {}, error, {}};
  if (fltw_gather(&c) != 0) return -1;
  std::vector<uint8_t> bytes;
  Writer w{&c, {&bytes, 0, 0}};
  int rc = header(&w);
  if (rc == 0) {
    color_palette(&w);
    rc = material_palette(&w);
  }
  if (rc == 0) rc = texture_palette(&w);
  if (rc == 0) {
    vertex_palette(&w);
    // The top level always gets its push and pop, even for a model without nodes.
    simple(&w, OP_PUSH);
    for (size_t i = 0; rc == 0 && i < model->nodes.size(); i++) rc = node(&w, model->nodes[i]);
    simple(&w, OP_POP);
  }
  if (rc != 0) return -1;
  // The caller's vector receives the bytes only here, once every record has succeeded.
  out->swap(bytes);
  return 0;
}

// The model is serialised before any file is opened, so a bad model leaves the disk untouched. The
// bytes go to a temporary file beside the target, which is renamed over it only when complete.
int fltw_write_file(const FLTW_Model *model, const char *path, std::string *error) {
  std::vector<uint8_t> bytes;
  if (fltw_write(model, &bytes, error) != 0) return -1;
  std::string tmp = std::string(path) + ".tmp";
  FILE *fp = fopen(tmp.c_str(), "wb");
  bool ok = fp && fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size();
  // Buffered data may reach the disk only at the close, so a failed fclose counts as a failed
  // write.
  if (fp && fclose(fp) != 0) ok = false;
  if (ok && rename(tmp.c_str(), path) != 0) ok = false;
  if (!ok) {
    remove(tmp.c_str());
    if (error) *error = std::string(path) + ": cannot be written";
    return -1;
  }
  return 0;
}
