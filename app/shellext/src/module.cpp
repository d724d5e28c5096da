/*
 * Holds the module-wide state and the text helpers the other classes share. The object count is
 * atomic, while the port table is one plain array that ReadPorts rewrites in place, so holders of
 * the PortTable reference see each refresh.
 */
#include "collector.h"

#include <platform/registry.h>

#include <cstdio>

namespace emberly {

namespace {

std::atomic<ULONG> g_objects{0};
std::array<std::uint32_t, 4> g_ports{};

}  // namespace

ULONG LiveObjects() { return g_objects.load(); }
void ObjectCreated() { ++g_objects; }
void ObjectDestroyed() { --g_objects; }

std::array<std::uint32_t, 4>& PortTable() { return g_ports; }

std::string PortKey(std::uint32_t handle) { return std::string(kOpenedKey) + "\\COM" + std::to_string(handle); }

void ReadPorts() {
  const platform::RegistryStore& store = platform::RegistryStore::Current();
  // Slot n - 1 holds n when that port's key exists, else 0; with only ports 1 and 3 present the
  // table is 1, 0, 3, 0.
  for (std::uint32_t n = 1; n <= 4; ++n) g_ports[n - 1] = store.KeyExists(PortKey(n)) ? n : 0;
}

std::string ReadText(const std::string& key, const std::string& name, std::size_t limit) {
  const auto value = platform::RegistryStore::Current().GetString(key, name);
  // Text at or over the limit is dropped, not shortened. The size is taken before the cut at the
  // first zero.
  if (!value || value->size() >= limit) return {};
  // Read as a zero-terminated text.
  return value->substr(0, value->find('\0'));
}

char16_t* ToWide(const std::string& text) {
  const std::u16string wide = Cp1252ToUtf16(text);
  auto* out = static_cast<char16_t*>(ShellAlloc((wide.size() + 1) * sizeof(char16_t)));
  if (out) std::memcpy(out, wide.data(), wide.size() * sizeof(char16_t));
  return out;
}

std::string FromWide(const char16_t* text) {
  // A null pointer counts as length 0.
  std::size_t n = 0;
  while (text && text[n]) ++n;
  return Utf16ToCp1252(text, n);
}

std::string GuidText(const GUID& g) {
  // The formatted text takes 38 characters and a zero.
  char text[40] = {};
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

}  // namespace emberly
