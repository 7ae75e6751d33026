// The directive language of model comments: splitting a comment into
// directives, parsing each through the keyword table into an item, storing
// items into a record's state, and merging a record's state with its
// parent's.

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "flt_link_local.h"
#include "rx_cmd_local.h"

// ---------------------------------------------------------------------------
// States
// ---------------------------------------------------------------------------

void mgl_link_state(MglLinkState *s, int depth) {
  // Clears the memory without freeing anything, so it also suits a state that was never set up. A
  // state that already owns strings or pulses has to go through mgl_link_state_free instead.
  memset(s, 0, sizeof *s);
  // Indices 0, 5, 10 and 15 are the diagonal of the 4 by 4 matrix, so this is the identity.
  // transform_present stays 0, so mgl_link_record does not multiply by it when this state is the
  // parent.
  for (int i = 0; i < 16; i++) s->transform[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  s->line_sides = 3;
  s->r3d_line_width = 1.0f;
  s->np_scale = -1.0f;
  s->structure_depth = 1;
  s->state_depth = depth;
}

namespace {

// A null text stays null, so a copied state still tells "no text" from an empty one. The caller
// owns the copy.
char *dup_text(const char *t) {
  if (!t) return nullptr;
  size_t n = strlen(t);
  char *c = static_cast<char *>(R_malloc(n + 1));
  memcpy(c, t, n + 1);
  return c;
}

// Frees the old text before copying the new one, so t must not point into the text the slot holds.
// A null t leaves the slot null.
void replace_text(char **slot, const char *t) {
  R_free(*slot);
  *slot = dup_text(t);
}

// Leaves the freed pointers as they are, so the caller must overwrite the whole state straight
// afterwards, as mgl_link_state_free, mgl_link_apply and mgl_link_record do.
void free_owned(MglLinkState *s) {
  R_free(s->composition);
  R_free(s->geometry);
  R_free(s->mtl_retain);
  R_free(s->text);
  R_free(s->user_proc);
  R_free(s->lts_group_name);
  R_free(s->lts_name);
  R_free(s->pulses);
}

// Makes the state's strings and pulses its own copies.
void own_copies(MglLinkState *s) {
  // Expects a state that was just assigned from another, so its pointers still belong to the
  // source. They are replaced without being freed; freeing them here would pull the text out from
  // under the source.
  s->composition = dup_text(s->composition);
  s->geometry = dup_text(s->geometry);
  s->mtl_retain = nullptr;  // a reference into the named-item list; not copied
  s->text = dup_text(s->text);
  s->user_proc = dup_text(s->user_proc);
  s->lts_group_name = dup_text(s->lts_group_name);
  s->lts_name = dup_text(s->lts_name);
  // A pulse is five floats: red, green, blue, alpha and duration. Two pulses therefore take 10
  // floats.
  if (s->pulses && s->pulse_count > 0) {
    float *p = static_cast<float *>(R_malloc(size_t(s->pulse_count) * 5 * sizeof(float)));
    memcpy(p, s->pulses, size_t(s->pulse_count) * 5 * sizeof(float));
    s->pulses = p;
  } else {
    s->pulses = nullptr;
    s->pulse_count = 0;
  }
}

// Copies the value that belongs to one code.
void copy_value(int code, const MglLinkState *from, MglLinkState *to) {
  // Used by mgl_link_record when a code's word came from the parent, so that word and value have
  // the same origin. Codes that are a bare on or off have no value and fall to the default. Text
  // has no case either, so a parent's text is not handed down.
  switch (code) {
    case MGL_CODE_ALPHA: to->alpha = from->alpha; break;
    case MGL_CODE_ALPHA_METHOD: to->alpha_method = from->alpha_method; break;
    case MGL_CODE_ALPHA_THRESHOLD: to->alpha_threshold = from->alpha_threshold; break;
    case MGL_CODE_ARTICULATE: to->artic = from->artic; break;
    case MGL_CODE_COMPOSITION: replace_text(&to->composition, from->composition); break;
    case MGL_CODE_GEOMETRY: replace_text(&to->geometry, from->geometry); break;
    case MGL_CODE_LINEWIDTH: to->line_width = from->line_width; break;
    case MGL_CODE_MTL_RETAIN: to->mtl_retain_optimize = from->mtl_retain_optimize; break;
    case MGL_CODE_OUTLINE: to->aa_vector_mode = from->aa_vector_mode; break;
    case MGL_CODE_SHININESS: to->shininess = from->shininess; break;
    case MGL_CODE_STRUCTURE_DEPTH: to->structure_depth = from->structure_depth; break;
    case MGL_CODE_TEMPLATE: to->tmpl = from->tmpl; break;
    case MGL_CODE_USER_PROC: replace_text(&to->user_proc, from->user_proc); break;
    case MGL_CODE_R3D_LINE_SIDES: to->line_sides = from->line_sides; break;
    case MGL_CODE_R3D_LINE_WIDTH: to->r3d_line_width = from->r3d_line_width; break;
    case MGL_CODE_R3D_LOD: to->r3d_lod = from->r3d_lod; break;
    case MGL_CODE_R3D_LOD_INDEX: to->r3d_lod_index = from->r3d_lod_index; break;
    case MGL_CODE_R3D_NP_SCALE: to->np_scale = from->np_scale; break;
    case MGL_CODE_LTS_GROUP_NAME: replace_text(&to->lts_group_name, from->lts_group_name); break;
    case MGL_CODE_LTS_NAME: replace_text(&to->lts_name, from->lts_name); break;
    // The target must own its pulses, so they are copied into a new block rather than shared.
    // Pointer and count are cleared first, which leaves a proper empty list when the source has
    // none.
    case MGL_CODE_LTS_PULSES:
      R_free(to->pulses);
      to->pulses = nullptr;
      to->pulse_count = 0;
      to->pulse_rgba = from->pulse_rgba;
      if (from->pulses && from->pulse_count > 0) {
        size_t n = size_t(from->pulse_count) * 5 * sizeof(float);
        to->pulses = static_cast<float *>(R_malloc(n));
        memcpy(to->pulses, from->pulses, n);
        to->pulse_count = from->pulse_count;
      }
      break;
    case MGL_CODE_LTS_PHASE_SHIFT: to->phase_shift = from->phase_shift; break;
    case MGL_CODE_LTS_AZIM_SECTORS: memcpy(to->azim, from->azim, sizeof to->azim); break;
    case MGL_CODE_LTS_ELEV_SECTORS: memcpy(to->elev, from->elev, sizeof to->elev); break;
    case MGL_CODE_LTS_SIZE: to->lts_size = from->lts_size; break;
    case MGL_CODE_LTS_SIZE_PIXEL_MIN: to->pix_min = from->pix_min; break;
    case MGL_CODE_LTS_SIZE_PIXEL_MAX: to->pix_max = from->pix_max; break;
    case MGL_CODE_LTS_DIST: to->lts_dist = from->lts_dist; break;
    case MGL_CODE_LTS_FOG_BURN_THRU: to->fog_burn = from->fog_burn; break;
    case MGL_CODE_LTS_FALLOFF_ANGLE: to->falloff = from->falloff; break;
    default: break;
  }
}

// The word a state passes to its children.
int passed_word(const MglLinkState *s, int code) {
  // Without a children word of its own to pass on, a state hands down its this word. With this
  // word on and children word not set, a child gets on; with children word off, it gets off.
  int c = s->children_word[code];
  if (c == MGL_WORD_NOT_SET || c == MGL_WORD_THIS_ONLY) return s->this_word[code];
  return c;
}

}  // namespace

// Resets the state after freeing it, so it can be filled again or freed once more. Its depth goes
// back to 0.
void mgl_link_state_free(MglLinkState *s) {
  free_owned(s);
  mgl_link_state(s, 0);
}

// The target must have been set up before, because its strings are freed here. The self test is
// needed since freeing would otherwise destroy the very strings about to be copied.
void mgl_link_apply(const MglLinkState *from, MglLinkState *to) {
  if (from == to) return;
  free_owned(to);
  *to = *from;
  // Between the assignment and this call both states point at the same buffers, so nothing may
  // free either of them in between.
  own_copies(to);
}

// Merges into a local state and touches out last, so out may be the same object as own or parent.
// It must be an initialised state, since its old strings are freed. The loop starts at 1 because
// code 0 means "no directive".
void mgl_link_record(MglLinkState *out, const MglLinkState *own, const MglLinkState *parent) {
  MglLinkState result;
  mgl_link_state(&result, own->state_depth);
  mgl_link_apply(own, &result);
  for (int code = 1; code < MGL_LINK_CODES; code++) {
    bool from_parent;
    // A lock in the parent beats the record's own directive: both the this word and the value are
    // taken from the parent.
    if (parent->lock[code]) {
      result.this_word[code] = parent->this_word[code];
      from_parent = true;
    } else if (own->own[code]) {
      from_parent = false;
    } else {
      // A parent's depth byte (0: no limit) is the deepest level its
      // children word reaches; deeper records take its this word.
      bool beyond = parent->depth[code] != 0 && own->state_depth > parent->depth[code];
      // With a parent depth of 3, a record at level 3 still gets the word passed to children,
      // while one at level 4 gets the parent's this word.
      result.this_word[code] =
          uint8_t(beyond ? parent->this_word[code] : passed_word(parent, code));
      from_parent = true;
    }
    if (own->own[code]) {
      // A "this one" directive must not reach the record's children, so they get what the parent
      // would have passed. With a parent that is on for both and a record saying this_one_off, the
      // record is off and its children word becomes on.
      if (own->children_word[code] == MGL_WORD_THIS_ONLY)
        result.children_word[code] = uint8_t(passed_word(parent, code));
    } else {
      // Nothing was said on this record, so the children word, depth limit and lock travel on
      // unchanged to the next level, except that a "this only" mark is resolved to the parent's
      // this word.
      result.children_word[code] = parent->children_word[code] == MGL_WORD_THIS_ONLY
                                       ? parent->this_word[code]
                                       : parent->children_word[code];
      result.depth[code] = parent->depth[code];
      result.lock[code] = parent->lock[code];
    }
    // The mark means "given on the record itself". Clearing it makes the merged words count as
    // inherited if this state is later merged as a record's own.
    result.own[code] = 0;
    if (from_parent) copy_value(code, parent, &result);
  }
  if (parent->transform_present) {
    float m[16];
    // The record's own matrix is the first operand and the parent's the second; swapping them
    // changes the result. The product goes to a separate array and is then copied. Without a
    // parent transform the record keeps its own matrix and flag.
    mgl_mat_mult(own->transform, parent->transform, m);
    memcpy(result.transform, m, sizeof m);
    result.transform_present = 1;
  }
  // Flags only accumulate on the way down: a bit set in the parent cannot be cleared by a record.
  result.flags |= parent->flags;
  if (out != &result) {
    // The strings of result pass to out with the assignment, so result itself must not be freed.
    free_owned(out);
    *out = result;
  }
}

// Words other than on and off, such as not set or unspecified, give the caller's default, as does
// a code outside the table.
int mgl_link_on(const MglLinkState *s, int code, int dflt) {
  if (code <= 0 || code >= MGL_LINK_CODES) return dflt;
  if (s->this_word[code] == MGL_WORD_ON) return 1;
  if (s->this_word[code] == MGL_WORD_OFF) return 0;
  return dflt;
}

void mgl_link_item_free(MglLinkItem *item) {
  R_free(item->string);
  R_free(item->pulses);
  item->string = nullptr;
  item->pulses = nullptr;
}

// Strings and pulses are copied, so the item keeps its own and the caller still has to free it
// with mgl_link_item_free. Storing a code again replaces its value, except for text, which is
// appended.
void mgl_link_store(const MglLinkItem *item, MglLinkState *s) {
  int code = item->code;
  if (code <= 0 || code >= MGL_LINK_CODES) return;
  s->this_word[code] = uint8_t(item->this_word);
  s->children_word[code] = uint8_t(item->children_word);
  // Makes mgl_link_record prefer this word and value to the parent's, unless the parent has locked
  // the code.
  s->own[code] = 1;
  switch (code) {
    case MGL_CODE_ALPHA: s->alpha = item->number; break;
    case MGL_CODE_ALPHA_METHOD: s->alpha_method = item->ivalue; break;
    case MGL_CODE_ALPHA_THRESHOLD: s->alpha_threshold = item->number; break;
    case MGL_CODE_ARTICULATE: s->artic = item->artic; break;
    case MGL_CODE_COMPOSITION: replace_text(&s->composition, item->string); break;
    case MGL_CODE_GEOMETRY: replace_text(&s->geometry, item->string); break;
    case MGL_CODE_LINEWIDTH: s->line_width = item->number; break;
    case MGL_CODE_MTL_RETAIN: s->mtl_retain_optimize = item->ivalue; break;
    case MGL_CODE_OUTLINE: s->aa_vector_mode = item->ivalue; break;
    case MGL_CODE_SHININESS: s->shininess = item->number; break;
    case MGL_CODE_STRUCTURE_DEPTH: s->structure_depth = item->ivalue; break;
    case MGL_CODE_TEMPLATE: s->tmpl = item->tmpl; break;
    // Successive texts are joined with a newline. The two extra bytes are for that newline and the
    // terminator: with "abc" held and "de" added, 7 bytes are allocated, the newline goes to index
    // 3, "de" to 4 and 5, the terminator to 6, and the length becomes 6.
    case MGL_CODE_TEXT:
      if (item->string) {
        size_t add = strlen(item->string);
        size_t have = s->text ? size_t(s->text_length) : 0;
        s->text = static_cast<char *>(R_realloc(s->text, have + add + 2));
        if (have) s->text[have++] = '\n';
        memcpy(s->text + have, item->string, add + 1);
        s->text_length = int(have + add);
      }
      break;
    case MGL_CODE_USER_PROC: replace_text(&s->user_proc, item->string); break;
    case MGL_CODE_R3D_LINE_SIDES: s->line_sides = item->ivalue; break;
    case MGL_CODE_R3D_LINE_WIDTH: s->r3d_line_width = item->number; break;
    case MGL_CODE_R3D_LOD: s->r3d_lod = item->ivalue; break;
    case MGL_CODE_R3D_LOD_INDEX: s->r3d_lod_index = item->ivalue; break;
    case MGL_CODE_R3D_NP_SCALE: s->np_scale = item->number; break;
    case MGL_CODE_LTS_GROUP_NAME: replace_text(&s->lts_group_name, item->string); break;
    case MGL_CODE_LTS_NAME: replace_text(&s->lts_name, item->string); break;
    case MGL_CODE_LTS_PULSES:
      R_free(s->pulses);
      s->pulses = nullptr;
      s->pulse_count = 0;
      s->pulse_rgba = item->pulse_rgba;
      if (item->pulses && item->pulse_count > 0) {
        size_t n = size_t(item->pulse_count) * 5 * sizeof(float);
        s->pulses = static_cast<float *>(R_malloc(n));
        memcpy(s->pulses, item->pulses, n);
        s->pulse_count = item->pulse_count;
      }
      break;
    case MGL_CODE_LTS_PHASE_SHIFT: s->phase_shift = item->number; break;
    case MGL_CODE_LTS_AZIM_SECTORS: s->azim[0] = item->number; s->azim[1] = item->number2; break;
    case MGL_CODE_LTS_ELEV_SECTORS: s->elev[0] = item->number; s->elev[1] = item->number2; break;
    case MGL_CODE_LTS_SIZE: s->lts_size = item->number; break;
    case MGL_CODE_LTS_SIZE_PIXEL_MIN: s->pix_min = item->number; break;
    case MGL_CODE_LTS_SIZE_PIXEL_MAX: s->pix_max = item->number; break;
    case MGL_CODE_LTS_DIST: s->lts_dist = item->number; break;
    case MGL_CODE_LTS_FOG_BURN_THRU: s->fog_burn = item->number; break;
    case MGL_CODE_LTS_FALLOFF_ANGLE: s->falloff = item->number; break;
    default: break;
  }
}

// ---------------------------------------------------------------------------
// Parsing
// ---------------------------------------------------------------------------

int mgl_link(const char *directive, MglLinkItem *item, const MglLinkState *parent,
             MglLinkState *state) {
  // Fills the item but does not store it; that is left to the caller. An empty directive returns 0
  // and leaves the item alone, so its code must be 0 on entry for the caller to see that nothing
  // was set.
  const char *file = mgl.file ? mgl.file->path : "(none)";
  CMS_Cursor cursor;
  cms_cursor_init(&cursor, directive);
  char *word = cms_next_arg(&cursor);
  int rc = 0;
  if (!word) {
    cms_cursor_free(&cursor);
    return 0;
  }
  char *end = nullptr, *value = nullptr;
  cms_split_value(word, &end, &value);
  int positive = 1;
  const RX_CMS_KEYWORD *row = cms_keyword_find(word, mgl_link_keywords, &positive);
  if (!row) {
    mgl_warn("mgl_link: Illegal Multigen directive: %s in %s\n", directive, file);
    cms_cursor_free(&cursor);
    return -1;
  }
  // Rows without a handler are known keywords that are accepted and ignored: the result is 0 and
  // the item's code stays unset.
  if (row->handler) {
    MglLinkCall call{};
    call.item = item;
    call.parent = parent;
    call.state = state;
    call.cursor = &cursor;
    call.directive = directive;
    // The low byte is the directive's code, and the form flags lie above it. The real3d row has
    // 0x2000 and no code, so its handler is given code 0.
    call.code = int(row->flags & 0xff);
    call.keyword = row->name;
    if (row->handler(&call, value, positive) < 0) {
      mgl_warn("mgl_link: error detected processing Multigen directive: %s in %s\n", directive,
               file);
      rc = -1;
    }
  }
  // Freed after the handler has run, because handlers go on reading words from the cursor.
  cms_cursor_free(&cursor);
  return rc;
}

int mgl_link_text(const char *text, int trace, const MglLinkState *parent, MglLinkState *state) {
  if (!text) return 0;
  const char *file = mgl.file ? mgl.file->path : "(none)";
  size_t n = strlen(text);
  // The text is cut up in place by writing terminators into it, so the work is done on a copy.
  char *copy = static_cast<char *>(R_malloc(n + 1));
  memcpy(copy, text, n + 1);
  int rc = 0;
  char *p = copy;
  while (*p) {
    char *stop = p;
    while (*stop && *stop != ';' && !(mgl.set.dir_nl_break && *stop == '\n')) stop++;
    // Remembers whether a separator or the end of the text stopped the scan, which decides below
    // whether there is anything to step over.
    char saved = *stop;
    *stop = '\0';
    char *piece = p;
    while (*piece == ' ' || *piece == '\t' || *piece == '\r' || *piece == '\n') piece++;
    // The cast matters because isspace is undefined for negative values, which a plain char above
    // 127 can have.
    char *tail = piece + strlen(piece);
    while (tail > piece && isspace(static_cast<unsigned char>(tail[-1]))) *--tail = '\0';
    if (*piece == '#') {
      if (trace) mgl_info("%s: directive: %s\n", file, piece + 1);
      MglLinkItem item{};
      // A code of 0 means there is nothing to store, as after an ignored keyword or after real3d,
      // which writes to the state itself. A failed directive has been warned about already and
      // does not change this function's result.
      if (mgl_link(piece + 1, &item, parent, state) == 0 && item.code > 0)
        mgl_link_store(&item, state);
      // Needed after a failure too, since a handler may have allocated a string before it met the
      // bad word.
      mgl_link_item_free(&item);
    } else if (*piece) {
      mgl_warn("%s: invalid directive: %s\n", file, piece);
      rc = -1;
    }
    p = saved ? stop + 1 : stop;
  }
  R_free(copy);
  return rc;
}

void mgl_link_from_request(const RX_ImportRequest *r, MglLinkState *s) {
  // Initialises without freeing, so s must not own anything yet. A null request leaves these
  // defaults.
  mgl_link_state(s, 0);
  if (!r) return;
  struct Option {
    int code;
    int32_t value;
  };
  const Option options[] = {
      {MGL_CODE_HLHSR, r->hlhsr},
      {MGL_CODE_STRUCTURE, r->structure},
      {MGL_CODE_IGNORE_COLOR, r->ignore_color},
      {MGL_CODE_IGNORE_TEXTURE, r->ignore_texture},
      {MGL_CODE_LIGHTING, r->lighting},
      {MGL_CODE_MTL_RETAIN, r->mtl_retain},
      {MGL_CODE_SHADING, r->shading},
      {MGL_CODE_TEXTURE, r->texture},
      {MGL_CODE_TMESH, r->tmesh},
      {MGL_CODE_ORIGIN_OFFSET, r->origin_offset},
      {MGL_CODE_RETAIN_COMMENTS, r->retain_comments},
      {MGL_CODE_SMOOTH_POLYGON, r->smooth_polygon},
      {MGL_CODE_SMOOTH_LINE, r->smooth_line},
      {MGL_CODE_SMOOTH_POINT, r->smooth_point},
  };
  for (const Option &o : options) {
    // 1 is off, 2 is on, 3 is off and locked, 4 is on and locked. Other values leave the code as
    // initialised, so the request has no say in it.
    if (o.value <= 0 || o.value > 4) continue;
    int word = (o.value == 1 || o.value == 3) ? MGL_WORD_OFF : MGL_WORD_ON;
    s->this_word[o.code] = uint8_t(word);
    s->children_word[o.code] = uint8_t(word);
    s->lock[o.code] = o.value >= 3 ? 1 : 0;
  }
  if (r->structure_depth > 0) {
    s->structure_depth = r->structure_depth;
    s->this_word[MGL_CODE_STRUCTURE_DEPTH] = MGL_WORD_ON;
    s->children_word[MGL_CODE_STRUCTURE_DEPTH] = MGL_WORD_ON;
  }
  // The threshold is taken over only together with a method; a threshold on its own has no effect
  // here.
  if (r->alpha_method > 0) {
    s->alpha_method = r->alpha_method;
    s->this_word[MGL_CODE_ALPHA_METHOD] = MGL_WORD_ON;
    s->children_word[MGL_CODE_ALPHA_METHOD] = MGL_WORD_ON;
    s->alpha_threshold = r->alpha_threshold;
  }
}
