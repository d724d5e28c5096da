// The raw-data document: reading RAW and JOB files from disk and from the simulated
// instrument, the rules of saving, the command states, the area conversion, and the module's
// template.
#include <obrin/doc/raw_doc.h>
#include <obrin/doc/raw_template.h>
#include <obrin/doc/strings.h>

#include <qbparsers/are_parser.h>
#include <qbparsers/raw_parser.h>
#include <quarne.h>
#include <quillary.h>
#include <quillary/view.h>
#include <quillary_testing/resources.h>

#include <platform/library.h>

#include "../../views/tests/qt_app.h"
#include "fixture.h"
#include "plugin_module.h"

#include <algorithm>

namespace {

using yarrick_test::AreaTest;
using yarrick_test::Cell;
using yarrick_test::Row;
using yarrick_test::Slurp;
using yarrick_test::Spit;

std::string CrLfJoin(std::initializer_list<const char *> lines) {
  std::string text;
  for (const char *line : lines)
    text += std::string(line) + "\r\n";
  return text;
}

class RawDocTest : public AreaTest {
protected:
  void SetUp() override {
    App();
    AreaTest::SetUp();
    docTemplate = CQBTemplateList::Instance().AddDocTemplate(obrin::MakeTemplate());
  }
  // Quarne's RAW text of the JOB file, with the settings' options.
  std::string QuarneRaw(const std::string &job) {
    const std::string raw = home + "/expected.raw";
    int line = 0;
    char error[260] = {};
    EXPECT_EQ(Quarne(job.c_str(), raw.c_str(), settings->AddCommentToRawFile(),
                     settings->GetActivityLabelSeparator(), &line, sizeof error, error),
              1);
    const std::string text = Slurp(raw);
    std::filesystem::remove(raw);
    return text;
  }
  CRAWDoc *OpenDoc(const std::string &path) {
    return dynamic_cast<CRAWDoc *>(docTemplate->OpenDocumentFile(path));
  }
  CQBDocTemplate *docTemplate = nullptr;
};

TEST_F(RawDocTest, CommentsOnlyFileRoundTrips) {
  const std::string path = home + "/notes.raw";
  const std::string text = ";first note\r\n;second note\r\n";
  Spit(path, text);
  CRAWDoc *doc = OpenDoc(path);
  ASSERT_NE(doc, nullptr);
  EXPECT_FALSE(doc->IsModified());
  ASSERT_EQ(doc->m_dataSource.GetNumRows(), 2);
  for (long row = 0; row < 2; ++row) {
    EXPECT_EQ(Cell(*doc, 0, row), "");
    EXPECT_EQ(Cell(*doc, 1, row), "Comment");
  }
  EXPECT_EQ(Cell(*doc, 2, 1), "second note");
  ASSERT_TRUE(doc->OnSaveDocument(path));
  EXPECT_EQ(Slurp(path), text);
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(RawDocTest, SaveKeepsOnlyRowsWithALabelNumberAndExactComments) {
  const std::string path = home + "/rows.raw";
  Spit(path, "");
  CRAWDoc *doc = OpenDoc(path);
  ASSERT_NE(doc, nullptr);
  Row(*doc, 0, "", "Comment", "a note");
  Row(*doc, 1, "5", "comment", "17");    // not a comment: label 5
  Row(*doc, 2, "", "Point no.", "lost"); // no label number
  Row(*doc, 3, "-2", "", "skipped");
  Row(*doc, 4, "abc", "", "zero"); // a text without digits reads 0
  Row(*doc, 5, "61", "", "SS");
  ASSERT_TRUE(doc->OnSaveDocument(path));
  EXPECT_EQ(Slurp(path), ";a note\r\n5=17\r\n0=zero\r\n61=SS\r\n");
  EXPECT_FALSE(doc->IsModified());
}

TEST_F(RawDocTest, EditedJobFromTheInstrumentCannotBeSaved) {
  Sim(1).PutFile("JOB1.JOB", "2=ST1\r\n3=1.50\r\n5=101\r\n7=123.4560\r\n");
  ASSERT_TRUE(Open(1));
  CRAWDoc *doc = OpenDoc("COM1:\\JOB1.JOB");
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(doc->IsModified());
  EXPECT_FALSE(doc->InstrumentCopy().empty());
  EXPECT_EQ(doc->CommandState(obrin::ID_FILE_SAVE), 1);
  EXPECT_EQ(doc->CommandState(obrin::ID_FILE_SAVE_AS), 2);
  sink.Clear();
  EXPECT_FALSE(doc->SaveAsAndReload(home + "/x.raw"));
  EXPECT_EQ(Shown(), std::vector<std::string>{"Cannot save an edited JOB file!"});
  EXPECT_FALSE(std::filesystem::exists(home + "/x.raw"));
  const std::string copy = doc->InstrumentCopy();
  EXPECT_TRUE(std::filesystem::exists(copy));
  docTemplate->CloseDocument(doc);
  EXPECT_FALSE(std::filesystem::exists(copy));
}

TEST_F(RawDocTest, UnmodifiedDiskJobSavesAsQuarnesRaw) {
  const std::string job = home + "/field.JOB";
  const std::string text = "50=ROAD1\r\n2=ST1\r\n3=1.50\r\n61=FS\r\n5=101\r\n7=123.4560\r\n";
  Spit(job, text);
  CRAWDoc *doc = OpenDoc(job);
  ASSERT_NE(doc, nullptr);
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(doc->CommandState(obrin::ID_FILE_SAVE), 2);
  EXPECT_EQ(doc->CommandState(obrin::ID_CONVERT_TO_RAW), 2);
  EXPECT_EQ(doc->CommandState(obrin::ID_CONVERT_TO_XYZ), 1);

  ASSERT_TRUE(doc->SaveAsAndReload(home + "/x.raw"));
  EXPECT_EQ(Slurp(home + "/x.raw"), QuarneRaw(job));
  EXPECT_FALSE(std::filesystem::exists(home + "/x.job"));
  // The document is now the RAW file it was saved as.
  EXPECT_EQ(doc->GetPathName(), home + "/x.raw");
  EXPECT_EQ(doc->CommandState(obrin::ID_CONVERT_TO_RAW), 1);
  EXPECT_TRUE(TempFiles().empty());
}

// Saving a JOB document converts it to RAW, which never goes over the JOB file: Save asks
// for a RAW name as Save As does, and a ".job" target is refused. The JOB file keeps every
// byte (LF line ends and all) whatever the save does.
TEST_F(RawDocTest, SavingAJobDocumentNeverWritesOverTheJobFile) {
  const std::string job = home + "/site.job";
  const std::string text = "50=ROAD1\n2=ST1\n3=1.50\r\n61=FS\n5=101\n7=123.4560";
  Spit(job, text);
  CRAWDoc *doc = OpenDoc(job);
  ASSERT_NE(doc, nullptr);
  sink.Clear();

  // Save, and the RAW name prompt, which proposes the RAW beside the JOB, cancelled: nothing
  // written anywhere.
  dialogs.Script({});
  EXPECT_TRUE(doc->OnCommand(obrin::ID_FILE_SAVE));
  ASSERT_EQ(dialogs.Requests().size(), 1u);
  EXPECT_EQ(dialogs.Requests()[0].initialName, "site.raw");
  EXPECT_EQ(dialogs.Requests()[0].initialFolder, home);
  EXPECT_EQ(dialogs.Requests()[0].filterPattern, "*.raw");
  EXPECT_EQ(Slurp(job), text);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home), {}), 1);

  // A ".job" name, the document's own or another, is refused with a message.
  for (const std::string &target : {job, home + "/other.JOB"}) {
    sink.Clear();
    EXPECT_FALSE(doc->OnSaveDocument(target)) << target;
    EXPECT_EQ(Shown(), std::vector<std::string>{obrin::kMsgRawOverJob});
  }
  EXPECT_EQ(Slurp(job), text);
  EXPECT_FALSE(std::filesystem::exists(home + "/other.JOB"));

  // Edited: Save is disabled and a save is refused; the JOB file is untouched.
  doc->SetModifiedFlag(true);
  EXPECT_EQ(doc->CommandState(obrin::ID_FILE_SAVE), 1);
  sink.Clear();
  EXPECT_FALSE(doc->OnSaveDocument(home + "/edited.raw"));
  EXPECT_EQ(Shown(), std::vector<std::string>{"Cannot save an edited JOB file!"});
  EXPECT_EQ(Slurp(job), text);
  doc->SetModifiedFlag(false);

  // Save with a RAW name: Quarne's RAW text there, the JOB file as it was, and the
  // document now the RAW file; a RAW document's Save is the framework's again.
  dialogs.Script({platform::FileDialogAnswer::Chosen(home + "/site.raw", "site.raw")});
  EXPECT_TRUE(doc->OnCommand(obrin::ID_FILE_SAVE));
  EXPECT_EQ(Slurp(home + "/site.raw"), QuarneRaw(job));
  EXPECT_EQ(Slurp(job), text);
  EXPECT_EQ(doc->GetPathName(), home + "/site.raw");
  EXPECT_FALSE(doc->IsModified());
  EXPECT_FALSE(doc->OnCommand(obrin::ID_FILE_SAVE));
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(RawDocTest, ConverterErrorIsShownWithTheLine) {
  const std::string job = home + "/bad.job";
  Spit(job, "5=1\r\n");
  CRAWDoc *doc = OpenDoc(job);
  ASSERT_NE(doc, nullptr);
  Row(*doc, 1, "5", "", "x\x01y");
  sink.Clear();
  // Not modified through the grid: the save goes to the converter.
  EXPECT_FALSE(doc->OnSaveDocument(home + "/bad.raw"));
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].rfind("Error parsing " + job + "\nLine ", 0), 0u) << Shown()[0];
  EXPECT_FALSE(std::filesystem::exists(home + "/bad.raw"));
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(RawDocTest, InstrumentCopyGoesBesideTheTargetAndStaysWhenThatFails) {
  const std::string job = "2=ST1\r\n3=1.50\r\n5=101\r\n";
  Sim(1).PutFile("SITE.JOB", job);
  ASSERT_TRUE(Open(1));
  CRAWDoc *doc = OpenDoc("COM1:\\SITE.JOB");
  ASSERT_NE(doc, nullptr) << (Shown().empty() ? "" : Shown().back());
  const std::string copy = doc->InstrumentCopy();
  ASSERT_FALSE(copy.empty());
  // As if the surveyor had reverted every edit.
  doc->SetModifiedFlag(false);
  // A folder holds the ".job" name: the copy stays for a later save.
  std::filesystem::create_directories(home + "/a.job");
  ASSERT_TRUE(doc->OnSaveDocument(home + "/a.raw"));
  EXPECT_EQ(doc->InstrumentCopy(), copy);
  EXPECT_TRUE(std::filesystem::exists(copy));
  // A target without a usable '.' leaves the copy too.
  ASSERT_TRUE(doc->OnSaveDocument(home + "/noext"));
  EXPECT_EQ(doc->InstrumentCopy(), copy);
  ASSERT_TRUE(doc->OnSaveDocument(home + "/b.raw"));
  EXPECT_EQ(Slurp(home + "/b.job"), job);
  EXPECT_TRUE(doc->InstrumentCopy().empty());
  EXPECT_FALSE(std::filesystem::exists(copy));
}

TEST_F(RawDocTest, AreaConversionWritesCompletePointsOnly) {
  const std::string path = home + "/pts.raw";
  Spit(path, CrLfJoin({"61=3", "5=1", "4=TREE", "37=10",  "38=20",  "39=30",
                       "61=3", "5=2", "37=11",  "38=21",            // no elevation
                       "61=3", "5=3", "337=12", "338=22", "339=32", // no code, computed
                       "61=3", "5=4", "4=POLE", "37=13",  "38=23",  "39=33"}));
  CRAWDoc *doc = OpenDoc(path);
  ASSERT_NE(doc, nullptr);
  sink.Clear();
  ASSERT_TRUE(doc->ConvertToAre(home + "/out.are"));
  EXPECT_EQ(Shown(), std::vector<std::string>{home + "/out.are: conversion succeeded."});
  EXPECT_EQ(Slurp(home + "/out.are"),
            CrLfJoin({"5=1", "4=TREE", "37=10", "38=20", "39=30", "5=3", "4=", "37=12", "38=22",
                      "39=32", "5=4", "4=POLE", "37=13", "38=23", "39=33"}));
  sink.Clear();
  EXPECT_FALSE(doc->ConvertToAre(home + "/missing/out.are"));
  // The message names the file and the reason.
  EXPECT_EQ(Shown().back(),
            "Conversion to Are failed.\ncannot write " + home + "/missing/out.are: No such file or directory");
}

void CollectIds(const std::vector<QBMenuEntry> &entries, const std::string &popup,
                std::vector<int> &ids) {
  for (const QBMenuEntry &e : entries) {
    if (e.text == popup) {
      for (const QBMenuEntry &item : e.items)
        ids.push_back(item.id);
    }
  }
}

TEST_F(RawDocTest, ModuleRegistersTheTwoExtensionTemplate) {
  platform::Library module = LoadThePlugIn();
  ASSERT_TRUE(module.IsOpen());
  {
    CQBDocTemplate &t = *CQBTemplateList::Instance().GetTemplates().at(0);
    EXPECT_EQ(t.GetResourceId(), 3403u);
    EXPECT_STREQ(t.GetRuntimeClassName(), "CQBMultiDocTemplate");
    std::string part;
    ASSERT_TRUE(t.GetDocString(part, QB_DOC_NAME));
    EXPECT_EQ(part, "RAW");
    EXPECT_EQ(t.GetDocumentString(), obrin::kDocString);
    CQBDocument *match = nullptr;
    EXPECT_GE(t.MatchDocType("COM1:\\JOB1.JOB", match), QB_YES_ATTEMPT_NATIVE);
    EXPECT_GE(t.MatchDocType(home + "/a.raw", match), QB_YES_ATTEMPT_NATIVE);
    std::vector<int> ids;
    CollectIds(CQBResources::Find(3403)->menu, "&Convert", ids);
    EXPECT_EQ(ids, (std::vector<int>{38002, 38003, 38029, 38004, 38006, 38005, 38030}));
    CQBDocument *doc = t.OpenDocumentFile("");
    ASSERT_NE(doc, nullptr);
    EXPECT_STREQ(doc->GetRuntimeClassName(), "CRAWDoc");
    EXPECT_STREQ(t.CreateView(doc)->GetRuntimeClassName(), "CRawView");
  }
  CQBTemplateList::Instance().RemoveAll();
  module.Close();
}

TEST_F(RawDocTest, JobTestIgnoresCase) {
  for (const char *name : {"a.job", "b.Job", "c.JOB"}) {
    Spit(home + "/" + name, "5=1\r\n");
    CRAWDoc *doc = OpenDoc(home + "/" + name);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->IsJobDocument()) << name;
    EXPECT_EQ(doc->CommandState(obrin::ID_CONVERT_TO_PTS), 1) << name;
    EXPECT_EQ(doc->CommandState(obrin::ID_CONVERT_TO_ARE), 1) << name;
    doc->SetModifiedFlag(true);
    EXPECT_EQ(doc->CommandState(obrin::ID_CONVERT_TO_PRO), 1) << name;
  }
  Spit(home + "/d.raw", "5=1\r\n");
  CRAWDoc *doc = OpenDoc(home + "/d.raw");
  ASSERT_NE(doc, nullptr);
  doc->SetModifiedFlag(true);
  EXPECT_EQ(doc->CommandState(obrin::ID_FILE_SAVE), 2);
  EXPECT_EQ(doc->CommandState(obrin::ID_CONVERT_TO_PTS), 2);
  EXPECT_EQ(doc->CommandState(obrin::ID_CONVERT_TO_RAW), 1);
}

TEST_F(RawDocTest, ClosePromptOfAnEditedJob) {
  Spit(home + "/c.job", "5=1\r\n");
  CRAWDoc *doc = OpenDoc(home + "/c.job");
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(doc->SaveModified()); // not modified: it closes
  doc->SetModifiedFlag(true);
  sink.Clear();
  sink.Script({platform::MessageResult::Cancel, platform::MessageResult::No});
  EXPECT_FALSE(doc->SaveModified());
  EXPECT_EQ(Shown(), std::vector<std::string>{
                         home + "/c.job has been changed.\nDo you want to save the changes?"});
  EXPECT_TRUE(doc->SaveModified());
  EXPECT_EQ(Slurp(home + "/c.job"), "5=1\r\n");
}

TEST_F(RawDocTest, ProposedRawName) {
  CRAWDoc doc;
  EXPECT_EQ(doc.ProposedRawName("COM1:\\JOB1.JOB"), "JOB1.raw");
  EXPECT_EQ(doc.ProposedRawName("/data/site.raw"), "site.raw");
  doc.SetTitle("Raw Data1 #2");
  EXPECT_EQ(doc.ProposedRawName(""), "Raw.raw");
}

// The template's menus, toolbar and accelerators, entry by entry, ids and texts as the
// fixture file lists them.
TEST(RawMenuTreeTest, MenusToolbarAndAcceleratorsAreTheFixtures) {
  quillary_testing::ExpectResourceTree(obrin::Resources(), OBRIN_TEST_DATA "/menus.txt");
}

} // namespace
