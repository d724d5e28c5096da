/*
 * Shows a CQBTreeModel in a Qt tree widget. User gestures go from widget signals and event
 * handlers into m_model, and the model reports back through TreeReset, ChildrenReset, ItemRemoved,
 * ItemChanged and ItemSelected, which bring the widget items in step. The two sides are joined by
 * the model item's Id, stored in the widget item under kIdRole and used as the key of m_items.
 * m_syncing is a nesting counter raised while model state is written to the widget, so the signals
 * this causes are not sent back as user actions.
 */
#include "tollan/tree_ctrl.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPalette>
#include <QStyledItemDelegate>

namespace {

constexpr int kIdRole = Qt::UserRole + 1;

// The rename field takes at most kMaxLabel characters.
class LabelDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The base class picks the editor, so the cast guards against one that is not a line edit; such
  // an editor is returned unchanged.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setMaxLength(CQBTreeModel::kMaxLabel);
    return editor;
  }
};

// Decodes with the local 8-bit encoding, the reverse of toLocal8Bit in the rename handler. Both
// must use the same encoding, or a name would change on its way through the widget.
QString Q(const std::string& text) { return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())); }

// Compares whole values rather than testing bits, so a combination of effects gives IgnoreAction.
Qt::DropAction ActionOf(int effect) {
  if (effect == CQBTreeModel::DROPEFFECT_COPY) return Qt::CopyAction;
  if (effect == CQBTreeModel::DROPEFFECT_MOVE) return Qt::MoveAction;
  return Qt::IgnoreAction;
}

}  // namespace

CQBTreeCtrl::CQBTreeCtrl(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setColumnCount(1);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Only the edit key starts an edit, which leaves the double click free for opening files.
  setEditTriggers(QAbstractItemView::EditKeyPressed);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setItemDelegate(new LabelDelegate(this));

  connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
    if (!m_syncing) m_model.Select(ModelItem(current));
  });
  connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    if (!m_syncing) m_model.Expand(ModelItem(item));
  });
  connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
    if (!m_syncing) m_model.Collapse(ModelItem(item));
  });
  connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
    CQBTreeItem* shown = ModelItem(item);
    // A double click on a folder is left to the widget's own expand and collapse.
    if (shown && shown->IsFile()) m_model.OnDblclk(shown);
  });
  connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
    // itemChanged also fires when Show sets text, flags or font, so without this test a repaint
    // would be taken for a rename.
    if (m_syncing) return;
    CQBTreeItem* shown = ModelItem(item);
    if (!shown) return;
    const QByteArray name = item->text(0).toLocal8Bit();
    // The widget already holds the typed text at this point. If the model refuses the name, Show
    // writes the model's text back.
    if (!m_model.OnEndlabeledit(shown, std::string(name.constData(), static_cast<std::size_t>(name.size()))))
      Show(item, shown);
  });

  // The listener is set before OnCreate so that changes the model reports while it starts up
  // already reach the widget.
  m_model.SetListener(this);
  m_model.OnCreate();
  if (CTollan::m_fileMgr) CTollan::m_fileMgr->RegisterTreeView(this);
}

CQBTreeCtrl::~CQBTreeCtrl() {
  // Unregisters only if this control is still the registered one, so a view registered later stays
  // in place.
  if (CTollan::m_fileMgr && CTollan::m_fileMgr->GetTreeView() == this) CTollan::m_fileMgr->RegisterTreeView(nullptr);
  m_model.SetListener(nullptr);
}

// The calls from here to GetSelectedDir go straight to the model; the widget follows through the
// listener methods.
void CQBTreeCtrl::NewInstrument(int n, int refresh) { m_model.NewInstrument(n, refresh); }
void CQBTreeCtrl::CloseInstrument(int n) { m_model.CloseInstrument(n); }
int CQBTreeCtrl::GetSelectedInstrument() { return m_model.GetSelectedInstrument(); }
void CQBTreeCtrl::ActOnSelectedItem(CTollan::FileOPCode op) { m_model.ActOnSelectedItem(op); }
void CQBTreeCtrl::PasteToHighLightedLoc() { m_model.PasteToHighLightedLoc(); }
int CQBTreeCtrl::IsHighLightedItemFile() const { return m_model.IsHighLightedItemFile(); }
int CQBTreeCtrl::IsPasteOperable() const { return m_model.IsPasteOperable(); }
void CQBTreeCtrl::RefreshInstrumentView() { m_model.RefreshInstrumentView(); }
void CQBTreeCtrl::RefreshFolder(const std::string& path) { m_model.RefreshFolder(path); }
void CQBTreeCtrl::RefreshDiskFileSystem() { m_model.RefreshDiskFileSystem(); }
int CQBTreeCtrl::GetSelectedDir(int size, char* buffer) const { return m_model.GetSelectedDir(size, buffer); }

QTreeWidgetItem* CQBTreeCtrl::ItemOf(const CQBTreeItem* item) const {
  return item ? m_items.value(item->Id(), nullptr) : nullptr;
}

CQBTreeItem* CQBTreeCtrl::ModelItem(const QTreeWidgetItem* item) const {
  return item ? m_model.Find(item->data(0, kIdRole).toUInt()) : nullptr;
}

// Writes the whole visible state of one item. Flags are built from nothing each time, so a right
// the item no longer has disappears. The widget item must already be in the tree, because
// setExpanded has no effect on a detached one.
void CQBTreeCtrl::Show(QTreeWidgetItem* shown, const CQBTreeItem* item) {
  ++m_syncing;
  shown->setText(0, Q(item->Text()));
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (item->IsFile()) flags |= Qt::ItemIsDragEnabled;
  if (item->Kind() == tagID::OBJ_DISK_FILE) flags |= Qt::ItemIsEditable;
  if (item->IsFolder()) flags |= Qt::ItemIsDropEnabled;
  shown->setFlags(flags);
  QFont font = shown->font(0);
  font.setItalic(item->IsCut());
  shown->setFont(0, font);
  shown->setForeground(0, item->IsCut() ? palette().brush(QPalette::Disabled, QPalette::Text)
                                        : palette().brush(QPalette::Active, QPalette::Text));
  // The arrow shows even on a folder without child items, so the user can expand it and the model
  // gets its Expand call.
  if (item->IsFolder()) shown->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  shown->setExpanded(item->IsExpanded());
  --m_syncing;
}

// The new item has no parent yet and carries only its id; the caller attaches it and then calls
// Show for the rest.
QTreeWidgetItem* CQBTreeCtrl::MakeItem(CQBTreeItem* item) {
  auto* shown = new QTreeWidgetItem();
  shown->setData(0, kIdRole, QVariant::fromValue<uint>(item->Id()));
  m_items.insert(item->Id(), shown);
  return shown;
}

// Works depth first: each child is attached, then its own children, and Show comes last, so the
// expanded state is applied once the subtree exists.
void CQBTreeCtrl::AddChildren(QTreeWidgetItem* parent, CQBTreeItem* item) {
  for (const auto& child : item->Children()) {
    QTreeWidgetItem* shown = MakeItem(child.get());
    parent->addChild(shown);
    AddChildren(shown, child.get());
    Show(shown, child.get());
  }
}

void CQBTreeCtrl::TreeReset() {
  ++m_syncing;
  // clear() deletes the widget items, so the pointer to the hovered one must go too.
  m_dropItem = nullptr;
  clear();
  m_items.clear();
  for (const auto& root : m_model.Roots()) {
    QTreeWidgetItem* shown = MakeItem(root.get());
    addTopLevelItem(shown);
    AddChildren(shown, root.get());
    Show(shown, root.get());
  }
  --m_syncing;
}

void CQBTreeCtrl::ChildrenReset(CQBTreeItem* item) {
  QTreeWidgetItem* shown = ItemOf(item);
  if (!shown) return;
  ++m_syncing;
  // Drops the ids and the hover pointer of a whole subtree. It must run before the delete, which
  // destroys the descendants along with the item and would leave dangling pointers in m_items.
  const std::function<void(QTreeWidgetItem*)> forget = [&](QTreeWidgetItem* w) {
    if (w == m_dropItem) m_dropItem = nullptr;
    m_items.remove(w->data(0, kIdRole).toUInt());
    for (int i = 0; i < w->childCount(); ++i) forget(w->child(i));
  };
  // takeChildren hands ownership to the caller, hence the explicit delete.
  for (QTreeWidgetItem* child : shown->takeChildren()) {
    forget(child);
    delete child;
  }
  AddChildren(shown, item);
  Show(shown, item);
  // Removing rows can move the widget's current item, so it is set again from the model's
  // selection.
  if (CQBTreeItem* selected = m_model.Selected()) {
    if (QTreeWidgetItem* current = ItemOf(selected)) setCurrentItem(current);
  }
  --m_syncing;
}

// The model item must still be alive during this call, since its Id is read to find the widget
// item.
void CQBTreeCtrl::ItemRemoved(CQBTreeItem* item) {
  QTreeWidgetItem* shown = ItemOf(item);
  if (!shown) return;
  ++m_syncing;
  const std::function<void(QTreeWidgetItem*)> forget = [&](QTreeWidgetItem* w) {
    if (w == m_dropItem) m_dropItem = nullptr;
    m_items.remove(w->data(0, kIdRole).toUInt());
    for (int i = 0; i < w->childCount(); ++i) forget(w->child(i));
  };
  forget(shown);
  delete shown;
  --m_syncing;
}

void CQBTreeCtrl::ItemChanged(CQBTreeItem* item) {
  if (QTreeWidgetItem* shown = ItemOf(item)) Show(shown, item);
}

void CQBTreeCtrl::ItemSelected(CQBTreeItem* item) {
  QTreeWidgetItem* shown = ItemOf(item);
  if (!shown) return;
  ++m_syncing;
  setCurrentItem(shown);
  --m_syncing;
}

void CQBTreeCtrl::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      m_model.OnReturn();
      return;
    case Qt::Key_Escape:
      m_model.OnEscape();
      return;
    case Qt::Key_Delete:
      m_model.OnDeleteKey();
      return;
    default:
      // Other keys, such as the arrows and the edit key, keep their normal tree behaviour.
      QTreeWidget::keyPressEvent(event);
  }
}

QMenu* CQBTreeCtrl::CreateContextMenu(QTreeWidgetItem* item) {
  // This reaches the model through the currentItemChanged handler, so Selected() below already
  // gives the clicked item. With a null item the earlier selection stays.
  if (item) setCurrentItem(item);
  CQBTreeItem* selected = m_model.Selected();
  auto* menu = new QMenu(this);
  const auto add = [&](const QString& text, const char* verb, bool enabled) {
    QAction* action = menu->addAction(text);
    action->setEnabled(enabled);
    // The handler runs after add has returned, so the verb is captured as its own copy.
    const std::string v = verb;
    connect(action, &QAction::triggered, this, [this, v]() {
      // For RENAME the verb only opens the editor once the model agrees; the new name arrives
      // later through itemChanged.
      if (m_model.ExecuteMenuVerb(v) && v == "RENAME") {
        if (QTreeWidgetItem* current = currentItem()) editItem(current, 0);
      }
    });
  };
  const bool file = selected && selected->IsFile();
  add(tr("&Open"), "OPEN", file);
  add(tr("Rena&me"), "RENAME", m_model.CanRename(selected));
  add(tr("&Delete"), "DELETE", selected != nullptr);
  menu->addSeparator();
  add(tr("&Copy"), "COPY", selected != nullptr);
  add(tr("Cu&t"), "CUT", selected != nullptr);
  add(tr("&Paste"), "PASTE", IsPasteOperable() != 0);
  return menu;
}

void CQBTreeCtrl::contextMenuEvent(QContextMenuEvent* event) {
  QTreeWidgetItem* item = itemAt(event->pos());
  if (!item) return;
  QMenu* menu = CreateContextMenu(item);
  menu->exec(event->globalPos());
  // exec blocks until the menu closes, so the menu can be deleted here instead of piling up under
  // its parent.
  delete menu;
}

void CQBTreeCtrl::startDrag(Qt::DropActions) {
  CQBTreeItem* item = ModelItem(currentItem());
  if (!m_model.CanDrag(item)) return;
  // The QDrag takes ownership of this object in setMimeData. It carries only a handle in text
  // form, which dropEvent turns back into a number with DragHandle.
  auto* data = new QMimeData;
  const std::string handle = CQBTreeModel::DragData(item);
  data->setData(CQBTreeModel::ClipboardFormat(), QByteArray(handle.data(), static_cast<qsizetype>(handle.size())));
  QDrag drag(this);
  drag.setMimeData(data);
  // The drop does the whole transfer, the deletion of a moved source included.
  drag.exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
  ClearDropHighlight();
}

void CQBTreeCtrl::ClearDropHighlight() {
  m_dropItem = nullptr;
  m_lastEffect = CQBTreeModel::DROPEFFECT_NONE;
}

void CQBTreeCtrl::dragEnterEvent(QDragEnterEvent* event) {
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  // No target is known on entry, so the effect rests on the data format and Ctrl alone;
  // dragMoveEvent then decides by item.
  m_lastEffect = CQBTreeModel::DragEnterEffect(event->mimeData()->hasFormat(CQBTreeModel::ClipboardFormat()), ctrl);
  m_dropItem = nullptr;
  if (m_lastEffect == CQBTreeModel::DROPEFFECT_NONE) {
    event->ignore();
    return;
  }
  event->setDropAction(ActionOf(m_lastEffect));
  event->accept();
}

void CQBTreeCtrl::dragMoveEvent(QDragMoveEvent* event) {
  if (!event->mimeData()->hasFormat(CQBTreeModel::ClipboardFormat())) {
    event->ignore();
    return;
  }
  QTreeWidgetItem* item = itemAt(event->position().toPoint());
  // The effect is worked out when the pointer reaches another item and reused while it stays
  // there. Over empty space item is null, so the other branch runs on each move.
  if (item && item == m_dropItem) {
    // Hovering over a folder opens it after a second.
    if (m_hover.isValid() && m_hover.elapsed() > 1000 && !item->isExpanded()) item->setExpanded(true);
  } else {
    m_dropItem = item;
    // Starts the hover time for the new item. A move event after 1000 ms does not open the folder
    // yet, one after 1001 ms does, and that expansion reaches the model through itemExpanded.
    m_hover.restart();
    m_lastEffect = CQBTreeModel::DropEffect(ModelItem(item), event->modifiers() & Qt::ControlModifier);
  }
  if (m_lastEffect == CQBTreeModel::DROPEFFECT_NONE) {
    event->ignore();
    return;
  }
  event->setDropAction(ActionOf(m_lastEffect));
  event->accept();
}

void CQBTreeCtrl::dragLeaveEvent(QDragLeaveEvent* event) {
  ClearDropHighlight();
  event->accept();
}

void CQBTreeCtrl::dropEvent(QDropEvent* event) {
  const QByteArray bytes = event->mimeData()->data(CQBTreeModel::ClipboardFormat());
  QTreeWidgetItem* item = itemAt(event->position().toPoint());
  CQBTreeItem* target = ModelItem(item);
  // The effect is computed afresh from the drop position and the current Ctrl state, not taken
  // from m_lastEffect.
  const int effect = CQBTreeModel::DropEffect(target, event->modifiers() & Qt::ControlModifier);
  ClearDropHighlight();
  if (bytes.isEmpty() || effect == CQBTreeModel::DROPEFFECT_NONE) {
    event->ignore();
    return;
  }
  const std::uint32_t handle = CQBTreeModel::DragHandle(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  event->setDropAction(ActionOf(effect));
  // accept() keeps the action set just before, where acceptProposedAction() would replace it with
  // the proposed one.
  event->accept();
  // Comes last because the model may rebuild the tree during the transfer and delete the widget
  // item found above; only the model item and plain values are passed on.
  m_model.OnDrop(handle, target, effect);
}
