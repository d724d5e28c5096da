// The Vertical alignment page: validation and the rows to and from the Trackel model.

#include <cmath>
#include <cstring>
#include <vector>

#include "pages.h"

namespace trackel3d {

// Checks and completes the rows of the vertical alignment, carries them between page and model,
// and hands out points one at a time. A row describes the segment from its own station to the next
// row's, so checking it needs both rows. Validation derives the types from the filled cells and
// supplies missing slopes, which tk3d_ValToModel then relies on for curves.
double tk3d_ParabolaConvert(double value) {
  if (IsUnset(value)) return kUnset;
  if (value > -0.00001 && value < 0.00001) return 0.0;
  // The formula is its own inverse: 0.0005 gives 1000 and 1000 gives 0.0005. Values near zero were
  // answered with 0 above, which keeps the division finite.
  return 1.0 / (2.0 * value);
}

int tk3d_ValValidate(Tk3dLocals& locals, int allowWarnings) {
  Tk3dView& view = locals.views[kViewVal];
  bool recorded = true;
  bool error = false;
  bool warning = false;
  auto add = [&](int row, int severity, int code) {
    recorded = tk3d_AddMessage(locals.messages, kViewVal, row, severity, code) && recorded;
    (severity == 1 ? error : warning) = true;
  };
  const int count = view.rows.Count() - 1;
  if (count < 2) {
    add(0, 1, 206);
    return 0;
  }
  std::vector<Tk3dValRow> rows(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) ReadRecordAt(view.rows, i, rows[i]);
  const double low = locals.halLowStation, high = locals.halHighStation;
  for (int i = 0; i < count; ++i) {
    Tk3dValRow& row = rows[i];
    Tk3dValRow* previous = i > 0 ? &rows[i - 1] : nullptr;
    if (IsUnset(row.station))
      add(i, 1, 200);
    else if (previous && !IsUnset(previous->station) && row.station < previous->station)
      add(i, 1, 202);
    if (IsUnset(row.elevation)) add(i, 1, 201);
    if (!IsUnset(row.station)) {
      // Stations may miss the horizontal limits by 0.02; beyond that they are warnings, not
      // errors.
      if (row.station < low - 0.02 || row.station > high + 0.02) add(i, 0, 250);
      if (i == 0 && std::fabs(row.station - low) > 0.02) add(i, 0, 251);
      if (i == count - 1 && row.station < high - 0.02) add(i, 0, 252);
    }
    if (!previous) continue;
    // Row i - 1 is settled here, once the row that ends its segment is at hand. Row i - 2 is
    // finished by then, which lets a curve without slope take the slope of a line there.
    Tk3dValRow& p = *previous;
    const bool pFirst = i == 1;
    // An arc radius wins over a parabola value and clears it; the selected bit survives the new
    // cell flags.
    if (!IsUnset(p.arcRadius)) {
      p.parabola = kUnset;
      p.type = 8;
      p.flags = static_cast<uint16_t>((p.flags & kSelected) | 0x1d);
    } else if (!IsUnset(p.parabola)) {
      p.type = 9;
      p.flags = static_cast<uint16_t>((p.flags & kSelected) | 0x1e);
    } else {
      p.type = 7;
      p.flags = static_cast<uint16_t>((p.flags & kSelected) | (pFirst ? 0x1c : 0x1f));
    }
    if (p.type == 7) {
      const double dx = row.station - p.station;
      const double dz = row.elevation - p.elevation;
      const bool known = !IsUnset(row.station) && !IsUnset(p.station) && !IsUnset(row.elevation) && !IsUnset(p.elevation);
      // From station 100 to 200 and elevation 50 to 52 an empty slope becomes 0.02. An entered
      // 0.021 passes; 0.025 is off by 0.005 and is error 205. Distances up to 0.002 are caught
      // before the division.
      if (IsUnset(p.slope)) {
        if (known && dx > 0.002) p.slope = dz / dx;
      } else if (known && (dx <= 0.002 || std::fabs(dz / dx - p.slope) > 0.002)) {
        add(i - 1, 1, 205);
      }
    } else if (IsUnset(p.slope)) {
      // A curve takes the grade of the line before it.
      if (i - 1 > 0 && rows[i - 2].type == 7 && !IsUnset(rows[i - 2].slope))
        p.slope = rows[i - 2].slope;
      else
        add(i - 1, 1, 204);
    }
  }
  Tk3dValRow& last = rows[count - 1];
  // No segment starts at the last row, so curve values there are dropped with a warning and the
  // row becomes a line.
  if (!IsUnset(last.arcRadius) || !IsUnset(last.parabola)) add(count - 1, 0, 253);
  last.slope = kUnset;
  last.parabola = kUnset;
  last.arcRadius = kUnset;
  last.type = 7;
  last.flags = static_cast<uint16_t>((last.flags & kSelected) | 0x1f);
  for (int i = 0; i < count; ++i) WriteRecord(view.rows.NodeAt(i), rows[i]);
  if (error || !recorded) return 0;
  return warning && !allowWarnings ? 0 : 1;
}

int tk3d_ValFromModel(Tk3dLocals* locals, const TklModel* model) {
  if (!locals) return kPageNoState;
  Tk3dView& view = locals->views[kViewVal];
  view.rows.Clear();
  int32_t count = 0;
  if (!model || !Tkl_GetNumVertSegments(model, &count)) return kPageAccessorFailed;
  for (int32_t i = 0; i < count; ++i) {
    int32_t type = 0;
    Tk3dValRow row;
    double value = 0.0;
    bool read = Tkl_GetVertSegmentType(model, i, &type) != 0;
    if (read && type == 5) {
      read = Tkl_GetVertArcSegment(model, i, &row.station, &row.elevation, &row.slope, &value);
      row.arcRadius = value;
      row.type = 8;
    } else if (read && type == 6) {
      read = Tkl_GetVertParabolaSegment(model, i, &row.station, &row.elevation, &row.slope, &value);
      row.parabola = value;
      row.type = 9;
    } else if (read) {
      // A line brings no slope; it stays unset until validation works it out.
      read = Tkl_GetVertLineSegment(model, i, &row.station, &row.elevation);
      row.type = 7;
    }
    if (!read) return kPageAccessorFailed;
    row.flags = i == 0 ? 0x1c : 0x1f;
    view.rows.Append(1, sizeof row, &row);
  }
  // The trailing row, which validation and tk3d_ValToModel leave out. In an empty alignment it is
  // also the first row and gets that row's flags.
  Tk3dValRow blank;
  blank.flags = count == 0 ? 0x1c : 0x1f;
  view.rows.Append(0, sizeof blank, &blank);
  view.currentRow = 0;
  if (view.grid) view.grid->SetRowCount(view.rows.Count());
  return kPageOk;
}

int tk3d_ValToModel(Tk3dLocals* locals, TklModel* model) {
  if (!locals || !model) return kPageNoState;
  Tk3dView& view = locals->views[kViewVal];
  for (const RowList::Node* node = view.rows.Head(); node && node->next; node = node->next.get()) {
    Tk3dValRow row;
    if (!ReadRecord(node, row) || IsUnset(row.station)) break;
    bool inserted = true;
    if (row.type == 8)
      inserted = Tkl_InsertVArc(model, -1, row.station, row.elevation, row.slope, row.arcRadius);
    else if (row.type == 9)
      inserted = Tkl_InsertVParabola(model, -1, row.station, row.elevation, row.slope, row.parabola);
    else
      inserted = Tkl_InsertVLine(model, -1, row.station, row.elevation);
    if (!inserted) return kPageInsertRefused;
  }
  return kPageOk;
}

// Answers the record at the cursor and steps on, so a caller places the cursor first and calls
// until done is 1. When done, the cursor and the other outputs are left alone.
void tk3d_ValNextPoint(RowList& rows, int* done, double* station, double* elevation, double* slope,
                       double* arcRadius, double* parabolaLength) {
  Tk3dValRow row;
  if (!ReadCurrentRecord(rows, row) || IsUnset(row.station) || IsUnset(row.elevation)) {
    if (done) *done = 1;
    return;
  }
  if (done) *done = 0;
  if (station) *station = row.station;
  if (elevation) *elevation = row.elevation;
  if (slope) *slope = row.slope;
  if (arcRadius) *arcRadius = row.arcRadius;
  double length = kUnset;
  rows.Next();
  Tk3dValRow next;
  // At the tail Next leaves no cursor, so the length stays unset; a parabola at station 100
  // followed by a row at 160 gives 60.
  if (row.type == 9 && ReadCurrentRecord(rows, next) && !IsUnset(next.station)) length = next.station - row.station;
  if (parabolaLength) *parabolaLength = length;
}

}  // namespace trackel3d
