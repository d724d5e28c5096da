/*
 * Turns the desktop's namespace entries in the registry store into a live root folder. Load goes
 * from the entry's name to its class id, the class key, the module path, the class factory and at
 * last the folder; where a step fails it tries the next entry, and the first that passes them all
 * wins. The destructor lets go of the folder before it decides whether the module may be unloaded.
 */
#include <emberly_view/collector_module.h>

#include <platform/registry.h>

#include <cstdio>
#include <vector>

namespace emberly {

namespace {

constexpr const char* kNameSpaceKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Desktop\\NameSpace";
constexpr const char* kClassesKey = "Software\\Classes\\CLSID";

// Modules whose objects outlived their host stay loaded.
std::vector<platform::Library>& KeptModules() {
  static std::vector<platform::Library> kept;
  return kept;
}

}  // namespace

bool ParseGuid(const std::string& text, GUID& guid) {
  unsigned d1 = 0, d2 = 0, d3 = 0, b[8] = {};
  char close = 0;
  // 38 characters are 32 hex digits, 4 hyphens and 2 braces. The closing brace is read with %c as
  // the twelfth field, because sscanf does not report a literal that fails to match after the last
  // conversion.
  if (text.size() != 38 ||
      std::sscanf(text.c_str(), "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x%c", &d1, &d2, &d3, &b[0], &b[1], &b[2], &b[3],
                  &b[4], &b[5], &b[6], &b[7], &close) != 12 ||
      close != '}')
    return false;
  // Written only once the whole text has passed, so a refused text leaves guid as it was.
  guid.Data1 = d1;
  guid.Data2 = static_cast<std::uint16_t>(d2);
  guid.Data3 = static_cast<std::uint16_t>(d3);
  for (int i = 0; i < 8; ++i) guid.Data4[i] = static_cast<std::uint8_t>(b[i]);
  return true;
}

std::unique_ptr<CollectorModule> CollectorModule::Load() {
  const platform::RegistryStore& store = platform::RegistryStore::Current();
  for (const std::string& entry : store.EnumKeys(kNameSpaceKey)) {
    GUID clsid{};
    if (!ParseGuid(entry, clsid)) continue;
    const std::string key = std::string(kClassesKey) + "\\" + entry;
    const auto path = store.GetString(key + "\\InprocServer32", "");
    if (!path || path->empty() || !store.KeyExists(key + "\\ShellFolder")) continue;
    std::unique_ptr<CollectorModule> module(new CollectorModule);
    module->library_ = platform::Library::Open(*path);
    auto get = module->library_.Function<EmberlyGetClassObjectProc>("DllGetClassObject");
    if (!get) continue;
    // Declared after module and so destroyed before it: the factory's code must still be loaded
    // when its last reference is released.
    ComPtr<IClassFactory> factory;
    if (!Succeeded(get(&clsid, &IID_IClassFactory, factory.PutVoid())) || !factory) continue;
    if (!Succeeded(factory->CreateInstance(nullptr, IID_IShellFolder, module->root_.PutVoid())) || !module->root_)
      continue;
    module->name_ = store.GetString(key, "").value_or(std::string());
    return module;
  }
  return nullptr;
}

CollectorModule::~CollectorModule() {
  // The folder is itself an object of the module; held any longer, it would make the answer below
  // "not yet".
  root_.Reset();
  auto canUnload = library_.Function<EmberlyServerProc>("DllCanUnloadNow");
  if (library_.IsOpen() && canUnload && canUnload() != S_OK) KeptModules().push_back(std::move(library_));
}

}  // namespace emberly
