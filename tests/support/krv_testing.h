// Helpers shared by the test programs: capture of the standard streams,
// scratch directories and the fake clock.
#pragma once

#include <string>

namespace krv_test {

// Redirects stdout and/or stderr into a temporary file from construction
// until Stop() (or destruction); the C streams and the file descriptors are
// both captured, and flushed before the switch.
class CaptureStreams {
 public:
  explicit CaptureStreams(bool capture_stdout = true, bool capture_stderr = true);
  ~CaptureStreams();
  void Stop();
  const std::string &Out() const { return out_; }
  const std::string &Err() const { return err_; }

 private:
  struct Redirect {
    int fd = -1;
    int saved = -1;
    std::string path;
  };
  void Begin(Redirect *r, int fd);
  std::string End(Redirect *r);
  Redirect so_, se_;
  bool active_ = false;
  std::string out_, err_;
};

// A fresh directory below the system's temporary directory, removed with
// everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::string &Path() const { return path_; }
  std::string File(const std::string &name) const { return path_ + "/" + name; }
  void Write(const std::string &name, const std::string &bytes) const;

 private:
  std::string path_;
};

// Switches the platform clock to fake time for one test.
class FakeClock {
 public:
  explicit FakeClock(unsigned long long start_ticks = 0);
  ~FakeClock();
};

// True when the CI variable is set to anything but "", "0" or "false".
bool UnderCI();

// Decodes a PNG file with netpbm's pngtopnm, a decoder independent of the
// one that wrote it, into 8-bit RGB rows top-down. Returns "" on success,
// else why the file could not be decoded.
std::string DecodePng(const std::string &path, int *width, int *height, std::string *rgb);

// Reads a screen image (the game's .bin, a 16-bit TGA) with ImageMagick's
// convert, turned upright, into 640 x 480 8-bit RGB rows top-down. Returns
// "" on success, else why it could not be read ("no convert" when
// ImageMagick is missing).
std::string ReadScreenWithImageMagick(const std::string &path, std::string *rgb);

// The game's dumped frames in a directory, each decoded by an independent
// decoder: returns how many are whole 640x480 images and adds a failure for
// any that cannot be read or has another size. The first frame shown is the
// GL library's start-up clear of both buffers at the board's own size, before
// the game sets its resolution: it is read but not sized.
int CountGameFrames(const std::string &dir);

std::string ReadFile(const std::string &path);
std::string FixturePath(const std::string &relative);

}  // namespace krv_test
