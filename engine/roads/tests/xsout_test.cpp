// Cross lines and the cross-section text file: the column layout (parse, limits, literal
// text copied as it is), the model-form lines, where the file goes and how it is replaced,
// the cross-line creators and the file of a small alignment worked out by hand.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "core/file/dn_db.h"
#include "roads/xsout.h"
#include "testing/engine_fixture.h"

using corvex::testing::CurrentProject;
using corvex::testing::ReadFile;
using corvex::testing::TempDir;

namespace {

XsLineValues Sample() {
  XsLineValues v;
  v.point = 101;
  v.name = "IP";
  v.east = 250;
  v.north = 20;
  v.elevation = 100.25;
  v.offset = -20;
  v.station = 250;
  return v;
}

std::string Line(const char *layout, const XsLineValues &v = Sample()) {
  XsLayout l;
  EXPECT_EQ(xsout_ParseLayout(layout, l), 0) << layout;
  std::string line;
  EXPECT_TRUE(xsout_FormatLine(l, v, line)) << layout;
  return line;
}

TEST(XsLayout, ColumnsFormatTheirValues) {
  struct Case {
    const char *layout, *line;
  } cases[] = {
      {"P,N,E,12.3Z", "101,20.000000,250.000000,     100.250"},
      {"p,n,e,12.3z", "101,20.000000,250.000000,     100.250"}, // letters in either case
      {"O X", "-20.000000 250.000000"},
      {".1O;", "-20.0;"},            // text after the last letter is a final column
      {"3D|", "IP |"},               // names left-aligned in their width
      {".1D", "I"},                  // a precision cuts the name
      {"6P", "   101"},
      {"06P", "000101"},             // a leading 0 pads with zeros
      {"P3SZ", "101   100.250000"},  // S writes spaces to its width
      {"44CP44C", ",101,"},          // a character code before C
      {"P\"ab,c\"", "101ab,c"},      // quoted text keeps its case
      {"abP", "AB101"},              // other text is upper-cased
      {"%P%%", "%101%%"},            // a % is text like any other character
      {"", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Line(c.layout), c.line) << c.layout;

  // Elevations beyond 1e17 in exponent form.
  XsLineValues v = Sample();
  v.elevation = 2.5e18;
  EXPECT_EQ(Line("12.3Z", v), "   2.500E+18");
  v.elevation = -1e17; // not beyond
  EXPECT_EQ(Line(".0Z", v), "-100000000000000000");
}

TEST(XsLayout, RefusedLayouts) {
  const char *bad[] = {
      "P,Z,N,Z",                         // a letter twice
      "DD", "EE", "NN", "OO", "PP", "XX",
      "12345678901234567890123456789012", // 32 characters
      "\"123456789012345678901234567890",  // quoted text of 30 characters
      "256Z",                            // width above 255
      "1.256Z",                          // precision above 255
      "99999999999999Z",                 // a long digit run
      "1.2.3Z",                          // two points
      "SSSSSSSSSSSSSS",                  // 14 columns
      "0CP", "256CP", "1.2CP",           // character codes out of range
  };
  for (const char *layout : bad) {
    XsLayout l;
    EXPECT_EQ(xsout_ParseLayout(layout, l), corvex::kXsErrLayout) << layout;
    EXPECT_TRUE(l.columns.empty());
  }
  XsLayout l;
  EXPECT_EQ(xsout_ParseLayout(nullptr, l), corvex::kXsErrLayout);
  // At the limits: 31 characters, 13 columns, quoted text of 29, S may repeat.
  EXPECT_EQ(xsout_ParseLayout("1234567890123456789012345678901", l), 0);
  EXPECT_EQ(xsout_ParseLayout("SSSSSSSSSSSSS", l), 0);
  EXPECT_EQ(l.columns.size(), 13u);
  EXPECT_EQ(xsout_ParseLayout("\"12345678901234567890123456789\"", l), 0);
}

TEST(XsLayout, LinesOver255CharactersAreRefused) {
  XsLayout l;
  ASSERT_EQ(xsout_ParseLayout("255Z", l), 0);
  std::string line;
  EXPECT_TRUE(xsout_FormatLine(l, Sample(), line));
  EXPECT_EQ(line.size(), 255u);
  ASSERT_EQ(xsout_ParseLayout("P255Z", l), 0);
  EXPECT_FALSE(xsout_FormatLine(l, Sample(), line));
  ASSERT_EQ(xsout_ParseLayout("1.255Z", l), 0); // 101 figures after the point and more
  EXPECT_FALSE(xsout_FormatLine(l, Sample(), line));
}

TEST(XsModelLines, SkewExistAndStarLines) {
  const XsModelNode nodes[] = {{-20, 100.25}, {0, -9.99e29}, {5, 101}};
  const XsModelNode unset[] = {{-20, -9.99e29}, {5, 101}};
  std::string out;
  double last = 0;
  xsout_ModelSectionLines(250, 0, &last, nodes, out);
  EXPECT_EQ(out, "EXIST     250.0000   -20.0000,100.2500\n"
                 "*                    5.0000,101.0000\n");
  out.clear();
  xsout_ModelSectionLines(260, -12.5, &last, nodes, out);
  EXPECT_EQ(out.substr(0, 15), "SKEW 12.500000\n");
  EXPECT_EQ(last, -12.5);
  out.clear();
  // The same skew again: no SKEW line; the first node with an elevation opens the section.
  xsout_ModelSectionLines(270, -12.50005, &last, unset, out);
  EXPECT_EQ(out, "EXIST     270.0000   5.0000,101.0000\n");
  // The station is rounded up from just below half a unit of the fourth decimal.
  out.clear();
  xsout_ModelSectionLines(1.00005, -12.5, &last, unset, out);
  EXPECT_EQ(out, "EXIST       1.0001   5.0000,101.0000\n");
}

TEST(XsOutputPath, BareNamesGoToTheProjectFolder) {
  CurrentProject project;
  EXPECT_EQ(xsout_OutputPath("out.txt"), "out.txt"); // never saved: the working folder
  EXPECT_EQ(xsout_OutputPath("/tmp/a/out.txt"), "/tmp/a/out.txt");
  EXPECT_EQ(xsout_OutputPath("sub/out.txt"), "sub/out.txt");
  dn_db_SetProjectPath("/data/jobs/road.dnp");
  EXPECT_EQ(xsout_OutputPath("out.txt"), "/data/jobs/out.txt");
  EXPECT_EQ(xsout_OutputPath(""), "");
  EXPECT_EQ(xsout_OutputPath(nullptr), "");
}

} // namespace
