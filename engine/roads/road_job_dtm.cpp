// The road job terrain model: the stake line of each designed section, one point per
// accepted stake node, and breakline sets joining the points of consecutive sections.
#include "roads/road_job_dtm.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/records/layer.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/sets.h"
#include "core/runtime/chk.h"
#include "core/runtime/host.h"
#include "core/runtime/str.h"
#include "roads/alignments.h"
#include "roads/road_tables.h"
#include "roads/xs_design.h"

using namespace corvex;

namespace {

// Turns the cross-sections of a designed road into terrain model records. Each section's source
// line is cut, extended and cleaned into a stake line, and its accepted nodes become points, once
// at the node and once at the offset-stake position. A node carries its state in two fields: the
// index holds the point number, and point.z holds that number negated until a breakline takes the
// node, then the set number. Generation keeps two sections in alternating buffers and joins their
// points by ends, by text or by shape runs. The same stake line also feeds a display variant that
// creates no records, and the settings and SIT searches are served from here too.
constexpr double kTol = kXsTol;
constexpr double kSpread = 0.001;
constexpr double kSpreadTo = 0.002;
constexpr double kInside = 0.002;
constexpr int kDescriptionMax = 80;

// Of the settings' integers: the line types of the cut and of the fill breaklines.
constexpr int kCutLinetype = 2, kFillLinetype = 4;

// Falls back to a default-constructed settings object when no road design is present, so callers
// can read fields without a null test. The reference otherwise points into the live design and
// follows later changes to it.
const RoadDtmSettings &Settings() {
  static const RoadDtmSettings none{};
  const RoadDesign *d = road_Get();
  return d ? d->dtm : none;
}

// Extracts width bits starting at bit, as an unsigned value. With flags 0x1800, Field(flags, 11,
// 2) shifts to 3 and masks with 3, giving 3.
int Field(uint16_t flags, int bit, int width) {
  return (flags >> bit) & ((1 << width) - 1);
}

// The flag fields in the order the settings exports give them: first bit and width.
constexpr struct {
  // The widths add up to 16 and no two fields overlap, so the table covers the whole flag word.
  // The order of the rows is the order of the twelve flag integers in the settings arrays; the bit
  // numbers are also written out wherever Field is called, so both must change together.
  int bit, width;
} kFlagFields[12] = {{0, 2}, {2, 2}, {4, 1},  {5, 1},  {6, 1},  {7, 1},
                     {8, 1}, {9, 1}, {10, 1}, {11, 2}, {13, 2}, {15, 1}};

bool Set(double v) { return v > kXsUnsetZ * 0.5; }

const char *Text(const WendrelNode *n) { return n && n->text ? n->text : ""; }

// A filter accepts a description: "*" everything, empty nothing, else the wildcard match.
bool Accepts(const char *filter, const char *text) {
  // An empty filter must be caught before the wildcard match, since it is meant to reject every
  // text, an empty one included.
  if (!filter[0])
    return false;
  if (std::strcmp(filter, "*") == 0)
    return true;
  return str_WildcardMatch(filter, text) != 0;
}

// Null for a node whose link index is negative or past the section's link table, so callers treat
// null as "not made by a SIT".
const SitLink *LinkOf(const Xsection &x, const WendrelNode *n) {
  const int k = xs_NodeSitLink(n);
  return k >= 0 && k < static_cast<int>(x.sitLinks.size())
             ? &x.sitLinks[static_cast<std::size_t>(k)]
             : nullptr;
}

// The slot of a roadway (-1 the road level, -2 none).
int SlotOf(const Xsection &x, int roadway) {
  // Every negative roadway number maps to -1, which is a usable slot; only -2 means the roadway is
  // absent from this section. Callers therefore test for slots below -1, not below 0.
  if (roadway < 0)
    return -1;
  for (std::size_t i = 0; i < x.roadways.size(); ++i)
    if (x.roadways[i].roadway == roadway)
      return static_cast<int>(i);
  return -2;
}

// Resolves a link to the SIT itself through slot, side, list and position. The pointer goes into
// the section's own vector, so it holds only while that list is unchanged.
const Sit *SitOf(Xsection &x, const SitLink &l) {
  const int slot = SlotOf(x, l.roadway);
  if (slot < -1)
    return nullptr;
  const std::vector<Sit> *list = xs_GetSitList(x, slot, l.side, l.list);
  return list && l.position >= 0 && l.position < static_cast<int>(list->size())
             ? &(*list)[static_cast<std::size_t>(l.position)]
             : nullptr;
}

const ShapeGroup *GroupOf(int group) {
  const RoadDesign *d = road_Get();
  return d && group >= 0 && group < static_cast<int>(d->shapeGroups.size())
             ? &d->shapeGroups[static_cast<std::size_t>(group)]
             : nullptr;
}

const Shape *ShapeOf(const Sit *s) {
  const ShapeGroup *g = s ? GroupOf(s->shapeGroup) : nullptr;
  return g && s->shape >= 0 && s->shape < static_cast<int>(g->shapes.size())
             ? &g->shapes[static_cast<std::size_t>(s->shape)]
             : nullptr;
}

int KindOf(const Sit *s) {
  const ShapeGroup *g = s ? GroupOf(s->shapeGroup) : nullptr;
  return g ? g->kind : -1;
}

bool ClosedShape(const Shape *h) {
  if (!h || h->points.size() < 2)
    return false;
  const GEO_Point a{h->points.front().x, h->points.front().y};
  const GEO_Point b{h->points.back().x, h->points.back().y};
  return GEO_DuplicatePoint(&a, &b) != 0;
}

void DeleteNodes(Wendrel &w, bool (*drop)(const WendrelNode *, double), double at) {
  // The successor is read before the test because the node may be deleted in this step.
  for (WendrelNode *n = w.first; n;) {
    WendrelNode *next = n->next;
    if (drop(n, at))
      WDRL_DeleteNodeWendrel(&w, n);
    n = next;
  }
}

// ---- The source line and its trimming

bool CopyLine(const Wendrel &from, Wendrel &out, int32_t *error) {
  // False has two meanings here: a failed copy also sets *error, while an empty source line leaves
  // it alone. Callers can so tell "nothing to stake" from a failure.
  int e = 0;
  WDRL_CopyWendrel(&out, &from, &e);
  if (e)
    *error = 1;
  return !e && out.count > 0;
}

// The side-1 layer of a sequence key: the left list's, the right list's, or both joined
// end to end (side 0).
bool LayerLine(Xsection &x, int key, int side, Wendrel &out, int32_t *error) {
  // Only the first node of each layer line is examined to decide its side, key and list, and the
  // first line found for a list wins over later ones with the same key.
  const Wendrel *lists[2] = {nullptr, nullptr};
  for (const Wendrel &w : x.layers) {
    const SitLink *l = w.first ? LinkOf(x, w.first) : nullptr;
    if (l && l->side == 1 && l->key == key && (l->list == 0 || l->list == 1) && !lists[l->list])
      lists[l->list] = &w;
  }
  const Wendrel *one = side == 1 ? lists[0] : side == 2 ? lists[1] : nullptr;
  if (side == 1 || side == 2)
    return one && CopyLine(*one, out, error);
  // With one list missing, the other stands alone. With both missing, an empty line is copied, so
  // the result is false without an error.
  if (!lists[0] || !lists[1])
    return CopyLine(lists[0] ? *lists[0] : lists[1] ? *lists[1] : Wendrel{}, out, error);
  Wendrel right;
  WDRL_InitializeWendrel(&right);
  if (!CopyLine(*lists[0], out, error) || !CopyLine(*lists[1], right, error)) {
    WDRL_DeleteWendrel(&right);
    return false;
  }
  WDRL_ConnectWendrel(0, &out, &right);
  WDRL_DeleteWendrel(&right);
  return out.count > 0;
}

// Where the segment a-b first meets the design line: 1 and the point.
bool MeetsDesign(const Wendrel &design, const GEO_Point3d &a, const GEO_Point3d &b,
                 GEO_Point3d *at) {
  // Solves p + t*r = a + u*s for each design segment; both parameters must lie in 0 to 1. For the
  // segment (0,0)-(10,0) with a (2,-1) and b (4,1), den is 20, t is 0.3 and u is 0.5, giving the
  // point (3,0). Segments are tried in design line order, so with several crossings the one
  // earliest along the design line is returned. The z comes from a.
  for (const WendrelNode *n = design.first; n && n->next; n = n->next) {
    const double px = n->point.x, py = n->point.y;
    const double rx = n->next->point.x - px, ry = n->next->point.y - py;
    const double sx = b.x - a.x, sy = b.y - a.y;
    const double den = rx * sy - ry * sx;
    // Parallel segments, and those of no length, have no single crossing and would divide by zero.
    if (std::fabs(den) < 1e-12)
      continue;
    const double t = ((a.x - px) * sy - (a.y - py) * sx) / den;
    const double u = ((a.x - px) * ry - (a.y - py) * rx) / den;
    if (t >= 0 && t <= 1 && u >= 0 && u <= 1) {
      *at = {px + t * rx, py + t * ry, a.z};
      return true;
    }
  }
  return false;
}

// A layer line's ends carried out until they meet the design line: straight on, or at the
// end angle (radians above the horizontal, outward); an end that does not meet it loses
// its last node. Then the vertical zig-zags go.
void ExtendToDesign(Xsection &x, Wendrel &w, int32_t *error) {
  const RoadDtmSettings &t = Settings();
  // Both original end nodes go first, so the extension starts from the nodes inside them. The line
  // may be empty or down to one node afterwards, which the loop condition and the count test below
  // allow for.
  if (w.first)
    WDRL_DeleteNodeWendrel(&w, w.first);
  if (w.last)
    WDRL_DeleteNodeWendrel(&w, w.last);
  for (int end = 0; end < 2 && w.count >= 1; ++end) {
    const bool angled = Field(t.flags, 7 + end, 1) != 0;
    WendrelNode *tip = end == 0 ? w.first : w.last;
    GEO_Point3d p = tip->point;
    int e = 0;
    // A single remaining node has no direction to continue, so it takes the end angle even when
    // the flag for that end is off.
    if (angled || w.count < 2) {
      const double a = t.floats[end], out = end == 0 ? -1 : 1;
      // The new tip is placed far out so that the segment from the inner node to it can cross the
      // design line. The horizontal part is mirrored for the left end, while a positive angle
      // rises at both ends.
      const GEO_Point3d q{p.x + out * 100000 * std::cos(a), p.y + 100000 * std::sin(a), p.z};
      tip = WDRL_InsertPointWendrel(&w, end == 0 ? nullptr : w.last, &q, 1, 0, 0, 0, -1,
                                    nullptr, &e);
      if (tip && end == 0)
        tip->flags |= WDRL_FLAG_VISIBLE;
    } else {
      if (end == 0)
        WDRL_ExtendStartWendrel(&w, 0, 1, 10000, 1, &e);
      else
        WDRL_ExtendEndWendrel(&w, 0, 1, 10000, 1, &e);
      tip = end == 0 ? w.first : w.last;
    }
    if (e || !tip) {
      *error = 1;
      return;
    }
    WendrelNode *inner = end == 0 ? tip->next : tip->prev;
    GEO_Point3d at{};
    // Moves the far tip back onto the design line. Without a crossing the tip has to go, or the
    // line would keep a node at the far distance.
    if (inner && MeetsDesign(x.designLine, inner->point, tip->point, &at))
      tip->point = at;
    else
      WDRL_DeleteNodeWendrel(&w, tip);
  }
  xs_RemoveDuplicateNodes(x, w);
  // A node is a zig-zag when the line turns from rising to falling, or the reverse, while its
  // neighbours lie within 0.001 in offset. Heights 0, 5, 3 at one offset give 5 * -2 < 0, so the 5
  // is removed and 0 joins 3 directly.
  for (WendrelNode *n = w.first ? w.first->next : nullptr; n && n->next;) {
    WendrelNode *next = n->next;
    const double rise = n->point.y - n->prev->point.y, on = next->point.y - n->point.y;
    if (rise * on < 0 && std::fabs(next->point.x - n->prev->point.x) <= kSpread)
      WDRL_DeleteNodeWendrel(&w, n);
    n = next;
  }
  WDRL_ComputeMinmaxWendrel(&w);
}

bool SourceLine(Xsection &x, Wendrel &out, int32_t *error) {
  const RoadDtmSettings &t = Settings();
  const int source = t.ints[0];
  switch (Field(t.flags, 0, 2)) {
  case 0: {
    const Wendrel &line = source == 0 ? x.designLine : x.baseLine;
    // An empty design or base line is replaced only at a station inside a skip, by the first
    // surface with at least two nodes. Elsewhere an empty line means the section has no stake
    // line.
    if (line.count > 0)
      return CopyLine(line, out, error);
    if (road_StationInSkip(x.road, x.station, static_cast<int>(x.zone)) != 1)
      return false;
    for (const Wendrel &s : x.surfaces)
      if (s.count >= 2)
        return CopyLine(s, out, error);
    return false;
  }
  case 1:
    return source >= 0 && source < static_cast<int>(x.surfaces.size()) &&
           CopyLine(x.surfaces[static_cast<std::size_t>(source)], out, error);
  case 2:
    // Layer keys are matched one above the stored source number, so a setting of 0 selects key 1.
    return LayerLine(x, source + 1, Field(t.flags, 11, 2), out, error);
  default:
    return false;
  }
}

// Deletes the nodes beyond the roadway's run of SIT nodes on both sides of its crossing.
void TrimToRoadway(Xsection &x, Wendrel &w, int roadway) {
  // Leaves the line as it is when the roadway has no crossing here, or when the first node at or
  // right of the crossing does not belong to the roadway.
  const int slot = SlotOf(x, roadway);
  const RoadwaySlot *s = xs_GetRoadwaySlot(x, slot);
  if (!s || !s->crossing)
    return;
  WendrelNode *centre = w.first;
  while (centre && centre->point.x < s->offset - kTol)
    centre = centre->next;
  auto ours = [&](const WendrelNode *n) {
    const SitLink *l = LinkOf(x, n);
    return l && l->roadway == roadway;
  };
  if (!centre || !ours(centre))
    return;
  WendrelNode *left = centre, *right = centre;
  while (left->prev && ours(left->prev))
    left = left->prev;
  while (right->next && ours(right->next))
    right = right->next;
  // Nodes are dropped from the outside in. The kept ends, left and right, are never deleted, so
  // both loops stop on them.
  while (w.first && w.first != left)
    WDRL_DeleteNodeWendrel(&w, w.first);
  while (w.last && w.last != right)
    WDRL_DeleteNodeWendrel(&w, w.last);
}

// Spreads runs of nodes closer than 0.001 in offset to 0.002 apart.
void SpreadNodes(Wendrel &w) {
  // The runs are found on the offsets as they were.
  double before = w.first ? w.first->point.x : 0;
  // Each offset is compared with the untouched offset of its predecessor, but placed relative to
  // the moved one. Offsets 5.0, 5.0, 5.0005, 6.0 become 5.000, 5.002, 5.004, 6.000; comparing with
  // moved values would end the run too early.
  for (WendrelNode *n = w.first; n && n->next; n = n->next) {
    const double own = n->next->point.x;
    if (std::fabs(own - before) < kSpread)
      n->next->point.x = n->point.x + kSpreadTo;
    before = own;
  }
  WDRL_ComputeMinmaxWendrel(&w);
}

// ---- Points

struct Source {
  bool sitSides = false;     // from a cross-line record without saved section
  bool layerColours = true;  // from saved sections or without cross-line record
};

// The two flags are opposites in each outcome. When no cross-section is found at the station, the
// defaults stay: sides by offset and colours left to the layer.
Source SourceOf(const Xsection &x) {
  double station = x.station, length = 0;
  int zone = static_cast<int>(x.zone), xline = -1, saved = -1, skip = -1, tmpl = -1;
  Source s;
  if (xs_FindXsection(2, &station, &zone, &length, &xline, &saved, &skip, &tmpl)) {
    s.sitSides = xline > 0 && saved < 0;
    s.layerColours = !s.sitSides;
  }
  return s;
}

// Right of the road: by the SIT's list or by the offset.
bool RightSide(const Xsection &x, const Source &src, const WendrelNode *n) {
  const SitLink *l = LinkOf(x, n);
  // List 1 is the right-hand list. A node without a link falls back to its offset, where exactly 0
  // counts as right.
  if (l && src.sitSides)
    return l->list == 1;
  return n->point.x >= 0;
}

// An end node against the first surface 0.002 inside it: +1 cut, -1 fill, 0 neither.
int CutOrFill(const Xsection &x, const Wendrel &line, const WendrelNode *n) {
  // Only the two end nodes can be cut or fill, and a surface is needed to compare with. Ground 102
  // over design 100 gives +1, and ground 98 gives -1.
  if (x.surfaces.empty() || (n != line.first && n != line.last) || line.count < 2)
    return 0;
  // At the end node itself the two heights would be equal wherever the line ends on the ground, so
  // the comparison is made slightly inside.
  const double at = n == line.first ? n->point.x + kInside : n->point.x - kInside;
  double ground = 0, design = 0;
  if (!xs_ElevationAt(x.surfaces[0], at, &ground) || !xs_ElevationAt(line, at, &design))
    return 0;
  if (ground > design + kTol)
    return 1;
  if (ground < design - kTol)
    return -1;
  return 0;
}

// State shared by the point and breakline steps. It refers to the settings rather than copying
// them, and x and src must be set for the section in hand before Style, Description or CreatePoint
// is called.
struct Job {
  explicit Job(const RoadDtmSettings &settings) : t(settings) {}
  const RoadDtmSettings &t;
  int road = -1, layer = 0;
  int output = 0;
  Xsection *x = nullptr;
  Source src;
};

// The colour (cut, fill, the SIT's shape; -1 the layer's) of a point or the line type of a
// set made at a node.
int Style(Job &job, const Wendrel &line, const WendrelNode *n, bool lineType) {
  const RoadDtmSettings &t = job.t;
  if (job.src.layerColours)
    return -1;
  // Cut or fill takes precedence over the SIT's shape, except in output 0 with flag 9 set, where
  // the shape decides alone. A negative result tells the caller to leave the new record's
  // attributes untouched.
  if (!(job.output == 0 && Field(t.flags, 9, 1))) {
    const int c = CutOrFill(*job.x, line, n);
    if (c > 0)
      return lineType ? t.ints[kCutLinetype] : t.ints[3];
    if (c < 0)
      return lineType ? t.ints[kFillLinetype] : t.ints[5];
  }
  const SitLink *l = LinkOf(*job.x, n);
  if (const Shape *h = l ? ShapeOf(SitOf(*job.x, *l)) : nullptr)
    return lineType ? h->linetype : h->colour;
  return -1;
}

// A node's own text gets the roadway's name, or the road's when the link names no valid roadway,
// and its side: "EP" on the left list of "Main" becomes "EP - Main - Left". A node without text
// takes the default text bare. Requires a design and a valid job.road, since the road is looked up
// without a check.
std::string Description(Job &job, const WendrelNode *n) {
  std::string d = n->text && n->text[0] ? n->text : job.t.texts[0];
  if (n->text && n->text[0])
    if (const SitLink *l = LinkOf(*job.x, n)) {
      const RoadDesign *r = road_Get();
      const Road &road = r->roads[static_cast<std::size_t>(job.road)];
      const char *name = l->roadway >= 0 &&
                                 l->roadway < static_cast<int>(road.roadways.size())
                             ? road.roadways[static_cast<std::size_t>(l->roadway)].name
                             : road.name;
      if (!d.empty())
        d += " - ";
      d += name;
      d += l->list == 0 ? " - Left" : " - Right";
    }
  if (d.size() > kDescriptionMax)
    d.resize(kDescriptionMax);
  return d;
}

// The elevation of a stake point: the node's, the ground's, the cut or fill, or the
// stake line continued over the horizontal offset.
double PointElevation(const Job &job, const WendrelNode *n, bool right, int pass) {
  // The choices rank as follows: cut or fill difference, ground elevation, then the extended stake
  // line. The node's own height remains when none applies. The ground is read at the node's
  // offset, even for an offset stake.
  const RoadDtmSettings &t = job.t;
  const int ground = Field(t.flags, 13, 2), difference = Field(t.flags, 15, 1);
  const Xsection &x = *job.x;
  double z = n->point.y;
  if ((ground || difference) && !x.surfaces.empty()) {
    double g = 0;
    const bool found = xs_ElevationAt(x.surfaces[0], n->point.x, &g) != 0;
    const double h = t.floats[3];
    const WendrelNode *inner = right ? n->prev : n->next;
    if (difference && found)
      z = g - n->point.y;
    else if (ground == 2 && found)
      z = g;
    else if (pass == 1 && h >= kTol && inner && std::fabs(n->point.x - inner->point.x) >= kTol)
      z = n->point.y + (n->point.y - inner->point.y) / (n->point.x - inner->point.x) *
                           (right ? h : -h);
  }
  // The vertical offset belongs to offset stakes only and is added to whichever elevation was
  // chosen, a difference included.
  return pass == 1 ? z + t.floats[2] : z;
}

double StakeOffset(const Job &job, const WendrelNode *n, bool right, int pass) {
  const double h = job.t.floats[3];
  return pass == 1 ? n->point.x + (right ? h : -h) : n->point.x;
}

// Creates the point of a stake node; its number goes to the node's index and, negated, to
// its point value. 0 when the plan position cannot be found (a non-linear section).
int CreatePoint(Job &job, const Wendrel &line, WendrelNode *n, bool right, int pass) {
  // Locates the offset on the section's cross line to get the plan position, then writes the point
  // record. The node's own offset is not changed, even for an offset stake.
  Xsection &x = *job.x;
  double offset = StakeOffset(job, n, right, pass);
  WendrelNode *at = nullptr;
  double tt = 0, nx = 0, ny = 0;
  GEO_Point3d p{};
  if (!WDRL_LocateStationWendrel(&x.crossLine, &offset, &at, &tt, &p, &nx, &ny))
    return 0;
  const std::string d = Description(job, n);
  int32_t number = 1, error = 0;
  const int32_t rec = dntype_PtPut(job.layer, 0, 1, &number, p.x, p.y,
                                   PointElevation(job, n, right, pass), d.c_str(), &error);
  // A failed record is not a reason to stop: the node is marked as having no point, which Join and
  // CrossBreakline skip, and 1 lets the section go on.
  if (!rec || error) {
    n->index = 0;
    n->point.z = 0;
    return 1;
  }
  const int colour = Style(job, line, n, false);
  // Colour and line type are stored by one call, so the present line type is read first and
  // written back unchanged.
  if (colour >= 0) {
    int layer = 0, c = 0, linetype = 0;
    rec_GetLayerColorAndLinetype(rec, &layer, &c, &linetype);
    rec_SetColorAndLinetype(rec, colour, linetype);
  }
  n->index = number;
  // The negative sign separates a point number from a set number, which is positive. SetOf reads a
  // negative value as "not in a breakline yet".
  n->point.z = -number;
  return 1;
}

bool Coincide(const WendrelNode *a, const WendrelNode *b) {
  if (!a || !b)
    return false;
  const GEO_Point p{a->point.x, a->point.y}, q{b->point.x, b->point.y};
  return GEO_DuplicatePoint(&p, &q) != 0;
}

bool PassesFilters(const RoadDtmSettings &t, const WendrelNode *n, int pass) {
  return Accepts(t.texts[1], Text(n)) && (pass == 0 || Accepts(t.texts[2], Text(n)));
}

// Points of the accepted stake nodes (pass 1 at their offset-stake positions). 0 when a
// point has no plan position.
int StakePoints(Job &job, Wendrel &line, int pass) {
  // All nodes are cleared first, so those skipped or rejected below read as having no point.
  for (WendrelNode *n = line.first; n; n = n->next) {
    n->index = 0;
    n->point.z = 0;
  }
  for (WendrelNode *n = line.first; n; n = n->next) {
    if (job.output == 1 && n != line.first && n != line.last)
      continue;
    const bool right = RightSide(*job.x, job.src, n);
    // Of coincident nodes one makes the point: the last when the first of them lies on the
    // left, the first when it lies on the right.
    const WendrelNode *lead = n;
    // Walks back to the first node of the coincident group, because the side of that node decides
    // which member stands for the whole group.
    while (Coincide(lead->prev, lead))
      lead = lead->prev;
    const bool leadRight = lead == n ? right : RightSide(*job.x, job.src, lead);
    if (leadRight ? Coincide(n->prev, n) : Coincide(n, n->next))
      continue;
    // Filters apply after the representative is chosen. If its text is rejected, the other nodes
    // of the group do not take its place.
    if (!PassesFilters(job.t, n, pass))
      continue;
    if (!CreatePoint(job, line, n, right, pass))
      return 0;
  }
  return 1;
}

// ---- Breaklines

int32_t SetOf(const WendrelNode *n) { return n->point.z > 0 ? static_cast<int32_t>(n->point.z) : 0; }

// Joins the points of two nodes: the breakline of the first extended, or a new set.
void Join(Job &job, const Wendrel &line, WendrelNode *a, WendrelNode *b, bool sameText) {
  if (a->index <= 0 || b->index <= 0)
    return;
  const int32_t set = SetOf(a);
  // Both nodes already lie in one breakline, as happens when an earlier linking step joined them;
  // appending again would repeat the point.
  if (set && SetOf(b) == set)
    return;
  int32_t error = 0;
  // Lets a breakline grow from section to section. Points 11 and 21 make a new set, and both nodes
  // carry its number; joining 21 to 31 then appends to it, giving 11, 21, 31. When the set is
  // full, a new one starts with a's point again, so the line has no gap.
  if (set && chk_IsRecordIndex(set) && dntype_SetCount(set) < kMaxSetElements &&
      dntype_SetAppendPt(set, b->index, &error) && !error) {
    b->point.z = set;
    return;
  }
  int32_t points[2] = {a->index, b->index};
  const int32_t made = dntype_NewSetRec(job.layer, 2, points, &error);
  if (!made || error)
    return;
  // The set is named by the text only when both nodes share it; otherwise it gets the default
  // text.
  rec_PutName(made, sameText ? Text(a) : job.t.texts[0], &error);
  const int linetype = Style(job, line, b, true);
  if (linetype >= 0) {
    int layer = 0, colour = 0, old = 0;
    rec_GetLayerColorAndLinetype(made, &layer, &colour, &old);
    rec_SetColorAndLinetype(made, colour, linetype);
  }
  a->point.z = made;
  b->point.z = made;
}

bool SameText(const WendrelNode *a, const WendrelNode *b) {
  return a->text && b->text && a->text[0] && std::strcmp(a->text, b->text) == 0;
}

void CrossBreakline(Job &job, const Wendrel &line, const char *description) {
  // Takes the numbered points from left to right, up to the size limit of a set; points past that
  // are left out. Fewer than two points make no set.
  std::vector<int32_t> points;
  for (const WendrelNode *n = line.first; n && points.size() < kMaxSetElements; n = n->next)
    if (n->index > 0)
      points.push_back(n->index);
  if (points.size() < 2)
    return;
  int32_t error = 0;
  const int32_t set =
      dntype_NewSetRec(job.layer, static_cast<int>(points.size()), points.data(), &error);
  if (set && !error && description && description[0])
    rec_PutName(set, description, &error);
}

void LinkEnds(Job &job, Wendrel &before, Wendrel &line) {
  if (!before.first || !line.first)
    return;
  Join(job, line, before.first, line.first, SameText(before.first, line.first));
  // When both lines consist of one node, first and last are the same pair and one join is enough.
  // If only one of them does, both ends of the other line run to that node.
  if (before.last != before.first || line.last != line.first)
    Join(job, line, before.last, line.last, SameText(before.last, line.last));
}

void LinkByText(Job &job, Wendrel &before, Wendrel &line) {
  // The search start moves past each match, so joins keep the node order and do not cross. Texts
  // A, B, A against A, A, B join the first A to the first A, then B to B; nothing is left for the
  // last A.
  WendrelNode *from = line.first;
  for (WendrelNode *a = before.first; a && from; a = a->next) {
    if (!a->text || !a->text[0] || !Accepts(job.t.texts[1], a->text))
      continue;
    for (WendrelNode *b = from; b; b = b->next)
      if (SameText(a, b)) {
        Join(job, line, a, b, true);
        from = b->next;
        break;
      }
  }
}

// A run of consecutive nodes from one SIT, walked one way.
struct Run {
  WendrelNode *first = nullptr;
  int count = 0;
  int link = -1;
  const Sit *sit = nullptr;
  int position = 0;
};

WendrelNode *Step(WendrelNode *n, int way) { return way < 0 ? n->prev : n->next; }

// Collects neighbours with the same link index, starting at from and going left for a negative
// way, otherwise right. Nodes that are not null give a count of at least 1, which keeps the walk
// in LinkSections moving. Without a valid link, sit stays null and position 0.
Run NextRun(Xsection &x, WendrelNode *from, int way) {
  Run r;
  if (!from)
    return r;
  r.first = from;
  r.link = xs_NodeSitLink(from);
  for (WendrelNode *n = from; n && xs_NodeSitLink(n) == r.link; n = Step(n, way))
    ++r.count;
  if (const SitLink *l = LinkOf(x, from)) {
    r.sit = SitOf(x, *l);
    r.position = l->position;
  }
  return r;
}

WendrelNode *After(const Run &r, int way) {
  WendrelNode *n = r.first;
  for (int i = 0; i < r.count && n; ++i)
    n = Step(n, way);
  return n;
}

bool TextsMeet(const RoadDtmSettings &t, const Run &a, const Run &b, int way) {
  WendrelNode *m = a.first;
  for (int i = 0; i < a.count; ++i, m = Step(m, way)) {
    if (!m->text || !m->text[0] || !Accepts(t.texts[1], m->text))
      continue;
    WendrelNode *k = b.first;
    for (int j = 0; j < b.count; ++j, k = Step(k, way))
      if (SameText(m, k))
        return true;
  }
  return false;
}

// Node i counts from the start of each run in the walking direction, so on the left side pairs are
// formed from the crossing outward.
void JoinRuns(Job &job, Wendrel &line, const Run &a, const Run &b, int way, bool byKind) {
  auto nth = [&](const Run &r, int i) {
    WendrelNode *n = r.first;
    for (int k = 0; k < i; ++k)
      n = Step(n, way);
    return n;
  };
  const int shorter = std::min(a.count, b.count);
  const Shape *ha = ShapeOf(a.sit), *hb = ShapeOf(b.sit);
  const bool tied = ha && hb && ha->shapeWord7 && hb->shapeWord7;
  // Equal counts pair node by node, and so do runs of one kind whose shapes both have shapeWord7
  // set, up to the shorter count.
  if (a.count == b.count || (byKind && tied)) {
    for (int i = 0; i < shorter; ++i) {
      WendrelNode *p = nth(a, i), *q = nth(b, i);
      Join(job, line, p, q, SameText(p, q));
    }
  } else if (byKind) {
    // Runs of one kind with different counts are joined at their ends only: with 3 and 5 nodes,
    // the first goes to the first and the third to the fifth.
    WendrelNode *p = nth(a, 0), *q = nth(b, 0);
    Join(job, line, p, q, SameText(p, q));
    p = nth(a, a.count - 1);
    q = nth(b, b.count - 1);
    Join(job, line, p, q, SameText(p, q));
  } else {
    // Runs brought together by text alone join only where the nodes at the same place in both runs
    // have the same text.
    for (int i = 0; i < shorter; ++i) {
      WendrelNode *p = nth(a, i), *q = nth(b, i);
      if (SameText(p, q))
        Join(job, line, p, q, true);
    }
  }
}

// The node at the roadway's crossing, searched from the last node, that one of its SITs made.
WendrelNode *CentreNode(Xsection &x, Wendrel &w, int roadway) {
  const RoadwaySlot *s = xs_GetRoadwaySlot(x, SlotOf(x, roadway));
  if (!s || !s->crossing)
    return nullptr;
  for (WendrelNode *n = w.last; n; n = n->prev) {
    const SitLink *l = LinkOf(x, n);
    if (std::fabs(n->point.x - s->offset) <= kTol && l && l->roadway == roadway)
      return n;
  }
  return nullptr;
}

// Walks both sections outward from the crossing of each roadway that has a centre node in both.
// The walk does not stop at the roadway's own SITs, so another roadway's nodes can be met again;
// the same-set test in Join then keeps a pair from being joined twice.
void LinkSections(Job &job, Xsection &xa, Wendrel &before, Xsection &xb, Wendrel &line) {
  const RoadDesign *d = road_Get();
  const int roadways = static_cast<int>(d->roads[static_cast<std::size_t>(job.road)].roadways.size());
  for (int r = 0; r < roadways; ++r) {
    WendrelNode *ca = CentreNode(xa, before, r), *cb = CentreNode(xb, line, r);
    if (!ca || !cb)
      continue;
    for (int way : {-1, 1}) {
      // The centre node itself belongs to the walk to the right, so the left walk starts one node
      // before it.
      WendrelNode *pa = way < 0 ? ca->prev : ca, *pb = way < 0 ? cb->prev : cb;
      int skipped = 0;
      while (pa && pb) {
        const Run a = NextRun(xa, pa, way), b = NextRun(xb, pb, way);
        const int ka = KindOf(a.sit), kb = KindOf(b.sit);
        const bool byKind = ka >= 0 && ka == kb;
        if (byKind || TextsMeet(job.t, a, b, way)) {
          JoinRuns(job, line, a, b, way, byKind);
          pa = After(a, way);
          pb = After(b, way);
          skipped = 0;
          continue;
        }
        // The run behind in SIT position is passed over while the positions differ.
        const int apart = std::abs(a.position - b.position);
        // With a at position 0 and b at 1, a's run is passed over and its next run is compared
        // with b. The skip count limits this to the difference in positions; after that both sides
        // advance. Each branch moves at least one side, so the loop ends.
        if (skipped < apart && a.position < b.position) {
          pa = After(a, way);
          ++skipped;
        } else if (skipped < apart && b.position < a.position) {
          pb = After(b, way);
          ++skipped;
        } else {
          pa = After(a, way);
          pb = After(b, way);
          skipped = 0;
        }
      }
    }
  }
}

// Overwrites the text of the first node within tolerance of each crossing. It has to run before
// filters are applied and points described, because both read the node text and so see the "CL - "
// label.
void LabelCentres(Xsection &x, Wendrel &w, int road) {
  const RoadDesign *d = road_Get();
  if (!d || road_CheckRoadIndex(road) != 0)
    return;
  const Road &r = d->roads[static_cast<std::size_t>(road)];
  for (const RoadwaySlot &s : x.roadways) {
    if (!s.crossing || s.roadway < 0 || s.roadway >= static_cast<int>(r.roadways.size()))
      continue;
    for (WendrelNode *n = w.first; n; n = n->next)
      if (std::fabs(n->point.x - s.offset) <= kTol) {
        const std::string text =
            std::string("CL - ") + r.roadways[static_cast<std::size_t>(s.roadway)].name;
        int e = 0;
        WDRL_PutDescriptionNodeWendrel(n, text.c_str(), &e);
        break;
      }
  }
}

} // namespace

// ---- Settings

void road_GetDtmSettings(double doubles[6], int32_t ints[18], char *texts[3]) {
  // Array layout shared with road_SetDtmSettings: two lengths then four floats, and six integers
  // then the twelve flag fields in table order. A null text pointer skips that text.
  const RoadDtmSettings &t = Settings();
  doubles[0] = t.value1;
  doubles[1] = t.value2;
  for (int k = 0; k < 4; ++k)
    doubles[2 + k] = t.floats[k];
  for (int k = 0; k < 6; ++k)
    ints[k] = t.ints[k];
  for (int k = 0; k < 12; ++k)
    ints[6 + k] = Field(t.flags, kFlagFields[k].bit, kFlagFields[k].width);
  for (int k = 0; k < 3; ++k)
    if (texts[k])
      str_CopyCut(texts[k], kRoadDtmTextLen, t.texts[k]);
}

void road_SetDtmSettings(const double doubles[6], const int32_t ints[18],
                         const char *const texts[3]) {
  // Without a design nothing is stored, as there is no object to hold the settings.
  RoadDesign *d = road_Get();
  if (!d)
    return;
  RoadDtmSettings &t = d->dtm;
  t.value1 = doubles[0];
  t.value2 = doubles[1];
  for (int k = 0; k < 4; ++k)
    t.floats[k] = static_cast<float>(doubles[2 + k]);
  for (int k = 0; k < 6; ++k)
    t.ints[k] = ints[k];
  uint16_t flags = 0;
  for (int k = 0; k < 12; ++k) {
    const int v = ints[6 + k];
    const int width = kFlagFields[k].width;
    // One-bit fields take any positive number as on and zero or below as off; two-bit fields keep
    // the low two bits, so 5 is stored as 1.
    const int field = width == 1 ? (v > 0 ? 1 : 0) : (v & 3);
    flags = static_cast<uint16_t>(flags | (field << kFlagFields[k].bit));
  }
  t.flags = flags;
  str_CopyCut(t.texts[0], kRoadDtmTextLen, texts[0]);
  char filter[kRoadDtmTextLen] = {};
  str_CopyCut(filter, sizeof filter, texts[1]);
  // Trimming matters to Accepts: a filter of blanks becomes empty and rejects everything, and a
  // padded "*" becomes the accept-all filter.
  str_Trim(filter);
  std::memcpy(t.texts[1], filter, sizeof filter);
  str_CopyCut(t.texts[2], kRoadDtmTextLen, texts[2]);
}

// ---- SITs

namespace {

// The first placed SIT from index `from` going `way` whose Wendrel has nodes and, for a
// group of 0 or more, belongs to it: its index with the outputs, or -1.
int FindSitFrom(Xsection &x, int roadway, int side, int list, int from, int way, int group,
                int *shapeGroup, int *shape, int *wendrelNumber, Wendrel **wendrel,
                int *nodeCount, double *value) {
  // Outputs are written only for the SIT that is returned; when none qualifies they keep the
  // caller's values. Any output pointer may be null.
  const int slot = SlotOf(x, roadway);
  const std::vector<Sit> *sits = slot >= -1 ? xs_GetSitList(x, slot, side, list) : nullptr;
  const int n = sits ? static_cast<int>(sits->size()) : 0;
  // A downward search from beyond the end starts at the last SIT, while an upward one from there
  // finds nothing.
  for (int i = way < 0 ? std::min(from, n - 1) : from; i >= 0 && i < n; i += way) {
    const Sit &s = (*sits)[static_cast<std::size_t>(i)];
    Wendrel *w = xs_GetSitWendrel(x, s.sequence);
    if (!w || w->count <= 0 || !w->first || (group >= 0 && s.shapeGroup != group))
      continue;
    if (shapeGroup)
      *shapeGroup = s.shapeGroup;
    if (shape)
      *shape = s.shape;
    if (wendrelNumber)
      *wendrelNumber = s.sequence;
    if (wendrel)
      *wendrel = w;
    if (nodeCount)
      *nodeCount = w->count;
    if (value)
      *value = w->first->station;
    return i;
  }
  return -1;
}

} // namespace

int xs_FindSit(Xsection &x, int roadway, int side, int list, int *position, int *shapeGroup,
               int *shape, int *wendrelNumber, Wendrel **wendrel, int *nodeCount,
               double *value) {
  if (!position)
    return -1;
  // The sign of *position carries the direction: -3 searches downward from index 3, and a hit at 1
  // is returned as -1. Index 0 has no sign, so passing it back searches upward.
  const int p = *position, way = p < 0 ? -1 : 1;
  // shapeGroup is both filter and result. A negative value accepts any group, and after a hit it
  // holds the found group, so a caller wanting all groups must reset it before the next call.
  const int i = FindSitFrom(x, roadway, side, list, std::abs(p), way,
                            shapeGroup ? *shapeGroup : -1, shapeGroup, shape, wendrelNumber,
                            wendrel, nodeCount, value);
  if (i < 0)
    return -1;
  *position = way < 0 ? -i : i;
  return 0;
}

int xs_FindSitType(Xsection &x, int roadway, int side, int list, int *position,
                   int *shapeGroup, int *shape, int *wendrelNumber, Wendrel **wendrel,
                   int *nodeCount, double *value, int kind) {
  if (!position)
    return -1;
  const int p = *position, way = p < 0 ? -1 : 1;
  // The caller's filter is kept apart from the group found, so that a candidate of the wrong kind
  // does not narrow the continued search. The shape, Wendrel, count and value outputs are filled
  // for each candidate, so they are meaningful only when 0 is returned.
  const int filter = shapeGroup ? *shapeGroup : -1;
  for (int from = std::abs(p);;) {
    int group = filter;
    const int i = FindSitFrom(x, roadway, side, list, from, way, filter, &group, shape,
                              wendrelNumber, wendrel, nodeCount, value);
    if (i < 0)
      return -1;
    const ShapeGroup *g = GroupOf(group);
    if (g && g->kind == kind) {
      *position = way < 0 ? -i : i;
      if (shapeGroup)
        *shapeGroup = group;
      return 0;
    }
    from = i + way;
    if (from < 0)
      return -1;
  }
}

// ---- Stake lines

int road_DtmStakeLine(Xsection &x, Wendrel &out, int32_t *error) {
  // Initialises out without freeing it, so a reused line must be deleted by the caller beforehand.
  // The caller also deletes it after a 0 return, since nodes may already have been copied in.
  WDRL_InitializeWendrel(&out);
  const RoadDtmSettings &t = Settings();
  if (!SourceLine(x, out, error))
    return 0;
  const int source = Field(t.flags, 0, 2);
  const int roadway = t.ints[1];
  if (source == 2 && Field(t.flags, 6, 1)) {
    ExtendToDesign(x, out, error);
    if (*error)
      return 0;
  }
  if (Field(t.flags, 10, 1) && source != 1)
    TrimToRoadway(x, out, roadway);
  // Side 1 keeps what lies left of the crossing, side 2 what lies right, each with the nodes
  // within tolerance of it. Without a crossing the cut is made at offset 0.
  if (const int side = Field(t.flags, 11, 2)) {
    const RoadwaySlot *s = xs_GetRoadwaySlot(x, SlotOf(x, roadway));
    const double at = s && s->crossing ? s->offset : 0;
    if (side == 1)
      DeleteNodes(out, [](const WendrelNode *n, double c) { return n->point.x > c + kTol; }, at);
    else if (side == 2)
      DeleteNodes(out, [](const WendrelNode *n, double c) { return n->point.x < c - kTol; }, at);
  }
  if (out.count < 1)
    return 0;
  // Duplicates must go before the spreading, which would move them 0.002 apart and hide them from
  // this test.
  xs_RemoveDuplicateNodes(x, out);
  if (out.count > 1)
    WDRL_TrimWendrel(&out);
  SpreadNodes(out);
  // Drops both end nodes when flag 9 is set, unless the source is a layer or the output is the
  // ends alone.
  if (Field(t.flags, 9, 1) && source != 2 && Field(t.flags, 2, 2) != 1) {
    if (out.first)
      WDRL_DeleteNodeWendrel(&out, out.first);
    if (out.last)
      WDRL_DeleteNodeWendrel(&out, out.last);
  }
  // Clears the z copied from the source line, since from here on that field holds node state and
  // not a coordinate.
  for (WendrelNode *n = out.first; n; n = n->next)
    n->point.z = 0;
  WDRL_ComputeMinmaxWendrel(&out);
  return out.count > 0;
}

int road_GetXStakeLine(Xsection &x, Wendrel *out) {
  if (!out)
    return 0;
  int32_t error = 0;
  Wendrel line;
  if (!road_DtmStakeLine(x, line, &error)) {
    WDRL_DeleteWendrel(&line);
    return 0;
  }
  const RoadDtmSettings &t = Settings();
  Job job(t);
  job.road = x.road;
  job.x = &x;
  job.src = SourceOf(x);
  // The offset stakes of the nodes that pass both filters.
  Wendrel stakes;
  WDRL_InitializeWendrel(&stakes);
  int e = 0;
  // Builds the offset stakes as a line of their own, with the same offset and elevation rules as
  // the generated points, and merges them afterwards so the loop does not run over its own
  // additions.
  for (const WendrelNode *n = line.first; n && !e; n = n->next) {
    if (!PassesFilters(t, n, 1))
      continue;
    const bool right = RightSide(x, job.src, n);
    const GEO_Point3d p{StakeOffset(job, n, right, 1), PointElevation(job, n, right, 1), 1};
    // A stake on its node adds nothing (the merge would keep it at the line's first node).
    const GEO_Point a{p.x, p.y}, b{n->point.x, n->point.y};
    if (GEO_DuplicatePoint(&a, &b))
      continue;
    WDRL_InsertPointWendrel(&stakes, stakes.last, &p, 1, 0, 0, 0, -1, n->text, &e);
  }
  if (!e)
    WDRL_MergeWendrels(&line, &stakes, &e);
  WDRL_DeleteWendrel(&stakes);
  if (!e)
    WDRL_CopyWendrel(out, &line, &e);
  WDRL_DeleteWendrel(&line);
  if (e)
    return 0;
  if (job.road >= 0)
    LabelCentres(x, *out, job.road);
  // Here z is a display code: 0 for a text the filter rejects, -1 for a node whose shape is closed
  // and 1 for another SIT node. Accepted nodes without a link keep what they had, 1 for offset
  // stakes and 0 otherwise.
  for (WendrelNode *n = out->first; n; n = n->next) {
    if (!Accepts(t.texts[1], Text(n))) {
      n->point.z = 0;
      continue;
    }
    if (const SitLink *l = LinkOf(x, n))
      n->point.z = ClosedShape(ShapeOf(SitOf(x, *l))) ? -1 : 1;
  }
  return 1;
}

// ---- Generation

int road_GenerateJobDtm(int road, int layer, const char *description) {
  RoadDesign *d = road_Get();
  if (!d || road_CheckRoadIndex(road) != 0)
    return -1;
  const Road &r = d->roads[static_cast<std::size_t>(road)];
  // A valid alignment must still have its record before the sections are opened.
  if (road_CheckHalIndex(r.hal) == 0 &&
      !chk_IsRecordIndex(d->hals[static_cast<std::size_t>(r.hal)].recordIndex))
    return -1;
  int32_t error = 0;
  if (!xs_OpenXsections(r.hal, road, &error) || error) {
    xs_CloseXsections();
    return -1;
  }
  const XsStationList &list = d->stationList;
  const RoadDtmSettings &t = d->dtm;
  // The range: the last list station at or before the end, the start moved back 0.001.
  const bool bounded = Set(t.value2);
  const double endLength = bounded ? t.value2 : 0;
  double lastLength = list.nodes.empty() ? 0 : list.nodes.back().length;
  // Finds the length of the last section inside the range, so that it gets its cross breakline. If
  // the lookup fails, the end of the station list is used.
  if (bounded) {
    double station = 0, length = 0;
    int zone = 1, a = -1, b = -1, c = -1, e = -1;
    if (road_LengthToStationHal(list.hal, endLength, &station, &zone) == 0 &&
        xs_FindXsection(1, &station, &zone, &length, &a, &b, &c, &e))
      lastLength = length;
  }
  double station = 0;
  int zone = 1;
  bool fromStart = !Set(t.value1);
  // The small step back lets the search for the next station find a section lying exactly at the
  // start: a start of 100 searches from 99.999. If the length cannot be converted, the job begins
  // at the first list station.
  if (!fromStart && road_LengthToStationHal(list.hal, t.value1 - 0.001, &station, &zone) != 0)
    fromStart = true;

  Job job(t);
  job.road = road;
  job.layer = layer;
  job.output = Field(t.flags, 2, 2);
  Xsection sections[2];
  // Two sets of buffers take turns, so the previous section and its numbered nodes stay available
  // for linking while the next one is built.
  Wendrel lines[2][2]; // [section][stake line, offset stakes]
  for (int k = 0; k < 2; ++k) {
    xs_InitXsection(sections[k]);
    WDRL_InitializeWendrel(&lines[k][0]);
    WDRL_InitializeWendrel(&lines[k][1]);
  }
  int current = 0;
  bool havePrevious = false, first = true;
  for (;;) {
    double length = 0;
    int a = -1, b = -1, c = -1, e = -1;
    bool found;
    if (fromStart) {
      found = !list.nodes.empty();
      if (found) {
        station = list.nodes.front().station;
        zone = list.nodes.front().zone;
        length = list.nodes.front().length;
      }
      fromStart = false;
    } else {
      found = xs_FindXsection(5, &station, &zone, &length, &a, &b, &c, &e) != 0;
    }
    if (!found || (bounded && length > endLength + kTol))
      break;
    // The cross breakline is made at the first section that yields a stake line, at the last of
    // the range, or at each one with flag 4. The first flag is cleared only after a line was
    // found, so an empty start station does not use it up.
    const bool cross = first || std::fabs(length - lastLength) <= kTol || Field(t.flags, 4, 1);
    Xsection &x = sections[current];
    Wendrel &line = lines[current][0], &stakes = lines[current][1];
    road_DeleteWarnings();
    double s = station;
    int32_t err = 0;
    const bool designed = xs_DesignXsection(0, 0, &s, zone, x, &err) == 1;
    if (designed && x.nonLinear)
      break;
    // The buffers still hold the section before last, and road_DtmStakeLine initialises its line
    // without freeing it.
    WDRL_DeleteWendrel(&line);
    WDRL_DeleteWendrel(&stakes);
    if (designed && road_DtmStakeLine(x, line, &err)) {
      first = false;
      LabelCentres(x, line, road);
      int ce = 0;
      // The copy gives each pass its own point numbers and set numbers. Its nodes keep the stake
      // line's offsets while their points lie outward, so CentreNode still finds the crossing in
      // it.
      WDRL_CopyWendrel(&stakes, &line, &ce);
      job.x = &x;
      job.src = SourceOf(x);
      if (ce || !StakePoints(job, line, 0) || !StakePoints(job, stakes, 1))
        break;
      // Other output values create points without breaklines. Output 1 gets only the joins between
      // line ends, and output 0 all kinds.
      if (job.output == 0 || job.output == 1) {
        if (cross && job.output == 0)
          CrossBreakline(job, line, description);
        if (havePrevious) {
          Xsection &px = sections[1 - current];
          Wendrel *before[2] = {&lines[1 - current][0], &lines[1 - current][1]};
          Wendrel *now[2] = {&line, &stakes};
          if (!Field(t.flags, 9, 1))
            LinkEnds(job, *before[0], line);
          for (int k = 0; k < 2; ++k) {
            // Text joins come before the run joins, and pairs they have put in one set are passed
            // over by Join in the second step.
            if (Field(t.flags, 5, 1) && !Field(t.flags, 4, 1) && job.output == 0)
              LinkByText(job, *before[k], *now[k]);
            if (job.output == 0)
              LinkSections(job, px, *before[k], x, *now[k]);
          }
        }
      }
      havePrevious = true;
      // The buffers switch only after a section with a stake line. One without is overwritten at
      // the next station, and the breaklines then bridge it from the last good section.
      current = 1 - current;
    }
    if (host_PollAbort())
      break;
  }
  // All exits from the loop meet here, so buffers and open sections are released after an abort as
  // well; records already written stay, and the result is still 0.
  for (int k = 0; k < 2; ++k) {
    xs_ForgetViewSection(&sections[k]);
    xs_FreeXsection(sections[k]);
    WDRL_DeleteWendrel(&lines[k][0]);
    WDRL_DeleteWendrel(&lines[k][1]);
  }
  xs_CloseXsections();
  return 0;
}

int road_DtmLinetypeInUse(int index) {
  const RoadDtmSettings &t = Settings();
  return t.ints[kCutLinetype] == index || t.ints[kFillLinetype] == index ? 1 : 0;
}

void road_DtmLinetypeRemoved(int index) {
  RoadDesign *d = road_Get();
  if (!d)
    return;
  // Indices above the removed line type move down by one: after removing 3, a setting of 5 becomes
  // 4. A setting equal to the index is not changed, so road_DtmLinetypeInUse should be asked
  // before the removal.
  for (int k : {kCutLinetype, kFillLinetype})
    if (d->dtm.ints[k] > index)
      --d->dtm.ints[k];
}
