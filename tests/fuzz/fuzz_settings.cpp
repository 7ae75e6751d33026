// The settings read from the environment: the toolkit's RX_ENV_* table,
// the GL library's own RX_ENV_* and PRISMEL_* values and its screen
// resolution and refresh choices. The input's first line is the GL version
// text the toolkit parses; each further line is one setting, its first byte
// choosing the variable and the rest its value. Every variable is cleared
// again afterwards.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "glide_local.h"
#include "r_public.h"
#include "rx_env_local.h"
#include "rx_public.h"

namespace {

const char *const kVariables[] = {
    "RX_ENV_CHN_MA_BORDER", "RX_ENV_CHN_MA_POSITION", "RX_ENV_CHN_MA_SIZE",
    "RX_ENV_CURSOR_STATE", "RX_ENV_DEV_KEYBOARD", "RX_ENV_FBF_RESOLUTION", "RX_ENV_FBF_UNIT",
    "RX_ENV_FOG_STATE", "RX_ENV_GRAPHICS_FAST", "RX_ENV_IMG_VIA_UNIX_IO",
    "RX_ENV_LIGHTING_STATE", "RX_ENV_MGL_DIR_NL_BREAK", "RX_ENV_MGL_DISABLE_DOF",
    "RX_ENV_MGL_EXTREF_FORCE_DIRECT", "RX_ENV_MGL_EXTREF_FORCE_OBJECT",
    "RX_ENV_MGL_EXTREF_IGNORE_PREVIOUS", "RX_ENV_MGL_EXTREF_SUPPRESS_CALLS",
    "RX_ENV_MGL_NO_TEMPLATES", "RX_ENV_MGL_POLY_LIGHT_MODE", "RX_ENV_MGL_SUBFACES_RAISE",
    "RX_ENV_MGL_SUBFACES_SPECIAL", "RX_ENV_MGL_SUBFACES_STENCIL", "RX_ENV_MGL_TEMPLATE_LOD",
    "RX_ENV_MOUSE_ARENA", "RX_ENV_MOUSE_STATE", "RX_ENV_POLYGON_MODE", "RX_ENV_REGION_UPDATE",
    "RX_ENV_SGIS_DETAIL_TEXTURE", "RX_ENV_SHADING_MODEL", "RX_ENV_TEMPLATE_FAST_STATE",
    "RX_ENV_TEMPLATE_STATE", "RX_ENV_TEXTURE_FAST", "RX_ENV_TEXTURE_LOD_BLEND",
    "RX_ENV_TEXTURE_MIP_MAP_STATE", "RX_ENV_TEXTURE_OBJECT_EXT", "RX_ENV_TEXTURE_RETAIN",
    "RX_ENV_TEXTURE_SIZE_MAX", "RX_ENV_TEXTURE_SQUARE_STATE", "RX_ENV_TEXTURE_STATE",
    "RX_ENV_TRAP_FP", "RX_ENV_COLOR_BUFFERS", "RX_ENV_GAMMA", "RX_ENV_PRL_DETAIL_VIA_IA",
    "RX_ENV_PRL_MAIN_WINDOW", "RX_ENV_PRL_PRINT_VERSION", "RX_ENV_PRL_VERTEX_POOLING",
    "RX_ENV_REFRESH_DEFAULT", "RX_ENV_RESOLUTION_DEFAULT", "RX_ENV_SPECULAR_DISABLE",
    "RX_ENV_SST_DUALHEAD", "RX_ENV_TEXTURE_MIPMAP", "RX_ENV_SINGLE_BUFFER",
    "RX_ENV_MIPMAP_DITHER", "RX_ENV_TEXTURE_ONE_TMU_EACH", "RX_ENV_GLIDE_TMU_MIN",
    "RX_ENV_GLIDE_TMU_COUNT", "PRISMEL_VERBOSITY", "KROVANE_SWAP_INTERVAL",
};
constexpr int kCount = int(sizeof kVariables / sizeof kVariables[0]);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool quiet = (R_msg_set_verbosity(R_MSG_SEV_FATAL + 1), true);
  (void)quiet;
  std::string input(reinterpret_cast<const char *>(data), size);
  size_t eol = input.find('\n');
  std::string version = input.substr(0, eol);
  for (size_t at = eol; at != std::string::npos && at + 1 < input.size();) {
    size_t start = at + 1, end = input.find('\n', start);
    std::string line = input.substr(start, end == std::string::npos ? std::string::npos : end - start);
    at = end;
    if (line.empty()) continue;
    std::string value = line.substr(1);
    value = value.c_str();  // the environment holds C strings
    setenv(kVariables[uint8_t(line[0]) % kCount], value.c_str(), 1);
  }
  version = version.c_str();
  RXI_EnvGL gl = {"GL_EXT_texture_object GL_SGIS_detail_texture", "fuzz", "fuzz", version.c_str(),
                  256};
  RXI_env_read_settings(&gl);
  int value = 0;
  for (int code = -1; code < 80; code++) RX_env_inq_value(code, &value);
  RXL_prl_init_from_env();
  for (const char *name : kVariables) unsetenv(name);
  RXI_env_reset();
  return 0;
}
