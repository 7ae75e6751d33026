// The scene toolkit's public interface: the system sequences and their
// callbacks, time and frame statistics, environment settings, the command
// language, import requests and the importer registry, and the record
// header that every toolkit handle points to.
//
// Status convention: functions return 0 on success and -1 on failure, give
// results through out-parameters and clear those on failure.
#pragma once

#include <cstdint>
#include <cstdio>

// ---------------------------------------------------------------------------
// Records and handles
// ---------------------------------------------------------------------------

// The tag of a kind: three capital letters read from the most significant
// byte, then a NUL ('O','B','I' gives 0x4f424900).
constexpr uint32_t RX_tag(char a, char b, char c) {
  return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8);
}

constexpr uint32_t RX_TAG_OBD = RX_tag('O', 'B', 'D');
constexpr uint32_t RX_TAG_OBI = RX_tag('O', 'B', 'I');
constexpr uint32_t RX_TAG_SCN = RX_tag('S', 'C', 'N');
constexpr uint32_t RX_TAG_CHN = RX_tag('C', 'H', 'N');
constexpr uint32_t RX_TAG_CAM = RX_tag('C', 'A', 'M');
constexpr uint32_t RX_TAG_FBF = RX_tag('F', 'B', 'F');
constexpr uint32_t RX_TAG_LSR = RX_tag('L', 'S', 'R');
constexpr uint32_t RX_TAG_FOG = RX_tag('F', 'O', 'G');
constexpr uint32_t RX_TAG_MTL = RX_tag('M', 'T', 'L');
constexpr uint32_t RX_TAG_TXR = RX_tag('T', 'X', 'R');
constexpr uint32_t RX_TAG_FNT = RX_tag('F', 'N', 'T');
constexpr uint32_t RX_TAG_SUR = RX_tag('S', 'U', 'R');
constexpr uint32_t RX_TAG_SMO = RX_tag('S', 'M', 'O');
constexpr uint32_t RX_TAG_ANI = RX_tag('A', 'N', 'I');
constexpr uint32_t RX_TAG_TRL = RX_tag('T', 'R', 'L');
constexpr uint32_t RX_TAG_PAT = RX_tag('P', 'A', 'T');
constexpr uint32_t RX_TAG_POI = RX_tag('P', 'O', 'I');
constexpr uint32_t RX_TAG_PII = RX_tag('P', 'I', 'I');
constexpr uint32_t RX_TAG_CBN = RX_tag('C', 'B', 'N');
constexpr uint32_t RX_TAG_CBD = RX_tag('C', 'B', 'D');
constexpr uint32_t RX_TAG_LTS = RX_tag('L', 'T', 'S');
constexpr uint32_t RX_TAG_LTG = RX_tag('L', 'T', 'G');
constexpr uint32_t RX_TAG_TAM = RX_tag('T', 'A', 'M');
constexpr uint32_t RX_TAG_GEC = RX_tag('G', 'E', 'C');

// The first two words of every toolkit record.
struct RX_RecordHeader {
  uint32_t tag;
  uint32_t id;
};

constexpr int RX_NAME_SIZE = 256;

int RX_id_next(int *id);
int RX_obi_is_valid(const void *handle);
int RX_obi_inq_valid(const void *handle, int *flag);
int RX_scn_inq_valid(const void *handle, int *flag);

// ---------------------------------------------------------------------------
// System sequences and application callbacks
// ---------------------------------------------------------------------------

typedef int (*RX_AppFn)();
typedef int (*RX_RawKeyFn)(int code, int value);

enum RX_RunState { RX_RUN_INIT = 0, RX_RUN_RUNNING = 1, RX_RUN_EXIT = 2 };

struct AppCallbackRecord {
  RX_AppFn setup;
  RX_AppFn init;
  RX_AppFn frame;
  RX_AppFn exit;
  RX_RawKeyFn raw_key;
  int32_t run_state;
  int32_t load_management;
  int32_t unit_code;
  float unit_factor;
  float frame_rate;
  float load_thresholds[4];  // low, mid, high, top, in frames per second
  float load_factor;
};

// The application's callbacks: a link seam. The game program defines them;
// every test program of the toolkit defines its own.
int ParseCommandLine(int argc, char **argv);
int UserInit();
int AppFrame();
int UserShutdown();
int RawKeyCallback(int code, int value);

int RX_sys_main_loop(int argc, char **argv);
int RX_sys_set_setup_callback(RX_AppFn fn);
int RX_sys_set_init_callback(RX_AppFn fn);
int RX_sys_set_frame_callback(RX_AppFn fn);
int RX_sys_set_exit_callback(RX_AppFn fn);
int RX_sys_inq_run_state(int *state);
int RX_sys_set_system_state(int selector, int on);
int RX_sys_inq_system_state(int selector, int *on);
int RX_sys_inq_units(float *factor, int *code);
int RX_sys_shutdown();
// The load-management switch and the load factor the draw pass reads.
int RX_sys_set_load_management(int state);
int RX_sys_inq_load(int *state, float *factor, float *frame_rate);

// ---------------------------------------------------------------------------
// Time and frame statistics
// ---------------------------------------------------------------------------

int RX_sys_inq_time(double *seconds);

// ---------------------------------------------------------------------------
// Environment settings (selection codes of RX_env_inq_value)
// ---------------------------------------------------------------------------

enum RX_EnvCode {
  RX_ENV_CODE_FOG_STATE = 2,
  RX_ENV_CODE_GRAPHICS_FAST = 3,
  RX_ENV_CODE_LIGHTING_STATE = 4,
  RX_ENV_CODE_MOUSE_STATE = 5,
  RX_ENV_CODE_MULTISAMPLE_ALPHA = 6,
  RX_ENV_CODE_7 = 7,
  RX_ENV_CODE_MULTISAMPLE = 8,
  RX_ENV_CODE_SHADING_MODEL = 9,
  RX_ENV_CODE_TEXTURE_FAST = 10,
  RX_ENV_CODE_TEXTURE_STATE = 11,
  RX_ENV_CODE_POLYGON_MODE = 12,
  RX_ENV_CODE_TEXTURE_SIZE_MAX = 13,
  RX_ENV_CODE_TEXTURE_MIP_MAP_STATE = 14,
  RX_ENV_CODE_TEXTURE_PWR2_STATE = 15,
  RX_ENV_CODE_TEXTURE_SQUARE_STATE = 16,
  RX_ENV_CODE_TEXTURE_OBJECT_EXT = 17,
  RX_ENV_CODE_SGIS_DETAIL_TEXTURE = 18,
  RX_ENV_CODE_TEXTURE_LOD_BLEND = 19,
  RX_ENV_CODE_AFUNCTION_MODES = 10000,
  RX_ENV_CODE_OUTLINE_FOR_AA = 10001,
  RX_ENV_CODE_PRL_DIAGNOSTICS = 10002,
  RX_ENV_CODE_10004 = 10004,
  RX_ENV_CODE_GLX_SGIX_FBCONFIG = 10005,
};

int RX_env_inq_value(int code, int *value);
int RX_gl_check_error(const char *context);

// ---------------------------------------------------------------------------
// Command language
// ---------------------------------------------------------------------------

int RX_cmd_execute(const char *text);

// Control values of on/off settings.
enum RX_Control {
  RX_CTL_UNSPECIFIED = 0,
  RX_CTL_OFF = 1,
  RX_CTL_ON = 2,
  RX_CTL_OFF_ALWAYS = 3,
  RX_CTL_ON_ALWAYS = 4,
};

// ---------------------------------------------------------------------------
// Import requests and the importer registry
// ---------------------------------------------------------------------------

// One queued import request. The size word is sizeof(RX_ImportRequest).
struct RX_ImportRequest {
  int32_t size;
  char *name;
  char *file;
  float attitude[3];  // radians: pitch, roll, heading as given in degrees
  float position[3];
  float scale[3];
  int32_t drawing_order;
  char *geometry_name;
  int32_t alpha_method;
  float alpha_threshold;
  int32_t auto_hierarchy;
  int32_t hlhsr;
  int32_t geometry;
  int32_t structure;
  int32_t ignore_color;
  int32_t lighting;
  int32_t mtl_retain;
  int32_t purge;
  int32_t report_mask;
  int32_t shading;
  int32_t texture;
  int32_t tmesh;
  int32_t verbose;
  int32_t origin_offset;
  int32_t structure_depth;
  int32_t retain_comments;
  int32_t smooth_polygon;
  int32_t smooth_line;
  int32_t smooth_point;
  int32_t ignore_texture;
  int32_t geo_separate;
  int32_t retain_gfx;
  int32_t spatial_logic_state;
  char *spatial_logic_file;
};

// What a model importer reports. The size word is sizeof(RX_ImportStatus);
// importers accept any size at least as large as the fields they write.
struct RX_ImportStatus {
  int32_t size;
  int32_t result;
  void *definition;  // the top object definition made
};

// The image request and image records are defined with the image readers
// (image_public.h).
struct RX_ImageRequest;
struct RX_Image;

typedef int (*RX_ModelImporterFn)(RX_ImportRequest *request, RX_ImportStatus *status);
// The one type of every image importer, the readers' and the registry's.
typedef int (*RX_ImageImporterFn)(RX_ImageRequest *request, RX_Image *image);

int RX_obd_import(const char *command);
int RX_obd_import_obd(const char *command, void **definition);
int RX_imp_set_model_importer(const char *ending, RX_ModelImporterFn fn);
int RX_imp_set_image_importer(const char *ending, RX_ImageImporterFn fn);
