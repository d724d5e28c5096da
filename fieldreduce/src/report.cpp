// The report stream and the shared report texts.
#include "report.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "corvex.h"

namespace ashgrove {
namespace {

// Turns formatted text into report lines and supplies the angle, distance and type texts that the
// listings and the plot share. A Report opens the stream when it is constructed and closes it when
// destroyed; in between, Header and Body send lines that differ in their command number. The text
// helpers keep no state of their own and ask the engine for decimals and units at each call. Lines
// and texts built here hold at most 511 characters, and longer ones are cut.
constexpr size_t kLine = 512;

// Uses up the argument list, so the caller must start it before the call and end it afterwards, as
// Header and Body do.
void Send(int32_t command, const char *format, va_list args) {
  char text[kLine];
  std::vsnprintf(text, sizeof text, format, args);
  DN_ReportData(command, text);
}

} // namespace

// A negative answer from the engine means that the stream isn't opened. ok_ remembers this, so the
// destructor sends its closing command only for a stream that was started.
Report::Report(void *handle) : ok_(DN_SetReportFileHandle(handle) >= 0) {
  if (!ok_)
    return;
  DN_ReportData(1, "");
  DN_ReportData(3, "");
}

Report::~Report() {
  if (ok_)
    DN_ReportData(11, "");
}

void Report::Header(const char *format, ...) {
  va_list args;
  va_start(args, format);
  Send(4, format, args);
  va_end(args);
}

void Report::Body(const char *format, ...) {
  va_list args;
  va_start(args, format);
  Send(6, format, args);
  va_end(args);
}

std::string Format(const char *format, ...) {
  char text[kLine];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The return type copies the local buffer into a string. Where a caller needs a C string, the
  // temporary lives until the end of the full expression.
  return text;
}

// The letters go before and after the angle: 14 gives N and E for a bearing, 20 gives A and R for
// an angle. Codes without a case, 18 among them, are shown as NA.
void CodeLetters(int32_t code, char &first, char &second) {
  switch (code) {
  case 14:
    first = 'N', second = 'E';
    break;
  case 15:
    first = 'S', second = 'E';
    break;
  case 16:
    first = 'S', second = 'W';
    break;
  case 17:
    first = 'N', second = 'W';
    break;
  case 19:
    first = 'A', second = 'L';
    break;
  case 20:
    first = 'A', second = 'R';
    break;
  case 21:
    first = 'D', second = 'L';
    break;
  case 22:
    first = 'D', second = 'R';
    break;
  case 23:
    first = 'S', second = 'A';
    break;
  default:
    first = 'N', second = 'A';
    break;
  }
}

int32_t Decimals(int k) {
  int32_t d[13] = {};
  DN_GetDecimalSettings(&d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6], &d[7], &d[8], &d[9],
                        &d[10], &d[11], &d[12]);
  // k counts from 1, so 1 reads d[0]. Numbers outside 1 to 13 give 0 decimals.
  return k >= 1 && k <= 13 ? d[k - 1] : 0;
}

int32_t UnitLetter() {
  double foot, large, volume;
  int32_t letter = 0, letter2, zero;
  char labels[6][64];
  DN_GetUnitSettings(&foot, &large, &volume, &letter, &letter2, &zero, labels[0], labels[1],
                     labels[2], labels[3], labels[4], labels[5]);
  // Stays 0 if the engine doesn't fill it in, which callers comparing with 'E' treat as not feet.
  return letter;
}

std::string AngleText(double degrees, int32_t code) {
  char text[256] = "";
  // Angles are held in degrees, but the engine's formatter is given radians.
  DN_FormatAngle(degrees * kDegToRad, 0, Decimals(1), text);
  char first, second;
  CodeLetters(code, first, second);
  return Format("%c%s%c", first, text, second);
}

std::string DistanceText(const FieldTRecord &r) {
  char text[256] = "";
  DN_FormatDistance(r.distance, r.vertical * kDegToRad, 0, r.distanceCode, r.distanceCode, 98,
                    text);
  return text;
}

std::string VerticalText(const FieldTRecord &r) {
  double distance = r.distance;
  const double s = std::sin(r.vertical * kDegToRad);
  // With these codes the distance is horizontal, and dividing by the sine gives the slope
  // distance: 100 at zenith 30 becomes 200. A sine of 0 would divide by zero, so the distance is
  // then left as it is.
  if (r.verticalCode == 7 && r.distanceCode == 12 && s != 0)
    distance /= s;
  char text[256] = "";
  DN_FormatVertical(r.vertical * kDegToRad, distance, 0, r.verticalCode, 0, 98, text);
  return text;
}

const char *TraverseTypeName(int32_t type) {
  static const char *const kNames[] = {"Closed traverse with an external reference",
                                       "Closed traverse with an internal reference",
                                       "Point to point traverse", "Open-ended traverse"};
  // Types count from 1 and the table from 0. Other values give an empty text, not null, so the
  // result can go straight into a format.
  return type >= 1 && type <= 4 ? kNames[type - 1] : "";
}

} // namespace ashgrove
