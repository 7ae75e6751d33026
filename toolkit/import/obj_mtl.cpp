// The Wavefront material reader: "newmtl" blocks into the run's material
// slots and "map_Kd" files into its texture entries. Toolkit materials and
// textures are made later, when a face first uses a slot.

#include <cstdlib>
#include <cstring>

#include "obj_local.h"

namespace {

// Fills fixed slots in obj_tables from a library's text, so nothing here draws or creates a
// texture. RXI_imp_read_mtl finds and opens the file, then keeps a pointer to the slot of the
// latest "newmtl"; each attribute line writes through that pointer, and is ignored while it is
// null. A "map_Kd" line links the slot to a texture entry that several slots may share. Slots and
// entries stay at fixed addresses, so these links hold until the tables are reset.
void mtl_copy(char *dst, size_t size, const char *src) {
  size_t n = strnlen(src, size - 1);
  memcpy(dst, src, n);
  dst[n] = '\0';
}

// Cuts at the same delimiters and length as the model reader's obj_word, so an over-long material
// name is shortened alike on both sides and still matches in "usemtl".
void mtl_word(const char *text, char *out, size_t size) {
  const char *p = text;
  while (*p == ' ' || *p == '\t') p++;
  size_t n = strcspn(p, " \t\r\n");
  if (n > size - 1) n = size - 1;
  memcpy(out, p, n);
  out[n] = '\0';
}

// Stops at the first word that is no number and leaves the remaining components as they were: "Kd
// 0.5" changes red only. Alpha is not touched.
void mtl_rgb(const char *args, float *rgba) {
  char *end = nullptr;
  const char *p = args;
  for (int i = 0; i < 3; i++) {
    float v = strtof(p, &end);
    if (end == p) return;
    rgba[i] = v;
    p = end;
  }
}

void mtl_texture(ObjMaterial *m, const char *args) {
  ObjTables &t = obj_tables;
  char file[OBJ_NAME_SIZE];
  mtl_word(args, file, sizeof file);
  if (strcmp(file, "-s") == 0) {
    // "-s u v w file": the scale option and its three numbers go.
    const char *p = args;
    while (*p == ' ' || *p == '\t') p++;
    p += 2;
    for (int i = 0; i < 3; i++) {
      char *end = nullptr;
      strtof(p, &end);
      // When no number is found, end equals p, so "-s 2 2 wood.rgb" still arrives at the file
      // name.
      p = end;
    }
    mtl_word(p, file, sizeof file);
  }
  if (!file[0]) return;
  char name[OBJ_NAME_SIZE];
  mtl_copy(name, sizeof name, file);
  // The name without its extension is the key: "wood.rgb" is stored as "wood", and a later map of
  // that name shares the entry and keeps its first file.
  if (char *dot = strrchr(name, '.')) *dot = '\0';
  for (int i = 0; i < t.texture_count; i++) {
    if (strcmp(t.textures[i].name, name) == 0) {
      m->texture = &t.textures[i];
      return;
    }
  }
  if (t.texture_count >= OBJ_TEXTURES_MAX) {
    R_msg_print_flags(t.messages, R_MSG_SEV_ERROR, 0, R_MSG_FLAG_SUPPRESS_PREFIX,
                      "%s Error: Too many Wavefront textures declared\n", R_msg_inq_prefix());
    return;
  }
  ObjTexture *e = &t.textures[t.texture_count++];
  // Clears txr as well, which is what makes the first bind look up or create the toolkit texture.
  memset(e, 0, sizeof *e);
  mtl_copy(e->name, sizeof e->name, name);
  size_t n = strlen(file) + 1;
  e->file = static_cast<char *>(impMalloc(n));
  memcpy(e->file, file, n);
  m->texture = e;
}

// Words listed here are counted and reported only when verbose; a word neither handled nor listed
// is reported regardless.
const char *const MTL_UNSUPPORTED[] = {
    "map_Ka", "map_Ks", "map_d", "Tf", "sharpness", "illum", "Ni", "map_aat",
    "decal", "bump", "d", "vp", "refl", "-blendu", "-blendv", "-bm",
    "-clamp", "-cc", "-o", "-s", "-t", "-texres", "-mm", "-imfchan",
};

}  // namespace

void RXI_imp_read_mtl(const char *library) {
  ObjTables &t = obj_tables;
  if (!library || !library[0]) return;
  // Room for three library names and the model directory; the fixed characters of the pattern take
  // 17 of the last 32 bytes.
  char spec[3 * OBJ_NAME_SIZE + OBJ_PATH_MAX + 32];
  // As named, next to the model, or under the toolkit root's wvf directory.
  snprintf(spec, sizeof spec, "{%s,%s%s,$RX_ROOT/wvf/%s}", library, t.model_dir, library, library);
  FILE *fp = nullptr;
  char path[OBJ_PATH_MAX];
  if (impOpenFile(spec, &fp, path) != 0) return;
  // A library may be read before any model import has chosen the message stream.
  if (!t.messages) t.messages = stdout;
  R_msg_print_flags(t.messages, R_MSG_SEV_INFO, 0, R_MSG_FLAG_SUPPRESS_PREFIX,
                    "%s Importing Wavefront material file: %s\n", R_msg_inq_prefix(), path);
  // Must come before the first "newmtl", which takes its starting values from the toolkit material
  // "default".
  obj_default_slot();
  ObjMaterial *m = nullptr;
  char *line = static_cast<char *>(impMalloc(OBJ_LINE_MAX));
  while (obj_read_line(fp, line, 0)) {
    char *keyword, *args;
    if (!obj_split(line, &keyword, &args)) continue;
    // R_str_equal_nocase returns 0 on a match, like strcmp.
    if (R_str_equal_nocase(keyword, "newmtl") == 0) {
      if (t.material_count >= OBJ_MATERIALS_MAX) {
        R_msg_print_flags(t.messages, R_MSG_SEV_ERROR, 0, R_MSG_FLAG_SUPPRESS_PREFIX,
                          "%s Error: Too many Wavefront materials declared\n", R_msg_inq_prefix());
        // Its attribute lines belong to the refused material: they must
        // not overwrite the one before it.
        m = nullptr;
        continue;
      }
      m = &t.materials[t.material_count++];
      memset(m, 0, sizeof *m);
      mtl_word(args, m->name, sizeof m->name);
      RX_Mtl *d = nullptr;
      RX_mtl_inq_by_name("default", &d);
      if (d) {
        RX_mtl_inq_face(d, &m->face);
        RX_mtl_inq_shininess(d, &m->shininess);
        RX_mtl_inq_ambient(d, m->ambient);
        RX_mtl_inq_diffuse(d, m->diffuse);
        RX_mtl_inq_emission(d, m->emission);
        RX_mtl_inq_specular(d, m->specular);
      }
      continue;
    }
    bool known = true;
    if (R_str_equal_nocase(keyword, "Ka") == 0) {
      if (m) mtl_rgb(args, m->ambient);
    } else if (R_str_equal_nocase(keyword, "Kd") == 0) {
      if (m) mtl_rgb(args, m->diffuse);
    } else if (R_str_equal_nocase(keyword, "Ks") == 0) {
      if (m) mtl_rgb(args, m->specular);
    } else if (R_str_equal_nocase(keyword, "Ns") == 0) {
      if (m) {
        float v = strtof(args, nullptr);
        // OpenGL accepts shininess only up to 128, so an "Ns 1000" is stored as 128.
        m->shininess = v > 128.0f ? 128.0f : v;
      }
    } else if (R_str_equal_nocase(keyword, "map_Kd") == 0) {
      if (m) mtl_texture(m, args);
    } else {
      known = false;
    }
    if (known) continue;
    bool unsupported = false;
    for (const char *u : MTL_UNSUPPORTED)
      if (R_str_equal_nocase(keyword, u) == 0) unsupported = true;
    if (unsupported) {
      t.unsupported++;
      if (t.verbose)
        R_msg_print_flags(t.messages, R_MSG_SEV_WARNING, 0, R_MSG_FLAG_SUPPRESS_PREFIX,
                          "%s unsupported Wavefront material attribute: %s %s", R_msg_inq_prefix(),
                          keyword, args);
    } else {
      t.unrecognized++;
      R_msg_print_flags(t.messages, R_MSG_SEV_WARNING, 0, R_MSG_FLAG_SUPPRESS_PREFIX,
                        "%s Warning: unrecognized Wavefront material attribute: %s %s",
                        R_msg_inq_prefix(), keyword, args);
    }
  }
  R_free(line);
  fclose(fp);
}
