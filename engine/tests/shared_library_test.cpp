// The shared engine library as a host sees it: exports by name, internals hidden.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include "corvex.h"
#include "testing/fake_host.h"

namespace {

// Looks at the engine as a loaded shared library: which names resolve, how exports answer with no
// context, and whether a notification reaches the host. The helper finds the library through the
// address of DN_NoOP and opens it without loading another copy; its caller closes the handle.
void *Library() {
  Dl_info info{};
  EXPECT_NE(dladdr(reinterpret_cast<void *>(&DN_NoOP), &info), 0);
  void *handle = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(handle, nullptr) << info.dli_fname;
  return handle;
}

TEST(SharedLibrary, ExportsAreFoundByNameAndInternalsAreHidden) {
  void *lib = Library();
  ASSERT_NE(lib, nullptr);
  for (const char *name :
       {"DN_NoOP", "DN_GetEngineVersion", "DN_GetDbaseVersion", "DN_SetAppVersion",
        "DN_IsProjectDirty", "DN_SetDirtyFlag", "DN_UpdateIni", "DN_ReadIni", "DN_WriteIni",
        "V5RegisterCallbacksError", "V5RegisterCallbacksMessage", "V5RegisterCallbacksGraphic",
        "V5RegisterAddProjectCallbacks", "V5SetNotifyProc", "V5SetNotification",
        "V5GetNotifications", "V5ClearNotifications", "V5NotificationsOnOff",
        "V5ExternalDllSetHandle", "V5ExternalDllGetHandle"})
    EXPECT_NE(dlsym(lib, name), nullptr) << name;
  // The last two names are the C++ mangled forms of the first two, so an internal function is
  // caught whichever linkage it has.
  for (const char *name : {"slot_Create", "host_CheckEscape", "ini_GetInt", "_Z11slot_Createv",
                           "_Z16host_CheckEscapev"})
    EXPECT_EQ(dlsym(lib, name), nullptr) << name;
  dlclose(lib);
}

TEST(SharedLibrary, BeforeAnyContextFrameExportsFailAndWriteNothing) {
  // -5 is a marker that shows whether a failing export wrote to its output.
  int32_t version = -5, dirty = -5;
  EXPECT_EQ(DN_NoOP(), -1);
  EXPECT_EQ(DN_GetEngineVersion(&version), -1);
  EXPECT_EQ(DN_IsProjectDirty(&dirty), -1);
  EXPECT_EQ(version, -5);
  EXPECT_EQ(dirty, -5);
  // Registration exports need no project.
  EXPECT_EQ(V5ExternalDllSetHandle(1, &version), 1);
  EXPECT_EQ(V5ExternalDllGetHandle(1), nullptr);
}

TEST(SharedLibrary, TheFakeHostReceivesNotificationsThroughTheLibrary) {
  auto &host = corvex::testing::FakeHost::Get();
  host.Reset();
  EXPECT_EQ(V5SetNotification(17), 0);
  auto seen = host.NotificationsOf(0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].reason, 0);
  EXPECT_EQ(seen[0].bits, std::vector<int>{17});
  // Notification n is bit n of the word, so bits 0 and 17 give 1 + 131072 = 131073.
  EXPECT_EQ(*V5GetNotifications(), (1u << 0) | (1u << 17));
}

} // namespace
