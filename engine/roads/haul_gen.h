// Mass-haul computation: the material ordinates from the cross sections, their factoring, the
// totals and cross-haul lines of each mass haul, the replay of the user's haul volumes and
// balances, balancing and the haul reports. Curves are Wendrels of (length along the road's
// HAL, volume). Operations return 1 on success and 0 on refusal.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct Wendrel;
struct Xsection;

// ---- Curves as point lists (line nodes in order)
struct HaulPt {
  double x = 0, y = 0;
};
using HaulCurve = std::vector<HaulPt>;
HaulCurve haul_ReadCurve(const Wendrel *w);
// Replaces the nodes by visible lines through the points; the header stays. false on memory.
bool haul_WriteCurve(Wendrel *w, const HaulCurve &c);

// ---- Generation
// Marks (marks[i] = 1) the phases a SIT of the road's templates uses; 1 + the newly marked.
int haul_MarkRoadPhases(int road, std::vector<char> *marks);
// A mass haul of percentage 100 for every marked phase, then one of all phases.
int haul_OpenMassHauls(int road);
// Finds the phase's mass haul; the volume is divided by the volume unit factor and negated
// for material 0 or list 1.
int haul_AddPtToMaterialOrdinate(int road, int phase, int material, int list, int which,
                                 double length, double previousLength, double volume);
// Opens the road's sections (then calls `opened`), designs each open station in order, the
// first with a restart, and hands each designed one with its length to `designed`; the
// sections are closed again. 0 when they cannot be opened or the host aborts.
int haul_WalkDesignedSections(int road, int progressBase,
                              const std::function<void(const Xsection &, double)> &designed,
                              const std::function<void()> &opened = {});
int haul_CollectSectionVolumes(int road, int progressBase);
int haul_FactorOrdinates(int road);
// massHaul -1: every mass haul.
int haul_BuildTotalOrdinates(int road, int massHaul);
int haul_ApplyHaulVolume(int road, int massHaul, int list, int index);
int haul_ReapplyItems(int road);
int haul_GenerateMassOrdLines(int road, int progressBase);
int haul_EditMassOrdLines(int road, int progressBase);
// C := A + s B (s +1 for sign >= 1, else -1); A or B may be C. 0 when one is missing.
int haul_AddOrdinates(const Wendrel *a, const Wendrel *b, Wendrel *c, int sign);
// The cross-haul line of two ordinates, closed.
int haul_BuildBalanceLine(const Wendrel *a, const Wendrel *b, Wendrel *c);
// Inserts in x order; nothing when it coincides with a neighbour. 1 inserted.
int haul_InsertOrdinatePoint(Wendrel *w, double x, double y);
// Pline records of the ordinates in the view; the last record (0 none).
int32_t haul_PlotOrdinates(int road, int view);
// Shows (1) or hides (0) curves in the mass-haul view.
int haul_SetMassHaulVisibility(int road, int massHaul, int what, int material, int show);

// ---- Balancing and reports
int haul_BalanceRange(int road, int massHaul, int material, int progressBase, double station,
                      int replace);
int haul_BalanceAll(int road, int massHaul, int material, int progressBase);
int haul_CountSigptsInRange(double from, double to, int road);
double haul_HaulVolumeInRange(int road, int massHaul, double from, double to, int list,
                              int balance);
struct HaulReport {
  double cutLow = -9.99e29, cutHigh = -9.99e29, fillLow = -9.99e29, fillHigh = -9.99e29;
  double cut = 0, volume0 = 0, volume1 = 0, fill = 0, crossHaul = 0, hauled = 0;
  double distance = 0; // class distance; in totals the haul range's distance
  double haulDistance = 0, limit = 0;
  int kind = 0, sigpts = 0;
};
int haul_BalanceReportData(int road, int massHaul, int balance, int material, int index,
                           HaulReport *out);
int haul_BalanceTotalData(int road, int massHaul, int selector, int material, int mode,
                          int includeCrossing, HaulReport *out);
