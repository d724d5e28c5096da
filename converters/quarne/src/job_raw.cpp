// Packed-line splitting and the JOB to RAW line rules.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <variant>

#include "job.h"

#if defined(__SSE2__)
#include <emmintrin.h>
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

// A line of fewer than 64 bytes at `p` that holds one pair of a label below kJobQuickLabels
// whose value the masks check whole: its pair length, label, value start and line end length;
// false when the line is not so (job_MatchPair then decides). A pair taken here is the one
// job_MatchPair takes, followed by its line end.
bool QuickPair(const char* p, const ByteMasks& m, bool crLf, std::size_t& length, int& label,
               std::size_t& valueAt, int& lineEnd) {
  if (m.lf == 0)
    return false;
  const unsigned lf = static_cast<unsigned>(std::countr_zero(m.lf));
  unsigned content = lf;
  lineEnd = 1;
  if (crLf && lf > 0 && p[lf - 1] == '\r') {
    content = lf - 1;
    lineEnd = 2;
  }
  const unsigned digits = static_cast<unsigned>(std::countr_zero(m.notDigit));
  if (digits == 0 || digits > 2 || digits >= content || p[digits] != '=' ||
      (digits == 2 && p[0] == '0'))
    return false;
  const int number = digits == 1 ? p[0] - '0' : (p[0] - '0') * 10 + (p[1] - '0');
  const unsigned from = digits + 1;
  // Bits from..content-1: the value.
  const std::uint64_t value = (std::uint64_t{1} << content) - (std::uint64_t{1} << from);
  if (!QuickValue(kJobQuickForms[static_cast<std::size_t>(number)], p, m.notDigit,
                  [&] { return m.notPrintable; }, value, from, content))
    return false;
  length = content;
  label = number;
  valueAt = from;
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
  const std::size_t room = used + kLineRoom + in.size() + in.size() / 4;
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
  while (p < end) {
    if (sink.at > roomEnd) {
      used = static_cast<std::size_t>(sink.at - out.data());
      out.resize(out.size() * 2);
      sink.at = out.data() + used;
      roomEnd = out.data() + out.size() - kLineRoom;
    }
#if defined(__SSE2__)
    if (state == kNormal) {
      p = PlainShortLines(p, end, sink.at, roomEnd, crLf, separator, lineNo);
      if (p == end)
        break;
      if (sink.at > roomEnd)
        continue;
    }
#endif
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
