#pragma once
// Export marker of the instrument-file parser library.
#if defined(QBPARSERS_BUILD)
#define QBPARSERS_API __attribute__((visibility("default")))
#else
#define QBPARSERS_API
#endif
