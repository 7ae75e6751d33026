// Wavefront faces: vertex words into positions, texture coordinates and
// normals (every index checked against what has been read so far), and the
// polygon drawn with the current material slot.

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <GL/gl.h>
#include "obj_local.h"

namespace {

// Element of an index (1-based, or negative from the end); -1 when it
// names nothing. The count is negated, never the index: the most negative
// long has no positive.
int obj_index(long i, int count) {
  // An empty array matches nothing, and index 0 falls through both range tests to -1.
  if (count <= 0) return -1;
  if (i > 0 && i <= count) return int(i - 1);
  // With 8 elements read, -1 gives 7, the last one, and -8 gives 0; -9 is out of range.
  if (i < 0 && i >= -long(count)) return int(count + i);
  return -1;
}

// A toolkit texture of the entry's name is reused if there is one, otherwise created from the
// entry's file; the handle stays in the entry for later faces. A null entry selects no texture.
void obj_bind_texture(ObjTexture *e) {
  ObjTables &t = obj_tables;
  // last_texture alone could not tell a null entry already made current from nothing bound yet,
  // hence the separate flag.
  if (t.last_texture_set && e == t.last_texture) return;
  if (e && !e->txr) {
    RX_Txr *found = nullptr;
    if (RX_txr_inq_by_name(e->name, &found) == 0 && found) {
      e->txr = found;
    } else if (RX_txr_create(&e->txr) == 0) {
      RX_txr_set_name(e->txr, e->name);
      RX_txr_set_file(e->txr, e->file);
    }
  }
  RX_txr_set_current(e ? e->txr : nullptr);
  t.last_texture = e;
  t.last_texture_set = 1;
}

// With lighting on the slot becomes a toolkit material; with it off only a colour is sent. A
// toolkit material found by name keeps its own settings: the slot's values go only into one
// created here.
void obj_bind_material(const ObjRead *r, ObjMaterial *m) {
  ObjTables &t = obj_tables;
  if (r->lighting) {
    if (!m->mtl || m->mtl != t.last_mtl) {
      if (!m->mtl) {
        RX_Mtl *found = nullptr;
        if (RX_mtl_inq_by_name(m->name, &found) == 0 && found) {
          m->mtl = found;
        } else if (RX_mtl_create(&m->mtl) == 0) {
          RX_mtl_set_name(m->mtl, m->name);
          RX_mtl_set_ambient(m->mtl, m->ambient);
          RX_mtl_set_diffuse(m->mtl, m->diffuse);
          RX_mtl_set_emission(m->mtl, m->emission);
          RX_mtl_set_specular(m->mtl, m->specular);
          RX_mtl_set_face(m->mtl, m->face);
          RX_mtl_set_shininess(m->mtl, m->shininess);
        }
      }
      RX_mtl_set_current(m->mtl);
      t.last_mtl = m->mtl;
    }
  } else {
    // A slot whose toolkit material is not made yet draws with its own
    // diffuse colour.
    float c[4];
    memcpy(c, m->diffuse, sizeof c);
    if (m->mtl) RX_mtl_inq_diffuse(m->mtl, c);
    glColor4fv(c);
  }
}

}  // namespace

void impBuildObject(const ObjFace *f, ObjMaterial *m) {
  ObjRead *r = obj_reading;
  float fn[3] = {0, 0, 0};
  // One normal for the whole polygon, from its first three vertices, so the caller must supply at
  // least three. For (0,0,0), (1,0,0), (1,1,0) the edges are a = (0,1,0) and b = (-1,0,0), and
  // their cross product is (0,0,1).
  if (!f->has_normals) {
    float a[3], b[3];
    for (int k = 0; k < 3; k++) {
      a[k] = f->pos[2][k] - f->pos[1][k];
      b[k] = f->pos[0][k] - f->pos[1][k];
    }
    RX_vec_cross(a, b, fn);
    RX_vec_normalize(fn, fn);
  }
  obj_bind_texture(m->texture);
  obj_bind_material(r, m);
  if (r->surface) RXI_geo_begin(r->surface);
  glBegin(GL_POLYGON);
  const float zero[2] = {0, 0};
  for (int i = 0; i < f->count; i++) {
    if (m->texture) glTexCoord2fv(f->has_uv ? f->uv[i] : zero);
    glNormal3fv(f->has_normals ? f->normal[i] : fn);
    glVertex3fv(f->pos[i]);
    if (r->surface) RXI_geo_add_face(r->surface, f->pos[i]);
    for (int k = 0; k < 3; k++) {
      r->box[2 * k] = r->box_valid ? fminf(r->box[2 * k], f->pos[i][k]) : f->pos[i][k];
      r->box[2 * k + 1] = r->box_valid ? fmaxf(r->box[2 * k + 1], f->pos[i][k]) : f->pos[i][k];
    }
    // Set only after all three axes: the first vertex has to seed each min/max pair, or y and z
    // would be compared with the zeros the box starts with.
    r->box_valid = 1;
  }
  glEnd();
  if (r->surface) RXI_geo_end(r->surface);
}

int obj_face(ObjRead *r, char *args) {
  ObjFace *f = static_cast<ObjFace *>(impMalloc(sizeof(ObjFace)));
  f->count = 0;
  // Cleared by any vertex lacking the part, so a single one without it drops it for the whole
  // face.
  f->has_uv = f->has_normals = 1;
  char *p = args;
  bool bad = false;
  while (f->count < OBJ_FACE_VERTICES_MAX) {
    while (*p == ' ' || *p == '\t') p++;
    if (!*p || *p == '\r' || *p == '\n') break;
    char *end = nullptr;
    long vi = strtol(p, &end, 10), ti = 0, ni = 0;
    if (end == p) {
      bad = true;
      break;
    }
    p = end;
    if (*p == '/') {
      p++;
      // For "1//3" this converts nothing and leaves p on the second slash: ti stays 0, meaning
      // absent, and ni becomes 3.
      ti = strtol(p, &end, 10);
      p = end;
      if (*p == '/') {
        p++;
        ni = strtol(p, &end, 10);
        p = end;
      }
    }
    while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') p++;
    int pi = obj_index(vi, r->v.count);
    if (pi < 0) {
      bad = true;
      break;
    }
    int n = f->count++;
    // Points into the array, which moves when it grows; the face is drawn and freed before another
    // line can append.
    f->pos[n] = r->v.data + size_t(pi) * 3;
    int t = ti ? obj_index(ti, r->vt.count) : -1;
    int q = ni ? obj_index(ni, r->vn.count) : -1;
    if ((ti && t < 0) || (ni && q < 0)) {
      bad = true;
      break;
    }
    if (t < 0) f->has_uv = 0;
    if (q < 0) f->has_normals = 0;
    if (t >= 0) impCopyVec2(f->uv[n], r->vt.data + size_t(t) * 2);
    f->normal[n] = q >= 0 ? r->vn.data + size_t(q) * 3 : nullptr;
  }
  if (bad || f->count < 3) {
    R_msg_print_flags(obj_tables.messages, R_MSG_SEV_WARNING, 0, R_MSG_FLAG_SUPPRESS_PREFIX,
                      "%s Warning: face skipped: %s\n", R_msg_inq_prefix(),
                      bad ? "an index names no element read so far" : "fewer than three vertices");
    R_free(f);
    return 0;
  }
  // Counted as a triangle fan: five corners add three.
  r->triangles += f->count - 2;
  ObjTables &t = obj_tables;
  impBuildObject(f, &t.materials[t.current]);
  if (r->stack_count > 0) r->stack[r->stack_count - 1]++;
  R_free(f);
  return 0;
}
