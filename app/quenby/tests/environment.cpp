// The application object lives from before the first test to after the last one.
#include "busy.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class QtEnvironment : public ::testing::Environment {
public:
  void SetUp() override { app = std::make_unique<CQBApplication>(argc, argv); }
  void TearDown() override { app.reset(); }

private:
  int argc = 1;
  char name[32] = "quenby_tests";
  char* argv[2] = {name, nullptr};
  std::unique_ptr<CQBApplication> app;
};

[[maybe_unused]] ::testing::Environment* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace
