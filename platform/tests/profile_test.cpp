/*
 * Tests reading and writing of INI files through the Windows-style calls and the string helpers
 * beside them. Each test starts from a fresh copy of kSample in its own folder, so it may change
 * the file freely. Reads are checked for trimming, defaults and buffer limits. Writes are compared
 * with the whole file text, because every line that is not addressed has to survive unchanged, and
 * failed or refused writes must leave the file as it was.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "suite_testing/write_failure.h"
#include "temp_dir.h"

using platform_test::ReadText;
using platform_test::TempDir;
using platform_test::WriteText;

namespace {

// Holds the cases the tests lean on: a comment, blanks around the equals sign, a quoted value with
// blanks inside, an empty value, a number with trailing letters and CRLF line ends.
const char kSample[] =
    "; settings of the suite\r\n"
    "[System]\r\n"
    "Filetypes = Raw, Area \r\n"
    "WorkingDirectory=\"  /home/surveyor  \"\r\n"
    "Empty=\r\n"
    "\r\n"
    "[Area]\r\n"
    "DLL=libyarrick.so\r\n"
    "Count=  -42xyz\r\n";

// dir must stay declared before file, whose initializer uses it.
class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteText(file, kSample); }
  TempDir dir;
  std::string file = dir.File("OV Fenwray.ini");
};

TEST_F(ProfileTest, ReadsValuesCaseInsensitivelyTrimmedAndUnquoted) {
  char buffer[64];
  // The answer is the length without the terminator: "Raw, Area" has 9 characters.
  EXPECT_EQ(platform::GetPrivateProfileString("system", "FILETYPES", "x", buffer, sizeof buffer, file.c_str()), 9u);
  EXPECT_STREQ(buffer, "Raw, Area");
  // Trimming stops at the quotes, so the blanks inside them are part of the value.
  EXPECT_EQ(platform::ReadProfileString(file, "SYSTEM", "workingdirectory"), "  /home/surveyor  ");
  // A key that is present but empty gives the empty text, not the default.
  EXPECT_EQ(platform::ReadProfileString(file, "System", "Empty", "def"), "");
  // The default loses its trailing blanks as well.
  EXPECT_EQ(platform::ReadProfileString(file, "System", "Missing", "def  "), "def");
  EXPECT_EQ(platform::ReadProfileString(file, "Nowhere", "DLL", "d"), "d");
  EXPECT_EQ(platform::ReadProfileString(dir.File("none.ini"), "System", "DLL", "d"), "d");
}

TEST_F(ProfileTest, CutsToTheGivenBufferAndAnswersTheCopiedLength) {
  // Room for four characters and the terminator.
  char buffer[5];
  EXPECT_EQ(platform::GetPrivateProfileString("Area", "DLL", "", buffer, sizeof buffer, file.c_str()), 4u);
  EXPECT_STREQ(buffer, "liby");
  EXPECT_EQ(platform::GetPrivateProfileString("Area", "Nope", "defaults", buffer, sizeof buffer, file.c_str()), 4u);
  EXPECT_STREQ(buffer, "defa");
  EXPECT_EQ(platform::GetPrivateProfileString("Area", "DLL", "", buffer, 0, file.c_str()), 0u);
  // A null default counts as empty text.
  EXPECT_EQ(platform::GetPrivateProfileString("Area", "Nope", nullptr, buffer, sizeof buffer, file.c_str()), 0u);
  EXPECT_STREQ(buffer, "");
}

TEST_F(ProfileTest, ListsSectionsAndKeysAsTerminatedNames) {
  char buffer[64];
  const auto n = platform::GetPrivateProfileString(nullptr, nullptr, "", buffer, sizeof buffer, file.c_str());
  // n counts the names with their terminators, 7 + 5 = 12, and the 13th byte is the null that
  // closes the list. The explicit length keeps the string from ending at the first null.
  EXPECT_EQ(std::string(buffer, n + 1), std::string("System\0Area\0\0", 13));
  const auto k = platform::GetPrivateProfileString("area", nullptr, "", buffer, sizeof buffer, file.c_str());
  EXPECT_EQ(std::string(buffer, k + 1), std::string("DLL\0Count\0\0", 11));
  // Too small: cut, double-terminated, size - 2.
  char small[6];
  EXPECT_EQ(platform::GetPrivateProfileString(nullptr, nullptr, "", small, sizeof small, file.c_str()), 4u);
  EXPECT_EQ(std::string(small, 6), std::string("Syst\0\0", 6));
}

TEST_F(ProfileTest, ReadsNumbers) {
  // Reading stops at the first character that is not a digit, so "-42xyz" gives -42.
  EXPECT_EQ(platform::ReadProfileInt(file, "Area", "Count", 7), -42);
  EXPECT_EQ(platform::ReadProfileInt(file, "System", "Filetypes", 7), 0);  // not a number
  // An empty value gives the default, whereas text without digits gives 0.
  EXPECT_EQ(platform::ReadProfileInt(file, "System", "Empty", 7), 7);
  EXPECT_EQ(platform::ReadProfileInt(file, "System", "Missing", 7), 7);
  WriteText(file, "[S]\nBig=4294967295\nPlus=+12\n");
  // 4294967295 is 2^32 - 1, which wraps to -1 in a signed 32-bit number.
  EXPECT_EQ(platform::ReadProfileInt(file, "S", "Big", 0), -1);
  EXPECT_EQ(platform::ReadProfileInt(file, "S", "Plus", 0), 12);
}

TEST_F(ProfileTest, WritingAKeyKeepsEveryOtherLine) {
  // The section header keeps its spelling in the file, while the key line is rewritten as the
  // caller spelled it.
  EXPECT_TRUE(platform::WriteProfileValue(file, "AREA", "dll", "libother.so"));
  // The new key goes after the last filled line of its section, ahead of the blank line.
  EXPECT_TRUE(platform::WriteProfileValue(file, "system", "NewKey", "1"));
  EXPECT_EQ(ReadText(file),
            "; settings of the suite\r\n"
            "[System]\r\n"
            "Filetypes = Raw, Area \r\n"
            "WorkingDirectory=\"  /home/surveyor  \"\r\n"
            "Empty=\r\n"
            "NewKey=1\r\n"
            "\r\n"
            "[Area]\r\n"
            "dll=libother.so\r\n"
            "Count=  -42xyz\r\n");
}

TEST_F(ProfileTest, WritingANewSectionAppendsIt) {
  EXPECT_TRUE(platform::WriteProfileInt(file, "Zennor", "Last", 3));
  // A blank line is put before a section added to a file that already has text.
  EXPECT_EQ(ReadText(file), kSample + std::string("\r\n[Zennor]\r\nLast=3\r\n"));
  EXPECT_EQ(platform::ReadProfileInt(file, "zennor", "last", 0), 3);
}

TEST_F(ProfileTest, CreatesAMissingFileAndKeepsLfLineEnds) {
  const std::string fresh = dir.File("fresh.ini");
  EXPECT_TRUE(platform::WriteProfileValue(fresh, "A", "k", "v"));
  EXPECT_EQ(ReadText(fresh), "[A]\r\nk=v\r\n");
  WriteText(fresh, "[A]\nk=v");  // LF ends, no end on the last line
  EXPECT_TRUE(platform::WriteProfileValue(fresh, "A", "j", "w"));
  // The unfinished last line gets its line end first, or the new key would run on from it.
  EXPECT_EQ(ReadText(fresh), "[A]\nk=v\nj=w\n");
}

TEST_F(ProfileTest, DeletesKeysAndSections) {
  EXPECT_TRUE(platform::DeleteProfileKey(file, "system", "EMPTY"));
  EXPECT_TRUE(platform::DeleteProfileSection(file, "AREA"));
  // The blank line before [Area] belongs to [System] and so remains.
  EXPECT_EQ(ReadText(file),
            "; settings of the suite\r\n"
            "[System]\r\n"
            "Filetypes = Raw, Area \r\n"
            "WorkingDirectory=\"  /home/surveyor  \"\r\n"
            "\r\n");
  // Deleting what is not there succeeds and creates nothing.
  const std::string none = dir.File("none.ini");
  EXPECT_TRUE(platform::DeleteProfileKey(none, "A", "b"));
  struct stat st {};
  EXPECT_NE(::stat(none.c_str(), &st), 0);
}

TEST_F(ProfileTest, RefusesTextThatWouldBreakTheLayout) {
  // Written as given, this value would add a section and a key of its own.
  EXPECT_FALSE(platform::WriteProfileValue(file, "System", "Key", "a\r\n[Injected]\r\nx=y"));
  EXPECT_FALSE(platform::WriteProfileValue(file, "System", "K=ey", "v"));
  EXPECT_FALSE(platform::WriteProfileValue(file, "Sys]tem", "Key", "v"));
  EXPECT_FALSE(platform::WritePrivateProfileString(nullptr, "Key", "v", file.c_str()));
  EXPECT_EQ(ReadText(file), kSample);
}

TEST_F(ProfileTest, AFailedWriteLeavesTheFileWhole) {
  // Starts true, so only the call itself can make the check below pass.
  bool written = true;
  {
    // Writes stop half way through the new text, with EFBIG, for root as well.
    suite_testing::FileSizeLimit limit(sizeof kSample / 2);
    written = platform::WriteProfileValue(file, "System", "Key", "v");
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadText(file), kSample);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"OV Fenwray.ini"}); // nothing left beside
}

TEST_F(ProfileTest, WritesBesideAndRenames) {
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  ASSERT_TRUE(platform::WriteProfileValue(file, "System", "Key", "v"));
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  // Both files exist side by side until the rename, so their inode numbers differ.
  EXPECT_NE(before.st_ino, after.st_ino);  // a new file took the old one's place
  EXPECT_EQ(before.st_mode & 0777, after.st_mode & 0777);
}

}  // namespace
