// Speed of the macro language: recursive fib(30), a counting loop of 10^7 steps and 20000
// calls that each build a 200-character string one "x" at a time, run through the DN_Dnl
// exports and, in the same run, by Lua 5.4 (lua5.4, an outside process) with the same
// statements. Only the runs are timed (process CPU time, the best of three); Lua times
// itself with os.clock. Prints each DNL / Lua ratio, or the DNL figures alone when lua5.4
// cannot be run. Not a test: run it by hand from an optimised build.
//
//   dnl_bench [trace level 0 or 1 (the runtime's default)]
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/bench_clock.h"
#include "core/runtime/engine.h"
#include "corvex.h"
#include "macro/dnl.h"

extern char **environ;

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

// The same statements in Lua; prints the best of three CPU times of each job.
const char kLuaSource[] = R"(
local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
local function loop()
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
local function strings()
  local k = 0
  local n = 0
  while k < 20000 do n = n + build(); k = k + 1 end
  return n
end
local jobs = { function() return fib(30) end, loop, strings }
local expected = { 832040, 10000000, 4000000 }
for j = 1, #jobs do
  local best = math.huge
  for _ = 1, 3 do
    local start = os.clock()
    local r = jobs[j]()
    local t = os.clock() - start
    if r ~= expected[j] then error("wrong result " .. tostring(r)) end
    if t < best then best = t end
  end
  io.write(string.format("%.6f\n", best))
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

// Runs lua5.4 on the script and reads its figures; false when it could not run.
bool TimeLua(const std::string &script, double figures[kJobCount]) {
  const char *argv[] = {"lua5.4", script.c_str(), nullptr};
  std::string text;
  if (!BenchProgramOutput(argv, &text))
    return false;
  const char *p = text.c_str();
  for (int j = 0; j < kJobCount; ++j) {
    char *end = nullptr;
    figures[j] = std::strtod(p, &end);
    if (end == p || figures[j] <= 0)
      return false;
    p = end;
  }
  return true;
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
  std::string luaFile = dir + "/bench.lua";
  std::ofstream(dnlFile) << kDnlSource;
  std::ofstream(luaFile) << kLuaSource;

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
  for (int j = 0; j < kJobCount; ++j) {
    dnl[j] = -1;
    for (int round = 0; round < kRounds; ++round) {
      double t = TimeDnl(kJobs[j]);
      if (t < 0)
        return Fail(kJobs[j].title);
      if (dnl[j] < 0 || t < dnl[j])
        dnl[j] = t;
    }
  }
  DN_ContextDestroy(context);

  double lua[kJobCount];
  bool haveLua = TimeLua(luaFile, lua);
  std::printf("trace level %d, best of %d, CPU seconds\n", dnl_GetDebugLevel(), kRounds);
  if (!haveLua)
    std::printf("(lua5.4 could not be run: DNL figures only)\n");
  if (haveLua)
    std::printf("%-26s %10s %10s %8s\n", "", "DNL", "Lua 5.4", "ratio");
  else
    std::printf("%-26s %10s\n", "", "DNL");
  bool allMet = true;
  for (int j = 0; j < kJobCount; ++j) {
    if (!haveLua) {
      std::printf("%-26s %10.3f\n", kJobs[j].title, dnl[j]);
      continue;
    }
    double ratio = dnl[j] / lua[j];
    allMet = allMet && ratio <= 1.5;
    std::printf("%-26s %10.3f %10.3f %8.2f  (target 1.5 or less: %s)\n", kJobs[j].title, dnl[j],
                lua[j], ratio, ratio <= 1.5 ? "met" : "missed");
  }
  if (haveLua)
    std::printf("all ratios within 1.5: %s\n", allMet ? "yes" : "no");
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
