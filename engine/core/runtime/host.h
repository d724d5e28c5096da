// Host callbacks, notifications, add-project modules and external data.
#pragma once

#include <cstdint>

#include "core/runtime/ini.h"
#include "corvex.h"

// Wrappers used by every engine module; a missing callback makes them return 0.
int host_PollAbort();
// Whether the host has given an abort poll (host_PollAbort asks it nothing otherwise).
bool host_HasAbortPoll();
namespace host_detail {
extern int g_escCounter; // calls of host_CheckEscape since the last poll
int PollEscape();        // the counter back to 0, then host_PollAbort()
} // namespace host_detail
// Polls the host's abort callback on every (escCount + 1)-th call, else 0.
inline int host_CheckEscape() {
  if (++host_detail::g_escCounter <= ini_GetEscCount())
    return 0;
  return host_detail::PollEscape();
}
// Reports progress when the percent moved by 20 or more, or after escCount quiet calls.
int host_Progress(int percent);
// Passes the code's value (also 0), data, source module name and line to the host.
int host_ReportError(const int32_t *code, const void *data, const char *module, int line);
int host_MessageText(int code, const void *data);
int host_MessageInt(int code, int value);
int host_ShowText(const char *text);
int host_StatusText(const char *text);

// Graphic callbacks, for the drafting code.
int host_SetPen(int pen);
int host_MoveTo(int x, int y);
int host_DrawTo(int x, int y);
int host_Marker(int x, int y);
int host_FillPolygon(int kind, int count, const int *x, const int *y);

// Puts the escape and progress counters and the last reported percent back to 0.
void host_ResetThrottle();

// Reports an error with the calling module's name (a `kModule` constant) and line.
#define HOST_REPORT(codePtr, data) host_ReportError((codePtr), (data), kModule, __LINE__)

// Notification bits: bit 0 = something raised since the last clear, bits 1..31 events.
void notify_Raise(int bit);
void notify_ClearBits();
void notify_Flush(int reason);
uint32_t *notify_GetBits();
int notify_IsOn();

// Add-project modules (newest first).
struct ChunkModule;
int host_AddChunkModule(int32_t id, DN_ChunkResetProc resetProc, DN_ChunkWriteProc writer,
                        DN_ChunkReadProc reader);
const ChunkModule *host_NextChunkModule(const ChunkModule *previous, int32_t *id,
                                        DN_ChunkResetProc *resetProc, DN_ChunkWriteProc *writer,
                                        DN_ChunkReadProc *reader);
// Forgets every add-project module (for tests: the list lasts as long as the process).
void host_ClearChunkModules();

// External data of the current project: 0 stored, 1 not stored.
int extdll_SetHandle(int32_t key, int32_t size, void *data);
void *extdll_GetHandle(int32_t key);
// Frees every entry (and the data the engine allocated); called when a project is emptied.
void extdll_FreeAll();
