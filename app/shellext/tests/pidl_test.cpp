// The byte layout of item IDs, and what decoding refuses.
#include "fixture.h"

namespace {

using namespace emberly_test;

// Copies all the bytes, the end and the extra zero included, so that a comparison sees contents
// and not addresses.
std::vector<std::uint8_t> Bytes(IdList list) { return {list.data, list.data + list.size}; }

TEST(ItemIds, PortAndFileItemsInTheirByteLayout) {
  CCollectorPidlMgr pidl;
  OwnedList port(pidl.CreatePort(0x01020304));
  // cb 11, kind 0, the handle little-endian, the reserved byte, then the end and one zero.
  EXPECT_EQ(Bytes(port.View()), (std::vector<std::uint8_t>{11, 0, 0, 0, 0, 0, 4, 3, 2, 1, 0, 0, 0, 0}));

  const ItemIdList file = pidl.CreateFile("A.ARE");
  // cb 13 is the 6 bytes of header, "A.ARE" with its zero (6) and the reserved byte (1). The end
  // takes two bytes and one zero follows, 16 in all; Length counts up to the end and gives 15.
  EXPECT_EQ(Bytes(file.View()), (std::vector<std::uint8_t>{13, 0, 2, 0, 0, 0, 'A', '.', 'A', 'R', 'E', 0, 0, 0, 0, 0}));
  EXPECT_EQ(CCollectorPidlMgr::Length(file.View()), 15u);
  OwnedList owned(file);

  OwnedList key(pidl.CreateKey("Sub"));
  // 6 + "Sub" with its zero (4) + the reserved byte = 11, then 2 for the end and 1 zero.
  ASSERT_EQ(key.View().size, 14u);
  EXPECT_EQ(key.View().data[2], 1);

  // A port, a key and a file in one list, read back.
  OwnedList first(pidl.Concatenate(OwnedList(pidl.CreatePort(3)).View(), key.View()));
  OwnedList all(pidl.Concatenate(first.View(), owned.View()));
  // Joining drops the end of the list in front: the three items keep their 11, 11 and 13 bytes and
  // share one end and one zero, 38 bytes together.
  EXPECT_EQ(all.View().size, 11u + 11u + 13u + 3u);
  const auto items = CCollectorPidlMgr::Decode(all.View());
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 3u);
  EXPECT_EQ((*items)[0].kind, ItemKind::Port);
  EXPECT_EQ((*items)[0].handle, 3u);
  // The key path is built from key items alone; the port before and the file behind add nothing to
  // it.
  EXPECT_EQ(CCollectorPidlMgr::KeyPath(*items), "Sub");
  EXPECT_EQ(CCollectorPidlMgr::FileName(*items), "A.ARE");
  OwnedList copy(pidl.Copy(all.View()));
  EXPECT_EQ(std::vector<std::uint8_t>(copy.View().data, copy.View().data + copy.View().size),
            std::vector<std::uint8_t>(all.View().data, all.View().data + all.View().size));
}

TEST(ItemIds, DecodingChecksSizeKindAndTerminator) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool good;
  };
  // A good cb is at least 7, the header of 6 and the reserved byte. The file item for "A" has cb
  // 9, which leaves two bytes for the letter and its zero.
  const std::vector<Case> cases = {
      {"a file item and the end", {9, 0, 2, 0, 0, 0, 'A', 0, 0, 0, 0}, true},
      {"the end alone", {0, 0}, true},
      {"cb below 7", {6, 0, 2, 0, 0, 0, 0, 0}, false},
      {"cb beyond the buffer", {40, 0, 2, 0, 0, 0, 'A', 0, 0, 0, 0}, false},
      {"no end inside the buffer", {9, 0, 2, 0, 0, 0, 'A', 0, 0}, false},
      {"half an end", {9, 0, 2, 0, 0, 0, 'A', 0, 0, 0}, false},
      {"a name without its zero", {9, 0, 2, 0, 0, 0, 'A', 'B', 'C', 0, 0}, false},
      {"an empty payload for a name", {7, 0, 1, 0, 0, 0, 0, 0, 0}, false},
      {"a port handle of 3 bytes", {10, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}, false},
      {"an unknown kind", {9, 0, 7, 0, 0, 0, 'A', 0, 0, 0, 0}, false},
      {"nothing at all", {}, false},
  };
  const std::uint8_t none = 0;
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = c.bytes;
    const IdList list{bytes.empty() ? &none : bytes.data(), bytes.size()};
    EXPECT_EQ(CCollectorPidlMgr::Decode(list).has_value(), c.good) << c.what;
    // Length has to refuse exactly what Decode refuses. The end alone is a valid list and must not
    // give 0, which is kept for damaged ones.
    EXPECT_EQ(CCollectorPidlMgr::Length(list) != 0, c.good) << c.what;
  }
}

}  // namespace
