#include <nimbrel/pts_doc.h>

#include <nimbrel/strings.h>

#include <qbparsers/are_parser.h>
#include <qbparsers/pts_parser.h>
#include <qbsettings/settings.h>
#include <quillary/docfiles.h>
#include <quillary/viewbase.h>

#include <platform/messages.h>

#include <cstring>

namespace {

void Tell(const char *text) {
  platform::ShowMessage(text, platform::MessageButtons::Ok, platform::MessageIcon::Warning);
}

// The format goes to the parser before every parse and every render.
void SetFormat(CQBPtsParser &parser, bool in) {
  if (const CQBSettings *settings = CQBSettings::m_settings) {
    parser.SetFormat(in ? settings->GetPtsInFormat() : settings->GetPtsOutFormat(),
                     settings->GetUndefinedElevation());
  }
}

template <size_t N> std::string FieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

} // namespace

namespace nimbrel {

std::string ProposedAreaPath(const std::string &path) {
  const size_t dot = path.rfind('.');
  if (dot != std::string::npos && path.size() - dot - 1 == 3) {
    return path.substr(0, dot) + ".are";
  }
  return path;
}

bool IsCommentRow(const std::string &pointNumber) { return !pointNumber.empty() && pointNumber[0] == ';'; }

} // namespace nimbrel

CQBGridCommands CPTSDoc::m_CutCopyList;

CPTSDoc::CPTSDoc() { m_pCutCopyList = &m_CutCopyList; }

std::string CPTSDoc::CellText(int column, long row) {
  CUGCell cell;
  m_dataSource.GetCell(column, row, &cell);
  return cell.GetText();
}

void CPTSDoc::PutText(int column, long row, const std::string &text) {
  CUGCell cell;
  cell.SetText(text);
  m_dataSource.SetCell(column, row, &cell);
}

bool CPTSDoc::OnNewDocument() { return CQBDocument::OnNewDocument(); }

bool CPTSDoc::OnOpenDocument(const std::string &path) {
  if (!CQBDocument::OnOpenDocument(path)) {
    return false;
  }
  CQBPtsParser parser;
  {
    const CQBTempFile temp;
    if (!temp.Ok() || !QBCopyFile(path, temp.Path())) {
      Tell(nimbrel::kMsgOpenFailed);
      return false;
    }
    SetFormat(parser, true);
    if (!parser.ParseFile(temp.Path().c_str())) {
      Tell(nimbrel::kMsgParsingFailed);
      return false;
    }
  }
  m_dataSource.Empty();
  m_lineEnd = parser.GetLineEnd();
  // The comment lines take rows of their own between the points, where the file has them.
  const auto &comments = parser.GetComments();
  size_t comment = 0;
  long row = 0;
  const auto putComments = [&](size_t before) {
    for (; comment < comments.size() && comments[comment].first <= before; ++comment) {
      PutText(0, row++, ";" + comments[comment].second);
    }
  };
  const int n = parser.NumElements();
  for (int i = 0; i < n; ++i) {
    putComments(static_cast<size_t>(i));
    const CPtsElement e = parser.GetElement(i);
    PutText(0, row, FieldText(e.pointNumber));
    PutText(1, row, FieldText(e.northing));
    PutText(2, row, FieldText(e.easting));
    PutText(3, row, FieldText(e.elevation));
    PutText(4, row, FieldText(e.descriptor));
    ++row;
  }
  putComments(static_cast<size_t>(n));
  return true;
}

bool CPTSDoc::OnSaveDocument(const std::string &path) {
  CQBPtsParser parser;
  const long rows = m_dataSource.GetNumRows();
  for (long row = 0; row < rows; ++row) {
    const std::string number = CellText(0, row);
    if (nimbrel::IsCommentRow(number)) {
      parser.AddComment(number.substr(1));
      continue;
    }
    CPtsElement e;
    QBCopyText(e.pointNumber, number);
    QBCopyText(e.northing, CellText(1, row));
    QBCopyText(e.easting, CellText(2, row));
    QBCopyText(e.elevation, CellText(3, row));
    QBCopyText(e.descriptor, CellText(4, row));
    // A point needs an elevation, or both plan coordinates.
    if (e.elevation[0] != '\0' || (e.easting[0] != '\0' && e.northing[0] != '\0')) {
      parser.AddElement(e);
    }
  }
  SetFormat(parser, false);
  parser.SetLineEnd(m_lineEnd);
  {
    const CQBTempFile temp;
    if (!temp.Ok() || !parser.RenderFile(temp.Path().c_str()) || !QBCopyFile(temp.Path(), path)) {
      Tell(nimbrel::kMsgSaveFailed);
      return false;
    }
  }
  if (!GetViews().empty() && GetViews().front()->GetGrid()) {
    GetViews().front()->GetGrid()->CleanCommandsList();
  }
  SetModifiedFlag(false);
  return true;
}

bool CPTSDoc::ConvertToArea(const std::string &path) {
  CQBAreParser parser;
  const long rows = m_dataSource.GetNumRows();
  const auto add = [&parser](int label, const std::string &text) {
    CAreElement e;
    e.kind = QB_KIND_LABEL;
    e.label = label;
    QBCopyText(e.text, text);
    parser.AddElement(e);
  };
  for (long row = 0; row < rows; ++row) {
    const std::string number = CellText(0, row);
    if (number.empty() || nimbrel::IsCommentRow(number)) {
      continue;
    }
    const std::string northing = CellText(1, row);
    const std::string elevation = CellText(3, row);
    add(5, number);
    add(4, CellText(4, row));
    if (!northing.empty()) {
      add(37, northing);
      add(38, CellText(2, row));
    }
    if (!elevation.empty()) {
      add(39, elevation);
    }
  }
  {
    const CQBTempFile temp;
    if (!temp.Ok() || !parser.RenderFile(temp.Path().c_str()) || !QBCopyFile(temp.Path(), path)) {
      Tell(nimbrel::kMsgConvertFailed);
      return false;
    }
  }
  platform::ShowMessage(path + nimbrel::kConversionSucceeded, platform::MessageButtons::Ok,
                        platform::MessageIcon::Information);
  return true;
}
