// The road table: its rows and constants, the argument checks and register writes of every
// built row, roads, roadways, surfaces, settings, phases and materials, and the alignments.
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/records/layer.h"
#include "core/records/plines.h"
#include "corvex.h"
#include "edit/tests/edit_project.h"
#include "macro/builtins/dnl_handles.h"
#include "macro/builtins/dnl_roads.h"
#include "macro/builtins/dnl_table.h"
#include "macro/builtins/dnl_wendrels.h"
#include "macro/builtins/tests/dnl_db_fixture.h"
#include "roads/alignments.h"
#include "roads/haul.h"
#include "roads/road_tables.h"
#include "roads/road_templates.h"
#include "roads/super.h"
#include "roads/tests/xs_design_fixture.h"
#include "roads/xsection.h"
#include "testing/dnl_test_host.h"
#include "testing/fake_host.h"

namespace {

using corvex::testing::DnlTestHost;

// The registers as text, one entry per register, for finding which ones a call wrote.
std::vector<std::string> Snapshot() {
  // Lists the I, D and P registers of each number together and puts the S registers last, 66
  // entries in all, so two snapshots can be compared position by position. The expected write
  // lists of the row tables follow the same order: "I1 D1 P1 I2", with the strings at the end.
  const DnlHostRegisters &x = dnl_Registers();
  std::vector<std::string> out;
  for (int k = 0; k < 20; ++k) {
    out.push_back("I" + std::to_string(k) + "=" + std::to_string(x.i[k]));
    // std::to_string prints a double with six decimals, so a write that changes a D or P register
    // by less than that leaves the text as it was and does not count as a write.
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
  // The loop indexes the earlier list by the size of the new one, so that list must come from
  // Snapshot() too. A register written with the value it already held does not show, which is why
  // Call() primes the registers first.
  const std::vector<std::string> after = Snapshot();
  std::string out;
  // Only the part before the '=' is kept: an entry "D2=1.500000" that changed adds "D2" to the
  // result.
  for (size_t k = 0; k < after.size(); ++k)
    if (after[k] != before[k])
      out += (out.empty() ? "" : " ") + after[k].substr(0, after[k].find('='));
  return out;
}

// A row of the argument and register checks.
struct RowCase {
  // The full builtin name. CheckRow puts it in front of the argument lists below, and the two
  // table tests collect it to prove which rows were covered.
  std::string name;
  // Optional kinds must stand last, because CheckRow makes its short call by cutting the list from
  // the end. "Ii" is one required and one optional integer.
  std::string kinds; // I, N, T per argument; lower case: optional
  // Only the argument list with its parentheses, as "(0, 1)". An empty text skips the call, while
  // "()" is a real call without arguments.
  std::string ok;    // a call that succeeds ("" none), its value and the registers it writes
  int okValue;
  std::string okWrites;
  std::string bad; // a call that fails ("" none), its value and what it writes
  int badValue;
  std::string badWrites;
};

// The rows of templates, shapes, cross sections and superelevation, checked in their own test.
const char *const kSectionRows[] = {"rdsGetNumberShapeGroups",
                                    "rdsGetCurrentShapeGroup",
                                    "rdsGetShapeGroup",
                                    "rdsGetShapeHeader",
                                    "rdsGetShape",
                                    "rdsGetNumberTemplates",
                                    "rdsGetHeaderTemplate",
                                    "rdsFindStationTemplate",
                                    "rdsFindTemplate",
                                    "rdsNumberShapesinTemplate",
                                    "rdsGetShapeinTemplate",
                                    "rdsGetSITStatus",
                                    "rdsGetSITTrans",
                                    "rdsGetTemplate",
                                    "rdsGetDesignData",
                                    "rdsGetNumberSitsXsection",
                                    "rdsGetSitXsection",
                                    "rdsGetSitIndexXdesign",
                                    "rdsFindSit",
                                    "rdsFindSitType",
                                    "rdsNumberXsections",
                                    "rdsOpenXsections",
                                    "rdsFindXsection",
                                    "rdsGetXsection",
                                    "rdsSaveXsection",
                                    "rdsCloseXsections",
                                    "rdsInitXsection",
                                    "rdsSetCurrXsection",
                                    "rdsFreeXsection",
                                    "rdsGetSurfaceArray",
                                    "rdsGetShapesArray",
                                    "rdsGetXDesignWendrelArray",
                                    "rdsAddXsectionPoint",
                                    "rdsGetXDesign",
                                    "rdsGetXDesignPoint",
                                    "rdsGetXStakeLine",
                                    "rdsInitializeVolumes",
                                    "rdsGetVolume",
                                    "rdsGetVolumeData",
                                    "rdsGetSurfAreaData",
                                    "rdsNumberSupers",
                                    "rdsSaveSuper",
                                    "rdsGetSuper",
                                    "rdsGetSuperReportPolys",
                                    "rdsSuperDisplayDiagnostic"};

// The registers as the last bPrime() left them. The builtin takes nothing but its argument count,
// so the snapshot passes to Call() through this global.
std::vector<std::string> g_primed;

// bPrime(): fills every register with a value no builtin writes by chance and keeps them.
void PrimeBuiltin(int n) {
  // The snapshot is taken after Prime(), inside the running macro, so what the registers held
  // before that point cannot show up as a write of the builtin called next.
  dnl_CheckArgCount(n, 0);
  DnlTestHost::Prime();
  g_primed = Snapshot();
  dnl_ReturnInt(n, 0);
}

// The common fixture: it adds bPrime to the builtins, gives short access to the road design and
// the registers, and holds CheckRow, which runs one line of a row table through Call() and the
// failure checks.
class Roads : public dnltest::DbBuiltins {
protected:
  void SetUp() override {
    dnltest::DbBuiltins::SetUp();
    // Call() starts each of its macros with bPrime(), so the name must be registered before the
    // first test body runs.
    dnl_RegisterBuiltin("bPrime", PrimeBuiltin);
  }

  // Fetched again on each use, so a test reads and changes the project's own design here, not a
  // copy.
  RoadDesign &D() { return *road_Get(); }
  DnlHostRegisters &R() { return dnl_Registers(); }

  // A HAL on a line along +x of the given length from (0, 0).
  int AddHal(const char *name, double length, double start = 0) {
    // Saves a two-point pline and makes the HAL on that record. The save is checked with EXPECT
    // because a function that returns a value cannot use ASSERT. The index starts at -1, and on
    // success it is the new HAL's position in the design.
    const int32_t record = editrecs::Pline({{0, 0}, {length, 0}});
    int index = -1;
    int32_t error = 0;
    EXPECT_EQ(road_SaveHal(name, record, start, &index, &error), 1);
    return index;
  }

  // The macro data/<name>.dnl run from its function <name>: its transcript is <name>.expected.
  void ExpectAcceptance(const std::string &name) {
    // Compiles the macro from the data directory beside this source file, runs it and compares the
    // whole transcript with the stored text, so any change in what a macro prints or returns shows
    // as one text difference.
    DnlTestHost testHost;
    const std::filesystem::path data = std::filesystem::path(__FILE__).parent_path() / "data";
    // A failed compile ends this helper here, before the run, and prints the first two string
    // registers with the failure.
    ASSERT_EQ(testHost.Compile((data / (name + ".dnl")).string()), 1) << S(0) << S(1);
    // Primed before the run so that the macro starts from the same register contents each time,
    // whatever the set-up calls left in them.
    DnlTestHost::Prime();
    const DnlTestHost::Run run = testHost.Execute(name);
    EXPECT_EQ(DnlTestHost::Transcript(run),
              corvex::testing::ReadFile((data / (name + ".expected")).string()));
  }

  // Road "Main" on a 100 m HAL "CL" with its roadway "Lane".
  void MainRoad() {
    // The roadway is saved under road index 0, so this works only on a design that has no road
    // yet. A failing ASSERT leaves just this helper, not the test that called it.
    const int hal = AddHal("CL", 100);
    int index = -1;
    int32_t error = 0;
    ASSERT_EQ(road_SaveRoad("Main", "", hal, &index, &error), 1);
    ASSERT_EQ(road_SaveRoadway(0, "Lane", hal, -1, &index, &error), 1);
  }

  // The value of a call with every register primed first, and the registers it wrote.
  std::pair<int, std::string> Call(const std::string &expression) {
    // Runs one expression in a macro of its own: bPrime(), then the call, whose value goes into a
    // global named after the macro. A fresh name from Next() keeps the macros and their globals
    // apart.
    std::string name = Next();
    Eval(name, "bPrime(); g" + name + " = " + expression + ";");
    // Compared straight after the run, before the global is read, so the result covers just what
    // happened between bPrime() and the end of the macro.
    const std::string writes = Written(g_primed);
    const DnlCell value = Global("g" + name);
    // A builtin that returned a double or a text would make v.i meaningless, so the tag is checked
    // along with the value.
    EXPECT_EQ(value.tag, kDnlInteger) << expression;
    return {value.v.i, writes};
  }

  // A wrong count and each wrong kind stop the macro; the ok and bad calls give their
  // values and write their registers.
  void CheckRow(const RowCase &row) {
    // Runs in a fixed order: too many arguments, too few, each wrong kind, then the successful and
    // the failing call. The first three groups must stop the macro, so they leave the project as
    // it was for the calls that follow.
    const std::string &name = row.name, &kinds = row.kinds;
    // Capitals count as required. For "IIIIIITi" that gives 7 of 8, so the short call has 6
    // arguments and the long one 9.
    size_t required = 0;
    for (char k : kinds)
      required += std::isupper(static_cast<unsigned char>(k)) ? 1 : 0;
    // Counts: one too many always, one too few when an argument is required.
    std::string args;
    for (size_t k = 0; k < kinds.size(); ++k)
      args += std::string(k ? ", " : "") + (std::toupper(kinds[k]) == 'T' ? "\"a\"" : "1");
    // With no arguments at all the extra 1 stands alone, without a leading comma.
    const std::string many = name + "(" + args + (args.empty() ? "" : ", ") + "1)";
    EXPECT_NE(Fails(many).find("Too many arguments"), std::string::npos) << many;
    // A row whose arguments are all optional, or that has none, has no call with too few, so it is
    // skipped here.
    if (required > 0) {
      std::string few;
      // Stops one short of the required count. The kinds met here are all capitals, so they are
      // compared without toupper.
      for (size_t k = 0; k + 1 < required; ++k)
        few += std::string(k ? ", " : "") + (kinds[k] == 'T' ? "\"a\"" : "1");
      EXPECT_NE(Fails(name + "(" + few + ")").find("Too few arguments"), std::string::npos) << name;
    }
    // Kinds: each argument in turn of a kind it does not take (I: a double, N and T: the
    // other kind), the rest valid.
    for (size_t bad = 0; bad < kinds.size(); ++bad) {
      // One call per argument: the argument at position bad gets a value of the wrong kind and the
      // others stay valid, so the message can only be about that one.
      std::string call = name + "(";
      for (size_t k = 0; k < kinds.size(); ++k) {
        const char kind = static_cast<char>(std::toupper(kinds[k]));
        const char *valid = kind == 'T' ? "\"a\"" : "1";
        const char *wrong = kind == 'I' ? "1.5" : kind == 'N' ? "\"a\"" : "1";
        call += std::string(k ? ", " : "") + (k == bad ? wrong : valid);
      }
      call += ")";
      // The message counts arguments from the last one, which is 0. For the kinds "TTI" a wrong
      // first argument is reported as 2 and a wrong third one as 0.
      const size_t position = kinds.size() - 1 - bad;
      // The whole message is compared, line number included, so a row that complains about a
      // different argument fails the test.
      EXPECT_EQ(Fails(call), AtLine("Bad argument type: Line:%d " + std::to_string(position)))
          << call;
    }
    // The successful call changes the project for the rows after it, since a table runs on one
    // design. An empty text is used where success would remove something later rows need or where
    // a separate test covers it.
    if (!row.ok.empty()) {
      const auto [value, writes] = Call(name + row.ok);
      EXPECT_EQ(value, row.okValue) << name << row.ok;
      EXPECT_EQ(writes, row.okWrites) << name << row.ok;
    }
    // The failing call comes after the successful one. Some rows write registers even when they
    // fail, which is why badWrites can be filled.
    if (!row.bad.empty()) {
      const auto [value, writes] = Call(name + row.bad);
      EXPECT_EQ(value, row.badValue) << name << row.bad;
      EXPECT_EQ(writes, row.badWrites) << name << row.bad;
    }
  }
};

// Compares the whole table with a fixed list of names, in order. A row that is added, dropped,
// renamed or moved fails here, and the list below must then change with it.
TEST(RoadTable, RowsKeepTheFixedOrder) {
  std::vector<std::string> names;
  std::set<std::string> built;
  for (const DnlBuiltinRow &row : dnl_RoadBuiltins()) {
    // Each name is kept, in table order. The set takes just the rows that have a function behind
    // them.
    names.push_back(row.name);
    if (row.entry)
      built.insert(row.name);
  }
  // Written without the "rds" prefix, which the loop below puts back. The words are split at white
  // space, so the line breaks mean nothing, but the order does.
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
  // Together the two counts say more than each alone: 103 rows and 103 different names with an
  // entry mean that no row lacks its function and no name occurs twice.
  ASSERT_EQ(names.size(), 103u);
  EXPECT_EQ(built.size(), 103u);
}

// Evaluates the named constants as macro expressions, so this tests that the names are registered
// and not just that the C++ values exist.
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
  // The bare name without parentheses gives a code cell, which shows that the name is bound to a
  // builtin without calling it.
  EXPECT_EQ(Value("rdsOpenMassHaul").tag, kDnlCode);
  EXPECT_EQ(Int("rdsGetNumberRoad()"), 0);
}

// Every built row: a wrong count and each wrong kind stop the macro; a failing call gives
// its code and writes no register (unless the row writes always); a successful one writes
// exactly its registers.
TEST_F(Roads, EveryRowChecksItsArgumentsAndWritesOnlyItsRegisters) {
  // One object of each kind at index 0, so that index 0 succeeds and index 1 or higher is the
  // first that fails. The checks further down depend on these exact stations and names.
  const int32_t line = editrecs::Pline({{0, 0}, {100, 0}});
  int index = -1;
  int32_t error = 0;
  ASSERT_EQ(road_SaveHal("CL", line, 0, &index, &error), 1);
  // The HAL runs through stations 0 to 50 in zone 1 and from 80 on in zone 2. Station 90 in zone 2
  // is therefore length 50 + (90 - 80) = 60, the pair that the two station and length rows use.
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
  // The same layer goes into the project's list (road -1) and into road 0's list. The failing
  // rdsSaveSurface call relies on the second one: it offers "GROUND" to road 0 and is refused.
  ASSERT_EQ(road_SaveSurface(-1, 0, ground, &index, &error), 1);
  ASSERT_EQ(road_SaveSurface(0, 0, ground, &index, &error), 1);

  const std::string rec = std::to_string(line);
  // The lines run from top to bottom on one design, so counts are read before anything is added.
  // The rows that save mostly repeat an object that exists: appending the HAL offset at station 10
  // again replaces it, and the delete row after it still finds nothing at index 1.
  const RowCase rows[] = {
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
      {"rdsSaveRoadway", "IIIIT", "(0, 0, 0, 0, \"Left\")", 0, "I1", "(4, 0, 0, 0, \"L\")", 1, ""},
      {"rdsDeleteRoadway", "II", "", 0, "", "(0, 3)", 1, ""},
      {"rdsLocateStationRoadway", "NIII", "(5, 0, 0, 1)", 0, "I1 D1", "(5, 4, 0, 1)", 0, "I1 D1"},
      {"rdsGetNumberSurfaces", "i", "(0)", 1, "", "", 0, ""},
      {"rdsGetSurface", "Ii", "(0, 0)", 0, "I1 I2 I3 I4 I5 I6 I7 S1", "(1, 0)", 1, ""},
      {"rdsSaveSurface", "IIIIIITi", "(0, 1, 0, 0, 0, 0, \"rock\")", 0, "",
       "(0, 1, 0, 0, 0, 0, \"GROUND\", 0)", 1, ""},
      {"rdsDeleteSurface", "Ii", "", 0, "", "(5, 0)", 1, ""},
      {"rdsGetNumberSkips", "I", "(0)", 1, "", "(4)", 0, ""},
      {"rdsGetSkip", "II", "(0, 0)", 0, "I1 D1 I2 D2 S1", "(0, 1)", 1, ""},
      {"rdsGetPhaseName", "I", "(0)", 0, "I1 I2 I3 S1", "(1)", 1, ""},
      {"rdsOpenMassHaul", "I", "(0)", 0, "", "(4)", -1, ""},
      {"rdsGenerateMassOrdLines", "I", "", 0, "", "(4)", -1, ""},
      {"rdsPlotOrdinates", "II", "", 0, "", "(4, 0)", -1, ""},
      {"rdsCloseMassHaul", "I", "(0)", 0, "", "(4)", -1, ""},
      {"rdsNumberMaterials", "", "()", 1, "", "", 0, ""},
      {"rdsGetMaterial", "I", "(0)", 0, "I1 D1 I2 I3 S1", "(-1)", 1, ""},
      {"rdsSaveMaterial", "TNIII", "(\"Rock\", 1.5, 1, 0, 4)", 0, "I1", "", 0, ""},
      {"rdsDeleteMaterial", "I", "", 0, "", "(1)", 1, ""},
      {"rdsSetRoadsSettings", "IIIIIIIIIIIII", "(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1)", 0, "", "",
       0, ""},
      {"rdsGetRoadsSettings", "", "()", 0, "I1 I2 I3 I4 I5 I6 I7 I8 I9 I10 I11 I12 I13", "", 0, ""},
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
  // The section rows count as covered from the start, because their own test needs templates and
  // work records that this set-up does not have. That test checks in turn that it runs exactly
  // this list.
  std::set<std::string> covered(std::begin(kSectionRows), std::end(kSectionRows));
  for (const auto &row : rows) {
    covered.insert(row.name);
    CheckRow(row);
  }
  // The rows left out above take arguments the table cannot phrase.
  std::set<std::string> built;
  // Collects the rows that neither table has tested. A new builtin without a table line appears in
  // this set and fails the comparison below.
  for (const DnlBuiltinRow &row : dnl_RoadBuiltins())
    if (row.entry && !covered.count(row.name))
      built.insert(row.name);
  // This row accepts any arguments, so it has no wrong count and no wrong kind to check. The
  // phases test calls it with and without arguments.
  EXPECT_EQ(built, (std::set<std::string>{"rdsGetNumberPhaseNames"}));
}

// Follows two roads and their roadways through save, find, edit and delete, with the stress on how
// a save decides between adding a new entry and replacing an old one.
TEST_F(Roads, RoadsAndRoadways) {
  const int hal = AddHal("CL", 100);
  // No description: S2 empty; a long name keeps 16 characters.
  EXPECT_EQ(Int("rdsSaveRoad(\"Main street of the town\", \"\", " + N(hal) + ")"), 0);
  EXPECT_EQ(R().i[1], 0);
  // Filled first, so that the empty description read below proves that S2 was written and not just
  // left alone.
  dnl_SetRegisterString(2, "old");
  EXPECT_EQ(Int("rdsGetRoad(0)"), 0);
  // "Main street of" with its following space is 15 characters, so the sixteenth is the t of
  // "the". The search below finds the road with a different long name because both are cut to the
  // same 16 characters.
  EXPECT_STREQ(R().s[1], "Main street of t");
  EXPECT_STREQ(R().s[2], "");
  EXPECT_EQ(R().i[1], hal);
  EXPECT_EQ(Int("rdsFindRoad(\"Main street of the\")"), 1); // cut the same way
  // A HAL of -1 is accepted: a road can exist without an alignment. The save also makes the new
  // road the current one, as the next call shows.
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
  // Index 7 does not exist and the name is new, so the roadway is appended. It lands at 1, the
  // next free position, not at 7.
  EXPECT_EQ(Int("rdsSaveRoadway(0, 7, " + N(hal) + ", -1, \"Right\")"), 0);
  EXPECT_EQ(R().i[1], 1);
  // The macro call has no argument for the design table, so the name stored here comes from the
  // save itself.
  EXPECT_STREQ(D().roads[0].roadways[1].designTable, "aashto.lut");
  EXPECT_EQ(Int("rdsGetNumberRoadway(0)"), 2);
  EXPECT_EQ(Int("rdsGetCurrentRoadway()"), 1);
  // Out of range by index, an existing name: that roadway is replaced.
  EXPECT_EQ(Int("rdsSaveRoadway(0, 9, -1, 4, \"Left\")"), 0);
  // Index 9 is out of range but "Left" exists at 0, so the name decides: no third roadway appears,
  // and I1 gives the position that was replaced.
  EXPECT_EQ(R().i[1], 0);
  EXPECT_EQ(D().roads[0].roadways[0].val, 4);
  // A valid index edits in place, even onto another roadway's name.
  EXPECT_EQ(Int("rdsSaveRoadway(0, 1, 2, 3, \"Left\")"), 0);
  EXPECT_EQ(R().i[1], 1);
  // A valid index wins over the name. Roadway 1 was "Right" and now there are two roadways called
  // "Left", which is why the count stays at 2.
  EXPECT_EQ(Int("rdsGetNumberRoadway(0)"), 2);
  EXPECT_EQ(Int("rdsGetRoadway(0, 1)"), 0);
  EXPECT_STREQ(R().s[1], "Left");
  // HAL 2 and VAL 3 are stored as given although neither exists. The lookup on roadway 1 further
  // down needs exactly this state.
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
  // Deleting the first road leaves "Side" as the one road, so the road saved next is read back
  // through the index in I1 and not through a fixed number.
  EXPECT_EQ(Int("rdsDeleteRoad(0)"), 0);
  EXPECT_EQ(Int("rdsGetNumberRoad()"), 1);
  // A description keeps 80 characters.
  EXPECT_EQ(Int("rdsSaveRoad(\"Long\", \"" + std::string(100, 'd') + "\", -1)"), 0);
  EXPECT_EQ(Int("rdsGetRoad(" + N(R().i[1]) + ")"), 0);
  EXPECT_EQ(std::string(R().s[2]), std::string(80, 'd'));
}

// Surfaces live in two kinds of list, the project's own and one for each road, and the optional
// last argument chooses between them. Leaving it out means the project's list when saving or
// deleting, but the current road's list when reading.
TEST_F(Roads, SurfacesAndSkips) {
  int index = -1;
  int32_t error = 0;
  // One material, so index 0 is the only valid one. The saves below use 0, 1 and -4 to get one
  // that is kept and two that become -1.
  ASSERT_EQ(road_SaveMaterial("Rock", 1, 0, 0, 1, &index, &error), 1);
  ASSERT_EQ(road_SaveRoad("Main", "", -1, &index, &error), 1);
  // Without a road: the project's own list.
  EXPECT_EQ(Int("rdsSaveSurface(0, 2, 1, 0, 1, 0, \"Existing\")"), 0);
  ASSERT_EQ(D().projectSurfaces.size(), 1u);
  // The layer name is stored in lower case, which is how the same name in capitals is recognised
  // as a duplicate below.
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
  // The stored name is in capitals at this point, but the register receives it in lower case, so a
  // macro sees one spelling however the name was stored.
  EXPECT_EQ(Int("rdsGetSurface(1)"), 0);
  EXPECT_EQ(R().i[1], 0);
  EXPECT_EQ(R().i[3], 1);
  EXPECT_EQ(R().i[5], -1);
  EXPECT_EQ(R().i[6], 6);
  EXPECT_EQ(R().i[7], 2);
  EXPECT_STREQ(R().s[1], "top");
  EXPECT_EQ(Int("rdsGetSurface(0, -1)"), 0);
  // The kind was saved as 2 and reads back as 1, because only its bit 0 is kept.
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

  // Begin and end each have a station and a zone: 12.5 in zone 1 goes to D1 and I1, 40 in zone 2
  // to D2 and I2.
  ASSERT_EQ(road_SaveSkip(0, 12.5, 40, 1, 2, "bridge", &index, &error), 1);
  EXPECT_EQ(Int("rdsGetNumberSkips(0)"), 1);
  EXPECT_EQ(Int("rdsGetSkip(0, 0)"), 0);
  EXPECT_EQ(R().i[1], 1);
  EXPECT_EQ(R().i[2], 2);
  EXPECT_EQ(R().d[1], 12.5);
  EXPECT_EQ(R().d[2], 40);
  EXPECT_STREQ(R().s[1], "bridge");
}

// Covers the records that belong to the project as a whole. Flag words are set to mixed patterns,
// so that a field read from the wrong bits gives a wrong number.
TEST_F(Roads, SettingsPhasesAndMaterials) {
  // Bits 0..12 from the arguments (positive sets, 0 and -1 clear); bit 16 stays.
  D().settings.flags = 1u << 16 | 0x1FFFu;
  EXPECT_EQ(Int("rdsSetRoadsSettings(0, -1, 1, 7, 0, 0, 0, 0, 0, 0, 0, 0, 2)"), 0);
  // Argument n controls bit n - 1: the third, fourth and thirteenth are positive, so bits 2, 3 and
  // 12 are set. Their values 1, 7 and 2 all read back as 1.
  EXPECT_EQ(D().settings.flags, 1u << 16 | 1u << 2 | 1u << 3 | 1u << 12);
  EXPECT_EQ(Int("rdsGetRoadsSettings()"), 0);
  for (int k = 1; k <= 13; ++k)
    EXPECT_EQ(R().i[k], k == 3 || k == 4 || k == 13 ? 1 : 0) << k;

  // The settings are filled in directly and read with one call: the two values go to D1 and D2,
  // the four floats to D3 to D6, the integers to I1 to I6, the flag fields to I7 to I18 and the
  // texts to S1 to S3.
  RoadDtmSettings &t = D().dtm;
  t.value1 = 1.5;
  t.value2 = -2;
  // Multiples of 0.25 are exact in a float, so the widened values can be compared with EXPECT_EQ.
  for (int k = 0; k < 4; ++k)
    t.floats[k] = 0.25f * static_cast<float>(k + 1);
  for (int k = 0; k < 6; ++k)
    t.ints[k] = 10 + k;
  // Two-bit fields lie among the single bits, and the pattern makes them differ from their
  // neighbours: bit 12 is set and bit 11 clear, so the field at bits 11-12 reads 2 and not 1.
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
  // The three numbers have different values and one is negative, so swapped registers or a lost
  // sign would show in I1 to I3.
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
  // The fifth argument works as a flag: 5 goes in and I2 reads back 1. The last argument keeps its
  // value, 9.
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

// A HAL is a name and a start station on a record. Several HALs may share one record, and a
// scratch HAL is made for a record that has none.
TEST_F(Roads, HalsAndScratchHals) {
  const int32_t line = editrecs::Pline({{0, 0}, {100, 0}});
  const int32_t other = editrecs::Pline({{0, 0}, {0, 100}});
  EXPECT_EQ(Int("rdsSaveHal(\"\", " + N(line) + ", 0)"), -1);
  EXPECT_EQ(Int("rdsGetNumberHals()"), 0);
  EXPECT_EQ(Int("rdsSaveHal(\"CL\", " + N(line) + ", 10)"), 0);
  // A second name on the same record is a new HAL. The call returns the HAL's index, so here a 1
  // is success and not an error code.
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
  // Holds 7 before the call, so the 0 read afterwards was written and is not just left over.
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
  // Call() is used here in place of Int() because the empty write list matters as much as the
  // value: a refused record must not touch I1 or I2.
  EXPECT_EQ(Call("rdsGetScratchHal(" + N(point) + ")"), std::make_pair(1, std::string()));
  EXPECT_EQ(Int("rdsGetNumberHals()"), 3);

  EXPECT_EQ(Int("rdsDeleteHal(2)"), 0);
  EXPECT_EQ(Int("rdsGetNumberHals()"), 2);
}

TEST_F(Roads, EquationsOffsetsAndStations) {
  // The fake host collects the messages sent to it. The reset empties its list, so that the single
  // warning counted below can only come from this test.
  corvex::testing::FakeHost::Get().Install();
  corvex::testing::FakeHost::Get().Reset();
  // Lengths on this HAL count from its start station 100 and not from 0, so before the first
  // equation a station and its length are the same number.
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
  // The refusal goes to the user as a numbered message, while the macro sees just the -1.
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
  // Zone 2 starts at length 300 with station 350, so station 400 is 300 + 50 = 350. Zone 3 starts
  // at length 450 with station 1000, so 1100 is 550. Station 300 in zone 1 is the far end of that
  // zone and still belongs to it.
  for (const auto &c : stations) {
    EXPECT_EQ(Int("rdsStationToLengthHal(" + h + ", " + std::to_string(c.station) + ", " +
                  N(c.zone) + ")"),
              0);
    EXPECT_NEAR(R().d[1], c.length, 1e-9) << c.station;
  }
  // Two equations make three zones, so zone 4 does not exist and the call fails.
  EXPECT_EQ(Int("rdsStationToLengthHal(" + h + ", 100, 4)"), -1);
  // The way back from the third line of the table: the length alone is enough to get both the
  // station and its zone.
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
  // Added second but with a smaller length, so it goes in front of the point at 400 and takes
  // index 0. Indexes kept from before an append can therefore point at another entry.
  EXPECT_EQ(Int("rdsAppendHalOffset(" + h + ", 150, 1, 2)"), 0);
  EXPECT_EQ(R().i[1], 0);
  EXPECT_EQ(Int("rdsAppendHalOffset(" + h + ", 1050, 3, -1)"), 0);
  EXPECT_EQ(R().i[1], 2);
  EXPECT_EQ(Int("rdsGetNumberHalOffsets(" + h + ")"), 3);
  // The argument order differs between the two searches: station, HAL, zone here, and HAL,
  // station, zone in rdsFindHalOffset.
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
  // Stations 120 and 250 are at 0 and 1. For 200 the index is 1, the place where a new point would
  // go, and for 260 it is 2, one past the last. Only the exact 250 returns 0.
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

// Checks that a located point is worked out from the record as it is now. Nothing may be kept
// between two calls, or a moved line would still give the old answer.
TEST_F(Roads, LocatedPointsFollowTheAlignmentRecord) {
  const int32_t line = editrecs::Pline({{0, 0}, {100, 0}});
  int hal = -1;
  int32_t error = 0;
  ASSERT_EQ(road_SaveHal("CL", line, 0, &hal, &error), 1);
  int at = -1;
  ASSERT_EQ(road_InsertHalOffset(hal, 0, 1, 1, &at, &error), 1);
  // (30, -4): station 30, 4 to the right, less the HAL offset 1.
  EXPECT_EQ(Int("rdsLocatePointWendrelHal(30, -4, " + N(hal) + ")"), 0);
  // D2 is positive to the right: the point lies 4 to the right of the line, the HAL's own offset
  // of 1 is taken off, and 3 is left.
  EXPECT_NEAR(R().d[1], 30, 1e-9);
  EXPECT_EQ(R().i[1], 1);
  EXPECT_NEAR(R().d[2], 3, 1e-9);
  // No Wendrel of the HAL may be left behind by the call. One that stayed would still have the old
  // shape after the move below.
  EXPECT_FALSE(road_HasHalWendrel(hal));
  // The record turned to run along +y: the next call sees it.
  ASSERT_EQ(dntype_PlineMoveCp(line, 2, 0, 100, &error), 0);
  ASSERT_EQ(error, 0);
  // The line now runs from (0, 0) to (0, 100), where right is +x. The point (4, 30) is again 30
  // along and 4 to the right, so both results repeat.
  EXPECT_EQ(Int("rdsLocatePointWendrelHal(4, 30, " + N(hal) + ")"), 0);
  EXPECT_NEAR(R().d[1], 30, 1e-9);
  EXPECT_NEAR(R().d[2], 3, 1e-9);
  EXPECT_EQ(Int("rdsLocatePointWendrelHal(4, 30, 7)"), -1);
}

TEST_F(Roads, AcceptanceMacroSavesAndReadsARoad) { ExpectAcceptance("roads"); }

// A road along a 100 m HAL with one roadway, templates at 20 and 40 on side 0 (one SIT in
// list 0 each) and one road-level template; a shape group with a shape closing at its origin.
class RoadSections : public Roads {
protected:
  void SetUp() override {
    Roads::SetUp();
    // Gives HAL 0, road 0 and roadway 0, the indexes that the calls below are written with.
    MainRoad();
    int index = -1, failed = 0;
    int32_t error = 0;
    road_NewShapeGroup("Kerbs", 2, &index, &failed);
    ASSERT_EQ(failed, 0);
    Shape header;
    std::strcpy(header.name, "kerb");
    header.colour = 3;
    header.linetype = 2;
    header.shapeKind = 1;
    header.shapeReal = 0.5;
    Wendrel none;
    WDRL_InitializeWendrel(&none);
    int shape = -1;
    ASSERT_EQ(road_SaveShape(0, header, none, &shape, &error), 1);
    // The outline and its colours are written straight into the stored shape, after a save with an
    // empty Wendrel. The last point carries the code 25 above its lowest flag bit, and this code
    // is what closes the outline at the origin.
    road_GetShapePtr(0, shape)->colour = 3;
    road_GetShapePtr(0, shape)->linetype = 2;
    road_GetShapePtr(0, shape)->points = {{0, 0, 1, ""}, {2, 0, 1, ""}, {2, -1, 1u | 25u << 1, ""}};
    // The save writes the template's index, which the SIT needs in the next call. The negative
    // phase and the real 0.1 are chosen for the widening checks: a lost sign or a wrong conversion
    // would show.
    for (double station : {20.0, 40.0}) {
      ASSERT_EQ(road_SaveTemplate(0, 0, 0, station, 1, "T", &index, &error), 1);
      Sit sit;
      sit.shapeGroup = 0;
      sit.shape = 0;
      sit.sitReal1 = 0.1f;
      sit.sitPhase = -5;
      ASSERT_EQ(road_SaveShapeinTemplate(0, 0, 0, index, 0, 0, sit, &error), 1);
    }
    // Roadway -1 and side -1 mean the road level. Its station 30 lies between the other two, so a
    // search over the open sections can be seen to include it.
    ASSERT_EQ(road_SaveTemplate(0, -1, -1, 30, 1, "R", &index, &error), 1);
  }

  // A reference into the stored template, so a change made through it is what the next macro call
  // reads. It holds as long as the template's list is not changed.
  Sit &FirstSit() { return road_GetTemplatePtr(0, 0, 0, 0)->sits[0][0]; }

  // Returns the handle from I1. It must be taken before another builtin runs, since many of them
  // write that register as well.
  int32_t NewRecord() {
    EXPECT_EQ(Int("rdsInitXsection()"), 0);
    return R().i[1];
  }
};

TEST_F(RoadSections, EveryRowChecksItsArgumentsAndWritesOnlyItsRegisters) {
  const int32_t record = NewRecord();
  const std::string rec = N(record);
  std::string numbers;
  // The 14 real arguments of rdsSaveSuper as one text with a comma in front, to be added after its
  // seven integers.
  for (int k = 1; k <= 14; ++k)
    numbers += ", " + std::to_string(k);
  // Here the order is part of the test: rdsGetTemplate fills the record before its SITs are
  // counted, the superelevation is saved before it is read, the sections are opened before they
  // are searched, and rdsFreeXsection comes last because the rows above it use the record.
  const RowCase rows[] = {
      {"rdsGetNumberShapeGroups", "", "()", 1, "", "", 0, ""},
      {"rdsGetCurrentShapeGroup", "", "", 0, "", "", 0, ""},
      {"rdsGetShapeGroup", "I", "(0)", 0, "I1 I2 S1", "(1)", -1, ""},
      {"rdsGetShapeHeader", "II", "(0, 0)", 0, "I1 D1 I2 I3 I4 I5 I6 I7 I8 I9 I10 I11 I12 I13 S1",
       "(0, 1)", -1, ""},
      {"rdsGetShape", "II", "(0, 0)", 0, "I1 I2", "(0, 1)", -1, "I1"},
      {"rdsGetNumberTemplates", "III", "(0, 0, 0)", 2, "", "(0, 0, 4)", 0, ""},
      {"rdsGetHeaderTemplate", "IIII", "(0, 0, 0, 1)", 0, "I1 D1 I2 I3 S1", "(0, 0, 0, 2)", -1,
       "I1 D1 I2 I3 S1"},
      {"rdsFindStationTemplate", "NIIII", "(40, 0, 0, 0, 1)", 0, "I1", "(25, 0, 0, 0, 1)", 1, "I1"},
      {"rdsFindTemplate", "NIIIII", "(30, 0, 0, 0, FIND_NR, 1)", 0, "I1", "(30, 0, 0, 0, 6, 1)", 1,
       "I1"},
      {"rdsNumberShapesinTemplate", "IIIII", "(0, 0, 0, 0, 0)", 1, "", "(0, 0, 0, 0, 1)", 0, ""},
      {"rdsGetShapeinTemplate", "IIIIII", "(0, 0, 0, 0, 0, 0)", 0,
       "I1 D1 I2 I3 D3 I4 D4 I5 I6 I7 I8 I9", "(0, 0, 0, 0, 0, 1)", 1, ""},
      {"rdsGetSITStatus", "IIIIII", "(0, 0, 0, 0, 0, 0)", 0, "I1 I2 I3 I4 I5 I6 I7 I8",
       "(0, 0, 1, 0, 0, 0)", 1, ""},
      {"rdsGetSITTrans", "IIIIII", "(0, 0, 0, 0, 0, 0)", 0,
       "I1 D1 I2 D2 I3 I4 I5 I6 I7 I8 I9 I10 I11 I12 I13 I14", "(0, 0, 0, 0, 2, 0)", 1, ""},
      {"rdsGetTemplate", "IIIII", "(0, 0, 0, 0, " + rec + ")", 0, "I1 D1 P1 I2 I3",
       "(0, 0, 0, 0, 0)", 1, "I1 D1 P1 I2 I3"},
      {"rdsGetDesignData", "II", "(" + rec + ", 0)", 0, "I1 D1 I2 D2 I3 D3 I4 D4",
       "(" + rec + ", 1)", 1, ""},
      {"rdsGetNumberSitsXsection", "IIII", "(" + rec + ", 0, 0, 0)", 1, "", "(0, 0, 0, 0)", 0, ""},
      {"rdsGetSitXsection", "IIIII", "(" + rec + ", 0, 0, 0, 0)", 0,
       "I1 D1 I2 D2 I3 I4 I5 I6 I7 I8 I9 I10 I11 I12 I13", "(" + rec + ", 0, -1, 0, 0)", 1, ""},
      {"rdsGetSurfaceArray", "I", "", 0, "", "(0)", 0, ""},
      {"rdsGetShapesArray", "I", "", 0, "", "(0)", 0, ""},
      {"rdsGetXDesignWendrelArray", "II", "", 0, "", "(" + rec + ", 5)", 0, "I1"},
      {"rdsInitializeVolumes", "I", "(0)", 0, "", "", 0, ""},
      {"rdsGetVolume", "II", "(" + rec + ", 2)", 0, "I1 I2", "(" + rec + ", 3)", -1, ""},
      {"rdsGetVolumeData", "II", "", 0, "", "(0, 0)", -1, ""},
      {"rdsGetSurfAreaData", "II", "", 0, "", "(" + rec + ", 0)", -1, ""},
      {"rdsOpenXsections", "II", "(0, 0)", 0, "", "", 0, ""},
      {"rdsNumberXsections", "", "", 0, "", "", 0, ""},
      {"rdsGetXDesign", "NIIII", "(30, " + rec + ", 1, 0, 1)", 0,
       "I1 D1 P1 I2 D2 I3 I4 I5 I6 I7 I8 I9 I10 I11 I12 I13 I14", "(30, 0, 1, 0, 1)", 1, ""},
      {"rdsGetXDesignPoint", "NNIIIIi", "", 0, "", "(1, 30, 0, 1, 1, 1)", -1, ""},
      {"rdsAddXsectionPoint", "NNII", "", 0, "", "(1, 1, " + rec + ", 0)", 0, ""},
      {"rdsGetSitIndexXdesign", "III", "", 0, "", "(" + rec + ", 0, 0)", -1,
       "I1 I2 I3 I4 I5 I6"},
      {"rdsFindSit", "IIIIIII", "", 0, "", "(0, 0, 0, 0, 0, -1, 0)", -1, ""},
      {"rdsFindSitType", "IIIIIII", "", 0, "", "(0, 0, 0, 0, " + rec + ", 0, 0)", -1, ""},
      {"rdsGetXStakeLine", "II", "", 0, "", "(" + rec + ", 0)", -1, ""},
      {"rdsFindXsection", "NII", "", 0, "", "(33.5, 1, FIND_EQ)", 1, "I1 D1 I2 D2 I3"},
      {"rdsGetXsection", "NII", "", 0, "", "(10, 0, 1)", 1, ""},
      {"rdsSaveXsection", "II", "", 0, "", "(0, 0)", -1, ""},
      {"rdsCloseXsections", "", "()", 0, "", "", 0, ""},
      {"rdsSetCurrXsection", "I", "(" + rec + ")", 0, "", "", 0, ""},
      {"rdsNumberSupers", "II", "(0, 0)", 0, "", "(3, 0)", 0, ""},
      {"rdsSaveSuper", "IIIIIIINNNNNNNNNNNNNN", "(0, 0, 1, -1, 2, 1, 0" + numbers + ")", 0, "I1",
       "", 0, ""},
      {"rdsGetSuper", "III", "(0, 0, 0)", 0,
       "I1 I2 I3 I4 I5 D5 D6 D7 D8 D9 D10 D11 D12 D13 D14 D15 D16 D17 D18", "(0, 0, 1)", 1, ""},
      {"rdsGetSuperReportPolys", "II", "", 0, "", "", 0, ""},
      {"rdsSuperDisplayDiagnostic", "I", "", 0, "", "", 0, ""},
      {"rdsInitXsection", "", "()", 0, "I1", "", 0, ""},
      {"rdsFreeXsection", "I", "(" + rec + ")", 0, "", "", 0, ""},
  };
  std::set<std::string> covered;
  for (const RowCase &row : rows) {
    covered.insert(row.name);
    CheckRow(row);
  }
  // Equal in both directions: a name in the list without a line in this table fails, and so does a
  // line whose name is not in the list. The test of the other rows takes the list on trust, so
  // this comparison closes the gap.
  EXPECT_EQ(covered, std::set<std::string>(std::begin(kSectionRows), std::end(kSectionRows)));
}

// Reads a shape as an outline and as a header, then looks up templates by level, by station and by
// an index that does not exist.
TEST_F(RoadSections, ShapesAndTemplates) {
  // The outline closes at the origin with a hidden segment past the three points.
  ASSERT_EQ(Int("rdsGetShape(0, 0)"), 0);
  // Three stored points and the closing node at the origin.
  EXPECT_EQ(R().i[2], 4);
  const Wendrel *w = dnl_WendrelOf(R().i[1]);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->count, 4);
  EXPECT_EQ(w->color, 3);
  EXPECT_EQ(w->linetype, 2);
  EXPECT_EQ(w->last->point.x, 0);
  EXPECT_EQ(w->last->point.y, 0);
  EXPECT_EQ(w->last->index, 3);
  // A segment's visibility is kept on the node where it starts, so the hidden closing segment
  // shows on the node before the last.
  EXPECT_EQ(w->last->prev->flags & WDRL_FLAG_VISIBLE, 0u);
  // Without the code the outline has one node per point.
  road_GetShapePtr(0, 0)->points.back().flags = 1;
  ASSERT_EQ(Int("rdsGetShape(0, 0)"), 0);
  EXPECT_EQ(R().i[2], 3);
  ASSERT_EQ(Int("rdsGetShapeHeader(0, 0)"), 0);
  EXPECT_EQ(S(1), "kerb");
  EXPECT_EQ(R().i[1], 1);
  EXPECT_EQ(R().i[4], 3);
  EXPECT_EQ(R().i[8], 3);
  EXPECT_EQ(R().d[1], 0.5);

  // Side -1 is the road level, named with a roadway the road does not have.
  EXPECT_EQ(Int("rdsGetNumberTemplates(0, 0, -1)"), 0);
  EXPECT_EQ(Int("rdsGetNumberTemplates(0, -1, -1)"), 1);
  EXPECT_EQ(Int("rdsGetNumberTemplates(0, -1, 0)"), 0);
  // Halfway between two templates the nearest is the later one.
  EXPECT_EQ(Int("rdsFindTemplate(30, 0, 0, 0, FIND_NR, 1)"), 0);
  EXPECT_EQ(R().i[1], 1);
  EXPECT_EQ(Int("rdsFindTemplate(30, 0, 0, 1, FIND_NR, 1)"), 1);
  EXPECT_EQ(R().i[1], -1);
  // A missing template still writes its defaults.
  EXPECT_EQ(Int("rdsGetHeaderTemplate(0, 0, 1, 0)"), -1);
  // A failing read resets D1, I1 to I3 and S1, so a macro that ignores the return value sees an
  // empty template and not the one it read before.
  EXPECT_EQ(R().d[1], 0);
  EXPECT_EQ(R().i[1], 1);
  EXPECT_EQ(S(1), "");
  EXPECT_EQ(R().i[2], 0);
  EXPECT_EQ(R().i[3], 0);
  ASSERT_EQ(Int("rdsGetHeaderTemplate(0, 0, 0, 1)"), 0);
  EXPECT_EQ(R().d[1], 40);
  EXPECT_EQ(R().i[2], 1);
}

// The values are packed into the SIT's flag words at known bit positions, and each one must arrive
// in its own register. Different numbers are used in most fields, so that swapped fields show.
TEST_F(RoadSections, SitFieldsWidenAndTheTransitionPairFollowsItsKind) {
  Sit &sit = FirstSit();
  sit.sitFlagsA = 3u | 2u << 3 | 1u << 8 | 5u << 11;
  // The lowest bits are 0 here, which selects the pair of attach words. Further down a 1 in the
  // same place selects the single real.
  sit.sitFlagsB = 2u << 4 | 1u << 7 | 6u << 11;
  sit.halLink2 = -7;
  sit.sitWord6 = -2;
  sit.SetAttachWord(0, -3);
  sit.SetAttachWord(1, 9);
  sit.sitReal4 = 2.25f;
  ASSERT_EQ(Int("rdsGetShapeinTemplate(0, 0, 0, 0, 0, 0)"), 0);
  // 0.1f is not the double 0.1, so the expected value goes through the same widening from float.
  EXPECT_EQ(R().d[1], static_cast<double>(0.1f));
  EXPECT_EQ(R().i[5], -5); // the phase, sign-extended
  ASSERT_EQ(Int("rdsGetSITStatus(0, 0, 0, 0, 0, 0)"), 0);
  EXPECT_EQ(R().i[1], 3);
  EXPECT_EQ(R().i[3], 2);
  EXPECT_EQ(R().i[6], 1);
  EXPECT_EQ(R().i[8], 5);
  ASSERT_EQ(Int("rdsGetSITTrans(0, 0, 0, 0, 0, 0)"), 0);
  EXPECT_EQ(R().i[2], 2);
  EXPECT_EQ(R().i[3], 1);
  EXPECT_EQ(R().i[7], 6);
  // Negative numbers in the 16-bit style fields must come back negative and not as large positive
  // integers.
  EXPECT_EQ(R().i[8], -7);
  EXPECT_EQ(R().i[12], -2);
  EXPECT_EQ(R().i[13], -3);
  EXPECT_EQ(R().i[14], 9);
  EXPECT_EQ(R().d[1], 0);
  EXPECT_EQ(R().d[2], 2.25);
  // Another kind: one real.
  sit.sitFlagsB = 1;
  sit.SetAttachReal(1.5f);
  ASSERT_EQ(Int("rdsGetSITTrans(0, 0, 0, 0, 0, 0)"), 0);
  // With the real selected, the word registers get -1 and D1 holds the value. With the words
  // selected it was the other way round, with D1 at 0.
  EXPECT_EQ(R().i[13], -1);
  EXPECT_EQ(R().i[14], -1);
  EXPECT_EQ(R().d[1], 1.5);
}

// Follows one work record from filling to freeing: its SITs, its volume and area tables, the lists
// copied from it, and what each handle still finds when the record is gone.
TEST_F(RoadSections, WorkRecordsAndTheirTables) {
  const int32_t record = NewRecord();
  const std::string rec = N(record);
  ASSERT_EQ(Int("rdsGetTemplate(0, 0, 0, 0, " + rec + ")"), 0);
  EXPECT_EQ(Int("rdsGetNumberSitsXsection(" + rec + ", 0, 0, 0)"), 1);
  ASSERT_EQ(Int("rdsGetSitXsection(" + rec + ", 0, 0, 0, 0)"), 0);
  EXPECT_EQ(R().d[1], static_cast<double>(0.1f));
  // A side or a roadway that the record does not have gives 1, the same code as a dead record
  // handle.
  EXPECT_EQ(Int("rdsGetSitXsection(" + rec + ", 0, -1, 0, 0)"), 1);
  EXPECT_EQ(Int("rdsGetSitXsection(" + rec + ", 1, 0, 0, 0)"), 1);
  // The road level: counted, not read.
  ASSERT_EQ(Int("rdsGetTemplate(0, -1, -1, 0, " + rec + ")"), 0);
  EXPECT_EQ(Int("rdsGetNumberSitsXsection(" + rec + ", 0, -1, 0)"),
            static_cast<int>(dnl_XsectionOf(record)->roadTemplate.sits[0].size()));
  EXPECT_EQ(Int("rdsGetSitXsection(" + rec + ", 0, -1, 0, 0)"), 1);

  // Tables: an entry at the count reads nothing.
  Xsection *x = dnl_XsectionOf(record);
  // The entries are written directly into the record, so the reads below can be checked without
  // designing a section first.
  x->volumes[1].resize(2);
  x->volumes[1][1].key0 = 4;
  x->volumes[1][1].key1 = 5;
  x->volumes[1][1].correctionPercent = 6;
  x->volumes[1][1].volume = 7;
  x->volumes[1][1].cumulativeVolume = 8;
  x->surfaceAreas.resize(1);
  x->surfaceAreas[0].area = 3;
  ASSERT_EQ(Int("rdsGetVolume(" + rec + ", 1)"), 0);
  // The table has a handle of its own, kept as text because the next call overwrites I1.
  const std::string table = N(R().i[1]);
  EXPECT_EQ(R().i[2], 2);
  ASSERT_EQ(Int("rdsGetVolumeData(" + table + ", 1)"), 0);
  // The two keys come out in reverse: I1 holds key1 and I2 holds key0.
  EXPECT_EQ(R().i[1], 5);
  EXPECT_EQ(R().i[2], 4);
  EXPECT_EQ(R().d[5], 7);
  EXPECT_EQ(R().d[6], 8);
  EXPECT_EQ(R().d[7], 6);
  EXPECT_EQ(Int("rdsGetVolumeData(" + table + ", 2)"), -1);
  EXPECT_EQ(Int("rdsGetVolumeData(" + table + ", -1)"), -1);
  ASSERT_EQ(Int("rdsGetSurfAreaData(" + rec + ", 0)"), 0);
  EXPECT_EQ(R().d[3], 3);
  EXPECT_EQ(Int("rdsGetSurfAreaData(" + rec + ", 1)"), -1);
  // Emptying the volumes leaves the table's handle without entries, so index 0 now fails as well.
  EXPECT_EQ(Int("rdsInitializeVolumes(" + rec + ")"), 0);
  EXPECT_EQ(Int("rdsGetVolumeData(" + table + ", 0)"), -1);

  // Recording a current record changes nothing another row reads.
  ASSERT_EQ(Int("rdsGetTemplate(0, 0, 0, 0, " + rec + ")"), 0);
  // The pointer is looked up again after the record was filled anew, and not carried over from the
  // block above.
  x = dnl_XsectionOf(record);
  ASSERT_EQ(Int("rdsGetDesignData(" + rec + ", 0)"), 0);
  // The whole register set is compared: after switching the current record to this one and then to
  // none, the same read must give the same 66 entries.
  const std::vector<std::string> before = Snapshot();
  EXPECT_EQ(Int("rdsSetCurrXsection(" + rec + ")"), 0);
  EXPECT_EQ(Int("rdsSetCurrXsection(0)"), 0);
  ASSERT_EQ(Int("rdsGetDesignData(" + rec + ", 0)"), 0);
  EXPECT_EQ(Snapshot(), before);

  // Lists outlive the record; a freed record's handles find nothing.
  Wendrel w;
  WDRL_InitializeWendrel(&w);
  int err = 0;
  const GEO_Point3d a{-5, 1, 0}, b{5, 2, 0};
  WDRL_InsertPointWendrel(&w, nullptr, &a, 1, 0, 0, 0, 1, nullptr, &err);
  WDRL_InsertPointWendrel(&w, w.last, &b, 1, 0, 0, 0, 2, nullptr, &err);
  x->surfaces.push_back(w);
  // This call copies the record's surfaces into a list with its own handle. The macro owns that
  // list and has to delete it, as happens below.
  const int32_t surfaces = Int("rdsGetSurfaceArray(" + rec + ")");
  const int32_t shapes = Int("rdsGetXDesignWendrelArray(" + rec + ", SHAPE_ARRAY)");
  EXPECT_EQ(R().i[1], static_cast<int>(x->sitWendrels.size()));
  ASSERT_NE(surfaces, 0);
  EXPECT_EQ(Int("rdsFreeXsection(" + rec + ")"), 0);
  int count = 0;
  // The record is gone at this point, yet the list still has its one Wendrel with both nodes, so
  // it cannot be sharing them with the record.
  const Wendrel *kept = dnl_WendrelListOf(surfaces, &count);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(kept[0].count, 2);
  EXPECT_EQ(Int("DeleteWendrelArray(" + N(surfaces) + ")"), 0);
  EXPECT_EQ(dnl_WendrelListOf(surfaces, &count), nullptr);
  EXPECT_EQ(Int("DeleteWendrelArray(" + N(shapes) + ")"), 0);
  // A freed handle and a number that was never handed out, 12345, are treated alike. These rows
  // answer 1, the next group -1 and the array rows 0.
  for (const std::string &call :
       {"rdsGetDesignData(" + rec + ", 0)", "rdsGetSitXsection(" + rec + ", 0, 0, 0, 0)",
        "rdsGetTemplate(0, 0, 0, 0, " + rec + ")", std::string("rdsGetTemplate(0, 0, 0, 0, 12345)")})
    EXPECT_EQ(Int(call), 1) << call;
  for (const std::string &call :
       {"rdsGetVolume(" + rec + ", 0)", "rdsGetVolumeData(" + table + ", 0)",
        "rdsGetSurfAreaData(" + rec + ", 0)", "rdsSaveXsection(" + rec + ", 0)"})
    EXPECT_EQ(Int(call), -1) << call;
  EXPECT_EQ(Int("rdsGetSurfaceArray(" + rec + ")"), 0);
  EXPECT_EQ(Int("rdsGetXDesignWendrelArray(" + rec + ", 0)"), 0);
  EXPECT_EQ(R().i[1], 0);
}

TEST_F(RoadSections, RecordsFreedWithTheirListsLeaveNothingHeld) {
  // Counted before the loop and compared after it. With 1000 runs, even one handle left behind per
  // run would be plain to see.
  const int held = dnl_HandleCount();
  // Each run takes a record, a volume table and a copied shape list. The list is deleted by name,
  // while the table's handle has to go with the record.
  Eval("Runs", "v = 0; while (v < 1000) { rdsInitXsection(); f = _i(1); "
               "rdsGetTemplate(0, 0, 0, 1, f); rdsGetVolume(f, 0); "
               "DeleteWendrelArray(rdsGetShapesArray(f)); rdsFreeXsection(f); v = v + 1; }\n");
  EXPECT_EQ(dnl_HandleCount(), held);
}

// The open sections come from the templates at 20, 30 and 40, so 33.5 matches none of them
// exactly.
TEST_F(RoadSections, FindingAStationThatIsNotThereWritesTheGivenOne) {
  ASSERT_EQ(Int("rdsOpenXsections(0, 0)"), 0);
  EXPECT_GT(Int("rdsNumberXsections()"), 0);
  EXPECT_EQ(Int("rdsFindXsection(33.5, 1, FIND_EQ)"), 1);
  // On a miss the station and zone asked for are written back, and -1 stands where a found section
  // would give its indexes.
  EXPECT_EQ(R().d[1], 33.5);
  EXPECT_EQ(R().i[1], 1);
  EXPECT_EQ(R().i[2], -1);
  EXPECT_EQ(R().i[3], -1);
  // The nearest section at or before 33.5 is the one at 30, so the road-level template takes part
  // in the search too.
  EXPECT_EQ(Int("rdsFindXsection(33.5, 1, FIND_LE)"), 0);
  EXPECT_EQ(R().d[1], 30); // the road-level template
  EXPECT_EQ(Int("rdsCloseXsections()"), 0);
  EXPECT_EQ(Int("rdsNumberXsections()"), 0);
}

TEST_F(RoadSections, SuperelevationRecords) {
  // Each real argument has its own position in the call as its value, 8 to 21, so a wrong value in
  // a register tells directly which argument went there.
  std::string numbers;
  for (int k = 8; k <= 21; ++k)
    numbers += ", " + std::to_string(k);
  ASSERT_EQ(Int("rdsSaveSuper(0, 0, 1, -1, 3, 0, 1" + numbers + ")"), 0);
  ASSERT_EQ(Int("rdsGetSuper(0, 0, 0)"), 0);
  EXPECT_EQ(R().i[1], -1);
  EXPECT_EQ(R().i[2], 3);
  EXPECT_EQ(R().i[3], 0);
  EXPECT_EQ(R().i[4], 1);
  EXPECT_EQ(R().i[5], 1);
  // D5-D11 d1-d7, D12 d11, D13 d8, D14 d10 (argument 16), D15-D18 d12-d15.
  const double expected[] = {8, 9, 10, 11, 12, 13, 14, 17, 15, 16, 18, 19, 20, 21};
  for (int k = 0; k < 14; ++k)
    EXPECT_EQ(R().d[5 + k], expected[k]) << "D" << 5 + k;
  const Super *s = super_GetSuperPtr(0, 0, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->values[8], 16);
  // No argument supplies these two. The save itself sets them to a very large positive and a very
  // large negative number.
  EXPECT_EQ(s->values[15], 9.99e9);
  EXPECT_EQ(s->values[16], -9.99e9);
  // By station, the same full begin (d14) replaces the record.
  ASSERT_EQ(Int("rdsSaveSuper(0, 0, 0, -1, 1, 0, 0" + numbers + ")"), 0);
  EXPECT_EQ(Int("rdsNumberSupers(0, 0)"), 1);
  // A record index that does not exist is an ordinary failure with the value 1. A road or roadway
  // that does not exist stops the macro, as the calls below show.
  EXPECT_EQ(Int("rdsGetSuper(0, 0, 1)"), 1);
  // The message names argument 1 for a wrong road and for a wrong roadway alike, so the tests
  // expect the same text in both cases.
  for (const char *call : {"rdsGetSuper(1, 0, 0)", "rdsGetSuper(0, 1, 0)",
                           "rdsGetSuperReportPolys(-1, 0)", "rdsGetSuperReportPolys(0, 2)"})
    EXPECT_FAILS(call, " Line:%d Argument 1 out of range");
  EXPECT_FAILS("rdsSaveSuper(0, 3, 0, -1, 1, 0, 0" + numbers + ")",
               " Line:%d Argument 1 out of range");
  // The refused save above must not have added a record.
  EXPECT_EQ(Int("rdsNumberSupers(0, 0)"), 1);
}

// A road on a 100 m HAL with one roadway and two templates (at 0 and 100) of a lane falling
// 2 % to 3.5 and a slope of 1:2 on both sides, and empty road-level templates at 0, 50 and
// 100 (the stations of the open sections), over a flat terrain model at -2 (a square with a
// point inside, so that the cross lines lie in one triangle), cross lines 30 to the left and
// 40 to the right, one material (the fill). No VAL: the roadway is at 0, so each slope meets
// the ground 3.86 past its lane, and every section fills
// 2 x (3.5 x 1.965 + 3.86 x 1.93 / 2) = 21.2048.
class XDesign : public Roads {
protected:
  void SetUp() override {
    Roads::SetUp();
    MainRoad();
    int index = -1, failed = 0;
    int32_t error = 0;
    const int ground = layer_Add("GROUND", 3, 3, 0, 1, 0, 1, 0, &error);
    ASSERT_GT(ground, 0);
    // The ground is a set of terrain points on one layer, well beyond the 100 m road on each side,
    // so cross lines of 30 and 40 stay inside the model.
    editrecs::Point(11, -200, -200, -2, ground);
    editrecs::Point(12, 300, -200, -2, ground);
    editrecs::Point(13, 300, 300, -2, ground);
    editrecs::Point(14, -200, 300, -2, ground);
    editrecs::Point(15, 50, 150, -2, ground);
    RoadSurface surface;
    std::strcpy(surface.layer, "GROUND");
    surface.sourceFlags = 0x8;
    surface.sourceValue = -1;
    // Position 99 is past the end and is clamped, which simply appends the surface. The SITs below
    // use the same number for the same purpose.
    ASSERT_EQ(road_SaveSurface(0, 99, surface, &index, &error), 1);
    ASSERT_EQ(DN_SetXSettings(0, 30, 40, 0, 0, 0), 0);
    ASSERT_EQ(road_SaveMaterial("FILL", 1, 0, 0, 3, &index, &error), 1);
    road_NewShapeGroup("Cut", 0, &index, &failed);
    ASSERT_EQ(failed, 0);
    // The lane drops 0.07 over 3.5, which is 2 %, and the slope 5 over 10. From -0.07 down to the
    // ground at -2 is 1.93, which at 1:2 takes 3.86, so the slopes end at 3.5 + 3.86 = 7.36.
    lane_ = SaveShape("LANE", {{0, 0}, {3.5, -0.07}}, 0);
    slope_ = SaveShape("SLOPE", {{0, 0}, {10, -5}}, 1);
    const int lane = lane_, slope = slope_;
    for (double station : {0.0, 100.0}) {
      ASSERT_EQ(road_SaveTemplate(0, 0, 0, station, 1, "T", &index, &error), 1);
      // List 0 is the left side and list 1 the right. In both the lane goes in before the slope,
      // because the slope has to start where the lane ends.
      for (int list = 0; list < 2; ++list)
        for (int shape : {lane, slope}) {
          Sit sit;
          sit.shapeGroup = 0;
          sit.shape = static_cast<int16_t>(shape);
          // Just the slope gets a value here, so the search test can tell from D1 which of the two
          // SITs it found.
          sit.sitReal1 = shape == slope ? 0.25f : 0;
          ASSERT_EQ(road_SaveShapeinTemplate(0, 0, 0, index, list, 99, sit, &error), 1);
        }
    }
    for (double station : {0.0, 50.0, 100.0})
      ASSERT_EQ(road_SaveTemplate(0, -1, -1, station, 1, "R", &index, &error), 1);
    // The sections are opened after the templates are in place, because the templates supply the
    // stations.
    ASSERT_EQ(Int("rdsOpenXsections(0, 0)"), 0);
    EXPECT_EQ(Int("rdsInitXsection()"), 0);
    record_ = R().i[1];
    rec_ = N(record_);
  }
  void TearDown() override {
    // The record and the sections are released through macro calls, so this must happen before the
    // base class takes its own set-up down. A test that freed the record itself simply makes this
    // a call with a dead handle.
    Int("rdsFreeXsection(" + rec_ + ")");
    Int("rdsCloseXsections()");
    Roads::TearDown();
  }
  // A shape of group 0 through the points, with its tie word.
  int SaveShape(const char *name, std::vector<GEO_Point> points, int tie) {
    // Takes the points through a point list into a temporary Wendrel, saves the shape from it and
    // deletes the Wendrel here, since the caller never sees it. It returns the shape's index in
    // group 0, or -1 if the save did not set one.
    PointList list;
    for (const GEO_Point &p : points)
      list.push_back({p.x, p.y, 1, {}});
    Wendrel w;
    int32_t error = 0;
    road_PointListToWendrel(list, &w, &error);
    Shape h;
    std::strcpy(h.name, name);
    h.shapeWord7 = static_cast<int16_t>(tie);
    h.shapeWord8 = 1;
    int index = -1;
    EXPECT_EQ(road_SaveShape(0, h, w, &index, &error), 1);
    WDRL_DeleteWendrel(&w);
    return index;
  }
  // Looks the record up by its handle on each use, so it may only be called while the record is
  // live, and not after a test has freed it.
  Xsection &X() { return *dnl_XsectionOf(record_); }
  int Design(double station) {
    return Int("rdsGetXDesign(" + std::to_string(station) + ", " + rec_ + ", 1, 0, 1)");
  }

  int32_t record_ = 0;
  std::string rec_;
  int lane_ = -1, slope_ = -1;
};

TEST_F(XDesign, TheDesignLendsTheRecordsWendrels) {
  // The record from SetUp is already in this count. The test frees it, so the count at the end is
  // expected to be one lower.
  const int held = dnl_HandleCount();
  ASSERT_EQ(Design(30), 0);
  // A copy of the registers, because the calls below overwrite them and the handles of this first
  // design are needed until the end.
  const DnlHostRegisters r = R();
  EXPECT_EQ(r.d[1], 30);
  EXPECT_EQ(r.i[1], 0);
  EXPECT_EQ(r.i[2], 1);
  // Lane and slope on both sides make four placed SITs.
  EXPECT_EQ(r.i[3], 4);
  EXPECT_EQ(r.i[6], 1);
  EXPECT_EQ(r.i[10], static_cast<int>(X().connectors.size()));
  EXPECT_EQ(r.i[12], static_cast<int>(X().surfaceAreas.size()));
  EXPECT_EQ(r.i[13], static_cast<int>(X().materialShapes.size()));
  EXPECT_EQ(r.x[1], 30);
  EXPECT_EQ(r.y[1], 0);
  // The first, third and fifth design Wendrels, and the arrays, are the record's own.
  EXPECT_EQ(dnl_WendrelOf(r.i[7]), &X().crossLine);
  EXPECT_EQ(dnl_WendrelOf(r.i[8]), &X().designLine);
  EXPECT_EQ(dnl_WendrelOf(r.i[9]), &X().baseLine);
  const Wendrel *design = dnl_WendrelOf(r.i[8]);
  // From left to right: the end of the left slope, the joint with the lane, the centre, the right
  // joint and the end of the right slope.
  ASSERT_EQ(design->count, 5);
  int k = 0;
  for (const WendrelNode *node = design->first; node; node = node->next, ++k) {
    EXPECT_NEAR(node->point.x, kHandWorked[static_cast<size_t>(k)].x, 0.005) << k;
    EXPECT_NEAR(node->point.y, kHandWorked[static_cast<size_t>(k)].y, 1e-9) << k;
  }
  int count = 0;
  EXPECT_EQ(dnl_WendrelArrayOf(r.i[4], &count), X().surfaces.data());
  EXPECT_EQ(count, 1);
  // An element of a lent array gets a handle of its own, here the last of the four SITs. It must
  // go dead together with the array, which is checked after the second design.
  const int32_t fourth = Int("GetWendrelHandle(" + N(r.i[5]) + ", 3)");
  EXPECT_EQ(dnl_WendrelOf(fourth), &X().sitWendrels[3]);
  // The macro cannot free them.
  EXPECT_EQ(Int("DeleteWendrel(" + N(r.i[8]) + ")"), 0);
  EXPECT_EQ(Int("DeleteWendrels(" + N(r.i[5]) + ", 4)"), 0);
  EXPECT_EQ(Int("DeleteWendrelArray(" + N(r.i[4]) + ")"), 0);
  EXPECT_EQ(dnl_WendrelOf(r.i[8]), &X().designLine);
  EXPECT_EQ(X().designLine.count, 5);
  EXPECT_EQ(dnl_WendrelOf(fourth), &X().sitWendrels[3]);
  // Nor replace the block: the network is not formed.
  EXPECT_EQ(Int("FormNetworkWendrels(0.01, 0, " + N(r.i[5]) + ", 9)"), 0);
  EXPECT_EQ(R().i[2], 9);
  EXPECT_EQ(X().sitWendrels.size(), 4u);
  EXPECT_EQ(dnl_WendrelOf(fourth), &X().sitWendrels[3]);
  // In contrast to the lent handles, this is a copied list. It is taken before the second design
  // to show that it outlives both that design and the record.
  const int32_t shapes = Int("rdsGetXDesignWendrelArray(" + rec_ + ", SHAPE_ARRAY)");
  EXPECT_EQ(R().i[1], 4);

  // Another design frees the handles lent before; those of the new design are live.
  ASSERT_EQ(Design(35), 0);
  for (int32_t old : {r.i[4], r.i[5], r.i[7], r.i[8], r.i[9], fourth})
    EXPECT_EQ(dnl_WendrelOf(old), nullptr) << old;
  EXPECT_EQ(Int("WendrelHead(" + N(r.i[8]) + ")"), 0);
  EXPECT_EQ(R().i[1], 0);
  // Read from the live registers and not from the copy, so this is the new design's line. The
  // failed WendrelHead call above did not touch I8.
  const int32_t line = R().i[8];
  EXPECT_EQ(dnl_WendrelOf(line), &X().designLine);
  // Freed with the record; the copied list stays until deleted.
  EXPECT_EQ(Int("rdsFreeXsection(" + rec_ + ")"), 0);
  EXPECT_EQ(dnl_WendrelOf(line), nullptr);
  EXPECT_EQ(Int("WendrelNodeAtIndex(" + N(line) + ", 1)"), 0);
  ASSERT_NE(dnl_WendrelListOf(shapes, &count), nullptr);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(Int("DeleteWendrelArray(" + N(shapes) + ")"), 0);
  EXPECT_EQ(dnl_HandleCount(), held - 1);
  // A freed record: each row's failure value.
  EXPECT_EQ(Design(30), 1);
  EXPECT_EQ(Int("rdsGetXDesignPoint(1, 30, " + rec_ + ", 1, 1, 1)"), -1);
  EXPECT_EQ(Int("rdsAddXsectionPoint(10, -2.5, " + rec_ + ", 0)"), 0);
  EXPECT_EQ(Int("rdsGetSitIndexXdesign(" + rec_ + ", " + N(line) + ", 1)"), -1);
}

TEST_F(XDesign, DesignNodesNameTheirSits) {
  ASSERT_EQ(Design(30), 0);
  // Both handles are saved at once, since the calls in the loop write the same registers.
  const int32_t line = R().i[8], cross = R().i[7];
  // Left of the centre list 0, from it list 1; the lane first, then the slope. The node
  // where lane and slope meet keeps the lane on both sides.
  const int lists[] = {0, 0, 1, 1, 1}, positions[] = {1, 0, 0, 0, 1};
  int k = 0;
  for (const WendrelNode *node = X().designLine.first; node; node = node->next, ++k) {
    // The node's handle is made together with the handle of the Wendrel it belongs to, and the
    // lookup needs both to match.
    const std::string h = N(dnl_NodeHandle(line, node));
    ASSERT_EQ(Int("rdsGetSitIndexXdesign(" + rec_ + ", " + N(line) + ", " + h + ")"), 0) << k;
    EXPECT_EQ(R().i[1], 0) << k;
    EXPECT_EQ(R().i[2], 0) << k;
    EXPECT_EQ(R().i[3], lists[k]) << k;
    EXPECT_EQ(R().i[4], positions[k]) << k;
    EXPECT_EQ(R().i[6], X().roadways[0].templateIndex[0]) << k;
    // The node with the Wendrel of another node finds nothing.
    EXPECT_EQ(Int("rdsGetSitIndexXdesign(" + rec_ + ", " + N(cross) + ", " + h + ")"), -1);
  }
  // A node no SIT made, of a Wendrel the record does not hold, and none at all.
  const int32_t own = Int("NewWendrel()");
  ASSERT_NE(Int("InsertPointWendrel(1, 2, 0, " + N(own) + ", 0, 1, 0, 0, 0, 1)"), 0);
  const int32_t other = Int("WendrelNodeAtIndex(" + N(own) + ", 1)");
  const std::string first = N(dnl_NodeHandle(cross, X().crossLine.first));
  for (const std::string &args :
       {N(cross) + ", " + first, N(own) + ", " + N(other), std::string("0, 0")}) {
    EXPECT_EQ(Int("rdsGetSitIndexXdesign(" + rec_ + ", " + args + ")"), -1) << args;
    // These defaults are written on each failure, so the values of the last node found cannot be
    // taken for an answer.
    const int32_t none[] = {-1, -1, 0, -1, 0, -1};
    for (int j = 0; j < 6; ++j)
      EXPECT_EQ(R().i[j + 1], none[j]) << args << " I" << j + 1;
  }
  EXPECT_EQ(Int("DeleteWendrel(" + N(own) + ")"), 0);
}

TEST_F(XDesign, PointsGoIntoASurfaceInOffsetOrderOnce) {
  ASSERT_EQ(Int("rdsGetXsection(30, " + rec_ + ", 1)"), 0);
  const int32_t surfaces = R().i[4];
  // A reference into the record, so each change a macro call makes can be seen directly. It is not
  // used after the section is taken again at the end, which replaces the surfaces.
  const Wendrel &ground = X().surfaces[0];
  // The cross line is cut at 30 left and 40 right on flat ground, which leaves just its two ends,
  // both at -2.
  ASSERT_EQ(ground.count, 2);
  EXPECT_EQ(ground.mod, 0u);
  const int32_t node = Int("rdsAddXsectionPoint(10, -2.5, " + rec_ + ", 0)");
  ASSERT_NE(node, 0);
  EXPECT_EQ(ground.count, 3);
  EXPECT_NE(ground.mod, 0u);
  const int32_t element = Int("GetWendrelHandle(" + N(surfaces) + ", 0)");
  ASSERT_NE(dnl_NodeOf(node, element), nullptr);
  // Offset 10 lies between -30 and 40, so the new node belongs in the middle and not at the end of
  // the line.
  EXPECT_EQ(dnl_NodeOf(node, element), ground.first->next);
  EXPECT_EQ(Int("WendrelNode(" + N(node) + ")"), 0);
  EXPECT_EQ(R().x[1], 10);
  EXPECT_EQ(R().y[1], -2.5);
  // A point added by offset and elevation uses x and y for these, and z is marked as having no
  // value.
  EXPECT_EQ(R().z[1], WDRL_NO_ELEVATION);
  EXPECT_EQ(R().i[8], 0);
  // Where the surface has the point already, nothing goes in.
  for (const char *args : {"10, -2.5", "-30, -2", "40, -2"})
    EXPECT_EQ(Int("rdsAddXsectionPoint(" + std::string(args) + ", " + rec_ + ", 0)"), 0) << args;
  EXPECT_EQ(ground.count, 3);
  // The record has a single surface, so index 1 finds none. That and a missing record both give 0,
  // the same value as a point that was already there.
  EXPECT_EQ(Int("rdsAddXsectionPoint(5, -2, " + rec_ + ", 1)"), 0);
  EXPECT_EQ(Int("rdsAddXsectionPoint(5, -2, 0, 0)"), 0);
  // Sections taken again: the node's handle finds nothing.
  ASSERT_EQ(Int("rdsGetXsection(30, " + rec_ + ", 1)"), 0);
  EXPECT_EQ(dnl_HandleGet(node, DnlHandleKind::kWendrelNode), nullptr);
  EXPECT_EQ(dnl_WendrelOf(element), nullptr);
}

// Checks the design at one offset: P1 is the point on the ground plan with its height, P2 the
// point on the HAL, D1 the slope along the road and D2 the slope across.
TEST_F(XDesign, TheDesignPointReadsItsSlopeAwayFromTheCentre) {
  // On the right lane, falling 2 %; the road is level along the HAL.
  ASSERT_EQ(Int("rdsGetXDesignPoint(1, 30, " + rec_ + ", 1, 1, 1)"), 0);
  // The HAL runs along +x, so an offset of 1 to the right is y = -1, and the height there is 2 %
  // of 1 below the centre.
  EXPECT_EQ(R().x[1], 30);
  EXPECT_EQ(R().y[1], -1);
  EXPECT_NEAR(R().z[1], -0.02, 1e-12);
  EXPECT_EQ(R().x[2], 30);
  EXPECT_EQ(R().y[2], 0);
  EXPECT_NEAR(R().d[2], -0.02, 1e-12);
  EXPECT_NEAR(R().d[1], 0, 1e-12);
  EXPECT_EQ(dnl_WendrelOf(R().i[1]), &X().designLine);
  // On the left slope, 1:2 down from -3.5: by the offset's sign and by the SIT's list.
  for (const char *rule : {"", ", 1", ", 0"}) {
    ASSERT_EQ(Int("rdsGetXDesignPoint(-5, 30, " + rec_ + ", 1, 1, 1" + rule + ")"), 0) << rule;
    EXPECT_NEAR(R().z[1], -0.07 - 1.5 * 0.5, 0.005) << rule;
    EXPECT_NEAR(R().d[2], -0.5, 0.005) << rule;
  }
  EXPECT_EQ(Int("rdsGetXDesignPoint(1, 30, 0, 1, 1, 1)"), -1);
}

// Each run designs, takes copies of two arrays and frees them and the record.
TEST_F(XDesign, DesignRunsWithTheirFreesLeaveNothingHeld) {
  // The record from SetUp stays alive during the loop, so it is in both counts and only what the
  // loop itself leaves behind could make a difference.
  const int held = dnl_HandleCount();
  // Two lists are copies and are deleted in the macro. The handles that the design lent and the
  // volume table are left to rdsFreeXsection.
  Eval("Runs", "v = 0; while (v < 1000) { rdsInitXsection(); f = _i(1); "
               "rdsGetXDesign(30, f, 1, 0, 1); rdsGetVolume(f, 0);\n"
               "DeleteWendrelArray(rdsGetShapesArray(f));\n"
               "DeleteWendrelArray(rdsGetXDesignWendrelArray(f, 0));\n"
               "rdsFreeXsection(f); v = v + 1; }\n");
  EXPECT_EQ(dnl_HandleCount(), held);
}

TEST_F(XDesign, PlacedSitsAreFoundForwardsBackwardsAndByKind) {
  ASSERT_EQ(Design(30), 0);
  // The start of the call up to the record. What follows is the shape group, with -1 for any, and
  // the position to search from, where a negative one searches backwards.
  const std::string find = "rdsFindSit(7, 0, 0, 0, " + rec_ + ", ";
  ASSERT_EQ(Int(find + "-1, 0)"), 0);
  EXPECT_EQ(R().i[1], 0);
  EXPECT_EQ(R().i[2], lane_);
  // An index into the record's placed SITs. The handle in I4 must lead to that same element.
  const int lane = R().i[3];
  EXPECT_EQ(dnl_WendrelOf(R().i[4]), &X().sitWendrels[static_cast<size_t>(lane)]);
  EXPECT_EQ(R().i[5], 2);
  EXPECT_EQ(R().i[6], 0);
  EXPECT_EQ(R().d[1], 0);
  // Backwards from -5: clamped to the last, the position negated.
  ASSERT_EQ(Int(find + "0, -5)"), 0);
  // The list holds two SITs, lane at 0 and slope at 1. Starting from -5 is cut to the last one,
  // and its position comes back as -1, ready to be told apart from a forward result.
  EXPECT_EQ(R().i[2], slope_);
  EXPECT_EQ(R().i[6], -1);
  EXPECT_EQ(R().d[1], 0.25);
  EXPECT_EQ(dnl_WendrelOf(R().i[4]), &X().sitWendrels[static_cast<size_t>(R().i[3])]);
  ASSERT_EQ(Int(find + "-1, 1)"), 0);
  EXPECT_EQ(R().i[6], 1);
  // The shape group's kind: group 0 is of kind 0.
  ASSERT_EQ(Int("rdsFindSitType(7, 0, 0, 1, " + rec_ + ", 0, 1)"), 0);
  EXPECT_EQ(R().i[2], slope_);
  EXPECT_EQ(R().i[6], 1);
  // Among these are a position past the end, a shape group or kind that does not occur, and a
  // missing record. Each must return -1 and write no register.
  for (const std::string &call :
       {find + "-1, 2)", find + "1, 0)", "rdsFindSit(7, 1, 0, 0, " + rec_ + ", -1, 0)",
        "rdsFindSit(7, 0, 2, 0, " + rec_ + ", -1, 0)", "rdsFindSit(7, 0, 1, 0, " + rec_ + ", -1, 0)",
        "rdsFindSit(7, -1, 0, 0, " + rec_ + ", -1, 0)", std::string("rdsFindSit(7, 0, 0, 0, 0, -1, 0)"),
        "rdsFindSitType(7, 0, 0, 0, " + rec_ + ", 2, 0)", "rdsFindSitType(7, 0, 0, 0, " + rec_ + ", 0, 2)"})
    EXPECT_EQ(Call(call), std::make_pair(-1, std::string())) << call;
}

// The stake line is copied into a Wendrel that the macro made, unlike the design's lines, which
// are lent from the record.
TEST_F(XDesign, TheStakeLineFillsAMacroWendrel) {
  const int32_t w = Int("NewWendrel()");
  const std::string args = rec_ + ", " + N(w);
  EXPECT_EQ(Int("rdsGetXStakeLine(" + args + ")"), -1); // nothing designed yet
  ASSERT_EQ(Design(30), 0);
  // The handle of the record's own design line, kept to show below that it is refused as a target.
  const int32_t line = R().i[8];
  ASSERT_EQ(Int("rdsGetXStakeLine(" + args + ")"), 0);
  const int count = dnl_WendrelOf(w)->count;
  EXPECT_GE(count, 2);
  // The line reaches from one slope's end to the other, 3.5 + 3.86 on each side of the centre.
  EXPECT_NEAR(dnl_WendrelOf(w)->first->point.x, -7.36, 0.005);
  EXPECT_NEAR(dnl_WendrelOf(w)->last->point.x, 7.36, 0.005);
  // Again into the same Wendrel: it is emptied first.
  const int32_t node = Int("WendrelNodeAtIndex(" + N(w) + ", 1)");
  ASSERT_NE(node, 0);
  ASSERT_EQ(Int("rdsGetXStakeLine(" + args + ")"), 0);
  EXPECT_EQ(dnl_WendrelOf(w)->count, count);
  EXPECT_EQ(dnl_HandleGet(node, DnlHandleKind::kWendrelNode), nullptr);
  // Not into the record's own Wendrels, nor without a record or a Wendrel.
  for (const std::string &call : {rec_ + ", " + N(line), rec_ + ", 0", "0, " + N(w)})
    EXPECT_EQ(Int("rdsGetXStakeLine(" + call + ")"), -1) << call;
  EXPECT_EQ(X().designLine.count, 5);
  EXPECT_EQ(Int("DeleteWendrel(" + N(w) + ")"), 0);
}

// Runs the steps in the order they depend on each other: open, generate, plot, close. The plot is
// checked through the records it adds to the project.
TEST_F(XDesign, MassHaulOrdinatesOfTheDesignedSections) {
  ASSERT_EQ(Int("rdsOpenMassHaul(0)"), 0);
  ASSERT_EQ(haul_NumberMassHauls(0), 1); // the templates use no phase: all phases only
  ASSERT_EQ(Int("rdsGenerateMassOrdLines(0)"), 0);
  // The highest record index before the plot. It must grow, and the newest record must carry the
  // name that the plot gives to its ordinates.
  const int32_t before = rec_HighWater();
  ASSERT_EQ(Int("rdsPlotOrdinates(0, 0)"), 0);
  const int32_t last = rec_HighWater();
  ASSERT_GT(last, before);
  char name[64] = {};
  ASSERT_EQ(DN_GetRecName(last, 64, name), 0);
  EXPECT_STREQ(name, "mass ordinate");
  EXPECT_EQ(Int("rdsCloseMassHaul(0)"), 0);
  EXPECT_EQ(haul_NumberMassHauls(0), 1); // the user data stays
  // Road 1 and road -1 do not exist, and each of the four calls reports that with -1.
  for (const char *call : {"rdsOpenMassHaul(1)", "rdsCloseMassHaul(1)", "rdsGenerateMassOrdLines(-1)",
                           "rdsPlotOrdinates(1, 0)"})
    EXPECT_EQ(Int(call), -1) << call;
}

TEST_F(XDesign, AcceptanceMacroDesignsThreeStations) {
  // Without road-level templates in the design: the ground line counts in the area data, and
  // the open sections are those the macro saves.
  road_Get()->settings.flags &= ~(1u << 8);
  ExpectAcceptance("xsection");
}

} // namespace
