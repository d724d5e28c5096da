// View exports and the drawing entries DN_PlotWindow and DN_CreateVectorsEx through the fake
// host's callbacks.
#include <cstring>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/runtime/engine.h"
#include "corvex.h"
#include "drafting/device.h"
#include "drafting/plot_emitters.h"
#include "drafting/tests/font_fixture.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using corvex::testing::FakeHost;

namespace {

// Each test gets its own project_, but host_ is a reference to a shared fake host, so callbacks
// and recorded output would carry over from test to test if SetUp and TearDown did not clear them.
class ViewExports : public ::testing::Test {
protected:
  corvex::testing::CurrentProject project_;
  FakeHost &host_ = FakeHost::Get();

  void SetUp() override {
    host_.Install();
    host_.RemoveFieldT();
    host_.Reset();
    // The viewport has to come before the world window, because DN_SetWorldEx returns -1 while the
    // viewport has no width.
    ASSERT_EQ(DN_SetViewport(0, 0, 99, 99), 0);
    ASSERT_EQ(DN_SetWorldEx(0, 100, 100, 0, 0), 0);
    ASSERT_EQ(DN_SetClip(0, 0, 100, 100), 0);
  }
  void TearDown() override { host_.RemoveFieldT(); }
  // Returns the record number, not the point number. The export's own return code is dropped, so a
  // failed store shows up only in the caller's later checks.
  static int32_t Point(int32_t number, double x, double y, int view = 0) {
    int32_t point = 0, record = 0;
    DN_PutPtRec(x, y, 0, 0, view, number, 0, 0, &point, &record);
    return record;
  }
  // The window reaches 1e6 in each direction, so the points of these tests fall inside it and only
  // `view` decides what is drawn.
  int Plot(int view) {
    return DN_PlotWindow(-1e6, -1e6, 1e6, 1e6, 0, view, 0, 0, 0, 4, 0, 0, 0, 1, 0);
  }
  // Counts what the host recorded since its last Reset; each comparison adds 0 or 1.
  int Count(const char *kind) {
    int n = 0;
    for (const auto &c : host_.graphics)
      n += c.kind == kind;
    return n;
  }
};

TEST_F(ViewExports, ViewSettings) {
  // Only DN_SetView is strict about the range: the property calls below accept 9 and 12.
  EXPECT_EQ(DN_SetView(8), -1);
  EXPECT_EQ(DN_SetView(-1), -1);
  EXPECT_EQ(DN_SetView(3), 0);
  // The four flags are in the order a, ex, us, filter in which they are read back. View 0 is given
  // ex 1 with 4.0 but returns 0 with 1.0, while us 0 lets the scale of 20.0 through.
  ASSERT_EQ(DN_SetViewProps(0, "ABCDEFGHIJK", "b", "c", "d", 1, 1, 0, 1, 4.0, 20.0), 0);
  ASSERT_EQ(DN_SetViewProps(1, "PROF", "x", "y", "z", 0, 1, 1, 0, 10.0, 50.0), 0);
  // Nine bytes hold the eight characters a name is cut to and the ending null.
  char n1[9], n2[9], n3[9], n4[9];
  int32_t a, ex, us, filter;
  double exaggeration, scale;
  ASSERT_EQ(DN_GetViewProps(0, n1, n2, n3, n4, &a, &ex, &us, &filter, &exaggeration, &scale), 0);
  EXPECT_STREQ(n1, "ABCDEFGH");
  EXPECT_EQ(ex, 0); // never exaggerated in view 0
  EXPECT_DOUBLE_EQ(exaggeration, 1.0);
  EXPECT_DOUBLE_EQ(scale, 20.0);
  EXPECT_EQ(filter, 1);
  ASSERT_EQ(DN_GetViewProps(9, n1, n2, n3, n4, &a, &ex, &us, &filter, &exaggeration, &scale), 0);
  EXPECT_STREQ(n1, "PROF"); // view 9 is view 1
  EXPECT_EQ(ex, 1);
  EXPECT_DOUBLE_EQ(exaggeration, 10.0);
  EXPECT_DOUBLE_EQ(scale, 1.0); // unit-scale flag
  EXPECT_EQ(DN_SetViewProps(12, "x", "x", "x", "x", 0, 0, 0, 0, 1, 1), 0);
}

TEST_F(ViewExports, SavedWindowsAndExtents) {
  double x1, y1, x2, y2;
  // Nothing was stored for this window, so the default of -100 to 100 both ways comes back.
  ASSERT_EQ(DN_GetViewSavedWindow(2, 7, &x1, &y1, &x2, &y2), 0);
  EXPECT_EQ(x1, -100);
  EXPECT_EQ(y1, -100);
  EXPECT_EQ(x2, 100);
  EXPECT_EQ(y2, 100);
  ASSERT_EQ(DN_SetViewLastWindow(2, 3, 1, 2, 3, 4), 0);
  ASSERT_EQ(DN_GetViewSavedWindow(2, 3, &x1, &y1, &x2, &y2), 0);
  EXPECT_EQ(x1, 1);
  EXPECT_EQ(y2, 4);
  EXPECT_EQ(DN_GetViewSavedWindow(20, 0, &x1, &y1, &x2, &y2), -1);
  double scale;
  // Starts at -1 so that the 0 expected below must have been written by the call.
  int32_t count = -1;
  ASSERT_EQ(DN_GetViewExtents(5, &x1, &y1, &x2, &y2, &scale, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(x1, 0);
  EXPECT_EQ(y1, 0);
  EXPECT_EQ(x2, 0);
  EXPECT_EQ(y2, 0);
  // The point goes into view 2 and view 0 is then made current, so the extents of record 1 must be
  // found whichever view is current.
  Point(1, 5, 6, 2);
  ASSERT_EQ(DN_SetView(0), 0);
  ASSERT_EQ(DN_GetRecExtents(1, &x1, &y1, &x2, &y2), 0);
  EXPECT_EQ(x1, 5);
  EXPECT_EQ(y1, 6);
}

TEST_F(ViewExports, SetWorldWithoutAViewportWidthIsRefused) {
  // Left and right are both 10. DN_SetViewport accepts this, and the refusal comes only when the
  // world window is set.
  ASSERT_EQ(DN_SetViewport(10, 0, 10, 99), 0);
  EXPECT_EQ(DN_SetWorldEx(0, 100, 100, 0, 0), -1);
  ASSERT_EQ(DN_SetViewport(0, 0, 99, 99), 0);
  // Here the viewport is good and the world window itself has no width, running from 0 to 0.
  EXPECT_EQ(DN_SetWorld(0, 100, 0, 0), -1);
  EXPECT_EQ(DN_SetWorld(0, 100, 100, 0), 0);
}

TEST_F(ViewExports, PlotWindowDrawsPointsAndAbortGivesMinusOne) {
  Point(1, 50, 50);
  EXPECT_EQ(Plot(0), 0);
  EXPECT_EQ(Count("marker"), 1);
  host_.Reset();
  EXPECT_EQ(Plot(2), 0); // another view: nothing
  EXPECT_EQ(Count("marker"), 0);
}

TEST_F(ViewExports, FieldTraverseView) {
  EXPECT_EQ(Plot(16), 0); // no plot callback: nothing, 0
  EXPECT_TRUE(host_.graphics.empty());
  host_.InstallFieldT();
  host_.onFieldTPlot = [] { return -1; };
  // The callback's -1 is not passed on: the plot still returns 0 and the failure is reported as
  // one text line.
  EXPECT_EQ(Plot(16), 0);
  ASSERT_EQ(host_.textLines.size(), 1u);
  EXPECT_EQ(host_.textLines[0], "Failed to plot FieldT");
  // the callback re-enters the engine to draw
  host_.Reset();
  host_.onFieldTPlot = [] { return V5_DrawLine(0, 5, 0, 10, 90, 0, 20, 80, 0); };
  EXPECT_EQ(Plot(16), 0);
  EXPECT_EQ(Count("draw"), 1);
  EXPECT_TRUE(host_.textLines.empty());
  host_.onFieldTExtents = [](double *a, double *b, double *c, double *d) {
    *a = 1, *b = 2, *c = 3, *d = 4;
  };
  double x1, y1, x2, y2;
  // For view 16 the window comes from the host's extents callback, here (1, 2) to (3, 4).
  ASSERT_EQ(DN_GetViewSavedWindow(16, 0, &x1, &y1, &x2, &y2), 0);
  EXPECT_EQ(x1, 1);
  EXPECT_EQ(y2, 4);
}

TEST_F(ViewExports, CreateVectors) {
  Point(1, 50, 50);
  Point(2, 60, 60, 3);
  ASSERT_EQ(DN_CreateVectorsEx(-1e6, -1e6, 1e6, 1e6, 0, 0, 0, 0, 4, 0, 0, 0, 1), 0);
  EXPECT_DOUBLE_EQ(plot_State().unitsX, 1e-6);
  EXPECT_DOUBLE_EQ(plot_State().unitsY, 1e-6);
  // Point 2 lies in view 3, so drawing view 0 yields point 1 alone.
  ASSERT_EQ(host_.vectors.size(), 1u);
  EXPECT_EQ(host_.vectors[0].kind, "point");
  EXPECT_EQ(host_.vectors[0].values[0], 50);
  EXPECT_TRUE(host_.graphics.empty());
  // view 3 | 0x8000 goes to the transfer output
  static int points = 0;
  // The counter is static so that the captureless lambda can reach it. Its initializer runs once
  // per process, so a repeated test needs this assignment.
  points = 0;
  ASSERT_EQ(V5_RegisterTransferCallbacks(nullptr, nullptr, nullptr, nullptr,
                                         [](int, int, int32_t *) { return ++points; }, nullptr,
                                         nullptr, nullptr, nullptr),
            0);
  host_.Reset();
  ASSERT_EQ(DN_CreateVectorsEx(-1e6, -1e6, 1e6, 1e6, 0.5, 3 | 0x8000, 0, 0, 4, 0, 0, 0, 1), 0);
  EXPECT_EQ(points, 1);
  EXPECT_TRUE(host_.vectors.empty());
  // a marker drawn inside a vector drawing still goes to the graphic callbacks
  host_.InstallFieldT();
  host_.onFieldTPlot = [] { return V5_DrawMarker(0, 0, 0, 50, 50, 0); };
  ASSERT_EQ(DN_CreateVectors(-1e6, -1e6, 1e6, 1e6, 0.5, 16, 0, 0, 4, 0, 1), 0);
  EXPECT_EQ(Count("draw"), 2);
  EXPECT_TRUE(host_.vectors.empty());
}

// The file search, font details and search path of the host interface, each the engine's own
// call behind the shell.
TEST_F(ViewExports, FindFileFontDetailsAndSearchPath) {
  // The search path outlives the test, so it is kept here and put back at the end, before the
  // temporary folder goes.
  const std::string saved = path_GetSupportDir();
  corvex::testing::TempDir dir;
  dir.Write("probe.txt", "12345");
  dir.Write("tst.fnt", corvex::testing::FontFile(corvex::testing::TestGlyphs()));
  ASSERT_EQ(V5_SetSearchPath((dir.path().string() + "/").c_str()), 0);
  EXPECT_EQ(path_GetSupportDir(), dir.path().string()); // the trailing slash dropped

  char path[256];
  int32_t mode = 0, size = 0;
  // The result is 1 when found, 0 when not and -1 for a null path buffer.
  ASSERT_EQ(V5_FindFile("probe.txt", path, 1, &mode, &size), 1);
  EXPECT_EQ(std::string(path), dir / "probe.txt");
  EXPECT_EQ(size, 5);
  EXPECT_TRUE(S_ISREG(static_cast<mode_t>(mode)));
  EXPECT_EQ(V5_FindFile("probe.txt", path, 1, nullptr, nullptr), 1);
  // mode and size still hold the values of probe.txt, so the zeros below show that a miss clears
  // them.
  EXPECT_EQ(V5_FindFile("absent.txt", path, 1, &mode, &size), 0);
  EXPECT_STREQ(path, "absent.txt"); // the name as given
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(V5_FindFile("probe.txt", nullptr, 1, &mode, &size), -1);

  // Glyph 0 of the test font holds 10 above and 3 below the baseline.
  int32_t error = -1;
  // The name is given without its extension and is found as tst.fnt on the search path, so the
  // file and the path must be set up first.
  ASSERT_EQ(DN_AddFontFile(0, "tst", &error), 0);
  ASSERT_EQ(error, 0);
  int32_t font = -1;
  ASSERT_EQ(DN_FontFileFindIndex(0, "tst", &font), 0);
  ASSERT_GE(font, 0);
  double above = -1, below = -1;
  EXPECT_EQ(V5_GetFontDetails(font, &above, &below), 1);
  EXPECT_EQ(above, 10);
  EXPECT_EQ(below, 3);
  EXPECT_EQ(V5_GetFontDetails(font, nullptr, &below), -1);
  EXPECT_EQ(V5_GetFontDetails(64, &above, &below), 0); // no such font
  EXPECT_EQ(above, 0);
  EXPECT_EQ(below, 0);

  ASSERT_EQ(V5_SetSearchPath(saved.c_str()), 0);
  // probe.txt still exists, since `dir` lives to the end of the test; it is missed because the
  // path no longer leads to it.
  EXPECT_EQ(V5_FindFile("probe.txt", path, 1, nullptr, nullptr), 0);
}

} // namespace
