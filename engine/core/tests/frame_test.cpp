// The export frame and the engine lock.
#include <atomic>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "core/file/dn_db.h"
#include "core/runtime/engine.h"
#include "core/runtime/host.h"
#include "corvex.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using corvex::testing::CurrentProject;
using corvex::testing::FakeHost;
using corvex::testing::LockIsFree;

namespace {

// Checks the frame around exported calls: it refuses work without a current project, turns
// exceptions into -1, delivers notifications and holds the engine lock meanwhile. Tests that need
// a project hold a CurrentProject, and FakeHost stands in for the application, recording errors
// and notifications and running hooks from inside the engine. Its records are reset around each
// test, and again after a project is made where a test counts them. LockIsFree at the end of a
// test shows that no path kept the lock.
class ExportFrame : public ::testing::Test {
protected:
  void SetUp() override {
    FakeHost::Get().Install();
    FakeHost::Get().Reset();
  }
  void TearDown() override { FakeHost::Get().Reset(); }
};

TEST_F(ExportFrame, WithoutProjectEveryCoreExportFailsAndWritesNothing) {
  // A project left over from elsewhere would let the calls below succeed, so its absence is
  // required first.
  ASSERT_FALSE(corvex::HasCurrentProject());
  // None of the calls would plausibly produce 77, so finding it afterwards proves that the out
  // values were left alone.
  int32_t version = 77, dbase = 77, dirty = 77, length = 77, result = 77;
  char buffer[8] = "keep";

  EXPECT_EQ(DN_NoOP(), -1);
  EXPECT_EQ(DN_GetEngineVersion(&version), -1);
  EXPECT_EQ(DN_GetDbaseVersion(&dbase), -1);
  EXPECT_EQ(DN_IsProjectDirty(&dirty), -1);
  EXPECT_EQ(DN_SetDirtyFlag(3), -1);
  EXPECT_EQ(DN_SetAppVersion(5, 1), -1);
  EXPECT_EQ(DN_UpdateIni(), -1);
  EXPECT_EQ(DN_ReadIni("USER", "Proto", sizeof buffer, &length, buffer), -1);
  EXPECT_EQ(DN_WriteIni("USER", "Proto", 0, "x.pro", &result), -1);

  EXPECT_EQ(version, 77);
  EXPECT_EQ(dbase, 77);
  EXPECT_EQ(dirty, 77);
  EXPECT_EQ(length, 77);
  EXPECT_EQ(result, 77);
  EXPECT_STREQ(buffer, "keep");
  // The refusal is silent: the host hears of it neither as an error nor as a notification.
  EXPECT_TRUE(FakeHost::Get().errors.empty());
  EXPECT_TRUE(FakeHost::Get().notifications.empty());
  EXPECT_TRUE(LockIsFree());
}

TEST_F(ExportFrame, CoreExportsWorkOnTheCurrentProject) {
  CurrentProject project;
  ASSERT_GE(project.slot(), 0);

  int32_t version = 0;
  EXPECT_EQ(DN_GetEngineVersion(&version), 0);
  EXPECT_EQ(version, 423);
  EXPECT_EQ(DN_NoOP(), 0);

  int32_t dirty = -1;
  EXPECT_EQ(DN_IsProjectDirty(&dirty), 0);
  EXPECT_EQ(dirty, 0);
  // The dirty state is a number, not just a yes or no: 17 is kept as given, and marking the
  // project dirty adds one to make 18.
  EXPECT_EQ(DN_SetDirtyFlag(17), 0);
  EXPECT_EQ(DN_IsProjectDirty(&dirty), 0);
  EXPECT_EQ(dirty, 17);
  EXPECT_EQ(dn_db_MarkDirty()->dirty, 18);
  dn_db_ClearDirty();
  EXPECT_EQ(dn_db_GetDirty(), 0);

  EXPECT_EQ(DN_SetAppVersion(5, 2), 0);
  EXPECT_EQ(dn_db_Main()->appVersionMajor, 5);
  EXPECT_EQ(dn_db_Main()->appVersionMinor, 2);

  // Set straight in the main block, to show that the export reads the project's own value.
  dn_db_Main()->dbaseVersion = 901;
  int32_t dbase = 0;
  EXPECT_EQ(DN_GetDbaseVersion(&dbase), 0);
  EXPECT_EQ(dbase, 901);

  // Missing out-parameters are refused, and the lock is still released.
  EXPECT_EQ(DN_GetEngineVersion(nullptr), -1);
  EXPECT_EQ(DN_IsProjectDirty(nullptr), -1);
  EXPECT_TRUE(LockIsFree());
}

TEST_F(ExportFrame, AnExceptionInTheWorkFailsTheExportAndReleasesTheLock) {
  CurrentProject project;
  // Both forms of the frame have to stop the exception, since it must not reach the caller, and
  // the lock has to be released while unwinding.
  EXPECT_EQ(corvex::Export([]() -> int { throw std::runtime_error("boom"); }), -1);
  EXPECT_EQ(corvex::ExportNotify(0, []() -> int { throw std::bad_alloc(); }), -1);
  EXPECT_TRUE(LockIsFree());
}

TEST_F(ExportFrame, NotifyingExportClearsBitsFirstAndDeliversThemUnderTheLock) {
  CurrentProject project;
  FakeHost &host = FakeHost::Get();
  // Drops what making the project reported, so that the count below covers this export alone.
  host.Reset();
  notify_Raise(9); // pending from before: cleared on entry
  // Starts at 1, so the 0 checked at the end proves both that the hook ran and that the nested
  // call succeeded.
  int nested = 1;
  host.onNotify = [&](const corvex::testing::Notification &) { nested = DN_NoOP(); };
  // Reason 13 travels with the bits raised during the work. Bit 14 is delivered, while bit 9 from
  // before the call must be missing.
  EXPECT_EQ(corvex::ExportNotify(13, [] {
              notify_Raise(14);
              return 0;
            }),
            0);
  auto seen = host.NotificationsOf(0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].reason, 13);
  EXPECT_EQ(seen[0].bits, std::vector<int>({14}));
  EXPECT_EQ(nested, 0); // the procedure re-entered the engine while the lock was held
  EXPECT_TRUE(LockIsFree());
}

using EngineLock = ExportFrame;

// The first thread enters an export and reports an error, whose hook runs with the lock held. From
// there it re-enters the engine, waits for the second thread to start its own call, and notes
// whether that call got through. The second thread may return only after the hook has finished.
TEST_F(EngineLock, CallbackReentersAndASecondThreadWaitsForTheFirstCall) {
  CurrentProject project;
  FakeHost &host = FakeHost::Get();
  host.Reset(); // forget what making the project reported (its font files are missing)

  // These flags are read while the other thread is running, so they are atomic. The plain results
  // are read by the test after both joins.
  std::atomic<bool> inCallback{false}, secondStarted{false}, secondReturned{false};
  std::atomic<bool> firstLeaving{false};
  // Starts as true, so the test fails if the hook never takes its sample.
  bool secondReturnedWhileHeld = true;
  int32_t nestedVersion = 0;
  int nestedResult = -2;

  host.onErrorReport = [&](const corvex::testing::ErrorReport &) {
    // Same thread, lock held: the engine is entered again.
    nestedResult = DN_GetEngineVersion(&nestedVersion);
    // Lets the test start the second thread, now that the lock is certainly held.
    inCallback = true;
    while (!secondStarted)
      std::this_thread::yield();
    // The second thread sets secondStarted just before its call, so this pause gives it time to
    // arrive at the lock. Without it the sample below could be taken before the call had begun.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    secondReturnedWhileHeld = secondReturned;
    // Set before the hook returns and so before the lock is released; a second call that really
    // waited must see it as true.
    firstLeaving = true;
  };

  int firstResult = -2;
  std::thread first([&] {
    firstResult = corvex::Export([] {
      int32_t code = 0;
      host_ReportError(&code, nullptr, "dn_db", 4242);
      return 0;
    });
  });
  while (!inCallback)
    std::this_thread::yield();

  int secondResult = -2;
  bool secondSawFirstLeave = false;
  std::thread second([&] {
    secondStarted = true;
    secondResult = DN_NoOP();
    // Read right after the call returns, to record whether the first thread was already on its way
    // out.
    secondSawFirstLeave = firstLeaving;
    secondReturned = true;
  });
  first.join();
  second.join();
  host.onErrorReport = nullptr; // the hook refers to this test's locals

  EXPECT_EQ(firstResult, 0);
  EXPECT_EQ(nestedResult, 0);
  EXPECT_EQ(nestedVersion, 423);
  EXPECT_FALSE(secondReturnedWhileHeld);
  EXPECT_TRUE(secondSawFirstLeave);
  EXPECT_EQ(secondResult, 0);
  // Only the deliberate report is expected; neither the nested call nor the second thread's call
  // may add one.
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].code, 0);
  EXPECT_EQ(host.errors[0].module, "dn_db");
  EXPECT_EQ(host.errors[0].line, 4242);
  EXPECT_TRUE(LockIsFree());
}

} // namespace
