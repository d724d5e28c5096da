// A document plug-in for the plug-in tests: label=value files of the extensions .tst and
// .tsx, read and written through temporary copies and the file manager.
#include <quillary.h>
#include <quillary/document.h>
#include <quillary/view.h>
#include <tollan/filemgr.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include <unistd.h>

namespace {

// Reads and writes label=value text through a grid data source, with labels in column 0 and values
// in column 2. Loading and saving both pass through a temporary file that the file manager copies,
// so the same code serves a disk path and an instrument path. The view shows the data source under
// three headings, and the exported function at the end registers the template that creates
// documents and views.
class CTestDocument : public CQBDocument {
public:
  // One list serves all documents of this class; the constructor only stores its address.
  static CQBGridCommands m_CutCopyList;
  CTestDocument() { m_pCutCopyList = &m_CutCopyList; }
  const char* GetRuntimeClassName() const override { return "CTestDocument"; }

  bool OnNewDocument() override {
    m_dataSource.Empty();
    return CQBDocument::OnNewDocument();
  }

  bool OnOpenDocument(const std::string& path) override {
    const std::string temp = CTollan::GetTempPathName("QBL");
    // The copy comes before the data source is emptied, so a failed open leaves the cells as they
    // were.
    if (temp.empty() || !CTollan::m_fileMgr || !CTollan::m_fileMgr->CopyFile(path, temp, 0)) {
      if (!temp.empty()) {
        ::unlink(temp.c_str());
      }
      return false;
    }
    std::ifstream in(temp, std::ios::binary);
    std::string line;
    long row = 0;
    m_dataSource.Empty();
    // Each line is split at its first "=": "5=1" puts "5" in column 0 and "1" in column 2, and
    // "a=b=c" keeps "b=c" as the value. A line without "=" is skipped and takes no row.
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') {
        line.pop_back();
      }
      const size_t eq = line.find('=');
      if (eq == std::string::npos) {
        continue;
      }
      Put(0, row, line.substr(0, eq));
      Put(2, row, line.substr(eq + 1));
      ++row;
    }
    ::unlink(temp.c_str());
    SetModifiedFlag(false);
    return true;
  }

  bool OnSaveDocument(const std::string& path) override {
    std::string text;
    for (long row = 0; row < m_dataSource.GetNumRows(); ++row) {
      const std::string label = Get(0, row);
      // Rows without a label are left out, among them the empty row kept for typing.
      if (!label.empty()) {
        text += label + "=" + Get(2, row) + "\r\n";
      }
    }
    const std::string temp = CTollan::GetTempPathName("QBL");
    if (temp.empty()) {
      return false;
    }
    bool ok = false;
    {
      std::ofstream out(temp, std::ios::binary);
      out << text;
      // Flushing brings write errors to light here, and the block's end closes the file before it
      // is copied.
      ok = static_cast<bool>(out.flush());
    }
    ok = ok && CTollan::m_fileMgr && CTollan::m_fileMgr->CopyFile(temp, path, 0);
    ::unlink(temp.c_str());
    if (!ok) {
      return false;
    }
    // Reached only after a successful copy: a failed save keeps the undo steps and the modified
    // flag.
    for (CQBViewBase* view : GetViews()) {
      view->GetGrid()->CleanCommandsList();
    }
    SetModifiedFlag(false);
    return true;
  }

private:
  void Put(int col, long row, const std::string& text) {
    CUGCell cell;
    cell.SetText(text);
    m_dataSource.SetCell(col, row, &cell);
  }
  std::string Get(int col, long row) {
    CUGCell cell;
    m_dataSource.GetCell(col, row, &cell);
    return cell.GetText();
  }
};

CQBGridCommands CTestDocument::m_CutCopyList;

class CTestView : public CQBView {
public:
  using CQBView::CQBView;
  const char* GetRuntimeClassName() const override { return "CTestView"; }
  void OnInitialUpdate() override {
    CQBView::OnInitialUpdate();
    CQBGridModel& grid = *GetGrid();
    grid.SetColHeader(3, "Label|Name|Value");
    // Column 1 has no place in the file; neither loading nor saving touches it.
    grid.SetColReadOnly(1);
    // One row more than the data, so there is an empty one to type in: two lines give three rows.
    grid.SetRowHeader(GetDocument()->m_dataSource.GetNumRows() + 1);
  }
};

}  // namespace

// C linkage keeps the name unmangled, so the loader can find it by its plain text.
extern "C" __attribute__((visibility("default"))) void RegisterQBDocumentTemplate(void) {
  QBResourceSet resources{{{0, "&File", {{57601, "&Open"}, {57603, "&Save"}}},
                           {0, "&Edit", {{QB_ID_EDIT_UNDO, "&Undo"}, {QB_ID_EDIT_REDO, "&Redo"}}},
                           {0, "&Window", {{57650, "&Cascade"}}}},
                          {{57603, "Save"}, {0, ""}, {QB_ID_EDIT_UNDO, "Undo"}},
                          {{QB_ID_EDIT_UNDO, "Ctrl+Z"}, {57603, "Ctrl+S"}}};
  // The factories are code of this module, so the template must be removed before the module is
  // unloaded.
  CQBTemplateList::Instance().AddDocTemplate(std::make_unique<CQBMultiDocTemplate>(
      650, "\nTest\nTest\nTest files (*.tst;*.tsx)\n.tst;.tsx\nQuenby.Test\nTest Document", std::move(resources),
      [] { return std::make_unique<CTestDocument>(); },
      [](CQBDocument* doc) { return std::make_unique<CTestView>(doc); }));
}
