// Road-design chunks: counts, materials, phases, alignments, shapes, roads with everything
// nested in them, the roads settings, road views and road terrain settings; the older forms
// that only the reader still accepts.
#include "roads/chunk_roads.h"

#include <cstring>
#include <new>

#include "core/file/chunk_registry.h"
#include "roads/module_blocks.h"
#include "roads/road.h"

using corvex::kReadDamaged;
using corvex::kReadFailed;
using corvex::kReadOk;
using corvex::kRoadNameLen;
using corvex::kRoadNameStored;
using namespace corvex::io;
using namespace corvex::chunk;

namespace {

// The numbers are the ids stored in files, so an existing value can't be changed or reused without
// making older files unreadable. The order of the list itself carries no meaning.
enum : int {
  kCounts = 1094,
  kMaterials = 1075,
  kPhase = 1105,
  kHals = 1072,
  kVals = 1073,
  kShapeGroup = 1091,
  kShape = 1092,
  kShapePoint = 1093,
  kRoad = 1083,
  kSurface = 1102,
  kSection = 1088,
  kSectionList = 1089,
  kSectionPoint = 1090,
  kSkip = 1098,
  kRoadway = 1084,
  kSuper = 1085,
  kRoadTemplate = 1103,
  kRoadwayTemplate = 1086,
  kRoadSit = 1104,
  kRoadwaySit = 1087,
  kSigpt = 1108,
  kMassHaul = 1114,
  kHaulItem = 1112,
  kHaulBalance = 1123,
  kHaulVolume = 1124,
  kHaulRange = 1111,
  kHaulMaterial = 1125,
  kHaulFactor = 1120,
  kRoadsSettings = 1095,
  kRoadView = 1107,
  kRoadDtm = 1100,
  // Older forms, read only.
  kProjectSurfaces = 1071,
  kRoadsSettings1 = 1077,
  kShape1 = 1078,
  kShapeGroups1 = 1079,
  kRoads1 = 1080,
};

// Ids that roadchunk_Known accepts. Keep it in step with kReaders: an id added there but not here
// would still be reported as unknown.
constexpr int kReadIds[] = {
    kCounts,      kMaterials,       kPhase,         kHals,        kVals,         kShapeGroup,
    kShape,       kShapePoint,      kRoad,          kSurface,     kSection,      kSectionList,
    kSectionPoint, kSkip,           kRoadway,       kSuper,       kRoadTemplate, kRoadwayTemplate,
    kRoadSit,     kRoadwaySit,      kSigpt,         kMassHaul,    kHaulItem,     kHaulBalance,
    kHaulVolume,  kHaulRange,       kHaulMaterial,  kHaulFactor,  kRoadsSettings, kRoadView,
    kRoadDtm,     kProjectSurfaces, kRoadsSettings1, kShape1,     kShapeGroups1, kRoads1,
};

// Chunks for which ReadForContainer passes kReadFailed on. Materials, phases, alignments,
// settings, views, terrain settings and the older forms are absent, so a kReadFailed from their
// readers is turned into kReadOk.
constexpr int kFailureEndsRead[] = {1083, 1084, 1085, 1086, 1087, 1088, 1089, 1090,
                                    1091, 1092, 1093, 1094, 1098, 1102, 1103, 1104,
                                    1108, 1111, 1112, 1114, 1120, 1123, 1124, 1125};

// Minimum bytes of an element that follows in a chunk of its own, and of inline elements.
constexpr int64_t kElementChunkMin = kIndexEntryBytes + 8;
// The minimums below let a count be tested against the bytes left before a list is sized. They
// must not exceed the smallest element a supported file can hold, or good files would be refused.
constexpr int64_t kMaterialMin = 4 + 8 + 17;
constexpr int64_t kOffsetMin = 20;
constexpr int64_t kEquationMin = 18;
// A name of 17 bytes, the record index and two counts. ReadVals subtracts 4 because a Val has a
// single count.
constexpr int64_t kHalMin = 17 + 12;
constexpr int64_t kSurface1Min = 4 + 4 + 17;
// Name alone: the kind that follows it is present only from version 842, so it can't be part of
// the minimum.
constexpr int64_t kGroup1Min = 17;

// The sign is tested before the cast, so a negative index never reaches the unsigned comparison.
// With three elements, 2 passes while 3 and -1 don't.
template <class V> bool InRange(const V &v, int64_t index) {
  return index >= 0 && static_cast<uint64_t>(index) < v.size();
}

// Does no range check. Callers first test the index with InRange or with one of the road_Check and
// haul_Check functions.
template <class V> auto &At(V &v, int64_t index) { return v[static_cast<std::size_t>(index)]; }

void PutName(BinStream *s, const char *name) { PutText(s, name, kRoadNameStored); }
// The whole buffer is zeroed before the read, so bytes that the stored field doesn't fill can't
// keep old contents.
void GetName(BinStream *s, char *name) {
  std::memset(name, 0, kRoadNameLen);
  GetText(s, name, kRoadNameStored);
}

// Counts and indexes are 32-bit in the file. Passing a size_t straight to Put would write a wider
// field than the readers take back with Get<int32_t>.
int32_t Count(std::size_t n) { return static_cast<int32_t>(n); }

// Result of a locating step: the element, or why there is none.
template <class T> struct Found {
  // Points into a list of the road design, so it's valid only until that list is resized or its
  // owner is replaced. When it is null, rc holds the code to return.
  T *p = nullptr;
  int rc = kReadOk;
};

// Turns a road index from the file into a road. A negative index gives kReadFailed; an index that
// fails the check, or a missing design, gives kReadDamaged. ReadForContainer treats the two codes
// differently.
Found<Road> RoadFor(int32_t road) {
  RoadDesign *d = road_Get();
  if (road < 0)
    return {nullptr, kReadFailed};
  if (!d || road_CheckRoadIndex(road))
    return {nullptr, kReadDamaged};
  return {&At(d->roads, road), kReadOk};
}

// Negative index: the reader's failure; at or beyond the list: damaged.
template <class V> Found<typename V::value_type> ElementFor(V &list, int32_t index) {
  if (index < 0)
    return {nullptr, kReadFailed};
  if (!InRange(list, index))
    return {nullptr, kReadDamaged};
  return {&At(list, index), kReadOk};
}

// ---- Writers

class Writer {
public:
  explicit Writer(ChunkWriter &w) : w_(w), s_(w.body()) {}

  // Wraps one chunk: body runs only if begin succeeded, and the result is false if either begin or
  // end fails. Callers chain the result through ok, so the first failure stops all later output.
  template <class F> bool Chunk(int id, F &&body) {
    if (!w_.begin(id, 1))
      return false;
    body(s_);
    return w_.end();
  }

  bool All();

private:
  // The parameter needs the leading :: because inside Writer the name Road means this method, not
  // the struct.
  bool Road(int r, const ::Road &road);
  ChunkWriter &w_;
  BinStream *s_;
};

// Writes no count. The caller must have put it into the chunk already, since ReadOffsets is handed
// the number of points and reads the three fields in this same order.
void PutOffsets(BinStream *s, const std::vector<OffsetPoint> &offsets) {
  for (const OffsetPoint &o : offsets) {
    Put(s, o.station);
    Put(s, o.zone);
    Put(s, o.offset);
  }
}

// Stores just the low nine flag bits; GetGroup merges them into the flags held in memory.
void PutGroup(BinStream *s, const RoadViewGroup &g) {
  for (double v : g.values)
    Put(s, v);
  Put<uint16_t>(s, static_cast<uint16_t>(g.flags & 0x1FFu));
  for (int16_t v : g.words)
    Put(s, v);
}

// The stored length includes the closing zero byte, except that an empty text is a bare 0 with
// nothing after it. "abc" gives length 4 and four bytes. The strnlen bound keeps the length within
// kRoadDtmTextLen even if the buffer has no terminator.
void PutDtmText(BinStream *s, const char *text) {
  std::size_t n = strnlen(text, corvex::kRoadDtmTextLen - 1);
  if (n == 0) {
    Put<uint16_t>(s, 0);
    return;
  }
  Put<uint16_t>(s, static_cast<uint16_t>(n + 1));
  PutBytes(s, text, n);
  Put<char>(s, '\0');
}

// File order of the seventeen superelevation values (value numbers less one).
constexpr int kSuperOrder[] = {0, 1, 2, 3, 4, 5, 6, 10, 7, 9, 11, 12, 13, 14};
// Value indexes that files hold from version 869 on, placed after the others. Together with
// kSuperOrder they cover 0 to 16 once each; ReadSuper fills them in for older files.
constexpr int kSuperOrder869[] = {8, 15, 16};
// Order in the first form of roads, which has twelve values and lacks 13 and 14 as well as 8, 15
// and 16.
constexpr int kSuperOrder1[] = {0, 1, 2, 3, 4, 5, 6, 10, 7, 9, 11, 12};

// Parents go out before their children, because each reader sizes the lists of its element and the
// chunks that follow fill those lists by index. With no road design there is nothing to write,
// which counts as success.
bool Writer::All() {
  RoadDesign *d = road_Get();
  if (!d)
    return true;
  // Must come first: ReadCounts sizes the shape group, road and phase lists that the later chunks
  // index into.
  bool ok = Chunk(kCounts, [&](BinStream *s) {
    Put(s, Count(d->shapeGroups.size()));
    Put(s, d->currentShapeGroup);
    Put(s, Count(d->roads.size()));
    Put(s, d->currentRoad);
    Put(s, Count(d->phases.size()));
    Put(s, d->currentPhase);
  });
  ok = ok && Chunk(kMaterials, [&](BinStream *s) {
    Put(s, Count(d->materials.size()));
    for (const Material &m : d->materials)
      project_WriteMaterial(m, s);
  });
  // One chunk per phase, carrying its own index so that ReadPhase can place it in the list sized
  // from the counts.
  for (std::size_t i = 0; ok && i < d->phases.size(); ++i)
    ok = Chunk(kPhase, [&](BinStream *s) {
      const Phase &p = d->phases[i];
      Put(s, Count(i));
      PutName(s, p.name);
      Put<uint32_t>(s, p.flags & 1u);
      Put(s, p.display1);
      Put(s, p.display2);
    });
  // All horizontal entries share one chunk, with offsets and equations inline. Both counts precede
  // both lists, and the current index comes after the last entry.
  ok = ok && Chunk(kHals, [&](BinStream *s) {
    Put(s, Count(d->hals.size()));
    for (const Hal &h : d->hals) {
      PutName(s, h.name);
      Put(s, h.recordIndex);
      Put(s, Count(h.offsets.size()));
      Put(s, Count(h.equations.size()));
      PutOffsets(s, h.offsets);
      for (const StationEquation &e : h.equations) {
        Put(s, e.backStation);
        Put(s, e.aheadStation);
        Put(s, e.direction);
      }
    }
    Put(s, d->currentHal);
  });
  ok = ok && Chunk(kVals, [&](BinStream *s) {
    Put(s, Count(d->vals.size()));
    for (const Val &v : d->vals) {
      PutName(s, v.name);
      Put(s, v.recordIndex);
      Put(s, Count(v.offsets.size()));
      PutOffsets(s, v.offsets);
    }
    Put(s, d->currentVal);
  });
  // Written depth first: a group, then each of its shapes followed at once by that shape's points.
  // ok is tested at each level so that a failure leaves all the loops.
  for (std::size_t g = 0; ok && g < d->shapeGroups.size(); ++g) {
    const ShapeGroup &group = d->shapeGroups[g];
    ok = Chunk(kShapeGroup, [&](BinStream *s) { project_WriteShapeGroup(Count(g), group, s); });
    for (std::size_t k = 0; ok && k < group.shapes.size(); ++k) {
      ok = Chunk(kShape, [&](BinStream *s) { project_WriteShape(Count(g), Count(k), s); });
      for (std::size_t p = 0; ok && p < group.shapes[k].points.size(); ++p)
        ok = Chunk(kShapePoint,
                   [&](BinStream *s) { project_WriteShapePoints(Count(g), Count(k), Count(p), s); });
    }
  }
  for (std::size_t r = 0; ok && r < d->roads.size(); ++r)
    ok = Road(Count(r), d->roads[r]);
  ok = ok && Chunk(kRoadsSettings, [&](BinStream *s) {
    const RoadsSettings &rs = d->settings;
    // Keeps the low thirteen bits in place and moves bit 16 to bit 31. In-memory flags 0x10003 are
    // stored as 0x80000003.
    uint32_t flags = (rs.flags & 0x1FFFu) | ((rs.flags >> 16) & 1u) << 31;
    Put(s, flags);
    PutGroup(s, rs.groups[0]);
    PutGroup(s, rs.groups[1]);
    for (int16_t v : rs.common)
      Put(s, v);
  });
  for (std::size_t i = 0; ok && i < d->views.size(); ++i)
    ok = Chunk(kRoadView, [&](BinStream *s) {
      const RoadViewRecord &v = d->views[i];
      Put(s, v.viewId);
      // Values 6 and 12 are left out of the file, hence the two loops; ReadRoadView sets both to
      // 1.0.
      for (int k = 0; k < 6; ++k)
        Put(s, v.values[k]);
      for (int k = 7; k < 12; ++k)
        Put(s, v.values[k]);
      Put<uint16_t>(s, static_cast<uint16_t>(v.flags & 0x1FFu));
      for (int16_t w : v.words)
        Put(s, w);
    });
  // The three texts have variable length and so come after the fixed fields. ReadRoadDtm expects
  // the third one from version 853 on.
  ok = ok && Chunk(kRoadDtm, [&](BinStream *s) {
    const RoadDtmSettings &t = d->dtm;
    Put(s, t.value1);
    Put(s, t.value2);
    for (float f : t.floats)
      Put(s, f);
    for (int32_t v : t.ints)
      Put(s, v);
    Put(s, t.flags);
    for (const auto &text : t.texts)
      PutDtmText(s, text);
  });
  return ok;
}

// Writes the road's header chunk with the sizes of its lists, then a chunk for each nested
// element. Nested chunks repeat the road number and the indexes of their parents, because the
// readers keep no notion of a current road between chunks.
bool Writer::Road(int r, const ::Road &road) {
  bool ok = Chunk(kRoad, [&](BinStream *s) {
    Put<int32_t>(s, r);
    PutName(s, road.name);
    PutCountedText16(s, road.description);
    Put(s, road.hal);
    // From here on the order is what ReadRoad relies on: the counts after the current section were
    // added version by version, so a new one has to go at the end.
    Put(s, Count(road.roadways.size()));
    Put(s, road.currentRoadway);
    Put(s, Count(road.sections.size()));
    Put(s, road.currentSection);
    Put(s, Count(road.skips.size()));
    Put(s, Count(road.surfaces.size()));
    Put(s, Count(road.templates.size()));
    Put(s, Count(road.sigpts.size()));
    Put(s, Count(road.massHauls.size()));
    Put(s, Count(road.haulMaterials.size()));
  });
  for (std::size_t i = 0; ok && i < road.surfaces.size(); ++i)
    ok = Chunk(kSurface, [&](BinStream *s) {
      const RoadSurface &sf = road.surfaces[i];
      Put<int32_t>(s, r);
      Put(s, Count(i));
      Put<uint32_t>(s, sf.sourceFlags & 0x1Fu);
      Put(s, sf.sourceValue);
      PutName(s, sf.layer);
    });
  // Three levels: section, surface list, points. Each level states the size of the next, so it
  // must be written before the chunks below it.
  for (std::size_t i = 0; ok && i < road.sections.size(); ++i) {
    const SavedXsection &x = road.sections[i];
    ok = Chunk(kSection, [&](BinStream *s) {
      Put<int32_t>(s, r);
      Put(s, Count(i));
      Put(s, x.station);
      Put(s, x.zone);
      Put(s, Count(x.lists.size()));
    });
    for (std::size_t l = 0; ok && l < x.lists.size(); ++l) {
      const SectionSurfaceList &list = x.lists[l];
      ok = Chunk(kSectionList, [&](BinStream *s) {
        Put<int32_t>(s, r);
        Put(s, Count(i));
        Put(s, Count(l));
        Put(s, list.surface);
        Put(s, Count(list.points.size()));
      });
      for (std::size_t p = 0; ok && p < list.points.size(); ++p)
        ok = Chunk(kSectionPoint, [&](BinStream *s) {
          Put<int32_t>(s, r);
          Put(s, Count(i));
          Put(s, Count(l));
          Put(s, Count(p));
          project_WritePointNode(list.points[p], s);
        });
    }
  }
  for (std::size_t i = 0; ok && i < road.skips.size(); ++i)
    ok = Chunk(kSkip, [&](BinStream *s) {
      const Skip &k = road.skips[i];
      Put<int32_t>(s, r);
      Put(s, Count(i));
      Put(s, k.beginStation);
      Put(s, k.endStation);
      Put(s, k.beginZone);
      Put(s, k.endZone);
      PutText(s, k.description, kRoadNameStored);
    });
  for (std::size_t i = 0; ok && i < road.roadways.size(); ++i) {
    const Roadway &way = road.roadways[i];
    ok = Chunk(kRoadway, [&](BinStream *s) {
      Put<int32_t>(s, r);
      Put(s, Count(i));
      PutName(s, way.name);
      Put(s, way.hal);
      Put(s, way.val);
      // The count of supers and one count per side let ReadRoadway size its lists before any
      // super, template or SIT chunk arrives.
      Put(s, Count(way.supers.size()));
      for (const auto &side : way.templates)
        Put(s, Count(side.size()));
      for (int16_t c : way.criteria)
        Put(s, c);
      // Fixed-width field as wide as the buffer, so changing the size of designTable would change
      // the file layout.
      PutText(s, way.designTable, sizeof way.designTable);
    });
    for (std::size_t k = 0; ok && k < way.supers.size(); ++k)
      ok = Chunk(kSuper, [&](BinStream *s) {
        const Super &sp = way.supers[k];
        Put<int32_t>(s, r);
        Put(s, Count(i));
        Put(s, Count(k));
        Put<uint32_t>(s, sp.flags & 0x3Fu);
        Put(s, sp.element);
        // Order in the file differs from index order: value 10 comes between 6 and 7, and 8, 15
        // and 16 come last. ReadSuper uses the same tables, so both sides change together.
        for (int v : kSuperOrder)
          Put(s, sp.values[v]);
        for (int v : kSuperOrder869)
          Put(s, sp.values[v]);
      });
  }
  // Templates owned by the road itself carry -1 for both roadway and side, which tells them apart
  // from those of a roadway.
  for (std::size_t t = 0; ok && t < road.templates.size(); ++t)
    ok = Chunk(kRoadTemplate,
               [&](BinStream *s) { project_WriteTemplate(r, -1, -1, Count(t), road.templates[t], s); });
  for (std::size_t i = 0; ok && i < road.roadways.size(); ++i)
    for (int side = 0; ok && side < corvex::kRoadSides; ++side)
      for (std::size_t t = 0; ok && t < road.roadways[i].templates[side].size(); ++t)
        ok = Chunk(kRoadwayTemplate, [&](BinStream *s) {
          project_WriteTemplate(r, Count(i), side, Count(t), road.roadways[i].templates[side][t], s);
        });
  // SITs follow after all templates of the road are out, since each one names its template by
  // index and list number 0 or 1.
  for (std::size_t t = 0; ok && t < road.templates.size(); ++t)
    for (int l = 0; ok && l < 2; ++l)
      for (std::size_t k = 0; ok && k < road.templates[t].sits[l].size(); ++k)
        ok = Chunk(kRoadSit, [&](BinStream *s) {
          project_WriteSit(r, -1, -1, Count(t), l, Count(k), road.templates[t].sits[l][k], s);
        });
  for (std::size_t i = 0; ok && i < road.roadways.size(); ++i)
    for (int side = 0; ok && side < corvex::kRoadSides; ++side)
      for (std::size_t t = 0; ok && t < road.roadways[i].templates[side].size(); ++t) {
        const Template &tp = road.roadways[i].templates[side][t];
        for (int l = 0; ok && l < 2; ++l)
          for (std::size_t k = 0; ok && k < tp.sits[l].size(); ++k)
            ok = Chunk(kRoadwaySit, [&](BinStream *s) {
              project_WriteSit(r, Count(i), side, Count(t), l, Count(k), tp.sits[l][k], s);
            });
      }
  // The description has a 32-bit length here, while the one in the road header has a 16-bit
  // length. Only the low five bits of kindWord are stored.
  for (std::size_t i = 0; ok && i < road.sigpts.size(); ++i)
    ok = Chunk(kSigpt, [&](BinStream *s) {
      const Sigpt &p = road.sigpts[i];
      Put<int32_t>(s, r);
      Put(s, Count(i));
      Put(s, p.station);
      Put(s, p.zone);
      Put(s, p.ref1);
      Put(s, p.ref2);
      Put<uint16_t>(s, static_cast<uint16_t>(p.kindWord & 0x1Fu));
      PutCountedText32(s, p.description);
    });
  // The header gives five counts in the order items, balances, volume list 0, volume list 1,
  // ranges. ReadMassHaul reads them into an array by position.
  for (std::size_t m = 0; ok && m < road.massHauls.size(); ++m) {
    const MassHaul &mh = road.massHauls[m];
    ok = Chunk(kMassHaul, [&](BinStream *s) {
      Put<int32_t>(s, r);
      Put(s, Count(m));
      Put(s, mh.percentage);
      Put(s, mh.phase);
      Put(s, Count(mh.items.size()));
      Put(s, Count(mh.balances.size()));
      Put(s, Count(mh.volumes[0].size()));
      Put(s, Count(mh.volumes[1].size()));
      Put(s, Count(mh.ranges.size()));
    });
    for (std::size_t i = 0; ok && i < mh.items.size(); ++i)
      ok = Chunk(kHaulItem, [&](BinStream *s) {
        Put<int32_t>(s, r);
        Put(s, Count(m));
        Put(s, Count(i));
        Put(s, mh.items[i].value);
        Put(s, mh.items[i].kind);
      });
    for (std::size_t i = 0; ok && i < mh.balances.size(); ++i)
      ok = Chunk(kHaulBalance, [&](BinStream *s) {
        Put<int32_t>(s, r);
        Put(s, Count(m));
        Put(s, Count(i));
        Put(s, mh.balances[i].station);
        Put(s, mh.balances[i].value);
      });
    for (int l = 0; ok && l < 2; ++l)
      for (std::size_t i = 0; ok && i < mh.volumes[l].size(); ++i)
        ok = Chunk(kHaulVolume, [&](BinStream *s) {
          const HaulVolume &v = mh.volumes[l][i];
          Put<int32_t>(s, r);
          Put(s, Count(m));
          // The list number is 16 bits wide, unlike the indexes around it, and ReadHaulVolume
          // takes it back at that width.
          Put<int16_t>(s, static_cast<int16_t>(l));
          Put(s, Count(i));
          Put(s, v.station);
          // volume[2] goes before volume[1], and volume[0] isn't stored at all. The reader mirrors
          // this order.
          Put(s, v.volume[2]);
          Put(s, v.volume[1]);
          Put(s, v.material);
          Put(s, v.zone);
          Put<uint16_t>(s, static_cast<uint16_t>(v.flags & 1u));
        });
    for (std::size_t i = 0; ok && i < mh.ranges.size(); ++i)
      ok = Chunk(kHaulRange, [&](BinStream *s) {
        Put<int32_t>(s, r);
        Put(s, Count(m));
        Put(s, Count(i));
        Put(s, mh.ranges[i]);
      });
  }
  // The factor count goes into the material's own chunk, because ReadHaulMaterial sizes the factor
  // list that the following chunks fill.
  for (std::size_t m = 0; ok && m < road.haulMaterials.size(); ++m) {
    const HaulMaterial &hm = road.haulMaterials[m];
    ok = Chunk(kHaulMaterial, [&](BinStream *s) {
      Put<int32_t>(s, r);
      Put(s, Count(m));
      Put(s, hm.material);
      Put(s, Count(hm.factors.size()));
      Put<uint16_t>(s, static_cast<uint16_t>(hm.flags & 1u));
    });
    for (std::size_t i = 0; ok && i < hm.factors.size(); ++i)
      ok = Chunk(kHaulFactor, [&](BinStream *s) {
        const HaulFactor &f = hm.factors[i];
        Put<int32_t>(s, r);
        Put(s, Count(m));
        Put(s, Count(i));
        Put(s, f.station);
        Put(s, f.zone);
        Put(s, f.factor1);
        Put(s, f.factor2);
      });
  }
  return ok;
}

// ---- Readers

using Reader = int (*)(BinStream *s, int32_t v, int elementCount);

// Sizes the top-level lists so that later chunks can store by index. d needs no null test, as
// roadchunk_Read returns early when there is no design.
int ReadCounts(BinStream *s, int32_t v, int) {
  RoadDesign *d = road_Get();
  int32_t groups = Get<int32_t>(s), currentGroup = Get<int32_t>(s);
  int32_t roads = Get<int32_t>(s), currentRoad = Get<int32_t>(s);
  // Both counts are checked against the remaining data before anything is resized, so a damaged
  // count can't request a huge allocation and the design is left as it was.
  if (groups < 0 || roads < 0 || !CountFits(s, groups, kElementChunkMin) ||
      !CountFits(s, roads, kElementChunkMin))
    return kReadDamaged;
  try {
    d->shapeGroups.resize(static_cast<std::size_t>(groups));
    d->roads.resize(static_cast<std::size_t>(roads));
  } catch (const std::bad_alloc &) {
    return kReadFailed;
  }
  d->currentShapeGroup = currentGroup;
  d->currentRoad = currentRoad;
  // Phases are dropped before the version test. A file older than 858 has none, and so ends up
  // with an empty list and current phase -1.
  std::vector<Phase>().swap(d->phases);
  d->currentPhase = -1;
  if (v >= 858) {
    int32_t phases = Get<int32_t>(s);
    d->currentPhase = Get<int32_t>(s);
    return SizeFor(s, d->phases, phases, kElementChunkMin);
  }
  return kReadOk;
}

// Versions up to 840 are accepted without reading anything, and the material list stays as it is.
int ReadMaterials(BinStream *s, int32_t v, int) {
  if (v <= 840)
    return kReadOk;
  RoadDesign *d = road_Get();
  int rc = SizeFor(s, d->materials, Get<int32_t>(s), kMaterialMin);
  if (rc != kReadOk)
    return rc;
  for (Material &m : d->materials)
    project_ReadMaterial(m, s, v);
  return kReadOk;
}

// An index outside the sized list drops the phase without reporting an error, unlike most of the
// nested readers, which return a failure code.
int ReadPhase(BinStream *s, int32_t v, int) {
  if (v < 858)
    return kReadOk;
  RoadDesign *d = road_Get();
  int32_t index = Get<int32_t>(s);
  Phase p;
  GetName(s, p.name);
  p.flags = Get<uint32_t>(s) & 1u;
  Get(s, p.display1);
  Get(s, p.display2);
  if (InRange(d->phases, index))
    At(d->phases, index) = p;
  return kReadOk;
}

// Takes the count from the caller because a Hal stores its offset and equation counts together,
// ahead of both lists.
int ReadOffsets(BinStream *s, std::vector<OffsetPoint> &offsets, int32_t n) {
  if (int rc = SizeFor(s, offsets, n, kOffsetMin); rc != kReadOk)
    return rc;
  for (OffsetPoint &o : offsets) {
    Get(s, o.station);
    Get(s, o.zone);
    Get(s, o.offset);
  }
  return kReadOk;
}

int ReadHals(BinStream *s, int32_t v, int) {
  if (v < 841)
    return kReadOk;
  RoadDesign *d = road_Get();
  int rc = SizeFor(s, d->hals, Get<int32_t>(s), kHalMin);
  if (rc != kReadOk)
    return rc;
  for (Hal &h : d->hals) {
    GetName(s, h.name);
    Get(s, h.recordIndex);
    // Two separate declarators, so the reads happen in written order. As arguments of a single
    // call their order would be unspecified.
    int32_t offsets = Get<int32_t>(s), equations = Get<int32_t>(s);
    if ((rc = ReadOffsets(s, h.offsets, offsets)) != kReadOk)
      return rc;
    if ((rc = SizeFor(s, h.equations, equations, kEquationMin)) != kReadOk)
      return rc;
    for (StationEquation &e : h.equations) {
      Get(s, e.backStation);
      Get(s, e.aheadStation);
      // Forces the direction to one of two values: -1 stays -1 and anything else, 0 included,
      // becomes 1.
      e.direction = Get<int16_t>(s) == -1 ? int16_t{-1} : int16_t{1};
    }
    // wendrel isn't part of the chunk, so whatever it held before the read is cleared once the
    // entry has its new data.
    h.wendrel.Clear();
  }
  Get(s, d->currentHal);
  return kReadOk;
}

int ReadVals(BinStream *s, int32_t v, int) {
  if (v < 841)
    return kReadOk;
  RoadDesign *d = road_Get();
  // Smaller minimum than for a Hal by the 4 bytes of the equation count, which a Val doesn't have.
  int rc = SizeFor(s, d->vals, Get<int32_t>(s), kHalMin - 4);
  if (rc != kReadOk)
    return rc;
  for (Val &a : d->vals) {
    GetName(s, a.name);
    Get(s, a.recordIndex);
    if ((rc = ReadOffsets(s, a.offsets, Get<int32_t>(s))) != kReadOk)
      return rc;
    a.wendrel.Clear();
  }
  Get(s, d->currentVal);
  return kReadOk;
}

// Reads all fields into locals first, then locates the group, so a bad index changes nothing in
// the design.
int ReadShapeGroup(BinStream *s, int32_t, int) {
  RoadDesign *d = road_Get();
  int32_t index = Get<int32_t>(s);
  char name[kRoadNameLen];
  GetName(s, name);
  int16_t kind = Get<int16_t>(s);
  int32_t shapes = Get<int32_t>(s);
  auto g = ElementFor(d->shapeGroups, index);
  if (!g.p)
    return g.rc;
  std::memcpy(g.p->name, name, sizeof name);
  g.p->kind = kind;
  return SizeFor(s, g.p->shapes, shapes, kElementChunkMin);
}

// Finds the group by the name in the shape head, not by number. The shape is assembled in a local
// and moved into place last, so a failure in sizing its points leaves the existing shape alone.
int ReadShape(BinStream *s, int32_t v, int) {
  RoadDesign *d = road_Get();
  char groupName[kRoadNameLen] = {};
  int32_t index = 0, points = 0;
  Shape sh;
  project_ReadShapeHead(s, v, groupName, &index, sh, &points);
  int g = -1;
  // A name that isn't found gets a new group of kind 5. The group list is indexed only afterwards,
  // since adding a group may move its elements.
  if (!road_GetShapeGroupIndex(groupName, &g)) {
    int failed = 0;
    road_NewShapeGroup(groupName, 5, &g, &failed);
    if (failed)
      return kReadFailed;
  }
  auto target = ElementFor(At(d->shapeGroups, g).shapes, index);
  if (!target.p)
    return target.rc;
  if (int rc = SizeFor(s, sh.points, points, kElementChunkMin); rc != kReadOk)
    return rc;
  *target.p = std::move(sh);
  return kReadOk;
}

// Descends from group to shape to point, and the first level whose index is bad decides the code
// returned.
int ReadShapePoint(BinStream *s, int32_t, int) {
  RoadDesign *d = road_Get();
  int32_t group = Get<int32_t>(s), shape = Get<int32_t>(s), point = Get<int32_t>(s);
  PointListNode node;
  if (int rc = project_ReadPointNode(node, s); rc != kReadOk)
    return rc;
  auto g = ElementFor(d->shapeGroups, group);
  if (!g.p)
    return g.rc;
  auto sh = ElementFor(g.p->shapes, shape);
  if (!sh.p)
    return sh.rc;
  auto p = ElementFor(sh.p->points, point);
  if (!p.p)
    return p.rc;
  *p.p = std::move(node);
  return kReadOk;
}

// Builds the road in a local and moves it over the list element at the end. That replaces
// everything nested in it, so the header chunk has to come before the road's other chunks.
int ReadRoad(BinStream *s, int32_t v, int) {
  RoadDesign *d = road_Get();
  int32_t index = Get<int32_t>(s);
  ::Road road;
  GetName(s, road.name);
  if (int rc = GetCountedText(s, Get<int16_t>(s), road.description); rc != kReadOk)
    return rc;
  Get(s, road.hal);
  int32_t roadways = Get<int32_t>(s);
  Get(s, road.currentRoadway);
  int32_t sections = Get<int32_t>(s);
  Get(s, road.currentSection);
  // Counts that the file's version doesn't have are taken as 0, giving empty lists. Version 860,
  // for example, holds the counts of skips, surfaces and templates but none of the three after
  // them.
  int32_t skips = v >= 849 ? Get<int32_t>(s) : 0;
  int32_t surfaces = v >= 857 ? Get<int32_t>(s) : 0;
  int32_t templates = v >= 858 ? Get<int32_t>(s) : 0;
  int32_t sigpts = v >= 863 ? Get<int32_t>(s) : 0;
  int32_t massHauls = v >= 864 ? Get<int32_t>(s) : 0;
  int32_t haulMaterials = v >= 867 ? Get<int32_t>(s) : 0;
  // A negative index drops the road quietly and reading goes on. An index past the end of the list
  // is treated as damage.
  if (index < 0)
    return kReadOk; // skipped
  if (!InRange(d->roads, index))
    return kReadDamaged;
  int rc = kReadOk;
  // Once one list fails to size, the remaining calls do nothing, so rc keeps the first error.
  auto size = [&](auto &list, int32_t n) {
    if (rc == kReadOk)
      rc = SizeFor(s, list, n, kElementChunkMin);
  };
  size(road.roadways, roadways);
  size(road.sections, sections);
  size(road.skips, skips);
  size(road.surfaces, surfaces);
  size(road.templates, templates);
  size(road.sigpts, sigpts);
  size(road.massHauls, massHauls);
  size(road.haulMaterials, haulMaterials);
  if (rc != kReadOk)
    return rc;
  road.surfaceFlags = static_cast<uint16_t>(road.surfaceFlags & ~1u);
  // Before 857 surfaces belonged to the project, so each road gets its own copy of the list left
  // by ReadProjectSurfaces. That chunk must therefore be read before the roads.
  if (v < 857) {
    try {
      road.surfaces = d->projectSurfaces;
    } catch (const std::bad_alloc &) {
      return kReadFailed;
    }
  }
  At(d->roads, index) = std::move(road);
  return kReadOk;
}

// Skipped before 857, where ReadRoad has already given the road the project surfaces. Any bad
// index is kReadFailed here, with no separate code for damage.
int ReadSurface(BinStream *s, int32_t v, int) {
  if (v < 857)
    return kReadOk;
  int32_t road = Get<int32_t>(s), index = Get<int32_t>(s);
  RoadSurface sf;
  sf.sourceFlags = Get<uint32_t>(s) & 0x1Fu;
  Get(s, sf.sourceValue);
  GetName(s, sf.layer);
  if (road_CheckRoadIndex(road) || road_CheckSurfaceIndex(road, index))
    return kReadFailed;
  At(At(road_Get()->roads, road).surfaces, index) = std::move(sf);
  return kReadOk;
}

int ReadSection(BinStream *s, int32_t, int) {
  int32_t road = Get<int32_t>(s), index = Get<int32_t>(s);
  SavedXsection x;
  Get(s, x.station);
  Get(s, x.zone);
  int32_t lists = Get<int32_t>(s);
  auto r = RoadFor(road);
  if (!r.p)
    return r.rc;
  // Tested ahead of ElementFor, which would report index 0 in an empty list as damage; here it
  // counts as kReadFailed.
  if (r.p->sections.empty())
    return kReadFailed;
  auto target = ElementFor(r.p->sections, index);
  if (!target.p)
    return target.rc;
  // The lists are sized in the local copy, so the stored section is replaced only when that
  // succeeded.
  if (int rc = SizeFor(s, x.lists, lists, kElementChunkMin); rc != kReadOk)
    return rc;
  *target.p = std::move(x);
  return kReadOk;
}

// Shared by the two readers below the section level. Walks road, section and list, and hands back
// the code of the first step that fails.
Found<SectionSurfaceList> ListFor(int32_t road, int32_t section, int32_t list) {
  auto r = RoadFor(road);
  if (!r.p)
    return {nullptr, r.rc};
  auto x = ElementFor(r.p->sections, section);
  if (!x.p)
    return {nullptr, x.rc};
  return ElementFor(x.p->lists, list);
}

// Sets the surface before sizing the points, so it stays changed even when sizing fails.
int ReadSectionList(BinStream *s, int32_t, int) {
  int32_t road = Get<int32_t>(s), section = Get<int32_t>(s), index = Get<int32_t>(s);
  int32_t surface = Get<int32_t>(s), points = Get<int32_t>(s);
  auto l = ListFor(road, section, index);
  if (!l.p)
    return l.rc;
  l.p->surface = surface;
  return SizeFor(s, l.p->points, points, kElementChunkMin);
}

int ReadSectionPoint(BinStream *s, int32_t, int) {
  int32_t road = Get<int32_t>(s), section = Get<int32_t>(s), list = Get<int32_t>(s);
  int32_t point = Get<int32_t>(s);
  PointListNode node;
  // The node is read ahead of the lookups, so an error in the point data is returned before any
  // index is judged.
  if (int rc = project_ReadPointNode(node, s); rc != kReadOk)
    return rc;
  auto l = ListFor(road, section, list);
  if (!l.p)
    return l.rc;
  auto p = ElementFor(l.p->points, point);
  if (!p.p)
    return p.rc;
  *p.p = std::move(node);
  return kReadOk;
}

int ReadSkip(BinStream *s, int32_t, int) {
  int32_t road = Get<int32_t>(s), index = Get<int32_t>(s);
  Skip k;
  Get(s, k.beginStation);
  Get(s, k.endStation);
  Get(s, k.beginZone);
  Get(s, k.endZone);
  std::memset(k.description, 0, sizeof k.description);
  GetText(s, k.description, kRoadNameStored);
  auto r = RoadFor(road);
  if (!r.p)
    return r.rc;
  // Both a negative index and one past the end give kReadFailed, where ElementFor would call the
  // second damaged.
  if (index < 0 || !InRange(r.p->skips, index))
    return kReadFailed;
  At(r.p->skips, index) = k;
  return kReadOk;
}

int ReadRoadway(BinStream *s, int32_t v, int) {
  int32_t road = Get<int32_t>(s), index = Get<int32_t>(s);
  Roadway way;
  GetName(s, way.name);
  Get(s, way.hal);
  Get(s, way.val);
  int32_t supers = Get<int32_t>(s);
  int32_t templates[corvex::kRoadSides];
  for (int32_t &n : templates)
    Get(s, n);
  // Files before 849 have neither the criteria nor a table name; the criteria keep the defaults of
  // a new Roadway and the table gets a fixed name.
  if (v >= 849) {
    for (int16_t &c : way.criteria)
      Get(s, c);
    GetText(s, way.designTable, sizeof way.designTable);
  } else {
    std::strcpy(way.designTable, "aashto.lut");
  }
  auto r = RoadFor(road);
  if (!r.p)
    return r.rc;
  auto target = ElementFor(r.p->roadways, index);
  if (!target.p)
    return target.rc;
  // rc guards the loop, so sizing stops at the first list that fails and the roadway in the design
  // isn't replaced.
  int rc = SizeFor(s, way.supers, supers, kElementChunkMin);
  for (int side = 0; rc == kReadOk && side < corvex::kRoadSides; ++side)
    rc = SizeFor(s, way.templates[side], templates[side], kElementChunkMin);
  if (rc != kReadOk)
    return rc;
  *target.p = std::move(way);
  return kReadOk;
}

int ReadSuper(BinStream *s, int32_t v, int) {
  int32_t road = Get<int32_t>(s), roadway = Get<int32_t>(s), index = Get<int32_t>(s);
  Super sp;
  sp.flags = Get<uint32_t>(s) & 0x3Fu;
  Get(s, sp.element);
  for (int k : kSuperOrder)
    Get(s, sp.values[k]);
  if (v >= 869) {
    for (int k : kSuperOrder869)
      Get(s, sp.values[k]);
  } else {
    // Older files lack three values. Value 8 takes the value of 7, which the loop above has just
    // read, so this must stay after it; 15 and 16 become 0.
    sp.values[8] = sp.values[7];
    sp.values[15] = sp.values[16] = 0;
  }
  auto r = RoadFor(road);
  if (!r.p)
    return r.rc;
  auto way = ElementFor(r.p->roadways, roadway);
  if (!way.p)
    return way.rc;
  auto target = ElementFor(way.p->supers, index);
  if (!target.p)
    return target.rc;
  *target.p = sp;
  return kReadOk;
}

// Serves both road-level and roadway templates. The side that comes back isn't needed here and
// goes into a local.
int ReadTemplateChunk(BinStream *s, int32_t v, int) {
  int32_t side = 0;
  return project_ReadTemplate(s, v, nullptr, &side);
}

int ReadSitChunk(BinStream *s, int32_t v, int) { return project_ReadSit(s, v, nullptr); }

int ReadSigpt(BinStream *s, int32_t, int) {
  int32_t road = Get<int32_t>(s), index = Get<int32_t>(s);
  Sigpt p;
  Get(s, p.station);
  Get(s, p.zone);
  Get(s, p.ref1);
  Get(s, p.ref2);
  p.kindWord = static_cast<uint16_t>(Get<uint16_t>(s) & 0x1Fu);
  // The count is read as 32 bits to match PutCountedText32. The road index is judged only after
  // the description has been read.
  if (int rc = GetCountedText(s, Get<int32_t>(s), p.description); rc != kReadOk)
    return rc;
  if (road_CheckRoadIndex(road))
    return kReadFailed;
  auto &list = At(road_Get()->roads, road).sigpts;
  if (!InRange(list, index))
    return kReadFailed;
  At(list, index) = std::move(p);
  return kReadOk;
}

// Stricter than RoadFor: a bad road or mass haul index gives kReadFailed whether it is negative or
// too large.
Found<MassHaul> MassHaulFor(int32_t road, int32_t index) {
  if (road_CheckRoadIndex(road))
    return {nullptr, kReadFailed};
  auto &list = At(road_Get()->roads, road).massHauls;
  if (!InRange(list, index))
    return {nullptr, kReadFailed};
  return {&At(list, index), kReadOk};
}

int ReadMassHaul(BinStream *s, int32_t, int) {
  int32_t road = Get<int32_t>(s), index = Get<int32_t>(s);
  double percentage = Get<double>(s);
  int32_t phase = Get<int32_t>(s);
  int32_t counts[5];
  for (int32_t &n : counts)
    Get(s, n);
  // Located after all fields are read. The percentage and phase are then stored directly, before
  // the five lists are sized, so a sizing error leaves those two already updated.
  auto m = MassHaulFor(road, index);
  if (!m.p)
    return m.rc;
  MassHaul &mh = *m.p;
  mh.percentage = percentage;
  mh.phase = phase;
  int rc = SizeFor(s, mh.items, counts[0], kElementChunkMin);
  if (rc == kReadOk)
    rc = SizeFor(s, mh.balances, counts[1], kElementChunkMin);
  if (rc == kReadOk)
    rc = SizeFor(s, mh.volumes[0], counts[2], kElementChunkMin);
  if (rc == kReadOk)
    rc = SizeFor(s, mh.volumes[1], counts[3], kElementChunkMin);
  if (rc == kReadOk)
    rc = SizeFor(s, mh.ranges, counts[4], kElementChunkMin);
  return rc;
}

int ReadHaulItem(BinStream *s, int32_t, int) {
  int32_t road = Get<int32_t>(s), m = Get<int32_t>(s), i = Get<int32_t>(s);
  HaulItem item;
  Get(s, item.value);
  Get(s, item.kind);
  // The check covers all three indexes, which is what makes the nested At calls below it valid.
  // The balance, range and factor readers follow the same pattern.
  if (haul_CheckItemIndex(road, m, i))
    return kReadFailed;
  At(At(At(road_Get()->roads, road).massHauls, m).items, i) = item;
  return kReadOk;
}

int ReadHaulBalance(BinStream *s, int32_t, int) {
  int32_t road = Get<int32_t>(s), m = Get<int32_t>(s), i = Get<int32_t>(s);
  double station = Get<double>(s);
  int32_t value = Get<int32_t>(s);
  if (haul_CheckHaulBalanceIndex(road, m, i))
    return kReadFailed;
  HaulBalance &b = At(At(At(road_Get()->roads, road).massHauls, m).balances, i);
  b.station = station;
  b.value = value;
  return kReadOk;
}

int ReadHaulVolume(BinStream *s, int32_t, int) {
  int32_t road = Get<int32_t>(s), m = Get<int32_t>(s);
  int16_t list = Get<int16_t>(s);
  int32_t i = Get<int32_t>(s);
  HaulVolume hv;
  Get(s, hv.station);
  Get(s, hv.volume[2]);
  Get(s, hv.volume[1]);
  Get(s, hv.material);
  Get(s, hv.zone);
  hv.flags = static_cast<uint16_t>(Get<uint16_t>(s) & 1u);
  auto mh = MassHaulFor(road, m);
  if (!mh.p)
    return mh.rc;
  // The list number selects an element of a two-element array, so it has to be tested before
  // volumes is indexed with it.
  if (list != 0 && list != 1)
    return kReadFailed;
  auto target = ElementFor(mh.p->volumes[list], i);
  if (!target.p)
    return target.rc;
  *target.p = hv;
  return kReadOk;
}

int ReadHaulRange(BinStream *s, int32_t, int) {
  int32_t road = Get<int32_t>(s), m = Get<int32_t>(s), i = Get<int32_t>(s);
  double distance = Get<double>(s);
  if (haul_CheckHaulRangeIndex(road, m, i))
    return kReadFailed;
  At(At(At(road_Get()->roads, road).massHauls, m).ranges, i) = distance;
  return kReadOk;
}

int ReadHaulMaterial(BinStream *s, int32_t, int) {
  int32_t road = Get<int32_t>(s), m = Get<int32_t>(s);
  int32_t material = Get<int32_t>(s), factors = Get<int32_t>(s);
  uint16_t flags = static_cast<uint16_t>(Get<uint16_t>(s) & 1u);
  // Material and flags are stored before the factors are sized, and ReadHaulFactor depends on that
  // size for its own index check.
  if (haul_CheckHaulMaterialIndex(road, m))
    return kReadFailed;
  HaulMaterial &hm = At(At(road_Get()->roads, road).haulMaterials, m);
  hm.material = material;
  hm.flags = flags;
  return SizeFor(s, hm.factors, factors, kElementChunkMin);
}

int ReadHaulFactor(BinStream *s, int32_t, int) {
  int32_t road = Get<int32_t>(s), m = Get<int32_t>(s), i = Get<int32_t>(s);
  HaulFactor f;
  Get(s, f.station);
  Get(s, f.zone);
  Get(s, f.factor1);
  Get(s, f.factor2);
  // A factor that fits no sized slot is dropped and the read continues, whereas the other mass
  // haul readers report a failure.
  if (haul_CheckHaulFactorIndex(road, m, i))
    return kReadOk; // skipped
  At(At(At(road_Get()->roads, road).haulMaterials, m).factors, i) = f;
  return kReadOk;
}

void GetGroup(BinStream *s, RoadViewGroup &g) {
  for (double &v : g.values)
    Get(s, v);
  // Replaces the low nine bits and keeps the upper seven from memory, since the file never carries
  // those.
  g.flags = static_cast<uint16_t>((g.flags & ~0x1FFu) | (Get<uint16_t>(s) & 0x1FFu));
  for (int16_t &v : g.words)
    Get(s, v);
}

// Joins the seven words of a group with the three common words into the ten that a view takes, in
// that order. The flag word is split into separate fields first.
void SaveGroupView(int viewId, const RoadViewGroup &g, const int16_t common[3]) {
  int fields[8];
  dn_roads_SplitViewFlags(g.flags, fields);
  int16_t words[10];
  std::memcpy(words, g.words, sizeof g.words);
  std::memcpy(words + 7, common, 3 * sizeof(int16_t));
  dn_roads_SaveRoadView(viewId, g.values[0], &g.values[1], &g.values[6], fields, words);
}

int ReadRoadsSettings(BinStream *s, int32_t v, int) {
  RoadsSettings &rs = road_Get()->settings;
  uint32_t file = Get<uint32_t>(s);
  // Takes the low thirteen bits from the file and keeps the higher ones already in memory.
  rs.flags = (rs.flags & ~0x1FFFu) | (file & 0x1FFFu);
  // For versions before 856, bits 11 and 12 are switched on whatever the file says, and everything
  // above bit 15 is cleared.
  if (v < 856)
    rs.flags = (rs.flags | 0x1800u) & 0xFFFFu;
  if (v >= 846) {
    GetGroup(s, rs.groups[0]);
    GetGroup(s, rs.groups[1]);
    Get(s, rs.common[0]);
    // Versions 846 and 847 hold a single common word, so reading further would run past their
    // data. common[1] and common[2] keep the values they had.
    if (v < 848)
      return kReadOk;
    Get(s, rs.common[1]);
    Get(s, rs.common[2]);
  } else {
    // Before 846 the chunk holds nothing but the flags, so the view groups and common words come
    // from the defaults of the later form.
    roadchunk_DefaultViewGroups(rs, false);
  }
  SaveGroupView(corvex::kRoadViewXsect, rs.groups[0], rs.common);
  SaveGroupView(corvex::kRoadViewSuper, rs.groups[1], rs.common);
  return kReadOk;
}

int ReadRoadView(BinStream *s, int32_t, int) {
  int16_t id = Get<int16_t>(s);
  double values[13];
  for (int k = 0; k < 6; ++k)
    Get(s, values[k]);
  for (int k = 7; k < 12; ++k)
    Get(s, values[k]);
  // The two values that the writer leaves out, set before the arrays are handed on.
  values[6] = values[12] = 1.0;
  uint16_t flags = static_cast<uint16_t>(Get<uint16_t>(s) & 0x1FFu);
  int16_t words[10];
  for (int16_t &w : words)
    Get(s, w);
  int fields[8];
  dn_roads_SplitViewFlags(flags, fields);
  dn_roads_SaveRoadView(id, values[0], &values[1], &values[7], fields, words);
  return kReadOk;
}

int GetDtmText(BinStream *s, char *text) {
  // Clearing the buffer first supplies the terminator. The limit of kRoadDtmTextLen - 1 is what
  // keeps the memcpy below inside it with a zero byte to spare.
  std::memset(text, 0, corvex::kRoadDtmTextLen);
  uint16_t n = Get<uint16_t>(s);
  std::string value;
  if (int rc = GetCountedText(s, n, value, corvex::kRoadDtmTextLen - 1); rc != kReadOk)
    return rc;
  std::memcpy(text, value.data(), value.size());
  return kReadOk;
}

int ReadRoadDtm(BinStream *s, int32_t v, int) {
  RoadDtmSettings &t = road_Get()->dtm;
  Get(s, t.value1);
  Get(s, t.value2);
  for (float &f : t.floats)
    Get(s, f);
  for (int32_t &i : t.ints)
    Get(s, i);
  Get(s, t.flags);
  int rc = GetDtmText(s, t.texts[0]);
  if (rc == kReadOk)
    rc = GetDtmText(s, t.texts[1]);
  if (rc != kReadOk)
    return rc;
  // The third text exists from 853 on. For older files it is blanked, so that no text from an
  // earlier state remains.
  if (v >= 853)
    return GetDtmText(s, t.texts[2]);
  std::memset(t.texts[2], 0, sizeof t.texts[2]);
  return kReadOk;
}

// ---- Older forms

int ReadProjectSurfaces(BinStream *s, int32_t v, int) {
  if (v < 841)
    return kReadOk;
  // The list is only a holding place: ReadRoad copies it into each road of a file older than 857.
  RoadDesign *d = road_Get();
  int rc = SizeFor(s, d->projectSurfaces, Get<int32_t>(s), kSurface1Min);
  if (rc != kReadOk)
    return rc;
  for (RoadSurface &sf : d->projectSurfaces) {
    sf.sourceFlags = Get<uint32_t>(s) & 0x3Fu;
    Get(s, sf.sourceValue);
    GetName(s, sf.layer);
  }
  return kReadOk;
}

int ReadRoadsSettings1(BinStream *s, int32_t, int) {
  RoadsSettings &rs = road_Get()->settings;
  uint32_t file = Get<uint32_t>(s);
  // Expands the old single bit 10 into three bits, 10 to 12: set gives 7, clear gives 6, so bits
  // 11 and 12 are always on. File flags 0x405 become 0x1C05 in the low thirteen bits, and 0x005
  // becomes 0x1805.
  uint32_t field = (file >> 10) & 1u ? 7u : 6u;
  rs.flags = (rs.flags & ~0x1FFFu) | (file & 0x3FFu) | field << 10;
  roadchunk_DefaultViewGroups(rs, true);
  return kReadOk;
}

int ReadShape1(BinStream *s, int32_t v, int) {
  if (v < 841)
    return kReadOk;
  return project_ReadShape(s, v);
}

// Adds groups by name. One that already exists is left alone and the kind from the file is
// ignored, so a repeated name doesn't create a second group.
int ReadShapeGroups1(BinStream *s, int32_t v, int) {
  if (v < 841)
    return kReadOk;
  int32_t n = Get<int32_t>(s);
  if (n < 0 || !CountFits(s, n, kGroup1Min))
    return kReadDamaged;
  for (int32_t i = 0; i < n; ++i) {
    char name[kRoadNameLen];
    GetName(s, name);
    // Versions 841 and earlier have no kind field; 5 is the same kind that ReadShape gives to a
    // group it has to create.
    int16_t kind = v >= 842 ? Get<int16_t>(s) : int16_t{5};
    int index = -1;
    if (!road_GetShapeGroupIndex(name, &index)) {
      int failed = 0;
      road_NewShapeGroup(name, kind, &index, &failed);
      if (failed)
        return kReadFailed;
    }
  }
  Get(s, road_Get()->currentShapeGroup);
  return kReadOk;
}

// In the first form a roadway is stored inline with its supers and templates, so the fields must
// be consumed exactly in order; there are no separate chunks to resynchronize on.
int ReadFirstFormRoadway(BinStream *s, int32_t v, Roadway &way) {
  GetName(s, way.name);
  Get(s, way.hal);
  Get(s, way.val);
  // Each super takes 104 bytes: flags and element at 4 each, then twelve doubles.
  int rc = SizeFor(s, way.supers, Get<int32_t>(s), 8 + 12 * 8);
  if (rc != kReadOk)
    return rc;
  for (Super &sp : way.supers) {
    sp.flags = Get<uint32_t>(s) & 0x1Fu;
    Get(s, sp.element);
    for (int k : kSuperOrder1)
      Get(s, sp.values[k]);
    // Value 8 isn't stored in the first form and takes the value of 7, as in ReadSuper for files
    // before 869.
    sp.values[8] = sp.values[7];
  }
  for (auto &side : way.templates)
    if ((rc = project_ReadStationSits(Get<int32_t>(s), side, s, v)) != kReadOk)
      return rc;
  std::strcpy(way.designTable, "aashto.lut");
  return kReadOk;
}

int ReadFirstFormSections(BinStream *s, int32_t n, std::vector<SavedXsection> &sections) {
  // The 16 bytes are an 8-byte station, the zone and the list count.
  if (n < 0 || !CountFits(s, n, 16))
    return kReadDamaged;
  sections.clear();
  for (int32_t i = 0; i < n; ++i) {
    SavedXsection x;
    Get(s, x.station);
    Get(s, x.zone);
    int rc = SizeFor(s, x.lists, Get<int32_t>(s), 8);
    if (rc != kReadOk)
      return rc;
    for (SectionSurfaceList &l : x.lists) {
      Get(s, l.surface);
      if ((rc = project_ReadShapePoints(Get<int32_t>(s), l.points, s)) != kReadOk)
        return rc;
    }
    // Sections without surface lists are dropped, so the result may be shorter than n. That is why
    // the list grows by push_back and isn't sized up front.
    if (x.lists.empty())
      continue;
    try {
      sections.push_back(std::move(x));
    } catch (const std::bad_alloc &) {
      return kReadFailed;
    }
  }
  return kReadOk;
}

int ReadRoads1(BinStream *s, int32_t v, int) {
  RoadDesign *d = road_Get();
  // The minimum is 39 bytes: the name, a 2-byte description length and five 32-bit numbers, which
  // are the alignment, two counts and two current indexes.
  int rc = SizeFor(s, d->roads, Get<int32_t>(s), 17 + 2 + 20);
  if (rc != kReadOk)
    return rc;
  for (::Road &road : d->roads) {
    GetName(s, road.name);
    // A first-form description is limited to 80 characters; ReadRoad passes no such limit.
    if ((rc = GetCountedText(s, Get<int16_t>(s), road.description, 80)) != kReadOk)
      return rc;
    Get(s, road.hal);
    int32_t roadways = Get<int32_t>(s);
    Get(s, road.currentRoadway);
    if ((rc = SizeFor(s, road.roadways, roadways, 17 + 12 + 16)) != kReadOk)
      return rc;
    for (Roadway &way : road.roadways)
      if ((rc = ReadFirstFormRoadway(s, v, way)) != kReadOk)
        return rc;
    int32_t sections = Get<int32_t>(s);
    Get(s, road.currentSection);
    if ((rc = ReadFirstFormSections(s, sections, road.sections)) != kReadOk)
      return rc;
  }
  Get(s, d->currentRoad);
  return kReadOk;
}

struct ReaderEntry {
  int id;
  Reader read;
};

// Searched from the top by roadchunk_Read, so the order doesn't matter as long as each id appears
// once. An id missing here is answered with kReadOk and its data is ignored.
constexpr ReaderEntry kReaders[] = {
    {kCounts, ReadCounts},
    {kMaterials, ReadMaterials},
    {kPhase, ReadPhase},
    {kHals, ReadHals},
    {kVals, ReadVals},
    {kShapeGroup, ReadShapeGroup},
    {kShape, ReadShape},
    {kShapePoint, ReadShapePoint},
    {kRoad, ReadRoad},
    {kSurface, ReadSurface},
    {kSection, ReadSection},
    {kSectionList, ReadSectionList},
    {kSectionPoint, ReadSectionPoint},
    {kSkip, ReadSkip},
    {kRoadway, ReadRoadway},
    {kSuper, ReadSuper},
    {kRoadTemplate, ReadTemplateChunk},
    {kRoadwayTemplate, ReadTemplateChunk},
    {kRoadSit, ReadSitChunk},
    {kRoadwaySit, ReadSitChunk},
    {kSigpt, ReadSigpt},
    {kMassHaul, ReadMassHaul},
    {kHaulItem, ReadHaulItem},
    {kHaulBalance, ReadHaulBalance},
    {kHaulVolume, ReadHaulVolume},
    {kHaulRange, ReadHaulRange},
    {kHaulMaterial, ReadHaulMaterial},
    {kHaulFactor, ReadHaulFactor},
    {kRoadsSettings, ReadRoadsSettings},
    {kRoadView, ReadRoadView},
    {kRoadDtm, ReadRoadDtm},
    {kProjectSurfaces, ReadProjectSurfaces},
    {kRoadsSettings1, ReadRoadsSettings1},
    {kShape1, ReadShape1},
    {kShapeGroups1, ReadShapeGroups1},
    {kRoads1, ReadRoads1},
};

} // namespace

// Fills both view groups and the common words for files that don't store them. firstForm picks the
// values that go with ReadRoadsSettings1; the other set is for ReadRoadsSettings before 846.
void roadchunk_DefaultViewGroups(RoadsSettings &rs, bool firstForm) {
  static constexpr double kFirst[11] = {1.0, 0.5, 1.0, 2.0, 5.0, 50.0, 0.5, 1.0, 2.0, 5.0, 10.0};
  static constexpr double kSecond1[11] = {1000.0, 50.0, 100.0, 500.0, 1000.0, 5000.0,
                                          0.005,  0.01, 0.02,  0.05,  0.1};
  static constexpr double kSecond[11] = {1000.0, 50.0, 100.0, 500.0, 1000.0, 5000.0,
                                         0.01,   0.02, 0.05,  0.1,   0.5};
  static constexpr int16_t kWords1[7] = {8, 10, 20, 8, 14, 10, 13};
  static constexpr int16_t kWords[7] = {8, 13, 21, 8, 14, 10, 13};
  // The copies go by the size of the local arrays, so values must hold at least eleven doubles and
  // words at least seven 16-bit numbers.
  std::memcpy(rs.groups[0].values, kFirst, sizeof kFirst);
  std::memcpy(rs.groups[1].values, firstForm ? kSecond1 : kSecond, sizeof kSecond);
  for (RoadViewGroup &g : rs.groups) {
    std::memcpy(g.words, firstForm ? kWords1 : kWords, sizeof kWords);
    // The later form replaces the low nine flag bits with 0x3E, that is bits 1 to 5 on and the
    // rest off. For the first form the flags are left as they are.
    if (!firstForm)
      g.flags = static_cast<uint16_t>((g.flags & ~0x1FFu) | 0x3Eu);
  }
  rs.common[0] = 11;
  rs.common[1] = 10;
  rs.common[2] = 10;
}

bool roadchunk_Known(int id) {
  for (int known : kReadIds)
    if (known == id)
      return true;
  return false;
}

bool roadchunk_FailureEndsRead(int id) {
  for (int known : kFailureEndsRead)
    if (known == id)
      return true;
  return false;
}

int roadchunk_WriteAll(ChunkWriter &w) {
  Writer writer(w);
  // A failure must never come back as 0, so when the writer has recorded no error of its own, 9 is
  // returned in its place.
  if (!writer.All())
    return w.error() != 0 ? w.error() : 9;
  return 0;
}

int roadchunk_Read(int id, int elementCount, BinStream *s, int32_t fileVersion) {
  // The readers use the result of road_Get without testing it, so they depend on this check and
  // shouldn't be called around it.
  if (!road_Get())
    return kReadOk;
  for (const ReaderEntry &e : kReaders)
    if (e.id == id)
      return e.read(s, fileVersion, elementCount);
  return kReadOk;
}

namespace {

// The reader's answer as the container takes it: the failure flag ends the read only for the
// chunks that act on it.
int ReadForContainer(int id, int elementCount, BinStream *s, int32_t fileVersion) {
  int rc = roadchunk_Read(id, elementCount, s, fileVersion);
  // Where a failure doesn't end the read, the element is given up and the container sees success.
  if (rc == kReadFailed)
    return roadchunk_FailureEndsRead(id) ? kReadFailed : kReadOk;
  // Codes above kReadFailed always get through, whichever chunk they come from.
  return rc > kReadFailed ? rc : kReadOk;
}

// Files before 848 may hold shape groups, or shapes in a group, of the same name, and SITs
// laid out the old way. List 0 of road-level templates is never kept.
void RepairAfterRead(int32_t fileVersion) {
  if (fileVersion < 848)
    project_RepairShapeNames();
  // Runs for files of any version, and before the layout fix-up of the SITs in older files.
  road_ClearRoadTemplateSits();
  if (fileVersion <= 847)
    road_FixupSitsAfterRead();
}

} // namespace

ChunkCodec roadchunk_Codec() {
  // The container gets ReadForContainer, not roadchunk_Read, so that the filtering of failure
  // codes applies to each chunk it reads.
  return {.group = 9, .known = roadchunk_Known, .read = ReadForContainer,
          .write = roadchunk_WriteAll, .repair = RepairAfterRead};
}
