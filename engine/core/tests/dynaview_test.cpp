// Dynaview records and the small conversions kept with them.
#include <cstdio>

#include <gtest/gtest.h>

#include "core/records/dynaview.h"
#include "core/records/rec.h"
#include "core/tests/rec_test_util.h"
#include "testing/engine_fixture.h"

using namespace corvex;
using corvex::testing::CurrentProject;

namespace {

// Checks dynaview records: how a new one is tied to its owner, placed and hidden, and how its
// values are changed and read back. The tests add an owner record to the fixture's project, call
// the dynaview functions on it, and compare both their answers and the raw record body reached
// through Body. SetView replaces just the view bits of a record's flags, which lets a test put an
// owner into another view before the dynaview is made. The last test needs no project and covers
// small number and byte conversions.
class Dynaviews : public rectest::ProjectTest {
protected:
  DynaviewBody *Body(int32_t r) { return static_cast<DynaviewBody *>(rec_GetBody(r)); }
  void SetView(int32_t r, int view) {
    rec_SetFlags(r, static_cast<RecordFlagWord>((rec_GetFlags(r) & ~flag::kViewMask) | (view << flag::kViewShift)));
  }
};

TEST_F(Dynaviews, NewKeepsItsBoxMarksTheOwnerAndStartsHiddenOutsideProfileViews) {
  int32_t owner = rectest::AddOfType(BL, 8, 2);
  int32_t error = 0;
  int32_t d = dynaview_New(owner, 3, 100, 200, 12.5, 0.5, -30, &error);
  ASSERT_GT(d, 0);
  EXPECT_EQ(rec_GetBody(d)->h.layer, 3);
  // The box reaches 0.1 to each side of the point (100, 200), giving 99.9 to 100.1 and 199.9 to
  // 200.1. The size 12.5 and the scale do not enter into it.
  EXPECT_DOUBLE_EQ(Body(d)->box[0], 99.9);
  EXPECT_DOUBLE_EQ(Body(d)->box[1], 199.9);
  EXPECT_DOUBLE_EQ(Body(d)->box[2], 100.1);
  EXPECT_DOUBLE_EQ(Body(d)->box[3], 200.1);
  // The top two bits of the owner's link are both set once it has a dynaview. In the dynaview's
  // own link the top bit means hidden.
  EXPECT_EQ(rec_GetBody(owner)->h.link >> 30, 3u);
  EXPECT_EQ(Body(d)->h.link >> 31, 1u); // the owner lies in view 0
  int32_t o = 0;
  double x, y, size, scale, rotation;
  ASSERT_EQ(dynaview_Get(d, &o, &x, &y, &size, &scale, &rotation), 1);
  EXPECT_EQ(o, owner);
  EXPECT_EQ(size, 12.5);
  EXPECT_EQ(scale, 0.5);
  EXPECT_EQ(rotation, -30);
  // The owner in the profile view: visible.
  int32_t profileOwner = rectest::AddOfType(PLINE);
  SetView(profileOwner, 1);
  int32_t v = dynaview_New(profileOwner, 0, 0, 0, 1, 1, 0, &error);
  EXPECT_EQ(Body(v)->h.link >> 31, 0u);
  // The owner is not a dynaview, so the answer is 0 and the outputs are cleared; o and x still
  // held values from the successful read.
  EXPECT_EQ(dynaview_Get(owner, &o, &x, &y, &size, &scale, &rotation), 0);
  EXPECT_EQ(o, 0);
  EXPECT_EQ(x, 0);
}

TEST_F(Dynaviews, ModifyMovesTheBoxAndKeepsTheFlagBits) {
  int32_t owner = rectest::AddOfType(SET, 64, 2);
  int32_t other = rectest::AddOfType(BL, 8, 2);
  int32_t error = 0;
  int32_t d = dynaview_New(owner, 0, 0, 0, 1, 1, 0, &error);
  // A record of another type is refused as the target.
  EXPECT_EQ(dynaview_Modify(other, owner, 0, 0, 1, 1, 0), 0);
  ASSERT_EQ(dynaview_Modify(d, other, 5, -5, 2, 3, 45), 1);
  // The link packs the owner's number in its low bits below the flags, so the number is compared
  // under the mask. Changing owners must leave the hidden bit set.
  EXPECT_EQ(Body(d)->h.link & kLinkNumberMask, static_cast<uint32_t>(other));
  EXPECT_EQ(Body(d)->h.link >> 31, 1u);
  EXPECT_EQ(rec_GetBody(other)->h.link >> 30, 3u);
  EXPECT_DOUBLE_EQ(Body(d)->box[0], 4.9);
  // The upper y edge is -5 + 0.1 = -4.9.
  EXPECT_DOUBLE_EQ(Body(d)->box[3], -4.9);
}

TEST_F(Dynaviews, LayerListAndExaggeration) {
  int32_t owner = rectest::AddOfType(BL, 8, 2);
  int32_t error = 0;
  int32_t d = dynaview_New(owner, 0, 1, 1, 1, 1, 0, &error);
  int32_t list = 0;
  // Without a layer list the answer is 0 and the value is -1, not 0.
  EXPECT_EQ(dynaview_GetLayerList(d, &list), 0);
  EXPECT_EQ(list, -1);
  ASSERT_EQ(dynaview_SetLayerList(d, 7), 1);
  EXPECT_EQ(dynaview_GetLayerList(d, &list), 1);
  EXPECT_EQ(list, 7);
  EXPECT_DOUBLE_EQ(Body(d)->cx, 1); // the fixed fields survive the new part
  EXPECT_EQ(dynaview_SetLayerList(owner, 7), 0);
  double e = -1;
  // Unlike the layer list, a factor that was not set still answers 1, with the value 0. An answer
  // of 0 is what a record of another type gives, as checked below.
  EXPECT_EQ(dynaview_GetVef(d, &e), 1);
  EXPECT_EQ(e, 0);
  EXPECT_EQ(dynaview_SetVef(d, 2.5), 1);
  dynaview_GetVef(d, &e);
  EXPECT_EQ(e, 2.5);
  EXPECT_EQ(dynaview_GetVef(owner, &e), 0);
  EXPECT_EQ(e, 0);
}

TEST(SmallConversions, SplitSecondsPowersOfTenAndLittleEndianShorts) {
  // Fractions are cut, not rounded: 7199.9 stays 1:59:59 instead of becoming 2:00:00. 3725 is 3600
  // + 2 * 60 + 5, so 1:02:05.
  struct Case {
    double seconds;
    int h, m, s;
  } cases[] = {{3725, 1, 2, 5}, {59.5, 0, 0, 59}, {3600, 1, 0, 0}, {0, 0, 0, 0}, {7199.9, 1, 59, 59}};
  for (const Case &c : cases) {
    int h = -1, m = -1, s = -1;
    // The hours come back as the return value, while minutes and seconds are checked through the
    // pointers.
    EXPECT_EQ(fmt_SplitSeconds(c.seconds, &h, &m, &s), c.h) << c.seconds;
    EXPECT_EQ(m, c.m) << c.seconds;
    EXPECT_EQ(s, c.s) << c.seconds;
  }
  EXPECT_DOUBLE_EQ(fmt_PowerOfTen(3), 1000);
  EXPECT_DOUBLE_EQ(fmt_PowerOfTen(-2), 0.01);
  std::FILE *f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  // The low byte comes first, so FE FF reads as 0xFFFE, which is -2 as a signed 16-bit value. The
  // second read gets 0x1234 only if the first consumed exactly two bytes.
  std::fputc(0xFE, f);
  std::fputc(0xFF, f);
  std::fputc(0x34, f);
  std::fputc(0x12, f);
  std::rewind(f);
  EXPECT_EQ(font_ReadLe16(f), -2);
  EXPECT_EQ(font_ReadLe16(f), 0x1234);
  std::fclose(f);
}

} // namespace
