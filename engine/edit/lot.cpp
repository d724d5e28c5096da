// Subdivision lots: layout life, the lot defaults, the lot requests with their area and
// minimum-width searches, the lot records and setback records, and undo of the last lots.
#include "edit/lot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <span>

#include "core/file/dn_db.h"
#include "core/runtime/host.h"
#include "core/file/mainblock.h"
#include "core/records/plines.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/sets.h"
#include "edit/lot_geom.h"

using namespace corvex;
using namespace lotgeom;

namespace {

constexpr double kUnset = -9.99e29;
// These limits end a search that does not settle. The larger one serves the area search and the
// turning side line, the smaller one each minimum width.
constexpr int kAreaRounds = 200;
constexpr int kWidthRounds = 20;

// The next secant step towards f = 0, from the last step and the last miss `prevF`.
double Secant(double step, double f, double *prevF) {
  // If a step of 1 cut the miss from 100 to 60, it gained 40, so the next step is 1 * 60 / 40 =
  // 1.5.
  const double dd = *prevF - f;
  // Two nearly equal misses would make the division explode, so the step is then kept as it was.
  if (std::fabs(dd) > 0.0001)
    step = step * f / dd;
  *prevF = f;
  return step;
}

// ---- Numbers of new points

// Within one request new points take numbers upward from the first free one, found once.
struct Numbering {
  // Counts open scopes; the running number is used only while it is above 0.
  int depth = 0;
  int32_t nextFree = 0; // 0: not looked for yet
};
Numbering g_numbering;

void Message(const char *text) { host_MessageText(-1, text); }

} // namespace

void lot_Message(const char *text) { Message(text); }

namespace {

// Opens the numbering for a request. Only the outermost scope forgets the running number, so
// nested ones carry on counting. Copying is barred because each destructor lowers the depth once.
struct NumberingScope {
  NumberingScope() {
    if (g_numbering.depth++ == 0)
      g_numbering.nextFree = 0;
  }
  ~NumberingScope() { --g_numbering.depth; }
  NumberingScope(const NumberingScope &) = delete;
  NumberingScope &operator=(const NumberingScope &) = delete;
};

// A new point without elevation on the layer.
int32_t NewPoint(GEO_Point p, int layer, int32_t *error) {
  // The search for a free number waits until a point is really needed, so a request that only
  // reuses points never pays for it.
  if (g_numbering.depth > 0 && g_numbering.nextFree == 0)
    g_numbering.nextFree = dntype_PtFirstFree();
  // Outside a scope the number goes in as 0. It is passed by address, and what the call leaves
  // there is what is returned.
  int32_t n = g_numbering.depth > 0 ? g_numbering.nextFree : 0;
  int32_t e = 0;
  if (!dntype_PtPut(layer, 0, 1, &n, p.x, p.y, kUnset, nullptr, &e)) {
    // A failure without a code is reported as 1, so the caller's error is never left at 0 by a
    // failed put.
    if (error)
      *error = e ? e : 1;
    return 0;
  }
  if (g_numbering.depth > 0)
    g_numbering.nextFree = n + 1;
  return n;
}

// An existing point within 0.0001, else a new one (kept in `made`).
int32_t FindOrMakePoint(GEO_Point p, int layer, std::vector<int32_t> &made, int32_t *error) {
  // A point that was already there is not added to `made`. Undo deletes the points listed there,
  // so listing this one would destroy a point the lot did not create.
  if (int32_t n = dntype_PtFindAt(p.x, p.y))
    return n;
  const int32_t n = NewPoint(p, layer, error);
  if (n)
    made.push_back(n);
  return n;
}

// Layouts keep record numbers between calls, and the record may have gone meanwhile. The range is
// tested first because the lookups after it need a valid number.
bool LiveSet(int32_t r) {
  return r > 0 && r <= rec_HighWater() && rec_GetBody(r) && rec_GetType(r) == SET &&
         !(rec_GetFlags(r) & flag::kDeleted);
}

// Whether record r is there and not marked deleted yet.
bool Removable(int32_t r) {
  return r > 0 && r <= rec_HighWater() && rec_GetBody(r) && !(rec_GetFlags(r) & flag::kDeleted);
}

void DeleteRecord(int32_t r) {
  if (Removable(r)) {
    int32_t e = 0;
    rec_MarkDeleted(r, &e);
  }
}

// Marks record r deleted for the purge that follows: true when it did.
bool MarkRecord(int32_t r) {
  // Zero, out-of-range and already marked numbers give false, so lists may hold empty slots or
  // duplicates.
  if (!Removable(r))
    return false;
  // Sets the flag only. The record is not purged until RemoveMarked makes its one closing call.
  rec_SetFlags(r, static_cast<RecordFlagWord>(rec_GetFlags(r) | flag::kDeleted));
  return true;
}

// The same for the record of point n, when the point exists.
bool MarkPoint(int32_t n) {
  if (!dntype_PtExists(n))
    return false;
  const int32_t *entry = rec_PointEntry(n);
  return entry && MarkRecord(*entry);
}

// Removes the records and the points given: each is marked deleted, then the marked records
// are purged together (a purge walks every record of the project).
void RemoveMarked(std::span<const int32_t> records, std::span<const int32_t> points) {
  bool marked = false;
  // The marking call stands left of the `||` on purpose: the other way round, the first success
  // would short-circuit it and the remaining records would never be marked.
  for (int32_t r : records)
    marked = MarkRecord(r) || marked;
  for (int32_t n : points)
    marked = MarkPoint(n) || marked;
  // Record number 0 asks for the purge of everything marked; it is skipped when nothing was, since
  // the walk is costly.
  if (marked) {
    int32_t e = 0;
    rec_MarkDeleted(0, &e);
  }
}

// Removes what one lot made: its records and its points.
void RemoveCreated(const LotCreated &c) {
  const int32_t records[] = {c.lotSet, c.frontSetback, c.rearSetback, c.depthSetback};
  RemoveMarked(records, c.points);
}

// Null when no main block is there, so callers must test the result.
GeneralGroup *General() {
  ProjectMainBlock *main = dn_db_Main();
  return main ? &main->groups.general : nullptr;
}

// ---- One request

class Request {
public:
  // Holds references, so a request must not outlive the call that builds it, and `error` must not
  // be null because Push and Fail write through it unchecked. A lot goes through Push, a search
  // that repeats Cut, then Record and HandOver, and ends in Commit, or in Restore when the making
  // fails.
  Request(LotLayout &lay, LotHistory &hist, int layer, int32_t *error)
      : lay_(lay), hist_(hist), layer_(layer), error_(error) {}

  // Finds the frontage segment nearest to p. `seg` receives the segment's entry in the set, not
  // its index in the list read here, and the station is measured along that segment.
  bool Frontage(GEO_Point p, int *seg, GEO_Point *foot, double *station) {
    if (!Read(lay_.frontageSet, f_))
      return false;
    double d = 0;
    int best = -1;
    double bestD = 9.99e9;
    for (std::size_t i = 0; i < f_.segs.size(); ++i) {
      GEO_Point ft;
      double st = 0;
      d = f_.DistanceTo(static_cast<int>(i), p, &ft, &st);
      // The strict comparison keeps the earlier segment when two are equally near.
      if (d < bestD) {
        bestD = d;
        best = static_cast<int>(i);
        *foot = ft;
        *station = st;
      }
    }
    if (best < 0)
      return false;
    *seg = f_.segs[static_cast<std::size_t>(best)].entry;
    // A foot on a segment's end belongs to the next segment.
    const Seg &s = f_.segs[static_cast<std::size_t>(best)];
    // On a segment 100 long, a foot at station 100 becomes station 0 of the next segment, so one
    // corner has one description. The last segment has no successor and keeps its end.
    if (s.length - *station <= kLotTol && best + 1 < static_cast<int>(f_.segs.size())) {
      *seg = f_.segs[static_cast<std::size_t>(best + 1)].entry;
      *station = 0;
    }
    return true;
  }

  // Station of the corner where the next lot starts. That corner is outline entry 0, set by
  // lot_SetBoundary for the first lot and by HandOver after each later one.
  double StartStation() {
    Read(lay_.frontageSet, f_);
    const int si = f_.IndexOf(lay_.startSegment);
    return si < 0 ? 0 : f_.StationOf(si, {lay_.outline[0].x, lay_.outline[0].y});
  }

  // The side of the working set and of the frontage set, and the direction of progress.
  void FixSideAndDirection(GEO_Point p, int seg, double station) {
    // Once both are known they hold for the lots that follow. Exchange does not carry them, so
    // undoing a lot leaves them in place.
    if (lay_.side != 0 && lay_.direction != 0)
      return;
    lay_.workingSide = lot_SideOfSet(lay_.workingSet, p);
    lay_.side = lot_SideOfSet(lay_.frontageSet, p);
    // With the start on segment 3 at station 20, a pick on segment 3 at station 45 gives direction
    // 1, and a pick on segment 2 gives -1.
    const double start = StartStation();
    if (seg == lay_.startSegment)
      lay_.direction = station > start ? 1 : -1;
    else
      lay_.direction = seg > lay_.startSegment ? 1 : -1;
  }

  // Tells whether a foot lies on ground already used. Going forward from segment 3 at station 20,
  // segment 2 is behind, and so is station 15 on segment 3. The tolerance lets a foot right at the
  // start pass. The direction must be known before the call.
  bool Behind(int seg, double station) {
    const double start = StartStation();
    if (lay_.direction > 0)
      return seg < lay_.startSegment || (seg == lay_.startSegment && station < start - kLotTol);
    return seg > lay_.startSegment || (seg == lay_.startSegment && station > start + kLotTol);
  }

  // Saves the state into the entry at the cursor without moving the cursor. Only Commit advances
  // it, so a failed lot leaves no history and the next Push overwrites the same entry.
  void Push() {
    LotHistoryEntry &e = hist_.entries[hist_.cursor];
    Exchange(e, true);
    e.created.Clear();
    lay_.created.Clear();
    ClearMeasurements();
    *error_ = 0;
  }

  void Commit() {
    LotHistoryEntry &e = hist_.entries[hist_.cursor];
    e.created = lay_.created;
    hist_.cursor = (hist_.cursor + 1) % kLotHistorySize;
    // The history is a ring that holds one entry fewer than its size, because the entry at the
    // cursor must stay free for the next Push. When it is full, the base moves on and the oldest
    // lot can no longer be undone.
    if (hist_.count < kLotHistorySize - 1)
      ++hist_.count;
    else
      hist_.base = (hist_.base + 1) % kLotHistorySize;
  }

  // Puts the layout back as the pushed entry had it (a failed lot).
  void Restore() {
    Exchange(hist_.entries[hist_.cursor], false);
    lay_.outlineCount = 0;
  }

  // Saves the layout's undoable state into a history entry, or puts it back from one.
  void Exchange(LotHistoryEntry &e, bool save) {
    // One list of fields serves both directions, so saving and restoring cannot drift apart. A new
    // undoable field of the layout belongs in this list and in the history entry.
    const auto pass = [save](auto &kept, auto &live) {
      if (save)
        kept = live;
      else
        live = kept;
    };
    pass(e.startSegment, lay_.startSegment);
    pass(e.workingSegment, lay_.workingSegment);
    pass(e.carried, lay_.carried);
    for (int i = 0; i < 2; ++i) {
      pass(e.first[i], lay_.outline[i]);
      pass(e.numbers[i], lay_.pointNumbers[i]);
    }
  }

  // Without this, a request that fails early would report the figures of the previous lot. The
  // zeroed requirements also count as met in AllReached until Make sets them.
  void ClearMeasurements() {
    lay_.area = 0;
    lay_.frontageWidth = lay_.widthAtFrontSetback = lay_.widthAtBuildingDepth = 0;
    lay_.widthAtRearSetback = lay_.widthAtRear = 0;
    lay_.requiredAtFrontSetback = lay_.requiredAtBuildingDepth = 0;
    lay_.requiredAtRearSetback = lay_.requiredAtRear = 0;
  }

  // Shows the text and makes sure an error is set, keeping a more specific code if there is one.
  // It returns false so that callers can fail in a single statement.
  bool Fail(const char *text) {
    Message(text);
    if (*error_ == 0)
      *error_ = -1;
    return false;
  }

  // Cuts the lot at the current corner. The new working segment is only noted here; it takes
  // effect in HandOver, so the searches can cut as often as they like from the same start.
  bool Cut(int square) {
    int32_t ws = 0, classes = 0;
    const int ok = lot_Cut(&lay_, lay_.segment, lay_.corner, square, &ws, &classes);
    if (!ok) {
      lay_.area = -1;
      lay_.frontageWidth = -1;
      return false;
    }
    lay_.newWorkingSegment = ws;
    return true;
  }

  // Moves the frontage corner along the frontage set.
  bool Move(double distance) {
    // Results go to locals first, so a failed move leaves segment, station and corner as they
    // were.
    int32_t seg = 0;
    double st = 0;
    GEO_Point p{};
    if (!lot_StationOffset(lay_.frontageSet, lay_.segment, lay_.station, distance, &seg, &st, &p))
      return false;
    lay_.segment = seg;
    lay_.station = st;
    lay_.corner = p;
    return true;
  }

  // The numbers must agree with those Make passes to MeetMinimum; 6, the rear width, is the
  // default case.
  double Value(int which) const {
    switch (which) {
    case 1: return lay_.area;
    case 2: return lay_.frontageWidth;
    case 3: return lay_.widthAtFrontSetback;
    case 4: return lay_.widthAtBuildingDepth;
    case 5: return lay_.widthAtRearSetback;
    default: return lay_.widthAtRear;
    }
  }

  // A missing target, or a width that is negative, does not hold the search back.
  static bool Reached(double value, double target) {
    return target <= 0 || value < 0 || value >= target - 1e-9;
  }

  // Meeting one minimum must not break another, so every search for a width tests them all.
  // Requirements that Make has not reached yet are still 0 and pass.
  bool AllReached() const {
    return lay_.frontageWidth >= lay_.targetFrontage - 1e-9 &&
           (lay_.targetArea <= 0 || lay_.area >= lay_.targetArea) &&
           Reached(lay_.widthAtFrontSetback, lay_.requiredAtFrontSetback) &&
           Reached(lay_.widthAtBuildingDepth, lay_.requiredAtBuildingDepth) &&
           Reached(lay_.widthAtRearSetback, lay_.requiredAtRearSetback) &&
           Reached(lay_.widthAtRear, lay_.requiredAtRear);
  }

  // Limits a step to a third of the target frontage, but to no less than 5. A target of 60 allows
  // 20 either way, and a target of 12 allows 5.
  double Clamp(double step) const {
    const double limit = std::max(lay_.targetFrontage / 3.0, 5.0);
    return std::clamp(step, -limit, limit);
  }

  // Moves the corner until the chosen measure lies between `required` and `required + tol` with
  // all other minimums met. A measure that is already large enough costs no move. On failure the
  // corner stays where the last round left it, and the caller's Restore puts the layout back.
  bool MeetMinimum(int which, double required, int square) {
    double value = Value(which);
    if (value >= required)
      return true;
    double tol = which == 1 ? 0.01 : 0.001;
    // A negative measure gives no useful upper bound, so the window is opened wide and AllReached
    // decides.
    if (value < 0)
      tol = 10000000.0;
    double step = lay_.direction * 1.0;
    // Half the tolerance is added to aim at the middle of the window, so a small overshoot or
    // undershoot still lands inside it.
    double prevF = required - value + tol / 2;
    for (int round = 0; round < kWidthRounds; ++round) {
      step = Clamp(step);
      if (!Move(step)) {
        Message("Unable to locate lot boundary");
        return false;
      }
      if (!Cut(square))
        return false;
      value = Value(which);
      if (AllReached() && value <= required + tol)
        return true;
      const double f = required - value + tol / 2;
      const double d = prevF - f;
      if (std::fabs(d) > 0.0001)
        step = step * f / d;
      prevF = f;
      // The frontage may not fall below its target. With a frontage of 65, a target of 60,
      // direction 1 and a step of -8, the result would be 57, so the step becomes -5. If the step
      // is already tiny, nothing more can be gained, and the present cut is judged as it stands.
      if (lay_.direction * step + lay_.frontageWidth <= lay_.targetFrontage) {
        if (std::fabs(step) < tol)
          return AllReached();
        step = (lay_.targetFrontage - lay_.frontageWidth) * lay_.direction;
      }
    }
    return false;
  }

  // The lot from the frontage corner at the current segment and corner.
  bool Make(int square) {
    // Expects segment and corner to be set by the caller. The area is settled first, then the
    // minimum widths at the front setback, rear, rear setback and building depth; each of these
    // may move the corner further along.
    const LotDefaults &d = lay_.defaults;
    Read(lay_.frontageSet, f_);
    const int fi = f_.IndexOf(lay_.segment);
    lay_.station = fi < 0 ? 0 : f_.StationOf(fi, lay_.corner);
    if (!Cut(square)) {
      lay_.area = -1;
      return Fail("Area too small");
    }
    if (lay_.frontageWidth < 0)
      return Fail("Frontage width too small");
    if (lay_.area < 0)
      return Fail("Area too small");
    // Set before any search, because Clamp, AllReached and the frontage limit read these targets.
    lay_.targetFrontage = d.minFrontage;
    lay_.targetArea = d.lotArea;
    const double A = d.lotArea;
    // An area of 0 means no wanted area. Otherwise the accepted window runs from A up to, but not
    // including, A + 0.01.
    if (A > 0 && (lay_.area < A || lay_.area >= A + 0.01)) {
      double step = Clamp(lay_.direction * 1.0);
      // For a wanted area of 5000 and a first cut of 4800 the miss is 200.005; the extra 0.005
      // aims at the middle of the window.
      double prevF = A - lay_.area + 0.005;
      bool done = false;
      for (int round = 0; round < kAreaRounds && !done; ++round) {
        step = Clamp(step);
        if (!Move(step))
          return Fail("Could not establish frontage station");
        if (!Cut(square))
          break;
        if (lay_.frontageWidth >= lay_.targetFrontage && lay_.area >= A && lay_.area < A + 0.01) {
          done = true;
          break;
        }
        step = Secant(step, A - lay_.area + 0.005, &prevF);
        // The next step would take the frontage to its minimum or below, and three cases follow.
        // Away from the minimum, the step goes exactly to it. At the minimum with enough area, the
        // lot is accepted although it is larger than wanted, for example 6500 at a frontage of 60
        // when 5000 was asked. At the minimum with too little area, the corner jumps on by the
        // length of its segment to leave the spot.
        if (lay_.direction * step + lay_.frontageWidth <= lay_.targetFrontage) {
          if (std::fabs(lay_.targetFrontage - lay_.frontageWidth) >= 0.01) {
            step = (lay_.targetFrontage - lay_.frontageWidth) * lay_.direction;
          } else if (lay_.area >= A) {
            done = true;
          } else {
            const int i = f_.IndexOf(lay_.segment);
            step = (i < 0 ? 1.0 : f_.segs[static_cast<std::size_t>(i)].length) * lay_.direction;
          }
        }
      }
      if (!done)
        return Fail("Could not establish minimum area and frontage");
    }
    if (lay_.frontageWidth < 0)
      return Fail("Could not establish frontage");
    if (lay_.area < 0)
      return Fail("Could not establish minimum area");
    // The width demanded depends on the kinds of frontage the lot touches. The largest demand
    // wins: classes 1 and 2 together, with 60 for straight and 45 for the small curve, give 60.
    // With no class bit set, the straight value applies.
    if (lay_.widthAtFrontSetback > 0) {
      double req = 0;
      const int c = lay_.frontageClasses;
      if (c & 1)
        req = std::max(req, d.minWidthStraight);
      if (c & 2)
        req = std::max(req, d.minWidthSmallCurve);
      if (c & 4)
        req = std::max(req, d.minWidthLargeCurve);
      if (!(c & 7))
        req = d.minWidthStraight;
      lay_.requiredAtFrontSetback = req;
      if (req > 0 && !MeetMinimum(3, req, square))
        return Fail("Could not establish minimum width at front setback");
    }
    // Each requirement is stored in the layout before its search, so that AllReached also guards
    // it during the searches that come later.
    if (d.minRearWidth > 0) {
      lay_.requiredAtRear = d.minRearWidth;
      if (!MeetMinimum(6, d.minRearWidth, square))
        return Fail("Could not establish minimum width at rear");
    }
    if (d.rearSetback > 0) {
      lay_.requiredAtRearSetback = d.minBuildingWidth;
      if (!MeetMinimum(5, d.minBuildingWidth, square))
        return Fail("Could not establish minimum width at rear setback");
    }
    if (d.buildingDepth > 0) {
      lay_.requiredAtBuildingDepth = d.minBuildingWidth;
      if (!MeetMinimum(4, d.minBuildingWidth, square))
        return Fail("Could not establish minimum width at building envelope depth");
    }
    // Record must run before HandOver, which collapses the outline that Record reads.
    if (!Record())
      return false;
    HandOver();
    return true;
  }

  // The lot set, its setback records and every point they need. An entry that repeats the
  // one before it is dropped (a centre of a long arc stays doubled).
  bool Record() {
    LotCreated &c = lay_.created;
    c.Clear();
    const int n = lay_.outlineCount;
    for (int i = 0; i < n; ++i) {
      // Entries that already have a number, such as the two carried over from the lot before, keep
      // it, so neighbouring lots share their points.
      int32_t &number = lay_.pointNumbers[static_cast<std::size_t>(i)];
      if (number)
        continue;
      const GEO_Point p{lay_.outline[i].x, lay_.outline[i].y};
      number = FindOrMakePoint(p, layer_, c.points, error_);
      if (!number) {
        // Points made for the earlier entries are taken out again, so a failed lot leaves none
        // behind.
        RemoveCreated(c);
        c.Clear();
        return Fail("Unable to create lot set");
      }
    }
    std::vector<int32_t> values;
    int cornerEntry = -1; // entry of the frontage corner P
    for (int i = 0; i < n; ++i) {
      const AreaElement &e = lay_.outline[i];
      const int32_t number = lay_.pointNumbers[static_cast<std::size_t>(i)];
      // Drops a value equal to the last one, so 5, 5, 7 becomes 5, 7.
      auto add = [&](int32_t v) {
        if (!values.empty() && values.back() == v)
          return;
        values.push_back(v);
      };
      // An arc centre is stored as a negative point number. The centre of a long arc is pushed
      // twice, past the duplicate test, since the doubling itself carries the meaning.
      if (e.kind == kAreaCentre) {
        add(-number);
      } else if (e.kind == kAreaCentreLong) {
        values.push_back(-number);
        values.push_back(-number);
      } else {
        add(number);
      }
      // Taken after the push, because dropped entries make positions in the set differ from
      // positions in the outline.
      if (i == lay_.frontIndex)
        cornerEntry = static_cast<int>(values.size()) - 1;
    }
    int32_t e = 0;
    const int32_t set = values.size() >= 2
                            ? dntype_NewSetRec(layer_, static_cast<int>(values.size()),
                                               values.data(), &e)
                            : 0;
    if (!set) {
      RemoveCreated(c);
      c.Clear();
      *error_ = e;
      return Fail("Unable to create lot set");
    }
    c.lotSet = set;
    // The inserted bit stays on two elements only: the last one and the one just before the
    // frontage corner.
    if (lay_.defaults.drawNewLineOnly) {
      auto *body = static_cast<SetBody *>(rec_GetBody(set));
      uint32_t *words = body->Elements();
      const int count = body->h.count;
      for (int k = 0; k < count; ++k)
        if (k != count - 1 && k != cornerEntry - 1)
          words[k] &= ~kElemInsertedBit;
    }
    // A setback that cannot be made gives a message but does not fail the lot, whose set already
    // exists.
    CreateSetbacks();
    return true;
  }

  // Draws the setback lines as plines for 'P' or as sets for 'S'; any other value draws none.
  // Lines without a measured width or without a required size are skipped.
  void CreateSetbacks() {
    const int output = lay_.defaults.setbackOutput;
    if (output != 'P' && output != 'S')
      return;
    struct Line {
      double width, depth;
      int place;
      const char *pline, *set;
      int32_t *record;
    };
    LotCreated &c = lay_.created;
    const Line lines[3] = {
        {lay_.widthAtFrontSetback, lay_.targetFrontage, 0, "Unable to create front setback pline",
         "Unable to create front setback set", &c.frontSetback},
        {lay_.widthAtRearSetback, lay_.requiredAtRearSetback, 1,
         "Unable to create rear setback Pline", "Unable to create rear setback set",
         &c.rearSetback},
        {lay_.widthAtBuildingDepth, lay_.requiredAtBuildingDepth, 2,
         "Unable to create building depth setback Pline",
         "Unable to create building depth setback set", &c.depthSetback},
    };
    for (const Line &l : lines) {
      if (!(l.width > 0 && l.depth > 0))
        continue;
      // The ends of the setback lines lie behind the outline, two entries for each place. With 6
      // outline entries, the rear setback at place 1 uses entries 8 and 9. HandOver sets the count
      // to 0, so this must run before it.
      const AreaElement &a = lay_.outline[lay_.outlineCount + 2 * l.place];
      const AreaElement &b = lay_.outline[lay_.outlineCount + 2 * l.place + 1];
      int32_t e = 0;
      if (output == 'P') {
        *l.record = dntype_NewPlineRec(layer_, a.x, a.y, b.x, b.y, &e);
        if (!*l.record)
          Message(l.pline);
        continue;
      }
      // Marks where this line's own points begin, so that a failure removes those and not the
      // points of the lot.
      const std::size_t before = c.points.size();
      int32_t ends[2] = {FindOrMakePoint({a.x, a.y}, layer_, c.points, &e), 0};
      if (ends[0])
        ends[1] = FindOrMakePoint({b.x, b.y}, layer_, c.points, &e);
      // Both ends may resolve to the same existing point; a set between a point and itself is not
      // made.
      if (ends[0] && ends[1] && ends[0] != ends[1])
        *l.record = dntype_NewSetRec(layer_, 2, ends, &e);
      if (!*l.record) {
        // Points made for a setback set that could not be made go again.
        RemoveMarked({}, std::span<const int32_t>(c.points).subspan(before));
        c.points.resize(before);
        Message(l.set);
      }
    }
  }

  // Turns the finished side line into the start of the next lot: the frontage corner becomes entry
  // 0 and the point before it entry 1, with their numbers. The front index must be at least 2, as
  // entry p - 1 is read after entry 0 has been replaced. Moving the start segment on is what lets
  // Behind reject ground now used.
  void HandOver() {
    const int p = lay_.frontIndex;
    lay_.outline[0] = lay_.outline[p];
    lay_.outline[0].kind = kAreaVertex;
    lay_.outline[1] = lay_.outline[p - 1];
    lay_.outline[1].kind = kAreaVertex;
    const int32_t np = lay_.pointNumbers[static_cast<std::size_t>(p)];
    const int32_t nr = lay_.pointNumbers[static_cast<std::size_t>(p - 1)];
    lay_.pointNumbers[0] = np;
    lay_.pointNumbers[1] = nr;
    lay_.carried = 2;
    lay_.outlineCount = 0;
    lay_.workingSegment = lay_.newWorkingSegment;
    lay_.startSegment = lay_.segment;
  }

  // The next frontage point after a lot: from the side line F-R, `ahead` further on.
  bool NextPoint(double ahead, int *seg, GEO_Point *foot, double *station) {
    // Steps off square to the side line and takes whichever of the two sides runs with the
    // direction of progress. The point looked up is halfway between the rear end and that spot.
    // With F at (0,0), R at (0,100), progress along x and 30 ahead, t is (30,0) and the middle is
    // (15,50), so on a straight frontage along x the foot falls at (15,0).
    const GEO_Point f{lay_.outline[0].x, lay_.outline[0].y};
    const GEO_Point r{lay_.outline[1].x, lay_.outline[1].y};
    Read(lay_.frontageSet, f_);
    const int fi = f_.IndexOf(lay_.startSegment);
    if (fi < 0)
      return false;
    GEO_Point forward = f_.Tangent(fi, f_.StationOf(fi, f));
    forward = {forward.x * lay_.direction, forward.y * lay_.direction};
    const double az = Azimuth(f, r);
    GEO_Point t = Along(f, az + 90.0, ahead);
    if ((t.x - f.x) * forward.x + (t.y - f.y) * forward.y < 0)
      t = Along(f, az - 90.0, ahead);
    const GEO_Point mid{(r.x + t.x) / 2, (r.y + t.y) / 2};
    return Frontage(mid, seg, foot, station);
  }

  // Push comes before any check, so even a refused request reports cleared measures and not those
  // of the last lot.
  bool OneLot(GEO_Point p, int square) {
    Push();
    if (lay_.defaults.minFrontage <= 0)
      return Fail(" ** No defaults set");
    int seg = 0;
    GEO_Point foot{};
    double station = 0;
    if (!Frontage(p, &seg, &foot, &station))
      return Fail("Unable to locate lot boundary");
    // Before the first lot there is no direction, so nothing can lie behind yet.
    if (lay_.direction != 0 && Behind(seg, station))
      return Fail("Lot intersects previous boundary");
    FixSideAndDirection(p, seg, station);
    lay_.segment = seg;
    lay_.corner = foot;
    if (!Make(square)) {
      Restore();
      return false;
    }
    Commit();
    return true;
  }

  // Makes up to `*count` lots in a row and writes back how many were made. The result is 1 even
  // when fewer came out, so callers must read the count. Each lot is committed on its own, so a
  // later failure keeps the earlier ones and undo can take them off one at a time.
  int Several(GEO_Point p, int32_t *count) {
    const int wanted = *count;
    int made = 0;
    // Push is called here only to clear the measures and the error; without a Commit it adds no
    // history.
    if (lay_.defaults.minFrontage <= 0) {
      Push();
      Fail(" ** No defaults set");
      *count = 0;
      return 1;
    }
    int seg = 0;
    GEO_Point foot{};
    double station = 0;
    bool found = false;
    // The pick matters only for the first lot of a layout. After that, the start comes from the
    // carried side line.
    if (!lay_.carried) {
      found = Frontage(p, &seg, &foot, &station);
      if (found)
        FixSideAndDirection(p, seg, station);
    } else {
      found = NextPoint(lay_.defaults.minFrontage, &seg, &foot, &station);
    }
    while (found && made < wanted) {
      Push();
      lay_.segment = seg;
      lay_.corner = foot;
      if (!Make(lay_.defaults.squareSideLines)) {
        Restore();
        break;
      }
      Commit();
      ++made;
      found = NextPoint(lay_.defaults.minFrontage / 2, &seg, &foot, &station);
    }
    // Running out of frontage is reported here. A failure inside Make has already set its own
    // error.
    if (!found && made < wanted && *error_ == 0)
      Fail("Unable to locate lot boundary");
    *count = made;
    return 1;
  }

  // Makes a lot with a fixed frontage corner and a turning side line. The first pick settles side
  // and direction, the second gives the corner, and the bearing is then changed until the area
  // fits.
  bool Pivot(GEO_Point p, GEO_Point p2) {
    Push();
    const LotDefaults &d = lay_.defaults;
    if (d.minFrontage <= 0)
      return Fail(" ** No defaults set");
    int seg = 0;
    GEO_Point foot{};
    double station = 0;
    if (!Frontage(p, &seg, &foot, &station))
      return Fail(" ** Unable to compute");
    FixSideAndDirection(p, seg, station);
    if (!Frontage(p2, &seg, &foot, &station))
      return Fail(" ** Unable to compute");
    lay_.segment = seg;
    lay_.corner = foot;
    lay_.station = station;
    GEO_Point reference{};
    // The side line first aims at the rear end of the previous side line or, for the first lot, at
    // the far end of the working set's first segment.
    if (lay_.carried) {
      reference = {lay_.outline[1].x, lay_.outline[1].y};
    } else {
      Geom w;
      if (!Read(lay_.workingSet, w) || w.segs.empty())
        return Fail(" Unable to get original bearing.");
      reference = w.segs[0].b;
    }
    // A corner on the starting corner would give a lot without frontage.
    if (Same(foot, {lay_.outline[0].x, lay_.outline[0].y}))
      return Fail("Zero length frontage - Unable to compute");
    lay_.targetFrontage = d.minFrontage;
    lay_.targetArea = d.lotArea;
    lay_.sideBearing = Azimuth(foot, reference);
    bool cut = Cut(0);
    const double A = d.lotArea;
    // This is the smallest lot the turn can start from. An area already above the window therefore
    // fails at once, and one inside it is taken without turning. A wanted area of 0 accepts the
    // first cut.
    if (cut && lay_.area >= A) {
      if (A > 0 && lay_.area >= A + 0.01) {
        // The text outlives the call: the host may keep the pointer it was given.
        static char text[96];
        std::snprintf(text, sizeof text, "Area in minimum lot too large. Area = %.3f", lay_.area);
        Restore();
        return Fail(text);
      }
    } else if (cut) {
      // Starts with a tenth of a degree, towards the side the working set lies on, and turns at
      // most 5 degrees a round.
      double turn = lay_.workingSide * 0.1;
      double prevF = A - lay_.area + 0.005;
      bool met = false;
      for (int round = 0; round < kAreaRounds; ++round) {
        turn = std::clamp(turn, -5.0, 5.0);
        // Adding 360 keeps the remainder positive: 2 - 5 + 360 gives 357.
        lay_.sideBearing = std::fmod(lay_.sideBearing + turn + 360.0, 360.0);
        cut = Cut(0);
        if (!cut)
          break;
        if (lay_.area >= A && lay_.area < A + 0.01) {
          met = true;
          break;
        }
        turn = Secant(turn, A - lay_.area + 0.005, &prevF);
      }
      // Using up all rounds without meeting the area counts as a failure, even though the last cut
      // worked.
      cut = cut && met;
    }
    if (!cut) {
      Restore();
      return Fail(" ** Unable to compute");
    }
    // Set only now because the turning search ignores widths; CreateSetbacks needs them above 0 to
    // draw these two lines.
    lay_.requiredAtBuildingDepth = d.minBuildingWidth;
    lay_.requiredAtRearSetback = d.minBuildingWidth;
    if (!Record()) {
      Restore();
      return false;
    }
    HandOver();
    Commit();
    return true;
  }

  // Takes off the newest lots first, so each entry restores the layout to the state its lot
  // started from. A request for more than the history holds is cut down, a negative one becomes 0,
  // and the number used is written back.
  int Undo(int32_t *count) {
    const int n = std::min(std::max(*count, 0), hist_.count);
    *count = n;
    for (int k = 0; k < n; ++k) {
      // Adding the size less one steps back without going negative: in a ring of 8, cursor 0 goes
      // to 7.
      hist_.cursor = (hist_.cursor + kLotHistorySize - 1) % kLotHistorySize;
      LotHistoryEntry &e = hist_.entries[hist_.cursor];
      Exchange(e, false);
      RemoveCreated(e.created);
      e.created.Clear();
      --hist_.count;
      if (hist_.count == 0) {
        lay_.created.Clear();
        break;
      }
    }
    return 1;
  }

private:
  LotLayout &lay_;
  LotHistory &hist_;
  int layer_;
  int32_t *error_;
  // Geometry of the frontage set, read again by the methods that need it, so it is not to be
  // relied on before such a read.
  Geom f_;
};

} // namespace

// ---- Layout life

int lot_Init(LotLayout **layout, LotHistory **history) {
  // Creates both objects or neither; on failure the outputs are null. The caller owns the pair and
  // gives it back through lot_Delete.
  if (!layout || !history)
    return -1;
  *layout = nullptr;
  *history = nullptr;
  auto *lay = new (std::nothrow) LotLayout;
  auto *hist = new (std::nothrow) LotHistory;
  if (!lay || !hist) {
    delete lay;
    delete hist;
    return -1;
  }
  // The buffer allocation can throw, unlike the two above, and is turned into the same -1 so that
  // no exception reaches the caller.
  try {
    lay->pointNumbers.assign(kLotNumberBuffer, 0);
  } catch (const std::bad_alloc &) {
    delete lay;
    delete hist;
    return -1;
  }
  *layout = lay;
  *history = hist;
  return 0;
}

// Also deletes the working set record, which serves the layout alone; the frontage set and the
// finished lots stay. The set is tested first because it may have been deleted in the meantime.
// Null arguments are accepted.
void lot_Delete(LotLayout *layout, LotHistory *history) {
  delete history;
  if (layout) {
    if (LiveSet(layout->workingSet))
      DeleteRecord(layout->workingSet);
    delete layout;
  }
}

// ---- Defaults

LotDefaults lot_ReadDefaults() {
  LotDefaults d;
  const GeneralGroup *g = General();
  if (!g)
    return d;
  // The order is that of the stored array and must match the one in lot_SetDefaults, or values
  // would change places on a round trip.
  double *v[13] = {&d.lotArea, &d.minFrontage, &d.minRearWidth, &d.curveRadiusLimit,
                   &d.frontSetbackStraight, &d.minWidthStraight, &d.frontSetbackLargeCurve,
                   &d.minWidthLargeCurve, &d.frontSetbackSmallCurve, &d.minWidthSmallCurve,
                   &d.rearSetback, &d.minBuildingWidth, &d.buildingDepth};
  for (int k = 0; k < 13; ++k)
    *v[k] = g->lot[k];
  d.squareSideLines = g->ints[kGeneralLot14];
  d.setbackOutput = static_cast<char>(g->lotBytes[2]);
  d.drawNewLineOnly = g->lot16;
  return d;
}

void lot_GetDefaults(double *lotArea, double *minFrontage, double *minRearWidth,
                     double *curveRadiusLimit, double *frontSetbackStraight,
                     double *minWidthStraight, double *frontSetbackLargeCurve,
                     double *minWidthLargeCurve, double *frontSetbackSmallCurve,
                     double *minWidthSmallCurve, double *rearSetback, double *minBuildingWidth,
                     double *buildingDepth, int32_t *squareSideLines, int32_t *setbackOutput,
                     int32_t *drawNewLineOnly) {
  const LotDefaults d = lot_ReadDefaults();
  // Any output pointer may be null when the caller does not want that value.
  auto put = [](auto *to, auto value) {
    if (to)
      *to = value;
  };
  put(lotArea, d.lotArea);
  put(minFrontage, d.minFrontage);
  put(minRearWidth, d.minRearWidth);
  put(curveRadiusLimit, d.curveRadiusLimit);
  put(frontSetbackStraight, d.frontSetbackStraight);
  put(minWidthStraight, d.minWidthStraight);
  put(frontSetbackLargeCurve, d.frontSetbackLargeCurve);
  put(minWidthLargeCurve, d.minWidthLargeCurve);
  put(frontSetbackSmallCurve, d.frontSetbackSmallCurve);
  put(minWidthSmallCurve, d.minWidthSmallCurve);
  put(rearSetback, d.rearSetback);
  put(minBuildingWidth, d.minBuildingWidth);
  put(buildingDepth, d.buildingDepth);
  put(squareSideLines, d.squareSideLines);
  put(setbackOutput, d.setbackOutput);
  put(drawNewLineOnly, d.drawNewLineOnly);
}

void lot_SetDefaults(double lotArea, double minFrontage, double minRearWidth,
                     double curveRadiusLimit, double frontSetbackStraight,
                     double minWidthStraight, double frontSetbackLargeCurve,
                     double minWidthLargeCurve, double frontSetbackSmallCurve,
                     double minWidthSmallCurve, double rearSetback, double minBuildingWidth,
                     double buildingDepth, int32_t squareSideLines, int32_t setbackOutput,
                     int32_t drawNewLineOnly) {
  GeneralGroup *g = General();
  if (!g)
    return;
  const double v[13] = {lotArea, minFrontage, minRearWidth, curveRadiusLimit,
                        frontSetbackStraight, minWidthStraight, frontSetbackLargeCurve,
                        minWidthLargeCurve, frontSetbackSmallCurve, minWidthSmallCurve,
                        rearSetback, minBuildingWidth, buildingDepth};
  for (int k = 0; k < 13; ++k)
    g->lot[k] = v[k];
  g->ints[kGeneralLot14] = squareSideLines;
  // Only the low byte is stored, which is enough for the letters 'P' and 'S'.
  g->lotBytes[2] = static_cast<uint8_t>(setbackOutput);
  g->lot16 = drawNewLineOnly;
  // The values were written straight into the main block, so the change has to be flagged
  // separately.
  dn_db_MarkDirty();
}

// ---- Requests

int lot_SetBoundary(LotLayout *layout, int32_t frontageSet, int32_t frontageSegment,
                    int32_t boundarySet, int32_t boundarySegment, double pickX, double pickY,
                    int layer, int32_t *error) {
  if (!layout)
    return -1;
  int32_t ignored = 0;
  if (!error)
    error = &ignored;
  // The one or two lookups of a boundary scan the points: an index would cost more.
  if (!layout->frontageSet) {
    // The first call fixes the frontage for the life of the layout; the frontage arguments of
    // later calls are ignored.
    layout->frontageSet = frontageSet;
    layout->startSegment = frontageSegment;
  }
  // A working set deleted since the last call is passed on as 0, the same as having none.
  const int32_t current = LiveSet(layout->workingSet) ? layout->workingSet : 0;
  // A refused set leaves the working set as it was, and the call has failed.
  const bool refused =
      boundarySet == layout->frontageSet || boundarySet == 0 || boundarySet == current;
  const int32_t result =
      lot_BuildBoundary(layout->frontageSet, layout->startSegment, boundarySet, boundarySegment,
                        {pickX, pickY}, layer, current, error);
  if (result <= 0 || refused)
    return -1;
  layout->workingSet = result;
  // Before the first lot, the working set's first point is the starting corner, and its number is
  // kept so the lot reuses that point. Once a side line is carried over, that one must not be
  // overwritten.
  if (!layout->carried) {
    Geom w;
    if (Read(result, w) && !w.segs.empty()) {
      layout->outline[0] = {kAreaVertex, w.segs[0].a.x, w.segs[0].a.y};
      layout->pointNumbers[0] = w.segs[0].pa;
    }
  }
  return 0;
}

// Runs one request: mode 1 a lot at a given bearing, 2 a lot by area and frontage alone, 3 a lot
// with all defaults, 4 several lots, 5 a lot with a turning side line and 6 undo. Returns 1 when
// done and 0 otherwise. An error already set on entry stops the call, so it must be cleared
// beforehand.
int lot_PredArea(double x, double y, double x2, double y2, double bearing, double out[6],
                 int mode, int layer, int32_t *count, LotLayout *layout, LotHistory *history,
                 int32_t *error) {
  int32_t ignoredError = 0, ignoredCount = 0;
  if (!error)
    error = &ignoredError;
  if (!count)
    count = &ignoredCount;
  if (!layout || !history || *error != 0)
    return 0;
  // Either set may have been deleted since the boundary was set.
  if (!LiveSet(layout->frontageSet) || !LiveSet(layout->workingSet)) {
    *error = 1;
    return 0;
  }
  // Must stay alive until the request has finished, so that all its new points share one run of
  // numbers.
  NumberingScope numbering;
  // The defaults of this call; what is changed here never reaches the stored defaults.
  layout->defaults = lot_ReadDefaults();
  LotDefaults &d = layout->defaults;
  Request request(*layout, *history, layer, error);
  int result = 0;
  switch (mode) {
  case 1:
    d.squareSideLines = 0;
    layout->sideBearing = bearing;
    *count = 0;
    result = request.OneLot({x, y}, 0) ? 1 : 0;
    break;
  case 2:
    // With these at 0, the width searches in Make are skipped or already satisfied. The case then
    // goes on as mode 3.
    d.minRearWidth = d.frontSetbackStraight = d.minWidthStraight = 0;
    d.frontSetbackLargeCurve = d.minWidthLargeCurve = 0;
    d.frontSetbackSmallCurve = d.minWidthSmallCurve = 0;
    d.rearSetback = d.minBuildingWidth = d.buildingDepth = 0;
    [[fallthrough]];
  case 3:
    *count = 0;
    result = request.OneLot({x, y}, d.squareSideLines) ? 1 : 0;
    break;
  // For several lots and for undo, the count is input as well as output, so it is not cleared
  // first.
  case 4: result = request.Several({x, y}, count); break;
  case 5:
    *count = 0;
    result = request.Pivot({x, y}, {x2, y2}) ? 1 : 0;
    break;
  case 6: result = request.Undo(count); break;
  default: return 0;
  }
  if ((mode == 1 || mode == 2 || mode == 3 || mode == 5) && result)
    *count = 1;
  // Filled after failures too, when the area can be 0 or -1, so the result must be checked before
  // these are used. With several lots they describe the last one tried.
  if (out) {
    out[0] = layout->area;
    out[1] = layout->frontageWidth;
    out[2] = layout->widthAtFrontSetback;
    out[3] = layout->widthAtBuildingDepth;
    out[4] = layout->widthAtRearSetback;
    out[5] = layout->widthAtRear;
  }
  return result;
}
