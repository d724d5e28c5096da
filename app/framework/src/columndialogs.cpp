/*
 * Builds the modeless find and replace dialogs that work on one chosen grid column, and the view
 * that opens them. A dialog copies its widgets into its search model before it searches or
 * replaces, leaves the work to the model and then has the grid redrawn. The column radio buttons
 * stand in caption order, and the index of the checked one becomes the search column. The view
 * keeps its dialogs in QPointers, marks itself as having a dialog open while one is shown, and
 * deletes a dialog once its closed signal has come through the event loop.
 */
#include <quillary/columndialogs.h>

#include <quillary/view.h>

#include "qtext.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QPushButton* Button(QWidget* parent, int id, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::number(id));
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in an edit field
  // could then press one of them. With this off, Enter goes to a button only where setDefault
  // names it.
  button->setAutoDefault(false);
  return button;
}

QLineEdit* Edit(QWidget* parent, int id, int maxLength) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::number(id));
  edit->setMaxLength(maxLength);
  return edit;
}

// The column radio buttons in a group box, the first checked.
QGroupBox* ColumnBox(QWidget* parent, const std::vector<std::string>& captions, int firstId,
                     std::vector<QRadioButton*>& buttons) {
  auto* box = new QGroupBox(QStringLiteral("Column"), parent);
  auto* layout = new QVBoxLayout(box);
  auto* group = new QButtonGroup(box);
  for (size_t i = 0; i < captions.size(); ++i) {
    auto* button = new QRadioButton(quillary::ToQt(captions[i]), box);
    // Ids follow the caption order: with a firstId of 100, the third caption gets 102.
    button->setObjectName(QString::number(firstId + static_cast<int>(i)));
    group->addButton(button);
    layout->addWidget(button);
    // The position in this list is the column index that CheckedColumn answers, so buttons must be
    // added in caption order.
    buttons.push_back(button);
  }
  if (!buttons.empty()) {
    // An exclusive group lets the user move the check but not clear it, so a column stays chosen
    // from here on.
    buttons.front()->setChecked(true);
  }
  return box;
}

int CheckedColumn(const std::vector<QRadioButton*>& buttons) {
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i]->isChecked()) {
      return static_cast<int>(i);
    }
  }
  // Column 0 also covers an empty list. The answer must not be -1, which would switch CQBRowSearch
  // to testing the label and data masks on two columns.
  return 0;
}

}  // namespace

// ---- Find Entry

CQBColumnFindDlg::CQBColumnFindDlg(CQBView* view, const std::vector<std::string>& captions, int firstColumnId,
                                   int maxMask)
    : QDialog(view), m_view(view), m_model(view) {
  setWindowTitle(QStringLiteral("Find Entry"));
  setModal(false);
  // The same limit goes to the model and to the edit's maximum length; changing one alone would
  // let them disagree.
  m_model.search.maxDataMask = maxMask;
  QGroupBox* columnBox = ColumnBox(this, captions, firstColumnId, columns);
  maskEdit = Edit(this, 1030, maxMask);
  auto* direction = new QGroupBox(QStringLiteral("Direction"), this);
  // Radio buttons with the same parent exclude one another, so the direction box as parent keeps
  // this pair independent of the column choice.
  upButton = new QRadioButton(QStringLiteral("&Up"), direction);
  upButton->setObjectName(QStringLiteral("1031"));
  downButton = new QRadioButton(QStringLiteral("&Down"), direction);
  downButton->setObjectName(QStringLiteral("1032"));
  downButton->setChecked(true);
  auto* directionLayout = new QHBoxLayout(direction);
  directionLayout->addWidget(upButton);
  directionLayout->addWidget(downButton);
  matchCase = new QCheckBox(QStringLiteral("&Match Case"), this);
  matchCase->setObjectName(QStringLiteral("1033"));
  findNext = Button(this, 1, QStringLiteral("Find Next"));
  findNext->setDefault(true);
  cancel = Button(this, 2, QStringLiteral("Cancel"));

  auto* left = new QVBoxLayout;
  left->addWidget(quillary::BuddyLabel(QStringLiteral("Fi&nd What:"), maskEdit));
  left->addWidget(maskEdit);
  left->addWidget(columnBox);
  left->addWidget(direction);
  left->addWidget(matchCase);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(findNext);
  buttons->addWidget(cancel);
  buttons->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left);
  layout->addLayout(buttons);

  connect(findNext, &QPushButton::clicked, this, &CQBColumnFindDlg::OnFindNext);
  connect(cancel, &QPushButton::clicked, this, &CQBColumnFindDlg::reject);
  hide();
}

int CQBColumnFindDlg::GetColumn() const { return CheckedColumn(columns); }

void CQBColumnFindDlg::OnFindNext() {
  // A character the file cannot hold would become "?", which matches any one.
  if (!quillary::GridHolds(*m_view->GetGrid(), maskEdit->text())) {
    return;
  }
  CQBRowSearch& search = m_model.search;
  search.column = GetColumn();
  search.dataMask = quillary::FromQt(maskEdit->text(), *m_view->GetGrid());
  search.matchCase = matchCase->isChecked();
  search.down = !upButton->isChecked();
  m_model.FindNext();
  m_view->GetControl()->viewport()->update();
}

// Cancel, Escape and the window's close button all end here, so the view hears of the closing
// whichever way the user takes. The dialog object still exists when this returns; the view deletes
// it later.
void CQBColumnFindDlg::reject() {
  emit closed(this);
  QDialog::reject();
}

// ---- Replace Entry

CQBColumnReplaceDlg::CQBColumnReplaceDlg(CQBView* view, const std::vector<std::string>& captions,
                                         int firstColumnId)
    : QDialog(view), m_view(view), m_model(view) {
  setWindowTitle(QStringLiteral("Replace Entry"));
  setModal(false);
  QGroupBox* columnBox = ColumnBox(this, captions, firstColumnId, columns);
  searchEdit = Edit(this, 1037, quillary::kMaxDataMask);
  replaceEdit = Edit(this, 1032, quillary::kMaxDataMask);
  matchCase = new QCheckBox(QStringLiteral("&Match Case"), this);
  matchCase->setObjectName(QStringLiteral("1038"));
  findNext = Button(this, 1039, QStringLiteral("&Find Next"));
  replace = Button(this, 1034, QStringLiteral("&Replace"));
  replaceAll = Button(this, 1035, QStringLiteral("Replace &All"));
  cancel = Button(this, 2, QStringLiteral("Cancel"));

  auto* left = new QVBoxLayout;
  left->addWidget(quillary::BuddyLabel(QStringLiteral("Fi&nd What:"), searchEdit));
  left->addWidget(searchEdit);
  left->addWidget(quillary::BuddyLabel(QStringLiteral("Re&place With:"), replaceEdit));
  left->addWidget(replaceEdit);
  left->addWidget(columnBox);
  left->addWidget(matchCase);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {findNext, replace, replaceAll, cancel}) {
    buttons->addWidget(b);
  }
  buttons->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left);
  layout->addLayout(buttons);

  const auto update = [this] { m_view->GetControl()->viewport()->update(); };
  connect(findNext, &QPushButton::clicked, this, [this, update] {
    ReadFields();
    m_model.FindNext(0);
    update();
  });
  connect(replace, &QPushButton::clicked, this, [this, update] {
    // Leaves before the model touches the grid when a typed character cannot be stored there.
    if (!ReadFields()) {
      return;
    }
    m_model.Replace();
    update();
  });
  connect(replaceAll, &QPushButton::clicked, this, [this, update] {
    if (!ReadFields()) {
      return;
    }
    m_model.ReplaceAll();
    update();
  });
  connect(cancel, &QPushButton::clicked, this, &CQBColumnReplaceDlg::reject);
  hide();
}

int CQBColumnReplaceDlg::GetColumn() const { return CheckedColumn(columns); }

bool CQBColumnReplaceDlg::ReadFields() {
  const CQBGridModel &grid = *m_view->GetGrid();
  m_model.search.column = GetColumn();
  m_model.search.dataMask = quillary::FromQt(searchEdit->text(), grid);
  m_model.search.matchCase = matchCase->isChecked();
  m_model.replaceData = quillary::FromQt(replaceEdit->text(), grid);
  // Joining the two texts checks both with one call: a character that does not fit in either field
  // makes the answer false.
  return quillary::GridHolds(grid, searchEdit->text() + replaceEdit->text());
}

void CQBColumnReplaceDlg::reject() {
  emit closed(this);
  QDialog::reject();
}

// ---- the view

namespace {

// A dialog of the view, made on first use with its closing connected, queued, then shown.
template <class Dialog, class Make, class Closed>
void ShowDialog(CQBColumnSearchView* view, QPointer<Dialog>& dialog, Make make, Closed closed) {
  // The QPointer turns null by itself when the dialog is destroyed elsewhere, for example along
  // with its parent view, so a stale pointer is not shown again.
  if (!dialog) {
    dialog = make();
    // Queued, because the slot deletes the dialog. A direct call would destroy it inside its own
    // reject, which still has to run QDialog::reject after the signal.
    QObject::connect(dialog.data(), &Dialog::closed, view, closed, Qt::QueuedConnection);
  }
  dialog->show();
  dialog->raise();
  dialog->repaint();
}

// The dialog deleted when it is the one that closed; false otherwise.
template <class Dialog>
bool DropDialog(QPointer<Dialog>& dialog, Dialog* closed) {
  // The pointers are only compared. A second notice from a dialog already deleted finds a null
  // QPointer, or another dialog, and is turned away without being dereferenced.
  if (!closed || !dialog || closed != dialog.data()) {
    return false;
  }
  delete dialog.data();
  dialog = nullptr;
  return true;
}

}  // namespace

CQBColumnSearchView::CQBColumnSearchView(CQBDocument* document, QWidget* parent) : CQBView(document, parent) {
  // Sets the flag by which CQBView routes the Find and Replace commands to OnFind and OnReplace.
  OfferFindReplace();
}

void CQBColumnSearchView::OnFind() {
  ShowDialog(this, m_pFindDlg, [this] { return MakeFindDialog(); }, &CQBColumnSearchView::OnCancelFind);
  // Holds both commands disabled until OnCancelFind has dropped the dialog.
  SetDialogOpen(true);
}

void CQBColumnSearchView::OnReplace() {
  ShowDialog(this, m_pReplaceDlg, [this] { return MakeReplaceDialog(); }, &CQBColumnSearchView::OnCancelReplace);
  SetDialogOpen(true);
}

void CQBColumnSearchView::OnCancelFind(CQBColumnFindDlg* dialog) {
  // The open state is cleared only for the dialog that was really dropped; a stray notice must not
  // enable the commands while another dialog is showing.
  if (DropDialog(m_pFindDlg, dialog)) {
    SetDialogOpen(false);
  }
}

void CQBColumnSearchView::OnCancelReplace(CQBColumnReplaceDlg* dialog) {
  if (DropDialog(m_pReplaceDlg, dialog)) {
    SetDialogOpen(false);
  }
}
