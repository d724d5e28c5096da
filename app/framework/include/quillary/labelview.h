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
  // A label number typed into column 0 of the row: a text that does not start with a digit
  // is refused with `message` (false); a known label's text goes into column 1 as one undo
  // entry. A blank text passes.
  bool CheckLabelEntry(long row, const std::string& text, const std::string& message, bool errorIcon = false);
  // The label into column 0 and its text (maybe none) into column 1 of the current row, each
  // as one undo entry; the document is marked modified. False without a current cell.
  bool WriteLabelAndText(int label);

private:
  int m_bShowLabelText;
};
