// DEM input: USGS DEM exchange files (a header record A and one profile record B per grid
// column) turned into project points, optionally only those inside a boundary pline.
#pragma once

#include <cstdint>
#include <cstdio>

struct DemHeader {
  char fileName[41] = {};
  char freeText[41] = {};
  char code1[3] = {}; // 2 characters
  char code2[2] = {}; // 1 character
  int32_t levelCode = 0, elevationPattern = 0, referenceSystem = 0, zone = 0;
  int32_t groundUnit = 0; // 0 radians, 1 feet, 2 metres, 3 arc-seconds
  int32_t elevationUnit = 0;
  int32_t sides = 0;
  double cornerX[4] = {}, cornerY[4] = {}; // degrees when the ground unit is 3
  double minElevation = 0, maxElevation = 0, rotation = 0;
  double resolutionX = 0, resolutionY = 0, resolutionZ = 0;
  int32_t rows = 0, columns = 0;
};

struct DemProfile {
  int32_t row = 0, column = 0, count = 0, columns = 0;
  double x = 0, y = 0; // degrees when the ground unit is 3
  double datum = 0, minElevation = 0, maxElevation = 0;
};

namespace corvex {
constexpr int kDemLineMax = 1024;
constexpr int kDemHeaderMin = 850;
constexpr int32_t kDemVoid = -32767;
} // namespace corvex

// 0; 10 when the file cannot be opened; 1 for a short header, a short or damaged profile or
// a host abort; else the point-creation error. Points take free numbers from `firstPoint` on.
int dem_Input(const char *file, int32_t firstPoint, int32_t layer, int32_t boundary);
// 0, 10 when the file cannot be opened, 1 for a short header.
int dem_GetInfo(const char *file, DemHeader *header);
// 0, or 1 when record A is shorter than 850 characters.
int dem_ReadHeader(FILE *file, DemHeader *header);
// One record line into `buffer` (1024 characters and a terminator): up to a line feed (kept)
// or 1024 characters, carriage returns dropped, a line feed as the very first character
// skipped. Its length; 0 at the end of the file.
int dem_ReadLine(char *buffer, FILE *file);
// A real field: blanks, a mantissa, optionally D or E, the exponent's sign and digits.
double dem_ParseReal(const char *field, int length);
