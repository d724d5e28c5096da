// Data types and their exports.
#include "core/records/dtype.h"

#include <new>

#include "core/file/dn_db.h"
#include "core/runtime/engine.h"
#include "core/file/mainblock.h"
#include "corvex.h"

using namespace corvex;

namespace {

// Keeps the data types in a table inside the project's main block, so they exist only while there
// is a project. The exports pack their loose values into one entry through Make, narrowing each to
// its field's size and folding the two switches into flag bits. Entries are edited by position,
// but dtype_ApplyToRecord finds them by code and uses them to hide a record or fill in its colour
// and line type.
DataType Make(int32_t code, int32_t colour, int32_t linetype, int32_t thirdByte, int32_t visible,
              int32_t active, int32_t value) {
  DataType d;
  d.code = static_cast<uint16_t>(code);
  d.colour = static_cast<uint8_t>(colour);
  d.linetype = static_cast<uint8_t>(linetype);
  d.thirdByte = static_cast<uint8_t>(thirdByte);
  d.flags = static_cast<uint16_t>((visible ? dtypebit::kVisible : 0) |
                                  (active ? dtypebit::kActive : 0));
  d.value = value;
  return d;
}

} // namespace

// Null without a project; callers test for that before touching the entries.
DataTypeTable *dtype_Table() {
  ProjectMainBlock *main = dn_db_Main();
  return main ? &main->dataTypes : nullptr;
}

int dtype_Count() {
  DataTypeTable *t = dtype_Table();
  return t ? static_cast<int>(t->entries.size()) : 0;
}

int dtype_Add(const DataType &entry) {
  DataTypeTable *t = dtype_Table();
  if (!t)
    return 1;
  // Codes must differ, because dtype_ApplyToRecord stops at the first match. A duplicate and a
  // missing project both give 1.
  for (const DataType &d : t->entries)
    if (d.code == entry.code)
      return 1;
  try {
    // If push_back cannot get memory it leaves the table as it was, and the failure becomes an
    // ordinary 1 instead of an exception.
    t->entries.push_back(entry);
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}

int dtype_Get(int index, DataType *entry) {
  DataTypeTable *t = dtype_Table();
  if (!t || index < 0 || index >= static_cast<int>(t->entries.size()))
    return -1;
  // entry may be null, which turns the call into a test of the index.
  if (entry)
    *entry = t->entries[static_cast<std::size_t>(index)];
  return 0;
}

int dtype_Modify(int index, const DataType &entry) {
  DataTypeTable *t = dtype_Table();
  // An index outside the table adds the entry instead: with 3 entries, index 3 or -1 appends,
  // subject to the duplicate test in dtype_Add.
  if (t && index >= 0 && index < static_cast<int>(t->entries.size())) {
    t->entries[static_cast<std::size_t>(index)] = entry;
    return 0;
  }
  return dtype_Add(entry);
}

void dtype_FreeAll() {
  // Swapping with an empty vector gives the memory back, whereas clear() would keep the capacity.
  if (DataTypeTable *t = dtype_Table())
    std::vector<DataType>().swap(t->entries);
}

int dtype_ApplyToRecord(uint32_t group, int *colour, int *linetype) {
  DataTypeTable *t = dtype_Table();
  if (!t)
    return 1;
  for (const DataType &d : t->entries) {
    if (d.code != group)
      continue;
    // Tested before visibility, so an inactive type neither hides a record nor changes its values.
    if (!(d.flags & dtypebit::kActive))
      return 1;
    // The one case that returns 0: an active type that is not visible.
    if (!(d.flags & dtypebit::kVisible))
      return 0;
    // Colour 0 and line type 255 count as "not set" and are the only values replaced: with a type
    // colour of 5, 0 becomes 5 but 3 stays 3.
    if (colour && *colour == 0)
      *colour = d.colour;
    if (linetype && *linetype == 255)
      *linetype = d.linetype;
    return 1;
  }
  return 1;
}

extern "C" {

CORVEX_API int DN_AddDataType(int32_t code, int32_t colour, int32_t linetype, int32_t thirdByte,
                              int32_t visible, int32_t active, int32_t value) {
  return Shell(kNeedsProject | kMarkDirty, 0, [&] {
    return dtype_Add(Make(code, colour, linetype, thirdByte, visible, active, value)) == 0
               ? 0
               : kRefused;
  });
}

CORVEX_API int DN_GetDataType(int32_t index, int32_t *code, int32_t *colour, int32_t *linetype,
                              int32_t *thirdByte, int32_t *visible, int32_t *active,
                              int32_t *value) {
  return Export([&] {
    DataType d;
    // On a bad index nothing is written. After that each output is optional and a null pointer
    // skips it.
    if (dtype_Get(index, &d) != 0)
      return -1;
    if (code)
      *code = d.code;
    if (colour)
      *colour = d.colour;
    if (linetype)
      *linetype = d.linetype;
    if (thirdByte)
      *thirdByte = d.thirdByte;
    if (visible)
      *visible = (d.flags & dtypebit::kVisible) ? 1 : 0;
    if (active)
      *active = (d.flags & dtypebit::kActive) ? 1 : 0;
    if (value)
      *value = d.value;
    return 0;
  });
}

CORVEX_API int DN_ModifyDataType(int32_t index, int32_t code, int32_t colour, int32_t linetype,
                                 int32_t thirdByte, int32_t visible, int32_t active,
                                 int32_t value) {
  return Shell(kNeedsProject | kMarkDirty, 0, [&] {
    return dtype_Modify(index, Make(code, colour, linetype, thirdByte, visible, active, value)) == 0
               ? 0
               : kRefused;
  });
}

CORVEX_API int DN_GetNumDataTypes(int32_t *count) {
  return Export([&] {
    // Without a project the count is 0 and the call still succeeds.
    if (count)
      *count = dtype_Count();
    return 0;
  });
}

} // extern "C"
