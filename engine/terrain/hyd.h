// Hydraulics of one storm-sewer conduit: section geometry of the four shapes, Manning and
// friction relations, critical, normal and sequent depths, the secant root finders, the
// direct-step water-surface profile, the classification into the 40 flow types and the
// 40 sampled depths along the element.
//
// Discharges are per second here. Results are 0 or one of the hyd codes below.
#pragma once

namespace corvex {
// Codes of the hydraulics.
constexpr int kHydNoDischarge = 1001;
constexpr int kHydBadShape = 1002;
constexpr int kHydBadDiameter = 1003;
constexpr int kHydBadDepth = 1004;
constexpr int kHydBadPerimeter = 1005;
constexpr int kHydBadManning = 1006;
constexpr int kHydBadSlope = 1007;
constexpr int kHydNoConvergence = 1008;
constexpr int kHydUniform = 1009;
constexpr int kHydNegativeStart = 1010;
constexpr int kHydSlopeSign = 1011;
constexpr int kHydNoCritical = 1012;
constexpr int kHydNoSequent = 1013;
constexpr int kHydNoTailwaterDepth = 1014;
constexpr int kHydFull = 1017;

constexpr int kHydProfilePoints = 63; // entry 0 and up to 62 recorded points
constexpr int kHydSamples = 40;
} // namespace corvex

// The section of a conduit: shape 1 circular, 2 box, 4 pipe arch, 5 open channel, with its
// parameters SP1..SP7 in sp[0..6].
struct FlowSection {
  int shape = 0;
  double sp[7] = {};
};

// One conduit between two manholes.
struct SewerElement {
  double Q = 0;         // discharge
  double L = 0;         // length
  double S0 = 0;        // slope, positive when the invert falls toward the outlet
  double zEntrance = 0; // upstream invert
  double zOutlet = 0;   // downstream invert
  double n = 0;         // Manning's n
  double TW = 0;        // tailwater elevation (the outlet manhole's water level)
  double VI = 0;        // velocity in the outlet manhole
  double subE = 0, subO = 0, freeE = 0, freeO = 0; // loss coefficients
  FlowSection section;
};

// A recorded water-surface profile: entry 0 holds the last depth and the distance run,
// entries 1..count the recorded points in order.
struct HydProfile {
  int count = 0;
  double depth[corvex::kHydProfilePoints] = {};
  double dist[corvex::kHydProfilePoints] = {};
};

struct SewerResult {
  int type = 0; // flow type 1..40, 0 before analysis
  double HE = 0, WE = 0, YE = 0, VE = 0;
  double HO = 0, WO = 0, YO = 0, VO = 0;
  double YN = 0, VN = 0, YC = 0, VC = 0;
  double Y2 = 0, V2 = 0; // sequent depth of a steep-slope profile and its velocity
  // Distances from the outlet: where a profile filled the conduit or reached the normal or
  // critical depth; the end of a full stretch (or the fill point); the jump of the sampling.
  double xReach = 0, xFull = 0, xJump = 0;
  double QMAXCR = 0, QMAXNOR = 0;
  HydProfile profile[2];
};

// ---- Units
// Sets g, the friction constant, the water density and unit weight and the least discharge
// for metric (true) or imperial units.
void hyd_SetUnitConstants(bool metric);
bool hyd_UnitConstantsSet();
// The constants of the current project's unit setting, set when they are still unset.
void hyd_EnsureUnitConstants();
double hyd_Gravity();
double hyd_LeastDischarge();

// ---- Sections
int hyd_SectionProps(double y, const FlowSection &s, double *A, double *P, double *R, double *T);
int hyd_FullHeight(const FlowSection &s, double *D);
int hyd_CapacityFactors(const FlowSection &s, double *normal, double *critical, double *half);
// Depth of the centroid below the water surface at depth y (for the specific force).
int hyd_CentroidDepth(double y, const FlowSection &s, double *ybar);
// Critical and normal capacity of a section (QMAXNOR 0 when S0 <= 0).
int hyd_Capacities(const FlowSection &s, double n, double S0, double *qmaxcr, double *qmaxnor);

// ---- Relations
double hyd_FrictionFactor(double n, double R);
int hyd_SpecificForce(double y, const FlowSection &s, double Q, double *M);
int hyd_SequentDepth(double y1, double Q, const FlowSection &s, double start, double *y2);
int hyd_CriticalDepth(const FlowSection &s, double Q, double qmaxcr, double *yc);
double hyd_NormalDepth(double qmaxnor, const FlowSection &s, double Q, double S0, double n);
// dx/dy of the gradually varied flow at depth y; `denominator` (may be null) gets
// 1 - Q^2 T / (g A^3).
int hyd_StepSlope(double y, double Q, double S0, double n, const FlowSection &s, double *dxdy,
                  double *denominator = nullptr);

// ---- Root finders
// The residual reads the estimate through the context, whose first member is a double *
// pointing at the finder's variable; it returns 0 or a code that ends the finder at once.
using HydResidual = int (*)(void *context, double *residual);
int hyd_Secant(double *x, HydResidual f, void *context);
int hyd_SecantLimited(double *x, HydResidual f, void *context, double largestStep);

// ---- Profiles and elements
int hyd_DirectStep(double *depth, double *dist, int *count, int maxPoints, const FlowSection &s,
                   int direction, double L, double yStart, double yEnd, double Q, double S0,
                   double n, double yLimit);
int hyd_AnalyzeElement(const SewerElement &e, SewerResult &r);
// Depths at `points` equally spaced points from the outlet (0) to the entrance; the offsets
// are half of each manhole's second size parameter times S0. 1 for a type outside 1..40 or
// fewer than 2 points.
int hyd_SampleProfile(const SewerElement &e, SewerResult &r, double outletOffset,
                      double entranceOffset, int points, double *depths);

// ---- Flow types
const char *hyd_FlowTypeLabel(int type); // "XXX" outside 1..40
bool hyd_FlowTypeSubmerged(int type);
int hyd_FlowTypeKind(int type); // sampling kind 0..7, -1 outside 1..40
