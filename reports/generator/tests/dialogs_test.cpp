#include <gtest/gtest.h>
#include <harlowe/template_file.h>
#include <ludden.h>
#include <platform/file_dialogs.h>
#include <scrivel/report_dialogs.h>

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
    std::string t = (std::filesystem::temp_directory_path() / "scrivelDlgXXXXXX").string();
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    dir_ = t;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    // The remembered template goes once its file is gone.
    CFileReportDlg forget;
  }
  std::string Touch(const std::string& name) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << "x";
    return path;
  }

  std::string dir_;
  platform::ScriptedFileDialogs files_;
  platform::ScopedFileDialogs scoped_{files_};
};

TEST_F(Dialogs, BrowseRequestsOfTheFileReport) {
  CFileReportDlg dialog;
  EXPECT_FALSE(dialog.OnBrowseSource());
  EXPECT_FALSE(dialog.OnBrowseTemplate());
  CStakeoutReportDlg stake;
  EXPECT_FALSE(stake.OnBrowseArea());
  EXPECT_FALSE(stake.OnBrowseJob());
  const auto requests = files_.Requests();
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

TEST_F(Dialogs, SourceExtensionComesOnlyFromBrowse) {
  CFileReportDlg dialog;
  dialog.SetSource(dir_ + "/typed.raw");
  EXPECT_EQ(dialog.GetExtension(), "");

  const std::string chosen = Touch("Field.Data.RAW");
  files_.Script({FileDialogAnswer::Chosen(chosen, "Field.Data.RAW")});
  ASSERT_TRUE(dialog.OnBrowseSource());
  EXPECT_EQ(dialog.GetSource(), chosen);
  EXPECT_EQ(dialog.GetExtension(), "RAW");

  // Edited by hand afterwards: the extension of the chosen file stays.
  dialog.SetSource(dir_ + "/other.xyz");
  EXPECT_EQ(dialog.GetExtension(), "RAW");

  // A name without an extension (the point belongs to the folder).
  files_.Script({FileDialogAnswer::Chosen(dir_ + "/v1.0/plain", "plain")});
  ASSERT_TRUE(dialog.OnBrowseSource());
  EXPECT_EQ(dialog.GetExtension(), "");
}

TEST_F(Dialogs, OkNeedsSourceAndTemplate) {
  CFileReportDlg dialog;
  EXPECT_EQ(dialog.GetSource(), "");
  EXPECT_EQ(dialog.GetTemplate(), "");
  EXPECT_FALSE(dialog.OnOK());
  dialog.SetSource("a.raw");
  EXPECT_FALSE(dialog.OnOK());
  dialog.SetSource("");
  dialog.SetTemplate("t.qbr");
  EXPECT_FALSE(dialog.OnOK());
  dialog.SetSource("a.raw");
  EXPECT_TRUE(dialog.OnOK());
}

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
    // A template typed by hand is not remembered.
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
  ASSERT_EQ(std::string(folder).back(), '/');

  CStakeoutReportDlg dialog;
  EXPECT_EQ(dialog.GetTemplate(), "");
  EXPECT_FALSE(dialog.OnOK());
  dialog.SetArea("design.are");
  dialog.SetComment("Lot 7");
  EXPECT_FALSE(dialog.OnOK());  // no job
  EXPECT_EQ(dialog.GetTemplate(), "");
  dialog.SetArea("");
  dialog.SetJob("staked.job");
  EXPECT_FALSE(dialog.OnOK());  // no area
  dialog.SetArea("design.are");
  dialog.SetComment("");  // the comment may stay empty
  ASSERT_TRUE(dialog.OnOK());
  EXPECT_EQ(dialog.GetTemplate(), std::string(folder) + "StakeoutTemplate.qbr");

  const std::string area = Touch("Design.are"), job = Touch("Staked.job");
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
  dialog.SetArea("design.are");
  dialog.SetJob("staked.job");
  ASSERT_TRUE(dialog.OnOK());
  CQBRecordArray records;
  std::string error;
  ASSERT_TRUE(QBReadTemplateFile(dialog.GetTemplate().c_str(), records, &error)) << dialog.GetTemplate() << ": " << error;
  // The column layout, two header lines and the three data lines of the point rows.
  ASSERT_EQ(records.size(), 6u);
  EXPECT_EQ(records[0]->GetSectionType(), QB_SECTION_COLUMNS);
  EXPECT_EQ(records[0]->GetNumData(), 9);
  EXPECT_EQ(records[5]->GetSectionType(), QB_SECTION_DATA);
  EXPECT_EQ(records[5]->GetData(0)->GetID(), 5);  // the design point number
}

TEST_F(Dialogs, WithoutAPresenterTheDialogsAreCancelled) {
  CFileReportDlg::SetPresenter(nullptr);
  CStakeoutReportDlg::SetPresenter(nullptr);
  CFileReportDlg file;
  EXPECT_EQ(file.DoModal(), QB_IDCANCEL);
  CStakeoutReportDlg stake;
  EXPECT_EQ(stake.DoModal(), QB_IDCANCEL);
}

}  // namespace
