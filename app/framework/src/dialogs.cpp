/*
 * Builds the find, replace, go-to-row and label-insert dialogs out of Qt widgets and joins them to
 * models that do the searching, replacing and row checking. A click reads the fields into the
 * model, calls it, and then repaints the grid or passes the outcome to the view. Text typed into
 * the masks is converted for the grid, so the view must already have a grid and a control when
 * those buttons are pressed. Three of the dialogs are modeless and start hidden; the go-to dialog
 * decides in accept() whether it may close.
 */
#include <quillary/dialogs.h>

#include <quillary/mdiframe.h>
#include <quillary/view.h>

#include "qtext.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The decimal id becomes the object name, so the label mask of the find dialog is found by name as
// "1015". Changing an id breaks any lookup by that name.
QLineEdit* Edit(QWidget* parent, int id, int maxLength) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::number(id));
  edit->setMaxLength(maxLength);
  return edit;
}

// QDialog turns autoDefault on for its push buttons, and Enter would then follow the focus. With
// it off, Enter in a field presses the button marked with setDefault(); CReplaceDlg marks none, so
// Enter there replaces nothing by accident.
QPushButton* Button(QWidget* parent, int id, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::number(id));
  button->setAutoDefault(false);
  return button;
}

// "Label = Data" in one row of a grid layout.
void AddMaskRow(QGridLayout* grid, int row, const QString& caption, QLineEdit* label, QLineEdit* data) {
  // Labels made without a parent get one from the layout once it is installed on the dialog, which
  // then owns and deletes them.
  grid->addWidget(quillary::BuddyLabel(caption, label), row, 0);
  grid->addWidget(label, row, 1);
  grid->addWidget(new QLabel(QStringLiteral("=")), row, 2);
  grid->addWidget(data, row, 3);
}

}  // namespace

// ---- Find Entry

CFindDlg::CFindDlg(CQBView* view) : QDialog(view), m_view(view), m_model(view) {
  setWindowTitle(QStringLiteral("Find Entry"));
  setModal(false);
  labelEdit = Edit(this, 1015, quillary::kMaxLabelMask);
  dataEdit = Edit(this, 1014, quillary::kMaxDataMask);
  // The radio buttons get the group box as parent when they enter its layout. Sharing that parent
  // is what makes them exclude each other.
  upButton = new QRadioButton(QStringLiteral("&Up"));
  upButton->setObjectName(QStringLiteral("1013"));
  downButton = new QRadioButton(QStringLiteral("&Down"));
  downButton->setObjectName(QStringLiteral("1012"));
  downButton->setChecked(true);
  matchCase = new QCheckBox(QStringLiteral("Match &Case"), this);
  matchCase->setObjectName(QStringLiteral("1011"));
  findNext = Button(this, 1, QStringLiteral("&Find Next"));
  findNext->setDefault(true);
  cancel = Button(this, 2, QStringLiteral("Cancel"));

  auto* masks = new QGridLayout;
  masks->addWidget(quillary::BuddyLabel(QStringLiteral("Fi&nd What:"), dataEdit), 0, 0, 1, 4);
  AddMaskRow(masks, 1, QStringLiteral("&Label"), labelEdit, dataEdit);
  auto* direction = new QGroupBox(QStringLiteral("Direction"), this);
  auto* directionLayout = new QHBoxLayout(direction);
  directionLayout->addWidget(upButton);
  directionLayout->addWidget(downButton);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(findNext);
  buttons->addWidget(cancel);
  buttons->addStretch();
  auto* left = new QVBoxLayout;
  left->addLayout(masks);
  left->addWidget(direction);
  left->addWidget(matchCase);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left);
  layout->addLayout(buttons);

  connect(findNext, &QPushButton::clicked, this, &CFindDlg::OnFindNext);
  connect(cancel, &QPushButton::clicked, this, &CFindDlg::reject);
  hide();
}

// The check comes before the first assignment, so refused text leaves the model with the masks of
// the previous search.
void CFindDlg::OnFindNext() {
  const CQBGridModel &grid = *m_view->GetGrid();
  // A character the file cannot hold would become "?", which matches any one.
  if (!quillary::GridHolds(grid, labelEdit->text() + dataEdit->text())) {
    return;
  }
  CQBRowSearch& search = m_model.search;
  search.labelMask = quillary::FromQt(labelEdit->text(), grid);
  search.dataMask = quillary::FromQt(dataEdit->text(), grid);
  search.matchCase = matchCase->isChecked();
  search.down = !upButton->isChecked();
  m_model.FindNext();
  m_view->GetControl()->viewport()->update();
}

// Qt routes Escape and the window's close button through reject() as well as Cancel, so this one
// override tells the view about each way of closing.
void CFindDlg::reject() {
  m_view->PostQBMessage(QB_MSG_FIND_CLOSED, 0, this);
  QDialog::reject();
}

// ---- Replace Entry

CReplaceDlg::CReplaceDlg(CQBView* view) : QDialog(view), m_view(view), m_model(view) {
  setWindowTitle(QStringLiteral("Replace Entry"));
  setModal(false);
  findLabel = Edit(this, 1010, quillary::kMaxLabelMask);
  findData = Edit(this, 1009, quillary::kMaxDataMask);
  replaceLabel = Edit(this, 1008, quillary::kMaxLabelMask);
  replaceData = Edit(this, 1007, quillary::kMaxDataMask);
  matchCase = new QCheckBox(QStringLiteral("Match &Case"), this);
  matchCase->setObjectName(QStringLiteral("1006"));
  findNext = Button(this, 1005, QStringLiteral("&Find Next"));
  replace = Button(this, 1004, QStringLiteral("&Replace"));
  replaceAll = Button(this, 1003, QStringLiteral("Replace &All"));
  cancel = Button(this, 2, QStringLiteral("Cancel"));

  auto* masks = new QGridLayout;
  masks->addWidget(quillary::BuddyLabel(QStringLiteral("Fi&nd What:"), findData), 0, 0, 1, 4);
  AddMaskRow(masks, 1, QStringLiteral("&Label"), findLabel, findData);
  masks->addWidget(quillary::BuddyLabel(QStringLiteral("Re&place With:"), replaceData), 2, 0, 1, 4);
  // The replacement row has no caption of its own but uses the same grid columns, which keeps its
  // two fields under the two search fields.
  AddMaskRow(masks, 3, QString(), replaceLabel, replaceData);
  masks->addWidget(matchCase, 4, 0, 1, 4);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {findNext, replace, replaceAll, cancel}) {
    buttons->addWidget(b);
  }
  buttons->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(masks);
  layout->addLayout(buttons);

  // The handlers below capture this lambda by value, because it is a local that is gone when the
  // constructor returns.
  const auto update = [this] { m_view->GetControl()->viewport()->update(); };
  connect(findNext, &QPushButton::clicked, this, [this, update] {
    ReadFields();
    m_model.FindNext(0);
    update();
  });
  connect(replace, &QPushButton::clicked, this, [this, update] {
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
  connect(cancel, &QPushButton::clicked, this, &CReplaceDlg::reject);
  hide();
}

// Fills the model first and tests the four texts afterwards. After a false the model already holds
// the converted texts, so Replace and Replace All must stop there or altered characters would
// reach the cells.
bool CReplaceDlg::ReadFields() {
  const CQBGridModel &grid = *m_view->GetGrid();
  m_model.search.labelMask = quillary::FromQt(findLabel->text(), grid);
  m_model.search.dataMask = quillary::FromQt(findData->text(), grid);
  m_model.search.matchCase = matchCase->isChecked();
  m_model.replaceLabel = quillary::FromQt(replaceLabel->text(), grid);
  m_model.replaceData = quillary::FromQt(replaceData->text(), grid);
  return quillary::GridHolds(grid, findLabel->text() + findData->text() + replaceLabel->text() +
                                       replaceData->text());
}

void CReplaceDlg::reject() {
  m_view->PostQBMessage(QB_MSG_REPLACE_CLOSED, 0, this);
  QDialog::reject();
}

// ---- Go To

CGotoLineDlg::CGotoLineDlg(long rows, QWidget* parent) : QDialog(parent), m_model(rows) {
  setWindowTitle(QStringLiteral("Go To"));
  rowEdit = Edit(this, 1000, 32767);
  rowEdit->setText(quillary::ToQt(m_model.rowText));
  goTo = Button(this, 1, QStringLiteral("&Go To"));
  goTo->setDefault(true);
  QPushButton* close = Button(this, 2, QStringLiteral("Close"));
  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Enter row number:")), 0, 0);
  layout->addWidget(rowEdit, 1, 0);
  layout->addWidget(goTo, 0, 1);
  layout->addWidget(close, 1, 1);
  connect(goTo, &QPushButton::clicked, this, &CGotoLineDlg::accept);
  connect(close, &QPushButton::clicked, this, &CGotoLineDlg::reject);
}

// Closes the dialog only when the model takes the row text. Otherwise QDialog::accept() is not
// called and the dialog stays open with the text as typed, ready to be corrected.
void CGotoLineDlg::accept() {
  m_model.rowText = quillary::FromQt(rowEdit->text());
  if (m_model.Accept()) {
    QDialog::accept();
  }
}

// ---- Insert Label Number

CLabelInsertDlg::CLabelInsertDlg(CQBMDIFrameWnd* frame) : QDialog(frame), m_frame(frame) {
  setWindowTitle(QStringLiteral("Insert Label Number"));
  setModal(false);
  list = new QListWidget(this);
  list->setObjectName(QStringLiteral("1001"));
  insert = Button(this, 1, QStringLiteral("Insert"));
  insert->setDefault(true);
  cancel = Button(this, 2, QStringLiteral("Cancel"));
  auto* layout = new QGridLayout(this);
  layout->addWidget(quillary::BuddyLabel(QStringLiteral("&Label number:"), list), 0, 0);
  layout->addWidget(list, 1, 0, 3, 1);
  layout->addWidget(insert, 1, 1);
  layout->addWidget(cancel, 2, 1);
  connect(insert, &QPushButton::clicked, this, &CLabelInsertDlg::OnInsert);
  connect(cancel, &QPushButton::clicked, this, &CLabelInsertDlg::reject);
  connect(list, &QListWidget::itemDoubleClicked, this, &CLabelInsertDlg::OnInsert);
  PopulateListBox();
  // A first row is selected at once, so that Insert works without a click in the list; an empty
  // list has no row to select.
  if (list->count() > 0) {
    list->setCurrentRow(0);
  }
  // At the right edge of the screen, centred vertically, hidden until the frame shows it.
  adjustSize();
  // The size must be settled by adjustSize() before it is used here. On a 1920 by 1080 screen a
  // 300 by 400 dialog goes to x = 1620, y = 340; one taller than the screen starts at y = 0, so
  // its top stays visible.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    const int y = height() > area.height() ? 0 : (area.height() - height()) / 2;
    move(area.width() - width(), y);
  }
  hide();
}

// Adds the items in the order of m_model.lines, because OnInsert hands the row number of the list
// to the model as an index. Sorting the list widget would break that match. The label number
// travels along in Qt::UserRole.
void CLabelInsertDlg::PopulateListBox() {
  m_model.PopulateListBox();
  list->clear();
  for (const QBLabelLine& line : m_model.lines) {
    auto* item = new QListWidgetItem(quillary::ToQt(line.text), list);
    item->setData(Qt::UserRole, line.label);
  }
}

// Model and list are emptied together, so that no list row is left without its model line.
void CLabelInsertDlg::DepopulateListBox() {
  m_model.DepopulateListBox();
  list->clear();
}

// The dialog stays open afterwards, so several labels can be inserted one after another. A double
// click in the list arrives here too.
void CLabelInsertDlg::OnInsert() {
  const QList<QListWidgetItem*> selected = list->selectedItems();
  // With nothing selected the model is given -1; a negative label back means there is nothing to
  // insert.
  const int row = selected.isEmpty() ? -1 : list->row(selected.first());
  const int label = m_model.Insert(row);
  if (label < 0) {
    return;
  }
  CQBView* view = m_frame ? m_frame->GetActiveView() : nullptr;
  if (!view) {
    return;
  }
  view->PostQBMessage(QB_MSG_INSERT_LABEL, label, this);
  // Queued, so listeners run from the event loop after this click has been handled. Since the
  // dialog is the context object, Qt drops the call if the dialog is destroyed first.
  QMetaObject::invokeMethod(this, [this, label] { emit labelInserted(label, this); }, Qt::QueuedConnection);
}

// Hides the dialog without going through QDialog::reject(), so the signals finished and rejected
// are not emitted. The object and its list remain for the next showing.
void CLabelInsertDlg::reject() {
  hide();
  m_model.shown = 0;
  setResult(QDialog::Rejected);
}
