// Raster images placed in a project: stored and returned, never read by the engine.
#pragma once

#include <cstdint>
#include <vector>

struct ImageEntry {
  char path[256] = {};
  int32_t info1 = 0, info2 = 0;
  double placement[4] = {};
  int32_t extraInfo[4] = {};
  char extraText[256] = {};
  int32_t extraInfo2[2] = {};
  char extraText2[64] = {};
};

struct ImageList {
  std::vector<ImageEntry> entries;
};

ImageList *image_List();
void image_FreeAll();
