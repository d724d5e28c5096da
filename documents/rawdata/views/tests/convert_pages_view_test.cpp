// Offscreen smoke tests of the wizard page views, and the plug-in module's project writer.
#include <gtest/gtest.h>
#include <obrin/views/convert_pages_view.h>
#include <platform/messages.h>
#include <platform/registry.h>
#include <qbparsers/xyz_parser.h>
#include <suite_testing/scoped_env.h>
#include <suite_testing/temp_dir.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTimer>
#include <QWizard>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <dlfcn.h>
#include <unistd.h>

#include "qt_app.h"

namespace {

// Cancels the next modal dialog once it shows; the name it started with goes to `shown`.
void CancelNextDialog(std::string* shown) {
  // Has to be called before the click that opens the dialog, since that click blocks; the timer
  // then fires in the dialog's own event loop. It tries again every 50 ms until a file dialog is
  // the active modal widget. `shown` may be null, and otherwise must live until the dialog has
  // closed.
  QTimer::singleShot(50, [shown] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      if (shown && !dialog->selectedFiles().isEmpty()) *shown = dialog->selectedFiles().first().toStdString();
      dialog->reject();
    } else {
      CancelNextDialog(shown);
    }
  });
}

class PageViews : public ::testing::Test {
 protected:
  // The application must exist before a test creates a widget. The registry is pointed into the
  // temporary folder, so the tests neither read nor change the user's settings.
  void SetUp() override {
    App();
    ASSERT_FALSE(dir_.empty());
    env_.Set("FENWRAY_REGISTRY", dir_ + "/registry");
  }
  suite_testing::TempDir folder_;
  // Refers into folder_, which must therefore be declared first; likewise messages_ comes before
  // scoped_.
  const std::string& dir_ = folder_.Path();
  suite_testing::ScopedEnv env_;
  platform::RecordingMessageSink messages_;
  platform::ScopedMessageSink scoped_{messages_};
};

TEST_F(PageViews, FilesPage) {
  CRawConvertFiles model;
  model.SetDefaultNames(dir_ + "/job.raw");
  // Just the second type, XYZ, is on, so the list starts with the single name job.xyz made from
  // job.raw.
  model.SetOutputTypes(0, 1, 0, 0, 0);
  QWizard wizard;
  auto* page = new CRawConvertFilesPage(model);
  wizard.addPage(page);
  wizard.show();
  page->initializePage();
  ASSERT_EQ(page->FileList()->count(), 1);
  EXPECT_EQ(page->FileList()->item(0)->text().toStdString(), dir_ + "/job.xyz");
  EXPECT_TRUE(page->OutputBox(kOutputXyz)->isChecked());
  EXPECT_TRUE(page->isComplete());
  std::string shown;
  CancelNextDialog(&shown);
  page->ChangeButton()->click();  // the save dialog, cancelled: nothing changes
  EXPECT_EQ(shown, dir_ + "/job.xyz");
  EXPECT_EQ(model.GetFileName(kOutputXyz), dir_ + "/job.xyz");
  // What the dialog remembers is kept in the test program's own folder, not the user's.
  const QString kept = QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
  EXPECT_TRUE(
      kept.startsWith(QString::fromStdString(std::filesystem::temp_directory_path().string())))
      << kept.toStdString();
  EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();

  // Adding PTS gives two files. With both boxes off the list is empty, and the page offers no
  // button at all.
  page->OutputBox(kOutputPts)->click();
  EXPECT_EQ(page->FileList()->count(), 2);
  EXPECT_EQ(model.IsOutput(kOutputPts), 1);
  page->OutputBox(kOutputXyz)->click();
  page->OutputBox(kOutputPts)->click();
  EXPECT_EQ(page->FileList()->count(), 0);
  EXPECT_FALSE(page->isComplete());
  EXPECT_EQ(page->Buttons(), 0);
}

TEST_F(PageViews, SettingsPage) {
  CRawConvertSettings model;
  model.SetDocPath(dir_ + "/job.raw");
  QWizard wizard;
  auto* page = new CRawConvertSettingsPage(model);
  wizard.addPage(page);
  // A page after this one gives Next somewhere to go; without it nextId() would be -1 in any mode.
  wizard.addPage(new QWizardPage);
  wizard.show();
  page->initializePage();
  EXPECT_TRUE(page->ModeButton(0)->isChecked());
  EXPECT_TRUE(page->VerifyBox()->isChecked());
  EXPECT_FALSE(page->BrowseButton()->isEnabled());
  EXPECT_EQ(page->Buttons(), kWizardBack | kWizardNext);

  // Mode 2 ends the wizard here: Finish takes the place of Next and nextId() is -1 although a page
  // follows. The choice is in the profile at once, before the page is validated.
  page->ModeButton(2)->click();
  EXPECT_EQ(model.GetCalcMode(), 2);
  EXPECT_EQ(page->Buttons(), kWizardBack | kWizardFinish);
  EXPECT_EQ(page->nextId(), -1);
  EXPECT_EQ(platform::GetAppProfileInt("RawConvSetting", "Raw2xyzRecalc", -1), 2);
  page->ModeButton(0)->click();

  page->VerifyBox()->click();
  // The default of -1 tells a stored 0 from a value that was never written.
  EXPECT_EQ(platform::GetAppProfileInt("RawConvSetting", "VerifyStations", -1), 0);
  page->AreaFileBox()->click();
  EXPECT_TRUE(page->BrowseButton()->isEnabled());
  CancelNextDialog(nullptr);
  page->BrowseButton()->click();  // the open dialog, cancelled
  // Cancelling leaves the wildcard in the edit as it was.
  EXPECT_EQ(page->AreaFileEdit()->text().toStdString(), "*.are");
  page->AreaFileEdit()->setText(QString::fromStdString(dir_ + "/missing.are"));
  EXPECT_FALSE(page->validatePage());  // the area file cannot be read
  EXPECT_EQ(messages_.Texts().size(), 1u);
  // With the area file switched off its unreadable name no longer matters, and the same page
  // validates.
  page->AreaFileBox()->click();
  EXPECT_TRUE(page->validatePage());
}

TEST_F(PageViews, CorrectionsPage) {
  CRawConvertCorrections model;
  QWizard wizard;
  auto* page = new CRawConvertCorrectionsPage(model);
  wizard.addPage(page);
  wizard.show();
  page->initializePage();
  EXPECT_EQ(page->Edit(1108)->text().toStdString(), "6372");
  // The value is shown from the start, but can be edited only once the curvature correction is on.
  EXPECT_FALSE(page->Edit(1108)->isEnabled());
  page->CurvatureBox()->click();
  EXPECT_TRUE(page->Edit(1108)->isEnabled());
  page->ScaleFactorBox()->click();
  EXPECT_TRUE(page->Edit(1113)->isEnabled());
  // Taking the scale factor from the file sets mode 1 and locks the edit that the box had just
  // opened.
  page->FromFileButton()->click();
  EXPECT_FALSE(page->Edit(1113)->isEnabled());
  EXPECT_EQ(model.GetScaleFactorMode(), 1);
  page->Edit(1109)->setText("0.13");
  ASSERT_TRUE(page->validatePage());
  // Validating stores the typed 0.13 with ten decimals.
  EXPECT_EQ(platform::GetAppProfileString("QuenbySettings\\CorrFactors", "RefractionConst"), "0.1300000000");
  EXPECT_EQ(platform::GetAppProfileInt("QuenbySettings\\CorrFactors", "ApplyCurvCorrection", -1), 1);
}

// Loading the plug-in installs the project writer; unloading it removes it again.
TEST(ObrinModule, InstallsTheProjectWriterWhileLoaded) {
  CQBXyzParser xyz;
  int count = 0;
  // Starts without a writer, to record the error that the parser gives on its own.
  CQBXyzParser::SetProjectWriter(nullptr);
  EXPECT_EQ(xyz.RenderPro("", "0", &count), 0);
  // Copied, because the later calls replace the parser's error text.
  const std::string unset = xyz.GetErrorText();
  // RTLD_NOW resolves the symbols during loading, so a missing one fails here and not in the
  // middle of a call.
  void* module = ::dlopen(OBRIN_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << ::dlerror();
  EXPECT_EQ(xyz.RenderPro("", "0", &count), 0);  // an empty name: refused by the writer itself
  EXPECT_EQ(std::string(xyz.GetErrorText()), "cannot write a project without a file name");
  ::dlclose(module);
  // The first error is back, which shows that unloading took the writer away and left no pointer
  // into the closed module.
  EXPECT_EQ(xyz.RenderPro("", "0", &count), 0);
  EXPECT_EQ(std::string(xyz.GetErrorText()), unset);
}

}  // namespace
