// The folder over the published keys and list files: enumeration, names, parsing,
// ordering, attributes, menus, icons, info tips and the view.
#include "fixture.h"

namespace {

using namespace emberly_test;

class FolderTest : public CollectorTest {};

TEST_F(FolderTest, RootListsThePublishedPortsReadAgainEachTime) {
  Publish(2, {"A.ARE"});
  auto ports = Enumerate(Root(), SHCONTF_FOLDERS | SHCONTF_NONFOLDERS);
  ASSERT_EQ(ports.size(), 1u);
  // Written "Com2", read "COM2"; named by the key's default value.
  EXPECT_EQ(Names(Root(), ports), std::vector<std::string>{"VKRA10 (COM2:)"});
  EXPECT_EQ(NameOf(Root(), ports[0].View(), SHGDN_INCLUDE_NONFILESYS), "COM2:");
  EXPECT_EQ(NameOf(Root(), ports[0].View(), SHGDN_NORMAL), "VKRA10 (COM2:)");
  const auto items = CCollectorPidlMgr::Decode(ports[0].View());
  ASSERT_TRUE(items);
  EXPECT_EQ((*items)[0].handle, 2u);
  EXPECT_EQ(PortTable(), (std::array<std::uint32_t, 4>{0, 2, 0, 0}));
  // Files only: nothing in the root.
  EXPECT_TRUE(Enumerate(Root(), SHCONTF_NONFOLDERS).empty());

  Publish(4, {}, "TDC2");
  ASSERT_TRUE(Store().DeleteKey(Key(2)));
  ports = Enumerate(Root(), SHCONTF_FOLDERS);
  EXPECT_EQ(Names(Root(), ports), std::vector<std::string>{"TDC2 (COM4:)"});
  EXPECT_EQ(PortTable(), (std::array<std::uint32_t, 4>{0, 0, 0, 4}));
}

TEST_F(FolderTest, PortFolderListsTheNamesOfItsListFile) {
  Publish(1, {"A.ARE", "B.JOB"});
  ComPtr<IShellFolder> port = PortFolder(1);
  const auto files = Enumerate(port.Get(), SHCONTF_FOLDERS | SHCONTF_NONFOLDERS);
  EXPECT_EQ(Names(port.Get(), files), (std::vector<std::string>{"A.ARE", "B.JOB"}));
  // Folders only: none.
  EXPECT_TRUE(Enumerate(port.Get(), SHCONTF_FOLDERS).empty());

  // A list read with LF alone, blank lines skipped, an over-long line dropped.
  suite_testing::WriteText(*Store().GetString(Key(1), "FILE"), "\nX.PTS\n\n" + std::string(300, 'L') + "\nY.UDS");
  EXPECT_EQ(Names(port.Get(), Enumerate(port.Get(), SHCONTF_NONFOLDERS)), (std::vector<std::string>{"X.PTS", "Y.UDS"}));

  // An empty "FILE", a missing list file, a port closed since: no files, no error.
  ASSERT_TRUE(Store().SetString(Key(1), "FILE", ""));
  EXPECT_TRUE(Enumerate(port.Get(), SHCONTF_NONFOLDERS).empty());
  ASSERT_TRUE(Store().SetString(Key(1), "FILE", dir.File("gone.txt")));
  EXPECT_TRUE(Enumerate(port.Get(), SHCONTF_NONFOLDERS).empty());
  // A "FILE" longer than its 256-character buffer reads as nothing.
  ASSERT_TRUE(Store().SetString(Key(1), "FILE", std::string(256, 'x')));
  EXPECT_TRUE(Enumerate(port.Get(), SHCONTF_NONFOLDERS).empty());
  ASSERT_TRUE(Store().DeleteKey(Key(1)));
  EXPECT_TRUE(Enumerate(port.Get(), SHCONTF_NONFOLDERS).empty());
}

TEST_F(FolderTest, EnumeratorCountsAndEnds) {
  Publish(1, {"A.ARE", "B.JOB"});
  ComPtr<IShellFolder> port = PortFolder(1);
  ComPtr<IEnumIDList> list;
  ASSERT_EQ(port->EnumObjects(nullptr, SHCONTF_NONFOLDERS, list.Put()), S_OK);
  ItemIdList items[3];
  EXPECT_EQ(list->Next(2, items, nullptr), E_INVALIDARG);
  ULONG fetched = 9;
  EXPECT_EQ(list->Next(3, items, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 2u);
  for (int i = 0; i < 2; ++i) ShellFree(items[i].data);
  EXPECT_EQ(list->Next(1, items, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(list->Reset(), S_OK);
  EXPECT_EQ(list->Skip(1), S_OK);
  ASSERT_EQ(list->Next(1, items, nullptr), S_OK);
  EXPECT_EQ(NameOf(port.Get(), items[0].View(), SHGDN_INFOLDER), "B.JOB");
  ShellFree(items[0].data);
  EXPECT_EQ(list->Skip(1), S_FALSE);
  ComPtr<IEnumIDList> clone;
  EXPECT_EQ(list->Clone(clone.Put()), E_NOTIMPL);
}

TEST_F(FolderTest, DisplayNamesByFlags) {
  Publish(1, {"A.ARE"});
  ComPtr<IShellFolder> port = PortFolder(1);
  OwnedList file(CCollectorPidlMgr().CreateFile("A.ARE"));
  struct Case {
    ULONG flags;
    std::string name;
  };
  const std::string invalid = "error " + std::to_string(E_INVALIDARG);
  for (const Case& c : std::vector<Case>{{SHGDN_INFOLDER, "A.ARE"},
                                         {SHGDN_NORMAL, "VKRA10 (COM1:)\\A.ARE"},
                                         {SHGDN_FORPARSING, "VKRA10 (COM1:)\\A.ARE"},
                                         {0x2000, "COM1:\\A.ARE"},
                                         {0x2001, "COM1:\\A.ARE"},
                                         {0x20FF, "COM1:\\A.ARE"},
                                         {SHGDN_FORPARSING | SHGDN_INCLUDE_NONFILESYS, "VKRA10 (COM1:)\\A.ARE"},
                                         {SHGDN_FORPARSING | SHGDN_INFOLDER, "A.ARE"},
                                         {2, invalid},
                                         {0x8002, invalid}})
    EXPECT_EQ(NameOf(port.Get(), file.View(), c.flags), c.name) << std::hex << c.flags;

  // A file without a name.
  OwnedList empty(CCollectorPidlMgr().CreateFile(""));
  EXPECT_EQ(NameOf(port.Get(), empty.View(), SHGDN_INFOLDER), "(NoName)");
  EXPECT_EQ(NameOf(port.Get(), empty.View(), SHGDN_NORMAL), "VKRA10 (COM1:)");
  EXPECT_EQ(NameOf(port.Get(), empty.View(), 0x2000), "COM1:\\");

  // A damaged item is refused.
  std::uint8_t bad[] = {9, 0, 2, 0, 0, 0, 'A', 'B', 'C', 0, 0};
  EXPECT_EQ(NameOf(port.Get(), IdList{bad, sizeof bad}, SHGDN_INFOLDER), invalid);
  EXPECT_EQ(NameOf(port.Get(), IdList{bad, 5}, SHGDN_INFOLDER), invalid);
  ComPtr<IShellFolder> none;
  EXPECT_EQ(Root()->BindToObject(IdList{bad, sizeof bad}, nullptr, IID_IShellFolder, none.PutVoid()), E_INVALIDARG);
  EXPECT_EQ(port->CompareIDs(0, IdList{bad, sizeof bad}, file.View()), E_INVALIDARG);
  ULONG attributes = 0;
  const IdList lists[] = {IdList{bad, sizeof bad}};
  EXPECT_EQ(port->GetAttributesOf(1, lists, &attributes), E_INVALIDARG);
  ComPtr<IContextMenu> menu;
  EXPECT_EQ(port->GetUIObjectOf(nullptr, 1, lists, IID_IContextMenu, nullptr, menu.PutVoid()), E_INVALIDARG);
}

TEST_F(FolderTest, ParsesDisplayNamesOfPortsKeysAndFiles) {
  Publish(1, {"A.ARE"});
  ASSERT_TRUE(Store().CreateKey(Key(1) + "\\Sub"));
  struct Case {
    std::u16string text;
    HRESULT result;
    std::vector<ItemKind> kinds;
    std::string last;
  };
  for (const Case& c : std::vector<Case>{
           {u"vkra10 (com1:)\\A.ARE", S_OK, {ItemKind::Port, ItemKind::File}, "A.ARE"},
           {u"VKRA10 (COM1:)", S_OK, {ItemKind::Port}, ""},
           {u"VKRA10 (COM1:)\\sub", S_OK, {ItemKind::Port, ItemKind::Key}, "sub"},
           {u"VKRA10 (COM1:)\\Sub\\X.ARE", S_OK, {ItemKind::Port, ItemKind::Key, ItemKind::File}, "X.ARE"},
           {u"TDC2 (COM1:)\\A.ARE", E_FAIL, {}, ""},
           {u"", E_FAIL, {}, ""}}) {
    ItemIdList list{reinterpret_cast<std::uint8_t*>(1), 1};
    ULONG eaten = 0;
    EXPECT_EQ(Root()->ParseDisplayName(nullptr, nullptr, c.text.c_str(), &eaten, &list, nullptr), c.result);
    OwnedList owned(list);
    if (c.result != S_OK) {
      EXPECT_EQ(list.data, nullptr);
      continue;
    }
    const auto items = CCollectorPidlMgr::Decode(owned.View());
    ASSERT_TRUE(items);
    std::vector<ItemKind> kinds;
    for (const Item& item : *items) kinds.push_back(item.kind);
    EXPECT_EQ(kinds, c.kinds);
    EXPECT_EQ((*items)[0].handle, 1u);
    if (items->size() > 1) {
      EXPECT_EQ(items->back().name, c.last);
    }
    EXPECT_EQ(eaten, c.text.size());
  }
  // The parsed list names the instrument path.
  ItemIdList list;
  ASSERT_EQ(Root()->ParseDisplayName(nullptr, nullptr, u"vkra10 (com1:)\\A.ARE", nullptr, &list, nullptr), S_OK);
  OwnedList owned(list);
  EXPECT_EQ(NameOf(Root(), owned.View(), 0x2000), "COM1:\\A.ARE");
}

TEST_F(FolderTest, PortsAndKeysSortBeforeFiles) {
  Publish(1, {});
  Publish(3, {});
  CCollectorPidlMgr pidl;
  OwnedList port1(pidl.CreatePort(1)), port3(pidl.CreatePort(3)), key(pidl.CreateKey("Sub"));
  OwnedList a(pidl.CreateFile("a.are")), b(pidl.CreateFile("B.JOB")), b2(pidl.CreateFile("b.job"));
  const auto cmp = [&](const OwnedList& x, const OwnedList& y) {
    return CompareResult(Root()->CompareIDs(0, x.View(), y.View()));
  };
  EXPECT_EQ(cmp(a, port1), 1);
  EXPECT_EQ(cmp(port3, a), -1);
  EXPECT_EQ(cmp(key, b), -1);
  EXPECT_LT(cmp(port1, port3), 0);
  EXPECT_GT(cmp(port3, port1), 0);
  EXPECT_LT(cmp(a, b), 0);
  EXPECT_EQ(cmp(b, b2), 0);
}

TEST_F(FolderTest, AttributesOfFilesPortsAndPortsWithSubkeys) {
  Publish(1, {"A.ARE"});
  Publish(2, {});
  ASSERT_TRUE(Store().CreateKey(Key(2) + "\\Sub"));
  CCollectorPidlMgr pidl;
  OwnedList port1(pidl.CreatePort(1)), port2(pidl.CreatePort(2)), file(pidl.CreateFile("A.ARE"));
  ULONG attributes = 0;
  EXPECT_EQ(Root()->GetAttributesOf(0, nullptr, &attributes), S_OK);
  EXPECT_EQ(attributes, 0x40008177u);
  const auto of = [&](std::vector<IdList> lists) {
    ULONG out = 0;
    EXPECT_EQ(Root()->GetAttributesOf(static_cast<UINT>(lists.size()), lists.data(), &out), S_OK);
    return out;
  };
  EXPECT_EQ(of({file.View()}), 0x40008177u);
  EXPECT_EQ(of({port1.View()}), 0x60008177u);
  EXPECT_EQ(of({port2.View()}), 0xE0008177u);
  EXPECT_EQ(of({port2.View(), port1.View()}), 0x60008177u);
  EXPECT_EQ(of({port1.View(), file.View()}), 0x40008177u);
}

// Records what a menu asks of the view.
struct Navigator : IFolderNavigator {
  HRESULT BrowseTo(IdList list) override {
    const auto items = CCollectorPidlMgr::Decode(list);
    if (items) visited.push_back(CCollectorPidlMgr::FullText(*items));
    return S_OK;
  }
  std::vector<std::string> visited;
};

TEST_F(FolderTest, MenuOffersExploreAndOpenForFoldersOnly) {
  Publish(1, {"A.ARE"});
  CCollectorPidlMgr pidl;
  OwnedList port(pidl.CreatePort(1)), file(pidl.CreateFile("A.ARE"));
  const auto menuFor = [&](std::vector<IdList> lists) {
    ComPtr<IContextMenu> menu;
    EXPECT_EQ(Root()->GetUIObjectOf(nullptr, static_cast<UINT>(lists.size()), lists.data(), IID_IContextMenu, nullptr,
                                    menu.PutVoid()),
              S_OK);
    return menu;
  };
  {
    auto menu = menuFor({file.View()});
    PopupMenu popup;
    EXPECT_EQ(menu->QueryContextMenu(&popup, 0, 1, 100, CMF_EXPLORE), 2);
    EXPECT_TRUE(popup.items.empty());
  }
  auto menu = menuFor({file.View(), port.View()});
  PopupMenu popup;
  EXPECT_EQ(menu->QueryContextMenu(&popup, 0, 1, 100, CMF_DEFAULTONLY), 0);
  EXPECT_TRUE(popup.items.empty());
  ASSERT_EQ(menu->QueryContextMenu(&popup, 0, 1, 100, CMF_EXPLORE), 2);
  ASSERT_EQ(popup.items.size(), 2u);
  EXPECT_EQ(popup.items[0].text, "&Explore");
  EXPECT_EQ(popup.items[0].id, 1u);
  EXPECT_TRUE(popup.items[0].isDefault);
  EXPECT_EQ(popup.items[1].text, "&Open");
  EXPECT_EQ(popup.items[1].id, 2u);
  EXPECT_FALSE(popup.items[1].isDefault);
  PopupMenu plain;
  plain.Insert(0, 50, "Other");
  ASSERT_EQ(menu->QueryContextMenu(&plain, 0, 10, 100, 0), 2);
  ASSERT_EQ(plain.items.size(), 3u);
  EXPECT_EQ(plain.items[0].text, "&Open");
  EXPECT_TRUE(plain.items[0].isDefault);
  EXPECT_EQ(plain.items[1].text, "&Explore");
  EXPECT_EQ(plain.items[1].id, 10u);
  EXPECT_EQ(plain.items[2].text, "Other");

  char text[32] = {};
  EXPECT_EQ(menu->GetCommandString(1, GCS_HELPTEXTA, nullptr, text, sizeof text), S_OK);
  EXPECT_STREQ(text, "Open");
  EXPECT_EQ(menu->GetCommandString(0, GCS_VERBA, nullptr, text, sizeof text), S_OK);
  EXPECT_STREQ(text, "explore");
  EXPECT_EQ(menu->GetCommandString(0, GCS_HELPTEXTA, nullptr, text, 4), S_OK);
  EXPECT_STREQ(text, "Exp");
  EXPECT_EQ(menu->GetCommandString(0, GCS_VALIDATEA, nullptr, nullptr, 0), S_OK);
  EXPECT_EQ(menu->GetCommandString(2, GCS_HELPTEXTA, nullptr, text, sizeof text), E_INVALIDARG);
  EXPECT_EQ(menu->GetCommandString(0, 7, nullptr, text, sizeof text), E_INVALIDARG);

  // Explore and Open enter the first folder item in the view that asked.
  Navigator navigator;
  CMINVOKECOMMANDINFO info;
  info.navigator = &navigator;
  info.verb = 2;
  EXPECT_EQ(menu->InvokeCommand(&info), E_INVALIDARG);
  info.verb = 1;
  EXPECT_EQ(menu->InvokeCommand(&info), S_OK);
  info.verbText = "open";
  EXPECT_EQ(menu->InvokeCommand(&info), S_OK);
  EXPECT_EQ(navigator.visited, std::vector<std::string>{"VKRA10 (COM1:)"});
  info.verbText = nullptr;
  info.navigator = nullptr;
  EXPECT_EQ(menu->InvokeCommand(&info), E_FAIL);
}

TEST_F(FolderTest, IconsAndInfoTips) {
  Publish(1, {"A.ARE", "N.ARE"});
  ASSERT_TRUE(Store().SetNumber(Key(1), "N.ARE", 7));
  CCollectorPidlMgr pidl;
  OwnedList port(pidl.CreatePort(1)), file(pidl.CreateFile("A.ARE")), number(pidl.CreateFile("N.ARE"));
  ComPtr<IShellFolder> folder = PortFolder(1);
  const auto index = [](IShellFolder* f, const OwnedList& item, UINT flags) {
    const IdList list = item.View();
    ComPtr<IExtractIconA> icon;
    EXPECT_EQ(f->GetUIObjectOf(nullptr, 1, &list, IID_IExtractIconA, nullptr, icon.PutVoid()), S_OK);
    int at = -1;
    UINT out = 0;
    char location[16] = "x";
    EXPECT_EQ(icon->GetIconLocation(flags, location, sizeof location, &at, &out), S_OK);
    EXPECT_EQ(out, GIL_NOTFILENAME);
    int large = -1, small = -1;
    EXPECT_EQ(icon->Extract(location, static_cast<UINT>(at), &large, &small, 0), S_OK);
    EXPECT_EQ(large, at);
    return at;
  };
  EXPECT_EQ(index(folder.Get(), file, GIL_FORSHELL), 1);
  EXPECT_EQ(index(folder.Get(), number, GIL_FORSHELL), 0);
  EXPECT_EQ(index(Root(), port, GIL_FORSHELL), 2);
  EXPECT_EQ(index(Root(), port, GIL_OPENICON), 3);

  const IdList list = file.View();
  ComPtr<IQueryInfo> tip;
  ASSERT_EQ(folder->GetUIObjectOf(nullptr, 1, &list, IID_IQueryInfo, nullptr, tip.PutVoid()), S_OK);
  char16_t* text = nullptr;
  ASSERT_EQ(tip->GetInfoTip(0, &text), S_OK);
  EXPECT_EQ(TakeCp1252(text), "VKRA10 (COM1:)\\A.ARE");
  ULONG flags = 0;
  EXPECT_EQ(tip->GetInfoFlags(&flags), E_NOTIMPL);

  // Two items serve menus only.
  const IdList two[] = {file.View(), number.View()};
  ComPtr<IExtractIconA> none;
  EXPECT_EQ(folder->GetUIObjectOf(nullptr, 2, two, IID_IExtractIconA, nullptr, none.PutVoid()), E_FAIL);
  EXPECT_EQ(folder->GetUIObjectOf(nullptr, 1, two, IID_IShellFolder, nullptr, none.PutVoid()), E_NOINTERFACE);
  EXPECT_EQ(folder->BindToStorage(list, nullptr, IID_IUnknown, none.PutVoid()), E_NOTIMPL);
  EXPECT_EQ(folder->SetNameOf(nullptr, list, u"B", 0, nullptr), E_NOTIMPL);
}

// The host's side of a view: a list that keeps its entries and a browser that records.
struct FakeWindow : IViewWindow {
  void DeleteAllItems() override {
    for (std::uintptr_t e : entries) view->OnDeleteItem(e);
    entries.clear();
    selected.clear();
  }
  void SetRedraw(bool on) override { redraw = on; }
  void InsertItem(std::uintptr_t p) override { entries.push_back(p); }
  void SortItems(int (*compare)(std::uintptr_t, std::uintptr_t, void*), void* context) override {
    std::stable_sort(entries.begin(), entries.end(),
                     [&](std::uintptr_t a, std::uintptr_t b) { return compare(a, b, context) < 0; });
  }
  std::vector<std::uintptr_t> SelectedItems() const override { return selected; }
  void SetExtendedStyle(ULONG s) override { style = s; }
  bool ActivatesOnSingleClick() const override { return oneClick; }
  UINT TrackPopupMenu(const PopupMenu& menu) override {
    shown = menu;
    return choice;
  }
  void Beep() override { ++beeps; }

  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (std::uintptr_t e : entries) {
      char text[260] = {};
      int image = -1;
      view->OnGetDispInfo(e, 0, text, sizeof text, &image);
      out.push_back(std::string(text) + "/" + std::to_string(image));
    }
    return out;
  }
  void Select(const std::string& text) {
    selected.clear();
    const auto texts = Texts();
    for (std::size_t i = 0; i < texts.size(); ++i)
      if (texts[i].substr(0, texts[i].find('/')) == text) selected.push_back(entries[i]);
  }

  IShellView* view = nullptr;
  std::vector<std::uintptr_t> entries, selected;
  bool redraw = true, oneClick = true;
  ULONG style = 0;
  PopupMenu shown;
  UINT choice = 0;
  int beeps = 0;
};

struct FakeBrowser : IShellBrowser {
  HRESULT OnViewWindowActive(IShellView*) override {
    ++activated;
    return S_OK;
  }
  HRESULT SetStatusText(const char* t) override {
    status = t;
    return S_OK;
  }
  bool ShowsFolderTree() const override { return tree; }
  HRESULT SetControlText(int control, const char* t) override {
    EXPECT_EQ(control, 1152);
    fileName = t;
    return S_OK;
  }
  int GetSpec(char* buffer, int size) override {
    std::snprintf(buffer, static_cast<std::size_t>(size), "%s", fileName.c_str());
    return static_cast<int>(fileName.size());
  }
  HRESULT PostCommand(int command) override {
    posted.push_back(command);
    return S_OK;
  }
  int activated = 0;
  bool tree = false;
  std::string status, fileName;
  std::vector<int> posted;
};

TEST_F(FolderTest, ViewPutsTheChosenInstrumentPathIntoTheFileNameBox) {
  Publish(1, {"B.JOB", "A.ARE"});
  Publish(2, {"C.ARE"});
  ComPtr<IShellView> view;
  ASSERT_EQ(Root()->CreateViewObject(nullptr, IID_IShellView, view.PutVoid()), S_OK);
  ComPtr<IOleCommandTarget> target;
  ASSERT_EQ(view->QueryInterface(IID_IOleCommandTarget, target.PutVoid()), S_OK);
  FakeWindow window;
  window.view = view.Get();
  FakeBrowser browser;
  FOLDERSETTINGS settings{1, 2};
  ASSERT_EQ(view->CreateViewWindow(nullptr, &settings, &browser, &window), S_OK);
  EXPECT_EQ(window.style, kOneClickActivation);
  EXPECT_TRUE(window.redraw);
  EXPECT_EQ(window.Texts(), (std::vector<std::string>{"VKRA10 (COM1:)/2", "VKRA10 (COM2:)/2"}));
  char column[32] = {};
  EXPECT_EQ(view->OnGetDispInfo(window.entries[0], 1, column, sizeof column, nullptr), S_OK);
  EXPECT_STREQ(column, "(COM#)");
  FOLDERSETTINGS info;
  ASSERT_EQ(view->GetCurrentInfo(&info), S_OK);
  EXPECT_EQ(info.fFlags, 2u);

  // Focus: the browser learns it and the status bar names the folder.
  view->OnSetFocus();
  EXPECT_EQ(browser.activated, 1);
  EXPECT_EQ(browser.status, "OV Fenwray: ");

  // One click on a port changes nothing in the box; a double click enters it.
  window.Select("VKRA10 (COM1:)");
  view->OnClick();
  EXPECT_EQ(browser.fileName, "");
  view->OnItemActivate();
  EXPECT_EQ(window.Texts(), (std::vector<std::string>{"A.ARE/1", "B.JOB/1"}));
  EXPECT_EQ(browser.status, "OV Fenwray: VKRA10 (COM1:)");
  EXPECT_EQ(view->OnGetDispInfo(window.entries[0], 1, column, sizeof column, nullptr), S_OK);
  EXPECT_STREQ(column, "(NoName)");

  // One click on a file: its instrument path goes into the box; two accept it.
  window.Select("A.ARE");
  view->OnClick();
  EXPECT_EQ(browser.fileName, "COM1:\\A.ARE");
  view->OnItemActivate();
  EXPECT_EQ(browser.posted, std::vector<int>{IDOK});
  char buffer[260] = {};
  view->OnFileOk(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "COM1:\\A.ARE");
  char small[6] = {};
  view->OnFileOk(small, sizeof small);
  EXPECT_STREQ(small, "COM1:");

  // Commands of the folder's own group only.
  const GUID other = IID_IShellView;
  EXPECT_EQ(target->QueryStatus(nullptr, 0, nullptr, nullptr), S_OK);
  EXPECT_EQ(target->QueryStatus(&other, 0, nullptr, nullptr), OLECMDERR_E_UNKNOWNGROUP);
  EXPECT_EQ(target->Exec(&CLSID_DataCollectors, 1281, 0, nullptr, nullptr), S_OK);
  EXPECT_EQ(target->Exec(nullptr, 1281, 0, nullptr, nullptr), OLECMDERR_E_UNKNOWNGROUP);
  EXPECT_EQ(window.beeps, 1);

  EXPECT_EQ(view->DestroyViewWindow(), S_OK);
  EXPECT_TRUE(window.entries.empty());
}

TEST_F(FolderTest, EnteringAPortCarriesTheTypedNameAlong) {
  Publish(1, {"A.ARE"});
  Publish(2, {"C.ARE"});
  struct Case {
    std::string typed;
    std::string after;
  };
  // The part after the first "\" goes to the port entered; a bare name goes whole.
  for (const Case& c : std::vector<Case>{{"COM1:\\A.ARE", "COM2:\\A.ARE"}, {"", ""}, {"X.JOB", "COM2:\\X.JOB"}}) {
    ComPtr<IShellView> view;
    ASSERT_EQ(Root()->CreateViewObject(nullptr, IID_IShellView, view.PutVoid()), S_OK);
    FakeWindow window;
    window.view = view.Get();
    window.oneClick = false;
    FakeBrowser browser;
    ASSERT_EQ(view->CreateViewWindow(nullptr, nullptr, &browser, &window), S_OK);
    EXPECT_EQ(window.style, 0u);
    browser.fileName = c.typed;
    window.Select("VKRA10 (COM2:)");
    view->OnItemActivate();
    EXPECT_EQ(browser.fileName, c.after) << c.typed;
    EXPECT_EQ(window.Texts(), std::vector<std::string>{"C.ARE/1"});
    view->DestroyViewWindow();
  }
}

TEST_F(FolderTest, ViewMenuExploresAPort) {
  Publish(1, {"A.ARE"});
  ComPtr<IShellView> view;
  ASSERT_EQ(Root()->CreateViewObject(nullptr, IID_IShellView, view.PutVoid()), S_OK);
  FakeWindow window;
  window.view = view.Get();
  FakeBrowser browser;
  browser.tree = true;
  ASSERT_EQ(view->CreateViewWindow(nullptr, nullptr, &browser, &window), S_OK);
  window.Select("VKRA10 (COM1:)");
  window.choice = 1;  // "&Explore"
  view->OnRightClick();
  ASSERT_EQ(window.shown.items.size(), 2u);
  EXPECT_EQ(window.shown.items[0].text, "&Explore");
  EXPECT_TRUE(window.shown.items[0].isDefault);
  EXPECT_EQ(window.Texts(), std::vector<std::string>{"A.ARE/1"});
  // Files only: no menu is shown.
  window.shown = {};
  window.Select("A.ARE");
  view->OnRightClick();
  EXPECT_TRUE(window.shown.items.empty());
  view->DestroyViewWindow();
}

}  // namespace
