// Times our work and its peer by turns: ours, then the peer's, `turns` times over; the
// shortest time of each. On a shared machine a slow stretch then falls on both, not on one
// of them alone, and neither is run warm after itself.
#pragma once

#include <algorithm>
#include <chrono>

struct BenchPair {
  double ours = 1e99, peer = 1e99;
};

template <class Ours, class Peer> BenchPair BenchByTurns(int turns, Ours &&ours, Peer &&peer) {
  using Clock = std::chrono::steady_clock;
  auto seconds = [](Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  BenchPair best;
  for (int i = 0; i < turns; ++i) {
    Clock::time_point start = Clock::now();
    ours();
    best.ours = std::min(best.ours, seconds(start));
    start = Clock::now();
    peer();
    best.peer = std::min(best.peer, seconds(start));
  }
  return best;
}
