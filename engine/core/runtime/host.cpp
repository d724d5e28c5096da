// Host callbacks: the registration exports and the wrappers the engine calls them through.
#include "core/runtime/host.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "core/runtime/engine.h"
#include "core/runtime/ini.h"

namespace {

// Keeps the function pointers that the host registers and lets engine code call them through thin
// wrappers that answer 0 while a pointer is null. A registration export overwrites every slot of
// its table; a wrapper loads its slot once, tests that copy and calls it, so a slot cleared in
// between cannot turn into a null call. Add-project modules live in a separate list under its own
// mutex and are walked by passing the last returned entry back in. Progress reports and escape
// polls are thinned out by counters compared with ini_GetEscCount().
template <class Proc> using Slot = std::atomic<Proc>;

struct ErrorCallbacks {
  Slot<DN_AbortPollProc> abortPoll{nullptr};
  Slot<DN_ProgressProc> progress{nullptr};
  Slot<DN_ErrorReportProc> errorReport{nullptr};
  Slot<DN_MessageDataProc> messageData{nullptr};
  Slot<DN_MessageIntProc> messageInt{nullptr};
};

struct MessageCallbacks {
  Slot<DN_TextLineProc> textLine{nullptr};
  Slot<DN_StatusTextProc> statusText{nullptr};
};

struct GraphicCallbacks {
  Slot<DN_SetPenProc> setPen{nullptr};
  Slot<DN_MoveToProc> moveTo{nullptr};
  Slot<DN_DrawToProc> drawTo{nullptr};
  Slot<DN_MarkerProc> marker{nullptr};
  Slot<DN_FillPolygonProc> fillPolygon{nullptr};
};

// Registrations hold the engine lock like every export, and this small lock between
// themselves. The wrappers read one callback each, lock-free: they run for every primitive
// drawn, and may be reached while a table is being replaced.
std::mutex g_tables;
ErrorCallbacks g_error;
MessageCallbacks g_message;
GraphicCallbacks g_graphic;

// Acquire pairs with the release in Put: whatever the host wrote before registering is visible to
// the thread that calls through the loaded pointer.
template <class Proc> Proc Get(const Slot<Proc> &slot) {
  return slot.load(std::memory_order_acquire);
}
template <class Proc> void Put(Slot<Proc> &slot, Proc proc) {
  slot.store(proc, std::memory_order_release);
}

// Throttle state of the abort poll and progress reports (touched under the engine lock).
int g_progressCounter = 0;
// Percent of the last report that passed the throttle; recorded even when no progress callback is
// set.
int g_lastPercent = 0;

} // namespace

// Stands outside the unnamed namespace because host.h declares it for callers, who hold it only as
// an opaque pointer and get the fields through host_NextChunkModule.
struct ChunkModule {
  int32_t id;
  DN_ChunkResetProc resetProc;
  DN_ChunkWriteProc writer;
  DN_ChunkReadProc reader;
};

namespace {
// Oldest first; walked from the back so the newest comes first. Entries never move once
// added (registrations are never withdrawn), so the pointers handed out stay valid.
std::mutex g_chunkLock;
// Held by pointer because push_back may reallocate: the unique_ptrs move then, the ChunkModule
// objects do not.
std::vector<std::unique_ptr<ChunkModule>> g_chunkModules;
} // namespace

extern "C" {

// Replaces the whole table: a null argument clears its slot, so a host changing one callback must
// pass the others again. Slots change one at a time, so a wrapper running meanwhile may meet new
// and old callbacks side by side.
CORVEX_API int V5RegisterCallbacksError(DN_AbortPollProc abortPoll, DN_ProgressProc progress,
                                        DN_ErrorReportProc errorReport,
                                        DN_MessageDataProc messageData,
                                        DN_MessageIntProc messageInt) {
  return corvex::ExportAnyTime([&] {
    std::lock_guard guard(g_tables);
    Put(g_error.abortPoll, abortPoll);
    Put(g_error.progress, progress);
    Put(g_error.errorReport, errorReport);
    Put(g_error.messageData, messageData);
    Put(g_error.messageInt, messageInt);
    return 0;
  });
}

CORVEX_API int V5RegisterCallbacksMessage(DN_TextLineProc textLine,
                                          DN_StatusTextProc statusText) {
  return corvex::ExportAnyTime([&] {
    std::lock_guard guard(g_tables);
    Put(g_message.textLine, textLine);
    Put(g_message.statusText, statusText);
    return 0;
  });
}

CORVEX_API int V5RegisterCallbacksGraphic(DN_SetPenProc setPen, DN_MoveToProc moveTo,
                                          DN_DrawToProc drawTo, DN_MarkerProc marker,
                                          DN_FillPolygonProc fillPolygon) {
  return corvex::ExportAnyTime([&] {
    std::lock_guard guard(g_tables);
    Put(g_graphic.setPen, setPen);
    Put(g_graphic.moveTo, moveTo);
    Put(g_graphic.drawTo, drawTo);
    Put(g_graphic.marker, marker);
    Put(g_graphic.fillPolygon, fillPolygon);
    return 0;
  });
}

// Adds instead of replacing: the same id registered twice gives two entries. The lambda yields 1
// for success, where the other registrations yield 0.
CORVEX_API int V5RegisterAddProjectCallbacks(int32_t id, DN_ChunkResetProc resetProc,
                                             DN_ChunkWriteProc writer, DN_ChunkReadProc reader) {
  return corvex::ExportAnyTime([&] { return host_AddChunkModule(id, resetProc, writer, reader); });
}

} // extern "C"

bool host_HasAbortPoll() { return Get(g_error.abortPoll) != nullptr; }

int host_PollAbort() {
  DN_AbortPollProc poll = Get(g_error.abortPoll);
  return poll ? poll() : 0;
}

int host_detail::g_escCounter = 0;

int host_detail::PollEscape() {
  // Reset before the call, so that a callback that itself reaches host_CheckEscape starts a new
  // count instead of polling again at once.
  g_escCounter = 0;
  return host_PollAbort();
}

int host_Progress(int percent) {
  ++g_progressCounter;
  // With escCount 100 and a last percent of 0, 19 stays quiet and 20 goes out; the next limit is
  // then 40. A drop counts too, such as 100 back to 0. Without such a jump the 101st call gets
  // through.
  if (g_progressCounter <= ini_GetEscCount() && std::abs(percent - g_lastPercent) < 20)
    return 0;
  g_progressCounter = 0;
  g_lastPercent = percent;
  DN_ProgressProc progress = Get(g_error.progress);
  return progress ? progress(percent) : 0;
}

void host_ResetThrottle() {
  host_detail::g_escCounter = 0;
  g_progressCounter = 0;
  g_lastPercent = 0;
}

int host_ReportError(const int32_t *code, const void *data, const char *module, int line) {
  DN_ErrorReportProc report = Get(g_error.errorReport);
  // A null code is reported as 0 and a null module as an empty string; data goes through
  // unchanged, null included.
  return report ? report(code ? *code : 0, data, module ? module : "", line) : 0;
}

int host_MessageText(int code, const void *data) {
  DN_MessageDataProc message = Get(g_error.messageData);
  return message ? message(code, data) : 0;
}

int host_MessageInt(int code, int value) {
  DN_MessageIntProc message = Get(g_error.messageInt);
  return message ? message(code, value) : 0;
}

int host_ShowText(const char *text) {
  DN_TextLineProc show = Get(g_message.textLine);
  return show ? show(text ? text : "") : 0;
}

int host_StatusText(const char *text) {
  DN_StatusTextProc status = Get(g_message.statusText);
  if (status)
    status(text ? text : "");
  // 0 with or without a callback, unlike host_ShowText, which passes the host's answer on.
  return 0;
}

int host_SetPen(int pen) {
  DN_SetPenProc fn = Get(g_graphic.setPen);
  return fn ? fn(pen) : 0;
}

int host_MoveTo(int x, int y) {
  DN_MoveToProc fn = Get(g_graphic.moveTo);
  return fn ? fn(x, y) : 0;
}

int host_DrawTo(int x, int y) {
  DN_DrawToProc fn = Get(g_graphic.drawTo);
  return fn ? fn(x, y) : 0;
}

int host_Marker(int x, int y) {
  DN_MarkerProc fn = Get(g_graphic.marker);
  return fn ? fn(x, y) : 0;
}

// The host gets the caller's own arrays, not copies.
int host_FillPolygon(int kind, int count, const int *x, const int *y) {
  DN_FillPolygonProc fn = Get(g_graphic.fillPolygon);
  return fn ? fn(kind, count, x, y) : 0;
}

int host_AddChunkModule(int32_t id, DN_ChunkResetProc resetProc, DN_ChunkWriteProc writer,
                        DN_ChunkReadProc reader) {
  // Both the allocation and push_back can throw; the caller gets 0 then and the list stays as it
  // was.
  try {
    auto module = std::make_unique<ChunkModule>(ChunkModule{id, resetProc, writer, reader});
    std::lock_guard guard(g_chunkLock);
    g_chunkModules.push_back(std::move(module));
    return 1;
  } catch (...) {
    return 0;
  }
}

// Destroys the entries, so every pointer from host_NextChunkModule dangles afterwards; no walk may
// be under way.
void host_ClearChunkModules() {
  std::lock_guard guard(g_chunkLock);
  g_chunkModules.clear();
}

// Null `previous` starts at the newest entry. At the end the result is null and the out parameters
// keep their values; each of them may be null. The lock covers one step only, so a module added
// during a walk is not visited by it.
const ChunkModule *host_NextChunkModule(const ChunkModule *previous, int32_t *id,
                                        DN_ChunkResetProc *resetProc, DN_ChunkWriteProc *writer,
                                        DN_ChunkReadProc *reader) {
  const ChunkModule *next = nullptr;
  {
    std::lock_guard guard(g_chunkLock);
    std::size_t i = g_chunkModules.size();
    if (previous) {
      // With entries A, B, C, null gives C; after C, i goes from 3 to 2 and gives B; after A, i
      // reaches 0 and the walk ends. An unknown `previous` also ends it.
      while (i > 0 && g_chunkModules[i - 1].get() != previous)
        --i;
      if (i > 0)
        --i; // step past `previous` towards older entries
    }
    if (i > 0)
      next = g_chunkModules[i - 1].get();
  }
  if (next) {
    if (id)
      *id = next->id;
    if (resetProc)
      *resetProc = next->resetProc;
    if (writer)
      *writer = next->writer;
    if (reader)
      *reader = next->reader;
  }
  return next;
}
