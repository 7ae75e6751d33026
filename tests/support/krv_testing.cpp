/*
 * Implements the shared test helpers: stream capture, scratch directories, a fake clock, file
 * reading and image decoding. Capture works on file descriptors through temporary files, which
 * ReadFile reads back. The decoders run outside programs and return an empty string on success or
 * a reason on failure, and CountGameFrames turns those reasons into test failures.
 */
#include "krv_testing.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "plat_public.h"

namespace krv_test {

CaptureStreams::CaptureStreams(bool capture_stdout, bool capture_stderr) {
  if (capture_stdout) Begin(&so_, STDOUT_FILENO);
  if (capture_stderr) Begin(&se_, STDERR_FILENO);
  active_ = true;
}

CaptureStreams::~CaptureStreams() { Stop(); }

void CaptureStreams::Begin(Redirect *r, int fd) {
  // Text already buffered belongs to the old destination, so it has to leave before the descriptor
  // is switched.
  fflush(stdout);
  fflush(stderr);
  char tmpl[] = "/tmp/krv_capture_XXXXXX";
  int tmp = mkstemp(tmpl);
  if (tmp < 0) throw std::runtime_error("mkstemp failed");
  r->fd = fd;
  r->path = tmpl;
  // Keeps a duplicate of the original target for End to restore. After dup2 the descriptor itself
  // holds the file open, so tmp can be closed.
  r->saved = dup(fd);
  dup2(tmp, fd);
  close(tmp);
}

std::string CaptureStreams::End(Redirect *r) {
  // A stream that was not asked for still has fd -1 and yields empty text.
  if (r->fd < 0) return {};
  // Flushed while the descriptor still points to the file, or the last buffered output would miss
  // the capture.
  fflush(stdout);
  fflush(stderr);
  dup2(r->saved, r->fd);
  close(r->saved);
  std::string text = ReadFile(r->path);
  unlink(r->path.c_str());
  r->fd = -1;
  return text;
}

void CaptureStreams::Stop() {
  // The destructor calls this again after an explicit Stop; without the guard the second pass
  // would overwrite the captured text with empty strings.
  if (!active_) return;
  out_ = End(&so_);
  err_ = End(&se_);
  active_ = false;
}

ScratchDir::ScratchDir() {
  char tmpl[] = "/tmp/krv_scratch_XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

ScratchDir::~ScratchDir() {
  // The error-code form keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void ScratchDir::Write(const std::string &name, const std::string &bytes) const {
  std::filesystem::path p = std::filesystem::path(path_) / name;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary);
  f.write(bytes.data(), std::streamsize(bytes.size()));
}

FakeClock::FakeClock(unsigned long long start_ticks) { PLAT_clock_use_fake(start_ticks); }
FakeClock::~FakeClock() { PLAT_clock_use_real(); }

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string FixturePath(const std::string &relative) {
#ifdef KROVANE_FIXTURES_DIR
  return std::string(KROVANE_FIXTURES_DIR) + "/" + relative;
#else
  return "tests/fixtures/" + relative;
#endif
}

}  // namespace krv_test

namespace krv_test {

bool UnderCI() {
  const char *ci = std::getenv("CI");
  if (!ci) return false;
  std::string v = ci;
  return !(v.empty() || v == "0" || v == "false");
}

}  // namespace krv_test

namespace krv_test {

std::string ReadScreenWithImageMagick(const std::string &path, std::string *rgb) {
  rgb->clear();
  if (std::system("command -v convert >/dev/null 2>&1") != 0) return "no convert";
  FILE *p = popen(("convert tga:'" + path + "' -auto-orient -depth 8 rgb:- 2>/dev/null").c_str(), "r");
  if (!p) return "convert cannot start";
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) rgb->append(buf, n);
  pclose(p);
  // The exit status and messages of convert are dropped, so the size, 640 * 480 * 3 = 921600
  // bytes, is what shows a failure.
  if (rgb->size() != size_t(640 * 480 * 3)) return path + ": convert gave " + std::to_string(rgb->size()) + " bytes";
  return "";
}

std::string DecodePng(const std::string &path, int *width, int *height, std::string *rgb) {
  *width = *height = 0;
  rgb->clear();
  ScratchDir dir;
  std::string ppm = dir.File("frame.ppm");
  std::string cmd = "pngtopnm '" + path + "' >'" + ppm + "' 2>'" + dir.File("err.txt") + "'";
  int rc = std::system(cmd.c_str());
  if (rc != 0) return "pngtopnm cannot decode " + path + ": " + ReadFile(dir.File("err.txt"));
  std::string data = ReadFile(ppm);
  std::istringstream in(data);
  std::string magic;
  int maxval = 0;
  in >> magic >> *width >> *height >> maxval;
  // Just one byte may be skipped, since a sample can itself look like white space. After "P6\n640
  // 480\n255\n" the samples start at offset 15.
  in.get();  // the single white space before the samples
  if (!in || magic != "P6" || maxval != 255 || *width <= 0 || *height <= 0)
    return "pngtopnm gave no 8-bit colour image for " + path;
  size_t size = size_t(*width) * size_t(*height) * 3;
  size_t at = size_t(in.tellg());
  if (data.size() - at != size) return "pngtopnm gave a short image for " + path;
  *rgb = data.substr(at);
  return {};
}

int CountGameFrames(const std::string &dir) {
  int n = 0;
  DIR *d = opendir(dir.c_str());
  if (!d) return 0;
  while (dirent *e = readdir(d)) {
    std::string name = e->d_name;
    if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".png") != 0) continue;
    int w = 0, h = 0;
    std::string rgb;
    std::string why = DecodePng(dir + "/" + name, &w, &h, &rgb);
    // Non-fatal, so one unreadable frame does not keep the rest of the directory from being
    // checked.
    EXPECT_EQ(why, "");
    if (name.find("frame000001.") != std::string::npos) continue;
    EXPECT_EQ(w, 640) << name;
    EXPECT_EQ(h, 480) << name;
    if (why.empty() && w == 640 && h == 480) n++;
  }
  closedir(d);
  return n;
}

}  // namespace krv_test
