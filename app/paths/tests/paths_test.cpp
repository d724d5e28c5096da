/*
 * Tests the install directory, INI file, project directory and search paths, including what is
 * kept after the first use. Since the library holds these once per process, cases that depend on a
 * fresh state run their body through IN_FRESH_PROCESS, whose child reports failures by its exit
 * code. LibraryFolder works out the expected install directory independently, and Ini wraps
 * GetAppIniFile so that a failure reads as an empty string.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <dlfcn.h>
#include <unistd.h>

#include "ludden.h"
#include "platform/profile.h"
#include "temp_folder.h"

// The paths are kept once per process, so every case that needs them fresh
// runs in a new process of its own.
#define IN_FRESH_PROCESS(body)                                            \
  do {                                                                    \
    GTEST_FLAG_SET(death_test_style, "threadsafe");                       \
    EXPECT_EXIT(                                                          \
        {                                                                 \
          body;                                                           \
          std::exit(::testing::Test::HasFailure() ? 1 : 0);               \
        },                                                                \
        ::testing::ExitedWithCode(0), "");                                \
  } while (0)

namespace {

// The real folder of the library's file (the tests load it through "$ORIGIN/../bin").
std::string LibraryFolder() {
  Dl_info info{};
  // The address of an exported function leads dladdr to the library's file, and canonical resolves
  // the links and ".." steps that the loader's name may contain.
  EXPECT_NE(dladdr(reinterpret_cast<const void*>(&GetAppInstallDir), &info), 0);
  return std::filesystem::canonical(info.dli_fname).parent_path().string() + "/";
}

std::string Ini(const char* name, const char* variable, int size = LUDDEN_MAX_PATH) {
  char buffer[LUDDEN_MAX_PATH] = "junk";
  int n = GetAppIniFile(name, variable, size, buffer);
  // On success the return value must equal the length of the text in the buffer, also when a small
  // size cut it.
  if (n > 0) {
    EXPECT_EQ(static_cast<std::size_t>(n), std::string(buffer).size());
  }
  return n ? std::string(buffer) : std::string();
}

// An INI file named after the test in the install directory, removed
// afterwards (by the parent: the fresh process ends without unwinding).
struct InstalledIni {
  // Name must be declared before path, which is built from it. Using the test's own name keeps two
  // tests from sharing a file in the install directory.
  std::string name = std::string("ludden-test-") +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
  std::string path = LibraryFolder() + name;
  InstalledIni() { std::ofstream(path) << "[System]\n"; }
  ~InstalledIni() { std::remove(path.c_str()); }
};

}  // namespace

TEST(LuddenPaths, InstallDirIsTheLibrarysFolder) {
  char buffer[LUDDEN_MAX_PATH];
  int n = GetAppInstallDir(sizeof buffer, buffer);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buffer), LibraryFolder());
  EXPECT_EQ(std::string(buffer).find("/../"), std::string::npos) << buffer;
  // The closing '/' is part of the stored directory, and n counts it but not the terminator.
  EXPECT_EQ(buffer[n - 1], '/');
  EXPECT_TRUE(std::filesystem::exists(std::string(buffer) + "libludden.so"));
  // Five bytes leave room for four characters, so the text is cut and the call returns 4 instead
  // of failing.
  char small[5];
  EXPECT_EQ(GetAppInstallDir(sizeof small, small), 4);
  EXPECT_EQ(std::string(small), std::string(buffer).substr(0, 4));
}

TEST(LuddenPaths, IniFileFromTheInstallDirectoryIsKept) {
  InstalledIni ini;
  // In the threadsafe style the child starts the test program again and runs this test from its
  // beginning, so the lines above the macro run in both processes. In the body a failed search
  // comes first and must not be remembered. Once the file is found, other names and even nulls
  // give the same path; size 6 cuts it to 5 characters.
  IN_FRESH_PROCESS({
    unsetenv("LUDDEN_TEST_INI");
    EXPECT_EQ(Ini("no such.ini", "LUDDEN_TEST_INI"), "");
    EXPECT_EQ(Ini(ini.name.c_str(), "LUDDEN_TEST_INI"), ini.path);
    // found once, answered whatever later calls ask for
    EXPECT_EQ(Ini("other.ini", "OTHER_VARIABLE"), ini.path);
    EXPECT_EQ(Ini(nullptr, nullptr, 6), ini.path.substr(0, 5));
  });
}

TEST(LuddenPaths, IniVariableWinsAndAMissingFileIsNotLookedForElsewhere) {
  InstalledIni installed;
  TempFolder temp;
  std::string own = temp.File("OV Fenwray.ini", "[System]\n");
  std::string missing = temp.Path() + "/missing.ini";
  std::string folder = temp.Path();
  // The variable in turn names a file that does not exist, holds an empty text and names a folder.
  // Each must fail although the installed file is there to be found. The last value works because
  // failures are not kept, and it must win over the installed file.
  IN_FRESH_PROCESS({
    setenv("LUDDEN_TEST_INI", missing.c_str(), 1);
    EXPECT_EQ(Ini(installed.name.c_str(), "LUDDEN_TEST_INI"), "");
    setenv("LUDDEN_TEST_INI", "", 1);
    EXPECT_EQ(Ini(installed.name.c_str(), "LUDDEN_TEST_INI"), "");
    setenv("LUDDEN_TEST_INI", folder.c_str(), 1);
    EXPECT_EQ(Ini(installed.name.c_str(), "LUDDEN_TEST_INI"), "");
    setenv("LUDDEN_TEST_INI", own.c_str(), 1);
    EXPECT_EQ(Ini(installed.name.c_str(), "LUDDEN_TEST_INI"), own);
  });
}

TEST(LuddenPaths, SetIniFileTakesOnlyExistingFiles) {
  TempFolder temp;
  std::string file = temp.File("a.ini");
  std::string folder = temp.Path();
  // Refused are a path that does not exist, a folder, null and a text of 301 characters, which is
  // over the limit of 259. After the one success, GetAppIniFile answers the set file without
  // looking for "x.ini".
  IN_FRESH_PROCESS({
    EXPECT_EQ(SetAppIniFile((folder + "/b.ini").c_str()), 0);
    EXPECT_EQ(SetAppIniFile(folder.c_str()), 0);
    EXPECT_EQ(SetAppIniFile(nullptr), 0);
    EXPECT_EQ(SetAppIniFile(("/" + std::string(300, 'a')).c_str()), 0);
    EXPECT_EQ(SetAppIniFile(file.c_str()), 1);
    EXPECT_EQ(Ini("x.ini", "LUDDEN_UNSET_VARIABLE"), file);
  });
}

TEST(LuddenPaths, ProjectDirIsStoredAsGivenAndWrittenToTheIni) {
  TempFolder temp;
  // The file already has a comment and another key, so the test can see that writing
  // ProjectDirectory leaves WorkingDirectory alone.
  std::string ini = temp.File("OV Fenwray.ini", "; settings\n[System]\nWorkingDirectory=/tmp\n");
  std::string project = temp.Folder("Jobs");
  std::string base = temp.Path();
  // The INI file is set before the project directory, since otherwise nothing would be written.
  // The project is given with a closing '/', which must survive in both places, hence size() + 1.
  // The key is read back in lower case, so the lookup has to ignore case. "A:" is a real folder
  // below the current directory, so it passes the folder check; the INI file must still hold the
  // earlier project afterwards.
  IN_FRESH_PROCESS({
    char buffer[LUDDEN_MAX_PATH];
    // the install directory until one is set
    ASSERT_GT(GetAppProjectDir(sizeof buffer, buffer), 0);
    EXPECT_EQ(std::string(buffer), LibraryFolder());

    ASSERT_EQ(SetAppIniFile(ini.c_str()), 1);
    EXPECT_EQ(SetAppProjectDir((base + "/Missing").c_str()), 0);
    EXPECT_EQ(SetAppProjectDir(ini.c_str()), 0);  // a file, not a folder
    EXPECT_EQ(SetAppProjectDir(nullptr), 0);
    ASSERT_EQ(SetAppProjectDir((project + "/").c_str()), 1);
    EXPECT_EQ(GetAppProjectDir(sizeof buffer, buffer), static_cast<int>(project.size() + 1));
    EXPECT_EQ(std::string(buffer), project + "/");
    EXPECT_EQ(platform::ReadProfileString(ini, "system", "projectdirectory"), project + "/");
    EXPECT_EQ(platform::ReadProfileString(ini, "System", "WorkingDirectory"), "/tmp");

    // a folder on drive A: is stored but not written
    ASSERT_EQ(chdir(base.c_str()), 0);
    std::filesystem::create_directory("A:");
    ASSERT_EQ(SetAppProjectDir("A:"), 1);
    EXPECT_EQ(GetAppProjectDir(sizeof buffer, buffer), 2);
    EXPECT_EQ(platform::ReadProfileString(ini, "System", "ProjectDirectory"), project + "/");
  });
}

TEST(LuddenPaths, CustomizationPathKeepsExistingFolders) {
  TempFolder temp;
  std::string a = temp.Folder("A"), b = temp.Folder("B");
  std::string missing = temp.Path() + "/C";
  // The list mixes a closing '/', a folder that does not exist, an empty piece and a closing '\'.
  // Only A and B remain, each trimmed and followed by ';', which makes the length the two names
  // plus 2. The 261 characters are one over the limit, and the refusal must leave the earlier list
  // in place.
  IN_FRESH_PROCESS({
    char buffer[LUDDEN_MAX_PATH];
    GetAppCustomizationSearchPath(sizeof buffer, buffer);
    EXPECT_EQ(std::string(buffer), LibraryFolder());

    std::string list = a + "/;" + missing + ";;" + b + "\\";
    EXPECT_EQ(SetAppCustomizationSearchPath(list.c_str()), 1);
    EXPECT_EQ(GetAppCustomizationSearchPath(sizeof buffer, buffer),
              static_cast<int>(a.size() + b.size() + 2));
    EXPECT_EQ(std::string(buffer), a + ";" + b + ";");
    EXPECT_EQ(SetAppCustomizationSearchPath(std::string(261, 'x').c_str()), 0);
    GetAppCustomizationSearchPath(sizeof buffer, buffer);
    EXPECT_EQ(std::string(buffer), a + ";" + b + ";");
  });
}

TEST(LuddenPaths, SearchPathJoinsTheThreeAndRefusesASmallBuffer) {
  TempFolder temp;
  std::string project = temp.Folder("P"), custom = temp.Folder("C");
  // The custom folder is stored with its own ';', so joining gives ";;" before the install
  // directory. That ';' counts towards the stored length, and the 3 added are two separators and
  // the terminator. One byte less than needed must be refused, and the exact size must do.
  IN_FRESH_PROCESS({
    ASSERT_EQ(SetAppProjectDir(project.c_str()), 1);
    ASSERT_EQ(SetAppCustomizationSearchPath(custom.c_str()), 1);
    std::string expect = project + ";" + custom + ";;" + LibraryFolder();
    std::string buffer(expect.size() + 2, 'z');
    int needed = static_cast<int>(expect.size() + 1);  // the three lengths plus 3
    EXPECT_EQ(GetAppSearchPath(needed - 1, buffer.data()), 0);
    EXPECT_EQ(GetAppSearchPath(needed, buffer.data()), 1);
    EXPECT_EQ(std::string(buffer.c_str()), expect);
  });
}
