// Pen-plotter files, read back with a decoder of the opcodes.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/runtime/engine.h"
#include "core/records/layer.h"
#include "core/file/mainblock.h"
#include "core/records/plines.h"
#include "core/records/rec.h"
#include "core/records/sets.h"
#include "core/runtime/settings.h"
#include "core/file/stream.h"
#include "corvex.h"
#include "drafting/device.h"
#include "drafting/plot_emitters.h"
#include "drafting/plotfile.h"
#include "drafting/plotter.h"
#include "edit/tests/linework.h"
#include "drafting/tests/draft_fixture.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using namespace corvex;
using corvex::testing::FakeHost;

namespace {

// "22; 21 1; 24 0 0; ..." from the bytes of a binary plot file.
std::string Decode(const std::string &bytes) {
  std::string out;
  std::size_t i = 0;
  // The cast keeps bytes of 0x80 and above from turning negative where char is signed, which would
  // spoil both the opcode tests and the coordinates built from them.
  auto u8 = [&](std::size_t k) { return static_cast<uint8_t>(bytes[k]); };
  auto i32 = [&](std::size_t k) {
    // Coordinates are little-endian 32-bit integers. The top byte is widened to unsigned before
    // its shift, because a promoted int would overflow for values of 0x80 and above.
    const uint32_t v = u8(k) | (u8(k + 1) << 8) | (u8(k + 2) << 16) |
                       (static_cast<uint32_t>(u8(k + 3)) << 24);
    return static_cast<int32_t>(v);
  };
  while (i < bytes.size()) {
    if (!out.empty())
      out += "; ";
    const uint8_t op = u8(i++);
    // An opcode counts only if its operand is complete. A file cut short inside a select or a move
    // falls through to the last branch and shows as "bad 21" or "bad 24" in the compared string.
    if (op == 21 && i < bytes.size()) {
      out += "21 " + std::to_string(u8(i++));
    } else if (op == 22 || op == 23) {
      out += std::to_string(op);
    } else if (op == 24 && i + 8 <= bytes.size()) {
      out += "24 " + std::to_string(i32(i)) + " " + std::to_string(i32(i + 4));
      i += 8;
    } else {
      return out + "bad " + std::to_string(op);
    }
  }
  return out;
}

// The moves between the first pen down and the next pen up of a decoded plot file.
std::size_t MovesOfFirstStroke(const std::string &decoded) {
  // The added separator ends the last command too, so the loop sees it like the others. For "23;
  // 24 30 20; 22" the result is 1; moves made before the first "23" are not counted.
  const std::string d = decoded + "; ";
  std::size_t moves = 0;
  bool down = false;
  for (std::size_t at = 0, next = 0; (next = d.find("; ", at)) != std::string::npos;
       at = next + 2) {
    const std::string command = d.substr(at, next - at);
    if (command == "23")
      down = true;
    else if (command == "22" && down)
      break;
    else if (down && command.rfind("24 ", 0) == 0)
      ++moves;
  }
  return moves;
}

// Fixture with two routes to a plot file. Write runs DN_CreatePlotFile over the whole project,
// while Direct prepares the context so that a test can call the plotfile_ emitters itself and
// collect the output with DirectBytes. Both work on the one plotfile_Context(), whose pen state
// carries over from one file to the next.
class PlotFile : public corvex::testing::DraftingTest {
protected:
  corvex::testing::TempDir dir_;

  void SetUp() override {
    DraftingTest::SetUp();
    int32_t error = 0;
    if (rec_Table()->maxRec == 0)
      rec_AllocTable(1000, 1000, 0, &error);
    ProjectSettings *s = settings_Get();
    // Grids are switched off so that no grid lines enter the expected strings; the pen-by-pen test
    // turns one on again.
    for (auto &g : s->grid)
      g.gridInt = 0;
    // With an identity map the colour given to Line is also the pen number that appears after
    // opcode 21.
    for (int c = 0; c < 256; ++c)
      s->plot.penMap[c] = static_cast<uint8_t>(c);
    // Pen state left by an earlier test would drop the leading pen up or pen selection from the
    // first file written here.
    plotfile_Context() = PlotFileContext{}; // as at the start of the process
  }

  static int32_t Line(double x1, double y1, double x2, double y2, int colour) {
    const int32_t r = linework::AddPline({{x1, y1}, {x2, y2}});
    rec_SetColorAndLinetype(r, colour, 0);
    return r;
  }

  // The defaults map one world unit to one plotter unit on a 100 by 100 sheet, so world
  // coordinates appear unchanged in the output. The sign of xScale chooses the form: positive for
  // binary, negative for text.
  struct Sheet {
    double xOffset = 0, yOffset = 0, resolution = 1, xScale = 1, yScale = 1;
    double width = 100, height = 100;
    int flip = 0, penByPen = 0, view = 0;
  };

  // The file DN_CreatePlotFile writes into `path`; its error code in *code.
  std::string Write(const Sheet &s, int32_t *code = nullptr, std::string path = "") {
    if (path.empty())
      path = dir_ / "plot.bin";
    BinStream *stream = stream_Open(path.c_str(), "wb");
    EXPECT_NE(stream, nullptr);
    if (!stream)
      return {};
    void *handle = stream;
    // Starts at -1 so that a 0 read afterwards must have been stored by the call.
    int32_t error = -1;
    const double w = s.width, h = s.height;
    // After the scales come two zeros for the corner (0, 0), then (0, h), (w, h) and (w, 0), and
    // the sheet size last. The return value stays 0 even when writing fails; such a failure
    // arrives only through the error argument.
    EXPECT_EQ(DN_CreatePlotFile(s.xOffset, s.yOffset, s.resolution, s.xScale, s.yScale, 0, 0, 0, h,
                                w, h, w, 0, w, h, &handle, s.view, s.penByPen, s.flip, &error),
              0);
    // The caller still owns the stream. Closing it flushes the buffer, so this has to come before
    // the file is read back.
    stream_Close(stream);
    if (code)
      *code = error;
    // Reading /dev/full yields endless zero bytes, so that path is never read back.
    return path == "/dev/full" ? std::string() : corvex::testing::ReadFile(path);
  }

  // A context set up for direct calls: pen up, no pen, at (0, 0).
  BinStream *Direct(const Sheet &s) {
    BinStream *stream = stream_Open((dir_ / "direct.bin").c_str(), "wb");
    void *handle = stream;
    const double w = s.width, h = s.height;
    // Here the sheet size stands before the four corners, whereas the argument list of
    // DN_CreatePlotFile has it after them.
    const double v[15] = {s.xOffset, s.yOffset, s.resolution, s.xScale, s.yScale, w, h, 0, 0,
                          0,         h,         w,            h,        w,        0};
    plot_SetupPlotFile(v, s.flip, &handle);
    PlotFileContext &c = plotfile_Context();
    // Pen 0 differs from the pens the tests draw with, so the first line or point writes its
    // selection, and with the pen already up no leading pen up appears.
    c.penDown = false;
    c.currentPen = 0;
    c.lastX = c.lastY = 0;
    return stream;
  }
  std::string DirectBytes(BinStream *stream) {
    stream_Close(stream);
    return corvex::testing::ReadFile(dir_ / "direct.bin");
  }
};

// Four files in a row share one context. The selection after the home move is written even if pen
// 1 is already chosen, which is why "21 1" can occur twice in a file; the selection before the
// home move is left out when pen 1 was the last one used.
TEST_F(PlotFile, TheExampleByteForByteAndWhatALaterFileLeavesOut) {
  const int32_t a = Line(10, 20, 30, 20, 5);
  int32_t code = -1;
  EXPECT_EQ(Decode(Write({}, &code)),
            "22; 21 1; 24 0 0; 21 5; 24 10 20; 23; 24 30 20; 22; 24 0 0; 24 0 0");
  EXPECT_EQ(code, 0);
  // the pen is up now and pen 5 was the last selected: only the leading pen up goes
  EXPECT_EQ(Decode(Write({})), "21 1; 24 0 0; 21 5; 24 10 20; 23; 24 30 20; 22; 24 0 0; 24 0 0");
  rec_SetColorAndLinetype(a, 1, 0);
  EXPECT_EQ(Decode(Write({})), "21 1; 24 0 0; 21 1; 24 10 20; 23; 24 30 20; 22; 24 0 0; 24 0 0");
  // pen 1 was the last: the file starts with the home move
  EXPECT_EQ(Decode(Write({})), "24 0 0; 21 1; 24 10 20; 23; 24 30 20; 22; 24 0 0; 24 0 0");
}

TEST_F(PlotFile, ANegativeXScaleWritesTheTextForm) {
  Line(10, 20, 30, 20, 5);
  Sheet s;
  s.xScale = -1;
  EXPECT_EQ(Write(s), "Pen up\nSelect Pen 1\nMove Pen 0 0\nSelect Pen 5\nMove Pen 10 20\n"
                      "Pen down\nMove Pen 30 20\nPen up\nMove Pen 0 0\nMove Pen 0 0\n");
  // its magnitude is the scale: a scale of -2 halves the sheet coordinates
  s.xScale = -2;
  // The x values 10 and 30 become 5 and 15, while y stays 20 because yScale is still 1.
  EXPECT_NE(Write(s).find("Move Pen 5 20\nPen down\nMove Pen 15 20\n"), std::string::npos);
}

TEST_F(PlotFile, MovesTruncateTowardZeroAndNegativesBecomeZero) {
  BinStream *stream = Direct({});
  plotfile_Move(-5, 12);
  plotfile_Move(7.9, 3.99);
  // The context keeps the position before truncation: 7.9, although 7 went into the file.
  EXPECT_EQ(plotfile_Context().lastX, 7.9);
  EXPECT_EQ(Decode(DirectBytes(stream)), "24 0 12; 24 7 3");
  Sheet text;
  text.xScale = -1;
  stream = Direct(text);
  plotfile_Move(-5, 12);
  EXPECT_EQ(DirectBytes(stream), "Move Pen 0 12\n");
}

TEST_F(PlotFile, LinesWithinOneUnitKeepThePenDown) {
  // The second line starts at x2 while the pen stands at 10. A gap of 0.4 is ignored and the pen
  // goes straight on to 20 without a move to the new start. A gap of exactly 1 already lifts the
  // pen, so the limit itself is excluded.
  struct Case {
    double x2;
    const char *decoded;
  } cases[] = {{10.4, "21 1; 24 5 5; 23; 24 10 5; 24 20 5"},
               {11, "21 1; 24 5 5; 23; 24 10 5; 22; 24 11 5; 23; 24 20 5"}};
  for (const Case &c : cases) {
    BinStream *stream = Direct({});
    int32_t error = 0;
    plotfile_Line(1, -1, 5, 5, 10, 5, &error);
    plotfile_Line(1, -1, c.x2, 5, 20, 5, &error);
    EXPECT_EQ(Decode(DirectBytes(stream)), c.decoded) << c.x2;
    EXPECT_EQ(error, 0);
  }
}

TEST_F(PlotFile, PenSelectionOncePerPenAndTheOffsetsOfOffsetLayers) {
  int32_t error = 0;
  const int layer = layer_Add("OFFSET", 1, 1, 0, 1, 0, 1, 0, &error);
  ASSERT_GT(layer, 0);
  // The offset needs both this bit on the layer and penOffsetOn in the views.
  layer_Table()->entries[static_cast<std::size_t>(layer)].flags |= layerbit::kPenShift;
  ViewTable &views = dn_db_Main()->views;
  views.penOffsetOn = 1;
  // The shifted pen is held within 1 to 255: 3 + 300 gives 255, 3 - 10 gives 1, and 0xFFFF - 10
  // gives 255. Layer 0 lacks the bit and 2999 is no layer of this project, so pen 7 stays 7 in
  // both cases.
  struct Case {
    int pen, offset, layer;
    const char *decoded;
  } cases[] = {{3, 300, layer, "21 255"},     {3, -10, layer, "21 1"},
               {0, 10, layer, "21 10"},       {0xFFFF, -10, layer, "21 255"},
               {7, 300, 0, "21 7"},           {7, 300, 2999, "21 7"}};
  for (const Case &c : cases) {
    views.plotterPenOffset = c.offset;
    BinStream *stream = Direct({});
    // The second, identical call must write nothing.
    plotfile_SelectPen(c.pen, c.layer);
    plotfile_SelectPen(c.pen, c.layer);
    EXPECT_EQ(Decode(DirectBytes(stream)), c.decoded) << c.pen << " " << c.offset;
  }
  views.penOffsetOn = 0;
}

TEST_F(PlotFile, FlipMirrorsXOverTheSheetWidth) {
  Sheet s;
  s.width = 1000;
  s.flip = 1;
  BinStream *stream = Direct(s);
  int32_t error = 0;
  plotfile_Line(1, -1, 100, 5, 200, 5, &error);
  // Each x becomes 1000 - x, so 100 turns into 900 and 200 into 800; y is unchanged.
  EXPECT_EQ(Decode(DirectBytes(stream)), "21 1; 24 900 5; 23; 24 800 5");
  // the whole file: home at flip(0) = 1000, the way out at 0 (a negative becomes 0)
  Line(100, 5, 200, 5, 1);
  // The direct line above left pen 1 selected, and without this reset the file would lack its
  // leading selection.
  plotfile_Context() = PlotFileContext{};
  EXPECT_EQ(Decode(Write(s)),
            "22; 21 1; 24 1000 0; 21 1; 24 900 5; 23; 24 800 5; 22; 24 1000 0; 24 0 0");
}

TEST_F(PlotFile, PenByPenWritesEachPenInTurnWithAGridPass) {
  Line(10, 10, 20, 10, 7);
  Line(10, 30, 20, 30, 1);
  Line(10, 50, 20, 50, 7);
  ProjectSettings *s = settings_Get();
  // Only colours 1 and 7 keep a pen, so the plot has just two pens to go through.
  for (int c = 0; c < 256; ++c)
    s->plot.penMap[c] = 0;
  s->plot.penMap[1] = 1;
  s->plot.penMap[7] = 7;
  ViewGrid &g = s->grid[0];
  const int us = settings_CurrentIndex();
  g.gridInt = 1;
  g.gridByte1 = 7; // drawn in pen 7
  g.gridByte2 = 'L';
  g.gridValue[us][0] = g.gridValue[us][1] = 40;
  g.gridValue[us][2] = g.gridValue[us][3] = 0;
  // Set to show that the plot clears it, which is checked right after the file is written.
  s->displayAuto.autoOpt4 = 1;
  Sheet sheet;
  sheet.penByPen = 1;
  const std::string d = Decode(Write(sheet));
  EXPECT_EQ(s->displayAuto.autoOpt4, 0);
  // The search for pen 1 includes the first move of its line, since a plain "21 1" would also
  // match the selection at the head of the file.
  const std::size_t pen1 = d.find("21 1; 24 10 30"), pen7 = d.find("21 7");
  ASSERT_NE(pen1, std::string::npos) << d;
  ASSERT_NE(pen7, std::string::npos) << d;
  EXPECT_LT(pen1, pen7);
  // The grid shares pen 7 with two of the lines and must follow them under the same selection.
  EXPECT_EQ(d.find("21 7", pen7 + 1), std::string::npos) << d; // selected once
  // both pen-7 lines after the selection, then the grid lines at 40 and 80
  const std::size_t first7 = d.find("24 10 10"), second7 = d.find("24 10 50");
  const std::size_t grid = d.find("24 40 ");
  EXPECT_GT(first7, pen7);
  EXPECT_GT(second7, pen7);
  EXPECT_GT(grid, second7) << d;
  // the single pass draws them in record order with the grid at the end
  sheet.penByPen = 0;
  const std::string single = Decode(Write(sheet));
  EXPECT_LT(single.find("24 10 10"), single.find("24 10 30"));
  EXPECT_LT(single.find("24 10 30"), single.find("24 10 50"));
  EXPECT_GT(single.find("24 40 "), single.find("24 10 50"));
}

TEST_F(PlotFile, ArcsGetChordsOfThePlotterChordLengthFourAtLeast) {
  for (int32_t n : {1, 2, 3}) {
    int32_t point = 0, record = 0;
    const double xy[3][2] = {{10, 50}, {50, 50}, {90, 50}};
    DN_PutPtRec(xy[n - 1][0], xy[n - 1][1], 0, 0, 0, n, 0, 0, &point, &record);
  }
  // The negative number makes point 2 the centre of an arc from point 1 to point 3, here a half
  // circle of radius 40.
  int32_t points[3] = {1, -2, 3}, error = 0;
  const int32_t set = dntype_NewSetRec(0, 3, points, &error);
  ASSERT_GT(set, 0);
  rec_SetColorAndLinetype(set, 1, 0);
  ProjectSettings *s = settings_Get();
  // The chord count is the arc length divided by the chord length, cut to a whole number but at
  // least 4. A chord of 1 gives 125; a chord of 100 gives 1, raised to 4; a chord of 0 also ends
  // at 4.
  struct Case {
    double chord;
    std::size_t chords;
  } cases[] = {{0, 4}, {100, 4}, {1, 125}}; // the half circle of radius 40 is 125.66 long
  for (const Case &c : cases) {
    s->plot.plotReal1[settings_CurrentIndex()] = c.chord;
    EXPECT_EQ(MovesOfFirstStroke(Decode(Write({}))), c.chords) << c.chord;
  }
}

TEST_F(PlotFile, PlineCurvesAreComputedAtPlotterResolution) {
  // tangents (10, 20)-(50, 20)-(50, 90) round an arc of radius 30 about (20, 50), 15 pi long
  const int32_t pl = linework::AddPline({{10, 20}, {50, 20, CP_ARC, 30}, {50, 90}});
  int32_t error = 0;
  ASSERT_EQ(dntype_PlineRecurveAll(pl, &error), 0);
  rec_SetColorAndLinetype(pl, 1, 0);
  ProjectSettings *s = settings_Get();
  const int us = settings_CurrentIndex();
  s->plot.plotReal2[us] = 0.01; // chords at most 2 sqrt(2 x 30 x 0.01 - 0.0001) = 1.549 long
  // Both counts are one move per tangent plus the chords, and here the division rounds up. The arc
  // is 47.12 long: a chord of 1 gives 48, while for 100 the limit of 1.549 takes over and 47.12 /
  // 1.549 = 30.4 gives 31.
  struct Case {
    double chord;
    std::size_t moves;
  } cases[] = {{1, 1 + 48 + 1}, {100, 1 + 31 + 1}};
  Sheet sheet;
  sheet.resolution = 10; // one world unit is ten plotter units
  for (const Case &c : cases) {
    s->plot.plotReal1[us] = c.chord;
    EXPECT_EQ(MovesOfFirstStroke(Decode(Write(sheet))), c.moves) << c.chord;
  }
}

TEST_F(PlotFile, PointsInsideTheGrownCornersOnly) {
  BinStream *stream = Direct({});
  int32_t error = 0;
  plotfile_Point(1, -1, -5, 50, &error);   // outside
  plotfile_Point(1, -1, 50, 101.5, &error); // outside the corners grown by one
  plotfile_Point(1, -1, 50, 50, &error);
  // A point is drawn as a stroke one unit long in x, after which the pen is lifted at once.
  EXPECT_EQ(Decode(DirectBytes(stream)), "21 1; 24 50 50; 23; 24 51 50; 22");
}

TEST_F(PlotFile, LinesAreClippedToTheSheet) {
  BinStream *stream = Direct({});
  int32_t error = 0;
  plotfile_Line(1, -1, -50, 50, 50, 50, &error);
  plotfile_Line(1, -1, 200, 10, 300, 10, &error); // wholly outside: nothing
  // The first line enters the sheet at x = 0, so its stroke starts there and not at -50.
  EXPECT_EQ(Decode(DirectBytes(stream)), "21 1; 24 0 50; 23; 24 50 50");
}

TEST_F(PlotFile, AFullDiskIsError19InBothForms) {
  BinStream *probe = stream_Open("/dev/full", "wb");
  if (!probe)
    GTEST_SKIP() << "no /dev/full";
  stream_Close(probe);
  // far more than the stream's buffer: every line lifts the pen
  for (int i = 0; i < 400; ++i)
    Line(1, 1 + (i % 45) * 2, 50, 2 + (i % 45) * 2, 1);
  for (double xScale : {1.0, -1.0}) {
    Sheet s;
    s.xScale = xScale;
    // Clears the errors recorded in the first pass, so that the second form has to report its own.
    host_.Reset();
    int32_t code = 0;
    Write(s, &code, "/dev/full");
    EXPECT_EQ(code, 19) << xScale;
    ASSERT_FALSE(host_.errors.empty());
    EXPECT_EQ(host_.errors.back().code, 19);
    EXPECT_EQ(host_.errors.back().module, "dn_db");
  }
}

TEST_F(PlotFile, NoStreamIsRefused) {
  int32_t error = 0;
  // Two ways of having no stream are tried: no handle pointer at all, and a pointer to a null
  // handle.
  void *none = nullptr;
  EXPECT_EQ(DN_CreatePlotFile(0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0, 1, 1, nullptr, 0, 0, 0,
                              &error),
            -1);
  EXPECT_EQ(DN_CreatePlotFile(0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0, 1, 1, &none, 0, 0, 0,
                              &error),
            -1);
}

} // namespace
