// Offscreen smoke tests of the Stations page view inside a wizard.
#include <gtest/gtest.h>
#include <obrin/views/convert_stations_view.h>
#include <platform/messages.h>
#include <qbparsers/raw_parser.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QWizard>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "../../tests/engine_session.h"
#include "../../tests/rawdata_fixture.h"
#include "qt_app.h"

namespace {

using S = CRawConvertStations;

QString ControlText(const CRawConvertStationsPage &view, int id) {
  QWidget *w = view.ControlWidget(id);
  if (auto *e = qobject_cast<QLineEdit *>(w))
    return e->text();
  if (auto *l = qobject_cast<QLabel *>(w))
    return l->text();
  return "<none>";
}

// Puts the Stations page behind a blank page in a real QWizard, with a parser that each test
// fills. The order of the members matters: the application comes before the widgets, and page_
// before wizard_, so the wizard and the view it owns are destroyed while the model they refer to
// still exists.
class StationsView : public ::testing::Test {
protected:
  void SetUp() override {
    page_.SetParser(&parser_);
    page_.SetPages(&files_, &settings_, &corrections_);
    view_ = new CRawConvertStationsPage(page_);
    // Takes id 0, and gives Back a page to return to from the first set-up.
    wizard_.addPage(new QWizardPage); // the pages before
    wizard_.addPage(view_);
  }
  // Each line is a "label=value" pair of the raw file. The tests call this before they move on to
  // the Stations page, whose first entry initialises the model.
  void Load(std::initializer_list<std::string> lines) {
    AddLines<CQBRawParser, CRawElement>(parser_, lines);
  }
  QString Text(int id) const { return ControlText(*view_, id); }
  QAbstractButton *Button(QWizard::WizardButton which) { return wizard_.button(which); }

  QApplication &app_ = App();
  TempFolder folder_;
  platform::RecordingMessageSink messages_;
  platform::ScopedMessageSink scoped_{messages_};
  EngineSession engine_;
  CQBRawParser parser_;
  CRawConvertFiles files_;
  CRawConvertSettings settings_;
  CRawConvertCorrections corrections_;
  CRawConvertStations page_;
  QWizard wizard_;
  CRawConvertStationsPage *view_ = nullptr;
};

TEST_F(StationsView, StepsThroughTwoSetUps) {
  // Two set-ups: ST1 with backsight BS1, then P1 with backsight ST1. BS1 lies due north of ST1,
  // bearing 0, and is read at 30, so P1 read at 120 has bearing 90. Over 100.000 that puts P1 at
  // northing 1000, easting 1100.
  Load({"61=OS",   "5=ST1", "23=1113",   "37=1000.000", "38=1000.000", "39=100.000",
        "3=1.500", "61=BS", "5=BS1",     "37=1100.000", "38=1000.000", "39=99.900",
        "21=30",   "8=90",  "9=100.010", "6=1.500",     "61=FS",       "5=P1",
        "7=120",   "8=90",  "9=100.000", "6=1.500",     "61=OS",       "5=P1",
        "3=1.400", "61=BS", "5=ST1",     "7=270",       "61=FS",       "5=P4",
        "7=0",     "8=90",  "9=10.000",  "6=1.500"});
  int written = 0;
  // Counts the writes instead of producing a file.
  page_.SetOutputWriter([&](CRawConvertStations &) { ++written; });
  wizard_.show();
  wizard_.next();
  ASSERT_EQ(wizard_.currentPage(), view_);
  EXPECT_EQ(Text(S::kStationName), "ST1");
  EXPECT_EQ(Text(S::kStationNorthing), "1000.000");
  // The coordinates are 100.000 apart and the file measured 100.010.
  EXPECT_EQ(Text(S::kDistanceDelta), "0.010");
  EXPECT_EQ(Text(S::kIndex), "1");
  EXPECT_EQ(Text(S::kCount), "2");
  EXPECT_TRUE(static_cast<QLineEdit *>(view_->ControlWidget(S::kStationName))->isReadOnly());
  EXPECT_FALSE(view_->ControlWidget(S::kBearing)->isEnabled());
  EXPECT_TRUE(static_cast<QRadioButton *>(view_->ControlWidget(S::kPointRadio))->isChecked());
  EXPECT_TRUE(Button(QWizard::NextButton)->isVisible());
  EXPECT_TRUE(Button(QWizard::NextButton)->isEnabled());
  EXPECT_EQ(view_->Buttons(), kWizardBack | kWizardNext);

  // The bearing radio enables the bearing edit.
  static_cast<QRadioButton *>(view_->ControlWidget(S::kBearingRadio))->click();
  EXPECT_TRUE(view_->ControlWidget(S::kBearing)->isEnabled());
  EXPECT_FALSE(view_->ControlWidget(S::kBacksightNorthing)->isEnabled());
  // Clicking one radio clears the other through the model and Refresh(), as Qt's own exclusion is
  // switched off.
  static_cast<QRadioButton *>(view_->ControlWidget(S::kPointRadio))->click();
  EXPECT_FALSE(static_cast<QRadioButton *>(view_->ControlWidget(S::kBearingRadio))->isChecked());

  // An edited elevation, read back when the edit is left.
  auto *elevation = static_cast<QLineEdit *>(view_->ControlWidget(S::kStationElevation));
  // setText() emits neither signal, so both are sent by hand as typing and leaving the edit would.
  elevation->setText("100.50");
  emit elevation->textEdited("100.50");
  emit elevation->editingFinished();
  EXPECT_EQ(page_.stations[0].station.labels.at(39), "100.50");
  // 100.50 against the backsight's 99.900; the instrument and target heights are both 1.500 and
  // cancel out.
  EXPECT_EQ(Text(S::kElevationDelta), "0.600");

  // Next keeps the page and moves to the second set-up. By then P1 has been computed from the
  // first one, and its elevation carries the edited 100.50 over the level sight.
  Button(QWizard::NextButton)->click();
  EXPECT_EQ(wizard_.currentPage(), view_);
  EXPECT_EQ(Text(S::kIndex), "2");
  EXPECT_EQ(Text(S::kStationEasting), "1100.000");
  EXPECT_EQ(page_.stations[0].observations[0].labels.at(339), "100.500");
  EXPECT_TRUE(Button(QWizard::FinishButton)->isVisible());
  EXPECT_TRUE(Button(QWizard::FinishButton)->isEnabled());
  EXPECT_FALSE(Button(QWizard::NextButton)->isVisible());

  Button(QWizard::BackButton)->click();
  EXPECT_EQ(wizard_.currentPage(), view_);
  EXPECT_EQ(Text(S::kIndex), "1");
  EXPECT_TRUE(Button(QWizard::NextButton)->isVisible());
  Button(QWizard::BackButton)->click(); // leaves the page
  EXPECT_EQ(wizard_.currentId(), 0);
  // The page is initialised again by the wizard, but its model is not, so the edit survives and
  // the set-ups are not collected twice.
  wizard_.next(); // the same set-ups again
  EXPECT_EQ(Text(S::kIndex), "1");
  EXPECT_EQ(Text(S::kStationElevation), "100.50");
  EXPECT_EQ(page_.StationCount(), 2);

  Button(QWizard::NextButton)->click();
  EXPECT_EQ(Text(S::kIndex), "2");
  EXPECT_TRUE(Button(QWizard::FinishButton)->isVisible());
  EXPECT_TRUE(Button(QWizard::FinishButton)->isEnabled());
  Button(QWizard::FinishButton)->click();
  EXPECT_EQ(written, 1);
  EXPECT_EQ(wizard_.result(), QDialog::Accepted);
  // From P1 the backsight ST1 has bearing 270 and is read at 270, so the reading 0 points north:
  // 1000 + 10 = 1010.
  EXPECT_EQ(page_.stations[1].observations[0].labels.at(337), "1010.000");
  EXPECT_TRUE(messages_.Texts().empty());
}

TEST_F(StationsView, VerifyingDisablesFinish) {
  // One set-up without coordinates. Being the last, it brings up Finish rather than Next, but
  // greyed.
  Load({"61=OS", "5=S1", "61=BS", "5=B1", "21=0", "61=FS", "5=P1", "7=0", "8=90", "9=1"});
  wizard_.show();
  wizard_.next();
  EXPECT_EQ(view_->Buttons(), kWizardBack | kWizardDisabledFinish);
  EXPECT_FALSE(Button(QWizard::FinishButton)->isEnabled());
  for (int id :
       {S::kStationNorthing, S::kStationEasting, S::kBacksightNorthing, S::kBacksightEasting}) {
    auto *edit = static_cast<QLineEdit *>(view_->ControlWidget(id));
    // No textEdited is sent here, so the values reach the model just through the text that
    // KillFocus() reads from the widget.
    edit->setText("5");
    emit edit->editingFinished();
  }
  // Northing and easting of both points are enough; the elevations are still empty.
  EXPECT_TRUE(Button(QWizard::FinishButton)->isEnabled());
}

TEST_F(StationsView, FinishFollowsTheCoordinatesAsTheyAreTyped) {
  Load({"61=OS", "5=S1", "61=BS", "5=B1", "21=0", "61=FS", "5=P1", "7=0", "8=90", "9=1"});
  wizard_.show();
  wizard_.next();
  ASSERT_FALSE(Button(QWizard::FinishButton)->isEnabled());
  auto *last = static_cast<QLineEdit *>(view_->ControlWidget(S::kBacksightEasting));
  for (int id : {S::kStationNorthing, S::kStationEasting, S::kBacksightNorthing}) {
    auto *edit = static_cast<QLineEdit *>(view_->ControlWidget(id));
    // keyClicks() sends real key events, so textEdited fires for each character, unlike after
    // setText().
    QTest::keyClicks(edit, "5");
    EXPECT_FALSE(Button(QWizard::FinishButton)->isEnabled());
  }
  // No edit has lost its focus: each key counts.
  QTest::keyClicks(last, "-");
  EXPECT_FALSE(Button(QWizard::FinishButton)->isEnabled()); // not a number yet
  QTest::keyClicks(last, "2");
  EXPECT_TRUE(Button(QWizard::FinishButton)->isEnabled());
  // Takes "-2" back to "-", which is no number, so Finish is greyed again.
  QTest::keyClick(last, Qt::Key_Backspace);
  EXPECT_FALSE(Button(QWizard::FinishButton)->isEnabled());
  EXPECT_TRUE(messages_.Texts().empty());
  // Typing stores nothing; leaving the edit does.
  EXPECT_FALSE(page_.stations[0].station.HasLabel(37));
  // The edit still holds "-", and this key makes it "-2".
  QTest::keyClicks(last, "2");
  emit last->editingFinished();
  EXPECT_EQ(page_.stations[0].backsight.labels.at(38), "-2");
  EXPECT_TRUE(Button(QWizard::FinishButton)->isEnabled());
}

TEST_F(StationsView, AGreyedFinishSaysWhyAndTheBearingRadioTakesTheFilesBearing) {
  // The backsight of survey.raw: no coordinates, its reference angle 0.0000.
  Load({"61=0", "5=ST1", "37=1000.000", "38=2000.000", "61=1", "5=BS1", "7=0.0000", "21=0.0000",
        "61=FS", "5=101", "7=123.4560", "8=90.1234", "9=25.123"});
  wizard_.show();
  wizard_.next();
  ASSERT_FALSE(Button(QWizard::FinishButton)->isEnabled());
  auto *hint = qobject_cast<QLabel *>(view_->ControlWidget(S::kFinishHint));
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(hint->isVisibleTo(&wizard_));
  // The hint names the set-up, its station and what is lacking, and quotes the angle that the file
  // offers as a bearing.
  EXPECT_EQ(hint->text(), QStringLiteral("Finish needs, for set-up 1 (station ST1): the backsight's northing "
                                         "and easting, or its bearing (the file gives 0.0000: choose Bearing)."));
  // Choosing Bearing fills the edit with the file's 0.0000. Zero counts as a bearing, so Finish is
  // enabled and the hint is emptied.
  static_cast<QAbstractButton *>(view_->ControlWidget(S::kBearingRadio))->click();
  EXPECT_EQ(Text(S::kBearing), QStringLiteral("0.0000"));
  EXPECT_TRUE(Button(QWizard::FinishButton)->isEnabled());
  EXPECT_EQ(hint->text(), QString());
  // Typed away, the reason is back at once.
  auto *bearing = static_cast<QLineEdit *>(view_->ControlWidget(S::kBearing));
  bearing->selectAll();
  // The hint must return on the key itself, through the buttons sink, as the edit keeps the focus.
  QTest::keyClick(bearing, Qt::Key_Delete);
  EXPECT_FALSE(Button(QWizard::FinishButton)->isEnabled());
  EXPECT_TRUE(hint->text().startsWith(QStringLiteral("Finish needs, for set-up 1")));
}

// The names of the set-up in the encoding of the file: UTF-8 after its byte-order mark.
TEST_F(StationsView, NamesAreShownInTheEncodingOfTheFile) {
  // The same letter is two bytes in UTF-8 and one in Windows-1252; the byte-order mark decides how
  // the page reads them.
  const struct {
    const char *name;
    bool mark;
    std::string e; // "É" as the file holds it
  } cases[] = {{"UTF-8 with its mark", true, "\xC3\x89"}, {"Windows-1252", false, "\xC9"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own parser, model and wizard, because a page initialises its model just
    // once. The wizard is declared after the model, so it is destroyed first.
    CQBRawParser parser;
    parser.SetByteOrderMark(c.mark);
    AddLines<CQBRawParser, CRawElement>(parser, {"61=OS", "5=CAF" + c.e, "61=BS", "5=B" + c.e,
                                                 "21=0", "61=FS", "5=P1", "7=0", "8=90", "9=1"});
    CRawConvertStations page;
    page.SetParser(&parser);
    page.SetPages(&files_, &settings_, &corrections_);
    QWizard wizard;
    auto *view = new CRawConvertStationsPage(page);
    wizard.addPage(new QWizardPage);
    wizard.addPage(view);
    wizard.show();
    wizard.next();
    ASSERT_EQ(wizard.currentPage(), view);
    const auto text = [view](int id) { return ControlText(*view, id); };
    // Both encodings must end as the same character, U+00C9, in the edits and also inside the hint
    // the model composes.
    EXPECT_EQ(text(S::kStationName), QStringLiteral("CAF\u00C9"));
    EXPECT_EQ(text(S::kBacksightName), QStringLiteral("B\u00C9"));
    EXPECT_TRUE(text(S::kFinishHint)
                    .startsWith(QStringLiteral("Finish needs, for set-up 1 (station CAF\u00C9)")))
        << text(S::kFinishHint).toStdString();
  }
}

TEST_F(StationsView, NoSetUpEndsTheWizard) {
  // A station and a backsight without any foresight make no set-up, so the model ends the wizard
  // during its initialisation.
  Load({"61=OS", "5=S1", "61=BS", "5=B1"});
  wizard_.show();
  wizard_.next();
  // The page queues the wizard's reject(), which runs only when events are processed.
  QApplication::processEvents();
  EXPECT_EQ(messages_.Texts().size(), 1u);
  EXPECT_FALSE(wizard_.isVisible());
  EXPECT_EQ(wizard_.result(), QDialog::Rejected);
}

} // namespace
