// Internals of the directive language: the keyword table and what its
// handlers are given.
#pragma once

#include "flt_local.h"
#include "rx_cmd_local.h"

// Row flags beyond the code in the low byte.
enum : uint32_t {
  MGL_LINK_FORM_REAL3D = 0x2000,    // the handler stores into the state itself
  MGL_LINK_FORM_TEMPLATE = 0x4000,  // the handler reads the parent state
};

// What a handler gets as its context.
struct MglLinkCall {
  MglLinkItem *item;
  const MglLinkState *parent;
  MglLinkState *state;
  CMS_Cursor *cursor;
  const char *directive;
  const char *keyword;
  int code;
};

extern const RX_CMS_KEYWORD mgl_link_keywords[];
