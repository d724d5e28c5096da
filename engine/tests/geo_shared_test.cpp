// Geometry and COGO exports through the shared library: found by name, and a host building,
// querying and freeing a Wendrel and reducing a traverse leg the way the raw-data reduction
// does.
#include <dlfcn.h>

#include <cmath>

#include <gtest/gtest.h>

#include "corvex.h"

namespace {

// Checks the geometry exports twice: once as names that resolve in the loaded library, once as a
// host would call them. The second test makes a context current, computes the end of a traverse
// leg, feeds that end into a one-line Wendrel and queries its length and a point on it. The
// computed x and y are both checked and reused, so a wrong traverse also upsets the station
// checks.
constexpr double kPi = 3.14159265358979323846;

TEST(SharedGeo, ExportsAreFoundByName) {
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void *>(&DN_Inverse), &info), 0);
  // RTLD_NOLOAD gives a handle only to a library already in the process, so the names are looked
  // up in the same image that supplied DN_Inverse.
  void *lib = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(lib, nullptr);
  for (const char *name :
       {"DN_ModElevByPoint", "DN_ModElevByPlane", "DN_ModElevOnSet", "DN_NewWendrel",
        "DN_AddLine2Wendrel", "DN_AddArc2Wendrel", "DN_InsertArcWendrel",
        "DN_AddParabola2Wendrel", "DN_ComputeWendrelRec", "DN_StationWendrel",
        "DN_StationWendrelRec", "DN_DeleteWendrel", "DN_PointInWendrel", "DN_AreaOfWendrel",
        "DN_OffsetWendrel", "DN_ExtendWendrel", "DN_LinearizeWendrel", "DN_ComputeWendrelAtCp",
        "DN_WendrelToRec", "DN_LocatePointFromWendrel", "DN_LocateXWendrel",
        "DN_OverlappingWendrel", "DN_LocateStationOnWendrel", "DN_BreakWendrelAtStation",
        "DN_PointBreakWendrel", "DN_WendrelHead", "DN_WendrelNode", "DN_WendrelSegment",
        "DN_FormSegmentWendrel", "DN_WendrelXWendrel", "DN_WendrelClipWendrel",
        "DN_ClosestWendrelXWendrel", "DN_PointOnWendrel", "DN_HideWendrel", "DN_GetWendrel",
        "DN_CopyWendrel", "DN_JoinWendrel", "DN_DeleteNodeWendrel", "DN_GetHeaderWendrel",
        "DN_PutHeaderWendrel", "DN_GetWendrelNode", "DN_GetWendrelNodeIndex",
        "DN_GetPointWendrel", "DN_GetLineWendrel", "DN_FindCurveWendrel",
        "DN_InsertPointWendrel", "DN_InsertLineWendrel", "DN_EditPointWendrel",
        "DN_EditLineWendrel", "DN_DeletePointWendrel", "DN_DeleteLineWendrel",
        "DN_FreeWendrels", "DN_ReverseWendrel", "DN_IsWendrelClosed",
        "DN_WendrelPropagateChange", "DN_Inverse", "DN_Inverse3d", "DN_Traverse",
        "DN_Traverse3d", "DN_ParametersOfSpiral", "DN_SpiralSolution", "DN_ThreePtCurveRp",
        "DN_TwoPointOneLineRp", "DN_PiOfArc", "DN_ClosestTangentToCurve", "DN_CurveSolution",
        "DN_GetPlane", "DN_GetElevOnPlane", "DN_DeletePlane"})
    EXPECT_NE(dlsym(lib, name), nullptr) << name;
  // These names belong to the inside of the engine, so finding one means the export list has grown
  // too wide.
  for (const char *name : {"polyrec_WendrelToRec", "polyrec_GradeAt"})
    EXPECT_EQ(dlsym(lib, name), nullptr) << name;
  dlclose(lib);
}

TEST(SharedGeo, HostBuildsQueriesAndFreesAWendrel) {
  TransactionContext *context = nullptr;
  ASSERT_EQ(DN_ContextCreate(&context), 0);
  TransactionContext *previous = nullptr;
  ASSERT_EQ(DN_SetTransactionContext(context, &previous), 0);

  // a traverse leg as the reduction computes it: azimuth 30 degrees, 100 long
  const double azimuth = 30 * kPi / 180;
  double x = 0, y = 0;
  // The direction runs counter-clockwise from east, so azimuth 30 degrees goes in as 90 - 30 = 60:
  // x = 1000 + 100 cos 60 = 1050, y = 2000 + 100 sin 60 = 2086.603.
  ASSERT_EQ(DN_Traverse(1000, 2000, kPi / 2 - azimuth, 100, &x, &y), 0);
  EXPECT_NEAR(x, 1050, 1e-9);
  EXPECT_NEAR(y, 2000 + 50 * std::sqrt(3.0), 1e-9);

  struct Wendrel *w = nullptr;
  ASSERT_EQ(DN_NewWendrel(&w), 0);
  ASSERT_EQ(DN_AddLine2Wendrel(w, 1, 2, 1000, 2000, 0, x, y, 0), 0);
  double end = 0;
  ASSERT_EQ(DN_StationWendrel(0, w, &end), 0);
  EXPECT_NEAR(end, 100, 1e-9);
  struct WendrelNode *node = nullptr;
  double foot[3] = {}, t = 0, station = 0, offset = 0;
  // The query point (1025, 2043.301) is the middle of the leg, hence station 50 of 100 and offset
  // 0.
  ASSERT_EQ(DN_LocatePointFromWendrel(w, 1025, 2000 + 25 * std::sqrt(3.0), &node, foot, &t,
                                      &station, &offset),
            0);
  EXPECT_NE(node, nullptr);
  EXPECT_NEAR(station, 50, 1e-9);
  EXPECT_NEAR(offset, 0, 1e-9);
  EXPECT_EQ(DN_DeleteWendrel(w), 0);

  ASSERT_EQ(DN_ContextDestroy(context), 0);
}

} // namespace
