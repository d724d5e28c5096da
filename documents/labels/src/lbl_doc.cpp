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
  const int n = parser.NumElements();
  for (int i = 0; i < n; ++i) {
    PutText(0, i, std::to_string(parser.GetElement(i).label));
  }
  for (int i = 0; i < n; ++i) {
    const CLblElement e = parser.GetElement(i);
    if (e.mask & QB_LBL_NAME) {
      PutText(1, i, FieldText(e.name));
    }
    if (e.mask & QB_LBL_DESCRIPTION) {
      PutText(2, i, FieldText(e.description));
    }
  }
  return true;
}

bool CLBLDoc::OnSaveDocument(const std::string &path) {
  CQBLblParser parser;
  const long rows = m_dataSource.GetNumRows();
  for (long row = 0; row < rows; ++row) {
    const std::string number = CellText(0, row);
    if (number.empty()) {
      continue;
    }
    const long label = QBCellNumber(number).value_or(0);
    CLblElement e;
    e.mask = QB_LBL_NAME | QB_LBL_DESCRIPTION;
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
