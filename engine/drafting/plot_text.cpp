// Text records, block inserts and dynaviews on the drawing: text items for the plot buffer,
// "$File:" texts, texts along a path, block contents under a nesting transform and the
// dynaview clip polygon.
#include "drafting/plot_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

#include "core/records/box.h"
#include "core/file/dn_db.h"
#include "core/records/dntype_text.h"
#include "core/records/dynaview.h"
#include "core/runtime/host.h"
#include "core/records/layer.h"
#include "core/file/mainblock.h"
#include "core/runtime/path.h"
#include "core/records/plines.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/file/reffile.h"
#include "core/runtime/settings.h"
#include "core/runtime/slot.h"
#include "core/runtime/undo.h"
#include "drafting/blocks.h"
#include "drafting/device.h"
#include "core/records/fonts.h"
#include "drafting/text.h"
#include "drafting/lab_seg.h"
#include "drafting/plot.h"
#include "drafting/plot_emitters.h"
#include "drafting/plotbuff.h"
#include "drafting/plotter.h"
#include "core/records/text_settings.h"
#include "drafting/transfer.h"
#include "core/records/views.h"
#include "drafting/xform.h"
#include "edit/polyrec.h"

using namespace corvex;

namespace {

// Draws text records, block inserts and dynaviews, starting at plot_DrawTextLikeRecord, which
// passes each record to the routine for its type. Texts are queued in the plot buffer and drawn by
// Flush; block contents become lines, points, texts and further inserts; a dynaview sets a
// transform and clip polygons and hands its source records back to plot_Records. The routines
// share the plot matrix, the record matrix, the nesting transform and the clip state, and small
// guard objects put these back on every exit. In most routines here a non-zero result stops the
// walk, while a failure is also, or only, reported through `error`.
constexpr char kModule[] = "plot";
constexpr double kRad = 0.017453292519943295;
constexpr char kFilePrefix[] = "$File:";
constexpr uint32_t kInsertClipFlag = 1u << 28;
constexpr uint32_t kInsertOwnPens = 1u << 29;
constexpr uint32_t kInsertLabelScale = 1u << 30;
constexpr uint32_t kInsertAbsolute = 1u << 31;
constexpr int kSheetView = 2;

// Culling by window, the centre markers and the stored dynaview box apply only to these two
// outputs; files, explode and transfer get no such markers.
bool Screen(int output) { return output == PLOT_HOST || output == PLOT_VECTORS; }

int ViewOf(int32_t r) { return (rec_GetFlags(r) & flag::kViewMask) >> flag::kViewShift; }

// Values at or beyond these bounds mean that no elevation was given. Callers replace them with 0
// before the value enters a matrix, so a placeholder such as 1e9 never moves a point.
bool ZSet(double z) { return z > -9.99e7 && z < 9.99e8; }

// ---- Polylines of records (paths and clip boundaries)

struct Polyline {
  std::vector<GEO_Point> pts;
  bool closed = false;
};

// The vertices of a BL, pline or set record with its arcs as chords; false for other records.
bool PolylineOf(int32_t record, Polyline *out, int32_t *error) {
  // The range test comes before rec_GetBody because callers pass numbers taken from record links,
  // which may be 0 or stale. Such numbers end as false without setting `error`.
  out->pts.clear();
  RecordBody *b = record >= 1 && record <= rec_HighWater() ? rec_GetBody(record) : nullptr;
  if (!b)
    return false;
  const int type = b->Type();
  if (type == BL) {
    auto *bl = static_cast<BlBody *>(b);
    for (int i = 0; i < bl->h.count; ++i) {
      double x = 0, y = 0, z = 0;
      dntype_PtGetXyz(static_cast<int32_t>(bl->Points()[i]), &x, &y, &z);
      out->pts.push_back({x, y});
    }
  } else if (type == SET || type == PLINE) {
    Wendrel w;
    int32_t e = 0;
    polyrec_WendrelFromRec(record, &w, &e);
    // The Wendrel is deleted on this path as well, since the failed conversion may already have
    // given it nodes.
    if (e) {
      WDRL_DeleteWendrel(&w);
      if (error)
        *error = e;
      return false;
    }
    const int32_t table[8] = {-1, -1, -1, 32, 32, 32, 32, 32};
    int le = 0;
    WDRL_LinearizeWendrel(table, 4000, &w, &le);
    for (WendrelNode *n = w.first; n; n = n->next) {
      out->pts.push_back({n->point.x, n->point.y});
      // The walk ends at `last` as well as at a null link, so a chain whose end links onward is
      // still read once.
      if (n == w.last)
        break;
    }
    WDRL_DeleteWendrel(&w);
  } else {
    return false;
  }
  // Fewer than three points never count as closed. A closed polyline keeps its repeated end point,
  // so the last station equals the length of the whole loop, which PointAt needs for wrapping.
  if (out->pts.size() >= 3) {
    const GEO_Point &a = out->pts.front(), &z = out->pts.back();
    out->closed = std::hypot(a.x - z.x, a.y - z.y) < 0.0001;
  }
  return out->pts.size() >= 2;
}

// ---- Text fields

struct TextFields {
  int layer = 0, font = 0, hJust = 0, vJust = 0, kind = 0;
  int32_t group = 0;
  double x = 0, y = 0, z = 0, height = 0, ratio = 1, slant = 0, angle = 0;
  std::string text;
};

// Copies the whole record into plain fields, so the drawing code can change position and
// justification without touching the record. Fails without filling anything when the record is not
// a text.
bool ReadText(int32_t record, TextFields *f) {
  RecordBody *b = rec_GetBody(record);
  if (!b || b->Type() != TEXT)
    return false;
  auto *t = static_cast<TextBody *>(b);
  f->layer = t->h.layer;
  f->x = t->x;
  f->y = t->y;
  f->z = t->z;
  f->height = t->height;
  f->ratio = t->widthRatio;
  f->angle = t->angle;
  f->font = t->FontIndex();
  // The slant is a signed byte in bits 8 to 15 of the word: 0xF1 there is read as 241 and becomes
  // -15. Without the cast, slants to the other side would turn into large positive angles.
  f->slant = static_cast<int8_t>((t->word >> 8) & 0xff);
  f->kind = static_cast<int>(t->word & 0xff);
  // Only the number part of the link is kept; its high bits are flags. For kinds 1 and 4 this
  // number is the path record that plot_TextRec follows.
  f->group = static_cast<int32_t>(t->h.link & kLinkNumberMask);
  f->text = t->Chars();
  dntype_GetTextJustify(record, &f->hJust, &f->vJust);
  return true;
}

// The pen a text item is queued with.
int TextPen(int pen, int penMode) { return penMode == 1 ? -pen : pen; }

// Explode output is renamed to its text form here, so callers pass their arguments as they are.
// The result tells only of an escape by the user; a drawing failure shows in `error` alone.
int Flush(const PlotRecordsArgs &a, int transformKind, int clipKind, int boxes, int32_t *error) {
  plotbuff_FlushEx(a.view, transformKind, a.output == PLOT_EXPLODE ? PLOT_EXPLODE_TEXT : a.output,
                   clipKind, boxes, error);
  return host_CheckEscape() ? 1 : 0;
}

// A bare file name: no separator, drive or "..".
bool IsBareFileName(const char *name) {
  if (!name || !name[0] || std::strlen(name) > 255)
    return false;
  // The test looks for two dots anywhere, so a name such as a..txt is refused too, along with
  // null, empty and overlong names.
  if (std::strpbrk(name, "/\\:") || std::strstr(name, ".."))
    return false;
  return true;
}

// The lines of a "$File:" file (cut to the caps); false when it cannot be read.
bool ReadTextFile(const char *name, std::vector<std::string> *lines) {
  lines->clear();
  if (!IsBareFileName(name) || !file_FindOnPath(name, 1))
    return false;
  FilePtr file = file_OpenOnPath(name, "rb", 1);
  if (!file)
    return false;
  struct stat st {};
  // The checks are made on the opened file, not on its name, so they hold for the very file that
  // is read. Directories, devices and files beyond the byte cap are refused.
  if (fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kFileTextMaxBytes)
    return false;
  // Two bytes beyond the cap leave room for the newline and the terminator, so a line of exactly
  // kFileTextLineMax characters arrives whole together with its newline.
  char buffer[kFileTextLineMax + 2];
  while (static_cast<int>(lines->size()) < kFileTextMaxLines &&
         std::fgets(buffer, sizeof buffer, file.get())) {
    std::size_t n = std::strlen(buffer);
    const bool whole = n > 0 && buffer[n - 1] == '\n';
    // A last line without a newline also lacks the '\n', but there end of file is already set and
    // nothing is skipped. Otherwise the rest of the long line must be consumed, or the next fgets
    // would return it as a line of its own.
    if (!whole && !std::feof(file.get())) {
      // a line beyond the cap: the rest of it is dropped
      int c = 0;
      while ((c = std::fgetc(file.get())) != EOF && c != '\n') {
      }
    }
    while (n > 0 && (buffer[n - 1] == '\n' || buffer[n - 1] == '\r'))
      buffer[--n] = '\0';
    // An overlong line fills the buffer with one character more than the cap, because no newline
    // took that place; this cuts the extra one.
    if (n > static_cast<std::size_t>(kFileTextLineMax))
      buffer[kFileTextLineMax] = '\0';
    lines->emplace_back(buffer);
  }
  // A read error gives false even if some lines were collected, so callers treat a partly read
  // file as unreadable.
  return !std::ferror(file.get());
}

// The four corners of a text's box (world), transformed and drawn as an outline.
void DrawTextBox(int32_t record, const PlotRecordsArgs &a, int pen, int32_t *error) {
  double x = 0, y = 0, z = 0, height = 0, angle = 0, ratio = 0, slant = 0;
  int font = 0, kind = 0, length = 0;
  char string[256];
  double box[8] = {};
  dntype_GetTextRecEx(record, sizeof string, &x, &y, &z, &font, &height, &angle, &ratio, &slant,
                      &kind, &length, string, box);
  double xs[4], ys[4];
  // The box holds the four x values first and the four y values after them. All corners are
  // transformed before drawing, since each one is used by two edges.
  for (int k = 0; k < 4; ++k) {
    double zz = 0;
    xs[k] = box[k];
    ys[k] = box[4 + k];
    plot_TransformPoint(a.transformKind, a.output, &xs[k], &ys[k], &zz);
  }
  if (pen == -1)
    return;
  const int layer = rec_GetBody(record) ? rec_GetBody(record)->h.layer : 0;
  // Edge k runs from corner k to (k + 1) % 4, so the last edge goes from corner 3 back to 0. The
  // ends are fresh copies because plot_EmitLine takes them by pointer, and clip kind 0 is passed
  // for the outline.
  for (int k = 0; k < 4; ++k) {
    double x1 = xs[k], y1 = ys[k], z1 = 0, x2 = xs[(k + 1) % 4], y2 = ys[(k + 1) % 4], z2 = 0;
    plot_EmitLine(0, a.output, a.transformKind, layer, pen, &x1, &y1, &z1, &x2, &y2, &z2, error);
  }
}

// Draws the outline, the file's lines, or both. Pen modes 0 and 2 and the boxes setting give the
// outline only; mode -1 gives outline and text; the remaining modes give text only. The outline
// does not need the file to be readable.
int FileText(int32_t record, const TextFields &f, const PlotRecordsArgs &a, int pen, int clipKind,
             int32_t *error) {
  const TextDrawSettings *ds = text_DrawSettings();
  const bool boxes = ds && ds->asBoxes;
  if (boxes || a.penMode == -1 || a.penMode == 2 || a.penMode == 0)
    DrawTextBox(record, a, pen, error);
  if (boxes || pen == -1 || a.penMode == 2 || a.penMode == 0)
    return 0;
  // Blanks between the prefix and the name are dropped: "$File:  notes.txt" gives "notes.txt". A
  // prefix followed only by blanks gives an empty name, which ReadTextFile refuses.
  std::string name = f.text.substr(std::strlen(kFilePrefix));
  const auto first = name.find_first_not_of(' ');
  name = first == std::string::npos ? std::string() : name.substr(first);
  std::vector<std::string> lines;
  // An unreadable or empty file is reported by showing the record's own string, and 0 lets the
  // walk go on to the next record.
  if (!ReadTextFile(name.c_str(), &lines) || lines.empty()) {
    host_MessageText(503, f.text.c_str());
    return 0;
  }
  const int n = static_cast<int>(lines.size());
  const double spacing = (text_GetLineSpacing() + 1) * f.height;
  const double up = f.vJust == 0 ? (n - 1) * spacing : f.vJust == 1 ? (n - 1) * spacing / 2 : 0;
  // up is across the text, to its left
  const double ux = -std::sin(f.angle * kRad), uy = std::cos(f.angle * kRad);
  double x = f.x + ux * up, y = f.y + uy * up;
  for (const std::string &line : lines) {
    // An empty line queues nothing but still moves the position down, so blank lines in the file
    // keep their space.
    if (!line.empty())
      plotbuff_AddTextEx(line.c_str(), f.layer, TextPen(pen, a.penMode), f.font, f.hJust, f.vJust,
                         x, y, f.z, f.height, f.ratio, f.slant, f.angle, f.group, f.kind, 0, error);
    x -= ux * spacing;
    y -= uy * spacing;
    if (Flush(a, a.transformKind, clipKind, 0, error))
      return 1;
  }
  return 0;
}

// The point at station s on the polyline (stations wrap on a closed one; beyond the ends the
// tangent 0.01 inside the end is followed), the direction there (radians) and the point
// offset to the right by `offset`.
void PointAt(const Polyline &p, const std::vector<double> &stations, double s, double offset,
             double *x, double *y, double *direction) {
  const double total = stations.back();
  // A remainder in C++ keeps the sign of s, so a negative one needs the total added: on a loop of
  // length 40, station -5 becomes 35.
  if (p.closed && total > 0) {
    s = std::fmod(s, total);
    if (s < 0)
      s += total;
  }
  std::size_t k = 1;
  // Finds the segment whose end station is the first not below s. A station exactly on a vertex
  // stays with the segment before it, and one past the end stays on the last segment.
  while (k + 1 < stations.size() && stations[k] < s)
    ++k;
  if (s < 0)
    k = 1;
  const GEO_Point &a = p.pts[k - 1], &b = p.pts[k];
  const double len = stations[k] - stations[k - 1];
  double t = len > 0 ? (s - stations[k - 1]) / len : 0;
  // On an open path of length 10 along x, s = 12 gives inside = 9.99 and d = 2.01, so the point
  // lies at 9.99 + 2.01 = 12. Text longer than its path thus runs on straight instead of piling up
  // at the end.
  if (!p.closed && (s < 0.01 || s > total - 0.01)) {
    // beyond or at the ends: along the tangent 0.01 inside
    const double inside = s < 0.01 ? 0.01 : total - 0.01;
    t = len > 0 ? (inside - stations[k - 1]) / len : 0;
    const double d = s - inside;
    const double ang = std::atan2(b.y - a.y, b.x - a.x);
    *x = a.x + (b.x - a.x) * t + d * std::cos(ang);
    *y = a.y + (b.y - a.y) * t + d * std::sin(ang);
    *direction = ang;
  } else {
    *x = a.x + (b.x - a.x) * t;
    *y = a.y + (b.y - a.y) * t;
    *direction = std::atan2(b.y - a.y, b.x - a.x);
  }
  *x += offset * std::sin(*direction);
  *y -= offset * std::cos(*direction);
}

// Station of the point nearest (x, y); -1 when it lies farther than `tolerance` off.
double StationOf(const Polyline &p, const std::vector<double> &stations, double x, double y,
                 double tolerance) {
  double best = -1, bestDistance = 1e300;
  for (std::size_t k = 1; k < p.pts.size(); ++k) {
    const GEO_Point &a = p.pts[k - 1], &b = p.pts[k];
    const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    // The foot of the perpendicular is clamped to the segment, so a point beyond a corner measures
    // to the corner itself. A segment of zero length uses its start and avoids dividing by zero.
    double t = l2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double d = std::hypot(a.x + t * dx - x, a.y + t * dy - y);
    // The strict comparison keeps the earlier segment on a tie, so on a closed path a point at the
    // seam gets station 0 and not the full length.
    if (d < bestDistance) {
      bestDistance = d;
      best = stations[k - 1] + t * std::sqrt(l2);
    }
  }
  return bestDistance <= tolerance ? best : -1;
}

// The clip kind comes separately because it may differ from the one in the arguments:
// plot_DrawTextLikeRecord passes 0 when clipping does not apply to the record. The error pointer
// is stored as given, so it must outlive the returned value.
LabelPlotArgs LabelArgsOf(const PlotRecordsArgs &a, int clipKind, int32_t *error) {
  LabelPlotArgs l;
  l.output = a.output;
  l.view = a.view;
  l.penMode = a.penMode;
  l.penMap = a.penMap;
  l.clipKind = clipKind;
  l.transformKind = a.transformKind;
  l.scale = a.labelScale;
  std::memcpy(l.window, a.window, sizeof l.window);
  l.error = error;
  return l;
}

} // namespace

// ---- Texts

int plot_AnchoredText(int32_t record, int32_t a, int32_t b, int32_t centre,
                      const PlotRecordsArgs &args, int pen, int clipKind, double *x, double *y,
                      int *hJust, int *vJust, int32_t *error) {
  RecordBody *body = rec_GetBody(record);
  if (!body || body->Type() != TEXT)
    return 1;
  const std::string string = static_cast<TextBody *>(body)->Chars();
  const LabelPlotArgs plot = LabelArgsOf(args, clipKind, error);
  // Starts as 1 so that the caller draws the string itself unless the label code clears it. Only
  // the line form is given the position and justification to adjust; in the arc form they keep the
  // caller's values.
  int drawString = 1;
  if (centre != 0)
    lab_seg_PlotArcSegText(record, a, b, centre, string.c_str(), pen, args.penMode, &drawString,
                           plot);
  else
    lab_seg_PlotLineSegText(record, a, b, string.c_str(), pen, args.penMode, &drawString, hJust,
                            vJust, x, y, plot);
  return drawString;
}

int plot_TextWithLeader(int32_t record, const PlotRecordsArgs &args, int pen, int clipKind,
                        double x, double y, int hJust, int vJust, double slant, int32_t *error) {
  RecordBody *body = rec_GetBody(record);
  if (!body || body->Type() != TEXT)
    return 1;
  const std::string string = static_cast<TextBody *>(body)->Chars();
  // The frame receives the position and justification as they stand after plot_AnchoredText, which
  // plot_TextRec tries first, so both follow an adjusted text.
  TextFrameCall call;
  call.record = record;
  call.string = string.c_str();
  call.penMode = args.penMode;
  call.hJust = hJust;
  call.vJust = vJust;
  call.x = x;
  call.y = y;
  call.slant = slant;
  call.pen = pen;
  if (lab_seg_PlotTextFrame(call, LabelArgsOf(args, clipKind, error)) != 0 && error && !*error)
    *error = 1; // a temporary pline of the frame could not be made
  return call.drawText;
}

int plot_MeasureTextFile(const char *name, int decode, int font, double *maxWidth, int *maxLength,
                         int *lineCount) {
  // The results are cleared before the file is read, so an unreadable file leaves zeros and not
  // the caller's old values. Each of the three pointers may be null.
  if (maxWidth)
    *maxWidth = 0;
  if (maxLength)
    *maxLength = 0;
  if (lineCount)
    *lineCount = 0;
  std::vector<std::string> lines;
  if (!ReadTextFile(name, &lines))
    return 0;
  for (std::string &line : lines) {
    if (decode) {
      // Decoding works in place and may shorten the text, while the string keeps its old size. It
      // is cut at the new terminator so that the length measured below counts only decoded
      // characters.
      dntype_DecodeTextEscapes(line.data());
      line.resize(std::strlen(line.c_str()));
    }
    if (maxLength)
      *maxLength = std::max(*maxLength, static_cast<int>(line.size()));
    // The width is taken with 1.0 where plot_TextAlongPath passes the text height, so the caller
    // gets a width for unit height and must scale it.
    if (maxWidth)
      *maxWidth = std::max(*maxWidth, font_StrWidth(line.c_str(), font, 0, 1.0, nullptr));
  }
  if (lineCount)
    *lineCount = static_cast<int>(lines.size());
  return static_cast<int>(lines.size());
}

int plot_TextAlongPath(int32_t path, int32_t text, const PlotRecordsArgs &a, int pen, int clipKind,
                       int32_t *error) {
  int32_t localError = 0;
  if (!error)
    error = &localError;
  TextFields f;
  Polyline p;
  // A result of 1 means that nothing was queued, and plot_TextRec then places the text straight at
  // its own position.
  if (!ReadText(text, &f) || !PolylineOf(path, &p, error))
    return 1;
  if (text_SelectFont(f.font) != 0) {
    int32_t e = 99;
    host_ReportError(&e, nullptr, kModule, __LINE__);
  }
  // Each station is the path length up to that vertex: points (0,0), (3,4) and (3,10) give 0, 5
  // and 11.
  std::vector<double> stations(p.pts.size(), 0.0);
  for (std::size_t k = 1; k < p.pts.size(); ++k)
    stations[k] =
        stations[k - 1] + std::hypot(p.pts[k].x - p.pts[k - 1].x, p.pts[k].y - p.pts[k - 1].y);
  // Written as a negated comparison so that a length that is not a number is refused together with
  // zero.
  if (!(stations.back() > 0))
    return 1;
  // The text starts at the path point nearest its own position, provided that it lies within one
  // text height; farther off it starts at the beginning of the path.
  double start = StationOf(p, stations, f.x, f.y, std::max(f.height, 0.001));
  if (start < 0)
    start = 0;
  // The extra 512 bytes leave room for codes that expand to more characters than they take in the
  // string; the size is passed along as the limit.
  std::vector<char> expanded(f.text.size() + 512);
  plotbuff_ExpandTextCodes(1, 0, f.text.c_str(), expanded.data(), static_cast<int>(expanded.size()),
                           0);
  // Kind 1 runs with the path; otherwise the text runs against it with each character turned by
  // 180 degrees. The sign also reverses the line offset, so later lines come below the first as
  // read in both cases.
  const int d = f.kind == 1 ? 1 : -1;
  const double spacing = (text_GetLineSpacing() + 1) * f.height;
  const int itemPen = TextPen(pen, a.penMode);
  int lineNo = 0;
  const char *cursor = expanded.data();
  while (true) {
    const char *end = std::strchr(cursor, '\n');
    std::string line = end ? std::string(cursor, end) : std::string(cursor);
    ++lineNo;
    const double offset = d * spacing * (lineNo - 1);
    const double w = font_StrWidth(line.c_str(), f.font, 0, f.height, nullptr) * f.ratio;
    // The start is moved against the running direction to justify the line. For a centred line of
    // width 10 at station 20, a forward text starts at 15, while a backward one starts at 25 and
    // works down to 15.
    double s = start;
    if (d == 1)
      s += f.hJust == 1 ? -w / 2 : f.hJust == 2 ? -w : 0;
    else
      s += f.hJust == 1 ? w / 2 : f.hJust == 2 ? w : 0;
    // Each character is its own text item, left-justified at its own station and turned to the
    // path there. Group and kind are passed as 0, so the item is not taken for a path text itself.
    for (char c : line) {
      const char one[2] = {c, 0};
      double x = 0, y = 0, dir = 0;
      PointAt(p, stations, s, offset, &x, &y, &dir);
      double angle = dir / kRad + (d == -1 ? 180 : 0);
      plotbuff_AddTextEx(one, f.layer, itemPen, f.font, 0, f.vJust, x, y, f.z, f.height, f.ratio,
                         f.slant, angle, f.group, 0, 0, error);
      s += d * font_StrWidth(one, f.font, 0, f.height, nullptr) * f.ratio;
    }
    if (!end)
      break;
    cursor = end + 1;
  }
  if (a.penMode != 1 && a.penMode != -1 && a.penMode != 4 && pen != -1) {
    for (std::size_t k = 1; k < p.pts.size(); ++k) {
      double x1 = p.pts[k - 1].x, y1 = p.pts[k - 1].y, z1 = 0, x2 = p.pts[k].x, y2 = p.pts[k].y,
             z2 = 0;
      // With clip kind 3 the points stay in the coordinates of the records, where plot_EmitLine
      // hides them before mapping; transforming them here would apply the plot transform twice.
      if (clipKind != 3) {
        plot_TransformPoint(a.transformKind, a.output, &x1, &y1, &z1);
        plot_TransformPoint(a.transformKind, a.output, &x2, &y2, &z2);
      }
      plot_EmitLine(clipKind, a.output, a.transformKind, f.layer, pen, &x1, &y1, &z1, &x2, &y2, &z2,
                    error);
    }
  }
  return 0;
}

int plot_TextRec(int32_t record, const PlotRecordsArgs &a, int pen, int clipKind, int32_t *error) {
  int32_t localError = 0;
  if (!error)
    error = &localError;
  TextFields f;
  if (!ReadText(record, &f) || f.text.empty())
    return 0;
  // The context and the current text record are set before anything is queued, so the buffer can
  // tie the items below to this record.
  plot_SaveRecordContext(record, a.scope, a.output, a.view, a.groupRecord, a.penMode);
  plotbuff_SetCurrentTextRec(record);
  int res = 0;
  if (f.text.compare(0, std::strlen(kFilePrefix), kFilePrefix) == 0) {
    res = FileText(record, f, a, pen, clipKind, error);
    plotbuff_SetCurrentTextRec(0);
    return res;
  }
  if (pen == -1)
    return 0; // not drawn by the pen map
  int32_t a1 = 0, a2 = 0, a3 = 0;
  // Zero from plot_AnchoredText means that the string is done and only the queue needs flushing.
  // Non-zero carries on below, with the position and justification it may have changed in `f`.
  if (dntype_GetTextPts(record, &a1, &a2, &a3) &&
      !plot_AnchoredText(record, a1, a2, a3, a, pen, clipKind, &f.x, &f.y, &f.hJust, &f.vJust,
                         error)) {
    plotbuff_SetCurrentTextRec(0);
    return Flush(a, a.transformKind, clipKind, 0, error);
  }
  int c1 = 0, c2 = 0, c3 = 0, c4 = 0;
  int32_t r1 = 0, r2 = 0;
  double v1 = 0, v2 = 0, v3 = 0;
  if (dntype_GetTextLeader(record, &c1, &c2, &c3, &c4, &r1, &r2, &v1, &v2, &v3) &&
      !plot_TextWithLeader(record, a, pen, clipKind, f.x, f.y, f.hJust, f.vJust, f.slant, error)) {
    plotbuff_SetCurrentTextRec(0);
    return Flush(a, a.transformKind, clipKind, 0, error);
  }
  bool queued = false;
  // Here the group number names the path record. If the path cannot be used, `queued` stays false
  // and the text is drawn straight, so a damaged path does not make the text vanish.
  if ((f.kind == 1 || f.kind == 4) && f.group > 0)
    queued = plot_TextAlongPath(f.group, record, a, pen, clipKind, error) == 0;
  if (!queued)
    plotbuff_AddTextEx(f.text.c_str(), f.layer, TextPen(pen, a.penMode), f.font, f.hJust, f.vJust,
                       f.x, f.y, f.z, f.height, f.ratio, f.slant, f.angle, f.group, f.kind, 0,
                       error);
  const TextDrawSettings *ds = text_DrawSettings();
  // Boxes replace the text only in pen mode 0 with the setting on; other record texts are drawn as
  // strings.
  const int boxes = a.penMode == 0 && ds && ds->asBoxes ? 1 : 0;
  res = Flush(a, a.transformKind, clipKind, boxes, error);
  plotbuff_SetCurrentTextRec(0);
  return res;
}

// ---- Block inserts

namespace {

// Blocks whose names start with "__" are treated differently at a clip boundary: their contents
// are clipped, where other blocks are kept or dropped whole by their insertion point.
bool Underscored(const std::string &name) { return name.compare(0, 2, "__") == 0; }

// Takes a copy of the shared plot matrix and puts it back when the scope ends, so nested blocks
// and early returns cannot leave their transform behind. The copy also serves as the outer matrix
// for composing.
struct SavedTransform {
  double m[16];
  SavedTransform() { std::memcpy(m, plot_Matrix(), sizeof m); }
  ~SavedTransform() { std::memcpy(plot_Matrix(), m, sizeof m); }
  SavedTransform(const SavedTransform &) = delete;
  SavedTransform &operator=(const SavedTransform &) = delete;
};

// The block matrices composed since a clip polygon took over (clip kind 3).
double g_recordMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct SavedRecordMatrix {
  double m[16];
  SavedRecordMatrix() { std::memcpy(m, g_recordMatrix, sizeof m); }
  ~SavedRecordMatrix() { std::memcpy(g_recordMatrix, m, sizeof m); }
  SavedRecordMatrix(const SavedRecordMatrix &) = delete;
  SavedRecordMatrix &operator=(const SavedRecordMatrix &) = delete;
};

// Undoes the nesting with exactly the values it was entered with. If Enter was never reached, `on`
// is still false and the destructor does nothing.
struct Nesting {
  double sx, sy, rotation;
  bool on = false;
  void Enter(double x, double y, double r) {
    sx = x;
    sy = y;
    rotation = r;
    plotbuff_Nest(1, x, y, r);
    on = true;
  }
  ~Nesting() {
    if (on)
      plotbuff_Nest(0, sx, sy, rotation);
  }
};

// An unset elevation counts as 0, and the result overwrites it. A null `z` is allowed and means a
// flat point.
void MapWith(const double m[16], double *x, double *y, double *z) {
  Vec3 v{*x, *y, z && ZSet(*z) ? *z : 0}, out;
  xform_TransformPoint(&v, m, &out);
  *x = out.x;
  *y = out.y;
  if (z)
    *z = out.z;
}

// Outside pen mode 1, for a highlighted insert, with the kInsertOwnPens flag or for colour 0, the
// entity takes the insert's pen. Only in the remaining case is its own colour resolved through the
// pen map, which may give -1 for not drawn.
int EntityPen(const PlotRecordsArgs &a, const InsertFields &ins, int colour, int layer) {
  if (a.penMode != 1 || (ins.flags & kInsertOwnPens) || ins.pen == kHighlightPen)
    return ins.pen;
  if (colour == 0)
    return ins.pen;
  return plot_ResolvePen(a.output, a.penMap, 0, 0, colour, layer, ins.pen);
}

} // namespace

namespace {

// A vertex of a temporary pline: its position and, for a curved one, its curve kind and
// parameters.
struct CurveVertex {
  double x = 0, y = 0;
  int kind = 0;
  double params[kCurveParams] = {};
};

// The scale of a plot matrix in the plane.
double MatrixScale(const double m[16]) { return std::sqrt(std::fabs(m[0] * m[5] - m[1] * m[4])); }

// A temporary pline of the vertices with its curves rebuilt, on the layer with the colour and
// linetype, in the view; undo is off while it lives. Explode output makes the exploded records
// from its Wendrel, other outputs draw it as a linear record; then it is deleted. 1 when the
// drawing must stop.
int DrawTempPline(const std::vector<CurveVertex> &v, int layer, int colour, int linetype, int pen,
                  const PlotRecordsArgs &a, int clipKind, int32_t *error) {
  if (v.size() < 2)
    return 0;
  // Declared before the temporary record's guard, so it is destroyed after it: the record is
  // deleted while undo is still off, and neither its making nor its deletion is recorded.
  struct UndoOff {
    int previous = undo_SetEnabled(0);
    ~UndoOff() { undo_SetEnabled(previous); }
  } undoOff;
  int32_t e = 0;
  const int32_t r = dntype_NewPlineRec(layer, v[0].x, v[0].y, v[1].x, v[1].y, &e);
  if (!r) {
    *error = e ? e : 1;
    return 1;
  }
  struct Temporary {
    int32_t r;
    ~Temporary() { rec_Delete(r); }
  } temporary{r};
  // Positions are numbered from 1 and the new record already holds the first two, so v[2] is added
  // as number 3. Adding would go wrong if the record did not start with two.
  bool ok = dntype_PlineCpCount(r) == 2;
  for (std::size_t k = 2; ok && k < v.size(); ++k)
    ok = dntype_PlineAddCp(r, static_cast<int>(k) + 1, v[k].x, v[k].y, &e) != 0;
  // The curves are set in a second pass, when all positions exist, since a curve is attached to a
  // position by its number.
  for (std::size_t k = 0; ok && k < v.size(); ++k)
    if (v[k].kind > CP_PT)
      ok = dntype_PlineAddCurveCp(r, static_cast<int>(k) + 1, v[k].kind, v[k].params, &e) == 0;
  if (!ok) {
    *error = e ? e : 1;
    return 1;
  }
  // Colours outside 1 to 255 become 0, so a highlight or other special pen is not stored in the
  // record as a colour.
  rec_SetColorAndLinetype(r, colour > 0 && colour < 256 ? colour : 0, linetype);
  rec_SetFlags(r, static_cast<RecordFlagWord>((rec_GetFlags(r) & ~flag::kViewMask) |
                                              ((a.view & 7) << flag::kViewShift)));
  // Only explode output builds records from the Wendrel. The other outputs go through
  // plot_LinearRecord, with the caller's clip kind in place of the one in the arguments.
  if (a.output != PLOT_EXPLODE) {
    PlotRecordsArgs la = a;
    la.clipKind = clipKind;
    return plot_LinearRecord(la, r, layer, pen, linetype, clipKind != 0, 0, error);
  }
  Wendrel w;
  WDRL_InitializeWendrel(&w);
  polyrec_WendrelOfRec(r, &w, &e);
  if (!e)
    polyrec_PlotWendrel(r, &w, nullptr, PLINE, layer, colour, linetype, pen, PLOT_EXPLODE, 0,
                        1, &e);
  WDRL_DeleteWendrel(&w);
  if (e)
    *error = e;
  return e ? 1 : 0;
}

} // namespace

int plot_BlockContents(int depth, const InsertFields &ins, const PlotRecordsArgs &a, int pen,
                       int clipKind, int transformKind, int32_t *error) {
  int32_t localError = 0;
  if (!error)
    error = &localError;
  // The insert itself is depth 0, so three levels are drawn and deeper ones are left out silently.
  // This limit also ends a definition that contains itself.
  if (depth > 2)
    return 0;
  InsertFields in = ins;
  in.pen = pen;
  // The change is made on the local copy, so the caller's fields keep their unscaled values: a
  // scale of 2 with a label scale of 50 is drawn at 100.
  if (in.flags & kInsertLabelScale) {
    in.sx *= a.labelScale;
    in.sy *= a.labelScale;
    in.sz *= a.labelScale;
  }
  // Takes away the rotation of the enclosing blocks: inside a block turned by 30 degrees, rotation
  // 0 becomes -30, and the two add up to 0 on the drawing.
  if (in.flags & kInsertAbsolute)
    in.rotation -= plotbuff_GetRotation();
  int32_t readError = 0;
  const int index = blocks_ReadBlockDefinition(in.name.c_str(), 0, 1, 0, nullptr, &readError);
  const blocks::Definition *def = blocks_Definition(index);
  // An unknown definition is reported by name and skipped; the walk goes on with the next record.
  if (!def) {
    host_MessageText(502, in.name.c_str());
    return 0;
  }
  // Leaves out blocks that cannot be seen, before any shared state is changed. A circle around the
  // insertion point, scaled by the larger factor of the insert and of the nesting, stands for the
  // contents; a definition of unknown radius is never culled here.
  if (Screen(a.output) && def->radius < blocks::kUnknownRadius) {
    double nx = 1, ny = 1;
    plotbuff_NestingScale(&nx, &ny);
    const double r = def->radius * std::max(std::fabs(in.sx), std::fabs(in.sy)) *
                     std::max(std::fabs(nx), std::fabs(ny));
    double cx = in.x, cy = in.y, cz = in.z;
    if (clipKind == 3)
      MapWith(g_recordMatrix, &cx, &cy, &cz);
    plot_TransformPoint(transformKind, a.output, &cx, &cy, &cz);
    const double *w = plot_State().window;
    const bool outside = cx + r < w[0] || cx - r > w[2] || cy + r < w[1] || cy - r > w[3];
    bool outsideClip = false;
    Wendrel *clip = nullptr, *hide = nullptr;
    plot_GetClipPolygons(&clip, &hide);
    if (clipKind == 3 && clip) {
      // the clip box holds the clip polygon's extents
      double box[8];
      plot_GetClipBox(box);
      outsideClip = cx + r < std::min({box[0], box[1], box[2], box[3]}) ||
                    cx - r > std::max({box[0], box[1], box[2], box[3]}) ||
                    cy + r < std::min({box[4], box[5], box[6], box[7]}) ||
                    cy - r > std::max({box[4], box[5], box[6], box[7]});
    }
    // Blocks smaller on the drawing than three units of `unitsX` are skipped too: with unitsX 0.5,
    // a radius of 0.7 gives 1.4 < 1.5 and nothing is drawn.
    if (outside || outsideClip || 2 * r < 3 * plot_State().unitsX)
      return 0;
  }
  SavedTransform saved;
  SavedRecordMatrix recordMatrix;
  Nesting nest;
  double m[16];
  xform_InitScaleMatrix(1, 1, 1, m);
  int kind = transformKind;
  // With an x scale of 0 no block matrix is composed, and the contents are drawn under the
  // enclosing transform. A y scale of 0 alone counts as 1, since a zero factor would flatten the
  // block to a line.
  if (in.sx != 0) {
    const double z = ZSet(in.z) ? in.z : 0;
    xform_CreateMatrix(0, 0, 0, in.x, in.y, z, in.sx, in.sy == 0 ? 1 : in.sy, in.sz, in.angleX,
                       in.angleY, in.rotation, m);
    if (clipKind == 3) {
      // the plot transform stays the clip polygon's; the entities are mapped into the records'
      // coordinates, where they are hidden
      xform_MultiplyMatrix(recordMatrix.m, m, g_recordMatrix);
    } else {
      xform_MultiplyMatrix(saved.m, m, plot_Matrix());
      // Transform kind 2 is for blocks tilted out of the plane, kind 1 for those only moved,
      // scaled and turned.
      kind = in.angleX != 0 || in.angleY != 0 ? 2 : 1;
    }
  }
  nest.Enter(in.sx == 0 ? 1 : in.sx, in.sy == 0 ? 1 : in.sy, in.rotation);
  const bool explode = a.output == PLOT_EXPLODE;
  // An entity point in the coordinates of the records drawn (clip kind 3 only).
  auto toRecord = [&](double *x, double *y, double *z) {
    if (clipKind == 3)
      MapWith(g_recordMatrix, x, y, z);
  };
  // An entity point in the output's coordinates.
  auto place = [&](double *x, double *y, double *z) {
    toRecord(x, y, z);
    plot_TransformPoint(kind, a.output, x, y, z);
  };
  // True means carry on, the opposite of the functions around it, so callers return 1 when it
  // gives false.
  auto line = [&](int layer, int linePen, double x1, double y1, double z1, double x2, double y2,
                  double z2) {
    if (explode) {
      // Explode output makes real records, so the ends go through the composed matrix directly and
      // the line becomes a pline of its own in place of an output line.
      MapWith(plot_Matrix(), &x1, &y1, &z1);
      MapWith(plot_Matrix(), &x2, &y2, &z2);
      std::vector<CurveVertex> v(2);
      v[0].x = x1, v[0].y = y1, v[1].x = x2, v[1].y = y2;
      return DrawTempPline(v, layer, linePen, 255, linePen, a, 0, error) == 0;
    }
    if (clipKind == 3) { // hidden in the records' coordinates, then mapped
      toRecord(&x1, &y1, &z1);
      toRecord(&x2, &y2, &z2);
    } else {
      place(&x1, &y1, &z1);
      place(&x2, &y2, &z2);
    }
    plot_EmitLine(clipKind, a.output, kind, layer, linePen, &x1, &y1, &z1, &x2, &y2, &z2, error);
    return *error == 0 && !host_CheckEscape();
  };
  const int insertLayer = in.layer;
  // Plain lines carry no pen or layer of their own and take those of the insert, without asking
  // EntityPen.
  for (const blocks::PlainLine &l : def->lines)
    if (!line(insertLayer, in.pen, l.x1, l.y1, 0, l.x2, l.y2, 0))
      return 1;
  for (const blocks::General &g : def->entities) {
    // A layer on the insert overrides the entity's; only an insert on layer 0 lets its entities
    // keep their own. Texts and nested inserts below follow the same rule.
    const int layer = insertLayer ? insertLayer : g.layer;
    const int entityPen = EntityPen(a, in, g.pen, layer);
    if (entityPen == -1 || g.vertices.empty())
      continue;
    if (g.vertices.size() == 1) {
      double x = g.vertices[0].x, y = g.vertices[0].y, z = g.vertices[0].z;
      if (explode) {
        MapWith(plot_Matrix(), &x, &y, &z);
      } else {
        place(&x, &y, &z);
        if (clipKind != 0 && plot_PointOutsideClip(clipKind, &x, &y))
          continue;
      }
      plot_EmitPoint(a.output, layer, entityPen, 0, &x, &y, &z, error);
      continue;
    }
    // the positions of the entity: a pline's curved vertex is followed by a vertex of its
    // curve parameters, which holds no position
    std::vector<const BlockVertex *> at;
    std::vector<const BlockVertex *> curve; // the parameters of each position's curve, if any
    bool afterCurve = false;
    for (const BlockVertex &v : g.vertices) {
      // Of four pline vertices flagged 1, 3, 3, 1, the second is curved, so the third holds its
      // parameters and three positions remain. The parameter's own flag is the curve kind; testing
      // `!parameter` keeps it from marking the fourth as parameters too.
      const bool parameter = g.code == blocks::kPline && afterCurve;
      afterCurve =
          g.code == blocks::kPline && !parameter && v.flag > 1 && v.flag != 4 && v.flag != 6;
      if (parameter) {
        curve.back() = &v;
        continue;
      }
      at.push_back(&v);
      curve.push_back(nullptr);
    }
    const bool curved = std::any_of(curve.begin(), curve.end(), [](auto *c) { return c; });
    if (curved && (explode || clipKind == 3)) {
      // a temporary pline with its curves, in the coordinates it is drawn in
      const double *m = explode ? plot_Matrix() : g_recordMatrix;
      const double paramScale = MatrixScale(m);
      std::vector<CurveVertex> v(at.size());
      for (std::size_t k = 0; k < at.size(); ++k) {
        double z = 0;
        v[k].x = at[k]->x;
        v[k].y = at[k]->y;
        if (explode)
          MapWith(m, &v[k].x, &v[k].y, &z);
        else
          toRecord(&v[k].x, &v[k].y, &z);
        if (const BlockVertex *c = curve[k]) {
          v[k].kind = c->flag;
          // The parameters are scaled by one factor for the plane, because the positions beside
          // them have already been mapped by the same matrix.
          v[k].params[0] = c->x * paramScale;
          v[k].params[1] = c->y * paramScale;
          v[k].params[2] = c->z * paramScale;
        }
      }
      if (DrawTempPline(v, layer, entityPen, g.linetype, entityPen, a, clipKind, error) ||
          host_CheckEscape())
        return 1;
      continue;
    }
    if (explode || clipKind == 3) {
      for (std::size_t k = 1; k < at.size(); ++k) {
        const BlockVertex &p = *at[k - 1], &q = *at[k];
        if (q.flag < 0)
          continue; // a pen-up vertex
        if (!line(layer, entityPen, p.x, p.y, p.z, q.x, q.y, q.z))
          return 1;
      }
      continue;
    }
    // in the entity's linetype, the points through the block's plot transform
    plot_BeginLineStyle(0, 4, 1, layer, g.linetype, entityPen, a.output, a.patternScale, kind,
                        clipKind, a.view);
    // The first and last segments are marked for the line style, and a single segment is both.
    // Pen-up segments are passed too, with the draw argument 0, so the pattern code sees the whole
    // chain.
    for (std::size_t k = 1; k < at.size(); ++k) {
      const BlockVertex &p = *at[k - 1], &q = *at[k];
      double x1 = p.x, y1 = p.y, z1 = ZSet(p.z) ? p.z : 0;
      double x2 = q.x, y2 = q.y, z2 = ZSet(q.z) ? q.z : 0;
      if (plot_LinetypeSegment(k == 1, k + 1 == at.size(), &x1, &y1, &z1, &x2, &y2, &z2,
                               q.flag >= 0, 1, 1, error) < 0 ||
          *error != 0 || host_CheckEscape())
        return 1;
    }
  }
  for (const blocks::Text &t : def->texts) {
    const int layer = insertLayer ? insertLayer : t.layer;
    const int textPen = EntityPen(a, in, t.pen, layer);
    if (textPen == -1)
      continue;
    const double *g = t.body.geometry;
    double x = g[0], y = g[1], z = g[2];
    // Changes the position only for clip kind 3; otherwise it stays in block coordinates and the
    // flush below is given the block's transform kind.
    toRecord(&x, &y, &z);
    plotbuff_AddTextEx(t.text.c_str(), layer, a.penMode == 1 ? -textPen : textPen, t.font,
                       t.body.hjust, t.body.vjust, x, y, z, g[3], g[4], g[5], g[6], 0, t.body.value,
                       0, error);
  }
  // The queue must be drawn before returning or entering nested blocks, while this block's matrix
  // and nesting are still in force.
  if (!def->texts.empty() && Flush(a, kind, clipKind, 0, error))
    return 1;
  for (const blocks::Nested &n : def->inserts) {
    InsertFields child;
    child.name = n.body.name;
    child.layer = insertLayer ? insertLayer : n.layer;
    // The three values are placed at bits 29 to 31, matching the kInsert constants. Bit 28, the
    // clip flag, stays unset because nested inserts do not pass through the point test of
    // plot_BlockInsertRec.
    child.flags = (static_cast<uint32_t>(n.body.values[0] != 0) << 29) |
                  (static_cast<uint32_t>(n.body.values[1] != 0) << 30) |
                  (static_cast<uint32_t>(n.body.values[2] != 0) << 31);
    const double *g = n.body.geometry;
    child.x = g[0];
    child.y = g[1];
    child.z = g[2];
    child.sx = g[3];
    child.sy = g[4];
    child.sz = g[5];
    child.rotation = g[6];
    child.angleX = g[7];
    child.angleY = g[8];
    // Exploding goes one level down only: a nested insert becomes an insert record of its own with
    // the outer scale and rotation worked in. A child scale of 2 in an insert scaled by 3 is
    // stored as 6.
    if (explode) {
      double x = child.x, y = child.y, z = child.z;
      MapWith(plot_Matrix(), &x, &y, &z);
      const double more[6] = {child.sx * in.sx, child.sy * in.sy,
                              child.sz * in.sz, child.rotation + plotbuff_GetRotation(),
                              child.angleX,     child.angleY};
      int32_t e = 0;
      blocks_NewBlockInsert(child.name.c_str(), child.layer, 0, 0, 0, 0, x, y, z, more, &e);
      if (e) {
        *error = e;
        return 1;
      }
      continue;
    }
    if (plot_BlockContents(depth + 1, child, a, in.pen, clipKind, kind, error))
      return 1;
  }
  return 0;
}

int plot_BlockInsertRec(int32_t record, const PlotRecordsArgs &a, int pen, int clipKind,
                        int32_t *error) {
  int32_t localError = 0;
  if (!error)
    error = &localError;
  char name[60] = {};
  int32_t flags[4] = {}, anchor = 0;
  double x = 0, y = 0, z = 0, more[6] = {};
  if (!blocks_GetBlockInsert(record, name, flags, &anchor, &x, &y, &z, more))
    return 0;
  InsertFields in;
  in.name = name;
  in.layer = rec_GetBody(record)->h.layer;
  in.pen = pen;
  // The four record flags go to bits 28 to 31 in order, so flags[1] becomes kInsertOwnPens and
  // flags[3] kInsertAbsolute.
  for (int k = 0; k < 4; ++k)
    if (flags[k])
      in.flags |= 1u << (28 + k);
  in.sx = more[0];
  in.sy = more[1];
  in.sz = more[2];
  in.rotation = ZSet(more[3]) ? more[3] : 0;
  in.angleX = more[4];
  in.angleY = more[5];
  bool clipFlag = (in.flags & kInsertClipFlag) != 0;
  // These outputs and polygon clipping treat an ordinary block as a whole, so its insertion point
  // decides even if its clip flag is off.
  if ((a.output == PLOT_BLOCK_FILE || a.output == PLOT_TRANSFER || clipKind == 3) &&
      !Underscored(in.name))
    clipFlag = true;
  if (anchor != 0) {
    // A living anchor point supplies x and y, while z stays the insert's own. If the point is
    // gone, the link is cleared in the record, the file is marked changed and the stored position
    // is used.
    if (dntype_PtExists(anchor)) {
      double az = 0;
      dntype_PtGetXyz(anchor, &x, &y, &az);
    } else {
      static_cast<BlockBody *>(rec_GetBody(record))->anchor = 0;
      dn_db_MarkDirty();
    }
  }
  in.x = x;
  in.y = y;
  in.z = z;
  double tx = x, ty = y, tz = z;
  plot_TransformPoint(a.transformKind, a.output, &tx, &ty, &tz);
  const bool excluded = clipKind != 0 && clipFlag && plot_PointOutsideClip(clipKind, &tx, &ty);
  if (excluded)
    return 0;
  // An ordinary block that passed the point test is drawn whole, without clipping; only "__"
  // blocks keep clip kind 3 and have their contents cut at the polygon.
  if (clipKind == 3 && !Underscored(in.name))
    clipKind = 0;
  if (a.output == PLOT_BLOCK_FILE || a.output == PLOT_TRANSFER) {
    double sx = in.sx, sy = in.sy, sz = in.sz;
    // Works on copies, because plot_BlockContents applies the label scale itself if the host does
    // not take the insert and the contents are drawn after all.
    if (in.flags & kInsertLabelScale) {
      sx *= a.labelScale;
      sy *= a.labelScale;
      sz *= a.labelScale;
    }
    double nx = 1, ny = 1;
    plotbuff_NestingScale(&nx, &ny);
    const double rotation = in.rotation + plotbuff_GetRotation();
    if (a.output == PLOT_BLOCK_FILE) {
      // The middle flag is written as 0 because the label scale is already multiplied into the
      // scales above; keeping the flag would apply it again when the insert is read.
      const int32_t fl[3] = {flags[1], 0, flags[3]};
      const double geometry[9] = {tx,      ty,       tz,        sx * nx,  sy * ny,
                                  sz * nx, rotation, in.angleX, in.angleY};
      blocks_PutInsert(in.name.c_str(), in.layer, pen, fl, geometry, error);
      return *error ? 1 : 0;
    }
    // An insert with text codes is not offered to the host. It is drawn from its contents, like
    // one the host declines.
    if (!blocks_InsertHasTextCodes(record)) {
      const int taken =
          host_TransferBlockInsert(in.name.c_str(), tx, ty, tz, sx * nx, sy * ny, sz * nx,
                                   in.angleX, in.angleY, rotation, in.layer, pen, error);
      if (*error)
        return 1;
      if (taken)
        return 0;
    }
  }
  if (plot_BlockContents(0, in, a, pen, clipKind, a.transformKind, error))
    return 1;
  if (Screen(a.output)) {
    // The insertion point is marked with pen 15 in pen mode 1 and with the insert's pen in mode
    // -1; the other modes draw no marker.
    const int markerPen = a.penMode == 1 ? 15 : a.penMode == -1 ? pen : -1;
    if (markerPen != -1)
      plot_EmitPoint(a.output, in.layer, markerPen, 0, &tx, &ty, &tz, error);
  }
  return host_CheckEscape() ? 1 : 0;
}

int plot_BlockAt(const char *name, double x, double y, double z, double xScale, double yScale,
                 double rotation, int layer, int pen, const PlotRecordsArgs &args, int32_t *error) {
  InsertFields in;
  in.name = name ? name : "";
  in.layer = layer;
  in.x = x;
  in.y = y;
  in.z = z;
  in.sx = xScale;
  in.sy = yScale;
  in.rotation = rotation;
  return plot_BlockContents(0, in, args, pen, args.clipKind, args.transformKind, error);
}

// ---- Dynaviews

namespace {

// The on and frozen states of the project's layers replaced by a layer list (one state byte
// per layer) while a dynaview is drawn; put back on every exit.
class LayerStates {
public:
  void Apply(const std::vector<uint8_t> &data) {
    LayerTable *t = layer_Table();
    if (!t)
      return;
    constexpr uint16_t kStates = layerbit::kOn | layerbit::kLockMask;
    // Stops at the shorter of the two lists, so layers beyond the data keep their states and empty
    // data changes nothing. The full flags are saved before the on and frozen bits are replaced.
    for (std::size_t k = 0; k < t->entries.size() && k < data.size(); ++k) {
      saved_.push_back({k, t->entries[k].flags});
      t->entries[k].flags =
          static_cast<uint16_t>((t->entries[k].flags & ~kStates) | (data[k] & kStates));
    }
  }
  ~LayerStates() {
    // The table is fetched again, so the same project must be current as in Apply. DrawReferences
    // ensures this by ending each LayerStates before it changes the project.
    LayerTable *t = layer_Table();
    for (const auto &[k, flags] : saved_)
      if (t && k < t->entries.size())
        t->entries[k].flags = flags;
  }

private:
  std::vector<std::pair<std::size_t, uint16_t>> saved_;
};

// The two clip polygons of a dynaview (`hide` in the coordinates of the records drawn, `clip`
// mapped into the output's) and the clip box; the polygons and box in force before are put
// back on every exit.
class DynaviewClip {
public:
  DynaviewClip() {
    plot_GetClipPolygons(&savedClip_, &savedHide_);
    plot_GetClipBox(savedBox_);
    WDRL_InitializeWendrel(&hide);
    WDRL_InitializeWendrel(&clip);
  }
  ~DynaviewClip() {
    // The earlier polygons go back into force before the local ones are freed, so the shared state
    // never points at deleted nodes.
    plot_SetClipPolygons(savedClip_, savedHide_);
    plot_SetClipBox(savedBox_);
    WDRL_DeleteWendrel(&clip);
    WDRL_DeleteWendrel(&hide);
  }
  DynaviewClip(const DynaviewClip &) = delete;
  DynaviewClip &operator=(const DynaviewClip &) = delete;

  // Both polygons from the boundary's vertices (closed); false on a memory failure.
  bool Build(const std::vector<GEO_Point> &pts) {
    int e = 0;
    // Joins each point to the next and the last to the first. A square given as five points stops
    // at k = 5, where the ends coincide, and one given as four points gets its closing edge; both
    // have four edges.
    for (std::size_t k = 1; k <= pts.size() && !e; ++k) {
      const GEO_Point &p = pts[k - 1], &q = pts[k % pts.size()];
      if (k == pts.size() && std::hypot(p.x - q.x, p.y - q.y) < 0.0001)
        break;
      const GEO_Point3d a{p.x, p.y, 0}, b{q.x, q.y, 0};
      WDRL_AddLineSegmentWendrel(&hide, static_cast<int32_t>(k), static_cast<int32_t>(k + 1), &a,
                                 &b, &e);
    }
    if (!e)
      WDRL_CopyWendrel(&clip, &hide, &e);
    return e == 0;
  }

  Wendrel hide, clip;

private:
  Wendrel *savedClip_ = nullptr, *savedHide_ = nullptr;
  double savedBox_[8] = {};
};

struct MapContext {
  int kind, output;
};

// The other open projects of the reference list drawn inside a dynaview of the plan view, each
// under the same layer states and with its own active record; the current project is made
// current again on every exit.
int DrawReferences(const PlotRecordsArgs &inner, const std::vector<uint8_t> &layerData,
                   int32_t *error) {
  const int current = slot_GetCurrent();
  RefFileList *list = reffile_List(current);
  if (!list)
    return 0;
  struct Restore {
    int slot;
    ~Restore() { slot_SetCurrent(slot); }
  } restore{current};
  for (const RefFileEntry &e : list->entries) {
    if (e.state == kRefClosed || e.slot < 0 || e.slot == current)
      continue;
    // The order matters: the project is made current first, then its layers are changed, and
    // `states` ends with each pass, before the next project is selected.
    slot_SetCurrent(e.slot);
    LayerStates states;
    states.Apply(layerData);
    PlotRecordsArgs ra = inner;
    // Record numbers are valid only within their own project, so the group comes from this
    // project's active record and the boundary is cleared.
    ra.groupRecord = active_Get();
    ra.boundary = 0;
    ra.viewFilter = view_GetFilterFlag(0);
    ra.elevation = kNullCoord;
    const int res = plot_Records(ra, error);
    // On a failure `res` may be 0 while `error` is set, so the caller tests both.
    if (res || *error)
      return res;
  }
  return 0;
}

void MapThroughPlot(void *context, void *, double *x, double *y, double *z) {
  const auto *c = static_cast<const MapContext *>(context);
  plot_TransformPoint(c->kind, c->output, x, y, z);
}

} // namespace

int32_t plot_DynaviewGroup(int32_t record, int32_t boundary) {
  RecordBody *dv = rec_GetBody(record), *bb = rec_GetBody(boundary);
  if (!dv || !bb)
    return 0;
  // A boundary without bit 31 gets bits 30 and 31 set here, so drawing a dynaview can change the
  // boundary's record.
  if (!(bb->h.link & (1u << 31)))
    bb->h.link |= (1u << 30) | (1u << 31);
  int32_t group = static_cast<int32_t>(bb->h.link & kLinkNumberMask);
  // A group number beyond the last record is wiped from the boundary's link, so the stale number
  // is not met again on the next drawing.
  if (group > rec_HighWater()) {
    bb->h.link &= ~kLinkNumberMask;
    group = 0;
  }
  // a group record that is not a point stands for the record it links to
  if (RecordBody *gb = group > 0 ? rec_GetBody(group) : nullptr; gb && gb->Type() != POINT) {
    group = static_cast<int32_t>(gb->h.link & kLinkNumberMask);
    if (group > rec_HighWater())
      group = 0;
  }
  // Bit 31 on the dynaview turns the group off, but only at the end, so the repairs to the
  // boundary's link above are made in either case.
  return dv->h.link & (1u << 31) ? 0 : group;
}

int plot_DynaviewRec(int32_t record, const PlotRecordsArgs &a, int pen, int clipKind,
                     int32_t *error) {
  int32_t localError = 0;
  if (!error)
    error = &localError;
  RecordBody *rb = rec_GetBody(record);
  if (!rb || rb->Type() != DYNAVIEW)
    return 0;
  // These guards come before any change and save the clip state and the plot matrix, so every
  // return below puts both back.
  DynaviewClip clip;
  SavedTransform savedTransform;
  auto *dv = static_cast<DynaviewBody *>(rb);
  const double cx = dv->cx, cy = dv->cy, scale = dv->scale;
  const double rotation = dv->rotation, tiltX = dv->tiltX, tiltY = dv->tiltY;
  const bool mirror = static_cast<int16_t>(dv->h.group) == -1;
  double ax = cx, ay = cy, az = 0;
  plot_TransformPoint(a.transformKind, a.output, &ax, &ay, &az);
  if (clipKind != 0 && plot_PointOutsideClip(clipKind, &ax, &ay))
    return 0;
  if (Screen(a.output) && pen != -1)
    plot_EmitPoint(a.output, dv->h.layer, pen, 0, &ax, &ay, &az, error);
  int32_t boundary = static_cast<int32_t>(dv->h.link & kLinkNumberMask);
  const int filter = (dv->h.link >> 30) & 1u;
  // An unusable link falls back to the dynaview itself, which is not a valid boundary type, so the
  // test below deletes the record.
  if (boundary == 0 || boundary > rec_HighWater())
    boundary = record;
  RecordBody *bb = rec_GetBody(boundary);
  const int btype = bb ? bb->Type() : 0;
  if (btype != BL && btype != SET && btype != PLINE) {
    rec_Delete(record);
    return 0;
  }
  const double elevation = btype == PLINE ? static_cast<PlineBody *>(bb)->elevation : kNullCoord;
  const int32_t group = plot_DynaviewGroup(record, boundary);
  // Nothing can be drawn at scale 0, and the label scale further down divides by it.
  if (scale == 0)
    return 0;
  Polyline poly;
  int32_t polyError = 0;
  if (!PolylineOf(boundary, &poly, &polyError)) {
    int32_t e = 1;
    host_ReportError(&e, nullptr, kModule, __LINE__);
    *error = 1;
    return 0;
  }
  if (!poly.closed)
    host_MessageInt(501, 0);
  const int source = ViewOf(boundary);
  // the dynaview's own exaggeration stands in for its source view's while it is drawn
  struct Exaggeration {
    double *value = nullptr;
    double saved = 0;
    ~Exaggeration() {
      if (value)
        *value = saved;
    }
  } exaggeration;
  // The source view's value is replaced before the scale factors are read below, and the guard
  // restores it on every exit. Without a table, a valid view or an own exaggeration, it is left
  // alone.
  if (ViewTable *vt = view_Table(); vt && source >= 0 && source < kViews &&
                                    view_GetScaleFactor(source) > 0 && dv->exaggeration != 0) {
    exaggeration.value = &vt->views[source].exaggeration;
    exaggeration.saved = *exaggeration.value;
    *exaggeration.value = dv->exaggeration;
  }
  double exSource = view_GetScaleFactor(source), exHere = view_GetScaleFactor(a.view);
  // Only a source view with a scale factor shown in a view without one is stretched in y: a factor
  // of 10 at scale 2 gives 2 in x and 20 in y.
  const double e = exSource > 0 && exHere == 0 ? exSource : 1;
  double m[16];
  // The first vertex of the boundary is the fixed point: it lands on the dynaview's position, and
  // the rest is scaled, turned and tilted about it. Mirroring negates x only.
  xform_CreateMatrix(poly.pts[0].x, poly.pts[0].y, 0, cx, cy, 0, mirror ? -scale : scale, e * scale,
                     scale, tiltX, tiltY, -rotation, m);
  xform_MultiplyMatrix(savedTransform.m, m, plot_Matrix());
  const int kind = tiltX != 0 || tiltY != 0 ? 2 : 1;
  if (!clip.Build(poly.pts)) {
    int32_t e = 1;
    host_ReportError(&e, nullptr, kModule, __LINE__);
    *error = 1;
    return 0;
  }
  // the clip copy goes into the output's coordinates; an axis-parallel rectangle clips as a box
  MapContext context{kind, a.output};
  int rectangle = 0;
  GEO_Rect extents{};
  WDRL_TransformWendrel(&clip.clip, &context, nullptr, std::fabs(scale), &rectangle, &extents,
                        MapThroughPlot);
  // Kind 1 clips against the box and is enough for an axis-parallel rectangle; any other shape
  // needs the polygons of kind 3. Block-file and transfer outputs always use the polygons.
  int innerClip = rectangle ? 1 : 3;
  if (a.output == PLOT_BLOCK_FILE || a.output == PLOT_TRANSFER)
    innerClip = 3;
  const double *w = plot_State().window;
  if (extents.xmax < w[0] || extents.xmin > w[2] || extents.ymax < w[1] || extents.ymin > w[3])
    return 0;
  // The extents are kept in the record only for a dynaview drawn directly on the screen; one
  // inside another dynaview would store coordinates of that outer drawing.
  if (Screen(a.output) && a.depth == 0) {
    dv->box[0] = extents.xmin;
    dv->box[1] = extents.ymin;
    dv->box[2] = extents.xmax;
    dv->box[3] = extents.ymax;
  }
  // clockwise, so that the tolerance grows it
  GEO_Quad box{{extents.xmin, extents.xmin, extents.xmax, extents.xmax},
               {extents.ymin, extents.ymax, extents.ymax, extents.ymin}};
  GEO_AddTolRect4(&box);
  double corners[8];
  std::memcpy(corners, box.x, sizeof box.x);
  std::memcpy(corners + 4, box.y, sizeof box.y);
  plot_SetClipBox(corners);
  plot_SetClipPolygons(&clip.clip, &clip.hide);
  Nesting nest;
  nest.Enter(scale, scale, -rotation);
  const TextDrawSettings *ds = text_DrawSettings();
  const bool sheet = ds && ds->dynaviewSheet && ViewOf(record) == kSheetView;
  PlotRecordsArgs inner = a;
  inner.view = source;
  inner.clipKind = innerClip;
  inner.transformKind = kind;
  inner.depth = a.depth + 1;
  // The window shrinks to the dynaview's extents, so inner records are tested against what shows
  // through it and not against the whole drawing.
  inner.window[0] = extents.xmin;
  inner.window[1] = extents.ymin;
  inner.window[2] = extents.xmax;
  inner.window[3] = extents.ymax;
  inner.groupRecord = group;
  inner.boundary = boundary;
  inner.viewFilter = filter;
  if (sheet) {
    inner.patternScale = view_SymbolScale(kSheetView);
    // The nesting enlarges labels by the dynaview's scale, so that is divided out: a sheet scale
    // of 100 at dynaview scale 2 gives 50, which is drawn as 100.
    inner.labelScale = inner.patternScale / scale;
  } else {
    inner.labelScale = view_SymbolScale(source);
    inner.patternScale = inner.labelScale * plotbuff_GetScale();
  }
  inner.elevation = elevation;
  inner.record = 0;
  int penMode = pen == kHighlightPen ? 2 : a.penMode;
  inner.penMode = penMode;
  // In these modes, or with the boundaries setting on, only the outline is drawn: scope 2 plots
  // the single boundary record, and clipping is off so that the outline is not cut along its own
  // edge.
  if (penMode == 2 || penMode == 0 || (ds && ds->dynaviewBoundaries)) {
    inner.scope = 2;
    inner.record = boundary;
    inner.clipKind = 0;
    return plot_Records(inner, error);
  }
  inner.scope = 4;
  std::vector<uint8_t> layerData;
  int32_t list = -1;
  // A list number outside the table leaves the data empty, and Apply then keeps the project's
  // layer states as they are.
  if (LayerTable *t = layer_Table(); t && dynaview_GetLayerList(record, &list) && list >= 0 &&
                                     list < static_cast<int32_t>(t->lists.size()))
    layerData = t->lists[static_cast<std::size_t>(list)].data;
  LayerStates states;
  states.Apply(layerData);
  // References are drawn first, so the current project's records come on top. A stop or an error
  // there ends the dynaview before its own records.
  if (source == 0) {
    int res = DrawReferences(inner, layerData, error);
    if (res || *error)
      return res;
  }
  return plot_Records(inner, error);
}

int plot_DrawTextLikeRecord(int32_t record, int type, const PlotRecordsArgs &args, int pen,
                            bool clipApplies, int depth, int32_t *error) {
  const int clipKind = clipApplies ? args.clipKind : 0;
  PlotRecordsArgs a = args;
  // The depth arrives counted from 1 and is kept from 0, so the box test in plot_DynaviewRec sees
  // 0 for a record of the outermost walk.
  a.depth = depth - 1;
  switch (type) {
  case TEXT:
    return plot_TextRec(record, a, pen, clipKind, error);
  case DYNAVIEW:
    return plot_DynaviewRec(record, a, pen, clipKind, error);
  case BLOCK:
    return plot_BlockInsertRec(record, a, pen, clipKind, error);
  default:
    return 0;
  }
}
