// Changes of every selected record at once: properties, names, elevations and the surface
// rotation about a hinge.
#include <gtest/gtest.h>

#include "core/records/rec.h"
#include "corvex.h"
#include "edit/sel_change.h"
#include "edit/tests/edit_project.h"
#include "testing/engine_fixture.h"

using namespace corvex;
using namespace editrecs;

namespace {

// Selects records of several kinds, applies one change to the whole selection and reads the record
// bodies back. Properties, elevations and names go through the DN_ exports, while the surface
// rotation calls sel_SurfaceRotate directly. The selection stays set between calls, so a second
// change in the same test starts from the values the first one left.
class SelChange : public ::testing::Test {
protected:
  // Takes a point number, not a record number.
  double Z(int32_t number) {
    double x = 0, y = 0, z = 0;
    dntype_PtGetXyz(number, &x, &y, &z);
    return z;
  }
  int View(int32_t r) { return (rec_GetFlags(r) & flag::kViewMask) >> flag::kViewShift; }
  corvex::testing::CurrentProject project_;
};

TEST_F(SelChange, PropertiesByCode) {
  const int32_t pt = Point(1, 0, 0);
  Point(2, 5, 0);
  Point(3, 5, 5);
  const int32_t bl = Bl({1, 2, 3});
  const int32_t pl = Pline({{0, 0}, {1, 1}});
  const int32_t set = Set({1, 2, 3});
  const int32_t text = Text(0, 0, "T");
  for (int32_t r : {pt, bl, pl, set, text})
    Select(r);
  // A known linetype of 0 makes the two records that must not change, the point and the text,
  // recognisable afterwards.
  for (int32_t r : {pt, bl, pl, set, text})
    rec_GetBody(r)->h.linetype = 0;
  ASSERT_EQ(DN_ChangeSelectProperties(PROP_LINETYPE, 255), 0);
  EXPECT_EQ(rec_GetBody(bl)->h.linetype, 255);
  EXPECT_EQ(rec_GetBody(pl)->h.linetype, 255);
  EXPECT_EQ(rec_GetBody(set)->h.linetype, 255);
  EXPECT_EQ(rec_GetBody(pt)->h.linetype, 0);
  EXPECT_EQ(rec_GetBody(text)->h.linetype, 0);

  const uint32_t link = rec_GetBody(pt)->h.link;
  // One past the last record is no valid target: the call is refused and the pline's link stays 0.
  EXPECT_EQ(DN_ChangeSelectProperties(PROP_GROUP_WORD, rec_HighWater() + 1), -1);
  EXPECT_EQ(rec_GetBody(pl)->h.link, 0u);
  ASSERT_EQ(DN_ChangeSelectProperties(PROP_GROUP_WORD, bl), 0);
  EXPECT_EQ(rec_GetBody(pl)->h.link, static_cast<uint32_t>(bl));
  EXPECT_EQ(rec_GetBody(text)->h.link, static_cast<uint32_t>(bl));
  EXPECT_EQ(rec_GetBody(pt)->h.link, link);

  // View 9 is accepted but not kept as 9: the records read back as view 1.
  ASSERT_EQ(DN_ChangeSelectProperties(PROP_VIEW, 9), 0);
  for (int32_t r : {pt, bl, pl, set, text})
    EXPECT_EQ(View(r), 1) << r;

  struct Bad {
    int code, value;
  } bad[] = {{PROP_COLOUR, 257}, {PROP_GROUP, 65536}, {PROP_LAYER, 99}, {3, 0}, {PROP_LINETYPE, 200}};
  for (const Bad &c : bad)
    EXPECT_EQ(DN_ChangeSelectProperties(c.code, c.value), -1) << c.code;
  ASSERT_EQ(DN_ChangeSelectProperties(PROP_COLOUR, 7), 0);
  EXPECT_EQ(rec_GetBody(text)->h.colour, 7);
  ASSERT_EQ(DN_ChangeSelectProperties(PROP_GROUP, 65535), 0);
  EXPECT_EQ(rec_GetBody(pt)->h.group, 65535);
  EXPECT_EQ(DN_ChangeSelectProperties(PROP_NOTHING, 5), 0);
}

TEST_F(SelChange, CheckElevation) {
  // A spread of 0.0001 still counts as the same elevation, 0.001 does not. An empty selection and
  // a point without elevation beside one at 4 both give 1.
  struct Case {
    std::vector<double> zs;
    int same;
  } cases[] = {{{10, 10.00005, 10.0001}, 1}, {{10, 10.001}, 0}, {{}, 1}, {{kNullCoord, 4}, 1}};
  int32_t number = 1;
  for (const Case &c : cases) {
    // Drops the previous case's points from the selection; number keeps rising, so new points
    // never replace old ones.
    rec_FlagOp(FLAG_CLEAR1, 1, rec_HighWater());
    for (double z : c.zs)
      Select(Point(number++, 0, 0, z));
    int32_t same = -1;
    ASSERT_EQ(DN_CheckSelectElev(&same), 0);
    EXPECT_EQ(same, c.same) << c.zs.size();
  }
}

TEST_F(SelChange, ElevationSetAndShifted) {
  const int32_t none = Point(1, 0, 0, kNullCoord);
  const int32_t pl = Pline({{0, 0}, {1, 1}});
  static_cast<PlineBody *>(rec_GetBody(pl))->elevation = 5;
  Select(none);
  Select(pl);
  // With 1 as second argument the value is added: 5 + 2 = 7, and a missing elevation stays
  // missing. With 0, below, it replaces the elevation.
  ASSERT_EQ(DN_ChangeSelectElev(2, 1), 0);
  EXPECT_LE(Z(1), -9.99e7);
  EXPECT_EQ(static_cast<PlineBody *>(rec_GetBody(pl))->elevation, 7);

  // a point gaining an elevation lets go of the terrain model
  Point(2, 10, 0, 1);
  LinkTo(1, 2);
  ASSERT_GT(dntype_PtLinkCount(1), 0);
  ASSERT_EQ(DN_ChangeSelectElev(12.5, 0), 0);
  EXPECT_EQ(Z(1), 12.5);
  EXPECT_EQ(dntype_PtLinkCount(1), 0);
  EXPECT_EQ(static_cast<PlineBody *>(rec_GetBody(pl))->elevation, 12.5);
}

TEST_F(SelChange, SurfaceRotationAboutAHorizontalHinge) {
  const int32_t right = Point(1, 10, 50, 0);
  const int32_t left = Point(2, -10, 50, 0);
  const int32_t on = Point(3, 0, 20, 3);
  for (int32_t r : {right, left, on})
    Select(r);
  // The hinge runs along x = 0 at height 100, so 10 to the right gives 100 + 10 * 0.02 = 100.2 and
  // 10 to the left 99.8.
  const GEO_Point3d a{0, 0, 100}, b{0, 100, 100};
  ASSERT_EQ(sel_SurfaceRotate(a, b, 0.02, -0.02, 0), 0);
  EXPECT_NEAR(Z(1), 100.2, 1e-9);
  EXPECT_NEAR(Z(2), 99.8, 1e-9);
  EXPECT_NEAR(Z(3), 100, 1e-9);
  // A last argument of 1 adds the surface to the present elevation: 100.2 + 100.2 = 200.4.
  ASSERT_EQ(sel_SurfaceRotate(a, b, 0.02, -0.02, 1), 0);
  EXPECT_NEAR(Z(1), 200.4, 1e-9);
}

TEST_F(SelChange, Names) {
  const int32_t text = Text(0, 0, "OLD");
  const int32_t pl = Pline({{0, 0}, {1, 1}});
  Select(text);
  Select(pl);
  // For a text the new name replaces its string, for a pline the name field.
  ASSERT_EQ(DN_ChangeSelectName(0, "NEW"), 0);
  char s[16] = {};
  dntype_GetTextString(static_cast<TextBody *>(rec_GetBody(text)), sizeof s, s);
  EXPECT_STREQ(s, "NEW");
  EXPECT_EQ(rec_GetBody(pl)->name, "NEW");
}

} // namespace
