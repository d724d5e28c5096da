// Point records: limits and error codes of a put, renumbering, point-number text and the
// terrain-model links.
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "core/runtime/engine.h"
#include "core/records/layer.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/tests/rec_test_util.h"
#include "core/runtime/undo.h"
#include "corvex.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using namespace corvex;
using corvex::testing::CurrentProject;
using corvex::testing::FakeHost;

namespace {

// Fixes the table limits the tests below count on: 100 plain point numbers and 1000 records. The
// error code and number of the last Put stay in the fixture, so a test can check the returned
// record first and the reason or the chosen number after it.
class Points : public rectest::ProjectTest {
protected:
  Points() : ProjectTest({.host = true, .maxRecords = 1000, .maxPoints = 100}) {}
  // Stores on layer 0. An old number other than 0 asks for a move or an update of that point, and
  // autoFlag 1 lets the engine pick another number when the wanted one is taken.
  int32_t Put(int32_t number, double x, double y, double z, int32_t old = 0, int autoFlag = 0,
              const char *name = nullptr) {
    // Cleared first, so that a code from an earlier refused put is not taken for the result of
    // this one.
    error_ = 0;
    int32_t n = number;
    int32_t r = dntype_PtPut(0, old, autoFlag, &n, x, y, z, name, &error_);
    // The number goes in and out through n: with the auto flag, a put of 1 can come back as 3.
    lastNumber_ = n;
    return r;
  }
  // Links p to the given neighbours in ring order.
  void LinkTo(int32_t p, std::initializer_list<int32_t> qs, bool edge) {
    int32_t e = 0;
    dntype_PtSetLinkCount(p, static_cast<int>(qs.size()), &e);
    ASSERT_EQ(e, 0);
    // Fetched after the link count is set, so the links go into the body as it stands after that
    // call.
    auto *b = static_cast<PointBody *>(rec_GetBody(*rec_PointEntry(p)));
    // Links are counted from 1: for {2, 3, 4}, link 1 is point 2 and link 3 is point 4.
    int i = 1;
    for (int32_t q : qs)
      dntype_PtSetLink(b, i++, q);
    b->h.count = static_cast<uint16_t>(qs.size());
    // The edge mark shares the number word, in bit 27. It is written both ways, so linking a point
    // again as an inner one takes an earlier mark away, and the other bits stay.
    b->number = edge ? (b->number | (1u << 27)) : (b->number & ~(1u << 27));
  }
  int32_t error_ = 0;
  int32_t lastNumber_ = 0;
};

// The drawing form stores as the plain one does and keeps its refusals.
TEST_F(Points, PutAndDrawStoresLikePut) {
  int32_t n = 7, error = 0;
  const int32_t r = dntype_PtPutAndDraw(0, 0, 0, &n, 1, 2, 3, nullptr, &error);
  ASSERT_GT(r, 0);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(*rec_PointEntry(7), r);
  double x = 0, y = 0, z = 0;
  dntype_PtGetXyz(7, &x, &y, &z);
  EXPECT_EQ(x, 1.0);
  EXPECT_EQ(z, 3.0);
  n = 8;
  // An elevation of 1e9 is above the limit of 9.99e8, so number 8 is refused with 29 and no
  // record.
  EXPECT_EQ(dntype_PtPutAndDraw(0, 0, 0, &n, 1, 2, 1e9, nullptr, &error), 0);
  EXPECT_EQ(error, 29);
  n = 7;
  // Number 7 is held by the first put and the auto flag is 0, so the call gives 5 instead of
  // looking for another number.
  EXPECT_EQ(dntype_PtPutAndDraw(0, 0, 0, &n, 1, 2, 3, nullptr, &error), 0);
  EXPECT_EQ(error, 5);
}

// The rows sit on both sides of each limit: z may equal 9.99e8 but not pass it, while a plan value
// of 1e10 in size is already too large with either sign.
TEST_F(Points, PutChecksLimitsInOrder) {
  struct Case {
    double x, y, z;
    int32_t error;
  } cases[] = {
      {kNullCoord, 5e10, 1.0, 0}, // unset plan position skips the plan test
      {1.0, 2.0, 9.99e8, 0},
      {1.0, 2.0, 9.9900001e8, 29},
      {1e10, 0.0, 0.0, 74},
      {0.0, -1e10, 0.0, 74},
      {0.0, 0.0, -1e30, 0}, // no lower bound on z
  };
  int32_t number = 1;
  for (const Case &c : cases) {
    int32_t r = Put(number, c.x, c.y, c.z);
    EXPECT_EQ(error_, c.error) << c.x << " " << c.y << " " << c.z;
    EXPECT_EQ(r != 0, c.error == 0);
    // A refused row leaves its number to the next one. Three of the six rows are stored, as 1, 2
    // and 3, which is the highest number checked below.
    if (r)
      ++number;
  }
  EXPECT_EQ(dntype_PtHighestNumber(), 3);
  // Plain numbers run from 1 to the table size of 100, so both 0 and 101 give 4.
  EXPECT_EQ(Put(0, 1, 1, 1), 0);
  EXPECT_EQ(error_, 4);
  EXPECT_EQ(Put(101, 1, 1, 1), 0);
  EXPECT_EQ(error_, 4);
  EXPECT_EQ(Put(kAlphaBit | 1, 1, 1, 1), 0); // the alpha table is empty
  EXPECT_EQ(error_, 4);
}

TEST_F(Points, ExistingNumberGivesFiveAndAutoTakesTheFirstFree) {
  ASSERT_TRUE(Put(1, 0, 0, 0));
  ASSERT_TRUE(Put(2, 0, 0, 0));
  EXPECT_EQ(Put(2, 5, 5, 5), 0);
  EXPECT_EQ(error_, 5);
  // Number 1 is taken, and so is 2, so the point lands on 3 and the first free number moves on to
  // 4.
  EXPECT_TRUE(Put(1, 5, 5, 5, 0, 1));
  EXPECT_EQ(lastNumber_, 3);
  EXPECT_EQ(dntype_PtFirstFree(), 4);
  // The auto flag changes nothing for a number that is still free: 50 is kept although 4 is the
  // first free one.
  EXPECT_EQ(Put(50, 0, 0, 0, 0, 1), *rec_PointEntry(50));
  EXPECT_EQ(Put(60, 0, 0, 0, 7), 0); // old number names no point
  EXPECT_EQ(error_, 7);
}

TEST_F(Points, RenumberingMovesEveryReferenceAndRefusesUsedAndRawPoints) {
  ASSERT_TRUE(Put(10, 1, 2, 3));
  ASSERT_TRUE(Put(12, 4, 5, 6));
  ASSERT_TRUE(Put(11, 7, 8, 9));
  int32_t bl = rectest::AddLine(BL, {10, 11});
  // The negative reference is there to show that a renumbering keeps the sign of a set element.
  int32_t set = rectest::AddLine(SET, {11, -10});
  // Moving 10 onto 12 would leave two points with one number, so it is refused like a new put on a
  // used number.
  EXPECT_EQ(Put(12, 1, 2, 3, 10), 0);
  EXPECT_EQ(error_, 5);

  undo_NextCommand(0);
  int32_t r10 = *rec_PointEntry(10);
  // The record stays where it is and its number changes, so links by record number remain good;
  // references by point number have to be rewritten in the line and in the set.
  EXPECT_EQ(Put(20, 1, 2, 3, 10), r10);
  EXPECT_EQ(dntype_PtExists(10), 0);
  EXPECT_EQ(dntype_PtNumberOfRec(r10), 20);
  EXPECT_EQ(static_cast<BlBody *>(rec_GetBody(bl))->Points()[0], 20u);
  // A negative element is held as its number with bit 26 set, so -10 becomes 20 with that bit, and
  // GetNodePt gives the plain 20.
  EXPECT_EQ(static_cast<SetBody *>(rec_GetBody(set))->Elements()[1], 20u | (1u << 26));
  EXPECT_EQ(dntype_GetNodePt(set, 1), 20);

  ASSERT_EQ(dntype_PtPutRawFlag(11, 1), 0);
  EXPECT_EQ(dntype_PtGetRawFlag(11), 1);
  EXPECT_EQ(Put(30, 7, 8, 9, 11), 0);
  EXPECT_EQ(error_, 162);
  const double xyz[3] = {0, 0, 0};
  // On a raw point the call returns 0 yet stores nothing, so the answer alone doesn't tell whether
  // the point moved. Reading x back as 7.0 does.
  EXPECT_EQ(dntype_PtSetXyz(11, xyz), 0);
  double x = 0, y = 0, z = 0;
  dntype_PtGetXyz(11, &x, &y, &z);
  EXPECT_EQ(x, 7.0);
  EXPECT_EQ(Put(11, 7.5, 8, 9, 11), *rec_PointEntry(11)); // same number: an update is fine
}

TEST_F(Points, PutUnderItsOwnNumberClearsLinksAndReferenceAndDissolvesNeighbours) {
  for (int p = 1; p <= 4; ++p)
    ASSERT_TRUE(Put(p, p, p * p, p));
  // Point 1 is an inner point with a closed ring, while 2 and 3 are edge points whose rings are
  // open. The answers below depend on that difference.
  LinkTo(1, {2, 3, 4}, false);
  LinkTo(2, {1, 3}, true);
  LinkTo(3, {1, 2, 4}, true);
  dntype_PtSetFlags(1, 4);
  // A closed ring counts its first neighbour again at the end, so three links give 4.
  EXPECT_EQ(dntype_PtRingSize(1), 4);
  // An open ring has one triangle between each two links that follow one another: {1, 2, 4} gives
  // 2.
  EXPECT_EQ(dntype_PtTriangleCount(3), 2);
  EXPECT_EQ(dntype_PtFindLink(1, 3), 2);
  // In an open ring the first and last links lie on the edge. Point 4 is last for point 3 and
  // answers 1, point 2 is in the middle and answers 0, and an inner point has no edge link.
  EXPECT_EQ(dntype_PtIsEdgeLink(2, 3), 1);
  EXPECT_EQ(dntype_PtIsEdgeLink(3, 4), 1);
  EXPECT_EQ(dntype_PtIsEdgeLink(3, 2), 0);
  EXPECT_EQ(dntype_PtIsEdgeLink(1, 2), 0);
  EXPECT_EQ(dntype_PtGetLinkPt(1, 4), 2); // one past the end gives the first neighbour
  // Index 0 gives the first neighbour here, not the last one, which would be 3.
  EXPECT_EQ(dntype_PtGetLinkPt(2, 0), 1);
  EXPECT_EQ(dntype_PtIsLow(1), 1);
  EXPECT_EQ(dntype_PtIsLow(3), 0);
  // A kind of 7 reads back as 3, so a caller can't count on getting back a larger value than that.
  dntype_PtSetLinkKind(1, 2, 7);
  EXPECT_EQ(dntype_PtGetLinkKind(1, 2), 3);
  dntype_PtSetLinkMark(1, 3, 1);
  // Link index 0 addresses the mark of the point itself, which PtGetMark reads.
  dntype_PtSetLinkMark(1, 0, 1);
  EXPECT_EQ(dntype_PtGetLinkMark(1, 3), 1);
  EXPECT_EQ(dntype_PtGetMark(1), 1);
  dntype_PtClearLinkMarks(1);
  EXPECT_EQ(dntype_PtGetLinkMark(1, 3), 0);
  // The neighbour number has to come through setting and clearing the marks unchanged.
  EXPECT_EQ(dntype_PtGetLinkPt(1, 3), 4);

  // Old and new number are the same, so this is an update. It still drops the links of the point
  // and of each neighbour, since triangles built on the former position no longer hold.
  EXPECT_TRUE(Put(1, 1, 1, 1, 1));
  EXPECT_EQ(lastNumber_, 1);
  EXPECT_EQ(dntype_PtGetFlags(1), 0u);
  EXPECT_EQ(dntype_PtLinkCount(1), 0);
  EXPECT_EQ(dntype_PtIsEdge(1), 1);
  EXPECT_EQ(dntype_PtGetMark(1), 0);
  EXPECT_EQ(dntype_PtLinkCount(2), 0);
  EXPECT_EQ(dntype_PtLinkCount(3), 0);
  EXPECT_EQ(dntype_PtLinkCount(4), 0);
  EXPECT_EQ(dntype_PtGetLinkPt(2, 5), 0);
}

TEST_F(Points, NumberTextParsesDigitsNamesAndGrowsTheAlphaTable) {
  int32_t n = 0;
  EXPECT_EQ(dntype_PtParseNum(" -25 ", &n), 1);
  EXPECT_EQ(n, -25);
  EXPECT_EQ(dntype_PtParseNum("0", &n), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(dntype_PtParseNum("", &n), 0);

  // The text is 33554432 + 1. A plain number can't reach into the alpha bit, so the digits are
  // taken as a name and get the first alphanumeric index, for which the empty table grows to 100.
  EXPECT_EQ(dntype_PtParseNum("33554433", &n), 1); // one above the alpha bit: a name
  EXPECT_EQ(n, kAlphaBit | 1);
  EXPECT_EQ(rec_Table()->maxAlphaPt, 100);
  ASSERT_TRUE(Put(n, 1, 1, 1));
  // A writable array, because the call replaces the comma in the caller's own buffer.
  char name[] = "CP,1";
  EXPECT_EQ(dntype_PtPutAlphaName(n, name), 1);
  EXPECT_STREQ(name, "CP_1");
  char text[40];
  EXPECT_EQ(dntype_PtGetAlphaName(n, text), 1);
  EXPECT_STREQ(text, "CP_1");

  int32_t m = 0;
  EXPECT_EQ(dntype_PtParseNum("cp,1", &m), 1); // caseless, comma read as underscore
  EXPECT_EQ(m, n);
  EXPECT_EQ(dntype_PtParseNum("-CP_1", &m), 1);
  EXPECT_EQ(m, -n);
  // An unknown name is given an index but no point is stored: 1 is in use, so 2 is offered.
  EXPECT_EQ(dntype_PtParseNum("OTHER", &m), 1); // the first free index
  EXPECT_EQ(m, kAlphaBit | 2);

  // The result is the length of the text, with the sign counted.
  EXPECT_EQ(dntype_PtFormatNum(-n, text), 5);
  EXPECT_STREQ(text, "-CP_1");
  EXPECT_EQ(dntype_PtFormatNum(-7, text), 2);
  EXPECT_STREQ(text, "-7");

  // A full table grows by another 100.
  for (int32_t k = 2; k <= 100; ++k)
    ASSERT_TRUE(Put(kAlphaBit | k, 0, 0, 0));
  // A point without a name is shown by a made-up text from its index, here 42.
  dntype_PtFormatNum(kAlphaBit | 42, text);
  EXPECT_STREQ(text, "__APt42");
  EXPECT_EQ(dntype_PtParseNum("NEW", &m), 1);
  EXPECT_EQ(m, kAlphaBit | 101);
  EXPECT_EQ(rec_Table()->maxAlphaPt, 200);
  // Parsing enlarged the table to 200 and offered 101, but the highest number stays 100 until a
  // point is put there.
  EXPECT_EQ(dntype_PtHighestAlpha(), 100);

  // Seventeen characters are too many, and the name is refused rather than cut.
  char tooLong[] = "ABCDEFGHIJKLMNOPQ";
  EXPECT_EQ(dntype_PtPutAlphaName(kAlphaBit | 3, tooLong), 0);
  EXPECT_EQ(dntype_PtPutAlphaName(5, name), 1); // not an alphanumeric point
}

TEST_F(Points, RenumberModesMapNumbersOrStopWithNothingChanged) {
  for (int p : {3, 5, 9})
    ASSERT_TRUE(Put(p, p, 0, 0));
  int32_t error = 0;
  pt_Renumber(2, 0, &error);
  EXPECT_EQ(error, 4);
  EXPECT_EQ(dntype_PtExists(3) + dntype_PtExists(5) + dntype_PtExists(9), 3);

  // Three points from 99 on would need 99, 100 and 101. The last is beyond the table, so the run
  // stops before the first point moves.
  pt_Renumber(2, 99, &error);
  EXPECT_EQ(error, 2);
  EXPECT_EQ(FakeHost::Get().textLines.back(), "Point number exceeds max allowed. Abort");
  EXPECT_EQ(dntype_PtExists(9), 1);

  pt_Renumber(2, 1, &error);
  EXPECT_EQ(error, 0);
  for (int p : {1, 2, 3})
    EXPECT_EQ(dntype_PtExists(p), 1) << p;
  // Mode 2 keeps the order of the points: 3, 5 and 9 become 1, 2 and 3, so point 2 has the x of
  // the former 5.
  double x = 0, y = 0, z = 0;
  dntype_PtGetXyz(2, &x, &y, &z);
  EXPECT_EQ(x, 5.0);

  // Mode 3 shifts selected points; an unselected point in the way stops the run.
  rec_SetFlags(*rec_PointEntry(1), rec_GetFlags(*rec_PointEntry(1)) | flag::kSelect1);
  pt_Renumber(3, 1, &error);
  EXPECT_EQ(error, 3);
  EXPECT_EQ(FakeHost::Get().textLines.back(), "Can't renumber pt 1 to pt 2");
  // Here the third argument is a shift: 1 - 1 gives 0, which is no valid number.
  pt_Renumber(3, -1, &error);
  EXPECT_EQ(error, 4);
  pt_Renumber(3, 10, &error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(dntype_PtExists(11), 1);
  EXPECT_EQ(dntype_PtExists(1), 0);

  // Mode 1 from a start value; a raw-data point gives 5.
  pt_Renumber(1, 40, &error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(dntype_PtExists(40), 1);
  dntype_PtPutRawFlag(40, 1);
  pt_Renumber(1, 60, &error);
  EXPECT_EQ(error, 5);
  EXPECT_EQ(dntype_PtExists(40), 1);
}

TEST_F(Points, FindAtXyzAndRecordName) {
  ASSERT_TRUE(Put(1, 10, 20, 5));
  ASSERT_TRUE(Put(2, 10, 20, kNullCoord));
  const double at[3] = {10, 20, kNullCoord};
  const double high[3] = {10, 20, 5.00005};
  const double other[3] = {10, 20, 6};
  int32_t n = 0;
  // Without an elevation the search goes by plan position alone, and of the two points there it
  // gives number 1.
  dntype_PtFindAtXyz(0, -1, at, &n);
  EXPECT_EQ(n, 1);
  // An elevation off by 0.00005 still matches, while one off by 1 doesn't.
  dntype_PtFindAtXyz(0, 0, high, &n);
  EXPECT_EQ(n, 1);
  dntype_PtFindAtXyz(0, -1, other, &n);
  EXPECT_EQ(n, 0);
  dntype_PtFindAtXyz(1, -1, at, &n);
  EXPECT_EQ(n, 0);

  int32_t r = *rec_PointEntry(1);
  // The second argument is the length to take, so 3 keeps "MON" and 0 empties the name.
  EXPECT_EQ(dntype_PutRecName(r, 3, "MONUMENT"), 0);
  EXPECT_EQ(rec_GetBody(r)->name, "MON");
  EXPECT_EQ(dntype_PutRecName(r, 0, "X"), 0);
  EXPECT_TRUE(rec_GetBody(r)->name.empty());
  EXPECT_EQ(dntype_PutRecName(999, 3, "X"), -1);

  double az = 0, zen = 0, dist = 0;
  int code = 0, found = 0;
  ASSERT_TRUE(Put(3, 13, 24, 5));
  // The offsets are 3 and 4 at equal elevation, which makes the distance 5.
  dntype_PtInverse(1, 3, &az, &zen, &dist, &code, &found);
  EXPECT_EQ(found, 1);
  EXPECT_NEAR(dist, 5.0, 1e-12);
  dntype_PtInverse(1, 1, &az, &zen, &dist, &code, &found);
  EXPECT_EQ(found, 0);
}

} // namespace

namespace {

using namespace corvex;
using corvex::testing::FakeHost;

// Adds nothing to the fixture: the exported functions are tested with the same limits and helpers
// under a suite name of their own.
class PointExports : public Points {};

TEST_F(PointExports, NewAndPutReportErrorsAndApplyTheWorldOffset) {
  int32_t point = 0, record = 0;
  ASSERT_EQ(DN_NewPtRec(1, 2, 3, 0, 0, 5, &point, &record), 0);
  EXPECT_EQ(point, 5);
  EXPECT_NE(record, 0);
  // Auto numbering takes the next free number.
  ASSERT_EQ(DN_NewPtRec(1, 2, 3, 0, 0, 5, &point, &record), 0);
  EXPECT_EQ(point, 6);
  // Drops the earlier reports, so that the last error read below comes from the calls that follow.
  FakeHost::Get().Reset();
  EXPECT_EQ(DN_PutPtRec(1, 2, 3, 0, 0, 5, 0, 0, &point, &record), -1);
  ASSERT_FALSE(FakeHost::Get().errors.empty());
  EXPECT_EQ(FakeHost::Get().errors.back().code, 5);
  EXPECT_EQ(FakeHost::Get().errors.back().module, "dn_obj");
  EXPECT_EQ(DN_PutPtRec(1, 2, 1e9, 0, 0, 7, 0, 0, &point, &record), -1);
  EXPECT_EQ(FakeHost::Get().errors.back().code, 29);
  EXPECT_EQ(DN_NewPtRec(1, 2, 3, 0, 0, 5, nullptr, &record), -1);

  int32_t e = 0;
  int k = layer_Add("OFFSET", 1, 1, 0, 1, 0, 1, 0, &e);
  layer_Table()->entries[static_cast<std::size_t>(k)].worldX = 100;
  // The layer's offset is added on storing: 5 + 100 gives 105. PtGetLocal takes it off again.
  ASSERT_EQ(DN_PutPtRec(5, 5, 0, k, 1, 20, 0, 0, &point, &record), 0);
  EXPECT_EQ(static_cast<PointBody *>(rec_GetBody(record))->x, 105.0);
  EXPECT_EQ((rec_GetFlags(record) & flag::kViewMask) >> flag::kViewShift, 1);
  double x = 0, y = 0, z = 0;
  int32_t r = 0;
  ASSERT_EQ(dntype_PtGetLocal(20, &x, &y, &z, &r), 1);
  EXPECT_EQ(x, 5.0); // read back in the layer's own system
  EXPECT_EQ(r, record);
  int locked = layer_Add("LOCKED", 1, 1, 0, 1, 1, 1, 0, &e);
  EXPECT_EQ(DN_NewPtRec(1, 2, 3, locked, 0, 30, &point, &record), -1);
  EXPECT_EQ(dntype_PtExists(30), 0);

  // Renumbering through the existing-point argument.
  ASSERT_EQ(DN_PutPtRec(1, 1, 1, 0, 0, 40, 6, 0, &point, &record), 0);
  EXPECT_EQ(dntype_PtExists(6), 0);
  EXPECT_EQ(dntype_PtExists(40), 1);
  int32_t free = 0;
  ASSERT_EQ(DN_FirstAvailablePt(&free), 0);
  // Points 5, 20 and 40 are in use, so the first gap is at 1.
  EXPECT_EQ(free, 1);
}

TEST_F(PointExports, ReferencePointsRawFlagsAndLinks) {
  Put(1, 0, 0, 0);
  Put(2, 1, 0, 0);
  Put(3, 0, 1, 0);
  EXPECT_EQ(DN_SetPntRefPnt(1, 3), 0);
  int32_t v = 0;
  EXPECT_EQ(DN_GetPntRefPnt(1, &v), 0);
  EXPECT_EQ(v, 3);
  EXPECT_EQ(DN_SetPntRefPnt(9, 3), -1);
  EXPECT_EQ(DN_GetPntRefPnt(9, &v), -1);

  EXPECT_EQ(DN_PutRawFlag(2, 1), 0);
  EXPECT_EQ(DN_GetRawFlag(2, &v), 0);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(DN_GetRawFlag(3, &v), 0);
  EXPECT_EQ(v, 0);
  double xyz[3] = {5, 5, 5};
  EXPECT_EQ(dntype_PtSetXyz(2, xyz), 0);

  LinkTo(1, {2, 3}, true);
  LinkTo(2, {3, 1}, true);
  int32_t answer = -1;
  EXPECT_EQ(DN_IsEdgePnt(1, &answer), 0);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(DN_FindLinkIndex(1, 3, &answer), 0);
  EXPECT_EQ(answer, 2);
  // A point that is no neighbour is a valid question here, answered with 0 and success;
  // DN_IsEdgeLink fails with -1 for the same pair.
  EXPECT_EQ(DN_FindLinkIndex(1, 9, &answer), 0);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(DN_IsEdgeLink(1, 2, &answer), 0);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(DN_IsEdgeLink(1, 9, &answer), -1);
}

TEST_F(PointExports, RenumberNameFormatAndExtents) {
  Put(10, 0, 0, 0);
  Put(11, 0, 0, 0);
  int32_t error = -1;
  // The export returns 0 although the renumbering was refused; the outcome is in the error
  // argument, so a caller has to look at both.
  ASSERT_EQ(DN_RenumberPts(2, 0, &error), 0);
  EXPECT_EQ(error, 4);
  EXPECT_EQ(dntype_PtExists(10), 1);
  ASSERT_EQ(DN_RenumberPts(2, 1, &error), 0);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(dntype_PtExists(1), 1);
  EXPECT_EQ(dntype_PtExists(2), 1);

  int32_t r = *rec_PointEntry(1);
  EXPECT_EQ(DN_PutRecName(r, 3, "CORNER"), 0);
  EXPECT_EQ(rec_GetBody(r)->name, "COR");
  EXPECT_EQ(DN_PutRecName(0, 3, "X"), -1);

  char text[32];
  EXPECT_EQ(DN_FormatPtNum(-7, text), 0);
  EXPECT_STREQ(text, "-7");
  EXPECT_EQ(DN_FormatPtNum(1, nullptr), -1);
  int32_t alpha = 0;
  ASSERT_EQ(dntype_PtParseNum("P1", &alpha), 1);
  Put(alpha, 5, 5, 5);
  EXPECT_EQ(DN_FormatPtNum(alpha, text), 0);
  EXPECT_STREQ(text, "__APt1");
  char name[] = "p,1";
  EXPECT_EQ(dntype_PtPutAlphaName(alpha, name), 1);
  EXPECT_EQ(DN_FormatPtNum(alpha, text), 0);
  EXPECT_STREQ(text, "p_1");
  int32_t found = 0;
  EXPECT_EQ(dntype_PtFindNum("P,1", &found), 1);
  EXPECT_EQ(found, alpha);
  EXPECT_EQ(dntype_PtFindNum("+12", &found), 1);
  EXPECT_EQ(found, 12);
  // Unlike PtParseNum, the find doesn't offer a free index for an unknown name. The plain 12 above
  // is found as a number without any such point.
  EXPECT_EQ(dntype_PtFindNum("NOPE", &found), 0);
  EXPECT_EQ(found, 0);
}

TEST_F(PointExports, PointExtents) {
  double v[6];
  int32_t count = -1;
  ASSERT_EQ(DN_GetPointExtents(-1, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &count), 0);
  EXPECT_EQ(count, 0);
  // With no point the box stays inside out, lows at 9.99e9 and highs at -9.99e9, so count has to
  // be checked before the box is used.
  EXPECT_EQ(v[0], 9.99e9);
  EXPECT_EQ(v[5], -9.99e9);
  Put(1, 1, 5, 10);
  Put(2, -3, 2, kNullCoord);  // no elevation
  Put(3, kNullCoord, 0, 99); // no plan position: skipped
  int32_t e = 0;
  int k = layer_Add("OTHER", 1, 1, 0, 1, 0, 1, 0, &e);
  int32_t n = 4;
  dntype_PtPut(k, 0, 0, &n, 50, 50, 50, nullptr, &e);
  // Layer 0 counts points 1 and 2. Point 2 widens the plan box to -3 and 2 but has no elevation,
  // so both z limits are the 10 of point 1.
  ASSERT_EQ(DN_GetPointExtents(0, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(v[0], -3.0);
  EXPECT_EQ(v[1], 2.0);
  EXPECT_EQ(v[2], 10.0);
  EXPECT_EQ(v[3], 1.0);
  EXPECT_EQ(v[4], 5.0);
  EXPECT_EQ(v[5], 10.0);
  ASSERT_EQ(DN_GetPointExtents(-1, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &count), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(v[3], 50.0);
  // One null output fails the whole call, and the outputs that were given are set to 0 rather than
  // left with the former box.
  EXPECT_EQ(DN_GetPointExtents(-1, &v[0], nullptr, &v[2], &v[3], &v[4], &v[5], &count), -1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(v[0], 0.0);
}

} // namespace
