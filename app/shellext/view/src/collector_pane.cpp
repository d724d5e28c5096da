/*
 * Hosts a shell folder's view object in Qt widgets. The pane creates the view and gives it two
 * things to work with: itself as the browser and the list as the window. The view fills the list
 * with entries that carry only a number, and the list hands that number back to ask for text and
 * icon, while clicks, focus and style changes go to the view as calls. What the view wants from
 * the dialog passes through the callbacks of CollectorHost. The list keeps a plain pointer to the
 * view, so the pane must clear it before the view is released.
 */
#include <emberly_view/collector_pane.h>

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace emberly {

namespace {

QString ToQt(const std::string& text) {
  const std::u16string wide = Cp1252ToUtf16(text);
  return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

std::uintptr_t EntryOf(const QListWidgetItem* item) {
  return static_cast<std::uintptr_t>(item->data(Qt::UserRole).value<quintptr>());
}

}  // namespace

CCollectorList::CCollectorList(QWidget* parent) : QListWidget(parent) {
  setObjectName(QStringLiteral("collectorList"));
  setViewMode(QListView::ListMode);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setContextMenuPolicy(Qt::CustomContextMenu);
  // The order is the one SortItems produces; Qt's own sorting by text would undo it.
  setSortingEnabled(false);
  connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem*) {
    if (view_) view_->OnClick();
  });
  // The view may change folders: the activation runs after the list's own handling.
  connect(
      this, &QListWidget::itemActivated, this,
      [this](QListWidgetItem*) {
        if (view_) view_->OnItemActivate();
      },
      Qt::QueuedConnection);
  connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint&) {
    if (view_) view_->OnRightClick();
  });
}

QListWidgetItem* CCollectorList::FindText(const QString& text) const {
  for (int i = 0; i < count(); ++i)
    if (item(i)->text() == text) return item(i);
  return nullptr;
}

void CCollectorList::DeleteAllItems() {
  while (count() > 0) {
    // The entry leaves the list before the view hears of it, so the view can drop what the number
    // refers to without the list asking for it again. Taking the last one first keeps the other
    // rows in place.
    std::unique_ptr<QListWidgetItem> entry(takeItem(count() - 1));
    if (view_) view_->OnDeleteItem(EntryOf(entry.get()));
  }
}

void CCollectorList::SetRedraw(bool on) {
  setUpdatesEnabled(on);
  // Inserted entries have no text until this point. Filling happens with redraw off, and switching
  // it on fetches all texts and icons in one pass.
  if (on) UpdateTexts();
}

void CCollectorList::UpdateTexts() {
  if (!view_) return;
  for (int i = 0; i < count(); ++i) {
    char text[260] = {};
    // Stays -1 when the view sets no image, which gives the file icon below, as does any number
    // other than 2 and 3.
    int image = -1;
    view_->OnGetDispInfo(EntryOf(item(i)), 0, text, sizeof text, &image);
    item(i)->setText(ToQt(text));
    QStyle::StandardPixmap picture = QStyle::SP_FileIcon;
    if (image == 2) picture = QStyle::SP_DirClosedIcon;
    if (image == 3) picture = QStyle::SP_DirOpenIcon;
    item(i)->setIcon(style()->standardIcon(picture, nullptr, this));
  }
  update();
}

void CCollectorList::InsertItem(std::uintptr_t parameter) {
  // Passing the list as parent appends the entry at once and makes the list its owner.
  auto* entry = new QListWidgetItem(this);
  entry->setData(Qt::UserRole, QVariant::fromValue<quintptr>(parameter));
}

void CCollectorList::SortItems(int (*compare)(std::uintptr_t, std::uintptr_t, void*), void* context) {
  std::vector<QListWidgetItem*> entries;
  while (count() > 0) entries.push_back(takeItem(0));
  // The entries were taken out from the top and are owned by nobody until addItem returns them.
  // The stable sort keeps those that compare equal in their earlier order.
  std::stable_sort(entries.begin(), entries.end(), [&](QListWidgetItem* a, QListWidgetItem* b) {
    return compare(EntryOf(a), EntryOf(b), context) < 0;
  });
  for (QListWidgetItem* entry : entries) addItem(entry);
}

// Returned in row order, not in the order in which the entries were selected.
std::vector<std::uintptr_t> CCollectorList::SelectedItems() const {
  std::vector<std::uintptr_t> out;
  for (int i = 0; i < count(); ++i)
    if (item(i)->isSelected()) out.push_back(EntryOf(item(i)));
  return out;
}

bool CCollectorList::ActivatesOnSingleClick() const {
  return style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, this) != 0;
}

UINT CCollectorList::TrackPopupMenu(const PopupMenu& menu) {
  QMenu popup(this);
  for (const PopupMenu::Item& item : menu.items) {
    QAction* action = popup.addAction(ToQt(item.text));
    action->setData(item.id);
    if (item.isDefault) popup.setDefaultAction(action);
  }
  // exec runs its own event loop until an entry is picked or the menu closes. The id goes back to
  // the caller and nothing is carried out here; 0 means no choice, so an entry with id 0 could not
  // be told from it.
  const QAction* chosen = popup.exec(QCursor::pos());
  return chosen ? chosen->data().toUInt() : 0;
}

void CCollectorList::Beep() { QApplication::beep(); }

void CCollectorList::focusInEvent(QFocusEvent* event) {
  QListWidget::focusInEvent(event);
  if (view_) view_->OnSetFocus();
}

void CCollectorList::focusOutEvent(QFocusEvent* event) {
  QListWidget::focusOutEvent(event);
  if (view_) view_->OnKillFocus();
}

bool CCollectorList::event(QEvent* event) {
  // A new style can change what ActivatesOnSingleClick answers, so the view is told to look at its
  // settings again.
  if (event->type() == QEvent::StyleChange && view_) view_->OnSettingChange();
  return QListWidget::event(event);
}

CCollectorPane::CCollectorPane(IShellFolder* folder, CollectorHost host, QWidget* parent)
    : QWidget(parent), host_(std::move(host)), list_(new CCollectorList(this)) {
  setObjectName(QStringLiteral("collectorPane"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list_);
  // Layout and list are complete by now, so a folder without a view still leaves a usable, empty
  // pane.
  if (!folder || !Succeeded(folder->CreateViewObject(nullptr, IID_IShellView, view_.PutVoid())) || !view_) return;
  // Set before the window is created: if the view fills the list during that call, UpdateTexts
  // needs the pointer and does nothing without it.
  list_->SetView(view_.Get());
  FOLDERSETTINGS settings;
  if (!Succeeded(view_->CreateViewWindow(nullptr, &settings, this, list_))) {
    // Undoes the line above on failure, so that later clicks or focus changes do not reach a
    // released view.
    list_->SetView(nullptr);
    view_.Reset();
  }
}

CCollectorPane::~CCollectorPane() {
  if (view_) {
    // The list still knows its view here, so entries deleted during this call are reported through
    // OnDeleteItem. The list itself outlives this destructor's body as a child widget, hence the
    // cleared pointer before the view goes.
    view_->DestroyViewWindow();
    list_->SetView(nullptr);
    view_.Reset();
  }
}

HRESULT CCollectorPane::SetStatusText(const char* text) {
  status_ = text ? text : "";
  setToolTip(ToQt(status_));
  return S_OK;
}

HRESULT CCollectorPane::SetControlText(int control, const char* text) {
  if (control != kFileNameControl || !host_.setFileName) return E_FAIL;
  host_.setFileName(text ? text : "");
  return S_OK;
}

int CCollectorPane::GetSpec(char* buffer, int size) {
  if (!buffer || size <= 0) return -1;
  const std::string spec = host_.fileName ? host_.fileName() : std::string{};
  // One byte is kept for the closing zero and longer text is cut: "*.ARE" with size 4 gives "*.A"
  // and returns 3. The result counts the bytes without the zero, and -1 is returned only for a
  // missing buffer or a size below 1.
  const std::size_t n = std::min(spec.size(), static_cast<std::size_t>(size - 1));
  spec.copy(buffer, n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

HRESULT CCollectorPane::PostCommand(int command) {
  if (command != IDOK || !host_.accept) return E_FAIL;
  // Runs from the event loop after the view's call has returned, as accepting may close the dialog
  // the view lives in. With the pane as context the call is dropped if the pane is destroyed
  // first, and S_OK says only that it was posted.
  QTimer::singleShot(0, this, [accept = host_.accept] { accept(); });
  return S_OK;
}

}  // namespace emberly
