/*
 * Shows a point-code list as a four-column grid and carries out its menu commands; ids it does not
 * handle go on to the base class. Each sort command stores its kind in m_nSortKind before sorting,
 * and the menu state is worked out from that same field, so the check mark sits on the sort last
 * asked for. Renumbering goes ahead only after a Yes in the message box.
 */
#include <olwen/pco_view.h>

#include <olwen/pco_doc.h>
#include <olwen/strings.h>

#include <platform/messages.h>

#include <iterator>
#include <vector>

namespace {

std::vector<std::string> Captions() {
  return {std::begin(olwen::kColumnCaptions), std::end(olwen::kColumnCaptions)};
}

} // namespace

CPcodeFindDlg::CPcodeFindDlg(CQBView *view)
    : CQBColumnFindDlg(view, Captions(), 1003, olwen::kMaxFindMask) {}

// The column buttons take consecutive ids from 1008, so the one for column 3, the extension, is
// 1011.
CPcodeReplaceDlg::CPcodeReplaceDlg(CQBView *view) : CQBColumnReplaceDlg(view, Captions(), 1008) {}

CVelPCodeView::CVelPCodeView(CQBDocument *document, QWidget *parent)
    : CQBColumnSearchView(document, parent) {}

CVelPCodeDoc *CVelPCodeView::GetDocument() const {
  // Null when the attached document is of another class or there is none.
  return dynamic_cast<CVelPCodeDoc *>(CQBView::GetDocument());
}

void CVelPCodeView::OnInitialUpdate() {
  CQBView::OnInitialUpdate();
  // Sets only the starting check mark; nothing is sorted here, so a list read as 10, 4 is shown as
  // 10, 4.
  m_nSortKind = olwen::kSortByNumber;
  SetUpGrid(4, olwen::kColumnHeadings, {{2, 30}, {3, 10}});
}

bool CVelPCodeView::OnCommand(int id) {
  switch (id) {
  case olwen::ID_RENUMBER:
    OnRenumberPcodes();
    return true;
  case olwen::ID_SORT_BY_NUMBER:
    OnSortByPcode();
    return true;
  case olwen::ID_SORT_BY_ABBREVIATION:
    OnSortByPcodeAbbrev();
    return true;
  case olwen::ID_SORT_BY_DESCRIPTION:
    OnSortByPcodeDesc();
    return true;
  default:
    return CQBColumnSearchView::OnCommand(id);
  }
}

QBCommandState CVelPCodeView::GetCommandState(int id) {
  const auto check = [this](int kind) {
    return m_nSortKind == kind ? QBCommandState::Checked : QBCommandState::Enabled;
  };
  switch (id) {
  case olwen::ID_SORT_BY_NUMBER:
    return check(olwen::kSortByNumber);
  case olwen::ID_SORT_BY_ABBREVIATION:
    return check(olwen::kSortByAbbreviation);
  case olwen::ID_SORT_BY_DESCRIPTION:
    return check(olwen::kSortByDescription);
  case olwen::ID_RENUMBER:
    return QBCommandState::Enabled;
  default:
    return CQBColumnSearchView::GetCommandState(id);
  }
}

void CVelPCodeView::OnRenumberPcodes() {
  if (platform::ShowMessage(olwen::kMsgRenumber, platform::MessageButtons::YesNo,
                            platform::MessageIcon::Question) != platform::MessageResult::Yes) {
    return;
  }
  olwen::RenumberPcodes(*this);
}

void CVelPCodeView::SortGridBy(int kind) { olwen::SortGridBy(*this, kind); }

void CVelPCodeView::OnSortByPcode() {
  m_nSortKind = olwen::kSortByNumber;
  SortGridBy(m_nSortKind);
}

void CVelPCodeView::OnSortByPcodeAbbrev() {
  m_nSortKind = olwen::kSortByAbbreviation;
  SortGridBy(m_nSortKind);
}

void CVelPCodeView::OnSortByPcodeDesc() {
  m_nSortKind = olwen::kSortByDescription;
  SortGridBy(m_nSortKind);
}

CQBColumnFindDlg *CVelPCodeView::MakeFindDialog() { return new CPcodeFindDlg(this); }

CQBColumnReplaceDlg *CVelPCodeView::MakeReplaceDialog() { return new CPcodeReplaceDlg(this); }
