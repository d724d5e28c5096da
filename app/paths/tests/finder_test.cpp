/*
 * Tests the wildcard finder, the single-file finder and the path browser against real files in
 * temporary folders. Files turns a finder result into comparable rows, and FakeList plays the
 * host's list control through the FF_ListControl callbacks. The project directory, the
 * customization path and the browser view are process-wide, so the tests that depend on those two
 * paths set them first, and the browser test takes its view out again at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "ludden.h"
#include "ludden_browser.h"
#include "temp_folder.h"

namespace {

struct FileRow {
  std::string dir, name;
  int shadowed, shadowIndex;
  bool operator==(const FileRow&) const = default;
};

// Lets GoogleTest print readable rows when a comparison of FileRow vectors fails.
std::ostream& operator<<(std::ostream& os, const FileRow& r) {
  return os << r.dir << " | " << r.name << " | " << r.shadowed << " " << r.shadowIndex;
}

std::vector<FileRow> Files(const FF_Result* r) {
  std::vector<FileRow> rows;
  for (int i = 0; i < FF_FileCount(r); ++i) {
    char dir[LUDDEN_MAX_PATH], name[LUDDEN_MAX_PATH];
    // Starting from -1, a value FF_File does not write, shows that both numbers were really set.
    int shadowed = -1, index = -1;
    FF_File(r, i, dir, name, &shadowed, &index);
    rows.push_back({dir, name, shadowed, index});
  }
  return rows;
}

// A list box of the host, recorded.
struct FakeList {
  std::vector<std::pair<std::string, long>> items;
  long selection = -1;
  // The control carries a pointer to this very object, so a FakeList must stay where it was made;
  // a copy would still call back into the first one.
  FF_ListControl control{this, &Add, &Selected};

  // Keeps the item data beside the text, since the finder later gets its file index back from
  // there.
  static int Add(void* self, const char* text, long data) {
    auto& items = static_cast<FakeList*>(self)->items;
    items.emplace_back(text, data);
    return static_cast<int>(items.size()) - 1;
  }
  // Answers 0 without touching data when nothing is selected, the case in which
  // FF_FileFromComboBox must answer 0.
  static int Selected(void* self, long* data) {
    auto* list = static_cast<FakeList*>(self);
    if (list->selection < 0)
      return 0;
    *data = list->items[static_cast<std::size_t>(list->selection)].second;
    return 1;
  }
};

}  // namespace

TEST(LuddenFinder, LaterFilesOfTheSameNameAreShadowed) {
  TempFolder t;
  std::string a = t.Folder("A"), b = t.Folder("B");
  t.File("A/X.ZNF");
  t.File("A/readme.txt");
  t.File("B/x.znf");
  t.File("B/Y.ZNF");
  t.Folder("B/SUB.ZNF");
  // The middle folder does not exist and the last one ends in '/'. The folder text must come back
  // as given, slash included.
  std::string path = a + ";" + t.Path() + "/missing;" + b + "/";
  FF_Result* r = FF_Find(path.c_str(), "*.znf");
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(FF_DirCount(r), 2);  // the missing folder is skipped and counts not
  char dir[LUDDEN_MAX_PATH];
  FF_Dir(r, 0, dir);
  EXPECT_EQ(std::string(dir), a);
  FF_Dir(r, 1, dir);
  EXPECT_EQ(std::string(dir), b + "/");
  // Index 2 is one past the last folder and must give an empty string.
  FF_Dir(r, 2, dir);
  EXPECT_EQ(std::string(dir), "");
  // Within B the order is by bytes, so "x.znf" comes last although case is ignored for matching
  // and shadowing. Its shadow index 1 counts from one and means file 0.
  std::vector<FileRow> expect = {
      {a, "X.ZNF", 0, 0},
      {b + "/", "SUB.ZNF", 0, 0},  // folders are entries too
      {b + "/", "Y.ZNF", 0, 0},
      {b + "/", "x.znf", 1, 1},  // hidden by file 1; the name as it is on disk
  };
  EXPECT_EQ(Files(r), expect);

  char name[LUDDEN_MAX_PATH];
  // Begins with nonzero values to prove that an index past the end resets them; there are four
  // files, so 4 is out of range.
  int shadowed = 5, index = 5;
  FF_File(r, 4, dir, name, &shadowed, &index);
  EXPECT_EQ(std::string(dir) + std::string(name), "");
  EXPECT_EQ(shadowed + index, 0);

  FakeList combo;
  FF_FilesToComboBox(r, &combo.control);
  // Three of the four files arrive, as the shadowed one is left out.
  ASSERT_EQ(combo.items.size(), 3u);
  EXPECT_EQ(combo.items[0], (std::pair<std::string, long>{"X.ZNF", 0}));
  EXPECT_EQ(combo.items[2], (std::pair<std::string, long>{"Y.ZNF", 2}));
  EXPECT_EQ(FF_FileFromComboBox(r, &combo.control, dir, name), 0);
  combo.selection = 2;
  EXPECT_EQ(FF_FileFromComboBox(r, &combo.control, dir, name), 1);
  // Selected row 2 carries file index 2, which leads back to both the folder and the name.
  EXPECT_EQ(std::string(dir) + "|" + name, b + "/|Y.ZNF");

  FakeList list;
  FF_FilesToListBox(r, &list.control);
  EXPECT_EQ(list.items, combo.items);
  list.selection = 0;
  EXPECT_EQ(FF_FileFromListBox(r, &list.control, dir, name), 1);
  EXPECT_EQ(std::string(name), "X.ZNF");
  FF_Free(r);
}

TEST(LuddenFinder, NoMaskMeansEverythingAndBadInputMeansNothing) {
  TempFolder t;
  t.File("Q.JOB");
  FF_Result* r = FF_Find(t.Path().c_str(), nullptr);
  ASSERT_NE(r, nullptr);
  std::vector<std::string> names;
  for (const auto& row : Files(r))
    names.push_back(row.name);
  // The null mask acts as "*", so the folder's own "." and ".." are listed as well; only the
  // browser filters them out.
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "Q.JOB"}));
  FF_Free(r);

  // a folder listed with no match still answers its folder
  r = FF_Find(t.Path().c_str(), "*.RAW");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(FF_DirCount(r), 1);
  EXPECT_EQ(FF_FileCount(r), 0);
  FF_Free(r);

  EXPECT_EQ(FF_Find((t.Path() + "/none").c_str(), "*"), nullptr);
  EXPECT_EQ(FF_Find(nullptr, "*"), nullptr);
  // An empty path is one empty folder name, which cannot be listed, so no result is made.
  EXPECT_EQ(FF_Find("", "*"), nullptr);
  // a mask whose expression does not fit in 128 characters is refused
  EXPECT_EQ(FF_Find(t.Path().c_str(), std::string(70, '.').c_str()), nullptr);
  EXPECT_EQ(FF_DirCount(nullptr) + FF_FileCount(nullptr), 0);
  FF_Free(nullptr);
}

TEST(LuddenFindFile, PathsAsGivenAndNamesAlongTheSearchPath) {
  TempFolder t;
  std::string custom = t.Folder("custom"), project = t.Folder("project");
  std::string file = t.File("custom/X.ZNF", "12345");
  t.File("custom/P.TXT", "custom");
  t.File("project/P.TXT", "project");
  t.Folder("project/D.ZNF");
  t.File("custom/D.ZNF");

  char buffer[LUDDEN_MAX_PATH] = "";
  unsigned int mode = 0;
  long long size = 0, atime = 0;
  // The name contains '/', so it is found as given although search is 0.
  ASSERT_EQ(FindFile(file.c_str(), buffer, 0, &mode, &size, &atime), 1);
  EXPECT_EQ(std::string(buffer), file);
  EXPECT_TRUE(S_ISREG(mode));
  EXPECT_EQ(size, 5);
  EXPECT_GT(atime, 0);
  // Here search is 1, but the '/' again rules a search out, and a directory is no regular file.
  EXPECT_EQ(FindFile(project.c_str(), buffer, 1, &mode, &size, &atime), 0);  // a folder
  EXPECT_EQ(FindFile((t.Path() + "/nothing").c_str(), buffer, 1, &mode, &size, &atime), 0);

  ASSERT_EQ(SetAppProjectDir(project.c_str()), 1);
  ASSERT_EQ(SetAppCustomizationSearchPath(custom.c_str()), 1);
  EXPECT_EQ(FindFile("X.ZNF", buffer, 0, &mode, &size, &atime), 0);  // no search asked
  // The three null pointers check that callers may leave out what they don't need.
  ASSERT_EQ(FindFile("X.ZNF", buffer, 1, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(std::string(buffer), custom + "/X.ZNF");
  ASSERT_EQ(FindFile("P.TXT", buffer, 1, &mode, &size, &atime), 1);
  EXPECT_EQ(std::string(buffer), project + "/P.TXT");  // the project directory first
  // D.ZNF is a folder in the project directory and a file in the custom one. The search stops at
  // the folder and does not go on to the file.
  EXPECT_EQ(FindFile("D.ZNF", buffer, 1, &mode, &size, &atime), 0);  // first hit is a folder
  // Unlike the masks of FF_Find, FindFile leaves the case of the name alone, so on a
  // case-sensitive file system "x.znf" does not find X.ZNF.
  EXPECT_EQ(FindFile("x.znf", buffer, 1, &mode, &size, &atime), 0);
  EXPECT_EQ(FindFile("", buffer, 1, &mode, &size, &atime), 0);
}

TEST(LuddenBrowser, FillsChoosesAndTakesNewMasks) {
  TempFolder t;
  std::string p = t.Folder("p"), c1 = t.Folder("c1"), c2 = t.Folder("c2");
  t.File("p/B.ZNF");
  t.File("c1/A.ZNF");
  t.File("c1/B.ZNF");
  t.File("c2/C.TXT");
  ASSERT_EQ(SetAppProjectDir(p.c_str()), 1);
  ASSERT_EQ(SetAppCustomizationSearchPath((c1 + ";" + c2).c_str()), 1);

  char buffer[LUDDEN_MAX_PATH] = "*.ZNF";
  CSearchPathBrowser browser(buffer);
  browser.Fill();
  // project, c1, c2 and the install directory are listed
  ASSERT_EQ(browser.Folders().size(), 4u);
  EXPECT_EQ(browser.Folders()[1], c1);
  // Names are padded to 20 columns and "A.ZNF" has 5 characters, which leaves 15 spaces before the
  // tab.
  std::string pad(15, ' ');
  // B.ZNF appears once, from the project folder, because the copy in c1 comes later in the path
  // and is shadowed.
  ASSERT_EQ(browser.Files(),
            (std::vector<std::string>{"A.ZNF" + pad + "\t" + c1, "B.ZNF" + pad + "\t" + p}));

  // a changed mask is taken when the field is left
  browser.SetFieldText("*.TXT");
  browser.MaskFieldLeft();
  EXPECT_STREQ(buffer, "*.TXT");
  // The file counts also depend on the install directory holding no file that fits the mask.
  ASSERT_EQ(browser.Files().size(), 1u);

  // OK with a changed field takes the mask instead of the selection
  browser.SetFieldText("*.ZNF");
  // Row 0 exists, but the field no longer equals the buffer, so the call refills the lists and
  // returns false.
  EXPECT_FALSE(browser.Accept(0));
  EXPECT_STREQ(buffer, "*.ZNF");
  EXPECT_EQ(browser.Files().size(), 2u);
  EXPECT_FALSE(browser.Accept(-1));
  // The mask is now unchanged, so row 1 is accepted and its full path overwrites the mask in the
  // buffer.
  ASSERT_TRUE(browser.Accept(1));
  EXPECT_EQ(std::string(buffer), p + "/B.ZNF");

  EXPECT_EQ(BrowseSearchPath(nullptr, buffer), 0);  // no view installed
  // The lambda captures nothing, so it converts to the plain function pointer that
  // BrowseSearchPathView is.
  auto view = [](void*, CSearchPathBrowser& b) -> int { return b.Accept(0) ? 1 : 0; };
  SetBrowseSearchPathView(view);
  // The buffer still holds the path chosen before and needs a mask again before the next call.
  std::strcpy(buffer, "A.*");
  EXPECT_EQ(BrowseSearchPath(nullptr, buffer), 1);
  EXPECT_EQ(std::string(buffer), c1 + "/A.ZNF");
  EXPECT_EQ(BrowseSearchPath(nullptr, nullptr), 0);
  SetBrowseSearchPathView(nullptr);
}
