// The listing reports: points not found, points that would be overwritten, the raw data
// and the latitudes and departures.
#include <cmath>

#include "ashgrove.h"
#include "corvex.h"
#include "report.h"
#include "walk.h"

namespace ashgrove {
namespace {

// Writes four text listings from the shared traverse state. Each entry point hands RunReport a
// function that sends header lines first and then body lines from the record list. Two of the
// listings select records by status bits set beforehand, the raw data listing formats records by
// type, and the last one looks up coordinates and prints differences. Column widths come from the
// state, so headings and rows stay aligned. Record numbers are printed as position plus 1.
bool HasStatus(const FieldTRecord &r) { return r.IsLeg() || r.type == kEL; }

// Relies on the kOverwrite bit already held by the records and looks up just the closing point.
// TraverseIn in points.cpp sets or clears the same bit when it stores a point, so the list
// reflects the latest state of the bit.
void ExistingPoints(Report &report, const char *title) {
  const FieldTState &s = State();
  const int w = s.widths.foresight;
  report.Header("%s", title ? title : "");
  report.Header("FIELD TRAVERSE EXISTING POINTS");
  const bool closed = s.traverseType >= 1 && s.traverseType <= 3;
  for (auto &p : s.list) {
    const FieldTRecord &r = *p;
    // The start point, and for types 1 to 3 a closing point that is in the project, are left out
    // because StorePoint does not write over them.
    if (!HasStatus(r) || !(r.status & kOverwrite) || r.foresight == s.startPoint ||
        (closed && r.foresight == s.closingPoint && DN_ValidPoint(r.foresight) == 0))
      continue;
    report.Body("Point # %*d would be overwritten from a %s (record # %*d)", w, r.foresight,
                TypeCode(r.type), w, r.pos + 1);
  }
}

// Zero and negative numbers become blanks of the full width, so the columns after them don't
// shift: width 5 gives "   12" for 12 and five spaces for 0.
std::string PointField(int32_t point, int width) {
  return point > 0 ? Format("%*d", width, point) : Format("%*s", width, "");
}

std::string Height(double value, bool feet) {
  // Character 45 is the minus sign, printed as a dash for a height that is practically zero.
  // Otherwise feet get two decimals and other units three.
  if (std::fabs(value) < 0.0001)
    return Format("%c", 45);
  return Format("%5.*lf", feet ? 2 : 3, value);
}

std::string RecordLine(const FieldTRecord &r, bool feet) {
  const FieldTState &s = State();
  const ReportWidths &w = s.widths;
  const char *code = TypeCode(r.type);
  switch (r.type) {
  case kBB:
  case kCB:
    return Format("%s%*s %15s", code, w.code, "", AngleText(r.horizontal, r.angleCode).c_str());
  case kTR:
  case kSS: {
    // Codes 19 to 22 are the angles and deflections, which are turned from a backsight. For
    // bearings and azimuths the column is left blank even if the record holds a number.
    const bool angle = r.angleCode >= 19 && r.angleCode <= 22;
    return Format("%s%*s %*s %*s %15s%14s %13s%5s %5s %5s", code, w.occupied,
                  PointField(r.occupied, w.occupied).c_str(), w.backsight,
                  (angle ? PointField(r.backsight, w.backsight) : std::string()).c_str(),
                  w.foresight, PointField(r.foresight, w.foresight).c_str(),
                  AngleText(r.horizontal, r.angleCode).c_str(), DistanceText(r).c_str(),
                  VerticalText(r).c_str(), Height(r.ih, feet).c_str(), Height(r.thfs, feet).c_str(),
                  (s.option2 ? Height(r.thbs, feet) : std::string()).c_str());
  }
  case kRE:
    return Format("%s %s", code, r.text.c_str());
  case kBS:
    // A backsight's distance and vertical matter only when backsight distances are averaged.
    // Without that option, or without a distance, the angle is printed alone; otherwise the case
    // runs on into the foresight layout.
    if (!s.option2 || r.distance <= 0)
      return Format("%s%*s %15s", code, w.code, "", AngleText(r.horizontal, r.angleCode).c_str());
    [[fallthrough]];
  case kFS:
    return Format("%s%*s %15s%14s %13s", code, w.code, "",
                  AngleText(r.horizontal, r.angleCode).c_str(), DistanceText(r).c_str(),
                  VerticalText(r).c_str());
  case kEL:
    return Format("%s%*s %*s %*s %15s%14s %13s%5s %5s", code, w.occupied,
                  PointField(r.occupied, w.occupied).c_str(), w.backsight,
                  PointField(r.backsight, w.backsight).c_str(), w.foresight, "",
                  AngleText(r.horizontal, r.angleCode).c_str(), DistanceText(r).c_str(),
                  VerticalText(r).c_str(), Height(r.ih, feet).c_str(),
                  Height(r.thfs, feet).c_str());
  case kVE:
    return Format("%s%*s%.2lf", code, 4, "", r.ve);
  case kUN:
    // The empty text still takes up a row, because the raw data report pads it to the line width.
    return std::string();
  case kNM:
    return Format("%s%*d %s", code, 4, r.number, r.text.c_str());
  case kTY:
    return Format("%s%*s%s", code, 4, "", TraverseTypeName(r.traverseType));
  case kSC:
    return Format("%s%*s%.8lf", code, 4, "", r.scale);
  case kWT:
    return Format("%s%*s%.4lf  %.4lf", code, 4, "", r.wt1, r.wt2);
  case kOP:
    return Format("%s%*s%s%s%s%s", code, 4, "", "Trav is 3D:", r.option1 ? "YES" : "NO",
                  "   Ave BS Dist:", r.option2 ? "Yes" : "No");
  default:
    return std::string();
  }
}

} // namespace
} // namespace ashgrove

using namespace ashgrove;

extern "C" {

// The two status tests are independent, so a record that lacks both points gives two lines.
// Elevation records name the occupied point in the backsight message, where legs name the
// foresight.
ASHGROVE_API int DN_FieldTPtsNotFoundRpt(void *handle, const char *title) {
  return RunReport(handle, [&](Report &report) {
    const FieldTState &s = State();
    const int w = s.widths.foresight;
    report.Header("%s", title ? title : "");
    report.Header("FIELD TRAVERSE NOT FOUND POINTS");
    for (auto &p : s.list) {
      const FieldTRecord &r = *p;
      if (!HasStatus(r))
        continue;
      if (!(r.status & kOccupiedKnown))
        report.Body("Occupied  point # %*d for %s to point # %*d (record # %*d)", w, r.occupied,
                    TypeCode(r.type), w, r.foresight, w, r.pos + 1);
      if (!(r.status & kBacksightKnown)) {
        if (r.type == kEL)
          report.Body("Backsight point # %*d for %s at point # %*d (record %*d)", w, r.backsight,
                      "EL", w, r.occupied, w, r.pos + 1);
        else
          report.Body("Backsight point # %*d for %s to point # %*d (record # %*d)", w, r.backsight,
                      TypeCode(r.type), w, r.foresight, w, r.pos + 1);
      }
    }
  });
}

ASHGROVE_API int DN_FieldTDupPtRpt(void *handle, const char *title) {
  return RunReport(handle, [&](Report &report) { ExistingPoints(report, title); });
}

// A second entry point to the same listing; a change to ExistingPoints shows in both.
ASHGROVE_API int DN_FieldTExistPtsRpt(void *handle, const char *title) {
  return DN_FieldTDupPtRpt(handle, title);
}

// Lists the positions from first up to, but not including, last. These count from 0: first 2 and
// last 5 print the records that other listings number 3, 4 and 5.
ASHGROVE_API int DN_FieldTRawdataRpt(void *handle, int32_t first, int32_t last, const char *title) {
  return RunReport(handle, [&](Report &report) {
    const FieldTState &s = State();
    const int width = s.widths.line;
    const std::string dashes(static_cast<size_t>(width), '-');
    report.Header("%s", title ? title : "");
    report.Header("FIELD TRAVERSE RAW DATA REPORT");
    report.Header("TRAVERSE FILE : %s", "");
    report.Header("%s", dashes.c_str());
    const std::string columns = Format(
        "RT%*s %*s %*s %s", s.widths.occupied, "OP", s.widths.backsight, "BSPT", s.widths.foresight,
        "FSPT", "         HZ.ANG      Distance         V.ANG    IH  THFS THBS");
    report.Header("%-*s", width, columns.c_str());
    report.Header("%s", dashes.c_str());
    if (first < 0)
      first = 0;
    // A last below 1 means up to the end of the list, so 0 and 0 print the whole traverse.
    if (last < 1)
      last = s.Count();
    const bool feet = UnitLetter() == 'E';
    for (int32_t p = first; p < last; ++p) {
      const FieldTRecord *r = s.At(p);
      // A last beyond the list is allowed: positions without a record are passed over.
      if (!r)
        continue;
      std::string line = RecordLine(*r, feet);
      // The %-*s below pads short lines but does not shorten long ones, so the cut is made here to
      // hold the line width.
      if (line.size() > static_cast<size_t>(width))
        line.resize(static_cast<size_t>(width));
      report.Body("%-*s", width, line.c_str());
      // A leg's note has no column in its row, so it follows as an NM line that carries the
      // foresight number.
      if (r->IsLeg() && !r->text.empty())
        report.Body("%s%*d %s", "NM", s.widths.foresight, r->foresight, r->text.c_str());
    }
  });
}

// Prints up to two pairs for a leg: from the start point to its foresight, then from its occupied
// point. Latitude is the difference in y and departure the difference in x. From (1000, 1000) to x
// 1040, y 1030 the latitude is 30 and the departure 40.
ASHGROVE_API int DN_FieldTLatDepRpt(void *handle, const char *title) {
  return RunReport(handle, [&](Report &report) {
    const FieldTState &s = State();
    const int w = s.widths.foresight;
    report.Header("%s", title ? title : "");
    report.Header("FIELD TRAVERSE LATITUDE DEPARTURE REPORT");
    for (auto &p : s.list) {
      const FieldTRecord &r = *p;
      if (!r.IsLeg())
        continue;
      double fx, fy, fz, sx = kUnset, sy = kUnset, sz;
      if (ft_point_coordinates(r.foresight, &fx, &fy, &fz, 1) == kNotFound) {
        report.Body("%s OC %*d FS %*d not found", TypeCode(r.type), w, s.startPoint, w,
                    r.foresight);
        // Without the foresight neither pair can be formed, so the second line is dropped too.
        continue;
      }
      ft_point_coordinates(s.startPoint, &sx, &sy, &sz, 4);
      report.Body("%s OC %*d FS %*d Latitude %10.5lf Departure %10.5lf", TypeCode(r.type), w,
                  s.startPoint, w, r.foresight, fy - sy, fx - sx);
      double ox, oy, oz;
      // A missing occupied point affects this second line alone; the pair from the start point is
      // already printed.
      if (ft_point_coordinates(r.occupied, &ox, &oy, &oz, 1) == kNotFound)
        report.Body("   OC %*d FS %*d not found", w, r.occupied, w, r.foresight);
      else
        report.Body("   OC %*d FS %*d Latitude %10.5lf Departure %10.5lf", w, r.occupied, w,
                    r.foresight, fy - oy, fx - ox);
    }
  });
}

} // extern "C"
