// The importer registries: file endings bound to model importers and to
// image importers, matched without regard to case, in registration order.

#include <cstring>

#include "glide_public.h"
#include "r_public.h"
#include "rx_imp_local.h"

namespace {

// The GL back end takes the image request and image untyped; this gives its
// .3df importer the registry's importer type.
int rxp_img_import_3df(RX_ImageRequest *request, RX_Image *image) {
  return RXI_prl_glide_3df_import(request, image);
}

// A node in the models list uses model and one in the images list uses image; the other pointer
// stays null from R_calloc. The ending is the entry's own heap copy.
struct RXP_ImpEntry {
  RXP_ImpEntry *next;
  RXP_ImpEntry *prev;
  char *ending;
  RX_ModelImporterFn model;
  RX_ImageImporterFn image;
};

struct RXP_ImpList {
  RXP_ImpEntry *first;
  RXP_ImpEntry *last;
};

struct RXP_ImpRegistry {
  int registered;
  RXP_ImpList models;
  RXP_ImpList images;
};

RXP_ImpRegistry rxp_reg;

struct RXP_ModelDefault {
  const char *ending;
  RX_ModelImporterFn fn;
};

struct RXP_ImageDefault {
  const char *ending;
  RX_ImageImporterFn fn;
};

const RXP_ModelDefault rxp_model_defaults[] = {
    {".flt", mgl_import},         {".rxm", mgl_import},         {".obj", RXI_imp_import_obj},
    {".3ds", RXI_imp_import_3ds}, {".3ds_e", RXI_imp_import_3ds}, {".spl", RXI_spl_import},
};

// The last row's empty ending makes RXI_img_import_sgi the reader for names that fit no other row.
// The model table has no such row, so by default an unknown model file gets no importer.
const RXP_ImageDefault rxp_image_defaults[] = {
    {".int", RXI_img_import_sgi},   {".int_e", RXI_img_import_sgi},
    {".inta", RXI_img_import_sgi},  {".inta_e", RXI_img_import_sgi},
    {".rgb", RXI_img_import_sgi},   {".rgb_e", RXI_img_import_sgi},
    {".rgba", RXI_img_import_sgi},  {".rgba_e", RXI_img_import_sgi},
    {".3df", rxp_img_import_3df}, {".3df_e", Read3dfScrambledImage},
    {".tga", RXI_img_import_tga},   {".tga_e", RXI_img_import_tga},
    {".gif", RXI_img_import_gif},   {".gif_e", RXI_img_import_gif},
    {".jpg", RXI_img_import_jpg},   {".bmp", RXI_img_import_bmp},
    {".bmp_e", RXI_img_import_bmp}, {"", RXI_img_import_sgi},
};

// Makes a null ending the same as the empty one, so either addresses the fallback entry.
const char *rxp_norm(const char *ending) { return ending ? ending : ""; }

RXP_ImpEntry *rxp_find_exact(RXP_ImpList *list, const char *ending) {
  for (RXP_ImpEntry *e = list->first; e; e = e->next) {
    if (R_str_equal_nocase(e->ending, rxp_norm(ending)) == 0) return e;
  }
  return nullptr;
}

// An ending already present keeps its place in the search order and only gets a new function from
// the caller; a new ending is appended and so tried last.
RXP_ImpEntry *rxp_entry_for(RXP_ImpList *list, const char *ending) {
  if (RXP_ImpEntry *e = rxp_find_exact(list, ending)) return e;
  RXP_ImpEntry *e = static_cast<RXP_ImpEntry *>(R_calloc(1, sizeof(RXP_ImpEntry)));
  size_t n = strlen(rxp_norm(ending));
  e->ending = static_cast<char *>(R_malloc(n + 1));
  memcpy(e->ending, rxp_norm(ending), n + 1);
  e->prev = list->last;
  if (list->last) list->last->next = e;
  else list->first = e;
  list->last = e;
  return e;
}

void rxp_remove(RXP_ImpList *list, RXP_ImpEntry *e) {
  if (e->prev) e->prev->next = e->next;
  else list->first = e->next;
  if (e->next) e->next->prev = e->prev;
  else list->last = e->prev;
  R_free(e->ending);
  R_free(e);
}

void rxp_free_list(RXP_ImpList *list) {
  while (list->first) rxp_remove(list, list->first);
}

// The first entry whose non-empty ending ends the file name; else the entry
// with the empty ending.
RXP_ImpEntry *rxp_match(RXP_ImpList *list, const char *file) {
  size_t flen = file ? strlen(file) : 0;
  RXP_ImpEntry *fallback = nullptr;
  for (RXP_ImpEntry *e = list->first; e; e = e->next) {
    size_t elen = strlen(e->ending);
    if (elen == 0) {
      // Remembered rather than returned, so a fitting ending further down the list still wins.
      if (!fallback) fallback = e;
      continue;
    }
    // For "wall.TGA" flen is 8 and elen 4, so ".TGA" at offset 4 is compared with ".tga". The
    // length test must come first: it keeps the pointer inside the name, and a null file, with
    // flen 0, is not touched.
    if (elen <= flen && R_str_equal_nocase(file + flen - elen, e->ending) == 0) return e;
  }
  return fallback;
}

}  // namespace

// Does its work once until RXI_imp_exit clears the flag. The set and inquiry functions call it
// themselves, so they can be used in any order.
int RXI_imp_init() {
  if (rxp_reg.registered) return 0;
  rxp_reg.registered = 1;
  for (const RXP_ModelDefault &d : rxp_model_defaults) rxp_entry_for(&rxp_reg.models, d.ending)->model = d.fn;
  for (const RXP_ImageDefault &d : rxp_image_defaults) rxp_entry_for(&rxp_reg.images, d.ending)->image = d.fn;
  return 0;
}

// Bindings added by callers go as well; the next set or inquiry call brings back only the
// defaults.
int RXI_imp_exit() {
  rxp_free_list(&rxp_reg.models);
  rxp_free_list(&rxp_reg.images);
  rxp_reg.registered = 0;
  return 0;
}

// The defaults go in first, because a later RXI_imp_init would otherwise write its own function
// over the caller's. A null fn unbinds the ending, even a default one, and an ending that is not
// bound is no error.
int RX_imp_set_model_importer(const char *ending, RX_ModelImporterFn fn) {
  RXI_imp_init();
  if (!fn) {
    if (RXP_ImpEntry *e = rxp_find_exact(&rxp_reg.models, ending)) rxp_remove(&rxp_reg.models, e);
    return 0;
  }
  rxp_entry_for(&rxp_reg.models, ending)->model = fn;
  return 0;
}

// Follows the same rules as the model version. Binding the empty ending here replaces the fallback
// reader.
int RX_imp_set_image_importer(const char *ending, RX_ImageImporterFn fn) {
  RXI_imp_init();
  if (!fn) {
    if (RXP_ImpEntry *e = rxp_find_exact(&rxp_reg.images, ending)) rxp_remove(&rxp_reg.images, e);
    return 0;
  }
  rxp_entry_for(&rxp_reg.images, ending)->image = fn;
  return 0;
}

// The return value is 0 even when nothing fits; that shows only as a null *fn, which
// RXI_imp_run_request tests.
int RXI_imp_inq_model_importer(const char *file, RX_ModelImporterFn *fn) {
  RXI_imp_init();
  RXP_ImpEntry *e = rxp_match(&rxp_reg.models, file);
  if (fn) *fn = e ? e->model : nullptr;
  return 0;
}

int RXI_imp_inq_image_importer(const char *file, RX_ImageImporterFn *fn) {
  RXI_imp_init();
  RXP_ImpEntry *e = rxp_match(&rxp_reg.images, file);
  if (fn) *fn = e ? e->image : nullptr;
  return 0;
}

