// The conversion wizard run from the raw-data document: the page flow without windows, the
// sheet's window on the offscreen platform, and one RAW file reduced to all five outputs.
#include <obrin/convert_pages.h>
#include <obrin/convert_stations.h>
#include <obrin/convert_wizard.h>
#include <obrin/doc/raw_doc.h>
#include <obrin/doc/raw_template.h>
#include <obrin/doc/strings.h>
#include <obrin/project_writer.h>
#include <obrin/views/convert_wizard_view.h>

#include <platform/library.h>
#include <qbparsers/pts_parser.h>
#include <quillary.h>
#include <quillary/view.h>
#include <qbparsers/raw_parser.h>
#include <qbparsers/xyz_parser.h>

#include "fixture.h"
#include "plugin_module.h"
#include "../../tests/engine_session.h"
#include "../../tests/rawdata_fixture.h"
#include "../../views/tests/qt_app.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <QPushButton>
#include <QWizardPage>

#include <cstdio>
#include <functional>
#include <set>
#include <sstream>

#include <unistd.h>

namespace {

using yarrick_test::AreaTest;
using yarrick_test::Slurp;
using yarrick_test::Spit;

// One set-up: the station, its backsight by a point and three observations, in gons; the
// reduced values are worked by hand (northing = N0 + d cos(t), easting = E0 + d sin(t)).
const char *const kRaw[] = {
    ";Field day 3",
    "61=OS", "5=ST1", "23=1113", "37=1000.000", "38=1000.000", "39=100.000", "3=1.500",
    "61=BS", "5=BS1", "37=1100.000", "38=1000.000", "39=99.900", "21=30", "8=90", "9=100.010", "6=1.500",
    "61=FS", "5=P1", "7=120", "8=90", "9=100.000", "6=1.500",
    "61=SS", "5=P2", "7=210", "8=90", "9=50.000",
    "61=FS", "5=P3", "7=30", "8=80", "9=100.000", "6=2.000",
};

std::string RawText() {
  std::string text;
  for (const char *line : kRaw) text += std::string(line) + "\r\n";
  return text;
}

class WizardFlow : public AreaTest {
protected:
  void SetUp() override {
    App();
    AreaTest::SetUp();
    InstallProjectWriter();
    path = home + "/day3.raw";
    Spit(path, RawText());
    docTemplate = CQBTemplateList::Instance().AddDocTemplate(obrin::MakeTemplate());
    doc = dynamic_cast<CRAWDoc *>(docTemplate->OpenDocumentFile(path));
    ASSERT_NE(doc, nullptr);
  }
  void TearDown() override {
    CRAWDoc::SetSheetRunner(nullptr);
    CRawConvertWizard::SetHelpHook(nullptr);
    CQBXyzParser::SetProjectWriter(nullptr);
    AreaTest::TearDown();
  }
  std::string Out(const char *ext) const { return home + "/day3" + ext; }

  EngineSession session;
  std::string path;
  CQBDocTemplate *docTemplate = nullptr;
  CRAWDoc *doc = nullptr;
};

TEST_F(WizardFlow, PagesButtonsAndCancel) {
  std::vector<std::string> captions;
  std::vector<int> buttons;
  CRAWDoc::SetSheetRunner([&](CRawConvertWizard &w) {
    w.Start();
    const auto note = [&] {
      captions.push_back(CRawConvertWizard::Caption(w.CurrentPage()));
      buttons.push_back(w.Buttons());
    };
    note();
    w.Next();
    note();
    w.Settings().OnUsePrevTargetHeight(false);
    w.Next();
    note();
    w.Next();
    note();
    // Back on the only set-up returns to Corrections; Next comes back.
    w.Back();
    EXPECT_EQ(w.CurrentPage(), CRawConvertWizard::kCorrectionsPage);
    w.Next();
    EXPECT_EQ(w.CurrentPage(), CRawConvertWizard::kStationsPage);
    w.Cancel();
    return w.Result();
  });
  EXPECT_EQ(doc->RunConvertWizard(0, 1, 0, 0, 0), 0);
  EXPECT_EQ(captions, (std::vector<std::string>{"How shall the data be saved?",
                                                "How shall the conversion be performed?",
                                                "Verify corrections",
                                                "Verifying station and backsight information"}));
  EXPECT_EQ(buttons, (std::vector<int>{kWizardNext, kWizardBack | kWizardNext,
                                       kWizardBack | kWizardNext, kWizardBack | kWizardFinish}));
  EXPECT_FALSE(std::filesystem::exists(Out(".xyz")));
}

TEST_F(WizardFlow, NoCalculationFinishesOnSettings) {
  CRAWDoc::SetSheetRunner([&](CRawConvertWizard &w) {
    w.Start();
    w.Next();
    w.Settings().OnMode(CRawConvertSettings::kNoCalculation);
    EXPECT_EQ(w.Buttons(), kWizardBack | kWizardFinish);
    w.Next();  // not offered
    EXPECT_EQ(w.CurrentPage(), CRawConvertWizard::kSettingsPage);
    w.Finish();
    return w.Result();
  });
  EXPECT_EQ(doc->RunConvertWizard(0, 1, 0, 0, 0), 1);
  EXPECT_EQ(Shown().back(), Out(".xyz") + ": conversion succeeded.\n");
}

TEST_F(WizardFlow, HelpIdsAreTheControlIds) {
  const auto &ids = CRawConvertWizard::HelpIds();
  ASSERT_EQ(ids.size(), 35u + 7u + 1u);
  EXPECT_EQ(ids.back(), (std::pair<int, int>{0, 0}));
  std::vector<int> asked;
  CRawConvertWizard::SetHelpHook([&](int id) { asked.push_back(id); });
  for (int id : {1001, 1035, 1107, 1113}) EXPECT_TRUE(CRawConvertWizard::ShowHelp(id)) << id;
  for (int id : {1000, 1036, 1106, 1114, 0}) EXPECT_FALSE(CRawConvertWizard::ShowHelp(id)) << id;
  EXPECT_EQ(asked, (std::vector<int>{1001, 1035, 1107, 1113}));
}

TEST_F(WizardFlow, SheetWindowFollowsThePages) {
  std::vector<int> helped;
  CRawConvertWizard::SetHelpHook([&](int id) { helped.push_back(id); });
  CRAWDoc::SetSheetRunner([&](CRawConvertWizard &w) {
    CRawConvertWizardDialog dialog(w);
    dialog.show();
    EXPECT_EQ(dialog.CaptionText(), "How shall the data be saved?");
    EXPECT_FALSE(dialog.BackButton()->isEnabled());
    EXPECT_TRUE(dialog.NextButton()->isEnabled());
    dialog.NextButton()->click();
    EXPECT_EQ(dialog.CaptionText(), "How shall the conversion be performed?");
    EXPECT_TRUE(dialog.BackButton()->isEnabled());
    dialog.NextButton()->click();
    EXPECT_EQ(dialog.CaptionText(), "Verify corrections");
    // A correction edit is named by its control id.
    QWidget *edit = dialog.Page(CRawConvertWizard::kCorrectionsPage)->findChild<QWidget *>("1108");
    EXPECT_TRUE(dialog.HelpFor(edit));
    dialog.NextButton()->click();
    EXPECT_EQ(dialog.CaptionText(), "Verifying station and backsight information");
    EXPECT_TRUE(dialog.FinishButton()->isVisible());
    EXPECT_FALSE(dialog.NextButton()->isVisible());
    dialog.BackButton()->click();
    EXPECT_EQ(dialog.CaptionText(), "Verify corrections");
    dialog.CancelButton()->click();
    EXPECT_FALSE(dialog.isVisible());
    return w.Result();
  });
  EXPECT_EQ(doc->RunConvertWizard(0, 1, 0, 0, 0), 0);
  EXPECT_EQ(helped, std::vector<int>{1108});
  EXPECT_FALSE(std::filesystem::exists(Out(".xyz")));
}

// The Help button is shown only where help can be shown: the program sets no help hook.
TEST_F(WizardFlow, TheHelpButtonIsShownOnlyWithSomewhereToAsk) {
  std::vector<bool> shown;
  CRAWDoc::SetSheetRunner([&](CRawConvertWizard &w) {
    CRawConvertWizardDialog dialog(w);
    dialog.show();
    shown.push_back(dialog.HelpButton()->isVisible());
    dialog.CancelButton()->click();
    return w.Result();
  });
  EXPECT_EQ(doc->RunConvertWizard(0, 1, 0, 0, 0), 0);
  CRawConvertWizard::SetHelpHook([](int) {});
  EXPECT_EQ(doc->RunConvertWizard(0, 1, 0, 0, 0), 0);
  EXPECT_EQ(shown, (std::vector<bool>{false, true}));
}

// The project's point count.
int32_t ProjectPoints(const std::string &project) {
  int32_t count = -1;
  WithProject(project, [&] { count = PointCount(); });
  return count;
}

// Runs the wizard with every output chosen through its four pages to the finish.
int ReduceToEveryOutput(CRAWDoc &doc) {
  CRAWDoc::SetSheetRunner([&](CRawConvertWizard &w) {
    w.Start();
    for (int type : {kOutputPts, kOutputFbk, kOutputDxf, kOutputPro}) w.Files().OnCheckOutput(type, true);
    w.Next();
    w.Settings().OnUsePrevTargetHeight(false);
    w.Next();
    w.Next();
    // The station as confirmed on the page.
    EXPECT_EQ(w.Stations().GetControl(CRawConvertStations::kStationName).text, "ST1");
    w.Finish();
    return w.Result();
  });
  return doc.RunConvertWizard(0, 1, 0, 0, 0);
}

// The summary of a run that wrote every output, `out` naming each by its extension.
std::string EveryOutputWritten(const std::function<std::string(const char *)> &out) {
  std::string summary;
  for (const char *ext : {".xyz", ".pts", ".fbk", ".dxf", ".pro"}) summary += out(ext) + ": conversion succeeded.\n";
  return summary;
}

TEST_F(WizardFlow, EndToEndAllFiveOutputs) {
  sink.Clear();
  ASSERT_EQ(ReduceToEveryOutput(*doc), 1);
  ASSERT_FALSE(Shown().empty());
  EXPECT_EQ(Shown().back(), EveryOutputWritten([&](const char *ext) { return Out(ext); }));
  // The document itself is unchanged.
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(Slurp(path), RawText());

  // XYZ: the file's elements with the computed coordinates after each observation.
  CQBXyzParser xyz;
  ASSERT_TRUE(xyz.ParseFile(Out(".xyz").c_str()));
  std::string lines;
  for (int i = 0; i < xyz.NumElements(); ++i) {
    const CXyzElement e = xyz.GetElement(i);
    if (e.label >= 337) lines += std::to_string(e.label) + "=" + e.text + " ";
  }
  EXPECT_EQ(lines, "337=1000.000 338=1100.000 339=100.0000 337=950.000 338=1000.000 "
                   "337=1098.481 338=1000.000 339=116.8648 ");
  EXPECT_EQ(xyz.NumElements(), static_cast<int>(std::size(kRaw)) + 8);

  // PTS in the settings' format: five points, stations and backsights too.
  CQBPtsParser pts;
  pts.SetFormat(settings->Values().ptsOutFormat.c_str(), settings->Values().undefinedElevation);
  ASSERT_TRUE(pts.ParseFile(Out(".pts").c_str()));
  ASSERT_EQ(pts.NumElements(), 5);
  const struct {
    const char *number, *northing, *easting;
  } expected[] = {{"ST1", "1000.000", "1000.000"}, {"BS1", "1100.000", "1000.000"},
                  {"P1", "1000.000", "1100.000"},  {"P2", "950.000", "1000.000"},
                  {"P3", "1098.481", "1000.000"}};
  for (int i = 0; i < 5; ++i) {
    const CPtsElement p = pts.GetElement(i);
    EXPECT_STREQ(p.pointNumber, expected[i].number);
    EXPECT_STREQ(p.northing, expected[i].northing) << i;
    EXPECT_STREQ(p.easting, expected[i].easting) << i;
  }

  // DXF: one point entity per point.
  const std::string command =
      "ogrinfo -ro -q -sql \"SELECT COUNT(*) AS n FROM entities WHERE OGR_GEOMETRY='POINT' AND "
      "(Text IS NULL OR Text = '')\" '" + Out(".dxf") + "' 2>&1";
  std::string out;
  if (FILE *pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    ::pclose(pipe);
  }
  EXPECT_NE(out.find("n (Integer) = 5"), std::string::npos) << out;

  // PRO through the engine.
  EXPECT_EQ(ProjectPoints(Out(".pro")), 5);

  // The fieldbook, byte for byte: angles right of the backsight in decimal degrees (23=1113).
  EXPECT_EQ(Slurp(Out(".fbk")), Slurp(OBRIN_TEST_DATA "/day3.fbk"));
}

// ---- A JOB file read from the instrument and reduced to every output

// The field day of kRaw as the instrument keeps it: lettered activity codes, no comment.
const char *const kJob[] = {
    "61=OS", "5=ST1", "23=1113", "37=1000.000", "38=1000.000", "39=100.000", "3=1.500",
    "61=BS", "5=BS1", "37=1100.000", "38=1000.000", "39=99.900", "21=30", "8=90", "9=100.010", "6=1.500",
    "61=FS", "5=P1", "7=120", "8=90", "9=100.000", "6=1.500",
    "61=SS", "5=P2", "7=210", "8=90", "9=50.000",
    "61=FS", "5=P3", "7=30", "8=80", "9=100.000", "6=2.000",
};

class JobFromTheInstrument : public AreaTest {
protected:
  void SetUp() override {
    App();
    AreaTest::SetUp();
    char cwd[4096] = {};
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    previousFolder = cwd;
    // The program works in the home folder: the outputs of an instrument file go there.
    ASSERT_EQ(::chdir(home.c_str()), 0);
    for (const char *line : kJob) job += std::string(line) + "\r\n";
    Sim(1).PutFile("DAY3.JOB", job);
    ASSERT_TRUE(Open(1));
  }
  void TearDown() override {
    CRAWDoc::SetSheetRunner(nullptr);
    CQBXyzParser::SetProjectWriter(nullptr);
    EXPECT_EQ(::chdir(previousFolder.c_str()), 0);
    AreaTest::TearDown();
  }
  std::string Out(const char *ext) const { return home + "/DAY3" + ext; }
  // Each output holds ST1, BS1, P1, P2 and P3, P3 where it was worked out by hand.
  void ExpectFiveOutputsOfTheSamePoints();

  EngineSession session;
  std::string previousFolder;
  std::string job;
  CQBDocTemplate *docTemplate = nullptr;
};

// The reduced set-up worked by hand: the backsight BS1 lies due north of ST1 and was read at
// 30 degrees, so a reading of 30 + a looks along the azimuth a. P3, read at 30 with zenith 80
// and slope 100: horizontal 100 sin 80 = 98.4808, north of ST1; elevation 100 + 1.5 (the
// instrument) + 100 cos 80 (17.3648) - 2.0 (the target) = 116.8648.
void JobFromTheInstrument::ExpectFiveOutputsOfTheSamePoints() {
  EXPECT_EQ(Sim(1).File("DAY3.JOB"), job);  // the instrument's file untouched

  // XYZ: the five points as the reduction reads them, P3 computed.
  CQBXyzParser xyz;
  ASSERT_TRUE(xyz.ParseFile(Out(".xyz").c_str()));
  const std::vector<CPtsElement> reduced = PointsFromXyz(xyz, 0);
  ASSERT_EQ(reduced.size(), 5u);
  EXPECT_STREQ(reduced[4].pointNumber, "P3");
  EXPECT_STREQ(reduced[4].northing, "1098.481");
  EXPECT_STREQ(reduced[4].easting, "1000.000");
  EXPECT_STREQ(reduced[4].elevation, "116.8648");

  // PTS: the same five points under their names.
  CQBPtsParser pts;
  pts.SetFormat(settings->Values().ptsOutFormat.c_str(), settings->Values().undefinedElevation);
  ASSERT_TRUE(pts.ParseFile(Out(".pts").c_str()));
  ASSERT_EQ(pts.NumElements(), 5);
  const char *const names[] = {"ST1", "BS1", "P1", "P2", "P3"};
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(pts.GetElement(i).pointNumber, names[i]);
  EXPECT_STREQ(pts.GetElement(4).northing, "1098.481");
  EXPECT_STREQ(pts.GetElement(4).easting, "1000.000");

  // DXF: five points, each labelled with its name; P3 at east 1000, north 1098.481.
  const DxfDrawing dxf = ReadDxf(Out(".dxf"));
  ASSERT_EQ(dxf.points.size(), 5u);
  EXPECT_EQ(dxf.points[4], std::make_pair(1000.0, 1098.481));
  for (const char *name : names)
    EXPECT_NE(std::find(dxf.texts.begin(), dxf.texts.end(), name), dxf.texts.end()) << name;

  // FBK: one station, one backsight and three observations, of the same five points.
  const std::string fbk = Slurp(Out(".fbk"));
  std::istringstream lines(fbk);
  std::set<std::string> fbkPoints;
  int records = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string keyword, second, point;
    words >> keyword >> second;
    if (keyword == "STN" || keyword == "BS" || keyword == "NE" || keyword == "NEZ") point = second;
    if (keyword == "AD") words >> point;
    if (keyword == "STN" || keyword == "BS" || keyword == "AD") ++records;
    if (!point.empty()) fbkPoints.insert(point);
  }
  EXPECT_EQ(records, 5) << fbk;
  EXPECT_EQ(fbkPoints, (std::set<std::string>{"ST1", "BS1", "P1", "P2", "P3"})) << fbk;
  EXPECT_NE(fbk.find("AD VA P3 0.0000 100.000 80 \r\n"), std::string::npos) << fbk;  // 30 less the reference 30

  // PRO: five points, P3 found by its name.
  EXPECT_EQ(ProjectPoints(Out(".pro")), 5);
  ASSERT_TRUE(WithProject(Out(".pro"), [] {
    const std::array<double, 3> p3 = NamedPoint("P3");
    EXPECT_EQ(p3[0], 1000.0);
    EXPECT_EQ(p3[1], 1098.481);
    EXPECT_NEAR(p3[2], 116.8648, 1e-9);
  }));
}

TEST_F(JobFromTheInstrument, ReducesToFiveOutputsOfTheSamePoints) {
  docTemplate = CQBTemplateList::Instance().AddDocTemplate(obrin::MakeTemplate());
  InstallProjectWriter();
  auto *doc = dynamic_cast<CRAWDoc *>(docTemplate->OpenDocumentFile("COM1:\\DAY3.JOB"));
  ASSERT_NE(doc, nullptr) << (Shown().empty() ? "" : Shown().back());
  EXPECT_EQ(doc->m_dataSource.GetNumRows(), static_cast<long>(std::size(kJob)));  // the name line left out
  sink.Clear();
  ASSERT_EQ(ReduceToEveryOutput(*doc), 1);
  ASSERT_FALSE(Shown().empty());
  EXPECT_EQ(Shown().back(), EveryOutputWritten([&](const char *ext) { return Out(ext); }));
  ExpectFiveOutputsOfTheSamePoints();
  docTemplate->CloseDocument(doc);
}

// The program's road: the plug-in loaded as the program loads it, the document opened through
// its template, the command sent to its view and the wizard's window answered as a surveyor
// does (every output ticked, Next to the last page, Finish).
TEST_F(JobFromTheInstrument, ThroughThePlugInAndTheWizardWindow) {
  platform::Library module = LoadThePlugIn();
  ASSERT_TRUE(module.IsOpen());
  {
    CQBDocTemplate &plugIn = *CQBTemplateList::Instance().GetTemplates().at(0);
    CQBDocument *doc = plugIn.OpenDocumentFile("COM1:\\DAY3.JOB");
    ASSERT_NE(doc, nullptr) << (Shown().empty() ? "" : Shown().back());
    std::unique_ptr<CQBView> view = plugIn.CreateView(doc);
    ASSERT_NE(view, nullptr);

    bool answered = false;
    QTimer surveyor;
    surveyor.setInterval(20);
    QObject::connect(&surveyor, &QTimer::timeout, [&] {
      QWidget *window = nullptr;
      for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog *>(w) && w->isVisible()) window = w;
      if (!window) return;
      surveyor.stop();
      const auto button = [&](const QString &text) -> QPushButton * {
        for (QPushButton *b : window->findChildren<QPushButton *>())
          if (b->text() == text) return b;
        ADD_FAILURE() << text.toStdString();
        return nullptr;
      };
      for (QCheckBox *box : window->findChildren<QCheckBox *>()) {
        const QString text = box->text();
        const bool output = text == "ASCII &Points" || text == "&Softdesk Fieldbook (FBK)" ||
                            text == "Autodesk &DXF" || text == "&Dunmervale Project";
        if (output && !box->isChecked()) box->click();
      }
      for (int page = 0; page < 3; ++page)
        if (QPushButton *next = button("&Next >")) next->click();
      if (QPushButton *finish = button("&Finish")) finish->click();
      answered = true;
    });
    surveyor.start();
    sink.Clear();
    EXPECT_TRUE(view->OnCommand(obrin::ID_CONVERT_TO_XYZ));
    surveyor.stop();
    EXPECT_TRUE(answered);
    ASSERT_FALSE(Shown().empty());
    EXPECT_EQ(Shown().back(), EveryOutputWritten([&](const char *ext) { return Out(ext); }));
    ExpectFiveOutputsOfTheSamePoints();
    view.reset();
    plugIn.CloseDocument(doc);
  }
  CQBTemplateList::Instance().RemoveAll();
  module.Close();
}

}  // namespace
