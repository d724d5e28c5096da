// The shared library as a host loads it: every export found by its plain name.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "draxel.h"

// Loads the built library at run time and looks its symbols up by name, so a missing or
// C++-mangled export fails here rather than at link time. It then calls two exports through the
// pointers found.
TEST(Exports, FoundByNameWithCLinkage) {
  void *library = dlopen(DRAXEL_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  for (const char *name : {"dgnInit", "dgnTerm", "dgnOpen", "dgnOpenR", "dgnOpenCreate",
                           "dgnClose", "dgnGetFileHeader", "dgnWriteFileHeader",
                           "dgnStartEntityRead", "dgnEntGoTo", "dgnEntRead", "dgnEntHeaderRead",
                           "dgnEntDataRead", "dgnEntWrite"})
    EXPECT_NE(dlsym(library, name), nullptr) << name;
  // Internal routines stay hidden.
  for (const char *name : {"R8pc", "_ZN6draxel4R8pcEPKt", "_ZN6draxel7g_slotsE"})
    EXPECT_EQ(dlsym(library, name), nullptr) << name;

  using Init = int16_t (*)(void);
  using Close = int16_t (*)(int16_t);
  // dlsym returns an untyped pointer, so these aliases must match the exported signatures exactly;
  // nothing checks them.
  auto init = reinterpret_cast<Init>(dlsym(library, "dgnInit"));
  auto close = reinterpret_cast<Close>(dlsym(library, "dgnClose"));
  ASSERT_NE(init, nullptr);
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(init(), 0);
  // No file has been opened since init.
  EXPECT_EQ(close(1), -2);
  EXPECT_EQ(close(7), -10);
  dlclose(library);
}
