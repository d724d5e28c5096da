// Engine settings from the support INI ("ruzezid.ini") and the server INI ("v5server.ini"),
// and the engine's own small reader and writer of text INI files.
#pragma once

#include <cstdint>
#include <cstdio>

namespace corvex {
constexpr int kIniLineLen = 259; // characters of a line the reader keeps
constexpr char kSupportIni[] = "ruzezid.ini";
constexpr char kServerIni[] = "v5server.ini";
} // namespace corvex

// Settings (process-wide).
void ini_SetDefaults();
// Flag 0: defaults first, then the INI files, the record table, the prototype project and
// the undo ring; flag 1: the INI files only, over the current values. 0 or -1.
int ini_ReadEngineSettings(int flag, int32_t *error);
namespace ini_detail {
extern int g_escCount; // ini.cpp keeps it
} // namespace ini_detail
inline int ini_GetEscCount() { return ini_detail::g_escCount; }
int ini_SetEscCount(int value);
int ini_GetMaxRec();
int ini_GetMaxPt();
int ini_GetMaxAlphaPt();
int ini_GetDnlDebug();
int ini_GetShowIcon();
int ini_GetFindOffObjects();
int ini_GetLockFileOnOpen();
int ini_GetDrawTraceSolid();
int ini_GetNumXorBuffers();
const char *ini_GetProtoName();

// Reads one line (up to a line feed, which is dropped; the end of the file also ends a
// line). Keeps the first kIniLineLen characters in `buffer` (kIniLineLen + 1 bytes) and
// skips the rest of a longer line. 1 line read, 0 end of file.
int ini_ReadLine(std::FILE *file, char *buffer);
int ini_GetInt(const char *section, const char *key, int defaultValue, const char *path);
// Length of the text stored; with an empty key the names of the section's entries, each
// followed by '@'.
int ini_GetString(const char *section, const char *key, const char *defaultValue, char *buffer,
                  int size, const char *path);
// 1 written, 0 failed (the file is then left as it was).
int ini_WriteKey(const char *section, const char *key, const char *value, const char *path);
// Replaces the INI file by the finished temporary file; 1 done, 0 failed.
int ini_ReplaceFile(const char *path, const char *temporary);
int ini_ReadServerKey(const char *section, const char *key, char *buffer, int size);
int ini_WriteServerKey(const char *section, const char *key, const char *value);
