// The 3D Studio build: node matrices, face order, the definition tree and
// the GL primitives recorded into it while its definitions are open.

#include <cmath>
#include <cstring>

#include "i3ds_local.h"
#include <GL/gl.h>
#include "rx_math_public.h"

namespace {

// 1/255, so a stored channel of 255 becomes 1.0.
constexpr float I3DS_BYTE = 0.00392156862745098f;

// What i3ds_build carries through its node walk. top encloses xform, and with structure on the
// node definitions open and close inside xform.
struct I3dsBuild {
  I3dsState *s;
  RX_OBD *top, *xform;
  RX_OBD *receiver;  // the definition the current faces go into
  // Nodes whose definitions are still open, outermost first. Depths rise strictly from entry to
  // entry and the node reader refuses depths above I3DS_NODE_DEPTH_MAX, so the array cannot
  // overflow.
  I3dsNode *open[I3DS_NODE_DEPTH_MAX + 1];
  int open_count;
  int64_t running;  // faces emitted toward the restart count
};

bool i3ds_textured(const I3dsState *s, const I3dsMaterial *m) {
  return s->texture && m->texture[0] && m->txr;
}

// A flattened node has no definitions of its own: its matrix is applied to its vertices, which go
// into the receiver. With a depth limit of 1, nodes at depth 2 and deeper are flattened.
bool i3ds_flattened(const I3dsState *s, const I3dsNode *n) {
  return !s->structure || (s->depth_limit >= 0 && s->depth_limit < n->depth);
}

// The box holds a minimum and maximum per axis and starts inside out, so the first vertex sets
// both ends. Clearing alpha as well keeps one node's transparency from marking the next
// definition.
void i3ds_bounds_reset(I3dsState *s) {
  for (int i = 0; i < 3; i++) {
    s->box[2 * i] = 3.4028234663852886e38f;
    s->box[2 * i + 1] = -3.4028234663852886e38f;
  }
  s->box_valid = 0;
  s->alpha = 0;
}

// Relies on the list holding parents before their children, since each node pops the stack back to
// its parent's tag before adding its own placement. Only the first key of each track counts here;
// a missing or empty track leaves unit scale, no rotation and no offset.
void i3ds_node_matrices(I3dsState *s) {
  mstackCreate(&s->mstack);
  for (I3dsNode *n = s->node_head; n; n = n->next) {
    const float *origin = n->object ? n->object->origin : nullptr;
    float t[16], place[16];
    RXI_mat_identity(t);
    for (int k = 0; k < 3; k++) t[12 + k] = n->pivot[k] + (origin ? origin[k] : 0.0f);
    float sc[3] = {1, 1, 1}, rot[3] = {0, 0, 0}, pos[3] = {0, 0, 0};
    if (I3dsTrack *k = n->track[I3DS_TRACK_SCL]; k && k->count > 0) memcpy(sc, k->keys[0].value, 12);
    if (I3dsTrack *k = n->track[I3DS_TRACK_ROT]; k && k->count > 0)
      RXI_quat_to_euler(k->keys[0].value, rot);
    if (I3dsTrack *k = n->track[I3DS_TRACK_POS]; k && k->count > 0) memcpy(pos, k->keys[0].value, 12);
    i3ds_placement(sc, rot, pos, place);
    mstackPopToTag(&s->mstack, n->parent);
    mstackPush(&s->mstack);
    mstackMultiply(&s->mstack, t);
    mstackMultiply(&s->mstack, place);
    mstackSetTag(&s->mstack, n);
    // A node within the limit carries its placement on its own definitions, so the stack restarts
    // at identity here. Flattened descendants then get matrices relative to this node instead of
    // having its placement applied twice.
    if (s->structure && s->depth_limit >= 0 && s->depth_limit >= n->depth)
      mstackLoadIdentity(&s->mstack);
    mstackTop(&s->mstack, n->matrix, nullptr);
  }
}

int i3ds_material_differs(const I3dsFacePair *a, const I3dsFacePair *b) {
  return a->face->material != b->face->material ? 1 : 0;
}

// Pairs of the given nodes (one node, or all when node is null), each block
// of I3DS_SORT_BLOCK put in material runs.
I3dsFacePair **i3ds_pairs(I3dsState *s, I3dsNode *only, int *count, I3dsFacePair **store) {
  int64_t total = 0;
  for (I3dsNode *n = only ? only : s->node_head; n; n = only ? nullptr : n->next)
    if (n->object) total += n->object->face_count;
  *count = int(total);
  *store = static_cast<I3dsFacePair *>(R_calloc(size_t(total ? total : 1), sizeof(I3dsFacePair)));
  // Only these pointers are sorted; the pairs stay put in store. The caller frees both arrays,
  // which have at least one element even when there are no faces.
  I3dsFacePair **ptr =
      static_cast<I3dsFacePair **>(R_calloc(size_t(total ? total : 1), sizeof(I3dsFacePair *)));
  int64_t k = 0;
  for (I3dsNode *n = only ? only : s->node_head; n; n = only ? nullptr : n->next) {
    if (!n->object) continue;
    for (int f = 0; f < n->object->face_count; f++, k++) {
      (*store)[k] = {&n->object->faces[f], n};
      ptr[k] = &(*store)[k];
    }
  }
  // Blocks are sorted separately: 5000 faces make blocks of 2048, 2048 and 904. The callers
  // restart the material at the same multiples of I3DS_SORT_BLOCK, so the two must stay in step.
  for (int64_t b = 0; b < total; b += I3DS_SORT_BLOCK) {
    int64_t left = total - b;
    mstackShellSort(int(left < I3DS_SORT_BLOCK ? left : I3DS_SORT_BLOCK), ptr + b,
                    i3ds_material_differs);
  }
  return ptr;
}

}  // namespace

// These calls are recorded into the definition open at the time, which is xform, ahead of the
// faces.
void imp3dsEmitFaceStart(I3dsState *s) {
  if (s->mtl_retain) {
    RX_mtl_set_current(s->defmat);
  } else {
    const float amb[4] = {0.2f, 0.2f, 0.2f, 1}, dif[4] = {1, 1, 1, 1}, zero[4] = {0, 0, 0, 1};
    glEnable(GL_LIGHTING);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, amb);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, dif);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, zero);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, zero);
  }
  if (s->hlhsr)
    glEnable(GL_DEPTH_TEST);
  else
    glDisable(GL_DEPTH_TEST);
  // GL smoothing expresses coverage as alpha, so it has no visible effect without blending.
  if (s->smooth_polygon || s->smooth_line || s->smooth_point) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPointSize(1.0000009536743164f);
    if (s->smooth_polygon) glEnable(GL_POLYGON_SMOOTH);
    if (s->smooth_line) glEnable(GL_LINE_SMOOTH);
    if (s->smooth_point) glEnable(GL_POINT_SMOOTH);
  }
}

namespace {

// The stored colours of a material; a retained one keeps them in its
// toolkit material instead.
void i3ds_colours(const I3dsMaterial *m, float *amb, float *dif, float *spe) {
  for (int i = 0; i < 3; i++) {
    amb[i] = m->ambient[i] * I3DS_BYTE;
    dif[i] = m->diffuse[i] * I3DS_BYTE;
    spe[i] = m->specular[i] * I3DS_BYTE;
  }
  // The toolkit material, where there is one, overrides the stored bytes. Alpha is then taken from
  // m->alpha in either case.
  if (m->mtl) {
    RX_mtl_inq_ambient(m->mtl, amb);
    RX_mtl_inq_diffuse(m->mtl, dif);
    RX_mtl_inq_specular(m->mtl, spe);
  }
  amb[3] = dif[3] = spe[3] = m->alpha;
}

// Ends the running primitive, records the state for m and opens a new GL_TRIANGLES, which stays
// open across faces until the next change or until i3ds_build ends it. s->alpha is only ever
// raised here, so one transparent material marks the whole receiver.
void i3ds_material_change(I3dsState *s, I3dsMaterial *m, bool restart) {
  // GL does not accept the state changes below between glBegin and glEnd.
  if (s->prim_open) glEnd();
  s->prim_open = 0;
  if (m->two_sided) {
    // cull_disabled remembers the last recorded cull state to avoid repeated calls; restart
    // records it regardless.
    if (!s->cull_disabled || restart) glDisable(GL_CULL_FACE);
    s->cull_disabled = 1;
  } else {
    if (s->cull_disabled || restart) glEnable(GL_CULL_FACE);
    s->cull_disabled = 0;
  }
  bool textured = i3ds_textured(s, m);
  float amb[4], dif[4], spe[4];
  i3ds_colours(m, amb, dif, spe);
  if (!s->lighting) {
    glDisable(GL_LIGHTING);
    float c[4] = {1, 1, 1, 1};
    // Without lighting an untextured face gets the mean of ambient and diffuse: 0.2 and 0.8 give
    // 0.5. A textured face stays opaque white, so its material alpha does not count as
    // transparency.
    if (!textured) {
      for (int i = 0; i < 3; i++) c[i] = (amb[i] + dif[i]) * 0.5f;
      c[3] = m->alpha;
    }
    if (c[3] != 1.0f) s->alpha = 1;
    glColor4fv(c);
  } else {
    glEnable(GL_LIGHTING);
    if (s->mtl_retain) {
      RX_mtl_set_current(m->mtl ? m->mtl : s->defmat);
    } else if (textured) {
      const float a[4] = {0.2f, 0.2f, 0.2f, 1}, d[4] = {1, 1, 1, 1};
      glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, a);
      glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, d);
    } else {
      glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, amb);
      glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, dif);
    }
    if (!textured && m->alpha != 1.0f) s->alpha = 1;
    if (!s->mtl_retain) {
      const float none[4] = {0, 0, 0, 1};
      // Zero shininess turns the highlight off through a black specular colour. The scale maps 1.0
      // to 127, within GL's limit of 128.
      glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m->shininess != 0.0f ? spe : none);
      glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m->shininess * 127.0f);
    }
  }
  if (textured) {
    glEnable(GL_TEXTURE_2D);
    RX_txr_set_current(m->txr);
    int alpha = 0;
    RX_txr_inq_transparency(m->txr, &alpha);
    if (alpha || m->opacity[0]) s->alpha = 1;
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  s->last_material = m;
  glBegin(GL_TRIANGLES);
  s->prim_open = 1;
}

// Keeps a triangle that crosses the wrap seam from stretching back over the whole texture. For
// 0.95, 0.05 and 0.98 the spread is 0.93, so k is 1 and 0.05 becomes 1.05. A spread of 0.8 or less
// is left alone.
void i3ds_seam(float *c0, float *c1, float *c2) {
  float *c[3] = {c0, c1, c2};
  float lo = c[0][0], hi = c[0][0];
  for (float *x : c) {
    lo = fminf(lo, *x);
    hi = fmaxf(hi, *x);
  }
  if (hi - lo > 0.8f) {
    float k = ceilf(hi - lo);
    for (float *x : c)
      if (*x < 0.5f) *x += k;
  }
}

}  // namespace

// One corner of a face: its texture coordinates from the scratch, its
// smoothing normal (the face normal for mask 0), its position about the
// node's pivot (placed by the node's matrix when the node is flattened);
// the box grows and, with a surface, the point joins its pending polygon.
void imp3dsEmitVertex(I3dsState *s, const I3dsFacePair *pair, int corner, int textured) {
  const I3dsFace *f = pair->face;
  const I3dsNode *n = pair->node;
  const I3dsVertex *v = &n->object->vertices[f->v[corner]];
  if (textured) glTexCoord2fv(s->uv[corner]);
  float normal[3] = {f->normal[0], f->normal[1], f->normal[2]};
  if (f->smoothing) {
    float sum[3] = {0, 0, 0};
    int used = 0;
    // Adds up every smoothing entry that shares a group with the face. A face with mask 3 takes
    // both an entry of mask 1 and one of mask 2, and the sum is then normalized; with no match the
    // face normal stays.
    for (const I3dsSmooth *e = &v->smooth; e; e = e->next)
      if (e->mask & f->smoothing) {
        for (int k = 0; k < 3; k++) sum[k] += e->sum[k];
        used++;
      }
    if (used > 1) RX_vec_normalize(sum, sum);
    if (used) memcpy(normal, sum, sizeof normal);
  }
  float pos[3];
  for (int k = 0; k < 3; k++) pos[k] = v->pos[k] - n->pivot[k];
  if (i3ds_flattened(s, n)) {
    float r[3];
    // The normal takes only the upper three rows, since translation must not affect a direction,
    // and is normalized again because the matrix may scale.
    for (int c = 0; c < 3; c++)
      r[c] = normal[0] * n->matrix[c] + normal[1] * n->matrix[4 + c] + normal[2] * n->matrix[8 + c];
    RX_vec_normalize(r, normal);
    i3ds_point_mul(pos, n->matrix, pos);
  }
  // glVertex3fv latches the current normal and texture coordinates, so both must be set before it.
  glNormal3fv(normal);
  glVertex3fv(pos);
  // Measured after flattening, so the box is in the receiver's coordinates.
  for (int k = 0; k < 3; k++) {
    s->box[2 * k] = fminf(s->box[2 * k], pos[k]);
    s->box[2 * k + 1] = fmaxf(s->box[2 * k + 1], pos[k]);
  }
  s->box_valid = 1;
  if (s->geometry && s->surface) RXI_geo_add_face(s->surface, pos);
}

void imp3dsEmitFaces(I3dsState *s, const I3dsFacePair *pair, RX_OBD *receiver, int restart) {
  I3dsFace *f = pair->face;
  I3dsObject *o = pair->node->object;
  I3dsMaterial *m = f->material;
  // i3ds_material_change is also what opens the primitive. After i3ds_build has ended one, the
  // next face must therefore come with restart set, even if its material is unchanged.
  if (m != s->last_material || restart) i3ds_material_change(s, m, restart);
  bool textured = i3ds_textured(s, m);
  if (textured) {
    // Works on a scratch copy, because faces share vertices and the changes below belong to this
    // face alone.
    for (int i = 0; i < 3; i++) memcpy(s->uv[i], o->vertices[f->v[i]].uv, sizeof s->uv[i]);
    // The seam test must come before scaling, as its 0.8 and 0.5 thresholds apply to the unscaled
    // coordinates.
    if (o->has_mapping && o->map_extent == 0.0f && !(m->tiling & 0x01)) {
      i3ds_seam(&s->uv[0][0], &s->uv[1][0], &s->uv[2][0]);
      i3ds_seam(&s->uv[0][1], &s->uv[1][1], &s->uv[2][1]);
    }
    float su = m->u_scale != 0.0f ? m->u_scale : 1.0f, sv = m->v_scale != 0.0f ? m->v_scale : 1.0f;
    // Scales about the texture centre: with a scale of 2, 0.75 becomes 1.0 and 0.25 becomes 0. The
    // offset is scaled too, so 0.1 then shifts by 0.2. A stored scale of 0 counts as 1.
    for (auto &uv : s->uv) {
      if (su != 1.0f) uv[0] = (uv[0] - 0.5f) * su + 0.5f;
      if (sv != 1.0f) uv[1] = (uv[1] - 0.5f) * sv + 0.5f;
      uv[0] += su * m->u_offset;
      uv[1] += sv * m->v_offset;
    }
  }
  if (s->geometry && s->surface) RXI_geo_begin(s->surface);
  for (int i = 0; i < 3; i++) imp3dsEmitVertex(s, pair, i, textured);
  if (s->geometry && s->surface) RXI_geo_end(s->surface);
  RX_obd_add_count(receiver, 5, 1);
}

namespace {

void i3ds_set_bounds(I3dsState *s, RX_OBD *d) {
  if (s->box_valid) {
    RX_obd_set_bound_state(d, RX_BOUND_VALID);
    RX_obd_set_bound(d, s->box);
  } else {
    const float zero[6] = {0, 0, 0, 0, 0, 0};
    RX_obd_set_bound(d, zero);
    RX_obd_set_bound_state(d, RX_BOUND_UNBOUNDED);
  }
}

void i3ds_tie_surface(I3dsState *s, RX_OBD *d) {
  if (!s->geometry || !s->surface) return;
  RX_geo_set_obd(s->surface, d);
  RX_obd_set_surface(d, s->surface);
}

// Opens two nested definitions: the outer artic later gets the pivot and origin offset, the inner
// one the faces and the key placement. The bounds are reset so that box and alpha start afresh for
// this node.
void i3ds_open_node(I3dsBuild *b, I3dsNode *n) {
  I3dsState *s = b->s;
  const char *name = n->name[0] ? n->name : n->object->name;
  char artic[RX_NAME_SIZE + 16];
  snprintf(artic, sizeof artic, "__3ds_artic_%s", name);
  RX_obd_open(artic, &n->artic);
  RX_obd_open(name, &n->definition);
  i3ds_bounds_reset(s);
  RX_obd_set_count(n->definition, 3, 1);
  n->own_defs = 1;
  b->open[b->open_count++] = n;
}

// Closes inner before outer. With depths 1, 2 and 3 open, a next node of depth 2 closes 3 and 2,
// so it opens inside depth 1. Depth 0 closes everything.
void i3ds_close_to_depth(I3dsBuild *b, int depth) {
  while (b->open_count > 0 && b->open[b->open_count - 1]->depth >= depth) {
    I3dsNode *n = b->open[--b->open_count];
    RX_obd_close(n->definition);
    RX_obd_close(n->artic);
  }
}

RX_OBD *i3ds_receiver(I3dsBuild *b) {
  return b->open_count > 0 ? b->open[b->open_count - 1]->definition : b->xform;
}

}  // namespace

// Records the whole import: matrices first, then faces while the definitions are open, then
// placements and paths once they are closed. With structure on, each node sorts and emits its own
// faces; otherwise all faces are sorted together and go into xform.
int i3ds_build(I3dsState *s, RX_OBD **top_out) {
  I3dsBuild b{};
  b.s = s;
  i3ds_node_matrices(s);
  RX_obd_open(s->def_name, &b.top);
  char xname[RX_NAME_SIZE + 16];
  snprintf(xname, sizeof xname, "__3ds_xform_%s", s->def_name);
  RX_obd_open(xname, &b.xform);
  RX_obd_set_count(b.xform, 5, 0);
  RX_obd_set_count(b.xform, 3, 1);
  if (s->geometry) {
    const char *gname = s->request && s->request->geometry_name && s->request->geometry_name[0]
                            ? s->request->geometry_name
                            : s->base_name;
    RX_geo_create_named(gname, &s->surface);
    i3ds_tie_surface(s, b.top);
  }
  imp3dsEmitFaceStart(s);
  i3ds_bounds_reset(s);

  I3dsFacePair *store = nullptr, **all = nullptr;
  int all_count = 0, next = 0;
  if (!s->structure) all = i3ds_pairs(s, nullptr, &all_count, &store);
  for (I3dsNode *n = s->node_head; n; n = n->next) {
    if (s->structure) {
      if (s->depth_limit < 0 || s->depth_limit >= n->depth) i3ds_open_node(&b, n);
      b.receiver = i3ds_receiver(&b);
      // The surface follows the receiver while its faces are emitted and goes back to top
      // afterwards.
      i3ds_tie_surface(s, b.receiver);
      int count = 0;
      I3dsFacePair *own = nullptr;
      I3dsFacePair **pairs = i3ds_pairs(s, n, &count, &own);
      for (int i = 0; i < count; i++)
        imp3dsEmitFaces(s, pairs[i], b.receiver, i % I3DS_SORT_BLOCK == 0);
      R_free(pairs);
      R_free(own);
      // The primitive must end inside the definition it was begun in, before i3ds_close_to_depth
      // closes that.
      if (s->prim_open) glEnd();
      s->prim_open = 0;
      // A flattened node did not reset the box, so this widens the receiver's bound to cover its
      // earlier faces as well.
      i3ds_set_bounds(s, b.receiver);
      if (s->alpha) RX_obd_set_alpha_state(b.receiver, 1);
      i3ds_close_to_depth(&b, n->next ? n->next->depth : 0);
      i3ds_tie_surface(s, b.top);
    } else {
      b.receiver = b.xform;
      int count = n->object ? n->object->face_count : 0;
      // The pairs are in material order, so all[next] need not belong to n; each pair carries its
      // own node for placement.
      for (int i = 0; i < count && next < all_count; i++, next++)
        imp3dsEmitFaces(s, all[next], b.receiver, next % I3DS_SORT_BLOCK == 0);
    }
  }
  R_free(all);
  R_free(store);
  if (s->prim_open) glEnd();
  s->prim_open = 0;
  if (!s->structure) i3ds_set_bounds(s, b.xform);
  if (s->geometry && s->surface) RXI_geo_surface_prepare(s->surface);
  glDisable(GL_LIGHTING);
  RX_obd_close(b.xform);
  RX_obd_close(b.top);
  if (!s->structure && s->alpha) RX_obd_set_alpha_state(b.xform, 1);

  const RX_ImportRequest *r = s->request;
  if (r) {
    RX_obd_set_position(b.xform, r->position[0], r->position[1], r->position[2]);
    RX_obd_set_rotation(b.xform, r->attitude[0], r->attitude[1], r->attitude[2]);
  }
  if (s->structure) {
    for (I3dsNode *n = s->node_head; n; n = n->next) {
      if (!n->own_defs) continue;
      const float *o = n->object->origin;
      // The same pivot plus origin that i3ds_node_matrices uses. It must be set before
      // imp3dsBuildPaths, which folds the wrapper's placement into static nodes and frees the
      // wrapper.
      RX_obd_set_position(n->artic, n->pivot[0] + o[0], n->pivot[1] + o[1], n->pivot[2] + o[2]);
    }
  }
  RX_obd_set_sort_class(b.top, r ? r->drawing_order : 100);
  if (s->structure) imp3dsBuildPaths(s);
  *top_out = b.top;
  return 0;
}
