// The registry, the argument checks and guards, and the core and system builtins, run from
// compiled macros.
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>

#include "core/records/sets.h"
#include "core/runtime/engine.h"
#include "macro/tests/dnl_builtins_util.h"
#include "testing/engine_fixture.h"

using dnltest::Builtins;

namespace {

// Runs one-line expressions and small macros against the registered builtins, then compares the
// outcome with what a macro or the host would see. Int and Str wrap an expression in a fresh
// function that stores its value in a global, which the test reads back. EXPECT_FAILS needs the
// run to end with -1 and compares the message in S(0), with the line where the macro stopped
// filled in. Names that a macro assigns without declaring them are globals, and this is how longer
// bodies hand several results to a test. Error checking is state shared by the runtime, so the
// fixture sets it to 0 before and after a test.
TEST_F(Builtins, EveryRegisteredNameIsUniqueAndTheFamiliesComeInTheirOrder) {
  // The global dictionary lists the newest entry first: walk back to the streams.
  std::vector<std::string> names;
  DnlCell cell = static_cast<DnlDictionary *>(dnl_GlobalDictionary().v.p)->first;
  // Entries newer than the last registered one are skipped, so names defined later, such as the
  // fixture's bGuard, stay out of the counts. Without such a marker the walk collects from the
  // start.
  bool seenLast = dnl_LastRegistered() == nullptr;
  while (cell.tag == kDnlVar) {
    auto *entry = static_cast<DnlSymbol *>(cell.v.p);
    std::string name(dnl_StringView(static_cast<DnlString *>(entry->name.v.p)));
    if (name == "STDERR")
      break;
    // Set before the test below, so the last registered entry is itself collected.
    if (entry == dnl_LastRegistered())
      seenLast = true;
    // Inserting at the front turns the newest-first walk into registration order, which the
    // indexes below rely on.
    if (seenLast)
      names.insert(names.begin(), name);
    cell = entry->next;
  }
  // A name registered twice collapses in the set and makes it smaller than the list.
  std::set<std::string> unique(names.begin(), names.end());
  EXPECT_EQ(unique.size(), names.size());
  // 16 core, 178 host requests, 4 system, 13 sewer, 49 library, 156 database, 24 terrain,
  // 14 exchange, 23 coordinate-system and astronomy, 94 geometry (37 angle, COGO and curve,
  // 49 Wendrel and 8 least squares), 2 plot buffer, 10 variables, 103 roads and their 11
  // constants, 59 settings, 23 text and format, 13 keyed arrays, 193 constants.
  constexpr size_t kHost = 178;
  // The offsets are running sums. kLib is 178 + 13 = 191, so ATOI at 20 + kLib is entry 211, right
  // after 16 core, 178 host, 4 system and 13 sewer names.
  constexpr size_t kSewer = 13, kLib = kHost + kSewer; // sewer and hydrology first
  constexpr size_t kDb = 155; // the database rows built, beside AddPtSet
  // 191 + 155 + 24 = 370. The one extra database name, ADDPTSET, is counted in the literal offsets
  // instead, as in 70 + kLib + kDb for the first terrain name.
  constexpr size_t kDtm = 24, kAfterDtm = kLib + kDb + kDtm;
  constexpr size_t kSettings = 59;
  constexpr size_t kRoads = 103, kRoadConstants = 11, kRoadAll = kRoads + kRoadConstants;
  // The families after geometry, in order: plot buffer, variables, roads with their constants,
  // settings, text and format, keyed arrays. They add up to 2 + 10 + 114 + 59 + 23 + 13 = 221.
  constexpr size_t kTexts = 2 + 10 + kRoadAll + kSettings + 23 + 13;
  constexpr size_t kGeo = 94;
  // The sum is 985, the same as 781 builtins plus 204 constants. This has to be an ASSERT: with a
  // shorter list the fixed indexes below would read past its end.
  ASSERT_EQ(names.size(),
            16u + kHost + 4u + kSewer + 49u + 1u + kDb + kDtm + 14u + 23u + kGeo + kTexts + 193u);
  // The checks below mostly pin the first and last name of a family, so a row added or moved shows
  // up at the border where the order breaks. A new builtin needs its family's count changed and
  // also the literal offsets behind it.
  EXPECT_EQ(names[0], "TYPEOF");
  EXPECT_EQ(names[15], "CHDIR");
  EXPECT_EQ(names[16], "INTERNALHOOK");
  EXPECT_EQ(names[15 + kHost], "CCGETSOURCE");
  EXPECT_EQ(names[16 + kHost], "ERRORCHECKING");
  EXPECT_EQ(names[19 + kHost], "COMPILE");
  EXPECT_EQ(names[20 + kHost], "DESIGNBRANCH");
  EXPECT_EQ(names[19 + kLib], "ROUTESTREAMS");
  EXPECT_EQ(names[20 + kLib], "ATOI");
  EXPECT_EQ(names[68 + kLib], "MAKEPATH");
  EXPECT_EQ(names[69 + kLib], "NREC");
  EXPECT_EQ(names[91 + kLib], "ADDPTSET");
  EXPECT_EQ(names[100 + kLib], "POINTASSIGNSYMBOL");
  EXPECT_EQ(names[204 + kLib], "UNITCNV");
  EXPECT_EQ(names[70 + kLib + kDb], "LINKDTM");
  EXPECT_EQ(names[69 + kAfterDtm], "SORTZPTS");
  EXPECT_EQ(names[70 + kAfterDtm], "_X");
  EXPECT_EQ(names[83 + kAfterDtm], "M2");
  EXPECT_EQ(names[84 + kAfterDtm], "CS_CSLOC");
  EXPECT_EQ(names[106 + kAfterDtm], "PROJ_NAME_CODE");
  EXPECT_EQ(names[107 + kAfterDtm], "DEG");
  EXPECT_EQ(names[138 + kAfterDtm], "INTERSECTROW");
  EXPECT_EQ(names[142 + kAfterDtm], "MINIMIZECURVE");
  EXPECT_EQ(names[144 + kAfterDtm], "NEWWENDREL");
  EXPECT_EQ(names[192 + kAfterDtm], "STATIONXLINES");
  EXPECT_EQ(names[193 + kAfterDtm], "INITLEASTSQ");
  EXPECT_EQ(names[200 + kAfterDtm], "FITEXY");
  EXPECT_EQ(names[201 + kAfterDtm], "ADDLINE");
  EXPECT_EQ(names[203 + kAfterDtm], "GETPROJECTVAR");
  EXPECT_EQ(names[209 + kAfterDtm], "SYSVARS");
  EXPECT_EQ(names[213 + kAfterDtm], "RDSGETNUMBERROAD");
  EXPECT_EQ(names[212 + kAfterDtm + kRoads], "RDSGETSKIP");
  EXPECT_EQ(names[213 + kAfterDtm + kRoads], "FIND_LT");
  EXPECT_EQ(names[212 + kAfterDtm + kRoadAll], "SUBGRADE_ARRAY");
  EXPECT_EQ(names[213 + kAfterDtm + kRoadAll], "GETTEXTPTS");
  EXPECT_EQ(names[213 + kAfterDtm + kRoadAll + kSettings], "PROJECTNAME");
  EXPECT_EQ(names[236 + kAfterDtm + kRoadAll + kSettings], "NKA_GETNUMBERINDEX");
  EXPECT_EQ(names[201 + kAfterDtm + kTexts], "TRUE");
  EXPECT_EQ(names.back(), "NKA_TYPE_DOUBLE");
  // 781 builtins and 204 named constants in all.
  size_t builtins = 0;
  for (const std::string &name : names) {
    const int32_t tag = dnl_Lookup(dnl_GlobalDictionary(), name)->value.tag;
    builtins += tag == kDnlCode || tag == kDnlUiCode ? 1 : 0;
  }
  EXPECT_EQ(builtins, 781u);
  // The 193 constants at the end of the list and the 11 road constants in its middle.
  EXPECT_EQ(names.size() - builtins, 204u);
  // Stops at 201 + 370 + 221 = 792, where TRUE opens the closing run of constants. Before that,
  // entries 16 to 193 must be host requests and 686 to 696 the integer road constants; the rest
  // must be plain code.
  for (size_t k = 0; k < 201 + kAfterDtm + kTexts; ++k) {
    const bool host = k >= 16 && k < 16 + kHost;
    const size_t roadConstants = 213 + kAfterDtm + kRoads;
    const bool constant = k >= roadConstants && k < roadConstants + kRoadConstants;
    EXPECT_EQ(dnl_Lookup(dnl_GlobalDictionary(), names[k])->value.tag,
              host ? kDnlUiCode : constant ? kDnlInteger : kDnlCode)
        << names[k];
  }
}

// typeof hands the cell's tag to the macro as a plain integer. The literal numbers pin values that
// macros may compare with, so renumbering the tags breaks this test.
TEST_F(Builtins, TypeofAndSizeof) {
  EXPECT_EQ(Int("typeof(1.5)"), 12);
  EXPECT_EQ(Int("typeof(nil)"), 0);
  EXPECT_EQ(Int("typeof(\"a\")"), 5);
  // A number has size 0, while strings and vectors give their element count.
  EXPECT_EQ(Int("sizeof(42)"), 0);
  EXPECT_EQ(Int("sizeof(\"abcd\")"), 4);
  EXPECT_EQ(Int("sizeof(newvector(7))"), 7);
  EXPECT_EQ(Int("sizeof(newstring(3))"), 3);
  EXPECT_EQ(Int("typeof(funcID(\"typeof\"))"), kDnlCode);
  // An unknown name gives nil, not an error, so a macro can probe for a function before calling
  // it.
  EXPECT_EQ(Int("typeof(funcID(\"noSuchNameAnywhere\"))"), 0);
}

// The function value goes through the local f, so the call takes its target from a variable and
// not from a name: 2 * 21 = 42.
TEST_F(Builtins, AFunctionValueFromFuncIdCanBeCalled) {
  EXPECT_EQ(Result("bTwice(x) { return 2 * x; } bFunc(; f) { f = funcID(\"bTwice\"); "
                   "return f(21); }",
                   "bFunc"),
            42);
}

// The number that ends the message depends on the error. For a wrong count it is the number of
// arguments wanted, here 2 for strcmp with three and with one. For a wrong type it is the
// argument's position.
TEST_F(Builtins, ArgumentCountAndTypeErrorsStopTheMacro) {
  // strcmp wants two arguments.
  EXPECT_FAILS("strcmp(\"a\", \"b\", \"c\")", "Too many arguments: Line:%d 2");
  EXPECT_FAILS("strcmp(\"a\")", "Too few arguments: Line:%d 2");
  // Drops the lines of the failures above, so that textLines[0] is the type detail of the getenv
  // call.
  host.Reset();
  EXPECT_FAILS("getenv(5)", "Bad argument type: Line:%d 0");
  ASSERT_FALSE(host.textLines.empty());
  EXPECT_EQ(host.textLines[0], "Expected STRING: Got INTEGER");
  // Positions count from the last argument.
  EXPECT_FAILS("strncmp(\"a\", 2, 3)", "Bad argument type: Line:%d 1");
}

// The result is the number of elements stored: five values for a vector of two give 2, and the
// surplus is ignored. In the last case nil leaves the 1 in place but still uses up its position,
// so 9 lands in element 1 and the sum is 1 * 10 + 9 = 19.
TEST_F(Builtins, SetVectorStoresWhileTheVectorLasts) {
  EXPECT_EQ(Result("bSv(; v) { v = newvector(2); return SetVector(v, 1, 2, 3, 4, 5); }", "bSv"), 2);
  // v is a local of the wrapper function, so the vector is handed to the test through the global
  // gV.
  Eval("bSv2", "v = newvector(3); SetVector(v, 7, 2.5, \"abc\"); gV = v;");
  auto *v = static_cast<DnlVector *>(Global("gV").v.p);
  DnlCell *cells = dnl_VectorCells(v);
  EXPECT_EQ(cells[0].v.i, 7);
  EXPECT_EQ(cells[1].v.d, 2.5);
  EXPECT_EQ(dnltest::Text(cells[2]), "abc");
  // Another kind leaves its element as it was.
  EXPECT_EQ(Result("bSv3(; v) { v = newvector(2); SetVector(v, 1, 2); SetVector(v, nil, 9); "
                   "return v[0] * 10 + v[1]; }",
                   "bSv3"),
            19);
}

TEST_F(Builtins, PrintSendsAnEmptyLineThenEveryValue) {
  Eval("bPrint", "print(1, 2.5, \"a\");");
  ASSERT_FALSE(host.textLines.empty());
  EXPECT_EQ(host.textLines[0], "");
  // Numbers go out with a space after them and doubles with six decimals; the string goes out as
  // it is.
  EXPECT_EQ(host.statusTexts, (std::vector<std::string>{"1 ", "2.500000 ", "a"}));
}

// Mode 0 picks the functions whose name starts with DNL and shows them in capitals without that
// prefix, so DNLlfroads becomes LFROADS. Mode 1 also shows other functions, marked by a leading
// space, and global variables, marked by a star.
TEST_F(Builtins, ListFunctionsZeroShowsOnlyMacroCommands) {
  ASSERT_EQ(dnltest::Compile("DNLlfroads() { return 1; } lfOther() { return 2; }"), 1);
  // Clears what the compile may have sent, so that the lines below come from the listing.
  host.Reset();
  Eval("bList", "ListFunctions(0);");
  EXPECT_NE(std::find(host.textLines.begin(), host.textLines.end(), "LFROADS"),
            host.textLines.end());
  for (const std::string &line : host.textLines)
    EXPECT_EQ(line.find("OTHER"), std::string::npos) << line;
  host.Reset();
  Eval("bList1", "gNotAFunction = 1; ListFunctions(1);");
  EXPECT_NE(std::find(host.textLines.begin(), host.textLines.end(), " LFOTHER"),
            host.textLines.end());
  EXPECT_NE(std::find(host.textLines.begin(), host.textLines.end(), "*GNOTAFUNCTION"),
            host.textLines.end());
  // The builtins themselves are not listed.
  EXPECT_EQ(std::find(host.textLines.begin(), host.textLines.end(), " TYPEOF"),
            host.textLines.end());
}

TEST_F(Builtins, HiwordIsWin32AndTheEnvironment) {
  EXPECT_EQ(Int("HIWORD(0x12345678)"), 0x1234);
  // The high half comes back without sign extension: -1 gives 65535, not -1.
  EXPECT_EQ(Int("HIWORD(-1)"), 0xffff);
  EXPECT_EQ(Int("IsWin32()"), 0);
  corvex::testing::ScopedEnv env("DNL_BUILTIN_TEST", "seven");
  EXPECT_EQ(Str("getenv(\"DNL_BUILTIN_TEST\")"), "seven");
  EXPECT_EQ(Str("getenv(\"DNL_BUILTIN_NOT_SET_X\")"), "");
}

TEST_F(Builtins, FindFileFillsTheRegisters) {
  corvex::testing::TempDir dir;
  std::string file = dir.Write("found.txt", "12345");
  EXPECT_EQ(Int("FindFile(\"" + file + "\", 1)"), 1);
  EXPECT_EQ(S(1), file);
  // The size in bytes of the text written above.
  EXPECT_EQ(dnl_Registers().i[2], 5);
  EXPECT_NE(dnl_Registers().i[1] & 0100000, 0); // a regular file
  // The / binds tighter than +, so the path is joined before the quotes are put around it.
  EXPECT_EQ(Int("FindFile(\"" + dir / "missing.txt" + "\", 1)"), 0);
}

TEST_F(Builtins, TextStreamsWriteAndReadBack) {
  corvex::testing::TempDir dir;
  std::string file = dir / "t.txt";
  // The macro reader takes lines of at most 200 characters: keep the path on a line of its own.
  EXPECT_EQ(Result("bWrite(; f) {\n f = fopen(\"" + file +
                       "\",\n \"w\"); putc(f, 65); fputs(12, f); fputs(\" x\\n\", f); "
                       "fputs(2.5, f); fclose(f); return 1; }",
                   "bWrite"),
            1);
  // 65 is written as the character A, and fputs formats numbers itself: 12 without the trailing
  // space that print adds, 2.5 with six decimals.
  EXPECT_EQ(corvex::testing::ReadFile(file), "A12 x\n2.500000");
  // getc takes the A, so the first fgets returns the rest of that line without its newline. The
  // second one runs into the end of the file, which feof then reports. After rewind the A is read
  // again.
  Eval("bRead", "f = fopen(\n\"" + file +
                    "\",\n \"r\"); gC = getc(f); gL = fgets(100, f); "
                    "gL2 = fgets(100, f); gE = feof(f); gR = rewind(f); gC2 = getc(f); fclose(f);");
  EXPECT_EQ(Global("gC").v.i, 'A');
  EXPECT_EQ(dnltest::Text(Global("gL")), "12 x");
  EXPECT_EQ(dnltest::Text(Global("gL2")), "2.500000");
  // The end of the file is reported as 16, not 1, so a macro should test for nonzero instead of
  // comparing with 1.
  EXPECT_EQ(Global("gE").v.i, 16);
  EXPECT_EQ(Global("gR").v.i, 1);
  EXPECT_EQ(Global("gC2").v.i, 'A');
  // A file that can't be opened gives nil, whose tag is 0.
  EXPECT_EQ(Int("typeof(fopen(\"" + dir / "none.txt" + "\", \"r\"))"), 0);
  // putc takes the stream first: a character first is a type error.
  EXPECT_FAILS("putc(65, stdout)", "Bad argument type: Line:%d 1");
}

TEST_F(Builtins, GetcwdAndChdir) {
  corvex::testing::TempDir dir;
  char before[4096];
  // The working directory belongs to the whole process, so it is saved here and restored at the
  // end; otherwise later tests would run in the temporary directory.
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  EXPECT_EQ(Int("chdir(\"" + dir.path().string() + "\")"), 0);
  std::string now = Str("getcwd()");
  EXPECT_EQ(now, S(1));
  // getcwd gives the path with symbolic links resolved, so the temporary directory has to be made
  // canonical before the two can be compared.
  EXPECT_EQ(std::filesystem::path(now), std::filesystem::canonical(dir.path()));
  EXPECT_EQ(Int("chdir(\"" + dir / "no-such-dir" + "\")"), -1);
  ASSERT_EQ(chdir(before), 0);
}

// bCompiledLater doesn't exist yet when bCompiler is compiled. The name is looked up as a global
// when the call runs, by which time Compile has defined it. The -1 keeps a failed compile apart
// from a wrong result.
TEST_F(Builtins, AMacroCallsWhatItCompiled) {
  corvex::testing::TempDir dir;
  std::string file = dir.Write("bcomp.dnl", "bCompiledLater() { return 77; }\n");
  EXPECT_EQ(Result("bCompiler() { if (Compile(\"" + file +
                       "\") != 1) return -1; "
                       "return bCompiledLater(); }",
                   "bCompiler"),
            77);
  EXPECT_EQ(Int("Compile(\"" + dir / "absent.dnl" + "\")"), 0);
}

TEST_F(Builtins, ErrorCheckingTurnsAFailedGuardIntoAnError) {
  // Without an argument the current setting is returned; with one, the new setting.
  EXPECT_EQ(Int("ErrorChecking()"), 0);
  EXPECT_FAILS("ErrorChecking(1, 2)", "Too many arguments: Line:%d 1");
  corvex::testing::CurrentProject project;
  // Off: the guard fails quietly and the builtin goes on.
  EXPECT_EQ(Int("bGuard(0)"), 0);
  // The setting outlives the macro that made it, so the two failures below, run as separate
  // macros, still see it.
  EXPECT_EQ(Int("ErrorChecking(1)"), 1);
  EXPECT_FAILS("bGuard(0)", "Invalid database access 7. Near line %d");
  // -5 fails because the project has no point 5, not because of its sign: the point guard accepts
  // -12 when point 12 exists.
  EXPECT_FAILS("bGuard(-5)", "Invalid database access 7. Near line %d");
  EXPECT_EQ(Int("ErrorChecking(0)"), 0);
  // Called straight from the test with checking off again, because with checking on a failed guard
  // would raise an error to stop a macro, and none is running.
  EXPECT_EQ(dnl_GuardRecord(99999), 0);
  EXPECT_EQ(dnl_GuardLayer(-1), 0);
  EXPECT_EQ(dnl_IsClosedRec(99999), 0);
}

// A database builtin given point 0 (or no set): with error checking off it gives its failure
// value and the macro goes on; on, the macro stops with the access error of the guard.
TEST_F(Builtins, AddPtSetUnderErrorCheckingOffAndOn) {
  corvex::testing::CurrentProject project;
  for (int32_t k = 1; k <= 3; ++k)
    ASSERT_GT(corvex::testing::AddTestPoint(k, nullptr, k, 2 * k, 0), 0);
  // The set starts with points 1 and 2, which leaves 3 as an existing point that can still be
  // added.
  int32_t points[2] = {1, 2};
  int32_t error = 0;
  const int32_t set = dntype_NewSetRec(0, 2, points, &error);
  ASSERT_GT(set, 0);
  const std::string s = std::to_string(set);

  EXPECT_EQ(Int("AddPtSet(" + s + ", 3)"), 3);
  EXPECT_EQ(dntype_SetCount(set), 3);
  // Off: the point as given, 0 for what is not a set; nothing stored.
  EXPECT_EQ(Int("AddPtSet(" + s + ", 0)"), 0);
  // Point 77 doesn't exist, yet its number comes back just as it does after a successful add. With
  // checking off, the result alone doesn't tell a macro whether the point was stored.
  EXPECT_EQ(Int("AddPtSet(" + s + ", 77)"), 77);
  EXPECT_EQ(Int("AddPtSet(99999, 1)"), 0);
  EXPECT_EQ(dntype_SetCount(set), 3);
  // On: the macro stops (status -1, checked by Fails) with the guard's code.
  EXPECT_EQ(Int("ErrorChecking(1)"), 1);
  EXPECT_FAILS("AddPtSet(" + s + ", 0)", "Invalid database access 7. Near line %d");
  // The code tells which guard failed: 7 for the point, 74 for the set.
  EXPECT_FAILS("AddPtSet(99999, 1)", "Invalid database access 74. Near line %d");
  EXPECT_EQ(dntype_SetCount(set), 3);
  EXPECT_FAILS("AddPtSet(" + s + ")", "Too few arguments: Line:%d 2");
}

TEST_F(Builtins, TheGuardsAcceptWhatExists) {
  corvex::testing::CurrentProject project;
  // 12 is the point number, while the returned value is the record number. The guards below take
  // one or the other, and the two must not be mixed up.
  int32_t record = corvex::testing::AddTestPoint(12, nullptr, 1, 2, 3);
  ASSERT_GT(record, 0);
  EXPECT_EQ(dnl_GuardPoint(12), 1);
  EXPECT_EQ(dnl_GuardPoint(-12), 1);
  // INT32_MIN has no positive counterpart, so it can't be negated like -12 and has to be refused.
  EXPECT_EQ(dnl_GuardPoint(INT32_MIN), 0);
  EXPECT_EQ(dnl_GuardRecord(record), 1);
  EXPECT_EQ(dnl_GuardRecordNodes(record, 1, 0), 1);
  EXPECT_EQ(dnl_GuardRecordNodes(record, 3, 0), 0);
  EXPECT_EQ(dnl_GuardLayer(0), 1);
  EXPECT_EQ(dnl_IsClosedRec(record), 0);
}

} // namespace
