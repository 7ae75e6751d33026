// The game's draw pass in a level test: a Glide board, a frame buffer and a
// channel drawing the main scene from the player's place, every frame
// dumped as a PNG into a directory (as the game does under
// KROVANE_FRAME_DUMP), with the sun the levels light and fade.
#pragma once

#include <string>

struct RX_FBF;
struct RX_CHN;
struct RX_CAM;

namespace game_test {

class BoardView {
 public:
  // Restarts the toolkit on the board (call it before loading a level: the
  // main scene is made here and freed with the view).
  explicit BoardView(const std::string &frames);
  ~BoardView();
  BoardView(const BoardView &) = delete;
  BoardView &operator=(const BoardView &) = delete;
  // One frame drawn by the real draw pass from the player's place, lifted
  // by `lift`; returns the dumped image as 8-bit RGB rows (empty, with a
  // test failure, when none was written).
  std::string Shoot(float lift = 300.0f);
  // The frame buffer and channel, for the game's screen set-up.
  RX_FBF *FrameBuffer() const { return fbf_; }
  RX_CHN *Channel() const { return chn_; }
  // The size of the frame Shoot last dumped.
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  std::string frames_;
  RX_FBF *fbf_ = nullptr;
  RX_CHN *chn_ = nullptr;
  RX_CAM *cam_ = nullptr;
  int width_ = 0, height_ = 0;
};

// Pixels of an RGB image other than the clear colour (black).
long LitPixels(const std::string &rgb);
// Pixels where two RGB images of one size differ (every pixel when the
// sizes differ).
long DifferingPixels(const std::string &a, const std::string &b);

}  // namespace game_test
