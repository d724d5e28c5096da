#include "platform/files.h"

#include <gtest/gtest.h>
#include <filesystem>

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
