// Settings groups of labels, abbreviations, drafting, texts, terrain models, drainage, design
// surfaces, profiles, cross sections, vertical-alignment design, streams and point-code
// mapping: new-project values in English and metric projects, each group through its setter
// and through a project file.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/runtime/engine.h"
#include "core/records/layer.h"
#include "core/file/chunk_io.h"
#include "core/runtime/settings_groups.h"
#include "core/records/table_ops.h"
#include "core/tests/context_test_util.h"
#include "corvex.h"
#include "core/records/text_settings.h"
#include "testing/engine_fixture.h"

namespace {

using corvex::testing::ScopedEnv;
using corvex::testing::TempDir;

// Values as text, doubles with 15 significant digits, so that a table row shows at a glance
// which value differs.
struct Out {
  // The values gathered so far, each followed by a comma, the last one included, so the expected
  // texts end in a comma too.
  std::string text;
  // Fifteen digits drop the last-bit noise of a double but still show a value that went through a
  // 32-bit float: 0.088 kept as a float prints as 0.0879999995231628. The format also drops
  // trailing zeros, so 2.0 prints as "2,". Returning the object lets a getter's values be chained
  // in one expression.
  Out &D(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.15g,", v);
    text += b;
    return *this;
  }
  Out &I(int32_t v) {
    text += std::to_string(v) + ",";
    return *this;
  }
  // The quotes make an empty string visible as "" and keep text apart from numbers. The argument
  // must end in a zero byte, and quotes inside it are not escaped.
  Out &S(const char *s) {
    text += std::string("\"") + s + "\",";
    return *this;
  }
  // Takes a whole array, its length deduced from the type, so a getter that declares r[3] prints
  // exactly three values. An array passed as a pointer would not match this overload.
  template <std::size_t N> Out &D(const double (&v)[N]) {
    for (double x : v)
      D(x);
    return *this;
  }
  template <std::size_t N> Out &I(const int32_t (&v)[N]) {
    for (int32_t x : v)
      I(x);
    return *this;
  }
  // Each row of a two-dimensional array decays to a pointer and prints up to its terminator, so
  // whatever a getter leaves in the rest of the row does not affect the comparison.
  template <std::size_t N, std::size_t M> Out &S(const char (&v)[N][M]) {
    for (const char *x : v)
      S(x);
    return *this;
  }
};

// Each group's getter, its reported values as one text.
std::string Contours() {
  // The getter functions here share one pattern: local arrays sized to the argument list, one
  // call, then reals, integers and names joined in that order. A non-zero result gives "failed",
  // which has no comma and so cannot equal an expected row; the comparison then fails under the
  // group's name.
  double r[3];
  int32_t i[13];
  char n[3][32];
  if (DN_GetContourSettings(&r[0], &r[1], &r[2], &i[0], &i[1], &i[2], &i[3], &i[4], &i[5], &i[6],
                            &i[7], &i[8], &i[9], &i[10], &i[11], &i[12], n[0], n[1], n[2]) != 0)
    return "failed";
  return Out().D(r).I(i).S(n).text;
}
std::string Links() {
  double r[3];
  int32_t i[10];
  char n[4][32];
  if (DN_GetLinkSettings(&r[0], &r[1], &r[2], &i[0], &i[1], &i[2], &i[3], &i[4], &i[5], &i[6],
                         &i[7], &i[8], &i[9], n[0], n[1], n[2], n[3]) != 0)
    return "failed";
  return Out().D(r).I(i).S(n).text;
}
std::string DtmLayer() {
  // Room for 16 characters and the terminator, the longest terrain layer name that the setter
  // accepts.
  char n[17];
  return DN_GetDtmLayer(n) == 0 ? Out().S(n).text : "failed";
}
std::string Volumes() {
  double r[8];
  int32_t i[6];
  char n[32];
  if (DN_GetVolumeSettings(&r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7], &i[0], &i[1],
                           &i[2], &i[3], &i[4], &i[5], n) != 0)
    return "failed";
  return Out().D(r).I(i).S(n).text;
}
std::string Profiles() {
  double r[3];
  int32_t i[3];
  // Seventeen bytes for each name: a layer name is cut to 16 characters and still has its
  // terminator.
  char n[2][17];
  // The second integer carries a character code: the letter B of a new project prints as 66, and
  // the A set further down as 65.
  if (DN_GetProfileSettings(&r[0], &r[1], &r[2], &i[0], &i[1], &i[2], n[0], n[1]) != 0)
    return "failed";
  return Out().D(r).I(i).S(n[0]).S(n[1]).text;
}
std::string Drainage() {
  double depth;
  char n[17];
  return DN_GetDrainageSettings(&depth, n) == 0 ? Out().D(depth).S(n).text : "failed";
}
std::string Design() {
  // Seven reals and three integers. The first two integers are character codes (82 is R, 76 is L,
  // 67 is C) and the third is the kind, which reads back as 0 to 3.
  double r[7];
  int32_t i[3];
  if (DN_GetDesignSettings(&r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &i[0], &i[1],
                           &i[2]) != 0)
    return "failed";
  return Out().D(r).I(i).text;
}
std::string Map() {
  // Six codes with nine bytes each, and the ignore list as one flat buffer of 16 slots, also nine
  // bytes apart.
  char m[6][9], ignore[16 * 9];
  if (DN_GetMapSettings(m[0], m[1], m[2], m[3], m[4], m[5], ignore) != 0)
    return "failed";
  Out o;
  o.S(m);
  // Slot k starts at byte 9 * k, so the last one starts at 135. Empty slots print as "", which
  // gives 6 + 16 = 22 strings whatever the list holds.
  for (int k = 0; k < 16; ++k)
    o.S(ignore + 9 * k);
  return o.text;
}
std::string XSettings() {
  double r[5];
  int32_t i;
  if (DN_GetXSettings(&r[0], &r[1], &r[2], &r[3], &r[4], &i) != 0)
    return "failed";
  return Out().D(r).I(i).text;
}
std::string ValDesign() {
  double r[6];
  int32_t i[4];
  char file[256];
  if (DN_GetRdsValDesignSettings(&r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &i[0], &i[1], &i[2],
                                 &i[3], file) != 0)
    return "failed";
  return Out().D(r).I(i).S(file).text;
}
// The seventh integer is left out: a new project does not set it.
std::string Streams() {
  double r[9];
  int32_t i[7];
  // Sixteen bytes are enough for each name, since the getter returns at most the first 14
  // characters of a stored one.
  char n[2][16];
  if (DN_GetStreamSettings(&r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7], &r[8], &i[0],
                           &i[1], &i[2], &i[3], &i[4], &i[5], &i[6], n[0], n[1]) != 0)
    return "failed";
  Out o;
  o.D(r);
  // Stops before i[6]; comparing a value that a new project does not set would make the defaults
  // test depend on leftover data.
  for (int k = 0; k < 6; ++k)
    o.I(i[k]);
  return o.S(n[0]).S(n[1]).text;
}
// Used only after the setter has given the seventh integer a value. It is added behind the names
// and without a comma, so the expected text of the streams row ends in "WEST",16 although 16 is
// the last integer argument.
std::string StreamsWithSeventh() {
  double r[9];
  int32_t i[7];
  char n[2][16];
  DN_GetStreamSettings(&r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7], &r[8], &i[0],
                       &i[1], &i[2], &i[3], &i[4], &i[5], &i[6], n[0], n[1]);
  return Streams() + std::to_string(i[6]);
}
// The point-label settings without their fourteenth value (not set by a new project).
std::string PointLabels() {
  double r[6];
  int32_t i[8];
  if (DN_GetPtLabelSettings(&r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &i[0], &i[1], &i[2], &i[3],
                            &i[4], &i[5], &i[6], &i[7]) != 0)
    return "failed";
  Out o;
  o.D(r);
  // Prints seven of the eight integers, which with the six reals makes the 13 values in the
  // defaults row.
  for (int k = 0; k < 7; ++k)
    o.I(i[k]);
  return o.text;
}

std::string Draft() {
  double r[5];
  int32_t i[9];
  if (DN_GetDraftSettings(&r[0], &r[1], &r[2], &r[3], &r[4], &i[0], &i[1], &i[2], &i[3], &i[4],
                          &i[5], &i[6], &i[7], &i[8]) != 0)
    return "failed";
  return Out().D(r).I(i).text;
}
std::string HorzLabels() {
  double r[6];
  int32_t i[6];
  char n[4][64];
  if (DN_GetHorzLabelSettings(&r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &i[0], &i[1], &i[2], &i[3],
                              &i[4], &i[5], n[0], n[1], n[2], n[3]) != 0)
    return "failed";
  return Out().D(r).I(i).S(n).text;
}
std::string VertLabels() {
  double r[5];
  int32_t i[7];
  char n[5][64];
  if (DN_GetVertLabelSettings(&r[0], &r[1], &r[2], &r[3], &r[4], &i[0], &i[1], &i[2], &i[3], &i[4],
                              &i[5], &i[6], n[0], n[1], n[2], n[3], n[4]) != 0)
    return "failed";
  return Out().D(r).I(i).S(n).text;
}
std::string HorzGridLabels() {
  double r;
  int32_t i;
  char n[2][64];
  if (DN_GetHorzGridLabelSettings(&r, &i, n[0], n[1]) != 0)
    return "failed";
  return Out().D(r).I(i).S(n).text;
}
std::string VertGridLabels() {
  double r[2];
  int32_t i;
  char n[4][64];
  if (DN_GetVertGridLabelSettings(&r[0], &r[1], &i, n[0], n[1], n[2], n[3]) != 0)
    return "failed";
  return Out().D(r).I(i).S(n).text;
}
// One body for the abbreviation groups, whose records each hold their texts in a member named
// text. Because the getter is a template argument and not a parameter, each instance is a plain
// function without arguments and fits the get pointer of Row and Change.
template <typename Record, int (*Get)(Record *)> std::string Abbrev() {
  Record rec{};
  if (Get(&rec) != 0)
    return "failed";
  return Out().S(rec.text).text;
}
std::string SegmentLabelInfo() {
  double offset;
  int32_t i[8];
  if (DN_GetSegmentLabelInfo(&offset, &i[0], &i[1], &i[2], &i[3], &i[4], &i[5], &i[6], &i[7]) != 0)
    return "failed";
  return Out().D(offset).I(i).text;
}
std::string TextSettings() {
  double r;
  int32_t i[4];
  if (DN_GetTextSettings(&r, &i[0], &i[1], &i[2], &i[3]) != 0)
    return "failed";
  return Out().D(r).I(i).text;
}
// Has no row among the new-project values; it is read only after its setter has run.
std::string Display() {
  double one;
  int32_t i[14];
  if (DN_GetDisplaySettings(&one, &i[0], &i[1], &i[2], &i[3], &i[4], &i[5], &i[6], &i[7], &i[8],
                            &i[9], &i[10], &i[11], &i[12], &i[13]) != 0)
    return "failed";
  return Out().D(one).I(i).text;
}

// The name only labels a failure; get is called once for each unit system, and its text must match
// expected character for character.
struct Row {
  const char *name;
  std::string (*get)();
  const char *expected;
};

// The values a new project reports, in each getter's argument order.
const Row kNewProject[] = {
    {"DN_GetPtLabelSettings", PointLabels,
     "0.0879999995231628,0,1.5707963267949,0,0.15,0,0,0,1,1,1,0,1,"},
    {"DN_GetSegmentLabelInfo", SegmentLabelInfo, "0,0,6,0,0,0,0,0,0,"},
    {"DN_GetDraftSettings", Draft,
     "0.4,0.174532925199433,0.00999999977648258,0.5,0.349999994039536,0,0,0,0,8,8,8,8,20,"},
    {"DN_GetHorzLabelSettings", HorzLabels,
     "100,0,0,0,0,0,0,1,0,0,1,0,\"DN_TEXT HAL\",\"DE,T,R,A,S\",\"L,A\",\"vaderod\","},
    {"DN_GetVertLabelSettings", VertLabels,
     "0,0,50,25,0,0,0,1,1,2,0,2,\"DN_TEXT PROFILE\",\"S,K,LC\",\"vaderod\",\"vaderod\","
     "\"vaderod\","},
    {"DN_GetHorzGridLabelSettings", HorzGridLabels, "100,0,\"PLAN GRID\",\"vaderod\","},
    {"DN_GetVertGridLabelSettings", VertGridLabels,
     "100,10,1,\"DN_TEXT GRID\",\"DN_TEXT GRID\",\"vaderod\",\"vaderod\","},
    {"DN_GetAbbrevCurveSettings", Abbrev<DnAbbrevCurve, DN_GetAbbrevCurveSettings>,
     "\"\",\"\",\"Rc=\",\"^c=\",\"\",\"Lc=\",\" A=\",\"Tc=\",\"MO=\",\"Dc=\",\"Ext=\",\"Ang=\","},
    {"DN_GetAbbrevTableSettings", Abbrev<DnAbbrevTable, DN_GetAbbrevTableSettings>,
     "\"BEARING\",\"DISTANCE\",\"RADIUS\",\"DELTA\",\"CHORD BEARING\",\"CHORD\",\"ARC\","
     "\"TANGENT\",\"MIDDLE ORDINATE\",\"DEGREE OF CURVE\","},
    {"DN_GetAbbrevSpiralSettings", Abbrev<DnAbbrevSpiral, DN_GetAbbrevSpiralSettings>,
     "\"Ls=\",\"Ang=\",\"LC=\",\"LT=\",\"ST=\",\"Xs=\",\"Ys=\",\" k=\",\" p=\",\"Ts=\",\"Es=\","},
    {"DN_GetAbbrevProfileSettings", Abbrev<DnAbbrevProfile, DN_GetAbbrevProfileSettings>,
     "\"PVC\",\"PVI\",\"PVT\",\"PVRC\",\"PVCC\",\"ELEV\",\"LOW PT\",\"HI PT\",\"LC\",\"MO\","
     "\"FGL\",\"EGL\","},
    {"DN_GetAbbrevPointLabelSettings", Abbrev<DnAbbrevPointLabel, DN_GetAbbrevPointLabelSettings>,
     "\"POT\",\"PI\",\"PC\",\"PT\",\"RP\",\"TS\",\"SC\",\"SS\",\"CS\",\"ST\",\"CC\",\"PRC\","},
    {"DN_GetTextSettings", TextSettings, "0,0,0,0,0,"},
    {"DN_GetContourSettings", Contours,
     "2,100,1,5,5,1,1,1,0,0,1,0,0,0,0,0,\"\",\"\",\"vaderod\","},
    {"DN_GetLinkSettings", Links,
     "2.79252680319093,1000,1,1,2,10,0,8,0,0,0,1,1,\"PAD\",\"GRIDPTS\",\"PAD\",\"\","},
    {"DN_GetDtmLayer", DtmLayer, "\"POINTS\","},
    {"DN_GetVolumeSettings", Volumes, "0,10,1,1,0,0,0,10,0,1,14,13,0,0,\"ISOPACH\","},
    {"DN_GetProfileSettings", Profiles, "0,1,100,0,66,0,\"*\",\"PROFILES\","},
    {"DN_GetDrainageSettings", Drainage, "3,\"DRAIN\","},
    {"DN_GetDesignSettings", Design,
     "0.785398163397448,2.35619449019234,3.5,0.5,4.25,2,0.0174532925199433,82,82,0,"},
    {"DN_GetMapSettings", Map,
     "\"BEGIN\",\"END\",\"*\",\"PT\",\"POC\",\"PC\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
     "\"\",\"\",\"\",\"\",\"\",\"\","},
    {"DN_GetXSettings", XSettings, "50,100,100,0,100000,0,"},
    {"DN_GetRdsValDesignSettings", ValDesign, "0.01,0,0,1,0,50,1,0,0,0,\"\","},
    {"DN_GetStreamSettings", Streams, "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\"\",\"\","},
};

// Fixture that gives each test its own temporary directory and project path. A test calls
// NewProject first, since the settings calls fail with -1 without a project, and SaveAndRead when
// the values have to come from the file.
class SettingsExports : public rectest::ContextTest {
protected:
  // Takes 0 for English and 1 for metric. A new project starts in English, so only the metric case
  // needs a second call. A failed ASSERT leaves just this helper, not the calling test, which then
  // goes on and reports its own failures.
  void NewProject(int unitSystem) {
    int32_t lockState = 0;
    ASSERT_EQ(DN_NewProject(path_.c_str(), &lockState), 0);
    if (unitSystem != 0) {
      ASSERT_EQ(DN_SetProjectUnits(unitSystem, 0, 2, 2, 0, 0, 0), 0);
    }
  }
  // Written, closed and read back.
  void SaveAndRead() {
    // The close between the write and the read matters: without it a getter could answer from
    // values still in memory, and a setting missing from the file would go unnoticed.
    int32_t lockState = 0;
    ASSERT_EQ(DN_WriteProject(0, path_.c_str(), &lockState), 0);
    ASSERT_EQ(DN_CloseProject(), 0);
    ASSERT_EQ(DN_ReadProject(path_.c_str(), &lockState), 0);
  }

  // Declared before path_, because members are initialized in the order of their declaration and
  // path_ is built from this directory.
  TempDir dir_;
  // A member and not a local of one test, so it lasts as long as the fixture does, through both
  // rounds of a unit-system loop.
  ScopedEnv noSupportIni_{"RUZEZID", nullptr};
  std::string path_ = dir_ / "site.pro";
};

TEST_F(SettingsExports, NewEnglishAndMetricProjectsGiveTheDefaults) {
  // Both unit systems are held to the same table. The metric round switches units after the
  // project is made, so it also reads the metric copy of the values that are kept per unit system.
  for (int unitSystem : {0, 1}) {
    SCOPED_TRACE(unitSystem ? "metric" : "English");
    NewProject(unitSystem);
    for (const Row &row : kNewProject)
      EXPECT_EQ(row.get(), row.expected) << row.name;
    // Closed inside the loop because the next round makes a new project under the same path.
    ASSERT_EQ(DN_CloseProject(), 0);
  }
}

// A setter and the values it stores; `after` is what the getter reports after a write and a
// read (the file does not carry every value).
struct Change {
  const char *name;
  // Returns the setter's own result, 0 on success. The rows use lambdas without captures, so their
  // arguments are fixed and the same row can run once for each unit system.
  std::function<int()> set;
  std::string (*get)();
  // What get returns straight after set, before anything is written to a file.
  const char *expected;
  // Null when the file brings back the same text as expected, which holds for each row below. Give
  // a text here only for a group that loses or changes a value on the way through the file.
  const char *afterFile;
};

// Where the fields allow it, a row gives each argument a different number, as the contours row
// does with 1 to 13. Two fields that were swapped or shifted in a setter, a getter or the file
// would then show up in the text. Keep that in mind when adding a row.
const Change kChanges[] = {
    {"contours",
     [] {
       return DN_SetContourSettings(5, 250, 0.5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13,
                                    "MAJOR", "MINOR", "romans");
     },
     Contours, "5,250,0.5,1,2,3,4,5,6,7,8,9,10,11,12,13,\"MAJOR\",\"MINOR\",\"romans\",", nullptr},
    {"volumes",
     [] {
       return DN_SetVolumeSettings(1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9, 10, 11, 12, 13, 14,
                                   "CUTFILL");
     },
     Volumes, "1.5,2.5,3.5,4.5,5.5,6.5,7.5,8.5,9,10,11,12,13,14,\"CUTFILL\",", nullptr},
    {"profiles",
     [] { return DN_SetProfileSettings(2.5, 3.5, 4.5, 7, 'A', 9, "GROUND", "SECTIONS"); },
     Profiles, "2.5,3.5,4.5,7,65,9,\"GROUND\",\"SECTIONS\",", nullptr},
    {"design",
     [] { return DN_SetDesignSettings(0.5, 1.0, 1.25, 2.25, 3.25, 4.25, 0.25, 'L', 'C', 3); },
     Design, "0.5,1,1.25,2.25,3.25,4.25,0.25,76,67,3,", nullptr},
    {"map",
     [] {
       // Cleared first so that the unused slots are empty strings. Only the first and the last of
       // the 16 slots are filled, at bytes 0 and 135, which checks both ends of the list; the 14
       // between them must come back empty.
       char ignore[16 * 9] = {};
       std::strcpy(ignore, "TREE");
       std::strcpy(ignore + 15 * 9, "SHRUB*");
       return DN_PutMapSettings("ST", "EN", "+", "TC", "OC", "CC", ignore);
     },
     Map,
     "\"ST\",\"EN\",\"+\",\"TC\",\"OC\",\"CC\",\"TREE\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
     "\"\",\"\",\"\",\"\",\"\",\"SHRUB*\",",
     nullptr},
    {"cross sections", [] { return DN_SetXSettings(1, 2, 3, 4, 5, 6); }, XSettings,
     "1,2,3,4,5,6,", nullptr},
    {"vertical design",
     [] { return DN_SetRdsValDesignSettings(0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6, 7, 8, 9, "k.tab"); },
     ValDesign, "0.5,1.5,2.5,3.5,4.5,5.5,6,7,8,9,\"k.tab\",", nullptr},
    {"streams",
     [] {
       // Nine reals, 1 to 9, then seven integers, 10 to 16. This row needs the getter that also
       // reports the seventh integer, as the other one would drop the 16.
       return DN_SetStreamSettings(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, "EAST",
                                   "WEST");
     },
     StreamsWithSeventh, "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,\"EAST\",\"WEST\",16", nullptr},
    {"segment labels", [] { return DN_SetSegmentLabelInfo(2.5, 3, 6, 1, 2, 3, 4, 5, 6); },
     SegmentLabelInfo, "2.5,3,6,1,2,3,4,5,6,", nullptr},
    {"drafting",
     [] {
       // The angle is kept in degrees as a 32-bit float: 30 degrees, exact in both.
       return DN_SetDraftSettings(0.75, 0.5235987755982988, 0.25, 0.625, 0.375, 1, 2, 3, 4, 5, 6, 7,
                                  9, 30);
     },
     Draft, "0.75,0.523598775598299,0.25,0.625,0.375,1,2,3,4,5,6,7,9,30,", nullptr},
    {"horizontal labels",
     [] {
       return DN_SetHorzLabelSettings(50, 1.5, 10, 0.5, 2.5, 3.5, 1, 0, 1, 1, 0, 2, "HAL TEXT",
                                      "R,A", "A", "romans");
     },
     HorzLabels, "50,1.5,10,0.5,2.5,3.5,1,0,1,1,0,2,\"HAL TEXT\",\"R,A\",\"A\",\"romans\",",
     nullptr},
    {"vertical labels",
     [] {
       return DN_SetVertLabelSettings(1.5, 2.5, 60, 20, 3.5, 1, 1, 0, 0, 1, 1, 0, "VAL TEXT",
                                      "K,LC", "romans", "simplex", "italic");
     },
     VertLabels,
     "1.5,2.5,60,20,3.5,1,1,0,0,1,1,0,\"VAL TEXT\",\"K,LC\",\"romans\",\"simplex\",\"italic\",",
     nullptr},
    {"horizontal grid labels", [] { return DN_SetHorzGridLabelSettings(250, 1, "GRID", "romans"); },
     HorzGridLabels, "250,1,\"GRID\",\"romans\",", nullptr},
    {"vertical grid labels",
     [] { return DN_SetVertGridLabelSettings(200, 5, 2, "STA", "ELEV", "romans", "simplex"); },
     VertGridLabels, "200,5,2,\"STA\",\"ELEV\",\"romans\",\"simplex\",", nullptr},
    {"curve abbreviations",
     [] {
       // The record starts cleared and each text gets its own index, so C0= to C11= prove that the
       // twelve texts keep their order. The size limit would cut a text that is too long instead
       // of writing into the next one.
       DnAbbrevCurve r{};
       for (int k = 0; k < 12; ++k)
         std::snprintf(r.text[k], sizeof r.text[k], "C%d=", k);
       return DN_SetAbbrevCurveSettings(&r);
     },
     Abbrev<DnAbbrevCurve, DN_GetAbbrevCurveSettings>,
     "\"C0=\",\"C1=\",\"C2=\",\"C3=\",\"C4=\",\"C5=\",\"C6=\",\"C7=\",\"C8=\",\"C9=\",\"C10=\","
     "\"C11=\",",
     nullptr},
    {"table titles",
     [] {
       DnAbbrevTable r{};
       for (int k = 0; k < 10; ++k)
         std::snprintf(r.text[k], sizeof r.text[k], "TITLE %d", k);
       return DN_SetAbbrevTableSettings(&r);
     },
     Abbrev<DnAbbrevTable, DN_GetAbbrevTableSettings>,
     "\"TITLE 0\",\"TITLE 1\",\"TITLE 2\",\"TITLE 3\",\"TITLE 4\",\"TITLE 5\",\"TITLE 6\","
     "\"TITLE 7\",\"TITLE 8\",\"TITLE 9\",",
     nullptr},
    {"spiral abbreviations",
     [] {
       // Eleven texts here, against twelve for curves and ten for table titles; the loop bound has
       // to match the record's row count.
       DnAbbrevSpiral r{};
       for (int k = 0; k < 11; ++k)
         std::snprintf(r.text[k], sizeof r.text[k], "S%d=", k);
       return DN_SetAbbrevSpiralSettings(&r);
     },
     Abbrev<DnAbbrevSpiral, DN_GetAbbrevSpiralSettings>,
     "\"S0=\",\"S1=\",\"S2=\",\"S3=\",\"S4=\",\"S5=\",\"S6=\",\"S7=\",\"S8=\",\"S9=\",\"S10=\",",
     nullptr},
    {"profile abbreviations",
     [] {
       DnAbbrevProfile r{};
       for (int k = 0; k < 12; ++k)
         std::snprintf(r.text[k], sizeof r.text[k], "P%d", k);
       return DN_SetAbbrevProfileSettings(&r);
     },
     Abbrev<DnAbbrevProfile, DN_GetAbbrevProfileSettings>,
     "\"P0\",\"P1\",\"P2\",\"P3\",\"P4\",\"P5\",\"P6\",\"P7\",\"P8\",\"P9\",\"P10\",\"P11\",",
     nullptr},
    {"point-label abbreviations",
     [] {
       DnAbbrevPointLabel r{};
       for (int k = 0; k < 12; ++k)
         std::snprintf(r.text[k], sizeof r.text[k], "K%d", k);
       return DN_SetAbbrevPointLabelSettings(&r);
     },
     Abbrev<DnAbbrevPointLabel, DN_GetAbbrevPointLabelSettings>,
     "\"K0\",\"K1\",\"K2\",\"K3\",\"K4\",\"K5\",\"K6\",\"K7\",\"K8\",\"K9\",\"K10\",\"K11\",",
     nullptr},
    {"texts", [] { return DN_SetTextSettings(1.5, 1, 2, 3, 4); }, TextSettings, "1.5,1,2,3,4,",
     nullptr},
    {"display",
     [] {
       // The first argument goes in as 0 but is reported as 1, so the expected text starts with 1;
       // the fourteen integers 11 to 24 come back unchanged.
       return DN_SetDisplaySettings(0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24);
     },
     Display, "1,11,12,13,14,15,16,17,18,19,20,21,22,23,24,", nullptr},
    {"links",
     [] {
       return DN_SetLinkSettings(1.0, 500, 0.5, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, "A", "B", "C",
                                 "D");
     },
     Links, "1,500,0.5,3,4,5,6,7,8,9,10,11,12,\"A\",\"B\",\"C\",\"D\",", nullptr},
};

TEST_F(SettingsExports, EachGroupRoundTripsThroughItsSetterAndTheProjectFile) {
  for (int unitSystem : {0, 1}) {
    SCOPED_TRACE(unitSystem ? "metric" : "English");
    NewProject(unitSystem);
    // The setters run one after another on the same project and nothing is reset between them, so
    // the file written later holds the changes of the whole table at once.
    for (const Change &c : kChanges) {
      ASSERT_EQ(c.set(), 0) << c.name;
      EXPECT_EQ(c.get(), c.expected) << c.name;
    }
    // The terrain layer and the drainage settings (set by the drainage command).
    int32_t error = 0;
    {
      // The lock covers the direct work on engine data and is released at the end of the block,
      // before the DN_ calls that follow.
      corvex::EngineLock lock;
      // The layer has to exist before DN_SetDtmLayer names it, because an unknown name is refused.
      // The result must be above 0.
      ASSERT_GT(layer_Add("GROUND", 3, 3, 0, 1, 0, 1, 0, &error), 0);
      // The values go straight into the settings group here, and the Drainage getter reads them
      // back after the file round trip.
      DrainageGroup &d = settings_Groups()->drainage;
      d.depth = 1.25;
      std::strcpy(d.layer, "SWALES");
    }
    ASSERT_EQ(DN_SetDtmLayer("GROUND"), 0);
    SaveAndRead();
    // The whole table is compared again only after all setters have run and the file has been
    // read. A group that overwrites part of another, in memory or in the file, passes the first
    // loop and fails here.
    for (const Change &c : kChanges)
      EXPECT_EQ(c.get(), c.afterFile ? c.afterFile : c.expected) << c.name;
    EXPECT_EQ(DtmLayer(), "\"GROUND\",");
    EXPECT_EQ(Drainage(), "1.25,\"SWALES\",");
    int32_t unit = -1;
    // Only the unit system is wanted; null is accepted for the other six outputs. The check shows
    // that the file keeps the unit system, so the metric round really ends in a metric project.
    ASSERT_EQ(DN_GetProjectUnits(&unit, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(unit, unitSystem);
    ASSERT_EQ(DN_CloseProject(), 0);
  }
}

// Per-unit-system values belong to the unit system current when they were set.
TEST_F(SettingsExports, UnitSystemValuesStayWithTheirSystem) {
  NewProject(0);
  ASSERT_EQ(DN_SetDesignSettings(0.5, 1.0, 9, 8, 7, 6, 0.25, 'R', 'R', 0), 0);
  ASSERT_EQ(DN_SetRdsValDesignSettings(0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6, 7, 8, 9, "feet.tab"), 0);
  ASSERT_EQ(DN_SetProjectUnits(1, 0, 2, 2, 0, 0, 0), 0);
  // In metric, the third to sixth values are back at their defaults 3.5, 0.5, 4.25 and 2 instead
  // of 9, 8, 7 and 6. The two angles, the 0.25 and the integers have one copy for both systems and
  // stay as set.
  EXPECT_EQ(Design(), "0.5,1,3.5,0.5,4.25,2,0.25,82,82,0,");
  // Here the second, third and sixth values and the file name belong to the unit system: 1.5, 2.5,
  // 5.5 and feet.tab give way to 0, 0, 50 and an empty name. The rest is shared.
  EXPECT_EQ(ValDesign(), "0.5,0,0,3.5,4.5,50,6,7,8,9,\"\",");
  // Saved while metric is current, so the English values checked below can only come back if the
  // file carries both sets.
  SaveAndRead();
  ASSERT_EQ(DN_SetProjectUnits(0, 0, 2, 2, 0, 0, 0), 0);
  EXPECT_EQ(Design(), "0.5,1,9,8,7,6,0.25,82,82,0,");
  EXPECT_EQ(ValDesign(), "0.5,1.5,2.5,3.5,4.5,5.5,6,7,8,9,\"feet.tab\",");
}

TEST_F(SettingsExports, EdgeCasesOfTheSetters) {
  NewProject(0);
  // Any kind but 1 to 3 is stored as "SOFT", which reads back as kind 0.
  ASSERT_EQ(DN_SetDesignSettings(0.5, 1.0, 1, 2, 3, 4, 0.25, 'R', 'R', 7), 0);
  EXPECT_EQ(Design(), "0.5,1,1,2,3,4,0.25,82,82,0,");
  // The counterpart of the 7 above: a kind from 1 to 3 comes back as it was given.
  ASSERT_EQ(DN_SetDesignSettings(0.5, 1.0, 1, 2, 3, 4, 0.25, 'R', 'R', 2), 0);
  EXPECT_EQ(Design(), "0.5,1,1,2,3,4,0.25,82,82,2,");
  // Angles beyond 1000 in magnitude count as 0.
  ASSERT_EQ(DN_SetDesignSettings(1001, -1001, 1, 2, 3, 4, 2000, 'R', 'R', 1), 0);
  // The angles 1001, -1001 and 2000 come back as 0, while the lengths 1 to 4 between them are
  // kept.
  EXPECT_EQ(Design(), "0,0,1,2,3,4,0,82,82,1,");

  // A 15-character stream name is kept whole and returned with its first 14 characters.
  ASSERT_EQ(DN_SetStreamSettings(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 "ABCDEFGHIJKLMNO", "SHORT"),
            0);
  // O, the fifteenth character, is missing from the getter's answer, though the next check finds
  // it in the stored group.
  EXPECT_EQ(Streams(), "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\"ABCDEFGHIJKLMN\",\"SHORT\",");
  {
    corvex::EngineLock lock;
    // Built with an explicit length of 15, so the comparison does not rely on a terminator behind
    // the name.
    EXPECT_EQ(std::string(settings_Groups()->stream.name1, 15), "ABCDEFGHIJKLMNO");
  }

  // Profile layer names keep 16 characters and their terminator.
  ASSERT_EQ(DN_SetProfileSettings(0, 1, 100, 0, 'B', 0, "ABCDEFGHIJKLMNOPQRS", "EXACTLY16CHARSXX"),
            0);
  // The 19-character name loses QRS, while the name of exactly 16 characters comes back whole, so
  // the cut falls at 16 and not at 15.
  EXPECT_EQ(Profiles(), "0,1,100,0,66,0,\"ABCDEFGHIJKLMNOP\",\"EXACTLY16CHARSXX\",");
  {
    corvex::EngineLock lock;
    const ProfileGroup &p = settings_Groups()->profile;
    // The two names lie next to each other in the block, from byte 4 and from byte 21, with 17
    // bytes each. The byte 16 places after each start must be 0, or reading the first name would
    // run on into the second.
    EXPECT_EQ(p.block[21 + 16], 0);
    EXPECT_EQ(p.block[4 + 16], 0);
  }

  // The terrain layer must name an existing layer of at most 16 characters.
  EXPECT_EQ(DN_SetDtmLayer("NOSUCHLAYER"), -1);
  // A new project already has a layer named 0, so this name is accepted without adding one.
  EXPECT_EQ(DN_SetDtmLayer("0"), 0);
  EXPECT_EQ(DtmLayer(), "\"0\",");
  EXPECT_EQ(DN_SetDtmLayer("ABCDEFGHIJKLMNOPQ"), -1);
  EXPECT_EQ(DN_SetDtmLayer(nullptr), -1);
  EXPECT_EQ(DN_GetDtmLayer(nullptr), -1);
  // The refused calls since then have left the stored name as it was.
  EXPECT_EQ(DtmLayer(), "\"0\",");

  // The contour getter needs its first ten pointers; the rest may be null.
  double r[3];
  int32_t i[7];
  // Three reals and six integers make nine pointers; the tenth is null, and the call fails. The
  // next call supplies i[6] as the tenth and succeeds with nulls behind it.
  EXPECT_EQ(DN_GetContourSettings(&r[0], &r[1], &r[2], &i[0], &i[1], &i[2], &i[3], &i[4], &i[5],
                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr),
            -1);
  EXPECT_EQ(DN_GetContourSettings(&r[0], &r[1], &r[2], &i[0], &i[1], &i[2], &i[3], &i[4], &i[5],
                                  &i[6], nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(r[0], 2.0);
  // Contour settings change no dirty mark; the others do.
  int32_t lockState = 0;
  // The setters above have left the project marked as changed. Writing it clears the mark, so what
  // Dirty reports next comes from the call under test alone.
  ASSERT_EQ(DN_WriteProject(0, path_.c_str(), &lockState), 0);
  ASSERT_EQ(Dirty(), 0);
  ASSERT_EQ(DN_SetContourSettings(5, 250, 0.5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, "", "",
                                  ""),
            0);
  EXPECT_EQ(Dirty(), 0);
  ASSERT_EQ(DN_SetXSettings(1, 2, 3, 4, 5, 6), 0);
  EXPECT_NE(Dirty(), 0);
}

// A plain TEST without the fixture, as nothing here may open a project.
TEST(SettingsExportsNoProject, GettersAndSettersFailWithoutAProject) {
  EXPECT_EQ(DN_SetDrawingSwitches(1, 1, 1, 1, 1), -1);
  int32_t boxes = 7;
  EXPECT_EQ(DN_GetDrawingSwitches(&boxes, nullptr, nullptr, nullptr, nullptr), -1);
  // A failed getter must leave the caller's variable alone; the 7 put in beforehand would show a
  // stray write. The name and the depth below are checked in the same way.
  EXPECT_EQ(boxes, 7);
  char name[17] = "untouched";
  double depth = 7;
  EXPECT_EQ(DN_GetDtmLayer(name), -1);
  EXPECT_STREQ(name, "untouched");
  EXPECT_EQ(DN_GetDrainageSettings(&depth, name), -1);
  EXPECT_EQ(depth, 7);
  EXPECT_EQ(DN_SetXSettings(1, 2, 3, 4, 5, 6), -1);
  EXPECT_EQ(DN_PutMapSettings("", "", "", "", "", "", nullptr), -1);
}

} // namespace

namespace {

TEST_F(SettingsExports, FieldTraverseValuesAndAreasAsText) {
  NewProject(0);
  // Radians in one degree. The angles go to the engine in radians, while the expected texts are
  // easier to follow in degrees.
  constexpr double kDegree = 0.017453292519943295;
  char distance[64] = "x", vertical[64] = "x", angle[64] = "x";
  // A slope distance of 100 at zenith 60: the vertical distance 50 with the distance
  // decimals (2); the percent slope of zenith 84.2894 (grade 10 %) with the percent-slope
  // decimals (3).
  ASSERT_EQ(DN_FieldTFmtDistVAHA(100, 90 * kDegree, 60 * kDegree, -1, 13, 7, distance, vertical,
                                 angle),
            0);
  // 100 * cos(60 degrees) = 50, written with the letter D in front and two decimals.
  EXPECT_STREQ(vertical, "D50.00");
  EXPECT_NE(distance[0], '\0');
  EXPECT_NE(angle[0], '\0');
  // A 10 % grade rises atan(0.1) = 5.7106 degrees above the horizontal, so its zenith angle is 90
  // - 5.7106 = 84.2894 degrees, turned back into radians here.
  const double grade10 = (90 - std::atan(0.1) / kDegree) * kDegree;
  ASSERT_EQ(DN_FieldTFmtDistVAHA(100, 0, grade10, -1, 13, 3, distance, vertical, angle), 0);
  EXPECT_STREQ(vertical, "10.000%");
  // A kind without decimals of its own (9, elevations) leaves the vertical text empty.
  ASSERT_EQ(DN_FieldTFmtDistVAHA(100, 0, grade10, -1, 13, 9, distance, vertical, angle), 0);
  // The buffer still held 10.000% from the call before, so an empty string proves that the call
  // cleared it and did not merely skip it.
  EXPECT_STREQ(vertical, "");
  EXPECT_EQ(DN_FieldTFmtDistVAHA(100, 0, grade10, -1, 13, 3, distance, nullptr, angle), -1);

  char area[64] = "x";
  ASSERT_EQ(DN_FormatArea(43560, 0, 1, 2, area), 0);
  // An acre is 43560 square feet, hence 1.00. Only the number is looked for, so the wording around
  // it may change without breaking the test.
  EXPECT_NE(std::string(area).find("1.00"), std::string::npos) << area;
  EXPECT_EQ(DN_FormatArea(1, 0, 0, 2, nullptr), -1);
}

} // namespace

namespace {

std::string Switches() {
  int32_t v[5];
  if (DN_GetDrawingSwitches(&v[0], &v[1], &v[2], &v[3], &v[4]) != 0)
    return "failed";
  return Out().I(v).text;
}
std::string Freezes() {
  // Starts at -1, which is neither freeze state, so a getter that returned 0 without writing would
  // be noticed.
  int32_t set = -1;
  if (DN_GetLabelSetFreeze(&set) != 0)
    return "failed";
  // Taken only after the DN_ call, for the direct read of the table freeze. The text gives the
  // label-table freeze first and the label-set freeze second.
  corvex::EngineLock lock;
  return Out().I(table_GetFreeze()).I(set).text;
}
// The drawing settings as the plotters read them: the smallest text, the pen-by-size table's
// switch and the pens of sizes 0.05 and 0.2, the radius and delta prefixes.
std::string DrawingAsRead() {
  corvex::EngineLock lock;
  return Out()
      .D(text_SmallestSize())
      .I(text_PenTableOn())
      .I(text_PenBySize(0.05))
      .I(text_PenBySize(0.2))
      .S(text_CurvePrefix(kPrefixRadius).c_str())
      .S(text_CurvePrefix(kPrefixDelta).c_str())
      .text;
}

// The project file with the index entry of the engine's own settings chunk given another id,
// as a file written without that chunk reads.
void HideOwnChunk(const std::string &path) {
  // The whole file is held in memory and only the two id bytes of one index entry change, so the
  // offsets and sizes stay valid and the chunk's data remains in place under an id the reader does
  // not look for.
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Copies the four bytes out instead of casting a pointer, since an offset in the file need not
  // be aligned for an integer.
  auto i32 = [&](std::size_t at) {
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  const std::size_t index = static_cast<std::size_t>(i32(1024 + 36)); // next of the first block
  // The index block has its entry count at byte 32 and its entries from byte 40 on, eight bytes
  // each with a two-byte id in front. Entry 3, for example, starts at 40 + 8 * 3 = 64.
  const int32_t entries = i32(index + 32);
  int hidden = 0;
  for (int32_t k = 0; k < entries; ++k) {
    const std::size_t at = index + 40 + 8 * static_cast<std::size_t>(k);
    uint16_t id = 0;
    std::memcpy(&id, bytes.data() + at, 2);
    if (id == kOwnSettingsChunk) {
      const uint16_t other = 1900;
      std::memcpy(bytes.data() + at, &other, 2);
      ++hidden;
    }
  }
  // Exactly one entry must match. On none or several the function returns here, before the file is
  // rewritten, and the test fails instead of passing on an unchanged file.
  ASSERT_EQ(hidden, 1);
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the caller opens the project again.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class DrawingSettings : public SettingsExports {
protected:
  // Every value of the groups below changed from its default.
  void ChangeAll() {
    ASSERT_EQ(DN_SetProfileSettings(2.5, 3.5, 4.5, 7, 'A', 9, "GROUND", "SECTIONS"), 0);
    ASSERT_EQ(DN_SetDrawingSwitches(1, 2, 3, 4, 5), 0);
    ASSERT_EQ(DN_SetDisplaySettings(1, 1, 0, 9, 0, 0, 0, 0, 0, 0, 1, 10, 5, 10, 0), 0);
    // Two size ranges are filled and the other four rows stay 0. Size 0.05 falls within 0.01 to
    // 0.099 and gets pen 3; size 0.2 falls within 0.1 to 0.5 and gets pen 4. These are the 3 and 4
    // in kDrawing.
    const double low[6] = {0.01, 0.1}, high[6] = {0.099, 0.5};
    const int32_t pens[6] = {3, 4};
    ASSERT_EQ(DN_SetDisplayAutoSettings(low, high, pens, 0, 1, 0, 0, 0, 0, "", ""), 0);
    DnAbbrevCurve curve;
    // Reads the current texts first because the setter takes the whole record; changing only rows
    // 2 and 3, the radius and delta prefixes, keeps the other ten.
    ASSERT_EQ(DN_GetAbbrevCurveSettings(&curve), 0);
    std::strcpy(curve.text[2], "RAD=");
    std::strcpy(curve.text[3], "DELTA=");
    ASSERT_EQ(DN_SetAbbrevCurveSettings(&curve), 0);
    ASSERT_EQ(DN_LabelTableFreeze(1), 0);
    ASSERT_EQ(DN_SetLabelSetFreeze(1), 0);
  }
  static constexpr const char *kProfiles = "2.5,3.5,4.5,7,65,9,\"GROUND\",\"SECTIONS\",";
  // In the order of DrawingAsRead: smallest text 9, pen table on, pens 3 and 4, then the two
  // prefixes. Change it together with ChangeAll.
  static constexpr const char *kDrawing = "9,1,3,4,\"RAD=\",\"DELTA=\",";
};

TEST_F(DrawingSettings, ChangedValuesSurviveASave) {
  for (int unitSystem : {0, 1}) {
    SCOPED_TRACE(unitSystem ? "metric" : "English");
    NewProject(unitSystem);
    // The defaults are checked before the change, so the later checks cannot pass on values left
    // over from the round before. No pen is assigned yet, which reads as -1.
    ASSERT_EQ(Switches(), "0,0,0,0,0,");
    ASSERT_EQ(Freezes(), "0,0,");
    ASSERT_EQ(DrawingAsRead(), "5,0,-1,-1,\"Rc=\",\"^c=\",");
    ChangeAll();
    EXPECT_EQ(Switches(), "1,2,3,4,5,");
    EXPECT_EQ(DrawingAsRead(), kDrawing);
    SaveAndRead();
    EXPECT_EQ(Profiles(), kProfiles);
    EXPECT_EQ(Switches(), "1,2,3,4,5,");
    EXPECT_EQ(DrawingAsRead(), kDrawing);
    EXPECT_EQ(Freezes(), "1,1,");
    // A read of the settings alone (a prototype) takes them too.
    ASSERT_EQ(DN_CloseProject(), 0);
    int32_t lockState = 0;
    // The project was closed just before, so these values can come only from the file.
    ASSERT_EQ(DN_ReadProjectSettings(path_.c_str(), &lockState), 0);
    EXPECT_EQ(Profiles(), kProfiles);
    EXPECT_EQ(Switches(), "1,2,3,4,5,");
    EXPECT_EQ(Freezes(), "1,1,");
    ASSERT_EQ(DN_CloseProject(), 0);
  }
}

TEST_F(DrawingSettings, TheSwitchAndFreezeSettersMarkTheProjectChanged) {
  NewProject(0);
  int32_t lockState = 0;
  ASSERT_EQ(DN_WriteProject(0, path_.c_str(), &lockState), 0);
  ASSERT_EQ(Dirty(), 0);
  ASSERT_EQ(DN_SetDrawingSwitches(0, 0, 1, 0, 0), 0);
  EXPECT_NE(Dirty(), 0);
  // Each output is optional: a call with five nulls still succeeds while a project is open.
  EXPECT_EQ(DN_GetDrawingSwitches(nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  // The label-table freeze is saved with the project: a close must not drop it unasked.
  for (int32_t on : {1, 0}) {
    ASSERT_EQ(DN_WriteProject(0, path_.c_str(), &lockState), 0);
    ASSERT_EQ(Dirty(), 0);
    ASSERT_EQ(DN_LabelTableFreeze(on), 0);
    EXPECT_NE(Dirty(), 0) << on;
  }
}

// A file without the engine's own chunk (one written before it, or by another writer of the
// layout) reads with the defaults, whatever the project held before.
TEST_F(DrawingSettings, AFileWithoutTheOwnChunkReadsWithTheDefaults) {
  NewProject(0);
  ChangeAll();
  int32_t lockState = 0;
  ASSERT_EQ(DN_WriteProject(0, path_.c_str(), &lockState), 0);
  // Changes the file on disk while the project is still open; the close and read that follow bring
  // the edited file in.
  HideOwnChunk(path_);
  ASSERT_EQ(DN_CloseProject(), 0);
  ASSERT_EQ(DN_ReadProject(path_.c_str(), &lockState), 0);
  // Only the second value falls back, from 3.5 to the default 1. The other profile values and both
  // names return as set, so they do not depend on the hidden chunk.
  EXPECT_EQ(Profiles(), "2.5,1,4.5,7,65,9,\"GROUND\",\"SECTIONS\",");
  EXPECT_EQ(Switches(), "0,0,0,0,0,");
  EXPECT_EQ(Freezes(), "0,0,");
  // The values that the settings groups carry are read as before.
  EXPECT_EQ(DrawingAsRead(), kDrawing);
}

} // namespace
