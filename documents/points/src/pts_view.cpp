/*
 * Connects the points grid on screen with the document and the row operations. A menu command
 * reaches OnCommand, which passes it to a handler; the handler asks the user what it needs, then
 * works on the grid or has the document write the area file. Typed cell text goes the other way,
 * through CheckCellText to the document's CheckEntry. Two variables shared by the whole program
 * can put other code in place of the sort dialog and the area file dialog.
 */
#include <nimbrel/pts_view.h>

#include <nimbrel/pts_doc.h>
#include <nimbrel/strings.h>

#include <quillary/dialogs.h>
#include <quillary/docfiles.h>
#include <quillary/filedialog.h>

#include <platform/file_dialogs.h>
#include <platform/messages.h>

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <iterator>
#include <vector>

namespace {

// Both stay in force for every view until they are set again.
CPTSSortDlg::Presenter g_sortPresenter = nullptr;
CPTSView::AreaPathChooser g_areaChooser;

std::vector<std::string> Captions() {
  return {std::begin(nimbrel::kColumnCaptions), std::end(nimbrel::kColumnCaptions)};
}

// Gives no value when the user cancels, which the caller must tell apart from a chosen path.
std::optional<std::string> AskAreaPath(const std::string &proposed, QWidget *parent) {
  CQBFileDialog dialog(false, ".are", proposed,
                       platform::kHideReadOnly | platform::kOverwritePrompt,
                       "Area (*.are)|*.are||", parent);
  if (dialog.DoModal() != 1) {
    return std::nullopt;
  }
  return dialog.GetPathName();
}

} // namespace

// ---- dialogs

CPTSFindDlg::CPTSFindDlg(CQBView *view)
    : CQBColumnFindDlg(view, Captions(), 1003, quillary::kMaxDataMask) {}

CPTSReplaceDlg::CPTSReplaceDlg(CQBView *view) : CQBColumnReplaceDlg(view, Captions(), 1008) {}

CPTSSortDlg::CPTSSortDlg(CPTSSortModel &model, QWidget *parent)
    : QDialog(parent), fromEdit(new QLineEdit(this)), toEdit(new QLineEdit(this)),
      ok(new QPushButton(QStringLiteral("OK"), this)),
      cancel(new QPushButton(QStringLiteral("Cancel"), this)), m_model(model) {
  setWindowTitle(QStringLiteral("Sort Options"));
  fromEdit->setObjectName(QStringLiteral("1001"));
  toEdit->setObjectName(QStringLiteral("1002"));
  ok->setObjectName(QStringLiteral("1"));
  cancel->setObjectName(QStringLiteral("2"));
  // Enter in either field works as a click on OK, so it runs the same check.
  ok->setDefault(true);
  fromEdit->setText(QString::fromStdString(m_model.fromText));
  toEdit->setText(QString::fromStdString(m_model.toText));
  auto *range = new QGroupBox(QStringLiteral("Point/Pcode range"), this);
  auto *form = new QFormLayout(range);
  form->addRow(QStringLiteral("&From"), fromEdit);
  form->addRow(QStringLiteral("&To"), toEdit);
  auto *buttons = new QVBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addStretch();
  auto *layout = new QHBoxLayout(this);
  layout->addWidget(range);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &CPTSSortDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &CPTSSortDlg::reject);
}

// Copies the typed texts into the model before the check, since Validate reads them from there.
// When it fails, QDialog::accept is not called: the dialog stays open with the texts as typed, to
// be corrected or cancelled.
void CPTSSortDlg::accept() {
  m_model.fromText = fromEdit->text().toStdString();
  m_model.toText = toEdit->text().toStdString();
  if (m_model.Validate()) {
    QDialog::accept();
  }
}

void CPTSSortDlg::SetPresenter(Presenter presenter) { g_sortPresenter = presenter; }

int CPTSSortDlg::DoModal(CPTSSortModel &model, QWidget *parent) {
  return QBDoModal<CPTSSortDlg>(g_sortPresenter, model, parent);
}

// ---- the view

CPTSView::CPTSView(CQBDocument *document, QWidget *parent)
    : CQBColumnSearchView(document, parent) {}

// Null when the view's document is of another class or missing; the callers test for that.
CPTSDoc *CPTSView::GetPtsDocument() const { return dynamic_cast<CPTSDoc *>(GetDocument()); }

// Setting an empty chooser brings the file dialog back.
void CPTSView::SetAreaPathChooser(AreaPathChooser chooser) { g_areaChooser = std::move(chooser); }

void CPTSView::OnInitialUpdate() {
  CQBView::OnInitialUpdate();
  // The base class goes first, then the grid gets its five columns, and only then their widths.
  SetUpGrid(5, nimbrel::kColumnHeadings, {}, false);
  for (int col = 0; col < 5; ++col) {
    GetGrid()->SetColWidth(col, nimbrel::kColumnWidths[col]);
  }
}

// An empty answer from CheckEntry means the text may stand. Otherwise the reason is shown here and
// false is returned, so the caller need not show a message of its own. With no points document
// there is nothing to check against and the text is accepted.
bool CPTSView::CheckCellText(int column, long row, const std::string &text) {
  CPTSDoc *doc = GetPtsDocument();
  const std::string why = doc ? doc->CheckEntry(column, row, text) : std::string();
  if (why.empty()) {
    return true;
  }
  platform::ShowMessage(why, platform::MessageButtons::Ok, platform::MessageIcon::Warning);
  return false;
}

// True means the id was handled here, even if the user then cancelled or the conversion failed.
bool CPTSView::OnCommand(int id) {
  switch (id) {
  case nimbrel::ID_CONVERT_TO_AREA:
    OnConvertToArea();
    return true;
  case nimbrel::ID_RENUMBER:
    OnRenumber();
    return true;
  case nimbrel::ID_SORT_BY_POINT:
    OnSortByPoint();
    return true;
  case nimbrel::ID_SORT_BY_RANGE:
    OnSortByRange();
    return true;
  default:
    // Find, replace and the other shared commands are left to the base class; without this call
    // they would do nothing in this view.
    return CQBColumnSearchView::OnCommand(id);
  }
}

// The four commands are enabled whatever the grid holds. A new command needs a case here as well
// as in OnCommand.
QBCommandState CPTSView::GetCommandState(int id) {
  switch (id) {
  case nimbrel::ID_CONVERT_TO_AREA:
  case nimbrel::ID_RENUMBER:
  case nimbrel::ID_SORT_BY_POINT:
  case nimbrel::ID_SORT_BY_RANGE:
    return QBCommandState::Enabled;
  default:
    return CQBColumnSearchView::GetCommandState(id);
  }
}

void CPTSView::OnConvertToArea() {
  CPTSDoc *doc = GetPtsDocument();
  if (!doc) {
    return;
  }
  const std::string proposed = nimbrel::ProposedAreaPath(doc->GetPathName());
  const std::optional<std::string> path =
      g_areaChooser ? g_areaChooser(proposed, this) : AskAreaPath(proposed, this);
  // Cancelling and an empty path both end the command without writing. The result of ConvertToArea
  // is not needed, as it reports success itself and passes its failure message to WriteFile.
  if (path && !path->empty()) {
    doc->ConvertToArea(*path);
  }
}

void CPTSView::OnRenumber() {
  // Asked first because the old point numbers are overwritten; any answer but Yes leaves the grid
  // untouched.
  if (platform::ShowMessage(nimbrel::kMsgRenumber, platform::MessageButtons::YesNo,
                            platform::MessageIcon::Question) != platform::MessageResult::Yes) {
    return;
  }
  nimbrel::RenumberRows(*GetGrid());
}

void CPTSView::OnSortByPoint() { nimbrel::SortByPoint(*this); }

void CPTSView::OnSortByRange() {
  CPTSSortModel model;
  // The dialog's accept() lets it close with 1 only after Validate has stored both bounds, so the
  // range is read after this test and not before.
  if (CPTSSortDlg::DoModal(model, this) != 1) {
    return;
  }
  // Lives to the end of the function, so it spans both the deletion and the sort.
  const CQBWaitCursor wait;
  // The deletion comes first, so that the sort handles just the rows that remain. With 5 to 10,
  // points 4 and 11 go while 5 and 10 stay.
  nimbrel::DeleteOutsideRange(*GetGrid(), model.GetFrom(), model.GetTo());
  nimbrel::SortByPoint(*this);
}

CQBColumnFindDlg *CPTSView::MakeFindDialog() { return new CPTSFindDlg(this); }

CQBColumnReplaceDlg *CPTSView::MakeReplaceDialog() { return new CPTSReplaceDlg(this); }
