// 3D Studio key-frame data: node headers build the node hierarchy, tracks
// hold the position, rotation and scale keys; with "structure" each node's
// tracks become a fixed placement of its definition or a path animating it.

#include <cstring>

#include "i3ds_local.h"
#include "rx_math_public.h"

int i3ds_rd_u16(I3dsState *s, uint16_t *v);
int i3ds_rd_u32(I3dsState *s, uint32_t *v);
int i3ds_rd_f32(I3dsState *s, float *v);
int i3ds_rd_str(I3dsState *s, char *b, int n);
void i3ds_report(I3dsState *s, const char *what);

namespace {

const char *i3ds_node_label(const I3dsNode *n) {
  if (n->name[0]) return n->name;
  return n->object ? n->object->name : "";
}

void i3ds_ancestry_pop(I3dsState *s) {
  I3dsAncestor *a = s->ancestry;
  s->ancestry = a->below;
  R_free(a);
}

}  // namespace

int imp3dsReadNodeHeader(I3dsState *s, const I3dsChunk *) {
  char name[I3DS_OBJ_NAME];
  uint16_t flags, flags2, parent;
  if (i3ds_rd_str(s, name, sizeof name) != 0 || i3ds_rd_u16(s, &flags) != 0 ||
      i3ds_rd_u16(s, &flags2) != 0 || i3ds_rd_u16(s, &parent) != 0)
    return -1;
  I3dsObject *o = s->objects;
  while (o && strcmp(o->name, name) != 0) o = o->next;
  if (!o) {
    o = static_cast<I3dsObject *>(R_calloc(1, sizeof(I3dsObject)));
    snprintf(o->name, sizeof o->name, "%s", "$$$DUMMY");
    o->kind = I3DS_KIND_DUMMY;
    o->next = s->objects;
    s->objects = o;
  }
  // The parent field names a node by its place in file order, or by the id
  // a node-id chunk gave it (lib3ds writes ids and orders nodes by name).
  // The previous node is the top of the stack; before the first node the
  // counter (0xFFFF) stands for it.
  uint16_t c = s->node_counter;
  bool follows_last = s->ancestry ? parent == s->ancestry->index : parent == c;
  int depth = 1;
  for (I3dsAncestor *x = s->ancestry; x; x = x->below) {
    if (follows_last || x->index == parent) {
      for (; x; x = x->below) depth++;
      break;
    }
  }
  if (depth > I3DS_NODE_DEPTH_MAX) {
    i3ds_report(s, "key-frame nodes nest too deeply");
    return -1;
  }
  I3dsNode *n = static_cast<I3dsNode *>(R_calloc(1, sizeof(I3dsNode)));
  RXI_mat_identity(n->matrix);
  n->object = o;
  n->flags = flags;
  if (s->node_tail)
    s->node_tail->next = n;
  else
    s->node_head = n;
  s->node_tail = n;
  s->current_node = n;

  if (!follows_last) {
    while (s->ancestry && s->ancestry->index != parent) i3ds_ancestry_pop(s);
  }
  I3dsAncestor *a = static_cast<I3dsAncestor *>(R_calloc(1, sizeof(I3dsAncestor)));
  a->index = s->pending_node_id >= 0 ? uint16_t(s->pending_node_id) : uint16_t(c + 1);
  s->pending_node_id = -1;
  a->node = n;
  a->below = s->ancestry;
  s->ancestry = a;
  if (a->below) {
    n->parent = a->below->node;
    n->parent->has_children = 1;
  }
  s->node_counter = uint16_t(c + 1);
  n->depth = depth;
  return 0;
}

int i3ds_read_node_id(I3dsState *s, const I3dsChunk *) {
  uint16_t id;
  if (i3ds_rd_u16(s, &id) != 0) return -1;
  s->pending_node_id = id;
  return 0;
}

int imp3dsReadInstanceName(I3dsState *s, const I3dsChunk *) {
  char name[I3DS_OBJ_NAME];
  if (i3ds_rd_str(s, name, sizeof name) != 0) return -1;
  if (s->current_node) memcpy(s->current_node->name, name, sizeof name);
  return 0;
}

int imp3dsReadPivot(I3dsState *s, const I3dsChunk *) {
  float p[3];
  for (float &v : p)
    if (i3ds_rd_f32(s, &v) != 0) return -1;
  if (s->current_node) memcpy(s->current_node->pivot, p, sizeof p);
  return 0;
}

namespace {

void i3ds_track_free(I3dsTrack *t) {
  if (!t) return;
  R_free(t->keys);
  R_free(t);
}

const char *const I3DS_TRACK_WARNING[3] = {
    "%sWarning - Multiple position tracks for instance '%s'!\n",
    "%sWarning - Multiple rotation tracks for instance '%s'!\n",
    nullptr,
};

int i3ds_read_track(I3dsState *s, int kind) {
  I3dsNode *n = s->current_node;
  if (!n) return 0;  // before any node header: nothing to attach it to
  if (n->track[kind] && I3DS_TRACK_WARNING[kind]) {
    R_msg_print_flags(stdout, R_MSG_SEV_WARNING, 0, R_MSG_FLAG_SUPPRESS_PREFIX,
                      I3DS_TRACK_WARNING[kind], R_msg_inq_prefix(), i3ds_node_label(n));
  }
  uint16_t flags;
  uint32_t skip, count;
  if (i3ds_rd_u16(s, &flags) != 0 || i3ds_rd_u32(s, &skip) != 0 || i3ds_rd_u32(s, &skip) != 0 ||
      i3ds_rd_u32(s, &count) != 0)
    return -1;
  // The smallest key is a frame, a flags word and the value: no more keys
  // than that fit the chunk are made room for.
  int64_t least = 4 + 2 + (kind == I3DS_TRACK_ROT ? 16 : 12);
  int64_t room = i3ds_chunk_left(s) / least;
  uint32_t made = int64_t(count) > room ? uint32_t(room) : count;
  I3dsTrack *t = static_cast<I3dsTrack *>(R_calloc(1, sizeof(I3dsTrack)));
  t->flags = flags;
  t->keys = static_cast<I3dsKey *>(R_calloc(made ? made : 1, sizeof(I3dsKey)));
  i3ds_track_free(n->track[kind]);
  n->track[kind] = t;
  // A key the chunk cuts short, or a count beyond the chunk, ends the
  // track with the keys read whole; the import goes on after the chunk.
  for (uint32_t i = 0; i < count; i++) {
    if (i == made) {
      i3ds_report(s, "key count larger than the track: the track ends at its last whole key");
      break;
    }
    I3dsKey k{};
    uint16_t spline;
    if (i3ds_rd_u32(s, &k.frame) != 0 || i3ds_rd_u16(s, &spline) != 0) break;
    float *tcb[3] = {&k.tension, &k.continuity, &k.bias};
    bool whole = true;
    for (int b = 0; b < 3 && whole; b++)
      if ((spline & (1 << b)) && i3ds_rd_f32(s, tcb[b]) != 0) whole = false;
    for (int b = 3; b < 5 && whole; b++)
      if ((spline & (1 << b)) && i3ds_rd_u32(s, &skip) != 0) whole = false;
    if (whole && kind == I3DS_TRACK_ROT && i3ds_rd_f32(s, &k.value[3]) != 0) whole = false;
    for (int c = 0; c < 3 && whole; c++)
      if (i3ds_rd_f32(s, &k.value[c]) != 0) whole = false;
    if (!whole) break;
    t->keys[i] = k;
    t->count = int32_t(i + 1);
  }
  return 0;
}

}  // namespace

int imp3dsReadPositionTrack(I3dsState *s, const I3dsChunk *) {
  return i3ds_read_track(s, I3DS_TRACK_POS);
}
int imp3dsReadRotationTrack(I3dsState *s, const I3dsChunk *) {
  return i3ds_read_track(s, I3DS_TRACK_ROT);
}
int imp3dsReadScaleTrack(I3dsState *s, const I3dsChunk *) {
  return i3ds_read_track(s, I3DS_TRACK_SCL);
}

void i3ds_default_nodes(I3dsState *s) {
  if (s->node_head) return;
  for (I3dsObject *o = s->objects; o; o = o->next) {
    I3dsNode *n = static_cast<I3dsNode *>(R_calloc(1, sizeof(I3dsNode)));
    RXI_mat_identity(n->matrix);
    n->object = o;
    n->depth = 1;
    if (s->node_tail)
      s->node_tail->next = n;
    else
      s->node_head = n;
    s->node_tail = n;
  }
}

void i3ds_free_nodes(I3dsState *s) {
  while (s->ancestry) i3ds_ancestry_pop(s);
  for (I3dsNode *n = s->node_head, *next; n; n = next) {
    next = n->next;
    for (I3dsTrack *t : n->track) i3ds_track_free(t);
    R_free(n);
  }
  s->node_head = s->node_tail = s->current_node = nullptr;
}

namespace {

void i3ds_place_of(RX_OBD *d, float *m) {
  float p[3], r[3], sc[3];
  RX_obd_inq_position(d, p);
  RX_obd_inq_rotation(d, r);
  RX_obd_inq_scale(d, sc);
  i3ds_placement(sc, r, p, m);
}

}  // namespace

// A static node's definition takes its wrapper's placement and replaces it.
void imp3dsFoldNode(I3dsNode *n) {
  RX_OBD *d = n->definition, *w = n->artic, *g = nullptr;
  if (!d || !w || RX_obd_inq_parent(w, &g) != 0 || !g) return;
  float md[16], mw[16], m[16];
  i3ds_place_of(d, md);
  i3ds_place_of(w, mw);
  i3ds_mat_mul(md, mw, m);
  RX_obd_detach_child(d);
  RX_obd_attach_child(g, d);
  RX_obd_detach_child(w);
  RX_obd_free(w);
  n->artic = nullptr;
  float sc[3], r[3], p[3];
  RX_mat4_decompose(m, sc, r, p);
  RX_obd_set_scale(d, sc[0], sc[1], sc[2]);
  RX_obd_set_position(d, p[0], p[1], p[2]);
  RX_obd_set_rotation(d, r[0], r[1], r[2]);
}

namespace {

void i3ds_first_keys(I3dsNode *n, RX_OBD *d) {
  if (I3dsTrack *t = n->track[I3DS_TRACK_POS]; t && t->count > 0)
    RX_obd_set_position(d, t->keys[0].value[0], t->keys[0].value[1], t->keys[0].value[2]);
  if (I3dsTrack *t = n->track[I3DS_TRACK_ROT]; t && t->count > 0) {
    float e[3];
    RXI_quat_to_euler(t->keys[0].value, e);
    RX_obd_set_rotation(d, e[0], e[1], e[2]);
  }
  if (I3dsTrack *t = n->track[I3DS_TRACK_SCL]; t && t->count > 0)
    RX_obd_set_scale(d, t->keys[0].value[0], t->keys[0].value[1], t->keys[0].value[2]);
}

}  // namespace

int imp3dsBuildPaths(I3dsState *s) {
  for (I3dsNode *n = s->node_head; n; n = n->next) {
    if (!n->own_defs || !n->definition) continue;
    // A track of 0 keys (some writers give every node one of each kind)
    // counts as absent: only more than one key animates.
    bool animated = false;
    for (I3dsTrack *t : n->track)
      if (t && t->count > 1) animated = true;
    i3ds_first_keys(n, n->definition);
    if (!animated) {
      imp3dsFoldNode(n);
      continue;
    }
    RX_PAT *path = nullptr;
    if (RXU_pat_create(&path) != 0) continue;
    const char *name = n->name[0] ? n->name : (n->object && n->object->name[0]) ? n->object->name
                                                                                 : "NULL";
    RXU_pat_set_name(path, name);
    RXU_pat_set_mode(path, 3);
    for (int kind = 0; kind < 3; kind++) {
      I3dsTrack *t = n->track[kind];
      if (!t) continue;
      for (int i = 0; i < t->count; i++) {
        const I3dsKey *k = &t->keys[i];
        RX_PII *p = nullptr;
        if (RXU_pii_create(&p) != 0) continue;
        RXU_pii_set_time(p, float(k->frame) * 0.05f);
        RXU_pii_set_value(p, k->value[0], k->value[1], k->value[2], k->value[3]);
        RXU_pii_set_spline(p, &k->tension, &k->continuity, &k->bias);
        RXU_pat_add_point(path, p, kind);
      }
    }
    RXU_pat_set_name(path, "RXU_PATH_FROM_FILE");
    RXU_pat_attach(path, n->definition);
  }
  return 0;
}
