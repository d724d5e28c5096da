// The SIT lists whose alignment and material references follow deletions: the SIT buffer,
// the road-level templates and the templates of roadway sides 0 and 1.
#pragma once

#include <vector>

#include "roads/alignments.h"
#include "roads/road.h"

template <class F> void road_ForEachLinkedSitList(RoadDesign &d, F &&f) {
  f(d.sitBuffer);
  for (Road &road : d.roads) {
    for (Template &t : road.templates)
      for (auto &list : t.sits)
        f(list);
    for (Roadway &way : road.roadways)
      for (int side = 0; side < 2; ++side)
        for (Template &t : way.templates[side])
          for (auto &list : t.sits)
            f(list);
  }
}

// The last entry of a table whose name is `name` (case-sensitive, as names are cut); index =
// the count when none. 1 found.
template <class T> int road_FindByName(const std::vector<T> &table, const char *name, int *index) {
  const int n = static_cast<int>(table.size());
  if (index)
    *index = n;
  if (!name)
    return 0;
  for (int i = n - 1; i >= 0; --i)
    if (road_SameName(table[static_cast<std::size_t>(i)].name, name)) {
      if (index)
        *index = i;
      return 1;
    }
  return 0;
}

// The number of alignments on a record; index = the lowest of them, -1 when none.
template <class T> int road_CountOnRecord(const std::vector<T> &table, int32_t record, int *index) {
  if (index)
    *index = -1;
  if (record <= 0)
    return 0;
  int count = 0;
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i].recordIndex == record && count++ == 0 && index)
      *index = static_cast<int>(i);
  return count;
}

// Removes entry `index` and fixes the table's current index; the storage goes with the last
// entry, and the current index with it.
template <class T> void road_EraseEntry(std::vector<T> &table, int32_t &current, int index) {
  table.erase(table.begin() + index);
  if (table.empty()) {
    std::vector<T>().swap(table);
    current = -1;
  } else {
    road_ShiftIndex32(&current, index);
  }
}
