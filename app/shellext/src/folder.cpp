/*
 * Lets the Windows shell browse a tree of ports, registry keys and files through COM interfaces. A
 * folder keeps its own item list and a reference to the folder it was bound from, so a port it
 * lacks can be found further up that chain. Lists from the caller are decoded before use, and
 * child folders, menus, icons and tips work on their own copies. Enumeration is a snapshot:
 * EnumObjects runs Build once, then Next and Skip move a cursor over the stored items. Listing and
 * parsing ports first refresh the shared port table through ReadPorts.
 */
#include "collector.h"

#include <platform/registry.h>
#include <platform/text.h>

#include <fstream>

namespace emberly {

namespace {

// The three masks nest: the file bits are contained in the key bits, and those in the parent-key
// bits. ANDing them over a mixed selection therefore gives the mask of its least capable item.
constexpr ULONG kFileAttributes = 0x40008177;
constexpr ULONG kKeyAttributes = 0x60008177;
constexpr ULONG kParentKeyAttributes = 0xE0008177;

// Compares folded bytes as unsigned values, so characters above 0x7F sort after ASCII whatever the
// sign of char. When one text is a prefix of the other the shorter comes first: "ab" against "abc"
// gives -1.
int CompareNoCase(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(platform::FoldCase(a[i]));
    const auto y = static_cast<unsigned char>(platform::FoldCase(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool EndsInFile(const std::vector<Item>& items) { return !items.empty() && items.back().kind == ItemKind::File; }

}  // namespace

// The reference on the parent keeps the whole chain alive for PortHandle and Root. A malformed
// list is not reported here; port_ and keyPath_ then simply stay unset.
CCollectorFolder::CCollectorFolder(CCollectorFolder* parent, OwnedList own) : own_(std::move(own)), parent_(parent) {
  if (parent_) parent_->AddRef();
  if (const auto items = CCollectorPidlMgr::Decode(own_.View())) {
    if (!items->empty() && items->front().kind == ItemKind::Port) port_ = items->front().handle;
    keyPath_ = CCollectorPidlMgr::KeyPath(*items);
  }
}

CCollectorFolder::~CCollectorFolder() {
  if (parent_) parent_->Release();
}

HRESULT CCollectorFolder::QueryInterface(const GUID& riid, void** result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  if (riid == IID_IUnknown || riid == IID_IShellFolder) {
    *result = static_cast<IShellFolder*>(this);
  } else if (riid == IID_IPersistFolder || riid == IID_IPersist) {
    *result = static_cast<IPersistFolder*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

HRESULT CCollectorFolder::GetClassID(GUID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_DataCollectors;
  return S_OK;
}

// Copy gives an empty result both for a malformed list and for failed memory, so the input is
// decoded again to choose the error code. absolute_ is replaced only after a good copy and keeps
// its old value on failure.
HRESULT CCollectorFolder::Initialize(IdList absolute) {
  OwnedList copy(pidl_.Copy(absolute));
  if (absolute.data && copy.Empty()) return CCollectorPidlMgr::Decode(absolute) ? E_OUTOFMEMORY : E_INVALIDARG;
  absolute_ = std::move(copy);
  return S_OK;
}

// The nearest folder with a port wins, starting with this one; 0 means that no folder in the chain
// has one.
std::uint32_t CCollectorFolder::PortHandle() const {
  for (const CCollectorFolder* f = this; f; f = f->parent_)
    if (f->port_) return f->port_;
  return 0;
}

// The result carries no added reference; it lives only as long as something holds the chain.
CCollectorFolder* CCollectorFolder::Root() {
  CCollectorFolder* f = this;
  while (f->parent_) f = f->parent_;
  return f;
}

std::string CCollectorFolder::Text() const {
  const auto items = CCollectorPidlMgr::Decode(own_.View());
  return items ? CCollectorPidlMgr::FullText(*items) : std::string{};
}

// Puts the folder's own items in front of the given ones, so a port at the head of own_ stays at
// the head. A null list adds nothing, while a malformed one on either side gives no result.
std::optional<std::vector<Item>> CCollectorFolder::Below(IdList list) const {
  auto own = CCollectorPidlMgr::Decode(own_.View());
  const auto items = CCollectorPidlMgr::Decode(list);
  if (!own || !items) return std::nullopt;
  own->insert(own->end(), items->begin(), items->end());
  return own;
}

// Turns typed text into a list: the first part must match the text of a present port, the rest
// become keys. Whether the last part is a key or a file is settled by asking the registry for the
// whole path. For "A\B\C", B is a key, and C is a key if "B\C" exists under the port, otherwise a
// file.
HRESULT CCollectorFolder::ParseDisplayName(void*, void*, const char16_t* text, ULONG* eaten, ItemIdList* list,
                                           ULONG*) {
  if (!list) return E_INVALIDARG;
  *list = {};
  const std::string whole = FromWide(text);
  if (whole.empty()) return E_FAIL;
  std::vector<std::string> parts;
  // Splits at each backslash and keeps empty parts, so parts always has at least one element and
  // front() below is valid.
  for (std::size_t start = 0;;) {
    const std::size_t slash = whole.find('\\', start);
    parts.push_back(whole.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  // The ports as they are now.
  ReadPorts();
  std::uint32_t port = 0;
  for (const std::uint32_t handle : PortTable()) {
    // Empty slots hold 0 and are skipped; the first port whose text matches ends the search.
    if (handle && platform::EqualsNoCase(ReadText(PortKey(handle), ""), parts.front())) {
      port = handle;
      break;
    }
  }
  if (!port) return E_FAIL;
  std::vector<Item> items{Item{ItemKind::Port, port, {}}};
  const std::size_t slash = whole.find('\\');
  const std::string rest = slash == std::string::npos ? std::string{} : whole.substr(slash + 1);
  // A bare port name, with or without one trailing backslash, leaves rest empty and yields a list
  // of the port alone.
  if (!rest.empty()) {
    const bool isKey = platform::RegistryStore::Current().KeyExists(PortKey(port) + "\\" + rest);
    for (std::size_t i = 1; i < parts.size(); ++i) {
      const bool last = i + 1 == parts.size();
      items.push_back(Item{last && !isKey ? ItemKind::File : ItemKind::Key, 0, parts[i]});
    }
  }
  *list = CCollectorPidlMgr::Encode(items);
  if (!list->data) return E_OUTOFMEMORY;
  // Reports the whole text as consumed, counted after conversion to Cp1252; there is no partial
  // parse.
  if (eaten) *eaten = static_cast<ULONG>(whole.size());
  return S_OK;
}

HRESULT CCollectorFolder::EnumObjects(void*, ULONG flags, IEnumIDList** result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  CCollectorEnum* list = MakeObject<CCollectorEnum>();
  if (!list) return E_OUTOFMEMORY;
  // Build fails only for lack of memory, so one error code covers it. Releasing the enumerator
  // also drops the items it had gathered.
  if (list->Build(PortHandle(), keyPath_, flags) != S_OK) {
    list->Release();
    return E_OUTOFMEMORY;
  }
  *result = list;
  return S_OK;
}

HRESULT CCollectorFolder::BindToObject(IdList list, void*, const GUID& riid, void** result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  // Decoding first means that an empty copy further down can only be a memory failure.
  if (!CCollectorPidlMgr::Decode(list)) return E_INVALIDARG;
  OwnedList own(pidl_.Copy(list));
  if (own.Empty()) return E_OUTOFMEMORY;
  // The child takes over the copied list and holds a reference to this folder as its parent.
  CCollectorFolder* folder = MakeObject<CCollectorFolder>(this, std::move(own));
  if (!folder) return E_OUTOFMEMORY;
  HRESULT hr = folder->Initialize(absolute_.View());
  if (Succeeded(hr)) hr = folder->QueryInterface(riid, result);
  // Drops the creating reference. After a successful QueryInterface the caller's reference
  // remains; after a failure this destroys the child.
  folder->Release();
  return hr;
}

HRESULT CCollectorFolder::BindToStorage(IdList, void*, const GUID&, void** result) {
  if (result) *result = nullptr;
  return E_NOTIMPL;
}

// Orders by four criteria in turn: folders before files, then port number, key path and file name,
// the last two without regard to case. The column argument is ignored, so the order is the same
// for every column.
HRESULT CCollectorFolder::CompareIDs(std::intptr_t, IdList a, IdList b) {
  const auto first = CCollectorPidlMgr::Decode(a);
  const auto second = CCollectorPidlMgr::Decode(b);
  if (!first || !second) return E_INVALIDARG;
  const bool fileA = EndsInFile(*first);
  const bool fileB = EndsInFile(*second);
  if (fileA != fileB) return MakeCompareResult(fileA ? 1 : -1);
  // A list that does not begin with a port counts as port 0. The signed 64-bit type keeps the
  // subtraction below from wrapping: 1 - 2 gives -1, where 32-bit unsigned handles would give a
  // large positive number.
  const auto portOf = [](const std::vector<Item>& items) -> std::int64_t {
    return !items.empty() && items.front().kind == ItemKind::Port ? items.front().handle : 0;
  };
  if (portOf(*first) != portOf(*second)) {
    const std::int64_t d = portOf(*first) - portOf(*second);
    return MakeCompareResult(d < 0 ? -1 : 1);
  }
  int c = CompareNoCase(CCollectorPidlMgr::KeyPath(*first), CCollectorPidlMgr::KeyPath(*second));
  if (c == 0) c = CompareNoCase(CCollectorPidlMgr::FileName(*first), CCollectorPidlMgr::FileName(*second));
  return MakeCompareResult(c);
}

HRESULT CCollectorFolder::CreateViewObject(void*, const GUID& riid, void** result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  CCollectorView* view = MakeObject<CCollectorView>(this);
  if (!view) return E_OUTOFMEMORY;
  const HRESULT hr = view->QueryInterface(riid, result);
  view->Release();
  return hr;
}

// Answers with the attributes shared by all the items, starting from all ones and masking per
// item. The incoming value of *attributes is not read as a request mask, and it stays untouched
// when an item is rejected.
HRESULT CCollectorFolder::GetAttributesOf(UINT count, const IdList* lists, ULONG* attributes) {
  if (!attributes) return E_POINTER;
  // With no items the question is about the folder itself, and a fixed mask answers it.
  if (count == 0) {
    *attributes = kFileAttributes;
    return S_OK;
  }
  if (!lists) return E_INVALIDARG;
  ULONG out = 0xFFFFFFFF;
  const platform::RegistryStore& store = platform::RegistryStore::Current();
  for (UINT i = 0; i < count; ++i) {
    const auto items = CCollectorPidlMgr::Decode(lists[i]);
    if (!items || items->empty()) return E_INVALIDARG;
    if (EndsInFile(*items)) {
      out &= kFileAttributes;
      continue;
    }
    // The item's own key.
    std::string key;
    // A list that starts with a port names its place completely, so keyPath_ is left out.
    // Otherwise the key is built from the folder's port and keyPath_. Port 1 followed by key "A"
    // gives PortKey(1) + "\A".
    if (items->front().kind == ItemKind::Port) {
      key = PortKey(items->front().handle);
    } else {
      key = PortKey(PortHandle());
      if (!keyPath_.empty()) key += "\\" + keyPath_;
    }
    const std::string path = CCollectorPidlMgr::KeyPath(*items);
    if (!path.empty()) key += "\\" + path;
    // A key counts as a parent when the store lists at least one key below it.
    out &= store.EnumKeys(key).empty() ? kKeyAttributes : kParentKeyAttributes;
  }
  *attributes = out;
  return S_OK;
}

// Menus accept a selection of any size, even none; icons and tips take exactly one item. The
// interface is checked before the list is decoded, so an unsupported one gives E_NOINTERFACE even
// for a malformed list.
HRESULT CCollectorFolder::GetUIObjectOf(void*, UINT count, const IdList* lists, const GUID& riid, UINT*,
                                        void** result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  if (count && !lists) return E_INVALIDARG;
  if (riid == IID_IContextMenu) {
    std::vector<OwnedList> copies;
    // Stays true for an empty selection, which makes the menu add no entries. One item that is not
    // a file turns it off.
    bool allFiles = true;
    for (UINT i = 0; i < count; ++i) {
      const auto items = CCollectorPidlMgr::Decode(lists[i]);
      if (!items || items->empty()) return E_INVALIDARG;
      allFiles = allFiles && EndsInFile(*items);
      // The menu runs its command after this call has returned, so it needs copies rather than the
      // caller's lists.
      copies.emplace_back(pidl_.Copy(lists[i]));
      if (copies.back().Empty()) return E_OUTOFMEMORY;
    }
    CCollectorMenu* menu = MakeObject<CCollectorMenu>(this, std::move(copies), allFiles);
    if (!menu) return E_OUTOFMEMORY;
    *result = static_cast<IContextMenu*>(menu);
    return S_OK;
  }
  if (count != 1) return E_FAIL;
  const bool icon = riid == IID_IExtractIconA;
  if (!icon && !(riid == IID_IQueryInfo)) return E_NOINTERFACE;
  // The icon and the tip keep no link to the folder, so they are given the folder's own items
  // together with the selected one.
  auto items = Below(lists[0]);
  if (!items) return E_INVALIDARG;
  if (icon) {
    CCollectorIcon* object = MakeObject<CCollectorIcon>(std::move(*items));
    if (!object) return E_OUTOFMEMORY;
    *result = static_cast<IExtractIconA*>(object);
  } else {
    CCollectorInfoTip* object = MakeObject<CCollectorInfoTip>(std::move(*items));
    if (!object) return E_OUTOFMEMORY;
    *result = static_cast<IQueryInfo*>(object);
  }
  return S_OK;
}

// Three forms of name: the parsing path, the last item's name alone, or the full text from the
// folder's own list down. The returned text comes from ToWide and is the caller's to free.
HRESULT CCollectorFolder::GetDisplayNameOf(IdList list, ULONG flags, char16_t** name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  const auto items = CCollectorPidlMgr::Decode(list);
  if (!items || items->empty()) return E_INVALIDARG;
  std::string text;
  // This range is tested first, so 0x2001 gives a parsing path although its low byte would also
  // pass the in-folder test below.
  if (flags >= 0x2000 && flags <= 0x20FF) {
    text = CCollectorPidlMgr::ParsingPath(*items, PortHandle());
  } else {
    if ((flags & 0xFF) != 0) {
      if ((flags & 0xFF) != SHGDN_INFOLDER) return E_INVALIDARG;
      text = CCollectorPidlMgr::ItemName(items->back());
    } else {
      const auto all = Below(list);
      text = all ? CCollectorPidlMgr::FullText(*all) : std::string{};
    }
    // Only a file gets the placeholder; a port or key without text is returned as an empty name.
    if (text.empty() && EndsInFile(*items)) text = kNoName;
  }
  *name = ToWide(text);
  return *name ? S_OK : E_OUTOFMEMORY;
}

// Renaming is refused, but out is still cleared so that the caller finds no stale list in it.
HRESULT CCollectorFolder::SetNameOf(void*, IdList, const char16_t*, ULONG, ItemIdList* out) {
  if (out) *out = {};
  return E_NOTIMPL;
}

// The enumerator.

HRESULT CCollectorEnum::Build(std::uint32_t port, const std::string& keyPath, ULONG flags) {
  if (port == 0 && keyPath.empty() && (flags & SHCONTF_FOLDERS)) {
    ReadPorts();
    for (const std::uint32_t handle : PortTable()) {
      if (!handle) continue;
      items_.emplace_back(pidl_.CreatePort(handle));
      if (items_.back().Empty()) return E_OUTOFMEMORY;
    }
  }
  if ((flags & SHCONTF_NONFOLDERS) && port) {
    // The limit of 256 accepts paths of up to 255 bytes; a longer one reads as empty and lists
    // nothing.
    const std::string file = ReadText(PortKey(port), "FILE", 256);
    if (!file.empty()) {
      std::ifstream in(file, std::ios::binary);
      std::string line;
      while (in && std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        // Instrument file names are short; a longer line is no name.
        if (line.empty() || line.size() > 255) continue;
        items_.emplace_back(pidl_.CreateFile(line));
        if (items_.back().Empty()) return E_OUTOFMEMORY;
      }
    }
  }
  return S_OK;
}

HRESULT CCollectorEnum::QueryInterface(const GUID& riid, void** result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  if (!(riid == IID_IUnknown) && !(riid == IID_IEnumIDList)) return E_NOINTERFACE;
  *result = static_cast<IEnumIDList*>(this);
  AddRef();
  return S_OK;
}

// Hands out copies that the caller then owns. With three items and the cursor at 2, a request for
// two gives one item, fetched = 1 and S_FALSE. Without fetched a caller could not tell a short
// result, so it may be null only for a count of at most 1.
HRESULT CCollectorEnum::Next(ULONG count, ItemIdList* lists, ULONG* fetched) {
  if (count > 1 && !fetched) return E_INVALIDARG;
  if (count && !lists) return E_INVALIDARG;
  ULONG done = 0;
  while (done < count && cursor_ < items_.size()) {
    lists[done] = pidl_.Copy(items_[cursor_].View());
    // The cursor has not moved yet, so a failed copy loses nothing and the next call tries the
    // same item again.
    if (!lists[done].data) break;
    ++done;
    ++cursor_;
  }
  if (fetched) *fetched = done;
  return done == count ? S_OK : S_FALSE;
}

HRESULT CCollectorEnum::Skip(ULONG count) {
  // The cursor never passes the end, so this cannot wrap. With five items and the cursor at 3,
  // skipping three moves it to 5 and returns S_FALSE.
  const std::size_t left = items_.size() - cursor_;
  if (count > left) {
    cursor_ = items_.size();
    return S_FALSE;
  }
  cursor_ += count;
  return S_OK;
}

HRESULT CCollectorEnum::Reset() {
  cursor_ = 0;
  return S_OK;
}

HRESULT CCollectorEnum::Clone(IEnumIDList** result) {
  if (result) *result = nullptr;
  return E_NOTIMPL;
}

}  // namespace emberly
