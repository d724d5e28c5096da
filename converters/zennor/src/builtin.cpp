#include "builtin.h"

#include <cstdio>
#include <new>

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

template <class... Args>
void Append(std::string& out, const char* format, Args... args) {
  char text[512];
  const int n = std::snprintf(text, sizeof text, format, args...);
  if (n > 0) out.append(text, std::min(static_cast<std::size_t>(n), sizeof text - 1));
}

}  // namespace

void PointList::Insert(Point point) {
  // Before the equal range: the point read last comes first.
  const auto at = points_.lower_bound(point);
  points_.insert(at, std::move(point));
}

ReadResult ReadPoints(const std::string& source, PointList& points, Progress& progress) {
  LineReader reader(source);
  if (!reader.IsOpen()) return ReadResult::CannotOpen;
  const CLocale c;
  try {
    Point point;
    int count = 0;
    progress.Caption("Points read:");
    std::string_view line;
    while (!platform::EscapePressed() && reader.Next(line)) {
      long label = 0;
      std::string_view value;
      if (!ParseLabelLine(line, label, value)) continue;
      switch (label) {
        case 4: point.description.assign(value); break;
        case 5: point.number = ToInt(value); break;
        case 37:
        case 337: point.northing = ToDouble(value); break;
        case 38:
        case 338: point.easting = ToDouble(value); break;
        case 39:
        case 339: point.elevation = ToDouble(value); break;
        case 61:
          if (point.Complete()) {
            points.Insert(std::move(point));
            if (++count % 100 == 0) progress.Count(count);
          }
          point = Point();
          break;
        default: break;
      }
    }
    if (count != 0) progress.Count(count);
    // The last point is converted without a closing 61 line, but not counted.
    if (point.Complete()) points.Insert(std::move(point));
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

std::string FormatPoint(Format format, const Point& p) {
  std::string out;
  const char* d = p.description.c_str();
  const bool z = p.elevation != kUnset;
  switch (format) {
    case Format::Civilsoft1:
      Append(out, "STORE%d,%f,%f,", p.number, p.northing, p.easting);
      if (z) Append(out, "%f*%.10s\r\n", p.elevation, d);
      else Append(out, "-999999*%.10s\r\n", d);
      break;
    case Format::Civilsoft2:
      Append(out, "%-5d %12.4f %12.4f ", p.number, p.northing, p.easting);
      if (z) Append(out, "%9.4f * %.10s\r\n", p.elevation, d);
      else Append(out, "%9s * %.10s\r\n", "", d);
      break;
    case Format::Geopak:
      Append(out, "%d,%f,%f,", p.number, p.northing, p.easting);
      if (z) Append(out, "%f,%.9s\r\n", p.elevation, d);
      else Append(out, ",%.9s\r\n", d);
      break;
    case Format::LewisLewis:
      Append(out, "%d,%f,%f,", p.number, p.northing, p.easting);
      if (z) Append(out, "%f,%.16s\r\n", p.elevation, d);
      else Append(out, "99999999,%.16s\r\n", d);
      break;
    case Format::Lietz:
      Append(out, "%d,%f,%f,", p.number, p.northing, p.easting);
      if (z) Append(out, "%f,%.10s,\r\n", p.elevation, d);
      else Append(out, ",%.10s,\r\n", d);
      break;
    case Format::LisCad:
    case Format::Tds:
      Append(out, "%d,%f,%f,", p.number, p.northing, p.easting);
      if (z) Append(out, "%f,%s\r\n", p.elevation, d);
      else Append(out, ",%s\r\n", d);
      break;
    case Format::Wildsoft:
      Append(out, "%d,%f,%f,", p.number, p.northing, p.easting);
      if (z) Append(out, "%f,%.16s\r\n", p.elevation, d);
      else Append(out, ",%.16s\r\n", d);
      break;
  }
  return out;
}

ConvertResult ConvertBuiltin(const std::string& source, const std::string& destination, Format format,
                             Progress& progress) {
  PointList points;
  switch (ReadPoints(source, points, progress)) {
    case ReadResult::CannotOpen: Show(kCannotOpenInput, kConversionCaption); return ConvertResult::Failed;
    case ReadResult::NoMemory: return ConvertResult::Failed;
    case ReadResult::Ok: break;
  }
  if (points.Empty()) return ConvertResult::NoPoints;

  OutputFile out;
  if (!out.Open(destination)) {
    Show(kCannotOpenOutput, kConversionCaption);
    return ConvertResult::Failed;
  }
  const CLocale c;
  if (format == Format::Civilsoft2) out.Write("STORE\r\n");
  if (format == Format::Lietz) out.Write("1,1,1,1,1\r\n");
  progress.Caption("Points written:");
  const bool limited = format == Format::Civilsoft2 || format == Format::Lietz;
  const char* limit = nullptr;
  bool stopped = false;
  int written = 0;
  for (const Point& p : points.Points()) {
    if (limited && p.number >= 20000) {
      limit = kNumberTooLarge;
      break;
    }
    if (format == Format::Lietz && written == 1000) {
      limit = kTooManyPoints;
      break;
    }
    if (!out.Write(FormatPoint(format, p))) break;
    ++written;
    if (written % 100 == 0) {
      if (platform::EscapePressed()) {
        stopped = true;
        break;
      }
      progress.Count(written);
    }
  }
  progress.Count(written);
  if (!out.Finish()) {
    Show(kCannotWriteOutput, kConversionCaption);
    return ConvertResult::Failed;
  }
  if (limit) {
    Show(limit, kLimitCaption);
    return ConvertResult::Stopped;
  }
  return stopped ? ConvertResult::Stopped : ConvertResult::Done;
}

}  // namespace zennor
