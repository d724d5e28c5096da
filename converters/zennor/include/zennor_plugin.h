/* The contract of a Zennor conversion plug-in: a shared library in the
   application's install directory that exports both functions below. Zennor
   reads the library's exports from the file before it loads it, and loads
   only libraries that export ZennorString. */
#ifndef ZENNOR_PLUGIN_H
#define ZENNOR_PLUGIN_H

#ifdef __cplusplus
extern "C" {
#endif

/* Marker: ZennorString(ZENNOR_STRING_MARKER) answers ZENNOR_METHOD_MARKER. */
#define ZENNOR_STRING_MARKER 100
/* The name shown in the format list (at most 19 characters); null or empty
   keeps the library out of the list. */
#define ZENNOR_STRING_NAME 101
/* The extension of the output, at most 3 characters with or without a
   leading dot; null or empty for ".ASC". */
#define ZENNOR_STRING_EXTENSION 110

#define ZENNOR_METHOD_MARKER "QUENBY_ZN_METHOD"

/* The library's string `id`, or null when it has none. */
typedef const char *(*ZennorStringFunction)(int id);
/* Reads the source and writes the destination; the result is not used. */
typedef int (*ZennorConvertFunction)(const char *source, const char *destination);

#ifdef __cplusplus
}
#endif

#endif
