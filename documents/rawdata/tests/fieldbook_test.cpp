#include <gtest/gtest.h>
#include <ludden.h>
#include <obrin/fieldbook.h>
#include <platform/messages.h>
#include <qbparsers/xyz_parser.h>
#include <qbsettings/settings.h>

#include <string>
#include <vector>

#include "engine_session.h"
#include "rawdata_fixture.h"

namespace {

class Fieldbook : public ::testing::Test {
 protected:
  void SetUp() override {
    QBSettingsValues values;  // metres, degrees-minutes-seconds, mbar, Celsius
    settings_.SetValues(values);
    aliases_ = folder_.Path("Default.fbc");
    WriteFile(aliases_, "");
    out_ = folder_.Path("out.fbk");
  }
  void Lines(std::initializer_list<std::string> lines) { AddLines<CQBXyzParser, CXyzElement>(xyz_, lines); }
  // Writes the fieldbook; its text, or "<failed N>".
  std::string Write() {
    int error = -1;
    if (!fbk_WriteFieldbook(out_.c_str(), xyz_, &error, aliases_)) return "<failed " + std::to_string(error) + ">";
    return ReadFile(out_);
  }

  EngineSession session_;
  TempFolder folder_;
  CQBSettings settings_;
  platform::RecordingMessageSink messages_;
  platform::ScopedMessageSink scopedSink_{messages_};
  CQBXyzParser xyz_;
  std::string aliases_, out_;
};

TEST_F(Fieldbook, StationBacksightAndObservations) {
  Lines({";Job header",
         "61=0", "5=ST1", "4=CP",
         "61=1", "5=BS1", "3=1.500", "21=30.0000", "6=1.800",
         "61=2", "5=12", "7=120.0000", "8=90.0000", "9=100.000", "4=TREE", "6=1.800",
         "61=2", "5=13", "7=10.0000", "11=50.000", "4=TREE", "6=1.900", "37=1000.5", "38=2000.25",
         "39=10.0", "337=1000.6"});
  EXPECT_EQ(Write(), CrLf({";Job header",
                           "UNITS METER DMS",
                           "STN ST1 1.500",  // the backsight's instrument height, inserted
                           "PRISM 1.800",
                           "BS BS1 0 ",
                           "AD VA 12 90.0000 100.000 90.0000 \"TREE\" ",  // 120 less the reference 30
                           "PRISM 1.900",
                           "337=1000.6",
                           "NEZ 13 1000.5 2000.25 10.0 \"TREE\"",
                           "AD 13 340.0000 50.000 \"TREE\" "}));  // 10 less 30, in the positive turn
}

// Splits a fieldbook into its records, each into its fields (one space after each field of
// the STN, BS and AD records).
std::vector<std::vector<std::string>> Records(const std::string& text) {
  std::vector<std::vector<std::string>> records;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 2;
    std::vector<std::string> fields;
    if (line.front() == ';') {
      fields.push_back(line);  // a comment is one field
    } else {
      for (std::size_t from = 0; from < line.size();) {
        const std::size_t space = line.find(' ', from);
        fields.push_back(line.substr(from, space == std::string::npos ? std::string::npos : space - from));
        from = space == std::string::npos ? line.size() : space + 1;
      }
    }
    records.push_back(std::move(fields));
  }
  return records;
}

TEST_F(Fieldbook, AReducedSurveyReadsBackRecordByRecord) {
  // The merged list of a survey whose points could not be computed (the wizard's empty 337
  // to 339), with the instrument's units (pressure INCH, temperature F, USFOOT, DMS) in the
  // station after the settings' (METER, DMS), and comments of the source.
  Lines({";Converted from JOB to RAW by OV Fenwray 2.0", "50=ROAD1",
         "61=10",
         "61=0", "5=ST1", "3=1.50", "37=1000.000", "38=2000.000", "39=100.000", "23=3222",
         "61=1", "5=BS1", "7=0.0000", "21=30.0000",
         "61=FS", "5=101", "4=TREE", "6=1.600", "7=123.4530", "8=90.1234", "9=25.123",
         "337=", "338=", "339=",
         "61=3", "5=102", "4=CODE", "6=1.700", "7=200.0000", "8=89.5000", "9=30.000",
         ";end of set-up"});
  const std::string text = Write();
  using Fields = std::vector<std::string>;
  EXPECT_EQ(Records(text), (std::vector<Fields>{
                               {";Converted from JOB to RAW by OV Fenwray 2.0"},
                               {"JOB", "ROAD1"},
                               {"UNITS", "USFOOT", "DMS"},  // one UNITS line, the instrument's
                               {"NEZ", "ST1", "1000.000", "2000.000", "100.000"},
                               {"STN", "ST1", "1.50"},
                               {"BS", "BS1", "0"},
                               {"PRISM", "1.600"},
                               // 123.4530 less the reference 30, slope distance, zenith angle
                               {"AD", "VA", "101", "93.4530", "25.123", "90.1234", "\"TREE\""},
                               {"PRISM", "1.700"},
                               {";end of set-up"},
                               {"AD", "VA", "102", "170.0000", "30.000", "89.5000", "\"CODE\""},
                           }))
      << text;
  // No label line without its value.
  EXPECT_EQ(text.find("=\r\n"), std::string::npos) << text;
}

TEST_F(Fieldbook, RecordsByWhatTheActivityHolds) {
  Lines({"61=0", "5=ST1", "3=1.600", "4=CP",  // a complete STN line keeps its code
         "61=3", "5=20", "7=0.0000", "11=25.000", "10=-1.250",
         "61=3", "5=21", "7=0.0000", "11=25.000", "37=5", "38=6",
         "61=7", "5=22", "12=x"});  // code 7 writes no record
  EXPECT_EQ(Write(), CrLf({"UNITS METER DMS",
                           "STN ST1 1.600 \"CP\" ",
                           "AD VD 20 0.0000 25.000 -1.250 ",
                           "NE 21 5 6  ",
                           "AD 21 0.0000 25.000 ",
                           "12=x"}));
}

TEST_F(Fieldbook, LetteredActivityCodesAreTheirActivities) {
  Lines({"61=OS", "5=ST1", "3=1.600",
         "61=BS", "5=BS1",
         "61=RO", "5=BS2",
         "61=FS", "5=12", "7=0.0000", "8=90.0000", "9=10.000",
         "61=SS", "5=13", "7=0.0000", "11=25.000",
         "61=BM", "5=14",      // 7: no record
         "61=fs", "5=15",      // not a code: no record
         "61=2", "5=16", "7=0.0000", "11=5.000"});
  EXPECT_EQ(Write(), CrLf({"UNITS METER DMS",
                           "STN ST1 1.600 ",
                           "BS BS1 0 ",
                           "BS BS2 0 ",
                           "AD VA 12 0.0000 10.000 90.0000 ",
                           "AD 13 0.0000 25.000 ",
                           "AD 16 0.0000 5.000 "}));
}

TEST_F(Fieldbook, CoordinatesBeforeTheFirstActivityAreNoPoint) {
  Lines({";header", "5=X0", "37=1", "38=2", "61=3", "5=1", "7=0.0000", "11=5", "37=3", "38=4"});
  EXPECT_EQ(Write(), CrLf({";header", "UNITS METER DMS", "NE 1 3 4  ", "AD 1 0.0000 5 "}));
}

TEST_F(Fieldbook, AListWithoutActivitiesIsOnePoint) {
  Lines({"5=X0", "37=1", "38=2"});  // as in the points file
  EXPECT_EQ(Write(), CrLf({"NE X0 1 2  "}));
}

TEST_F(Fieldbook, LateInstrumentHeightLandsWhateverFollowsTheStation) {
  Lines({"61=0", "5=ST1", "61=11"});  // the comments in an activity after the station
  const std::string comment(70, 'c');
  std::string rest;
  for (int i = 0; i < 200; ++i) {  // 14400 bytes after the STN line
    xyz_.AddElement(MakeElement<CXyzElement>(";" + comment));
    rest += ";" + comment + "\r\n";
  }
  Lines({"61=1", "5=BS1", "3=1.55"});
  EXPECT_EQ(Write(), "UNITS METER DMS\r\nSTN ST1 1.55\r\n" + rest + "BS BS1 0 \r\n");
}

TEST_F(Fieldbook, LinesBeginEndAndContinueThroughAliases) {
  WriteFile(aliases_, "B=BEGIN\r\nR=RECALL\r\nE=END\nXX=Fence post\r\n");
  Lines({"61=3", "5=1", "7=0.0000", "11=10.000", "4=CURB", "0=B",
         "61=3", "5=2", "7=0.0000", "11=10.000", "4=EDGE", "0=B",
         "61=3", "5=3", "7=0.0000", "11=10.000", "4=CURB", "0=R.17", "1=XX",
         "61=3", "5=4", "7=0.0000", "11=10.000", "4=CURB", "1=E"});
  EXPECT_EQ(Write(), CrLf({"UNITS METER DMS",
                           "BEGIN CURB",
                           "AD 1 0.0000 10.000 \"CURB\" ",
                           "END",  // EDGE starts while CURB is open
                           "BEGIN EDGE",
                           "AD 2 0.0000 10.000 \"EDGE\" ",
                           "END",  // back to the open CURB line
                           "CONT CURB",
                           "RECALL 17",
                           "AD 3 0.0000 10.000 \"CURB\" ",
                           "Fence post",
                           "AD 4 0.0000 10.000 \"CURB\" ",
                           "END"}));
}

TEST_F(Fieldbook, UnitsFromTheInstrument) {
  Lines({"50=JOB1", "43=0.9996", "56=20", "74=29.9", "23=3212", "56=15", "23=9999", "56=5", "74=30",
         "23=0", "23=2", "74=700"});
  EXPECT_EQ(Write(), CrLf({"JOB JOB1",
                           "SF 0.9996",
                           "TEMP 20 F",  // held until the unit element
                           "PRESS 29.9 INCH",
                           "UNITS METER DMS",
                           "TEMP 15 F",  // at once now
                           "UNITS USFOOT MIL",
                           "TEMP 5 F",
                           "PRESS 30 INCH",
                           // "0": every unit as it was; "2" right after it (only the
                           // pressure changes) replaces that line rather than repeat it
                           "UNITS USFOOT MIL",
                           "PRESS 700 MM"}));
}

TEST_F(Fieldbook, UnitsOfTheSettingsAndAPendingTemperatureNeverWritten) {
  QBSettingsValues values;
  values.linearUnit = 2;
  values.angularUnit = 1;
  settings_.SetValues(values);
  Lines({"56=20", "61=3", "5=1", "7=100", "11=5"});
  EXPECT_EQ(Write(), CrLf({"UNITS USFOOT GRAD", "AD 1 100.0000 5 "}));
}

TEST_F(Fieldbook, Failures) {
  WriteFile(out_, "earlier fieldbook\r\n");
  // No activity.
  EXPECT_EQ(Write(), "<failed 0>");
  // A backsight without its point number stops the file.
  Lines({"61=0", "5=ST1", "61=1", "3=1.5"});
  EXPECT_EQ(Write(), "<failed 2>");
  EXPECT_EQ(ReadFile(out_), "earlier fieldbook\r\n");
  // The alias file missing, or holding a blank line.
  aliases_ = folder_.Path("missing.fbc");
  EXPECT_EQ(Write(), "<failed 1>");
  aliases_ = folder_.Path("blank.fbc");
  WriteFile(aliases_, "B=BEGIN\r\n\r\n");
  EXPECT_EQ(Write(), "<failed 1>");
  // A folder that does not exist.
  aliases_ = folder_.Path("Default.fbc");
  out_ = folder_.Path("none/out.fbk");
  EXPECT_EQ(Write(), "<failed 1>");
  EXPECT_EQ(ReadFile(folder_.Path("out.fbk")), "earlier fieldbook\r\n");
  EXPECT_TRUE(messages_.Boxes().empty());
}

TEST_F(Fieldbook, AtMostOneHundredAliases) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "A" + std::to_string(i) + "=C" + std::to_string(i) + "\r\n";
  CFbcAliasTable table;
  WriteFile(aliases_, text);
  EXPECT_TRUE(fbk_LoadAliases(table, aliases_));
  EXPECT_EQ(table.count, 100);
  EXPECT_TRUE(messages_.Boxes().empty());

  WriteFile(aliases_, text + "A100=C100\r\n");
  CFbcAliasTable full;
  EXPECT_FALSE(fbk_LoadAliases(full, aliases_));
  ASSERT_EQ(messages_.Texts(), std::vector<std::string>{"Too many aliases defined in *.FBC file"});
  EXPECT_EQ(messages_.Boxes()[0].buttons, platform::MessageButtons::Ok);
}

TEST_F(Fieldbook, AliasesStandAsWritten) {
  WriteFile(aliases_, " B = BEGIN\r\nb=BEGIN \r\nC=x=y\r\nR=RECALL");
  CFbcAliasTable table;
  ASSERT_TRUE(fbk_LoadAliases(table, aliases_));
  ASSERT_EQ(table.count, 4);
  EXPECT_EQ(table.entries[0].alias, " B ");
  EXPECT_EQ(table.entries[0].code, " BEGIN");
  EXPECT_EQ(table.entries[0].keyword, kFbkNoKeyword);  // not exactly the keyword
  EXPECT_EQ(table.entries[1].keyword, kFbkNoKeyword);
  EXPECT_EQ(table.entries[2].code, "x=y");
  EXPECT_EQ(table.entries[3].keyword, kFbkRecall);  // the last line without its line end

  std::string out;
  int keyword = -1;
  EXPECT_TRUE(fbk_TranslateCode(table, "C", out, keyword));
  EXPECT_EQ(out, "x=y");
  EXPECT_TRUE(fbk_TranslateCode(table, "R.7.1", out, keyword));
  EXPECT_EQ(out, "RECALL 7.1");
  EXPECT_EQ(keyword, kFbkRecall);
  EXPECT_FALSE(fbk_TranslateCode(table, "c", out, keyword));  // case counts
  EXPECT_EQ(out, "c");
  EXPECT_EQ(keyword, kFbkNoKeyword);
  EXPECT_TRUE(fbk_TranslateCode(table, "R", out, keyword));  // without a '.' the whole text
  EXPECT_EQ(out, "RECALL");
}

TEST(FieldbookAliasFile, InTheInstallDirectory) {
  char folder[LUDDEN_MAX_PATH] = {};
  ASSERT_GT(GetAppInstallDir(sizeof folder, folder), 0);
  EXPECT_EQ(fbk_AliasFilePath(), std::string(folder) + "Default.fbc");
}

}  // namespace
