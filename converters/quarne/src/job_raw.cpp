// Packed-line splitting and the JOB to RAW line rules.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <variant>

#include "job.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define JOB_WIDE_LINES 1
#endif

namespace {

constexpr const char* kLineEnd = "\r\n";

// The next read of at most `max` characters, through the line end.
std::string_view NextRead(std::string_view text, std::size_t& pos, std::size_t max) {
  std::size_t end = std::min(text.size(), pos + max);
  std::size_t lf = text.find('\n', pos);
  if (lf != std::string_view::npos && lf < end)
    end = lf + 1;
  std::string_view piece = text.substr(pos, end - pos);
  pos = end;
  return piece;
}

void WriteLine(std::string& out, std::string_view text) {
  out.append(text);
  out.append(kLineEnd);
}

}  // namespace

bool job_IsPacked(std::string_view text) {
  std::size_t pos = 0, total = 0, reads = 0;
  while (reads < 64 && pos < text.size()) {
    total += NextRead(text, pos, 127).size();
    ++reads;
  }
  return total > 12 * reads;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One read split onto lines: a blank before digits and "=" becomes a line end.
// A NUL ends what is looked at, as it ends a C string.
void SplitRead(std::string_view read, std::string& out) {
  if (!read.empty() && read.back() == '\n')
    read.remove_suffix(1);
  const std::size_t from = out.size();
  out.append(read);
  char* text = out.data() + from;
  const void* nul = std::memchr(read.data(), '\0', read.size());
  const std::size_t limit =
      nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - read.data()) : read.size();
  for (std::size_t i = 0; i + 2 < limit; ++i) {
    if (text[i] != ' ' || !IsDigit(text[i + 1]))
      continue;
    std::size_t j = i + 2;
    while (j < limit && IsDigit(text[j]))
      ++j;
    if (j < limit && text[j] == '=')
      text[i] = '\n';
    i = j - 1;
  }
  out.push_back('\n');
}

}  // namespace

std::size_t job_SplitReads(std::string_view in, bool last, std::string& out) {
  constexpr std::size_t kRead = 255;
  std::size_t pos = 0;
  while (pos < in.size()) {
    std::size_t room = std::min(in.size() - pos, kRead);
    const void* lf = std::memchr(in.data() + pos, '\n', room);
    std::size_t end;
    if (lf)
      end = static_cast<std::size_t>(static_cast<const char*>(lf) - in.data()) + 1;
    else if (room == kRead || last)
      end = pos + room;
    else
      break;  // the read goes on in the next part
    SplitRead(in.substr(pos, end - pos), out);
    pos = end;
  }
  return pos;
}

bool job_SplitPackedLines(std::string_view in, std::string& out) {
  job_SplitReads(in, true, out);
  return true;
}

void job_WriteHeaderComment(std::string& out, const char*, int separatorLabel) {
  WriteLine(out, ";Converted from JOB to RAW by OV Fenwray 2.0");
  WriteLine(out, ";Activity separator label: " + std::to_string(separatorLabel));
}

namespace {

enum State { kNormal, kAfterJobName, kInActivityRun };

// Appends to a buffer whose room was made beforehand. Short texts are copied
// as one fixed-size block when the input has that much left (the bytes past
// the text are overwritten by what follows).
struct Sink {
  char* at;
  const char* inputEnd;

  template <std::size_t N>
  void Put(const char (&literal)[N]) {
    std::memcpy(at, literal, N - 1);
    at += N - 1;
  }
  void Put(std::string_view text) {
    constexpr std::size_t kBlock = 32;
    if (text.size() <= kBlock && static_cast<std::size_t>(inputEnd - text.data()) >= kBlock)
      std::memcpy(at, text.data(), kBlock);
    else
      std::memcpy(at, text.data(), text.size());
    at += text.size();
  }
  void Line(std::string_view text) {
    Put(text);
    Put("\r\n");
  }
};

// Most a single input line can add: "61=10", "61=0" or "61=3" and a line of
// at most 67 characters, each with its line end, and room for a block copy.
constexpr std::size_t kLineRoom = 7 + 6 + 2 + kJobTextMax + 2 + 32;
// Most the AVX-512 lines store at once: 64 bytes of lines, each a "61=3" line before it.
constexpr std::size_t kWideRoom = 64 + 6 * 32;

bool IsActivity10(std::string_view pair, std::size_t valueAt) {
  JobToken token;
  job_ParseLabelValue(token, 61, pair.substr(valueAt), pair);
  return std::get<JobActivity>(token.value).code == 10;
}

// Bit i of each mask tells of byte i of a stretch of 64: a line feed, a byte that is not a
// digit, a byte that is not printable.
struct ByteMasks {
  std::uint64_t lf = 0, notDigit = 0, notPrintable = 0;
};

ByteMasks MasksOf(const char* p) {
  ByteMasks m;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i belowDigits = _mm_set1_epi8('0' - 1), aboveDigits = _mm_set1_epi8('9' + 1);
  const __m128i belowPrintable = _mm_set1_epi8(' ' - 1), abovePrintable = _mm_set1_epi8('~' + 1);
  std::uint64_t digits = 0, printable = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    // Signed compares: a byte from 0x80 up is below both ranges.
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(x, belowDigits), _mm_cmplt_epi8(x, aboveDigits));
    const __m128i print =
        _mm_and_si128(_mm_cmpgt_epi8(x, belowPrintable), _mm_cmplt_epi8(x, abovePrintable));
    const int shift = 16 * i;
    m.lf |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, lf))))
            << shift;
    digits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(digit))) << shift;
    printable |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(print))) << shift;
  }
  m.notDigit = ~digits;
  m.notPrintable = ~printable;
#else
  for (int i = 0; i < 64; ++i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (c == '\n')
      m.lf |= bit;
    if (c < '0' || c > '9')
      m.notDigit |= bit;
    if (c < ' ' || c > '~')
      m.notPrintable |= bit;
  }
#endif
  return m;
}

// The masks of the input two stretches at a time, so that a line of fewer than 64 bytes that
// starts in the first is seen whole.
class LineWindow {
public:
  LineWindow(const char* begin, const char* end) : base_(begin), end_(end) {
    if (end_ - base_ >= 128) {
      low_ = MasksOf(base_);
      high_ = MasksOf(base_ + 64);
    } else {
      base_ = end_;  // too short: every line goes to the pair matcher
    }
  }

  // Masks of the 64 bytes from `p`; false when they are not all in the input.
  bool At(const char* p, ByteMasks& m) {
    if (p - base_ >= 64) {
      const std::ptrdiff_t skip = (p - base_) / 64 * 64;
      if (end_ - base_ - skip < 128)
        return false;
      low_ = skip == 64 ? high_ : MasksOf(base_ + skip);
      base_ += skip;
      high_ = MasksOf(base_ + 64);
    }
    if (p < base_)
      return false;
    const unsigned r = static_cast<unsigned>(p - base_);
    m.lf = Window(low_.lf, high_.lf, r);
    m.notDigit = Window(low_.notDigit, high_.notDigit, r);
    m.notPrintable = Window(low_.notPrintable, high_.notPrintable, r);
    return true;
  }

private:
  static std::uint64_t Window(std::uint64_t low, std::uint64_t high, unsigned r) {
#if defined(__SIZEOF_INT128__)
    __extension__ using Pair = unsigned __int128;
    return static_cast<std::uint64_t>((static_cast<Pair>(high) << 64 | low) >> r);
#else
    return r == 0 ? low : low >> r | high << (64 - r);
#endif
  }

  const char* base_;
  const char* end_;
  ByteMasks low_, high_;
};

// The quick check of the value p[from..content) of a pair whose label has the quick form
// `form` (masks: bit i for p[i]): text printable and, for kJobQuickText, not empty; a number
// of digits with an optional leading "-" and at most one "." with a digit after it.
// notPrintable() gives the mask of the bytes that are not printable.
template <typename Mask, typename NotPrintable>
[[gnu::always_inline]] inline bool QuickValue(int form, const char* p, Mask notDigit,
                                              NotPrintable notPrintable, Mask value,
                                              unsigned from, unsigned content) {
  switch (form) {
    case kJobQuickText:
      if (content == from)
        return false;
      [[fallthrough]];
    case kJobQuickTextMaybeEmpty:
      return (notPrintable() & value) == 0;
    case kJobQuickNumber: {
      Mask odd = notDigit & value;
      if (content > from && p[from] == '-')
        odd &= static_cast<Mask>(~(Mask{1} << from));
      if (odd != 0) {
        // One "." with a digit after it.
        const unsigned dot = static_cast<unsigned>(std::countr_zero(odd));
        if ((odd & (odd - 1)) != 0 || p[dot] != '.' || dot + 1 >= content)
          return false;
      }
      return true;
    }
    default:
      return false;
  }
}

// The line at byte `s` of the 64 bytes at `b` (masks `m`: bit i for b[i]) whose line feed is
// byte `lf`, when it holds one pair of a label below kJobQuickLabels whose value the masks
// check whole: the end of its pair (before the line end), its label and where its value
// begins; false when the line is not so (job_MatchPair then decides). A pair taken here is
// the one job_MatchPair takes, followed by its line end.
[[gnu::always_inline]] inline bool QuickLine(const char *b, const ByteMasks &m, unsigned s,
                                             unsigned lf, bool crLf, unsigned &content, int &label,
                                             unsigned &from) {
  content = lf;
  if (crLf && lf > s && b[lf - 1] == '\r')
    content = lf - 1;
  // The line feed is no digit: the run of digits stops at it at the latest.
  const auto digits = static_cast<unsigned>(std::countr_zero(m.notDigit >> s));
  if (digits == 0 || digits > 2 || s + digits >= content || b[s + digits] != '=' ||
      (digits == 2 && b[s] == '0'))
    return false;
  const int number = digits == 1 ? b[s] - '0' : (b[s] - '0') * 10 + (b[s + 1] - '0');
  from = s + digits + 1;
  // Bits from..content-1: the value.
  const std::uint64_t value = (std::uint64_t{1} << content) - (std::uint64_t{1} << from);
  if (!QuickValue(
          kJobQuickForms[static_cast<std::size_t>(number)], b, m.notDigit,
          [&] { return m.notPrintable; }, value, from, content))
    return false;
  label = number;
  return true;
}

// The same for a line of fewer than 64 bytes at `p`: its pair length, label, value start and
// line end length.
bool QuickPair(const char *p, const ByteMasks &m, bool crLf, std::size_t &length, int &label,
               std::size_t &valueAt, int &lineEnd) {
  if (m.lf == 0)
    return false;
  const unsigned lf = static_cast<unsigned>(std::countr_zero(m.lf));
  unsigned content = 0, from = 0;
  if (!QuickLine(p, m, 0, lf, crLf, content, label, from))
    return false;
  length = content;
  valueAt = from;
  lineEnd = static_cast<int>(lf + 1 - content);
  return true;
}

#if defined(__SSE2__)
// kLowBits[n]: the lowest n bits set.
constexpr auto kLowBits = [] {
  std::array<unsigned, 17> bits{};
  for (unsigned n = 0; n <= 16; ++n)
    bits[n] = (1u << n) - 1;
  return bits;
}();

// The same check as QuickPair for a line that ends within the 16 bytes `x` at `p` (`lfs`: the
// line feeds among them, not none), from masks of those 16 bytes alone.
[[gnu::always_inline]] inline bool QuickShortPair(const char* p, __m128i x, unsigned lfs, bool crLf,
                                                  std::size_t& length, int& label,
                                                  std::size_t& valueAt, int& lineEnd) {
  const unsigned lf = static_cast<unsigned>(std::countr_zero(lfs));
  unsigned content = lf;
  lineEnd = 1;
  if (crLf && lf > 0 && p[lf - 1] == '\r') {
    content = lf - 1;
    lineEnd = 2;
  }
  const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8('0' - 1)),
                                      _mm_cmplt_epi8(x, _mm_set1_epi8('9' + 1)));
  const unsigned notDigit = ~static_cast<unsigned>(_mm_movemask_epi8(digit));
  const unsigned digits = static_cast<unsigned>(std::countr_zero(notDigit));
  // The "=" lies before the line end (no LF or CR is one), so before `content`.
  if (digits - 1 > 1 || p[digits] != '=' || (digits == 2 && p[0] == '0'))
    return false;
  const int number = digits == 1 ? p[0] - '0' : (p[0] - '0') * 10 + (p[1] - '0');
  const unsigned from = digits + 1;
  const unsigned value = kLowBits[content] ^ kLowBits[from];  // bits from..content-1
  const auto notPrintable = [&] {
    const __m128i print = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(' ' - 1)),
                                        _mm_cmplt_epi8(x, _mm_set1_epi8('~' + 1)));
    return ~static_cast<unsigned>(_mm_movemask_epi8(print));
  };
  if (!QuickValue(kJobQuickForms[static_cast<std::size_t>(number)], p, notDigit, notPrintable,
                  value, from, content))
    return false;
  length = content;
  label = number;
  valueAt = from;
  return true;
}
#endif

// Labels below 90 whose line, out of an activity run or a job name, is written as it stands
// (the separator label aside).
constexpr auto kWrittenAsRead = [] {
  std::array<bool, 90> plain{};
  for (int label = 0; label < 90; ++label)
    plain[static_cast<std::size_t>(label)] =
        label != 2 && label != 50 && label != 61 && label != 62;
  return plain;
}();

// From `p` on, while at least 96 bytes are left, out of an activity run and a job name and
// while `at` has not passed `roomEnd`: the lines that QuickLine takes and that are written as
// they stand, each copied to `at` with CR LF (after a "61=3" line for the separator label).
// The masks are made once for each stretch of 64 bytes from a line start, and every line
// that ends within the stretch is taken from them; no stretch starts after `lastWindow`.
// Answers where it stopped.
const char *PlainLines(const char *p, const char *end, const char *lastWindow, char *&at,
                       const char *roomEnd, bool crLf, int separator, int &lineNo) {
  char *o = at;
  int n = lineNo;
  while (end - p >= 96 && p <= lastWindow) {
    const ByteMasks m = MasksOf(p);
    std::uint64_t lfs = m.lf;
    unsigned s = 0; // where the next line starts
    bool stop = false;
    while (lfs != 0) {
      const unsigned lf = static_cast<unsigned>(std::countr_zero(lfs));
      unsigned content = 0, from = 0;
      int label = 0;
      if (o > roomEnd || !QuickLine(p, m, s, lf, crLf, content, label, from) || label >= 90 ||
          !kWrittenAsRead[static_cast<std::size_t>(label)]) {
        stop = true;
        break;
      }
      std::memcpy(o, "61=3\r\n\0", 8); // kept only for the separator label
      o += separator != 0 && label == separator ? 6 : 0;
      const unsigned length = content - s;
      // The line, then its end over the rest; the 32 bytes read lie within the 96.
      if (length <= 32)
        std::memcpy(o, p + s, 32);
      else
        std::memcpy(o, p + s, length);
      o += length;
      std::memcpy(o, "\r\n", 2);
      o += 2;
      ++n;
      s = lf + 1;
      lfs &= lfs - 1;
    }
    p += s;
    if (stop || s == 0)
      break;
  }
  at = o;
  lineNo = n;
  return p;
}

std::atomic<bool> wideLinesAllowed{true};

#if defined(JOB_WIDE_LINES)
#define JOB_WIDE_TARGET gnu::target("avx512f,avx512bw,bmi,bmi2,popcnt,lzcnt")

// The same for lines that end in CR LF, 64 bytes at a time with AVX-512: the lines of a label
// of one digit written as they stand and the station (2=) and backsight (62=) lines are
// checked together from masks of the 64 bytes and copied as they are, with "61=3" before each
// line of the separator label, "61=0" before a station and "61=1" before a backsight, whose
// label becomes 5. Answers where it stopped: at the first line it does not take, or less than
// 64 bytes before `end`.
class WideLines {
public:
  // `expand`: the processor has vpexpandb (AVX-512 VBMI2).
  WideLines(int separator, bool expand) : expand_(expand) {
    // The class of each digit as a label of one digit, or as the first digit of 62 or its
    // second; no form for a label not written as it stands.
    alignas(64) std::uint8_t classes[64] = {};
    for (int label = 0; label <= 9; ++label) {
      std::uint8_t c = 0;
      switch (kJobQuickForms[static_cast<std::size_t>(label)]) {
      case kJobQuickNumber:
        c = kNumber;
        break;
      case kJobQuickText:
        c = kText;
        break;
      case kJobQuickTextMaybeEmpty:
        c = kMaybeEmpty;
        break;
      default:
        break;
      }
      if (label == 2)
        c |= kTwo;
      else if (!kWrittenAsRead[static_cast<std::size_t>(label)])
        c = 0;
      else if (c != 0 && separator != 0 && label == separator)
        c |= kSeparator;
      if (label == 6)
        c |= kSix;
      for (int lane = 0; lane < 4; ++lane)
        classes[16 * lane + label] = c;
    }
    std::memcpy(classes_, classes, sizeof classes_);
  }

  [[JOB_WIDE_TARGET]] const char *Run(const char *p, const char *end, char *&at, const char *limit,
                                      int &lineNo) const;

private:
  enum : std::uint8_t {
    kNumber = 1,
    kText = 2,       // not empty
    kMaybeEmpty = 4, // a text that may be empty
    kSeparator = 8,
    kTwo = 16,
    kSix = 32
  };
  std::uint8_t classes_[64];
  bool expand_;
};

// The lines written before a backsight's "2" (after its "6"), a station and a separator line,
// as 8 bytes in memory order.
constexpr std::uint64_t LineBytes(const char (&text)[7]) {
  std::uint64_t bytes = 0;
  for (int i = 5; i >= 0; --i)
    bytes = bytes << 8 | static_cast<unsigned char>(text[i]);
  return bytes;
}
constexpr std::uint64_t kBacksightLine = LineBytes("1=1\r\n\0");
constexpr std::uint64_t kStationLine = LineBytes("61=0\r\n");
constexpr std::uint64_t kSeparatorLine = LineBytes("61=3\r\n");

// vpexpandb: the bytes of `a` in turn at the bits of `k`, the others from `src`. Written out,
// as the function runs on processors without it too (only where it is there does it come here).
[[JOB_WIDE_TARGET]] inline __m512i ExpandBytes(__m512i src, std::uint64_t k, __m512i a) {
  const __mmask64 m = k;
  asm("vpexpandb %1, %0%{%2%}" : "+v"(src) : "v"(a), "Yk"(m));
  return src;
}

[[JOB_WIDE_TARGET]] const char *WideLines::Run(const char *p, const char *end, char *&at,
                                               const char *limit, int &lineNo) const {
  __m512i classes = _mm512_loadu_si512(classes_);
  __m512i cLf = _mm512_set1_epi8('\n'), cCr = _mm512_set1_epi8('\r'), cEq = _mm512_set1_epi8('='),
          cDot = _mm512_set1_epi8('.'), cMinus = _mm512_set1_epi8('-'),
          cZero = _mm512_set1_epi8('0'), cNine = _mm512_set1_epi8(9),
          cBlank = _mm512_set1_epi8(' '), cPrintable = _mm512_set1_epi8('~' - ' '),
          cLow = _mm512_set1_epi8(0x0F);
  __m512i cFormed = _mm512_set1_epi8(kNumber | kText | kMaybeEmpty),
          cNumber = _mm512_set1_epi8(kNumber), cText = _mm512_set1_epi8(kText),
          cSeparator = _mm512_set1_epi8(kSeparator), cTwo = _mm512_set1_epi8(kTwo),
          cSix = _mm512_set1_epi8(kSix), cFive = _mm512_set1_epi8('5');
  alignas(64) static constexpr char kSeparatorLines[65] =
      "61=3\r\n61=3\r\n61=3\r\n61=3\r\n61=3\r\n61=3\r\n61=3\r\n61=3\r\n61=3\r\n61=3\r\n61=3";
  __m512i cLines = _mm512_load_si512(kSeparatorLines);
  // Kept in registers rather than made again on each pass.
  asm(""
      : "+v"(classes), "+v"(cLf), "+v"(cCr), "+v"(cEq), "+v"(cDot), "+v"(cMinus), "+v"(cZero),
        "+v"(cNine), "+v"(cBlank), "+v"(cPrintable), "+v"(cLow));
  asm(""
      : "+v"(cFormed), "+v"(cNumber), "+v"(cText), "+v"(cSeparator), "+v"(cTwo), "+v"(cSix),
        "+v"(cFive), "+v"(cLines));
  char *o = at;
  int n = lineNo;
  const bool expand = expand_;
  if (end - p < 64)
    return p;
  const char *const last = end - 64; // the last place a stretch may start
  while (p <= last && o <= limit) {
    const __m512i x = _mm512_loadu_si512(p);
    const std::uint64_t lf = _mm512_cmpeq_epi8_mask(x, cLf);
    if (lf == 0)
      break;
    const std::uint64_t cr = _mm512_cmpeq_epi8_mask(x, cCr);
    const std::uint64_t digit = _mm512_cmple_epu8_mask(_mm512_sub_epi8(x, cZero), cNine);
    const std::uint64_t eq = _mm512_cmpeq_epi8_mask(x, cEq);
    const std::uint64_t dot = _mm512_cmpeq_epi8_mask(x, cDot);
    const std::uint64_t minus = _mm512_cmpeq_epi8_mask(x, cMinus);
    const std::uint64_t printable = _mm512_cmple_epu8_mask(_mm512_sub_epi8(x, cBlank), cPrintable);
    // The class of each digit by its low four bits.
    const __m512i cls = _mm512_shuffle_epi8(classes, _mm512_and_si512(x, cLow));
    const std::uint64_t formed = _mm512_mask_test_epi8_mask(digit, cls, cFormed);
    const std::uint64_t isNumber = _mm512_mask_test_epi8_mask(digit, cls, cNumber);
    const std::uint64_t isText = _mm512_mask_test_epi8_mask(digit, cls, cText);
    const std::uint64_t isSeparator = _mm512_mask_test_epi8_mask(digit, cls, cSeparator);
    const std::uint64_t isTwo = _mm512_mask_test_epi8_mask(digit, cls, cTwo);
    const std::uint64_t isSix = _mm512_mask_test_epi8_mask(digit, cls, cSix);

    const unsigned lastLf = 63 - static_cast<unsigned>(_lzcnt_u64(lf));
    const std::uint64_t whole = ~std::uint64_t{0} >> (63 - lastLf); // the lines that end here
    const std::uint64_t starts = 1 | lf << 1; // the one after the last line feed too
    // A label of one digit of a form and "=", and "62=".
    const std::uint64_t one = starts & formed & eq >> 1;
    const std::uint64_t backsight = starts & isSix & isTwo >> 1 & eq >> 2;
    const std::uint64_t valueAt = one << 2 | backsight << 3;
    const std::uint64_t lineEnds = lf >> 1; // the CR of each line (checked below)
    // The values of the number lines: each borrows from its own line's end, which is cleared.
    const std::uint64_t number = (lineEnds - ((one & isNumber) << 2)) & ~lineEnds;
    // In a number: digits, a "-" first and one "." with a digit after it.
    const std::uint64_t numberDigits = number & digit;
    const std::uint64_t afterDots = (number & dot) << 1;
    const std::uint64_t secondDot = (numberDigits + (afterDots & digit)) & ~numberDigits & dot;
    // Where a text that must not be empty begins.
    const std::uint64_t filled = (one & isText) << 2 | backsight << 3;
    // Bytes that are not printable but a line's CR and LF: in a label or a number they are
    // faults of their own too, so the text lines need no mask of their own.
    std::uint64_t bad = (starts & ~(one | backsight)) | (lf & ~(cr << 1)) |
                        (number & ~(digit | dot | (minus & valueAt))) | (afterDots & ~digit) |
                        secondDot | ~(printable | lf | lineEnds) | (filled & lineEnds);
    bad &= whole;
    unsigned taken = lastLf + 1;
    if (bad != 0) {
      // Up to the start of the line of the first fault.
      const unsigned first = static_cast<unsigned>(_tzcnt_u64(bad));
      const std::uint64_t before = starts & (~std::uint64_t{0} >> (63 - first));
      taken = 63 - static_cast<unsigned>(_lzcnt_u64(before));
      if (taken == 0)
        break;
    }
    std::uint64_t takenBits = _bzhi_u64(~std::uint64_t{0}, taken);
    const std::uint64_t stations = one & isTwo & takenBits;
    const std::uint64_t backsightTwos = backsight << 1 & takenBits;
    std::uint64_t separators = one & isSeparator & takenBits;
    unsigned count = static_cast<unsigned>(_mm_popcnt_u64(separators));
    if (expand && (stations | backsightTwos) == 0 && count <= 2) {
      // Separator lines only, at most two: the 64 bytes spread out, a "61=3" line in each gap,
      // and the output past its first 64 bytes stored from the last separator line on, so the
      // last gap must end within them. Else that line starts the next stretch.
      if (separators >> (count == 2 ? 53 : 59) != 0) {
        taken = 63 - static_cast<unsigned>(_lzcnt_u64(separators));
        takenBits = _bzhi_u64(~std::uint64_t{0}, taken);
        separators &= takenBits;
        --count;
      }
      const std::uint64_t first = _blsi_u64(separators);
      const std::uint64_t second = _blsi_u64(_blsr_u64(separators));
      const std::uint64_t gaps = (first + (second << 6)) * 0x3F;
      const __m512i spread = ExpandBytes(ExpandBytes(x, gaps, cLines), ~gaps, x);
      _mm512_storeu_si512(o + 6 * count, x);
      _mm512_storeu_si512(o, spread);
      o += taken + 6 * count;
    } else {
      // Piece by piece, each line written before another stored over the tail of the piece
      // before it.
      const __m512i y = _mm512_mask_mov_epi8(x, stations | backsightTwos, cFive);
      std::uint64_t before = stations | separators | backsightTwos;
      _mm512_storeu_si512(o, y);
      unsigned added = 0;
      while (before != 0) {
        const unsigned s = static_cast<unsigned>(_tzcnt_u64(before));
        before = _blsr_u64(before);
        const bool back = (backsightTwos >> s & 1) != 0;
        const std::uint64_t line = back                       ? kBacksightLine
                                   : (stations >> s & 1) != 0 ? kStationLine
                                                              : kSeparatorLine;
        std::memcpy(o + added + s, &line, 8);
        added += back ? 5 : 6;
        _mm512_mask_storeu_epi8(o + added, takenBits & ~_bzhi_u64(~std::uint64_t{0}, s), y);
      }
      o += taken + added;
    }
    n += static_cast<int>(_mm_popcnt_u64(lf & takenBits));
    p += taken;
    if (bad != 0)
      break;
  }
  at = o;
  lineNo = n;
  return p;
}

bool HaveWideLines() {
  static const bool have = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("bmi2");
  return have && wideLinesAllowed.load(std::memory_order_relaxed);
}

bool HaveExpand() {
  static const bool have = __builtin_cpu_supports("avx512vbmi2");
  return have;
}
#endif

#if defined(__SSE2__)
// From `p` on, the lines that QuickShortPair takes and that are written as they stand, while
// out of an activity run and a job name and while `at` has not passed `roomEnd`: each copied
// to `at` with CR LF (after a "61=3" line for the separator label). Answers where it
// stopped: at the first line it does not take, or less than 16 bytes before `end`.
const char* PlainShortLines(const char* p, const char* end, char*& at, const char* roomEnd,
                            bool crLf, int separator, int& lineNo) {
  char* o = at;
  int n = lineNo;
  while (end - p >= 16 && o <= roomEnd) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned lfs =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('\n'))));
    std::size_t length = 0, valueAt = 0;
    int label = 0, lineEnd = 0;
    if (lfs == 0 || !QuickShortPair(p, x, lfs, crLf, length, label, valueAt, lineEnd) ||
        label >= 90 || !kWrittenAsRead[static_cast<std::size_t>(label)])
      break;
    if (separator != 0 && label == separator) {
      std::memcpy(o, "61=3\r\n", 6);
      o += 6;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), x);  // the line, then its end over the rest
    o += length;
    std::memcpy(o, "\r\n", 2);
    o += 2;
    ++n;
    p += length + static_cast<std::size_t>(lineEnd);
  }
  at = o;
  lineNo = n;
  return p;
}
#endif

void Bad(JobRawWriter& w, char c) {
  w.bad = true;
  w.badLine = w.line;
  w.badText = "-->";
  if (c != '\0')
    w.badText += c;
  w.badText += "<--";
}

}  // namespace

void job_AllowWideLines(bool allow) { wideLinesAllowed.store(allow, std::memory_order_relaxed); }

bool job_FeedRaw(JobRawWriter& w, std::string_view in, std::string& out) {
  std::size_t used = out.size();
  const bool ok = job_FeedRawInto(w, in, out, used);
  out.resize(used);
  return ok;
}

bool job_FeedRawInto(JobRawWriter& w, std::string_view in, std::string& out, std::size_t& used) {
  if (w.bad)
    return false;
  // The room only grows: bytes past `used` are left as they are, not filled again.
  // At least the room of the AVX-512 lines, so that where it ends lies within the buffer.
  const std::size_t room = used + std::max(kLineRoom, kWideRoom) + in.size() + in.size() / 4;
  if (out.size() < room)
    out.resize(room);
  const char* p = in.data();
  const char* const end = p + in.size();
  Sink sink{out.data() + used, end};
  // The writer's state in locals, kept in registers across the stores to the buffer.
  const bool crLf = w.crLf;
  const int separator = w.separatorLabel;
  int state = w.state, lineNo = w.line;
  // A pair is matched against the rest of the input: no value form takes a line
  // end, so each match stops before it, and then the line end must follow.
  auto lineEndAt = [crLf, end](const char* at) -> int {
    if (*at == '\n')
      return 1;
    return crLf && *at == '\r' && at + 1 < end && at[1] == '\n' ? 2 : 0;
  };
  LineWindow window(p, end);
  char* roomEnd = out.data() + out.size() - kLineRoom;  // where less than a line's room is left
#if defined(JOB_WIDE_LINES)
  std::optional<WideLines> wide;
  if (crLf && HaveWideLines())
    wide.emplace(separator, HaveExpand());
  // Where less than the room of 64 bytes of lines is left.
  const auto wideLimitOf = [&out] { return out.data() + out.size() - kWideRoom; };
  const char *wideLimit = wideLimitOf();
#endif
  while (p < end) {
    if (sink.at > roomEnd) {
      used = static_cast<std::size_t>(sink.at - out.data());
      out.resize(out.size() * 2);
      sink.at = out.data() + used;
      roomEnd = out.data() + out.size() - kLineRoom;
#if defined(JOB_WIDE_LINES)
      wideLimit = wideLimitOf();
#endif
    }
    if (state == kNormal) {
#if defined(JOB_WIDE_LINES)
      if (wide) {
        p = wide->Run(p, end, sink.at, wideLimit, lineNo);
        if (p == end)
          break;
        // The line it stopped at, and the rest of its 64 bytes, one by one.
        p = PlainLines(p, end, p, sink.at, roomEnd, crLf, separator, lineNo);
      } else
#endif
        p = PlainLines(p, end, end, sink.at, roomEnd, crLf, separator, lineNo);
#if defined(__SSE2__)
      p = PlainShortLines(p, end, sink.at, roomEnd, crLf, separator, lineNo);
#endif
      if (p == end)
        break;
      if (sink.at > roomEnd)
        continue;
    }
    const std::string_view line(p, static_cast<std::size_t>(end - p));
    int label = 0;
    std::size_t valueAt = 0, length = 0;
    int lineEnd = 0;  // known when the quick check took the line
    bool quick = false, tried = false;
#if defined(__SSE2__)
    if (end - p >= 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const unsigned lfs =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('\n'))));
      if (lfs != 0) {
        // The line is within these 16 bytes: the masks of 64 would say the same.
        tried = true;
        quick = QuickShortPair(p, x, lfs, crLf, length, label, valueAt, lineEnd);
      }
    }
#endif
    ByteMasks masks;
    if (!quick && (tried || !window.At(p, masks) ||
                   !QuickPair(p, masks, crLf, length, label, valueAt, lineEnd))) {
      if (int n = lineEndAt(p)) {
        ++lineNo;
        p += n;
        continue;
      }
      lineEnd = 0;
      length = job_MatchPair(line, label, valueAt);
      if (length == 0) {
        w.line = lineNo;
        Bad(w, line[0]);
        break;
      }
    }
    const std::string_view pair = line.substr(0, length);
    const std::string_view text = pair.substr(0, kJobTextMax);
    if (label >= 90 && label <= 109)
      label = 90;
    switch (state) {
      case kInActivityRun:
        // The line after an activity run is written as it is.
        sink.Line(text);
        if (label != 61)
          state = kNormal;
        break;
      case kAfterJobName:
        sink.Put("61=10\r\n");
        state = kNormal;
        // An activity 10 of the file itself would repeat the one just written.
        if (label == 61 && IsActivity10(pair, valueAt))
          break;
        [[fallthrough]];
      default:
        switch (label) {
          case 2:
          case 62:
            if (label == 2)
              sink.Put("61=0\r\n5=");
            else
              sink.Put("61=1\r\n5=");
            sink.Line(pair.substr(valueAt, kJobValueMax));
            break;
          case 50:
            sink.Line(text);
            state = kAfterJobName;
            break;
          case 61:
            sink.Line(text);
            state = kInActivityRun;
            break;
          default:
            if (separator != 0 && label == separator)
              sink.Put("61=3\r\n");
            sink.Line(text);
            break;
        }
    }
    p += length;
    if (lineEnd != 0) {
      ++lineNo;
      p += lineEnd;
      continue;
    }
    if (p == end)
      break;
    int n = lineEndAt(p);
    if (n == 0) {
      w.line = lineNo;
      Bad(w, *p);
      break;
    }
    ++lineNo;
    p += n;
  }
  w.line = lineNo;
  w.state = state;
  used = static_cast<std::size_t>(sink.at - out.data());
  return !w.bad;
}

int job_WriteRaw(std::string_view in, std::string& out, int separatorLabel, int* badLine,
                 int badTextSize, char* badText) {
  JobRawWriter writer;
  writer.separatorLabel = separatorLabel;
  if (job_FeedRaw(writer, in, out))
    return 1;
  if (badLine)
    *badLine = writer.badLine;
  if (badText && badTextSize >= 1) {
    std::size_t n = std::min(writer.badText.size(), static_cast<std::size_t>(badTextSize) - 1);
    std::memcpy(badText, writer.badText.data(), n);
    badText[n] = '\0';
  }
  return 0;
}
