#include "tk_fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_scratch.h"
#include "image_public.h"
#include "r_public.h"
#include "rx_cmd_local.h"
#include "rx_imp_local.h"

extern char **environ;

namespace tk_fuzz {

namespace {

std::vector<std::string> &StartEnvironment() {
  static std::vector<std::string> env;
  return env;
}

void KeepAlive(int) {}

std::string work_dir;
char start_dir[4096];

}  // namespace

void Setup() {
  static bool done = false;
  if (!done) {
    done = true;
    if (!getcwd(start_dir, sizeof start_dir)) start_dir[0] = '\0';
    // Commands may write files: they go to a scratch folder removed at exit.
    work_dir = fuzz_scratch::Dir();
    if (!work_dir.empty() && chdir(work_dir.c_str()) == 0) {
      // Files for "exists", "source" and "import file=" to find.
      if (FILE *f = fopen("a.flt", "w")) fclose(f);
      if (FILE *f = fopen("b.rxc", "w")) {
        fputs("echo nested\n", f);
        fclose(f);
      }
    }
    if (!freopen("/dev/null", "w", stdout)) abort();
    R_msg_set_verbosity(R_MSG_SEV_FATAL + 1);
    RXI_cmd_set_exit_fn(KeepAlive);
    for (char **e = environ; e && *e; e++) StartEnvironment().push_back(*e);
  }
  // The fuzzer reads its corpus by relative paths: work elsewhere only
  // while an input runs.
  if (work_dir.empty() || chdir(work_dir.c_str()) != 0) abort();
}

void Restore() {
  if (start_dir[0] && chdir(start_dir) != 0) abort();
  while (RX_ImportRequest *r = RXI_imp_queue_first()) RXI_imp_free_request(r);
  RXI_cmd_reset();
  clearenv();
  for (const std::string &e : StartEnvironment()) {
    size_t eq = e.find('=');
    if (eq == std::string::npos) continue;
    setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
  }
}

}  // namespace tk_fuzz

// The application callbacks every toolkit program supplies.
int ParseCommandLine(int, char **) { return 0; }
int UserInit() { return 0; }
int AppFrame() { return 0; }
int UserShutdown() { return 0; }
int RawKeyCallback(int, int) { return 0; }
