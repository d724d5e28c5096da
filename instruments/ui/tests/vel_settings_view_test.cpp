// The Open Instrument sheet on the offscreen platform.
#include <maundy_ui/vel_settings_view.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>
#include <suite_testing/qt_environment.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/registry.h"
#include "suite_testing/scoped_env.h"

namespace {

// Registered during static initialisation, before the tests run. GoogleTest owns the environment;
// the pointer exists only to have something to initialise.
[[maybe_unused]] ::testing::Environment *const kQt =
    ::testing::AddGlobalTestEnvironment(new suite_testing::QtEnvironment<>("maundy_ui_tests"));

const std::string kB30 = "QBInstrSettings\\Tessary B30";

// Gives each test its own temporary directory and registry path, so settings stored by one test do
// not reach the next.
class SheetView : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "maundy-ui-XXXXXX").string();
    // mkdtemp writes the final name over the X characters, so it needs a writable buffer with its
    // own terminating null.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    ASSERT_NE(::mkdtemp(buffer.data()), nullptr);
    dir = buffer.data();
    env.Set("FENWRAY_REGISTRY", dir + "/registry");
  }
  void TearDown() override {
    // The error_code overload keeps a failed removal from throwing in the teardown.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  // An empty optional means the key is absent, which differs from an empty string.
  static std::optional<std::string> Stored(const std::string& section, const char* key) {
    return platform::RegistryStore::Current().GetString(platform::AppRegistryKey(section), key);
  }
  template <typename T>
  static T* Child(QWidget& parent, const char* name) {
    // Searches the whole widget tree, hidden pages included. A missing child is only an EXPECT
    // failure, since ASSERT needs a void function; callers that go on to use the pointer must
    // check it.
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
  }
  static void PressOk(CVelSettingsView& view) {
    QTest::mouseClick(view.Buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
  }

  std::string dir;
  suite_testing::ScopedEnv env;
  platform::RecordingMessageSink sink;
  // Declared after sink, so it is destroyed first and the sink outlives its installation.
  platform::ScopedMessageSink installed{sink};
};

// Follows one port through both pages: index 2 picked on the communication page shows as COM3 on
// the other, then index 3 picked there shows as COM4 on the first.
TEST_F(SheetView, PickAModelChangeThePortOnOnePageSeeItOnTheOtherPressOk) {
  CVelSettings sheet;
  sheet.Begin();
  CVelSettingsView view(sheet);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  EXPECT_EQ(view.windowTitle(), "Open Instrument");
  EXPECT_EQ(view.Buttons()->button(QDialogButtonBox::Apply), nullptr);
  ASSERT_EQ(view.Tabs()->count(), 2);
  EXPECT_EQ(view.Tabs()->tabText(0), "Instrument Selection");
  EXPECT_EQ(view.Tabs()->tabText(1), "Communication Settings");

  auto* model = Child<QComboBox>(view, "instrumentType");
  auto* port = Child<QComboBox>(view, "port");
  auto* commPort = Child<QComboBox>(view, "commPort");
  auto* eot = Child<QLineEdit>(view, "eot");
  ASSERT_TRUE(model && port && commPort && eot);
  EXPECT_EQ(model->currentText(), "Velmora A10");
  EXPECT_EQ(eot->text(), "62");

  // Setting the index raises the same signal as a user's pick. The name is in the profile at once,
  // before OK.
  model->setCurrentIndex(6);  // Tessary B20
  EXPECT_EQ(platform::GetAppProfileString("QBInstrSettings", "LastDeviceName"), "Tessary B20");
  EXPECT_EQ(view.Tabs()->count(), 2);

  view.Tabs()->setCurrentIndex(1);
  EXPECT_EQ(sheet.GetActiveIndex(), 1);
  commPort->setCurrentIndex(2);
  view.Tabs()->setCurrentIndex(0);
  EXPECT_EQ(port->currentText(), "COM3");
  port->setCurrentIndex(3);
  EXPECT_EQ(commPort->currentText(), "COM4");

  PressOk(view);
  EXPECT_EQ(view.result(), QDialog::Accepted);
  // Port and settings are stored under the section of the chosen model.
  EXPECT_EQ(Stored("QBInstrSettings\\Tessary B20", "CommSettingString"), "COM4;9600;N;8;1;XON");
}

TEST_F(SheetView, DirectoryPageTakesReturnForAddAndOkWantsAName) {
  CVelSettings sheet;
  sheet.Begin();
  CVelSettingsView view(sheet);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  Child<QComboBox>(view, "instrumentType")->setCurrentIndex(8);  // Tessary B30
  ASSERT_EQ(view.Tabs()->count(), 3);
  EXPECT_EQ(view.Tabs()->tabText(2), "Instrument Directory");

  // The model refuses this first OK and makes the directory its active page, which Refresh then
  // shows.
  PressOk(view);  // goes to the directory page
  EXPECT_EQ(view.Tabs()->currentIndex(), 2);
  EXPECT_TRUE(view.isVisible());

  auto* name = Child<QLineEdit>(view, "fileName");
  auto* files = Child<QListWidget>(view, "fileList");
  ASSERT_TRUE(name && files);
  EXPECT_EQ(name->maxLength(), 17);
  name->setFocus();
  // With the ARE type in force, P1 is listed as P1.are and the name field is emptied.
  QTest::keyClicks(name, "P1");
  QTest::keyClick(name, Qt::Key_Return);
  ASSERT_EQ(files->count(), 1);
  EXPECT_EQ(files->item(0)->text(), "P1.are");
  EXPECT_TRUE(name->text().isEmpty());
  EXPECT_TRUE(view.isVisible());  // Return did not press OK

  // Return elsewhere presses OK.
  view.Tabs()->setCurrentIndex(0);
  QTest::keyClick(Child<QLineEdit>(view, "timeOut"), Qt::Key_Return);
  EXPECT_EQ(view.Tabs()->currentIndex(), 2);  // OK went to the directory page
  EXPECT_TRUE(view.isVisible());
  // The directory page is now active and the list holds a name, so this OK is accepted.
  QTest::mouseClick(view.Buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
  EXPECT_EQ(view.result(), QDialog::Accepted);
  // The stored list ends each name with a semicolon.
  EXPECT_EQ(Stored(kB30, "InstrFileNames"), "P1.are;");
  EXPECT_TRUE(sink.Texts().empty());

  // Another model takes the page away again.
  CVelSettings next;
  // A new sheet reads back the stored model, so its view has three tabs from the start.
  next.Begin();
  CVelSettingsView again(next);
  EXPECT_EQ(again.Tabs()->count(), 3);
  Child<QComboBox>(again, "instrumentType")->setCurrentIndex(1);
  EXPECT_EQ(again.Tabs()->count(), 2);
}

// Every tab title whole at the size the sheet opens with: no tab narrower than its text,
// none beyond the bar, no scroll arrows. With two pages and with the directory page.
TEST_F(SheetView, TabTitlesShowWholeAtTheOpeningSize) {
  // -1 stands for no stored model and must run first, because the values written for 8 stay in the
  // registry for the rest of the test.
  for (const int model : {-1, 8}) {
    SCOPED_TRACE(model);
    if (model >= 0) {
      platform::WriteAppProfileInt("QBInstrSettings", "LastDeviceIndex", model);
      platform::WriteAppProfileString("QBInstrSettings", "LastDeviceName", "Tessary B30");
    }
    CVelSettings sheet;
    sheet.Begin();
    CVelSettingsView view(sheet);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTabBar* bar = view.Tabs()->tabBar();
    ASSERT_EQ(bar->count(), model >= 0 ? 3 : 2);
    const QFontMetrics metrics(bar->font());
    for (int i = 0; i < bar->count(); ++i) {
      const QRect tab = bar->tabRect(i);
      EXPECT_GE(tab.width(), metrics.horizontalAdvance(bar->tabText(i))) << bar->tabText(i).toStdString();
      EXPECT_LE(tab.right(), bar->rect().right()) << bar->tabText(i).toStdString();
    }
    // The arrow buttons may exist as children of the bar, so their visibility is tested, not their
    // absence.
    for (QToolButton* arrow : bar->findChildren<QToolButton*>()) EXPECT_FALSE(arrow->isVisible());
  }
}

TEST_F(SheetView, InstalledPresenterRunsTheSheetModally) {
  InstallVelSettingsView();
  // DoModal blocks until the dialog closes, so the click is queued beforehand and runs inside the
  // dialog's event loop.
  QTimer::singleShot(0, [] {
    auto* view = dynamic_cast<CVelSettingsView*>(QApplication::activeModalWidget());
    ASSERT_NE(view, nullptr);
    view->Buttons()->button(QDialogButtonBox::Cancel)->click();
  });
  CVelSettings sheet;
  EXPECT_EQ(sheet.DoModal(), VEL_IDCANCEL);
  // The presenter is static and would otherwise stay in place for later tests.
  CVelSettings::SetPresenter(nullptr);
}

}  // namespace
