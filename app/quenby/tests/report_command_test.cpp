// The report commands of the main frame and the "RPT" document they write into.
#include "fixture.h"
#include "mainframe.h"
#include "report_fakes.h"
#include "report_output.h"

#include <platform/messages.h>

#include <QFontInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTextCursor>
#include <QTextEdit>

namespace {

using quenby_test::QuenbyTest;

// Runs the main frame's report commands against a fake generator and checks the report windows,
// the message boxes and the generator's header cursor afterwards. SetUp hands the fake factory
// pointers to the fixture's fields, so a test steers the outcome by changing them before it issues
// a command. The template list is shared by the whole process and is emptied around each test, so
// a test that needs the report type registers it itself.
class ReportCommandTest : public QuenbyTest {
protected:
  void SetUp() override {
    QuenbyTest::SetUp();
    CQBTemplateList::Instance().RemoveAll();
    frame = std::make_unique<CMainFrame>();
    frame->SetGeneratorFactory(FakeReportFactory(&initResult, &throwArchive));
  }
  void TearDown() override {
    frame.reset();
    CQBTemplateList::Instance().RemoveAll();
    QuenbyTest::TearDown();
  }
  QList<QMdiSubWindow*> Windows() const { return frame->GetMdiArea()->subWindowList(); }

  std::unique_ptr<CMainFrame> frame;
  int initResult = 1;
  bool throwArchive = false;
  platform::RecordingMessageSink messages;
  // Declared after the sink it refers to, so it is destroyed first.
  platform::ScopedMessageSink scopedMessages{messages};
};

TEST_F(ReportCommandTest, TwoHeadersShowInANewReadOnlyReportWindow) {
  CQBDocTemplate* rpt = quenby::RegisterReportTemplate();
  // Registering again returns the same template, so the document count below covers every report.
  ASSERT_EQ(quenby::RegisterReportTemplate(), rpt);
  frame->show();
  frame->OnCommand(CMainFrame::ID_STAKEOUT_REPORT);
  ASSERT_EQ(rpt->GetDocuments().size(), 1u);
  ASSERT_EQ(Windows().size(), 1u);
  auto* view = dynamic_cast<CRptView*>(Windows().front()->widget());
  ASSERT_NE(view, nullptr);
  QTextEdit* box = view->GetTextBox();
  EXPECT_TRUE(box->isReadOnly());
  EXPECT_TRUE(box->isVisible());
  // QFontInfo describes the font actually resolved, not the one requested.
  EXPECT_TRUE(QFontInfo(box->font()).fixedPitch());
  const QString text = box->toPlainText();
  QString expected;
  for (const QString& tag : {QStringLiteral("a"), QStringLiteral("b")}) {
    // Three line ends part the reports, leaving two blank lines: "aD3 ", then "bH1 ".
    if (tag == QStringLiteral("b")) expected += QStringLiteral("\n\n\n");
    expected += tag + "H1 \n" + tag + "H2 \n\n\n" + tag + "S1 \n" + tag + "S2 \n\n\n" + tag + "D1 \n\n" + tag +
                "D2 \n\n" + tag + "D3 ";
  }
  EXPECT_EQ(text, expected);
  // The bold first cell of each header shows bold.
  QTextCursor cursor(box->document());
  // charFormat describes the character before the cursor, so position 1 reads the first letter of
  // "aH1".
  cursor.setPosition(1);
  EXPECT_TRUE(cursor.charFormat().font().bold());
  auto* document = dynamic_cast<CRptDocument*>(rpt->GetDocuments().front());
  ASSERT_NE(document, nullptr);
  EXPECT_FALSE(document->GetReportOutput().IsWriting());
  EXPECT_FALSE(document->GetTitle().empty());
  EXPECT_TRUE(messages.Boxes().empty());
  // Both headers have been walked by now, so the cursor must be back at "a" for the next report.
  EXPECT_TRUE(CursorAtStart());
  // The type claims no file.
  CQBDocument* match = nullptr;
  EXPECT_EQ(rpt->MatchDocType(dir + "/x.rpt", match), QB_NO_ATTEMPT);
}

TEST_F(ReportCommandTest, NothingWithoutTheRptTypeOrAReport) {
  // No "RPT" template: nothing opens and the cursor is drained.
  frame->GenerateReport(0);
  EXPECT_TRUE(Windows().empty());
  EXPECT_TRUE(CursorAtStart());
  // A refused report opens no document.
  CQBDocTemplate* rpt = quenby::RegisterReportTemplate();
  // The factory holds this field's address, so the change reaches the frame already built.
  initResult = 0;
  frame->GenerateReport(1);
  EXPECT_TRUE(rpt->GetDocuments().empty());
  EXPECT_TRUE(messages.Boxes().empty());
}

TEST_F(ReportCommandTest, ADamagedTemplateLeavingTheGeneratorIsToldOnceAndShowsNoReport) {
  CQBDocTemplate* rpt = quenby::RegisterReportTemplate();
  throwArchive = true;
  frame->GenerateReport(0);
  EXPECT_TRUE(rpt->GetDocuments().empty());
  EXPECT_TRUE(Windows().empty());
  // Exactly one box: the error is neither swallowed nor reported twice.
  ASSERT_EQ(messages.Boxes().size(), 1u);
  EXPECT_EQ(messages.Boxes()[0].icon, platform::MessageIcon::Error);
  EXPECT_TRUE(CursorAtStart());
}

} // namespace
