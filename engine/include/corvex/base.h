/* Corvex's shared declarations: the export macro and the fixed-size integer types. */
#ifndef CORVEX_BASE_H
#define CORVEX_BASE_H

#include <stdint.h>

#if defined(CORVEX_BUILD)
#define CORVEX_API __attribute__((visibility("default")))
#else
#define CORVEX_API
#endif

#endif /* CORVEX_BASE_H */
