// Environment settings: the rendering defaults read once from RX_ENV_*
// variables and from the GL implementation's strings.
#pragma once

#include "rx_public.h"

// What the settings depend on in the GL implementation.
struct RXI_EnvGL {
  const char *extensions;
  const char *renderer;
  const char *vendor;
  const char *version;
  int max_texture_size;
};

int RXI_env_init();
int RXI_gl_has_extension(const char *name, int *flag);
int RXI_sys_banner();
int RXI_env_report();

// The settings from the environment and the given GL description (no GL
// calls): fills the settings record and marks it read.
int RXI_env_read_settings(const RXI_EnvGL *gl);
// One setting's text as the table reads it: 0 and the value, or -1 when the
// text is invalid (the default applies). Shading and polygon-mode names are
// tried first when names is 1 (shading) or 2 (polygon mode).
int RXI_env_parse_value(const char *text, int names, int *value);
// Sets the value of a known code after reading (the texture-object probe).
int RXI_env_set_value(int code, int value);
// The GL version numbers parsed from the version string.
int RXI_env_inq_gl_version(int *major, int *minor, int *release);
// Forgets the settings so that the next inquiry reads them again (tests).
void RXI_env_reset();
// The frame of a settings read: 1 when already done, -1 when one is in
// progress, 0 when this call is to read them (then RXI_env_end).
int RXI_env_begin();
void RXI_env_end();
