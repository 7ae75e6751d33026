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

}  // namespace

long UnscrambleText(char *buffer, long length) {
  for (long i = 0; buffer && i < length; i++) {
    unsigned b = uint8_t(buffer[i]);
    unsigned v = (b & 0x77u) | ((b >> 7) & 1u) << 3 | ((b >> 3) & 1u) << 7;
    buffer[i] = char(uint8_t(~v));
    if (buffer[i] == '*') return i;
  }
  return -1;
}

const char *NextTextLine(const char *p, const char *end, int *length) {
  const char *start = nullptr;
  while (p < end) {
    char c = *p;
    if (c == '*') return nullptr;
    if (fe_line_end(c)) {
      if (start) break;
      p++;
      continue;
    }
    if (!start && c == '/' && p + 1 < end && p[1] == '/') {
      // A comment line, with its line end and that end's partner.
      while (p < end && !fe_line_end(*p) && *p != '*') p++;
      if (p < end && fe_line_end(*p)) {
        char first = *p++;
        if (p < end && fe_line_end(*p) && *p != first) p++;
      }
      continue;
    }
    if (!start) start = p;
    p++;
  }
  // The end of the buffer ends a last line that has no line end.
  if (!start) return nullptr;
  if (length) *length = int(p - start);
  return start;
}

int CountTextLines(const char *text, const char *end) {
  int count = 0, n = 0;
  for (const char *p = text; p && (p = NextTextLine(p, end, &n)) != nullptr; p += n) count++;
  return count;
}

namespace {

void fe_free_texts() {
  for (int i = 0; i < fe_text_count; i++) R_free(fe_texts[i]);
  R_free(fe_texts);
  fe_texts = nullptr;
  fe_text_count = 0;
}

}  // namespace

int FreeLanguage() {
  fe_free_texts();
  fe_language = 0;
  return 0;
}

int LoadLanguage(const char *path) {
  long length = 0;
  char *buf = fe_read_whole(path, &length);
  if (!buf) return 0;
  // The text ends at its '*', or at the end of the file when it has none.
  // Texts loaded before give way to the new ones.
  fe_free_texts();
  long star = UnscrambleText(buf, length);
  const char *end = buf + (star >= 0 ? star + 1 : length);
  int count = CountTextLines(buf, end);
  if (count > 0) {
    fe_texts = static_cast<char **>(R_calloc(size_t(count), sizeof(char *)));
    int i = 0, n = 0;
    for (const char *p = buf; i < count && (p = NextTextLine(p, end, &n)) != nullptr; p += n) {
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
