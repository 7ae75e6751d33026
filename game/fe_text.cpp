// Language choice and localised texts. The choice file names the language
// by its first letter; the language file is one scrambled text whose lines
// are the texts, numbered in file order.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fe_public.h"
#include "game_start_public.h"
#include "plat_public.h"
#include "r_public.h"

namespace {

struct FE_Language {
  char initial;
  const char *path;
};

const FE_Language fe_languages[] = {
    {'E', "..\\junk\\kv_eng.lgn"}, {'F', "..\\junk\\kv_fre.lgn"}, {'G', "..\\junk\\kv_ger.lgn"},
    {'I', "..\\junk\\kv_ita.lgn"}, {'S', "..\\junk\\kv_spa.lgn"},
};

const char fe_choice_path[] = "..\\junk\\kvchoice.lgn";
constexpr long FE_TEXT_MAX = 16l << 20;  // no language file is anywhere near this

char **fe_texts;
int fe_text_count;
int fe_language;

// Reads a whole file; the buffer has one more byte, a NUL.
char *fe_read_whole(const char *path, long *length) {
  FILE *f = PLAT_fopen(path, "rb");
  if (!f) return nullptr;
  long n = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) n = std::ftell(f);
  if (n < 0 || n > FE_TEXT_MAX || std::fseek(f, 0, SEEK_SET) != 0) {
    std::fclose(f);
    return nullptr;
  }
  char *buf = static_cast<char *>(std::malloc(size_t(n) + 1));
  if (!buf) {
    std::fclose(f);
    return nullptr;
  }
  size_t got = std::fread(buf, 1, size_t(n), f);
  std::fclose(f);
  buf[got] = '\0';
  *length = long(got);
  return buf;
}

bool fe_line_end(char c) { return c == '\r' || c == '\n'; }

// The next entry from p (bounded by end): its start and length, or null at
// the end of the text.
const char *fe_next_line(const char *p, const char *end, int *length) {
  while (p < end) {
    if (*p == '*') return nullptr;
    if (fe_line_end(*p)) {
      p++;
      continue;
    }
    if (p + 1 < end && p[0] == '/' && p[1] == '/') {
      while (p < end && !fe_line_end(*p) && *p != '*') p++;
      continue;
    }
    const char *start = p;
    while (p < end && !fe_line_end(*p) && *p != '*') p++;
    *length = int(p - start);
    return start;
  }
  return nullptr;
}

}  // namespace

// In place: bits 3 and 7 exchanged, then all bits inverted; stops after the
// first byte that becomes '*' and returns the length of the plain text.
long FE_unscramble(char *buf, long length) {
  for (long i = 0; i < length; i++) {
    unsigned b = uint8_t(buf[i]);
    unsigned v = (b & 0x77u) | ((b >> 7) & 1u) << 3 | ((b >> 3) & 1u) << 7;
    buf[i] = char(uint8_t(~v));
    if (buf[i] == '*') return i + 1;
  }
  return length;
}

int FreeLanguage() {
  for (int i = 0; i < fe_text_count; i++) R_free(fe_texts[i]);
  R_free(fe_texts);
  fe_texts = nullptr;
  fe_text_count = 0;
  fe_language = 0;
  return 0;
}

int LoadLanguage(const char *path) {
  long length = 0;
  char *buf = fe_read_whole(path, &length);
  if (!buf) return 0;
  long plain = FE_unscramble(buf, length);
  const char *end = buf + plain;
  int count = 0, n = 0;
  for (const char *p = buf; (p = fe_next_line(p, end, &n)) != nullptr; p += n) count++;
  if (count > 0) {
    fe_texts = static_cast<char **>(R_calloc(size_t(count), sizeof(char *)));
    int i = 0;
    for (const char *p = buf; (p = fe_next_line(p, end, &n)) != nullptr; p += n) {
      char *t = static_cast<char *>(R_malloc(size_t(n) + 1));
      std::memcpy(t, p, size_t(n));
      t[n] = '\0';
      // A backslash-n pair is a line break within one text.
      for (int k = 0; k + 1 < n; k++)
        if (t[k] == '\\' && t[k + 1] == 'n') {
          t[k] = '\r';
          t[k + 1] = '\n';
        }
      fe_texts[i++] = t;
    }
    fe_text_count = count;
  }
  std::free(buf);
  return 1;
}

int ChooseLanguage() {
  long length = 0;
  char *choice = fe_read_whole(fe_choice_path, &length);
  if (!choice) {
    std::fprintf(stderr, "Krovane: the language choice file %s is missing\n", fe_choice_path);
    return 0;
  }
  FreeLanguage();
  int result = 0;
  char c = length > 0 ? char(choice[0] & ~0x20) : 0;
  for (int i = 0; i < int(sizeof fe_languages / sizeof fe_languages[0]); i++) {
    if (fe_languages[i].initial != c) continue;
    fe_language = i + 1;
    result = LoadLanguage(fe_languages[i].path);
    if (!result) {
      std::fprintf(stderr, "Krovane: the language file %s is missing\n", fe_languages[i].path);
      fe_language = 0;
    }
    break;
  }
  if (!result && fe_language == 0 && c && c != 'E' && c != 'F' && c != 'G' && c != 'I' && c != 'S')
    std::fprintf(stderr, "Krovane: %s names no known language\n", fe_choice_path);
  std::free(choice);
  return result;
}

const char *TextByIndex(int index) {
  if (index < 0 || index >= fe_text_count) return nullptr;
  return fe_texts[index];
}

int GetLanguage() { return fe_language; }
int TextCount() { return fe_text_count; }
