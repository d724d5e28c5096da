// The objects of the "Data Collectors" folder: the item-ID manager, the folder, its
// enumerator, context menu, icon, info tip, view and class factory, and the module state
// they share (object count, port table, texts).
#pragma once

#include <emberly/shell.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace emberly {

// Texts of the module.
inline constexpr const char* kStatusPrefix = "OV Fenwray: ";                 // 1
inline constexpr const char* kNoName = "(NoName)";                           // 2
inline constexpr const char* kPortColumn = "(COM#)";                         // 3
inline constexpr const char* kOpenedKey = "Software\\Orvane Software\\OV Fenwray\\OpenedVelDev";  // 5
inline constexpr const char* kNameSpaceKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Desktop\\NameSpace";  // 6
inline constexpr const char* kFolderName = "Data Collectors";                // 7
// The class entries: the store's counterpart of the classes root.
inline constexpr const char* kClassesKey = "Software\\Classes\\CLSID";
inline constexpr ULONG kFolderAttributes = 0xE0000177;

// Objects of the module alive now.
ULONG LiveObjects();
void ObjectCreated();
void ObjectDestroyed();

// Counts itself among the module's objects while it lives.
struct ObjectCount {
  ObjectCount() { ObjectCreated(); }
  ObjectCount(const ObjectCount&) { ObjectCreated(); }
  ObjectCount& operator=(const ObjectCount&) = default;
  ~ObjectCount() { ObjectDestroyed(); }
};

// The port table: per port 1 to 4 the handle of its key (here the port number) once an
// enumeration of the root found the key, else 0.
std::array<std::uint32_t, 4>& PortTable();
// The key of port n (1 to 4).
std::string PortKey(std::uint32_t handle);
// Reads the ports again into the table.
void ReadPorts();

// A registry text as the module reads it: into a zero-filled buffer of `limit` characters,
// so a value that does not fit reads as nothing.
std::string ReadText(const std::string& key, const std::string& name, std::size_t limit = 260);

// Windows-1252 to UTF-16 from ShellAlloc (null when out of memory), and back.
char16_t* ToWide(const std::string& text);
std::string FromWide(const char16_t* text);

std::string GuidText(const GUID& guid);

// An item-ID list owned here.
class OwnedList {
public:
  OwnedList() = default;
  explicit OwnedList(ItemIdList list) : list_(list) {}
  ~OwnedList() { ShellFree(list_.data); }
  OwnedList(const OwnedList&) = delete;
  OwnedList& operator=(const OwnedList&) = delete;
  OwnedList(OwnedList&& other) noexcept : list_(other.Release()) {}
  OwnedList& operator=(OwnedList&& other) noexcept {
    if (this != &other) {
      ShellFree(list_.data);
      list_ = other.Release();
    }
    return *this;
  }
  IdList View() const { return list_.View(); }
  bool Empty() const { return list_.data == nullptr; }
  ItemIdList Release() {
    const ItemIdList out = list_;
    list_ = {};
    return out;
  }

private:
  ItemIdList list_;
};

enum class ItemKind : std::uint32_t { Port = 0, Key = 1, File = 2 };

// One decoded item of a list.
struct Item {
  ItemKind kind = ItemKind::File;
  std::uint32_t handle = 0;  // ports
  std::string name;          // keys and files
};

// Builds and reads item-ID lists. Item: cb (2 bytes, payload + 7), kind (4), payload (a
// port's 4-byte handle, or a name with its zero), one reserved byte; a list ends in a
// 2-byte zero, and lists made here carry one more zero byte. Integers little-endian.
class CCollectorPidlMgr {
public:
  ItemIdList CreatePort(std::uint32_t handle) const;
  ItemIdList CreateKey(const std::string& name) const;
  ItemIdList CreateFile(const std::string& name) const;
  ItemIdList Copy(IdList list) const;
  ItemIdList Concatenate(IdList a, IdList b) const;

  // The items of a list, or none when the list is damaged: a cb below 7 or beyond the
  // buffer, an unknown kind, a port payload other than 4 bytes, a name without its zero
  // inside the item, or no end marker inside the buffer.
  static std::optional<std::vector<Item>> Decode(IdList list);
  // Bytes of the list up to and with its 2-byte end; 0 when damaged.
  static std::size_t Length(IdList list);
  static ItemIdList Encode(const std::vector<Item>& items);

  static bool IsPort(const Item& item) { return item.kind == ItemKind::Port; }
  static bool IsFile(const Item& item) { return item.kind == ItemKind::File; }
  // A port's name is its key's default value.
  static std::string ItemName(const Item& item);
  static std::string KeyPath(const std::vector<Item>& items);
  static std::string FileName(const std::vector<Item>& items);
  static std::string FullText(const std::vector<Item>& items);
  // The instrument path of a list in the folder of port `folderPort` (0 for none).
  static std::string ParsingPath(const std::vector<Item>& items, std::uint32_t folderPort);

private:
  ObjectCount count_;
};

// Reference counting for the module's objects.
template <class Derived>
class RefCounted {
protected:
  ULONG DoAddRef() { return ++refs_; }
  ULONG DoRelease() {
    const ULONG left = --refs_;
    if (left == 0) delete static_cast<Derived*>(this);
    return left;
  }

private:
  std::atomic<ULONG> refs_{1};
  ObjectCount count_;
};

// A new object with one reference, or null when out of memory.
template <class T, class... Args>
T* MakeObject(Args&&... args) {
  try {
    return new T(std::forward<Args>(args)...);
  } catch (...) {
    return nullptr;
  }
}

class CCollectorFolder final : public IShellFolder, public IPersistFolder, RefCounted<CCollectorFolder> {
public:
  // A root folder (no parent, no list) or a folder below `parent` for `own`.
  CCollectorFolder(CCollectorFolder* parent, OwnedList own);

  HRESULT QueryInterface(const GUID& riid, void** result) override;
  ULONG AddRef() override { return DoAddRef(); }
  ULONG Release() override { return DoRelease(); }

  HRESULT GetClassID(GUID* clsid) override;
  HRESULT Initialize(IdList absolute) override;

  HRESULT ParseDisplayName(void* owner, void* context, const char16_t* text, ULONG* eaten, ItemIdList* list,
                           ULONG* attributes) override;
  HRESULT EnumObjects(void* owner, ULONG flags, IEnumIDList** result) override;
  HRESULT BindToObject(IdList list, void* context, const GUID& riid, void** result) override;
  HRESULT BindToStorage(IdList list, void* context, const GUID& riid, void** result) override;
  HRESULT CompareIDs(std::intptr_t parameter, IdList a, IdList b) override;
  HRESULT CreateViewObject(void* owner, const GUID& riid, void** result) override;
  HRESULT GetAttributesOf(UINT count, const IdList* lists, ULONG* attributes) override;
  HRESULT GetUIObjectOf(void* owner, UINT count, const IdList* lists, const GUID& riid, UINT* reserved,
                        void** result) override;
  HRESULT GetDisplayNameOf(IdList list, ULONG flags, char16_t** name) override;
  HRESULT SetNameOf(void* owner, IdList list, const char16_t* name, ULONG flags, ItemIdList* out) override;

  // The port key of this folder, searched up through the parents; 0 at the root.
  std::uint32_t PortHandle() const;
  const std::string& KeyPath() const { return keyPath_; }
  IdList OwnList() const { return own_.View(); }
  IdList AbsoluteList() const { return absolute_.View(); }
  CCollectorFolder* Parent() const { return parent_; }
  CCollectorFolder* Root();
  // The port's display name and key path, for the status bar.
  std::string Text() const;

private:
  ~CCollectorFolder();
  friend class RefCounted<CCollectorFolder>;
  // This folder's own items followed by `list`'s.
  std::optional<std::vector<Item>> Below(IdList list) const;

  OwnedList own_;
  OwnedList absolute_;
  std::uint32_t port_ = 0;
  std::string keyPath_;
  CCollectorFolder* parent_ = nullptr;
  CCollectorPidlMgr pidl_;
};

class CCollectorEnum final : public IEnumIDList, RefCounted<CCollectorEnum> {
public:
  CCollectorEnum() = default;
  // Builds the item list: E_OUTOFMEMORY when an item cannot be allocated.
  HRESULT Build(std::uint32_t port, const std::string& keyPath, ULONG flags);

  HRESULT QueryInterface(const GUID& riid, void** result) override;
  ULONG AddRef() override { return DoAddRef(); }
  ULONG Release() override { return DoRelease(); }
  HRESULT Next(ULONG count, ItemIdList* lists, ULONG* fetched) override;
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumIDList** result) override;

private:
  ~CCollectorEnum() = default;
  friend class RefCounted<CCollectorEnum>;
  std::vector<OwnedList> items_;
  std::size_t cursor_ = 0;
  CCollectorPidlMgr pidl_;
};

class CCollectorMenu final : public IContextMenu, RefCounted<CCollectorMenu> {
public:
  CCollectorMenu(CCollectorFolder* folder, std::vector<OwnedList> items, bool allFiles);

  HRESULT QueryInterface(const GUID& riid, void** result) override;
  ULONG AddRef() override { return DoAddRef(); }
  ULONG Release() override { return DoRelease(); }
  HRESULT QueryContextMenu(PopupMenu* menu, UINT position, UINT first, UINT last, UINT flags) override;
  HRESULT InvokeCommand(const CMINVOKECOMMANDINFO* info) override;
  HRESULT GetCommandString(std::uintptr_t command, UINT type, UINT* reserved, char* text, UINT size) override;

private:
  ~CCollectorMenu();
  friend class RefCounted<CCollectorMenu>;
  CCollectorFolder* folder_;
  std::vector<OwnedList> items_;
  bool allFiles_;
  CCollectorPidlMgr pidl_;
};

class CCollectorIcon final : public IExtractIconA, RefCounted<CCollectorIcon> {
public:
  explicit CCollectorIcon(std::vector<Item> items) : items_(std::move(items)) {}

  HRESULT QueryInterface(const GUID& riid, void** result) override;
  ULONG AddRef() override { return DoAddRef(); }
  ULONG Release() override { return DoRelease(); }
  HRESULT GetIconLocation(UINT flags, char* file, UINT size, int* index, UINT* iconFlags) override;
  HRESULT Extract(const char* file, UINT index, int* large, int* small, UINT size) override;

private:
  ~CCollectorIcon() = default;
  friend class RefCounted<CCollectorIcon>;
  std::vector<Item> items_;
};

class CCollectorInfoTip final : public IQueryInfo, RefCounted<CCollectorInfoTip> {
public:
  explicit CCollectorInfoTip(std::vector<Item> items) : items_(std::move(items)) {}

  HRESULT QueryInterface(const GUID& riid, void** result) override;
  ULONG AddRef() override { return DoAddRef(); }
  ULONG Release() override { return DoRelease(); }
  HRESULT GetInfoTip(ULONG flags, char16_t** tip) override;
  HRESULT GetInfoFlags(ULONG* flags) override;

private:
  ~CCollectorInfoTip() = default;
  friend class RefCounted<CCollectorInfoTip>;
  std::vector<Item> items_;
};

class CCollectorView final : public IShellView, public IOleCommandTarget, public IFolderNavigator,
                             RefCounted<CCollectorView> {
public:
  explicit CCollectorView(CCollectorFolder* folder);

  HRESULT QueryInterface(const GUID& riid, void** result) override;
  ULONG AddRef() override { return DoAddRef(); }
  ULONG Release() override { return DoRelease(); }

  HRESULT GetWindow(IViewWindow** window) override;
  HRESULT ContextSensitiveHelp(bool) override { return E_NOTIMPL; }
  HRESULT TranslateAccelerator(void*) override { return E_NOTIMPL; }
  HRESULT EnableModeless(bool) override { return E_NOTIMPL; }
  HRESULT UIActivate(UINT state) override;
  HRESULT Refresh() override;
  HRESULT CreateViewWindow(IShellView* previous, const FOLDERSETTINGS* settings, IShellBrowser* browser,
                           IViewWindow* window) override;
  HRESULT DestroyViewWindow() override;
  HRESULT GetCurrentInfo(FOLDERSETTINGS* settings) override;
  HRESULT AddPropertySheetPages(ULONG, void*, std::intptr_t) override { return E_NOTIMPL; }
  HRESULT SaveViewState() override { return S_OK; }
  HRESULT SelectItem(IdList, UINT) override { return E_NOTIMPL; }
  HRESULT GetItemObject(UINT, const GUID&, void** result) override;

  HRESULT OnGetDispInfo(std::uintptr_t entry, int subItem, char* text, int size, int* image) override;
  void OnDeleteItem(std::uintptr_t entry) override;
  void OnSetFocus() override;
  void OnKillFocus() override;
  void OnClick() override;
  void OnItemActivate() override;
  void OnRightClick() override;
  void OnFileOk(char* buffer, std::size_t size) override;
  void OnSettingChange() override;
  void OnCommand(UINT id) override;

  HRESULT QueryStatus(const GUID* group, ULONG count, void* commands, void* text) override;
  HRESULT Exec(const GUID* group, ULONG command, ULONG options, void* in, void* out) override;

  HRESULT BrowseTo(IdList list) override;

  const std::string& PathText() const { return path_; }
  UINT State() const { return state_; }
  CCollectorFolder* Folder() const { return folder_; }

private:
  ~CCollectorView();
  friend class RefCounted<CCollectorView>;
  // The entry's item list.
  static IdList EntryList(std::uintptr_t entry);
  static int CompareEntries(std::uintptr_t a, std::uintptr_t b, void* view);
  void Fill();
  void SetFolder(CCollectorFolder* folder);
  bool IsFolderEntry(std::uintptr_t entry);

  std::string path_;
  UINT state_ = 0;
  FOLDERSETTINGS settings_;
  IShellBrowser* browser_ = nullptr;
  IViewWindow* window_ = nullptr;
  CCollectorFolder* folder_;
  CCollectorPidlMgr pidl_;
};

class CCollectorFactory final : public IClassFactory, RefCounted<CCollectorFactory> {
public:
  HRESULT QueryInterface(const GUID& riid, void** result) override;
  ULONG AddRef() override { return DoAddRef(); }
  ULONG Release() override { return DoRelease(); }
  HRESULT CreateInstance(IUnknown* outer, const GUID& riid, void** result) override;
  HRESULT LockServer(bool) override { return E_NOTIMPL; }

private:
  ~CCollectorFactory() = default;
  friend class RefCounted<CCollectorFactory>;
};

}  // namespace emberly
