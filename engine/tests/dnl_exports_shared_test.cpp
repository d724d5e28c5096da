// The macro-language exports as a host finds them in the shared library.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include "corvex.h"

namespace {

// Finds the already loaded library through the address of one of its exports, then looks up names
// in that copy.
TEST(DnlExports, AreFoundByNameAndTheRuntimeIsHidden) {
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void *>(&DN_DnlCompile), &info), 0);
  void *lib = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(lib, nullptr);
  for (const char *name :
       {"DN_DnlCompile", "DN_DnlExecute", "DN_DnlInterpret", "DN_DnlKillMacro", "DN_DnlPut5Ints",
        "DN_DnlPutRecInfo", "DN_DnlGetRecInfo", "DN_DnlGetInt", "DN_DnlPutInt", "DN_DnlGetDbl",
        "DN_DnlPutDbl", "DN_DnlGet4Dbl", "DN_DnlPut4Dbl", "DN_DnlGetXYZ", "DN_DnlPutXYZ",
        "DN_DnlGetString", "DN_DnlPutString"})
    EXPECT_NE(dlsym(lib, name), nullptr) << name;
  // A C++ function that became visible would appear under its mangled name, which a lookup of the
  // plain name misses, so both spellings are checked.
  for (const char *name : {"dnl_CompileStream", "_Z17dnl_CompileStreamPFiPvES_", "dnl_EnsureInit",
                           "_Z14dnl_EnsureInitv"})
    EXPECT_EQ(dlsym(lib, name), nullptr) << name;
  dlclose(lib);
}

// Relies on no context being selected when it starts; it does not deselect one itself. The outputs
// hold 5, null and "abc" beforehand, so a write by a refused call would show.
TEST(DnlExports, WithoutAProjectTheyReturnMinusOneAndWriteNothing) {
  int32_t result = 5;
  EXPECT_EQ(DN_DnlCompile(0, "roads", &result), -1);
  DnlMacro *macro = nullptr;
  EXPECT_EQ(DN_DnlExecute(0, 0, 0, "roads", &macro, &result), -1);
  int32_t ret = 5;
  EXPECT_EQ(DN_DnlInterpret(1, 0, macro, &ret, &result), -1);
  EXPECT_EQ(result, 5);
  EXPECT_EQ(ret, 5);
  EXPECT_EQ(macro, nullptr);
  char text[4] = "abc";
  EXPECT_EQ(DN_DnlGetString(0, 4, text), -1);
  EXPECT_STREQ(text, "abc");
}

} // namespace
