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

} // namespace
