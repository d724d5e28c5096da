// DN_DgnIn: the elements of a design file into records of the current project.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "binding.h"
#include "blocknames.h"
#include "corvex.h"
#include "fenlow.h"
#include "kelpin.h"
#include "maps.h"
#include "wendrel.h"

namespace kelpin {
namespace {

// Reads a design file element by element and makes records of it in the current project. DgnIn
// binds the library, opens the file, loads the maps and settles the view; Import::Run then hands
// what it reads to Element, which picks a handler by type. Lines, arcs and vertices mostly gather
// in a Wendrel that Emit writes out, while points, texts and cell instances become records
// directly. State carries over between elements: a chain header keeps one Wendrel open until its
// end marker, and a definition marks its records until its own end marker makes a block of them,
// so the file's order matters.
constexpr double kUnset = -9.99e29;
// A squared distance: 1e-8 stands for a plan distance of 1e-4, so compare it only with squared
// results.
constexpr double kMinDistance2 = 1e-8;
// Degrees to radians for text. It differs from kInsertDegree in the eleventh decimal, so merging
// the two would change the rotations written.
constexpr double kTextDegree = 0.017453292522222223;
constexpr double kInsertDegree = 0.017453292519943295;
constexpr int kKindPline = 3;
constexpr int kKindSet = 5;

// The element's (x, y) as a plan point.
GEO_Point Plan(const double (&p)[3]) { return {p[0], p[1]}; }

double Distance2(const double (&a)[3], const double (&b)[3]) {
  const GEO_Point pa = Plan(a), pb = Plan(b);
  return GEO_Distance2Line(&pa, &pb);
}

struct Justification {
  int horizontal, vertical;
};

// Splits the file's single justification code into two. The vertical part runs against the code:
// 0, 1, 2 give 2, 1, 0, and the horizontal part steps up at 6 and 12. Codes outside the three
// groups, such as 3, are treated like 2.
Justification TextAlignment(int justification) {
  switch (justification) {
  case 0:
    return {0, 2};
  case 1:
    return {0, 1};
  case 2:
    return {0, 0};
  case 6:
    return {1, 2};
  case 7:
    return {1, 1};
  case 8:
    return {1, 0};
  case 12:
    return {2, 2};
  case 13:
    return {2, 1};
  case 14:
    return {2, 0};
  default:
    return {0, 0};
  }
}

// Owns the Wendrel under construction through a raw pointer, which is why copying is deleted: two
// copies would delete the same Wendrel.
class Import {
public:
  Import(int32_t view, bool three, bool shortLinesAsPoints, bool smallCirclesAsPoints,
         bool withClassOne, bool skipLayerZero, int16_t handle)
      : view_(view), three_(three), shortLinesAsPoints_(shortLinesAsPoints),
        smallCirclesAsPoints_(smallCirclesAsPoints), withClassOne_(withClassOne),
        skipLayerZero_(skipLayerZero), handle_(handle) {}
  ~Import() { DropWendrel(); }
  Import(const Import &) = delete;
  Import &operator=(const Import &) = delete;

  enum class End { File, Abort, ReadError };

  // The element loop.
  End Run() {
    auto entity = std::make_unique<DgnEntity>();
    int result = g_dgn.startEntityRead(handle_);
    for (int iteration = 0; result == 0 || result == DGN_ERR_CONVERT; ++iteration) {
      // Checked on the first pass and then every 100 reads. An abort leaves the records already
      // made in place; an unfinished chain goes with the destructor.
      if (iteration % 100 == 0 && V5_EscapeCheck() > 0) {
        V5_ErrorNumber(6, 0);
        return End::Abort;
      }
      result = g_dgn.entRead(handle_, entity.get());
      const bool delivered = result == 0 || result == DGN_ERR_CONVERT;
      // The entity of a failing last read is passed on too. If it still carries the previous
      // position, the repeat check in Element drops it.
      Element(*entity, delivered);
    }
    return result == DGN_END_OF_DESIGN ? End::File : End::ReadError;
  }

  int32_t count() const { return count_; }

private:
  void Element(const DgnEntity &e, bool delivered) {
    if (e.type == 0 || (e.elementClass == 1 && !withClassOne_))
      return;
    // A delivered end marker must get through even at the position of the element before it, or an
    // open chain or definition would never be closed.
    const bool alwaysProcessed = e.type == DGN_END_MARKER && delivered;
    if (!alwaysProcessed && hasLast_ && e.position == lastPosition_)
      return;
    hasLast_ = true;
    lastPosition_ = e.position;
    // Inside a chain the header's layer, colour and linetype stay in force, because the whole
    // chain becomes one record; the pieces' own values are not looked at.
    if (!chainOpen_) {
      layer_ = dgnx_InLayer(e.level);
      if (skipLayerZero_ && layer_ == 0)
        return;
      colour_ = dgnx_InColour(e.colour);
      linetype_ = dgnx_InLinetype(e.style, layer_);
    }
    switch (e.type) {
    case 3:
      Line(e);
      break;
    case 4:
    case 6:
    case 11:
      Vertices(e);
      break;
    case 12:
    case 14:
      chainOpen_ = true;
      NewWendrel();
      break;
    case 15:
      Ellipse(e);
      break;
    case 16:
      Arc(e);
      break;
    case 17:
      Text(e);
      break;
    case 27:
      Spline(e);
      break;
    case 34:
      Definition(e);
      break;
    case 35:
      Instance(e);
      break;
    case DGN_END_MARKER:
      EndMarker();
      break;
    default:
      break;
    }
  }

  // ---- Wendrels

  void NewWendrel() {
    // If creation fails wendrel_ stays null, so whoever calls this has to test it before adding
    // anything.
    DropWendrel();
    Wendrel *w = nullptr;
    if (DN_NewWendrel(&w) == 0)
      wendrel_ = w;
    flat_ = true;
    firstZ_ = kUnset;
  }

  // A new Wendrel unless a chain is open.
  void StartWendrel() {
    // An open chain whose Wendrel could not be created gets another try here with its next piece.
    if (!chainOpen_ || !wendrel_)
      NewWendrel();
  }

  void DropWendrel() {
    if (wendrel_)
      DN_DeleteWendrel(wendrel_);
    wendrel_ = nullptr;
  }

  // The first elevation is the reference and later ones are compared exactly: 5, 5, 5.1 clears
  // flat_. Emit and LineString read flat_ to choose between a pline and a set.
  void TrackElevation(double z) {
    if (firstZ_ == kUnset)
      firstZ_ = z;
    else if (z != firstZ_)
      flat_ = false;
  }

  // A point node after the last node; a vertex within 1e-8 of the last node is left out
  // when `skipRepeat`.
  void AppendVertex(const double (&p)[3], bool skipRepeat) {
    if (!wendrel_)
      return;
    WendrelNode *first = nullptr, *last = nullptr;
    DN_WendrelHead(wendrel_, &first, &last);
    // An empty Wendrel has no last node, so its first vertex goes in without a comparison.
    if (skipRepeat && last) {
      const GEO_Point a = Plan(p), b{last->point.x, last->point.y};
      if (GEO_Distance2Line(&a, &b) < kMinDistance2)
        return;
    }
    WendrelNode *inserted = nullptr;
    int32_t error = 0;
    DN_InsertPointWendrel(p[0], p[1], p[2], wendrel_, last, 1, 0, three_ ? 13 : 12, 0, 0, 0, "",
                          &inserted, &error);
  }

  void Count() {
    if (!definitionOpen_)
      ++count_;
  }

  void Emit() {
    if (wendrel_) {
      WendrelNode *first = nullptr, *last = nullptr;
      DN_WendrelHead(wendrel_, &first, &last);
      int32_t record = 0;
      // The same node at both ends means fewer than two nodes: nothing is written, yet Finish
      // still counts the element with record 0.
      if (first && first != last) {
        const int kind = three_ && !flat_ ? kKindSet : kKindPline;
        DN_WendrelToRec(wendrel_, 1, nullptr, 0, 0, 0, kind, view_, layer_, colour_, linetype_,
                        &record);
      }
      Finish(record);
    }
    DropWendrel();
    flat_ = true;
    firstZ_ = kUnset;
  }

  // An element made (record 0 when it gave none): counted, and its record marked as a
  // definition's while one is open.
  void Finish(int32_t record) {
    Count();
    if (definitionOpen_ && record > 0)
      DN_SetRecInfo(record, 64, 1);
  }

  void EmitUnlessChain() {
    if (!chainOpen_)
      Emit();
  }

  // ---- Points

  // A point; counted when `counted` and no definition is open.
  void Point(double x, double y, double z, bool counted) {
    int32_t number = 0, record = 0;
    // The first point asks for number 1; later ones pass the number the engine last returned.
    if (DN_PutPtRec(x, y, z, layer_, view_, pointNumber_ == 0 ? 1 : pointNumber_, 0, 1, &number,
                    &record) == 0) {
      pointNumber_ = number;
      DN_SetRecInfo(record, 1, colour_);
      DN_SetRecInfo(record, 2, 0);
      if (definitionOpen_)
        DN_SetRecInfo(record, 64, 1);
    }
    if (counted)
      Count();
  }

  // ---- Elements

  void Line(const DgnEntity &e) {
    const auto &l = e.body.line;
    // Length is measured in plan, so z plays no part. From (0, 0) to (0.00005, 0) the square is
    // 2.5e-9, below the limit: the line becomes a point or is left out.
    if (Distance2(l.start, l.end) >= kMinDistance2) {
      StartWendrel();
      if (!wendrel_)
        return;
      DN_AddLine2Wendrel(wendrel_, -1, -1, l.start[0], l.start[1], l.start[2], l.end[0], l.end[1],
                         l.end[2]);
      TrackElevation(l.start[2]);
      TrackElevation(l.end[2]);
      EmitUnlessChain();
    } else if (shortLinesAsPoints_) {
      Point(l.start[0], l.start[1], l.start[2], true);
    }
  }

  void Vertices(const DgnEntity &e) {
    const auto &v = e.body.vertices;
    // The count comes from the file, so it is capped at the size of the vertex array before
    // anything is read from it.
    const int n = std::min<int>(v.count, DGN_MAX_VERTICES);
    if (n < 2)
      return;
    if (!chainOpen_) {
      LineString(v.points, n);
      return;
    }
    StartWendrel();
    // Pieces of a chain share their end vertices: the repeat is left out.
    AppendKept(KeepVertices(v.points, n), true);
  }

  // The vertices into run_, less each within 1e-4 of the one before it (a two-vertex line so
  // short becomes a point when asked), their elevations tracked; how many were kept.
  int KeepVertices(const double (*points)[3], int n) {
    run_.clear();
    auto keep = [&](const double (&p)[3]) {
      run_.insert(run_.end(), p, p + 3);
      TrackElevation(p[2]);
    };
    keep(points[0]);
    for (int i = 1; i < n; ++i) {
      // Compares with the previous input vertex, not the last one kept: with x at 0, 0.00006 and
      // 0.00012 only the first stays. The point is made uncounted because the line string or chain
      // it belongs to is counted on its own.
      if (Distance2(points[i], points[i - 1]) < kMinDistance2) {
        if (n == 2 && shortLinesAsPoints_)
          Point(points[0][0], points[0][1], points[0][2], false);
        continue;
      }
      keep(points[i]);
    }
    return static_cast<int>(run_.size() / 3);
  }

  // The first `kept` vertices of run_ after the Wendrel's last node; the first one left out
  // when `skipRepeat` and it repeats that node.
  void AppendKept(int kept, bool skipRepeat) {
    for (int i = 0; i < kept; ++i) {
      const auto at = 3 * static_cast<std::size_t>(i);
      const double p[3] = {run_[at], run_[at + 1], run_[at + 2]};
      // Only the first vertex can repeat the node before it; KeepVertices has already thinned out
      // the rest.
      AppendVertex(p, skipRepeat && i == 0);
    }
  }

  // A line string outside a chain: its kept vertices become one pline record straight away;
  // a set (3D, not flat) goes through a Wendrel.
  void LineString(const double (*points)[3], int n) {
    DropWendrel();
    // Must come before KeepVertices, which tracks the elevations that the choice below depends on.
    flat_ = true;
    firstZ_ = kUnset;
    const int kept = KeepVertices(points, n);
    if (kept >= 2 && three_ && !flat_) {
      Wendrel *w = nullptr;
      if (DN_NewWendrel(&w) != 0) {
        flat_ = true;
        firstZ_ = kUnset;
        return;
      }
      wendrel_ = w;
      AppendKept(kept, false);
      Emit();
      return;
    }
    int32_t record = 0;
    // With a single kept vertex no pline is made and record stays 0, but Finish counts the element
    // all the same.
    if (kept >= 2)
      DN_LinesToPlineRec(run_.data(), kept, view_, layer_, colour_, linetype_, &record);
    Finish(record);
    flat_ = true;
    firstZ_ = kUnset;
  }

  void Spline(const DgnEntity &e) {
    const auto &b = e.body.bspline;
    StartWendrel();
    // The poles themselves become the vertices; no points on the curve are computed.
    for (int i = 0; i < std::min<int>(b.poleCount, DGN_MAX_VERTICES); ++i)
      AppendVertex(b.poles[i], false);
    EmitUnlessChain();
  }

  void Ellipse(const DgnEntity &e) {
    const auto &c = e.body.ellipse;
    // Only circles are taken: an ellipse whose axes differ by more than 0.0001 is left out.
    if (std::fabs(c.primaryAxis - c.secondaryAxis) > 0.0001)
      return;
    const double r = c.primaryAxis;
    // The option applies to radii within 0.0001 of 1, so 1.00005 becomes a point and 0.5 stays a
    // circle. A radius of 0.001 or less becomes a point whatever the option says.
    if ((std::fabs(r - 1.0) <= 0.0001 && smallCirclesAsPoints_) || r <= 0.001) {
      Point(c.origin[0], c.origin[1], c.origin[2], true);
      return;
    }
    // A Wendrel of its own; a chain being built stays as it is.
    Wendrel *chain = wendrel_;
    // Hides the chain from NewWendrel, which would otherwise delete it. Emit leaves wendrel_ null
    // again, so putting the chain back at the end loses nothing.
    wendrel_ = nullptr;
    NewWendrel();
    if (wendrel_) {
      // Turns an angle counter-clockwise from east into an azimuth clockwise from north: a
      // rotation of 30 gives 60. The point found there is both start and end of the full circle.
      const double azimuth = 90.0 - c.rotation;
      double x = 0, y = 0;
      GEO_Traverse(&c.origin[0], &c.origin[1], &azimuth, &r, &x, &y);
      DN_AddArc2Wendrel(wendrel_, 1, -1, -1, -1, x, y, kUnset, c.origin[0], c.origin[1],
                        c.origin[2], x, y, kUnset, r);
      Emit();
    }
    wendrel_ = chain;
  }

  void Arc(const DgnEntity &e) {
    const auto &a = e.body.arc;
    // Elliptical arcs are treated as circular, with the mean of the two axes as radius.
    double r = (a.primaryAxis + a.secondaryAxis) / 2.0;
    // A full turn of radius 1 or less becomes a point when asked and is otherwise left out; larger
    // ones go on as arcs.
    if (std::fabs(std::fabs(a.sweepAngle) - 360.0) <= 0.0001 && r <= 1.0) {
      if (smallCirclesAsPoints_)
        Point(a.origin[0], a.origin[1], a.origin[2], true);
      return;
    }
    if (r < 1e-8)
      return;
    StartWendrel();
    if (!wendrel_)
      return;
    double start[3], end[3];
    GEO_Point centre{a.origin[0], a.origin[1]};
    const double *m = a.matrix;
    // For a rotation matrix, ones along the diagonal mean no rotation, so the arc lies in plan and
    // plain angles are enough.
    if (m[0] == 1.0 && m[4] == 1.0 && m[8] == 1.0) {
      double azimuth = 90.0 - (a.rotation + a.startAngle);
      GEO_ThreesixtyAngle(&azimuth);
      // A positive sweep runs counter-clockwise, so it lowers the azimuth: with rotation and start
      // angle 0 and a sweep of 90, the arc goes from azimuth 90 (east) to 0 (north).
      double endAzimuth = azimuth - a.sweepAngle;
      GEO_Traverse(&a.origin[0], &a.origin[1], &azimuth, &r, &start[0], &start[1]);
      GEO_Traverse(&a.origin[0], &a.origin[1], &endAzimuth, &r, &end[0], &end[1]);
      start[2] = end[2] = a.origin[2];
    } else {
      const double degree = std::acos(-1.0) / 180.0;
      auto place = [&](double angle, double(&p)[3]) {
        // A point on the circle in the arc's own plane; the first two columns of the row-wise
        // matrix carry it into space.
        const double u = r * std::cos(angle * degree), v = r * std::sin(angle * degree);
        for (int k = 0; k < 3; ++k)
          p[k] = a.origin[k] + m[3 * k] * u + m[3 * k + 1] * v;
      };
      place(a.startAngle, start);
      place(a.startAngle + a.sweepAngle, end);
      const GEO_Point s = Plan(start);
      // Seen in plan a tilted arc is no longer circular, so a circle through both ends replaces
      // it. Radius 10, start 0, sweep 90, tilted 60 degrees about x from an origin at 0: the ends
      // fall at (10, 0) and (0, 5), the radius stays 10 and the centre moves to about (1.29,
      // -4.92).
      r = GEO_DistanceLine(&s, &centre);
      centre = CentreInPlan(start, end, r, centre);
    }
    const GEO_Point ps = Plan(start), pe = Plan(end), origin = Plan(a.origin);
    double d2 = 0;
    int side = 0;
    GEO_Distance2ToLine(&ps, &pe, &origin, &d2, &side);
    int direction = side;
    // The centre lies on one side of the chord for sweeps under 180 and on the other above it,
    // hence the change of sign for the larger arc. At a half turn it lies on the chord and tells
    // nothing, so the sweep's sign decides: +180 gives -1.
    if (side == 0)
      direction = a.sweepAngle >= 0 ? -1 : 1;
    else if (std::fabs(a.sweepAngle) > 180.0)
      direction = -side;
    DN_AddArc2Wendrel(wendrel_, direction, -1, -1, -1, start[0], start[1], start[2], centre.x,
                      centre.y, kUnset, end[0], end[1], end[2], r);
    if (start[2] != end[2])
      flat_ = false;
    EmitUnlessChain();
  }

  // The meeting of circles of radius r about the two ends nearest the origin, or the origin
  // when they do not meet.
  static GEO_Point CentreInPlan(const double (&start)[3], const double (&end)[3], double r,
                                GEO_Point origin) {
    Wendrel a, b;
    WDRL_InitializeWendrel(&a);
    WDRL_InitializeWendrel(&b);
    int error = 0;
    const GEO_Point3d s{start[0], start[1], start[2]}, e{end[0], end[1], end[2]};
    // Each circle is a single arc that starts and ends at the point r east of its centre.
    const GEO_Point3d sOn{start[0] + r, start[1], start[2]}, eOn{end[0] + r, end[1], end[2]};
    WDRL_AddArcSegmentWendrel(&a, 1, -1, -1, -1, &sOn, &s, &sOn, &r, &error);
    WDRL_AddArcSegmentWendrel(&b, 1, -1, -1, -1, &eOn, &e, &eOn, &r, &error);
    WendrelNode *na = nullptr, *nb = nullptr;
    double ta = 0, tb = 0;
    GEO_Point crossing = origin;
    int found = 0;
    WDRL_ClosestWendrelXWendrel(0, &a, &b, &origin, &na, &nb, &ta, &tb, &crossing, &found);
    WDRL_DeleteWendrel(&a);
    WDRL_DeleteWendrel(&b);
    return found ? crossing : origin;
  }

  void Text(const DgnEntity &e) {
    const auto &t = e.body.text;
    // Also keeps the division of width by height below away from zero.
    if (t.height < 0.0001)
      return;
    const Justification j = TextAlignment(t.justification);
    char text[DGN_TEXT_SIZE];
    std::memcpy(text, t.text, sizeof text);
    // The file's text may fill the whole buffer, and strlen needs a terminator.
    text[DGN_TEXT_SIZE - 1] = '\0';
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    int32_t record = 0;
    const int made =
        DN_NewTextRec(t.anchor[0], t.anchor[1], t.anchor[2], t.height, t.rotation * kTextDegree,
                      t.width / t.height, 0.0, 0, layer_, colour_, view_, dgnx_InFont(t.font),
                      j.horizontal, j.vertical, 0, length + 1, text, &record);
    if (made == 0 && record > 0)
      DN_SetRecInfo(record, 1, colour_);
    SelectOrCount(made == 0 && record > 0, record);
  }

  // For texts and cell instances. A record made inside a definition is marked and not counted;
  // otherwise the count goes up, even when no record came of it.
  void SelectOrCount(bool made, int32_t record) {
    if (definitionOpen_ && made)
      DN_SetRecInfo(record, 64, 1);
    else
      ++count_;
  }

  void Definition(const DgnEntity &e) {
    // Both status changes have to precede the definition's first element, since the records made
    // from here on are the ones EndMarker works with.
    DN_ChangeRecStatus(FLAG_CLEAR_NEW, 0, 0);
    DN_ChangeRecStatus(FLAG_CLEAR1, 0, 0);
    definitionOpen_ = true;
    // A negative row still opens the definition, so its elements are marked and not taken for
    // loose ones; EndMarker then makes no block.
    definitionRow_ = names_.Row(CellName(e.body.sharedCell.name));
  }

  void Instance(const DgnEntity &e) {
    const auto &c = e.body.cell;
    // The lookup goes through the same names_ as Definition, which ties an instance to its block.
    // Without a row the instance is neither inserted nor counted.
    const int row = names_.Row(CellName(c.name));
    if (row < 0)
      return;
    int32_t record = 0;
    const int made =
        DN_NewBlockInsert(view_, names_.EngineName(row).c_str(), layer_, 0, 0, 0, 0, 0, 0,
                          c.origin[0], c.origin[1], c.origin[2], c.scale[0], c.scale[1], c.scale[2],
                          0.0, 0.0, c.rotation * kInsertDegree, &record);
    SelectOrCount(made == 0 && record > 0, record);
  }

  static std::string CellName(const char (&name)[DGN_NAME_SIZE]) {
    // The length is bounded because the name field may have no terminator.
    return std::string(name, strnlen(name, DGN_NAME_SIZE - 1));
  }

  void EndMarker() {
    // A chain can sit inside a definition, so a marker closes the chain first. For definition,
    // chain, line, marker, marker, the first marker emits the chain and the second makes the
    // block.
    if (chainOpen_) {
      chainOpen_ = false;
      Emit();
      return;
    }
    if (!definitionOpen_)
      return;
    if (definitionRow_ >= 0) {
      const std::string name = names_.EngineName(definitionRow_);
      // The definition's records are deleted only after the block has been created; if that fails
      // they stay in the project.
      if (DN_CreateBlockDefinition(view_, 0, name.c_str(), name.c_str(), 0, 0, 0) == 0) {
        DN_ChangeRecStatus(FLAG_NEW_SEL2, 0, 0);
        DN_ChangeRecStatus(FLAG_SEL_DEL, 0, 0);
        DN_DeleteRecs(0);
        DN_ChangeRecStatus(FLAG_SEL2_DEL, 0, 0);
        DN_DeleteRecs(0);
      }
    }
    definitionOpen_ = false;
    definitionRow_ = -1;
  }

  const int32_t view_;
  const bool three_, shortLinesAsPoints_, smallCirclesAsPoints_, withClassOne_, skipLayerZero_;
  const int16_t handle_;
  Wendrel *wendrel_ = nullptr;
  std::vector<double> run_; // x, y, z of the vertices of a line string being made
  bool flat_ = true;
  double firstZ_ = kUnset;
  bool chainOpen_ = false;
  bool definitionOpen_ = false;
  int definitionRow_ = -1;
  BlockNames names_;
  int32_t layer_ = 0, colour_ = 0, linetype_ = 0;
  // Tells "nothing read yet" apart from a first element at position 0, which would otherwise match
  // the initial lastPosition_.
  bool hasLast_ = false;
  int32_t lastPosition_ = 0;
  int32_t pointNumber_ = 0;
  int32_t count_ = 0;
};

int DgnIn(int32_t view, int32_t shortLinesAsPoints, int32_t smallCirclesAsPoints,
          int32_t withClassOneElements, int32_t skipLayerZero, const char *dgnPath,
          const char *mapPath, int32_t *elementCount) {
  platform::Library module;
  if (!dgnx_BindLibrary(&module))
    return -1;
  const int16_t handle = dgnPath ? g_dgn.openR(dgnPath, 0) : -1;
  // A null path ends here as well. The maps are not loaded yet, so only the library has to be
  // released.
  if (handle <= 0) {
    dgnx_UnbindLibrary(&module);
    return -1;
  }
  dgnx_LoadMaps(Direction::In, mapPath);
  bool three = false;
  auto header = std::make_unique<DgnFileHeader>();
  if (g_dgn.getFileHeader(handle, header.get()) == 0) {
    three = header->dimension == 3;
    if (view == 99)
      view = header->view;
  } else if (view == 99) {
    view = 0; // no view is known; the engine refuses 99
  }
  DN_SetView(view);
  Import::End end = Import::End::File;
  int32_t count = 0;
  // The inner scope destroys the Import, and any Wendrel it still holds, before the file is closed
  // and the library unbound.
  try {
    Import import(view, three, shortLinesAsPoints != 0, smallCirclesAsPoints != 0,
                  withClassOneElements != 0, skipLayerZero != 0, handle);
    end = import.Run();
    count = import.count();
  } catch (const std::bad_alloc &) {
    // as when the entity record cannot be allocated: nothing more is done
  }
  // Written after an abort or a read error too, but not when the library or the file could not be
  // opened.
  if (elementCount)
    *elementCount = count;
  g_dgn.close(handle);
  dgnx_UnbindLibrary(&module);
  dgnx_EndMaps();
  // An abort returns before the dirty flag is raised; a read error still raises it, as records may
  // have been made.
  if (end == Import::End::Abort)
    return -1;
  int32_t dirty = 0;
  if (DN_IsProjectDirty(&dirty) == 0)
    DN_SetDirtyFlag(dirty + 1);
  // A read that failed before the end of the file keeps what was made but is no success.
  return end == Import::End::File ? 0 : -1;
}

} // namespace
} // namespace kelpin

extern "C" KELPIN_API int DN_DgnIn(int32_t view, int32_t shortLinesAsPoints,
                                   int32_t smallCirclesAsPoints, int32_t withClassOneElements,
                                   int32_t skipLayerZero, const char *dgnPath, const char *mapPath,
                                   int32_t *elementCount) {
  // No exception may cross the C interface, so whatever DgnIn lets through becomes -1.
  try {
    return kelpin::DgnIn(view, shortLinesAsPoints, smallCirclesAsPoints, withClassOneElements,
                         skipLayerZero, dgnPath, mapPath, elementCount);
  } catch (...) {
    return -1;
  }
}
