// Documents, templates and the process lists.
#include <quillary/docfiles.h>
#include <quillary/document.h>
#include <quillary/rowsort.h>

#include <platform/messages.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Checks number parsing for cells and fields, document paths, document templates and the menus
// built for a document type, mostly through tables of input and expected result. Templates create
// documents through a factory callback and hand back raw pointers, which the tests compare by
// address. The recent list reached through CQBTemplateList::Instance() is shared by the whole
// process, so the tests that look at it clear it first. Template resources are likewise looked up
// by number alone, and each template enters its own set while it lives.
class PathDoc : public CQBDocument {};

// The description is one string split at newlines, with an empty first part. The fifth part
// carries both extensions as ".raw;.job", which is what makes the template match either one. Each
// document it makes is a plain PathDoc.
std::unique_ptr<CQBMultiDocTemplate> RawTemplate() {
  return std::make_unique<CQBMultiDocTemplate>(
      700, "\nRaw\nRaw\nRaw files (*.raw;*.job)\n.raw;.job\nQuenby.Raw\nRaw Document", QBResourceSet{},
      [] { return std::make_unique<PathDoc>(); }, nullptr);
}

// Only the empty text gives no value. Text without a leading number, such as "abc" or blanks
// alone, gives 0, so a caller can tell an empty cell from an unreadable one. Reading stops at the
// first character that does not belong: "4 2" is 4.
TEST(DocumentTest, CellNumbersReadTheLeadingInteger) {
  struct Case {
    const char* text;
    std::optional<long> number;
  } cases[] = {{"", std::nullopt}, {"5", 5},     {"12abc", 12}, {"abc", 0}, {"-3", -3},
               {"+7x", 7},         {"  42", 42}, {"   ", 0},    {"4 2", 4}};
  for (const Case& c : cases) {
    EXPECT_EQ(QBCellNumber(c.text), c.number) << c.text;
  }
}

// Numbers past either end are clamped instead of wrapped: 2147483648 becomes 2147483647. The
// lowest value is written as -2147483647 - 1 because 2147483648 by itself does not fit an int.
TEST(DocumentTest, CellIntsKeepToTheRangeOfAnInt) {
  struct Case {
    const char* text;
    std::optional<int> number;
  } cases[] = {{"", std::nullopt},         {"-2", -2},
               {"2147483647", 2147483647}, {"2147483648", 2147483647},
               {"-2147483649", -2147483647 - 1}, {"99999999999999999999999", 2147483647}};
  for (const Case& c : cases) {
    EXPECT_EQ(QBCellInt(c.text), c.number) << c.text;
  }
}

// Stricter than the cell readers: a sign, a blank or a trailing letter means no value at all.
// Overflow is not clamped either, so 9223372036854775808, one past the largest long long, gives no
// value.
TEST(DocumentTest, SortNumbersAreDigitsOnlyAndFit) {
  struct Case {
    const char* text;
    std::optional<long long> number;
  } cases[] = {{"", std::nullopt},   {"0", 0},           {"007", 7},           {"+7", std::nullopt},
               {"-7", std::nullopt}, {" 7", std::nullopt}, {"7a", std::nullopt},
               {"9223372036854775807", 9223372036854775807LL}, {"9223372036854775808", std::nullopt}};
  for (const Case& c : cases) {
    EXPECT_EQ(QBDigitsNumber(c.text), c.number) << c.text;
  }
}

// There are three outcomes: no value for blank text, -1 for text whose first nonblank character is
// not a digit, and otherwise the leading number, clamped to an int. "-3" therefore gives -1 and
// not -3.
TEST(DocumentTest, LabelEntriesNeedALeadingDigit) {
  struct Case {
    const char* text;
    std::optional<int> label;
  } cases[] = {{"", std::nullopt}, {" \t ", std::nullopt}, {"5", 5},          {" 42 ", 42},
               {"12abc", 12},      {"x5", -1},              {"-3", -1},        {"+7", -1},
               {"99999999999", 2147483647}};
  for (const Case& c : cases) {
    EXPECT_EQ(QBReadLabelEntry(c.text), c.label) << c.text;
  }
}

// Two refusals are kept apart. A whole number outside the range gets the message with the limits,
// even one of twenty digits that fits no integer type; text that is no whole number gets the
// shorter message.
TEST(DocumentTest, IntegerFieldsTakeWholeNumbersInTheirRange) {
  platform::RecordingMessageSink sink;
  // Routes messages to the sink until the end of the test. It is declared after the sink, so it is
  // destroyed first and never outlasts the sink it refers to.
  platform::ScopedMessageSink installed{sink};
  struct Case {
    const char* text;
    int value;  // -1: refused
    const char* message;
  } cases[] = {{" 42 ", 42, nullptr},
               {"+7", 7, nullptr},
               {"0", 0, nullptr},
               {"1000000", 1000000, nullptr},
               {"1000001", -1, "Please enter an integer between 0 and 1000000."},
               {"-1", -1, "Please enter an integer between 0 and 1000000."},
               {"99999999999999999999", -1, "Please enter an integer between 0 and 1000000."},
               {"", -1, "Please enter an integer."},
               {"4x", -1, "Please enter an integer."},
               {"+-4", -1, "Please enter an integer."},
               {"-", -1, "Please enter an integer."}};
  for (const Case& c : cases) {
    // Without this, messages of earlier cases would still be in Texts() when this case is
    // compared.
    sink.Clear();
    // Starts outside the accepted range, so a call that reports success without storing a number
    // fails the comparison below.
    int value = -5;
    EXPECT_EQ(QBReadIntField(c.text, 0, 1000000, &value), c.value >= 0) << c.text;
    if (c.value >= 0) {
      EXPECT_EQ(value, c.value) << c.text;
      EXPECT_TRUE(sink.Texts().empty()) << c.text;
    } else {
      EXPECT_EQ(sink.Texts(), std::vector<std::string>{c.message}) << c.text;
    }
  }
}

TEST(DocumentTest, InstrumentPathIsKeptAndStaysOutOfTheRecentList) {
  CQBRecentFileList& recent = CQBTemplateList::Instance().GetRecentFileList();
  recent.Clear();
  PathDoc doc;
  // The second argument asks for an entry in the recent list. The list still stays empty, which
  // shows that the instrument path itself keeps the document out.
  doc.SetPathName("com2:\\x.are", true);
  EXPECT_EQ(doc.GetPathName(), "com2:\\x.are");
  EXPECT_EQ(doc.GetTitle(), "x.are");
  EXPECT_FALSE(doc.IsEmbedded());
  EXPECT_TRUE(recent.GetFiles().empty());
}

TEST(DocumentTest, DiskPathBecomesAbsoluteAndEntersTheRecentList) {
  CQBRecentFileList& recent = CQBTemplateList::Instance().GetRecentFileList();
  recent.Clear();
  PathDoc doc;
  // The path is taken relative to the current folder and "data/.." cancels out, leaving jobs/A.pts
  // below it.
  doc.SetPathName("data/../jobs/A.pts");
  const std::string expected = (std::filesystem::current_path() / "jobs" / "A.pts").string();
  EXPECT_EQ(doc.GetPathName(), expected);
  EXPECT_EQ(doc.GetTitle(), "A.pts");
  ASSERT_EQ(recent.GetFiles().size(), 1u);
  EXPECT_EQ(recent.GetFiles()[0], expected);
  PathDoc quiet;
  // With false the path is set but not listed, so the count stays at the one entry made above.
  quiet.SetPathName("/data/B.pts", false);
  EXPECT_EQ(recent.GetFiles().size(), 1u);
}

TEST(DocumentTest, RecentListKeepsFourNewestFirstWithoutRepeats) {
  CQBRecentFileList list;
  // After "/d" the list is d, c, b, a. Adding "/b" again moves it to the front without a second
  // entry, giving b, d, c, a; "/e" then pushes out "/a", the oldest.
  for (const char* p : {"/a", "/b", "/c", "/d", "/b", "/e"}) {
    list.Add(p);
  }
  EXPECT_EQ(list.GetFiles(), (std::vector<std::string>{"/e", "/b", "/d", "/c"}));
}

TEST(DocumentTest, TwoExtensionTemplateMatchesEitherExtension) {
  auto docTemplate = RawTemplate();
  std::string text;
  EXPECT_TRUE(docTemplate->GetDocString(text, QB_DOC_FILTER_EXT));
  // The second extension comes back with a "*" before it, so putting one "*" in front of the whole
  // text gives the pattern "*.raw;*.job".
  EXPECT_EQ(text, ".raw;*.job");
  EXPECT_TRUE(docTemplate->GetDocString(text, QB_DOC_NAME));
  EXPECT_EQ(text, "Raw");
  EXPECT_TRUE(docTemplate->GetDocString(text, 9));  // a missing part is still TRUE
  // The text is emptied, not left at "Raw" from the call before.
  EXPECT_EQ(text, "");

  CQBDocument* open = docTemplate->CreateNewDocument();
  ASSERT_NE(open, nullptr);
  open->SetPathName("/data/open.raw", false);

  struct Case {
    const char* path;
    QBConfidence expected;
    bool matchesOpen;
  };
  // Extensions match in any case, but the path of an open document must match exactly:
  // "/data/OPEN.RAW" is a native file, not the open one. A wrong or absent extension lowers the
  // answer to foreign and does not refuse the file.
  const Case cases[] = {
      {"/data/A.JOB", QB_YES_ATTEMPT_NATIVE, false}, {"/data/A.raw", QB_YES_ATTEMPT_NATIVE, false},
      {"/data/A", QB_YES_ATTEMPT_FOREIGN, false},    {"/data/A.txt", QB_YES_ATTEMPT_FOREIGN, false},
      {"/data/open.raw", QB_YES_ALREADY_OPEN, true}, {"/data/OPEN.RAW", QB_YES_ATTEMPT_NATIVE, false},
      {"COM1:\\S.JOB", QB_YES_ATTEMPT_NATIVE, false},
  };
  for (const Case& c : cases) {
    // A pointer that is neither null nor the open document shows that MatchDocType writes null
    // when nothing matches. It is only compared, never followed.
    CQBDocument* match = reinterpret_cast<CQBDocument*>(1);
    EXPECT_EQ(docTemplate->MatchDocType(c.path, match), c.expected) << c.path;
    EXPECT_EQ(match, c.matchesOpen ? open : nullptr) << c.path;
  }
}

TEST(DocumentTest, OneExtensionTemplateAndItsDocuments) {
  // Counts the factory's runs. The callback holds it by reference, so it is declared before the
  // template and outlives it.
  int made = 0;
  CQBDocTemplate docTemplate(710, "\nArea\nArea\nArea files (*.are)\n.are", QBResourceSet{{}, {{57643, "Undo"}}, {}},
                             [&made] {
                               ++made;
                               return std::make_unique<PathDoc>();
                             },
                             nullptr);
  ASSERT_NE(CQBResources::Find(710), nullptr);
  EXPECT_EQ(CQBResources::Find(710)->toolbar.size(), 1u);
  std::string text;
  // The description ends with the extension, so this part is missing. This template answers false,
  // where the two-extension one answers true with an empty text.
  EXPECT_FALSE(docTemplate.GetDocString(text, QB_DOC_REG_FILE_TYPE_ID));
  CQBDocument* match = nullptr;
  EXPECT_EQ(docTemplate.MatchDocType("/x/A.ARE", match), QB_YES_ATTEMPT_NATIVE);
  // Only the last extension counts: "A.are.bak" ends in .bak and is foreign.
  EXPECT_EQ(docTemplate.MatchDocType("/x/A.are.bak", match), QB_YES_ATTEMPT_FOREIGN);

  // An empty path asks for a new document instead of one read from a file.
  CQBDocument* fresh = docTemplate.OpenDocumentFile("");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->GetDocTemplate(), &docTemplate);
  EXPECT_EQ(docTemplate.GetDocuments().size(), 1u);
  // The base document cannot save, and opening through the template names it.
  EXPECT_FALSE(fresh->OnSaveDocument("/x/A.are"));
  CQBDocument* opened = docTemplate.OpenDocumentFile("COM1:\\A.ARE");
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->GetTitle(), "A.ARE");
  EXPECT_EQ(docTemplate.MatchDocType("COM1:\\A.ARE", match), QB_YES_ALREADY_OPEN);
  EXPECT_EQ(match, opened);
  // Takes the document off the template's list, leaving only the fresh one; the pointer is not
  // used after this.
  docTemplate.CloseDocument(opened);
  EXPECT_EQ(docTemplate.GetDocuments().size(), 1u);
  // One for the new document and one for the opened path; matching and closing create none.
  EXPECT_EQ(made, 2);
}

// The inner braces end the template's life between the two lookups, so its destructor has to
// remove the entry for 700.
TEST(DocumentTest, TemplateResourcesGoWithTheTemplate) {
  { auto t = RawTemplate(); EXPECT_NE(CQBResources::Find(700), nullptr); }
  EXPECT_EQ(CQBResources::Find(700), nullptr);
}

TEST(DocumentTest, SharedMenusTakeATypesEntriesInTheirPlaces) {
  const auto texts = [](const std::vector<QBMenuEntry>& entries) {
    std::vector<std::string> out;
    // An entry with neither id nor text is a separator, shown as "-". A popup also has id 0 but
    // carries a text, so both have to be tested.
    for (const QBMenuEntry& e : entries) out.push_back(e.id || !e.text.empty() ? e.text : "-");
    return out;
  };
  // Nothing of its own: no separator left hanging in Edit or Search.
  const QBResourceSet plain = QBDocumentResources({});
  // An assertion that stops the test, because the checks below index into this menu by position.
  ASSERT_EQ(texts(plain.menu),
            (std::vector<std::string>{"&File", "&Edit", "&View", "&Search", "F&ormat", "&Reports",
                                      "&Window", "&Help"}));
  EXPECT_EQ(plain.menu[1].items.back().text, "&Delete Row");
  EXPECT_EQ(texts(plain.menu[3].items),
            (std::vector<std::string>{"&Find...\tCtrl+F", "&Replace...", "&Go To Line..."}));
  EXPECT_EQ(texts(plain.menu[4].items),
            (std::vector<std::string>{"&Font...", "Fit &Window to Data"}));
  EXPECT_EQ(plain.toolbar.back().text, "Help");

  QBDocumentMenus menus;
  menus.edit = {{1, "One"}};
  menus.searchFirst = {{2, "Two"}};
  menus.searchLast = {{3, "Three"}};
  // The empty entry is a separator supplied by the type itself. The groups for Edit and the start
  // of Search are given without one, and the separators expected there come from
  // QBDocumentResources.
  menus.format = {{4, "Four"}, {}};
  menus.popups = {{0, "&Own", {{5, "Five"}}}};
  menus.toolbar = {{6, "Six"}};
  menus.accelerators = {{6, "Ctrl+6"}};
  const QBResourceSet set = QBDocumentResources(menus);
  // The type's own menus before Reports.
  ASSERT_EQ(texts(set.menu),
            (std::vector<std::string>{"&File", "&Edit", "&View", "&Search", "F&ormat", "&Own",
                                      "&Reports", "&Window", "&Help"}));
  const std::vector<std::string> edit = texts(set.menu[1].items);
  EXPECT_EQ(std::vector<std::string>(edit.end() - 3, edit.end()),
            (std::vector<std::string>{"&Delete Row", "-", "One"}));
  EXPECT_EQ(texts(set.menu[3].items), (std::vector<std::string>{"Two", "-", "&Find...\tCtrl+F", "&Replace...",
                                                                 "&Go To Line...", "Three"}));
  EXPECT_EQ(texts(set.menu[4].items),
            (std::vector<std::string>{"Four", "-", "&Font...", "Fit &Window to Data"}));
  // A separator, then the type's buttons; its shortcuts after the shared ones.
  ASSERT_EQ(set.toolbar.size(), QBDocumentToolbar().size() + 2);
  EXPECT_EQ(set.toolbar[set.toolbar.size() - 2].id, 0);
  EXPECT_EQ(set.toolbar.back().text, "Six");
  ASSERT_EQ(set.accelerators.size(), QBDocumentAccelerators().size() + 1);
  EXPECT_EQ(set.accelerators.back().keys, "Ctrl+6");
}

}  // namespace
