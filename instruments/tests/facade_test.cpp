// The instrument facade against the simulator, with the sheet answered by
// a scripted presenter.
#include <gtest/gtest.h>

#include <algorithm>

#include "fixture.h"
#include "maundy/facade.h"
#include "maundy/vel_settings.h"
#include "platform/escape.h"

using maundy_test::ReadFile;
using maundy_test::WriteFile;

namespace {

// Counts how often the sheet was presented. It is a global because the presenters are plain
// functions without state; SetUp returns it to 0 for each test.
int g_shown = 0;

// OK as the user presses it: the sheet stores its pages.
int PressOk(CVelSettings& sheet) {
  ++g_shown;
  return sheet.OnOK() ? VEL_IDOK : VEL_IDCANCEL;
}
// OK that leaves the profile as the test set it.
int AnswerOk(CVelSettings&) {
  ++g_shown;
  return VEL_IDOK;
}
int PressCancel(CVelSettings&) {
  ++g_shown;
  return VEL_IDCANCEL;
}

// Opens the facade's protected driver to the tests. The pointer is borrowed: it is null before a
// driver exists and dangles once Close has destroyed the driver.
class TestMaundy : public CMaundy {
 public:
  CInstrDriver* Driver() const { return m_driver.get(); }
};

class Facade : public maundy_test::SimulatorTest {
 protected:
  void SetUp() override {
    SimulatorTest::SetUp();
    g_shown = 0;
    CVelSettings::SetPresenter(&PressOk);
  }
  void TearDown() override {
    // The presenter is static and would otherwise outlive the test.
    CVelSettings::SetPresenter(nullptr);
    SimulatorTest::TearDown();
  }
  static std::ptrdiff_t IndexOf(const std::vector<std::string>& commands, const std::string& command) {
    const auto it = std::find(commands.begin(), commands.end(), command);
    // -1 marks a command that was not sent, so a check for >= 0 has to come before positions are
    // compared.
    return it == commands.end() ? -1 : it - commands.begin();
  }
  // The wait cursor was shown and is gone again.
  void ExpectWaitCursorReleased(int shown = 1) {
    // `shown` counts the times the cursor was switched on, while `depth` is on minus off and must
    // be back at 0.
    EXPECT_EQ(sink.shown, shown);
    EXPECT_EQ(sink.depth, 0);
  }
};

TEST_F(Facade, OpensOnCom1AndForwardsEveryFileOperation) {
  sim.PutFile("SURVEY1.job", "5=1\r\n");
  sim.PutFile("ROAD.are", "1=A\r\n");
  TestMaundy instrument;
  EXPECT_EQ(instrument.GetInstrName(), "");
  EXPECT_EQ(instrument.GetImageList(), nullptr);
  // Open returns the number of the COM port it opened, here 1, or -1 when it opened none.
  ASSERT_EQ(instrument.Open(), 1) << ::testing::PrintToString(Shown());
  EXPECT_EQ(g_shown, 1);
  ExpectWaitCursorReleased();
  EXPECT_EQ(instrument.GetInstrName(), "VKRA10");
  ASSERT_NE(instrument.Driver(), nullptr);
  // Nothing stored: COM1, 9600, N, 8, 1 with XON/XOFF.
  const platform::SerialSettings& dcb = instrument.Driver()->Port().ControlBlock();
  EXPECT_EQ(dcb.baud, 9600u);
  EXPECT_EQ(dcb.parity, platform::kParityNone);
  EXPECT_EQ(dcb.dataBits, 8);
  EXPECT_EQ(dcb.stopBits, platform::kStopOne);
  EXPECT_TRUE(dcb.inX);
  EXPECT_STREQ(instrument.Driver()->Port().PortName(), "COM1");

  // The old entry shows that GetFileList replaces the contents of the vector and doesn't append to
  // them.
  std::vector<std::string> list{"stale"};
  ASSERT_EQ(instrument.GetFileList(list), 1);
  EXPECT_EQ(std::count(list.begin(), list.end(), "SURVEY1.job"), 1);
  EXPECT_EQ(std::count(list.begin(), list.end(), "stale"), 0);

  // Mode 0 asks for a listed file, mode 1 for a name that may be written. The facade answers 1 or
  // 0, unlike the drivers, whose own check gives 0 for a good name.
  EXPECT_EQ(instrument.IsValidFilename(0, "SURVEY1.JOB"), 1);  // NAME.job
  EXPECT_EQ(instrument.IsValidFilename(0, "NOPE.job"), 0);    // not listed
  EXPECT_EQ(instrument.IsValidFilename(1, "NEW.are"), 1);

  ASSERT_EQ(instrument.ReadFile(Path("survey.job"), "SURVEY1.job"), 1);
  EXPECT_EQ(ReadFile(Path("survey.job")), "5=1\r\n");

  WriteFile(Path("up.job"), "5=2\r\n");
  // Opening has already sent commands; only those after this count belong to the write.
  const auto before = sim.Commands().size();
  ASSERT_EQ(instrument.WriteFile(Path("up.job"), "survey1.Job"), 1);
  const std::vector<std::string> all = sim.Commands();
  const std::vector<std::string> sent(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  const auto del = IndexOf(sent, "KM=SURVEY1");
  const auto write = IndexOf(sent, "LM=SURVEY1");
  ASSERT_GE(del, 0) << ::testing::PrintToString(sent);
  // The listed file has to be deleted before its successor is sent. Both commands carry the name
  // in capitals although "survey1.Job" was asked for.
  EXPECT_GT(write, del) << ::testing::PrintToString(sent);
  EXPECT_EQ(sim.File("SURVEY1.job"), "5=2\r\n");

  ASSERT_EQ(instrument.DeleteFile("ROAD.are"), 1);
  EXPECT_FALSE(sim.File("ROAD.are"));
  EXPECT_TRUE(Shown().empty());

  EXPECT_EQ(instrument.Close(), 1);
  EXPECT_EQ(instrument.Driver(), nullptr);
  EXPECT_EQ(instrument.Close(), 0);
}

TEST_F(Facade, WriteFileDeletesOnlyAListedAreaOrJobFile) {
  TestMaundy instrument;
  ASSERT_EQ(instrument.Open(), 1);
  WriteFile(Path("new.are"), "1=A\r\n");
  const auto before = sim.Commands().size();
  ASSERT_EQ(instrument.WriteFile(Path("new.are"), "road.x.ARE"), 1);
  // Delete commands start with 'K'. "road.x.ARE" isn't in the listing, so none may be sent, and
  // the name's inner dot survives.
  for (std::size_t i = before; i < sim.Commands().size(); ++i) EXPECT_NE(sim.Commands()[i][0], 'K');
  EXPECT_EQ(sim.File("ROAD.X.ARE"), "1=A\r\n");
}

// A write over a listed file deletes it first: when the upload then fails, the facade tells
// whether the instrument is left without it (the deletion answered), may be (unanswered), or
// was never touched.
TEST_F(Facade, AFailedWriteTellsWhetherTheOldFileWentFirst) {
  struct Case {
    const char *what;
    const char *name;
    maundy_testing::SimulatorFaults faults;
    int written;
    int lost;
    bool oldKept;
  } cases[] = {
      {"the line stops mid-upload", "ROAD.are", {.quietAfter = 4}, 0, 1, false},
      {"nothing is answered", "ROAD.are", {.silent = true}, 0, 2, false},
      {"a new file", "NEW.are", {.silent = true}, 0, 0, true},
      {"the write works", "ROAD.are", {}, 1, 0, false},
  };
  WriteFile(Path("up.are"), "5=NEW POINT\r\n4=A LINE OF SOME LENGTH\r\n");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    sim.SetFaults({});
    sim.Clear();
    sim.PutFile("ROAD.are", "5=OLD\r\n");
    TestMaundy instrument;
    ASSERT_EQ(instrument.Open(), 1);
    // Shortened after Open, which creates the driver. The faults follow later still, because the
    // opening itself must succeed.
    instrument.Driver()->SetTimeOut(0.3);
    instrument.Driver()->SetDeleteWait(0.3);
    sim.SetFaults(c.faults);
    EXPECT_EQ(instrument.WriteFile(Path("up.are"), c.name), c.written);
    EXPECT_EQ(instrument.GetLostOnWrite(), c.lost);
    // In the silent case the simulator carries out the deletion without answering, so the file is
    // gone although the facade can only report 2, "may be".
    EXPECT_EQ(sim.File("ROAD.are").has_value(), c.oldKept || c.written);
    sim.SetFaults({});
    instrument.Close();
    sink.Clear();
  }
}

TEST_F(Facade, APortThatWillNotCloseKeepsTheDriver) {
  TestMaundy instrument;
  ASSERT_EQ(instrument.Open(), 1);
  // Closes the port without the facade knowing, so that the facade's own attempt fails.
  ASSERT_EQ(instrument.Driver()->ClosePort(), 1);
  EXPECT_EQ(instrument.Close(), 0);
  EXPECT_EQ(Shown(), Only(IDS_CLOSE_PORT_FAILED));
  EXPECT_NE(instrument.Driver(), nullptr);
}

TEST_F(Facade, CancelCreatesNoDriver) {
  CVelSettings::SetPresenter(&PressCancel);
  TestMaundy instrument;
  EXPECT_EQ(instrument.Open(), -1);
  EXPECT_EQ(g_shown, 1);
  EXPECT_EQ(instrument.Driver(), nullptr);
  // Nothing may go out on the line before the sheet has been answered with OK.
  EXPECT_TRUE(sim.Received().empty());
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(sink.depth, 0);
  // Without a window to show the sheet in, opening is cancelled too.
  CVelSettings::SetPresenter(nullptr);
  EXPECT_EQ(instrument.Open(), -1);
  EXPECT_EQ(instrument.Driver(), nullptr);
}

TEST_F(Facade, StoredLineSettingsOpenThatPort) {
  ASSERT_TRUE(sim.MapPort(3));
  // The fields are port, baud, parity, data bits and stop bits. The last one is left empty, which
  // turns XON/XOFF off, whereas a profile with nothing stored turns it on.
  ASSERT_TRUE(platform::WriteAppProfileString("QBInstrSettings\\Velmora A10", "CommSettingString", "COM3;4800;E;7;2;"));
  TestMaundy instrument;
  ASSERT_EQ(instrument.Open(), 3) << ::testing::PrintToString(Shown());
  ExpectWaitCursorReleased();
  // Checked on the port's settings: the pseudo-terminal itself keeps 8N.
  const platform::SerialSettings& dcb = instrument.Driver()->Port().ControlBlock();
  EXPECT_STREQ(instrument.Driver()->Port().PortName(), "COM3");
  EXPECT_EQ(dcb.baud, 4800u);
  EXPECT_EQ(dcb.parity, platform::kParityEven);
  EXPECT_EQ(dcb.dataBits, 7);
  EXPECT_EQ(dcb.stopBits, platform::kStopTwo);
  EXPECT_FALSE(dcb.inX);
  EXPECT_FALSE(dcb.outX);
}

TEST_F(Facade, APortThatCannotBeOpenedIsOneBox) {
  // Points COM1 at a path that doesn't exist, so the failure comes from opening the device and not
  // from a missing entry.
  ASSERT_TRUE(platform::RegistryStore::Current().SetString(platform::AppRegistryKey("Ports"), "COM1",
                                                           Path("no-such-device")));
  TestMaundy instrument;
  EXPECT_EQ(instrument.Open(), -1);
  EXPECT_EQ(Shown(), Only(IDS_OPEN_PORT_FAILED));
  EXPECT_EQ(sink.Boxes()[0].icon, platform::MessageIcon::Information);
  ExpectWaitCursorReleased();
  EXPECT_TRUE(sim.Received().empty());
}

TEST_F(Facade, ASilentInstrumentIsTriedTwiceAndThePortClosedAgain) {
  // Set in the profile because Open creates the driver and uses it before the test can reach it.
  ASSERT_TRUE(platform::WriteAppProfileInt("QBInstrSettings\\Velmora A10", "TimeOut", 1));
  maundy_testing::SimulatorFaults faults;
  faults.silent = true;
  sim.SetFaults(faults);
  TestMaundy instrument;
  EXPECT_EQ(instrument.Open(), -1);
  EXPECT_EQ(Shown(), Only(IDS_CONNECT_FAILED));
  EXPECT_EQ(std::string(MaundyString(IDS_CONNECT_FAILED)),
            "Communication with the instrument failed.\nPlease check the connection and power.\n\nYou may also need to "
            "set the communication\nparameters and EOT char expected by the\ninstrument by using functions 78 and 79.");
  ExpectWaitCursorReleased();
  ASSERT_NE(instrument.Driver(), nullptr);
  // The driver stays after a failed connection, but its port must be closed: -1 is the handle of
  // no open port.
  EXPECT_EQ(instrument.Driver()->Port().GetHandle(), -1);
  EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"", ""}));  // two wake-ups
}

TEST_F(Facade, EscDuringTheFirstListingStopsTheOpening) {
  for (const char* name : {"A.are", "B.are", "C.are"}) sim.PutFile(name, "1=x\r\n");
  // The wake-up is answered and Esc comes at the first poll, so the listing is requested once and,
  // unlike after silence, no second attempt follows.
  platform::ScriptedEscapePoll poll({1});
  const platform::ScopedEscapePoll installed(poll);
  TestMaundy instrument;
  EXPECT_EQ(instrument.Open(), -1);
  EXPECT_TRUE(Shown().empty());
  ExpectWaitCursorReleased();
  EXPECT_EQ(instrument.Driver()->Port().GetHandle(), -1);
  EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"", "O*C"}));
}

// Rows 0 to 2 have the main driver; an index outside the table opens
// nothing. Rows 3 to 8 open through their own drivers (model driver tests).
TEST_F(Facade, ModelTable) {
  // PressOk would let the sheet store its pages over the index written below.
  CVelSettings::SetPresenter(&AnswerOk);
  struct Case {
    int index;
    const char* shortName;
    bool opens;
  };
  const Case cases[] = {
      {1, "VKRA20", true}, {2, "VKRA30", true}, {9, "", false}, {-1, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    ASSERT_TRUE(platform::WriteAppProfileInt("QBInstrSettings", "LastDeviceIndex", c.index));
    sink.Clear();
    // The simulator lives through all cases, so a refused index is checked against the byte count
    // from before its own opening.
    const auto before = sim.Received().size();
    TestMaundy instrument;
    EXPECT_EQ(instrument.Open(), c.opens ? 1 : -1);
    EXPECT_EQ(instrument.GetInstrName(), c.shortName);
    EXPECT_EQ(instrument.Driver() != nullptr, c.opens);
    if (c.opens) {
      EXPECT_TRUE(Shown().empty());
      EXPECT_EQ(instrument.Close(), 1);
    } else {
      EXPECT_EQ(Shown(), Only(IDS_OPEN_PORT_FAILED));
      EXPECT_EQ(sim.Received().size(), before);
    }
  }
}

}  // namespace
