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
  m_layout.CopyLayout(parser);
  // A comment or blank line of the file is a row of its own, the whole line in the number
  // column.
  long row = 0;
  QBForEachLine(
      parser, static_cast<size_t>(parser.NumElements()),
      [&](const std::string &line) { PutText(0, row++, line); },
      [&](size_t i) {
        const CPcoElement e = parser.GetElement(static_cast<int>(i));
        PutText(0, row, std::to_string(e.number));
        PutText(1, row, FieldText(e.abbreviation));
        PutText(2, row, FieldText(e.description));
        PutText(3, row, FieldText(e.extension));
        ++row;
      });
  if (CTollan::IsInstrumentPath(path)) {
    SetModifiedFlag(true);
  }
  return true;
}

bool CVelPCodeDoc::OnSaveDocument(const std::string &path) {
  CQBPcoParser parser;
  parser.CopyLayout(m_layout);
  parser.ClearSideLines();
  const auto blankRow = [this](long row) {
    for (int c = 0; c < 4; ++c) {
      if (!QBIsBlankText(CellText(c, row))) {
        return false;
      }
    }
    return true;
  };
  const long rows = QBRowsToWrite(m_dataSource.GetNumRows(), blankRow);
  for (long row = 0; row < rows; ++row) {
    const std::string first = CellText(0, row);
    if (blankRow(row) || (!first.empty() && first[0] == ';')) {
      parser.AddSideLine(static_cast<size_t>(parser.NumElements()), first);
      continue;
    }
    const std::optional<long> number = QBCellNumber(first);
    if (!number) {
      continue;
    }
    CPcoElement e;
    e.number =
        *number < INT_MIN ? INT_MIN : (*number > INT_MAX ? INT_MAX : static_cast<int>(*number));
    QBCopyText(e.abbreviation, CellText(1, row));
    QBCopyText(e.description, CellText(2, row));
    QBCopyText(e.extension, CellText(3, row));
    // The fields up to the last one that holds something, as an instrument writes them.
    e.mask = QB_PCO_NUMBER;
    const int bits[3] = {QB_PCO_ABBREVIATION, QB_PCO_DESCRIPTION, QB_PCO_EXTENSION};
    for (int c = 3; c >= 1; --c) {
      if (!CellText(c, row).empty()) {
        for (int k = 0; k < c; ++k) {
          e.mask |= bits[k];
        }
        break;
      }
    }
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
