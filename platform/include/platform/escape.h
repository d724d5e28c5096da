#pragma once
// The Esc poll of long loops (transfers, conversions) behind a small
// interface: the program installs one that looks for an Esc key press,
// tests install a scripted one.

#include "platform/export.h"
#include <mutex>
#include <set>
#include <utility>

namespace platform {

class PLATFORM_API EscapePoll {
 public:
  virtual ~EscapePoll() = default;
  // True when Esc has been pressed since the last poll (the key press is taken).
  virtual bool EscapePressed() = 0;
};

// Asks the poll in use; until one is installed Esc is never pressed.
PLATFORM_API bool EscapePressed();
// Installs `poll` (not owned; null restores the default); answers the previous one.
PLATFORM_API EscapePoll* SetEscapePoll(EscapePoll* poll);

// A poll for tests: answers true at the given poll numbers (1 is the first poll).
class PLATFORM_API ScriptedEscapePoll : public EscapePoll {
 public:
  explicit ScriptedEscapePoll(std::set<int> pressedAt = {}) : pressedAt_(std::move(pressedAt)) {}
  bool EscapePressed() override;
  int Polls() const;

 private:
  mutable std::mutex mutex_;
  std::set<int> pressedAt_;
  int polls_ = 0;
};

class PLATFORM_API ScopedEscapePoll {
 public:
  explicit ScopedEscapePoll(EscapePoll& poll) : previous_(SetEscapePoll(&poll)) {}
  ~ScopedEscapePoll() { SetEscapePoll(previous_); }
  ScopedEscapePoll(const ScopedEscapePoll&) = delete;
  ScopedEscapePoll& operator=(const ScopedEscapePoll&) = delete;

 private:
  EscapePoll* previous_;
};

}  // namespace platform
