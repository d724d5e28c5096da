// Point and set builtins of the database table.
#include <filesystem>
#include <string>

#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/sets.h"
#include "drafting/label.h"
#include "core/records/views.h"
#include "macro/tests/dnl_builtins_util.h"
#include "testing/dnl_test_host.h"
#include "testing/engine_fixture.h"
#include "testing/test_points.h"

namespace {

using corvex::testing::AddTestPoint;

// Macro calls are passed as source text, so N turns record and point numbers into decimal strings
// that can be joined into a call.
class Points : public dnltest::Builtins {
protected:
  corvex::testing::CurrentProject project;
  static std::string N(int32_t v) { return std::to_string(v); }
};

TEST_F(Points, LookupsByNumberAndRecord) {
  // Point number 5 and its record number a are different things: RecPt goes from number to record,
  // PtRec from record to number.
  const int32_t a = AddTestPoint(5, nullptr, 1, 2, 3);
  ASSERT_GT(a, 0);
  EXPECT_EQ(Int("RecPt(5)"), a);
  EXPECT_EQ(Int("RecPt(6)"), 0);
  EXPECT_EQ(Int("PtRec(" + N(a) + ")"), 5);
  EXPECT_EQ(Int("ValidPoint(5)"), 1);
  EXPECT_EQ(Int("ValidPoint(6)"), 0);
  EXPECT_EQ(Int("ValidRecTypeElem(" + N(a) + ", 1, 0)"), 1);
  // 5 is the type that TypeRec gives for a set, so a point record does not pass as one.
  EXPECT_EQ(Int("ValidRecTypeElem(" + N(a) + ", 5, 0)"), 0);
  const DnlHostRegisters &r = dnl_Registers();
  EXPECT_EQ(Int("GetPtRec(5)"), 1);
  EXPECT_EQ(r.x[1], 1.0);
  EXPECT_EQ(r.y[1], 2.0);
  EXPECT_EQ(r.z[1], 3.0);
  EXPECT_EQ(Int("GetPtRec(6)"), 0);
  EXPECT_EQ(r.x[1], 1.0); // untouched
  EXPECT_EQ(Int("SearchForPoint(0, -1, 1, 2, 3)"), 5);
  EXPECT_EQ(Int("SearchForPoint(0, -1, 1, 2, 4)"), 0);
  // A z of 4 misses the point at height 3, but -1e8 finds it: that value leaves the height out of
  // the comparison.
  EXPECT_EQ(Int("SearchForPoint(0, -1, 1, 2, -1e8)"), 5);
  EXPECT_EQ(Int("NElemRec(" + N(a) + ")"), 1);
  EXPECT_EQ(Int("NElemRec(0)"), 0);
  EXPECT_EQ(Int("CopyRec(" + N(a) + ")"), 0); // a point is never copied
  // PtRec(0) is tried in both modes. With checking on it stops with an error, and with checking
  // off it returns 0.
  EXPECT_EQ(Int("ErrorChecking(1)"), 1);
  EXPECT_FAILS("PtRec(0)", "Invalid database access 74. Near line %d");
  EXPECT_EQ(Int("ErrorChecking(0)"), 0);
  EXPECT_EQ(Int("PtRec(0)"), 0);
}

TEST_F(Points, ElementCoordinatesInP1) {
  const int32_t a = AddTestPoint(5, nullptr, 1, 2, 3);
  DnlHostRegisters &r = dnl_Registers();
  r.x[1] = 77;
  EXPECT_EQ(Int("XyzElemRec(" + N(a) + ", 0)"), 0);
  EXPECT_EQ(r.x[1], 77.0); // n 0 keeps P1
  EXPECT_EQ(Int("XyzElemRec(" + N(a) + ", 1)"), 1);
  EXPECT_EQ(r.x[1], 1.0);
  EXPECT_EQ(r.y[1], 2.0);
  EXPECT_EQ(r.z[1], 3.0);
}

// The four numbering cases of PutPtRec.
TEST_F(Points, PutPtRecNumbering) {
  // Numbers 5 and 6 are taken from the start. The cases below depend on that and run in order on
  // the same points.
  AddTestPoint(5, nullptr, 1, 2, 3);
  AddTestPoint(6, nullptr, 4, 5, 6);
  struct Case {
    const char *call;
    int32_t result;
    int32_t moved; // a point now at x 9, or 0
    int32_t gone;  // a number that no longer names a point, or 0
  };
  // Each case sees what the earlier ones left. The third asks for 5, finds 5 and 6 in use and gets
  // 7. The fourth turns 6 into 30, so 6 is free afterwards.
  const Case cases[] = {
      // seven arguments, an existing number: updated in place
      {"PutPtRec(0, 0, 5, 9, 9, 9, \"\")", 5, 5, 0},
      // seven arguments, a number in use onward: the first free at or after it
      {"PutPtRec(0, 0, 20, 9, 8, 7, \"\")", 20, 20, 0},
      // eight, point 0: numbered automatically from the number
      {"PutPtRec(0, 0, 5, 9, 8, 7, \"\", 0)", 7, 7, 0},
      // eight, an existing point: updated and renumbered
      {"PutPtRec(0, 0, 30, 9, 8, 7, \"\", 6)", 30, 30, 6},
      // eight, a point that does not exist: a new point under exactly the number
      {"PutPtRec(0, 0, 40, 9, 8, 7, \"\", 40)", 40, 40, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Int(c.call), c.result) << c.call;
    double x = 0, y = 0, z = 0;
    // The point is read by its number, not by record, so this also proves that the number in the
    // result names the point that was written.
    dntype_PtGetXyz(c.moved, &x, &y, &z);
    EXPECT_EQ(x, 9.0) << c.call;
    if (c.gone) {
      EXPECT_EQ(rec_PointExists(c.gone), 0) << c.call;
    }
  }
  // A failed layer guard stores nothing.
  const int32_t before = rec_HighWater();
  // The call returns the requested 50 even though it stores nothing, so the result cannot reveal
  // the failure. The unchanged high-water mark and the missing point do.
  EXPECT_EQ(Int("PutPtRec(0, 2999, 50, 1, 1, 1, \"\")"), 50);
  EXPECT_EQ(rec_HighWater(), before);
  EXPECT_EQ(rec_PointExists(50), 0);
}

TEST_F(Points, SetElements) {
  AddTestPoint(1, nullptr, 0, 0, 0);
  AddTestPoint(2, nullptr, 10, 0, 0);
  AddTestPoint(3, nullptr, 10, 10, 0);
  const int set = Int("NewSetRec(0, 0, 1, 2)");
  ASSERT_GT(set, 0);
  const std::string s = N(set);
  EXPECT_EQ(Int("TypeRec(" + s + ")"), 5);
  // Adding puts the point at the end and returns the new element's number, here 3.
  EXPECT_EQ(Int("AddPtSet(" + s + ", 3)"), 3);
  EXPECT_EQ(Int("NElemRec(" + s + ")"), 3);
  // Elements count from 1. In a set of three, 0 and -1 lie before the first and 4 lies past the
  // last, and reading them gives 0.
  for (const char *k : {"0", "4", "-1"})
    EXPECT_EQ(Int("PtSet(" + s + ", " + k + ")"), 0) << k;
  // A third argument makes PtSet write instead of read. Element 0 is refused there too.
  EXPECT_EQ(Int("PtSet(" + s + ", 0, 3)"), 0);
  EXPECT_EQ(Int("PtSet(" + s + ", 2)"), 2);
  // A negative point: the curve flag, read back negative.
  EXPECT_EQ(Int("PtSet(" + s + ", 2, -2)"), -2);
  // Macro element 2 is index 1 in the stored array. The sign is kept as a flag bit in that entry,
  // not as a negative point number.
  EXPECT_NE(static_cast<SetBody *>(rec_GetBody(set))->Elements()[1] & corvex::kElemCurveBit, 0u);
  EXPECT_EQ(Int("PtSet(" + s + ", 2)"), -2);
  EXPECT_EQ(Int("PtSet(" + s + ", 2, 2)"), 2);
  // The elements go from 1, 2, 3 to 3, 2, 1. Deleting the first leaves 2, 1, and inserting point 3
  // at place 1 gives 3, 2, 1 again.
  EXPECT_EQ(Int("ReverseSet(" + s + ", 1, 3)"), set);
  EXPECT_EQ(Int("PtSet(" + s + ", 1)"), 3);
  EXPECT_EQ(Int("DeletePtsSet(" + s + ", 1, 1)"), set);
  EXPECT_EQ(Int("NElemRec(" + s + ")"), 2);
  EXPECT_EQ(Int("InsertPtsSet(" + s + ", 1, 3)"), 3);
  EXPECT_EQ(Int("PtSet(" + s + ", 1)"), 3);
  // Point 99 does not exist, so neither an insertion nor a new set accepts it, and both return 0.
  EXPECT_EQ(Int("InsertPtsSet(" + s + ", 1, 99)"), 0);
  EXPECT_EQ(Int("NewSetRec(0, 0, 1, 99)"), 0);
  EXPECT_EQ(Int("ErrorChecking(1)"), 1);
  EXPECT_FAILS("PtSet(" + s + ", 9)", "Invalid database access 74. Near line %d");
  EXPECT_EQ(Int("ErrorChecking(0)"), 0);
}

// Scale 1 and rotation 0 only move; with dx = dy = 0 nothing moves; a scaling of 2 about
// (10, 0) takes (20, 0) to (30, 0); a quarter turn about the origin takes (1, 0) to (0, 1).
TEST_F(Points, TransformRecStepsAboutTheCentre) {
  const int32_t a = AddTestPoint(1, nullptr, 20, 0, 0);
  const std::string s = N(a);
  double x = 0, y = 0, z = 0;
  struct Case {
    const char *args;
    // The position expected after this step, not the distance moved.
    double x, y;
  } const cases[] = {
      {"3, 4, 1, 0, 100, 100", 23, 4},
      {"0, 0, 1, 0, 100, 100", 23, 4},
      {"-3, -4, 1, 0, 0, 0", 20, 0},
      {"0, 0, 2, 0, 10, 0", 30, 0},
  };
  // The steps build on each other: x goes 20, 23, 23, 20, 30. The last is 10 + 2 * (20 - 10), so
  // it needs the third step to have brought the point back to (20, 0).
  for (const Case &c : cases) {
    EXPECT_EQ(Int("TransformRec(" + s + ", " + c.args + ")"), a) << c.args;
    dntype_PtGetXyz(1, &x, &y, &z);
    EXPECT_NEAR(x, c.x, 1e-9) << c.args;
    EXPECT_NEAR(y, c.y, 1e-9) << c.args;
  }
  AddTestPoint(2, nullptr, 1, 0, 0);
  // The point just added holds the highest record, so this has to be read before anything else is
  // created.
  const int32_t b = rec_HighWater();
  EXPECT_EQ(Int("TransformRec(" + N(b) + ", 0, 0, 1, 90, 0, 0, 1)"), b);
  dntype_PtGetXyz(2, &x, &y, &z);
  // The comparison allows a small tolerance because the cosine of 90 degrees does not come out as
  // exactly 0 in floating point.
  EXPECT_NEAR(x, 0.0, 1e-9);
  EXPECT_NEAR(y, 1.0, 1e-9);
  EXPECT_EQ(Int("ErrorChecking(1)"), 1);
  // The same call returns 0 while checking is off.
  EXPECT_FAILS("NewSetRec(0, 0, 1, 99)", "Invalid database access 7. Near line %d");
  EXPECT_EQ(Int("ErrorChecking(0)"), 0);
}

TEST_F(Points, DeleteRecsZeroTakesOnlyFlagged) {
  const int32_t a = AddTestPoint(1, nullptr, 0, 0, 0);
  const int32_t b = AddTestPoint(2, nullptr, 5, 0, 0);
  // The flag is or-ed in so that the record's other flags survive.
  rec_SetFlags(b, static_cast<RecordFlagWord>(rec_GetFlags(b) | corvex::flag::kDeleted));
  // The result is 0 although point 2 was removed, so the two existence checks show what happened.
  // Point 1 has no flag and stays until its own record is named.
  EXPECT_EQ(Int("DeleteRecs(0)"), 0);
  EXPECT_EQ(rec_PointExists(1), 1);
  EXPECT_EQ(rec_PointExists(2), 0);
  EXPECT_EQ(Int("DeleteRecs(" + N(a) + ")"), a);
  EXPECT_EQ(rec_PointExists(1), 0);
}

TEST_F(Points, AlphaNames) {
  int32_t alpha = 0;
  // The point is added by name, and its number comes back through alpha.
  ASSERT_GT(AddTestPoint(0, "CP1", 1, 1, 1, &alpha), 0);
  // 33554432 is 1 << 25: the result is the bit itself and not 1, so a caller should test for
  // nonzero.
  EXPECT_EQ(Int("IsAlphaPtNum(" + N(alpha) + ")"), 33554432);
  EXPECT_EQ(Int("IsAlphaPtNum(7)"), 0);
  EXPECT_EQ(Int("GetAlphaPtName(" + N(alpha) + ")"), 1);
  EXPECT_EQ(std::string(dnl_Registers().s[1]), "CP1");
  // The comma in the name is stored as an underscore, so "A,B" reads back as "A_B".
  EXPECT_EQ(Int("SetAlphaPtName(" + N(alpha) + ", \"A,B\")"), 1);
  EXPECT_EQ(Int("GetAlphaPtName(" + N(alpha) + ")"), 1);
  EXPECT_EQ(std::string(dnl_Registers().s[1]), "A_B");
  // An empty name is refused with 0, whereas a plain number such as 7 gets 1 with nothing stored.
  // A result of 1 is therefore no proof that a name was saved.
  EXPECT_EQ(Int("SetAlphaPtName(" + N(alpha) + ", \"\")"), 0);
  EXPECT_EQ(Int("SetAlphaPtName(7, \"X\")"), 1); // no alpha bit: nothing stored
  EXPECT_EQ(Int("GetAlphaPtName(7)"), 0);
  // The failed read clears s[1], which held "A_B" from the call before.
  EXPECT_EQ(std::string(dnl_Registers().s[1]), "");
}

TEST_F(Points, AcceptanceMacroBuildsPointsASetAPlineAndAText) {
  int32_t error = 0;
  rec_AllocTable(1000, 1000, 0, &error);
  corvex::testing::DnlTestHost testHost;
  // The macro and its expected output lie in a data directory beside this source, found through
  // __FILE__, so the test needs the source tree when it runs.
  const std::filesystem::path data = std::filesystem::path(__FILE__).parent_path() / "data";
  ASSERT_EQ(testHost.Compile((data / "records.dnl").string()), 1) << S(0) << S(1);
  corvex::testing::DnlTestHost::Prime();
  const corvex::testing::DnlTestHost::Run run = testHost.Execute("records");
  // The whole transcript is compared as text, so a change in anything the macro prints also needs
  // a change in records.expected.
  EXPECT_EQ(corvex::testing::DnlTestHost::Transcript(run),
            corvex::testing::ReadFile((data / "records.expected").string()));
  view_SetCurrent(0);
}

TEST_F(Points, SearchPntWalksTheSelectedPoints) {
  // Each point lies at an x equal to its number. Point 5 is left unselected below so that the
  // search has something to skip.
  for (int32_t p : {3, 5, 7})
    AddTestPoint(p, nullptr, p, 0, 0);
  int32_t alpha = 0;
  const int32_t ra = AddTestPoint(0, "CP1", 1, 1, 1, &alpha);
  ASSERT_GT(ra, 0);
  const int32_t setRec = Int("NewSetRec(0, 0, 3, 5)");
  ASSERT_GT(setRec, 0);
  // The set is selected too, although it is not a point. SearchPnt must pass over it.
  // rec_PointEntry leads from a point number to its record number, and the flags belong to the
  // record.
  for (int32_t r : {rec_PointEntry(3) ? *rec_PointEntry(3) : 0, *rec_PointEntry(7), ra, setRec})
    rec_SetFlags(r, static_cast<RecordFlagWord>(rec_GetFlags(r) | corvex::flag::kSelect1));
  // The search includes its starting number: 3 finds 3. From 4 it skips the unselected 5 and finds
  // 7. From 8 it reaches the named point, whose number lies above the plain ones, and past that it
  // gives 0.
  const struct {
    int32_t from, found;
  } cases[] = {{0, 3}, {1, 3}, {3, 3}, {4, 7}, {8, alpha}, {alpha, alpha}, {alpha + 1, 0}};
  for (const auto &c : cases) {
    EXPECT_EQ(Int("SearchPnt(" + N(c.from) + ")"), c.found) << c.from;
    EXPECT_EQ(dnl_Registers().i[1], c.found) << c.from;
  }
}

TEST_F(Points, SetLabelsAndTheProjectDefaults) {
  AddTestPoint(1, nullptr, 0, 0, 0);
  AddTestPoint(2, nullptr, 10, 0, 0);
  AddTestPoint(3, nullptr, 10, 10, 0);
  const int32_t set = Int("NewSetRec(0, 0, 1, 2)");
  ASSERT_GT(set, 0);
  const std::string s = N(set);
  DnlHostRegisters &r = dnl_Registers();
  // A set without a label part gives 0 and leaves the registers.
  r.d[0] = r.d[1] = 77;
  EXPECT_EQ(Int("GetSetLabel(" + s + ")"), 0);
  EXPECT_EQ(Int("SetAttr(" + s + ")"), 0);
  // Both registers are marked because the two calls fill different places: GetSetLabel starts its
  // sizes at d[1], SetAttr at d[0].
  EXPECT_EQ(r.d[0], 77.0);
  EXPECT_EQ(r.d[1], 77.0);

  // Set 0 changes the project's defaults; the label value of the project passes through.
  LabelSetValues before;
  // This function reports success as 0, while the SetSetLabel builtin reports it as 1.
  ASSERT_EQ(label_GetLabelSetSettings(0, &before), 0);
  // After the set come pen, symbol, justification, text style, four heights, symbol size, angle
  // and two texts. There is no argument for spacing, which has to keep its earlier value.
  EXPECT_EQ(Int("SetSetLabel(0, 1, 65, 2, 3, 1.5, 2.5, 3.5, 4.5, 0.75, 30, \"LOT\", "
                "\"A-0123456789ABCDEFGH\")"),
            1);
  LabelSetValues d;
  ASSERT_EQ(label_GetLabelSetSettings(0, &d), 0);
  EXPECT_EQ(d.pen, 1);
  EXPECT_EQ(d.symbol, 65);
  EXPECT_EQ(d.justify, 2);
  EXPECT_EQ(d.textStyle, 3);
  EXPECT_EQ(d.height1, 1.5);
  EXPECT_EQ(d.height4, 4.5);
  EXPECT_EQ(d.symbolSize, 0.75);
  EXPECT_EQ(d.angle, 30.0);
  EXPECT_STREQ(d.text1, "LOT");
  // The text passed in has 20 characters and is cut to its first 15.
  EXPECT_STREQ(d.text2, "A-0123456789ABC"); // 15 characters
  EXPECT_EQ(d.spacing, before.spacing);

  // A set's own label part, read back in the macro's order.
  EXPECT_EQ(Int("SetSetLabel(" + s + ", 4, 66, 1, 2, 0.5, 1, 2, 4, 0.25, 45, \"P\", \"Q\")"), 1);
  // The result is a slot from 1 to 3 and not a plain yes, so just the range is checked.
  const int slot = Int("GetSetLabel(" + s + ")");
  EXPECT_GE(slot, 1);
  EXPECT_LE(slot, 3);
  // Four heights, then the symbol size and the angle, in the order of the call. Both readers below
  // are compared with this one list.
  const double sizes[] = {0.5, 1, 2, 4, 0.25, 45};
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(r.d[1 + k], sizes[k]) << k;
  // i[1] to i[4] hold pen, symbol, justification and text style.
  EXPECT_EQ(r.i[1], 4);
  EXPECT_EQ(r.i[2], 66);
  EXPECT_EQ(r.i[3], 1);
  EXPECT_EQ(r.i[4], 2);
  EXPECT_EQ(std::string(r.s[1]), "P");
  EXPECT_EQ(std::string(r.s[2]), "Q");
  // SetAttr returns the same label in another layout: sizes from d[0], text style in i[0], pen in
  // i[1], justification in i[3], texts from s[0]. A macro written for one layout would misread the
  // other.
  EXPECT_EQ(Int("SetAttr(" + s + ")"), 1);
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(r.d[k], sizes[k]) << k;
  EXPECT_EQ(r.i[0], 2);
  EXPECT_EQ(r.i[1], 4);
  EXPECT_EQ(r.i[3], 1);
  EXPECT_EQ(std::string(r.s[0]), "P");
  EXPECT_EQ(std::string(r.s[1]), "Q");
  // The defaults are the project's own still.
  ASSERT_EQ(label_GetLabelSetSettings(0, &d), 0);
  // Writing set s put "P" in its own label part, and the project's "LOT" has to be unchanged by
  // that.
  EXPECT_STREQ(d.text1, "LOT");

  // A set of no elements fails the guard.
  EXPECT_EQ(Int("DeletePtsSet(" + s + ", 1, 2)"), set);
  ASSERT_EQ(dntype_SetCount(set), 0);
  // The label part was written earlier, yet the empty set gives 0 for reading and writing alike.
  // With checking on, reading it stops with an error.
  EXPECT_EQ(Int("GetSetLabel(" + s + ")"), 0);
  EXPECT_EQ(Int("SetSetLabel(" + s + ", 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, \"\", \"\")"), 0);
  EXPECT_EQ(Int("ErrorChecking(1)"), 1);
  EXPECT_FAILS("GetSetLabel(" + s + ")", "Invalid database access 74. Near line %d");
  EXPECT_EQ(Int("ErrorChecking(0)"), 0);
}

} // namespace
