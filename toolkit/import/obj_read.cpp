// The Wavefront model reader: the import entry, the keyword table, groups,
// objects and level-of-detail lines as nested definitions, and the closing
// statistics.

#include <cstdlib>
#include <cstring>

#include <GL/gl.h>
#include "obj_local.h"

// Reads a model line by line, looks up each keyword in a table and lets its handler append
// numbers, switch material or move between nested definitions. RXI_imp_read_obj owns the ObjRead
// state on its stack and publishes it through obj_reading, which impOpenGroup, impCloseGroup and
// impBuildObject depend on. Definitions nest as top, object, group, face group, and are closed
// innermost first because their face counts sit on a stack. Materials, textures and library names
// live in obj_tables instead and carry over from one import to the next.
ObjTables obj_tables;
ObjRead *obj_reading;

void RXI_imp_obj_reset() {
  // The file names and library names are owned by the tables, so they are freed before the memset
  // drops the pointers.
  for (int i = 0; i < obj_tables.texture_count; i++) R_free(obj_tables.textures[i].file);
  for (int i = 0; i < obj_tables.library_count; i++) R_free(obj_tables.libraries[i]);
  memset(&obj_tables, 0, sizeof obj_tables);
}

namespace {

void obj_copy(char *dst, size_t size, const char *src) {
  size_t n = strnlen(src, size - 1);
  memcpy(dst, src, n);
  dst[n] = '\0';
}

// The first word of text into out (size bytes); empty when none.
void obj_word(const char *text, char *out, size_t size) {
  const char *p = text;
  while (*p == ' ' || *p == '\t') p++;
  size_t n = strcspn(p, " \t\r\n");
  if (n > size - 1) n = size - 1;
  memcpy(out, p, n);
  out[n] = '\0';
}

// Starts the count of a newly opened definition at zero; obj_face raises the top entry. Storage
// grows by eight entries, from a capacity of 0.
void obj_stack_push(ObjRead *r) {
  if (r->stack_count == r->stack_capacity) {
    r->stack_capacity += 8;
    r->stack = static_cast<int *>(impRealloc(r->stack, sizeof(int) * size_t(r->stack_capacity)));
  }
  r->stack[r->stack_count++] = 0;
}

}  // namespace

// Every open pushes one face count and the matching close pops it, so definitions must go through
// this pair. The GL state is enabled after the open so that it belongs to the definition.
void impOpenGroup(const char *name, RX_OBD **out) {
  ObjRead *r = obj_reading;
  obj_stack_push(r);
  RX_obd_open(name, out);
  if (r->lighting) glEnable(GL_LIGHTING);
  if (r->smoothing) glEnable(GL_POLYGON_SMOOTH);
}

void impCloseGroup(RX_OBD **d) {
  ObjRead *r = obj_reading;
  // A null handle does nothing, which lets callers close each level without asking whether it was
  // opened.
  if (!*d) return;
  RX_mtl_set_current(nullptr);
  RX_txr_set_current(nullptr);
  if (r->smoothing) glDisable(GL_POLYGON_SMOOTH);
  if (r->lighting) glDisable(GL_LIGHTING);
  // Definitions nest as they are opened, so the top count is this one's.
  if (r->stack_count > 0) obdSetImportFlag(*d, r->stack[--r->stack_count]);
  RX_obd_close(*d);
  *d = nullptr;
}

// Makes the "default" toolkit material and its slot once, and makes that slot current so that
// faces before any "usemtl" have a material. Later calls return 0 at once; -1 means the slots are
// full.
int obj_default_slot() {
  ObjTables &t = obj_tables;
  if (t.default_mtl) return 0;
  if (t.material_count >= OBJ_MATERIALS_MAX) return -1;
  RX_mtl_create(&t.default_mtl);
  RX_mtl_set_name(t.default_mtl, "default");
  ObjMaterial *m = &t.materials[t.material_count];
  // The slot's own mtl stays null here; the first lit face finds the toolkit material by its name.
  memset(m, 0, sizeof *m);
  obj_copy(m->name, sizeof m->name, "default");
  RX_mtl_inq_face(t.default_mtl, &m->face);
  RX_mtl_inq_shininess(t.default_mtl, &m->shininess);
  RX_mtl_inq_ambient(t.default_mtl, m->ambient);
  RX_mtl_inq_diffuse(t.default_mtl, m->diffuse);
  RX_mtl_inq_emission(t.default_mtl, m->emission);
  RX_mtl_inq_specular(t.default_mtl, m->specular);
  t.current = t.material_count++;
  return 0;
}

namespace {

// Capacity doubles from 1, so a fifth element makes it 8. Growing may move the block, so pointers
// into data must not be kept across an append.
void obj_append(ObjArray *a, const float *values) {
  if (a->count == a->capacity) {
    a->capacity = a->capacity ? a->capacity * 2 : 1;
    a->data = static_cast<float *>(impRealloc(a->data, sizeof(float) * size_t(a->width) * size_t(a->capacity)));
  }
  memcpy(a->data + size_t(a->count) * size_t(a->width), values, sizeof(float) * size_t(a->width));
  a->count++;
}

void obj_numbers(const char *text, float *out, int n) {
  char *end = nullptr;
  const char *p = text;
  for (int i = 0; i < n; i++) {
    out[i] = strtof(p, &end);
    if (end == p) {
      // Carries on with the outer index, so everything from the first unreadable number on is
      // zero: "1 2" read as three gives 1, 2, 0.
      for (; i < n; i++) out[i] = 0.0f;
      return;
    }
    p = end;
  }
}

// An element is appended even when numbers are missing, since a dropped line would shift the index
// of every later vertex. Values after the third are ignored.
int kw_v(ObjRead *r, char *args, const char *) {
  float v[3];
  obj_numbers(args, v, 3);
  obj_append(&r->v, v);
  return 0;
}

int kw_vn(ObjRead *r, char *args, const char *) {
  float v[3];
  obj_numbers(args, v, 3);
  RX_vec_normalize(v, v);
  obj_append(&r->vn, v);
  return 0;
}

int kw_vt(ObjRead *r, char *args, const char *) {
  float v[2];
  obj_numbers(args, v, 2);
  obj_append(&r->vt, v);
  return 0;
}

// Builds names such as "wheel_2". The longest needs 255 characters, an underscore, 11 for the int
// and the terminator, 268 in all, within the 272 bytes.
void obj_open_face_group(ObjRead *r) {
  char name[OBJ_NAME_SIZE + 16];
  snprintf(name, sizeof name, "%s_%d", r->last_group, r->group_counter);
  impOpenGroup(name, &r->face_group);
}

int kw_g(ObjRead *r, char *args, const char *) {
  if (!r->structure) return 0;
  char name[OBJ_NAME_SIZE];
  obj_word(args, name, sizeof name);
  // Repeating the current name keeps the group open and ends only its face group; the raised
  // counter gives the next face group a different name. last_group starts out as the model's name.
  if (strcmp(name, r->last_group) == 0) {
    r->group_counter++;
    impCloseGroup(&r->face_group);
  } else {
    obj_copy(r->last_group, sizeof r->last_group, name);
    r->group_counter = 0;
    // The face group lies inside the group and has to close first, or each would take the other's
    // face count.
    impCloseGroup(&r->face_group);
    impCloseGroup(&r->group);
    impOpenGroup(name, &r->group);
  }
  r->groups++;
  return 0;
}

// A new object ends whatever is open below the top definition, innermost first.
int kw_o(ObjRead *r, char *args, const char *) {
  if (!r->structure) return 0;
  char name[OBJ_NAME_SIZE];
  obj_word(args, name, sizeof name);
  impCloseGroup(&r->face_group);
  impCloseGroup(&r->group);
  impCloseGroup(&r->object);
  impOpenGroup(name, &r->object);
  r->groups++;
  return 0;
}

// Opens the face group at once instead of waiting for a face, because the range and state are set
// on its handle.
int kw_lod(ObjRead *r, char *, const char *) {
  r->group_counter++;
  impCloseGroup(&r->face_group);
  obj_open_face_group(r);
  RX_obd_set_lod_range(r->face_group, 0.0f, 1000000.0f);
  RX_obd_set_lod_state(r->face_group, 1);
  return 0;
}

int kw_f(ObjRead *r, char *args, const char *) {
  // The face group is opened by its first face, so a "g" line without faces leaves no empty one
  // behind. With structure off, plain faces go straight into the definition already open.
  if (r->structure && !r->face_group) {
    r->group_counter++;
    obj_open_face_group(r);
  }
  return obj_face(r, args);
}

// Names are compared with case, and the first slot of that name wins. An unknown name is reported
// and falls back to a "default" slot.
int kw_usemtl(ObjRead *, char *args, const char *) {
  ObjTables &t = obj_tables;
  char name[OBJ_NAME_SIZE];
  obj_word(args, name, sizeof name);
  for (int i = 0; i < t.material_count; i++) {
    if (strcmp(t.materials[i].name, name) == 0) {
      t.current = i;
      return 0;
    }
  }
  R_msg_print_flags(t.messages, R_MSG_SEV_WARNING, 0, R_MSG_FLAG_SUPPRESS_PREFIX,
                    "%s Warning: could not find material %s\n", R_msg_inq_prefix(), name);
  for (int i = 0; i < t.material_count; i++)
    if (strcmp(t.materials[i].name, "default") == 0) t.current = i;
  return 0;
}

int kw_mtllib(ObjRead *, char *args, const char *) {
  ObjTables &t = obj_tables;
  char name[OBJ_NAME_SIZE];
  obj_word(args, name, sizeof name);
  for (int i = 0; i < t.library_count; i++) {
    if (strcmp(t.libraries[i], name) == 0) {
      R_msg_print_flags(t.messages, R_MSG_SEV_WARNING, 0, R_MSG_FLAG_SUPPRESS_PREFIX,
                        "%s Warning: Wavefront material library %s already loaded\n",
                        R_msg_inq_prefix(), name);
      return 0;
    }
  }
  // The name is recorded before the file is read, so a library that could not be opened is not
  // tried again either. With the table full the library is still read, just not remembered.
  if (t.library_count < OBJ_LIBRARIES_MAX) {
    size_t n = strlen(name) + 1;
    t.libraries[t.library_count] = static_cast<char *>(impMalloc(n));
    memcpy(t.libraries[t.library_count++], name, n);
  }
  RXI_imp_read_mtl(name);
  return 0;
}

int kw_unsupported(ObjRead *, char *args, const char *keyword) {
  obj_tables.unsupported++;
  if (obj_tables.verbose)
    R_msg_print_flags(obj_tables.messages, R_MSG_SEV_WARNING, 0, R_MSG_FLAG_SUPPRESS_PREFIX,
                      "%s unsupported Wavefront obj attribute: %s %s", R_msg_inq_prefix(), keyword,
                      args);
  return 0;
}

// The handler receives the keyword as written in the file, which kw_unsupported prints; the
// reading loop ignores its return value.
struct ObjKeyword {
  const char *word;
  int (*fn)(ObjRead *r, char *args, const char *keyword);
};

// Matched without regard to case. Adding a keyword takes only an entry here and a handler of this
// signature.
const ObjKeyword OBJ_KEYWORDS[] = {
    {"v", kw_v}, {"vn", kw_vn}, {"vt", kw_vt}, {"g", kw_g}, {"o", kw_o}, {"lod", kw_lod},
    {"f", kw_f}, {"fo", kw_f}, {"usemtl", kw_usemtl}, {"mtllib", kw_mtllib},
    {"bevel", kw_unsupported}, {"bmat", kw_unsupported}, {"bsp", kw_unsupported},
    {"bzp", kw_unsupported}, {"c_interp", kw_unsupported}, {"cdc", kw_unsupported},
    {"con", kw_unsupported}, {"cstype", kw_unsupported}, {"ctech", kw_unsupported},
    {"curv", kw_unsupported}, {"curv2", kw_unsupported}, {"d_interp", kw_unsupported},
    {"deg", kw_unsupported}, {"end", kw_unsupported}, {"hole", kw_unsupported},
    {"l", kw_unsupported}, {"maplib", kw_unsupported}, {"mg", kw_unsupported},
    {"p", kw_unsupported}, {"param", kw_unsupported}, {"res", kw_unsupported},
    {"s", kw_unsupported}, {"scrv", kw_unsupported}, {"shadow_obj", kw_unsupported},
    {"sp", kw_unsupported}, {"stech", kw_unsupported}, {"step", kw_unsupported},
    {"surf", kw_unsupported}, {"trace_obj", kw_unsupported}, {"trim", kw_unsupported},
    {"usemap", kw_unsupported}, {"vp", kw_unsupported},
};

void obj_free_read(ObjRead *r) {
  R_free(r->v.data);
  R_free(r->vn.data);
  R_free(r->vt.data);
}

}  // namespace

int RXI_imp_read_obj(RX_ImportRequest *request, RX_ImportStatus *status) {
  ObjTables &t = obj_tables;
  // The material reader and the face code report through these two fields, so they are set before
  // anything can print.
  t.messages = stdout;
  t.verbose = request->verbose == RX_CTL_ON;
  ObjRead r{};
  r.request = request;
  r.v.width = r.vn.width = 3;
  r.vt.width = 2;
  r.structure = request->structure == RX_CTL_ON;
  int smooth_env = 0;
  RX_env_inq_value(8, &smooth_env);
  // An environment value of 1 or more turns smoothing off, whatever the request says.
  r.smoothing = smooth_env >= 1 ? 0
                                : (request->smooth_polygon == RX_CTL_ON ||
                                   request->smooth_polygon == RX_CTL_ON_ALWAYS);
  FILE *fp = nullptr;
  char path[OBJ_PATH_MAX];
  // Nothing has been opened or allocated for the import yet, so failing here needs no cleanup.
  if (!request->file || impOpenFile(request->file, &fp, path) != 0) return -1;
  // Must be set before the first impOpenGroup, which works on this pointer.
  obj_reading = &r;
  // The material reader searches this directory for the libraries the model names.
  R_path_split(path, sizeof t.model_dir, t.model_dir, nullptr);
  char name[OBJ_NAME_SIZE] = "";
  if (request->name && request->name[0])
    obj_copy(name, sizeof name, request->name);
  else
    R_path_base_name(path, sizeof name, name, nullptr);
  R_msg_print_flags(t.messages, R_MSG_SEV_INFO, 0, R_MSG_FLAG_SUPPRESS_PREFIX,
                    "%s Importing Wavefront obj file: %s as %s\n", R_msg_inq_prefix(), path, name);
  obj_default_slot();
  // Without a geometry request surface stays null, and the face code then only draws.
  if (request->geometry == RX_CTL_ON) RX_geo_create_named(name, &r.surface);
  // An explicit on or off in the request wins; any other setting leaves the choice to the
  // environment value.
  if (request->lighting == RX_CTL_OFF || request->lighting == RX_CTL_OFF_ALWAYS)
    r.lighting = 0;
  else if (request->lighting == RX_CTL_ON || request->lighting == RX_CTL_ON_ALWAYS)
    r.lighting = 1;
  else
    RX_env_inq_value(4, &r.lighting);
  obj_copy(r.last_group, sizeof r.last_group, name);
  impOpenGroup(name, &r.top);
  if (r.surface) {
    RX_geo_set_obd(r.surface, r.top);
    RX_obd_set_surface(r.top, r.surface);
  }

  char *line = static_cast<char *>(impMalloc(OBJ_LINE_MAX));
  // The blank put in for a backslash keeps numbers on joined lines apart.
  while (obj_read_line(fp, line, 1)) {
    char *keyword, *args;
    if (!obj_split(line, &keyword, &args)) continue;
    const ObjKeyword *k = nullptr;
    for (const ObjKeyword &e : OBJ_KEYWORDS)
      if (R_str_equal_nocase(e.word, keyword) == 0) k = &e;
    if (k) {
      k->fn(&r, args, keyword);
    } else {
      t.unrecognized++;
      R_msg_print_flags(t.messages, R_MSG_SEV_WARNING, 0, R_MSG_FLAG_SUPPRESS_PREFIX,
                        "%s Warning: unrecognized Wavefront obj attribute: %s %s",
                        R_msg_inq_prefix(), keyword, args);
    }
  }
  R_free(line);
  fclose(fp);

  if (t.verbose) {
    const char *p = R_msg_inq_prefix();
    FILE *o = t.messages;
    int f = R_MSG_FLAG_SUPPRESS_PREFIX | R_MSG_FLAG_FORCE;
    R_msg_print_flags(o, R_MSG_SEV_INFO, 0, f, "%s\n", p);
    R_msg_print_flags(o, R_MSG_SEV_INFO, 0, f, "%s input file name        = %s\n", p, request->file);
    // This and the unrecognized count come from obj_tables and add up over imports until a reset;
    // the figures below belong to this import alone.
    R_msg_print_flags(o, R_MSG_SEV_INFO, 0, f, "%s unsupported attribute  = %d\n", p, t.unsupported);
    R_msg_print_flags(o, R_MSG_SEV_INFO, 0, f, "%s unrecognized attribute = %d\n", p, t.unrecognized);
    R_msg_print_flags(o, R_MSG_SEV_INFO, 0, f, "%s groups processed       = %d\n", p, r.groups);
    R_msg_print_flags(o, R_MSG_SEV_INFO, 0, f, "%s vertex coordinates     = %d\n", p, r.v.count);
    R_msg_print_flags(o, R_MSG_SEV_INFO, 0, f, "%s vertex normals         = %d\n", p, r.vn.count);
    R_msg_print_flags(o, R_MSG_SEV_INFO, 0, f, "%s texture coordinates    = %d\n", p, r.vt.count);
    R_msg_print_flags(o, R_MSG_SEV_INFO, 0, f, "%s triangular faces       = %d\n", p, r.triangles);
  }
  // Counters and box go to the innermost open definition.
  int counts[RX_COUNT_KINDS] = {};
  counts[5] = r.triangles;
  counts[9] = r.v.count;
  // Has to run before the closes that follow, while the definition meant by the null handle is
  // still open.
  RX_obd_set_counts(nullptr, counts);
  if (r.box_valid) RX_obd_set_bound(nullptr, r.box);
  impCloseGroup(&r.face_group);
  impCloseGroup(&r.group);
  impCloseGroup(&r.object);
  // Waits until the last polygon has been added to the surface.
  if (r.surface) RXI_geo_surface_prepare(r.surface);
  RX_OBD *top = r.top;
  // The caller states how large its structure is; the field is written only if it lies wholly
  // within that size.
  if (status && size_t(status->size) >= offsetof(RX_ImportStatus, definition) + sizeof(void *))
    status->definition = top;
  // Clears r.top, so the handle was handed to the caller first.
  impCloseGroup(&r.top);
  RX_mtl_define_all();
  RX_txr_define_all();
  obj_free_read(&r);
  R_free(r.stack);
  // r ends with this function, so the pointer to it must not remain.
  obj_reading = nullptr;
  return 0;
}

// Clears the definition first, so that a failed import leaves it null, and a null request counts
// as a failure. The result field has its own size check, because a caller's structure may hold one
// field and not the other.
int RXI_imp_import_obj(RX_ImportRequest *request, RX_ImportStatus *status) {
  bool has_def = status && size_t(status->size) >= offsetof(RX_ImportStatus, definition) + sizeof(void *);
  if (has_def) status->definition = nullptr;
  int rc = request ? RXI_imp_read_obj(request, status) : -1;
  if (status && size_t(status->size) >= offsetof(RX_ImportStatus, result) + sizeof(int32_t))
    status->result = rc == 0 ? 0 : -1;
  return rc;
}
