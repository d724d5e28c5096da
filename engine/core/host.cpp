// Host callbacks: the registration exports and the wrappers the engine calls them through.
#include "core/host.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "core/engine.h"
#include "core/ini.h"

namespace {

// Holds the host's callbacks in three tables and calls them for the engine. Registration replaces
// a whole table under g_tables. A wrapper copies the table under the same lock and then calls the
// function from its copy with the lock released; an absent callback counts as a result of 0. Abort
// polls and progress reports are thinned out by counters that host_ResetThrottle clears. Chunk
// modules are kept apart, in a list that only grows and is walked with host_NextChunkModule.
struct ErrorCallbacks {
  DN_AbortPollProc abortPoll = nullptr;
  DN_ProgressProc progress = nullptr;
  DN_ErrorReportProc errorReport = nullptr;
  DN_MessageDataProc messageData = nullptr;
  DN_MessageIntProc messageInt = nullptr;
};

struct MessageCallbacks {
  DN_TextLineProc textLine = nullptr;
  DN_StatusTextProc statusText = nullptr;
};

struct GraphicCallbacks {
  DN_SetPenProc setPen = nullptr;
  DN_MoveToProc moveTo = nullptr;
  DN_DrawToProc drawTo = nullptr;
  DN_MarkerProc marker = nullptr;
  DN_FillPolygonProc fillPolygon = nullptr;
};

// Registrations hold the engine lock like every export; this small lock also keeps a table
// from being read by a callback wrapper while it is replaced.
std::mutex g_tables;
ErrorCallbacks g_error;
MessageCallbacks g_message;
GraphicCallbacks g_graphic;

// Returns a copy so that the lock is free again before the callback runs. A callback that
// registers anew would otherwise wait on a mutex its own thread already holds.
ErrorCallbacks Error() {
  std::lock_guard guard(g_tables);
  return g_error;
}
MessageCallbacks Message() {
  std::lock_guard guard(g_tables);
  return g_message;
}
GraphicCallbacks Graphic() {
  std::lock_guard guard(g_tables);
  return g_graphic;
}

// Throttle state of the abort poll and progress reports (touched under the engine lock).
int g_escCounter = 0;
int g_progressCounter = 0;
int g_lastPercent = 0;

} // namespace

// The address also serves as the cursor of host_NextChunkModule, so a module must stay where it
// was created.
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
// Held by pointer: when the vector grows it moves the pointers, not the modules.
std::vector<std::unique_ptr<ChunkModule>> g_chunkModules;
} // namespace

extern "C" {

CORVEX_API int V5RegisterCallbacksError(DN_AbortPollProc abortPoll, DN_ProgressProc progress,
                                        DN_ErrorReportProc errorReport,
                                        DN_MessageDataProc messageData,
                                        DN_MessageIntProc messageInt) {
  return corvex::ExportAnyTime([&] {
    std::lock_guard guard(g_tables);
    // All five are replaced together, so a null argument removes the callback registered before.
    g_error = {abortPoll, progress, errorReport, messageData, messageInt};
    return 0;
  });
}

CORVEX_API int V5RegisterCallbacksMessage(DN_TextLineProc textLine,
                                          DN_StatusTextProc statusText) {
  return corvex::ExportAnyTime([&] {
    std::lock_guard guard(g_tables);
    g_message = {textLine, statusText};
    return 0;
  });
}

CORVEX_API int V5RegisterCallbacksGraphic(DN_SetPenProc setPen, DN_MoveToProc moveTo,
                                          DN_DrawToProc drawTo, DN_MarkerProc marker,
                                          DN_FillPolygonProc fillPolygon) {
  return corvex::ExportAnyTime([&] {
    std::lock_guard guard(g_tables);
    g_graphic = {setPen, moveTo, drawTo, marker, fillPolygon};
    return 0;
  });
}

CORVEX_API int V5RegisterAddProjectCallbacks(int32_t id, DN_ChunkResetProc resetProc,
                                             DN_ChunkWriteProc writer, DN_ChunkReadProc reader) {
  // Gives 1 when the module was added and 0 when it was not, while the three registrations above
  // give 0 on success.
  return corvex::ExportAnyTime([&] { return host_AddChunkModule(id, resetProc, writer, reader); });
}

} // extern "C"

int host_PollAbort() {
  DN_AbortPollProc poll = Error().abortPoll;
  return poll ? poll() : 0;
}

int host_CheckEscape() {
  // With an escape count of 10, ten calls return 0 at once; the 11th polls the host and starts the
  // count again.
  if (++g_escCounter <= ini_GetEscCount())
    return 0;
  g_escCounter = 0;
  return host_PollAbort();
}

int host_Progress(int percent) {
  ++g_progressCounter;
  // A report is held back only while both conditions hold. After 40 percent, 55 waits for the
  // count to run out, but 60 goes out at once, and so does a fall back to 20.
  if (g_progressCounter <= ini_GetEscCount() && std::abs(percent - g_lastPercent) < 20)
    return 0;
  g_progressCounter = 0;
  g_lastPercent = percent;
  DN_ProgressProc progress = Error().progress;
  return progress ? progress(percent) : 0;
}

void host_ResetThrottle() {
  g_escCounter = 0;
  g_progressCounter = 0;
  g_lastPercent = 0;
}

// A null code is reported as 0 and a null module as an empty string; `data` is handed on as it is,
// null included.
int host_ReportError(const int32_t *code, const void *data, const char *module, int line) {
  DN_ErrorReportProc report = Error().errorReport;
  return report ? report(code ? *code : 0, data, module ? module : "", line) : 0;
}

int host_MessageText(int code, const void *data) {
  DN_MessageDataProc message = Error().messageData;
  return message ? message(code, data) : 0;
}

int host_MessageInt(int code, int value) {
  DN_MessageIntProc message = Error().messageInt;
  return message ? message(code, value) : 0;
}

int host_ShowText(const char *text) {
  DN_TextLineProc show = Message().textLine;
  return show ? show(text ? text : "") : 0;
}

// The callback's own result is not passed on: the return value is 0 with or without a callback.
int host_StatusText(const char *text) {
  DN_StatusTextProc status = Message().statusText;
  if (status)
    status(text ? text : "");
  return 0;
}

int host_SetPen(int pen) {
  DN_SetPenProc fn = Graphic().setPen;
  return fn ? fn(pen) : 0;
}

int host_MoveTo(int x, int y) {
  DN_MoveToProc fn = Graphic().moveTo;
  return fn ? fn(x, y) : 0;
}

int host_DrawTo(int x, int y) {
  DN_DrawToProc fn = Graphic().drawTo;
  return fn ? fn(x, y) : 0;
}

int host_Marker(int x, int y) {
  DN_MarkerProc fn = Graphic().marker;
  return fn ? fn(x, y) : 0;
}

int host_FillPolygon(int kind, int count, const int *x, const int *y) {
  DN_FillPolygonProc fn = Graphic().fillPolygon;
  return fn ? fn(kind, count, x, y) : 0;
}

int host_AddChunkModule(int32_t id, DN_ChunkResetProc resetProc, DN_ChunkWriteProc writer,
                        DN_ChunkReadProc reader) {
  try {
    // Built before the lock is taken. If this or the push_back runs out of memory, the list stays
    // as it was and 0 is returned.
    auto module = std::make_unique<ChunkModule>(ChunkModule{id, resetProc, writer, reader});
    std::lock_guard guard(g_chunkLock);
    g_chunkModules.push_back(std::move(module));
    return 1;
  } catch (...) {
    return 0;
  }
}

// Start with a null `previous` and pass each result back in until null is returned. Modules added
// as A, B, C come out as C, B, A; one added after the walk has begun is not visited.
const ChunkModule *host_NextChunkModule(const ChunkModule *previous, int32_t *id,
                                        DN_ChunkResetProc *resetProc, DN_ChunkWriteProc *writer,
                                        DN_ChunkReadProc *reader) {
  const ChunkModule *next = nullptr;
  {
    std::lock_guard guard(g_chunkLock);
    std::size_t i = g_chunkModules.size();
    if (previous) {
      // Looks for the cursor from the newest entry down. A `previous` that is not in the list
      // brings i to 0, which ends the walk.
      while (i > 0 && g_chunkModules[i - 1].get() != previous)
        --i;
      if (i > 0)
        --i; // step past `previous` towards older entries
    }
    if (i > 0)
      next = g_chunkModules[i - 1].get();
  }
  if (next) {
    // Reached only with a module in hand: at the end of the walk the outputs keep their former
    // values, so callers must go by the returned pointer.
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
