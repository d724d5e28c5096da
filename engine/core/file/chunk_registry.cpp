// The registry of chunk codecs: the core's settings and table chunks and the codecs of the
// module list (engine_Modules), registered once at first use.
#include "core/file/chunk_registry.h"

#include <algorithm>
#include <vector>

#include "core/records/attrib.h"
#include "core/file/chunk_io.h"
#include "core/file/chunk_tables.h"
#include "core/records/ltype.h"
#include "core/records/nka.h"
#include "core/records/var.h"
#include "core/runtime/modules.h"

namespace {

// Settings and tables of groups 1 to 8; negative: a table header of chunk_tables.
const int kListedOrder[] = {
    1045, 1046, -1050, 1047, 1023, 1018,
    -1121, -1126,
    1019, 1013, 1002, 1020, 1034, 1099, 1015, -1063, 1044, 1048, 1096, 1097, 1039, 1010, 1011,
    -1005, 1036, 1064, 1027,
    -1003, -1081, -1065,
    1040, 1028, 1026, 1021, 1037, 1025, -1131, 1035, 1041, 1043, 1029, 1014,
    -1007, 1101, 1032, 1129, 1130, 1067, 1001, 1017, 1066, 1031,
    -1069, -1070, -1117};

// One settings group or table; ids that no registered codec knows are not written.
int WriteListed(int entry, ChunkWriter &w) {
  int id = entry < 0 ? -entry : entry;
  if (entry < 0)
    return tablechunk_Write(id, w);
  if (!settingschunk_Known(id))
    return 0;
  if (!w.begin(id, 1))
    return w.error();
  settingschunk_Write(id, w.body());
  return w.end() ? 0 : w.error();
}

int WriteSettingsAndTables(ChunkWriter &w) {
  for (int entry : kListedOrder)
    if (int rc = WriteListed(entry, w))
      return rc;
  return 0;
}

// Group 10: the coordinate-system record.
int WriteCoordSystem(ChunkWriter &w) { return WriteListed(-1128, w); }

// Group 16, after every chunk of the file layout: the engine's own settings.
int WriteOwnSettings(ChunkWriter &w) { return WriteListed(kOwnSettingsChunk, w); }

int WriteBlockSetting(ChunkWriter &w) { return WriteListed(1053, w); }

bool KnownSettingsOrTable(int id) { return tablechunk_Known(id) || settingschunk_Known(id); }

int ReadSettingsOrTable(int id, int elementCount, BinStream *s, int32_t fileVersion) {
  if (tablechunk_Known(id))
    return tablechunk_Read(id, elementCount, s, fileVersion);
  settingschunk_Read(id, s, fileVersion);
  return 0;
}

void ResetTables() {
  attrib_FreeDefs();
  nka_FreeIndexTable();
  if (LinetypeTable *t = ltype_Table())
    t->entries.clear();
  var_FreeAll();
}

std::vector<ChunkCodec> Build() {
  std::vector<ChunkCodec> codecs = {
      {.group = 1, .known = KnownSettingsOrTable, .read = ReadSettingsOrTable,
       .write = WriteSettingsAndTables, .reset = ResetTables},
      {.group = 10, .write = WriteCoordSystem},
      {.group = 14, .write = WriteBlockSetting},
      {.group = 16, .write = WriteOwnSettings},
  };
  int count = 0;
  const EngineModule *modules = engine_Modules(&count);
  for (int i = 0; i < count; ++i)
    if (modules[i].codec)
      codecs.push_back(modules[i].codec());
  std::stable_sort(codecs.begin(), codecs.end(),
                   [](const ChunkCodec &a, const ChunkCodec &b) { return a.group < b.group; });
  return codecs;
}

const std::vector<ChunkCodec> &Codecs() {
  static const std::vector<ChunkCodec> codecs = Build();
  return codecs;
}

} // namespace

const ChunkCodec *chunkreg_Codecs(int *count) {
  const std::vector<ChunkCodec> &codecs = Codecs();
  if (count)
    *count = static_cast<int>(codecs.size());
  return codecs.data();
}

const ChunkCodec *chunkreg_Reader(int id) {
  for (const ChunkCodec &c : Codecs())
    if (c.known && c.read && c.known(id))
      return &c;
  return nullptr;
}
