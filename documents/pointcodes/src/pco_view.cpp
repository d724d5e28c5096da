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

CPcodeReplaceDlg::CPcodeReplaceDlg(CQBView *view) : CQBColumnReplaceDlg(view, Captions(), 1008) {}

CVelPCodeView::CVelPCodeView(CQBDocument *document, QWidget *parent) : CQBView(document, parent) {
  OfferFindReplace();
}

// The dialogs are children and go with the view.
CVelPCodeView::~CVelPCodeView() = default;

CVelPCodeDoc *CVelPCodeView::GetDocument() const {
  return dynamic_cast<CVelPCodeDoc *>(CQBView::GetDocument());
}

void CVelPCodeView::OnInitialUpdate() {
  CQBView::OnInitialUpdate();
  CQBGridModel &grid = *GetGrid();
  const long rows = CQBView::GetDocument() ? CQBView::GetDocument()->m_dataSource.GetNumRows() : 0;
  grid.SetRowHeader(rows + 1);
  // The headings after the row count: stored into an empty source they would make a row.
  grid.SetColHeader(4, olwen::kColumnHeadings);
  grid.SetColumnWidth(2, 30);
  grid.SetColumnWidth(3, 10);
  grid.SetColumnAlignment(0, QB_ALIGNCENTER);
  for (int col = 1; col < 4; ++col) {
    grid.SetColumnAlignment(col, QB_ALIGNLEFT);
  }
  m_nSortKind = olwen::kSortByNumber;
  SetDialogOpen(false);
}

void CVelPCodeView::OnDraw(QPainter &painter) { CQBView::OnDraw(painter); }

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
    return CQBView::OnCommand(id);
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
    return CQBView::GetCommandState(id);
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

void CVelPCodeView::OnFind() {
  if (!m_pFindDlg) {
    m_pFindDlg = new CPcodeFindDlg(this);
    connect(m_pFindDlg.data(), &CQBColumnFindDlg::closed, this, &CVelPCodeView::OnCancelFind,
            Qt::QueuedConnection);
  }
  m_pFindDlg->show();
  m_pFindDlg->raise();
  m_pFindDlg->repaint();
  SetDialogOpen(true);
}

void CVelPCodeView::OnReplace() {
  if (!m_pReplaceDlg) {
    m_pReplaceDlg = new CPcodeReplaceDlg(this);
    connect(m_pReplaceDlg.data(), &CQBColumnReplaceDlg::closed, this,
            &CVelPCodeView::OnCancelReplace, Qt::QueuedConnection);
  }
  m_pReplaceDlg->show();
  m_pReplaceDlg->raise();
  m_pReplaceDlg->repaint();
  SetDialogOpen(true);
}

void CVelPCodeView::OnCancelFind(CQBColumnFindDlg *dialog) {
  if (!dialog || !m_pFindDlg || dialog != m_pFindDlg.data()) {
    return;
  }
  delete m_pFindDlg.data();
  m_pFindDlg = nullptr;
  SetDialogOpen(false);
}

void CVelPCodeView::OnCancelReplace(CQBColumnReplaceDlg *dialog) {
  if (!dialog || !m_pReplaceDlg || dialog != m_pReplaceDlg.data()) {
    return;
  }
  delete m_pReplaceDlg.data();
  m_pReplaceDlg = nullptr;
  SetDialogOpen(false);
}
