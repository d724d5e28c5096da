// New-project values of the terrain settings groups.
// SEAM (terrain settings): the contour, terrain-layer, volume, profile, drainage and stream
// groups have no fields here yet, so a new project sets none of them; only the link group is
// filled. Replace this file with the terrain settings module, which fills them all.
#include <cstring>

#include "core/settings_groups.h"
#include "terrain/defaults.h"

namespace {

void PutText(uint8_t *texts, int offset, const char *text) {
  std::memset(texts + offset, 0, 17);
  std::memcpy(texts + offset, text, std::strlen(text));
}

} // namespace

void terrain_DefaultSettings() {
  SubsystemSettings *groups = settings_Groups();
  if (!groups)
    return;
  LinkGroup &g = groups->link;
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
  // Ten layer names in declaration order with the three bytes after the third.
  const char *names[10] = {"*", "VIEW", "SLOPE", "PAD", "", "POINTS", "PAD", "GRIDPTS", "GRIDPTS", "ISOPACH"};
  const int offsets[10] = {0, 17, 34, 54, 71, 88, 105, 122, 139, 156};
  for (int k = 0; k < 10; ++k)
    PutText(g.texts, offsets[k], names[k]);
  g.texts[51] = 8;
  g.texts[52] = 13;
  g.texts[53] = 14;
}
