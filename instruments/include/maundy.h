/* Maundy: instrument communication of the suite. */
#ifndef MAUNDY_H
#define MAUNDY_H

#if defined(MAUNDY_BUILD)
#define MAUNDY_API __attribute__((visibility("default")))
#else
#define MAUNDY_API
#endif

#endif /* MAUNDY_H */
