// Reads arbitrary bytes as an attribute definition file into a fresh project, then writes
// and reads every field of every definition read, as text and as numbers, on a point.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/records/attrib.h"
#include "core/records/points.h"
#include "testing/fuzz_project.h"

// Loads the input as a definition file and then uses each definition it produced, so that one
// accepted from odd bytes also goes through the row and attribute calls. A point is stored first
// to give those calls an owner record. A broken rule ends in abort, which the fuzzer reports as a
// crash, while the results of the field calls are not checked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  corvex::testing::FuzzProject project;
  corvex::testing::FuzzProject::Write("fuzz.def", data, size);
  const int res = attrib_LoadDefFile("fuzz.def");
  if (res != 0 && res != 1)
    std::abort();
  int32_t number = 1, error = 0;
  const int32_t owner = dntype_PtPut(0, 0, 0, &number, 1, 2, 3, nullptr, &error);
  if (!owner)
    std::abort();
  for (int index = 0; index < attrib_DefCount(); ++index) {
    const AttribDef *def = attrib_GetDef(index);
    if (!def || def->rowWidth < 0 || def->rowWidth > kAttribRowMax)
      std::abort();
    char name[kAttribNameLen + 1];
    // A name that finds an earlier definition passes too, since just a negative index aborts.
    if (attrib_GetIndexName(index, name) == 0 && attrib_FindDefIndex(name) < 0)
      std::abort();
    AttribRowBuffer buffer;
    if (!attrib_AllocRowBuffer(index, buffer, 2))
      continue;
    for (const AttribField &f : def->fields) {
      // One byte longer than the copy and zero-filled, so a name that fills its whole field still
      // ends in a null.
      char field[kAttribNameLen + 1] = {};
      std::memcpy(field, f.name, kAttribNameLen);
      AttribValue text;
      text.text = "12.5";
      attrib_FormatIntoRow(index, buffer, field, text, 2);
      char out[64];
      int32_t integer = 0;
      double decimal = 0;
      int kind = 0;
      attrib_ParseFromRow(index, buffer, field, 2, out, sizeof out, &integer, &decimal, &kind);
      const int row = def->table ? 2 : 1;
      attrib_PutStringAttrib(index, field, "AB", owner, row, &error);
      attrib_PutIntAttrib(index, field, -42, owner, row, &error);
      attrib_PutDblAttrib(index, field, 3.25, owner, row, &error);
      attrib_GetStringAttrib(index, field, out, sizeof out, owner, row);
      double value[1];
      attrib_GetIntAttrib(index, field, value, owner, row);
    }
    attrib_RowCount(owner, index);
  }
  attrib_WalkChain(owner);
  attrib_DeleteChain(owner);
  return 0;
}
