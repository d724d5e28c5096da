// The report template view's behaviour, free of any toolkit: what the grid shows and stores,
// the entry checks, label references, dates, separators, the section-break rows, the status
// pane, and the Insert Label Reference and UDS Program dialogs' models.
#pragma once

#include <harlowe/qbr_doc.h>

#include <quillary/viewbase.h>

#include <functional>
#include <string>
#include <vector>

namespace harlowe {

inline constexpr unsigned kResourceId = 1800;
inline constexpr const char* kDocString =
    "\nQBR\nReport Template\nReport Template (*.qbr)\n.qbr\nQBRFileType\nOV Fenwray Report Template File";

enum : int {
  ID_INSERT_DATE = 36000,
  ID_INSERT_SEPARATOR = 36001,
  ID_QBR_INS_LABEL = 36003,
  ID_VIEW_LABELS = 36004,
  ID_VIEW_LABEL_TEXT = 36006,
  ID_CREATE_UDS = 36012,
  MSG_APPLY_SELECTION = 2024,
  ID_TEXT_ENTRY = -999,
};

inline constexpr const char* kMsgNoSelection = "No selection made.";                          // 36013
inline constexpr const char* kMsgBreakDelete = "Section Break rows cannot be deleted.";       // 36014
inline constexpr const char* kDate = "{DATE}";                                                // 36015
inline constexpr const char* kHeaderBreak = "{Start of Header Section}";                      // 36016
inline constexpr const char* kInstrumentBreak = "{Start of Instrument Section}";              // 36017
inline constexpr const char* kDataBreak = "{Start of Data Section}";                          // 36018
inline constexpr const char* kMsgInvalidId = "You must enter a valid ID.";                    // 36019
inline constexpr const char* kMsgNoLabelText = "You may not enter label text here.";          // 36020
inline constexpr const char* kMsgNoRoom =                                                     // 57697
    "It is not enough space to insert the label text. You may select the next row ( or next "
    "column ) for this insertion.";
inline constexpr const char* kMsgUdsExists = "File \"%1\" exists.  Do you wish to overwrite it?";  // 1803

}  // namespace harlowe

// The Insert Label Reference dialog's state: the label list, the layout fields and what
// the controls allow for the chosen label.
class CQbrDialogModel {
public:
  struct Entry {
    int label;
    std::string text;
  };
  struct Enabled {
    bool positions = true;
    bool decimal = true;
    bool width = true;
    bool precision = true;
  };

  // "Text" and every label of the settings' label list.
  void FillList();
  void ClearList() { m_entries.clear(); m_selected = -1; }
  const std::vector<Entry>& GetEntries() const { return m_entries; }
  int GetSelected() const { return m_selected; }
  // Selects the entry and sets the controls by its label's data type.
  void SetSelected(int index);
  // The entry of the label, else the nearest one below it.
  void SelectNearest(int label);
  const Enabled& GetEnabled() const { return m_enabled; }

  // "Select": the fields are read (width 0 to 25, precision 0 to 8) and the entry chosen.
  // False (the message shown) when a field is out of range or nothing is chosen.
  bool Select(const std::string& width, const std::string& precision);
  int GetChosen() const { return m_chosen; }
  void SetChosen(int label) { m_chosen = label; }

  int precision = 3;
  int width = 10;
  int justify = 0;   // 0 Left, 1 Right, 2 Center, 3 Decimal
  int position = 1;  // 0 on left, 1 on top, 2 none
  bool visible = false;

private:
  std::vector<Entry> m_entries;
  int m_selected = -1;
  int m_chosen = harlowe::ID_TEXT_ENTRY;
  Enabled m_enabled;
};

// The UDS Program dialog's fields.
struct CUdsProgramModel {
  std::string number = "1";
  std::string folder;
  int value = 1;
  // The number must be a whole number from 0 to 17 (the message is shown otherwise).
  bool Validate();
};

// Writes the three sequence files of a template's label references: "<folder><n>.UDS" and
// the next two numbers. All three are written beside their targets and renamed over them
// only when all three are complete. Non-zero on success; `error` says why not.
int QBWriteUdsProgram(CQBDataSource& cells, long rows, int cols, const std::string& folder,
                                  int number, std::string* error = nullptr);
// The three file names of a program.
std::vector<std::string> QBUdsFileNames(const std::string& folder, int number);

class CQBRViewModel {
public:
  explicit CQBRViewModel(CQBViewBase& host);
  ~CQBRViewModel();
  CQBRViewModel(const CQBRViewModel&) = delete;
  CQBRViewModel& operator=(const CQBRViewModel&) = delete;

  // The one Insert Label Reference dialog of all template views.
  static CQbrDialogModel& Dialog();
  static int GetNumViews() { return m_nNumViews; }

  CQBRDoc* GetDocument() const;
  CQBGridModel* GetGrid() const { return m_host.GetGrid(); }

  void OnInitialUpdate();
  void InsertPredefinedSectionBreaks(CQBRDoc* doc);
  int IsValidEntrySpot(int col, long row, int position);
  int PutLabelHeader(int col, long row, int position, int label);
  std::string GetFormattedText(int id) const;
  void AdjustNewHeaderRows();
  // Parses a stored text; 1 for a label reference.
  static int GetID(const std::string& text, std::string* name, int* id, int* orientation, int* justify,
                   int* width, int* precision);
  void UpdateStatusBar(std::string& text);
  int IsFixedPitchFontRequired(int col, long row);
  std::string GetCellDisplayInfo(int col, long row);
  static int GetLabelTypeOf(int label, int section);
  bool IsSectionRow(long row) const;

  // Grid events.
  void OnQBCellChange(int oldCol, int newCol, long oldRow, long newRow);
  void OnQBGridGetCell(int col, long row, CUGCell* cell);
  void OnQBGridSetCell(int col, long row, CUGCell* cell);
  int OnQBGridEditFinish(int col, long row, const std::string& text, bool cancelled);
  void OnQBColSized();
  void OnQBLClicked(int updn);
  void OnActivateView(bool active);

  bool OnCommand(int id);
  QBCommandState GetCommandState(int id);
  void OnApplySelection(const CQbrDialogModel* dialog);
  void OnInsertDate();
  void OnInsertSeparator();
  void OnEditInsertRow();
  void OnEditDeleteRow();
  void OnFormatFont();
  // Convert To UDS: `ask` shows the UDS Program dialog (false: cancelled) until the files
  // are written or the dialog is cancelled.
  void OnCreateUds(const std::function<bool(CUdsProgramModel&)>& ask);

  int GetLabelMode() const { return m_nLabelMode; }
  void SetFontChooser(CQBFontChooser* chooser) { m_fontChooser = chooser; }

private:
  void Modified();
  std::string StoredText(int col, long row);

  CQBViewBase& m_host;
  int m_nLabelMode = 0;
  CQBFontChooser* m_fontChooser = nullptr;
  bool m_storingEdit = false;
  static int m_nNumViews;
};
