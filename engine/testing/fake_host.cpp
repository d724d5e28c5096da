// The recording fake host.
#include "testing/fake_host.h"

#include <array>
#include <utility>

#include "corvex.h"

namespace corvex::testing {
namespace {

// Each callback reaches the recorder through this, since the engine's callback signatures carry no
// user pointer to pass one in.
FakeHost &Host() { return FakeHost::Get(); }

// The hook is copied under the lock and called after the lock is released, so it may read the
// records or call back into the engine without deadlocking on the mutex. The answer is settled
// first, so a hook that changes abortAnswer affects the next poll and not this one.
int AbortPoll() {
  FakeHost &h = Host();
  std::function<void()> hook;
  int answer = 0;
  {
    std::lock_guard guard(h.mutex);
    ++h.abortPolls;
    // The count is raised before the test: with abortAfterPolls 3, polls 1 and 2 return
    // abortAnswer and the third and later ones return 1. Zero switches the threshold off.
    answer = h.abortAfterPolls > 0 && h.abortPolls >= h.abortAfterPolls ? 1 : h.abortAnswer;
    hook = h.onAbortPoll;
  }
  if (hook)
    hook();
  return answer;
}

int Progress(int percent) {
  FakeHost &h = Host();
  std::function<void(int)> hook;
  {
    std::lock_guard guard(h.mutex);
    h.progress.push_back(percent);
    hook = h.onProgress;
  }
  if (hook)
    hook(percent);
  return 0;
}

// The module name is copied, a null one becoming empty, so the record outlives the call. The data
// is kept as a bare pointer: compare it later, but read through it only while the engine still
// owns what it points to.
int ErrorReportProc(int code, const void *data, const char *module, int line) {
  FakeHost &h = Host();
  ErrorReport report{code, data, module ? module : "", line};
  std::function<void(const ErrorReport &)> hook;
  {
    std::lock_guard guard(h.mutex);
    h.errors.push_back(report);
    hook = h.onErrorReport;
  }
  if (hook)
    hook(report);
  return 0;
}

// There is no hook here, so the lock can be held to the end. Only the pointer is stored, as in an
// error report.
int MessageData(int code, const void *data) {
  FakeHost &h = Host();
  std::lock_guard guard(h.mutex);
  h.dataMessages.emplace_back(code, data);
  return 0;
}

int MessageInt(int code, int value) {
  FakeHost &h = Host();
  std::lock_guard guard(h.mutex);
  h.intMessages.emplace_back(code, value);
  return 0;
}

int TextLine(const char *text) {
  FakeHost &h = Host();
  std::lock_guard guard(h.mutex);
  h.textLines.emplace_back(text ? text : "");
  return 0;
}

void StatusText(const char *text) {
  FakeHost &h = Host();
  std::lock_guard guard(h.mutex);
  h.statusTexts.emplace_back(text ? text : "");
}

// The hook gets the local call and not the stored element, so it stays valid even if the hook
// calls Reset() or further drawing makes the vector grow.
int Graphic(const char *kind, std::vector<int> values) {
  FakeHost &h = Host();
  std::function<void(const GraphicCall &)> hook;
  GraphicCall call{kind, std::move(values)};
  {
    std::lock_guard guard(h.mutex);
    h.graphics.push_back(call);
    hook = h.onGraphic;
  }
  if (hook)
    hook(call);
  return 0;
}

int SetPen(int pen) { return Graphic("pen", {pen}); }
int MoveTo(int x, int y) { return Graphic("move", {x, y}); }
int DrawTo(int x, int y) { return Graphic("draw", {x, y}); }
int Marker(int x, int y) { return Graphic("marker", {x, y}); }
// Flattens the points to kind, count, x0, y0, x1, y1 and so on: a triangle gives 2 + 6 = 8 values.
// A count of zero records just the first two.
int FillPolygon(int kind, int count, const int *x, const int *y) {
  std::vector<int> values{kind, count};
  for (int i = 0; i < count; ++i) {
    values.push_back(x[i]);
    values.push_back(y[i]);
  }
  return Graphic("fill", std::move(values));
}

int Vector(const char *kind, std::vector<int> ints, std::vector<double> values) {
  FakeHost &h = Host();
  std::lock_guard guard(h.mutex);
  h.vectors.push_back({kind, std::move(ints), std::move(values)});
  return 0;
}

int VectorPoint(int pen, int layer, double x, double y, double z) {
  return Vector("point", {pen, layer}, {x, y, z});
}
int VectorLine(int pen, int layer, double x1, double y1, double z1, double x2, double y2,
               double z2) {
  return Vector("line", {pen, layer}, {x1, y1, z1, x2, y2, z2});
}
int VectorPolygon(int pen, int kind, int count, const double *x, const double *y) {
  std::vector<double> values;
  for (int i = 0; i < count; ++i) {
    values.push_back(x[i]);
    values.push_back(y[i]);
  }
  return Vector("polygon", {pen, kind, count}, std::move(values));
}

// Unlike the other hooks, this one supplies the callback's result; without a hook the result is 0.
int FieldTPlot() {
  FakeHost &h = Host();
  std::function<int()> hook;
  {
    std::lock_guard guard(h.mutex);
    ++h.fieldTPlots;
    hook = h.onFieldTPlot;
  }
  return hook ? hook() : 0;
}

// Without a hook the four outputs are left as the engine passed them.
int FieldTExtents(double *xmin, double *ymin, double *xmax, double *ymax) {
  FakeHost &h = Host();
  std::function<void(double *, double *, double *, double *)> hook;
  {
    std::lock_guard guard(h.mutex);
    hook = h.onFieldTExtents;
  }
  if (hook)
    hook(xmin, ymin, xmax, ymax);
  return 0;
}

// The bits are copied before anything else, so neither the record nor the hook depends on the
// engine's array after the call.
int Notify(int proc, int reason, int count, const int16_t *bits) {
  FakeHost &h = Host();
  Notification n{proc, reason, {}};
  for (int i = 0; i < count; ++i)
    n.bits.push_back(bits[i]);
  std::function<void(const Notification &)> hook;
  {
    std::lock_guard guard(h.mutex);
    h.notifications.push_back(n);
    hook = h.onNotify;
  }
  if (hook)
    hook(n);
  return 0;
}

// A notification does not say which procedure it was sent to, so the number is compiled into the
// function: each N gives a separate address to register.
template <int N> int NotifyN(int reason, int count, const int16_t *bits) {
  return Notify(N, reason, count, bits);
}

// Expands to &NotifyN<0>, &NotifyN<1> and so on, so an entry's index equals the number it records.
template <std::size_t... I> constexpr auto MakeProcs(std::index_sequence<I...>) {
  return std::array<DN_NotifyProc, sizeof...(I)>{&NotifyN<static_cast<int>(I)>...};
}
// Entry 0 is the host's own procedure, which leaves 16 for AddNotifyProc.
constexpr auto kProcs = MakeProcs(std::make_index_sequence<17>{});
// Entries handed out so far, and so also the index of the next one.
int g_procsUsed = 0;

} // namespace

FakeHost &FakeHost::Get() {
  static FakeHost host;
  return host;
}

// Procedure 0 is registered here and not in Install(), so that repeating Install() does not
// register it again.
FakeHost::FakeHost() {
  Install();
  V5SetNotifyProc(kProcs[0]);
  g_procsUsed = 1;
}

void FakeHost::Install() {
  V5RegisterCallbacksError(AbortPoll, Progress, ErrorReportProc, MessageData, MessageInt);
  V5RegisterCallbacksMessage(TextLine, StatusText);
  V5RegisterCallbacksGraphic(SetPen, MoveTo, DrawTo, Marker, FillPolygon);
  V5RegisterCallbacksVectors(VectorPoint, VectorLine, VectorPolygon);
}

// Install() runs first for the other tables; the error table is then registered once more with a
// null abort poll in place of the recording one.
void FakeHost::InstallWithoutAbortPoll() {
  Install();
  V5RegisterCallbacksError(nullptr, Progress, ErrorReportProc, MessageData, MessageInt);
}

void FakeHost::InstallFieldT() {
  V5RegisterCallbacksFieldTExtents(FieldTExtents);
  V5RegisterCallbacksFieldTPlot(FieldTPlot);
}

void FakeHost::RemoveFieldT() {
  V5RegisterCallbacksFieldTExtents(nullptr);
  V5RegisterCallbacksFieldTPlot(nullptr);
}

// Registrations and g_procsUsed are left alone, so procedure numbers from earlier AddNotifyProc
// calls stay valid. A callback that has already copied its hook may still run it after this
// returns.
void FakeHost::Reset() {
  std::lock_guard guard(mutex);
  abortAnswer = 0;
  abortAfterPolls = 0;
  onFieldTPlot = nullptr;
  onFieldTExtents = nullptr;
  onErrorReport = nullptr;
  onProgress = nullptr;
  onNotify = nullptr;
  onAbortPoll = nullptr;
  onGraphic = nullptr;
  abortPolls = 0;
  progress.clear();
  errors.clear();
  dataMessages.clear();
  intMessages.clear();
  textLines.clear();
  statusTexts.clear();
  graphics.clear();
  vectors.clear();
  fieldTPlots = 0;
  notifications.clear();
}

int FakeHost::AddNotifyProc() {
  std::lock_guard guard(mutex);
  if (g_procsUsed >= static_cast<int>(kProcs.size()))
    return -1;
  int proc = g_procsUsed++;
  if (!V5SetNotifyProc(kProcs[static_cast<std::size_t>(proc)]))
    return -1;
  return proc;
}

// Returns copies, which can be read without the lock. Don't call it with the mutex held: the mutex
// is not recursive.
std::vector<Notification> FakeHost::NotificationsOf(int proc) {
  std::lock_guard guard(mutex);
  std::vector<Notification> out;
  for (const Notification &n : notifications)
    if (n.proc == proc)
      out.push_back(n);
  return out;
}

} // namespace corvex::testing
