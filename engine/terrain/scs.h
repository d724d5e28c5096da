// SCS (NRCS) curve-number runoff with the SCS dimensionless unit hydrograph, and the
// Muskingum routing of hydrographs along stream reaches into ponds.
#pragma once

#include <cstdint>
#include <vector>

struct HydroSettings;

namespace corvex {
constexpr int kScsOrdinates = 600;
constexpr int kScsNoStormFile = 1105;
constexpr int kScsNoStormData = 650;
constexpr int kScsPastRunoff = 654;
constexpr int kScsTooLong = 655;
constexpr int kRouteMaxOrdinates = 3000;
} // namespace corvex

// The storm data of one storm duration: the unit hydrograph, the peak rate factor table and
// the rainfall distribution.
struct StormData {
  int duration = 0;              // hours
  double t[33] = {}, q[33] = {}; // t/Tp and q/qp of the unit hydrograph
  double factors[14] = {}, adjust[14] = {};
  int points = 0;                       // distribution points used
  std::vector<double> times, fractions; // hours from 0, cumulative rainfall fractions
};

// The distribution type of a 24-hour distribution file name (0 for any name not known).
int scs_DistributionType(const char *name);
// Loads the storm data of the definitions' storm duration from the search path: 0 (a
// duration other than 6, 24, 72 and 120 loads nothing), 1105 when a file cannot be opened,
// 650 for a short file or a point count the distribution does not hold.
int scs_LoadStormData(const HydroSettings &h, StormData &data);

// The storms: the leading positive return periods (NumStorms).
int scs_StormCount(const HydroSettings &h);
// The duration (hours) at which the rainfall table gives a storm's total depth.
double scs_RainfallDuration(int stormDuration);

// Storage S = 1000/CN - 10 and the runoff of a rainfall depth P (0 up to 0.2 S).
double scs_Storage(double cn);
double scs_Runoff(double P, double S);

struct ScsUnitHydrograph {
  double lag = 0, step = 0, tp = 0, qp = 0; // hours, hours, hours, cfs
  int count = 0;                            // ordinates used (at most 45)
  double q[45] = {};
};
// The unit hydrograph of an area (acres) and time of concentration (hours): 0, or 1 for a
// peak rate factor the table does not cover.
int scs_UnitHydrograph(double area, double tc, int rateFactor, const StormData &data,
                       ScsUnitHydrograph &uh);
// The hydrograph of one storm: 600 ordinates at `interval` minutes from time 0. 0, or 1
// (messages 654 and 655 sent to the host).
int scs_Hydrograph(double area, double tc, double cn, double P, const StormData &data, int interval,
                   int rateFactor, double *q);
// The ordinates kept (those before the last non-zero one) with the peak time (minutes),
// peak discharge and volume (cubic feet).
int scs_PeakAndVolume(const double *q, double interval, double *peakTime, double *peakQ,
                      double *volume);

// ---- Routing
// The Muskingum coefficients; false when one of them is below -0.1.
bool hydro_MuskingumCoefficients(double k, double x, double dt, double *c0, double *c1, double *c2);
// Routes n ordinates through a reach: 0, 1 invalid k and/or x, 2 more than 3000 ordinates.
int hydro_Muskingum(const double *in, int n, double k, double x, double dt,
                    std::vector<double> &out);
// Adds a routed hydrograph at interval `dt` into an inflow hydrograph at `dtInflow` (empty:
// none yet); the sum and its interval replace the inflow.
void hydro_AccumulateInflow(std::vector<double> &inflow, double &dtInflow,
                            const std::vector<double> &routed, double dt);
// Peak time (interval x position of the first largest ordinate), peak and the trapezoidal
// volume interval x (q_j + q_j-1)/2 (no factor 60) of a pond's inflow.
void hydro_PondSummary(const std::vector<double> &q, double interval, double *peakTime,
                       double *peakQ, double *volume);

// ---- Hydrographs on records
// Stores the hydrograph of a storm slot (0..21) on a record: the attribute named "Qbasin%d"
// (or "Qpond%d" with a POND summary) gets the ordinates kept, row slot + 1 of the summary
// definition `summary` its Interval, PeakTime, PeakQ, TotalVol, Year and NumValues. The
// ordinates stored; nothing is stored without ordinates or without the definition.
int scs_StoreHydrograph(int32_t record, const char *summary, int slot, int year,
                        const double *q, double interval);
// The pre-development, bypass and developed hydrographs of a basin for every storm. 0, 1
// (missing definitions, no storms, storm data not loaded, bad input: messages 650 to 653
// and 656 to 658), or the code of a failed hydrograph.
int scs_BasinHydrograph(int32_t basin);
// scs_BasinHydrograph under its other name.
int scs_BasinHydrographs(int32_t basin);
// Routes the hydrographs of every source upstream of a receiving point record along its
// reach segment into the point's inflow hydrographs. The segments found (0 when a
// definition is missing).
int hydro_RouteStreams(int32_t target);
