/*
 * Tests the serial port code with and without a device. The settings tests are pure conversions: a
 * port string is parsed, turned into terminal flags and read back. The PtyTest cases open a
 * SerialLine on the slave side of a pseudo-terminal and act as the remote end through the master,
 * so bytes written on one side must come out of the other. Its time-out tests rely on the master
 * staying silent or unread.
 */
#include "platform/serial.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

#include "platform/registry.h"
#include "suite_testing/scoped_env.h"
#include "temp_dir.h"

using namespace std::chrono_literals;

namespace {

// One row of the table below. Rows with ok false leave the other fields at zero, since the loop
// moves on before reading them.
struct PortCase {
  const char* text;
  bool ok;
  std::uint32_t baud;
  std::uint8_t parity, dataBits, stopBits;
  bool xon;
  tcflag_t cflagSet;    // bits that must be set in c_cflag
  // Mark and space parity both set PARENB and CMSPAR and differ only in PARODD, so the M row wants
  // it set and the S row wants it clear.
  tcflag_t cflagClear;  // bits that must be clear
};

TEST(SerialSettings, PortStringsAndTheTerminalSettingsTheyGive) {
  const PortCase cases[] = {
      {"COM1;9600;N;8;1;XON", true, 9600, platform::kParityNone, 8, platform::kStopOne, true, CS8, PARENB | CSTOPB},
      {"COM2;19200;E;7;2", true, 19200, platform::kParityEven, 7, platform::kStopTwo, false, CS7 | PARENB | CSTOPB,
       PARODD | CMSPAR},
      {"COM3;4800;o;8;1", true, 4800, platform::kParityOdd, 8, platform::kStopOne, false, CS8 | PARENB | PARODD,
       CSTOPB | CMSPAR},
      {"COM4;2400;M;7;1", true, 2400, platform::kParityMark, 7, platform::kStopOne, false,
       CS7 | PARENB | PARODD | CMSPAR, CSTOPB},
      {"COM1;1200;S;5;1.5", true, 1200, platform::kParitySpace, 5, platform::kStopOneHalf, false,
       CS5 | PARENB | CMSPAR | CSTOPB, PARODD},
      {"COM1;115200;N;6", true, 115200, platform::kParityNone, 6, platform::kStopOne, false, CS6, PARENB},
      {"COM1", true, 9600, platform::kParityNone, 8, platform::kStopOne, false, CS8, PARENB},
      {"COM1;9601;N;8;1", false, 0, 0, 0, 0, false, 0, 0},     // no such baud rate
      {"COM1;9600;X;8;1", false, 0, 0, 0, 0, false, 0, 0},     // no such parity
      {"COM1;9600;N;9;1", false, 0, 0, 0, 0, false, 0, 0},     // data bits
      {"COM1;9600;N;8;3", false, 0, 0, 0, 0, false, 0, 0},     // stop bits
      {"COM1;9600;N;8;1;RTS", false, 0, 0, 0, 0, false, 0, 0}, // unknown flow control
      {"COM1;9600;N;8;1;XON;7", false, 0, 0, 0, 0, false, 0, 0},
      {";9600", false, 0, 0, 0, 0, false, 0, 0},
  };
  for (const PortCase& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = platform::ParsePortString(c.text);
    // An ASSERT ends the whole test, so the optional is dereferenced further down only when it
    // holds a value.
    ASSERT_EQ(parsed.has_value(), c.ok);
    if (!c.ok) continue;
    const platform::SerialSettings& s = parsed->settings;
    EXPECT_EQ(s.baud, c.baud);
    EXPECT_EQ(s.parity, c.parity);
    EXPECT_EQ(s.dataBits, c.dataBits);
    EXPECT_EQ(s.stopBits, c.stopBits);
    EXPECT_EQ(s.inX, c.xon);
    EXPECT_EQ(s.outX, c.xon);
    EXPECT_EQ(s.parityCheck, c.parity != platform::kParityNone);
    termios t{};
    ASSERT_TRUE(platform::MakeTermios(s, t));
    // CSIZE is a field, not a flag, so the mask takes in all of it. CS8 contains the bits of CS7;
    // testing only the wanted bits would let a row asking for 7 data bits pass with 8.
    EXPECT_EQ(t.c_cflag & (c.cflagSet | CSIZE), c.cflagSet);
    EXPECT_EQ(t.c_cflag & c.cflagClear, 0u);
    EXPECT_TRUE(t.c_cflag & CREAD);
    EXPECT_TRUE(t.c_cflag & CLOCAL);
    EXPECT_EQ((t.c_iflag & IXON) != 0, c.xon);
    EXPECT_EQ((t.c_iflag & IXOFF) != 0, c.xon);
    EXPECT_EQ((t.c_iflag & INPCK) != 0, s.parityCheck);
    // Raw: no echo, no line editing, no signals, no CR/NL translation either way.
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(cfgetospeed(&t), cfgetispeed(&t));
    // Stop bits are not compared on the way back: 1.5 and 2 both become CSTOPB in the rows above,
    // so the flag cannot tell them apart.
    const platform::SerialSettings back = platform::SettingsFromTermios(t);
    EXPECT_EQ(back.baud, s.baud);
    EXPECT_EQ(back.parity, s.parity);
    EXPECT_EQ(back.dataBits, s.dataBits);
  }
  EXPECT_EQ(platform::FormatPortString(*platform::ParsePortString("COM2;19200;E;7;2;XON")), "COM2;19200;E;7;2;XON");
}

TEST(SerialSettings, CodesOfParityAndStopBits) {
  EXPECT_EQ(platform::ParityCode('e'), platform::kParityEven);
  EXPECT_EQ(platform::ParityCode('Q'), platform::kInvalidCode);
  EXPECT_EQ(platform::ParityLetter(4), 'S');
  // A code without a letter gives a blank.
  EXPECT_EQ(platform::ParityLetter(9), ' ');
  EXPECT_EQ(platform::StopBitsCode(1.0), platform::kStopOne);
  EXPECT_EQ(platform::StopBitsCode(1.5), platform::kStopOneHalf);
  EXPECT_EQ(platform::StopBitsCode(2.0), platform::kStopTwo);
  EXPECT_EQ(platform::StopBitsCode(3.0), platform::kInvalidCode);
  // Values between the known ones are refused, not rounded: 1.2 does not become one stop bit.
  EXPECT_EQ(platform::StopBitsCode(1.2), platform::kInvalidCode);
  platform::SerialSettings bad;
  bad.stopBits = platform::kInvalidCode;
  termios t{};
  EXPECT_FALSE(platform::MakeTermios(bad, t));
}

TEST(SerialSettings, PortNamesMapToDevicesThroughTheRegistry) {
  platform_test::TempDir dir;
  // Points the registry at a file in the fresh folder, so no existing port entry affects the
  // results. Declared after dir, it is destroyed first, while the folder still exists.
  suite_testing::ScopedEnv env("FENWRAY_REGISTRY", dir.File("registry"));
  // Without an entry the device number is one less than the port number, so COM4 gives ttyS3. COM5
  // has no such default and gives an empty path.
  EXPECT_EQ(platform::PortDevicePath("COM1"), "/dev/ttyS0");
  EXPECT_EQ(platform::PortDevicePath("com4"), "/dev/ttyS3");
  EXPECT_EQ(platform::PortDevicePath("COM5"), "");
  EXPECT_EQ(platform::PortDevicePath("LPT1"), "");
  // An entry under Ports takes precedence over the built-in name, which for COM2 would be
  // /dev/ttyS1.
  ASSERT_TRUE(platform::RegistryStore::Current().SetString(platform::AppRegistryKey("Ports"), "COM2", "/dev/ttyUSB0"));
  EXPECT_EQ(platform::PortDevicePath("COM2"), "/dev/ttyUSB0");
}

// A pseudo-terminal pair: the line under test opens the slave.
class PtyTest : public ::testing::Test {
 protected:
  // The slave can be opened only after grantpt and unlockpt. A failed ASSERT here makes the
  // framework skip the test body, but TearDown still runs.
  void SetUp() override {
    // O_NONBLOCK makes a read of an empty master fail at once instead of hanging the test.
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    slave = ::ptsname(master);
    ASSERT_TRUE(line.Open(slave, true)) << line.LastErrno();
  }
  void TearDown() override { ::close(master); }
  int master = -1;
  std::string slave;
  platform::SerialLine line;
};

TEST_F(PtyTest, OpensInRawModeExclusively) {
  termios t{};
  ASSERT_EQ(::tcgetattr(line.Handle(), &t), 0);
  EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG), 0u);
  EXPECT_EQ(t.c_iflag & ICRNL, 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  int exclusive = 0;
  ASSERT_EQ(::ioctl(line.Handle(), TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1);
  EXPECT_EQ(::fcntl(line.Handle(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);

  auto settings = platform::ParsePortString("COM1;9600;N;8;1;XON")->settings;
  ASSERT_TRUE(line.Apply(settings));
  platform::SerialSettings back;
  ASSERT_TRUE(line.GetSettings(back));
  EXPECT_TRUE(back.inX);
  EXPECT_TRUE(back.outX);
  EXPECT_EQ(back.baud, 9600u);
}

TEST_F(PtyTest, BytesPassUntranslatedBothWays) {
  // Carriage return, newline, the usual interrupt and suspend characters and a byte with the high
  // bit set: a terminal not in raw mode would translate or act on some of them.
  const char out[] = "A\r\n\x03\x1a\xe4";
  ASSERT_EQ(line.Write(out, 6, 500ms), 6u);
  char got[16] = {};
  // The master does not block, so the bytes need a moment to arrive before the single read that
  // expects all six.
  usleep(20000);
  ASSERT_EQ(::read(master, got, sizeof got), 6);
  EXPECT_EQ(std::string(got, 6), std::string(out, 6));
  // The explicit length carries the zero byte, which would otherwise end the string. 0x11 is the
  // XON character and must arrive as data while flow control is off.
  ASSERT_EQ(::write(master, "\r\x7f\x00\x11", 4), 4);
  char in[4] = {};
  ASSERT_EQ(line.Read(in, 4, 500ms), 4u);
  EXPECT_EQ(std::string(in, 4), std::string("\r\x7f\x00\x11", 4));
}

TEST_F(PtyTest, ReadsEndWhenTheTimeRunsOut) {
  char c = 0;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(line.Read(&c, 1, 150ms), 0u);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 140ms);
  EXPECT_LT(took, 2s);
  ASSERT_EQ(::write(master, "xy", 2), 2);
  char two[3] = {};
  // Two of three bytes are there, so the read waits out its time and returns what it has.
  EXPECT_EQ(line.Read(two, 3, 100ms), 2u);  // fewer than asked
  EXPECT_EQ(line.Read(&c, 1, 0ms), 0u);
}

// A read or write that times out never ends before its time-out, whatever
// fraction of a millisecond is left when the line's wait comes back.
TEST_F(PtyTest, TransfersNeverEndBeforeTheirTimeOut) {
  for (const auto timeout : {1ms, 2ms, 3ms, 7ms, 20ms}) {
    for (int i = 0; i < 10; ++i) {
      char c = 0;
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(line.Read(&c, 1, timeout), 0u);
      EXPECT_GE(std::chrono::steady_clock::now() - start, timeout) << timeout.count() << " ms";
    }
  }
  // Writes block once the other side has stopped reading.
  const std::vector<char> block(1 << 20, 'w');
  // Nobody reads the master, so 1 MiB overfills the terminal's buffers and the write comes back
  // short. From then on even the single byte below cannot be sent.
  const std::size_t filled = line.Write(block.data(), block.size(), 50ms);
  ASSERT_LT(filled, block.size());
  for (const auto timeout : {1ms, 3ms, 20ms}) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(line.Write(block.data(), 1, timeout), 0u);
    EXPECT_GE(std::chrono::steady_clock::now() - start, timeout) << timeout.count() << " ms";
  }
}

TEST_F(PtyTest, PurgeDropsWhatWasNotRead) {
  ASSERT_EQ(::write(master, "stale", 5), 5);
  // Lets the bytes reach the slave's input queue first; any arriving after the purge would survive
  // it.
  usleep(20000);
  ASSERT_TRUE(line.Purge(true, true));
  char c = 0;
  EXPECT_EQ(line.Read(&c, 1, 50ms), 0u);
}

TEST_F(PtyTest, BreakGoesThroughTheObserver) {
  std::vector<bool> seen;
  // A pseudo-terminal has no wire on which a break would show, so the observer's calls are the
  // evidence, in order.
  line.SetBreakObserver([&](bool on) { seen.push_back(on); });
  EXPECT_TRUE(line.SetBreak(true));
  EXPECT_TRUE(line.SetBreak(false));
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  line.Close();
  EXPECT_FALSE(line.SetBreak(true));
}

TEST(SerialLine, RefusesWhatIsNotATerminal) {
  platform::SerialLine line;
  EXPECT_FALSE(line.Open("/nonexistent/tty", true));
  EXPECT_EQ(line.LastErrno(), ENOENT);
  // /dev/null exists and can be opened, so this refusal has to come from its not being a terminal,
  // and the line must not stay open afterwards.
  EXPECT_FALSE(line.Open("/dev/null", true));
  EXPECT_FALSE(line.IsOpen());
}

}  // namespace
