#include "seams.h"

namespace quenby {

bool IsCommandAvailable(int id) {
  switch (id) {
  case 10011: // Reports/OV Fenwray File Report...
  case 10010: // Reports/Stakeout Report...
  case 10044: // File/Upload/Download
    return false;
  default:
    return true;
  }
}

} // namespace quenby
