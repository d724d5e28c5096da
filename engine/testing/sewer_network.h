// Storm-sewer networks for tests: the PIPES and MANHOLES definitions with the fields the
// design and the solve read, manhole points and selected branch set records.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/records/attrib.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/sets.h"

namespace corvex::testing {

// The name is borrowed and must stay valid until AddSewerDef has copied it.
struct SewerField {
  const char *name;
  int type; // 1 text, 2 integer, 3 decimal
};

// Lays the fields side by side from column 1. The names are copied without a length check, so they
// must fit the definition's buffers. A failed ASSERT leaves only this helper; the caller runs on
// with the failure recorded.
inline void AddSewerDef(const char *name, bool table, const std::vector<SewerField> &fields) {
  auto def = std::make_unique<AttribDef>();
  std::strcpy(def->name, name);
  std::strcpy(def->name2, name);
  def->table = table ? 1 : 0;
  int start = 1;
  for (const SewerField &field : fields) {
    AttribField f;
    std::strcpy(f.name, field.name);
    f.type = static_cast<int16_t>(field.type);
    f.width = static_cast<int16_t>(field.type == 1 ? 8 : 14);
    f.decimals = static_cast<int16_t>(field.type == 3 ? 6 : 0);
    f.start = static_cast<int16_t>(start);
    f.minimum = -1e9, f.maximum = 1e9;
    start += f.width;
    def->fields.push_back(f);
  }
  // After the last field, start is one past the row's end: a text and a decimal field take columns
  // 1 to 8 and 9 to 22, start ends at 23 and the width is 22.
  def->rowWidth = start - 1;
  ASSERT_EQ(attrib_AddDef(std::move(def)), 0);
}

// Gives 17 listed fields, 19 more decimals and 40 numbered ones, 76 in all. Four are text, so a
// row is 4 * 8 + 72 * 14 = 1040 wide.
inline std::vector<SewerField> SewerPipeFields() {
  std::vector<SewerField> f = {{"Q", 3},      {"ZENTRANCE", 3}, {"ZOUTLET", 3},  {"MN", 3},
                               {"SUBE", 3},   {"SUBO", 3},      {"FREEE", 3},    {"FREEO", 3},
                               {"STYPE", 2},  {"VAVE", 3},      {"FLOWTYPE", 2}, {"FLOWTYPESTR", 1},
                               {"QMAXCR", 3}, {"QMAXNOR", 3},   {"VALID", 1},    {"SHAPE", 1},
                               {"SIZE", 1}};
  static const char *reals[] = {"SP1", "SP2", "SP3", "SP4", "SP5", "SP6", "SP7", "HE", "WE", "YE",
                                "VE",  "HO",  "WO",  "YO",  "VO",  "YN",  "VN",  "YC", "VC"};
  for (const char *name : reals)
    f.push_back({name, 3});
  // Static because the returned fields point into these strings. The list is filled completely
  // before any c_str() is taken, since growth could move the strings.
  static std::vector<std::string> yb;
  if (yb.empty())
    for (int k = 0; k < 40; ++k)
      yb.push_back("YB" + std::to_string(k));
  for (const std::string &name : yb)
    f.push_back({name.c_str(), 3});
  return f;
}

// Adds both definitions: their indices in *pipes and *manholes.
inline void AddSewerDefs(int *pipes, int *manholes) {
  // PIPES is a table, with a row for each element of a branch; MANHOLES is not, and SewerManhole
  // writes just row 1.
  AddSewerDef("PIPES", true, SewerPipeFields());
  AddSewerDef("MANHOLES", false,
              {{"TYPE", 1},  {"STATUS", 1}, {"ZINLET", 3},  {"ZFLOOR", 3},  {"WI", 3},
               {"HI", 3},    {"YI", 3},     {"VI", 3},      {"SHAPE", 1},   {"SIZE", 1},
               {"STYPE", 2}, {"SP1", 3},    {"SP2", 3},     {"KFACTOR", 3}, {"VALID", 1},
               {"Q", 3},     {"DAREA", 3},  {"CFACTOR", 3}, {"TCBASIN", 3}, {"RINTENSITY", 3},
               {"CAVE", 3},  {"TAREA", 3},  {"TCMAX", 3}});
  *pipes = attrib_FindDefIndex("PIPES");
  *manholes = attrib_FindDefIndex("MANHOLES");
}

// A manhole point 4 wide with its floor 1 below `floor` (the lowest invert there) and its
// rim 8 above; without `attribute` a plain point.
inline int32_t SewerManhole(int manholes, int32_t number, double x, double y, double floor,
                            bool attribute = true) {
  // With floor 100 the point is stored at elevation 108, and ZFLOOR and WI at 99.
  int32_t error = 0;
  int32_t record = dntype_PtPut(0, 0, 0, &number, x, y, floor + 8, nullptr, &error);
  if (!attribute)
    return record;
  AttribRowBuffer b;
  // The puts fill the buffer between begin and end, and the end call takes the record to store it
  // for. EXPECT is used because ASSERT cannot return from a function with a result.
  EXPECT_EQ(attrib_BeginBuffer(manholes, b, record, 1), 0);
  attrib_PutStringBuffer(b, "TYPE", "M", record, 1);
  attrib_PutDblBuffer(b, "ZFLOOR", floor - 1, record, 1);
  attrib_PutDblBuffer(b, "WI", floor - 1, record, 1);
  attrib_PutIntBuffer(b, "STYPE", 1, record, 1);
  attrib_PutDblBuffer(b, "SP1", 4, record, 1);
  attrib_PutDblBuffer(b, "SP2", 4, record, 1);
  EXPECT_EQ(attrib_EndBuffer(b, record, &error), 0);
  return record;
}

// A selected branch of 2 ft circular pipes carrying `q`, each element 1 lower downstream.
inline int32_t SewerBranch(int pipes, std::vector<int32_t> nodes, double q, double outletInvert,
                           const char *name) {
  // The nodes run from the outlet upstream, and n nodes make n - 1 pipes. The vector is taken by
  // value, so the engine gets a writable array that is not the caller's.
  int32_t error = 0;
  const int n = static_cast<int>(nodes.size());
  int32_t set = dntype_NewSetRec(0, n, nodes.data(), &error);
  dntype_PutRecName(set, static_cast<int>(std::strlen(name)), name);
  // Adds the selection bit and keeps the record's other flags.
  rec_SetFlags(set, rec_GetFlags(set) | corvex::flag::kSelect1);
  AttribRowBuffer b;
  EXPECT_EQ(attrib_BeginBuffer(pipes, b, set, n), 0);
  // Rows 1 to n - 1 are filled; row n has no pipe after it. With outletInvert 100 and three nodes,
  // pipe 1 runs from 101 down to 100 and pipe 2 from 102 down to 101, so each entrance meets the
  // next pipe's outlet.
  for (int i = 1; i < n; ++i) {
    attrib_PutDblBuffer(b, "Q", q, set, i);
    attrib_PutDblBuffer(b, "ZOUTLET", outletInvert + (i - 1), set, i);
    attrib_PutDblBuffer(b, "ZENTRANCE", outletInvert + i, set, i);
    attrib_PutDblBuffer(b, "MN", 0.013, set, i);
    attrib_PutIntBuffer(b, "STYPE", 1, set, i);
    attrib_PutDblBuffer(b, "SP1", 2, set, i);
    attrib_PutDblBuffer(b, "SP2", 2, set, i);
  }
  EXPECT_EQ(attrib_EndBuffer(b, set, &error), 0);
  return set;
}

} // namespace corvex::testing
