#pragma once
// What the editor's model asks of a screen: one GridPort per view (its grid of
// cells) and the UiServices of the editor's window. The model holds no
// toolkit object; tests stand in for both.

#include <span>
#include <string_view>

namespace trackel3d {

// Keys a grid reports besides typed characters (virtual-key codes; a key
// notification carries a character, or minus one of these).
enum VirtualKey : int {
  kKeyPageUp = 0x21,
  kKeyPageDown = 0x22,
  kKeyEnd = 0x23,
  kKeyHome = 0x24,
  kKeyUp = 0x26,
  kKeyDown = 0x28,
  kKeyInsert = 0x2d,
  kKeyDelete = 0x2e,
};

class GridPort {
 public:
  virtual ~GridPort() = default;
  // The columns and their widths (in characters).
  virtual void SetColumns(std::span<const int> widths) = 0;
  virtual void SetRowCount(int rows) = 0;
  virtual int CurrentRow() const = 0;
  virtual int CurrentColumn() const = 0;
  virtual void SetCurrentCell(int row, int column) = 0;
  // Brings the rows up to `rows` into view after rows were added.
  virtual void ShowRow(int rows) = 0;
  virtual void Redraw() = 0;
  // Starts the in-place edit of a cell (at most 16 characters) holding `text`.
  virtual void StartEdit(int row, int column, std::string_view text) = 0;
  virtual void EndEdit() = 0;
  // A key-down of a virtual key to the grid.
  virtual void PostKey(int virtualKey) = 0;
  // An editor command posted to the editor's window.
  virtual void PostCommand(int command) = 0;
};

class Tk3dDialog;

class UiServices {
 public:
  virtual ~UiServices() = default;
  // Runs a small modal dialog over its model; answers the dialog's result.
  virtual int RunDialog(Tk3dDialog& dialog) = 0;
  // Ends the editor with `result` (1 Close or Exit, 0 Cancel).
  virtual void EndEditor(int result) = 0;
  // Repaints the editor's window (title, menu state and grids).
  virtual void Repaint() = 0;
};

}  // namespace trackel3d
