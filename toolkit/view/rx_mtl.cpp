// Materials: shininess and four colours for one face selection, kept in a
// display list of glMaterial calls that is rebuilt when a colour changed.

#include <cstring>

#include "r_public.h"
#include "rx_gl_ext_local.h"
#include "rx_mtl_public.h"
#include "rx_rec_local.h"

// Stores material values in linked records and turns each record into a compiled GL display list.
// The colour and shininess setters mark the record changed, RX_mtl_define records the list again,
// and RX_mtl_set_current replays it, so an edit shows only after a define followed by a
// set-current. The module also remembers the material made current last, and forgets it when that
// material is rebuilt or freed.
struct RX_Mtl {
  uint32_t tag, id;
  char *name;
  int name_capacity;
  GLuint list;
  int defined;
  int changed;
  GLenum face;
  float shininess;
  float ambient[4];
  float diffuse[4];
  float emission[4];
  float specular[4];
  RX_Mtl *next, *prev;
};

namespace {

struct RXP_MtlModule {
  RX_Mtl *head, *tail;
  // Borrowed from the list, not owned; it must be cleared before its record is retired.
  RX_Mtl *current;
};

RXP_MtlModule rxp_mtl;

RX_Mtl *rxp_check(RX_Mtl *m) { return RXI_rec_is_live(m, RX_TAG_MTL) ? m : nullptr; }

// Repairs the head or tail when the record has no neighbour on that side, and clears its own
// links.
void rxp_unlink(RX_Mtl *m) {
  if (m->prev) m->prev->next = m->next;
  else rxp_mtl.head = m->next;
  if (m->next) m->next->prev = m->prev;
  else rxp_mtl.tail = m->prev;
  m->next = m->prev = nullptr;
}

void rxp_set4(float *dst, const float *src) { memcpy(dst, src, 4 * sizeof(float)); }

// The colour fields by setter, so that one function sets any of them.
int rxp_set_color_field(RX_Mtl *m, float (RX_Mtl::*field)[4], const float *rgba) {
  if (!rxp_check(m) || !rgba) return -1;
  rxp_set4(m->*field, rgba);
  m->changed = 1;
  return 0;
}

// Unlike the other inquiries here, a failure writes nothing to the output.
int rxp_inq_color_field(RX_Mtl *m, float (RX_Mtl::*field)[4], float *rgba) {
  if (!rxp_check(m) || !rgba) return -1;
  rxp_set4(rgba, m->*field);
  return 0;
}

const GLenum rxp_faces[] = {GL_FRONT, GL_BACK, GL_FRONT_AND_BACK};

}  // namespace

int RXI_mtl_init() {
  // A restart of the toolkit must not leak the materials of the last run.
  if (rxp_mtl.head) RX_mtl_free_all();
  rxp_mtl = RXP_MtlModule{};
  return 0;
}

// Appends to the tail, so walks and name searches follow creation order. The list name is reserved
// here but nothing is recorded in it; that waits for RX_mtl_define.
int RX_mtl_create(RX_Mtl **out) {
  if (!out) return -1;
  RX_Mtl *m = static_cast<RX_Mtl *>(RXI_rec_make(nullptr, sizeof(RX_Mtl), 0, RX_TAG_MTL));
  m->list = glGenLists(1);
  m->face = GL_FRONT;
  const float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
  const float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
  const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  rxp_set4(m->ambient, ambient);
  rxp_set4(m->diffuse, diffuse);
  rxp_set4(m->emission, black);
  rxp_set4(m->specular, black);
  m->prev = rxp_mtl.tail;
  if (rxp_mtl.tail) rxp_mtl.tail->next = m;
  else rxp_mtl.head = m;
  rxp_mtl.tail = m;
  *out = m;
  return 0;
}

// The name and the display list are released while the record is still live, since both are
// reached through it.
int RX_mtl_free(RX_Mtl *m) {
  if (!rxp_check(m)) return -1;
  rxp_unlink(m);
  if (rxp_mtl.current == m) rxp_mtl.current = nullptr;
  R_free(m->name);
  if (m->list) glDeleteLists(m->list, 1);
  RXI_rec_retire(m, nullptr, 0);
  return 0;
}

// Unlinking a record that could not be freed lets the loop reach an empty list; the caller learns
// of it by the -1.
int RX_mtl_free_all() {
  int rc = 0;
  while (rxp_mtl.head) {
    if (RX_mtl_free(rxp_mtl.head) != 0) {
      rxp_unlink(rxp_mtl.head);
      rc = -1;
    }
  }
  rxp_mtl.current = nullptr;
  return rc;
}

int RX_mtl_set_name(RX_Mtl *m, const char *name) {
  if (!rxp_check(m) || !name) return -1;
  size_t n = strlen(name) + 1;
  // The buffer only grows. After "steel" (6 bytes with its terminator), "tin" needs 4 and reuses
  // it.
  if (n > size_t(m->name_capacity)) {
    m->name = static_cast<char *>(R_realloc(m->name, n));
    m->name_capacity = int(n);
  }
  memcpy(m->name, name, n);
  return 0;
}

int RX_mtl_set_shininess(RX_Mtl *m, float shininess) {
  if (!rxp_check(m)) return -1;
  m->shininess = shininess;
  m->changed = 1;
  return 0;
}

int RX_mtl_set_ambient(RX_Mtl *m, const float *rgba) {
  return rxp_set_color_field(m, &RX_Mtl::ambient, rgba);
}
int RX_mtl_set_diffuse(RX_Mtl *m, const float *rgba) {
  return rxp_set_color_field(m, &RX_Mtl::diffuse, rgba);
}
int RX_mtl_set_specular(RX_Mtl *m, const float *rgba) {
  return rxp_set_color_field(m, &RX_Mtl::specular, rgba);
}
int RX_mtl_set_emission(RX_Mtl *m, const float *rgba) {
  return rxp_set_color_field(m, &RX_Mtl::emission, rgba);
}

int RX_mtl_set_face(RX_Mtl *m, unsigned face) {
  if (!rxp_check(m)) return -1;
  // Another enum is refused and the old face kept.
  for (GLenum f : rxp_faces) {
    if (f == face) {
      m->face = face;
      return 0;
    }
  }
  return -1;
}

// Does nothing when the list is already up to date. Otherwise it compiles the values into the list
// without applying them, so the caller must still make the material current.
int RX_mtl_define(RX_Mtl *m) {
  if (!rxp_check(m)) return -1;
  if (m->defined && !m->changed) return 0;
  // Empties GL's queue of earlier errors, so that those reported below come from this definition.
  while (glGetError() != GL_NO_ERROR) {
  }
  // A material whose list could not be made at creation tries again: a
  // list named 0 cannot be recorded.
  if (!m->list) m->list = glGenLists(1);
  if (!m->list) return -1;
  glNewList(m->list, GL_COMPILE);
  glMaterialf(m->face, GL_SHININESS, m->shininess);
  // Equal colours are compared byte by byte and set with one call instead of two.
  if (memcmp(m->ambient, m->diffuse, sizeof m->ambient) != 0) {
    glMaterialfv(m->face, GL_DIFFUSE, m->diffuse);
    glMaterialfv(m->face, GL_AMBIENT, m->ambient);
  } else {
    glMaterialfv(m->face, GL_AMBIENT_AND_DIFFUSE, m->diffuse);
  }
  glMaterialfv(m->face, GL_SPECULAR, m->specular);
  glMaterialfv(m->face, GL_EMISSION, m->emission);
  glEndList();
  m->defined = 1;
  m->changed = 0;
  // GL still holds the values of the old list until the new one is called, so this material no
  // longer counts as current.
  if (rxp_mtl.current == m) rxp_mtl.current = nullptr;
  // GL errors are printed but do not change the result, which stays 0.
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
    const GLubyte *s = gluErrorString(e);
    R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "RX_mtl_define: %s\n\r",
                s ? reinterpret_cast<const char *>(s) : "unknown");
  }
  return 0;
}

// One failure does not stop the walk; the remaining materials are still defined and the result is
// -1.
int RX_mtl_define_all() {
  int rc = 0;
  for (RX_Mtl *m = rxp_mtl.head; m; m = m->next) {
    if (m->defined && !m->changed) continue;
    if (RX_mtl_define(m) != 0) rc = -1;
  }
  return rc;
}

// Null only forgets the current material and leaves GL's state alone. Otherwise the list runs as
// last compiled, without picking up changes made since.
int RX_mtl_set_current(RX_Mtl *m) {
  if (!m) {
    rxp_mtl.current = nullptr;
    return 0;
  }
  if (!rxp_check(m)) return -1;
  glCallList(m->list);
  rxp_mtl.current = m;
  return 0;
}

int RX_mtl_inq_current(RX_Mtl **out) {
  if (!out) return -1;
  *out = rxp_mtl.current;
  return 0;
}

// Returns 0 even when no name matches, so the caller must test the output for null. Among equal
// names the oldest material wins.
int RX_mtl_inq_by_name(const char *name, RX_Mtl **out) {
  if (out) *out = nullptr;
  if (!name || !out) return -1;
  for (RX_Mtl *m = rxp_mtl.head; m; m = m->next) {
    if (m->name && strcmp(m->name, name) == 0) {
      *out = m;
      break;
    }
  }
  return 0;
}

int RX_mtl_inq_name(RX_Mtl *m, char *name) {
  if (!name) return -1;
  name[0] = '\0';
  if (!rxp_check(m)) return -1;
  if (m->name) {
    // Stored names have no length limit, so a long one is cut to fit the caller's buffer; strncpy
    // adds no terminator when it cuts, hence the next line.
    strncpy(name, m->name, RX_NAME_SIZE - 1);
    name[RX_NAME_SIZE - 1] = '\0';
  }
  return 0;
}

// A dead handle gives -1.0 along with the failing status.
int RX_mtl_inq_shininess(RX_Mtl *m, float *shininess) {
  if (!shininess) return -1;
  *shininess = -1.0f;
  if (!rxp_check(m)) return -1;
  *shininess = m->shininess;
  return 0;
}

int RX_mtl_inq_ambient(RX_Mtl *m, float *rgba) {
  return rxp_inq_color_field(m, &RX_Mtl::ambient, rgba);
}
int RX_mtl_inq_diffuse(RX_Mtl *m, float *rgba) {
  return rxp_inq_color_field(m, &RX_Mtl::diffuse, rgba);
}
int RX_mtl_inq_specular(RX_Mtl *m, float *rgba) {
  return rxp_inq_color_field(m, &RX_Mtl::specular, rgba);
}
int RX_mtl_inq_emission(RX_Mtl *m, float *rgba) {
  return rxp_inq_color_field(m, &RX_Mtl::emission, rgba);
}

// GL_FRONT is also the answer for a dead handle, so only the status tells the two apart.
int RX_mtl_inq_face(RX_Mtl *m, unsigned *face) {
  if (!face) return -1;
  *face = GL_FRONT;
  if (!rxp_check(m)) return -1;
  *face = m->face;
  return 0;
}

int RX_mtl_inq_first(RX_Mtl **out) {
  if (!out) return -1;
  *out = rxp_mtl.head;
  return 0;
}

// Null with status 0 marks the end of the list; null with -1 means a dead handle.
int RX_mtl_inq_next(RX_Mtl *m, RX_Mtl **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!rxp_check(m)) return -1;
  *out = m->next;
  return 0;
}
