// Settings chunks: every group round-trips at the current version; older versions read with
// their fill rules and the copy rule; values an older file lacks keep what the project held.
#include <cstring>
#include <filesystem>
#include <functional>
#include <type_traits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/file/chunk_io.h"
#include "core/file/chunk_settings.h"
#include "core/file/dn_db.h"
#include "core/runtime/engine.h"
#include "core/records/rec.h"
#include "core/records/dntype_text.h"
#include "core/file/mainblock.h"
#include "core/file/project_file.h"
#include "core/records/ptlabel.h"
#include "core/runtime/settings.h"
#include "core/records/table.h"
#include "core/tests/chunk_test_util.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using corvex::testing::Bytes;
using corvex::testing::ChunkRun;
using corvex::testing::CurrentProject;
using corvex::testing::FakeHost;
using corvex::testing::StreamFile;

namespace {

// 881 is the layout that settingschunk_Write produces in these tests. It is the default for
// ReadAll, and tests of older layouts pass a lower number to ReadOne.
constexpr int32_t kCurrent = 881;

// The settings chunks in the container's write order.
constexpr int kSettingsIds[] = {1045, 1046, 1047, 1023, 1018, 1019, 1013, 1002, 1020, 1034, 1099,
                                1015, 1044, 1048, 1096, 1097, 1039, 1010, 1011, 1036, 1064, 1027,
                                1040, 1028, 1026, 1021, 1037, 1025, 1035, 1041, 1043, 1029, 1014,
                                1101, 1032, 1129, 1130, 1067, 1001, 1017, 1066, 1031, 1053};

// Fills a block of plain fields with a byte pattern that holds no zero byte.
template <class T> void Pattern(T &value, int seed) {
  // Bytes are overwritten in place, so a type that owns memory, such as one with a vector member,
  // must not compile here. The formula gives values from 1 to 251: with seed 3 the first bytes are
  // 4, 11 and 18. Neighbouring bytes differ, so a field read from the wrong offset shows up.
  static_assert(std::is_trivially_copyable_v<T>);
  auto *p = reinterpret_cast<unsigned char *>(&value);
  for (std::size_t i = 0; i < sizeof(T); ++i)
    p[i] = static_cast<unsigned char>((i * 7 + static_cast<std::size_t>(seed)) % 251 + 1);
}

// Fixture that runs the settings chunks against the current project's main block. Body and ReadOne
// handle a single chunk without a container, while WriteAll and ReadAll send the whole id list
// through ChunkRun. Members are destroyed in reverse order, so lock_ goes before project_.
class SettingsChunks : public ::testing::Test {
protected:
  // project_ is already built when SetUp runs. A negative slot means there is no project to work
  // on, and the fatal assertion then keeps the test body from running.
  void SetUp() override {
    FakeHost::Get().Install();
    FakeHost::Get().Reset();
    ASSERT_GE(project_.slot(), 0);
  }
  void TearDown() override { FakeHost::Get().Reset(); }

  // The main block is looked up again on each call and dereferenced without a null check, so these
  // three helpers need a current project.
  static ProjectMainBlock &M() { return *dn_db_Main(); }
  static ProjectSettings &St() { return M().settings; }
  static SubsystemSettings &Gr() { return M().groups; }

  // Fills every settings group with values that differ from field to field.
  static void FillAll() {
    // Every Pattern call in this function has its own seed, so two groups of equal size that were
    // swapped on the way would still be noticed.
    Pattern(Gr(), 3);
    ProjectSettings &st = St();
    // The unit settings hold vectors and cannot take a byte pattern, so they are set by hand. The
    // system index k goes into many of the values, so that a mix-up between the three unit systems
    // is visible.
    UnitSettings &u = st.units;
    u.unitSystem = 1;
    for (int k = 0; k < 3; ++k) {
      UnitSystemSettings &x = u.system[k];
      x.sheetUnit = k + 1;
      x.sheetIsWorld = k;
      std::snprintf(x.offsetFormat, sizeof x.offsetFormat, "{VAL}%d{DIR}", k);
      std::strcpy(x.offsetLeftText, "L");
      std::strcpy(x.offsetRightText, "R");
      x.largeAreaFactor = 43560.0 + k;
      x.volumeFactor = 27.0 + k;
      x.curveBase = -100.0 + k;
      for (int d = 0; d < corvex::kPrecisionCount; ++d)
        x.precision.decimals[d] = d + k;
      // The second area row has the threshold 10 + k, which is 12 for system 2. Area rows carry
      // four values and distance rows three, so the two tables need different row layouts in the
      // chunk.
      x.areaTable = {{1.0, {1, 2, 3, 4}}, {10.0 + k, {5, 6, 7, 8}}};
      x.distanceTable = {{0.5, {1, 2, 3}}};
      x.directionMode = k;
      x.pressureUnit = 8 - k;
      std::strcpy(x.areaLabel, "SQ FT");
      std::strcpy(x.distanceLabels[4], "feet");
    }
    u.metresPerFoot = 0.3048;
    std::strcpy(u.pressureLabels[8], "psf");
    std::strcpy(u.temperatureLabels[2], "F");
    Pattern(st.oldUnits, 5);
    Pattern(st.trav, 7);
    Pattern(st.fieldTrav, 9);
    // The chunk keeps just the lowest bit of these flags, so the byte pattern put there a moment
    // ago would not come back unchanged. The mix of ones and zeros also shows whether two bits
    // change places.
    st.fieldTrav.ftFlag1 = 1;
    st.fieldTrav.ftFlag2 = 0;
    st.fieldTrav.ftFlag3 = 1;
    st.fieldTrav.ftFlag4 = 1;
    st.fieldTrav.ftFlag5 = 0;
    Pattern(st.points, 11);
    Pattern(st.grid, 13);
    Pattern(st.snap, 15);
    Pattern(st.display, 17);
    Pattern(st.displayAuto, 19);
    Pattern(st.objSnap, 21);
    Pattern(st.search, 23);
    st.plot.plotHead[0] = 50.0;
    st.plot.plotReal1[0] = 0.05;
    st.plot.plotReal1[1] = 0.06;
    st.plot.plotReal1[2] = 0.07;
    st.plot.plotInt = 10;
    st.plot.plotByte1 = 'A';
    for (int i = 0; i < 256; ++i)
      st.plot.penMap[i] = static_cast<uint8_t>(i);
    // Replaces the patterned value, because the justification is stored as a letter and a number
    // outside 0 to 2 would be read back as 0.
    Gr().labelSetStyle.hjust = 2;
    // Fields the chunks carry for their owning modules.
    Pattern(M().views, 25);
    Pattern(M().pointLabels, 27);
    Pattern(M().projectTitle, 29);
    M().activeRecValue = 12.5;
    LabelTableSettings &lt = M().labelTables;
    Pattern(lt.labelNames, 31);
    Pattern(lt.lineLabelNames, 33);
    lt.labelSetSwitch = 3;
    lt.draftAngle = 12.0f;
    lt.draftAngle2 = 1.5f;
    // User settings are reached through functions and not through a settings group, so they have
    // to be filled, and later cleared, separately.
    dn_db_SetUserSetting(1, 5);
    dn_db_SetUserSetting(2, 6);
  }

  // Writes the chunks of kSettingsIds in order, each between begin and end, and returns the bytes
  // that the round-trip test compares. A writer error ends the callback early and appears as the
  // value that differs from 0.
  static std::string WriteAll(ChunkRun &run) {
    EXPECT_EQ(run.Write([](ChunkWriter &w) {
      for (int id : kSettingsIds) {
        // An unknown id is recorded as a failure but the loop goes on, so one run names every id
        // that is not known.
        if (!settingschunk_Known(id))
          ADD_FAILURE() << id;
        if (!w.begin(id, 1))
          return w.error();
        settingschunk_Write(id, w.body());
        if (!w.end())
          return w.error();
      }
      return 0;
    }),
              0);
    return run.Body();
  }
  // The callback returns 0 for each entry, whatever the chunk held. A result of 0 therefore says
  // nothing about the values, and the caller has to compare the groups as well.
  static int ReadAll(ChunkRun &run, int32_t version = kCurrent) {
    return run.Read([version](const ChunkRun::Entry &e, BinStream *s) {
      settingschunk_Read(e.id, s, version);
      return 0;
    });
  }
  // Writes one chunk at the current version and returns its bytes.
  static std::vector<unsigned char> Body(int id) {
    StreamFile f;
    settingschunk_Write(id, f.Open("wb"));
    return f.Contents();
  }
  // Reads one hand-made body (or a cut one) at `version`; the stream's error code after it.
  static int32_t ReadOne(int id, const std::vector<unsigned char> &body, int32_t version,
                         std::size_t padding = 64) {
    // Reads into the current project without clearing it first. That is what lets tests see which
    // fields an older layout leaves alone: they put a marker in memory and look for it afterwards.
    StreamFile f;
    BinStream *s = f.ReadFrom(body, padding);
    settingschunk_Read(id, s, version);
    // The result comes from the stream, since the chunk reader's own outcome is not looked at
    // here. Tests that ignore this code rely on the field values alone.
    int32_t code = 0;
    stream_GetError(s, &code);
    return code;
  }
  // The vector is taken by value, so the caller's full body stays intact for later size checks.
  // keep must not exceed the size: resize would then append zero bytes and turn a wrong offset
  // into a longer body.
  static std::vector<unsigned char> Cut(std::vector<unsigned char> b, std::size_t keep) {
    b.resize(keep);
    return b;
  }

  CurrentProject project_;
  corvex::EngineLock lock_;
};

TEST_F(SettingsChunks, EveryGroupRoundTripsAtTheCurrentVersion) {
  FillAll();
  ChunkRun run;
  // The bytes of the first pass are kept for the comparison at the end of the test.
  std::string first = WriteAll(run);
  ASSERT_EQ(run.entries.size(), std::size(kSettingsIds));

  // Read into cleared groups.
  std::memset(static_cast<void *>(&Gr()), 0, sizeof(SubsystemSettings));
  // Whatever is not cleared here could pass the checks below without having been read. The plain
  // blocks are zeroed as bytes, while the label tables and the project settings own vectors and
  // are reset by assignment.
  std::memset(static_cast<void *>(&M().views), 0, sizeof(ViewTable));
  std::memset(static_cast<void *>(&M().pointLabels), 0, sizeof(PointLabelSettings));
  std::memset(M().projectTitle, 0, sizeof M().projectTitle);
  M().activeRecValue = 0;
  M().labelTables = LabelTableSettings{};
  ProjectSettings cleared;
  St() = cleared;
  dn_db_SetUserSetting(1, 0);
  dn_db_SetUserSetting(2, 0);
  ASSERT_EQ(ReadAll(run), 0);

  // Expected values follow from FillAll: system 2 has the second threshold 10 + 2 = 12, and system
  // 1 has the curve base -100 + 1 = -99.
  EXPECT_EQ(St().units.system[2].areaTable.size(), 2u);
  EXPECT_EQ(St().units.system[2].areaTable[1].threshold, 12.0);
  EXPECT_EQ(St().units.system[1].curveBase, -99.0);
  EXPECT_STREQ(St().units.system[0].distanceLabels[4], "feet");
  EXPECT_EQ(St().fieldTrav.ftFlag1, 1);
  EXPECT_EQ(St().fieldTrav.ftFlag5, 0);
  EXPECT_EQ(St().plot.plotReal1[2], 0.07);
  EXPECT_EQ(St().plot.penMap[200], 200);
  EXPECT_EQ(Gr().labelSetStyle.hjust, 2);
  EXPECT_EQ(dn_db_GetUserSetting(2), 6);
  EXPECT_EQ(M().activeRecValue, 12.5);
  EXPECT_EQ(M().labelTables.draftAngle2, 1.5f);

  // Writing the read values again covers all bytes the chunks carry, including fields not checked
  // by name above. A field that is neither written nor read would still go unnoticed.
  ChunkRun again;
  EXPECT_EQ(WriteAll(again), first);
}

// The bytes of a project with every settings group filled stay as they were, and a
// settings-only read of them gives the groups back.
TEST_F(SettingsChunks, EveryGroupWritesTheBytesOfTheGoldenFile) {
  FillAll();
  const auto golden = std::filesystem::path(__FILE__).parent_path() / "data" / "settings.pro";
  corvex::testing::ExpectProjectBytes(golden);
  // The groups checked below are emptied first, so their values can come from the golden file and
  // not from FillAll. The views and label tables are not reset and so are not checked.
  std::memset(static_cast<void *>(&Gr()), 0, sizeof(SubsystemSettings));
  St() = ProjectSettings{};
  // Starting at -1 makes the test fail if the call leaves the error code untouched.
  int32_t error = -1;
  project_Read(golden.c_str(), 1, 0, 101, &error);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(St().units.system[2].areaTable.size(), 2u);
  EXPECT_EQ(St().units.system[1].curveBase, -99.0);
  EXPECT_STREQ(St().units.system[0].distanceLabels[4], "feet");
  EXPECT_EQ(Gr().labelSetStyle.hjust, 2);
}

TEST_F(SettingsChunks, TextFieldsTravelByteForByte) {
  // A title field whose bytes after the terminator are not zero, and one without terminator.
  std::memset(M().projectTitle, 'x', sizeof M().projectTitle);
  // The title now reads "xxx" with more x bytes behind the terminator. A reader or writer that
  // stops at the terminator would lose those bytes.
  M().projectTitle[3] = '\0';
  std::memset(Gr().texts.text2, 'S', 2);
  std::vector<unsigned char> body = Body(1015);
  // The body is 208 bytes and the title takes the last 42, from offset 166. Offset 170 below is
  // therefore title byte 4, the first one behind the terminator at byte 3.
  ASSERT_EQ(body.size(), 82u + 82 + 2 + 42);
  EXPECT_EQ(body[82 + 84 + 4], 'x');
  std::memset(M().projectTitle, 0, sizeof M().projectTitle);
  std::memset(Gr().texts.text2, 0, 2);
  ReadOne(1015, body, kCurrent);
  EXPECT_EQ(M().projectTitle[41], 'x');
  EXPECT_EQ(std::memcmp(Gr().texts.text2, "SS", 2), 0); // read back as written
}

TEST_F(SettingsChunks, Version879CopiesEnglishValuesAndWritesTheExtension) {
  // One chunk whose 879 body is the current body without its tail. set gives the unit systems
  // different values, and check expects the value of system 0 in the others after the read.
  struct Case {
    int id;
    std::size_t extension; // bytes of the extension at the end of the body
    std::function<void()> set;
    std::function<void()> check;
  };
  std::vector<Case> cases = {
      {1101, 24,
       [] { Gr().text.v1[0] = 1.5, Gr().text.v1[1] = 2.5, Gr().text.v1[2] = 3.5; },
       [] { EXPECT_EQ(Gr().text.v1[1], 1.5); EXPECT_EQ(Gr().text.v1[2], 1.5); }},
      {1002, 36,
       [] {
         // textGap becomes 0.01, 0.02 and 0.03, detailHeight 0.35, 1.35 and 2.35. After the read
         // the values of system 0 stand in all three places, and exact comparison works because a
         // float is copied, not computed.
         for (int u = 0; u < 3; ++u)
           Gr().draft.textGap[u] = 0.01f * (u + 1), Gr().draft.detailHeight[u] = 0.35f + u;
       },
       [] {
         EXPECT_EQ(Gr().draft.textGap[2], 0.01f);
         EXPECT_EQ(Gr().draft.detailHeight[1], 0.35f);
       }},
      {1044, 8 * 12 * 8,
       [] { St().grid[5].gridValue[0][3] = 0.2, St().grid[5].gridValue[2][3] = 9.0; },
       [] { EXPECT_EQ(St().grid[5].gridValue[2][3], 0.2); }},
      {1097, 9 * 8 + 768,
       [] {
         std::strcpy(Gr().valDesign.file[0], "e.lut");
         std::strcpy(Gr().valDesign.file[2], "t.lut");
         Gr().valDesign.v2[0] = 4.0, Gr().valDesign.v2[1] = 5.0;
       },
       [] {
         EXPECT_STREQ(Gr().valDesign.file[2], "e.lut");
         EXPECT_EQ(Gr().valDesign.v2[1], 4.0);
       }},
      {1026, 72,
       [] { St().plot.plotReal3[0] = 0.1, St().plot.plotReal3[1] = 0.2; },
       [] { EXPECT_EQ(St().plot.plotReal3[1], 0.1); }},
      {1023, 96,
       [] {
         // The rows are 1 to 4, 11 to 14 and 21 to 24. After the copy, row 1 starts with 1 instead
         // of 11 and row 2 ends with 4 instead of 24.
         for (int u = 0; u < 3; ++u)
           for (int k = 0; k < 4; ++k)
             Gr().general.design[u][k] = 10.0 * u + k + 1;
       },
       [] {
         EXPECT_EQ(Gr().general.design[1][0], 1.0);
         EXPECT_EQ(Gr().general.design[2][3], 4.0);
       }},
  };
  for (const Case &c : cases) {
    c.set();
    std::vector<unsigned char> body = Body(c.id);
    // Checked before the subtraction below: the sizes are unsigned, so a body shorter than its
    // extension would wrap round to a huge length.
    ASSERT_GT(body.size(), c.extension) << c.id;
    // Memory still holds the different values from set at this point, so the copy has to overwrite
    // the other unit systems and not merely fill empty ones.
    EXPECT_EQ(ReadOne(c.id, Cut(body, body.size() - c.extension), 879), 0) << c.id;
    c.check();
    // Written again: the 881 layout, the extension holding three equal values.
    std::vector<unsigned char> again = Body(c.id);
    EXPECT_EQ(again.size(), body.size()) << c.id;
  }
  // The extension of 1101 holds the English value three times.
  std::vector<unsigned char> text = Body(1101);
  // The 1101 case ran first and no later case touches its values, so all three are still 1.5. The
  // last 24 bytes of the body are three doubles, copied out because their address may not be
  // aligned for a double.
  double ext[3];
  std::memcpy(ext, text.data() + text.size() - 24, 24);
  EXPECT_EQ(ext[0], 1.5);
  EXPECT_EQ(ext[2], 1.5);
}

TEST_F(SettingsChunks, Version840DisplayKeepsAutoPairs) {
  // The pairs get 100 * u + p, so pair 5 of system 2 is 205. An 840 body does not carry them, and
  // that number has to be there after the read.
  for (int u = 0; u < 3; ++u)
    for (int p = 0; p < 6; ++p)
      St().displayAuto.autoLow[u][p] = 100.0 * u + p;
  Bytes b;
  for (int i = 0; i < 10; ++i)
    b.i32(i + 1);
  // The ten integers are their own positions in the body. They are not stored in the order of the
  // field numbers: the first goes to dispOpt10 and the tenth to dispOpt3.
  EXPECT_EQ(ReadOne(1013, b.data, 840), 0);
  EXPECT_EQ(St().display.dispOpt10, 1);
  EXPECT_EQ(St().display.dispOpt3, 10);
  EXPECT_EQ(St().displayAuto.autoLow[2][5], 205.0);
  EXPECT_EQ(St().displayAuto.autoLow[1][0], 100.0);

  // From 849 the six English pairs are copied into the other systems.
  Bytes c;
  for (int i = 0; i < 15; ++i)
    c.i32(0);
  // Four low and high pairs are in this body. The low value of pair 3 is 3 + 0.5 = 3.5 and the
  // high value of pair 0 is 0.75, and both are expected in the other systems too.
  for (int p = 0; p < 4; ++p)
    c.f64(p + 0.5).f64(p + 0.75);
  c.i32(0).i32(0).i32(0).i32(0).i32(0).text("", 17).text("", 17);
  // The copy also takes in pairs the body lacks. Pair 5 of system 1 was 105 before this read and
  // becomes 5, the value system 0 held in memory.
  EXPECT_EQ(ReadOne(1013, c.data, 850), 0);
  EXPECT_EQ(St().displayAuto.autoLow[2][3], 3.5);
  EXPECT_EQ(St().displayAuto.autoHigh[1][0], 0.75);
  EXPECT_EQ(St().displayAuto.autoLow[1][5], 5.0); // pair 6 is not in the file: English copied
}

TEST_F(SettingsChunks, Version850GeneralDesignFill) {
  // The unit letter decides which system receives the fill value for the fourth design setting: E
  // puts 2.0 into system 0 and M puts 0.6 into system 1. The marker -1 shows that the other one is
  // left alone, so nothing is copied between systems here.
  for (char letter : {'E', 'M'}) {
    for (int u = 0; u < 3; ++u)
      Gr().general.design[u][3] = -1.0;
    Gr().general.designValue = -1.0;
    St().oldUnits.unitLetter[0] = letter;
    std::vector<unsigned char> body = Body(1023);
    // Version 850: everything up to design setting #5 (the f64 after the i32 pair of 815).
    std::size_t at850 = 19 * 8 + 16 + 8 + 80 + 91 + 4 + 4 + 32 + 8 + 8;
    // The sum gives 403 bytes. The fourth design setting and designValue lie behind that point, so
    // what they hold afterwards is a fill value or the marker.
    EXPECT_EQ(ReadOne(1023, Cut(body, at850), 850), 0);
    if (letter == 'E') {
      EXPECT_EQ(Gr().general.design[0][3], 2.0);
      EXPECT_EQ(Gr().general.design[1][3], -1.0);
    } else {
      EXPECT_EQ(Gr().general.design[0][3], -1.0);
      EXPECT_EQ(Gr().general.design[1][3], 0.6);
    }
    EXPECT_EQ(Gr().general.designValue, 1.0);
  }
}

TEST_F(SettingsChunks, OlderFilesKeepMissingValues) {
  // Link settings of version 849: the values from 850 keep what the project held.
  Gr().link.link12 = 77;
  // The body is written with 77 and 78, then memory is changed to 5 and 6. Finding 5 and 6 after
  // the read proves that the values came neither from the file nor from a zero fill.
  Gr().link.link13 = 78;
  std::vector<unsigned char> link = Body(1020);
  std::size_t at849 = 16 + 8 + 20 + 173 + 12 + 4 + 8;
  Gr().link.link4 = 0;
  Gr().link.link12 = 5;
  Gr().link.link13 = 6;
  EXPECT_EQ(ReadOne(1020, Cut(link, at849), 849), 0);
  EXPECT_EQ(Gr().link.link12, 5);
  EXPECT_EQ(Gr().link.link13, 6);

  // Points before 819: four integers; pointOpt4 keeps its value.
  St().points.pointOpt4 = 9;
  // 818 is the last version with this 24-byte layout of one double and four integers. The first
  // integer is the next point number.
  EXPECT_EQ(ReadOne(1025, Bytes().f64(-9.99e29).i32(10).i32(1).i32(1).i32(0).data, 818), 0);
  EXPECT_EQ(St().points.nextPointNumber, 10);
  EXPECT_EQ(St().points.pointOpt4, 9);

  // Point-label settings before 840: nine integers and nothing else.
  M().pointLabels.offsetUnit[0] = 0.15;
  M().pointLabels.useSymbolMap = 44;
  Bytes pl;
  for (int i = 0; i < 9; ++i)
    pl.i32(i);
  // The integers run from 0 to 8, so the 8 found in flag22 shows that it is the last of the nine.
  EXPECT_EQ(ReadOne(1010, pl.data, 839), 0);
  EXPECT_EQ(M().pointLabels.flag22, 8);
  EXPECT_EQ(M().pointLabels.useSymbolMap, 44);
  EXPECT_EQ(M().pointLabels.offsetUnit[0], 0.15);

  // Older decimals before 877: thirteen values.
  St().oldUnits.oldPrecision.decimals[14] = 2;
  Bytes dec;
  for (int i = 0; i < 13; ++i)
    dec.i32(7);
  // Thirteen values fill the indexes 0 to 12. Index 14 lies beyond them and keeps its 2.
  EXPECT_EQ(ReadOne(1019, dec.data, 876), 0);
  EXPECT_EQ(St().oldUnits.oldPrecision.decimals[12], 7);
  EXPECT_EQ(St().oldUnits.oldPrecision.decimals[14], 2);

  // Field traverse of 857 to 864: two integers.
  St().fieldTrav.ftInt3 = 15;
  Bytes ft;
  for (int i = 0; i < 6; ++i)
    ft.f64(1.0);
  // The flag word 0x1F has all five flags set and follows six doubles, at offset 48. The second
  // integer ends up in ftInt2, and ftInt3 keeps the 15 it had.
  ft.u16(0x1F).i32(255).i32(135);
  EXPECT_EQ(ReadOne(1099, ft.data, 860), 0);
  EXPECT_EQ(St().fieldTrav.ftInt2, 135);
  EXPECT_EQ(St().fieldTrav.ftInt3, 15);
  EXPECT_EQ(St().fieldTrav.ftFlag1, 1);
}

TEST_F(SettingsChunks, FieldTraverseFlagsKeepTheirLowestBit) {
  // The other four flags must be zero here, because the whole flag word is compared below.
  St().fieldTrav = FieldTraverseSettings{};
  St().fieldTrav.ftFlag1 = 3;
  std::vector<unsigned char> body = Body(1099);
  uint16_t flags;
  // ftFlag1 is stored as bit 4, which is 0x10. Shifting the value 3 without masking it first would
  // give 0x30 and set the neighbouring flag as well.
  std::memcpy(&flags, body.data() + 48, 2);
  EXPECT_EQ(flags, 0x10);
  ReadOne(1099, body, kCurrent);
  EXPECT_EQ(St().fieldTrav.ftFlag1, 1);
}

TEST_F(SettingsChunks, ViewsOfVersion850) {
  ViewTable &vs = M().views;
  for (int n = 0; n < 8; ++n)
    for (int w = 0; w < 6; ++w)
      for (int k = 0; k < 4; ++k)
        vs.views[n].windows[w + 1][k] = 1000.0 * n + 10.0 * w + k;
  // View 0 has a name of its own, view 2 has none, and view 4 gets values that an 850 read is
  // expected to replace. Together they show which defaults yield to stored data and which do not.
  std::strcpy(vs.views[0].name, "MyPlan");
  std::memset(vs.views[2].name, 0, sizeof vs.views[2].name);
  vs.views[4].scale = 99.0;
  vs.views[4].exaggeration = 3.0;
  std::strcpy(vs.views[4].name, "Other");
  std::vector<unsigned char> body = Body(1017);
  // The saved windows 38 to 47 (view 6 windows 3-6, view 7 all) are not carried.
  for (int n = 38; n < 48; ++n)
    vs.views[n / 6].windows[n % 6 + 1][0] = -1.0;
  // The markers go in after the body was written, so a window that still holds one was not read. A
  // saved window's number is view * 6 + window - 1: number 37 is view 6, window 2, with the value
  // 6000 + 10 = 6010.
  vs.views[0].windows[1][0] = -5.0;
  ASSERT_EQ(ReadOne(1017, body, 850), 0);
  EXPECT_EQ(vs.views[0].windows[1][0], 0.0);   // number 0 is carried
  EXPECT_EQ(vs.views[6].windows[2][0], 6010.0); // number 37: view 6, window 2
  EXPECT_EQ(vs.views[6].windows[3][0], -1.0);   // number 38
  EXPECT_EQ(vs.views[7].windows[6][0], -1.0);   // number 47
  EXPECT_STREQ(vs.views[0].name, "MyPlan");
  // The empty name of view 2 is filled with a default. View 4 is overwritten as a whole, although
  // the body carried "Other", the scale 99 and the exaggeration 3.
  EXPECT_STREQ(vs.views[2].name, "Sheet");
  EXPECT_STREQ(vs.views[4].name, "Super");
  EXPECT_STREQ(vs.views[4].axisLabels[1], "Slope(%)");
  EXPECT_EQ(vs.views[4].scale, 50.0);
  EXPECT_EQ(vs.views[4].exaggeration, 10.0);
  EXPECT_EQ(vs.views[4].flags[1], 1);
  EXPECT_EQ(vs.views[4].flags[3], 1);

  // A file before 818: the older single exaggeration becomes view 1's.
  vs.head = 4.0;
  body = Body(1017);
  std::size_t at817 = 8 * 32 + 8 + 4 + 24 + 288 + 8;
  // Reset after writing, so that the 4.0 expected below has to come from the head value. The cut
  // at 588 bytes keeps that value in the body.
  vs.views[1].exaggeration = 1.0;
  ASSERT_EQ(ReadOne(1017, Cut(body, at817), 817), 0);
  EXPECT_EQ(vs.views[1].exaggeration, 4.0);
}

TEST_F(SettingsChunks, RetiredTerrainIsWrittenWithFixedValues) {
  // The first real is carried as it stands, while the 1000.0 and the 1 checked below are not set
  // by this test: the writer supplies them.
  Gr().retiredTerrain.reals[0] = 5.0;
  std::vector<unsigned char> body = Body(1014);
  ASSERT_EQ(body.size(), 24u + 64 + 40);
  double second;
  // Offset 40 is the third double of the 64-byte part that follows the first 24 bytes.
  std::memcpy(&second, body.data() + 24 + 16, 8);
  EXPECT_EQ(second, 1000.0);
  int32_t last;
  std::memcpy(&last, body.data() + body.size() - 4, 4);
  EXPECT_EQ(last, 1);
  Gr().retiredTerrain.reals[0] = 0;
  ReadOne(1014, body, kCurrent);
  EXPECT_EQ(Gr().retiredTerrain.reals[0], 5.0);
}

TEST_F(SettingsChunks, PrecisionTables) {
  for (auto &x : St().units.system) {
    x.areaTable.clear();
    x.distanceTable.clear();
  }
  St().units.system[1].bearingTable = {{2.0, {4, 5, 6}}};
  std::vector<unsigned char> body = Body(1129);
  // The row is dropped after writing, so the one found later comes from the body.
  St().units.system[1].bearingTable.clear();
  St().units.system[1].bearingTable.shrink_to_fit();
  ReadOne(1129, body, kCurrent);
  EXPECT_TRUE(St().units.system[0].areaTable.empty());
  EXPECT_GT(St().units.system[0].areaTable.capacity(), 0u); // an empty table still has storage
  ASSERT_EQ(St().units.system[1].bearingTable.size(), 1u);
  EXPECT_EQ(St().units.system[1].bearingTable[0].values[2], 6);

  // A count that the file cannot hold ends the chunk and shows as a damaged stream.
  std::size_t firstTable = 4 + 24 + 240 + 8 + 72 + 3 * 60;
  // The body is cut at 528 bytes, just before the count of the first table, and ends with a count
  // of 268435456 rows and no row data.
  std::vector<unsigned char> bad = Cut(body, firstTable);
  int32_t huge = 0x10000000;
  bad.insert(bad.end(), reinterpret_cast<unsigned char *>(&huge),
             reinterpret_cast<unsigned char *>(&huge) + 4);
  // A row is put in first to show that a refused count leaves the table as it was: it is neither
  // emptied nor resized.
  St().units.system[0].areaTable = {{1.0, {1, 1, 1, 1}}};
  EXPECT_EQ(ReadOne(1129, bad, kCurrent), 12);
  EXPECT_EQ(St().units.system[0].areaTable.size(), 1u);
}

TEST_F(SettingsChunks, LabelSetJustificationLetters) {
  // The first pair is spelled out because the element type of the list is deduced from it. The
  // value 7 has no letter of its own and is written as L.
  for (auto [value, letter] : {std::pair{0, 'L'}, {1, 'C'}, {2, 'R'}, {7, 'L'}}) {
    Gr().labelSetStyle.hjust = value;
    std::vector<unsigned char> body = Body(1064);
    EXPECT_EQ(body.back(), letter);
  }
  std::vector<unsigned char> body = Body(1064);
  // An unknown letter is read as 0. The 2 set beforehand makes that change visible.
  body.back() = 'Q';
  Gr().labelSetStyle.hjust = 2;
  ReadOne(1064, body, kCurrent);
  EXPECT_EQ(Gr().labelSetStyle.hjust, 0);
}

// The engine's own chunk: its layout number, then the fields of layout 1; a later layout's
// extra fields are left for the index to step over, and a layout below 1 reads nothing.
TEST_F(SettingsChunks, OwnChunkLayouts) {
  // The fields get the values 1 to 9 in the order they are written, so the byte comparison below
  // also fixes their order.
  Gr().profile.p2 = 2.5;
  TextDrawSettings &d = M().textDraw;
  d.asBoxes = 1;
  d.showCodes = 2;
  d.linetypesSolid = 3;
  d.dynaviewBoundaries = 4;
  d.dynaviewSheet = 5;
  M().labelTables.freeze = 6;
  M().labelTables.setLabelFreeze = 7;
  St().display.dispOpt6 = 8;
  St().display.dispOpt7 = 9;
  const std::vector<unsigned char> body = Body(kOwnSettingsChunk);
  EXPECT_EQ(
      body,
      Bytes().i32(2).f64(2.5).i32(1).i32(2).i32(3).i32(4).i32(5).i32(6).i32(7).i32(8).i32(9).data);

  // Layout 1 has no display values: they keep what they held.
  Bytes first = Bytes().i32(1).f64(1.5).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0);
  // The body ends after the seventh integer, and reading it must not run the stream into an error.
  ASSERT_EQ(ReadOne(kOwnSettingsChunk, first.data, kCurrent), 0);
  EXPECT_EQ(Gr().profile.p2, 1.5);
  EXPECT_EQ(St().display.dispOpt6, 8);
  EXPECT_EQ(St().display.dispOpt7, 9);

  Bytes later = Bytes().i32(3).f64(0.5).i32(0).i32(1).i32(0).i32(1).i32(0).i32(1).i32(0);
  later.i32(-6).i32(-7).i32(99);
  // The trailing 99 belongs to no field known here. Leaving it unread is not an error, and the
  // values before it are still taken.
  ASSERT_EQ(ReadOne(kOwnSettingsChunk, later.data, kCurrent), 0);
  EXPECT_EQ(St().display.dispOpt6, -6);
  EXPECT_EQ(St().display.dispOpt7, -7);
  EXPECT_EQ(Gr().profile.p2, 0.5);
  EXPECT_EQ(d.asBoxes, 0);
  EXPECT_EQ(d.showCodes, 1);
  EXPECT_EQ(d.linetypesSolid, 0);
  EXPECT_EQ(d.dynaviewBoundaries, 1);
  EXPECT_EQ(d.dynaviewSheet, 0);
  EXPECT_EQ(M().labelTables.freeze, 1);
  EXPECT_EQ(M().labelTables.setLabelFreeze, 0);

  // The body offers 9 and 1, but p2 stays 0.5 and asBoxes stays 0, because the layout number 0
  // ends the read before the first field.
  ASSERT_EQ(ReadOne(kOwnSettingsChunk, Bytes().i32(0).f64(9).i32(1).data, kCurrent), 0);
  EXPECT_EQ(Gr().profile.p2, 0.5);
  EXPECT_EQ(d.asBoxes, 0);
}

} // namespace

// Values read from a settings chunk reach the module that uses them.
TEST_F(SettingsChunks, ReadValuesReachTheOwningModules) {
  // 1017: view 3's flags, exaggeration and scale as view_GetProps reports them.
  ViewTable &vt = M().views;
  vt.views[3].flags[0] = 1, vt.views[3].flags[1] = 1, vt.views[3].flags[2] = 0;
  vt.views[3].flags[3] = 0;
  vt.views[3].exaggeration = 7.5;
  vt.views[3].scale = 20.0;
  std::strcpy(vt.views[3].axisLabels[2], "Chainage"); // eight characters: the whole field
  std::vector<unsigned char> views = Body(1017);
  // The table is reset between writing and reading, so what view_GetProps reports must have come
  // through the chunk.
  vt = ViewTable{};
  ASSERT_EQ(ReadOne(1017, views, kCurrent), 0);
  int flags[4] = {};
  double exaggeration = 0, scale = 0;
  view_GetProps(3, flags, &exaggeration, &scale);
  EXPECT_EQ(std::vector<int>(flags, flags + 4), (std::vector<int>{1, 1, 0, 0}));
  EXPECT_EQ(exaggeration, 7.5);
  EXPECT_EQ(scale, 20.0);
  EXPECT_EQ(view_GetProfileFlag(3), 1);
  EXPECT_STREQ(vt.views[3].axisLabels[2], "Chainage");

  // 1010, 1011: the point-label settings.
  Bytes pl;
  // Each integer is its own position in the body, from 1 to 12, so an expected value below names
  // the position its field is read from. flag21, for example, takes the eighth.
  for (int i = 0; i < 12; ++i)
    pl.i32(i + 1);
  pl.f64(0.25);
  for (double u : {0.25, 0.5, 0.75})
    pl.f64(u);
  ASSERT_EQ(ReadOne(1010, pl.data, kCurrent), 0);
  Bytes style;
  style.f32(0.1f).f32(45.0f).f32(0.2f).i32(0).i32(0).i32(0).put<uint8_t>(9).put<uint8_t>(4);
  style.f32(0.2f).f32(0.3f).f32(0.4f);
  ASSERT_EQ(ReadOne(1011, style.data, kCurrent), 0);
  const PointLabelSettings *p = ptlabel_Settings();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->lastValue, 2);  // #14
  EXPECT_EQ(p->flag21, 8);     // #8
  EXPECT_EQ(p->labelsOn, 12);  // #13
  EXPECT_EQ(p->offsetUnit[1], 0.5);
  EXPECT_EQ(p->blockAngle, 45.0f);
  EXPECT_EQ(p->symbolSize[2], 0.4f);
  EXPECT_EQ(p->value, 9);
  EXPECT_EQ(p->defaultSymbol, 4);

  // 1036: the label-set switch; 1002: the draft angles that decide a label's flip.
  ASSERT_EQ(ReadOne(1036, Bytes().f32(1.0f).f32(2.0f).i32(1).data, kCurrent), 0);
  EXPECT_EQ(dntype_GetLabelSetSwitch(), 1);
  EXPECT_EQ(dntype_LabelFlipSide(165.0), 0); // 165 + 10 (the default) is below 180
  // The drafting group is emptied, the body is written with the angle 30, and then the angle in
  // memory is put back to 10. A flip at 165 degrees can then come only from the angle that was
  // read: 165 + 30 = 195 is past 180, while 165 + 10 is not.
  Gr().draft = DraftGroup{};
  M().labelTables.draftAngle = 30.0f;
  std::vector<unsigned char> draft = Body(1002);
  M().labelTables.draftAngle = 10.0f;
  ASSERT_EQ(ReadOne(1002, draft, kCurrent), 0);
  EXPECT_EQ(dntype_LabelFlipSide(165.0), -1); // 165 + 30

  // 1045: table headings 3 to 10 are the label names, 1 and 2 the line-table names.
  Bytes abbrev;
  // The body lists headings 3 to 10 first and then 1 and 2. Row 0 gives HEAD3, row 7 gives HEAD10,
  // and rows 8 and 9 give HEAD1 and HEAD2.
  for (int r = 0; r < 10; ++r) {
    std::string heading = "HEAD" + std::to_string(r < 8 ? r + 3 : r - 7);
    abbrev.zeros(8).text(heading.c_str(), 24);
  }
  ASSERT_EQ(ReadOne(1045, abbrev.data, kCurrent), 0);
  const LabelTableSettings *t = table_Settings();
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->labelNames[0], "HEAD3");
  EXPECT_STREQ(t->labelNames[7], "HEAD10");
  EXPECT_STREQ(t->lineLabelNames[0], "HEAD1");
  EXPECT_STREQ(t->lineLabelNames[1], "HEAD2");

  // 1002: the text line spacing (drafting setting B) of the current unit system.
  Gr().draft.lineSpacing[0] = 0.5f, Gr().draft.lineSpacing[1] = 0.75f;
  // 0.5, 0.75 and 0.25 are exact in binary, so these floats can be compared with doubles without a
  // tolerance.
  Gr().draft.lineSpacing[2] = 0.25f;
  draft = Body(1002);
  Gr().draft = DraftGroup{};
  ASSERT_EQ(ReadOne(1002, draft, kCurrent), 0);
  // The unit system picks the entry at the moment of the call, so changing it changes the spacing
  // without another read.
  St().units.unitSystem = 1;
  EXPECT_EQ(text_GetLineSpacing(), 0.75);
  St().units.unitSystem = 0;
  EXPECT_EQ(text_GetLineSpacing(), 0.5);

  // 1001: the active value and the user settings; 1015: the project title.
  Bytes active;
  active.i32(0).i32(0).i32(0);
  active.zeros(81).i32(0).f64(123.25).i32(1).i32(0);
  ASSERT_EQ(ReadOne(1001, active.data, kCurrent), 0);
  EXPECT_EQ(active_GetValue(), 123.25);
  EXPECT_EQ(dn_db_GetUserSetting(1), 1);
  std::vector<unsigned char> texts(82 + 82 + 2 + 42, 0);
  // The title starts at offset 82 + 82 + 2 = 166. The eleven characters are copied without a
  // terminator, which the zero-filled vector supplies.
  std::memcpy(texts.data() + 166, "North Field", 11);
  ASSERT_EQ(ReadOne(1015, texts, kCurrent), 0);
  EXPECT_STREQ(M().projectTitle, "North Field");
}
