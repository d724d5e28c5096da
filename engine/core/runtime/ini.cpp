// Engine settings and the engine's own reader and writer of text INI files.
//
// Format: lines end at a line feed (or at the end of the file); a section starts at a line
// that is "[name]" as a whole, case ignored, and holds the lines up to the next line that
// begins with '['. An entry belongs to a key when the text before its first '=' (or the
// whole line, when it has none), without trailing blanks, is the key's name, case ignored;
// its value is everything after that '='.
#include "core/runtime/str.h"
#include "core/runtime/ini.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/file/dn_db.h"
#include "core/runtime/engine.h"
#include "core/runtime/path.h"
#include "core/records/rec.h"
#include "core/runtime/undo.h"
#include "core/runtime/modules.h"

namespace {

struct EngineSettings {
  int maxRec = 60000;
  int maxPt = 60000;
  int maxAlphaPt = 0;
  int dnlDebug = 1;
  int showIcon = 1;
  int findOffObjects = 1;
  int lockFileOnOpen = 0;
  int drawTraceSolid = 1;
  int numXorBuffers = 0;
  char proto[corvex::kPathLen] = "dunmer.pro";
};

EngineSettings g_settings;

constexpr int kEscCount = 100; // calls of the escape check between two polls, less one

using LineBuffer = char[corvex::kIniLineLen + 1];

bool IsSectionLine(const char *line, const char *section) {
  std::size_t n = std::strlen(line);
  std::size_t m = std::strlen(section);
  return n == m + 2 && line[0] == '[' && line[n - 1] == ']' &&
         strncasecmp(line + 1, section, m) == 0;
}

// The key name of an entry line: the text before the first '=' (or the whole line),
// without trailing blanks.
bool KeyMatches(const char *line, std::size_t length, const char *key) {
  const char *eq = static_cast<const char *>(std::memchr(line, '=', length));
  std::size_t n = eq ? static_cast<std::size_t>(eq - line) : length;
  while (n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\t'))
    --n;
  return n == std::strlen(key) && strncasecmp(line, key, n) == 0;
}

bool KeyMatches(const std::string &line, const char *key) {
  return KeyMatches(line.data(), line.size(), key);
}

// Moves the file to the first line after the section line; false when the section is absent.
bool SeekSection(std::FILE *file, const char *section) {
  LineBuffer line;
  while (ini_ReadLine(file, line))
    if (IsSectionLine(line, section))
      return true;
  return false;
}

// Finds the key's line within the current section; false at the section's end.
bool SeekKey(std::FILE *file, const char *key, char *line) {
  while (ini_ReadLine(file, line)) {
    if (line[0] == '[')
      return false;
    if (KeyMatches(line, std::strlen(line), key))
      return true;
  }
  return false;
}

void CopyCut(char *buffer, int size, const char *text) {
  std::size_t n = std::min(std::strlen(text), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
}

int Clamp(int value, int low, int high) { return std::max(low, std::min(value, high)); }

bool HasLineBreak(const char *text) { return std::strpbrk(text, "\r\n") != nullptr; }

// Reads the whole file as lines; the end of the file ends the last line.
bool ReadAllLines(std::FILE *file, std::vector<std::string> &lines) {
  std::string line;
  int c;
  bool pending = false;
  while ((c = std::fgetc(file)) != EOF) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
      pending = false;
    } else {
      line.push_back(static_cast<char>(c));
      pending = true;
    }
  }
  if (pending)
    lines.push_back(line);
  return !std::ferror(file);
}

// Writes `text` to a new file beside `path` and puts it in place of `path`.
int WriteBeside(const char *path, const std::string &text, mode_t mode) {
  std::string temporary = std::string(path) + ".XXXXXX";
  int fd = mkstemp(temporary.data());
  if (fd < 0)
    return 0;
  bool ok = file_WriteAll(fd, text) && fchmod(fd, mode) == 0;
  if (close(fd) != 0)
    ok = false;
  if (!ok) {
    unlink(temporary.c_str());
    return 0;
  }
  return ini_ReplaceFile(path, temporary.c_str());
}

// Creates a file that does not exist yet; a failed write removes it again.
int CreateNew(const char *path, const std::string &text) {
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0)
    return 0;
  bool ok = file_WriteAll(fd, text) && fsync(fd) == 0;
  if (close(fd) != 0)
    ok = false;
  if (!ok)
    unlink(path);
  return ok ? 1 : 0;
}

} // namespace

int ini_detail::g_escCount = kEscCount;

void ini_SetDefaults() {
  g_settings = EngineSettings{};
  ini_detail::g_escCount = kEscCount;
}

int ini_ReadEngineSettings(int flag, int32_t *error) {
  if (error)
    *error = 0;
  if (flag == 0)
    ini_SetDefaults();

  // Support INI: the support directories.
  char supportIni[corvex::kPathLen] = {};
  const char *named = std::getenv("RUZEZID");
  if (named && *named)
    str_CopyCut(supportIni, sizeof supportIni, named);
  else
    path_FindFile(corvex::kSupportIni, supportIni, 1, nullptr, nullptr);
  char tsp[corvex::kPathLen] = {};
  ini_GetString("System", "TSP", "", tsp, corvex::kPathLen, supportIni);
  if (tsp[0])
    path_SetSupportDir(tsp);

  // Server INI: capacities, polling interval and user options over the current values.
  char serverIni[corvex::kPathLen];
  if (path_FindFile(corvex::kServerIni, serverIni, 1, nullptr, nullptr)) {
    EngineSettings &s = g_settings;
    s.maxRec = Clamp(ini_GetInt("DBTYPE", "maxRec", s.maxRec, serverIni), 1000, 8000000);
    s.maxPt = Clamp(ini_GetInt("DBTYPE", "maxPt", s.maxPt, serverIni), 1000, 8000000);
    s.maxAlphaPt = Clamp(ini_GetInt("DBTYPE", "maxAlphaPt", s.maxAlphaPt, serverIni), 0, 8000000);
    ini_detail::g_escCount = ini_GetInt("DNTYPE", "escCount", ini_detail::g_escCount, serverIni);
    s.dnlDebug = ini_GetInt("USER", "DnlDebug", s.dnlDebug, serverIni);
    s.showIcon = ini_GetInt("USER", "ShowIcon", s.showIcon, serverIni);
    s.findOffObjects = ini_GetInt("USER", "FindOffObjects", s.findOffObjects, serverIni);
    s.lockFileOnOpen = ini_GetInt("USER", "LockFileOnOpen", s.lockFileOnOpen, serverIni);
    s.drawTraceSolid = ini_GetInt("USER", "DrawTraceSolid", s.drawTraceSolid, serverIni);
    s.numXorBuffers = ini_GetInt("USER", "NumXorBuffers", s.numXorBuffers, serverIni);
    char proto[corvex::kPathLen] = {};
    ini_GetString("USER", "Proto", "", proto, corvex::kPathLen, serverIni);
    if (proto[0])
      std::memcpy(s.proto, proto, sizeof proto);
  }
  modules_MacroDebugLevel(g_settings.dnlDebug);
  if (flag != 0)
    return 0;

  int32_t tableError = 0;
  rec_AllocTable(g_settings.maxRec, g_settings.maxPt, g_settings.maxAlphaPt, &tableError);
  if (tableError) {
    if (error)
      *error = 1;
    return -1;
  }
  int32_t lockState = 0;
  if (dn_db_StartNewProject("", &lockState) == -1)
    return -1;
  undo_Init(100);
  return 0;
}

int ini_SetEscCount(int value) {
  int old = ini_detail::g_escCount;
  ini_detail::g_escCount = value;
  return old;
}

int ini_GetMaxRec() { return g_settings.maxRec; }
int ini_GetMaxPt() { return g_settings.maxPt; }
int ini_GetMaxAlphaPt() { return g_settings.maxAlphaPt; }
int ini_GetDnlDebug() { return g_settings.dnlDebug; }
int ini_GetShowIcon() { return g_settings.showIcon; }
int ini_GetFindOffObjects() { return g_settings.findOffObjects; }
int ini_GetLockFileOnOpen() { return g_settings.lockFileOnOpen; }
int ini_GetDrawTraceSolid() { return g_settings.drawTraceSolid; }
int ini_GetNumXorBuffers() { return g_settings.numXorBuffers; }
const char *ini_GetProtoName() { return g_settings.proto; }

int ini_ReadLine(std::FILE *file, char *buffer) {
  std::size_t n = 0;
  int c;
  bool any = false;
  while ((c = std::fgetc(file)) != EOF) {
    any = true;
    if (c == '\n')
      break;
    if (n < static_cast<std::size_t>(corvex::kIniLineLen))
      buffer[n++] = static_cast<char>(c);
  }
  buffer[n] = '\0';
  return any ? 1 : 0;
}

int ini_GetInt(const char *section, const char *key, int defaultValue, const char *path) {
  if (!section || !key || !path)
    return 0;
  FilePtr file(std::fopen(path, "r"));
  if (!file)
    return 0;
  LineBuffer line;
  if (!SeekSection(file.get(), section) || !SeekKey(file.get(), key, line))
    return defaultValue;
  const char *eq = std::strchr(line, '=');
  if (!eq || !eq[1])
    return defaultValue;
  long long value = 0;
  for (const char *p = eq + 1; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > INT_MAX) {
      value = INT_MAX;
      break;
    }
  }
  return static_cast<int>(value);
}

int ini_GetString(const char *section, const char *key, const char *defaultValue, char *buffer,
                  int size, const char *path) {
  if (!section || !path || !buffer || size <= 0)
    return 0;
  FilePtr file(std::fopen(path, "r"));
  if (!file)
    return 0;
  const char *fallback = defaultValue ? defaultValue : "";
  if (!SeekSection(file.get(), section)) {
    CopyCut(buffer, size, fallback);
    return static_cast<int>(std::strlen(buffer));
  }
  LineBuffer line;
  if (!key || !*key) {
    // The names of the section's entries, each followed by '@'.
    std::size_t used = 0;
    buffer[0] = '\0';
    while (ini_ReadLine(file.get(), line)) {
      if (line[0] == '[')
        break;
      const char *eq = std::strchr(line, '=');
      if (!eq)
        continue;
      std::size_t n = static_cast<std::size_t>(eq - line);
      if (used + n + 2 > static_cast<std::size_t>(size))
        continue;
      std::memcpy(buffer + used, line, n);
      used += n;
      buffer[used++] = '@';
      buffer[used] = '\0';
    }
    return static_cast<int>(used);
  }
  if (!SeekKey(file.get(), key, line)) {
    CopyCut(buffer, size, fallback);
    return static_cast<int>(std::strlen(buffer));
  }
  const char *eq = std::strchr(line, '=');
  CopyCut(buffer, size, eq ? eq + 1 : "");
  return static_cast<int>(std::strlen(buffer));
}

int ini_WriteKey(const char *section, const char *key, const char *value, const char *path) {
  if (!section || !key || !*key || !path || !*path)
    return 0;
  if (!value)
    value = "";
  // A line break would make the value (or name) start entries or sections of its own.
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) ||
      std::strchr(key, '=') || key[0] == '[')
    return 0;
  const std::string sectionLine = std::string("[") + section + "]";
  const std::string keyLine = std::string(key) + "=" + value;

  FilePtr file(std::fopen(path, "r"));
  if (!file) {
    if (errno != ENOENT)
      return 0; // exists but cannot be read: leave it alone
    return CreateNew(path, sectionLine + "\n" + keyLine + "\n");
  }
  struct stat st {};
  if (fstat(fileno(file.get()), &st) != 0)
    return 0;
  std::vector<std::string> lines;
  if (!ReadAllLines(file.get(), lines))
    return 0;
  file.reset();

  std::string out;
  std::size_t i = 0;
  while (i < lines.size() && !IsSectionLine(lines[i].c_str(), section))
    out += lines[i++] + "\n";
  if (i == lines.size()) {
    out += "\n" + sectionLine + "\n" + keyLine + "\n";
  } else {
    out += lines[i++] + "\n"; // the section line
    bool placed = false;
    for (; i < lines.size(); ++i) {
      const std::string &line = lines[i];
      if (!placed && KeyMatches(line, key)) {
        out += keyLine + "\n";
        placed = true;
        continue;
      }
      if (!placed && (line.empty() || line[0] == '[')) {
        out += keyLine + "\n";
        placed = true;
      }
      out += line + "\n";
    }
    if (!placed)
      out += keyLine + "\n";
  }
  return WriteBeside(path, out, st.st_mode & 07777);
}

int ini_ReplaceFile(const char *path, const char *temporary) {
  int fd = open(temporary, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    unlink(temporary);
    return 0;
  }
  bool synced = fsync(fd) == 0;
  close(fd);
  if (!synced || rename(temporary, path) != 0) {
    unlink(temporary);
    return 0;
  }
  // Make the rename itself durable.
  std::string dir(path);
  std::size_t slash = dir.find_last_of('/');
  dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
  int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
  return 1;
}

int ini_ReadServerKey(const char *section, const char *key, char *buffer, int size) {
  if (!buffer || size <= 0)
    return 0;
  buffer[0] = '\0';
  char path[corvex::kPathLen];
  if (!path_FindFile(corvex::kServerIni, path, 1, nullptr, nullptr))
    return 0;
  return ini_GetString(section, key, "", buffer, size, path);
}

int ini_WriteServerKey(const char *section, const char *key, const char *value) {
  char path[corvex::kPathLen];
  if (!path_FindFile(corvex::kServerIni, path, 1, nullptr, nullptr))
    return 0;
  return ini_WriteKey(section, key, value, path);
}
