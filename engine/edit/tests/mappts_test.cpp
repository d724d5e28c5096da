// Point-code mapping: linework from the selected points' codes, the code table file and the
// curves fitted at curve codes.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/records/layer.h"
#include "core/records/ltype.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/sets.h"
#include "corvex.h"
#include "edit/mappts.h"
#include "edit/tests/edit_project.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using namespace corvex;
using namespace editrecs;
using corvex::testing::FakeHost;
using corvex::testing::TempDir;

namespace {

// A selected point with a description.
int32_t Coded(int32_t number, double x, double y, const char *code) {
  // The number is passed by the address of this function's own copy, so whatever the call writes
  // back leaves the caller's counter alone. A zero record fails the expectation and names the
  // code, but the test goes on.
  int32_t error = 0;
  int32_t r = dntype_PtPut(0, 0, 0, &number, x, y, 0, code, &error);
  EXPECT_NE(r, 0) << code;
  Select(r);
  return r;
}

std::string NameOf(int32_t r) {
  // The array is one byte longer than kNameMax and starts zeroed, which leaves room for the
  // terminator after a name of full length.
  char name[kNameMax + 1] = {};
  rec_GetName(rec_GetBody(r), name);
  return name;
}

// Every live set as "NAME:elements", elements with radius points negative.
std::string Sets() {
  // The sets appear in the order LiveOfType returns them, so the expected strings fix that order
  // too. With no live set the result is the empty string.
  std::string out;
  for (int32_t r : LiveOfType(SET)) {
    auto *b = static_cast<SetBody *>(rec_GetBody(r));
    out += NameOf(r) + ":";
    for (int k = 0; k < b->h.count; ++k)
      out += (k ? "," : "") + std::to_string(dntype_SetElemValue(b->Elements()[k]));
    out += ";";
  }
  return out;
}

class Mappts : public ::testing::Test {
protected:
  // Members are built before this body runs, so project_ already exists when the host is reset,
  // and what the tests later count in the host starts from here.
  Mappts() {
    FakeHost::Get().Install();
    FakeHost::Get().Reset();
  }
  ~Mappts() override { FakeHost::Get().Reset(); }
  // The begin marker left empty, so that its fallback "BEG" is used.
  static void BeginMarkerBeg() {
    // A failing ASSERT leaves just this helper: the test is marked as failed, but its body
    // continues.
    ASSERT_EQ(DN_PutMapSettings("", "END", "*", "PT", "POC", "PC", nullptr), 0);
  }
  static int32_t Run(const char *table = nullptr, int32_t layer = 0) {
    // Starts at -1 so that a run that does not write the count can be told from one that reports
    // 0.
    int32_t count = -1;
    EXPECT_EQ(DN_Mappts(layer, 0, table, &count), 0);
    return count;
  }
  corvex::testing::CurrentProject project_;
  TempDir dir_;
};

struct LineCase {
  // The n-th code becomes point n at x = 10n, so the numbers in the expected string are positions
  // in this list, counted from 1.
  const char *what;
  std::vector<const char *> codes;
  const char *sets;
};

TEST(MapptsLinework, CodesInNumberOrderMakeNamedSets) {
  // The closing rule in numbers: HOUSE*END with three more HOUSE points gives 1,2,3,4 and then 1
  // again, while SHED*END with one more point stays at 1,2.
  const LineCase cases[] = {
      {"runs of one code", {"A", "A", "A", "B", "B"}, "A:1,2,3;B:4,5;"},
      {"lines of one point are dropped", {"A", "B", "A"}, ""},
      {"BEG starts the next code's line with both points", {"BEG", "FENCE", "FENCE"},
       "FENCE:1,2,3;"},
      {"begin and end keep the line open across other codes",
       {"FENCEBEG", "TREE", "FENCE", "TREE", "FENCEEND", "FENCE"}, "FENCE:1,3,5;"},
      {"END alone ends the previous code's line", {"KERB", "KERB", "END", "KERB"},
       "KERB:1,2,3;"},
      {"a first point holding END closes the figure", {"HOUSE*END", "HOUSE", "HOUSE", "HOUSE"},
       "HOUSE:1,2,3,4,1;"},
      {"the closing needs more than two points", {"SHED*END", "SHED"}, "SHED:1,2;"},
      {"ignored codes are passed over", {"WALL", "TREE", "WALL", "SHRUB7", "WALL"},
       "WALL:1,3,5;"},
      {"descriptions are upper-cased and trimmed", {" wall", "WALL  ", "Wall"}, "WALL:1,2,3;"},
      {"a begin marker reopens a line of that name", {"PADBEG", "PAD", "PADBEG", "PAD"},
       "PAD:1,2;PAD:3,4;"},
      {"the join marker continues two lines at one point", {"A", "A", "A*B", "B"},
       "A:1,2,3;B:3,4;"},
  };
  for (const LineCase &c : cases) {
    SCOPED_TRACE(c.what);
    // A new project per case lets the numbers start at 1 again and keeps the sets of earlier cases
    // out of Sets().
    corvex::testing::CurrentProject project;
    // Codes to ignore sit nine bytes apart, so the second starts at offset 9; the zero fill leaves
    // the other slots empty. The "?" stands for one character, which is how SHRUB7 is matched.
    char ignore[16 * 9] = {};
    std::strcpy(ignore, "TREE");
    std::strcpy(ignore + 9, "SHRUB?");
    ASSERT_EQ(DN_PutMapSettings("", "END", "*", "PT", "POC", "PC", ignore), 0);
    int32_t n = 1;
    for (const char *code : c.codes)
      Coded(n, n * 10.0, 0, code), ++n;
    int32_t count = -1;
    ASSERT_EQ(DN_Mappts(0, 0, nullptr, &count), 0);
    EXPECT_EQ(Sets(), c.sets);
  }
}

TEST_F(Mappts, OnlySelectedPointsTakePartAndTheNewSetsAreSelected) {
  Coded(1, 0, 0, "A");
  // Coded selects the point, and this call takes the selection back. Point 2 has the same code and
  // lies between the others, so the line has to run straight from 1 to 3.
  Select(Coded(2, 10, 0, "A"), false);
  Coded(3, 20, 0, "A");
  Run();
  EXPECT_EQ(Sets(), "A:1,3;");
  for (int32_t r : LiveOfType(SET))
    EXPECT_TRUE(Has(r, flag::kSelect1));
}

TEST_F(Mappts, TwoHundredLinesAtOnce) {
  BeginMarkerBeg();
  // The begin marker keeps lines open, so 201 lines are waiting for their second point when the
  // next loop starts. L201 gets both points as well, yet no set: 200 lines can be open together,
  // and the last one opened is left out.
  for (int k = 1; k <= 201; ++k)
    Coded(k, k, 0, ("L" + std::to_string(k) + "BEG").c_str());
  for (int k = 1; k <= 201; ++k)
    Coded(201 + k, k, 10, ("L" + std::to_string(k)).c_str());
  Run();
  std::vector<int32_t> sets = LiveOfType(SET);
  ASSERT_EQ(sets.size(), 200u);
  EXPECT_EQ(NameOf(sets.front()), "L1");
  EXPECT_EQ(NameOf(sets.back()), "L200");
}

TEST_F(Mappts, TheCodeTableGivesLayersLinetypesAndColours) {
  // The fields are code, linetype, layer and colour. The row without a comma and the row without a
  // code do not end the reading, since TR* after them still takes effect.
  const std::string table = dir_.Write("codes.txt",
                                       "fence, solid, fences, 3\n"
                                       "KERB,SOLID\n"
                                       "no comma here\n"
                                       ",SOLID,X,2\n"
                                       "TR*,BYLAYER,TREES,300\n");
  int32_t error = 0;
  const int defaultLayer = layer_Add("SURVEY", 6, 6, 0, 1, 0, 1, 0, &error);
  ASSERT_GT(defaultLayer, 0);
  Coded(1, 0, 0, "FENCE");
  Coded(2, 10, 0, "FENCE");
  Coded(3, 20, 0, "KERB");
  Coded(4, 30, 0, "KERB");
  Coded(5, 40, 0, "TRACK");
  Coded(6, 50, 0, "TRACK");
  Run(table.c_str(), defaultLayer);
  EXPECT_EQ(Sets(), "FENCE:1,2;KERB:3,4;TRACK:5,6;");
  const int fences = layer_Find("FENCES"), trees = layer_Find("TREES");
  ASSERT_GT(fences, 0);
  ASSERT_GT(trees, 0);
  int colour = 0, pointColour = 0, linetype = 0, selectable, lockState, on, linked, pen;
  layer_GetInfo(trees, nullptr, &colour, &pointColour, &linetype, &selectable, &lockState, &on,
                &linked, &pen);
  EXPECT_EQ(colour, 1); // a colour outside 1 to 255 makes the new layer colour 1
  std::vector<int32_t> sets = LiveOfType(SET);
  ASSERT_EQ(sets.size(), 3u);
  int layer = -1;
  // The vector has the order of the string checked above: index 0 is FENCE, 1 is KERB and 2 is
  // TRACK.
  rec_GetLayerColorAndLinetype(sets[0], &layer, &colour, &linetype);
  EXPECT_EQ(layer, fences);
  EXPECT_EQ(colour, 3);
  EXPECT_EQ(linetype, 0);
  // Without a layer field: the default layer and colour 1.
  rec_GetLayerColorAndLinetype(sets[1], &layer, &colour, &linetype);
  EXPECT_EQ(layer, defaultLayer);
  EXPECT_EQ(colour, 1);
  // A wildcard code; BYLAYER and an outside colour take the layer's values.
  rec_GetLayerColorAndLinetype(sets[2], &layer, &colour, &linetype);
  EXPECT_EQ(layer, trees);
  EXPECT_EQ(colour, 1);
  EXPECT_EQ(linetype, 0);
  // Four phases, each reported with the tag and code 0.
  int reports = 0;
  for (const auto &e : FakeHost::Get().errors)
    if (e.module == "mappts") {
      EXPECT_EQ(e.code, 0);
      ++reports;
    }
  EXPECT_EQ(reports, 4);
}

TEST_F(Mappts, ADuplicateCodeOrAnUnknownLinetypeStopsTheTable) {
  // The fourth row repeats FENCE. Rows before it stay in force, so KERBS exists, while neither the
  // layer of the repeated row nor that of the row after it is created.
  const std::string duplicate =
      dir_.Write("dup.txt", "FENCE,SOLID,FENCES\nKERB,SOLID,KERBS\n\nFENCE,SOLID,OTHER\nWALL,SOLID,WALLS\n");
  Coded(1, 0, 0, "WALL");
  Coded(2, 10, 0, "WALL");
  Run(duplicate.c_str());
  EXPECT_GE(layer_Find("KERBS"), 0);
  EXPECT_LT(layer_Find("OTHER"), 0);
  EXPECT_LT(layer_Find("WALLS"), 0);
  auto &host = FakeHost::Get();
  ASSERT_FALSE(host.errors.empty());
  EXPECT_EQ(host.errors.front().code, -158);
  EXPECT_EQ(host.errors.front().module, "mappts");
  ASSERT_EQ(host.intMessages.size(), 1u);
  // The second number is the row of the duplicate in the file, with the blank third row counted.
  EXPECT_EQ(host.intMessages[0], std::make_pair(158, 4));
  // The linework still runs.
  EXPECT_EQ(Sets(), "WALL:1,2;");

  // Clears the reports of the first table, so that front() below belongs to the second.
  host.Reset();
  const std::string unknown = dir_.Write("lt.txt", "FENCE,DASHDOTX,FENCES\n");
  Run(unknown.c_str());
  ASSERT_FALSE(host.errors.empty());
  // The sign differs between the two cases: an unknown linetype is reported as 143, a duplicate
  // code as -158.
  EXPECT_EQ(host.errors.front().code, 143);
}

// The distance is taken in plan and z is left out, because a radius point carries kNullCoord as
// its elevation.
double Distance(int32_t a, double x, double y) {
  double px = 0, py = 0, pz = 0;
  dntype_PtGetXyz(a, &px, &py, &pz);
  return std::hypot(px - x, py - y);
}

// Curves at the codes: a point on curve gets two arcs about the circle through its
// neighbours; a point of curvature or of tangency one arc tangent to the line beside it.
TEST_F(Mappts, RadiusPointsAtCurveCodes) {
  // On the circle of radius 10 about (0, 0).
  Coded(1, -10, 0, "EDGE");
  // The three points lie 10 from the origin, so both arcs share one centre and a single radius
  // point serves on either side of point 2.
  Coded(2, 0, 10, "POC");
  Coded(3, 10, 0, "EDGE");
  // A line east to (100, 0), then an arc to (110, 10): centre (100, 10).
  Coded(11, 90, 0, "ROAD");
  // The centre lies straight above the tangent point, at (100, h). Equal distances to points 12
  // and 13 give h² = 100 + (10 - h)², so h = 10.
  Coded(12, 100, 0, "PC");
  Coded(13, 110, 10, "ROAD");
  // An arc from (190, 10) to (200, 0), then a line east: centre (200, 10).
  Coded(21, 190, 10, "LANE");
  Coded(22, 200, 0, "PT");
  Coded(23, 210, 0, "LANE");
  EXPECT_EQ(Run(), 3);
  // Points coded PC, PT or POC join the line that is running instead of starting one of their own.
  EXPECT_EQ(Sets(), "EDGE:1,-6,2,-6,3;ROAD:11,12,-5,13;LANE:21,-4,22,23;");
  // Radius points take the free numbers, the last set first.
  EXPECT_NEAR(Distance(6, 0, 0), 0, 1e-9);
  EXPECT_NEAR(Distance(5, 100, 10), 0, 1e-9);
  EXPECT_NEAR(Distance(4, 200, 10), 0, 1e-9);
  double x = 0, y = 0, z = 0;
  char name[kNameMax + 1] = {};
  int found = 0;
  dntype_PtGet(6, &x, &y, &z, name, &found);
  EXPECT_STREQ(name, "RP");
  EXPECT_EQ(z, kNullCoord);
}

TEST_F(Mappts, TwoSetsOrFewerElementsAreNotFitted) {
  Coded(1, 0, 0, "EDGE");
  Coded(2, 10, 10, "POC");
  // The count is 0 although a set is made, so it does not count sets. The POC point has no
  // following neighbour, and a circle needs three points.
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Sets(), "EDGE:1,2;");
}

TEST_F(Mappts, LockedLayerIsRefusedAndAnAbortStopsAtABeginMarker) {
  int32_t error = 0;
  // The 2 stands in the place where layer_GetInfo returns lockState; the SURVEY layer above has 0
  // there.
  const int locked = layer_Add("LOCKED", 1, 1, 0, 1, 2, 1, 0, &error);
  // Seeded with 7 to show that a refused call leaves the caller's count as it was.
  int32_t count = 7;
  EXPECT_EQ(DN_Mappts(locked, 0, nullptr, &count), -1);
  EXPECT_EQ(count, 7);

  BeginMarkerBeg();
  Coded(1, 0, 0, "ABEG");
  Coded(2, 10, 0, "A");
  Coded(3, 20, 0, "BBEG");
  Coded(4, 30, 0, "B");
  // Set after the points are stored, so the abort meets the mapping run. Run still expects a
  // return of 0: the abort shows as a report with code 6 and as the absence of sets.
  FakeHost::Get().abortAnswer = 1;
  Run();
  EXPECT_EQ(Sets(), "");
  bool six = false;
  for (const auto &e : FakeHost::Get().errors)
    six = six || (e.module == "mappts" && e.code == 6);
  EXPECT_TRUE(six);
}

TEST_F(Mappts, SettingsArePreparedAtTheRun) {
  // Lower-case markers work as upper-case ones; an empty end marker falls back to "END".
  ASSERT_EQ(DN_PutMapSettings("start", "", "*", "pt", "poc", "pc", nullptr), 0);
  // WALL stays open across point 2, whose own line X has one point and is dropped. WALLEND at
  // point 4 then closes it through the fallback marker.
  Coded(1, 0, 0, "WALLSTART");
  Coded(2, 10, 0, "X");
  Coded(3, 20, 0, "WALL");
  Coded(4, 30, 0, "WALLEND");
  Run();
  EXPECT_EQ(Sets(), "WALL:1,3,4;");
}

} // namespace
