/*
 * Connects a report view and its two dialogs to model classes that hold the logic. The modeless
 * label dialog is one instance shared through g_dialog: OnSelect stores the choice in its model
 * and posts MSG_APPLY_SELECTION to a view, whose OnQBMessage hands it to m_model and refreshes the
 * dialog. The modal UDS dialog edits a model supplied by OnCreateUds. Grid events go to m_model
 * first, and those that can affect the dialog then call Refresh.
 */
#include <harlowe/qbr_view.h>

#include <quillary/cp1252.h>
#include <quillary/mdiframe.h>

#include <QApplication>
#include <QButtonGroup>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

using namespace harlowe;

namespace {

// QPointer turns null when the dialog is destroyed, for instance along with its parent frame, so
// the tests of g_dialog hold and GetLabelDialog can build a new one.
QPointer<CQbrDialog> g_dialog;
std::function<bool(CUdsProgramModel&)> g_udsPresenter;

QString QBToQString(const std::string& bytes) {
  QString out;
  // Reading the bytes as unsigned char keeps those above 0x7F positive: 0xE9 is passed on as 233,
  // not as -23.
  for (unsigned char b : bytes) out += QChar(static_cast<char16_t>(quillary::Cp1252ToUnicode(b)));
  return out;
}

std::string QBFromQString(const QString& text) {
  std::string out;
  for (QChar ch : text) {
    const int b = quillary::UnicodeToCp1252(ch.unicode());
    // One byte is produced per UTF-16 unit. A negative lookup result becomes '?', so text can lose
    // characters on the way back to bytes.
    out += static_cast<char>(b < 0 ? '?' : b);
  }
  return out;
}

}  // namespace

// ---- Insert Label Reference

CQbrDialog::CQbrDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Insert Label Reference");
  setModal(false);
  auto* grid = new QGridLayout(this);
  list = new QListWidget(this);
  grid->addWidget(list, 0, 0, 6, 1);
  // Array order fixes the button ids and so the values held in the model's position: 0 left, 1
  // top, 2 none.
  const char* positionTexts[] = {"&On left", "On &top", "&None"};
  auto* positionGroup = new QButtonGroup(this);
  for (int i = 0; i < 3; ++i) {
    positions[i] = new QRadioButton(positionTexts[i], this);
    positionGroup->addButton(positions[i], i);
    grid->addWidget(positions[i], i, 1);
  }
  // The index is likewise the model's justify value; Refresh relies on Decimal being 3.
  const char* justifyTexts[] = {"Left", "Right", "Center", "Decimal"};
  auto* justifyGroup = new QButtonGroup(this);
  for (int i = 0; i < 4; ++i) {
    justify[i] = new QRadioButton(justifyTexts[i], this);
    justifyGroup->addButton(justify[i], i);
    grid->addWidget(justify[i], i, 2);
  }
  grid->addWidget(new QLabel("Width:", this), 4, 1);
  width = new QLineEdit(this);
  grid->addWidget(width, 4, 2);
  grid->addWidget(new QLabel("Precision:", this), 5, 1);
  precision = new QLineEdit(this);
  grid->addWidget(precision, 5, 2);
  select = new QPushButton("Select", this);
  close = new QPushButton("Close", this);
  grid->addWidget(select, 6, 1);
  grid->addWidget(close, 6, 2);
  connect(select, &QPushButton::clicked, this, &CQbrDialog::OnSelect);
  connect(close, &QPushButton::clicked, this, &CQbrDialog::reject);
  connect(list, &QListWidget::itemDoubleClicked, this, [this] { OnSelect(); });
  connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
    // Refresh itself clears the list and sets the row, which raises this signal. Without the flag,
    // that would write a passing row such as -1 into the model and call Refresh again.
    if (m_refreshing) return;
    GetModel().SetSelected(row);
    Refresh();
  });
  // idClicked follows clicks, not the setChecked calls in Refresh, so these two handlers need no
  // m_refreshing test.
  connect(positionGroup, &QButtonGroup::idClicked, this, [this](int id) { GetModel().position = id; });
  connect(justifyGroup, &QButtonGroup::idClicked, this, [this](int id) { GetModel().justify = id; });
  Refresh();
}

// Copies the model into the widgets, replacing whatever text stands in the width and precision
// fields. Call it after changing the model, not before.
void CQbrDialog::Refresh() {
  m_refreshing = true;
  CQbrDialogModel& m = GetModel();
  if (list->count() != static_cast<int>(m.GetEntries().size())) {
    list->clear();
    for (const auto& e : m.GetEntries()) list->addItem(QBToQString(e.text));
  }
  list->setCurrentRow(m.GetSelected());
  const auto& en = m.GetEnabled();
  for (auto* b : positions) b->setEnabled(en.positions);
  justify[3]->setEnabled(en.decimal);
  width->setEnabled(en.width);
  precision->setEnabled(en.precision);
  // A value outside the button range leaves the current radio choice as it is and avoids indexing
  // past the array.
  if (m.position >= 0 && m.position < 3) positions[m.position]->setChecked(true);
  if (m.justify >= 0 && m.justify < 4) justify[m.justify]->setChecked(true);
  width->setText(QString::number(m.width));
  precision->setText(QString::number(m.precision));
  m_refreshing = false;
}

void CQbrDialog::OnSelect() {
  // Select takes the raw field texts; when it returns false, nothing is emitted or posted and the
  // dialog stays open.
  if (!GetModel().Select(width->text().toStdString(), precision->text().toStdString())) return;
  emit selected(this);
  if (auto* frame = qobject_cast<CQBMDIFrameWnd*>(QApplication::activeWindow())) {
    if (CQBView* view = frame->GetActiveView()) view->PostQBMessage(MSG_APPLY_SELECTION, 0, &GetModel());
  }
}

// Hides the dialog without calling QDialog::reject, so the shared instance survives for the next
// ID_QBR_INS_LABEL. Escape and the window's close button arrive here too.
void CQbrDialog::reject() {
  GetModel().visible = false;
  hide();
}

// ---- UDS Program

CUdsProgramDlg::CUdsProgramDlg(CUdsProgramModel& model, QWidget* parent) : QDialog(parent), m_model(model) {
  setWindowTitle("UDS Program");
  auto* grid = new QGridLayout(this);
  auto *numberLabel = new QLabel("&Enter UDS number to store Administration UDS (0 - 17):", this);
  grid->addWidget(numberLabel, 0, 0);
  number = new QLineEdit(QBToQString(model.number), this);
  // The label's mnemonic (Alt+E) goes to the number; without a buddy it would show its "&".
  numberLabel->setBuddy(number);
  grid->addWidget(number, 0, 1);
  grid->addWidget(new QLabel("Output Location:", this), 1, 0);
  folder = new QLineEdit(QBToQString(model.folder), this);
  grid->addWidget(folder, 1, 1);
  browse = new QPushButton("Browse...", this);
  grid->addWidget(browse, 1, 2);
  auto* ok = new QPushButton("OK", this);
  auto* cancel = new QPushButton("Cancel", this);
  grid->addWidget(ok, 2, 1);
  grid->addWidget(cancel, 2, 2);
  connect(ok, &QPushButton::clicked, this, &CUdsProgramDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &CUdsProgramDlg::reject);
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString title = windowTitle().isEmpty() ? QString("Open") : windowTitle();
    const QString chosen = QFileDialog::getExistingDirectory(this, title, folder->text());
    // An empty result means the chooser was cancelled, so the folder already entered is kept.
    if (!chosen.isEmpty()) folder->setText(chosen);
  });
}

void CUdsProgramDlg::accept() {
  m_model.number = number->text().toStdString();
  m_model.folder = QBFromQString(folder->text());
  // Validate takes no arguments and judges what m_model holds, so the fields are stored first. On
  // false the dialog stays open for correction.
  if (!m_model.Validate()) return;
  QDialog::accept();
}

// ---- the view

CQBRView::CQBRView(CQBDocument* document, QWidget* parent) : CQBView(document, parent), m_model(*this) {
  GetLabelDialog();
}

CQBRView::~CQBRView() {
  // This body runs before m_model is destroyed, which is why the last view is recognised by a
  // count of 1, not 0.
  if (CQBRViewModel::GetNumViews() == 1 && g_dialog) delete g_dialog.data();
}

CQbrDialog* CQBRView::GetLabelDialog() {
  if (!g_dialog) {
    QWidget* parent = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      // The last matching frame in the list becomes the parent; with no frame the dialog is
      // created without one.
      if (qobject_cast<CQBMDIFrameWnd*>(w)) parent = w;
    }
    g_dialog = new CQbrDialog(parent);
    g_dialog->setWindowFlag(Qt::Tool);
    g_dialog->hide();
  }
  return g_dialog;
}

// An empty presenter brings back the built-in CUdsProgramDlg.
void CQBRView::SetUdsPresenter(std::function<bool(CUdsProgramModel&)> presenter) {
  g_udsPresenter = std::move(presenter);
}

void CQBRView::OnInitialUpdate() {
  CQBView::OnInitialUpdate();
  m_model.OnInitialUpdate();
}

bool CQBRView::OnCommand(int id) {
  if (id == ID_QBR_INS_LABEL) {
    CQbrDialog* dialog = GetLabelDialog();
    dialog->GetModel().visible = true;
    dialog->Refresh();
    dialog->show();
    return true;
  }
  if (id == ID_CREATE_UDS) {
    // The callback's result tells OnCreateUds whether the dialog was confirmed.
    m_model.OnCreateUds([this](CUdsProgramModel& model) {
      if (g_udsPresenter) return g_udsPresenter(model);
      CUdsProgramDlg dialog(model, this);
      return dialog.exec() == QDialog::Accepted;
    });
    return true;
  }
  // The short circuit gives the base class only those commands the model declined.
  return m_model.OnCommand(id) || CQBView::OnCommand(id);
}

QBCommandState CQBRView::GetCommandState(int id) {
  const QBCommandState state = m_model.GetCommandState(id);
  return state != QBCommandState::NotHandled ? state : CQBView::GetCommandState(id);
}

void CQBRView::OnQBMessage(int message, long wParam, void* lParam) {
  if (message == MSG_APPLY_SELECTION) {
    // lParam must point to a CQbrDialogModel, as posted by OnSelect; the cast cannot check it.
    m_model.OnApplySelection(static_cast<const CQbrDialogModel*>(lParam));
    if (g_dialog) g_dialog->Refresh();
    return;
  }
  CQBView::OnQBMessage(message, wParam, lParam);
}

void CQBRView::OnQBCellChange(int oldCol, int newCol, long oldRow, long newRow) {
  m_model.OnQBCellChange(oldCol, newCol, oldRow, newRow);
  if (g_dialog) g_dialog->Refresh();
}

void CQBRView::OnQBGridGetCell(int col, long row, CUGCell* cell) { m_model.OnQBGridGetCell(col, row, cell); }

void CQBRView::OnQBGridSetCell(int col, long row, CUGCell* cell) { m_model.OnQBGridSetCell(col, row, cell); }

int CQBRView::OnQBGridEditFinish(int col, long row, void *edit, const std::string &text,
                                 bool cancelled) {
  // Accepted edits return 1; a refused one returns whatever RefuseEdit yields for that cell.
  if (!m_model.OnQBGridEditFinish(col, row, text, cancelled))
    return RefuseEdit(edit, col, row);
  return 1;
}

void CQBRView::OnQBColSized(int, int*) { m_model.OnQBColSized(); }

void CQBRView::OnQBLClicked(int, long, int updn, const QBRect*, const QBPoint*, int) {
  m_model.OnQBLClicked(updn);
  if (g_dialog) g_dialog->Refresh();
}

void CQBRView::hideEvent(QHideEvent* event) {
  // Being hidden counts as deactivation, and the model hears of it before the base class handles
  // the event.
  m_model.OnActivateView(false);
  CQBView::hideEvent(event);
}
