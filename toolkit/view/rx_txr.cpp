// Texture records: creation and release, names, file names resolved through
// the texture search path, images handed over in memory, and the inquiries.

#include <cstddef>
#include <cstring>

#include "r_public.h"
#include "rx_rec_local.h"
#include "rx_txr_local.h"

// State shared by the texture files: the list of live records, the current texture and its detail
// texture, and the settings. These values hold until RXI_txr_init replaces them from the
// environment. In the format table, slots 1 to 4 are indexed by component count and start as the
// count itself, while slot 0 holds 999, which rxp_internal_format checks before it uses the table.
RXI_TxrModule rxi_txr = {
    nullptr, nullptr, nullptr, nullptr,
    {1, 1, 0, 1, 0, 0, 0, 0, 0, 0, {999, 1, 2, 3, 4}},
};

namespace {

// Where texture files are looked for when TXTPATH is not set.
constexpr const char *RXP_TXR_SEARCH = "{.,$RX_ROOT/txr,$RX_ROOT/txr_e,$RX_ROOT/txrmg,/usr/mg/Flt/Txt}/";
constexpr int RXP_TXR_SPEC_MAX = 2048;

// The copy comes from R_malloc and is released with R_free, as rxp_free_names does. s must not be
// null.
char *rxp_strdup(const char *s) {
  size_t n = strlen(s) + 1;
  char *p = static_cast<char *>(R_malloc(n));
  memcpy(p, s, n);
  return p;
}

// The fields of an image header after its size word.
struct RXP_TxrField {
  size_t offset, size;
};
// RX_txr_set_image copies a caller's header field by field from this table, so a field added to
// RX_Image is ignored there until it is listed here.
const RXP_TxrField rxp_image_fields[] = {
    {offsetof(RX_Image, status), sizeof(int32_t)},
    {offsetof(RX_Image, width), sizeof(int32_t)},
    {offsetof(RX_Image, height), sizeof(int32_t)},
    {offsetof(RX_Image, byte_count), sizeof(int32_t)},
    {offsetof(RX_Image, pixels), sizeof(void *)},
    {offsetof(RX_Image, format), sizeof(int32_t)},
    {offsetof(RX_Image, type), sizeof(int32_t)},
    {offsetof(RX_Image, spare), sizeof(int32_t)},
};

void rxp_free_names(RX_Txr *t) {
  R_free(t->file_path);
  R_free(t->file_name);
  t->file_path = t->file_name = nullptr;
}

// Resolves name through the search path: 1 and the path in out when a file
// matched, 0 when none did, -1 when the search pattern could not be built
// or expanded. spec receives the search pattern (for messages).
int rxp_resolve(const char *name, char *out, char *spec) {
  spec[0] = '\0';
  if (RXI_file_expand_alternatives(name, "TXTPATH", RXP_TXR_SEARCH, "texture", RXP_TXR_SPEC_MAX,
                                   spec) < 0) {
    return -1;
  }
  EFS_OPTIONS o{EFS_OPT_EXISTING | EFS_OPT_FIRST | EFS_OPT_DROP_UNDEFINED, nullptr, nullptr,
                nullptr};
  int rc = efs_expand_to_buffer(&o, spec, out, RX_TXR_PATH_MAX);
  // Any other result counts as a failure, so callers need only compare with 1.
  return rc == 1 ? 1 : (rc == 0 ? 0 : -1);
}

void rxp_report_missing(const char *name, const char *spec) {
  R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "unable to open texture image: %s\n", name);
  R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "    full file name was: %s\n", spec);
  // The expansion here leaves out the option that demands an existing file, so the message can
  // show where the search looked although nothing was found there. An empty spec means that no
  // pattern was built, and the step is skipped.
  EFS_OPTIONS o{EFS_OPT_DROP_UNDEFINED, nullptr, nullptr, nullptr};
  char *expanded = nullptr;
  if (spec[0] && efs_expand_path(&o, spec, &expanded) == 0 && expanded) {
    R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "    expanded file name was: %s\n", expanded);
  }
  R_free(expanded);
  R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "    no matching file was found\n");
}

// A record without a neighbour on one side is the head or tail, so that end of the list moves
// instead. The record's own links are cleared last, after both sides have used them.
void rxp_unlink(RX_Txr *t) {
  if (t->prev) t->prev->next = t->next;
  else rxi_txr.head = t->next;
  if (t->next) t->next->prev = t->prev;
  else rxi_txr.tail = t->prev;
  t->next = t->prev = nullptr;
}

// Truncates to size - 1 characters and always terminates: with size 4, "stone" becomes "sto". A
// null text gives an empty string. size must be at least 1, or size - 1 would wrap.
void rxp_copy_out(char *out, const char *text, size_t size) {
  size_t n = text ? strlen(text) : 0;
  if (n >= size) n = size - 1;
  if (n) memcpy(out, text, n);
  out[n] = '\0';
}

}  // namespace

// The gate for texture handles: it gives back t itself when the record is live and carries the
// texture tag, otherwise null.
RX_Txr *RXI_txr_check(RX_Txr *t) { return RXI_rec_is_live(t, RX_TAG_TXR) ? t : nullptr; }

// Needs a current GL context, because the display list name is taken at once. The image itself
// reaches GL only in RX_txr_define.
int RX_txr_create(RX_Txr **out) {
  if (!out) return -1;
  *out = nullptr;
  RX_Txr *t = static_cast<RX_Txr *>(RXI_rec_make(nullptr, sizeof(RX_Txr), 0, RX_TAG_TXR));
  RX_gl_check_error("RX_txr_create: upon entry");
  t->list = glGenLists(1);
  if (t->list == 0) RX_gl_check_error("RX_txr_create: glGenLists failed");
  // Without texture objects the name stays 0; RX_txr_define makes one later if objects are on by
  // then.
  if (rxi_txr.s.objects) glGenTexturesEXT(1, &t->object);
  t->effective = rxi_txr.s.system_on == 1 ? 1 : 0;
  t->retain = rxi_txr.s.default_retain;
  t->components = 4;
  t->internal_format = 4;
  t->image.size = int32_t(sizeof(RX_Image));
  for (RXI_TxrArray &a : t->arrays) a.count = -1;
  t->target = GL_TEXTURE_2D;
  RXI_txr_set_defaults(t);
  // New records go to the tail, so walks with RX_txr_inq_first and RX_txr_inq_next follow the
  // order of creation.
  t->prev = rxi_txr.tail;
  if (rxi_txr.tail) rxi_txr.tail->next = t;
  else rxi_txr.head = t;
  rxi_txr.tail = t;
  *out = t;
  return 0;
}

// The record is unlinked first and retired last, because its fields are still needed to release
// the GL names and the buffers it owns.
int RX_txr_free(RX_Txr *t) {
  if (!RXI_txr_check(t)) return -1;
  rxp_unlink(t);
  // A freed texture must not stay current: a later set-current would
  // otherwise read a dead record.
  if (rxi_txr.current == t) rxi_txr.current = nullptr;
  if (rxi_txr.current_detail == t) rxi_txr.current_detail = nullptr;
  if (t->list) glDeleteLists(t->list, 1);
  RXI_txr_free_pixels(&t->image);
  RXI_txr_free_values(t);
  rxp_free_names(t);
  R_free(t->detail_path);
  for (RXI_TxrArray &a : t->arrays) R_free(a.values);
  if (t->object) glDeleteTexturesEXT(1, &t->object);
  RXI_rec_retire(t, nullptr, 0);
  return 0;
}

int RX_txr_free_all() {
  int rc = 0;
  // Reads the head again on each pass, since a successful RX_txr_free has already unlinked it.
  while (rxi_txr.head) {
    if (RX_txr_free(rxi_txr.head) != 0) {
      // Not a live record: drop it from the list so the walk ends.
      rxp_unlink(rxi_txr.head);
      rc = -1;
    }
  }
  rxi_txr.current = rxi_txr.current_detail = nullptr;
  return rc;
}

int RX_txr_set_name(RX_Txr *t, const char *name) {
  if (!RXI_txr_check(t) || !name) return -1;
  size_t n = strlen(name);
  if (n >= RX_NAME_SIZE) n = RX_NAME_SIZE - 2;
  memcpy(t->name, name, n);
  t->name[n] = '\0';
  return 0;
}

// Chooses a file as the image source in place of an image handed over in memory, and marks the
// texture for redefinition. A null or empty name just clears the file. A file that cannot be found
// is reported but still returns 0, so the status does not tell whether it exists.
int RX_txr_set_file(RX_Txr *t, const char *file) {
  if (!RXI_txr_check(t)) return -1;
  t->image_supplied = 0;
  t->changed = 1;
  rxp_free_names(t);
  if (!file || !file[0]) return 0;
  char path[RX_TXR_PATH_MAX];
  char spec[RXP_TXR_SPEC_MAX];
  if (rxp_resolve(file, path, spec) == 1) {
    t->file_path = rxp_strdup(path);
    t->file_name = rxp_strdup(file);
    // A texture without a name takes one from the file; a name already set is kept.
    if (!t->name[0]) R_path_base_name(path, RX_NAME_SIZE, t->name, nullptr);
    return 0;
  }
  rxp_report_missing(file, spec);
  // The unresolved name is kept as the path too, so RX_txr_inq_file still has something to give.
  t->file_path = rxp_strdup(file);
  t->file_name = rxp_strdup(file);
  return 0;
}

// Unlike RX_txr_set_file, a file that is not found is not reported: detail_path stays null and the
// call returns 0.
int RX_txr_set_detail_file(RX_Txr *t, const char *file) {
  if (!RXI_txr_check(t)) return -1;
  R_free(t->detail_path);
  t->detail_path = nullptr;
  if (!file || !file[0]) return 0;
  char path[RX_TXR_PATH_MAX];
  char spec[RXP_TXR_SPEC_MAX];
  if (rxp_resolve(file, path, spec) == 1) t->detail_path = rxp_strdup(path);
  return 0;
}

// Returns 1, not 0, when a file is found, and -1 otherwise. out must have room for RX_TXR_PATH_MAX
// characters.
int RX_txr_inq_path(const char *file, char *out) {
  if (out) out[0] = '\0';
  if (!file || !file[0] || !out) return -1;
  char spec[RXP_TXR_SPEC_MAX];
  if (rxp_resolve(file, out, spec) == 1) return 1;
  out[0] = '\0';
  return -1;
}

// Copies the caller's header and pixels, so the caller keeps its own buffer. The texture's old
// pixels are freed before the new ones are copied, so image must not point at them.
int RX_txr_set_image(RX_Txr *t, const RX_Image *image) {
  if (!RXI_txr_check(t) || !image || image->size < 4) return -1;
  // Only the fields wholly inside the caller's size word are taken: a
  // record cut short inside the pixel pointer has no pixels.
  RX_Image in{};
  // A field is taken only if its end lies within the size: 8 bytes at offset 16 need a size of at
  // least 24. Fields left out stay zero.
  for (const RXP_TxrField &f : rxp_image_fields)
    if (f.offset + f.size <= size_t(image->size))
      memcpy(reinterpret_cast<char *>(&in) + f.offset,
             reinterpret_cast<const char *>(image) + f.offset, f.size);
  in.size = int32_t(sizeof(RX_Image));
  RXI_txr_free_pixels(&t->image);
  t->image = in;
  // The record must not hold the caller's pointer, not even on the early returns below, because it
  // frees whatever pixels it holds.
  t->image.pixels = nullptr;
  t->image_supplied = 1;
  t->changed = 1;
  t->image_loaded = 0;
  if (!in.pixels) return 0;
  if (in.format == RX_IMG_FORMAT_3DF) {
    // .3df data in memory is decoded into plain pixels by the game's module.
    RX_Image decoded{};
    decoded.size = int32_t(sizeof(RX_Image));
    int rc = Convert3dfImage(&in, &decoded);
    // On failure the texture keeps the header but no pixels, and the byte count is zeroed to agree
    // with that.
    if (rc != 0 || decoded.status != 0 || !decoded.pixels) {
      R_free(decoded.pixels);
      t->image.byte_count = 0;
      return -1;
    }
    // Takes over the decoded buffer instead of copying it; from here on it is freed with the
    // texture's pixels.
    t->image = decoded;
    t->image.size = int32_t(sizeof(RX_Image));
    return 0;
  }
  if (in.byte_count <= 0) {
    t->image.byte_count = 0;
    return 0;
  }
  // The byte count is taken as given and not derived from width and height, so the caller's buffer
  // must hold at least that many bytes.
  t->image.pixels = R_malloc(size_t(in.byte_count));
  memcpy(t->image.pixels, in.pixels, size_t(in.byte_count));
  return 0;
}

// The caller sets image->size before the call; it limits how much is written and is the same
// afterwards. With a bad handle that many bytes are zeroed, apart from the size word.
int RX_txr_inq_image(RX_Txr *t, RX_Image *image) {
  if (!image || image->size < 4) return -1;
  int32_t size = image->size;
  size_t n = size_t(size) < sizeof(RX_Image) ? size_t(size) : sizeof(RX_Image);
  if (!RXI_txr_check(t)) {
    memset(image, 0, n);
    image->size = size;
    return -1;
  }
  RX_Image copy = t->image;
  // Cleared so that a caller who gets no copy sees null and not the texture's own buffer.
  copy.pixels = nullptr;
  // Only a caller whose record holds the pixel field receives (and owns) a
  // copy of the pixels; anyone else would leak it.
  size_t pixel_end = offsetof(RX_Image, pixels) + sizeof(void *);
  if (n >= pixel_end && t->image.pixels && t->image.byte_count > 0 &&
      t->image.format != RX_IMG_FORMAT_3DF) {
    copy.pixels = R_malloc(size_t(t->image.byte_count));
    memcpy(copy.pixels, t->image.pixels, size_t(t->image.byte_count));
  }
  memcpy(image, &copy, n);
  // The copy has just overwritten the size word with the full record size, so the caller's value
  // is put back.
  image->size = size;
  return 0;
}

int RX_txr_inq_name(RX_Txr *t, char *name) {
  if (!name) return -1;
  if (!RXI_txr_check(t)) {
    name[0] = '\0';
    return -1;
  }
  rxp_copy_out(name, t->name, RX_NAME_SIZE);
  return 0;
}

// file must have room for RX_TXR_PATH_MAX characters. A live texture without a file gives an empty
// string and 0.
int RX_txr_inq_file(RX_Txr *t, char *file) {
  if (!file) return -1;
  file[0] = '\0';
  if (!RXI_txr_check(t)) return -1;
  if (t->file_path) rxp_copy_out(file, t->file_path, RX_TXR_PATH_MAX);
  return 0;
}

// Returns 0 even when nothing matches, so callers must test out for null. If two textures share a
// name, the one created first is found.
int RX_txr_inq_by_name(const char *name, RX_Txr **out) {
  if (out) *out = nullptr;
  if (!name || !out) return -1;
  for (RX_Txr *t = rxi_txr.head; t; t = t->next) {
    if (strcmp(t->name, name) == 0) {
      *out = t;
      break;
    }
  }
  return 0;
}

int RX_txr_inq_first(RX_Txr **out) {
  if (!out) return -1;
  *out = rxi_txr.head;
  return 0;
}

// t must still be live, so a caller that frees textures while walking has to fetch the next one
// first.
int RX_txr_inq_next(RX_Txr *t, RX_Txr **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!RXI_txr_check(t)) return -1;
  *out = t->next;
  return 0;
}

int RX_txr_inq_valid(RX_Txr *t, int *flag) {
  if (flag) *flag = RXI_txr_check(t) ? 1 : 0;
  return 0;
}

int RX_txr_inq_handle(RX_Txr *t, unsigned *object) {
  if (!object) return -1;
  *object = 0;
  if (!RXI_txr_check(t)) return -1;
  *object = t->object;
  return 0;
}

int RX_txr_set_retain(RX_Txr *t, int flag) {
  if (!RXI_txr_check(t)) return -1;
  t->retain = flag;
  // Pixels are dropped only once GL has the current image; before that the next definition still
  // needs them. Setting the flag again does not bring them back.
  if (!flag && t->defined && !t->changed && t->image.pixels) RXI_txr_free_pixels(&t->image);
  return 0;
}

int RX_txr_inq_retain(RX_Txr *t, int *flag) {
  if (!flag) return -1;
  *flag = 0;
  if (!RXI_txr_check(t)) return -1;
  *flag = t->retain;
  return 0;
}

// Format 0 removes the override. The texture is marked changed only when the setting really
// differs, which spares a needless redefinition.
int RX_txr_set_internal_format(RX_Txr *t, int format) {
  if (!RXI_txr_check(t)) return -1;
  int set = format != 0 ? 1 : 0;
  if (set != t->override_set || format != t->format_override) t->changed = 1;
  t->format_override = format;
  t->override_set = set;
  return 0;
}

int RX_txr_inq_internal_format(RX_Txr *t, int *format) {
  if (!format) return -1;
  *format = 4;
  if (!RXI_txr_check(t)) return -1;
  *format = t->override_set ? t->format_override : t->internal_format;
  return 0;
}

// Slot 0 is refused because it holds the 999 marker. Existing textures are not marked changed, so
// a new entry takes effect when a texture is next defined.
int RX_txr_set_format_table(int components, int format) {
  if (components < 1 || components > 4) return -1;
  rxi_txr.s.format_table[components] = format;
  return 0;
}

int RX_txr_inq_format_table(int components, int *format) {
  if (!format) return -1;
  // Out of range counts still get a usable format along with the -1: 7 gives 4, and 0 gives 1.
  if (components < 1 || components > 4) {
    *format = components > 0 ? 4 : 1;
    return -1;
  }
  *format = rxi_txr.s.format_table[components];
  return 0;
}

