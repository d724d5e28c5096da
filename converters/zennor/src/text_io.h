#pragma once
// Reading label=value lines and writing converted files: what the built-in,
// script and plug-in conversions share.

#include <clocale>
#include <cstdio>
#include <string>
#include <string_view>

#include <locale.h>

#include "platform/files.h"

namespace zennor {

inline constexpr const char* kConversionCaption = "XYZ to Third Party Conversion";
inline constexpr const char* kCannotOpenInput = "Unable to open input file.";
inline constexpr const char* kCannotOpenOutput = "Unable to open output file.";
inline constexpr const char* kCannotWriteOutput = "Unable to write output file.";
inline constexpr const char *kCannotReadInput = "Unable to read input file.";
inline constexpr const char *kNothingWritten = "No points were written.";
inline constexpr std::size_t kMaxValue = 79;

// The dialog's counter (its caption and its number) as a conversion sees it.
class Progress {
 public:
  virtual ~Progress() = default;
  virtual void Caption(std::string_view text) { (void)text; }
  virtual void Count(int count) { (void)count; }
};

// Numbers are written and read in the "C" locale while this lives, whatever
// the host set LC_NUMERIC to.
class CLocale {
 public:
  CLocale();
  ~CLocale();
  CLocale(const CLocale&) = delete;
  CLocale& operator=(const CLocale&) = delete;

 private:
  locale_t previous_ = nullptr;
};

// Lines of a text file, line end (LF, CR LF) removed.
class LineReader {
 public:
  explicit LineReader(const std::string& path);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  bool IsOpen() const { return file_ != nullptr; }
  // The next line; false at the end of the file or when it cannot be read
  // (then Error() is not 0). `hadEnd` tells whether it ended with a line feed.
  bool Next(std::string_view& line, bool* hadEnd = nullptr);
  // The system's error number of a failed open or read; 0 when there was none.
  int Error() const { return error_; }

private:
  std::FILE* file_ = nullptr;
  int error_ = 0;
  char* buffer_ = nullptr;
  std::size_t capacity_ = 0;
};

// A line "label=value" (leading blanks and a sign allowed before the label):
// true with the label and the value, cut to 79 characters.
bool ParseLabelLine(std::string_view line, long& label, std::string_view& value);

// False for a value that is empty or only blanks: the label counts as absent.
bool HasValue(std::string_view value);

// The decimal value of a label as atoi and atof read it (ToDouble under a CLocale).
int ToInt(std::string_view value);
double ToDouble(std::string_view value);

// A converted file, written beside the destination and renamed over it by
// Finish, so that an earlier file stays whole until then. Writes are
// buffered; the first failure is kept.
class OutputFile {
 public:
  // False when the destination cannot be written (an existing file that is
  // not writable, a missing or closed folder).
  bool Open(const std::string& path);
  bool Write(std::string_view data);
  // Writes `data` with every LF as CR LF, as a text-mode file does.
  bool WriteText(std::string_view data);
  // Flushes and puts the file in place; false on any write failure.
  bool Finish();
  // Removes what was written; an earlier destination stays as it was.
  void Discard();
  bool Failed() const { return failed_; }
  // The system's error number of the first failure.
  int Error() const { return error_; }

private:
  bool Flush();
  void Fail();

  platform::AtomicFile file_;
  std::string buffer_;
  bool failed_ = false;
  int error_ = 0;
};

// A message with the file and the system's reason after it.
std::string WithReason(std::string_view text, const std::string &path, int error);

// Shows a conversion message (OK button, the conversion's caption).
void ShowMessage(const std::string &text);

// What a conversion says beside its counter when it could not write every
// point as the source holds it: the points skipped and the codes changed so
// that they keep their line's field count.
struct Summary {
  int written = 0;
  int skipped = 0;
  const char *skippedWhy = ""; // "Points skipped (...): "
  int changed = 0;
  const char *changedHow = ""; // "Codes ...: "
};
// Shows the summary when a point was skipped or a code changed.
void ShowSummary(const Summary &summary);

// File name and extension of a path.
std::string NameOf(const std::string& path);

}  // namespace zennor
