// Reads arbitrary bytes as a DGN map configuration file in a fresh project with a second
// layer, for each direction: the lookups of the maps read, then the maps written back into
// the file. A file written and read again writes the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "corvex.h"
#include "kelpin.h"
#include "maps.h"
#include "suite_testing/fuzz_folder.h"
#include "suite_testing/temp_dir.h"

namespace {

void Lookups(kelpin::Direction direction) {
  for (int32_t i = -1; i < 260; i += 7) {
    if (direction == kelpin::Direction::Out) {
      kelpin::dgnx_OutLevel(i);
      kelpin::dgnx_OutWeight(i);
      kelpin::dgnx_OutColour(i);
      kelpin::dgnx_OutStyle(i);
      kelpin::dgnx_LinetypeMapped(i);
      kelpin::dgnx_OutFont(i);
    } else {
      kelpin::dgnx_InLayer(i);
      kelpin::dgnx_InColour(i);
      kelpin::dgnx_InLinetype(i, 1);
      kelpin::dgnx_InFont(i);
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TransactionContext *context = nullptr, *previous = nullptr;
  if (DN_ContextCreate(&context) != 0 || DN_SetTransactionContext(context, &previous) != 0)
    std::abort();
  int32_t layer = -1;
  DN_NewLayer(1, 1, 0, 1, 0, 1, 0, "ROADS", &layer);
  const auto &folder = suite_testing::FuzzFolder::Get();
  for (kelpin::Direction direction : {kelpin::Direction::Out, kelpin::Direction::In}) {
    const std::string path = folder.Write("maps.cfg", data, size);
    if (kelpin::dgnx_LoadMaps(direction, path.c_str()) != 0 || !kelpin::dgnx_Maps(direction))
      std::abort();
    Lookups(direction);
    if (kelpin::cfg_Write(*kelpin::dgnx_Maps(direction), path.c_str()) != 0)
      continue;
    const std::string once = suite_testing::ReadText(path);
    kelpin::dgnx_LoadMaps(direction, path.c_str());
    if (kelpin::cfg_Write(*kelpin::dgnx_Maps(direction), path.c_str()) != 0 ||
        suite_testing::ReadText(path) != once)
      std::abort();
  }
  kelpin::dgnx_EndMaps();
  DN_ContextDestroy(context);
  return 0;
}
