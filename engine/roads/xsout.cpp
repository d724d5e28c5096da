// Cross lines and the cross-section text file.
#include "roads/xsout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/file/dn_db.h"
#include "core/records/plines.h"
#include "core/records/rec.h"
#include "core/runtime/engine.h"
#include "core/runtime/host.h"
#include "core/runtime/undo.h"
#include "edit/polyrec.h"
#include "platform/files.h"
#include "roads/alignments.h"
#include "roads/road.h"
#include "roads/xline.h"
#include "roads/xsection.h"

using namespace corvex;


namespace {

// ---- Layout

bool IsValueLetter(char c) { return std::strchr("PDENZOXS", c) != nullptr && c != 0; }
// S is the one value letter missing here, so blanks may be asked for as often as wanted while the
// other values may appear once. The test for 0 is needed because strchr also finds the terminator.
bool IsOnceLetter(char c) { return std::strchr("DENOPXZ", c) != nullptr && c != 0; }

// A run of digits: its value, or -1 when empty or above the limit.
int RunValue(const std::string &digits, int limit) {
  // -1 stands for "not given" and -2 for "too large"; callers refuse a layout on -2 and keep -1 as
  // a column without that setting.
  if (digits.empty())
    return -1;
  long v = 0;
  for (char d : digits) {
    v = v * 10 + (d - '0');
    // Tested after each digit, so a long run stops as soon as it passes the limit and cannot
    // overflow the long.
    if (v > limit)
      return -2;
  }
  return static_cast<int>(v);
}

// Width and precision from a run such as "12.3"; false when it cannot be used.
bool WidthAndPrecision(const std::string &run, XsColumn &column) {
  const std::size_t dot = run.find('.');
  if (dot != std::string::npos && run.find('.', dot + 1) != std::string::npos)
    return false;
  // Without a dot find returns npos and the whole run is the width. "12.3" gives width 12 and
  // precision 3; ".3" leaves the width at -1.
  const std::string width = run.substr(0, dot);
  // A lone "0" is a plain width of 0; "08" is a width of 8 filled with zeros.
  column.zeroPad = width.size() > 1 && width[0] == '0';
  column.width = RunValue(width, kXsMaxWidth);
  if (column.width == -2)
    return false;
  if (dot != std::string::npos) {
    const std::string precision = run.substr(dot + 1);
    // "12." asks for precision 0, while "12" leaves -1, which AppendNumber turns into six
    // decimals.
    column.precision = precision.empty() ? 0 : RunValue(precision, kXsMaxWidth);
    if (column.precision == -2)
      return false;
  }
  return true;
}

// Reads the text once from left to right. For "P,8.2E" it makes a P column, then an E column with
// literal ",", width 8 and precision 2. On an error the columns found so far stay in the layout;
// xsout_ParseLayout clears them. An empty text is valid and gives no columns.
int ParseLayout(const char *text, XsLayout &layout) {
  layout.columns.clear();
  if (!text || std::strlen(text) > static_cast<std::size_t>(kXsLayoutChars))
    return kXsErrLayout;
  // `pending` is literal text waiting for the next column. `run` holds digits and dots whose
  // meaning is open until the next character: a width, a character code or plain text.
  std::string pending, run;
  unsigned seen = 0;
  auto add = [&](XsColumn column) {
    // The literal goes out in front of the value, so the column that ends the waiting text takes
    // it and `pending` starts again empty.
    column.literal = pending;
    pending.clear();
    layout.columns.push_back(std::move(column));
  };
  for (const char *p = text; *p; ++p) {
    // A number directly before a quote belongs to no letter, so it becomes text. The quoted part
    // then closes a column of its own, of kind 0, which counts towards the column limit.
    if (*p == '"') {
      pending += run;
      run.clear();
      const char *end = std::strchr(p + 1, '"');
      // A quote that is not closed takes the rest of the text, and the loop ends after it.
      const std::size_t n = end ? static_cast<std::size_t>(end - p - 1) : std::strlen(p + 1);
      if (n > static_cast<std::size_t>(kXsQuotedChars))
        return kXsErrLayout;
      pending.append(p + 1, n);
      add(XsColumn{});
      if (!end)
        break;
      // Leaves p on the closing quote; the loop's own step moves past it.
      p = end;
      continue;
    }
    // Letters count in either case. Unquoted literal letters are therefore written in upper case
    // too; quoted text keeps its case because it is copied from the input directly.
    const char c = (*p >= 'a' && *p <= 'z') ? static_cast<char>(*p - 'a' + 'A') : *p;
    if ((c >= '0' && c <= '9') || c == '.') {
      run += c;
      continue;
    }
    if (IsValueLetter(c)) {
      XsColumn column;
      column.kind = c;
      if (!WidthAndPrecision(run, column))
        return kXsErrLayout;
      run.clear();
      if (IsOnceLetter(c)) {
        // The bit is the letter's place in the string: D is bit 0, Z is bit 6. The string has to
        // hold the same letters as IsOnceLetter, or strchr returns null here.
        const unsigned bit = 1u << (std::strchr("DENOPXZ", c) - "DENOPXZ");
        if (seen & bit)
          return kXsErrLayout;
        seen |= bit;
      }
      add(std::move(column));
      continue;
    }
    // A number before C is a character code from 1 to 255: "9C" adds a tab to the literal. "0C",
    // "300C" and "1.5C" are refused. A C without a number falls through to plain text.
    if (c == 'C' && !run.empty()) {
      const int code = run.find('.') == std::string::npos ? RunValue(run, 255) : -2;
      if (code < 1)
        return kXsErrLayout;
      pending += static_cast<char>(code);
      run.clear();
      continue;
    }
    // No value letter followed the number, so it was text after all: "12/" is written as "12/".
    pending += run;
    pending += c;
    run.clear();
  }
  // Text after the last letter has no value to stand in front of, so it gets a column of kind 0.
  pending += run;
  if (!pending.empty())
    add(XsColumn{});
  if (layout.columns.size() > static_cast<std::size_t>(kXsLayoutColumns))
    return kXsErrLayout;
  return 0;
}

// Formats one number the way "%<width>.<precision>lf" (or "E") would.
void AppendNumber(std::string &out, const XsColumn &c, double value, bool exponent) {
  // Width and precision are at most 255 in a parsed layout. The longest fixed number has a sign,
  // 309 digits, a point and 255 decimals, 566 characters, which fits.
  char buffer[600];
  // A negative width passed through "*" would mean left alignment to printf, so "none" has to
  // become 0.
  const int width = c.width < 0 ? 0 : c.width;
  const int precision = c.precision < 0 ? 6 : c.precision;
  const char *format = exponent ? (c.zeroPad ? "%0*.*E" : "%*.*E")
                                : (c.zeroPad ? "%0*.*f" : "%*.*f");
  const int n = std::snprintf(buffer, sizeof buffer, format, width, precision, value);
  // The fallback is one character more than a line may hold, which makes xsout_FormatLine return
  // false instead of writing a line with a value left out.
  if (n > 0)
    out.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
  else
    out.append(kXsMaxLine + 1, '#'); // too long to be written either way
}

// The width is a minimum: longer text is written whole and pushes the following columns to the
// right. Only the name column uses `left`.
void AppendPadded(std::string &out, std::string_view text, int width, bool left) {
  const std::size_t w = width < 0 ? 0 : static_cast<std::size_t>(width);
  if (text.size() >= w) {
    out += text;
    return;
  }
  if (left) {
    out += text;
    out.append(w - text.size(), ' ');
  } else {
    out.append(w - text.size(), ' ');
    out += text;
  }
}

} // namespace

// Clears the columns a failed parse leaves behind, so a caller cannot format with half a layout.
int xsout_ParseLayout(const char *text, XsLayout &layout) {
  const int error = ParseLayout(text, layout);
  if (error)
    layout.columns.clear();
  return error;
}

bool xsout_FormatLine(const XsLayout &layout, const XsLineValues &v, std::string &line) {
  // The caller may use one string for many lines. After a false return it holds the part built so
  // far, not a usable line.
  line.clear();
  for (const XsColumn &c : layout.columns) {
    line += c.literal;
    switch (c.kind) {
    case 'P': {
      std::string digits = std::to_string(v.point);
      // For a point number the precision is the least count of digits: point 7 under "6.4P" gives
      // "0007" with two blanks in front.
      if (c.precision > 0 && digits.size() < static_cast<std::size_t>(c.precision))
        digits.insert(0, static_cast<std::size_t>(c.precision) - digits.size(), '0');
      // Zero fill to the width applies only without a precision: "06P" writes point 7 as "000007".
      // In a parsed layout zeroPad comes with a written width, so the width is not -1 here.
      if (c.zeroPad && c.precision < 0 && digits.size() < static_cast<std::size_t>(c.width))
        digits.insert(0, static_cast<std::size_t>(c.width) - digits.size(), '0');
      AppendPadded(line, digits, c.width, false);
      break;
    }
    case 'D': {
      std::string_view name = v.name;
      // For a name the precision is the most characters kept: "6.3D" writes "ABCDE" as "ABC" and
      // three blanks.
      if (c.precision >= 0 && name.size() > static_cast<std::size_t>(c.precision))
        name = name.substr(0, static_cast<std::size_t>(c.precision));
      AppendPadded(line, name, c.width, true);
      break;
    }
    case 'E': AppendNumber(line, c, v.east, false); break;
    case 'N': AppendNumber(line, c, v.north, false); break;
    case 'O': AppendNumber(line, c, v.offset, false); break;
    case 'X': AppendNumber(line, c, v.station, false); break;
    // Only elevations change to exponent form, above 1e17 in size, where fixed notation would fill
    // much of the line with digits.
    case 'Z': AppendNumber(line, c, v.elevation, std::fabs(v.elevation) > 1e17); break;
    // One blank is the value itself, so S without a width still writes one and "5S" writes five.
    case 'S': AppendPadded(line, " ", c.width, false); break;
    default: break;
    }
    // Checked after each column, so an overlong line stops early; exactly 255 characters still
    // pass.
    if (line.size() > kXsMaxLine)
      return false;
  }
  return true;
}

void xsout_ModelSectionLines(double station, double skew, double *lastSkew,
                             std::span<const XsModelNode> nodes, std::string &out) {
  char buffer[160];
  bool first = true;
  for (const XsModelNode &n : nodes) {
    // Nodes without elevation do not count as the first one. If no node is left, nothing is
    // written and `lastSkew` stays as it was, so the next section with nodes still reports the
    // change.
    if (n.elevation < kXsNoElevation)
      continue;
    if (first) {
      // The signed skews are compared but the size is written, so going from 5 to -5 repeats "SKEW
      // 5.000000".
      if (std::fabs(skew - *lastSkew) > kRoadTol) {
        std::snprintf(buffer, sizeof buffer, "SKEW %.6lf\n", std::fabs(skew));
        out += buffer;
        *lastSkew = skew;
      }
      // The small addition moves the rounding point, so a station barely above a four-decimal
      // value goes up: 100.00002 becomes 100.000069 and prints as 100.0001, while 100.0000 stays
      // as it is.
      std::snprintf(buffer, sizeof buffer, "%s %12.4lf   %.4lf,%.4lf\n", "EXIST",
                    station + 0.000049, n.offset, n.elevation);
      first = false;
    } else {
      // Twenty characters and a blank match the width of "EXIST", the station field and its
      // blanks, so the offsets line up under those of the first line.
      std::snprintf(buffer, sizeof buffer, "%-20s %.4lf,%.4lf\n", "*", n.offset, n.elevation);
    }
    out += buffer;
  }
}

std::string xsout_OutputPath(const char *name) {
  if (!name || !*name)
    return {};
  // Any slash marks a name with a folder. Null or empty names gave an empty string above, which
  // xsout_XsOut reports as an open error.
  if (std::strchr(name, '/'))
    return name;
  char project[kPathLen];
  dn_db_GetProjectPath(project);
  // The part up to and including the last slash is kept: project "/jobs/a/site" and name "out.txt"
  // give "/jobs/a/out.txt".
  const char *slash = std::strrchr(project, '/');
  if (!slash)
    return name;
  return std::string(project, static_cast<std::size_t>(slash - project + 1)) + name;
}

// ---- HALs and the open cross sections

int xsout_HalForRecord(int hal, int32_t record, int *made) {
  *made = 0;
  // A return of 0 means the index is valid. Passing -1 as `hal` goes straight to the lookup by
  // record.
  if (hal >= 0 && road_CheckHalIndex(hal) == 0)
    return hal;
  int index = -1, count = 0;
  if (!road_GetScratchHal(record, &index, &count) || index < 0)
    return -1;
  *made = count == 0 ? 1 : 0;
  return index;
}

namespace {

int OpenHal() {
  // The station list of the road design names the HAL the open cross sections belong to. The
  // functions below ask again each time and treat -1 as nothing open.
  const RoadDesign *d = road_Get();
  return d && road_CheckHalIndex(d->stationList.hal) == 0 ? d->stationList.hal : -1;
}

// The cross-line record at exactly the station in the open list, 0 when none.
int32_t XlineAt(double station, int zone) {
  double s = station, length = 0;
  int z = zone;
  int xline = -1, saved = -1, skip = -1, tmpl = -1;
  if (!xs_FindXsection(2, &s, &z, &length, &xline, &saved, &skip, &tmpl))
    return 0;
  return xline > 0 ? xline : 0;
}

// 1 when the HAL is visible at the length: the segment there, or at a node either segment.
bool VisibleAt(Wendrel &w, double length) {
  WendrelNode *node = nullptr;
  // The locate call takes the length by address, so it gets a copy and the node tests below
  // compare the caller's value.
  double t = 0, nx = 0, ny = 0, l = length;
  GEO_Point3d at{};
  if (!WDRL_LocateStationWendrel(&w, &l, &node, &t, &at, &nx, &ny) || !node)
    return false;
  if (WDRL_VisibleSegmentWendrel(&w, node))
    return true;
  // At a shared node the locate call can settle on either neighbour, so the other segment is tried
  // as well: the previous one at the start of the segment found, the next one at its end.
  if (std::fabs(length - node->station) < kRoadTol && node->prev)
    return WDRL_VisibleSegmentWendrel(&w, node->prev) != 0;
  // The last node starts no segment, hence the test for a node beyond the next one.
  if (node->next && std::fabs(length - node->next->station) < kRoadTol && node->next->next)
    return WDRL_VisibleSegmentWendrel(&w, node->next) != 0;
  return false;
}

// A cross line at a length of the open HAL when the HAL is visible there (`made` says so);
// false on error.
bool XlineAtLength(int layer, double left, double right, double length, int32_t *error,
                   bool *made = nullptr) {
  if (made)
    *made = false;
  const int hal = OpenHal();
  Wendrel *w = road_GetHalWendrel(hal, error);
  // No Wendrel and no error counts as nothing to do, so the caller's loop goes on. Hidden places
  // and lengths without a station are passed over in the same way.
  if (!w)
    return *error == 0;
  if (!VisibleAt(*w, length))
    return true;
  double station = length;
  int zone = 1;
  if (road_LengthToStationHal(hal, length, &station, &zone) != 0)
    return true;
  int32_t record = -1;
  xsout_CreateXlineAtStation(layer, station, zone, left, right, &record, error);
  // Also true when the station already had a cross line, since xsout_CreateXlineAtStation then
  // hands back that record.
  if (made)
    *made = record > 0;
  return *error == 0;
}

// The lengths of two stations of the open HAL, the second raised to the first.
bool LengthRange(double s1, int z1, double s2, int z2, double *l1, double *l2) {
  // A reversed pair is not swapped but shrinks to one place: lengths 300 and 200 become 300 to
  // 300.
  const int hal = OpenHal();
  if (hal < 0 || road_StationToLengthHal(hal, s1, z1, l1) != 0 ||
      road_StationToLengthHal(hal, s2, z2, l2) != 0)
    return false;
  *l2 = std::max(*l1, *l2);
  return true;
}

} // namespace

// ---- Cores

int xsout_Pline2Xline(int32_t pline, int32_t *error) {
  *error = 0;
  // A record that does not qualify returns 0 with `error` still 0, so callers need the return
  // value to know whether a cross line was made.
  if (OpenHal() < 0 || rec_GetType(pline) != PLINE || (rec_GetFlags(pline) & flag::kViewMask))
    return 0;
  double length = 0, station = 0;
  int zone = 1, found = 0;
  xs_XlineStation(pline, &length, &station, &zone, &found, error);
  if (*error || !found)
    return 0;
  // The station is entered in the open list first; xs_MakeXline then turns the pline itself into
  // the cross line, with no new record.
  if (!xs_AddStation(road_Get()->stationList, length, station, zone, 0, pline, error))
    return 0;
  return xs_MakeXline(pline, station, error) ? 1 : 0;
}

int32_t xsout_CreateXlineAtStation(int layer, double station, int zone, double left,
                                   double right, int32_t *record, int32_t *error) {
  *error = 0;
  *record = -1;
  const int hal = OpenHal();
  if (hal < 0)
    return -1;
  // A station keeps its one cross line: an existing record is returned as it is, and layer, left
  // and right have no effect on it.
  if (const int32_t existing = XlineAt(station, zone)) {
    *record = existing;
    return existing;
  }
  double length = station;
  // This return and the one for no open HAL leave `error` at 0; the -1 is the only sign that
  // nothing was made.
  if (road_StationToLengthHal(hal, station, zone, &length) != 0)
    return -1;
  Wendrel line;
  GEO_Point base{};
  // Offsets to the left are negative, while callers give `left` as a distance: left 10 and right
  // 20 build a line from -10 to 20.
  if (!road_BuildXlineAtStation(hal, station, zone, -left, right, 1, &base, &line, error))
    return -1;
  // The end points are copied out before the Wendrel that owns the nodes is deleted. Only these
  // two go into the new pline, so it is a single straight segment.
  const GEO_Point3d a = line.first->point, b = line.last->point;
  WDRL_DeleteWendrel(&line);
  const int32_t made = dntype_NewPlineRec(layer, a.x, a.y, b.x, b.y, error);
  if (*error || made <= 0)
    return -1;
  if (!xs_AddStation(road_Get()->stationList, length, station, zone, 0, made, error) || *error)
    return -1;
  if (!xs_MakeXline(made, station, error))
    return -1;
  *record = made;
  return made;
}

int32_t xsout_CreateXlineAtPoint(int layer, const GEO_Point &point, double left, double right,
                                 int32_t *record, int32_t *error) {
  *error = 0;
  *record = -1;
  const int hal = OpenHal();
  double offset = 0, station = 0;
  int zone = 1;
  // Unlike creation at a station, a missing open HAL is an error here, the same one as for a point
  // that does not project. The offset found is not used: the line goes through the point's
  // station, with the given widths.
  if (hal < 0 || !road_LocatePointWendrelHal(point, hal, &offset, &station, &zone)) {
    *error = kXsErrNoProjection;
    return -1;
  }
  return xsout_CreateXlineAtStation(layer, station, zone, left, right, record, error);
}

void xsout_CreateXlinesAtHalPts(int layer, double left, double right, double firstStation,
                                int firstZone, double lastStation, int lastZone,
                                int32_t *error) {
  *error = 0;
  double l1 = 0, l2 = 0;
  if (!LengthRange(firstStation, firstZone, lastStation, lastZone, &l1, &l2))
    return;
  Wendrel *w = road_GetHalWendrel(OpenHal(), error);
  if (!w)
    return;
  // Making a line leaves the HAL's Wendrel alone; its node lengths are taken first all the same.
  std::vector<double> lengths;
  for (const WendrelNode *n = w->first; n; n = n->next)
    lengths.push_back(n->station);
  // Far below any real length, so the first node is not taken for a repeat.
  double used = -1e20;
  for (double length : lengths) {
    if (length < l1 - kRoadTol)
      continue;
    // Stopping here relies on the node lengths rising along the HAL.
    if (length > l2 + kRoadTol)
      break;
    // Nodes closer than 0.001 to the last one that got a line are skipped. `used` moves only when
    // a line was there or made, so a hidden node does not block a visible one right beside it.
    if (std::fabs(length - used) < 0.001)
      continue;
    bool made = false;
    if (!XlineAtLength(layer, left, right, length, error, &made))
      return;
    if (made)
      used = length;
  }
}

void xsout_CreateXlinesAtInterval(int layer, double left, double right, double firstStation,
                                  int firstZone, double lastStation, int lastZone,
                                  double interval, int32_t *error) {
  *error = 0;
  const double step = std::fabs(interval);
  double l1 = 0, l2 = 0;
  // A negative interval works like a positive one. One of about 0 has to stop here, as the loop
  // below would hardly advance.
  if (step <= kRoadTol || !LengthRange(firstStation, firstZone, lastStation, lastZone, &l1, &l2))
    return;
  for (long k = 0;; ++k) {
    // Multiplied from the start rather than added up, so rounding does not grow with the number of
    // lines. From 100 to 125 by 10 gives 100, 110 and 120; the end gets a line only when a step
    // lands on it.
    const double s = l1 + static_cast<double>(k) * step;
    if (s >= l2 + kRoadTol)
      break;
    if (!XlineAtLength(layer, left, right, s, error))
      return;
  }
}

// ---- The cross-section text file

namespace {

// A cross line of the open HAL with where it crosses.
struct StampedXline {
  int32_t record;
  double station, length;
};

// Stamps every cross line of the open HAL with its station and the alignment record; the
// lines that cross, by station (record order among equal stations).
std::vector<StampedXline> StampXlines(int32_t alignment, int32_t *error) {
  std::vector<StampedXline> lines;
  for (int32_t r = 1; r <= rec_HighWater() && *error == 0; ++r) {
    if (!xs_IsXline(r))
      continue;
    double length = 0, station = 0;
    int zone = 1, found = 0;
    xs_XlineStation(r, &length, &station, &zone, &found, error);
    if (*error || !found)
      continue;
    char name[96] = {};
    int kind = 0;
    double stored = 0, elevation = 0;
    dntype_PlineGetHeader(r, name, &kind, &stored, &elevation);
    uint32_t group = 0;
    rec_GetGroup(r, &group);
    // Compared exactly, so only records that really change are saved for undo and written. The
    // save has to come before the header and group are changed.
    if (stored != station || static_cast<int32_t>(group) != alignment) {
      if (undo_SaveBefore(r) != 0) {
        *error = kXsErrMemory;
        break;
      }
      // Name, kind and elevation go back as they were read; only the station is new.
      dntype_PlineSetHeader(r, name, kind, station, elevation, error);
      rec_SetGroup(r, static_cast<uint32_t>(alignment));
    }
    lines.push_back({r, station, length});
  }
  // The lines were gathered in record order and the sort is stable, so among equal stations the
  // lowest record comes first. That is the one xsout_XsOut writes.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const StampedXline &a, const StampedXline &b) {
                     return a.station < b.station;
                   });
  return lines;
}

// The selected points with an elevation, by x, so that each cross line looks only at the
// points near it.
struct IndexedPoint {
  double x, y, z;
  int32_t record;
};

std::vector<IndexedPoint> SelectedPoints() {
  std::vector<IndexedPoint> points;
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    const RecordFlagWord f = rec_GetFlags(r);
    if ((f & flag::kTypeMask) != POINT || (f & flag::kDeleted) || !(f & flag::kSelect1))
      continue;
    const auto *p = static_cast<const PointBody *>(rec_GetBody(r));
    if (p && p->z >= kXsNoElevation)
      points.push_back({p->x, p->y, p->z, r});
  }
  // PointsOnLine searches this list by x and depends on the order.
  std::sort(points.begin(), points.end(),
            [](const IndexedPoint &a, const IndexedPoint &b) { return a.x < b.x; });
  return points;
}

// A point placed on a section: its foot on the cross line.
struct SectionNode {
  // East and north are those of the foot on the cross line, while the elevation is the point's
  // own.
  double offset, east, north, elevation;
  int32_t record;
};

// The points within the band of the line, in offset order (ties in the order found).
std::vector<SectionNode> PointsOnLine(Wendrel &line, const std::vector<IndexedPoint> &points,
                                      double band) {
  std::vector<SectionNode> nodes;
  const GEO_Rect &e = line.extents;
  // Starts at the first point that can lie within the band and stops past the right edge. The y
  // test and the true distance then sort out the rest of the box around the line.
  auto it = std::lower_bound(points.begin(), points.end(), e.xmin - band,
                             [](const IndexedPoint &p, double x) { return p.x < x; });
  for (; it != points.end() && it->x <= e.xmax + band; ++it) {
    if (it->y < e.ymin - band || it->y > e.ymax + band)
      continue;
    const GEO_Point at{it->x, it->y};
    WendrelNode *node = nullptr;
    double t = 0, offset = 0, distance = 0;
    GEO_Point3d foot{};
    if (!WDRL_LocatePointWendrel(&line, &at, &node, &t, &foot, &offset, &distance) || !node)
      continue;
    // At the band itself within rounding.
    if (std::fabs(distance) > band + 1e-9 || !WDRL_VisibleSegmentWendrel(&line, node))
      continue;
    nodes.push_back({offset, foot.x, foot.y, it->z, it->record});
  }
  // Offset order; at one offset the lower record first, as the records are read.
  std::sort(nodes.begin(), nodes.end(), [](const SectionNode &a, const SectionNode &b) {
    return a.offset < b.offset || (a.offset == b.offset && a.record < b.record);
  });
  return nodes;
}

// The lines of one section in the column layout; 0 or 11.
int LayoutLines(const XsLayout &layout, double station, const std::vector<SectionNode> &nodes,
                std::string &out) {
  std::string line;
  bool written = false;
  double last = 0;
  for (const SectionNode &n : nodes) {
    // Of several points at exactly the same offset only the first, the lowest record, is written.
    // `written` is needed because `last` starts at 0, which is a real offset.
    if (written && n.offset == last)
      continue;
    XsLineValues v;
    if (const auto *p = static_cast<const PointBody *>(rec_GetBody(n.record))) {
      v.point = p->number & static_cast<uint32_t>(kPointNumberMask);
      char name[96] = {};
      rec_GetName(p, name);
      v.name = name;
    }
    v.east = n.east;
    v.north = n.north;
    v.elevation = n.elevation;
    v.offset = n.offset;
    v.station = station;
    // The lines already added stay in `out`; the caller drops them when it sees the error.
    if (!xsout_FormatLine(layout, v, line))
      return kXsErrWrite;
    out += line;
    out += '\n';
    written = true;
    last = n.offset;
  }
  return 0;
}

int Report(int32_t code, int line) {
  host_ReportError(&code, nullptr, "xsout", line);
  return code;
}

} // namespace

int xsout_XsOut(double band, double firstStation, double lastStation, int32_t alignment,
                int mode, const char *layoutText, const char *file) {
  // The file is opened before the layout is read, so an open error hides a layout error. The
  // layout has to be valid even for mode 0, which does not use it.
  int32_t error = 0;
  platform::AtomicFile out;
  const std::string path = xsout_OutputPath(file);
  XsLayout layout;
  if (path.empty() || !out.Open(path))
    error = kXsErrOpen;
  else
    error = xsout_ParseLayout(layoutText, layout);
  if (error)
    return Report(error, __LINE__);

  int made = 0;
  const int hal = xsout_HalForRecord(-1, alignment, &made);
  if (hal < 0)
    return Report(-1, __LINE__);
  // From here on each way out has to call xs_CloseXsections, as both later returns do.
  xs_OpenXsections(hal, -1, &error);
  Wendrel aw;
  WDRL_InitializeWendrel(&aw);
  double begin = 0, end = 0;
  std::vector<StampedXline> xlines;
  if (!error) {
    polyrec_WendrelFromRec(alignment, &aw, &error);
    if (error)
      error = kXsErrMemory;
    int32_t stations = 0;
    if (!error)
      polyrec_StationWendrel(alignment, &aw, &stations, &begin, &end);
    if (!error && (stations || !aw.first || !WDRL_ExtendWendrel(&aw, 1000, &begin, &end)))
      error = kXsErrStations;
  }
  // The alignment's own Wendrel is needed only for the `begin` and `end` stations, which limit the
  // output below.
  WDRL_DeleteWendrel(&aw);
  if (!error)
    xlines = StampXlines(alignment, &error);
  if (error) {
    xs_CloseXsections();
    return Report(error, __LINE__);
  }

  host_ShowText("Storing cross section points . . .");
  const double from = std::max(firstStation, begin), to = std::min(lastStation, end);
  const std::vector<IndexedPoint> points = SelectedPoints();
  long used = 0;
  int sections = 0;
  // Starting just below `from` lets a line exactly there pass the strict comparison. With a last
  // skew of 0, an unskewed first section writes no "SKEW" line.
  double current = from - kRoadTol, lastSkew = 0;
  std::string text;
  for (const StampedXline &x : xlines) {
    if (sections >= kXsMaxSections)
      break;
    // The strict test against `current` keeps one line per station: of lines at 100, 100 and 150
    // the second is skipped.
    if (x.station < begin - kRoadTol || x.station > end + kRoadTol || !(x.station > current))
      continue;
    // The lines are sorted by station, so none after this one can be in range.
    if (x.station > to + kRoadTol)
      break;
    current = x.station;
    Wendrel line;
    GEO_Point3d halPoint{};
    int nonLinear = 0;
    double skew = 0;
    const int built =
        xsout_GetXlineAtStation(x.record, x.length, &line, &halPoint, &nonLinear, &skew, &error);
    if (error)
      break;
    std::vector<SectionNode> nodes;
    if (built)
      nodes = PointsOnLine(line, points, band);
    WDRL_DeleteWendrel(&line);
    // Counts every point placed on a section, including those LayoutLines leaves out for a
    // repeated offset.
    used += static_cast<long>(nodes.size());
    text.clear();
    // Mode 1 writes the columns and mode 0 the model form; other modes leave the text empty. A
    // bent cross line ends the run in mode 0 but is accepted in mode 1.
    if (mode == 1) {
      error = LayoutLines(layout, x.station, nodes, text);
    } else if (mode == 0 && built && nonLinear) {
      host_ShowText("** Non-linear xsection");
      error = kXsErrMemory;
    } else if (mode == 0) {
      std::vector<XsModelNode> model;
      for (const SectionNode &n : nodes)
        model.push_back({n.offset, n.elevation});
      xsout_ModelSectionLines(x.station, skew, &lastSkew, model, text);
    }
    // A section is appended only once its text is complete; one without text still counts as a
    // section.
    if (!error && !text.empty() && !out.Append(text))
      error = kXsErrWrite;
    if (error)
      break;
    ++sections;
  }
  // One failed section discards the whole output; the file is committed only when the loop ended
  // without error.
  if (error)
    out.Discard();
  else if (!out.Commit())
    error = kXsErrWrite;
  char message[64];
  std::snprintf(message, sizeof message, "Total pts used = %ld", used);
  host_ShowText(message);
  xs_CloseXsections();
  // Called on success too, with code 0, after the cross sections are closed.
  return Report(error, __LINE__);
}
