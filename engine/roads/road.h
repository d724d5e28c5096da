// Road design data of a project: materials, earthwork phases, horizontal and vertical
// alignments, shape groups with their shapes, roads with everything nested in them, the road
// view records and the road settings blocks. Kept in the road-file block (roads/module_blocks.h).
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "wendrel.h"

namespace corvex {
constexpr int kRoadNameLen = 18;    // 16 characters, a terminator and one spare byte
constexpr int kRoadNameStored = 17; // bytes of a name that travel in the files
constexpr int kDesignTableLen = 256;
constexpr int kRoadDtmTextLen = 81;
constexpr int kRoadSides = 4;
constexpr int kMaxRoadWarnings = 100;
constexpr int kRoadViewMassHaul = 33;
constexpr int kRoadViewXsect = 35;
constexpr int kRoadViewSuper = 36;
} // namespace corvex

// A Wendrel computed from road data and kept for display; never stored. Copies start empty.
class CachedWendrel {
public:
  CachedWendrel() = default;
  CachedWendrel(const CachedWendrel &) {}
  CachedWendrel &operator=(const CachedWendrel &other) {
    if (this != &other)
      Clear();
    return *this;
  }
  CachedWendrel(CachedWendrel &&other) noexcept : w_(std::move(other.w_)) {}
  CachedWendrel &operator=(CachedWendrel &&other) noexcept {
    w_ = std::move(other.w_);
    return *this;
  }
  ~CachedWendrel() = default;

  Wendrel *get() const { return w_.get(); }
  // Takes the nodes of `w` (w is left empty).
  void Set(Wendrel &w);
  void Clear() { w_.reset(); }

private:
  struct Free {
    void operator()(Wendrel *w) const;
  };
  std::unique_ptr<Wendrel, Free> w_;
};

// Four Wendrel headers in one block, computed and never stored; copies start empty.
class WendrelBlock {
public:
  static constexpr int kLines = 4;
  WendrelBlock() = default;
  WendrelBlock(const WendrelBlock &) {}
  WendrelBlock &operator=(const WendrelBlock &other) {
    if (this != &other)
      Clear();
    return *this;
  }
  WendrelBlock(WendrelBlock &&other) noexcept : w_(std::move(other.w_)) {}
  WendrelBlock &operator=(WendrelBlock &&other) noexcept {
    w_ = std::move(other.w_);
    return *this;
  }
  ~WendrelBlock() = default;

  Wendrel *get() const { return w_ ? w_->data() : nullptr; }
  Wendrel *line(int k) const { return w_ ? &(*w_)[static_cast<std::size_t>(k)] : nullptr; }
  // Takes the nodes of the four headers (they are left empty).
  void Set(Wendrel (&w)[kLines]);
  void Clear() { w_.reset(); }

private:
  struct Free {
    void operator()(std::array<Wendrel, kLines> *w) const;
  };
  std::unique_ptr<std::array<Wendrel, kLines>, Free> w_;
};

// One node of an outline or section point list.
struct PointListNode {
  double x = 0, y = 0;
  uint32_t flags = 0;      // 13 bits kept
  std::string description; // empty: none
};
using PointList = std::vector<PointListNode>;

struct OffsetPoint {
  double station = 0;
  int32_t zone = 0;
  double offset = 0;
};

struct StationEquation {
  double backStation = 0;
  double aheadStation = 0;
  int16_t direction = 1; // +1 or -1
};

struct Material {
  uint32_t flags = 0; // bits 0 and 1
  double factor = 0;
  char name[corvex::kRoadNameLen] = {};
  int16_t colour = 0;
};

struct Phase {
  char name[corvex::kRoadNameLen] = {};
  uint32_t flags = 0; // bit 0
  int16_t display1 = 0, display2 = 0;
};

struct Hal {
  char name[corvex::kRoadNameLen] = {};
  int32_t recordIndex = -1; // the SET or PLINE record of the alignment, -1 none
  std::vector<OffsetPoint> offsets;
  std::vector<StationEquation> equations;
  CachedWendrel wendrel;
};

struct Val {
  char name[corvex::kRoadNameLen] = {};
  int32_t recordIndex = -1; // the profile record, -1 none
  std::vector<OffsetPoint> offsets;
  CachedWendrel wendrel;
};

struct Shape {
  char name[corvex::kRoadNameLen] = {};
  int16_t colour = 0, linetype = 0, shapeKind = 0;
  int16_t shapeMaterial1 = 0, shapeMaterial2 = 0, shapeMaterial3 = 0;
  int16_t shapeWord7 = 0, shapeWord8 = 0, shapeWord9 = 0;
  double shapeReal = 0;
  int16_t firstAttachNode = 0, lastAttachNode = 0, shapeWord10 = 0;
  PointList points; // pointCount is its size
};

struct ShapeGroup {
  char name[corvex::kRoadNameLen] = {};
  int16_t kind = 0;
  std::vector<Shape> shapes;
};

// One shape in a template (SIT).
struct Sit {
  float sitReal1 = 0, sitReal2 = 0, sitReal3 = 0;
  int16_t sitWord1 = 4;
  int16_t sitPhase = -1;
  int16_t shapeGroup = -1, shape = -1;
  int16_t sitMaterial = -1;
  int16_t halLink1 = -1, valLink1 = -1;
  int16_t sitWord2 = 0;
  int16_t sequence = 0; // run-time
  int16_t sitWord3 = -1;
  uint16_t sitFlagsA = 0;
  int16_t runtimeValue = 0; // run-time
  uint16_t sitFlagsB = 0;
  int16_t halLink2 = -1, valLink2 = -1;
  int16_t sitWord4 = 0, sitWord5 = 0, sitWord6 = 0;
  // The transition value: one 4-byte field the file writes as a real when bits 0-3 of
  // sitFlagsB equal 1, else as two words (the first the low half), so either reading keeps
  // the bytes.
  uint32_t attach = 0;
  float sitReal4 = 0;

  bool AttachIsReal() const { return (sitFlagsB & 0xF) == 1; }
  float AttachReal() const { return std::bit_cast<float>(attach); }
  void SetAttachReal(float v) { attach = std::bit_cast<uint32_t>(v); }
  int16_t AttachWord(int i) const {
    return static_cast<int16_t>(static_cast<uint16_t>(i == 0 ? attach : attach >> 16));
  }
  void SetAttachWord(int i, int16_t v) {
    const uint32_t bits = static_cast<uint16_t>(v);
    attach = i == 0 ? (attach & 0xFFFF0000u) | bits : (attach & 0xFFFFu) | bits << 16;
  }
};

struct Template {
  double station = 0;
  int32_t zone = 1;
  std::vector<Sit> sits[2];
  char name[corvex::kRoadNameLen] = {};
};

struct Super {
  uint32_t flags = 0; // bits 0-2 kind, 3-5 flags
  int32_t element = 0;
  double values[17] = {}; // values 1 to 17
};

struct Roadway {
  char name[corvex::kRoadNameLen] = {};
  int32_t hal = -1, val = -1;
  std::vector<Super> supers;
  std::vector<Template> templates[corvex::kRoadSides];
  int16_t criteria[4] = {};
  char designTable[corvex::kDesignTableLen] = {};
};

struct RoadSurface {
  uint32_t sourceFlags = 0; // bits 0-5
  int32_t sourceValue = 0;
  char layer[corvex::kRoadNameLen] = {};
  // Run-time.
  int32_t layerIndex = -1;
  int16_t colour = 0, linetype = 0;
  int32_t models[2] = {-1, -1}; // terrain-model handles
  CachedWendrel wendrel;        // the model's boundary
};

struct SectionSurfaceList {
  int32_t surface = 0;
  PointList points;
};

struct SavedXsection {
  double station = 0;
  int32_t zone = 0;
  std::vector<SectionSurfaceList> lists;
};

struct Skip {
  double beginStation = 0, endStation = 0;
  int16_t endZone = 0, beginZone = 0;
  char description[corvex::kRoadNameLen] = {}; // 17 bytes stored
};

struct Sigpt {
  double station = 0;
  int32_t zone = 0;
  int32_t ref1 = 0, ref2 = 0;
  uint16_t kindWord = 0; // bits 0-2 kind, 3-4 sub-kind
  int16_t spare = 0;
  std::string description;

  int Kind() const { return kindWord & 7; }
  int SubKind() const { return (kindWord >> 3) & 3; }
};

struct HaulItem {
  int32_t value = 0;
  int16_t kind = 0;
};

// One haul-distance class of a haul balance; computed, never stored.
struct BalanceVolume {
  double first = 0;
  double classDistance = 0; // the key
  double haulDistance = 0, hauled = 0, splitLength = 0;
  double cutLow = -9.99e29, cutHigh = -9.99e29, fillLow = -9.99e29, fillHigh = -9.99e29;
  double crossHaul = 0, cut = 0, fill = 0;
  CachedWendrel classLine, classOutline;
};

struct HaulBalance {
  double station = 0;
  int32_t value = 0; // cleared when the balance is replaced
  // Computed.
  std::vector<BalanceVolume> volumes;
  double limit = 0;
  double cutTotal = 0, fillTotal = 0;
  int32_t material = -1; // -1: the mass haul's total ordinate
  int32_t kind = 0;      // +1 crest, -1 trough
};

struct HaulVolume {
  int32_t material = 0;
  double station = 0;
  int32_t zone = 0;
  double volume[3] = {}; // the second and third are stored
  uint16_t flags = 0;    // bit 0 stored
  // Computed.
  double destStation = -9.99e29;
  int32_t destZone = 0;
  int32_t ref1 = -1, ref2 = -1;
};

// The ordinates of one material in a mass haul; computed, never stored. The four Wendrels
// exist together in one block (from the first point on): the two volume lists, the factored
// cumulative ordinate and the material's mass ordinate.
struct MaterialOrdinate {
  int32_t material = -1;
  uint16_t flags = 0; // bit 0
  WendrelBlock lines;
  bool HasLines() const { return lines.get() != nullptr; }
  Wendrel *line(int k) const { return lines.line(k); }
};

// The five computed Wendrels of a mass haul.
enum MassHaulLine { kMassOrdinate, kFactoredOrdinate, kFactoredCrossHaul, kMassCrossHaul,
                    kKeptApartOrdinate, kMassHaulLines };

struct MassHaul {
  int32_t phase = -1;
  std::vector<HaulItem> items;
  std::vector<HaulBalance> balances;
  std::vector<HaulVolume> volumes[2];
  std::vector<double> ranges;
  double percentage = 0;
  // Computed.
  std::vector<MaterialOrdinate> ordinates;
  CachedWendrel lines[kMassHaulLines];
};

struct HaulFactor {
  double station = 0;
  int32_t zone = 0;
  float factor1 = 0, factor2 = 0;
};

struct HaulMaterial {
  int32_t material = 0; // project material index
  std::vector<HaulFactor> factors;
  uint16_t flags = 0; // bit 0
};

struct Road {
  char name[corvex::kRoadNameLen] = {};
  std::string description;
  int32_t hal = -1;
  std::vector<Roadway> roadways;
  int32_t currentRoadway = -1;
  std::vector<SavedXsection> sections;
  int32_t currentSection = -1;
  std::vector<Skip> skips;
  std::vector<RoadSurface> surfaces;
  uint16_t surfaceFlags = 0; // bit 0: the road has its own surface list
  std::vector<Template> templates; // road-level templates
  std::vector<Sigpt> sigpts;
  std::vector<MassHaul> massHauls;
  std::vector<HaulMaterial> haulMaterials;
};

// A road view (33 mass haul, 35 cross section, 36 superelevation).
struct RoadViewRecord {
  int16_t viewId = 0;
  double values[13] = {}; // values 7 and 13 are not stored in the file
  uint16_t flags = 0;     // 9 bits
  int16_t words[10] = {};
};

// One view group of the roads settings (cross section, superelevation).
struct RoadViewGroup {
  double values[11] = {};
  uint16_t flags = 0; // bits 0-8
  int16_t words[7] = {};
};

struct RoadsSettings {
  uint32_t flags = 0; // bits 0-12 and 16
  RoadViewGroup groups[2];
  int16_t common[3] = {};
};

// A problem the cross-section design met; never stored.
struct DesignWarning {
  int32_t code = 0, kind = 0;
  double station = 0, value1 = 0, value2 = 0;
  int32_t detail[16] = {};
};

struct RoadDtmSettings {
  double value1 = 0, value2 = 0;
  float floats[4] = {};
  int32_t ints[6] = {};
  uint16_t flags = 0;
  char texts[3][corvex::kRoadDtmTextLen] = {};
};

// One station of the open cross-section list, with the sources that put it there.
enum XsSource { kXsXline = 0, kXsSaved = 1, kXsSkip = 2, kXsTemplate = 3, kXsSources = 4 };
struct XsectionNode {
  double length = 0; // along the open HAL: the order
  double station = 0;
  int32_t zone = 1;
  int32_t index[kXsSources] = {-1, -1, -1, -1}; // cross-line record, saved, skip, template
  bool Used() const { return index[0] >= 0 || index[1] >= 0 || index[2] >= 0 || index[3] >= 0; }
};

// The superelevation session that lives with the open list; copies start empty.
struct SuperSession;
class XsSuperHandle {
public:
  XsSuperHandle() = default;
  XsSuperHandle(const XsSuperHandle &) {}
  XsSuperHandle &operator=(const XsSuperHandle &other) {
    if (this != &other)
      Reset();
    return *this;
  }
  ~XsSuperHandle() { Reset(); }
  SuperSession *get() const { return s_; }
  void Take(SuperSession *s) {
    Reset();
    s_ = s;
  }
  void Reset(); // closes and frees the session

private:
  SuperSession *s_ = nullptr;
};

// The open cross-section station list: nodes in increasing length along the open HAL.
struct XsStationList {
  std::vector<XsectionNode> nodes;
  int32_t current = -1; // the node the last search stopped at
  int32_t hal = -1;
  int32_t road = -1;
  XsSuperHandle super;
};

struct RoadDesign {
  std::vector<Material> materials;
  std::vector<Phase> phases;
  int32_t currentPhase = -1;
  std::vector<Hal> hals;
  int32_t currentHal = -1;
  std::vector<Val> vals;
  int32_t currentVal = -1;
  std::vector<ShapeGroup> shapeGroups;
  int32_t currentShapeGroup = -1;
  std::vector<Road> roads;
  int32_t currentRoad = -1;
  std::vector<RoadSurface> projectSurfaces; // files before version 857
  std::vector<RoadViewRecord> views;
  int32_t currentView = -1;
  RoadsSettings settings;
  RoadDtmSettings dtm;
  // Work lists of the road group.
  XsStationList stationList;
  PointList offsetLists[2];
  std::vector<Sit> sitBuffer;
  Template templateBuffer;
  std::vector<DesignWarning> warnings;
  int16_t maxWarnings = corvex::kMaxRoadWarnings;
  // Alignment records that joins replaced (old, new), newest last: undo and redo follow
  // them back and forth. Not saved.
  std::vector<std::pair<int32_t, int32_t>> redirects;
};

// ---- Access (the current project; none when no project is current)
RoadDesign *road_Get();

// ---- Whole road data
void road_FreeAll();
void xs_InitStationList(XsStationList &list);
void road_InitOffsetLists();
void road_InitSitBuffer();
void road_InitTemplateBuffer();
void road_ClearRoadTemplateSits();
void road_FixupSitsAfterRead();
void road_PurgeScratchHals();

// ---- Lookups and index checks (checks: non-zero when the index is out of range)
int road_GetShapeGroupIndex(const char *name, int *index);
void road_NewShapeGroup(const char *name, int kind, int *index, int *failed);
int road_GetShapeIndex(int group, const char *name, int *index);
void road_FreePointList(PointList &list);
int road_CheckHalIndex(int index);
int road_CheckRoadIndex(int road);
int road_CheckSurfaceIndex(int road, int surface);
int haul_CheckItemIndex(int road, int massHaul, int item);
int haul_CheckHaulBalanceIndex(int road, int massHaul, int balance);
int haul_CheckHaulRangeIndex(int road, int massHaul, int range);
int haul_CheckHaulMaterialIndex(int road, int haulMaterial);
int haul_CheckHaulFactorIndex(int road, int haulMaterial, int factor);

// ---- Surfaces and layers
int road_IsSurfaceLayer(const char *layer);
void road_RenameSurfaceLayer(const char *oldName, const char *newName);
void road_ShiftSurfaceLayerIndex(int removed);

// ---- Road views
int dn_roads_FindRoadView(int viewId, int *index);
// Adds or replaces the road view record of a view id: the first value, the five values from
// the second, the five from the eighth (record) or seventh (settings group), the flag fields
// (bits 0-1, 2, 4, 3, 5, 6, 7, 8) and the ten 16-bit values. Non-zero on success.
int dn_roads_SaveRoadView(int viewId, double first, const double *run2, const double *run8,
                          const int *flagFields, const int16_t *words);
// Splits a 9-bit flags word into the eight fields dn_roads_SaveRoadView takes.
void dn_roads_SplitViewFlags(uint16_t flags, int fields[8]);
void dn_roads_FreeViewState();
