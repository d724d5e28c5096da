#include "collector.h"

#include <platform/registry.h>

#include <cstdio>

namespace emberly {

namespace {

constexpr UINT kActive = 1;
constexpr UINT kFocused = 2;
constexpr UINT kBeepCommand = 1281;

void CopyText(const std::string& from, char* to, std::size_t size) {
  if (!to || size == 0) return;
  const std::size_t n = std::min(from.size(), size - 1);
  std::memcpy(to, from.data(), n);
  to[n] = '\0';
}

std::string Name(IShellFolder* folder, IdList list, ULONG flags) {
  char16_t* name = nullptr;
  if (!Succeeded(folder->GetDisplayNameOf(list, flags, &name))) return {};
  std::string out = FromWide(name);
  ShellFree(name);
  return out;
}

}  // namespace

CCollectorView::CCollectorView(CCollectorFolder* folder) : folder_(folder) { folder_->AddRef(); }

CCollectorView::~CCollectorView() {
  if (window_) DestroyViewWindow();
  folder_->Release();
}

HRESULT CCollectorView::QueryInterface(const GUID& riid, void** result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  if (riid == IID_IUnknown || riid == IID_IShellView) {
    *result = static_cast<IShellView*>(this);
  } else if (riid == IID_IOleCommandTarget) {
    *result = static_cast<IOleCommandTarget*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

HRESULT CCollectorView::GetWindow(IViewWindow** window) {
  if (!window) return E_POINTER;
  *window = window_;
  return window_ ? S_OK : E_FAIL;
}

HRESULT CCollectorView::GetItemObject(UINT, const GUID&, void** result) {
  if (result) *result = nullptr;
  return E_NOTIMPL;
}

HRESULT CCollectorView::CreateViewWindow(IShellView*, const FOLDERSETTINGS* settings, IShellBrowser* browser,
                                         IViewWindow* window) {
  if (!browser || !window || window_) return E_FAIL;
  if (settings) settings_ = *settings;
  browser_ = browser;
  window_ = window;
  OnSettingChange();
  Fill();
  return S_OK;
}

HRESULT CCollectorView::DestroyViewWindow() {
  if (!window_) return S_OK;
  UIActivate(0);
  window_->DeleteAllItems();
  window_ = nullptr;
  browser_ = nullptr;
  return S_OK;
}

HRESULT CCollectorView::GetCurrentInfo(FOLDERSETTINGS* settings) {
  if (!settings) return E_POINTER;
  *settings = settings_;
  return S_OK;
}

HRESULT CCollectorView::UIActivate(UINT state) {
  if (state == state_) return S_OK;
  state_ = state;
  if (state && browser_) browser_->SetStatusText((std::string(kStatusPrefix) + folder_->Text()).c_str());
  return S_OK;
}

HRESULT CCollectorView::Refresh() {
  if (!window_) return E_FAIL;
  window_->DeleteAllItems();
  Fill();
  return S_OK;
}

IdList CCollectorView::EntryList(std::uintptr_t entry) {
  return entry ? reinterpret_cast<const OwnedList*>(entry)->View() : IdList{};
}

int CCollectorView::CompareEntries(std::uintptr_t a, std::uintptr_t b, void* view) {
  return CompareResult(static_cast<CCollectorView*>(view)->folder_->CompareIDs(0, EntryList(a), EntryList(b)));
}

void CCollectorView::Fill() {
  ComPtr<IEnumIDList> list;
  if (!Succeeded(folder_->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, list.Put()))) return;
  window_->SetRedraw(false);
  ItemIdList item;
  ULONG fetched = 0;
  while (list->Next(1, &item, &fetched) == S_OK && fetched == 1) {
    auto entry = std::make_unique<OwnedList>(item);
    // The window owns the entry now; LVN_DELETEITEM gives it back.
    window_->InsertItem(reinterpret_cast<std::uintptr_t>(entry.release()));
  }
  window_->SortItems(&CCollectorView::CompareEntries, this);
  window_->SetRedraw(true);
}

void CCollectorView::OnDeleteItem(std::uintptr_t entry) {
  std::unique_ptr<OwnedList> owned(reinterpret_cast<OwnedList*>(entry));
}

HRESULT CCollectorView::OnGetDispInfo(std::uintptr_t entry, int subItem, char* text, int size, int* image) {
  const IdList list = EntryList(entry);
  if (!list.data) return E_INVALIDARG;
  if (subItem == 0) {
    if (text && size > 0) CopyText(Name(folder_, list, SHGDN_INFOLDER), text, static_cast<std::size_t>(size));
    if (image) {
      *image = -1;
      ComPtr<IExtractIconA> icon;
      if (Succeeded(folder_->GetUIObjectOf(nullptr, 1, &list, IID_IExtractIconA, nullptr, icon.PutVoid()))) {
        char file[260] = {};
        int index = -1;
        UINT flags = 0;
        if (Succeeded(icon->GetIconLocation(GIL_FORSHELL, file, sizeof file, &index, &flags))) *image = index;
      }
    }
    return S_OK;
  }
  // Other columns: a file's registry value of that name, else the port column.
  const auto items = CCollectorPidlMgr::Decode(list);
  if (!items || items->empty()) return E_INVALIDARG;
  std::string value = kPortColumn;
  if (items->back().kind == ItemKind::File) {
    std::string key = PortKey(folder_->PortHandle());
    if (!folder_->KeyPath().empty()) key += "\\" + folder_->KeyPath();
    value.clear();
    const auto stored = platform::RegistryStore::Current().GetValue(key, items->back().name);
    if (stored && std::holds_alternative<std::string>(*stored)) {
      value = std::get<std::string>(*stored);
    } else if (stored) {
      const std::uint32_t n = std::get<std::uint32_t>(*stored);
      for (int i = 0; i < 4; ++i) {
        char pair[4] = {};
        std::snprintf(pair, sizeof pair, "%02x ", static_cast<unsigned>((n >> (8 * i)) & 0xFF));
        value += pair;
      }
    }
    if (value.empty()) value = kNoName;
  }
  if (text && size > 0) CopyText(value, text, static_cast<std::size_t>(size));
  if (image) *image = -1;
  return S_OK;
}

void CCollectorView::OnSetFocus() {
  if (browser_) browser_->OnViewWindowActive(this);
  UIActivate(kFocused);
}

void CCollectorView::OnKillFocus() { UIActivate(kActive); }

bool CCollectorView::IsFolderEntry(std::uintptr_t entry) {
  const IdList list = EntryList(entry);
  ULONG attributes = 0;
  return Succeeded(folder_->GetAttributesOf(1, &list, &attributes)) && (attributes & SFGAO_FOLDER);
}

void CCollectorView::OnClick() {
  if (!window_ || !browser_) return;
  const auto selected = window_->SelectedItems();
  if (selected.size() != 1) return;
  path_ = Name(folder_, EntryList(selected.front()), SHGDN_INCLUDE_NONFILESYS);
  if (!IsFolderEntry(selected.front())) browser_->SetControlText(kFileNameControl, path_.c_str());
}

void CCollectorView::OnItemActivate() {
  if (!window_ || !browser_) return;
  const auto selected = window_->SelectedItems();
  if (selected.size() != 1) return;
  if (!IsFolderEntry(selected.front())) {
    browser_->PostCommand(IDOK);
    return;
  }
  path_ = Name(folder_, EntryList(selected.front()), SHGDN_INCLUDE_NONFILESYS);
  char spec[260] = {};
  browser_->GetSpec(spec, sizeof spec);
  IShellFolder* child = nullptr;
  if (!Succeeded(folder_->BindToObject(EntryList(selected.front()), nullptr, IID_IShellFolder,
                                       reinterpret_cast<void**>(&child))))
    return;
  SetFolder(static_cast<CCollectorFolder*>(child));
  Refresh();
  if (spec[0] != '\0') {
    // The name typed or chosen before moves to the folder entered; a bare name goes whole.
    const char* slash = std::strchr(spec, '\\');
    path_ += "\\";
    path_ += slash ? slash + 1 : spec;
    browser_->SetControlText(kFileNameControl, path_.c_str());
  }
}

void CCollectorView::SetFolder(CCollectorFolder* folder) {
  folder_->Release();
  folder_ = folder;
  if (state_ && browser_) browser_->SetStatusText((std::string(kStatusPrefix) + folder_->Text()).c_str());
}

HRESULT CCollectorView::BrowseTo(IdList list) {
  IShellFolder* folder = nullptr;
  const HRESULT hr = folder_->Root()->BindToObject(list, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder));
  if (!Succeeded(hr)) return hr;
  SetFolder(static_cast<CCollectorFolder*>(folder));
  if (window_) Refresh();
  return S_OK;
}

void CCollectorView::OnRightClick() {
  if (!window_ || !browser_) return;
  const auto selected = window_->SelectedItems();
  if (selected.empty()) return;
  std::vector<IdList> lists;
  for (const std::uintptr_t entry : selected) lists.push_back(EntryList(entry));
  ComPtr<IContextMenu> menu;
  if (!Succeeded(folder_->GetUIObjectOf(nullptr, static_cast<UINT>(lists.size()), lists.data(), IID_IContextMenu,
                                        nullptr, menu.PutVoid())))
    return;
  PopupMenu popup;
  menu->QueryContextMenu(&popup, 0, 1, 100, browser_->ShowsFolderTree() ? CMF_EXPLORE : 0);
  const UINT chosen = popup.items.empty() ? 0 : window_->TrackPopupMenu(popup);
  if (chosen) {
    CMINVOKECOMMANDINFO info;
    info.verb = chosen - 1;
    info.navigator = this;
    // Keeps the menu's folder alive while the view changes folders.
    menu->InvokeCommand(&info);
  }
}

void CCollectorView::OnFileOk(char* buffer, std::size_t size) { CopyText(path_, buffer, size); }

void CCollectorView::OnSettingChange() {
  if (window_) window_->SetExtendedStyle(window_->ActivatesOnSingleClick() ? kOneClickActivation : 0);
}

void CCollectorView::OnCommand(UINT id) {
  if (id == kBeepCommand && window_) window_->Beep();
}

HRESULT CCollectorView::QueryStatus(const GUID* group, ULONG, void*, void*) {
  return !group || *group == CLSID_DataCollectors ? S_OK : OLECMDERR_E_UNKNOWNGROUP;
}

HRESULT CCollectorView::Exec(const GUID* group, ULONG command, ULONG, void*, void*) {
  if (!group || !(*group == CLSID_DataCollectors)) return OLECMDERR_E_UNKNOWNGROUP;
  OnCommand(command);
  return S_OK;
}

}  // namespace emberly
