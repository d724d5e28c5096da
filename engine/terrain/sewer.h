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

// A number field of either kind (integer or decimal) of an attribute row; `fallback` when
// the field or the row is missing.
double sewer_AttribNumber(int def, const char *field, int32_t owner, int row, double fallback = 0);

// ---- The network solve
namespace corvex {
constexpr int kSewerNoPipes = 1018;
constexpr int kSewerNoEntranceManhole = 1019;
constexpr int kSewerNoOutletManhole = 1020;
constexpr int kSewerFloorAboveInvert = 1022;
} // namespace corvex

// Analyses up to `count` selected branches (set records with PIPES) in network order: the
// discharges of the sewer definitions' method, every element and its entrance manhole.
// 0 on success, 1 on failure (reported through the host's message-code callback).
int sewer_PipeSolve(int count);
// Element `row` of a branch (the position of its outlet node): analysed and its results and
// its entrance manhole's water stored. 0, -1 for an element that starts at a curve point or
// has no entrance manhole, else the failure code.
int sewer_SolveElement(int32_t branch, int row);

// The section of element `row` of a branch (STYPE and SP1..SP7); 0, or 1 without PIPES.
int sewer_GetPipeSection(int32_t branch, int row, FlowSection &section);
// The rational method on a branch and the branches that drain into it: the total area, the
// total C x A and the time of concentration; each element's Q and each manhole's
// RINTENSITY, CAVE, TAREA and TCMAX are written on the way down.
void sewer_RationalMethod(int32_t branch, double *area, double *sumCA, double *tc);
// Travel time (minutes) of an element at its VAVE; 0 when it cannot be computed.
double sewer_PipeTravelTime(int32_t branch, int row, double *vave);
// The time of concentration of element `row` for the macro language: *vave set to 0, then
// the travel time and its VAVE.
double sewer_PipeTc(int32_t branch, int row, double *vave);
// A, P, R, T of the flow in a section at a depth: 0, or the section's error code (1002 for
// an unknown shape).
int sewer_FlowSection(double depth, const FlowSection &section, double values[4]);
// A, P, R, T of an element's section at a depth; 0, or 1 on failure.
int sewer_PipeProp(int32_t branch, int row, double depth, double *A, double *P, double *R,
                   double *T);
// Hydraulic and energy grade of an element at a sampled position 0..40 (distance, slope
// and base elevation of the grade line given); 0, or 1 on failure.
int sewer_ComputeHglEgl(int32_t branch, int row, int position, double distance, double slope,
                        double base, double *hgl, double *egl, double *velocity);

// Designs a branch from node position k: inverts and manhole floors from cover (mode 'C')
// or by grade ('G'), default pipe and manhole sizes from the size tables, new manholes
// where a node has none; with `tributaries` the outlets of the branches that start at a
// designed node follow. 1 when PIPES or MANHOLES is not defined, else 0.
int sewer_DesignBranch(int32_t branch, int k, int mode, int tributaries);
