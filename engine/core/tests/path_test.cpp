// The engine's file search and small file functions.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/file/dn_db.h"
#include "core/runtime/engine.h"
#include "core/runtime/path.h"
#include "core/runtime/str_helpers.h"
#include "testing/engine_fixture.h"

using corvex::testing::CurrentProject;
using corvex::testing::ScopedEnv;
using corvex::testing::TempDir;

namespace {

// A project in <root>/p, support directories <root>/s1;<root>/s2, engine directory <root>/e
// and the working directory <root>/w.
class Search : public ::testing::Test {
protected:
  // The old engine and working directories are read before either is changed, so that TearDown can
  // put them back. The five directories are made before w is entered, because current_path throws
  // when its target is missing.
  void SetUp() override {
    savedEngineDir_ = path_GetEngineDir();
    savedCwd_ = std::filesystem::current_path();
    for (const char *d : {"p", "s1", "s2", "e", "w"})
      std::filesystem::create_directory(root.path() / d);
    path_SetSupportDir((root / "s1" + ";" + root / "s2").c_str());
    path_SetEngineDir((root / "e").c_str());
    std::filesystem::current_path(root.path() / "w");
    // a.pro is never written; the search needs only the directory part of this path, here p.
    dn_db_SetProjectPath((root / "p/a.pro").c_str());
  }
  void TearDown() override {
    std::filesystem::current_path(savedCwd_);
    path_SetEngineDir(savedEngineDir_.c_str());
    path_SetSupportDir("");
  }

  // The buffer is returned on a miss too, which lets a test check what the search leaves there.
  std::string Find(const char *name, int flag, int expectFound = 1) {
    char path[corvex::kPathLen];
    EXPECT_EQ(path_FindFile(name, path, flag, nullptr, nullptr), expectFound) << name;
    return path;
  }

  TempDir root;
  CurrentProject project;

private:
  std::string savedEngineDir_;
  std::filesystem::path savedCwd_;
};

TEST_F(Search, ProjectThenSupportThenEngineDirectoryThenTheNameAsGiven) {
  // The same name lies in all five places, so each removal below uncovers the next one in the
  // search order.
  for (const char *d : {"p", "s1", "s2", "e", "w"})
    root.Write(std::string(d) + "/x.ini", d);
  EXPECT_EQ(Find("x.ini", 1), root / "p/x.ini");
  std::filesystem::remove(root.path() / "p/x.ini");
  EXPECT_EQ(Find("x.ini", 1), root / "s1/x.ini");
  std::filesystem::remove(root.path() / "s1/x.ini");
  EXPECT_EQ(Find("x.ini", 1), root / "s2/x.ini");
  std::filesystem::remove(root.path() / "s2/x.ini");
  EXPECT_EQ(Find("x.ini", 1), root / "e/x.ini");
  std::filesystem::remove(root.path() / "e/x.ini");
  EXPECT_EQ(Find("x.ini", 1), "x.ini"); // in the working directory
  std::filesystem::remove(root.path() / "w/x.ini");
  EXPECT_EQ(Find("x.ini", 1, 0), "x.ini"); // the name as given, also when missing
}

TEST_F(Search, FlagZeroStopsAfterTheProjectDirectory) {
  // The only copy is in s1: flag 0 gives up after p and hands back the bare name, flag 1 goes on
  // and finds it.
  root.Write("s1/x.ini", "s1");
  EXPECT_EQ(Find("x.ini", 0, 0), "x.ini");
  EXPECT_EQ(Find("x.ini", 1), root / "s1/x.ini");

  // A project without a directory part (or none at all) goes straight on.
  dn_db_SetProjectPath("noname");
  EXPECT_EQ(Find("x.ini", 0), root / "s1/x.ini");
}

TEST_F(Search, NamesWithADirectoryPartSkipTheProjectDirectory) {
  root.Write("p/sub/x.ini", "p");
  root.Write("s2/sub/x.ini", "s2");
  // The copy under p is passed over even with flag 0, and the search still goes on through the
  // support directories.
  EXPECT_EQ(Find("sub/x.ini", 0), root / "s2/sub/x.ini");
  std::string absolute = root / "p/sub/x.ini";
  EXPECT_EQ(Find(absolute.c_str(), 0), absolute);
}

TEST_F(Search, OnlyRegularFilesCountAndModeAndSizeAreReported) {
  // A directory with the wanted name sits in the first place searched; taking it for a hit would
  // hide the file in e.
  std::filesystem::create_directory(root.path() / "p/x.ini");
  root.Write("e/x.ini", "12345");
  char path[corvex::kPathLen];
  uint32_t mode = 1;
  int64_t size = 1;
  ASSERT_EQ(path_FindFile("x.ini", path, 1, &mode, &size), 1);
  EXPECT_EQ(std::string(path), root / "e/x.ini");
  EXPECT_TRUE(S_ISREG(mode));
  EXPECT_EQ(size, 5);
  EXPECT_EQ(path_FindFile("missing.ini", path, 1, &mode, &size), 0);
  EXPECT_EQ(mode, 0u);
  EXPECT_EQ(size, 0);
}

TEST_F(Search, DirectoryListSkipsEmptyAndOverlongEntries) {
  root.Write("s2/y.ini", "y");
  // An empty and a 250-character entry stand before s2, so the hit shows that neither ends the
  // walk through the list.
  std::string list = ";" + std::string(250, 'd') + ";" + root / "s2";
  char path[corvex::kPathLen] = "junk";
  EXPECT_EQ(path_FindFileInDirList(list.c_str(), "y.ini", path, nullptr, nullptr), 1);
  EXPECT_EQ(std::string(path), root / "s2/y.ini");
  EXPECT_EQ(path_FindFileInDirList(list.c_str(), "z.ini", path, nullptr, nullptr), 0);
  // Unlike path_FindFile, which hands back the name on a miss, this one leaves an empty path.
  EXPECT_STREQ(path, "");
  std::string longName(300, 'n');
  EXPECT_EQ(path_FindFileInDirList(list.c_str(), longName.c_str(), path, nullptr, nullptr), 0);
}

TEST_F(Search, FindWithExtAppendsTheExtensionUnlessPresent) {
  root.Write("e/proto.pro", "");
  root.Write("e/PLAN.PRO", "");
  EXPECT_EQ(file_FindWithExt("proto", ".pro", 1), 1);
  // The extension is matched without regard to case; otherwise PLAN.PRO.pro would be looked for
  // and missed.
  EXPECT_EQ(file_FindWithExt("PLAN.PRO", ".pro", 1), 1);
  EXPECT_EQ(file_FindWithExt("plan", ".xyz", 1), 0);
  EXPECT_EQ(file_FindOnPath("proto.pro", 1), 1);
  FilePtr file = file_OpenOnPath("proto.pro", "r", 1);
  EXPECT_NE(file, nullptr);
  EXPECT_EQ(file_OpenOnPath("none.pro", "r", 1), nullptr);
}

TEST(PathFunctions, ChangeExtReplacesOnlyTheNamesExtension) {
  // An extension works with or without its dot, and an empty one removes the old one with its dot.
  // Only the last dot of the name counts, so d.x stays whole.
  struct Case {
    const char *path, *ext, *out;
  } cases[] = {
      {"/d/a.pro", "plk", "/d/a.plk"},   {"/d/a.pro", ".plk", "/d/a.plk"},
      {"/d.x/a", "plk", "/d.x/a.plk"},   {"a.b.c", "x", "a.b.x"},
      {"C:\\P\\a.pro", "plk", "C:\\P\\a.plk"}, {"/d/a.pro", "", "/d/a"},
  };
  for (const Case &c : cases) {
    char out[corvex::kPathLen];
    path_ChangeExt(c.path, c.ext, out);
    EXPECT_STREQ(out, c.out) << c.path;
  }
}

TEST(PathFunctions, CreateDeleteAndTemporaryNames) {
  TempDir dir;
  int32_t error = 0;
  std::string path = dir / "made.txt";
  file_Create(path.c_str(), &error);
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
  file_Delete(path.c_str());
  EXPECT_FALSE(std::filesystem::exists(path));
  // The directory no/such does not exist and file_Create does not make it, so the call reports an
  // error.
  file_Create((dir / "no/such/dir.txt").c_str(), &error);
  EXPECT_EQ(error, 14);

  ScopedEnv tmp("TMPDIR", dir.path().c_str());
  char name[corvex::kPathLen];
  ASSERT_EQ(file_TempName(name), 1);
  std::filesystem::path made(name);
  EXPECT_EQ(made.parent_path(), dir.path());
  // A backward search from position 0 can match only at the start, so 0 means the name has this
  // prefix.
  EXPECT_EQ(made.filename().string().rfind("TP_", 0), 0u);
  EXPECT_TRUE(std::filesystem::is_regular_file(made));
  char second[corvex::kPathLen];
  // The first file still exists here, so the second call has to pick another name.
  ASSERT_EQ(file_TempName(second), 1);
  EXPECT_STRNE(name, second);
}

TEST(PathFunctions, EndsWithIgnoresCaseAndRefusesEmptyTexts) {
  EXPECT_EQ(str_EndsWith("plan.PRO", ".pro"), 1);
  EXPECT_EQ(str_EndsWith(".pro", ".pro"), 1);
  EXPECT_EQ(str_EndsWith("pro", ".pro"), 0);
  // Strictly, any text ends with an empty one, but an empty ending is answered with 0 here.
  EXPECT_EQ(str_EndsWith("", ""), 0);
  EXPECT_EQ(str_EndsWith("a", ""), 0);
  EXPECT_EQ(str_EndsWith(nullptr, "a"), 0);
}

} // namespace
