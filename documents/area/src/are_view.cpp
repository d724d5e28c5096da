/*
 * Runs the area grid's own commands and leaves the rest to CQBLabelView. Renumbering rewrites the
 * data column in place. Selection by point code goes from the dialog to a mask, from the mask to a
 * regular expression, and then through one pass over the rows that selects whole records. Column 0
 * holds the label number and column 2 the data throughout.
 */
#include <yarrick/are_view.h>

#include <yarrick/are_doc.h>
#include <yarrick/pcode_select.h>
#include <yarrick/strings.h>

#include <qbsettings/settings.h>
#include <quillary/docfiles.h>
#include <quillary/encoding.h>

#include <platform/messages.h>
#include <regex/regex.h>

#include <cstring>

namespace {

// A compiled expression, freed when it goes out of scope.
class Expression {
public:
  Expression() = default;
  ~Expression() { RegFree(&m_expr); }
  // The destructor frees m_expr, so a copy would free the same expression twice.
  Expression(const Expression &) = delete;
  Expression &operator=(const Expression &) = delete;
  bool Compile(const char *pattern) { return RegComp(&m_expr, pattern, 0) == REGX_OK; }
  // Matched from a 256-byte working buffer, as the mask itself is.
  bool Matches(const std::string &text) const {
    char buffer[256];
    // One byte is kept for the terminator, so only the first 255 bytes of a longer text take part
    // in the match.
    const size_t n = std::min(text.size(), sizeof buffer - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    RegMatch match{};
    return RegExec(&m_expr, buffer, 1, &match, 0) == REGX_OK;
  }

private:
  RegExp m_expr{};
};

} // namespace

CAREView::CAREView(CQBDocument *document, QWidget *parent) : CQBLabelView(document, parent, false) {
  CheckLabelEntries(yarrick::kMsgInvalidId);
}

CAREDoc *CAREView::GetAreDocument() const { return dynamic_cast<CAREDoc *>(GetDocument()); }

void CAREView::OnInitialUpdate() {
  CQBView::OnInitialUpdate();
  SetUpLabelGrid(yarrick::kColumnHeadings, 12, true);
}

void CAREView::OnInsertLabelNumber(int label, void *) {
  if (!GetGrid()->HasCurrentCell()) {
    return;
  }
  WriteLabelNumber(label);
  QBPutLabelText(*GetGrid(), GetGrid()->GetCurrentRow(), label);
}

bool CAREView::OnCommand(int id) {
  switch (id) {
  case yarrick::ID_CONVERT_TO_POINTS:
    if (CAREDoc *doc = GetAreDocument()) {
      doc->OnConvertToPoints();
    }
    return true;
  case yarrick::ID_RENUMBER:
    OnRenumber();
    return true;
  case yarrick::ID_SELECT_PCODE:
    OnSelectPcode();
    return true;
  default:
    // Showing the label text has no case above and is run by the base class, although
    // GetCommandState answers for it here.
    return CQBLabelView::OnCommand(id);
  }
}

QBCommandState CAREView::GetCommandState(int id) {
  switch (id) {
  case yarrick::ID_CONVERT_TO_POINTS:
  case yarrick::ID_SHOW_LABEL_TEXT:
  case yarrick::ID_RENUMBER:
  case yarrick::ID_SELECT_PCODE:
    return QBCommandState::Enabled;
  default:
    return CQBLabelView::GetCommandState(id);
  }
}

void CAREView::OnRenumber() {
  if (platform::ShowMessage(yarrick::kMsgRenumber, platform::MessageButtons::YesNo,
                            platform::MessageIcon::Question) != platform::MessageResult::Yes) {
    return;
  }
  CQBGridModel &grid = *GetGrid();
  // Counts label 5 rows alone: data A1, TREE, B7 under labels 5, 4, 5 becomes 1, TREE, 2.
  long counter = 1;
  const long rows = grid.GetNumberRows();
  for (long row = 0; row < rows; ++row) {
    const std::optional<long> label = QBCellNumber(grid.QuickGetText(0, row));
    if (label && *label == 5) {
      grid.QuickSetText(2, row, std::to_string(counter++));
    }
  }
  grid.RedrawAll();
}

void CAREView::OnSelectPcode() {
  // Cleared before the dialog opens, so Cancel also leaves nothing selected. The walk itself
  // clears nothing.
  GetGrid()->ClearSelections();
  CPcodeSelectModel model;
  model.encoding = GetGrid()->GetTextEncoding();
  if (CPcodeSelectDlg::DoModal(model, this) != 1) {
    return;
  }
  m_nBegRecordLabel = model.GetLabel();
  m_strPcodeWildname = model.wildname;
  SelectByPcode(m_nBegRecordLabel, m_strPcodeWildname);
}

bool CAREView::SelectByPcode(int beginLabel, const std::string &wildname) {
  std::string pattern;
  quillary::MaskExpression(wildname, GetGrid()->GetTextEncoding(), pattern);
  return SelectByExpression(beginLabel, pattern.c_str());
}

bool CAREView::SelectByExpression(int beginLabel, const char *expression) {
  // Compiled before the grid is touched, so a bad expression changes no selection.
  Expression expr;
  if (!expr.Compile(expression)) {
    platform::ShowMessage(yarrick::kMsgPcodeFailed, platform::MessageButtons::Ok,
                          platform::MessageIcon::Warning);
    return false;
  }
  const CQBWaitCursor wait;
  CQBGridModel &grid = *GetGrid();
  bool first = true;
  const auto select = [&](long from, long to) {
    // The view moves to the first record selected and stays there for the later ones.
    if (first) {
      ScrollRowToTop(from);
      first = false;
    }
    grid.SelectRange(0, from, 2, to);
  };
  const long rows = grid.GetNumberRows();
  long start = 0;
  bool matches = false;
  for (long row = 0; row < rows; ++row) {
    const std::string labelText = grid.QuickGetText(0, row);
    // Rows without a label, such as comments, decide nothing but are still selected with the
    // record around them.
    if (labelText.empty()) {
      continue;
    }
    const long label = QBCellNumber(labelText).value_or(0);
    const std::string data = grid.QuickGetText(2, row);
    if (label == beginLabel) {
      // The record that ends here must be selected before start moves on. With begin label 5,
      // labels 5, 4, 5, 4 and a mask that fits only the second code, row 2 selects nothing and
      // sets start to 2; row 3 then matches.
      if (matches) {
        select(start, row - 1);
      }
      start = row;
      // When records begin with label 4, this row is also the point-code row, and the branch below
      // never sees it.
      matches = beginLabel == 4 && !data.empty() && expr.Matches(data);
    } else if (label == 4 && !data.empty()) {
      matches = expr.Matches(data);
    }
  }
  // No begin row follows the last record; in the example above this selects rows 2 to 3.
  if (matches) {
    select(start, rows - 1);
  }
  grid.RedrawAll();
  return true;
}
