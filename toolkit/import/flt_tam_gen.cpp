// Mesh generation: triangle strips grown over shared edges of polygons whose
// corners carry the same attribute blocks, emitted to GL with only the state
// changes needed between primitives.
//
// A strip s[0..n-1] draws triangle k as (s[k], s[k+1], s[k+2]) for even k
// and (s[k+1], s[k], s[k+2]) for odd k; each polygon joins the strip so that
// its triangles keep the winding of its ring.

#include <cstring>

#include "flt_gl.h"
#include "flt_tam_local.h"
#include "r_public.h"
#include "rx_mtl_public.h"
#include "rx_txr_public.h"

namespace {

// Draws the captured polygons. tam_generate walks the vertices in ascending order and, at each
// one, draws strips until its corners are all marked. A strip starts on an edge at that vertex and
// crosses to a neighbour while the shared edge is undrawn and both its ends use the same attribute
// blocks. tam->cur, the input state during capture, serves here as the record of what GL was last
// told, so it is cleared first and consulted before most state and attribute calls. Marks must be
// cleared before each pass that uses them.
constexpr int TAM_STRIP_MAX = 256;
// A polygon adds at most two corners and the limit is tested after each, so a strip ends at 253 +
// 2 = 255 at the most, within TAM_STRIP_MAX.
constexpr int TAM_STRIP_STOP = 254;

int tam_output_tracing;
// Number of the last face listed. tam_generate sets it to 0 and print_faces_of raises it before
// printing, so the first face is 1.
int tam_face_counter;

// ---------------------------------------------------------------------------
// Emitters: trace when asked, then make the call.
// ---------------------------------------------------------------------------

void out_trace(const char *line) {
  if (tam_tst.trace_output <= 0) return;
  tam_output_tracing = 1;
  tam_print("tam_trace_%s", line);
}

void tam_trace_glBegin(unsigned mode) {
  // Tested here as well as in out_trace, so that no text is formatted while tracing is off.
  if (tam_tst.trace_output > 0) {
    char line[64];
    snprintf(line, sizeof line, "glBegin(%s) ;\n", tam_enum_name(mode));
    out_trace(line);
  }
  glBegin(mode);
  tam_output_tracing = 0;
}
void tam_trace_glEnd() {
  out_trace("glEnd() ;\n");
  glEnd();
  tam_output_tracing = 0;
}
void tam_trace_glEnable(unsigned cap) {
  if (tam_tst.trace_output > 0) {
    char line[64];
    snprintf(line, sizeof line, "glEnable(%s) ;\n", tam_enum_name(cap));
    out_trace(line);
  }
  glEnable(cap);
  tam_output_tracing = 0;
}
void tam_trace_glDisable(unsigned cap) {
  if (tam_tst.trace_output > 0) {
    char line[64];
    snprintf(line, sizeof line, "glDisable(%s) ;\n", tam_enum_name(cap));
    out_trace(line);
  }
  glDisable(cap);
  tam_output_tracing = 0;
}
void tam_trace_glColor4fv(const float *c) {
  out_trace("glColor4fv(...) ;\n");
  glColor4fv(c);
  tam_output_tracing = 0;
}
void tam_trace_glNormal3fv(const float *n) {
  out_trace("glNormal3fv(...) ;\n");
  glNormal3fv(n);
  tam_output_tracing = 0;
}
void tam_trace_glTexCoord2fv(const float *st) {
  out_trace("glTexCoord2fv(...) ;\n");
  glTexCoord2fv(st);
  tam_output_tracing = 0;
}
void tam_trace_glVertex3fv(const float *v) {
  if (tam_tst.trace_output > 0) {
    char line[128];
    // A very large coordinate takes over 40 characters with %f, so snprintf may cut the traced
    // line; GL still gets the full values.
    snprintf(line, sizeof line, "glVertex3fv( array3( %f, %f, %f )) ;\n", double(v[0]),
             double(v[1]), double(v[2]));
    out_trace(line);
  }
  glVertex3fv(v);
  tam_output_tracing = 0;
}
void tam_trace_glMaterialf(unsigned face, unsigned pname, float value) {
  out_trace("glMaterialf(...) ;\n");
  glMaterialf(face, pname, value);
  tam_output_tracing = 0;
}
void tam_trace_glMaterialfv(unsigned face, unsigned pname, const float *values) {
  out_trace("glMaterialfv(...) ;\n");
  glMaterialfv(face, pname, values);
  tam_output_tracing = 0;
}
int tam_trace_mtl_set_current(RX_Mtl *mtl) {
  out_trace("RX_mtl_set_current(...) ;\n");
  int rc = RX_mtl_set_current(mtl);
  tam_output_tracing = 0;
  return rc;
}
int tam_trace_txr_set_current(RX_Txr *txr) {
  out_trace("RX_txr_set_current(...) ;\n");
  int rc = RX_txr_set_current(txr);
  tam_output_tracing = 0;
  return rc;
}
int tam_trace_txr_set_current_with_detail(RX_Txr *txr, RX_Txr *detail) {
  out_trace("RX_txr_set_current_with_detail(...) ;\n");
  int rc = RX_txr_set_current_with_detail(txr, detail);
  tam_output_tracing = 0;
  return rc;
}
void tam_trace_polygon_path(const char *path) {
  if (tam_tst.trace_output > 0) tam_print("tam_trace_polygon_path(\"%s\") ;\n", path ? path : "");
}

// ---------------------------------------------------------------------------
// Marks and listings
// ---------------------------------------------------------------------------

void clear_marks(TAM_Vertex *v, TAM *) {
  // The vertex's count and its corners' marks must be cleared together, since v->emitted is the
  // number of marked corners.
  v->emitted = 0;
  for (TAM_Corner *c = v->corners; c; c = c->next_of_vertex) c->emitted = 0;
}

// Marking twice counts once. That keeps v->emitted equal to v->count exactly when the vertex has
// no undrawn corner left, the test that ends the loops over a vertex.
void mark(TAM_Corner *c) {
  if (c->emitted) return;
  c->emitted = 1;
  c->vertex->emitted++;
}

void print_node(TAM_Vertex *v, TAM *) {
  tam_print("vertex at pos = (%f, %f, %f)\n", double(v->pos[0]), double(v->pos[1]),
            double(v->pos[2]));
}

// Counts the corners round the ring. The bound ends the walk at 9 if the ring does not close;
// callers treat 3 and 4 specially.
int ring_length(const TAM_Corner *c) {
  int n = 1;
  for (const TAM_Corner *x = c->next; x && x != c && n <= 8; x = x->next) n++;
  return n;
}

void print_face_one(TAM_Corner *corner) {
  if (tam_face_counter >= 0)
    tam_print("%3d.    ", tam_face_counter);
  else
    tam_print("        ");
  int n = ring_length(corner);
  tam_print(n == 3 ? "glBegin(GL_TRIANGLES) ;\n" : n == 4 ? "glBegin(GL_QUADS) ;\n"
                                                          : "glBegin(GL_POLYGON) ;\n");
  TAM_Corner *c = corner;
  do {
    // print_faces_of starts only from unmarked corners and a face is marked as a whole, so a mark
    // found here means the rings or marks disagree.
    if (c->emitted) tam_print_err("print_face_one: inconsistency\n");
    mark(c);
    tam_print("            glVertex3fv( array3( %f, %f, %f )) ;\n", double(c->vertex->pos[0]),
              double(c->vertex->pos[1]), double(c->vertex->pos[2]));
    c = c->next;
  } while (c && c != corner);
  tam_print("        glEnd() ;\n");
  fflush(stdout);
}

void print_faces_of(TAM_Vertex *v, TAM *) {
  // Stops early once the vertex's corners are all marked. A polygon is listed at the first of its
  // vertices the walk meets and skipped at the others.
  for (TAM_Corner *c = v->corners; c && v->emitted < v->count; c = c->next_of_vertex) {
    if (c->emitted) continue;
    tam_face_counter++;
    print_face_one(c);
  }
}

// ---------------------------------------------------------------------------
// State and attributes
// ---------------------------------------------------------------------------

void tam_gen_prim_state(TAM *tam, const TAM_Corner *corner) {
  // Sends the switches and texture for a whole primitive, taken from one corner. It must run
  // before glBegin, because GL does not allow these changes between glBegin and glEnd.
  const TAM_Vta *b = corner->vta;
  TAM_Vta *cache = &tam->cur;
  struct Switch {
    uint32_t bit;
    unsigned cap;
    bool set_disables;
  };
  static const Switch switches[] = {
      {TAM_VTA_FLAG_CULL_FACE_OFF, GL_CULL_FACE, true},
      {TAM_VTA_FLAG_DEPTH_TESTING_OFF, GL_DEPTH_TEST, true},
      {TAM_VTA_FLAG_ENABLED_LIGHTING, GL_LIGHTING, false},
  };
  for (const Switch &s : switches) {
    if ((b->flags & s.bit) == (cache->flags & s.bit)) continue;
    bool set = (b->flags & s.bit) != 0;
    // A newly set culling bit gives true == true and disables GL_CULL_FACE; a newly set lighting
    // bit gives true against false and enables GL_LIGHTING.
    if (set == s.set_disables)
      tam_trace_glDisable(s.cap);
    else
      tam_trace_glEnable(s.cap);
    cache->flags = (cache->flags & ~s.bit) | (b->flags & s.bit);
  }
  if (b->texture == cache->texture && b->detail == cache->detail) return;
  // The plain call serves only while no detail texture is involved. If the last primitive had one,
  // the detail form is used even with a null detail, so that the old one is replaced.
  if (!b->detail && !cache->detail)
    tam_trace_txr_set_current(b->texture);
  else
    tam_trace_txr_set_current_with_detail(b->texture, b->detail);
  cache->texture = b->texture;
  cache->detail = b->detail;
}

// Exact comparison; a NaN never matches, so such a value is sent again each time.
bool same4(const float *a, const float *b) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

void tam_gen_prim_attributes(TAM *tam, TAM_Corner *corner) {
  // Runs for each corner between glBegin and glEnd and sends what differs from the cache. Each
  // value sent is copied to the cache, or later corners would be compared with stale state.
  const TAM_Vta *b = corner->vta;
  TAM_Vta *cache = &tam->cur;
  // Here tam->path is the path last announced. It holds its own reference, so the old one is given
  // up and the new one counted.
  if (tam_tst.polygon_path > 0 && corner->path != tam->path) {
    if (tam->path && --tam->path->refs <= 0) {
      R_free(tam->path->text);
      R_free(tam->path);
    }
    tam->path = corner->path;
    if (tam->path) {
      tam->path->refs++;
      tam_trace_polygon_path(tam->path->text);
      const char *slash = strrchr(tam->path->text, '/');
      // The last component of the path, or all of it without a slash: "a/P1295" matches below,
      // "P1295/a" does not.
      const char *last = slash ? slash + 1 : tam->path->text;
      if (!strcmp(last, "P1295")) {
        tam_print("tam_gen_prim_attributes: found name %s\n", tam->path->text);
        fflush(stdout);
      }
    }
  }
  if (b->flags & TAM_VTA_FLAG_ENABLED_LIGHTING) {
    // A bound material is sent as one call when it changes. Its values are then read into the
    // cache, so that colours set by hand on a later corner are compared with what the material
    // left in GL.
    if (b->material) {
      if (b->material != cache->material) {
        tam_trace_mtl_set_current(b->material);
        cache->material = b->material;
        RX_mtl_inq_ambient(b->material, cache->ambient);
        RX_mtl_inq_diffuse(b->material, cache->diffuse);
        RX_mtl_inq_emission(b->material, cache->emission);
        RX_mtl_inq_specular(b->material, cache->specular);
        RX_mtl_inq_shininess(b->material, &cache->shininess);
      }
    } else {
      bool amb = !same4(b->ambient, cache->ambient);
      bool dif = !same4(b->diffuse, cache->diffuse);
      if (amb || dif) {
        // Equal ambient and diffuse go out in one call, even if only one of them changed; the
        // other is then resent with the value it already had.
        if (same4(b->ambient, b->diffuse)) {
          tam_trace_glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, b->ambient);
          memcpy(cache->ambient, b->ambient, 16);
          memcpy(cache->diffuse, b->diffuse, 16);
        } else {
          if (amb) {
            tam_trace_glMaterialfv(GL_FRONT, GL_AMBIENT, b->ambient);
            memcpy(cache->ambient, b->ambient, 16);
          }
          if (dif) {
            tam_trace_glMaterialfv(GL_FRONT, GL_DIFFUSE, b->diffuse);
            memcpy(cache->diffuse, b->diffuse, 16);
          }
        }
      }
      if (!same4(b->emission, cache->emission)) {
        tam_trace_glMaterialfv(GL_FRONT, GL_EMISSION, b->emission);
        memcpy(cache->emission, b->emission, 16);
      }
      if (!same4(b->specular, cache->specular)) {
        tam_trace_glMaterialfv(GL_FRONT, GL_SPECULAR, b->specular);
        memcpy(cache->specular, b->specular, 16);
      }
      if (b->shininess != cache->shininess) {
        tam_trace_glMaterialf(GL_FRONT, GL_SHININESS, b->shininess);
        cache->shininess = b->shininess;
      }
      // Material colours set by hand replace whatever material was bound.
      cache->material = nullptr;
    }
  } else if (b->flags & TAM_VTA_FLAG_COLOR_PRESENT) {
    // Reached for unlit corners only, and sent without consulting the cache.
    tam_trace_glColor4fv(b->color);
    memcpy(cache->color, b->color, 16);
  }
  if ((b->flags & TAM_VTA_FLAG_NORMAL_PRESENT) &&
      !(b->normal[0] == cache->normal[0] && b->normal[1] == cache->normal[1] &&
        b->normal[2] == cache->normal[2])) {
    tam_trace_glNormal3fv(b->normal);
    memcpy(cache->normal, b->normal, 12);
  }
  // Coordinates matter only with a texture, so untextured corners leave both GL and the cache
  // alone.
  if (b->texture && !(b->st[0] == cache->st[0] && b->st[1] == cache->st[1])) {
    tam_trace_glTexCoord2fv(b->st);
    memcpy(cache->st, b->st, 8);
  }
}

// Draws the n collected corners in strip order, with the state of corners[0] for all of them.
// Fewer than 3 corners draw nothing.
void tam_gen_emit_strip(TAM *tam, int n, TAM_Corner **corners) {
  if (n < 3) return;
  tam_gen_prim_state(tam, corners[0]);
  tam_trace_glBegin(n > 3 ? GL_TRIANGLE_STRIP : GL_TRIANGLES);
  for (int i = 0; i < n; i++) {
    tam_gen_prim_attributes(tam, corners[i]);
    tam_trace_glVertex3fv(corners[i]->vertex->pos);
  }
  tam_trace_glEnd();
  if (n > 3) {
    tam->meshes++;
    // Each corner after the second completes a triangle: two joined quads give n = 6 and add 4
    // faces and 1 mesh. A single triangle counts as independent instead.
    tam->faces += n - 2;
  } else {
    tam->independent++;
    tam->faces++;
  }
}

// Prints each differing flag with its old and new value and adds one to *count for it. Bits
// without a name are reported together as one difference.
void print_flag_differences(const TAM_Vta *p, const TAM_Vta *n, int *count) {
  static const struct {
    uint32_t bit;
    const char *name;
  } names[] = {
      {TAM_VTA_FLAG_VALID, "TAM_VTA_FLAG_VALID"},
      {TAM_VTA_FLAG_PER_EDGE, "TAM_VTA_FLAG_PER_EDGE"},
      {TAM_VTA_FLAG_CULL_FACE_OFF, "TAM_VTA_FLAG_CULL_FACE_OFF"},
      {TAM_VTA_FLAG_DEPTH_TESTING_OFF, "TAM_VTA_FLAG_DEPTH_TESTING_OFF"},
      {TAM_VTA_FLAG_COLOR_PRESENT, "TAM_VTA_FLAG_COLOR_PRESENT"},
      {TAM_VTA_FLAG_NORMAL_PRESENT, "TAM_VTA_FLAG_NORMAL_PRESENT"},
      {TAM_VTA_FLAG_ENABLED_LIGHTING, "TAM_VTA_FLAG_ENABLED_LIGHTING"},
  };
  uint32_t named = 0;
  for (const auto &f : names) {
    named |= f.bit;
    if ((p->flags & f.bit) == (n->flags & f.bit)) continue;
    tam_print("/*      dif: prv flag %31s = 0x%x */\n", f.name, p->flags & f.bit);
    tam_print("/*      dif: new flag %31s = 0x%x */\n", f.name, n->flags & f.bit);
    (*count)++;
  }
  // Masked to the low 16 bits, the same ones tam_vta_equal compares.
  uint32_t pe = p->flags & 0xffff & ~named, ne = n->flags & 0xffff & ~named;
  if (pe != ne) {
    tam_print("/*      dif: prv flag extra bits set = 0x%x */\n", pe);
    tam_print("/*      dif: new flag extra bits set = 0x%x */\n", ne);
    (*count)++;
  }
}

void tam_gen_print_colour_difference(const char *label, const float *p, const float *n,
                                     int *count) {
  if (same4(p, n)) return;
  tam_print("/*      dif: %s: */\n", label);
  for (int i = 0; i < 4; i++)
    tam_print("/*           [%d] -- prv = %g, new = %g */\n", i, double(p[i]), double(n[i]));
  (*count)++;
}

// Explains why a strip stopped by listing the fields in which two attribute blocks differ. A new
// field in TAM_Vta needs a test here too, or the closing message reports uncoded fields.
void tam_gen_print_differences(const char *label, const TAM_Vta *p, const TAM_Vta *n) {
  int count = 0;
  print_flag_differences(p, n, &count);
  tam_gen_print_colour_difference("color", p->color, n->color, &count);
  if (!(p->normal[0] == n->normal[0] && p->normal[1] == n->normal[1] &&
        p->normal[2] == n->normal[2])) {
    tam_print("/*      dif: vertex normal -- prv = %f, %f, %f\n", double(p->normal[0]),
              double(p->normal[1]), double(p->normal[2]));
    tam_print("/*      dif: vertex normal -- new = %f, %f, %f\n", double(n->normal[0]),
              double(n->normal[1]), double(n->normal[2]));
    count++;
  }
  if (!(p->st[0] == n->st[0] && p->st[1] == n->st[1])) {
    tam_print("/*      dif: texture uv -- prv = %f, %f\n", double(p->st[0]), double(p->st[1]));
    tam_print("/*      dif: texture uv -- new = %f, %f\n", double(n->st[0]), double(n->st[1]));
    count++;
  }
  if (p->material != n->material) {
    char a[256] = "<nil>", b[256] = "<nil>";
    // "<nil>" stays for a null material. If the name query fails, the address is printed in its
    // place.
    if (p->material && RX_mtl_inq_name(p->material, a) != 0)
      snprintf(a, sizeof a, "0x%p", static_cast<void *>(p->material));
    if (n->material && RX_mtl_inq_name(n->material, b) != 0)
      snprintf(b, sizeof b, "0x%p", static_cast<void *>(n->material));
    tam_print("/*      dif: material -- prv = %s, new = %s */\n", a, b);
    count++;
  }
  tam_gen_print_colour_difference("ambient", p->ambient, n->ambient, &count);
  tam_gen_print_colour_difference("diffuse", p->diffuse, n->diffuse, &count);
  tam_gen_print_colour_difference("emission", p->emission, n->emission, &count);
  tam_gen_print_colour_difference("specular", p->specular, n->specular, &count);
  if (p->shininess != n->shininess) {
    tam_print("/*      dif: shininess -- prv = %g, new = %g */\n", double(p->shininess),
              double(n->shininess));
    count++;
  }
  auto txr_name = [](RX_Txr *t, char *out) {
    if (!t) {
      strcpy(out, "<nil>");
    } else if (RX_txr_inq_name(t, out) != 0) {
      snprintf(out, 256, "0x%p", static_cast<void *>(t));
    }
  };
  if (p->texture != n->texture) {
    char a[256], b[256];
    txr_name(p->texture, a);
    txr_name(n->texture, b);
    tam_print("/*      dif: texture -- prv = %s, new = %s */\n", a, b);
    count++;
  }
  if (p->detail != n->detail) {
    char a[256], b[256];
    txr_name(p->detail, a);
    txr_name(n->detail, b);
    tam_print("/*      dif: det texture -- prv = %s, new = %s */\n", a, b);
    count++;
  }
  // The caller found two different blocks, so finding no difference means a field is not covered
  // above.
  if (count) {
    tam_print("/*      %s: %d differences found. */\n", label, count);
  } else {
    tam_print_err("/*      %s: attributes differ in uncoded fields. */\n", label);
    tam_print_err("/*      %s: Expected differences not found. */\n", label);
  }
}

// ---------------------------------------------------------------------------
// Strips
// ---------------------------------------------------------------------------

TAM_Corner *prev_corner(TAM_Corner *c) {
  // The ring is linked one way, so the corner before c is found by walking forward: two steps in a
  // triangle, three in a quad. The guard ends the walk on a ring that does not close.
  TAM_Corner *p = c;
  for (int guard = 0; p->next != c && guard < 8; guard++) p = p->next;
  return p;
}

// The strip's start corner among v's unemitted corners: the edge toward the
// least neighbouring vertex.
TAM_Corner *start_corner(TAM_Vertex *v) {
  TAM_Corner *best_f = nullptr, *best_p = nullptr;
  for (TAM_Corner *c = v->corners; c; c = c->next_of_vertex) {
    // A polygon's corners are marked together, so an unmarked corner means its polygon is still
    // undrawn.
    if (c->emitted) continue;
    if (!best_f || tam_pos_compare(c->next->vertex->pos, best_f->next->vertex->pos) < 0)
      best_f = c;
    TAM_Corner *p = prev_corner(c);
    if (!best_p || tam_pos_compare(p->vertex->pos, prev_corner(best_p)->vertex->pos) < 0)
      best_p = c;
  }
  if (!best_f) return nullptr;
  // best_f leaves v along its edge and best_p is entered from its predecessor, so the second case
  // starts one corner earlier. For a ring v, b, a with a lowest, the strip starts a, v, b, which
  // is the same ring turned. A tie keeps the incoming edge.
  TAM_Corner *start = prev_corner(best_p);
  if (tam_pos_compare(best_f->next->vertex->pos, start->vertex->pos) < 0) start = best_f;
  return start;
}

void tam_gen_mesh_from_vertex(TAM *tam, TAM_Vertex *v) {
  // Grows one strip polygon by polygon and then draws it. cp is the corner of the current polygon
  // whose edge to cp->next is the last edge of the strip, in the polygon's own direction.
  TAM_Corner *strip[TAM_STRIP_MAX];
  TAM_Corner *start = start_corner(v);
  if (!start) return;
  int n = 0;
  strip[n++] = start;
  strip[n++] = start->next;
  TAM_Corner *cp = start;  // corner of the polygon on the strip's edge
  const char *reason = nullptr;
  const TAM_Vta *src = nullptr, *src_new = nullptr, *dst = nullptr, *dst_new = nullptr;
  for (;;) {
    // Marked even though these two corners are not added again: a joined polygon shares its first
    // edge with the strip, and its own corners there count as drawn.
    mark(cp);
    mark(cp->next);
    int len = ring_length(cp);
    TAM_Corner *r = cp->next->next;
    if (len == 3) {
      strip[n++] = r;
      mark(r);
    } else if (len == 4) {
      TAM_Corner *t = r->next;
      bool even = ((n - 2) % 2) == 0;
      // The last two corners swap with parity to keep the winding. For a ring 0, 1, 2, 3 entered
      // at even n, the strip is 0, 1, 3, 2 with triangles (0, 1, 3) and (3, 1, 2). At odd n the
      // strip already ends 1, 0, and 2, 3 follow, giving (0, 1, 2) and (0, 2, 3).
      strip[n++] = even ? t : r;
      strip[n++] = even ? r : t;
      mark(r);
      mark(t);
    } else {
      tam_print_err("tam_gen_mesh_from_vertex: internal error 1\n");
      break;
    }
    // Leaves reason null, so reaching the length limit is not reported as a stop.
    if (n >= TAM_STRIP_STOP) break;
    TAM_Corner *u = strip[n - 2], *w = strip[n - 1];
    bool even = ((n - 2) % 2) == 0;
    // The direction a neighbour must have on the strip's last edge. After one triangle A, B, C, n
    // is 3 and odd, so the edge sought is C to B, the reverse of B to C in the first triangle;
    // that gives both the same winding.
    TAM_Corner *ps = even ? u : w, *qs = even ? w : u;
    TAM_Corner *match = nullptr;
    // Takes the first corner with this directed edge. If that one is drawn or differs, the strip
    // ends and no other is tried.
    for (TAM_Corner *c = ps->vertex->corners; c; c = c->next_of_vertex) {
      if (c->next->vertex == qs->vertex) {
        match = c;
        break;
      }
    }
    if (!match) {
      reason = "matching edge is not present";
      break;
    }
    if (match->emitted) {
      reason = "matching edge already drawn";
      break;
    }
    // Pointers are enough, because tam_keep_run gives equal attributes at one vertex the same
    // block. The strip sends only its own corners for this edge, so the neighbour's must be
    // identical.
    if (match->vta != ps->vta || match->next->vta != qs->vta) {
      reason = "matching edge attributes differ";
      // The edge's two ends: the strip's corner against the matching one.
      if (match->vta != ps->vta) {
        src = ps->vta;
        src_new = match->vta;
      }
      if (match->next->vta != qs->vta) {
        dst = qs->vta;
        dst_new = match->next->vta;
      }
      break;
    }
    cp = match;
  }
  if (reason && tam_tst.trace_stop_reasons > 0) {
    tam_print("/*  %4d: %s */\n", n, reason);
    if (src && src_new) tam_gen_print_differences("source vertex", src, src_new);
    if (dst && dst_new) tam_gen_print_differences("destination vertex", dst, dst_new);
  }
  tam_gen_emit_strip(tam, n, strip);
}

void tam_gen_per_vertex(TAM_Vertex *v, TAM *tam) {
  // One strip may mark several corners here, or none may be left because strips from earlier
  // vertices drew them all.
  while (v->emitted < v->count) {
    int before = v->emitted;
    tam_gen_mesh_from_vertex(tam, v);
    // Each pass has to mark a corner of this vertex; without this test a pass that marks none
    // would repeat for ever.
    if (v->emitted == before) {
      tam_print_err("tam_gen_per_vertex: internal error -- vertex has undrawable edges\n");
      break;
    }
  }
}

}  // namespace

int tam_generate(TAM *tam) {
  // The zeroed cache assumes culling and depth testing on, lighting off and no texture, so GL
  // should be in that state when generation starts.
  memset(&tam->cur, 0, sizeof tam->cur);
  // Set aside so that tam->path can follow the corners' paths while drawing.
  TAM_Path *keep_path = tam->path;
  tam->path = nullptr;
  tam->meshes = 0;
  tam->independent = 0;
  tam->faces = 0;
  if (tam_tst.print_nodes > 0) tam_walk(tam->root, print_node, tam);
  if (tam_tst.print_faces > 0) {
    // The listing uses the same marks as the drawing, which is why they are cleared again after
    // it.
    tam_walk(tam->root, clear_marks, tam);
    tam_face_counter = 0;
    tam_walk(tam->root, print_faces_of, tam);
  }
  tam_walk(tam->root, clear_marks, tam);
  tam_walk(tam->root, tam_gen_per_vertex, tam);
  // Undoes what the last primitive left bound; the detail form is needed to drop a detail texture
  // as well.
  if (tam->cur.detail) {
    tam_trace_txr_set_current_with_detail(nullptr, nullptr);
  } else if (tam->cur.texture) {
    tam_trace_txr_set_current(nullptr);
  }
  tam->cur.texture = tam->cur.detail = nullptr;
  // Returns the three switches to the state assumed at the start: an off bit is undone by
  // enabling, the lighting bit by disabling.
  if (tam->cur.flags & TAM_VTA_FLAG_CULL_FACE_OFF) tam_trace_glEnable(GL_CULL_FACE);
  if (tam->cur.flags & TAM_VTA_FLAG_DEPTH_TESTING_OFF) tam_trace_glEnable(GL_DEPTH_TEST);
  if (tam->cur.flags & TAM_VTA_FLAG_ENABLED_LIGHTING) tam_trace_glDisable(GL_LIGHTING);
  tam->cur.flags = 0;
  if (tam_tst.print_summary > 0 && (tam->faces || tam->meshes || tam->independent)) {
    char line[160];
    int k = snprintf(line, sizeof line, "[ For %4d faces: created %4d tmeshes", tam->faces,
                     tam->meshes);
    // snprintf returns the length it wanted, so k is checked against the buffer before it is used
    // as an offset.
    if (tam->independent && k > 0 && k < int(sizeof line))
      k += snprintf(line + k, sizeof line - size_t(k), " and %4d independent polygons",
                    tam->independent);
    R_msg_print_flags(stdout, R_MSG_SEV_INFO_BRIEF, 0, R_MSG_FLAG_SUPPRESS_PREFIX, "%s ]\n",
                      line);
    fflush(stdout);
  }
  // The generation's own path reference goes; the capture's comes back so
  // that the reset releases it.
  if (tam->path && --tam->path->refs <= 0) {
    R_free(tam->path->text);
    R_free(tam->path);
  }
  tam->path = keep_path;
  return 0;
}
