// The byte-order check of the OpenFlight record stream: a table of record
// layouts (field widths and repeats per opcode), its lookup, and the walk
// of every piece read over the layout of the record it belongs to. The
// loader reads each field in the file's byte order where it uses it, so
// the walk of the stream only checks; a caller's own block may be
// converted in place.

#include <cstring>

#include "flt_local.h"

namespace {

constexpr int B = FLT_LAYOUT_BEGIN, Z = FLT_LAYOUT_SIZE, E = FLT_LAYOUT_END;

// A record given as bytes from its head to its end.
#define FLT_BYTES(op) {B, op}, {Z, -1}, {1, -1}, {E, 0}

const FLT_LayoutEntry flt_layouts[] = {
    // Header: the fields of its 320 bytes.
    {B, 1}, {Z, 320}, {1, 8}, {4, 2}, {1, 32}, {2, 5}, {1, 2}, {4, 15}, {2, 2}, {4, 1}, {4, 1},
    {8, 4}, {2, 2}, {4, 2}, {2, 4}, {4, 1}, {8, 8}, {2, 1}, {2, 7}, {4, 1}, {2, 2}, {1, 40},
    {E, 0},
    // Group: id, priority, reserved, flags, effects, significance, layer,
    // reserved, loop count and durations.
    {B, 2}, {Z, -1}, {1, 8}, {2, 2}, {4, 1}, {2, 3}, {1, 2}, {4, 4}, {1, -1}, {E, 0},
    FLT_BYTES(3),
    // Object: id, flags, priority, transparency, effects, significance.
    {B, 4}, {Z, -1}, {1, 8}, {4, 1}, {2, 6}, {1, -1}, {E, 0},
    // Polygon: the fields of its 80 bytes, then later additions as bytes.
    {B, 5}, {Z, -1}, {1, 8}, {4, 1}, {2, 1}, {1, 2}, {2, 2}, {1, 2}, {2, 5}, {4, 1}, {2, 1},
    {1, 2}, {4, 1}, {1, 8}, {4, 2}, {2, 2}, {4, 2}, {2, 2}, {1, -1}, {E, 0},
    FLT_BYTES(7), FLT_BYTES(8), FLT_BYTES(9),
    FLT_BYTES(10), FLT_BYTES(11),
    FLT_BYTES(14),
    FLT_BYTES(19), FLT_BYTES(20), FLT_BYTES(21), FLT_BYTES(22),
    FLT_BYTES(31),
    // Colour palette: reserved bytes, 1,024 colours, then names as bytes.
    {B, 32}, {Z, -1}, {1, 128}, {4, 1024}, {4, 1}, {1, -1}, {E, 0},
    FLT_BYTES(33),
    FLT_BYTES(40), FLT_BYTES(41), FLT_BYTES(42), FLT_BYTES(43), FLT_BYTES(44), FLT_BYTES(45),
    FLT_BYTES(46), FLT_BYTES(47), FLT_BYTES(48),
    {B, 49}, {Z, 68}, {4, 16}, {E, 0},
    {B, 50}, {Z, -1}, {4, 3}, {1, -1}, {E, 0},
    FLT_BYTES(51),
    {B, 60}, {Z, -1}, {2, 2}, {1, -1}, {E, 0},
    FLT_BYTES(61), FLT_BYTES(62), FLT_BYTES(63),
    // Texture palette: file name, pattern index, placement.
    {B, 64}, {Z, -1}, {1, 200}, {4, 3}, {1, -1}, {E, 0},
    FLT_BYTES(65),
    {B, 66}, {Z, -1}, {4, -1}, {E, 0},
    // Vertex palette: its total length.
    {B, 67}, {Z, 8}, {4, 1}, {E, 0},
    // Vertices: colour name index and flags, the position as doubles,
    // normals, texture coordinates, packed colour and colour index.
    {B, 68}, {Z, -1}, {2, 2}, {8, 3}, {4, 2}, {1, -1}, {E, 0},
    {B, 69}, {Z, -1}, {2, 2}, {8, 3}, {4, 6}, {1, -1}, {E, 0},
    {B, 70}, {Z, -1}, {2, 2}, {8, 3}, {4, 8}, {1, -1}, {E, 0},
    {B, 71}, {Z, -1}, {2, 2}, {8, 3}, {4, 4}, {1, -1}, {E, 0},
    {B, 72}, {Z, -1}, {4, -1}, {E, 0},
    // Level of detail: id, reserved, switch distances, effects, flags,
    // centre, transition range and significant size.
    {B, 73}, {Z, -1}, {1, 8}, {4, 1}, {8, 2}, {2, 2}, {4, 1}, {8, 5}, {1, -1}, {E, 0},
    FLT_BYTES(74), FLT_BYTES(76), FLT_BYTES(77), FLT_BYTES(78), FLT_BYTES(79), FLT_BYTES(80),
    FLT_BYTES(81), FLT_BYTES(82), FLT_BYTES(83),
    FLT_BYTES(84), FLT_BYTES(85), FLT_BYTES(86), FLT_BYTES(87), FLT_BYTES(88),
    {B, 89}, {Z, -1}, {4, -1}, {E, 0},
    FLT_BYTES(90), FLT_BYTES(91), FLT_BYTES(92), FLT_BYTES(93), FLT_BYTES(94), FLT_BYTES(95),
    // Switch: id, reserved, current mask, masks, words per mask, the words.
    {B, 96}, {Z, -1}, {1, 8}, {4, -1}, {E, 0},
    FLT_BYTES(97), FLT_BYTES(98), FLT_BYTES(100), FLT_BYTES(101), FLT_BYTES(102),
    FLT_BYTES(103), FLT_BYTES(104), FLT_BYTES(105), FLT_BYTES(106), FLT_BYTES(107),
    FLT_BYTES(108), FLT_BYTES(109), FLT_BYTES(110),
    // Light point: id, two shorts, 32 words, 12 bytes.
    {B, 111}, {Z, 156}, {1, 8}, {2, 2}, {4, 32}, {1, 12}, {E, 0},
    FLT_BYTES(112),
    // Material palette: index, name, flags, four colours, shininess, alpha,
    // spare.
    {B, 113}, {Z, 84}, {4, 1}, {1, 12}, {4, 1}, {4, 12}, {4, 2}, {4, 1}, {E, 0},
    FLT_BYTES(114), FLT_BYTES(115), FLT_BYTES(116), FLT_BYTES(117), FLT_BYTES(118),
    FLT_BYTES(119), FLT_BYTES(120), FLT_BYTES(121), FLT_BYTES(122), FLT_BYTES(123),
    FLT_BYTES(124), FLT_BYTES(125), FLT_BYTES(126),
};

#undef FLT_BYTES

// The lookup of the table in use: for each opcode from the lowest to the
// highest, the place of its BEGIN entry (-1 none), and a flag byte.
struct FltRtab {
  const FLT_LayoutEntry *table;
  int count;
  int low, high;
  int *place;
  uint8_t *flags;
  int built;
};
FltRtab flt_rtab;

// The layout a record without one of its own is read by.
const FLT_LayoutEntry flt_bytes_only[] = {{B, 0}, {Z, -1}, {1, -1}, {E, 0}};

int width_of(int code) { return code & 0x0f; }

}  // namespace

int mgl_file_init_rtab_from(const FLT_LayoutEntry *table, int count) {
  R_free(flt_rtab.place);
  R_free(flt_rtab.flags);
  flt_rtab = FltRtab{};
  int low = 0, high = 0, rc = 0;
  bool any = false;
  int open = -1;  // the opcode whose description is open
  int size = 0, sum = 4, widest = 1;
  for (int i = 0; i < count; i++) {
    const FLT_LayoutEntry &e = table[i];
    if (e.code == B) {
      if (e.value <= 0) {
        mgl_error("mgl_file_init_rtab: opcode <= 0\n");
        rc = -1;
      }
      if (open >= 0) {
        mgl_error("mgl_file_init_rtab: rec info ends with other than END ; op=%d\n", open);
        rc = -1;
      }
      open = e.value;
      size = -1;
      sum = 4;
      widest = 1;
      if (e.value > 0) {
        if (!any || e.value < low) low = e.value;
        if (!any || e.value > high) high = e.value;
        any = true;
      }
    } else if (e.code == E) {
      if (open < 0) {
        mgl_error("mgl_file_init_rtab: rec info ends outside of BEGIN ; previous op=%d\n", e.value);
        rc = -1;
      } else if (size >= 0 && size != sum) {
        if (sum % widest == 0)
          mgl_error("mgl_file_init_rtab: record info for opcode %d: specified size = %d, conversion "
                    "size = %d\n",
                    open, size, sum);
        else
          mgl_error("mgl_file_init_rtab: record info for opcode %d not rounded: specified size = "
                    "%d, conversion size = %d\n",
                    open, size, sum);
        rc = -1;
      }
      open = -1;
    } else if (open < 0 && e.code != FLT_LAYOUT_NOP && e.code != FLT_LAYOUT_FLAG) {
      mgl_error("mgl_file_init_rtab: rec info entry outside of BEGIN\n");
      rc = -1;
    } else if (e.code == Z) {
      size = e.value;
    } else if (e.code < 128) {
      int w = width_of(e.code);
      if (w > widest) widest = w;
      if (e.value < 0)
        size = -1;  // runs to the end: the record's length decides
      else
        sum += w * e.value;
    }
  }
  if (open >= 0) {
    mgl_error("mgl_file_init_rtab: rec info ends with other than END ; op=%d\n", open);
    rc = -1;
  }
  if (low >= 1 && low <= 9) low = 0;
  flt_rtab.table = table;
  flt_rtab.count = count;
  flt_rtab.low = low;
  flt_rtab.high = any ? high : -1;
  int span = flt_rtab.high >= low ? flt_rtab.high - low + 1 : 0;
  flt_rtab.place = static_cast<int *>(R_malloc(sizeof(int) * size_t(span > 0 ? span : 1)));
  flt_rtab.flags = static_cast<uint8_t *>(R_calloc(size_t(span > 0 ? span : 1), 1));
  for (int i = 0; i < span; i++) flt_rtab.place[i] = -1;
  for (int i = 0; i < count; i++) {
    const FLT_LayoutEntry &e = table[i];
    if (e.code == B && e.value >= low && e.value <= flt_rtab.high && flt_rtab.place[e.value - low] < 0)
      flt_rtab.place[e.value - low] = i;
    if (e.code == FLT_LAYOUT_FLAG && e.value >= low && e.value <= flt_rtab.high)
      flt_rtab.flags[e.value - low] |= 4;
  }
  for (int op = 0; op <= 126; op++) {
    int cat = mgl_opcode_inq_class(op);
    bool has = op >= low && op <= flt_rtab.high && flt_rtab.place[op - low] >= 0;
    if (!has && cat != FLT_CAT_UNKNOWN && cat != FLT_CAT_OBSOLETE && cat != FLT_CAT_INSIGNIFICANT)
      mgl_error("mgl_file_init_rtab: significant opcode not in byte-swap table: %s = %d\n",
                mgl_opcode_inq_name(op), op);
  }
  flt_rtab.built = 1;
  return rc;
}

int mgl_file_init_rtab() {
  if (flt_rtab.built && flt_rtab.table == flt_layouts) return 0;
  return mgl_file_init_rtab_from(flt_layouts, int(sizeof flt_layouts / sizeof flt_layouts[0]));
}

namespace {

// The layout of an opcode: the place of its first field entry, -1 none.
const FLT_LayoutEntry *layout_of(int opcode) {
  if (!flt_rtab.built) mgl_file_init_rtab();
  if (opcode < flt_rtab.low || opcode > flt_rtab.high) return nullptr;
  int at = flt_rtab.place[opcode - flt_rtab.low];
  return at < 0 ? nullptr : flt_rtab.table + at;
}

void report_width(const FLT_File *f, int width) {
  if (f)
    mgl_error("mgl_file_swap_bytes: file: %s: record %d: invalid size value = %d\n",
              f->path, f->record, width);
  else
    mgl_error("mgl_file_swap_bytes: non-file-call: invalid size value = %d\n", width);
}

// Reverses a field of 2, 4 or 8 bytes; 1 is left; any other width is
// reported.
void swap_bytes(const FLT_File *f, uint8_t *p, int width) {
  if (width == 1) return;
  if (width != 2 && width != 4 && width != 8) {
    report_width(f, width);
    return;
  }
  for (int i = 0; i < width / 2; i++) {
    uint8_t t = p[i];
    p[i] = p[width - 1 - i];
    p[width - 1 - i] = t;
  }
}

const char *path_of(const FLT_File *f) { return f ? f->path : "(external_call)"; }
int record_of(const FLT_File *f) { return f ? f->record : -1; }

}  // namespace

// The cursor's layout row is an entry index into the table (or -2 for the
// bytes-only layout); entry is the field entry in use.
int mgl_file_bs_data(FLT_File *f, FLT_SwapCursor *c, int flags, uint8_t *data, int length,
                     int look) {
  if (!c || length < 0) return -1;
  const FLT_LayoutEntry *table = c->row == -2 || !flt_rtab.table ? flt_bytes_only : flt_rtab.table;
  int at = 0;
  (void)look;
  while (at < length) {
    int left_in_record = int(c->length) - c->passed;
    if (left_in_record <= 0) break;
    const FLT_LayoutEntry &e = table[c->entry];
    int code = e.code;
    if (code == Z || code == FLT_LAYOUT_NOP || code == FLT_LAYOUT_FLAG) {
      c->entry++;
      c->repeat = -2;
      continue;
    }
    if (code >= 128) {
      // The record is longer than its description: the rest as bytes.
      if (!(c->reported & 1)) {
        c->reported |= 1;
        mgl_error("mgl_file_bs_data: file: %s: record %d: type=%s, opcode = %d, length = %d, "
                  "exceeds control table\n",
                  path_of(f), record_of(f), mgl_opcode_inq_name(c->opcode), c->opcode, c->length);
      }
      int n = length - at < left_in_record ? length - at : left_in_record;
      at += n;
      c->passed += n;
      continue;
    }
    int width = width_of(code);
    if (width != 1 && width != 2 && width != 4 && width != 8) {
      report_width(f, width);
      width = 1;
    }
    if (c->repeat == -2) c->repeat = e.value < 0 ? left_in_record / width : e.value;
    if (c->repeat <= 0 || left_in_record < width) {
      if (c->repeat > 0 && left_in_record < width) {
        // A field the record's end cuts: its bytes are passed.
        int n = length - at < left_in_record ? length - at : left_in_record;
        at += n;
        c->passed += n;
        continue;
      }
      c->entry++;
      c->repeat = -2;
      continue;
    }
    if (code & 0x10) {
      if (!(c->reported & 2)) {
        c->reported |= 2;
        mgl_error("mgl_file_bs_data: file: %s: record %d: byte swapping not implemented for record "
                  "type %s = %d\n",
                  path_of(f), record_of(f), mgl_opcode_inq_name(c->opcode), c->opcode);
      }
    }
    if (length - at < width) {
      // The piece cuts the field: the rest of it follows in the next piece.
      int n = length - at;
      c->passed += n;
      at += n;
      c->repeat--;
      // The cut field's remaining bytes are passed as they come.
      c->field_left = width - n;
      break;
    }
    if ((flags & 1) && !(code & 0x10)) swap_bytes(f, data + at, width);
    at += width;
    c->passed += width;
    c->repeat--;
  }
  return 0;
}

int mgl_file_bs_stream(FLT_File *f, uint8_t *data, int length, int swapped) {
  if (!f) return -1;
  FLT_SwapCursor &c = f->cursor;
  int at = swapped > 0 && swapped <= length ? swapped : 0;
  if (at > 0) c.passed += at;
  while (at < length) {
    // The rest of a field a piece cut before.
    if (c.field_left > 0) {
      int n = c.field_left < length - at ? c.field_left : length - at;
      c.field_left -= n;
      c.passed += n;
      at += n;
      continue;
    }
    if (c.entry < 0 || c.passed < 4) {
      // The record's opcode and length, byte by byte across pieces.
      if (c.entry < 0) {
        c = FLT_SwapCursor{};
        c.entry = 0;
        c.row = -1;
      }
      uint8_t b = data[at++];
      int k = c.passed++;
      if (k == 0) c.opcode = uint16_t(f->swap ? b << 8 : b);
      if (k == 1) c.opcode = uint16_t(c.opcode | (f->swap ? b : b << 8));
      if (k == 2) c.length = uint16_t(f->swap ? b << 8 : b);
      if (k == 3) {
        c.length = uint16_t(c.length | (f->swap ? b : b << 8));
        int op = mgl_opcode_map(c.opcode);
        c.opcode = uint16_t(op);
        const FLT_LayoutEntry *l = layout_of(op);
        bool bytes = !l || (op == FLT_OP_TEXTURE_PALETTE && c.length <= 96) ||
                     (op == FLT_OP_COLOR_PALETTE && (c.length < 533 || mgl.revision < 1420));
        if (!l)
          mgl_error("mgl_file_bs_stream: file: %s: record %d: unknown opcode: %s = %d\n", f->path,
                    f->record, mgl_opcode_inq_name(op), op);
        if (bytes) {
          c.row = -2;
          c.entry = 1;
        } else {
          c.row = int(l - flt_rtab.table);
          c.entry = c.row + 1;
        }
        c.repeat = -2;
        if (c.length <= 4) c.entry = -1;  // nothing after the head
      }
      continue;
    }
    int left = int(c.length) - c.passed;
    int n = length - at < left ? length - at : left;
    if (mgl_file_bs_data(f, &c, 0, data + at, n, 0) != 0) return -1;
    at += n;
    if (c.passed >= int(c.length)) c.entry = -1;
  }
  if (c.entry >= 0 && c.passed >= 4 && c.passed >= int(c.length)) c.entry = -1;
  // A head the file ends inside.
  if (c.entry >= 0 && c.passed > 0 && c.passed < 4 && f->pos >= f->size &&
      f->look_fill == f->look_pos) {
    if (c.passed < 2)
      mgl_error("mgl_file_bs_stream: file: %s: record %d: file ends within opcode\n", f->path,
                f->record);
    else
      mgl_error("mgl_file_bs_stream: file: %s: record %d: file ends within record length\n",
                f->path, f->record);
    c.entry = -1;
    c.passed = 0;
    return -1;
  }
  return 0;
}
