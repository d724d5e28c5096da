#include <nimbrel/pts_doc.h>

#include <nimbrel/strings.h>

#include <qbparsers/are_parser.h>
#include <qbparsers/pts_parser.h>
#include <qbsettings/settings.h>

#include <platform/messages.h>

namespace {

// The format goes to the parser before every parse and every render.
void SetFormat(CQBPtsParser &parser, bool in) {
  if (const CQBSettings *settings = CQBSettings::m_settings) {
    parser.SetFormat(in ? settings->GetPtsInFormat() : settings->GetPtsOutFormat(),
                     settings->GetUndefinedElevation());
  }
}

// The most a field of a point holds.
constexpr size_t kRoom[5] = {sizeof CPtsElement::pointNumber - 1, sizeof CPtsElement::northing - 1,
                             sizeof CPtsElement::easting - 1, sizeof CPtsElement::elevation - 1,
                             sizeof CPtsElement::descriptor - 1};

std::string TooLong(int column, size_t most) {
  static constexpr const char *kNames[5] = {"point number", "northing", "easting", "elevation",
                                            "descriptor"};
  return std::string("The ") + kNames[column] + " may hold at most " + std::to_string(most) +
         " characters.";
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

bool IsCommentRow(const std::string &pointNumber) {
  return !pointNumber.empty() && pointNumber[0] == ';';
}

} // namespace nimbrel

CQBGridCommands CPTSDoc::m_CutCopyList;

CPTSDoc::CPTSDoc() : CQBFileDocument(5, m_CutCopyList) {}

bool CPTSDoc::OnOpenDocument(const std::string &path) {
  CQBPtsParser parser;
  SetFormat(parser, true);
  if (!ReadFile(path, parser, parser, nimbrel::kMsgOpenFailed, nimbrel::kMsgParsingFailed)) {
    return false;
  }
  // The comment and blank lines take rows of their own between the points, where the file
  // has them, the whole line in the point-number column.
  FillLineRows(parser, [&](long row, int i) {
    const CPtsElement e = parser.GetElement(i);
    PutText(0, row, QBFieldText(e.pointNumber));
    PutText(1, row, QBFieldText(e.northing));
    PutText(2, row, QBFieldText(e.easting));
    PutText(3, row, QBFieldText(e.elevation));
    PutText(4, row, QBFieldText(e.descriptor));
  });
  return true;
}

std::string CPTSDoc::CheckEntry(int column, long row, const std::string &text) {
  if (column < 0 || column > 4) {
    return {};
  }
  const bool othersHoldText = [&] {
    for (int c = 1; c <= 4; ++c) {
      if (c != column && !CellText(c, row).empty()) {
        return true;
      }
    }
    return false;
  }();
  if (column == 0 && nimbrel::IsCommentRow(text) && othersHoldText) {
    return nimbrel::kMsgSemicolonNumber;
  }
  if (column > 0 && !text.empty() && nimbrel::IsCommentRow(CellText(0, row))) {
    return nimbrel::kMsgSemicolonNumber;
  }
  // The most a field holds, or the points output format's width when that is less.
  static constexpr char kLetters[5] = {'P', 'N', 'E', 'Z', 'D'};
  if (column == 0 && nimbrel::IsCommentRow(text)) {
    return {};
  }
  CQBPtsParser parser;
  SetFormat(parser, false);
  size_t most = kRoom[column];
  const int width = parser.FieldWidth(kLetters[column]);
  if (width > 0 && static_cast<size_t>(width) < most) {
    most = static_cast<size_t>(width);
  }
  if (text.size() > most) {
    return TooLong(column, most);
  }
  return {};
}

bool CPTSDoc::OnSaveDocument(const std::string &path) {
  CQBPtsParser parser;
  StartRender(parser);
  // Blank rows are blank lines of the file, but those after the last point or comment that
  // the file did not have.
  const std::vector<const CQBLineForm *> forms = FormsForSave(
      [this](long row) { return nimbrel::IsCommentRow(CellText(0, row)) || IsBlankRow(row); });
  for (long row = 0; row < static_cast<long>(forms.size()); ++row) {
    const std::string number = CellText(0, row);
    const size_t next = static_cast<size_t>(parser.NumElements());
    if (nimbrel::IsCommentRow(number)) {
      // A point whose number starts with ";" would read back as a comment and lose its
      // coordinates: nothing is written.
      for (int c = 1; c <= 4; ++c) {
        if (!CellText(c, row).empty()) {
          QBTellWarning(nimbrel::kMsgSemicolonNumber);
          return false;
        }
      }
      parser.AddSideLine(next, number, EndOf(forms[row]));
      continue;
    }
    if (IsBlankRow(row)) {
      parser.AddSideLine(next, number, EndOf(forms[row]));
      continue;
    }
    // A cell that came past the checks of typing and pasting is not cut to fit: nothing is
    // written.
    for (int c = 0; c <= 4; ++c) {
      if (CellText(c, row).size() > kRoom[c]) {
        QBTellWarning(TooLong(c, kRoom[c]));
        return false;
      }
    }
    SetNextForm(parser, next, forms[row]);
    CPtsElement e;
    QBCopyText(e.pointNumber, number);
    QBCopyText(e.northing, CellText(1, row));
    QBCopyText(e.easting, CellText(2, row));
    QBCopyText(e.elevation, CellText(3, row));
    QBCopyText(e.descriptor, CellText(4, row));
    // A row without an elevation or both plan coordinates is no full point, but it is what
    // the file or the user gave: it is written as it stands, never dropped.
    parser.AddElement(e);
  }
  SetFormat(parser, false);
  parser.KeepFieldTexts(true);
  return SaveFile(parser, path, nimbrel::kMsgSaveFailed);
}

bool CPTSDoc::ConvertToArea(const std::string &path) {
  CQBAreParser parser;
  StartConversion(parser);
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
  if (!WriteFile(parser, path, nimbrel::kMsgConvertFailed)) {
    return false;
  }
  platform::ShowMessage(path + nimbrel::kConversionSucceeded, platform::MessageButtons::Ok,
                        platform::MessageIcon::Information);
  return true;
}
