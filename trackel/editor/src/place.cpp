// The Template placement and cross-slope change pages: Copy between the
// sides, validation, the rows to and from the Trackel model, and the lookups
// of the Main and cross-section pages.

#include <string>
#include <vector>

#include "pages.h"

namespace trackel3d {

namespace {

// Keeps two station-ordered tables, placements and slopes, each with a right and a left view whose
// list ends in a trailing row that is not data. The overloads here let one template sort or copy
// either row type. Rows come in through the FromModel functions, are edited or copied across, and
// go out through the ToModel functions with side 0 for the right view and side 1 for the left.
// Validation has to come before the way out: it sorts the rows and refuses a missing station, at
// which the ToModel loops stop.
double StationOf(const Tk3dPlaceRow& row) { return row.startStation; }
double StationOf(const Tk3dSlopeRow& row) { return row.station; }

template <class R>
std::vector<R> DataRows(const RowList& list) {
  return DataRecords<R>(list);
}
template <class R>
void WriteBack(RowList& list, const std::vector<R>& rows) {
  WriteRecords(list, rows);
}

// Sorts by station: a row below the one before it moves in front of it and
// the walk starts again; rows without station count as in order.
template <class R>
void SortByStation(RowList& list) {
  // 30, 10, 20 becomes 10, 30, 20, the walk starts again, and 10, 20, 30 results. The strict
  // comparison leaves rows of equal station in their order. A row without station acts as a
  // barrier: 30, unset, 10 stays as it is, so both validations reject unset stations before they
  // sort.
  std::vector<R> rows = DataRows<R>(list);
  for (std::size_t i = 1; i < rows.size();) {
    const double at = StationOf(rows[i]), before = StationOf(rows[i - 1]);
    if (!IsUnset(at) && !IsUnset(before) && at < before) {
      std::swap(rows[i], rows[i - 1]);
      i = 1;
    } else {
      ++i;
    }
  }
  WriteBack(list, rows);
}

bool OutsideHal(const Tk3dLocals& locals, double station) {
  return station < locals.halLowStation || station > locals.halHighStation;
}

template <class R>
void CopyRows(Tk3dLocals& locals) {
  if (!locals.current || !locals.second) return;
  Tk3dView& source = locals.current->activeSide == 1 ? *locals.current : *locals.second;
  Tk3dView& destination = &source == locals.current ? *locals.second : *locals.current;
  // Starts above the trailing row and runs upwards. Two source rows with the same station keep
  // their order this way: the lower is inserted first and the upper then lands in front of it.
  for (int index = source.rows.Count() - 2; index >= 0; --index) {
    R row;
    if (!ReadRecordAt(source.rows, index, row)) continue;
    if (!(row.flags & kSelected) && index != source.currentRow) continue;
    // Without a row of equal or higher station the copy goes in just before the trailing row.
    // Between stations 10 and 30 a new 20 gets index 1; a new 30 goes in front of the existing 30.
    int at = destination.rows.Count() - 1;
    for (int d = 0; d < destination.rows.Count() - 1; ++d) {
      R there;
      if (ReadRecordAt(destination.rows, d, there) && !(StationOf(there) < StationOf(row))) {
        at = d;
        break;
      }
    }
    // Insert works at the cursor, so the cursor has to be placed first. On an empty destination
    // list GoTo finds nothing and the row is skipped.
    if (!destination.rows.GoTo(at)) continue;
    GridPage<R>::PushUndo(kUndoInserted, 1, at, -1, row, destination.undo);
    locals.modified = 1;
    destination.rows.Insert(1, sizeof row, &row);
  }
  if (destination.grid) {
    destination.grid->SetRowCount(destination.rows.Count());
    destination.grid->Redraw();
  }
}

}  // namespace

void tk3d_PlaceCopy(Tk3dLocals& locals) { CopyRows<Tk3dPlaceRow>(locals); }
void tk3d_SlopeCopy(Tk3dLocals& locals) { CopyRows<Tk3dSlopeRow>(locals); }

int tk3d_PlaceValidate(Tk3dLocals& locals, int allowWarnings) {
  bool recorded = true;
  bool error = false;
  bool warning = false;
  auto add = [&](int view, int row, int severity, int code) {
    // The call stands before recorded, so later messages are still attempted after one has failed;
    // a single failure makes the validation answer 0.
    recorded = tk3d_AddMessage(locals.messages, view, row, severity, code) && recorded;
    (severity == 1 ? error : warning) = true;
  };
  for (int view : {kViewPlaceLeft, kViewPlaceRight}) {
    const std::vector<Tk3dPlaceRow> rows = DataRows<Tk3dPlaceRow>(locals.views[view].rows);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      std::string name = rows[i].templateName;
      if (IsUnset(rows[i].startStation) || tk3d_Trim(name) == 0) add(view, static_cast<int>(i), 1, 400);
    }
  }
  if (error || !recorded) return 0;
  // Sorting waits until the rows have their stations, and the overlap test below needs it because
  // it compares neighbours. Row numbers in the later messages are those of the sorted list.
  for (int view : {kViewPlaceLeft, kViewPlaceRight}) SortByStation<Tk3dPlaceRow>(locals.views[view].rows);
  for (int view : {kViewPlaceRight, kViewPlaceLeft}) {
    RowList& list = locals.views[view].rows;
    std::vector<Tk3dPlaceRow> rows = DataRows<Tk3dPlaceRow>(list);
    for (std::size_t i = 1; i < rows.size(); ++i) {
      Tk3dPlaceRow& previous = rows[i - 1];
      // With a first row from 0 to 120 and a second starting at 100, 100 < 120 raises warning 451
      // on the second row and the first loses its end station. An end equal to the next start
      // passes.
      if (!IsUnset(previous.endStation) && rows[i].startStation < previous.endStation) {
        add(view, static_cast<int>(i), 0, 451);
        previous.endStation = kUnset;
      }
    }
    // Written back whatever the result, so a repeat run no longer finds that overlap.
    WriteBack(list, rows);
  }
  for (int view : {kViewPlaceRight, kViewPlaceLeft}) {
    RowList& list = locals.views[view].rows;
    std::vector<Tk3dPlaceRow> rows = DataRows<Tk3dPlaceRow>(list);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      Tk3dPlaceRow& row = rows[i];
      if (OutsideHal(locals, row.startStation) || (!IsUnset(row.endStation) && OutsideHal(locals, row.endStation))) {
        add(view, static_cast<int>(i), 1, 401);
        row.endStation = kUnset;
      }
    }
    WriteBack(list, rows);
  }
  if (error || !recorded) return 0;
  return warning && !allowWarnings ? 0 : 1;
}

int tk3d_SlopeValidate(Tk3dLocals& locals) {
  bool recorded = true;
  bool error = false;
  auto add = [&](int view, int row, int code) {
    recorded = tk3d_AddMessage(locals.messages, view, row, 1, code) && recorded;
    error = true;
  };
  for (int view : {kViewSlopeRight, kViewSlopeLeft}) {
    RowList& list = locals.views[view].rows;
    std::vector<Tk3dSlopeRow> rows = DataRows<Tk3dSlopeRow>(list);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      Tk3dSlopeRow& row = rows[i];
      // The zero default is for the offset alone: a missing station or slope is error 500, and
      // such a row's offset is not filled.
      if (IsUnset(row.station) || IsUnset(row.slope))
        add(view, static_cast<int>(i), 500);
      else if (IsUnset(row.offset))
        row.offset = 0.0;
    }
    WriteBack(list, rows);
  }
  if (error || !recorded) return 0;
  for (int view : {kViewSlopeRight, kViewSlopeLeft}) SortByStation<Tk3dSlopeRow>(locals.views[view].rows);
  for (int view : {kViewSlopeRight, kViewSlopeLeft}) {
    const std::vector<Tk3dSlopeRow> rows = DataRows<Tk3dSlopeRow>(locals.views[view].rows);
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (OutsideHal(locals, rows[i].station)) add(view, static_cast<int>(i), 502);
  }
  return error || !recorded ? 0 : 1;
}

int tk3d_PlaceFromModel(Tk3dLocals* locals, const TklModel* model) {
  if (!locals) return kPageNoState;
  Tk3dView* views[2] = {&locals->views[kViewPlaceRight], &locals->views[kViewPlaceLeft]};
  // Cleared before the model is looked at, so a missing model leaves both views empty, and a
  // failure further on leaves the rows read so far.
  for (Tk3dView* view : views) view->rows.Clear();
  for (int side = 0; side < 2; ++side) {
    Tk3dView& view = *views[side];
    int32_t count = 0;
    if (!model || !Tkl_GetNumXsPlacements(model, side, &count)) return kPageAccessorFailed;
    for (int32_t i = 0; i < count; ++i) {
      Tk3dPlaceRow row;
      int32_t kind = 0;
      char name[TKL_TEXT_SIZE] = {};
      if (!Tkl_GetXsPlacement(model, side, i, &row.startStation, &row.endStation, &kind, name))
        return kPageAccessorFailed;
      // Kind 1 is stored without an end station, whatever the accessor gave.
      if (kind == 1) row.endStation = kUnset;
      tk3d_CopyText(row.templateName, name);
      view.rows.Append(1, sizeof row, &row);
    }
    tk3d_EndRead<Tk3dPlaceRow>(view);
  }
  return kPageOk;
}

int tk3d_PlaceToModel(Tk3dLocals* locals, TklModel* model) {
  if (!locals || !model) return kPageNoState;
  const int views[2] = {kViewPlaceRight, kViewPlaceLeft};
  for (int side = 0; side < 2; ++side) {
    for (const Tk3dPlaceRow& row : DataRows<Tk3dPlaceRow>(locals->views[views[side]].rows)) {
      if (row.type != 12) continue;
      // Ends this side at the first row without station; the next side still gets its turn. Rows
      // inserted before a refusal are not taken back here.
      if (IsUnset(row.startStation)) break;
      if (!Tkl_InsertPlace(model, -1, side, row.startStation, row.templateName, row.endStation))
        return kPageInsertRefused;
    }
  }
  return kPageOk;
}

int tk3d_SlopeFromModel(Tk3dLocals* locals, const TklModel* model) {
  if (!locals) return kPageNoState;
  Tk3dView* views[2] = {&locals->views[kViewSlopeRight], &locals->views[kViewSlopeLeft]};
  for (Tk3dView* view : views) view->rows.Clear();
  for (int side = 0; side < 2; ++side) {
    Tk3dView& view = *views[side];
    int32_t count = 0;
    if (!model || !Tkl_GetNumXsSlopes(model, side, &count)) return kPageAccessorFailed;
    for (int32_t i = 0; i < count; ++i) {
      Tk3dSlopeRow row;
      if (!Tkl_GetXsSlope(model, side, i, &row.station, &row.slope, &row.offset)) return kPageAccessorFailed;
      view.rows.Append(1, sizeof row, &row);
    }
    tk3d_EndRead<Tk3dSlopeRow>(view);
  }
  return kPageOk;
}

int tk3d_SlopeToModel(Tk3dLocals* locals, TklModel* model) {
  if (!locals || !model) return kPageNoState;
  const int views[2] = {kViewSlopeRight, kViewSlopeLeft};
  for (int side = 0; side < 2; ++side) {
    for (const Tk3dSlopeRow& row : DataRows<Tk3dSlopeRow>(locals->views[views[side]].rows)) {
      if (row.type != 13) continue;
      if (IsUnset(row.station)) break;
      if (!Tkl_InsertOffset(model, -1, side, row.station, row.offset, row.slope)) return kPageInsertRefused;
    }
  }
  return kPageOk;
}

void tk3d_TemplatesAtStation(const Tk3dLocals& locals, double station, std::string& left, std::string& right) {
  auto at = [&](int view) {
    std::string name;
    // Later matches overwrite earlier ones, so on sorted rows the last start at or before the
    // station wins; end stations are not looked at. With starts 0 and 100, station 99.9999 already
    // takes the second row, as 100 - 0.0002 = 99.9998. Before the first start the name stays
    // empty.
    for (const Tk3dPlaceRow& row : DataRows<Tk3dPlaceRow>(locals.views[view].rows))
      if (!IsUnset(row.startStation) && row.startStation - 0.0002 <= station) name = row.templateName;
    return name;
  };
  left = at(kViewPlaceLeft);
  right = at(kViewPlaceRight);
}

// Looks on both sides; XsectPage::DeleteRows asks this before it lets a whole template go.
int tk3d_TemplateIsPlaced(const Tk3dLocals& locals, const std::string& name) {
  for (int view : {kViewPlaceRight, kViewPlaceLeft})
    for (const Tk3dPlaceRow& row : DataRows<Tk3dPlaceRow>(locals.views[view].rows))
      if (tk3d_SameText(row.templateName, name)) return 1;
  return 0;
}

}  // namespace trackel3d
