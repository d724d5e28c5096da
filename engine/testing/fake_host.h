// A recording fake host for the engine's callbacks, for tests.
//
// FakeHost::Get() registers the error, message and graphic callbacks and one notification
// procedure the first time (registrations are process-wide and never withdrawn); Install()
// registers the callback tables again after a test replaced them. Everything the engine
// calls is recorded; hooks let a test answer or re-enter the engine from a callback.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace corvex::testing {

struct ErrorReport {
  int code;
  const void *data;
  std::string module;
  int line;
};

struct Notification {
  int proc; // 0 the host's own procedure, else the number AddNotifyProc gave
  int reason;
  std::vector<int> bits;
};

struct GraphicCall {
  std::string kind; // "pen", "move", "draw", "marker", "fill"
  std::vector<int> values;
};

struct VectorCall {
  std::string kind; // "point", "line", "polygon"
  std::vector<int> ints;       // pen, layer (point, line) or pen, kind, count (polygon)
  std::vector<double> values;  // coordinates in callback order
};

class FakeHost {
public:
  static FakeHost &Get();

  // Registers the error, message, graphic and vector callback tables (again).
  void Install();
  // The same, but for the abort poll: as a host that never polls.
  void InstallWithoutAbortPoll();
  // Registers the field-traverse extents and plot callbacks (they call the hooks below), or
  // registers none.
  void InstallFieldT();
  void RemoveFieldT();
  // Forgets what was recorded and clears the answers and hooks.
  void Reset();
  // Registers one more recording notification procedure (at most 16); its number, or -1.
  int AddNotifyProc();

  // Answers.
  int abortAnswer = 0;
  int abortAfterPolls = 0; // > 0: the abort poll answers 1 from that poll on
  std::function<int()> onFieldTPlot;
  std::function<void(double *, double *, double *, double *)> onFieldTExtents;
  std::function<void(const ErrorReport &)> onErrorReport;
  std::function<void(int percent)> onProgress;
  std::function<void(const Notification &)> onNotify;
  std::function<void()> onAbortPoll; // called at each abort poll, before it answers
  std::function<void(const GraphicCall &)> onGraphic; // called after a graphic call is kept

  // Records (read them with the lock held when other threads may call the engine).
  std::mutex mutex;
  int abortPolls = 0;
  std::vector<int> progress;
  std::vector<ErrorReport> errors;
  std::vector<std::pair<int, const void *>> dataMessages;
  std::vector<std::pair<int, int>> intMessages;
  std::vector<std::string> textLines;
  std::vector<std::string> statusTexts;
  std::vector<GraphicCall> graphics;
  std::vector<VectorCall> vectors;
  int fieldTPlots = 0;
  std::vector<Notification> notifications;

  // Records of one notification procedure, oldest first.
  std::vector<Notification> NotificationsOf(int proc);

private:
  FakeHost();
};

} // namespace corvex::testing
