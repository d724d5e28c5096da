// The builtin tables and the host-request builtins, served by the DNL test host.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/runtime/ini.h"
#include "macro/builtins/dnl_table.h"
#include "macro/tests/dnl_builtins_util.h"
#include "testing/dnl_test_host.h"
#include "testing/engine_fixture.h"

namespace {

using corvex::testing::DnlTestHost;

// Checks the builtin tables as data, then runs their request rows through a test host that records
// each request as text: the code, followed by the registers that changed. Call compiles a body as
// a macro function and executes it, Request expects one stop and its answer, and Stops expects an
// error before any request. Prime fills the registers with known values beforehand, so a line
// shows what the call itself wrote. One test derives the expected line from each row's argument
// slots; the later ones cover rows whose arguments don't follow that pattern. Upper folds names,
// to find repeats that differ just in case.
std::string Upper(std::string text) {
  for (char &c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(BuiltinTables, RequestGroupsHoldTheirCountsAndNoNameRepeats) {
  const std::vector<std::pair<DnlBuiltinTable, size_t>> requests = {
      {dnl_HostServiceRequests(), 33}, {dnl_DialogRequests(), 30}, {dnl_PickerRequests(), 29},
      {dnl_ListBoxRequests(), 24},     {dnl_ViewRequests(), 30},   {dnl_PickingRequests(), 32}};
  for (const auto &[table, count] : requests) {
    EXPECT_EQ(table.size(), count) << table.front().name;
    for (const DnlBuiltinRow &row : table)
      EXPECT_TRUE(row.request) << row.name;
  }
  // Every table in its place (the database table holds every name, the rows not built yet
  // without an entry).
  const std::vector<std::pair<std::string, size_t>> groups = {
      {"core", 16},         {"host services", 33}, {"dialogs", 30},     {"pickers", 29},
      {"list boxes", 24},   {"views", 30},         {"picking", 32},     {"system", 4},
      {"sewer", 13},        {"library", 49},       {"database", 156},   {"terrain", 24},
      {"exchange", 14},    {"coordinate systems", 23},
      {"geometry", 94},     {"plot buffer", 2},    {"variables", 10},
      {"roads", 103},       {"settings", 59},      {"texts", 23},         {"keyed arrays", 13}};
  // Stops the test on a differing length, since the loop below indexes both lists with the same k.
  // A group that is added or moved must be changed in the same place in the list above.
  ASSERT_EQ(dnl_BuiltinGroups().size(), groups.size());
  for (size_t k = 0; k < groups.size(); ++k) {
    EXPECT_EQ(dnl_BuiltinGroups()[k].name, groups[k].first);
    EXPECT_EQ(dnl_BuiltinGroups()[k].table().size(), groups[k].second) << groups[k].first;
  }
  std::set<std::string> names;
  size_t rows = 0;
  for (const DnlBuiltinGroup &group : dnl_BuiltinGroups()) {
    for (const DnlBuiltinRow &row : group.table()) {
      ++rows;
      // The insert reports false for a name already seen, in this group or an earlier one. Names
      // are compared in upper case, so "GetBlock" and "GETBLOCK" would count as a repeat.
      EXPECT_TRUE(names.insert(Upper(row.name)).second) << row.name << " in " << group.name;
      // The database table is the one group allowed to have rows without an entry. A request row
      // there gets no such exemption.
      const bool waiting = group.table == dnl_DatabaseBuiltins && !row.request;
      // A request row needs its own host entry or a positive code to send; any other row needs an
      // entry to call.
      EXPECT_TRUE(row.request ? row.hostEntry || row.code > 0 : row.entry || waiting) << row.name;
    }
  }
  EXPECT_EQ(rows, names.size());
}

class Requests : public dnltest::Builtins {
protected:
  // The escape limit and total live outside the fixture, so they are set to known values here and
  // put back in TearDown. The tests count on the limit of 100 and on registers that are already
  // primed.
  void SetUp() override {
    dnltest::Builtins::SetUp();
    savedLimit = ini_SetEscCount(100);
    dnl_SetEscapeTotal(0);
    DnlTestHost::Prime();
  }
  void TearDown() override {
    ini_SetEscCount(savedLimit);
    dnl_SetEscapeTotal(0);
    dnltest::Builtins::TearDown();
  }

  // Compiles `body` as a function of its own, which returns the value of the last request
  // expression, and runs it through the test host.
  DnlTestHost::Run Call(const std::string &body) {
    // The names after the semicolon are locals, so a body may use v, i and s without declaring
    // them. Arguments written as "v" by ArgText rely on this.
    std::string name = Next();
    EXPECT_EQ(dnltest::Compile(name + "(; v, i, s) {\n" + body + ";\n}"), 1) << S(0);
    return testHost.Execute(name, 2);
  }

  // The request line of a call that stops once; the answer comes back as its value.
  std::string Request(const std::string &call, int answer = 0) {
    // A body with statements before its call must bring its own return; a plain call gets one put
    // in front. The search is for "return " with the blank, anywhere in the text.
    DnlTestHost::Run run =
        Call(call.find("return ") == std::string::npos ? "return " + call : call);
    EXPECT_EQ(run.status, 0) << call << ": " << S(0);
    EXPECT_EQ(run.ret, answer) << call;
    // Any number of requests other than one comes back as a count in angle brackets, so "<0>" is
    // how a test states that the host was not asked at all.
    return run.requests.size() == 1 ? run.requests[0]
                                    : "<" + std::to_string(run.requests.size()) + ">";
  }

  // The call stops the macro before any request; its message (framed, with the line).
  std::string Stops(const std::string &call) {
    DnlTestHost::Run run = Call(call);
    EXPECT_EQ(run.status, -1) << call;
    EXPECT_TRUE(run.requests.empty()) << call;
    // The error text is left in S0, so it must be read before the next call.
    return S(0);
  }

  DnlTestHost testHost;
  corvex::testing::CurrentProject project;
  int savedLimit = 100;
};

// Every register but S0 and S1 (an error's message), I1 to I4 as the start sets them.
struct Snapshot {
  DnlHostRegisters r;
  // A run begins by setting I1 to I4 to 0, which would differ from the primed values even if the
  // builtin wrote nothing. The copy gets the same zeros; the end r.i + 5 is exclusive.
  Snapshot() {
    std::memcpy(&r, &dnl_Registers(), sizeof r);
    std::fill(r.i + 1, r.i + 5, 0);
  }
  // Compares array by array, because S0 and S1 must be left out: the text comparison starts at
  // s[2] and is shorter by two strings. The doubles are compared by their bytes, which suits a
  // test for untouched registers.
  bool Same() const {
    const DnlHostRegisters &now = dnl_Registers();
    return std::memcmp(r.i, now.i, sizeof r.i) == 0 && std::memcmp(r.d, now.d, sizeof r.d) == 0 &&
           std::memcmp(r.x, now.x, sizeof r.x) == 0 && std::memcmp(r.y, now.y, sizeof r.y) == 0 &&
           std::memcmp(r.z, now.z, sizeof r.z) == 0 &&
           std::memcmp(r.s[2], now.s[2], sizeof r.s - 2 * sizeof r.s[0]) == 0;
  }
};

// A value of the kind for argument k, and the register text it leaves.
std::string ArgText(DnlArgKind kind, int k) {
  switch (kind) {
  case DnlArgKind::kInt:
    // The value depends on the position, so two swapped arguments show up: the third integer is
    // 13, the third number 3.5 and the third text a3.
    return std::to_string(10 + k);
  case DnlArgKind::kNum:
    return std::to_string(k) + ".5";
  case DnlArgKind::kStr:
    return "\"a" + std::to_string(k) + "\"";
  case DnlArgKind::kVec:
    // The vector is passed by variable name, so the caller must fill v before the call.
    return "v";
  }
  return "";
}

// Per kind: a value of another kind, the expected and the got type names of its error.
struct Misuse {
  const char *wrong;
  const char *expected;
  const char *got;
};
Misuse MisuseOf(DnlArgKind kind) {
  switch (kind) {
  case DnlArgKind::kInt:
    return {"1.5", "INTEGER", "DOUBLE"};
  case DnlArgKind::kNum:
    // A number slot also takes integers, so its wrong value has to be a text. An integer slot, in
    // contrast, refuses 1.5.
    return {"\"x\"", "DOUBLE", "STRING"};
  case DnlArgKind::kStr:
    return {"3", "STRING", "INTEGER"};
  case DnlArgKind::kVec:
    return {"3", "VECTOR", "INTEGER"};
  }
  return {};
}

// The request line the host sees for the row called with ArgText's values (v a vector of
// 7 and 9).
std::string Expected(const DnlBuiltinRow &row) {
  // Maps keep the registers in ascending order whatever the order of the arguments, which matches
  // the order the host writes them in: integers, doubles, points, then texts.
  std::map<int, std::string> ints, doubles, strings;
  std::map<int, std::vector<std::string>> points;
  for (int k = 1; k <= row.argc; ++k) {
    const DnlArgSlot &a = row.args[k - 1];
    switch (a.reg) {
    case DnlReg::kI:
      ints[a.index] = std::to_string(10 + k);
      break;
    case DnlReg::kD:
      doubles[a.index] = std::to_string(k) + ".5";
      break;
    case DnlReg::kX:
    case DnlReg::kY:
    case DnlReg::kZ:
      // The three coordinates of a point are appended as they come, so this relies on a row
      // listing X, Y and Z in that order. The output below reads three entries per point.
      points[a.index].push_back(std::to_string(k) + ".5");
      break;
    case DnlReg::kS:
      strings[a.index] = "a" + std::to_string(k);
      break;
    case DnlReg::kNone:
      if (a.kind == DnlArgKind::kVec) {
        // A vector has no single register: its length goes to I4 and its elements follow from I5.
        // The elements 7 and 9.8 arrive as 7 and 9, because they are cut to integers.
        ints[4] = "2";
        ints[5] = "7";
        ints[6] = "9";
      }
      break;
    }
  }
  std::string out = std::to_string(row.code);
  for (const auto &[n, v] : ints)
    out += " I" + std::to_string(n) + "=" + v;
  for (const auto &[n, v] : doubles)
    out += " D" + std::to_string(n) + "=" + v;
  for (const auto &[n, v] : points)
    out += " P" + std::to_string(n) + "=" + v[0] + "," + v[1] + "," + v[2];
  for (const auto &[n, v] : strings)
    out += " S" + std::to_string(n) + "=" + v;
  return out;
}

// The pointers outlive the loop variable, so the tables must be views of rows that stay in place.
std::vector<const DnlBuiltinRow *> RequestRows() {
  std::vector<const DnlBuiltinRow *> rows;
  for (DnlBuiltinTable table :
       {dnl_HostServiceRequests(), dnl_DialogRequests(), dnl_PickerRequests(),
        dnl_ListBoxRequests(), dnl_ViewRequests(), dnl_PickingRequests()})
    for (const DnlBuiltinRow &row : table)
      rows.push_back(&row);
  return rows;
}

// The count may exceed the row's own number of arguments; the extra ones are written as integers.
// Positions start at 1, so the default 0 for wrong spoils no argument. With two integer slots,
// count 2 and wrong 2, the list is "(11, 1.5)".
std::string CallOf(const DnlBuiltinRow &row, int count, int wrong = 0) {
  std::string call = std::string(row.name) + "(";
  for (int k = 1; k <= count; ++k) {
    const DnlArgKind kind = k <= row.argc ? row.args[k - 1].kind : DnlArgKind::kInt;
    call +=
        (k > 1 ? ", " : "") + (k == wrong ? std::string(MisuseOf(kind).wrong) : ArgText(kind, k));
  }
  return call + ")";
}

TEST_F(Requests, EveryRowRequestsItsCodeWithExactlyItsRegistersAndRefusesMisuse) {
  // Raised before each use, so the first row tested is answered with 501 and no two rows share an
  // answer. A value left from an earlier row would not pass.
  int answer = 500;
  for (const DnlBuiltinRow *row : RequestRows()) {
    const std::string name = row->name;
    // The abort count and the hook have codes of their own (below).
    if (name == "EscapeCount" || name == "InternalHook")
      continue;
    SCOPED_TRACE(name);
    const std::string vector = "v = newvector(2); v[0] = 7; v[1] = 9.8;\n";
    DnlTestHost::Prime();
    testHost.Answer(row->code, ++answer);
    EXPECT_EQ(Request(vector + "return " + CallOf(*row, row->argc), answer), Expected(*row));

    // A count above and one below what the row accepts.
    DnlTestHost::Prime();
    // Taken after priming, so it holds what the registers must still contain once the wrong number
    // of arguments has been refused.
    Snapshot before;
    EXPECT_EQ(Stops(vector + CallOf(*row, row->argc + 1)),
              AtLine("Too many arguments: Line:%d " + std::to_string(row->bound)));
    EXPECT_TRUE(before.Same());
    // A row that can be called without arguments has no count that is too small.
    if (row->minArgs > 0) {
      EXPECT_EQ(Stops(vector + CallOf(*row, row->minArgs - 1)),
                AtLine("Too few arguments: Line:%d " + std::to_string(row->bound)));
      EXPECT_TRUE(before.Same());
    }

    // A wrong type of each argument in turn.
    for (int k = 1; k <= row->argc; ++k) {
      SCOPED_TRACE(k);
      // These two cases are checked while the arguments are being copied, not before. The text of
      // a SelectString row fails with a message of its own, and WinHelp has by then filled
      // registers, so the comparison with the snapshot is skipped for both.
      const bool selectText = name.ends_with("SelectString") && k == 4;
      const bool helpFile = name == "WinHelp" && k == 4;
      DnlTestHost::Prime();
      Snapshot primed;
      // Clears the lines of the previous call, so that textLines[0] below belongs to this one.
      host.Reset();
      const std::string message = Stops(vector + CallOf(*row, row->argc, k));
      if (selectText) {
        EXPECT_EQ(message, "**Syntax Error: Data was not a string variable.");
        continue;
      }
      // The number in the message counts the arguments after the bad one: in a row of four, a bad
      // first argument gives 3 and a bad last one 0.
      EXPECT_EQ(message, AtLine("Bad argument type: Line:%d " + std::to_string(row->argc - k)));
      const Misuse misuse = MisuseOf(row->args[k - 1].kind);
      ASSERT_FALSE(host.textLines.empty());
      EXPECT_EQ(host.textLines[0],
                std::string("Expected ") + misuse.expected + ": Got " + misuse.got);
      if (!helpFile) {
        EXPECT_TRUE(primed.Same());
      }
    }
  }
}

TEST_F(Requests, EscapeCountPollsOnceTheTotalPassesTheLimit) {
  // A hundred counts of 1 go on with 0, I1 counting up and I2 the limit; the 101st polls.
  DnlTestHost::Run run = Call("i = 0;\n"
                              "while (i < 100) {\n"
                              "  if (EscapeCount(1) != 0 || _i(1) != i + 1 || _i(2) != 100)\n"
                              "    return -1 - i;\n"
                              "  i++;\n"
                              "}\n"
                              "return EscapeCount(1) + 10");
  EXPECT_EQ(run.status, 0);
  // The hundred counts bring the total to 100, which is not above the limit. The next makes 101
  // and sends the request; the host's default answer 0 plus 10 is the result.
  EXPECT_EQ(run.ret, 10);
  EXPECT_EQ(run.requests, std::vector<std::string>{"1 I2=100"}); // I1 0 as at the start
  EXPECT_EQ(dnl_Registers().i[1], 0);
  // The count starts again, and lives on after the macro.
  EXPECT_EQ(Request("EscapeCount(7)"), "<0>");
  EXPECT_EQ(dnl_EscapeTotal(), 7);
  // Clears the 7 left by the previous run, so that the 250 alone passes the limit. The poll then
  // returns the host's answer and sets the total back to 0.
  dnl_SetEscapeTotal(0);
  testHost.Answer(1, 3);
  EXPECT_EQ(Request("EscapeCount(250)", 3), "1 I2=100");
  EXPECT_EQ(dnl_Registers().i[1], 0);
  EXPECT_EQ(dnl_EscapeTotal(), 0);
  // 100 is not above the limit; the sum saturates instead of overflowing.
  EXPECT_EQ(Request("EscapeCount(100)"), "<0>");
  dnl_SetEscapeTotal(-2147483600);
  // The exact sum would be -4294967200, below the 32-bit range, so the total stays at INT32_MIN. A
  // negative total is not above the limit and causes no poll.
  EXPECT_EQ(Request("EscapeCount(-2147483600)"), "<0>");
  EXPECT_EQ(dnl_EscapeTotal(), INT32_MIN);
  EXPECT_EQ(dnl_Registers().i[1], INT32_MIN);
}

TEST_F(Requests, InternalHookPassesTheMacrosCodeAndRefusesNegativeOnes) {
  // Code 0 makes no request and yields 0, so the expression gives 4.
  EXPECT_EQ(Request("InternalHook(0) + 4", 4), "<0>");
  testHost.Answer(77, 9);
  // The argument itself becomes the request code, so the line is "77" with no register after it.
  EXPECT_EQ(Request("InternalHook(77)", 9), "77");
  EXPECT_EQ(Stops("InternalHook(-1)"), AtLine(" Line:%d Argument 1 out of range"));
  EXPECT_EQ(Stops("InternalHook(-2)"), AtLine(" Line:%d Argument 1 out of range"));
}

TEST_F(Requests, FileDialogsTakeAnOptionalSeventhText) {
  // An old text in S5 shows that leaving out the seventh argument clears the register instead of
  // passing on what was there; the line below ends in an empty S5.
  dnl_SetRegisterString(5, "earlier");
  EXPECT_EQ(Request("OpenFile(1, \"a\", \"b\", \"c\", \"d\", \"e\")"),
            "236 I1=1 S0=a S1=b S2=c S3=d S4=e S5=");
  // S0 to S4 still hold the same texts from the call before, so the line lists just S5. I1 is
  // listed because a run starts it at 0.
  EXPECT_EQ(Request("SaveAs(2, \"a\", \"b\", \"c\", \"d\", \"e\", \"f\")"), "245 I1=2 S5=f");
  EXPECT_EQ(Stops("OpenFile(1, \"a\", \"b\", \"c\", \"d\")"),
            AtLine("Too few arguments: Line:%d 6"));
  // The seventh is checked first.
  EXPECT_EQ(Stops("SaveAs(1.5, \"a\", \"b\", \"c\", \"d\", \"e\", 7)"),
            AtLine("Bad argument type: Line:%d 0"));
}

TEST_F(Requests, WinHelpTakesItsFourthArgumentByTheSecond) {
  EXPECT_EQ(Request("WinHelp(1, 257, \"f\", \"topic\")"), "355 I1=1 I2=257 S1=f S4=topic");
  // With 257 as the second argument the fourth is a text and goes to S4; with 3 it is an integer
  // and goes to I3.
  EXPECT_EQ(Request("WinHelp(1, 3, \"g\", 5)"), "355 I1=1 I2=3 I3=5 S1=g");
  // The first three are copied before the fourth fails.
  DnlTestHost::Prime();
  EXPECT_EQ(Stops("WinHelp(1, 257, \"f\", 5)"), AtLine("Bad argument type: Line:%d 0"));
  EXPECT_EQ(dnl_Registers().i[1], 1);
  EXPECT_EQ(dnl_Registers().i[2], 257); // S1 is the error's second line
  // The second argument 1 wants no text either, so the topic is refused. The bad argument is the
  // last one, hence 0 in the message.
  EXPECT_EQ(Stops("WinHelp(1, 1, \"f\", \"topic\")"), AtLine("Bad argument type: Line:%d 0"));
}

TEST_F(Requests, LongTextsArriveCutTo2999Bytes) {
  // Doubling from one character first reaches 4000 at 4096, well past the limit.
  DnlTestHost::Run run = Call("s = \"x\";\nwhile (strlen(s) < 4000) s = s + s;\n"
                              "return AddReportLine(s)");
  ASSERT_EQ(run.status, 0) << S(0);
  // Building the string from the register reads up to its terminator, so this checks both the 2999
  // characters and that the cut text is terminated.
  EXPECT_EQ(std::string(dnl_Registers().s[0]), std::string(2999, 'x'));
}

TEST_F(Requests, OptionalArgumentsTakeTheirDefaults) {
  EXPECT_EQ(Request("ListBoxFindString(1, 2, \"a\")"), "253 I1=1 I2=2 I3=-1 S0=a");
  // S0 already holds "a" from the previous call and is therefore missing from the line.
  EXPECT_EQ(Request("ComboFindString(1, 2, \"a\", 5)"), "254 I1=1 I2=2 I3=5");
  EXPECT_EQ(Stops("ListBoxFindString(1, 2, \"a\", 5, 6)"), AtLine("Too many arguments: Line:%d 3"));
  EXPECT_EQ(Request("ListBoxSetMulti(1, 2, 3)"), "281 I1=1 I2=2 I3=3 I4=1");
  // With three arguments the third is the text and I3 gets -1; with four the third is the integer
  // for I3 and the text comes last.
  EXPECT_EQ(Request("ComboSelectString(4, 5, \"b\")"), "250 I1=4 I2=5 I3=-1 S0=b");
  EXPECT_EQ(Request("ListBoxSelectString(4, 5, 6, \"c\")"), "249 I1=4 I2=5 I3=6 S0=c");
  EXPECT_EQ(Stops("ComboSelectString(4, 5, \"x\", \"b\")"), AtLine("Bad argument type: Line:%d 1"));
  EXPECT_EQ(Stops("ComboSelectString(4, 5)"), AtLine("Too few arguments: Line:%d 4"));
  // The text is checked as it is copied, after the integers.
  DnlTestHost::Prime();
  EXPECT_EQ(Stops("ListBoxSelectString(7, 8, 9)"),
            "**Syntax Error: Data was not a string variable.");
  EXPECT_EQ(dnl_Registers().i[1], 7);
  // The 9 stood in the place of the text, so I3 holds the default -1 and not 9.
  EXPECT_EQ(dnl_Registers().i[3], -1);
  EXPECT_EQ(Request("PrepStationPick(1, 2, 3)"), "274 I1=1 I2=2 I3=3 I4=-1");
  EXPECT_EQ(Request("PrepStationPick(1, 2, 3, 12)"), "274 I1=1 I2=2 I3=3 I4=12");
  // The fourth is checked first.
  EXPECT_EQ(Stops("PrepStationPick(1.5, 2, 3, \"x\")"), AtLine("Bad argument type: Line:%d 0"));
  EXPECT_EQ(Stops("PrepStationPick(1, 2)"), AtLine("Too few arguments: Line:%d 4"));
}

TEST_F(Requests, TabStopsAreCountedAndReadAsIntegers) {
  // Twenty stops are given but 15 are sent: I4 says 15, and I5 to I19 hold 100 to 114. The last
  // five are dropped.
  EXPECT_EQ(Request("v = newvector(20); i = 0;\nwhile (i < 20) { v[i] = 100 + i; i++; }\n"
                    "return ListBoxSetTabs(1, 2, v)"),
            "325 I1=1 I2=2 I4=15 I5=100 I6=101 I7=102 I8=103 I9=104 I10=105 I11=106 I12=107 "
            "I13=108 I14=109 I15=110 I16=111 I17=112 I18=113 I19=114");
  // Primes again, since the call before left its stops in I5 to I19 and equal values would not be
  // listed.
  DnlTestHost::Prime();
  // Fractions are cut toward zero, so -2.9 becomes -2, and a text element counts as 0 even if it
  // reads "12".
  EXPECT_EQ(Request("v = newvector(3); v[0] = 8; v[1] = -2.9; v[2] = \"12\";\n"
                    "return ListBoxSetTabs(1, 2, v)"),
            "325 I1=1 I2=2 I4=3 I5=8 I6=-2 I7=0");
  // Three stops fill I5 to I7, so I8 must still have its primed value.
  EXPECT_EQ(dnl_Registers().i[8], -1008); // untouched
  // An empty vector sends one tab stop of 0.
  EXPECT_EQ(Request("ListBoxSetTabs(1, 2, newvector(0))"), "325 I1=1 I2=2 I4=1 I5=0");
}

TEST_F(Requests, RegistersOfTheDrawingAndPickingRows) {
  // The two numbers go to D5 and D6, matching their places in the call, and the integer 7 is
  // accepted as a number. The check of D1 below shows that they were not stored from D1 on.
  EXPECT_EQ(Request("SetCursor(1, 2, 3, 4, 2.5, 7)"), "215 I1=1 I2=2 I3=3 I4=4 D5=2.5 D6=7");
  EXPECT_EQ(dnl_Registers().d[1], -1001.25);
  EXPECT_EQ(Request("GetImageIndex(\"pier\")"), "370 S1=pier");
  EXPECT_EQ(Request("GetPointNum(1, 2, 3, 4, 10, 20, 30, \"p\")"),
            "295 I1=1 I2=2 I3=3 I4=4 P1=10,20,30 S0=p");
  // Here the numbers do start at D1, although the first of them is the second argument. The slot
  // in the row decides the register, not the position.
  EXPECT_EQ(Request("ViewZoom(1, 0, 0, 100, 50)"), "333 I1=1 D1=0 D2=0 D3=100 D4=50");
  EXPECT_EQ(Stops("RedrawRectRegion(1, 0, 0, 1, 1, 2.5)"), AtLine("Bad argument type: Line:%d 0"));
  EXPECT_EQ(Stops("FormDynaimage(1, 2, 3, \"x\")"), AtLine("Too few arguments: Line:%d 5"));
}

TEST_F(Requests, MessageBoxGivesTheAnswer) {
  testHost.Answer(246, 6);
  // The registers don't follow the order of the arguments: the 4 comes last but goes to I2, and
  // the two texts take S0 and S1.
  EXPECT_EQ(Request("MessageBox(1, \"Title\", \"Text\", 4)", 6), "246 I1=1 I2=4 S0=Title S1=Text");
}

TEST_F(Requests, TheHostRunsADialogProcedureWithItsStartValues) {
  // The procedure is compiled with the prefix DLG but executed below without it.
  ASSERT_EQ(dnltest::Compile("DLGrqPick(a, b, c, d) { return EndDialog(a + c) + b; }"), 1);
  testHost.Answer(201, 10);
  const DnlTestHost::Run run = testHost.Execute("rqPick", 1, {3, 4, 5, 0, 0});
  EXPECT_EQ(run.status, 0) << S(0);
  // The start values give a = 3, b = 4 and c = 5. EndDialog receives 3 + 5 = 8 in I1, the host
  // answers 10, and adding b makes 14.
  EXPECT_EQ(run.ret, 14);
  // I1 to I5 hold the start values before the run: only the new I1 shows.
  EXPECT_EQ(run.requests, std::vector<std::string>{"201 I1=8"});
  // A name that is not defined cannot run.
  EXPECT_EQ(testHost.Execute("rqMissing", 1).status, -2);
}

TEST_F(Requests, AcceptanceMacroRunsADialog) {
  // The data folder is found from the path of this source file as the compiler saw it, so the
  // source tree must be reachable when the test runs.
  const std::filesystem::path data = std::filesystem::path(__FILE__).parent_path() / "data";
  ASSERT_EQ(testHost.Compile((data / "requests.dnl").string()), 1) << S(0) << S(1);
  testHost.Answer(246, 6);
  DnlTestHost::Run run = testHost.Execute("requests");
  // The whole transcript is compared as text, so a change to the macro, its requests or the answer
  // above needs a matching change in the expected file.
  EXPECT_EQ(DnlTestHost::Transcript(run),
            corvex::testing::ReadFile((data / "requests.expected").string()));
}

} // namespace
