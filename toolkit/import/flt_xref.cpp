// Instances, external references, degrees of freedom, comment records and
// the loader's named records (GEC).

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "flt_gl.h"
#include "flt_local.h"
#include "rx_math_public.h"
#include "rx_rec_local.h"

namespace {

// Turns instance, external-reference and comment records into definitions and text, working on the
// shared mgl state: current file, peeked opcode and placement. mgl_xref_process reads the peeked
// record and hands it to a handler; instances are kept by number and copied per reference, while
// external files are found on a search path, imported recursively and remembered by real path.
// Handlers that alter mgl.place put it back, so later siblings are unaffected. An independent
// linked list of named records closes the code.
constexpr int MGL_EXTREF_DEPTH_MAX = 16;
// Once this many files are remembered, further ones still import but are read again at each
// reference.
constexpr int MGL_XREF_FILES_MAX = 256;
constexpr int MGL_COMMENT_MAX = 65535;

// Splits the accumulated matrix into scale, angles and position and sets them on the definition.
// With place_on clear, the definition keeps the transform it has.
void place_definition(RX_OBD *d) {
  if (!d || !mgl.place_on) return;
  float scale[3], angles[3], pos[3];
  RX_mat4_decompose(mgl.place, scale, angles, pos);
  RX_obd_set_position(d, pos[0], pos[1], pos[2]);
  RX_obd_set_rotation(d, angles[0], angles[1], angles[2]);
  RX_obd_set_scale(d, scale[0], scale[1], scale[2]);
}

// The result points into an array that instance_def reallocates, so it must not be held across the
// reading of further records.
MglInstanceDef *find_instance(int number) {
  for (int i = 0; i < mgl.instance_count; i++)
    if (mgl.instances[i].number == number) return &mgl.instances[i];
  return nullptr;
}

// An instance definition: its subtree becomes a root definition of its own
// that every reference copies.
int instance_def(const FLT_Rec *rec) {
  int number = flt_i16(rec, 6);
  // Peeks the opcode after this record into mgl.op; a push there means the definition has a
  // subtree.
  mgl_get_rec_op(mgl.file);
  if (find_instance(number)) {
    mgl_warn("%s: instance definition %d given twice -- first kept\n", mgl.file->path, number);
    // The duplicate's subtree must still be passed over, or its records would be read as siblings
    // of the definition.
    return mgl.op == FLT_OP_PUSH ? mgl_discard_inferiors(mgl.file) : 0;
  }
  // Pending polygons belong to what was being built before, so they go out before a new definition
  // is opened.
  mgl_poly_flush();
  char name[RX_NAME_SIZE];
  // The mask keeps the printed number non-negative: 5 gives "__mgl_instance_005", -1 gives
  // "__mgl_instance_65535". Lookup uses the signed number, not this name.
  snprintf(name, sizeof name, "%smgl_%s_%3.3d", "__", "instance", number & 0xffff);
  RX_OBD *d = RXI_obd_open_new();
  RX_obd_set_name(d, name);
  float place[16], world[16];
  memcpy(place, mgl.place, sizeof place);
  memcpy(world, mgl.world, sizeof world);
  int place_on = mgl.place_on;
  // Elements 0, 5, 10 and 15 are the diagonal, so the subtree starts from identity. The placement
  // at the point of definition must not leak into it, because each reference applies its own.
  for (int i = 0; i < 16; i++) mgl.place[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  mgl.place_on = 0;
  RX_Geo *surface = mgl.surface;
  mgl.surface = nullptr;  // faces of instances come with their references
  int rc = mgl.op == FLT_OP_PUSH ? mgl_glo_list_process() : 0;
  // Surface, matrices and place_on are restored before rc is tested, so a failed subtree leaves
  // the caller's state intact too.
  mgl.surface = surface;
  memcpy(mgl.place, place, sizeof place);
  memcpy(mgl.world, world, sizeof world);
  mgl.place_on = place_on;
  mgl_def_close(d);
  if (rc != 0) {
    RX_obd_free(d);
    return -1;
  }
  RX_obd_update(d);
  // The count is read only now, after the subtree, because nested definitions may have appended
  // entries of their own.
  mgl.instances = static_cast<MglInstanceDef *>(
      R_realloc(mgl.instances, size_t(mgl.instance_count + 1) * sizeof(MglInstanceDef)));
  mgl.instances[mgl.instance_count++] = MglInstanceDef{number, d};
  return 0;
}

// Only a definition already read can be found, so a reference that precedes its definition is
// ignored with a warning. Returning 0 lets the import go on.
int instance_ref(const FLT_Rec *rec) {
  int number = flt_i16(rec, 6);
  MglInstanceDef *def = find_instance(number);
  RX_OBD *open = static_cast<RX_OBD *>(RXI_obd_inq_open(1));
  if (!def || !open) {
    mgl_warn("%s: instance reference to undefined instance %d -- ignored\n", mgl.file->path,
             number);
    return 0;
  }
  RX_OBD *copy = nullptr;
  if (RX_obd_copy(def->definition, &copy) != 0 || !copy) return 0;
  place_definition(copy);
  RX_obd_attach_child(open, copy);
  return 0;
}

// Files read through external references during one top-level import:
// each file gets one definition, later references attach copies of it.
struct XrefFile {
  // Owned by the table; mgl_xref_forget frees it.
  char *path;  // real path
  RX_OBD *definition;
  // Id of the definition when remembered, used to tell it from a later record at the same address.
  uint32_t id;
};

XrefFile xref_files[MGL_XREF_FILES_MAX];
int xref_file_count;
// The files being read now, outermost first (real paths).
char *xref_chain[MGL_EXTREF_DEPTH_MAX + 3];
// Entry 0 is the top file's path, owned by the chain; entries above it borrow the path held by the
// external_ref call that pushed them.
int xref_chain_count;

// Returns an R_malloc copy, so callers release it with R_free, whereas the buffer from realpath
// needs plain free. If the path can't be resolved, its text is copied unchanged and later
// comparisons are on that text.
char *real_path(const char *path) {
  char *r = realpath(path, nullptr);
  if (r) {
    size_t n = strlen(r);
    char *copy = static_cast<char *>(R_malloc(n + 1));
    memcpy(copy, r, n + 1);
    free(r);
    return copy;
  }
  size_t n = strlen(path);
  char *copy = static_cast<char *>(R_malloc(n + 1));
  memcpy(copy, path, n + 1);
  return copy;
}

RX_OBD *xref_known(const char *path) {
  for (int i = 0; i < xref_file_count; i++)
    if (!strcmp(xref_files[i].path, path)) {
      RX_OBD *d = xref_files[i].definition;
      // The definition may have been freed since. It must be live and carry the remembered id;
      // otherwise the caller gets null and reads the file again.
      return d && RXI_rec_is_live(d, RX_TAG_OBD) && d->id == xref_files[i].id ? d : nullptr;
    }
  return nullptr;
}

void xref_remember(const char *path, RX_OBD *d) {
  // An entry for this path is refreshed in place, which replaces a definition that is gone or was
  // read anew.
  for (int i = 0; i < xref_file_count; i++)
    if (!strcmp(xref_files[i].path, path)) {
      xref_files[i].definition = d;
      xref_files[i].id = d->id;
      return;
    }
  if (xref_file_count >= MGL_XREF_FILES_MAX) return;
  size_t n = strlen(path);
  char *copy = static_cast<char *>(R_malloc(n + 1));
  memcpy(copy, path, n + 1);
  xref_files[xref_file_count++] = XrefFile{copy, d, d->id};
}

// The records that may follow a reference: its long name, comments and
// the matrix that places it (file axes, converted).
void xref_trailer(float *matrix, int *have_matrix) {
  FLT_File *f = mgl.file;
  *have_matrix = 0;
  for (;;) {
    // Only peeks, so the first record that is none of the three kinds stays unread for the
    // caller's loop.
    int op = mgl_get_rec_op(f);
    if (op == FLT_OP_COMMENT) {
      char *text = nullptr;
      // Consumes the whole run of comments; the text is dropped here.
      mgl_read_comments(&text);
      R_free(text);
      continue;
    }
    if (op != FLT_OP_LONG_ID && op != FLT_OP_MATRIX) return;
    FLT_Rec r;
    if (mgl_file_next_record(f, &r) < 0) return;
    // A long name is read merely to step over it.
    if (op != FLT_OP_MATRIX) continue;
    float m[16];
    bool ok = true;
    for (int i = 0; i < 16; i++) {
      m[i] = flt_f32(&r, 4 + i * 4);
      ok = ok && std::isfinite(m[i]);
    }
    if (!ok) {
      mgl_warn("%s: invalid/inf floating value in matrix -- ignored\n", f->path);
      continue;
    }
    // With several matrices the last finite one wins; one with a NaN or infinity leaves the
    // earlier result standing.
    mgl_mat_from_file(m, matrix);
    *have_matrix = 1;
  }
}

int external_ref(const FLT_Rec *rec) {
  char file[201];
  flt_text(rec, 4, 200, file);
  float matrix[16];
  int have_matrix = 0;
  // Runs before any early return, so the records belonging to the reference are consumed even when
  // it is then ignored.
  xref_trailer(matrix, &have_matrix);
  char *node = strchr(file, '<');  // "file<node>": the whole file is read
  if (node) *node = '\0';
  if (!file[0]) return 0;
  if (mgl.set.extref_suppress_calls) return 0;
  if (mgl.ext_depth >= MGL_EXTREF_DEPTH_MAX) {
    mgl_warn("%s: external references nest deeper than %d -- %s ignored\n", mgl.file->path,
             MGL_EXTREF_DEPTH_MAX, file);
    return 0;
  }
  R_sys_setenv_value("RX_PATH_MODEL_DIR_CUR", mgl.model_dir);
  char spec[512];
  snprintf(spec, sizeof spec,
           "{$RX_PATH_MODEL_DIR_CUR,$RX_PATH_MODEL_DIR_TOP,$RX_ROOT/flt,$RX_ROOT/rxm,.}/%s", file);
  char found[MGL_PATH_SIZE];
  EFS_OPTIONS options{EFS_OPT_EXISTING | EFS_OPT_FIRST | EFS_OPT_DROP_UNDEFINED, nullptr, nullptr,
                      nullptr};
  int n = efs_expand_to_buffer(&options, spec, found, sizeof found);
  // Second try, made only when the search list gave nothing and the variable is set.
  if (n <= 0 && getenv("RX_PATH_MODELS")) {
    snprintf(spec, sizeof spec, "$RX_PATH_MODELS/%s", file);
    n = efs_expand_to_buffer(&options, spec, found, sizeof found);
  }
  if (n <= 0) {
    mgl_warn("%s: external reference %s not found\n", mgl.file->path, file);
    return 0;
  }
  // Owned by this call until the R_free near its end; the chain only borrows it during the nested
  // import.
  char *real = real_path(found);
  // A file that is being read up the chain would nest without end.
  char *self = real_path(mgl.file->path);
  // Catches a file naming itself as well as longer loops: if a reads b and b refers to a, the
  // chain is a, b and the match is at entry 0.
  bool cycle = !strcmp(self, real);
  for (int i = 0; i < xref_chain_count && !cycle; i++) cycle = !strcmp(xref_chain[i], real);
  // The top file heads the chain while its references are read.
  bool root = xref_chain_count == 0;
  if (root) xref_chain[xref_chain_count++] = self;
  else R_free(self);
  if (cycle) {
    if (root) R_free(xref_chain[--xref_chain_count]);
    mgl_warn("%s: external reference %s names a file that is being read -- skipped\n",
             mgl.file->path, file);
    R_free(real);
    return 0;
  }
  mgl_poly_flush();
  float place[16];
  memcpy(place, mgl.place, sizeof place);
  int place_on = mgl.place_on;
  RX_OBD *open = static_cast<RX_OBD *>(RXI_obd_inq_open(1));
  RX_OBD *made = nullptr;
  // References are definitions of their own unless forced straight into
  // the referencing one (and not forced back).
  bool direct = mgl.set.extref_force_direct && !mgl.set.extref_force_object && open;
  // Ignoring previous files and direct mode both force a fresh read: direct mode builds into the
  // open definition, so there is no separate one to copy.
  RX_OBD *known = mgl.set.extref_ignore_previous || direct ? nullptr : xref_known(real);
  if (known && open) {
    // One definition per file: a second reference attaches a copy.
    if (RX_obd_copy(known, &made) == 0 && made) RX_obd_attach_child(open, made);
  } else {
    RX_ImportRequest sub = *mgl.request;
    char base[RX_NAME_SIZE];
    if (R_path_base_name(found, sizeof base, base, nullptr) != 0) snprintf(base, sizeof base, "ext");
    sub.file = found;
    sub.name = base;
    // The request is copied from the parent, so its geometry switch and placement are neutralised
    // here rather than passed down to the nested file.
    sub.geometry = RX_CTL_OFF;
    for (int i = 0; i < 3; i++) {
      sub.attitude[i] = sub.position[i] = 0.0f;
      sub.scale[i] = 1.0f;
    }
    RX_ImportStatus status{int32_t(sizeof(RX_ImportStatus)), 0, nullptr};
    xref_chain[xref_chain_count++] = real;
    if (direct) {
      mgl_direct.on = 1;
      memcpy(mgl_direct.place, mgl.place, sizeof mgl_direct.place);
      mgl_direct.place_on = mgl.place_on;
      if (have_matrix) {
        // The product overwrites the second operand, so mgl_mat_mult has to allow its output to
        // alias an input.
        mgl_mat_mult(matrix, mgl_direct.place, mgl_direct.place);
        mgl_direct.place_on = 1;
      }
    }
    // A depth above zero also stops mgl_xref_forget from emptying the table while outer files
    // still use it.
    mgl.ext_depth++;
    int rc = mgl_import_file(&sub, &status);
    mgl.ext_depth--;
    // Pops without freeing, since real is still needed as the key for xref_remember.
    xref_chain_count--;
    memcpy(mgl.place, place, sizeof place);
    mgl.place_on = place_on;
    // A failed nested import leaves made null; the reference is dropped and the outer file
    // continues.
    if (rc == 0 && status.definition) {
      made = static_cast<RX_OBD *>(status.definition);
      xref_remember(real, made);
    }
  }
  R_free(real);
  if (root) R_free(xref_chain[--xref_chain_count]);
  if (made) {
    if (have_matrix) {
      // The reference's own matrix is combined with the current placement just for
      // place_definition, and the saved values return right after.
      mgl_mat_mult(matrix, mgl.place, mgl.place);
      mgl.place_on = 1;
    }
    place_definition(made);
    memcpy(mgl.place, place, sizeof place);
    mgl.place_on = place_on;
  }
  return 0;
}

}  // namespace

// Frees the remembered paths, not the definitions, and does nothing inside a nested import.
void mgl_xref_forget() {
  if (mgl.ext_depth > 0) return;
  for (int i = 0; i < xref_file_count; i++) R_free(xref_files[i].path);
  xref_file_count = 0;
}

// Expects mgl.op to hold the peeked opcode. Anything but the two instance opcodes is treated as an
// external reference, so callers must dispatch only those kinds here.
int mgl_xref_process() {
  FLT_Rec rec;
  int op = mgl.op;
  if (mgl_file_next_record(mgl.file, &rec) < 0) return -1;
  switch (op) {
    case FLT_OP_INSTANCE_DEF: return instance_def(&rec);
    case FLT_OP_INSTANCE_REF: return instance_ref(&rec);
    default: return external_ref(&rec);
  }
}

// ---------------------------------------------------------------------------
// Degrees of freedom as directive text
// ---------------------------------------------------------------------------

char *mgl_dof_text(const FLT_Rec *rec) {
  // NaN and infinity become 0, so the directive text holds plain numbers only.
  auto d = [rec](int off) {
    double v = flt_f64(rec, off);
    return std::isfinite(v) ? v : 0.0;
  };
  // Each range is min, max, current, increment; z, y, x translations, then
  // pitch, roll, yaw.
  uint32_t flags = flt_u32(rec, 376);
  // Flags run from the top bit down in printed order: 0xA0000000 gives poslim=(1,0,1).
  auto lim = [flags](uint32_t bit) { return (flags & bit) != 0 ? 1 : 0; };
  // The caller owns the text. The 39 values take at most 13 characters each in %g form, so 2048
  // bytes hold them with the fixed text.
  char *text = static_cast<char *>(R_malloc(2048));
  // Translations and scales stand z, y, x; rotations pitch, roll, yaw; the
  // limit keys come after the ranges they switch.
  snprintf(text, 2048,
           "#dof_articulate pos=(%g,%g,%g) posmin=(%g,%g,%g) posmax=(%g,%g,%g) "
           "posinit=(%g,%g,%g) posinc=(%g,%g,%g) rotx_minmax=(%g,%g) roty_minmax=(%g,%g) "
           "rotz_minmax=(%g,%g) rotinit=(%g,%g,%g) rotinc=(%g,%g,%g) scalemin=(%g,%g,%g) "
           "scalemax=(%g,%g,%g) scaleinit=(%g,%g,%g) scaleinc=(%g,%g,%g) poslim=(%d,%d,%d) "
           "rotlim=(%d,%d,%d) scalelim=(%d,%d,%d)",
           d(16), d(24), d(32), d(152), d(120), d(88), d(160), d(128), d(96), d(168), d(136),
           d(104), d(176), d(144), d(112), d(184), d(192), d(216), d(224), d(248), d(256), d(200),
           d(232), d(264), d(208), d(240), d(272), d(344), d(312), d(280), d(352), d(320), d(288),
           d(360), d(328), d(296), d(368), d(336), d(304), lim(0x80000000u), lim(0x40000000u),
           lim(0x20000000u), lim(0x10000000u), lim(0x08000000u), lim(0x04000000u),
           lim(0x02000000u), lim(0x01000000u), lim(0x00800000u));
  return text;
}

// ---------------------------------------------------------------------------
// Comments
// ---------------------------------------------------------------------------

int mgl_read_comments(char **text) {
  // Appends the directives of a run of comment records to *text, which must be null or an R_malloc
  // string. Returns 0 once one record was read, even if none was a directive and *text is still
  // null; -1 if none could be read.
  int read = 0;
  while (mgl.op == FLT_OP_COMMENT) {
    FLT_Rec r;
    if (mgl_file_next_record(mgl.file, &r) < 0) {
      // A broken comment ends the file: every reader's loop over the
      // records that follow a record stops there, none reads it again.
      mgl.file->pos = mgl.file->size;
      mgl.op = 0;
      break;
    }
    int n = r.length - 4;
    if (n > MGL_COMMENT_MAX) n = MGL_COMMENT_MAX;
    char *piece = static_cast<char *>(R_malloc(size_t(n) + 1));
    flt_text(&r, 4, n, piece);
    size_t len = strlen(piece);
    while (len > 0 && (piece[len - 1] == ' ' || piece[len - 1] == '\t' ||
                       piece[len - 1] == '\n' || piece[len - 1] == '\r'))
      piece[--len] = '\0';
    read++;
    // Text that is no directive ("#" and a further character after the
    // leading blanks) is the modeller's own: listed, never parsed.
    const char *lead = piece;
    while (*lead == ' ' || *lead == '\t' || *lead == '\n' || *lead == '\r') lead++;
    // Trailing blanks are already cut, so "#  " has become a lone "#" and is not kept, while "#
    // note" is.
    if (lead[0] != '#' || !lead[1]) {
      if (len > 0 && mgl.request &&
          (mgl.request->verbose == RX_CTL_ON || mgl.request->verbose == RX_CTL_ON_ALWAYS))
        mgl_info("%s: %s\n", mgl.file->path, piece);
      R_free(piece);
      // The loop tests mgl.op, so the next opcode must be peeked on this path too; otherwise a
      // record of another kind would be taken for a comment.
      mgl_get_rec_op(mgl.file);
      continue;
    }
    // Room for the old text, a newline, the piece and the terminator: "#a" plus "#bc" needs 2 + 3
    // + 2 = 7 bytes.
    size_t have = *text ? strlen(*text) : 0;
    *text = static_cast<char *>(R_realloc(*text, have + len + 2));
    if (have) (*text)[have++] = '\n';
    memcpy(*text + have, piece, len + 1);
    R_free(piece);
    mgl_get_rec_op(mgl.file);
  }
  return read ? 0 : -1;
}

// ---------------------------------------------------------------------------
// Named loader records
// ---------------------------------------------------------------------------

namespace {

// Doubly linked in creation order; both are null when the list is empty.
MGL_GEC *gec_head, *gec_tail;

}  // namespace

// Appends a zeroed, registered record at the tail. With out null the record is still reachable
// through the list.
int RXI_gec_create(MGL_GEC **out) {
  MGL_GEC *g = static_cast<MGL_GEC *>(R_calloc(1, sizeof(MGL_GEC)));
  g->tag = RX_TAG_GEC;
  int id = 0;
  RX_id_next(&id);
  g->id = uint32_t(id);
  RXI_rec_register(g);
  g->prev = gec_tail;
  if (gec_tail) gec_tail->next = g;
  else gec_head = g;
  gec_tail = g;
  if (out) *out = g;
  return 0;
}

int RXI_gec_free(MGL_GEC *g) {
  // Tested before any field is touched, so a record already freed yields -1 instead of being
  // unlinked twice.
  if (!RXI_rec_is_live(g, RX_TAG_GEC)) return -1;
  R_free(g->name);
  if (g->prev) g->prev->next = g->next;
  else gec_head = g->next;
  if (g->next) g->next->prev = g->prev;
  else gec_tail = g->prev;
  RXI_rec_unregister(g);
  g->tag = 0;
  R_free(g);
  return 0;
}

int RXI_gec_free_all() {
  int rc = 0;
  while (gec_head)
    if (RXI_gec_free(gec_head) != 0) {
      // Stops at the first failure: the head would not have moved, and the loop would never end.
      rc = -1;
      break;
    }
  return rc;
}

// Stores a private copy of the name; null clears it.
int RXI_gec_set_name(MGL_GEC *g, const char *name) {
  if (!RXI_rec_is_live(g, RX_TAG_GEC)) return -1;
  R_free(g->name);
  g->name = nullptr;
  if (name) {
    size_t n = strlen(name);
    g->name = static_cast<char *>(R_malloc(n + 1));
    memcpy(g->name, name, n + 1);
  }
  return 0;
}

// Returns the earliest created match. Null finds a record whose name is null or empty, while ""
// matches only a record whose name was set to an empty string.
MGL_GEC *RXI_gec_find(const char *name) {
  for (MGL_GEC *g = gec_head; g; g = g->next) {
    if (!name) {
      if (!g->name || !*g->name) return g;
    } else if (g->name && !strcmp(g->name, name)) {
      return g;
    }
  }
  return nullptr;
}
