// The Wavefront readers' file layer: opening through the file-spec
// expansion, line reading with backslash joins, and keyword splitting.

#include <cctype>
#include <cerrno>
#include <cstring>

#include "obj_local.h"

int impOpenFile(const char *spec, FILE **fp, char *path) {
  *fp = nullptr;
  path[0] = '\0';
  errno = 0;
  int found = efs_expand_to_buffer(nullptr, spec, path, OBJ_PATH_MAX);
  if (found > 0) *fp = fopen(path, "r");
  if (*fp) return 0;
  int error = errno;
  R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "unable to open import file: %s: ", spec);
  if (found <= 0)
    R_msg_print_cont(stderr, R_MSG_SEV_ERROR, 0, "    no matching file was found\n");
  else
    R_msg_print_cont(stderr, R_MSG_SEV_ERROR, 0, "    attempted file spec %s: %s\n", path,
                     strerror(error));
  // What the file name's variables alone make of it, when that names
  // yet another file.
  char *again = nullptr;
  if (efs_expand_path(nullptr, spec, &again) >= 0 && again && strcmp(again, spec) != 0 &&
      strcmp(again, path) != 0)
    R_msg_print_cont(stderr, R_MSG_SEV_ERROR, 0, "   expanded file name was: %s\n", again);
  R_free(again);
  return -1;
}

void *impMalloc(size_t size) { return R_malloc(size); }

void *impRealloc(void *block, size_t size) { return R_realloc(block, size); }

void impCopyVec2(float *dst, const float *v) {
  if (!dst) {
    R_msg_print(stderr, R_MSG_SEV_WARNING, 0, "impCopyVec2 - Bad [dst] in CopyVec2\n");
    return;
  }
  if (!v) {
    R_msg_print(stderr, R_MSG_SEV_WARNING, 0, "impCopyVec2 - Bad [v] in CopyVec2\n");
    return;
  }
  dst[0] = v[0];
  dst[1] = v[1];
}

namespace {

// One physical line into buf (size bytes); the rest of a longer line is
// dropped so that it is never read as a line of its own.
bool obj_get(FILE *fp, char *buf, int size) {
  if (size < 2 || !fgets(buf, size, fp)) return false;
  size_t n = strlen(buf);
  if (n > 0 && buf[n - 1] != '\n' && int(n) == size - 1) {
    int c;
    while ((c = fgetc(fp)) != EOF && c != '\n') {
    }
  }
  return true;
}

}  // namespace

int obj_read_line(FILE *fp, char *line, int blank) {
  if (!obj_get(fp, line, OBJ_LINE_MAX)) return 0;
  for (char *b = strchr(line, '\\'); b; b = strchr(b, '\\')) {
    char *at = b;
    if (blank) *at++ = ' ';
    int room = OBJ_LINE_MAX - int(at - line);
    if (room < 2 || !obj_get(fp, at, room)) {
      *b = ' ';
      break;
    }
  }
  return 1;
}

int obj_split(char *line, char **keyword, char **rest) {
  char *p = line;
  while (*p && isspace(static_cast<unsigned char>(*p))) p++;
  if (!*p || *p == '#' || *p == '!' || *p == '$') return 0;
  *keyword = p;
  while (*p && !isspace(static_cast<unsigned char>(*p))) p++;
  if (*p) *p++ = '\0';
  while (*p && isspace(static_cast<unsigned char>(*p))) p++;
  *rest = p;
  return 1;
}
