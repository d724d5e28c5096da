#pragma once
// Loadable libraries (plug-ins, conversion modules) through dlopen/dlsym.
// A library's marker string is an exported function returning it.

#include "platform/export.h"
#include <span>
#include <string>

namespace platform {

class PLATFORM_API Library {
 public:
  Library() = default;
  ~Library();
  Library(Library&& other) noexcept;
  Library& operator=(Library&& other) noexcept;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // Loads `path` with its symbols kept local (RTLD_NOW | RTLD_LOCAL). On failure
  // the result is closed and `error` (when given) holds the loader's text.
  static Library Open(const std::string& path, std::string* error = nullptr);

  bool IsOpen() const { return handle_ != nullptr; }
  const std::string& Path() const { return path_; }
  // The address of an exported symbol, or null.
  void* Symbol(const char* name) const;
  template <class F>
  F Function(const char* name) const {
    return reinterpret_cast<F>(Symbol(name));
  }
  // The text that the exported `const char *name(void)` returns; empty when the
  // library has no such export or it answers null.
  std::string Marker(const char* name) const;
  // Unloads now (also done by the destructor).
  void Close();

 private:
  void* handle_ = nullptr;
  std::string path_;
};

// Whether the ELF shared object at `path` defines and exports `name` in its dynamic
// symbol table, read from the file without loading it (so none of its code runs).
// False for anything that is not a readable ELF object.
PLATFORM_API bool ExportsSymbol(const std::string& path, const char* name);
// The same for every name, the file read once.
PLATFORM_API bool ExportsSymbols(const std::string& path, std::span<const char* const> names);

}  // namespace platform
