// The File Transfer window and the folder browser, offscreen; the instrument branch of
// the list against the simulated instrument.
#include "fixture.h"
#include "folder_browser.h"
#include "transfer_view.h"

#include <platform/library.h>
#include <platform/registry.h>
#include <tollan/filemgr.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace {

using quenby_test::QuenbyTest;
using quenby_test::Slurp;
using quenby_test::Spit;

// Checks file transfer and folder choice by driving the widgets and then looking at what reached
// the disk or the dialog's result. SetUp builds a source and a target folder and stores them in
// the application profile, so a view or dialog created afterwards starts from them. The view tests
// select rows, click buttons by control id and compare the files in the target folder. One test
// runs the dialog model without a window against the simulated instrument, and the last registers
// the folder module and picks the instrument it publishes.
class TransferViewTest : public QuenbyTest {
protected:
  void SetUp() override {
    QuenbyTest::SetUp();
    src = dir + "/src";
    dst = dir + "/dst";
    std::filesystem::create_directories(src);
    std::filesystem::create_directories(dst);
    // Each file holds its own name, so a copy can be checked by content. The mixed case shows the
    // sort order: by plain character codes a.are would come last, yet the tests expect it first.
    // d.pco is the file that must stay out of the list.
    for (const char* name : {"B.JOB", "a.are", "C.ARE", "d.pco"}) Spit(src + "/" + name, name);
    std::filesystem::current_path(dir);
    // Written before any view exists; a test that needs another source overwrites SourceDir before
    // it constructs its view.
    platform::WriteAppProfileString("TransFiles", "SourceDir", src);
    platform::WriteAppProfileString("TransFiles", "OutPutDir", dst);
    platform::WriteAppProfileInt("TransFiles", "Option", 1);
  }
  CTollan files;
  std::string src, dst;
};

// Returns the row texts in display order, so one comparison covers both the contents and the
// sorting.
QStringList Items(QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

TEST_F(TransferViewTest, TransferCopiesTheSelectionAndStaysOpen) {
  CFileTransferView view(&files);
  view.show();
  auto* list = qobject_cast<QListWidget*>(view.Control(CFileTransferDlg::IDC_FILES));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Items(list), (QStringList{"a.are", "B.JOB", "C.ARE"}));
  EXPECT_EQ(qobject_cast<QLineEdit*>(view.Control(CFileTransferDlg::IDC_SOURCE))->text().toStdString(), src);
  EXPECT_TRUE(view.Control(CFileTransferDlg::IDC_ABORT_TEXT)->isHidden());
  // Rows 0 and 2 are a.are and C.ARE; B.JOB between them stays unselected and must not be copied.
  list->item(0)->setSelected(true);
  list->item(2)->setSelected(true);
  qobject_cast<QPushButton*>(view.Control(1))->click();
  EXPECT_EQ(Slurp(dst + "/a.are"), "a.are");
  EXPECT_EQ(Slurp(dst + "/C.ARE"), "C.ARE");
  EXPECT_FALSE(std::filesystem::exists(dst + "/B.JOB"));
  EXPECT_TRUE(view.isVisible());
  EXPECT_TRUE(view.Control(1)->isEnabled());
  // Swap lists the old target.
  qobject_cast<QPushButton*>(view.Control(CFileTransferDlg::IDC_SWAP))->click();
  EXPECT_EQ(view.Model().GetSource(), dst);
  EXPECT_EQ(Items(list), (QStringList{"a.are", "C.ARE"}));
  // A type box refills the list.
  qobject_cast<QAbstractButton*>(view.Control(CFileTransferDlg::IDC_ARE))->setChecked(false);
  // The old target holds only the two .are files just copied, so unticking that type leaves no
  // rows.
  EXPECT_TRUE(Items(list).isEmpty());
  view.reject();
  EXPECT_FALSE(view.isVisible());
}

// Folder and file names as the system writes them (UTF-8): shown so, and copied.
TEST_F(TransferViewTest, NamesOutsideAsciiAreShownAndTransferred) {
  const std::string from = dir + "/Caf\xC3\xA9";
  std::filesystem::create_directories(from);
  // A hex escape runs on to the first character that is not a hex digit; here the l and the dot
  // end the escapes, so changing the letters after them can change the bytes.
  Spit(from + "/M\xC3\xBCller \xC3\x9F.are", "5=1\r\n");
  platform::WriteAppProfileString("TransFiles", "SourceDir", from);
  CFileTransferView view(&files);
  view.show();
  auto *list = qobject_cast<QListWidget *>(view.Control(CFileTransferDlg::IDC_FILES));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(qobject_cast<QLineEdit *>(view.Control(CFileTransferDlg::IDC_SOURCE))->text(),
            QString::fromUtf8(from));
  ASSERT_EQ(Items(list), (QStringList{QStringLiteral("M\u00FCller \u00DF.are")}));
  list->item(0)->setSelected(true);
  qobject_cast<QPushButton *>(view.Control(1))->click();
  EXPECT_EQ(Slurp(dst + "/M\xC3\xBCller \xC3\x9F.are"), "5=1\r\n");
  view.reject();
}

TEST_F(TransferViewTest, CancelDuringATransferStopsItAndKeepsTheDialog) {
  CFileTransferView view(&files);
  // Needed for the check inside the pump: isVisible is true for a child only while its window is
  // shown, whereas isHidden looks at the child's own state.
  view.show();
  auto* list = qobject_cast<QListWidget*>(view.Control(CFileTransferDlg::IDC_FILES));
  list->selectAll();
  int pumps = 0;
  bool abortShown = false, transferDisabled = false;
  // The pump is called while OnTransfer is still running, which lets the test see the controls in
  // mid-transfer and click button 2 on the second call. The flags keep the values from the last
  // call.
  view.Model().SetPump([&] {
    abortShown = view.Control(CFileTransferDlg::IDC_ABORT_TEXT)->isVisible();
    transferDisabled = !view.Control(1)->isEnabled();
    if (++pumps == 2) qobject_cast<QPushButton*>(view.Control(2))->click();
  });
  view.OnTransfer();
  EXPECT_TRUE(abortShown);
  EXPECT_TRUE(transferDisabled);
  EXPECT_TRUE(view.isVisible());
  // C.ARE is the last row and B.JOB the one above it, so these two checks expect the copying to
  // start at the end of the list and stop before B.JOB.
  EXPECT_TRUE(std::filesystem::exists(dst + "/C.ARE"));
  EXPECT_FALSE(std::filesystem::exists(dst + "/B.JOB"));
  EXPECT_TRUE(view.Control(CFileTransferDlg::IDC_ABORT_TEXT)->isHidden());
}

TEST_F(TransferViewTest, AnOpenInstrumentListsItsTickedTypesSorted) {
  PrepareOpen(1);
  // The files are put in unsorted, so the expected order below cannot come from the order of
  // storage.
  Sim(1).PutFile("ZETA.JOB", "5=1\r\n");
  Sim(1).PutFile("ALPHA.ARE", "5=1\r\n");
  Sim(1).PutFile("CODES.PCO", "1=x\r\n");
  Sim(1).PutFile("MID.JOB", "5=2\r\n");
  CTollan::m_fileMgr = &files;
  char name[256] = {};
  ASSERT_EQ(files.OpenInstrument(name, sizeof name), 1);
  CFileTransferDlg dialog(&files);
  dialog.OnInitDialog();
  dialog.OnSourceChanged("COM1:");
  std::vector<std::string> names;
  for (const auto& e : dialog.GetEntries()) names.push_back(e.name);
  // CODES.PCO is left out as d.pco is in the folder tests, and the extensions are expected in
  // lower case although the files were stored in upper case.
  EXPECT_EQ(names, (std::vector<std::string>{"ALPHA.are", "MID.job", "ZETA.job"}));
  EXPECT_EQ(CFileTransferDlg::Join("COM1:", "MID.JOB"), "COM1:\\MID.JOB");
  // Onto itself on the instrument: the same port and name, case ignored.
  dialog.SetTarget("COM1:");
  dialog.SetOption(CFileTransferDlg::RENAME);
  // The callback stands in for the rename prompt: it receives the proposed name, fills in the
  // answer and returns true to accept it. The answer com1:\mid.job differs from the source
  // COM1:\MID.JOB only in case, so the transfer must fail.
  dialog.SetAskName([](const std::string& initial, std::string& chosen) {
    EXPECT_EQ(initial, "MID.JOB");
    chosen = "com1:\\mid.job";
    return true;
  });
  EXPECT_EQ(dialog.TransferFile("MID.JOB"), CFileTransferDlg::COPY_FAILED);
  files.CloseInstrument(-1);
}

// Refuses instrument paths with 0 and accepts other paths with 1, and writes a status text in both
// cases, so the test can tell the button's state from the text.
class NoInstruments : public CFolderBrowser {
public:
  int ValidateFolder(const std::string& path, std::string& status) override {
    status = "checked " + path;
    return CTollan::IsInstrumentPath(path) ? 0 : 1;
  }
};

TEST_F(TransferViewTest, FolderBrowserOffersPublishedInstrumentsAndFolders) {
  const std::string key = platform::AppRegistryKey("OpenedVelDev") + "\\Com2";
  // The instrument entry is in place before the module is registered, so the empty list that
  // follows is due to the missing registration alone.
  ASSERT_TRUE(platform::RegistryStore::Current().SetString(key, "", "VKRA10 (COM2:)"));
  // The instruments come from the registered "Data Collectors" folder.
  EXPECT_TRUE(quenby::PublishedInstruments().empty());
  platform::Library shellExtension = platform::Library::Open(EMBERLY_MODULE);
  auto registerServer = shellExtension.Function<int32_t (*)()>("DllRegisterServer");
  ASSERT_NE(registerServer, nullptr);
  // 0 is EMBERLY_S_OK; the same query that gave nothing before must now find the entry.
  ASSERT_EQ(registerServer(), 0);
  EXPECT_EQ(quenby::PublishedInstruments(), (std::vector<std::string>{"VKRA10 (COM2:)"}));
  // A port in parentheses wins over the path and comes back in upper case, so /x is ignored.
  // Without one the path is used, less its trailing slash; the (C) in the third case is no port.
  EXPECT_EQ(quenby::ChoiceOf("VKRA10 (com2:)", "/x"), "COM2:");
  EXPECT_EQ(quenby::ChoiceOf("src", src + "/"), src);
  EXPECT_EQ(quenby::ChoiceOf("Disk (C)", "/data"), "/data");

  CFolderBrowser browser;
  browser.m_prompt = CFileTransferDlg::kSourcePrompt;
  {
    // The block destroys this dialog before BrowseForFolder puts up its own.
    CFolderBrowserDialog dialog(browser);
    dialog.show();
    auto* ok = dialog.Buttons()->button(QDialogButtonBox::Ok);
    EXPECT_FALSE(ok->isEnabled());
    ASSERT_EQ(dialog.Instruments()->count(), 1);
    dialog.Instruments()->setCurrentRow(0);
    EXPECT_EQ(dialog.Path(), "COM2:");
    EXPECT_TRUE(ok->isEnabled());
    dialog.SelectFolder(src);
    EXPECT_EQ(dialog.Path(), src);
  }
  // BrowseForFolder with OK pressed on the instrument.
  quenby_test::WhenShown<CFolderBrowserDialog>([](CFolderBrowserDialog *d) {
    d->Instruments()->setCurrentRow(0);
    d->Buttons()->button(QDialogButtonBox::Ok)->click();
  });
  // The handler above has to be set first, because this call returns only when the dialog has been
  // answered. It returns 1 for OK and leaves the choice in m_result.
  ASSERT_EQ(browser.BrowseForFolder(nullptr), 1);
  EXPECT_EQ(browser.m_result, "COM2:");

  // ValidateFolder gates OK and gives the status text.
  NoInstruments gated;
  // Set before the dialog is constructed from this browser.
  gated.m_statusText = true;
  CFolderBrowserDialog dialog(gated);
  dialog.show();
  dialog.Instruments()->setCurrentRow(0);
  // The same row enabled OK with the plain CFolderBrowser; here ValidateFolder returns 0 for COM2:
  // and the button stays disabled.
  EXPECT_FALSE(dialog.Buttons()->button(QDialogButtonBox::Ok)->isEnabled());
  dialog.SelectFolder(src);
  EXPECT_TRUE(dialog.Buttons()->button(QDialogButtonBox::Ok)->isEnabled());
  // The label is found by its object name, and its text must come from the latest validation, that
  // of src, not from the earlier one for COM2:.
  EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("status"))->text().toStdString(), "checked " + src);
}

} // namespace
