// The three 16550 UARTs. Only the transmit side is there: nothing is ever
// received. The output opens at the first register write, non-blocking, so
// a terminal nobody reads fills the transmitter's 16-byte FIFO and the line
// status then reports it full until the terminal takes bytes again.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "plat_public.h"
#include "portio.h"
#include "portio_testhooks.h"

namespace {

constexpr int PIO_UARTS = 3;
constexpr unsigned short kBases[PIO_UARTS] = {0x3F8, 0x2F8, 0x3E8};
constexpr int PIO_FIFO = 16;
constexpr long PIO_CLOCK = 115200;  // the UART's input clock / 16

struct PIO_Uart {
  uint8_t dll, dlm, ier, lcr, mcr, scr;
};

struct PIO_State {
  PIO_Uart uart[PIO_UARTS];
  int fd;          // -1: nowhere
  bool opened;     // KROVANE_SERIAL looked at
  bool terminal;
  bool stalled;    // test hook
  uint8_t fifo[PIO_FIFO];
  int fifo_count;  // bytes the output has not taken yet
  uint64_t sent;
};

PIO_State pio = {{}, -1, false, false, false, {}, 0, 0};

PIO_Uart *pio_uart(unsigned short port, int *reg) {
  for (int u = 0; u < PIO_UARTS; u++) {
    if (port >= kBases[u] && port < kBases[u] + 8) {
      *reg = port - kBases[u];
      return &pio.uart[u];
    }
  }
  return nullptr;
}

struct PIO_Speed {
  long baud;
  speed_t code;
};

const PIO_Speed kSpeeds[] = {
    {50, B50},       {75, B75},       {110, B110},     {134, B134},   {150, B150},
    {200, B200},     {300, B300},     {600, B600},     {1200, B1200}, {1800, B1800},
    {2400, B2400},   {4800, B4800},   {9600, B9600},   {19200, B19200},
    {38400, B38400}, {57600, B57600}, {115200, B115200},
};

// The standard speed nearest the divisor's.
speed_t pio_speed(int divisor) {
  long baud = PIO_CLOCK / (divisor > 0 ? divisor : 65536);
  const PIO_Speed *best = &kSpeeds[0];
  for (const PIO_Speed &s : kSpeeds) {
    long d = s.baud > baud ? s.baud - baud : baud - s.baud;
    long b = best->baud > baud ? best->baud - baud : baud - best->baud;
    if (d < b) best = &s;
  }
  return best->code;
}

// Sets a terminal to the UART's speed and line format, raw otherwise.
void pio_configure(const PIO_Uart &u) {
  if (!pio.terminal) return;
  termios t;
  if (tcgetattr(pio.fd, &t) != 0) return;
  cfmakeraw(&t);
  speed_t speed = pio_speed(u.dlm << 8 | u.dll);
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  static const tcflag_t kSizes[4] = {CS5, CS6, CS7, CS8};
  t.c_cflag = (t.c_cflag & ~tcflag_t(CSIZE | CSTOPB | PARENB | PARODD)) | kSizes[u.lcr & 3] |
              CLOCAL | CREAD;
  if (u.lcr & 0x04) t.c_cflag |= CSTOPB;
  if (u.lcr & 0x08) {
    t.c_cflag |= PARENB;
    if (!(u.lcr & 0x10)) t.c_cflag |= PARODD;
#ifdef CMSPAR
    if (u.lcr & 0x20) t.c_cflag |= CMSPAR;
    else t.c_cflag &= ~tcflag_t(CMSPAR);
#endif
  }
  tcsetattr(pio.fd, TCSANOW, &t);
}

void pio_open() {
  if (pio.opened) return;
  pio.opened = true;
  const char *path = PLAT_env_get("KROVANE_SERIAL");
  if (!path || !*path) return;
  pio.fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0644);
  if (pio.fd < 0) {
    fprintf(stderr, "KROVANE_SERIAL: cannot open %s: %s; serial output goes nowhere\n", path,
            strerror(errno));
    return;
  }
  pio.terminal = isatty(pio.fd) != 0;
}

// Hands the FIFO's bytes to the output as far as it takes them.
void pio_drain() {
  int done = 0;
  while (done < pio.fifo_count) {
    ssize_t n = write(pio.fd, pio.fifo + done, size_t(pio.fifo_count - done));
    if (n > 0) {
      done += int(n);
      pio.sent += uint64_t(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    } else {
      // A broken output loses what it was given, as a cut line does.
      done = pio.fifo_count;
    }
  }
  memmove(pio.fifo, pio.fifo + done, size_t(pio.fifo_count - done));
  pio.fifo_count -= done;
}

void pio_transmit(uint8_t b) {
  if (pio.stalled) return;
  if (pio.fd < 0) {
    pio.sent++;
    return;
  }
  if (pio.fifo_count < PIO_FIFO) pio.fifo[pio.fifo_count++] = b;  // else an overrun: lost
  pio_drain();
}

uint8_t pio_line_status() {
  if (pio.stalled) return 0;
  if (pio.fd >= 0 && pio.fifo_count > 0) pio_drain();
  if (pio.fifo_count >= PIO_FIFO) return 0;
  return uint8_t(PIO_LSR_THRE | (pio.fifo_count == 0 ? PIO_LSR_TEMT : 0));
}

}  // namespace

int _inp(unsigned short port) {
  int reg = 0;
  PIO_Uart *u = pio_uart(port, &reg);
  if (!u) return 0xFF;
  bool dlab = u->lcr & PIO_LCR_DLAB;
  switch (reg) {
    case PIO_THR: return dlab ? u->dll : 0;
    case PIO_IER: return dlab ? u->dlm : u->ier;
    case PIO_IIR: return 0x01;  // no interrupt pending
    case PIO_LCR: return u->lcr;
    case PIO_MCR: return u->mcr;
    case PIO_LSR: return pio_line_status();
    case PIO_MSR: return 0;
    default: return u->scr;
  }
}

int _outp(unsigned short port, int value) {
  int reg = 0;
  PIO_Uart *u = pio_uart(port, &reg);
  if (!u) return value;
  pio_open();
  uint8_t b = uint8_t(value);
  bool dlab = u->lcr & PIO_LCR_DLAB;
  switch (reg) {
    case PIO_THR:
      if (dlab) {
        u->dll = b;
        pio_configure(*u);
      } else {
        pio_transmit(b);
      }
      break;
    case PIO_IER:
      if (dlab) {
        u->dlm = b;
        pio_configure(*u);
      } else {
        u->ier = b & 0x0F;
      }
      break;
    case PIO_LCR:
      u->lcr = b;
      pio_configure(*u);
      break;
    case PIO_MCR: u->mcr = b & 0x1F; break;
    case PIO_SCR: u->scr = b; break;
    default: break;  // FIFO control, and the read-only status registers
  }
  return value;
}

void PIO_test_reset() {
  if (pio.fd >= 0) close(pio.fd);
  pio = PIO_State{{}, -1, false, false, false, {}, 0, 0};
}

void PIO_test_stall(bool stalled) { pio.stalled = stalled; }

int PIO_test_divisor(unsigned short base) {
  int reg = 0;
  PIO_Uart *u = pio_uart(base, &reg);
  return u && reg == 0 ? (u->dlm << 8 | u->dll) : -1;
}

int PIO_test_line_control(unsigned short base) {
  int reg = 0;
  PIO_Uart *u = pio_uart(base, &reg);
  return u && reg == 0 ? u->lcr : -1;
}

uint64_t PIO_test_bytes_sent() { return pio.sent; }
