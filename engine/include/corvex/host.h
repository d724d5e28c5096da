/* Corvex: Host callbacks and notifications. Part of corvex.h, which hosts include. */
#ifndef CORVEX_HOST_H
#define CORVEX_HOST_H

#include "corvex/base.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Host callbacks and notifications ==== */

/* Error callbacks. */
typedef int (*DN_AbortPollProc)(void);            /* non-zero: the user asked to abort */
typedef int (*DN_ProgressProc)(int percent);
typedef int (*DN_ErrorReportProc)(int code, const void *data, const char *module, int line);
typedef int (*DN_MessageDataProc)(int code, const void *data);
typedef int (*DN_MessageIntProc)(int code, int value);
/* Message callbacks. */
typedef int (*DN_TextLineProc)(const char *text);
typedef void (*DN_StatusTextProc)(const char *text);
/* Graphic callbacks, in device units. */
typedef int (*DN_SetPenProc)(int pen);
typedef int (*DN_MoveToProc)(int x, int y);
typedef int (*DN_DrawToProc)(int x, int y);
typedef int (*DN_MarkerProc)(int x, int y);
typedef int (*DN_FillPolygonProc)(int kind, int count, const int *x, const int *y);

/* A notification procedure gets the reason and the raised bit numbers (1..31) in
   ascending order. */
typedef int (*DN_NotifyProc)(int reason, int count, const int16_t *bits);

/* Stream operations handed to an add-project module's writer and reader, in this order:
   8-byte, 4-byte, 4-byte, 2-byte and 1-byte value (writes while writing, reads while
   reading). Each takes the value's address and the stream. */
typedef void (*DN_StreamOp)(void *value, void *stream);
typedef struct DN_StreamOps {
  DN_StreamOp op8;
  DN_StreamOp op4;
  DN_StreamOp op4b;
  DN_StreamOp op2;
  DN_StreamOp op1;
} DN_StreamOps;
typedef void (*DN_ChunkResetProc)(void);
typedef int (*DN_ChunkWriteProc)(void *stream, int32_t *error, const DN_StreamOps *ops);
typedef int (*DN_ChunkReadProc)(void *stream, int32_t version, const void *chunk,
                                const DN_StreamOps *ops);

/* Registrations are process-wide and never withdrawn; empty pointers are allowed. */
CORVEX_API int V5RegisterCallbacksError(DN_AbortPollProc abortPoll, DN_ProgressProc progress,
                                        DN_ErrorReportProc errorReport,
                                        DN_MessageDataProc messageData,
                                        DN_MessageIntProc messageInt);
CORVEX_API int V5RegisterCallbacksMessage(DN_TextLineProc textLine, DN_StatusTextProc statusText);
CORVEX_API int V5RegisterCallbacksGraphic(DN_SetPenProc setPen, DN_MoveToProc moveTo,
                                          DN_DrawToProc drawTo, DN_MarkerProc marker,
                                          DN_FillPolygonProc fillPolygon);
/* 1 registered, 0 out of memory. */
CORVEX_API int V5RegisterAddProjectCallbacks(int32_t id, DN_ChunkResetProc resetProc,
                                             DN_ChunkWriteProc writer, DN_ChunkReadProc reader);
CORVEX_API int V5SetNotifyProc(DN_NotifyProc proc);
/* Clears the bits, raises one and delivers it with reason 0. */
CORVEX_API int V5SetNotification(int32_t bit);
CORVEX_API uint32_t *V5GetNotifications(void);
CORVEX_API int V5ClearNotifications(void);
/* Returns the previous state; switching on delivers the pending bits. */
CORVEX_API int V5NotificationsOnOff(int32_t on);
/* Host data kept with the current project: 0 stored, 1 not stored. */
CORVEX_API int V5ExternalDllSetHandle(int32_t key, void *data);
CORVEX_API void *V5ExternalDllGetHandle(int32_t key);

/* (end of section) */

#ifdef __cplusplus
}
#endif

#endif /* CORVEX_HOST_H */
