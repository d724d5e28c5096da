// The report dialogs on the offscreen platform.
#include <scrivel_ui/report_dialog_views.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <ludden.h>
#include <platform/file_dialogs.h>
#include <platform/messages.h>
#include <suite_testing/qt_environment.h>

#include "suite_testing/temp_dir.h"

#include <fstream>

#include <memory>
#include <string>

namespace {

// Drives the file report and stake-out report dialogs with synthetic typing and clicks, then
// checks the fields, the model behind them, the dialog result and the messages told to the user.
// The fixture stands in for the file chooser and the message display: a test scripts the chooser's
// answers beforehand and reads the messages afterwards. Three tests click on a view built over a
// local model, while the last goes through DoModal and acts from a timer callback. The Qt
// environment is registered during static initialization, ahead of the test run, and GoogleTest
// owns it.
[[maybe_unused]] ::testing::Environment *const kQt =
    ::testing::AddGlobalTestEnvironment(new suite_testing::QtEnvironment<>("scrivel_ui_tests"));

using platform::FileDialogAnswer;

// findChildren searches nested children too, so comparing the whole list also catches an extra or
// reordered label. The "&" of the shortcut stays in the text.
QStringList Labels(const QWidget& view) {
  QStringList texts;
  for (const QLabel* label : view.findChildren<QLabel*>()) texts << label->text();
  return texts;
}

class Views : public ::testing::Test {
 protected:
  // The temporary stream is closed at the end of its statement, so the file is complete on disk
  // before the path is returned.
  std::string Touch(const std::string& name) const {
    const std::string path = dir_.File(name);
    std::ofstream(path) << "x";
    return path;
  }

  // Declaration order matters: each scoped object refers to the member declared before it, and
  // reverse destruction ends the scope before that member goes.
  suite_testing::TempDir dir_;
  platform::ScriptedFileDialogs files_;
  platform::ScopedFileDialogs scoped_{files_};
  platform::RecordingMessageSink messages_;
  platform::ScopedMessageSink scopedMessages_{messages_};
};

TEST_F(Views, FileReportFieldsFollowTheModel) {
  CFileReportDlg model;
  CFileReportView view(model);
  EXPECT_EQ(view.windowTitle(), "OV Fenwray File Report");
  EXPECT_EQ(Labels(view), (QStringList{"&Source filename:", "&Report template:"}));
  EXPECT_EQ(view.BrowseSourceButton()->text(), "Browse...");
  EXPECT_EQ(view.BrowseTemplateButton()->text(), "Browse...");
  EXPECT_EQ(view.OkButton()->text(), "OK");
  EXPECT_EQ(view.CancelButton()->text(), "Cancel");

  QTest::keyClicks(view.SourceEdit(), "typed.raw");
  EXPECT_EQ(model.GetSource(), "typed.raw");
  EXPECT_EQ(model.GetExtension(), "");

  const std::string browsed = Touch("Job 1.XYZ");
  // One answer is scripted for the one Browse click that follows.
  files_.Script({FileDialogAnswer::Chosen(browsed, "Job 1.XYZ")});
  QTest::mouseClick(view.BrowseSourceButton(), Qt::LeftButton);
  EXPECT_EQ(view.SourceEdit()->text().toStdString(), browsed);
  EXPECT_EQ(model.GetExtension(), "XYZ");

  // OK stays while the template is empty, without a word.
  QTest::mouseClick(view.OkButton(), Qt::LeftButton);
  // A new QDialog already has the result Rejected (0), so this shows only that OK did not accept.
  EXPECT_EQ(view.result(), QDialog::Rejected);
  EXPECT_TRUE(messages_.Texts().empty());
  const std::string qbr = Touch("t.qbr");
  QTest::keyClicks(view.TemplateEdit(), QString::fromStdString(qbr));
  QTest::mouseClick(view.OkButton(), Qt::LeftButton);
  EXPECT_EQ(view.result(), QDialog::Accepted);
  EXPECT_EQ(model.GetTemplate(), qbr);
  EXPECT_EQ(model.GetExtension(), "XYZ");
}

TEST_F(Views, TypedPathsItCannotUseAreToldAndStayInTheFields) {
  CFileReportDlg model;
  CFileReportView view(model);
  const std::string qbr = Touch("t.qbr");
  const QString gone = QString::fromStdString(dir_.File("gone.raw"));
  QTest::keyClicks(view.SourceEdit(), gone);
  QTest::keyClicks(view.TemplateEdit(), QString::fromStdString(qbr));
  QTest::mouseClick(view.OkButton(), Qt::LeftButton);
  EXPECT_NE(view.result(), QDialog::Accepted);
  // The whole list is compared, so exactly one message may have been told.
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{dir_.File("gone.raw") + " does not exist."});
  EXPECT_EQ(view.SourceEdit()->text(), gone);
  EXPECT_EQ(view.TemplateEdit()->text().toStdString(), qbr);

  // Put right in the field: OK takes it and its type.
  const std::string raw = Touch("gone.raw");
  // The field text has not changed since the refused click; only the file is new, so OK has to
  // look at the disk again.
  QTest::mouseClick(view.OkButton(), Qt::LeftButton);
  EXPECT_EQ(view.result(), QDialog::Accepted);
  EXPECT_EQ(model.GetSource(), raw);
  EXPECT_EQ(model.GetExtension(), "raw");

  CStakeoutReportDlg stakeModel;
  CStakeoutReportView stake(stakeModel);
  const std::string area = Touch("design.are");
  // The same existing file goes into both fields, so the job is refused for its type and not for
  // being absent.
  QTest::keyClicks(stake.AreaEdit(), QString::fromStdString(area));
  QTest::keyClicks(stake.JobEdit(), QString::fromStdString(area));
  QTest::mouseClick(stake.OkButton(), Qt::LeftButton);
  EXPECT_NE(stake.result(), QDialog::Accepted);
  // The earlier "does not exist" message is still recorded, hence back().
  EXPECT_EQ(messages_.Texts().back(), area + " is not a JOB file (.job).");
  EXPECT_EQ(stake.JobEdit()->text().toStdString(), area);
}

TEST_F(Views, StakeoutReportNeedsAreaAndJob) {
  CStakeoutReportDlg model;
  CStakeoutReportView view(model);
  EXPECT_EQ(view.windowTitle(), "OV Fenwray Stakeout Report");
  EXPECT_EQ(Labels(view), (QStringList{"&Design area file:", "&Staking job file:", "&Comment Text:"}));
  const std::string area = Touch("design.are");
  files_.Script({FileDialogAnswer::Chosen(area, "design.are")});
  QTest::mouseClick(view.BrowseAreaButton(), Qt::LeftButton);
  EXPECT_EQ(view.AreaEdit()->text().toStdString(), area);
  for (const QChar c : QString::fromUtf8("Lot 7 \u00e9 \u20ac \u4e00")) {
    // The event's text carries the character, so none of them needs a key code of its own.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(view.CommentEdit(), &key);
  }
  // Each character becomes one Windows-1252 byte: U+00E9 gives E9 and U+20AC gives 80. The space
  // after each hex escape also ends it.
  EXPECT_EQ(model.GetComment(), "Lot 7 \xe9 \x80 ?");  // no Windows-1252 form: "?"
  QTest::mouseClick(view.OkButton(), Qt::LeftButton);
  EXPECT_NE(view.result(), QDialog::Accepted);  // no job yet
  QTest::keyClicks(view.JobEdit(), QString::fromStdString(Touch("staked.job")));
  QTest::mouseClick(view.OkButton(), Qt::LeftButton);
  EXPECT_EQ(view.result(), QDialog::Accepted);
  char folder[LUDDEN_MAX_PATH] = {};
  ASSERT_GT(GetAppInstallDir(LUDDEN_MAX_PATH, folder), 0);
  // The view has no template field and the test sets none, so the path must come from the model
  // itself.
  EXPECT_EQ(model.GetTemplate(), std::string(folder) + "StakeoutTemplate.qbr");
}

TEST_F(Views, InstalledViewsRunModally) {
  InstallReportDialogViews();
  // Cancel the file report, then accept a filled stake-out report.
  QTimer::singleShot(0, [] {
    auto* view = dynamic_cast<CFileReportView*>(QApplication::activeModalWidget());
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(view->CancelButton(), Qt::LeftButton);
  });
  CFileReportDlg file;
  EXPECT_EQ(file.DoModal(), QB_IDCANCEL);

  CStakeoutReportDlg stake;
  const std::string job = Touch("j.job");
  stake.SetArea(Touch("a.are"));
  stake.SetJob(job);
  QTimer::singleShot(0, [job] {
    auto* view = dynamic_cast<CStakeoutReportView*>(QApplication::activeModalWidget());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->JobEdit()->text().toStdString(), job);
    QTest::mouseClick(view->OkButton(), Qt::LeftButton);
  });
  EXPECT_EQ(stake.DoModal(), QB_IDOK);
  // The presenters are static and would outlive this test, so they are cleared for whatever runs
  // next in the process.
  CFileReportDlg::SetPresenter(nullptr);
  CStakeoutReportDlg::SetPresenter(nullptr);
}

}  // namespace
