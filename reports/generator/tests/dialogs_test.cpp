/*
 * Runs the file report dialog and the stake-out dialog without a screen: scripted answers stand in
 * for the file pickers, and messages are recorded instead of shown. The tests type or browse paths
 * to small files in a temporary folder, then check what OnOK accepts, what it tells the user and
 * what the dialog holds afterwards. The last template taken is remembered outside the dialog
 * objects, so it passes from one dialog to the next and has to be cleared between tests. The
 * installed templates are used from their real folder.
 */
#include <gtest/gtest.h>
#include <harlowe/template_file.h>
#include <ludden.h>
#include <platform/file_dialogs.h>
#include <platform/messages.h>
#include <scrivel/report_dialogs.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using platform::FileDialogAnswer;

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X in place, so it needs a writable string, and dir_ is set only
    // once the real name is known.
    std::string t = (std::filesystem::temp_directory_path() / "scrivelDlgXXXXXX").string();
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    dir_ = t;
  }
  void TearDown() override {
    // With an error code remove_all reports a failure without throwing, so teardown goes on to the
    // dialog below.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    // The remembered template goes once its file is gone.
    CFileReportDlg forget;
  }
  // Creates missing parent folders too, which "v1.0/plain" needs. The content is a single "x":
  // OnOK accepts such files, so it judges them by path and not by content.
  std::string Touch(const std::string& name) {
    const std::string path = dir_ + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "x";
    return path;
  }

  std::string dir_;
  platform::ScriptedFileDialogs files_;
  // Declared after files_, which it refers to, so it is destroyed before it. The message pair
  // below follows the same order.
  platform::ScopedFileDialogs scoped_{files_};
  platform::RecordingMessageSink messages_;
  platform::ScopedMessageSink scopedMessages_{messages_};

  // OK keeps the dialog open and tells `told`, once.
  template <class Dialog>
  void ExpectRefusedWith(Dialog& dialog, const std::string& told) {
    // Earlier messages stay in the sink, so only those added by this OnOK call are compared. The
    // std::min below keeps the start of the range valid even if the list had become shorter.
    const std::size_t before = messages_.Texts().size();
    EXPECT_FALSE(dialog.OnOK()) << told;
    const std::vector<std::string> texts = messages_.Texts();
    EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<std::ptrdiff_t>(std::min(before, texts.size())),
                                       texts.end()),
              std::vector<std::string>{told});
  }
};

// Nothing is scripted, so all four calls come back as cancelled, yet each request is recorded with
// its title, filter and flags.
TEST_F(Dialogs, BrowseRequestsOfTheFileReport) {
  CFileReportDlg dialog;
  EXPECT_FALSE(dialog.OnBrowseSource());
  EXPECT_FALSE(dialog.OnBrowseTemplate());
  CStakeoutReportDlg stake;
  EXPECT_FALSE(stake.OnBrowseArea());
  EXPECT_FALSE(stake.OnBrowseJob());
  const auto requests = files_.Requests();
  // Has to stop the test on a mismatch, because the loop uses the request index on a table of four
  // rows.
  ASSERT_EQ(requests.size(), 4u);
  struct Expected {
    const char *title, *texts, *patterns;
  } expected[] = {
      {"Select Source File", "RAW Files (*.raw)|Area Files (*.are)|XYZ Files (*.xyz)",
       "*.raw|*.are|*.xyz"},
      {"Select Template File", "QBR Files (*.qbr)", "*.qbr"},
      {"Select Area File", "Area Files (*.are)", "*.are"},
      {"Select Job File", "JOB Files (*.job)", "*.job"},
  };
  for (std::size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].kind, platform::FileDialogKind::Open);
    EXPECT_EQ(requests[i].title, expected[i].title);
    // The dialog's filter alternates text and pattern and ends with "||"; the request holds it
    // split in two lists, where the same position belongs together.
    EXPECT_EQ(requests[i].filterText, expected[i].texts);
    EXPECT_EQ(requests[i].filterPattern, expected[i].patterns);
    EXPECT_EQ(requests[i].defaultExtension, "");
    EXPECT_EQ(requests[i].flags, platform::kHideReadOnly | platform::kOverwritePrompt);
    EXPECT_EQ(requests[i].owner, nullptr);
  }
  // Cancelled browsing changes nothing.
  EXPECT_EQ(dialog.GetSource(), "");
  EXPECT_EQ(dialog.GetExtension(), "");
  EXPECT_EQ(stake.GetArea(), "");
}

TEST_F(Dialogs, TextsAndIds) {
  EXPECT_STREQ(CFileReportDlg::kCaption, "OV Fenwray File Report");
  EXPECT_STREQ(CFileReportDlg::kSourceFilter,
               "RAW Files (*.raw)|*.raw|Area Files (*.are)|*.are|XYZ Files (*.xyz)|*.xyz||");
  EXPECT_STREQ(CStakeoutReportDlg::kCaption, "OV Fenwray Stakeout Report");
  EXPECT_EQ(CFileReportDlg::IDD, 6000);
  EXPECT_EQ(CStakeoutReportDlg::IDD, 6001);
}

// SetSource alone leaves the extension empty; it is set by a successful OnOK or by browsing. The
// case of the name is kept, so "Field.Data.RAW" gives "RAW", taken from its last dot.
TEST_F(Dialogs, TheSourceTypeIsTheNameOfTheSourceTypedOrBrowsed) {
  const std::string qbr = Touch("t.qbr");
  CFileReportDlg dialog;
  dialog.SetTemplate(qbr);
  dialog.SetSource(Touch("typed.raw"));
  EXPECT_EQ(dialog.GetExtension(), "");
  ASSERT_TRUE(dialog.OnOK());
  EXPECT_EQ(dialog.GetExtension(), "raw");

  const std::string chosen = Touch("Field.Data.RAW");
  // One scripted answer serves one browse call, so each browse below is scripted just before it.
  files_.Script({FileDialogAnswer::Chosen(chosen, "Field.Data.RAW")});
  ASSERT_TRUE(dialog.OnBrowseSource());
  EXPECT_EQ(dialog.GetSource(), chosen);
  EXPECT_EQ(dialog.GetExtension(), "RAW");
  // A name without an extension in a folder with a dot: the dot is the folder's.
  files_.Script({FileDialogAnswer::Chosen(Touch("v1.0/plain"), "plain")});
  // Browsing succeeds even for a name without a known type and clears the extension left by the
  // previous choice. Only OnOK refuses such a name.
  ASSERT_TRUE(dialog.OnBrowseSource());
  EXPECT_EQ(dialog.GetSource(), dir_ + "/v1.0/plain");
  EXPECT_EQ(dialog.GetExtension(), "");
  // Edited by hand afterwards: OK takes the name the field holds.
  dialog.SetSource(Touch("other.xyz"));
  ASSERT_TRUE(dialog.OnOK());
  EXPECT_EQ(dialog.GetExtension(), "xyz");
  EXPECT_TRUE(messages_.Texts().empty());
}

TEST_F(Dialogs, OkNeedsSourceAndTemplateAndTellsAPathItCannotUse) {
  const std::string raw = Touch("a.raw"), qbr = Touch("t.qbr");
  CFileReportDlg dialog;
  // The three refusals cover both fields empty, the template missing and the source missing.
  EXPECT_FALSE(dialog.OnOK());
  dialog.SetSource(raw);
  EXPECT_FALSE(dialog.OnOK());
  dialog.SetSource("");
  dialog.SetTemplate(qbr);
  EXPECT_FALSE(dialog.OnOK());
  // Empty fields keep the dialog open without a word.
  EXPECT_TRUE(messages_.Texts().empty());

  // Each row spoils just one of the two paths, so the single message expected has to name that
  // path. A missing file, a folder and a wrong type each have their own wording.
  struct Case {
    std::string source, templ, told;
  } cases[] = {
      {dir_ + "/gone.raw", qbr, dir_ + "/gone.raw does not exist."},
      {Touch("notes.txt"), qbr, dir_ + "/notes.txt is not a RAW, area or XYZ file."},
      {Touch("plain"), qbr, dir_ + "/plain is not a RAW, area or XYZ file."},
      {Touch("v1.0/plain"), qbr, dir_ + "/v1.0/plain is not a RAW, area or XYZ file."},
      {dir_, qbr, dir_ + " is not a file."},
      {raw, dir_ + "/gone.qbr", dir_ + "/gone.qbr does not exist."},
      {raw, Touch("t.txt"), dir_ + "/t.txt is not a report template (.qbr)."},
  };
  for (const Case& c : cases) {
    // A new dialog for each row keeps the extension of an earlier row from hiding a wrong one; a
    // refused OnOK has to leave it empty.
    CFileReportDlg typed;
    typed.SetSource(c.source);
    typed.SetTemplate(c.templ);
    ExpectRefusedWith(typed, c.told);
    // What was typed stays.
    EXPECT_EQ(typed.GetSource(), c.source);
    EXPECT_EQ(typed.GetTemplate(), c.templ);
    EXPECT_EQ(typed.GetExtension(), "");
  }
  // The extension is compared without regard to case, and area and XYZ files pass as well as RAW
  // files.
  for (const char* name : {"b.are", "c.xyz", "D.ARE", "e.Xyz"}) {
    CFileReportDlg typed;
    typed.SetSource(Touch(name));
    typed.SetTemplate(qbr);
    EXPECT_TRUE(typed.OnOK()) << name;
  }
}

// The first browse has no template to go by and starts in the install folder. The second starts in
// the folder of the template remembered from the first dialog.
TEST_F(Dialogs, TheTemplateBrowseStartsWithTheShippedTemplatesThenWithTheLastChoice) {
  char folder[LUDDEN_MAX_PATH] = {};
  ASSERT_GT(GetAppInstallDir(LUDDEN_MAX_PATH, folder), 0);
  const std::string mine = Touch("Mine.qbr");
  {
    CFileReportDlg dialog;
    EXPECT_EQ(dialog.GetTemplate(), "");
    files_.Script({FileDialogAnswer::Chosen(mine, "Mine.qbr")});
    ASSERT_TRUE(dialog.OnBrowseTemplate());
  }
  {
    CFileReportDlg dialog;
    EXPECT_EQ(dialog.GetTemplate(), mine);
    // The only scripted answer is used up, so this browse is cancelled; it is still recorded as
    // the second request, and the template stays as it was.
    EXPECT_FALSE(dialog.OnBrowseTemplate());
    // A template typed and taken with OK is the one offered next.
    const std::string typed = Touch("Typed.qbr");
    dialog.SetTemplate(typed);
    dialog.SetSource(Touch("s.raw"));
    ASSERT_TRUE(dialog.OnOK());
    EXPECT_EQ(CFileReportDlg::GetRememberedTemplate(), typed);
  }
  const auto requests = files_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // Both requests are read after the dialogs are gone. The second was made before "Typed.qbr" was
  // taken, but both templates lie in dir_, so the folder is the same either way.
  EXPECT_EQ(requests[0].initialFolder, folder);
  EXPECT_EQ(requests[1].initialFolder, dir_);
  // The shipped templates are in the folder the first request starts in.
  for (const char* name : {"RawReport.qbr", "AreaReport.qbr", "XyzReport.qbr"})
    EXPECT_TRUE(std::filesystem::is_regular_file(std::string(folder) + name)) << name;
}

// A browsed template is remembered at once, without OnOK, while a typed one needs OnOK. Deleting
// the file makes the next dialog start empty, and creating it again does not bring the choice
// back.
TEST_F(Dialogs, RememberedTemplateLastsUntilItsFileIsGone) {
  const std::string chosen = Touch("Report.qbr");
  {
    CFileReportDlg dialog;
    files_.Script({FileDialogAnswer::Chosen(chosen, "Report.qbr")});
    ASSERT_TRUE(dialog.OnBrowseTemplate());
    EXPECT_EQ(dialog.GetTemplate(), chosen);
  }
  EXPECT_EQ(CFileReportDlg::GetRememberedTemplate(), chosen);
  {
    CFileReportDlg dialog;
    EXPECT_EQ(dialog.GetTemplate(), chosen);
    // A template typed but not taken with OK is not remembered.
    dialog.SetTemplate(dir_ + "/typed.qbr");
  }
  EXPECT_EQ(CFileReportDlg::GetRememberedTemplate(), chosen);
  std::filesystem::remove(chosen);
  {
    CFileReportDlg dialog;
    EXPECT_EQ(dialog.GetTemplate(), "");
  }
  EXPECT_EQ(CFileReportDlg::GetRememberedTemplate(), "");
  // Back again: still forgotten.
  Touch("Report.qbr");
  CFileReportDlg dialog;
  EXPECT_EQ(dialog.GetTemplate(), "");
}

TEST_F(Dialogs, StakeoutOkNeedsAreaAndJobAndNamesTheInstalledTemplate) {
  char folder[LUDDEN_MAX_PATH] = {};
  ASSERT_GT(GetAppInstallDir(LUDDEN_MAX_PATH, folder), 0);
  // The folder ends with a slash, so the expected template path further down is made by plain
  // joining.
  ASSERT_EQ(std::string(folder).back(), '/');

  // The job name is in capitals on purpose: OnOK has to accept it, so its extension is compared
  // without regard to case.
  const std::string designArea = Touch("design.are"), stakedJob = Touch("STAKED.JOB");
  CStakeoutReportDlg dialog;
  EXPECT_EQ(dialog.GetTemplate(), "");
  EXPECT_FALSE(dialog.OnOK());
  dialog.SetArea(designArea);
  dialog.SetComment("Lot 7");
  EXPECT_FALSE(dialog.OnOK());  // no job
  // The template stays empty until OnOK succeeds; a refused OnOK must not fill it in.
  EXPECT_EQ(dialog.GetTemplate(), "");
  dialog.SetArea("");
  dialog.SetJob(stakedJob);
  EXPECT_FALSE(dialog.OnOK());  // no area
  EXPECT_TRUE(messages_.Texts().empty());
  dialog.SetArea(designArea);
  dialog.SetComment("");  // the comment may stay empty
  ASSERT_TRUE(dialog.OnOK());
  EXPECT_EQ(dialog.GetTemplate(), std::string(folder) + "StakeoutTemplate.qbr");
  EXPECT_TRUE(messages_.Texts().empty());

  // Typed paths it cannot use are told by name, and stay.
  struct Case {
    std::string area, job, told;
  } cases[] = {
      {dir_ + "/gone.are", stakedJob, dir_ + "/gone.are does not exist."},
      {Touch("design.raw"), stakedJob, dir_ + "/design.raw is not an area file (.are)."},
      {designArea, dir_ + "/gone.job", dir_ + "/gone.job does not exist."},
      {designArea, designArea, designArea + " is not a JOB file (.job)."},
  };
  // Here too a row has one bad path. In the last row the area file is given as the job, so it
  // exists and fails by its type alone.
  for (const Case& c : cases) {
    CStakeoutReportDlg typed;
    typed.SetArea(c.area);
    typed.SetJob(c.job);
    ExpectRefusedWith(typed, c.told);
    EXPECT_EQ(typed.GetArea(), c.area);
    EXPECT_EQ(typed.GetJob(), c.job);
    EXPECT_EQ(typed.GetTemplate(), "");
  }

  const std::string area = Touch("Design.are"), job = Touch("Staked.job");
  // The answers are used in the order given, so the area has to be browsed before the job.
  files_.Script({FileDialogAnswer::Chosen(area, "Design.are"), FileDialogAnswer::Chosen(job, "Staked.job")});
  CStakeoutReportDlg browsed;
  ASSERT_TRUE(browsed.OnBrowseArea());
  ASSERT_TRUE(browsed.OnBrowseJob());
  EXPECT_EQ(browsed.GetArea(), area);
  EXPECT_EQ(browsed.GetJob(), job);
}

TEST_F(Dialogs, TheStakeoutTemplateIsInstalledBesideTheProgram) {
  // As on a fresh start: nothing chosen before, the template found in the install folder.
  CStakeoutReportDlg dialog;
  dialog.SetArea(Touch("design.are"));
  dialog.SetJob(Touch("staked.job"));
  ASSERT_TRUE(dialog.OnOK());
  CQBRecordArray records;
  std::string error;
  // Reads the template with the real reader, so a file that is missing or cannot be parsed fails
  // here with the reader's own error text.
  ASSERT_TRUE(QBReadTemplateFile(dialog.GetTemplate().c_str(), records, &error)) << dialog.GetTemplate() << ": " << error;
  // The column layout, two header lines and the three data lines of the point rows.
  ASSERT_EQ(records.size(), 6u);
  EXPECT_EQ(records[0]->GetSectionType(), QB_SECTION_COLUMNS);
  EXPECT_EQ(records[0]->GetNumData(), 9);
  EXPECT_EQ(records[5]->GetSectionType(), QB_SECTION_DATA);
  // Cell 5 is the label by which the stake-out report recognises a point record, so the row has to
  // begin with it.
  EXPECT_EQ(records[5]->GetData(0)->GetID(), 5);  // the design point number
}

TEST_F(Dialogs, WithoutAPresenterTheDialogsAreCancelled) {
  // The presenter is set on the class and not on one dialog, so it has to be cleared before
  // DoModal and holds for dialogs made later as well.
  CFileReportDlg::SetPresenter(nullptr);
  CStakeoutReportDlg::SetPresenter(nullptr);
  CFileReportDlg file;
  EXPECT_EQ(file.DoModal(), QB_IDCANCEL);
  CStakeoutReportDlg stake;
  EXPECT_EQ(stake.DoModal(), QB_IDCANCEL);
}

}  // namespace
