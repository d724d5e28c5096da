// Times of an engine benchmark: seconds since a start, the process's CPU seconds, the time
// an outside program takes to run, and what it prints.
#pragma once

#include <chrono>
#include <ctime>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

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

// Runs argv[0] (found on PATH, or as given with a slash) with the arguments of the null-ended
// `argv` and reads its standard output into *text; false when it could not run or did not
// exit with 0.
inline bool BenchProgramOutput(const char *const argv[], std::string *text) {
  int out[2];
  if (pipe(out) != 0)
    return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  pid_t pid = 0;
  const int spawned =
      posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char *const *>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  text->clear();
  if (spawned == 0) {
    char buffer[256];
    ssize_t n = 0;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
      text->append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  if (spawned != 0)
    return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
