// The application lives from before the first test to after the last one.
#include <QApplication>

#include <gtest/gtest.h>
#include <suite_testing/config_home.h>

#include <memory>

namespace {

class QtEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    config = std::make_unique<suite_testing::ScopedConfigHome>();
    app = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override {
    app.reset();
    config.reset();
  }

private:
  int argc = 1;
  char name[32] = "yarrick_tests";
  char *argv[2] = {name, nullptr};
  std::unique_ptr<suite_testing::ScopedConfigHome> config; // outlives the application
  std::unique_ptr<QApplication> app;
};

[[maybe_unused]] ::testing::Environment *const kQt =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace
