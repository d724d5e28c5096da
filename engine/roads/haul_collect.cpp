// Mass-haul ordinates collected from the designed cross sections of a road.
#include "roads/haul_gen.h"

int haul_CollectSectionVolumes(int road, int progressBase) {
  (void)road;
  (void)progressBase;
  return 0;
}
