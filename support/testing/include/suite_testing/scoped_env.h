#pragma once
// Environment variables set or unset for a scope: the destructor gives each one back the
// value it had before the first change (or unsets it again), in reverse order, also when
// an assertion ends the test early.

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace suite_testing {

class ScopedEnv {
public:
  ScopedEnv() = default;
  ScopedEnv(const std::string &name, const std::string &value) { Set(name, value); }
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }
  ScopedEnv(const ScopedEnv &) = delete;
  ScopedEnv &operator=(const ScopedEnv &) = delete;

  void Set(const std::string &name, const std::string &value) {
    Remember(name);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  void Unset(const std::string &name) {
    Remember(name);
    ::unsetenv(name.c_str());
  }

private:
  void Remember(const std::string &name) {
    for (const auto &entry : saved_) {
      if (entry.first == name)
        return;
    }
    const char *value = std::getenv(name.c_str());
    saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }

  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

} // namespace suite_testing
