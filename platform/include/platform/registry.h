#pragma once
// The registry: a hierarchical store of keys with string and number values,
// kept for the current user in one file. Key paths use backslashes and are
// relative to the user's root, e.g. "Software\Orvane Software\OV Fenwray\Ports".
// Key and value names compare case-insensitively and keep the spelling they
// were created with. Every change is saved at once, atomically.
//
// The file is $FENWRAY_REGISTRY when that is set, else
// $XDG_CONFIG_HOME/OV Fenwray/registry (XDG_CONFIG_HOME defaults to ~/.config).

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

// The application's own root key.
inline constexpr std::string_view kAppRegistryRoot = "Software\\Orvane Software\\OV Fenwray";

// kAppRegistryRoot + "\" + sub (just the root when sub is empty).
std::string AppRegistryKey(std::string_view sub);

using RegistryValue = std::variant<std::string, std::uint32_t>;

class RegistryStore {
 public:
  explicit RegistryStore(std::string path);
  RegistryStore(const RegistryStore&) = delete;
  RegistryStore& operator=(const RegistryStore&) = delete;
  ~RegistryStore();

  // The store of this process, at the file named by the environment (looked
  // up again on each call, so a test may point it elsewhere).
  static RegistryStore& Current();
  // The file the environment names.
  static std::string DefaultPath();

  const std::string& Path() const { return path_; }

  std::optional<RegistryValue> GetValue(std::string_view key, std::string_view name) const;
  // Empty when missing or of the other type.
  std::optional<std::string> GetString(std::string_view key, std::string_view name) const;
  std::optional<std::uint32_t> GetNumber(std::string_view key, std::string_view name) const;

  // Each creates the key and its parents when missing. False when the file
  // could not be written (or is damaged); LastError() says why.
  bool SetString(std::string_view key, std::string_view name, std::string_view value);
  bool SetNumber(std::string_view key, std::string_view name, std::uint32_t value);
  bool CreateKey(std::string_view key);
  // Deleting what does not exist succeeds.
  bool DeleteValue(std::string_view key, std::string_view name);
  // Deletes the key with all its subkeys.
  bool DeleteKey(std::string_view key);

  bool KeyExists(std::string_view key) const;
  // Direct subkeys and value names, in name order.
  std::vector<std::string> EnumKeys(std::string_view key) const;
  std::vector<std::string> EnumValues(std::string_view key) const;

  std::string LastError() const;

  struct Impl;

 private:
  std::string path_;
  mutable std::mutex mutex_;
  std::unique_ptr<Impl> impl_;
};

// The application profile in the registry (the class-library profile calls
// with a registry key): section `section` is the key below kAppRegistryRoot.
// Strings are read only from string values and numbers only from number
// values; anything else gives the default.
std::string GetAppProfileString(std::string_view section, std::string_view entry, std::string_view def = {});
int GetAppProfileInt(std::string_view section, std::string_view entry, int def);
bool WriteAppProfileString(std::string_view section, std::string_view entry, std::string_view value);
bool WriteAppProfileInt(std::string_view section, std::string_view entry, int value);

}  // namespace platform
