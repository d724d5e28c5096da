// The Horizontal alignment page: spiral conversions, validation, and the rows
// to and from the Trackel model.

#include <cmath>
#include <cstring>
#include <vector>

#include "alignment.h"
#include "pages.h"

namespace trackel3d {

namespace {

using Rows = std::vector<Tk3dHalRow>;

Rows DataRows(const RowList& list) { return DataRecords<Tk3dHalRow>(list); }
void WriteBack(RowList& list, const Rows& rows) { WriteRecords(list, rows); }

double Sign(double v) { return v >= 0 ? 1.0 : -1.0; }

// The 0.02 dead band makes near-zero values count as no direction: 0.01 gives 0, -150 gives -1.
// The unset test comes first because kUnset is a huge negative number and would otherwise read as
// -1.
int DirectionOf(double v) {
  if (IsUnset(v)) return 0;
  return v > 0.02 ? 1 : v < -0.02 ? -1 : 0;
}

// Type 3 carries a radius as well as a spiral value, so to its neighbours it counts as an arc.
bool IsArcType(int type) { return type == 1 || type == 3; }

// Converts the spiral values of every spiral row that has a data row after it.
// A value that cannot be computed (no radius on either side) leaves the one
// stored, so switching modes or saving never drops what was typed.
void ConvertRows(Rows& rows, int direction) {
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
    Tk3dHalRow& s = rows[i];
    if (s.type != 2 && s.type != 3) continue;
    // A spiral in the first row has no row before it; a default row stands in for it.
    const Tk3dHalRow previous = i > 0 ? rows[i - 1] : Tk3dHalRow{};
    const double value = tk3d_SpiralParameter(previous, s, rows[i + 1], direction);
    if (IsUnset(value)) continue;
    // Direction 1 turns the stored length into aParameter; any other value turns aParameter into
    // the length.
    if (direction == 1)
      s.aParameter = value;
    else
      s.spiralLength = value;
  }
}

// Inserts a line row at `at` of the list (before the row there), recorded for undo.
void InsertLineRow(Tk3dLocals& locals, int at, const Tk3dHalRow& row) {
  // Changes the list and not the caller's copy of the rows, so callers read the rows again
  // afterwards. Undo is pushed once the insertion has succeeded, so a failed one leaves no record
  // behind.
  Tk3dView& view = locals.views[kViewHal];
  if (!view.rows.GoTo(at) || !view.rows.Insert(1, sizeof row, &row)) return;
  HalPage::PushUndo(kUndoInserted, 1, at, -1, row, view.undo);
  locals.modified = 1;
  if (view.grid) view.grid->SetRowCount(view.rows.Count());
}

Tk3dHalRow LineRow(double station, double northing, double easting) {
  Tk3dHalRow row;
  row.station = station;
  row.northing = northing;
  row.easting = easting;
  return row;
}

}  // namespace

// Applies A² = L·R, with R replaced by r1·r2/|r2 - r1| when both sides are curved. A radius of 0
// stands for a straight side. With a line before and an arc of 200 after, a length of 50 gives
// sqrt(50 * 200) = 100, and 100 gives back 100² / 200 = 50. With radii 100 and 200, a length of 50
// gives sqrt(50 / 100 * 20000) = 100.
double tk3d_SpiralParameter(const Tk3dHalRow& previous, const Tk3dHalRow& row, const Tk3dHalRow& next,
                            int direction) {
  const double r1 = IsArcType(previous.type) && !IsUnset(previous.radius) ? std::fabs(previous.radius) : 0.0;
  double r2 = row.type == 3 && !IsUnset(row.radius) ? std::fabs(row.radius) : 0.0;
  // An arc in the next row overrides the row's own radius.
  if (IsArcType(next.type) && !IsUnset(next.radius)) r2 = std::fabs(next.radius);
  // Without a radius there is nothing to compute from, and equal radii would divide by zero in the
  // two-radius formula.
  if ((r1 == 0.0 && r2 == 0.0) || r1 == r2) return kUnset;
  const double input = direction == 1 ? row.spiralLength : row.aParameter;
  if (IsUnset(input)) return kUnset;
  // The radii enter as magnitudes, so the turning direction survives solely through the sign of
  // the input, which is put back on the result.
  const double s = Sign(input);
  const bool both = r1 != 0.0 && r2 != 0.0;
  const double r = std::max(r1, r2);
  if (direction == 1)
    return both ? s * std::sqrt(std::fabs(input / (r2 - r1)) * r1 * r2) : s * std::sqrt(std::fabs(input) * r);
  return both ? s * std::fabs(r1 - r2) * input * input / (r1 * r2) : s * input * input / r;
}

void tk3d_HalConvertSpirals(Tk3dLocals& locals, int direction) {
  RowList& list = locals.views[kViewHal].rows;
  Rows rows = DataRows(list);
  ConvertRows(rows, direction);
  WriteBack(list, rows);
}

// Answers 1 when the page may be used and 0 otherwise. It also edits the list as it goes: spiral
// values, types, added lines, lengths and stations stay written even when a later step fails.
// Severity 1 is an error, 0 a warning. The order matters, since the types rest on the converted
// values, the lengths on the types, and the stations on the lengths.
int tk3d_HalValidate(Tk3dLocals& locals, int allowWarnings) {
  Tk3dView& view = locals.views[kViewHal];
  MessageList& messages = locals.messages;
  bool recorded = true;
  // The call stands before && so that a message is still attempted after an earlier one could not
  // be recorded.
  auto add = [&](int row, int severity, int code) { recorded = tk3d_AddMessage(messages, kViewHal, row, severity, code) && recorded; };

  // 1. Two rows at least.
  if (view.rows.Count() - 1 < 2) {
    add(0, 1, 9);
    return 0;
  }
  // 2. The spiral values by the mode.
  tk3d_HalConvertSpirals(locals, locals.spiralMode == 0 ? 1 : 0);
  // 3. Coordinates.
  Rows rows = DataRows(view.rows);
  // Checked after the loop, so that one run reports all rows lacking coordinates.
  bool failed = false;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (IsUnset(rows[i].northing) || IsUnset(rows[i].easting)) {
      add(static_cast<int>(i), 1, 0);
      failed = true;
    }
  if (failed || !recorded) return 0;
  // 4. Types from the values.
  for (Tk3dHalRow& row : rows) {
    const bool a = !IsUnset(row.aParameter), r = !IsUnset(row.radius);
    // An aParameter with a radius gives 3, an aParameter alone 2, a radius alone 1, and neither 0.
    row.type = static_cast<int16_t>(a ? (r ? 3 : 2) : (r ? 1 : 0));
  }
  // Must come before step 5, which inserts into the list and reads the rows back from it; types
  // left in the copy would be lost there.
  WriteBack(view.rows, rows);
  // 5. A line first and last (the warnings here are not counted).
  if (rows.front().type == 2 || rows.front().type == 3) {
    const Tk3dHalRow& first = rows.front();
    // The new point lies 0.001 nearer to zero northing: 5000 gives 4999.999 and -5000 gives
    // -4999.999. An unset station stays unset through the + 0.001 below, which is far too small to
    // change a double of that size.
    const double northing = first.northing >= 0 ? first.northing - 0.001 : first.northing + 0.001;
    InsertLineRow(locals, 0, LineRow(first.station + 0.001, northing, first.easting));
    add(0, 0, 6);
    rows = DataRows(view.rows);
  }
  // A last line row directly after an arc or spiral also gets another line, so arc, line becomes
  // arc, line, line. The new row has no station; step 7 derives it from the row before.
  if (rows.back().type != 0 || (rows.size() >= 2 && rows[rows.size() - 2].type != 0)) {
    const Tk3dHalRow& last = rows.back();
    const double northing = last.northing >= 0 ? last.northing + 0.001 : last.northing - 0.001;
    const int lastIndex = static_cast<int>(rows.size()) - 1;
    InsertLineRow(locals, lastIndex + 1, LineRow(kUnset, northing, last.easting));
    add(lastIndex, 0, 6);
    rows = DataRows(view.rows);
  }
  // 6. Segment lengths; an arc that cannot reach the next point has none.
  std::vector<bool> noLength(rows.size(), false);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    Tk3dHalRow& row = rows[i];
    const Tk3dHalRow* next = i + 1 < rows.size() ? &rows[i + 1] : nullptr;
    switch (row.type) {
      case 0:
        row.segmentLength = next ? tk3d_Distance(row.easting, row.northing, next->easting, next->northing) : 1.0;
        break;
      case 1: {
        const double chord = next ? tk3d_Distance(row.easting, row.northing, next->easting, next->northing) : 0.0;
        if (chord > 0.02) {
          // Half the chord over the radius is the sine of half the arc's angle. A chord of 100 on
          // a radius of 100 gives 0.5 and a length of 200 * asin(0.5) = 104.72. A negative radius
          // flips both factors, so the length stays positive. Above 1 the points lie further apart
          // than the diameter.
          const double ratio = chord / (2 * row.radius);
          if (std::fabs(ratio) > 1.0) {
            row.segmentLength = kUnset;
            noLength[i] = true;
          } else {
            row.segmentLength = 2 * row.radius * std::asin(ratio);
          }
        } else {
          row.segmentLength = 0.001;
        }
        break;
      }
      case 2:
      case 3: {
        double length = row.spiralLength;
        // ConvertRows keeps the old length when none can be computed, so in this mode the length
        // is worked out anew and comes out unset instead of stale.
        if (locals.spiralMode == 1) {
          const Tk3dHalRow previous = i > 0 ? rows[i - 1] : Tk3dHalRow{};
          length = next ? tk3d_SpiralParameter(previous, row, *next, 0) : kUnset;
        }
        row.segmentLength = IsUnset(length) ? kUnset : std::fabs(length);
        break;
      }
      default: row.segmentLength = kUnset; break;
    }
  }
  // 7. Stations and their limits.
  int warnings = 0;
  // Started the wrong way round, so that the first station found replaces both.
  double low = 9.99e29, high = -9.99e29;
  if (IsUnset(rows.front().station)) {
    rows.front().station = 0.0;
    add(0, 0, 0);
    ++warnings;
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    Tk3dHalRow& row = rows[i];
    if (i > 0) {
      const Tk3dHalRow& previous = rows[i - 1];
      // The message code follows the segment that leads to this row: 1 for a line, 2 for an arc, 3
      // for a spiral.
      const int code = previous.type == 0 ? 1 : previous.type == 1 ? 2 : 3;
      if (noLength[i - 1]) {
        add(static_cast<int>(i - 1), 1, 2);
        failed = true;
      } else if (!IsUnset(previous.station) && !IsUnset(previous.segmentLength)) {
        // A missing station is filled in and then serves the next row, so one start station can
        // carry down the list. A typed one is kept if it is within 0.02: after station 100 and a
        // length of 50, 149.99 passes and 149.9 is an error.
        const double expected = previous.station + std::fabs(previous.segmentLength);
        if (IsUnset(row.station))
          row.station = expected;
        else if (std::fabs(row.station - expected) > 0.02) {
          add(static_cast<int>(i - 1), 1, code);
          failed = true;
        }
      }
    }
    if (!IsUnset(row.station)) {
      low = std::min(low, row.station);
      high = std::max(high, row.station);
    }
  }
  // tk3d_LayerValidate checks the Main page's stations against these limits, so this page has to
  // be validated before that one.
  locals.halLowStation = low;
  locals.halHighStation = high;
  WriteBack(view.rows, rows);
  if (failed || !recorded) return 0;
  // 8. Spirals.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Tk3dHalRow& s = rows[i];
    if (s.type != 2 && s.type != 3) continue;
    if (i == 0) {
      add(0, 1, 6);
      failed = true;
      continue;
    }
    const Tk3dHalRow& p = rows[i - 1];
    const Tk3dHalRow n = i + 1 < rows.size() ? rows[i + 1] : Tk3dHalRow{};
    // The sign of aParameter is the spiral's turn, and it has to agree with the radius of a plain
    // arc on either side.
    const int direction = DirectionOf(s.aParameter);
    if (p.type == 1 && DirectionOf(p.radius) != direction) {
      add(static_cast<int>(i), 1, 4);
      failed = true;
    }
    // Type 3 is exempt because it brings its own radius.
    if (!IsArcType(p.type) && !IsArcType(n.type) && s.type == 2) {
      add(static_cast<int>(i), 1, 7);
      failed = true;
      continue;
    }
    if (n.type == 1 && DirectionOf(n.radius) != direction) {
      add(static_cast<int>(i), 1, 4);
      failed = true;
    }
  }
  if (failed || !recorded) return 0;
  // A row left without a station follows a spiral whose length could not be
  // computed (the same radius on both sides): the writer would stop there.
  for (std::size_t i = 1; i < rows.size(); ++i)
    if (IsUnset(rows[i].station)) {
      add(static_cast<int>(i - 1), 1, 3);
      return 0;
    }
  // 9. Tangency of the built alignment.
  const int tangency = tk3d_CheckHalTangency(locals, view.rows);
  // A negative result is a failure; otherwise it is the number of warnings to add.
  if (tangency < 0) return 0;
  warnings += tangency;
  // 10.
  return !allowWarnings && warnings > 0 ? 0 : 1;
}

// Empties the page first, so a failed read leaves the rows read up to that point. Model types 2
// and 3 become row types 1 and 2, others a line; row type 3 does not arise here.
int tk3d_HalFromModel(Tk3dLocals* locals, const TklModel* model) {
  if (!locals) return kPageNoState;
  Tk3dView& view = locals->views[kViewHal];
  view.rows.Clear();
  int status = kPageOk;
  int32_t count = 0;
  if (!model || !Tkl_GetNumHorzSegments(model, &count)) status = kPageAccessorFailed;
  for (int32_t i = 0; status == kPageOk && i < count; ++i) {
    int32_t type = 0;
    Tk3dHalRow row;
    double value = 0.0;
    bool read = Tkl_GetHorzSegmentType(model, i, &type) != 0;
    if (read && type == 2) {
      read = Tkl_GetHorzArcSegment(model, i, &row.station, &row.northing, &row.easting, &value);
      row.radius = value;
      row.type = 1;
    } else if (read && type == 3) {
      read = Tkl_GetHorzSpiralSegment(model, i, &row.station, &row.northing, &row.easting, &value);
      row.aParameter = value;
      row.type = 2;
    } else if (read) {
      read = Tkl_GetHorzLineSegment(model, i, &row.station, &row.northing, &row.easting);
      row.type = 0;
    }
    if (!read) {
      status = kPageAccessorFailed;
      break;
    }
    view.rows.Append(1, sizeof row, &row);
  }
  if (status != kPageOk) return status;
  tk3d_EndRead<Tk3dHalRow>(view);
  // The model supplies aParameter alone, so the mode that works with lengths needs them computed.
  if (locals->spiralMode == 0) tk3d_HalConvertSpirals(*locals, 0);
  return kPageOk;
}

int tk3d_HalToModel(Tk3dLocals* locals, TklModel* model) {
  if (!locals || !model) return kPageNoState;
  Tk3dView& view = locals->views[kViewHal];
  // Tkl_InsertSpiral takes aParameter, so the lengths are converted before the alignment is built
  // and the rows are copied.
  tk3d_HalConvertSpirals(*locals, 1);
  OwnedWendrel alignment;
  double first = 0.0;
  tk3d_BuildAlignment(view.rows, alignment.get(), &first, kHorizontalAlignment);
  const Rows rows = DataRows(view.rows);
  // Grows by 0.001 with each type 3 row, which is written as a spiral and then an arc just after
  // it. A type 3 row at 100 gives a spiral at 100 and an arc at 100.001, and a next row at 200 is
  // written at 200.001.
  double offset = 0.0;
  int status = kPageOk;
  for (std::size_t i = 0; i < rows.size() && status == kPageOk; ++i) {
    const Tk3dHalRow& row = rows[i];
    // Ends the writing with the status still kPageOk; tk3d_HalValidate turns such a list down
    // beforehand.
    if (IsUnset(row.station)) break;
    const double station = row.station + offset;
    bool inserted = true;
    switch (row.type) {
      case 0: inserted = Tkl_InsertLine(model, -1, station, row.northing, row.easting); break;
      case 1: inserted = Tkl_InsertArc(model, -1, station, row.northing, row.easting, row.radius); break;
      case 2:
      case 3: {
        if (i == 0) {
          double x = 0, y = 0;
          // The point comes back as x and y while the insert calls take northing first, hence y
          // before x below.
          tk3d_PointAlongAlignment(alignment.get(), row.easting, row.northing, -0.001, 0.0, &x, &y);
          inserted = Tkl_InsertLine(model, -1, station, y, x);
        }
        inserted = inserted && Tkl_InsertSpiral(model, -1, station, row.northing, row.easting, row.aParameter);
        if (inserted && row.type == 3) {
          double x = 0, y = 0;
          tk3d_PointAlongAlignment(alignment.get(), row.easting, row.northing, 0.001, row.radius, &x, &y);
          offset += 0.001;
          inserted = Tkl_InsertArc(model, -1, row.station + offset, y, x, row.radius);
        }
        break;
      }
      default: break;
    }
    if (!inserted) status = kPageInsertRefused;
  }
  if (locals->spiralMode == 0) tk3d_HalConvertSpirals(*locals, 0);
  return status;
}

// Reads at the list's current row and then steps on, so the caller positions the list once and
// calls until done is 1. At the end, or at a row without coordinates, the other outputs and the
// position stay as they were. Any output pointer may be null.
void tk3d_HalNextPoint(RowList& rows, int* done, double* station, double* northing, double* easting, double* value,
                       double* radius, double* aParameter) {
  Tk3dHalRow row;
  if (!ReadCurrentRecord(rows, row) || IsUnset(row.northing) || IsUnset(row.easting)) {
    if (done) *done = 1;
    return;
  }
  if (done) *done = 0;
  if (station) *station = row.station;
  if (northing) *northing = row.northing;
  if (easting) *easting = row.easting;
  if (value) *value = kUnset;
  if (radius) *radius = row.radius;
  if (aParameter) *aParameter = row.aParameter;
  rows.Next();
}

}  // namespace trackel3d
