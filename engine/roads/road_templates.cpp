// Shape groups and shapes, templates and their SITs, the SIT and template buffers.
#include "roads/road_templates.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <strings.h>

#include "roads/alignments.h"
#include "roads/road_refs.h"

namespace {

using corvex::kRoadNameLen;

// Names match without regard to case, over at most kRoadNameLen bytes. Neither pointer is checked
// here, so callers test for null first.
bool SameName(const char *a, const char *b) {
  return strncasecmp(a, b, static_cast<std::size_t>(kRoadNameLen)) == 0;
}

// The sign is tested before the cast, so an index of -1 is rejected and never turns into a huge
// unsigned value.
template <class V> bool InRange(const V &v, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < v.size();
}

// The field is zeroed first and at most N - 2 bytes are copied, so the text always ends in a zero
// byte. A null name leaves the field empty. The name must not point into the field itself, because
// the memset would wipe it before the copy.
template <std::size_t N> void PutName(char (&field)[N], const char *name) {
  std::memset(field, 0, N);
  if (name)
    std::strncpy(field, name, N - 2);
}

// Null when there is no design or the index is out of range. The pointer goes stale as soon as
// shapeGroups grows or loses an entry, so code that adds groups looks it up again by index.
ShapeGroup *GroupAt(int group) {
  RoadDesign *d = road_Get();
  return d && InRange(d->shapeGroups, group) ? &d->shapeGroups[static_cast<std::size_t>(group)]
                                              : nullptr;
}

Road *RoadAt(int road) {
  RoadDesign *d = road_Get();
  return d && InRange(d->roads, road) ? &d->roads[static_cast<std::size_t>(road)] : nullptr;
}

// The HAL a template list is stationed on.
int ListHal(int road, int roadway, int side) {
  // A negative side means the road's own list and its HAL, with the roadway index ignored; any
  // other side uses the HAL of the roadway. A road or roadway that does not exist gives -1.
  Road *r = RoadAt(road);
  if (!r)
    return -1;
  if (side < 0)
    return r->hal;
  return InRange(r->roadways, roadway) ? r->roadways[static_cast<std::size_t>(roadway)].hal : -1;
}

// The result starts out as the station, so a conversion that writes nothing leaves the station
// itself as the length.
double LengthOn(int hal, double station, int zone) {
  double length = station;
  road_StationToLengthHal(hal, station, zone, &length);
  return length;
}

// Removes the SITs `drop` picks and lets `shift` adjust the rest.
template <class Drop, class Shift> void UnlinkSits(Drop &&drop, Shift &&shift) {
  RoadDesign *d = road_Get();
  if (!d)
    return;
  // In place: nothing to allocate, so a memory failure cannot leave a list half done.
  road_ForEachLinkedSitList(*d, [&](std::vector<Sit> &list) {
    // Dropping has to come before shifting. When group 3 is removed, a SIT on group 4 becomes 3;
    // if the shift ran first, that SIT would then be dropped by mistake.
    std::erase_if(list, drop);
    for (Sit &sit : list)
      shift(sit);
  });
}

// Recomputes the sequence numbers and chain flags of both SIT lists in each template, on the roads
// and on both sides of their roadways. Needed after shapes go away, since on side 1 the numbering
// of a SIT depends on its neighbour and on that neighbour's shape.
void RenumberAll() {
  RoadDesign *d = road_Get();
  if (!d)
    return;
  for (int r = 0; r < static_cast<int>(d->roads.size()); ++r) {
    Road &road = d->roads[static_cast<std::size_t>(r)];
    for (int t = 0; t < static_cast<int>(road.templates.size()); ++t)
      for (int l = 0; l < 2; ++l)
        road_RenumberSits(r, 0, -1, t, l);
    for (int w = 0; w < static_cast<int>(road.roadways.size()); ++w)
      for (int side = 0; side < 2; ++side)
        for (int t = 0; t < static_cast<int>(road.roadways[static_cast<std::size_t>(w)]
                                                 .templates[side]
                                                 .size());
             ++t)
          for (int l = 0; l < 2; ++l)
            road_RenumberSits(r, w, side, t, l);
  }
}

} // namespace

// ---- Shape groups

int road_GetNumberShapeGroups() {
  RoadDesign *d = road_Get();
  return d ? static_cast<int>(d->shapeGroups.size()) : 0;
}

int road_GetCurrentShapeGroup() {
  RoadDesign *d = road_Get();
  return d ? d->currentShapeGroup : -1;
}

// An invalid group is refused and the current one stays as it was.
int road_SetCurrentShapeGroup(int group) {
  if (!GroupAt(group))
    return 0;
  road_Get()->currentShapeGroup = group;
  return 1;
}

// Fails when another group already has the name. A group may be saved under its own name, so a
// change of case only goes through. A null name is accepted and empties the stored one.
int road_EditShapeGroup(int group, int kind, const char *name) {
  ShapeGroup *g = GroupAt(group);
  if (!g)
    return 0;
  int other = -1;
  if (name && road_GetShapeGroupIndex(name, &other) && other != group)
    return 0;
  g->kind = static_cast<int16_t>(kind);
  PutName(g->name, name);
  return 1;
}

// Each output may be null. For a missing group the outputs are still set, to 0 shapes, kind -1 and
// an empty name. On success the name buffer must hold the full size of the group's name field.
int road_GetShapeGroup(int group, int *shapeCount, int *kind, char *name) {
  const ShapeGroup *g = GroupAt(group);
  if (shapeCount)
    *shapeCount = g ? static_cast<int>(g->shapes.size()) : 0;
  if (kind)
    *kind = g ? g->kind : -1;
  if (name)
    std::memcpy(name, g ? g->name : "", g ? sizeof g->name : 1);
  return g ? 1 : 0;
}

// Returns the number of shapes copied, or -1 when nothing could be started: a null name, the same
// name twice, no source, a target that already exists, or a failure to create the group.
int road_CopyShapeGroup(const char *from, const char *to, int32_t *error) {
  int source = -1, existing = -1;
  if (!from || !to || SameName(from, to) || !road_GetShapeGroupIndex(from, &source) ||
      road_GetShapeGroupIndex(to, &existing))
    return -1;
  int target = -1, failed = 0;
  // From here on both groups are reached by index through GroupAt, because adding a group can move
  // the whole vector and leave older pointers dangling.
  road_NewShapeGroup(to, GroupAt(source)->kind, &target, &failed);
  if (failed) {
    if (error)
      *error = 1;
    return -1;
  }
  int copied = 0;
  for (std::size_t i = 0; i < GroupAt(source)->shapes.size(); ++i) {
    try {
      GroupAt(target)->shapes.push_back(GroupAt(source)->shapes[i]);
    } catch (const std::bad_alloc &) {
      // Shapes copied so far stay in the new group. If the fourth of five shapes fails, the result
      // is 3 with the error set, so callers must check both.
      if (error)
        *error = 1;
      break;
    }
    ++copied;
  }
  return copied;
}

// Removes the SITs that use the group and moves references to later groups down by one. For group
// 2, SITs on 2 vanish and those on 5 become 4. The group itself is not erased, so the caller must
// erase it right after to keep the indices in step.
void road_UnlinkShapeGroup(int group) {
  UnlinkSits([&](const Sit &s) { return s.shapeGroup == group; },
             [&](Sit &s) {
               if (s.shapeGroup > group)
                 --s.shapeGroup;
             });
}

int road_DeleteShapeGroup(int group) {
  RoadDesign *d = road_Get();
  if (!GroupAt(group))
    return 0;
  // References are fixed first, then the group is erased, and renumbering comes last because it
  // looks up shapes by the new indices, which only fit once the entry is gone.
  road_UnlinkShapeGroup(group);
  road_EraseEntry(d->shapeGroups, d->currentShapeGroup, group);
  RenumberAll();
  return 1;
}

// ---- Shapes

int road_GetNumberShapes(int group) {
  const ShapeGroup *g = GroupAt(group);
  return g ? static_cast<int>(g->shapes.size()) : 0;
}

// Returns 0 for a valid index and 1 for a bad one, the reverse of the success codes used by the
// other shape functions.
int road_CheckShapeIndex(int group, int shape) {
  const ShapeGroup *g = GroupAt(group);
  return g && InRange(g->shapes, shape) ? 0 : 1;
}

// The pointer holds only until the group's shape list or the list of groups changes.
Shape *road_GetShapePtr(int group, int shape) {
  ShapeGroup *g = GroupAt(group);
  return g && InRange(g->shapes, shape) ? &g->shapes[static_cast<std::size_t>(shape)] : nullptr;
}

namespace {

// The header, its attach nodes by the outline's rule and the outline's attributes and points
// into `into`; the old points are dropped only once the new ones are built.
int StoreShape(Shape &into, const Shape &header, const Wendrel &outline, int32_t *error) {
  // Points are built in a local list, so a failed conversion returns before the stored shape is
  // touched.
  PointList points;
  int32_t failed = 0;
  road_WendrelToPointList(outline, points, &failed);
  if (failed) {
    if (error)
      *error = 1;
    return 0;
  }
  const auto count = static_cast<int16_t>(points.size());
  into = header;
  // An open outline can be attached along its whole length, nodes 1 to the point count, whatever
  // the header says. A closed one keeps the header's nodes, cut down to the count: with 4 points,
  // a last node of 9 becomes 4.
  if (!WDRL_ClosedWendrel(&outline)) {
    into.firstAttachNode = 1;
    into.lastAttachNode = count;
  }
  into.firstAttachNode = std::min(into.firstAttachNode, count);
  into.lastAttachNode = std::min(into.lastAttachNode, count);
  // Only the two low bits of the kind are kept, so 6 is stored as 2.
  into.shapeKind = static_cast<int16_t>(into.shapeKind & 3);
  // Colour and linetype come from the outline and override those in the header.
  into.colour = outline.color;
  into.linetype = outline.linetype;
  into.points.swap(points);
  return 1;
}

} // namespace

// The name is the key within the group. A shape with the same name is overwritten in place and
// keeps its index, so SITs that refer to it still resolve; otherwise the shape is appended.
int road_SaveShape(int group, const Shape &header, const Wendrel &outline, int *shape,
                   int32_t *error) {
  ShapeGroup *g = GroupAt(group);
  if (!g)
    return 0;
  int index = -1;
  if (!road_GetShapeIndex(group, header.name, &index)) {
    try {
      g->shapes.emplace_back();
    } catch (const std::bad_alloc &) {
      if (error)
        *error = 1;
      return 0;
    }
    // The empty entry was added before the outline is converted, so a failure has to pop it again
    // to leave the list as it was.
    index = static_cast<int>(g->shapes.size()) - 1;
    if (!StoreShape(g->shapes.back(), header, outline, error)) {
      g->shapes.pop_back();
      return 0;
    }
  } else if (!StoreShape(g->shapes[static_cast<std::size_t>(index)], header, outline, error)) {
    return 0;
  }
  if (shape)
    *shape = index;
  return 1;
}

// Refuses a name that another shape of the group holds, while the shape's own name is fine. The
// index does not change.
int road_EditShape(int group, int shape, const Shape &header, const Wendrel &outline,
                   int32_t *error) {
  Shape *s = road_GetShapePtr(group, shape);
  int other = -1;
  if (!s || (road_GetShapeIndex(group, header.name, &other) && other != shape))
    return 0;
  return StoreShape(*s, header, outline, error);
}

int road_GetShape(int group, int shape, Shape *header) {
  const Shape *s = road_GetShapePtr(group, shape);
  if (!s || !header)
    return 0;
  *header = *s;
  // The points are cleared, so the caller gets the header alone; the outline comes from
  // road_GetShapeWendrel.
  header->points.clear();
  return 1;
}

int road_GetShapeWendrel(int group, int shape, Wendrel *w, int32_t *error) {
  const Shape *s = road_GetShapePtr(group, shape);
  if (!s || !w)
    return 0;
  // A failed conversion shows only in the error word: the function returns 1 whenever the shape
  // exists.
  road_PointListToWendrel(s->points, w, error);
  w->color = s->colour;
  w->linetype = s->linetype;
  return 1;
}

// Copies within a group under a new name, or between groups. A shape in the target group that
// already has the new name is replaced and keeps its index.
int road_CopyShape(int fromGroup, int toGroup, const char *name, const char *newName,
                   int32_t *error) {
  int index = -1;
  if (!name || !newName || (fromGroup == toGroup && SameName(name, newName)) ||
      !GroupAt(toGroup) || !road_GetShapeIndex(fromGroup, name, &index))
    return 0;
  try {
    // Working on a separate copy keeps the source intact when the target is the same group and its
    // list moves on growing.
    Shape copy = *road_GetShapePtr(fromGroup, index);
    PutName(copy.name, newName);
    ShapeGroup *g = GroupAt(toGroup);
    int existing = -1;
    if (road_GetShapeIndex(toGroup, newName, &existing))
      g->shapes[static_cast<std::size_t>(existing)] = std::move(copy);
    else
      g->shapes.push_back(std::move(copy));
  } catch (const std::bad_alloc &) {
    if (error)
      *error = 1;
    return 0;
  }
  return 1;
}

// Only references within the same group move. Removing shape 1 of group 0 drops SITs on (0, 1),
// turns (0, 3) into (0, 2) and leaves (1, 3) alone.
void road_UnlinkShape(int group, int shape) {
  UnlinkSits([&](const Sit &s) { return s.shapeGroup == group && s.shape == shape; },
             [&](Sit &s) {
               if (s.shapeGroup == group && s.shape > shape)
                 --s.shape;
             });
}

int road_DeleteShape(int group, int shape) {
  ShapeGroup *g = GroupAt(group);
  if (!g || !InRange(g->shapes, shape))
    return 0;
  // Same order as for a group: fix the references, erase, then renumber against the final indices.
  road_UnlinkShape(group, shape);
  g->shapes.erase(g->shapes.begin() + shape);
  RenumberAll();
  return 1;
}

// ---- Templates

std::vector<Template> *road_GetTemplateList(int road, int roadway, int side) {
  // Side -1 picks the road's own templates and ignores the roadway; sides from 0 pick a roadway's
  // list. Anything that does not resolve gives null.
  Road *r = RoadAt(road);
  if (!r || side < -1 || side >= corvex::kRoadSides)
    return nullptr;
  if (side < 0)
    return &r->templates;
  if (!InRange(r->roadways, roadway))
    return nullptr;
  return &r->roadways[static_cast<std::size_t>(roadway)].templates[side];
}

int road_GetNumberTemplates(int road, int roadway, int side) {
  const auto *list = road_GetTemplateList(road, roadway, side);
  return list ? static_cast<int>(list->size()) : 0;
}

Template *road_GetTemplatePtr(int road, int roadway, int side, int index) {
  auto *list = road_GetTemplateList(road, roadway, side);
  return list && InRange(*list, index) ? &(*list)[static_cast<std::size_t>(index)] : nullptr;
}

// A missing template also gives 0.0, which is a possible real length, so check the index first
// where that matters.
double road_GetTemplateLength(int road, int roadway, int side, int index) {
  const Template *t = road_GetTemplatePtr(road, roadway, side, index);
  return t ? LengthOn(ListHal(road, roadway, side), t->station, t->zone) : 0.0;
}

double road_TemplateStationLength(int road, int roadway, int side, double station, int zone) {
  return LengthOn(ListHal(road, roadway, side), station, zone);
}

// Returns 1 with the index of the template at the station, or 0 with the place where one would be
// inserted. The list must be in order of length. With templates at lengths 0, 50 and 100, length
// 50 gives 1 and index 1, 70 gives 0 and index 2, and 150 gives 0 and index 3, one past the end.
int road_FindStationTemplate(int road, int roadway, int side, double station, int zone,
                             int *index) {
  const auto *list = road_GetTemplateList(road, roadway, side);
  int at = 0;
  int found = 0;
  if (list) {
    const int hal = ListHal(road, roadway, side);
    const double length = LengthOn(hal, station, zone);
    at = static_cast<int>(list->size());
    for (std::size_t i = 0; i < list->size(); ++i) {
      const double l = LengthOn(hal, (*list)[i].station, (*list)[i].zone);
      // The match is tested before the greater-than check, so a template lying just beyond the
      // station but within kTemplateMatch counts as found.
      if (std::fabs(l - length) < corvex::kTemplateMatch) {
        at = static_cast<int>(i);
        found = 1;
        break;
      }
      if (l > length) {
        at = static_cast<int>(i);
        break;
      }
    }
  }
  if (index)
    *index = at;
  return found;
}

// Turns the match or insertion point from road_FindStationTemplate into the template before, at,
// nearest to or after the station. The index is also written on failure, so the return value must
// be checked before it is used.
int road_FindTemplate(int road, int roadway, int side, int mode, double station, int zone,
                      int *index) {
  using namespace corvex;
  const int count = road_GetNumberTemplates(road, roadway, side);
  int at = 0;
  const int found = road_FindStationTemplate(road, roadway, side, station, zone, &at);
  auto result = [&](int ok, int i) {
    if (index)
      *index = i;
    return ok;
  };
  // An empty list fails in each mode, with index -1 for the two forward modes and 0 for the
  // others.
  if (count == 0)
    return result(0, mode == FIND_GE || mode == FIND_GT ? count - 1 : 0);
  switch (mode) {
  case FIND_LT:
    // Whether or not there was a match, the entry before this position is the last one short of
    // the station.
    return at > 0 ? result(1, at - 1) : result(0, 0);
  case FIND_LE:
    if (found)
      return result(1, at);
    return at > 0 ? result(1, at - 1) : result(0, 0);
  case FIND_EQ:
    return result(found, at);
  case FIND_NR: {
    if (found || at == 0)
      return result(1, at);
    if (at >= count)
      return result(1, count - 1);
    const int hal = ListHal(road, roadway, side);
    const double length = LengthOn(hal, station, zone);
    // The station lies between two templates here, so both distances are positive. A tie goes to
    // the later one: with templates at 0 and 100, length 50 picks the one at 100.
    const double before = length - road_GetTemplateLength(road, roadway, side, at - 1);
    const double after = road_GetTemplateLength(road, roadway, side, at) - length;
    return result(1, after <= before ? at : at - 1);
  }
  case FIND_GE:
    if (found)
      return result(1, at);
    return at < count ? result(1, at) : result(0, count - 1);
  case FIND_GT: {
    // A match has to be stepped over, while an insertion point is already the first template
    // beyond the station.
    const int next = found ? at + 1 : at;
    return next < count ? result(1, next) : result(0, count - 1);
  }
  default:
    return result(0, 0);
  }
}

// A template already at the station is reused: its SITs are emptied and its name replaced, but its
// stored station and zone stay.
int road_SaveTemplate(int road, int roadway, int side, double station, int zone,
                      const char *name, int *index, int32_t *error) {
  auto *list = road_GetTemplateList(road, roadway, side);
  if (!list)
    return 0;
  int at = 0;
  if (road_FindStationTemplate(road, roadway, side, station, zone, &at)) {
    Template &t = (*list)[static_cast<std::size_t>(at)];
    for (auto &sits : t.sits)
      road_FreeSitList(sits);
    PutName(t.name, name);
  } else {
    Template t;
    t.station = station;
    t.zone = zone;
    PutName(t.name, name);
    try {
      // Inserting where the search stopped keeps the list in order of length, which
      // road_FindStationTemplate relies on.
      list->insert(list->begin() + at, std::move(t));
    } catch (const std::bad_alloc &) {
      if (error)
        *error = 1;
      return 0;
    }
  }
  if (index)
    *index = at;
  return 1;
}

// For a missing template the outputs still get values: station 0, zone 1, an empty name and no
// SITs. Each pointer may be null.
int road_GetHeaderTemplate(int road, int roadway, int side, int index, double *station,
                           int *zone, char *name, int *count0, int *count1) {
  const Template *t = road_GetTemplatePtr(road, roadway, side, index);
  if (!t) {
    if (station)
      *station = 0;
    if (zone)
      *zone = 1;
    if (name)
      *name = '\0';
    if (count0)
      *count0 = 0;
    if (count1)
      *count1 = 0;
    return 0;
  }
  if (station)
    *station = t->station;
  if (zone)
    *zone = t->zone;
  if (name)
    std::memcpy(name, t->name, sizeof t->name);
  if (count0)
    *count0 = static_cast<int>(t->sits[0].size());
  if (count1)
    *count1 = static_cast<int>(t->sits[1].size());
  return 1;
}

int road_PutTemplateName(int road, int roadway, int side, int index, const char *name) {
  Template *t = road_GetTemplatePtr(road, roadway, side, index);
  if (!t)
    return 0;
  PutName(t->name, name);
  return 1;
}

int road_DeleteTemplate(int road, int roadway, int side, int index) {
  auto *list = road_GetTemplateList(road, roadway, side);
  if (!list || !InRange(*list, index))
    return 0;
  list->erase(list->begin() + index);
  return 1;
}

// Copies the SITs of both lists to another station on the same side. The target gets an empty
// name, and any SITs it held are replaced.
int road_CopyTemplate(int side, int fromRoad, int fromRoadway, double fromStation, int fromZone,
                      int toRoad, int toRoadway, double toStation, int toZone, int32_t *error) {
  auto *fromList = road_GetTemplateList(fromRoad, fromRoadway, side);
  auto *toList = road_GetTemplateList(toRoad, toRoadway, side);
  if (!fromList || !toList || (fromList == toList && fromStation == toStation && fromZone == toZone))
    return 0;
  // The source is looked up before the target is touched: an absent source changes nothing.
  int source = -1;
  if (!road_FindStationTemplate(fromRoad, fromRoadway, side, fromStation, fromZone, &source))
    return 0;
  std::vector<Sit> copies[2];
  try {
    // The SITs are copied out before the target is saved, since that step can move the templates
    // of a shared list and empties a template it finds at the target station.
    const Template &s = (*fromList)[static_cast<std::size_t>(source)];
    copies[0] = s.sits[0];
    copies[1] = s.sits[1];
  } catch (const std::bad_alloc &) {
    if (error)
      *error = 1;
    return 0;
  }
  int target = -1;
  if (!road_SaveTemplate(toRoad, toRoadway, side, toStation, toZone, "", &target, error))
    return 0;
  Template &t = (*toList)[static_cast<std::size_t>(target)];
  // Swapping needs no memory, so nothing can fail once the target exists.
  t.sits[0].swap(copies[0]);
  t.sits[1].swap(copies[1]);
  return 1;
}

// Swapping with an empty vector gives the memory back, which clear() need not do.
void road_FreeSitList(std::vector<Sit> &list) { std::vector<Sit>().swap(list); }

// ---- SITs

std::vector<Sit> *road_GetSitList(int road, int roadway, int side, int index, int list) {
  if (list < 0 || list > 1)
    return nullptr;
  // Road -1 stands for the template buffer; roadway, side and index are then ignored.
  if (road == -1) {
    RoadDesign *d = road_Get();
    return d ? &d->templateBuffer.sits[list] : nullptr;
  }
  Template *t = road_GetTemplatePtr(road, roadway, side, index);
  return t ? &t->sits[list] : nullptr;
}

int road_NumberShapesinTemplate(int road, int roadway, int side, int index, int list) {
  const auto *sits = road_GetSitList(road, roadway, side, index, list);
  return sits ? static_cast<int>(sits->size()) : 0;
}

int road_SaveShapeinTemplate(int road, int roadway, int side, int index, int list,
                             int position, const Sit &sit, int32_t *error) {
  auto *sits = road_GetSitList(road, roadway, side, index, list);
  if (!sits)
    return 0;
  // Out-of-range positions are accepted: -1 inserts at the front, and one past the end or more
  // appends.
  const int at = std::clamp(position, 0, static_cast<int>(sits->size()));
  try {
    sits->insert(sits->begin() + at, sit);
  } catch (const std::bad_alloc &) {
    if (error)
      *error = 1;
    return 0;
  }
  road_RenumberSits(road, roadway, side, index, list);
  return 1;
}

int road_EditShapeinTemplate(int road, int roadway, int side, int index, int list,
                             int position, const Sit &sit) {
  auto *sits = road_GetSitList(road, roadway, side, index, list);
  if (!sits || !InRange(*sits, position))
    return 0;
  (*sits)[static_cast<std::size_t>(position)] = sit;
  // The new SIT brings its own number and chain flag, so both are worked out again, for this SIT
  // and those after it.
  road_RenumberSits(road, roadway, side, index, list);
  return 1;
}

int road_GetShapeinTemplate(int road, int roadway, int side, int index, int list,
                            int position, Sit *sit) {
  const auto *sits = road_GetSitList(road, roadway, side, index, list);
  if (!sits || !InRange(*sits, position) || !sit)
    return 0;
  *sit = (*sits)[static_cast<std::size_t>(position)];
  return 1;
}

int road_DeleteShapeinTemplate(int road, int roadway, int side, int index, int list,
                               int position) {
  auto *sits = road_GetSitList(road, roadway, side, index, list);
  if (!sits || !InRange(*sits, position))
    return 0;
  if (sits->size() == 1)
    road_FreeSitList(*sits);
  else
    sits->erase(sits->begin() + position);
  road_RenumberSits(road, roadway, side, index, list);
  return 1;
}

// Sets sitWord3 and the kSitChained flag by side. Road lists and the template buffer count 1, 2, 3
// and return the count; side 0 chains each SIT with number 0 and returns 0; side 1 shares a number
// among SITs that continue one another and returns one more than the number of sequences.
int road_RenumberSits(int road, int roadway, int side, int index, int list) {
  auto *sits = road_GetSitList(road, roadway, side, index, list);
  if (!sits)
    return 0;
  const auto clearChain = [](Sit &s) { s.sitFlagsA &= static_cast<uint16_t>(~corvex::kSitChained); };
  if (side == -1 || road == -1) {
    int16_t n = 0;
    for (Sit &s : *sits) {
      clearChain(s);
      s.sitWord3 = ++n;
    }
    return n;
  }
  if (side == 0) {
    for (Sit &s : *sits) {
      s.sitFlagsA |= corvex::kSitChained;
      s.sitWord3 = 0;
    }
    return 0;
  }
  if (side != 1)
    return 0;
  int16_t sequences = 0;
  for (std::size_t i = 0; i < sits->size(); ++i) {
    Sit &s = (*sits)[i];
    clearChain(s);
    bool continues = false;
    // The value 2 in bits 3-5 asks for chaining to the SIT before, so the first SIT never
    // qualifies. The flag is set even when the SIT then starts a new sequence.
    if (i > 0 && ((s.sitFlagsA >> 3) & 7) == 2) {
      s.sitFlagsA |= corvex::kSitChained;
      const Sit &prev = (*sits)[i - 1];
      const Shape *shape = road_GetShapePtr(prev.shapeGroup, prev.shape);
      const int points = shape ? static_cast<int>(shape->points.size()) : 0;
      // A SIT continues the sequence when sitWord2 is not an inner node of the previous shape,
      // bits 9-10 and the material agree, and both reals are practically 0. With 5 points, a
      // sitWord2 of 1 to 4 breaks the sequence while 0 or 5 continues it. A previous shape that
      // does not resolve counts as 0 points, so sitWord2 then never breaks it.
      continues = (s.sitWord2 < 1 || s.sitWord2 >= points) &&
                  ((s.sitFlagsA >> 9) & 3) == ((prev.sitFlagsA >> 9) & 3) &&
                  s.sitMaterial == prev.sitMaterial && std::fabs(s.sitReal1) < 0.0001f &&
                  std::fabs(s.sitReal2) < 0.0001f;
    }
    if (continues)
      s.sitWord3 = (*sits)[i - 1].sitWord3;
    else
      s.sitWord3 = ++sequences;
  }
  // For three SITs where only the second continues, the numbers are 1, 1, 2 and the result is 3.
  // An empty list gives 1.
  return sequences + 1;
}

// ---- Buffers

int road_NumberBufferSit() {
  RoadDesign *d = road_Get();
  return d ? static_cast<int>(d->sitBuffer.size()) : 0;
}

void road_FreeBufferSit() {
  if (RoadDesign *d = road_Get())
    road_FreeSitList(d->sitBuffer);
}

int road_GetBufferSit(int n, Sit *sit) {
  RoadDesign *d = road_Get();
  if (!d || !sit || !InRange(d->sitBuffer, n))
    return 0;
  *sit = d->sitBuffer[static_cast<std::size_t>(n)];
  return 1;
}

int road_SaveBufferSit(const Sit &sit, int32_t *error) {
  RoadDesign *d = road_Get();
  if (!d)
    return 0;
  try {
    d->sitBuffer.push_back(sit);
  } catch (const std::bad_alloc &) {
    if (error)
      *error = 1;
    return 0;
  }
  return 1;
}

int road_DeleteBufferSit(int n) {
  RoadDesign *d = road_Get();
  if (!d || !InRange(d->sitBuffer, n))
    return 0;
  d->sitBuffer.erase(d->sitBuffer.begin() + n);
  return 1;
}

void road_FreeTemplateBuffer() { road_InitTemplateBuffer(); }

int road_SaveTemplateBuffer(int road, int roadway, int side, int index, int32_t *error) {
  const Template *t = road_GetTemplatePtr(road, roadway, side, index);
  RoadDesign *d = road_Get();
  if (!t || !d)
    return 0;
  try {
    // The copy is made aside and then moved in, so running out of memory leaves the old buffer
    // content in place.
    Template copy = *t;
    d->templateBuffer = std::move(copy);
  } catch (const std::bad_alloc &) {
    if (error)
      *error = 1;
    return 0;
  }
  return 1;
}

// Replaces the SITs and the name of an existing template but keeps its station and zone. The
// buffer is copied, not emptied, so it can be retrieved again.
int road_RetrieveTemplateBuffer(int road, int roadway, int side, int index, int32_t *error) {
  Template *t = road_GetTemplatePtr(road, roadway, side, index);
  RoadDesign *d = road_Get();
  if (!t || !d)
    return 0;
  std::vector<Sit> copies[2];
  try {
    copies[0] = d->templateBuffer.sits[0];
    copies[1] = d->templateBuffer.sits[1];
  } catch (const std::bad_alloc &) {
    if (error)
      *error = 1;
    return 0;
  }
  t->sits[0].swap(copies[0]);
  t->sits[1].swap(copies[1]);
  std::memcpy(t->name, d->templateBuffer.name, sizeof t->name);
  return 1;
}

// ---- After a read

void road_FixupSitsAfterRead() {
  RoadDesign *d = road_Get();
  if (!d)
    return;
  // Only roadway templates have their fields reset; the roads' own templates just take part in the
  // renumbering at the end.
  for (Road &road : d->roads)
    for (Roadway &way : road.roadways)
      for (int side = 0; side < 2; ++side)
        for (Template &t : way.templates[side])
          for (auto &list : t.sits) {
            for (std::size_t i = 0; i < list.size(); ++i) {
              Sit &s = list[i];
              s.sitReal2 = 0;
              // The material is cleared first, so side 0 SITs and those without a valid shape end
              // up with -1.
              s.sitMaterial = -1;
              s.halLink1 = -1;
              s.sitFlagsA &= static_cast<uint16_t>(~0x7F8u); // bits 3-10
              if (side != 1)
                continue;
              // A shape that does not resolve leaves the material unset.
              if (const Shape *shape = road_GetShapePtr(s.shapeGroup, s.shape))
                s.sitMaterial = shape->shapeMaterial2;
              // The previous SIT already has its final material here, as the list is walked
              // forwards. Two unset materials of -1 also count as equal.
              if (i > 0 && s.sitMaterial == list[i - 1].sitMaterial) {
                s.sitReal1 = s.sitReal2 = 0;
                s.sitWord2 = 0;
                // Puts 2 in bits 3-5, the chaining request that road_RenumberSits looks for. With
                // sitWord2 and both reals at 0 and bits 9-10 cleared, its other tests pass too, so
                // materials 4, 4, 7 are numbered 1, 1, 2.
                s.sitFlagsA = static_cast<uint16_t>(s.sitFlagsA | 2u << 3);
              }
            }
          }
  // Has to run last, because it reads the materials and flags set above.
  RenumberAll();
}
