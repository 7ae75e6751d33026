// Test hooks of the port I/O stand-in. Not part of the platform interface.
#pragma once

#include <cstdint>

// Every UART back to its power-on state and the output closed; the next
// write opens KROVANE_SERIAL again.
void PIO_test_reset();
// A transmitter that never empties: the line status register's bits 5 and
// 6 stay clear and bytes written are lost.
void PIO_test_stall(bool stalled);
// The divisor latch and line control register of the UART at base; -1
// when base is not a UART.
int PIO_test_divisor(unsigned short base);
int PIO_test_line_control(unsigned short base);
// Bytes passed to the output since the reset.
uint64_t PIO_test_bytes_sent();
