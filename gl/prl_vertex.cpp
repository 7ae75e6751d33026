// Vertex capture between glBegin and glEnd, and the primitive building of
// glEnd: captured vertices become points, line segments or triangles, which
// are recorded into the open list, drawn at once, or both.

#include <cmath>

#include "prl_local.h"
#include "prl_trace.h"

namespace {

// Captures vertices into a growing array shared through the current context and turns them into
// primitives. glBegin resets the count and fixes the mode and attribute mask, glVertex3f appends a
// position with the attributes then in force, and glEnd sizes the scratch arrays before anything
// is built into them. When compiling, glEnd stores points, assembled line pairs or separate
// triangles in the list; when executing, it hands a temporary block to the drawing functions, with
// triangles as indices into the captured vertices. Both can happen for one primitive, compiling
// first.
const char *const prl_prim_names[] = {
    "GL_POINTS",         "GL_LINES",        "GL_LINE_LOOP", "GL_LINE_STRIP",   "GL_TRIANGLES",
    "GL_TRIANGLE_STRIP", "GL_TRIANGLE_FAN", "GL_QUADS",     "GL_QUAD_STRIP", "GL_POLYGON"};

// Makes room for more than the needed elements. A request equal to the capacity also grows, so
// asking for 0 on an empty array still allocates 256; assemble counts on that slack when it copies
// a polygon of one or two vertices, for which prim_counts gives 0. The array may move, so pointers
// into it must be fetched afterwards.
template <typename T>
void grow_to(T **arr, int *cap, int needed) {
  if (needed < *cap) return;
  int n = needed + 256;
  *arr = (T *)R_realloc(*arr, sizeof(T) * size_t(n));
  int zero_from = *cap, zero_to = *cap + 256 < n ? *cap + 256 : n;
  memset(*arr + zero_from, 0, sizeof(T) * size_t(zero_to - zero_from));
  *cap = n;
}

bool is_line_mode(GLenum m) { return m == GL_LINES || m == GL_LINE_LOOP || m == GL_LINE_STRIP; }

// Output vertices m and triangles t of a primitive of n vertices; false for
// an unknown mode.
bool prim_counts(GLenum mode, int n, int *m, int *t) {
  *t = 0;
  switch (mode) {
    case GL_POINTS: case GL_LINES: *m = n; return true;
    case GL_LINE_LOOP: *m = 2 * n; return true;
    case GL_LINE_STRIP: *m = n >= 1 ? 2 * n - 2 : 0; return true;
    case GL_TRIANGLES: *m = n; *t = n / 3; return true;
    // Too few vertices make no primitive: the counts never go negative.
    case GL_TRIANGLE_STRIP: case GL_TRIANGLE_FAN: case GL_POLYGON:
      *m = n >= 3 ? 3 * (n - 2) : 0;
      *t = n >= 3 ? n - 2 : 0;
      return true;
    case GL_QUAD_STRIP:
      *m = n >= 4 ? 3 * (n - 2) : 0;
      *t = n >= 4 ? 2 * ((n - 2) / 2) : 0;
      return true;
    // An incomplete quad makes m an upper bound: 6 vertices give 9, while the builders write 6
    // entries for the one whole quad.
    case GL_QUADS: *m = 3 * (n / 2); *t = 2 * (n / 4); return true;
    default: return false;
  }
}

// Shifts texture coordinates of one set far from the origin back by whole
// multiples of 16, so that wrapping textures look the same with less loss of
// precision.
void texcoord_range_check(GlContext *gc, int word) {
  int n = gc->vtx_count;
  float mins = gc->vtx[0].v[word], maxs = mins, mint = gc->vtx[0].v[word + 1], maxt = mint;
  for (int i = 1; i < n; i++) {
    float s = gc->vtx[i].v[word], t = gc->vtx[i].v[word + 1];
    if (s < mins) mins = s;
    if (s > maxs) maxs = s;
    if (t < mint) mint = t;
    if (t > maxt) maxt = t;
  }
  // Truncated in floating point: coordinates far from the origin (a model's
  // texture placed millions of repeats away) give shifts no int holds. An
  // infinite shift would turn the coordinates into NaN: they stay as they are.
  auto shift_of = [](float mn, float mx) {
    // A set moves only when it lies wholly on one side of the origin, 18 or more away. A minimum
    // of 40 gives 2 - 40 = -38, which is -2.375 sixteens, truncated to -2, so the shift is -32 and
    // 40 becomes 8.
    float sh = mn >= 18.0f ? 2.0f - mn : (mx < -18.0f ? -2.0f - mx : 0.0f);
    if (sh == 0.0f || !std::isfinite(sh)) return 0.0f;
    return std::trunc(sh * 0.0625f) * 16.0f;
  };
  float ss = shift_of(mins, maxs), ts = shift_of(mint, maxt);
  if (ss != 0.0f || ts != 0.0f) {
    // Every vertex gets the same shift, so the differences across the primitive stay. The captured
    // array itself changes, so a primitive that is both compiled and executed is drawn with the
    // shifted coordinates too.
    for (int i = 0; i < n; i++) {
      gc->vtx[i].v[word] += ss;
      gc->vtx[i].v[word + 1] += ts;
    }
  } else if (maxs > 256.0f || mins < -256.0f || maxt > 256.0f || mint < -256.0f) {
    fprintf(stderr,
            "Varnel: warning: texture coords out of range: min_u: %g, max_u: %g, min_v: %g, "
            "max_v: %g\n",
            mins, maxs, mint, maxt);
  }
}

// Builds the vertex sequence of a line or triangle mode into the assembled
// array; returns its length. Points and triangles use the captured array.
int assemble(GlContext *gc, GLenum mode) {
  const GlVertex *v = gc->vtx;
  GlVertex *o = gc->asm_vtx;
  int n = gc->vtx_count, k = 0;
  auto tri = [&](int a, int b, int c) {
    o[k++] = v[a];
    o[k++] = v[b];
    o[k++] = v[c];
  };
  switch (mode) {
    case GL_LINES:
      for (int i = 0; i < n; i++) o[k++] = v[i];
      break;
    case GL_LINE_STRIP:
    case GL_LINE_LOOP:
      for (int i = 1; i < n; i++) {
        o[k++] = v[i - 1];
        o[k++] = v[i];
      }
      if (mode == GL_LINE_LOOP) {
        o[k++] = v[n - 1];
        o[k++] = v[0];
      }
      break;
    case GL_TRIANGLE_STRIP:
      for (int i = 2; i < n; i++) {
        // Odd triangles are reversed to keep the winding of the strip: vertex 2 gives 0, 1, 2 and
        // vertex 3 gives 3, 2, 1.
        if (i % 2 == 0)
          tri(i - 2, i - 1, i);
        else
          tri(i, i - 1, i - 2);
      }
      break;
    case GL_TRIANGLE_FAN:
      for (int i = 2; i < n; i++) tri(0, i - 1, i);
      break;
    case GL_QUADS:
      for (int q = 0; q + 3 < n; q += 4) {
        tri(q, q + 1, q + 2);
        tri(q, q + 2, q + 3);
      }
      break;
    case GL_QUAD_STRIP:
      // Every second vertex from index 3 on completes a quad. The first gives 0, 1, 3 and 0, 3, 2,
      // because the outline of a strip's quad runs 0, 1, 3, 2.
      for (int i = 3; i < n; i += 2) {
        tri(i - 3, i - 2, i);
        tri(i - 3, i, i - 1);
      }
      break;
    case GL_POLYGON:
      if (n <= 3) {
        for (int i = 0; i < n; i++) o[k++] = v[i];
      } else {
        for (int i = 2; i < n; i++) tri(0, i - 1, i);
      }
      break;
  }
  return k;
}

// Index triples of an immediate triangle draw; returns the triangle count.
int triangle_indices(GlContext *gc, GLenum mode) {
  int n = gc->vtx_count, t = 0;
  // The indices refer to the captured array. glEnd has already grown this one to the count from
  // prim_counts, which is at least three times the number of triangles written.
  uint32_t *x = gc->index;
  auto tri = [&](int a, int b, int c) {
    x[3 * t] = uint32_t(a);
    x[3 * t + 1] = uint32_t(b);
    x[3 * t + 2] = uint32_t(c);
    t++;
  };
  switch (mode) {
    case GL_TRIANGLES:
      for (int i = 0; i + 2 < n; i += 3) tri(i, i + 1, i + 2);
      break;
    case GL_TRIANGLE_STRIP:
      for (int i = 2; i < n; i++) {
        if (i % 2 == 0)
          tri(i - 2, i - 1, i);
        else
          tri(i, i - 1, i - 2);
      }
      break;
    case GL_TRIANGLE_FAN:
    case GL_POLYGON:
      for (int i = 2; i < n; i++) tri(0, i - 1, i);
      break;
    case GL_QUADS:
      for (int i = 2; i + 1 < n; i += 4) {
        tri(i - 2, i - 1, i);
        tri(i - 2, i, i + 1);
      }
      break;
    case GL_QUAD_STRIP:
      for (int i = 3; i < n; i += 2) {
        tri(i - 3, i - 2, i);
        tri(i - 3, i, i - 1);
      }
      break;
  }
  return t;
}

void draw_immediate(GlContext *gc, GLenum mode, int seq_len) {
  uint32_t mask = gc->attr_mask;
  PrimitiveBlock b = {};
  prl_block_full_layout(&b, mask);
  b.flags = prl_block_full_tex_flags(mask);
  // The pipe set-up reads clip_state from the context, not from the block, so the value is
  // overridden for the draw and put back at the end.
  int saved_clip = gc->clip_state;
  gc->clip_state = 0;  // geometry from glBegin/glEnd is always clipped
  if (mode == GL_POINTS || is_line_mode(mode)) {
    b.type = mode == GL_POINTS ? PRL_BLOCK_POINTS : PRL_BLOCK_LINES;
    b.vertex_count = mode == GL_POINTS ? gc->vtx_count : seq_len;
    b.vertices = (mode == GL_POINTS ? gc->vtx : gc->asm_vtx)->v;
    if (mode == GL_POINTS)
      RXP_prl_dl_points(&b);
    else
      RXP_prl_dl_lines(&b, 1);
  } else {
    int t = triangle_indices(gc, mode);
    grow_to(&gc->face_scratch, &gc->face_scratch_cap, t);
    for (int i = 0; i < t; i++) {
      PrlFace *f = &gc->face_scratch[i];
      memcpy(f->idx, gc->index + 3 * i, sizeof f->idx);
      RXP_prl_compute_plane_tri(gc->vtx[f->idx[0]].v, gc->vtx[f->idx[1]].v, gc->vtx[f->idx[2]].v,
                                f->plane);
    }
    b.type = PRL_BLOCK_FACES;
    b.length = PRL_BLOCK_HEADER_BYTES;
    b.face_count = t;
    b.faces = gc->face_scratch;
    b.vertex_count = gc->vtx_count;
    b.vertices = gc->vtx->v;
    RXP_prl_dl_faces(&b);
  }
  gc->clip_state = saved_clip;
}

}  // namespace

const char *prl_primitive_name(GLenum mode) {
  // GLenum is unsigned and the modes run from 0 to GL_POLYGON, which is 9, in the order of the
  // table, so this one test bounds the index.
  return mode <= GL_POLYGON ? prl_prim_names[mode] : "(unknown)";
}

void prl_vertex_grow(GlContext *gc) {
  int n = gc->vtx_cap + 256;
  gc->vtx = (GlVertex *)R_realloc(gc->vtx, sizeof(GlVertex) * size_t(n));
  memset(gc->vtx + gc->vtx_cap, 0, sizeof(GlVertex) * 256);
  gc->vtx_cap = n;
}

extern "C" {

void glBegin(GLenum mode) {
  GlContext *gc = prlGc;
  if (!gc) return;
  if (prl_tracing()) prl_trace_call("glBegin", mode);
  gc->prim_mode = mode;
  gc->vtx_count = 0;
  gc->in_begin = 1;
  gc->attr_mask = gc->pooling_mask;
}

void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
  GlContext *gc = prlGc;
  if (!gc) return;
  if (prl_tracing()) prl_trace_call("glVertex3f", x, y, z);
  if (gc->vtx_count == gc->vtx_cap) prl_vertex_grow(gc);
  float *v = gc->vtx[gc->vtx_count++].v;
  v[0] = x;
  v[1] = y;
  v[2] = z;
  const float *normal, *tex0, *tex1, *color;
  const PrlMaterial *mat;
  // Execution takes precedence: with both flags set the vertex captures the current state, not the
  // list's own copy. With neither set the vertex is still counted, but only its position is
  // written.
  if (gc->execute_flag) {
    normal = gc->a.current.normal;
    tex0 = gc->a.current.texcoord[0];
    tex1 = gc->a.current.texcoord[1];
    color = gc->a.current.color;
    mat = &gc->a.lighting.material;
  } else if (gc->compile_flag) {
    normal = gc->dlos.normal;
    tex0 = gc->dlos.texcoord[0];
    tex1 = gc->dlos.texcoord[1];
    color = gc->dlos.color;
    mat = &gc->dlos.material;
  } else {
    return;
  }
  memcpy(v + PRL_VO_NORMAL, normal, 12);
  memcpy(v + PRL_VO_TEX0, tex0, 16);
  memcpy(v + PRL_VO_TEX1, tex1, 16);
  memcpy(v + PRL_VO_COLOR, color, 16);
  memcpy(v + PRL_VO_AMBIENT, mat->ambient, 16);
  memcpy(v + PRL_VO_DIFFUSE, mat->diffuse, 16);
  memcpy(v + PRL_VO_SPECULAR, mat->specular, 16);
  memcpy(v + PRL_VO_EMISSION, mat->emission, 16);
  v[PRL_VO_SHININESS] = mat->shininess;
}

void glEnd() {
  GlContext *gc = prlGc;
  if (!gc) return;
  if (prl_tracing()) prl_trace_call("glEnd");
  gc->in_begin = 0;
  int n = gc->vtx_count;
  // The range check reads vertex 0 and the closing segment of a line loop reads vertex n - 1, so
  // an empty primitive must leave before them.
  if (n == 0) return;
  GLenum mode = gc->prim_mode;
  int m, t;
  if (!prim_counts(mode, n, &m, &t)) {
    fprintf(stderr, "glEnd: ignoring entity of type %s\n", prl_primitive_name(mode));
    return;
  }
  if (m < 0) m = 0;
  grow_to(&gc->index, &gc->index_cap, m);
  grow_to(&gc->asm_vtx, &gc->asm_cap, m);
  int seq = 0;
  if (gc->compile_flag) {
    texcoord_range_check(gc, PRL_VO_TEX0);
    texcoord_range_check(gc, PRL_VO_TEX1);
    // Lines and points go into the list after the triangles before them.
    if ((mode == GL_POINTS || is_line_mode(mode)) && gc->pool_count > 0) RXP_prl_create_dl_faces();
    if (mode == GL_POINTS) {
      RXP_prl_flush_update_list(~gc->attr_mask);
      prl_list_store_vertex_block(PRL_BLOCK_POINTS, gc->vtx, n, gc->attr_mask);
    } else {
      seq = assemble(gc, mode);
      if (is_line_mode(mode)) {
        RXP_prl_flush_update_list(~gc->attr_mask);
        prl_list_store_vertex_block(PRL_BLOCK_LINES, gc->asm_vtx, seq, gc->attr_mask);
      } else {
        // Separate triangles and polygons of at most three vertices need no assembly and are read
        // straight from the capture. The loop below drops a trailing one or two vertices.
        const GlVertex *s = (mode == GL_TRIANGLES || (mode == GL_POLYGON && n <= 3)) ? gc->vtx
                                                                                     : gc->asm_vtx;
        int len = (mode == GL_TRIANGLES || (mode == GL_POLYGON && n <= 3)) ? n : seq;
        for (int i = 0; i + 2 < len; i += 3) RXP_prl_build_dl_faces(s + i);
      }
    }
  }
  if (gc->execute_flag) {
    // The compile branch may not have run, so lines are assembled here too; after a compile this
    // rewrites the same sequence from the start.
    if (is_line_mode(mode)) seq = assemble(gc, mode);
    draw_immediate(gc, mode, seq);
  }
}

}  // extern "C"
