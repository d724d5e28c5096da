// The class factory, the object count and the registration in the registry store.
#include "fixture.h"

#include <climits>
#include <cstdlib>

namespace {

using namespace emberly_test;

class ServerTest : public CollectorTest {};

// The same class id stands in both keys: here as the class itself, below as the desktop's entry
// that points to it.
const std::string kClass = "Software\\Classes\\CLSID\\{5C1E2A70-8B3D-4F1A-9E27-3D6B0C4A9F15}";
const std::string kDesktop =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Desktop\\NameSpace\\{5C1E2A70-8B3D-4F1A-9E27-3D6B0C4A9F15}";

TEST_F(ServerTest, FactoryServesTheFolderClassOnly) {
  ComPtr<IClassFactory> factory;
  const GUID other = IID_IShellFolder;
  EXPECT_EQ(DllGetClassObject(&other, &IID_IClassFactory, factory.PutVoid()), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_FALSE(factory);
  // The class is known but its factory is no folder. The failed request must not leave a counted
  // object behind, which the next check shows.
  EXPECT_EQ(DllGetClassObject(&CLSID_DataCollectors, &IID_IShellFolder, factory.PutVoid()), E_NOINTERFACE);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  ComPtr<IUnknown> unknown;
  ASSERT_EQ(DllGetClassObject(&CLSID_DataCollectors, &IID_IUnknown, unknown.PutVoid()), S_OK);
  // After the reset below, this second interface holds the only reference to the factory, so the
  // S_FALSE that follows comes from the factory alone.
  ASSERT_EQ(unknown->QueryInterface(IID_IClassFactory, factory.PutVoid()), S_OK);
  unknown.Reset();
  // A living object keeps the module.
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);

  ComPtr<IShellFolder> folder;
  int outer = 0;
  // Any non-null outer asks for aggregation. This one is the address of an int and no object, so
  // the factory has to refuse before it calls anything on it.
  EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(&outer), IID_IShellFolder, folder.PutVoid()),
            CLASS_E_NOAGGREGATION);
  // Locking is not offered: the module is kept by living objects, not by a lock count.
  EXPECT_EQ(factory->LockServer(true), E_NOTIMPL);
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IShellFolder, folder.PutVoid()), S_OK);
  factory.Reset();
  // With the factory gone, the folder by itself must keep the module.
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  ComPtr<IPersistFolder> persist;
  ASSERT_EQ(folder->QueryInterface(IID_IPersistFolder, persist.PutVoid()), S_OK);
  GUID clsid{};
  EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
  EXPECT_TRUE(clsid == CLSID_DataCollectors);
  EXPECT_EQ(persist->Initialize(IdList{}), S_OK);
  ComPtr<IEnumIDList> none;
  EXPECT_EQ(folder->QueryInterface(IID_IEnumIDList, none.PutVoid()), E_NOINTERFACE);
  // Both pointers refer to the one folder object, so the count reaches zero only when the second
  // is released.
  persist.Reset();
  folder.Reset();
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST_F(ServerTest, RegistrationWritesOneSetAndUnregistrationKeepsTheClassKey) {
  char self[PATH_MAX] = {};
  // The server code runs inside this test program, so the module path it registers is that of the
  // running executable.
  ASSERT_NE(::realpath("/proc/self/exe", self), nullptr);
  ASSERT_EQ(DllRegisterServer(), S_OK);
  // The second registration must overwrite the first. The exact lists of keys and values below,
  // and the single namespace entry, would show anything written twice.
  ASSERT_EQ(DllRegisterServer(), S_OK);
  EXPECT_EQ(Store().GetString(kClass, ""), "Data Collectors");
  EXPECT_EQ(Store().EnumKeys(kClass), (std::vector<std::string>{"DefaultIcon", "InprocServer32", "ShellFolder"}));
  EXPECT_EQ(Store().GetString(kClass + "\\InprocServer32", ""), std::string(self));
  EXPECT_EQ(Store().GetString(kClass + "\\InprocServer32", "ThreadingModel"), "Apartment");
  // The empty name is the key's default value, which holds the module path.
  EXPECT_EQ(Store().EnumValues(kClass + "\\InprocServer32"), (std::vector<std::string>{"", "ThreadingModel"}));
  EXPECT_EQ(Store().GetString(kClass + "\\DefaultIcon", ""), std::string(self) + ",0");
  EXPECT_EQ(Store().GetNumber(kClass + "\\ShellFolder", "Attributes"), 0xE0000177u);
  EXPECT_EQ(Store().GetString(kDesktop, ""), "Data Collectors");
  EXPECT_EQ(Store().EnumKeys("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Desktop\\NameSpace").size(), 1u);
  // Not Windows NT: nothing approved.
  EXPECT_FALSE(Store().KeyExists("Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions"));

  ASSERT_EQ(DllUnregisterServer(), S_OK);
  // Unregistering clears the subkeys and the desktop's entry, but the class key stays with its
  // default value.
  EXPECT_TRUE(Store().KeyExists(kClass));
  EXPECT_EQ(Store().GetString(kClass, ""), "Data Collectors");
  EXPECT_TRUE(Store().EnumKeys(kClass).empty());
  EXPECT_FALSE(Store().KeyExists(kDesktop));
  // Again: the desktop's key is still there, nothing else to remove.
  EXPECT_EQ(DllUnregisterServer(), S_OK);
}

TEST_F(ServerTest, RegistrationFailsWhereTheStoreCannotBeWrittenOrOpened) {
  // Without the desktop's namespace key there is nothing to unregister from.
  EXPECT_EQ(DllUnregisterServer(), SELFREG_E_CLASS);
  // A store that cannot be written.
  suite_testing::WriteText(dir.File("file"), "x");
  // "file" is a plain file, so no store can be created at a path below it.
  env.Set("FENWRAY_REGISTRY", dir.File("file/registry"));
  EXPECT_EQ(DllRegisterServer(), SELFREG_E_CLASS);
  // Leads away from the unusable path again, so that whatever still runs for this test finds a
  // store it can write.
  env.Set("FENWRAY_REGISTRY", dir.File("registry"));
}

}  // namespace
