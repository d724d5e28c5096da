#pragma once
// The JOB grammar scanner, the label value decoding and the RAW writer.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

struct JobDate {
  std::int16_t year, month, day;
};
struct JobTime {
  std::int16_t hour, minute, second, tenths;
};
struct JobUnits {
  std::int16_t digit[4];
};
struct JobActivity {
  std::int16_t kind;  // 0 numeric, 1 alphabetic
  std::int16_t code;  // -1 when the letters have no number
  char letters[5];    // empty when the number has no letters
};

// Decoded value: none, text (also the whole-text form), real, integer (also
// the line number of a bad token), date, time, units or activity.
using JobValue =
    std::variant<std::monostate, std::string, double, long, JobDate, JobTime, JobUnits, JobActivity>;

inline constexpr std::size_t kJobTextMax = 67;   // token text kept of a line
inline constexpr std::size_t kJobValueMax = 63;  // text of a decoded value

struct JobToken {
  int label = 0;       // -1 for a bad token; 90 for every free label 90..109
  JobValue value;
  std::string text;    // the pair as written (at most 67), or "-->x<--"
};

// Scanner over the whole JOB text (line ends LF; CR LF already made LF).
struct JobScanner {
  std::string_view input;
  std::size_t pos = 0;
  int line = 1;
  bool atLineStart = true;
};

// Activity table: numeric code of letters (RO and BM are aliases), -1 when
// none; letters of a code 0..10, null otherwise.
int job_ActivityCodeOf(std::string_view letters);
const char* job_ActivityLettersOf(int code);

void job_ResetScanner(JobScanner& scanner, std::string_view input);
// Answers 0 at the end of the input, else 1 with the next token.
int job_Lex(JobScanner& scanner, JobToken& token);
// Decodes `value` (the text after "=") by the label into token.value;
// `pair` is the whole line text for the whole-text form.
void job_ParseLabelValue(JobToken& token, int label, std::string_view value, std::string_view pair);

// The longest pair at the start of `line`: its length (0 when none), its label
// (free labels as written) and where its value begins.
std::size_t job_MatchPair(std::string_view line, int& label, std::size_t& valueAt);

// How a value of each label below kJobQuickLabels can be checked as a whole line:
// kJobQuickNone not so (job_MatchPair decides), kJobQuickText printable and not empty,
// kJobQuickTextMaybeEmpty printable, kJobQuickNumber an optional "-", digits and an
// optional "." with one or more digits.
inline constexpr int kJobQuickLabels = 110;
enum : std::uint8_t { kJobQuickNone, kJobQuickText, kJobQuickTextMaybeEmpty, kJobQuickNumber };
extern const std::array<std::uint8_t, kJobQuickLabels> kJobQuickForms;

// Packing test over the first 64 reads of at most 127 characters.
bool job_IsPacked(std::string_view text);
// Splits packed pairs onto lines of their own: in each read of at most 255
// characters through the line end, every blank before a label and "=" starts a
// new line. Always true.
bool job_SplitPackedLines(std::string_view in, std::string& out);
// The same over a part of the text that starts at a read: splits the whole
// reads of `in` (all of it when `last`) and answers how many characters it took.
std::size_t job_SplitReads(std::string_view in, bool last, std::string& out);
void job_WriteHeaderComment(std::string& out, const char* jobPath, int separatorLabel);
// The RAW writer over a JOB text given in parts of whole lines.
struct JobRawWriter {
  int separatorLabel = 0;
  bool crLf = false;  // a CR before an LF belongs to the line end
  int line = 1;
  int state = 0;
  bool bad = false;  // a bad token was met; the writer takes nothing more
  int badLine = 0;
  std::string badText;
};
// Converts the lines of `in`, appending RAW lines (CR LF) to out. Each line
// must end in LF but the last one of the whole input. False on a bad token.
bool job_FeedRaw(JobRawWriter& writer, std::string_view in, std::string& out);
// The same into the first `used` bytes of `out`, kept as a buffer: its size is room, never
// cut, and `used` grows by what was written.
bool job_FeedRawInto(JobRawWriter& writer, std::string_view in, std::string& out, std::size_t& used);

// Whether the writer may copy CR LF lines with AVX-512 where the processor has it (the
// default); without it every processor takes the portable lines.
void job_AllowWideLines(bool allow);

// Converts the JOB text, appending RAW lines (CR LF) to out; 1 on success,
// 0 on a bad token with the error outputs filled.
int job_WriteRaw(std::string_view in, std::string& out, int separatorLabel, int* badLine,
                 int badTextSize, char* badText);
