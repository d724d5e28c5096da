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

}  // namespace trackel3d
