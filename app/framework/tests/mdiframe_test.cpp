// The main frame with two document types: activating a child swaps in its menu and
// toolbar, closing the last brings back the frame's.
#include <quillary/mdiframe.h>
#include <quillary/view.h>

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include <gtest/gtest.h>

#include <platform/messages.h>

namespace {

// Drives a real frame window with document templates built in the test, and checks what the user
// would see: column widths, window placement, menus, toolbar buttons and prompts. Each test
// registers the frame's own resources under 501 before LoadFrame, opens documents through a
// template and hands them to CreateDocumentWindow. The templates' factories supply a bare document
// and either a plain view or one with long headings. Pending Qt events are run before results that
// depend on showing or closing windows are read.
class ListDoc : public CQBDocument {
public:
  ListDoc() { m_pCutCopyList = &list; }
  CQBGridCommands list;
};

// The menu title and the first button's text are parameters, so a test can tell from the frame
// alone which template's resources are in place. An entry with id 0 and no text is a separator.
QBResourceSet Resources(const std::string& file, const std::string& button) {
  return QBResourceSet{{{0, file, {{57601, "&Open"}, {0, "", {}}, {57665, "E&xit"}}},
                        {0, "&Edit", {{QB_ID_EDIT_UNDO, "&Undo"}, {QB_ID_EDIT_REDO, "&Redo"}}},
                        {0, "&Window", {{57650, "&Cascade"}}}},
                       {{QB_ID_EDIT_UNDO, button}, {0, ""}, {QB_ID_EDIT_REDO, "Redo"}},
                       {{QB_ID_EDIT_UNDO, "Ctrl+Z"}}};
}

QStringList MenuTitles(QMainWindow& frame) {
  QStringList titles;
  for (QAction* a : frame.menuBar()->actions()) {
    titles << a->text();
  }
  return titles;
}

QString FirstButton(CQBMDIFrameWnd& frame) {
  const auto actions = frame.GetToolBar()->actions();
  return actions.isEmpty() ? QString() : actions.first()->text();
}

// Headings wider than the widths the view gives them, one of them hidden.
class HeadedView : public CQBView {
public:
  HeadedView(CQBDocument* d, int columns) : CQBView(d), m_columns(columns) {}
  void OnInitialUpdate() override {
    CQBView::OnInitialUpdate();
    CQBGridModel& grid = *GetGrid();
    std::string names;
    for (int c = 0; c < m_columns; ++c) {
      // Headings are joined with a bar after each: three columns give "Label Num.|Label
      // Text|Descriptor/Name|". Columns from the third on share one heading.
      names += (c == 0 ? "Label Num." : c == 1 ? "Label Text" : "Descriptor/Name") + std::string("|");
    }
    grid.SetColHeader(m_columns, names);
    // A width of 2 cannot hold the heading, and column 1 is hidden, so the tests below pass only
    // if opening the window widens the one and leaves the other hidden.
    grid.SetColumnWidth(2, 2);
    grid.ShowColumn(1, 0);
  }
  int m_columns;
};

// Row -1 is the heading row. The text is measured with the grid's own heading font, its height
// taken as pixels, so the result can be compared directly with a column width.
int HeadingTextWidth(CQBGridModel& grid, int col) {
  CUGCell cell;
  grid.GetCell(col, -1, &cell);
  const QBLogFont& lf = grid.GetHeadingDefault().GetFont()->GetLogFont();
  QFont font(QString::fromStdString(lf.face));
  font.setPixelSize(lf.height);
  font.setWeight(static_cast<QFont::Weight>(lf.weight));
  return QFontMetrics(font).horizontalAdvance(QString::fromStdString(cell.GetText()));
}

TEST(MdiFrameTest, ADocumentOpensWithEveryHeadingWholeAndFillsMostOfTheArea) {
  CQBResources::Register(501, QBResourceSet{{{0, "&File", {{57601, "&Open"}}}}, {}, {}});
  int columns = 3;
  // The count is captured by reference: setting columns to 40 later changes the next view that is
  // made, through the same template.
  const auto view = [&columns](CQBDocument* d) { return std::make_unique<HeadedView>(d, columns); };
  const auto doc = [] { return std::make_unique<ListDoc>(); };
  CQBMultiDocTemplate areas(630, "\nArea\nArea\nArea files\n.are", Resources("&File", "Undo"), doc, view);
  CQBMDIFrameWnd frame;
  ASSERT_TRUE(frame.LoadFrame(501));
  // Not shown yet, as when the program opens the file of its command line.
  frame.setGeometry(0, 0, 1000, 700);

  CQBMDIChildWnd* child = frame.CreateDocumentWindow(areas.OpenDocumentFile(""));
  ASSERT_NE(child, nullptr);
  frame.show();
  QApplication::processEvents();
  CQBGridModel& grid = *child->GetActiveView()->GetGrid();
  for (int col : {0, 2}) {
    EXPECT_GE(grid.GetColWidth(col), HeadingTextWidth(grid, col) + 4) << col;  // the painter's padding
  }
  // A hidden column keeps width 0 when the others are widened, and must have room for its heading
  // as soon as it is shown.
  EXPECT_EQ(grid.GetColWidth(1), 0);
  grid.ShowColumn(1, 1);
  EXPECT_GE(grid.GetColWidth(1), HeadingTextWidth(grid, 1) + 4);

  const QSize area = frame.GetMdiArea()->contentsRect().size();
  ASSERT_GT(area.width(), 500);
  // For an area 1000 wide the window must be 750 to 1000 wide.
  EXPECT_GE(child->width(), area.width() * 3 / 4);
  EXPECT_LE(child->width(), area.width());
  // At least half of the area must be covered; doubling the window's side avoids rounding in an
  // integer division.
  EXPECT_GE(child->width() * child->height() * 2, area.width() * area.height());
  EXPECT_LE(child->height(), area.height());

  // More columns than the area holds: as wide as the area, then the scroll bar.
  columns = 40;
  CQBMDIChildWnd* wide = frame.CreateDocumentWindow(areas.OpenDocumentFile(""));
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->width(), area.width());
  for (int col = 0; col < 8; ++col) {
    CQBGridModel& g = *wide->GetActiveView()->GetGrid();
    // A column of width 0 is hidden, so the width saved for it is checked instead.
    EXPECT_GE(g.GetColWidth(col) == 0 ? g.GetSavedWidth(col) : g.GetColWidth(col), HeadingTextWidth(g, col) + 4)
        << col;
  }
  platform::RecordingMessageSink sink;
  platform::ScopedMessageSink scoped(sink);
  frame.GetMdiArea()->closeAllSubWindows();
  QApplication::processEvents();
}

TEST(MdiFrameTest, NewWindowsCascadeInsideTheAreaAndTheBarsStayInView) {
  CQBResources::Register(501, QBResourceSet{{{0, "&File", {{57601, "&Open"}}}}, {{57601, "Open"}}, {}});
  const auto view = [](CQBDocument* d) { return std::make_unique<CQBView>(d); };
  const auto doc = [] { return std::make_unique<ListDoc>(); };
  CQBMultiDocTemplate areas(640, "\nArea\nArea\nArea files\n.are", Resources("&File", "Undo"), doc, view);
  CQBMDIFrameWnd frame;
  ASSERT_TRUE(frame.LoadFrame(501));
  frame.setGeometry(0, 0, 1024, 768);
  frame.show();
  // Lets the layout settle, as the area's size is read next and every expected position follows
  // from it.
  QApplication::processEvents();
  QWidget* viewport = frame.GetMdiArea()->viewport();
  const QSize area = viewport->size();
  ASSERT_GT(area.height(), 400);

  std::vector<CQBMDIChildWnd*> children;
  for (int i = 0; i < 10; ++i) {
    children.push_back(frame.CreateDocumentWindow(areas.OpenDocumentFile("")));
    ASSERT_NE(children.back(), nullptr);
  }
  QApplication::processEvents();
  // Three quarters of the area each, one title bar down and right from the one before, back
  // to the top left when the next would reach past the area's bottom (the height leaves
  // room for a quarter of the area: (area - 3/4 area) / step steps).
  const int step = children.front()->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, children.front());
  ASSERT_GT(step, 0);
  const QSize contents = frame.GetMdiArea()->contentsRect().size();
  const QSize size(contents.width() * 3 / 4, contents.height() * 3 / 4);
  // The shorter direction decides. With an area of 1000 by 600, a window of 750 by 450 and a step
  // of 24, there are 150 / 24 = 6 steps down and 250 / 24 = 10 across, so 6 + 1 = 7 windows fit,
  // counting the one at the corner.
  const int fits = std::min((area.height() - size.height()) / step, (area.width() - size.width()) / step) + 1;
  ASSERT_LT(fits, 10);  // the ten windows wrap at least once
  for (int i = 0; i < 10; ++i) {
    // With seven fitting, window 6 stands at 144, 144 and window 7 is back at 0, 0.
    const int k = i % fits;
    EXPECT_EQ(children[i]->geometry(), QRect(QPoint(k * step, k * step), size)) << "window " << i;
    EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(children[i]->geometry())) << "window " << i;
  }
  // The frame kept its size; its menu bar and toolbar are above the area, inside the frame.
  EXPECT_EQ(frame.size(), QSize(1024, 768));
  EXPECT_TRUE(frame.menuBar()->isVisible());
  EXPECT_TRUE(frame.GetToolBar()->isVisible());
  // The bars' geometry is in the frame's coordinates, so the top of the viewport is mapped to them
  // before the two are compared.
  const int areaTop = viewport->mapTo(&frame, QPoint(0, 0)).y();
  EXPECT_EQ(frame.menuBar()->geometry().top(), 0);
  EXPECT_LE(frame.menuBar()->geometry().bottom(), frame.GetToolBar()->geometry().top());
  EXPECT_LT(frame.GetToolBar()->geometry().bottom(), areaTop);
  platform::RecordingMessageSink sink;
  platform::ScopedMessageSink scoped(sink);
  frame.GetMdiArea()->closeAllSubWindows();
  QApplication::processEvents();
}

// Follows one frame from its own resources through two document types and back. The templates
// differ in their first menu title and first button, which is how each swap is recognised. The
// order matters: the row inserted in the area document is what makes its close ask later on.
TEST(MdiFrameTest, ChildrenSwapMenusAndToolbars) {
  CQBResources::Register(501, QBResourceSet{{{0, "&File", {{57601, "&Open"}}}, {0, "&Help", {{57664, "&About"}}}},
                                            {{57601, "Open"}},
                                            {}});
  const auto view = [](CQBDocument* d) { return std::make_unique<CQBView>(d); };
  const auto doc = [] { return std::make_unique<ListDoc>(); };
  CQBMultiDocTemplate areas(610, "\nArea\nArea\nArea files\n.are", Resources("&File", "Undo area"), doc, view);
  CQBMultiDocTemplate points(620, "\nPoints\nPoints\nPoints files\n.pts", Resources("&Points", "Undo points"), doc,
                             view);
  CQBMDIFrameWnd frame;
  ASSERT_TRUE(frame.LoadFrame(501));
  frame.resize(800, 600);
  frame.show();
  EXPECT_EQ(frame.GetResourceId(), 501u);
  EXPECT_EQ(MenuTitles(frame), (QStringList{"&File", "&Help"}));
  EXPECT_EQ(FirstButton(frame), "Open");
  EXPECT_EQ(frame.GetToolBar()->objectName(), "59392");
  EXPECT_EQ(frame.statusBar()->objectName(), "59393");
  EXPECT_EQ(frame.GetPane(2)->text(), "CAP");
  EXPECT_EQ(frame.GetPane(4)->text(), "SCRL");
  // The panes end at index 4, and an index past them gives null.
  EXPECT_EQ(frame.GetPane(5), nullptr);

  CQBDocument* areaDoc = areas.OpenDocumentFile("");
  // The path is set before the window is made, so the title can be checked at once: it is the part
  // after the backslash.
  areaDoc->SetPathName("COM1:\\A.ARE");
  CQBMDIChildWnd* areaChild = frame.CreateDocumentWindow(areaDoc);
  ASSERT_NE(areaChild, nullptr);
  EXPECT_EQ(areaChild->windowTitle(), "A.ARE");
  EXPECT_EQ(areaChild->GetResourceId(), 610u);
  EXPECT_EQ(MenuTitles(frame), (QStringList{"&File", "&Edit", "&Window"}));
  EXPECT_EQ(FirstButton(frame), "Undo area");
  EXPECT_TRUE(frame.GetFrameState().HasWindowMenu());

  CQBMDIChildWnd* pointChild = frame.CreateDocumentWindow(points.OpenDocumentFile(""));
  ASSERT_NE(pointChild, nullptr);
  EXPECT_EQ(frame.MDIGetActive(), pointChild);
  EXPECT_EQ(MenuTitles(frame), (QStringList{"&Points", "&Edit", "&Window"}));
  EXPECT_EQ(FirstButton(frame), "Undo points");

  // Activating an existing window must swap the bars just as creating one does.
  frame.GetMdiArea()->setActiveSubWindow(areaChild);
  EXPECT_EQ(FirstButton(frame), "Undo area");
  EXPECT_EQ(frame.GetActiveView(), areaChild->GetActiveView());
  // The Undo button has nothing to undo in this view; the shortcut came from the table.
  QAction* undo = frame.GetToolBar()->actions().first();
  EXPECT_FALSE(undo->isEnabled());
  QAction* editUndo = frame.menuBar()->actions().at(1)->menu()->actions().first();
  EXPECT_EQ(editUndo->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));

  // Commands go to the active view first.
  int unhandled = 0;
  // The insert is handled by the active view and marks its document modified. 57601 has no taker
  // here, so OnCommand returns false and the signal fires once, leaving the count at 1.
  QObject::connect(&frame, &CQBMDIFrameWnd::commandUnhandled, [&](int) { ++unhandled; });
  EXPECT_TRUE(frame.OnCommand(QB_ID_INSERT_ROW));
  EXPECT_TRUE(areaDoc->IsModified());
  EXPECT_FALSE(frame.OnCommand(57601));
  EXPECT_EQ(unhandled, 1);

  // The modified document asks before its last window goes: Cancel keeps it, No closes.
  platform::RecordingMessageSink sink;
  platform::ScopedMessageSink scoped(sink);
  // The answers are used in order: the first close gets Cancel, the second No. Both ask the same
  // question, since Cancel leaves the document modified.
  sink.Script({platform::MessageResult::Cancel, platform::MessageResult::No});
  areaChild->close();
  QApplication::processEvents();
  EXPECT_EQ(areas.GetDocuments().size(), 1u);
  EXPECT_EQ(frame.GetMdiArea()->subWindowList().size(), 2);
  areaChild->close();
  QApplication::processEvents();
  EXPECT_EQ(sink.Texts(), (std::vector<std::string>{"Save changes to A.ARE?", "Save changes to A.ARE?"}));
  EXPECT_EQ(areas.GetDocuments().size(), 0u);  // its last view went
  EXPECT_EQ(FirstButton(frame), "Undo points");
  // Taken before the last child closes, so the larger count afterwards shows that the frame's
  // toolbar was loaded again.
  const int loads = frame.GetFrameState().GetToolBarLoads();
  pointChild->close();
  QApplication::processEvents();
  EXPECT_EQ(MenuTitles(frame), (QStringList{"&File", "&Help"}));
  EXPECT_EQ(FirstButton(frame), "Open");
  EXPECT_EQ(frame.GetFrameState().GetToolBar(), 501u);
  EXPECT_GT(frame.GetFrameState().GetToolBarLoads(), loads);
  EXPECT_EQ(points.GetDocuments().size(), 0u);
  // The registration is shared by the whole process and would otherwise outlast this test.
  CQBResources::Unregister(501);
}

}  // namespace
