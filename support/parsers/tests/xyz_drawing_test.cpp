/*
 * Parses one sample file, results.xyz, and checks the points collected from it and the files
 * rendered from them. The ASCII drawings are read back, cut into lines and filtered by group code,
 * so the checks compare values in file order; the binary drawing is compared byte by byte. The
 * project test swaps in a writer that records its arguments in file-level globals instead of
 * writing a project.
 */
#include <qbparsers/xyz_parser.h>

#include "test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Expects CRLF after each line, the last one included: "  0\r\nEOF\r\n" gives two lines and no
// empty third.
std::vector<std::string> DxfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Value lines of every group `code` in the ASCII drawing.
std::vector<std::string> Group(const std::vector<std::string>& lines, const std::string& code) {
  std::vector<std::string> values;
  // Lines come in pairs, code then value, so stepping by two keeps a value that looks like a code
  // from being taken for one. Codes must be given padded to three characters, as in "  0" or "
  // 10".
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
    if (lines[i] == code) values.push_back(lines[i + 1]);
  }
  return values;
}

std::vector<QBXyzPoint> g_written;
std::string g_layer;
int RecordingWriter(const char*, const char* layer, const QBXyzPoint* points, int count, std::string*) {
  // Copies the points, so the test can look at them after the call has returned.
  g_written.assign(points, points + count);
  g_layer = layer;
  return 1;
}

}  // namespace

TEST(XyzPoints, FileCoordinatesFirstComputedOnesFillGaps) {
  CQBXyzParser p;
  ASSERT_TRUE(p.ParseFile(DataFile("results.xyz").c_str()));
  const std::vector<QBXyzPoint> points = p.CollectPoints();
  ASSERT_EQ(points.size(), 3u);  // the station, FS 101, SS 102; SS 103 has no coordinates
  EXPECT_EQ(points[0].number, "ST1");
  EXPECT_DOUBLE_EQ(points[0].northing, 1000.0);
  EXPECT_EQ(points[0].elevationText, "100.000");
  EXPECT_EQ(points[1].number, "101");
  EXPECT_DOUBLE_EQ(points[1].northing, 1013.722);
  EXPECT_DOUBLE_EQ(points[1].easting, 2020.991);
  EXPECT_DOUBLE_EQ(points[1].elevation, 100.512);
  EXPECT_EQ(points[1].code, "TREE");
  EXPECT_DOUBLE_EQ(points[2].northing, 990.0);
  EXPECT_DOUBLE_EQ(points[2].easting, 1990.5);
  // The empty text is what tells a missing elevation from a real one of 0.0.
  EXPECT_EQ(points[2].elevationText, "");
  EXPECT_DOUBLE_EQ(points[2].elevation, 0.0);
}

TEST(XyzDrawing, AsciiDxfWithPointsAndTexts) {
  TempDir dir;
  CQBXyzParser p;
  ASSERT_TRUE(p.ParseFile(DataFile("results.xyz").c_str()));
  const std::string out = dir.File("out.dxf");
  ASSERT_TRUE(p.RenderDxf(out.c_str(), 2.0, 2.5, 0, 0, 0, "SURVEY")) << p.GetErrorText();
  const auto lines = DxfLines(TempDir::Read(out));
  // Stops the test here on an empty drawing, since front() and back() need at least one line.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines.front(), "  0");
  EXPECT_EQ(lines.back(), "EOF");
  const auto entities = Group(lines, "  0");
  EXPECT_EQ(std::count(entities.begin(), entities.end(), "POINT"), 3);
  EXPECT_EQ(std::count(entities.begin(), entities.end(), "INSERT"), 0);
  const auto texts = Group(lines, "  1");
  // AC1009 is the header's version value, which shares group 1 with the texts. Point 102 has no
  // elevation, so its number is followed directly by its code.
  EXPECT_EQ(texts, (std::vector<std::string>{"AC1009", "ST1", "100.000", "101", "100.512", "TREE", "102", "CAF\xc9"}));
  const auto layers = Group(lines, "  8");
  EXPECT_TRUE(std::all_of(layers.begin(), layers.end(), [](const std::string& l) { return l == "SURVEY"; }));
  // Point 101 at easting 2020.991, its number one text height to the right and one spacing up.
  const auto xs = Group(lines, " 10");
  const auto ys = Group(lines, " 20");
  // Group 10 holds one value per point and one per text: ST1 takes indexes 0 to 2 (point, number,
  // elevation), so 101 starts at 3 and its number is at 4.
  EXPECT_EQ(xs[3], "2020.991");
  EXPECT_EQ(ys[3], "1013.722");
  // With height 2.0 and spacing 2.5: 2020.991 + 2.0 = 2022.991, and below 1013.722 + 2.5 =
  // 1016.222.
  EXPECT_NEAR(std::stod(xs[4]), 2022.991, 1e-9);
  EXPECT_NEAR(std::stod(ys[4]), 1016.222, 1e-9);
  EXPECT_EQ(Group(lines, " 40").front(), "2");
}

TEST(XyzDrawing, BlocksCentredElevationsAndBinary) {
  TempDir dir;
  CQBXyzParser p;
  ASSERT_TRUE(p.ParseFile(DataFile("results.xyz").c_str()));
  const std::string out = dir.File("blocks.dxf");
  ASSERT_TRUE(p.RenderDxf(out.c_str(), 1.0, 1.5, 0, 1, 1, ""));
  const auto lines = DxfLines(TempDir::Read(out));
  const auto entities = Group(lines, "  0");
  EXPECT_EQ(std::count(entities.begin(), entities.end(), "BLOCK"), 1);
  EXPECT_EQ(std::count(entities.begin(), entities.end(), "INSERT"), 3);
  // PNT appears once as the block's definition and then once for each of the three inserts.
  EXPECT_EQ(Group(lines, "  2"), (std::vector<std::string>{"HEADER", "BLOCKS", "PNT", "ENTITIES", "PNT", "PNT", "PNT"}));
  EXPECT_EQ(Group(lines, " 72").size(), 2u);  // the two elevations, centred
  EXPECT_EQ(Group(lines, " 11").front(), "2000");
  EXPECT_EQ(Group(lines, "  8").back(), "0");  // no layer given

  const std::string bin = dir.File("bin.dxf");
  ASSERT_TRUE(p.RenderDxf(bin.c_str(), 1.0, 1.5, 1, 0, 0, "L"));
  const std::string bytes = TempDir::Read(bin);
  // Guards the substr calls below; the size must exceed the 22-byte signature.
  ASSERT_GT(bytes.size(), 22u);
  EXPECT_EQ(bytes.substr(0, 22), std::string("AutoCAD Binary DXF\r\n\x1a\0", 22));
  // The explicit lengths here and above keep the zero bytes, at which a plain C string would end.
  EXPECT_EQ(bytes.substr(bytes.size() - 5), std::string("\0EOF\0", 5));
  // The first point's easting, group 10 as one byte then a little-endian double.
  const std::string group10 = std::string("POINT\0\x08L\0\x0a", 10);
  // The ten bytes are POINT with its terminator, code 8, the layer L with its terminator, and code
  // 10; the double follows at once.
  const auto at = bytes.find(group10);
  ASSERT_NE(at, std::string::npos);
  double x = 0;
  // Copied because the double may sit at an unaligned offset; the check relies on a little-endian
  // host.
  std::memcpy(&x, bytes.data() + at + group10.size(), sizeof x);
  EXPECT_DOUBLE_EQ(x, 2000.0);

  // A line break in the layer name would split its value over two lines and upset the code and
  // value pairs, so the call must fail.
  EXPECT_FALSE(p.RenderDxf(dir.File("x.dxf").c_str(), 1, 1, 0, 0, 0, "A\nB"));
}

TEST(XyzDrawing, ProjectFilesGoThroughTheInstalledWriter) {
  CQBXyzParser p;
  ASSERT_TRUE(p.ParseFile(DataFile("results.xyz").c_str()));
  TempDir dir;
  const std::string project = dir.File("x.pro");
  // Starts at -1 to show that the failing call sets the count to 0 itself.
  int count = -1;
  EXPECT_FALSE(p.RenderPro(project.c_str(), "PTS", &count));
  EXPECT_EQ(count, 0);
  EXPECT_NE(std::string(p.GetErrorText()).find("cannot be written"), std::string::npos);
  CQBXyzParser::SetProjectWriter(&RecordingWriter);
  EXPECT_TRUE(p.RenderPro(project.c_str(), "PTS", &count));
  // The writer is shared by all parsers, so it is taken out before the ASSERT below, which could
  // leave the test early.
  CQBXyzParser::SetProjectWriter(nullptr);
  EXPECT_EQ(count, 3);
  ASSERT_EQ(g_written.size(), 3u);
  EXPECT_EQ(g_written[1].number, "101");
  EXPECT_EQ(g_layer, "PTS");
}
