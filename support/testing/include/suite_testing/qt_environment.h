#pragma once
// One Qt application for all the tests of a program: made before the first test, gone after
// the last one. It starts with a folder of the program's own as $XDG_CONFIG_HOME (see
// config_home.h), so what its dialogs remember never reaches the user's configuration.

#include "suite_testing/config_home.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace suite_testing {

template <class Application = QApplication>
class QtEnvironment : public ::testing::Environment {
public:
  explicit QtEnvironment(const char *name) { std::snprintf(name_, sizeof name_, "%s", name); }
  void SetUp() override {
    config_ = std::make_unique<ScopedConfigHome>();
    app_ = std::make_unique<Application>(argc_, argv_);
  }
  void TearDown() override {
    BeforeQuit();
    app_.reset();
    config_.reset();
  }

protected:
  // What goes while the application is still there.
  virtual void BeforeQuit() {}

private:
  int argc_ = 1;
  char name_[32] = {};
  char *argv_[2] = {name_, nullptr};
  std::unique_ptr<ScopedConfigHome> config_; // outlives the application
  std::unique_ptr<Application> app_;
};

} // namespace suite_testing
