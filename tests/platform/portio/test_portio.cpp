// The UARTs' registers: the divisor latch behind DLAB, the line status a
// stalled transmitter shows, and ports that are not a UART.
#include <gtest/gtest.h>

#include "krv_testing.h"
#include "plat_public.h"
#include "portio.h"
#include "portio_testhooks.h"

namespace {

// Each test gets its own scratch directory and output path. The directory is a member, so it
// outlives TearDown and still exists when the second reset runs.
class PortIo : public ::testing::Test {
 protected:
  void SetUp() override {
    PIO_test_reset();
    PLAT_env_set("KROVANE_SERIAL", dir.File("out.bin").c_str());
  }
  void TearDown() override {
    PIO_test_reset();
    PLAT_env_set("KROVANE_SERIAL", nullptr);
  }
  krv_test::ScratchDir dir;
};

TEST_F(PortIo, DivisorLatchSitsBehindDlab) {
  for (unsigned short base : {0x3F8, 0x2F8, 0x3E8}) {
    _outp(base + PIO_IER, 0x05);  // interrupt enable
    // Bit 7 of 0x83 is DLAB. While it is set, the next two writes land in the latch: low byte
    // 0x34, high byte 0x12, together 0x1234.
    _outp(base + PIO_LCR, 0x83);
    _outp(base + PIO_THR, 0x34);
    _outp(base + PIO_IER, 0x12);
    EXPECT_EQ(_inp(base + PIO_THR), 0x34);
    EXPECT_EQ(_inp(base + PIO_IER), 0x12);
    _outp(base + PIO_LCR, 0x03);
    // The first value is back, so writing 0x12 at the same offset did not overwrite the interrupt
    // enable register.
    EXPECT_EQ(_inp(base + PIO_IER), 0x05);
    EXPECT_EQ(PIO_test_divisor(base), 0x1234);
    EXPECT_EQ(PIO_test_line_control(base), 0x03);
  }
  EXPECT_EQ(PIO_test_bytes_sent(), 0u);  // the latch writes sent nothing
  // An address inside a UART's range does not count as its base.
  EXPECT_EQ(PIO_test_divisor(0x3F9), -1);
}

TEST_F(PortIo, BytesGoOutInOrderUnlessTheTransmitterStalls) {
  EXPECT_EQ(_inp(0x2F8 + PIO_LSR), PIO_LSR_THRE | PIO_LSR_TEMT);
  for (int b : {'a', 'b'}) _outp(0x2F8 + PIO_THR, b);
  PIO_test_stall(true);
  EXPECT_EQ(_inp(0x2F8 + PIO_LSR), 0);
  _outp(0x2F8 + PIO_THR, 'x');  // lost
  PIO_test_stall(false);
  _outp(0x3E8 + PIO_THR, 'c');  // every UART writes to the one output
  EXPECT_EQ(PIO_test_bytes_sent(), 3u);
  PIO_test_reset();
  EXPECT_EQ(krv_test::ReadFile(dir.File("out.bin")), "abc");
}

TEST_F(PortIo, OtherPortsReadAllOnesAndIgnoreWrites) {
  // 0x3F7 and 0x400 lie just outside the eight registers 0x3F8 to 0x3FF, so they catch a range
  // check that is off by one.
  for (unsigned short port : {0x3F7, 0x400, 0x2F0, 0x378, 0x0}) {
    EXPECT_EQ(_outp(port, 0x41), 0x41);
    EXPECT_EQ(_inp(port), 0xFF) << port;
  }
  EXPECT_EQ(PIO_test_bytes_sent(), 0u);
}

TEST_F(PortIo, AnOutputThatCannotBeOpenedIsReportedAndSendsNowhere) {
  PLAT_env_set("KROVANE_SERIAL", dir.File("no/such/dir/x").c_str());
  // Capture starts after the path is set because the report is expected from the first byte
  // written.
  testing::internal::CaptureStderr();
  _outp(0x3F8 + PIO_THR, 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("KROVANE_SERIAL: cannot open"),
            std::string::npos);
  // The transmitter still shows ready, so a caller polling this bit is not left waiting.
  EXPECT_EQ(_inp(0x3F8 + PIO_LSR) & PIO_LSR_THRE, PIO_LSR_THRE);
}

}  // namespace
