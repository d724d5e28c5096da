// New-project values of the terrain-model settings groups: links and the terrain layer,
// contours, volumes, profiles, drainage, pipes, streams and the design slopes.
#include "terrain/defaults.h"

#include <cstring>

#include "core/runtime/settings_groups.h"
#include "core/runtime/str.h"

namespace {

// A text of its field's size at an offset of a block of bytes.
void PutText(uint8_t *block, int offset, int size, const char *text) {
  std::memset(block + offset, 0, size);
  std::memcpy(block + offset, text, strnlen(text, size - 1));
}

void DefaultLinks(LinkGroup &g) {
  g = LinkGroup{};
  g.real1 = 160.0;
  g.link2 = 1000.0;
  g.link3 = 1.0;
  g.link4 = 1;
  g.link5 = 2;
  g.link6 = 10;
  g.int1 = 1;
  g.ints5[0] = 0;
  g.ints5[1] = 0;
  g.ints5[2] = 1;
  g.ints5[3] = 1;
  g.ints5[4] = 1;
  g.link10 = 0;
  g.link11 = 0;
  g.link12 = 1;
  g.int850 = 0;
  g.link13 = 1;
  g.relink = 1;
  // Ten layer names in declaration order with the three bytes after the third: the link
  // kind, then the two volume values.
  const char *names[10] = {"*", "VIEW", "SLOPE", "PAD", "", "POINTS", "PAD", "GRIDPTS", "GRIDPTS", "ISOPACH"};
  const int offsets[10] = {0, 17, 34, 54, 71, 88, 105, 122, 139, 156};
  for (int k = 0; k < 10; ++k)
    PutText(g.texts, offsets[k], 17, names[k]);
  g.texts[51] = 8;
  g.texts[52] = 13;
  g.texts[53] = 14;
}

void DefaultContours(ContourGroup &g) {
  g = ContourGroup{};
  g.reals[0] = 2.0;
  g.reals[2] = 100.0;
  g.reals[3] = 1.0;
  // #4, #5, #6, #13, #7, #8, #9, #10, setting, #12, #11
  const int32_t ints[11] = {5, 5, 1, 0, 1, 1, 0, 0, 0, 0, 1};
  std::memcpy(g.ints, ints, sizeof ints);
  PutText(g.texts, 35, 4, "P");
  PutText(g.texts, 39, 13, "vaderod");
}

void DefaultVolumes(VolumeGroup &g) {
  g = VolumeGroup{};
  // #5, #6, #3, #4, #2, #1
  const double reals[6] = {0, 0, 1.0, 1.0, 10.0, 0};
  std::memcpy(g.reals, reals, sizeof reals);
  g.ints[0] = 1;
  g.ints[1] = 1;
  g.bytes[0] = 'D';
  g.v8 = 10.0;
}

void DefaultProfiles(ProfileGroup &g) {
  g = ProfileGroup{};
  g.p2 = 1.0;
  g.p3 = 100.0;
  PutText(g.block, 0, 2, "Q");
  g.block[2] = 'B';
  PutText(g.block, 4, 17, "PROFILES");
  PutText(g.block, 21, 17, "*");
}

void DefaultDrainage(DrainageGroup &g) {
  g = DrainageGroup{};
  g.depth = 3.0;
  const int32_t periods[11] = {2, 5, 10, 25, 50, 100};
  std::memcpy(g.returnPeriods, periods, sizeof periods);
  g.interval = 5;
  g.stormDuration = 24;
  g.rateFactor = 484;
  str_SetField(g.layer, "DRAIN");
  str_SetField(g.rainfallTable, "atlanta.rnf");
  str_SetField(g.distribution, "ii.scs");
  g.flag = 'S';
}

void DefaultPipes(PipeGroup &g) {
  g = PipeGroup{};
  g.profileStep = 0.01;
  g.manningK = 1.49;
  g.unused = 2;
  g.dischargeMethod = 1;
  g.returnPeriod = 2;
}

// The stream group's seventh integer keeps what it held.
void DefaultStreams(StreamGroup &g) {
  int32_t seventh = g.ints[6];
  g = StreamGroup{};
  g.ints[6] = seventh;
}

// Slope angles 45 and 135 degrees, flags 'R' 'R', breakline kind "SOFT".
void DefaultDesignSlopes(DesignSlopeGroup &g) {
  g = DesignSlopeGroup{};
  g.reals[0] = 45.0;
  g.reals[1] = 135.0;
  g.bytes[0] = 'R';
  g.bytes[1] = 'R';
  PutText(g.bytes, 2, 6, "SOFT");
  g.int840 = 1;
}

} // namespace

void terrain_DefaultSettings() {
  SubsystemSettings *groups = settings_Groups();
  if (!groups)
    return;
  DefaultLinks(groups->link);
  DefaultContours(groups->contour);
  DefaultVolumes(groups->volume);
  DefaultProfiles(groups->profile);
  DefaultDrainage(groups->drainage);
  DefaultPipes(groups->pipe);
  DefaultStreams(groups->stream);
  DefaultDesignSlopes(groups->designSlope);
  groups->retiredTerrain = RetiredTerrain{{5.0, 2.0, 8.0}};
  Group1034 &g1034 = groups->group1034;
  g1034 = Group1034{};
  g1034.value = 1.0;
  const int32_t ints1034[7] = {0, 1, 0, 0, 0, 1, 6};
  std::memcpy(g1034.ints, ints1034, sizeof ints1034);
}
