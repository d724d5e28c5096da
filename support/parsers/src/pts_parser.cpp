/*
 * Reads and writes survey points as comma lines whose columns follow a format that can be changed
 * at run time. SetFormat turns the format text into m_fields, or leaves m_formatError set, and
 * both ParseFile and RenderFile refuse to run while that error stands. Reading stores each column
 * as text in the element field its letter names. Writing walks the same columns, either keeping
 * the texts as they are or applying decimals, widths and the undefined elevation. The format must
 * therefore be set before the file call it is meant for.
 */
#include <qbparsers/pts_parser.h>

#include "comma_lines.h"

#include <charconv>
#include <cstdio>

using namespace qbparsers;

namespace {

constexpr const char* kDefaultFormat = "P,N,E,Z,16D";
// Together with the buffer in Fixed this bounds the output: the largest double has 309 digits
// before the point, and sign, point and 12 decimals bring it to 323 characters.
constexpr int kMaxDecimals = 12;

// Parses a points format; empty `why` on success.
std::vector<CQBPtsParser::Field> ParseFormat(std::string_view format, std::string& why) {
  std::vector<CQBPtsParser::Field> fields;
  why.clear();
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = format.find(',', start);
    std::string_view token = format.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    const auto first = token.find_first_not_of(' ');
    token = first == std::string_view::npos ? std::string_view() : token.substr(first, token.find_last_not_of(' ') - first + 1);
    CQBPtsParser::Field f{0, 0, -1};
    // Digits are taken only while the width is below 1000, which keeps the int from overflowing.
    // In "12345N" the loop stops at 1234 and the left-over 5 makes the token fail below.
    std::size_t i = 0;
    while (i < token.size() && token[i] >= '0' && token[i] <= '9' && f.width < 1000) f.width = f.width * 10 + (token[i++] - '0');
    if (i < token.size() && token[i] == '.') {
      ++i;
      const std::size_t digits = i;
      f.decimals = 0;
      // Stops once the limit is passed, so a long run of digits cannot overflow.
      while (i < token.size() && token[i] >= '0' && token[i] <= '9' && f.decimals <= kMaxDecimals)
        f.decimals = f.decimals * 10 + (token[i++] - '0');
      if (i == digits) {
        why = "a decimal point without decimals";
        return {};
      }
      if (f.decimals > kMaxDecimals) {
        why = "more than " + std::to_string(kMaxDecimals) + " decimals";
        return {};
      }
    }
    // Exactly one character, the letter, must be left. An empty token fails here as well, so
    // "P,N," and an empty format are both refused.
    if (i + 1 != token.size()) {
      why = token.empty() ? "an empty field" : "the field \"" + std::string(token) + "\" is not understood";
      return {};
    }
    char letter = token[i];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (std::string_view("PNEZD").find(letter) == std::string_view::npos) {
      why = "the field \"" + std::string(token) + "\" is not understood";
      return {};
    }
    // Two columns with one letter would be stored in the same element field.
    for (const auto& g : fields) {
      if (g.letter == letter) {
        why = std::string("the field ") + letter + " is given twice";
        return {};
      }
    }
    if (f.decimals >= 0 && (letter == 'P' || letter == 'D')) {
      why = std::string("decimals for the field ") + letter;
      return {};
    }
    f.letter = letter;
    fields.push_back(f);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return fields;
}

// The element field of a format letter, with its size.
std::pair<char*, std::size_t> FieldOf(CPtsElement& e, char letter) {
  switch (letter) {
    case 'P': return {e.pointNumber, sizeof e.pointNumber};
    case 'N': return {e.northing, sizeof e.northing};
    case 'E': return {e.easting, sizeof e.easting};
    case 'Z': return {e.elevation, sizeof e.elevation};
    default: return {e.descriptor, sizeof e.descriptor};
  }
}

const char* FieldName(char letter) {
  switch (letter) {
    case 'P': return "point number";
    case 'N': return "northing";
    case 'E': return "easting";
    case 'Z': return "elevation";
    default: return "descriptor";
  }
}

std::string Fixed(double v, int decimals) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// Gives the shortest digits that read back as the same double, so 0.1 stays "0.1".
std::string Shortest(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0");
}

}  // namespace

CQBPtsParser::CQBPtsParser() { SetFormat(kDefaultFormat, 0.0); }
CQBPtsParser::~CQBPtsParser() = default;

// A bad format is not reported here: m_fields ends up empty and the reason waits in m_formatError
// until CheckFormat puts it into an outcome. A null format counts as an empty one, which is
// invalid.
void CQBPtsParser::SetFormat(const char* format, double undefinedElevation) {
  m_format = format ? format : "";
  m_undefinedElevation = undefinedElevation;
  m_fields = ParseFormat(m_format, m_formatError);
}

// Tests a format without touching the parser's own; `why` may be null and is emptied when the
// format is valid.
bool CQBPtsParser::IsValidFormat(const char* format, std::string* why) {
  std::string reason;
  ParseFormat(format ? format : "", reason);
  if (why) *why = reason;
  return reason.empty();
}

bool CQBPtsParser::CheckFormat(const char* path) {
  if (m_formatError.empty()) return true;
  QBParseOutcome outcome;
  outcome.text = std::string(path ? path : "") + ": the points format \"" + m_format + "\" is not valid: " + m_formatError;
  SetOutcome(std::move(outcome));
  return false;
}

int CQBPtsParser::ParseFile(const char* path) {
  // Points and layout are cleared before the format check, so a refused format does not leave the
  // previous file's contents behind.
  m_elements.clear();
  ReadLayout({}, *this);
  if (!CheckFormat(path)) return 0;
  QBParseOutcome outcome;
  const bool ok = LoadCommaLines(path, m_elements, *this, outcome, [&](std::string_view t, CPtsElement& e) {
    for (std::size_t k = 0; k < m_fields.size(); ++k) {
      std::string_view value = t;
      // The last column takes the rest of the line: under the default format "1,10,20,5,oak, big"
      // has the descriptor "oak, big". When commas run out early, t becomes empty and the
      // remaining fields stay empty.
      if (k + 1 < m_fields.size()) {
        const std::size_t comma = t.find(',');
        value = t.substr(0, comma);
        t = comma == std::string_view::npos ? std::string_view() : t.substr(comma + 1);
      } else {
        t = std::string_view();
      }
      auto [field, size] = FieldOf(e, m_fields[k].letter);
      if (value.size() > size - 1) {
        return std::string(FieldName(m_fields[k].letter)) + " longer than " + std::to_string(size - 1) + " characters";
      }
      // Copies no terminator, so it relies on the element's fields being zero-filled beforehand.
      if (!value.empty()) std::memcpy(field, value.data(), value.size());
    }
    return std::string();
  });
  SetOutcome(std::move(outcome));
  return ok ? 1 : 0;
}

int CQBPtsParser::RenderFile(const char* path) {
  if (!CheckFormat(path)) return 0;
  QBParseOutcome outcome;
  // The element is taken by value because FieldOf needs one that is not const.
  const bool ok = SaveCommaLines(path, m_elements, *this, outcome, [&](CPtsElement e, std::string_view form, std::string& out) {
    std::string why;
    // All five fields are checked, including those the format does not name.
    if (!CheckField(e.pointNumber, why, "the point number") || !CheckField(e.descriptor, why, "the descriptor") ||
        !CheckField(e.northing, why, "the northing") || !CheckField(e.easting, why, "the easting") ||
        !CheckField(e.elevation, why, "the elevation")) {
      return why;
    }
    // Kept as texts, each field goes as it stands, up to the last that holds something;
    // otherwise the format's decimals and widths apply and an empty elevation is the
    // undefined one.
    std::vector<std::string> values;
    std::size_t used = 0;
    for (const Field& f : m_fields) {
      std::string value(FieldOf(e, f.letter).first);  // terminated: checked above
      // A number is written with the format's decimals unless that would not fit its field.
      const std::size_t room = FieldOf(e, f.letter).second - 1;
      double v = 0;
      if (!m_keepFieldTexts) {
        if (f.letter == 'Z' && IsBlank(value)) {
          // With an undefined elevation of 0, a blank Z becomes "0.00" under "Z.2" and "0" under a
          // plain "Z".
          value = Shortest(m_undefinedElevation);
          if (f.decimals >= 0) {
            std::string fixed = Fixed(m_undefinedElevation, f.decimals);
            if (fixed.size() <= room) value = std::move(fixed);
          }
        } else if (f.decimals >= 0 && ReadNumber(value, v)) {
          std::string fixed = Fixed(v, f.decimals);
          if (fixed.size() <= room) value = std::move(fixed);
        }
        // The width is a maximum, not padding: 16D cuts a 20-character descriptor to its first 16
        // and leaves a shorter one alone.
        if (f.width > 0 && value.size() > static_cast<std::size_t>(f.width)) value.resize(static_cast<std::size_t>(f.width));
      }
      values.push_back(std::move(value));
      if (!m_keepFieldTexts || !values.back().empty()) used = values.size();
    }
    if (m_keepFieldTexts && !form.empty()) {
      // Trailing empty fields as the point's line had them.
      std::vector<std::string_view> formFields;
      // SplitFields expects the comma that follows a leading number, so one is put in front. The
      // views in formFields point into `rest`, which must outlive them.
      const std::string rest = "," + std::string(form);
      SplitFields(rest, m_fields.size(), formFields);
      used = FieldsToWrite(used, formFields);
    }
    // `out` may already hold earlier lines, so the checks below look only at what this element
    // adds.
    const std::size_t start = out.size();
    for (std::size_t k = 0; k < used; ++k) {
      // Only the format's last column may hold a comma, because reading gives it the rest of the
      // line.
      if (k + 1 < m_fields.size() && values[k].find(',') != std::string::npos) {
        return std::string("a comma in the ") + FieldName(m_fields[k].letter) + " \"" + values[k] + "\" would split the line";
      }
      if (k > 0) out += ',';
      out += values[k];
    }
    const std::string_view line = std::string_view(out).substr(start);
    if (IsBlank(line)) return std::string("the point holds nothing to write");
    // front() needs a line that is not empty, which the blank check before it ensures.
    if (line.front() == ';') return std::string("the line \"") + std::string(line) + "\" would read back as a comment";
    return std::string();
  });
  SetOutcome(std::move(outcome));
  return ok ? 1 : 0;
}

// Answers 0 both for a column without a width and for a letter the format lacks. Letters are
// stored in upper case, so 'n' does not match.
int CQBPtsParser::FieldWidth(char letter) const {
  for (const Field& f : m_fields)
    if (f.letter == letter) return f.width;
  return 0;
}

int CQBPtsParser::NumElements() const { return static_cast<int>(m_elements.size()); }

CPtsElement CQBPtsParser::GetElement(int index) const { return ElementAt(m_elements, index); }

void CQBPtsParser::AddElement(const CPtsElement& element) { m_elements.push_back(element); }
