// Command files: reading lines with continuation, running them, the
// "init" start-up files.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "r_public.h"
#include "rx_cmd_local.h"

namespace {

constexpr size_t RXP_LINE_STEP = 1024;
constexpr size_t RXP_LINE_SPARE = 82;
// A command line (with its continuations) longer than this is refused: a
// file without line ends, or a device that never ends, must not grow the
// buffer without bound.
constexpr size_t RXP_LINE_MAX = 65536;
// Command files sourcing each other (or themselves, through "$0") stop at
// this depth instead of exhausting the stack and the file descriptors.
constexpr int RXP_FILE_NESTING_MAX = 32;

int rxp_file_depth;

struct RXP_Line {
  char *data;
  size_t length;
  size_t capacity;
  bool too_long;  // characters beyond RXP_LINE_MAX were dropped
};

void rxp_line_reserve(RXP_Line *l) {
  if (l->capacity - l->length < RXP_LINE_SPARE) {
    l->capacity += RXP_LINE_STEP;
    l->data = static_cast<char *>(R_realloc(l->data, l->capacity));
  }
}

// Appends one physical line (without its line end) to l; false at end of
// input with nothing read.
bool rxp_read_physical(FILE *f, RXP_Line *l) {
  bool any = false;
  for (int c = getc(f); c != EOF; c = getc(f)) {
    any = true;
    if (c == '\n') break;
    if (l->length >= RXP_LINE_MAX) {
      l->too_long = true;
      continue;
    }
    rxp_line_reserve(l);
    l->data[l->length++] = char(c);
  }
  rxp_line_reserve(l);
  l->data[l->length] = '\0';
  return any;
}

// The position of a continuation backslash in the line from start: the last
// character before any "#" comment (outside /* */ comments) and trailing
// blanks; -1 when the line does not continue.
long rxp_continuation(const char *line, size_t start) {
  const char *p = line + start;
  const char *end = p + strlen(p);
  for (const char *q = p; *q; q++) {
    if (q[0] == '/' && q[1] == '*') {
      const char *close = strstr(q + 2, "*/");
      if (!close) break;
      q = close + 1;
      continue;
    }
    if (*q == '#') {
      end = q;
      break;
    }
  }
  while (end > p && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r')) end--;
  if (end > p && end[-1] == '\\') return long(end - 1 - line);
  return -1;
}

const char *rxp_init_entries[] = {"$RXS_CMD_FILE_PRE", "$RX_CMD_FILE", "$RXS_CMD_FILE_POST"};
const char *rxp_init_variables[] = {"RXS_CMD_FILE_PRE", "RX_CMD_FILE", "RXS_CMD_FILE_POST"};

}  // namespace

int process_file(const char *spec, int quiet_if_missing) {
  EFS_OPTIONS opt{EFS_OPT_REPORT, nullptr, nullptr, nullptr};
  char *name = nullptr;
  if (!spec || efs_expand_path(&opt, spec, &name) < 0 || !name) {
    R_free(name);
    return 1;
  }
  if (rxp_file_depth >= RXP_FILE_NESTING_MAX) {
    R_msg_print(stderr, R_MSG_SEV_ERROR, 0,
                "process_file:  command files nested more than %d deep: %s\n",
                RXP_FILE_NESTING_MAX, name);
    R_free(name);
    return -1;
  }
  FILE *f = fopen(name, "r");
  if (!f) {
    int err = errno;
    int rc = 0;
    if (!(quiet_if_missing && err == ENOENT)) {
      R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "process_file:  error opening input file %s: %s\n",
                  name, strerror(err));
      rc = -1;
    }
    R_free(name);
    return rc;
  }
  const char *saved = nullptr;
  rxp_file_depth++;
  RXI_cmd_enter_file(name, &saved);
  bool interactive = isatty(fileno(f)) != 0;
  int verify = RXI_cmd_inq_verify();
  if (verify >= 1) R_msg_print(stdout, R_MSG_SEV_INFO, 0, "[ processing file %s ]\n", name);
  int result = 0;
  bool aborted = false;
  RXP_Line line{};
  for (;;) {
    if (interactive) fputs("cmd> ", stdout), fflush(stdout);
    line.length = 0;
    line.too_long = false;
    if (!rxp_read_physical(f, &line)) break;
    size_t start = 0;
    for (long bs = rxp_continuation(line.data, start); bs >= 0;
         bs = rxp_continuation(line.data, start)) {
      line.length = size_t(bs);
      line.data[line.length] = '\0';
      start = line.length;
      if (interactive) fputs("cmd- ", stdout), fflush(stdout);
      if (!rxp_read_physical(f, &line)) break;
    }
    if (line.length > 0 && line.data[line.length - 1] == '\r') line.data[--line.length] = '\0';
    verify = RXI_cmd_inq_verify();
    if (line.too_long) {
      R_msg_print(stderr, R_MSG_SEV_ERROR, 0,
                  "command too long - unable to allocate dynamic memory\n");
      result = -1;
    } else {
      if (verify >= 2) fputs("Command:\n", stdout);
      if (verify >= 1) fprintf(stdout, "%s\n", line.data);
      if (RX_cmd_execute(line.data) != 0) result = -1;
    }
    int abort = 0, abort_to_top = 0, end_of_file = 0;
    RXI_cmd_flags(&abort, &abort_to_top, &end_of_file);
    if (abort) {
      if (!interactive) {
        aborted = true;
        break;
      }
      if (abort_to_top) {
        RXI_cmd_clear_flags(0, 1, 0);
        aborted = true;
        break;
      }
      RXI_cmd_clear_flags(1, 0, 0);
    }
    if (end_of_file) {
      RXI_cmd_clear_flags(0, 0, 1);
      break;
    }
    if (feof(f)) break;
  }
  R_free(line.data);
  fclose(f);
  if (RXI_cmd_inq_verify() >= 1) {
    if (aborted) {
      R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "[ file %s processing aborted ]\n\n", name);
    } else {
      R_msg_print(stdout, R_MSG_SEV_INFO, 0, "[ end of file for %s ]\n\n", name);
    }
  }
  RXI_cmd_leave_file(saved);
  rxp_file_depth--;
  R_free(name);
  return result;
}

int RXI_cmd_init_files() {
  RXI_cmd_clear_flags(1, 0, 0);
  int result = 0;
  for (int i = 0; i < 3; i++) {
    int abort = 0;
    RXI_cmd_flags(&abort, nullptr, nullptr);
    if (abort) break;
    const char *value = getenv(rxp_init_variables[i]);
    const char *spec = rxp_init_entries[i];
    if (i == 1 && !value) spec = "{rxsinit.rxc,rxsinit.cmd}";
    EFS_OPTIONS opt{EFS_OPT_DROP_UNDEFINED | EFS_OPT_REPORT, nullptr, nullptr, nullptr};
    char **list = nullptr;
    if (efs_expand_list(&opt, spec, &list) < 0) {
      efs_free_list(list);
      continue;
    }
    for (char **name = list; name && *name; name++) {
      if (process_file(*name, value ? 0 : 1) < 0) result = -1;
      RXI_cmd_flags(&abort, nullptr, nullptr);
      if (abort) break;
    }
    efs_free_list(list);
  }
  return result;
}
