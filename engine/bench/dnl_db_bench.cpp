// Speed of the database builtins: a macro walks the point numbers of a project of 10^5 points,
// calling GetPtRec(p), _x(1) and _y(1) and summing, against the same loop in embedded Lua 5.4
// through three C functions doing what those builtins do (built where pkg-config finds
// lua5.4), and a plain C loop over dntype_PtGet as the floor. Best of three CPU times; the
// sums must agree. Prints a BENCH line (goal: DNL at most 1.5 times Lua's time; built without
// Lua, at most 10 times the C loop's) and the other figure beside; exit status 1 when a run
// fails or a sum differs. Not a test: run it by hand from an optimised build.
//
//   dnl_db_bench [folder ($TMPDIR or /tmp)]
#include <cstdio>
#include <fstream>
#include <string>

#include "bench/bench_clock.h"
#include "bench/bench_folder.h"
#include "bench/bench_line.h"
#include "core/records/points.h"
#include "core/runtime/engine.h"
#include "corvex.h"
#include "macro/builtins/dnl_table.h"
#include "macro/dnl.h"

#if DNL_DB_BENCH_LUA
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#endif

namespace {

constexpr int kPoints = 100000;
constexpr int kRounds = 3;

// The macro leaves its sum in D9.
const char kDnlSource[] = R"(
DNLbpts(; p, s) {
  s = 0.0;
  for (p = 1; p <= 100000; p++)
    if (GetPtRec(p)) s = s + _x(1) + _y(1);
  _d(9, s);
  return 1;
}
)";

bool Fail(const char *what) {
  std::fprintf(stderr, "dnl_db_bench: %s failed\n", what);
  return false;
}

// Point p at (p mod 1000, p div 1000 / 4): every sum is exact.
double X(int p) { return p % 1000; }
double Y(int p) { return (p / 1000) * 0.25; }

double ExpectedSum() {
  double s = 0;
  for (int p = 1; p <= kPoints; ++p)
    s += X(p) + Y(p);
  return s;
}

// One run of the macro through the exports: its CPU time (negative on failure), the sum.
double TimeDnl(double *sum) {
  DnlMacro *macro = nullptr;
  int32_t ok = 0;
  if (DN_DnlExecute(0, 0, 0, "bpts", &macro, &ok) != 0 || ok != 1)
    return -1;
  int32_t ret = 0, status = -9;
  const double start = BenchCpuSeconds();
  const int rc = DN_DnlInterpret(1, 0, macro, &ret, &status);
  const double spent = BenchCpuSeconds() - start;
  DN_DnlKillMacro(macro);
  if (rc != 0 || status != 0 || ret != 1) {
    std::fprintf(stderr, "dnl_db_bench: status %d, result %d\n", status, ret);
    return -1;
  }
  *sum = dnl_Registers().d[9];
  return spent;
}

double TimeC(double *sum) {
  const double start = BenchCpuSeconds();
  double s = 0;
  for (int p = 1; p <= kPoints; ++p) {
    double x = 0, y = 0, z = 0;
    char name[96];
    int found = 0;
    dntype_PtGet(p, &x, &y, &z, name, &found);
    if (found)
      s += x + y;
  }
  *sum = s;
  return BenchCpuSeconds() - start;
}

#if DNL_DB_BENCH_LUA
// GetPtRec(p), _x(k) and _y(k) as the builtins do them: the point into P1, read back from the
// exchange registers.
int LuaGetPtRec(lua_State *L) {
  lua_pushinteger(L, dnl_PointToP1(static_cast<int32_t>(luaL_checkinteger(L, 1))));
  return 1;
}

// Register |k|, capped at 19.
using DoubleArray = double[20];
template <DoubleArray DnlHostRegisters::*Array> int LuaRegister(lua_State *L) {
  lua_Integer k = luaL_checkinteger(L, 1);
  k = k < 0 ? -k : k;
  lua_pushnumber(L, (dnl_Registers().*Array)[k > 19 ? 19 : k]);
  return 1;
}

const char kLuaSource[] = R"(
local s = 0.0
for p = 1, 100000 do
  if GetPtRec(p) ~= 0 then s = s + _x(1) + _y(1) end
end
return s
)";

// One run of the same loop in Lua; its CPU time (negative on failure) and the sum.
double TimeLua(lua_State *L, double *sum) {
  if (luaL_loadstring(L, kLuaSource) != LUA_OK)
    return -1;
  const double start = BenchCpuSeconds();
  const int rc = lua_pcall(L, 0, 1, 0);
  const double spent = BenchCpuSeconds() - start;
  if (rc != LUA_OK) {
    std::fprintf(stderr, "dnl_db_bench: %s\n", lua_tostring(L, -1));
    lua_pop(L, 1);
    return -1;
  }
  *sum = lua_tonumber(L, -1);
  lua_pop(L, 1);
  return spent;
}
#endif

// The best of three runs of `time`, each of whose sums must be `expected`; negative on failure.
template <class Time> double Best(Time &&time, double expected, const char *what) {
  double best = -1;
  for (int round = 0; round < kRounds; ++round) {
    double sum = 0;
    const double t = time(&sum);
    if (t < 0 || sum != expected) {
      std::fprintf(stderr, "dnl_db_bench: %s: sum %.3f, expected %.3f\n", what, sum, expected);
      return -1;
    }
    if (best < 0 || t < best)
      best = t;
  }
  return best;
}

bool Run(const std::string &folder) {
  BenchFolder work;
  if (!work.Make(folder, "dnl_db_bench", kPoints + 1000))
    return Fail("making the work folder");
  TransactionContext *context = nullptr, *previous = nullptr;
  if (DN_ContextCreate(&context) != 0 || DN_SetTransactionContext(context, &previous) != 0)
    return Fail("creating the context");
  for (int p = 1; p <= kPoints; ++p) {
    int32_t point = 0, record = 0;
    if (DN_NewPtRec(X(p), Y(p), 100.0, 0, 0, p, &point, &record) != 0 || point != p)
      return Fail("adding a point");
  }
  const std::string source = work.Dir() + "/bench.dnl";
  std::ofstream(source) << kDnlSource;
  int32_t compiled = 0;
  if (DN_DnlCompile(0, source.c_str(), &compiled) != 0 || compiled != 1) {
    char report[3000] = "";
    DN_DnlGetString(0, sizeof report, report);
    std::fprintf(stderr, "%s", report);
    return Fail("compiling the macro");
  }

  const double expected = ExpectedSum();
  const double dnl = Best(TimeDnl, expected, "DNL");
  const double c = Best(TimeC, expected, "C");
  if (dnl < 0 || c < 0)
    return false;
  const std::string what = "DNL point walk, " + std::to_string(kPoints) + " points";
#if DNL_DB_BENCH_LUA
  lua_State *L = luaL_newstate();
  if (!L)
    return Fail("starting Lua");
  luaL_openlibs(L);
  lua_register(L, "GetPtRec", LuaGetPtRec);
  lua_register(L, "_x", LuaRegister<&DnlHostRegisters::x>);
  lua_register(L, "_y", LuaRegister<&DnlHostRegisters::y>);
  const double lua = Best([L](double *sum) { return TimeLua(L, sum); }, expected, "Lua");
  lua_close(L);
  if (lua < 0)
    return false;
  std::printf("C loop over dntype_PtGet %.3f s (DNL / C %.1f)\n", c, dnl / c);
  BenchLine(what, dnl, "s", "Lua 5.4", lua, 1.5);
#else
  std::printf("built without Lua 5.4\n");
  BenchLine(what, dnl, "s", "C loop over dntype_PtGet", c, 10.0);
#endif
  DN_ContextDestroy(context);
  return true;
}

} // namespace

int main(int argc, char **argv) { return Run(BenchFolderArg(argc, argv, 1)) ? 0 : 1; }
