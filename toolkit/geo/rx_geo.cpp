// Surface records: the list of surfaces, creation by name, deletion and the
// plain settings.

#include <cstring>

#include "r_public.h"
#include "rx_db_public.h"
#include "rx_geo_local.h"

// Surfaces are appended at the tail, so the list runs in creation order. Grid generation reads the
// two byte limits: above one the cell array is shrunk, above the other a message goes to stderr.
RXP_GeoModule rxp_geo = {nullptr, nullptr, RX_GEO_CELL_BYTES_DEFAULT, RX_GEO_CELL_BYTES_DEFAULT};

namespace {

// The field must hold at least 256 bytes. A null name is stored as empty, and the last byte is set
// by hand because strncpy adds no terminator to a name of 255 or more characters.
void rxp_geo_set_name(char *field, const char *name) {
  strncpy(field, name ? name : "", 255);
  field[255] = '\0';
}

// Fresh state of a surface record (tag, defaults, identity placement).
void rxp_geo_init_record(RX_Geo *s) {
  memset(s, 0, sizeof(*s));
  s->tag = RX_GEO_TAG;
  s->generate = 1;
  s->pending.vertex_count = 0;
  s->scale[0] = s->scale[1] = s->scale[2] = 1.0f;
  s->identity = 1;
  // Steps of 5 hit elements 0, 5, 10 and 15, the diagonal of a 4x4 matrix; the rest stay zero from
  // the memset.
  for (int i = 0; i < 16; i += 5) s->inverse[i] = s->forward[i] = s->rotation_matrix[i] = 1.0f;
}

RX_Geo *rxp_geo_make() {
  RX_Geo *s = static_cast<RX_Geo *>(R_calloc(1, sizeof(RX_Geo)));
  rxp_geo_init_record(s);
  s->previous = rxp_geo.last;
  if (rxp_geo.last)
    rxp_geo.last->next = s;
  else
    rxp_geo.first = s;
  rxp_geo.last = s;
  return s;
}

// The definitions and instances that point at a surface are told when it
// goes, so that none keeps a dangling link.
void rxp_geo_detach_obd(RX_OBD *d, RX_Geo *s) {
  if (!d) return;
  // Only a link to this surface is cut; one to another surface stays.
  void *current = s;
  if (RX_obd_inq_surface(d, &current) != 0) return;
  if (current == s) RX_obd_set_surface(d, nullptr);
}

void rxp_geo_detach_obi(RX_OBI *i, RX_Geo *s) {
  if (!i) return;
  void *current = s;
  if (RX_obi_inq_surface(i, &current) != 0) return;
  if (current == s) RX_obi_set_surface(i, nullptr);
}

}  // namespace

// Searches the list by address before reading the tag, so a pointer that is not listed is never
// dereferenced. The cost grows with the number of surfaces.
int RXP_geo_check(const RX_Geo *surface) {
  if (!surface) return 0;
  for (const RX_Geo *s = rxp_geo.first; s; s = s->next)
    if (s == surface) return s->tag == RX_GEO_TAG;
  return 0;
}

int RXI_geo_is_valid(const RX_Geo *surface) { return RXP_geo_check(surface); }

// Finds the surface whose chunk storage contains the address, without reading the face itself.
// Only the used part of a chunk counts, and an address inside a face but not at its start gives
// null.
RX_Geo *RXP_geo_face_owner(const RX_GeoFace *face) {
  if (!face) return nullptr;
  uintptr_t p = uintptr_t(face);
  for (RX_Geo *s = rxp_geo.first; s; s = s->next) {
    for (const RX_GeoFaceChunk *c = s->face_chunks; c; c = c->next) {
      uintptr_t base = uintptr_t(&c->faces[0]);
      uintptr_t end = base + size_t(c->used) * sizeof(RX_GeoFace);
      if (p >= base && p < end) return (p - base) % sizeof(RX_GeoFace) == 0 ? s : nullptr;
    }
  }
  return nullptr;
}

// Hands out a zeroed face from the newest chunk. Linking it into the face list and raising
// face_count are left to the caller. Faces never move, since a full chunk gets a new one in front
// of it instead of being resized.
RX_GeoFace *RXP_geo_face_create(RX_Geo *surface) {
  RX_GeoFaceChunk *c = surface->face_chunks;
  if (!c || c->used == c->capacity) {
    // Chunks double up to a cap, so that even large models need few of
    // them (the owner test walks them).
    int32_t cap = c ? c->capacity * 2 : 64;
    // Capacities run 64, 128, 256 and so on; the eleventh chunk reaches 65536 and later ones stay
    // there.
    if (cap > 65536) cap = 65536;
    size_t bytes = offsetof(RX_GeoFaceChunk, faces) + size_t(cap) * sizeof(RX_GeoFace);
    RX_GeoFaceChunk *n = static_cast<RX_GeoFaceChunk *>(R_calloc(1, bytes));
    n->capacity = cap;
    n->next = c;
    surface->face_chunks = c = n;
  }
  RX_GeoFace *f = &c->faces[c->used++];
  memset(f, 0, sizeof(*f));
  return f;
}

// Faces live inside the chunks, so freeing these releases them all. The list heads and the count
// must be cleared with them, as they would refer to freed memory.
void RXP_geo_free_faces(RX_Geo *surface) {
  RX_GeoFaceChunk *c = surface->face_chunks;
  while (c) {
    RX_GeoFaceChunk *next = c->next;
    R_free(c);
    c = next;
  }
  surface->face_chunks = nullptr;
  surface->faces = surface->last_face = nullptr;
  surface->face_count = 0;
}

// The head is passed by value, so the caller's own pointer still holds the freed address
// afterwards.
void RXP_geo_free_vertices(RX_PolyNode3 *list) {
  while (list) {
    RX_PolyNode3 *next = list->next;
    R_free(list);
    list = next;
  }
}

int RXI_geo_init() {
  rxp_geo.first = rxp_geo.last = nullptr;
  rxp_geo.cell_bytes_max = RX_GEO_CELL_BYTES_DEFAULT;
  rxp_geo.cell_bytes_warn = RX_GEO_CELL_BYTES_DEFAULT;
  return 0;
}

// Takes effect the next time a grid is generated; zero or less selects the default there.
int RXI_geo_set_cell_bytes_max(int32_t bytes) {
  rxp_geo.cell_bytes_max = bytes;
  return 0;
}

int RXI_geo_set_cell_bytes_warn(int32_t bytes) {
  rxp_geo.cell_bytes_warn = bytes;
  return 0;
}

int RX_geo_create(RX_Geo **out) {
  if (!out) return -1;
  *out = rxp_geo_make();
  return 0;
}

// An existing surface of that name is returned with only its cell grid dropped; its faces and
// links are kept. Otherwise a new record is made.
int RX_geo_create_named(const char *name, RX_Geo **out) {
  if (out) *out = nullptr;
  if (!name || !name[0] || !out) return -1;
  RX_Geo *s = nullptr;
  RX_geo_inq_by_name(name, &s);
  if (s) {
    RXI_geo_reset(s);
  } else {
    s = rxp_geo_make();
    rxp_geo_set_name(s->name, name);
  }
  *out = s;
  return 0;
}

int RX_geo_inq_by_name(const char *name, RX_Geo **out) {
  if (out) *out = nullptr;
  if (!name || !out) return -1;
  for (RX_Geo *s = rxp_geo.first; s; s = s->next) {
    // Compares the 255 characters that a record can store, so a name of 300 characters still finds
    // the surface created with it. If names repeat, the oldest surface wins.
    if (strncmp(s->name, name, 255) == 0) {
      *out = s;
      break;
    }
  }
  return 0;
}

int RX_geo_set_name(RX_Geo *surface, const char *name) {
  if (!RXP_geo_check(surface)) return -1;
  rxp_geo_set_name(surface->name, name);
  return 0;
}

int RX_geo_delete(RX_Geo *surface) {
  if (!RXP_geo_check(surface)) return -1;
  RXP_geo_free_cells(surface);
  // Cut the links of every owner; consecutive faces mostly share theirs.
  rxp_geo_detach_obd(surface->definition, surface);
  rxp_geo_detach_obi(surface->instance, surface);
  RX_OBD *last_obd = surface->definition;
  RX_OBI *last_obi = surface->instance;
  // This must run before the faces are freed, as it reads their owners. Only a change of owner
  // triggers a call: for A, A, B, A the second visit to A finds its link already cut and does
  // nothing.
  for (RX_GeoFace *f = surface->faces; f; f = f->next) {
    if (f->definition != last_obd) rxp_geo_detach_obd(last_obd = f->definition, surface);
    if (f->instance != last_obi) rxp_geo_detach_obi(last_obi = f->instance, surface);
  }
  RXP_geo_free_faces(surface);
  RXP_geo_free_vertices(surface->pending.positions);
  RXP_geo_free_vertices(surface->free_vertices);
  if (surface->previous)
    surface->previous->next = surface->next;
  else
    rxp_geo.first = surface->next;
  if (surface->next)
    surface->next->previous = surface->previous;
  else
    rxp_geo.last = surface->previous;
  // Clearing the tag makes the record fail the tag test from here on.
  surface->tag = 0;
  R_free(surface);
  return 0;
}

int RXI_geo_free_all() {
  int status = 0;
  while (rxp_geo.first)
    if (RX_geo_delete(rxp_geo.first) != 0) {
      // A record that cannot be deleted would stall the loop: unlink it.
      status = -1;
      rxp_geo.first = rxp_geo.first->next;
    }
  rxp_geo.last = nullptr;
  return status;
}

// RXI_geo_surface_prepare builds the grid only when this flag is exactly 1.
int RX_geo_set_generate(RX_Geo *surface, int flag) {
  if (!RXP_geo_check(surface)) return -1;
  surface->generate = flag;
  return 0;
}

// Sets the surface's side of the link only; the definition is not told. RX_geo_delete later uses
// the pointer to cut the definition's link back.
int RX_geo_set_obd(RX_Geo *surface, RX_OBD *definition) {
  if (!RXP_geo_check(surface)) return -1;
  surface->definition = definition;
  return 0;
}

int RXI_geo_set_name_record(RX_Geo *surface, void *record) {
  if (!RXP_geo_check(surface)) return -1;
  surface->name_record = record;
  return 0;
}

// Frees the cell array and its face references, and returns the same pointer, or null for a
// surface that is not listed.
RX_Geo *RXI_geo_reset(RX_Geo *surface) {
  if (!RXP_geo_check(surface)) return nullptr;
  RXP_geo_free_cells(surface);
  return surface;
}
