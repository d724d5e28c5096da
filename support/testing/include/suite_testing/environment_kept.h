#pragma once
// Fails a test that ends with the process environment other than it found it: a variable
// set, changed or unset without a scoped guard (ScopedEnv) to give it back. The main
// function of every test program installs it.

#include <gtest/gtest.h>

#include <map>
#include <string>

extern char **environ;

namespace suite_testing {

class EnvironmentKept : public ::testing::EmptyTestEventListener {
public:
  void OnTestStart(const ::testing::TestInfo &) override { before_ = Snapshot(); }
  void OnTestEnd(const ::testing::TestInfo &) override {
    const std::map<std::string, std::string> after = Snapshot();
    std::string changed;
    for (const auto &[name, value] : before_) {
      const auto found = after.find(name);
      if (found == after.end()) {
        changed += " " + name + " (unset)";
      } else if (found->second != value) {
        changed += " " + name + " (changed)";
      }
    }
    for (const auto &[name, value] : after) {
      if (before_.find(name) == before_.end())
        changed += " " + name + " (set)";
    }
    if (!changed.empty())
      ADD_FAILURE() << "The test left the environment changed:" << changed;
  }

private:
  static std::map<std::string, std::string> Snapshot() {
    std::map<std::string, std::string> out;
    for (char **entry = environ; entry && *entry; ++entry) {
      const std::string text = *entry;
      const auto equals = text.find('=');
      out[text.substr(0, equals)] = equals == std::string::npos ? "" : text.substr(equals + 1);
    }
    return out;
  }

  std::map<std::string, std::string> before_;
};

} // namespace suite_testing
