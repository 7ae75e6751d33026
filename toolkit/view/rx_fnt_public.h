// Fonts: a GDI font turned into one GL display list per character code,
// each holding a glBitmap of the glyph, so that a string is drawn at the
// current raster position by calling the lists of its bytes. The toolkit
// keeps a default font (the stock fixed font), made and defined at start-up.
//
// Status convention: 0 success, -1 bad handle or failure; inquiries clear
// their outputs on failure.
#pragma once

#include "win32_gdi.h"

struct RX_Fnt;

// A new font of the stock fixed face, not yet defined, at the list's tail.
int RX_fnt_create(RX_Fnt **out);
int RX_fnt_define(RX_Fnt *font);
int RX_fnt_string(RX_Fnt *font, const char *text);
int RX_fnt_free(RX_Fnt *font);
// The GDI font to use; the next definition rebuilds the lists with it. The
// font handle stays the caller's.
int RX_fnd_set_font_id(RX_Fnt *font, HFONT id);
// A typeface name: kept, but this platform draws the stock font instead.
int RX_fnt_set_font_name(RX_Fnt *font, const char *name);
int RX_fnt_inq_default(RX_Fnt **out);
int RX_fnt_inq_defined(RX_Fnt *font, int *defined);
int RX_fnt_inq_metrics(RX_Fnt *font, int *ascent, int *descent, int *max_width);
int RX_fnt_inq_lists(RX_Fnt *font, unsigned *base, int *count, int *glyphs);
int RX_fnt_inq_first(RX_Fnt **out);
int RX_fnt_inq_next(RX_Fnt *font, RX_Fnt **out);

// Start-up, the default-font check and shutdown.
int RXI_fnt_init();
int RXI_fnt_frame();
int RXI_fnt_ensure_default();
int RXI_fnt_undefine(RX_Fnt *font);
int RXI_fnt_free_all();

// Builds count display lists from list_base on, one per character from
// first on, from the glyphs of the font selected into hdc: 1 when every
// glyph was made, else 0 (what wglUseFontBitmapsA needs).
int RXWI_fnt_UseFontBitmaps(HDC hdc, int first, int count, unsigned list_base);
