// A current engine project for the translator's tests, and a temporary folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "corvex.h"
#include "kelpin.h"

namespace kelpin::testing {

class TempDir {
public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelpin-XXXXXX").string();
    if (mkdtemp(pattern.data()))
      path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  const std::filesystem::path &path() const { return path_; }
  std::string operator/(const std::string &name) const { return (path_ / name).string(); }
  std::string Write(const std::string &name, const std::string &text) const {
    const std::string file = *this / name;
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }

private:
  std::filesystem::path path_;
};

inline std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
