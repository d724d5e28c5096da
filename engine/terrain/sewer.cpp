// Storm sewer networks: size tables.
#include "terrain/sewer.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <strings.h>
#include <vector>

#include "core/records/attrib.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/records/sets.h"
#include "core/runtime/host.h"
#include "core/runtime/path.h"
#include "core/runtime/settings.h"
#include "core/runtime/settings_groups.h"
#include "core/records/points.h"
#include "terrain/hyd.h"
#include "terrain/hydro.h"

namespace {

constexpr std::size_t kTableLine = 127;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Needs a terminated string: the terminator is not a blank, so the scan stops there at the latest.
// Line ends are not blanks either, which is why sewer_ReadTableLine cuts them off before this is
// used.
const char *SkipBlanks(const char *p) {
  while (IsBlank(*p))
    ++p;
  return p;
}

// Parses one number at p (a plus sign allowed ahead); the end of it, or null.
template <class T> const char *ParseNumber(const char *p, T &value) {
  // std::from_chars accepts neither leading blanks nor a plus sign, so both are stepped over here.
  // A plus directly before a minus is left in place, so "+-5" fails as a number instead of reading
  // as -5. A value out of range for T also gives null.
  p = SkipBlanks(p);
  const char *start = *p == '+' && p[1] != '-' ? p + 1 : p;
  const char *end = start + std::strlen(start);
  auto [next, error] = std::from_chars(start, end, value);
  return error == std::errc() ? next : nullptr;
}

// Reading stops quietly at the first text that is not a number, and the count tells the caller how
// far it got: "12 0.5 x 3" gives two values. A max of zero or less reads nothing, and entries of
// values past the count keep what the caller put there.
template <class T> int ReadList(const char *text, T *values, int max) {
  int n = 0;
  const char *p = text;
  while (n < max && p) {
    T value{};
    p = ParseNumber(p, value);
    if (p)
      values[n++] = value;
  }
  return n;
}

} // namespace

bool sewer_ReadTableLine(std::FILE *file, std::string &line) {
  if (!file_ReadLine(file, line, kTableLine))
    return false;
  // Cutting at the first CR or LF handles both line-end styles, so the key and number parsing
  // below sees only the line's own text.
  line.resize(std::strcspn(line.c_str(), "\r\n"));
  return true;
}

// A comment mark counts only in the first column; a '#' after blanks makes an ordinary line.
// Expects a line already cut by sewer_ReadTableLine, since a bare line end would not pass as
// blank.
bool sewer_IsSkippedLine(const std::string &line) {
  return line.empty() || line[0] == '#' || *SkipBlanks(line.c_str()) == '\0';
}

int sewer_ReadNumbers(const char *text, double *values, int max) {
  return ReadList(text, values, max);
}

int sewer_ReadIntegers(const char *text, int *values, int max) {
  return ReadList(text, values, max);
}

// Returns 1 for the first line whose key matches, even when no numbers follow it, and 0 when the
// file or the key is not found. Only the first *count entries of values are written, so callers
// that use more of the array must preset it.
int sewer_ReadSizeTable(const char *file, const char *key, int max, double *values, int *count) {
  if (count)
    *count = 0;
  if (!file || !key)
    return 0;
  FilePtr in = file_OpenOnPath(file, "r", 1);
  if (!in)
    return 0;
  std::string line;
  while (sewer_ReadTableLine(in.get(), line)) {
    if (sewer_IsSkippedLine(line))
      continue;
    // The key ends at the first blank, or at the second slash when the line has two.
    const char *text = SkipBlanks(line.c_str());
    // With two slashes the key may hold blanks: in "R/4 x 6/ 4 6" the key is "R/4 x 6" and the
    // values are 4 and 6. With one slash, as in "C/24 2", the blank ends the key "C/24".
    const char *first = std::strchr(text, '/');
    const char *second = first ? std::strchr(first + 1, '/') : nullptr;
    const char *end = second ? second : text + std::strcspn(text, " \t");
    const std::size_t length = static_cast<std::size_t>(end - text);
    // Comparing the lengths first makes this a whole-key match without regard to case; otherwise
    // the entry "C/2" would answer a search for "C/24".
    if (length != std::strlen(key) || strncasecmp(text, key, length) != 0)
      continue;
    double read[10] = {};
    // Steps over the blank or slash that ended the key. When the key runs to the end of the line,
    // end is already on the terminator and must not move past it.
    int n = sewer_ReadNumbers(*end ? end + 1 : end, read, 10);
    // The count reported is the number of values stored, not the number on the line; a negative
    // max counts as zero.
    if (max < n)
      n = max < 0 ? 0 : max;
    for (int k = 0; k < n; ++k)
      values[k] = read[k];
    if (count)
      *count = n;
    return 1;
  }
  return 0;
}

// ---- One element of a branch

int sewer_ElementGeometry(SewerPoint outlet, SewerPoint entrance, double zOutlet, double zEntrance,
                          const SewerPoint *centre, bool larger, double *L, double *S) {
  *L = *S = 0;
  // Positive when the entrance lies above the outlet, and the slope takes its sign from this.
  const double F = zEntrance - zOutlet;
  double horizontal = 0;
  if (centre) {
    const double R = std::hypot(entrance.x - centre->x, entrance.y - centre->y);
    // The arguments are x then y, so the angles run clockwise from the y axis. Only their
    // difference is used, which makes the choice of axis irrelevant as long as both lines agree.
    const double a1 = std::atan2(outlet.x - centre->x, outlet.y - centre->y);
    const double a2 = std::atan2(entrance.x - centre->x, entrance.y - centre->y);
    // The remainder folds the difference into -180..180, so its size is the shorter arc whichever
    // way the element turns. Directions of 350 and 10 degrees differ by -340, which folds to 20;
    // with larger set the arc is 340 degrees.
    double delta = std::abs(std::remainder((a2 - a1) * 180 / std::numbers::pi, 360.0));
    if (larger)
      delta = 360 - delta;
    horizontal = delta <= 0.0001 ? 0 : R * delta * std::numbers::pi / 180;
    *L = horizontal;
  } else {
    // A straight element gets its sloping length in *L, while an arc gets its plan length. Both
    // keep the plan length in horizontal for the zero-length test below.
    horizontal = std::hypot(entrance.x - outlet.x, entrance.y - outlet.y);
    *L = std::sqrt(horizontal * horizontal + F * F);
  }
  // Manholes at one plan position have no slope to speak of.
  if (!(horizontal > 0))
    return corvex::kSewerNoLength;
  // A drop under 0.0001 keeps the slope at zero and avoids dividing by a vanishing F. For a
  // straight element the ratio gives drop over plan length: 40 along and 30 up make L 50, ratio
  // 2500/900 - 1 = 1.778 and S 0.75. An arc whose drop reaches its length has no positive ratio
  // and is refused.
  if (std::abs(F) >= 0.0001) {
    const double ratio = *L * *L / (F * F) - 1;
    if (!(ratio > 0))
      return corvex::kSewerNoLength;
    *S = std::copysign(1.0, F) / std::sqrt(ratio);
  }
  return 0;
}

// Takes half of each manhole's SP2 off the length. These halves are horizontal, so they are
// divided by the cosine of the slope angle to lie along the pipe: with S 0.75 the cosine is 0.8,
// and two widths of 4 shorten an L of 50 by 5 to 45. The offsets are the invert's rise across each
// half, here 1.5. Manholes that use up the whole length give kSewerNoLength, with *clear still
// set.
int sewer_ClearLength(double L, double S, double outletSp2, double entranceSp2, double *clear,
                      double *outletOffset, double *entranceOffset) {
  const double c = std::abs(std::cos(std::atan(S)));
  *clear = L;
  if (c > 0.00001)
    *clear -= (outletSp2 / 2 + entranceSp2 / 2) / c;
  *outletOffset = outletSp2 / 2 * S;
  *entranceOffset = entranceSp2 / 2 * S;
  return *clear > 0 ? 0 : corvex::kSewerNoLength;
}

namespace {

// The member x points to the same depth variable that sewer_ManholeStep hands to hyd_Secant, so
// the two residual functions below read the current trial depth through it. The context must
// therefore not outlive that call.
struct ManholeContext {
  double *x;
  const ManholeFlow *m;
  double K, g2;
};
double ManholeVelocity(const ManholeFlow &m, double y) { return m.Q / (y * m.sp1); }
// Energy balance for a submerged entrance, zero at the wanted depth: depth plus velocity head in
// the manhole equals the pipe's energy above the floor plus the losses, K and subE acting on the
// difference of the two velocity heads. A negative trial depth is evaluated as 0.001 so that the
// velocity keeps its sign.
int SubmergedManhole(void *context, double *f) {
  auto &c = *static_cast<ManholeContext *>(context);
  const ManholeFlow &m = *c.m;
  const double y = *c.x < 0 ? 0.001 : *c.x;
  const double vm = ManholeVelocity(m, y);
  *f = y + (1 + c.K + m.subE) * vm * vm / c.g2 - (m.E - m.zFloor) -
       (c.K + m.subE) * m.V * m.V / c.g2;
  return 0;
}
// Balance for a free entrance. K here acts on the pipe's full velocity head, and the freeE loss
// counts only while the pipe runs faster than the manhole, because the maximum stops it from
// turning into a gain.
int FreeManhole(void *context, double *f) {
  auto &c = *static_cast<ManholeContext *>(context);
  const ManholeFlow &m = *c.m;
  const double y = *c.x < 0 ? 0.001 : *c.x;
  const double vm = ManholeVelocity(m, y);
  *f = y + vm * vm / c.g2 - (m.E - m.zFloor) - c.K * m.V * m.V / c.g2 -
       std::max(0.0, m.freeE * (m.V * m.V - vm * vm) / c.g2);
  return 0;
}

} // namespace

// Carries the water from the pipe's entrance end into the manhole above it. Q must be per second,
// matching V and the gravity constant, and sp1 is the width the flow passes through. On failure
// out holds zeros and the code tells which of the two balances did not solve.
int sewer_ManholeStep(const ManholeFlow &m, ManholeResult &out) {
  out = ManholeResult{};
  const double g2 = 2 * hyd_Gravity();
  const double K = std::max(0.0, m.K);
  // A type T node has no depth to solve for: the pipe's velocity passes through unchanged, and
  // energy and water level are both raised by K times the velocity head.
  if (m.typeT) {
    const double G = K * m.V * m.V / g2;
    out.HI = G > 0 ? m.E + G : m.E;
    out.WI = G > 0 ? m.W + G : m.W;
    out.YI = m.W - m.zFloor;
    out.VI = m.V;
    return 0;
  }
  // The search starts from the pipe's own level above the floor: the energy level when submerged,
  // the water level when free.
  double y = m.submerged ? m.E - m.zFloor : m.W - m.zFloor;
  ManholeContext context{&y, &m, K, g2};
  if (hyd_Secant(&y, m.submerged ? SubmergedManhole : FreeManhole, &context))
    return m.submerged ? corvex::kSewerNoSubmergedManhole : corvex::kSewerNoFreeManhole;
  // The residuals treat a negative depth as 0.001, so a negative root stands for that depth and is
  // replaced by it before the velocity is computed.
  if (y < 0)
    y = 0.001;
  const double vm = ManholeVelocity(m, y);
  // Both forms give the energy level in the manhole. The free form adds the losses to the pipe's
  // energy, which at the solved depth equals floor plus depth plus velocity head.
  out.HI = m.submerged
               ? m.zFloor + y + vm * vm / g2
               : m.E + K * m.V * m.V / g2 + std::max(0.0, m.freeE * (m.V * m.V - vm * vm) / g2);
  out.WI = m.zFloor + y;
  out.YI = y;
  out.VI = vm;
  return 0;
}

int sewer_HglEgl(const FlowSection &section, double Q, double depth, int flowType, int position,
                 double distance, double slope, double base, double HO, double HE, double *hgl,
                 double *egl, double *velocity) {
  *hgl = *egl = *velocity = 0;
  // Zero has already been put into the three results, so a caller that ignores the failure code
  // reads zeros, not old values.
  if (position < 0 || position > 40)
    return 1;
  hyd_EnsureUnitConstants();
  double D = 0, A = 0, P = 0, R = 0, T = 0;
  if (hyd_FullHeight(section, &D))
    return 1;
  // A full pipe takes its area at full height D, but the hydraulic grade still uses the depth
  // passed in, so a pressure level above the crown shows as such. For flow types 1 to 3 the energy
  // grade is interpolated between HO and HE by position; for others it is the hydraulic grade plus
  // the velocity head.
  const bool full = flowType < 4 || flowType == 38 || depth > D;
  if (hyd_SectionProps(full ? D : depth, section, &A, &P, &R, &T))
    return 1;
  *velocity = Q / A;
  *hgl = base + slope * distance + depth;
  *egl = flowType >= 1 && flowType <= 3 ? HO + (HE - HO) * position / 39
                                        : *hgl + *velocity * *velocity / (2 * hyd_Gravity());
  return 0;
}

// With areas in hectares and intensity in mm/h, a sixth of the product is cubic metres per minute,
// the metric unit that sewer_SolveElement divides by 60. A sumCA of 3 at 60 mm/h gives 30 per
// minute, or 0.5 per second.
double sewer_RationalDischarge(double sumCA, double intensity, bool metric) {
  const double Q = sumCA * intensity;
  return metric ? Q / 6 : Q;
}

// ---- Branches

namespace {

// A set record's node i (1-based): a point number, negative for a curve point.
int32_t Node(int32_t set, int i) {
  // Zero stands for a missing body or a position outside 1..count, so callers can probe past
  // either end of a branch. The record must be a SET, since the body is cast without a check;
  // NodeCount makes that check.
  auto *body = static_cast<SetBody *>(rec_GetBody(set));
  return body && i >= 1 && i <= body->h.count ? dntype_SetElemValue(body->Elements()[i - 1]) : 0;
}
// Zero for a record of another type as well as for an empty set, which lets IsLiveSet use the
// count as its type test.
int NodeCount(int32_t record) {
  RecordBody *body = rec_GetBody(record);
  return body && body->Type() == corvex::SET ? body->h.count : 0;
}
bool IsLiveSet(int32_t record) {
  return NodeCount(record) > 0 && !(rec_GetFlags(record) & corvex::flag::kDeleted);
}
// Turns a point number into its record number. Curve points and unknown points give 0, which
// HasAttribute turns down.
int32_t PointRecord(int32_t number) {
  const int32_t *entry = number > 0 ? rec_PointEntry(number) : nullptr;
  return entry ? *entry : 0;
}

// The set records that start at a point: node 1 that point and the last node another.
std::vector<int32_t> BranchesStartingAt(int32_t point) {
  std::vector<int32_t> out;
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    if (!IsLiveSet(r))
      continue;
    // A set that returns to its own start is left out; otherwise a closed ring would count as a
    // tributary of its own first point. The absolute value covers a ring that ends on a curve
    // point.
    int n = NodeCount(r);
    if (n >= 2 && Node(r, 1) == point && std::abs(Node(r, n)) != point)
      out.push_back(r);
  }
  return out;
}

// Branches nest no deeper than the root walk of the solve goes; a circular network stops
// there instead of recursing for ever.
constexpr int kBranchDepth = 301;

// A number field of either kind (integer or real); false when the field or the row is missing.
bool ReadNumber(int def, const char *field, int32_t owner, int row, double *value);

// Walks from the upper end down to node 2, adding the tributaries that start at each manhole and
// the manhole's own Q, and stores the running total in the pipe below. With Q 2 at node 3 and 3 at
// node 2, row 2 gets 2 and row 1 gets 5, which is also the result. The recursion writes the rows
// of the tributaries as well.
double SumDischarge(int32_t branch, int depth) {
  const int pipes = attrib_FindDefIndex("PIPES");
  const int manholes = attrib_FindDefIndex("MANHOLES");
  const int n = NodeCount(branch);
  if (pipes < 0 || n < 2 || depth > kBranchDepth || !attrib_RecHasAttribute(pipes, branch))
    return 0;
  double total = 0;
  for (int i = n; i >= 2; --i) {
    const int32_t point = Node(branch, i);
    if (point <= 0)
      continue;
    for (int32_t tributary : BranchesStartingAt(point))
      if (tributary != branch)
        total += SumDischarge(tributary, depth + 1);
    const int32_t manhole = PointRecord(point);
    double q = 0;
    if (manholes >= 0 && manhole && attrib_RecHasAttribute(manholes, manhole) &&
        ReadNumber(manholes, "Q", manhole, 1, &q))
      total += q;
    // The floor at zero is applied at each manhole, so a negative Q can cancel the flow from above
    // but leaves no deficit for the pipes below: 2, then -5, then 3 gives 2, 0 and 3.
    if (total < 0)
      total = 0;
    // The element whose entrance is this node: its row is the outlet node's position.
    int outlet = i - 1;
    // Curve points between two manholes have no row of their own. For nodes 11, -12, 13 the
    // element that enters at position 3 is stored in row 1.
    while (outlet >= 1 && Node(branch, outlet) <= 0)
      --outlet;
    int32_t error = 0;
    if (outlet >= 1)
      attrib_PutDblAttrib(pipes, "Q", total, branch, outlet, &error);
  }
  return total;
}

} // namespace

double sewer_SumDischarge(int32_t branch) { return SumDischarge(branch, 0); }

// ---- The network solve

double sewer_AttribNumber(int def, const char *field, int32_t owner, int row, double fallback) {
  double value = fallback;
  return ReadNumber(def, field, owner, row, &value) ? value : fallback;
}

namespace {

bool ProjectIsMetric() {
  // Without settings the project counts as not metric.
  const ProjectSettings *settings = settings_Get();
  return settings && settings->units.unitSystem == 1;
}

// Accepts the -1 of a failed definition lookup and the 0 of a failed point lookup, so callers can
// pass either result on without testing it first.
bool HasAttribute(int def, int32_t record) {
  return def >= 0 && record > 0 && attrib_RecHasAttribute(def, record);
}

bool ReadNumber(int def, const char *field, int32_t owner, int row, double *value) {
  char name[kAttribNameLen + 1] = {};
  std::snprintf(name, sizeof name, "%s", field);
  int type = 0, width = 0, decimals = 0, start = 0;
  double minimum = 0, maximum = 0;
  if (attrib_GetFieldInfo(def, 0, name, &type, &width, &decimals, &start, &minimum, &maximum))
    return false;
  // The field's declared kind decides how it is read: an integer field goes through an int32_t and
  // is converted, a real one is read straight into the double. This lets callers fetch FLOWTYPE or
  // STYPE and Q with the same function.
  if (attrib_FieldKind(type) == ATTR_INT) {
    int32_t integer = 0;
    if (attrib_GetIntAttrib(def, field, &integer, owner, row))
      return false;
    *value = integer;
    return true;
  }
  return attrib_GetIntAttrib(def, field, value, owner, row) == 0;
}
double Number(int def, const char *field, int32_t owner, int row, double fallback = 0) {
  return sewer_AttribNumber(def, field, owner, row, fallback);
}
std::string Text(int def, const char *field, int32_t owner, int row) {
  char text[128] = {};
  // A failed read gives an empty string, so comparisons such as the type T test come out false for
  // a missing row.
  if (attrib_GetStringAttrib(def, field, text, sizeof text, owner, row))
    return {};
  return text;
}

std::string BranchName(int32_t branch) {
  char name[64] = {};
  if (const RecordBody *body = rec_GetBody(branch))
    dntype_GetNameText(body, name, sizeof name);
  return name;
}

bool PointXy(int32_t number, SewerPoint *p) {
  const double *xyz = dntype_PtXyzPtr(number);
  if (!xyz)
    return false;
  *p = {xyz[0], xyz[1]};
  return true;
}

// True when `point` is among nodes 2..last of a set record.
bool HasUpperNode(int32_t set, int32_t point) {
  // Position 1 is left out on purpose: it is the outlet of the set. Two branches that share an
  // outlet therefore do not count as draining into each other.
  const int n = NodeCount(set);
  for (int i = 2; i <= n; ++i)
    if (Node(set, i) == point)
      return true;
  return false;
}
bool IsPipesBranch(int32_t record) {
  return IsLiveSet(record) && HasAttribute(attrib_FindDefIndex("PIPES"), record);
}

// The set records that a branch drains into: node 1 of the branch among their nodes 2..last
// (the branch's last node another point).
std::vector<int32_t> Receivers(int32_t branch) {
  // Unlike Parent, this collects every live set that holds the outlet among its upper nodes, with
  // or without PIPES, and leaves out branches that close on their own start.
  std::vector<int32_t> out;
  const int n = NodeCount(branch);
  const int32_t first = Node(branch, 1);
  if (n < 2 || std::abs(Node(branch, n)) == first)
    return out;
  for (int32_t r = 1; r <= rec_HighWater(); ++r)
    if (r != branch && IsLiveSet(r) && HasUpperNode(r, first))
      out.push_back(r);
  return out;
}

// True when `upper` drains into `lower`, directly or through other branches.
bool LiesUpstream(int32_t upper, int32_t lower) {
  // Breadth-first search downstream, one round of receivers at a time. The seen list keeps a ring
  // of branches from being walked again, and an empty round ends the search early.
  std::vector<int32_t> seen{upper}, next{upper};
  for (int depth = 0; depth < kBranchDepth && !next.empty(); ++depth) {
    std::vector<int32_t> reached;
    for (int32_t b : next)
      for (int32_t r : Receivers(b)) {
        if (r == lower)
          return true;
        if (std::find(seen.begin(), seen.end(), r) == seen.end()) {
          seen.push_back(r);
          reached.push_back(r);
        }
      }
    next = std::move(reached);
  }
  return false;
}

bool IsIsolated(int32_t branch) {
  const int n = NodeCount(branch);
  if (n < 2)
    return true;
  // A branch is isolated when nothing starts at its upper nodes and its outlet is not an upper
  // node of a PIPES branch. The first test counts sets without PIPES too. Each call scans the
  // whole record table for every upper node, so it is costly on large drawings.
  for (int i = 2; i <= n; ++i) {
    const int32_t point = Node(branch, i);
    if (point <= 0)
      continue;
    for (int32_t r = 1; r <= rec_HighWater(); ++r) {
      if (r == branch || !IsLiveSet(r) || Node(r, 1) != point)
        continue;
      const int m = NodeCount(r);
      if (m >= 2 && std::abs(Node(r, m)) != point)
        return false;
    }
  }
  // Nor does it drain into another branch.
  const int32_t first = Node(branch, 1);
  for (int32_t r = 1; r <= rec_HighWater(); ++r)
    if (r != branch && IsPipesBranch(r) && HasUpperNode(r, first))
      return false;
  return true;
}

// The first PIPES branch in record order that `branch` drains into, or 0.
int32_t Parent(int32_t branch) {
  const int32_t first = Node(branch, 1);
  for (int32_t r = 1; r <= rec_HighWater(); ++r)
    if (r != branch && IsPipesBranch(r) && HasUpperNode(r, first))
      return r;
  return 0;
}

// Branches in solve order: the isolated ones first, then each root followed by the
// branches upstream of it, every branch ahead of those that drain into it.
void OrderBranches(std::vector<int32_t> &order) {
  // Order matters because sewer_SolveElement takes its tailwater from the outlet manhole's WI,
  // which the receiving branch writes when it is solved. A lower branch must therefore come before
  // those that drain into it. The stable partition keeps the selection order inside each group.
  std::stable_partition(order.begin(), order.end(), IsIsolated);
  std::size_t placed = 0;
  while (placed < order.size() && IsIsolated(order[placed]))
    ++placed;
  while (placed < order.size()) {
    const int32_t start = order[placed];
    // A set without PIPES has no place in a network and stays where it is; the walk goes on with
    // the next one.
    if (!IsPipesBranch(start)) {
      ++placed;
      continue;
    }
    int32_t root = start;
    std::vector<int32_t> walked{start};
    // Climbs downstream to the branch with no parent. Meeting a branch already walked means a
    // ring: message 610 names the point at its outlet, and the remaining branches keep the order
    // they have.
    for (int step = 0; step < kBranchDepth; ++step) {
      const int32_t parent = Parent(root);
      if (!parent)
        break;
      if (std::find(walked.begin(), walked.end(), parent) != walked.end()) {
        host_MessageInt(610, Node(root, 1));
        return;
      }
      walked.push_back(parent);
      root = parent;
    }
    // The root may be missing here when it was not selected; then only the branches upstream of it
    // are gathered. The rotation moves the root to the front and keeps the others in sequence: A,
    // B, R becomes R, A, B.
    auto at = std::find(order.begin() + static_cast<std::ptrdiff_t>(placed), order.end(), root);
    if (at != order.end()) {
      std::rotate(order.begin() + static_cast<std::ptrdiff_t>(placed), at, at + 1);
      ++placed;
    }
    // The unplaced branches upstream of the root, in their order...
    auto rest = order.begin() + static_cast<std::ptrdiff_t>(placed);
    // Either the start was itself the root and has just been placed, or it drains into the root
    // and is gathered here, so each pass moves placed forward.
    auto gathered =
        std::stable_partition(rest, order.end(), [&](int32_t b) { return LiesUpstream(b, root); });
    // ... each ahead of every branch upstream of it.
    std::vector<int32_t> pending(rest, gathered);
    std::size_t k = placed;
    while (!pending.empty()) {
      // Picks the first pending branch that does not drain into another pending one. If B drains
      // into A and A into the root, pending B, A gives A first and then B.
      auto next = std::find_if(pending.begin(), pending.end(), [&](int32_t b) {
        return std::none_of(pending.begin(), pending.end(),
                            [&](int32_t other) { return other != b && LiesUpstream(b, other); });
      });
      // In a ring of branches each one lies upstream of another and none qualifies. Taking the
      // first regardless shortens pending by one, so the loop ends.
      if (next == pending.end())
        next = pending.begin();
      order[k++] = *next;
      pending.erase(next);
    }
    placed = k;
  }
}

// Positions of the manholes and curve points of element `row`.
struct ElementNodes {
  // FindElement sets the flags but does not clear them, so each lookup needs a fresh object. The
  // member larger selects the long way round the centre in sewer_ElementGeometry.
  int32_t outlet = 0, entrance = 0;
  bool curved = false, larger = false;
  SewerPoint centre;
};
// The row is the position of the outlet node. For nodes 11, -12, -13, 14 row 1 runs from 11 to 14
// about centre 12, and the second negative node marks the arc over 180 degrees. Rows 2 and 3 start
// on curve points and give false, as does the last position, which has no entrance above it. After
// a false result e may be partly filled.
bool FindElement(int32_t branch, int row, ElementNodes &e) {
  const int n = NodeCount(branch);
  e.outlet = Node(branch, row);
  if (e.outlet <= 0)
    return false;
  int j = row + 1;
  if (j <= n && Node(branch, j) < 0) {
    e.curved = true;
    if (!PointXy(-Node(branch, j), &e.centre))
      return false;
    ++j;
    if (j <= n && Node(branch, j) < 0) {
      e.larger = true;
      ++j;
    }
  }
  if (j > n || Node(branch, j) <= 0)
    return false;
  e.entrance = Node(branch, j);
  return true;
}

// The names pair by position with the results array in sewer_SolveElement; a change in the order
// of one must be made in the other.
constexpr const char *kPipeResults[] = {"HE", "WE", "YE", "VE", "HO", "WO",
                                        "YO", "VO", "YN", "VN", "YC", "VC"};

} // namespace

int sewer_GetPipeSection(int32_t branch, int row, FlowSection &section) {
  const int pipes = attrib_FindDefIndex("PIPES");
  section = FlowSection{};
  // Failure means only that the branch has no PIPES. A missing row or field reads as zero, so
  // callers have to check the shape themselves.
  if (!HasAttribute(pipes, branch))
    return 1;
  section.shape = static_cast<int>(Number(pipes, "STYPE", branch, row));
  for (int k = 0; k < 7; ++k) {
    char field[8];
    std::snprintf(field, sizeof field, "SP%d", k + 1);
    section.sp[k] = Number(pipes, field, branch, row);
  }
  return 0;
}

// Returns 0 when solved, a positive code for a failure that ReportElement can name, and -1 when
// the row is no element, as at a curve point. SolveBranch skips the -1 rows and stops at a
// positive code.
int sewer_SolveElement(int32_t branch, int row) {
  const int pipes = attrib_FindDefIndex("PIPES");
  const int manholes = attrib_FindDefIndex("MANHOLES");
  if (!HasAttribute(pipes, branch))
    return corvex::kSewerNoPipes;
  const double zEntrance = Number(pipes, "ZENTRANCE", branch, row);
  const double zOutlet = Number(pipes, "ZOUTLET", branch, row);
  ElementNodes nodes;
  SewerPoint outletXy, entranceXy;
  if (!FindElement(branch, row, nodes) || !PointXy(nodes.outlet, &outletXy) ||
      !PointXy(nodes.entrance, &entranceXy))
    return -1;
  double L = 0, S = 0;
  if (int code =
          sewer_ElementGeometry(outletXy, entranceXy, zOutlet, zEntrance,
                                nodes.curved ? &nodes.centre : nullptr, nodes.larger, &L, &S))
    return code;
  const int32_t entrance = PointRecord(nodes.entrance);
  const int32_t outlet = PointRecord(nodes.outlet);
  if (!HasAttribute(manholes, entrance))
    return corvex::kSewerNoEntranceManhole;
  const bool metric = ProjectIsMetric();
  double Q = Number(pipes, "Q", branch, row);
  if (!(Q > 0))
    return corvex::kHydNoDischarge;
  // Metric discharges are stored per minute, while the hydraulics work per second.
  if (metric)
    Q /= 60;
  if (!HasAttribute(manholes, outlet))
    return corvex::kSewerNoOutletManhole;
  double clear = 0, outletOffset = 0, entranceOffset = 0;
  if (int code = sewer_ClearLength(L, S, Number(manholes, "SP2", outlet, 1),
                                   Number(manholes, "SP2", entrance, 1), &clear, &outletOffset,
                                   &entranceOffset))
    return code;
  const double zFloor = Number(manholes, "ZFLOOR", entrance, 1);
  // The pipe's invert at its upper end may not lie below the floor of the manhole it enters,
  // because depths in the manhole are measured from that floor.
  if (zFloor > zEntrance)
    return corvex::kSewerFloorAboveInvert;

  SewerElement e;
  e.Q = Q;
  e.L = clear;
  e.S0 = S;
  e.zEntrance = zEntrance;
  e.zOutlet = zOutlet;
  // The tailwater is the level left in the outlet manhole by the element below, or by the
  // receiving branch at row 1. Solving from the outlet up is what makes it current. When it cannot
  // be read, the outlet invert stands in and the arriving velocity is zero.
  e.TW = Number(manholes, "WI", outlet, 1, zOutlet);
  e.VI = Number(manholes, "VI", outlet, 1, 0);
  e.n = Number(pipes, "MN", branch, row);
  e.subE = Number(pipes, "SUBE", branch, row);
  e.subO = Number(pipes, "SUBO", branch, row);
  e.freeE = Number(pipes, "FREEE", branch, row);
  e.freeO = Number(pipes, "FREEO", branch, row);
  sewer_GetPipeSection(branch, row, e.section);
  const int shape = e.section.shape;
  // These are the four codes that DefaultPipeSize stores: 1 for C, 2 for R, 4 for A and 5 for T.
  if (shape != 1 && shape != 2 && shape != 4 && shape != 5)
    return corvex::kHydBadShape;
  if (!(e.n > 0))
    return corvex::kHydBadManning;
  SewerResult r;
  if (int code = hyd_AnalyzeElement(e, r))
    return code;

  AttribRowBuffer buffer;
  int32_t error = 0;
  if (attrib_BeginBuffer(pipes, buffer, branch, 0) == 0) {
    const double results[] = {r.HE, r.WE, r.YE, r.VE, r.HO, r.WO,
                              r.YO, r.VO, r.YN, r.VN, r.YC, r.VC};
    attrib_PutIntBuffer(buffer, "FLOWTYPE", r.type, branch, row);
    attrib_PutStringBuffer(buffer, "FLOWTYPESTR", hyd_FlowTypeLabel(r.type), branch, row);
    for (std::size_t k = 0; k < std::size(results); ++k)
      attrib_PutDblBuffer(buffer, kPipeResults[k], results[k], branch, row);
    // Brings the capacities back to the stored unit, per minute in metric projects, to match the Q
    // field.
    const double scale = metric ? 60 : 1;
    attrib_PutDblBuffer(buffer, "QMAXCR", r.QMAXCR * scale, branch, row);
    attrib_PutDblBuffer(buffer, "QMAXNOR", r.QMAXNOR * scale, branch, row);
    double depths[corvex::kHydSamples] = {};
    // The sampled depths go into YB0, YB1 and so on, where sewer_ComputeHglEgl reads them by
    // position. When sampling fails, the YB fields are not put.
    if (hyd_SampleProfile(e, r, outletOffset, entranceOffset, corvex::kHydSamples, depths) == 0)
      for (int k = 0; k < corvex::kHydSamples; ++k) {
        char field[8];
        std::snprintf(field, sizeof field, "YB%d", k);
        attrib_PutDblBuffer(buffer, field, depths[k], branch, row);
      }
    attrib_PutStringBuffer(buffer, "VALID", "Y", branch, row);
    attrib_EndBuffer(buffer, branch, &error);
  }

  // The entrance manhole.
  const int manholeShape = static_cast<int>(Number(manholes, "STYPE", entrance, 1));
  if (manholeShape != 1 && manholeShape != 2)
    return corvex::kHydBadShape;
  // The step starts from the water at the pipe's entrance end, HE, WE and VE of the result, and
  // uses Q per second. Its WI and VI are stored in the entrance manhole below, where the next row
  // up reads them as its tailwater and arriving velocity.
  ManholeFlow m;
  m.typeT = Text(manholes, "TYPE", entrance, 1) == "T";
  m.submerged = hyd_FlowTypeSubmerged(r.type);
  m.K = Number(manholes, "KFACTOR", entrance, 1);
  m.subE = e.subE;
  m.freeE = e.freeE;
  m.Q = Q;
  m.E = r.HE;
  m.W = r.WE;
  m.V = r.VE;
  m.zFloor = zFloor;
  m.sp1 = Number(manholes, "SP1", entrance, 1);
  ManholeResult water;
  if (int code = sewer_ManholeStep(m, water))
    return code;
  if (attrib_BeginBuffer(manholes, buffer, entrance, 1) == 0) {
    attrib_PutDblBuffer(buffer, "HI", water.HI, entrance, 1);
    attrib_PutDblBuffer(buffer, "WI", water.WI, entrance, 1);
    attrib_PutDblBuffer(buffer, "YI", water.YI, entrance, 1);
    attrib_PutDblBuffer(buffer, "VI", water.VI, entrance, 1);
    attrib_PutStringBuffer(buffer, "VALID", "Y", entrance, 1);
    attrib_EndBuffer(buffer, entrance, &error);
  }
  return 0;
}

namespace {

// Sends the message of an element's failure code.
void ReportElement(int code, int32_t branch, int row, const std::string &name) {
  char text[256];
  const char *what = nullptr;
  // Message 609 is the fallback for codes with no wording of their own; its text carries the
  // number instead.
  int message = 609;
  switch (code) {
  case corvex::kHydNoDischarge:
    message = 603, what = "has no discharge";
    break;
  case corvex::kHydBadShape:
    message = 604, what = "has invalid shape";
    break;
  case corvex::kHydBadManning:
    message = 606, what = "has invalid Manning's N";
    break;
  case corvex::kSewerNoLength:
    message = 607, what = "has no length";
    break;
  case corvex::kSewerNoEntranceManhole:
  case corvex::kSewerNoOutletManhole: {
    // Looked up again because only the code comes back from the solve. The message shows the
    // number of the manhole point that lacks its attribute, not the branch and row.
    ElementNodes nodes;
    FindElement(branch, row, nodes);
    host_MessageInt(605, code == corvex::kSewerNoEntranceManhole ? nodes.entrance : nodes.outlet);
    return;
  }
  case corvex::kSewerFloorAboveInvert:
    host_MessageText(608, name.c_str());
    return;
  default:
    break;
  }
  if (what)
    std::snprintf(text, sizeof text, "Branch '%s' element %d %s", name.c_str(), row, what);
  else
    std::snprintf(text, sizeof text, " ** Computational error(%d) in branch '%s' element %d", code,
                  name.c_str(), row);
  host_MessageText(message, text);
}

// One branch: its discharges, then its elements from the outlet up. The elements solved,
// or -1 on failure.
int SolveBranch(int32_t branch) {
  const int pipes = attrib_FindDefIndex("PIPES");
  const int manholes = attrib_FindDefIndex("MANHOLES");
  const std::string name = BranchName(branch);
  if (!HasAttribute(pipes, branch))
    host_MessageText(602, name.c_str());
  const SubsystemSettings *groups = settings_Groups();
  const int method = groups ? groups->pipe.dischargeMethod : 0;
  // Discharges must be in the pipe rows before the elements are solved, because sewer_SolveElement
  // reads Q from them. Method 1 sums the manholes' own flows, method 2 uses rainfall and drainage
  // areas, and any other value keeps the stored Q.
  if (method == 1)
    sewer_SumDischarge(branch);
  else if (method == 2) {
    double area = 0, ca = 0, tc = 0;
    sewer_RationalMethod(branch, &area, &ca, &tc);
  }
  int solved = 0;
  const int n = NodeCount(branch);
  // Stops before the last node, which can only be an entrance. Curve positions come back as -1 and
  // are not counted.
  for (int i = 1; i < n; ++i) {
    const int code = sewer_SolveElement(branch, i);
    if (code < 0)
      continue;
    if (code > 0) {
      ReportElement(code, branch, i, name);
      return -1;
    }
    ++solved;
  }
  // Node 1 is the entrance of no element here, so no solve step marks its manhole; it is marked
  // valid once the whole branch has succeeded.
  const int32_t outlet = PointRecord(Node(branch, 1));
  int32_t error = 0;
  if (HasAttribute(manholes, outlet))
    attrib_PutStringAttrib(manholes, "VALID", "Y", outlet, 1, &error);
  return solved;
}

} // namespace

int sewer_PipeSolve(int count) {
  const bool metric = ProjectIsMetric();
  // Unit constants and the Manning factor, 1.0 metric and 1.49 otherwise, have to be set before
  // any element is analyzed.
  hyd_SetUnitConstants(metric);
  if (SubsystemSettings *groups = settings_Groups()) {
    groups->pipe.profileStep = 0.001;
    groups->pipe.manningK = metric ? 1.0 : 1.49;
  }
  const int pipes = attrib_FindDefIndex("PIPES");
  const int manholes = attrib_FindDefIndex("MANHOLES");
  if (pipes < 0 || manholes < 0) {
    host_MessageInt(pipes < 0 ? 600 : 601, 0);
    return 1;
  }
  std::vector<int32_t> order;
  // Collects at most count selected sets in record order. One selected set without PIPES ends the
  // command before anything is solved.
  for (int32_t r = 1; r <= rec_HighWater() && static_cast<int>(order.size()) < count; ++r) {
    if (!(rec_GetFlags(r) & corvex::flag::kSelect1) || !IsLiveSet(r))
      continue;
    if (!HasAttribute(pipes, r)) {
      host_MessageText(602, BranchName(r).c_str());
      return 1;
    }
    order.push_back(r);
  }
  host_ShowText("Analyzing pipes ...");
  OrderBranches(order);
  int elements = 0;
  for (int32_t branch : order) {
    // The first failing branch ends the run. Branches solved before it keep the results already
    // written to their rows.
    const int solved = SolveBranch(branch);
    if (solved < 0)
      return 1;
    elements += solved;
  }
  const int branches = static_cast<int>(order.size());
  char text[128];
  // A branch has one manhole more than it has elements, hence elements plus branches: two branches
  // with 3 and 2 pipes report 7 nodes. A junction that belongs to both is counted in each.
  std::snprintf(text, sizeof text, "Solved %d branch%s, %d pipe%s, and %d nodes.", branches,
                branches > 1 ? "es" : "", elements, elements > 1 ? "s" : "", elements + branches);
  host_ShowText(text);
  return 0;
}

// ---- Element wrappers and the rational method

namespace {

// The clear length of an element between its manholes (both with MANHOLES); 0 when none.
double ClearLength(int32_t branch, int row) {
  const int pipes = attrib_FindDefIndex("PIPES");
  const int manholes = attrib_FindDefIndex("MANHOLES");
  ElementNodes nodes;
  SewerPoint outletXy, entranceXy;
  if (!HasAttribute(pipes, branch) || !FindElement(branch, row, nodes) ||
      !PointXy(nodes.outlet, &outletXy) || !PointXy(nodes.entrance, &entranceXy))
    return 0;
  const int32_t outlet = PointRecord(nodes.outlet);
  const int32_t entrance = PointRecord(nodes.entrance);
  if (!HasAttribute(manholes, outlet) || !HasAttribute(manholes, entrance))
    return 0;
  // An error from either geometry step gives 0, which sewer_PipeTravelTime takes as no travel
  // time.
  double L = 0, S = 0, clear = 0, outletOffset = 0, entranceOffset = 0;
  if (sewer_ElementGeometry(outletXy, entranceXy, Number(pipes, "ZOUTLET", branch, row),
                            Number(pipes, "ZENTRANCE", branch, row),
                            nodes.curved ? &nodes.centre : nullptr, nodes.larger, &L, &S) ||
      sewer_ClearLength(L, S, Number(manholes, "SP2", outlet, 1),
                        Number(manholes, "SP2", entrance, 1), &clear, &outletOffset,
                        &entranceOffset))
    return 0;
  return clear;
}

// The row of the element whose entrance is node i: the manhole node below it.
int EntranceRow(int32_t branch, int i) {
  // Gives 0 when no manhole lies below node i, so callers test for a row of at least 1 before
  // writing.
  int outlet = i - 1;
  while (outlet >= 1 && Node(branch, outlet) <= 0)
    --outlet;
  return outlet;
}

// Totals of everything upstream of a point: area and ca are added up, while tc is the largest time
// met and not a sum.
struct RationalSums {
  double area = 0, ca = 0, tc = 0;
};

// Follows the same path as SumDischarge, but recomputes Q at each manhole from the accumulated ca
// instead of adding discharges. Two manholes of area 2 and CFACTOR 0.5 give ca 1 at the upper one
// and 2 at the lower, each multiplied by the intensity found for its own tc.
RationalSums Rational(int32_t branch, int depth) {
  RationalSums sums;
  const int pipes = attrib_FindDefIndex("PIPES");
  const int manholes = attrib_FindDefIndex("MANHOLES");
  const int n = NodeCount(branch);
  if (n < 2 || depth > kBranchDepth || !HasAttribute(pipes, branch))
    return sums;
  const SubsystemSettings *groups = settings_Groups();
  const bool metric = ProjectIsMetric();
  for (int i = n; i >= 2; --i) {
    const int32_t point = Node(branch, i);
    if (point <= 0)
      continue;
    for (int32_t tributary : BranchesStartingAt(point)) {
      if (tributary == branch)
        continue;
      const RationalSums t = Rational(tributary, depth + 1);
      sums.area += t.area;
      sums.ca += t.ca;
      sums.tc = std::max(sums.tc, t.tc);
    }
    const int32_t manhole = PointRecord(point);
    const int row = EntranceRow(branch, i);
    double Q = 0;
    if (HasAttribute(manholes, manhole)) {
      const double area = Number(manholes, "DAREA", manhole, 1);
      const double tcBasin = Number(manholes, "TCBASIN", manhole, 1);
      sums.area += area;
      sums.ca += area * Number(manholes, "CFACTOR", manhole, 1);
      sums.tc = std::max(sums.tc, tcBasin);
      double intensity = 0;
      int lines = 0;
      // An unreadable rainfall table, or missing settings, counts as no rain, and the discharge at
      // this manhole becomes zero.
      if (!groups || hydro_ReadRainfallTable(groups->drainage.rainfallTable, 0, sums.tc,
                                             groups->pipe.returnPeriod, &intensity, &lines))
        intensity = 0;
      Q = sewer_RationalDischarge(sums.ca, intensity, metric);
      double vave = 0;
      const double travel = row >= 1 ? sewer_PipeTravelTime(branch, row, &vave) : 0;
      AttribRowBuffer buffer;
      int32_t error = 0;
      if (attrib_BeginBuffer(manholes, buffer, manhole, 1) == 0) {
        attrib_PutDblBuffer(buffer, "RINTENSITY", intensity, manhole, 1);
        attrib_PutDblBuffer(buffer, "CAVE", sums.area > 0 ? sums.ca / sums.area : 0, manhole, 1);
        attrib_PutDblBuffer(buffer, "TAREA", sums.area, manhole, 1);
        attrib_PutDblBuffer(buffer, "TCMAX", std::max(sums.tc, tcBasin + travel), manhole, 1);
        attrib_EndBuffer(buffer, manhole, &error);
      }
    }
    int32_t error = 0;
    if (row >= 1)
      attrib_PutDblAttrib(pipes, "Q", Q, branch, row, &error);
  }
  return sums;
}

} // namespace

void sewer_RationalMethod(int32_t branch, double *area, double *sumCA, double *tc) {
  const RationalSums sums = Rational(branch, 0);
  *area = sums.area;
  *sumCA = sums.ca;
  *tc = sums.tc;
}

double sewer_PipeTravelTime(int32_t branch, int row, double *vave) {
  *vave = Number(attrib_FindDefIndex("PIPES"), "VAVE", branch, row);
  // VAVE is per second and the result is in minutes: a clear length of 300 at a velocity of 5
  // takes 60 seconds, so 1 is returned. No length or no velocity gives 0 instead of a division by
  // zero.
  const double length = ClearLength(branch, row);
  return length > 0 && *vave > 0 ? length / *vave / 60 : 0;
}

double sewer_PipeTc(int32_t branch, int row, double *vave) {
  *vave = 0;
  return sewer_PipeTravelTime(branch, row, vave);
}

int sewer_FlowSection(double depth, const FlowSection &section, double values[4]) {
  // The four values come out in the order area A, P, R, T, which sewer_PipeProp relies on when it
  // unpacks them.
  return hyd_SectionProps(depth, section, &values[0], &values[1], &values[2], &values[3]);
}

int sewer_PipeProp(int32_t branch, int row, double depth, double *A, double *P, double *R,
                   double *T) {
  *A = *P = *R = *T = 0;
  FlowSection section;
  if (sewer_GetPipeSection(branch, row, section))
    return 1;
  double values[4] = {};
  const int code = sewer_FlowSection(depth, section, values);
  *A = values[0];
  *P = values[1];
  *R = values[2];
  *T = values[3];
  return code ? 1 : 0;
}

int sewer_ComputeHglEgl(int32_t branch, int row, int position, double distance, double slope,
                        double base, double *hgl, double *egl, double *velocity) {
  *hgl = *egl = *velocity = 0;
  const int pipes = attrib_FindDefIndex("PIPES");
  FlowSection section;
  // The position is checked before it goes into a field name. The element should have been solved
  // already, since depth, flow type, HO and HE are read from its stored results.
  if (position < 0 || position > 40 || attrib_FindDefIndex("MANHOLES") < 0 ||
      sewer_GetPipeSection(branch, row, section))
    return 1;
  hyd_EnsureUnitConstants();
  double Q = Number(pipes, "Q", branch, row);
  if (ProjectIsMetric())
    Q /= 60;
  char field[8];
  std::snprintf(field, sizeof field, "YB%d", position);
  return sewer_HglEgl(section, Q, Number(pipes, field, branch, row),
                      static_cast<int>(Number(pipes, "FLOWTYPE", branch, row)), position, distance,
                      slope, base, Number(pipes, "HO", branch, row),
                      Number(pipes, "HE", branch, row), hgl, egl, velocity);
}

// ---- Branch design

namespace {

// Holds borrowed pointers for the length of one sewer_DesignBranch call; s points into the shared
// settings and is not a copy.
struct DesignContext {
  int pipes = -1, manholes = -1;
  const char *pipeTable = nullptr, *nodeTable = nullptr;
  const SewerSettings *s = nullptr;
};

// The cast matters because std::toupper is undefined for negative char values. An empty text gives
// '\0', which Rise treats as no shape.
char Letter(const char *text) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
}

// The values of a size "%c/%s" key; false when absent.
bool SizeValues(const char *table, char letter, const char *size, int max, double *values) {
  // Builds the table key, so letter C and size "24" look up "C/24". Values missing from the line
  // leave the array as it was, which is why callers start with zeros.
  char key[64];
  std::snprintf(key, sizeof key, "%c/%s", letter, size);
  int count = 0;
  return sewer_ReadSizeTable(table, key, max, values, &count) == 1;
}

// The rise of a pipe entry: the diameter of a circular one, the second value of the others.
double Rise(const char *table, char letter, const char *size) {
  double v[7] = {};
  if (!letter || !SizeValues(table, letter, size, 7, v))
    return 0;
  // Zero covers both an unknown shape and a size missing from the table.
  if (letter == 'C')
    return v[0];
  return letter == 'A' || letter == 'R' || letter == 'T' ? v[1] : 0;
}

// The rise of the pipe at a point: of the element whose outlet (node 1) or entrance is it
// in the first branch that holds the point, else of the default pipe.
double RiseAt(const DesignContext &c, int32_t point) {
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    if (!IsPipesBranch(r))
      continue;
    const int n = NodeCount(r);
    for (int j = 1; j <= n; ++j) {
      if (Node(r, j) != point)
        continue;
      // The outlet of the branch belongs to row 1; any other node is looked up as the entrance of
      // the element below it. The first branch found decides, even when its size gives no rise.
      const int row = j == 1 ? 1 : EntranceRow(r, j);
      const std::string shape = Text(c.pipes, "SHAPE", r, row);
      const std::string size = Text(c.pipes, "SIZE", r, row);
      return Rise(c.pipeTable, shape.empty() ? '\0' : Letter(shape.c_str()), size.c_str());
    }
  }
  return Rise(c.pipeTable, Letter(c.s->pipeShape), c.s->pipeSize);
}

void DefaultPipeSize(const DesignContext &c, AttribRowBuffer &b, int32_t branch, int row) {
  const char letter = Letter(c.s->pipeShape);
  double v[7] = {};
  // When the size is not in the table, the row keeps its present shape, size and validity.
  if (!SizeValues(c.pipeTable, letter, c.s->pipeSize, 7, v))
    return;
  // A circular entry is described by its diameter, so it is copied to the second value: a diameter
  // of 2 stores SP1 and SP2 both as 2, the height being in the same place as for the other shapes.
  if (letter == 'C')
    v[1] = v[0];
  attrib_PutStringBuffer(b, "SHAPE", c.s->pipeShape, branch, row);
  attrib_PutStringBuffer(b, "SIZE", c.s->pipeSize, branch, row);
  attrib_PutIntBuffer(b, "STYPE",
                      letter == 'A'   ? 4
                      : letter == 'C' ? 1
                      : letter == 'T' ? 5
                                      : 2,
                      branch, row);
  for (int k = 0; k < 7; ++k) {
    char field[8];
    std::snprintf(field, sizeof field, "SP%d", k + 1);
    attrib_PutDblBuffer(b, field, v[k], branch, row);
  }
  // The new size makes stored results out of date; sewer_SolveElement sets the mark back to "Y".
  attrib_PutStringBuffer(b, "VALID", "N", branch, row);
}

// The default manhole size into an open buffer; false when the key is absent.
bool PutManholeSize(const DesignContext &c, AttribRowBuffer &b, int32_t manhole) {
  const char letter = Letter(c.s->manholeShape);
  double v[2] = {};
  if (!SizeValues(c.nodeTable, letter, c.s->manholeSize, 2, v))
    return false;
  // A circular manhole uses its diameter for both SP1, the flow width in the manhole step, and
  // SP2, the size taken off the pipe's length.
  if (letter == 'C') {
    attrib_PutIntBuffer(b, "STYPE", 1, manhole, 1);
    attrib_PutDblBuffer(b, "SP1", v[0], manhole, 1);
    attrib_PutDblBuffer(b, "SP2", v[0], manhole, 1);
  } else if (letter == 'R') {
    attrib_PutIntBuffer(b, "STYPE", 2, manhole, 1);
    attrib_PutDblBuffer(b, "SP1", v[0], manhole, 1);
    attrib_PutDblBuffer(b, "SP2", v[1], manhole, 1);
  }
  return true;
}

// The manhole at a designed node, its row written once: the default size, or a new row
// where it has none; `floor` (when given) its floor.
void DesignManhole(const DesignContext &c, int32_t manhole, double rise, double Zp, bool cover,
                   const double *floor) {
  AttribRowBuffer b;
  int32_t error = 0;
  if (HasAttribute(c.manholes, manhole)) {
    if (attrib_BeginBuffer(c.manholes, b, manhole, 1))
      return;
    // With neither a size from the table nor a floor to set there is nothing to write, and the row
    // is left alone. With a floor alone, only ZFLOOR changes.
    if (PutManholeSize(c, b, manhole)) {
      attrib_PutStringBuffer(b, "SHAPE", c.s->manholeShape, manhole, 1);
      attrib_PutStringBuffer(b, "SIZE", c.s->manholeSize, manhole, 1);
      attrib_PutStringBuffer(b, "VALID", "N", manhole, 1);
    } else if (!floor) {
      return;
    }
  } else {
    if (!attrib_AllocRowBuffer(c.manholes, b, 1))
      return;
    // In cover mode the floor is measured down from the surface point: with Zp 100, rise 2, sump
    // 0.5, drop 0.1 and cover 3 it is 94.4.
    const double newFloor =
        cover ? Zp - (rise + c.s->sumpDepth + c.s->manholeDrop + c.s->minCover) : 0;
    attrib_PutStringBuffer(b, "TYPE", "M", manhole, 1);
    attrib_PutStringBuffer(b, "STATUS", "P", manhole, 1);
    attrib_PutDblBuffer(b, "ZINLET", Zp, manhole, 1);
    attrib_PutDblBuffer(b, "ZFLOOR", newFloor, manhole, 1);
    attrib_PutDblBuffer(b, "WI", newFloor, manhole, 1);
    attrib_PutDblBuffer(b, "HI", newFloor, manhole, 1);
    attrib_PutStringBuffer(b, "SHAPE", c.s->manholeShape, manhole, 1);
    attrib_PutStringBuffer(b, "SIZE", c.s->manholeSize, manhole, 1);
    attrib_PutStringBuffer(b, "VALID", "N", manhole, 1);
    attrib_PutDblBuffer(b, "KFACTOR", 0, manhole, 1);
    PutManholeSize(c, b, manhole);
  }
  // Put after the defaults because a new row has just been given a ZFLOOR of its own, and the
  // designed floor has to replace it.
  if (floor)
    attrib_PutDblBuffer(b, "ZFLOOR", *floor, manhole, 1);
  attrib_EndBuffer(b, manhole, &error);
}

// Passing 0 for both elevations makes the drop zero, so L is the plan length, straight or along
// the arc. The design slope is applied to this length.
double HorizontalLength(int32_t branch, int row) {
  ElementNodes nodes;
  SewerPoint outletXy, entranceXy;
  double L = 0, S = 0;
  if (!FindElement(branch, row, nodes) || !PointXy(nodes.outlet, &outletXy) ||
      !PointXy(nodes.entrance, &entranceXy) ||
      sewer_ElementGeometry(outletXy, entranceXy, 0, 0, nodes.curved ? &nodes.centre : nullptr,
                            nodes.larger, &L, &S))
    return 0;
  return L;
}

} // namespace

// Designs from node k upward. Mode 'G' carries a grade up from the invert stored at row k, 'C'
// hangs the pipes below the surface points, and any other mode leaves the inverts of this branch's
// own rows alone. Returns 1 when definitions or settings are missing; a branch whose rows cannot
// be opened returns 0 unchanged.
int sewer_DesignBranch(int32_t branch, int k, int mode, int tributaries) {
  DesignContext c;
  c.pipes = attrib_FindDefIndex("PIPES");
  c.manholes = attrib_FindDefIndex("MANHOLES");
  SubsystemSettings *groups = settings_Groups();
  if (c.pipes < 0 || c.manholes < 0 || !groups)
    return 1;
  const bool metric = ProjectIsMetric();
  c.pipeTable = metric ? "dnpipe_m.siz" : "dnpipe.siz";
  c.nodeTable = metric ? "dnnode_m.siz" : "dnnode.siz";
  c.s = &groups->pipe;
  const SewerSettings &s = *c.s;
  const bool cover = mode == 'C';
  const double r = cover ? Rise(c.pipeTable, Letter(s.pipeShape), s.pipeSize) : 0;
  const int n = NodeCount(branch);
  if (k < 1)
    k = 1;
  double z = Number(c.pipes, "ZOUTLET", branch, k);
  // The branch's rows are written once, at the end.
  AttribRowBuffer rows;
  if (attrib_BeginBuffer(c.pipes, rows, branch, 0))
    return 0;
  int32_t error = 0;
  for (int i = k; i <= n; ++i) {
    const int32_t point = Node(branch, i);
    if (point <= 0)
      continue;
    const int32_t manhole = PointRecord(point);
    const double *xyz = dntype_PtXyzPtr(point);
    if (!manhole || !xyz)
      continue;
    const double Zp = xyz[2];
    ElementNodes nodes;
    // False at the upper end of the branch, where a manhole is designed but no pipe starts.
    const bool element = FindElement(branch, i, nodes);
    double floor = 0;
    bool floorSet = false;
    if (mode == 'G') {
      // On arrival z is the invert of the pipe coming up from below, and the floor lies a sump
      // depth under it. When the design starts partway up, node k belongs to a pipe that is not
      // being redesigned, so its floor is kept.
      if (i == 1 || i > k)
        floor = z - s.sumpDepth, floorSet = true;
      if (element) {
        // From an invert of 100, a slope of 0.01 over 200 gives ZENTRANCE 102. At the next manhole
        // the floor is 101.5 with a sump of 0.5, and a drop of 0.1 makes its ZOUTLET 102.1. Node k
        // takes no drop because its stored outlet invert is the starting grade.
        if (i > k) {
          z += s.manholeDrop;
          attrib_PutDblBuffer(rows, "ZOUTLET", z, branch, i);
        }
        z += s.designSlope * HorizontalLength(branch, i);
        attrib_PutDblBuffer(rows, "ZENTRANCE", z, branch, i);
      }
    } else if (cover) {
      // The pipe at node k may have a size of its own, so its rise is looked up; above it the
      // pipes get the default size, whose rise is r.
      const double rise = i == k ? RiseAt(c, point) : r;
      if (i > k) {
        // The arriving pipe ends one manhole drop below the one that leaves. With Zp 100, cover 3,
        // rise 2 and drop 0.1, ZENTRANCE is 94.9 and ZOUTLET 95; a sump of 0.5 puts the floor at
        // 94.4.
        z = Zp - s.minCover - r - s.manholeDrop;
        const int row = EntranceRow(branch, i);
        if (row >= 1)
          attrib_PutDblBuffer(rows, "ZENTRANCE", z, branch, row);
      }
      floor = Zp - s.minCover - rise - s.manholeDrop - s.sumpDepth, floorSet = true;
      z = Zp - s.minCover - rise;
      if (element)
        attrib_PutDblBuffer(rows, "ZOUTLET", z, branch, i);
    }
    // A new manhole takes the rise of the pipe at it: above node k the element below it has
    // just been given the default size (held back in the branch's buffer).
    const bool fresh = cover && !HasAttribute(c.manholes, manhole);
    const double rise = !fresh ? 0 : i > k && r > 0 ? r : RiseAt(c, point);
    DesignManhole(c, manhole, rise, Zp, cover, floorSet ? &floor : nullptr);
    if (tributaries && i > 1)
      for (int32_t t : BranchesStartingAt(point))
        if (t != branch && IsPipesBranch(t))
          attrib_PutDblAttrib(c.pipes, "ZOUTLET", z, t, 1, &error);
    if (element)
      DefaultPipeSize(c, rows, branch, i);
  }
  // Stores the inverts and sizes collected for the whole branch. Until this point, lookups such as
  // RiseAt still read the branch's old rows.
  attrib_EndBuffer(rows, branch, &error);
  return 0;
}
