#pragma once
// An engine transaction context made current and given its three items, as the program
// does at start-up; destroyed at the end.

#include <corvex.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>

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

// The points of the current project.
inline int32_t PointCount() {
  double x0, y0, z0, x1, y1, z1;
  int32_t count = -1;
  EXPECT_EQ(DN_GetPointExtents(-1, &x0, &y0, &z0, &x1, &y1, &z1, &count), 0);
  return count;
}

// Runs `read` on the project, read in a context of the test's own (kept for the process:
// after a context is destroyed the engine has no project current to return to); the
// context that was current is current again afterwards. False when it cannot be read, also
// when it is busy or locked by another user (0 with that lock state, nothing read).
inline bool WithProject(const std::string& project, const std::function<void()>& read) {
  static TransactionContext* reader = nullptr;
  if (!reader) {
    EXPECT_EQ(DN_ContextCreate(&reader), 0);
  }
  TransactionContext* previous = nullptr;
  EXPECT_EQ(DN_SetTransactionContext(reader, &previous), 0);
  int32_t lock = 0;
  const bool opened = DN_ReadProject(project.c_str(), &lock) == 0 && (lock == 1 || lock == 3);
  if (opened) read();
  DN_CloseProject();
  TransactionContext* ignored = nullptr;
  EXPECT_EQ(DN_SetTransactionContext(previous, &ignored), 0);
  return opened;
}

// The x, y and z of the current project's point of that name (a number or an alphanumeric
// name); a failure when there is none.
inline std::array<double, 3> NamedPoint(const char* name) {
  int32_t point = 0;
  std::array<double, 3> xyz{};
  EXPECT_EQ(DN_ParsePtNum(name, &point), 0) << name;
  EXPECT_EQ(DN_GetPtXyz(point, &xyz[0], &xyz[1], &xyz[2]), 0) << name;
  return xyz;
}
