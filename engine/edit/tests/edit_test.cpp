// The edit commands on the selection through their exports: transform, copy, clip and
// break, mirror, convert and explode (their undo: edit_undo_test.cpp).
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/records/dntype_text.h"
#include "core/file/mainblock.h"
#include "core/runtime/settings.h"
#include "core/runtime/settings_groups.h"
#include "corvex.h"
#include "edit/edit.h"
#include "edit/tests/edit_project.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using namespace corvex;
using namespace editrecs;
using corvex::testing::FakeHost;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Each test gets its own project and an empty first selection, so a command touches just the
// records the test selects itself. Tests that also use the second selection flag must clear it
// themselves, because SetUp leaves it alone.
class Edit : public ::testing::Test {
protected:
  void SetUp() override {
    FakeHost::Get().Reset();
    rec_FlagOp(FLAG_CLEAR1, 1, rec_HighWater());
  }
  // The record must be a live text, because the cast to TextBody is not checked.
  std::string TextOf(int32_t r) {
    char s[256] = {};
    dntype_GetTextString(static_cast<TextBody *>(rec_GetBody(r)), sizeof s, s);
    return s;
  }
  double Z(int32_t number) {
    double x = 0, y = 0, z = 0;
    dntype_PtGetXyz(number, &x, &y, &z);
    return z;
  }
  // Keeps the codes reported under "dn_utl", in order of arrival. A command that succeeds may
  // report too, with code 0, so success is tested as {0} and not as an empty list.
  std::vector<int> Codes() {
    std::vector<int> out;
    for (const auto &e : FakeHost::Get().errors)
      if (e.module == "dn_utl")
        out.push_back(e.code);
    return out;
  }
  // Constructed with the fixture and so before SetUp, which already walks the record table.
  corvex::testing::CurrentProject project_;
};

TEST_F(Edit, RotateTranslateAndTheNullElevation) {
  const int32_t r = Point(1, 1, 0, 5);
  Point(2, 3, 4, kNullCoord);
  Select(r);
  // Operation 3 turns about (0, 0) by the last argument, in radians: a quarter turn takes (1, 0)
  // to (0, 1) and leaves the elevation at 5.
  ASSERT_EQ(DN_SetTransform(0, 3, 0, 0, 0, 0, 0, 0, 1, 1, 1, kPi / 2), 0);
  ASSERT_EQ(DN_TransformSelect(0), 0);
  EXPECT_NEAR(PointXy(1).x, 0, 1e-12);
  EXPECT_NEAR(PointXy(1).y, 1, 1e-12);
  EXPECT_EQ(Z(1), 5);
  EXPECT_EQ(edit_TransformCount(), 1);

  Select(r, false);
  Select(*rec_PointEntry(2));
  ASSERT_EQ(DN_SetTransform(0, 1, 10, 20, 3, 0, 0, 0, 1, 1, 1, 0), 0);
  // The count has gone up before the second transform is applied, so it follows the setting of a
  // transform and not its use.
  EXPECT_EQ(edit_TransformCount(), 2);
  // Operation 1 shifts by (10, 20, 3): (3, 4) becomes (13, 24), while the null elevation must not
  // become null plus 3.
  ASSERT_EQ(DN_TransformSelect(0), 0);
  EXPECT_EQ(PointXy(2).x, 13);
  EXPECT_EQ(PointXy(2).y, 24);
  EXPECT_LE(Z(2), -9.99e7); // stays null
  EXPECT_EQ(PointXy(1).y, 1); // not selected

  // scale in plan and elevation about (0, 0) and base elevation 10
  edit_SetTransform(0, 4, 0, 0, 0, 0, 0, 10, 2, 3, 0.5, 0);
  // Elevation is scaled about the base: 10 + (14 - 10) x 0.5 = 12. In plan the base is 0, so x and
  // y are simply multiplied by 2 and 3.
  double x = 1, y = 1, z = 14;
  edit_TransformPoint(&x, &y, &z);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 3);
  EXPECT_EQ(z, 12);
}

TEST_F(Edit, ARawFlagPointStaysButLosesItsTerrainLinks) {
  Point(1, 0, 0);
  Point(2, 10, 0);
  LinkTo(1, 2);
  ASSERT_EQ(dntype_PtPutRawFlag(1, 7), 0);
  ASSERT_GT(dntype_PtLinkCount(1), 0);
  Select(*rec_PointEntry(1));
  edit_SetTransform(0, 1, 5, 5, 0, 0, 0, 0, 1, 1, 1, 0);
  // The call returns 0 although the point does not move, so a zero result does not prove that
  // every selected record was transformed.
  ASSERT_EQ(DN_TransformSelect(0), 0);
  EXPECT_EQ(PointXy(1).x, 0);
  EXPECT_EQ(PointXy(1).y, 0);
  EXPECT_EQ(dntype_PtLinkCount(1), 0);
}

TEST_F(Edit, ASingleAnchoredTextIsPlacedAgainAlongItsLine) {
  SubsystemSettings *g = settings_Groups();
  ASSERT_NE(g, nullptr);
  // Every unit system gets the same values, so the expected offsets do not depend on which one is
  // current.
  for (int u = 0; u < kUnitSystems; ++u) {
    g->draft.textGap[u] = 1;      // clearance
    g->draft.lineSpacing[u] = 0.5; // line pitch 1.5 heights
  }
  Point(1, 0, 0);
  Point(2, 100, 0);
  const int32_t t = Text(10, 0, "\\ALOC{1,10}AB", 2);
  ASSERT_GT(t, 0);
  int32_t error = 0;
  ASSERT_EQ(dntype_SetTextPts(t, 1, 2, 0, &error), 0);
  // rfind from position 0 matches only at the start of the string. The code must have survived the
  // anchoring, or the comparisons below would test nothing.
  ASSERT_EQ(TextOf(t).rfind("\\ALOC{", 0), 0u) << TextOf(t);
  Select(t);
  // to 30 % along the line and 2.5 line pitches (2.5 x 1.5 x 2) beyond the clearance (the
  // gap at the view's text scale), on the left of the line (side -1)
  const double clearance = dntype_ViewTextHeight(1, 0);
  edit_SetTransform(0, 1, 20, clearance + 7.5, 0, 0, 0, 0, 1, 1, 1, 0);
  // Along the line, 10 + 20 = 30 of 100 gives the 30. Across it, 7.5 / 3 = 2.5 pitches is written
  // as 3.
  ASSERT_EQ(DN_TransformSelect(0), 0);
  EXPECT_EQ(TextOf(t), "\\ALOC{3,30}AB");
  // below the line (side +1), within the clearance: offset 0
  edit_SetTransform(0, 1, 0, -clearance - 7.5 - clearance / 2, 0, 0, 0, 0, 1, 1, 1, 0);
  ASSERT_EQ(DN_TransformSelect(0), 0);
  EXPECT_EQ(TextOf(t), "\\ALOC{0,30}AB");
  // with a second record selected the code is left alone
  Select(Point(3, 50, 50));
  edit_SetTransform(0, 1, 0, -20, 0, 0, 0, 0, 1, 1, 1, 0);
  ASSERT_EQ(DN_TransformSelect(0), 0);
  EXPECT_EQ(TextOf(t), "\\ALOC{0,30}AB");
}

TEST_F(Edit, CopyRedirectsSetsToTheCopiedPointsAndKeepsReferencePoints) {
  for (int p = 1; p <= 3; ++p)
    Select(Point(p, p, 0));
  // Point 1 closes the set and -3 is an arc centre. The copy must send both uses of 1 to the same
  // new point and keep the minus sign.
  const int32_t set = Set({1, 2, -3, 1});
  Select(set);
  ASSERT_EQ(DN_SetPntRefPnt(2, 77), 0);
  ASSERT_EQ(DN_CopySelectObjects(-1, 0), 0);
  std::vector<int32_t> sets = LiveOfType(SET);
  ASSERT_EQ(sets.size(), 2u);
  // Relies on LiveOfType listing records in ascending order, which puts the new set after its
  // source.
  const int32_t copy = sets[1];
  // Copies carry the second selection flag and the originals keep the first, which lets a caller
  // tell the two apart after the command.
  EXPECT_TRUE(Has(copy, flag::kSelect2));
  EXPECT_FALSE(Has(copy, flag::kSelect1));
  EXPECT_TRUE(Has(set, flag::kSelect1));
  auto *s = static_cast<SetBody *>(rec_GetBody(copy));
  ASSERT_EQ(s->h.count, 4);
  std::vector<int32_t> values;
  for (int i = 0; i < 4; ++i)
    values.push_back(dntype_SetElemValue(s->Elements()[i]));
  EXPECT_EQ(values, (std::vector<int32_t>{4, 5, -6, 4}));
  EXPECT_EQ(PointXy(5).x, 2);
  int32_t ref = 0;
  ASSERT_EQ(DN_GetPntRefPnt(2, &ref), 0);
  EXPECT_EQ(ref, 77);
  EXPECT_EQ(Codes(), std::vector<int>{0});

  // a set copied without its points keeps the numbers
  rec_FlagOp(FLAG_CLEAR1, 1, rec_HighWater());
  Select(set);
  ASSERT_EQ(DN_CopySelectObjects(-1, 0), 0);
  sets = LiveOfType(SET);
  ASSERT_EQ(sets.size(), 3u);
  EXPECT_EQ(dntype_SetElemValue(static_cast<SetBody *>(rec_GetBody(sets[2]))->Elements()[1]), 2);
}

TEST_F(Edit, ClipSideOneAndBreak) {
  Point(1, 0, 0);
  Point(2, 10, 0);
  Point(3, 10, 10);
  Point(4, 0, 10);
  // Repeating point 1 closes the boundary into a 10 by 10 square.
  const int32_t boundary = Set({1, 2, 3, 4, 1});
  Select2(boundary);
  const int32_t inside = Point(5, 5, 5);
  const int32_t outside = Point(6, 20, 20);
  const int32_t line = Pline({{5, 5}, {15, 5}});
  const int32_t text = Text(9, 2, "IN"); // without a loaded font its box is its place
  for (int32_t r : {inside, outside, line, text})
    Select(r);
  ASSERT_EQ(DN_ChangeClip(1), 0);
  EXPECT_FALSE(Live(inside));
  EXPECT_TRUE(Live(outside));
  // A record cut by the boundary is not shortened in place: it is deleted, and the part outside,
  // (10, 5) to (15, 5), is a new pline.
  EXPECT_FALSE(Live(line));
  EXPECT_FALSE(Live(text)); // wholly inside
  std::vector<int32_t> plines = LiveOfType(PLINE);
  ASSERT_EQ(plines.size(), 1u);
  double x = 0, y = 0;
  dntype_PlineGetCp(plines[0], 1, &x, &y);
  EXPECT_NEAR(x, 10, 1e-9);
  EXPECT_NEAR(y, 5, 1e-9);
  dntype_PlineGetCp(plines[0], 2, &x, &y);
  EXPECT_NEAR(x, 15, 1e-9);
  EXPECT_TRUE(Has(boundary, flag::kSelect1)); // every record that had either bit
  EXPECT_FALSE(FakeHost::Get().textLines.empty());

  // breaking a pline that crosses the boundary twice gives three plines
  rec_FlagOp(FLAG_CLEAR1, 1, rec_HighWater());
  // Both flags are cleared because the clip above left the boundary in the first selection, where
  // it would count as a record to break.
  rec_FlagOp(FLAG_CLEAR2, 1, rec_HighWater());
  Select2(boundary);
  const int32_t through = Pline({{-5, 3}, {15, 3}});
  Select(through);
  const std::size_t before = LiveOfType(PLINE).size();
  ASSERT_EQ(DN_ChangeClip(0), 0);
  EXPECT_FALSE(Live(through));
  // The cuts at x 0 and x 10 give -5 to 0, 0 to 10 and 10 to 15. The source goes, hence minus one
  // plus three.
  EXPECT_EQ(LiveOfType(PLINE).size(), before - 1 + 3);
}

TEST_F(Edit, MirrorAboutTheYAxisAndTheDiagonal) {
  const int32_t p = Point(1, 1, 5, 7);
  const int32_t far = Point(2, 3, 20000);
  const int32_t t = Text(2, 0, "T");
  for (int32_t r : {p, far, t})
    Select(r);
  // The first six arguments are two points of the mirror line, and a last argument of 1 mirrors in
  // place.
  ASSERT_EQ(DN_MirrorSelect(0, 0, 0, 0, 1, 0, 0, 1), 0);
  EXPECT_NEAR(PointXy(1).x, -1, 1e-12);
  EXPECT_NEAR(PointXy(1).y, 5, 1e-12);
  EXPECT_EQ(Z(1), 7);
  EXPECT_EQ(PointXy(2).x, 3); // 20000 beyond the line's start
  auto *tb = static_cast<TextBody *>(rec_GetBody(t));
  EXPECT_NEAR(tb->x, -2, 1e-12);
  EXPECT_NEAR(tb->angle, 0, 1e-6);

  rec_FlagOp(FLAG_CLEAR1, 1, rec_HighWater());
  Select(t);
  ASSERT_EQ(DN_MirrorSelect(0, 0, 0, 1, 1, 0, 0, 1), 0);
  tb = static_cast<TextBody *>(rec_GetBody(t));
  // Reflecting direction 0 about the diagonal gives 90, and the text is then turned by 180 to 270.
  // The same half turn brought the 180 of the first mirror back to 0.
  EXPECT_NEAR(tb->angle, 270, 1e-6);
  EXPECT_NEAR(tb->x, 0, 1e-9);
  EXPECT_NEAR(tb->y, -2, 1e-9);

  // as copies: the original stays, the copy is mirrored
  rec_FlagOp(FLAG_CLEAR1, 1, rec_HighWater());
  Select(p);
  ASSERT_EQ(DN_MirrorSelect(10, 0, 0, 10, 1, 0, 0, 0), 0);
  EXPECT_NEAR(PointXy(1).x, -1, 1e-12);
  // Mirrored about x = 10, -1 goes to 2 x 10 + 1 = 21. The copy takes number 3, the next after the
  // two existing points.
  EXPECT_NEAR(PointXy(3).x, 21, 1e-12);

  // a line without length: -1 with the code reported, in place as well
  FakeHost::Get().Reset();
  EXPECT_EQ(DN_MirrorSelect(1, 1, 0, 1, 1, 0, 0, 1), -1);
  EXPECT_EQ(Codes(), std::vector<int>{148});
  // Counted before the failing call, so that a copy made and then abandoned would show.
  const std::size_t points = LiveOfType(POINT).size();
  EXPECT_EQ(DN_MirrorSelect(1, 1, 0, 1, 1, 0, 0, 0), -1);
  EXPECT_EQ(LiveOfType(POINT).size(), points); // no copies left
}

TEST_F(Edit, ConvertAPlineIntoASet) {
  const int32_t pl = Pline({{0, 0}, {10, 0}, {10, 10}});
  // Converting to the type the record already has succeeds and keeps the record, even with the
  // delete argument set to 1.
  ASSERT_EQ(DN_ConvertRec(pl, PLINE, 1, 0, -1), 0);
  EXPECT_TRUE(Live(pl));
  EXPECT_EQ(Codes(), std::vector<int>{0});
  ASSERT_EQ(DN_ConvertRec(pl, SET, 1, 0, -1), 0);
  EXPECT_FALSE(Live(pl));
  EXPECT_TRUE(LiveOfType(PLINE).empty());
  std::vector<int32_t> sets = LiveOfType(SET);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(static_cast<SetBody *>(rec_GetBody(sets[0]))->h.count, 3);

  const int32_t kept = Pline({{0, 20}, {10, 20}});
  Select(kept);
  // Record number 0 means the selection, and a third argument of 0 keeps the source beside the new
  // set.
  ASSERT_EQ(DN_ConvertRec(0, SET, 0, 0, -1), 0);
  EXPECT_TRUE(Live(kept));
  EXPECT_EQ(LiveOfType(SET).size(), 2u);
}

TEST_F(Edit, ExplodeRefusesSolidLinesAndLockedLayers) {
  const int32_t pl = Pline({{0, 0}, {10, 0}});
  // Linetype 0 is solid and has no dashes to make plines of, so the command fails and the record
  // must survive the delete flag.
  rec_GetBody(pl)->h.linetype = 0;
  EXPECT_EQ(DN_ExplodeRec(pl, 1, 0), -1);
  EXPECT_TRUE(Live(pl));
  EXPECT_EQ(DN_ExplodeRec(rec_HighWater() + 3, 1, 0), -1);
  EXPECT_EQ(DN_ExplodeRec(pl, 1, 99), -1);
}

TEST_F(Edit, RecAreaExport) {
  Point(1, 0, 0);
  Point(2, 4, 0);
  Point(3, 4, 3);
  double length = -1, area = -1, cx = -1, cy = -1;
  // The set is left open. The length is 4 + 3 = 7 without the closing side of 5, but the area is
  // that of the closed triangle, 4 x 3 / 2 = 6, with its centroid at the mean of the corners,
  // (8/3, 1).
  ASSERT_EQ(DN_RecArea(Set({1, 2, 3}), &length, &area, &cx, &cy), 0);
  EXPECT_NEAR(area, 6, 1e-12);
  EXPECT_NEAR(length, 7, 1e-12);
  EXPECT_NEAR(cx, 8.0 / 3, 1e-12);
  EXPECT_NEAR(cy, 1, 1e-12);
  EXPECT_EQ(DN_RecArea(Text(0, 0, "X"), &length, &area, &cx, &cy), -1);
  // On failure the area is set to 0, so the 6 from the call before does not linger.
  EXPECT_EQ(area, 0);
}

} // namespace
