// 3D Studio model preparation before the build: the default material, the
// toolkit textures of the materials, the change of units and axes, and the
// face and smoothing-group normals.

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <utility>

#include "i3ds_local.h"
#include "rx_math_public.h"

// The record every face without a material draws with; reset per import.
I3dsMaterial i3ds_default_record;

// Must run after the chunks are read, because it points each face still lacking a material at the
// shared default record, and defines the toolkit materials once their handlers have set them.
int imp3dsInitState(I3dsState *s) {
  I3dsMaterial *d = &i3ds_default_record;
  memset(d, 0, sizeof *d);
  for (int i = 0; i < 3; i++) {
    // These are on the 0 to 255 scale in which the colour handlers keep their bytes.
    d->ambient[i] = 32;
    d->diffuse[i] = 223;
  }
  d->alpha = 1.0f;
  for (I3dsObject *o = s->objects; o; o = o->next)
    for (int i = 0; i < o->face_count; i++)
      if (!o->faces[i].material) o->faces[i].material = d;
  for (I3dsMaterial *m = s->materials; m; m = m->next)
    if (m->mtl) RX_mtl_define(m->mtl);
  return 0;
}

// Used only when toolkit materials are retained. A failed create still returns 0, so the import
// carries on without this material.
int imp3dsDefaultMaterial(I3dsState *s) {
  if (!s->mtl_retain) return 0;
  // Every import makes its own "defmat".
  if (RX_mtl_create(&s->defmat) != 0) return 0;
  const float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f}, diffuse[4] = {1, 1, 1, 1};
  RX_mtl_set_name(s->defmat, "defmat");
  RX_mtl_set_ambient(s->defmat, ambient);
  RX_mtl_set_diffuse(s->defmat, diffuse);
  RX_mtl_define(s->defmat);
  return 0;
}

namespace {

// "<model dir><base>.{<ext>,3df}": the file itself or its .3df twin.
void i3ds_texture_spec(const I3dsState *s, const char *file, char *spec, size_t size, char *base) {
  char dir[I3DS_FILE_NAME] = "", ext[16] = "";
  base[0] = '\0';
  // The directory comes from the model's path; of the stored file name only base and extension are
  // used.
  R_path_split(s->reader.path, sizeof dir, dir, nullptr);
  R_path_base_name(file, 128, base, nullptr);
  // Without a usable extension the spec becomes "wood.{,3df}" for a base of "wood".
  if (R_path_extension(file, 9, ext, nullptr) != 0) ext[0] = '\0';
  snprintf(spec, size, "%s%s.{%s,3df}", dir, base, ext);
}

}  // namespace

// An emptied m->texture is the mark for "draw untextured", set whenever a texture cannot be
// created or defined.
int imp3dsCreateTextures(I3dsState *s) {
  if (!s->texture) return 0;
  for (I3dsMaterial *m = s->materials; m; m = m->next) {
    if (!m->texture[0]) continue;
    char spec[2 * I3DS_FILE_NAME + 160], base[128];
    i3ds_texture_spec(s, m->texture, spec, sizeof spec, base);
    RX_Txr *t = nullptr;
    // The lookup goes by base name alone, so "wood.tga" and "wood.jpg" share one texture, with the
    // file, opacity map and wrap mode of whichever came first.
    if (RX_txr_inq_by_name(base, &t) == 0 && t) {
      // Shared with an earlier material or import. One that could not be
      // loaded then (define tries again, and does nothing for a texture
      // already defined) leaves these faces untextured too.
      m->txr = t;
      if (RX_txr_define(t) != 0) m->texture[0] = '\0';
      continue;
    }
    if (RX_txr_create(&t) != 0) {
      m->texture[0] = '\0';
      continue;
    }
    RX_txr_set_name(t, base);
    RX_txr_set_file(t, spec);
    if (m->opacity[0]) {
      char ospec[sizeof spec], obase[128];
      i3ds_texture_spec(s, m->opacity, ospec, sizeof ospec, obase);
      RX_txr_set_detail_file(t, ospec);
    }
    // The wrap mode, like the file names, is set before RX_txr_define below.
    if (m->tiling & 0x10) {
      RXI_txr_set_param(t, GL_TEXTURE_WRAP_S, float(GL_CLAMP));
      RXI_txr_set_param(t, GL_TEXTURE_WRAP_T, float(GL_CLAMP));
    }
    m->txr = t;
    if (RX_txr_define(t) != 0) m->texture[0] = '\0';
  }
  return 0;
}

namespace {

// (x, y, z) -> (x, z, -y): the file's z-up frame into the toolkit's y-up.
void i3ds_axis_change(const float *v, float *out) {
  // For example (1, 2, 3) becomes (1, 3, -2). The copy through r lets v and out be the same array,
  // as the origin and pivot conversions need.
  float r[3] = {v[0], v[2], -v[1]};
  memcpy(out, r, sizeof r);
}

// The scale follows the axis change, so unit[1] applies to the file's z and unit[2] to its y.
void i3ds_to_toolkit(const float *v, const float *unit, float *out) {
  i3ds_axis_change(v, out);
  for (int i = 0; i < 3; i++) out[i] *= unit[i];
}

// Moves the vertices into the object's own frame: each has the origin taken off and is then turned
// by the normalised axes. The axis lengths are kept in o->scale and are not divided out of the
// vertices.
void i3ds_convert_object(I3dsObject *o, const float *unit) {
  float *ax = o->axes;
  // Objects start zeroed, so nine zero floats mean that no axes were read, and the identity frame
  // is used.
  bool zero = true;
  for (int i = 0; i < 9; i++)
    if (ax[i] != 0.0f) zero = false;
  float x[3], y[3], z[3];
  if (zero) {
    const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    memcpy(x, id, sizeof x);
    memcpy(y, id + 3, sizeof y);
    memcpy(z, id + 6, sizeof z);
  } else {
    float qy[3], qz[3];
    i3ds_axis_change(ax, x);
    i3ds_axis_change(ax + 3, qy);
    i3ds_axis_change(ax + 6, qz);
    // The file's z axis becomes y and its negated y axis becomes z, which keeps an upright object
    // upright: file axes equal to the identity give y = (0, 1, 0) and z = (0, 0, 1) again.
    memcpy(y, qz, sizeof y);
    for (int i = 0; i < 3; i++) z[i] = -qy[i];
  }
  const float *axes[3] = {x, y, z};
  for (int i = 0; i < 3; i++) RX_vec_length(axes[i], &o->scale[i]);
  float m3[16];
  RXI_mat_identity(m3);
  RXI_mat3_from_axes(x, y, z, m3);
  // A zero axis would divide by zero; it keeps its column as it is.
  for (int c = 0; c < 3; c++) {
    float inv = o->scale[c] != 0.0f ? 1.0f / o->scale[c] : 1.0f;
    for (int r = 0; r < 3; r++) m3[r * 4 + c] *= inv;
  }
  // The origin has to be converted before the loop, which subtracts it from vertices already in
  // toolkit units. Node conversion later reads this converted value too.
  i3ds_to_toolkit(o->origin, unit, o->origin);
  for (int i = 0; i < o->vertex_count; i++) {
    float p[3];
    i3ds_to_toolkit(o->vertices[i].pos, unit, p);
    for (int k = 0; k < 3; k++) p[k] -= o->origin[k];
    RX_vec_mul_mat34(p, m3, o->vertices[i].pos);
  }
}

void i3ds_convert_node(I3dsNode *n, const float *unit) {
  const float *origin = n->object ? n->object->origin : nullptr;
  // Converted first, because the position keys below subtract the pivot in toolkit units.
  i3ds_to_toolkit(n->pivot, unit, n->pivot);
  // Scale factors have no direction, so y and z trade places without the sign change that points
  // get.
  if (I3dsTrack *t = n->track[I3DS_TRACK_SCL]) {
    for (int i = 0; i < t->count; i++) std::swap(t->keys[i].value[1], t->keys[i].value[2]);
  }
  if (I3dsTrack *t = n->track[I3DS_TRACK_POS]) {
    for (int i = 0; i < t->count; i++) {
      float *v = t->keys[i].value;
      i3ds_to_toolkit(v, unit, v);
      // Keys become offsets from pivot plus object origin: a key at 10 with pivot 2 and origin 3
      // ends as 5. A node without an object subtracts the pivot alone.
      for (int k = 0; k < 3; k++) v[k] -= n->pivot[k] + (origin ? origin[k] : 0.0f);
    }
  }
  if (I3dsTrack *t = n->track[I3DS_TRACK_ROT]) {
    // Each key holds an axis and an angle relative to the key before it. The running product in
    // acc turns them into absolute quaternions, written over the same four floats, so the keys
    // must be visited in order and converted only once.
    float acc[4] = {0, 0, 0, 1};
    for (int i = 0; i < t->count; i++) {
      float *v = t->keys[i].value;
      float axis[3], q[4];
      i3ds_axis_change(v, axis);
      RXI_quat_from_axis_angle(axis, v[3], q);
      if (i == 0)
        memcpy(acc, q, sizeof acc);
      else
        RXI_quat_mult(q, acc, acc);
      memcpy(v, acc, sizeof acc);
    }
  }
}

}  // namespace

int imp3dsBuildTransforms(I3dsState *s) {
  float factor = 1.0f;
  int code = 0;
  RX_sys_inq_units(&factor, &code);
  // With a master scale and factor of 1 and a nonzero code, 12 file units become 1 toolkit unit.
  float u = s->master_scale * factor * (code ? 1.0f / 12.0f : 0.025400050800101603f);
  const float *scale = s->request ? s->request->scale : nullptr;
  float unit[3];
  for (int i = 0; i < 3; i++) unit[i] = (scale ? scale[i] : 1.0f) * u;
  // Objects go before nodes, since the position keys subtract the converted object origin.
  // Everything is changed in place, so a second call would convert the model twice.
  for (I3dsObject *o = s->objects; o; o = o->next) i3ds_convert_object(o, unit);
  for (I3dsNode *n = s->node_head; n; n = n->next) i3ds_convert_node(n, unit);
  return 0;
}

// Takes normals from the current vertex positions, so it belongs after imp3dsBuildTransforms; run
// earlier, it would leave them in the file's axes.
int imp3dsSmoothNormals(I3dsState *s) {
  for (I3dsObject *o = s->objects; o; o = o->next) {
    for (int f = 0; f < o->face_count; f++) {
      I3dsFace *face = &o->faces[f];
      float plane[4] = {0, 0, 0, 0};
      RX_plane_from_points(plane, o->vertices[face->v[0]].pos, o->vertices[face->v[1]].pos,
                           o->vertices[face->v[2]].pos);
      memcpy(face->normal, plane, sizeof face->normal);
      uint32_t mask = face->smoothing;
      for (uint16_t vi : face->v) {
        I3dsSmooth *e = &o->vertices[vi].smooth, *last = nullptr;
        // Finds the vertex's entry sharing a smoothing bit with the face. An entry with mask 0,
        // such as the still unused first one, accepts any face.
        while (e && !(e->mask == 0 || (e->mask & mask))) {
          last = e;
          e = e->next;
        }
        if (!e) {
          e = static_cast<I3dsSmooth *>(R_calloc(1, sizeof(I3dsSmooth)));
          e->mask = mask;
          // last is set here: the search starts at the entry embedded in the vertex, so it passes
          // at least one before running out.
          last->next = e;
        }
        // The entry widens with each face: masks 1, 3, 2 in that order all share one entry. In the
        // order 1, 2, 3 the last joins the first entry and the second stays separate, as entries
        // are not merged.
        e->mask |= mask;
        for (int k = 0; k < 3; k++) e->sum[k] += face->normal[k];
      }
    }
    // Normalising waits until every face of the object has added to the sums.
    for (int i = 0; i < o->vertex_count; i++)
      for (I3dsSmooth *e = &o->vertices[i].smooth; e; e = e->next) RX_vec_normalize(e->sum, e->sum);
  }
  return 0;
}
