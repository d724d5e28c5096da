// Segment labels: the style table and abbreviation slots, the segment-label settings, the
// distance text of a style, creating and finding segment texts, leader lines and the
// temporary plines that styled leaders and frames are drawn with.
#include "drafting/lab_seg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/file/dn_db.h"
#include "core/records/dntype_text.h"
#include "core/runtime/host.h"
#include "core/file/mainblock.h"
#include "core/records/plines.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/records/sets.h"
#include "core/runtime/settings.h"
#include "core/records/style.h"
#include "core/runtime/undo.h"
#include "core/records/var.h"
#include "drafting/plotbuff.h"
#include "drafting/plotter.h"
#include "core/records/views.h"
#include "core/runtime/fmt.h"
#include "fenlow.h"

using namespace corvex;
using namespace corvex::seglab;

namespace {

constexpr char kModule[] = "lab_seg";
// Serves two lower limits: a label text height below it makes no text, and a segment this short or
// shorter gets no label.
constexpr double kCoincident = 0.0001;

// The two members are tested one by one, so a sink that sets just `text` still sends its lines to
// the plot buffer.
LabelDrawSink g_sink;
std::vector<char> g_scratch;

// Picks the entry of the per-unit arrays (offset, textGap, lineSpacing) that the settings getters
// below read.
int UnitIndex() { return settings_CurrentIndex(); }

// Abbreviation slot s lives in curve row s + 2 (slots 0..7) or s - 8 (slots 8, 9), its
// title beside it.
int AbbrevRow(int slot) { return slot < 8 ? slot + 2 : slot - 8; }
char *AbbrevPrefix(ProjectMainBlock &m, int slot) { return m.groups.abbrev.curve[AbbrevRow(slot)]; }
// The titles lie in two tables, split at row 2. Slot 0 gives row 2 and so labelNames[0]; slot 8
// gives row 0 and so lineLabelNames[0].
char *AbbrevTitle(ProjectMainBlock &m, int slot) {
  const int row = AbbrevRow(slot);
  return row < 2 ? m.labelTables.lineLabelNames[row] : m.labelTables.labelNames[row - 2];
}

// Clears the whole field, then copies at most `size` bytes. A text that fills the field is left
// without a terminator, so readers must limit their length. A null text leaves the field empty.
void CopyField(char *field, std::size_t size, const char *text) {
  std::memset(field, 0, size);
  if (text)
    std::memcpy(field, text, std::min(size, std::strlen(text)));
}

int ViewBits(int32_t r) { return (rec_GetFlags(r) & flag::kViewMask) >> flag::kViewShift; }

// Replaces the view bits and keeps the other flags. The shifted view is masked too, so a view
// number that is too large cannot spill into neighbouring flags.
void SetViewBits(int32_t r, int view) {
  const RecordFlagWord f = rec_GetFlags(r);
  rec_SetFlags(r, static_cast<RecordFlagWord>((f & ~flag::kViewMask) |
                                              ((view << flag::kViewShift) & flag::kViewMask)));
}

// Null for a record without a body or of another type. The deleted flag is not looked at, so
// callers that care test it themselves.
TextBody *TextOf(int32_t r) {
  RecordBody *b = rec_GetBody(r);
  return b && b->Type() == TEXT ? static_cast<TextBody *>(b) : nullptr;
}

// The two end anchors match in either order, but the third must be equal. It is 0 for a straight
// segment and the centre for a curve, which keeps a line and an arc between the same two points
// apart.
bool IsSegmentText(int32_t r, int32_t a, int32_t b, int32_t third) {
  if (!TextOf(r) || (rec_GetFlags(r) & flag::kDeleted))
    return false;
  int32_t a1 = 0, a2 = 0, a3 = 0;
  if (!dntype_GetTextPts(r, &a1, &a2, &a3))
    return false;
  return ((a1 == a && a2 == b) || (a1 == b && a2 == a)) && a3 == third;
}

} // namespace

// ---- Drawing sink

void lab_seg_SetDrawSink(LabelDrawSink sink) { g_sink = std::move(sink); }

void lab_seg_EmitText(const char *text, int layer, int pen, int font, int hJust, int vJust,
                      double x, double y, double z, double height, double widthRatio, double slant,
                      double angle) {
  if (g_sink.text) {
    g_sink.text(text, layer, pen, font, hJust, vJust, x, y, z, height, widthRatio, slant, angle);
    return;
  }
  // The plot buffer's error code stays in this local variable; callers of the emitters are not
  // told of it.
  int32_t error = 0;
  plotbuff_AddTextEx(text, layer, pen, font, hJust, vJust, x, y, z, height, widthRatio, slant,
                     angle, 0, 0, 0, &error);
}

void lab_seg_EmitLine(int layer, int pen, int linetype, double x1, double y1, double x2,
                      double y2) {
  if (g_sink.line) {
    g_sink.line(layer, pen, linetype, x1, y1, x2, y2);
    return;
  }
  int32_t error = 0;
  plotbuff_AddLineEx(0, layer, pen, linetype, x1, y1, 0, x2, y2, 0, 0, &error);
}

// ---- Styles

const SegmentLabelStyle *lab_seg_Style(int index) {
  const LabelTableSettings *t = table_Settings();
  if (!t || index < 0 || index >= static_cast<int>(t->segStyles.size()))
    return nullptr;
  // Points into the live style table, so the pointer holds just as long as that vector is not
  // resized.
  return &t->segStyles[static_cast<std::size_t>(index)];
}

int lab_seg_StyleCount() {
  const LabelTableSettings *t = table_Settings();
  return t ? static_cast<int>(t->segStyles.size()) : 0;
}

// The search starts at kFirstUserStyle (5), so a result of 0 cannot be mistaken for a found style.
// Everything after the tag counts as the name: "\SEG=Road " is cut to "Road" and compared without
// regard to case.
int lab_seg_FindSegStyle(const char *string) {
  const char *tag = string ? std::strstr(string, "\\SEG=") : nullptr;
  if (!tag)
    return 0;
  char name[kStyleNameBuffer];
  std::snprintf(name, sizeof name, "%s", tag + 5);
  std::size_t n = std::strlen(name);
  // Takes off a single trailing space, the one lab_seg_NewSegmentText writes after the name.
  if (n > 0 && name[n - 1] == ' ')
    name[--n] = '\0';
  const int count = lab_seg_StyleCount();
  for (int k = kFirstUserStyle; k < count; ++k) {
    char stored[kNameChars + 1];
    table_GetSegStyleName(stored, k, 1);
    if (strcasecmp(stored, name) == 0)
      return k;
  }
  return 0;
}

int table_SetSegmentLabelSettings(int index, int textStyle, const int codes[10], int arcPlace,
                                  int brgPlace, int distPlace, int distSufix, int brgFormat,
                                  int dualUnits, int markEnds, const char *name) {
  LabelTableSettings *t = table_Settings();
  if (!t || index < 0 || index >= static_cast<int>(t->segStyles.size()))
    return -1;
  SegmentLabelStyle &s = t->segStyles[static_cast<std::size_t>(index)];
  s.values[1] = textStyle;
  // The height is taken from the text style just while none is stored; storing the style again
  // with another text style keeps the earlier height.
  if (s.value == 0)
    s.value = static_cast<float>(style_GetHeight(textStyle));
  // Translates the exchange order into the stored positions: codes[0] (arc length) goes to
  // s.codes[4], codes[7] (radius) to s.codes[0].
  static constexpr int kCodeOf[8] = {kArcLen,  kChordBrg, kMidOrd, kDoc,
                                     kTangent, kChordLen, kDelta,  kRadius};
  // Keeps the low byte, which Code() reads back as signed: -128 (kNotShown) is stored as 0x80 and
  // comes back as -128.
  for (int k = 0; k < 8; ++k)
    s.codes[kCodeOf[k]] = static_cast<uint8_t>(codes[k] & 0xff);
  s.flags[0] = static_cast<uint8_t>(codes[8] & 0xff);
  s.flags[1] = static_cast<uint8_t>(codes[9] & 0xff);
  s.settings[0] = arcPlace;
  s.settings[1] = brgPlace;
  s.settings[2] = distPlace;
  s.settings[3] = distSufix;
  s.settings[4] = brgFormat;
  s.settings[5] = dualUnits;
  s.lastValue = markEnds;
  CopyField(s.name, sizeof s.name, name);
  dn_db_MarkDirty();
  return 0;
}

// ---- Abbreviation slots

void lab_seg_GetAbbrevSlot(int slot, char prefix[9], char title[25]) {
  // Both strings are emptied first, so a bad slot or a missing project gives empty strings instead
  // of leftovers.
  prefix[0] = title[0] = '\0';
  ProjectMainBlock *m = dn_db_Main();
  if (!m || slot < 0 || slot >= kAbbrevSlots)
    return;
  // The precision stops the read after 8 characters, because CopyField leaves a full field without
  // a terminator. The title is limited to 24 in the same way.
  std::snprintf(prefix, 9, "%.*s", 8, AbbrevPrefix(*m, slot));
  std::snprintf(title, 25, "%.*s", 24, AbbrevTitle(*m, slot));
}

// Works on the block passed in, not on the open project, and overwrites whatever the slots held.
// Slots 2, 8 and 9 get a title but an empty prefix.
void lab_seg_DefaultAbbrevSlots(ProjectMainBlock &main) {
  ProjectMainBlock *m = &main;
  static const char *const kPrefix[kAbbrevSlots] = {
      "Rc=", "^c=", "", "Lc=", " A=", "Tc=", "MO=", "Dc=", "", ""};
  static const char *const kTitle[kAbbrevSlots] = {
      "RADIUS",  "DELTA",           "CHORD BEARING",   "CHORD",   "ARC",
      "TANGENT", "MIDDLE ORDINATE", "DEGREE OF CURVE", "BEARING", "DISTANCE"};
  for (int s = 0; s < kAbbrevSlots; ++s) {
    CopyField(AbbrevPrefix(*m, s), 8, kPrefix[s]);
    CopyField(AbbrevTitle(*m, s), 24, kTitle[s]);
  }
}

// ---- Settings

double lab_seg_LabelOffset() {
  const LabelTableSettings *t = table_Settings();
  return t ? t->segInfo.offset[UnitIndex()] : 0;
}
int lab_seg_CreateDuplicates() {
  const LabelTableSettings *t = table_Settings();
  return t ? t->segInfo.values[0] : 0;
}
int lab_seg_EndMarkLinetype() {
  const LabelTableSettings *t = table_Settings();
  return t ? t->segInfo.values[1] : 0;
}
double lab_seg_TextGap(double scale) {
  const ProjectMainBlock *m = dn_db_Main();
  return m ? m->groups.draft.textGap[UnitIndex()] * scale : 0;
}
double lab_seg_LineSpacing() {
  const ProjectMainBlock *m = dn_db_Main();
  return m ? m->groups.draft.lineSpacing[UnitIndex()] : 0;
}
// At scale 50, a value of 2 gives 100, while -2 gives 2 whatever the scale.
double lab_seg_PlottedLength(double value, double scale) {
  return value > 0 ? value * scale : std::fabs(value);
}

// The buffer grows and does not shrink until it is freed: length 100 asks for 181 bytes. Growing
// may move it, so a pointer from an earlier call must not be used after this one. Old contents are
// not cleared.
char *lab_seg_SizeScratch(std::size_t length) {
  const std::size_t want = length + 81;
  if (g_scratch.size() < want)
    g_scratch.resize(want, '\0');
  return g_scratch.data();
}

// Swapping with an empty vector gives the memory back; clear() would keep the capacity. Pointers
// from lab_seg_SizeScratch end here.
void lab_seg_FreeScratch() { std::vector<char>().swap(g_scratch); }

// ---- Distance text

void lab_seg_FormatDistance(double value, char *out, const SegmentLabelStyle &style,
                            int precision) {
  // Suffix settings 0 to 3 become kinds 1 to 4; -1 and values out of range become kind 0.
  int kind = DistSufix(style) + 1;
  if (kind < 0 || kind > 4)
    kind = 0;
  fmt_Distance(value, -1, kind, FMT_DIST_HORZ, FMT_DIST_HORZ, precision, out);
  ProjectSettings *ps = settings_Get();
  // The second distance needs a unit system other than 2 and a positive conversion factor, which
  // also rules out a division by zero.
  if (!DualUnits(style) || !ps || ps->units.unitSystem == 2 || ps->units.metresPerFoot <= 0)
    return;
  const int was = ps->units.unitSystem;
  // System 1 is divided by the factor, the other multiplied: with 0.3048 metres per foot, 100 feet
  // give 30.48 metres.
  const double other = was == 1 ? value / ps->units.metresPerFoot : value * ps->units.metresPerFoot;
  // The project's unit system is switched for the second formatting call and put back straight
  // after it. A return added between the two would leave the project in the wrong units.
  ps->units.unitSystem = was == 1 ? 0 : 1;
  char second[64];
  fmt_Distance(other, -1, kind, FMT_DIST_HORZ, FMT_DIST_HORZ, precision, second);
  ps->units.unitSystem = was;
  // The caller's buffer must hold both distances, the three added characters and the terminator.
  std::strcat(out, " (");
  std::strcat(out, second);
  std::strcat(out, ")");
}

// ---- Creating and finding segment texts

int32_t lab_seg_NewSegmentText(int32_t a, int32_t b, int style, double scale, int layer, int view) {
  // Makes the text without its anchors. The caller must set them with dntype_SetTextPts, or the
  // segment searches will not find the record.
  char name[kNameChars + 1];
  if (table_GetSegStyleName(name, style, 1) != 0 || !dntype_PtExists(a) || !dntype_PtExists(b))
    return 0;
  const SegmentLabelStyle *st = lab_seg_Style(style);
  const int ts = TextStyleOf(*st);
  char tsName[kStyleNameLen + 1];
  int font = 0, user = 0, kind = 0, hj = 0, vj = 0;
  double height = 0, ratio = 1, slant = 0;
  style_Get(ts, tsName, &font, &user, &height, &ratio, &slant, &kind, &hj, &vj);
  if (height < kCoincident)
    return 0;
  double ax = 0, ay = 0, az = 0, bx = 0, by = 0, bz = 0;
  dntype_PtGetXyz(a, &ax, &ay, &az);
  dntype_PtGetXyz(b, &bx, &by, &bz);
  double azimuth = 0, dist = 0;
  // The azimuth from a to b becomes the text's rotation, so swapping the points turns the label
  // round.
  GEO_Inverse(&ax, &ay, &bx, &by, &azimuth, &dist);
  char text[kNameChars + 8];
  // The record's string is just the tag naming the style. The tag (5), a name of 16, the space and
  // the terminator take 23 of the 24 bytes.
  std::snprintf(text, sizeof text, "\\SEG=%s ", name);
  int32_t error = 0;
  const int32_t r =
      dntype_NewTextRec(layer, font, hj, vj, kind, (ax + bx) / 2, (ay + by) / 2, (az + bz) / 2,
                        height * scale, azimuth, ratio, slant, text, &error);
  if (r)
    SetViewBits(r, view);
  return r;
}

// Puts the smaller record number in the upper 32 bits, so (7, 3) and (3, 7) give the same key.
uint64_t SegTextIndex::Key(int32_t a, int32_t b) {
  const auto lo = static_cast<uint32_t>(std::min(a, b)), hi = static_cast<uint32_t>(std::max(a, b));
  return (static_cast<uint64_t>(lo) << 32) | hi;
}

void SegTextIndex::Build() {
  texts_.clear();
  const int32_t n = rec_HighWater();
  for (int32_t r = 1; r <= n; ++r)
    Add(r);
}

// Inserts at the sorted place, which the binary search in Find relies on. A text without anchors
// is passed over, so call this after dntype_SetTextPts.
void SegTextIndex::Add(int32_t record) {
  if (!TextOf(record) || (rec_GetFlags(record) & flag::kDeleted))
    return;
  int32_t a1 = 0, a2 = 0, a3 = 0;
  if (!dntype_GetTextPts(record, &a1, &a2, &a3))
    return;
  std::vector<int32_t> &list = texts_[Key(a1, a2)];
  list.insert(std::lower_bound(list.begin(), list.end(), record), record);
}

int32_t SegTextIndex::Find(int32_t first, int32_t a, int32_t b, int32_t third) const {
  const auto it = texts_.find(Key(a, b));
  if (it == texts_.end())
    return 0;
  const std::vector<int32_t> &list = it->second;
  // The key holds just the end pair, so each candidate is checked again for its third anchor and
  // for having been deleted since it was indexed.
  for (auto r = std::lower_bound(list.begin(), list.end(), std::max<int32_t>(first, 1));
       r != list.end(); ++r)
    if (IsSegmentText(*r, a, b, third))
      return *r;
  return 0;
}

// Scans the records one by one, where SegTextIndex looks up the pair. The answer is in *result;
// the return value is 0 whether or not a text was found.
int table_GetSegmentTextRec(int32_t first, int32_t a, int32_t b, int32_t third, int32_t *result) {
  *result = 0;
  const int32_t n = rec_HighWater();
  for (int32_t r = std::max<int32_t>(first, 1); r <= n; ++r)
    if (IsSegmentText(r, a, b, third)) {
      *result = r;
      break;
    }
  return 0;
}

int lab_seg_LabelSelectSegments(int layer) {
  const LabelTableSettings *t = table_Settings();
  if (!t)
    return 0;
  const int style = t->segInfo.currentStyle;
  SegTextIndex index;
  index.Build();
  // The upper limit is taken before any text is made, so records appended by this loop are not
  // visited.
  const int32_t n = rec_HighWater();
  for (int32_t r = 1; r <= n; ++r) {
    const RecordFlagWord f = rec_GetFlags(r);
    if (rec_GetType(r) != SET || !(f & flag::kSelect1) || (f & flag::kDeleted) || !rec_GetBody(r))
      continue;
    const int view = ViewBits(r);
    const double scale = view_GetScale(view);
    const int count = static_cast<SetBody *>(rec_GetBody(r))->h.count;
    // Elements count from 1, and the last one is left out because no segment starts there.
    for (int i = 1; i < count; ++i) {
      int32_t start = 0, next = 0, end = 0;
      dntype_GetSetArcElems(r, i, &start, &next, &end);
      if (start <= 0)
        continue; // a curve element starts no segment
      // A negative `next` is a curve's centre, and the end from the call stands. With next -12 and
      // end 15 the centre is 12 and the end 15; with next 9 the centre is 0 and the end 9.
      const int32_t centre = next < 0 ? -next : 0;
      if (next >= 0)
        end = next;
      if (end <= 0 || !dntype_PtExists(start) || !dntype_PtExists(end))
        continue;
      const auto *s = static_cast<SetBody *>(rec_GetBody(r));
      // The style list can be shorter than the element list, so its size is tested before the
      // read.
      if (static_cast<std::size_t>(i) <= s->styles.size() &&
          s->styles[static_cast<std::size_t>(i - 1)] == style) {
        // The set is saved for undo before its label is cleared. This comes ahead of the duplicate
        // test, so a segment that already has a text still loses its set label in this style.
        undo_SaveBefore(r);
        dntype_ClearSegLabel(r, i);
      }
      if (index.Find(1, start, end, centre) && !lab_seg_CreateDuplicates())
        continue;
      double ax = 0, ay = 0, az = 0, bx = 0, by = 0, bz = 0;
      dntype_PtGetXyz(start, &ax, &ay, &az);
      dntype_PtGetXyz(end, &bx, &by, &bz);
      if (std::hypot(bx - ax, by - ay) <= kCoincident)
        continue;
      const int32_t text = lab_seg_NewSegmentText(start, end, style, scale, layer, view);
      if (!text)
        continue;
      int32_t error = 0;
      dntype_SetTextPts(text, start, end, centre, &error);
      if (error) {
        // Ends the whole command. Texts made for earlier segments stay.
        host_ReportError(&error, nullptr, kModule, __LINE__);
        return -1;
      }
      // Lets a later set that shares this segment find the new text, so it gets no second one
      // while duplicates are off.
      index.Add(text);
    }
  }
  return 0;
}

// ---- Temporary plines and leaders

int lab_seg_DrawTempPline(int32_t textRecord, const LabelPlotArgs &plot,
                          const std::vector<TempVertex> &points, int pen, int linetype) {
  if (points.size() < 2 || pen == -1)
    return 0;
  // Undo stays off while the temporary record is made, drawn and deleted. Each return from here on
  // must restore the previous state.
  const int previous = undo_SetEnabled(0);
  int layer = 0;
  if (textRecord > 0)
    rec_GetLayer(textRecord, &layer);
  int32_t error = 0;
  // The new pline starts with the first two points. The loop adds the rest at 1-based positions,
  // so points[2] becomes control point 3.
  int32_t r = dntype_NewPlineRec(layer, points[0].x, points[0].y, points[1].x, points[1].y, &error);
  bool ok = r != 0 && dntype_PlineCpCount(r) == 2;
  for (std::size_t k = 2; ok && k < points.size(); ++k)
    ok = dntype_PlineAddCp(r, static_cast<int>(k) + 1, points[k].x, points[k].y, &error) != 0;
  for (std::size_t k = 0; ok && k < points.size(); ++k) {
    if (!points[k].curveKind)
      continue;
    const double params[7] = {points[k].param, 0, 0, 0, 0, 0, 0};
    // This call reports success with 0, unlike dntype_PlineAddCp above, where 0 means failure.
    ok = dntype_PlineAddCurveCp(r, static_cast<int>(k) + 1, points[k].curveKind, params, &error) ==
         0;
  }
  if (!ok) {
    if (r)
      rec_Delete(r);
    undo_SetEnabled(previous);
    return -1;
  }
  rec_SetColorAndLinetype(r, pen, linetype);
  SetViewBits(r, textRecord > 0 ? ViewBits(textRecord) : plot.view);
  // In explode output the pline itself is the result and stays in the project. Other outputs draw
  // it and then delete it.
  if (plot.output != PLOT_EXPLODE) {
    int32_t local = 0;
    plot_StyledPline(r, plot.view, plot.clipKind != 0, plot.clipKind, plot.scale, plot.window,
                     plot.penMode, plot.transformKind, plot.output, layer, pen, 1, 1, linetype, 1,
                     4, 0, 0, plot.error ? plot.error : &local);
    rec_Delete(r);
  }
  undo_SetEnabled(previous);
  return 0;
}

int lab_seg_DrawLeader(int32_t record, const LabelPlotArgs &plot, double sx, double sy, double tx,
                       double ty, double endGap, double direction, int kind, int pen, int linetype,
                       int side) {
  if (pen == -1 || kind < 1 || kind > 4)
    return 0;
  const int view = plot.view;
  // The point `from` moved back towards `to` by the end gap.
  auto shortened = [&](double fx, double fy, double toX, double toY, double *x, double *y) {
    double az = 0, d = 0;
    plot_ViewInverse(view, fx, fy, toX, toY, &az, &d);
    // The gap is limited to the length of the leg: a gap of 5 on a leg of 3 moves the point 3,
    // onto `to` and not past it.
    plot_ViewTraverse(view, fx, fy, az, std::min(endGap, d), x, y);
  };
  double st = 0, stAz = 0;
  plot_ViewInverse(view, sx, sy, tx, ty, &stAz, &st);
  int layer = 0;
  if (record > 0)
    rec_GetLayer(record, &layer);
  std::vector<TempVertex> points;
  double t2x = 0, t2y = 0;
  switch (kind) {
  case 1: {
    shortened(tx, ty, sx, sy, &t2x, &t2y);
    points = {{t2x, t2y}, {sx, sy}};
    break;
  }
  case 2: {
    const TextBody *t = record > 0 ? TextOf(record) : nullptr;
    const double h = t ? t->height : 0;
    double kx = 0, ky = 0;
    // The knee lies 1.5 text heights from S along `direction`; a negative `side` puts it the
    // opposite way. Height 2 with side -1 gives -3. Without a text record the height is 0 and the
    // knee falls on S.
    plot_ViewTraverse(view, sx, sy, direction, 1.5 * h * side, &kx, &ky);
    shortened(tx, ty, kx, ky, &t2x, &t2y);
    points = {{t2x, t2y}, {kx, ky}, {sx, sy}};
    break;
  }
  case 3: {
    double cx = 0, cy = 0;
    // The curve point lies 0.45 of the distance S to T away from S: 4.5 for a distance of 10, with
    // 10 passed as the curve parameter.
    plot_ViewTraverse(view, sx, sy, direction, 0.45 * st * side, &cx, &cy);
    shortened(tx, ty, cx, cy, &t2x, &t2y);
    points = {{t2x, t2y}, {cx, cy, CP_VCURVE, st}, {sx, sy}};
    break;
  }
  // The test at the top lets just kind 4 reach this case. Unlike the other kinds, its points run
  // from S to T.
  default: {
    const double r2 = std::sqrt(2.0);
    // The angle is 22.5 degrees, so q is about 0.3827 of the distance S to T, and the curve point
    // lies r2 * q, about 0.5412 of it, from S: 5.41 for a distance of 10.
    const double q = std::cos(std::atan(1 / (r2 + 1))) * st / (r2 + 1);
    double cx = 0, cy = 0;
    plot_ViewTraverse(view, sx, sy, direction, r2 * q * side, &cx, &cy);
    shortened(tx, ty, cx, cy, &t2x, &t2y);
    double tcAz = 0, tc = 0;
    plot_ViewInverse(view, tx, ty, cx, cy, &tcAz, &tc);
    // Used unless the project variable CrowsRad holds a double. It multiplies the full distance
    // from T to the curve point, before the end gap is taken off.
    double factor = 0.75;
    char name[] = "CrowsRad";
    double value = 0;
    if (projvar_GetDbl(name, &value) == var::kDouble)
      factor = value;
    points = {{sx, sy}, {cx, cy, CP_VCURVE, factor * tc}, {t2x, t2y}};
    break;
  }
  }
  // Straight leaders in linetype 0 go out as plain lines and need no temporary record. Curved
  // leaders and other linetypes take the pline path, which can fail with -1.
  if (kind <= 2 && linetype == 0) {
    for (std::size_t k = 1; k < points.size(); ++k)
      lab_seg_EmitLine(layer, -pen, 0, points[k - 1].x, points[k - 1].y, points[k].x, points[k].y);
    return 0;
  }
  return lab_seg_DrawTempPline(record, plot, points, pen, linetype);
}

int edit_RemoveLabelSegStyle(int style, int layer) {
  int made = 0;
  SegTextIndex texts;
  texts.Build();
  const int32_t n = rec_HighWater();
  for (int32_t r = 1; r <= n; ++r) {
    if (!rec_GetBody(r) || rec_GetBody(r)->Type() != SET ||
        (rec_GetFlags(r) & flag::kDeleted))
      continue;
    // Saved once per set, before any element is changed, and so also for sets in which no label
    // matches.
    undo_SaveBefore(r);
    const int view = (rec_GetFlags(r) & flag::kViewMask) >> flag::kViewShift;
    const int count = static_cast<SetBody *>(rec_GetBody(r))->h.count;
    for (int i = 0; i < count; ++i) {
      auto *s = static_cast<SetBody *>(rec_GetBody(r));
      const uint32_t *e = s->Elements();
      // A negative value is a curve element, which starts no segment.
      if (dntype_SetElemValue(e[i]) < 0 || static_cast<std::size_t>(i) >= s->styles.size())
        continue;
      const int byte = s->styles[static_cast<std::size_t>(i)];
      if (byte == 0 || (style != -1 && byte != style))
        continue;
      dntype_ClearSegLabel(r, i + 1);
      // Finds the segment's end by stepping over up to two negative elements, the first being the
      // centre. Elements 5, -12, -13, 7 give start 5, centre 12 and end 7.
      int j = i + 1;
      int32_t centre = 0;
      if (j < count && dntype_SetElemValue(e[j]) < 0) {
        centre = -dntype_SetElemValue(e[j]);
        ++j;
        if (j < count && dntype_SetElemValue(e[j]) < 0)
          ++j;
      }
      // A label on an element with no end point after it has been cleared by now, but yields no
      // text.
      if (j >= count)
        continue;
      const int32_t start = dntype_SetElemValue(e[i]), end = dntype_SetElemValue(e[j]);
      // a segment that has a label text gets no second one unless duplicates are asked for
      if (texts.Find(1, start, end, centre) && !lab_seg_CreateDuplicates())
        continue;
      // Uses the element's own style number, so with `style` -1 each text keeps the style its
      // label had.
      const int32_t text =
          lab_seg_NewSegmentText(start, end, byte, view_GetScale(view), layer, view);
      if (!text)
        continue;
      int32_t error = 0;
      dntype_SetTextPts(text, start, end, centre, &error);
      texts.Add(text);
      ++made;
    }
  }
  return made;
}
