// The engine's INI files: reader, writer, engine settings and the INI exports.
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/file/dn_db.h"
#include "core/records/rec.h"
#include "core/runtime/engine.h"
#include "core/runtime/ini.h"
#include "corvex.h"
#include "macro/dnl.h"
#include "suite_testing/write_failure.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using corvex::testing::CurrentProject;
using corvex::testing::ReadFile;
using corvex::testing::ScopedEnv;
using corvex::testing::TempDir;

namespace {

// Points the engine directory at a fresh folder and restores the search path afterwards.
class Ini : public ::testing::Test {
protected:
  // Clears the support directories so that file searches come down to the temporary engine
  // directory, and starts from default settings. The old engine directory is saved before it is
  // replaced.
  void SetUp() override {
    savedEngineDir_ = path_GetEngineDir();
    path_SetEngineDir(dir.path().c_str());
    path_SetSupportDir("");
    ini_SetDefaults();
  }
  // The settings and the search path are shared by the whole program, so later tests would
  // otherwise look in a folder that is gone.
  void TearDown() override {
    path_SetEngineDir(savedEngineDir_.c_str());
    path_SetSupportDir("");
    ini_SetDefaults();
  }

  // Reads the engine settings from a server INI with this text.
  void ReadServer(const std::string &text) {
    dir.Write("v5server.ini", text);
    // A read with flag 1 keeps the current value of a key the file lacks. Without this reset, a
    // value from an earlier call would pass for a default.
    ini_SetDefaults();
    // Starts at -1 so that the check for 0 proves the reader wrote it.
    int32_t error = -1;
    ASSERT_EQ(ini_ReadEngineSettings(1, &error), 0);
    EXPECT_EQ(error, 0);
  }

  TempDir dir;
  // Takes RUZEZID out of the environment during the test, because a support INI named there would
  // change the search path.
  ScopedEnv noSupportIni{"RUZEZID", nullptr};

private:
  // A string of its own, so the saved path does not depend on the engine's storage once the
  // directory changes.
  std::string savedEngineDir_;
};

// Each row loads one [DBTYPE] section and checks one getter. Out-of-range numbers move to the
// nearest limit: maxRec=500 becomes 1000 and 9000000 becomes 8000000. A missing or empty value
// gives the default instead, so maxRec= yields 60000 and not the lower limit. maxAlphaPt has a
// lower limit of 0, so -3 becomes 0 and 25 stays.
TEST_F(Ini, ServerKeysAreClampedAndMatchedByTheirWholeName) {
  struct Case {
    const char *lines;
    int (*get)();
    int expected;
  } cases[] = {
      {"maxRec=500", ini_GetMaxRec, 1000},
      {"maxRec=9000000", ini_GetMaxRec, 8000000},
      {"maxRec= 5000", ini_GetMaxRec, 1000}, // a blank before the digits reads as 0
      {"maxRec=12abc", ini_GetMaxRec, 1000},
      {"maxRec=99999999999999999999", ini_GetMaxRec, 8000000},
      {"maxRec=250000", ini_GetMaxRec, 250000},
      {"MAXREC=2000", ini_GetMaxRec, 2000},
      {"maxRec =3000", ini_GetMaxRec, 3000},
      {"maxRec", ini_GetMaxRec, 60000},   // no '=': default
      {"maxRec=", ini_GetMaxRec, 60000},  // empty value: default
      {"maxRecords=5", ini_GetMaxRec, 60000},
      {"maxRecords=5\nmaxRec=7000", ini_GetMaxRec, 7000},
      {"maxRec=4000\nmaxRec=5000", ini_GetMaxRec, 4000}, // the first entry counts
      {"maxPt=70000", ini_GetMaxPt, 70000},
      {"maxPt=10", ini_GetMaxPt, 1000},
      {"maxAlphaPt=-3", ini_GetMaxAlphaPt, 0},
      {"maxAlphaPt=9000001", ini_GetMaxAlphaPt, 8000000},
      {"maxAlphaPt=25", ini_GetMaxAlphaPt, 25},
      {"maxAlphaPt=0", ini_GetMaxAlphaPt, 0},
  };
  for (const Case &c : cases) {
    // The case's own text is printed on failure, since all rows share one check.
    ReadServer(std::string("[DBTYPE]\n") + c.lines + "\n");
    EXPECT_EQ(c.get(), c.expected) << c.lines;
  }
}

TEST_F(Ini, EveryServerKeyIsReadFromItsSection) {
  ReadServer("[DBTYPE]\nmaxRec=2000\nmaxPt=3000\nmaxAlphaPt=40\n"
             "[DNTYPE]\nescCount=7\n"
             "[USER]\nDnlDebug=3\nShowIcon=0\nFindOffObjects=0\nLockFileOnOpen=1\n"
             "DrawTraceSolid=0\nNumXorBuffers=4\nProto=field.pro\n");
  EXPECT_EQ(ini_GetMaxRec(), 2000);
  EXPECT_EQ(ini_GetMaxPt(), 3000);
  EXPECT_EQ(ini_GetMaxAlphaPt(), 40);
  EXPECT_EQ(ini_GetEscCount(), 7);
  EXPECT_EQ(ini_GetDnlDebug(), 3);
  // The debug level is also handed on to the macro module, which has its own getter.
  EXPECT_EQ(dnl_GetDebugLevel(), 3);
  EXPECT_EQ(ini_GetShowIcon(), 0);
  EXPECT_EQ(ini_GetFindOffObjects(), 0);
  EXPECT_EQ(ini_GetLockFileOnOpen(), 1);
  EXPECT_EQ(ini_GetDrawTraceSolid(), 0);
  EXPECT_EQ(ini_GetNumXorBuffers(), 4);
  EXPECT_STREQ(ini_GetProtoName(), "field.pro");
}

TEST_F(Ini, DefaultsHoldWhenTheFileOrItsKeysAreMissing) {
  int32_t error = -1;
  // A missing INI file is not an error: the call returns 0 and leaves the settings as they are.
  ASSERT_EQ(ini_ReadEngineSettings(1, &error), 0); // no INI anywhere
  EXPECT_EQ(ini_GetMaxRec(), 60000);
  EXPECT_EQ(ini_GetMaxPt(), 60000);
  EXPECT_EQ(ini_GetMaxAlphaPt(), 0);
  EXPECT_EQ(ini_GetEscCount(), 100);
  EXPECT_EQ(ini_GetDnlDebug(), 1);
  EXPECT_EQ(ini_GetShowIcon(), 1);
  EXPECT_EQ(ini_GetFindOffObjects(), 1);
  EXPECT_EQ(ini_GetLockFileOnOpen(), 0);
  EXPECT_EQ(ini_GetDrawTraceSolid(), 1);
  EXPECT_EQ(ini_GetNumXorBuffers(), 0);
  EXPECT_STREQ(ini_GetProtoName(), "dunmer.pro");

  // A key of another section is not found; the section name ignores case; an empty Proto
  // keeps the current name.
  ReadServer("[OTHER]\nmaxRec=2000\n[dbtype]\nmaxPt=5000\n[USER]\nProto=\n");
  // maxRec stands under [OTHER] and is ignored, while [dbtype] is accepted for DBTYPE, so just
  // maxPt changes.
  EXPECT_EQ(ini_GetMaxRec(), 60000);
  EXPECT_EQ(ini_GetMaxPt(), 5000);
  EXPECT_STREQ(ini_GetProtoName(), "dunmer.pro");
}

TEST_F(Ini, ReReadingKeepsCurrentValuesWhileAFullReadStartsFromDefaults) {
  dir.Write("v5server.ini", "[DBTYPE]\nmaxRec=2000\n");
  // escCount is not in the file, so this value shows whether a read keeps or resets what it does
  // not find.
  ini_SetEscCount(5);
  int32_t error = 0;
  ASSERT_EQ(ini_ReadEngineSettings(1, &error), 0);
  EXPECT_EQ(ini_GetEscCount(), 5);
  EXPECT_EQ(ini_GetMaxRec(), 2000);

  // Flag 0 on a current project: defaults, INI files, then the record table.
  CurrentProject project;
  ini_SetEscCount(5);
  ASSERT_EQ(ini_ReadEngineSettings(0, &error), 0);
  EXPECT_EQ(ini_GetEscCount(), 100);
  // Flag 0 also carries the limits into the project's record table: 2000 from the file, and the
  // default 60000 for maxPt.
  EXPECT_EQ(rec_Table()->maxRec, 2000);
  EXPECT_EQ(rec_Table()->maxPt, 60000);
}

TEST_F(Ini, TheSupportIniNamesTheSupportDirectories) {
  // Found on the search path (here the engine directory)...
  TempDir support;
  support.Write("v5server.ini", "[DBTYPE]\nmaxRec=2000\n");
  dir.Write("v5server.ini", "[DBTYPE]\nmaxRec=3000\n");
  // The list holds a folder that does not exist, which the search passes over, and a trailing
  // slash, which is dropped when the list is stored.
  dir.Write("ruzezid.ini", "[System]\nTSP=/nowhere;" + support.path().string() + "/\n");
  int32_t error = 0;
  ASSERT_EQ(ini_ReadEngineSettings(1, &error), 0);
  EXPECT_EQ(std::string(path_GetSupportDir()), "/nowhere;" + support.path().string());
  EXPECT_EQ(ini_GetMaxRec(), 2000); // support directories come before the engine directory

  // ...or named by RUZEZID, which is used as the path itself.
  TempDir other;
  std::string named = other.Write("site.ini", "[system]\ntsp=/srv/site\n");
  // ruzezid.ini still lies in the engine directory, so the result below also shows that the
  // environment variable wins over the search path.
  ScopedEnv env("RUZEZID", named.c_str());
  ASSERT_EQ(ini_ReadEngineSettings(1, &error), 0);
  EXPECT_STREQ(path_GetSupportDir(), "/srv/site");

  // An empty TSP leaves the list as it is.
  other.Write("site.ini", "[System]\nTSP=\n");
  ASSERT_EQ(ini_ReadEngineSettings(1, &error), 0);
  EXPECT_STREQ(path_GetSupportDir(), "/srv/site");
}

TEST_F(Ini, ReaderTakesTheLastLineWithoutLineEndAndCutsLongLines) {
  std::string path = dir.Write("a.ini", "[DBTYPE]\nmaxRec=2000");
  EXPECT_EQ(ini_GetInt("DBTYPE", "maxRec", 1, path.c_str()), 2000);

  // A line of 259 characters followed by "[S]" on the same line: the rest is skipped, not
  // read as a section line of its own.
  std::string longLine = std::string(259, 'x') + "[S]";
  path = dir.Write("b.ini", longLine + "\nk=1\n[T]\n" + "v=" + std::string(1000, 'y') + "\n");
  // The [S] behind the 259 characters is dropped, so k belongs to no section and the default 42
  // comes back.
  EXPECT_EQ(ini_GetInt("S", "k", 42, path.c_str()), 42);
  char value[2000];
  // A line is kept to its first 259 characters; "v=" takes two of them, which leaves 257 for the
  // value.
  EXPECT_EQ(ini_GetString("T", "v", "", value, sizeof value, path.c_str()), 257);
  EXPECT_EQ(std::string(value), std::string(257, 'y'));

  // Very long section and key names cannot overrun anything either.
  std::string name(5000, 's');
  // The names are longer than a line can be, so they match nothing and the default is returned.
  EXPECT_EQ(ini_GetInt(name.c_str(), name.c_str(), 9, path.c_str()), 9);

  std::FILE *file = std::fopen(dir.Write("c.ini", "one\n\nlast").c_str(), "r");
  char line[corvex::kIniLineLen + 1];
  ASSERT_EQ(ini_ReadLine(file, line), 1);
  EXPECT_STREQ(line, "one");
  // An empty line also returns 1. The end of the file shows in the return value of 0, not in an
  // empty text.
  ASSERT_EQ(ini_ReadLine(file, line), 1);
  EXPECT_STREQ(line, "");
  ASSERT_EQ(ini_ReadLine(file, line), 1);
  EXPECT_STREQ(line, "last");
  EXPECT_EQ(ini_ReadLine(file, line), 0);
  std::fclose(file);
}

TEST_F(Ini, GetStringCutsValuesUsesDefaultsAndListsSectionEntries) {
  std::string path = dir.Write("a.ini", "[S]\na=1\n\nbb=22\nnoequals\n[T]\nc=3\n[U]\nk\n");
  char buffer[16];
  std::strcpy(buffer, "untouched");
  // A file that cannot be opened differs from a missing key: the default is not used and the
  // buffer is left alone. ini_GetInt accordingly returns 0 here and not its default 5.
  EXPECT_EQ(ini_GetString("S", "a", "d", buffer, sizeof buffer, "/no/such.ini"), 0);
  EXPECT_STREQ(buffer, "untouched");
  EXPECT_EQ(ini_GetInt("S", "a", 5, "/no/such.ini"), 0);

  EXPECT_EQ(ini_GetString("S", "bb", "d", buffer, sizeof buffer, path.c_str()), 2);
  EXPECT_STREQ(buffer, "22");
  // The key c exists under [T] but the search ends with section S, so the default is copied and
  // its length returned.
  EXPECT_EQ(ini_GetString("S", "c", "dflt", buffer, sizeof buffer, path.c_str()), 4);
  EXPECT_STREQ(buffer, "dflt");
  EXPECT_EQ(ini_GetString("X", "a", "none", buffer, sizeof buffer, path.c_str()), 4);
  EXPECT_STREQ(buffer, "none");
  EXPECT_EQ(ini_GetString("U", "k", "d", buffer, sizeof buffer, path.c_str()), 0);
  EXPECT_STREQ(buffer, ""); // a key line without '=' gives an empty value
  // The size includes the closing null, so 2 bytes hold one character of "22".
  EXPECT_EQ(ini_GetString("S", "bb", "", buffer, 2, path.c_str()), 1);
  EXPECT_STREQ(buffer, "2");

  // An empty or null key lists the section's key names, each followed by '@'. The blank line and
  // the line without '=' are left out.
  EXPECT_EQ(ini_GetString("S", "", "", buffer, sizeof buffer, path.c_str()), 5);
  EXPECT_STREQ(buffer, "a@bb@");
  // The full list needs 6 bytes with its null. Names are added whole or not at all, so 5 bytes
  // hold "a@" and no part of "bb@".
  EXPECT_EQ(ini_GetString("S", nullptr, "", buffer, 5, path.c_str()), 2);
  EXPECT_STREQ(buffer, "a@"); // "bb@" no longer fits
}

// One rewrite: the file's text before, the key to write and the exact text expected after. The
// name becomes part of the test name, so it may hold just letters, digits and underscores.
struct WriteCase {
  const char *name, *before, *section, *key, *value, *after;
};

// Takes the temporary folder and the settings from Ini and adds the table of cases.
class IniWriter : public Ini, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(IniWriter, RewritesTheFile) {
  const WriteCase &c = GetParam();
  std::string path = dir.Write("w.ini", c.before);
  ASSERT_EQ(ini_WriteKey(c.section, c.key, c.value, path.c_str()), 1);
  EXPECT_EQ(ReadFile(path), c.after);
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

// An existing key is replaced where it stands and keeps its own spelling. A new key goes to the
// end of its section: before an empty line, before the next section line or at the end of the
// file. A new section is set off by an empty line, even in a file that exists but is empty. A last
// line without a line end gets one first, so the new text does not run into it.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniWriter,
    ::testing::Values(
        WriteCase{"Replace", "[S]\nk=1\nj=2\n", "S", "k", "5", "[S]\nk=5\nj=2\n"},
        WriteCase{"CaseIgnored", "[s]\nK=1\n", "S", "k", "5", "[s]\nk=5\n"},
        WriteCase{"BeforeEmptyLine", "[S]\nj=2\n\n[T]\nk=1\n", "S", "k", "5",
                  "[S]\nj=2\nk=5\n\n[T]\nk=1\n"},
        WriteCase{"StopsAtNextSection", "[S]\nj=2\n[T]\nk=1\n", "S", "k", "5",
                  "[S]\nj=2\nk=5\n[T]\nk=1\n"},
        WriteCase{"AtEndOfFile", "[T]\nx=1\n[S]\nj=2\n", "S", "k", "5",
                  "[T]\nx=1\n[S]\nj=2\nk=5\n"},
        WriteCase{"NewSection", "[T]\nk=1\n", "S", "k", "5", "[T]\nk=1\n\n[S]\nk=5\n"},
        WriteCase{"LastLineWithoutLineEnd", "[S]\nj=2", "S", "k", "5", "[S]\nj=2\nk=5\n"},
        WriteCase{"LastLineKeptForNewSection", "[T]\nx=1", "S", "k", "5",
                  "[T]\nx=1\n\n[S]\nk=5\n"},
        WriteCase{"WholeKeyName", "[S]\nkey2=1\n", "S", "key", "5", "[S]\nkey2=1\nkey=5\n"},
        WriteCase{"EmptyValue", "[S]\nk=1\n", "S", "k", "", "[S]\nk=\n"},
        WriteCase{"EmptyFile", "", "S", "k", "5", "\n[S]\nk=5\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Ini, WriterKeepsLongLinesWholeAndTheFileMode) {
  // Longer than the 259 characters the reader keeps of a line, so a writer that copied lines
  // through that limit would cut it.
  std::string longLine = "note=" + std::string(600, 'n');
  std::string path = dir.Write("w.ini", "[S]\n" + longLine + "\nk=1\n");
  chmod(path.c_str(), 0640);
  ASSERT_EQ(ini_WriteKey("S", "k", "2", path.c_str()), 1);
  EXPECT_EQ(ReadFile(path), "[S]\n" + longLine + "\nk=2\n");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask drops the file type bits from st_mode and leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(Ini, WriterCreatesAMissingFile) {
  std::string path = dir / "new.ini";
  ASSERT_EQ(ini_WriteKey("USER", "Proto", "a.pro", path.c_str()), 1);
  // A file that did not exist starts directly with the section, unlike an existing empty file,
  // which gets an empty line first.
  EXPECT_EQ(ReadFile(path), "[USER]\nProto=a.pro\n");
  // Missing folders are not created; the write returns 0.
  EXPECT_EQ(ini_WriteKey("USER", "Proto", "a.pro", (dir / "no/dir/x.ini").c_str()), 0);
}

TEST_F(Ini, WriterRefusesLineBreaksInNamesAndValues) {
  std::string path = dir.Write("w.ini", "[S]\nk=1\n");
  // Written as it is, this value would add a [DBTYPE] section with a setting of its own.
  EXPECT_EQ(ini_WriteKey("S", "k", "2\n[DBTYPE]\nmaxRec=1", path.c_str()), 0);
  EXPECT_EQ(ini_WriteKey("S\n", "k", "2", path.c_str()), 0);
  EXPECT_EQ(ini_WriteKey("S", "k\r", "2", path.c_str()), 0);
  // The line "a=b=2" would read back as key a with the value "b=2".
  EXPECT_EQ(ini_WriteKey("S", "a=b", "2", path.c_str()), 0);
  EXPECT_EQ(ini_WriteKey("S", "", "2", path.c_str()), 0);
  EXPECT_EQ(ReadFile(path), "[S]\nk=1\n");
}

TEST_F(Ini, AWriteThatFailsMidwayLeavesTheOldFileWhole) {
  // 4009 bytes, well above the limit set below, so the rewrite must fail partway.
  std::string original = "[S]\n" + std::string(4000, '#') + "\nk=1\n";
  std::string path = dir.Write("w.ini", original);
  // Files may grow to 1000 bytes only: the new file cannot be written in full.
  int written = 0;
  {
    // The limit ends with this block, before the checks and any later test write files.
    suite_testing::FileSizeLimit limit(1000);
    written = ini_WriteKey("S", "k", "2", path.c_str());
  }

  EXPECT_EQ(written, 0);
  EXPECT_EQ(ReadFile(path), original);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(Ini, ExportsReadAndWriteTheServerIniOnTheSearchPath) {
  CurrentProject project;
  // Empties the recording so that the last check speaks for the calls made here.
  corvex::testing::FakeHost::Get().Reset();
  int32_t length = -1, result = -1;
  char buffer[64] = "x";

  // Without a server INI: empty value, nothing written and nothing created.
  EXPECT_EQ(DN_ReadIni("USER", "Proto", sizeof buffer, &length, buffer), 0);
  EXPECT_EQ(length, 0);
  EXPECT_STREQ(buffer, "");
  // The return value is 0 even though nothing was written; whether the write happened is told by
  // result alone.
  EXPECT_EQ(DN_WriteIni("USER", "Proto", 0, "b.pro", &result), 0);
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "v5server.ini"));

  std::string server = dir.Write("v5server.ini", "[USER]\nProto=a.pro\n[DNTYPE]\nescCount=5\n");
  EXPECT_EQ(DN_ReadIni("USER", "Proto", sizeof buffer, &length, buffer), 0);
  EXPECT_EQ(length, 5);
  EXPECT_STREQ(buffer, "a.pro");
  // The size counts the closing null, so 3 bytes give "a.".
  EXPECT_EQ(DN_ReadIni("USER", "Proto", 3, &length, buffer), 0);
  EXPECT_STREQ(buffer, "a.");
  std::strcpy(buffer, "keep");
  // With size 0 there is no room even for the null, so the buffer stays as it was.
  EXPECT_EQ(DN_ReadIni("USER", "Proto", 0, &length, buffer), 0);
  EXPECT_EQ(length, 0);
  EXPECT_STREQ(buffer, "keep");

  EXPECT_EQ(DN_WriteIni("USER", "Proto", 0, "b.pro", &result), 0);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(ReadFile(server), "[USER]\nProto=b.pro\n[DNTYPE]\nescCount=5\n");

  // DN_UpdateIni re-reads over the current values.
  EXPECT_EQ(ini_GetEscCount(), 100);
  EXPECT_EQ(DN_UpdateIni(), 0);
  EXPECT_EQ(ini_GetEscCount(), 5);
  EXPECT_STREQ(ini_GetProtoName(), "b.pro");
  EXPECT_TRUE(corvex::testing::FakeHost::Get().notifications.empty()); // nothing raised
}

} // namespace
