// Replays saved inputs through a fuzz target without libFuzzer, so that the
// ordinary sanitizer build runs every corpus and regression file as a test.
//
//   fuzz_<name> [file or directory]...
//
// Directories are read in name order (not recursively); a directory that does
// not exist counts as empty, since a target may have no regressions yet.
// Every input runs in this one process, as under libFuzzer, so state that
// leaks from one input into the next shows here too.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)(void));

// Undefined behaviour ends the run with abort(), so the handler below can
// name the input (the sanitizers' death callback is not called for it).
extern "C" const char *__ubsan_default_options() {
  return "print_stacktrace=1:halt_on_error=1:abort_on_error=1";
}

namespace {

// The input being run, for the report when a sanitizer or a trap ends the run.
char current_input[4096];

void SayCurrent() {
  if (!current_input[0]) return;
  const char head[] = "fuzz replay: failed on ";
  if (write(2, head, sizeof head - 1) < 0) return;
  if (write(2, current_input, strlen(current_input)) < 0) return;
  if (write(2, "\n", 1) < 0) return;
}

void OnFatalSignal(int sig) {
  SayCurrent();
  signal(sig, SIG_DFL);
  raise(sig);
}

bool ReadFile(const std::string &path, std::vector<uint8_t> *bytes) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return false;
  bytes->clear();
  uint8_t block[65536];
  size_t n;
  while ((n = fread(block, 1, sizeof block, f)) > 0) bytes->insert(bytes->end(), block, block + n);
  bool ok = !ferror(f);
  fclose(f);
  return ok;
}

// Appends the regular files named by `arg` to `files`; false when `arg`
// exists but cannot be read.
bool Collect(const std::string &arg, std::vector<std::string> *files) {
  struct stat st;
  if (stat(arg.c_str(), &st) != 0) return true;
  if (!S_ISDIR(st.st_mode)) {
    files->push_back(arg);
    return true;
  }
  DIR *dir = opendir(arg.c_str());
  if (!dir) return false;
  std::vector<std::string> found;
  while (dirent *e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;  // ".", ".." and hidden notes
    std::string path = arg + "/" + e->d_name;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) found.push_back(path);
  }
  closedir(dir);
  std::sort(found.begin(), found.end());
  files->insert(files->end(), found.begin(), found.end());
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(SayCurrent);
  signal(SIGABRT, OnFatalSignal);
  signal(SIGILL, OnFatalSignal);
  signal(SIGFPE, OnFatalSignal);

  std::vector<std::string> files;
  for (int i = 1; i < argc; i++) {
    if (!Collect(argv[i], &files)) {
      fprintf(stderr, "fuzz replay: cannot read the directory %s\n", argv[i]);
      return 1;
    }
  }
  std::vector<uint8_t> bytes;
  for (const std::string &path : files) {
    if (!ReadFile(path, &bytes)) {
      fprintf(stderr, "fuzz replay: cannot read %s\n", path.c_str());
      return 1;
    }
    snprintf(current_input, sizeof current_input, "%s", path.c_str());
    // A copy of exactly the input's size (as libFuzzer hands it over, never
    // a null pointer), so a read past its end is caught.
    uint8_t *input = new uint8_t[bytes.size()];
    std::copy(bytes.begin(), bytes.end(), input);
    LLVMFuzzerTestOneInput(input, bytes.size());
    delete[] input;
    current_input[0] = '\0';
  }
  fprintf(stderr, "fuzz replay: %zu inputs ran cleanly\n", files.size());
  return 0;
}
