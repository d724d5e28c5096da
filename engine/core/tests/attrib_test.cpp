// Attribute definitions and records: definition files, rows and fields, chains and the
// table rows that follow the owner's elements.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/records/attrib.h"
#include "core/runtime/path.h"
#include "core/records/rec.h"
#include "core/tests/rec_test_util.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using namespace corvex;
using corvex::testing::CurrentProject;
using corvex::testing::FakeHost;
using corvex::testing::TempDir;

namespace {

// Checks how attribute definitions are loaded and how attribute data is stored as fixed-column
// text rows on a record. The fixture writes this definition text, holding the table ROADS and the
// plain definition POLE, into a temporary support directory and loads it before each test. The
// tests then put fields through the attrib calls and mostly compare the entire stored text through
// Data, so padding and column positions are checked along with the values. Each field line gives
// name, type, width, decimals and start column, with optional bounds after them.
const char *kDefs = "# attribute definitions\n"
                    "ROADS\r\n"
                    "txya\n"
                    "\n"
                    "second name\n"
                    "NAME 1 10 0 1\n"
                    "DEPTH 3 8 2 11 0 100\n"
                    "COUNT 2 4 0 19 0 9999\n"
                    "WIDE 1 20 0 3990\n"
                    "******\n"
                    "POLE\n"
                    " AB\n"
                    "HEIGHT 3 6 1 1 0 50\n";

class Attributes : public rectest::ProjectTest {
protected:
  Attributes() : ProjectTest({.host = true}) {}
  void SetUp() override {
    ProjectTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be tested
    // before the project is used here.
    if (HasFatalFailure())
      return;
    // The support directory is shared by the process, so it is kept here and put back in TearDown;
    // otherwise later tests would search a deleted directory.
    saved_ = path_GetSupportDir();
    path_SetSupportDir(dir_.path().c_str());
    dir_.Write("roads.def", kDefs);
    ASSERT_EQ(attrib_LoadDefFile("roads.def"), 0);
    roads_ = attrib_FindDefIndex("roads");
    ASSERT_GE(roads_, 0);
  }
  void TearDown() override {
    path_SetSupportDir(saved_.c_str());
    ProjectTest::TearDown();
  }
  // A missing record gives "(none)", which keeps it apart from a record with empty data. The
  // length comes from dataSize, so trailing blanks count in comparisons.
  std::string Data(int32_t owner, int index) {
    int32_t k = attrib_FindRecord(index, owner);
    if (!k)
      return "(none)";
    auto *a = static_cast<AttributeBody *>(rec_GetBody(k));
    return std::string(reinterpret_cast<const char *>(a->Data()), static_cast<std::size_t>(a->dataSize));
  }
  // Pads a name over columns 1 to 18, the NAME and DEPTH fields. Callers add four characters for
  // COUNT to reach the full row of 22.
  std::string Row(const std::string &name) {
    std::string row = name;
    row.resize(18, ' ');
    return row;
  }
  TempDir dir_;
  std::string saved_;
  int roads_ = -1;
};

TEST_F(Attributes, DefinitionFileGivesNamesCodesAndFieldColumns) {
  ASSERT_EQ(attrib_DefCount(), 2);
  const AttribDef *d = attrib_GetDef(roads_);
  EXPECT_STREQ(d->name, "ROADS");
  EXPECT_EQ(d->table, 1);
  EXPECT_EQ(d->hasName2, 1);
  EXPECT_EQ(d->codes[0], 'X');
  EXPECT_EQ(d->codes[1], 'Y');
  // The file has this name in lower case; names are stored in upper case.
  EXPECT_STREQ(d->name2, "SECOND NAME");
  // The field past column 4000 is refused; the row width covers the others.
  ASSERT_EQ(d->fields.size(), 3u);
  // COUNT starts at column 19 and is 4 wide, so the row ends at 22. WIDE would run from 3990 to
  // 4009 and is the refused field.
  EXPECT_EQ(d->rowWidth, 22);
  // With field index 0 the field is looked up by this name, in any case. An index from 1 up
  // selects by position, and the name is written back.
  char name[16] = "depth";
  int type, width, decimals, start;
  double lo, hi;
  ASSERT_EQ(attrib_GetFieldInfo(roads_, 0, name, &type, &width, &decimals, &start, &lo, &hi), 0);
  EXPECT_EQ(type, 3);
  EXPECT_EQ(width, 8);
  EXPECT_EQ(decimals, 2);
  EXPECT_EQ(start, 11);
  EXPECT_EQ(hi, 100);
  ASSERT_EQ(attrib_GetFieldInfo(roads_, 1, name, &type, &width, &decimals, &start, &lo, &hi), 0);
  EXPECT_STREQ(name, "NAME");
  // Three fields were kept, so position 4 does not exist.
  EXPECT_EQ(attrib_GetFieldInfo(roads_, 4, name, &type, &width, &decimals, &start, &lo, &hi), 1);
  // The last definition has no closing line and still loads.
  int pole = attrib_FindDefIndex("POLE");
  ASSERT_GE(pole, 0);
  EXPECT_EQ(attrib_GetDef(pole)->table, 0);
  // HEIGHT starts at column 1 and is 6 wide.
  EXPECT_EQ(attrib_GetDef(pole)->rowWidth, 6);
  char indexName[16];
  EXPECT_EQ(attrib_GetIndexName(pole, indexName), 0);
  EXPECT_STREQ(indexName, "POLE");
  EXPECT_EQ(attrib_GetIndexName(9, indexName), -1);
}

TEST_F(Attributes, ALaterDefinitionReplacesOneOfTheSameName) {
  dir_.Write("again.def", "pole\nX\nTOP 1 3 0 1\nLONG 1 2 0 4" + std::string(200, ' ') +
                             "TAIL 1 2 0 8\n");
  ASSERT_EQ(attrib_LoadDefFile("again.def"), 0);
  // The name "pole" matches POLE without regard to case, so the count stays at two.
  EXPECT_EQ(attrib_DefCount(), 2);
  const AttribDef *d = attrib_GetDef(attrib_FindDefIndex("POLE"));
  ASSERT_EQ(d->fields.size(), 2u); // the long line is one field, its tail is dropped
  EXPECT_STREQ(d->fields[0].name, "TOP");
  EXPECT_STREQ(d->fields[1].name, "LONG");
}

TEST_F(Attributes, OnlyBareFileNamesOnTheSearchPathAreRead) {
  // The file does exist, so its refusal below comes from the path in the name and not from a
  // missing file.
  dir_.Write("sub/inner.def", "INNER\nX\nA 1 1 0 1\n");
  for (const char *name : {"sub/inner.def", "../roads.def", "..", "missing.def", ""}) {
    // Clears the lines of the previous name, so that exactly one message can be expected for this
    // one.
    FakeHost::Get().Reset();
    EXPECT_EQ(attrib_LoadDefFile(name), 1) << name;
    // For the empty name only the return value is checked, not the message.
    if (*name) {
      ASSERT_EQ(FakeHost::Get().textLines.size(), 1u) << name;
      EXPECT_EQ(FakeHost::Get().textLines[0], std::string("** Unable to open file: ") + name);
    }
  }
  EXPECT_EQ(attrib_FindDefIndex("INNER"), -1);
}

TEST_F(Attributes, FormattedFieldsAreExactlyTheirWidth) {
  int32_t point = rectest::AddPoint(9, 0, 0, 0);
  int32_t error = 0;
  ASSERT_EQ(attrib_PutDblAttrib(roads_, "DEPTH", 3.14159, point, 1, &error), 0);
  // DEPTH is right-justified in columns 11 to 18 after ten blanks for NAME. The row stops there,
  // since COUNT has not been written.
  EXPECT_EQ(Data(point, roads_), "              3.14");
  // With two decimals this needs 12 characters where the field has 8, and it also lies above the
  // upper bound of 100.
  EXPECT_EQ(attrib_PutDblAttrib(roads_, "DEPTH", 123456789.5, point, 1, &error), 1);
  ASSERT_EQ(attrib_PutStringAttrib(roads_, "name", "abc", point, 1, &error), 0);
  ASSERT_EQ(attrib_PutIntAttrib(roads_, "COUNT", 42, point, 1, &error), 0);
  // Strings are left-justified and numbers right-justified: "abc" with seven blanks, then 3.14 in
  // eight columns and 42 in four.
  EXPECT_EQ(Data(point, roads_), "abc           3.14  42");
  // Eleven characters do not fit the ten of NAME, nor five digits the four of COUNT.
  EXPECT_EQ(attrib_PutStringAttrib(roads_, "NAME", "elevenchars", point, 1, &error), 1);
  EXPECT_EQ(attrib_PutIntAttrib(roads_, "COUNT", 12345, point, 1, &error), 1);
  EXPECT_EQ(attrib_PutIntAttrib(roads_, "NOSUCH", 1, point, 1, &error), 1);
  // A refused write leaves the row as it was, and error stays 0: the refusal is told by the return
  // value alone.
  EXPECT_EQ(Data(point, roads_), "abc           3.14  42");
  EXPECT_EQ(error, 0);

  char text[32];
  ASSERT_EQ(attrib_GetStringAttrib(roads_, "NAME", text, sizeof text, point, 1), 0);
  EXPECT_STREQ(text, "abc");
  double depth = 0;
  // The type of the field decides what is written through the pointer, not the name of the call:
  // DEPTH has type 3 and needs a double, COUNT has type 2 and needs an int32_t.
  ASSERT_EQ(attrib_GetIntAttrib(roads_, "DEPTH", &depth, point, 1), 0);
  // The value comes back from the stored text, so the digits rounded away from 3.14159 are gone.
  EXPECT_DOUBLE_EQ(depth, 3.14);
  int32_t count = 0;
  ASSERT_EQ(attrib_GetIntAttrib(roads_, "COUNT", &count, point, 1), 0);
  EXPECT_EQ(count, 42);
  EXPECT_EQ(attrib_GetIntAttrib(attrib_FindDefIndex("POLE"), "HEIGHT", &depth, point, 1), 1);
  EXPECT_EQ(attrib_RecHasAttribute(roads_, point), 1);
  EXPECT_EQ(attrib_RecHasAttribute(attrib_FindDefIndex("POLE"), point), 0);
}

TEST_F(Attributes, ChainsHoldOneRecordPerDefinitionAndAreCutWhereBroken) {
  int32_t owner = rectest::AddOfType(BL, 8, 2);
  int pole = attrib_FindDefIndex("POLE");
  int32_t error = 0;
  ASSERT_EQ(attrib_PutDblAttrib(pole, "HEIGHT", 7.26, owner, 1, &error), 0);
  ASSERT_EQ(attrib_PutStringAttrib(roads_, "NAME", "first", owner, 1, &error), 0);
  ASSERT_EQ(attrib_PutStringAttrib(roads_, "NAME", "again", owner, 2, &error), 0);
  EXPECT_EQ(Data(owner, pole), "   7.3");
  // The first row is filled out to 22 characters because another follows; the last row ends with
  // its text.
  EXPECT_EQ(Data(owner, roads_), Row("first") + "    " + "again");
  int32_t first = dntype_GetAttrLink(rec_GetBody(owner));
  ASSERT_GT(first, 0);
  EXPECT_EQ(rec_GetFlags(first) & flag::kOn, 0); // attribute records are off
  EXPECT_EQ(rec_GetBody(first)->h.layer, 0);
  // The row count can be asked through the owner or through the attribute record itself.
  EXPECT_EQ(attrib_RowCount(owner, roads_), 2);
  EXPECT_EQ(attrib_RowCount(attrib_FindRecord(roads_, owner), roads_), 2);

  // The copy carries the data of each attribute.
  int32_t copy = rec_CopyWithin(owner, &error);
  ASSERT_GT(copy, 0);
  EXPECT_EQ(Data(copy, pole), "   7.3");
  // Different record numbers show that the copy has its own attribute records and does not share
  // the owner's.
  EXPECT_NE(attrib_FindRecord(pole, copy), attrib_FindRecord(pole, owner));

  // A link to a record that is no attribute record is cut.
  int32_t stray = rectest::AddOfType(BL, 8, 2);
  dntype_SetAttrLink(rec_GetBody(first), stray);
  // The lookup itself makes the repair: it follows the link to the stray record, finds nothing for
  // ROADS and sets the link to 0, which the next line confirms.
  EXPECT_EQ(attrib_RecHasAttribute(roads_, owner), 0);
  EXPECT_EQ(dntype_GetAttrLink(rec_GetBody(first)), 0);

  attrib_DeleteChain(copy);
  EXPECT_EQ(dntype_GetAttrLink(rec_GetBody(copy)), 0);
  EXPECT_EQ(attrib_FindRecord(pole, copy), 0);
}

TEST_F(Attributes, WalkingAChainEndsEvenWhenItLoops) {
  int32_t owner = rectest::AddOfType(BL, 8, 2);
  int32_t error = 0;
  ASSERT_EQ(attrib_PutDblAttrib(attrib_FindDefIndex("POLE"), "HEIGHT", 1.0, owner, 1, &error), 0);
  ASSERT_EQ(attrib_PutStringAttrib(roads_, "NAME", "a", owner, 1, &error), 0);
  EXPECT_EQ(attrib_WalkChain(owner), 0);
  // The last attribute record links back to the first: the walk stops after 20 links.
  const int32_t first = dntype_GetAttrLink(rec_GetBody(owner));
  const int32_t second = dntype_GetAttrLink(rec_GetBody(first));
  // Two linked records are needed for the loop made below.
  ASSERT_GT(second, 0);
  dntype_SetAttrLink(rec_GetBody(second), first);
  // The result is the same 0 as for an intact chain; what counts here is that the call returns.
  EXPECT_EQ(attrib_WalkChain(owner), 0);
  EXPECT_EQ(attrib_WalkChain(rectest::AddOfType(BL, 8, 2)), 0); // no chain
}

TEST_F(Attributes, TableRowsGrowAndShiftWithTheOwnersElements) {
  int32_t set = rectest::AddLine(SET, {1, 2, 3});
  int32_t error = 0;
  // Row 5 of a set of 3 elements: five rows.
  ASSERT_EQ(attrib_PutStringAttrib(roads_, "NAME", "five", set, 5, &error), 0);
  // Four full rows of 22 and then the four letters of "five" make 92 characters.
  EXPECT_EQ(Data(set, roads_).size(), 4u * 22 + 4);
  EXPECT_EQ(attrib_RowCount(attrib_FindRecord(roads_, set), roads_), 5);

  int32_t other = rectest::AddLine(SET, {1, 2, 3});
  std::string rows;
  for (const char *name : {"r1", "r2", "r3"}) {
    // The row number follows from the text gathered so far: lengths 0, 22 and 44 give rows 1, 2
    // and 3.
    ASSERT_EQ(attrib_PutStringAttrib(roads_, "NAME", name, other, static_cast<int>(rows.size() / 22) + 1, &error), 0);
    rows += Row(name) + "    ";
  }
  std::string blank(22, ' ');
  // The second argument is 1 to insert and 0 to delete, followed by the first row and the number
  // of rows. Here two blank rows go in before row 2.
  ASSERT_EQ(attrib_ShiftTableRows(other, 1, 2, 2, &error), 0);
  std::string r1 = Row("r1") + "    ", r2 = Row("r2") + "    ", r3 = "r3";
  EXPECT_EQ(Data(other, roads_), r1 + blank + blank + r2 + r3);
  // Deletes rows 2 and 3, the blank ones just inserted, which restores the earlier text.
  ASSERT_EQ(attrib_ShiftTableRows(other, 0, 2, 2, &error), 0);
  EXPECT_EQ(Data(other, roads_), r1 + r2 + r3);
  // Past the data nothing changes; deleting every row keeps the data.
  ASSERT_EQ(attrib_ShiftTableRows(other, 1, 9, 1, &error), 0);
  EXPECT_EQ(Data(other, roads_), r1 + r2 + r3);
  ASSERT_EQ(attrib_ShiftTableRows(other, 0, 1, 3, &error), 0);
  EXPECT_EQ(Data(other, roads_), r1 + r2 + r3);
}

// Writing one field keeps the rows the attribute holds beyond the owner's elements, for a
// table and for a plain definition alike.
TEST_F(Attributes, WritingOneFieldKeepsTheRowsBeyondIt) {
  int32_t error = 0;
  int32_t set = rectest::AddLine(SET, {1, 2, 3});
  ASSERT_EQ(attrib_PutStringAttrib(roads_, "NAME", "five", set, 5, &error), 0);
  ASSERT_EQ(attrib_PutStringAttrib(roads_, "NAME", "one", set, 1, &error), 0);
  std::string blank(22, ' ');
  // Row 5 lies beyond the three elements of the set, yet it survives the write to row 1.
  EXPECT_EQ(Data(set, roads_), Row("one") + "    " + blank + blank + blank + "five");
  char text[32] = {};
  EXPECT_EQ(attrib_GetStringAttrib(roads_, "NAME", text, sizeof text, set, 5), 0);
  EXPECT_STREQ(text, "five");

  const int pole = attrib_FindDefIndex("POLE");
  int32_t point = rectest::AddPoint(9, 0, 0, 0);
  const char twoRows[] = "   1.0   2.0";
  // POLE has rows of 6 characters, so these 12 make two rows on a point.
  ASSERT_EQ(attrib_PutBuffer(pole, twoRows, 12, point, &error), 0);
  ASSERT_EQ(attrib_PutDblAttrib(pole, "HEIGHT", 3.0, point, 1, &error), 0);
  EXPECT_EQ(Data(point, pole), "   3.0   2.0");
}

TEST_F(Attributes, RowBuffersAndRawBuffers) {
  int32_t set = rectest::AddLine(SET, {1, 2});
  AttribRowBuffer buffer;
  ASSERT_EQ(attrib_BeginBuffer(roads_, buffer, set, 0), 0);
  EXPECT_EQ(buffer.rows, 2);
  // One blank row for each of the two elements, 22 characters each.
  EXPECT_EQ(buffer.text, std::string(44, ' '));
  EXPECT_EQ(attrib_PutIntBuffer(buffer, "COUNT", 7, set, 2), 0);
  // Row 0 lands in the first row, as the stored text below shows.
  EXPECT_EQ(attrib_PutStringBuffer(buffer, "NAME", "n", set, 0), 0);
  EXPECT_EQ(attrib_PutDblBuffer(buffer, "DEPTH", 1.0, 0, 1), 1); // no such owner
  int32_t error = 0;
  // The puts above work on the buffer; this call stores its rows on the set.
  ASSERT_EQ(attrib_EndBuffer(buffer, set, &error), 0);
  EXPECT_EQ(Data(set, roads_), Row("n") + "    " + std::string(18, ' ') + "   7");
  char out[64] = {};
  ASSERT_EQ(attrib_GetBuffer(roads_, out, set, 1), 0);
  // Only the 22 characters of row 1 are copied out.
  EXPECT_EQ(std::string(out), Row("n") + "    ");
  EXPECT_EQ(attrib_GetBuffer(attrib_FindDefIndex("POLE"), out, set, 1), 1);
  int32_t number = 0;
  ASSERT_EQ(attrib_NewAttrRec(&number, &error), 0);
  EXPECT_EQ(rec_GetBody(number)->Type(), ATTRIBUTE);
  // Only two definitions are loaded, so index 7 is refused.
  EXPECT_EQ(attrib_PutBuffer(7, "x", 1, set, &error), 1);
}

TEST_F(Attributes, DefinitionsBelongToTheirProject) {
  EXPECT_EQ(attrib_DefCount(), 2);
  {
    // Makes another project current for this block; it starts without definitions.
    CurrentProject second;
    EXPECT_EQ(attrib_DefCount(), 0);
  }
  // The first project has to be made current again, since both the count and dn_db_FreeProject act
  // on the current one.
  slot_SetCurrent(project_->slot());
  EXPECT_EQ(attrib_DefCount(), 2);
  dn_db_FreeProject();
  EXPECT_EQ(attrib_DefCount(), 0);
}

} // namespace
