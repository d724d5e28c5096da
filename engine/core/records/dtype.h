// Data types: plot colour and linetype given to records by their group number.
#pragma once

#include <cstdint>
#include <vector>

struct DataType {
  uint16_t code = 0; // a record group number; unique when added
  uint8_t colour = 0, linetype = 0;
  uint8_t thirdByte = 0; // stored, not read
  uint16_t flags = 0;    // bit 0 visible, bit 1 active
  int32_t value = 0;     // stored, not read
};

namespace corvex::dtypebit {
constexpr uint16_t kVisible = 1u << 0;
constexpr uint16_t kActive = 1u << 1;
} // namespace corvex::dtypebit

struct DataTypeTable {
  std::vector<DataType> entries;
};

DataTypeTable *dtype_Table();
int dtype_Count();
// 0 added; 1 when the code exists or memory fails (the table unchanged).
int dtype_Add(const DataType &entry);
// 0, or -1 for an index outside the table.
int dtype_Get(int index, DataType *entry);
// A valid index has every field replaced; any other index adds. 0 or 1 as dtype_Add.
int dtype_Modify(int index, const DataType &entry);
void dtype_FreeAll();
// What the plotter makes of a record of this group with the given colour and linetype:
// 0 when the record is not plotted, else 1 with a by-layer colour (0) and linetype (255)
// replaced by those of an active, visible data type of that code.
int dtype_ApplyToRecord(uint32_t group, int *colour, int *linetype);
