// The mesh builder's capture side: GL-like calls collect polygons, whose
// corners meet in shared vertices through a balanced tree of positions, and
// whose attributes are shared blocks with reference counts.

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "flt_gl.h"
#include "flt_tam_local.h"
#include "r_public.h"
#include "rx_mtl_public.h"
#include "rx_rec_local.h"
#include "rx_txr_public.h"

// Records GL-style state and polygon calls in a TAM instead of drawing them; with a null TAM the
// capture calls go straight to GL. State calls change tam->cur, each accepted vertex copies it
// into a slot, and tam_glEnd moves the slots into the vertex tree as rings of corners. Captured
// polygons are drawn by tam_flush_mesh, which runs tam_generate and then empties the capture, so
// attributes must be set again afterwards. The last group of calls acts on GL at once, TAM or not.
// The settings here come from the environment and are shared by all TAMs.
TAM_Settings tam_tst;

namespace {

// Set once the matching message has been printed. They belong to the process and not to a TAM, so
// a second TAM with the same fault in its input stays silent.
int tam_once_vertices, tam_once_short;

struct TamEnumName {
  unsigned value;
  const char *name;
};

const TamEnumName tam_enum_names[] = {
    {GL_POINTS, "GL_POINTS"},
    {GL_LINES, "GL_LINES"},
    {GL_LINE_LOOP, "GL_LINE_LOOP"},
    {GL_LINE_STRIP, "GL_LINE_STRIP"},
    {GL_TRIANGLES, "GL_TRIANGLES"},
    {GL_TRIANGLE_STRIP, "GL_TRIANGLE_STRIP"},
    {GL_TRIANGLE_FAN, "GL_TRIANGLE_FAN"},
    {GL_QUADS, "GL_QUADS"},
    {GL_QUAD_STRIP, "GL_QUAD_STRIP"},
    {GL_POLYGON, "GL_POLYGON"},
    {GL_CULL_FACE, "GL_CULL_FACE"},
    {GL_DEPTH_TEST, "GL_DEPTH_TEST"},
    {GL_LIGHTING, "GL_LIGHTING"},
    {GL_COLOR_MATERIAL, "GL_COLOR_MATERIAL"},
    {GL_AMBIENT, "GL_AMBIENT"},
    {GL_DIFFUSE, "GL_DIFFUSE"},
    {GL_SPECULAR, "GL_SPECULAR"},
    {GL_EMISSION, "GL_EMISSION"},
    {GL_SHININESS, "GL_SHININESS"},
    {GL_AMBIENT_AND_DIFFUSE, "GL_AMBIENT_AND_DIFFUSE"},
    {GL_FRONT, "GL_FRONT"},
    {GL_BACK, "GL_BACK"},
    {GL_FRONT_AND_BACK, "GL_FRONT_AND_BACK"},
};

// A setting word: "off"/"off_always" 0, "on"/"on_always" 1, empty 1, else a
// number.
int tam_setting(const char *name) {
  const char *v = getenv(name);
  // An unset variable counts as off, unlike one that is set but empty.
  if (!v) return 0;
  if (!*v) return 1;
  if (!strcmp(v, "off") || !strcmp(v, "off_always")) return 0;
  if (!strcmp(v, "on") || !strcmp(v, "on_always")) return 1;
  // Users of the settings test for > 0, so a negative number also means off; a word atoi cannot
  // read gives 0.
  return atoi(v);
}

// Gives up one holder's reference; the last one frees text and record. The TAM and each corner
// hold their own, so an old path lives on while corners still name it.
void tam_path_release(TAM_Path *p) {
  if (p && --p->refs <= 0) {
    R_free(p->text);
    R_free(p);
  }
}

TAM_Path *tam_path_ref(TAM_Path *p) {
  if (p) p->refs++;
  return p;
}

// Reads the children's stored heights, so those must be right before the parent is computed. A
// missing child counts 0, which gives a leaf 1.
void tam_node_height(TAM_Node *n) {
  int l = n->left ? n->left->height : 0;
  int r = n->right ? n->right->height : 0;
  n->height = (l > r ? l : r) + 1;
}

// Positive when the left side, which holds the higher positions, is deeper.
int tam_balance(const TAM_Node *n) {
  return (n->left ? n->left->height : 0) - (n->right ? n->right->height : 0);
}

// Lifts the left child above n and returns it as the new subtree root, which the caller must store
// in n's place. n must have a left child. The order survives because l->right lies between l and n
// and moves to n's left.
TAM_Node *tam_rotate_right(TAM_Node *n) {
  TAM_Node *l = n->left;
  n->left = l->right;
  l->right = n;
  // n now sits below l, so its height has to be settled first.
  tam_node_height(n);
  tam_node_height(l);
  return l;
}

// Mirror of tam_rotate_right; n must have a right child.
TAM_Node *tam_rotate_left(TAM_Node *n) {
  TAM_Node *r = n->right;
  n->right = r->left;
  r->left = n;
  tam_node_height(n);
  tam_node_height(r);
  return r;
}

// Inserts pos; *found receives the vertex of equal position, or a new one.
// Lower positions go to the right, so that the walk right-node-left meets
// them in ascending order.
TAM_Node *tam_insert(TAM_Node *n, const float *pos, TAM_Vertex **found) {
  if (!n) {
    TAM_Node *node = static_cast<TAM_Node *>(R_calloc(1, sizeof(TAM_Node)));
    // The zeroed memory matters: flags without TAM_VTA_FLAG_VALID, no corners and a count of 0
    // tell tam_keep_run that the vertex is new.
    TAM_Vertex *v = static_cast<TAM_Vertex *>(R_calloc(1, sizeof(TAM_Vertex)));
    memcpy(v->pos, pos, sizeof v->pos);
    node->vertex = v;
    node->height = 1;
    *found = v;
    return node;
  }
  int c = tam_pos_compare(pos, n->vertex->pos);
  if (c == 0) {
    *found = n->vertex;
    return n;
  }
  if (c < 0)
    n->right = tam_insert(n->right, pos, found);
  else
    n->left = tam_insert(n->left, pos, found);
  // On the way back up, each level refreshes its height and rebalances. Inserting x = 1, 2, 3
  // first chains to the left and gives the node of 1 a balance of 2; a right rotation then puts 2
  // on top, with 1 on its right and 3 on its left.
  tam_node_height(n);
  int b = tam_balance(n);
  if (b > 1) {
    // A left child that leans right would leave the subtree unbalanced after a single rotation, so
    // it is turned first.
    if (tam_balance(n->left) < 0) n->left = tam_rotate_left(n->left);
    return tam_rotate_right(n);
  }
  if (b < -1) {
    if (tam_balance(n->right) > 0) n->right = tam_rotate_right(n->right);
    return tam_rotate_left(n);
  }
  return n;
}

// Frees the children before their node, and with each vertex its corners. The caller must clear
// its own root pointer.
void tam_release_tree(TAM_Node *n) {
  if (!n) return;
  tam_release_tree(n->left);
  tam_release_tree(n->right);
  TAM_Vertex *v = n->vertex;
  for (TAM_Corner *c = v->corners; c;) {
    TAM_Corner *next = c->next_of_vertex;
    // v->own is part of the vertex and goes with it. The blocks allocated by tam_keep_run count
    // their corners and are freed with the last one.
    if (c->vta != &v->own && (c->vta->flags & TAM_VTA_FLAG_PER_EDGE)) {
      if (--c->vta->refs == 0) {
        R_free(c->vta);
      } else if (c->vta->refs < 0) {
        tam_print_err("tam_release_tam_vta: attempt to free in-use attribute block\n");
      }
    }
    tam_path_release(c->path);
    R_free(c);
    c = next;
  }
  R_free(v);
  R_free(n);
}

// Zero flags mean culling on, depth testing on and lighting off, as tam_switch encodes them. The
// tree, the path and the face counts are left alone, so tam_inq_counts still answers after a
// flush.
void tam_clear_capture(TAM *tam) {
  memset(&tam->cur, 0, sizeof tam->cur);
  tam->color_material = 0;
  tam->color_material_mode = GL_AMBIENT_AND_DIFFUSE;
  tam->nvert = 0;
  tam->mode = 0;
}

void tam_trace(TAM *tam, const char *format, ...) __attribute__((format(printf, 2, 3)));
void tam_trace(TAM *, const char *format, ...) {
  // The TAM argument is not looked at, so callers may trace before they check it.
  if (tam_tst.trace_input <= 0) return;
  va_list ap;
  va_start(ap, format);
  vfprintf(stdout, format, ap);
  va_end(ap);
  fflush(stdout);
}

// One polygon's run of corners into the tree.
void tam_keep_run(TAM *tam, const TAM_Slot *slots, int n) {
  TAM_Corner *first = nullptr, *prev = nullptr;
  for (int i = 0; i < n; i++) {
    // A copy, because the per-edge flag may be added to it below.
    TAM_Slot slot = slots[i];
    TAM_Vertex *v = nullptr;
    // Balancing may change the root, so it is stored back each time. Rotations relink nodes and
    // leave the vertices in place, so v stays valid.
    tam->root = tam_insert(tam->root, slot.pos, &v);
    TAM_Corner *c = static_cast<TAM_Corner *>(R_calloc(1, sizeof(TAM_Corner)));
    c->vertex = v;
    c->path = tam_path_ref(tam->path);
    // The first corner at a vertex fills v->own, which needs no allocation and no count.
    // tam_glVertex3fv has set the valid bit in the slot, so this happens once per vertex.
    if (!(v->own.flags & TAM_VTA_FLAG_VALID)) {
      v->own = slot.vta;
      c->vta = &v->own;
    } else if (tam_vta_equal(&slot.vta, &v->own)) {
      c->vta = &v->own;
    } else {
      slot.vta.flags |= TAM_VTA_FLAG_PER_EDGE;
      TAM_Vta *shared = nullptr;
      // Another corner here may already carry these attributes. Reusing its block is what lets
      // strip growth compare attributes by pointer: red, blue, blue at one vertex gives red in
      // v->own and one block with refs 2 for both blues.
      for (TAM_Corner *o = v->corners; o; o = o->next_of_vertex) {
        if (o->vta != &v->own && tam_vta_equal(o->vta, &slot.vta)) {
          shared = o->vta;
          break;
        }
      }
      if (!shared) {
        shared = static_cast<TAM_Vta *>(R_malloc(sizeof(TAM_Vta)));
        *shared = slot.vta;
        shared->refs = 0;
      }
      shared->refs++;
      c->vta = shared;
    }
    // Pushed on the front, so the list runs from the newest corner to the oldest.
    c->next_of_vertex = v->corners;
    v->corners = c;
    v->count++;
    if (prev) prev->next = c;
    if (!first) first = c;
    prev = c;
  }
  // Closes the ring, which the strip code relies on to walk round the polygon from any corner.
  if (prev) prev->next = first;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared helpers
// ---------------------------------------------------------------------------

bool tam_ok(const TAM *tam) { return RXI_rec_is_live(tam, RX_TAG_TAM) != 0; }

// Orders by x ascending, then z ascending, then y descending: (0, 5, 0) comes before (0, 1, 0),
// and both before (0, 9, 1). A result of 0 joins corners in one vertex, and there is no tolerance
// for positions that are merely close.
int tam_pos_compare(const float *a, const float *b) {
  if (a[0] < b[0]) return -1;
  if (a[0] > b[0]) return 1;
  if (a[2] < b[2]) return -1;
  if (a[2] > b[2]) return 1;
  if (a[1] > b[1]) return -1;
  if (a[1] < b[1]) return 1;
  return 0;
}

// Compares the low 16 flag bits and leaves out refs, which is bookkeeping. Floats must match
// exactly; a NaN differs even from itself, so blocks containing one are not shared.
bool tam_vta_equal(const TAM_Vta *a, const TAM_Vta *b) {
  auto eq = [](const float *x, const float *y, int n) {
    for (int i = 0; i < n; i++)
      if (!(x[i] == y[i])) return false;
    return true;
  };
  return (a->flags & 0xffff) == (b->flags & 0xffff) && eq(a->color, b->color, 4) &&
         eq(a->normal, b->normal, 3) && eq(a->st, b->st, 2) && a->material == b->material &&
         eq(a->ambient, b->ambient, 4) && eq(a->diffuse, b->diffuse, 4) &&
         eq(a->emission, b->emission, 4) && eq(a->specular, b->specular, 4) &&
         a->shininess == b->shininess && a->texture == b->texture && a->detail == b->detail;
}

// fn may change vertices but must not insert or free nodes, since the recursion still holds them.
void tam_walk(TAM_Node *node, TAM_VisitFn fn, TAM *tam) {
  if (!node) return;
  tam_walk(node->right, fn, tam);
  fn(node->vertex, tam);
  tam_walk(node->left, fn, tam);
}

void tam_print(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  vfprintf(stdout, format, ap);
  va_end(ap);
}

void tam_print_err(const char *format, ...) {
  // Pushes out pending stdout text first, so an error appears after what was printed before it.
  fflush(stdout);
  va_list ap;
  va_start(ap, format);
  vfprintf(stderr, format, ap);
  va_end(ap);
}

const char *tam_enum_name(unsigned value) {
  for (const TamEnumName &e : tam_enum_names)
    if (e.value == value) return e.name;
  // Unknown values share this one buffer, so the text lasts until the next unknown value is named.
  // 4660 gives "0x1234".
  static char text[32];
  snprintf(text, sizeof text, "0x%x", value);
  return text;
}

// ---------------------------------------------------------------------------
// Life cycle
// ---------------------------------------------------------------------------

int tam_init_tst_controls() {
  // Each call reads the environment afresh. The read mark set at the end keeps tam_create from
  // doing it again.
  tam_tst.polygon_path = tam_setting("TAM_TST_POLYGON_PATH");
  tam_tst.print_faces = tam_setting("TAM_TST_PRINT_FACES");
  tam_tst.print_nodes = tam_setting("TAM_TST_PRINT_NODES");
  tam_tst.print_summary = tam_setting("TAM_TST_PRINT_SUMMARY");
  tam_tst.trace_input = tam_setting("TAM_TST_TRACE_INPUT");
  tam_tst.trace_output = tam_setting("TAM_TST_TRACE_OUTPUT");
  tam_tst.trace_stop_reasons = tam_setting("TAM_TST_TRACE_STOP_REASONS");
  tam_tst.read = 1;
  return 0;
}

TAM *tam_create() {
  if (!tam_tst.read) tam_init_tst_controls();
  TAM *tam = static_cast<TAM *>(R_calloc(1, sizeof(TAM)));
  // The tag goes in before registration; tam_ok later asks the registry for the same tag.
  tam->tag = RX_TAG_TAM;
  int id = 0;
  RX_id_next(&id);
  tam->id = uint32_t(id);
  RXI_rec_register(tam);
  tam_clear_capture(tam);
  tam_trace(tam, "tam = tam_create() ;\n");
  return tam;
}

int tam_reset(TAM *tam) {
  if (!tam_ok(tam)) return -1;
  tam_release_tree(tam->root);
  tam->root = nullptr;
  // The corners' references went with the tree; this one is the TAM's own.
  tam_path_release(tam->path);
  tam->path = nullptr;
  tam_clear_capture(tam);
  return 0;
}

int tam_free(TAM *tam) {
  // The reset doubles as the liveness check and releases what the TAM owns before the record
  // itself goes.
  if (tam_reset(tam) != 0) return -1;
  tam_trace(tam, "tam_free(tam) ;\n");
  RXI_rec_unregister(tam);
  tam->tag = 0;
  R_free(tam);
  return 0;
}

int tam_flush_mesh(TAM *tam) {
  if (!tam_ok(tam)) return -1;
  tam_trace(tam, "tam_flush_mesh(tam) ;\n");
  // Generation reads the tree, so the reset must come after it. The capture is emptied whatever rc
  // says.
  int rc = tam_generate(tam);
  if (tam_reset(tam) != 0) return -1;
  return rc;
}

// Reports the last generation. faces counts triangles, so a quad adds 2. A null pointer skips that
// count.
int tam_inq_counts(TAM *tam, int *faces, int *meshes, int *independent) {
  if (!tam_ok(tam)) return -1;
  if (faces) *faces = tam->faces;
  if (meshes) *meshes = tam->meshes;
  if (independent) *independent = tam->independent;
  return 0;
}

int tam_polygon_path(TAM *tam, const char *path) {
  tam_trace(tam, "tam_polygon_path(tam, \"%s\") ;\n", path ? path : "");
  // Paths are kept only when TAM_TST_POLYGON_PATH is on; otherwise the call succeeds without
  // effect.
  if (tam_tst.polygon_path <= 0 || !tam_ok(tam)) return 0;
  tam_path_release(tam->path);
  tam->path = nullptr;
  if (path) {
    TAM_Path *p = static_cast<TAM_Path *>(R_malloc(sizeof(TAM_Path)));
    // This first reference is the TAM's; each corner captured later adds its own.
    p->refs = 1;
    size_t n = strlen(path);
    p->text = static_cast<char *>(R_malloc(n + 1));
    memcpy(p->text, path, n + 1);
    tam->path = p;
  }
  return 0;
}

int tam_subobject_open(TAM *tam, const char *name) {
  tam_trace(tam, "tam_subobject_open(tam, \"%s\") ;\n", name ? name : "");
  return 0;
}

int tam_subobject_close(TAM *tam, const char *name) {
  tam_trace(tam, "tam_subobject_close(tam, \"%s\") ;\n", name ? name : "");
  return 0;
}

// ---------------------------------------------------------------------------
// Capture
// ---------------------------------------------------------------------------

void tam_glBegin(TAM *tam, unsigned mode) {
  // A null TAM means immediate drawing, so the call goes to GL unchanged. The other capture calls
  // follow the same rule.
  if (!tam) {
    glBegin(mode);
    return;
  }
  if (!tam_ok(tam)) return;
  tam_trace(tam, "glBegin(%s) ;\n", tam_enum_name(mode));
  if (mode == GL_TRIANGLES || mode == GL_QUADS || mode == GL_POLYGON) {
    tam->mode = mode;
  } else {
    tam_print_err("tam_glBegin: mode not supported by tam: %s\n", tam_enum_name(mode));
    tam->mode = 0;
  }
  // Drops slots left by a polygon that was never ended.
  tam->nvert = 0;
}

void tam_glVertex3fv(TAM *tam, const float *v) {
  if (!tam) {
    glVertex3fv(v);
    return;
  }
  if (!tam_ok(tam) || !v) return;
  tam_trace(tam, "    glVertex3fv( array3( %f, %f, %f )) ;\n", double(v[0]), double(v[1]),
            double(v[2]));
  // A polygon holds at most four corners; further vertices are refused and the first four stay.
  if (tam->nvert >= 4) {
    if (!tam_once_vertices) {
      tam_once_vertices = 1;
      tam_print_err("tam_glVertex3fv: number of vertices in input polygon exceeds maximum of %d\n",
                    4);
    }
    return;
  }
  TAM_Slot *s = &tam->slot[tam->nvert++];
  memcpy(s->pos, v, sizeof s->pos);
  // The vertex takes the attributes as they stand now, so a later colour or normal call affects
  // only the vertices after it.
  s->vta = tam->cur;
  s->vta.flags = (s->vta.flags | TAM_VTA_FLAG_VALID) & ~TAM_VTA_FLAG_PER_EDGE;
  s->vta.refs = 0;
}

void tam_glEnd(TAM *tam) {
  if (!tam) {
    glEnd();
    return;
  }
  if (!tam_ok(tam)) return;
  tam_trace(tam, "glEnd() ;\n");
  int n = tam->nvert;
  // Cleared before the length test, so that a rejected polygon leaves nothing behind.
  tam->nvert = 0;
  if (n < 3) {
    if (!tam_once_short) {
      tam_once_short = 1;
      tam_print_err("tam_glEnd: must have at least 3 vertices\n");
    }
    return;
  }
  int size = tam->mode == GL_TRIANGLES ? 3 : tam->mode == GL_QUADS ? 4 : n;
  // Corners that do not fill a run are dropped: four slots under GL_TRIANGLES keep run 0 only,
  // since 3 + 3 is past 4, and three slots under GL_QUADS keep nothing.
  for (int run = 0; run + size <= n; run += size) tam_keep_run(tam, tam->slot + run, size);
}

void tam_glColor4fv(TAM *tam, const float *rgba) {
  if (!tam) {
    glColor4fv(rgba);
    return;
  }
  if (!tam_ok(tam) || !rgba) return;
  tam_trace(tam, "glColor4fv( array4( %f, %f, %f, %f )) ;\n", double(rgba[0]), double(rgba[1]),
            double(rgba[2]), double(rgba[3]));
  memcpy(tam->cur.color, rgba, sizeof tam->cur.color);
  tam->cur.flags |= TAM_VTA_FLAG_COLOR_PRESENT;
  if (!tam->color_material) return;
  // The colour now overrides material values, so a bound material no longer describes the block.
  // With null here the generator sends the single values instead.
  tam->cur.material = nullptr;
  switch (tam->color_material_mode) {
    case GL_AMBIENT: memcpy(tam->cur.ambient, rgba, 16); break;
    case GL_DIFFUSE: memcpy(tam->cur.diffuse, rgba, 16); break;
    case GL_SPECULAR: memcpy(tam->cur.specular, rgba, 16); break;
    case GL_EMISSION: memcpy(tam->cur.emission, rgba, 16); break;
    // tam_clear_capture selects this mode, so both receive the colour. The 16 bytes are four
    // floats.
    case GL_AMBIENT_AND_DIFFUSE:
      memcpy(tam->cur.ambient, rgba, 16);
      memcpy(tam->cur.diffuse, rgba, 16);
      break;
    default: break;
  }
}

void tam_glColor3fv(TAM *tam, const float *rgb) {
  if (!rgb) return;
  const float rgba[4] = {rgb[0], rgb[1], rgb[2], 1.0f};
  tam_glColor4fv(tam, rgba);
}

void tam_glNormal3fv(TAM *tam, const float *n) {
  if (!tam) {
    glNormal3fv(n);
    return;
  }
  if (!tam_ok(tam) || !n) return;
  tam_trace(tam, "glNormal3fv( array3( %f, %f, %f )) ;\n", double(n[0]), double(n[1]),
            double(n[2]));
  memcpy(tam->cur.normal, n, sizeof tam->cur.normal);
  // The generator skips the normal of a block without this bit.
  tam->cur.flags |= TAM_VTA_FLAG_NORMAL_PRESENT;
}

void tam_glTexCoord2fv(TAM *tam, const float *st) {
  if (!tam) {
    glTexCoord2fv(st);
    return;
  }
  if (!tam_ok(tam) || !st) return;
  tam_trace(tam, "glTexCoord2fv( array2( %f, %f )) ;\n", double(st[0]), double(st[1]));
  // No flag marks texture coordinates; the generator considers them when the block has a texture.
  memcpy(tam->cur.st, st, sizeof tam->cur.st);
}

void tam_glMaterialfv(TAM *tam, unsigned face, unsigned pname, const float *values) {
  if (!tam) {
    glMaterialfv(face, pname, values);
    return;
  }
  if (!tam_ok(tam) || !values) return;
  tam_trace(tam, "glMaterialfv(%s, %s, ...) ;\n", tam_enum_name(face), tam_enum_name(pname));
  switch (pname) {
    case GL_AMBIENT: memcpy(tam->cur.ambient, values, 16); break;
    case GL_DIFFUSE: memcpy(tam->cur.diffuse, values, 16); break;
    case GL_SPECULAR: memcpy(tam->cur.specular, values, 16); break;
    case GL_EMISSION: memcpy(tam->cur.emission, values, 16); break;
    case GL_AMBIENT_AND_DIFFUSE:
      memcpy(tam->cur.ambient, values, 16);
      memcpy(tam->cur.diffuse, values, 16);
      break;
    // One element of values is enough here, against four for the colours.
    case GL_SHININESS: tam->cur.shininess = values[0]; break;
    default: break;
  }
}

void tam_glMaterialf(TAM *tam, unsigned face, unsigned pname, float value) {
  if (!tam) {
    glMaterialf(face, pname, value);
    return;
  }
  if (!tam_ok(tam)) return;
  tam_trace(tam, "glMaterialf(%s, %s, %f) ;\n", tam_enum_name(face), tam_enum_name(pname),
            double(value));
  if (pname == GL_SHININESS) tam->cur.shininess = value;
}

int tam_RX_mtl_set_current(TAM *tam, RX_Mtl *mtl) {
  if (!tam) return RX_mtl_set_current(mtl);
  if (!tam_ok(tam)) return -1;
  tam_trace(tam, "RX_mtl_set_current(%p) ;\n", static_cast<void *>(mtl));
  // The bare pointer is kept and no reference is taken, so the material must stay alive until the
  // flush.
  tam->cur.material = mtl;
  if (mtl) {
    // The values are copied as well, so a later colour-material change starts from them: ambient
    // and diffuse are replaced while emission, specular and shininess stay.
    RX_mtl_inq_ambient(mtl, tam->cur.ambient);
    RX_mtl_inq_diffuse(mtl, tam->cur.diffuse);
    RX_mtl_inq_emission(mtl, tam->cur.emission);
    RX_mtl_inq_specular(mtl, tam->cur.specular);
    RX_mtl_inq_shininess(mtl, &tam->cur.shininess);
  }
  return 0;
}

int tam_RX_txr_set_current(TAM *tam, RX_Txr *txr) {
  if (!tam) return RX_txr_set_current(txr);
  if (!tam_ok(tam)) return -1;
  tam_trace(tam, "RX_txr_set_current(%p) ;\n", static_cast<void *>(txr));
  int valid = 0;
  RX_txr_inq_valid(txr, &valid);
  if (valid) tam->cur.texture = txr;
  return 0;
}

int tam_RX_txr_set_current_with_detail(TAM *tam, RX_Txr *txr, RX_Txr *detail) {
  if (!tam) return RX_txr_set_current_with_detail(txr, detail);
  if (!tam_ok(tam)) return -1;
  tam_trace(tam, "RX_txr_set_current_with_detail(%p, %p) ;\n", static_cast<void *>(txr),
            static_cast<void *>(detail));
  int a = 0, b = 0;
  RX_txr_inq_valid(txr, &a);
  RX_txr_inq_valid(detail, &b);
  // Both must be valid; otherwise the pair in force before is kept whole.
  if (a && b) {
    tam->cur.texture = txr;
    tam->cur.detail = detail;
  }
  return 0;
}

namespace {

void tam_switch(TAM *tam, unsigned cap, bool enable) {
  uint32_t bit = 0;
  bool set_when_enabled = false;
  switch (cap) {
    case GL_CULL_FACE: bit = TAM_VTA_FLAG_CULL_FACE_OFF; break;
    case GL_DEPTH_TEST: bit = TAM_VTA_FLAG_DEPTH_TESTING_OFF; break;
    case GL_LIGHTING:
      bit = TAM_VTA_FLAG_ENABLED_LIGHTING;
      set_when_enabled = true;
      break;
    // This steers how tam_glColor4fv records and is not a vertex attribute, so it has no flag bit.
    case GL_COLOR_MATERIAL: tam->color_material = enable ? 1 : 0; return;
    default: return;
  }
  // Culling and depth testing have bits for the off state, lighting for the on state. Disabling
  // GL_CULL_FACE compares false with false and sets its bit; enabling GL_LIGHTING compares true
  // with true and sets its bit; a mismatch clears.
  if (enable == set_when_enabled)
    tam->cur.flags |= bit;
  else
    tam->cur.flags &= ~bit;
}

}  // namespace

void tam_glEnable(TAM *tam, unsigned cap) {
  if (!tam) {
    glEnable(cap);
    return;
  }
  if (!tam_ok(tam)) return;
  tam_trace(tam, "glEnable(%s) ;\n", tam_enum_name(cap));
  tam_switch(tam, cap, true);
}

void tam_glDisable(TAM *tam, unsigned cap) {
  if (!tam) {
    glDisable(cap);
    return;
  }
  if (!tam_ok(tam)) return;
  tam_trace(tam, "glDisable(%s) ;\n", tam_enum_name(cap));
  tam_switch(tam, cap, false);
}

// ---------------------------------------------------------------------------
// Pass-through calls
// ---------------------------------------------------------------------------

void tam_glBlendFunc(TAM *tam, unsigned s, unsigned d) {
  // Takes effect now, while captured polygons wait for the flush. If they must be drawn under the
  // old setting, flush first; the same holds for the calls below.
  tam_trace(tam, "glBlendFunc(0x%x, 0x%x) ;\n", s, d);
  glBlendFunc(s, d);
}
void tam_glCallList(TAM *tam, unsigned list) {
  tam_trace(tam, "glCallList(%u) ;\n", list);
  glCallList(list);
}
void tam_glColorMask(TAM *tam, unsigned char r, unsigned char g, unsigned char b,
                     unsigned char a) {
  tam_trace(tam, "glColorMask(%d, %d, %d, %d) ;\n", r, g, b, a);
  glColorMask(r, g, b, a);
}
void tam_glDepthMask(TAM *tam, unsigned char flag) {
  tam_trace(tam, "glDepthMask(%d) ;\n", flag);
  glDepthMask(flag);
}
void tam_glLineWidth(TAM *tam, float width) {
  tam_trace(tam, "glLineWidth(%f) ;\n", double(width));
  glLineWidth(width);
}
void tam_glMultMatrixf(TAM *tam, const float *m) {
  tam_trace(tam, "glMultMatrixf(...) ;\n");
  // Captured positions are not transformed here; they are drawn under the matrix current at the
  // flush.
  glMultMatrixf(m);
}
void tam_glPolygonMode(TAM *tam, unsigned face, unsigned mode) {
  tam_trace(tam, "glPolygonMode(%s, 0x%x) ;\n", tam_enum_name(face), mode);
  glPolygonMode(face, mode);
}
void tam_glPopMatrix(TAM *tam) {
  tam_trace(tam, "glPopMatrix() ;\n");
  glPopMatrix();
}
void tam_glPushMatrix(TAM *tam) {
  tam_trace(tam, "glPushMatrix() ;\n");
  glPushMatrix();
}
void tam_glStencilFunc(TAM *tam, unsigned func, int ref, unsigned mask) {
  tam_trace(tam, "glStencilFunc(0x%x, %d, 0x%x) ;\n", func, ref, mask);
  glStencilFunc(func, ref, mask);
}
void tam_glStencilOp(TAM *tam, unsigned fail, unsigned zfail, unsigned zpass) {
  tam_trace(tam, "glStencilOp(0x%x, 0x%x, 0x%x) ;\n", fail, zfail, zpass);
  glStencilOp(fail, zfail, zpass);
}
