// The grid's editing model: the state a grid window shows (rows, columns, headings, widths,
// current cell, selection, cell editing) and the suite's editing rules on top of it (undo and
// redo, cut, copy and paste through the shared cut/copy list, row insertion and deletion,
// keyboard rules). Free of any toolkit; the widget only paints it and forwards input.
#pragma once

#include <quillary/cell.h>
#include <quillary/datasource.h>
#include <quillary/gridcommands.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct QBRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};
struct QBPoint {
  int x = 0, y = 0;
};

// A selected block, inclusive at both ends.
struct QBBlock {
  int startCol = 0;
  long startRow = 0;
  int endCol = 0;
  long endRow = 0;
  bool operator==(const QBBlock&) const = default;
};

struct QBMenuItem {
  int id = 0;
  std::string text;
  bool enabled = true;
};

// Edit command ids of the grid's popup menu and the views' menus.
enum : int {
  QB_ID_EDIT_CLEAR = 57632,
  QB_ID_EDIT_COPY = 57634,
  QB_ID_EDIT_CUT = 57635,
  QB_ID_EDIT_FIND = 57636,
  QB_ID_EDIT_PASTE = 57637,
  QB_ID_EDIT_REPLACE = 57641,
  QB_ID_EDIT_SELECT_ALL = 57642,
  QB_ID_EDIT_UNDO = 57643,
  QB_ID_EDIT_REDO = 57644,
  QB_ID_FONT = 57696,
  QB_ID_DELETE_ROW = 10027,
  QB_ID_INSERT_ROW = 10028,
};

// Sections of the grid window.
enum : int {
  QB_SECTION_GRID = 1,
  QB_SECTION_TOPHEADING = 2,
  QB_SECTION_SIDEHEADING = 3,
  QB_SECTION_CORNER = 4,
};

// Virtual-key codes the grid understands.
enum : int {
  QB_VK_TAB = 9,
  QB_VK_RETURN = 13,
  QB_VK_ESCAPE = 27,
  QB_VK_PRIOR = 33,
  QB_VK_NEXT = 34,
  QB_VK_END = 35,
  QB_VK_HOME = 36,
  QB_VK_LEFT = 37,
  QB_VK_UP = 38,
  QB_VK_RIGHT = 39,
  QB_VK_DOWN = 40,
  QB_VK_DELETE = 46,
  QB_VK_F2 = 113,
};

// Modifier keys held with an input event.
enum : unsigned {
  QB_MOD_SHIFT = 1,
  QB_MOD_CTRL = 2,
};

// What the grid hands to its owning view. The defaults are those of a grid without a view.
class QUILLARY_API CQBViewEvents {
public:
  virtual ~CQBViewEvents() = default;
  virtual void OnQBCellChange(int, int, long, long) {}
  virtual void OnQBGridGetCell(int, long, CUGCell*) {}
  virtual void OnQBGridSetCell(int, long, CUGCell*) {}
  virtual int OnQBGridEditStart(int, long, void**) { return 1; }
  virtual int OnQBGridEditVerify(int, long, void*, int*) { return 1; }
  virtual int OnQBGridEditFinish(int, long, void*, const std::string&, bool) { return 1; }
  // A cell a paste filled with `text`, checked with the whole pasted block in place (a check
  // may read the row's other cells); 0 refuses the paste (the view tells why) and every cell
  // goes back as it was.
  virtual int OnQBGridPasteVerify(int, long, const std::string&) { return 1; }
  // A cell of a paste every check accepted; what the view writes through
  // AddToUndo (column, row, 0) here belongs to the paste's undo step.
  virtual void OnQBGridPasted(int, long, const std::string &) {}
  virtual void OnQBColChange(int, int) {}
  virtual int OnQBGridEditContinue(int, long, int*, long*) { return 1; }
  virtual void OnQBColSized(int, int*) {}
  virtual void OnQBLClicked(int, long, int, const QBRect*, const QBPoint*, int) {}
  // The document's modified flag.
  virtual void SetDocumentModified(bool) {}
};

// The system clipboard as the grid uses it: plain text in UTF-8, as the system writes it.
class QUILLARY_API CQBClipboard {
public:
  virtual ~CQBClipboard() = default;
  virtual void SetText(const std::string& text) = 0;
  virtual void Empty() = 0;
  // The plain text the clipboard holds now, whoever put it there; false when it holds none.
  virtual bool GetText(std::string &text) const {
    (void)text;
    return false;
  }
  // Whether GetText would give text: asked whenever the commands' states are, so a clipboard
  // that must fetch its text answers this from what it last learned.
  virtual bool HasText() const {
    std::string text;
    return GetText(text) && !text.empty();
  }
};

// A clipboard inside the process, used until the widget binds the system's.
class QUILLARY_API CQBMemoryClipboard : public CQBClipboard {
public:
  void SetText(const std::string& text) override { m_text = text; }
  void Empty() override { m_text.clear(); }
  const std::string& GetText() const { return m_text; }
  bool GetText(std::string &text) const override {
    text = m_text;
    return !m_text.empty();
  }

private:
  std::string m_text;
};

// Width of the letter "X" in the system's default font, in pixels.
class QUILLARY_API CQBTextMetric {
public:
  virtual ~CQBTextMetric() = default;
  virtual int GetWidthOfX() const = 0;
  // Width of a text in a font (null: the system's), in pixels; 0 when it cannot be measured.
  virtual int GetTextWidth(const std::string& text, const CQBFontPtr& font) const {
    (void)font;
    return static_cast<int>(text.size()) * GetWidthOfX();
  }
};

// A font dialog. Returns false when cancelled.
class QUILLARY_API CQBFontChooser {
public:
  virtual ~CQBFontChooser() = default;
  virtual bool ChooseFont(QBLogFont& font, uint32_t& colour, bool fixedPitchOnly) = 0;
};

// Told whenever the widget must repaint or show or hide the cell editor.
class QUILLARY_API CQBGridObserver {
public:
  virtual ~CQBGridObserver() = default;
  virtual void OnGridRedraw() {}
  virtual void OnGridEditStarted() {}
  virtual void OnGridEditEnded() {}
};

class QUILLARY_API CQBGridModel : public CQBGridHost {
public:
  explicit CQBGridModel(CQBViewEvents* view = nullptr);
  CQBGridModel(const CQBGridModel&) = delete;
  CQBGridModel& operator=(const CQBGridModel&) = delete;
  ~CQBGridModel() override;

  // ---- bindings
  void SetParentView(CQBViewEvents* view) { m_view = view; }
  CQBViewEvents* GetParentView() const { return m_view; }
  // Attaches a document's data source (null: the grid's own).
  void SetDataSource(CQBDataSource* source);
  CQBDataSource* GetDataSource() const { return m_source; }
  QBTextEncoding GetTextEncoding() const { return m_source->GetTextEncoding(); }
  void SetClipboard(CQBClipboard* clipboard);
  void SetTextMetric(const CQBTextMetric* metric) { m_metric = metric; }
  void SetFontChooser(CQBFontChooser* chooser) { m_fontChooser = chooser; }
  void SetObserver(CQBGridObserver* observer) { m_observer = observer; }
  // The handle the view receives as the edit window.
  void SetEditWindow(void* edit) { m_editWindow = edit; }

  // ---- what the grid window keeps
  long GetNumberRows() const { return m_numRows; }
  void SetNumberRows(long rows, bool redraw = true);
  int GetNumberCols() const override { return m_numCols; }
  void SetNumberCols(int cols, bool redraw = true);
  int GetColWidth(int column, int* width) const;  // 0, or 1 for no such column
  int GetColWidth(int column) const;
  void SetColWidth(int column, int width);
  void SetDefColWidth(int width) { m_defColWidth = width; }
  int GetDefColWidth() const { return m_defColWidth; }
  int GetDefRowHeight() const { return m_defRowHeight; }
  void SetDefRowHeight(int height) { m_defRowHeight = height; }
  int GetTH_Height() const { return m_topHeadingHeight; }
  void SetTH_Height(int height) { m_topHeadingHeight = height; }
  int GetSH_Width() const { return m_sideHeadingWidth; }
  void SetSH_Width(int width) { m_sideHeadingWidth = width; }
  const CUGCell& GetGridDefault() const { return m_gridDefault; }
  const CUGCell& GetHeadingDefault() const { return m_headingDefault; }
  int GetColDefault(int column, CUGCell* cell) const;  // 0, or 1 for no such column
  int SetColDefault(int column, const CUGCell& cell);
  bool IsColReadOnly(int column) const;
  // Whether the user types into the column: shown and not read-only. The values of pasted
  // text fill such columns, and a copy gives other programs their cells.
  bool IsColEditable(int column) const;
  bool IsMultiSelect() const { return m_multiSelect; }
  void SetMultiSelectMode(bool on) { m_multiSelect = on; }
  bool IsRunOn() const { return m_runOn; }
  bool IsDoubleBuffered() const { return m_doubleBuffer; }

  // Cells, through the data source. GetCell gives an empty cell (result 1) where none is stored.
  int GetCell(int column, long row, CUGCell* cell);
  int SetCell(int column, long row, const CUGCell& cell);
  std::string QuickGetText(int column, long row);
  void QuickSetText(int column, long row, const std::string& text);
  // The cell as drawn: column alignment applied, then the view may change it.
  void GetCellForDisplay(int column, long row, CUGCell* cell);

  // Current cell.
  int GetCurrentCol() const { return m_currentCol; }
  long GetCurrentRow() const { return m_currentRow; }
  bool HasCurrentCell() const;
  // Moves the current cell and clears the selection; 1 when the cell is outside the grid.
  int GotoCell(int column, long row);
  int GotoRow(long row) { return GotoCell(m_currentCol, row); }
  int GotoCol(int column) { return GotoCell(column, m_currentRow); }

  // Selection. With no block selected the current cell counts as the selection.
  void ClearSelections();
  void SelectRange(int startCol, long startRow, int endCol, long endRow);
  std::vector<QBBlock> GetSelectedBlocks() const;
  // Selected cells in order: block by block, row by row, each cell once.
  std::vector<std::pair<int, long>> GetSelectedCells() const;
  bool IsSelected(int column, long row) const;

  // Drawing.
  void RedrawAll();
  void EnableUpdate(bool enable);

  // Cell editing.
  bool IsEditing() const { return m_editing; }
  int GetEditCol() const { return m_editCol; }
  long GetEditRow() const { return m_editRow; }
  const std::string& GetEditText() const { return m_editText; }
  // Starts editing the current cell; key 0 keeps its text, another key replaces it.
  bool StartEdit(int key = 0);
  // Asks whether the typed key may go into the editor (it may also be changed).
  int EditVerify(int* key);
  // Ends the edit. False when the view refused the text and the edit goes on.
  bool FinishEdit(const std::string& text, bool cancelled);

  // ---- input from the widget
  void KeyDown(int key, unsigned modifiers = 0);
  void CharDown(int key, unsigned modifiers = 0);
  void LButtonDown(int column, long row, unsigned modifiers = 0, QBRect rect = {}, QBPoint point = {});
  void LButtonUp(int column, long row, QBRect rect = {}, QBPoint point = {});
  void DragTo(int column, long row);
  void LDblClick(int column, long row);
  void SideHeadingLButton(long row, int updn, unsigned modifiers = 0, QBRect rect = {},
                          QBPoint point = {});
  void UserSizedColumn(int column, int width);
  // The popup menu's items, up to date for showing; empty when it is off or not allowed here.
  std::vector<QBMenuItem> PopupMenuAt(int column, long row, int section);
  const std::vector<QBMenuItem>& GetPopupMenuItems() const { return m_menuItems; }

  // ---- notifications of the grid window
  virtual void OnSetup();
  virtual void OnColSized(int column, int* width);
  virtual void OnColChange(int oldCol, int newCol);
  virtual void OnCellChange(int oldCol, int newCol, long oldRow, long newRow);
  virtual void OnLClicked(int column, long row, int updn, const QBRect* rect, const QBPoint* point,
                          int processed);
  virtual void OnSH_LClicked(int column, long row, int updn, const QBRect* rect,
                             const QBPoint* point, int processed);
  // True when the key was handled and the grid's own handling is skipped.
  virtual bool OnKeyDown(int key, int processed);
  virtual void OnCharDown(int key, int processed);
  virtual void OnGetCell(int column, long row, CUGCell* cell);
  virtual void OnSetCell(int column, long row, CUGCell* cell);
  virtual int OnEditStart(int column, long row, void** edit);
  virtual int OnEditVerify(int column, long row, void* edit, int* key);
  virtual int OnEditFinish(int column, long row, void* edit, const std::string& text,
                           bool cancelled);
  virtual int OnEditContinue(int oldCol, long oldRow, int* newCol, long* newRow);
  virtual void OnMenuCommand(int column, long row, int section, int item);
  virtual int OnMenuStart(int column, long row, int section);
  int OnSortEvaluate(const CUGCell* first, const CUGCell* second, int flags) override;
  void OnDataSourceDestroyed(const CQBDataSource* source) override;

  // ---- the editing rules
  virtual void Cut(int clear);
  virtual void Copy();
  virtual void DeleteRows();

protected:
  // Inserts count rows at row; the entry is returned, not put on the undo list.
  virtual std::unique_ptr<CQBGridCommands> InsertRows(long row, long count);

public:
  virtual void InsertRows();
  // Pastes the document type's cut/copy list, or the clipboard's text when another window
  // or program put other text there since: tabs part its values, which fill the editable
  // columns from the current one on, and line ends its rows. One undo step; false when
  // nothing was pasted (nothing to paste, or a cell refused it).
  virtual bool Paste();
  // Whether Paste has something to paste.
  bool CanPaste() const;
  virtual void Undo();
  virtual void Redo();
  virtual void SelectAll();
  virtual void UpdateRowHeader();
  virtual void SetCutCopyList(CQBGridCommands* list) { m_cutCopyList = list; }
  virtual int IsUndoListEmpty() const { return m_undo.empty(); }
  virtual int IsRedoListEmpty() const { return m_redo.empty(); }
  virtual void CleanCommandsList();
  virtual void SetColHeader(int count);
  virtual void SetColHeader(int count, const std::string& names);
  virtual void SetRowHeader(long rows);
  virtual void SetColumnWidth(int column, int characters);
  virtual void SetColumnWidth(int column, const std::string& text);
  virtual void SetColumnAlignment(int column, uint16_t alignment);
  virtual void ShowColumn(int column, int show);
  // Widens each column whose heading text would be clipped, in the heading's font; a hidden
  // column stays hidden and comes back wide enough.
  void FitHeadingWidths();
  // Widens each column to its widest cell text, in the cell's font, up to `maxCharacters`
  // widths of "X"; a hidden column stays hidden and comes back that wide.
  void FitCellWidths(int maxCharacters);
  // The widths a view opens with: its headings and its cells up to kOpenWidthLimit characters.
  static constexpr int kOpenWidthLimit = 40;
  void FitOpenWidths();
  virtual void SetColReadOnly(int column);
  virtual void AddToUndo(long row);
  virtual void AddToUndo(int column, long row, int newEntry);
  virtual void InvertSelection();
  virtual int IsRangeSelected();
  virtual void ChangeFontForSelection(int fixedPitch);
  virtual void ChangeFont();
  virtual void ChangeDefFont(const QBLogFont& logFont);

protected:
  virtual CQBGridCommands* GetCutCopyList() const { return m_cutCopyList; }
  virtual void CopyDataToUndo(const CQBGridCommands& entry);
  virtual void CopyDataToUndo(QBGridCommand_Type type);
  virtual void CopyDataToRedo(const CQBGridCommands& entry);
  virtual int IsCellSelected(int column, long row, const CQBGridData& cells) const;
  virtual void GetRowData(long row, CQBGridData& group);
  virtual void SetCellFont(int column, long row, CQBFontPtr font, uint32_t colour);

public:
  const CQBFontPtr& GetDefFont() const { return m_defFont; }
  int GetColumnWidthInChars(int column) const;
  int GetSavedWidth(int column) const;
  int GetUndoCount() const { return static_cast<int>(m_undo.size()); }
  int GetRedoCount() const { return static_cast<int>(m_redo.size()); }
  const CQBGridCommands* GetUndoEntry(int i) const;
  const CQBGridCommands* GetRedoEntry(int i) const;

private:
  void Notify(void (CQBGridObserver::*what)());
  void AbandonEdit();
  void SetCurrentCell(int column, long row);
  void ExtendSelection(int column, long row);
  void KitKeyDown(int key);
  // The selected cells' text to the clipboard, and the cut/copy list told what it was.
  void CopySelectionText();
  // The cells a paste at (column, row) writes, each where it goes, in this grid's encoding:
  // the cut/copy list's when the clipboard holds the text the list put there or no text,
  // else the clipboard's text. Null when there is nothing to paste or a character cannot be
  // held in this grid's encoding (the user is told which).
  std::unique_ptr<CQBGridData> PastedBlock(int column, long row);
  std::unique_ptr<CQBGridData> ListBlock(int column, long row);
  std::unique_ptr<CQBGridData> TextBlock(const std::string &text, int column, long row);
  int WidthOfX() const;
  // At least `needed` pixels for a shown column, and for a hidden one when it comes back.
  void WidenColumn(int column, int needed);
  std::unique_ptr<CQBGridCommands> Mirror(const CQBGridCommands& entry);
  // Distinct rows of the selection, each once.
  std::vector<long> SelectedRows() const;

  CQBViewEvents* m_view = nullptr;
  CQBDataSource m_ownSource;
  CQBDataSource* m_source = nullptr;
  CQBMemoryClipboard m_ownClipboard;
  CQBClipboard* m_clipboard = nullptr;
  const CQBTextMetric* m_metric = nullptr;
  CQBFontChooser* m_fontChooser = nullptr;
  CQBGridObserver* m_observer = nullptr;
  void* m_editWindow = nullptr;

  long m_numRows = 0;
  int m_numCols = 0;
  std::vector<int> m_colWidths;
  std::vector<CUGCell> m_colDefaults;
  CUGCell m_gridDefault;
  CUGCell m_headingDefault;
  int m_defColWidth = 70;
  int m_defRowHeight = 17;
  int m_topHeadingHeight = 17;
  int m_sideHeadingWidth = 30;
  bool m_multiSelect = false;
  bool m_runOn = false;
  bool m_doubleBuffer = false;
  int m_currentCol = 0;
  long m_currentRow = 0;
  std::vector<QBBlock> m_blocks;
  int m_updateSuspended = 0;
  bool m_redrawPending = false;
  unsigned m_modifiers = 0;

  bool m_editing = false;
  int m_editCol = 0;
  long m_editRow = 0;
  std::string m_editText;

  bool m_menuEnabled = false;
  std::vector<QBMenuItem> m_menuItems;

  CQBFontPtr m_defFont;
  std::array<int, 8> m_savedWidths{};
  CQBGridCommands* m_cutCopyList = nullptr;
  std::vector<std::unique_ptr<CQBGridCommands>> m_undo;
  std::vector<std::unique_ptr<CQBGridCommands>> m_redo;
};
