// SEAM (point records): the point lookups of the value parsers and the point-number
// exports. Until the point module exists no point is found, unless a test installs some.
// Delete this header and seam_ptlookup.cpp with that module; its callers then use the
// point module's own reader, writer and coordinate lookup.
#pragma once

#include <cstdint>

// Reads a point number: a numeric point ("12", "+12" gives 12) or the name of an
// alphanumeric point. 1 when read (the point need not exist for a numeric number), else 0.
int ptlookup_ParseNum(const char *text, int32_t *number);
// Writes a point number: numeric points in decimal, named points by their name. 0, or -1
// when nothing could be written.
int ptlookup_FormatNum(int32_t number, char *text);
// 1 when the point exists: its coordinates in the local system of its layer for its view
// and its record number; else 0 and the outputs unchanged.
int ptlookup_Get(int32_t number, double *x, double *y, double *z, int32_t *record);

// Test points (no effect on the project's records).
void ptlookup_TestAdd(int32_t number, const char *name, double x, double y, double z,
                      int32_t record);
void ptlookup_TestClear();
