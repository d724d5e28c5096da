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

QPushButton *Button(QWidget *parent, int id, const QString &text) {
  auto *button = new QPushButton(text, parent);
  button->setObjectName(QString::number(id));
  button->setAutoDefault(false);
  return button;
}

QLineEdit *Edit(QWidget *parent, int id, int maxLength) {
  auto *edit = new QLineEdit(parent);
  edit->setObjectName(QString::number(id));
  edit->setMaxLength(maxLength);
  return edit;
}

// The column radio buttons in a group box, the first checked.
QGroupBox *ColumnBox(QWidget *parent, const std::vector<std::string> &captions, int firstId,
                     std::vector<QRadioButton *> &buttons) {
  auto *box = new QGroupBox(QStringLiteral("Column"), parent);
  auto *layout = new QVBoxLayout(box);
  auto *group = new QButtonGroup(box);
  for (size_t i = 0; i < captions.size(); ++i) {
    auto *button = new QRadioButton(quillary::ToQt(captions[i]), box);
    button->setObjectName(QString::number(firstId + static_cast<int>(i)));
    group->addButton(button);
    layout->addWidget(button);
    buttons.push_back(button);
  }
  if (!buttons.empty()) {
    buttons.front()->setChecked(true);
  }
  return box;
}

int CheckedColumn(const std::vector<QRadioButton *> &buttons) {
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i]->isChecked()) {
      return static_cast<int>(i);
    }
  }
  return 0;
}

} // namespace

// ---- Find Entry

CQBColumnFindDlg::CQBColumnFindDlg(CQBView *view, const std::vector<std::string> &captions,
                                   int firstColumnId, int maxMask)
    : QDialog(view), m_view(view), m_model(view) {
  setWindowTitle(QStringLiteral("Find Entry"));
  setModal(false);
  m_model.search.maxDataMask = maxMask;
  QGroupBox *columnBox = ColumnBox(this, captions, firstColumnId, columns);
  maskEdit = Edit(this, 1030, maxMask);
  auto *direction = new QGroupBox(QStringLiteral("Direction"), this);
  upButton = new QRadioButton(QStringLiteral("&Up"), direction);
  upButton->setObjectName(QStringLiteral("1031"));
  downButton = new QRadioButton(QStringLiteral("&Down"), direction);
  downButton->setObjectName(QStringLiteral("1032"));
  downButton->setChecked(true);
  auto *directionLayout = new QHBoxLayout(direction);
  directionLayout->addWidget(upButton);
  directionLayout->addWidget(downButton);
  matchCase = new QCheckBox(QStringLiteral("&Match Case"), this);
  matchCase->setObjectName(QStringLiteral("1033"));
  findNext = Button(this, 1, QStringLiteral("Find Next"));
  findNext->setDefault(true);
  cancel = Button(this, 2, QStringLiteral("Cancel"));

  auto *left = new QVBoxLayout;
  left->addWidget(new QLabel(QStringLiteral("Fi&nd What:")));
  left->addWidget(maskEdit);
  left->addWidget(columnBox);
  left->addWidget(direction);
  left->addWidget(matchCase);
  auto *buttons = new QVBoxLayout;
  buttons->addWidget(findNext);
  buttons->addWidget(cancel);
  buttons->addStretch();
  auto *layout = new QHBoxLayout(this);
  layout->addLayout(left);
  layout->addLayout(buttons);

  connect(findNext, &QPushButton::clicked, this, &CQBColumnFindDlg::OnFindNext);
  connect(cancel, &QPushButton::clicked, this, &CQBColumnFindDlg::reject);
  hide();
}

int CQBColumnFindDlg::GetColumn() const { return CheckedColumn(columns); }

void CQBColumnFindDlg::OnFindNext() {
  CQBRowSearch &search = m_model.search;
  search.column = GetColumn();
  search.dataMask = quillary::FromQt(maskEdit->text());
  search.matchCase = matchCase->isChecked();
  search.down = !upButton->isChecked();
  m_model.FindNext();
  m_view->GetControl()->viewport()->update();
}

void CQBColumnFindDlg::reject() {
  emit closed(this);
  QDialog::reject();
}

// ---- Replace Entry

CQBColumnReplaceDlg::CQBColumnReplaceDlg(CQBView *view, const std::vector<std::string> &captions,
                                         int firstColumnId)
    : QDialog(view), m_view(view), m_model(view) {
  setWindowTitle(QStringLiteral("Replace Entry"));
  setModal(false);
  QGroupBox *columnBox = ColumnBox(this, captions, firstColumnId, columns);
  searchEdit = Edit(this, 1037, quillary::kMaxDataMask);
  replaceEdit = Edit(this, 1032, quillary::kMaxDataMask);
  matchCase = new QCheckBox(QStringLiteral("&Match Case"), this);
  matchCase->setObjectName(QStringLiteral("1038"));
  findNext = Button(this, 1039, QStringLiteral("&Find Next"));
  replace = Button(this, 1034, QStringLiteral("&Replace"));
  replaceAll = Button(this, 1035, QStringLiteral("Replace &All"));
  cancel = Button(this, 2, QStringLiteral("Cancel"));

  auto *left = new QVBoxLayout;
  left->addWidget(new QLabel(QStringLiteral("Fi&nd What:")));
  left->addWidget(searchEdit);
  left->addWidget(new QLabel(QStringLiteral("Re&place With:")));
  left->addWidget(replaceEdit);
  left->addWidget(columnBox);
  left->addWidget(matchCase);
  auto *buttons = new QVBoxLayout;
  for (QPushButton *b : {findNext, replace, replaceAll, cancel}) {
    buttons->addWidget(b);
  }
  buttons->addStretch();
  auto *layout = new QHBoxLayout(this);
  layout->addLayout(left);
  layout->addLayout(buttons);

  const auto update = [this] { m_view->GetControl()->viewport()->update(); };
  connect(findNext, &QPushButton::clicked, this, [this, update] {
    ReadFields();
    m_model.FindNext(0);
    update();
  });
  connect(replace, &QPushButton::clicked, this, [this, update] {
    ReadFields();
    m_model.Replace();
    update();
  });
  connect(replaceAll, &QPushButton::clicked, this, [this, update] {
    ReadFields();
    m_model.ReplaceAll();
    update();
  });
  connect(cancel, &QPushButton::clicked, this, &CQBColumnReplaceDlg::reject);
  hide();
}

int CQBColumnReplaceDlg::GetColumn() const { return CheckedColumn(columns); }

void CQBColumnReplaceDlg::ReadFields() {
  m_model.search.column = GetColumn();
  m_model.search.dataMask = quillary::FromQt(searchEdit->text());
  m_model.search.matchCase = matchCase->isChecked();
  m_model.replaceData = quillary::FromQt(replaceEdit->text());
}

void CQBColumnReplaceDlg::reject() {
  emit closed(this);
  QDialog::reject();
}

// ---- the view

CQBColumnSearchView::CQBColumnSearchView(CQBDocument *document, QWidget *parent)
    : CQBView(document, parent) {
  OfferFindReplace();
}

void CQBColumnSearchView::OnFind() {
  if (!m_pFindDlg) {
    m_pFindDlg = MakeFindDialog();
    connect(m_pFindDlg.data(), &CQBColumnFindDlg::closed, this, &CQBColumnSearchView::OnCancelFind,
            Qt::QueuedConnection);
  }
  m_pFindDlg->show();
  m_pFindDlg->raise();
  m_pFindDlg->repaint();
  SetDialogOpen(true);
}

void CQBColumnSearchView::OnReplace() {
  if (!m_pReplaceDlg) {
    m_pReplaceDlg = MakeReplaceDialog();
    connect(m_pReplaceDlg.data(), &CQBColumnReplaceDlg::closed, this,
            &CQBColumnSearchView::OnCancelReplace, Qt::QueuedConnection);
  }
  m_pReplaceDlg->show();
  m_pReplaceDlg->raise();
  m_pReplaceDlg->repaint();
  SetDialogOpen(true);
}

void CQBColumnSearchView::OnCancelFind(CQBColumnFindDlg *dialog) {
  if (!dialog || !m_pFindDlg || dialog != m_pFindDlg.data()) {
    return;
  }
  delete m_pFindDlg.data();
  m_pFindDlg = nullptr;
  SetDialogOpen(false);
}

void CQBColumnSearchView::OnCancelReplace(CQBColumnReplaceDlg *dialog) {
  if (!dialog || !m_pReplaceDlg || dialog != m_pReplaceDlg.data()) {
    return;
  }
  delete m_pReplaceDlg.data();
  m_pReplaceDlg = nullptr;
  SetDialogOpen(false);
}
