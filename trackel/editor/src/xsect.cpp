// The Typical cross-section page: validation, deleting whole templates and
// bringing them back, the template names, and the rows to and from the
// Trackel model.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "pages.h"
#include "platform/messages.h"

namespace trackel3d {

namespace {

// Handles templates as runs of rows: a row with a name, then its points up to the next name row.
// Reading from the model builds these runs, validation derives the row types again and fills in
// heights, and tk3d_XsectToModel writes offset, height and radius but no slope, so validation has
// to run first. Deleting a name row takes the whole run and records it with its own undo kind,
// which XsectPage::Undo uses to bring the run back in one step.
constexpr int kNameRow = 10;
constexpr int kPointRow = 11;
constexpr unsigned kNameEditable = 0x20;
// Set by the first pass of DeleteRows, and cleared before a row is copied to the undo list.
constexpr unsigned kMarked = 0x80;
// Tag of the undo record of a deleted name row; Undo stops at the next one, so two deleted
// templates return one at a time.
constexpr int kNameTag = 2;

std::vector<Tk3dXsectRow> DataRows(const RowList& list) { return DataRecords<Tk3dXsectRow>(list); }
void WriteBack(RowList& list, const std::vector<Tk3dXsectRow>& rows) { WriteRecords(list, rows); }

// The names of the name rows in order, a later duplicate (case ignored) empty.
std::vector<std::string> NamesOf(const std::vector<Tk3dXsectRow>& rows) {
  std::vector<std::string> names;
  for (const Tk3dXsectRow& row : rows) {
    std::string name = tk3d_Trimmed(row.name);
    if (name.empty()) continue;
    for (const std::string& earlier : names)
      if (tk3d_SameText(earlier, name)) {
        // The emptied name is still pushed, so positions match the name rows: A, B, a gives A, B
        // and an empty third entry.
        name.clear();
        break;
      }
    names.push_back(name.substr(0, 16));
  }
  return names;
}

}  // namespace

int tk3d_TemplateHasPcode(const Tk3dLocals& locals, const std::string& name, const std::string& pcode) {
  const RowList& list = locals.views[kViewXsect].rows;
  for (const RowList::Node* node = list.Head(); node; node = node->next.get()) {
    Tk3dXsectRow row;
    if (!ReadRecord(node, row) || tk3d_Trimmed(row.name).empty() || !tk3d_SameText(row.name, name)) continue;
    for (const RowList::Node* point = node->next.get(); point; point = point->next.get()) {
      Tk3dXsectRow p;
      // The next name row, with its empty Pcode, ends the template here, as does a point whose
      // Pcode has fewer than two characters.
      if (!ReadRecord(point, p) || tk3d_Trimmed(p.pcode).size() < 2) break;
      if (tk3d_SameText(p.pcode, pcode)) return 1;
    }
  }
  return 0;
}

int tk3d_XsectGatherNames(Tk3dLocals& locals) {
  try {
    locals.templateNames = NamesOf(DataRows(locals.views[kViewXsect].rows));
  } catch (const std::bad_alloc&) {
    locals.templateNames.clear();
    return 0;
  }
  return 1;
}

void XsectPage::GatherNames(Tk3dLocals& locals) const { tk3d_XsectGatherNames(locals); }

int tk3d_XsectValidate(Tk3dLocals& locals) {
  Tk3dView& view = locals.views[kViewXsect];
  bool recorded = true;
  bool error = false;
  auto add = [&](int row, int code) {
    recorded = tk3d_AddMessage(locals.messages, kViewXsect, row, 1, code) && recorded;
    error = true;
  };
  std::vector<Tk3dXsectRow> rows = DataRows(view.rows);
  const int count = static_cast<int>(rows.size());
  if (count < 2) {
    add(0, 308);
    return 0;
  }
  // The name cell alone decides what a row is. The types are stored at once because the later
  // checks and tk3d_XsectToModel go by them.
  for (Tk3dXsectRow& row : rows) row.type = static_cast<int16_t>(tk3d_Trimmed(row.name).empty() ? kPointRow : kNameRow);
  WriteBack(view.rows, rows);
  if (rows[0].type != kNameRow) add(0, 300);
  std::vector<std::string> seen;
  for (int i = 0; i < count; ++i) {
    if (rows[i].type != kNameRow) continue;
    int points = 0;
    while (i + 1 + points < count && rows[i + 1 + points].type == kPointRow) ++points;
    if (points == 0) add(i, 303);
    // One message for each point beyond 12: 14 points give two.
    for (int extra = points - 12; extra > 0; --extra) add(i, 302);
    const std::string name = tk3d_Trimmed(rows[i].name);
    for (const std::string& earlier : seen)
      if (tk3d_SameText(earlier, name)) {
        add(i, 301);
        break;
      }
    seen.push_back(name);
  }
  // Gathered before the error exit below, so the name list follows the page even when these checks
  // fail.
  tk3d_XsectGatherNames(locals);
  if (error || !recorded) return 0;
  for (int i = 0; i < count; ++i) {
    const Tk3dXsectRow& row = rows[i];
    if (row.type != kPointRow) continue;
    // A point needs its offset and at least a height or a slope. The height pass below relies on
    // this, hence the exit in between.
    if (IsUnset(row.offset) || (IsUnset(row.verticalOffset) && IsUnset(row.slope)))
      add(i, 304);
    else if (row.offset < 0)
      add(i, 306);
    else if (!IsUnset(row.slope) && row.radius != 0.0)
      add(i, 307);
  }
  if (error || !recorded) return 0;
  for (int i = 0; i < count; ++i) {
    Tk3dXsectRow& row = rows[i];
    if (row.type != kPointRow || IsUnset(row.slope)) continue;
    // The first point of a template is measured from offset 0 and height 0.
    double previousOffset = 0.0, previousHeight = 0.0;
    if (i > 0 && rows[i - 1].type == kPointRow) {
      previousOffset = rows[i - 1].offset;
      previousHeight = rows[i - 1].verticalOffset;
    }
    const double run = row.offset - previousOffset;
    // With height and slope both given they must agree within 0.002; a run below 0.002 is caught
    // first, ahead of the division by it.
    if (IsUnset(row.verticalOffset)) {
      // Works from top to bottom, since the height above may itself have been filled in here.
      // After offset 3 and height 0.06, offset 5 with slope 0.02 gives 2 * 0.02 + 0.06 = 0.10.
      row.verticalOffset = run * row.slope + previousHeight;
    } else if (run < 0.002 || std::fabs(row.slope - (row.verticalOffset - previousHeight) / run) > 0.002) {
      add(i, 305);
    }
  }
  WriteBack(view.rows, rows);
  return error || !recorded ? 0 : 1;
}

void XsectPage::DeleteRows(Tk3dView& view) const {
  // First pass: a taken row whose name cell takes an edit asks for its whole
  // template; the answer No or a placed template ends the command untouched.
  RowList& list = view.rows;
  const int count = list.Count();
  std::vector<Tk3dXsectRow> rows(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) ReadRecordAt(list, i, rows[i]);
  // Marks set so far are in the local rows, not in the list, so refusing deletes nothing and just
  // drops the selection.
  auto refuse = [&] {
    for (int i = 0; i < count; ++i) {
      Tk3dXsectRow row;
      if (!ReadRecordAt(list, i, row)) continue;
      row.flags = static_cast<uint16_t>(row.flags & ~(kSelected | kMarked));
      WriteRecord(list.NodeAt(i), row);
    }
    if (view.grid) view.grid->Redraw();
  };
  for (int i = 0; i < count; ++i) {
    Tk3dXsectRow& row = rows[i];
    const bool taken = (row.flags & kSelected) || i == view.currentRow;
    if (!taken || !(row.flags & kNameEditable) || (row.flags & kMarked)) continue;
    const auto answer = platform::Messages().Show(
        "The template name cannot be deleted without\ndeleting the entire typical cross-section.\nIs that your intention?",
        "Delete Cross-section", platform::MessageButtons::YesNo, platform::MessageIcon::Question);
    if (answer != platform::MessageResult::Yes) {
      refuse();
      return;
    }
    if (view.locals && tk3d_TemplateIsPlaced(*view.locals, tk3d_Trimmed(row.name))) {
      char text[128];
      std::snprintf(text, sizeof text, "Template %s is used along the roadway and cannot be deleted.", row.name);
      platform::Messages().Show(text, "Error Message", platform::MessageButtons::Ok, platform::MessageIcon::Error);
      refuse();
      return;
    }
    row.flags |= kMarked | kSelected;
    // Takes the points below up to the next name row and stops short of the trailing row.
    for (int p = i + 1; p < count - 1 && !(rows[p].flags & kNameEditable) && tk3d_Trimmed(rows[p].name).empty(); ++p)
      rows[p].flags |= kMarked | kSelected;
  }
  // The second pass reads the list, so the marks have to be stored first.
  for (int i = 0; i < count; ++i) WriteRecord(list.NodeAt(i), rows[i]);
  // Second pass, bottom-up: marked rows as parts of a deleted template.
  for (int index = count - 2; index >= 0; --index) {
    // Deleting from the bottom keeps the indexes still to come valid and records each row's
    // original position. A template's points are pushed before its name row.
    const RowList::Node* node = list.NodeAt(index);
    Tk3dXsectRow row;
    if (!ReadRecord(node, row)) continue;
    const bool marked = (row.flags & kMarked) != 0;
    if (!marked && !(row.flags & kSelected) && index != view.currentRow) continue;
    row.flags = static_cast<uint16_t>(row.flags & ~kMarked);
    if (marked)
      PushUndo(kUndoDeletedTemplate, (row.flags & kNameEditable) ? kNameTag : 1, index, -1, row, view.undo);
    else
      PushUndo(kUndoDeleted, node->tag, index, -1, row, view.undo);
    list.GoTo(index);
    list.Delete();
    Modified(view);
    if (view.grid) view.grid->SetRowCount(list.Count());
  }
  // When just the trailing row is left it becomes an empty row whose name cell takes an edit, so a
  // new template can be started.
  if (list.Count() == 1) {
    Tk3dXsectRow blank;
    blank.flags = static_cast<uint16_t>(kNameEditable);
    WriteRecord(list.Head(), blank);
  }
  if (view.grid) view.grid->Redraw();
}

int XsectPage::Undo(Tk3dView& view) const {
  if (view.undo.Count() == 0) return 0;
  if (!view.undo.HasCursor()) view.undo.Next();
  int tag = 0, size = 0;
  const void* data = nullptr;
  view.undo.GetCurrent(&tag, &size, &data);
  UndoRecord<Tk3dXsectRow> record;
  if (!data || size != static_cast<int>(sizeof record)) return GridPage::Undo(view);
  std::memcpy(&record, data, sizeof record);
  if (record.kind != kUndoDeletedTemplate) return GridPage::Undo(view);
  // A deleted template comes back whole: its name row, then its points,
  // each re-inserted at its row.
  for (bool first = true;; first = false) {
    if (!first) {
      if (view.undo.Count() == 0) break;
      if (!view.undo.HasCursor()) view.undo.Next();
      view.undo.GetCurrent(&tag, &size, &data);
      if (!data || size != static_cast<int>(sizeof record)) break;
      std::memcpy(&record, data, sizeof record);
      // A further name row or another kind of record is a separate step and stays in the list for
      // the next Undo.
      if (record.kind != kUndoDeletedTemplate || record.tag == kNameTag) break;
    }
    // Past the end GoTo would leave no cursor and Insert would refuse, so the row is appended.
    if (record.row >= view.rows.Count()) {
      view.rows.Append(1, sizeof record.copy, &record.copy);
    } else {
      view.rows.GoTo(record.row);
      view.rows.Insert(1, sizeof record.copy, &record.copy);
    }
    // Delete moves the undo cursor to the next record, which the next turn reads.
    view.undo.Delete();
  }
  if (view.locals) view.locals->modified = 1;
  if (view.grid) view.grid->Redraw();
  return 1;
}

int tk3d_XsectFromModel(Tk3dLocals* locals, const TklModel* model) {
  if (!locals) return kPageNoState;
  Tk3dView& view = locals->views[kViewXsect];
  view.rows.Clear();
  int32_t templates = 0;
  if (!model || !Tkl_GetNumXsTemplates(model, &templates)) return kPageAccessorFailed;
  for (int32_t t = 0; t < templates; ++t) {
    char name[TKL_TEXT_SIZE] = {};
    int32_t points = 0;
    if (!Tkl_GetNumXsTemplHdr(model, t, name, &points)) return kPageAccessorFailed;
    Tk3dXsectRow header;
    // Name and Pcodes as the file held them; validation compares them trimmed.
    tk3d_CopyText(header.name, name);
    header.type = kNameRow;
    // This bit is how DeleteRows tells a name row; point rows get 0x1f, which lacks it.
    header.flags = static_cast<uint16_t>(kNameEditable);
    view.rows.Append(1, sizeof header, &header);
    for (int32_t p = 0; p < points; ++p) {
      char pcode[TKL_TEXT_SIZE] = {};
      Tk3dXsectRow point;
      // The slope is not read and stays unset, so validation leaves these heights as they are.
      if (!Tkl_GetXsTemplPt(model, t, p, pcode, &point.offset, &point.verticalOffset, &point.radius))
        return kPageAccessorFailed;
      tk3d_CopyText(point.pcode, pcode);
      point.type = kPointRow;
      point.flags = 0x1f;
      view.rows.Append(1, sizeof point, &point);
    }
  }
  tk3d_EndRead<Tk3dXsectRow>(view);
  return kPageOk;
}

int tk3d_XsectToModel(Tk3dLocals* locals, TklModel* model) {
  if (!locals || !model) return kPageNoState;
  // Rows go out in page order, a name row ahead of its points. Inserts made before a refusal are
  // not taken back here.
  for (const Tk3dXsectRow& row : DataRows(locals->views[kViewXsect].rows)) {
    bool inserted = true;
    if (row.type == kNameRow)
      inserted = Tkl_InsertTDef(model, -1, row.name);
    else if (row.type == kPointRow)
      inserted = Tkl_InsertTPoint(model, -1, -1, row.pcode, row.offset, row.verticalOffset, row.radius);
    if (!inserted) return kPageInsertRefused;
  }
  return kPageOk;
}

}  // namespace trackel3d
