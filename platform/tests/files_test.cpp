#include "platform/files.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace {

std::size_t FilesIn(const std::string& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

TEST(AtomicFile, ReplacesOnlyOnCommit) {
  platform_test::TempDir dir;
  const std::string path = dir.File("good.job");
  platform_test::WriteText(path, "old contents\r\n");
  {
    platform::AtomicFile file;
    ASSERT_TRUE(file.Open(path));
    ASSERT_TRUE(file.Append("half a"));
    EXPECT_EQ(FilesIn(dir.Path()), 2u);
  }  // dropped without Commit
  EXPECT_EQ(platform_test::ReadText(path), "old contents\r\n");
  EXPECT_EQ(FilesIn(dir.Path()), 1u);

  platform::AtomicFile file;
  ASSERT_TRUE(file.Open(path));
  ASSERT_TRUE(file.Append("new "));
  ASSERT_TRUE(file.Append("contents"));
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(platform_test::ReadText(path), "new contents");
  EXPECT_EQ(FilesIn(dir.Path()), 1u);
}

TEST(AtomicFile, FailsInAMissingFolder) {
  platform_test::TempDir dir;
  platform::AtomicFile file;
  EXPECT_FALSE(file.Open(dir.File("no/such/folder/x.are")));
  EXPECT_FALSE(file.Commit());
}

// Renames that fail at the calls listed (1 is the first) and pass the others on.
std::vector<int> g_failing;
int g_calls = 0;
int ScriptedRename(const char* from, const char* to) {
  ++g_calls;
  for (const int at : g_failing) {
    if (at == g_calls) {
      errno = EACCES;
      return -1;
    }
  }
  return std::rename(from, to);
}

struct ScopedRename {
  explicit ScopedRename(std::vector<int> failing) : previous(platform::SetReplaceFilesRename(ScriptedRename)) {
    g_failing = std::move(failing);
    g_calls = 0;
  }
  ~ScopedRename() { platform::SetReplaceFilesRename(previous); }
  platform::RenameFunction previous;
};

TEST(ReplaceFiles, ReplacesTheWholeSetOrPutsTheOldOnesBack) {
  platform_test::TempDir dir;
  const std::vector<platform::FileContent> files = {
      {dir.File("a.uds"), "new a"}, {dir.File("b.uds"), "new b"}, {dir.File("c.uds"), "new c"}};
  platform_test::WriteText(dir.File("a.uds"), "old a");
  platform_test::WriteText(dir.File("c.uds"), "old c");
  {  // The third rename fails: a is put back, b (new) removed, c never touched.
    const ScopedRename failing({3});
    std::string error;
    EXPECT_FALSE(platform::ReplaceFiles(files, &error));
    EXPECT_EQ(error, "cannot rename over " + dir.File("c.uds") + ": " + std::strerror(EACCES));
  }
  EXPECT_EQ(platform_test::ReadText(dir.File("a.uds")), "old a");
  EXPECT_EQ(platform_test::ReadText(dir.File("c.uds")), "old c");
  EXPECT_EQ(FilesIn(dir.Path()), 2u);
  {  // When putting a back fails too, the old a is kept and named.
    const ScopedRename failing({3, 4});
    std::string error;
    EXPECT_FALSE(platform::ReplaceFiles(files, &error));
    const std::string kept = "; the old " + dir.File("a.uds") + " is kept as ";
    const auto at = error.find(kept);
    ASSERT_NE(at, std::string::npos) << error;
    EXPECT_EQ(platform_test::ReadText(error.substr(at + kept.size())), "old a");
    EXPECT_EQ(platform_test::ReadText(dir.File("a.uds")), "new a");
    std::filesystem::rename(error.substr(at + kept.size()), dir.File("a.uds"));
  }
  EXPECT_EQ(FilesIn(dir.Path()), 2u);
  ASSERT_TRUE(platform::ReplaceFiles(files));
  for (const char* name : {"a", "b", "c"})
    EXPECT_EQ(platform_test::ReadText(dir.File(std::string(name) + ".uds")), std::string("new ") + name);
  EXPECT_EQ(FilesIn(dir.Path()), 3u);
}

TEST(TempFiles, MadeEmptyWithTheirPrefix) {
  platform_test::TempDir dir;
  const std::string a = platform::MakeTempFile(dir.Path(), "VKR");
  const std::string b = platform::MakeTempFile(dir.Path(), "VKR");
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);
  EXPECT_EQ(a.rfind(dir.Path() + "/VKR", 0), 0u);
  EXPECT_EQ(std::filesystem::file_size(a), 0u);
  EXPECT_TRUE(platform::MakeTempFile(dir.File("missing"), "VKR").empty());
}

}  // namespace
