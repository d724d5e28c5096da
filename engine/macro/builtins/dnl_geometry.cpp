// The geometry table: angles, inverse and traverse, line intersections, planes,
// trigonometry in degrees, the macro transform, curve solutions and the linework commands;
// then the Wendrel rows and the least-squares rows.
#include <cctype>
#include <cmath>
#include <iterator>
#include <new>
#include <vector>

#include "core/runtime/settings.h"
#include "drafting/xform.h"
#include "edit/area.h"
#include "edit/edit_lines.h"
#include "edit/polyrec.h"
#include "macro/builtins/dnl_wendrels.h"
#include "macro/dnl_args.h"

namespace {

using namespace dnlargs;

constexpr double kDegPerRad = 57.29577951308232;
constexpr double kRadPerDeg = 0.017453292519943295;
// Given as the Z of points that have only a plan position.
constexpr double kUnset = -9.99e29;
// Traverse3d passes one of these two codes to say how its distance is measured.
constexpr int kSlopeDistance = 13;
constexpr int kPlanDistance = 12;
constexpr int kExchangePoints = 20;
// MinimizeCurve when its vectors are too short to run.
constexpr int kNotRun = -1;

// The macro transform, the identity until CreateMatrix sets one.
double g_transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Reads N numbers from argument `first` on.
template <int N> void Numbers(int n, int first, double (&v)[N]) {
  // The array's size decides how many arguments are read, so the argument count must be checked
  // before this runs.
  for (int k = 0; k < N; ++k)
    v[k] = Number(n, first + k);
}

// Wraps a function of one number as a builtin; the function is a template argument, so each table
// row gets its own handler.
template <double (*F)(double)> void OneNumber(int n) {
  dnl_CheckArgCount(n, 1);
  dnl_ReturnDouble(n, F(Number(n, 1)));
}

double ToDegrees(double a) { return a * kDegPerRad; }
double ToRadians(double a) { return a * kRadPerDeg; }
// Turns an angle in radians counted from the X axis into degrees counted from the Y axis the other
// way round: 0 gives 90 and half of pi gives 0. The result is not brought into 0 to 360, so pi
// gives -90.
double BearingToDegrees(double a) { return 90.0 - a * kDegPerRad; }
// The reverse of BearingToDegrees, from degrees to radians: 90 gives 0 and 0 gives half of pi.
double AzimuthToBearing(double az) { return 1.5707963267948966 - az * kRadPerDeg; }
// The library call changes its argument in place, so the by-value parameter serves as the working
// copy.
double Threesixty(double a) {
  GEO_ThreesixtyAngle(&a);
  return a;
}
double CosDegrees(double a) { return std::cos(a * kRadPerDeg); }
double SinDegrees(double a) { return std::sin(a * kRadPerDeg); }
double TanDegrees(double a) { return std::tan(a * kRadPerDeg); }
// Outside -1 to 1 acos would give a NaN; the macro gets 0 instead.
double ACosDegrees(double v) { return v < -1.0 || v > 1.0 ? 0.0 : std::acos(v) * kDegPerRad; }
// Outside -1 to 1 the argument itself comes back, so 1.5 gives 1.5 where ACosDegrees gives 0.
double ASinDegrees(double v) { return v < -1.0 || v > 1.0 ? v : std::asin(v) * kDegPerRad; }
double ATanDegrees(double v) { return std::atan(v) * kDegPerRad; }

void DegreeOfCurve(int n) {
  if (n != 1)
    dnl_CheckArgCount(n, 2);
  const double radius = Number(n, 1);
  // The definition comes from the second argument, else from the current unit settings, and stays
  // 0 when there are none.
  double definition = 0;
  if (n == 2) {
    definition = Number(n, 2);
  } else if (const UnitSystemSettings *u = settings_Current()) {
    definition = u->curveBase;
  }
  dnl_ReturnDouble(n, GEO_DegreeOfCurve(definition, &radius));
}

void DeflectionAngle(int n) {
  dnl_CheckArgCount(n, 2);
  const double a = Number(n, 1), b = Number(n, 2);
  dnl_ReturnDouble(n, GEO_DeflectionAngle(&a, &b));
}

void AngleBetweenAzimuths(int n) {
  dnl_CheckArgCount(n, 3);
  const int direction = Int(n, 1);
  const double a = Number(n, 2), b = Number(n, 3);
  dnl_ReturnDouble(n, GEO_AngleBetweenAzimuths(direction, &a, &b));
}

void Inverse(int n) {
  dnl_CheckArgCount(n, 4);
  double v[4];
  Numbers(n, 1, v);
  double azimuth = 0, distance = 0;
  GEO_Inverse(&v[0], &v[1], &v[2], &v[3], &azimuth, &distance);
  DnlHostRegisters &r = dnl_Registers();
  dnl_SetPointRegister(1, v[0], v[1]);
  dnl_SetPointRegister(2, v[2], v[3]);
  // The azimuth goes to D1 and the distance to D2 throughout this table, so the result of one call
  // can be read the same way after Inverse, Traverse, Distance or Azimuth.
  r.d[1] = azimuth;
  r.d[2] = distance;
  dnl_ReturnDouble(n, distance);
}

void Inverse3d(int n) {
  dnl_CheckArgCount(n, 6);
  double v[6];
  Numbers(n, 1, v);
  double azimuth = 0, zenith = 0, distance = 0;
  int code = 0;
  GEO_Inverse3d(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &azimuth, &zenith, &distance, &code);
  DnlHostRegisters &r = dnl_Registers();
  dnl_SetPointRegister(1, v[0], v[1], v[2]);
  dnl_SetPointRegister(2, v[3], v[4], v[5]);
  r.d[1] = azimuth;
  r.d[2] = distance;
  // The zenith angle takes D3, which keeps D1 and D2 as in the plan version.
  r.d[3] = zenith;
  r.i[1] = code;
  dnl_ReturnDouble(n, distance);
}

void Traverse(int n) {
  dnl_CheckArgCount(n, 4);
  double v[4];
  Numbers(n, 1, v);
  double x = 0, y = 0;
  GEO_Traverse(&v[0], &v[1], &v[2], &v[3], &x, &y);
  DnlHostRegisters &r = dnl_Registers();
  dnl_SetPointRegister(1, v[0], v[1]);
  r.d[1] = v[2];
  r.d[2] = v[3];
  // P2 receives the computed end point, while P1, D1 and D2 repeat the input. The registers then
  // look as they would after Inverse between the two points.
  dnl_SetPointRegister(2, x, y);
  dnl_ReturnDouble(n, v[3]);
}

void Traverse3d(int n) {
  dnl_CheckArgCount(n, 7);
  double v[6];
  Numbers(n, 1, v);
  const DnlCell &kind = Arg(n, 7);
  int code = kPlanDistance;
  // An integer is passed on as the distance code itself, without a check; anything else is read as
  // text.
  if (kind.tag == kDnlInteger) {
    code = kind.v.i;
  } else {
    // Room for one character and the terminator, as only the first letter counts. S or s means
    // slope distance, and other text, also empty text, means plan distance.
    char text[2] = {};
    String(n, 7, text, sizeof text);
    code = std::toupper(static_cast<unsigned char>(text[0])) == 'S' ? kSlopeDistance
                                                                     : kPlanDistance;
  }
  double x = 0, y = 0, z = 0;
  GEO_Traverse3d(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], code, &x, &y, &z);
  DnlHostRegisters &r = dnl_Registers();
  dnl_SetPointRegister(1, v[0], v[1], v[2]);
  r.d[1] = v[3];
  r.d[2] = v[4];
  r.d[3] = v[5];
  dnl_SetPointRegister(2, x, y, z);
  dnl_ReturnDouble(n, v[4]);
}

void Distance(int n) {
  dnl_CheckArgCount(n, 4);
  double v[4];
  Numbers(n, 1, v);
  const double d = GEO_Distance(&v[0], &v[1], &v[2], &v[3]);
  dnl_SetPointRegister(1, v[0], v[1]);
  dnl_SetPointRegister(2, v[2], v[3]);
  // Only D2 is set; D1 keeps the azimuth of an earlier call.
  dnl_Registers().d[2] = d;
  dnl_ReturnDouble(n, d);
}

void Distance3d(int n) {
  dnl_CheckArgCount(n, 6);
  double v[6];
  Numbers(n, 1, v);
  const double d = GEO_Distance3d(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
  dnl_SetPointRegister(1, v[0], v[1], v[2]);
  dnl_SetPointRegister(2, v[3], v[4], v[5]);
  dnl_Registers().d[2] = d;
  dnl_ReturnDouble(n, d);
}

void Azimuth(int n) {
  dnl_CheckArgCount(n, 4);
  double v[4];
  Numbers(n, 1, v);
  const double az = GEO_Azimuth(&v[0], &v[1], &v[2], &v[3]);
  dnl_SetPointRegister(1, v[0], v[1]);
  dnl_SetPointRegister(2, v[2], v[3]);
  dnl_Registers().d[1] = az;
  dnl_ReturnDouble(n, az);
}

void LineIntsec(int n) {
  dnl_CheckArgCount(n, 6);
  double v[6];
  Numbers(n, 1, v);
  double x = 0, y = 0;
  const int parallel = GEO_LineIntsec(v[0], v[1], v[2], v[3], v[4], v[5], &x, &y);
  dnl_SetPointRegister(1, x, y);
  // The result is the parallel flag, so 0 means the lines cross, while in LineXLine 0 means no
  // hit.
  dnl_ReturnInt(n, parallel);
}

void LineXLine(int n) {
  dnl_CheckArgCount(n, 9);
  double v[8];
  Numbers(n, 1, v);
  const int mode = Int(n, 9);
  double x = 0, y = 0;
  int hit = 0;
  // A nonzero return overrides whatever hit was set to, so a failed call reports no hit.
  if (GEO_LineXLineGeo(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], mode, &x, &y,
                       &hit))
    hit = 0;
  dnl_SetPointRegister(1, x, y);
  dnl_ReturnInt(n, hit);
}

// A Wendrel on the stack, freed when it goes.
struct LocalWendrel {
  Wendrel w;
  LocalWendrel() { WDRL_InitializeWendrel(&w); }
  ~LocalWendrel() { WDRL_DeleteWendrel(&w); }
  // Copying is ruled out because two copies would free the same nodes twice.
  LocalWendrel(const LocalWendrel &) = delete;
  LocalWendrel &operator=(const LocalWendrel &) = delete;
};

// The record's Wendrel; false when the record fails the guard or cannot be read.
bool RecordWendrel(int32_t record, Wendrel *w) {
  if (!dnl_GuardRecord(record))
    return false;
  int32_t error = 0;
  // The Wendrel must be initialised before it comes here; LocalWendrel's constructor sees to that.
  polyrec_WendrelFromRec(record, w, &error);
  return error == 0;
}

// The crossings of two Wendrels into P0 to P19 and I3; their number.
int Crossings(const Wendrel *a, const Wendrel *b) {
  // The crossings are freed on return, so their positions are copied into the registers first.
  LocalWendrel hits;
  int error = 0;
  WDRL_WendrelXWendrel(a, b, &hits.w, &error);
  DnlHostRegisters &r = dnl_Registers();
  int count = 0;
  // The count runs on past the last register: 25 crossings fill P0 to P19 and still give 25 in I3,
  // so a macro must not read more than 20 points.
  for (const WendrelNode *p = hits.w.first; p; p = p->next, ++count)
    if (count < kExchangePoints)
      dnl_SetPointRegister(count, p->point.x, p->point.y);
  r.i[3] = count;
  return count;
}

void LineXPline(int n) {
  // Five and six arguments are allowed; a smaller count is checked against 5 and a larger one
  // against 6.
  if (n != 5)
    dnl_CheckArgCount(n, n < 5 ? 5 : 6);
  double v[4];
  Numbers(n, 1, v);
  const int32_t record = Int(n, 5);
  const int extend = n == 6 ? Int(n, 6) : 0;
  LocalWendrel line, other;
  // The segment exists in plan only, so both ends get the unset elevation.
  const GEO_Point3d a{v[0], v[1], kUnset}, b{v[2], v[3], kUnset};
  int error = 0;
  WDRL_AddLineSegmentWendrel(&line.w, 0, 0, &a, &b, &error);
  if (!error && extend) {
    const double zero = 0;
    // The line's stations run from 0 to its plan length; the extension works from these two ends.
    double start = 0, end = WDRL_StationPlanWendrel(&line.w, 0.0, &zero, &error);
    if (!error)
      WDRL_ExtendWendrel(&line.w, 10000.0, &start, &end);
  }
  int count = 0;
  // When the record cannot be used, I3 is cleared here, since Crossings, which normally sets it,
  // does not run.
  if (RecordWendrel(record, &other.w))
    count = Crossings(&line.w, &other.w);
  else
    dnl_Registers().i[3] = 0;
  dnl_ReturnInt(n, count);
}

void PLineXPline(int n) {
  dnl_CheckArgCount(n, 2);
  const int32_t r1 = Int(n, 1), r2 = Int(n, 2);
  LocalWendrel a, b;
  int count = 0;
  // The second record is read only when the first succeeded. Both Wendrels are freed on either
  // path by their destructors.
  if (RecordWendrel(r1, &a.w) && RecordWendrel(r2, &b.w))
    count = Crossings(&a.w, &b.w);
  else
    dnl_Registers().i[3] = 0;
  dnl_ReturnInt(n, count);
}

void CosTriangle(int n) {
  dnl_CheckArgCount(n, 6);
  double v[6];
  Numbers(n, 1, v);
  const GEO_Point a{v[0], v[1]}, b{v[2], v[3]}, c{v[4], v[5]};
  dnl_ReturnDouble(n, GEO_CosTriangle(&a, &b, &c));
}

void PlaneEquation(int n) {
  dnl_CheckArgCount(n, 9);
  // Four places each, because the coordinates are stored from index 1. Point k takes arguments
  // 3k-2 to 3k, so point 2 takes 4, 5 and 6.
  double x[4] = {}, y[4] = {}, z[4] = {};
  for (int k = 1; k <= 3; ++k) {
    x[k] = Number(n, 3 * k - 2);
    y[k] = Number(n, 3 * k - 1);
    z[k] = Number(n, 3 * k);
  }
  DnlHostRegisters &r = dnl_Registers();
  // The four coefficients are written straight into D1 to D4.
  GEO_PlaneEquation(x, y, z, &r.d[1], &r.d[2], &r.d[3], &r.d[4]);
  dnl_ReturnInt(n, 0);
}

void Atan2Deg(int n) {
  dnl_CheckArgCount(n, 2);
  // Y comes first, as in atan2 itself: (1, 0) gives 90.
  const double y = Number(n, 1), x = Number(n, 2);
  dnl_ReturnDouble(n, std::atan2(y, x) * kDegPerRad);
}

void RecArea(int n) {
  dnl_CheckArgCount(n, 1);
  const int32_t record = Int(n, 1);
  double area = 0, length = 0, cx = 0, cy = 0;
  // The result for a record that fails the guard; the registers are then written with zeros.
  int result = 1;
  if (dnl_GuardRecord(record)) {
    int32_t error = 0;
    result = area_OfRec(record, &area, &length, &cx, &cy, &error);
  }
  DnlHostRegisters &r = dnl_Registers();
  r.d[1] = area;
  r.d[2] = length;
  dnl_SetPointRegister(1, cx, cy);
  dnl_ReturnInt(n, result);
}

void CreateMatrix(int n) {
  dnl_CheckArgCount(n, 12);
  double v[12];
  Numbers(n, 1, v);
  // The matrix stays in force for later TransformPt calls until the next CreateMatrix or
  // dnl_ResetTransform.
  xform_CreateMatrix(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11],
                     g_transform);
  dnl_ReturnInt(n, 0);
}

void TransformPt(int n) {
  dnl_CheckArgCount(n, 0);
  DnlHostRegisters &r = dnl_Registers();
  // The point is taken from P1 and the result goes back there, so a second call applies the
  // transform again to the point already moved.
  const Vec3 in{r.x[1], r.y[1], r.z[1]};
  Vec3 out;
  xform_TransformPoint(&in, g_transform, &out);
  dnl_SetPointRegister(1, out.x, out.y, out.z);
  dnl_ReturnInt(n, 0);
}

void IntersectRow(int n) {
  dnl_CheckArgCount(n, 1);
  int32_t error = 0;
  // Only the value 1 turns the option on; other numbers count as off.
  edit_IntersectRow(Int(n, 1) == 1, &error);
  dnl_Registers().i[1] = error;
  dnl_ReturnInt(n, error);
}

void JoinSelect(int n) {
  dnl_CheckArgCount(n, 3);
  const int32_t master = Int(n, 1), sets = Int(n, 2), plines = Int(n, 3);
  int32_t error = 0;
  const int result = edit_JoinSelect(master, sets, plines, &error);
  DnlHostRegisters &r = dnl_Registers();
  r.i[0] = result;
  r.i[1] = master;
  r.i[2] = sets;
  r.i[3] = plines;
  // I4 says only whether there was an error, as 0 or 1; the error code itself is not passed on.
  r.i[4] = error ? 1 : 0;
  dnl_ReturnInt(n, result);
}

void ThreePtCurveRp(int n) {
  dnl_CheckArgCount(n, 6);
  double v[6];
  Numbers(n, 1, v);
  double cx = 0, cy = 0;
  const int result = GEO_ThreePtCurveRp(v[0], v[1], v[2], v[3], v[4], v[5], &cx, &cy);
  dnl_SetPointRegister(1, cx, cy);
  // The radius is the distance from the centre to the second point. It is 0 unless the call
  // returned 1, so a centre without a solution gives no false radius.
  dnl_Registers().d[1] = result == 1 ? std::hypot(v[2] - cx, v[3] - cy) : 0.0;
  dnl_ReturnInt(n, result);
}

// Known flags and values of radius, chord, arc, delta, tangent, mid-ordinate, external and
// an unused eighth.
constexpr int kCurveVectorSize = 8;

void CurveSolution(int n) {
  dnl_CheckArgCount(n, 2);
  DnlVector *known = Vector(n, 1);
  DnlVector *values = Vector(n, 2);
  // Both vectors must have exactly eight entries; otherwise the result is 1 and no register
  // changes.
  if (known->count != kCurveVectorSize || values->count != kCurveVectorSize) {
    dnl_ReturnInt(n, 1);
    return;
  }
  const DnlCell *k = dnl_VectorCells(known);
  const DnlCell *v = dnl_VectorCells(values);
  int flags[7];
  double e[7];
  for (int j = 0; j < 7; ++j) {
    // An element is known only if its flag is a nonzero integer; a double such as 1.0 does not
    // count.
    flags[j] = k[j].tag == kDnlInteger && k[j].v.i != 0;
    // A cell that holds no number becomes 0.0 instead of being converted.
    e[j] = v[j].tag == kDnlInteger || v[j].tag == kDnlDouble ? dnl_CellToDouble(v[j]) : 0.0;
  }
  const GEO_CurveElements elements{e[0], e[1], e[2], e[3], e[4], e[5], e[6]};
  DnlHostRegisters &r = dnl_Registers();
  dnl_ReturnInt(n, GEO_CurveSolution(flags, &elements, &r.d[1], &r.d[2]));
}

// Both arguments vectors: the start x, y, r (at least three numbers) and the weights (at
// least three). The fitted values go back into the first vector as doubles.
void MinimizeCurve(int n) {
  dnl_CheckArgCount(n, 2);
  DnlVector *start = Vector(n, 1);
  DnlVector *options = Vector(n, 2);
  // The start vector may be longer, but only its first three cells are used; all cells of the
  // second vector become weights.
  if (start->count < 3 || options->count < 3) {
    dnl_ReturnInt(n, kNotRun);
    return;
  }
  double circle[3];
  DnlCell *s = dnl_VectorCells(start);
  for (int k = 0; k < 3; ++k)
    circle[k] = dnl_CellToDouble(s[k]);
  std::vector<double> weights;
  // Reserving the full size first means the push_back calls below need no more memory, so running
  // out can only happen here and becomes a result code, not an exception.
  try {
    weights.reserve(static_cast<std::size_t>(options->count));
  } catch (const std::bad_alloc &) {
    dnl_ReturnInt(n, corvex::kFitNoMemory);
    return;
  }
  const DnlCell *w = dnl_VectorCells(options);
  for (int k = 0; k < options->count; ++k)
    weights.push_back(dnl_CellToDouble(w[k]));
  const int result =
      edit_MinimizeCurve(circle, weights.data(), static_cast<int>(weights.size()));
  s = dnl_VectorCells(start); // the heap does not move during the call, but read it again
  // The three cells are written back whatever the result, and cells that held integers become
  // doubles.
  for (int k = 0; k < 3; ++k)
    s[k] = dnl_Double(circle[k]);
  dnl_ReturnInt(n, result);
}

// Allocates a block of that size and frees it again: nonzero when it could be had.
void MallocTest(int n) {
  dnl_CheckArgCount(n, 1);
  const int32_t size = Int(n, 1);
  int ok = 0;
  // A negative size would turn into a huge unsigned one, so it is answered with 0 straight away.
  if (size >= 0) {
    // The nothrow form returns null when the memory cannot be had, and deleting null is allowed. A
    // size of 0 also yields a pointer, so it counts as success.
    void *block = ::operator new(static_cast<std::size_t>(size), std::nothrow);
    ok = block != nullptr;
    ::operator delete(block);
  }
  dnl_ReturnInt(n, ok);
}

// The macro names do not always follow the handlers: Brg2Rad runs AzimuthToBearing, which takes
// degrees and returns radians.
constexpr DnlBuiltinRow kRows[] = {
    dnl_Row("Deg", OneNumber<ToDegrees>),
    dnl_Row("Rad", OneNumber<ToRadians>),
    dnl_Row("Brg2Deg", OneNumber<BearingToDegrees>),
    dnl_Row("Brg2Rad", OneNumber<AzimuthToBearing>),
    dnl_Row("ThreesixtyAngle", OneNumber<Threesixty>),
    dnl_Row("DegreeOfCurve", DegreeOfCurve),
    dnl_Row("DeflectionAngle", DeflectionAngle),
    dnl_Row("AngleBetweenAzimuths", AngleBetweenAzimuths),
    dnl_Row("Inverse", Inverse),
    dnl_Row("Inverse3d", Inverse3d),
    dnl_Row("Traverse", Traverse),
    dnl_Row("Traverse3d", Traverse3d),
    dnl_Row("Distance", Distance),
    dnl_Row("Distance3d", Distance3d),
    dnl_Row("Azimuth", Azimuth),
    dnl_Row("LineIntsec", LineIntsec),
    dnl_Row("LineXLine", LineXLine),
    dnl_Row("LineXPline", LineXPline),
    dnl_Row("PLineXPline", PLineXPline),
    dnl_Row("CosTriangle", CosTriangle),
    dnl_Row("PlaneEquation", PlaneEquation),
    dnl_Row("CosDeg", OneNumber<CosDegrees>),
    dnl_Row("SinDeg", OneNumber<SinDegrees>),
    dnl_Row("TanDeg", OneNumber<TanDegrees>),
    dnl_Row("ACosDeg", OneNumber<ACosDegrees>),
    dnl_Row("ASinDeg", OneNumber<ASinDegrees>),
    dnl_Row("ATanDeg", OneNumber<ATanDegrees>),
    dnl_Row("Atan2Deg", Atan2Deg),
    dnl_Row("RecArea", RecArea),
    dnl_Row("CreateMatrix", CreateMatrix),
    dnl_Row("TransformPt", TransformPt),
    dnl_Row("IntersectRow", IntersectRow),
    dnl_Row("JoinSelect", JoinSelect),
    dnl_Row("ThreePtCurveRp", ThreePtCurveRp),
    dnl_Row("CurveSolution", CurveSolution),
    dnl_Row("MinimizeCurve", MinimizeCurve),
    dnl_Row("MallocTest", MallocTest),
};

} // namespace

DnlBuiltinTable dnl_GeometryBuiltins() {
  // Static, so the rows are joined once, on the first call, and outlive the table returned. The
  // rows of this table come first, then the Wendrel rows, then the least-squares rows.
  static const std::vector<DnlBuiltinRow> rows = [] {
    std::vector<DnlBuiltinRow> all(std::begin(kRows), std::end(kRows));
    for (DnlBuiltinTable part :
         {dnl_WendrelRecordRows(), dnl_WendrelEditRows(), dnl_LeastSquaresBuiltins()})
      all.insert(all.end(), part.begin(), part.end());
    return all;
  }();
  return rows;
}

void dnl_RegisterGeometryBuiltins() { dnl_RegisterTable(dnl_GeometryBuiltins()); }

// A scale of 1 on each axis gives the identity again, the state before the first CreateMatrix, so
// a transform left by one macro need not carry over to the next.
void dnl_ResetTransform() { xform_InitScaleMatrix(1, 1, 1, g_transform); }
