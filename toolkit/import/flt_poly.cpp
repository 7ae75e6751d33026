// The polygon reader: a polygon record with its vertex list (or inline
// vertices) and its subfaces becomes colour or material, texture, normals
// and texture coordinates handed to the mesh builder, a face of the
// geometry surface, counters and bounds of the open definition.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "flt_gl.h"
#include "flt_local.h"
#include "flt_poly_local.h"
#include "rx_math_public.h"
#include "rx_mtl_public.h"

void mgl_poly_add(MglPoly *p, const MglVertex &v) {
  if (p->count >= MGL_POLY_VERTICES_MAX) return;
  if (p->count == p->capacity) {
    p->capacity = p->capacity ? p->capacity * 2 : 16;
    p->v = static_cast<MglVertex *>(R_realloc(p->v, size_t(p->capacity) * sizeof(MglVertex)));
  }
  p->v[p->count++] = v;
}

void mgl_poly_face_color(MglPoly *p, const PolyLook &look) {
  memcpy(p->face_rgba, look.color, sizeof p->face_rgba);
  p->face_index = look.color_index;
  p->face_packed = look.color_packed;
}

namespace {

// Reads the vertex list of a polygon (offsets into the pool).
int read_vertex_list(const FLT_Rec *rec, MglPoly *p, const PolyLook &look) {
  int stride = rec->op == FLT_OP_MORPH_LIST ? 8 : 4;
  int bad = 0;
  for (int off = 4; off + 4 <= rec->length; off += stride) {
    FLT_Rec vr;
    MglVertex v;
    mgl.vertex_number = p->count + 1;
    if (mgl_pool_record(flt_u32(rec, off), &vr) != 0 || mgl_vertex_decode(&vr, &v) != 0) {
      bad = 1;
      continue;
    }
    mgl_poly_add_vertex(p, v, look);
  }
  if (bad) {
    mgl_warn("invalid vertex list or pool\n");
    return -1;
  }
  return 0;
}

// Moves a polygon's vertices by a matrix (row vectors), normals by its
// rotation part.
void move_vertices(MglPoly *p, const float *m) {
  for (int i = 0; i < p->count; i++) {
    MglVertex &v = p->v[i];
    float q[3];
    RX_vec_mul_mat34(v.pos, m, q);
    memcpy(v.pos, q, sizeof q);
    if (v.has_normal) {
      float n[3];
      for (int j = 0; j < 3; j++) n[j] = v.normal[0] * m[j] + v.normal[1] * m[4 + j] + v.normal[2] * m[8 + j];
      float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      if (len > 0.0f && std::isfinite(len))
        for (int j = 0; j < 3; j++) v.normal[j] = n[j] / len;
    }
  }
}

void face_normal(const MglPoly *p, float *n) {
  // Newell's method: robust for any planar polygon.
  n[0] = n[1] = n[2] = 0.0f;
  for (int i = 0; i < p->count; i++) {
    const float *a = p->v[i].pos, *b = p->v[(i + 1) % p->count].pos;
    n[0] += (a[1] - b[1]) * (a[2] + b[2]);
    n[1] += (a[2] - b[2]) * (a[0] + b[0]);
    n[2] += (a[0] - b[0]) * (a[1] + b[1]);
  }
  float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (len > 0.0f && std::isfinite(len)) {
    n[0] /= len;
    n[1] /= len;
    n[2] /= len;
  } else {
    n[0] = 1.0f;
    n[1] = n[2] = 0.0f;
  }
}

// Vertices of one face that carry different things (some a colour, a
// normal or texture coordinates, others not) are reported and made alike:
// a missing colour is the face's, normals all come from the face's plane,
// missing texture coordinates are (0, 0).
void make_consistent(const PolyLook &look, MglPoly *p, const char *name) {
  if (!p->tracked) {
    // Vertices gathered without their face's look (a mesh's): what they
    // carry is compared now.
    int colors = 0, normals = 0, uvs = 0;
    for (int i = 0; i < p->count; i++) {
      colors += p->v[i].has_color;
      normals += p->v[i].has_normal;
      uvs += p->v[i].has_uv;
    }
    bool shading = look.per_vertex_color && colors > 0 && colors < p->count;
    bool bad_normals = normals > 0 && normals < p->count;
    bool bad_uvs = look.texture && uvs > 0 && uvs < p->count;
    if (!shading && !bad_normals && !bad_uvs) return;
    int flags = 0;
    if (colors > 0 && (shading || colors == p->count)) flags |= MGL_VTX_COLOR;
    if (uvs == p->count) flags |= MGL_VTX_TEXTURE;
    if (normals > 0) flags |= MGL_VTX_NORMALS;
    if (shading) flags |= MGL_VTX_BAD_SHADING;
    if (bad_normals) flags |= MGL_VTX_BAD_NORMALS;
    if (bad_uvs) flags |= MGL_VTX_TEXTURE | MGL_VTX_BAD_TEXTURE;
    mgl_poly_face_color(p, look);
    mgl_vtx_adjust_vertex_data(flags, p);
  }
  const int bad = MGL_VTX_BAD_SHADING | MGL_VTX_BAD_NORMALS | MGL_VTX_BAD_TEXTURE;
  if (!(p->flags & bad)) return;
  mgl_warn("polygon %s: inconsistent vertex data:%s%s%s\n", name && *name ? name : mgl.name_path,
           (p->flags & MGL_VTX_BAD_SHADING) ? " (shading)" : "",
           (p->flags & MGL_VTX_BAD_NORMALS) ? " (normals)" : "",
           (p->flags & MGL_VTX_BAD_TEXTURE) ? " (texture coordinates)" : "");
  if (p->flags & MGL_VTX_BAD_NORMALS) {
    float n[3];
    face_normal(p, n);
    for (int i = 0; i < p->count; i++) memcpy(p->v[i].normal, n, sizeof n);
  }
  if (p->flags & MGL_VTX_BAD_TEXTURE)
    for (int i = 0; i < p->count; i++)
      if (p->v[i].uv[0] == -1.0f && p->v[i].uv[1] == -1.0f) p->v[i].uv[0] = p->v[i].uv[1] = 0.0f;
  p->flags &= ~bad;
}

// A vertex made to carry what the flags say (the face's colour, -1.0
// markers for normals and texture coordinates).
void conform_vertex(MglVertex &v, int flags, const MglPoly *p) {
  if (!(flags & MGL_VTX_COLOR)) {
    v.has_color = 0;
  } else if (!v.has_color) {
    memcpy(v.rgba, p->face_rgba, sizeof v.rgba);
    v.color_index = p->face_index;
    v.color_packed = p->face_packed;
    v.has_color = 1;
  }
  if (!(flags & MGL_VTX_NORMALS)) {
    v.has_normal = 0;
  } else if (!v.has_normal) {
    v.normal[0] = v.normal[1] = v.normal[2] = -1.0f;
    v.has_normal = 1;
  }
  if (!(flags & MGL_VTX_TEXTURE)) {
    v.has_uv = 0;
  } else if (!v.has_uv) {
    v.uv[0] = v.uv[1] = -1.0f;
    v.has_uv = 1;
  }
}

}  // namespace

void mgl_vtx_adjust_vertex_data(int new_flags, MglPoly *p) {
  if (!p || p->count < 0 || p->count > p->capacity) {
    mgl_warn("mgl_vtx_adjust_vertex_data: internal error 1\n");
    return;
  }
  if (p->count > 0 && !p->v) {
    mgl_warn("mgl_vtx_adjust_vertex_data: internal error 2\n");
    return;
  }
  // From the last vertex backwards, as the data of the stored ones grows.
  for (int i = p->count - 1; i >= 0; i--) conform_vertex(p->v[i], new_flags, p);
  p->flags = new_flags;
  p->tracked = 1;
}

void mgl_poly_add_vertex(MglPoly *p, const MglVertex &v, const PolyLook &look) {
  const int kinds = MGL_VTX_COLOR | MGL_VTX_NORMALS | MGL_VTX_TEXTURE;
  int set = (look.per_vertex_color && v.has_color ? MGL_VTX_COLOR : 0) |
            (v.has_normal ? MGL_VTX_NORMALS : 0) | (look.texture && v.has_uv ? MGL_VTX_TEXTURE : 0);
  if (!p->tracked || p->count == 0) {
    p->flags = set;
    p->tracked = 1;
  } else if (set != (p->flags & kinds)) {
    int differ = set ^ (p->flags & kinds);
    int next = p->flags | set;
    if (differ & MGL_VTX_COLOR) next |= MGL_VTX_BAD_SHADING;
    if (differ & MGL_VTX_NORMALS) next |= MGL_VTX_BAD_NORMALS;
    if (differ & MGL_VTX_TEXTURE) next |= MGL_VTX_BAD_TEXTURE;
    mgl_vtx_adjust_vertex_data(next, p);
  }
  MglVertex w = v;
  conform_vertex(w, p->flags, p);
  mgl_poly_add(p, w);
}

namespace {

void transform_normal(const float *n, float *out) {
  float r[3];
  for (int j = 0; j < 3; j++) r[j] = n[0] * mgl.place[j] + n[1] * mgl.place[4 + j] + n[2] * mgl.place[8 + j];
  float len = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  if (len > 0.0f && std::isfinite(len)) {
    for (int j = 0; j < 3; j++) out[j] = r[j] / len;
  } else {
    memcpy(out, n, 12);
  }
}

void grow_bound(RX_OBD *d, const float *p) {
  float box[6];
  if (d->bound.own_state == RX_BOUND_VALID) {
    memcpy(box, d->bound.own_box, sizeof box);
  } else {
    for (int a = 0; a < 3; a++) box[a * 2] = box[a * 2 + 1] = p[a];
  }
  for (int a = 0; a < 3; a++) {
    if (p[a] < box[a * 2]) box[a * 2] = p[a];
    if (p[a] > box[a * 2 + 1]) box[a * 2 + 1] = p[a];
  }
  RX_obd_set_bound(d, box);
}

// Cuts a polygon of more than four corners into triangles: *n corner
// numbers, three per triangle, in a buffer that lives until the next call.
// Polygons beyond what the decomposer takes become a fan.
const int *decompose(const MglPoly &p, int *n) {
  static int *corners;
  static int corner_capacity;
  static float *work;
  static int *sizes;
  static int work_capacity;
  int want = 3 * p.count;
  if (want > corner_capacity) {
    corners = static_cast<int *>(R_realloc(corners, size_t(want) * sizeof(int)));
    corner_capacity = want;
  }
  *n = 0;
  if (p.count <= POLY_VERTICES_MAX) {
    // Position and corner number: the decomposer hands back whole
    // vertices, so the number finds each corner's other attributes.
    int cap = 3 * p.count;
    if (cap > work_capacity) {
      work = static_cast<float *>(R_realloc(work, size_t(cap) * 4 * sizeof(float)));
      sizes = static_cast<int *>(R_realloc(sizes, size_t(cap) * sizeof(int)));
      work_capacity = cap;
    }
    float in[POLY_VERTICES_MAX * 4];
    for (int i = 0; i < p.count; i++) {
      memcpy(in + i * 4, p.v[i].pos, 12);
      in[i * 4 + 3] = float(i);
    }
    int total = 0;
    const char *name = mgl.name_path;
    if (pgd_polygon_decompose_3(4, p.count, in, cap, name, &total, work, sizes) == 0 &&
        total > 0) {
      for (int i = 0; i < total;) {
        int size = sizes[i] > 0 ? sizes[i] : 1;
        if (sizes[i] == 3 && *n + 3 <= corner_capacity)
          for (int k = 0; k < 3; k++) corners[(*n)++] = int(work[(i + k) * 4 + 3]);
        i += size;
      }
      return corners;
    }
  }
  for (int i = 1; i + 1 < p.count; i++) {
    corners[(*n)++] = 0;
    corners[(*n)++] = i;
    corners[(*n)++] = i + 1;
  }
  return corners;
}

// The lit colours of a colour with a material: ambient and diffuse are
// the colour times the material's, specular, emission and shininess the
// material's; without one, the colour itself, a grey specular and no
// emission.
void color_entry_values(const float *rgba, const MglMaterial *m, MglColor *c) {
  for (int i = 0; i < 3; i++) {
    c->ambient[i] = rgba[i] * (m ? m->ambient[i] : 1.0f);
    c->diffuse[i] = rgba[i] * (m ? m->diffuse[i] : 1.0f);
    c->specular[i] = m ? m->specular[i] : 0.5f;
    c->emission[i] = m ? m->emission[i] : 0.0f;
  }
  c->ambient[3] = c->diffuse[3] = c->specular[3] = c->emission[3] = rgba[3];
  float shin = m ? m->shininess : 0.0f;
  c->shininess = shin < 0.0f ? 0.0f : shin > 128.0f ? 128.0f : shin;
}

void emit_vertex(const PolyLook &look, const MglVertex &v, const float *face_n) {
  TAM *tam = mgl.tam;
  if (look.lit) {
    float n[3];
    transform_normal(look.smooth && v.has_normal ? v.normal : face_n, n);
    tam_glNormal3fv(tam, n);
  }
  if (look.per_vertex_color && v.has_color) {
    // A vertex colour is a colour entry of its own, made as the face's
    // (its lit flag, material and transparency) from the vertex's own
    // index or packed word, its alpha with it, and set as the face's is:
    // only what differs from the entry current. A transparent one marks
    // the definition so.
    mgl.transparency = look.entry_transparency;
    mgl.retain = look.entry_retain;
    MglColor *entry =
        mgl_pack_color(v.color_index, v.color_packed, look.entry_lit, look.entry_material);
    mgl.transparency = 0.0f;
    mgl.retain = 0;
    mgl_set_color(entry, !look.lit);
  }
  if (look.texture) {
    float st[2] = {v.has_uv ? v.uv[0] : 0.0f, v.has_uv ? v.uv[1] : 0.0f};
    tam_glTexCoord2fv(tam, st);
  }
  float p[3];
  RX_vec_mul_mat34(v.pos, mgl.place, p);
  tam_glVertex3fv(tam, p);
}

void emit_polygon(const PolyLook &look, const MglPoly &p, bool count) {
  TAM *tam = mgl.tam;
  RX_OBD *d = static_cast<RX_OBD *>(RXI_obd_inq_open(1));
  float fn[3];
  face_normal(&p, fn);
  if (look.wire || look.points) {
    // Lines and points are not meshed: they go to the list at once, after
    // what the mesh builder holds.
    mgl_poly_flush();
    mgl_color_cache_reset();
    if (look.no_depth) glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glColor4fv(look.color);
    if (look.line_width > 0.0f) glLineWidth(look.line_width);
    glBegin(look.points ? GL_POINTS : look.wire == 2 ? GL_LINE_LOOP : GL_LINE_STRIP);
    for (int i = 0; i < p.count; i++) {
      float q[3];
      RX_vec_mul_mat34(p.v[i].pos, mgl.place, q);
      glVertex3fv(q);
      if (d) grow_bound(d, q);
    }
    glEnd();
    if (look.line_width > 0.0f) glLineWidth(1.0f);
    if (look.no_depth) glEnable(GL_DEPTH_TEST);
    return;
  }
  if (look.no_depth) tam_glDisable(tam, GL_DEPTH_TEST);
  if (look.two_sided)
    tam_glDisable(tam, GL_CULL_FACE);
  else
    tam_glEnable(tam, GL_CULL_FACE);
  tam_RX_txr_set_current(tam, look.texture);
  mgl_set_color(look.entry, !look.lit);
  int triangles = p.count - 2;
  if (p.count <= 4) {
    tam_glBegin(tam, p.count == 3 ? GL_TRIANGLES : GL_QUADS);
    for (int i = 0; i < p.count; i++) emit_vertex(look, p.v[i], fn);
    tam_glEnd(tam);
  } else {
    // The mesh builder takes at most four corners: longer polygons, which
    // may be concave, are cut into triangles.
    triangles = 0;
    int n = 0;
    const int *tri = decompose(p, &n);
    for (int t = 0; t + 2 < n; t += 3) {
      tam_glBegin(tam, GL_TRIANGLES);
      for (int k = 0; k < 3; k++) emit_vertex(look, p.v[tri[t + k]], fn);
      tam_glEnd(tam);
      triangles++;
    }
  }
  if (!tam && d && count) RX_obd_add_count(d, MGL_COUNT_TRIANGLES, triangles);
  if (look.two_sided) tam_glEnable(tam, GL_CULL_FACE);
  if (look.no_depth) tam_glEnable(tam, GL_DEPTH_TEST);
  if (!d) return;
  for (int i = 0; i < p.count; i++) {
    float q[3];
    RX_vec_mul_mat34(p.v[i].pos, mgl.place, q);
    grow_bound(d, q);
  }
}

// The face is in the model's frame, and its owner is the definition open
// now (the part it belongs to), not the model: a hit on it can then name
// that part. The surface itself stays the model's.
void feed_surface(RX_Geo *surface, const MglPoly &p) {
  if (!surface || mgl.far_lod) return;
  RX_OBD *model = surface->definition;
  RX_OBD *open = static_cast<RX_OBD *>(RXI_obd_inq_open(1));
  if (open) RX_geo_set_obd(surface, open);
  RXI_geo_begin(surface);
  for (int i = 0; i < p.count; i++) {
    float q[3];
    RX_vec_mul_mat34(p.v[i].pos, mgl.world, q);
    RXI_geo_add_vertex(surface, q);
  }
  RXI_geo_end(surface);
  RX_geo_set_obd(surface, model);
}

// The surface a geometry directive names: made on first use in this
// import, on the model's definition, and generated at the import's end.
RX_Geo *named_surface(const char *name) {
  for (int i = 0; i < mgl.named_surface_count; i++) {
    RX_Geo *g = mgl.named_surfaces[i];
    if (RXI_geo_is_valid(g) && !strcmp(g->name, name)) return g;
  }
  if (mgl.named_surface_count >= MGL_NAMED_SURFACES_MAX) return mgl.surface;
  RX_Geo *g = nullptr;
  if (RX_geo_create_named(name, &g) != 0 || !g) return mgl.surface;
  if (mgl.top) RX_geo_set_obd(g, mgl.top);
  mgl.named_surfaces[mgl.named_surface_count++] = g;
  return g;
}

}  // namespace

// With a template level-of-detail value v, a template definition is drawn
// only while it looks at least v wide (radians): out to the distance of its
// turning box's half width over v.
void mgl_template_lod(RX_OBD *t) {
  float v = mgl.set.template_lod;
  if (!(v > 0.0f) || !t) return;
  float box[6];
  int state = 0;
  if (RX_obd_inq_bound(t, box, &state) != 0) return;
  float r = 0.0f;
  for (float b : box) r = std::fmax(r, std::fabs(b));
  float far_distance = r / v;
  if (!(r > 0.0f) || !std::isfinite(far_distance)) return;
  RX_obd_set_lod_range(t, 0.0f, far_distance);
  RX_obd_set_lod_state(t, 1);
}

namespace {

// A billboard face (template 2 turns about the up axis, 4 about its
// centre) gets a template definition of its own, placed at the face's
// centre, with the face drawn about that centre.
void billboard_face(const PolyLook &look, MglPoly *poly, int mode, const char *name) {
  float c[3] = {0, 0, 0};
  for (int i = 0; i < poly->count; i++) {
    float q[3];
    RX_vec_mul_mat34(poly->v[i].pos, mgl.place, q);
    for (int a = 0; a < 3; a++) c[a] += q[a] / float(poly->count);
  }
  char tname[RX_NAME_SIZE];
  snprintf(tname, sizeof tname, "%smgl_%s_%3.3d", "__", "template", mgl.template_counter++);
  RX_OBD *t = mgl_def_open(tname);
  if (!t) return;
  RX_obd_set_template_position(t, 0, 0, 0);
  RX_obd_set_template_mode(t, mode);
  if (mode == 1) RX_obd_set_template_axis(t, 0, 1, 0);
  RX_obd_set_position(t, c[0], c[1], c[2]);
  float saved[16];
  memcpy(saved, mgl.place, sizeof saved);
  int saved_on = mgl.place_on;
  float back[16];
  for (int i = 0; i < 16; i++) back[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  back[12] = -c[0];
  back[13] = -c[1];
  back[14] = -c[2];
  mgl_mat_mult(mgl.place, back, mgl.place);
  mgl.place_on = 1;
  mgl_face_out(look, poly, 0, name);
  memcpy(mgl.place, saved, sizeof saved);
  mgl.place_on = saved_on;
  mgl_def_close(t);
  mgl_template_lod(t);
}

// Subfaces nest at most this deep.
constexpr int MGL_SUBFACE_NESTING_MAX = 64;

int process_one(int subface_level, int nesting) {
  FLT_File *f = mgl.file;
  FLT_Rec rec;
  if (mgl_file_next_record(f, &rec) < 0) return -1;
  char name[RX_NAME_SIZE];
  flt_text(&rec, 4, 8, name);
  MglPoly poly{};
  int rc = 0;
  float face_matrix[16];
  bool have_matrix = false;
  MglLinkState merged;
  mgl_face_trailer(name, &merged, face_matrix, &have_matrix);
  // The face's look decides what its vertices carry as they are read.
  PolyLook look{};
  bool visible = mgl_face_look(&rec, 0, &merged, &look);
  mgl_poly_face_color(&poly, look);
  int op = mgl.op;
  // Inline vertices, or a child list with the vertex list.
  while ((op >= FLT_OP_VERTEX_OLD_FIRST && op <= FLT_OP_VERTEX_OLD_LAST) ||
         (op >= FLT_OP_VERTEX_C && op <= FLT_OP_VERTEX_CT)) {
    FLT_Rec vr;
    MglVertex v;
    if (mgl_file_next_record(f, &vr) < 0) {
      rc = -1;
      break;
    }
    mgl.vertex_number = poly.count + 1;
    if (mgl_vertex_decode(&vr, &v) == 0) mgl_poly_add_vertex(&poly, v, look);
    op = mgl_get_rec_op(f);
  }
  if (rc == 0 && op == FLT_OP_PUSH) {
    mgl_skip_record(f);
    int depth = 1;
    while (depth > 0 && rc == 0) {
      op = mgl_get_rec_op(f);
      if (op == 0) {
        rc = -1;
        break;
      }
      FLT_Rec r;
      if (mgl_file_next_record(f, &r) < 0) {
        rc = -1;
        break;
      }
      if (op == FLT_OP_PUSH) depth++;
      else if (op == FLT_OP_POP) depth--;
      else if (depth == 1 && (op == FLT_OP_VERTEX_LIST || op == FLT_OP_MORPH_LIST)) {
        if (read_vertex_list(&r, &poly, look) != 0) rc = -1;
      } else if (depth == 1) {
        MglVertex v;
        mgl.vertex_number = poly.count + 1;
        if (mgl_vertex_decode(&r, &v) == 0) mgl_poly_add_vertex(&poly, v, look);
      }
    }
    mgl_get_rec_op(f);
  }
  if (have_matrix) move_vertices(&poly, face_matrix);
  bool has_subfaces = mgl.op == FLT_OP_PUSH_SUBFACE;
  // Special subface handling (the default) draws subfaces over their
  // parent, with the stencil or raised; without it they are faces like
  // any other, drawn after the parent in the mesh builder.
  bool special = mgl.set.subfaces_special != 0;
  bool shown = rc == 0 && visible && poly.count >= 3;
  if (special && (has_subfaces || subface_level > 0)) look.mesh = 0;  // outside the mesh builder
  TAM *tam = mgl.tam;
  if (special && has_subfaces && subface_level == 0) {
    // The face and its subfaces are drawn in order outside the mesh
    // builder, the subfaces where the face is (stencil) or raised.
    mgl_poly_flush();
    mgl.tam = nullptr;
    if (mgl.set.subfaces_stencil > 0) {
      glEnable(GL_STENCIL_TEST);
      glStencilFunc(GL_ALWAYS, 1, 1);
      glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    }
  }
  int billboard = flt_u8(&rec, 25);
  if (shown && (billboard == 2 || billboard == 4) && !has_subfaces && subface_level == 0 &&
      !mgl.set.no_templates) {
    billboard_face(look, &poly, billboard == 2 ? 1 : 2, name);
  } else if (shown) {
    mgl_face_out(look, &poly, subface_level, name);
  }
  mgl_link_state_free(&merged);
  // Subfaces lie over their parent face.
  if (rc == 0 && has_subfaces) {
    bool stencil = special && subface_level == 0 && mgl.set.subfaces_stencil > 0;
    if (stencil) {
      glStencilFunc(GL_EQUAL, 1, 1);
      glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
      glDepthMask(GL_FALSE);
      glDisable(GL_DEPTH_TEST);
    }
    mgl_read_ignored(f, MGL_SUBFACE_MARK_SIZE);
    for (;;) {
      op = mgl_get_rec_op(f);
      if (op == FLT_OP_POP_SUBFACE) {
        mgl_read_ignored(f, MGL_SUBFACE_MARK_SIZE);
        break;
      }
      if (op != FLT_OP_POLYGON || nesting >= MGL_SUBFACE_NESTING_MAX ||
          process_one(special ? subface_level + 1 : 0, nesting + 1) != 0) {
        rc = -1;
        break;
      }
    }
    if (stencil) {
      // The face's stencil marks are cleared by drawing it once more
      // into the stencil alone.
      glEnable(GL_DEPTH_TEST);
      glDepthMask(GL_TRUE);
      glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
      glStencilFunc(GL_ALWAYS, 0, 1);
      glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
      if (shown) mgl_face_out(look, &poly, -1, name);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glDisable(GL_STENCIL_TEST);
    }
  }
  if (special && has_subfaces && subface_level == 0) mgl.tam = tam;
  R_free(poly.v);
  return rc == 0 ? 0 : -1;
}

}  // namespace

void mgl_poly_move(MglPoly *p, const float *m) { move_vertices(p, m); }

void mgl_face_trailer(char *name, MglLinkState *merged, float *matrix, bool *have_matrix) {
  FLT_File *f = mgl.file;
  *have_matrix = false;
  MglLinkState own;
  mgl_link_state(&own, mgl.depth + 1);
  char *text = nullptr;
  int op = mgl_get_rec_op(f);
  while (op == FLT_OP_COMMENT || op == FLT_OP_LONG_ID || op == FLT_OP_MATRIX ||
         op == FLT_OP_VECTOR || (op >= 40 && op <= 48)) {
    if (op == FLT_OP_COMMENT) {
      mgl_read_comments(&text);
    } else if (op == FLT_OP_MATRIX) {
      // A face's own matrix moves its vertices (some writers place a
      // moved geode's faces so).
      FLT_Rec mr;
      if (mgl_file_next_record(f, &mr) < 0) break;
      float m[16];
      bool ok = true;
      for (int i = 0; i < 16; i++) {
        m[i] = flt_f32(&mr, 4 + i * 4);
        ok = ok && std::isfinite(m[i]);
      }
      if (ok) {
        mgl_mat_from_file(m, matrix);
        *have_matrix = true;
      } else {
        mgl_warn("%s: invalid/inf floating value in matrix -- ignored\n", mgl.name_path);
      }
    } else if (op == FLT_OP_VECTOR) {
      // A vector is not used.
      if (mgl_read_ignored(f, MGL_VECTOR_SIZE) != 0) break;
    } else if (op != FLT_OP_LONG_ID) {
      // Nor is an old transformation.
      if (mgl_skip_record(f) != 0) break;
    } else {
      FLT_Rec lr;
      if (mgl_file_next_record(f, &lr) < 0) break;
      flt_text(&lr, 4, RX_NAME_SIZE - 1, name);
    }
    op = mgl_get_rec_op(f);
  }
  if (text) mgl_record_directives(text, &own);
  R_free(text);
  mgl_link_state(merged, mgl.depth + 1);
  mgl_link_record(merged, &own, mgl.link);
  mgl_link_state_free(&own);
}

bool mgl_face_look(const FLT_Rec *rec, int shift, const MglLinkState *merged, PolyLook *look) {
  auto at = [shift](int off) { return off + shift; };
  uint32_t flags = flt_u32(rec, at(44));
  if ((flags & 0x04000000u) != 0 || mgl_link_on(merged, MGL_CODE_IGNORE, 0)) return false;
  *look = PolyLook{};
  int draw = flt_u8(rec, at(18));
  int light_mode = flt_u8(rec, at(48));
  int index = mgl.revision >= 1500 ? int(flt_u32(rec, at(68))) : flt_i16(rec, at(20));
  uint32_t packed = 0;
  if ((flags & 0x40000000u) || mgl_link_on(merged, MGL_CODE_IGNORE_COLOR, 0)) {
    index = -1;  // white
  } else if (flags & 0x10000000u) {
    // The face's packed colour is opaque: its alpha byte is not used.
    packed = flt_u32(rec, at(56)) | 0xff000000u;
    index = -2;
  } else if (index < 0) {
    index = -1;  // no index: white
  }
  int mat = flt_i16(rec, at(30));
  if (mat >= 0 && mat < mgl.material_count && mgl.materials[mat].used)
    look->material = &mgl.materials[mat];
  bool lighting = mgl_link_on(merged, MGL_CODE_LIGHTING, 1);
  bool lit_entry = mgl.set.poly_light_mode ? light_mode >= 2 : look->material != nullptr;
  look->lit = lighting && !mgl.unlit && lit_entry;
  // The entry is lit by the face's light mode: under mtl_retain it has
  // its named material even where the import turns lighting off, for the
  // game looks the names up and changes them.
  mgl.transparency = float(flt_u16(rec, at(40))) / 65535.0f;
  mgl.retain = mgl_link_on(merged, MGL_CODE_MTL_RETAIN, 0);
  look->entry = mgl_pack_color(index, packed, lit_entry, look->material ? mat : -1);
  look->color_index = index;
  look->color_packed = packed;
  look->entry_lit = lit_entry;
  look->entry_material = look->material ? mat : -1;
  look->entry_retain = mgl.retain;
  look->entry_transparency = mgl.transparency;
  mgl.transparency = 0.0f;
  mgl.retain = 0;
  memcpy(look->color, look->entry->rgba, sizeof look->color);
  // Ignoring colour ignores the vertices' colours as well as the face's.
  look->per_vertex_color =
      (light_mode == 1 || light_mode == 3) && !mgl_link_on(merged, MGL_CODE_IGNORE_COLOR, 0);
  look->smooth = mgl_link_on(merged, MGL_CODE_SHADING, 1);
  look->two_sided = draw == 1 || !mgl_link_on(merged, MGL_CODE_CULLING, 1);
  look->wire = draw == 2 ? 2 : draw == 3 ? 1 : 0;
  look->points = draw >= 8 && draw <= 10;
  int pattern = flt_i16(rec, at(28));
  if (mgl_link_on(merged, MGL_CODE_TEXTURE, 1) && !mgl_link_on(merged, MGL_CODE_IGNORE_TEXTURE, 0))
    look->texture = mgl_texture_of(pattern);
  look->surface = mgl.surface;
  if (mgl_link_on(merged, MGL_CODE_GEOMETRY, 0) && merged->geometry && *merged->geometry)
    look->surface = named_surface(merged->geometry);
  look->outline = mgl_link_on(merged, MGL_CODE_OUTLINE, 0);
  look->no_draw = !mgl_link_on(merged, MGL_CODE_GRAPHICS, 1);
  look->mesh = mgl_link_on(merged, MGL_CODE_TMESH, -1);
  look->no_depth = !mgl_link_on(merged, MGL_CODE_HLHSR, 1);
  if (mgl_link_on(merged, MGL_CODE_LINEWIDTH, 0) && merged->line_width > 0.0f &&
      std::isfinite(merged->line_width))
    look->line_width = merged->line_width;
  return true;
}

void mgl_face_out(const PolyLook &look, MglPoly *poly, int subface_level, const char *name) {
  if (subface_level < 0) {
    // A repeat of a face already counted (the stencil pass).
    emit_polygon(look, *poly, false);
    return;
  }
  if (subface_level > 0 && mgl.set.subfaces_stencil <= 0 && mgl.set.subfaces_raise != 0.0f) {
    float fn[3];
    face_normal(poly, fn);
    float lift = mgl.set.subfaces_raise * float(subface_level);
    for (int i = 0; i < poly->count; i++)
      for (int a = 0; a < 3; a++) poly->v[i].pos[a] += fn[a] * lift;
  }
  make_consistent(look, poly, name);
  if (!look.no_draw) {
    // A subtree's tmesh directive: the mesh builder is left out (what it
    // holds emitted first) or taken up for it.
    TAM *tam = mgl.tam;
    if (look.mesh == 0 && tam) {
      mgl_poly_flush();
      mgl.tam = nullptr;
    } else if (look.mesh == 1 && !tam && subface_level == 0) {
      mgl.tam = tam_create();
    }
    emit_polygon(look, *poly, true);
    if (look.mesh == 0) mgl.tam = tam;
    if (look.outline && !look.wire && !look.points && poly->count >= 3) {
      float *q = static_cast<float *>(R_malloc(size_t(poly->count) * 3 * sizeof(float)));
      for (int i = 0; i < poly->count; i++) RX_vec_mul_mat34(poly->v[i].pos, mgl.place, q + i * 3);
      mgl_outline_add(q, poly->count);
      R_free(q);
    }
  }
  // Only solid faces of the model itself make its surface.
  if (subface_level == 0 && !look.wire && !look.points) feed_surface(look.surface, *poly);
  RX_OBD *d = static_cast<RX_OBD *>(RXI_obd_inq_open(1));
  if (d) {
    RX_obd_add_count(d, MGL_COUNT_POLYGONS, 1);
    RX_obd_add_count(d, MGL_COUNT_VERTICES, poly->count);
  }
}

int mgl_poly_process() { return process_one(0, 0); }

int mgl_poly_begin() { return 0; }

int mgl_poly_end() {
  mgl_poly_flush();
  return 0;
}

void mgl_poly_flush() {
  mgl_color_cache_reset();
  if (!mgl.tam) return;
  tam_flush_mesh(mgl.tam);
  int faces = 0;
  tam_inq_counts(mgl.tam, &faces, nullptr, nullptr);
  RX_OBD *d = static_cast<RX_OBD *>(RXI_obd_inq_open(1));
  if (d && faces) RX_obd_add_count(d, MGL_COUNT_TRIANGLES, faces);
}

void mgl_poly_free_colors() {
  mgl_color_cache_reset();
  // The toolkit materials stay: the model's lists call them, by name, and
  // now that those lists are closed the materials' own lists are made.
  while (mgl.colors) {
    MglColor *next = mgl.colors->next;
    if (mgl.colors->mtl) RX_mtl_define(mgl.colors->mtl);
    R_free(mgl.colors);
    mgl.colors = next;
  }
}

// ---------------------------------------------------------------------------
// Outlines
// ---------------------------------------------------------------------------

void mgl_outline_add(const float *xyz, int count) {
  if (mgl.outline_corners + count > mgl.outline_corner_cap) {
    int cap = mgl.outline_corner_cap ? mgl.outline_corner_cap : 64;
    while (cap < mgl.outline_corners + count) cap *= 2;
    mgl.outline_xyz =
        static_cast<float *>(R_realloc(mgl.outline_xyz, size_t(cap) * 3 * sizeof(float)));
    mgl.outline_corner_cap = cap;
  }
  if (mgl.outline_loop_count == mgl.outline_loop_cap) {
    mgl.outline_loop_cap = mgl.outline_loop_cap ? mgl.outline_loop_cap * 2 : 16;
    mgl.outline_loops = static_cast<int *>(
        R_realloc(mgl.outline_loops, size_t(mgl.outline_loop_cap) * sizeof(int)));
    mgl.outline_loop_defs = static_cast<RX_OBD **>(
        R_realloc(mgl.outline_loop_defs, size_t(mgl.outline_loop_cap) * sizeof(RX_OBD *)));
  }
  memcpy(mgl.outline_xyz + mgl.outline_corners * 3, xyz, size_t(count) * 3 * sizeof(float));
  mgl.outline_corners += count;
  mgl.outline_loop_defs[mgl.outline_loop_count] = static_cast<RX_OBD *>(RXI_obd_inq_open(1));
  mgl.outline_loops[mgl.outline_loop_count++] = count;
}

// The loops of faces drawn in a definition about to close are the last
// ones (those of its child definitions went when these closed): their
// outline goes into it, in the frame its faces are drawn in.
void mgl_outline_flush_def(RX_OBD *d) {
  int first = mgl.outline_loop_count;
  while (first > 0 && mgl.outline_loop_defs[first - 1] == d) first--;
  if (first < mgl.outline_loop_count) mgl_outline_flush(first);
}

void mgl_outline_flush(int mark) {
  if (mark < 0 || mark >= mgl.outline_loop_count) return;
  int first = 0;
  for (int i = 0; i < mark; i++) first += mgl.outline_loops[i];
  char name[RX_NAME_SIZE];
  snprintf(name, sizeof name, "%smgl_%s_%3.3d", "__", "outline", mgl.outline_counter++);
  RX_OBD *d = mgl_def_open(name);
  if (d) {
    // Smooth lines blended over the faces: the definition is drawn with
    // the transparent ones, after them.
    RX_obd_set_alpha_state(d, 1);
    mgl_color_cache_reset();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_LINE_SMOOTH);
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    int at = first;
    for (int l = mark; l < mgl.outline_loop_count; l++) {
      glBegin(GL_LINE_LOOP);
      for (int i = 0; i < mgl.outline_loops[l]; i++) glVertex3fv(mgl.outline_xyz + (at + i) * 3);
      glEnd();
      at += mgl.outline_loops[l];
    }
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
    float box[6];
    for (int a = 0; a < 3; a++) box[a * 2] = box[a * 2 + 1] = mgl.outline_xyz[first * 3 + a];
    for (int i = first; i < at; i++)
      for (int a = 0; a < 3; a++) {
        box[a * 2] = std::fmin(box[a * 2], mgl.outline_xyz[i * 3 + a]);
        box[a * 2 + 1] = std::fmax(box[a * 2 + 1], mgl.outline_xyz[i * 3 + a]);
      }
    RX_obd_set_bound(d, box);
    mgl_def_close(d);
  }
  mgl.outline_corners = first;
  mgl.outline_loop_count = mark;
}

void mgl_outline_free() {
  R_free(mgl.outline_xyz);
  R_free(mgl.outline_loops);
  R_free(mgl.outline_loop_defs);
  mgl.outline_xyz = nullptr;
  mgl.outline_loops = nullptr;
  mgl.outline_loop_defs = nullptr;
  mgl.outline_corners = mgl.outline_loop_count = 0;
  mgl.outline_corner_cap = mgl.outline_loop_cap = 0;
}

// ---------------------------------------------------------------------------
// Colour entries
// ---------------------------------------------------------------------------

MglColor *mgl_pack_color(int index, uint32_t packed, int lit, int material) {
  float rgba[4];
  if (index == -2) {
    for (int i = 0; i < 4; i++) rgba[i] = float((packed >> (8 * i)) & 0xff) / 255.0f;
  } else {
    mgl_color_of_index(index, rgba);
  }
  const MglMaterial *m = nullptr;
  if (material >= 0 && material < mgl.material_count && mgl.materials[material].used)
    m = &mgl.materials[material];
  else
    material = -1;
  rgba[3] *= (m ? m->alpha : 1.0f) * (1.0f - mgl.transparency);
  int retain = mgl.retain;
  MglColor *last = nullptr, *c = nullptr;
  for (MglColor *e = mgl.colors; e; e = e->next) {
    last = e;
    if (e->index == index && e->material == material && (e->flags & 1) == (lit ? 1u : 0u) &&
        !memcmp(e->rgba, rgba, sizeof e->rgba)) {
      c = e;
      break;
    }
  }
  if (!c) {
    c = static_cast<MglColor *>(R_calloc(1, sizeof(MglColor)));
    memcpy(c->rgba, rgba, sizeof c->rgba);
    c->material = material;
    c->index = index;
    c->flags = (lit ? 1u : 0u) | (rgba[3] >= 1.0f ? 2u : 0u);
    color_entry_values(rgba, m, c);
    if (last) last->next = c;
    else mgl.colors = c;
  }
  if (lit && retain && !c->mtl) {
    // Named by the model and a running number of the materials it names.
    char name[RX_NAME_SIZE + 16];
    snprintf(name, sizeof name, "%s/%d", mgl.model_name, mgl.material_names++);
    // A model imported again takes up its materials of before.
    RX_Mtl *mtl = nullptr;
    RX_mtl_inq_by_name(name, &mtl);
    if (!mtl && RX_mtl_create(&mtl) == 0 && mtl) RX_mtl_set_name(mtl, name);
    if (mtl) {
      RX_mtl_set_ambient(mtl, c->ambient);
      RX_mtl_set_diffuse(mtl, c->diffuse);
      RX_mtl_set_specular(mtl, c->specular);
      RX_mtl_set_emission(mtl, c->emission);
      RX_mtl_set_shininess(mtl, c->shininess);
      // Defined when the import ends (mgl_poly_free_colors): a material's
      // list cannot be made while the model's own list is being recorded.
    }
    c->mtl = mtl;
  }
  return c;
}

void mgl_color_cache_reset() { mgl.color_cache.valid = 0; }

int mgl_set_color(MglColor *c, int force) {
  if (!c) {
    mgl_warn("mgl_set_color: Color not defined in %s\n", mgl.file ? mgl.file->path : "");
    return -1;
  }
  auto &k = mgl.color_cache;
  // The entry already current: nothing to set.
  if (k.valid && k.entry == c && k.forced == force) return 0;
  TAM *tam = mgl.tam;
  const int lit = (c->flags & 1) && !force ? 1 : 0;
  if (!k.valid || k.lighting != lit) {
    if (lit)
      tam_glEnable(tam, GL_LIGHTING);
    else
      tam_glDisable(tam, GL_LIGHTING);
  }
  if (!k.valid) k.materials_valid = k.mtl_known = 0;
  // Colour-material tracks the colour only for a lit entry that has no
  // toolkit material of its own; a plain colour never feeds the material.
  if (!lit) {
    if (!k.valid || k.color_material) tam_glDisable(tam, GL_COLOR_MATERIAL);
    k.color_material = 0;
  } else if (!c->mtl) {
    if (!k.valid || !k.color_material) tam_glEnable(tam, GL_COLOR_MATERIAL);
    k.color_material = 1;
  }
  if (!lit) {
    if (!k.valid || memcmp(k.color, c->rgba, sizeof k.color) != 0) tam_glColor4fv(tam, c->rgba);
    memcpy(k.color, c->rgba, sizeof k.color);
  } else {
    // A named material is bound, so that changing it later changes the
    // model; otherwise the colours go in by hand, those that differ.
    if (!k.valid || !k.mtl_known || k.mtl != c->mtl || c->mtl) {
      tam_RX_mtl_set_current(tam, c->mtl);
      k.materials_valid = 0;
    }
    k.mtl = c->mtl;
    k.mtl_known = 1;
    if (!c->mtl) {
      auto set = [&](unsigned pname, float *cached, const float *v) {
        if (!k.materials_valid || memcmp(cached, v, 4 * sizeof(float)) != 0)
          tam_glMaterialfv(tam, GL_FRONT, pname, v);
        memcpy(cached, v, 4 * sizeof(float));
      };
      if (memcmp(c->ambient, c->diffuse, sizeof c->ambient) == 0 &&
          (!k.materials_valid || memcmp(k.ambient, c->ambient, sizeof k.ambient) != 0 ||
           memcmp(k.diffuse, c->diffuse, sizeof k.diffuse) != 0)) {
        tam_glMaterialfv(tam, GL_FRONT, GL_AMBIENT_AND_DIFFUSE, c->ambient);
        memcpy(k.ambient, c->ambient, sizeof k.ambient);
        memcpy(k.diffuse, c->diffuse, sizeof k.diffuse);
      } else {
        set(GL_AMBIENT, k.ambient, c->ambient);
        set(GL_DIFFUSE, k.diffuse, c->diffuse);
      }
      set(GL_SPECULAR, k.specular, c->specular);
      set(GL_EMISSION, k.emission, c->emission);
      if (!k.materials_valid || k.shininess != c->shininess)
        tam_glMaterialf(tam, GL_FRONT, GL_SHININESS, c->shininess);
      k.shininess = c->shininess;
      k.materials_valid = 1;
    }
  }
  k.valid = 1;
  k.entry = c;
  k.forced = force;
  k.lighting = lit;
  if (!(c->flags & 2)) {
    RX_OBD *d = static_cast<RX_OBD *>(RXI_obd_inq_open(1));
    if (d) RX_obd_set_alpha_state(d, 1);
  }
  return 0;
}

int mgl_set_color_index(MglColor *entry, int force) { return mgl_set_color(entry, force); }
