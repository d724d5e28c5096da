// The registered "Data Collectors" folder as a host sees it: the module that the registry
// names for the desktop's namespace entry, loaded, and its root folder.
#pragma once

#include <emberly/shell.h>
#include <platform/library.h>

#include <memory>
#include <string>

namespace emberly {

class CollectorModule {
public:
  // The folder while it is registered and its module loads; else null.
  static std::unique_ptr<CollectorModule> Load();
  ~CollectorModule();
  CollectorModule(const CollectorModule&) = delete;
  CollectorModule& operator=(const CollectorModule&) = delete;

  // The class key's default value ("Data Collectors").
  const std::string& Name() const { return name_; }
  IShellFolder* Root() const { return root_.Get(); }
  const std::string& ModulePath() const { return library_.Path(); }

private:
  CollectorModule() = default;
  platform::Library library_;
  ComPtr<IShellFolder> root_;
  std::string name_;
};

// The registry text of a class id ("{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}") read back.
bool ParseGuid(const std::string& text, GUID& guid);

}  // namespace emberly
