// Storm sewer networks: the size tables of pipes and manholes, and the text-table helpers
// that the size and rainfall tables share.
#pragma once

#include <cstdio>
#include <string>

// Reads the next line of a table file, at most 127 characters of it (the rest of a longer
// line is dropped), without its line end; false at the end of the file.
bool sewer_ReadTableLine(std::FILE *file, std::string &line);
// True for a "#" comment line or a line of blanks only.
bool sewer_IsSkippedLine(const std::string &line);
// Reads up to `max` blank-separated numbers from the front of a text (C locale); the count.
int sewer_ReadNumbers(const char *text, double *values, int max);
int sewer_ReadIntegers(const char *text, int *values, int max);

// The values of the first line of a size table (found on the search path) whose key equals
// `key` without regard to case: 1 found (at most `max` values, `*count` of them), 0 not found
// or no such file.
int sewer_ReadSizeTable(const char *file, const char *key, int max, double *values, int *count);
