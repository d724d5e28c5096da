// Times of an engine benchmark: seconds since a start, the process's CPU seconds, and the
// time an outside program takes to run.
#pragma once

#include <chrono>
#include <ctime>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

using BenchClock = std::chrono::steady_clock;

inline double BenchSince(BenchClock::time_point start) {
  return std::chrono::duration<double>(BenchClock::now() - start).count();
}

inline double BenchCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Runs argv[0] (found on PATH) with the arguments of the null-ended `argv`; its wall time, or
// a negative value when it could not run or did not exit with 0.
inline double BenchTimeProgram(const char *const argv[]) {
  const BenchClock::time_point start = BenchClock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char *const *>(argv), environ) !=
      0)
    return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return BenchSince(start);
}
