// The symbol-map builtins of the database table: a macro reads "symbol.map" into a map it
// holds as a handle, gives points the symbol of the first entry matching their name, and
// frees the map. An unknown or freed handle finds no map.
#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "core/records/ptlabel.h"
#include "macro/builtins/dnl_handles.h"
#include "macro/builtins/dnl_table.h"
#include "macro/dnl_args.h"

namespace {

using namespace dnlargs;
using SymbolMap = std::vector<SymbolMapEntry>;

} // namespace

// I1 the number of entries read; the map's handle, 0 without a file or memory.
void dnl_BuildPointMap(int n) {
  dnl_CheckArgCount(n, 0);
  std::shared_ptr<SymbolMap> map;
  try {
    map = std::make_shared<SymbolMap>();
    dntype_ReadSymbolMap(*map);
  } catch (const std::bad_alloc &) {
    map.reset();
  }
  const int32_t count = map ? static_cast<int32_t>(map->size()) : 0;
  dnl_Registers().i[1] = count;
  dnl_ReturnInt(n, count > 0 ? dnl_HandleAdd(DnlHandleKind::kPointMap, map) : 0);
}

void dnl_FreePointMap(int n) {
  dnl_CheckArgCount(n, 1);
  dnl_HandleFree(Int(n, 1), DnlHandleKind::kPointMap);
  dnl_ReturnInt(n, 0);
}

// rec, map, count: the count is kept to the entries the map holds.
void dnl_PointAssignSymbol(int n) {
  dnl_CheckArgCount(n, 3);
  const int32_t record = Int(n, 1), handle = Int(n, 2), count = Int(n, 3);
  const SymbolMap *map = dnl_HandleGetAs<SymbolMap>(handle, DnlHandleKind::kPointMap);
  int32_t error = 0;
  if (map && count > 0)
    dntype_PointAssignSymbol(record, map->data(),
                             std::min(count, static_cast<int32_t>(map->size())), &error);
  dnl_ReturnInt(n, error);
}
