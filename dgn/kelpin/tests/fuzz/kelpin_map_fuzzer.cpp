// Reads arbitrary bytes as a DGN map configuration file in a project with a second layer,
// for each direction: the lookups of the maps read, then the maps written back into the
// file. A file written and read again writes the same bytes. The project is made once: the
// maps only read it, which each input checks, and they are ended after every input.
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

// The project's tables, which no input may change.
struct Tables {
  int32_t layers = 0, linetypes = 0, fonts = 0;
  bool operator==(const Tables &) const = default;
};

Tables Counts() {
  Tables t;
  DN_NumLayers(&t.layers);
  DN_NumLinetypes(&t.linetypes);
  DN_GetNumberFonts(&t.fonts);
  return t;
}

// The current project of every input, with the layer ROADS beside the default one.
struct Project {
  Project() {
    TransactionContext *previous = nullptr;
    if (DN_ContextCreate(&context) != 0 || DN_SetTransactionContext(context, &previous) != 0)
      std::abort();
    int32_t layer = -1;
    DN_NewLayer(1, 1, 0, 1, 0, 1, 0, "ROADS", &layer);
    tables = Counts();
  }
  ~Project() { DN_ContextDestroy(context); }
  TransactionContext *context = nullptr;
  Tables tables;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Project project;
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
  if (!(Counts() == project.tables))
    std::abort();
  return 0;
}
