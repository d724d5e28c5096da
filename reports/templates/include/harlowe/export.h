#pragma once
// Export marker of the Harlowe library.
#if defined(HARLOWE_BUILD)
#define HARLOWE_API __attribute__((visibility("default")))
#else
#define HARLOWE_API
#endif
