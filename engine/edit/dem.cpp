// DEM input.
#include "edit/dem.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "core/runtime/engine.h"
#include "core/runtime/host.h"
#include "core/runtime/path.h"
#include "core/records/plines.h"
#include "core/records/points.h"
#include "core/records/rec.h"

using namespace corvex;

namespace {

// Reads a fixed-column elevation file and stores its elevations as points. Both entry points open
// the file and parse the first record with dem_ReadHeader; dem_Input then calls ReadProfile once
// per profile, passing the running point number and the end flag by reference. Lines come from
// dem_ReadLine, and a Fields cursor cuts them by width, so fields must be taken in record order.
// The entry points return 0 for success and 10 for a file that cannot be opened.
constexpr char kTag[] = "dem";
// In degrees: a coordinate of -266400 arc-seconds becomes -74.
constexpr double kArcSecond = 0.0002777777777777778;
constexpr int kIntField = 6, kRealField = 24, kResolutionField = 12;

using File = std::unique_ptr<FILE, int (*)(FILE *)>;

File Open(const char *name) {
  char path[kPathLen];
  if (!name || !*name || !path_FindFile(name, path, 1, nullptr, nullptr))
    return File(nullptr, &std::fclose);
  return File(std::fopen(path, "rb"), &std::fclose);
}

// A cursor over one record line; fields past the end of the line are empty.
class Fields {
public:
  Fields(const char *line, int length) : line_(line), length_(length) {}

  // The next n characters (fewer at the end of the line).
  std::pair<const char *, int> Take(int n) {
    // The position may run past the line, but the view does not: with 10 characters and the
    // position at 6, Take(6) gives 4 and moves on to 12, and the next call gives none.
    int at = pos_ < length_ ? pos_ : length_;
    int k = std::min(n, length_ - at);
    pos_ += n;
    return {line_ + at, k};
  }
  // An integer field; false when it holds no digit.
  bool Int(int32_t *value) {
    auto [text, n] = Take(kIntField);
    return ParseInt(text, n, value);
  }
  int32_t IntOr0() {
    int32_t v = 0;
    return Int(&v) ? v : 0;
  }
  double Real() {
    auto [text, n] = Take(kRealField);
    return dem_ParseReal(text, n);
  }
  double Resolution() {
    auto [text, n] = Take(kResolutionField);
    return dem_ParseReal(text, n);
  }
  void Skip(int n) { pos_ += n; }
  bool AtEnd() const { return pos_ >= length_; }

  static bool ParseInt(const char *text, int n, int32_t *value) {
    int i = 0;
    // The line feed kept by dem_ReadLine counts as a blank, so a field holding nothing else has no
    // digit and fails.
    while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n'))
      ++i;
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+'))
      negative = text[i++] == '-';
    int digits = 0;
    int64_t v = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
      v = v * 10 + (text[i] - '0');
    if (!digits)
      return false;
    *value = static_cast<int32_t>(negative ? -v : v);
    return true;
  }

private:
  const char *line_;
  int length_;
  int pos_ = 0;
};

// Stops at the end of the line and then terminates, so `out` needs n + 1 bytes.
void CopyText(char *out, const char *line, int length, int from, int n) {
  int k = 0;
  for (; k < n && from + k < length; ++k)
    out[k] = line[from + k];
  out[k] = '\0';
}

int ReadProfile(FILE *file, const DemHeader &h, int32_t &number, int layer, int32_t boundary,
                const GEO_Rect &extents, bool &done) {
  char line[kDemLineMax + 1];
  int length = dem_ReadLine(line, file);
  if (length == 0) {
    done = true; // the end of the file after the last profile
    return 0;
  }
  Fields f(line, length);
  DemProfile p;
  if (!f.Int(&p.row) || !f.Int(&p.column) || !f.Int(&p.count))
    return 1;
  p.columns = f.IntOr0();
  p.x = f.Real();
  p.y = f.Real();
  p.datum = f.Real();
  p.minElevation = f.Real();
  p.maxElevation = f.Real();
  if (h.groundUnit == 3) {
    p.x *= kArcSecond;
    p.y *= kArcSecond;
  }
  // The first profile east of the boundary ends the input normally.
  if (boundary && p.x > extents.xmax) {
    done = true;
    return 0;
  }
  const double zScale = h.resolutionZ > 0 ? h.resolutionZ : 1.0;
  double y = p.y;
  // y moves on in the loop header, so skipped elevations take up their step too: from 100 with a
  // resolution of 30 the third lies at 160.
  for (int32_t i = 1; i <= p.count; ++i, y += h.resolutionY) {
    if (host_CheckEscape())
      return 1;
    int32_t value = 0;
    auto [text, n] = f.Take(kIntField);
    if (!Fields::ParseInt(text, n, &value)) {
      // No number here means the line is used up: the profile goes on in the next line, which must
      // open with a number.
      length = dem_ReadLine(line, file);
      if (length == 0)
        return 1;
      f = Fields(line, length);
      auto [t2, n2] = f.Take(kIntField);
      if (!Fields::ParseInt(t2, n2, &value))
        return 1;
    }
    if (value == kDemVoid)
      continue;
    if (boundary && !dntype_PointInPline(boundary, p.x, y))
      continue;
    while (dntype_PtExists(number))
      ++number;
    int32_t error = 0;
    int32_t n3 = number;
    // A datum of 100, a value of 250 and a Z resolution of 0.1 give an elevation of 125.
    if (!dntype_PtPut(layer, 0, 0, &n3, p.x, y, p.datum + value * zScale, nullptr, &error)) {
      // A refusal without a code becomes 1, as 0 would tell dem_Input to go on.
      if (!error)
        error = 1;
      host_ReportError(&error, nullptr, kTag, __LINE__);
      return error;
    }
    ++number;
  }
  return 0;
}

} // namespace

// Blanks are dropped and a D exponent becomes E, so " 0.1234D+03" is read as 123.4. A field
// without a number gives 0.
double dem_ParseReal(const char *field, int length) {
  char text[64];
  int n = 0;
  for (int i = 0; i < length && n < 63; ++i) {
    char c = field[i];
    if (c == ' ' || c == '\t' || c == '\n')
      continue;
    if (c == 'D' || c == 'd')
      c = 'E';
    if (c == '+' && n == 0)
      continue; // from_chars takes no plus sign ahead of the mantissa
    text[n++] = c;
  }
  double value = 0;
  std::from_chars(text, text + n, value);
  return value;
}

// Skips carriage returns and empty lines and keeps the line feed, so 0 means the end of the file.
// A longer line is cut at kDemLineMax and continues in the next call; the buffer needs one byte
// more for the terminator.
int dem_ReadLine(char *buffer, FILE *file) {
  int n = 0;
  int c;
  while (n < kDemLineMax && (c = std::fgetc(file)) != EOF) {
    if (c == '\r')
      continue;
    if (c == '\n' && n == 0)
      continue;
    buffer[n++] = static_cast<char>(c);
    if (c == '\n')
      break;
  }
  buffer[n] = '\0';
  return n;
}

int dem_ReadHeader(FILE *file, DemHeader *header) {
  char line[kDemLineMax + 1];
  int length = dem_ReadLine(line, file);
  // The record's own characters, without its line feed.
  if (length - (length > 0 && line[length - 1] == '\n' ? 1 : 0) < kDemHeaderMin)
    return 1;
  DemHeader &h = *header;
  h = DemHeader{};
  CopyText(h.fileName, line, length, 0, 40);
  CopyText(h.freeText, line, length, 40, 40);
  CopyText(h.code1, line, length, 141, 2);
  CopyText(h.code2, line, length, 143, 1);
  Fields f(line, length);
  // From here the widths set the position: 144 plus four integers of 6 is 168, the skipped 15
  // reals of 24 lead to 528, and with four sides the last field read ends at 864.
  f.Skip(144);
  h.levelCode = f.IntOr0();
  h.elevationPattern = f.IntOr0();
  h.referenceSystem = f.IntOr0();
  h.zone = f.IntOr0();
  f.Skip(15 * kRealField);
  h.groundUnit = f.IntOr0();
  h.elevationUnit = f.IntOr0();
  h.sides = f.IntOr0();
  const double factor = h.groundUnit == 3 ? kArcSecond : 1.0;
  // Corners beyond the fourth are read but dropped, to keep the cursor in step for the fields
  // after them.
  for (int k = 0; k < h.sides; ++k) {
    double x = f.Real(), y = f.Real();
    if (k < 4) {
      h.cornerX[k] = x * factor;
      h.cornerY[k] = y * factor;
    }
  }
  h.minElevation = f.Real();
  h.maxElevation = f.Real();
  h.rotation = f.Real();
  f.Skip(kIntField);
  h.resolutionX = f.Resolution() * factor;
  h.resolutionY = f.Resolution() * factor;
  h.resolutionZ = f.Resolution();
  h.rows = f.IntOr0();
  h.columns = f.IntOr0();
  return 0;
}

int dem_GetInfo(const char *file, DemHeader *header) {
  File in = Open(file);
  if (!in)
    return 10;
  return dem_ReadHeader(in.get(), header);
}

int dem_Input(const char *file, int32_t firstPoint, int32_t layer, int32_t boundary) {
  File in = Open(file);
  if (!in)
    return 10;
  DemHeader h;
  if (dem_ReadHeader(in.get(), &h) != 0)
    return 1;
  GEO_Rect extents{};
  if (boundary)
    dntype_PlineExtents(boundary, &extents);
  int32_t number = firstPoint > 0 ? firstPoint : 1;
  // One profile per column; what follows the last (an accuracy record) is not read.
  int32_t profiles = 0;
  // Without a positive column count the end is left to ReadProfile, which sets `done` at the end
  // of the file or east of the boundary.
  for (bool done = false; !done && (h.columns <= 0 || profiles < h.columns); ++profiles) {
    int result = ReadProfile(in.get(), h, number, layer, boundary, extents, done);
    if (result != 0)
      return result;
  }
  return 0;
}
