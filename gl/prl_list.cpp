// The display-list table and the record framing: opening and closing lists,
// growing the open buffer, deleting lists and the inquiries through which
// the toolkit walks a list record by record.
//
// The table is sparse: list names reach 0x7FFFFFFF, so names map to their
// entries through an open-addressing hash table, while a logical table size
// keeps the "inside the table" rules of the list functions.

#include "prl_local.h"
#include "prl_trace.h"

namespace {

// The name means something only while entry is nonzero, so name 0 needs no special marker.
struct PrlListSlot {
  uint32_t name;
  uintptr_t entry;  // 0 marks an empty slot
};

PrlListSlot *prl_slots;
uint32_t prl_slot_cap;    // power of two
uint32_t prl_slot_count;  // occupied slots
uint64_t prl_tab_size;    // logical size of the table

// State of the one list being compiled. The buffer is kept out of the table until RXP_prl_list_end
// stores it, and a zero name means that no list is open.
uint32_t prl_open_name;
uint8_t *prl_open_buf;
uint32_t prl_open_cap;
uint32_t prl_open_used;
int prl_hint;

// The multiplier is odd, so under a power-of-two mask consecutive names get different home slots
// until the run exceeds the capacity.
uint32_t prl_hash(uint32_t name) { return name * 2654435761u; }

PrlListSlot *prl_slot_find(uint32_t name) {
  if (!prl_slot_cap) return nullptr;
  uint32_t mask = prl_slot_cap - 1;
  // Linear probing stops at the first empty slot. The load limit in prl_list_set_entry guarantees
  // there is one, and erasing without gaps keeps the early stop correct.
  for (uint32_t i = prl_hash(name) & mask;; i = (i + 1) & mask) {
    if (!prl_slots[i].entry) return nullptr;
    if (prl_slots[i].name == name) return &prl_slots[i];
  }
}

// Expects a name that is not yet present, a nonzero entry and at least one empty slot. It does not
// count the slot; the caller does where the number changes.
void prl_slot_insert_raw(PrlListSlot *slots, uint32_t cap, uint32_t name, uintptr_t entry) {
  uint32_t mask = cap - 1;
  uint32_t i = prl_hash(name) & mask;
  while (slots[i].entry) i = (i + 1) & mask;
  slots[i].name = name;
  slots[i].entry = entry;
}

// Starts at 1024 slots and doubles after that. Entries must be inserted again because the wider
// mask changes home slots, and slot pointers obtained earlier become invalid.
void prl_slot_grow() {
  uint32_t cap = prl_slot_cap ? prl_slot_cap * 2 : 1024;
  PrlListSlot *slots = (PrlListSlot *)R_calloc(cap, sizeof(PrlListSlot));
  for (uint32_t i = 0; i < prl_slot_cap; i++)
    if (prl_slots[i].entry)
      prl_slot_insert_raw(slots, cap, prl_slots[i].name, prl_slots[i].entry);
  R_free(prl_slots);
  prl_slots = slots;
  prl_slot_cap = cap;
}

// Removes a slot and shifts later members of its probe run back, so that no
// tombstones are needed.
void prl_slot_erase(PrlListSlot *s) {
  uint32_t mask = prl_slot_cap - 1;
  uint32_t i = uint32_t(s - prl_slots);
  uint32_t j = i;
  prl_slots[i].entry = 0;
  for (;;) {
    j = (j + 1) & mask;
    if (!prl_slots[j].entry) break;
    uint32_t home = prl_hash(prl_slots[j].name) & mask;
    // Move j back to i when its home lies cyclically outside (i, j].
    bool between = (i <= j) ? (i < home && home <= j) : (i < home || home <= j);
    // Suppose slot 5 was emptied. An entry in slot 6 with home 5 moves back, or a probe would stop
    // at the gap and miss it; one with home 6 stays, since its probe never passes slot 5.
    if (between) continue;
    prl_slots[i] = prl_slots[j];
    prl_slots[j].entry = 0;
    i = j;
  }
  prl_slot_count--;
}

// An entry has three states: 0 for no list, PRL_LIST_RESERVED for a name in use without records,
// and larger values for the address of a stored buffer.
bool prl_is_buffer(uintptr_t e) { return e > PRL_LIST_RESERVED; }

// Resizing may move the buffer, so record pointers handed out earlier must not be used afterwards.
// Size 0 releases it, and bytes gained by growing are zeroed.
void prl_open_resize(uint32_t size) {
  if (size == prl_open_cap) return;
  if (size == 0) {
    R_free(prl_open_buf);
    prl_open_buf = nullptr;
    prl_open_cap = prl_open_used = 0;
    return;
  }
  prl_open_buf = (uint8_t *)R_realloc(prl_open_buf, size);
  if (size > prl_open_cap) memset(prl_open_buf + prl_open_cap, 0, size - prl_open_cap);
  prl_open_cap = size;
  if (prl_open_used > size) prl_open_used = size;
}

void prl_write_head(uint8_t *p, uint32_t op, uint32_t len) {
  prl_put_u32(p, op);
  prl_put_u32(p + 4, len);
}

// A stored buffer whose header and end record are intact.
bool prl_buffer_well_formed(const uint8_t *buf) {
  if (prl_get_u32(buf) != RXK_PRL_OP_glNewList) return false;
  uint32_t used = prl_get_u32(buf + 8), cap = prl_get_u32(buf + 12);
  if (used < PRL_LIST_HEADER_BYTES + PRL_LIST_END_BYTES || used > cap) return false;
  return prl_get_u32(buf + used - 8) == RXK_PRL_OP_glEndList &&
         prl_get_u32(buf + used - 4) == PRL_LIST_END_BYTES;
}

}  // namespace

uintptr_t prl_list_entry(uint32_t name) {
  PrlListSlot *s = prl_slot_find(name);
  return s ? s->entry : 0;
}

// Adds, replaces or, with entry 0, removes a name. A buffer that was stored under the name is not
// freed here; the caller has to do that first.
void prl_list_set_entry(uint32_t name, uintptr_t entry) {
  PrlListSlot *s = prl_slot_find(name);
  if (s) {
    if (entry)
      s->entry = entry;
    else
      prl_slot_erase(s);
    return;
  }
  if (!entry) return;
  // Keeps the table at most 70 percent full. With 1024 slots the 717th entry triggers the growth,
  // as 7170 exceeds 7168; the empty initial table grows on its first insert.
  if ((prl_slot_count + 1) * 10 > prl_slot_cap * 7) prl_slot_grow();
  prl_slot_insert_raw(prl_slots, prl_slot_cap, name, entry);
  prl_slot_count++;
}

uint64_t prl_list_table_size() { return prl_tab_size; }
uint32_t prl_list_open_name() { return prl_open_name; }
uint32_t prl_list_open_used() { return prl_open_used; }
int prl_name_search_hint() { return prl_hint; }
void prl_set_name_search_hint(int hint) { prl_hint = hint; }
// The field is filled in by RXP_prl_list_end, so this is meant for stored buffers; in a newly
// started open buffer it still reads 0.
uint32_t prl_list_buffer_used(const uint8_t *buf) { return prl_get_u32(buf + 8); }

// Rounds to the next multiple of 1024 strictly above n, so that name n lies inside the table: 1023
// gives 1024 and 1024 gives 2048. The size does not shrink here.
void RXP_prl_resize_dl_tab(uint64_t n) {
  uint64_t size = (n + 1024) / 1024 * 1024;
  if (size > prl_tab_size) prl_tab_size = size;
}

// The checks come before any state changes, so a rejected call leaves the flags, the table and the
// open list as they were.
void RXP_prl_list_open(GLuint name, GLenum mode, int append) {
  GlContext *gc = prlGc;
  if (gc->compile_flag) return prl_error(GL_INVALID_OPERATION, "zor_list", 101);
  if (name == 0) return prl_error(GL_INVALID_VALUE, "zor_list", 104);
  if (name > PRL_LIST_MAX_NAME) return prl_error(GL_OUT_OF_MEMORY, "zor_list", 107);
  if (gc->in_begin) return prl_error(GL_INVALID_OPERATION, "zor_list", 110);
  if (mode != GL_COMPILE && mode != GL_COMPILE_AND_EXECUTE)
    return prl_error(GL_INVALID_ENUM, "zor_list", 113);
  gc->execute_flag = (mode == GL_COMPILE_AND_EXECUTE);
  gc->compile_flag = 1;
  RXP_prl_init_dlos(gc);
  RXP_prl_resize_dl_tab(name);
  prl_open_name = name;
  uintptr_t e = prl_list_entry(name);
  if (append && prl_is_buffer(e) && prl_buffer_well_formed((const uint8_t *)e)) {
    prl_open_buf = (uint8_t *)e;
    // Dropping the old end record lets new records continue right after the existing ones. An
    // empty 24-byte list, for example, reopens with 16 bytes used.
    prl_open_used = prl_get_u32(prl_open_buf + 8) - PRL_LIST_END_BYTES;
    prl_open_cap = prl_get_u32(prl_open_buf + 12);
    // The open list now owns the buffer. Leaving its address in the table would let a reallocation
    // turn that entry into a dangling pointer.
    prl_list_set_entry(name, PRL_LIST_RESERVED);
    return;
  }
  prl_open_buf = nullptr;
  prl_open_cap = prl_open_used = 0;
  // An existing list keeps its old buffer in the table until the new one is finished; only an
  // unknown name is reserved now.
  if (e == 0) prl_list_set_entry(name, PRL_LIST_RESERVED);
}

void RXP_prl_list_end() {
  GlContext *gc = prlGc;
  if (!gc->compile_flag) return prl_error(GL_INVALID_OPERATION, "zor_list", 160);
  // Everything still pending is written while the list is open, because records added after the
  // end record would lie outside the list.
  if (gc->pool_count > 0) RXP_prl_create_dl_faces();
  prl_list_write_switches();
  RXP_prl_flush_update_list(PRL_ATTR_ALL);
  gc->pending_update = 0;
  // A list without records gets no end record and no buffer; its name stays in the table as
  // reserved.
  if (prl_open_used > 0) {
    uint8_t *p = RXP_prl_display_list_alloc(PRL_LIST_END_BYTES);
    if (p) prl_write_head(p, RXK_PRL_OP_glEndList, PRL_LIST_END_BYTES);
  }
  // Trims the buffer to the bytes in use, which is why the capacity stored below equals the used
  // size.
  prl_open_resize(prl_open_used);
  RXP_prl_resize_dl_tab(prl_open_name);
  uintptr_t old = prl_list_entry(prl_open_name);
  // The previous definition is released only now that its replacement is complete.
  if (prl_is_buffer(old) && (uint8_t *)old != prl_open_buf) R_free((void *)old);
  if (prl_open_buf) {
    prl_put_u32(prl_open_buf + 8, prl_open_used);
    prl_put_u32(prl_open_buf + 12, prl_open_cap);
    prl_list_set_entry(prl_open_name, (uintptr_t)prl_open_buf);
  } else {
    prl_list_set_entry(prl_open_name, PRL_LIST_RESERVED);
  }
  prl_open_name = 0;
  prl_open_buf = nullptr;
  prl_open_cap = prl_open_used = 0;
  gc->compile_flag = 0;
  gc->execute_flag = 1;
}

void RXP_prl_list_delete(GLuint first, GLsizei count) {
  if (count < 0) return prl_error(GL_INVALID_VALUE, "zor_list", 201);
  if (count == 0) return;
  if (prlGc->in_begin) return prl_error(GL_INVALID_OPERATION, "zor_list", 205);
  // The sum is formed in 64 bits because first plus count can pass the 32-bit range; it is then
  // cut at the table size.
  uint64_t end = uint64_t(first) + uint64_t(count);
  if (end > prl_tab_size) end = prl_tab_size;
  if (end > first) {
    // Visit the names in range either directly or through the occupied
    // slots, whichever is fewer, so a huge range costs nothing.
    uint64_t span = end - first;
    uint32_t *names = nullptr;
    uint32_t n = 0;
    if (span <= prl_slot_count) {
      names = (uint32_t *)R_malloc(sizeof(uint32_t) * span);
      for (uint64_t k = first; k < end; k++) names[n++] = uint32_t(k);
    } else if (prl_slot_count) {
      // The names are copied out first because erasing shifts slots, and a walk that erased as it
      // went could miss an entry.
      names = (uint32_t *)R_malloc(sizeof(uint32_t) * prl_slot_count);
      for (uint32_t i = 0; i < prl_slot_cap; i++)
        if (prl_slots[i].entry && prl_slots[i].name >= first && prl_slots[i].name < end)
          names[n++] = prl_slots[i].name;
    }
    for (uint32_t i = 0; i < n; i++) {
      uintptr_t e = prl_list_entry(names[i]);
      // The open buffer belongs to the list being compiled. Deleting that name only drops its
      // table entry, which RXP_prl_list_end sets again.
      if (prl_is_buffer(e) && (uint8_t *)e != prl_open_buf) R_free((void *)e);
      prl_list_set_entry(names[i], 0);
    }
    R_free(names);
  }
  // Pulls the hint below the first deleted name: a hint of 9 becomes 4 when deletion starts at 5.
  if (int64_t(prl_hint) >= int64_t(first)) prl_hint = int(int64_t(first) - 1);
}

// Gives the name a minimal list of a 16-byte header and an 8-byte end record. A list that already
// has a buffer is left alone.
void RXP_prl_display_list_create(GLuint name) {
  RXP_prl_resize_dl_tab(name);
  if (prl_is_buffer(prl_list_entry(name))) return;
  uint8_t *buf = (uint8_t *)R_calloc(1, 24);
  prl_write_head(buf, RXK_PRL_OP_glNewList, PRL_LIST_HEADER_BYTES);
  prl_put_u32(buf + 8, 24);
  prl_put_u32(buf + 12, 24);
  prl_write_head(buf + 16, RXK_PRL_OP_glEndList, PRL_LIST_END_BYTES);
  prl_list_set_entry(name, (uintptr_t)buf);
}

// Reserves n bytes at the end of the open buffer and returns their address, which holds only until
// the next allocation. Returns null when the size limit would be passed, without raising a GL
// error itself.
uint8_t *RXP_prl_display_list_alloc(uint32_t n) {
  if (n == 0) return prl_open_buf ? prl_open_buf + prl_open_used : nullptr;
  // Switches asked for go before whatever record follows them.
  if (prlGc && prlGc->dlos.set.wants) prl_list_write_switches();
  // Evaluated after the switches are written, since those records may already have started the
  // buffer and its header.
  bool empty = prl_open_used == 0;
  uint64_t needed = empty ? uint64_t(n) + PRL_LIST_HEADER_BYTES : uint64_t(prl_open_used) + n;
  if (needed > PRL_LIST_MAX_BYTES) return nullptr;
  // Grows in steps of 1024 and leaves room beyond the request: 1000 bytes need 1024, while exactly
  // 1024 lead to 2048.
  if (needed > prl_open_cap) prl_open_resize(uint32_t((needed / 1024 + 1) * 1024));
  if (empty) {
    prl_write_head(prl_open_buf, RXK_PRL_OP_glNewList, PRL_LIST_HEADER_BYTES);
    // The used and capacity fields stay 0 while the list is open; RXP_prl_list_end fills them in.
    prl_put_u32(prl_open_buf + 8, 0);
    prl_put_u32(prl_open_buf + 12, 0);
    prl_open_used = PRL_LIST_HEADER_BYTES;
  }
  uint8_t *p = prl_open_buf + prl_open_used;
  prl_open_used += n;
  return p;
}

uint32_t rxp_prl_display_list_append(uint32_t n, const void *bytes) {
  if (n == 0 || prl_open_name == 0) return 0;
  uint8_t *p = RXP_prl_display_list_alloc(n);
  if (!p) {
    prl_error(GL_OUT_OF_MEMORY, "zor_list", 300);
    return 0;
  }
  memcpy(p, bytes, n);
  return n;
}

void RXP_prl_display_list_az(uint32_t n) {
  if (n == 0 || prl_open_name == 0) return;
  uint8_t *p = RXP_prl_display_list_alloc(n);
  // Cleared explicitly because a list reopened for appending still has its old end record in the
  // first bytes reused.
  if (p) memset(p, 0, n);
}

int rxp_prl_add_list_item(const void *record, uint32_t n) {
  // Pooled geometry came before this record, so it must be written first to keep the drawing
  // order.
  if (prlGc->pool_count > 0) RXP_prl_create_dl_faces();
  rxp_prl_display_list_append(n, record);
  return 0;
}

int prl_list_add_record(uint32_t op, const void *payload, uint32_t payload_bytes,
                        const void *extra, uint64_t extra_bytes, int pad) {
  if (prl_open_name == 0) return 0;
  // Padding rounds the extra data up to four bytes: 5 become 8, so with a 4-byte payload the whole
  // record takes 8 + 4 + 8 = 20 bytes.
  uint64_t padded = pad ? (extra_bytes + 3) & ~uint64_t(3) : extra_bytes;
  uint64_t total = 8 + uint64_t(payload_bytes) + padded;
  if (total > PRL_LIST_MAX_BYTES) {
    prl_error(GL_OUT_OF_MEMORY, "zor_list", 320);
    return -1;
  }
  if (prlGc->pool_count > 0) RXP_prl_create_dl_faces();
  uint8_t *p = RXP_prl_display_list_alloc(uint32_t(total));
  if (!p) {
    prl_error(GL_OUT_OF_MEMORY, "zor_list", 326);
    return -1;
  }
  // The stored length includes the header and the padding, so adding it to a record's offset leads
  // to the next record.
  prl_write_head(p, op, uint32_t(total));
  if (payload_bytes) memcpy(p + 8, payload, payload_bytes);
  // A missing caller array records zeros rather than reading through null.
  if (extra_bytes && extra)
    memcpy(p + 8 + payload_bytes, extra, size_t(extra_bytes));
  else if (extra_bytes)
    memset(p + 8 + payload_bytes, 0, size_t(extra_bytes));
  if (padded > extra_bytes) memset(p + 8 + payload_bytes + extra_bytes, 0, size_t(padded - extra_bytes));
  return 0;
}

// The open buffer is freed separately because the table does not hold it; a list being redefined
// may still have its old buffer there, which the loop frees.
void prl_list_free_all() {
  R_free(prl_open_buf);
  prl_open_buf = nullptr;
  prl_open_cap = prl_open_used = 0;
  prl_open_name = 0;
  for (uint32_t i = 0; i < prl_slot_cap; i++)
    if (prl_is_buffer(prl_slots[i].entry)) R_free((void *)prl_slots[i].entry);
  R_free(prl_slots);
  prl_slots = nullptr;
  prl_slot_cap = prl_slot_count = 0;
  prl_tab_size = 0;
  prl_hint = -1;
}

// ---------------------------------------------------------------------------
// Toolkit inquiries
// ---------------------------------------------------------------------------

extern "C" int RXK_prl_inq_list_pointer_temp(GLuint list, int offset, void **record) {
  *record = nullptr;
  // Outside the table is an error, but a name inside it without a buffer returns 0 with a null
  // record, so callers must check both results.
  if (offset < 0 || list >= prl_tab_size) return -1;
  uintptr_t e = prl_list_entry(list);
  if (!prl_is_buffer(e)) return 0;
  const uint8_t *buf = (const uint8_t *)e;
  uint64_t used = prl_list_buffer_used(buf);
  if (uint64_t(offset) + 8 > used) return -1;
  uint32_t len = prl_get_u32(buf + offset + 4);
  // The length must cover at least the op and length words and end within the used bytes, so the
  // caller gets a whole record.
  if (len < 8 || uint64_t(offset) + len > used) return -1;
  *record = (void *)(buf + offset);
  return 0;
}

extern "C" int RXK_prl_inq_list_offset_next_temp(GLuint list, int offset, int *next) {
  *next = 0;
  if (offset < 0 || list >= prl_tab_size) return -1;
  uintptr_t e = prl_list_entry(list);
  if (!prl_is_buffer(e)) return -1;
  const uint8_t *buf = (const uint8_t *)e;
  uint64_t used = prl_list_buffer_used(buf);
  // Fails when no further record can follow. In an empty 24-byte list, offset 0 leads to 16, and
  // offset 16 returns -1.
  if (uint64_t(offset) + 8 >= used) return -1;
  uint32_t len = prl_get_u32(buf + offset + 4);
  if (len < 8) return -1;
  uint64_t nx = uint64_t(offset) + len;
  // The following record is checked as well before its offset is returned, so a walk stops ahead
  // of a damaged length.
  if (nx + 8 > used) return -1;
  uint32_t len2 = prl_get_u32(buf + nx + 4);
  if (len2 < 8 || nx + len2 > used) return -1;
  *next = int(nx);
  return 0;
}

// ---------------------------------------------------------------------------
// List entries
// ---------------------------------------------------------------------------

extern "C" {

// Without a current context the call does nothing. prlAppendList differs in passing 1, which keeps
// the records already stored.
void glNewList(GLuint list, GLenum mode) {
  if (!prlGc) return;
  if (prl_tracing()) prl_trace_call("glNewList", list, mode);
  RXP_prl_list_open(list, mode, 0);
}

void prlAppendList(GLuint list, GLenum mode) {
  if (!prlGc) return;
  RXP_prl_list_open(list, mode, 1);
}

void glEndList() {
  if (!prlGc) return;
  if (prl_tracing()) prl_trace_call("glEndList");
  RXP_prl_list_end();
}

void glDeleteLists(GLuint list, GLsizei range) {
  if (!prlGc) return;
  if (prl_tracing()) prl_trace_call("glDeleteLists", list, range);
  RXP_prl_list_delete(list, range);
}

GLboolean prlIsListNonEmpty(GLuint list) {
  if (list == 0) return GL_FALSE;
  // The list being compiled is judged by its open buffer, because the table may still show its old
  // definition or just a reservation.
  if (list == prl_open_name && prl_open_name != 0) return prl_open_used > 0;
  if (list >= prl_tab_size) return GL_FALSE;
  return prl_is_buffer(prl_list_entry(list)) ? GL_TRUE : GL_FALSE;
}

}  // extern "C"

// ---------------------------------------------------------------------------
// Record-type names for the toolkit's list dump
// ---------------------------------------------------------------------------

namespace {

// Indexed by record type, so the order must match the op numbers; the null gaps are types that get
// no name.
const char *const prl_op_names[75] = {
    nullptr, "NO_OP", "CALL_VIA_POINTER", "FACES", "LINES", "POINTS", "glAlphaFunc",
    "glBindTexture", "glBitmap", "glBlendFunc", "glCallList", "glCallLists", "glClear",
    "glClearColor", "glClearDepth", "glColorfv", "glColorMask", "glColorMaterial", "glCullFace",
    "glDeleteTextures", "glDepthFunc", "glDepthMask", "glDepthRange", nullptr, "glDisable",
    "glDrawBuffer", "glEnable", "glEndList", "glFinish", "glFlush", "glFogfv", "glFrontFace",
    "glHint", "glLightModelfv", "glLightfv", "glLineWidth", "glListBase", "glLoadIdentity",
    "glLoadMatrix", "glMaterialfv", "glMatrixMode", nullptr, "glMultMatrix", "glNewList",
    "glNormal", "glPointSize", "glPolygonMode", "glPopAttrib", "glPopMatrix", "glPushAttrib",
    "glPushMatrix", "glRasterPos4f", "glReadBuffer", "glRotate", "glScale", "glScissor", nullptr,
    nullptr, nullptr, "glShadeModel", "glTexCoord2", "glTexEnvfv", "glTexImage2D",
    "glTexParameterfv", "glTranslate", "glViewport", "glClearIndex", "glClearStencil",
    "glLineStipple", "glStencilFunc", "glStencilMask", "glStencilOp", "glTexGenf", "glTexGenfv",
    "glTexSubImage2D"};

// Full names are built at the first request and kept, so the returned pointers stay usable after
// the call.
char prl_op_full_names[75][40];

}  // namespace

// Type 10 yields RXK_PRL_OP_glCallList and leaves the buffer untouched. An unnamed type such as 23
// is written into the buffer as unknown_op_023, and fails with an empty name if no buffer is
// given.
int RXK_prl_inq_le_name(char *buffer, int type, const char **name) {
  if (type > 0 && type < 75 && prl_op_names[type]) {
    if (!prl_op_full_names[type][0])
      snprintf(prl_op_full_names[type], sizeof prl_op_full_names[type], "RXK_PRL_OP_%s",
               prl_op_names[type]);
    *name = prl_op_full_names[type];
    return 0;
  }
  if (!buffer) {
    *name = "";
    return -1;
  }
  snprintf(buffer, RXK_PRL_LE_NAME_BYTES, "unknown_op_%3.3d", type);
  *name = buffer;
  return 0;
}
