// A current engine project for the translator's tests, and a temporary folder.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "corvex.h"
#include "kelpin.h"
#include "suite_testing/temp_dir.h"

namespace kelpin::testing {

// The suite's test folder with the paths and writes these tests use.
class TempDir : public suite_testing::TempDir {
public:
  std::filesystem::path path() const { return Path(); }
  std::string operator/(const std::string &name) const { return File(name); }
  std::string Write(const std::string &name, const std::string &text) const {
    suite_testing::WriteText(File(name), text);
    return File(name);
  }
};

inline std::string ReadFile(const std::string &path) { return suite_testing::ReadText(path); }

// A new project made current through a context, with the layer ROADS; the map object and
// the search path are cleared at the end.
class ProjectTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(DN_ContextCreate(&context_), 0);
    TransactionContext *previous = nullptr;
    ASSERT_EQ(DN_SetTransactionContext(context_, &previous), 0);
    ASSERT_EQ(DN_NewLayer(1, 1, 0, 1, 0, 1, 0, "ROADS", &roads_), 0);
  }
  void TearDown() override {
    DN_DGNEndCfg();
    V5_SetSearchPath("");
    DN_ContextDestroy(context_);
  }

  int32_t AddLayer(const char *name) {
    int32_t index = -1;
    EXPECT_EQ(DN_NewLayer(1, 1, 0, 1, 0, 1, 0, name, &index), 0);
    return index;
  }

  // A dashed linetype read from a definition file on the search path.
  int32_t AddLinetype(const char *name) {
    dir_.Write("test.lin", std::string("1,") + name + ",0\n0.5\n");
    EXPECT_EQ(V5_SetSearchPath(dir_.path().c_str()), 0);
    int32_t added = 0, lines = 0, index = -1;
    EXPECT_EQ(DN_ReadLinetypeFile("test.lin", &added, &lines), 0);
    EXPECT_EQ(DN_GetLinetypeIndex(name, &index), 0);
    return index;
  }

  TransactionContext *context_ = nullptr;
  int32_t roads_ = -1;
  TempDir dir_;
};

} // namespace kelpin::testing
