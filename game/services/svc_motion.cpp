// The motion base of a cabinet: every frame the player's three orientation
// angles go out on a serial port as a 10-byte packet, and between games the
// last angles sent die away so that the seat comes back to rest.

#include <cmath>

#include "game_public.h"
#include "game_start_public.h"
#include "plat_public.h"
#include "portio.h"
#include "svc_public.h"

float MotionHeld[3];

namespace {

constexpr int MOTION_DIVISOR = 6;  // 115200 / 6 = 19200 baud
constexpr float MOTION_DECAY = 0.98f;
constexpr double MOTION_SCALE = 256.0 * 64.0 * 3.0;
const uint8_t kMotionTag[4] = {'B', 'R', 'N', 'C'};

// The low 16 bits of value × 49152, truncated toward zero. A value that is
// not finite goes out as 0; one too large for 64 bits has no low bits left.
int motion_word(float value) {
  double scaled = double(value) * MOTION_SCALE;
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18) return 0;
  return int(uint64_t(int64_t(scaled)) & 0xFFFF);
}

}  // namespace

int MotionPortOpen() {
  GAME_trace("MotionPortOpen");
  unsigned short base = MotionPortBase;
  int lcr = _inp(base + PIO_LCR);
  _outp(base + PIO_LCR, lcr | PIO_LCR_DLAB);
  _outp(base + PIO_THR, MOTION_DIVISOR);  // divisor latch low
  _outp(base + PIO_IER, 0);               // divisor latch high
  _outp(base + PIO_LCR, lcr & ~PIO_LCR_DLAB);
  // No parity, one stop bit, eight data bits.
  lcr = _inp(base + PIO_LCR);
  _outp(base + PIO_LCR, (lcr & ~0x3F) | 0x03);
  return 0;
}

int MotionSendByte(int b) {
  unsigned short base = MotionPortBase;
  // A transmitter that never empties must not hang the frame.
  uint64_t start = PLAT_clock_ticks();
  while (!(_inp(base + PIO_LSR) & PIO_LSR_THRE)) {
    if (PLAT_clock_ticks() - start >= MOTION_BYTE_WAIT) return -1;
    PLAT_clock_yield();
  }
  _outp(base + PIO_THR, b & 0xFF);
  return 0;
}

int MotionSend16(int v) {
  if (MotionSendByte(v & 0xFF) != 0) return -1;
  return MotionSendByte((v >> 8) & 0xFF);
}

int MotionSendAxes(float, float, float, float a1, float a2, float a3, int refresh) {
  if (refresh) {
    MotionHeld[0] = a1;
    MotionHeld[1] = a2;
    MotionHeld[2] = a3;
  } else {
    for (float &h : MotionHeld) h *= MOTION_DECAY;
  }
  // A byte the port would not take drops the rest of its packet.
  for (uint8_t t : kMotionTag)
    if (MotionSendByte(t) != 0) return -1;
  for (float h : MotionHeld)
    if (MotionSend16(motion_word(h)) != 0) return -1;
  return 0;
}

int SendPlayerMotion(int refresh) {
  if (!ArcadeMode) return 0;
  const float *p = PlayerState.Position;
  const float *o = PlayerState.Orientation;
  return MotionSendAxes(p[0], p[1], p[2], o[0], o[1], o[2], refresh);
}
