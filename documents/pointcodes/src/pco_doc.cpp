#include <olwen/pco_doc.h>

#include <olwen/strings.h>

#include <qbparsers/pco_parser.h>
#include <quillary/docfiles.h>
#include <quillary/viewbase.h>
#include <tollan/filemgr.h>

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

CQBGridCommands CVelPCodeDoc::m_CutCopyList;

CVelPCodeDoc::CVelPCodeDoc() { m_pCutCopyList = &m_CutCopyList; }

CVelPCodeDoc::~CVelPCodeDoc() = default;

std::string CVelPCodeDoc::CellText(int column, long row) {
  CUGCell cell;
  m_dataSource.GetCell(column, row, &cell);
  return cell.GetText();
}

void CVelPCodeDoc::PutText(int column, long row, const std::string &text) {
  CUGCell cell;
  cell.SetText(text);
  m_dataSource.SetCell(column, row, &cell);
}

bool CVelPCodeDoc::OnNewDocument() { return true; }

bool CVelPCodeDoc::OnOpenDocument(const std::string &path) {
  if (!CQBDocument::OnOpenDocument(path)) {
    return false;
  }
  CQBPcoParser parser;
  {
    const CQBTempFile temp;
    if (!temp.Ok() || !QBCopyFile(path, temp.Path()) || !parser.ParseFile(temp.Path().c_str())) {
      Tell(olwen::kMsgOpenFailed);
      return false;
    }
  }
  m_dataSource.Empty();
  const int n = parser.NumElements();
  for (int i = 0; i < n; ++i) {
    PutText(0, i, std::to_string(parser.GetElement(i).number));
  }
  for (int i = 0; i < n; ++i) {
    const CPcoElement e = parser.GetElement(i);
    PutText(1, i, FieldText(e.abbreviation));
    PutText(2, i, FieldText(e.description));
    PutText(3, i, FieldText(e.extension));
  }
  if (CTollan::IsInstrumentPath(path)) {
    SetModifiedFlag(true);
  }
  return true;
}

bool CVelPCodeDoc::OnSaveDocument(const std::string &path) {
  CQBPcoParser parser;
  const long rows = m_dataSource.GetNumRows();
  for (long row = 0; row < rows; ++row) {
    const std::optional<long> number = QBCellNumber(CellText(0, row));
    if (!number) {
      continue;
    }
    CPcoElement e;
    e.mask = QB_PCO_NUMBER | QB_PCO_ABBREVIATION | QB_PCO_DESCRIPTION | QB_PCO_EXTENSION;
    e.number =
        *number < INT_MIN ? INT_MIN : (*number > INT_MAX ? INT_MAX : static_cast<int>(*number));
    QBCopyText(e.abbreviation, CellText(1, row));
    QBCopyText(e.description, CellText(2, row));
    QBCopyText(e.extension, CellText(3, row));
    parser.AddElement(e);
  }
  {
    const CQBTempFile temp;
    if (!temp.Ok() || !parser.RenderFile(temp.Path().c_str()) || !QBCopyFile(temp.Path(), path)) {
      Tell(olwen::kMsgSaveFailed);
      return false;
    }
  }
  if (!GetViews().empty() && GetViews().front()->GetGrid()) {
    GetViews().front()->GetGrid()->CleanCommandsList();
  }
  SetModifiedFlag(false);
  return true;
}
