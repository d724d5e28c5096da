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

}  // namespace trackel3d
