/*
 * Runs the sequence grid and the modeless dialog that inserts types into it. The dialog's model
 * packs type and linked sequence into one number, which is posted to the frame's active view; that
 * view unpacks it, tests it against the current row's label and writes column 2. Typed text goes
 * through the same rule in CheckCellText. The views share one dialog, created on first use and
 * deleted with the last view.
 */
#include <brackley/uds_view.h>

#include <brackley/strings.h>
#include <brackley/uds_doc.h>
#include <brackley/uds_types.h>

#include <qbsettings/settings.h>
#include <quillary/docfiles.h>
#include <quillary/mdiframe.h>

#include <platform/messages.h>

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

// A QPointer turns null by itself when the main window destroys the dialog as its child, so the
// tests of it below hold whichever goes first.
QPointer<CLabelTypeDlg> g_typeDialog;
int g_viewCount = 0;

// The row's label from column 0; none for a row without one.
std::optional<long> RowLabel(CQBGridModel &grid, long row) {
  return QBCellNumber(grid.QuickGetText(0, row));
}

} // namespace

// ---- the dialog's model

void CLabelTypeModel::Init() {
  m_nLinked = 1;
  Select(0);
}

void CLabelTypeModel::Select(int index) {
  const auto &types = brackley::LabelTypes();
  // Any index outside the list becomes -1, which also disables the linked edit.
  m_selection = index >= 0 && index < static_cast<int>(types.size()) ? index : -1;
  const int type = m_selection < 0 ? -1 : types[static_cast<size_t>(m_selection)].type;
  m_linkedEnabled = type == 7 || type == 9;
}

// The linked text is checked first and for every type, even one that doesn't use it. Type 7 with
// linked sequence 4 gives 4 << 16 | 7 = 262151. With the linked number at most 19 the result is
// never negative, so -1 is free to mean failure.
long CLabelTypeModel::Insert(const std::string &linkedText) {
  int linked = 0;
  if (!QBReadIntField(linkedText, 1, 19, &linked)) {
    return -1;
  }
  m_nLinked = linked;
  if (m_selection < 0) {
    platform::ShowMessage(brackley::kMsgNoSelection, platform::MessageButtons::Ok,
                          platform::MessageIcon::Warning);
    return -1;
  }
  m_nType = brackley::LabelTypes()[static_cast<size_t>(m_selection)].type;
  return static_cast<long>((static_cast<unsigned>(m_nLinked) << 16) |
                           (static_cast<unsigned>(m_nType) & 0xFFFFu));
}

// ---- the dialog

CLabelTypeDlg::CLabelTypeDlg(QWidget *parent)
    : QDialog(parent), list(new QListWidget(this)), linked(new QLineEdit(this)),
      insert(new QPushButton(QStringLiteral("Insert"), this)),
      cancel(new QPushButton(QStringLiteral("Cancel"), this)) {
  setWindowTitle(QStringLiteral("Insert Label Type"));
  setModal(false);
  list->setObjectName(QStringLiteral("1001"));
  linked->setObjectName(QStringLiteral("1002"));
  insert->setObjectName(QStringLiteral("1"));
  cancel->setObjectName(QStringLiteral("2"));
  // Context help: the help context of a control is its id.
  list->setProperty("helpContextId", 1001);
  linked->setProperty("helpContextId", 1002);
  insert->setDefault(true);
  linked->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), linked));
  for (const brackley::LabelTypeEntry &entry : brackley::LabelTypes()) {
    auto *item = new QListWidgetItem(QString::fromLatin1(entry.listText), list);
    item->setData(Qt::UserRole, entry.type);
  }
  auto *listLabel = new QLabel(QStringLiteral("&Label type:"), this);
  listLabel->setBuddy(list);
  auto *linkedLabel = new QLabel(QStringLiteral("Linked &UDS:"), this);
  linkedLabel->setBuddy(linked);
  auto *fields = new QVBoxLayout;
  fields->addWidget(listLabel);
  fields->addWidget(list);
  fields->addWidget(linkedLabel);
  fields->addWidget(linked);
  auto *buttons = new QVBoxLayout;
  buttons->addWidget(insert);
  buttons->addWidget(cancel);
  buttons->addStretch();
  auto *layout = new QHBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(buttons);

  // The starting state is set by hand because the signals are connected only afterwards; from then
  // on each row change updates both the model and the linked edit.
  m_model.Init();
  list->setCurrentRow(0);
  linked->setText(QString::number(m_model.m_nLinked));
  linked->setEnabled(m_model.IsLinkedEnabled());
  connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
    m_model.Select(row);
    linked->setEnabled(m_model.IsLinkedEnabled());
  });
  connect(list, &QListWidget::itemDoubleClicked, this, [this] { OnInsert(); });
  connect(insert, &QPushButton::clicked, this, &CLabelTypeDlg::OnInsert);
  connect(cancel, &QPushButton::clicked, this, &CLabelTypeDlg::reject);
}

void CLabelTypeDlg::PlaceOnScreen() {
  const QScreen *screen = QGuiApplication::primaryScreen();
  if (!screen) {
    return;
  }
  const QRect area = screen->geometry();
  const QSize size = frameGeometry().size();
  // A dialog taller than the screen starts at its top edge instead of above it. On a 1920 by 1080
  // screen at the origin, a 300 by 400 dialog goes to 1620, 340.
  const int top = std::max(0, (area.height() - size.height()) / 2);
  move(area.x() + area.width() - size.width(), area.y() + top);
}

void CLabelTypeDlg::OnInsert() {
  // The current row can remain set when nothing is selected, so the selection is read again here
  // and an empty one reaches the model as -1.
  m_model.Select(list->selectedItems().isEmpty() ? -1 : list->currentRow());
  const long message = m_model.Insert(linked->text().toStdString());
  if (message < 0) {
    return;
  }
  // With no main frame as parent, or no active view in it, the cast or the lookup yields null and
  // nothing is posted.
  auto *frame = qobject_cast<CQBMDIFrameWnd *>(parentWidget());
  CQBView *view = frame ? frame->GetActiveView() : nullptr;
  if (view) {
    view->PostQBMessage(brackley::MSG_INSERT_LABEL_TYPE, message, this);
  }
}

// Only hides the dialog, so the chosen type and linked number are still there when it is shown
// again.
void CLabelTypeDlg::reject() {
  hide();
  m_model.m_bVisible = 0;
  setResult(QDialog::Rejected);
}

// ---- the view

CUDSView::CUDSView(CQBDocument *document, QWidget *parent) : CQBLabelView(document, parent, false) {
  CheckLabelEntries(brackley::kMsgInvalidLabel);
  ++g_viewCount;
}

CUDSView::~CUDSView() {
  // Counts down first, so the last view finds 0 and deletes the dialog; if the main window has
  // already destroyed it, the pointer is null and there is nothing to delete.
  if (--g_viewCount == 0 && g_typeDialog) {
    delete g_typeDialog.data();
    g_typeDialog = nullptr;
  }
}

CLabelTypeDlg *CUDSView::GetLabelTypeDialog() { return g_typeDialog.data(); }

int CUDSView::GetViewCount() { return g_viewCount; }

CUDSDoc *CUDSView::GetUdsDocument() const { return dynamic_cast<CUDSDoc *>(GetDocument()); }

void CUDSView::OnInitialUpdate() {
  CQBView::OnInitialUpdate();
  SetUpLabelGrid(brackley::kColumnHeadings, 10, true);
}

// Runs the check and then the acceptance step, so code that writes a cell itself gets the same
// follow-up as typed text.
bool CUDSView::CheckCell(int column, long row, const std::string &text) {
  if (!CheckCellText(column, row, text)) {
    return false;
  }
  OnCellTextAccepted(column, row, text);
  return true;
}

bool CUDSView::CheckCellText(int column, long row, const std::string &text) {
  CQBGridModel &grid = *GetGrid();
  if (column == 2) {
    const std::optional<long> label = RowLabel(grid, row);
    // An empty type, or a row with no usable label, skips the type rule. The label is clamped to
    // INT_MAX because a plain cast of a larger long could wrap into a valid label.
    if (label && *label >= 0 && !text.empty() &&
        !brackley::IsValidLabelType(row, static_cast<int>(std::min<long>(*label, INT_MAX)), text)) {
      char message[200];
      std::snprintf(message, sizeof message, brackley::kMsgInvalidType, text.c_str(),
                    static_cast<int>(std::min<long>(*label, INT_MAX)));
      QBTellWarning(message);
      return false;
    }
  }
  return CQBLabelView::CheckCellText(column, row, text);
}

void CUDSView::OnInsertLabelNumber(int label, void *) {
  if (WriteLabelAndText(label)) {
    CheckCell(0, GetGrid()->GetCurrentRow(), std::to_string(label));
  }
}

void CUDSView::OnInsertLabelType(int type, int linked) {
  CQBGridModel &grid = *GetGrid();
  if (grid.HasCurrentCell()) {
    const std::string text = brackley::LabelTypeText(type, linked);
    const long row = grid.GetCurrentRow();
    const std::optional<long> label = RowLabel(grid, row);
    // Testing the rule before writing means a type the label can't take is dropped without a
    // warning and leaves the cell and the modified flag alone.
    if (label && *label >= 0 &&
        brackley::IsValidLabelType(row, static_cast<int>(std::min<long>(*label, INT_MAX)), text)) {
      grid.QuickSetText(2, row, text);
      CheckCell(2, row, text);
      SetDocumentModified(true);
    }
  }
  grid.RedrawAll();
}

void CUDSView::OnQBMessage(int message, long wParam, void *lParam) {
  if (message == brackley::MSG_INSERT_LABEL_TYPE) {
    const auto packed = static_cast<unsigned long>(wParam);
    // Reverses the packing in CLabelTypeModel::Insert: 262151 splits into type 7 and linked
    // sequence 4.
    OnInsertLabelType(static_cast<int>(packed & 0xFFFFu), static_cast<int>(packed >> 16 & 0xFFFFu));
    return;
  }
  CQBLabelView::OnQBMessage(message, wParam, lParam);
}

bool CUDSView::OnCommand(int id) {
  switch (id) {
  case brackley::ID_INSERT_LABEL_TYPE:
    OnInsertLabelTypeDialog();
    return true;
  default:
    return CQBLabelView::OnCommand(id);
  }
}

QBCommandState CUDSView::GetCommandState(int id) {
  switch (id) {
  case brackley::ID_INSERT_LABEL_TYPE:
    // The command is greyed while the dialog is on screen and returns once Cancel has hidden it.
    return g_typeDialog && g_typeDialog->isVisible() ? QBCommandState::Disabled
                                                     : QBCommandState::Enabled;
  default:
    return CQBLabelView::GetCommandState(id);
  }
}

void CUDSView::OnInsertLabelTypeDialog() {
  if (!g_typeDialog) {
    // Owned by the main window; a view that stands alone owns none.
    QWidget *main = window();
    // Without a main window the dialog has no parent, so OnInsert finds no frame and posts
    // nothing.
    g_typeDialog = new CLabelTypeDlg(main == this ? nullptr : main);
    // Placed once shown, when its frame is known.
    g_typeDialog->show();
    g_typeDialog->PlaceOnScreen();
  }
  // Brings back a dialog hidden by Cancel. It is placed only when created, so it reappears where
  // the user left it.
  g_typeDialog->show();
  g_typeDialog->raise();
  g_typeDialog->GetModel().m_bVisible = 1;
}
