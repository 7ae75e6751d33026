// Texture objects: global to the library, one table by name and one list of
// all objects in creation order. Back ends keep their device data in the
// fields at the end.
#pragma once

#include "prismel_ext.h"

struct TextureObject {
  TextureObject *next, *prev;
  int defined;
  GLuint name;
  float border_color[4];
  GLenum min_filter, mag_filter;
  GLenum wrap_s, wrap_t;
  int backend_flag;
  void *device_data;  // owned by the back end; freed by its texture free
  int device_words[8];
};

// Texture names above this are refused with GL_OUT_OF_MEMORY: the table is
// indexed by name.
constexpr GLuint PRL_TEXTURE_MAX_NAME = 1u << 20;

TextureObject *RXP_prl_texture_first();  // list head (tests, back ends)
