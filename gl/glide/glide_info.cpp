// glGetString on Glide: the vendor and renderer strings describe the board
// the current unit drives.

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "glide_local.h"
#include "prl_local.h"

namespace {

// Answers the GL string queries from the state of the current unit. __glim_GetString picks the
// string by name: vendor and extensions are literals, while the renderer and version texts are
// rebuilt at each query in two static buffers. A renderer or version pointer handed out earlier
// therefore shows the text of the latest such query. A null unit still gets a vendor and a
// renderer string.
char renderer_text[256];
char version_text[128];

const char *board_name(const GlideUnit *u) {
  if (u->board_type == GR_SSTTYPE_SST96) return "Voodoo Rush";
  if (u->board_type == GR_SSTTYPE_Voodoo2) return "Voodoo2";
  if (u->board_type == GR_SSTTYPE_VOODOO && rxp_glide_voodoo2_class) return "Voodoo2";
  return "Voodoo1";
}

const char *vendor(const GlideUnit *u) {
  if (!u) return "3DFX Hardware";
  bool known = u->board_type == GR_SSTTYPE_VOODOO || u->board_type == GR_SSTTYPE_SST96;
  if (known && (u->memory_mb > 2 || u->tmu_count > 1)) return "Halvorn";
  return "3DFX Hardware";
}

void append(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void append(const char *fmt, ...) {
  size_t n = strlen(renderer_text);
  // Does nothing once the buffer is full; otherwise vsnprintf cuts the text to the room left and
  // terminates it, so the next strlen stays inside the buffer.
  if (n + 1 >= sizeof renderer_text) return;
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(renderer_text + n, sizeof renderer_text - n, fmt, ap);
  va_end(ap);
}

const char *renderer(const GlideUnit *u) {
  char os[81] = {};
  RXI_sys_inq_os_string(80, os, 0);
  os[80] = 0;
  // append continues at the end of the present text, so without this reset each query would add to
  // the last one.
  renderer_text[0] = 0;
  append(strpbrk(os, " \t\r\n\v\f") ? "Glide:\"%s\"" : "Glide:%s", os);
  if (!u) {
    append("/no_glide_context");
    return renderer_text;
  }
  append("/type:%s/fb:%d", board_name(u), u->memory_mb);
  // Two TMUs of 4 MB each, with tmu_min 0, give "/tmu:4+4"; the field is missing when tmu_min
  // equals tmu_count.
  for (int t = u->tmu_min; t < u->tmu_count; t++)
    append("%s%d", t == u->tmu_min ? "/tmu:" : "+", u->tmu[t].memory_mb);
  if (u->sli) append("/sli");
  return renderer_text;
}

}  // namespace

// The game's library names every Windows 95-family system "Win95".
const int RXP_prl_os_string_tells_win98 = 0;

const GLubyte *__glim_GetString(GLenum name) {
  GlideUnit *u = rxp_glide_unit_current;
  switch (name) {
    case GL_VENDOR: return (const GLubyte *)vendor(u);
    case GL_RENDERER: return (const GLubyte *)renderer(u);
    case GL_VERSION: {
      char v[80] = {};
      grGlideGetVersion(v);
      v[79] = 0;
      snprintf(version_text, sizeof version_text, "1.1 Glide %s", v);
      return (const GLubyte *)version_text;
    }
    case GL_EXTENSIONS:
      return (const GLubyte *)"GL_EXT_texture_object GL_SGIS_detail_texture "
                              "GL_RXS_texture_lod_bias GL_RXS_pixel_packing_5_6_5";
    default: return (const GLubyte *)"";
  }
}
