// Item-ID lists from anywhere: decoding and naming must refuse what is damaged.
#include "collector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace emberly;
  const std::vector<std::uint8_t> bytes(data, data + size);
  // data() of an empty vector may be null, so the list then takes the fuzzer's own pointer with
  // size 0.
  const IdList list{bytes.empty() ? data : bytes.data(), bytes.size()};
  if (const auto items = CCollectorPidlMgr::Decode(list)) {
    OwnedList copy(CCollectorPidlMgr::Encode(*items));
    // What decodes must encode again to a list that Length accepts. 0 is its refusal, and the trap
    // makes that a crash the fuzzer reports.
    if (CCollectorPidlMgr::Length(copy.View()) == 0) __builtin_trap();
    CCollectorPidlMgr::KeyPath(*items);
    CCollectorPidlMgr::FileName(*items);
  }
  CCollectorFolder* root = MakeObject<CCollectorFolder>(nullptr, OwnedList{});
  if (!root) return 0;
  char16_t* name = nullptr;
  if (root->GetDisplayNameOf(list, SHGDN_INFOLDER, &name) == S_OK) ShellFree(name);
  ULONG attributes = 0;
  root->GetAttributesOf(1, &list, &attributes);
  root->CompareIDs(0, list, list);
  root->Release();
  return 0;
}
