// The "import" command: keyword=value pairs parsed into an import request
// that joins the queue; "unimport" and "show import".

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "r_public.h"
#include "rx_imp_local.h"

// The queue lives with the request runner.
void RXI_imp_queue_append(RX_ImportRequest *request);
int RXI_imp_queue_remove_matching(const char *name, const char *file, int announce);
int RXI_imp_queue_visit(const char *name, const char *file, void (*fn)(const RX_ImportRequest *));

namespace {

constexpr float RXP_DEG = 3.14159265358979323846f / 180.0f;

// What a keyword handler works on.
struct RXP_ImpParse {
  // Its name and geometry_name are heap copies made while parsing, so an exit before the request
  // is queued has to go through rxp_scratch_free.
  RX_ImportRequest req;  // scratch request
  const char *file;      // text of file=, owned by the command's words
  const char *spl_file;  // text of spatial_logic_file=
  const char *command;
};

int rxp_requires_value() {
  R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "error -- keyword requires value\n");
  return -1;
}

// A control keyword: alone it means on, its "no" form off; a value must be
// a control keyword and is refused with the "no" form.
int rxp_control(RXP_ImpParse *p, const char *value, int positive, int32_t *out) {
  // With no value, the form of the keyword decides: tmesh alone stores RX_CTL_ON, its "no" form
  // RX_CTL_OFF.
  if (!value) {
    *out = positive ? RX_CTL_ON : RX_CTL_OFF;
    return 0;
  }
  // The "no" form already states the setting, so a value beside it is refused before it is even
  // parsed.
  if (!positive) {
    R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "error -- value not allowed with \"no\" form\n");
    R_msg_print_cont(stderr, R_MSG_SEV_ERROR, 0, " in command \"%s\"\n", p->command);
    return -1;
  }
  int v = 0;
  if (cms_control_value(value, &v) != 0) {
    RXI_cmd_unrecognized(value, p->command);
    return -1;
  }
  *out = v;
  return 0;
}

// The target field is a template argument, so each table row gets its own function with the common
// handler signature and no switch over field names is needed.
template <int32_t RX_ImportRequest::*F>
int rxp_kw_control(void *ctx, const char *value, int positive) {
  RXP_ImpParse *p = static_cast<RXP_ImpParse *>(ctx);
  return rxp_control(p, value, positive, &(p->req.*F));
}

// Checks the syntax but throws the result away: collidable and collision_detect leave the request
// unchanged, while a bad value still fails the command.
int rxp_kw_check_control(void *ctx, const char *value, int positive) {
  int32_t ignored = 0;
  return rxp_control(static_cast<RXP_ImpParse *>(ctx), value, positive, &ignored);
}

// color and colour are the opposite of ignore_color and write the same field, so the last of them
// in a command wins.
int rxp_kw_color(void *ctx, const char *value, int positive) {
  RXP_ImpParse *p = static_cast<RXP_ImpParse *>(ctx);
  int32_t v = 0;
  if (rxp_control(p, value, positive, &v) != 0) return -1;
  // Indexed by control value, so the order of the entries depends on the numbering of the RX_CTL
  // constants.
  static const int32_t inverse[] = {RX_CTL_UNSPECIFIED, RX_CTL_ON, RX_CTL_OFF, RX_CTL_ON_ALWAYS,
                                    RX_CTL_OFF_ALWAYS};
  // The range test keeps the index inside the table. Any other value becomes RX_CTL_UNSPECIFIED,
  // which rxp_apply_defaults later turns into RX_CTL_OFF.
  p->req.ignore_color = (v >= 0 && v <= 4) ? inverse[v] : RX_CTL_UNSPECIFIED;
  return 0;
}

template <float (RX_ImportRequest::*F)[3]>
int rxp_kw_float3(void *ctx, const char *value, int) {
  RXP_ImpParse *p = static_cast<RXP_ImpParse *>(ctx);
  if (!value) return rxp_requires_value();
  float v[3];
  if (cms_parse_float3(value, v) != 0) return -1;
  memcpy(p->req.*F, v, sizeof v);
  return 0;
}

// Stores the angles in degrees through the shared handler, then scales them in place: 90, 0, 0
// ends as about 1.5708, 0, 0. A repeated attitude overwrites all three before scaling, so the
// factor is not applied twice.
int rxp_kw_attitude(void *ctx, const char *value, int positive) {
  if (rxp_kw_float3<&RX_ImportRequest::attitude>(ctx, value, positive) != 0) return -1;
  float *a = static_cast<RXP_ImpParse *>(ctx)->req.attitude;
  for (int i = 0; i < 3; i++) a[i] *= RXP_DEG;
  return 0;
}

template <int32_t RX_ImportRequest::*F>
int rxp_kw_int(void *ctx, const char *value, int) {
  RXP_ImpParse *p = static_cast<RXP_ImpParse *>(ctx);
  if (!value) return rxp_requires_value();
  int v = 0;
  if (cms_parse_int(value, &v) != 0) return -1;
  p->req.*F = v;
  return 0;
}

int rxp_kw_structure_depth(void *ctx, const char *value, int positive) {
  RXP_ImpParse *p = static_cast<RXP_ImpParse *>(ctx);
  if (rxp_kw_int<&RX_ImportRequest::structure_depth>(ctx, value, positive) != 0) return -1;
  // A depth of -5 is stored as 0, which leaves the initial -1 as the mark of a depth that was not
  // given.
  if (p->req.structure_depth < 0) p->req.structure_depth = 0;
  // Settles structure only if no earlier word did. A structure keyword later in the command still
  // overwrites this, so an explicit setting survives in either order.
  if (p->req.structure == RX_CTL_UNSPECIFIED) p->req.structure = RX_CTL_OFF;
  return 0;
}

int rxp_kw_alpha_threshold(void *ctx, const char *value, int) {
  RXP_ImpParse *p = static_cast<RXP_ImpParse *>(ctx);
  if (!value) return rxp_requires_value();
  return cms_parse_float(value, &p->req.alpha_threshold);
}

// The flags column holds the number stored in the request; handlers are null because nothing is
// dispatched through this table. rxp_alpha_name reads it in the other direction, and the row with
// a null name ends both searches.
const RX_CMS_KEYWORD rxp_alpha_methods[] = {
    {"unset", nullptr, 0}, {"none", nullptr, 1},    {"af", nullptr, 2},
    {"bf", nullptr, 3},    {"af_bf", nullptr, 4},   {"msalpha", nullptr, 5},
    {"af_msalpha", nullptr, 6}, {nullptr, nullptr, 0},
};

int rxp_kw_alpha_method(void *ctx, const char *value, int) {
  RXP_ImpParse *p = static_cast<RXP_ImpParse *>(ctx);
  if (!value) return rxp_requires_value();
  for (const RX_CMS_KEYWORD *row = rxp_alpha_methods; row->name; row++) {
    // R_str_equal_nocase returns 0 for equal strings, so "AF_BF" selects the row with 4.
    if (R_str_equal_nocase(row->name, value) == 0) {
      p->req.alpha_method = int32_t(row->flags);
      return 0;
    }
  }
  RXI_cmd_unrecognized(value, p->command);
  return -1;
}

// The request owns a heap copy. The previous string is freed, so a repeated keyword keeps the last
// value without leaking the first.
template <char *RX_ImportRequest::*F>
int rxp_kw_copy(void *ctx, const char *value, int) {
  RXP_ImpParse *p = static_cast<RXP_ImpParse *>(ctx);
  if (!value) return rxp_requires_value();
  size_t n = strlen(value);
  char *copy = static_cast<char *>(R_malloc(n + 1));
  memcpy(copy, value, n + 1);
  R_free(p->req.*F);
  p->req.*F = copy;
  return 0;
}

// Keeps only the pointer, which is enough because cms_import_major resolves the name and copies
// the result before it returns. An empty value passes here and is refused after the word loop.
int rxp_kw_file(void *ctx, const char *value, int) {
  if (!value) return rxp_requires_value();
  static_cast<RXP_ImpParse *>(ctx)->file = value;
  return 0;
}

int rxp_kw_spl_file(void *ctx, const char *value, int) {
  if (!value) return rxp_requires_value();
  static_cast<RXP_ImpParse *>(ctx)->spl_file = value;
  return 0;
}

// report_ids and report_mask act alike: the value is not looked at and the mask becomes 15.
int rxp_kw_report(void *ctx, const char *, int) {
  static_cast<RXP_ImpParse *>(ctx)->req.report_mask = 15;
  return 0;
}

constexpr uint32_t NO = CMS_FLAG_NO_FORM;
using R = RX_ImportRequest;

// Several keywords share a field, such as scale and scaling or structure and cull_by_group. Words
// are handled left to right, so the later one wins: drawing_order=5 sort_class=7 leaves 7. The
// lookup is not given a length, hence the null end row.
const RX_CMS_KEYWORD RX_IMPORT_KEYWORDS[] = {
    {"alpha_method", rxp_kw_alpha_method, 0},
    {"alpha_threshold", rxp_kw_alpha_threshold, 0},
    {"attitude", rxp_kw_attitude, 0},
    {"auto_hierarchy", rxp_kw_control<&R::auto_hierarchy>, NO},
    {"collidable", rxp_kw_check_control, NO},
    {"collision_detect", rxp_kw_check_control, NO},
    {"color", rxp_kw_color, NO},
    {"colour", rxp_kw_color, NO},
    {"cull_by_group", rxp_kw_control<&R::structure>, NO},
    {"drawing_order", rxp_kw_int<&R::drawing_order>, 0},
    {"file", rxp_kw_file, 0},
    {"geometry", rxp_kw_control<&R::geometry>, NO},
    {"geometry_name", rxp_kw_copy<&R::geometry_name>, 0},
    {"geo_separate", rxp_kw_control<&R::geo_separate>, NO},
    {"ignore_color", rxp_kw_control<&R::ignore_color>, 0},
    {"ignore_texture", rxp_kw_control<&R::ignore_texture>, 0},
    {"name", rxp_kw_copy<&R::name>, 0},
    {"origin_offset_state", rxp_kw_control<&R::origin_offset>, NO},
    {"position", rxp_kw_float3<&R::position>, 0},
    {"purge", rxp_kw_control<&R::purge>, 0},
    {"report_ids", rxp_kw_report, 0},
    {"report_mask", rxp_kw_report, 0},
    {"retain_comments", rxp_kw_control<&R::retain_comments>, 0},
    {"retain_gfx", rxp_kw_control<&R::retain_gfx>, 0},
    {"scale", rxp_kw_float3<&R::scale>, 0},
    {"scaling", rxp_kw_float3<&R::scale>, 0},
    {"smooth_line", rxp_kw_control<&R::smooth_line>, 0},
    {"smooth_point", rxp_kw_control<&R::smooth_point>, 0},
    {"smooth_polygon", rxp_kw_control<&R::smooth_polygon>, 0},
    {"spatial_logic_file", rxp_kw_spl_file, 0},
    {"spatial_logic_state", rxp_kw_control<&R::spatial_logic_state>, 0},
    {"sort_class", rxp_kw_int<&R::drawing_order>, 0},
    {"structure", rxp_kw_control<&R::structure>, NO},
    {"structure_depth", rxp_kw_structure_depth, 0},
    {"surface", rxp_kw_copy<&R::geometry_name>, 0},
    {"surface_description", rxp_kw_control<&R::geometry>, NO},
    {"tmesh", rxp_kw_control<&R::tmesh>, NO},
    {"verbose", rxp_kw_control<&R::verbose>, NO},
    {"hlhsr", rxp_kw_control<&R::hlhsr>, NO},
    {"lighting", rxp_kw_control<&R::lighting>, NO},
    {"mtl_retain", rxp_kw_control<&R::mtl_retain>, NO},
    {"shading", rxp_kw_control<&R::shading>, NO},
    {"texture", rxp_kw_control<&R::texture>, NO},
    {nullptr, nullptr, 0},
};

static_assert(sizeof(RX_IMPORT_KEYWORDS) / sizeof(RX_IMPORT_KEYWORDS[0]) == 44,
              "43 import keywords and the end row");

// Clearing leaves the strings null, so they can be freed at any point, and the controls at 0,
// which rxp_apply_defaults has to see as RX_CTL_UNSPECIFIED. structure_depth starts at -1 because
// 0 is a depth the user can ask for.
void rxp_scratch_init(RX_ImportRequest *r) {
  memset(r, 0, sizeof *r);
  r->size = int32_t(sizeof(RX_ImportRequest));
  r->scale[0] = r->scale[1] = r->scale[2] = 1.0f;
  r->drawing_order = 100;
  r->alpha_threshold = -1.0f;
  r->structure_depth = -1;
}

// Frees the two strings that parsing allocates. It must not run once the request has been copied
// for the queue, because that copy holds the same pointers.
void rxp_scratch_free(RX_ImportRequest *r) {
  R_free(r->name);
  R_free(r->geometry_name);
  r->name = r->geometry_name = nullptr;
}

char *rxp_strdup(const char *s) {
  if (!s) return nullptr;
  size_t n = strlen(s);
  char *c = static_cast<char *>(R_malloc(n + 1));
  memcpy(c, s, n + 1);
  return c;
}

void rxp_syntax(const char *who, const char *word, const char *value, const char *command) {
  R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "%s: syntax error in \"%s", who, word);
  if (value) R_msg_print_cont(stderr, R_MSG_SEV_ERROR, 0, "=%s", value);
  R_msg_print_cont(stderr, R_MSG_SEV_ERROR, 0, "\" for command \"%s\"\n", command);
}

// Settles tmesh from the environment when the command did not. Unset or "0" gives off, set but
// empty or "1" gives on, and other text must be a control word. Text that is none of these is
// reported and counts as off, so the import still goes ahead.
int32_t rxp_tmesh_default() {
  const char *v = getenv("RX_IMPORT_TMESH");
  if (!v || strcmp(v, "0") == 0) return RX_CTL_OFF;
  if (!*v || strcmp(v, "1") == 0) return RX_CTL_ON;
  int c = 0;
  if (cms_control_value(v, &c) == 0) return c;
  R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "unrecognized translation for \"%s\" == \"%s\"\n",
              "RX_IMPORT_TMESH", v);
  return RX_CTL_OFF;
}

// Touches only controls that are still unspecified, so it has to run after the last word is
// parsed. geo_separate, lighting, shading and spatial_logic_state are in neither list and can
// reach the importer unspecified.
void rxp_apply_defaults(RX_ImportRequest *r) {
  int32_t *off_fields[] = {&r->auto_hierarchy, &r->geometry,       &r->structure,
                           &r->ignore_color,   &r->mtl_retain,     &r->verbose,
                           &r->origin_offset,  &r->retain_comments, &r->smooth_polygon,
                           &r->smooth_line,    &r->smooth_point,   &r->ignore_texture,
                           &r->retain_gfx};
  for (int32_t *f : off_fields) {
    if (*f == RX_CTL_UNSPECIFIED) *f = RX_CTL_OFF;
  }
  int32_t *on_fields[] = {&r->hlhsr, &r->purge, &r->texture};
  for (int32_t *f : on_fields) {
    if (*f == RX_CTL_UNSPECIFIED) *f = RX_CTL_ON;
  }
  if (r->tmesh == RX_CTL_UNSPECIFIED) r->tmesh = rxp_tmesh_default();
}

// A qualifier value ending in "*" matches by prefix, others exactly.
bool rxp_match(const char *pattern, const char *text) {
  if (!text) return false;
  size_t n = strlen(pattern);
  // For "tank*" n is 5 and the first 4 characters are compared. A lone "*" compares none and so
  // matches any text that is not null.
  if (n > 0 && pattern[n - 1] == '*') return strncmp(pattern, text, n - 1) == 0;
  return strcmp(pattern, text) == 0;
}

const char *rxp_alpha_name(int v) {
  for (const RX_CMS_KEYWORD *row = rxp_alpha_methods; row->name; row++) {
    if (int(row->flags) == v) return row->name;
  }
  return "unknown";
}

void rxp_show_one(const RX_ImportRequest *r) {
  const char *(*c)(int) = cms_control_name;
  FILE *o = stdout;
  fprintf(o, "\nimport file=%s\n", r->file ? r->file : "");
  fprintf(o, "    name=%s\n", r->name ? r->name : "<null>");
  fprintf(o, "    structure=%s structure_depth=%d auto_hierarchy=%s\n", c(r->structure),
          r->structure_depth, c(r->auto_hierarchy));
  fprintf(o, "    retain_comments=%s\n", c(r->retain_comments));
  fprintf(o, "    smooth_line=%s smooth_point=%s smooth_polygon=%s\n", c(r->smooth_line),
          c(r->smooth_point), c(r->smooth_polygon));
  fprintf(o, "    spatial_logic_state=%s\n", c(r->spatial_logic_state));
  if (r->spatial_logic_file) fprintf(o, "    spatial_logic_file=%s\n", r->spatial_logic_file);
  // The line end is printed separately, so an order of 0 leaves an empty line here.
  if (r->drawing_order != 0) fprintf(o, "    drawing_order=%d", r->drawing_order);
  fprintf(o, "\n");
  if (r->geometry_name) fprintf(o, "    geometry_name=%s\n", r->geometry_name);
  fprintf(o, "    geometry=%s\n", c(r->geometry));
  fprintf(o, "    geo_separate=%s\n", c(r->geo_separate));
  if (r->report_mask) fprintf(o, "    report_mask\n");
  fprintf(o, "    hlhsr=%s\n", c(r->hlhsr));
  fprintf(o, "    lighting=%s mtl_retain=%s\n", c(r->lighting), c(r->mtl_retain));
  fprintf(o, "    alpha_method=%s, alpha_threshold=%g\n", rxp_alpha_name(r->alpha_method),
          double(r->alpha_threshold));
  fprintf(o, "    retain_gfx=%s\n", c(r->retain_gfx));
  fprintf(o, "    ignore_color=%s shading=%s\n", c(r->ignore_color), c(r->shading));
  fprintf(o, "    purge=%s ignore_texture=%s texture=%s\n", c(r->purge), c(r->ignore_texture),
          c(r->texture));
  fprintf(o, "    origin_offset_state=%s, tmesh=%s\n", c(r->origin_offset), c(r->tmesh));
  fprintf(o, "    attitude=(%f,%f,%f)\n", double(r->attitude[0] / RXP_DEG),
          double(r->attitude[1] / RXP_DEG), double(r->attitude[2] / RXP_DEG));
  fprintf(o, "    position=(%f,%f,%f)\n", double(r->position[0]), double(r->position[1]),
          double(r->position[2]));
  fprintf(o, "    scaling=(%f,%f,%f)\n", double(r->scale[0]), double(r->scale[1]),
          double(r->scale[2]));
}

}  // namespace

// With no filter everything matches. With both given, one hit is enough: name=a file=b selects
// requests that fit either. The file pattern is compared with the resolved path that
// cms_import_major stored, not with the text typed in the import command.
int RXI_imp_request_matches(const RX_ImportRequest *r, const char *name, const char *file) {
  if (!name && !file) return 1;
  if (file && rxp_match(file, r->file)) return 1;
  if (name && rxp_match(name, r->name)) return 1;
  return 0;
}

// Works on a scratch request and queues a heap copy only when every word was accepted and the file
// was found. Each failure frees the scratch strings and returns -1 with the queue untouched. No
// importer runs here; that happens in RXI_imp_run_queue.
int cms_import_major(CMS_Cursor *cursor, const char *command) {
  RXP_ImpParse p{};
  rxp_scratch_init(&p.req);
  p.command = command;
  for (char *word = cms_next_arg(cursor); word; word = cms_next_arg(cursor)) {
    char *end = nullptr, *value = nullptr;
    cms_split_value(word, &end, &value);
    int positive = 1;
    const RX_CMS_KEYWORD *row = cms_keyword_find(word, RX_IMPORT_KEYWORDS, &positive);
    if (!row) {
      RXI_cmd_unrecognized(word, command);
      rxp_scratch_free(&p.req);
      return -1;
    }
    if (row->handler(&p, value, positive) != 0) {
      rxp_syntax("cms_import_major", word, value, command);
      rxp_scratch_free(&p.req);
      return -1;
    }
  }
  // Catches a command without file= as well as one with an empty value.
  if (!p.file || !*p.file) {
    R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "null file name illegal in command:\n    \"%s\"\n",
                command);
    rxp_scratch_free(&p.req);
    return -1;
  }
  char resolved[1024];
  int found = efs_expand_to_buffer(nullptr, p.file, resolved, int(sizeof resolved));
  if (found <= 0) {
    R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "unable to open file: %s\n", p.file);
    // This second expansion serves the message only: the expanded name is shown when it differs
    // from what was typed.
    EFS_OPTIONS quiet{EFS_OPT_DROP_UNDEFINED, nullptr, nullptr, nullptr};
    char *expanded = nullptr;
    if (efs_expand_path(&quiet, p.file, &expanded) >= 0 && expanded &&
        strcmp(expanded, p.file) != 0) {
      R_msg_print_cont(stderr, R_MSG_SEV_ERROR, 0, "    expanded file name was: %s\n",
                       expanded);
    }
    R_free(expanded);
    R_msg_print_cont(stderr, R_MSG_SEV_ERROR, 0, "    no matching file was found\n");
    rxp_scratch_free(&p.req);
    return -1;
  }
  rxp_apply_defaults(&p.req);
  // The plain struct copy below hands name and geometry_name over to the heap request, so
  // rxp_scratch_free must not be called from here on.
  RX_ImportRequest *r = static_cast<RX_ImportRequest *>(R_malloc(sizeof *r));
  *r = p.req;
  // resolved lives on the stack and spl_file points into the command's words, while the request
  // outlives this call, so both need copies. An absent spatial_logic_file stays null.
  r->file = rxp_strdup(resolved);
  r->spatial_logic_file = rxp_strdup(p.spl_file);
  RXI_imp_queue_append(r);
  return 0;
}

namespace {

// The flags value is a tag that picks the output in cms_import_qual: 0 for name, 1 for file.
const RX_CMS_KEYWORD rxp_qual_table[] = {
    {"name", nullptr, 0},
    {"file", nullptr, 1},
    {nullptr, nullptr, 0},
};

}  // namespace

// The results are the value pointers from the split words, not copies, so callers use them during
// the command and do not free them. Null means the qualifier was not given, and a repeated one
// keeps its last value. On failure both are null.
int cms_import_qual(CMS_Cursor *cursor, const char *command, char **name, char **file) {
  *name = *file = nullptr;
  for (char *word = cms_next_arg(cursor); word; word = cms_next_arg(cursor)) {
    char *end = nullptr, *value = nullptr;
    cms_split_value(word, &end, &value);
    const RX_CMS_KEYWORD *row = cms_keyword_find(word, rxp_qual_table, nullptr);
    if (!row || !value) {
      rxp_syntax("cms_import_qual", word, value, command);
      *name = *file = nullptr;
      return -1;
    }
    if (row->flags == 0) *name = value;
    else *file = value;
  }
  return 0;
}

// Without qualifiers this empties the queue. Finding nothing to remove is no error.
int RXI_imp_unimport(CMS_Cursor *cursor, const char *command) {
  char *name = nullptr, *file = nullptr;
  if (cms_import_qual(cursor, command, &name, &file) != 0) return -1;
  RXI_imp_queue_remove_matching(name, file, 1);
  R_msg_print_flags(stdout, R_MSG_SEV_DETAIL, 0, R_MSG_FLAG_SUPPRESS_PREFIX, "\n");
  return 0;
}

int RXI_imp_show(CMS_Cursor *cursor, const char *command) {
  char *name = nullptr, *file = nullptr;
  // Parsed before anything is printed, so a bad command produces no heading.
  if (cms_import_qual(cursor, command, &name, &file) != 0) return -1;
  if (name && file) {
    fprintf(stdout, "List of data importation requests for name %s or file %s:\n", name, file);
  } else if (name) {
    fprintf(stdout, "List of data importation requests for name %s:\n", name);
  } else if (file) {
    fprintf(stdout, "List of data importation requests for file %s:\n", file);
  } else {
    fprintf(stdout, "List of data importation requests:\n");
  }
  RXI_imp_queue_visit(name, file, rxp_show_one);
  fprintf(stdout, "\n");
  fflush(stdout);
  return 0;
}
