// Reads arbitrary bytes as a DGN map configuration file in a project with a second layer,
// for each direction: the lookups of the maps read, then the maps written back into the
// file. A file written and read again writes the same bytes. The project is made once (a
// project of its own for each input would hold the run to a third of its pace): after every
// input the maps are ended, and everything of the project that the maps read (the layers
// with their settings, the current layer, the linetypes, the fonts), its record count and
// its change count must be as they were in the fresh project, else the run stops.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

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

// What the maps read of the project, and its record and change counts: no input may change
// any of it.
struct Layer {
  std::string name;
  std::array<double, 2> world{};
  std::array<int32_t, 9> settings{};
  bool operator==(const Layer &) const = default;
};

struct Tables {
  std::vector<Layer> layers;
  std::string currentLayer;
  std::vector<std::string> linetypes, fonts;
  int32_t objects = 0, changes = 0;
  bool operator==(const Tables &) const = default;
};

Tables Snapshot() {
  Tables t;
  char name[260] = {};
  int32_t count = 0;
  DN_NumLayers(&count);
  for (int32_t i = 0; i < count; ++i) {
    Layer layer;
    name[0] = '\0';
    DN_GetLayerName(i, name);
    layer.name = name;
    int32_t *s = layer.settings.data();
    DN_GetLayerInfo(i, &layer.world[0], &layer.world[1], &s[0], &s[1], &s[2], &s[3], &s[4], &s[5],
                    &s[6], &s[7], &s[8]);
    t.layers.push_back(layer);
  }
  name[0] = '\0';
  DN_GetCurrentLayer(name);
  t.currentLayer = name;
  DN_NumLinetypes(&count);
  for (int32_t i = 0; i < count; ++i) {
    name[0] = '\0';
    DN_GetLinetypeName(i, name);
    t.linetypes.emplace_back(name);
  }
  DN_GetNumberFonts(&count);
  for (int32_t i = 0; i < count; ++i) {
    name[0] = '\0';
    DN_FontFileGetName(i, 0, name);
    t.fonts.emplace_back(name);
  }
  DN_GetObjectCount(&t.objects);
  DN_IsProjectDirty(&t.changes);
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
    tables = Snapshot();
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
  if (kelpin::dgnx_Maps(kelpin::Direction::Out) || kelpin::dgnx_Maps(kelpin::Direction::In) ||
      !(Snapshot() == project.tables))
    std::abort();
  return 0;
}
