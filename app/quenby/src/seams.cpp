#include "seams.h"

namespace quenby {

bool IsCommandAvailable(int id) {
  return id != 10044;  // File/Upload/Download
}

} // namespace quenby
