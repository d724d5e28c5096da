#pragma once
// One Qt application for all the tests of a program, gone before the program ends.

#include <memory>

#include <QApplication>
#include <gtest/gtest.h>
#include <suite_testing/config_home.h>

namespace trackel3d::testing {

class QtEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    config_ = std::make_unique<suite_testing::ScopedConfigHome>();
    app_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override {
    app_.reset();
    config_.reset();
  }

private:
  int argc_ = 1;
  char name_[16] = "trackel3d_tests";
  char *argv_[2] = {name_, nullptr};
  std::unique_ptr<suite_testing::ScopedConfigHome> config_; // outlives the application
  std::unique_ptr<QApplication> app_;
};

} // namespace trackel3d::testing
