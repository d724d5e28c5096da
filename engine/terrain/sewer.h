// Storm sewer networks: the size tables of pipes and manholes, and the text-table helpers
// that the size and rainfall tables share.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "terrain/hyd.h"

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

// ---- One element of a branch
namespace corvex {
constexpr int kSewerNoLength = 1021;
constexpr int kSewerNoSubmergedManhole = 1015;
constexpr int kSewerNoFreeManhole = 1016;
} // namespace corvex

struct SewerPoint {
  double x = 0, y = 0;
};
// Length and slope of an element from its outlet manhole to its entrance manhole at their
// inverts: straight (no centre) the 3D distance, or an arc about `centre` (the larger arc
// when `larger`). 0, or 1021 when the manholes stand at one plan position.
int sewer_ElementGeometry(SewerPoint outlet, SewerPoint entrance, double zOutlet, double zEntrance,
                          const SewerPoint *centre, bool larger, double *L, double *S);
// The length less half of each manhole's second size parameter along the slope, and the
// outlet and entrance offsets of the sampled depths; 0, or 1021 when nothing is left.
int sewer_ClearLength(double L, double S, double outletSp2, double entranceSp2, double *clear,
                      double *outletOffset, double *entranceOffset);

// The water in the entrance manhole of an element (its E = HE, W = WE, V = VE).
struct ManholeFlow {
  bool typeT = false;     // TYPE "T"
  bool submerged = false; // the element's flow type has a submerged entrance
  double K = 0;           // KFACTOR (negative counts as 0)
  double subE = 0, freeE = 0;
  double Q = 0, E = 0, W = 0, V = 0;
  double zFloor = 0, sp1 = 0;
};
struct ManholeResult {
  double HI = 0, WI = 0, YI = 0, VI = 0;
};
int sewer_ManholeStep(const ManholeFlow &m, ManholeResult &out);

// Hydraulic and energy grade at a sampled position (0..39 of the element, 40 allowed):
// depth the stored depth there, Q per second. Flow types 1 to 3 take the energy grade
// straight from HO to HE.
int sewer_HglEgl(const FlowSection &section, double Q, double depth, int flowType, int position,
                 double distance, double slope, double base, double HO, double HE, double *hgl,
                 double *egl, double *velocity);

// The rational discharge of a summed C x A at intensity i (metric: hectares and mm/h to
// volume per minute).
double sewer_RationalDischarge(double sumCA, double intensity, bool metric);

// ---- Branches
// The summation method on a branch (a set record with PIPES) and the branches that drain
// into it: the running total of the manholes' Q from the upstream end, never below 0,
// written as Q of each element. The total, 0 for a record that is no branch.
double sewer_SumDischarge(int32_t branch);
