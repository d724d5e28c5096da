// What the document plug-ins share when they read and write their files: the temporary file
// every read and write goes through, the copy through the file manager (disk and instrument
// paths alike), a cell's number, a dialog's integer field, and the wait cursor.
#pragma once

#include <quillary.h>

#include <optional>
#include <string>

class CQBGridModel;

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

private:
  std::string m_path;
};

// Copies between a document's file and its temporary file through the file manager; false
// when there is none or the copy fails (the file manager has told the user why). A replaced
// file keeps its permissions, a new one gets 0666 less the umask.
QUILLARY_API bool QBCopyFile(const std::string& source, const std::string& destination);

// A cell's number: the integer of its leading part (blanks, an optional sign, digits; none
// reads 0). A cell without text has no number.
QUILLARY_API std::optional<long> QBCellNumber(const std::string& text);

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
