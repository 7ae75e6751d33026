// The OpenFlight importer: one import from request to definition, the
// loader's settings, the file level (header, palettes, vertex pool) and the
// record loop of a list of records.

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "flt_gl.h"
#include "flt_local.h"
#include "rx_mtl_public.h"
#include "rx_txr_public.h"
#include "rx_math_public.h"

// Turns one OpenFlight file into a toolkit definition. mgl_import wraps mgl_import_file, which
// resets the state, reads the settings, opens the file and a definition, and hands over to
// mgl_file_level for the header, the palettes and finally the model's list. The stages share the
// globals mgl and mgl_root rather than passing state along, and they look at the next record's
// type through mgl_get_rec_op before deciding who consumes it. An import may start inside another,
// so mgl_import_file puts both globals back before it returns.
MglState mgl;
// Kept outside mgl because mgl_import_file zeroes mgl before it looks at this request.
MglDirect mgl_direct;

// ---------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------

namespace {

// The caller owns ap: each wrapper pairs its own va_start and va_end around this call.
void mgl_vmsg(FILE *stream, int severity, const char *format, va_list ap) {
  R_msg_vprint(stream, severity, 0, 0, format, ap);
}

}  // namespace

void mgl_info(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  mgl_vmsg(stdout, R_MSG_SEV_INFO_BRIEF, format, ap);
  va_end(ap);
}

void mgl_warn(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  mgl_vmsg(stderr, R_MSG_SEV_WARNING, format, ap);
  va_end(ap);
}

void mgl_error(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  mgl_vmsg(stderr, R_MSG_SEV_ERROR, format, ap);
  va_end(ap);
}

// ---------------------------------------------------------------------------
// Matrices: row vectors, translation in the last row.
// ---------------------------------------------------------------------------

void mgl_mat_mult(const float *a, const float *b, float *out) {
  // The product is built in r and copied at the end, so out may be the same array as a or b.
  float r[16];
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      float s = 0.0f;
      for (int k = 0; k < 4; k++) s += a[i * 4 + k] * b[k * 4 + j];
      r[i * 4 + j] = s;
    }
  memcpy(out, r, sizeof r);
}

// The file's z-up axes become the toolkit's y-up axes: C^T M C with C the
// axis change (x, y, z) -> (x, z, -y); the translation is scaled to scene
// units.
void mgl_mat_from_file(const float *m, float *out) {
  // With row vectors, the file point (1, 2, 3) times C gives (1, 3, -2). C is a pure rotation, so
  // its transpose CT is its inverse: the result takes a toolkit vector to file axes, applies m
  // there and brings it back.
  static const float C[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
  static const float CT[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1};
  float t[16];
  memcpy(t, m, sizeof t);
  // Elements 12 to 14 are the translation; element 15 must stay as it is. The scaling is done on
  // the copy t, so m is left unchanged.
  for (int i = 12; i < 15; i++) t[i] *= mgl.unit_scale;
  float a[16];
  mgl_mat_mult(CT, t, a);
  mgl_mat_mult(a, C, out);
}

// ---------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------

namespace {

// Switches: unset gives dflt, empty gives on, else on unless it begins "0".
int env_switch(const char *name, int dflt) {
  const char *v = getenv(name);
  if (!v) return dflt;
  if (!*v) return 1;
  // Only the first character counts: "0.5" and "01" switch off, while "off" and "no" switch on.
  return v[0] == '0' ? 0 : 1;
}

// Keeps an unset variable apart from one that is set but empty. Text that is not a number becomes
// 0 through atoi, so "yes" gives 0 here but 1 in env_switch.
int env_int(const char *name, int unset, int empty) {
  const char *v = getenv(name);
  if (!v) return unset;
  if (!*v) return empty;
  return atoi(v);
}

float env_float(const char *name, float unset, float empty) {
  const char *v = getenv(name);
  if (!v) return unset;
  if (!*v) return empty;
  return float(atof(v));
}

// Runs for each import, nested ones included, so a change of the environment takes effect at the
// next import.
void read_settings(MglSettings *s) {
  s->disable_dof = env_switch("RX_ENV_MGL_DISABLE_DOF", 0);
  const char *plm = getenv("RX_ENV_MGL_POLY_LIGHT_MODE");
  // Unset and empty both leave the mode on; only a leading "0" turns it off.
  s->poly_light_mode = !(plm && plm[0] == '0');
  int stencil_bits = flt_gl_stencil_bits();
  const char *st = getenv("RX_ENV_MGL_SUBFACES_STENCIL");
  // The variable can only switch the stencil off. Unset, empty or any number from 1 up gives the
  // bits reported by flt_gl_stencil_bits, so "1" and "8" mean the same; "0", a negative number or
  // plain text gives 0.
  s->subfaces_stencil = (st && *st && atoi(st) < 1) ? 0 : stencil_bits;
  // Reduced to 0 or 1: "5" gives 1 and "-1" gives 0. The integer settings below keep their number
  // as read.
  s->dir_nl_break = env_int("RX_ENV_MGL_DIR_NL_BREAK", 0, 1) > 0 ? 1 : 0;
  s->lod_0_only = env_int("RX_ENV_MGL_LOD_0_ONLY", 0, 1);
  s->subfaces_special = env_int("RX_ENV_MGL_SUBFACES_SPECIAL", 1, 1);
  s->subfaces_raise = env_float("RX_ENV_MGL_SUBFACES_RAISE", 0.0f, 1.0f);
  s->no_templates = env_int("RX_ENV_MGL_NO_TEMPLATES", 0, 1);
  // Three cases: unset gives 0, set but empty gives 0.02, otherwise the number itself.
  s->template_lod = env_float("RX_ENV_MGL_TEMPLATE_LOD", 0.0f, 0.02f);
  s->extref_force_direct = env_switch("RX_ENV_MGL_EXTREF_FORCE_DIRECT", 0);
  s->extref_force_object = env_switch("RX_ENV_MGL_EXTREF_FORCE_OBJECT", 0);
  s->extref_ignore_previous = env_switch("RX_ENV_MGL_EXTREF_IGNORE_PREVIOUS", 0);
  s->extref_suppress_calls = env_switch("RX_ENV_MGL_EXTREF_SUPPRESS_CALLS", 0);
}

// An exact comparison: even a tiny angle or offset counts as a placement in mgl_import_file.
bool zero3(const float *v) { return v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f; }

void identity(float *m) {
  // The diagonal elements are 0, 5, 10 and 15, the multiples of 5.
  for (int i = 0; i < 16; i++) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// Frees every child without content, depth first.
bool obd_empty(const RX_OBD *d) {
  // Any child counts as content, so the children have to be pruned before their parent is tested,
  // which is the order drop_empty keeps.
  if (d->child) return false;
  for (int k = 0; k < RX_COUNT_KINDS; k++)
    if (d->own_counts[k]) return false;
  if (d->stack && d->stack->top >= 0) return false;
  if (d->extra.count || d->lod_state || d->switch_count || d->data.count) return false;
  if (d->update_cb || d->template_mode) return false;
  // A definition that holds nothing but a valid bound of its own is still kept.
  return d->bound.own_state != RX_BOUND_VALID;
}

// Each child is pruned before it is tested, so a chain of empty groups goes from the bottom up.
// The definition passed in is never freed itself, so the import's top survives even if nothing is
// left in it.
void drop_empty(RX_OBD *d) {
  // The children of a switch or an animation are kept even when empty:
  // their places are what the masks and the sequence count.
  bool keep = d->switch_count > 0 || d->update_cb != nullptr;
  for (RX_OBD *c = d->child; c;) {
    // Taken before the recursion and the free, since c may be gone afterwards.
    RX_OBD *next = c->next;
    drop_empty(c);
    if (!keep && obd_empty(c)) RX_obd_free(c);
    c = next;
  }
}

void report_open_failure(const RX_ImportRequest *request, const char *expanded, int found) {
  mgl_error("unable to open import file: %s: ", request->file ? request->file : "");
  // A positive found means that the name was resolved and the open itself failed, so the system
  // error is worth printing. ENOENT stands in when errno was left at 0.
  if (found > 0)
    R_msg_print_cont(stderr, R_MSG_SEV_ERROR, 0, "    attempted file spec %s: %s\n", expanded,
                     strerror(errno ? errno : ENOENT));
  else
    R_msg_print_cont(stderr, R_MSG_SEV_ERROR, 0, "    no matching file was found\n");
  // The name is expanded once more, and is shown only if it differs from both the requested name
  // and the path already tried.
  char *again = nullptr;
  if (request->file && efs_expand_path(nullptr, request->file, &again) >= 0 && again) {
    if (strcmp(again, request->file) != 0 && strcmp(again, expanded) != 0)
      R_msg_print_cont(stderr, R_MSG_SEV_ERROR, 0, "    expanded file name was: %s\n",
                       again);
  }
  R_free(again);
}

}  // namespace

// ---------------------------------------------------------------------------
// File level
// ---------------------------------------------------------------------------

namespace {

// Runs a header comment's directives into the import's root state.
void header_directives(const char *text) {
  // The directives are gathered in a temporary state and then recorded into the root. A null text
  // skips only the parsing; the recording step still runs.
  MglLinkState own;
  mgl_link_state(&own, 0);
  if (text) mgl_link_text(text, 0, &mgl_root_state(), &own);
  mgl_link_record(&mgl_root_state(), &own, &mgl_root_state());
  mgl_link_state_free(&own);
}

// Takes palette records in any order and stops at the first record of another type, leaving it
// unread for mgl_file_level. Returns 0 at that point or at the end of the records, -1 when a
// record cannot be read or skipped, and -2 for a bad vertex pool, which the caller reports
// separately.
int mgl_read_palettes() {
  FLT_File *f = mgl.file;
  while (mgl_get_rec_op(f)) {
    FLT_Rec rec;
    switch (mgl.op) {
      case FLT_OP_COLOR_PALETTE:
        if (mgl_file_next_record_max(f, &rec, MGL_COLOR_PALETTE_SIZE) < 0) return -1;
        mgl_read_color_palette(&rec);
        break;
      case FLT_OP_LONG_ID:
        // Skipped rather than left to the default case, which would end the palettes here and make
        // the caller's check for a push fail.
        mgl_warn("mgl: long id record out of place -- ignored\n");
        if (mgl_skip_record(f) != 0) return -1;
        break;
      case FLT_OP_TEXTURE_PALETTE:
        if (mgl_file_next_record(f, &rec) < 0) return -1;
        mgl_read_texture_palette(&rec);
        break;
      case FLT_OP_MATERIAL_OLD:
        if (mgl_file_next_record_max(f, &rec, MGL_MATERIAL_OLD_SIZE) < 0) return -1;
        mgl_read_material_old(&rec);
        break;
      case FLT_OP_MATERIAL_PALETTE:
        if (mgl_file_next_record_max(f, &rec, MGL_MATERIAL_SIZE) < 0) return -1;
        mgl_read_material_palette(&rec);
        break;
      case FLT_OP_COMMENT: {
        // A comment among the palettes belongs to the header (some writers
        // put the model's description there).
        char *text = nullptr;
        mgl_read_comments(&text);
        if (text) header_directives(text);
        R_free(text);
        // Running out of records is not an error at this point: the caller finds no push and
        // reports it.
        if (mgl.op == 0) return 0;
        continue;
      }
      case FLT_OP_VERTEX_PALETTE:
        if (mgl_read_vertex_pool(f) != 0) {
          mgl.pool_valid = 0;
          return -2;
        }
        // mgl_read_vertex_pool stopped on the next record already.
        if (mgl.op == 0) return 0;
        continue;
      default:
        return 0;
    }
  }
  return 0;
}

// Returns 0 when the model was read or deliberately ignored, and -1 otherwise. The order is fixed:
// directives must be in the root state before the list is processed, and the palettes come before
// the geometry.
int mgl_file_level(RX_OBD *top) {
  FLT_File *f = mgl.file;
  if (mgl_file_open_check(f) < 0) return -1;
  if (mgl_get_rec_op(f) != FLT_OP_HEADER) {
    mgl_error("Multigen file does not begin with header record\n");
    return -1;
  }
  FLT_Rec head;
  if (mgl_file_next_record_max(f, &head, MGL_HEADER_SIZE) < 0 || mgl_read_header(&head) != 0)
    return -1;
  if (mgl.request && mgl.request->verbose > 0)
    mgl_info("%s %s: Flt/OpenFlight Model V%d\n", mgl.model_name, f->path, mgl.revision);
  char *text = nullptr;
  // Called for its effect on mgl.op, which the next line tests.
  mgl_get_rec_op(f);
  if (mgl.op == FLT_OP_COMMENT) mgl_read_comments(&text);
  header_directives(text);
  R_free(text);
  // An ignored model counts as a success, so the import still completes, without geometry.
  if (mgl_link_on(&mgl_root_state(), MGL_CODE_IGNORE, 0)) {
    if (mgl_get_rec_op(f) == FLT_OP_PUSH) mgl_discard_inferiors(f);
    return 0;
  }
  int rc = mgl_read_palettes();
  if (rc == -2) {
    mgl_warn("mgl: invalid vertex pool\n");
    return -1;
  }
  if (rc < 0) return -1;
  // A missing colour table is not fatal; the default one is set up before any face is processed.
  if (!mgl.have_colors) {
    mgl_warn("No color table defined\n");
    mgl_default_color_table();
  }
  (void)top;
  // Tested again because a comment among the palettes can add directives to the root state after
  // the first test.
  if (mgl_link_on(&mgl_root_state(), MGL_CODE_IGNORE, 0)) {
    if (mgl_get_rec_op(f) == FLT_OP_PUSH) mgl_discard_inferiors(f);
    return 0;
  }
  // The model's records stand in one list: anything else is not a model.
  if (mgl_get_rec_op(f) != FLT_OP_PUSH) {
    mgl_error("%s: record %d: the model's list does not begin with a push (type = %d)\n",
              f->path, f->record, mgl.op);
    return -1;
  }
  // The begin and end calls must stay paired, so a failed list is not returned until both ends
  // have run. mgl_alpha_end needs the value that mgl_alpha_begin returned.
  mgl_poly_begin();
  int alpha = mgl_alpha_begin(&mgl_root_state());
  rc = mgl_glo_list_process();
  mgl_alpha_end(alpha);
  // Outlines are flushed only after a list that was read whole, and before mgl_poly_end.
  if (rc == 0 && mgl_link_on(&mgl_root_state(), MGL_CODE_OUTLINE, 0)) mgl_outline_flush(0);
  mgl_poly_end();
  return rc < 0 ? -1 : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Record loop
// ---------------------------------------------------------------------------

namespace {

int glo_list(FLT_File *f);

}  // namespace

// Expects the push to be the next, unread record. If it is something else, nothing is consumed and
// the result is 0.
int mgl_glo_list_process() {
  FLT_File *f = mgl.file;
  if (mgl_get_rec_op(f) != FLT_OP_PUSH) return 0;  // an empty list
  // Bounds the recursion, since list_depth counts the calls now active. The test comes before the
  // increment, so a refused call leaves the count unchanged.
  if (mgl.list_depth >= MGL_NESTING_MAX) {
    mgl_error("%s: record %d: levels nest deeper than %d\n", f->path, f->record,
              MGL_NESTING_MAX);
    return -1;
  }
  mgl.list_depth++;
  int rc = glo_list(f);
  mgl.list_depth--;
  return rc;
}

namespace {

int glo_list(FLT_File *f) {
  // Consumes the push that the caller has already seen; depth starts at 1 to account for it.
  mgl_skip_record(f);
  int depth = 1;
  // Ends once the matching pop is consumed, leaving the file just after the list. For push,
  // polygon, push, polygon, pop, pop the depth goes 1, 2, 1, 0.
  while (depth > 0) {
    int op = mgl_get_rec_op(f);
    int rc = 0;
    switch (op) {
      case FLT_OP_GROUP:
      case FLT_OP_LOD_OLD:
      case FLT_OP_OBJECT:
      case FLT_OP_DOF:
      case FLT_OP_LOD:
      case FLT_OP_SWITCH:
        rc = mgl_group_process();
        break;
      case FLT_OP_POLYGON:
        rc = mgl_poly_process();
        break;
      case FLT_OP_MESH:
        rc = mgl_mesh_process();
        break;
      case FLT_OP_PUSH:
        rc = mgl_skip_record(f);
        // A bare push is followed in this loop without recursion, so its depth is added to
        // list_depth to put both kinds of nesting under one limit. With list_depth 1, the first
        // inner push compares 2 + 1 = 3 with it.
        if (++depth + mgl.list_depth > MGL_NESTING_MAX) {
          mgl_error("%s: record %d: levels nest deeper than %d\n", f->path, f->record,
                    MGL_NESTING_MAX);
          return -1;
        }
        break;
      case FLT_OP_POP:
        rc = mgl_skip_record(f);
        depth--;
        break;
      case FLT_OP_INSTANCE_REF:
      case FLT_OP_INSTANCE_DEF:
      case FLT_OP_EXTERNAL_REF:
        rc = mgl_xref_process();
        break;
      case FLT_OP_LIGHT_POINT:
        rc = mgl_lpt_process();
        break;
      default:
        // Also 0: the file ended (or a record broke) inside the list, and
        // a model without its closing levels is not taken as whole.
        mgl_error("mgl_glo_list_process: file: %s: record number %d is of an unexpected type = %d\n",
                  f->path, f->record, op);
        return -1;
    }
    // Any negative result abandons the list at once, with no attempt to find its closing pop.
    if (rc < 0) return -1;
  }
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Import
// ---------------------------------------------------------------------------

namespace {

MglLinkState mgl_root;

}  // namespace

// The reference stays valid throughout, but a nested import replaces the contents until it
// returns.
MglLinkState &mgl_root_state() { return mgl_root; }

// Returns 0 on success. A missing request or file name gives -1 before any state or the status is
// touched. After that every path, a failed open included, runs through the common cleanup and
// restoring at the end.
int mgl_import_file(RX_ImportRequest *request, RX_ImportStatus *status) {
  if (!request || !request->file) return -1;
  // Imports nest through external references: the outer import's state
  // waits aside.
  MglState *saved = nullptr;
  // A non-null mgl.file marks an import in progress. The state is saved, cleared and restored as
  // raw bytes, so MglState must hold only members that can be copied that way.
  if (mgl.file) {
    saved = static_cast<MglState *>(R_malloc(sizeof(MglState)));
    memcpy(saved, &mgl, sizeof mgl);
  }
  MglLinkState saved_root = mgl_root;
  // These two outlive the reset: the object counter runs on through nested imports, and ext_depth
  // decides below how the model directory variable is treated.
  int counter = mgl.object_counter;
  int ext_depth = mgl.ext_depth;
  memset(&mgl, 0, sizeof mgl);
  mgl.object_counter = counter;
  mgl.ext_depth = ext_depth;
  mgl.request = request;
  int v = 0;
  // Each option is on only if the query succeeds; v is not looked at after a failed one, so a
  // value left from the previous query does no harm.
  mgl.opt_lighting = RX_env_inq_value(RX_ENV_CODE_LIGHTING_STATE, &v) == 0 && v;
  mgl.opt_multisample = RX_env_inq_value(RX_ENV_CODE_MULTISAMPLE, &v) == 0 && v;
  mgl.opt_smooth = RX_env_inq_value(RX_ENV_CODE_SHADING_MODEL, &v) == 0 && v > 0;
  mgl.opt_texture = RX_env_inq_value(RX_ENV_CODE_TEXTURE_STATE, &v) == 0 && v;
  mgl.opt_detail = RX_env_inq_value(RX_ENV_CODE_SGIS_DETAIL_TEXTURE, &v) == 0 && v;
  mgl.defaults_a = 1;
  mgl.defaults_b = 0;
  mgl.defaults_f = -1.0f;
  // Must not stay at the 0 left by the reset, or mgl_mat_from_file would wipe out every
  // translation.
  mgl.unit_scale = 1.0f;
  read_settings(&mgl.set);
  // Structure values 1 and 3 keep empty definitions; any other value has them pruned after a good
  // read.
  mgl.drop_empty = !(request->structure == 1 || request->structure == 3);
  // Has to come before the placement, which writes its transform into the same root state.
  mgl_link_from_request(request, &mgl_root);

  // Placement.
  if (zero3(request->attitude) && zero3(request->position) && request->scale[0] == 1.0f &&
      request->scale[1] == 1.0f && request->scale[2] == 1.0f) {
    // Filled even when no placement is on, because mgl.world is copied from it below.
    identity(mgl.place);
    mgl.place_on = 0;
  } else {
    RXI_mat_transform_point(request->scale, request->attitude, request->position, mgl.place);
    mgl.place_on = 1;
    memcpy(mgl_root.transform, mgl.place, sizeof mgl.place);
    mgl_root.transform_present = 1;
  }
  // A reference read straight into the referencing definition keeps the
  // reference's placement.
  bool direct = mgl_direct.on != 0;
  if (direct) {
    memcpy(mgl.place, mgl_direct.place, sizeof mgl.place);
    mgl.place_on = mgl_direct.place_on;
  }
  // The request serves one import only; cleared here, it cannot reach an import started while this
  // file is being read.
  mgl_direct.on = 0;
  memcpy(mgl.world, mgl.place, sizeof mgl.world);

  int rc = -1;
  RX_OBD *top = nullptr, *outer = nullptr;
  char path[MGL_PATH_SIZE];
  path[0] = '\0';
  // Cleared so that report_open_failure does not print an error left by some earlier call.
  errno = 0;
  int found = efs_expand_to_buffer(nullptr, request->file, path, sizeof path);
  FLT_File *file = found > 0 ? mgl_file_open(path) : nullptr;
  if (!file) {
    report_open_failure(request, path, found);
  } else {
    mgl.file = file;
    char base[RX_NAME_SIZE] = "";
    // The requested name wins, then the base name of the path. If neither is available, the name
    // stays empty from the reset.
    if (request->name && *request->name)
      snprintf(mgl.model_name, sizeof mgl.model_name, "%s", request->name);
    else if (R_path_base_name(path, sizeof base, base, nullptr) == 0)
      snprintf(mgl.model_name, sizeof mgl.model_name, "%s", base);
    if (R_path_dir_name(path, sizeof mgl.model_dir, mgl.model_dir, nullptr) != 0)
      snprintf(mgl.model_dir, sizeof mgl.model_dir, ".");
    const char *old_top = getenv("RX_PATH_MODEL_DIR_TOP");
    char *keep_top = nullptr;
    // A nested import leaves the variable pointing at the outer model's directory. The value is
    // copied because a later change of the environment may invalidate the pointer from getenv.
    if (mgl.ext_depth > 0 && old_top) {
      size_t n = strlen(old_top);
      keep_top = static_cast<char *>(R_malloc(n + 1));
      memcpy(keep_top, old_top, n + 1);
    } else {
      R_sys_setenv_value("RX_PATH_MODEL_DIR_TOP", mgl.model_dir);
    }
    mgl_info("Importing %s as %s\n", path, mgl.model_name);
    outer = static_cast<RX_OBD *>(RXI_obd_inq_open(1));
    // Reading directly needs a definition that is already open; without one the import falls back
    // to a definition of its own.
    if (direct && outer) {
      top = outer;
    } else {
      direct = false;
      RX_obd_open(mgl.model_name, &top);
      RX_obd_set_sort_class(top, request->drawing_order);
    }
    // Points at the root state itself, not a copy, so directives recorded there later are seen
    // through mgl.link too.
    mgl.link = &mgl_root;
    mgl.top = top;
    if (mgl_link_on(&mgl_root, MGL_CODE_TMESH, 1)) mgl.tam = tam_create();
    if (request->geometry == RX_CTL_ON || request->geometry == RX_CTL_ON_ALWAYS) {
      const char *gname = request->geometry_name && *request->geometry_name
                              ? request->geometry_name
                              : mgl.model_name;
      RX_geo_create_named(gname, &mgl.surface);
      if (mgl.surface) {
        RX_geo_set_obd(mgl.surface, top);
        RX_obd_set_surface(top, mgl.surface);
        RXI_gec_create(&mgl.gec);
        RXI_gec_set_name(mgl.gec, mgl.model_name);
        RXI_geo_set_name_record(mgl.surface, mgl.gec);
      }
    }
    snprintf(mgl.name_path, sizeof mgl.name_path, "%s", mgl.model_name);
    rc = mgl_file_level(top);
    if (mgl.tam) {
      // Flushed while the definitions are still open and before mgl.tam is freed.
      mgl_poly_flush();
      tam_free(mgl.tam);
      mgl.tam = nullptr;
    }
    // Definitions a failed read left open are closed down to the one that
    // was open before the import.
    for (int guard = 0; guard < 100000 && RXI_obd_inq_open(1) && RXI_obd_inq_open(1) != outer;
         guard++) {
      if (RX_obd_close_current() != 0) break;
    }
    if (keep_top) {
      R_sys_setenv_value("RX_PATH_MODEL_DIR_TOP", keep_top);
      R_free(keep_top);
    } else if (mgl.ext_depth == 0) {
      R_sys_unsetenv("RX_PATH_MODEL_DIR_TOP");
    }
    if (direct) {
      top = nullptr;  // the geometry went into the referencing definition
    } else if (rc != 0) {
      RX_obd_free(top);
      top = nullptr;
    } else {
      // Pruned first, so the update sees the final tree.
      if (mgl.drop_empty) drop_empty(top);
      RX_obd_update(top);
    }
    if (mgl.surface) RXI_geo_generate_surface(mgl.surface);
    for (int i = 0; i < mgl.named_surface_count; i++)
      RXI_geo_generate_surface(mgl.named_surfaces[i]);
    mgl_file_close(file);
    mgl.file = nullptr;
  }
  // Also reached when no file was opened, so these releases have to cope with a state that was
  // only just set up.
  mgl_poly_free_colors();
  mgl_outline_free();
  mgl_xref_forget();
  RX_txr_define_all();
  mgl_free_palettes();
  R_free(mgl.instances);
  mgl.instances = nullptr;
  mgl_link_state_free(&mgl_root);
  // The caller's size field tells how much of the structure it has, and the field is written only
  // if it fits whole. If definition lay at offset 8 with 8-byte pointers, size would have to be at
  // least 16.
  if (status && size_t(status->size) >= offsetof(RX_ImportStatus, definition) + sizeof(void *))
    status->definition = top;
  // Read before the outer state is copied back, which would otherwise return the counter to its
  // value from before this import.
  counter = mgl.object_counter;
  if (saved) {
    memcpy(&mgl, saved, sizeof mgl);
    R_free(saved);
    // The inner import set colours of its own.
    mgl_color_cache_reset();
  } else {
    // Leaves mgl.file null, so the next import is taken as an outermost one.
    memset(&mgl, 0, sizeof mgl);
  }
  mgl.object_counter = counter;
  mgl_root = saved_root;
  return rc;
}

// Clears the definition first, because mgl_import_file returns early on a bad request without
// touching the status. Any nonzero result is reported as -1, both in the status and as the return
// value.
int mgl_import(RX_ImportRequest *request, RX_ImportStatus *status) {
  if (status && size_t(status->size) >= offsetof(RX_ImportStatus, definition) + sizeof(void *))
    status->definition = nullptr;
  int rc = mgl_import_file(request, status);
  if (status && size_t(status->size) >= offsetof(RX_ImportStatus, result) + sizeof(int32_t))
    status->result = rc == 0 ? 0 : -1;
  return rc == 0 ? 0 : -1;
}

int RXI_mgl_exit() {
  R_pool_release_all();
  mgl_ltg_free_all();
  return 0;
}
