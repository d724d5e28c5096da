// Utility exports of the linework commands: hatch patterns and hatching, trim, extend,
// joins, a closed set through the selected points, curves at set vertices, profile grades
// and sight distances, the explode of a view's grid.
#include <cmath>
#include <cstring>

#include "roads/transform.h"
#include "api/records.h"
#include "core/runtime/shell.h"
#include "core/records/layer.h"
#include "core/runtime/host.h"
#include "core/records/rec.h"
#include "corvex.h"
#include "drafting/hatch.h"
#include "core/records/views.h"
#include "drafting/hatch_fill.h"
#include "edit/edit_lines.h"
#include "edit/polyrec.h"
#include "edit/scurve.h"
#include "edit/val_pvi.h"
#include "core/records/plines.h"
#include "core/runtime/settings.h"
#include "core/runtime/settings_groups.h"
#include "drafting/plotter.h"
#include "drafting/wendrel_plot.h"

using namespace corvex;

namespace {

// Passed to ReportCode together with the source line, so that a reported error can be traced to
// the export that raised it.
constexpr char kModule[] = "dn_utl";

// The live test must come first, since the body is dereferenced right after it; the short circuit
// keeps a dead record number from reaching rec_GetBody.
bool IsPline(int32_t r) { return LiveRecord(r) && rec_GetBody(r)->Type() == PLINE; }

// Writes an output only if the caller supplied a pointer, which makes that output optional. T is
// deduced from both arguments, so the pointer's target and the value must have the same type.
template <class T> void Put(T *out, T value) {
  if (out)
    *out = value;
}

int LayerOf(int32_t r) { return rec_GetBody(r)->h.layer; }

// Clears the outputs of an extend or trim and makes the record's view current; false when the
// record cannot be changed.
bool StartCut(int32_t record, int32_t *newRecord, int32_t *status) {
  // The outputs are cleared before the record is tested, so a refused call still leaves zeros. The
  // view is switched only after the tests pass, so a refusal does not change the current view.
  Put(newRecord, 0);
  Put(status, 0);
  if (!LiveRecord(record) || rec_OnLockedLayer(record))
    return false;
  view_SetCurrent(rec_View(record));
  return true;
}

} // namespace

extern "C" {

CORVEX_API int DN_HatchPatternOpen(const char *file, int32_t *count) {
  return Export([&] {
    if (!file || !count)
      return kRefused;
    // The count is stored even when opening fails; the error code alone decides the return.
    int32_t error = 0;
    *count = hatch_HatchPatternOpen(file, &error);
    return error ? -1 : 0;
  });
}

CORVEX_API int DN_HatchPatternString(int32_t n, char *name) {
  return Export([&] {
    if (!name)
      return kRefused;
    char buffer[17] = {};
    const int length = hatch_HatchPatternString(n, buffer);
    // Copies the full 17 bytes whatever the length of the name, so the caller's buffer must hold
    // at least 17. The copy happens before the length is judged and so also overwrites the buffer
    // on failure.
    std::memcpy(name, buffer, sizeof buffer);
    return length <= 0 ? -1 : 0;
  });
}

CORVEX_API int DN_HatchPatternClose(void) {
  return Export([&] {
    hatch_HatchPatternClose();
    return 0;
  });
}

CORVEX_API int DN_Hatch(double x0, double y0, double dx, double dy, double angle, double scale,
                        int32_t view, int32_t layer, const char *pattern, int32_t *insert) {
  return Export([&] {
    if (insert)
      *insert = 0;
    // Checked before the view is switched, so a locked layer leaves the current view alone.
    if (layer_CheckLocked(layer))
      return -1;
    // A view number outside 0 to 7, such as -1, means the hatch goes ahead in the view that is
    // already current.
    if (view >= 0 && view <= 7)
      view_SetCurrent(view);
    int32_t error = 0;
    int32_t made = 0;
    // The export takes the angle in radians and edit_Hatch wants degrees: pi / 2 arrives there as
    // 90. A null pattern is passed on as an empty name.
    edit_Hatch(x0, y0, dx, dy, RadiansToDegrees(angle), scale, pattern ? pattern : "", layer, &made,
               &error);
    if (insert)
      *insert = made;
    return ReportCode(error, kModule, __LINE__);
  });
}

CORVEX_API int DN_SetAuto(int32_t layer, int32_t maximum, int32_t *set) {
  return Export([&] {
    if (set)
      *set = 0;
    if (layer_CheckLocked(layer))
      return -1;
    const int32_t made = edit_SetAuto(layer, maximum);
    if (set)
      *set = made;
    // Zero from edit_SetAuto means no set was made and becomes -1; any other value is the set
    // handed to the caller.
    return made ? 0 : -1;
  });
}

CORVEX_API int DN_ExtendRec(double distance, double pickX, double pickY, int32_t record,
                            int32_t mode, const Wendrel *boundary, int32_t newPoints,
                            int32_t *newRecord, int32_t *status) {
  return Export([&] {
    if (!StartCut(record, newRecord, status))
      return -1;
    int32_t error = 0;
    // edit_ExtendRec takes the distance by pointer, so it works on a copy; whatever it leaves
    // there does not go back to the caller. The trim below passes its distance by value.
    double length = distance;
    const int result = edit_ExtendRec(record, newRecord, mode, &length, boundary, newPoints,
                                      pickX, pickY, status, &error);
    ReportCode(error, kModule, __LINE__);
    // Both signals must be clean: a result of 0 with an error code set still returns -1.
    return result == 0 && !error ? 0 : -1;
  });
}

CORVEX_API int DN_TrimRec(double distance, double pickX, double pickY, int32_t record,
                          int32_t mode, const Wendrel *cutter, int32_t newPoints,
                          int32_t *newRecord, int32_t *status) {
  return Export([&] {
    if (!StartCut(record, newRecord, status))
      return -1;
    int32_t error = 0;
    const int result = edit_TrimRec(record, newRecord, mode, distance, cutter, newPoints, pickX,
                                    pickY, status, &error);
    ReportCode(error, kModule, __LINE__);
    return result == 0 && !error ? 0 : -1;
  });
}

CORVEX_API int DN_JoinSelectObjects(int32_t master, int32_t set, int32_t pline) {
  return Export([&] {
    if (!LiveRecord(master))
      return -1;
    // The join works in the master record's view, so the master must be live before its view is
    // read.
    view_SetCurrent(rec_View(master));
    int32_t error = 0;
    edit_JoinSelect(master, set, pline, &error);
    return ReportCode(error, kModule, __LINE__);
  });
}

CORVEX_API int DN_Scurve(double value, int32_t set, int32_t vertex, int32_t method,
                         double *results) {
  return Export([&] {
    if (!results || !LiveRecord(set) || rec_OnLockedLayer(set))
      return -1;
    const int32_t code = edit_Scurve(set, vertex, method, value, results);
    return ReportCode(code, kModule, __LINE__);
  });
}

CORVEX_API int DN_ComputeGradeVal(int32_t record, double station, int32_t *status,
                                  double *elevation, double *grade) {
  return Export([&] {
    Put(status, 0);
    if (!IsPline(record))
      return -1;
    double z = 0, g = 0;
    int st = 0;
    polyrec_GradeAt(record, station, &z, &g, &st);
    // The return stays 0 whatever the grade computation reports; its status goes out here and the
    // caller has to read it. The cast makes both arguments agree on int32_t for Put.
    Put(status, static_cast<int32_t>(st));
    Put(elevation, z);
    Put(grade, g);
    return 0;
  });
}

CORVEX_API int DN_ProfileSightDistance(int32_t computeLength, double gradeIn, double gradeOut,
                                       double eye, double object, double headlight,
                                       double beamAngle, double known, double *result) {
  return Export([&] {
    // Both values start from the one known figure, and computeLength selects which one is the
    // answer: nonzero returns the curve length, zero the sight distance.
    double length = known, sight = known;
    polyrec_SightDistance(computeLength, gradeIn, gradeOut, eye, object, headlight, beamAngle,
                          &length, &sight);
    // Grades that differ by less than 1e-8 form no vertical curve, so result is left unwritten
    // while the return is still 0. Otherwise a negative answer is raised to 0: -12.5 gives 0.
    if (result && std::fabs(gradeOut - gradeIn) >= 1e-8) {
      const double value = computeLength ? length : sight;
      *result = value < 0 ? 0 : value;
    }
    return 0;
  });
}

CORVEX_API int DN_ExplodeGrid(int32_t pline, int32_t layer) {
  return Export([&] {
    // Only a pline with exactly five control points is accepted, because points 1 to 4 are read as
    // the corners of the grid window. Point i goes to slots 2(i - 1) and 2(i - 1) + 1, so point 4
    // fills slots 6 and 7.
    if (layer_CheckLocked(layer) || !IsPline(pline) || dntype_PlineCpCount(pline) != 5)
      return -1;
    double corners[8] = {};
    for (int i = 1; i <= 4; ++i)
      dntype_PlineGetCp(pline, i, &corners[2 * (i - 1)], &corners[2 * (i - 1) + 1]);
    GEO_Rect extents{};
    dntype_PlineExtents(pline, &extents);
    const double area[4] = {extents.xmin, extents.ymin, extents.xmax, extents.ymax};
    if (LayerTable *t = layer_Table())
      t->currentLayer = layer;
    const int view = rec_View(pline);
    view_SetCurrent(view);
    dn_roads_SetExplodeWindow(corners, area);
    // Clipped to the window's corners (explode output makes records only of clipped
    // lines): the clip box takes four x then four y, clockwise.
    GEO_Quad quad{};
    double turn = 0;
    for (int i = 0; i < 4; ++i) {
      const int j = (i + 1) % 4;
      // Sums the cross products around the corners, which gives twice the signed area: positive
      // for counterclockwise. Corners (0,0), (1,0), (1,1), (0,1) give 2.
      turn += corners[2 * i] * corners[2 * j + 1] - corners[2 * j] * corners[2 * i + 1];
    }
    for (int i = 0; i < 4; ++i) {
      // Counterclockwise corners are read backwards to make them clockwise: the square above
      // becomes (0,1), (1,1), (1,0), (0,0). A clockwise window keeps its order.
      const int k = turn > 0 ? 3 - i : i;
      quad.x[i] = corners[2 * k];
      quad.y[i] = corners[2 * k + 1];
    }
    GEO_AddTolRect4(&quad);
    double clip[8], savedClip[8];
    std::memcpy(clip, quad.x, sizeof quad.x);
    std::memcpy(clip + 4, quad.y, sizeof quad.y);
    // The clip box is plotter state that outlives this call, so it is saved here and put back
    // straight after plot_Grid, before the error is reported. A return added in between would
    // leave later plots clipped to this window.
    plot_GetClipBox(savedClip);
    plot_SetClipBox(clip);
    int32_t error = 0;
    plot_Grid(PLOT_EXPLODE, view, area, 0, 0, 1, 0, &error);
    plot_SetClipBox(savedClip);
    return ReportCode(error, kModule, __LINE__);
  });
}

CORVEX_API int DN_ValEditPVILocation(double x, double y, const double *values, double crestK,
                                     double sagK, double maxGrade, int32_t pline, int32_t pvi,
                                     const int32_t *flags, double *gradeIn, double *gradeOut,
                                     double *outX, double *outY, double *length,
                                     int32_t *status) {
  return Export([&] {
    // Both grades are set to the unset marker before the pline is tested, so a refused call does
    // not leave old grades in them.
    Put(gradeIn, kPviUnset);
    Put(gradeOut, kPviUnset);
    if (!IsPline(pline))
      return -1;
    const int layer = LayerOf(pline), view = rec_View(pline);
    double wx = x, wy = y;
    layer_Xy2World(layer, view, &wx, &wy);
    // A coordinate at or below kPviUnset is a marker, not a position. The conversion takes x and y
    // together and may alter it, so the raw marker is put back for edit_ValMovePvi to recognise.
    if (x <= kPviUnset)
      wx = x;
    if (y <= kPviUnset)
      wy = y;
    double ox = 0, oy = 0;
    if (edit_ValMovePvi(wx, wy, values, crestK, sagK, maxGrade, pline, pvi, flags, gradeIn,
                        gradeOut, &ox, &oy, length, status) != 0)
      return -1;
    // The PVI comes back in world coordinates and is converted with the same layer and view as the
    // input. On failure the function has already returned, so outX and outY are not written.
    layer_World2Xy(layer, view, &ox, &oy);
    Put(outX, ox);
    Put(outY, oy);
    return 0;
  });
}

} // extern "C"
