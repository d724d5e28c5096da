// Point labels: the settings of each project, stamping, toggling, the symbol map and the
// peaks-and-pits labelling.
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/runtime/path.h"
#include "core/records/points.h"
#include "core/records/ptlabel.h"
#include "core/records/rec.h"
#include "core/runtime/settings.h"
#include "core/tests/rec_test_util.h"
#include "testing/engine_fixture.h"

using namespace corvex;
using corvex::testing::CurrentProject;
using corvex::testing::TempDir;

namespace {

// These tests label points in a freshly made current project and read the result back from the
// point bodies. Settings come from ptlabel_Settings or from a symbol.map file in the support
// directory, which the fixture points at a temporary directory. A label call turns them into a
// pair of words on the body, packed bits and then a float size, while the symbol number goes into
// h.linetype. Most tests therefore set up the settings or map first, add selected points, make the
// label call and then compare those fields.
class PointLabels : public ::testing::Test {
protected:
  void SetUp() override {
    engine_EnterCriticalSection();
    project_ = std::make_unique<CurrentProject>();
    ASSERT_GE(project_->slot(), 0);
    // Must be read before the redirect below, or TearDown would restore the temporary path.
    saved_ = path_GetSupportDir();
    path_SetSupportDir(dir_.path().c_str());
  }
  void TearDown() override {
    path_SetSupportDir(saved_.c_str());
    // Released here by hand because members are destroyed after TearDown, when the critical
    // section has already been left.
    project_.reset();
    engine_LeaveCriticalSection();
  }
  // Looks the body up afresh on each call, since adding a part such as the label pair can replace
  // the body and leave an older pointer dangling.
  PointBody *Point(int32_t r) { return static_cast<PointBody *>(rec_GetBody(r)); }
  int32_t Selected(int32_t number, double z, int layer = 1, const char *description = "") {
    int32_t r = rectest::AddPoint(number, number * 10.0, 0, z);
    rec_GetBody(r)->h.layer = static_cast<int16_t>(layer);
    if (*description)
      dntype_PutRecName(r, kNameMax, description);
    rec_SetFlags(r, static_cast<RecordFlagWord>(rec_GetFlags(r) | flag::kSelect1));
    return r;
  }
  void Link(int32_t number, std::initializer_list<int32_t> neighbours) {
    int32_t error = 0;
    dntype_PtSetLinkCount(number, static_cast<int>(neighbours.size()), &error);
    PointBody *p = Point(rec_PointEntry(number) ? *rec_PointEntry(number) : 0);
    p->h.count = static_cast<uint16_t>(neighbours.size());
    int i = 1;
    for (int32_t n : neighbours)
      dntype_PtSetLink(p, i++, n);
  }
  // The second label word holds the bits of a float, so they are copied, not converted. A point
  // with no label pair gives -999, which makes a size check fail instead of reading through null.
  float Size(int32_t r) {
    float f = 0;
    if (!Point(r)->LabelPair())
      return -999;
    std::memcpy(&f, &Point(r)->LabelPair()[1], sizeof f);
    return f;
  }
  TempDir dir_;
  std::string saved_;
  std::unique_ptr<CurrentProject> project_;
};

TEST_F(PointLabels, StampingPacksTheSettingsIntoTheLabelWord) {
  PointLabelSettings *s = ptlabel_Settings();
  ASSERT_NE(s, nullptr);
  EXPECT_FLOAT_EQ(s->symbolSize[0], 0.088f);
  EXPECT_EQ(s->defaultSymbol, 1);
  s->angleHigh = 0x13; // masked to 4 bits
  s->angleLow = 5;
  s->secondAngle = 2;
  s->offsetSteps = 4;
  s->direction = 7;
  s->flag21 = 1;
  s->flag22 = 0;
  s->value = 200;
  s->defaultSymbol = 9;
  s->symbolSize[settings_CurrentIndex()] = 0.5f;
  int32_t r = Selected(1, 5);
  int32_t error = 0;
  dntype_ApplyPtLabelSettings(r, &error);
  ASSERT_EQ(error, 0);
  ASSERT_NE(Point(r)->LabelPair(), nullptr);
  // From bit 0 up: 0x13 masked to 3, then 5, 2, 4 and 7 at bits 4, 8, 12 and 16. Bit 20 is set
  // though no setting above asks for it, bit 21 is flag21, and flag22 is 0 so bit 22 stays clear.
  // 200 starts at bit 23 and fits below bit 31, the one the toggle changes.
  uint32_t expected = 3u | 5u << 4 | 2u << 8 | 4u << 12 | 7u << 16 | 1u << 20 | 1u << 21 |
                      200u << 23 | 1u << 31;
  EXPECT_EQ(Point(r)->LabelPair()[0], expected);
  EXPECT_EQ(Point(r)->h.linetype, 9);
  EXPECT_FLOAT_EQ(Size(r), 0.5f);
  EXPECT_DOUBLE_EQ(Point(r)->x, 10); // the fixed fields survive the new part

  // Toggling off clears bit 31 only.
  dntype_PtLabelToggle(0);
  EXPECT_EQ(Point(r)->LabelPair()[0], expected & ~(1u << 31));
  EXPECT_EQ(Point(r)->h.linetype, 9);
  dntype_PtLabelToggle(1);
  EXPECT_EQ(Point(r)->LabelPair()[0], expected);
  // Clearing zeroes the word and the symbol but keeps the pair itself, so it can still be read
  // below.
  dntype_PtClearLabel(r);
  EXPECT_EQ(Point(r)->LabelPair()[0], 0u);
  EXPECT_EQ(Point(r)->h.linetype, 0);
}

TEST_F(PointLabels, EachProjectKeepsItsOwnSettings) {
  ptlabel_Settings()->symbolSize[0] = 0.25f;
  ptlabel_Settings()->highLowOnly = 1;
  {
    CurrentProject second; // a new project in another slot starts from the defaults
    EXPECT_FLOAT_EQ(ptlabel_Settings()->symbolSize[0], 0.088f);
    EXPECT_EQ(ptlabel_Settings()->highLowOnly, 0);
  }
  // Settings are looked up through the current slot, so the first project is made current again
  // before its values are read.
  slot_SetCurrent(project_->slot());
  EXPECT_FLOAT_EQ(ptlabel_Settings()->symbolSize[0], 0.25f);
  EXPECT_EQ(ptlabel_Settings()->highLowOnly, 1);
}

TEST_F(PointLabels, SymbolMapLinesBecomeEntries) {
  std::string text = "tree*, 5, 0.5\n"
                     "LONGPATTERNXYZ , 7 , 1.0\r\n"
                     "POLE?, 3, 0.25, neg\n"
                     "no fields here\n"
                     "LONG, 2, 1";
  // The 300 blanks put TAILX at character 311 of the LONG line. If the reader took the rest of an
  // overlong line as a new one, TAILX would become a sixth entry.
  text.append(300, ' ');
  text += "TAILX, 8, 2\n"
          "BUSH, 4, 0.75\n";
  dir_.Write("symbol.map", text);
  std::vector<SymbolMapEntry> map;
  dntype_ReadSymbolMap(map);
  ASSERT_EQ(map.size(), 5u);
  EXPECT_STREQ(map[0].pattern, "TREE*");
  EXPECT_STREQ(map[1].pattern, "LONGPATT");
  EXPECT_EQ(map[1].symbol, 7);
  EXPECT_FLOAT_EQ(map[2].size, -0.25f); // a fourth field negates the size
  EXPECT_STREQ(map[3].pattern, "LONG"); // the rest of the long line is skipped
  EXPECT_STREQ(map[4].pattern, "BUSH");

  int32_t oak = Selected(1, 5, 1, "tree oak");
  int32_t other = Selected(2, 5, 1, "fence");
  int32_t error = 0;
  dntype_PointAssignSymbol(oak, map.data(), static_cast<int>(map.size()), &error);
  dntype_PointAssignSymbol(other, map.data(), static_cast<int>(map.size()), &error);
  EXPECT_EQ(Point(oak)->h.linetype, 5);
  EXPECT_FLOAT_EQ(Size(oak), 0.5f);
  // Without a matching entry this call adds no label, whereas dntype_PtLabel falls back to the
  // default symbol.
  EXPECT_EQ(Point(other)->LabelPair(), nullptr);
}

TEST_F(PointLabels, SymbolMapKeepsTenThousandEntries) {
  std::string text;
  for (int i = 0; i < 12000; ++i) {
    text += 'P';
    text += std::to_string(i);
    text += ", 1, 1\n";
  }
  dir_.Write("symbol.map", text);
  std::vector<SymbolMapEntry> map;
  dntype_ReadSymbolMap(map);
  EXPECT_EQ(map.size(), 10000u);
  std::filesystem::remove(dir_ / "symbol.map");
  // The vector still holds 10000 entries here, so a missing file has to empty it, not just add
  // nothing.
  dntype_ReadSymbolMap(map);
  EXPECT_TRUE(map.empty());
}

TEST_F(PointLabels, LabellingSelectedPointsUsesTheMapAndSkipsLayerZero) {
  dir_.Write("symbol.map", "MH*, 12, 0.3\n");
  int32_t manhole = Selected(1, 5, 2, "mh 4");
  int32_t plain = Selected(2, 5, 2, "kerb");
  // The description matches MH*, so only the layer can keep this point from being labelled.
  int32_t onZero = Selected(3, 5, 0, "mh 5");
  int32_t notSelected = rectest::AddPoint(4, 0, 0, 0);
  int32_t error = 0;
  dntype_PtLabel(&error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(Point(manhole)->h.linetype, 12);
  EXPECT_FLOAT_EQ(Size(manhole), 0.3f);
  EXPECT_EQ(Point(plain)->h.linetype, 1); // the default symbol
  EXPECT_NE(Point(plain)->LabelPair()[0] & (1u << 20), 0u);
  EXPECT_EQ(Point(onZero)->LabelPair(), nullptr);
  EXPECT_EQ(Point(notSelected)->LabelPair(), nullptr);
}

TEST_F(PointLabels, HighAndLowOnlyLabelsPeaksAndPits) {
  // The layer is triangulated first: a triangle 1, 2, 3 round the point 4.
  ptlabel_Settings()->highLowOnly = 1;
  int32_t pit = Selected(1, 10.0);
  int32_t middle = Selected(2, 11.0);
  Selected(3, 12.0);
  int32_t peak = Selected(4, 12.5);
  // This point will lie inside the triangle, next to the pit. If its height counted, it would be
  // far below 10.0 and the pit would no longer be the lowest.
  int32_t unsetOwn = Selected(5, -9.99e29);
  int32_t alone = Selected(6, 1.0, 2); // a layer of one point: no links, not tested
  // Selected puts every point on the line y = 0, which gives no triangles, so the points are moved
  // before dntype_PtLabel triangulates them.
  auto place = [this](int32_t r, double x, double y) {
    Point(r)->x = x;
    Point(r)->y = y;
  };
  place(pit, 0, 0);
  place(middle, 100, 0);
  // The 3 is a record index, not a point number; it relies on the third point added to the new
  // project being record 3.
  place(3, 50, 80);
  place(peak, 50, 30);
  place(unsetOwn, 30, 10);
  int32_t error = 0;
  dntype_PtLabel(&error);
  EXPECT_EQ(error, 0);
  // At 11.0 it has the pit at 10.0 below it and higher points around it, so it is neither peak nor
  // pit.
  EXPECT_EQ(Point(middle)->LabelPair(), nullptr);
  EXPECT_NE(Point(peak)->LabelPair(), nullptr);
  EXPECT_NE(Point(pit)->LabelPair(), nullptr);
  EXPECT_EQ(Point(unsetOwn)->LabelPair(), nullptr);
  EXPECT_NE(Point(alone)->LabelPair(), nullptr);
}

} // namespace
