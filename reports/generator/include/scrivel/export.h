#pragma once
// Export marker of the Scrivel library.
#if defined(SCRIVEL_BUILD)
#define SCRIVEL_API __attribute__((visibility("default")))
#else
#define SCRIVEL_API
#endif
