// A fresh registry store and folder per test, the open-instrument keys written as the
// file-system tree writes them, and the root folder from the module's class factory.
#pragma once

#include "collector.h"

#include <platform/registry.h>
#include <suite_testing/scoped_env.h>
#include <suite_testing/temp_dir.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace emberly_test {

using namespace emberly;

inline std::string Key(int n) { return platform::AppRegistryKey("OpenedVelDev") + "\\Com" + std::to_string(n); }

class CollectorTest : public ::testing::Test {
protected:
  void SetUp() override {
    env.Set("FENWRAY_REGISTRY", dir.File("registry"));
    ASSERT_EQ(LiveObjects(), 0u);
  }
  void TearDown() override {
    root.Reset();
    // Every object given out was released.
    EXPECT_EQ(LiveObjects(), 0u);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
  }
  platform::RegistryStore& Store() { return platform::RegistryStore::Current(); }

  // Port n published with its list file (as the tree writes it: each name after a line end).
  void Publish(int n, const std::vector<std::string>& names, const std::string& model = "VKRA10") {
    std::string text;
    for (const std::string& name : names) text += "\r\n" + name;
    const std::string file = dir.File("QBCom" + std::to_string(n) + "File.txt");
    suite_testing::WriteText(file, text);
    ASSERT_TRUE(Store().SetString(Key(n), "", model + " (COM" + std::to_string(n) + ":)"));
    ASSERT_TRUE(Store().SetString(Key(n), "FILE", file));
    ASSERT_TRUE(Store().SetString(Key(n), "PATH", "COM" + std::to_string(n) + ":"));
  }

  IShellFolder* Root() {
    if (!root) {
      ComPtr<IClassFactory> factory;
      EXPECT_EQ(DllGetClassObject(&CLSID_DataCollectors, &IID_IClassFactory, factory.PutVoid()), S_OK);
      EXPECT_EQ(factory->CreateInstance(nullptr, IID_IShellFolder, root.PutVoid()), S_OK);
    }
    return root.Get();
  }

  // All items of a folder's enumeration.
  static std::vector<OwnedList> Enumerate(IShellFolder* folder, ULONG flags) {
    std::vector<OwnedList> out;
    ComPtr<IEnumIDList> list;
    EXPECT_EQ(folder->EnumObjects(nullptr, flags, list.Put()), S_OK);
    ItemIdList item;
    ULONG fetched = 0;
    while (list && list->Next(1, &item, &fetched) == S_OK) out.emplace_back(item);
    return out;
  }

  static std::string NameOf(IShellFolder* folder, IdList list, ULONG flags) {
    char16_t* name = nullptr;
    const HRESULT hr = folder->GetDisplayNameOf(list, flags, &name);
    return hr == S_OK ? TakeCp1252(name) : "error " + std::to_string(hr);
  }

  static std::vector<std::string> Names(IShellFolder* folder, const std::vector<OwnedList>& lists) {
    std::vector<std::string> out;
    for (const OwnedList& list : lists) out.push_back(NameOf(folder, list.View(), SHGDN_INFOLDER));
    return out;
  }

  // The folder of port n's item in the root.
  ComPtr<IShellFolder> PortFolder(int n) {
    ComPtr<IShellFolder> folder;
    OwnedList port(CCollectorPidlMgr().CreatePort(static_cast<std::uint32_t>(n)));
    EXPECT_EQ(Root()->BindToObject(port.View(), nullptr, IID_IShellFolder, folder.PutVoid()), S_OK);
    return folder;
  }

  suite_testing::TempDir dir;
  suite_testing::ScopedEnv env;
  ComPtr<IShellFolder> root;
};

}  // namespace emberly_test
