// The game's callbacks for toolkit test programs: each answers through the
// hook a test installed, or 0.

#include "tk_test_seam.h"

namespace tk_seam {

AppHooks &App() {
  static AppHooks hooks;
  return hooks;
}

}  // namespace tk_seam

namespace {

void Trace(const char *callback) {
  if (tk_seam::App().trace) tk_seam::App().trace(callback);
}

}  // namespace

int ParseCommandLine(int argc, char **argv) {
  Trace("ParseCommandLine");
  return tk_seam::App().parse ? tk_seam::App().parse(argc, argv) : 0;
}

int UserInit() {
  Trace("UserInit");
  return tk_seam::App().init ? tk_seam::App().init() : 0;
}

int AppFrame() {
  Trace("AppFrame");
  return tk_seam::App().frame ? tk_seam::App().frame() : 0;
}

int UserShutdown() {
  Trace("UserShutdown");
  return tk_seam::App().shutdown ? tk_seam::App().shutdown() : 0;
}

int RawKeyCallback(int code, int value) {
  tk_seam::App().raw_keys.push_back(code);
  tk_seam::App().raw_keys.push_back(value);
  return tk_seam::App().raw_key ? tk_seam::App().raw_key(code, value) : 0;
}
