#include "db_support.h"

#include "rx_db_gl.h"
#include "rx_pat_local.h"

namespace db_test {

GlLists &Gl() {
  static GlLists g;
  return g;
}

void Emit(const std::string &what) {
  if (Gl().recording) Gl().lists[Gl().recording].push_back(what);
}

void Reset() {
  RXI_obd_free_all();
  RXI_scn_free_all();
  RXI_pat_free_all();
  Gl() = GlLists{};
}

namespace {

template <typename T>
void shape(T *n, std::string *out) {
  for (T *x = n; x; x = x->next) {
    if (x != n) *out += " ";
    *out += x->name;
    if (x->child) {
      *out += "(";
      shape(x->child, out);
      *out += ")";
    }
  }
}

}  // namespace

std::string Shape(RX_OBD *first) {
  std::string s;
  shape(first, &s);
  return s;
}

std::string Shape(RX_OBI *first) {
  std::string s;
  shape(first, &s);
  return s;
}

}  // namespace db_test

using db_test::Gl;

// The GL entries the object database calls, recorded.
extern "C" {

GLuint glGenLists(GLsizei range) {
  GLuint name = Gl().next_name;
  Gl().next_name += GLuint(range);
  return name;
}

void glNewList(GLuint list, GLenum) {
  Gl().calls.push_back("glNewList " + std::to_string(list));
  Gl().lists[list].clear();
  Gl().recording = list;
}

void glEndList() {
  Gl().calls.push_back("glEndList " + std::to_string(Gl().recording));
  Gl().recording = 0;
}

void glDeleteLists(GLuint list, GLsizei range) {
  for (GLsizei i = 0; i < range; i++) {
    Gl().deleted.push_back(list + GLuint(i));
    Gl().lists.erase(list + GLuint(i));
  }
  Gl().calls.push_back("glDeleteLists " + std::to_string(list));
}

void prlAppendList(GLuint list, GLenum) {
  Gl().calls.push_back("prlAppendList " + std::to_string(list));
  Gl().recording = list;
}

GLboolean prlIsListNonEmpty(GLuint list) {
  auto it = Gl().lists.find(list);
  return it != Gl().lists.end() && !it->second.empty() ? GL_TRUE : GL_FALSE;
}

}  // extern "C"

// The rest of the toolkit links in with the database: the application
// callbacks every toolkit program supplies, and the few GL and back-end
// entries the core asks for, answered as by a GL without a device.
int ParseCommandLine(int, char **) { return 0; }
int UserInit() { return 0; }
int AppFrame() { return 0; }
int UserShutdown() { return 0; }
int RawKeyCallback(int, int) { return 0; }
int RXI_prl_init() { return 0; }
int RXI_prl_shutdown() { return 0; }
int RXI_prl_inq_fbf_count(int *count) {
  if (count) *count = 1;
  return 0;
}
int RXI_prl_set_unit(int) { return 0; }
int RXI_prl_glide_3df_import(RX_ImageRequest *, RX_Image *) { return -1; }

extern "C" {
const GLubyte *glGetString(GLenum) { return reinterpret_cast<const GLubyte *>(""); }
void glGetIntegerv(GLenum, GLint *params) {
  if (params) *params = 0;
}
GLenum glGetError() { return GL_NO_ERROR; }
void glGenTexturesEXT(GLsizei n, GLuint *names) {
  for (GLsizei i = 0; i < n; i++) names[i] = 0;
}
void glDeleteTexturesEXT(GLsizei, const GLuint *) {}
}
