// The built plug-in loaded through the platform loader, and offscreen smoke tests of the
// template view and its two dialogs.
#include <harlowe/qbr_template.h>
#include <harlowe/qbr_view.h>

#include <platform/library.h>
#include <platform/messages.h>
#include <qbsettings/settings.h>
#include <quillary/mdiframe.h>
#include <suite_testing/scoped_env.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>
#include <suite_testing/qt_environment.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <unistd.h>

namespace {

class QtEnvironment : public suite_testing::QtEnvironment<> {
public:
  QtEnvironment() : suite_testing::QtEnvironment<>("harlowe_tests") {}

protected:
  // The label dialog is shared and outlives the views, so it is deleted here: a widget has to go
  // before the QApplication does.
  void BeforeQuit() override { delete CQBRView::GetLabelDialog(); }
};

// Runs during static initialisation, ahead of the tests. GoogleTest takes ownership of the
// environment, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

TEST(HarloweModule, RegistersTheTemplateAndShowsAView) {
  std::string pattern = (std::filesystem::temp_directory_path() / "harlowe-view-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so from here on pattern is the real directory's name.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  // Declared before the settings object, so it is set before that is built and lasts until after
  // it is destroyed.
  suite_testing::ScopedEnv env("FENWRAY_REGISTRY", pattern + "/registry");
  std::unique_ptr<CQBSettings> settings;
  if (!CQBSettings::m_settings) settings = std::make_unique<CQBSettings>();
  platform::RecordingMessageSink sink;
  platform::ScopedMessageSink scoped(sink);

  ASSERT_TRUE(platform::ExportsSymbol(HARLOWE_MODULE, QB_REGISTER_TEMPLATE_EXPORT));
  std::string error;
  platform::Library module = platform::Library::Open(HARLOWE_MODULE, &error);
  ASSERT_TRUE(module.IsOpen()) << error;
  auto reg = module.Function<QBRegisterDocumentTemplateProc>(QB_REGISTER_TEMPLATE_EXPORT);
  ASSERT_NE(reg, nullptr);
  reg();
  // A size of exactly 1 shows that the module's call reached the list this program sees, and that
  // nothing was registered before it.
  ASSERT_EQ(CQBTemplateList::Instance().GetTemplates().size(), 1u);
  {
    CQBDocTemplate& loaded = *CQBTemplateList::Instance().GetTemplates()[0];
    EXPECT_EQ(loaded.GetResourceId(), 1800u);
    EXPECT_EQ(loaded.GetDocumentString(),
              "\nQBR\nReport Template\nReport Template (*.qbr)\n.qbr\nQBRFileType\nOV Fenwray Report Template File");
    CQBDocument* doc = loaded.OpenDocumentFile("");
    ASSERT_NE(doc, nullptr);
    EXPECT_STREQ(doc->GetRuntimeClassName(), "CQBRDoc");
    EXPECT_STREQ(loaded.CreateView(doc)->GetRuntimeClassName(), "CQBRView");
  }
  // The module holds its own copy of the classes: the windows below use this program's.
  CQBTemplateList::Instance().RemoveAll();
  // Closed only after the list is emptied: a template made by the module may have its code there,
  // and destroying it later would run code no longer loaded.
  module.Close();
  CQBDocTemplate& docTemplate = *CQBTemplateList::Instance().AddDocTemplate(harlowe::MakeTemplate());
  {
    // The inner scope destroys the frame and its windows before RemoveAll takes away the template
    // they came from.
    CQBMDIFrameWnd frame;
    frame.LoadFrame(128);
    frame.show();
    CQBDocument* doc = docTemplate.OpenDocumentFile("");
    ASSERT_NE(doc, nullptr);
    EXPECT_STREQ(doc->GetRuntimeClassName(), "CQBRDoc");
    CQBMDIChildWnd* child = frame.CreateDocumentWindow(doc);
    ASSERT_NE(child, nullptr);
    CQBView& view = *child->GetActiveView();
    EXPECT_STREQ(view.GetRuntimeClassName(), "CQBRView");
    CQBGridModel& grid = *view.GetGrid();
    EXPECT_EQ(grid.GetNumberCols(), 30);
    CUGCell cell;
    // Row 10 holds the second section break of a new template. The cell stores a coded text, and
    // only the display form gives this caption.
    grid.GetCellForDisplay(0, 10, &cell);
    EXPECT_EQ(cell.GetText(), "{Start of Instrument Section}");

    // The shared label dialog: shown, a label chosen, applied to the view.
    ASSERT_TRUE(view.OnCommand(harlowe::ID_QBR_INS_LABEL));
    CQbrDialog* dialog = CQBRView::GetLabelDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(view.GetCommandState(harlowe::ID_QBR_INS_LABEL), QBCommandState::Disabled);
    EXPECT_EQ(dialog->list->item(0)->text(), "Text");
    EXPECT_EQ(dialog->precision->text(), "3");
    EXPECT_EQ(dialog->width->text(), "10");
    EXPECT_TRUE(dialog->positions[1]->isChecked());
    // This changes the model alone; Refresh then brings the widgets in line. Label 37 is numeric,
    // so decimal justification, index 3, becomes available.
    dialog->GetModel().SelectNearest(37);
    dialog->Refresh();
    EXPECT_TRUE(dialog->justify[3]->isEnabled());
    grid.GotoCell(2, 3);
    dialog->OnSelect();
    view.OnQBMessage(harlowe::MSG_APPLY_SELECTION, 0, &dialog->GetModel());
    // The fields are label, position, justification, width and precision: label 37, position 1 (on
    // top), justification 0, then the dialog's 10 and 3. Position 1 puts the caption one row up,
    // in row 2.
    EXPECT_EQ(grid.QuickGetText(2, 3), "#37|1|0|10|3");
    EXPECT_EQ(grid.QuickGetText(2, 2), "Northing");
    dialog->reject();
    EXPECT_FALSE(dialog->isVisible());

    // The UDS Program dialog refuses a number out of range.
    CUdsProgramModel model;
    CUdsProgramDlg uds(model);
    EXPECT_EQ(uds.number->text(), "1");
    // One past the upper limit of 17. The refused accept leaves the dialog open with its result
    // still at QDialog's initial value, Rejected.
    uds.number->setText("18");
    uds.accept();
    EXPECT_EQ(uds.result(), QDialog::Rejected);
    EXPECT_EQ(sink.Texts().back(), "Please enter an integer between 0 and 17.");
    uds.number->setText("4");
    uds.folder->setText(QString::fromStdString(pattern));
    uds.accept();
    EXPECT_EQ(uds.result(), QDialog::Accepted);
    EXPECT_EQ(model.value, 4);

    // Convert To UDS through the view with a scripted dialog.
    CQBRView::SetUdsPresenter([&](CUdsProgramModel& m) {
      m.folder = pattern;
      m.number = "4";
      return m.Validate();
    });
    int shown = 0;
    // Stands in for the dialog. It agrees only the first time: if the view asks again after a
    // failed attempt, the answer is a cancel, so the test cannot loop.
    CQBRView::SetUdsPresenter([&](CUdsProgramModel& m) {
      m.folder = pattern;
      m.number = "4";
      return ++shown == 1 && m.Validate();
    });
    ASSERT_TRUE(view.OnCommand(harlowe::ID_CREATE_UDS));
    // The lambda refers to locals of this block, so it must not stay installed after they are
    // gone.
    CQBRView::SetUdsPresenter(nullptr);
    // Number 4 gives the chained files 4, 5 and 6, so the last one existing shows the program was
    // written to its end.
    EXPECT_TRUE(std::filesystem::exists(pattern + "/6.UDS"));

    // Closing the windows deactivates the view, which blanks its status pane. Pending events run
    // before the last status text is checked.
    frame.GetMdiArea()->closeAllSubWindows();
    QApplication::processEvents();
    EXPECT_EQ(sink.StatusTexts().back().text, "");
  }
  CQBTemplateList::Instance().RemoveAll();
  std::filesystem::remove_all(pattern);
}

// A refused entry typed into a template cell puts the edit line back on the cell's own text:
// a click on another cell then keeps the cell's text.
TEST(HarloweView, ARefusedEntryKeepsTheCellsText) {
  std::string pattern = (std::filesystem::temp_directory_path() / "harlowe-view-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  suite_testing::ScopedEnv env("FENWRAY_REGISTRY", pattern + "/registry");
  std::unique_ptr<CQBSettings> settings;
  if (!CQBSettings::m_settings)
    settings = std::make_unique<CQBSettings>();
  platform::RecordingMessageSink sink;
  platform::ScopedMessageSink scoped(sink);
  CQBDocTemplate &docTemplate =
      *CQBTemplateList::Instance().AddDocTemplate(harlowe::MakeTemplate());
  {
    CQBMDIFrameWnd frame;
    frame.LoadFrame(128);
    frame.show();
    CQBDocument *doc = docTemplate.OpenDocumentFile("");
    ASSERT_NE(doc, nullptr);
    CQBMDIChildWnd *child = frame.CreateDocumentWindow(doc);
    ASSERT_NE(child, nullptr);
    CQBView &view = *child->GetActiveView();
    CQBGridModel &grid = *view.GetGrid();
    CQBGridCtrl &control = *view.GetControl();
    // Row 3 lies between the breaks in rows 0 and 10, so this is an ordinary cell that can be
    // edited.
    grid.QuickSetText(2, 3, "Station");
    const auto shown = [&](int col, long row) {
      CUGCell cell;
      grid.GetCellForDisplay(col, row, &cell);
      return cell.GetText();
    };
    // One entry for each ground of refusal: label text typed in brackets, and a # with no number
    // after it.
    const struct {
      const char *typed;
      const char *message;
    } refused[] = {
        {"[x", harlowe::kMsgNoLabelText},
        {"#x", harlowe::kMsgInvalidId},
    };
    for (const auto &r : refused) {
      SCOPED_TRACE(r.typed);
      sink.Clear();
      // Needed on each pass, because the pass before ended with a click in row 5.
      grid.GotoCell(2, 3);
      control.setFocus();
      QTest::keyClick(&control, Qt::Key_F2);
      ASSERT_TRUE(grid.IsEditing());
      // Taken before the text is replaced, so the later check compares with what the editor itself
      // put there.
      const QString began = control.GetEditor()->text();
      control.GetEditor()->setText(QString::fromLatin1(r.typed));
      QTest::keyClick(control.GetEditor(), Qt::Key_Return);
      // Comparing the whole list also proves that the message came once, not again as the edit
      // line was put back.
      EXPECT_EQ(sink.Texts(), std::vector<std::string>{r.message});
      EXPECT_TRUE(grid.IsEditing());
      EXPECT_EQ(control.GetEditor()->text(), began);
      // The click finishes the edit with what the line now holds. That is the restored text, so
      // this time it is accepted and editing ends.
      QTest::mouseClick(control.viewport(), Qt::LeftButton, {}, control.CellRect(2, 5).center());
      EXPECT_FALSE(grid.IsEditing());
      EXPECT_EQ(shown(2, 3), "Station");
    }
    frame.GetMdiArea()->closeAllSubWindows();
    QApplication::processEvents();
  }
  CQBTemplateList::Instance().RemoveAll();
  std::filesystem::remove_all(pattern);
}

// The number's label shows its mnemonic underlined, not an "&": Alt+E, pressed in the
// dialog's window, takes the focus to the number.
TEST(UdsProgramDialog, TheNumbersLabelCarriesItsMnemonic) {
  CUdsProgramModel model;
  CUdsProgramDlg uds(model);
  QLabel *label = nullptr;
  // Found by its text: QLabel::text() returns the string as it was set, with the & still in it.
  for (QLabel *l : uds.findChildren<QLabel *>()) {
    if (l->text().startsWith("&Enter UDS number"))
      label = l;
  }
  ASSERT_NE(label, nullptr);
  // A QLabel's mnemonic works only through its buddy, the widget that receives the focus.
  EXPECT_EQ(label->buddy(), uds.number);
  uds.show();
  uds.activateWindow();
  // Qt delivers shortcuts only in an active window, so the key press has to wait for this.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&uds));
  // The focus starts on the other field, so finding it on the number afterwards can only be the
  // shortcut's doing.
  uds.folder->setFocus();
  ASSERT_TRUE(uds.folder->hasFocus());
  QTest::keyClick(uds.windowHandle(), Qt::Key_E, Qt::AltModifier);
  EXPECT_TRUE(uds.number->hasFocus());
}

}  // namespace
