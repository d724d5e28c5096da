// A report template made and saved in the template editor, read back by the report generator
// through the File Report command, and the UDS program written from it opened in the
// sequence editor.
#include "app.h"
#include "fixture.h"
#include "report_output.h"

#include <brackley/uds_template.h>
#include <harlowe/qbr_doc.h>
#include <harlowe/qbr_template.h>
#include <harlowe/qbr_view.h>
#include <platform/file_dialogs.h>
#include <quillary/mdiframe.h>
#include <scrivel/report_dialogs.h>

#include <QMdiArea>

namespace {

using platform::FileDialogAnswer;
using quenby_test::QuenbyTest;
using quenby_test::Slurp;
using quenby_test::Spit;

// Runs one template through the whole program: it is built in the editor grid, saved, read back
// for a report over a RAW file, then turned into UDS files that are opened again. Each stage works
// on what the one before left behind, so the order of the steps matters. The dialogs are answered
// by presenters and scripted file choices, and the helpers find a document template by its name,
// or null when none matches, and read a grid cell as text.
CQBDocTemplate* TemplateNamed(const std::string& name) {
  for (const auto& t : CQBTemplateList::Instance().GetTemplates()) {
    std::string docName;
    if (t->GetDocString(docName, QB_DOC_NAME) && docName == name) return t.get();
  }
  return nullptr;
}

std::string CellText(CQBDocument& doc, int col, long row) {
  CUGCell cell;
  doc.m_dataSource.GetCell(col, row, &cell);
  return cell.GetText();
}

// Stands in for the user at the File Report dialog. The source is browsed before the template, and
// the scripted file answers must be queued in that same order.
int ChooseBoth(CFileReportDlg& dialog) {
  dialog.OnBrowseSource();
  dialog.OnBrowseTemplate();
  return dialog.OnOK() ? QB_IDOK : QB_IDCANCEL;
}

class TemplateFlowTest : public QuenbyTest {
protected:
  void SetUp() override {
    QuenbyTest::SetUp();
    UseIni("[System]\r\n");
  }
  // Both presenters are static and outlive a test. The UDS one captures the fixture by reference,
  // so it has to be cleared before the fixture goes away.
  void TearDown() override {
    CFileReportDlg::SetPresenter(nullptr);
    CQBRView::SetUdsPresenter(nullptr);
    QuenbyTest::TearDown();
  }
  platform::ScriptedFileDialogs files;
  platform::ScopedFileDialogs scopedFiles{files};
};

TEST_F(TemplateFlowTest, ASavedTemplateMakesTheFileReportAndItsUdsProgramOpensAsSequences) {
  CQuenbyApp app;
  ASSERT_TRUE(app.InitInstance({}));
  CMainFrame& frame = *app.GetMainFrame();
  CFileReportDlg::SetPresenter(&ChooseBoth);  // in place of the program's window
  harlowe::RegisterTemplate();
  brackley::RegisterTemplate();
  CQBDocTemplate* qbr = TemplateNamed("QBR");
  ASSERT_NE(qbr, nullptr);

  // A new template in the editor: the breaks stay in rows 0, 10 and 20.
  auto* doc = dynamic_cast<CQBRDoc*>(qbr->OpenDocumentFile({}));
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(frame.CreateDocumentWindow(doc), nullptr);
  auto* view = dynamic_cast<CQBRView*>(frame.GetActiveView());
  ASSERT_NE(view, nullptr);
  CQBGridModel& grid = *view->GetGrid();
  grid.SetColumnWidth(0, 12);
  grid.SetColumnWidth(1, 10);
  grid.SetColumnWidth(2, 10);
  grid.QuickSetText(0, 1, "Job:");
  // The number after # picks the RAW label whose value is printed, so #50 gives JOB7. The last
  // part matches the decimals: #7 with 4 prints 10.5000, #9 with 3 prints 100.000.
  grid.QuickSetText(1, 1, "#50|0|0|8|3");
  grid.QuickSetText(0, 11, "Station:");
  grid.QuickSetText(1, 11, "#5|0|0|8|3");
  grid.QuickSetText(2, 11, "#3|0|1|8|3");
  grid.QuickSetText(0, 12, "Backsight:");
  grid.QuickSetText(1, 12, "#5|0|0|8|3");
  grid.QuickSetText(0, 21, "#5|0|0|8|3");
  grid.QuickSetText(1, 21, "#7|0|1|8|4");
  grid.QuickSetText(2, 21, "#9|0|3|8|3");
  // Set by hand so that the unmodified check after the save proves that DoSave cleared the flag.
  doc->SetModifiedFlag(true);
  const std::string qbrPath = home + "/field.qbr";
  doc->SetPathName(qbrPath);
  ASSERT_TRUE(app.GetDocManager().DoSave(doc, false));
  EXPECT_FALSE(doc->IsModified());

  // Reports > File Report with that template over a RAW file.
  const std::string raw = home + "/field.raw";
  // Label 5 occurs in every group. The 61=0 group fills the Station row with ST1, 61=1 fills
  // Backsight with BS1, and each 61=3 group repeats row 21, once for P1 and once for P2.
  Spit(raw, "61=0\r\n5=ST1\r\n3=1.5\r\n50=JOB7\r\n61=1\r\n5=BS1\r\n61=3\r\n5=P1\r\n7=10.5\r\n9=100\r\n"
            "61=3\r\n5=P2\r\n7=20\r\n9=50.25\r\n");
  files.Script({FileDialogAnswer::Chosen(raw, "field.raw"), FileDialogAnswer::Chosen(qbrPath, "field.qbr")});
  ASSERT_TRUE(frame.OnCommand(CMainFrame::ID_FILE_REPORT));
  CQBDocTemplate* rpt = TemplateNamed("RPT");
  ASSERT_NE(rpt, nullptr);
  ASSERT_EQ(rpt->GetDocuments().size(), 1u);
  auto* report = dynamic_cast<CRptDocument*>(rpt->GetDocuments().front());
  ASSERT_NE(report, nullptr);
  const std::string text = report->GetReportOutput().GetText();
  for (const char* line : {"Job:        JOB7 ", "Station:    ST1            1.500 ", "Backsight:  BS1 ",
                           "P1             10.5000   100.000 ", "P2             20.0000    50.250 "}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  }
  // Header, two station lines and two data lines, spaced by their template rows.
  EXPECT_LT(text.find("Job:"), text.find("Station:"));
  EXPECT_LT(text.find("Backsight:"), text.find("P1 "));
  EXPECT_TRUE(sink.Texts().empty());

  // Convert > To UDS: three chained sequences, which open in the sequence editor.
  frame.GetMdiArea()->setActiveSubWindow(frame.GetMdiArea()->subWindowList().front());
  ASSERT_EQ(frame.GetActiveView(), view);
  // The folder is already filled in from where the template was saved, with a trailing slash.
  // Number 4 names the first file, and the next two count up from it.
  CQBRView::SetUdsPresenter([&](CUdsProgramModel& model) {
    EXPECT_EQ(model.folder, home + "/");
    model.number = "4";
    return model.Validate();
  });
  ASSERT_TRUE(frame.OnCommand(harlowe::ID_CREATE_UDS));
  struct Row {
    const char* label;
    const char* value;
  };
  // The closing 79 row links the files: 7/5 in 4.UDS leads to 5.UDS, 7/6 there leads to 6.UDS, and
  // 6.UDS ends with its own number.
  const std::vector<std::pair<std::string, std::vector<Row>>> programs = {
      {"4.UDS", {{"43", "Administration"}, {"79", "10"}, {"50", "0"}, {"79", "7/5"}}},
      {"5.UDS", {{"43", "Station estab."}, {"79", "10"}, {"2", "1"}, {"3", "1"}, {"62", "1"}, {"79", "7/6"}}},
      {"6.UDS", {{"43", "Data collection"}, {"79", "10"}, {"5", "4"}, {"7", "0"}, {"9", "0"}, {"79", "6"}}},
  };
  for (const auto& [name, rows] : programs) {
    CQBDocument* sequence = app.GetDocManager().OpenDocumentFile(home + "/" + name);
    ASSERT_NE(sequence, nullptr) << name;
    EXPECT_STREQ(sequence->GetRuntimeClassName(), "CUDSDoc");
    EXPECT_FALSE(sequence->IsModified());
    // The grid may hold more rows than the program, so this is a lower bound; the blank label
    // checked after the loop shows where the program ends.
    ASSERT_GE(sequence->m_dataSource.GetNumRows(), static_cast<long>(rows.size())) << name;
    for (size_t r = 0; r < rows.size(); ++r) {
      EXPECT_EQ(CellText(*sequence, 0, static_cast<long>(r)), rows[r].label) << name << " row " << r;
      // Column 0 holds the label and column 2 its value.
      EXPECT_EQ(CellText(*sequence, 2, static_cast<long>(r)), rows[r].value) << name << " row " << r;
    }
    EXPECT_EQ(CellText(*sequence, 0, static_cast<long>(rows.size())), "") << name;
  }
  EXPECT_TRUE(sink.Texts().empty());
  app.ExitInstance();
}

} // namespace
