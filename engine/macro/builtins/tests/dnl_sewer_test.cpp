// The storm sewer and hydrology table: the definitions of a new project, storing them back,
// the rainfall tables, pipe sections and the record guards.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "core/records/attrib.h"
#include "core/records/sets.h"
#include "core/runtime/engine.h"
#include "core/runtime/settings.h"
#include "core/runtime/settings_groups.h"
#include "macro/builtins/tests/dnl_db_fixture.h"

namespace {

using corvex::testing::TempDir;

class Sewer : public dnltest::DbBuiltins {
protected:
  DnlHostRegisters &R() { return dnl_Registers(); }
  // PIPES with a section: STYPE and SP1, one row per element.
  int AddPipes() {
    auto def = std::make_unique<AttribDef>();
    std::strcpy(def->name, "PIPES");
    std::strcpy(def->name2, "PIPES");
    def->table = 1;
    int start = 1;
    for (const char *name : {"STYPE", "SP1"}) {
      AttribField f;
      std::strcpy(f.name, name);
      f.type = static_cast<int16_t>(name[0] == 'S' && name[1] == 'T' ? 2 : 3);
      f.width = 14, f.decimals = static_cast<int16_t>(f.type == 3 ? 6 : 0);
      f.start = static_cast<int16_t>(start);
      f.minimum = -1e9, f.maximum = 1e9;
      start += f.width;
      def->fields.push_back(f);
    }
    def->rowWidth = start - 1;
    EXPECT_EQ(attrib_AddDef(std::move(def)), 0);
    return attrib_FindDefIndex("PIPES");
  }
  // A two-node branch whose one element is a circular pipe of diameter 2.
  int32_t Branch(int pipes, int shape) {
    int32_t error = 0, number = 2;
    if (!dntype_PtExists(2))
      dntype_PtPut(0, 0, 0, &number, 100, 0, 0, nullptr, &error);
    int32_t nodes[2] = {1, 2};
    const int32_t set = dntype_NewSetRec(0, 2, nodes, &error);
    EXPECT_GT(set, 0) << error;
    EXPECT_EQ(attrib_PutIntAttrib(pipes, "STYPE", shape, set, 1, &error), 0);
    EXPECT_EQ(attrib_PutDblAttrib(pipes, "SP1", 2, set, 1, &error), 0);
    return set;
  }
};

TEST_F(Sewer, DefinitionsOfANewProjectAndAfterPipeSolve) {
  EXPECT_EQ(Int("GetSewerDef()"), 0);
  const double d[6] = {0, 0, 0, 0, 0.01, 1.49};
  for (int k = 0; k < 6; ++k)
    EXPECT_DOUBLE_EQ(R().d[k + 1], d[k]) << k;
  EXPECT_EQ(R().i[1], 2);
  EXPECT_EQ(R().i[2], 1);
  EXPECT_EQ(R().i[3], 2);
  for (int k = 1; k <= 5; ++k)
    EXPECT_STREQ(R().s[k], "") << k;

  EXPECT_EQ(Int("GetHydroDef()"), 0);
  EXPECT_DOUBLE_EQ(R().d[1], 3.0);
  EXPECT_EQ(R().i[2], 5);   // minutes between ordinates
  EXPECT_EQ(R().i[3], 24);  // storm hours
  EXPECT_EQ(R().i[4], 484); // peak rate factor
  EXPECT_EQ(R().i[5], 83);
  const int keys[11] = {2, 5, 10, 25, 50, 100, 0, 0, 0, 0, 0};
  for (int k = 0; k < 11; ++k)
    EXPECT_EQ(R().i[6 + k], keys[k]) << k;
  EXPECT_STREQ(R().s[1], "DRAIN");
  EXPECT_STREQ(R().s[2], "atlanta.rnf");
  EXPECT_STREQ(R().s[3], "ii.scs");

  // PipeSolve sets the profile step and the metric Manning constant even when it fails.
  settings_Get()->units.unitSystem = 1;
  EXPECT_EQ(Int("PipeSolve(5)"), 1); // no PIPES
  Int("GetSewerDef()");
  EXPECT_DOUBLE_EQ(R().d[6], 1.0);
  EXPECT_DOUBLE_EQ(R().d[5], 0.001);
}

TEST_F(Sewer, SettingTheDefinitions) {
  const std::string forty(40, 'a');
  EXPECT_EQ(Int("SetSewerDef(\"" + forty + "\", \"CIRCULAR\", \"24\", \"C\", " +
                "\"12345678901234567890\", 0.1, 0.5, 3, 0.01, 0.02, 1.2, 7, 2, 10)"),
            0);
  Int("GetSewerDef()");
  EXPECT_EQ(std::string(R().s[1]), std::string(32, 'a'));
  EXPECT_STREQ(R().s[2], "CIRCULAR");
  EXPECT_STREQ(R().s[5], "1234567890123456");
  EXPECT_DOUBLE_EQ(R().d[1], 0.1);
  EXPECT_DOUBLE_EQ(R().d[3], 3);
  EXPECT_DOUBLE_EQ(R().d[6], 1.2);
  EXPECT_EQ(R().i[1], 7);
  EXPECT_EQ(R().i[3], 10);
  EXPECT_STREQ(settings_Groups()->pipe.pipeShape, "CIRCULAR");
  EXPECT_NE(Fails("SetSewerDef(\"a\", \"b\", \"c\", \"d\", \"e\", 1, 2, 3, 4, 5, 6, 7, 8, 9.5)")
                .find("Bad argument"),
            std::string::npos);

  // Ten elements keep the keys; eleven replace all, doubles truncated, the rest 0.
  Eval("bTen", "v = newvector(10); SetVector(v, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9); gTen = "
               "SetHydroDef(\"STORM\", \"city.rnf\", \"iii.scs\", 2.5, 1, 10, 6, 300, 84, v);");
  EXPECT_EQ(Global("gTen").v.i, 0);
  Int("GetHydroDef()");
  EXPECT_STREQ(R().s[1], "STORM");
  EXPECT_STREQ(R().s[2], "city.rnf");
  EXPECT_STREQ(R().s[3], "iii.scs");
  EXPECT_DOUBLE_EQ(R().d[1], 2.5);
  EXPECT_EQ(R().i[1], 1);
  EXPECT_EQ(R().i[2], 10);
  EXPECT_EQ(R().i[3], 6);
  EXPECT_EQ(R().i[4], 300);
  EXPECT_EQ(R().i[5], 84);
  EXPECT_EQ(R().i[6], 2);
  EXPECT_EQ(R().i[11], 100);
  Eval("bEleven", "v = newvector(11); SetVector(v, 1, 2, 3.9, \"x\", 5, 6, 7, 8, 9, 10, 11); "
                  "gEleven = SetHydroDef(\"STORM\", \"city.rnf\", \"iii.scs\", 2.5, 1, 10, 6, "
                  "300, 340, v);");
  EXPECT_EQ(Global("gEleven").v.i, 0);
  Int("GetHydroDef()");
  EXPECT_EQ(R().i[5], 84); // the low byte of 340
  const int keys[11] = {1, 2, 3, 0, 5, 6, 7, 8, 9, 10, 11};
  for (int k = 0; k < 11; ++k)
    EXPECT_EQ(R().i[6 + k], keys[k]) << k;
}

TEST_F(Sewer, RainfallTables) {
  TempDir dir;
  const std::string saved = path_GetSupportDir();
  path_SetSupportDir(dir.path().string().c_str());
  dir.Write("city.rnf", "# intensities\n2 5 10\n5 4 5 6\n10 2 2.5 3\n");
  R().d[1] = -1;
  EXPECT_EQ(Int("RainfallInt(\"none.rnf\", 2, 10)"), 1101);
  EXPECT_EQ(Int("RainfallInt(\"city.rnf\", 25, 10)"), 1103);
  EXPECT_EQ(Int("RainfallInt(\"city.rnf\", 5, 10)"), 0);
  EXPECT_DOUBLE_EQ(R().d[1], 2.5);
  EXPECT_GE(R().i[1], 3);
  EXPECT_EQ(Int("RainfallTotal(\"city.rnf\", 5, 10)"), 1104);
  path_SetSupportDir(saved.c_str());
}

TEST_F(Sewer, PipeSectionsAndTheRecordGuards) {
  // No PIPES: 1.
  EXPECT_EQ(Int("PipeProp(1, 1, 1, newvector(4))"), 1);
  const int pipes = AddPipes();
  ASSERT_GE(pipes, 0);
  const int32_t set = Branch(pipes, 1);
  const std::string s = std::to_string(set);
  // Half full: A = pi / 2, P = pi, R = 1 / 2, T = 2.
  Eval("bSection", "gSection = newvector(4); SetVector(gSection, 7, 7, 7, 7); gProp = PipeProp(" +
                       s + ", 1, 1.0, gSection);");
  EXPECT_EQ(Global("gProp").v.i, 0);
  auto *v = static_cast<DnlVector *>(Global("gSection").v.p);
  const double expected[4] = {M_PI / 2, M_PI, 0.5, 2};
  for (int k = 0; k < 4; ++k) {
    ASSERT_EQ(dnl_VectorCells(v)[k].tag, kDnlDouble) << k;
    EXPECT_NEAR(dnl_VectorCells(v)[k].v.d, expected[k], 1e-9) << k;
  }
  // Three elements: 1, the vector untouched.
  Eval("bShort", "gShort = newvector(3); SetVector(gShort, 7, 7, 7); gProp = PipeProp(" + s +
                     ", 1, 1.0, gShort);");
  EXPECT_EQ(Global("gProp").v.i, 1);
  v = static_cast<DnlVector *>(Global("gShort").v.p);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(dnl_VectorCells(v)[k].v.i, 7);
  // A shape the hydraulics do not know: its code, the vector untouched.
  const int32_t odd = Branch(pipes, 9);
  Eval("bOdd", "gOdd = newvector(4); SetVector(gOdd, 7, 7, 7, 7); gProp = PipeProp(" +
                   std::to_string(odd) + ", 1, 1.0, gOdd);");
  EXPECT_EQ(Global("gProp").v.i, 1002);
  EXPECT_EQ(static_cast<DnlVector *>(Global("gOdd").v.p)->count, 4);
  EXPECT_EQ(dnl_VectorCells(static_cast<DnlVector *>(Global("gOdd").v.p))[0].tag, kDnlInteger);

  // The guards: with checking off GetPipeTc gives 0.0 and leaves D1, ComputeHGL_EGL leaves
  // its registers, RouteStreams gives 0.
  R().d[1] = 5;
  R().y[1] = R().y[2] = 6;
  const DnlCell tc = Value("GetPipeTc(9999, 1)");
  EXPECT_EQ(tc.tag, kDnlDouble);
  EXPECT_EQ(tc.v.d, 0.0);
  EXPECT_EQ(R().d[1], 5);
  EXPECT_EQ(Int("ComputeHGL_EGL(9999, 1, 0, 1, 0.01, 100)"), 9999);
  EXPECT_EQ(R().y[1], 6);
  EXPECT_EQ(R().d[1], 5);
  EXPECT_EQ(Int("ComputeHGL_EGL(" + s + ", 5, 0, 1, 0.01, 100)"), set); // too few nodes
  EXPECT_EQ(R().y[2], 6);
  EXPECT_EQ(Int("RouteStreams(9999)"), 0);
  // A guarded pipe without MANHOLES: the registers written, the result the record.
  EXPECT_EQ(Int("ComputeHGL_EGL(" + s + ", 1, 0, 1, 0.01, 100)"), set);
  EXPECT_EQ(R().y[1], 0);
  dnl_SetErrorChecking(1);
  EXPECT_NE(Fails("GetPipeTc(9999, 1)").find("Invalid database access"), std::string::npos);
  EXPECT_NE(Fails("RouteStreams(9999)").find("Invalid database access"), std::string::npos);
  dnl_SetErrorChecking(0);
  EXPECT_EQ(Int("DesignBranch(" + s + ", 1, 71, 0)"), 1); // no MANHOLES
  EXPECT_NE(Fails("DesignBranch(1, 2, 3)").find("Too few arguments"), std::string::npos);
}

} // namespace
