#include <brackley/uds_doc.h>

#include <brackley/strings.h>
#include <brackley/uds_types.h>

#include <qbparsers/uds_parser.h>
#include <qbsettings/settings.h>
#include <quillary/docfiles.h>
#include <quillary/viewbase.h>
#include <tollan/filemgr.h>

#include <platform/messages.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

std::string LabelText(int label) {
  return CQBSettings::m_settings ? CQBSettings::m_settings->LabelTextOf(label, 1) : std::string();
}

void Tell(const std::string &text) {
  platform::ShowMessage(text, platform::MessageButtons::Ok, platform::MessageIcon::Warning);
}

} // namespace

CQBGridCommands CUDSDoc::m_CutCopyList;

CUDSDoc::CUDSDoc() { m_pCutCopyList = &m_CutCopyList; }

std::string CUDSDoc::CellText(int column, long row) {
  CUGCell cell;
  m_dataSource.GetCell(column, row, &cell);
  return cell.GetText();
}

void CUDSDoc::PutText(int column, long row, const std::string &text) {
  CUGCell cell;
  cell.SetText(text);
  m_dataSource.SetCell(column, row, &cell);
}

bool CUDSDoc::OnNewDocument() {
  if (!CQBDocument::OnNewDocument()) {
    return false;
  }
  PutText(0, 0, std::to_string(brackley::kNameLabel));
  PutText(2, 0, brackley::kNewName);
  PutText(1, 0, LabelText(brackley::kNameLabel));
  if (CQBSettings::m_settings && CQBSettings::m_settings->GetUDSFileInitFlag() != 0) {
    PutText(0, 1, std::to_string(brackley::kLogonLabel));
    PutText(2, 1, brackley::kLogonType);
    PutText(1, 1, LabelText(brackley::kLogonLabel));
  }
  return true;
}

bool CUDSDoc::OnOpenDocument(const std::string &path) {
  if (!CQBDocument::OnOpenDocument(path)) {
    return false;
  }
  CQBUdsParser parser;
  {
    const CQBTempFile temp;
    if (!temp.Ok() || !QBCopyFile(path, temp.Path()) || !parser.ParseFile(temp.Path().c_str())) {
      Tell(brackley::kMsgOpenFailed);
      return false;
    }
  }
  m_dataSource.Empty();
  m_layout.CopyLayout(parser);
  const int n = parser.NumElements();
  // A blank line of the file is a row of its own, its text in the value column.
  std::vector<long> rowOf;
  long next = 0;
  QBForEachLine(
      parser, static_cast<size_t>(n), [&](const std::string &line) { PutText(2, next++, line); },
      [&](size_t) { rowOf.push_back(next++); });
  for (int i = 0; i < n; ++i) {
    const CUdsElement e = parser.GetElement(i);
    if (e.kind & QB_KIND_LABEL) {
      PutText(0, rowOf[static_cast<size_t>(i)], std::to_string(e.label));
    }
  }
  for (int i = 0; i < n; ++i) {
    const CUdsElement e = parser.GetElement(i);
    const long row = rowOf[static_cast<size_t>(i)];
    PutText(2, row, std::string(e.text, strnlen(e.text, sizeof e.text)));
    // A comment is marked in the label-text column, so that saving writes it back.
    PutText(1, row, (e.kind & QB_KIND_LABEL) ? LabelText(e.label) : brackley::kCommentText);
  }
  if (CTollan::IsInstrumentPath(path)) {
    SetModifiedFlag(true);
  }
  return true;
}

bool CUDSDoc::IsBlankRow(long row) {
  return QBIsBlankText(CellText(0, row)) && QBIsBlankText(CellText(1, row)) &&
         QBIsBlankText(CellText(2, row));
}

bool CUDSDoc::OnSaveDocument(const std::string &path) {
  CQBUdsParser parser;
  parser.CopyLayout(m_layout);
  parser.ClearSideLines();
  const long rows =
      QBRowsToWrite(m_dataSource.GetNumRows(), [this](long row) { return IsBlankRow(row); });
  for (long row = 0; row < rows; ++row) {
    CUdsElement e;
    const std::string text = CellText(2, row);
    if (IsBlankRow(row)) {
      parser.AddSideLine(static_cast<size_t>(parser.NumElements()), text);
      continue;
    }
    if (CellText(1, row) == brackley::kCommentText) {
      e.kind = QB_KIND_COMMENT;
      e.label = -1;
    } else {
      const std::optional<long> label = QBCellNumber(CellText(0, row));
      if (!label) {
        continue;
      }
      e.kind = QB_KIND_LABEL;
      e.label =
          *label < INT_MIN ? INT_MIN : (*label > INT_MAX ? INT_MAX : static_cast<int>(*label));
      if (!brackley::IsValidLabelType(row, e.label, text)) {
        char message[160];
        std::snprintf(message, sizeof message, brackley::kMsgLineIncorrect,
                      static_cast<int>(row + 1));
        Tell(message);
        return false;
      }
    }
    QBCopyText(e.text, text);
    parser.AddElement(e);
  }
  {
    const CQBTempFile temp;
    if (!temp.Ok() || !parser.RenderFile(temp.Path().c_str()) || !QBCopyFile(temp.Path(), path)) {
      Tell(brackley::kMsgSaveFailed);
      return false;
    }
  }
  if (!GetViews().empty() && GetViews().front()->GetGrid()) {
    GetViews().front()->GetGrid()->CleanCommandsList();
  }
  SetModifiedFlag(false);
  return true;
}
