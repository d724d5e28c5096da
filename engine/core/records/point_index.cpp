// Points by position: an index of the point records by x and y, kept with the record table.
//
// The index is built on the first lookup and then kept: whatever may give a record a point
// at a new position notes the record (rec_PointPlaced), and the next lookup enters the
// noted records at their positions of that moment. Entries are never taken out; a lookup
// checks each candidate against the table as it is, so an entry left behind by a move, a
// deletion or a renumbering is passed over. Lookups answer as the scan over the point
// numbers from 1 upward does.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <vector>

#include "core/records/points.h"
#include "core/records/rec.h"

using namespace corvex;

namespace {

constexpr double kTol = 0.0001;
constexpr double kCell = 1.0;    // side of a grid cell
constexpr double kRange = 1e12;  // |x| and |y| beyond this are kept in a plain list
constexpr std::size_t kMinHeads = 1024;
constexpr std::size_t kMinNoted = 4096;

} // namespace

struct PointPositions {
  struct Entry {
    int32_t record;
    int32_t next; // next entry of the chain, -1 at its end
  };
  std::vector<Entry> entries;
  std::vector<int32_t> heads; // chain of each hash slot (a power of two of them), -1 empty
  std::vector<int32_t> far;   // records placed beyond the grid's range
  std::vector<int32_t> noted; // records to enter before the next lookup
  std::size_t built = 0;      // entries when the index was last built
};

void PointPositionsDeleter::operator()(PointPositions *index) const { delete index; }

namespace {

int64_t CellOf(double v) { return static_cast<int64_t>(std::floor(v / kCell)); }

std::size_t Slot(const PointPositions &ix, int64_t cx, int64_t cy) {
  uint64_t h = static_cast<uint64_t>(cx) * 0x9E3779B97F4A7C15ull ^
               (static_cast<uint64_t>(cy) + 0x632BE59BD9B4E019ull) * 0xD6E8FEB86659FD93ull;
  h ^= h >> 29;
  return static_cast<std::size_t>(h) & (ix.heads.size() - 1);
}

const PointBody *PointRecord(const RecordTable &t, int32_t r) {
  if (r < 1 || r > t.highWater || static_cast<std::size_t>(r) >= t.bodies.size())
    return nullptr;
  const RecordBody *b = t.bodies[static_cast<std::size_t>(r)].get();
  return b && b->Type() == POINT ? static_cast<const PointBody *>(b) : nullptr;
}

// Enters record r under its present position (std::bad_alloc when memory runs out).
void Enter(PointPositions &ix, const RecordTable &t, int32_t r) {
  const PointBody *p = PointRecord(t, r);
  if (!p || std::isnan(p->x) || std::isnan(p->y))
    return; // such a point matches no position
  if (!(std::fabs(p->x) <= kRange && std::fabs(p->y) <= kRange)) {
    ix.far.push_back(r);
    return;
  }
  int32_t &head = ix.heads[Slot(ix, CellOf(p->x), CellOf(p->y))];
  ix.entries.push_back({r, head});
  head = static_cast<int32_t>(ix.entries.size() - 1);
}

// Chains stay short while there are at most as many entries as slots.
void Build(PointPositions &ix, const RecordTable &t, std::size_t minSlots = kMinHeads) {
  ix.entries.clear();
  ix.far.clear();
  ix.noted.clear();
  const int32_t high = std::min<int32_t>(t.highWater, static_cast<int32_t>(t.bodies.size()) - 1);
  std::size_t points = 0; // by the flag words: only the index's size depends on it
  for (int32_t r = 1; r <= high; ++r)
    if ((t.flags[static_cast<std::size_t>(r)] & flag::kTypeMask) == POINT)
      ++points;
  std::size_t slots = minSlots;
  while (slots < 2 * points)
    slots *= 2;
  ix.entries.reserve(points + std::max(points / 4, kMinNoted)); // room for noted points
  ix.heads.assign(slots, -1);
  constexpr int32_t kAhead = 16; // bodies lie anywhere in memory: fetch them ahead of use
  for (int32_t r = 1; r <= high; ++r) {
    if (r + kAhead <= high)
      __builtin_prefetch(t.bodies[static_cast<std::size_t>(r + kAhead)].get());
    if (ix.entries.size() >= ix.heads.size()) // more points than the flag words said
      return Build(ix, t, 2 * ix.heads.size());
    Enter(ix, t, r);
  }
  ix.built = ix.entries.size();
}

// The index of the current table, brought up to date; none when memory runs out.
PointPositions *Current(RecordTable &t) {
  try {
    if (!t.positions) {
      t.positions.reset(new PointPositions);
      Build(*t.positions, t);
      return t.positions.get();
    }
    PointPositions &ix = *t.positions;
    // Rebuilt when the noted records would fill the slots or entries left behind abound.
    if (ix.entries.size() + ix.noted.size() > ix.heads.size() ||
        ix.entries.size() > 2 * ix.built + kMinNoted) {
      Build(ix, t);
      return &ix;
    }
    for (int32_t r : ix.noted)
      Enter(ix, t, r);
    ix.noted.clear();
    return &ix;
  } catch (const std::bad_alloc &) {
    t.positions.reset();
    return nullptr;
  }
}

bool Near(double a, double b) { return std::fabs(a - b) <= kTol; }

// The number record r answers by under the scan's rules, or 0.
int32_t Candidate(const RecordTable &t, int32_t r, double x, double y) {
  const PointBody *p = PointRecord(t, r);
  if (!p || !Near(p->x, x) || !Near(p->y, y))
    return 0;
  const int32_t n = static_cast<int32_t>(p->number) & kPointNumberMask;
  if (n < 1 || (n & kAlphaBit) || n > t.maxPt ||
      static_cast<std::size_t>(n) >= t.pointIndex.size() ||
      t.pointIndex[static_cast<std::size_t>(n)] != r || !dntype_PtExists(n))
    return 0;
  return n;
}

int32_t Scan(const RecordTable &t, double x, double y) {
  for (int32_t n = 1; n <= t.maxPt && static_cast<std::size_t>(n) < t.pointIndex.size(); ++n) {
    if (!dntype_PtExists(n))
      continue;
    const PointBody *p = PointRecord(t, t.pointIndex[static_cast<std::size_t>(n)]);
    if (p && Near(p->x, x) && Near(p->y, y))
      return n;
  }
  return 0;
}

} // namespace

void rec_PointPlaced(int32_t record) {
  RecordTable *t = rec_Table();
  if (t)
    ++t->plan.placed;
  if (!t || !t->positions)
    return; // nothing built yet: the first lookup reads the table whole
  PointPositions &ix = *t->positions;
  if (!ix.noted.empty() && ix.noted.back() == record)
    return; // a new point is noted when made and again when placed
  try {
    if (ix.noted.size() >= std::max(kMinNoted, ix.entries.size() / 2)) {
      t->positions.reset(); // cheaper to build again
      return;
    }
    ix.noted.push_back(record);
  } catch (const std::bad_alloc &) {
    t->positions.reset();
  }
}

void rec_ForgetPointPositions() {
  if (RecordTable *t = rec_Table()) {
    t->positions.reset();
    ++t->plan.placed;
  }
}

int32_t dntype_PtFindAt(double x, double y) {
  RecordTable *t = rec_Table();
  if (!t || std::isnan(x) || std::isnan(y))
    return 0;
  const PointPositions *ix = Current(*t);
  if (!ix)
    return Scan(*t, x, y);
  int32_t best = 0;
  auto consider = [&](int32_t r) {
    const int32_t n = Candidate(*t, r, x, y);
    if (n && (!best || n < best))
      best = n;
  };
  // Twice the tolerance, so that rounding at a cell's edge loses nothing.
  const double reach = 2 * kTol;
  const double x0 = std::max(x - reach, -kRange), x1 = std::min(x + reach, kRange);
  const double y0 = std::max(y - reach, -kRange), y1 = std::min(y + reach, kRange);
  if (x0 <= x1 && y0 <= y1)
    for (int64_t cx = CellOf(x0); cx <= CellOf(x1); ++cx)
      for (int64_t cy = CellOf(y0); cy <= CellOf(y1); ++cy)
        for (int32_t i = ix->heads[Slot(*ix, cx, cy)]; i >= 0;
             i = ix->entries[static_cast<std::size_t>(i)].next)
          consider(ix->entries[static_cast<std::size_t>(i)].record);
  if (!(std::fabs(x) + reach <= kRange && std::fabs(y) + reach <= kRange))
    for (int32_t r : ix->far)
      consider(r);
  return best;
}
