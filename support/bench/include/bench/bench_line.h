// The line a benchmark prints for each figure, in the one shape the benchmark command
// gathers into its table:
//
//   BENCH <work> | ours <value unit> | peer <name> <value unit> | ratio <r> | goal <g> | met|MISSED
//
// The goal is a ratio to the peer (ours / peer at most g), or, given with a unit, a bound on
// our own value (ours at most g in that unit). A figure given for information has the goal
// "none (information)" and is always met.
#pragma once

#include <cstdio>
#include <string>

// Prints the line; whether the goal is met.
inline bool BenchLine(const std::string &work, double ours, const char *unit,
                      const std::string &peer, double peerValue, double goal,
                      const char *goalUnit = nullptr) {
  const double ratio = peerValue > 0 ? ours / peerValue : 0;
  const bool met = goalUnit ? ours <= goal : peerValue > 0 && ratio <= goal;
  char goalText[64];
  if (goalUnit)
    std::snprintf(goalText, sizeof goalText, "%g %s", goal, goalUnit);
  else
    std::snprintf(goalText, sizeof goalText, "%g", goal);
  std::printf("BENCH %s | ours %.4g %s | peer %s %.4g %s | ratio %.3f | goal %s | %s\n",
              work.c_str(), ours, unit, peer.c_str(), peerValue, unit, ratio, goalText,
              met ? "met" : "MISSED");
  std::fflush(stdout);
  return met;
}

// Prints a line for information, with no goal.
inline void BenchInfoLine(const std::string &work, double ours, const char *unit,
                          const std::string &peer, double peerValue) {
  std::printf("BENCH %s | ours %.4g %s | peer %s %.4g %s | ratio %.3f | goal none (information) | met\n",
              work.c_str(), ours, unit, peer.c_str(), peerValue, unit,
              peerValue > 0 ? ours / peerValue : 0);
  std::fflush(stdout);
}
