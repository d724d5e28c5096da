#include <cattrin/lbl_doc.h>

#include <cattrin/strings.h>

#include <qbparsers/lbl_parser.h>
#include <quillary/docfiles.h>
#include <quillary/viewbase.h>

#include <platform/messages.h>

#include <climits>
#include <cstring>

namespace {

void Tell(const char *text) {
  platform::ShowMessage(text, platform::MessageButtons::Ok, platform::MessageIcon::Warning);
}

template <size_t N> std::string FieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

} // namespace

CQBGridCommands CLBLDoc::m_CutCopyList;

CLBLDoc::CLBLDoc() { m_pCutCopyList = &m_CutCopyList; }

std::string CLBLDoc::CellText(int column, long row) {
  CUGCell cell;
  m_dataSource.GetCell(column, row, &cell);
  return cell.GetText();
}

void CLBLDoc::PutText(int column, long row, const std::string &text) {
  CUGCell cell;
  cell.SetText(text);
  m_dataSource.SetCell(column, row, &cell);
}

bool CLBLDoc::OnNewDocument() { return CQBDocument::OnNewDocument(); }

bool CLBLDoc::OnOpenDocument(const std::string &path) {
  if (!CQBDocument::OnOpenDocument(path)) {
    return false;
  }
  CQBLblParser parser;
  {
    const CQBTempFile temp;
    if (!temp.Ok() || !QBCopyFile(path, temp.Path()) || !parser.ParseFile(temp.Path().c_str())) {
      Tell(cattrin::kMsgOpenFailed);
      return false;
    }
  }
  m_dataSource.Empty();
  m_layout.CopyLayout(parser);
  // A comment or blank line of the file is a row of its own, the whole line in the label
  // column.
  long row = 0;
  QBForEachLine(
      parser, static_cast<size_t>(parser.NumElements()),
      [&](const std::string &line) { PutText(0, row++, line); },
      [&](size_t i) {
        const CLblElement e = parser.GetElement(static_cast<int>(i));
        PutText(0, row, std::to_string(e.label));
        if (e.mask & QB_LBL_NAME) {
          PutText(1, row, FieldText(e.name));
        }
        if (e.mask & QB_LBL_DESCRIPTION) {
          PutText(2, row, FieldText(e.description));
        }
        ++row;
      });
  return true;
}

bool CLBLDoc::OnSaveDocument(const std::string &path) {
  CQBLblParser parser;
  parser.CopyLayout(m_layout);
  parser.ClearSideLines();
  const auto blankRow = [this](long row) {
    return QBIsBlankText(CellText(0, row)) && QBIsBlankText(CellText(1, row)) &&
           QBIsBlankText(CellText(2, row));
  };
  const long rows = QBRowsToWrite(m_dataSource.GetNumRows(), blankRow);
  for (long row = 0; row < rows; ++row) {
    const std::string number = CellText(0, row);
    if (blankRow(row) || (!number.empty() && number[0] == ';')) {
      parser.AddSideLine(static_cast<size_t>(parser.NumElements()), number);
      continue;
    }
    if (number.empty()) {
      continue;
    }
    const long label = QBCellNumber(number).value_or(0);
    CLblElement e;
    // The fields up to the last one that holds something.
    e.mask = !CellText(2, row).empty() ? QB_LBL_NAME | QB_LBL_DESCRIPTION
                                       : (!CellText(1, row).empty() ? QB_LBL_NAME : 0);
    e.label = label < INT_MIN ? INT_MIN : (label > INT_MAX ? INT_MAX : static_cast<int>(label));
    QBCopyText(e.name, CellText(1, row));
    QBCopyText(e.description, CellText(2, row));
    parser.AddElement(e);
  }
  {
    const CQBTempFile temp;
    if (!temp.Ok() || !parser.RenderFile(temp.Path().c_str()) || !QBCopyFile(temp.Path(), path)) {
      Tell(cattrin::kMsgSaveFailed);
      return false;
    }
  }
  if (!GetViews().empty() && GetViews().front()->GetGrid()) {
    GetViews().front()->GetGrid()->CleanCommandsList();
  }
  SetModifiedFlag(false);
  return true;
}
