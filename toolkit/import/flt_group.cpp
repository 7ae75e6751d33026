// The group hierarchy: groups, objects, levels of detail, switches and
// degrees of freedom, with the records that follow them (names, comments,
// matrix, replication), become nested object definitions.

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "flt_gl.h"
#include "flt_local.h"
#include "rx_math_public.h"
#include "rx_time_local.h"

namespace {

constexpr int MGL_MASKS_MAX = 1 << 20;  // words of switch masks

struct GroupHead {
  int op;
  char name[RX_NAME_SIZE];
  int animated;
  int lod_active;
  float lod_near, lod_far;
  float lod_center[3];
  int lod_center_ok;
  int previous_range;
  int switch_index, mask_count, mask_words;
  uint32_t *masks;
  char *dof_text;
  // A degree of freedom's frame when its axes are not the file's: rows
  // are the local x, y, z axes in toolkit axes.
  int dof_rotated;
  float dof_frame[16];
};

// The frame of a degree-of-freedom record: x towards the point on the x
// axis, z normal to the plane of the two points, y completing it. A frame
// that cannot be made, or is the file's own, is not rotated.
void dof_frame(const FLT_Rec *rec, GroupHead *h) {
  double o[3], px[3], pxy[3];
  for (int a = 0; a < 3; a++) {
    o[a] = flt_f64(rec, 16 + a * 8);
    px[a] = flt_f64(rec, 40 + a * 8) - o[a];
    pxy[a] = flt_f64(rec, 64 + a * 8) - o[a];
  }
  auto norm = [](double *v) {
    double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(l > 1e-12) || !std::isfinite(l)) return false;
    for (int a = 0; a < 3; a++) v[a] /= l;
    return true;
  };
  double z[3] = {px[1] * pxy[2] - px[2] * pxy[1], px[2] * pxy[0] - px[0] * pxy[2],
                 px[0] * pxy[1] - px[1] * pxy[0]};
  if (!norm(px) || !norm(z)) return;
  double y[3] = {z[1] * px[2] - z[2] * px[1], z[2] * px[0] - z[0] * px[2],
                 z[0] * px[1] - z[1] * px[0]};
  if (std::fabs(px[0] - 1) < 1e-6 && std::fabs(y[1] - 1) < 1e-6 && std::fabs(z[2] - 1) < 1e-6)
    return;
  // File axes (x, y, z) are toolkit (x, z, -y): local axis k in toolkit
  // axes, and the file's local y (k = 1) and z (k = 2) exchanged likewise.
  const double *file_axes[3] = {px, z, y};
  const double sign[3] = {1, 1, -1};
  for (int i = 0; i < 16; i++) h->dof_frame[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  for (int k = 0; k < 3; k++) {
    const double *v = file_axes[k];
    for (int a = 0; a < 3; a++) {
      double t[3] = {v[0], v[2], -v[1]};
      h->dof_frame[k * 4 + a] = float(sign[k] * t[a]);
    }
  }
  h->dof_rotated = 1;
}

const char *kind_word(int op) {
  switch (op) {
    case FLT_OP_LOD:
    case FLT_OP_LOD_OLD: return "lod";
    case FLT_OP_OBJECT: return "object";
    default: return "group";
  }
}

void sanitize_name(char *name) {
  for (char *p = name; *p; p++)
    if (*p == '/' || *p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' ||
        *p == '\f')
      *p = '_';
}

void read_head(const FLT_Rec *rec, GroupHead *h) {
  h->op = rec->op;
  flt_text(rec, 4, 8, h->name);
  float s[3] = {1, 1, 1};
  RX_mat4_inq_scale(mgl.place, s);
  float scale = (s[0] + s[1] + s[2]) / 3.0f;
  float u = mgl.unit_scale;
  const char *path = mgl.name_path;
  switch (rec->op) {
    case FLT_OP_GROUP: {
      uint32_t flags = flt_u32(rec, 16);
      h->animated = (flags & 0x60000000u) != 0;
      break;
    }
    case FLT_OP_LOD_OLD: {
      int in = flt_i32(rec, 12), out = flt_i32(rec, 16);
      h->lod_near = float(out) * u * scale;
      h->lod_far = float(in) * u * scale;
      h->lod_active = out != 0 || in != 2147483647;
      h->previous_range = (flt_u32(rec, 24) & 0x80000000u) != 0;
      break;
    }
    case FLT_OP_LOD: {
      double in = flt_f64(rec, 16), out = flt_f64(rec, 24);
      h->lod_near = float(out) * u * scale;
      h->lod_far = float(in) * u * scale;
      h->lod_active = out != 0.0 || in < 1e30;
      h->previous_range = (flt_u32(rec, 36) & 0x80000000u) != 0;
      double c[3] = {flt_f64(rec, 40), flt_f64(rec, 48), flt_f64(rec, 56)};
      h->lod_center_ok =
          mgl_fp_check_d(c[0]) >= 0 && mgl_fp_check_d(c[1]) >= 0 && mgl_fp_check_d(c[2]) >= 0;
      if (h->lod_center_ok) mgl_point_to_toolkit(c[0], c[1], c[2], h->lod_center);
      if (!std::isfinite(h->lod_near) || !std::isfinite(h->lod_far)) h->lod_active = 0;
      break;
    }
    case FLT_OP_OBJECT:
      if (flt_u32(rec, 12) & 0x10000000u) mgl.unlit = 1;
      break;
    case FLT_OP_SWITCH: {
      h->switch_index = flt_i32(rec, 16);
      int count = flt_i32(rec, 20), words = flt_i32(rec, 24);
      // The masks the record holds after its 28-byte head, counted in 64
      // bits: a word count near 2^30 overflows four bytes a word in int.
      long long room = rec->length > 28 ? rec->length - 28 : 0;
      long long fit = words > 0 && words <= MGL_MASKS_MAX ? room / (4LL * words) : 0;
      if (count > 0 && fit == 0) {
        // Not one mask fits: the counts are refused, the switch keeps none.
        mgl_warn("%s: switch record of %d bytes cannot hold %d masks of %d words -- masks refused\n",
                 path, rec->length, count, words);
        count = 0;
      }
      if (count < 0) count = 0;
      if (count > fit) count = int(fit);  // a record shorter than declared keeps what it holds
      if (count > 0) {
        h->masks = static_cast<uint32_t *>(R_malloc(size_t(count) * size_t(words) * 4));
        for (int i = 0; i < count * words; i++) h->masks[i] = flt_u32(rec, 28 + i * 4);
      }
      h->mask_count = count;
      h->mask_words = words > 0 ? words : 0;
      break;
    }
    case FLT_OP_DOF:
      h->dof_text = mgl_dof_text(rec);
      dof_frame(rec, h);
      break;
    default: break;
  }
  if ((rec->op == FLT_OP_LOD || rec->op == FLT_OP_LOD_OLD) &&
      (!(h->lod_far > h->lod_near) || h->lod_far <= 0.0f))
    mgl_warn("%s: useless LOD switch distances: near=%g, far=%g\n", path, double(h->lod_near),
             double(h->lod_far));
}

// The sizes read of the group-like records: a longer record is cut to its
// size (and said so), a shorter one reads as zeros past its end. A switch
// is read whole, its masks being as many as it holds.
struct GroupRecordSize {
  int op, size;
};
const GroupRecordSize group_record_sizes[] = {
    {FLT_OP_GROUP, MGL_GROUP_SIZE}, {FLT_OP_LOD_OLD, MGL_LOD_OLD_SIZE},
    {FLT_OP_OBJECT, MGL_OBJECT_SIZE}, {FLT_OP_LOD, MGL_LOD_SIZE},
    {FLT_OP_DOF, MGL_DOF_SIZE},
};

int group_record_size(int op) {
  for (const GroupRecordSize &g : group_record_sizes)
    if (g.op == op) return g.size;
  return 0;  // whole
}

void generated_name(char *out, const char *word, int *counter) {
  snprintf(out, RX_NAME_SIZE, "%smgl_%s_%3.3d", "__", word, (*counter)++);
}

void apply_articulation(RX_OBD *d, const MglArticulation *a) {
  // The articulation stands at its origin, moved by its initial values.
  float p[3];
  for (int i = 0; i < 3; i++) p[i] = a->position[i] + a->pos_init[i];
  if (p[0] != 0.0f || p[1] != 0.0f || p[2] != 0.0f) RX_obd_set_position(d, p[0], p[1], p[2]);
  const float *s = a->scale_init;
  if ((s[0] != 1.0f || s[1] != 1.0f || s[2] != 1.0f) && s[0] != 0.0f && s[1] != 0.0f &&
      s[2] != 0.0f)
    RX_obd_set_scale(d, s[0], s[1], s[2]);
  if (a->rot_init[0] != 0.0f || a->rot_init[1] != 0.0f || a->rot_init[2] != 0.0f)
    RX_obd_set_rotation(d, a->rot_init[0], a->rot_init[1], a->rot_init[2]);
  if (a->limits & 0x3f) {
    RX_obd_set_position_min(d, a->pos_min[0], a->pos_min[1], a->pos_min[2]);
    RX_obd_set_position_max(d, a->pos_max[0], a->pos_max[1], a->pos_max[2]);
    RX_obd_set_position_limit_state(d, (a->limits & 0x3) != 0, (a->limits & 0xc) != 0,
                                    (a->limits & 0x30) != 0);
  }
  if (a->limits & 0xfc0) {
    RX_obd_set_rotation_min(d, a->rot_min[0], a->rot_min[1], a->rot_min[2]);
    RX_obd_set_rotation_max(d, a->rot_max[0], a->rot_max[1], a->rot_max[2]);
    RX_obd_set_rotation_limit_state(d, (a->limits & 0xc0) != 0, (a->limits & 0x300) != 0,
                                    (a->limits & 0xc00) != 0);
  }
  if (a->limits & 0x3f000) {
    RX_obd_set_scale_min(d, a->scale_min[0], a->scale_min[1], a->scale_min[2]);
    RX_obd_set_scale_max(d, a->scale_max[0], a->scale_max[1], a->scale_max[2]);
    RX_obd_set_scale_limit_state(d, (a->limits & 0x3000) != 0, (a->limits & 0xc000) != 0,
                                 (a->limits & 0x30000) != 0);
  }
}

void place_from_matrix(RX_OBD *d, const float *m) {
  float scale[3], angles[3], pos[3];
  RX_mat4_decompose(m, scale, angles, pos);
  RX_obd_set_position(d, pos[0], pos[1], pos[2]);
  RX_obd_set_rotation(d, angles[0], angles[1], angles[2]);
  RX_obd_set_scale(d, scale[0], scale[1], scale[2]);
}

// A child that adds nothing but its geometry: no callbacks, data, level
// of detail, template, surface or children of its own, placed where its
// parent is. Its lists can stand in its parent's.
bool plain_only_child(const RX_OBD *x) {
  const RX_OBD *c = x->child;
  if (!c || c->next || c->child) return false;
  if (c->update_cb || c->pre_draw_cb || c->post_draw_cb || c->cb_data || c->user_data) return false;
  if (c->data.count > 0 || c->lod_state || c->template_mode || c->surface) return false;
  if (c->switch_count > 0 || c->instance_hook || c->copy_hook || c->free_hook) return false;
  const RX_Place &p = c->place;
  for (int a = 0; a < 3; a++)
    if (p.position[a] != 0.0f || p.rotation[a] != 0.0f || p.scale[a] != 1.0f) return false;
  return true;
}

// An affine matrix: the mesh builder's matrix stack takes it as it is.
bool pure_matrix(const float *m) {
  for (int i = 0; i < 16; i++)
    if (!std::isfinite(m[i])) return false;
  return m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f;
}

// Grows d's own box by the eight corners of box under m.
void grow_by_box(RX_OBD *d, const float *box, const float *m) {
  float out[6];
  bool have = d->bound.own_state == RX_BOUND_VALID;
  if (have) memcpy(out, d->bound.own_box, sizeof out);
  for (int i = 0; i < 8; i++) {
    float p[3] = {box[(i & 1) ? 1 : 0], box[(i & 2) ? 3 : 2], box[(i & 4) ? 5 : 4]}, q[3];
    RX_vec_mul_mat4(p, m, q);
    for (int a = 0; a < 3; a++) {
      if (!have || q[a] < out[a * 2]) out[a * 2] = q[a];
      if (!have || q[a] > out[a * 2 + 1]) out[a * 2 + 1] = q[a];
    }
    have = true;
  }
  RX_obd_set_bound(d, out);
}

// A replicated definition that holds no definitions of its own (or only a
// plain child, merged into it) is not kept: its lists are called from the
// open parent's list once per copy, the original and copies 1 to count + 1,
// copy k moved k times by the matrix inside a push and pop of the mesh
// builder; the parent's box grows by each copy's and the definition is
// freed. Returns false when the definition must stay.
bool replay_replicated(RX_OBD *x, const float *matrix, int replicate) {
  RX_OBD *parent = x->parent;
  if (!parent || RXI_obd_inq_open(1) != parent || !pure_matrix(matrix)) return false;
  RX_OBD *merged = nullptr;
  if (x->child) {
    if (!plain_only_child(x)) return false;
    merged = x->child;
  }
  RX_OBD *parts[2] = {x, merged};
  mgl_poly_flush();
  TAM *tam = mgl.tam;
  float m[16];
  for (int i = 0; i < 16; i++) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  int counts[RX_COUNT_KINDS] = {};
  for (int k = 0; k <= replicate + 1; k++) {
    tam_glPushMatrix(tam);
    tam_glMultMatrixf(tam, m);
    for (RX_OBD *part : parts) {
      uint32_t list = 0;
      if (part) RXI_obd_inq_current_item(part, &list);
      if (list) tam_glCallList(tam, list);
    }
    tam_glPopMatrix(tam);
    for (RX_OBD *part : parts)
      if (part && part->bound.own_state == RX_BOUND_VALID) grow_by_box(parent, part->bound.own_box, m);
    for (RX_OBD *part : parts)
      if (part)
        for (int kind = 0; kind < RX_COUNT_KINDS; kind++) counts[kind] += part->own_counts[kind];
    mgl_mat_mult(m, matrix, m);
  }
  // The parent's list calls these lists: it keeps them.
  for (RX_OBD *part : parts)
    if (part) RXI_obd_copy_items(parent, part);
  // Freeing takes the definition's counts from the parent; what its list
  // draws there, once per copy, is the parent's own now.
  RX_obd_free(x);
  for (int kind = 0; kind < RX_COUNT_KINDS; kind++)
    if (counts[kind]) RX_obd_add_count(parent, kind, counts[kind]);
  return true;
}

}  // namespace

namespace {

struct AnimBlock {
  int32_t start;
  int32_t current;
  int32_t count;
  RX_OBI **children;
};

}  // namespace

int mgl_anim_sequence_callback(RX_OBI *obi, void *) {
  int size = 0;
  void *data = nullptr;
  RX_obi_inq_callback_data(obi, &size, &data);
  AnimBlock *b = static_cast<AnimBlock *>(data);
  if (!b || size < int(sizeof(AnimBlock))) {
    RX_OBI *c = nullptr;
    int count = 0;
    RX_obi_inq_child(obi, &c);
    for (RX_OBI *x = c; x; x = x->next) count++;
    if (count == 0) return 0;
    int frame = 0;
    RXI_frame_inq_number(&frame);
    // The toolkit owns the block (a pointer given here would be kept as
    // it is, and this frame's stack is gone by the next call).
    RX_obi_set_callback_data(obi, int(sizeof(AnimBlock)), nullptr);
    RX_obi_inq_callback_data(obi, &size, &data);
    b = static_cast<AnimBlock *>(data);
    if (!b) return 0;
    *b = AnimBlock{frame, -1, count, nullptr};
    for (RX_OBI *x = c; x; x = x->next) RX_obi_set_draw_state(x, 0);
  }
  if (!b || b->count <= 0) return 0;
  // Every instance steps with the toolkit's frame number, however often it
  // is called in a frame.
  int frame = 0;
  RXI_frame_inq_number(&frame);
  int index = ((frame - b->start) % b->count + b->count) % b->count;
  if (index == b->current) return 0;
  RX_OBI *c = nullptr;
  RX_obi_inq_child(obi, &c);
  int i = 0;
  for (RX_OBI *x = c; x; x = x->next, i++) {
    if (i == b->current) RX_obi_set_draw_state(x, 0);
    if (i == index) RX_obi_set_draw_state(x, 1);
  }
  b->current = index;
  return 0;
}

// ---------------------------------------------------------------------------
// Alpha methods of a subtree
// ---------------------------------------------------------------------------

namespace {

enum { ALPHA_TEST = 1, ALPHA_BLEND = 2 };

// Alpha method numbers: 2 alpha function, 3 blending, 4 both, 6 alpha
// function with multisample alpha (the function alone here).
int alpha_mode(int method) {
  switch (method) {
    case 2:
    case 6: return ALPHA_TEST;
    case 3: return ALPHA_BLEND;
    case 4: return ALPHA_TEST | ALPHA_BLEND;
    default: return 0;
  }
}

}  // namespace

int mgl_alpha_begin(const MglLinkState *s) {
  if (!mgl_link_on(s, MGL_CODE_ALPHA_METHOD, 0)) return 0;
  int mode = alpha_mode(s->alpha_method);
  if (!mode) return 0;
  // What the mesh builder holds stays outside the subtree's state.
  mgl_poly_flush();
  if (mode & ALPHA_TEST) {
    float threshold = mgl_link_on(s, MGL_CODE_ALPHA_THRESHOLD, 0) ? s->alpha_threshold : 0.5f;
    if (!std::isfinite(threshold)) threshold = 0.5f;
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, threshold);
  }
  if (mode & ALPHA_BLEND) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    RX_OBD *d = static_cast<RX_OBD *>(RXI_obd_inq_open(1));
    if (d) RX_obd_set_alpha_state(d, 1);  // drawn with the transparent ones
  }
  return mode;
}

void mgl_alpha_end(int mode) {
  if (!mode) return;
  mgl_poly_flush();
  if (mode & ALPHA_TEST) glDisable(GL_ALPHA_TEST);
  if (mode & ALPHA_BLEND) glDisable(GL_BLEND);
}

// ---------------------------------------------------------------------------
// Definitions
// ---------------------------------------------------------------------------

RX_OBD *mgl_def_open(const char *name) {
  mgl_poly_flush();
  RX_OBD *d = nullptr;
  RX_obd_open(name, &d);
  return d;
}

void mgl_def_close(RX_OBD *d) {
  mgl_poly_flush();
  if (d && RXI_obd_inq_open(1) == d) {
    mgl_outline_flush_def(d);
    RX_obd_close(d);
  }
}

void mgl_record_directives(const char *text, MglLinkState *own) {
  if (text) mgl_link_text(text, mgl.request && mgl.request->verbose > 1, mgl.link, own);
}

int mgl_group_process() {
  FLT_File *f = mgl.file;
  FLT_Rec rec;
  if (mgl_file_next_record_max(f, &rec, group_record_size(mgl.op)) < 0) return -1;
  GroupHead h{};
  // Loader-state fields this record may change, restored on return.
  char saved_path[MGL_PATH_SIZE];
  memcpy(saved_path, mgl.name_path, sizeof saved_path);
  float saved_place[16], saved_world[16];
  memcpy(saved_place, mgl.place, sizeof saved_place);
  memcpy(saved_world, mgl.world, sizeof saved_world);
  int saved_unlit = mgl.unlit, saved_far = mgl.far_lod, saved_place_on = mgl.place_on;
  // A direct child of a switch or an animated group is one selectable
  // item: it gets a definition of its own.
  bool item_of_parent = mgl.child_defs != 0;
  int saved_child_defs = mgl.child_defs;
  mgl.child_defs = 0;
  MglLinkState *saved_link = mgl.link;

  if (rec.op != FLT_OP_GROUP && rec.op != FLT_OP_LOD_OLD && rec.op != FLT_OP_OBJECT &&
      rec.op != FLT_OP_DOF && rec.op != FLT_OP_LOD && rec.op != FLT_OP_SWITCH) {
    // Read, so passed over; the caller's list ends here.
    mgl_warn("%s: invalid opcode seen in mgl_group_process: %s = %d\n", mgl.name_path,
             mgl_opcode_inq_name(rec.op), rec.op);
    mgl.child_defs = saved_child_defs;
    return -1;
  }
  read_head(&rec, &h);
  MglLinkState own, merged;
  mgl_link_state(&own, mgl.depth + 1);
  mgl_link_state(&merged, mgl.depth + 1);
  if (h.dof_text) {
    mgl_record_directives(h.dof_text, &own);
    R_free(h.dof_text);
  }
  // Names, comments and old boxes in any order.
  char *text = nullptr;
  for (;;) {
    int op = mgl_get_rec_op(f);
    if (op == FLT_OP_LONG_ID) {
      FLT_Rec lr;
      if (mgl_file_next_record(f, &lr) < 0) break;
      flt_text(&lr, 4, RX_NAME_SIZE - 1, h.name);
    } else if (op == FLT_OP_COMMENT) {
      mgl_read_comments(&text);
    } else if (op == FLT_OP_BBOX_OLD) {
      if (mgl_read_ignored(f, MGL_BBOX_OLD_SIZE) != 0) break;  // cut: the file ends here
    } else {
      break;
    }
  }
  sanitize_name(h.name);
  if (text) mgl_record_directives(text, &own);
  R_free(text);
  mgl_link_record(&merged, &own, mgl.link);
  // An articulation belongs to the record whose directives give it, never
  // to its children.
  bool own_artic = own.own[MGL_CODE_ARTICULATE] != 0;
  bool own_alpha = own.own[MGL_CODE_ALPHA_METHOD] != 0 || own.own[MGL_CODE_ALPHA_THRESHOLD] != 0;
  bool own_outline = own.own[MGL_CODE_OUTLINE] != 0;
  mgl_link_state_free(&own);
  size_t plen = strlen(mgl.name_path);
  snprintf(mgl.name_path + plen, sizeof mgl.name_path - plen, "/%s", h.name);
  int report = mgl.request ? mgl.request->report_mask : 0;
  int bit = h.op == FLT_OP_OBJECT ? 4 : (h.op == FLT_OP_LOD || h.op == FLT_OP_LOD_OLD) ? 1 : 2;
  if (report & bit) mgl_info("mgl %s: %s\n", kind_word(h.op), mgl.name_path);
  mgl.depth++;
  bool is_lod = h.op == FLT_OP_LOD || h.op == FLT_OP_LOD_OLD;
  if (mgl.set.lod_0_only) h.lod_active = 0;

  int rc = 0;
  bool dropped = mgl_link_on(&merged, MGL_CODE_IGNORE, 0) ||
                 (mgl.set.lod_0_only && is_lod && h.lod_near > 0.0f);
  if (dropped) {
    while (mgl.op == FLT_OP_MATRIX || mgl.op == FLT_OP_REPLICATE || mgl.op == FLT_OP_VECTOR ||
           (mgl.op >= 40 && mgl.op <= 48)) {
      if (mgl_skip_record(f) != 0) break;
      mgl_get_rec_op(f);
    }
    if (mgl.op == FLT_OP_PUSH) rc = mgl_discard_inferiors(f);
  } else {
    float matrix[16];
    int have_matrix = 0, replicate = -1;
    while (mgl.op == FLT_OP_MATRIX || mgl.op == FLT_OP_REPLICATE || mgl.op == FLT_OP_VECTOR ||
           (mgl.op >= 40 && mgl.op <= 48)) {
      FLT_Rec mr;
      int op = mgl.op;
      int size = op == FLT_OP_REPLICATE ? MGL_REPLICATE_SIZE
                 : op == FLT_OP_VECTOR  ? MGL_VECTOR_SIZE
                                        : 0;
      if (mgl_file_next_record_max(f, &mr, size) < 0) {
        rc = -1;
        break;
      }
      if (op == FLT_OP_MATRIX) {
        float m[16];
        bool ok = true;
        for (int i = 0; i < 16; i++) {
          m[i] = flt_f32(&mr, 4 + i * 4);
          if (!std::isfinite(m[i])) ok = false;
        }
        if (ok) {
          mgl_mat_from_file(m, matrix);
          have_matrix = 1;
        } else {
          mgl_warn("%s: invalid/inf floating value in matrix -- ignored\n", mgl.name_path);
        }
      } else if (op == FLT_OP_REPLICATE) {
        replicate = flt_i16(&mr, 4);
        if (replicate < 0) replicate = 0;
      }
      mgl_get_rec_op(f);
    }
    mgl.link = &merged;
    RX_OBD *opened[5] = {};
    RX_OBD *template_def = nullptr;
    int nopened = 0;
    char gname[RX_NAME_SIZE];
    bool artic = own_artic && merged.this_word[MGL_CODE_ARTICULATE] == MGL_WORD_ON &&
                 !mgl.set.disable_dof;
    if (artic) {
      // The articulation's origin and travel are lengths of the file: the
      // placement in force (the import's scale, rotation and offset, and
      // the matrices above) puts and sizes them as it does the geometry.
      float o[3];
      RX_vec_mul_mat4(merged.artic.position, mgl.place, o);
      float s[3] = {1, 1, 1};
      RX_mat4_inq_scale(mgl.place, s);
      const float k = (s[0] + s[1] + s[2]) / 3.0f;
      MglArticulation local = merged.artic;
      for (int i = 0; i < 3; i++) {
        local.position[i] = o[i];
        local.pos_init[i] *= k;
        local.pos_inc[i] *= k;
        if (local.pos_min[i] > -FLT_MAX) local.pos_min[i] *= k;
        if (local.pos_max[i] < FLT_MAX) local.pos_max[i] *= k;
      }
      // The children are placed as before and then moved back by the
      // origin (and turned back by a frame of its own), so the
      // articulation turns about its origin and they stay where they were.
      float back[16];
      for (int i = 0; i < 16; i++) back[i] = (i % 5 == 0) ? 1.0f : 0.0f;
      back[12] = -o[0];
      back[13] = -o[1];
      back[14] = -o[2];
      if (h.dof_rotated && nopened < 3) {
        // A frame turned from the file's: a definition of its own at the
        // origin, turned so, holds the articulation in local axes.
        generated_name(gname, "dofframe", &mgl.dofframe_counter);
        RX_OBD *fr = mgl_def_open(gname);
        opened[nopened++] = fr;
        // The frame's axes as the placement turns them.
        float axes[16], scale[3], angles[3], pos[3];
        mgl_mat_mult(h.dof_frame, mgl.place, axes);
        axes[12] = axes[13] = axes[14] = 0.0f;
        RX_mat4_decompose(axes, scale, angles, pos);
        RX_obd_set_position(fr, o[0], o[1], o[2]);
        RX_obd_set_rotation(fr, angles[0], angles[1], angles[2]);
        local.position[0] = local.position[1] = local.position[2] = 0.0f;
        // Back into local axes: the turned frame's inverse (the transpose
        // of its unit axes).
        float inverse[16];
        for (int i = 0; i < 16; i++) inverse[i] = (i % 5 == 0) ? 1.0f : 0.0f;
        for (int i = 0; i < 3; i++)
          for (int j = 0; j < 3; j++)
            inverse[j * 4 + i] = scale[i] != 0.0f ? axes[i * 4 + j] / scale[i] : 0.0f;
        mgl_mat_mult(back, inverse, back);
      }
      generated_name(gname, "artic", &mgl.artic_counter);
      RX_OBD *a = mgl_def_open(gname);
      apply_articulation(a, &local);
      opened[nopened++] = a;
      mgl_mat_mult(mgl.place, back, mgl.place);
      mgl.place_on = 1;
    }
    int sdepth = mgl_link_on(&merged, MGL_CODE_STRUCTURE_DEPTH, 0) ? merged.structure_depth : 1;
    bool structure = mgl_link_on(&merged, MGL_CODE_STRUCTURE, 0);
    bool own_def = h.op == FLT_OP_SWITCH || h.op == FLT_OP_DOF || mgl.depth <= sdepth ||
                   (h.lod_active && is_lod) || structure || artic || item_of_parent;
    RX_OBD *d = nullptr;
    if (own_def) {
      d = mgl_def_open(h.name);
      opened[nopened++] = d;
      if (h.lod_active && is_lod) {
        RX_obd_set_lod_range(d, h.lod_near, h.lod_far);
        RX_obd_set_lod_state(d, 1);
        if (h.lod_center_ok && h.op == FLT_OP_LOD) {
          float c[3];
          RX_vec_mul_mat4(h.lod_center, mgl.place, c);
          RX_obd_set_lod_center(d, c[0], c[1], c[2]);
        } else if (!h.lod_center_ok && h.op == FLT_OP_LOD) {
          mgl_warn("%s: invalid (Nan) or infinite floating value in lod center coord\n",
                   mgl.name_path);
        }
      }
      // A level of detail that continues its previous sibling's range
      // carries the mark as the definition's LOD group word, so the
      // definition's LOD check keeps the chain together.
      if (is_lod) RX_obd_set_attribute(d, 20, h.previous_range);
      if (h.op == FLT_OP_SWITCH) {
        RX_obd_set_switch_mask_index(d, h.switch_index);
        if (h.mask_count > 0) RX_obd_set_switch_masks(d, h.mask_count, h.mask_words, h.masks);
      }
      if (mgl_link_on(&merged, MGL_CODE_ALPHA, 0)) {
        RX_obd_set_alpha_state(d, 1);
        d->alpha_value = merged.alpha;
      }
      // The text the directives gathered travels with the definition as a
      // data block of its own (NUL included).
      if (merged.text && merged.this_word[MGL_CODE_TEXT] == MGL_WORD_ON) {
        int index = -1;
        RXI_obd_append_data(d, int(strlen(merged.text)) + 1, merged.text, 0, &index);
      }
    }
    if (h.lod_active && is_lod && h.lod_near > 0.0f) mgl.far_lod = 1;
    if (h.animated) {
      generated_name(gname, "anim", &mgl.anim_counter);
      RX_OBD *a = mgl_def_open(gname);
      RX_obd_set_user_data(a, 20, nullptr);
      RX_obd_set_update_callback(a, mgl_anim_sequence_callback);
      opened[nopened++] = a;
    }
    RX_OBD *xform = nullptr;
    if (have_matrix && replicate >= 0) {
      char xname[RX_NAME_SIZE];
      snprintf(xname, sizeof xname, "%smgl_%s_%3.3d_%3.3d", "__", "xform", mgl.xform_counter++, 0);
      xform = mgl_def_open(xname);
      opened[nopened++] = xform;
    } else if (have_matrix) {
      mgl_mat_mult(matrix, mgl.place, mgl.place);
      mgl_mat_mult(matrix, mgl.world, mgl.world);
      mgl.place_on = 1;
    }
    if (merged.this_word[MGL_CODE_TEMPLATE] == MGL_WORD_ON && merged.tmpl.mode > 0 &&
        !mgl.set.no_templates && nopened < 5) {
      generated_name(gname, "template", &mgl.template_counter);
      RX_OBD *t = mgl_def_open(gname);
      opened[nopened++] = t;
      template_def = t;
      RX_obd_set_template_position(t, 0, 0, 0);
      RX_obd_set_template_mode(t, merged.tmpl.mode);
      if (merged.tmpl.axis_given)
        RX_obd_set_template_axis(t, merged.tmpl.axis[0], merged.tmpl.axis[1], merged.tmpl.axis[2]);
      const float *p = merged.tmpl.position;
      RX_obd_set_position(t, p[0], p[1], p[2]);
      float back[16];
      for (int i = 0; i < 16; i++) back[i] = (i % 5 == 0) ? 1.0f : 0.0f;
      back[12] = -p[0];
      back[13] = -p[1];
      back[14] = -p[2];
      mgl_mat_mult(back, mgl.place, mgl.place);
      mgl.place_on = 1;
    }
    mgl.child_defs = h.op == FLT_OP_SWITCH || h.animated;
    int alpha = own_alpha ? mgl_alpha_begin(&merged) : 0;
    int outline_mark = mgl.outline_loop_count;
    if (rc == 0 && mgl.op == FLT_OP_PUSH) rc = mgl_glo_list_process();
    mgl_alpha_end(alpha);
    // The outline of a subtree that asked for one, beside its faces.
    if (own_outline && rc == 0) mgl_outline_flush(outline_mark);
    mgl.child_defs = 0;
    for (int i = nopened - 1; i >= 0; i--) {
      mgl_def_close(opened[i]);
      // Its parent is open again here: an empty replicated definition is
      // drawn into it.
      if (opened[i] == xform && rc == 0 && replay_replicated(xform, matrix, replicate)) {
        xform = nullptr;
        mgl.replic_counter++;
      }
    }
    if (rc == 0) mgl_template_lod(template_def);
    if (xform && rc == 0) {
      // The original stays where it is; copy k, moved k times by the
      // matrix, stands beside it.
      RX_OBD *parent = xform->parent;
      float m[16];
      for (int i = 0; i < 16; i++) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
      for (int k = 1; k <= replicate + 1 && parent; k++) {
        RX_OBD *copy = nullptr;
        if (RX_obd_copy(xform, &copy) != 0 || !copy) break;
        char cname[RX_NAME_SIZE];
        snprintf(cname, sizeof cname, "%smgl_%s_%3.3d_%3.3d", "__", "replic",
                 mgl.replic_counter, k);
        RX_obd_set_name(copy, cname);
        mgl_mat_mult(m, matrix, m);
        place_from_matrix(copy, m);
        RX_obd_attach_child(parent, copy);
      }
      mgl.replic_counter++;
    }
  }
  R_free(h.masks);
  mgl.link = saved_link;
  mgl_link_state_free(&merged);
  memcpy(mgl.name_path, saved_path, sizeof saved_path);
  memcpy(mgl.place, saved_place, sizeof saved_place);
  memcpy(mgl.world, saved_world, sizeof saved_world);
  mgl.place_on = saved_place_on;
  mgl.unlit = saved_unlit;
  mgl.far_lod = saved_far;
  mgl.child_defs = saved_child_defs;
  mgl.depth--;
  return rc;
}
