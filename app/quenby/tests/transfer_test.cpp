// The File Transfer dialog's model on disk folders.
#include "fixture.h"
#include "transfer.h"

#include <platform/messages.h>
#include <platform/registry.h>
#include <tollan/filemgr.h>

namespace {

using quenby_test::QuenbyTest;
using quenby_test::Slurp;
using quenby_test::Spit;
using platform::MessageResult;

using List = std::vector<std::string>;

// Drives the transfer dialog without a window, on a source and a target folder made afresh for
// each test. A test initialises the dialog, sets folders, types and option, selects entries and
// starts the transfer, then checks the files on disk. Questions that would stop for a user are
// answered by scripted message results and by callbacks for names and for pumping. Files are
// handled from the end of the list to its start, and many of the expected results depend on that
// order.
class TransferTest : public QuenbyTest {
protected:
  void SetUp() override {
    QuenbyTest::SetUp();
    src = dir + "/src";
    dst = dir + "/dst";
    std::filesystem::create_directories(src);
    std::filesystem::create_directories(dst);
    // Each file holds its own name as its content, so a copy can be checked by comparing it with
    // the name. The mixed case of names and extensions matters to the sorting and filter checks.
    for (const char* name : {"B.JOB", "a.are", "C.ARE", "d.pco", "e.txt"}) Spit(src + "/" + name, name);
    // A folder with a listed extension, which must still stay out of the list.
    std::filesystem::create_directories(src + "/sub.are");
    // The dialog falls back to the current directory for both locations, so the defaults can be
    // compared with dir.
    std::filesystem::current_path(dir);
  }
  static std::vector<std::string> Names(const CFileTransferDlg& dialog) {
    std::vector<std::string> out;
    for (const auto& e : dialog.GetEntries()) out.push_back(e.name);
    return out;
  }

  CTollan files;
  std::string src, dst;
  platform::RecordingMessageSink messages;
  // Declared after the sink it installs, so it is destroyed first and the sink is still alive when
  // it is taken out.
  platform::ScopedMessageSink scoped{messages};
};

TEST_F(TransferTest, DefaultsAndTheNineKeys) {
  CFileTransferDlg dialog(&files);
  dialog.OnInitDialog();
  EXPECT_TRUE(dialog.IsListed(CFileTransferDlg::ARE));
  EXPECT_TRUE(dialog.IsListed(CFileTransferDlg::JOB));
  for (auto t : {CFileTransferDlg::PCO, CFileTransferDlg::UDS, CFileTransferDlg::ALN, CFileTransferDlg::TKL})
    EXPECT_FALSE(dialog.IsListed(t));
  EXPECT_EQ(dialog.GetOption(), CFileTransferDlg::PROMPT);
  EXPECT_EQ(dialog.GetSource(), dir);
  EXPECT_EQ(dialog.GetTarget(), dir);

  dialog.OnSourceChanged(src);
  dialog.SetTarget(dst);
  dialog.OnTypeChanged(CFileTransferDlg::PCO, true);
  dialog.SetOption(CFileTransferDlg::OVERWRITE);
  // No entry has been selected, so no file is copied here; what matters is the settings found in
  // the profile afterwards.
  dialog.OnTransfer();
  const struct {
    const char* key;
    int value;
  } ints[] = {{"ListFilters.ARE", 1}, {"ListFilters.JOB", 1}, {"ListFilters.PCO", 1}, {"ListFilters.UDS", 0},
              {"ListFilters.ALN", 0}, {"ListFilters.TKL", 0}, {"Option", 1}};
  // The default of -1 makes a missing key fail, even where the expected value is 0.
  for (const auto& k : ints) EXPECT_EQ(platform::GetAppProfileInt("TransFiles", k.key, -1), k.value) << k.key;
  EXPECT_EQ(platform::GetAppProfileString("TransFiles", "SourceDir"), src);
  EXPECT_EQ(platform::GetAppProfileString("TransFiles", "OutPutDir"), dst);

  // Read back; a stored folder that is gone falls back to the current directory.
  CFileTransferDlg again(&files);
  again.OnInitDialog();
  EXPECT_EQ(again.GetSource(), src);
  EXPECT_EQ(again.GetOption(), 1);
  EXPECT_TRUE(again.IsListed(CFileTransferDlg::PCO));
  // The stored target no longer exists, so the next dialog has to fall back to dir for it.
  std::filesystem::remove_all(dst);
  CFileTransferDlg gone(&files);
  gone.OnInitDialog();
  EXPECT_EQ(gone.GetTarget(), dir);
}

TEST_F(TransferTest, TheListHoldsTheTickedTypesSortedAndNoFolders) {
  CFileTransferDlg dialog(&files);
  dialog.OnInitDialog();
  dialog.OnSourceChanged(src);
  // Sorting ignores case, as a plain byte order would put B.JOB first. The extension match ignores
  // case too, since both a.are and C.ARE are listed.
  EXPECT_EQ(Names(dialog), (List{"a.are", "B.JOB", "C.ARE"}));
  dialog.OnTypeChanged(CFileTransferDlg::JOB, false);
  dialog.OnTypeChanged(CFileTransferDlg::PCO, true);
  EXPECT_EQ(Names(dialog), (List{"a.are", "C.ARE", "d.pco"}));
  dialog.OnSelectAll();
  for (const auto& e : dialog.GetEntries()) EXPECT_TRUE(e.selected);
  dialog.OnUnselectAll();
  for (const auto& e : dialog.GetEntries()) EXPECT_FALSE(e.selected);
  // Swap exchanges the locations and lists the new source.
  dialog.SetTarget(dst);
  // The new source, dst, is empty, hence the empty list below.
  dialog.OnSwap();
  EXPECT_EQ(dialog.GetSource(), dst);
  EXPECT_EQ(dialog.GetTarget(), src);
  EXPECT_TRUE(dialog.GetEntries().empty());
}

TEST_F(TransferTest, OverwriteCopiesLastToFirstAndNeverOntoItself) {
  CFileTransferDlg dialog(&files);
  dialog.OnInitDialog();
  dialog.OnSourceChanged(src);
  dialog.SetTarget(dst);
  dialog.SetOption(CFileTransferDlg::OVERWRITE);
  dialog.OnSelectAll();
  dialog.OnTransfer();
  for (const char* name : {"a.are", "B.JOB", "C.ARE"}) EXPECT_EQ(Slurp(dst + "/" + name), name);
  EXPECT_TRUE(messages.Boxes().empty());

  // Same folder: nothing is copied, each counts as failed (message 515), No stops.
  messages.Script({MessageResult::Yes, MessageResult::No});
  dialog.SetTarget(src);
  dialog.OnSelectAll();
  dialog.OnTransfer();
  ASSERT_EQ(messages.Boxes().size(), 2u);
  EXPECT_EQ(messages.Boxes()[0].text, "An error occured during transfer.\nDo you want to continue?");
  // The contents must survive, as opening a file for writing onto itself could have emptied it.
  for (const char* name : {"a.are", "B.JOB", "C.ARE"}) EXPECT_EQ(Slurp(src + "/" + name), name) << name;
}

TEST_F(TransferTest, RenameAsksForEachFileAndPromptOnlyForExistingOnes) {
  CFileTransferDlg dialog(&files);
  dialog.OnInitDialog();
  dialog.OnSourceChanged(src);
  // Source and target are the same folder here, which works because every copy gets a new name.
  dialog.SetTarget(src);
  dialog.SetOption(CFileTransferDlg::RENAME);
  std::vector<std::string> asked;
  dialog.SetAskName([&](const std::string& initial, std::string& chosen) {
    asked.push_back(initial);
    // Puts _2 before the four-character extension, so C.ARE becomes C_2.ARE.
    chosen = initial.substr(0, initial.size() - 4) + "_2" + initial.substr(initial.size() - 4);
    return true;
  });
  dialog.OnSelectAll();
  dialog.OnTransfer();
  // Last to first, and the copies appear in the refilled list.
  EXPECT_EQ(asked, (List{src + "/C.ARE", src + "/B.JOB", src + "/a.are"}));
  EXPECT_EQ(Names(dialog), (List{"a.are", "a_2.are", "B.JOB", "B_2.JOB", "C.ARE", "C_2.ARE"}));
  EXPECT_EQ(Slurp(src + "/B_2.JOB"), "B.JOB");

  // Prompt asks only for the file that exists at the target.
  Spit(dst + "/C.ARE", "old");
  asked.clear();
  dialog.OnSourceChanged(src);
  dialog.SetTarget(dst);
  dialog.SetOption(CFileTransferDlg::PROMPT);
  dialog.Select("a.are", true);
  dialog.Select("C.ARE", true);
  dialog.SetAskName([&](const std::string& initial, std::string& chosen) {
    asked.push_back(initial);
    chosen = dst + "/C_new.ARE";
    return true;
  });
  dialog.OnTransfer();
  // The suggested name is the full path at the target, not at the source.
  EXPECT_EQ(asked, (List{dst + "/C.ARE"}));
  EXPECT_EQ(Slurp(dst + "/C.ARE"), "old");
  EXPECT_EQ(Slurp(dst + "/C_new.ARE"), "C.ARE");
  EXPECT_EQ(Slurp(dst + "/a.are"), "a.are");
}

TEST_F(TransferTest, ACancelledRenameAsksAboutTheRestOnlyWithMoreThanOneLeft) {
  CFileTransferDlg dialog(&files);
  dialog.OnInitDialog();
  // Written before the source is set, so that the list filled by that call includes it as a fourth
  // entry.
  Spit(src + "/f.are", "f");
  dialog.OnSourceChanged(src);
  dialog.SetTarget(dst);
  dialog.SetOption(CFileTransferDlg::RENAME);
  int asks = 0;
  // Returning false stands for a cancelled name prompt; that file is skipped and the dialog asks
  // whether to go on with the others.
  dialog.SetAskName([&](const std::string&, std::string&) {
    ++asks;
    return false;
  });
  dialog.OnSelectAll();  // a.are B.JOB C.ARE f.are
  messages.Script({MessageResult::Yes, MessageResult::No});
  dialog.OnTransfer();
  // f: 3 left -> asked, Yes; C: 2 left -> asked, No: stop.
  EXPECT_EQ(asks, 2);
  ASSERT_EQ(messages.Boxes().size(), 2u);
  EXPECT_EQ(messages.Boxes()[0].text, "Do you want to transfer 3 remaining files?");
  EXPECT_EQ(messages.Boxes()[1].text, "Do you want to transfer 2 remaining files?");
  EXPECT_EQ(messages.Boxes()[0].buttons, platform::MessageButtons::YesNo);
  EXPECT_EQ(messages.Boxes()[0].icon, platform::MessageIcon::Question);
}

TEST_F(TransferTest, CancelBetweenFilesStopsTheTransferButDoesNotClose) {
  CFileTransferDlg dialog(&files);
  dialog.OnInitDialog();
  dialog.OnSourceChanged(src);
  dialog.SetTarget(dst);
  dialog.SetOption(CFileTransferDlg::OVERWRITE);
  dialog.OnSelectAll();
  int pumps = 0;
  bool closed = false;
  // The second call falls after C.ARE is copied and before B.JOB, so cancelling there leaves just
  // one file at the target.
  dialog.SetPump([&] {
    if (++pumps == 2) closed = dialog.OnCancel();
  });
  dialog.OnTransfer();
  EXPECT_FALSE(closed);
  EXPECT_TRUE(std::filesystem::exists(dst + "/C.ARE"));
  EXPECT_FALSE(std::filesystem::exists(dst + "/B.JOB"));
  EXPECT_FALSE(std::filesystem::exists(dst + "/a.are"));
  EXPECT_FALSE(dialog.IsTransferring());
  // With the transfer over, the same call now closes the dialog; during it, it only requested a
  // stop and returned false.
  EXPECT_TRUE(dialog.OnCancel());
}

} // namespace
