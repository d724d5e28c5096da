// SEAM (road design): no horizontal alignment has station equations until the alignments
// are built, so the length along one is its station and back. Delete this file with the
// road module's station writer and reader.
#include "api/seams.h"

#include <cstring>

#include "edit/fmt.h"

int road_FormatStation(double length, int /*alignment*/, int flags, char *text) {
  if (length <= -9.99e29) {
    std::strcpy(text, "*");
    return 0;
  }
  if (flags & 1)
    fmt_PlainDistance(text, &length);
  else
    fmt_Station(length, text);
  return 0;
}

int road_StationToLengthHal(int /*alignment*/, double station, int /*zone*/, double *length) {
  *length = station;
  return 0;
}
