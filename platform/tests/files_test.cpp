/*
 * Tests the ways of replacing files and the background flusher against real files in a temporary
 * folder. The replacement tests compare contents, modes and the number of folder entries, so a
 * temporary file left behind shows up as one entry too many. Rename failures are produced by a
 * hook that counts calls through two globals, set up afresh by each ScopedRename. The flusher is
 * tried on a growing file and on a pipe, where flushing fails.
 */
#include "platform/files.h"
#include "platform/flush_behind.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "temp_dir.h"

namespace {

// Counts every entry, hidden ones included, so leftover temporary files are seen whatever their
// names.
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
    // Two entries: good.job, still untouched, and the temporary file that takes the new text.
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
  // Commit after a failed Open must fail as well, so callers may chain the calls.
  EXPECT_FALSE(file.Commit());
}

// Renames that fail at the calls listed (1 is the first) and pass the others on.
std::vector<int> g_failing;
// Counts failed and passed renames alike, since the positions in g_failing refer to calls made.
int g_calls = 0;
int ScriptedRename(const char* from, const char* to) {
  ++g_calls;
  for (const int at : g_failing) {
    if (at == g_calls) {
      // The caller builds its message from errno, which the set test compares with the text for
      // EACCES.
      errno = EACCES;
      return -1;
    }
  }
  return std::rename(from, to);
}

// Routes renames through ScriptedRename while it lives. The constructor resets the count, so
// positions start at 1 in each scope, and the destructor puts back the function that was set
// before.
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
  // b.uds is left out, so the set mixes files to replace with a new one.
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
    // The renames run a, b, c and then the one that puts a back, so 3 breaks the set and 4 breaks
    // the restore.
    const ScopedRename failing({3, 4});
    std::string error;
    EXPECT_FALSE(platform::ReplaceFiles(files, &error));
    const std::string kept = "; the old " + dir.File("a.uds") + " is kept as ";
    const auto at = error.find(kept);
    ASSERT_NE(at, std::string::npos) << error;
    // The kept path is whatever follows the prefix, so it has to be the last thing in the message.
    EXPECT_EQ(platform_test::ReadText(error.substr(at + kept.size())), "old a");
    EXPECT_EQ(platform_test::ReadText(dir.File("a.uds")), "new a");
    // Moves the kept file back by hand, so the folder holds the old a and c again before the run
    // that succeeds.
    std::filesystem::rename(error.substr(at + kept.size()), dir.File("a.uds"));
  }
  EXPECT_EQ(FilesIn(dir.Path()), 2u);
  ASSERT_TRUE(platform::ReplaceFiles(files));
  for (const char* name : {"a", "b", "c"})
    EXPECT_EQ(platform_test::ReadText(dir.File(std::string(name) + ".uds")), std::string("new ") + name);
  // Three entries: after success no kept copy of an old file remains.
  EXPECT_EQ(FilesIn(dir.Path()), 3u);
}

// A failed stat gives 07777, a mode none of these tests expects, so a missing file fails the
// comparison.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 07777;
}

// Sets the umask for one test and puts the old one back.
struct ScopedUmask {
  // umask can only be read by setting it; the call returns the mask it replaced.
  explicit ScopedUmask(mode_t mask) : old(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old); }
  mode_t old;
};

// Both writers: a replaced file keeps its mode (mkstemp made the new one 0600), a new
// file gets 0666 less the umask, or the mode a caller asks for a new file.
TEST(ReplacementMode, AReplacedFileKeepsItsModeAndANewOneFollowsTheUmask) {
  platform_test::TempDir dir;
  // 0666 less 027 is 0640, the mode expected of new files below.
  const ScopedUmask mask(027);
  EXPECT_EQ(platform::NewFileMode(), 0640u);
  const std::function<bool(const std::string&, std::string_view)> writers[] = {
      [](const std::string& path, std::string_view data) { return platform::ReplaceFile(path, data); },
      [](const std::string& path, std::string_view data) {
        platform::AtomicFile file;
        return file.Open(path) && file.Append(data) && file.Commit();
      },
      [](const std::string& path, std::string_view data) {
        // The temporary file is made in the target's own folder, which keeps the rename within one
        // file system.
        const std::string temp = platform::MakeTempFile(platform::FolderOf(path), ".w.");
        platform_test::WriteText(temp, std::string(data));
        return platform::InstallFile(temp, path);
      },
  };
  int n = 0;
  for (const auto& write : writers) {
    SCOPED_TRACE(n);
    const std::string old = dir.File("old" + std::to_string(n) + ".are");
    const std::string fresh = dir.File("new" + std::to_string(n) + ".are");
    ++n;
    // After 0444 an ordinary user could not open the file for the next WriteText, hence the chmod
    // to 0644 that ends each round.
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
  // The changed mask shows at once, so the mode is not remembered from the earlier call. The guard
  // still restores the mask the process started with.
  EXPECT_EQ(platform::NewFileMode(), 0666u);
}

TEST(InstallFile, AFailedRenameKeepsTheOldFileAndLeavesNothing) {
  platform_test::TempDir dir;
  const std::string path = dir.File("site.dgn");
  platform_test::WriteText(path, "old");
  const std::string temp = platform::MakeTempFile(dir.Path(), ".site.dgn.");
  platform_test::WriteText(temp, "new");
  {
    const ScopedRename failing({1});
    std::string error;
    EXPECT_FALSE(platform::InstallFile(temp, path, &error));
    EXPECT_NE(error.find("site.dgn"), std::string::npos);
  }
  EXPECT_EQ(platform_test::ReadText(path), "old");
  // One entry: the temporary file is removed when the rename fails.
  EXPECT_EQ(FilesIn(dir.Path()), 1u);
  EXPECT_FALSE(platform::InstallFile(dir.File("gone"), path));
  EXPECT_EQ(platform_test::ReadText(path), "old");
}

TEST(TempFiles, MadeEmptyWithTheirPrefix) {
  platform_test::TempDir dir;
  const std::string a = platform::MakeTempFile(dir.Path(), "VKR");
  const std::string b = platform::MakeTempFile(dir.Path(), "VKR");
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);
  // rfind with position 0 can match only at the start, which makes it a prefix test.
  EXPECT_EQ(a.rfind(dir.Path() + "/VKR", 0), 0u);
  EXPECT_EQ(std::filesystem::file_size(a), 0u);
  // An empty path is how a failure is told.
  EXPECT_TRUE(platform::MakeTempFile(dir.File("missing"), "VKR").empty());
}

}  // namespace

// A flush is made once a step has been written; a failed one is what Finish reports. A pipe
// cannot be flushed, so a flush made on one fails whoever runs the test.
TEST(FlushBehind, FlushesEachStepAndReportsAFailedFlush) {
  // Polls for about five seconds at most (5000 sleeps of 1 ms), so the test need not assume that a
  // flush is done when Written returns.
  auto flushesReach = [](platform::FlushBehind& f, int n) {
    for (int i = 0; i < 5000 && f.Flushes() < n; ++i)
      usleep(1000);
    return f.Flushes() >= n;
  };
  platform_test::TempDir dir;
  const std::string path = dir.File("growing.raw");
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  {
    platform::FlushBehind flusher(fd, 4096);
    const std::string block(3000, 'x');
    ASSERT_EQ(write(fd, block.data(), block.size()), 3000);
    flusher.Written(3000);
    ASSERT_EQ(write(fd, block.data(), block.size()), 3000);
    // Written takes the running total, not the size of the last write: 3000 is below the step of
    // 4096, 6000 is past it.
    flusher.Written(6000);
    EXPECT_TRUE(flushesReach(flusher, 1));
    ASSERT_EQ(write(fd, block.data(), block.size()), 3000);
    flusher.Written(9000);  // less than a step past the flush
    int error = 0;
    EXPECT_TRUE(flusher.Finish(&error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(flusher.Flushes(), 1);
  }
  // Closed only after the flusher's scope has ended, so the descriptor outlives its user.
  close(fd);

  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  {
    platform::FlushBehind below(pipeEnds[1], 100);
    // One byte short of the step: no flush is tried, so even a pipe finishes well.
    below.Written(99);
    EXPECT_TRUE(below.Finish());
    EXPECT_EQ(below.Flushes(), 0);
  }
  {
    platform::FlushBehind failing(pipeEnds[1], 100);
    failing.Written(100);
    // A failed flush is counted too, or this wait would run out.
    EXPECT_TRUE(flushesReach(failing, 1));
    int error = 0;
    EXPECT_FALSE(failing.Finish(&error));
    EXPECT_EQ(error, EINVAL);
    EXPECT_FALSE(failing.Finish());  // stays failed
  }
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}
