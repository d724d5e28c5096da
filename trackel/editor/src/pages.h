#pragma once
// The pages of the editor and the Horizontal alignment page's operations.

#include "page.h"

namespace trackel3d {

// The page that serves a view (views 4 and 5 share one, so do 6 and 7).
const Page& tk3d_PageForView(int view);
// The page of a page index (0 Main ... 5 Template cross-slope change).
const Page& tk3d_PageAt(int page);

// The Horizontal alignment page.
class HalPage : public GridPage<Tk3dHalRow> {
 public:
  int Columns() const override { return 5; }

 protected:
  unsigned ResetFlags() const override { return 0x1f; }
  unsigned AllColumns() const override { return 0x1f; }
  bool PerCellEditing() const override { return true; }
  std::string CellText(const Tk3dView& view, const Tk3dHalRow& row, int column) const override;
  void StoreCell(const Tk3dView& view, Tk3dHalRow& row, int column, std::string_view text) const override;
  std::string Heading(int column, int mode) const override;
  double FindStation(const Tk3dHalRow& row) const override { return row.station; }
  void PushedDownFromFirst(Tk3dHalRow& row, bool byUndo) const override;
};

// The Vertical alignment page.
class ValPage : public GridPage<Tk3dValRow> {
 public:
  int Columns() const override { return 5; }

 protected:
  unsigned ResetFlags() const override { return 0x1c; }
  unsigned AllColumns() const override { return 0x1f; }
  unsigned ClearFlags(int row) const override { return (row == 0 ? 0x1c : 0x1f) | kSelected; }
  bool PerCellEditing() const override { return true; }
  bool RecordsRequestedAppend() const override { return true; }
  std::string CellText(const Tk3dView& view, const Tk3dValRow& row, int column) const override;
  void StoreCell(const Tk3dView& view, Tk3dValRow& row, int column, std::string_view text) const override;
  std::string Heading(int column, int mode) const override;
  double FindStation(const Tk3dValRow& row) const override { return row.station; }
  void PushedDownFromFirst(Tk3dValRow& row, bool byUndo) const override;
  void BecameFirst(Tk3dValRow& row) const override { row.flags = static_cast<uint16_t>((row.flags & kSelected) | 0x1c); }
};

// The Main page: Pcodes and their layers.
class LayerPage : public GridPage<Tk3dLayerRow> {
 public:
  int Columns() const override { return 5; }

 protected:
  unsigned ResetFlags() const override { return 0x1f; }
  unsigned AllColumns() const override { return 0x1f; }
  bool PerCellEditing() const override { return false; }
  bool TrimsCommit() const override { return true; }
  bool LeftAligned(int column) const override { return column == 1 || column == 3; }
  std::string CellText(const Tk3dView& view, const Tk3dLayerRow& row, int column) const override;
  void StoreCell(const Tk3dView& view, Tk3dLayerRow& row, int column, std::string_view text) const override;
  std::string Heading(int column, int mode) const override;
  double FindStation(const Tk3dLayerRow& row) const override { return row.station; }
};

// The Typical cross-section page: template name rows and their points.
class XsectPage : public GridPage<Tk3dXsectRow> {
 public:
  int Columns() const override { return 6; }
  bool HasFindSegment() const override { return false; }
  void DeleteRows(Tk3dView& view) const override;
  int Undo(Tk3dView& view) const override;
  void GatherNames(Tk3dLocals& locals) const override;

 protected:
  unsigned ResetFlags() const override { return 0x20; }
  unsigned AllColumns() const override { return 0x3f; }
  unsigned ClearFlags(int row) const override { return row == 0 ? 0x60 : 0x7f; }
  bool PerCellEditing() const override { return true; }
  bool TrimsCommit() const override { return true; }
  std::string CellText(const Tk3dView& view, const Tk3dXsectRow& row, int column) const override;
  void StoreCell(const Tk3dView& view, Tk3dXsectRow& row, int column, std::string_view text) const override;
  std::string Heading(int column, int mode) const override;
  double FindStation(const Tk3dXsectRow& row) const override { (void)row; return kUnset; }
};

// The split pages: one view per side, the Edit commands on the active one.
template <class R>
class SplitPage : public GridPage<R> {
 public:
  int Columns() const override { return 3; }
  CellDrawing DrawCell(const Tk3dView& view, int row, int column) const override;

 protected:
  unsigned ResetFlags() const override { return 0x07; }
  unsigned AllColumns() const override { return 0x07; }
  bool PerCellEditing() const override { return false; }
};

class PlacePage : public SplitPage<Tk3dPlaceRow> {
 protected:
  bool LeftAligned(int column) const override { return column == 1; }
  std::string CellText(const Tk3dView& view, const Tk3dPlaceRow& row, int column) const override;
  void StoreCell(const Tk3dView& view, Tk3dPlaceRow& row, int column, std::string_view text) const override;
  std::string Heading(int column, int mode) const override;
  double FindStation(const Tk3dPlaceRow& row) const override { return row.startStation; }
};

class SlopePage : public SplitPage<Tk3dSlopeRow> {
 protected:
  std::string CellText(const Tk3dView& view, const Tk3dSlopeRow& row, int column) const override;
  void StoreCell(const Tk3dView& view, Tk3dSlopeRow& row, int column, std::string_view text) const override;
  std::string Heading(int column, int mode) const override;
  double FindStation(const Tk3dSlopeRow& row) const override { return row.station; }
};

// Whether a view of a split page has the focus (the active side names it).
bool tk3d_HasFocus(const Tk3dView& view);

// A reader's end: the trailing row, the current row 0, the grid's row count.
template <class R>
void tk3d_EndRead(Tk3dView& view) {
  const R blank;
  view.rows.Append(0, sizeof blank, &blank);
  view.currentRow = 0;
  if (view.grid) view.grid->SetRowCount(view.rows.Count());
}

// Reader and writer statuses.
inline constexpr int kPageOk = 0;
inline constexpr int kPageAccessorFailed = 3;
inline constexpr int kPageNoState = 4;
inline constexpr int kPageInsertRefused = 5;

// The Horizontal page's operations under their own names.
void tk3d_HalReset(Tk3dView& view);
bool tk3d_HalFindCell(const Tk3dView& view, int direction, int& row, int& column);
void tk3d_HalSelectAll(Tk3dView& view, bool on);
void tk3d_HalClearRows(Tk3dLocals& locals);
void tk3d_HalDeleteRows(Tk3dLocals& locals);
void tk3d_HalInsertRow(Tk3dLocals& locals);
void tk3d_HalFindSegment(UiServices& ui, Tk3dLocals& locals);
int tk3d_HalUndo(Tk3dView& view);
void tk3d_HalPushUndo(int kind, int tag, int row, int column, const Tk3dHalRow& copy, RowList& undo);
// A notification of the Horizontal page's cells grid.
void tk3d_HalGridProc(Tk3dView& view, GridNotification& notification);
// The heading of column `column` in the page mode (the spiral definition mode).
HeadingDrawing tk3d_HalHeading(const Tk3dView& view, int column, int mode);
void tk3d_PlacePushUndo(int kind, int tag, int row, int column, const Tk3dPlaceRow& copy, RowList& undo);

// Spirals: A from the length (direction 1) or the length from A (direction 0),
// between the previous row's and the next row's radii.
double tk3d_SpiralParameter(const Tk3dHalRow& previous, const Tk3dHalRow& row, const Tk3dHalRow& next,
                            int direction);
void tk3d_HalConvertSpirals(Tk3dLocals& locals, int direction);
int tk3d_HalValidate(Tk3dLocals& locals, int allowWarnings);
int tk3d_HalFromModel(Tk3dLocals* locals, const TklModel* model);
int tk3d_HalToModel(Tk3dLocals* locals, TklModel* model);
// The export's walk: the row at the cursor, then the cursor to the next row.
void tk3d_HalNextPoint(RowList& rows, int* done, double* station, double* northing, double* easting, double* value,
                       double* radius, double* aParameter);

// The Vertical page.
double tk3d_ParabolaConvert(double value);
int tk3d_ValValidate(Tk3dLocals& locals, int allowWarnings);
int tk3d_ValFromModel(Tk3dLocals* locals, const TklModel* model);
int tk3d_ValToModel(Tk3dLocals* locals, TklModel* model);
void tk3d_ValNextPoint(RowList& rows, int* done, double* station, double* elevation, double* slope,
                       double* arcRadius, double* parabolaLength);
void tk3d_ValReset(Tk3dView& view);
bool tk3d_ValFindCell(const Tk3dView& view, int direction, int& row, int& column);
void tk3d_ValSelectAll(Tk3dView& view, bool on);
void tk3d_ValClearRows(Tk3dLocals& locals);
void tk3d_ValDeleteRows(Tk3dLocals& locals);
void tk3d_ValInsertRow(Tk3dLocals& locals);
void tk3d_ValFindSegment(UiServices& ui, Tk3dLocals& locals);
int tk3d_ValUndo(Tk3dView& view);

// The Main page.
void tk3d_LayerReset(Tk3dView& view);
int tk3d_LayerValidate(Tk3dLocals& locals, int allowWarnings);
int tk3d_LayerFromModel(Tk3dLocals* locals, const TklModel* model);
int tk3d_LayerToModel(Tk3dLocals* locals, TklModel* model);

// The Typical cross-section page.
void tk3d_XsectReset(Tk3dView& view);
int tk3d_XsectValidate(Tk3dLocals& locals);
int tk3d_XsectFromModel(Tk3dLocals* locals, const TklModel* model);
int tk3d_XsectToModel(Tk3dLocals* locals, TklModel* model);
void tk3d_XsectDeleteRows(Tk3dLocals& locals);
int tk3d_XsectUndo(Tk3dView& view);
// 1 when a template of that name has a point with that Pcode (trimmed, case ignored).
int tk3d_TemplateHasPcode(const Tk3dLocals& locals, const std::string& name, const std::string& pcode);
// Rebuilds the template-name list; 0 (the list empty) when memory runs out.
int tk3d_XsectGatherNames(Tk3dLocals& locals);

// The Template placement and cross-slope change pages.
void tk3d_PlaceReset(Tk3dView& view);
void tk3d_SlopeReset(Tk3dView& view);
int tk3d_PlaceValidate(Tk3dLocals& locals, int allowWarnings);
int tk3d_SlopeValidate(Tk3dLocals& locals);
int tk3d_PlaceFromModel(Tk3dLocals* locals, const TklModel* model);
int tk3d_PlaceToModel(Tk3dLocals* locals, TklModel* model);
int tk3d_SlopeFromModel(Tk3dLocals* locals, const TklModel* model);
int tk3d_SlopeToModel(Tk3dLocals* locals, TklModel* model);
void tk3d_PlaceCopy(Tk3dLocals& locals);
void tk3d_SlopeCopy(Tk3dLocals& locals);
// The template placed at `station` on each side (the last start within
// 0.0002 at or before it, in list order); empty where none is.
void tk3d_TemplatesAtStation(const Tk3dLocals& locals, double station, std::string& left, std::string& right);
// 1 when a placement of either side names the template (case ignored).
int tk3d_TemplateIsPlaced(const Tk3dLocals& locals, const std::string& name);

// Every page's validator in order; 0 at the first that fails.
int tk3d_ValidateAll(Tk3dLocals& locals, int allowWarnings);

}  // namespace trackel3d
