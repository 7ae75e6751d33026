// Runs the reference player as a child process. The player links Mesa, which
// exports the same gl* names as our library, so it can never share a process
// with our code; it also runs without the sanitizers the tests use.
#include "gltrace_local.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#ifndef KRV_REFPLAYER_PATH
#define KRV_REFPLAYER_PATH ""
#endif

// Plays a trace in a separate executable and brings back what it printed. gltrace_run_reference
// writes the trace into a scratch directory, starts the player with its two output streams sent to
// files there, waits for it to end and then reads those files. The scratch object removes the
// directory when the function returns, so both streams have to be read before that.
extern char **environ;

bool gltrace_reference_available() { return gltrace_reference_missing().empty(); }

// An empty string means the player can be run; otherwise the text says why it cannot.
std::string gltrace_reference_missing() {
  const char *path = KRV_REFPLAYER_PATH;
  if (path[0] == '\0')
    return "the reference player krv_refplayer was not built: OSMesa (libosmesa6-dev) was not found when the "
           "build was configured";
  if (access(path, X_OK) != 0) return std::string("the reference player ") + path + " is missing or not executable";
  return {};
}

static std::string glt_slurp(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// A scratch directory for the trace and the captured streams.
struct GLT_RefScratch {
  // Stays empty until mkdtemp has succeeded, so an earlier return deletes nothing.
  std::string dir;
  ~GLT_RefScratch() {
    if (dir.empty()) return;
    // rmdir removes only an empty directory, so the files go first; remove just fails for one that
    // was never created.
    for (const char *name : {"/trace.txt", "/out.txt", "/err.txt"}) std::remove((dir + name).c_str());
    rmdir(dir.c_str());
  }
};

int gltrace_run_reference(const std::string &trace, const GLT_RefOptions &options, std::string *output,
                          std::string *error) {
  std::string dummy;
  if (!error) error = &dummy;
  output->clear();
  if (!gltrace_reference_available()) {
    *error = "the reference player is not built (OSMesa missing)";
    return -1;
  }
  if (options.width <= 0 || options.height <= 0 || options.width > 4096 || options.height > 4096) {
    *error = "frame size out of range";
    return -1;
  }
  GLT_RefScratch scratch;
  const char *tmp = std::getenv("TMPDIR");
  // mkdtemp overwrites the six X characters in place, hence the writable, terminated copy below.
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/gltrace-XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) {
    *error = "cannot make a scratch directory";
    return -1;
  }
  scratch.dir = buf.data();
  std::string trace_path = scratch.dir + "/trace.txt";
  std::string out_path = scratch.dir + "/out.txt";
  std::string err_path = scratch.dir + "/err.txt";
  {
    std::ofstream f(trace_path, std::ios::binary);
    f << trace;
    if (!f) {
      *error = "cannot write " + trace_path;
      return -1;
    }
  }

  std::vector<std::string> args = {KRV_REFPLAYER_PATH, "--size",
                                   std::to_string(options.width) + "x" + std::to_string(options.height)};
  if (options.depth16) args.push_back("--depth16");
  if (!options.png_path.empty()) {
    args.push_back("--png");
    args.push_back(options.png_path);
  }
  args.push_back(trace_path);
  // These pointers lead into the strings of args, so args must not change from here until the
  // spawn.
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With files instead of pipes the child cannot block on a full pipe while the parent sits in
  // waitpid.
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid;
  // The error number is the return value, and argv[0] is taken as a path, with no search through
  // PATH.
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    *error = "cannot start " + args[0];
    return -1;
  }
  int status = 0;
  // A signal handled in this process can interrupt the wait before the child has ended, so EINTR
  // means wait again.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      *error = "lost the reference player";
      return -1;
    }
  }
  *output = glt_slurp(out_path);
  std::string err = glt_slurp(err_path);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *error = WIFEXITED(status) ? "reference player failed (exit " + std::to_string(WEXITSTATUS(status)) + "): " + err
                               : "reference player died (signal " + std::to_string(WTERMSIG(status)) + ")";
    return -1;
  }
  *error = err;  // warnings, if any
  return 0;
}
