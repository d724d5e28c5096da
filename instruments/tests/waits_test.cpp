// Every wait of the drivers lasts as long as its setting, also on a busy host:
// it never ends before the setting and never starts a second full wait.

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "fixture.h"

using namespace std::chrono_literals;
using maundy_test::WriteFile;

namespace {

// Keeps every processor busy while it lives.
class BusyHost {
 public:
  BusyHost() {
    const unsigned n = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i)
      threads_.emplace_back([this] {
        volatile unsigned long spin = 0;
        while (!stop_.load(std::memory_order_relaxed)) spin = spin + 1;
      });
  }
  ~BusyHost() {
    stop_ = true;
    for (auto& t : threads_) t.join();
  }
  BusyHost(const BusyHost&) = delete;
  BusyHost& operator=(const BusyHost&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

std::chrono::milliseconds Took(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

// A short setting, so that the doubled wait of a wrong deadline stands out
// well above what a loaded machine adds.
constexpr double kSetting = 0.3;
constexpr auto kSettingMs = 300ms;
constexpr auto kSlack = 200ms;

class Waits : public maundy_test::SimulatorTest {
 protected:
  CStationDriver& OpenShort(bool connect = true) {
    CStationDriver& d = Open(connect);
    d.SetTimeOut(kSetting);
    d.SetDeleteWait(kSetting);
    return d;
  }
};

TEST_F(Waits, EachWaitEndsWithinItsSetting) {
  sim.PutFile("S.job", "5=1\r\n");
  WriteFile(Path("s.job"), "5=1\r\n");
  struct Case {
    const char* wait;
    maundy_testing::SimulatorFaults faults;
    std::function<int(CStationDriver&)> run;
  };
  const Case cases[] = {
      {"go-ahead", {.noStar = true}, [&](CStationDriver& d) { return d.Upload(Path("s.job"), "S.job"); }},
      {"delete answer", {.noEot = true}, [](CStationDriver& d) { return d.Delete("S.job"); }},
      {"download character", {.silent = true}, [&](CStationDriver& d) { return d.Download(Path("d.job"), "S.job"); }},
      {"upload answer", {.noWriteAnswer = true}, [&](CStationDriver& d) { return d.Upload(Path("s.job"), "S.job"); }},
      {"listing character", {.noEot = true}, [](CStationDriver& d) { return d.ReadDirectory(); }},
      {"memory answer", {.silent = true}, [](CStationDriver& d) { return d.QueryFreeMemory() == -1 ? 0 : 1; }},
      {"wake-up answer", {.silent = true}, [](CStationDriver& d) { return d.Connect(); }},
  };
  const BusyHost busy;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wait);
    sim.SetFaults({});
    CStationDriver& d = OpenShort(std::string(c.wait) != "wake-up answer");
    sim.SetFaults(c.faults);
    int result = -1;
    const auto took = Took([&] { result = c.run(d); });
    EXPECT_EQ(result, 0);
    EXPECT_GE(took, kSettingMs);
    EXPECT_LT(took, kSettingMs + kSlack);
  }
}

// An instrument that stops reading in the middle of a piece: the piece's write gives up at its
// 5,000 ms limit, the upload answers 0 with message 9107, and no file is stored, as the end
// mark never went.
TEST_F(Waits, AnUploadTheInstrumentStopsReadingEndsAtThePiecesWriteLimit) {
  std::string area;
  // Far more than the pseudo-terminal holds, so that a write blocks once it is full.
  for (int i = 0; area.size() < 400000; ++i)
    area += "5=" + std::to_string(1000 + i) + "\r\n4=A POINT CODE OF SOME LENGTH\r\n";
  WriteFile(Path("big.are"), area);
  sim.SetFreeMemory(10000000);
  CStationDriver& d = Open();
  sim.SetFaults({.quietAfter = 1040});
  int result = -1;
  const BusyHost busy;
  const auto took = Took([&] { result = d.Upload(Path("big.are"), "BIG.are"); });
  const auto ended = std::chrono::steady_clock::now();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Shown(), Only(IDS_WRITE_FAILED));
  EXPECT_FALSE(sim.File("BIG.are"));
  // The blocked piece waits its limit and at most one poll step more. Counted from when the
  // line went quiet, so the commands before it are left out; what is left in besides is the
  // time the pieces after that take to fill the line's buffers, byte by byte, which on a
  // loaded host with the sanitizers comes to some hundreds of milliseconds (the old double
  // wait ran to 10 s).
  EXPECT_GE(took, 5000ms);
  const auto quiet = sim.QuietSince();
  ASSERT_TRUE(quiet.has_value());
  const auto sinceQuiet = std::chrono::duration_cast<std::chrono::milliseconds>(ended - *quiet);
  constexpr auto kFill = 500ms;
  EXPECT_LT(sinceQuiet, 5000ms + 50ms + kFill + 2 * kSlack) << sinceQuiet.count();
}

}  // namespace
