#include <cattrin/lbl_doc.h>

#include <cattrin/strings.h>

#include <qbparsers/lbl_parser.h>

CQBGridCommands CLBLDoc::m_CutCopyList;

CLBLDoc::CLBLDoc() : CQBFileDocument(3, m_CutCopyList) {}

bool CLBLDoc::OnOpenDocument(const std::string &path) {
  CQBLblParser parser;
  if (!ReadFile(path, parser, cattrin::kMsgOpenFailed)) {
    return false;
  }
  // A comment or blank line of the file is a row of its own, the whole line in the label
  // column.
  FillLineRows(parser, [&](long row, int i) {
    const CLblElement e = parser.GetElement(i);
    PutText(0, row, std::to_string(e.label));
    if (e.mask & QB_LBL_NAME) {
      PutText(1, row, QBFieldText(e.name));
    }
    if (e.mask & QB_LBL_DESCRIPTION) {
      PutText(2, row, QBFieldText(e.description));
    }
  });
  return true;
}

bool CLBLDoc::OnSaveDocument(const std::string &path) {
  CQBLblParser parser;
  RenderLineRows(parser, [&](long row, const std::string &number) {
    if (number.empty()) {
      return;
    }
    CLblElement e;
    // The fields up to the last one that holds something.
    e.mask = !CellText(2, row).empty() ? QB_LBL_NAME | QB_LBL_DESCRIPTION
                                       : (!CellText(1, row).empty() ? QB_LBL_NAME : 0);
    e.label = QBCellInt(number).value_or(0);
    QBCopyText(e.name, CellText(1, row));
    QBCopyText(e.description, CellText(2, row));
    parser.AddElement(e);
  });
  return SaveFile(parser, path, cattrin::kMsgSaveFailed);
}
