// What the document plug-ins share when they read and write their files: the temporary file
// every read and write goes through, the copy through the file manager (disk and instrument
// paths alike), the open and save flow of a document of one file, a cell's number, a dialog's
// integer field, and the wait cursor.
#pragma once

#include <quillary.h>
#include <quillary/document.h>
#include <quillary/encoding.h>

#include <qbparsers/elements.h>
#include <qbparsers/parser.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

class CQBGridModel;

// A zero-ended field's text.
template <size_t N> std::string QBFieldText(const char (&field)[N]) { return std::string(field, strnlen(field, N)); }

// The settings library's text of a label in the grid; empty without settings.
QUILLARY_API std::string QBLabelText(int label);

// A temporary file named by the file manager ("QBL" and a unique number), removed when it
// goes out of scope.
class QUILLARY_API CQBTempFile {
public:
  CQBTempFile();
  ~CQBTempFile();
  CQBTempFile(const CQBTempFile&) = delete;
  CQBTempFile& operator=(const CQBTempFile&) = delete;
  const std::string& Path() const { return m_path; }
  // False when no name could be made.
  bool Ok() const { return !m_path.empty(); }
  // The file stays: its name, which the caller now owns.
  std::string Release();

private:
  std::string m_path;
};

// Copies between a document's file and its temporary file through the file manager; false
// when there is none or the copy fails (the file manager has told the user why). A replaced
// file keeps its permissions, a new one gets 0666 less the umask.
QUILLARY_API bool QBCopyFile(const std::string& source, const std::string& destination);

// A document of one instrument file, a grid row a line: the file is copied through the file
// manager to a temporary file and parsed there, the rows are filled from the parser; a save
// renders the rows to a temporary file and copies it over the target. The plug-in keeps what
// its file type differs in: its parser, how a line fills a row and a row makes a line, and its
// messages.
class QUILLARY_API CQBFileDocument : public CQBDocument {
public:
  // Rows of `columns` cells; the type's cut/copy list, shared by its documents.
  CQBFileDocument(int columns, CQBGridCommands& cutCopyList);

protected:
  std::string CellText(int column, long row);
  void PutText(int column, long row, const std::string& text);
  // Blanks only in every column: a blank line of the file.
  bool IsBlankRow(long row);
  // The rows a save writes: all but the blank ones at the end.
  long RowsToWrite();

  // The open: the framework's, then the copy of path to a temporary file and the parse
  // there (`copyFailed` or `parseFailed` told when one fails, and false); then the cells
  // emptied and the file's layout kept. With `kept`, the temporary copy stays and its name
  // goes there.
  bool ReadFile(const std::string& path, CQBParser& parser, const CQBTextLayout& layout, const char* copyFailed,
                const char* parseFailed, std::string* kept = nullptr);
  template <class Parser> bool ReadFile(const std::string& path, Parser& parser, const char* failed) {
    return ReadFile(path, parser, parser, failed, failed);
  }
  // A document read from an instrument is modified: closing it offers to save it on disk.
  void MarkInstrumentModified(const std::string& path);

  // The layout of the file read (CR LF for a new file) to the parser, without its side
  // lines and element forms, which the rows give again.
  void StartRender(CQBTextLayout& layout) const;
  // A new file made from the rows: in the encoding of the file read (its byte-order mark).
  void StartConversion(CQBTextLayout &layout) const {
    layout.SetByteOrderMark(m_layout.GetByteOrderMark());
  }

  // What each row was read from, kept at the end of a fill: the row's cells and its line's
  // form, in the file's order of side lines and `count` elements.
  void KeepRowForms(const CQBTextLayout& layout, size_t count);
  // The rows a save writes, each with the form to write it in (null for none): an unchanged
  // row, wherever it went, the form of the line it came from; a changed row, the form of the
  // line read at its place when that is of its kind (`isSide(row)`: a side line), so that the
  // fields it did not change stay as written. The rows written are those up to the last that
  // is not blank, and the blank rows after it that stand as the file had them.
  template <class IsSide> std::vector<const CQBLineForm*> FormsForSave(IsSide isSide) {
    std::vector<bool> side;
    for (long row = 0; row < m_dataSource.GetNumRows(); ++row) {
      side.push_back(isSide(row));
    }
    return FormsForSave(side);
  }
  std::vector<const CQBLineForm*> FormsForSave(const std::vector<bool>& side);
  // The row's form for an element about to be added to the parser (none clears one kept).
  static void SetNextForm(CQBTextLayout& layout, size_t index, const CQBLineForm* form) {
    layout.SetElementForm(index, form ? *form : CQBLineForm{});
  }
  static std::string EndOf(const CQBLineForm* form) { return form ? form->end : std::string(); }
  // The parser's file rendered to a temporary file and copied over path; false after
  // `failed` when either fails.
  static bool WriteFile(CQBParser& parser, const std::string& path, const char* failed);
  // A save done: the first view's undo list emptied, the document unmodified.
  void SaveDone();
  // The save's last step: WriteFile, then SaveDone when it wrote the file.
  bool SaveFile(CQBParser& parser, const std::string& path, const char* failed);

  // Side lines (comments, blank lines) as rows of their own, the whole line in column 0;
  // `element(row, index)` fills the row of each element.
  template <class Parser, class Element> void FillLineRows(const Parser& parser, Element element) {
    long row = 0;
    QBForEachLine(
        parser, static_cast<size_t>(parser.NumElements()), [&](const std::string& line) { PutText(0, row++, line); },
        [&](size_t i) { element(row++, static_cast<int>(i)); });
    KeepRowForms(parser, static_cast<size_t>(parser.NumElements()));
  }

  // The rows back to the parser, as FillLineRows made them: a blank row, or one whose first
  // cell starts with ';', is the side line in its first cell; every other row goes to
  // `element(row, first)`, which adds its element or leaves the row out.
  template <class Parser, class Element> void RenderLineRows(Parser& parser, Element element) {
    StartRender(parser);
    const auto isSide = [this](long row) {
      const std::string first = CellText(0, row);
      return IsBlankRow(row) || (!first.empty() && first[0] == ';');
    };
    const std::vector<const CQBLineForm*> forms = FormsForSave(isSide);
    for (long row = 0; row < static_cast<long>(forms.size()); ++row) {
      const std::string first = CellText(0, row);
      const size_t next = static_cast<size_t>(parser.NumElements());
      if (isSide(row)) {
        parser.AddSideLine(next, first, EndOf(forms[row]));
        continue;
      }
      SetNextForm(parser, next, forms[row]);
      element(row, first);
    }
  }

  // Label files (label number, label text, value): a blank line is a row of its own, its
  // text in the value column; a comment is marked with `commentText` in the label-text
  // column, so that saving writes it back.
  template <class Parser> void FillLabelRows(const Parser& parser, const char* commentText) {
    const int n = parser.NumElements();
    std::vector<long> rowOf;
    long next = 0;
    QBForEachLine(
        parser, static_cast<size_t>(n), [&](const std::string& line) { PutText(2, next++, line); },
        [&](size_t) { rowOf.push_back(next++); });
    for (int i = 0; i < n; ++i) {
      const auto e = parser.GetElement(i);
      if (e.kind & QB_KIND_LABEL) {
        PutText(0, rowOf[static_cast<size_t>(i)], std::to_string(e.label));
      }
    }
    for (int i = 0; i < n; ++i) {
      const auto e = parser.GetElement(i);
      const long row = rowOf[static_cast<size_t>(i)];
      PutText(2, row, QBFieldText(e.text));
      PutText(1, row, (e.kind & QB_KIND_LABEL) ? QBLabelText(e.label) : commentText);
    }
    KeepRowForms(parser, static_cast<size_t>(n));
  }
  // The rows of a label file back to the parser: blank rows as blank lines, rows marked
  // `commentText` as comments, rows whose label number `labelOf(text)` reads as label lines;
  // other rows are left out. `finish(row, element, value)` may change the value written, or
  // refuse the save (false, and nothing more is added).
  template <class Parser, class LabelOf, class Finish>
  bool RenderLabelRows(Parser& parser, const char* commentText, LabelOf labelOf, Finish finish) {
    StartRender(parser);
    const std::vector<const CQBLineForm*> forms = FormsForSave([this](long row) { return IsBlankRow(row); });
    for (long row = 0; row < static_cast<long>(forms.size()); ++row) {
      if (IsBlankRow(row)) {
        parser.AddSideLine(static_cast<size_t>(parser.NumElements()), CellText(2, row), EndOf(forms[row]));
        continue;
      }
      decltype(parser.GetElement(0)) e;
      if (CellText(1, row) == commentText) {
        e.kind = QB_KIND_COMMENT;
        e.label = -1;
      } else {
        const std::optional<int> label = labelOf(CellText(0, row));
        if (!label) {
          continue;
        }
        e.kind = QB_KIND_LABEL;
        e.label = *label;
      }
      std::string value = CellText(2, row);
      if (!finish(row, e, value)) {
        return false;
      }
      QBCopyText(e.text, value);
      SetNextForm(parser, static_cast<size_t>(parser.NumElements()), forms[row]);
      parser.AddElement(e);
    }
    return true;
  }

  // The line ends, side lines and last line end of the file read, written back on save; CR
  // LF for a new file.
  CQBTextLayout m_layout;

private:
  struct RowForm {
    std::vector<std::string> cells;
    CQBLineForm form;
    bool side = false;
  };
  std::vector<std::string> RowCells(long row);

  int m_columns;
  std::vector<RowForm> m_rowForms;
};

// The Save prompt of a conversion: "<filter> (*.<extension>)", the overwrite prompt, and the
// folder of `proposed` when that is a disk path. The name chosen; none when cancelled.
QUILLARY_API std::optional<std::string> QBAskConvertName(const std::string& proposed, const std::string& filter,
                                                         const std::string& extension);

// The class library's message for a document it could not open (string 61697).
inline constexpr const char *kQBFailedToOpenDocument = "Failed to open document.";

// How a file laid out so keeps its text: UTF-8 after a byte-order mark, else Windows-1252.
QUILLARY_API QBTextEncoding QBTextEncodingOf(const CQBTextLayout &layout);

// Tells the user of a failure, with the warning icon.
QUILLARY_API void QBTellWarning(const std::string& text);
// A failed save told with its file and the reason: `failed` ("File save failed."), then
// `detail` when it names the file (the platform's and the file manager's errors do), else
// the file and the detail.
QUILLARY_API void QBTellSaveFailed(const std::string& failed, const std::string& path, const std::string& detail);
// A failed open told the same way: `failed`, then the file and why.
QUILLARY_API void QBTellOpenFailed(const std::string &failed, const std::string &path,
                                   const std::string &detail);
// A save whose copy of the written file to `path` failed: `failed` with the file manager's
// reason, or, when an instrument had given up its old file for it, that the file is gone
// and the changes are kept in the window.
QUILLARY_API void QBTellCopyFailed(const std::string &failed, const std::string &path);
// Why `parser` could not render `path` into `temporary`: its own fault with the file's name
// in place of the temporary one, else the system's error text.
QUILLARY_API std::string QBRenderError(const CQBParser& parser, const std::string& temporary,
                                       const std::string& path);
// Why `parser` refused `temporary`, the copy of `path`: its fault (the line and what it
// expected there) with the file's name in place of the temporary one; empty when it gave none.
QUILLARY_API std::string QBParseError(const CQBParser &parser, const std::string &temporary,
                                      const std::string &path);

// A cell's number: the integer of its leading part (blanks, an optional sign, digits; none
// reads 0). A cell without text has no number.
QUILLARY_API std::optional<long> QBCellNumber(const std::string& text);
// The same kept to the range of an int.
QUILLARY_API std::optional<int> QBCellInt(const std::string& text);

// A dialog's integer field as the class library reads it: a whole number, blanks around it
// allowed, from min to max. Otherwise the class library's message is shown and false answered.
QUILLARY_API bool QBReadIntField(const std::string& text, int min, int max, int* value);

// A label-column entry: blanks around it trimmed. None when that leaves nothing, -1 when it
// does not start with a digit, otherwise the number of its leading digits (INT_MAX at most).
QUILLARY_API std::optional<int> QBReadLabelEntry(const std::string& text);

// The settings library's text of the label into column 1 of the row, as one undo entry, and
// redrawn; nothing when the label has no text.
QUILLARY_API void QBPutLabelText(CQBGridModel& grid, long row, int label);

// The wait cursor from construction to destruction.
class QUILLARY_API CQBWaitCursor {
public:
  CQBWaitCursor();
  ~CQBWaitCursor();
  CQBWaitCursor(const CQBWaitCursor&) = delete;
  CQBWaitCursor& operator=(const CQBWaitCursor&) = delete;
};
