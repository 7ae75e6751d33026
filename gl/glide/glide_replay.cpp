// The toolkit's display-list entries in the game program: its list walk
// (record pointer and next offset) and its list replay.
//
// The replay is the library's interpreter in the toolkit's style: record
// types the toolkit does not replay end the list, blocks go to the batch
// draw, and while a list is being compiled every call goes through the
// public entries, so that the list being compiled records what the replay
// calls.

#include <vector>

#include "glide_local.h"
#include "prl_local.h"
#include "prl_pipe.h"

namespace {

// glClearIndex, glLineStipple and glTexSubImage2D records end the replay
// as unknown types.
struct GlideUnknownTypes {
  uint8_t flag[75] = {};
  constexpr GlideUnknownTypes() {
    flag[RXK_PRL_OP_glClearIndex] = 1;
    flag[RXK_PRL_OP_glLineStipple] = 1;
    flag[RXK_PRL_OP_glTexSubImage2D] = 1;
  }
};
constexpr GlideUnknownTypes glide_unknown_types;

}  // namespace

int RXK_prl_inq_list_pointer(GLuint list, int offset, void **record) {
  return RXK_prl_inq_list_pointer_temp(list, offset, record);
}

int RXK_prl_inq_list_offset(GLuint list, int offset, int *next) {
  return RXK_prl_inq_list_offset_next_temp(list, offset, next);
}

namespace {

// One vertex of a block through the public entries: its normal, texture
// coordinates, colour and material values, and last its position.
void send_vertex(const PrimitiveBlock *block, const float *v) {
  if (block->off_normal > 0) glNormal3fv(v + block->off_normal);
  if (block->off_tex > 0 && (block->flags & PRL_BF_TEX0)) glTexCoord2fv(v + block->off_tex);
  if (block->off_color > 0) glColor4fv(v + block->off_color);
  if (block->off_diffuse > 0)
    glMaterialfv(GL_FRONT_AND_BACK, block->off_ambient < 0 ? GL_AMBIENT_AND_DIFFUSE : GL_DIFFUSE,
                 v + block->off_diffuse);
  if (block->off_ambient > 0) glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, v + block->off_ambient);
  if (block->off_emission > 0) glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, v + block->off_emission);
  if (block->off_specular > 0) glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, v + block->off_specular);
  if (block->off_shininess > 0)
    glMaterialfv(GL_FRONT_AND_BACK, GL_SHININESS, v + block->off_shininess);
  glVertex3fv(v + block->off_pos);
}

}  // namespace

// Each element (triangle) of a FACES block as its own primitive through the
// public entries: glBegin(mode), its three vertices, glEnd. LINES and POINTS
// blocks have no elements, only their vertices in drawing order: they go as
// one glBegin(mode) with every vertex, which draws the same segments and
// points.
void rxp_prl_list_draw_elements(const PrimitiveBlock *block, GLenum mode) {
  const float *verts = block->vertices;
  const uint32_t nv = uint32_t(block->vertex_count > 0 ? block->vertex_count : 0);
  const size_t stride = size_t(block->stride > 0 ? block->stride : 0);
  if (block->type != PRL_BLOCK_FACES) {
    glBegin(mode);
    for (uint32_t i = 0; i < nv; i++) send_vertex(block, verts + size_t(i) * stride);
    glEnd();
    return;
  }
  for (int e = 0; e < block->face_count; e++) {
    const uint32_t *idx = block->faces[e].idx;
    if (idx[0] >= nv || idx[1] >= nv || idx[2] >= nv) continue;
    glBegin(mode);
    for (int k = 0; k < 3; k++) send_vertex(block, verts + size_t(idx[k]) * stride);
    glEnd();
  }
}

namespace {

// The face renderer lights a vertex once per block, with the facing of the
// first face that reaches it; faces sent one by one light it for each face.
// The two differ only for a lit vertex that filled faces of opposite facing
// share while nothing is culled (culling keeps faces of one facing only).
bool faces_light_a_vertex_both_ways(const GlContext *gc, const PrimitiveBlock *block) {
  if (!(gc->a.en.enable & PRL_EN_LIGHTING) || (gc->a.en.enable & PRL_EN_CULL_FACE)) return false;
  if (gc->a.polygon.mode_front != GL_FILL || block->face_count < 2) return false;
  const uint32_t nv = uint32_t(block->vertex_count > 0 ? block->vertex_count : 0);
  // Per vertex: 0 not reached yet, 1 lit as a front face, 2 as a back face.
  thread_local std::vector<uint8_t> side;
  side.assign(nv, 0);
  for (int f = 0; f < block->face_count; f++) {
    const PrlFace *face = &block->faces[f];
    const uint32_t *idx = face->idx;
    if (idx[0] >= nv || idx[1] >= nv || idx[2] >= nv) continue;
    const uint8_t s = prl_facing(gc->viewer, gc->perspective, face->plane) < 0.0f ? 2 : 1;
    for (int k = 0; k < 3; k++) {
      uint8_t &v = side[idx[k]];
      if (v != 0 && v != s) return true;
      v = s;
    }
  }
  return false;
}

}  // namespace

// While a list is being compiled the elements go through the entries, so
// that it records them. Otherwise the block is drawn as it stands, which
// gives the same frame at a fraction of the calls; a block in which the
// block renderer would light a shared vertex for one facing only goes face
// by face, as the entries light it.
void rxp_prl_list_draw_batch(const PrimitiveBlock *block, GLenum mode) {
  GlContext *gc = prlGc;
  if (!gc || !block) return;
  if (gc->compile_flag) return rxp_prl_list_draw_elements(block, mode);
  if (mode == GL_TRIANGLES && faces_light_a_vertex_both_ways(gc, block))
    return rxp_prl_list_draw_elements(block, mode);
  if (mode == GL_TRIANGLES)
    RXP_prl_dl_faces(block);
  else if (mode == GL_LINES)
    RXP_prl_dl_lines(block, GL_LINES);
  else
    RXP_prl_dl_points(block);
}

// Kept a call of its own, like the other named steps of the library: the
// program's code shows each step where it is taken.
[[gnu::noinline]] void rxp_prl_list_replay(const uint8_t *record) {
  GlContext *gc = prlGc;
  if (!gc || !record) return;
  const PrlReplayStyle style = {glide_unknown_types.flag, rxp_prl_list_draw_batch,
                                gc->compile_flag ? 1 : 0};
  prl_replay_records(record, &style);
}

int RXI_prl_call_list(GLuint list) {
  if (!prlGc || list >= prl_list_table_size()) return 0;
  uintptr_t e = prl_list_entry(list);
  if (e <= PRL_LIST_RESERVED) return 0;
  rxp_prl_list_replay((const uint8_t *)e);
  return 0;
}
