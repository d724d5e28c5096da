// Label-table operations: settings blocks, adding entries for set segments (kind checks,
// duplicates, the segment texts they replace), renumbering, columns, deleting through the
// entry command, the freeze switch, the entry under a point and moving entries.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "core/records/dntype_text.h"
#include "core/records/rec.h"
#include "core/records/sets.h"
#include "core/records/table.h"
#include "core/records/style.h"
#include "core/records/table_ops.h"
#include "drafting/lab_seg.h"
#include "core/tests/curves_fixture.h"

using namespace corvex;

namespace {

class TableOps : public curvestest::CurvesTest {
protected:
  void SetUp() override {
    CurvesTest::SetUp();
    // A fatal failure inside the base SetUp returns from that function only, so without this check
    // the setup would carry on with a broken fixture.
    if (HasFatalFailure())
      return;
    // A line 1-2, an arc 2-(3)-4 about centre 3, and a line 4-1 closing the set.
    Point(1, 0, 0);
    Point(2, 10, 0);
    Point(3, 10, 10);
    Point(4, 20, 10);
    int32_t pts[] = {1, 2, -3, 4, 1};
    int32_t e = 0;
    set_ = dntype_NewSetRec(0, 5, pts, &e);
    ASSERT_GT(set_, 0);
    settings_.reset(table_LabelTableInit());
    ASSERT_NE(settings_, nullptr);
  }
  // The settings block comes from table_LabelTableInit and has to be given back through
  // table_LabelTableEnd, not by a plain delete.
  struct Free {
    void operator()(TableBody *t) const { table_LabelTableEnd(t); }
  };
  // The cast is unchecked, so r must be the number of a live table record.
  TableBody *Body(int32_t r) { return static_cast<TableBody *>(rec_GetBody(r)); }
  int32_t MakeTable(int kind) {
    settings_->kind = kind;
    int32_t table = 0;
    // A table number of 0 on entry asks for a new table, and element 0 leaves it without entries.
    // The new record number comes back through the pointer.
    EXPECT_EQ(table_LabelTableLabel(0, 0, settings_.get(), &table, set_, 0, 0), 0);
    return table;
  }
  std::vector<int32_t> Labels(int32_t r) {
    std::vector<int32_t> v;
    // Counts by h.count, the number of entries in use, and not by the size of the vector.
    for (int k = 0; k < Body(r)->h.count; ++k)
      v.push_back(Body(r)->entries[static_cast<std::size_t>(k)].label);
    return v;
  }
  int32_t set_ = 0;
  std::unique_ptr<TableBody, Free> settings_;
};

TEST_F(TableOps, NewSettingsBlockDefaults) {
  const TableBody &t = *settings_;
  EXPECT_EQ(t.h.count, 0);
  EXPECT_EQ(t.h.linetype, 7);
  EXPECT_EQ(t.h.colour, 15);
  EXPECT_FLOAT_EQ(t.titleFactor, 0.1f);
  EXPECT_FLOAT_EQ(t.rowFactor, 0.088f);
  EXPECT_EQ(t.settingsValue, 5);
  EXPECT_EQ(t.lineStart, 1);
  EXPECT_EQ(t.curveStart, 1);
  EXPECT_EQ(t.columnCount, 2);
  EXPECT_EQ(t.columnCodes[0], 2);
  EXPECT_EQ(t.columnCodes[1], 4);
  EXPECT_STREQ(t.linePrefix, "L");
  EXPECT_STREQ(t.curvePrefix, "C");
  LabelTableValues v;
  // The options and titles are checked through LabelTableValues, the form that table_StoreSettings
  // takes back.
  table_ReadSettings(&t, &v);
  EXPECT_EQ(v.optionA, 11);
  EXPECT_EQ(v.optionB, 14);
  EXPECT_EQ(v.optionC, 12);
  EXPECT_EQ(v.optionWord, 1);
  EXPECT_STREQ(v.title1, "LOT");
  EXPECT_STREQ(v.title2, "LOT");
  EXPECT_STREQ(v.title3, "LINE");
}

TEST_F(TableOps, KindsRefuseTheOtherSegmentKind) {
  // Kind 1 takes lines, kind 2 curves and kind 3 both. A table keeps the kind it was made with, so
  // lines still refuses the arc after the shared settings block has moved on to 3.
  const int32_t lines = MakeTable(1), curves = MakeTable(2), both = MakeTable(3);
  EXPECT_EQ(table_AddEntryAt(0, 0, lines, set_, 2), -1); // the arc
  EXPECT_EQ(table_AddEntryAt(0, 0, lines, set_, 1), 0);
  EXPECT_EQ(table_AddEntryAt(0, 0, curves, set_, 1), -1); // the line
  EXPECT_EQ(table_AddEntryAt(0, 0, curves, set_, 2), 0);
  EXPECT_EQ(table_AddEntryAt(0, 0, both, set_, 1), 0);
  EXPECT_EQ(table_AddEntryAt(0, 0, both, set_, 2), 0);
  const TableEntry &arc = Body(both)->entries[1];
  EXPECT_EQ(arc.p1, 2);
  // The entry keeps the minus sign of the centre point, which is how a curve entry differs from a
  // line entry.
  EXPECT_EQ(arc.p2, -3);
  EXPECT_EQ(arc.p3, 4);
  EXPECT_TRUE(arc.flags & kEntryTagShown);
  // The segment style index shares the flags word with the switches, so it has to be masked out
  // before it is compared.
  EXPECT_EQ(arc.flags & kEntryStyleMask, 5);
  // the centre element and the last element name no segment
  EXPECT_EQ(table_AddEntryAt(0, 0, both, set_, 3), -1);
  EXPECT_EQ(table_AddEntryAt(0, 0, both, set_, 5), -1);
}

TEST_F(TableOps, TheSameElementTwiceIsRefused) {
  const int32_t t = MakeTable(3);
  EXPECT_EQ(table_AddEntryAt(1, 0, t, set_, 1), 0);
  EXPECT_EQ(table_AddEntryAt(1, 0, t, set_, 1), -1);
  EXPECT_EQ(Body(t)->h.count, 1);
}

TEST_F(TableOps, AddingDeletesTheSegmentTextsOfTheSegment) {
  // segment texts as the segment labeller makes them: style "Default" on a text style of
  // height 2
  ASSERT_EQ(style_AddDefaults(), 0);
  ASSERT_GT(style_Count(), 0);
  // Gives text style 0 the height of 2 that the segment texts below are made with.
  style_Set(0, "SEG", 0, 0, 2.0, 1.0, 0, 0, 1, 1);
  ASSERT_GT(lab_seg_StyleCount(), 5);
  char name[17];
  // The last argument of 1 asks for the name without its trailing blanks; the buffer holds sixteen
  // characters and a terminator.
  ASSERT_EQ(table_GetSegStyleName(name, 5, 1), 0);
  ASSERT_STREQ(name, "Default");
  int32_t e = 0;
  // Three texts: one for the segment 1-2, one for the same segment from the other end, and one for
  // 2-4 that must survive.
  const int32_t text = lab_seg_NewSegmentText(1, 2, 5, 1.0, 0, 0);
  const int32_t again = lab_seg_NewSegmentText(2, 1, 5, 1.0, 0, 0);
  const int32_t other = lab_seg_NewSegmentText(2, 4, 5, 1.0, 0, 0);
  ASSERT_GT(text, 0);
  ASSERT_GT(again, 0);
  ASSERT_GT(other, 0);
  char chars[64] = {};
  ASSERT_EQ(rec_GetType(text), TEXT);
  // The buffer starts zeroed and the copy stops one byte short of its size, so the result is
  // terminated however long the text is.
  std::strncpy(chars, static_cast<TextBody *>(rec_GetBody(text))->Chars(), sizeof chars - 1);
  EXPECT_STREQ(chars, "\\SEG=Default ");
  dntype_SetTextPts(text, 1, 2, 0, &e);
  dntype_SetTextPts(again, 2, 1, 0, &e); // either direction
  dntype_SetTextPts(other, 2, 4, 0, &e);
  ASSERT_EQ(e, 0);
  int32_t found = 0;
  // Shows that the lookup finds the text before the entry is added, so that finding nothing
  // afterwards means the text was deleted.
  ASSERT_EQ(table_GetSegmentTextRec(1, 1, 2, 0, &found), 0);
  ASSERT_EQ(found, text);
  const int32_t t = MakeTable(3);
  ASSERT_EQ(table_AddEntryAt(0, 0, t, set_, 1), 0);
  // A record type of 0 means that the record no longer exists.
  EXPECT_EQ(rec_GetType(text), 0);
  EXPECT_EQ(rec_GetType(again), 0);
  EXPECT_EQ(rec_GetType(other), TEXT);
  table_GetSegmentTextRec(1, 1, 2, 0, &found);
  EXPECT_EQ(found, 0);
}

TEST_F(TableOps, APickNearerTheStartSetsTheStartFlag) {
  const int32_t t = MakeTable(3);
  // The pick (1, 0) is 1 away from point 1 and 9 away from point 2.
  ASSERT_EQ(table_AddEntryAt(1, 0, t, set_, 1), 0);  // nearer point 1, the start
  // The pick (0, 10) is 10 away from point 1 but 20 away from point 4, where this element starts.
  ASSERT_EQ(table_AddEntryAt(0, 10, t, set_, 4), 0); // element 4 runs 4 -> 1: nearer 1, the end
  TableEntry a = Body(t)->entries[0], b = Body(t)->entries[1];
  EXPECT_TRUE(table_EntryFlagByte(a) & kEntryNearStart);
  EXPECT_FALSE(table_EntryFlagByte(b) & kEntryNearStart);
  EXPECT_TRUE(table_EntryFlagByte(a) & kEntryCreated);
}

TEST_F(TableOps, FirstLineNumberRenumbersLinesOnly) {
  const int32_t t = MakeTable(3);
  ASSERT_EQ(table_AddEntryAt(0, 0, t, set_, 1), 0);
  ASSERT_EQ(table_AddEntryAt(0, 0, t, set_, 2), 0);
  ASSERT_EQ(table_AddEntryAt(0, 0, t, set_, 4), 0);
  // Lines and curves are counted separately, so the arc between the two lines is curve 1 and the
  // second line is 2.
  EXPECT_EQ(Labels(t), (std::vector<int32_t>{1, 1, 2}));
  LabelTableValues v;
  table_ReadSettings(Body(t), &v);
  v.firstLine = 10;
  // The settings are read, changed in one value and stored back, which leaves the others as they
  // were. Passing the record number t gets its entries relabelled: the lines become 10 and 11, the
  // arc stays 1.
  ASSERT_EQ(table_StoreSettings(v, Body(t), t), 0);
  EXPECT_EQ(Labels(t), (std::vector<int32_t>{10, 1, 11}));
  EXPECT_EQ(Body(t)->lineStart, 10);
}

TEST_F(TableOps, ColumnCodesAndRefusedKinds) {
  LabelTableValues v;
  for (int k = 0; k < 10; ++k)
    v.columns[k] = k;
  v.option3 = 0;
  // The same ten codes give nine columns while option3 is 0 and ten once it is 1. Record number 0
  // means that the block belongs to no table.
  ASSERT_EQ(table_StoreSettings(v, settings_.get(), 0), 0);
  EXPECT_EQ(settings_->columnCount, 9);
  v.option3 = 1;
  ASSERT_EQ(table_StoreSettings(v, settings_.get(), 0), 0);
  EXPECT_EQ(settings_->columnCount, 10);
  const int32_t few[] = {3, 1, 128};
  // Overwrites only the first three codes. The 128 ends the list, so the codes still standing
  // behind it are not counted and two columns remain.
  std::memcpy(v.columns, few, sizeof few);
  ASSERT_EQ(table_StoreSettings(v, settings_.get(), 0), 0);
  EXPECT_EQ(settings_->columnCount, 2);
  EXPECT_TRUE(settings_->h.presence & (1u << 7));
  EXPECT_FALSE(settings_->h.presence & (1u << 8));
  for (int bad : {0, 5}) {
    v.kind = bad;
    EXPECT_EQ(table_StoreSettings(v, settings_.get(), 0), -1) << bad;
  }
  // Back to an accepted kind, so that the refusals below can come only from planStyle.
  v.kind = 3;
  for (int style : {1, 4}) {
    v.planStyle = style;
    EXPECT_EQ(table_StoreSettings(v, settings_.get(), 0), -1) << style;
  }
}

TEST_F(TableOps, EntryAtPointFollowsTheRows) {
  const int32_t t = MakeTable(3);
  for (int element : {1, 2, 4})
    ASSERT_EQ(table_AddEntryAt(0, 0, t, set_, element), 0);
  TableBody *b = Body(t);
  // The box is set by hand so that the row positions are known exactly and do not depend on text
  // sizes.
  b->originX = 100;
  b->originY = 100;
  b->angle = 90; // rows run east, the box hangs south of the position
  b->totalWidth = 10;
  b->totalHeight = static_cast<float>(2 * (0.088 * 3 + 0.1)); // 0.728
  // Rows of 0.176 counted up from the bottom edge (y = 99.272): entry 3 is the lowest.
  const double bottom = 100 - b->totalHeight;
  // The offsets from the bottom edge fall in rows of 0.176: 0.05 is below 0.176, 0.2 below 0.352
  // and 0.4 below 0.528. At 0.6 the point is above all three entry rows, in the title.
  EXPECT_EQ(table_EntryAtPoint(105, bottom + 0.05, t), 3);
  EXPECT_EQ(table_EntryAtPoint(105, bottom + 0.2, t), 2);
  EXPECT_EQ(table_EntryAtPoint(105, bottom + 0.4, t), 1);
  EXPECT_EQ(table_EntryAtPoint(105, bottom + 0.6, t), 0); // the title row
  // The box spans x from 100 to 110, so 111 is outside and gives -1, which differs from the 0 of
  // the title row.
  EXPECT_EQ(table_EntryAtPoint(111, bottom + 0.05, t), -1);
}

TEST_F(TableOps, MoveEntryInsertsAfterOrBefore) {
  const int32_t t = MakeTable(3);
  for (int element : {1, 2, 4})
    ASSERT_EQ(table_AddEntryAt(0, 0, t, set_, element), 0);
  // The start point p1 is different for each of the three elements, so it identifies an entry
  // wherever it has moved.
  auto order = [&]() {
    std::vector<int32_t> v;
    for (int k = 0; k < Body(t)->h.count; ++k)
      v.push_back(Body(t)->entries[static_cast<std::size_t>(k)].p1);
    return v;
  };
  EXPECT_EQ(order(), (std::vector<int32_t>{1, 2, 4}));
  // Moves entry 3 to the front, since a target of 0 stands for the place before the first entry.
  ASSERT_EQ(table_MoveEntry(t, 3, 0), 0); // t < f: inserted at t + 1
  EXPECT_EQ(order(), (std::vector<int32_t>{4, 1, 2}));
  ASSERT_EQ(table_MoveEntry(t, 1, 3), 0); // t > f: inserted at t
  EXPECT_EQ(order(), (std::vector<int32_t>{1, 2, 4}));
  // The order is back to line, arc, line, and the labels match those of a table filled in that
  // order.
  EXPECT_EQ(Labels(t), (std::vector<int32_t>{1, 1, 2}));
}

TEST_F(TableOps, DeletingTheLastEntryDeletesTheTable) {
  const int32_t t = MakeTable(3);
  ASSERT_EQ(table_AddEntryAt(0, 0, t, set_, 1), 0);
  TableBody *b = Body(t);
  b->originX = 0;
  b->originY = 0;
  b->angle = 90;
  b->totalWidth = 10;
  // The height is 0.376: a title row of 0.2 at the top and one entry row of 0.176 below it.
  b->totalHeight = static_cast<float>(2 * (0.088 + 0.1));
  EXPECT_EQ(table_EntryCommand(6, 5, -0.05, 0, 0, t, set_, 1, 0, 0), -1) << "the title row";
  // Command 6 deletes the entry under the point, here 0.05 above the bottom edge. The record goes
  // with its only entry, so b must not be used after this call.
  ASSERT_EQ(table_EntryCommand(6, 5, -b->totalHeight + 0.05, 0, 0, t, set_, 1, 0, 0), 0);
  EXPECT_NE(rec_GetType(t), TABLE);
}

TEST_F(TableOps, FreezeRefusesEveryEdit) {
  const int32_t t = MakeTable(3);
  // Added before the freeze so that the edits below have a real entry to work on and are not
  // refused for lack of one.
  ASSERT_EQ(table_AddEntryAt(0, 0, t, set_, 1), 0);
  table_SetFreeze(1);
  EXPECT_EQ(table_AddEntryAt(0, 0, t, set_, 4), -1);
  EXPECT_EQ(table_FlipEntry(t, set_, 1), -1);
  EXPECT_EQ(table_EntryTurnRef(t, set_, 1), -1);
  EXPECT_EQ(table_EntrySegOnOff(t, set_, 1, 0), -1);
  EXPECT_EQ(table_LabelEntrySeg(0, 0, t, set_, 1, "Default"), -1);
  EXPECT_EQ(table_EntryMakeText(t, set_, 1), -1);
  EXPECT_EQ(table_MoveEntry(t, 1, 1), -1);
  EXPECT_EQ(table_Revise(5, 5, t), -1);
  EXPECT_EQ(table_TablesOnOff(0), -1);
  for (int type = 0; type <= 7; ++type)
    EXPECT_EQ(table_EntryCommand(type, 0, 0, 0, 0, t, set_, 1, 0, 5), -1) << type;
  EXPECT_EQ(table_TableCommand(2, 0, 0, nullptr, t, 0), -1);
  int32_t none = 0;
  EXPECT_EQ(table_LabelTableLabel(0, 0, settings_.get(), &none, set_, 1, 0), -1);
  // The refusal comes before a table is created, so the number stays 0.
  EXPECT_EQ(none, 0);
  EXPECT_EQ(Body(t)->h.count, 1);
  table_SetFreeze(0);
  // The same call was refused above; its success now shows that the freeze alone was the cause.
  EXPECT_EQ(table_FlipEntry(t, set_, 1), 0);
  EXPECT_TRUE(Body(t)->entries[0].flags & kEntryFlipped);
}

TEST_F(TableOps, EntryEdits) {
  const int32_t t = MakeTable(3);
  ASSERT_EQ(table_AddEntryAt(0, 0, t, set_, 1), 0);
  // Fetches the record body again on each use, so the checks read the stored flags and not an
  // earlier copy.
  auto flags = [&]() { return Body(t)->entries[0].flags; };
  ASSERT_EQ(table_EntryTurnRef(t, set_, 1), 0);
  EXPECT_TRUE(flags() & kEntryRefTurned);
  // The last argument is the wanted state, 0 for off and 1 for on, not a toggle.
  ASSERT_EQ(table_EntrySegOnOff(t, set_, 1, 0), 0);
  EXPECT_FALSE(flags() & kEntryTagShown);
  ASSERT_EQ(table_EntrySegOnOff(t, set_, 1, 1), 0);
  EXPECT_TRUE(flags() & kEntryTagShown);
  EXPECT_EQ(table_FlipEntry(t, set_, 4), -1); // no entry for that element
}

TEST_F(TableOps, LabelSegmentTakesAStyleByName) {
  const int32_t t = MakeTable(3);
  ASSERT_EQ(table_AddEntryAt(0, 0, t, set_, 1), 0);
  auto &styles = table_Settings()->segStyles;
  // Grows the project's style list only if it is too short, so that indexes 2 and 6 can be
  // written.
  if (styles.size() < 7)
    styles.resize(7);
  // The memcpy that follows writes no terminator, so the field is cleared first; otherwise the end
  // of a longer old name would remain behind the new one.
  std::memset(styles[6].name, 0, sizeof styles[6].name);
  std::memcpy(styles[6].name, "ROAD", 4);
  std::memset(styles[2].name, 0, sizeof styles[2].name);
  std::memcpy(styles[2].name, "BUILTIN", 7);
  EXPECT_EQ(table_LabelEntrySeg(1, 0, t, set_, 1, "road"), 0);
  EXPECT_EQ(table_Settings()->segInfo.currentStyle, 6);
  const TableEntry &e = Body(t)->entries[0];
  // Compares the whole flags word: the new style 6 has replaced the 5 given on adding. Merging the
  // two without clearing the old index would have left 7.
  EXPECT_EQ(e.flags, kEntryTagShown | 6);
  // The name is found, at index 2, but styles 1 to 4 cannot be assigned this way, so it fails just
  // like an unknown name.
  EXPECT_EQ(table_LabelEntrySeg(1, 0, t, set_, 1, "builtin"), -1); // styles 1 to 4
  EXPECT_EQ(table_LabelEntrySeg(1, 0, t, set_, 1, "nothing"), -1);
  EXPECT_EQ(table_EntryCommand(1, 1, 0, 0, 0, t, set_, 1, 0, 6), 0); // by index
}

TEST_F(TableOps, LabellingWithoutAnEntryDeletesTheTableMadeForIt) {
  settings_->kind = 2; // curves only: the line at element 1 fails
  int32_t t = 0;
  EXPECT_EQ(table_LabelTableLabel(0, 0, settings_.get(), &t, set_, 1, 0), -1);
  // The table is created before the entry is tried, so t holds a record number even though the
  // call failed. A caller has to go by the return value, not by t.
  ASSERT_GT(t, 0);
  EXPECT_NE(rec_GetType(t), TABLE);
  int32_t empty = 0; // made without an element, an empty table stays
  EXPECT_EQ(table_LabelTableLabel(0, 0, settings_.get(), &empty, 0, 0, 0), 0);
  EXPECT_EQ(rec_GetType(empty), TABLE);
}

TEST_F(TableOps, CopyHeadWritesTheHeadInFileOrder) {
  const int32_t t = MakeTable(3);
  // Filled with a non-zero pattern so that the 0 expected in the last byte proves the head was
  // written up to its full length.
  std::vector<unsigned char> buffer(kTableHeadBytes, 0xAA);
  ASSERT_EQ(table_CopyHead(buffer.data(), t), 0);
  double x = 1;
  // Copied out with memcpy because a position in a byte buffer need not be aligned for a double.
  std::memcpy(&x, &buffer[16], sizeof x);
  EXPECT_EQ(x, Body(t)->originX);
  int32_t kind = 0;
  // The offset adds up to byte 100.
  std::memcpy(&kind, &buffer[16 + 16 + 64 + 4], sizeof kind);
  EXPECT_EQ(kind, 3);
  EXPECT_EQ(buffer.back(), 0);
  // set_ is a valid record but not a table, so the call refuses it.
  EXPECT_EQ(table_CopyHead(buffer.data(), set_), -1);
}

} // namespace
