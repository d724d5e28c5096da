#include "seam_models.h"

// The drivers of the A40, the A30(old), the card reader and the data
// collectors (rows 3 to 8) are not part of the library yet: no row gets one.
std::unique_ptr<CInstrDriver> CreateLaterModelDriver(int) { return nullptr; }
