/*
 * Tests TklRead and TklWrite together on real files in temporary folders. Most reader tests build
 * a short set as text, read it back through ReadSetText and check the status, the model, the
 * counted decimals and the message boxes. Writer tests build a model with the Tkl_Insert functions
 * or read the full sample, write it, and compare both the text and the list of files in the
 * folder, so that a leftover temporary file would show. Because a read leaves elevationDecimals to
 * the caller, tests that write a model back set it first.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/messages.h"
#include "suite_testing/failing_alloc.h"
#include "suite_testing/write_failure.h"
#include "tessik.h"
#include "tkl_test_util.h"

namespace {

using tessik_test::Model;
using tessik_test::NewModel;
using tessik_test::ReadText;
using tessik_test::Set;
using tessik_test::TempDir;
using tessik_test::WriteText;

const std::string kFull = "tests/data/full.tkl";

using tessik_test::Decimals;
using tessik_test::SameDecimals;
using Read = tessik_test::ReadResult<Model>;

Read ReadFile(const std::string& path) { return tessik_test::ReadRecording<Model>(path, TklRead); }

// TklRead takes a path, so the text makes a detour through a file.
Read ReadSetText(const std::string& text) {
  const TempDir dir;
  WriteText(dir.File("set.tkl"), text);
  return ReadFile(dir.File("set.tkl"));
}

// Takes the model by mutable reference because writing trims its texts. The "<refused>" result
// cannot be mistaken for a set, so a refused write shows up in whatever comparison the caller
// makes.
std::string WriteSingle(TklModel& model, const TklDecimals& decimals) {
  const TempDir dir;
  if (TklWrite(dir.File("out.tkl").c_str(), &model, &decimals, 0) != 1) return "<refused>";
  return ReadText(dir.File("out.tkl"));
}

// Drops every carriage return, not just those in front of a line feed.
std::string WithLf(std::string text) {
  std::string out;
  for (const char c : text) {
    if (c != '\r') out += c;
  }
  return out;
}

TEST(TklFileSet, FullSetReadsItsValues) {
  const Read r = ReadFile(kFull);
  ASSERT_EQ(r.status, 0);
  ASSERT_TRUE(r.model);
  EXPECT_TRUE(r.boxes.empty());
  const TklModel& m = *r.model;
  EXPECT_STREQ(m.name, "ROAD 7");
  EXPECT_EQ(m.stationInterval, 20.0);
  ASSERT_EQ(m.pcodeCount, 2);
  EXPECT_STREQ(m.pcodes[0].pcode, "ASPH");
  ASSERT_EQ(m.pcodes[0].layerCount, 2);
  EXPECT_STREQ(m.pcodes[0].layers[0].information, "wearing course");
  EXPECT_EQ(m.pcodes[0].layers[1].thickness, 0.2);
  EXPECT_EQ(m.pcodes[1].station, 150.0);
  EXPECT_EQ(m.pcodes[1].layerCount, 0);
  ASSERT_EQ(m.horzCount, 3);
  EXPECT_EQ(m.horz[1].type, 2);
  // The meaning of value hangs on the type: a radius for type 2, the number of label 81 for type
  // 3.
  EXPECT_EQ(m.horz[1].value, 250.0);
  EXPECT_EQ(m.horz[2].type, 3);
  EXPECT_EQ(m.horz[2].easting, 1050.0);
  ASSERT_EQ(m.vertCount, 3);
  EXPECT_EQ(m.vert[0].type, 4);
  EXPECT_EQ(m.vert[1].type, 5);
  EXPECT_EQ(m.vert[1].slope, 0.01);
  EXPECT_EQ(m.vert[2].type, 6);
  EXPECT_EQ(m.vert[2].value, 0.000125);
  ASSERT_EQ(m.templateCount, 2);
  ASSERT_EQ(m.templates[0].pointCount, 2);
  EXPECT_STREQ(m.templates[0].points[0].pcode, "CL");
  EXPECT_EQ(m.templates[0].points[1].verticalOffset, -0.07);
  EXPECT_EQ(m.templates[0].points[1].radius, 15.0);
  EXPECT_STREQ(m.templates[1].name, "EMPTY");
  EXPECT_EQ(m.templates[1].pointCount, 0);
  ASSERT_EQ(m.placementCount[0], 2);
  // Kind 2 is a placement with an end station of its own; kind 1 below has none.
  EXPECT_EQ(m.placements[0].kind, 2);
  EXPECT_EQ(m.placements[0].endStation, 100.0);
  EXPECT_EQ(m.placements[1].kind, 1);
  ASSERT_EQ(m.placementCount[1], 1);
  // Side 1 starts at row 512 of the shared array, so this is its first placement.
  EXPECT_STREQ(m.placements[512].templateName, "T1");
  ASSERT_EQ(m.slopeCount[0], 2);
  EXPECT_EQ(m.slopes[1].offset, 3.5);
  EXPECT_EQ(m.slopes[1].slope, 0.04);
  ASSERT_EQ(m.slopeCount[1], 1);

  // The decimals are counted from the digits in the file: a slope written as 0.0000 gives 4, a
  // station written as 0.000 gives 3.
  EXPECT_EQ(r.decimals.slopeDecimals, 4);
  EXPECT_EQ(r.decimals.northingDecimals, 3);
  EXPECT_EQ(r.decimals.eastingDecimals, 3);
  EXPECT_EQ(r.decimals.elevationDecimals, -5);  // the caller's own
  EXPECT_EQ(r.decimals.radiusDecimals, 2);
  EXPECT_EQ(r.decimals.stationDecimals, 3);
  EXPECT_EQ(r.decimals.spiralDecimals, 2);
  EXPECT_EQ(r.decimals.intervalDecimals, 1);
  EXPECT_EQ(r.decimals.offsetDecimals, 3);
  EXPECT_EQ(r.decimals.thicknessDecimals, 3);
}

TEST(TklFileSet, FullSetRoundTripsByteForByteInBothForms) {
  const std::string original = ReadText(kFull);
  Read r = ReadFile(kFull);
  ASSERT_EQ(r.status, 0);
  // The read left -5 here, and a negative count would print six decimals and spoil the comparison.
  r.decimals.elevationDecimals = 3;
  EXPECT_EQ(WriteSingle(*r.model, r.decimals), original);

  const TempDir dir;
  const std::string path = dir.File("road.are");
  ASSERT_EQ(TklWrite(path.c_str(), r.model.get(), &r.decimals, 1), 1);
  // '#' sorts before '.', which puts the base file last. The list is complete, so no temporary
  // file has stayed behind.
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"road#1.are", "road#2.are", "road#3.are", "road#4.are",
                                                   "road#5.are", "road#6.are", "road#7.are", "road.are"}));
  std::string joined;
  for (int k = 0; k < 8; ++k) {
    const std::string file = k == 0 ? path : dir.File("road#" + std::to_string(k) + ".are");
    // The eight files hold no markers, so each gets its marker line back in front. Joined in
    // section order they must equal the single file.
    joined += (k == 0 ? std::string(".are") : "#" + std::to_string(k) + ".are") + "\r\n" + ReadText(file);
  }
  EXPECT_EQ(joined, original);
  EXPECT_EQ(ReadText(dir.File("road#7.are")), "80=0.000\r\n44=0.0000\r\n");
  // The reader takes the single-file form only: one file of the set has no markers.
  EXPECT_EQ(ReadFile(path).status, 3);
}

TEST(TklFileSet, LineFeedsAloneAndAMissingLastLineEndAreRead) {
  std::string text = WithLf(ReadText(kFull));
  // Takes off the last line feed, which leaves the last line open.
  text.pop_back();
  Read r = ReadSetText(text);
  ASSERT_EQ(r.status, 0);
  r.decimals.elevationDecimals = 3;
  // The writer ends its lines with CR LF, so the original bytes come back although the input had
  // none.
  EXPECT_EQ(WriteSingle(*r.model, r.decimals), ReadText(kFull));
  // A last number line and a last text line without their line ends.
  const Read t = ReadSetText(Set({"", "", "", "", "", "", "", "80=5\n44=0.25"}));
  ASSERT_EQ(t.status, 0);
  // Section 7 is side 1 of the slopes, hence row 512.
  EXPECT_EQ(t.model->slopes[512].slope, 0.25);
  // This text follows the marker of section 7, where a name line is accepted.
  EXPECT_EQ(ReadSetText(Set({}) + "15=last").status, 0);
}

TEST(TklFileSet, StatusesOfFailedReads) {
  TklDecimals decimals = Decimals(9);
  // No read gives -1, so a status that was never set would be noticed.
  int32_t status = -1;
  EXPECT_EQ(TklRead("/nonexistent/folder/set.tkl", &decimals, &status), nullptr);
  EXPECT_EQ(status, 4);
  EXPECT_EQ(TklRead(nullptr, &decimals, &status), nullptr);
  EXPECT_EQ(status, 4);
  const TempDir dir;
  EXPECT_EQ(TklRead(dir.Path().c_str(), &decimals, &status), nullptr);  // a folder
  EXPECT_EQ(status, 4);

  // A 37 line needs an 80 line before it, so this is a parse error, status 3, and not an
  // unreadable file, status 4.
  const Read bad = ReadSetText(".are\n#1.are\n37=1\n");
  EXPECT_EQ(bad.status, 3);
  EXPECT_FALSE(bad.model);
  // A failed read leaves the caller's decimals as they were: -5 from the recording helper here, 9
  // in the three calls above.
  EXPECT_TRUE(SameDecimals(bad.decimals, Decimals(-5)));
  EXPECT_TRUE(SameDecimals(decimals, Decimals(9)));
  // Neither output is needed.
  TklModel* model = TklRead(kFull.c_str(), nullptr, nullptr);
  EXPECT_NE(model, nullptr);
  // The model belongs to the caller, who has to release it with TklFree.
  TklFree(model);
}

TEST(TklFileSet, ExhaustedMemoryGivesStatusOne) {
  TklDecimals decimals = Decimals(9);
  int32_t status = -1;
  TklModel* model = nullptr;
  {
    // Kept in an inner block so that allocation works again before the expectations run.
    const suite::testing::AllocationFailure failing(0);
    model = TklRead(kFull.c_str(), &decimals, &status);
  }
  EXPECT_EQ(model, nullptr);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(SameDecimals(decimals, Decimals(9)));
  // Whichever allocation fails, the read fails cleanly with status 1.
  std::vector<int32_t> statuses;
  // Reserved beforehand, with more room than the 900 runs allowed below, so that push_back inside
  // the callback needs no memory of its own and cannot be the allocation that fails.
  statuses.reserve(1000);
  const long runs = suite::testing::ForEachFailingAllocation([&] {
    int32_t s = -1;
    TklModel* m = TklRead(kFull.c_str(), nullptr, &s);
    if (!m) statuses.push_back(s);
    // Also reached with null, after each read that failed.
    TklFree(m);
  }, 900);
  EXPECT_GT(runs, 0);
  // Staying below the limit shows that it was not the limit that ended the runs.
  EXPECT_LT(runs, 900);
  for (const int32_t s : statuses) EXPECT_EQ(s, 1);
}

// One text for an 80 line and what reading it gives. With ok false the last two fields are not
// looked at.
struct NumberCase {
  const char* value;
  bool ok;
  double number;
  int32_t decimals;
};

TEST(TklReader, NumberValues) {
  // A second minus sign ends the value but not the counting of decimals: "-12-3.25" is -12 with
  // two decimals, "12-345.5" is 12 with one. A lone minus is zero. Trailing spaces pass, but a
  // trailing tab, a plus sign, an exponent or a point without digits after it fails.
  const NumberCase cases[] = {
      {"", true, 0.0, 0},          {"-12-3.25", true, -12.0, 2}, {"12-345.5", true, 12.0, 1},
      {"5.", false, 0, 0},         {"5 ", true, 5.0, 0},         {"5   ", true, 5.0, 0},
      {"-", true, 0.0, 0},         {"-7.125", true, -7.125, 3},  {".5", true, 0.5, 1},
      {"1250.000", true, 1250.0, 3}, {"+5", false, 0, 0},        {"1e3", false, 0, 0},
      {"12-0", false, 0, 0},       {"5 x", false, 0, 0},         {"5\t", false, 0, 0},
      {"1-2-3-4", true, 1.0, 0},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.value);
    // The number becomes the station of a lone Pcode row, the shortest set that carries it.
    const Read r = ReadSetText(Set({std::string("80=") + c.value + "\n"}));
    if (!c.ok) {
      EXPECT_EQ(r.status, 3);
      continue;
    }
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.model->pcodeCount, 1);
    EXPECT_EQ(r.model->pcodes[0].station, c.number);
    // EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign is looked at separately; a lone "-" must
    // give a plain zero.
    EXPECT_FALSE(std::signbit(r.model->pcodes[0].station) && c.number == 0.0);
    EXPECT_EQ(r.decimals.stationDecimals, c.decimals);
  }
}

TEST(TklReader, LongNumbersAreReadWhole) {
  // The number has 301 digits, a point and 12 more digits, 314 characters in all, so a short fixed
  // buffer would cut it.
  const std::string big = "1" + std::string(300, '0') + ".000000000000";  // 1e300 with 12 decimals
  const Read r = ReadSetText(Set({"80=" + big + "\n"}));
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.model->pcodes[0].station, 1e300);
  EXPECT_EQ(r.decimals.stationDecimals, 12);
  TklDecimals d = r.decimals;
  // Set because the file has no elevation and the read left the caller's own value in place.
  d.elevationDecimals = 3;
  // Written as the exact value of the double nearest 1e300.
  const std::string exact =
      "1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080447864043704443"
      "832883878176942523235360430575644792184786706982848387200926575803737830233794788090059368953234970799945081"
      "119038967640880074652742780142494579258788820056842838115669472196386865459400540160.000000000000";
  // Searched with the line ends around it, so that the whole line has to match and not just a part
  // of it.
  EXPECT_NE(WriteSingle(*r.model, d).find("\r\n80=" + exact + "\r\n"), std::string::npos);
  // Beyond a double's range: a parse error, not infinity.
  EXPECT_EQ(ReadSetText(Set({"80=1" + std::string(400, '0') + "\n"})).status, 3);
  // So small it is zero.
  const Read tiny = ReadSetText(Set({"80=0." + std::string(400, '0') + "1\n"}));
  // The text stands for 1e-401, far below the smallest double of about 4.9e-324. Unlike the
  // overflow above, this is accepted.
  ASSERT_EQ(tiny.status, 0);
  EXPECT_EQ(tiny.model->pcodes[0].station, 0.0);
}

// The text is a std::string because most cases are put together by Set at run time.
struct ShapeCase {
  const char* name;
  std::string text;
  bool ok;
};

TEST(TklReader, LinesAndSectionsThatFailOrPass) {
  // Markers may be broken up by blanks and line breaks, but their case, number and order are
  // fixed. Lines are stricter: no indent, no leading zero in a label, and only labels that belong
  // to the section. The rows at the end each lack a line that their first lines call for.
  const ShapeCase cases[] = {
      {"indented label", Set({" 80=5\n"}), false},
      {"blank lines", Set({"\n\n80=5\n   \n"}), true},
      {"eight markers alone", Set({}), true},
      {"marker split by blanks and line breaks", ".are\n# \n1 .a\nr e\n#2.are\n#3.are\n#4.are\n#5.are\n#6.are\n#7.are\n", true},
      {"upper-case marker", ".ARE\n#1.are\n#2.are\n#3.are\n#4.are\n#5.are\n#6.are\n#7.are\n", false},
      {"missing section", ".are\n#1.are\n#2.are\n#3.are\n#4.are\n#5.are\n#6.are\n", false},
      {"sections out of order", ".are\n#2.are\n#1.are\n#3.are\n#4.are\n#5.are\n#6.are\n#7.are\n", false},
      {"one file of the eight-file form", "80=0.000\n4=P\n", false},
      {"stray character", Set({"", "", "", "x\n"}), false},
      {"something after the last section", Set({}) + "80=1\n44=1\n#\n", false},
      {"unknown label", Set({"99=5\n"}), false},
      {"label with a leading zero", Set({"080=5\n"}), false},
      {"label in the wrong section", Set({"", "39=5\n"}), false},
      {"name of 15 characters", Set({"15=ABCDEFGHIJKLMNO\n80=1\n"}), true},
      {"name without a Pcode", Set({"15=ROAD\n"}), false},
      {"interval without a Pcode", Set({"82=20\n"}), false},
      {"interval before the name", Set({"82=20\n15=R\n80=1\n"}), false},
      {"names after the other markers", Set({"", "15=a\n", "15=b\n", "15=c\n", "15=d\n", "15=e\n", "15=f\n", "15=g\n"}), true},
      {"a tab in a text", Set({"80=1\n4=A\tB\n"}), false},
      {"a lone carriage return in a text", Set({"80=1\n4=A\rB\n"}), false},
      {"a byte above 126", Set({"80=1\n4=\xe9t\xe9\n"}), false},
      {"layer without thickness", Set({"80=1\n86=L\n"}), false},
      {"horizontal row without easting", Set({"", "80=1\n37=2\n"}), false},
      {"vertical slope without radius or value", Set({"", "", "80=1\n39=2\n44=0.1\n"}), false},
      {"template point without vertical offset", Set({"", "", "", "88=T\n83=1\n"}), false},
      {"template point Pcode without offset", Set({"", "", "", "88=T\n4=P\n85=1\n"}), false},
      {"slope offset without slope", Set({"", "", "", "", "", "", "80=1\n83=2\n"}), false},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Read r = ReadSetText(c.text);
    EXPECT_EQ(r.status, c.ok ? 0 : 3);
    EXPECT_EQ(r.model != nullptr, c.ok);
    // A rejected file shows exactly one box, an accepted one none.
    EXPECT_EQ(r.boxes.size(), c.ok ? 0u : 1u);
  }
}

TEST(TklReader, EightMarkersAloneGiveAnEmptyModel) {
  const Read r = ReadSetText(Set({}));
  ASSERT_EQ(r.status, 0);
  const Model empty = NewModel();
  // Compares every byte, unused rows included, so the reader must not leave anything behind in a
  // table it did not fill.
  EXPECT_EQ(std::memcmp(r.model.get(), empty.get(), sizeof(TklModel)), 0);
}

TEST(TklReader, PlacementsAndSlopeChangesBySide) {
  // The last four texts are sections 4 to 7: placements of side 0 and side 1, then slopes of side
  // 0 and side 1.
  const Read r = ReadSetText(Set({"", "", "", "", "80=100\n88=T1\n80=250\n", "80=50\n80=60\n88=T2\n",
                                  "80=10\n80=20\n", "80=5\n83=-3.5\n44=0.02\n"}));
  ASSERT_EQ(r.status, 0);
  const TklModel& m = *r.model;
  ASSERT_EQ(m.placementCount[0], 1);
  EXPECT_EQ(m.placements[0].startStation, 100.0);
  EXPECT_EQ(m.placements[0].endStation, 250.0);
  // The 80=250 after the template name closes the placement and makes it kind 2.
  EXPECT_EQ(m.placements[0].kind, 2);
  EXPECT_STREQ(m.placements[0].templateName, "T1");
  ASSERT_EQ(m.placementCount[1], 1);  // the lone 80=50 is ignored
  EXPECT_EQ(m.placements[512].startStation, 60.0);
  // No 80 line follows the 88 here, so the kind is 1 and the end station stays zero.
  EXPECT_EQ(m.placements[512].kind, 1);
  EXPECT_EQ(m.placements[512].endStation, 0.0);
  ASSERT_EQ(m.slopeCount[0], 2);
  EXPECT_EQ(m.slopes[0].station, 10.0);
  EXPECT_EQ(m.slopes[1].station, 20.0);
  // A station without a 44 line still counts as a slope change, with slope and offset zero.
  EXPECT_EQ(m.slopes[1].slope, 0.0);
  EXPECT_EQ(m.slopes[1].offset, 0.0);
  ASSERT_EQ(m.slopeCount[1], 1);
  EXPECT_EQ(m.slopes[512].offset, -3.5);
  EXPECT_EQ(m.slopes[512].slope, 0.02);
}

TEST(TklReader, TextsKeepTheirBlanksAndTheWriterDropsTrailingOnes) {
  Read r = ReadSetText(Set({"80=1\n4=\n86=  A \n0=\n87=0.5\n"}));
  ASSERT_EQ(r.status, 0);
  EXPECT_STREQ(r.model->pcodes[0].pcode, "");
  EXPECT_STREQ(r.model->pcodes[0].layers[0].id, "  A ");
  const std::string written = WriteSingle(*r.model, Decimals(1));
  // Only the trailing blank of "  A " is gone. The blanks in front stay, and empty texts keep
  // their lines.
  EXPECT_NE(written.find("\r\n4=\r\n86=  A\r\n0=\r\n87=0.5\r\n"), std::string::npos);
  EXPECT_STREQ(r.model->pcodes[0].layers[0].id, "  A");  // changed in place
  // Texts beyond 16 characters are cut.
  const Read longer = ReadSetText(Set({"80=1\n4=ABCDEFGHIJKLMNOPQRSTU\n"}));
  ASSERT_EQ(longer.status, 0);
  // The text has 21 characters, A to U; the 16 up to P are kept. Label 15 differs: a name that is
  // too long is an error.
  EXPECT_STREQ(longer.model->pcodes[0].pcode, "ABCDEFGHIJKLMNOP");
}

// Each read counts its own decimals: a label the file lacks has 0 whatever an earlier file
// held, so the same file writes the same text after any other.
TEST(TklReader, AFileReadsAndWritesAlikeWhateverWasReadBeforeIt) {
  // A slope change without a slope: its 44 is written all the same, with the slope decimals.
  const std::string later = Set({"", "", "", "", "", "", "80=100\n"});
  std::vector<std::string> written;
  // The two earlier files differ only in the decimals of 44 (1 and 5) and 64 (2 and 3). A count
  // carried over from them would give the later file two different texts.
  for (const char* earlier : {"80=0\n39=0\n44=1.5\n64=10.25\n", "80=0\n39=0\n44=1.12345\n64=1.123\n"}) {
    ASSERT_EQ(ReadSetText(Set({"", "", earlier})).status, 0);
    const Read r = ReadSetText(later);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.decimals.slopeDecimals, 0);
    EXPECT_EQ(r.decimals.radiusDecimals, 0);
    EXPECT_EQ(r.decimals.stationDecimals, 0);
    EXPECT_EQ(r.decimals.elevationDecimals, -5);  // the caller's own
    TklDecimals d = r.decimals;
    d.elevationDecimals = 3;
    written.push_back(WriteSingle(*r.model, d));
  }
  EXPECT_EQ(written[0], written[1]);
  // With zero decimals neither number has a point.
  EXPECT_NE(written[0].find("#6.are\r\n80=100\r\n44=0\r\n"), std::string::npos) << written[0];
}

TEST(TklReader, CapacitiesBeyondTheModelFailWithStatusThree) {
  // Each text overfills one table by a single row, for example 17 Pcodes where 16 fit, or 513 rows
  // on one side where 512 fit.
  std::string pcodes, layers, horz, points, places, slopes;
  for (int i = 0; i < 17; ++i) pcodes += "80=" + std::to_string(i) + "\n";
  layers = "80=1\n";
  for (int i = 0; i < 9; ++i) layers += "86=L\n87=1\n";
  for (int i = 0; i < 257; ++i) horz += "80=" + std::to_string(i) + "\n37=0\n38=0\n";
  points = "88=T\n";
  for (int i = 0; i < 33; ++i) points += "83=1\n85=0\n";
  for (int i = 0; i < 513; ++i) places += "80=1\n88=T\n";
  for (int i = 0; i < 513; ++i) slopes += "80=1\n44=0\n";
  // The place in the list picks the section: placements go to section 5, side 1, and slopes to
  // section 6, side 0.
  const std::vector<std::string> sets = {Set({pcodes}), Set({layers}), Set({"", horz}), Set({"", "", "", points}),
                                         Set({"", "", "", "", "", places}), Set({"", "", "", "", "", "", slopes})};
  for (const std::string& text : sets) {
    const Read r = ReadSetText(text);
    EXPECT_EQ(r.status, 3);
    // One box for each set: reading stops at the first row that does not fit.
    EXPECT_EQ(r.boxes.size(), 1u);
  }
  // Exactly at capacity reads.
  pcodes.clear();
  for (int i = 0; i < 16; ++i) pcodes += "80=" + std::to_string(i) + "\n";
  // Sixteen Pcodes fill the table completely, which shows that the failure above begins with the
  // seventeenth.
  EXPECT_EQ(ReadSetText(Set({pcodes})).status, 0);
}

TEST(TklReader, ParseErrorsAreShownWithTheirLine) {
  {
    const Read r = ReadSetText(".are\n80=1\n%s%n 15=ABCDEFGHIJKLMNOP\n");
    ASSERT_EQ(r.boxes.size(), 1u);
    // The percent signs must come out as they went in, so the line may not be used as a format
    // string. The text is the whole line, not just its faulty part.
    EXPECT_EQ(r.boxes[0].text, "parse error at line 3:\n%s%n 15=ABCDEFGHIJKLMNOP");
    EXPECT_EQ(r.boxes[0].caption, "Tessik");
    EXPECT_EQ(r.boxes[0].buttons, platform::MessageButtons::Ok);
  }
  {  // A name of 16 characters fails at its own line; CR LF is not part of the text.
    const Read r = ReadSetText(".are\r\n80=1\r\n#1.are\r\n#2.are\r\n15=ABCDEFGHIJKLMNOP\r\n");
    ASSERT_EQ(r.boxes.size(), 1u);
    // Markers count as lines: .are is 1, 80=1 is 2, #1.are and #2.are are 3 and 4, which puts the
    // name on 5.
    EXPECT_EQ(r.boxes[0].text, "parse error at line 5:\n15=ABCDEFGHIJKLMNOP");
  }
  {  // Line 1 shows no text.
    const Read r = ReadSetText("80=0.000\n4=P\n");
    ASSERT_EQ(r.boxes.size(), 1u);
    EXPECT_EQ(r.boxes[0].text, "parse error at line 1:\n");
  }
  {  // At most 255 characters.
    const Read r = ReadSetText(".are\n80=1\n" + std::string(400, 'x') + "\n");
    ASSERT_EQ(r.boxes.size(), 1u);
    EXPECT_EQ(r.boxes[0].text.size(), 255u);
    EXPECT_EQ(r.boxes[0].text, "parse error at line 3:\n" + std::string(255 - 23, 'x'));
  }
}

TEST(TklWriter, FixedDecimalsOfParabolaValuesAndVerticalOffsets) {
  Model m = NewModel();
  // Makes a type 6 row. With one decimal its slope of 0.01 prints as 0.0, but its value keeps
  // eight decimals.
  Tkl_InsertVParabola(m.get(), -1, 10.0, 100.0, 0.01, 0.5);
  Tkl_InsertTDef(m.get(), -1, "T");
  // The vertical offset is rounded to three decimals, 1.235, although Decimals(1) applies to the
  // offset beside it. The radius of zero leaves no 64 line.
  Tkl_InsertTPoint(m.get(), -1, -1, "", 2.0, 1.23456, 0.0);
  const std::string written = WriteSingle(*m, Decimals(1));
  EXPECT_EQ(written,
            ".are\r\n#1.are\r\n#2.are\r\n80=10.0\r\n39=100.0\r\n44=0.0\r\n84=0.50000000\r\n"
            "#3.are\r\n88=T\r\n4=\r\n83=2.0\r\n85=1.235\r\n#4.are\r\n#5.are\r\n#6.are\r\n#7.are\r\n");
  // Negative decimals print six, as printf does.
  Model n = NewModel();
  Tkl_InsertPcode(n.get(), -1, 1.5, "P", "L", "", 0.25);
  EXPECT_NE(WriteSingle(*n, Decimals(-1)).find("80=1.500000\r\n"), std::string::npos);
}

TEST(TklWriter, ModelsTheReaderWouldRejectAreRefusedAndTouchNoFile) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because none of the lambdas below captures anything.
    void (*build)(TklModel&);
  };
  // The cases reach different checks: counts and terminators in WellFormed, the name, interval and
  // type rules in the sections, and texts and numbers as their lines are appended. The line feed
  // case matters because "T" and "80=1" would otherwise become two lines.
  const Case cases[] = {
      {"name of 16 characters", [](TklModel& m) {
         Tkl_InsertName(&m, 0, "ABCDEFGHIJKLMNOP");
         Tkl_InsertPcode(&m, -1, 0, "P", "L", "", 0.1);
       }},
      {"name without a Pcode", [](TklModel& m) { Tkl_InsertName(&m, 0, "R"); }},
      {"interval without a Pcode", [](TklModel& m) { Tkl_InsertStaInt(&m, 0, 20.0); }},
      {"a tab in a text", [](TklModel& m) { Tkl_InsertPcode(&m, -1, 0, "A\tB", "L", "", 0.1); }},
      {"a line feed in a text", [](TklModel& m) { Tkl_InsertTDef(&m, -1, "T\n80=1"); }},
      {"an unknown horizontal type", [](TklModel& m) {
         Tkl_InsertLine(&m, -1, 0, 0, 0);
         // The type is overwritten afterwards, since the insert function gives the row a valid
         // one.
         m.horz[0].type = 7;
       }},
      {"an unknown vertical type", [](TklModel& m) {
         Tkl_InsertVLine(&m, -1, 0, 0);
         // Type 1 is valid for a horizontal row, but vertical rows take 4 to 6.
         m.vert[0].type = 1;
       }},
      {"not a number", [](TklModel& m) { Tkl_InsertXSlope(&m, -1, 1, 0, std::nan("")); }},
      {"infinity", [](TklModel& m) { Tkl_InsertLine(&m, -1, HUGE_VAL, 0, 0); }},
      {"a count beyond the table", [](TklModel& m) { m.templateCount = 513; }},
      {"a text without terminator", [](TklModel& m) {
         Tkl_InsertTDef(&m, -1, "T");
         // Fills the field to its last byte, terminator included.
         std::memset(m.templates[0].name, 'A', sizeof m.templates[0].name);
       }},
  };
  const TklDecimals decimals = Decimals(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    WriteText(dir.File("old.tkl"), "old");
    Model m = NewModel();
    c.build(*m);
    EXPECT_EQ(TklWrite(dir.File("old.tkl").c_str(), m.get(), &decimals, 0), 0);
    EXPECT_EQ(TklWrite(dir.File("new.tkl").c_str(), m.get(), &decimals, 1), 0);
    // The list holds for both calls: the old file is still there, and none of the eight new ones
    // was made.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"old.tkl"});
    EXPECT_EQ(ReadText(dir.File("old.tkl")), "old");
  }
  // A name of 15 and one whose 16th character is a trailing blank are written.
  for (const char* name : {"ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO "}) {
    Model m = NewModel();
    Tkl_InsertName(m.get(), 0, name);
    Tkl_InsertPcode(m.get(), -1, 0, "P", "L", "", 0.1);
    // Both names give the same line, because the blank is trimmed before the length is checked.
    EXPECT_NE(WriteSingle(*m, decimals).find("15=ABCDEFGHIJKLMNO\r\n"), std::string::npos);
  }
}

TEST(TklWriter, NullArgumentsFail) {
  Model m = NewModel();
  const TklDecimals decimals = Decimals(3);
  const TempDir dir;
  const std::string path = dir.File("x.tkl");
  EXPECT_EQ(TklWrite(nullptr, m.get(), &decimals, 0), 0);
  EXPECT_EQ(TklWrite(path.c_str(), nullptr, &decimals, 0), 0);
  EXPECT_EQ(TklWrite(path.c_str(), m.get(), nullptr, 0), 0);
  // An empty path is refused just as a null one is.
  EXPECT_EQ(TklWrite("", m.get(), &decimals, 0), 0);
  EXPECT_TRUE(dir.Names().empty());
}

TEST(TklWriter, FailedWritesLeaveTheOldFilesWholeAndNothingBehind) {
  Read r = ReadFile(kFull);
  ASSERT_EQ(r.status, 0);
  r.decimals.elevationDecimals = 3;
  {  // Eight-file form where the file of section 3 cannot be made.
    const TempDir dir;
    for (const char* name : {"r.are", "r#1.are", "r#2.are"}) WriteText(dir.File(name), std::string("old ") + name);
    // A folder under the name of section 3 makes its Add fail after the temporaries of sections 0
    // to 2 were written. Nothing has been renamed by then, so the old files keep their text.
    std::filesystem::create_directory(dir.File("r#3.are"));
    EXPECT_EQ(TklWrite(dir.File("r.are").c_str(), r.model.get(), &r.decimals, 1), 0);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"r#1.are", "r#2.are", "r#3.are", "r.are"}));
    for (const char* name : {"r.are", "r#1.are", "r#2.are"}) EXPECT_EQ(ReadText(dir.File(name)), std::string("old ") + name);
  }
  {  // Single-file form into a folder that does not exist, and over a folder.
    const TempDir dir;
    // The target does not exist, which is allowed, but no temporary can be made in a missing
    // folder.
    EXPECT_EQ(TklWrite(dir.File("missing/set.tkl").c_str(), r.model.get(), &r.decimals, 0), 0);
    std::filesystem::create_directory(dir.File("set.tkl"));
    EXPECT_EQ(TklWrite(dir.File("set.tkl").c_str(), r.model.get(), &r.decimals, 0), 0);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"set.tkl"});
  }
  { // Writes that stop after 100 bytes (EFBIG, for root as well), in both forms.
    const TempDir dir;
    const std::vector<std::string> old = {"set.tkl", "r.are", "r#1.are", "r#2.are"};
    for (const std::string &name : old)
      WriteText(dir.File(name), "old " + name);
    // Both start at 1, the value for success, and are checked only after the limit is lifted, so
    // that test output is not caught by it.
    int single = 1, eight = 1;
    {
      const suite_testing::FileSizeLimit limit(100);
      single = TklWrite(dir.File("set.tkl").c_str(), r.model.get(), &r.decimals, 0);
      eight = TklWrite(dir.File("r.are").c_str(), r.model.get(), &r.decimals, 1);
    }
    EXPECT_EQ(single, 0);
    EXPECT_EQ(eight, 0);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"r#1.are", "r#2.are", "r.are", "set.tkl"}));
    for (const std::string &name : old)
      EXPECT_EQ(ReadText(dir.File(name)), "old " + name);
  }
  {  // A successful write replaces an old file whole.
    const TempDir dir;
    // A long old file: if new text were written over it in place, a tail of z could remain.
    WriteText(dir.File("set.tkl"), std::string(100000, 'z'));
    EXPECT_EQ(TklWrite(dir.File("set.tkl").c_str(), r.model.get(), &r.decimals, 0), 1);
    EXPECT_EQ(ReadText(dir.File("set.tkl")), ReadText(kFull));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"set.tkl"});
  }
}

// A rename that fails at one call (1 is the first) and passes the others on.
int g_renames = 0;
// The number of the call that fails, counted from 1.
int g_failAt = 0;
// Counts before it compares, so g_renames has to be set to 0 before each use. It sets errno as a
// real failure would.
int FailingRename(const char* from, const char* to) {
  if (++g_renames == g_failAt) {
    errno = EIO;
    return -1;
  }
  return ::rename(from, to);
}

// The mask keeps the permission bits and the set-id and sticky bits but drops the file type. A
// file that is missing gives 0, which differs from every mode expected below.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(TklWriter, ARenameThatFailsMidwayPutsBackTheWholeOldSet) {
  Read r = ReadFile(kFull);
  ASSERT_EQ(r.status, 0);
  r.decimals.elevationDecimals = 3;
  const std::vector<std::string> names = {"r.are",   "r#1.are", "r#2.are", "r#3.are",
                                          "r#4.are", "r#5.are", "r#6.are", "r#7.are"};
  // The fifth rename fails after four files were replaced; the first and the last too.
  for (const int failAt : {5, 1, 8}) {
    const TempDir dir;
    for (std::size_t k = 0; k < names.size(); ++k) {
      // Number and length differ from section to section, so that files mixed up with each other
      // would not compare equal.
      WriteText(dir.File(names[k]), "old section " + std::to_string(k) + "\r\n" + std::string(k * 100, 'x'));
      ::chmod(dir.File(names[k]).c_str(), k % 2 ? 0600 : 0640);
    }
    g_renames = 0;
    g_failAt = failAt;
    const platform::RenameFunction previous = platform::SetReplaceFilesRename(FailingRename);
    EXPECT_EQ(TklWrite(dir.File("r.are").c_str(), r.model.get(), &r.decimals, 1), 0) << failAt;
    platform::SetReplaceFilesRename(previous);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"r#1.are", "r#2.are", "r#3.are", "r#4.are", "r#5.are",
                                                     "r#6.are", "r#7.are", "r.are"}))
        << failAt;
    for (std::size_t k = 0; k < names.size(); ++k) {
      EXPECT_EQ(ReadText(dir.File(names[k])), "old section " + std::to_string(k) + "\r\n" + std::string(k * 100, 'x'))
          << failAt << " " << names[k];
      EXPECT_EQ(ModeOf(dir.File(names[k])), k % 2 ? 0600u : 0640u) << failAt << " " << names[k];
    }
  }
  {  // Where only some of the set was there before, the new ones go again.
    const TempDir dir;
    for (const char* name : {"r.are", "r#5.are"}) WriteText(dir.File(name), std::string("old ") + name);
    g_renames = 0;
    g_failAt = 7;
    const platform::RenameFunction previous = platform::SetReplaceFilesRename(FailingRename);
    EXPECT_EQ(TklWrite(dir.File("r.are").c_str(), r.model.get(), &r.decimals, 1), 0);
    platform::SetReplaceFilesRename(previous);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"r#5.are", "r.are"}));
    EXPECT_EQ(ReadText(dir.File("r.are")), "old r.are");
    EXPECT_EQ(ReadText(dir.File("r#5.are")), "old r#5.are");
  }
}

TEST(TklWriter, ReplacedFilesKeepTheirMode) {
  Read r = ReadFile(kFull);
  ASSERT_EQ(r.status, 0);
  r.decimals.elevationDecimals = 3;
  const TempDir dir;
  WriteText(dir.File("set.tkl"), "old");
  ::chmod(dir.File("set.tkl").c_str(), 0600);
  ASSERT_EQ(TklWrite(dir.File("set.tkl").c_str(), r.model.get(), &r.decimals, 0), 1);
  EXPECT_EQ(ReadText(dir.File("set.tkl")), ReadText(kFull));
  // The new content sits in a new file, so the mode of the old one has to be carried over on
  // purpose.
  EXPECT_EQ(ModeOf(dir.File("set.tkl")), 0600u);
  ASSERT_EQ(TklWrite(dir.File("new.tkl").c_str(), r.model.get(), &r.decimals, 0), 1);
  // With no old file to follow, 0644 is expected, not the 0600 that mkstemp gives.
  EXPECT_EQ(ModeOf(dir.File("new.tkl")), 0644u);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"new.tkl", "set.tkl"}));
}

TEST(TklWriter, EightFileNamesFollowTheBaseName) {
  const TempDir dir;
  // The dot is in the folder name and the file name has none, so "#1" must go to the end of the
  // path and not before ".v2".
  std::filesystem::create_directory(dir.File("jobs.v2"));
  Model m = NewModel();
  const TklDecimals decimals = Decimals(3);
  // Form 2 also writes eight files, as every value but 0 does.
  ASSERT_EQ(TklWrite(dir.File("jobs.v2/road").c_str(), m.get(), &decimals, 2), 1);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.File("jobs.v2")))
    names.push_back(entry.path().filename());
  // A directory iterator gives its entries in no fixed order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"road", "road#1", "road#2", "road#3", "road#4", "road#5", "road#6",
                                             "road#7"}));
  // An empty model has no lines in section 0, and this form adds no marker, so the file exists but
  // is empty.
  EXPECT_EQ(ReadText(dir.File("jobs.v2/road")), "");
}

}  // namespace
