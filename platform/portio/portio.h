// x86 port I/O as the game uses it: byte reads and writes of I/O ports.
// The ports behind them are 16550 UARTs at the three serial bases (0x3F8,
// 0x2F8 and 0x3E8, eight registers each); the bytes they transmit go to
// the file or terminal KROVANE_SERIAL names, and nowhere when it is unset.
// A terminal is set to the speed (115200 / divisor) and the line format
// (word length, stop bits, parity) the line control register gives. Any
// other port reads 0xFF and ignores writes. Test hooks: portio_testhooks.h.
#pragma once

#include <cstdint>

int _inp(unsigned short port);
int _outp(unsigned short port, int value);  // returns value

// The UART's registers, relative to its base.
constexpr int PIO_THR = 0;  // transmit holding (write) / receive buffer (read); divisor low with DLAB
constexpr int PIO_IER = 1;  // interrupt enable; divisor high with DLAB
constexpr int PIO_IIR = 2;  // interrupt identification (read) / FIFO control (write)
constexpr int PIO_LCR = 3;  // line control: bit 7 DLAB, bits 3-5 parity, bit 2 stop bits, bits 0-1 word length
constexpr int PIO_MCR = 4;
constexpr int PIO_LSR = 5;  // line status: bit 5 transmit holding empty, bit 6 transmitter empty
constexpr int PIO_MSR = 6;
constexpr int PIO_SCR = 7;

constexpr int PIO_LCR_DLAB = 0x80;
constexpr int PIO_LSR_THRE = 0x20;
constexpr int PIO_LSR_TEMT = 0x40;
