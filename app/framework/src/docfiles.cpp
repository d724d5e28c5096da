/*
 * Carries grid documents between files and the data source, and holds the helpers for messages,
 * number entry and label text. Opening copies the source to a temporary file, parses that copy,
 * and then leaves an empty data source with the encoding and layout set, for the caller to fill
 * with rows. Once the rows are in, the form of each line read is remembered, and saving matches
 * the current rows to those forms so that untouched lines can be written as they were. Saving
 * renders to a temporary file first and copies it to the destination, so a failed render never
 * reaches the user's file.
 */
#include <quillary/docfiles.h>

#include <quillary/gridmodel.h>
#include <quillary/viewbase.h>

#include <platform/file_dialogs.h>
#include <platform/files.h>
#include <platform/messages.h>
#include <qbsettings/settings.h>
#include <tollan/filemgr.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>

#include <utility>

#include <unistd.h>

CQBTempFile::CQBTempFile() : m_path(CTollan::GetTempPathName("QBL")) {}

// Deletes the file on whichever path the scope is left, unless Release() has emptied the path.
CQBTempFile::~CQBTempFile() {
  if (!m_path.empty()) {
    ::unlink(m_path.c_str());
  }
}

// Hands the file over to the caller, who must delete it from then on; the destructor finds an
// empty path and does nothing.
std::string CQBTempFile::Release() { return std::exchange(m_path, std::string()); }

// Without a file manager the copy counts as failed, as does any result other than 1.
bool QBCopyFile(const std::string& source, const std::string& destination) {
  return CTollan::m_fileMgr && CTollan::m_fileMgr->CopyFile(source, destination, 1, 1) == 1;
}

CQBFileDocument::CQBFileDocument(int columns, CQBGridCommands& cutCopyList) : m_columns(columns) {
  m_pCutCopyList = &cutCopyList;
}

std::string CQBFileDocument::CellText(int column, long row) {
  CUGCell cell;
  m_dataSource.GetCell(column, row, &cell);
  return cell.GetText();
}

void CQBFileDocument::PutText(int column, long row, const std::string& text) {
  CUGCell cell;
  cell.SetText(text);
  m_dataSource.SetCell(column, row, &cell);
}

bool CQBFileDocument::IsBlankRow(long row) {
  for (int column = 0; column < m_columns; ++column) {
    if (!QBIsBlankText(CellText(column, row))) {
      return false;
    }
  }
  return true;
}

long CQBFileDocument::RowsToWrite() {
  return QBRowsToWrite(m_dataSource.GetNumRows(), [this](long row) { return IsBlankRow(row); });
}

// Returns false after telling the user why, except where the base class refuses or the file
// manager has already told. The base call comes first and clears the document, so a failed open
// does not bring back earlier contents. If kept is given, a successful parse passes the temporary
// file to the caller, who must delete it; on failure kept is not touched.
bool CQBFileDocument::ReadFile(const std::string& path, CQBParser& parser, const CQBTextLayout& layout,
                               const char* copyFailed, const char* parseFailed, std::string* kept) {
  if (!CQBDocument::OnOpenDocument(path)) {
    return false;
  }
  {
    CQBTempFile temp;
    if (!temp.Ok()) {
      QBTellOpenFailed(copyFailed, path, "no temporary file could be made");
      return false;
    }
    if (!QBCopyFile(path, temp.Path())) {
      // An instrument that has said why its transfer failed is not contradicted.
      if (!CTollan::m_fileMgr || !CTollan::m_fileMgr->WasCopyFailureTold()) {
        QBTellOpenFailed(copyFailed, path,
                         CTollan::m_fileMgr ? CTollan::m_fileMgr->GetCopyError() : std::string());
      }
      return false;
    }
    if (!parser.ParseFile(temp.Path().c_str())) {
      QBTellOpenFailed(parseFailed, path, QBParseError(parser, temp.Path(), path));
      return false;
    }
    if (kept) {
      *kept = temp.Release();
    }
  }
  // The layout is read only now, after ParseFile, so it may be one that the parser fills while
  // parsing. The encoding is set while the data source is empty, before the caller puts in rows.
  m_dataSource.Empty();
  m_dataSource.SetTextEncoding(QBTextEncodingOf(layout));
  m_layout.CopyLayout(layout);
  return true;
}

// Call this after ReadFile, since opening clears the modified flag. Data that came from an
// instrument then counts as unsaved, and closing asks about it.
void CQBFileDocument::MarkInstrumentModified(const std::string& path) {
  if (CTollan::IsInstrumentPath(path)) {
    SetModifiedFlag(true);
  }
}

QBTextEncoding QBTextEncodingOf(const CQBTextLayout &layout) {
  return layout.GetByteOrderMark() ? QBTextEncoding::Utf8 : QBTextEncoding::Cp1252;
}

// Takes over the layout of the file as read but drops its side lines and element forms. These
// belong to the old rows; the caller adds the ones for the rows being written.
void CQBFileDocument::StartRender(CQBTextLayout& layout) const {
  layout.CopyLayout(m_layout);
  layout.ClearSideLines();
  layout.ClearElementForms();
}

std::vector<std::string> CQBFileDocument::RowCells(long row) {
  std::vector<std::string> cells;
  for (int column = 0; column < m_columns; ++column) {
    cells.push_back(CellText(column, row));
  }
  return cells;
}

// The rows must already be in the data source, in the order of the lines: the line being visited
// gets the row number equal to the count of forms stored so far. Side lines and elements share
// that numbering, while sideLine counts the side lines alone to find their line ends.
void CQBFileDocument::KeepRowForms(const CQBTextLayout& layout, size_t count) {
  m_rowForms.clear();
  size_t sideLine = 0;
  QBForEachLine(
      layout, count,
      [&](const std::string& text) {
        const long row = static_cast<long>(m_rowForms.size());
        m_rowForms.push_back({RowCells(row), {text, layout.GetSideLineEnd(sideLine++)}, true});
      },
      [&](size_t i) {
        const long row = static_cast<long>(m_rowForms.size());
        m_rowForms.push_back({RowCells(row), layout.GetElementForm(i), false});
      });
}

std::vector<const CQBLineForm*> CQBFileDocument::FormsForSave(const std::vector<bool>& side) {
  const long rows = static_cast<long>(side.size());
  std::vector<const CQBLineForm*> forms(side.size(), nullptr);
  std::vector<bool> exact(side.size(), false);
  std::vector<size_t> from(side.size(), 0);
  std::vector<bool> taken(m_rowForms.size(), false);
  // Unchanged rows first: the line read at the row's place, else the first of the same
  // cells not taken yet.
  std::map<std::vector<std::string>, std::deque<size_t>> byCells;
  for (size_t i = 0; i < m_rowForms.size(); ++i) {
    byCells[m_rowForms[i].cells].push_back(i);
  }
  const auto take = [&](long row, size_t i) {
    taken[i] = true;
    from[static_cast<size_t>(row)] = i;
    forms[static_cast<size_t>(row)] = &m_rowForms[i].form;
  };
  for (long row = 0; row < rows; ++row) {
    const std::vector<std::string> cells = RowCells(row);
    const size_t at = static_cast<size_t>(row);
    // The row's own place is tried before the lookup by content, so that among several lines with
    // equal cells an unmoved row keeps its own form.
    if (at < m_rowForms.size() && !taken[at] && m_rowForms[at].cells == cells) {
      take(row, at);
      exact[at] = true;
      continue;
    }
    const auto found = byCells.find(cells);
    if (found == byCells.end()) {
      continue;
    }
    std::deque<size_t>& candidates = found->second;
    // Forms taken by place are still in these queues, so they are skipped here; without this a
    // form could be given to two rows.
    while (!candidates.empty() && taken[candidates.front()]) {
      candidates.pop_front();
    }
    if (!candidates.empty()) {
      take(row, candidates.front());
      exact[at] = true;
    }
  }
  // Changed rows: the line read at their place, when it is of their kind.
  for (long row = 0; row < rows; ++row) {
    const size_t at = static_cast<size_t>(row);
    // This pass must wait until the first is complete, or a changed row could take a form that an
    // unchanged row further down still needs.
    if (!exact[at] && at < m_rowForms.size() && !taken[at] && m_rowForms[at].side == side[at]) {
      take(row, at);
    }
  }
  // Blank rows after the last that holds something: those read after the file's last line
  // that held something.
  size_t trailing = m_rowForms.size();
  while (trailing > 0 &&
         std::all_of(m_rowForms[trailing - 1].cells.begin(), m_rowForms[trailing - 1].cells.end(), QBIsBlankText)) {
    --trailing;
  }
  long written = RowsToWrite();
  // Blank rows count here only if they match blank lines from the end of the file. With one filled
  // line and two blank ones read, trailing is 1; if the user adds a third blank row, written goes
  // from 1 to 3 and the new row is left out.
  while (written < rows && exact[static_cast<size_t>(written)] && from[static_cast<size_t>(written)] >= trailing) {
    ++written;
  }
  forms.resize(static_cast<size_t>(written));
  return forms;
}

// Leaves the modified flag and the commands list alone, so a caller can write a copy elsewhere
// without the document counting as saved.
bool CQBFileDocument::WriteFile(CQBParser& parser, const std::string& path, const char* failed) {
  const CQBTempFile temp;
  // QBRenderError falls back on errno, so a value left over from earlier calls has to be cleared
  // before rendering.
  errno = 0;
  if (!temp.Ok() || !parser.RenderFile(temp.Path().c_str())) {
    QBTellSaveFailed(failed, path, QBRenderError(parser, temp.Path(), path));
    return false;
  }
  if (!QBCopyFile(temp.Path(), path)) {
    QBTellCopyFailed(failed, path);
    return false;
  }
  return true;
}

// Takes the grid from the first view; a document with no view, or a view with no grid, just has
// its flag cleared.
void CQBFileDocument::SaveDone() {
  if (!GetViews().empty() && GetViews().front()->GetGrid()) {
    GetViews().front()->GetGrid()->CleanCommandsList();
  }
  SetModifiedFlag(false);
}

bool CQBFileDocument::SaveFile(CQBParser& parser, const std::string& path, const char* failed) {
  if (!WriteFile(parser, path, failed)) {
    return false;
  }
  SaveDone();
  return true;
}

std::string QBLabelText(int label) {
  return CQBSettings::m_settings ? CQBSettings::m_settings->LabelTextOf(label, 1) : std::string();
}

// The extension is passed without its dot: filter "Text" with extension "txt" shows as "Text
// (*.txt)". Cancelling gives nullopt.
std::optional<std::string> QBAskConvertName(const std::string& proposed, const std::string& filter,
                                            const std::string& extension) {
  platform::FileDialogRequest request;
  request.kind = platform::FileDialogKind::Save;
  request.filterText = filter + " (*." + extension + ")";
  request.filterPattern = "*." + extension;
  request.defaultExtension = extension;
  request.flags = platform::kHideReadOnly | platform::kOverwritePrompt;
  // An instrument path names no folder on disk, so the dialog is then left to choose where it
  // starts.
  if (!proposed.empty() && !CTollan::IsInstrumentPath(proposed)) {
    request.initialFolder = platform::FolderOf(proposed);
  }
  const platform::FileDialogAnswer answer = platform::AskFileName(request);
  if (!answer.chosen) {
    return std::nullopt;
  }
  return answer.path;
}

void QBTellWarning(const std::string& text) {
  platform::ShowMessage(text, platform::MessageButtons::Ok, platform::MessageIcon::Warning);
}

// The parser worked on the temporary copy, so its name is replaced by the path the user knows. A
// parser that is not a CQBParseStatus gives empty text.
std::string QBParseError(const CQBParser &parser, const std::string &temporary,
                         const std::string &path) {
  const auto* status = dynamic_cast<const CQBParseStatus*>(&parser);
  std::string text = status ? status->GetErrorText() : "";
  // Searching for an empty string succeeds at position 0 each time, so an empty temporary name
  // must end the loop at once.
  for (std::size_t at; !temporary.empty() && (at = text.find(temporary)) != std::string::npos;) {
    text.replace(at, temporary.size(), path);
  }
  return text;
}

std::string QBRenderError(const CQBParser &parser, const std::string &temporary,
                          const std::string &path) {
  const std::string text = QBParseError(parser, temporary, path);
  if (text.empty()) {
    return errno ? std::strerror(errno) : "the file could not be made";
  }
  return text;
}

// A lost file is reported ahead of the ordinary copy error, and the user is told that the changes
// are still in the window.
void QBTellCopyFailed(const std::string &failed, const std::string &path) {
  const CTollan *files = CTollan::m_fileMgr;
  if (files && !files->GetLostFile().empty()) {
    QBTellWarning(failed + "\n" + files->GetLostFile() + "; your changes are kept in this window.");
    return;
  }
  QBTellSaveFailed(failed, path, files ? files->GetCopyError() : std::string());
}

// Names the path once. The detail "disk full" becomes "path: disk full" below the failure line,
// while a detail that already contains the path stands there unchanged.
void QBTellSaveFailed(const std::string& failed, const std::string& path, const std::string& detail) {
  if (!detail.empty() && detail.find(path) != std::string::npos) {
    QBTellWarning(failed + "\n" + detail);
  } else {
    QBTellWarning(failed + "\n" + path + (detail.empty() ? std::string() : ": " + detail));
  }
}

void QBTellOpenFailed(const std::string &failed, const std::string &path,
                      const std::string &detail) {
  QBTellSaveFailed(failed, path, detail);
}

// Clamps to the range of int, so "3000000000" gives 2147483647 instead of wrapping.
std::optional<int> QBCellInt(const std::string& text) {
  const std::optional<long> value = QBCellNumber(text);
  if (!value) {
    return std::nullopt;
  }
  return *value < INT_MIN ? INT_MIN : (*value > INT_MAX ? INT_MAX : static_cast<int>(*value));
}

// Reads leniently: empty text has no value, blanks alone give 0, "-7" gives -7, and reading stops
// at the first character that is no digit, so "12ab" gives 12 and "ab" gives 0.
std::optional<long> QBCellNumber(const std::string& text) {
  if (text.empty()) {
    return std::nullopt;
  }
  size_t i = text.find_first_not_of(" \t");
  if (i == std::string::npos) {
    return 0;
  }
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    // The limit is tested before multiplying, since signed overflow is undefined. Once at LONG_MAX
    // the value stays there, and its negative still fits in a long.
    value = value > (LONG_MAX - digit) / 10 ? LONG_MAX : value * 10 + digit;
  }
  return negative ? -value : value;
}

// Strict, unlike QBCellNumber: after trimming, the whole text must be a number, so "3x" is refused
// with a message. On failure *value is unchanged; a null value means the text is only checked.
bool QBReadIntField(const std::string& text, int min, int max, int* value) {
  const size_t first = text.find_first_not_of(" \t");
  const size_t last = text.find_last_not_of(" \t");
  const std::string t = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
  const char* begin = t.data() + (!t.empty() && t[0] == '+' ? 1 : 0);
  long long number = 0;
  const auto [end, error] = std::from_chars(begin, t.data() + t.size(), number);
  // std::from_chars takes no leading "+", so that sign was skipped above. Without this test "+-5"
  // would then pass as -5.
  const bool twoSigns = begin != t.data() && begin < t.data() + t.size() && *begin == '-';
  if (t.empty() || twoSigns || end != t.data() + t.size() ||
      (error != std::errc() && error != std::errc::result_out_of_range)) {
    platform::ShowMessage("Please enter an integer.", platform::MessageButtons::Ok, platform::MessageIcon::Warning);
    return false;
  }
  // Digits too long for long long are still an integer, so they get the message with the limits
  // rather than the one asking for an integer.
  if (error == std::errc::result_out_of_range || number < min || number > max) {
    char message[96];
    std::snprintf(message, sizeof message, "Please enter an integer between %d and %d.", min, max);
    platform::ShowMessage(message, platform::MessageButtons::Ok, platform::MessageIcon::Warning);
    return false;
  }
  if (value) {
    *value = static_cast<int>(number);
  }
  return true;
}

CQBWaitCursor::CQBWaitCursor() { platform::Messages().WaitCursor(true); }

// Ends the wait cursor when the scope is left, early returns included.
CQBWaitCursor::~CQBWaitCursor() { platform::Messages().WaitCursor(false); }

// Three outcomes: nullopt for a blank entry, -1 when the first character is no digit, which
// includes a sign, and otherwise the leading number. "12 x" gives 12, and too large a number stops
// at INT_MAX.
std::optional<int> QBReadLabelEntry(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) {
    return std::nullopt;
  }
  if (text[first] < '0' || text[first] > '9') {
    return -1;
  }
  long label = 0;
  for (size_t i = first; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    label = label > (INT_MAX - 9) / 10 ? INT_MAX : label * 10 + (text[i] - '0');
  }
  return static_cast<int>(label);
}

// A label without text, or missing settings, leaves the cell and the undo list as they were.
void QBPutLabelText(CQBGridModel& grid, long row, int label) {
  const std::string text = QBLabelText(label);
  if (text.empty()) {
    return;
  }
  // The undo entry must be made before the text changes, while the cell still holds its old
  // content.
  grid.AddToUndo(1, row, 0);
  grid.QuickSetText(1, row, text);
  grid.RedrawAll();
}
