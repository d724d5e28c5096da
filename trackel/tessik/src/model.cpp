// The Trackel road block and its accessors.

#include <algorithm>
#include <memory>
#include <new>

#include "tessik.h"
#include "text.h"

namespace {

using tessik::CopyText;
using tessik::StoreText;

// Puts `entry` at `index` of a table holding `count` of `capacity` entries:
// a negative index or one at or past the count appends, one inside the
// table moves the later entries up. False when the table is full.
template <class T>
bool Insert(T* table, int32_t& count, int32_t capacity, int32_t index, const T& entry) {
  // A full table is refused before anything moves, so a failed insert leaves table and count as
  // they were, and the shift below has a free slot at `count`.
  if (count < 0 || count >= capacity) return false;
  if (index < 0 || index >= count) {
    index = count;
  } else {
    // Moves from the back because source and target overlap: with count 5 and index 2, entries 4,
    // 3 and 2 go to 5, 4 and 3, and slot 2 takes the new entry.
    std::move_backward(table + index, table + count, table + count + 1);
  }
  // Assigns the whole entry, nested tables included. `entry` must not refer into the table, as the
  // shift would change it first; the callers here pass locals.
  table[index] = entry;
  ++count;
  return true;
}

// The parent entry a layer or template point goes to: the given index when
// it names an entry or the next one to be filled, else the last entry (the
// first when there is none). -1 when the index is the count of a full table.
int32_t ParentEntry(int32_t count, int32_t capacity, int32_t index) {
  // With capacity 10 and count 3, index 1 gives 1, index 3 gives 3, and index 7 or -1 gives 2.
  // With count 10, index 10 gives -1 but index 11 gives 9.
  if (index >= 0 && index < count) return index;
  if (index == count) return count < capacity ? count : -1;
  return count > 0 ? count - 1 : 0;
}

// A negative count makes this false for every index, so the getters need no separate check for it.
bool InTable(int32_t index, int32_t count) { return index >= 0 && index < count; }

// Folds any non-zero side, negative ones included, to 1, so the result can index the two-element
// count arrays and pick a half of the per-side tables.
int Side(int32_t side) { return side == 0 ? 0 : 1; }

template <class T>
void Put(T* out, const T& value) {
  // A null output means the caller does not want that value. The line getters rely on this when
  // they forward to the arc getters.
  if (out) *out = value;
}

}  // namespace

extern "C" {

// The argument is ignored. The model is value-initialized, which is what starts the table counts
// at zero. Running out of memory becomes a null result, so no exception reaches a C caller.
TklModel* TklAlloc(int32_t) {
  try {
    return std::make_unique<TklModel>().release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Takes back the ownership that TklAlloc and TklRead gave up with release(); the model is deleted
// when `owned` goes out of scope. Null does nothing.
void TklFree(TklModel* model) { std::unique_ptr<TklModel> owned(model); }

// Replaces the stored name; StoreText cuts it to 16 characters without reporting the loss.
int Tkl_InsertName(TklModel* model, int32_t, const char* name) {
  if (!model || !name) return 0;
  StoreText(model->name, name);
  return 1;
}

int Tkl_InsertStaInt(TklModel* model, int32_t, double interval) {
  if (!model) return 0;
  model->stationInterval = interval;
  return 1;
}

int Tkl_InsertClOfs(TklModel*, int32_t, double) { return 1; }

// Builds the entry with its first layer in a local and inserts it whole. Further layers come
// through Tkl_InsertLayer. Inserting inside the table raises the index of each later Pcode by one,
// so indexes a caller kept may then name another entry.
int Tkl_InsertPcode(TklModel* model, int32_t index, double station, const char* pcode, const char* layerId,
                    const char* layerInformation, double thickness) {
  if (!model || !pcode || !layerId || !layerInformation) return 0;
  TklPcode entry{};
  entry.station = station;
  StoreText(entry.pcode, pcode);
  // An entry made here starts with one layer, whereas the reader accepts a Pcode with none.
  entry.layerCount = 1;
  entry.layers[0].thickness = thickness;
  StoreText(entry.layers[0].id, layerId);
  StoreText(entry.layers[0].information, layerInformation);
  return Insert(model->pcodes, model->pcodeCount, TKL_MAX_PCODES, index, entry) ? 1 : 0;
}

int Tkl_InsertLayer(TklModel* model, int32_t pcodeIndex, int32_t layerIndex, const char* id,
                    const char* information, double thickness) {
  if (!model || !id || !information) return 0;
  // ParentEntry trusts the count, so it is checked first: a count beyond the capacity would give a
  // last entry outside the array.
  if (model->pcodeCount < 0 || model->pcodeCount > TKL_MAX_PCODES) return 0;
  const int32_t at = ParentEntry(model->pcodeCount, TKL_MAX_PCODES, pcodeIndex);
  if (at < 0) return 0;
  // This may be the slot just past the counted entries. The layer is stored there, but pcodeCount
  // is not raised, so the getters do not show the slot until the count covers it.
  TklPcode& entry = model->pcodes[at];
  TklLayer layer{};
  layer.thickness = thickness;
  StoreText(layer.id, id);
  StoreText(layer.information, information);
  return Insert(entry.layers, entry.layerCount, TKL_MAX_LAYERS, layerIndex, layer) ? 1 : 0;
}

// Any output may be null. The count is passed on as stored, while the getters that take an index
// cap it at the table size.
int Tkl_GetMainHdr(const TklModel* model, char* name, double* interval, int32_t* pcodeCount) {
  if (!model) return 0;
  CopyText(name, model->name);
  Put(interval, model->stationInterval);
  Put(pcodeCount, model->pcodeCount);
  return 1;
}

// Gives a Pcode's own values and its number of layers, which bounds the layer index for
// Tkl_GetSubgrade.
int Tkl_GetLayer(const TklModel* model, int32_t index, char* pcode, double* station, int32_t* layerCount) {
  // The cap keeps the index inside the array even if the stored count is larger than the table.
  if (!model || !InTable(index, std::min(model->pcodeCount, TKL_MAX_PCODES))) return 0;
  const TklPcode& entry = model->pcodes[index];
  CopyText(pcode, entry.pcode);
  Put(station, entry.station);
  Put(layerCount, entry.layerCount);
  return 1;
}

int Tkl_GetSubgrade(const TklModel* model, int32_t pcodeIndex, int32_t layerIndex, char* id, char* information,
                    double* thickness) {
  if (!model || !InTable(pcodeIndex, std::min(model->pcodeCount, TKL_MAX_PCODES))) return 0;
  const TklPcode& entry = model->pcodes[pcodeIndex];
  // The layer count belongs to the chosen Pcode, so this check can only follow the one on
  // pcodeIndex.
  if (!InTable(layerIndex, std::min(entry.layerCount, TKL_MAX_LAYERS))) return 0;
  const TklLayer& layer = entry.layers[layerIndex];
  CopyText(id, layer.id);
  CopyText(information, layer.information);
  Put(thickness, layer.thickness);
  return 1;
}

// Horizontal alignment.

namespace {

// Shared by lines, arcs and spirals, which differ in `type` (1, 2, 3) and in `value`: 0 for a
// line, the radius for an arc, the parameter for a spiral. The reader writes the same codes.
int InsertHorz(TklModel* model, int32_t index, int32_t type, double station, double northing, double easting,
               double value) {
  if (!model) return 0;
  // Filled by member order. Reordering the doubles in TklHorzPoint would still compile but would
  // swap their meaning here.
  const TklHorzPoint row{type, station, northing, easting, value};
  return Insert(model->horz, model->horzCount, TKL_MAX_HORZ, index, row) ? 1 : 0;
}

// One null result covers both a missing model and an index outside the table, so callers test
// once. The pointer leads into the model, and a later insert can put another row behind it.
const TklHorzPoint* HorzRow(const TklModel* model, int32_t index) {
  if (!model || !InTable(index, std::min(model->horzCount, TKL_MAX_HORZ))) return nullptr;
  return &model->horz[index];
}

// The vertical counterpart of InsertHorz, with types 4 to 6. A line passes 0 for both slope and
// value.
int InsertVert(TklModel* model, int32_t index, int32_t type, double station, double elevation, double slope,
               double value) {
  if (!model) return 0;
  const TklVertPoint row{type, station, elevation, slope, value};
  return Insert(model->vert, model->vertCount, TKL_MAX_VERT, index, row) ? 1 : 0;
}

const TklVertPoint* VertRow(const TklModel* model, int32_t index) {
  if (!model || !InTable(index, std::min(model->vertCount, TKL_MAX_VERT))) return nullptr;
  return &model->vert[index];
}

}  // namespace

int Tkl_InsertLine(TklModel* model, int32_t index, double station, double northing, double easting) {
  return InsertHorz(model, index, 1, station, northing, easting, 0.0);
}

int Tkl_InsertArc(TklModel* model, int32_t index, double station, double northing, double easting,
                  double radius) {
  return InsertHorz(model, index, 2, station, northing, easting, radius);
}

int Tkl_InsertSpiral(TklModel* model, int32_t index, double station, double northing, double easting,
                     double parameter) {
  return InsertHorz(model, index, 3, station, northing, easting, parameter);
}

int Tkl_GetNumHorzSegments(const TklModel* model, int32_t* count) {
  if (!model) return 0;
  Put(count, model->horzCount);
  return 1;
}

// Tells a caller how to read the row's value: 1 has none, 2 is a radius, 3 a spiral parameter. The
// segment getters themselves do not check the type.
int Tkl_GetHorzSegmentType(const TklModel* model, int32_t index, int32_t* type) {
  const TklHorzPoint* row = HorzRow(model, index);
  if (!row) return 0;
  Put(type, row->type);
  return 1;
}

// Forwards with a null value output. As the type is not checked, an arc or spiral row also gives
// its station and coordinates here.
int Tkl_GetHorzLineSegment(const TklModel* model, int32_t index, double* station, double* northing,
                           double* easting) {
  return Tkl_GetHorzArcSegment(model, index, station, northing, easting, nullptr);
}

// Does the work for all three horizontal getters. The outputs are written only once the row is
// found, so a failed call leaves them unchanged.
int Tkl_GetHorzArcSegment(const TklModel* model, int32_t index, double* station, double* northing,
                          double* easting, double* value) {
  const TklHorzPoint* row = HorzRow(model, index);
  if (!row) return 0;
  Put(station, row->station);
  Put(northing, row->northing);
  Put(easting, row->easting);
  Put(value, row->value);
  return 1;
}

int Tkl_GetHorzSpiralSegment(const TklModel* model, int32_t index, double* station, double* northing,
                             double* easting, double* value) {
  return Tkl_GetHorzArcSegment(model, index, station, northing, easting, value);
}

// Vertical alignment.

int Tkl_InsertVLine(TklModel* model, int32_t index, double station, double elevation) {
  return InsertVert(model, index, 4, station, elevation, 0.0, 0.0);
}

int Tkl_InsertVArc(TklModel* model, int32_t index, double station, double elevation, double slope,
                   double radius) {
  return InsertVert(model, index, 5, station, elevation, slope, radius);
}

// Shares the row layout of the arc; only type 6 tells that `value` is not a radius.
int Tkl_InsertVParabola(TklModel* model, int32_t index, double station, double elevation, double slope,
                        double value) {
  return InsertVert(model, index, 6, station, elevation, slope, value);
}

int Tkl_GetNumVertSegments(const TklModel* model, int32_t* count) {
  if (!model) return 0;
  Put(count, model->vertCount);
  return 1;
}

int Tkl_GetVertSegmentType(const TklModel* model, int32_t index, int32_t* type) {
  const TklVertPoint* row = VertRow(model, index);
  if (!row) return 0;
  Put(type, row->type);
  return 1;
}

int Tkl_GetVertLineSegment(const TklModel* model, int32_t index, double* station, double* elevation) {
  return Tkl_GetVertArcSegment(model, index, station, elevation, nullptr, nullptr);
}

// Does the work for all three vertical getters, in the same way as Tkl_GetHorzArcSegment.
int Tkl_GetVertArcSegment(const TklModel* model, int32_t index, double* station, double* elevation,
                          double* slope, double* value) {
  const TklVertPoint* row = VertRow(model, index);
  if (!row) return 0;
  Put(station, row->station);
  Put(elevation, row->elevation);
  Put(slope, row->slope);
  Put(value, row->value);
  return 1;
}

int Tkl_GetVertParabolaSegment(const TklModel* model, int32_t index, double* station, double* elevation,
                               double* slope, double* value) {
  return Tkl_GetVertArcSegment(model, index, station, elevation, slope, value);
}

// Templates.

int Tkl_InsertTDef(TklModel* model, int32_t index, const char* name) {
  if (!model || !name) return 0;
  // Starts with no points; they are added by Tkl_InsertTPoint.
  TklTemplate entry{};
  StoreText(entry.name, name);
  return Insert(model->templates, model->templateCount, TKL_MAX_TEMPLATES, index, entry) ? 1 : 0;
}

int Tkl_InsertTPoint(TklModel* model, int32_t templateIndex, int32_t pointIndex, const char* pcode,
                     double offset, double verticalOffset, double radius) {
  if (!model || !pcode) return 0;
  // Needed before ParentEntry for the same reason as in Tkl_InsertLayer: the result indexes the
  // template array directly.
  if (model->templateCount < 0 || model->templateCount > TKL_MAX_TEMPLATES) return 0;
  const int32_t at = ParentEntry(model->templateCount, TKL_MAX_TEMPLATES, templateIndex);
  if (at < 0) return 0;
  // As with layers, a template index equal to the count picks the next slot, and templateCount
  // stays as it is.
  TklTemplate& entry = model->templates[at];
  TklTemplatePoint point{};
  point.offset = offset;
  point.verticalOffset = verticalOffset;
  point.radius = radius;
  StoreText(point.pcode, pcode);
  return Insert(entry.points, entry.pointCount, TKL_MAX_TEMPLATE_POINTS, pointIndex, point) ? 1 : 0;
}

int Tkl_GetNumXsTemplates(const TklModel* model, int32_t* count) {
  if (!model) return 0;
  Put(count, model->templateCount);
  return 1;
}

// The point count given here bounds pointIndex in Tkl_GetXsTemplPt.
int Tkl_GetNumXsTemplHdr(const TklModel* model, int32_t index, char* name, int32_t* pointCount) {
  if (!model || !InTable(index, std::min(model->templateCount, TKL_MAX_TEMPLATES))) return 0;
  const TklTemplate& entry = model->templates[index];
  CopyText(name, entry.name);
  Put(pointCount, entry.pointCount);
  return 1;
}

int Tkl_GetXsTemplPt(const TklModel* model, int32_t templateIndex, int32_t pointIndex, char* pcode,
                     double* offset, double* verticalOffset, double* radius) {
  if (!model || !InTable(templateIndex, std::min(model->templateCount, TKL_MAX_TEMPLATES))) return 0;
  const TklTemplate& entry = model->templates[templateIndex];
  // Checked against the points of this template, capped at the array size like the template count
  // above.
  if (!InTable(pointIndex, std::min(entry.pointCount, TKL_MAX_TEMPLATE_POINTS))) return 0;
  const TklTemplatePoint& point = entry.points[pointIndex];
  CopyText(pcode, point.pcode);
  Put(offset, point.offset);
  Put(verticalOffset, point.verticalOffset);
  Put(radius, point.radius);
  return 1;
}

// Placements and cross-slope changes.

int Tkl_InsertPlace(TklModel* model, int32_t index, int32_t side, double startStation, const char* templateName,
                    double endStation) {
  if (!model || !templateName) return 0;
  const int s = Side(side);
  TklPlacement entry{};
  entry.startStation = startStation;
  entry.endStation = endStation;
  // Start 100 with end 250 gives kind 2; an end of 100 or 0 gives kind 1. The end station is
  // stored either way, so readers of the entry should go by the kind.
  entry.kind = endStation > startStation ? 2 : 1;
  StoreText(entry.templateName, templateName);
  // Both sides share one array: side 0 fills the first TKL_MAX_PER_SIDE slots and side 1 the rest,
  // each with its own count. The index is honoured for side 0 only; side 1 passes -1 and so
  // appends.
  return Insert(model->placements + s * TKL_MAX_PER_SIDE, model->placementCount[s], TKL_MAX_PER_SIDE,
                s == 0 ? index : -1, entry)
             ? 1
             : 0;
}

namespace {

int InsertSlope(TklModel* model, int32_t index, int32_t side, double station, double offset, double slope) {
  if (!model) return 0;
  const int s = Side(side);
  // The member order is station, slope, offset, unlike the parameter order of this function.
  const TklSlope entry{station, slope, offset};
  return Insert(model->slopes + s * TKL_MAX_PER_SIDE, model->slopeCount[s], TKL_MAX_PER_SIDE, s == 0 ? index : -1,
                entry)
             ? 1
             : 0;
}

}  // namespace

// A slope change without an offset is stored as one with offset 0, in the same table as those of
// Tkl_InsertOffset.
int Tkl_InsertXSlope(TklModel* model, int32_t index, int32_t side, double station, double slope) {
  return InsertSlope(model, index, side, station, 0.0, slope);
}

int Tkl_InsertOffset(TklModel* model, int32_t index, int32_t side, double station, double offset, double slope) {
  return InsertSlope(model, index, side, station, offset, slope);
}

int Tkl_GetNumXsPlacements(const TklModel* model, int32_t side, int32_t* count) {
  if (!model) return 0;
  Put(count, model->placementCount[Side(side)]);
  return 1;
}

int Tkl_GetNumXsSlopes(const TklModel* model, int32_t side, int32_t* count) {
  if (!model) return 0;
  Put(count, model->slopeCount[Side(side)]);
  return 1;
}

int Tkl_GetXsPlacement(const TklModel* model, int32_t side, int32_t index, double* startStation,
                       double* endStation, int32_t* kind, char* templateName) {
  if (!model) return 0;
  const int s = Side(side);
  if (!InTable(index, std::min(model->placementCount[s], TKL_MAX_PER_SIDE))) return 0;
  // The index counts within a side, so the side's base is added: index 3 of side 1 is slot
  // TKL_MAX_PER_SIDE + 3.
  const TklPlacement& entry = model->placements[s * TKL_MAX_PER_SIDE + index];
  Put(startStation, entry.startStation);
  Put(endStation, entry.endStation);
  Put(kind, entry.kind);
  CopyText(templateName, entry.templateName);
  return 1;
}

// Gives slope before offset, while Tkl_InsertOffset takes offset before slope.
int Tkl_GetXsSlope(const TklModel* model, int32_t side, int32_t index, double* station, double* slope,
                   double* offset) {
  if (!model) return 0;
  const int s = Side(side);
  if (!InTable(index, std::min(model->slopeCount[s], TKL_MAX_PER_SIDE))) return 0;
  const TklSlope& entry = model->slopes[s * TKL_MAX_PER_SIDE + index];
  Put(station, entry.station);
  Put(slope, entry.slope);
  Put(offset, entry.offset);
  return 1;
}

}  // extern "C"
