#pragma once
// An engine transaction context made current and given its three items, as the program
// does at start-up; destroyed at the end.

#include <corvex.h>
#include <gtest/gtest.h>

#include <cstring>

class EngineSession {
 public:
  EngineSession() {
    EXPECT_EQ(DN_ContextCreate(&context_), 0);
    TransactionContext* previous = nullptr;
    EXPECT_EQ(DN_SetTransactionContext(context_, &previous), 0);
    const struct {
      int item;
      const char* text;
    } items[] = {{0, "surveyor"}, {2, "FIELD-PC"}, {1, "System"}};
    for (const auto& item : items) {
      int32_t done = 0;
      EXPECT_EQ(
          DN_ContextPutItem(context_, item.item, static_cast<int32_t>(std::strlen(item.text) + 1),
                            item.text, &done),
          0);
    }
  }
  ~EngineSession() {
    if (context_) DN_ContextDestroy(context_);
  }
  EngineSession(const EngineSession&) = delete;
  EngineSession& operator=(const EngineSession&) = delete;

 private:
  TransactionContext* context_ = nullptr;
};
