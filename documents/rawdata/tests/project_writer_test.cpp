// The design-project writer and the finish without a calculation, which writes every
// output from the raw elements unchanged.
#include <gtest/gtest.h>
#include <obrin/convert_finish.h>
#include <obrin/convert_pages.h>
#include <obrin/project_writer.h>
#include <platform/messages.h>
#include <qbparsers/pts_parser.h>
#include <qbparsers/raw_parser.h>
#include <qbparsers/xyz_parser.h>
#include <qbsettings/settings.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine_session.h"
#include "rawdata_fixture.h"

namespace {

// EXPECT is used because gtest's fatal ASSERT macros need a function that returns void. If the
// call fails, the test is marked failed and the zeroed buffer gives an empty name.
std::string ProjectName() {
  char name[256] = {};
  EXPECT_EQ(DN_GetProjectName(name), 0);
  return name;
}

// Gives each test a program project of its own with one known point and known settings, and a
// folder to write into. The tests then write another project file and check that the program's
// side did not move.
class ProjectWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    // RenderPro hands its work to a writer set on the parser class. TearDown clears that writer,
    // so each test has to install it again.
    InstallProjectWriter();
    // The program's own project holds one point.
    int32_t point = 0, record = 0;
    // Number 500 lies apart from the numbers the tests write. A point that landed in this project
    // by mistake would raise the count above 1 and leave this one readable.
    ASSERT_EQ(DN_PutPtRec(1.0, 2.0, 3.0, 0, 0, 500, 0, 0, &point, &record), 0);
    ASSERT_EQ(PointCount(), 1);
    // The first value, -50.0, and the fifth integer, 21, are the two that ExpectProgramStateKept
    // reads back.
    ASSERT_EQ(DN_SetCogoSettings(-50.0, 1, 2, 1, 1, 21, 12, 12), 0);
  }
  // The writer is static and would otherwise stay set for tests that run after this fixture.
  void TearDown() override { CQBXyzParser::SetProjectWriter(nullptr); }
  // The program's project and settings are as they were.
  void ExpectProgramStateKept() {
    // A count of 1 shows that no written point went into the program's project; the coordinate
    // check shows that point 500 itself was not replaced.
    EXPECT_EQ(PointCount(), 1);
    double x = 0, y = 0, z = 0;
    EXPECT_EQ(DN_GetPtXyz(500, &x, &y, &z), 0);
    EXPECT_EQ(x, 1.0);
    double base = 0;
    int32_t v[7] = {};
    EXPECT_EQ(DN_GetCogoSettings(&base, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]), 0);
    EXPECT_EQ(base, -50.0);
    // v holds the seven integers in the order they were given to DN_SetCogoSettings: 1, 2, 1, 1,
    // 21, 12, 12. Index 4 is therefore the 21.
    EXPECT_EQ(v[4], 21);
  }
  // The point count of the project read again.
  int32_t ReopenedCount(const std::string& path) {
    // Stays -1 if the project cannot be opened and the lambda does not run, so a failed opening
    // cannot pass for an empty project.
    int32_t count = -1;
    WithProject(path, [&] { count = PointCount(); });
    return count;
  }

  // Members are built before SetUp runs, so the engine session exists by the first DN_ call. They
  // are destroyed after TearDown in reverse order, the folder before the session.
  EngineSession session_;
  TempFolder folder_;
};

TEST_F(ProjectWriter, WritesThePointsInAContextOfItsOwn) {
  CQBXyzParser xyz;
  // Four runs, each opened by a 61. The third has its coordinates under 337 to 339, and the fourth
  // asks for number 1 a second time.
  AddLines<CQBXyzParser, CXyzElement>(
      xyz, {"61=0", "5=1", "37=1000.0", "38=2000.0", "39=50.0", "61=2", "5=2", "4=TREE", "37=1010.0",
            "38=2020.0", "61=2", "5=P7", "337=990.0", "338=1990.0", "339=49.5", "61=2", "5=1", "37=5", "38=6"});
  const std::string path = folder_.Path("job.pro");
  const std::string before = ProjectName();
  int count = -1;
  ASSERT_EQ(xyz.RenderPro(path.c_str(), "SURVEY", &count), 1) << xyz.GetErrorText();
  // The second point numbered 1 is counted too: it gets another number and is not merged or
  // dropped, so the result is 4 and not 3.
  EXPECT_EQ(count, 4);
  ExpectProgramStateKept();
  // Writing opens another project for a while. The name taken before the call shows that the
  // program's own one is current again.
  EXPECT_EQ(ProjectName(), before);
  EXPECT_EQ(ReopenedCount(path), 4);
  // Anything beside the project and the registry, which TempFolder keeps in the same folder, would
  // be a leftover of the writing.
  for (const auto& entry : std::filesystem::directory_iterator(folder_.Dir()))  // no lock left
    EXPECT_TRUE(entry.path().filename() == "job.pro" || entry.path().filename() == "registry") << entry.path();

  // The points as they were put: numbers kept where free, coordinates east and north.
  ASSERT_TRUE(WithProject(path, [] {
    // Label 37 is the northing and 38 the easting, while the engine takes x as east. So 37=1000.0
    // and 38=2000.0 come back as x 2000 and y 1000. These values also show that the later point
    // asking for number 1 did not overwrite the first.
    double x = 0, y = 0, z = 0;
    EXPECT_EQ(DN_GetPtXyz(1, &x, &y, &z), 0);
    EXPECT_EQ(x, 2000.0);
    EXPECT_EQ(y, 1000.0);
    EXPECT_EQ(z, 50.0);
    EXPECT_EQ(DN_GetPtXyz(2, &x, &y, &z), 0);
    EXPECT_EQ(x, 2020.0);
    int32_t layer = -1;
    EXPECT_EQ(DN_GetLayerIndex("SURVEY", &layer), 0);
    // The layer named in RenderPro must have been made in the new project, with an index of its
    // own above 0.
    EXPECT_GT(layer, 0);
  }));
}

TEST_F(ProjectWriter, NamedPointsReadBackByName) {
  CQBXyzParser xyz;
  // Nine runs, each with one way of naming a point. Two become named points (P7 and A_B), two ask
  // for number 12, and the other five have nothing usable and are numbered by the writer.
  AddLines<CQBXyzParser, CXyzElement>(
      xyz, {"61=2", "5=P7", "4=TREE", "37=990.0", "38=1990.0", "39=49.5",
            "61=2", "5=12", "37=1", "38=2",
            "61=2", "5=p7", "37=3", "38=4",                  // the name in use, case aside
            "61=2", "5=A,B", "37=5", "38=6",                 // a comma becomes "_"
            "61=2", "5=ABCDEFGHIJKLMNOPQ", "37=7", "38=8",   // 17 characters: no name
            "61=2", "5=-5", "37=9", "38=10",
            "61=2", "5=0", "37=11", "38=12",
            "61=2", "37=13", "38=14",                        // no name at all
            "61=2", "5=12", "37=15", "38=16"});              // a number in use
  const std::string path = folder_.Path("named.pro");
  int count = -1;
  ASSERT_EQ(xyz.RenderPro(path.c_str(), "SURVEY", &count), 1) << xyz.GetErrorText();
  // A clashing or unusable name costs the point its name, not its place: nine runs give nine
  // points.
  EXPECT_EQ(count, 9);
  EXPECT_EQ(ReopenedCount(path), 9);

  ASSERT_TRUE(WithProject(path, [] {
    // Returns east before north, so the pairs expected below are the values of label 38 and then
    // label 37.
    const auto xy = [](int32_t point) {
      double x = 0, y = 0, z = 0;
      EXPECT_EQ(DN_GetPtXyz(point, &x, &y, &z), 0) << point;
      return std::make_pair(x, y);
    };
    // The named points, found by name.
    for (const char* name : {"P7", "A_B"}) {
      int32_t point = 0;
      EXPECT_EQ(DN_ParsePtNum(name, &point), 0) << name;
      // The point number of a named point carries the bit 0x2000000, which tells it from a plain
      // number. Formatting that number must give the name back.
      EXPECT_NE(point & 0x2000000, 0) << name;
      char text[64] = {};
      EXPECT_EQ(DN_FormatPtNum(point, text), 0);
      EXPECT_STREQ(text, name);
      char alpha[32] = {};
      EXPECT_EQ(DN_GetPtAlphaName(point, alpha), 0);
      EXPECT_STREQ(alpha, name);
    }
    // The order is x, y, z, so 38, 37, 39 of the first run. The later "p7" with 3 and 4 has not
    // replaced these values.
    EXPECT_EQ(NamedPoint("P7"), (std::array<double, 3>{1990.0, 990.0, 49.5}));
    int32_t p7 = 0, record = 0;
    EXPECT_EQ(DN_ParsePtNum("P7", &p7), 0);
    // The code is read from the point's record, so the way there is name to point number to record
    // number.
    EXPECT_EQ(DN_PtNum2PtRec(p7, &record), 0);
    char code[81] = {};
    EXPECT_EQ(DN_GetRecName(record, sizeof code, code), 0);
    EXPECT_STREQ(code, "TREE");
    // Numbers as given; a name in use or no usable name takes the next free number.
    EXPECT_EQ(xy(12), std::make_pair(2.0, 1.0));
    // The five runs without a usable name take free numbers from 1 in list order: "p7" gets 1, the
    // 17 characters 2, "-5" 3, "0" 4 and the run without label 5 gets 5.
    EXPECT_EQ(xy(1), std::make_pair(4.0, 3.0));
    EXPECT_EQ(xy(2), std::make_pair(8.0, 7.0));
    EXPECT_EQ(xy(3), std::make_pair(10.0, 9.0));
    EXPECT_EQ(xy(4), std::make_pair(12.0, 11.0));
    EXPECT_EQ(xy(5), std::make_pair(14.0, 13.0));
    // The second 12 moves up to 13, the next number after the one it asked for, although 6 is
    // still free.
    EXPECT_EQ(xy(13), std::make_pair(16.0, 15.0));
  }));
  ExpectProgramStateKept();
}

TEST_F(ProjectWriter, FailsWithoutLeavingTheProgramChanged) {
  CQBXyzParser xyz;
  AddLines<CQBXyzParser, CXyzElement>(xyz, {"61=2", "5=1", "37=1", "38=2"});
  int count = -1;
  // The folder "none" does not exist, so the project file cannot be created.
  const std::string path = folder_.Path("none/job.pro");
  EXPECT_EQ(xyz.RenderPro(path.c_str(), "0", &count), 0);
  // A failed call sets the count to 0; the -1 from above would mean it was left untouched.
  EXPECT_EQ(count, 0);
  EXPECT_NE(std::string(xyz.GetErrorText()), "");
  ExpectProgramStateKept();

  // Without a writer RenderPro must fail as well, and must not leave a file behind.
  CQBXyzParser::SetProjectWriter(nullptr);
  EXPECT_EQ(xyz.RenderPro(folder_.Path("job.pro").c_str(), "0", &count), 0);
  EXPECT_FALSE(Exists(folder_.Path("job.pro")));
}

// ---- The finish without a calculation

class NoCalculationFinish : public ProjectWriter {
 protected:
  // This override replaces the fixture's SetUp, so the base has to be called by hand. Without it
  // there would be no writer and no point 500.
  void SetUp() override {
    ProjectWriter::SetUp();
    settings_.SetValues(QBSettingsValues());
    // The runs differ in where their coordinates stand. ST1 has 37 to 39, BS1 lacks 39, point 12
    // has both 37 to 39 and 337 to 339, and point 13 has only 337 and 338. The lines before the
    // first 61 belong to no point.
    AddLines<CQBRawParser, CRawElement>(
        raw_, {";header", "37=1",  // no point: the drawing outputs would take one here
               "61=0", "5=ST1", "3=1.500", "37=1000.000", "38=2000.000", "39=100.000",
               "61=1", "5=BS1", "37=1100.000", "38=2000.000",
               "61=2", "5=12", "7=45.0000", "8=90.0000", "9=10.000", "4=TREE", "37=1007.071",
               "38=2007.071", "39=100.500", "337=9.0", "338=9.0", "339=9.0",
               "61=2", "5=13", "7=90.0000", "8=90.0000", "9=5.000", "337=1000.000", "338=2005.000"});
    files_.SetDefaultNames(folder_.Path("job.raw"));
    // The page is given addresses of fixture members. They are declared before it, so they are
    // still there when it is destroyed.
    settings_page_.SetRawParser(&raw_);
    settings_page_.SetFilesPage(&files_);
  }
  std::string Name(int type) const { return files_.GetFileName(type); }

  CQBSettings settings_;
  CQBRawParser raw_;
  CRawConvertFiles files_;
  CRawConvertSettings settings_page_;
  platform::RecordingMessageSink messages_;
  // Declared after messages_, which it refers to, so it is destroyed first and the redirection
  // ends while the sink still exists.
  platform::ScopedMessageSink scopedSink_{messages_};
};

TEST_F(NoCalculationFinish, WritesEveryOutputFromTheRawElements) {
  files_.SetOutputTypes(1, 1, 1, 1, 1);
  settings_page_.OnMode(CRawConvertSettings::kNoCalculation);
  ASSERT_TRUE(settings_page_.OnWizardFinish());
  // All five outputs share one message box, with one line for each.
  ASSERT_EQ(messages_.Texts().size(), 1u);
  EXPECT_EQ(messages_.Texts()[0], Name(kOutputXyz) + ": conversion succeeded.\n" + Name(kOutputPts) +
                                      ": conversion succeeded.\n" + Name(kOutputFbk) +
                                      ": conversion succeeded.\n" + Name(kOutputDxf) +
                                      ": conversion succeeded.\n" + Name(kOutputPro) + ": conversion succeeded.\n");
  EXPECT_EQ(messages_.Boxes()[0].buttons, platform::MessageButtons::Ok);

  // XYZ: the raw elements unchanged.
  CQBXyzParser xyz;
  ASSERT_TRUE(xyz.ParseFile(Name(kOutputXyz).c_str()));
  // The comment and the 37=1 before the first 61 count here too, because the XYZ output is a copy
  // of the element list and not a list of points.
  ASSERT_EQ(xyz.NumElements(), raw_.NumElements());
  for (int i = 0; i < raw_.NumElements(); ++i) {
    EXPECT_EQ(std::string(xyz.GetElement(i).text), std::string(raw_.GetElement(i).text));
    EXPECT_EQ(xyz.GetElement(i).label, raw_.GetElement(i).label);
  }
  // Points: the file's coordinates; 337-339 only where the file has none.
  CQBPtsParser pts;
  // The points file must be read in the format it was written in. Both sides take it from the
  // default settings.
  pts.SetFormat(QBSettingsValues().ptsOutFormat.c_str(), 0.0);
  ASSERT_TRUE(pts.ParseFile(Name(kOutputPts).c_str()));
  // Four runs start with a 61. The header's 37=1 gives no fifth point.
  ASSERT_EQ(pts.NumElements(), 4);
  // Point 12 keeps 1007.071 from label 37 and ignores 337=9.0, while point 13 has no 37 and takes
  // 1000.000 from 337. A missing elevation is written as 0.000 and a missing code as an empty
  // field.
  const struct {
    const char *number, *northing, *easting, *elevation, *code;
  } expected[] = {{"ST1", "1000.000", "2000.000", "100.000", ""},
                  {"BS1", "1100.000", "2000.000", "0.000", ""},
                  {"12", "1007.071", "2007.071", "100.500", "TREE"},
                  {"13", "1000.000", "2005.000", "0.000", ""}};
  for (int i = 0; i < 4; ++i) {
    const CPtsElement p = pts.GetElement(i);
    EXPECT_STREQ(p.pointNumber, expected[i].number);
    EXPECT_STREQ(p.northing, expected[i].northing);
    EXPECT_STREQ(p.easting, expected[i].easting);
    EXPECT_STREQ(p.elevation, expected[i].elevation) << i;
    EXPECT_STREQ(p.descriptor, expected[i].code);
  }
  // Fieldbook (the empty alias file of the install directory).
  const std::string fbk = ReadFile(Name(kOutputFbk));
  // Compares the text up to the first observation line, "AD VA". If that is missing, find gives
  // npos, the whole file is compared and the check fails. Labels 337 to 339 of point 12 appear as
  // lines of their own before its NEZ line.
  EXPECT_EQ(fbk.substr(0, fbk.find("AD VA")),
            CrLf({";header", "UNITS METER DMS", "NEZ ST1 1000.000 2000.000 100.000 ", "STN ST1 1.500 ",
                  "NE BS1 1100.000 2000.000  ", "BS BS1 0 ", "337=9.0", "338=9.0", "339=9.0",
                  "NEZ 12 1007.071 2007.071 100.500 \"TREE\""}));
  // DXF: one point a point of the list (the header has no activity of its own).
  const std::string command =
      "ogrinfo -ro -q -sql \"SELECT COUNT(*) AS n FROM entities WHERE OGR_GEOMETRY='POINT' AND "
      "(Text IS NULL OR Text = '')\" '" + Name(kOutputDxf) + "' 2>&1";
  // OGR reads a DXF TEXT entity as a point geometry too, so the query counts just those without
  // text. The command's error output is joined to its normal output and shown if the check fails,
  // for example when ogrinfo is not installed.
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    ::pclose(pipe);
  }
  EXPECT_NE(out.find("n (Integer) = 4"), std::string::npos) << out;
  // PRO: read again through the engine.
  EXPECT_EQ(ReopenedCount(Name(kOutputPro)), 4);
  ExpectProgramStateKept();
}

TEST_F(NoCalculationFinish, OneLinePerChosenOutputAndFailuresReported) {
  // The arguments stand in the order points, XYZ, DXF, fieldbook, project. That differs from the
  // order of the summary lines, where XYZ comes first.
  files_.SetOutputTypes(0, 1, 0, 0, 0);
  settings_page_.OnMode(CRawConvertSettings::kNoCalculation);
  ASSERT_TRUE(settings_page_.OnWizardFinish());
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{Name(kOutputXyz) + ": conversion succeeded.\n"});

  // A fieldbook that cannot be written keeps the earlier file and does not stop the others.
  messages_.Clear();
  // Puts a known file where the fieldbook will go, to see whether a failed writing touches it.
  WriteFile(Name(kOutputFbk), "earlier\r\n");
  CQBRawParser bad;
  AddLines<CQBRawParser, CRawElement>(bad, {"61=1", "3=1.5"});  // a backsight without a point
  settings_page_.SetRawParser(&bad);
  files_.SetOutputTypes(1, 0, 0, 1, 0);
  // The finish answers true even though one output fails; the failure shows only in the message
  // text.
  ASSERT_TRUE(settings_page_.OnWizardFinish());
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{Name(kOutputPts) + ": conversion succeeded.\n" +
                                                        Name(kOutputFbk) + ": conversion failed.\n"});
  EXPECT_EQ(ReadFile(Name(kOutputFbk)), "earlier\r\n");
}

TEST_F(ProjectWriter, EveryOutputHoldsThePointsOfThePointsFile) {
  CQBSettings settings;
  settings.SetValues(QBSettingsValues());
  CQBXyzParser xyz;
  AddLines<CQBXyzParser, CXyzElement>(
      xyz, {"5=X0", "37=1.000", "38=2.000",  // before the first 61: a point of no output
            "61=0", "5=ST1", "37=1000.000", "38=2000.000", "39=100.000",
            "61=2", "5=P7", "4=TREE", "37=1.000", "38=1.000", "337=1007.071", "338=2007.071", "339=100.500"});
  CRawConvertFiles files;
  files.SetDefaultNames(folder_.Path("same.raw"));
  // No fieldbook here: the fourth argument is 0.
  files.SetOutputTypes(1, 1, 1, 0, 1);
  // Calculation mode 0: the computed coordinates stand in every output.
  const std::string summary = WriteConvertOutputs(xyz, files, 0);
  // The summary is returned as text, so one search for "failed" covers all four outputs.
  EXPECT_EQ(summary.find("failed"), std::string::npos) << summary;

  CQBPtsParser pts;
  pts.SetFormat(QBSettingsValues().ptsOutFormat.c_str(), 0.0);
  ASSERT_TRUE(pts.ParseFile(files.GetFileName(kOutputPts).c_str()));
  ASSERT_EQ(pts.NumElements(), 2);
  EXPECT_STREQ(pts.GetElement(1).pointNumber, "P7");
  // P7 has both 37=1.000 and 337=1007.071. In mode 0 the computed value wins, and the drawing and
  // the project below must show the same one.
  EXPECT_STREQ(pts.GetElement(1).northing, "1007.071");

  const DxfDrawing dxf = ReadDxf(files.GetFileName(kOutputDxf));
  // X0 stands before the first 61 and is missing here as in the points file.
  ASSERT_EQ(dxf.points.size(), 2u);
  EXPECT_EQ(dxf.points[0], std::make_pair(2000.0, 1000.0));
  EXPECT_EQ(dxf.points[1], std::make_pair(2007.071, 1007.071));
  // Each point gives its number, its elevation and then its code. ST1 has no code and gets no
  // empty text for it, so there are five texts and not six.
  EXPECT_EQ(dxf.texts, (std::vector<std::string>{"ST1", "100.000", "P7", "100.500", "TREE"}));

  EXPECT_EQ(ReopenedCount(files.GetFileName(kOutputPro)), 2);
  ASSERT_TRUE(WithProject(files.GetFileName(kOutputPro), [] {
    EXPECT_EQ(NamedPoint("P7"), (std::array<double, 3>{2007.071, 1007.071, 100.5}));
  }));
}

TEST(PointsFromXyz, ComputedCoordinatesByMode) {
  CQBXyzParser xyz;
  AddLines<CQBXyzParser, CXyzElement>(xyz, {"5=P0", "37=1", "38=1", "61=2", "5=P1", "37=10", "38=20",
                                            "337=11", "338=21", "339=31", "4=C"});
  struct Case {
    int mode;
    const char *northing, *elevation;
  } cases[] = {{0, "11", "31"}, {1, "10", "31"}, {2, "10", "31"}};
  // In mode 0 the northing is 11 from label 337; in modes 1 and 2 it is 10 from label 37. The
  // elevation is 31 in each mode, because the run has no 39 and 339 fills the gap.
  for (const Case& c : cases) {
    CQBPtsParser points;
    AddPointsFromXyz(xyz, c.mode, points);
    ASSERT_EQ(points.NumElements(), 1) << c.mode;  // the run before the first 61 is dropped
    EXPECT_STREQ(points.GetElement(0).northing, c.northing);
    EXPECT_STREQ(points.GetElement(0).elevation, c.elevation);
    EXPECT_STREQ(points.GetElement(0).pointNumber, "P1");
    EXPECT_STREQ(points.GetElement(0).descriptor, "C");
  }
  // Without any 61 the whole list is one point; a long number is cut to its field.
  CQBXyzParser flat;
  // A label that comes again within a run replaces the earlier value, so the point ends up with
  // number Q and northing 3.
  AddLines<CQBXyzParser, CXyzElement>(flat, {"5=" + std::string(30, '9'), "37=1", "38=2", "5=Q", "37=3"});
  CQBPtsParser points;
  AddPointsFromXyz(flat, 2, points);
  ASSERT_EQ(points.NumElements(), 1);
  EXPECT_STREQ(points.GetElement(0).pointNumber, "Q");
  EXPECT_STREQ(points.GetElement(0).northing, "3");
  CQBXyzParser longName;
  AddLines<CQBXyzParser, CXyzElement>(longName, {"5=" + std::string(30, '9'), "37=1", "38=2"});
  CQBPtsParser cut;
  AddPointsFromXyz(longName, 2, cut);
  // Thirty digits go in and the first 17 remain.
  EXPECT_EQ(std::string(cut.GetElement(0).pointNumber), std::string(17, '9'));
}

}  // namespace
