// Exports of contour generation and contour labels.
#include <vector>

#include "core/records/layer.h"
#include "core/records/rec.h"
#include "core/runtime/engine.h"
#include "core/runtime/host.h"
#include "corvex.h"
#include "core/records/views.h"
#include "edit/polyrec.h"
#include "terrain/dtm_contour.h"

namespace {

// Draws contours of a terrain layer into a minor and a major layer and puts labels on contour
// records. Both generating exports go through one helper with different switches. The labelling
// exports build a Wendrel of pick nodes, from one given point or from the places where a line
// crosses the selected records, and pass it to a shared helper that labels the record in its own
// view. The exports do their work inside corvex::ExportNotifyDirty.
constexpr char kTag[] = "dn_dtm";

// Both target layers are tested before the view is switched, so a refused call leaves the current
// view as it was. The generator's own result is returned, while its error code goes only to
// ReportCode.
int Generate(int32_t view, int32_t dtmLayer, int32_t minor, int32_t major, int single,
             int majorFlag, double elevation) {
  return corvex::ExportNotifyDirty(0, [&] {
    if (layer_IsLocked(minor, 1) || layer_IsLocked(major, 1))
      return corvex::kRefused;
    view_SetCurrent(view);
    int32_t error = 0;
    int result = dtm_GenerateContours(dtmLayer, minor, major, single, majorFlag, elevation, &error);
    corvex::ReportCode(error, kTag, __LINE__);
    return result;
  });
}

// Labels one record at the nodes of `picks`, from the record's view.
int LabelRecord(int32_t record, Wendrel *picks) {
  view_SetCurrent(rec_View(record));
  int32_t error = 0;
  dtm_LabelContour(record, picks, &error);
  return corvex::ReportCode(error, kTag, __LINE__);
}

} // namespace

extern "C" {

CORVEX_API int DN_GenerateContours(int32_t view, int32_t dtmLayer, int32_t minorLayer,
                                   int32_t majorLayer) {
  return Generate(view, dtmLayer, minorLayer, majorLayer, 0, 0, 0);
}

CORVEX_API int DN_GenerateContourAtElev(int32_t view, int32_t dtmLayer, int32_t minorLayer,
                                        int32_t majorLayer, int32_t major, double elevation) {
  return Generate(view, dtmLayer, minorLayer, majorLayer, 1, major, elevation);
}

CORVEX_API int DN_LabelContourPoint(double x, double y, double z, int32_t record) {
  return corvex::ExportNotifyDirty(0, [&] {
    if (!rec_GetBody(record) || rec_OnLockedLayerEx(record, 1))
      return corvex::kRefused;
    // Deleted below whether or not the insert succeeded; an early return added in between would
    // skip that release.
    Wendrel picks{};
    WDRL_InitializeWendrel(&picks);
    GEO_Point3d p{x, y, z};
    int e = 0;
    WDRL_InsertNodeWendrel(&picks, nullptr, -1, &p, &e);
    if (!e)
      LabelRecord(record, &picks);
    WDRL_DeleteWendrel(&picks);
    return e ? -1 : 0;
  });
}

CORVEX_API int DN_LabelContourCross(double x1, double y1, double z1, double x2, double y2,
                                    double z2) {
  return corvex::ExportNotifyDirty(0, [&] {
    Wendrel line{};
    WDRL_InitializeWendrel(&line);
    const GEO_Point3d a{x1, y1, z1}, b{x2, y2, z2};
    int e = 0;
    WDRL_AddLineSegmentWendrel(&line, -1, -1, &a, &b, &e);
    // The selection as it stands: labelling rewrites records.
    std::vector<int32_t> selected;
    // If the line could not be built, e is set, the list stays empty and control falls through to
    // the clean-up.
    for (int32_t r = 1; r <= rec_HighWater() && !e; ++r)
      if (rec_GetBody(r) && (rec_GetFlags(r) & corvex::flag::kSelect1) &&
          (rec_GetType(r) == corvex::PLINE || rec_GetType(r) == corvex::SET))
        selected.push_back(r);
    for (int32_t r : selected) {
      // Tested again because labelling an earlier record may have removed this one since the list
      // was made.
      if (!rec_GetBody(r) || rec_OnLockedLayerEx(r, 0))
        continue;
      Wendrel w{}, crossings{};
      int32_t err = 0;
      polyrec_WendrelOfRec(r, &w, &err);
      int xe = 0;
      if (!err)
        WDRL_WendrelXWendrel(&line, &w, &crossings, &xe);
      WDRL_DeleteWendrel(&w);
      // The crossings' nodes are the places where the line meets the record.
      if (!err && !xe && crossings.count > 0)
        LabelRecord(r, &crossings);
      WDRL_DeleteWendrel(&crossings);
    }
    WDRL_DeleteWendrel(&line);
    // -1 means only that the line itself could not be built; a record whose own step failed is
    // passed over.
    return e ? -1 : 0;
  });
}

} // extern "C"
