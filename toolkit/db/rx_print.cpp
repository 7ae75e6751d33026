// Diagnostic printing of definition and instance trees, instance path names
// and the level-of-detail load settings the draw pass reads.

#include "rx_db_local.h"

namespace {

// Process-wide settings that stand apart from the tree printing: the two setters write them as
// given, without a range check, and RX_sys_inq_lod_load reads them back.
struct LodLoad {
  int state;
  float scale;
};

LodLoad lod_load = {0, 1.0f};

void indent(FILE *f, int depth) {
  for (int i = 0; i < depth; i++) fputs("   ", f);
}

// Items of one line in the order of the flag bits, separated by one blank.
struct LineWriter {
  FILE *f;
  bool first;
  // The format attribute counts the implicit this as argument 1, so fmt is 2 and the values start
  // at 3. The blank goes before an item, not after it, so an item left out by its flag leaves no
  // double or trailing blank.
  void item(const char *fmt, ...) __attribute__((format(printf, 2, 3))) {
    if (!first) fputc(' ', f);
    first = false;
    va_list args;
    va_start(args, fmt);
    vfprintf(f, fmt, args);
    va_end(args);
  }
};

void obd_line(FILE *f, const RX_OBD *d, int flags, int depth) {
  indent(f, depth);
  LineWriter w{f, true};
  if (flags & RX_PRINT_ADDRESS) w.item("0x%p", static_cast<const void *>(d));
  if (flags & RX_PRINT_NAME) w.item("%s", d->name[0] ? d->name : "<null>");
  fputc('\n', f);
}

void obi_line(FILE *f, const RX_OBI *o, int flags, int depth) {
  indent(f, depth);
  LineWriter w{f, true};
  const float *p = o->place.position;
  const float *r = o->place.rotation;
  if (flags & RX_PRINT_ADDRESS) w.item("0x%p", static_cast<const void *>(o));
  if (flags & RX_PRINT_NAME) w.item("%s", o->name[0] ? o->name : "<null>");
  if (flags & RX_PRINT_POSITION) w.item("pos=(%g,%g,%g)", p[0], p[1], p[2]);
  if (flags & RX_PRINT_ROTATION) w.item("rot=(%g,%g,%g)", r[0], r[1], r[2]);
  // The distances are printed only for an instance whose lod_state is set, so the flag alone does
  // not guarantee the item.
  if ((flags & RX_PRINT_LOD) && o->lod_state)
    w.item("lod_near/far=(%g,%g)", double(o->lod_near), double(o->lod_far));
  fputc('\n', f);
}

// Prints parent before children. Siblings are walked by the loop and only children recurse, so
// stack use grows with the depth of the tree, not its width. The later siblings of the starting
// node are printed too, at the same depth.
void obd_tree(FILE *f, const RX_OBD *d, int flags, int depth) {
  for (; d; d = d->next) {
    obd_line(f, d, flags, depth);
    obd_tree(f, d->child, flags, depth + 1);
  }
}

void obi_tree(FILE *f, const RX_OBI *o, int flags, int depth) {
  for (; o; o = o->next) {
    obi_line(f, o, flags, depth);
    obi_tree(f, o->child, flags, depth + 1);
  }
}

void obd_callbacks(FILE *f, const RX_OBD *d, int depth) {
  for (; d; d = d->next) {
    indent(f, depth);
    fputs(d->name, f);
    if (d->update_cb) fprintf(f, " (0x%p)", reinterpret_cast<void *>(d->update_cb));
    fputc('\n', f);
    obd_callbacks(f, d->child, depth + 1);
  }
}

void obi_callbacks(FILE *f, const RX_OBI *o, int depth) {
  for (; o; o = o->next) {
    indent(f, depth);
    fputs(o->name, f);
    // Only instances with a callback have their links tested. A sole holder is both first and last
    // in the callback list, so two null links are correct there.
    if (o->callback) {
      // Missing links: no next while not the tail, or no previous while not
      // the head.
      bool bad = (!o->cb_next && RXI_obi_inq_last_callback() != o) ||
                 (!o->cb_prev && RXI_obi_inq_first_callback() != o);
      if (bad) fputs(" BADLINKS", f);
      fprintf(f, " (0x%p)", reinterpret_cast<void *>(o->callback));
    }
    fputc('\n', f);
    obi_callbacks(f, o->child, depth + 1);
  }
}

}  // namespace

int RX_obi_print_tree(FILE *stream, RX_OBI *obi, int flags) {
  if (!RXP_obi_ok(obi)) return -1;
  if (flags == 0) flags = RX_PRINT_NAME;
  obi_tree(stream ? stream : stdout, obi, flags, 0);
  return 0;
}

int RX_obd_print_tree(FILE *stream, RX_OBD *obd, int flags) {
  obd = RXP_obd_get(obd);
  if (!obd) return -1;
  if (flags == 0) flags = RX_PRINT_NAME;
  // The mask keeps only the items that a definition line can show.
  obd_tree(stream ? stream : stdout, obd, flags & (RX_PRINT_ADDRESS | RX_PRINT_NAME), 0);
  return 0;
}

int RX_obd_print_callbacks(RX_OBD *obd) {
  obd = RXP_obd_get(obd);
  if (!obd) return -1;
  // Standard output is flushed first so that text printed earlier comes out ahead of this listing
  // when both streams share a terminal.
  fflush(stdout);
  obd_callbacks(stderr, obd, 0);
  return 0;
}

int RX_obi_print_callbacks(RX_OBI *obi) {
  if (!RXP_obi_ok(obi)) return -1;
  fflush(stdout);
  obi_callbacks(stderr, obi, 0);
  return 0;
}

// Writes "/name" for each level from the root down and reports the full length without the
// terminator, even if the buffer is too small. A null buffer only measures. For "car" with child
// "wheel" the length is 10; with size 6 the buffer holds "/car/".
int RX_obi_inq_path_name(RX_OBI *obi, int size, char *buffer, int *length) {
  if (length) *length = 0;
  if (buffer && size > 0) buffer[0] = '\0';
  if (!RXP_obi_ok(obi)) return -1;
  // Ancestors from the instance up; written root first.
  int depth = 0;
  // The first walk counts the levels so that the array fits exactly; the second fills it from the
  // back, because the parent links run from leaf to root.
  for (RX_OBI *p = obi; p; p = p->parent) depth++;
  RX_OBI **chain = static_cast<RX_OBI **>(R_malloc(size_t(depth) * sizeof(RX_OBI *)));
  int i = depth;
  for (RX_OBI *p = obi; p; p = p->parent) chain[--i] = p;
  int total = 0;
  for (i = 0; i < depth; i++) {
    const char *name = chain[i]->name;
    // The bounded length keeps the read inside the name field even if no terminator is found.
    int n = int(strnlen(name, RX_NAME_SIZE - 1));
    if (buffer) {
      for (int k = -1; k < n; k++) {
        char c = k < 0 ? '/' : name[k];
        // One byte stays reserved for the terminator. The count goes on after the buffer is full,
        // which is how the caller learns the length needed.
        if (total < size - 1) buffer[total] = c;
        total++;
      }
    } else {
      total += n + 1;
    }
  }
  if (buffer && size > 0) buffer[total < size - 1 ? total : size - 1] = '\0';
  R_free(chain);
  if (length) *length = total;
  return 0;
}

int RXI_obi_print_path(FILE *stream, RX_OBI *obi) {
  constexpr int SIZE = 4096;
  char *buffer = static_cast<char *>(R_malloc(SIZE));
  int length = -1;
  // A failed inquiry leaves length at 0, so it is set back to -1 for the error test below.
  if (RX_obi_inq_path_name(obi, SIZE, buffer, &length) != 0) length = -1;
  int rc = 0;
  if (length < 0) {
    fputs("RXI_obi_print_path: error getting name\n", stream);
    rc = -1;
  } else {
    if (length > SIZE) {
      fputs("RXI_obi_print_path: name truncated\n", stream);
      rc = -1;
    }
    int shown = length < SIZE - 1 ? length : SIZE - 1;
    fprintf(stream, "%.*s\n", shown, buffer);
  }
  R_free(buffer);
  return rc;
}

int RXI_obi_print_path(RX_OBI *obi) { return RXI_obi_print_path(stdout, obi); }

int RX_sys_set_lod_load_state(int state) {
  lod_load.state = state;
  return 0;
}

int RX_sys_set_lod_load_scale(float scale) {
  lod_load.scale = scale;
  return 0;
}

int RX_sys_inq_lod_load(int *state, float *scale) {
  if (state) *state = lod_load.state;
  if (scale) *scale = lod_load.scale;
  return 0;
}
