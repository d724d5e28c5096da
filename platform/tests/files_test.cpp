#include "platform/files.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <functional>

#include <sys/stat.h>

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

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 07777;
}

// Sets the umask for one test and puts the old one back.
struct ScopedUmask {
  explicit ScopedUmask(mode_t mask) : old(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old); }
  mode_t old;
};

// Both writers: a replaced file keeps its mode (mkstemp made the new one 0600), a new
// file gets 0666 less the umask, or the mode a caller asks for a new file.
TEST(ReplacementMode, AReplacedFileKeepsItsModeAndANewOneFollowsTheUmask) {
  platform_test::TempDir dir;
  const ScopedUmask mask(027);
  EXPECT_EQ(platform::NewFileMode(), 0640u);
  const std::function<bool(const std::string&, std::string_view)> writers[] = {
      [](const std::string& path, std::string_view data) { return platform::ReplaceFile(path, data); },
      [](const std::string& path, std::string_view data) {
        platform::AtomicFile file;
        return file.Open(path) && file.Append(data) && file.Commit();
      },
  };
  int n = 0;
  for (const auto& write : writers) {
    SCOPED_TRACE(n);
    const std::string old = dir.File("old" + std::to_string(n) + ".are");
    const std::string fresh = dir.File("new" + std::to_string(n) + ".are");
    ++n;
    for (const mode_t mode : {0644u, 0604u, 0444u, 0755u}) {
      platform_test::WriteText(old, "1=OLD\r\n");
      ASSERT_EQ(::chmod(old.c_str(), mode), 0);
      EXPECT_EQ(platform::ReplacementMode(old), mode);
      ASSERT_TRUE(write(old, "1=NEW\r\n"));
      EXPECT_EQ(ModeOf(old), mode);
      EXPECT_EQ(platform_test::ReadText(old), "1=NEW\r\n");
      ::chmod(old.c_str(), 0644);
    }
    ASSERT_TRUE(write(fresh, "1=NEW\r\n"));
    EXPECT_EQ(ModeOf(fresh), 0640u);
  }
  EXPECT_EQ(platform::ReplacementMode(dir.File("none")), 0640u);
  EXPECT_EQ(platform::ReplacementMode(dir.File("none"), 0600), 0600u);
  ASSERT_TRUE(platform::ReplaceFile(dir.File("private"), "x", nullptr, 0600));
  EXPECT_EQ(ModeOf(dir.File("private")), 0600u);
  ::umask(0);
  EXPECT_EQ(platform::NewFileMode(), 0666u);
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
