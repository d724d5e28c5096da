/* Quarne: converts a JOB file (label=value lines, activities implied by the
   labels) into a RAW file (the same lines with explicit "61=" activity lines). */
#ifndef QUARNE_H
#define QUARNE_H

#if defined(QUARNE_BUILD)
#define QUARNE_API __attribute__((visibility("default")))
#else
#define QUARNE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Converts jobPath into rawPath and answers 1, or 0 on failure.
   writeHeader: non-zero writes the two ";" comment lines first.
   separatorLabel: lines of this label start a new measurement and get "61=3"
   before them; 0 for none.
   On a line that does not fit the JOB grammar, *badLine (when given) receives
   its line number and badText (when given and badTextSize >= 1) the offending
   character as "-->x<--", cut to badTextSize characters with the terminator.
   The RAW file is replaced only when the whole conversion succeeds; on any
   failure an earlier RAW file of that name stays as it was. */
QUARNE_API int Quarne(const char *jobPath, const char *rawPath, int writeHeader, int separatorLabel,
                      int *badLine, int badTextSize, char *badText);

#ifdef __cplusplus
}
#endif

#endif
