/*
 * Checks CSerialPort against a pseudo-terminal instead of real hardware: the test writes and reads
 * the master side while the port opens the other side under the name COM2. The fixture publishes
 * that name in the registry store before a test body runs, so Open finds the terminal by an
 * ordinary settings string. The tests then cover parsing of settings, timeouts, waiting for a
 * character, purging and breaks. Error texts need no terminal and are tested without the fixture.
 */
#include "maundy/serial_port.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <thread>

#include "fixture.h"

using namespace std::chrono_literals;

namespace {

// COM2 on a bare pseudo-terminal whose master side the test drives.
class SerialPortTest : public maundy_test::SimulatorTest {
 protected:
  void SetUp() override {
    SimulatorTest::SetUp();
    // O_NONBLOCK makes a read with nothing pending fail at once instead of hanging the test.
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master, 0);
    // The other side cannot be opened until it has been granted and unlocked, so both calls
    // precede publishing its name.
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    ASSERT_TRUE(platform::RegistryStore::Current().SetString(platform::AppRegistryKey("Ports"), "COM2",
                                                             ::ptsname(master)));
  }
  void TearDown() override {
    port.Close();
    ::close(master);
    SimulatorTest::TearDown();
  }
  // A failed ASSERT here returns from Send alone; the calling test carries on with the failure
  // recorded.
  void Send(const std::string& bytes) { ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  int master = -1;
  CSerialPort port;
};

TEST_F(SerialPortTest, SettingsGiveTheControlBlock) {
  ASSERT_EQ(port.Open("COM2:19200,E,7,2", 1), 1) << port.GetErrorText(-1);
  EXPECT_STREQ(port.PortName(), "COM2");
  // This is a reference, so the checks after each later SetSettings see the new values without
  // fetching it again.
  const platform::SerialSettings& dcb = port.ControlBlock();
  EXPECT_EQ(dcb.baud, 19200u);
  EXPECT_EQ(dcb.parity, platform::kParityEven);
  EXPECT_EQ(dcb.dataBits, 7);
  EXPECT_EQ(dcb.stopBits, platform::kStopTwo);
  EXPECT_TRUE(dcb.parityCheck);
  EXPECT_FALSE(dcb.inX || dcb.outX || dcb.txContinueOnXoff);
  // With no handshake field given, the text reads back with CTS.
  EXPECT_STREQ(port.GetSettings(), "COM2:19200,E,7,2,CTS");

  ASSERT_EQ(port.SetSettings("COM2:9600,N,8,1,XON"), 1);
  EXPECT_TRUE(dcb.inX && dcb.outX && dcb.txContinueOnXoff);
  EXPECT_FALSE(dcb.parityCheck);
  // One stop bit reads back as 0, while two read back as 2 above, so this text is not a copy of
  // the input.
  EXPECT_STREQ(port.GetSettings(), "COM2:9600,N,8,0,XON");
  // The line itself (a pseudo-terminal keeps 8 data bits and no parity).
  platform::SerialSettings line;
  termios t{};
  ASSERT_EQ(::tcgetattr(port.GetHandle(), &t), 0);
  line = platform::SettingsFromTermios(t);
  EXPECT_TRUE(line.inX);
  // Otherwise input would be echoed to the master, held until a line end, or turned into signals.
  EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG), 0u);

  ASSERT_EQ(port.SetSettings("COM2 4800 o 8 1.5"), 1);
  EXPECT_EQ(dcb.stopBits, platform::kStopOneHalf);
  EXPECT_EQ(dcb.parity, platform::kParityOdd);
  EXPECT_EQ(port.SetSettings("COM2:9600,N,8,1,XON,7"), 0);  // seven fields
  EXPECT_EQ(port.GetError(), SERIAL_ERROR_SETTINGS);
}

TEST_F(SerialPortTest, InvalidSettingsRefuseTheOpen) {
  EXPECT_EQ(port.Open("COM2:9600,N,8,3", 1), 0);
  EXPECT_EQ(port.GetError(), SERIAL_ERROR_SETTINGS);
  EXPECT_EQ(port.GetHandle(), -1);
  EXPECT_EQ(port.Open("COM2:9600,Q,8,1", 1), 0);
  EXPECT_EQ(port.Open("COM12345:9600", 1), 0);  // longer than 7 characters
  EXPECT_EQ(port.Open("LPT1:9600", 1), 0);
  EXPECT_EQ(port.Close(), 0);
}

TEST_F(SerialPortTest, ReadsTimeOutWithTheirOwnError) {
  ASSERT_EQ(port.Open("COM2:9600,N,8,1", 1), 1);
  char c = 0;
  EXPECT_EQ(maundy_test::Within(1s, [&] { return port.ReadChar(&c, 0.1); }), 0);
  EXPECT_EQ(port.GetError(), SERIAL_ERROR_TIMEOUT);
  Send("Z");
  EXPECT_EQ(port.ReadChar(&c, 0.5), 1);
  EXPECT_EQ(c, 'Z');
  EXPECT_EQ(port.WriteString("O*C\r", 1), 1);
  char got[8] = {};
  // Gives the bytes time to cross, since the master read does not wait.
  usleep(20000);
  // Four bytes means the carriage return arrived without an added line feed.
  EXPECT_EQ(::read(master, got, sizeof got), 4);
}

TEST_F(SerialPortTest, WaitForCharDropsOtherCharacters) {
  ASSERT_EQ(port.Open("COM2:9600,N,8,1", 1), 1);
  Send("abc");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(port.WaitForChar('*', 0.3), 0);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 290ms);
  EXPECT_LT(took, 1500ms);
  char c = 0;
  EXPECT_EQ(port.ReadChar(&c, 0.05), 0);  // the others were consumed
  Send("xy*z");
  EXPECT_EQ(port.WaitForChar('*', 1), 1);
  // The wait took x, y and the star itself, leaving z as the next character.
  EXPECT_EQ(port.ReadChar(&c, 0.2), 1);
  EXPECT_EQ(c, 'z');
}

// The wait has one deadline: a character that comes late in it, and is not
// the one waited for, does not start a new wait.
TEST_F(SerialPortTest, WaitForCharEndsAtItsDeadline) {
  ASSERT_EQ(port.Open("COM2:9600,N,8,1", 1), 1);
  // The x lands about 200 ms in. One deadline ends the wait near 300 ms; a restarted one would
  // last until about 500 ms and break the 450 ms limit.
  std::thread late([&] {
    std::this_thread::sleep_for(200ms);
    Send("x");
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(port.WaitForChar('*', 0.3), 0);
  const auto took = std::chrono::steady_clock::now() - start;
  late.join();
  EXPECT_GE(took, 300ms);
  EXPECT_LT(took, 450ms);
}

TEST_F(SerialPortTest, PurgeAndBreak) {
  ASSERT_EQ(port.Open("COM2:9600,N,8,1", 1), 1);
  Send("stale");
  // Lets the bytes arrive first, so that the purge has something to discard.
  usleep(20000);
  EXPECT_EQ(port.Purge(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR), 1);
  char c = 0;
  EXPECT_EQ(port.ReadChar(&c, 0.05), 0);
  std::vector<bool> breaks;
  port.SetBreakObserver([&](bool on) { breaks.push_back(on); });
  EXPECT_EQ(port.SetBreak(1), 1);
  EXPECT_EQ(port.SetBreak(0), 1);
  EXPECT_EQ(breaks, (std::vector<bool>{true, false}));
}

TEST(SerialPortErrors, Texts) {
  CSerialPort port;
  EXPECT_STREQ(port.GetErrorText(SERIAL_ERROR_TIMEOUT), "COM port timeout.");
  EXPECT_STREQ(port.GetErrorText(SERIAL_ERROR_SETTINGS), "Invalid DCB settings.");
  EXPECT_STREQ(port.GetErrorText(5), "General COM error 5, see your Windows manual.");
  port.SetError(1001);
  // An argument of -1 selects the stored error, here the one just set.
  EXPECT_STREQ(port.GetErrorText(-1), "COM port timeout.");
}

}  // namespace
