/*
 * Tests loading a shared module and looking up its exports, and also reading the export table from
 * the file without loading it. Both ways are tried on the same small module, whose path the build
 * supplies, with one name kept hidden in it. Missing, damaged and truncated files must give a
 * plain failure.
 */
#include "platform/library.h"

#include <gtest/gtest.h>

#include <fstream>

#include "temp_dir.h"

namespace {

using platform_test::TempDir;
const std::string kModule = TEST_MARKER_MODULE;

TEST(Library, LoadsAndFindsExports) {
  std::string error;
  platform::Library library = platform::Library::Open(kModule, &error);
  ASSERT_TRUE(library.IsOpen()) << error;
  EXPECT_EQ(library.Path(), kModule);
  auto add = library.Function<int (*)(int, int)>("TestAdd");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  EXPECT_EQ(library.Marker("TestMarker"), "marker text");
  // A marker function that returns null and one that is not there both read as empty text.
  EXPECT_EQ(library.Marker("NullMarker"), "");
  EXPECT_EQ(library.Marker("Missing"), "");
  EXPECT_EQ(library.Symbol("HiddenFunction"), nullptr);

  platform::Library moved = std::move(library);
  EXPECT_FALSE(library.IsOpen());
  EXPECT_TRUE(moved.IsOpen());
  moved.Close();
  EXPECT_FALSE(moved.IsOpen());
  EXPECT_EQ(moved.Symbol("TestAdd"), nullptr);
}

TEST(Library, MissingOrDamagedFileGivesAnError) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(platform::Library::Open(dir.File("none.so"), &error).IsOpen());
  EXPECT_FALSE(error.empty());
  const std::string junk = dir.File("junk.so");
  // The literal is split because E is a hex digit and would otherwise be taken into the \x7f
  // escape.
  std::ofstream(junk) << "\x7f" "ELF but not really";
  EXPECT_FALSE(platform::Library::Open(junk).IsOpen());
}

TEST(Library, ReadsExportsWithoutLoading) {
  EXPECT_TRUE(platform::ExportsSymbol(kModule, "TestMarker"));
  EXPECT_TRUE(platform::ExportsSymbol(kModule, "TestAdd"));
  EXPECT_FALSE(platform::ExportsSymbol(kModule, "HiddenFunction"));
  // A mere beginning of an exported name must not match.
  EXPECT_FALSE(platform::ExportsSymbol(kModule, "TestMarke"));
  EXPECT_FALSE(platform::ExportsSymbol(kModule, "dlopen"));  // imported, not defined
  EXPECT_FALSE(platform::ExportsSymbol(kModule, ""));
  const char* both[] = {"TestMarker", "TestAdd"};
  const char* oneHidden[] = {"TestMarker", "HiddenFunction"};
  EXPECT_TRUE(platform::ExportsSymbols(kModule, both));
  // One name that is not exported is enough to refuse the whole list.
  EXPECT_FALSE(platform::ExportsSymbols(kModule, oneHidden));

  TempDir dir;
  EXPECT_FALSE(platform::ExportsSymbol(dir.File("none.so"), "TestAdd"));
  // A truncated copy of the module is refused, never read past its end.
  std::ifstream in(kModule, std::ios::binary);
  std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 3 bytes cut into the four-byte ELF magic, and 64 leave just a 64-bit header.
  for (std::size_t size : {std::size_t{3}, std::size_t{64}, image.size() / 2}) {
    const std::string cut = dir.File("cut.so");
    std::ofstream(cut, std::ios::binary | std::ios::trunc).write(image.data(), static_cast<std::streamsize>(size));
    EXPECT_FALSE(platform::ExportsSymbol(cut, "TestAdd")) << size;
  }
}

}  // namespace
