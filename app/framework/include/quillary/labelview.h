// The grid view of a label file (label number, label text, value): Show Label Text shows or
// hides the label-text column, a typed label number is checked and its text filled in.
#pragma once

#include <quillary/view.h>

#include <string>

class QUILLARY_API CQBLabelView : public CQBView {
public:
  // The command that shows or hides the label-text column.
  static constexpr int kShowLabelTextId = 10021;

  CQBLabelView(CQBDocument* document, QWidget* parent, bool showLabelText);

  void OnShowLabelText();
  bool IsLabelTextShown() const { return m_bShowLabelText != 0; }

  // Show Label Text, checked while the column shows; then the view's commands.
  bool OnCommand(int id) override;
  QBCommandState GetCommandState(int id) override;

protected:
  // The three columns set up, the value column `valueWidth` characters wide, the label-text
  // column shown or hidden and, when asked, read-only.
  void SetUpLabelGrid(const std::string& headings, int valueWidth, bool labelTextReadOnly);
  // Label numbers typed or pasted into column 0 are checked from now on: a text that does
  // not start with a digit is refused with `message` (a blank one passes) in a warning box
  // of the application, or in an error box captioned "Error" when `errorBox`, and a known
  // label's text goes into column 1 of the row, joining the edit's or paste's undo step.
  void CheckLabelEntries(const std::string &message, bool errorBox = false);
  bool CheckCellText(int column, long row, const std::string &text) override;
  void OnCellTextAccepted(int column, long row, const std::string &text) override;
  // The label into column 0 and its text (maybe none) into column 1 of the current row, each
  // as one undo entry; the document is marked modified. False without a current cell.
  bool WriteLabelAndText(int label);

private:
  int m_bShowLabelText;
  bool m_checksLabels = false;
  bool m_labelErrorBox = false;
  std::string m_labelMessage;
};
