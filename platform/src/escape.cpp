/*
 * Passes escape queries to one process-wide poll object that can be swapped atomically; the
 * scripted one reports a press on chosen poll numbers.
 */
#include "platform/escape.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<EscapePoll*> current{nullptr};

}  // namespace

bool EscapePressed() {
  EscapePoll* poll = current.load();
  return poll ? poll->EscapePressed() : false;
}

EscapePoll* SetEscapePoll(EscapePoll* poll) { return current.exchange(poll); }

bool ScriptedEscapePoll::EscapePressed() {
  const std::lock_guard lock(mutex_);
  // The count goes up before the lookup, so the first call is poll 1.
  return pressedAt_.count(++polls_) != 0;
}

int ScriptedEscapePoll::Polls() const {
  const std::lock_guard lock(mutex_);
  return polls_;
}

}  // namespace platform
