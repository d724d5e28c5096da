/*
 * Turns an XYZ source into one of the eight built-in formats. ConvertBuiltin has ReadPoints
 * collect the complete points in a PointList and sort them, then renders them one by one through
 * FormatPoint into a reused string and writes that out. The list is sorted once, after the last
 * Add, and the number limits in the write loop depend on that order. The number writers avoid the
 * locale and work out ordinary values in integers, while large arrays are mapped on huge-page
 * boundaries, so a block must be freed with the size it was allocated with.
 */
#include "builtin.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include <sys/mman.h>
#include <sys/stat.h>

#include "platform/escape.h"
#include "platform/messages.h"

namespace zennor {
namespace {

constexpr const char* kLimitCaption = "Invalid data found";
constexpr const char* kTooManyPoints = "More then 1000 points exist.  Prematurely ending conversion.";
constexpr const char* kNumberTooLarge = "Point numbers greater the 20000 found.  Prematurely ending conversion.";

void Show(const char* text, const char* caption) {
  platform::Messages().Show(text, caption, platform::MessageButtons::Ok, platform::MessageIcon::None);
}

// printf's rounding of `value` to `precision` (0 to 6) decimals, worked out
// exactly in integers for |value| < 10^9: value = m * 2^e, scaled by 10^p, then
// rounded half to even on the exact remainder, as the C library does. 0 when
// it does not apply.
__extension__ typedef unsigned __int128 Wide;

// Answers the number of characters written, without a terminator. For 0.125 at precision 2 the
// mantissa is 2^52 and the exponent -55, so the scaled value shifted right by 55 gives 12 with
// exactly half left over; 12 is even and stays, giving "0.12".
std::size_t ExactFixed(char* text, double value, int precision) {
  // Written as a negated comparison so that NaN is refused too, along with infinities and large
  // values.
  if (!(std::fabs(value) < 1e9) || precision < 0 || precision > 6) return 0;
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  const bool negative = bits >> 63;
  const int field = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
  int exponent = 0;
  if (field == 0) {
    exponent = -1074;  // zero and subnormals
  } else {
    mantissa |= uint64_t{1} << 52;
    exponent = field - 1075;
  }
  uint64_t scale = 1;
  for (int k = 0; k < precision; ++k) scale *= 10;
  Wide scaled = static_cast<Wide>(mantissa) * scale;  // < 2^73
  uint64_t rounded = 0;
  if (exponent >= 0) {
    rounded = static_cast<uint64_t>(scaled << exponent);  // |value| < 10^9 keeps this small
  } else {
    const int shift = -exponent;
    // The scaled value is below 2^73, so from a shift of 100 on it is under 2^-27 and rounds to
    // zero. Leaving here also keeps the shifts below the 128 bits of Wide, past which they would
    // be undefined.
    if (shift >= 100) {
      rounded = 0;  // far below half a unit of the last decimal
    } else {
      const Wide one = static_cast<Wide>(1) << shift;
      const Wide quotient = scaled >> shift;
      const Wide rest = scaled & (one - 1);
      const Wide half = one >> 1;
      rounded = static_cast<uint64_t>(quotient);
      if (rest > half || (rest == half && (rounded & 1))) ++rounded;
    }
  }
  char digits[24];
  int n = 0;
  // Digits come out last first. The loop runs for at least precision + 1 digits so that one stands
  // before the point: 0.05 at precision 2 is rounded to 5 and gives 5, 0, 0, printed as "0.05".
  do {
    digits[n++] = static_cast<char>('0' + rounded % 10);
    rounded /= 10;
  } while (rounded != 0 || n <= precision);
  std::size_t out = 0;
  // The sign comes from the sign bit, not from the rounded value, so -0.001 at precision 2 prints
  // "-0.00" as printf does.
  if (negative) text[out++] = '-';
  for (int k = n - 1; k >= 0; --k) {
    text[out++] = digits[k];
    if (k == precision && precision > 0) text[out++] = '.';
  }
  return out;
}

}  // namespace

// printf's "%*.*f", "%*d" and "%.*s", without its locale.
void Fixed(std::string& out, double value, int precision, int width) {
  // Room for the longest double: 309 digits before the point, a sign, the point and the decimals.
  char text[400];
  std::size_t n = ExactFixed(text, value, precision);
  // ExactFixed writes at least one digit when it applies, so 0 can only mean that it refused the
  // value, and to_chars takes over.
  if (n == 0) {
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, precision);
    n = r.ec == std::errc() ? static_cast<std::size_t>(r.ptr - text) : 0;
  }
  // Blanks go in front, which aligns right. A longer text is not cut, so it pushes the later
  // columns along.
  if (n < static_cast<std::size_t>(width)) out.append(static_cast<std::size_t>(width) - n, ' ');
  out.append(text, n);
}

namespace {

// Pads behind the number, unlike Fixed, so a leftWidth column is aligned left.
void Int(std::string& out, int value, int leftWidth = 0) {
  char text[16];
  const auto r = std::to_chars(text, text + sizeof text, value);
  const std::size_t n = static_cast<std::size_t>(r.ptr - text);
  out.append(text, n);
  if (n < static_cast<std::size_t>(leftWidth)) out.append(static_cast<std::size_t>(leftWidth) - n, ' ');
}

// How a format writes its code: cut to `max` characters, then quoted when it
// holds a separator or a quote, or with its separators replaced by blanks.
struct CodeRule {
  // npos means that the code is not cut.
  std::size_t max;
  std::string_view separators;
  bool quote;
};

CodeRule CodeRuleOf(Format format) {
  switch (format) {
  case Format::Civilsoft1:
    return {10, ",*", false};
  case Format::Civilsoft2:
    return {10, "", false}; // columns: the code is the rest of the line
  case Format::Geopak:
    return {9, ",", false};
  case Format::LewisLewis:
    return {16, ",", false};
  case Format::Lietz:
    return {10, ",", false};
  case Format::LisCad:
    return {std::string::npos, ",", true};
  case Format::Tds:
    return {std::string::npos, ",", true};
  case Format::Wildsoft:
    return {16, ",", false};
  }
  return {std::string::npos, "", false};
}

// Appends the code as the rule says; true when it differs from the cut code.
bool Code(std::string &out, std::string_view text, const CodeRule &rule) {
  // The cut comes before the quoting, so the added quotes are not counted against max.
  text = text.substr(0, std::min(rule.max, text.size()));
  const bool separated =
      !rule.separators.empty() && text.find_first_of(rule.separators) != std::string_view::npos;
  // A quote alone is enough to need quoting. Quotes inside are doubled: A,"B" becomes "A,""B""".
  if (rule.quote && (separated || text.find('"') != std::string_view::npos)) {
    out += '"';
    for (const char c : text) {
      if (c == '"')
        out += '"';
      out += c;
    }
    out += '"';
    return true;
  }
  const std::size_t start = out.size();
  out.append(text);
  if (!separated)
    return false;
  // Starts at the appended code, because the commas already in out are the field separators of the
  // line and must stay. For GEOPAK, TREE,OAK becomes TREE OAK.
  for (std::size_t k = start; k < out.size(); ++k)
    if (rule.separators.find(out[k]) != std::string_view::npos)
      out[k] = ' ';
  return true;
}

}  // namespace

namespace {
constexpr std::size_t kBlockThreshold = std::size_t{1} << 22;
constexpr std::size_t kHugePage = std::size_t{1} << 21;
// Rounds up to whole huge pages of 2 MiB: 5 MiB becomes 6 MiB. AllocateBlock and FreeBlock both
// use it, so the length unmapped matches the length kept.
std::size_t BlockBytes(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }
}  // namespace

// Below 4 MiB the block comes from operator new, otherwise from mmap. The size alone decides, and
// FreeBlock makes the same choice from the size it is given.
void* AllocateBlock(std::size_t bytes) {
  if (bytes < kBlockThreshold) return ::operator new(bytes);
  // One huge page more than asked, so that the block can start on a huge-page boundary.
  const std::size_t mapped = BlockBytes(bytes) + kHugePage;
  void* base = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(base);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  // Gives back the part before the boundary. For 5 MiB asked, 8 MiB are mapped; if they start 1
  // MiB before a boundary, 1 MiB goes here, 6 MiB stay and the last 1 MiB goes below.
  if (aligned != start) ::munmap(base, aligned - start);
  const std::size_t tail = mapped - (aligned - start) - BlockBytes(bytes);
  if (tail != 0) ::munmap(reinterpret_cast<void*>(aligned + BlockBytes(bytes)), tail);
  ::madvise(reinterpret_cast<void*>(aligned), BlockBytes(bytes), MADV_HUGEPAGE);
  // The huge-page request is only advice and its result is not looked at: the block works with
  // ordinary pages as well.
  return reinterpret_cast<void*>(aligned);
}

// The caller must pass the size given to AllocateBlock; a size on the other side of the threshold
// would send the block to the wrong allocator.
void FreeBlock(void* block, std::size_t bytes) {
  if (bytes < kBlockThreshold) ::operator delete(block);
  else ::munmap(block, BlockBytes(bytes));
}

// A short description is kept inside the record, a longer one in the shared text_. The record
// holds an offset and not a pointer, because text_ may move when it grows.
void PointList::Add(const Point& point) {
  Stored s;
  s.northing = point.northing;
  s.easting = point.easting;
  s.elevation = point.elevation;
  s.number = point.number;
  s.length = static_cast<uint32_t>(point.description.size());
  s.offset = 0;
  if (s.length <= sizeof s.inside) {
    std::memcpy(s.inside, point.description.data(), s.length);
  } else {
    s.offset = text_.size();
    text_ += point.description;
  }
  points_.push_back(s);
}

void PointList::Sort() {
  // A stable radix sort of the points by number (made unsigned in its
  // order), 11 bits a pass, so that writing walks memory in order. The first
  // pass reads them last read first, which puts the point read last first
  // among equal numbers.
  constexpr uint32_t kMask = (1u << 11) - 1;
  constexpr std::size_t kFewPoints = 256;
  const std::size_t n = points_.size();
  // Flipping the top bit puts negative numbers first: -1 becomes 0x7FFFFFFF and 0 becomes
  // 0x80000000.
  auto key = [](const Stored& s) { return static_cast<uint32_t>(s.number) ^ 0x80000000u; };
  if (n < kFewPoints) {  // the same order by a merge sort, without the digit counts
    // Reversing first makes the stable sort leave the point read last in front among equal
    // numbers, as the radix passes do.
    std::reverse(points_.begin(), points_.end());
    std::stable_sort(points_.begin(), points_.end(), [&](const Stored& a, const Stored& b) { return key(a) < key(b); });
    return;
  }
  std::vector<std::size_t> count(kMask + 1);
  std::vector<Stored, BlockAllocator<Stored>> spare;
  bool reversed = false;
  // The shifts are 0, 11 and 22; the last pass has only the top 10 bits left.
  for (int shift = 0; shift < 32; shift += 11) {
    std::fill(count.begin(), count.end(), 0);
    for (const Stored& s : points_) ++count[(key(s) >> shift) & kMask];
    // A pass in which all points share the digit would not change their order. With numbers 1 to
    // 1000 only the first pass moves anything.
    if (n == 0 || count[(key(points_[0]) >> shift) & kMask] == n) continue;  // one digit for all
    std::size_t start = 0;
    // Turns the counts into the first index of each digit: 2, 0, 3 becomes 0, 2, 2.
    for (std::size_t& c : count) start += std::exchange(c, start);
    spare.resize(n);
    // Only the first pass that moves points reads backwards. Later ones must read forwards, or
    // they would undo the order already reached.
    if (!reversed) {
      for (std::size_t i = n; i-- > 0;) spare[count[(key(points_[i]) >> shift) & kMask]++] = points_[i];
      reversed = true;
    } else {
      for (const Stored& s : points_) spare[count[(key(s) >> shift) & kMask]++] = s;
    }
    points_.swap(spare);
  }
  // When no pass ran, all numbers are equal, and the list still has to be put last read first.
  if (!reversed) std::reverse(points_.begin(), points_.end());
}

// A null info is allowed. Ok does not promise any points, so the caller checks for an empty list.
ReadResult ReadPoints(const std::string &source, PointList &points, Progress &progress,
                      ReadInfo *info) {
  ReadInfo ignored;
  if (!info)
    info = &ignored;
  LineReader reader(source);
  if (!reader.IsOpen()) {
    info->error = reader.Error();
    return ReadResult::CannotOpen;
  }
  const CLocale c;
  try {
    // A point takes some 40 bytes of the file at least: room for them all.
    struct stat st {};
    // Only a hint: an 80 MB file reserves 2 million points, and the cap of 2^26 bounds it for huge
    // files. When stat fails the list simply grows as needed.
    if (::stat(source.c_str(), &st) == 0 && st.st_size > 0)
      points.Reserve(std::min<std::size_t>(static_cast<std::size_t>(st.st_size) / 40, std::size_t{1} << 26));
    Point point;
    bool started = false; // a label of the point was read
    int count = 0;
    // A value that HasValue refuses gives kUnset, so it also clears a coordinate set earlier in
    // the same point.
    auto coordinate = [](std::string_view value) {
      return HasValue(value) ? ToDouble(value) : kUnset;
    };
    progress.Caption("Points read:");
    std::string_view line;
    // Escape ends the reading but is no error: the points read so far are sorted and answered with
    // Ok.
    while (!platform::EscapePressed() && reader.Next(line)) {
      long label = 0;
      std::string_view value;
      if (!ParseLabelLine(line, label, value)) continue;
      switch (label) {
        case 4: point.description.assign(value); break;
        case 5:
          point.numbered = HasValue(value);
          point.number = point.numbered ? ToInt(value) : 0;
          break;
        case 37:
        case 337:
          point.northing = coordinate(value);
          break;
        case 38:
        case 338:
          point.easting = coordinate(value);
          break;
        case 39:
        case 339:
          point.elevation = coordinate(value);
          break;
        // Label 61 closes the point. It counts as skipped only if one of the labels above came
        // before it, so two 61 lines in a row add nothing.
        case 61:
          if (point.Complete()) {
            points.Add(point);
            if (++count % 100 == 0) progress.Count(count);
          } else if (started) {
            ++info->skipped;
          }
          point = Point();
          started = false;
          continue;
        // Other labels leave started alone, so a group holding nothing else is not reported as a
        // skipped point.
        default:
          continue;
      }
      started = true;
    }
    if (count != 0) progress.Count(count);
    if (reader.Error() != 0) {
      info->error = reader.Error();
      return ReadResult::CannotRead;
    }
    // The last point is converted without a closing 61 line, but not counted.
    if (point.Complete()) points.Add(point);
    else if (started)
      ++info->skipped;
    // Inside the try block because sorting may allocate a second array as large as the list.
    points.Sort();
  } catch (const std::bad_alloc&) {
    return ReadResult::NoMemory;
  }
  return ReadResult::Ok;
}

const char* FormatName(Format format) {
  switch (format) {
    case Format::Civilsoft1: return "Civilsoft 1";
    case Format::Civilsoft2: return "Civilsoft 2";
    case Format::Geopak: return "GEOPAK";
    case Format::LewisLewis: return "Lewis & Lewis";
    case Format::Lietz: return "Lietz";
    case Format::LisCad: return "LisCAD";
    case Format::Tds: return "TDS";
    case Format::Wildsoft: return "Wildsoft";
  }
  return "";
}

// The extensions here agree with those of FormatExtension; change the two together.
const char* FormatFilter(Format format) {
  switch (format) {
    case Format::Civilsoft1: return "Civilsoft 1 (*.cvl)";
    case Format::Civilsoft2: return "Civilsoft 2 (*.cvl)";
    case Format::LewisLewis: return "Lewis & Lewis (*.lew)";
    case Format::Lietz: return "Lietz SDRMap (*.asc)";
    default: return "Third party files(*.txt)";
  }
}

const char* FormatExtension(Format format) {
  switch (format) {
    case Format::Civilsoft1:
    case Format::Civilsoft2: return ".cvl";
    case Format::LewisLewis: return ".lew";
    case Format::Lietz: return ".asc";
    default: return ".txt";
  }
}

// Appends to out without clearing it, and answers whether the code was quoted or had separators
// replaced; a cut alone does not count. In Civilsoft 1, point 12 at 1000.5, 2000 without elevation
// and with code TREE gives STORE12,1000.500000,2000.000000,-999999*TREE.
bool FormatPoint(Format format, const PointView &p, std::string &out) {
  const CodeRule code = CodeRuleOf(format);
  const bool z = p.elevation != kUnset;
  bool changed = false;
  switch (format) {
    case Format::Civilsoft1:
      out += "STORE";
      Int(out, p.number);
      out += ',';
      Fixed(out, p.northing, 6);
      out += ',';
      Fixed(out, p.easting, 6);
      out += ',';
      if (z) Fixed(out, p.elevation, 6);
      else out += "-999999";
      out += '*';
      changed = Code(out, p.description, code);
      break;
    case Format::Civilsoft2:
      // Fixed columns: a missing elevation is written as nine blanks so that the code keeps its
      // place.
      Int(out, p.number, 5);
      out += ' ';
      Fixed(out, p.northing, 4, 12);
      out += ' ';
      Fixed(out, p.easting, 4, 12);
      out += ' ';
      if (z) Fixed(out, p.elevation, 4, 9);
      else out.append(9, ' ');
      out += " * ";
      changed = Code(out, p.description, code);
      break;
    // The six comma-separated formats share this layout. A missing elevation leaves the field
    // empty but keeps its comma, except in Lewis & Lewis, which gets a number in its place.
    default: {
      Int(out, p.number);
      out += ',';
      Fixed(out, p.northing, 6);
      out += ',';
      Fixed(out, p.easting, 6);
      out += ',';
      if (z) Fixed(out, p.elevation, 6);
      else if (format == Format::LewisLewis)
        out += "99999999";
      out += ',';
      changed = Code(out, p.description, code);
      if (format == Format::Lietz) out += ',';
      break;
    }
  }
  out += "\r\n";
  return changed;
}

std::string FormatPoint(Format format, const Point& point) {
  std::string out;
  FormatPoint(format, PointView{point.northing, point.easting, point.elevation, point.number, point.description}, out);
  return out;
}

// The source is read and sorted completely before the destination is opened, so an unreadable
// source or one without usable points leaves an existing output file untouched.
ConvertResult ConvertBuiltin(const std::string& source, const std::string& destination, Format format,
                             Progress& progress) {
  PointList points;
  ReadInfo read;
  switch (ReadPoints(source, points, progress, &read)) {
  case ReadResult::CannotOpen:
    ShowMessage(WithReason(kCannotOpenInput, source, read.error));
    return ConvertResult::Failed;
  case ReadResult::CannotRead:
    ShowMessage(WithReason(kCannotReadInput, source, read.error));
    return ConvertResult::Failed;
  case ReadResult::NoMemory:
    return ConvertResult::Failed;
  case ReadResult::Ok:
    break;
  }
  if (points.Empty()) {
    ShowMessage(std::string(kNothingWritten) + "\n" + source +
                ": no point with a point number, a northing and an easting.");
    return ConvertResult::NoPoints;
  }

  OutputFile out;
  if (!out.Open(destination)) {
    ShowMessage(WithReason(kCannotOpenOutput, destination, out.Error()));
    return ConvertResult::Failed;
  }
  if (format == Format::Civilsoft2) out.Write("STORE\r\n");
  if (format == Format::Lietz) out.Write("1,1,1,1,1\r\n");
  progress.Caption("Points written:");
  const bool limited = format == Format::Civilsoft2 || format == Format::Lietz;
  const char* limit = nullptr;
  bool stopped = false;
  int written = 0;
  int changed = 0;
  std::string text;
  for (std::size_t k = 0; k < points.Size(); ++k) {
    const PointView p = points[k];
    // The points are in number order, so the first number of 20000 or more means that the rest are
    // too large as well, and the loop can end. 19999 is the highest number written.
    if (limited && p.number >= 20000) {
      limit = kNumberTooLarge;
      break;
    }
    // Tested before the 1001st point is written, so a file of exactly 1000 points ends without the
    // message.
    if (format == Format::Lietz && written == 1000) {
      limit = kTooManyPoints;
      break;
    }
    text.clear();
    if (FormatPoint(format, p, text))
      ++changed;
    if (!out.Write(text)) break;
    ++written;
    // Escape is looked at once every 100 points. Stopping keeps the points written so far, since
    // the file is still finished below.
    if (written % 100 == 0) {
      if (platform::EscapePressed()) {
        stopped = true;
        break;
      }
      progress.Count(written);
    }
  }
  progress.Count(written);
  // Finished before the limit message and the summary, so neither appears for an output that
  // failed.
  if (!out.Finish()) {
    ShowMessage(WithReason(kCannotWriteOutput, destination, out.Error()));
    return ConvertResult::Failed;
  }
  if (limit)
    Show(limit, kLimitCaption);
  const CodeRule code = CodeRuleOf(format);
  ShowSummary({written, read.skipped,
               "Points skipped (no point number, northing or easting): ", changed,
               code.quote ? "Codes put in quotes (they hold the field separator): "
                          : "Codes whose field separators were replaced by blanks: "});
  // Reaching a limit and pressing Escape both answer Stopped, even though a file was written; Done
  // means that neither happened.
  if (limit)
    return ConvertResult::Stopped;
  return stopped ? ConvertResult::Stopped : ConvertResult::Done;
}

}  // namespace zennor
