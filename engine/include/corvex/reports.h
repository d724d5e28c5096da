/* Corvex: Reports. Part of corvex.h, which hosts include. */
#ifndef CORVEX_REPORTS_H
#define CORVEX_REPORTS_H

#include "corvex/base.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Reports ==== */

/* Report definitions come from ".rdf" files; the built-in reports and the host write the
   report data stream into a report file: one command byte per record, 1 begin, 3 header
   section, 4 header line and 6 body line (each followed by a 16-bit little-endian length
   and that many bytes of text), 5 form feed, 7 new page, 8 to 10 host marks, 11 end. A
   report file handle comes from DN_FileControl operation 1 and is freed by operation 2.
   None of these exports reports to the error callback. */

/* Loads "<baseName>.rdf" (project, support and engine directories, then as named); error
   0, 10 no file, 11 no memory; syntax errors go to the message callback. Always 0. */
CORVEX_API int DN_LoadReportFile(const char *baseName, int32_t *error);
/* The number of loaded definitions; -1 for a null pointer. */
CORVEX_API int DN_NumReports(int32_t *count);
/* Name of definition |index| into 17 characters; -1 (empty name) past the count. */
CORVEX_API int DN_GetReportName(int32_t index, char *name);
/* Index of the definition of that name (case ignored) or -1; found, it becomes current and
   the options receive its first three option characters. Always 0. */
CORVEX_API int DN_FindReportIndex(const char *name, int32_t *index, int32_t *option1,
                                  int32_t *option2, int32_t *option3);
/* Station interval, vertical interval (0 or less: none), reference direction (radians
   counter-clockwise from +x) and reference point of the built-in reports. */
CORVEX_API int DN_SetReportData(double stationInterval, double verticalInterval,
                                double direction, int32_t referencePoint);
CORVEX_API int DN_GetReportData(double *stationInterval, double *verticalInterval,
                                double *direction, int32_t *referencePoint);
/* Built-in report kind 1 traverse of a set or pline, 2 profile of a pline, 3 the selected
   points, through the current definition into the handle's file; -1 without a current
   definition, without a stream, for another kind or when the file could not be written. */
CORVEX_API int DN_Report(void *handle, int32_t kind, int32_t record);
/* Frees every definition. */
CORVEX_API int DN_ReportFree(void);
/* Report file operations: 1 new file (out: void ** receiving the handle, null when it
   could not be opened; its path into buffer when shorter than size), 2 close and delete,
   3 read up to size bytes into buffer (out: int count read), 4 rewind, 5 tell (out: int),
   6, 7, 8 seek by offset from the start, the position, the end (out: int 0 done). -1 for
   another operation; 2 to 8 with a null handle do nothing. */
CORVEX_API int DN_FileControl(void *handle, int32_t operation, int32_t offset, int32_t size,
                              void *out, void *buffer);
/* The handle's file receives the report commands; -1 for a null handle. */
CORVEX_API int DN_SetReportFileHandle(void *handle);
/* Writes one command (text for 4 and 6); -1 when the file could not be written. */
CORVEX_API int DN_ReportData(int32_t command, const char *text);

/* (end of section) */

#ifdef __cplusplus
}
#endif

#endif /* CORVEX_REPORTS_H */
