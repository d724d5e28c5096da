// The road table: its rows and constants, the argument checks and register writes of every
// built row, roads, roadways, surfaces, settings, phases and materials, and the alignments.
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/records/plines.h"
#include "edit/tests/edit_project.h"
#include "macro/builtins/dnl_roads.h"
#include "macro/builtins/dnl_table.h"
#include "macro/builtins/tests/dnl_db_fixture.h"
#include "roads/alignments.h"
#include "roads/haul.h"
#include "roads/road_tables.h"
#include "testing/dnl_test_host.h"
#include "testing/fake_host.h"

namespace {

using corvex::testing::DnlTestHost;

// The registers as text, one entry per register, for finding which ones a call wrote.
std::vector<std::string> Snapshot() {
  const DnlHostRegisters &x = dnl_Registers();
  std::vector<std::string> out;
  for (int k = 0; k < 20; ++k) {
    out.push_back("I" + std::to_string(k) + "=" + std::to_string(x.i[k]));
    out.push_back("D" + std::to_string(k) + "=" + std::to_string(x.d[k]));
    out.push_back("P" + std::to_string(k) + "=" + std::to_string(x.x[k]) + "," +
                  std::to_string(x.y[k]) + "," + std::to_string(x.z[k]));
  }
  for (int k = 0; k < 6; ++k)
    out.push_back("S" + std::to_string(k) + "=" + x.s[k]);
  return out;
}

// The names of the registers that differ, in snapshot order ("I1 D2 S1").
std::string Written(const std::vector<std::string> &before) {
  const std::vector<std::string> after = Snapshot();
  std::string out;
  for (size_t k = 0; k < after.size(); ++k)
    if (after[k] != before[k])
      out += (out.empty() ? "" : " ") + after[k].substr(0, after[k].find('='));
  return out;
}

std::vector<std::string> g_primed;

// bPrime(): fills every register with a value no builtin writes by chance and keeps them.
void PrimeBuiltin(int n) {
  dnl_CheckArgCount(n, 0);
  DnlTestHost::Prime();
  g_primed = Snapshot();
  dnl_ReturnInt(n, 0);
}

class Roads : public dnltest::DbBuiltins {
protected:
  void SetUp() override {
    dnltest::DbBuiltins::SetUp();
    dnl_RegisterBuiltin("bPrime", PrimeBuiltin);
  }

  RoadDesign &D() { return *road_Get(); }
  DnlHostRegisters &R() { return dnl_Registers(); }

  // A HAL on a line along +x of the given length from (0, 0).
  int AddHal(const char *name, double length, double start = 0) {
    const int32_t record = editrecs::Pline({{0, 0}, {length, 0}});
    int index = -1;
    int32_t error = 0;
    EXPECT_EQ(road_SaveHal(name, record, start, &index, &error), 1);
    return index;
  }

  // The value of a call with every register primed first, and the registers it wrote.
  std::pair<int, std::string> Call(const std::string &expression) {
    std::string name = Next();
    Eval(name, "bPrime(); g" + name + " = " + expression + ";");
    const std::string writes = Written(g_primed);
    const DnlCell value = Global("g" + name);
    EXPECT_EQ(value.tag, kDnlInteger) << expression;
    return {value.v.i, writes};
  }
};

TEST(RoadTable, RowsKeepTheFixedOrder) {
  std::vector<std::string> names;
  std::set<std::string> built;
  for (const DnlBuiltinRow &row : dnl_RoadBuiltins()) {
    names.push_back(row.name);
    if (row.entry)
      built.insert(row.name);
  }
  std::istringstream list(
      "GetNumberRoad GetCurrentRoad SetCurrentRoad FindRoad GetRoad SaveRoad DeleteRoad "
      "GetNumberRoadway GetCurrentRoadway GetRoadway SaveRoadway DeleteRoadway GetDesignData "
      "GetNumberSurfaces GetSurface SaveSurface DeleteSurface "
      "GetNumberHals GetCurrentHal GetHal GetScratchHal SaveHal DeleteHal GetNumberVals "
      "GetCurrentVal GetVal GetNumberEquations GetStationEquation FindStationEquation "
      "AppendStationEquation DeleteStationEquation "
      "GetNumberShapeGroups GetCurrentShapeGroup GetShapeGroup GetShapeHeader GetShape "
      "GetNumberHalOffsets GetHalOffsetIndex GetHalOffset FindHalOffset AppendHalOffset "
      "DeleteHalOffset GetNumberValOffsets GetValOffsetIndex GetValOffset "
      "GetNumberTemplates GetHeaderTemplate FindStationTemplate FindTemplate "
      "NumberShapesinTemplate GetShapeinTemplate GetSITStatus GetSITTrans "
      "GetNumberSitsXsection GetSitXsection GetSitIndexXdesign FindSit FindSitType "
      "NumberXsections OpenXsections FindXsection GetXsection SaveXsection CloseXsections "
      "SetRoadsSettings GetRoadsSettings GetRoadDtmSettings "
      "NumberMaterials GetMaterial SaveMaterial DeleteMaterial "
      "InitXsection SetCurrXsection FreeXsection GetSurfaceArray GetShapesArray "
      "GetXDesignWendrelArray GetTemplate "
      "AddXsectionPoint GetXDesign GetXDesignPoint GetXStakeLine LocatePointWendrelHal "
      "InitializeVolumes GetVolume GetVolumeData GetSurfAreaData NumberSupers SaveSuper "
      "GetSuper GetSuperReportPolys "
      "StationToLengthHal LengthToStationHal SuperDisplayDiagnostic LocateStationRoadway "
      "OpenMassHaul CloseMassHaul GenerateMassOrdLines PlotOrdinates "
      "GetNumberPhaseNames GetPhaseName GetNumberSkips GetSkip");
  std::vector<std::string> expected;
  for (std::string name; list >> name;)
    expected.push_back("rds" + name);
  EXPECT_EQ(names, expected);
  ASSERT_EQ(names.size(), 103u);
  EXPECT_EQ(built.size(), 54u); // the rows of roads and of alignments
  for (const char *name : {"rdsLocatePointWendrelHal", "rdsLocateStationRoadway", "rdsGetSkip",
                           "rdsGetRoadDtmSettings", "rdsLengthToStationHal"})
    EXPECT_TRUE(built.count(name)) << name;
  for (const char *name : {"rdsGetDesignData", "rdsGetShape", "rdsGetTemplate", "rdsFindSit"})
    EXPECT_FALSE(built.count(name)) << name;
}

TEST_F(Roads, ConstantsAndRegistration) {
  const struct {
    const char *name;
    int value;
  } constants[] = {{"FIND_LT", 0},       {"FIND_LE", 1},       {"FIND_EQ", 2},
                   {"FIND_NR", 3},       {"FIND_GE", 4},       {"FIND_GT", 5},
                   {"SURFACE_ARRAY", 0}, {"SHAPE_ARRAY", 1},   {"CONNECT_ARRAY", 2},
                   {"AREA_ARRAY", 3},    {"SUBGRADE_ARRAY", 4}};
  for (const auto &c : constants)
    EXPECT_EQ(Int(c.name), c.value) << c.name;
  // A slot not built yet is no builtin: the name is an unset global.
  EXPECT_EQ(Value("rdsGetDesignData").tag, kDnlNil);
  EXPECT_EQ(Int("rdsGetNumberRoad()"), 0);
}

// Every built row: a wrong count and each wrong kind stop the macro; a failing call gives
// its code and writes no register (unless the row writes always); a successful one writes
// exactly its registers.
TEST_F(Roads, EveryRowChecksItsArgumentsAndWritesOnlyItsRegisters) {
  const int32_t line = editrecs::Pline({{0, 0}, {100, 0}});
  int index = -1;
  int32_t error = 0;
  ASSERT_EQ(road_SaveHal("CL", line, 0, &index, &error), 1);
  ASSERT_EQ(road_SaveStationEquation(0, 50, 80, 1, &index, &error), 1);
  ASSERT_EQ(road_InsertHalOffset(0, 10, 1, 2.5, &index, &error), 1);
  ASSERT_EQ(road_SaveVal("PR", editrecs::Pline({{0, 0}, {100, 1}}), &index, &error), 1);
  ASSERT_EQ(road_InsertValOffset(0, 0, 20, 1, 1.5, &index, &error), 1);
  ASSERT_EQ(road_SaveRoad("Main", "", 0, &index, &error), 1);
  ASSERT_EQ(road_SaveRoadway(0, "Left", 0, 0, &index, &error), 1);
  ASSERT_EQ(road_SaveSkip(0, 10, 20, 1, 1, "gap", &index, &error), 1);
  ASSERT_EQ(road_SaveMaterial("Rock", 1.5, 1, 0, 4, &index, &error), 1);
  ASSERT_EQ(haul_SavePhase("Stage", 1, 3, 2, &index, &error), 1);
  RoadSurface ground;
  std::strcpy(ground.layer, "ground");
  ASSERT_EQ(road_SaveSurface(-1, 0, ground, &index, &error), 1);
  ASSERT_EQ(road_SaveSurface(0, 0, ground, &index, &error), 1);

  const std::string rec = std::to_string(line);
  const struct {
    std::string name;
    std::string kinds; // I, N, T per argument; lower case: optional
    std::string ok;    // a call that succeeds ("" none), its value and the registers it writes
    int okValue;
    std::string okWrites;
    std::string bad; // a call that fails ("" none), its value and what it writes
    int badValue;
    std::string badWrites;
  } rows[] = {
      {"rdsGetNumberRoad", "", "()", 1, "", "", 0, ""},
      {"rdsGetCurrentRoad", "", "()", 0, "", "", 0, ""},
      {"rdsSetCurrentRoad", "T", "(\"Main\")", 0, "", "(\"Side\")", -1, ""},
      {"rdsFindRoad", "T", "(\"Main\")", 1, "I1", "(\"Side\")", 0, ""},
      {"rdsGetRoad", "I", "(0)", 0, "I1 I2 I3 I4 I5 I6 I7 I8 S1 S2", "(1)", 1, ""},
      {"rdsSaveRoad", "TTI", "(\"Main\", \"main road\", 0)", 0, "I1", "", 0, ""},
      {"rdsDeleteRoad", "I", "", 0, "", "(4)", 1, ""},
      {"rdsGetNumberRoadway", "I", "(0)", 1, "", "(4)", 0, ""},
      {"rdsGetCurrentRoadway", "", "()", 0, "", "", 0, ""},
      {"rdsGetRoadway", "II", "(0, 0)", 0, "I1 I2 I3 I4 I5 I6 S1", "(0, 1)", 1, ""},
      {"rdsSaveRoadway", "IIIIT", "(0, 0, 0, 0, \"Left\")", 0, "I1", "(4, 0, 0, 0, \"L\")", 1,
       ""},
      {"rdsDeleteRoadway", "II", "", 0, "", "(0, 3)", 1, ""},
      {"rdsLocateStationRoadway", "NIII", "(5, 0, 0, 1)", 0, "I1 D1", "(5, 4, 0, 1)", 0,
       "I1 D1"},
      {"rdsGetNumberSurfaces", "i", "(0)", 1, "", "", 0, ""},
      {"rdsGetSurface", "Ii", "(0, 0)", 0, "I1 I2 I3 I4 I5 I6 I7 S1", "(1, 0)", 1, ""},
      {"rdsSaveSurface", "IIIIIITi", "(0, 1, 0, 0, 0, 0, \"rock\")", 0, "",
       "(0, 1, 0, 0, 0, 0, \"GROUND\", 0)", 1, ""},
      {"rdsDeleteSurface", "Ii", "", 0, "", "(5, 0)", 1, ""},
      {"rdsGetNumberSkips", "I", "(0)", 1, "", "(4)", 0, ""},
      {"rdsGetSkip", "II", "(0, 0)", 0, "I1 D1 I2 D2 S1", "(0, 1)", 1, ""},
      {"rdsGetPhaseName", "I", "(0)", 0, "I1 I2 I3 S1", "(1)", 1, ""},
      {"rdsNumberMaterials", "", "()", 1, "", "", 0, ""},
      {"rdsGetMaterial", "I", "(0)", 0, "I1 D1 I2 I3 S1", "(-1)", 1, ""},
      {"rdsSaveMaterial", "TNIII", "(\"Rock\", 1.5, 1, 0, 4)", 0, "I1", "", 0, ""},
      {"rdsDeleteMaterial", "I", "", 0, "", "(1)", 1, ""},
      {"rdsSetRoadsSettings", "IIIIIIIIIIIII", "(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1)", 0,
       "", "", 0, ""},
      {"rdsGetRoadsSettings", "", "()", 0,
       "I1 I2 I3 I4 I5 I6 I7 I8 I9 I10 I11 I12 I13", "", 0, ""},
      {"rdsGetRoadDtmSettings", "", "()", 0,
       "I1 D1 I2 D2 I3 D3 I4 D4 I5 D5 I6 D6 I7 I8 I9 I10 I11 I12 I13 I14 I15 I16 I17 I18 S1 S2 "
       "S3",
       "", 0, ""},
      {"rdsGetNumberHals", "", "()", 1, "", "", 0, ""},
      {"rdsGetCurrentHal", "", "()", 0, "", "", 0, ""},
      {"rdsGetHal", "I", "(0)", 0, "I1 D1 I2 I3 S1", "(1)", 1, ""},
      {"rdsGetScratchHal", "I", "(" + rec + ")", 0, "I1 I2", "(99999)", 1, ""},
      {"rdsSaveHal", "TIN", "(\"CL\", " + rec + ", 0)", 0, "", "(\"\", " + rec + ", 0)", -1, ""},
      {"rdsDeleteHal", "I", "", 0, "", "(3)", 1, ""},
      {"rdsGetNumberVals", "", "()", 1, "", "", 0, ""},
      {"rdsGetCurrentVal", "", "()", 0, "", "", 0, ""},
      {"rdsGetVal", "I", "(0)", 0, "I1 I2 S1", "(1)", -1, ""},
      {"rdsGetNumberEquations", "I", "(0)", 1, "", "(1)", 0, ""},
      {"rdsGetStationEquation", "II", "(0, 0)", 0, "I1 D1 D2", "(0, 1)", -1, ""},
      {"rdsFindStationEquation", "IN", "(0, 50)", 0, "I1", "(0, 50.001)", -1, ""},
      {"rdsAppendStationEquation", "INNI", "", 0, "", "(1, 60, 90, 1)", -1, ""},
      {"rdsDeleteStationEquation", "II", "", 0, "", "(0, 1)", -1, ""},
      {"rdsGetNumberHalOffsets", "I", "(0)", 1, "", "(1)", 0, ""},
      {"rdsGetHalOffsetIndex", "NII", "(10, 0, 1)", 0, "I1", "(11, 0, 1)", -1, ""},
      {"rdsGetHalOffset", "II", "(0, 0)", 0, "I1 D1 D2", "(0, 1)", -1, "I1 D1 D2"},
      {"rdsFindHalOffset", "INI", "(0, 10, 1)", 0, "I1", "(0, 11, 1)", -1, ""},
      {"rdsAppendHalOffset", "ININ", "(0, 10, 1, 2.5)", 0, "I1", "(1, 10, 1, 2)", -1, ""},
      {"rdsDeleteHalOffset", "II", "", 0, "", "(0, 1)", -1, ""},
      {"rdsGetNumberValOffsets", "I", "(0)", 1, "", "(1)", 0, ""},
      {"rdsGetValOffsetIndex", "NIII", "(20, 0, 0, 1)", 0, "I1", "(30, 0, 0, 1)", -1, "I1"},
      {"rdsGetValOffset", "II", "(0, 0)", 0, "I1 D1 D2", "(1, 0)", -1, "I1 D1 D2"},
      {"rdsLocatePointWendrelHal", "NNI", "(5, 1, 0)", 0, "I1 D1 D2", "(5, 1, 1)", -1, ""},
      {"rdsStationToLengthHal", "INI", "(0, 90, 2)", 0, "D1", "(0, 90, 3)", -1, ""},
      {"rdsLengthToStationHal", "IN", "(0, 60)", 0, "I1 D1", "", 0, ""},
  };
  std::set<std::string> covered;
  for (const auto &row : rows) {
    const std::string &name = row.name, &kinds = row.kinds;
    covered.insert(name);
    size_t required = 0;
    for (char k : kinds)
      required += std::isupper(static_cast<unsigned char>(k)) ? 1 : 0;
    // Counts: one too many always, one too few when an argument is required.
    std::string args;
    for (size_t k = 0; k < kinds.size(); ++k)
      args += std::string(k ? ", " : "") + (std::toupper(kinds[k]) == 'T' ? "\"a\"" : "1");
    const std::string many = name + "(" + args + (args.empty() ? "" : ", ") + "1)";
    EXPECT_NE(Fails(many).find("Too many arguments"), std::string::npos) << many;
    if (required > 0) {
      std::string few;
      for (size_t k = 0; k + 1 < required; ++k)
        few += std::string(k ? ", " : "") + (kinds[k] == 'T' ? "\"a\"" : "1");
      EXPECT_NE(Fails(name + "(" + few + ")").find("Too few arguments"), std::string::npos)
          << name;
    }
    // Kinds: each argument in turn of a kind it does not take (I: a double, N and T: the
    // other kind), the rest valid.
    for (size_t bad = 0; bad < kinds.size(); ++bad) {
      std::string call = name + "(";
      for (size_t k = 0; k < kinds.size(); ++k) {
        const char kind = static_cast<char>(std::toupper(kinds[k]));
        const char *valid = kind == 'T' ? "\"a\"" : "1";
        const char *wrong = kind == 'I' ? "1.5" : kind == 'N' ? "\"a\"" : "1";
        call += std::string(k ? ", " : "") + (k == bad ? wrong : valid);
      }
      call += ")";
      const size_t position = kinds.size() - 1 - bad;
      EXPECT_EQ(Fails(call), AtLine("Bad argument type: Line:%d " + std::to_string(position)))
          << call;
    }
    if (!row.ok.empty()) {
      const auto [value, writes] = Call(name + row.ok);
      EXPECT_EQ(value, row.okValue) << name << row.ok;
      EXPECT_EQ(writes, row.okWrites) << name << row.ok;
    }
    if (!row.bad.empty()) {
      const auto [value, writes] = Call(name + row.bad);
      EXPECT_EQ(value, row.badValue) << name << row.bad;
      EXPECT_EQ(writes, row.badWrites) << name << row.bad;
    }
  }
  // The rows left out above take arguments the table cannot phrase.
  std::set<std::string> built;
  for (const DnlBuiltinRow &row : dnl_RoadBuiltins())
    if (row.entry && !covered.count(row.name))
      built.insert(row.name);
  EXPECT_EQ(built, (std::set<std::string>{"rdsGetNumberPhaseNames"}));
}

TEST_F(Roads, RoadsAndRoadways) {
  const int hal = AddHal("CL", 100);
  // No description: S2 empty; a long name keeps 16 characters.
  EXPECT_EQ(Int("rdsSaveRoad(\"Main street of the town\", \"\", " + N(hal) + ")"), 0);
  EXPECT_EQ(R().i[1], 0);
  dnl_SetRegisterString(2, "old");
  EXPECT_EQ(Int("rdsGetRoad(0)"), 0);
  EXPECT_STREQ(R().s[1], "Main street of t");
  EXPECT_STREQ(R().s[2], "");
  EXPECT_EQ(R().i[1], hal);
  EXPECT_EQ(Int("rdsFindRoad(\"Main street of the\")"), 1); // cut the same way
  EXPECT_EQ(Int("rdsSaveRoad(\"Side\", \"the side road\", -1)"), 0);
  EXPECT_EQ(R().i[1], 1);
  EXPECT_EQ(Int("rdsGetCurrentRoad()"), 1);
  Int("rdsGetRoad(1)");
  EXPECT_STREQ(R().s[2], "the side road");
  EXPECT_EQ(Int("rdsSetCurrentRoad(\"Main street of t\")"), 0);
  EXPECT_EQ(Int("rdsGetCurrentRoad()"), 0);

  // New roadways: added by name with the default design table, I1 the index.
  EXPECT_EQ(Int("rdsSaveRoadway(0, -1, " + N(hal) + ", -1, \"Left\")"), 0);
  EXPECT_EQ(R().i[1], 0);
  EXPECT_EQ(Int("rdsSaveRoadway(0, 7, " + N(hal) + ", -1, \"Right\")"), 0);
  EXPECT_EQ(R().i[1], 1);
  EXPECT_STREQ(D().roads[0].roadways[1].designTable, "aashto.lut");
  EXPECT_EQ(Int("rdsGetNumberRoadway(0)"), 2);
  EXPECT_EQ(Int("rdsGetCurrentRoadway()"), 1);
  // Out of range by index, an existing name: that roadway is replaced.
  EXPECT_EQ(Int("rdsSaveRoadway(0, 9, -1, 4, \"Left\")"), 0);
  EXPECT_EQ(R().i[1], 0);
  EXPECT_EQ(D().roads[0].roadways[0].val, 4);
  // A valid index edits in place, even onto another roadway's name.
  EXPECT_EQ(Int("rdsSaveRoadway(0, 1, 2, 3, \"Left\")"), 0);
  EXPECT_EQ(R().i[1], 1);
  EXPECT_EQ(Int("rdsGetNumberRoadway(0)"), 2);
  EXPECT_EQ(Int("rdsGetRoadway(0, 1)"), 0);
  EXPECT_STREQ(R().s[1], "Left");
  EXPECT_EQ(R().i[1], 2);
  EXPECT_EQ(R().i[2], 3);
  EXPECT_EQ(R().i[6], 0);
  EXPECT_EQ(Int("rdsSaveRoadway(5, 0, 0, 0, \"X\")"), 1); // no such road

  // A station of the road's HAL on a roadway's own HAL, the perpendicular across.
  const int32_t offsetLine = editrecs::Pline({{10, 5}, {110, 5}});
  int other = -1;
  int32_t error = 0;
  ASSERT_EQ(road_SaveHal("Offset", offsetLine, 1000, &other, &error), 1);
  Int("rdsSaveRoadway(0, 0, " + N(other) + ", -1, \"Left\")");
  EXPECT_EQ(Int("rdsLocateStationRoadway(40, 0, 0, 1)"), 0);
  EXPECT_NEAR(R().d[1], 1030, 1e-9);
  EXPECT_EQ(R().i[1], 1);
  // A roadway whose HAL does not exist: the input stands.
  Int("rdsLocateStationRoadway(40, 0, 1, 3)");
  EXPECT_EQ(R().d[1], 40);
  EXPECT_EQ(R().i[1], 3);

  EXPECT_EQ(Int("rdsDeleteRoadway(0, 0)"), 0);
  EXPECT_EQ(Int("rdsGetNumberRoadway(0)"), 1);
  EXPECT_EQ(Int("rdsDeleteRoad(0)"), 0);
  EXPECT_EQ(Int("rdsGetNumberRoad()"), 1);
  // A description keeps 80 characters.
  EXPECT_EQ(Int("rdsSaveRoad(\"Long\", \"" + std::string(100, 'd') + "\", -1)"), 0);
  EXPECT_EQ(Int("rdsGetRoad(" + N(R().i[1]) + ")"), 0);
  EXPECT_EQ(std::string(R().s[2]), std::string(80, 'd'));
}

TEST_F(Roads, SurfacesAndSkips) {
  int index = -1;
  int32_t error = 0;
  ASSERT_EQ(road_SaveMaterial("Rock", 1, 0, 0, 1, &index, &error), 1);
  ASSERT_EQ(road_SaveRoad("Main", "", -1, &index, &error), 1);
  // Without a road: the project's own list.
  EXPECT_EQ(Int("rdsSaveSurface(0, 2, 1, 0, 1, 0, \"Existing\")"), 0);
  ASSERT_EQ(D().projectSurfaces.size(), 1u);
  EXPECT_STREQ(D().projectSurfaces[0].layer, "existing");
  EXPECT_EQ(D().projectSurfaces[0].sourceFlags, 1u | 4u | 16u); // bit 1 never from the kind
  EXPECT_EQ(D().projectSurfaces[0].sourceValue, 0);
  // The same name in another case: refused, nothing changed.
  EXPECT_EQ(Int("rdsSaveSurface(0, 0, 0, 0, 0, 0, \"EXISTING\")"), 1);
  EXPECT_EQ(D().projectSurfaces.size(), 1u);
  // The road's list: a material out of range becomes -1, the position is clamped.
  EXPECT_EQ(Int("rdsSaveSurface(5, 0, 0, 1, 0, 1, \"Top\", 0)"), 0);
  EXPECT_EQ(Int("rdsSaveSurface(-3, 1, 0, 0, 0, -4, \"Base\", 0)"), 0);
  ASSERT_EQ(D().roads[0].surfaces.size(), 2u);
  EXPECT_STREQ(D().roads[0].surfaces[0].layer, "base");
  EXPECT_EQ(D().roads[0].surfaces[1].sourceValue, -1);
  EXPECT_EQ(D().roads[0].surfaces[0].sourceValue, -1);
  EXPECT_EQ(Int("rdsGetNumberSurfaces()"), 2); // the current road
  EXPECT_EQ(Int("rdsGetNumberSurfaces(-1)"), 1);
  // One argument: the current road's list.
  D().roads[0].surfaces[1].colour = 6;
  D().roads[0].surfaces[1].linetype = 2;
  std::strcpy(D().roads[0].surfaces[1].layer, "TOP"); // as the host exports store it
  EXPECT_EQ(Int("rdsGetSurface(1)"), 0);
  EXPECT_EQ(R().i[1], 0);
  EXPECT_EQ(R().i[3], 1);
  EXPECT_EQ(R().i[5], -1);
  EXPECT_EQ(R().i[6], 6);
  EXPECT_EQ(R().i[7], 2);
  EXPECT_STREQ(R().s[1], "top");
  EXPECT_EQ(Int("rdsGetSurface(0, -1)"), 0);
  EXPECT_EQ(R().i[1], 1);
  EXPECT_EQ(R().i[2], 1);
  EXPECT_EQ(R().i[4], 1);
  EXPECT_STREQ(R().s[1], "existing");
  // Delete without a road: the project's list, not the current road's.
  EXPECT_EQ(Int("rdsDeleteSurface(0)"), 0);
  EXPECT_TRUE(D().projectSurfaces.empty());
  EXPECT_EQ(D().roads[0].surfaces.size(), 2u);
  EXPECT_EQ(Int("rdsDeleteSurface(0, 0)"), 0);
  EXPECT_EQ(D().roads[0].surfaces.size(), 1u);

  ASSERT_EQ(road_SaveSkip(0, 12.5, 40, 1, 2, "bridge", &index, &error), 1);
  EXPECT_EQ(Int("rdsGetNumberSkips(0)"), 1);
  EXPECT_EQ(Int("rdsGetSkip(0, 0)"), 0);
  EXPECT_EQ(R().i[1], 1);
  EXPECT_EQ(R().i[2], 2);
  EXPECT_EQ(R().d[1], 12.5);
  EXPECT_EQ(R().d[2], 40);
  EXPECT_STREQ(R().s[1], "bridge");
}

TEST_F(Roads, SettingsPhasesAndMaterials) {
  // Bits 0..12 from the arguments (positive sets, 0 and -1 clear); bit 16 stays.
  D().settings.flags = 1u << 16 | 0x1FFFu;
  EXPECT_EQ(Int("rdsSetRoadsSettings(0, -1, 1, 7, 0, 0, 0, 0, 0, 0, 0, 0, 2)"), 0);
  EXPECT_EQ(D().settings.flags, 1u << 16 | 1u << 2 | 1u << 3 | 1u << 12);
  EXPECT_EQ(Int("rdsGetRoadsSettings()"), 0);
  for (int k = 1; k <= 13; ++k)
    EXPECT_EQ(R().i[k], k == 3 || k == 4 || k == 13 ? 1 : 0) << k;

  RoadDtmSettings &t = D().dtm;
  t.value1 = 1.5;
  t.value2 = -2;
  for (int k = 0; k < 4; ++k)
    t.floats[k] = 0.25f * static_cast<float>(k + 1);
  for (int k = 0; k < 6; ++k)
    t.ints[k] = 10 + k;
  t.flags = 0xB6D5; // 1011 0110 1101 0101
  std::strcpy(t.texts[0], "first");
  t.texts[1][0] = '\0';
  std::strcpy(t.texts[2], "third");
  EXPECT_EQ(Int("rdsGetRoadDtmSettings()"), 0);
  EXPECT_EQ(R().d[1], 1.5);
  EXPECT_EQ(R().d[2], -2);
  EXPECT_EQ(R().d[3], 0.25);
  EXPECT_EQ(R().d[6], 1);
  EXPECT_EQ(R().i[1], 10);
  EXPECT_EQ(R().i[6], 15);
  // bits 0-1: 1, 2-3: 1, 4: 1, 5: 0, 6: 1, 7: 1, 8: 0, 9: 1, 10: 1, 11-12: 2, 13-14: 1, 15: 1
  const int fields[] = {1, 1, 1, 0, 1, 1, 0, 1, 1, 2, 1, 1};
  for (int k = 0; k < 12; ++k)
    EXPECT_EQ(R().i[7 + k], fields[k]) << "I" << 7 + k;
  EXPECT_STREQ(R().s[1], "first");
  EXPECT_STREQ(R().s[2], "");
  EXPECT_STREQ(R().s[3], "third");

  int index = -1;
  int32_t error = 0;
  ASSERT_EQ(haul_SavePhase("Stage one", 1, 5, -3, &index, &error), 1);
  ASSERT_EQ(haul_SavePhase("Stage two", 0, 1, 1, &index, &error), 1);
  EXPECT_EQ(Int("rdsGetNumberPhaseNames(7, 8)"), 2); // arguments dropped unread
  EXPECT_EQ(Int("rdsGetNumberPhaseNames()"), 2);
  EXPECT_EQ(Int("rdsGetPhaseName(0)"), 0);
  EXPECT_STREQ(R().s[1], "Stage one");
  EXPECT_EQ(R().i[1], 1);
  EXPECT_EQ(R().i[2], 5);
  EXPECT_EQ(R().i[3], -3);

  EXPECT_EQ(Int("rdsSaveMaterial(\"Topsoil\", 1.25, 1, 0, 3)"), 0);
  EXPECT_EQ(R().i[1], 0);
  EXPECT_EQ(Int("rdsSaveMaterial(\"Rock\", 2, 0, 5, 9)"), 0);
  EXPECT_EQ(R().i[1], 1);
  EXPECT_EQ(Int("rdsNumberMaterials()"), 2);
  EXPECT_EQ(Int("rdsGetMaterial(1)"), 0);
  EXPECT_STREQ(R().s[1], "Rock");
  EXPECT_EQ(R().d[1], 2);
  EXPECT_EQ(R().i[1], 0);
  EXPECT_EQ(R().i[2], 1);
  EXPECT_EQ(R().i[3], 9);
  EXPECT_EQ(Int("rdsGetMaterial(0)"), 0);
  EXPECT_STREQ(R().s[1], "Topsoil");
  EXPECT_EQ(R().d[1], 1.25);
  EXPECT_EQ(R().i[1], 1);
  EXPECT_EQ(Int("rdsDeleteMaterial(0)"), 0);
  EXPECT_EQ(Int("rdsNumberMaterials()"), 1);
}

TEST_F(Roads, HalsAndScratchHals) {
  const int32_t line = editrecs::Pline({{0, 0}, {100, 0}});
  const int32_t other = editrecs::Pline({{0, 0}, {0, 100}});
  EXPECT_EQ(Int("rdsSaveHal(\"\", " + N(line) + ", 0)"), -1);
  EXPECT_EQ(Int("rdsGetNumberHals()"), 0);
  EXPECT_EQ(Int("rdsSaveHal(\"CL\", " + N(line) + ", 10)"), 0);
  EXPECT_EQ(Int("rdsSaveHal(\"Ramp\", " + N(line) + ", 10)"), 1);
  EXPECT_EQ(Int("rdsGetCurrentHal()"), 1);
  // The same name: record and start replaced, its index returned.
  EXPECT_EQ(Int("rdsSaveHal(\"CL\", " + N(other) + ", 25)"), 0);
  EXPECT_EQ(Int("rdsGetNumberHals()"), 2);
  EXPECT_EQ(Int("rdsGetHal(0)"), 0);
  EXPECT_STREQ(R().s[1], "CL");
  EXPECT_EQ(R().i[1], other);
  EXPECT_EQ(R().i[2], 0);
  EXPECT_EQ(R().i[3], 0);
  EXPECT_EQ(R().d[1], 25);
  // A set without the begin-station part: start 0.
  editrecs::Point(2, 10, 0);
  const int32_t bare = editrecs::Set({1, 2});
  ASSERT_EQ(static_cast<SetBody *>(rec_GetBody(bare))->BeginStation(), nullptr);
  D().hals[1].recordIndex = bare;
  R().d[1] = 7;
  EXPECT_EQ(Int("rdsGetHal(1)"), 0);
  EXPECT_EQ(R().d[1], 0);

  // Two HALs on one record: the lower index and the count.
  EXPECT_EQ(Int("rdsSaveHal(\"Ramp\", " + N(other) + ", 0)"), 1);
  EXPECT_EQ(Int("rdsGetScratchHal(" + N(other) + ")"), 0);
  EXPECT_EQ(R().i[1], 0);
  EXPECT_EQ(R().i[2], 2);
  // An unused pline: a scratch HAL made, count 0.
  EXPECT_EQ(Int("rdsGetScratchHal(" + N(line) + ")"), 0);
  EXPECT_EQ(R().i[1], 2);
  EXPECT_EQ(R().i[2], 0);
  EXPECT_STREQ(D().hals[2].name, "__V5_2");
  // A point record: refused, nothing made.
  const int32_t point = editrecs::Point(7, 1, 1);
  EXPECT_EQ(Call("rdsGetScratchHal(" + N(point) + ")"), std::make_pair(1, std::string()));
  EXPECT_EQ(Int("rdsGetNumberHals()"), 3);

  EXPECT_EQ(Int("rdsDeleteHal(2)"), 0);
  EXPECT_EQ(Int("rdsGetNumberHals()"), 2);
}

TEST_F(Roads, EquationsOffsetsAndStations) {
  corvex::testing::FakeHost::Get().Install();
  corvex::testing::FakeHost::Get().Reset();
  const int hal = AddHal("CL", 1000, 100);
  const std::string h = N(hal);
  // Lengths 100-300 are stations 100-300, then 350-500 (lengths 300-450), then 1000 on.
  EXPECT_EQ(Int("rdsAppendStationEquation(" + h + ", 300, 350, 1)"), 0);
  EXPECT_EQ(R().i[1], 0);
  EXPECT_EQ(Int("rdsAppendStationEquation(" + h + ", 500, 1000, 1)"), 0);
  EXPECT_EQ(R().i[1], 1);
  // Back and ahead around the start station 100: warning 1118, nothing added.
  EXPECT_EQ(Int("rdsAppendStationEquation(" + h + ", 50, 150, 1)"), -1);
  EXPECT_EQ(Int("rdsGetNumberEquations(" + h + ")"), 2);
  ASSERT_EQ(corvex::testing::FakeHost::Get().intMessages.size(), 1u);
  EXPECT_EQ(corvex::testing::FakeHost::Get().intMessages[0].first, 1118);
  EXPECT_EQ(Int("rdsGetStationEquation(" + h + ", 1)"), 0);
  EXPECT_EQ(R().d[1], 500);
  EXPECT_EQ(R().d[2], 1000);
  EXPECT_EQ(R().i[1], 1);
  // The back station matches exactly or not at all.
  EXPECT_EQ(Int("rdsFindStationEquation(" + h + ", 500)"), 0);
  EXPECT_EQ(R().i[1], 1);
  EXPECT_EQ(Int("rdsFindStationEquation(" + h + ", 500.00001)"), -1);

  const struct {
    double station;
    int zone;
    double length;
  } stations[] = {{200, 1, 200}, {400, 2, 350}, {1100, 3, 550}, {300, 1, 300}};
  for (const auto &c : stations) {
    EXPECT_EQ(Int("rdsStationToLengthHal(" + h + ", " + std::to_string(c.station) + ", " +
                  N(c.zone) + ")"),
              0);
    EXPECT_NEAR(R().d[1], c.length, 1e-9) << c.station;
  }
  EXPECT_EQ(Int("rdsStationToLengthHal(" + h + ", 100, 4)"), -1);
  EXPECT_EQ(Int("rdsLengthToStationHal(" + h + ", 550)"), 0);
  EXPECT_NEAR(R().d[1], 1100, 1e-9);
  EXPECT_EQ(R().i[1], 3);
  // A HAL out of range: unchanged, zone 1.
  EXPECT_EQ(Int("rdsStationToLengthHal(9, 123.5, 4)"), 0);
  EXPECT_EQ(R().d[1], 123.5);
  EXPECT_EQ(Int("rdsLengthToStationHal(9, 77.25)"), 0);
  EXPECT_EQ(R().d[1], 77.25);
  EXPECT_EQ(R().i[1], 1);

  // Offset points in station order; searches compare lengths along the HAL.
  EXPECT_EQ(Int("rdsAppendHalOffset(" + h + ", 400, 2, 3)"), 0);
  EXPECT_EQ(Int("rdsAppendHalOffset(" + h + ", 150, 1, 2)"), 0);
  EXPECT_EQ(R().i[1], 0);
  EXPECT_EQ(Int("rdsAppendHalOffset(" + h + ", 1050, 3, -1)"), 0);
  EXPECT_EQ(R().i[1], 2);
  EXPECT_EQ(Int("rdsGetNumberHalOffsets(" + h + ")"), 3);
  EXPECT_EQ(Int("rdsGetHalOffsetIndex(400, " + h + ", 2)"), 0);
  EXPECT_EQ(R().i[1], 1);
  EXPECT_EQ(Int("rdsFindHalOffset(" + h + ", 1050, 3)"), 0);
  EXPECT_EQ(R().i[1], 2);
  EXPECT_EQ(Int("rdsGetHalOffset(" + h + ", 1)"), 0);
  EXPECT_EQ(R().d[1], 400);
  EXPECT_EQ(R().i[1], 2);
  EXPECT_EQ(R().d[2], 3);
  // None there: zeros written.
  EXPECT_EQ(Int("rdsGetHalOffset(" + h + ", 3)"), -1);
  EXPECT_EQ(R().d[1], 0);
  EXPECT_EQ(R().i[1], 0);
  EXPECT_EQ(R().d[2], 0);
  EXPECT_EQ(Int("rdsDeleteHalOffset(" + h + ", 2)"), 0);
  EXPECT_EQ(Int("rdsGetNumberHalOffsets(" + h + ")"), 2);
  EXPECT_EQ(Int("rdsDeleteStationEquation(" + h + ", 1)"), 0);
  EXPECT_EQ(Int("rdsGetNumberEquations(" + h + ")"), 1);

  // A VAL's points, stations read on the HAL: between two, -1 and the later one's index.
  int val = -1;
  int32_t error = 0;
  ASSERT_EQ(road_SaveVal("PR", editrecs::Pline({{0, 0}, {100, 2}}), &val, &error), 1);
  int at = -1;
  ASSERT_EQ(road_InsertValOffset(val, hal, 120, 1, 1, &at, &error), 1);
  ASSERT_EQ(road_InsertValOffset(val, hal, 250, 1, 2, &at, &error), 1);
  EXPECT_EQ(Int("rdsGetNumberVals()"), 1);
  EXPECT_EQ(Int("rdsGetVal(" + N(val) + ")"), 0);
  EXPECT_STREQ(R().s[1], "PR");
  EXPECT_EQ(R().i[2], 2);
  EXPECT_EQ(Int("rdsGetNumberValOffsets(" + N(val) + ")"), 2);
  EXPECT_EQ(Int("rdsGetValOffsetIndex(200, " + N(val) + ", " + h + ", 1)"), -1);
  EXPECT_EQ(R().i[1], 1);
  EXPECT_EQ(Int("rdsGetValOffsetIndex(260, " + N(val) + ", " + h + ", 1)"), -1);
  EXPECT_EQ(R().i[1], 2);
  EXPECT_EQ(Int("rdsGetValOffsetIndex(250, " + N(val) + ", " + h + ", 1)"), 0);
  EXPECT_EQ(R().i[1], 1);
  EXPECT_EQ(Int("rdsGetValOffset(" + N(val) + ", 0)"), 0);
  EXPECT_EQ(R().d[1], 120);
  EXPECT_EQ(R().d[2], 1);
}

TEST_F(Roads, LocatedPointsFollowTheAlignmentRecord) {
  const int32_t line = editrecs::Pline({{0, 0}, {100, 0}});
  int hal = -1;
  int32_t error = 0;
  ASSERT_EQ(road_SaveHal("CL", line, 0, &hal, &error), 1);
  int at = -1;
  ASSERT_EQ(road_InsertHalOffset(hal, 0, 1, 1, &at, &error), 1);
  // (30, -4): station 30, 4 to the right, less the HAL offset 1.
  EXPECT_EQ(Int("rdsLocatePointWendrelHal(30, -4, " + N(hal) + ")"), 0);
  EXPECT_NEAR(R().d[1], 30, 1e-9);
  EXPECT_EQ(R().i[1], 1);
  EXPECT_NEAR(R().d[2], 3, 1e-9);
  EXPECT_FALSE(road_HasHalWendrel(hal));
  // The record turned to run along +y: the next call sees it.
  ASSERT_EQ(dntype_PlineMoveCp(line, 2, 0, 100, &error), 0);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(Int("rdsLocatePointWendrelHal(4, 30, " + N(hal) + ")"), 0);
  EXPECT_NEAR(R().d[1], 30, 1e-9);
  EXPECT_NEAR(R().d[2], 3, 1e-9);
  EXPECT_EQ(Int("rdsLocatePointWendrelHal(4, 30, 7)"), -1);
}

TEST_F(Roads, AcceptanceMacroSavesAndReadsARoad) {
  DnlTestHost testHost;
  const std::filesystem::path data = std::filesystem::path(__FILE__).parent_path() / "data";
  ASSERT_EQ(testHost.Compile((data / "roads.dnl").string()), 1) << S(0) << S(1);
  DnlTestHost::Prime();
  const DnlTestHost::Run run = testHost.Execute("roads");
  EXPECT_EQ(DnlTestHost::Transcript(run),
            corvex::testing::ReadFile((data / "roads.expected").string()));
}

} // namespace
