// The namespace interfaces that the folder module and its hosts share: reference-counted
// objects reached through QueryInterface, item-ID lists as bytes, and result codes. The
// host (a file dialog) implements the browser and the list control of the view window;
// the module implements everything else. Header only: a host needs no link to the module.
#pragma once

#include <emberly.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace emberly {

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using UINT = std::uint32_t;
using GUID = EmberlyGuid;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201u);
constexpr HRESULT OLECMDERR_E_UNKNOWNGROUP = static_cast<HRESULT>(0x80040104u);

constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }
// The signed 16-bit comparison result that CompareIDs carries in its code.
constexpr short CompareResult(HRESULT hr) { return static_cast<short>(static_cast<std::uint32_t>(hr) & 0xFFFFu); }
constexpr HRESULT MakeCompareResult(int value) { return static_cast<HRESULT>(static_cast<std::uint16_t>(value)); }

// Enumeration flags.
constexpr ULONG SHCONTF_FOLDERS = 0x20;
constexpr ULONG SHCONTF_NONFOLDERS = 0x40;
// Display-name flags.
constexpr ULONG SHGDN_NORMAL = 0;
constexpr ULONG SHGDN_INFOLDER = 0x1;
constexpr ULONG SHGDN_INCLUDE_NONFILESYS = 0x2000;
constexpr ULONG SHGDN_FORPARSING = 0x8000;
// Attributes.
constexpr ULONG SFGAO_FOLDER = 0x20000000;
constexpr ULONG SFGAO_FILESYSTEM = 0x40000000;
constexpr ULONG SFGAO_HASSUBFOLDER = 0x80000000;
// Context menus.
constexpr UINT CMF_DEFAULTONLY = 0x1;
constexpr UINT CMF_EXPLORE = 0x4;
constexpr UINT GCS_VERBA = 0;
constexpr UINT GCS_HELPTEXTA = 1;
constexpr UINT GCS_VALIDATEA = 2;
// Icons.
constexpr UINT GIL_OPENICON = 0x1;
constexpr UINT GIL_FORSHELL = 0x2;
constexpr UINT GIL_NOTFILENAME = 0x8;
// The file dialog's file-name field and its OK command.
constexpr int kFileNameControl = 1152;
constexpr int IDOK = 1;

inline bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

inline constexpr GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IPersist = {0x0000010C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IShellView = {0x000214E3, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IContextMenu = {0x000214E4, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IShellFolder = {0x000214E6, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IPersistFolder = {0x000214EA, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IExtractIconA = {0x000214EB, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IEnumIDList = {0x000214F2, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IQueryInfo = {0x00021500, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IOleCommandTarget = {0xB722BCCB, 0x4E68, 0x101B, {0xA2, 0xBC, 0x00, 0xAA, 0x00, 0x40, 0x47, 0x70}};

// The class id of the "Data Collectors" folder.
inline constexpr GUID CLSID_DataCollectors = {0x5C1E2A70, 0x8B3D, 0x4F1A, {0x9E, 0x27, 0x3D, 0x6B, 0x0C, 0x4A, 0x9F, 0x15}};

// The shell allocator: every item-ID list and text that crosses an interface is allocated
// and freed with these.
inline void* ShellAlloc(std::size_t size) { return std::calloc(size ? size : 1, 1); }
inline void ShellFree(void* block) { std::free(block); }

// An item-ID list to read: its bytes and how many of them the caller can vouch for.
struct IdList {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

// An item-ID list handed out: allocated with ShellAlloc; the receiver frees `data`.
struct ItemIdList {
  std::uint8_t* data = nullptr;
  std::size_t size = 0;
  IdList View() const { return {data, size}; }
};

class IUnknown {
public:
  virtual HRESULT QueryInterface(const GUID& riid, void** result) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

protected:
  ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
public:
  virtual HRESULT CreateInstance(IUnknown* outer, const GUID& riid, void** result) = 0;
  virtual HRESULT LockServer(bool lock) = 0;

protected:
  ~IClassFactory() = default;
};

class IPersist : public IUnknown {
public:
  virtual HRESULT GetClassID(GUID* clsid) = 0;

protected:
  ~IPersist() = default;
};

class IPersistFolder : public IPersist {
public:
  // `absolute`: the folder's list from the namespace's top.
  virtual HRESULT Initialize(IdList absolute) = 0;

protected:
  ~IPersistFolder() = default;
};

class IEnumIDList : public IUnknown {
public:
  virtual HRESULT Next(ULONG count, ItemIdList* lists, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumIDList** result) = 0;

protected:
  ~IEnumIDList() = default;
};

// `owner` and binding contexts stand for windows and contexts that have no meaning here.
class IShellFolder : public IUnknown {
public:
  virtual HRESULT ParseDisplayName(void* owner, void* context, const char16_t* text, ULONG* eaten, ItemIdList* list,
                                   ULONG* attributes) = 0;
  virtual HRESULT EnumObjects(void* owner, ULONG flags, IEnumIDList** result) = 0;
  virtual HRESULT BindToObject(IdList list, void* context, const GUID& riid, void** result) = 0;
  virtual HRESULT BindToStorage(IdList list, void* context, const GUID& riid, void** result) = 0;
  virtual HRESULT CompareIDs(std::intptr_t parameter, IdList a, IdList b) = 0;
  virtual HRESULT CreateViewObject(void* owner, const GUID& riid, void** result) = 0;
  virtual HRESULT GetAttributesOf(UINT count, const IdList* lists, ULONG* attributes) = 0;
  virtual HRESULT GetUIObjectOf(void* owner, UINT count, const IdList* lists, const GUID& riid, UINT* reserved,
                                void** result) = 0;
  // *name: a zero-terminated UTF-16 text from ShellAlloc.
  virtual HRESULT GetDisplayNameOf(IdList list, ULONG flags, char16_t** name) = 0;
  virtual HRESULT SetNameOf(void* owner, IdList list, const char16_t* name, ULONG flags, ItemIdList* out) = 0;

protected:
  ~IShellFolder() = default;
};

// A popup menu: items in order, each with its command id, text and whether it is the default.
struct PopupMenu {
  struct Item {
    UINT id = 0;
    std::string text;
    bool isDefault = false;
  };
  std::vector<Item> items;
  void Insert(UINT position, UINT id, std::string text) {
    const auto at = position < items.size() ? items.begin() + position : items.end();
    items.insert(at, Item{id, std::move(text), false});
  }
  void SetDefault(UINT id) {
    for (Item& item : items) item.isDefault = item.id == id;
  }
};

// Where a folder command is carried out: the view that shows the folder enters it.
class IFolderNavigator {
public:
  // `list`: the folder's list below the namespace root.
  virtual HRESULT BrowseTo(IdList list) = 0;

protected:
  ~IFolderNavigator() = default;
};

struct CMINVOKECOMMANDINFO {
  const char* verbText = nullptr;  // a verb by name, or null for the number
  UINT verb = 0;
  IFolderNavigator* navigator = nullptr;
};

class IContextMenu : public IUnknown {
public:
  virtual HRESULT QueryContextMenu(PopupMenu* menu, UINT position, UINT first, UINT last, UINT flags) = 0;
  virtual HRESULT InvokeCommand(const CMINVOKECOMMANDINFO* info) = 0;
  virtual HRESULT GetCommandString(std::uintptr_t command, UINT type, UINT* reserved, char* text, UINT size) = 0;

protected:
  ~IContextMenu() = default;
};

// Icons are image indexes of the module's image lists: 0 and 1 files, 2 a closed and
// 3 an open folder; the host draws them with its own pictures.
class IExtractIconA : public IUnknown {
public:
  virtual HRESULT GetIconLocation(UINT flags, char* file, UINT size, int* index, UINT* iconFlags) = 0;
  virtual HRESULT Extract(const char* file, UINT index, int* large, int* small, UINT size) = 0;

protected:
  ~IExtractIconA() = default;
};

class IQueryInfo : public IUnknown {
public:
  virtual HRESULT GetInfoTip(ULONG flags, char16_t** tip) = 0;
  virtual HRESULT GetInfoFlags(ULONG* flags) = 0;

protected:
  ~IQueryInfo() = default;
};

class IShellView;

// The window that hosts a view (a file dialog): its status bar, its file-name field and
// its OK command. Lives longer than the views it hosts.
class IShellBrowser {
public:
  virtual HRESULT OnViewWindowActive(IShellView* view) = 0;
  // The status bar in one part with this text.
  virtual HRESULT SetStatusText(const char* text) = 0;
  // Whether the browser shows its folder tree beside the view.
  virtual bool ShowsFolderTree() const = 0;
  // The dialog's CDM_SETCONTROLTEXT and CDM_GETSPEC (the file name's length, or -1).
  virtual HRESULT SetControlText(int control, const char* text) = 0;
  virtual int GetSpec(char* buffer, int size) = 0;
  // A command posted to the browser's window (IDOK).
  virtual HRESULT PostCommand(int command) = 0;

protected:
  ~IShellBrowser() = default;
};

constexpr ULONG kOneClickActivation = 0x848;

// The list-view control of a view window, made by the host's toolkit. Entries carry the
// view's parameter; their text and image are asked for on demand (OnGetDispInfo).
class IViewWindow {
public:
  virtual void DeleteAllItems() = 0;
  virtual void SetRedraw(bool on) = 0;
  virtual void InsertItem(std::uintptr_t parameter) = 0;
  virtual void SortItems(int (*compare)(std::uintptr_t, std::uintptr_t, void*), void* context) = 0;
  virtual std::vector<std::uintptr_t> SelectedItems() const = 0;
  // kOneClickActivation or 0.
  virtual void SetExtendedStyle(ULONG style) = 0;
  // The toolkit's own choice of activation by one click (in place of the shell's setting).
  virtual bool ActivatesOnSingleClick() const = 0;
  // Shows the menu at the cursor: the chosen id, 0 for none.
  virtual UINT TrackPopupMenu(const PopupMenu& menu) = 0;
  virtual void Beep() = 0;

protected:
  ~IViewWindow() = default;
};

struct FOLDERSETTINGS {
  UINT ViewMode = 0;
  UINT fFlags = 0;
};

class IShellView : public IUnknown {
public:
  virtual HRESULT GetWindow(IViewWindow** window) = 0;
  virtual HRESULT ContextSensitiveHelp(bool enter) = 0;
  virtual HRESULT TranslateAccelerator(void* message) = 0;
  virtual HRESULT EnableModeless(bool enable) = 0;
  virtual HRESULT UIActivate(UINT state) = 0;
  virtual HRESULT Refresh() = 0;
  virtual HRESULT CreateViewWindow(IShellView* previous, const FOLDERSETTINGS* settings, IShellBrowser* browser,
                                   IViewWindow* window) = 0;
  virtual HRESULT DestroyViewWindow() = 0;
  virtual HRESULT GetCurrentInfo(FOLDERSETTINGS* settings) = 0;
  virtual HRESULT AddPropertySheetPages(ULONG reserved, void* add, std::intptr_t parameter) = 0;
  virtual HRESULT SaveViewState() = 0;
  virtual HRESULT SelectItem(IdList list, UINT flags) = 0;
  virtual HRESULT GetItemObject(UINT item, const GUID& riid, void** result) = 0;

  // What the view window does with its messages and its list control's notifications.
  // LVN_GETDISPINFO: text (size bytes with the zero) and image of an entry; image may be null.
  virtual HRESULT OnGetDispInfo(std::uintptr_t entry, int subItem, char* text, int size, int* image) = 0;
  virtual void OnDeleteItem(std::uintptr_t entry) = 0;
  virtual void OnSetFocus() = 0;
  virtual void OnKillFocus() = 0;
  virtual void OnClick() = 0;
  virtual void OnItemActivate() = 0;
  virtual void OnRightClick() = 0;
  // CDN_FILEOK: the view's path into the dialog's file buffer.
  virtual void OnFileOk(char* buffer, std::size_t size) = 0;
  virtual void OnSettingChange() = 0;
  virtual void OnCommand(UINT id) = 0;

protected:
  ~IShellView() = default;
};

class IOleCommandTarget : public IUnknown {
public:
  virtual HRESULT QueryStatus(const GUID* group, ULONG count, void* commands, void* text) = 0;
  virtual HRESULT Exec(const GUID* group, ULONG command, ULONG options, void* in, void* out) = 0;

protected:
  ~IOleCommandTarget() = default;
};

// Holds one reference.
template <class T>
class ComPtr {
public:
  ComPtr() = default;
  ~ComPtr() { Reset(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ComPtr(ComPtr&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) {
      Reset();
      p_ = other.p_;
      other.p_ = nullptr;
    }
    return *this;
  }
  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void Reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }
  // For an out-parameter that receives a new reference.
  void** PutVoid() {
    Reset();
    return reinterpret_cast<void**>(&p_);
  }
  T** Put() {
    Reset();
    return &p_;
  }

private:
  T* p_ = nullptr;
};

// Windows-1252 (the module's and the registry's texts) and UTF-16 (texts across the
// interfaces).
inline constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

inline std::u16string Cp1252ToUtf16(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    out += c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : static_cast<char16_t>(c);
  }
  return out;
}

// Characters without a Windows-1252 form become '?'.
inline std::string Utf16ToCp1252(const char16_t* text, std::size_t length) {
  std::string out;
  out.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    const char16_t c = text[i];
    char byte = '?';
    if (c < 0x80 || (c >= 0xA0 && c < 0x100)) {
      byte = static_cast<char>(c);
    } else {
      for (int k = 0; k < 32; ++k)
        if (kCp1252High[k] == c) byte = static_cast<char>(0x80 + k);
    }
    out += byte;
  }
  return out;
}

// A UTF-16 text from ShellAlloc as Windows-1252, freed.
inline std::string TakeCp1252(char16_t* text) {
  std::size_t n = 0;
  while (text && text[n]) ++n;
  std::string out = Utf16ToCp1252(text, n);
  ShellFree(text);
  return out;
}

// A UTF-16 text from ShellAlloc as UTF-8, freed.
inline std::string TakeText(char16_t* text) {
  std::string out;
  for (const char16_t* p = text; p && *p; ++p) {
    const unsigned c = *p;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  ShellFree(text);
  return out;
}

}  // namespace emberly
