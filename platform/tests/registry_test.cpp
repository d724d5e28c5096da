/*
 * Tests the file-backed registry store and the application profile functions built on it. Most
 * tests write through one RegistryStore and read through a second one on the same path, which
 * proves that the data went through the file and not just through memory. Names match in any case,
 * values are either text or numbers, and each change puts a new file in place. A failed write or a
 * damaged file must leave the bytes on disk as they were.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <functional>
#include <sys/stat.h>

#include "suite_testing/scoped_env.h"
#include "suite_testing/write_failure.h"
#include "temp_dir.h"

using platform::RegistryStore;
using platform_test::ReadText;
using platform_test::TempDir;
using platform_test::WriteText;

namespace {

const std::string kPorts = platform::AppRegistryKey("Ports");

TEST(Registry, StoresStringsAndNumbersWithCaseInsensitiveNames) {
  TempDir dir;
  const std::string path = dir.File("registry");
  {
    // The scope ends this store before the file is read back by another.
    RegistryStore store(path);
    ASSERT_TRUE(store.SetString(kPorts, "COM1", "/dev/pts/7"));
    ASSERT_TRUE(store.SetNumber(platform::AppRegistryKey("QBInstrSettings\\Velmora A10"), "EOT", 62));
    EXPECT_EQ(store.GetString(platform::AppRegistryKey("ports"), "com1"), "/dev/pts/7");
    EXPECT_EQ(store.GetNumber(platform::AppRegistryKey("QBINSTRSETTINGS\\velmora a10"), "eot"), 62u);
    // Wrong type or missing.
    EXPECT_FALSE(store.GetNumber(kPorts, "COM1"));
    // A missing value is told apart from an empty or zero one, so callers can choose their own
    // default.
    EXPECT_FALSE(store.GetString(kPorts, "COM2"));
    // Same name in another case replaces the value and takes its spelling.
    ASSERT_TRUE(store.SetString(kPorts, "com1", "/dev/ttyUSB0"));
    // One entry, not two: the names differ only in case, and the last spelling is kept.
    EXPECT_EQ(store.EnumValues(kPorts), std::vector<std::string>{"com1"});
  }
  RegistryStore again(path);  // read back from the file
  EXPECT_EQ(again.GetString(kPorts, "COM1"), "/dev/ttyUSB0");
  EXPECT_EQ(again.GetNumber(platform::AppRegistryKey("QBInstrSettings\\Velmora A10"), "EOT"), 62u);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // Only the owner may read or write the store.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Registry, SettingTheValueItHoldsWritesNothing) {
  TempDir dir;
  const std::string path = dir.File("registry");
  RegistryStore store(path);
  const std::string key = platform::AppRegistryKey("QuenbySettings\\JobFileDL");
  ASSERT_TRUE(store.SetString(key, "Name", "value"));
  ASSERT_TRUE(store.SetNumber(key, "Count", 5));
  // Every rewrite puts a new file in place, so the file's inode tells whether one happened.
  const auto inode = [&] {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_ino;
  };
  const auto before = inode();
  ASSERT_TRUE(store.SetString(key, "Name", "value"));
  ASSERT_TRUE(store.SetString(key, "NAME", "value"));  // names are the same in any case
  ASSERT_TRUE(store.SetNumber(key, "Count", 5));
  EXPECT_EQ(inode(), before);
  // The names come out in sorted order, for Name was set before Count.
  EXPECT_EQ(store.EnumValues(key), (std::vector<std::string>{"Count", "Name"}));
  // A changed value, a value of the other type, a new name: each is written.
  for (const auto& change : std::vector<std::function<bool()>>{
           [&] { return store.SetString(key, "Name", "other"); },
           [&] { return store.SetString(key, "Count", "5"); },
           [&] { return store.SetNumber(key, "New", 0); }}) {
    // Taken anew for each change, so every rewrite is measured against the one before.
    const auto last = inode();
    ASSERT_TRUE(change());
    EXPECT_NE(inode(), last);
  }
  RegistryStore again(path);
  // Count held the number 5; the write changed its type to text although the digits are the same.
  EXPECT_EQ(again.GetString(key, "Count"), "5");
  EXPECT_EQ(again.GetNumber(key, "New"), 0u);
}

TEST(Registry, EnumeratesAndDeletesKeys) {
  TempDir dir;
  RegistryStore store(dir.File("registry"));
  const std::string opened = platform::AppRegistryKey("OpenedVelDev");
  ASSERT_TRUE(store.SetString(opened + "\\Com2", "PATH", "COM2:"));
  ASSERT_TRUE(store.SetString(opened + "\\Com1", "PATH", "COM1:"));
  // Creating the deep key brings Com3 into being as well, which the listing below relies on.
  ASSERT_TRUE(store.CreateKey(opened + "\\Com3\\Deep"));
  // Only direct children are listed, in sorted order: Com3 appears, Deep does not.
  EXPECT_EQ(store.EnumKeys(opened), (std::vector<std::string>{"Com1", "Com2", "Com3"}));
  EXPECT_TRUE(store.KeyExists(opened + "\\COM3\\deep"));
  // Deleting a key takes its subkeys along, and the name matches in any case.
  ASSERT_TRUE(store.DeleteKey(opened + "\\com3"));
  EXPECT_FALSE(store.KeyExists(opened + "\\Com3\\Deep"));
  ASSERT_TRUE(store.DeleteValue(opened + "\\Com1", "path"));
  EXPECT_TRUE(store.KeyExists(opened + "\\Com1"));  // an empty key stays
  EXPECT_TRUE(store.DeleteKey(opened + "\\Com9"));  // nothing to delete
  RegistryStore again(dir.File("registry"));
  EXPECT_EQ(again.EnumKeys(opened), (std::vector<std::string>{"Com1", "Com2"}));
  // A key without values must be written to the file too, or it would be lost on reading back.
  EXPECT_TRUE(again.EnumValues(opened + "\\Com1").empty());
}

TEST(Registry, KeepsAwkwardTextsExactly) {
  TempDir dir;
  // Gathers what could upset a line-based file: the quote and backslash, a line break, a control
  // byte, bytes above 0x7F, and the signs that mark names and sections.
  const std::string text = "quote \" back \\ line\r\nend \x01 \xE9\xFF=[x]";
  {
    RegistryStore store(dir.File("registry"));
    ASSERT_TRUE(store.SetString("Software\\Test", "name \"=\\", text));
    // The empty name is a value of its own, separate from the named ones.
    ASSERT_TRUE(store.SetString("Software\\Test", "", "default value"));
  }
  RegistryStore again(dir.File("registry"));
  EXPECT_EQ(again.GetString("Software\\Test", "name \"=\\"), text);
  EXPECT_EQ(again.GetString("Software\\Test", ""), "default value");
}

TEST(Registry, SeesChangesMadeByAnotherStoreOnTheSameFile) {
  TempDir dir;
  RegistryStore a(dir.File("registry"));
  RegistryStore b(dir.File("registry"));
  ASSERT_TRUE(a.SetNumber("Software\\X", "n", 1));
  ASSERT_TRUE(b.SetNumber("Software\\X", "m", 2));  // b reloads, so a's value stays
  // Reading looks at the file again too: a was made before b wrote m.
  EXPECT_EQ(a.GetNumber("Software\\X", "m"), 2u);
  EXPECT_EQ(b.GetNumber("Software\\X", "n"), 1u);
}

TEST(Registry, ADamagedFileIsNeitherReadNorOverwritten) {
  TempDir dir;
  const std::string path = dir.File("registry");
  // The first two lines are well formed and the third is not.
  const std::string damaged = "[Software\\X]\n\"n\"=dword:1\nthis line is broken\n";
  WriteText(path, damaged);
  RegistryStore store(path);
  EXPECT_FALSE(store.GetNumber("Software\\X", "n"));
  // Writing puts out the whole file anew, which would drop whatever could not be read; so it is
  // refused.
  EXPECT_FALSE(store.SetNumber("Software\\X", "m", 2));
  EXPECT_NE(store.LastError().find("line 3"), std::string::npos);
  EXPECT_EQ(ReadText(path), damaged);
}

TEST(Registry, AFailedWriteKeepsTheFileWhole) {
  TempDir dir;
  const std::string path = dir.File("registry");
  RegistryStore store(path);
  ASSERT_TRUE(store.SetString(kPorts, "COM1", "/dev/pts/7"));
  const std::string before = ReadText(path);
  const std::vector<std::string> names = dir.Names(); // the store and its lock file
  bool written = true;
  {
    // The new file stops half way (EFBIG), for root as well.
    suite_testing::FileSizeLimit limit(before.size() / 2);
    // The new text is longer than the old, so half the old size is sure to cut it short.
    written = store.SetString(kPorts, "COM2", "/dev/ttyUSB1");
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadText(path), before);
  EXPECT_EQ(dir.Names(), names); // nothing left beside
  RegistryStore again(path);
  EXPECT_EQ(again.GetString(kPorts, "COM1"), "/dev/pts/7");
  // The failed value must not be in the file, whatever the first store holds in memory.
  EXPECT_FALSE(again.GetString(kPorts, "COM2"));
}

TEST(Registry, FileNamedByTheEnvironment) {
  TempDir dir;
  // The profile functions below take no path, so this variable is what keeps them inside the
  // test's folder.
  suite_testing::ScopedEnv env("FENWRAY_REGISTRY", dir.File("named"));
  EXPECT_EQ(RegistryStore::DefaultPath(), dir.File("named"));
  ASSERT_TRUE(platform::WriteAppProfileInt("QBInstrSettings", "Count", -3));
  ASSERT_TRUE(platform::WriteAppProfileString("QBInstrSettings", "LastDeviceName", "Velmora A20"));
  // The sign survives the trip through the store.
  EXPECT_EQ(platform::GetAppProfileInt("qbinstrsettings", "count", 5), -3);
  EXPECT_EQ(platform::GetAppProfileInt("QBInstrSettings", "LastDeviceName", 5), 5);  // a string, not a number
  EXPECT_EQ(platform::GetAppProfileString("QBInstrSettings", "LastDeviceName"), "Velmora A20");
  EXPECT_EQ(platform::GetAppProfileString("QBInstrSettings", "Missing", "d"), "d");
  // Looks at the raw text to pin the full key under which the profile functions file a section.
  EXPECT_NE(ReadText(dir.File("named")).find("[Software\\Orvane Software\\OV Fenwray\\QBInstrSettings]"),
            std::string::npos);

  // With this variable gone, the path is built from XDG_CONFIG_HOME instead.
  env.Unset("FENWRAY_REGISTRY");
  env.Set("XDG_CONFIG_HOME", dir.Path());
  EXPECT_EQ(RegistryStore::DefaultPath(), dir.Path() + "/OV Fenwray/registry");
  // The test makes no "OV Fenwray" folder itself, yet the write has to succeed and leave the file
  // there.
  ASSERT_TRUE(platform::WriteAppProfileInt("S", "v", 1));
  struct stat st {};
  EXPECT_EQ(::stat((dir.Path() + "/OV Fenwray/registry").c_str(), &st), 0);
}

}  // namespace
