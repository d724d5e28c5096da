// The export shell: project test, lock, reports, notifications and boundary conversions.
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/runtime/shell.h"
#include "core/file/dn_db.h"
#include "core/runtime/host.h"
#include "corvex.h"
#include "edit/tests/format_project.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using corvex::testing::FakeHost;
using corvex::testing::LockIsFree;
using corvex::testing::FormatProject;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The tests share one FakeHost, reached through Get(), so what one test recorded would be seen by
// the next. That is why Reset runs both before and after each test. The fixture opens no project:
// a test that needs one declares a local FormatProject, and the first test relies on none being
// current.
class Shell : public ::testing::Test {
protected:
  void SetUp() override {
    FakeHost::Get().Install();
    FakeHost::Get().Reset();
  }
  void TearDown() override { FakeHost::Get().Reset(); }
};

TEST_F(Shell, WithoutAProjectExportsFailAtOnceAndTouchNothing) {
  // This is fatal on purpose, since every -1 below is only meaningful while no project is current.
  ASSERT_FALSE(corvex::HasCurrentProject());
  // These start values are sentinels: "keep" and 7 must survive, which shows that a refused export
  // leaves the caller's buffers alone.
  char text[16] = "keep";
  double direction = 7, distance = 7;
  EXPECT_EQ(DN_FormatAngle(1.0, 0, 2, text), -1);
  EXPECT_EQ(DN_FormatBearing(1.0, 0, 2, 0, text), -1);
  EXPECT_EQ(DN_FormatDistance(1.0, 1.0, 0, 12, 12, 2, text), -1);
  EXPECT_EQ(DN_FormatStation(1.0, -1, 0, text), -1);
  EXPECT_EQ(DN_FormatCoordinates(0, 0, 1, 1, 0, 0, 12, 9, text), -1);
  EXPECT_EQ(DN_Inverse(0, 0, 0, 1, &direction, &distance), -1);
  EXPECT_STREQ(text, "keep");
  EXPECT_EQ(direction, 7);
  // The -1 alone could also come from the operation, so the flag shows that Export gave up before
  // calling it.
  bool ran = false;
  EXPECT_EQ(corvex::Export([&] {
              ran = true;
              return 0;
            }),
            -1);
  EXPECT_FALSE(ran);
  // The lock-only form runs without a project.
  EXPECT_EQ(corvex::ExportAnyTime([&] {
              ran = true;
              return 5;
            }),
            5);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(FakeHost::Get().errors.empty());
  EXPECT_TRUE(FakeHost::Get().notifications.empty());
  EXPECT_TRUE(LockIsFree());
}

TEST_F(Shell, AReportingExportReportsOnceAlsoCodeZero) {
  FormatProject project;
  FakeHost &host = FakeHost::Get();
  // Wraps one code in a full export. ReportCode hands the code to the host and supplies the
  // result: 0 stays 0, while 19 becomes -1.
  auto reporting = [](int32_t code) {
    return corvex::Export([&] {
      int32_t error = 0;
      error = code; // the operation's error code
      return corvex::ReportCode(error, "dn_obj", 321);
    });
  };
  EXPECT_EQ(reporting(0), 0);
  EXPECT_EQ(reporting(19), -1);
  // Must stop the test on a mismatch, because the lines below index both elements.
  ASSERT_EQ(host.errors.size(), 2u);
  EXPECT_EQ(host.errors[0].code, 0);
  EXPECT_EQ(host.errors[0].module, "dn_obj");
  EXPECT_EQ(host.errors[0].line, 321);
  EXPECT_EQ(host.errors[0].data, nullptr);
  EXPECT_EQ(host.errors[1].code, 19);
  // A failed argument check reports nothing.
  EXPECT_EQ(corvex::Export([] { return corvex::kRefused; }), -1);
  EXPECT_EQ(host.errors.size(), 2u);
}

TEST_F(Shell, SettersDeliverOnlyWhenTheArgumentsPass) {
  FormatProject project;
  FakeHost &host = FakeHost::Get();
  host.Reset(); // what opening the project delivered
  // Clears the mark so that the 1 read below comes from the export and not from opening the
  // project.
  dn_db_ClearDirty();
  // The export's own reason and the bit raised inside it arrive together: one notification with
  // reason 13 and bits {15}, not two.
  EXPECT_EQ(corvex::ExportNotifyDirty(13, [] {
              notify_Raise(15);
              return 0;
            }),
            0);
  EXPECT_EQ(dn_db_GetDirty(), 1);
  auto seen = host.NotificationsOf(0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].reason, 13);
  EXPECT_EQ(seen[0].bits, std::vector<int>({15}));

  // Refused: no dirty mark, no delivery, even with a reason of its own.
  EXPECT_EQ(corvex::ExportNotifyDirty(13, [] { return corvex::kRefused; }), -1);
  EXPECT_EQ(corvex::ExportNotify(4, [] { return corvex::kRefused; }), -1);
  EXPECT_EQ(dn_db_GetDirty(), 1);
  EXPECT_EQ(host.NotificationsOf(0).size(), 1u);

  // A failed operation still delivers what it raised.
  EXPECT_EQ(corvex::ExportNotify(0, [] {
              notify_Raise(14);
              return -1;
            }),
            -1);
  seen = host.NotificationsOf(0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].bits, std::vector<int>({14}));
  EXPECT_TRUE(LockIsFree());
}

// A callback re-enters exports on its thread; a registration export on another thread
// waits until the first call is over.
TEST_F(Shell, CallbacksReenterAndOtherThreadsWaitAlsoForRegistrations) {
  FormatProject project;
  FakeHost &host = FakeHost::Get();
  std::atomic<bool> inCallback{false}, secondStarted{false}, secondDone{false};
  // This flag, nested and nestedResult need no atomics: the callback writes them on the first
  // thread, and they are read only after first.join().
  bool secondDoneWhileHeld = true;
  char nested[64] = "";
  // Starts at a value that is neither success nor the exports' -1, so the 0 expected later proves
  // that the callback ran.
  int nestedResult = -2;
  // Runs on the first thread inside its export, so the lock is held throughout. It captures locals
  // by reference, so both threads must be joined before the test returns.
  host.onErrorReport = [&](const corvex::testing::ErrorReport &) {
    nestedResult = DN_FormatDistance(12.5, kPi / 2, -1, 12, 12, 2, nested);
    inCallback = true;
    while (!secondStarted)
      std::this_thread::yield();
    // secondStarted is set just before the registration calls, so it does not show that they have
    // begun. The pause gives them time to finish if nothing holds them back.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    secondDoneWhileHeld = secondDone;
  };
  std::thread first([] {
    corvex::Export([] { return corvex::ReportCode(0, "dn_utl", 1); });
  });
  // Starting the second thread only after this wait ensures that the first one already holds the
  // lock.
  while (!inCallback)
    std::this_thread::yield();
  std::thread second([&] {
    secondStarted = true;
    V5RegisterCallbacksMessage(nullptr, nullptr);
    V5ClearNotifications();
    secondDone = true;
  });
  first.join();
  second.join();
  EXPECT_EQ(nestedResult, 0);
  EXPECT_STREQ(nested, "12.50");
  EXPECT_FALSE(secondDoneWhileHeld);
  EXPECT_TRUE(secondDone);
  EXPECT_TRUE(LockIsFree());
}

// The conversion is azimuth = 90 - direction in degrees, so kPi gives 90 - 180 = -90. A magnitude
// above 1000 counts as direction 0 and so gives 90. These are plain functions, so neither the
// fixture nor a project is needed.
TEST(ShellAngles, DirectionsRotationsAndTheThousandRule) {
  EXPECT_DOUBLE_EQ(corvex::DirectionToAzimuth(0.0), 90.0);
  EXPECT_DOUBLE_EQ(corvex::DirectionToAzimuth(kPi / 2), 0.0);
  EXPECT_DOUBLE_EQ(corvex::DirectionToAzimuth(kPi), -90.0); // not reduced
  EXPECT_DOUBLE_EQ(corvex::DirectionToAzimuth(-9.99e29), 90.0);
  EXPECT_DOUBLE_EQ(corvex::DirectionToAzimuth(1000.5), 90.0);
  EXPECT_DOUBLE_EQ(corvex::DirectionToAzimuth(-1000.5), 90.0);
  // Just inside the limit, so the value is converted in full: 90 - 57238.48 = -57148.48. The
  // tolerance allows for rounding at this size.
  EXPECT_NEAR(corvex::DirectionToAzimuth(999.0), 90.0 - 999.0 * 57.29577951308232, 1e-9);
  EXPECT_DOUBLE_EQ(corvex::AzimuthToDirection(0.0), kPi / 2);
  // 90 - 270 = -180 degrees, kept as -kPi and not turned into +kPi.
  EXPECT_DOUBLE_EQ(corvex::AzimuthToDirection(270.0), -kPi);
  EXPECT_DOUBLE_EQ(corvex::RadiansToDegrees(kPi), 180.0);
  EXPECT_DOUBLE_EQ(corvex::RadiansToDegrees(2000.0), 0.0);
  EXPECT_DOUBLE_EQ(corvex::DegreesToRadians(90.0), kPi / 2);
}

TEST_F(Shell, InverseDirectionIsNotReduced) {
  FormatProject project;
  double direction = 0, distance = 0;
  EXPECT_EQ(DN_Inverse(0, 0, 0, 1, &direction, &distance), 0);
  EXPECT_DOUBLE_EQ(direction, kPi / 2);
  EXPECT_DOUBLE_EQ(distance, 1.0);
  // Slightly west of north the azimuth is just under 360, so the direction is about 90 - 360 =
  // -270 degrees. atan2 would give a little over +90 here.
  EXPECT_EQ(DN_Inverse(0, 0, -0.000001, 1, &direction, &distance), 0);
  EXPECT_NEAR(direction, -3 * kPi / 2, 1e-5);
  // The offsets are 3 and 4, hence distance 5. In this quadrant the result agrees with atan2.
  EXPECT_EQ(DN_Inverse(1, 1, 4, 5, &direction, &distance), 0);
  EXPECT_NEAR(direction, std::atan2(4.0, 3.0), 1e-12);
  EXPECT_DOUBLE_EQ(distance, 5.0);
  EXPECT_EQ(DN_Inverse(1, 1, -2, 1, &direction, &distance), 0); // west: azimuth 270
  EXPECT_DOUBLE_EQ(direction, -kPi);
  EXPECT_EQ(DN_Inverse(0, 0, 1, 1, nullptr, &distance), -1);
  EXPECT_TRUE(LockIsFree());
}

TEST_F(Shell, MetricLengthsConvertInEnglishProjectsOnly) {
  FormatProject english;
  // 3.048 / 0.3048 = 10. The value -9.99e29 stands for an unset length and must pass through
  // unscaled, hence the exact comparison.
  double a = 3.048, b = -9.99e29, c = 0.3048;
  dn_obj_MetricToProject(&a, &b, &c);
  EXPECT_DOUBLE_EQ(a, 10.0);
  EXPECT_EQ(b, -9.99e29);
  EXPECT_DOUBLE_EQ(c, 1.0);
  dn_obj_ProjectToMetric(&a, nullptr, &c);
  EXPECT_DOUBLE_EQ(a, 3.048);
  EXPECT_DOUBLE_EQ(c, 0.3048);
  {
    // Becomes the current project while the English one is still open, and the inner scope closes
    // it first. The exact comparisons show that metric lengths are not scaled at all.
    FormatProject metric(1);
    double m = 3.048, unset = -9.99e29;
    dn_obj_MetricToProject(&m, &unset, nullptr);
    EXPECT_EQ(m, 3.048);
    dn_obj_ProjectToMetric(&m, nullptr, nullptr);
    EXPECT_EQ(m, 3.048);
  }
}

} // namespace
