// Road exchange bodies: road shapes, templates and shapes in templates, the SIT flag words and
// the shape-name repair of older files.
#include "roads/road_bodies.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

#include "core/runtime/host.h"
#include "core/records/rec.h"
#include "core/runtime/settings.h"

using corvex::kReadDamaged;
using corvex::kReadFailed;
using corvex::kReadOk;
using corvex::kRoadNameLen;
using corvex::kRoadNameStored;
using namespace corvex::io;
using namespace corvex::chunk;

namespace {

// Minimum bytes of an element that follows in a chunk of its own (index entry and the
// indices that locate it).
constexpr int64_t kElementChunkMin = kIndexEntryBytes + 8;
// Two doubles, the 32-bit flags and the 32-bit text length make 8 + 8 + 4 + 4 = 24 bytes; an empty
// description adds nothing.
constexpr int64_t kPointNodeMin = 24;    // x, y, flags, length
// The leading real (4), two 17-byte names (34), two flag words (4) and five 16-bit values (10)
// make 52 bytes. The 4-byte attachment is left out, so this is a lower bound.
constexpr int64_t kFirstFormSitMin = 52; // up to the attachment
// Station (8), zone (4) and the two SIT counts (4 each) make 20 bytes, the size of a template
// whose lists are both empty.
constexpr int64_t kFirstFormTemplateMin = 20;

// The sign test comes first because a negative index cast to unsigned would turn into a huge
// number. It also makes -1, the "none" value, count as out of range.
template <class V> bool InRange(const V &v, int64_t index) {
  return index >= 0 && static_cast<uint64_t>(index) < v.size();
}

void PutName(BinStream *s, const char *name) { PutText(s, name, kRoadNameStored); }
// Clears all 18 bytes and then fills at most 17, so the name ends in a zero even when each stored
// byte is used.
void GetName(BinStream *s, char *name) {
  std::memset(name, 0, kRoadNameLen);
  GetText(s, name, kRoadNameStored);
}

// An empty name counts as not found without a lookup, so a zero-filled name in the file can't
// match an entry.
bool FindGroup(const char *name, int *index) {
  return name[0] != '\0' && road_GetShapeGroupIndex(name, index);
}

bool FindShape(int group, const char *name, int *index) {
  return name[0] != '\0' && road_GetShapeIndex(group, name, index);
}

// Group found by name or created with `kind`.
int GroupForName(const char *name, int kind, int *index) {
  // A group that already exists keeps its own kind; `kind` matters only for a new one.
  if (FindGroup(name, index))
    return kReadOk;
  int failed = 0;
  road_NewShapeGroup(name, kind, index, &failed);
  return failed ? kReadFailed : kReadOk;
}

// The shape fields from the group name to the point count (first form and current form).
struct ShapeHead {
  char groupName[kRoadNameLen] = {};
  // Stays in force for files before version 842, which carry no group kind.
  int16_t groupKind = 5;
  int32_t index = 0;
  Shape shape;
  int32_t pointCount = 0;
};

// The order of these reads is the file layout and has to stay in step with PutShapeFields.
// shapeMaterial2 and shapeWord10 are absent because they follow the point count, and only in newer
// files.
void GetShapeFields(BinStream *s, Shape &sh) {
  Get(s, sh.colour);
  Get(s, sh.linetype);
  Get(s, sh.shapeKind);
  Get(s, sh.shapeMaterial1);
  Get(s, sh.shapeWord7);
  Get(s, sh.shapeWord8);
  Get(s, sh.shapeWord9);
  Get(s, sh.shapeReal);
  Get(s, sh.shapeMaterial3);
  Get(s, sh.firstAttachNode);
  Get(s, sh.lastAttachNode);
}

void PutShapeFields(BinStream *s, const Shape &sh) {
  Put(s, sh.colour);
  Put(s, sh.linetype);
  Put(s, sh.shapeKind);
  Put(s, sh.shapeMaterial1);
  Put(s, sh.shapeWord7);
  Put(s, sh.shapeWord8);
  Put(s, sh.shapeWord9);
  Put(s, sh.shapeReal);
  Put(s, sh.shapeMaterial3);
  Put(s, sh.firstAttachNode);
  Put(s, sh.lastAttachNode);
}

// Resolves a SIT's group and shape names (-1 each when not found).
void ResolveSitNames(Sit &sit, const char *groupName, const char *shapeName) {
  int g = -1, sh = -1;
  if (FindGroup(groupName, &g) && FindShape(g, shapeName, &sh)) {
    sit.shapeGroup = static_cast<int16_t>(g);
    sit.shape = static_cast<int16_t>(sh);
  } else {
    // A known group with an unknown shape keeps the group index and loses only the shape. The
    // lookup is repeated because the condition above fails in both cases.
    sit.shapeGroup = static_cast<int16_t>(FindGroup(groupName, &g) ? g : -1);
    sit.shape = -1;
  }
}

void GetAttach(BinStream *s, Sit &sit) {
  // The form is chosen from bits 0-3 of sitFlagsB, so the caller must set that word first. Both
  // branches consume 4 bytes, which keeps the stream in step either way.
  if (sit.AttachIsReal()) {
    float v = 0;
    Get(s, v);
    sit.SetAttachReal(v);
  } else {
    int16_t w[2] = {};
    Get(s, w[0]);
    Get(s, w[1]);
    sit.SetAttachWord(0, w[0]);
    sit.SetAttachWord(1, w[1]);
  }
}

// The first-form SIT of chunk 1080 (flags read as 16-bit values and converted). False when
// its group or shape is not found (the caller drops it).
bool ReadFirstFormSit(BinStream *s, Sit &sit) {
  // Fields this form doesn't carry, such as sitMaterial and sitPhase, keep the defaults of a new
  // Sit.
  sit = Sit{};
  Get(s, sit.sitReal1);
  char groupName[kRoadNameLen], shapeName[kRoadNameLen];
  GetName(s, groupName);
  GetName(s, shapeName);
  int16_t w1 = Get<int16_t>(s), w2 = Get<int16_t>(s);
  Get(s, sit.halLink2);
  Get(s, sit.valLink2);
  Get(s, sit.sitWord4);
  Get(s, sit.sitWord5);
  Get(s, sit.sitWord6);
  auto u1 = static_cast<uint16_t>(w1), u2 = static_cast<uint16_t>(w2);
  // Keeps bits 0-1, puts 2 into the field at bits 3-5 and sets bits 11 and 13. With both low bits
  // set the result is 0x2813.
  sit.sitFlagsA = static_cast<uint16_t>((u1 & 3) | (2u << 3) | (1u << 11) | (1u << 13));
  uint16_t b = static_cast<uint16_t>(u2 & 0x7F);
  // Moves the old bits to their present places: 8 to 7, 9 to 8 and 11 to 9, while 10 stays at 10.
  // For example 0x0900 (bits 8 and 11) becomes 0x0280.
  b = static_cast<uint16_t>(b | ((u2 >> 8) & 1) << 7 | ((u2 >> 9) & 1) << 8 |
                            ((u2 >> 11) & 1) << 9 | ((u2 >> 10) & 1) << 10);
  // The field at bit 11 gets 1 when there is a second VAL link and 2 when there is none, so
  // valLink2 has to be read before this.
  b = static_cast<uint16_t>(b | (sit.valLink2 >= 0 ? 1u : 2u) << 11);
  sit.sitFlagsB = b;
  // Needs the sitFlagsB stored just above, whose low four bits come unchanged from the file and
  // select the form.
  GetAttach(s, sit);
  ResolveSitNames(sit, groupName, shapeName);
  // The verdict comes only after the whole SIT has been consumed, so a dropped entry still leaves
  // the stream at the start of the next one.
  return sit.shapeGroup >= 0 && sit.shape >= 0;
}

// A first-form SIT list: count, SITs; dropped entries removed, message 1100 when emptied.
int ReadFirstFormSitList(BinStream *s, std::vector<Sit> &list) {
  int32_t n = Get<int32_t>(s);
  list.clear();
  // A stored count of zero is a normal empty list and gives no message, unlike a list that loses
  // all its entries below.
  if (n <= 0)
    return kReadOk;
  if (!CountFits(s, n, kFirstFormSitMin))
    return kReadDamaged;
  try {
    list.reserve(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc &) {
    host_MessageInt(1, 0);
    return kReadOk;
  }
  for (int32_t i = 0; i < n; ++i) {
    Sit sit;
    if (ReadFirstFormSit(s, sit))
      list.push_back(sit);
  }
  if (list.empty()) {
    // The swap gives back the storage reserved for the count, which clear() would keep.
    std::vector<Sit>().swap(list);
    host_MessageInt(1100, 0);
  } else {
    list.shrink_to_fit();
  }
  return kReadOk;
}

} // namespace

// ---- SIT flags

uint16_t sit_PackFlagsA(uint16_t a) { return static_cast<uint16_t>(a & ~(0x0004u | 0xC000u)); }

uint16_t sit_PackFlagsB(uint16_t b) {
  // The mask 0x79FF drops bits 9, 10 and 15; bits 9 and 10 then return with their places
  // exchanged. For example 0x0200 becomes 0x0400, and a second pass gives 0x0200 again.
  return static_cast<uint16_t>((b & 0x79FFu) | ((b >> 9) & 1u) << 10 | ((b >> 10) & 1u) << 9);
}

// Turns the file's flag words into the in-memory ones. The version steps add up: a file of version
// 855 goes through all three. sit.valLink2 must already be read, since the oldest step depends on
// it.
void sit_UnpackFlags(Sit &sit, uint16_t fileA, uint16_t fileB, int32_t fileVersion) {
  uint16_t a = sit_PackFlagsA(fileA);
  uint16_t b = sit_PackFlagsB(fileB); // the swap is its own inverse; bit 15 cleared
  if (fileVersion < 869)
    b = static_cast<uint16_t>(b & ~0x4000u);
  if (fileVersion < 858) {
    // Keeps bits 0-10, sets bit 13, and sets bit 11 unless the field at bits 3-5 holds 2. So
    // 0x0010 (field 2) becomes 0x2010, while 0x0008 (field 1) becomes 0x2808.
    uint16_t rebuilt = static_cast<uint16_t>((a & 0x07FFu) | 0x2000u);
    if (((a >> 3) & 7u) != 2u)
      rebuilt = static_cast<uint16_t>(rebuilt | 0x0800u);
    a = rebuilt;
  }
  if (fileVersion < 856)
    b = static_cast<uint16_t>((b & ~0x3800u) | (sit.valLink2 < 0 ? 2u : 1u) << 11);
  sit.sitFlagsA = a;
  sit.sitFlagsB = b;
}

// ---- Road exchange writers

void project_WritePointNode(const PointListNode &p, BinStream *s) {
  Put(s, p.x);
  Put(s, p.y);
  // Only the 13 defined bits travel; the reader applies the same mask.
  Put<uint32_t>(s, p.flags & 0x1FFFu);
  PutCountedText32(s, p.description);
}

// Returns the result of reading the description, whose length is the 32-bit value in front of the
// text.
int project_ReadPointNode(PointListNode &p, BinStream *s) {
  Get(s, p.x);
  Get(s, p.y);
  p.flags = Get<uint32_t>(s) & 0x1FFFu;
  return GetCountedText(s, Get<int32_t>(s), p.description);
}

void project_WriteShapeGroup(int group, const ShapeGroup &entry, BinStream *s) {
  Put<int32_t>(s, group);
  PutName(s, entry.name);
  Put(s, entry.kind);
  // Only the number of shapes goes out here; the shapes themselves are written by
  // project_WriteShape.
  Put<int32_t>(s, static_cast<int32_t>(entry.shapes.size()));
}

// Writes one shape without its points, or nothing at all when an index is out of range. The group
// is identified by name here, whereas project_WriteShapePoints uses its index.
void project_WriteShape(int group, int shape, BinStream *s) {
  RoadDesign *d = road_Get();
  if (!d || !InRange(d->shapeGroups, group))
    return;
  const ShapeGroup &g = d->shapeGroups[static_cast<std::size_t>(group)];
  if (!InRange(g.shapes, shape))
    return;
  const Shape &sh = g.shapes[static_cast<std::size_t>(shape)];
  PutName(s, g.name);
  Put<int32_t>(s, shape);
  PutName(s, sh.name);
  PutShapeFields(s, sh);
  Put<int32_t>(s, static_cast<int32_t>(sh.points.size()));
  // These two follow the point count because project_ReadShapeHead expects them there from version
  // 847 on.
  Put(s, sh.shapeWord10);
  Put(s, sh.shapeMaterial2);
}

void project_WriteShapePoints(int group, int shape, int point, BinStream *s) {
  RoadDesign *d = road_Get();
  if (!d || !InRange(d->shapeGroups, group))
    return;
  const ShapeGroup &g = d->shapeGroups[static_cast<std::size_t>(group)];
  if (!InRange(g.shapes, shape))
    return;
  const Shape &sh = g.shapes[static_cast<std::size_t>(shape)];
  if (!InRange(sh.points, point))
    return;
  // Each point carries its full address of group, shape and position, so it can be placed without
  // relying on its neighbours.
  Put<int32_t>(s, group);
  Put<int32_t>(s, shape);
  Put<int32_t>(s, point);
  project_WritePointNode(sh.points[static_cast<std::size_t>(point)], s);
}

void project_WriteTemplate(int road, int roadway, int side, int index, const Template &t,
                           BinStream *s) {
  Put<int32_t>(s, road);
  Put<int32_t>(s, roadway);
  Put<int32_t>(s, side);
  Put<int32_t>(s, index);
  Put(s, t.station);
  Put(s, t.zone);
  // Just the counts of the two lists are stored. project_ReadTemplate sizes the lists from them,
  // and the SITs follow through project_WriteSit.
  Put<int32_t>(s, static_cast<int32_t>(t.sits[0].size()));
  Put<int32_t>(s, static_cast<int32_t>(t.sits[1].size()));
  PutName(s, t.name);
}

void project_WriteSit(int road, int roadway, int side, int index, int list, int sitIndex,
                      const Sit &sit, BinStream *s) {
  Put<int32_t>(s, road);
  Put<int32_t>(s, roadway);
  Put<int32_t>(s, side);
  Put<int32_t>(s, index);
  Put<int32_t>(s, list);
  Put<int32_t>(s, sitIndex);
  Put(s, sit.sitReal1);
  RoadDesign *d = road_Get();
  const ShapeGroup *g = d && InRange(d->shapeGroups, sit.shapeGroup)
                            ? &d->shapeGroups[static_cast<std::size_t>(sit.shapeGroup)]
                            : nullptr;
  // The shape is stored by name and looked up again on reading, so the link doesn't depend on the
  // indices staying the same.
  if (g && InRange(g->shapes, sit.shape)) {
    PutName(s, g->name);
    PutName(s, g->shapes[static_cast<std::size_t>(sit.shape)].name);
  } else {
    // Fills the place of both names, 34 bytes, to keep the layout fixed. They read back as empty
    // names, which give -1 for group and shape, even if the group alone was valid.
    PutZeros(s, 2 * kRoadNameStored);
  }
  Put(s, sit_PackFlagsA(sit.sitFlagsA));
  Put(s, sit_PackFlagsB(sit.sitFlagsB));
  Put(s, sit.halLink2);
  Put(s, sit.valLink2);
  Put(s, sit.sitWord4);
  Put(s, sit.sitWord5);
  Put(s, sit.sitWord6);
  // Packing leaves bits 0-3 of sitFlagsB in place, so the reader makes the same choice between one
  // real and two words.
  if (sit.AttachIsReal()) {
    Put(s, sit.AttachReal());
  } else {
    Put(s, sit.AttachWord(0));
    Put(s, sit.AttachWord(1));
  }
  // From here the order follows the versions in which project_ReadSit starts to expect the fields:
  // 848, 853, 856, 857, 861 and 874. Moving one would break that reader's version tests.
  Put(s, sit.sitReal2);
  Put(s, sit.sitMaterial);
  Put(s, sit.halLink1);
  Put(s, sit.sitWord3);
  Put(s, sit.sitWord2);
  Put(s, sit.sitReal4);
  Put(s, sit.sitPhase);
  Put(s, sit.sitWord1);
  Put(s, sit.sitReal3);
  Put(s, sit.valLink1);
}

void project_WriteMaterial(const Material &m, BinStream *s) {
  Put<uint32_t>(s, m.flags & 3u);
  Put(s, m.factor);
  PutName(s, m.name);
  Put(s, m.colour);
}

// ---- Road exchange readers

void project_ReadShapeFields(BinStream *s, Shape &shape) { GetShapeFields(s, shape); }

void project_ReadMaterial(Material &m, BinStream *s, int32_t fileVersion) {
  m.flags = Get<uint32_t>(s) & 3u;
  Get(s, m.factor);
  GetName(s, m.name);
  // Files before version 843 hold no colour, so nothing is read and the colour becomes 0.
  m.colour = fileVersion >= 843 ? Get<int16_t>(s) : int16_t{0};
}

void project_ReadShapeHead(BinStream *s, int32_t fileVersion, char *groupName, int32_t *index,
                           Shape &shape, int32_t *pointCount) {
  GetName(s, groupName);
  Get(s, *index);
  GetName(s, shape.name);
  GetShapeFields(s, shape);
  Get(s, *pointCount);
  if (fileVersion >= 847) {
    Get(s, shape.shapeWord10);
    Get(s, shape.shapeMaterial2);
  } else {
    // Older files have a single material at this point, so the second one repeats the first.
    shape.shapeWord10 = 0;
    shape.shapeMaterial2 = shape.shapeMaterial1;
  }
}

int project_ReadShapePoints(int32_t count, PointList &list, BinStream *s) {
  // Old points are released before the count is looked at, so a count of zero or less leaves an
  // empty list.
  PointList().swap(list);
  if (count <= 0)
    return kReadOk;
  if (int rc = SizeFor(s, list, count, kPointNodeMin); rc != kReadOk)
    return rc;
  for (PointListNode &p : list)
    if (int rc = project_ReadPointNode(p, s); rc != kReadOk)
      return rc;
  return kReadOk;
}

int project_ReadShape(BinStream *s, int32_t fileVersion) {
  ShapeHead h;
  GetName(s, h.groupName);
  if (fileVersion >= 842)
    Get(s, h.groupKind);
  GetName(s, h.shape.name);
  GetShapeFields(s, h.shape);
  Get(s, h.pointCount);
  h.shape.shapeWord10 = 0;
  h.shape.shapeMaterial2 = h.shape.shapeMaterial1;
  // The points go into a local list and the group is looked up only afterwards, so a damaged point
  // list returns before any group is created or shape replaced.
  PointList points;
  if (int rc = project_ReadShapePoints(h.pointCount, points, s); rc != kReadOk)
    return rc;
  h.shape.points = std::move(points);
  int g = -1;
  if (GroupForName(h.groupName, h.groupKind, &g) != kReadOk)
    return kReadFailed;
  auto &shapes = road_Get()->shapeGroups[static_cast<std::size_t>(g)].shapes;
  int existing = -1;
  // A shape of the same name is replaced in place. Its index stays the same, so SITs that refer to
  // it by index now get the new content. A shape with an empty name never matches and is appended.
  if (FindShape(g, h.shape.name, &existing)) {
    Shape &old = shapes[static_cast<std::size_t>(existing)];
    road_FreePointList(old.points);
    old = std::move(h.shape);
    return kReadOk;
  }
  try {
    shapes.push_back(std::move(h.shape));
  } catch (const std::bad_alloc &) {
    return kReadFailed;
  }
  return kReadOk;
}

int project_ReadStationSits(int32_t count, std::vector<Template> &list, BinStream *s,
                            int32_t /*fileVersion*/) {
  std::vector<Template>().swap(list);
  if (count <= 0)
    return kReadOk;
  int rc = SizeFor(s, list, count, kFirstFormTemplateMin);
  // Only this failure is reported with a message; other codes go straight back to the caller.
  if (rc == kReadFailed) {
    host_MessageInt(1, 0);
    return kReadFailed;
  }
  if (rc != kReadOk)
    return rc;
  for (Template &t : list) {
    Get(s, t.station);
    Get(s, t.zone);
    // Both SIT lists of a template follow its station and zone directly, so an error in one ends
    // the whole read: the start of the next template would be unknown.
    for (auto &sits : t.sits)
      if ((rc = ReadFirstFormSitList(s, sits)) != kReadOk)
        return rc;
  }
  return kReadOk;
}

namespace {

// The template list a road/roadway/side address names; rc tells why none.
std::vector<Template> *TemplateList(int32_t road, int32_t roadway, int32_t side, int *rc) {
  RoadDesign *d = road_Get();
  if (!d || road_CheckRoadIndex(road)) {
    *rc = kReadDamaged;
    return nullptr;
  }
  Road &r = d->roads[static_cast<std::size_t>(road)];
  // Side -1 means the road's own templates, and the roadway number is then ignored. Sides 0 to 3
  // need a valid roadway.
  if (side == -1)
    return &r.templates;
  if (side < 0 || side >= corvex::kRoadSides || !InRange(r.roadways, roadway)) {
    *rc = roadway < 0 ? kReadFailed : kReadDamaged;
    return nullptr;
  }
  return &r.roadways[static_cast<std::size_t>(roadway)].templates[side];
}

} // namespace

// Reads a template header into `dest`, or, when that is null, into the project slot its address
// names. That slot must exist already, because the list is not extended here.
int project_ReadTemplate(BinStream *s, int32_t fileVersion, Template *dest, int32_t *side) {
  int32_t road = Get<int32_t>(s), roadway = Get<int32_t>(s), sd = Get<int32_t>(s);
  int32_t index = Get<int32_t>(s);
  if (side)
    *side = sd;
  // The header is read into a local first, so a rejected address leaves the project unchanged.
  Template body;
  Get(s, body.station);
  Get(s, body.zone);
  int32_t n1 = Get<int32_t>(s), n2 = Get<int32_t>(s);
  if (fileVersion >= 856)
    GetName(s, body.name);
  Template *t = dest;
  if (!t) {
    if (road < 0 || index < 0)
      return kReadFailed;
    int rc = kReadOk;
    std::vector<Template> *list = TemplateList(road, roadway, sd, &rc);
    if (!list)
      return rc;
    if (!InRange(*list, index))
      return kReadDamaged;
    t = &(*list)[static_cast<std::size_t>(index)];
  }
  t->station = body.station;
  t->zone = body.zone;
  // For files before version 856 the local name is still empty, so this clears the name in the
  // target.
  std::memcpy(t->name, body.name, sizeof t->name);
  // Makes room for the SITs, which project_ReadSit later places by index, so a template has to be
  // read before its SITs. The minimum is that of a separate chunk because the SITs are not part of
  // this body.
  if (int rc = SizeFor(s, t->sits[0], n1, kElementChunkMin); rc != kReadOk)
    return rc;
  return SizeFor(s, t->sits[1], n2, kElementChunkMin);
}

int project_ReadSit(BinStream *s, int32_t fileVersion, Sit *dest) {
  int32_t road = Get<int32_t>(s), roadway = Get<int32_t>(s), side = Get<int32_t>(s);
  int32_t index = Get<int32_t>(s), list = Get<int32_t>(s), sitIndex = Get<int32_t>(s);
  Sit sit;
  Get(s, sit.sitReal1);
  char groupName[kRoadNameLen], shapeName[kRoadNameLen];
  GetName(s, groupName);
  GetName(s, shapeName);
  uint16_t fileA = Get<uint16_t>(s), fileB = Get<uint16_t>(s);
  Get(s, sit.halLink2);
  Get(s, sit.valLink2);
  Get(s, sit.sitWord4);
  Get(s, sit.sitWord5);
  Get(s, sit.sitWord6);
  sit.sitFlagsB = fileB; // bits 0-3 choose the attachment form; they are stored in place
  GetAttach(s, sit);
  // Fields newer than the file keep their Sit defaults. A version 850 file, for example, supplies
  // sitReal2 to sitWord3 but leaves sitPhase at -1 and sitWord1 at 4.
  if (fileVersion >= 848) {
    Get(s, sit.sitReal2);
    Get(s, sit.sitMaterial);
    Get(s, sit.halLink1);
    Get(s, sit.sitWord3);
  }
  if (fileVersion >= 853)
    Get(s, sit.sitWord2);
  if (fileVersion >= 856)
    Get(s, sit.sitReal4);
  if (fileVersion >= 857) {
    Get(s, sit.sitPhase);
    Get(s, sit.sitWord1);
  }
  if (fileVersion >= 861)
    Get(s, sit.sitReal3);
  if (fileVersion >= 874)
    Get(s, sit.valLink1);
  // Replaces the raw flag word used for the attachment with the converted one. It has to come
  // after valLink2 is read.
  sit_UnpackFlags(sit, fileA, fileB, fileVersion);
  // Unlike the first form, a SIT whose names aren't found is kept, with -1 in the unresolved
  // links.
  ResolveSitNames(sit, groupName, shapeName);
  Sit *target = dest;
  if (!target) {
    if (road < 0 || index < 0 || list < 0 || sitIndex < 0)
      return kReadFailed;
    // A template has just two SIT lists, 0 and 1; this check guards the array access below.
    if (list > 1)
      return kReadDamaged;
    int rc = kReadOk;
    std::vector<Template> *templates = TemplateList(road, roadway, side, &rc);
    if (!templates)
      return rc;
    if (!InRange(*templates, index))
      return kReadDamaged;
    auto &sits = (*templates)[static_cast<std::size_t>(index)].sits[list];
    if (!InRange(sits, sitIndex))
      return kReadDamaged;
    target = &sits[static_cast<std::size_t>(sitIndex)];
  }
  *target = sit;
  return kReadOk;
}

// ---- Shape name repair

namespace {

// Renames `name` to its cut form followed by the decimal index; reports code `code`.
void RenameDuplicate(char *name, int index, int code) {
  char number[16];
  std::snprintf(number, sizeof number, "%d", index);
  std::size_t keep = std::strlen(name);
  // The result is limited to 16 characters, so the name gives way to the number.
  // "CURB-AND-GUTTER1" with index 12 keeps 14 characters and becomes "CURB-AND-GUTTE12".
  std::size_t room = 16 - std::strlen(number);
  if (keep > room)
    keep = room;
  char fresh[kRoadNameLen] = {};
  std::memcpy(fresh, name, keep);
  std::memcpy(fresh + keep, number, std::strlen(number));
  char message[64];
  // The message needs the old name, so it is built before the name is overwritten.
  std::snprintf(message, sizeof message, "%s to %s.", name, fresh);
  host_MessageText(code, message);
  std::memset(name, 0, kRoadNameLen);
  std::memcpy(name, fresh, std::strlen(fresh));
}

template <class V> void MakeUnique(V &entries, int code) {
  // Names are compared without regard to case, and the earlier entry keeps its name. In "Curb",
  // "Ditch", "CURB" the third becomes "CURB2". Writing a + 1 < size() also avoids the wrap-around
  // that size() - 1 would give on an empty list.
  for (std::size_t a = 0; a + 1 < entries.size(); ++a)
    for (std::size_t b = a + 1; b < entries.size(); ++b)
      if (strncasecmp(entries[a].name, entries[b].name, kRoadNameLen) == 0)
        RenameDuplicate(entries[b].name, static_cast<int>(b), code);
}

} // namespace

void project_RepairShapeNames() {
  RoadDesign *d = road_Get();
  if (!d)
    return;
  if (d->shapeGroups.size() >= 2)
    MakeUnique(d->shapeGroups, 1116);
  // Shapes are compared only within their own group, so two groups may hold shapes of the same
  // name. SITs in memory refer to shapes by index and are not affected by the renaming.
  for (ShapeGroup &g : d->shapeGroups)
    MakeUnique(g.shapes, 1117);
}
