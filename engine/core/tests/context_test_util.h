// Base fixture of the project life-cycle tests: a transaction context made current with
// user and machine items, and an engine directory of its own.
#pragma once

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/runtime/ctx.h"
#include "core/runtime/engine.h"
#include "core/runtime/ini.h"
#include "core/runtime/path.h"
#include "corvex.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

namespace rectest {

struct ContextOptions {
  bool host = true;               // install the fake host and clear it
  const char *serverIni = nullptr; // when given, the text of v5server.ini in the engine directory
};

// Leaves no context (and so no project) behind for the next test.
inline void DestroyAllContexts() {
  for (;;) {
    TransactionContext *context = nullptr;
    {
      corvex::EngineLock lock;
      context = ctx_Next(nullptr);
    }
    if (!context)
      break;
    ASSERT_EQ(DN_ContextDestroy(context), 0);
  }
}

class ContextTest : public ::testing::Test {
protected:
  explicit ContextTest(ContextOptions options = {}) : options_(options) {}

  void SetUp() override {
    if (options_.host) {
      corvex::testing::FakeHost::Get().Install();
      corvex::testing::FakeHost::Get().Reset();
    }
    savedEngineDir_ = path_GetEngineDir();
    path_SetEngineDir(engineDir_.path().c_str());
    if (options_.serverIni)
      engineDir_.Write("v5server.ini", options_.serverIni);
    context_ = NewContext("Surveyor");
    ASSERT_NE(context_, nullptr);
    ASSERT_FALSE(HasFatalFailure());
  }
  void TearDown() override {
    DestroyAllContexts();
    path_SetEngineDir(savedEngineDir_.c_str());
    ini_SetDefaults();
    if (options_.host)
      corvex::testing::FakeHost::Get().Reset();
  }

  // A new context made current, for this user on machine "FIELDPC".
  static TransactionContext *NewContext(const char *user) {
    TransactionContext *context = nullptr;
    EXPECT_EQ(DN_ContextCreate(&context), 0);
    Select(context);
    int32_t done = 0;
    EXPECT_EQ(DN_ContextPutItem(nullptr, 0, static_cast<int32_t>(std::strlen(user) + 1), user, &done), 0);
    EXPECT_EQ(DN_ContextPutItem(nullptr, 2, 8, "FIELDPC", &done), 0);
    return context;
  }
  static void Select(TransactionContext *context) {
    TransactionContext *previous = nullptr;
    ASSERT_EQ(DN_SetTransactionContext(context, &previous), 0);
  }
  static int32_t Dirty() {
    int32_t dirty = -1;
    EXPECT_EQ(DN_IsProjectDirty(&dirty), 0);
    return dirty;
  }
  static std::string Name() {
    char name[256];
    EXPECT_EQ(DN_GetProjectName(name), 0);
    return name;
  }

  corvex::testing::TempDir engineDir_;
  TransactionContext *context_ = nullptr;

private:
  ContextOptions options_;
  std::string savedEngineDir_;
};

} // namespace rectest
