// The phrase interpreter: tokens, conditions, the line breaking rule and the values.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "api/report.h"
#include "api/tests/report_test_util.h"
#include "core/file/dn_db.h"
#include "core/file/mainblock.h"
#include "core/records/rec.h"
#include "edit/tests/linework.h"
#include "testing/test_points.h"

using namespace reporttest;
using namespace corvex;

namespace {

class ReportPhrases : public ReportTest {
protected:
  // One definition of the given width whose phrases are `phrases`; the file made current.
  void Define(const std::string &phrases, int width = 80, const std::string &symbols = "dms",
              const std::string &cardinals = "") {
    ASSERT_EQ(Load(Header("Test", width, symbols) + cardinals + phrases + "\n"), 0);
    file_ = std::make_unique<ReportFile>();
  }
  // Runs a phrase, sends what is left of the line and gives the lines written.
  std::vector<std::string> RunAndFlush(int phrase, int *result = nullptr) {
    int r = report_RunPhrase(phrase);
    if (result)
      *result = r;
    report_AppendText(nullptr, -1);
    return Lines(file_->Commands());
  }
  std::unique_ptr<ReportFile> file_;
};

TEST_F(ReportPhrases, LiteralTextAndTokenWidthInAnyCase) {
  Define("TITL [\\P1NM5\\][\\p1nm5\\][\\P1NM\\]<");
  report_State().vars.p1.number = 42;
  EXPECT_EQ(RunAndFlush(PH_TITL), (std::vector<std::string>{"[   42][   42][42]"}));
}

TEST_F(ReportPhrases, ConditionsSwitchOutputAndStayOpenAcrossPhrases) {
  Define("TITL A\\IFPL\\B\\QQQQ\\C\\LNBR\\\\ENDI\\D<LBEG E\\IFSE\\F\\ELSE\\G<LLIN H\\ENDI\\I<");
  ReportVars &v = report_State().vars;
  v.walksSet = 1;
  const int before = Messages();
  int result = -1;
  // inside IFPL ... ENDI nothing is written, unknown names included, and no message
  EXPECT_EQ(RunAndFlush(PH_TITL, &result), (std::vector<std::string>{"AD"}));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Messages(), before);
  // ELSE switches output off and it stays off into the next phrase until ENDI
  report_RunPhrase(PH_LBEG);
  report_RunPhrase(PH_LLIN);
  report_AppendText(nullptr, -1);
  EXPECT_EQ(Lines(file_->Commands()).back(), "EFI");
}

TEST_F(ReportPhrases, IntervalAndGradeConditions) {
  Define("TITL \\IFST\\s\\ENDI\\\\IFVT\\v\\ENDI\\\\ISMN\\low\\ENDI\\\\ISMX\\high\\ENDI\\<");
  ReportVars &v = report_State().vars;
  v.grd1 = -0.02;
  v.grd2 = 0.01;
  report_Params().stationInterval = 50;
  EXPECT_EQ(RunAndFlush(PH_TITL), (std::vector<std::string>{"slow"}));
  v.grd1 = 0; // a grade of 0 counts as positive
  v.grd2 = -0.01;
  report_Params().stationInterval = 0;
  report_Params().verticalInterval = 1;
  EXPECT_EQ(RunAndFlush(PH_TITL).back(), "vhigh");
}

TEST_F(ReportPhrases, BreaksAtTheLastBlankWithinTheWidth) {
  Define("TITL AAAA BBBB CCCC DDDD EEEE<LBEG ABCDEFGHIJKLMN<", 20);
  report_RunPhrase(PH_TITL);
  EXPECT_EQ(Lines(file_->Commands()), (std::vector<std::string>{"AAAA BBBB CCCC DDDD"}));
  EXPECT_EQ(report_State().line, "EEEE");
}

TEST_F(ReportPhrases, BreaksAtTheWidthWithoutABlankOneBreakPerAppend) {
  Define("TITL ABCDEFGHIJKLMN<LBEG ABCDEFGHIJKLMNOPQRSTUVWXYZ<", 10);
  report_RunPhrase(PH_TITL);
  EXPECT_EQ(Lines(file_->Commands()), (std::vector<std::string>{"ABCDEFGHIJ"}));
  EXPECT_EQ(report_State().line, "KLMN");
  report_State().line.clear();
  // one break per append: the remainder longer than the width waits for the line end
  report_RunPhrase(PH_LBEG);
  report_AppendText(nullptr, -1);
  EXPECT_EQ(Lines(file_->Commands()),
            (std::vector<std::string>{"ABCDEFGHIJ", "ABCDEFGHIJ", "KLMNOPQRSTUVWXYZ"}));
}

TEST_F(ReportPhrases, TabPadsOrSendsTheLine) {
  Define("TITL twelve chars\\TAB-30\\|<LBEG twelve chars\\TAB-10,-1\\rest<");
  report_RunPhrase(PH_TITL);
  EXPECT_EQ(report_State().line, "twelve chars" + std::string(18, ' ') + "|");
  report_State().line.clear();
  report_RunPhrase(PH_LBEG);
  EXPECT_EQ(Lines(file_->Commands()), (std::vector<std::string>{"twelve chars"}));
  EXPECT_EQ(report_State().line, "rest");
}

TEST_F(ReportPhrases, LayoutWordsWriteTheirCommands) {
  Define("TITL a\\NLIN\\\\NLIN\\b\\FORM\\\\PAGE\\\\SYS1\\\\SYS2\\\\SYS3\\\\NEED\\\\SKIP\\c<");
  report_State().headerMode = 1;
  report_RunPhrase(PH_TITL);
  report_State().headerMode = 0;
  report_AppendText(nullptr, -1);
  EXPECT_EQ(
      file_->Commands(),
      (std::vector<Command>{
          {4, "a"}, {4, ""}, {4, "b"}, {5, ""}, {7, ""}, {8, ""}, {9, ""}, {10, ""}, {6, "c"}}));
}

TEST_F(ReportPhrases, UnknownVariableStopsThePhraseKeepingTheTextBeforeIt) {
  Define("TITL before \\QQQQ\\after<LBEG no end");
  EXPECT_EQ(report_RunPhrase(PH_TITL), 1);
  EXPECT_STREQ(report_LastMessage(), "No such variable:QQQQ:");
  EXPECT_EQ(report_State().line, "before ");
  report_State().line.clear();
  EXPECT_EQ(report_RunPhrase(PH_LBEG), 1);
  EXPECT_STREQ(report_LastMessage(), " No end found in phrase file!");
}

TEST_F(ReportPhrases, BearingsDueEastWithAndWithoutEightLines) {
  // reference direction 0 radians: the azimuth 90
  DN_SetReportData(0, 0, 0, 0);
  Define("TITL \\BACK\\<");
  EXPECT_EQ(RunAndFlush(PH_TITL), (std::vector<std::string>{"N 90d00m00s E"}));
  file_.reset();
  Define("TITL \\BACK\\<", 80, "dms_Y", "due North\ndue East\ndue South\ndue West\n");
  EXPECT_EQ(RunAndFlush(PH_TITL), (std::vector<std::string>{"due East"}));
}

TEST_F(ReportPhrases, BearingsAnglesAndTheirRounding) {
  Define("TITL \\LNBR\\|\\C1BR\\|\\C2BR\\|\\CANG\\|\\LNDF\\|\\BACK\\<");
  ReportVars &v = report_State().vars;
  v.lnbr = 135.5;                            // S 44d30m00s E
  v.c1br = 359.99999;                        // rounds up to N 00d00m00s W
  v.c2br = 225.0 + 1.0 / 3600 * 59.6;        // 59.6" rounds to a minute
  v.cang = 5.0 + 30.0 / 60;                  // no padding for angles
  v.lndf = -12.25;                           // left
  report_Params().referenceAzimuth = 270.25; // N 89d45m00s W
  EXPECT_EQ(RunAndFlush(PH_TITL),
            (std::vector<std::string>{"S 44d30m00s E|N 00d00m00s W|S 45d01m00s W|5d30m00s|"
                                      "12d15m00s LEFT|N 89d45m00s W"}));
}

TEST_F(ReportPhrases, ClosureValues) {
  Define("TITL \\RCXX\\ \\RCYY\\ \\RCDS\\ \\REXX\\ \\REYY\\ \\RERR\\ \\RTOT\\ \\RCBR\\<");
  ReportVars &v = report_State().vars;
  v.startX = 100;
  v.startY = 200;
  v.rptx = 100;
  v.rpty = 200.03125;
  v.rtot = 600;
  EXPECT_EQ(RunAndFlush(PH_TITL),
            (std::vector<std::string>{
                "0.00000 0.03125 0.03125 999999 19200 19200 600.00 S 00d00m00s W"}));
}

TEST_F(ReportPhrases, PointFieldsAndDifferences) {
  Define("TITL \\P1XX\\,\\P1YY\\,\\P1ZZ\\,\\P1DS\\,\\P1DS,4\\,\\P1DS,-4\\,\\P1DS3\\,\\P2DZ\\,"
         "\\PRDZ\\,\\P1AZ\\,\\P1SD\\,\\P1AN\\<");
  corvex::testing::AddTestPoint(7, nullptr, 10, 20, 5);
  corvex::testing::AddTestPoint(8, nullptr, 0, 0, 1.5);
  const int32_t *entry = rec_PointEntry(7);
  ASSERT_NE(entry, nullptr);
  int32_t error = 0;
  rec_PutName(*entry, "IRON", &error);
  ReportVars &v = report_State().vars;
  v.p1 = ReportPoint{10, 20, 5, 0, 7};
  v.p2 = ReportPoint{0, 0, 3.25, 0, 0};
  v.pr = ReportPoint{0, 0, 9.0, 0, 0};
  v.ps = ReportPoint{0, 0, 1.5, 0, 8};
  report_Params().referenceAzimuth = 10;
  // PRDZ is PR's elevation less PS's; the bearing from PS to P1 is N 26d33m54s E
  EXPECT_EQ(RunAndFlush(PH_TITL),
            (std::vector<std::string>{"10.00,20.00,5.00,IRON,IRON,,IRO,1.75,7.50,"
                                      "N 26d33m54s E,22.36,16d33m54s"}));
  // an unset elevation writes nothing
  v.pr.z = -9.99e29;
  report_RunPhrase(PH_TITL);
  EXPECT_NE(report_State().line.find(",1.75,,N 26"), std::string::npos);
}

TEST_F(ReportPhrases, CurveWordsAndDirections) {
  Define("TITL \\CDIR\\|\\CAGN\\|\\CTYP\\<");
  ReportVars &v = report_State().vars;
  // a clockwise curve from heading north to heading south-east
  v.direction = 1;
  v.c1br = 90; // start tangent 0 (octant 1)
  v.c2br = 45; // end tangent 135 (octant 4)
  v.lnbr = 60; // chord; turned 90 towards the centre: 150, octant 4
  EXPECT_EQ(RunAndFlush(PH_TITL),
            (std::vector<std::string>{"Southeast|northerly, northeasterly, easterly and "
                                      "southeasterly| RIGHT"}));
  // counter-clockwise from heading east to heading north: words run backwards
  file_.reset();
  Define("TITL \\CAGN\\|\\CTYP\\<");
  v.direction = -1;
  v.c1br = 0;  // start tangent 90 (octant 3)
  v.c2br = 90; // end tangent 0 (octant 1)
  EXPECT_EQ(RunAndFlush(PH_TITL),
            (std::vector<std::string>{"easterly, northeasterly and northerly| LEFT"}));
}

TEST_F(ReportPhrases, WidthsAndPrecisionsAreCapped) {
  Define("TITL \\LEGN99999\\|\\RTOT,50\\<", 2000);
  report_State().vars.legn = 3;
  report_State().vars.rtot = 1.0 / 3;
  report_RunPhrase(PH_TITL);
  const std::string &line = report_State().line;
  ASSERT_EQ(line.find('|'), 1000u);
  EXPECT_EQ(line.substr(999, 1), "3");
  const std::string number = line.substr(1001);
  ASSERT_NE(number.find('.'), std::string::npos);
  EXPECT_EQ(number.size() - number.find('.') - 1, 20u); // 20 decimals at most
}

TEST_F(ReportPhrases, HelpersShowWhatTheReportShows) {
  EXPECT_DOUBLE_EQ(report_RoundTo(2.345678, 2), 2.35);
  EXPECT_DOUBLE_EQ(report_RoundTo(-0.004, 2), -0.0);
  // bearings printed to whole seconds and read back
  EXPECT_NEAR(report_AngleParts(45.0 + 0.4 / 3600), 45.0, 1e-12);
  EXPECT_NEAR(report_AngleParts(200.0 + 10.6 / 3600), 200.0 + 11.0 / 3600, 1e-9);
  EXPECT_NEAR(std::fmod(report_AngleParts(359.9999), 360.0), 0.0, 1e-9);
  struct Case {
    double direction;
    int octant;
  } cases[] = {{0, 1}, {22.4, 1}, {22.5, 2}, {90, 3}, {337.5, 1}, {337.4, 8}, {-45, 8}};
  for (const Case &c : cases)
    EXPECT_EQ(report_Octant(c.direction), c.octant) << c.direction;
}

} // namespace

namespace {

TEST_F(ReportPhrases, ProjectWordsLabelsAndAlignmentValues) {
  Define("TITL \\SYS4\\|\\SYS5\\|\\LBVC\\|\\LBPR\\|\\LBDS,1\\|\\LBBA\\|\\LBAR\\|\\LBZZ\\|\\AHNM\\|"
         "\\P1AS\\|\\P1AO\\|\\P1AX\\|\\P1AY\\|\\TLEN\\|\\AFAC\\|\\CDOC\\|\\CDGC\\<",
         200);
  ProjectMainBlock *main = dn_db_Main();
  std::strcpy(main->projectPath, "/data/job12.prj");
  std::strcpy(main->projectTitle, "Survey.txt");
  const int32_t line = linework::AddPline({{0, 0}, {0, 100}});
  int32_t error = 0;
  rec_PutName(line, "CL", &error);
  active_SetLinear(line);
  corvex::testing::AddTestPoint(9, nullptr, 5, 40, 0);
  ReportVars &v = report_State().vars;
  v.p1 = ReportPoint{5, 40, 0, 250, 9};
  v.tlenBase = 100;
  v.area = 87120; // two acres
  v.crad = 100;
  // names without their last four characters; the label words in English units; point 9
  // lies 5 right of the active line at its station 40; a degree of curve of R 100 over an
  // arc of 100 is 100 / 100 rad, over a chord of 100 it is 2 asin(50 / 100)
  EXPECT_EQ(RunAndFlush(PH_TITL),
            (std::vector<std::string>{"/data/job12|Survey|PVC|Rc=|'|SQ FT|ACRES||CL|0+40.00|5.00|"
                                      "0.00|40.00|150.00|2.00 ACRES|57d17m45s|60d00m00s"}));
  // without an active record the station and offset write nothing
  active_SetLinear(0);
  report_FreeAlignment();
  report_RunPhrase(PH_TITL);
  EXPECT_NE(report_State().line.find("||||||150.00"), std::string::npos) << report_State().line;
}

TEST_F(ReportPhrases, SlopeDistanceAndZenithAngle) {
  Define("TITL \\LNSD\\|\\LNVA\\|\\LNVA9\\<");
  ReportVars &v = report_State().vars;
  v.lnsd = std::sqrt(2600.0);
  v.lnva = 90 - std::atan(10.0 / 50) * 57.29577951308232;
  v.slopeKind = 13;
  // 3D distance sqrt(50^2 + 10^2) = 50.99 as a slope distance; zenith 90 - atan(10 / 50)
  // = 78d41'24.2"
  EXPECT_EQ(RunAndFlush(PH_TITL), (std::vector<std::string>{"SD 50.99ft|78 41'24\"|78 41'24\""}));
  v.lnva = -360; // no elevations: blanks to the width
  report_RunPhrase(PH_TITL);
  EXPECT_EQ(report_State().line, "SD 50.99ft||         ");
}

} // namespace

namespace {

// Every prefix of a phrase full of tokens, widths and precisions ends cleanly: tokens cut
// at the end mark or at the end of the text are read no further.
TEST_F(ReportPhrases, CutTokensStayInsideThePhrase) {
  const std::string full = "a\\P1NM12,3\\b\\TAB-40,-1\\\\LNBR\\\\IFSE\\\\ENDI\\\\P1DS,-\\\\LEGN7,\\c";
  for (std::size_t n = 0; n <= full.size(); ++n) {
    for (const char *end : {"<", ""}) {
      SCOPED_TRACE(full.substr(0, n) + end);
      file_.reset();
      report_State() = ReportState{};
      Define("TITL " + full.substr(0, n) + end, 30);
      const int r = report_RunPhrase(PH_TITL);
      if (*end)
        EXPECT_TRUE(r == 0 || r == 1);
      else
        EXPECT_EQ(r, 1); // no end mark
    }
  }
}

} // namespace
