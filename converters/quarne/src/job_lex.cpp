// The JOB line grammar: every non-empty line is one label=value pair written
// from the first character to the line end. The scanner takes the longest pair
// that fits at the start of a line; any character that cannot start or
// continue a pair is a bad token of its own.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "job.h"

namespace {

// Recognises the label=value pair at the start of a JOB line and decodes its value. A label number
// leads through a lookup table to a value form, and the matcher of that form tells how many
// characters belong to the value. job_MatchPair joins these steps and reports a length without
// decoding. job_Lex walks the text with it, keeps position and line number in the scanner, and
// hands each matched value to job_ParseLabelValue, which relies on the form having been checked.
// Both lookup tables come from the same label lists, so a label is added there and, when it
// carries a value, in the decoder too.
enum class Form : unsigned char {
  Bad,
  TextMaybeEmpty,
  Text,
  Free,
  Number,
  Unsigned,
  Flag,
  Units,
  Date,
  Time,
  Activity,
  Empty,
};

bool In(int label, int lo, int hi) { return label >= lo && label <= hi; }

bool OneOf(int label, std::initializer_list<int> labels) {
  return std::find(labels.begin(), labels.end(), label) != labels.end();
}

// The tests run in order and the first hit decides. A label in none of the lists is Bad, which
// makes its whole line fail to match.
Form FormOfLabel(int label) {
  if (OneOf(label, {0, 4}))
    return Form::TextMaybeEmpty;
  if (OneOf(label, {1, 2, 5, 15, 50, 53, 54, 55, 56, 60, 62, 65, 66, 78, 84, 85, 86, 88, 130, 131,
                    146, 2000, 2300}) ||
      In(label, 800, 808))
    return Form::Text;
  if (In(label, 90, 109))
    return Form::Free;
  if (OneOf(label, {3, 33, 58, 59, 63, 64, 87, 89, 129, 2301}) || In(label, 6, 14) ||
      In(label, 16, 21) || In(label, 24, 31) || In(label, 36, 49) || In(label, 67, 77) ||
      In(label, 80, 83) || In(label, 110, 115) || In(label, 119, 122) || In(label, 132, 143) ||
      In(label, 2001, 2003) || In(label, 2110, 2112) || In(label, 2138, 2143) ||
      In(label, 2200, 2208))
    return Form::Number;
  if (OneOf(label, {116, 117, 118, 144, 145}))
    return Form::Unsigned;
  switch (label) {
    case 22: return Form::Flag;
    case 23: return Form::Units;
    case 51: return Form::Date;
    case 52: return Form::Time;
    case 61: return Form::Activity;
    case 57:
    case 79: return Form::Empty;
    default: return Form::Bad;
  }
}

// The form of every label up to the highest one that has a form.
constexpr int kLastFormLabel = 2301;
// Must stay above kJobQuickForms, which is filled from this table while the program starts:
// objects of one source file are initialised in the order they are defined.
const auto kForms = [] {
  std::array<Form, kLastFormLabel + 1> forms{};
  for (int label = 0; label <= kLastFormLabel; ++label)
    forms[static_cast<std::size_t>(label)] = FormOfLabel(label);
  return forms;
}();

Form FormOf(int label) {
  // The bound is needed because a label of five digits can be as high as 99999, far past the
  // table.
  return label >= 0 && label <= kLastFormLabel ? kForms[static_cast<std::size_t>(label)] : Form::Bad;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsPrintable(char c) { return c >= ' ' && c <= '~'; }

// Eight bytes at a time: a word of the bytes at `p`, first byte lowest, and the
// number of its bytes before the first one whose high bit is set in `stops`.
// Each test below sets that bit exactly in the first byte that fails it; a
// carry or borrow only reaches the bytes after it.
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

std::uint64_t Word(const char* p) {
  std::uint64_t w;
  // The copy allows any alignment, but all eight bytes must be readable.
  std::memcpy(&w, p, sizeof w);
  // Passing counts from the lowest bit, so the first character has to be the lowest byte on every
  // platform.
  if constexpr (std::endian::native == std::endian::big)
    w = __builtin_bswap64(w);
  return w;
}

std::size_t Passing(std::uint64_t stops) {
  // With bit 23 as the lowest one set, 23 / 8 = 2 bytes pass before the one that fails.
  return stops == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(stops)) / 8;
}

// Bytes that are not '0'..'9'.
std::uint64_t NotDigits(std::uint64_t w) {
  const std::uint64_t t = w ^ (kOnes * '0');  // a digit becomes 0..9
  // Adding 0x76 takes 9 to 0x7F, high bit clear, and 10 to 0x80, high bit set. The "| t" catches
  // bytes that had the high bit from the start, whose sum may wrap round.
  return ((t + kOnes * (0x80 - 10)) | t) & kHighs;
}

// Bytes that are not ' '..'~'.
std::uint64_t NotPrintable(std::uint64_t w) {
  // The "& ~w" leaves out bytes from 0x80 up, whose difference can have the high bit set without a
  // borrow; the test for the upper end finds those.
  const std::uint64_t below = (w - kOnes * ' ') & ~w & kHighs;
  // The added amount is 1: '~' (0x7E) becomes 0x7F and passes, 0x7F becomes 0x80 and stops.
  const std::uint64_t above = ((w + kOnes * (0x80 - 0x7F)) | w) & kHighs;
  return below | above;
}

// Stops and Takes must describe the same set of characters, since the last few bytes are tested
// one at a time so as not to read past the end. With different sets the result would depend on how
// much text follows.
template <std::uint64_t (*Stops)(std::uint64_t), bool (*Takes)(char)>
const char* SkipWhile(const char* p, const char* end) {
  while (end - p >= 8) {
    const std::size_t n = Passing(Stops(Word(p)));
    p += n;
    if (n < 8)
      return p;
  }
  while (p < end && Takes(*p))
    ++p;
  return p;
}

// Each matcher answers the length of the longest prefix of `v` in its form,
// or -1 when not even an empty value fits.

long MatchPrintable(std::string_view v, bool mayBeEmpty) {
  const char* p = SkipWhile<NotPrintable, IsPrintable>(v.data(), v.data() + v.size());
  const long n = p - v.data();
  // Line ends are not printable, so a text value stops before CR or LF even when the view runs on
  // into later lines.
  return n == 0 && !mayBeEmpty ? -1 : n;
}

const char* SkipDigits(const char* p, const char* end) {
  return SkipWhile<NotDigits, IsDigit>(p, end);
}

long Digits(std::string_view v, long from) {
  const char* start = v.data() + from;
  return SkipDigits(start, v.data() + v.size()) - start;
}

// Optional "-", digits, optionally "." and one or more digits.
long MatchNumber(std::string_view v, bool allowSign) {
  // The digits may be missing altogether: an empty value matches with length 0 and a lone "-" with
  // length 1, so this does not answer -1.
  const char* p = v.data();
  const char* const end = p + v.size();
  if (allowSign && p < end && *p == '-')
    ++p;
  p = SkipDigits(p, end);
  if (p < end && *p == '.') {
    const char* frac = SkipDigits(p + 1, end);
    // A "." without a digit after it stays outside the match: "12." gives 2, "12.5" gives 4.
    if (frac > p + 1)
      p = frac;
  }
  return p - v.data();
}

int TwoDigits(std::string_view v, std::size_t at) {
  // The -1 for a short or non-digit text lies outside the ranges of the month, day, year, minute
  // and second tests, so callers need no separate check for it.
  if (at + 2 > v.size() || !IsDigit(v[at]) || !IsDigit(v[at + 1]))
    return -1;
  return (v[at] - '0') * 10 + (v[at + 1] - '0');
}

int FourDigits(std::string_view v, std::size_t at) {
  int hi = TwoDigits(v, at), lo = TwoDigits(v, at + 2);
  return hi < 0 || lo < 0 ? -1 : hi * 100 + lo;
}

bool GoodMonth(int m) { return m >= 1 && m <= 12; }
// Day 0 is accepted, and 31 in any month.
bool GoodDay(int d) { return d >= 0 && d <= 31; }
bool GoodYear(int y) { return y >= 1900 && y <= 2199; }

// The two layouts exclude each other, because the third character is "-" in one and a digit of the
// year in the other.
long MatchDate(std::string_view v) {
  // MM-DD-YYYY
  if (v.size() >= 10 && v[2] == '-' && v[5] == '-' && GoodMonth(TwoDigits(v, 0)) &&
      GoodDay(TwoDigits(v, 3)) && GoodYear(FourDigits(v, 6)))
    return 10;
  // YYYY.MMDD
  if (v.size() >= 9 && v[4] == '.' && GoodYear(FourDigits(v, 0)) && GoodMonth(TwoDigits(v, 5)) &&
      GoodDay(TwoDigits(v, 7)))
    return 9;
  return -1;
}

// H:MM:SS with optional ".t"; answers its length and the hour, or -1.
long MatchClock(std::string_view v, int& hour) {
  std::size_t n = 0;
  if (n < v.size() && IsDigit(v[n]))
    ++n;
  else
    return -1;
  if (n < v.size() && IsDigit(v[n]))
    ++n;
  if (n >= v.size() || v[n] != ':')
    return -1;
  // One or two digits, so up to 99 here; MatchTime sets the limit on the hour.
  hour = n == 1 ? v[0] - '0' : (v[0] - '0') * 10 + (v[1] - '0');
  int minute = TwoDigits(v, n + 1);
  if (minute < 0 || minute > 59 || n + 3 >= v.size() || v[n + 3] != ':')
    return -1;
  int second = TwoDigits(v, n + 4);
  if (second < 0 || second > 59)
    return -1;
  // Steps over ":MM:SS". For "9:05:30.5" n goes from 1 to 7, and the tenths below bring it to 9.
  n += 6;
  if (n + 1 < v.size() && v[n] == '.' && IsDigit(v[n + 1]))
    n += 2;
  return static_cast<long>(n);
}

long MatchTime(std::string_view v) {
  // At least 0, so a time value is not refused outright; what does not fit is left after the
  // match. "24:00:00" fails the hour test below and matches just its "24".
  long best = MatchNumber(v, false);  // HH.MMSSt, may be empty
  int hour = 0;
  long clock = MatchClock(v, hour);
  if (clock > 0) {
    if (hour <= 23)
      best = std::max(best, clock);
    std::size_t c = static_cast<std::size_t>(clock);
    // The half-day mark is a blank and one letter, and needs an hour from 1 to 12. After "13:00:00
    // P" the match ends at the seconds and leaves " P" over.
    if (hour >= 1 && hour <= 12 && c + 1 < v.size() && v[c] == ' ' &&
        (v[c + 1] == 'A' || v[c + 1] == 'P'))
      best = std::max(best, clock + 2);
  }
  return best;
}

constexpr const char* kActivityWords[] = {"0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",
                                          "9",  "10", "99", "OS", "BS", "RO", "FS", "SS", "SR",
                                          "SI", "UE", "EC", "BM", "ST", "CC", "PR", "O",  "P",
                                          "CE", "CI"};

long MatchActivity(std::string_view v) {
  long best = -1;
  for (const char* word : kActivityWords) {
    std::string_view w(word);
    // Every word is tried and the longest kept, so "10" wins over "1" and "OS" over "O" whatever
    // the order of the table.
    if (v.substr(0, w.size()) == w)
      best = std::max(best, static_cast<long>(w.size()));
  }
  return best;
}

long MatchUnits(std::string_view v) {
  if (v.size() >= 4 && v[0] >= '0' && v[0] <= '3' && v[1] >= '0' && v[1] <= '2' && v[2] >= '0' &&
      v[2] <= '2' && v[3] >= '0' && v[3] <= '4')
    return 4;
  return -1;
}

long MatchValue(Form form, std::string_view v) {
  switch (form) {
    case Form::TextMaybeEmpty: return MatchPrintable(v, true);
    case Form::Text:
    case Form::Free: return MatchPrintable(v, false);
    case Form::Number: return MatchNumber(v, true);
    case Form::Unsigned: {
      long n = Digits(v, 0);
      // Unlike Number, this form needs at least one digit.
      return n > 0 ? n : -1;
    }
    case Form::Flag: return !v.empty() && (v[0] == '0' || v[0] == '1') ? 1 : -1;
    case Form::Units: return MatchUnits(v);
    case Form::Date: return MatchDate(v);
    case Form::Time: return MatchTime(v);
    case Form::Activity: return MatchActivity(v);
    // Matches nothing after the "=", so in "57=x" the pair is "57=" and the "x" is left to the
    // caller.
    case Form::Empty: return 0;
    case Form::Bad: break;
  }
  return -1;
}

}  // namespace

// Forms without a quick check, and labels without a form, become kJobQuickNone, which sends their
// lines to job_MatchPair.
const std::array<std::uint8_t, kJobQuickLabels> kJobQuickForms = [] {
  std::array<std::uint8_t, kJobQuickLabels> quick{};
  for (int label = 0; label < kJobQuickLabels; ++label) {
    std::uint8_t& q = quick[static_cast<std::size_t>(label)];
    switch (FormOf(label)) {
      case Form::Text:
      case Form::Free: q = kJobQuickText; break;
      case Form::TextMaybeEmpty: q = kJobQuickTextMaybeEmpty; break;
      case Form::Number: q = kJobQuickNumber; break;
      default: q = kJobQuickNone; break;
    }
  }
  return quick;
}();

// `line` may reach past its line end, as no form takes one. The length covers the matching prefix,
// so the caller must check what follows it. `label` and `valueAt` are set on success and left
// alone otherwise.
std::size_t job_MatchPair(std::string_view line, int& label, std::size_t& valueAt) {
  std::size_t n = 0;
  if (line.size() >= 8)
    n = std::min<std::size_t>(Passing(NotDigits(Word(line.data()))), 6);
  else
    while (n < line.size() && n <= 5 && IsDigit(line[n]))
      ++n;
  // A leading zero is refused except for label 0 itself: "0=" fits, "05=" does not.
  if (n == 0 || n > 5 || (n > 1 && line[0] == '0') || n >= line.size() || line[n] != '=')
    return 0;
  int number = 0;
  for (std::size_t i = 0; i < n; ++i)
    number = number * 10 + (line[i] - '0');
  Form form = FormOf(number);
  long length = MatchValue(form, line.substr(n + 1));
  if (length < 0)
    return 0;
  label = number;
  valueAt = n + 1;
  return n + 1 + static_cast<std::size_t>(length);
}

namespace {

void BadToken(JobToken& token, char c, int line) {
  token.label = -1;
  token.value = static_cast<long>(line);
  token.text = "-->";
  // A NUL is left out, as it would end the text early for a reader of C strings.
  if (c != '\0')
    token.text += c;
  token.text += "<--";
}

std::int16_t Clamp16(long v) { return static_cast<std::int16_t>(std::clamp(v, -32768L, 32767L)); }

// Reads leading digits of `s` as a number, saturating.
long ReadDigits(std::string_view s) {
  long v = 0;
  for (char c : s) {
    if (!IsDigit(c))
      break;
    // The cap keeps the next step, at most 10000009, within a 32-bit long; Clamp16 later brings
    // large values down to 32767.
    v = std::min(v * 10 + (c - '0'), 1000000L);
  }
  return v;
}

double ReadReal(std::string_view s) {
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  (void)p;
  // An empty value or a lone "-" passes MatchNumber but holds no number, and reads as 0.
  return ec == std::errc() ? v : 0.0;
}

// Expects a value as MatchTime cut it. The fixed steps from the first colon depend on two-digit
// minutes and seconds.
JobTime DecodeTime(std::string_view v) {
  JobTime t{0, 0, 0, 0};
  std::size_t colon = v.find(':');
  if (colon != std::string_view::npos) {
    t.hour = Clamp16(ReadDigits(v));
    t.minute = Clamp16(ReadDigits(v.substr(colon + 1)));
    t.second = Clamp16(ReadDigits(v.substr(colon + 4)));
    std::size_t dot = v.find('.');
    if (dot != std::string_view::npos)
      t.tenths = Clamp16(ReadDigits(v.substr(dot + 1, 1)));
    // Hour 12 stays 12, while "1:00:00 P" becomes 13.
    if (v.find('P') != std::string_view::npos && t.hour < 12)
      t.hour = static_cast<std::int16_t>(t.hour + 12);
    return t;
  }
  // HH.MMSSt: the decimals read by position, missing ones as 0.
  std::size_t dot = v.find('.');
  t.hour = Clamp16(ReadDigits(v.substr(0, dot)));
  if (dot != std::string_view::npos) {
    std::string frac(v.substr(dot + 1, 5));
    // "9.5" pads to "50000", which is 50 minutes, and "9.0530" to "05300", which is 5 minutes 30
    // seconds.
    frac.resize(5, '0');
    t.minute = Clamp16(ReadDigits(frac.substr(0, 2)));
    t.second = Clamp16(ReadDigits(frac.substr(2, 2)));
    t.tenths = Clamp16(ReadDigits(frac.substr(4, 1)));
  }
  return t;
}

}  // namespace

namespace {
// The position in the table is the activity code, so the order must not change; both lookups below
// count on eleven entries.
constexpr const char* kActivityLetters[] = {"OS", "BS", "FS", "SS", "SR", "SI",
                                            "UE", "EC", "ST", "CC", "PR"};
}

int job_ActivityCodeOf(std::string_view letters) {
  // The aliases work one way: RO gives code 1, and code 1 gives back BS. BM and EC share code 7
  // likewise.
  if (letters == "RO")
    return 1;
  if (letters == "BM")
    return 7;
  for (int i = 0; i <= 10; ++i)
    if (letters == kActivityLetters[i])
      return i;
  // Reached also by words the grammar accepts, such as "O" or "CE".
  return -1;
}

const char* job_ActivityLettersOf(int code) {
  return code >= 0 && code <= 10 ? kActivityLetters[code] : nullptr;
}

void job_ResetScanner(JobScanner& scanner, std::string_view input) {
  // The scanner keeps a view, so the text must outlive the scan.
  scanner.input = input;
  scanner.pos = 0;
  scanner.line = 1;
  scanner.atLineStart = true;
}

// Each call yields one token. Empty lines are counted and skipped. Once a pair or a bad token has
// been taken from a line, each further character on it comes back as a bad token of its own:
// "57=ab" gives the pair and then two bad tokens.
int job_Lex(JobScanner& s, JobToken& token) {
  while (s.pos < s.input.size()) {
    const char c = s.input[s.pos];
    if (c == '\n') {
      ++s.line;
      ++s.pos;
      s.atLineStart = true;
      continue;
    }
    if (!s.atLineStart) {
      BadToken(token, c, s.line);
      ++s.pos;
      return 1;
    }
    std::string_view rest = s.input.substr(s.pos);
    std::string_view line = rest.substr(0, rest.find('\n'));
    int label = 0;
    std::size_t valueAt = 0;
    std::size_t length = job_MatchPair(line, label, valueAt);
    if (length == 0) {
      BadToken(token, c, s.line);
      ++s.pos;
      s.atLineStart = false;
      return 1;
    }
    std::string_view pair = line.substr(0, length);
    // Decoding still gets the label as written; the token's own label is folded to 90.
    token.label = In(label, 90, 109) ? 90 : label;
    token.text = std::string(pair.substr(0, kJobTextMax));
    job_ParseLabelValue(token, label, pair.substr(valueAt), pair);
    // Moves past the whole pair, even where the token's text was cut to kJobTextMax.
    s.pos += length;
    s.atLineStart = false;
    return 1;
  }
  return 0;
}

// `value` must already fit the label's form, as job_MatchPair ensures. Labels that no branch
// names, such as 7 or 57, keep the empty value set first, and so does label 15 with 16 characters
// or more.
void job_ParseLabelValue(JobToken& token, int label, std::string_view value, std::string_view pair) {
  token.value = std::monostate{};
  if (OneOf(label, {0, 1, 2, 4, 5, 50, 53, 54, 55, 56, 60, 62, 65, 66, 78, 84, 85, 86, 88}) ||
      (label == 15 && value.size() < 16)) {
    token.value = std::string(value.substr(0, kJobValueMax));
  } else if (In(label, 90, 109)) {
    // The whole pair is kept because the token's label no longer tells which free label it was;
    // "95=abc" stays "95=abc".
    token.value = std::string(pair.substr(0, kJobValueMax));
  } else if (OneOf(label, {3, 6, 20, 33, 58, 59, 63, 64, 87, 89}) || In(label, 9, 14) ||
             In(label, 28, 31) || In(label, 36, 49) || In(label, 67, 77) || In(label, 80, 83)) {
    token.value = ReadReal(value);
  } else if (label == 22) {
    token.value = ReadDigits(value);
  } else if (label == 23 && value.size() >= 4) {
    JobUnits u{};
    for (int i = 0; i < 4; ++i)
      u.digit[i] = static_cast<std::int16_t>(value[static_cast<std::size_t>(i)] - '0');
    // A 0 in the first two places stands for a default, so "0000" decodes to 3, 2, 0, 0.
    if (u.digit[0] == 0)
      u.digit[0] = 3;
    if (u.digit[1] == 0)
      u.digit[1] = 2;
    token.value = u;
  } else if (label == 51 && value.size() >= 9) {
    // The third character tells the two layouts of MatchDate apart.
    if (value[2] == '-')
      token.value = JobDate{static_cast<std::int16_t>(FourDigits(value, 6)),
                            static_cast<std::int16_t>(TwoDigits(value, 0)),
                            static_cast<std::int16_t>(TwoDigits(value, 3))};
    else
      token.value = JobDate{static_cast<std::int16_t>(FourDigits(value, 0)),
                            static_cast<std::int16_t>(TwoDigits(value, 5)),
                            static_cast<std::int16_t>(TwoDigits(value, 7))};
  } else if (label == 52) {
    token.value = DecodeTime(value);
  } else if (label == 61) {
    // Zeroing the struct ends `letters` properly, as both branches copy at most four characters
    // into its five.
    JobActivity a{};
    if (!value.empty() && IsDigit(value[0])) {
      a.kind = 0;
      a.code = static_cast<std::int16_t>(ReadDigits(value));
      // Code 99 has no letters, so `letters` stays empty for it.
      if (const char* letters = job_ActivityLettersOf(a.code))
        std::strncpy(a.letters, letters, sizeof a.letters - 1);
    } else {
      a.kind = 1;
      a.code = static_cast<std::int16_t>(job_ActivityCodeOf(value));
      std::string_view letters = value.substr(0, sizeof a.letters - 1);
      std::copy(letters.begin(), letters.end(), a.letters);
    }
    token.value = a;
  }
}
