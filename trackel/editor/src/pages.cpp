// The editor's pages: the cells of each page and the views' set-up.

#include "pages.h"

#include <cmath>
#include <cstdio>

namespace trackel3d {

namespace {

// Either spiral field counts, whichever one the current mode displays, so the type worked out in
// HalPage::StoreCell does not depend on spiralMode.
bool HasSpiral(const Tk3dHalRow& row) { return !IsUnset(row.aParameter) || !IsUnset(row.spiralLength); }
bool HasRadius(const Tk3dHalRow& row) { return !IsUnset(row.radius); }

// A cell's number: none for an empty text or one that begins with "*".
double CellNumber(std::string_view text) {
  // The empty test has to come first, because front() on an empty view is undefined.
  if (text.empty() || text.front() == '*') return kUnset;
  return LeadingNumber(text);
}

// An unset value becomes an empty text, which CellNumber reads back as kUnset, so a blank number
// cell survives being shown and stored again.
std::string NumberText(double value, int decimals) { return IsUnset(value) ? std::string() : FormatFixed(value, decimals); }

// One shared object serves each page, and tk3d_InitView keeps a pointer to it in the view. Both
// sides of a split page use the same object, so anything that belongs to one side has to live in
// its view, not in the page.
const HalPage kHalPage;
const LayerPage kMainPage;
const ValPage kValPage;
const XsectPage kXsectPage;
const PlacePage kPlacePage;
const SlopePage kSlopePage;

// The view's own pointer wins. Without it view.locals is dereferenced untested, so at least one of
// the two must be set; tk3d_InitViews sets both.
const TklDecimals& DecimalsOf(const Tk3dView& view) { return view.decimals ? *view.decimals : view.locals->decimals; }

// Looks at the point cells only, not at the name. A missing radius is 0.0 in these rows, not
// kUnset as for the other numbers.
bool XsectRowEmpty(const Tk3dXsectRow& row) {
  return row.pcode[0] == '\0' && IsUnset(row.offset) && IsUnset(row.verticalOffset) && IsUnset(row.slope) &&
         row.radius == 0.0;
}

}  // namespace

std::string HalPage::CellText(const Tk3dView& view, const Tk3dHalRow& row, int column) const {
  const TklDecimals& d = view.decimals ? *view.decimals : view.locals->decimals;
  // With no locals the mode counts as 1, the same choice that StoreCell makes.
  const int spiralMode = view.locals ? view.locals->spiralMode : 1;
  switch (column) {
    case 0: return NumberText(row.station, d.stationDecimals);
    case 1: return NumberText(row.northing, d.northingDecimals);
    case 2: return NumberText(row.easting, d.eastingDecimals);
    case 3: return NumberText(row.radius, d.radiusDecimals);
    // Only one spiral field is displayed at a time. A row that has just a spiralLength therefore
    // shows a blank cell in mode 1, although HasSpiral is true for it.
    case 4: return NumberText(spiralMode == 1 ? row.aParameter : row.spiralLength, d.spiralDecimals);
    default: return {};
  }
}

void HalPage::StoreCell(const Tk3dView& view, Tk3dHalRow& row, int column, std::string_view text) const {
  const double value = CellNumber(text);
  switch (column) {
    case 0: row.station = value; break;
    case 1: row.northing = value; break;
    case 2: row.easting = value; break;
    case 3:
      // A radius too small to draw is none; the type follows what is stored.
      row.radius = IsUnset(value) || std::fabs(value) < 0.02 ? kUnset : value;
      // Type is 0 for neither, 1 for a radius, 2 for a spiral and 3 for both. With a spiral
      // present, typing 0.01 stores no radius and gives 2, while -300 keeps its sign and gives 3.
      // This must run after the radius is stored, since HasRadius reads the row.
      row.type = static_cast<int16_t>(HasRadius(row) ? (HasSpiral(row) ? 3 : 1) : (HasSpiral(row) ? 2 : 0));
      break;
    case 4:
      // Blanking the cell drops both spiral fields, not just the displayed one. Otherwise the
      // hidden one would keep HasSpiral true, and the next radius edit would bring back type 2 or
      // 3.
      if (IsUnset(value)) {
        row.aParameter = kUnset;
        row.spiralLength = kUnset;
        row.type = static_cast<int16_t>(HasRadius(row) ? 1 : 0);
      } else {
        if (!view.locals || view.locals->spiralMode == 1)
          row.aParameter = value;
        else
          row.spiralLength = value;
        // A spiral value has just been stored, so only the radius is left to decide between 3 and
        // 2.
        row.type = static_cast<int16_t>(HasRadius(row) ? 3 : 2);
      }
      break;
    default: break;
  }
  // Keeps the selection bit, sets the five low bits that AllColumns returns and drops any other
  // bit.
  row.flags = static_cast<uint16_t>((row.flags & kSelected) | 0x1f);
}

std::string HalPage::Heading(int column, int mode) const {
  static const char* const kTitles[] = {"Station", "Northing", "Easting", "Radius"};
  if (column >= 0 && column < 4) return kTitles[column];
  if (column == 4) return mode == 1 ? "A-parameter" : "Spiral length";
  return {};
}

// Only the flags change here; the row's numbers stay, whether or not an undo caused the move.
void HalPage::PushedDownFromFirst(Tk3dHalRow& row, bool byUndo) const {
  (void)byUndo;
  row.flags = 0x1f;
}

std::string ValPage::CellText(const Tk3dView& view, const Tk3dValRow& row, int column) const {
  const TklDecimals& d = view.decimals ? *view.decimals : view.locals->decimals;
  const int mode = view.locals ? view.locals->verticalCurveMode : 1;
  switch (column) {
    case 0: return NumberText(row.station, d.stationDecimals);
    case 1: return NumberText(row.elevation, d.elevationDecimals);
    case 2: return IsUnset(row.slope) ? std::string() : tk3d_FormatSlope(row.slope, d.slopeDecimals, false);
    case 3:
      // The coefficient gets three times the spiral decimals because it can be very small: with
      // spiralDecimals at 3 it has 9, so 0.000125 keeps digits that 3 decimals would lose. Outside
      // mode 1 the stored value is converted to a radius for display.
      return mode == 1 ? NumberText(row.parabola, 3 * d.spiralDecimals)
                       : NumberText(tk3d_ParabolaConvert(row.parabola), d.spiralDecimals);
    case 4: return NumberText(row.arcRadius, d.radiusDecimals);
    default: return {};
  }
}

void ValPage::StoreCell(const Tk3dView& view, Tk3dValRow& row, int column, std::string_view text) const {
  // Slope text has its own parser. A blank or "*" slope goes to CellNumber instead, which turns it
  // into kUnset.
  const double value = column == 2 && !text.empty() && text.front() != '*' ? tk3d_ParseSlope(text) : CellNumber(text);
  switch (column) {
    case 0: row.station = value; break;
    case 1: row.elevation = value; break;
    case 2: row.slope = value; break;
    case 3:
      // Mode 1 stores the number as typed, while a radius is converted first so that the row holds
      // a coefficient. CellText uses the same function the other way, so tk3d_ParabolaConvert has
      // to remain its own inverse. An unset value must skip the conversion to stay recognisable as
      // unset.
      row.parabola = IsUnset(value) || (view.locals && view.locals->verticalCurveMode == 1) ? value
                                                                                           : tk3d_ParabolaConvert(value);
      // Bit 0x01 is set while there is no parabola and cleared by a value; the arc radius works on
      // 0x02 instead. The bits do not follow the column numbers.
      if (IsUnset(row.parabola))
        row.flags |= 0x01;
      else
        row.flags &= static_cast<uint16_t>(~0x01u);
      break;
    case 4:
      if (IsUnset(value)) {
        row.arcRadius = kUnset;
        row.flags |= 0x02;
      } else if (std::fabs(value) < 0.02) {
        row.arcRadius = kUnset;
      } else {
        row.arcRadius = value;
        row.flags &= static_cast<uint16_t>(~0x02u);
      }
      break;
    default: break;
  }
}

std::string ValPage::Heading(int column, int mode) const {
  switch (column) {
    case 0: return "Station";
    case 1: return "Elevation";
    case 2: return "Slope";
    case 3: return mode == 1 ? "Parabola coeff." : "Parabola radius";
    case 4: return "Arc Radius";
    default: return {};
  }
}

void ValPage::PushedDownFromFirst(Tk3dValRow& row, bool byUndo) const {
  // A first row is reset or cleared to 0x1c, without the two curve bits. Once it is no longer
  // first it gets them back, so 0x1c becomes 0x1f, with the selection kept.
  row.flags = static_cast<uint16_t>((row.flags & kSelected) | 0x1f);
  // Both curve bits are now set, the state StoreCell gives blank curve cells, so the curve values
  // are blanked to match. An undo leaves the values in the row alone.
  if (!byUndo) {
    row.parabola = kUnset;
    row.arcRadius = kUnset;
  }
}

// ---- Main page cells.

std::string LayerPage::CellText(const Tk3dView& view, const Tk3dLayerRow& row, int column) const {
  const TklDecimals& d = DecimalsOf(view);
  switch (column) {
    case 0: return NumberText(row.station, d.stationDecimals);
    case 1: return row.pcode;
    case 2: return row.layerId;
    case 3: return row.information;
    case 4: return NumberText(row.thickness, d.thicknessDecimals);
    default: return {};
  }
}

void LayerPage::StoreCell(const Tk3dView& view, Tk3dLayerRow& row, int column, std::string_view text) const {
  (void)view;
  // A leading "*" means "no number" only in the station and thickness columns; the three text
  // columns store it like any other character.
  switch (column) {
    case 0: row.station = CellNumber(text); break;
    case 1: tk3d_CopyText(row.pcode, text); break;
    case 2: tk3d_CopyText(row.layerId, text); break;
    case 3: tk3d_CopyText(row.information, text); break;
    case 4: row.thickness = CellNumber(text); break;
    default: break;
  }
}

std::string LayerPage::Heading(int column, int mode) const {
  (void)mode;
  static const char* const kTitles[] = {"Station", "Pcode", "Layer", "Information", "Thickness"};
  // The range test guards the array; any other column gets an empty heading.
  return column >= 0 && column < 5 ? kTitles[column] : "";
}

// ---- Typical cross-section cells.

std::string XsectPage::CellText(const Tk3dView& view, const Tk3dXsectRow& row, int column) const {
  const TklDecimals& d = DecimalsOf(view);
  char text[40];
  switch (column) {
    // Right-aligns by padding to 16 characters, so an empty name comes out as 16 spaces and not as
    // an empty text. Longer names are not cut at 16, only at the 39 characters the buffer can
    // hold.
    case 0: std::snprintf(text, sizeof text, "%16s", row.name); return text;
    case 1: std::snprintf(text, sizeof text, "%16s", row.pcode); return text;
    case 2: return NumberText(row.offset, d.radiusDecimals);
    case 3: return NumberText(row.verticalOffset, d.radiusDecimals);
    case 4:
      return IsUnset(row.slope) ? std::string()
                                : tk3d_FormatSlope(row.slope, d.slopeDecimals, !view.locals || view.locals->crossSlopeMode == 1);
    // Here 0.0 stands for no radius, matching what StoreCell writes for a blank cell.
    case 5: return row.radius == 0.0 ? std::string() : FormatFixed(row.radius, d.radiusDecimals);
    default: return {};
  }
}

void XsectPage::StoreCell(const Tk3dView& view, Tk3dXsectRow& row, int column, std::string_view text) const {
  (void)view;
  // Taken before the flags are rewritten, so that the selection survives in each branch below.
  const uint16_t selected = row.flags & kSelected;
  // The name decides the kind of row: a name makes it type 10 with only bit 0x20, and removing the
  // name makes it type 11 with all six bits. The other cells keep their contents.
  if (column == 0) {
    tk3d_CopyText(row.name, text);
    row.flags = static_cast<uint16_t>(selected | (text.empty() ? 0x3f : 0x20));
    row.type = static_cast<int16_t>(text.empty() ? 11 : 10);
    return;
  }
  // A Pcode may begin with "*", so in column 1 only an empty text counts as blank.
  const bool empty = text.empty() || (column != 1 && text.front() == '*');
  switch (column) {
    case 1: tk3d_CopyText(row.pcode, text); break;
    case 2: row.offset = CellNumber(text); break;
    case 3: row.verticalOffset = CellNumber(text); break;
    case 4: row.slope = empty ? kUnset : tk3d_ParseSlope(text); break;
    case 5: row.radius = empty ? 0.0 : LeadingNumber(text); break;
    // Returns instead of breaking, so that an unknown column leaves the type and flags untouched.
    default: return;
  }
  if (row.name[0] == '\0') row.type = 11;
  // A filled point cell drops the name bit 0x20. Blanking a cell restores 0x3f only when the whole
  // row is blank: with an offset and a slope, clearing the offset leaves 0x1f, and clearing the
  // slope too gives 0x3f.
  if (!empty)
    row.flags = static_cast<uint16_t>(selected | 0x1f);
  else if (XsectRowEmpty(row))
    row.flags = static_cast<uint16_t>(selected | 0x3f);
}

std::string XsectPage::Heading(int column, int mode) const {
  (void)mode;
  static const char* const kTitles[] = {"Name", "Pcode", "Horz. offset", "Vert. offset", "Slope", "Radius"};
  return column >= 0 && column < 6 ? kTitles[column] : "";
}

// ---- Split pages.

bool tk3d_HasFocus(const Tk3dView& view) {
  // Side 1 is left and side 0 is right. The answer means something only for the four split views.
  const bool left = view.index == kViewPlaceLeft || view.index == kViewSlopeLeft;
  return left ? view.activeSide == 1 : view.activeSide == 0;
}

template <class R>
CellDrawing SplitPage<R>::DrawCell(const Tk3dView& view, int row, int column) const {
  CellDrawing cell = GridPage<R>::DrawCell(view, row, column);
  // The base class draws the cell first; only its colours are replaced on the side without the
  // focus.
  if (!tk3d_HasFocus(view)) cell.colours = {SysColour::Highlight, SysColour::Window, false};
  return cell;
}

// DrawCell is defined in this source file, so other sources can link to it only through these
// instantiations. A split page with a new row type needs its own line.
template class SplitPage<Tk3dPlaceRow>;
template class SplitPage<Tk3dSlopeRow>;

std::string PlacePage::CellText(const Tk3dView& view, const Tk3dPlaceRow& row, int column) const {
  const TklDecimals& d = DecimalsOf(view);
  char text[40];
  switch (column) {
    case 0: return NumberText(row.startStation, d.stationDecimals);
    // Left-aligned and padded to 16, so an empty template name gives spaces, not an empty text.
    case 1: std::snprintf(text, sizeof text, "%-16s", row.templateName); return text;
    case 2: return NumberText(row.endStation, d.stationDecimals);
    default: return {};
  }
}

void PlacePage::StoreCell(const Tk3dView& view, Tk3dPlaceRow& row, int column, std::string_view text) const {
  (void)view;
  switch (column) {
    case 0: row.startStation = CellNumber(text); break;
    case 1: tk3d_CopyText(row.templateName, text); break;
    case 2: row.endStation = CellNumber(text); break;
    default: break;
  }
}

std::string PlacePage::Heading(int column, int mode) const {
  switch (column) {
    case 0: return "Start station";
    case 1: return mode == 1 ? "Lt. template name" : "Rt. template name";
    case 2: return "End station";
    default: return {};
  }
}

std::string SlopePage::CellText(const Tk3dView& view, const Tk3dSlopeRow& row, int column) const {
  const TklDecimals& d = DecimalsOf(view);
  // StoreCell makes the same test; the two must agree, or a slope would change by a factor of 100
  // when shown and stored again.
  const bool percent = view.locals && view.locals->crossSlopeMode == 0;
  switch (column) {
    case 0: return NumberText(row.station, d.stationDecimals);
    case 1: return NumberText(row.offset, d.radiusDecimals);
    // The row holds a ratio: 0.025 is shown as 2.5 in percent mode and as 0.025 otherwise.
    case 2: return IsUnset(row.slope) ? std::string() : FormatFixed(percent ? row.slope * 100.0 : row.slope, d.slopeDecimals);
    default: return {};
  }
}

void SlopePage::StoreCell(const Tk3dView& view, Tk3dSlopeRow& row, int column, std::string_view text) const {
  const bool percent = view.locals && view.locals->crossSlopeMode == 0;
  const double value = CellNumber(text);
  switch (column) {
    case 0: row.station = value; break;
    // A blank offset or slope is stored as zero and so shows as a number afterwards; only the
    // station can stay unset.
    case 1: row.offset = IsUnset(value) ? 0.0 : value; break;
    // In percent mode a typed 2.5 is stored as 0.025.
    case 2: row.slope = IsUnset(value) ? 0.0 : (percent ? value * 0.01 : value); break;
    default: break;
  }
}

std::string SlopePage::Heading(int column, int mode) const {
  switch (column) {
    case 0: return "Station";
    case 1: return "Offset";
    case 2: return mode == 0 ? "Cross-slope (%)" : "Cross-slope";
    default: return {};
  }
}

const Page& tk3d_PageAt(int page) {
  switch (page) {
    case kPageMain: return kMainPage;
    case kPageHal: return kHalPage;
    case kPageVal: return kValPage;
    case kPageXsect: return kXsectPage;
    case kPagePlace: return kPlacePage;
    // Also catches any index outside the known pages, so the caller gets a valid page in every
    // case.
    default: return kSlopePage;
  }
}

const Page& tk3d_PageForView(int view) {
  // Up to the cross-section view, view and page numbers are the same. After that two views share a
  // page: 4 and 5 give placement, 6 and 7 cross-slope change.
  if (view <= kViewXsect) return tk3d_PageAt(view);
  return tk3d_PageAt(view <= kViewPlaceLeft ? kPagePlace : kPageSlope);
}

// Sets the document's settings only; the views are left to tk3d_InitViews.
void tk3d_FillDefaults(Tk3dLocals& locals) {
  tk3d_ClearMessages(locals.messages);
  locals.trackelName.clear();
  locals.path = "noname.tkl";
  locals.fileName = "noname.tkl";
  locals.findStation = kUnset;
  locals.spiralMode = 1;
  locals.verticalCurveMode = 1;
  locals.crossSlopeMode = 1;
  locals.stationInterval = 25.0;
  locals.useStationInterval = 0;
  locals.undoBufferSize = 25;
  locals.modified = 0;
  // The values are matched to the members by position, so a member added to or moved within
  // TklDecimals shifts the ones after it.
  locals.decimals = {7, 3, 3, 3, 4, 3, 4, 3, 3, 4};
}

// Does not set view.decimals; until that is done, DecimalsOf falls back on the locals given here.
void tk3d_InitView(Tk3dLocals& locals, Tk3dView& view, int index) {
  view.index = index;
  view.page = &tk3d_PageForView(index);
  view.locals = &locals;
}

void tk3d_InitViews(Tk3dLocals& locals, const std::array<GridPort*, kViewCount>& grids) {
  for (int i = 0; i < kViewCount; ++i) {
    Tk3dView& view = locals.views[i];
    // Makes the view being set up the current one while its page's Reset runs.
    locals.current = &view;
    view.rows.Init();
    view.undo.Init();
    // Has to come before Reset and Columns, which are called through the page pointer set here.
    tk3d_InitView(locals, view, i);
    // Points into locals, so a changed setting reaches every view without copying. The locals
    // object must therefore stay at its address while the views are in use.
    view.decimals = &locals.decimals;
    view.activeSide = i >= kViewPlaceRight ? 0 : 1;
    view.editCancelled = false;
    view.page->Reset(view);
    view.columnCount = view.page->Columns();
    // Attached after Reset, so Reset cannot count on this grid during set-up.
    view.grid = grids[i];
    view.currentRow = 0;
    view.currentColumn = 0;
    view.inClick = false;
    view.inCellMove = false;
  }
  // The loop leaves the last view current, so the Main view is put back.
  locals.current = &locals.views[kViewMain];
  locals.second = nullptr;
}

// ---- The Horizontal page's operations.

void tk3d_HalReset(Tk3dView& view) { kHalPage.Reset(view); }
bool tk3d_HalFindCell(const Tk3dView& view, int direction, int& row, int& column) {
  return kHalPage.FindCell(view, direction, row, column);
}
void tk3d_HalSelectAll(Tk3dView& view, bool on) { kHalPage.SelectAll(view, on); }
// The operations that take locals always work on the page's own view; those that take a view use
// the one they are given.
void tk3d_HalClearRows(Tk3dLocals& locals) { kHalPage.ClearRows(locals.views[kViewHal]); }
void tk3d_HalDeleteRows(Tk3dLocals& locals) { kHalPage.DeleteRows(locals.views[kViewHal]); }
void tk3d_HalInsertRow(Tk3dLocals& locals) { kHalPage.InsertRow(locals.views[kViewHal]); }
void tk3d_HalFindSegment(UiServices& ui, Tk3dLocals& locals) { kHalPage.FindSegment(ui, locals.views[kViewHal]); }
int tk3d_HalUndo(Tk3dView& view) { return kHalPage.Undo(view); }

void tk3d_ValReset(Tk3dView& view) { kValPage.Reset(view); }
bool tk3d_ValFindCell(const Tk3dView& view, int direction, int& row, int& column) {
  return kValPage.FindCell(view, direction, row, column);
}
void tk3d_ValSelectAll(Tk3dView& view, bool on) { kValPage.SelectAll(view, on); }
void tk3d_ValClearRows(Tk3dLocals& locals) { kValPage.ClearRows(locals.views[kViewVal]); }
void tk3d_ValDeleteRows(Tk3dLocals& locals) { kValPage.DeleteRows(locals.views[kViewVal]); }
void tk3d_ValInsertRow(Tk3dLocals& locals) { kValPage.InsertRow(locals.views[kViewVal]); }
void tk3d_ValFindSegment(UiServices& ui, Tk3dLocals& locals) { kValPage.FindSegment(ui, locals.views[kViewVal]); }
int tk3d_ValUndo(Tk3dView& view) { return kValPage.Undo(view); }
// PushUndo is called without a page object, and the caller passes the undo list that is to receive
// the copy.
void tk3d_HalPushUndo(int kind, int tag, int row, int column, const Tk3dHalRow& copy, RowList& undo) {
  HalPage::PushUndo(kind, tag, row, column, copy, undo);
}
void tk3d_HalGridProc(Tk3dView& view, GridNotification& notification) {
  kHalPage.GridCommand(view, notification);
}
HeadingDrawing tk3d_HalHeading(const Tk3dView& view, int column, int mode) {
  return kHalPage.TopHeading(view, column, mode);
}
// Placement has a view, and so an undo list, for each side; the list passed in decides which side
// the entry belongs to.
void tk3d_PlacePushUndo(int kind, int tag, int row, int column, const Tk3dPlaceRow& copy, RowList& undo) {
  PlacePage::PushUndo(kind, tag, row, column, copy, undo);
}


void tk3d_LayerReset(Tk3dView& view) { kMainPage.Reset(view); }
void tk3d_XsectReset(Tk3dView& view) { kXsectPage.Reset(view); }
// XsectPage overrides DeleteRows and Undo, so this call and the next run its own versions, not
// those of GridPage.
void tk3d_XsectDeleteRows(Tk3dLocals& locals) { kXsectPage.DeleteRows(locals.views[kViewXsect]); }
int tk3d_XsectUndo(Tk3dView& view) { return kXsectPage.Undo(view); }
// Resets only the side whose view is passed, as does the cross-slope reset below.
void tk3d_PlaceReset(Tk3dView& view) { kPlacePage.Reset(view); }
void tk3d_SlopeReset(Tk3dView& view) { kSlopePage.Reset(view); }

}  // namespace trackel3d
