// The reports, read back from the engine's report file command by command.
#include <cmath>
#include <cstring>

#include "fieldt_fixture.h"

namespace ashgrove::testing {
namespace {

// Checks the reports by writing each into a temporary engine file and decoding the bytes back into
// commands and texts. A test enters a traverse through the fixture, closes and adjusts it where
// the report needs results, calls one report function with the handle of a ReportFile, then
// compares what Read or Texts returns. Titles and column headings arrive as command 4, body lines
// as command 6. The tests share the engine's State(), and some overwrite its fields between two
// reports, so the order of statements within a test matters.
struct Line {
  int command;
  std::string text;
  bool operator==(const Line &) const = default;
};
// Lets a failed EXPECT_EQ print a command as 4 "First" instead of raw bytes; gtest finds this
// overload through the type's namespace.
std::ostream &operator<<(std::ostream &out, const Line &l) {
  return out << l.command << " \"" << l.text << "\"";
}
using Lines = std::vector<Line>;

// A report file of the engine, deleted at the end.
class ReportFile {
public:
  // Uses EXPECT because gtest's fatal ASSERT macros return from the function and cannot be used in
  // a constructor. The handle starts as null, so the second check also catches an open that
  // reports success without setting it.
  ReportFile() {
    char path[300] = "";
    EXPECT_EQ(DN_FileControl(nullptr, 1, 0, sizeof path, &handle_, path), 0);
    EXPECT_NE(handle_, nullptr);
  }
  // Runs when a test leaves early through a failed ASSERT too, so each file a test opens is
  // released at the end of its scope.
  ~ReportFile() { DN_FileControl(handle_, 2, 0, 0, nullptr, nullptr); }
  void *handle() const { return handle_; }

  // Every command written so far.
  Lines Read() const {
    // Operation 4 has to put the file back at its start: tests call Read and Texts repeatedly on
    // the same file and expect the complete contents each time.
    EXPECT_EQ(DN_FileControl(handle_, 4, 0, 0, nullptr, nullptr), 0);
    std::string bytes;
    char buffer[4096];
    // All bytes are gathered before decoding, because a command and its text may straddle two
    // 4096-byte blocks. A count of zero or less ends the loop.
    for (;;) {
      int32_t count = 0;
      EXPECT_EQ(DN_FileControl(handle_, 3, 0, sizeof buffer, &count, buffer), 0);
      if (count <= 0)
        break;
      bytes.append(buffer, static_cast<size_t>(count));
    }
    Lines lines;
    for (size_t i = 0; i < bytes.size();) {
      const int command = static_cast<unsigned char>(bytes[i++]);
      std::string text;
      // Only commands 4 and 6 carry a text, stored as a two-byte length, low byte first, and then
      // the characters. The other commands are a single byte and keep an empty text.
      if (command == 4 || command == 6) {
        // The casts to unsigned char keep bytes above 127 from turning negative where char is
        // signed. Length bytes 44 and 1 give 44 + 1 * 256 = 300, and i then moves on by 302.
        const size_t length = static_cast<unsigned char>(bytes[i]) |
                              static_cast<size_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        text = bytes.substr(i + 2, length);
        i += 2 + length;
      }
      lines.push_back({command, text});
    }
    return lines;
  }
  // The texts of the lines of one command.
  std::vector<std::string> Texts(int command) const {
    // Reads the whole file again on each call, so the result includes whatever a report has added
    // since the last one.
    std::vector<std::string> texts;
    for (const Line &l : Read())
      if (l.command == command)
        texts.push_back(l.text);
    return texts;
  }

private:
  void *handle_ = nullptr;
};

std::string Pad(int n) { return std::string(static_cast<size_t>(n), ' '); }
// Pads on the left to right-align a text. The text must not be longer than width, since a negative
// pad would become a huge size_t. Within this namespace the name hides the fixture's Right, which
// builds a leg.
std::string Right(const std::string &text, int width) {
  return Pad(width - static_cast<int>(text.size())) + text;
}
// Goes through the engine's own formatter, so the expected lines test where an angle is placed and
// how many decimals it gets, not how angles are spelled.
std::string AngleText(double radians, int32_t decimals) {
  char text[256] = "";
  DN_FormatAngle(radians, 0, decimals, text);
  return text;
}

TEST_F(FieldT, ClosureReport) {
  CompassLoop();
  ReportFile file;
  // The last argument is printed first, hence the swapped "Second" and "First".
  ASSERT_EQ(DN_FieldTClosureRpt(file.handle(), 0, 0, "Second", "First"), 0);
  const Lines lines = file.Read();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], (Line{1, ""}));
  EXPECT_EQ(lines[1], (Line{3, ""}));
  EXPECT_EQ(lines[2], (Line{4, "First"}));
  EXPECT_EQ(lines[3], (Line{4, "Second"}));
  EXPECT_EQ(lines.back(), (Line{11, ""}));
  char bearing[256] = "";
  // The misclosure is 100 - 100.05 = -0.05 in latitude and 100 - 100.1 = -0.1 in departure. Its
  // angle from the meridian is atan(0.1 / 0.05) = 63.4349 degrees, passed here as 90 - 63.4349 =
  // 26.5651. Its length is sqrt(0.05² + 0.1²) = 0.1118, printed as 0.112, and the accuracy is
  // 400.15 / 0.1118034 = 3579.
  DN_FormatBearing(1.5707963267948966 - 63.43494882292201 * kDegToRad, 0, 98, 99, bearing);
  const std::vector<std::string> expected = {
      Pad(24) + "          PRE-BALANCED",
      Pad(24) + "---------------------------------",
      Pad(24) + "Number of angles:" + Right("4", 16),
      Pad(21) + "Total angular error:" + Right(AngleText(0, 2), 16),
      Pad(9) + "Correction per angle to balance: " + Right(AngleText(0, 2), 15),
      Pad(20) + "Total vertical error:" + Right("0.000", 16),
      Pad(28) + "Closing line:" + Right(bearing, 16) + Right("0.112", 16),
      Pad(28) + "Latitude    :" + Right("-0.050", 16),
      Pad(28) + "Departure   :" + Right("-0.100", 16),
      Pad(19) + "Total traverse length:" + Right("400.150", 16),
      Pad(32) + "Accuracy:" + Right("1 in 3579", 16),
  };
  EXPECT_EQ(file.Texts(6), expected);

  ReportFile balanced;
  // With the first flag set and the second clear, the report consists of its titles alone, without
  // any body line.
  ASSERT_EQ(DN_FieldTClosureRpt(balanced.handle(), 1, 0, "Second", "First"), 0);
  EXPECT_EQ(balanced.Read(), (Lines{{1, ""}, {3, ""}, {4, "First"}, {4, "Second"}, {11, ""}}));

  // The report prints the accuracy stored in the state, so setting the field is enough to steer
  // the last line: 5000.4 loses its decimals, and kUnset prints as PERFECT.
  State().closure.accuracy = 5000.4;
  ReportFile angles;
  ASSERT_EQ(DN_FieldTClosureRpt(angles.handle(), 1, 1, "", ""), 0);
  std::vector<std::string> body = angles.Texts(6);
  ASSERT_EQ(body.size(), 7u);
  EXPECT_EQ(body[0], Pad(24) + "   HORIZONTAL ANGLES BALANCED");
  EXPECT_EQ(body.back(), Pad(32) + "Accuracy:" + Right("1 in 5000", 16));
  State().closure.accuracy = kUnset;
  ReportFile perfect;
  ASSERT_EQ(DN_FieldTClosureRpt(perfect.handle(), 1, 1, "", ""), 0);
  EXPECT_EQ(perfect.Texts(6).back(), Pad(32) + "Accuracy:" + Right("PERFECT", 16));
}

TEST_F(FieldT, ARefusedHandleWritesNothing) {
  CompassLoop();
  ReportFile file;
  // Makes this file the engine's current report file, so the final check also proves that a call
  // with a null handle does not fall back to it.
  ASSERT_EQ(DN_SetReportFileHandle(file.handle()), 0);
  EXPECT_EQ(DN_FieldTClosureRpt(nullptr, 0, 0, "", ""), 1);
  EXPECT_EQ(DN_FieldTElevationRpt(nullptr, 1, "", ""), 1);
  EXPECT_EQ(DN_FieldTAdjustmentRpt(0, nullptr, 4, 1, ""), 1);
  EXPECT_EQ(DN_FieldTPtsNotFoundRpt(nullptr, ""), 1);
  EXPECT_EQ(DN_FieldTDupPtRpt(nullptr, ""), 1);
  EXPECT_EQ(DN_FieldTExistPtsRpt(nullptr, ""), 1);
  EXPECT_EQ(DN_FieldTRawdataRpt(nullptr, 0, 0, ""), 1);
  EXPECT_EQ(DN_FieldTLatDepRpt(nullptr, ""), 1);
  EXPECT_TRUE(file.Read().empty());
}

TEST_F(FieldT, LatitudesAndDepartures) {
  CompassLoop();
  ReportFile file;
  ASSERT_EQ(DN_FieldTLatDepRpt(file.handle(), "T"), 0);
  EXPECT_EQ(file.Texts(4),
            (std::vector<std::string>{"T", "FIELD TRAVERSE LATITUDE DEPARTURE REPORT"}));
  const std::vector<std::string> body = file.Texts(6);
  // Two lines for each of the four legs and the side shot. The first line of a pair runs from the
  // start point to the foresight, the second covers the single shot.
  ASSERT_EQ(body.size(), 10u);
  // Leg 1 takes 100 / 400.15 of the misclosure: 0.0125 in latitude and 0.02499 in departure.
  EXPECT_EQ(body[0], "TR OC    1 FS    2 Latitude  100.01250 Departure    0.02499");
  EXPECT_EQ(body[1], "   OC    1 FS    2 Latitude  100.01250 Departure    0.02499");
  // The adjusted leg 1 to 2 is turned by about 0.00025 radians, and the side shot measured from it
  // turns along: 10 * 0.00025 = 0.0025 latitude. From point 1 the departure is 0.02499 - 10 =
  // -9.97501.
  EXPECT_EQ(body[8], "SS OC    1 FS   10 Latitude  100.01499 Departure   -9.97501");
  EXPECT_EQ(body[9], "   OC    2 FS   10 Latitude    0.00250 Departure  -10.00000");
}

TEST_F(FieldT, NotFoundAndExistingPoints) {
  CompassLoop();
  int32_t missing[10], count, overwrites, point, record;
  ASSERT_EQ(DN_FieldTVerifyDatabase(missing, &count, &overwrites, &point, &record), 0);
  // The three reports share one signature. The loop closes on point 1, which exists in the
  // project, yet that foresight is not listed as an overwrite; nor is the first leg's backsight 0
  // listed as missing.
  for (auto report : {DN_FieldTPtsNotFoundRpt, DN_FieldTDupPtRpt, DN_FieldTExistPtsRpt}) {
    ReportFile file;
    ASSERT_EQ(report(file.handle(), "T"), 0);
    EXPECT_EQ(file.Texts(4).size(), 2u);
    EXPECT_TRUE(file.Texts(6).empty());
  }
  // A backsight point that is missing; a foresight point that exists.
  AddPoint(3, 0, 0, 0);
  Rec bad = SS(2, 7, 11, 0, 5);
  // An angle right is measured from the backsight, so this shot depends on point 7, which is in
  // neither the project nor the traverse.
  bad.angleCode = 20;
  Append({bad});
  // Verification is repeated after the new point and record, before the reports that should show
  // them. Reports number records from 1: the added shot has index 7 and prints as record 8.
  ASSERT_EQ(DN_FieldTVerifyDatabase(missing, &count, &overwrites, &point, &record), 0);
  ReportFile lost;
  ASSERT_EQ(DN_FieldTPtsNotFoundRpt(lost.handle(), "T"), 0);
  EXPECT_EQ(lost.Texts(6), (std::vector<std::string>{
                               "Backsight point #    7 for SS to point #   11 (record #    8)"}));
  ReportFile existing;
  ASSERT_EQ(DN_FieldTExistPtsRpt(existing.handle(), "T"), 0);
  EXPECT_EQ(existing.Texts(6), (std::vector<std::string>{
                                   "Point #    3 would be overwritten from a TR (record #    3)"}));
}

TEST_F(FieldT, RawData) {
  CompassLoop();
  ReportFile file;
  ASSERT_EQ(DN_FieldTRawdataRpt(file.handle(), 0, 0, "T"), 0);
  const std::string dashes(80, '-');
  std::string columns =
      "RT  OP BSPT FSPT          HZ.ANG      Distance         V.ANG    IH  THFS THBS";
  columns.resize(80, ' ');
  EXPECT_EQ(file.Texts(4), (std::vector<std::string>{"T", "FIELD TRAVERSE RAW DATA REPORT",
                                                     "TRAVERSE FILE : ", dashes, columns, dashes}));
  const std::vector<std::string> body = file.Texts(6);
  ASSERT_EQ(body.size(), 8u); // seven records and the note of the first leg
  for (size_t k = 0; k < body.size(); ++k)
    if (k != 2) { // the note line is not padded
      EXPECT_EQ(body[k].size(), 80u) << body[k];
    }
  EXPECT_EQ(body[0], "TY    Closed traverse with an external reference" + Pad(32));
  // The first leg: no backsight column for an azimuth; heights in feet; THBS blank.
  char distance[256] = "", vertical[256] = "";
  // Distance, vertical angle and direction come from the engine's formatters and its current
  // decimals; only the column widths and the heights are spelled out here.
  DN_FormatDistance(100, 90 * kDegToRad, 0, 12, 12, 98, distance);
  DN_FormatVertical(90 * kDegToRad, 100, 0, 8, 0, 98, vertical);
  int32_t d[13];
  ASSERT_EQ(DN_GetDecimalSettings(&d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6], &d[7], &d[8],
                                  &d[9], &d[10], &d[11], &d[12]),
            0);
  const std::string angle = "N" + AngleText(0, d[0]) + "A";
  std::string tr = "TR   1         2 " + Right(angle, 15) + Right(distance, 14) + " " +
                   Right(vertical, 13) + " 1.50  1.50      ";
  tr.resize(80, ' ');
  EXPECT_EQ(body[1], tr);
  EXPECT_EQ(body[2], "NM   2 IRON PIN");
  // The side shot's IH of 0.00005 is a dash; its backsight shows for an angle right.
  EXPECT_EQ(body[7].substr(0, 17), "SS   2    1   10 ");
  EXPECT_NE(body[7].find("    -     -      "), std::string::npos) << body[7];

  ReportFile some;
  // The arguments 0 and 3 select records 0, 1 and 2, while 0 and 0 select them all. A note line
  // does not count as a record.
  ASSERT_EQ(DN_FieldTRawdataRpt(some.handle(), 0, 3, "T"), 0);
  EXPECT_EQ(some.Texts(6).size(), 4u); // TY, TR with its note, TR

  // Metres: 1.500.
  SetMetres();
  ReportFile metres;
  ASSERT_EQ(DN_FieldTRawdataRpt(metres.handle(), 1, 2, "T"), 0);
  EXPECT_NE(metres.Texts(6).at(0).find("1.500 1.500"), std::string::npos);
}

TEST_F(FieldT, TbmElevations) {
  CompassLoop();
  // Fixes the decimals the expected texts rely on, here three for elevations.
  ASSERT_EQ(DN_SetDecimalSettings(4, 4, 4, 6, 3, 2, 2, 2, 2, 2, 2, 2, 2), 0);
  ReportFile none;
  ASSERT_EQ(DN_FieldTElevationRpt(none.handle(), 0, "B", "A"), 0);
  EXPECT_EQ(none.Texts(4), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(none.Texts(6), (std::vector<std::string>{"**No topo for elevation report . . ."}));

  ReportFile file;
  ASSERT_EQ(DN_FieldTElevationRpt(file.handle(), 1, "B", "A"), 0);
  const std::vector<std::string> body = file.Texts(6);
  ASSERT_EQ(body.size(), 8u);
  EXPECT_EQ(body[2], Pad(24) + " PT# Pre-Adjusted");
  // Point 1 starts at 50, and equal instrument and target heights with no vertical angle leave
  // point 2 at 50 + 1.5 - 1.5 = 50. Elevations are not balanced yet, so there is only the
  // pre-adjusted column.
  EXPECT_EQ(body[3], Pad(24) + "    1     50.000" + Pad(13));
  EXPECT_EQ(body[4], Pad(24) + "    2     50.000" + Pad(14));

  // An unset start elevation must print as a star in both columns, the second of which appears
  // once elevations count as balanced.
  State().startZ = kUnset;
  State().elevationsBalanced = 1;
  ReportFile unset;
  ASSERT_EQ(DN_FieldTElevationRpt(unset.handle(), 1, "B", "A"), 0);
  EXPECT_EQ(unset.Texts(6).at(3), Pad(24) + "    1          *          *  ");
}

TEST_F(FieldT, AdjustedTraverseReport) {
  CompassLoop();
  ASSERT_EQ(DN_SetDecimalSettings(4, 4, 4, 6, 3, 2, 2, 2, 2, 2, 2, 2, 2), 0);
  ReportFile file;
  ASSERT_EQ(DN_FieldTAdjustmentRpt(400.149977, file.handle(), 4, 1, "ADJUSTED"), 0);
  const Lines lines = file.Read();
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[2], (Line{4, "ADJUSTED"}));
  EXPECT_EQ(lines[3], (Line{6, "Closed traverse with an external reference"}));
  EXPECT_EQ(lines[4], (Line{6, "Compass Adjustment"}));
  EXPECT_EQ(lines[5], (Line{6, ""}));
  EXPECT_EQ(lines[6],
            (Line{4, "PT#  DESCRIPTOR       BEARING     DISTANCE    NORTHING      EASTING  "
                     "ELEVATION"}));
  std::vector<std::string> body = file.Texts(6);
  // Captures body by reference, so it searches the lines held at the time of the call; body is
  // refilled for the later reports.
  auto has = [&](const std::string &text) {
    for (const std::string &line : body)
      if (line.find(text) != std::string::npos)
        return true;
    return false;
  };
  EXPECT_TRUE(has("    2 IRON PIN"));
  // Point 2 lies at 1000 + 100 + 0.012495 north and 1000 + 0.024991 east, its share of the compass
  // correction.
  EXPECT_TRUE(has("1100.012495  1000.024991     50.000  "));
  EXPECT_TRUE(has("SIDE SHOTS   OCCUPY 2      BACKSIGHT 1    "));
  EXPECT_TRUE(has(" TOTAL ") && has("PERIMETER"));
  const std::string area = body.back();
  EXPECT_EQ(area.substr(0, 5), "AREA ");
  // The adjusted figure's diagonals give an area of about 100.05 * 100.025 = 10007.50.
  EXPECT_NE(area.find("10007.50 " + std::string(Units().labels[1])), std::string::npos) << area;

  // Method 0: no area, the length argument as the perimeter.
  ReportFile plain;
  // The length passed in, 123.5, fits no leg of the loop, which shows that the perimeter here is
  // printed from the argument and not computed.
  ASSERT_EQ(DN_FieldTAdjustmentRpt(123.5, plain.handle(), 4, 0, "ADJUSTED"), 0);
  body = plain.Texts(6);
  EXPECT_EQ(body[1], "No Adjustment");
  EXPECT_NE(body.back().find("123.5"), std::string::npos) << body.back();
  EXPECT_NE(body.back().find("PERIMETER"), std::string::npos);
  // Two points: no area either.
  ReportFile two;
  ASSERT_EQ(DN_FieldTAdjustmentRpt(123.5, two.handle(), 2, 1, "ADJUSTED"), 0);
  EXPECT_EQ(two.Texts(6).back().find("AREA"), std::string::npos);
}

TEST_F(FieldT, AdjustedReportLegsAndStraySideShots) {
  // Two legs from the same occupied point in succession print one leg; a side shot from a
  // station off the traverse comes after the legs.
  AddPoint(1, 0, 0, 0);
  AddPoint(8, 500, 500, 0);
  Rec stray = SS(8, 0, 9, 0, 10);
  stray.verticalCode = 8;
  Append({TY(4), Leg(1, 0, 2, 0, 100), Leg(2, 1, 3, 90, 100), Leg(2, 1, 3, 90, 100), stray});
  CloseTraverse();
  double length, azimuth;
  int32_t done, occupied, backsight;
  ASSERT_EQ(
      DN_FieldTDataAdjustment(0, 0, 0, 0, 0, 3, &length, &azimuth, &done, &occupied, &backsight),
      0);
  ReportFile file;
  ASSERT_EQ(DN_FieldTAdjustmentRpt(length, file.handle(), 3, 0, "T"), 0);
  const std::vector<std::string> body = file.Texts(6);
  int legs = 0;
  size_t strayAt = 0, lastLeg = 0;
  for (size_t k = 0; k < body.size(); ++k) {
    // rfind with position 0 tests only for a prefix, so a number further along the line cannot
    // count as a leg.
    if (body[k].rfind("    3 ", 0) == 0 || body[k].rfind("    2 ", 0) == 0) {
      ++legs;
      lastLeg = k;
    }
    if (body[k].rfind("SIDE SHOTS   OCCUPY 8", 0) == 0)
      strayAt = k;
  }
  EXPECT_EQ(legs, 2); // the point lines of 2 and 3, once each
  // strayAt starts at 0, so this also fails if the side shot heading was never printed.
  EXPECT_GT(strayAt, lastLeg);
  EXPECT_EQ(body[0], "Open-ended traverse");
  EXPECT_EQ(body[1], ""); // no method line for an open traverse
}

TEST_F(FieldT, RawDataTargetHeightAtTheBacksight) {
  // The OP record's two options print as the 3D and backsight distance switches. No points are
  // added, as the raw data report works from the records alone.
  Rec op;
  op.type = kOP;
  op.option1 = 1;
  op.option2 = 1;
  Rec tr = Leg(1, 7, 2, 0, 10);
  tr.angleCode = 20;
  tr.thbs = 1.25;
  Append({op, tr});
  ReportFile file;
  ASSERT_EQ(DN_FieldTRawdataRpt(file.handle(), 0, 0, "T"), 0);
  const std::vector<std::string> body = file.Texts(6);
  ASSERT_EQ(body.size(), 2u);
  EXPECT_EQ(body[0], "OP    Trav is 3D:YES   Ave BS Dist:Yes" + Pad(42));
  EXPECT_EQ(body[1].substr(0, 17), "TR   1    7    2 ");
  EXPECT_NE(body[1].find("    -     -  1.25"), std::string::npos) << body[1];
}

TEST_F(FieldT, LongTextsAreCutInTheirLines) {
  const std::string title(2000, 't');
  const std::string note(87, 'n');
  Rec tr = Leg(1, 0, 2, 0, 10);
  // Rec keeps only the pointer, so note must stay alive until Append has run.
  tr.text = note.c_str();
  Append({TY(4), tr});
  ReportFile file;
  ASSERT_EQ(DN_FieldTRawdataRpt(file.handle(), 0, 0, title.c_str()), 0);
  const std::vector<std::string> header = file.Texts(4);
  ASSERT_FALSE(header.empty());
  // An overlong title is shortened but keeps its beginning, while the 87-character note below must
  // come through whole.
  EXPECT_LT(header[0].size(), 600u);
  EXPECT_EQ(header[0].substr(0, 10), "tttttttttt");
  EXPECT_EQ(file.Texts(6).at(2), "NM   2 " + note);
}

} // namespace
} // namespace ashgrove::testing
