// SEAM (drafting font table): until the stroke-font module keeps the project's fonts, the
// names of the fonts a project lists are kept here, per process, so that they travel
// through the project file unchanged. Delete this file with the font module.
#include <cstring>
#include <string>
#include <vector>

#include "core/chunk_tables.h"

namespace {
std::vector<std::string> g_fonts;
}

int fontlist_Count() { return static_cast<int>(g_fonts.size()); }

void fontlist_GetName(int index, char name[10]) {
  std::memset(name, 0, 10);
  if (index >= 0 && index < fontlist_Count())
    std::memcpy(name, g_fonts[static_cast<std::size_t>(index)].data(),
                std::min<std::size_t>(g_fonts[static_cast<std::size_t>(index)].size(), 10));
}

int fontlist_Add(const char *name) {
  if (!name || !name[0])
    return -1;
  for (const std::string &f : g_fonts)
    if (f == name)
      return 0;
  try {
    g_fonts.emplace_back(name, strnlen(name, 10));
  } catch (...) {
    return -1;
  }
  return 0;
}

void fontlist_Reset() { g_fonts.clear(); }
