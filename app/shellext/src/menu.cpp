/*
 * Supplies what the shell shows around an item: the context menu, the icon and the info tip. The
 * menu holds a reference to its folder and its own copies of the selection, because a command runs
 * after the menu has been built. Explore is command 0 and Open is command 1, and the inserted ids,
 * the command check and the text tables all depend on that order. Icon and tip work from decoded
 * items and look up registry data only when asked.
 */
#include "collector.h"

#include <platform/registry.h>

namespace emberly {

namespace {

constexpr const char* kVerbs[2] = {"explore", "open"};
constexpr const char* kHelp[2] = {"Explore", "Open"};

// Cuts the text to fit and always ends it with a zero when there is room for one: "explore" into 5
// bytes becomes "expl". A null target or zero size writes nothing.
void CopyText(const char* from, char* to, UINT size) {
  if (!to || size == 0) return;
  const std::size_t n = std::min<std::size_t>(std::strlen(from), size - 1);
  std::memcpy(to, from, n);
  to[n] = '\0';
}

}  // namespace

// folder must not be null, since it is used here and in the destructor without a check.
CCollectorMenu::CCollectorMenu(CCollectorFolder* folder, std::vector<OwnedList> items, bool allFiles)
    : folder_(folder), items_(std::move(items)), allFiles_(allFiles) {
  folder_->AddRef();
}

CCollectorMenu::~CCollectorMenu() { folder_->Release(); }

HRESULT CCollectorMenu::QueryInterface(const GUID& riid, void** result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  if (!(riid == IID_IUnknown) && !(riid == IID_IContextMenu)) return E_NOINTERFACE;
  *result = static_cast<IContextMenu*>(this);
  AddRef();
  return S_OK;
}

// The result reports two command ids used, also when a selection of files or a missing menu adds
// no entry. Only a default-only request reports none.
HRESULT CCollectorMenu::QueryContextMenu(PopupMenu* menu, UINT position, UINT first, UINT, UINT flags) {
  if (flags & CMF_DEFAULTONLY) return MakeCompareResult(0);
  if (allFiles_ || !menu) return MakeCompareResult(2);
  const bool explore = (flags & CMF_EXPLORE) != 0;
  menu->Insert(position, first, "&Explore");
  // With CMF_EXPLORE, Open goes in one place further down and Explore is the default. Without it
  // both are inserted at the same position and Open is the default.
  menu->Insert(explore ? position + 1 : position, first + 1, "&Open");
  menu->SetDefault(explore ? first : first + 1);
  return MakeCompareResult(2);
}

// Acts on the first item that is not a file and ignores the rest of the selection, as one view can
// enter only one folder. A selection of files alone succeeds without needing a navigator. A verb
// given as text is accepted without any action.
HRESULT CCollectorMenu::InvokeCommand(const CMINVOKECOMMANDINFO* info) {
  if (!info) return E_INVALIDARG;
  if (info->verbText) return S_OK;
  if (info->verb > 1) return E_INVALIDARG;
  for (const OwnedList& list : items_) {
    const auto items = CCollectorPidlMgr::Decode(list.View());
    if (!items || items->empty() || items->back().kind == ItemKind::File) continue;
    // Explore and Open both enter the folder in the view that asked.
    if (!info->navigator) return E_FAIL;
    // The selected list is relative to the folder, so the folder's own items must come first for
    // the target to be complete.
    OwnedList full(pidl_.Concatenate(folder_->OwnList(), list.View()));
    if (full.Empty()) return E_OUTOFMEMORY;
    return info->navigator->BrowseTo(full.View());
  }
  return S_OK;
}

HRESULT CCollectorMenu::GetCommandString(std::uintptr_t command, UINT type, UINT*, char* text, UINT size) {
  // Guards the two-element tables below against a command outside 0 and 1.
  if (command > 1) return E_INVALIDARG;
  switch (type) {
  case GCS_VERBA: CopyText(kVerbs[command], text, size); return S_OK;
  case GCS_HELPTEXTA: CopyText(kHelp[command], text, size); return S_OK;
  case GCS_VALIDATEA: return S_OK;
  default: return E_INVALIDARG;
  }
}

// Icons and info tips.

HRESULT CCollectorIcon::QueryInterface(const GUID& riid, void** result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  if (!(riid == IID_IUnknown) && !(riid == IID_IExtractIconA)) return E_NOINTERFACE;
  *result = static_cast<IExtractIconA*>(this);
  AddRef();
  return S_OK;
}

// Gives an index instead of a file name, to be passed on to Extract: 0 or 1 for files, 2 for a
// closed folder, 3 for an open one.
HRESULT CCollectorIcon::GetIconLocation(UINT flags, char* file, UINT size, int* index, UINT* iconFlags) {
  if (!index || !iconFlags) return E_POINTER;
  *iconFlags = GIL_NOTFILENAME;
  if (file && size) file[0] = '\0';
  if (!items_.empty() && items_.back().kind == ItemKind::File) {
    // A registry value of that name holding a number shows the value icon.
    std::string key;
    if (items_.front().kind == ItemKind::Port) key = PortKey(items_.front().handle);
    const std::string path = CCollectorPidlMgr::KeyPath(items_);
    if (!path.empty()) key += "\\" + path;
    const bool number = !key.empty() && platform::RegistryStore::Current().GetNumber(key, items_.back().name);
    *index = number ? 0 : 1;
  } else {
    *index = (flags & GIL_OPENICON) ? 3 : 2;
  }
  return S_OK;
}

// The index itself serves as the icon value for both sizes. Its bound must match the highest index
// GetIconLocation returns.
HRESULT CCollectorIcon::Extract(const char*, UINT index, int* large, int* small, UINT) {
  if (index > 3) return E_INVALIDARG;
  if (large) *large = static_cast<int>(index);
  if (small) *small = static_cast<int>(index);
  return S_OK;
}

HRESULT CCollectorInfoTip::QueryInterface(const GUID& riid, void** result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  if (!(riid == IID_IUnknown) && !(riid == IID_IQueryInfo)) return E_NOINTERFACE;
  *result = static_cast<IQueryInfo*>(this);
  AddRef();
  return S_OK;
}

// Builds the text on each call, so a port's current registry text is used.
HRESULT CCollectorInfoTip::GetInfoTip(ULONG, char16_t** tip) {
  if (!tip) return E_POINTER;
  *tip = ToWide(CCollectorPidlMgr::FullText(items_));
  return *tip ? S_OK : E_OUTOFMEMORY;
}

HRESULT CCollectorInfoTip::GetInfoFlags(ULONG* flags) {
  if (flags) *flags = 0;
  return E_NOTIMPL;
}

}  // namespace emberly
