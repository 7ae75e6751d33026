#include "tk_support.h"

#include <GL/gl.h>

#include <cstdlib>

#include "r_public.h"
#include "rx_cmd_local.h"
#include "rx_env_local.h"
#include "rx_imp_local.h"
#include "rx_public.h"
#include "rx_sys_local.h"
#include "rx_time_local.h"
#include "win32.h"

namespace tk_test {

std::vector<std::string> &Trace() {
  static std::vector<std::string> t;
  return t;
}

void StartTrace() {
  Trace().clear();
  RXI_sys_set_trace([](const char *step) { Trace().push_back(step); });
}

void StopTrace() { RXI_sys_set_trace(nullptr); }

AppHooks &Hooks() {
  static AppHooks h;
  return h;
}

GlDouble &Gl() {
  static GlDouble g;
  return g;
}

void ResetToolkit() {
  RXI_sys_reset_record();
  RXI_sys_set_trace(nullptr);
  RXI_cmd_reset();
  RXI_imp_exit();
  while (RX_ImportRequest *r = RXI_imp_queue_first()) RXI_imp_free_request(r);
  RXI_env_reset();
  RXI_time_reset();
  RXI_frame_stats_reset();
  W32_test_reset();
  Hooks() = AppHooks{};
  Gl() = GlDouble{};
  RI_msg_reset();
}

}  // namespace tk_test

using tk_test::Gl;
using tk_test::Hooks;
using tk_test::Trace;

// Application callbacks.
int ParseCommandLine(int, char **) {
  Trace().push_back("ParseCommandLine");
  return 0;
}

int UserInit() {
  Trace().push_back("UserInit");
  return Hooks().init ? Hooks().init() : 0;
}

int AppFrame() {
  Trace().push_back("AppFrame");
  return Hooks().frame ? Hooks().frame() : 0;
}

int UserShutdown() {
  Trace().push_back("UserShutdown");
  return Hooks().shutdown ? Hooks().shutdown() : 0;
}

int RawKeyCallback(int code, int value) {
  return Hooks().raw_key ? Hooks().raw_key(code, value) : 0;
}

// GL double.
extern "C" {

const GLubyte *glGetString(GLenum name) {
  const std::string *s = nullptr;
  switch (name) {
    case GL_VENDOR: s = &Gl().vendor; break;
    case GL_RENDERER: s = &Gl().renderer; break;
    case GL_VERSION: s = &Gl().version; break;
    case GL_EXTENSIONS: s = &Gl().extensions; break;
    default: return nullptr;
  }
  return reinterpret_cast<const GLubyte *>(s->c_str());
}

void glGetIntegerv(GLenum pname, GLint *params) {
  if (pname == GL_MAX_TEXTURE_SIZE) *params = Gl().max_texture_size;
  else if (pname == GL_MAX_LIGHTS) *params = Gl().max_lights;
  else *params = 0;
}

GLenum glGetError() {
  if (Gl().errors.empty()) return GL_NO_ERROR;
  GLenum e = Gl().errors.front();
  Gl().errors.erase(Gl().errors.begin());
  return e;
}

void glGenTexturesEXT(GLsizei n, GLuint *names) {
  Gl().gen_calls++;
  for (GLsizei i = 0; i < n; i++) names[i] = Gl().gen_name;
}

void glDeleteTexturesEXT(GLsizei, const GLuint *) { Gl().delete_calls++; }

// The rest of what the view modules call at start-up and shutdown (lights,
// materials, textures, fog): accepted and ignored.
void glBindTextureEXT(GLenum, GLuint) {}
void glCallList(GLuint) {}
void glDeleteLists(GLuint, GLsizei) {}
void glDetailTexFuncSGIS(GLenum, GLsizei, const GLfloat *) {}
void glDisable(GLenum) {}
void glEnable(GLenum) {}
void glEndList() {}
void glFogf(GLenum, GLfloat) {}
void glFogfv(GLenum, const GLfloat *) {}
void glFogi(GLenum, GLint) {}
GLuint glGenLists(GLsizei) { return 1; }
void glHint(GLenum, GLenum) {}
void glLightModelfv(GLenum, const GLfloat *) {}
void glLightModeli(GLenum, GLint) {}
void glLightf(GLenum, GLenum, GLfloat) {}
void glLightfv(GLenum, GLenum, const GLfloat *) {}
void glMaterialf(GLenum, GLenum, GLfloat) {}
void glMaterialfv(GLenum, GLenum, const GLfloat *) {}
void glNewList(GLuint, GLenum) {}
void prlAppendList(GLuint, GLenum) {}
GLboolean prlIsListNonEmpty(GLuint) { return GL_FALSE; }
// No back-end entries by name, as the recording back end.
void (*wglGetProcAddress(const char *))(void) { return nullptr; }
void glTexEnvf(GLenum, GLenum, GLfloat) {}
void glTexEnvfv(GLenum, GLenum, const GLfloat *) {}
void glTexImage2D(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const GLvoid *) {}
void glTexParameterf(GLenum, GLenum, GLfloat) {}
void glTexParameterfv(GLenum, GLenum, const GLfloat *) {}
GLint gluBuild2DMipmaps(GLenum, GLint, GLsizei, GLsizei, GLenum, GLenum, const void *) { return 0; }
const GLubyte *gluErrorString(GLenum) { return reinterpret_cast<const GLubyte *>("GL error"); }
GLint gluScaleImage(GLenum, GLsizei, GLsizei, GLenum, const void *, GLsizei, GLsizei, GLenum,
                    GLvoid *) {
  return 0;
}

}  // extern "C"

int RXI_prl_init() { return 0; }
int RXI_prl_shutdown() { return 0; }

int RXI_prl_inq_fbf_count(int *count) {
  *count = Gl().units;
  return 0;
}

int RXI_prl_set_unit(int) { return Gl().set_unit_result; }

int RXI_prl_glide_3df_import(RX_ImageRequest *, RX_Image *) { return -1; }
int RXI_prl_txr_set_state_system(int) { return 0; }
int RXI_prl_glide_3df_free_info(void *) { return 0; }
