// Contexts and project settings through the shared library, as the desktop application
// and outside hosts use them.
#include <dlfcn.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "corvex.h"

namespace {

// Hosts that bind at run time depend on these exact names, so renaming an export breaks them even
// where everything still links. The internal names must not resolve.
TEST(SharedContexts, ContextAndSettingsExportsAreFoundByName) {
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void *>(&DN_ContextCreate), &info), 0);
  void *lib = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(lib, nullptr);
  for (const char *name :
       {"DN_ContextCreate", "DN_ContextDestroy", "DN_SetTransactionContext", "DN_Context_Next",
        "DN_ContextGetItem", "DN_ContextPutItem", "DN_Context_GetItemPtr", "DN_GetUnitSettings",
        "DN_SetUnitSettings", "DN_GetProjectUnits", "DN_SetProjectUnits", "DN_GetDecimalSettings",
        "DN_SetDecimalSettings", "DN_GetPrecisionSettings", "DN_SetPrecisionSettings",
        "DN_GetCogoSettings", "DN_SetCogoSettings", "DN_Formatting_GetDefaults",
        "DN_Formatting_SetDefaults", "DN_GetTravSettings", "DN_SetTravSettings",
        "DN_GetFieldTSettings", "DN_SetFieldTSettings", "DN_GetPointSettings",
        "DN_SetPointSettings", "DN_GetGridSettings", "DN_SetGridSettings", "DN_GetSnapSettings",
        "DN_SetSnapSettings", "DN_GetDisplaySettings", "DN_SetDisplaySettings",
        "DN_GetDisplayAutoSettings", "DN_SetDisplayAutoSettings", "DN_GetObjSnapSettings",
        "DN_SetObjSnapSettings", "DN_GetSearchSettings", "DN_SetSearchSettings",
        "DN_GetPlotSettings", "DN_SetPlotSettings", "DN_CreatePlotFile",
        "DN_GetSheetScaleFactor"})
    EXPECT_NE(dlsym(lib, name), nullptr) << name;
  for (const char *name : {"ctx_PutItem", "settings_ConvertPressure", "parse_KeyCharToKind"})
    EXPECT_EQ(dlsym(lib, name), nullptr) << name;
  dlclose(lib);
}

// Follows one context through create, select, use and destroy. The order matters: the settings
// calls work on the selected context, and the last checks need it destroyed while still selected.
TEST(SharedContexts, ApplicationSessionFromStartToExit) {
  TransactionContext *context = nullptr;
  ASSERT_EQ(DN_ContextCreate(&context), 0);
  ASSERT_NE(context, nullptr);
  // Preset to a non-null value, so that the null expected below shows the call wrote it.
  TransactionContext *previous = context;
  ASSERT_EQ(DN_SetTransactionContext(context, &previous), 0);
  EXPECT_EQ(previous, nullptr);

  // Item number and text. The numbers are put out of order, so storing must not rely on 0, 1, 2.
  const char *items[3][2] = {{"0", "surveyor"}, {"2", "FIELD-PC"}, {"1", "System"}};
  for (const auto &item : items) {
    int32_t done = 0;
    // The length counts the terminator, 9 for "FIELD-PC", so the text comes back as a complete C
    // string.
    EXPECT_EQ(DN_ContextPutItem(context, std::stoi(item[0]),
                                static_cast<int32_t>(std::strlen(item[1]) + 1), item[1], &done),
              0);
    EXPECT_EQ(done, 1);
  }
  char buffer[32];
  int32_t found = 0;
  // A null context stands for the selected one: this finds the item put through the explicit
  // pointer above.
  ASSERT_EQ(DN_ContextGetItem(nullptr, 2, sizeof buffer, &found, buffer), 0);
  EXPECT_EQ(found, 1);
  EXPECT_STREQ(buffer, "FIELD-PC");

  // What the raw-data reduction reads of a new project.
  double curveBase = 0;
  int32_t v[7];
  // The first output is separate, so v[0] is the second argument, v[4] the sixth and v[6] the
  // eighth. Exact comparison works for curveBase because -100 has an exact double value.
  ASSERT_EQ(DN_GetCogoSettings(&curveBase, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]), 0);
  EXPECT_EQ(curveBase, -100.0);
  EXPECT_EQ(v[4], 20);
  EXPECT_EQ(v[6], 13);

  ASSERT_EQ(DN_ContextDestroy(context), 0);
  // Destroying the selected context leaves no project behind it, so calls that need one return -1,
  // and so does deselecting when nothing is selected.
  EXPECT_EQ(DN_NoOP(), -1);
  EXPECT_EQ(DN_GetCogoSettings(&curveBase, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]), -1);
  EXPECT_EQ(DN_SetTransactionContext(nullptr, &previous), -1);
}

} // namespace
