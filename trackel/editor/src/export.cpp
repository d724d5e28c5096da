// ExportTrackelToRoads: a Trackel file set as a HAL, a VAL, a road with the
// roadways "Left" and "Right", shape groups and placed templates of the host's
// current engine project. Nothing is shown; the result code is the report.

#include "export.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "alignment.h"
#include "corvex.h"
#include "pages.h"
#include "trackel3d.h"

namespace trackel3d {

namespace {

constexpr std::size_t kNameLength = 16;
constexpr int kNameTries = 100000;

// Template searches: the exact station.
constexpr int32_t kFindExact = 2;
// SITs that draw their shape's outline.
constexpr int32_t kSitOutline = 4;

std::string Cut(std::string text) {
  if (text.size() > kNameLength) text.resize(kNameLength);
  return text;
}

// A name of at most 16 characters that `taken` does not know: `base` itself
// when free, else `base`, the separator and a number counted up from
// `number`, the base cut so that the number fits. Empty when none is free.
template <class Taken>
std::string FreeName(const std::string& base, const std::string& separator, int number, Taken taken) {
  const std::string cut = Cut(base);
  if (!cut.empty() && !taken(cut)) return cut;
  for (int tries = 0; tries < kNameTries; ++tries, ++number) {
    const std::string suffix = separator + std::to_string(number);
    if (suffix.size() > kNameLength) break;
    const std::string name = cut.substr(0, kNameLength - suffix.size()) + suffix;
    if (!taken(name)) return name;
  }
  return {};
}

bool HalTaken(const std::string& name) {
  int32_t count = 0, index = 0;
  DN_GetNumberHals(&count);
  DN_GetHalIndex(name.c_str(), &index);
  return index >= 0 && index < count;
}

bool ValTaken(const std::string& name) {
  int32_t count = 0, index = 0;
  DN_GetNumberVals(&count);
  DN_GetValIndex(name.c_str(), &index);
  return index >= 0 && index < count;
}

bool RoadTaken(const std::string& name) {
  int32_t hal = -1, index = -1;
  DN_FindNameRoad(name.c_str(), &hal, &index);
  return index >= 0;
}

int32_t Count(int (*counter)(int32_t*)) {
  int32_t count = 0;
  counter(&count);
  return count;
}

// A group's shape of that name (case ignored).
bool ShapeTaken(int32_t group, const std::string& name) {
  int32_t shape = -1;
  return DN_GetShapeIndex(group, name.c_str(), &shape) == 0 && shape >= 0;
}

// The export's walk over the cross-section rows: the group being filled and
// the previous point of its template.
struct XsectWalk {
  int32_t group = -1;
  int point = 0;  // the template's points so far
  double previousOffset = 0.0;
  double previousHeight = 0.0;

  bool StartTemplate(const std::string& name) {
    const std::string cut = Cut(name);
    int32_t found = -1;
    if (DN_GetShapeGroupIndex(cut.c_str(), &found) == 0) return false;
    int32_t error = 0;
    group = -1;
    if (DN_NewShapeGroup(0, cut.c_str(), &group, &error) != 0 || error != 0 || group < 0) return false;
    point = 0;
    previousOffset = previousHeight = 0.0;
    return true;
  }

  // The step from the previous point, named by the Pcode where that is free
  // in the group, else by the Pcode, "#" and the point's number.
  bool AddPoint(const Tk3dXsectRow& row) {
    if (group < 0) return false;
    ++point;
    const double height = IsUnset(row.verticalOffset) ? previousHeight : row.verticalOffset;
    const std::string name =
        FreeName(tk3d_Trimmed(row.pcode), "#", point, [&](const std::string& n) { return ShapeTaken(group, n); });
    if (name.empty()) return false;
    OwnedWendrel outline;
    const GEO_Point3d start{0.0, 0.0, 0.0};
    const GEO_Point3d end{row.offset - previousOffset, height - previousHeight, 0.0};
    int error = 0;
    WDRL_AddLineSegmentWendrel(outline.get(), -1, -1, &start, &end, &error);
    if (error) return false;
    int32_t shape = -1, saveError = 0;
    if (DN_SaveShape(0.0, group, outline.get(), 0, 1, 0, -1, -1, -1, 0, 0, 0, 1, name.c_str(), &shape,
                     &saveError) != 0 ||
        saveError != 0)
      return false;
    previousOffset = row.offset;
    previousHeight = height;
    return true;
  }
};

// The template at the station on side 0 of the roadway, made when there is
// none; `sits` its SIT count on the list. -1 when it could not be made.
int32_t FindOrMakeTemplate(double station, int road, int roadway, int list, const std::string& name, int32_t& sits) {
  int32_t index = -1, found = 0;
  sits = 0;
  if (DN_FindTemplate(station, road, roadway, 0, kFindExact, 0, &index, &found) != 0) return -1;
  if (found && index >= 0) return DN_NumberShapesinTemplate(road, roadway, 0, index, list, &sits) == 0 ? index : -1;
  int32_t error = 0;
  index = -1;
  if (DN_SaveTemplate(station, road, roadway, 0, 0, name.c_str(), &index, &error) != 0 || error != 0) return -1;
  return index;
}

// A new roadway of the road; its index, -1 when it was not made.
int32_t AddRoadway(int32_t road, int32_t hal, int32_t val, const char* name) {
  int32_t result = 0, count = 0;
  if (DN_SaveRoadway(road, -1, hal, val, name, &result) != 0 || !result) return -1;
  if (DN_GetNumberRoadway(road, &count) != 0) return -1;
  return count - 1;
}

}  // namespace

int tk3d_InitLocals(const char* path, int* status, std::unique_ptr<Tk3dLocals>& block) {
  if (status) *status = 0;
  block.reset();
  try {
    block = std::make_unique<Tk3dLocals>();
  } catch (const std::bad_alloc&) {
    if (status) *status = 1;
    return 0;
  }
  Tk3dLocals& locals = *block;
  tk3d_FillDefaults(locals);
  locals.decimals.slopeDecimals = 5;
  tk3d_InitViews(locals, {});
  TklDecimals scratch = locals.decimals;
  int32_t readStatus = 0;
  TklModel* model = TklRead(path ? path : "", &scratch, &readStatus);
  if (!model) {
    if (status) *status = readStatus != 0 ? readStatus : 2;
    return 0;
  }
  int result = kPageOk;
  for (int (*reader)(Tk3dLocals*, const TklModel*) :
       {tk3d_LayerFromModel, tk3d_HalFromModel, tk3d_ValFromModel, tk3d_XsectFromModel, tk3d_PlaceFromModel,
        tk3d_SlopeFromModel}) {
    result = reader(&locals, model);
    if (result != kPageOk) break;
  }
  TklFree(model);
  if (status) *status = result;
  return result == kPageOk ? 1 : 0;
}

int tk3d_AlignmentRecord(Wendrel* w, int kind) {
  char layerName[32] = {};
  int32_t layer = 0;
  if (DN_GetCurrentLayer(layerName) != 0 || DN_GetLayerIndex(layerName, &layer) != 0) layer = 0;
  double worldX = 0, worldY = 0;
  int32_t colour = 0, pointColour = 0, linetype = 0, linked = 0, on = 0, lockState = 0, selectable = 0,
          terrain = 0, pen = 0;
  DN_GetLayerInfo(layer, &worldX, &worldY, &colour, &pointColour, &linetype, &linked, &on, &lockState, &selectable,
                  &terrain, &pen);
  const int32_t view = kind == kHorizontalAlignment ? 0 : 1;
  int32_t record = 0;
  if (DN_WendrelToRec(w, 1, nullptr, 0, 0, 0, 3, view, layer, colour, linetype, &record) != 0) return 0;
  return record > 0 ? record : 0;
}

int tk3d_XsectExportWalk(const RowList& rows) {
  XsectWalk walk;
  for (const RowList::Node* node = rows.Head(); node; node = node->next.get()) {
    Tk3dXsectRow row;
    if (!ReadRecord(node, row)) break;
    const std::string name = tk3d_Trimmed(row.name);
    if (!name.empty()) {
      if (!walk.StartTemplate(name)) return 0;
    } else if (!IsUnset(row.offset)) {
      if (!walk.AddPoint(row)) return 0;
    } else {
      break;
    }
  }
  return 1;
}

int tk3d_PlaceExportSide(const RowList& rows, int road, int roadway, int list) {
  for (const RowList::Node* node = rows.Head(); node; node = node->next.get()) {
    Tk3dPlaceRow row;
    if (!ReadRecord(node, row) || IsUnset(row.startStation)) break;
    const std::string name = Cut(std::string(row.templateName, strnlen(row.templateName, sizeof row.templateName)));
    if (!tk3d_SaveTemplates(row.startStation, road, roadway, list, name, 0)) return 0;
    if (!IsUnset(row.endStation) && !tk3d_SaveTemplates(row.endStation, road, roadway, list, name, 1)) return 0;
  }
  return 1;
}

int tk3d_SaveTemplates(double station, int road, int roadway, int list, const std::string& name, int transition) {
  const std::string trimmed = tk3d_Trimmed(name);
  // The group first, so that a name without a cross-section leaves no empty template.
  int32_t group = -1, shapes = 0;
  if (DN_GetShapeGroupIndex(trimmed.c_str(), &group) != 0 || group < 0) return 0;
  if (DN_GetNumberShapes(group, &shapes) != 0) return 0;
  // A template with SITs on the list there already: the next hundredth.
  int32_t sits = 0;
  int32_t index = FindOrMakeTemplate(station, road, roadway, list, trimmed, sits);
  if (index >= 0 && sits != 0) index = FindOrMakeTemplate(station + 0.01, road, roadway, list, trimmed, sits);
  if (index < 0 || sits != 0) return 0;
  for (int32_t i = 0; i < shapes; ++i) {
    int32_t sit = -1;
    if (DN_SaveShapeinTemplate(0.0, 0.0, 0.0, road, roadway, 0, index, list, i, group, i, 0, 0, -1, -1, -1, 0, 0, 0,
                               0, 0, 0, 0, 0, kSitOutline, &sit) != 0 ||
        sit < 0)
      return 0;
    if (!transition) continue;
    double slopeAngle = 0, value = 0;
    int32_t kind = 0, slopeKind = 0, f7 = 0, f8 = 0, f9 = 0, f10 = 0, control = 0;
    int32_t t1 = 0, t2 = 0, t3 = 0, t4 = 0, t5 = 0, point1 = 0, point2 = 0, slide = 0;
    if (DN_GetSITTrans(road, roadway, 0, index, list, sit, &slopeAngle, &value, &kind, &slopeKind,
                       &f7, &f8, &f9, &f10, &control, &t1, &t2, &t3, &t4, &t5, &point1, &point2,
                       &slide) != 0)
      continue;
    if (DN_EditSITTrans(slopeAngle, value, road, roadway, 0, index, list, sit, 1, slopeKind, f7, f8,
                        f9, f10, control, t1, t2, t3, t4, t5, point1, point2, slide) != 0)
      return 0;
  }
  return 1;
}

namespace {

// The record of the alignment built from the rows; 0 when none was made.
int32_t BuildRecord(RowList& rows, int kind) {
  OwnedWendrel w;
  double first = 0.0;
  return tk3d_BuildAlignment(rows, w.get(), &first, kind) ? tk3d_AlignmentRecord(w.get(), kind) : 0;
}

// `failing`: the code of the step under way, for a failure thrown from it.
int Export(const char* tklPath, const char* roadName, int& failing) {
  failing = kExportReadFailed;
  std::unique_ptr<Tk3dLocals> block;
  int status = 0;
  if (!tk3d_InitLocals(tklPath, &status, block)) return kExportReadFailed;
  Tk3dLocals& locals = *block;
  failing = kExportInvalid;
  if (!tk3d_ValidateAll(locals, 1)) return kExportInvalid;
  const std::string road = Cut(roadName ? tk3d_Trimmed(roadName) : std::string());
  if (road.empty()) return kExportRoadNotSaved;

  // The horizontal alignment, stationed from its first row.
  failing = kExportNoHalRecord;
  const int32_t halRecord = BuildRecord(locals.views[kViewHal].rows, kHorizontalAlignment);
  if (halRecord < 1) return kExportNoHalRecord;
  failing = kExportHalNotSaved;
  const std::string halName = FreeName("Meridel", "", Count(DN_GetNumberHals), HalTaken);
  double start = 0.0;
  DN_GetBegStation(halRecord, &start);
  int32_t hal = -1, error = 0;
  if (halName.empty() || DN_SaveHal(start, halRecord, halName.c_str(), &hal, &error) != 0 || error != 0 || hal < 0)
    return kExportHalNotSaved;

  failing = kExportNoValRecord;
  const int32_t valRecord = BuildRecord(locals.views[kViewVal].rows, kVerticalAlignment);
  if (valRecord < 1) return kExportNoValRecord;
  failing = kExportValNotSaved;
  const std::string valName = FreeName("Meridel", "", Count(DN_GetNumberVals), ValTaken);
  int32_t val = -1;
  error = 0;
  if (valName.empty() || DN_SaveVal(valRecord, valName.c_str(), &val, &error) != 0 || error != 0 || val < 0)
    return kExportValNotSaved;

  failing = kExportRoadNotSaved;
  const std::string roadFree = FreeName(road, "", Count(DN_GetNumberRoad), RoadTaken);
  int32_t saved = 0, roadIndex = -1;
  if (roadFree.empty() ||
      DN_SaveRoad(roadFree.c_str(), "Conversion from Trackel file set", hal, &saved, &roadIndex) != 0 || !saved ||
      roadIndex < 0)
    return kExportRoadNotSaved;
  const int32_t left = AddRoadway(roadIndex, hal, val, "Left");
  if (left < 0) return kExportRoadwayNotSaved;
  const int32_t right = AddRoadway(roadIndex, hal, val, "Right");
  if (right < 0) return kExportRoadwayNotSaved;

  failing = kExportShapesFailed;
  if (!tk3d_XsectExportWalk(locals.views[kViewXsect].rows)) return kExportShapesFailed;
  failing = kExportLeftFailed;
  if (!tk3d_PlaceExportSide(locals.views[kViewPlaceLeft].rows, roadIndex, left, 0)) return kExportLeftFailed;
  failing = kExportRightFailed;
  if (!tk3d_PlaceExportSide(locals.views[kViewPlaceRight].rows, roadIndex, right, 1)) return kExportRightFailed;
  return kExportOk;
}

}  // namespace

}  // namespace trackel3d

TRACKEL3D_API int ExportTrackelToRoads(const char* tklPath, const char* roadName) {
  int failing = trackel3d::kExportReadFailed;
  try {
    return trackel3d::Export(tklPath, roadName, failing);
  } catch (...) {
    // Memory ran out: the step under way failed.
    return failing;
  }
}
