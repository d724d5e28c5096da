/*
 * Drives the editor through its command handler on fake grids and scripted dialogs, then checks
 * its state, title, layout file and message boxes. Start builds an editor that reads its column
 * widths, window placement and station format, and OnCommand switches pages, opens dialogs or ends
 * the session. The fakes record what the editor tells them, while the locals show what it keeps.
 * The resize arithmetic is tested both as a plain function and through the editor's stored window
 * rectangle.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "dialogs.h"
#include "editor.h"
#include "editor_fakes.h"
#include "layout.h"
#include "pages.h"
#include "platform/messages.h"
#include "platform/registry.h"
#include "suite_testing/temp_dir.h"

namespace {

using namespace trackel3d;
using trackel3d::testing::FakeGrid;
using trackel3d::testing::FakeUi;
using trackel3d::testing::TypeAndOk;

// An editor on fake grids, with its layout file and registry in a fresh folder.
class EditorTest : public ::testing::Test {
 protected:
  // The widths are reached through a free function and outlive a single editor, so they are reset
  // before each test. Columns expected at 16 get that value after this point, when the editor
  // starts.
  EditorTest() { tk3d_ColumnWidths().fill(12); }

  // View i is given grid i, so grids[kViewHal] shows what the horizontal page's grid was told. A
  // second call replaces the editor and invalidates the earlier reference, but the grids, the UI
  // fake and the files keep what they had recorded.
  Tk3dEditor& Start() {
    std::array<GridPort*, kViewCount> ports{};
    for (int i = 0; i < kViewCount; ++i) ports[i] = &grids[i];
    editor = std::make_unique<Tk3dEditor>(ui, LayoutFile(), ports);
    editor->Start();
    return *editor;
  }
  std::string LayoutFile() const { return dir.File("OV Fenwray.ini"); }

  // The records hold a blank horizontal row whichever view they go to; the tests only count them.
  void PushUndoRecords(int view, int n) {
    Tk3dHalRow row;
    for (int i = 0; i < n; ++i) HalPage::PushUndo(kUndoChanged, 1, 0, 0, row, editor->Locals().views[view].undo);
  }

  // Declaration order matters: the registry path needs the folder and the installed sink needs the
  // sink. The editor comes last so that it is destroyed before the UI and the grids it was given.
  suite_testing::TempDir dir;
  trackel3d::testing::ScopedRegistryFile registry{dir.File("registry")};
  platform::RecordingMessageSink sink;
  platform::ScopedMessageSink installed{sink};
  FakeUi ui;
  std::array<FakeGrid, kViewCount> grids;
  std::unique_ptr<Tk3dEditor> editor;
};

TEST_F(EditorTest, AFreshStateOnTheHorizontalPage) {
  Tk3dEditor& e = Start();
  const Tk3dLocals& s = e.Locals();
  const TklDecimals& d = s.decimals;
  EXPECT_EQ((std::array<int, 10>{d.slopeDecimals, d.northingDecimals, d.eastingDecimals, d.elevationDecimals,
                                 d.radiusDecimals, d.stationDecimals, d.spiralDecimals, d.intervalDecimals,
                                 d.offsetDecimals, d.thicknessDecimals}),
            (std::array<int, 10>{7, 3, 3, 3, 4, 3, 4, 3, 3, 4}));
  EXPECT_EQ(s.stationInterval, 25.0);
  EXPECT_EQ(s.useStationInterval, 0);
  EXPECT_EQ(s.undoBufferSize, 25);
  EXPECT_EQ(s.spiralMode, 1);
  EXPECT_EQ(s.verticalCurveMode, 1);
  EXPECT_EQ(s.crossSlopeMode, 1);
  EXPECT_EQ(s.path, "noname.tkl");
  EXPECT_EQ(s.fileName, "noname.tkl");
  EXPECT_EQ(s.trackelName, "");
  // The value for no search yet; the find dialog shows an empty field for it.
  EXPECT_EQ(s.findStation, -9.99e29);
  EXPECT_EQ(s.modified, 0);
  EXPECT_EQ(s.stationFormat, 2);
  const int columns[kViewCount] = {5, 5, 5, 6, 3, 3, 3, 3};
  for (int i = 0; i < kViewCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.views[i].rows.Count(), 1);
    EXPECT_EQ(s.views[i].undo.Count(), 0);
    // A limit of 0 means unlimited. The buffer size of 25 above is not yet applied to the lists.
    EXPECT_EQ(s.views[i].undo.Limit(), 0);
    EXPECT_EQ(s.views[i].columnCount, columns[i]);
    // Views 4 to 7 belong to the two split pages and start with side 0, the single-page views with
    // 1.
    EXPECT_EQ(s.views[i].activeSide, i >= 4 ? 0 : 1);
  }
  // The blank first rows of the pages: the vertical one takes no curve,
  // the cross-section one starts with a name.
  Tk3dValRow val;
  ASSERT_TRUE(ReadRecordAt(s.views[kViewVal].rows, 0, val));
  EXPECT_EQ(val.flags, 0x1c);
  Tk3dXsectRow xsect;
  ASSERT_TRUE(ReadRecordAt(s.views[kViewXsect].rows, 0, xsect));
  EXPECT_EQ(xsect.flags, 0x20);

  EXPECT_EQ(s.currentPage, kPageHal);
  EXPECT_EQ(s.current, &s.views[kViewHal]);
  EXPECT_EQ(s.second, nullptr);
  EXPECT_EQ(e.Title(), "Trackel 3D Editor - noname.tkl - Horizontal Alignment");
  EXPECT_EQ(e.CheckedViewItem(), kCmdViewHal);
  EXPECT_FALSE(e.Split());
  EXPECT_EQ(grids[kViewHal].columns, (std::vector<int>{12, 12, 12, 12, 12}));
  EXPECT_EQ(grids[kViewHal].rowCount, 1);
}

TEST_F(EditorTest, PageSwitching) {
  Tk3dEditor& e = Start();
  struct Case {
    int command;
    const char* title;
    bool find;
    int current;
    int second;  // -1 none
    std::vector<int> widths;
  };
  // The commands run from 1612 in page order, but page and view numbers part ways after the
  // fourth: page 4 shows views 5 and 4, page 5 shows views 7 and 6.
  const Case cases[] = {
      {1612, "Trackel 3D Editor - noname.tkl - Layers", true, 0, -1, {12, 16, 16, 16, 12}},
      {1613, "Trackel 3D Editor - noname.tkl - Horizontal Alignment", true, 1, -1, {12, 12, 12, 12, 12}},
      {1614, "Trackel 3D Editor - noname.tkl - Vertical Alignment", true, 2, -1, {12, 12, 12, 12, 12}},
      {1615, "Trackel 3D Editor - noname.tkl - Typical Cross-section", false, 3, -1, {16, 16, 12, 12, 12, 12}},
      {1616, "Trackel 3D Editor - noname.tkl - Template Placement", true, 5, 4, {12, 16, 12}},
      {1617, "Trackel 3D Editor - noname.tkl - Template Cross-slope Change", true, 7, 6, {12, 12, 12}},
  };
  // One editor goes through all the cases, so each page also has to replace what the page before
  // it set: from 1616 to 1617 the second view changes from 4 to 6.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    e.OnCommand(c.command);
    const Tk3dLocals& s = e.Locals();
    EXPECT_EQ(e.Title(), c.title);
    EXPECT_EQ(e.CheckedViewItem(), c.command);
    EXPECT_EQ(e.FindSegmentEnabled(), c.find);
    EXPECT_EQ(s.currentPage, c.command - 1612);
    EXPECT_EQ(s.current, &s.views[c.current]);
    EXPECT_EQ(s.second, c.second < 0 ? nullptr : &s.views[c.second]);
    EXPECT_EQ(e.Split(), c.second >= 0);
    EXPECT_EQ(grids[c.current].columns, c.widths);
    if (c.second >= 0) {
      EXPECT_EQ(grids[c.second].columns, c.widths);
      EXPECT_EQ(s.views[c.current].activeSide, 0);
      EXPECT_EQ(s.views[c.second].activeSide, 0);
    }
  }
}

TEST_F(EditorTest, ShowingThePlacementPageClearsTheRightSidesUndoOnly) {
  Tk3dEditor& e = Start();
  PushUndoRecords(kViewPlaceRight, 2);
  PushUndoRecords(kViewPlaceLeft, 3);
  // Set away from 0 so that the reset by the page switch can be seen.
  e.Locals().views[kViewPlaceLeft].activeSide = 1;
  // Checked before the switch, because showing the page hands the copy state to both of its views.
  e.SetCopyChecked(true);
  e.OnCommand(kCmdViewPlace);
  const Tk3dLocals& s = e.Locals();
  EXPECT_EQ(s.views[kViewPlaceRight].undo.Count(), 0);
  EXPECT_EQ(s.views[kViewPlaceLeft].undo.Count(), 3);
  EXPECT_EQ(s.views[kViewPlaceLeft].activeSide, 0);
  EXPECT_EQ(s.views[kViewPlaceRight].activeSide, 0);
  EXPECT_EQ(s.views[kViewPlaceLeft].copyState, 1);
  EXPECT_EQ(s.views[kViewPlaceRight].copyState, 1);
  EXPECT_EQ(grids[kViewPlaceLeft].row, 0);
  EXPECT_EQ(grids[kViewPlaceLeft].column, 0);
}

TEST_F(EditorTest, UndoListsHaveNoLimitUntilTheUndoBufferDialogClosedOnce) {
  Tk3dEditor& e = Start();
  PushUndoRecords(kViewHal, 30);
  EXPECT_EQ(e.Locals().views[kViewHal].undo.Count(), 30);

  // Cancelled: the size it kept (25) still applies to every list.
  e.OnCommand(kCmdUndoBuffer);
  EXPECT_EQ(ui.dialogs.back(), DialogKind::UndoBuffer);
  EXPECT_EQ(e.Locals().views[kViewHal].undo.Count(), 25);
  for (const Tk3dView& view : e.Locals().views) EXPECT_EQ(view.undo.Limit(), 25);
  EXPECT_EQ(e.Locals().modified, 0);

  ui.answer = TypeAndOk<UndoBufferDialog>("3");
  e.OnCommand(kCmdUndoBuffer);
  EXPECT_EQ(e.Locals().undoBufferSize, 3);
  EXPECT_EQ(e.Locals().views[kViewHal].undo.Count(), 3);
  EXPECT_EQ(e.Locals().modified, 1);

  ui.answer = TypeAndOk<UndoBufferDialog>("0");
  e.OnCommand(kCmdUndoBuffer);
  EXPECT_EQ(e.Locals().undoBufferSize, 0);
  PushUndoRecords(kViewHal, 40);
  // The 3 records left from the previous limit plus 40 new ones.
  EXPECT_EQ(e.Locals().views[kViewHal].undo.Count(), 43) << "0: no limit";
}

TEST_F(EditorTest, TheUndoBufferDialogStaysOpenOnAnEmptyField) {
  Tk3dEditor& e = Start();
  UndoBufferDialog dialog(e.Locals());
  EXPECT_EQ(dialog.Text(), "25");
  EXPECT_STREQ(dialog.Caption(), "Trackel 3D Editor Undo Buffer");
  dialog.SetText("");
  // An empty result means the dialog stays open; nothing is stored and the file is not marked
  // modified.
  EXPECT_FALSE(dialog.Ok().has_value());
  EXPECT_EQ(e.Locals().undoBufferSize, 25);
  EXPECT_EQ(e.Locals().modified, 0);
  // The sign is accepted and the number is stored as typed.
  dialog.SetText("-4");
  EXPECT_EQ(dialog.Ok(), 1);
  EXPECT_EQ(e.Locals().undoBufferSize, -4);
}

TEST_F(EditorTest, TheFindSegmentDialog) {
  Tk3dEditor& e = Start();
  {
    FindSegmentDialog dialog(e.Locals());
    EXPECT_EQ(dialog.Text(), "") << "no station searched yet";
  }
  struct Case {
    const char* text;
    int result;
    double station;
  };
  const Case cases[] = {
      {"100.25", 1, 100.25}, {"", 0, 100.25}, {"*12", 0, 100.25}, {"abc", 1, 0.0},
  };
  // The cases share one editor, so a refused text must leave the station of the case before it:
  // after 100.25, both the empty text and "*12" return 0 and keep 100.25. "abc" is accepted and
  // reads as 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FindSegmentDialog dialog(e.Locals());
    dialog.SetText(c.text);
    EXPECT_EQ(dialog.Ok(), c.result);
    EXPECT_EQ(e.Locals().findStation, c.station);
  }
  // The last case left 0, so the station is set again. Three station decimals turn 100.25 into
  // "100.250".
  e.Locals().findStation = 100.25;
  FindSegmentDialog again(e.Locals());
  EXPECT_EQ(again.Text(), "100.250") << "with the station decimals";
  EXPECT_EQ(again.Cancel(), 0);
}

TEST_F(EditorTest, CancelEndsAtOnceWritingNothing) {
  Tk3dEditor& e = Start();
  e.OnCommand(kCmdCancel);
  // The result passed to EndEditor is 0 for a cancel and 1 for a close or exit.
  EXPECT_EQ(ui.ended, (std::vector<int>{0}));
  EXPECT_FALSE(std::filesystem::exists(LayoutFile()));
  EXPECT_TRUE(sink.Boxes().empty());
}

TEST_F(EditorTest, CloseAndExitWriteTheWidthsAndEndWithOne) {
  for (int command : {kCmdClose, kCmdExit}) {
    SCOPED_TRACE(command);
    // Removed so that the second command has to write the file itself instead of passing on the
    // first one's output.
    std::filesystem::remove(LayoutFile());
    Tk3dEditor& e = Start();
    e.OnCommand(command);
    // The UI fake outlives each editor and collects both results, so only the latest one is looked
    // at.
    EXPECT_EQ(ui.ended.back(), 1);
    const std::string text = suite_testing::ReadText(LayoutFile());
    EXPECT_NE(text.find("[3DTrackelLayers]"), std::string::npos);
    // A key is the page's prefix and a column number counted from 1: MALcol2 is the second width
    // of 12, 16, 16, 16, 12.
    for (const char* key : {"MALcol2=16", "HALcol5=12", "XSECTcol1=16", "PLACEcol2=16", "XSLOPEcol3=12"})
      EXPECT_NE(text.find(key), std::string::npos) << key;
    // Neither the window's origin nor its width is added to a file that lacks them.
    EXPECT_EQ(text.find("Originx"), std::string::npos);
    EXPECT_EQ(text.find("Width="), std::string::npos);
  }
}

TEST_F(EditorTest, TheLayoutComesFromTheGivenFile) {
  // Only some keys are given, so the rest must fall back to defaults: originY to 37 and the width
  // to 640, while originX and the height come from the file.
  suite_testing::WriteText(LayoutFile(),
                           "[3DTrackelLayers]\r\nHALcol2=20\r\nXSLOPEcol3=7\r\nOriginx=5\r\nHeight=300\r\n");
  Tk3dEditor& e = Start();
  EXPECT_EQ(tk3d_PageWidths(kCmdViewHal), (std::vector<int>{12, 20, 12, 12, 12}));
  EXPECT_EQ(tk3d_PageWidths(kCmdViewSlope), (std::vector<int>{12, 12, 7}));
  EXPECT_EQ(tk3d_PageWidths(kCmdViewMain), (std::vector<int>{12, 16, 16, 16, 12}));
  // A command that belongs to no page gets six columns of 15.
  EXPECT_EQ(tk3d_PageWidths(1700), std::vector<int>(6, 15));
  EXPECT_EQ(grids[kViewHal].columns, (std::vector<int>{12, 20, 12, 12, 12}));
  EXPECT_EQ(e.Placement().originX, 5);
  EXPECT_EQ(e.Placement().originY, 37);
  EXPECT_EQ(e.Placement().width, 640);
  EXPECT_EQ(e.Placement().height, 300);

  e.OnCommand(kCmdClose);
  // Closing updates the widths inside the existing file. A placement key that was there survives,
  // and one that was missing stays missing.
  const std::string text = suite_testing::ReadText(LayoutFile());
  EXPECT_NE(text.find("HALcol2=20"), std::string::npos);
  EXPECT_NE(text.find("Originx=5"), std::string::npos) << "kept as it was";
  EXPECT_EQ(text.find("Originy"), std::string::npos) << "never written";
}

TEST_F(EditorTest, TheStationFormatFromTheRegistry) {
  const std::string key = platform::AppRegistryKey("QuenbySettings\\MeasureUnits");
  struct Case {
    const char* name;
    void (*set)(const std::string&);
    int expected;
  };
  // Only a value stored as a number counts; the text "5" gives the default 2, just as a missing
  // value does.
  const Case cases[] = {
      {"no value", [](const std::string&) {}, 2},
      {"a number", [](const std::string& k) { platform::RegistryStore::Current().SetNumber(k, "LastStationFormat", 5); }, 5},
      {"a text", [](const std::string& k) { platform::RegistryStore::Current().SetString(k, "LastStationFormat", "5"); }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The registry file lasts for the whole test, so the value of the case before must go first.
    platform::RegistryStore::Current().DeleteKey(key);
    c.set(key);
    // The format is read at start, so each case needs a new editor.
    EXPECT_EQ(Start().Locals().stationFormat, c.expected);
  }
  // Deletes the parent key, so the final check can tell whether starting the editor brings the
  // subkey back.
  platform::RegistryStore::Current().DeleteKey(platform::AppRegistryKey("QuenbySettings"));
  Start();
  EXPECT_FALSE(platform::RegistryStore::Current().KeyExists(key)) << "the reader creates no key";
}

TEST_F(EditorTest, UndoWithNothingToUndoSaysSo) {
  Tk3dEditor& e = Start();
  e.OnCommand(kCmdUndo);
  const auto boxes = sink.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Unable to undo.");
  EXPECT_EQ(boxes[0].caption, "Error Message");
  EXPECT_EQ(boxes[0].icon, platform::MessageIcon::Error);
}

TEST_F(EditorTest, HeadingsFollowTheModeAndTheCurrentCell) {
  Tk3dEditor& e = Start();
  EXPECT_EQ(e.TopHeading(kLeftTitles, 0).text, "Station");
  EXPECT_EQ(e.TopHeading(kLeftTitles, 0).alignment, 6);
  // The fake grid's current cell starts at row 0, column 0, so the first title and the first row
  // number are the current ones.
  EXPECT_TRUE(e.TopHeading(kLeftTitles, 0).current);
  EXPECT_FALSE(e.TopHeading(kLeftTitles, 1).current);
  EXPECT_EQ(e.TopHeading(kLeftTitles, 4).text, "A-parameter");
  // The fifth title depends on the spiral mode: 1 shows the A-parameter, 0 the spiral length.
  e.Locals().spiralMode = 0;
  EXPECT_EQ(e.TopHeading(kLeftTitles, 4).text, "Spiral length");
  EXPECT_EQ(e.SideHeading(kLeftNumbers, 0).text, "1");
  EXPECT_TRUE(e.SideHeading(kLeftNumbers, 0).current);
  // Row numbers are the index plus 1, and a row beyond the single existing one still gets its
  // number.
  EXPECT_EQ(e.SideHeading(kLeftNumbers, 9).text, "10");
  EXPECT_FALSE(e.SideHeading(kLeftNumbers, 9).current);
  EXPECT_EQ(e.Grid(kRightCells).View(), nullptr) << "no right view on a single page";
  EXPECT_EQ(e.TopHeading(kRightTitles, 0).text, "");
  EXPECT_EQ(e.Grid(kLeftCells).View(), &e.Locals().views[kViewHal]);
}

// The toggle is carried from call to call and decides whether an odd width is rounded up or down.
// Two changes of 7 become 8 and 6, which add up to the same 14, so repeated resizing does not
// drift.
TEST(EditorResize, AnOddWidthChangeIsEvenedOutInTurn) {
  bool toggle = false;
  struct Case {
    int dx, dy;
    bool split;
    int close, copy, left, right, grid;
  };
  // dx 7 becomes 8, then 6; -5 becomes -4, then -6.
  const Case cases[] = {
      {7, 3, true, 8, 4, 2, 6, 4},
      {7, 3, true, 6, 3, 1, 4, 3},
      {-5, 0, false, -4, -2, -1, -3, -4},
      {-5, 0, false, -6, -3, -1, -4, -6},
      {10, -2, false, 10, 5, 2, 7, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dx);
    const auto changes = tk3d_Resize(c.dx, c.dy, c.split, toggle);
    ASSERT_EQ(changes.size(), 10u);
    auto find = [&](int id) {
      for (const ControlChange& change : changes)
        if (change.id == id) return change;
      return ControlChange{};
    };
    EXPECT_EQ(find(kCloseButton).moveX, c.close);
    EXPECT_EQ(find(kCloseButton).moveY, c.dy);
    EXPECT_EQ(find(kCopyButton).moveX, c.copy);
    EXPECT_EQ(find(kCopyButton).moveY, c.dy);
    EXPECT_EQ(find(kLeftLabel).moveX, c.left);
    EXPECT_EQ(find(kRightLabel).moveX, c.right);
    EXPECT_EQ(find(kLeftCells).growX, c.grid);
    EXPECT_EQ(find(kLeftCells).growY, c.dy);
    // Titles grow only in width and row numbers only in height, so both stay lined up with the
    // cells they label.
    EXPECT_EQ(find(kLeftTitles).growX, c.grid);
    EXPECT_EQ(find(kLeftTitles).growY, 0);
    EXPECT_EQ(find(kLeftNumbers).growX, 0);
    EXPECT_EQ(find(kLeftNumbers).growY, c.dy);
    // The right grid moves by as much as the left one grows and then grows by the same amount
    // itself.
    EXPECT_EQ(find(kRightCells).moveX, c.grid);
    EXPECT_EQ(find(kRightCells).growX, c.grid);
    EXPECT_EQ(find(kRightNumbers).moveX, c.grid);
    EXPECT_EQ(find(kRightNumbers).growY, c.dy);
  }
  EXPECT_TRUE(tk3d_Resize(0, 0, false, toggle).empty());
}

TEST_F(EditorTest, ResizingAgainstTheStoredRectangle) {
  Tk3dEditor& e = Start();
  // A window of 600 by 400 with its corner at (10, 20).
  e.SetWindowRect({10, 20, 610, 420});
  EXPECT_TRUE(e.OnSize(700, 500, true).empty()) << "minimised";
  // Against the stored 600 by 400 this is a change of 20 and 30. Had the minimised call stored its
  // 700 by 500, the change would be -80 and -70.
  const auto changes = e.OnSize(620, 430, false);
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes[0].id, kCloseButton);
  EXPECT_EQ(changes[0].moveX, 20);
  EXPECT_EQ(changes[0].moveY, 30);
  EXPECT_EQ(e.Locals().windowRect, (std::array<int, 4>{10, 20, 630, 450}));
  // Still 620 by 430, so the new position is stored.
  e.OnMove({40, 50, 660, 480});
  EXPECT_EQ(e.Locals().windowRect, (std::array<int, 4>{40, 50, 660, 480}));
  e.OnMove({0, 0, 100, 100});
  EXPECT_EQ(e.Locals().windowRect, (std::array<int, 4>{40, 50, 660, 480})) << "a size change is OnSize's";
}

}  // namespace
