// Exports of texts, dynaviews, named keyed items, attributes and point labels.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/runtime/path.h"
#include "core/records/ptlabel.h"
#include "core/records/rec.h"
#include "core/tests/rec_test_util.h"
#include "corvex.h"
#include "testing/engine_fixture.h"

using namespace corvex;
using corvex::testing::CurrentProject;
using corvex::testing::TempDir;

namespace {

// Calls the exported DN_ functions and checks their status codes, their output arguments and the
// records they leave behind. A test first makes a record, then hands its number to further
// exports; some details are read straight from the body through rec_GetBody. Status 0 means
// success, while a refusal is -1 in most tests and 1 for the attribute calls.
class RecordExports : public rectest::ProjectTest {
protected:
};

TEST_F(RecordExports, TextsAreMadeInDegreesAndReadBack) {
  int32_t record = -1;
  EXPECT_EQ(DN_NewTextRec(0, 0, 0, 1, 0, 1, 0, 0, 1, -1, 0, 0, 0, 0, 0, 0, "", &record), -1);
  EXPECT_EQ(record, 0);
  // The angle goes in as pi/2 radians and is stored as 90 degrees.
  ASSERT_EQ(DN_NewTextRec(1, 2, 3, 1, 1.5707963267948966, 1, -5, 2, 1, 7, 0, 0, 1, 2, 0, 0,
                          "deg\\126", &record), 0);
  auto *t = static_cast<TextBody *>(rec_GetBody(record));
  EXPECT_FLOAT_EQ(t->angle, 90);
  EXPECT_EQ(t->h.colour, 7);
  // The slant sits in bits 8 to 15 of the word as a signed byte: -5 is stored as 251, and the cast
  // turns it back.
  EXPECT_EQ(static_cast<int8_t>((t->word >> 8) & 0xff), -5);
  char text[8];
  // Decimal code 126 is '~', so the name is four characters long and needs five bytes with its
  // terminator; a size of 4 is refused.
  EXPECT_EQ(DN_GetNameText(record, 4, text), -1); // the string does not fit
  ASSERT_EQ(DN_GetNameText(record, sizeof text, text), 0);
  EXPECT_STREQ(text, "deg~");
  ASSERT_EQ(DN_SetNameText(record, 0, "new"), 0);
  ASSERT_EQ(DN_GetNameText(record, sizeof text, text), 0);
  EXPECT_STREQ(text, "new");
}

TEST_F(RecordExports, DynaviewOnFlagAndRotation) {
  int32_t owner = rectest::AddOfType(BL, 8, 2);
  int32_t record = 0;
  ASSERT_EQ(DN_NewDynaview(0, owner, 0, -1, 10, 20, 1, 2, 0.5, &record), 0);
  ASSERT_EQ(DN_ModifyDynaview(record, owner, 10, 20, 1, 2, 0.25, 0), 0);
  int32_t target = 0, on = -1;
  double x, y, size, scale, rotation;
  ASSERT_EQ(DN_GetDynaview(record, &target, &x, &y, &size, &scale, &rotation, &on), 0);
  EXPECT_EQ(on, 0);
  EXPECT_EQ(target, owner);
  EXPECT_NEAR(rotation, 0.25, 1e-12);
  ASSERT_EQ(DN_ModifyDynaview(record, owner, 10, 20, 1, 2, 0.25, 1), 0);
  DN_GetDynaview(record, &target, &x, &y, &size, &scale, &rotation, &on);
  EXPECT_EQ(on, 1);
  // The owner is a breakline, so it is refused as the dynaview to change.
  EXPECT_EQ(DN_ModifyDynaview(owner, owner, 0, 0, 1, 1, 0, 1), -1);
}

TEST_F(RecordExports, NamedItemsTakeTheirKeyAsText) {
  int32_t set = rectest::AddOfType(SET);
  int32_t index = -1;
  ASSERT_EQ(DN_NKA_DefineIndex("Info", &index), 0);
  EXPECT_EQ(DN_NKA_PutItemInt(set, index, "12", 3, 99), 0);
  EXPECT_EQ(DN_NKA_PutItemInt(set, index, "12", 7, 99), -1); // codes 6 to 11 are refused
  EXPECT_EQ(DN_NKA_PutItemDbl(set, index, "12", 12, 1.0), -1); // the key holds an integer
  EXPECT_EQ(DN_NKA_PutItemInt(set, index, "4096", 3, 1), -1);
  EXPECT_EQ(DN_NKA_PutItemInt(set, index, "x", 3, 1), -1);
  int32_t value = 0, type = -1;
  ASSERT_EQ(DN_NKA_GetItemInt(set, index, "12", &value), 0);
  EXPECT_EQ(value, 99);
  // Nothing was stored under 13, yet asking for its type succeeds and gives 0, whereas reading the
  // value of a missing item fails, as the last check shows.
  ASSERT_EQ(DN_NKA_GetItemType(set, index, "13", &type), 0);
  EXPECT_EQ(type, 0);
  ASSERT_EQ(DN_NKA_PutItemString(set, index, "1", 2, 0, "first"), 0);
  ASSERT_EQ(DN_NKA_PutItemString(set, index, "1", 2, 0, "replaced value"), 0);
  char text[32];
  ASSERT_EQ(DN_NKA_GetItemString(set, index, "1", sizeof text, text), 0);
  EXPECT_STREQ(text, "replaced value");
  EXPECT_EQ(DN_NKA_DeleteItem(set, index, "12"), 0);
  EXPECT_EQ(DN_NKA_GetItemInt(set, index, "12", &value), -1);
}

TEST_F(RecordExports, AttributeNumbersReadInTheExportsOwnType) {
  TempDir dir;
  std::string saved = path_GetSupportDir();
  path_SetSupportDir(dir.path().c_str());
  // Fields need not be listed in column order: COUNT is 4 wide at 1, NOTE is 6 wide at 5 and DEPTH
  // starts at 11.
  dir.Write("pipes.def", "PIPES\nX\nDEPTH 3 8 2 11 0 100\nCOUNT 2 4 0 1\nNOTE 1 6 0 5\n");
  ASSERT_EQ(DN_LoadAttribDefFile("pipes.def"), 0);
  // This name points one level above the support directory; the count of 1 below shows that the
  // call added no definition.
  EXPECT_EQ(DN_LoadAttribDefFile("../pipes.def"), 1);
  path_SetSupportDir(saved.c_str());
  int32_t def = -1, count = 0;
  ASSERT_EQ(DN_GetAttribDefIndex("pipes", &def), 0);
  ASSERT_EQ(DN_GetNumAttribDefs(&count), 0);
  EXPECT_EQ(count, 1);
  int32_t point = rectest::AddPoint(1, 0, 0, 0);
  ASSERT_EQ(DN_PutDblAttrib(def, "DEPTH", point, 1, 12.346), 0);
  ASSERT_EQ(DN_PutIntAttrib(def, "COUNT", point, 1, 3), 0);
  ASSERT_EQ(DN_PutStringAttrib(def, "NOTE", point, 1, 0, "ok"), 0);
  int32_t asInt = 0;
  double asDouble = 0;
  ASSERT_EQ(DN_GetIntAttrib(def, "DEPTH", point, 1, &asInt), 0);
  EXPECT_EQ(asInt, 12);
  ASSERT_EQ(DN_GetDblAttrib(def, "DEPTH", point, 1, &asDouble), 0);
  // DEPTH keeps two decimals, so 12.346 reads back as 12.35, and as an integer it loses its
  // fraction.
  EXPECT_DOUBLE_EQ(asDouble, 12.35);
  ASSERT_EQ(DN_GetDblAttrib(def, "COUNT", point, 1, &asDouble), 0);
  EXPECT_DOUBLE_EQ(asDouble, 3);
  char note[16];
  ASSERT_EQ(DN_GetStringAttrib(def, "NOTE", point, 1, 0, note), 0);
  EXPECT_STREQ(note, "ok");
  EXPECT_EQ(DN_GetIntAttrib(def, "NOTE", point, 1, &asInt), 1);
  char name[16] = {};
  int32_t type, width, decimals, start;
  double lo, hi;
  // Field numbers start at 1 and follow the order of the file, so 1 is DEPTH although its column
  // comes last.
  ASSERT_EQ(DN_GetAttribFieldInfo(def, 1, name, &type, &width, &decimals, &start, &lo, &hi), 0);
  EXPECT_STREQ(name, "DEPTH");
  EXPECT_EQ(start, 11);
}

TEST_F(RecordExports, PointLabelExports) {
  int32_t r = rectest::AddPoint(5, 0, 0, 0);
  EXPECT_EQ(DN_PtLabel(6), -1);
  ASSERT_EQ(DN_PtLabel(5), 0);
  auto *p = static_cast<PointBody *>(rec_GetBody(r));
  ASSERT_NE(p->LabelPair(), nullptr);
  // The top bit of the first label word is set while the label is on; the toggle below clears it
  // for the selected point.
  EXPECT_NE(p->LabelPair()[0] >> 31, 0u);
  rec_SetFlags(r, static_cast<RecordFlagWord>(rec_GetFlags(r) | flag::kSelect1));
  ASSERT_EQ(DN_PtLabelToggle(0), 0);
  EXPECT_EQ(static_cast<PointBody *>(rec_GetBody(r))->LabelPair()[0] >> 31, 0u);
}

} // namespace
