// The main frame with two document types: activating a child swaps in its menu and
// toolbar, closing the last brings back the frame's.
#include <quillary/mdiframe.h>
#include <quillary/view.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include <gtest/gtest.h>

#include <platform/messages.h>

namespace {

class ListDoc : public CQBDocument {
public:
  ListDoc() { m_pCutCopyList = &list; }
  CQBGridCommands list;
};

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
  EXPECT_EQ(frame.GetPane(5), nullptr);

  CQBDocument* areaDoc = areas.OpenDocumentFile("");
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
  QObject::connect(&frame, &CQBMDIFrameWnd::commandUnhandled, [&](int) { ++unhandled; });
  EXPECT_TRUE(frame.OnCommand(QB_ID_INSERT_ROW));
  EXPECT_TRUE(areaDoc->IsModified());
  EXPECT_FALSE(frame.OnCommand(57601));
  EXPECT_EQ(unhandled, 1);

  // The modified document asks before its last window goes: Cancel keeps it, No closes.
  platform::RecordingMessageSink sink;
  platform::ScopedMessageSink scoped(sink);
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
  const int loads = frame.GetFrameState().GetToolBarLoads();
  pointChild->close();
  QApplication::processEvents();
  EXPECT_EQ(MenuTitles(frame), (QStringList{"&File", "&Help"}));
  EXPECT_EQ(FirstButton(frame), "Open");
  EXPECT_EQ(frame.GetFrameState().GetToolBar(), 501u);
  EXPECT_GT(frame.GetFrameState().GetToolBarLoads(), loads);
  EXPECT_EQ(points.GetDocuments().size(), 0u);
  CQBResources::Unregister(501);
}

}  // namespace
