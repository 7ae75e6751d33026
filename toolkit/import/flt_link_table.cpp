// The directive keyword table and its handlers: state words, numbers,
// names, the real-time sub-keywords, articulations, templates, text and
// light-point pulses.

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "flt_link_local.h"
#include "rx_math_public.h"
#include "flt_gl.h"

namespace {

// Articulation angles are given in degrees and stored in radians; this is used for the conversion.
constexpr float MGL_PI = 3.14159265358979f;

// One spelling of a state and the two words it stands for: the one for the record itself and the
// one its children receive.
struct StateWord {
  const char *word;
  int this_word, children_word;
};

// The "for_children" spellings leave the record's own word not set, and the "this_one" spellings
// mark the children word so that mgl_link_record replaces it with what the parent passes down.
const StateWord mgl_state_words[] = {
    {"off", MGL_WORD_OFF, MGL_WORD_OFF},
    {"on", MGL_WORD_ON, MGL_WORD_ON},
    {"off_for_children", MGL_WORD_NOT_SET, MGL_WORD_OFF},
    {"off_for_subobjects", MGL_WORD_NOT_SET, MGL_WORD_OFF},
    {"on_for_children", MGL_WORD_NOT_SET, MGL_WORD_ON},
    {"on_for_subobjects", MGL_WORD_NOT_SET, MGL_WORD_ON},
    {"this_one_off", MGL_WORD_OFF, MGL_WORD_THIS_ONLY},
    {"this_one_on", MGL_WORD_ON, MGL_WORD_THIS_ONLY},
    // Only where a sub-keyword takes a state.
    {"unspecified", MGL_WORD_UNSPECIFIED, MGL_WORD_UNSPECIFIED},
    {"unspecified_for_children", MGL_WORD_NOT_SET, MGL_WORD_UNSPECIFIED},
    {"this_one_unspecified", MGL_WORD_UNSPECIFIED, MGL_WORD_THIS_ONLY},
};
// Counts the rows before "unspecified". A new plain word has to go above that row and this number
// has to grow with it, or the lookup will miss the last plain word.
constexpr int MGL_PLAIN_STATE_WORDS = 8;

// Applies the negated form of a keyword. Just on and off trade places; not set, this only and
// unspecified have no opposite and stay. Negated, this_one_off turns the record on and leaves the
// children word as this only.
int flip(int w, int positive) {
  if (positive) return w;
  if (w == MGL_WORD_ON) return MGL_WORD_OFF;
  if (w == MGL_WORD_OFF) return MGL_WORD_ON;
  return w;
}

// Looks a state word up; 0 when found.
int state_word(const char *value, int positive, int with_unspecified, int *t, int *c) {
  // The match is exact and case matters. When nothing matches, the two outputs are left untouched,
  // so callers may read them only after a 0.
  int n = with_unspecified ? int(sizeof mgl_state_words / sizeof mgl_state_words[0])
                           : MGL_PLAIN_STATE_WORDS;
  for (int i = 0; i < n; i++) {
    if (!strcmp(value, mgl_state_words[i].word)) {
      *t = flip(mgl_state_words[i].this_word, positive);
      *c = flip(mgl_state_words[i].children_word, positive);
      return 0;
    }
  }
  return -1;
}

const char *file_name() { return mgl.file ? mgl.file->path : "(none)"; }

// Gives a directive without a value its meaning: on for the record and its children, or off for
// both in the negated form. Handlers call it first and then let an explicit state word override
// it.
void set_state(MglLinkCall *call, int positive) {
  call->item->code = call->code;
  call->item->this_word = positive ? MGL_WORD_ON : MGL_WORD_OFF;
  call->item->children_word = call->item->this_word;
}

// Serves the plain on/off directives and is also the first step of several richer handlers. A
// missing or empty value keeps the words from set_state.
int h_state(void *ctx, const char *value, int positive) {
  MglLinkCall *call = static_cast<MglLinkCall *>(ctx);
  set_state(call, positive);
  if (value && *value) {
    int t, c;
    if (state_word(value, positive, 0, &t, &c) != 0) {
      mgl_warn("mgl_link: %s: invalid state: %s\n", file_name(), value);
      // Code 0 keeps the item from being stored. Handlers that want to go on despite a bad state
      // word put the code back after this call.
      call->item->code = 0;
      return -1;
    }
    call->item->this_word = t;
    call->item->children_word = c;
  }
  return 0;
}

// The number of a value directive: the value after "=" when it is not a
// state word, else the next word.
const char *number_text(MglLinkCall *call, const char *value, int positive) {
  // "alpha=0.5" returns "0.5" directly. In "alpha=off 0.5" the value is a state word, so the words
  // are set and the next argument supplies the number. A null result means no number was given;
  // the callers then succeed and leave the number in the item as it was.
  set_state(call, positive);
  if (value && *value) {
    int t, c;
    if (state_word(value, positive, 0, &t, &c) != 0) return value;
    call->item->this_word = t;
    call->item->children_word = c;
  }
  return cms_next_arg(call->cursor);
}

int h_value(void *ctx, const char *value, int positive) {
  MglLinkCall *call = static_cast<MglLinkCall *>(ctx);
  const char *text = number_text(call, value, positive);
  if (!text) return 0;
  if (cms_parse_float(text, &call->item->number) != 0) {
    mgl_warn("mgl_link: %s: Illegal floating point double\n", file_name());
    call->item->code = 0;
    return -1;
  }
  return 0;
}

// Both numbers come from a single argument, and the item is changed only once the pair has parsed,
// so a bad pair leaves neither half behind.
int h_value2(void *ctx, const char *value, int positive) {
  MglLinkCall *call = static_cast<MglLinkCall *>(ctx);
  const char *text = number_text(call, value, positive);
  if (!text) return 0;
  float v[2];
  if (cms_parse_float2(text, v) != 0) {
    mgl_warn("mgl_link: %s: Illegal floating point double\n", file_name());
    call->item->code = 0;
    return -1;
  }
  call->item->number = v[0];
  call->item->number2 = v[1];
  return 0;
}

int h_depth(void *ctx, const char *value, int positive) {
  MglLinkCall *call = static_cast<MglLinkCall *>(ctx);
  // Set before parsing so that a bare directive, or one with just a state word, means a depth of
  // 1.
  call->item->ivalue = 1;
  const char *text = number_text(call, value, positive);
  if (!text) return 0;
  char rest[2];
  // The second conversion catches trailing characters: "3" gives 1 and is accepted, "3x" gives 2
  // and is refused, "x" gives 0 and is refused. The buffer holds the one character and its
  // terminator.
  if (sscanf(text, " %d %1s", &call->item->ivalue, rest) != 1) {
    mgl_warn("mgl_link: %s: Illegal integer value\n", file_name());
    call->item->code = 0;
    return -1;
  }
  return 0;
}

// Sub-keywords key=value that follow a directive.
struct SubWord {
  char *key;
  char *value;
};

// Key and value replace the previous pair, so a handler must copy what it wants to keep past the
// directive. Returns 0 when the directive has no more words.
int next_sub(MglLinkCall *call, SubWord *w) {
  char *word = cms_next_arg(call->cursor);
  if (!word) return 0;
  char *end = nullptr;
  cms_split_value(word, &end, &w->value);
  w->key = word;
  return 1;
}

int h_alpha_method(void *ctx, const char *value, int positive) {
  MglLinkCall *call = static_cast<MglLinkCall *>(ctx);
  h_state(ctx, value, positive);
  // The result of h_state is ignored on purpose of the flow here: after a bad state word the code
  // is restored, and the directive goes on with the plain on or off that set_state gave it.
  call->item->code = call->code;
  // The method is stored as its index in the list below, so the order of the names is part of the
  // meaning. The default 5 is "msalpha"; "method=af_bf" would give 4.
  call->item->ivalue = 5;
  static const char *const methods[] = {"unset", "none", "af", "bf", "af_bf", "msalpha",
                                        "af_msalpha"};
  SubWord w;
  while (next_sub(call, &w)) {
    if (!strcmp(w.key, "method")) {
      int found = -1;
      for (int i = 0; i < 7; i++)
        if (w.value && !strcmp(w.value, methods[i])) found = i;
      if (found < 0) {
        mgl_warn("mgl_link: %s: #alpha_method method= parameter invalid\n", file_name());
        // The code is still set here, but the negative result alone keeps mgl_link_text from
        // storing the item.
        return -1;
      }
      call->item->ivalue = found;
    } else {
      mgl_warn("mgl_link: %s: #alpha_method invalid keyword: %s\n", file_name(), w.key);
      return -1;
    }
  }
  return 0;
}

int h_outline(void *ctx, const char *value, int positive) {
  MglLinkCall *call = static_cast<MglLinkCall *>(ctx);
  h_state(ctx, value, positive);
  // Vector mode is on unless the directive says vector_mode=off.
  call->item->ivalue = 1;
  SubWord w;
  while (next_sub(call, &w)) {
    if (!strcmp(w.key, "vector_mode") && w.value &&
        (!strcmp(w.value, "on") || !strcmp(w.value, "off"))) {
      call->item->ivalue = !strcmp(w.value, "on");
    } else {
      mgl_warn("mgl_link: %s: #outline invalid keyword: %s\n", file_name(), w.key);
      call->item->code = 0;
      return -1;
    }
  }
  // The directive takes effect only when this environment setting can be read and is positive.
  // Otherwise it is still parsed, so that mistakes are reported, but code 0 keeps it from being
  // stored and the call succeeds.
  int aa = 0;
  if (RX_env_inq_value(RX_ENV_CODE_OUTLINE_FOR_AA, &aa) != 0 || aa <= 0)
    call->item->code = 0;
  return 0;
}

// Handles composition and geometry directives, which differ in the code, the extra key
// surface_name that geometry accepts, and the warning text.
int h_name(void *ctx, const char *value, int positive) {
  MglLinkCall *call = static_cast<MglLinkCall *>(ctx);
  h_state(ctx, value, positive);
  call->item->code = call->code;
  bool geometry = call->code == MGL_CODE_GEOMETRY;
  SubWord w;
  while (next_sub(call, &w)) {
    if (!strcmp(w.key, "name") || (geometry && !strcmp(w.key, "surface_name"))) {
      // A repeated name replaces the earlier one, which has to be freed first. A key without a
      // value stores an empty string rather than null.
      R_free(call->item->string);
      size_t n = w.value ? strlen(w.value) : 0;
      call->item->string = static_cast<char *>(R_malloc(n + 1));
      memcpy(call->item->string, w.value ? w.value : "", n + 1);
    } else {
      mgl_warn(geometry ? "mgl_link: %s: #geometry invalid keyword: %s\n"
                        : "mgl_link: %s: #composition invalid keyword: %s\n",
               file_name(), w.key);
      return -1;
    }
  }
  return 0;
}

// A name given as the value: #lts_name=NAME.
int h_value_name(void *ctx, const char *value, int positive) {
  MglLinkCall *call = static_cast<MglLinkCall *>(ctx);
  // State words are not looked up here, so "lts_name=off" gives the name "off". The on or off word
  // comes from the keyword's form alone. A missing name is an error and nothing gets stored.
  set_state(call, positive);
  const char *text = value && *value ? value : cms_next_arg(call->cursor);
  if (!text) return -1;
  size_t n = strlen(text);
  call->item->string = static_cast<char *>(R_malloc(n + 1));
  memcpy(call->item->string, text, n + 1);
  return 0;
}

int h_mtl_retain(void *ctx, const char *value, int positive) {
  MglLinkCall *call = static_cast<MglLinkCall *>(ctx);
  h_state(ctx, value, positive);
  call->item->code = call->code;
  SubWord w;
  while (next_sub(call, &w)) {
    int t, c;
    if (!strcmp(w.key, "name")) {
      R_free(call->item->string);
      size_t n = w.value ? strlen(w.value) : 0;
      call->item->string = static_cast<char *>(R_malloc(n + 1));
      memcpy(call->item->string, w.value ? w.value : "", n + 1);
    } else if (!strcmp(w.key, "optimize") && w.value &&
               (!strcmp(w.value, "on") || !strcmp(w.value, "off"))) {
      call->item->ivalue = !strcmp(w.value, "on");
    } else if (!strcmp(w.key, "state") && w.value && state_word(w.value, 1, 1, &t, &c) == 0) {
      call->item->this_word = t;
      call->item->children_word = c;
    } else {
      mgl_warn("%s: invalid keyword: %s\n", file_name(), w.key);
      return -1;
    }
  }
  return 0;
}

// Works on the original directive instead of the cursor's words, so runs of blanks inside the text
// survive: "text=a  b" stores "a  b" with both blanks. Blanks and equals signs directly after the
// keyword are dropped.
int h_text(void *ctx, const char *, int) {
  MglLinkCall *call = static_cast<MglLinkCall *>(ctx);
  call->item->code = MGL_CODE_TEXT;
  call->item->this_word = call->item->children_word = MGL_WORD_ON;
  // The whole text after the keyword, as written.
  const char *p = call->directive;
  while (*p == ' ' || *p == '\t') p++;
  while (*p && *p != ' ' && *p != '\t' && *p != '=') p++;
  while (*p == ' ' || *p == '\t' || *p == '=') p++;
  size_t n = strlen(p);
  call->item->string = static_cast<char *>(R_malloc(n + 1));
  memcpy(call->item->string, p, n + 1);
  // Uses up the words left in the cursor, since their text has already been taken from the
  // directive.
  cms_rest(call->cursor);
  return 0;
}

// ---------------------------------------------------------------------------
// real3d
// ---------------------------------------------------------------------------

struct R3dRow {
  const char *name;
  int code;
  char kind;  // s state, i int, f float, o obsolete
};

// The codes are written as plain numbers but must agree with the MGL_CODE constants, because
// mgl_link_store switches on them and h_real3d compares them. The code 0 of point_size is not
// stored: its kind is handled before an item is built.
const R3dRow mgl_r3d_rows[] = {
    {"blend", 34, 's'},    {"contour_texture", 35, 's'}, {"edge_on_blend", 36, 's'},
    {"line_sides", 37, 'i'}, {"line_width", 38, 'f'},    {"point_size", 0, 'o'},
    {"lod", 39, 'i'},      {"lod_index", 40, 'i'},       {"lod_model", 41, 's'},
    {"np_scale", 42, 'f'}, {"u_mirror", 43, 's'},        {"u_smooth", 44, 's'},
    {"v_mirror", 45, 's'}, {"v_smooth", 46, 's'},        {"volume_clamp", 47, 's'},
};

// Treats each key as a directive of its own. For "real3d lod=2 blend=off" two items are built and
// stored straight into the state, while the call's own item keeps code 0 so the caller stores
// nothing more. A bad key is skipped and makes the result -1, but the good ones around it still
// take effect.
int h_real3d(void *ctx, const char *, int) {
  MglLinkCall *call = static_cast<MglLinkCall *>(ctx);
  SubWord w;
  int rc = 0;
  while (next_sub(call, &w)) {
    const R3dRow *row = nullptr;
    for (const R3dRow &r : mgl_r3d_rows)
      if (!strcmp(r.name, w.key)) row = &r;
    if (!row) {
      mgl_warn("mgl_link: %s: invalid #real3d keyword: %s\n", file_name(), w.key);
      rc = -1;
      continue;
    }
    // An obsolete key is warned about but does not count as an error.
    if (row->kind == 'o') {
      mgl_warn("mgl_link: %s: #r3d point_size is obsolete\n", file_name());
      continue;
    }
    // A fresh zeroed item for each key, so no number or word carries over from the one before.
    MglLinkItem item{};
    item.code = row->code;
    item.this_word = item.children_word = MGL_WORD_ON;
    bool bad = false;
    // A state key may stand without a value and then means on. The number kinds below require one.
    if (row->kind == 's') {
      int t, c;
      if (w.value && state_word(w.value, 1, 0, &t, &c) == 0) {
        item.this_word = t;
        item.children_word = c;
      } else if (w.value) {
        bad = true;
      }
    } else if (row->kind == 'i') {
      if (!w.value || cms_parse_int(w.value, &item.ivalue) != 0) {
        mgl_warn("mgl_link: %s: Illegal integer value\n", file_name());
        bad = true;
      } else if (row->code == MGL_CODE_R3D_LINE_SIDES && item.ivalue > 255) {
        item.ivalue = 255;
      }
    } else if (!w.value || cms_parse_float(w.value, &item.number) != 0) {
      mgl_warn("mgl_link: %s: Illegal floating point value\n", file_name());
      bad = true;
    }
    if (bad) {
      mgl_warn("mgl_link: %s: invalid #real3d parameter: %s\n", file_name(), w.key);
      rc = -1;
      continue;
    }
    mgl_link_store(&item, call->state);
  }
  return rc;
}

// ---------------------------------------------------------------------------
// Articulations
// ---------------------------------------------------------------------------

void artic_reset(MglArticulation *a) {
  // Starting values for a directive that names few keys: unit axes, scale 1, and ranges so wide
  // that they restrict nothing. The limit bits are 0, so no range is marked as active until a key
  // sets its bits.
  memset(a, 0, sizeof *a);
  for (int i = 0; i < 3; i++) {
    a->axis[i][i] = 1.0f;
    a->pos_min[i] = a->rot_min[i] = a->scale_min[i] = -FLT_MAX;
    a->pos_max[i] = a->rot_max[i] = a->scale_max[i] = FLT_MAX;
    a->scale_init[i] = 1.0f;
  }
  // 1 is the number artic_key records for xaxis, so without axis keys that axis comes first.
  a->order[0] = 1;
  a->order[1] = 0;
}

// Turns the file's z-up vector into the toolkit's y-up one: x stays, z becomes y, and y becomes
// minus z. With a scale of 2, (1, 2, 3) becomes (2, 6, -4). The two arrays must not overlap,
// because out[1] is written before v[1] is read.
void to_toolkit(const float *v, float scale, float *out) {
  out[0] = v[0] * scale;
  out[1] = v[2] * scale;
  out[2] = -v[1] * scale;
}

// One key of the articulate directive. The kind picks the parser, and the slot says where
// artic_key puts the result.
struct ArticKey {
  const char *key;
  char kind;       // t triple, m min/max pair, l limit triple
  int slot;        // which field
  uint32_t flags;  // limit bits the key sets
};

enum { A_POS, A_XAXIS, A_YAXIS, A_ZAXIS, A_POSMIN, A_POSMAX, A_POSINIT, A_POSINC, A_ROTX, A_ROTY,
       A_ROTZ, A_ROTINIT, A_ROTINC, A_SCALEMIN, A_SCALEMAX, A_SCALEINIT, A_SCALEINC, A_POSLIM,
       A_ROTLIM, A_SCALELIM };

// Limit bits come in pairs per axis: position in bits 0 to 5, rotation in 6 to 11, scale in 12 to
// 17. posmin sets 0x25, bits 0, 2 and 5, and posmax 0x1a, bits 1, 3 and 4; the third pair is
// reversed because the file's y is negated on its way to the toolkit's z. Scale has no sign
// change, so scalemin takes bits 12, 14 and 16.
const ArticKey mgl_artic_keys[] = {
    {"pos", 't', A_POS, 0},          {"position", 't', A_POS, 0},
    {"xaxis", 't', A_XAXIS, 0},      {"yaxis", 't', A_YAXIS, 0},
    {"zaxis", 't', A_ZAXIS, 0},      {"posmin", 't', A_POSMIN, 0x25},
    {"posmax", 't', A_POSMAX, 0x1a}, {"posinit", 't', A_POSINIT, 0},
    {"posinc", 't', A_POSINC, 0},    {"rotx_minmax", 'm', A_ROTX, 0xc0},
    {"roty_minmax", 'm', A_ROTY, 0xc00}, {"rotz_minmax", 'm', A_ROTZ, 0x300},
    {"rotinit", 't', A_ROTINIT, 0},  {"rotinc", 't', A_ROTINC, 0},
    {"scalemin", 't', A_SCALEMIN, 0x15000}, {"scalemax", 't', A_SCALEMAX, 0x2a000},
    {"scaleinit", 't', A_SCALEINIT, 0}, {"scaleinc", 't', A_SCALEINC, 0},
    {"poslim", 'l', A_POSLIM, 0},    {"rotlim", 'l', A_ROTLIM, 0},
    {"scalelim", 'l', A_SCALELIM, 0},
};

int artic_key(MglArticulation *a, const ArticKey &k, const char *value, int *axes) {
  // A unit scale of 0 counts as not set and is replaced by 1, since it would collapse every
  // position to the origin.
  float u = mgl.unit_scale != 0.0f ? mgl.unit_scale : 1.0f;
  float deg = MGL_PI / 180.0f;
  if (k.kind == 'l') {
    int v[3];
    if (!value || cms_parse_int3(value, v) != 0) {
      mgl_warn("mgl_link: %s: #articulate %s: Illegal integer triple\n", file_name(), k.key);
      return -1;
    }
    // The start of the key's six bits. For scalelim the third value has base 12 and i 2, so the
    // mask is 3 shifted by 16, 0x30000. A nonzero value sets both bits of the pair, and zero
    // clears them even if an earlier key had set them.
    int base = k.slot == A_POSLIM ? 0 : k.slot == A_ROTLIM ? 6 : 12;
    for (int i = 0; i < 3; i++) {
      uint32_t bits = 3u << (base + i * 2);
      if (v[i])
        a->limits |= bits;
      else
        a->limits &= ~bits;
    }
    return 0;
  }
  if (k.kind == 'm') {
    float v[2];
    if (!value || cms_parse_float2(value, v) != 0) {
      mgl_warn("mgl_link: %s: #articulate %s: Illegal floating point pair\n", file_name(), k.key);
      return -1;
    }
    // Picks the toolkit axis: the file's y rotation goes to index 2 and its z rotation to index 1.
    int axis = k.slot == A_ROTX ? 0 : k.slot == A_ROTY ? 2 : 1;
    float lo = v[0] * deg, hi = v[1] * deg;
    // Negating a range also swaps its ends. From -10 and 30 degrees come -30 and 10, stored in
    // radians, so the lower bound stays the smaller one.
    if (k.slot == A_ROTY) {  // file y becomes toolkit -z
      float t = -lo;
      lo = -hi;
      hi = t;
    }
    a->rot_min[axis] = lo;
    a->rot_max[axis] = hi;
    a->limits |= k.flags;
    return 0;
  }
  float v[3];
  if (!value || cms_parse_float3(value, v) != 0) {
    mgl_warn("mgl_link: %s: #articulate %s: Illegal floating point triple\n", file_name(), k.key);
    return -1;
  }
  switch (k.slot) {
    case A_POS: to_toolkit(v, u, a->position); break;
    case A_XAXIS:
    case A_ZAXIS:
    case A_YAXIS: {
      int axis = k.slot == A_XAXIS ? 0 : k.slot == A_YAXIS ? 1 : 2;
      // The exact negative of what to_toolkit would give, because the file's y axis points along
      // the toolkit's minus z. A y axis of (0, 1, 0) is stored as (0, 0, 1).
      if (k.slot == A_YAXIS) {
        a->axis[axis][0] = -v[0];
        a->axis[axis][1] = -v[2];
        a->axis[axis][2] = v[1];
      } else {
        to_toolkit(v, 1.0f, a->axis[axis]);
      }
      int choice = k.slot == A_XAXIS ? 1 : k.slot == A_ZAXIS ? 2 : 3;
      // Records the sequence in which axes are named, up to two. zaxis followed by xaxis gives 2,
      // 1; a third axis still has its vector stored but no longer affects the order. The counter
      // lives in h_articulate so that it lasts over the keys of one directive.
      if (*axes < 2) a->order[(*axes)++] = choice;
      a->axes_given = *axes;
      break;
    }
    case A_POSMIN: to_toolkit(v, u, a->pos_min); a->limits |= k.flags; break;
    case A_POSMAX: to_toolkit(v, u, a->pos_max); a->limits |= k.flags; break;
    case A_POSINIT: to_toolkit(v, u, a->pos_init); break;
    case A_POSINC: to_toolkit(v, u, a->pos_inc); break;
    // Angles are turned into radians and rearranged like a position, but not multiplied by the
    // unit scale, as they are not lengths.
    case A_ROTINIT: { float r[3] = {v[0] * deg, v[1] * deg, v[2] * deg}; to_toolkit(r, 1.0f, a->rot_init); break; }
    case A_ROTINC: { float r[3] = {v[0] * deg, v[1] * deg, v[2] * deg}; to_toolkit(r, 1.0f, a->rot_inc); break; }
    // Scale factors have no direction, so y and z trade places without a sign change: (1, 2, 3) is
    // stored as (1, 3, 2).
    case A_SCALEMIN: a->scale_min[0] = v[0]; a->scale_min[1] = v[2]; a->scale_min[2] = v[1]; a->limits |= k.flags; break;
    case A_SCALEMAX: a->scale_max[0] = v[0]; a->scale_max[1] = v[2]; a->scale_max[2] = v[1]; a->limits |= k.flags; break;
    case A_SCALEINIT: a->scale_init[0] = v[0]; a->scale_init[1] = v[2]; a->scale_init[2] = v[1]; break;
    case A_SCALEINC: a->scale_inc[0] = v[0]; a->scale_inc[1] = v[2]; a->scale_inc[2] = v[1]; break;
    default: break;
  }
  return 0;
}

int h_articulate(void *ctx, const char *value, int positive) {
  MglLinkCall *call = static_cast<MglLinkCall *>(ctx);
  if (h_state(ctx, value, positive) != 0) return -1;
  // Has to come before the keys are read, because they overwrite just their own fields and rely on
  // the defaults for the rest.
  artic_reset(&call->item->artic);
  int axes = 0, rc = 0;
  SubWord w;
  while (next_sub(call, &w)) {
    const ArticKey *key = nullptr;
    for (const ArticKey &k : mgl_artic_keys)
      if (!strcmp(k.key, w.key)) key = &k;
    if (!key) {
      mgl_warn("mgl_link: %s: invalid #articulate keyword\n", file_name());
      // The loop goes on after a bad key so that one pass reports the others too, but the final -1
      // means that the articulation is not stored.
      rc = -1;
      continue;
    }
    if (artic_key(&call->item->artic, *key, w.value, &axes) != 0) rc = -1;
  }
  // Applied after parsing, so the keys are still checked and the values kept while the
  // articulation is switched off for the record and its children.
  if (mgl.set.disable_dof) call->item->this_word = call->item->children_word = MGL_WORD_OFF;
  return rc;
}

// ---------------------------------------------------------------------------
// Templates
// ---------------------------------------------------------------------------

int h_template(void *ctx, const char *value, int positive) {
  MglLinkCall *call = static_cast<MglLinkCall *>(ctx);
  // Leaves before h_state has set a code, so the item stays at 0 and nothing is stored; the unread
  // words are consumed and the call counts as a success.
  if (mgl.set.no_templates) {
    cms_rest(call->cursor);
    return 0;
  }
  if (h_state(ctx, value, positive) != 0) return -1;
  MglTemplate *t = &call->item->tmpl;
  SubWord w;
  while (next_sub(call, &w)) {
    float v[3];
    if (!strcmp(w.key, "type")) {
      if (w.value && !strcmp(w.value, "point")) {
        t->mode = 2;
        t->type_given = 1;
      } else if (w.value && !strcmp(w.value, "axis")) {
        t->mode = 1;
        t->type_given = 1;
      } else {
        // Unknown types and keys, and malformed vectors, are warned about and passed over; the
        // checks after the loop then decide what the template becomes.
        mgl_warn("mgl_link: %s: #template type keyword unrecognized: %s\n", file_name(),
                 w.value ? w.value : "");
      }
    } else if ((!strcmp(w.key, "axis") || !strcmp(w.key, "position")) && w.value &&
               cms_parse_float3(w.value, v) == 0) {
      bool axis = !strcmp(w.key, "axis");
      float *out = axis ? t->axis : t->position;
      // A direction is only rearranged, while a position is also multiplied by the unit scale.
      to_toolkit(v, axis ? 1.0f : (mgl.unit_scale != 0.0f ? mgl.unit_scale : 1.0f), out);
      (axis ? t->axis_given : t->position_given) = 1;
    } else {
      mgl_warn("mgl_link: %s: #template invalid keyword: %s\n", file_name(), w.key);
    }
  }
  // Without a type the template is taken as an axis one. The warning is left out if an axis was
  // given, since that already implies the type.
  if (!t->type_given) {
    if (!t->axis_given) mgl_warn("mgl_link: %s: #template directive lacks type\n", file_name());
    t->mode = 1;
  }
  if (!t->position_given) {
    mgl_warn("mgl_link: %s: #template directive lacks position\n", file_name());
    // A template without a position cannot be used, yet the call succeeds: it is stored switched
    // off, with mode 0, so it overrides what the parent would have passed down.
    call->item->this_word = call->item->children_word = MGL_WORD_OFF;
    t->mode = 0;
  } else if (call->parent && call->parent->transform_present) {
    // Carries the position through the parent's transform. The result goes to a separate array
    // first, so the input is not overwritten while it is being read.
    float p[3];
    RX_vec_mul_mat4(t->position, call->parent->transform, p);
    memcpy(t->position, p, sizeof p);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Light-point pulses: ( pulse {, pulse} ), a pulse being "intensity,
// duration" or "{r,g,b[,a]}, duration", optionally in its own parentheses.
// ---------------------------------------------------------------------------

struct PulseParse {
  // Next character to read. It moves forward as pieces are accepted, and a failed parse is
  // abandoned, not resumed.
  const char *p;
  // Set as soon as one pulse uses that form; both set means the list mixes them.
  int rgba_seen, intensity_seen;
  const char *what;
};

void pulse_space(PulseParse *s) {
  while (*s->p == ' ' || *s->p == '\t') s->p++;
}

// The message must hold exactly two %s, for the file name and the directive. Returning -1 lets a
// parser report and fail in one statement.
int pulse_error(const char *message) {
  R_msg_print(stderr, R_MSG_SEV_ERROR, 0, message, file_name(), "#lts_pulses");
  return -1;
}

int pulse_float(PulseParse *s, float *v) {
  pulse_space(s);
  char *end = nullptr;
  double d = strtod(s->p, &end);
  // strtod leaves end at the start when there is no number, and it also accepts "inf" and "nan",
  // which the finite test refuses.
  if (end == s->p || !std::isfinite(d))
    return pulse_error("%s: %s: invalid floating point number\n");
  *v = float(d);
  s->p = end;
  return 0;
}

int pulse_expect(PulseParse *s, char c, const char *message) {
  pulse_space(s);
  if (*s->p != c) return pulse_error(message);
  s->p++;
  return 0;
}

// Reads one pulse into five floats, or just checks it when out is null. "(0.5, 2)" gives 0.5, 0.5,
// 0.5, 1, 2: an intensity is spread over red, green and blue, alpha defaults to 1, and the
// duration comes last. Nothing is written until the whole pulse has parsed.
int pulse_one(PulseParse *s, float *out) {
  pulse_space(s);
  bool wrapped = false;
  if (*s->p == '(') {
    wrapped = true;
    s->p++;
  }
  pulse_space(s);
  float r, g, b, a = 1.0f, duration;
  if (*s->p == '{') {
    s->p++;
    if (pulse_float(s, &r) || pulse_expect(s, ',', "%s: %s: syntax error -- comma required\n") ||
        pulse_float(s, &g) || pulse_expect(s, ',', "%s: %s: syntax error -- comma required\n") ||
        pulse_float(s, &b))
      return -1;
    pulse_space(s);
    if (*s->p == ',') {
      s->p++;
      if (pulse_float(s, &a)) return -1;
    }
    if (pulse_expect(s, '}', "%s: %s: syntax error -- right paren required\n")) return -1;
    s->rgba_seen = 1;
  } else {
    if (pulse_float(s, &r)) return -1;
    g = b = r;
    s->intensity_seen = 1;
  }
  if (pulse_expect(s, ',', "%s: %s: syntax error -- comma required\n") ||
      pulse_float(s, &duration))
    return -1;
  if (wrapped && pulse_expect(s, ')', "%s: %s: syntax error -- right paren required\n"))
    return -1;
  if (out) {
    out[0] = r;
    out[1] = g;
    out[2] = b;
    out[3] = a;
    out[4] = duration;
  }
  return 0;
}

// Parses the list into out (count x 5 floats) or only counts when out is
// null; the count, or -1.
int pulse_list(const char *text, float *out, int *rgba) {
  PulseParse s{text, 0, 0, "#lts_pulses"};
  pulse_space(&s);
  if (*s.p != '(') return pulse_error("%s: %s: initial character not left parenthese\n");
  s.p++;
  int count = 0;
  for (;;) {
    // Each pulse has its own block of five floats, so the buffer must hold five times the count
    // found by an earlier counting pass. An empty list "()" fails here for want of a number, so a
    // successful count is at least 1.
    if (pulse_one(&s, out ? out + count * 5 : nullptr) != 0) return -1;
    count++;
    pulse_space(&s);
    if (*s.p == ',') {
      s.p++;
      continue;
    }
    if (*s.p == ')') {
      s.p++;
      break;
    }
    return pulse_error("%s: %s: syntax error -- right paren required\n");
  }
  pulse_space(&s);
  if (*s.p) return pulse_error("%s: %s: syntax error -- junk at end of command\n");
  // Reported in the counting pass only, or the second pass over the same text would print it
  // again. Mixing is allowed.
  if (s.rgba_seen && s.intensity_seen && !out)
    mgl_warn("%s: %s: mixed intensity and rgba specs\n", file_name(), "#lts_pulses");
  if (rgba) *rgba = s.rgba_seen;
  return count;
}

int h_pulses(void *ctx, const char *value, int positive) {
  MglLinkCall *call = static_cast<MglLinkCall *>(ctx);
  set_state(call, positive);
  const char *text = value && *value ? value : cms_next_arg(call->cursor);
  if (!text) return pulse_error("%s: %s: initial character not left parenthese\n");
  int rgba = 0;
  // The first pass checks the text and finds the count for the allocation; the second reads the
  // same text again and fills the block. "(1,0.5,{1,0,0},0.2)" counts 2 pulses and fills 10
  // floats: 1, 1, 1, 1, 0.5, then 1, 0, 0, 1, 0.2.
  int count = pulse_list(text, nullptr, &rgba);
  if (count <= 0) {
    call->item->code = 0;
    return -1;
  }
  // The item owns this block. mgl_link_store makes its own copy, and mgl_link_item_free releases
  // this one.
  call->item->pulses = static_cast<float *>(R_calloc(size_t(count) * 5, sizeof(float)));
  pulse_list(text, call->item->pulses, nullptr);
  call->item->pulse_count = count;
  call->item->pulse_rgba = rgba;
  return 0;
}

// Combined with a code in the rows below, so it must stay clear of the low byte from which
// mgl_link takes the code.
constexpr uint32_t NO = CMS_FLAG_NO_FORM;

}  // namespace

// {keyword, handler, code | form flags}; the order is the lookup order.
const RX_CMS_KEYWORD mgl_link_keywords[] = {
    {"alpha", h_value, MGL_CODE_ALPHA},
    {"alpha_method", h_alpha_method, MGL_CODE_ALPHA_METHOD | NO},
    {"alpha_threshold", h_value, MGL_CODE_ALPHA_THRESHOLD},
    {"anti_alias", h_outline, MGL_CODE_OUTLINE},
    {"articulate", h_articulate, MGL_CODE_ARTICULATE},
    {"dof_articulate", h_articulate, MGL_CODE_ARTICULATE},
    {"collision_detect", nullptr, NO},
    {"composition", h_name, MGL_CODE_COMPOSITION},
    {"cull_by_group", h_state, MGL_CODE_STRUCTURE | NO},
    {"culling", h_state, MGL_CODE_CULLING},
    {"geometry", h_name, MGL_CODE_GEOMETRY},
    {"graphics", h_state, MGL_CODE_GRAPHICS},
    {"hlhsr", h_state, MGL_CODE_HLHSR | NO},
    {"ignore", h_state, MGL_CODE_IGNORE},
    {"ignore_color", h_state, MGL_CODE_IGNORE_COLOR},
    {"ignore_texture", h_state, MGL_CODE_IGNORE_TEXTURE},
    {"lighting", h_state, MGL_CODE_LIGHTING | NO},
    {"linewidth", h_value, MGL_CODE_LINEWIDTH},
    {"lts_azim_sectors", h_value2, MGL_CODE_LTS_AZIM_SECTORS},
    {"lts_dist", h_value, MGL_CODE_LTS_DIST},
    {"lts_elev_sectors", h_value2, MGL_CODE_LTS_ELEV_SECTORS},
    {"lts_enable", h_state, MGL_CODE_LTS_ENABLE},
    {"lts_group_anim_state", h_state, MGL_CODE_LTS_GROUP_ANIM_STATE},
    {"lts_group_name", h_value_name, MGL_CODE_LTS_GROUP_NAME},
    {"lts_group_state", h_state, MGL_CODE_LTS_GROUP_STATE},
    {"lts_name", h_value_name, MGL_CODE_LTS_NAME},
    {"lts_phase_shift", h_value, MGL_CODE_LTS_PHASE_SHIFT},
    {"lts_pulses", h_pulses, MGL_CODE_LTS_PULSES},
    {"lts_size", h_value, MGL_CODE_LTS_SIZE},
    {"lts_size_pixel_max", h_value, MGL_CODE_LTS_SIZE_PIXEL_MAX},
    {"lts_size_pixel_min", h_value, MGL_CODE_LTS_SIZE_PIXEL_MIN},
    {"lts_state", h_state, MGL_CODE_LTS_STATE},
    {"lts_vis_range", h_value, MGL_CODE_LTS_DIST},
    {"lts_fog_burn_thru", h_value, MGL_CODE_LTS_FOG_BURN_THRU},
    {"lts_falloff_angle", h_value, MGL_CODE_LTS_FALLOFF_ANGLE},
    {"msalpha", h_alpha_method, MGL_CODE_ALPHA_METHOD | NO},
    {"mtl_retain", h_mtl_retain, MGL_CODE_MTL_RETAIN | NO},
    {"origin_offset_state", h_state, MGL_CODE_ORIGIN_OFFSET},
    {"outline", h_outline, MGL_CODE_OUTLINE},
    {"real3d", h_real3d, MGL_LINK_FORM_REAL3D},
    {"user_proc", h_value_name, MGL_CODE_USER_PROC | NO},
    {"retain_comments", h_state, MGL_CODE_RETAIN_COMMENTS},
    {"shading", h_state, MGL_CODE_SHADING | NO},
    {"shininess", h_value, MGL_CODE_SHININESS},
    {"smooth_line", h_state, MGL_CODE_SMOOTH_LINE},
    {"smooth_point", h_state, MGL_CODE_SMOOTH_POINT},
    {"smooth_polygon", h_state, MGL_CODE_SMOOTH_POLYGON},
    {"structure", h_state, MGL_CODE_STRUCTURE | NO},
    {"structure_depth", h_depth, MGL_CODE_STRUCTURE_DEPTH},
    {"surface_description", h_name, MGL_CODE_GEOMETRY},
    {"template", h_template, uint32_t(MGL_CODE_TEMPLATE) | MGL_LINK_FORM_TEMPLATE},
    {"text", h_text, MGL_CODE_TEXT},
    {"texture_control", h_state, MGL_CODE_TEXTURE},
    {"texture", h_state, MGL_CODE_TEXTURE},
    {"texture_lod", nullptr, 0},
    {"tmesh", h_state, MGL_CODE_TMESH},
    {nullptr, nullptr, 0},
};
