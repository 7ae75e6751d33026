// Font records: the font list and the default font, definition into GL
// display lists through the glyph builder, string drawing, undefinition and
// freeing.

#include <cstring>

#include "r_public.h"
#include "rx_fnt_local.h"
#include "rx_rec_local.h"

namespace {

// Keeps each font as a record in one doubly linked list and turns it into display lists only when
// RX_fnt_define is called. The setters just store their value and raise needs_definition; until
// the next define, RX_fnt_string refuses to draw with that font. Defining copies the metrics of
// the selected GDI font into the record and hands the context to RXWI_fnt_UseFontBitmaps, which
// fills the lists. RXI_fnt_frame makes and defines the default font when there is none. Building,
// drawing and deleting lists are GL calls, so they need a current GL context.
struct RXP_FntState {
  RX_Fnt *first, *last;
  RX_Fnt *default_font;
};

RXP_FntState rxp_fnt;

bool fnt_ok(const RX_Fnt *f) { return RXI_rec_is_live(f, RX_TAG_FNT) != 0; }

void fnt_error(const char *text) { R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "%s", text); }

RX_Fnt *fnt_make() {
  RX_Fnt *f = static_cast<RX_Fnt *>(RXI_rec_make(nullptr, sizeof(RX_Fnt), 0, RX_TAG_FNT));
  f->prev = rxp_fnt.last;
  if (rxp_fnt.last)
    rxp_fnt.last->next = f;
  else
    rxp_fnt.first = f;
  rxp_fnt.last = f;
  return f;
}

void fnt_unlink(RX_Fnt *f) {
  if (f->prev)
    f->prev->next = f->next;
  else
    rxp_fnt.first = f->next;
  if (f->next)
    f->next->prev = f->prev;
  else
    rxp_fnt.last = f->prev;
  f->next = f->prev = nullptr;
}

}  // namespace

int RX_fnt_create(RX_Fnt **out) {
  RX_Fnt *f = fnt_make();
  if (out) *out = f;
  return 0;
}

int RXI_fnt_undefine(RX_Fnt *f) {
  if (!fnt_ok(f)) return -1;
  f->defined = 0;
  if (f->list_count > 0) glDeleteLists(f->list_base, f->list_count);
  f->list_base = 0;
  f->list_count = 0;
  // Only the context goes; font_id is kept, so a later definition can select the same font again.
  if (f->dc) DeleteDC(f->dc);
  f->dc = nullptr;
  f->descent = f->ascent = f->max_width = 0;
  return 0;
}

int RX_fnt_define(RX_Fnt *f) {
  if (!fnt_ok(f)) return -1;
  // Without a pending change there is nothing to do. With one, the old lists and context are
  // released first, because both fields are overwritten below.
  if (f->defined) {
    if (!f->needs_definition) return 0;
    RXI_fnt_undefine(f);
  }
  f->dc = CreateCompatibleDC(nullptr);
  if (!f->dc) {
    fnt_error("RX_fnt_define: CreateCompatibleDC failed\n");
    return -1;
  }
  HGDIOBJ font = nullptr;
  if (f->font_id_set == 1) {
    font = f->font_id;
  } else {
    if (f->font_name)
      fnt_error(
          "RX_fnt_define: Font selection via font_name not supported for Win32; see "
          "RX_fnd_set_font_id\n");
    font = GetStockObject(SYSTEM_FIXED_FONT);
  }
  TEXTMETRICA tm{};
  if (!SelectObject(f->dc, font) || !GetTextMetricsA(f->dc, &tm)) {
    // The next definition makes its own context: this one must not linger.
    DeleteDC(f->dc);
    f->dc = nullptr;
    return -1;
  }
  int first = tm.tmFirstChar, last = tm.tmLastChar;
  f->glyph_count = last - first + 1;
  // Every code has a list, so a string of any bytes calls only lists of
  // this font.
  f->list_count = 256;
  f->list_base = glGenLists(f->list_count);
  // With no block of names reserved, the record goes back to holding neither lists nor context,
  // and defined stays 0.
  if (f->list_base == 0) {
    f->list_count = 0;
    DeleteDC(f->dc);
    f->dc = nullptr;
    return -1;
  }
  // Lists are indexed by character code. With list_base 1 and first 32 the builder starts at list
  // 33, so code 65 lands in list 66, the one RX_fnt_string reaches as base 1 plus byte 65. Codes
  // outside first..last keep empty lists and draw nothing.
  int built = RXWI_fnt_UseFontBitmaps(f->dc, first, f->glyph_count, f->list_base + GLuint(first));
  f->descent = tm.tmDescent;
  f->ascent = tm.tmAscent;
  f->max_width = tm.tmMaxCharWidth;
  // Set even when the builder reports a failure: the caller gets -1, but the lists made so far can
  // be called and a later undefine releases them.
  f->defined = 1;
  f->needs_definition = 0;
  return built ? 0 : -1;
}

int RX_fnt_string(RX_Fnt *f, const char *text) {
  if (!fnt_ok(f) || !f->defined || f->needs_definition) {
    R_msg_print(stderr, R_MSG_SEV_ERROR, 0,
                "RX_fnt_string: attempt to use font that needs call to RX_fnt_define\n");
    return -1;
  }
  if (!text) text = "";
  // The list base is GL state shared with other code; the push and pop put the previous value
  // back.
  glPushAttrib(GL_LIST_BIT);
  glListBase(f->list_base);
  // Unsigned bytes make codes above 127 select lists 128 to 255 rather than negative offsets.
  glCallLists(GLsizei(strlen(text)), GL_UNSIGNED_BYTE, text);
  glPopAttrib();
  return 0;
}

int RX_fnt_free(RX_Fnt *f) {
  if (!fnt_ok(f)) return -1;
  // Clearing the default lets RXI_fnt_frame make a new one instead of using a retired record.
  if (rxp_fnt.default_font == f) rxp_fnt.default_font = nullptr;
  fnt_unlink(f);
  // Has to come before the retire, since undefine works only on a live record.
  RXI_fnt_undefine(f);
  R_free(f->font_name);
  f->font_name = nullptr;
  RXI_rec_retire(f, nullptr, 0);
  return 0;
}

int RX_fnd_set_font_id(RX_Fnt *f, HFONT id) {
  if (!fnt_ok(f)) return -1;
  f->font_id = id;
  // A null id goes back to the stock font at the next definition.
  f->font_id_set = id ? 1 : 0;
  f->needs_definition = 1;
  return 0;
}

int RX_fnt_set_font_name(RX_Fnt *f, const char *name) {
  if (!fnt_ok(f)) return -1;
  R_free(f->font_name);
  f->font_name = nullptr;
  if (name) {
    size_t n = strlen(name);
    f->font_name = static_cast<char *>(R_malloc(n + 1));
    memcpy(f->font_name, name, n + 1);
  }
  f->needs_definition = 1;
  return 0;
}

int RX_fnt_inq_default(RX_Fnt **out) {
  if (out) *out = rxp_fnt.default_font;
  return rxp_fnt.default_font ? 0 : -1;
}

int RX_fnt_inq_defined(RX_Fnt *f, int *defined) {
  if (defined) *defined = 0;
  if (!fnt_ok(f)) return -1;
  if (defined) *defined = f->defined;
  return 0;
}

int RX_fnt_inq_metrics(RX_Fnt *f, int *ascent, int *descent, int *max_width) {
  if (ascent) *ascent = 0;
  if (descent) *descent = 0;
  if (max_width) *max_width = 0;
  if (!fnt_ok(f)) return -1;
  if (ascent) *ascent = f->ascent;
  if (descent) *descent = f->descent;
  if (max_width) *max_width = f->max_width;
  return 0;
}

int RX_fnt_inq_lists(RX_Fnt *f, unsigned *base, int *count, int *glyphs) {
  if (base) *base = 0;
  if (count) *count = 0;
  if (glyphs) *glyphs = 0;
  if (!fnt_ok(f)) return -1;
  if (base) *base = f->list_base;
  if (count) *count = f->list_count;
  if (glyphs) *glyphs = f->glyph_count;
  return 0;
}

int RX_fnt_inq_first(RX_Fnt **out) {
  if (out) *out = rxp_fnt.first;
  return 0;
}

int RX_fnt_inq_next(RX_Fnt *f, RX_Fnt **out) {
  if (out) *out = nullptr;
  if (!fnt_ok(f)) return -1;
  if (out) *out = f->next;
  return 0;
}

int RXI_fnt_frame() {
  if (!rxp_fnt.default_font) rxp_fnt.default_font = fnt_make();
  // A default font whose definition failed earlier still has defined 0, so it is tried again on
  // each call.
  if (!rxp_fnt.default_font->defined) RX_fnt_define(rxp_fnt.default_font);
  return 0;
}

int RXI_fnt_init() {
  // A second start-up without a shutdown between must not leak the fonts.
  RXI_fnt_free_all();
  return RXI_fnt_frame();
}

int RXI_fnt_ensure_default() { return RXI_fnt_frame(); }

int RXI_fnt_free_all() {
  while (rxp_fnt.first) RX_fnt_free(rxp_fnt.first);
  rxp_fnt = RXP_FntState{};
  return 0;
}
