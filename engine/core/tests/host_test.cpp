// Host callbacks, throttled polls, notifications, add-project modules and external data.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "core/file/dn_db.h"
#include "core/runtime/engine.h"
#include "core/runtime/host.h"
#include "core/runtime/ini.h"
#include "corvex.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using corvex::testing::CurrentProject;
using corvex::testing::FakeHost;
using corvex::testing::Notification;

namespace {

// Drives the engine's calls towards its host and compares them with what a recording fake host
// received, then does the same for the lists of add-project modules and external data. Callbacks,
// throttle counts and notification bits outlive a single test, so the fixture puts them back to a
// known state around each one. Registered notification procedures stay for the rest of the
// program, and the order checks allow for that.
constexpr char kModule[] = "host_test";

// Fixture that gives each test an installed, empty fake host, default settings and notifications
// switched on with no bits pending.
class Host : public ::testing::Test {
protected:
  void SetUp() override {
    FakeHost::Get().Install();
    FakeHost::Get().Reset();
    ini_SetDefaults();
    host_ResetThrottle();
    // Must come before the clear, because V5ClearNotifications has no effect while notifications
    // are off.
    V5NotificationsOnOff(1);
    V5ClearNotifications();
    // Switching notifications on can deliver bits an earlier test left pending, so the recording
    // is emptied a second time.
    FakeHost::Get().Reset();
  }
  // Installs the callbacks again because a test may have replaced them with null, and undoes a
  // changed escape count or a switched-off notification state.
  void TearDown() override {
    FakeHost::Get().Install();
    FakeHost::Get().Reset();
    ini_SetDefaults();
    V5NotificationsOnOff(1);
  }
  FakeHost &host = FakeHost::Get();
};

// With a count of 100, a hundred calls pass without asking and the next one polls. The count then
// starts again, so polls come 101 calls apart: 101, 202, 303.
TEST_F(Host, EscapePollAsksTheHostOnCallEscCountPlusOne) {
  ASSERT_EQ(ini_GetEscCount(), 100);
  host.abortAnswer = 1;
  std::vector<int> polledOn;
  for (int call = 1; call <= 303; ++call)
    if (host_CheckEscape())
      polledOn.push_back(call);
  EXPECT_EQ(polledOn, (std::vector<int>{101, 202, 303}));
  EXPECT_EQ(host.abortPolls, 3);

  // Another interval takes effect at once; 0 polls on every call.
  host_ResetThrottle();
  // The setter returns the previous value, here the default of 100.
  EXPECT_EQ(ini_SetEscCount(0), 100);
  EXPECT_EQ(host_CheckEscape(), 1);
  EXPECT_EQ(host_CheckEscape(), 1);
}

TEST_F(Host, ProgressIsReportedOnAChangeOf20OrAfterEscCountQuietCalls) {
  // Changes are measured from the last reported value, which is 0 after the reset, and not from
  // the previous call. 19 is therefore still too small a change although the calls crept up to it.
  for (int p : {0, 10, 19})
    host_Progress(p);
  EXPECT_TRUE(host.progress.empty());
  host_Progress(20);
  EXPECT_EQ(host.progress, (std::vector<int>{20}));
  host_Progress(1); // 19 below the last report
  EXPECT_EQ(host.progress.size(), 1u);
  host_Progress(0); // 20 below
  EXPECT_EQ(host.progress, (std::vector<int>{20, 0}));

  // After 100 suppressed calls the next one is reported whatever its value.
  for (int i = 0; i < 100; ++i)
    host_Progress(5);
  // The report of 0 restarted the count of quiet calls, so exactly 100 have been held back here.
  // The next call goes through although 5 is just 5 away from the last report.
  EXPECT_EQ(host.progress.size(), 2u);
  host_Progress(5);
  EXPECT_EQ(host.progress, (std::vector<int>{20, 0, 5}));
}

TEST_F(Host, ErrorReportsCarryCodeDataModuleAndLineAlsoForCodeZero) {
  int32_t code = 0;
  int data = 5;
  host_ReportError(&code, &data, "dn_db", 321);
  code = 14;
  // HOST_REPORT fills in the module name and the line of its own call. The macro must therefore
  // stay on the line right after this one.
  int line = __LINE__ + 1;
  HOST_REPORT(&code, nullptr);
  ASSERT_EQ(host.errors.size(), 2u);
  EXPECT_EQ(host.errors[0].code, 0);
  EXPECT_EQ(host.errors[0].data, &data);
  EXPECT_EQ(host.errors[0].module, "dn_db");
  EXPECT_EQ(host.errors[0].line, 321);
  EXPECT_EQ(host.errors[1].code, 14);
  EXPECT_EQ(host.errors[1].module, "host_test");
  EXPECT_EQ(host.errors[1].line, line);
}

TEST_F(Host, MessagesAndGraphicsReachTheirCallbacks) {
  int data = 1;
  host_MessageText(149, &data);
  host_MessageInt(150, 7);
  host_ShowText("line");
  host_StatusText("status");
  host_SetPen(3);
  host_MoveTo(1, 2);
  host_DrawTo(3, 4);
  host_Marker(5, 6);
  // Coordinates go in as two arrays but are recorded as x, y pairs after the first argument and
  // the point count: 1, 3, then (0,0), (10,0), (10,10).
  const int xs[] = {0, 10, 10}, ys[] = {0, 0, 10};
  host_FillPolygon(1, 3, xs, ys);
  EXPECT_EQ(host.dataMessages, (std::vector<std::pair<int, const void *>>{{149, &data}}));
  EXPECT_EQ(host.intMessages, (std::vector<std::pair<int, int>>{{150, 7}}));
  EXPECT_EQ(host.textLines, std::vector<std::string>{"line"});
  EXPECT_EQ(host.statusTexts, std::vector<std::string>{"status"});
  ASSERT_EQ(host.graphics.size(), 5u);
  EXPECT_EQ(host.graphics[0].kind, "pen");
  EXPECT_EQ(host.graphics[4].values, (std::vector<int>{1, 3, 0, 0, 10, 0, 10, 10}));
}

// A host may leave callbacks out, so the wrappers have to check for null before calling. The zero
// counts at the end show that the fake host was really disconnected; TearDown connects it again.
TEST_F(Host, MissingCallbacksMakeTheWrappersReturnZero) {
  V5RegisterCallbacksError(nullptr, nullptr, nullptr, nullptr, nullptr);
  V5RegisterCallbacksMessage(nullptr, nullptr);
  V5RegisterCallbacksGraphic(nullptr, nullptr, nullptr, nullptr, nullptr);
  int32_t code = 3;
  EXPECT_EQ(host_PollAbort(), 0);
  EXPECT_EQ(host_Progress(50), 0);
  EXPECT_EQ(host_ReportError(&code, nullptr, "dn_db", 1), 0);
  EXPECT_EQ(host_MessageText(1, nullptr), 0);
  EXPECT_EQ(host_MessageInt(1, 2), 0);
  EXPECT_EQ(host_ShowText("x"), 0);
  EXPECT_EQ(host_StatusText("x"), 0);
  EXPECT_EQ(host_SetPen(1), 0);
  EXPECT_EQ(host_FillPolygon(1, 0, nullptr, nullptr), 0);
  EXPECT_EQ(host.abortPolls, 0);
  EXPECT_TRUE(host.errors.empty());
}

TEST_F(Host, WithNotificationsOffBitsStayPendingUntilSwitchedOn) {
  // The return value is the state before the call: 1 here, and 0 when notifications are switched
  // on again below.
  EXPECT_EQ(V5NotificationsOnOff(0), 1);
  EXPECT_EQ(V5SetNotification(5), 0);
  // Raising a bit also sets bit 0, which marks that something is pending. Bit 0 is left out of the
  // list passed to the procedures, so the delivery below names just 5.
  EXPECT_EQ(*V5GetNotifications(), (1u << 0) | (1u << 5));
  EXPECT_TRUE(host.notifications.empty());
  V5ClearNotifications(); // no effect while off
  EXPECT_EQ(*V5GetNotifications(), (1u << 0) | (1u << 5));

  EXPECT_EQ(V5NotificationsOnOff(1), 0);
  // Switching on delivers what had gathered, in one call with reason 0.
  auto seen = host.NotificationsOf(0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].reason, 0);
  EXPECT_EQ(seen[0].bits, std::vector<int>{5});
  // Delivery does not clear the bits; the next clear does.
  EXPECT_EQ(*V5GetNotifications(), (1u << 0) | (1u << 5));
  V5ClearNotifications();
  EXPECT_EQ(*V5GetNotifications(), 0u);
}

TEST_F(Host, FlushListsRaisedBitsInAscendingOrderAndCallsForANonZeroReason) {
  // Raised out of order on purpose, with 31 as the highest bit of the 32-bit mask.
  notify_Raise(17);
  notify_Raise(2);
  notify_Raise(31);
  notify_Raise(13);
  notify_Flush(4);
  auto seen = host.NotificationsOf(0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].reason, 4);
  EXPECT_EQ(seen[0].bits, (std::vector<int>{2, 13, 17, 31}));

  host.Reset();
  // Delivery leaves the bits set, so without this clear the next flush would list the four old
  // ones again.
  V5ClearNotifications();
  notify_Flush(3); // nothing raised, reason 3: still called, with count 0
  seen = host.NotificationsOf(0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].reason, 3);
  EXPECT_TRUE(seen[0].bits.empty());

  host.Reset();
  notify_Raise(40); // out of range: only bit 0
  EXPECT_EQ(*V5GetNotifications(), 1u);
  // Bit 0 on its own does not count as a raised notification, so with reason 0 no procedure is
  // called.
  notify_Flush(0);
  EXPECT_TRUE(host.notifications.empty());
  notify_Flush(0); // nothing raised and reason 0
  EXPECT_TRUE(host.notifications.empty());
}

// The fake host's own procedure has number 0 and was registered first, so it comes last however
// many procedures earlier tests have added in between.
TEST_F(Host, ProceduresAreCalledNewestFirst) {
  int a = host.AddNotifyProc();
  int b = host.AddNotifyProc();
  ASSERT_GT(a, 0);
  ASSERT_GT(b, a);
  EXPECT_EQ(V5SetNotification(7), 0);
  std::vector<int> order;
  for (const Notification &n : host.notifications) {
    order.push_back(n.proc);
    EXPECT_EQ(n.bits, std::vector<int>{7});
  }
  // Newest first; procedures registered by earlier tests of this program come after.
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(order[0], b);
  EXPECT_EQ(order[1], a);
  EXPECT_EQ(order.back(), 0);
}

TEST_F(Host, AProcedureMayRegisterAnotherWhileBeingCalled) {
  int added = -1;
  host.onNotify = [&](const Notification &) {
    // The callback runs for each procedure called, so this guard keeps it from registering a new
    // one every time.
    if (added < 0)
      added = host.AddNotifyProc();
  };
  V5SetNotification(3);
  ASSERT_GT(added, 0);
  // The procedure added during the delivery is not part of that delivery, so the list may grow
  // while it is being walked.
  EXPECT_TRUE(host.NotificationsOf(added).empty()); // first called by the next delivery
  host.onNotify = nullptr;
  V5SetNotification(3);
  EXPECT_EQ(host.NotificationsOf(added).size(), 1u);
}

// Stand-alone procedures with empty or trivial bodies; the test compares their addresses and does
// not call them.
void ResetA() {}
void ResetB() {}
int Writer(void *, int32_t *, const DN_StreamOps *) { return 0; }
int Reader(void *, int32_t, const void *, const DN_StreamOps *) { return 0; }

// The walk starts from null at the newest module, and passing a returned module gives the next
// older one. Registering 5001 again adds a second entry and leaves the first in place, so a walk
// can meet the same id twice.
TEST_F(Host, AddProjectModulesAreListedNewestFirstAndTheSameIdMayComeTwice) {
  ASSERT_EQ(V5RegisterAddProjectCallbacks(5001, ResetA, Writer, nullptr), 1);
  ASSERT_EQ(V5RegisterAddProjectCallbacks(5002, ResetB, nullptr, Reader), 1);
  ASSERT_EQ(V5RegisterAddProjectCallbacks(5001, nullptr, nullptr, nullptr), 1);

  int32_t id = 0;
  DN_ChunkResetProc reset = nullptr;
  DN_ChunkWriteProc writer = nullptr;
  DN_ChunkReadProc reader = nullptr;
  const ChunkModule *m = host_NextChunkModule(nullptr, &id, &reset, &writer, &reader);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(id, 5001);
  EXPECT_EQ(reset, nullptr);
  m = host_NextChunkModule(m, &id, &reset, &writer, &reader);
  EXPECT_EQ(id, 5002);
  EXPECT_EQ(reset, &ResetB);
  EXPECT_EQ(reader, &Reader);
  const ChunkModule *oldest = host_NextChunkModule(m, &id, nullptr, nullptr, nullptr);
  EXPECT_EQ(id, 5001); // outputs may be omitted
  // Asking again from the same module gives the same answer: the position lies in the argument,
  // not in hidden state.
  EXPECT_EQ(host_NextChunkModule(m, nullptr, &reset, &writer, nullptr), oldest);
  EXPECT_EQ(reset, &ResetA);
  EXPECT_EQ(writer, &Writer);
  EXPECT_EQ(host_NextChunkModule(oldest, nullptr, nullptr, nullptr, nullptr), nullptr);
  // Later tests write projects without these modules' chunks.
  host_ClearChunkModules();
  EXPECT_EQ(host_NextChunkModule(nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(Host, ExternalDataNeedsACurrentProjectAndIsFreedWithIt) {
  int a = 1, b = 2;
  // Without a current project there is no list to hold the handle, so the call returns 1 and the
  // lookup finds nothing.
  EXPECT_EQ(V5ExternalDllSetHandle(10, &a), 1);
  EXPECT_EQ(V5ExternalDllGetHandle(10), nullptr);

  CurrentProject project;
  EXPECT_EQ(V5ExternalDllSetHandle(10, &a), 0);
  EXPECT_EQ(V5ExternalDllSetHandle(11, &b), 0);
  EXPECT_EQ(V5ExternalDllGetHandle(10), &a);
  EXPECT_EQ(V5ExternalDllSetHandle(10, &b), 0); // same key: new data
  EXPECT_EQ(V5ExternalDllGetHandle(10), &b);
  EXPECT_EQ(V5ExternalDllGetHandle(12), nullptr);
  // Setting key 10 twice replaced its data in place, so there are two entries and not three.
  ASSERT_EQ(dn_db_Main()->externalData.size(), 2u);
  EXPECT_EQ(dn_db_Main()->externalData[0].key, 10); // insertion order kept

  // Bytes read from a project file are the engine's own copy.
  const char bytes[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(extdll_SetHandle(10001, 4, const_cast<char *>(bytes)), 0);
  void *kept = V5ExternalDllGetHandle(10001);
  ASSERT_NE(kept, nullptr);
  EXPECT_NE(kept, bytes);
  EXPECT_EQ(std::memcmp(kept, bytes, 4), 0);

  // Keys 10 and 11 point at local variables of this test, so freeing the list may release the
  // engine's copy under 10001 but must leave the callers' data alone.
  extdll_FreeAll();
  EXPECT_EQ(V5ExternalDllGetHandle(10), nullptr);
  EXPECT_EQ(V5ExternalDllGetHandle(10001), nullptr);
}

} // namespace
