#pragma once
// The file-system tree without its window: the roots (the home folder, "/"
// and "Data Collectors" with the open instruments and their files), filling
// and sorting, the copy and cut mark, paste, transfers, drag and drop,
// renaming, and the publication of the open instruments (a list file and a
// registry key per port) that the shell extension reads.
//
// A window binds to it through CQBTreeListener and tells it about
// selection, expanding, keys, drops and edits.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tollan.h"
#include "tollan/filemgr.h"

struct TOLLAN_API tagID {
  enum ObjectType { OBJ_NONE = 0, OBJ_INSTR_FILE = 1, OBJ_DISK_FILE = 2, OBJ_INSTRUMENT = 256, OBJ_DISK_FOLDER = 512 };
};

class TOLLAN_API CQBTreeItem {
 public:
  CQBTreeItem(CQBTreeItem* parent, int kind, std::string path, std::string text);
  ~CQBTreeItem();
  CQBTreeItem(const CQBTreeItem&) = delete;
  CQBTreeItem& operator=(const CQBTreeItem&) = delete;

  // The item's handle: unique within the process, never reused.
  std::uint32_t Id() const { return m_id; }
  int Kind() const { return m_kind; }
  const std::string& Path() const { return m_path; }
  const std::string& Text() const { return m_text; }
  CQBTreeItem* Parent() const { return m_parent; }
  const std::vector<std::unique_ptr<CQBTreeItem>>& Children() const { return m_children; }
  bool IsExpanded() const { return m_expanded; }
  bool IsCut() const { return m_cut; }
  // Files are kinds 1 and 2; everything else may hold children.
  bool IsFile() const { return m_kind == tagID::OBJ_INSTR_FILE || m_kind == tagID::OBJ_DISK_FILE; }
  bool IsFolder() const { return !IsFile(); }

 private:
  friend class CQBTreeModel;
  std::uint32_t m_id;
  CQBTreeItem* m_parent;
  int m_kind;
  std::string m_path;
  std::string m_text;
  std::vector<std::unique_ptr<CQBTreeItem>> m_children;
  bool m_expanded = false;
  bool m_cut = false;
};

// What the window hears from the model.
class TOLLAN_API CQBTreeListener {
 public:
  virtual ~CQBTreeListener();
  // Every item was replaced.
  virtual void TreeReset() = 0;
  // The children of `item` were replaced (and its expanded state may have changed).
  virtual void ChildrenReset(CQBTreeItem* item) = 0;
  // `item` is about to go.
  virtual void ItemRemoved(CQBTreeItem* item) = 0;
  // Its text, cut look or expanded state changed.
  virtual void ItemChanged(CQBTreeItem* item) = 0;
  // `item` should be shown selected.
  virtual void ItemSelected(CQBTreeItem* item) = 0;
};

class TOLLAN_API CQBTreeModel : public CQBTreeOps {
 public:
  // Drop effects.
  enum { DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1, DROPEFFECT_MOVE = 2 };
  // The longest new name of a renamed file.
  static constexpr int kMaxLabel = 127;

  CQBTreeModel();
  ~CQBTreeModel() override;
  CQBTreeModel(const CQBTreeModel&) = delete;
  CQBTreeModel& operator=(const CQBTreeModel&) = delete;

  void SetListener(CQBTreeListener* listener) { m_listener = listener; }
  // Opens a document file (the program's document-opening operation).
  void SetOpenDocumentHook(std::function<void(const std::string&)> hook) { m_open = std::move(hook); }

  // Registers with the file manager, deletes the keys of ports 1 to 4 left
  // by an earlier run and fills the roots. 0.
  int OnCreate();
  // Rebuilds the roots.
  void OnFill();

  const std::vector<std::unique_ptr<CQBTreeItem>>& Roots() const { return m_roots; }
  CQBTreeItem* Find(std::uint32_t id) const;
  // The first item (in tree order) of this kind and path, ignoring case.
  CQBTreeItem* FindPath(int kind, const std::string& path) const;
  CQBTreeItem* DataCollectors() const;

  CQBTreeItem* Selected() const { return m_selected; }
  void Select(CQBTreeItem* item);
  // Expanding re-reads the children every time.
  void Expand(CQBTreeItem* item);
  void Collapse(CQBTreeItem* item);

  // The open-instrument list of port n.
  void NewInstrument(int n, int refresh) override;
  void CloseInstrument(int n) override;
  int GetSelectedInstrument() override;
  static std::string InstrumentKey(int n);
  // The list file of port n, in the user's own folder of the temporary folder.
  static std::string ListFilePath(int n);

  void ActOnSelectedItem(CTollan::FileOPCode op) override;
  void PasteToHighLightedLoc() override;
  int IsHighLightedItemFile() const override;
  int IsPasteOperable() const override;
  // The marked file, or kind 0 and an empty path.
  int MarkedKind() const { return m_markKind; }
  const std::string& MarkedPath() const { return m_markPath; }
  int PendingOperation() const { return m_pending; }

  // Copies one file into a folder or instrument; 1 copied.
  int TransferFiles(int sourceKind, const std::string& source, int targetKind, const std::string& target);
  int TransferFiles(const CQBTreeItem* source, const CQBTreeItem* target);

  void QBRefreshItem(CQBTreeItem* item);
  void RefreshInstrumentView() override;
  void RefreshFolder(const std::string& path) override;
  void RefreshDiskFileSystem() override;
  // The selected disk folder, or the folder of the selected disk file; the
  // length copied (cut to the buffer), 0 for anything else.
  int GetSelectedDir(int size, char* buffer) const override;

  static int SaveToRegistry(const std::string& key, const std::string* name, const std::string& text);
  static int DeleteRegistryKey(const std::string& key);
  static int QBGetPathFromIDList(const CQBTreeItem* item, std::string& path);
  // The item's text followed by the texts of all its ancestors.
  static std::string GetFullFolderText(const CQBTreeItem* item);

  // Keys and mouse.
  void OnReturn();
  void OnEscape();
  void OnDeleteKey();
  void OnDblclk(CQBTreeItem* item);
  // The verbs of the context menu, compared without case: "OPEN", "RENAME"
  // (answers 1 when editing may start), "DELETE", "COPY", "CUT", "PASTE".
  int ExecuteMenuVerb(const std::string& verb);

  // Renaming.
  bool CanRename(const CQBTreeItem* item) const;
  // 1 when the new label stands; an empty name cancels.
  int OnEndlabeledit(CQBTreeItem* item, const std::string& name);

  // Drag and drop: the dragged item's handle travels as 4 bytes in "QB Drag Drop".
  static const char* ClipboardFormat() { return "QB Drag Drop"; }
  static std::string DragData(const CQBTreeItem* item);
  static std::uint32_t DragHandle(const std::string& data);
  bool CanDrag(const CQBTreeItem* item) const;
  static int DragEnterEffect(bool hasFormat, bool ctrl);
  static int DropEffect(const CQBTreeItem* target, bool ctrl);
  // The drop of the item with handle `handle` onto `target` with `effect`:
  // the transfer, then for a moved disk file the deletion of its source
  // (only when this transfer succeeded), then the target re-read. 1 copied.
  int OnDrop(std::uint32_t handle, CQBTreeItem* target, int effect);

 private:
  enum class Transfer { Copied, Same, Failed };
  Transfer DoTransfer(int sourceKind, const std::string& source, int targetKind, const std::string& target,
                      std::string& destination);
  void Fill(CQBTreeItem* item);
  void SortChildren(std::vector<std::unique_ptr<CQBTreeItem>>& children);
  void RemoveItem(CQBTreeItem* item);
  void ClearMark();
  void ForgetSelectionWithin(CQBTreeItem* item);
  CQBTreeItem* AddItem(CQBTreeItem* parent, int kind, std::string path, std::string text);
  static void Collect(const std::vector<std::unique_ptr<CQBTreeItem>>& items, bool visibleOnly,
                      std::vector<CQBTreeItem*>& out);

  CQBTreeListener* m_listener = nullptr;
  std::function<void(const std::string&)> m_open;
  std::vector<std::unique_ptr<CQBTreeItem>> m_roots;
  CQBTreeItem* m_selected = nullptr;
  int m_markKind = 0;
  std::string m_markPath;
  int m_pending = 0;
  bool m_registered = false;
};
