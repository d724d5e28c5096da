#pragma once
// The file-system tree window: a Qt tree bound to CQBTreeModel. It shows the
// model's items, tells the model about selection, expanding, keys, double
// clicks, renames and drops, and offers its own context menu (Open,
// Rename, Delete, Copy, Cut, Paste). While it lives it is the tree the file
// manager calls; it passes those calls to its model.

#include <QElapsedTimer>
#include <QHash>
#include <QTreeWidget>

#include "tollan.h"
#include "tollan/tree.h"

class QMenu;

class TOLLAN_API CQBTreeCtrl : public QTreeWidget, public CQBTreeListener, public CQBTreeOps {
  Q_OBJECT

 public:
  explicit CQBTreeCtrl(QWidget* parent = nullptr);
  ~CQBTreeCtrl() override;

  CQBTreeModel& GetModel() { return m_model; }
  // The window's item of a model item, and back.
  QTreeWidgetItem* ItemOf(const CQBTreeItem* item) const;
  CQBTreeItem* ModelItem(const QTreeWidgetItem* item) const;

  // The context menu of the item (selected first); the caller owns it.
  QMenu* CreateContextMenu(QTreeWidgetItem* item);

  // The file manager's calls, done by the model.
  void NewInstrument(int n, int refresh) override;
  void CloseInstrument(int n) override;
  int GetSelectedInstrument() override;
  void ActOnSelectedItem(CTollan::FileOPCode op) override;
  void PasteToHighLightedLoc() override;
  int IsHighLightedItemFile() const override;
  int IsPasteOperable() const override;
  void RefreshInstrumentView() override;
  void RefreshFolder(const std::string& path) override;
  void RefreshDiskFileSystem() override;
  int GetSelectedDir(int size, char* buffer) const override;

  // CQBTreeListener
  void TreeReset() override;
  void ChildrenReset(CQBTreeItem* item) override;
  void ItemRemoved(CQBTreeItem* item) override;
  void ItemChanged(CQBTreeItem* item) override;
  void ItemSelected(CQBTreeItem* item) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QTreeWidgetItem* MakeItem(CQBTreeItem* item);
  void AddChildren(QTreeWidgetItem* parent, CQBTreeItem* item);
  void Show(QTreeWidgetItem* shown, const CQBTreeItem* item);
  void ClearDropHighlight();

  CQBTreeModel m_model;
  QHash<quint32, QTreeWidgetItem*> m_items;
  int m_syncing = 0;
  QTreeWidgetItem* m_dropItem = nullptr;
  QElapsedTimer m_hover;
  int m_lastEffect = CQBTreeModel::DROPEFFECT_NONE;
};
