// Label-table operations on TABLE records: settings blocks, tables made from them, entries for
// set segments, entry edits, hit testing, moving entries and the command dispatchers.
#include "core/records/table_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "core/file/dn_db.h"
#include "core/records/dntype_text.h"
#include "core/file/mainblock.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/sets.h"
#include "core/records/style.h"
#include "core/records/table.h"
#include "core/runtime/undo.h"
#include "core/records/views.h"
#include "core/runtime/modules.h"

using namespace corvex;

namespace {

// Gives null for a number outside 1 to the high-water mark, for a record with no body and for a
// record of another type, so callers need just one null test before they use the table.
TableBody *TableOf(int32_t record) {
  if (record < 1 || record > rec_HighWater())
    return nullptr;
  RecordBody *b = rec_GetBody(record);
  return b && b->Type() == TABLE ? static_cast<TableBody *>(b) : nullptr;
}

SetBody *SetOf(int32_t record) {
  if (record < 1 || record > rec_HighWater())
    return nullptr;
  RecordBody *b = rec_GetBody(record);
  return b && b->Type() == SET ? static_cast<SetBody *>(b) : nullptr;
}

int ViewOf(int32_t record) { return (rec_GetFlags(record) & flag::kViewMask) >> flag::kViewShift; }

bool Frozen() { return table_GetFreeze() != 0; }

// Zero-fills the whole field first and copies at most size - 1 characters, so the result ends in a
// zero and no old bytes stay behind it. With size 9, a prefix keeps its first 8 characters. A null
// text leaves the field empty.
void CopyField(char *out, std::size_t size, const char *text) {
  std::memset(out, 0, size);
  if (text)
    std::memcpy(out, text, strnlen(text, size - 1));
}

// Marks every segment text of the segment deleted and purges them.
void DeleteSegmentTexts(int32_t a, int32_t b, int32_t third) {
  bool any = false;
  // The search restarts at r + 1 after each hit and ends when it returns 0. Flagging does not
  // purge, so the walk finishes before rec_MarkDeleted runs, once, and not at all when nothing was
  // found.
  for (int32_t r = modules_SegmentTextRecord(1, a, b, third); r;
       r = modules_SegmentTextRecord(r + 1, a, b, third)) {
    rec_SetFlags(r, static_cast<RecordFlagWord>(rec_GetFlags(r) | flag::kDeleted));
    any = true;
  }
  if (any) {
    int32_t e = 0;
    rec_MarkDeleted(0, &e);
  }
}

// The entry of (set, element) in the table: its index, or -1. The key is the entry's three
// numbers and the repeat flag.
int FindEntryOf(int32_t table, int32_t set, int element) {
  int32_t p1 = 0, p2 = 0, p3 = 0;
  int repeat = 0;
  if (table_SegmentEntry(set, element, &p1, &p2, &p3, &repeat) != 0)
    return -1;
  // The repeat flag belongs to the key because two arcs can share the same three points and differ
  // just in which way round they run.
  return table_FindEntry(table, p1, p2, p3, repeat);
}

// The entry (from 1) for an edit: -1 when frozen or not found.
TableEntry *EditableEntry(int32_t table, int32_t set, int element) {
  // A null return covers a frozen project, an unknown segment and a segment without an entry. On
  // success the undo copy is taken and the file marked dirty before the caller changes anything,
  // so callers make their own checks first. Use the pointer at once, before entries are added or
  // removed.
  if (Frozen())
    return nullptr;
  const int k = FindEntryOf(table, set, element);
  TableBody *t = TableOf(table);
  if (k < 1 || !t || k > t->h.count)
    return nullptr;
  undo_SaveBefore(table);
  // The body is fetched again after the undo save instead of relying on the pointer from before
  // it.
  t = TableOf(table);
  dn_db_MarkDirty();
  return &t->entries[static_cast<std::size_t>(k - 1)];
}

// Whether the pick is farther from the segment's end than from its start.
bool NearerStart(double x, double y, int32_t start, int32_t end) {
  double sx = 0, sy = 0, sz = 0, ex = 0, ey = 0, ez = 0;
  dntype_PtGetXyz(start, &sx, &sy, &sz);
  dntype_PtGetXyz(end, &ex, &ey, &ez);
  // Works in plan, ignoring the heights. For a start at (0,0), an end at (10,0) and a pick at
  // (3,0), 7 > 3 gives true. A pick at equal distances gives false.
  return std::hypot(x - ex, y - ey) > std::hypot(x - sx, y - sy);
}

// Lines and curves are numbered apart, in table order; a negative p2 marks a curve. With first = 5
// and the entries line, curve, line, a call for lines gives 5 and 6 and leaves the curve's label
// as it was.
void Renumber(TableBody *t, bool curve, int32_t first) {
  int32_t number = first;
  for (int k = 0; k < t->h.count; ++k) {
    TableEntry &e = t->entries[static_cast<std::size_t>(k)];
    if ((e.p2 < 0) == curve)
      e.label = number++;
  }
}

// Advances the caller's pointer and stops at end, so a value that does not fit is cut short
// without an error. The type argument fixes the stored width, whatever the type of the field
// passed in.
template <typename T> void PutLe(unsigned char *&p, const unsigned char *end, T v) {
  unsigned char bytes[sizeof(T)];
  std::memcpy(bytes, &v, sizeof v);
  for (std::size_t k = 0; k < sizeof v && p < end; ++k)
    *p++ = bytes[k]; // little-endian host
}

void PutBytes(unsigned char *&p, const unsigned char *end, const void *data, std::size_t n) {
  const auto *d = static_cast<const unsigned char *>(data);
  for (std::size_t k = 0; k < n && p < end; ++k)
    *p++ = d[k];
}

} // namespace

uint8_t &table_EntryFlagByte(TableEntry &entry) {
  // The flags share the text array with the set name. The name takes bytes 0 to 7 at most, so byte
  // 9 stays free for them; a longer name copy would overwrite the flags.
  return reinterpret_cast<uint8_t &>(entry.text[9]);
}

// ---- Settings blocks

TableBody *table_LabelTableInit() {
  // The caller owns the returned block and hands it back to table_LabelTableEnd. Null means the
  // allocation failed.
  auto t = std::unique_ptr<TableBody>(new (std::nothrow) TableBody);
  if (!t)
    return nullptr;
  t->h.linetype = 7;
  t->h.colour = 15;
  t->titleFactor = 0.1f;
  t->rowFactor = 0.088f;
  // Kind 3 takes both lines and curves: table_AddEntryAt refuses curves for kind 1 and lines for
  // kind 2.
  t->kind = 3;
  t->settingsValue = 5;
  t->lineStart = t->curveStart = 1;
  const int current = style_GetCurrent();
  t->titleStyle = t->entryStyle = current;
  t->settingsShort = 1;
  t->settingsBytes[0] = 11;
  t->settingsBytes[1] = 14;
  t->settingsBytes[2] = 12;
  t->columnCount = 2;
  t->columnCodes[0] = 2;
  t->columnCodes[1] = 4;
  CopyField(t->linePrefix, sizeof t->linePrefix, "L");
  CopyField(t->curvePrefix, sizeof t->curvePrefix, "C");
  CopyField(t->titles[8], 17, "LOT");
  CopyField(t->titlePrefix, 17, "LOT");
  CopyField(t->head.text, 10, "LINE"); // third title
  table_SetTitlesOf(t.get());
  return t.release();
}

// Takes ownership, and the block is freed on return. Null is accepted.
void table_LabelTableEnd(TableBody *settings) { std::unique_ptr<TableBody> owned(settings); }

// The freeze belongs to the project settings, not to one table, so it holds for every table at
// once. Without settings nothing counts as frozen.
int table_GetFreeze() {
  const LabelTableSettings *s = table_Settings();
  return s ? s->freeze : 0;
}

void table_SetFreeze(int on) {
  if (LabelTableSettings *s = table_Settings())
    s->freeze = on;
}

int table_StoreSettings(const LabelTableValues &v, TableBody *t, int32_t record) {
  if (!t)
    return -1;
  t->h.presence = (t->h.presence | (1u << 7)) & ~(1u << 8);
  // Plan styles 1 to 4 are refused, while 0 and 5 upwards pass. table_LabelEntrySeg refuses the
  // same four numbers.
  if (v.kind < 1 || v.kind > 4 || (v.planStyle >= 1 && v.planStyle <= 4))
    return -1;
  t->kind = v.kind;
  t->settingsValue = v.planStyle;
  t->originX = v.x;
  t->originY = v.y;
  t->titleStyle = v.titleStyle;
  t->settingsBytes[0] = static_cast<uint8_t>(v.optionA);
  t->angle = static_cast<float>(v.angle);
  t->titleFactor = static_cast<float>(v.titleSize);
  // Sets or clears one bit of the presence word and leaves the others. Bits 29 to 31 hold options
  // 1 to 3, and table_ReadSettings takes them from the same places.
  auto option = [t](int bit, int32_t on) {
    t->h.presence = on ? (t->h.presence | (1u << bit)) : (t->h.presence & ~(1u << bit));
  };
  option(31, v.option3);
  CopyField(t->titles[8], 17, v.title1);
  CopyField(t->titlePrefix, 17, v.title2);
  CopyField(t->head.text, 10, v.title3);
  // Must run before lineStart is overwritten, since the old start tells whether the numbers
  // change. Going from 1 to 10 turns three lines into 10, 11 and 12. A settings block (record 0)
  // is not renumbered.
  if (record && v.firstLine != t->lineStart)
    Renumber(t, false, v.firstLine);
  if (record && v.firstCurve != t->curveStart)
    Renumber(t, true, v.firstCurve);
  t->lineStart = v.firstLine;
  t->curveStart = v.firstCurve;
  CopyField(t->linePrefix, 9, v.linePrefix);
  CopyField(t->curvePrefix, 9, v.curvePrefix);
  t->entryStyle = v.entryStyle;
  t->settingsBytes[1] = static_cast<uint8_t>(v.optionB);
  t->settingsBytes[2] = static_cast<uint8_t>(v.optionC);
  t->rowFactor = static_cast<float>(v.entrySize);
  option(29, v.option1);
  option(30, v.option2);
  t->settingsShort = static_cast<int16_t>(v.optionWord);
  // Freezes or releases the whole project, even when the values are stored for a single table.
  table_SetFreeze(v.freeze);
  int n = 0;
  // The list ends at the value 128 or after ten columns, so 128 cannot be used as a column code.
  while (n < 10 && v.columns[n] != 128) {
    t->columnCodes[n] = static_cast<uint8_t>(v.columns[n]);
    ++n;
  }
  // Ten columns are kept only with option 3 on; without it a full list counts as nine. Shorter
  // lists keep their length.
  t->columnCount = static_cast<uint8_t>(n == 10 && v.option3 == 0 ? 9 : n);
  table_SetTitlesOf(t);
  // A settings block is not a record, so storing into one does not mark the file as changed.
  if (record)
    dn_db_MarkDirty();
  return 0;
}

// The counterpart of table_StoreSettings. The freeze comes from the project settings, not from the
// block.
void table_ReadSettings(const TableBody *t, LabelTableValues *v) {
  if (!t || !v)
    return;
  v->x = t->originX;
  v->y = t->originY;
  v->angle = t->angle;
  v->titleSize = t->titleFactor;
  v->entrySize = t->rowFactor;
  v->firstLine = t->lineStart;
  v->firstCurve = t->curveStart;
  v->titleStyle = t->titleStyle;
  v->entryStyle = t->entryStyle;
  v->optionA = t->settingsBytes[0];
  v->optionB = t->settingsBytes[1];
  v->optionC = t->settingsBytes[2];
  v->option1 = (t->h.presence >> 29) & 1u;
  v->option2 = (t->h.presence >> 30) & 1u;
  v->option3 = (t->h.presence >> 31) & 1u;
  v->kind = t->kind;
  v->planStyle = t->settingsValue;
  v->optionWord = t->settingsShort;
  v->freeze = table_GetFreeze();
  // Unused places get the end mark 128, so the list can go straight back to table_StoreSettings.
  // Two columns 2 and 4 come out as 2, 4 and eight times 128.
  for (int k = 0; k < 10; ++k)
    v->columns[k] = k < t->columnCount ? t->columnCodes[k] : 128;
  CopyField(v->title1, 17, t->titles[8]);
  CopyField(v->title2, 17, t->titlePrefix);
  CopyField(v->title3, 11, t->head.text);
  CopyField(v->linePrefix, 9, t->linePrefix);
  CopyField(v->curvePrefix, 9, t->curvePrefix);
}

// ---- Tables and entries

int table_SegmentEntry(int32_t set, int element, int32_t *first, int32_t *second, int32_t *third,
                       int *repeat) {
  // The outputs are cleared before any check, so they must not be null. They can be partly filled
  // when the result is -1 and count only after a 0.
  SetBody *s = SetOf(set);
  *first = *second = *third = 0;
  *repeat = 0;
  // Elements are segments between neighbouring points of the set, so a count of 5 allows elements
  // 1 to 4.
  if (!s || element < 1 || element > s->h.count - 1)
    return -1;
  // A negative next marks a curve: it is a negated point number, and the end point then goes into
  // third. A line from 12 to 13 gives the key (12, 13, 0); a curve gives, for example, (12, -30,
  // 14).
  int32_t e = 0, next = 0, end = 0;
  *repeat = dntype_GetSetArcElems(set, element, &e, &next, &end);
  if (e <= 0 || next == 0)
    return -1;
  *first = e;
  *second = next;
  *third = next < 0 ? end : 0;
  if (next < 0 && end <= 0)
    return -1;
  return 0;
}

int table_AddEntryAt(double x, double y, int32_t table, int32_t set, int element) {
  TableBody *t = TableOf(table);
  SetBody *s = SetOf(set);
  if (!t || !s || Frozen())
    return -1;
  int32_t p1 = 0, p2 = 0, p3 = 0;
  int repeat = 0;
  if (table_SegmentEntry(set, element, &p1, &p2, &p3, &repeat) != 0)
    return -1;
  const bool curve = p2 < 0;
  if ((curve && t->kind == 1) || (!curve && t->kind == 2))
    return -1;
  // The far end sits in p3 for a curve and in p2 for a line. For a curve, p2 must be negated
  // before it serves as a point number.
  const int32_t end = curve ? p3 : p2;
  if (!dntype_PtExists(p1) || !dntype_PtExists(end) || (curve && !dntype_PtExists(-p2)))
    return -1;
  // the table takes over the segment's label
  DeleteSegmentTexts(p1, end, curve ? -p2 : 0);
  TableEntry entry;
  entry.p1 = p1;
  entry.p2 = p2;
  entry.p3 = p3;
  uint8_t &flagByte = table_EntryFlagByte(entry);
  if (NearerStart(x, y, p1, end))
    flagByte |= kEntryNearStart;
  // A segment can stand in a table once; a second request for it fails here.
  if (table_FindEntry(table, p1, p2, p3, repeat) > 0)
    return -1;
  flagByte |= kEntryCreated;
  s = SetOf(set);
  std::memcpy(entry.text, s->name.c_str(), std::min<std::size_t>(s->name.size(), 8));
  t = TableOf(table);
  // A new entry takes its label style from the table's settings and starts with its tag shown.
  entry.flags = static_cast<uint16_t>((t->settingsValue & kEntryStyleMask) | kEntryTagShown);
  if (repeat)
    entry.flags |= kEntryLongArc;
  int32_t error = 0;
  undo_SaveBefore(table);
  // Positions count from 1, so count + 1 appends: with 3 entries the new one becomes number 4. The
  // undo copy must come before this call to hold the table without the entry.
  if (table_AddEntry(table, TableOf(table)->h.count + 1, &entry, &error) != 0 || error)
    return -1;
  dn_db_MarkDirty();
  return 0;
}

int table_LabelTableLabel(double x, double y, const TableBody *settings, int32_t *table,
                          int32_t set, int element, int layer) {
  if (Frozen() || !table)
    return -1;
  // Zero asks for a new table, and its number goes back through the pointer for the following
  // calls. It is written only once creation has succeeded.
  if (*table == 0) {
    int32_t error = 0;
    const int32_t r = table_Create(settings, layer, &error);
    if (r <= 0)
      return -1;
    // The new table starts empty whatever count the settings block carries, and it is sized after
    // that.
    TableOf(r)->h.count = 0;
    table_ComputeSize(r, view_GetScale(ViewOf(r)));
    *table = r;
  }
  if (!TableOf(*table))
    return -1;
  // With no element the call just creates or checks the table.
  if (element <= 0)
    return 0;
  const int res = table_AddEntryAt(x, y, *table, set, element);
  // A table left without entries by a failed add is deleted, so no empty table remains in the
  // drawing.
  if (res != 0 && TableOf(*table)->h.count == 0) {
    int32_t e = 0;
    rec_MarkDeleted(*table, &e);
    return -1;
  }
  return res;
}

int table_FlipEntry(int32_t table, int32_t set, int element) {
  TableEntry *e = EditableEntry(table, set, element);
  if (!e)
    return -1;
  // A toggle: a second call restores the first state.
  e->flags ^= kEntryFlipped;
  return 0;
}

int table_LabelEntrySeg(double x, double y, int32_t table, int32_t set, int element,
                        const char *style) {
  if (Frozen() || !SetOf(set) || !style)
    return -1;
  const int k = table_FindSegStyle(style);
  if (k >= 1 && k <= 4)
    return -1;
  if (k < 0)
    return -1;
  TableEntry *e = EditableEntry(table, set, element);
  if (!e)
    return -1;
  // The chosen style also becomes the project's current one, but not until the entry has been
  // found.
  if (LabelTableSettings *s = table_Settings())
    s->segInfo.currentStyle = k;
  const int32_t end = e->p2 < 0 ? e->p3 : e->p2;
  uint8_t &flagByte = table_EntryFlagByte(*e);
  if (NearerStart(x, y, e->p1, end))
    flagByte |= kEntryNearStart;
  // Style 0 clears the flags, so no tag is shown. Another style puts its number into the style
  // bits and shows the tag.
  e->flags = k == 0 ? 0 : static_cast<uint16_t>(kEntryTagShown | (k & kEntryStyleMask));
  return 0;
}

int table_EntryMakeText(int32_t table, int32_t set, int element) {
  if (Frozen())
    return -1;
  const int k = FindEntryOf(table, set, element);
  TableBody *t = TableOf(table);
  if (k < 1 || !t)
    return -1;
  const int32_t first = t->entries[static_cast<std::size_t>(k - 1)].p1;
  // The scale comes from the current view, so the view of the first point's record is made current
  // beforehand. It stays current afterwards.
  if (const int32_t *r = rec_PointEntry(first); r && *r > 0)
    view_SetCurrent(ViewOf(*r));
  const double scale = view_GetScale(view_GetCurrent());
  int32_t error = 0;
  modules_TableTagText(table, k, scale, -1, 0, &error);
  modules_TableTagText(table, k, scale, 1, 1, &error);
  TableEntry *e = EditableEntry(table, set, element);
  if (!e)
    return -1;
  // The tag is turned off once the texts have been asked for, so the table does not show it beside
  // them. table_EntrySegOnOff can bring it back, because the style bits are kept.
  e->flags &= static_cast<uint16_t>(~kEntryTagShown);
  return error ? -1 : 0;
}

int table_EntrySegOnOff(int32_t table, int32_t set, int element, int on) {
  TableEntry *e = EditableEntry(table, set, element);
  if (!e)
    return -1;
  // Turning on an entry whose style bits are 0 changes nothing, as it has no style to show, but
  // still returns 0.
  if (!on)
    e->flags &= static_cast<uint16_t>(~kEntryTagShown);
  else if ((e->flags & kEntryStyleMask) && !(e->flags & kEntryTagShown))
    e->flags |= kEntryTagShown;
  return 0;
}

int table_EntryTurnRef(int32_t table, int32_t set, int element) {
  TableEntry *e = EditableEntry(table, set, element);
  if (!e)
    return -1;
  e->flags ^= kEntryRefTurned;
  return 0;
}

int table_EntryAtPoint(double x, double y, int32_t table) {
  TableBody *t = TableOf(table);
  if (!t || !table_PointInBox(table, x, y))
    return -1;
  double c[8];
  table_GetBoxCorners(table, c);
  double azimuth = 0, distance = 0;
  // Indexes 2 and 6 are the x and y of corner 2. The rows are counted from the table edge at that
  // corner, where the last entry lies.
  GEO_Inverse(&c[2], &c[6], &x, &y, &azimuth, &distance);
  double a = azimuth - t->angle;
  GEO_ThreesixtyAngle(&a);
  // The constant turns degrees into radians. Taking the absolute sine makes the side on which the
  // angle falls irrelevant.
  const double perpendicular = std::fabs(distance * std::sin(a * 0.017453292519943295));
  const double row = 2.0 * t->rowFactor * view_GetScale(ViewOf(table));
  // Written as a negation so that a NaN is refused as well as zero and negative heights, before
  // the division.
  if (!(row > 0))
    return -1;
  // With 5 entries, a row factor of 0.088 and a scale of 50, a row is 8.8 high. A pick 20 from the
  // edge gives 5 - 2 = 3, and one 5 from it gives 5. Picks beyond the first entry, on the
  // headings, give 0 or less.
  return t->h.count - static_cast<int>(std::trunc(perpendicular / row));
}

int table_MoveEntry(int32_t table, int from, int to) {
  TableBody *t = TableOf(table);
  if (!t || Frozen() || from < 1 || from > t->h.count || to < 0 || to > t->h.count)
    return -1;
  // A copy by value, since the entry is deleted before it is put back.
  TableEntry copy = t->entries[static_cast<std::size_t>(from - 1)];
  table_DeleteEntry(table, from);
  int32_t error = 0;
  // The entry lands just after entry `to`, or first when `to` is 0. Moving 4 to 1 inserts at 2.
  // Moving 2 to 4 inserts at 4, because the deletion has shifted the old entry 4 to place 3. With
  // `to` equal to `from` the order stays.
  return table_AddEntry(table, to < from ? to + 1 : to, &copy, &error) == 0 && !error ? 0 : -1;
}

int table_SetName(int32_t table, const char *name) {
  TableBody *t = TableOf(table);
  if (!t)
    return -1;
  try {
    // The new string is complete before it replaces the old one, so the old name survives when
    // memory runs out. Null clears the name and longer names are cut at kNameMax.
    t->name = name ? std::string(name, strnlen(name, kNameMax)) : std::string();
  } catch (const std::bad_alloc &) {
    return -1;
  }
  dn_db_MarkDirty();
  return 0;
}

int table_TablesOnOff(int on) {
  if (Frozen())
    return -1;
  const int32_t n = rec_HighWater();
  for (int32_t r = 1; r <= n; ++r) {
    const RecordFlagWord f = rec_GetFlags(r);
    // Just the selected tables that are not deleted are switched. Finding none still counts as
    // success.
    if ((f & flag::kTypeMask) != TABLE || !(f & flag::kSelect1) || (f & flag::kDeleted))
      continue;
    rec_SetFlags(r, static_cast<RecordFlagWord>(on ? (f | flag::kOn) : (f & ~flag::kOn)));
  }
  dn_db_MarkDirty();
  return 0;
}

int table_Revise(double x, double y, int32_t table) {
  TableBody *t = TableOf(table);
  if (!t || Frozen())
    return -1;
  undo_SaveBefore(table);
  t = TableOf(table);
  t->originX = x;
  t->originY = y;
  table_SetTitles(table);
  // Sized after the titles are set again, with the scale of the table's own view.
  table_ComputeSize(table, view_GetScale(ViewOf(table)));
  dn_db_MarkDirty();
  return 0;
}

int table_CopyHead(unsigned char *buffer, int32_t table) {
  const TableBody *t = TableOf(table);
  if (!t || !buffer)
    return -1;
  // The buffer must hold kTableHeadBytes. Fields are written one by one in a fixed order without
  // padding: the first seven take 16 bytes, the origin starts at 16 and the column widths at 56. A
  // reader depends on this order and on the widths given here.
  std::memset(buffer, 0, kTableHeadBytes);
  unsigned char *p = buffer;
  const unsigned char *end = buffer + kTableHeadBytes;
  PutLe<uint16_t>(p, end, t->h.count);
  PutLe<uint16_t>(p, end, t->h.group);
  PutLe<int16_t>(p, end, t->h.layer);
  PutLe<uint8_t>(p, end, t->h.linetype);
  PutLe<uint8_t>(p, end, t->h.colour);
  PutLe<uint32_t>(p, end, t->h.presence);
  PutLe<uint32_t>(p, end, t->h.link);
  PutLe<double>(p, end, t->originX);
  PutLe<double>(p, end, t->originY);
  for (float v : {t->totalHeight, t->totalWidth, t->angle, t->titleFactor, t->rowFactor, t->gap})
    PutLe<float>(p, end, v);
  for (float v : t->columnWidths)
    PutLe<float>(p, end, v);
  // Four zero bytes hold the name's place, so the fields after it keep their offsets.
  PutLe<uint32_t>(p, end, 0); // the name travels apart
  for (int32_t v :
       {t->kind, t->settingsValue, t->lineStart, t->curveStart, t->titleStyle, t->entryStyle})
    PutLe<int32_t>(p, end, v);
  PutLe<int16_t>(p, end, t->settingsShort);
  PutBytes(p, end, t->settingsBytes, 3);
  PutLe<uint8_t>(p, end, t->columnCount);
  PutBytes(p, end, t->columnCodes, 10);
  PutBytes(p, end, t->linePrefix, 10);
  PutBytes(p, end, t->curvePrefix, 10);
  PutBytes(p, end, t->titlePrefix, 18);
  PutBytes(p, end, t->titles, sizeof t->titles);
  PutLe<int32_t>(p, end, t->head.p1);
  PutLe<int32_t>(p, end, t->head.p2);
  PutLe<int32_t>(p, end, t->head.p3);
  PutLe<int32_t>(p, end, t->head.label);
  PutLe<uint16_t>(p, end, t->head.flags);
  PutBytes(p, end, t->head.text, 10);
  return 0;
}

// Does not look at the freeze itself; both command dispatchers test it before they call.
int table_Delete(int32_t table) {
  if (!TableOf(table))
    return -1;
  int32_t e = 0;
  rec_MarkDeleted(table, &e);
  return e ? -1 : 0;
}

int table_EntryCommand(int type, double x, double y, double x2, double y2, int32_t table,
                       int32_t set, int element, int on, int style) {
  if (!TableOf(table) || Frozen())
    return -1;
  auto none = [](int k) { return k == -1 || k == -2 || k == 0 || k >= 1000; };
  switch (type) {
  case 0:
    return table_FlipEntry(table, set, element);
  case 1: {
    // Room for 16 characters and the closing zero. The style number is turned into a name here,
    // and table_LabelEntrySeg looks that name up again.
    char name[17] = {};
    if (table_GetSegStyleName(name, style, 1) != 0)
      return -1;
    return table_LabelEntrySeg(x, y, table, set, element, name);
  }
  case 2:
    return table_EntryMakeText(table, set, element);
  case 3:
    return table_EntrySegOnOff(table, set, element, on);
  case 4:
    return table_EntryTurnRef(table, set, element);
  case 5:
    return table_AddEntryAt(x, y, table, set, element);
  case 6: {
    const int k = table_EntryAtPoint(x, y, table);
    if (none(k) || k > TableOf(table)->h.count)
      return -1;
    table_DeleteEntry(table, k);
    // Deleting the last entry removes the table too.
    if (TableOf(table)->h.count == 0)
      return table_Delete(table);
    return 0;
  }
  case 7: {
    const int from = table_EntryAtPoint(x, y, table);
    int to = table_EntryAtPoint(x2, y2, table);
    if (from < 1 || from >= 1000)
      return -1;
    // Unlike `from`, `to` may be 0: a pick on the row just before the first entry moves the entry
    // to the top.
    if (to < 0)
      return -1;
    return table_MoveEntry(table, from, to);
  }
  default:
    return -1;
  }
}

int table_TableCommand(int type, double x, double y, unsigned char *buffer, int32_t table, int on) {
  switch (type) {
  case 0:
    return table_TablesOnOff(on);
  case 1:
    return table_Revise(x, y, table);
  case 2:
    // The freeze is tested here because table_Delete does not do so. Switching and revising test
    // it themselves, and copying the head works on frozen tables too.
    return Frozen() ? -1 : table_Delete(table);
  case 3:
    return table_CopyHead(buffer, table);
  default:
    return -1;
  }
}
