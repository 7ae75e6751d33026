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

// Names below the cap are kept in a table indexed by name; names above it
// are kept in the object list only (see RXP_prl_find_texture).
constexpr GLuint PRL_TEXTURE_TABLE_CAP = 1u << 16;
// The range of names the table indexes, for back ends that keep per-name
// data of their own in a table of that size. Names at or above it are valid
// texture names all the same.
constexpr GLuint PRL_TEXTURE_MAX_NAME = PRL_TEXTURE_TABLE_CAP;

// The object of a name, or null; never creates one.
TextureObject *RXP_prl_find_texture(GLuint name);

TextureObject *RXP_prl_texture_first();  // list head (tests, back ends)
