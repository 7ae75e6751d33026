// Textures: toolkit records that name an image, keep the GL texture
// parameters and environment settings that go with it, and turn them into GL
// state on demand. Setting a value marks a texture changed; defining loads it
// into GL, once, until it changes again.
//
// Status convention: 0 success, -1 bad handle or refused argument; an
// inquiry clears its outputs on failure unless said otherwise.
#pragma once

#include <cstdint>

#include "image_public.h"

struct RX_Txr;

// The detail-texture target of the SGIS detail-texture extension.
constexpr unsigned RX_TXR_DETAIL_TARGET = 0x8095;
// Longest file path an inquiry hands back, NUL included.
constexpr int RX_TXR_PATH_MAX = 1024;

int RX_txr_create(RX_Txr **out);
int RX_txr_free(RX_Txr *t);
int RX_txr_free_all();

int RX_txr_set_name(RX_Txr *t, const char *name);
int RX_txr_set_file(RX_Txr *t, const char *file);
int RX_txr_set_detail_file(RX_Txr *t, const char *file);
// Copies the header fields that lie wholly inside the caller's size word
// (a pixel pointer cut by it counts as none) and the pixel data; the caller
// keeps its image. A format-5 image is decoded by Convert3dfImage instead.
int RX_txr_set_image(RX_Txr *t, const RX_Image *image);
// Gives the header and a fresh copy of the pixels, which the caller owns
// (when the caller's size word covers the pixel field).
int RX_txr_inq_image(RX_Txr *t, RX_Image *image);
int RX_txr_set_retain(RX_Txr *t, int flag);
int RX_txr_inq_retain(RX_Txr *t, int *flag);
int RX_txr_set_internal_format(RX_Txr *t, int format);
int RX_txr_inq_internal_format(RX_Txr *t, int *format);
int RX_txr_set_format_table(int components, int format);
int RX_txr_inq_format_table(int components, int *format);
int RX_txr_set_target(RX_Txr *t, int level, unsigned target);
int RX_txr_set_env_mode(RX_Txr *t, float mode);
int RXI_txr_set_param(RX_Txr *t, unsigned pname, float value);
int RXI_txr_set_params(RX_Txr *t, unsigned pname, int count, const float *values);
// Kind 0: the detail function (pairs of floats); kinds 1 and 2: kept.
int RX_txr_set_attr_array(RX_Txr *t, int kind, int count, const float *values);

int RX_txr_set_current(RX_Txr *t);
int RX_txr_set_current_with_detail(RX_Txr *t, RX_Txr *detail);
int RX_txr_define(RX_Txr *t);
int RX_txr_define_all();
int RX_txr_set_state_system(int state);
int RX_txr_inq_state_system(int *state);

// name: a buffer of 256 bytes; file: a buffer of RX_TXR_PATH_MAX bytes.
int RX_txr_inq_name(RX_Txr *t, char *name);
int RX_txr_inq_file(RX_Txr *t, char *file);
int RX_txr_inq_by_name(const char *name, RX_Txr **out);
int RX_txr_inq_first(RX_Txr **out);
int RX_txr_inq_next(RX_Txr *t, RX_Txr **out);
int RX_txr_inq_valid(RX_Txr *t, int *flag);
int RX_txr_inq_handle(RX_Txr *t, unsigned *object);
int RX_txr_inq_transparency(RX_Txr *t, int *flag);
// Resolves a file name through the texture search path into out (a buffer
// of RX_TXR_PATH_MAX bytes): 1 when found, -1 otherwise.
int RX_txr_inq_path(const char *file, char *out);

// Turns a format-5 (.3df) image into plain pixels: a link seam, like the
// application's callbacks. The game's .3df module defines it (every program
// that links the toolkit links that module). It fills a zeroed destination
// whose size word is set and returns 0, or -1 with the destination's status
// -1 and nothing allocated.
int Convert3dfImage(RX_Image *source, RX_Image *destination);

int RXI_txr_init();
