// Storm sewer networks: size tables.
#include "terrain/sewer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>
#include <strings.h>
#include <vector>

#include "core/records/attrib.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/records/sets.h"
#include "core/runtime/path.h"
#include "terrain/hyd.h"

namespace {

constexpr std::size_t kTableLine = 127;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

const char *SkipBlanks(const char *p) {
  while (IsBlank(*p))
    ++p;
  return p;
}

// Parses one number at p (a plus sign allowed ahead); the end of it, or null.
template <class T> const char *ParseNumber(const char *p, T &value) {
  p = SkipBlanks(p);
  const char *start = *p == '+' && p[1] != '-' ? p + 1 : p;
  const char *end = start + std::strlen(start);
  auto [next, error] = std::from_chars(start, end, value);
  return error == std::errc() ? next : nullptr;
}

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
  line.resize(std::strcspn(line.c_str(), "\r\n"));
  return true;
}

bool sewer_IsSkippedLine(const std::string &line) {
  return line.empty() || line[0] == '#' || *SkipBlanks(line.c_str()) == '\0';
}

int sewer_ReadNumbers(const char *text, double *values, int max) {
  return ReadList(text, values, max);
}

int sewer_ReadIntegers(const char *text, int *values, int max) {
  return ReadList(text, values, max);
}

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
    const char *first = std::strchr(text, '/');
    const char *second = first ? std::strchr(first + 1, '/') : nullptr;
    const char *end = second ? second : text + std::strcspn(text, " \t");
    const std::size_t length = static_cast<std::size_t>(end - text);
    if (length != std::strlen(key) || strncasecmp(text, key, length) != 0)
      continue;
    double read[10] = {};
    int n = sewer_ReadNumbers(*end ? end + 1 : end, read, 10);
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
  const double F = zEntrance - zOutlet;
  double horizontal = 0;
  if (centre) {
    const double R = std::hypot(entrance.x - centre->x, entrance.y - centre->y);
    const double a1 = std::atan2(outlet.x - centre->x, outlet.y - centre->y);
    const double a2 = std::atan2(entrance.x - centre->x, entrance.y - centre->y);
    double delta = std::abs(std::remainder((a2 - a1) * 180 / std::numbers::pi, 360.0));
    if (larger)
      delta = 360 - delta;
    horizontal = delta <= 0.0001 ? 0 : R * delta * std::numbers::pi / 180;
    *L = horizontal;
  } else {
    horizontal = std::hypot(entrance.x - outlet.x, entrance.y - outlet.y);
    *L = std::sqrt(horizontal * horizontal + F * F);
  }
  // Manholes at one plan position have no slope to speak of.
  if (!(horizontal > 0))
    return corvex::kSewerNoLength;
  if (std::abs(F) >= 0.0001) {
    const double ratio = *L * *L / (F * F) - 1;
    if (!(ratio > 0))
      return corvex::kSewerNoLength;
    *S = std::copysign(1.0, F) / std::sqrt(ratio);
  }
  return 0;
}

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

struct ManholeContext {
  double *x;
  const ManholeFlow *m;
  double K, g2;
};
double ManholeVelocity(const ManholeFlow &m, double y) { return m.Q / (y * m.sp1); }
int SubmergedManhole(void *context, double *f) {
  auto &c = *static_cast<ManholeContext *>(context);
  const ManholeFlow &m = *c.m;
  const double y = *c.x < 0 ? 0.001 : *c.x;
  const double vm = ManholeVelocity(m, y);
  *f = y + (1 + c.K + m.subE) * vm * vm / c.g2 - (m.E - m.zFloor) -
       (c.K + m.subE) * m.V * m.V / c.g2;
  return 0;
}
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

int sewer_ManholeStep(const ManholeFlow &m, ManholeResult &out) {
  out = ManholeResult{};
  const double g2 = 2 * hyd_Gravity();
  const double K = std::max(0.0, m.K);
  if (m.typeT) {
    const double G = K * m.V * m.V / g2;
    out.HI = G > 0 ? m.E + G : m.E;
    out.WI = G > 0 ? m.W + G : m.W;
    out.YI = m.W - m.zFloor;
    out.VI = m.V;
    return 0;
  }
  double y = m.submerged ? m.E - m.zFloor : m.W - m.zFloor;
  ManholeContext context{&y, &m, K, g2};
  if (hyd_Secant(&y, m.submerged ? SubmergedManhole : FreeManhole, &context))
    return m.submerged ? corvex::kSewerNoSubmergedManhole : corvex::kSewerNoFreeManhole;
  if (y < 0)
    y = 0.001;
  const double vm = ManholeVelocity(m, y);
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
  if (position < 0 || position > 40)
    return 1;
  hyd_EnsureUnitConstants();
  double D = 0, A = 0, P = 0, R = 0, T = 0;
  if (hyd_FullHeight(section, &D))
    return 1;
  const bool full = flowType < 4 || flowType == 38 || depth > D;
  if (hyd_SectionProps(full ? D : depth, section, &A, &P, &R, &T))
    return 1;
  *velocity = Q / A;
  *hgl = base + slope * distance + depth;
  *egl = flowType >= 1 && flowType <= 3 ? HO + (HE - HO) * position / 39
                                        : *hgl + *velocity * *velocity / (2 * hyd_Gravity());
  return 0;
}

double sewer_RationalDischarge(double sumCA, double intensity, bool metric) {
  const double Q = sumCA * intensity;
  return metric ? Q / 6 : Q;
}

// ---- Branches

namespace {

// A set record's node i (1-based): a point number, negative for a curve point.
int32_t Node(int32_t set, int i) {
  auto *body = static_cast<SetBody *>(rec_GetBody(set));
  return body && i >= 1 && i <= body->h.count ? dntype_SetElemValue(body->Elements()[i - 1]) : 0;
}
int NodeCount(int32_t record) {
  RecordBody *body = rec_GetBody(record);
  return body && body->Type() == corvex::SET ? body->h.count : 0;
}
bool IsLiveSet(int32_t record) {
  return NodeCount(record) > 0 && !(rec_GetFlags(record) & corvex::flag::kDeleted);
}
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
    int n = NodeCount(r);
    if (n >= 2 && Node(r, 1) == point && std::abs(Node(r, n)) != point)
      out.push_back(r);
  }
  return out;
}

// Branches nest no deeper than the root walk of the solve goes; a circular network stops
// there instead of recursing for ever.
constexpr int kBranchDepth = 301;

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
        attrib_GetIntAttrib(manholes, "Q", &q, manhole, 1) == 0)
      total += q;
    if (total < 0)
      total = 0;
    // The element whose entrance is this node: its row is the outlet node's position.
    int outlet = i - 1;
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
