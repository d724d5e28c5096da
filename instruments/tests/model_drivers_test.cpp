// The drivers of models 3 to 8 against the simulator taught each model.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "fixture.h"
#include "maundy/facade.h"
#include "maundy/model_drivers.h"
#include "maundy/vel_settings.h"
#include "platform/clock.h"

using namespace std::chrono_literals;
using maundy_test::ReadFile;
using maundy_test::Within;
using maundy_test::WriteFile;

namespace {

// The position is the model number. The same texts name the models' profile sections, so order and
// spelling matter to the tests' settings.
const char* const kModelNames[] = {"Velmora A10",      "Velmora A20", "Velmora A30", "Velmora A40", "Velmora A30(old)",
                                   "Card Reader",      "Tessary B20", "Tessary B25", "Tessary B30"};

// Models 7 and 8 share a driver class. Models 0 to 2 have no entry here and give null, so callers
// must stay within 3 to 8.
std::unique_ptr<CInstrDriver> NewDriver(int model) {
  switch (model) {
    case 3: return std::make_unique<CStationA40Driver>();
    case 4: return std::make_unique<COldStationDriver>();
    case 5: return std::make_unique<CCardReaderDriver>();
    case 6: return std::make_unique<CCollectorB20Driver>();
    case 7:
    case 8: return std::make_unique<CCollectorDriver>();
    default: return nullptr;
  }
}

// Real time, except that sleeping passes at once: the card reader's break
// costs nothing while every wait on the line still runs its course.
class SkippingClock : public platform::Clock {
 public:
  TimePoint Now() override {
    // Real time plus all that was "slept". After Sleep(3400 ms), which returns at once, the next
    // Now is 3.4 s further on. The lock keeps the sum whole when two threads use the clock.
    const std::lock_guard lock(mutex_);
    return std::chrono::steady_clock::now() + skipped_;
  }
  void Sleep(std::chrono::milliseconds d) override {
    const std::lock_guard lock(mutex_);
    skipped_ += d;
  }

 private:
  std::mutex mutex_;
  std::chrono::milliseconds skipped_{0};
};

// Appends "0.uds" to "19.uds" to `head`, the twenty sequence files that a listing shows whether or
// not the instrument holds them.
std::vector<std::string> Sequences(std::vector<std::string> head) {
  for (int i = 0; i < 20; ++i) head.push_back(std::to_string(i) + ".uds");
  return head;
}

class Models : public maundy_test::SimulatorTest {
 protected:
  void TearDown() override {
    // The driver has to go before the base class removes the folder with its registry file.
    model.reset();
    SimulatorTest::TearDown();
  }

  static std::string Section(int index) { return std::string("QBInstrSettings\\") + kModelNames[index]; }
  // Writes both values because they serve different readers: a driver finds its settings section
  // by the name, the facade picks the model by the index.
  static void Choose(int index) {
    ASSERT_TRUE(platform::WriteAppProfileString("QBInstrSettings", "LastDeviceName", kModelNames[index]));
    ASSERT_TRUE(platform::WriteAppProfileInt("QBInstrSettings", "LastDeviceIndex", index));
  }
  // Each name is ended by ";", the last one too: "ROAD.are;SURVEY.job;" holds two.
  static void SetTyped(int index, const char* names) {
    ASSERT_TRUE(platform::WriteAppProfileString(Section(index), "InstrFileNames", names));
  }
  static std::string Typed(int index) { return platform::GetAppProfileString(Section(index), "InstrFileNames"); }

  // The driver of `index` on COM1 with short time-outs, the simulator
  // answering as that model; connected unless told otherwise.
  template <class D>
  D& Make(int index, bool connect = true) {
    // The simulator and the profile are set before the driver is created, since its constructor
    // reads the chosen model's settings.
    sim.SetModel(index);
    Choose(index);
    auto d = std::make_unique<D>();
    d->SetTimeOut(0.25);
    d->SetDeleteWait(0.25);
    EXPECT_EQ(d->OpenPort("COM1:9600,N,8,1"), 1) << d->Port().GetErrorText(-1);
    D& ref = *d;
    // Destroys the driver of an earlier Make, so references from that call are no longer valid.
    // The new driver has already opened its port by then.
    model = std::move(d);
    if (connect) {
      EXPECT_EQ(ref.Connect(), 1);
    }
    sink.Clear();
    // Beeps made while connecting are dropped here. A test that counts them passes false and
    // connects by itself.
    sink.tones.clear();
    return ref;
  }

  std::vector<std::string> Listed() const {
    std::vector<std::string> list;
    model->CopyFileList(list);
    return list;
  }
  // The simulator's copy of `name` once it has come (a collector's upload
  // is not answered, so the test may be ahead of the simulator).
  std::optional<std::string> Arrived(const std::string& name, const std::string& contents) const {
    // Measured on the steady clock and not on the installed one, where sleeping would use up the
    // two seconds at once. After that the caller gets whatever is there, so a failed comparison
    // shows the actual contents.
    const auto until = std::chrono::steady_clock::now() + 2s;
    while (sim.File(name) != contents && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
    return sim.File(name);
  }
  // The commands received once there are `n` of them (or after 2 s).
  std::vector<std::string> CommandsOnceThere(std::size_t n) const {
    const auto until = std::chrono::steady_clock::now() + 2s;
    while (sim.Commands().size() < n && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
    return sim.Commands();
  }
  // `n` times the tone that ends a successful action: 2000 Hz for 150 ms.
  std::vector<std::pair<int, int>> DoneBeeps(std::size_t n) const { return std::vector<std::pair<int, int>>(n, {2000, 150}); }

  SkippingClock clock;
  platform::ScopedClock installedClock{clock};
  std::unique_ptr<CInstrDriver> model;
};

// ---- the simulator ----

TEST_F(Models, SimulatorWakesListsAndAnswersAsEachModel) {
  sim.PutFile("ROAD.are", "1=A\r\n");
  // An empty string means that the model must stay silent on that command.
  struct Case {
    int model;
    std::string wake;     // answer to CR NUL
    std::string listing;  // answer to O*C
    std::string memory;   // answer to M
    std::string off;      // answer to OF=0
  };
  const Case cases[] = {
      {0, "30\r\n>", "15=ROAD\r\n>", "M 123456>", ""}, {3, "30\r\n>", "15=ROAD\r\n>", "M 123456>", ""},
      {4, "30\r\n>", "", "", ""},                       {5, "30.5AB>", "15=ROAD\r\n>", "M 123456>", ""},
      {6, "30\r\n>", "15=ROAD\r\n>", "M 123456>", ""}, {7, "", "", "", ">"},
      {8, "", "", "", ">"},
  };
  // A bare port without a driver, so that the simulator's answers are seen byte for byte.
  CSerialPort port;
  ASSERT_EQ(port.Open("COM1:9600,N,8,1", 1), 1);
  // The answer, read up to the length expected and then for a moment more.
  std::size_t want = 0;
  // Waits up to 1 s for each expected byte and then reads on until the line is quiet for 50 ms.
  // Surplus bytes therefore end up in the answer and fail the comparison; when nothing is expected
  // only the short wait applies.
  auto ask = [&](const std::string& command) {
    port.Write(command.data(), static_cast<std::uint32_t>(command.size()), 1000);
    std::string answer;
    char c = 0;
    while (answer.size() < want && port.ReadChar(&c, 1)) answer += c;
    while (port.ReadChar(&c, 0.05)) answer += c;
    return answer;
  };
  auto expect = [&](const std::string& command, const std::string& answer) {
    // Must be set before `ask` runs, which reads it by reference.
    want = answer.size();
    EXPECT_EQ(ask(command), answer) << ::testing::PrintToString(command);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    sim.SetModel(c.model);
    // The length is given because the text holds a NUL, at which a plain literal would be cut off.
    expect(std::string("\r\0", 2), c.wake);
    expect("O*C\r", c.listing);
    expect("M\r", c.memory);
    expect(std::string("OF=0\r\0", 6), c.off);
  }
  // Collectors: the file as stored, no name line; a write is neither
  // answered nor awaits "*".
  sim.SetModel(8);
  sim.PutFile("A.are", "x\r\r6\r\n");
  expect("OI=A\r", "x\r\r6\r\n>");
  // Command, contents and end mark go out in one piece, as no go-ahead is awaited. The ">" ends
  // the file and isn't stored.
  expect("LI=B\r1=B\r\n>", "");
  EXPECT_EQ(sim.File("B.are"), "1=B\r\n");
  expect("KI=B\r", "");
  EXPECT_FALSE(sim.File("B.are"));
  // The old A30 gives no go-ahead.
  sim.SetModel(4);
  expect("LI=C\r", "");
}

TEST_F(Models, SimulatorCountsACollectorCallBeforeTheSilenceHasPassed) {
  sim.SetModel(7);
  sim.SetRequiredSilence(200ms);
  CSerialPort port;
  ASSERT_EQ(port.Open("COM1:9600,N,8,1", 1), 1);
  // Wake-up and call in one write leave no silence between them. The call is still answered, but
  // counted as early.
  ASSERT_EQ(port.Write("\r\0OF=0\r\0", 8, 1000), 1);
  EXPECT_EQ(port.WaitForChar('>', 1), 1);
  EXPECT_EQ(sim.EarlyCollectorCalls(), 1);
  ASSERT_EQ(port.Write("\r\0", 2, 1000), 1);
  char c = 0;
  // This read finds nothing and takes 0.3 s, longer than the 0.2 s required, so the next call adds
  // nothing to the count.
  EXPECT_EQ(port.ReadChar(&c, 0.3), 0);  // the silence
  ASSERT_EQ(port.Write("OF=0\r\0", 6, 1000), 1);
  EXPECT_EQ(port.WaitForChar('>', 1), 1);
  EXPECT_EQ(sim.EarlyCollectorCalls(), 1);
}

// ---- Velmora A40 ----

TEST_F(Models, A40ListsAreaJobAndSequenceFilesOnly) {
  for (const char* f : {"ROAD.are", "ROAD#1.are", "ROAD#2.are", "ROAD#3.are", "SURVEY.job"}) sim.PutFile(f, "1=x\r\n");
  sim.PutFile("P.pco", "12=TREE\r\n");
  auto& d = Make<CStationA40Driver>(3);
  EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"", "O*C"}));
  // No Trackel grouping and no point-code file.
  EXPECT_EQ(Listed(), Sequences({"ROAD.are", "ROAD#1.are", "ROAD#2.are", "ROAD#3.are", "SURVEY.job"}));
  // 0 accepts a name, 2 refuses its kind and 3 the name itself. Numbered sequence files end at 19,
  // but "A.uds" passes. The longest name has 21 characters with its extension: 17 letters and
  // ".job" pass, 18 don't. Extensions are compared with their case here, so "S.ARE" is refused.
  const std::pair<const char*, int> writes[] = {
      {"P.pco", 2},  {"ROAD.tkl", 2}, {"ROAD.aln", 0}, {"25.uds", 3}, {"19.uds", 0}, {"A.uds", 0},
      {"S.job", 0},  {"S.are", 0},    {"S.ARE", 2},    {"S.txt", 2},  {"ABCDEFGHIJKLMNOPQ.job", 0},
      {"ABCDEFGHIJKLMNOPQR.job", 3},
  };
  for (auto [name, want] : writes) EXPECT_EQ(d.IsValidFilename(1, name), want) << name;
  EXPECT_EQ(d.IsValidFilename(0, "ROAD#1.are"), 0);
  EXPECT_EQ(d.IsValidFilename(2, "7.uds"), 0);
  // For reading, the name must be in the listing, and neither of these two was listed.
  EXPECT_EQ(d.IsValidFilename(0, "ROAD.tkl"), 3);
  EXPECT_EQ(d.IsValidFilename(0, "P.pco"), 3);
  EXPECT_EQ(d.IsValidFilename(5, "ROAD.are"), 2);
  EXPECT_EQ(d.CheckConnectReply(">"), 1);
  EXPECT_EQ(d.CheckConnectReply("30\r\n>"), 1);
  // The end mark alone is enough, but a reply that starts with "30" needs its line end before the
  // mark.
  EXPECT_EQ(d.CheckConnectReply("30>"), 0);

  WriteFile(Path("7.uds"), "79=7/12\r\n5=1\r\n");
  ASSERT_EQ(d.Upload(Path("7.uds"), "7.uds"), 1);
  // "79=7/12" goes out as "7=12" and "5=1" as "1=5", each ended by a bare CR. The download turns
  // both round again and restores CR LF.
  EXPECT_EQ(sim.File("7.uds"), "7=12\r1=5\r");
  ASSERT_EQ(d.Download(Path("back.uds"), "7.uds"), 1);
  EXPECT_EQ(ReadFile(Path("back.uds")), "79=7/12\r\n5=1\r\n");
  EXPECT_TRUE(sink.tones.empty());  // no beep
}

// ---- Velmora A30(old) ----

TEST_F(Models, OldA30ListsTheTypedNamesAndBeeps) {
  SetTyped(4, "ROAD.are;SURVEY.job;");
  sim.SetModel(4);
  Choose(4);
  // Not connected by Make, so that the beep of connecting can be counted below.
  COldStationDriver& d = Make<COldStationDriver>(4, false);
  ASSERT_EQ(d.Connect(), 1);
  EXPECT_EQ(sim.Commands(), (std::vector<std::string>{""}));  // the instrument is not asked
  EXPECT_EQ(Listed(), (std::vector<std::string>{"ROAD.are", "SURVEY.job"}));
  EXPECT_EQ(sink.tones, DoneBeeps(1));
  // This model takes no files, so even a listed name is refused for writing with 2.
  for (const char* name : {"ROAD.are", "NEW.are", "NEW.job", "1.uds", "P.pco", "R.aln"})
    EXPECT_EQ(d.IsValidFilename(1, name), 2) << name;
  EXPECT_EQ(d.CheckWritable("ROAD.are"), 1);
  EXPECT_EQ(d.IsValidFilename(0, "ROAD.are"), 0);
  EXPECT_EQ(d.IsValidFilename(2, "SURVEY.job"), 0);
  EXPECT_EQ(d.IsValidFilename(0, "OTHER.are"), 3);

  // The text after the last ";" names nothing.
  SetTyped(4, "ROAD.are;SURVEY.job");
  sim.PutFile("ROAD.are", "1=A\r\n");
  ASSERT_EQ(d.Download(Path("road.are"), "ROAD.are"), 1);
  EXPECT_EQ(ReadFile(Path("road.are")), "1=A\r\n");
  EXPECT_EQ(Listed(), (std::vector<std::string>{"ROAD.are"}));
  EXPECT_EQ(sink.tones, DoneBeeps(2));
  EXPECT_EQ(d.ClosePort(), 1);
  // One beep each for connecting, downloading and closing.
  EXPECT_EQ(sink.tones, DoneBeeps(3));
}

TEST_F(Models, OldA30WantsThirtyAndALineEnd) {
  struct Case {
    std::string reply;
    int accepted;
  };
  // What counts is "30" directly followed by CR LF; text after that does no harm. "30\r>" fails
  // because the LF is missing.
  const Case cases[] = {
      {"30\r\n>", 1}, {"30\r\nA30 ready>", 1}, {"30\r\n", 1},  // no end mark needed: the time-out ends it
      {">", 0},       {"30>", 0},              {"30\r>", 0},   {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.reply));
    sim.SetWakeReply(c.reply);
    COldStationDriver& d = Make<COldStationDriver>(4, false);
    EXPECT_EQ(d.CheckConnectReply(c.reply), c.accepted);
    EXPECT_EQ(Within(2s, [&] { return d.Connect(); }), c.accepted);
  }
}

// ---- card reader ----

TEST_F(Models, CardReaderHoldsTheBreakUntilTheTenthsHaveMovedOn35) {
  // Start times on the clock and the break they give: to the next full
  // tenth plus 3.4 s.
  const std::pair<int, int> cases[] = {{0, 3500}, {1234, 3466}, {1299, 3401}, {1300, 3500}, {99, 3401}};
  // From 1234 the next full tenth is 1300, so 66 + 3400 = 3466 ms. From 1300, itself a full tenth,
  // the next is 1400 and the break lasts the whole 3500 ms.
  for (auto [start, length] : cases) {
    SCOPED_TRACE(start);
    // Takes the place of the fixture's clock for this case. It moves only when told to, which
    // makes the length of the break exact to the millisecond.
    platform::ManualClock manual;
    manual.Advance(std::chrono::milliseconds(start));
    const platform::ScopedClock installed(manual);
    auto& d = Make<CCardReaderDriver>(5, false);
    std::vector<std::pair<bool, platform::Clock::TimePoint>> seen;
    // Stays 99 unless the release of the break is observed.
    std::size_t receivedAtRelease = 99;
    d.Port().SetBreakObserver([&](bool on) {
      // Notes the manual time of each edge and, when the break ends, how much the simulator has
      // received up to then.
      seen.emplace_back(on, manual.Now());
      if (!on) receivedAtRelease = sim.Received().size();
    });
    const auto before = sim.Received().size();
    EXPECT_EQ(Within(2s, [&] { return d.Connect(); }), 1);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].first);
    EXPECT_FALSE(seen[1].first);
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(seen[1].second - seen[0].second).count(), length);
    EXPECT_EQ(receivedAtRelease, before);  // the wake-up follows the break
    EXPECT_TRUE(sink.tones.empty());       // the reader never beeps
  }
}

TEST_F(Models, CardReaderAcceptsOnlyThirtyPointFiveTwoCharactersAndTheMark) {
  // The two characters before the mark are free, so CR LF serves as well as "AB". One character,
  // or none, is too few.
  const std::pair<const char*, int> cases[] = {
      {"30.5AB>", 1}, {"30.5>", 0}, {"30.4AB>", 0}, {"30.5AB<", 0}, {"30.5A>", 0}, {"30.5\r\n>", 1},
  };
  for (auto [reply, accepted] : cases) {
    SCOPED_TRACE(reply);
    sim.SetWakeReply(std::string(reply));
    auto& d = Make<CCardReaderDriver>(5, false);
    EXPECT_EQ(d.CheckConnectReply(reply), accepted);
    EXPECT_EQ(Within(2s, [&] { return d.Connect(); }), accepted);
    if (accepted) {
      // An accepted reply is followed at once by the request for the listing.
      EXPECT_EQ(sim.Commands().back(), "O*C");
    }
  }
}

TEST_F(Models, CardReaderNames) {
  sim.PutFile("SURVEY.job", "5=1\r\n");
  auto& d = Make<CCardReaderDriver>(5);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"SURVEY.job"}));
  // 17 letters and ".are" make 21 characters, the most allowed; 18 make 22 and are refused in each
  // mode.
  const std::string name21 = std::string(17, 'A') + ".are";
  const std::string name22 = std::string(18, 'A') + ".are";
  for (int mode : {0, 1, 2}) EXPECT_EQ(d.IsValidFilename(mode, name22), 3) << mode;
  EXPECT_EQ(d.IsValidFilename(1, name21), 0);
  EXPECT_EQ(d.IsValidFilename(0, name21), 3);  // passes the length test, not listed
  // Sequence files, numbered or not, point-code files and Trackel sets are refused as kinds; only
  // area, alignment and job names can be written.
  const std::pair<const char*, int> writes[] = {
      {"NAME.pco", 2}, {"NAME.uds", 2}, {"7.uds", 2}, {"NAME.aln", 0}, {"NAME.are", 0}, {"NAME.job", 0}, {"NAME.tkl", 2},
  };
  for (auto [name, want] : writes) EXPECT_EQ(d.IsValidFilename(1, name), want) << name;
  EXPECT_EQ(d.IsValidFilename(0, "SURVEY.job"), 0);
  EXPECT_EQ(d.IsValidFilename(0, "OTHER.job"), 3);
  ASSERT_EQ(d.Download(Path("s.job"), "SURVEY.job"), 1);
  EXPECT_EQ(ReadFile(Path("s.job")), "5=1\r\n");
}

TEST_F(Models, CardReaderSendsNoNameOrCommentLinesButCountsThem) {
  auto& d = Make<CCardReaderDriver>(5);
  // Lines labelled 15 and 50 are held back, the latter even behind a blank, but 150 isn't mistaken
  // for 50. The last line has no line end and must arrive without one.
  const std::string data = "15=NAME\r\n;note\r\n1=A\r\n 50=X\r\n150=Y\r\n2=B";
  WriteFile(Path("name.aln"), data);
  ASSERT_EQ(d.Upload(Path("name.aln"), "NAME.aln"), 1) << ::testing::PrintToString(Shown());
  // The upload ends by fetching the listing again, which is how NAME.are gets into the list below.
  EXPECT_EQ(sim.Commands().back(), "O*C");
  EXPECT_EQ(sim.File("NAME.are"), "1=A\r\n150=Y\r\n2=B");
  const auto status = sink.StatusTexts();
  // The file has 38 bytes and 39 are reported: lines held back are counted as well, and one is
  // added.
  const std::string counted = "NAME.aln: " + std::to_string(data.size() + 1) + " bytes have been uploaded.";
  EXPECT_NE(std::find_if(status.begin(), status.end(), [&](const auto& s) { return s.text == counted; }), status.end());
  EXPECT_EQ(Listed(), (std::vector<std::string>{"NAME.are"}));

  // A file that ends in a name line still sends its end mark.
  WriteFile(Path("b.are"), "1=B\r\n15=B");
  // Without the end mark the simulator would go on waiting for data and the upload would run into
  // its time-out.
  ASSERT_EQ(Within(2s, [&] { return d.Upload(Path("b.are"), "B.are"); }), 1) << ::testing::PrintToString(Shown());
  EXPECT_EQ(sim.File("B.are"), "1=B\r\n");
}

// ---- Tessary B20 ----

TEST_F(Models, B20WakeUpListingAndNames) {
  // Stricter than the old A30: the mark must follow the line end directly, so "30\r\nX>" is
  // refused here.
  const std::pair<const char*, int> replies[] = {{"30\r\n>", 1}, {"30>", 0}, {"30\r>", 0}, {">", 0}, {"30\r\nX>", 0}};
  for (auto [reply, accepted] : replies) {
    SCOPED_TRACE(::testing::PrintToString(std::string(reply)));
    sim.SetWakeReply(std::string(reply));
    auto& d = Make<CCollectorB20Driver>(6, false);
    EXPECT_EQ(d.CheckConnectReply(reply), accepted);
    EXPECT_EQ(Within(2s, [&] { return d.Connect(); }), accepted);
    // One beep when the connection succeeds, none when it is refused.
    EXPECT_EQ(sink.tones, DoneBeeps(static_cast<std::size_t>(accepted)));
  }
  // Gives the simulator back the model's own wake-up reply after the scripted ones.
  sim.SetWakeReply(std::nullopt);
  auto& d = Make<CCollectorB20Driver>(6);
  EXPECT_EQ(Listed(), Sequences({}));  // an empty collector
  // Numbers outside 0 to 19 are refused as names, with 3, while a name that isn't a number passes
  // for writing.
  const std::pair<const char*, int> writes[] = {
      {"7.uds", 0}, {"19.uds", 0}, {"20.uds", 3}, {"-1.uds", 3}, {"A.uds", 0}, {"NAME.pco", 2},
      {"N.are", 0}, {"N.job", 0},  {"N.aln", 0},  {"N.tkl", 2},
  };
  for (auto [name, want] : writes) EXPECT_EQ(d.IsValidFilename(1, name), want) << name;
  EXPECT_EQ(d.IsValidFilename(0, "A.uds"), 3);  // allowed to write, but not listed
  EXPECT_EQ(d.IsValidFilename(0, "19.uds"), 0);
}

TEST_F(Models, B20TransfersSequenceFilesWithTheBaseRules) {
  auto& d = Make<CCollectorB20Driver>(6);
  // "79=7/12" is sent as "7=12" and "79=6" as "6=79"; both come back in their disk form.
  WriteFile(Path("7.uds"), "79=7/12\r\n79=6\r\n");
  ASSERT_EQ(d.Upload(Path("7.uds"), "7.uds"), 1);
  EXPECT_EQ(sim.File("7.uds"), "7=12\r6=79\r");
  ASSERT_EQ(d.Download(Path("back.uds"), "7.uds"), 1);
  EXPECT_EQ(ReadFile(Path("back.uds")), "79=7/12\r\n79=6\r\n");
  const auto commands = sim.Commands();
  // Sequence files have commands of their own: LU to write and OU to read, followed by the file's
  // number.
  EXPECT_NE(std::find(commands.begin(), commands.end(), "LU=7"), commands.end());
  EXPECT_NE(std::find(commands.begin(), commands.end(), "OU=7"), commands.end());
  EXPECT_EQ(sink.tones, DoneBeeps(2));
  EXPECT_TRUE(Shown().empty());
}

// ---- Tessary B25 and B30 ----

TEST_F(Models, CollectorConnectsOnlyAfterSilenceAndTheAnswerToOf0) {
  for (int index : {7, 8}) {
    SCOPED_TRACE(index);
    // The simulator counts a call as early when it comes within 200 ms of the wake-up; the driver
    // must wait longer than that by itself.
    sim.SetRequiredSilence(200ms);
    auto& d = Make<CCollectorDriver>(index, false);
    const auto before = sim.Received().size();
    EXPECT_EQ(d.Connect(), 1);
    // Exactly two messages: CR NUL, then the call with its own CR NUL, and no request for a
    // listing.
    EXPECT_EQ(sim.Received().substr(before), std::string("\r\0OF=0\r\0", 8));
    EXPECT_EQ(sim.EarlyCollectorCalls(), 0);
    EXPECT_EQ(sink.tones, DoneBeeps(1));
  }
  struct Fault {
    const char* what;
    maundy_testing::SimulatorFaults faults;
    bool callsOf0;
  };
  // A collector must stay silent on the wake-up. The first two faults break that silence, so the
  // call isn't sent at all; the other three let it go out and spoil its answer.
  std::vector<Fault> faults(5);
  faults[0] = {"answers the wake-up", {}, false};
  faults[0].faults.answerWake = true;
  faults[1] = {"answers it at length", {}, false};
  faults[1].faults.longReply = true;
  faults[2] = {"no end mark", {}, true};
  faults[2].faults.noEot = true;
  faults[3] = {"silent", {}, true};
  faults[3].faults.silent = true;
  faults[4] = {"garbage", {}, true};
  faults[4].faults.garbage = true;
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    sim.SetFaults(f.faults);
    auto& d = Make<CCollectorDriver>(8, false);
    const auto before = sim.Commands().size();
    EXPECT_EQ(Within(2s, [&] { return d.Connect(); }), 0);
    const std::vector<std::string> all = sim.Commands();
    const std::vector<std::string> sent(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    EXPECT_EQ(sent, f.callsOf0 ? (std::vector<std::string>{"", "OF=0"}) : (std::vector<std::string>{""}));
    // The driver refuses without a message box or beep; telling the user is left to its caller.
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(sink.tones.empty());
  }
}

TEST_F(Models, CollectorKeepsTheTypedListOfTheCurrentModel) {
  SetTyped(8, "A1.are;B2.job;");
  SetTyped(7, "Z.job;");
  auto& d = Make<CCollectorDriver>(8);
  // Nothing is awaited after an upload or a delete: with a long time-out
  // each still ends at once.
  d.SetTimeOut(5);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"A1.are", "B2.job"}));
  // Answered without asking the instrument: no memory command appears among the commands checked
  // below.
  EXPECT_EQ(d.QueryFreeMemory(), 10000);
  WriteFile(Path("c3.aln"), "1=C\r\n");
  WriteFile(Path("a1.are"), "1=A\r\n");
  ASSERT_EQ(Within(2s, [&] { return d.Upload(Path("c3.aln"), "C3.aln"); }), 1);
  // An alignment file is stored on the instrument as an area file, so the list gets "C3.are" and
  // not "C3.aln".
  EXPECT_EQ(Typed(8), "A1.are;B2.job;C3.are;");
  EXPECT_EQ(Listed(), (std::vector<std::string>{"A1.are", "B2.job", "C3.are"}));
  EXPECT_EQ(Arrived("C3.are", "1=C\r\n"), "1=C\r\n");
  ASSERT_EQ(Within(2s, [&] { return d.Upload(Path("a1.are"), "A1.are"); }), 1);
  // An upload appends its name without looking for an equal entry, so a file sent again is listed
  // twice.
  EXPECT_EQ(Typed(8), "A1.are;B2.job;C3.are;A1.are;");
  ASSERT_EQ(Within(2s, [&] { return d.Delete("B2.job"); }), 1);
  EXPECT_EQ(Typed(8), "A1.are;C3.are;A1.are;");
  EXPECT_EQ(Listed(), (std::vector<std::string>{"A1.are", "C3.are", "A1.are"}));
  // The second upload's write command is completed afresh.
  EXPECT_EQ(CommandsOnceThere(5), (std::vector<std::string>{"", "OF=0", "LI=C3", "LI=A1", "KM=B2"}));
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(sink.tones, DoneBeeps(3));
  EXPECT_EQ(Typed(7), "Z.job;");

  // The list is the one of the model now chosen.
  Choose(7);
  ASSERT_EQ(d.Delete("Q.job"), 1);  // no such entry: nothing changes
  EXPECT_EQ(Typed(7), "Z.job;");
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Z.job"}));
}

TEST_F(Models, CollectorDeletesOnlyTheEntryEqualToTheName) {
  // "XA.job" ends in "A.job" and stands before it, so a plain text search would cut into the wrong
  // entry. The second delete finds no equal entry and leaves the list as it is.
  SetTyped(7, "XA.job;B.job;A.job;");
  auto& d = Make<CCollectorDriver>(7);
  ASSERT_EQ(d.Delete("A.job"), 1);
  EXPECT_EQ(Typed(7), "XA.job;B.job;");
  ASSERT_EQ(d.Delete("A.job"), 1);
  EXPECT_EQ(Typed(7), "XA.job;B.job;");
  ASSERT_EQ(d.Delete("XA.job"), 1);
  EXPECT_EQ(Typed(7), "B.job;");
}

TEST_F(Models, CollectorStoresWhatItReceivesWithTheDoubleCrRule) {
  SetTyped(8, "ROAD.are;P.pco;7.uds;");
  auto& d = Make<CCollectorDriver>(8);
  struct Case {
    const char* name;
    std::string sent;
    std::string stored;
  };
  // CR CR is stored as CR LF, and the character after it is dropped unless it is an LF: "\r\r6"
  // gives CR LF, "\r\r\n" gives CR LF LF. Control characters are left out. The literal is split
  // after \x01 because the "A" would otherwise be read as a third hex digit.
  const Case cases[] = {
      // No first line skipped, no point-code or sequence conversion.
      {"ROAD.are", "15=ROAD\r\n5=12\r\n", "15=ROAD\r\n5=12\r\n"},
      {"ROAD.are", "1=A\r\r6=B\r\n", "1=A\r\n=B\r\n"},
      {"ROAD.are", "1=A\r\r\n2=B\r\n", "1=A\r\n\n2=B\r\n"},
      {"ROAD.are", "1=A\r\r\r2\r\n", "1=A\r\n2\r\n"},
      {"P.pco", "12=TREE\r\n", "12=TREE\r\n"},
      {"7.uds", "5=1\r\n7=12\r\n", "5=1\r\n7=12\r\n"},
      {"ROAD.are", std::string("1=\x01" "A\x7f\r\n", 7), "1=A\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.sent));
    sim.PutFile(c.name, c.sent);
    ASSERT_EQ(d.Download(Path("out"), c.name), 1) << ::testing::PrintToString(Shown());
    EXPECT_EQ(ReadFile(Path("out")), c.stored);
  }
  EXPECT_EQ(sink.tones, DoneBeeps(std::size(cases)));
  EXPECT_EQ(Listed(), (std::vector<std::string>{"ROAD.are", "P.pco", "7.uds"}));
}

TEST_F(Models, CollectorDownloadThatFailsKeepsTheOldFileWhole) {
  SetTyped(7, "ROAD.are;");
  auto& d = Make<CCollectorDriver>(7);
  struct Case {
    const char* what;
    std::string sent;
    bool noEot;
  };
  // In the first case the simulator does send its end mark, but right after CR CR, where the
  // double-CR rule drops it. The driver then waits for a mark that has already gone by, just as in
  // the second case.
  const Case cases[] = {
      {"end mark lost after CR CR", "1=A\r\n2=B\r\r", false},
      {"no end mark", "1=A\r\n2=B\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    maundy_testing::SimulatorFaults faults;
    faults.noEot = c.noEot;
    sim.SetFaults(faults);
    sim.PutFile("ROAD.are", c.sent);
    WriteFile(Path("old.are"), "OLD\r\n");
    sink.Clear();
    EXPECT_EQ(Within(2s, [&] { return d.Download(Path("old.are"), "ROAD.are"); }), 0);
    EXPECT_EQ(Shown(), Only(IDS_PORT_READ_FAILED));
    EXPECT_EQ(ReadFile(Path("old.are")), "OLD\r\n");
    // Besides the old file only the registry's own files may be left, so a partly written
    // temporary file fails here.
    for (const std::string& f : FilesInDir()) EXPECT_TRUE(f == "old.are" || f.rfind("registry", 0) == 0) << f;
  }
}

TEST_F(Models, CollectorUploadOfAMissingFileFailsAndCreatesNothing) {
  SetTyped(8, "A.are;");
  auto& d = Make<CCollectorDriver>(8);
  const auto before = sim.Commands().size();
  EXPECT_EQ(d.Upload(Path("missing.are"), "MISSING.are"), 0);
  EXPECT_EQ(Shown(), Only(IDS_WRITE_FAILED));
  // Opening the source must not create it, and the checks below show that neither the instrument
  // nor the typed list was touched.
  EXPECT_FALSE(std::filesystem::exists(Path("missing.are")));
  EXPECT_EQ(sim.Commands().size(), before);
  EXPECT_EQ(Typed(8), "A.are;");

  // Comments are not sent; the end mark follows the last byte.
  WriteFile(Path("b.are"), ";c\r\n1=B\r\n;last");
  ASSERT_EQ(d.Upload(Path("b.are"), "B.are"), 1);
  EXPECT_EQ(Arrived("B.are", "1=B\r\n"), "1=B\r\n");
  EXPECT_EQ(Typed(8), "A.are;B.are;");
}

// ---- every fault switch, every model: a message or a refusal in time ----

TEST_F(Models, EveryFaultEndsInTheModelsMessageAndNothingHangs) {
  struct Fault {
    const char* what;
    void (*set)(maundy_testing::SimulatorFaults&);
    bool listingModelsOnly;  // touches only a listing, a "*" or a write answer
  };
  const Fault faults[] = {
      {"noStar", [](maundy_testing::SimulatorFaults& f) { f.noStar = true; }, true},
      {"noEot", [](maundy_testing::SimulatorFaults& f) { f.noEot = true; }, false},
      {"silent", [](maundy_testing::SimulatorFaults& f) { f.silent = true; }, false},
      {"garbage", [](maundy_testing::SimulatorFaults& f) { f.garbage = true; }, false},
      {"longLines", [](maundy_testing::SimulatorFaults& f) { f.longLines = true; }, true},
      {"longReply", [](maundy_testing::SimulatorFaults& f) { f.longReply = true; }, false},
      {"noWriteAnswer", [](maundy_testing::SimulatorFaults& f) { f.noWriteAnswer = true; }, true},
  };
  for (int index = 3; index <= 8; ++index) {
    const bool collector = index >= 7;
    const bool writes = index != 4;
    sim.SetFaults({});
    sim.SetModel(index);
    Choose(index);
    SetTyped(index, "ROAD.are;");
    // Created after Choose and SetTyped, which provide what the driver reads. One driver serves
    // all faults of its model, so each case also shows that it recovers from the one before.
    model = NewDriver(index);
    model->SetTimeOut(0.15);
    model->SetDeleteWait(0.15);
    ASSERT_EQ(model->OpenPort("COM1:9600,N,8,1"), 1);
    for (const Fault& fault : faults) {
      // Models without a listing or a write answer can't show these faults.
      if (fault.listingModelsOnly && (index == 4 || collector)) continue;
      SCOPED_TRACE(std::string(kModelNames[index]) + ", " + fault.what);
      sim.SetFaults({});
      // Drops files and commands of the previous case, whose delete may or may not have removed
      // ROAD.are.
      sim.Clear();
      sim.PutFile("ROAD.are", "1=A\r\n");
      WriteFile(Path("up.are"), "1=U\r\n");
      WriteFile(Path("local.are"), "OLD\r\n");
      maundy_testing::SimulatorFaults f;
      fault.set(f);
      sim.SetFaults(f);

      // Connecting: refused, or connected with a sound listing.
      sink.Clear();
      const int connected = Within(2s, [&] { return model->Connect(); });
      // Connect itself shows nothing even when it fails.
      EXPECT_TRUE(Shown().empty());
      if (connected) {
        std::vector<std::string> list;
        model->CopyFileList(list);
        EXPECT_NE(std::find(list.begin(), list.end(), "ROAD.are"), list.end());
        // The long-lines fault adds TAIL.are to the listing. Finding it exactly once shows that an
        // overlong line was passed over without losing the entry after it.
        EXPECT_EQ(std::count(list.begin(), list.end(), "TAIL.are"), f.longLines && index != 4 && !collector ? 1 : 0)
            << ::testing::PrintToString(list);
      }
      if (f.longReply) {
        // The rest of the long answer: every transfer purges the line,
        // but these bytes may still be on their way.
        for (char c = 0; model->Port().ReadChar(&c, 0.05);) {
        }
      }

      // Transfers: each purges the line first and needs no connection of
      // its own.
      sink.Clear();
      const int read = Within(2s, [&] { return model->Download(Path("local.are"), "ROAD.are"); });
      const std::vector<std::string> readShown = Shown();
      if (read) {
        EXPECT_TRUE(readShown.empty());
        // The collectors send the file as stored, the others their name line first, which
        // is no line of the file.
        EXPECT_EQ(ReadFile(Path("local.are")), "1=A\r\n");
      } else {
        // A failed download shows one message and leaves the old file whole; there is no third
        // outcome, such as a shortened file.
        EXPECT_EQ(readShown, Only(IDS_PORT_READ_FAILED));
        EXPECT_EQ(ReadFile(Path("local.are")), "OLD\r\n");
      }
      if (writes) {
        sink.Clear();
        const int written = Within(2s, [&] { return model->Upload(Path("up.are"), "UP.are"); });
        const std::vector<std::string> shown = Shown();
        if (written) {
          EXPECT_TRUE(shown.empty());
        } else if (!shown.empty()) {
          // An upload shows at most one box, from whichever side failed: sending, or reading the
          // answer.
          EXPECT_EQ(shown.size(), 1u);
          EXPECT_TRUE(shown[0] == MaundyString(IDS_WRITE_FAILED) || shown[0] == MaundyString(IDS_PORT_READ_FAILED))
              << shown[0];
        } else {
          EXPECT_TRUE(f.noStar || f.silent || f.garbage);  // no go-ahead: no message
        }
        if (collector) {
          // Holds under each fault, even silence: a collector's upload can't tell whether the file
          // arrived.
          EXPECT_EQ(written, 1);  // nothing is awaited
        }
      }
      sink.Clear();
      const std::size_t sentBefore = sim.Commands().size();
      const int deleted = Within(2s, [&] { return model->Delete("ROAD.are"); });
      // A collector does not answer: let it take the delete before the
      // next case fills it again.
      if (collector) CommandsOnceThere(sentBefore + 1);
      if (deleted) {
        EXPECT_TRUE(Shown().empty());
      } else {
        EXPECT_EQ(Shown(), Only(IDS_DELETE_FAILED));
      }
      if (collector) {
        EXPECT_EQ(deleted, 1);
      }
    }
    // Frees COM1 before the next model's driver opens it.
    model.reset();
  }
}

// ---- through the facade ----

int AnswerOk(CVelSettings&) { return VEL_IDOK; }

// Gives the test the facade's driver, so that it can shorten the time-out once Open has created
// it.
class TestMaundy : public CMaundy {
 public:
  CInstrDriver* Driver() const { return m_driver.get(); }
};

TEST_F(Models, EveryModelOpensThroughTheFacadeListsReadsAndWrites) {
  CVelSettings::SetPresenter(&AnswerOk);
  struct Case {
    int index;
    const char* shortName;
    const char* typed;
    std::vector<std::string> list;
    std::string read;
    bool writes;
  };
  const Case cases[] = {
      {3, "VKRA40", "", Sequences({"ROAD.are"}), "1=A\r\n", true},
      {4, "VKRA30(old)", "ROAD.are;", {"ROAD.are"}, "1=A\r\n", false},
      {5, "CardReader", "", {"ROAD.are"}, "1=A\r\n", true},
      {6, "KSYB20", "", Sequences({"ROAD.are"}), "1=A\r\n", true},
      {7, "KSYB25", "ROAD.are;", {"ROAD.are"}, "15=ROAD\r\n1=A\r\n", true},
      {8, "KSYB30", "ROAD.are;", {"ROAD.are"}, "15=ROAD\r\n1=A\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shortName);
    sim.SetModel(c.index);
    sim.Clear();
    // The collectors keep the name line as part of the file.
    sim.PutFile("ROAD.are", c.index >= 7 ? "15=ROAD\r\n1=A\r\n" : "1=A\r\n");
    Choose(c.index);
    // The time-out for the opening itself has to come from the profile, as the driver doesn't
    // exist yet.
    ASSERT_TRUE(platform::WriteAppProfileInt(Section(c.index), "TimeOut", 1));
    // COM2 differs from the port the fixture maps, so Open returning 2 shows that the stored line
    // settings were used.
    ASSERT_TRUE(platform::WriteAppProfileString(Section(c.index), "CommSettingString", "COM2;9600;N;8;1;"));
    ASSERT_TRUE(sim.MapPort(2));
    SetTyped(c.index, c.typed);
    sink.Clear();
    TestMaundy instrument;
    ASSERT_EQ(instrument.Open(), 2) << ::testing::PrintToString(Shown());
    EXPECT_EQ(instrument.GetInstrName(), c.shortName);
    instrument.Driver()->SetTimeOut(0.25);
    std::vector<std::string> list;
    ASSERT_EQ(instrument.GetFileList(list), 1);
    EXPECT_EQ(list, c.list);
    // The facade finds the name whatever its case, though the drivers compare extensions exactly.
    EXPECT_EQ(instrument.IsValidFilename(0, "road.ARE"), 1);
    ASSERT_EQ(instrument.ReadFile(Path("road.are"), "ROAD.are"), 1);
    EXPECT_EQ(ReadFile(Path("road.are")), c.read);
    WriteFile(Path("new.are"), "1=N\r\n");
    EXPECT_EQ(instrument.IsValidFilename(1, "new.ARE"), c.writes ? 1 : 0);
    if (c.writes) {
      // "new.ARE" is brought into the instrument's form and arrives as "NEW.are", the spelling
      // that the listing then shows.
      ASSERT_EQ(instrument.WriteFile(Path("new.are"), "new.ARE"), 1) << ::testing::PrintToString(Shown());
      EXPECT_EQ(Arrived("NEW.are", "1=N\r\n"), "1=N\r\n");
      ASSERT_EQ(instrument.GetFileList(list), 1);
      EXPECT_NE(std::find(list.begin(), list.end(), "NEW.are"), list.end());
    }
    EXPECT_TRUE(Shown().empty()) << ::testing::PrintToString(Shown());
    EXPECT_EQ(instrument.Close(), 1);
  }
  // The fixture's TearDown leaves the presenter alone, so it is taken out here.
  CVelSettings::SetPresenter(nullptr);
}

// What the instrument holds comes to disk as it is and goes back the same; a disk file sent
// to the instrument comes back byte for byte; an LF file goes out CR LF.
TEST_F(Models, AreaFilesComeBackByteForByteOnEveryModel) {
  CVelSettings::SetPresenter(&AnswerOk);
  // Holds what a careless conversion would change: a repeated label, decimals with trailing zeros
  // and a value that is a single blank.
  const std::string held = "5=1\r\n4=TREE\r\n37=1000.000\r\n38=2000.000\r\n39=12.5\r\n5=2\r\n4= \r\n";
  const std::string disk = "5=7\r\n4=PEG\r\n37=1.000\r\n38=2.000\r\n";
  struct Case {
    int index;
    const char* typed;
    bool writes;
  } const cases[] = {{0, "", true}, {1, "", true},           {2, "", true},
                     {3, "", true}, {4, "ROAD.are;", false}, {5, "", true},
                     {6, "", true}, {7, "ROAD.are;", true},  {8, "ROAD.are;", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(kModelNames[c.index]);
    sim.SetModel(c.index);
    sim.Clear();
    sim.PutFile("ROAD.are", held);
    Choose(c.index);
    ASSERT_TRUE(platform::WriteAppProfileInt(Section(c.index), "TimeOut", 1));
    ASSERT_TRUE(platform::WriteAppProfileString(Section(c.index), "CommSettingString", "COM2;9600;N;8;1;"));
    ASSERT_TRUE(sim.MapPort(2));
    SetTyped(c.index, c.typed);
    sink.Clear();
    TestMaundy instrument;
    ASSERT_EQ(instrument.Open(), 2) << ::testing::PrintToString(Shown());
    instrument.Driver()->SetTimeOut(0.25);
    ASSERT_EQ(instrument.ReadFile(Path("road.are"), "ROAD.are"), 1);
    EXPECT_EQ(ReadFile(Path("road.are")), held);
    if (c.writes) {
      ASSERT_EQ(instrument.WriteFile(Path("road.are"), "ROAD.are"), 1) << ::testing::PrintToString(Shown());
      // The collectors' uploads aren't answered, so the contents are awaited here before the next
      // transfer starts.
      EXPECT_EQ(Arrived("ROAD.are", held), held);
      WriteFile(Path("disk.are"), disk);
      ASSERT_EQ(instrument.WriteFile(Path("disk.are"), "DISK.are"), 1) << ::testing::PrintToString(Shown());
      EXPECT_EQ(Arrived("DISK.are", disk), disk);
      ASSERT_EQ(instrument.ReadFile(Path("back.are"), "DISK.are"), 1);
      EXPECT_EQ(ReadFile(Path("back.are")), disk);
      WriteFile(Path("lf.are"), "5=8\n4=LF\n");
      ASSERT_EQ(instrument.WriteFile(Path("lf.are"), "LF.are"), 1) << ::testing::PrintToString(Shown());
      EXPECT_EQ(Arrived("LF.are", "5=8\r\n4=LF\r\n"), "5=8\r\n4=LF\r\n");
    }
    EXPECT_TRUE(Shown().empty()) << ::testing::PrintToString(Shown());
    EXPECT_EQ(instrument.Close(), 1);
  }
  CVelSettings::SetPresenter(nullptr);
}

}  // namespace
