/* Corvex: Project life cycle, lock file, references and autosave. Part of corvex.h, which hosts include. */
#ifndef CORVEX_PROJECT_H
#define CORVEX_PROJECT_H

#include "corvex/base.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Project life cycle, lock file, references and autosave ==== */

/* ---- Project life cycle */

/* The out lock state gets the lock states below ("Lock file"). Paths are at most 255
   characters. */
/* A fresh project from the prototype under the path (-1 with lock state 4 when a project
   of that path is open in this process). */
CORVEX_API int DN_NewProject(const char *path, int32_t *lockState);
/* Reads the project file. A busy project, or one locked by another user, is not read: 0
   with the lock state telling why (5 or 6 busy, 4 another user's), and the open project stays
   as it was; -1 when the lock file cannot be written (state 2) or the read fails. */
CORVEX_API int DN_ReadProject(const char *path, int32_t *lockState);
/* As DN_ReadProject, but a project locked by another user is read (lock state 4). */
CORVEX_API int DN_ReadProjectEx(const char *path, int32_t *lockState);
/* The file header; userName holds 32 bytes, typeCounts (optional) 11 values. -1 when the
   project is busy or its header cannot be read. */
CORVEX_API int DN_ReadProjectHeader(const char *path, int32_t *lockState, int32_t *dbVersion,
                                    int32_t *recordCount, int32_t *highestPoint,
                                    int32_t *highestAlpha, int32_t *saveCount,
                                    int32_t *createdTime, int32_t *savedTime,
                                    int32_t *appVersionMajor, int32_t *appVersionMinor,
                                    char *userName, int32_t *typeCounts);
/* Reads the project into the current slot (the nine middle arguments are unused); the lock
   is left as it was found. */
CORVEX_API int DN_ReadPartialProject(const char *path, int32_t unused1, int32_t unused2,
                                     int32_t unused3, int32_t unused4, int32_t unused5,
                                     int32_t unused6, int32_t unused7, int32_t unused8,
                                     int32_t unused9, int32_t *lockState);
/* Reads only the settings and tables of the file into the current slot. */
CORVEX_API int DN_ReadProjectSettings(const char *path, int32_t *lockState);
/* Mode 0 plain, 1 with unused blocks and fonts purged and the old file kept as ".~pr",
   2 as 0 without the lock checks (the dirty counter is then kept). A path other than the
   project's renames the project. The dirty counter becomes 0 after a successful write. */
CORVEX_API int DN_WriteProject(int32_t mode, const char *path, int32_t *lockState);
/* Renumbers the records without gaps (nothing when the second user setting is set). */
CORVEX_API int DN_CompressProject(void);
/* Closes the references and leaves a fresh project from the prototype. */
CORVEX_API int DN_CloseProject(void);
/* path holds 256 bytes, title 42. */
CORVEX_API int DN_GetProjectName(char *path);
CORVEX_API int DN_SetProjectName(const char *path);
CORVEX_API int DN_GetProjectTitle(char *title);
CORVEX_API int DN_SetProjectTitle(const char *title);
/* The active linear record (0 when none) and the value stored with it. */
CORVEX_API int DN_GetActiveRec(double *value, int32_t *record);
CORVEX_API int DN_SetActiveRec(double value, int32_t record);
/* First: non-zero keeps free record numbers unused; second: non-zero disables
   DN_CompressProject. */
CORVEX_API int DN_GetUserSettings(int32_t *first, int32_t *second);
CORVEX_API int DN_SetUserSettings(int32_t first, int32_t second);

/* (end of project life cycle) */

/* ---- Lock file */

/* Lock states: 1 open (no lock file), 2 the lock file cannot be written, 3 locked by this
   user on this machine, 4 locked by another user, 5 being read, 6 being written. The lock
   file (the project path with the extension "plk") names the user and machine of context
   items 0 and 2; it is advisory. */
/* The lock of a project: state 1, version 0 and empty texts without a lock file; user and
   machine hold 256 bytes. */
CORVEX_API int DN_GetLockInfo(const char *projectPath, int32_t *state, int32_t *version,
                              char *user, char *machine);

/* (end of lock file) */

/* ---- Reference projects and autosave */

/* The master (the transaction project) keeps a list of reference projects; its first entry
   stands for the master itself. Entries are handles valid while they are in the list.
   States: 1 not open, 2 open for reading, 3 open for editing. Results: 0 ok, 2 file not
   found, 3 failure, 5 save failed. A relative reference path is taken from the master's
   directory; only regular files are opened. */
typedef struct RefFileEntry RefFileEntry;

CORVEX_API int DN_RefFile_GetCount(int32_t *count);
/* Tag: at most 4 characters. */
CORVEX_API int DN_RefFile_Add(const char *path, const char *tag, RefFileEntry **entry);
/* A null entry gives only next (the first entry); path holds 256 bytes, tag 5. */
CORVEX_API int DN_RefFile_GetInfo(RefFileEntry *entry, int32_t *value1, int32_t *value2,
                                  int32_t *value3, int32_t *value4, int32_t *isCurrent,
                                  char *path, char *tag, int32_t *state, int32_t *result,
                                  RefFileEntry **next);
CORVEX_API int DN_RefFile_ModifyInfo(RefFileEntry *entry, int32_t value1, int32_t value2,
                                     int32_t value3, int32_t value4, const char *path,
                                     const char *tag);
CORVEX_API int DN_RefFile_Delete(RefFileEntry *entry);
/* Modes: 0 open for editing, 1 open for reading, 2 open every reference for reading,
   3 save, 4 save every reference open for editing, 5 close, 6 close every reference,
   7 make current (other: the previous current entry), 8 the current entry, 9 the dirty
   counter, 10 the master entry, 11 make current with notification. */
CORVEX_API int DN_RefFileStatus(RefFileEntry *entry, int32_t mode, int32_t *result,
                                RefFileEntry **other);
/* Autosave results: 0 ok, 1 no directory, 2 no master project (recovery), 3 no master
   entry, 4 read failed, 5 write failed, 6 no copy name free. */
CORVEX_API int DN_AutoSave_SaveProject(const char *directory, int32_t *result);
CORVEX_API int DN_AutoSave_RecoverProject(const char *directory, int32_t *result);
CORVEX_API int DN_AutoSave_DeleteProject(const char *directory, int32_t *result);

/* (end of reference projects and autosave) */

/* ---- Copying the selection between open projects */

/* Copies the selected records of the source project into the destination (reference
   entries; null: the master project) with the points, layers, linetypes, fonts, styles,
   layer lists, attributes and block definitions they use; the copies carry SELECT2. A
   point of the same number and coordinates is shared, a clashing number renumbered, an
   existing alphanumeric name reused. Records on locked destination layers are skipped, and
   so are sets and tables whose points were. -1 with the code reported on a failure; what
   was copied stays. The current project is unchanged. */
CORVEX_API int DN_RefFile_CopySelection(const RefFileEntry *source,
                                        const RefFileEntry *destination);

/* (end of copying between projects) */

/* (end of section) */

#ifdef __cplusplus
}
#endif

#endif /* CORVEX_PROJECT_H */
