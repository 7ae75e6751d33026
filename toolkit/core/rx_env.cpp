// The settings table: each RX_ENV_* setting, its selection code and its
// default, read once and handed out by code.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "r_public.h"
#include "rx_env_local.h"

namespace {

// How a setting's default is found.
enum RXP_EnvDefault {
  RXP_DEF_CONST,           // the row's constant
  RXP_DEF_RE,              // the RXI_ENV_RE value
  RXP_DEF_TEXTURE_FAST,    // 1; 0 when textures are off
  RXP_DEF_TEXTURE_SIZE,    // GL_MAX_TEXTURE_SIZE, 512 on IMPACT renderers
  RXP_DEF_SQUARE,          // 1 on Evans & Sutherland Freedom renderers
  RXP_DEF_DETAIL,          // the GL_SGIS_detail_texture extension
  RXP_DEF_TEXTURE_OBJECT,  // GL above 1.0 or GL_EXT_texture_object
};

// A row without a variable name cannot be set from the environment and takes its default.
struct RXP_EnvRow {
  int code;  // -1: read but not handed out
  const char *variable;
  // Passed to RXI_env_parse_value to select the extra names; 0 leaves switch words and numbers.
  int names;  // 1 shading names, 2 polygon-mode names
  RXP_EnvDefault kind;
  // The default itself for RXP_DEF_CONST rows; the other kinds work theirs out in rxp_default.
  int value;
};

// In reading order; later defaults use earlier values.
const RXP_EnvRow rxp_env_rows[] = {
    {2, "RX_ENV_FOG_STATE", 0, RXP_DEF_CONST, 1},
    {11, "RX_ENV_TEXTURE_STATE", 0, RXP_DEF_CONST, 1},
    {4, "RX_ENV_LIGHTING_STATE", 0, RXP_DEF_CONST, 1},
    {12, "RX_ENV_POLYGON_MODE", 2, RXP_DEF_CONST, 1},
    {9, "RX_ENV_SHADING_MODEL", 1, RXP_DEF_CONST, 1},
    {5, "RX_ENV_MOUSE_STATE", 0, RXP_DEF_CONST, 1},
    {-1, "RXI_ENV_RE", 0, RXP_DEF_CONST, 0},
    {10004, nullptr, 0, RXP_DEF_CONST, 0},
    // The window-system extension string is empty on this platform.
    {10005, "RXI_ENV_GLX_SGIX_FBCONFIG", 0, RXP_DEF_CONST, 0},
    {8, nullptr, 0, RXP_DEF_CONST, 0},
    {10001, "RXI_ENV_OUTLINE_FOR_AA", 0, RXP_DEF_CONST, 0},
    {6, nullptr, 0, RXP_DEF_CONST, 0},
    {10000, "RXI_ENV_AFUNCTION_MODES", 0, RXP_DEF_CONST, 1},
    {3, "RX_ENV_GRAPHICS_FAST", 0, RXP_DEF_RE, 0},
    {7, nullptr, 0, RXP_DEF_CONST, 0},
    {10, "RX_ENV_TEXTURE_FAST", 0, RXP_DEF_TEXTURE_FAST, 1},
    {13, "RX_ENV_TEXTURE_SIZE_MAX", 0, RXP_DEF_TEXTURE_SIZE, 0},
    {14, "RX_ENV_TEXTURE_MIP_MAP_STATE", 0, RXP_DEF_CONST, 1},
    {19, "RX_ENV_TEXTURE_LOD_BLEND", 0, RXP_DEF_CONST, 1},
    {16, "RX_ENV_TEXTURE_SQUARE_STATE", 0, RXP_DEF_SQUARE, 0},
    {15, "RX_ENV_TEXTURE_PWR2_STATE", 0, RXP_DEF_CONST, 1},
    {18, "RX_ENV_SGIS_DETAIL_TEXTURE", 0, RXP_DEF_DETAIL, 0},
    {17, "RX_ENV_TEXTURE_OBJECT_EXT", 0, RXP_DEF_TEXTURE_OBJECT, 0},
    {10002, "RXI_ENV_PRL_DIAGNOSTICS", 0, RXP_DEF_CONST, 0},
};

constexpr int RXP_ENV_ROWS = int(sizeof rxp_env_rows / sizeof rxp_env_rows[0]);

// The one settings record. The strings are copies owned by it, and values[i] belongs to
// rxp_env_rows[i], so both are reached through the same index.
struct RXP_EnvSettings {
  // Set by RXI_env_read_settings once the values are filled; from then on inquiries are answered
  // from the record.
  int done;
  int in_progress;
  char *extensions, *renderer, *vendor, *version;
  int gl_major, gl_minor, gl_release;
  int values[RXP_ENV_ROWS];
};

RXP_EnvSettings rxp_env;

struct RXP_EnvName {
  const char *name;
  int value;
};

const RXP_EnvName rxp_shading_names[] = {{"flat", 0}, {"gouraud", 1}, {"phong", 2}, {nullptr, 0}};
// Line is 0 and fill is 1, so the switch words tried afterwards also work here: "off" selects line
// and "on" selects fill.
const RXP_EnvName rxp_polygon_names[] = {{"fill", 1}, {"point", 2}, {"line", 0}, {nullptr, 0}};
const RXP_EnvName rxp_switch_names[] = {
    {"0", 0}, {"off", 0}, {"R_OFF", 0}, {"FALSE", 0}, {"F", 0}, {"no", 0}, {"n", 0},
    {"1", 1}, {"on", 1},  {"R_ON", 1},  {"TRUE", 1},  {"T", 1}, {"yes", 1}, {"y", 1},
    {nullptr, 0},
};

// Leaves *value untouched when no name matches, so the caller can go on to the next table.
bool rxp_lookup_name(const RXP_EnvName *table, const char *text, int *value) {
  for (const RXP_EnvName *n = table; n->name; n++) {
    if (R_str_equal_nocase(n->name, text) == 0) {
      *value = n->value;
      return true;
    }
  }
  return false;
}

bool rxp_contains_nocase(const char *haystack, const char *needle) {
  if (!haystack || !needle) return false;
  size_t n = strlen(needle);
  for (const char *p = haystack; *p; p++) {
    if (R_str_equal_nocase_n(p, needle, n) == 0) return true;
  }
  // Reached with an empty haystack too, where an empty needle still counts as contained.
  return n == 0;
}

bool rxp_starts(const char *text, const char *prefix) {
  return text && strncmp(text, prefix, strlen(prefix)) == 0;
}

int rxp_row_of(int code) {
  for (int i = 0; i < RXP_ENV_ROWS; i++) {
    // The test on code keeps an inquiry for -1 from finding the row that is read but not handed
    // out.
    if (rxp_env_rows[i].code == code && code >= 0) return i;
  }
  return -1;
}

// Null is copied as an empty string, so the record's strings are not null after a read.
char *rxp_copy(const char *s) {
  size_t n = strlen(s ? s : "");
  char *c = static_cast<char *>(R_malloc(n + 1));
  memcpy(c, s ? s : "", n + 1);
  return c;
}

void rxp_free_strings() {
  R_free(rxp_env.extensions);
  R_free(rxp_env.renderer);
  R_free(rxp_env.vendor);
  R_free(rxp_env.version);
  // Cleared so that a later call does not free the same strings again.
  rxp_env.extensions = rxp_env.renderer = rxp_env.vendor = rxp_env.version = nullptr;
}

// Depends on the read order: the version numbers must already be parsed and the earlier rows
// already stored in rxp_env.values.
int rxp_default(const RXP_EnvRow &row, const RXI_EnvGL *gl) {
  switch (row.kind) {
    case RXP_DEF_CONST: return row.value;
    case RXP_DEF_RE:
      for (int i = 0; i < RXP_ENV_ROWS; i++) {
        // Found by name because its code of -1 cannot be looked up. Its row comes before the rows
        // of this kind, so its value is final by now.
        if (rxp_env_rows[i].variable && strcmp(rxp_env_rows[i].variable, "RXI_ENV_RE") == 0) {
          return rxp_env.values[i];
        }
      }
      return 0;
    case RXP_DEF_TEXTURE_FAST: return 1;
    case RXP_DEF_TEXTURE_SIZE:
      // A limit of 2048 on a renderer whose name starts with "IMPACT" becomes 512, while a limit
      // of 256 stays 256.
      return (gl->max_texture_size > 512 && rxp_starts(gl->renderer, "IMPACT")) ? 512
                                                                                 : gl->max_texture_size;
    case RXP_DEF_SQUARE:
      return rxp_starts(gl->vendor, "Evans & Sutherland") && rxp_starts(gl->renderer, "Freedom ");
    case RXP_DEF_DETAIL: return rxp_contains_nocase(gl->extensions, "GL_SGIS_detail_texture");
    case RXP_DEF_TEXTURE_OBJECT:
      // Version 1.1 gives 1 without a look at the extensions. Version 1.0, or a version string
      // that did not parse and left 0.0, depends on the extension string.
      if (rxp_env.gl_major > 1 || (rxp_env.gl_major == 1 && rxp_env.gl_minor > 0)) return 1;
      return rxp_contains_nocase(gl->extensions, "GL_EXT_texture_object");
  }
  return row.value;
}

}  // namespace

int RXI_env_parse_value(const char *text, int names, int *value) {
  if (!text || !value) return -1;
  // A variable that is set but empty counts as switched on, whichever names apply.
  if (!*text) {
    *value = 1;
    return 0;
  }
  if (names == 1 && rxp_lookup_name(rxp_shading_names, text, value)) return 0;
  if (names == 2 && rxp_lookup_name(rxp_polygon_names, text, value)) return 0;
  if (rxp_lookup_name(rxp_switch_names, text, value)) return 0;
  char *end = nullptr;
  // Base 0 accepts decimal, hexadecimal and octal, so "0x200" gives 512 and "010" gives 8.
  // Anything left after the number, as in "512k", makes the text invalid.
  long v = strtol(text, &end, 0);
  if (end == text || *end != '\0') return -1;
  *value = int(v);
  return 0;
}

int RXI_env_read_settings(const RXI_EnvGL *gl) {
  static const RXI_EnvGL none = {"", "", "", "", 0};
  if (!gl) gl = &none;
  // The old strings are freed before the new ones are copied, so gl must not point at the record's
  // own strings.
  rxp_free_strings();
  rxp_env.extensions = rxp_copy(gl->extensions);
  rxp_env.renderer = rxp_copy(gl->renderer);
  rxp_env.vendor = rxp_copy(gl->vendor);
  rxp_env.version = rxp_copy(gl->version);
  // sscanf leaves the numbers it does not reach alone, so they are zeroed first: "1.4" gives 1, 4
  // and 0.
  rxp_env.gl_major = rxp_env.gl_minor = rxp_env.gl_release = 0;
  sscanf(rxp_env.version, "%d.%d.%d ", &rxp_env.gl_major, &rxp_env.gl_minor, &rxp_env.gl_release);
  for (int i = 0; i < RXP_ENV_ROWS; i++) {
    const RXP_EnvRow &row = rxp_env_rows[i];
    int v = rxp_default(row, gl);
    const char *text = row.variable ? getenv(row.variable) : nullptr;
    int parsed = 0;
    // Text that does not parse leaves the default in place without a message.
    if (text && RXI_env_parse_value(text, row.names, &parsed) == 0) v = parsed;
    rxp_env.values[i] = v;
  }
  // Fast texturing means nothing without textures.
  int tex = rxp_row_of(RX_ENV_CODE_TEXTURE_STATE), fast = rxp_row_of(RX_ENV_CODE_TEXTURE_FAST);
  // Done after the loop so that it also overrides an explicit RX_ENV_TEXTURE_FAST.
  if (rxp_env.values[tex] <= 0) rxp_env.values[fast] = 0;
  rxp_env.done = 1;
  return 0;
}

// A value set before the settings are read is lost, because RXI_env_read_settings stores every row
// again.
int RXI_env_set_value(int code, int value) {
  int i = rxp_row_of(code);
  if (i < 0) return -1;
  rxp_env.values[i] = value;
  return 0;
}

// The first inquiry for a known code triggers the read, which may end the process if no graphics
// context can be made. On failure *value is 0.
int RX_env_inq_value(int code, int *value) {
  if (value) *value = 0;
  int i = rxp_row_of(code);
  if (i < 0) {
    R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "RX_env_inq_value: unrecognized selection code = %d\n",
                code);
    return -1;
  }
  // During a read, before the values are ready, RXI_env_init returns -1, so a nested inquiry fails
  // instead of recursing.
  if (!rxp_env.done && (RXI_env_init() != 0 || !rxp_env.done)) return -1;
  if (value) *value = rxp_env.values[i];
  return 0;
}

// Does not trigger a read; the numbers are 0 until one has taken place.
int RXI_env_inq_gl_version(int *major, int *minor, int *release) {
  if (major) *major = rxp_env.gl_major;
  if (minor) *minor = rxp_env.gl_minor;
  if (release) *release = rxp_env.gl_release;
  return 0;
}

// Looks only at the stored extension string, so before a read the flag is 0. The return value is 0
// in either case; the answer is in *flag.
int RXI_gl_has_extension(const char *name, int *flag) {
  if (flag) *flag = (name && rxp_contains_nocase(rxp_env.extensions, name)) ? 1 : 0;
  return 0;
}

int RXI_env_report() {
  R_msg_print(stdout, R_MSG_SEV_INFO_BRIEF, 0, "Graphics Vendor is \"%s\"\n",
              rxp_env.vendor ? rxp_env.vendor : "");
  R_msg_print(stdout, R_MSG_SEV_INFO_BRIEF, 0, "Render Environment is \"%s\"\n",
              rxp_env.renderer ? rxp_env.renderer : "");
  R_msg_print(stdout, R_MSG_SEV_INFO_BRIEF, 0, "Prismel Environment is \"%s\"\n",
              rxp_env.version ? rxp_env.version : "");
  fflush(stdout);
  return 0;
}

int RXI_sys_banner() {
  int flags = 0;
  R_msg_inq_flags(&flags);
  if (flags & R_MSG_FLAG_SUPPRESS_INTRO) return 0;
  R_msg_print(stdout, R_MSG_SEV_INFO_BRIEF, 0, "Varnel scene toolkit, Krovane build %s\n", "0.1");
  return 0;
}

// The in-progress mark keeps a settings read that calls back into the
// inquiry from starting a second read.
int RXI_env_begin() {
  if (rxp_env.done) return 1;
  if (rxp_env.in_progress) return -1;
  // Must come before the memset, which would otherwise drop the only pointers to the strings.
  rxp_free_strings();
  memset(&rxp_env, 0, sizeof rxp_env);
  rxp_env.in_progress = 1;
  return 0;
}

// Only lifts the mark. Whether the settings count as read depends on done, which
// RXI_env_read_settings sets.
void RXI_env_end() { rxp_env.in_progress = 0; }

void RXI_env_reset() {
  rxp_free_strings();
  memset(&rxp_env, 0, sizeof rxp_env);
}
