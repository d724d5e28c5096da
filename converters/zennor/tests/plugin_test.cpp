/*
 * Checks how conversion plug-ins are found, loaded and run, using small libraries copied into a
 * temporary install folder under names the tests choose. A library sets an environment variable as
 * soon as it is loaded, so a test can tell whether its code ran even when the call reports
 * nothing. Extension lookup, opening and conversion take the install folder first and refuse a
 * file outside it. Errors go to a recording sink, which must be in place before the conversion
 * starts.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/messages.h"
#include "plugin.h"
#include "suite_testing/scoped_env.h"
#include "suite_testing/temp_dir.h"

using suite_testing::ReadText;
using suite_testing::TempDir;
using suite_testing::WriteText;

namespace {

std::string Module(const std::string& variant) { return TEST_PLUGIN_DIR "/zennor_test_" + variant + ".so"; }

void Install(const TempDir& dir, const std::string& variant, const std::string& name) {
  std::filesystem::copy_file(Module(variant), dir.File(name));
}

// True once any variant has run. The variable stays set after a library is closed, so this answers
// whether one was loaded at some point in the test.
bool Loaded() { return std::getenv("ZENNOR_TEST_LOADED") != nullptr; }

// Loading a test plug-in sets ZENNOR_TEST_LOADED; each test starts with it unset and gives
// it back.
class Plugins : public ::testing::Test {
 protected:
  void SetUp() override { env.Unset("ZENNOR_TEST_LOADED"); }
  suite_testing::ScopedEnv env;
};

}  // namespace

TEST_F(Plugins, ListedWithNameAndPathWhenTheyCarryAName) {
  TempDir dir;
  Install(dir, "full", "full.so");
  Install(dir, "noname", "noname.so");
  Install(dir, "bare", "bare.so");
  WriteText(dir.File("notelf.so"), "not a library");
  const auto entries = zennor::ListPlugins(dir.Path());
  // noname.so gives no name and notelf.so is no library, so both are left out. The other two share
  // the name Test Points; bare.so comes first although it was copied last.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "Test Points");
  EXPECT_EQ(entries[0].path, dir.File("bare.so"));
  EXPECT_EQ(entries[1].path, dir.File("full.so"));
}

TEST_F(Plugins, ExtensionsWithTheirDotOrAsc) {
  TempDir dir;
  Install(dir, "full", "full.so");
  Install(dir, "bare", "bare.so");
  EXPECT_EQ(zennor::PluginExtension(dir.Path(), dir.File("full.so")), ".rpt");
  // A plug-in that names no extension gets .ASC, while a file that is not there gives an empty
  // string.
  EXPECT_EQ(zennor::PluginExtension(dir.Path(), dir.File("bare.so")), ".ASC");
  EXPECT_EQ(zennor::PluginExtension(dir.Path(), dir.File("none.so")), "");
}

TEST_F(Plugins, ConvertGetsSourceThenDestination) {
  TempDir dir;
  Install(dir, "full", "full.so");
  Install(dir, "bare", "bare.so");
  platform::RecordingMessageSink sink;
  platform::ScopedMessageSink scoped(sink);
  const std::string out = dir.File("out.rpt");
  EXPECT_EQ(zennor::ConvertPlugin(dir.Path(), dir.File("full.so"), "in.xyz", out), zennor::ConvertResult::Done);
  // The plug-in writes the paths it received, which shows that it is handed the final destination
  // path and the source name just as given.
  EXPECT_EQ(ReadText(out), "in.xyz|" + out);
  EXPECT_TRUE(sink.Boxes().empty());

  EXPECT_EQ(zennor::ConvertPlugin(dir.Path(), dir.File("bare.so"), "in.xyz", out), zennor::ConvertResult::Failed);
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_EQ(sink.Boxes()[0].text, "Function Convert not found in DLL bare.so.");
  EXPECT_EQ(sink.Boxes()[0].caption, "XYZ to Third Party Conversion");
  EXPECT_EQ(sink.Boxes()[0].icon, platform::MessageIcon::Error);
}

// A plug-in that leaves no output says so, as the built-in and script
// conversions do; a file it did not write stays as it was.
TEST_F(Plugins, AConversionThatWritesNothingSaysSo) {
  TempDir dir;
  Install(dir, "silent", "silent.so");
  Install(dir, "full", "full.so");
  struct Case {
    const char *name;
    const char *plugin;
    const char *source;
    const char *old; // the destination before, null: none
    zennor::ConvertResult result;
  };
  // silent.so returns 1 each time, so the result rests on the file and not on the return value. No
  // file, an empty file and an old file left unchanged all count as nothing written.
  const Case cases[] = {
      {"no file", "silent.so", "in.xyz", nullptr, zennor::ConvertResult::NoPoints},
      {"an empty file", "silent.so", "empty", nullptr, zennor::ConvertResult::NoPoints},
      {"the old file untouched", "silent.so", "in.xyz", "old points",
       zennor::ConvertResult::NoPoints},
      {"the old file replaced", "full.so", "in.xyz", "old points", zennor::ConvertResult::Done},
  };
  const std::string out = dir.File("out.rpt");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts without the output of the row before; removing a file that is absent is no
    // error.
    std::filesystem::remove(out);
    if (c.old)
      WriteText(out, c.old);
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scoped(sink);
    EXPECT_EQ(zennor::ConvertPlugin(dir.Path(), dir.File(c.plugin), c.source, out), c.result);
    if (c.result == zennor::ConvertResult::Done) {
      EXPECT_TRUE(sink.Boxes().empty());
      EXPECT_EQ(ReadText(out), std::string(c.source) + "|" + out);
      continue;
    }
    ASSERT_EQ(sink.Boxes().size(), 1u);
    EXPECT_EQ(sink.Boxes()[0].text,
              "No points were written.\nsilent.so wrote nothing to " + out + ".");
    EXPECT_EQ(sink.Boxes()[0].caption, "XYZ to Third Party Conversion");
    if (c.old) {
      EXPECT_EQ(ReadText(out), c.old);
    }
  }
}

// Loading runs a library's code: only files that pass every check are loaded.
TEST_F(Plugins, UntrustedFilesAreNeverLoaded) {
  TempDir dir;
  TempDir other;
  Install(other, "full", "full.so");
  // Mode 0757, set next, lets users other than the owner and the group write to the file.
  Install(dir, "full", "writable.so");
  ::chmod(dir.File("writable.so").c_str(), 0757);
  // The target is a loadable library, so the refusal below is not due to what it holds.
  std::filesystem::create_symlink(other.File("full.so"), dir.File("link.so"));
  std::filesystem::create_directory(dir.File("folder.so"));

  EXPECT_TRUE(zennor::ListPlugins(dir.Path()).empty());
  EXPECT_FALSE(zennor::OpenPlugin(dir.Path(), "writable.so").IsOpen());
  EXPECT_FALSE(zennor::OpenPlugin(dir.Path(), "link.so").IsOpen());
  EXPECT_FALSE(zennor::OpenPlugin(dir.Path(), "../" + std::filesystem::path(other.Path()).filename().string() + "/full.so").IsOpen());
  // A path outside the install directory is refused even when it would pass.
  EXPECT_EQ(zennor::PluginExtension(dir.Path(), other.File("full.so")), "");
  EXPECT_EQ(zennor::ConvertPlugin(dir.Path(), other.File("full.so"), "a", dir.File("b")),
            zennor::ConvertResult::Failed);
  EXPECT_FALSE(Loaded());

  // The same library opens once its own folder is given, so its contents were not the reason
  // above, and Loaded does report a load.
  EXPECT_TRUE(zennor::OpenPlugin(other.Path(), "full.so").IsOpen());
  EXPECT_TRUE(Loaded());
}
