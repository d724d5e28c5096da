// The document manager: instrument paths as typed, the New File chooser for foreign files,
// an open document activated, and the file prompt of a two-extension template.
#include "docmanager.h"
#include "fixture.h"

#include <quillary/mdiframe.h>
#include <quillary/view.h>

#include <QListWidget>
#include <QMdiArea>
#include <QTest>
#include <QTimer>

#include <gtest/gtest-spi.h>

namespace {

using quenby_test::QuenbyTest;
using quenby_test::Spit;

// Reports success for every path without reading it, so the results depend on the manager's
// choices and not on file contents.
class CPlainDoc : public CQBDocument {
public:
  bool OnOpenDocument(const std::string&) override { return true; }
};

// Remembers the paths it was asked about.
class CRecordingTemplate : public CQBDocTemplate {
public:
  // Keeps a reference to the caller's vector, which therefore has to outlive the template.
  CRecordingTemplate(std::string docString, std::vector<std::string>& asked)
      : CQBDocTemplate(
            700, std::move(docString), {}, [] { return std::make_unique<CPlainDoc>(); },
            [](CQBDocument* doc) { return std::make_unique<CQBView>(doc); }),
        m_asked(asked) {}
  QBConfidence MatchDocType(const std::string& path, CQBDocument*& match) const override {
    // Only records the question; the base class still decides the match, so the recording does not
    // change which template wins.
    m_asked.push_back(path);
    return CQBDocTemplate::MatchDocType(path, match);
  }

private:
  std::vector<std::string>& m_asked;
};

class DocManagerTest : public QuenbyTest {
protected:
  void TearDown() override {
    // Windows are closed and pending events handled before the templates are removed, because the
    // open documents and views were created through them. The template list is shared by the whole
    // process, so leftovers would show up in the next test.
    frame.GetMdiArea()->closeAllSubWindows();
    QApplication::processEvents();
    CQBTemplateList::Instance().RemoveAll();
    QuenbyTest::TearDown();
  }
  CQBDocTemplate* Add(const std::string& docString) {
    // Every template added here writes to the same log, which gets one entry for each template
    // asked.
    return CQBTemplateList::Instance().AddDocTemplate(std::make_unique<CRecordingTemplate>(docString, asked));
  }
  void AddThree() {
    // The fields are separated by line breaks and the first is empty. The third, "Area", is the
    // text expected in the chooser; the fourth and fifth supply the filter and the extension of
    // the file prompt.
    Add("\nARE\nArea\nArea (*.are)\n.are\nAREFileType\nArea File");
    Add("\nPTS\nPoints\nPoints (*.pts)\n.pts\nPTSFileType\nPoints File");
    Add("\nPCO\nPoint codes\nPoint codes (*.pco)\n.pco\nPCOFileType\nPoint-code File");
  }
  std::vector<std::string> asked;
  // Declared before manager, which takes its address, so it is constructed first and destroyed
  // last.
  CQBMDIFrameWnd frame;
  CQBDocManager manager{&frame};
};

TEST_F(DocManagerTest, InstrumentPathIsUsedAsTyped) {
  Add("\nARE\nArea\nArea (*.are)\n.are\nAREFileType\nArea File");
  manager.OpenDocumentFile("com1:\\AREA1.ARE");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "com1:\\AREA1.ARE");
  asked.clear();
  // A quoted disk path loses its quotes and becomes absolute.
  manager.OpenDocumentFile("\"area2.are\"");
  ASSERT_EQ(asked.size(), 1u);
  // A relative name is resolved against the working directory, not against the test's home folder.
  EXPECT_EQ(asked[0], (std::filesystem::current_path() / "area2.are").string());
}

TEST_F(DocManagerTest, ForeignFileWithThreeTemplatesListsThemAndCancelOpensNothing) {
  AddThree();
  const std::string file = home + "/survey.xyz";
  Spit(file, "1,2,3\r\n");
  QStringList shown;
  // Neither a valid row nor Qt's -1 for no current row, so the later check for 0 also proves that
  // the action ran.
  int selected = -2;
  // Has to be set up before OpenDocumentFile, which does not return until the chooser has been
  // answered.
  quenby_test::WhenShown<CNewFileDlg>([&](CNewFileDlg *chooser) {
    EXPECT_EQ(chooser->windowTitle(), "Please specify the file type...");
    for (int i = 0; i < chooser->List()->count(); ++i) {
      shown << chooser->List()->item(i)->text();
    }
    selected = chooser->List()->currentRow();
    chooser->reject();
  });
  EXPECT_EQ(manager.OpenDocumentFile(file), nullptr);
  EXPECT_EQ(shown, (QStringList{"Area", "Points", "Point codes"}));
  EXPECT_EQ(selected, 0);
  EXPECT_TRUE(frame.GetMdiArea()->subWindowList().isEmpty());
  // Cancelling must not leave a document behind in a template, even one without a window.
  for (const auto& t : CQBTemplateList::Instance().GetTemplates()) {
    EXPECT_TRUE(t->GetDocuments().empty());
  }

  // OK takes the selected type.
  quenby_test::WhenShown<CNewFileDlg>([&](CNewFileDlg *chooser) {
    chooser->List()->setCurrentRow(1);
    chooser->accept();
  });
  CQBDocument* doc = manager.OpenDocumentFile(file);
  ASSERT_NE(doc, nullptr);
  // Rows follow the order in which the templates were added, so row 1, "Points", has to give a
  // document of the second template.
  EXPECT_EQ(doc->GetDocTemplate(), CQBTemplateList::Instance().GetTemplates()[1].get());
}

// A wait for a chooser that never shows ends with its test, a failure there: its action,
// which holds the test's locals, never runs in a later test.
TEST_F(DocManagerTest, AWaitForAWindowThatNeverShowsFailsTheTestItBelongsTo) {
  bool ran = false;
  quenby_test::WhenShown<CNewFileDlg>([&](CNewFileDlg *) { ran = true; });
  // Expects exactly one failure containing this text and absorbs it, so the test fails if the
  // pending wait ends silently.
  EXPECT_NONFATAL_FAILURE(quenby_test::EndPendingWaits(), "showed before the test ended");
  // Shows a window of the awaited type after the wait has ended. The 120 ms of event handling give
  // a leftover wait the chance to run, and ran must still be false.
  CNewFileDlg later({});
  later.setModal(true);
  later.show();
  QTest::qWait(120);
  EXPECT_FALSE(ran);
  later.reject();
}

TEST_F(DocManagerTest, OneTemplateTakesAForeignFileWithoutAChooserAndAnOpenDocumentIsActivated) {
  Add("\nARE\nArea\nArea (*.are)\n.are\nAREFileType\nArea File");
  const std::string file = home + "/survey.xyz";
  Spit(file, "1,2,3\r\n");
  bool chooserShown = false;
  QTimer guard;
  // This can fire during the open only if a dialog runs its own event loop. It closes that dialog,
  // so an unexpected chooser fails the test instead of hanging it.
  QObject::connect(&guard, &QTimer::timeout, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      chooserShown = true;
      modal->close();
    }
  });
  guard.start(10);
  CQBDocument* doc = manager.OpenDocumentFile(file);
  guard.stop();
  ASSERT_NE(doc, nullptr);
  EXPECT_FALSE(chooserShown);

  const std::string other = home + "/other.are";
  Spit(other, "5=1\r\n");
  // Puts a second document in front, so that opening the first one again has to change the active
  // window.
  CQBDocument* second = manager.OpenDocumentFile(other);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(frame.GetMdiArea()->subWindowList().size(), 2);
  EXPECT_EQ(frame.MDIGetActive()->GetActiveDocument(), second);
  // Opened again: the same document, its window in front, no new window.
  EXPECT_EQ(manager.OpenDocumentFile(file), doc);
  EXPECT_EQ(frame.GetMdiArea()->subWindowList().size(), 2);
  EXPECT_EQ(frame.MDIGetActive()->GetActiveDocument(), doc);
}

TEST_F(DocManagerTest, NoTemplateShowsTheFailedToOpenMessage) {
  // No template was added, so nothing can take the path and the manager reports the failure
  // through the message sink.
  EXPECT_EQ(manager.OpenDocumentFile(home + "/a.are"), nullptr);
  EXPECT_EQ(sink.Texts(), (std::vector<std::string>{"Failed to open document."}));
}

TEST_F(DocManagerTest, SaveAsOfATwoExtensionTemplateCutsTheNameAndDefaultsToTheFirstExtension) {
  AddThree();
  auto* raw = CQBTemplateList::Instance().AddDocTemplate(std::make_unique<CQBMultiDocTemplate>(
      710, "\nRAW\nRaw data\nRaw data (*.raw;*.job)\n.raw;.job\nRAWFileType\nRaw-data File", QBResourceSet{},
      [] { return std::make_unique<CPlainDoc>(); }, [](CQBDocument* doc) { return std::make_unique<CQBView>(doc); }));
  const QBPromptSpec spec = manager.BuildPrompt("RAW1.raw;.job", raw);
  // Both the name and the extension list are cut at the first ";": "RAW1.raw;.job" gives
  // "RAW1.raw", and ".raw;.job" gives ".raw".
  EXPECT_EQ(spec.initialName, "RAW1.raw");
  EXPECT_EQ(spec.defaultExtension, ".raw");
  // The filter is made of description and pattern pairs separated by "|" and closed by "||"; both
  // extensions share one pair.
  EXPECT_EQ(spec.filter, "Raw data (*.raw;*.job)|*.raw;*.job|All Files (*.*)|*.*||");
  EXPECT_EQ(spec.selectedFilter, 0);

  // Without a template every one is listed and the first is the default.
  const QBPromptSpec all = manager.BuildPrompt("/data/site/PTS1.pts", nullptr);
  // The folder is dropped from the name. The default extension comes from the first template,
  // ".are", even though this name ends in ".pts".
  EXPECT_EQ(all.initialName, "PTS1.pts");
  EXPECT_EQ(all.defaultExtension, ".are");
  EXPECT_EQ(all.filter, "Area (*.are)|*.are|Points (*.pts)|*.pts|Point codes (*.pco)|*.pco|"
                       "Raw data (*.raw;*.job)|*.raw;*.job|All Files (*.*)|*.*||");
  // A ";" in first place is no cut.
  EXPECT_EQ(manager.BuildPrompt(";odd", raw).initialName, ";odd");
}

} // namespace
