// Texture internals shared by the texture module's files: the record, the
// module state and the settings read at start-up.
#pragma once

#include <cstdint>

#include "image_public.h"
#include "rx_gl_ext_local.h"
#include "rx_public.h"
#include "rx_txr_public.h"

// One stored GL texture parameter or environment setting.
struct RXI_TxrValue {
  RXI_TxrValue *next;
  GLenum pname;
  int count;
  float *values;
};

struct RXI_TxrList {
  int count;
  RXI_TxrValue *head, *tail;
};

struct RXI_TxrArray {
  int count;  // -1: unset
  float *values;
};

constexpr int RXI_TXR_ARRAYS = 3;
constexpr int RXI_TXR_PARAM_VALUES_MAX = 32;
constexpr int RXI_TXR_ARRAY_VALUES_MAX = 4096;

struct RX_Txr {
  uint32_t tag, id;
  int effective;
  char name[RX_NAME_SIZE];
  int image_supplied;
  char *file_path;
  char *file_name;
  char *detail_path;
  int changed;
  int image_loaded;
  int defined;
  RX_Image image;
  GLuint list;
  int env_mode;
  int has_alpha;
  int retain;
  int components;
  int internal_format;
  int format_override, override_set;
  int file_width, file_height;
  RXI_TxrList params;
  RXI_TxrList env;
  GLenum target;
  RXI_TxrArray arrays[RXI_TXR_ARRAYS];
  RX_Txr *next, *prev;
  GLuint object;
};

struct RXI_TxrSettings {
  int system_on;
  int mipmaps;
  int size_limit;  // 0 or less: none
  int power_of_two;
  int square;
  int objects;
  int detail;
  int default_retain;
  int bind_back;
  int ext_texture;
  int format_table[5];  // [0] marker 999, [1..4] per component count
};

struct RXI_TxrModule {
  RX_Txr *head, *tail;
  RX_Txr *current;
  RX_Txr *current_detail;
  RXI_TxrSettings s;
};

extern RXI_TxrModule rxi_txr;

// Accessor check: a live texture record.
RX_Txr *RXI_txr_check(RX_Txr *t);

// Parameters and environment (rx_txr_param.cpp).
void RXI_txr_set_defaults(RX_Txr *t);
int RXI_txr_set_env(RX_Txr *t, GLenum pname, int count, const float *values);
void RXI_txr_free_values(RX_Txr *t);
// Applies the environment to GL (inside or outside a list).
void RXI_txr_apply_env(const RX_Txr *t);
// Parameters, filters and the image of a definition.
void RXI_txr_load(RX_Txr *t);

// Images (rx_txr_image.cpp).
void RXI_txr_free_pixels(RX_Image *image);
int RXI_txr_prepare_image(RX_Txr *t);
// Merges the texture's detail file into its alpha channel: the mean of the
// detail image's components at each texture pixel. -1 when nothing merged.
int RXI_txr_import_image(RX_Txr *t);
void RXI_txr_fit_size(int *w, int *h);
int RXI_txr_components_of(int format);
GLenum RXI_txr_pixel_format(int components);
