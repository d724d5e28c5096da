/*
 * Converts between item vectors and the flat byte lists the shell passes around, and builds
 * display texts from them. An item is a 16-bit size that counts itself, a 32-bit kind, a payload
 * and one spare byte; a size of zero ends the list. Decode is the only reader and checks each
 * bound, and Copy and Concatenate go through Decode and Encode, so their results are always
 * freshly built. Port texts are read from the registry on demand and are not stored in the list.
 */
#include "collector.h"

#include <platform/registry.h>

#include <cstdio>

namespace emberly {

namespace {

constexpr std::size_t kHeader = 6;  // cb and kind
// The header plus the spare byte after the payload, so an item with an empty payload is exactly
// this long.
constexpr std::size_t kMinItem = 7;

// Works byte by byte, low byte first, so neither the alignment of the list nor the host's byte
// order matters.
std::uint16_t Read16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Read32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void Write16(std::uint8_t* p, std::size_t v) {
  p[0] = static_cast<std::uint8_t>(v & 0xFF);
  p[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}
void Write32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

// A port carries its 4-byte handle, a key or file its name and the closing zero. The name "AB" has
// payload 3 and item size 10.
std::size_t PayloadSize(const Item& item) { return item.kind == ItemKind::Port ? 4 : item.name.size() + 1; }

// Skips empty parts, so a missing port or file leaves no stray backslash: "", "A\B" and "f" give
// "A\B\f".
std::string Join(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!out.empty()) out += '\\';
    out += part;
  }
  return out;
}

}  // namespace

// Measures first, then fills one block. Failure gives an empty list, whether an item is too large
// or memory ran out. A single port takes 11 bytes, and 14 with the end.
ItemIdList CCollectorPidlMgr::Encode(const std::vector<Item>& items) {
  std::size_t total = 3;  // the end and the extra zero byte
  for (const Item& item : items) {
    const std::size_t cb = PayloadSize(item) + kMinItem;
    // The size field has 16 bits; a larger item would be written with a truncated size and break
    // the walk through the list.
    if (cb > 0xFFFF) return {};
    total += cb;
  }
  auto* data = static_cast<std::uint8_t*>(ShellAlloc(total));
  if (!data) return {};
  std::uint8_t* p = data;
  // Name endings, spare bytes and the end of the list are not written here, so the block from
  // ShellAlloc has to be zeroed already.
  for (const Item& item : items) {
    const std::size_t payload = PayloadSize(item);
    Write16(p, payload + kMinItem);
    Write32(p + 2, static_cast<std::uint32_t>(item.kind));
    if (item.kind == ItemKind::Port) {
      Write32(p + kHeader, item.handle);
    } else {
      std::memcpy(p + kHeader, item.name.data(), item.name.size());
    }
    p += payload + kMinItem;
  }
  return {data, total};
}

ItemIdList CCollectorPidlMgr::CreatePort(std::uint32_t handle) const { return Encode({Item{ItemKind::Port, handle, {}}}); }
ItemIdList CCollectorPidlMgr::CreateKey(const std::string& name) const { return Encode({Item{ItemKind::Key, 0, name}}); }
ItemIdList CCollectorPidlMgr::CreateFile(const std::string& name) const {
  return Encode({Item{ItemKind::File, 0, name}});
}

// A null list is valid and empty, while a malformed one gives no result; callers rely on that
// difference. Bytes after the end marker are ignored.
std::optional<std::vector<Item>> CCollectorPidlMgr::Decode(IdList list) {
  std::vector<Item> items;
  if (!list.data) return items;  // no list: no items
  std::size_t at = 0;
  for (;;) {
    // The size is tested before 2 is subtracted, which would wrap for a shorter list. This also
    // rejects a list whose last item leaves no room for the end marker.
    if (list.size < 2 || at > list.size - 2) return std::nullopt;
    const std::size_t cb = Read16(list.data + at);
    if (cb == 0) return items;
    if (cb < kMinItem || cb > list.size - at) return std::nullopt;
    const std::uint8_t* p = list.data + at;
    const std::uint32_t kind = Read32(p + 2);
    const std::size_t payload = cb - kMinItem;
    Item item;
    if (kind == static_cast<std::uint32_t>(ItemKind::Port)) {
      if (payload != 4) return std::nullopt;
      item.kind = ItemKind::Port;
      item.handle = Read32(p + kHeader);
    } else if (kind == static_cast<std::uint32_t>(ItemKind::Key) || kind == static_cast<std::uint32_t>(ItemKind::File)) {
      // The search stays within the payload, so a name without a closing zero is rejected instead
      // of being read past its item. Anything behind the first zero is dropped.
      const void* zero = payload ? std::memchr(p + kHeader, 0, payload) : nullptr;
      if (!zero) return std::nullopt;
      item.kind = static_cast<ItemKind>(kind);
      item.name.assign(reinterpret_cast<const char*>(p + kHeader),
                       static_cast<const std::uint8_t*>(zero) - (p + kHeader));
    } else {
      return std::nullopt;
    }
    items.push_back(std::move(item));
    at += cb;
  }
}

// Counts the end marker but not the extra zero byte Encode adds, so a single port gives 13 here
// against 14 there. Null and malformed lists give 0.
std::size_t CCollectorPidlMgr::Length(IdList list) {
  const auto items = Decode(list);
  if (!items || !list.data) return 0;
  std::size_t total = 2;
  for (const Item& item : *items) total += PayloadSize(item) + kMinItem;
  return total;
}

// A null list becomes a real, empty one. An empty result means malformed input or no memory, and
// callers that must tell them apart decode separately.
ItemIdList CCollectorPidlMgr::Copy(IdList list) const {
  const auto items = Decode(list);
  return items ? Encode(*items) : ItemIdList{};
}

ItemIdList CCollectorPidlMgr::Concatenate(IdList a, IdList b) const {
  auto first = Decode(a);
  const auto second = Decode(b);
  if (!first || !second) return {};
  first->insert(first->end(), second->begin(), second->end());
  return Encode(*first);
}

std::string CCollectorPidlMgr::ItemName(const Item& item) {
  if (item.kind == ItemKind::Port) return ReadText(PortKey(item.handle), "");
  return item.name;
}

// Takes only the keys, so ports and files in the list do not disturb the path.
std::string CCollectorPidlMgr::KeyPath(const std::vector<Item>& items) {
  std::string out;
  for (const Item& item : items) {
    if (item.kind != ItemKind::Key) continue;
    if (!out.empty()) out += '\\';
    out += item.name;
  }
  return out;
}

std::string CCollectorPidlMgr::FileName(const std::vector<Item>& items) {
  for (const Item& item : items)
    if (item.kind == ItemKind::File) return item.name;
  return {};
}

std::string CCollectorPidlMgr::FullText(const std::vector<Item>& items) {
  std::string port;
  if (!items.empty() && items.front().kind == ItemKind::Port) port = ItemName(items.front());
  return Join({port, KeyPath(items), FileName(items)});
}

// A port at the head of the list takes precedence over folderPort. With "P" as that port's "PATH",
// key "A" and file "f" give "P\A\f", and the port alone gives "P" without a trailing backslash.
std::string CCollectorPidlMgr::ParsingPath(const std::vector<Item>& items, std::uint32_t folderPort) {
  if (!items.empty() && items.front().kind == ItemKind::Port) {
    const std::string path = ReadText(PortKey(items.front().handle), "PATH");
    const std::vector<Item> rest(items.begin() + 1, items.end());
    const std::string tail = FullText(rest);
    return tail.empty() ? path : path + "\\" + tail;
  }
  const std::string path = folderPort ? ReadText(PortKey(folderPort), "PATH") : std::string{};
  return path + "\\" + FullText(items);
}

}  // namespace emberly
