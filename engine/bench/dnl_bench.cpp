// Speed of the macro language: recursive fib(30), a counting loop of 10^7 steps and 20000
// calls that each build a 200-character string one "x" at a time, run through the DN_Dnl
// exports and, in the same process, by embedded Lua 5.4 with the same statements. Only the
// runs are timed (process CPU time, the best of three each); both results must be the
// expected ones. Prints one BENCH line per job (goal: DNL at most Lua's time); exit status
// 1 when a run fails or gives a wrong result. Not a test: run it by hand from an optimised
// build.
//
//   dnl_bench [trace level 0 or 1 (the runtime's default)]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_clock.h"
#include "bench/bench_line.h"
#include "core/runtime/engine.h"
#include "corvex.h"
#include "macro/dnl.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

constexpr int kRounds = 3;

struct Job {
  const char *title;
  const char *entry; // the DNL macro command run through the exports
  int32_t expected;
};

constexpr Job kJobs[] = {
    {"fib(30) recursive", "bfib", 832040},
    {"for loop, 10^7 steps", "bloop", 10000000},
    {"20000 x 200-char strings", "bstr", 20000 * 200},
};
constexpr int kJobCount = sizeof kJobs / sizeof kJobs[0];

const char kDnlSource[] = R"(
bFib(n) { if (n < 2) return n; return bFib(n - 1) + bFib(n - 2); }
DNLbfib() { return bFib(30); }
DNLbloop(; i, n) { n = 0; for (i = 0; i < 10000000; i++) n += 1; return n; }
bBuild(; i, s) { s = ""; for (i = 0; i < 200; i++) s = s + "x"; return i; }
DNLbstr(; k, n) { n = 0; for (k = 0; k < 20000; k++) n += bBuild(); return n; }
)";

// The same statements in Lua 5.4, embedded: each job a global function.
const char kLuaSource[] = R"(
local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
function bfib() return fib(30) end
function bloop()
  local i = 0
  local n = 0
  while i < 10000000 do n = n + 1; i = i + 1 end
  return n
end
local function build()
  local s = ""
  local i = 0
  while i < 200 do s = s .. "x"; i = i + 1 end
  return i
end
function bstr()
  local k = 0
  local n = 0
  while k < 20000 do n = n + build(); k = k + 1 end
  return n
end
)";

bool Fail(const char *what) {
  std::fprintf(stderr, "dnl_bench: %s failed\n", what);
  return false;
}

// One run of the macro command through the exports; its CPU time, negative on failure.
double TimeDnl(const Job &job) {
  DnlMacro *macro = nullptr;
  int32_t ok = 0;
  if (DN_DnlExecute(0, 0, 0, job.entry, &macro, &ok) != 0 || ok != 1)
    return -1;
  int32_t ret = 0;
  int32_t status = -9;
  double start = BenchCpuSeconds();
  int rc = DN_DnlInterpret(1, 0, macro, &ret, &status);
  double spent = BenchCpuSeconds() - start;
  DN_DnlKillMacro(macro);
  if (rc != 0 || status != 0 || ret != job.expected) {
    std::fprintf(stderr, "dnl_bench: %s: status %d, result %d\n", job.entry, status, ret);
    return -1;
  }
  return spent;
}

// One call of the job's Lua function; its CPU time, negative on failure or a wrong result.
double TimeLua(lua_State *L, const Job &job) {
  lua_getglobal(L, job.entry);
  const double start = BenchCpuSeconds();
  const int rc = lua_pcall(L, 0, 1, 0);
  const double spent = BenchCpuSeconds() - start;
  if (rc != LUA_OK) {
    std::fprintf(stderr, "dnl_bench: Lua %s: %s\n", job.entry, lua_tostring(L, -1));
    lua_pop(L, 1);
    return -1;
  }
  const lua_Integer result = lua_tointeger(L, -1);
  lua_pop(L, 1);
  if (result != job.expected) {
    std::fprintf(stderr, "dnl_bench: Lua %s: result %lld\n", job.entry,
                 static_cast<long long>(result));
    return -1;
  }
  return spent;
}

// The best of kRounds runs of `time`; negative when one fails.
template <class Time> double Best(Time &&time) {
  double best = -1;
  for (int round = 0; round < kRounds; ++round) {
    const double t = time();
    if (t < 0)
      return -1;
    if (best < 0 || t < best)
      best = t;
  }
  return best;
}

bool Run(int traceLevel) {
  namespace fs = std::filesystem;
  std::string dir = (fs::temp_directory_path() / "dnl_bench_XXXXXX").string();
  if (!mkdtemp(dir.data()))
    return Fail("making the work folder");
  struct Cleanup {
    std::string dir;
    ~Cleanup() {
      std::error_code ignored;
      fs::remove_all(dir, ignored);
    }
  } cleanup{dir};

  std::string dnlFile = dir + "/bench.dnl";
  std::ofstream(dnlFile) << kDnlSource;

  path_SetEngineDir(dir.c_str());
  TransactionContext *context = nullptr, *previous = nullptr;
  if (DN_ContextCreate(&context) != 0 || DN_SetTransactionContext(context, &previous) != 0)
    return Fail("creating the context");
  if (traceLevel >= 0)
    dnl_SetDebugLevel(traceLevel);
  int32_t compiled = 0;
  if (DN_DnlCompile(0, dnlFile.c_str(), &compiled) != 0 || compiled != 1) {
    char report[3000] = "";
    DN_DnlGetString(0, sizeof report, report);
    std::fprintf(stderr, "%s", report);
    return Fail("compiling the macros");
  }
  double dnl[kJobCount];
  for (int j = 0; j < kJobCount; ++j)
    if ((dnl[j] = Best([&] { return TimeDnl(kJobs[j]); })) < 0)
      return Fail(kJobs[j].title);
  DN_ContextDestroy(context);

  lua_State *L = luaL_newstate();
  if (!L)
    return Fail("starting Lua");
  luaL_openlibs(L);
  if (luaL_dostring(L, kLuaSource) != LUA_OK) {
    std::fprintf(stderr, "dnl_bench: %s\n", lua_tostring(L, -1));
    lua_close(L);
    return Fail("loading the Lua jobs");
  }
  double lua[kJobCount];
  bool ran = true;
  for (int j = 0; j < kJobCount && ran; ++j)
    ran = (lua[j] = Best([&] { return TimeLua(L, kJobs[j]); })) >= 0;
  lua_close(L);
  if (!ran)
    return Fail("a Lua job");

  std::printf("DNL trace level %d, best of %d, CPU seconds\n", dnl_GetDebugLevel(), kRounds);
  for (int j = 0; j < kJobCount; ++j)
    BenchLine(std::string("DNL ") + kJobs[j].title, dnl[j], "s", "Lua 5.4", lua[j], 1.0);
  return true;
}

} // namespace

int main(int argc, char **argv) {
  int traceLevel = -1;
  if (argc > 1) {
    char *end = nullptr;
    long level = std::strtol(argv[1], &end, 10);
    if (argc > 2 || *end || level < 0 || level > 1) {
      std::fprintf(stderr, "usage: dnl_bench [trace level 0 or 1]\n");
      return 2;
    }
    traceLevel = static_cast<int>(level);
  }
  return Run(traceLevel) ? 0 : 1;
}
