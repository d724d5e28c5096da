// The class factory, the module's entry points and its registration.
#include "collector.h"

#include <platform/registry.h>

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

namespace emberly {

HRESULT CCollectorFactory::QueryInterface(const GUID& riid, void** result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  if (!(riid == IID_IUnknown) && !(riid == IID_IClassFactory)) return E_NOINTERFACE;
  *result = static_cast<IClassFactory*>(this);
  AddRef();
  return S_OK;
}

HRESULT CCollectorFactory::CreateInstance(IUnknown* outer, const GUID& riid, void** result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  CCollectorFolder* folder = MakeObject<CCollectorFolder>(nullptr, OwnedList{});
  if (!folder) return E_OUTOFMEMORY;
  const HRESULT hr = folder->QueryInterface(riid, result);
  folder->Release();
  return hr;
}

namespace {

// The full name of this module's file.
std::string ModuleFile() {
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<void*>(&DllRegisterServer), &info) || !info.dli_fname) return {};
  char full[PATH_MAX] = {};
  return ::realpath(info.dli_fname, full) ? std::string(full) : std::string(info.dli_fname);
}

HRESULT Register() {
  const std::string clsid = GuidText(CLSID_DataCollectors);
  const std::string module = ModuleFile();
  if (module.empty()) return SELFREG_E_CLASS;
  platform::RegistryStore& store = platform::RegistryStore::Current();
  const std::string key = std::string(kClassesKey) + "\\" + clsid;
  const bool ok = store.SetString(key, "", kFolderName) && store.SetString(key + "\\InprocServer32", "", module) &&
                  store.SetString(key + "\\InprocServer32", "ThreadingModel", "Apartment") &&
                  store.SetString(key + "\\DefaultIcon", "", module + ",0") &&
                  store.SetNumber(key + "\\ShellFolder", "Attributes", kFolderAttributes) &&
                  store.SetString(std::string(kNameSpaceKey) + "\\" + clsid, "", kFolderName);
  return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT Unregister() {
  const std::string clsid = GuidText(CLSID_DataCollectors);
  platform::RegistryStore& store = platform::RegistryStore::Current();
  const std::string key = std::string(kClassesKey) + "\\" + clsid;
  for (const std::string& sub : store.EnumKeys(key))
    if (!store.DeleteKey(key + "\\" + sub)) return SELFREG_E_CLASS;
  if (!store.KeyExists(kNameSpaceKey)) return SELFREG_E_CLASS;
  return store.DeleteKey(std::string(kNameSpaceKey) + "\\" + clsid) ? S_OK : SELFREG_E_CLASS;
}

}  // namespace

}  // namespace emberly

using namespace emberly;

extern "C" {

EMBERLY_API int32_t DllGetClassObject(const EmberlyGuid* clsid, const EmberlyGuid* riid, void** result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  if (!clsid || !riid) return E_INVALIDARG;
  if (!(*clsid == CLSID_DataCollectors)) return CLASS_E_CLASSNOTAVAILABLE;
  CCollectorFactory* factory = MakeObject<CCollectorFactory>();
  if (!factory) return E_OUTOFMEMORY;
  const HRESULT hr = factory->QueryInterface(*riid, result);
  factory->Release();
  return hr;
}

EMBERLY_API int32_t DllCanUnloadNow(void) { return LiveObjects() == 0 ? S_OK : S_FALSE; }

EMBERLY_API int32_t DllRegisterServer(void) {
  try {
    return Register();
  } catch (...) {
    return SELFREG_E_CLASS;
  }
}

EMBERLY_API int32_t DllUnregisterServer(void) {
  try {
    return Unregister();
  } catch (...) {
    return SELFREG_E_CLASS;
  }
}

}  // extern "C"
