// Label tables: creating TABLE records from a template, entries with label renumbering,
// sizing, entry texts, the box and its hit test; the segment-label operations on sets.
#include "core/records/table.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/records/views.h"
#include "core/records/style.h"
#include "core/file/dn_db.h"
#include "core/runtime/host.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/sets.h"
#include "core/runtime/undo.h"
#include "core/runtime/fmt.h"
#include "core/runtime/modules.h"

using namespace corvex;

namespace {

// Creates label tables from a template, keeps their numbered entries, works out their size and
// corners, and turns entries into text; it also reads and clears the segment labels of sets and
// computes arc data. An entry stores point numbers, not coordinates, so its texts are computed
// from the points when asked for, with arcs passing through dntype_ComputeCurveData. Entry changes
// save the record for undo or resize it, after which the body must be fetched again. Heights
// follow the entry count, while column widths change only in table_ComputeSize.
constexpr const char *kModule = "table";

// Null for a missing record or another type. Callers repeat this lookup after a call that may
// replace the body, instead of keeping the pointer.
TableBody *TableOf(int32_t record) {
  RecordBody *b = rec_GetBody(record);
  return b && b->Type() == TABLE ? static_cast<TableBody *>(b) : nullptr;
}

SetBody *SetOf(int32_t record) {
  RecordBody *b = rec_GetBody(record);
  return b && b->Type() == SET ? static_cast<SetBody *>(b) : nullptr;
}

int ViewOf(int32_t record) { return (rec_GetFlags(record) & flag::kViewMask) >> flag::kViewShift; }

// A curve entry holds start, negated centre and end; a line entry holds its two ends in p1 and p2.
// The sign of p2 is the only thing that tells them apart.
bool IsCurveEntry(const TableEntry &e) { return e.p2 < 0; }

// The text fields have a fixed size and may be full without a terminator, so the length is bounded
// by the field.
std::size_t TextLen(const char *text, std::size_t max) { return strnlen(text, max); }

bool TitleLineOn(const TableBody *t) { return (t->h.presence & kTableTitleLine) != 0; }

int Decimals(int kind) {
  const UnitSystemSettings *s = settings_Current();
  return s ? s->precision.decimals[kind] : 0;
}

// Width in characters of a column's values.
double ValueChars(const TableBody *t, int code) {
  // Fixed characters plus the decimals in use: with 2 angle decimals, code 1 needs 13 and code 2
  // needs 14; with 3 distance decimals, codes 3 to 6 need 9.
  switch (code) {
  case 1:
  case 7: return Decimals(kPrecAngle) + 11;
  case 2: return Decimals(kPrecAngle) + 12;
  case 3:
  case 4:
  case 5:
  case 6: return Decimals(kPrecDistance) + 6;
  case 8: {
    if (!TitleLineOn(t))
      return 0;
    double title = static_cast<double>(TextLen(t->titles[8], 26));
    // Allows 8 characters beyond the prefix for the entry's own text; a longer column title wins.
    double prefix = static_cast<double>(TextLen(t->titlePrefix, 18)) + 8;
    return std::max(title, prefix);
  }
  case 9: {
    double slot = static_cast<double>(TextLen(t->head.text, 10));
    // The label is a prefix with a number behind it. The longer of the two prefixes counts, plus 3
    // characters: prefixes of one letter give 4, unless the heading is longer.
    double prefix = static_cast<double>(std::max(TextLen(t->linePrefix, 10), TextLen(t->curvePrefix, 10))) + 3;
    return std::max(slot, prefix);
  }
  default: return 0;
  }
}

void ReportError(int32_t code) { HOST_REPORT(&code, nullptr); }

void RecomputeHeight(int32_t record) {
  TableBody *t = TableOf(record);
  if (!t)
    return;
  double s = view_GetScale(ViewOf(record));
  // Must stay the same formula as in table_ComputeSize. With scale 1, row factor 1.5, 4 entries
  // and title factor 2 the height is (6 + 2) * 2 = 16.
  t->totalHeight = static_cast<float>(s * (t->rowFactor * t->h.count + t->titleFactor) * 2.0);
}

void CopyText(char *out, const char *text) {
  std::snprintf(out, kTableTextLen, "%s", text);
}

} // namespace

LabelTableSettings *table_Settings() {
  ProjectMainBlock *m = dn_db_Main();
  return m ? &m->labelTables : nullptr;
}

// ---- Tables

int32_t table_Create(const TableBody *tmpl, int layer, int32_t *error) {
  const int templateCount = tmpl ? tmpl->h.count : 0;
  // Leaves one free place beyond the template's entries and never asks for fewer than
  // kTableMinEntries.
  const int room = std::max(templateCount + 1, kTableMinEntries);
  int32_t e = 0;
  int32_t r = rec_Add(TABLE, 8, room, &e);
  if (!r) {
    // A failure without a code of its own is reported as 1, so the error is never 0 when -1 is
    // returned.
    if (error)
      *error = e ? e : 1;
    ReportError(e ? e : 1);
    return -1;
  }
  TableBody *t = TableOf(r);
  if (tmpl)
    std::copy_n(tmpl->entries.begin(), std::min<std::size_t>(tmpl->entries.size(), t->entries.size()),
                t->entries.begin());
  rec_InitFlags(r, TABLE, 1);
  rec_SetLayer(r, layer);
  if (tmpl)
    table_CopySettings(tmpl, r);
  // Titles come before the size because column widths depend on their length. This also replaces
  // the first eight titles copied from the template with the project's current names; title 8
  // keeps the template's text.
  table_SetTitles(r);
  table_ComputeSize(r, view_GetScale(ViewOf(r)));
  return r;
}

// Copies the layout and naming but not the entries, their count or the computed sizes, so the size
// has to be computed afterwards. A new setting in the table body must be added here or it is lost
// on creation.
void table_CopySettings(const TableBody *tmpl, int32_t record) {
  TableBody *t = TableOf(record);
  if (!t || !tmpl || t == tmpl)
    return;
  const uint32_t flags = kTableTitleLine | (1u << 30) | (1u << 29);
  // Takes just these three bits from the template; the others keep the state of the record itself.
  t->h.presence = (t->h.presence & ~flags) | (tmpl->h.presence & flags);
  t->name = tmpl->name;
  t->originX = tmpl->originX;
  t->originY = tmpl->originY;
  t->angle = tmpl->angle;
  t->titleFactor = tmpl->titleFactor;
  t->rowFactor = tmpl->rowFactor;
  t->kind = tmpl->kind;
  t->settingsValue = tmpl->settingsValue;
  t->lineStart = tmpl->lineStart;
  t->curveStart = tmpl->curveStart;
  t->titleStyle = tmpl->titleStyle;
  t->entryStyle = tmpl->entryStyle;
  t->settingsShort = tmpl->settingsShort;
  std::memcpy(t->settingsBytes, tmpl->settingsBytes, sizeof t->settingsBytes);
  t->columnCount = tmpl->columnCount;
  std::memcpy(t->columnCodes, tmpl->columnCodes, sizeof t->columnCodes);
  std::memcpy(t->linePrefix, tmpl->linePrefix, sizeof t->linePrefix);
  std::memcpy(t->curvePrefix, tmpl->curvePrefix, sizeof t->curvePrefix);
  std::memcpy(t->titlePrefix, tmpl->titlePrefix, sizeof t->titlePrefix);
  std::memcpy(t->titles, tmpl->titles, sizeof t->titles);
  t->head = tmpl->head;
}

void table_SetTitles(int32_t record) { table_SetTitlesOf(TableOf(record)); }

void table_SetTitlesOf(TableBody *t) {
  const LabelTableSettings *s = table_Settings();
  if (!t || !s)
    return;
  for (int k = 0; k < 8; ++k) {
    // Clearing 26 bytes and copying at most 24 leaves each title terminated.
    std::memset(t->titles[k], 0, 26);
    std::memcpy(t->titles[k], s->labelNames[k], TextLen(s->labelNames[k], 24));
  }
  if (t->kind == 1) {
    for (int k = 0; k < 2; ++k) {
      char *title = t->titles[k == 0 ? 2 : 4];
      std::memset(title, 0, 26);
      std::memcpy(title, s->lineLabelNames[k], TextLen(s->lineLabelNames[k], 24));
    }
  } else if (t->kind == 4) {
    // table_MakeEntryText exchanges the same two texts for kind 4. Both must change together, or
    // values end up under the wrong title.
    std::swap(t->titles[3], t->titles[4]);
  }
}

// Each column is as wide as its title or its values, whichever needs more, followed by a gap. A
// title of 6 characters at height 0.2 needs 1.2 and values of 9 characters at 0.1 need 0.9, so the
// column is 1.2 and adds 1.4 with a gap of 0.2.
void table_ComputeSize(int32_t record, double scale) {
  TableBody *t = TableOf(record);
  if (!t)
    return;
  const double titleHeight = style_GetHeight(t->titleStyle) * t->titleFactor * scale;
  const double entryHeight = style_GetHeight(t->entryStyle) * t->rowFactor * scale;
  const double gap = std::max(titleHeight, entryHeight);
  t->gap = static_cast<float>(gap);
  double total = 0;
  const int columns = std::min<int>(t->columnCount, 10);
  // Clears the widths of columns no longer in use, which would otherwise keep old values.
  for (int c = 0; c < 10; ++c)
    t->columnWidths[c] = 0;
  for (int c = 0; c < columns; ++c) {
    const int code = t->columnCodes[c];
    // The titles end at code 8, so a higher code gets its width from the values alone.
    double title = code <= 8 ? static_cast<double>(TextLen(t->titles[code], 26)) * titleHeight : 0.0;
    double width = std::max(title, ValueChars(t, code) * entryHeight);
    t->columnWidths[c] = static_cast<float>(width);
    total += width + gap;
  }
  t->totalWidth = static_cast<float>(total);
  t->totalHeight = static_cast<float>(scale * (t->rowFactor * t->h.count + t->titleFactor) * 2.0);
}

// Opens a place at the 1-based position, copies the entry in and numbers it; the label passed in
// the entry is ignored. A position out of range is clamped, so 0 inserts at the front and a large
// value appends.
int table_AddEntry(int32_t record, int position, const TableEntry *entry, int32_t *error) {
  TableBody *t = TableOf(record);
  if (!t || !entry)
    return -1;
  const int n = t->h.count;
  // Below kTableMinEntries the place already exists and raising the count is enough, but then the
  // undo image and the dirty mark must be made here. From that size on the record has to grow
  // first.
  if (n >= kTableMinEntries) {
    int32_t e = 0;
    if (!rec_Modify(record, 8, n + 1, &e)) {
      ReportError(e ? e : 1);
      if (error)
        *error = e ? e : 1;
      return -1;
    }
  } else {
    undo_SaveBefore(record);
    TableOf(record)->h.count = static_cast<uint16_t>(n + 1);
    dn_db_MarkDirty();
  }
  // Both branches above can replace the body, so the earlier pointer must not be used from here
  // on.
  t = TableOf(record);
  position = std::clamp(position, 1, n + 1);
  auto at = t->entries.begin() + (position - 1);
  // Copies from the back because source and target overlap: inserting X at 2 in A B C gives A X B
  // C.
  std::copy_backward(at, t->entries.begin() + n, t->entries.begin() + n + 1);
  TableEntry &added = t->entries[static_cast<std::size_t>(position - 1)];
  added = *entry;
  RecomputeHeight(record);

  const bool curve = IsCurveEntry(added);
  // the first entry of its kind takes the table's first number
  int32_t number = (curve ? t->curveStart : t->lineStart) - 1;
  if (position != 1) {
    // With a prefix, lines and curves are counted apart, so the number follows the nearest earlier
    // entry of the same kind: after L1 C1 L2 a new curve becomes C2. Without prefixes it follows
    // the entry just before, whatever its kind.
    const bool prefixes = t->linePrefix[0] != '\0' || t->curvePrefix[0] != '\0';
    if (prefixes) {
      for (int k = position - 2; k >= 0; --k)
        if (IsCurveEntry(t->entries[static_cast<std::size_t>(k)]) == curve) {
          number = t->entries[static_cast<std::size_t>(k)].label;
          break;
        }
    } else {
      number = t->entries[static_cast<std::size_t>(position - 2)].label;
    }
  }
  added.label = number + 1;
  // Makes room in the numbering: inserting a line at 2 in L1 L2 L3 gives it 2, and the old L2 and
  // L3 become L3 and L4.
  for (int k = position; k < t->h.count; ++k)
    if (IsCurveEntry(t->entries[static_cast<std::size_t>(k)]) == curve)
      ++t->entries[static_cast<std::size_t>(k)].label;
  return 0;
}

void table_DeleteEntry(int32_t record, int position) {
  TableBody *t = TableOf(record);
  if (!t || position < 1 || position > t->h.count)
    return;
  undo_SaveBefore(record);
  t = TableOf(record);
  const int n = t->h.count;
  // Read before the copy below overwrites this entry; the renumbering needs it.
  const bool curve = IsCurveEntry(t->entries[static_cast<std::size_t>(position - 1)]);
  std::copy(t->entries.begin() + position, t->entries.begin() + n, t->entries.begin() + position - 1);
  t->entries[static_cast<std::size_t>(n - 1)] = TableEntry{};
  t->h.count = static_cast<uint16_t>(n - 1);
  RecomputeHeight(record);
  // Starts at the deleted position, where the following entry now stands. Entries of the other
  // kind keep their numbers.
  for (int k = position - 1; k < t->h.count; ++k)
    if (IsCurveEntry(t->entries[static_cast<std::size_t>(k)]) == curve)
      --t->entries[static_cast<std::size_t>(k)].label;
  dn_db_MarkDirty();
}

// Returns a 1-based position, or -1. The points must match in order and sign, so a line stored
// from 5 to 8 is not found as 8 to 5. `curve` is compared with the long-arc flag, not with whether
// the entry is a curve.
int table_FindEntry(int32_t record, int32_t first, int32_t second, int32_t third, int curve) {
  TableBody *t = TableOf(record);
  if (!t)
    return -1;
  for (int k = 0; k < t->h.count; ++k) {
    const TableEntry &e = t->entries[static_cast<std::size_t>(k)];
    const bool longArc = (e.flags & kEntryLongArc) != 0;
    if (e.p1 == first && e.p2 == second && e.p3 == third && longArc == (curve != 0))
      return k + 1;
  }
  return -1;
}

// Slots 0 to 7 take the computed values, 8 the prefixed title text and 9 the label. They are
// emptied first, so a value that does not apply stays blank. -1 means a bad position, a missing
// point or an arc that cannot be computed; in the last two cases `entry` has already been filled.
int table_MakeEntryText(int32_t record, int position, TableEntry *entry, char texts[10][kTableTextLen]) {
  TableBody *t = TableOf(record);
  for (int k = 0; k < 10; ++k)
    texts[k][0] = '\0';
  if (!t || position < 1 || position > t->h.count)
    return -1;
  const TableEntry e = t->entries[static_cast<std::size_t>(position - 1)];
  if (entry)
    *entry = e;
  const bool curve = IsCurveEntry(e);
  ArcBlock arc;
  double azimuth = 0, distance = 0;
  if (curve) {
    double a[2], c[2], b[2];
    // The centre is stored negated, so its sign is turned back for the lookup.
    if (table_GetPointXy(e.p1, a) != 0 || table_GetPointXy(-e.p2, c) != 0 || table_GetPointXy(e.p3, b) != 0)
      return -1;
    arc.start = {a[0], a[1]};
    arc.centre = {c[0], c[1]};
    arc.end = {b[0], b[1]};
    arc.longArc = (e.flags & kEntryLongArc) ? 1 : 0;
    dntype_ComputeCurveData(&arc);
    if (arc.count < 2)
      return -1;
  } else {
    double a[2], b[2];
    if (table_GetPointXy(e.p1, a) != 0 || table_GetPointXy(e.p2, b) != 0)
      return -1;
    // Swapping the ends reverses the bearing and leaves the distance as it is.
    if (e.flags & kEntrySwapPoints)
      std::swap(a, b);
    GEO_Inverse(&a[0], &a[1], &b[0], &b[1], &azimuth, &distance);
  }
  char text[11] = {};
  // The field may use all its 10 bytes, so it is copied into a zeroed buffer one byte longer to
  // gain a terminator.
  std::memcpy(text, e.text, 10);
  if (TitleLineOn(t) && text[0]) {
    char prefix[19] = {};
    std::memcpy(prefix, t->titlePrefix, 18);
    std::snprintf(texts[8], kTableTextLen, "%s %s", prefix, text);
  }
  {
    char prefix[11] = {};
    std::memcpy(prefix, curve ? t->curvePrefix : t->linePrefix, 10);
    std::snprintf(texts[9], kTableTextLen, "%s%d", prefix, e.label);
  }
  auto distanceText = [](double v, char *out) {
    // -1 means there is no value, as for the tangent of an arc of 180 degrees or more; the slot
    // then stays empty.
    if (v == -1.0)
      return;
    char buffer[256] = {};
    fmt_Distance(v, -1.0, 0, FMT_DIST_HORZ, FMT_DIST_HORZ, DEFAULT_NDEC, buffer);
    CopyText(out, buffer);
  };
  auto angleText = [](double v, char *out) {
    if (v == -1.0)
      return;
    char buffer[256] = {};
    fmt_Angle(0, v, kUnsetValue, DEFAULT_NDEC, 1, buffer);
    CopyText(out, buffer);
  };
  auto bearingText = [](double az, char *out) {
    char buffer[256] = {};
    fmt_Bearing(az, kUnsetValue, 0, DEFAULT_NDEC, DEFAULT_MODE, 1, buffer);
    CopyText(out, buffer);
  };
  if (!curve) {
    distanceText(distance, texts[4]);
    bearingText(azimuth, texts[3]);
  } else {
    // The slots agree with the widths in ValueChars: 1 and 7 are angles, 2 is a bearing and 3 to 6
    // are distances.
    distanceText(arc.radius, texts[0]);
    angleText(arc.delta, texts[1]);
    bearingText(arc.chordAzimuth, texts[2]);
    distanceText(arc.chord, texts[3]);
    distanceText(arc.length, texts[4]);
    distanceText(arc.tangent, texts[5]);
    distanceText(arc.middle, texts[6]);
    angleText(arc.degree, texts[7]);
  }
  if (t->kind == 4) {
    char swap[kTableTextLen];
    std::memcpy(swap, texts[3], kTableTextLen);
    std::memcpy(texts[3], texts[4], kTableTextLen);
    std::memcpy(texts[4], swap, kTableTextLen);
  }
  return 0;
}

// Writes the four x values first and then the four y values; they are zeros if the record is not a
// table. The corners are found by walking around the box from its origin: the width along the
// table's angle, the height after a turn of 90 degrees, then the width back.
void table_GetBoxCorners(int32_t record, double corners[8]) {
  TableBody *t = TableOf(record);
  for (int k = 0; k < 8; ++k)
    corners[k] = 0;
  if (!t)
    return;
  double *x = corners, *y = corners + 4;
  x[0] = t->originX;
  y[0] = t->originY;
  const double w = t->totalWidth, h = t->totalHeight;
  const double a1 = t->angle, a2 = t->angle + 90.0, a3 = t->angle + 180.0;
  GEO_Traverse(&x[0], &y[0], &a1, &w, &x[1], &y[1]);
  GEO_Traverse(&x[1], &y[1], &a2, &h, &x[2], &y[2]);
  GEO_Traverse(&x[2], &y[2], &a3, &w, &x[3], &y[3]);
}

void table_BoxCorners(int32_t record, double xs[4], double ys[4]) {
  double c[8];
  table_GetBoxCorners(record, c);
  for (int k = 0; k < 4; ++k) {
    xs[k] = c[k];
    ys[k] = c[4 + k];
  }
}

// A cheap test against the upright bounds comes first, then a test against each side of the turned
// box. It depends on the corners following each other around the box, as table_GetBoxCorners
// delivers them.
int table_PointInBox(int32_t record, double x, double y) {
  if (!TableOf(record))
    return 0;
  double c[8];
  table_GetBoxCorners(record, c);
  const double *xs = c, *ys = c + 4;
  const auto [xmin, xmax] = std::minmax({xs[0], xs[1], xs[2], xs[3]});
  const auto [ymin, ymax] = std::minmax({ys[0], ys[1], ys[2], ys[3]});
  // Strict comparisons, so a point on the outer bounds is outside. Written as a negation, the test
  // also turns down a coordinate that is not a number.
  if (!(x > xmin && x < xmax && y > ymin && y < ymax))
    return 0;
  for (int k = 0; k < 4; ++k) {
    int j = (k + 1) % 4;
    if (GEO_SideOfLineGeo(&xs[k], &ys[k], &xs[j], &ys[j], &x, &y) < 0)
      return 0;
  }
  return 1;
}

int table_GetPointXy(int32_t point, double xy[2]) {
  // A missing point leaves xy unchanged, so callers must test for a result other than 0.
  if (!dntype_PtExists(point))
    return -1;
  double z = 0;
  dntype_PtGetXyz(point, &xy[0], &xy[1], &z);
  return 0;
}

// ---- Segment-label styles and switches

int table_GetSegStyleName(char *buffer, int style, int trim) {
  const LabelTableSettings *s = table_Settings();
  if (!s || style < 0 || style >= static_cast<int>(s->segStyles.size())) {
    if (buffer)
      buffer[0] = '\0';
    return 1;
  }
  char name[17] = {};
  std::memcpy(name, s->segStyles[static_cast<std::size_t>(style)].name, 16);
  // Pads the name with blanks to 16 characters, so the buffer must hold 17 bytes. Trimming then
  // removes the padding together with any blanks at the end of the stored name.
  std::snprintf(buffer, 17, "%-*.*s", 16, 16, name);
  if (trim) {
    std::size_t n = std::strlen(buffer);
    while (n > 0 && buffer[n - 1] == ' ')
      buffer[--n] = '\0';
  }
  return 0;
}

int table_FindSegStyle(const char *name) {
  const LabelTableSettings *s = table_Settings();
  if (!s || !name)
    return -1;
  for (std::size_t k = 0; k < s->segStyles.size(); ++k) {
    char buffer[17];
    // Compares trimmed names, so blanks stored at the end do not matter; blanks at the end of the
    // name searched for still do.
    table_GetSegStyleName(buffer, static_cast<int>(k), 1);
    if (strcasecmp(buffer, name) == 0)
      return static_cast<int>(k);
  }
  return -1;
}

int dntype_GetSegLabelSwitch() {
  const LabelTableSettings *s = table_Settings();
  return s ? s->segLabelSwitch : 0;
}

int dntype_GetLabelSetSwitch() {
  const LabelTableSettings *s = table_Settings();
  return s ? s->labelSetSwitch : 0;
}

// ---- Segment labels of sets

int dntype_GetSetLabelInfo(int32_t set, int element, int *style, int *flag, int32_t *point) {
  // This and the range check return before the outputs are written; later on they are filled even
  // when the result is -1.
  if (!dntype_GetSegLabelSwitch())
    return -1;
  SetBody *st = SetOf(set);
  if (!st || element < 1 || element > st->h.count)
    return -1;
  const uint32_t word = st->Elements()[element - 1];
  *style = st->styles[static_cast<std::size_t>(element - 1)];
  *point = dntype_SetElemValue(word);
  *flag = (word >> 30) & 1u;
  // A label counts only if its style is above 4, its flag bit is set, and the element is neither a
  // curve centre nor the last one.
  return *style > 4 && element != st->h.count && *flag && *point > 0 ? 0 : -1;
}

void dntype_ClearSegLabel(int32_t set, int element) {
  SetBody *st = SetOf(set);
  if (!st || element < 1 || element > st->h.count)
    return;
  st->styles[static_cast<std::size_t>(element - 1)] = 0;
  // Clears the three label bits and keeps the point number and the curve bit, so the shape of the
  // set is unchanged.
  st->Elements()[element - 1] &= ~((1u << 29) | (1u << 30) | (1u << 31));
  dn_db_MarkDirty();
}

void dntype_ClearRecLabel(int32_t set) {
  SetBody *st = SetOf(set);
  if (!st || !st->label)
    return;
  // The image is saved before the change, and the body is fetched again because saving may replace
  // it.
  undo_SaveBefore(set);
  st = SetOf(set);
  *st->label = SetLabelBlock{};
  st->h.presence &= ~kSetLabelInUse;
}

int dntype_LabelSetUnplaced(int32_t set) {
  SetBody *st = SetOf(set);
  if (!st || !st->label)
    return 1;
  const SetLabelBlock &b = *st->label;
  // Unplaced means that all four values are still zero while b2 is set. A set without a label
  // block, or a record that is no set, also gives 1.
  bool zero = b.values[0] == 0 && b.values[1] == 0 && b.values[2] == 0 && b.values[3] == 0;
  return zero && b.b2 != 0 ? 1 : 0; // byte 61 of the block
}

int dntype_GetSetArcElems(int32_t set, int i, int32_t *element, int32_t *next, int32_t *end) {
  SetBody *st = SetOf(set);
  *end = 0;
  if (!st)
    return 0;
  // Positions outside the set read as 0, so looking ahead near the end needs no checks of its own.
  auto value = [st](int k) {
    return k >= 1 && k <= st->h.count ? dntype_SetElemValue(st->Elements()[k - 1]) : 0;
  };
  *element = value(i);
  *next = value(i + 1);
  if (*next < 0) {
    *end = value(i + 2);
    // A centre given twice marks the other form of arc: 10, -5, 20 gives end 20 and result 0,
    // while 10, -5, -5, 20 also gives end 20 but result 1.
    if (*end == *next) {
      *end = value(i + 3);
      return 1;
    }
  }
  return 0;
}

// Fills in radius, angle, length, chord and vertices from start, centre and end. A count below 2
// afterwards means there is no usable arc, and the remaining fields must not be read.
void dntype_ComputeCurveData(ArcBlock *arc) {
  const int limit = std::max(arc->vertexLimit, 2);
  // The last vertex is read at index count further down, so the arrays are made longer than the
  // vertex limit.
  arc->xs.assign(static_cast<std::size_t>(limit) + 2, 0.0);
  arc->ys.assign(static_cast<std::size_t>(limit) + 2, 0.0);
  arc->count = 0;
  GEO_ComputeArc(arc->longArc, arc->arcPoints, limit - 1, &arc->start.x, &arc->start.y, &arc->centre.x,
                 &arc->centre.y, &arc->end.x, &arc->end.y, &arc->direction, &arc->radius, &arc->delta,
                 &arc->length, arc->xs.data(), arc->ys.data(), &arc->count);
  if (arc->count < 2)
    return;
  const auto last = static_cast<std::size_t>(arc->count);
  // The computed arc must arrive at the given end within 0.0001. It will not if start and end lie
  // at different distances from the centre, and the arc is then rejected through its count.
  if (std::hypot(arc->xs[last] - arc->end.x, arc->ys[last] - arc->end.y) > 0.0001) {
    arc->count = 0;
    return;
  }
  GEO_Inverse(&arc->start.x, &arc->start.y, &arc->end.x, &arc->end.y, &arc->chordAzimuth, &arc->chord);
  // For radius 100 and 90 degrees the tangent is 100 and the middle ordinate about 29.29. At 180
  // degrees the two tangents are parallel and never meet, so from there on both values are -1,
  // which table_MakeEntryText leaves blank.
  if (arc->delta < 180.0) {
    const double half = arc->delta * 0.5 * 0.017453292519943295;
    arc->tangent = arc->radius * std::tan(half);
    arc->middle = arc->radius * (1.0 - std::cos(half));
  } else {
    arc->tangent = arc->middle = -1;
  }
  const UnitSystemSettings *s = settings_Current();
  arc->degree = GEO_DegreeOfCurve(s ? s->curveBase : 0.0, &arc->radius);
}

// Returns -1 when text along this direction should be flipped to stay readable, otherwise 0. With
// the defaults 10 and 0 and an unrotated plot, direction 90 gives 100 and stays, while 175 gives
// 185 and flips.
int dntype_LabelFlipSide(double direction) {
  const LabelTableSettings *s = table_Settings();
  const double a = s ? s->draftAngle : 10.0;
  const double b = s ? s->draftAngle2 : 0.0;
  double v = direction - b + a - modules_PlotRotation();
  GEO_ThreesixtyAngle(&v);
  return v > 180.0 ? -1 : 0;
}

// Each coordinate is read before it is written, so `mid` may be the same point as `a` or `b`.
void dntype_MidPoint2d(const GEO_Point *a, const GEO_Point *b, GEO_Point *mid) {
  mid->x = (a->x + b->x) / 2;
  mid->y = (a->y + b->y) / 2;
}

void dntype_SwapPoints2d(GEO_Point *a, GEO_Point *b) { std::swap(*a, *b); }
