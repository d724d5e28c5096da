#include <yarrick/are_doc.h>

#include <yarrick/strings.h>

#include <qbparsers/are_parser.h>
#include <qbparsers/pts_parser.h>
#include <qbsettings/settings.h>
#include <quillary/docfiles.h>
#include <quillary/viewbase.h>
#include <tollan/filemgr.h>

#include <platform/file_dialogs.h>
#include <platform/files.h>
#include <platform/messages.h>

#include <climits>
#include <cstring>
#include <vector>

namespace {

std::string LabelText(int label) {
  return CQBSettings::m_settings ? CQBSettings::m_settings->LabelTextOf(label, 1) : std::string();
}

void Tell(const char *text) {
  platform::ShowMessage(text, platform::MessageButtons::Ok, platform::MessageIcon::Warning);
}

} // namespace

namespace yarrick {

std::string ProposedPointsPath(const std::string &path) {
  if (path.size() > 4 && path[path.size() - 4] == '.') {
    return path.substr(0, path.size() - 4) + ".pts";
  }
  return path;
}

} // namespace yarrick

CQBGridCommands CAREDoc::m_CutCopyList;

CAREDoc::CAREDoc() { m_pCutCopyList = &m_CutCopyList; }

std::string CAREDoc::CellText(int column, long row) {
  CUGCell cell;
  m_dataSource.GetCell(column, row, &cell);
  return cell.GetText();
}

void CAREDoc::PutText(int column, long row, const std::string &text) {
  CUGCell cell;
  cell.SetText(text);
  m_dataSource.SetCell(column, row, &cell);
}

bool CAREDoc::OnNewDocument() { return CQBDocument::OnNewDocument(); }

bool CAREDoc::OnOpenDocument(const std::string &path) {
  if (!CQBDocument::OnOpenDocument(path)) {
    return false;
  }
  CQBAreParser parser;
  {
    const CQBTempFile temp;
    if (!temp.Ok() || !QBCopyFile(path, temp.Path())) {
      Tell(yarrick::kMsgOpenFailed);
      return false;
    }
    if (!parser.ParseFile(temp.Path().c_str())) {
      Tell(yarrick::kMsgOpenFailed);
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
    const CAreElement e = parser.GetElement(i);
    if (e.kind & QB_KIND_LABEL) {
      PutText(0, rowOf[static_cast<size_t>(i)], std::to_string(e.label));
    }
  }
  for (int i = 0; i < n; ++i) {
    const CAreElement e = parser.GetElement(i);
    const long row = rowOf[static_cast<size_t>(i)];
    PutText(2, row, std::string(e.text, strnlen(e.text, sizeof e.text)));
    // A comment is marked in the label-text column, so that saving writes it back.
    PutText(1, row, (e.kind & QB_KIND_LABEL) ? LabelText(e.label) : yarrick::kCommentText);
  }
  if (CTollan::IsInstrumentPath(path)) {
    SetModifiedFlag(true);
  }
  return true;
}

bool CAREDoc::IsBlankRow(long row) {
  return QBIsBlankText(CellText(0, row)) && QBIsBlankText(CellText(1, row)) &&
         QBIsBlankText(CellText(2, row));
}

bool CAREDoc::OnSaveDocument(const std::string &path) {
  CQBAreParser parser;
  parser.CopyLayout(m_layout);
  parser.ClearSideLines();
  const long rows =
      QBRowsToWrite(m_dataSource.GetNumRows(), [this](long row) { return IsBlankRow(row); });
  for (long row = 0; row < rows; ++row) {
    CAreElement e;
    if (IsBlankRow(row)) {
      parser.AddSideLine(static_cast<size_t>(parser.NumElements()), CellText(2, row));
      continue;
    }
    if (CellText(1, row) == yarrick::kCommentText) {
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
    }
    QBCopyText(e.text, CellText(2, row));
    parser.AddElement(e);
  }
  {
    const CQBTempFile temp;
    if (!temp.Ok() || !parser.RenderFile(temp.Path().c_str()) || !QBCopyFile(temp.Path(), path)) {
      Tell(yarrick::kMsgSaveFailed);
      return false;
    }
  }
  if (!GetViews().empty() && GetViews().front()->GetGrid()) {
    GetViews().front()->GetGrid()->CleanCommandsList();
  }
  SetModifiedFlag(false);
  return true;
}

void CAREDoc::OnConvertToPoints() {
  const std::string proposed = yarrick::ProposedPointsPath(GetPathName());
  platform::FileDialogRequest request;
  request.kind = platform::FileDialogKind::Save;
  request.filterText = "Points (*.pts)";
  request.filterPattern = "*.pts";
  request.defaultExtension = "pts";
  request.flags = platform::kHideReadOnly | platform::kOverwritePrompt;
  if (!proposed.empty() && !CTollan::IsInstrumentPath(proposed)) {
    request.initialFolder = platform::FolderOf(proposed);
  }
  const platform::FileDialogAnswer answer = platform::AskFileName(request);
  if (!answer.chosen) {
    return;
  }
  ConvertToPoints(answer.path);
}

bool CAREDoc::ConvertToPoints(const std::string &path) {
  CQBPtsParser parser;
  CPtsElement point;
  bool started = false;
  const long rows = m_dataSource.GetNumRows();
  for (long row = 0; row < rows; ++row) {
    const std::optional<long> label = QBCellNumber(CellText(0, row));
    if (!label) {
      continue;
    }
    const std::string text = CellText(2, row);
    switch (*label) {
    case 2:
    case 5:
    case 62:
      if (started) {
        parser.AddElement(point);
        point.ClearAll();
      }
      started = true;
      QBCopyText(point.pointNumber, text);
      break;
    case 4:
      QBCopyText(point.descriptor, text);
      break;
    case 37:
      QBCopyText(point.northing, text);
      break;
    case 38:
      QBCopyText(point.easting, text);
      break;
    case 39:
      QBCopyText(point.elevation, text);
      break;
    default:
      break;
    }
  }
  if (point.pointNumber[0] != '\0') {
    parser.AddElement(point);
  }
  if (CQBSettings::m_settings) {
    parser.SetFormat(CQBSettings::m_settings->GetPtsOutFormat(),
                     CQBSettings::m_settings->GetUndefinedElevation());
  }
  {
    const CQBTempFile temp;
    if (!temp.Ok() || !parser.RenderFile(temp.Path().c_str()) || !QBCopyFile(temp.Path(), path)) {
      Tell(yarrick::kMsgSaveFailed);
      return false;
    }
  }
  platform::ShowMessage(path + yarrick::kConversionSucceeded, platform::MessageButtons::Ok,
                        platform::MessageIcon::Information);
  return true;
}
