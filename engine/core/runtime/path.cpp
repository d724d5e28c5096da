// File search and small file functions.
#include "core/runtime/str.h"
#include "core/runtime/path.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/file/dn_db.h"
#include "core/runtime/engine.h"
#include "core/runtime/str_helpers.h"

namespace {

// Finds files by trying directories in a fixed order, and offers small helpers to create, delete,
// open, read and write files. path_FindFile does the searching: a bare name is first joined to the
// current project's directory, then path_FindFileInDirList walks the directory lists, and last the
// name is taken as it stands. The helpers that find or open by name go through it and so share its
// order and its flag. Paths are handed back in buffers of corvex::kPathLen bytes.
void CopyPath(char *out, const std::string &text) {
  str_CopyCut(out, corvex::kPathLen, text.c_str());
}

bool IsRegularFile(const std::string &path, uint32_t *mode, int64_t *size) {
  struct stat st {};
  // Only regular files count, so a directory of the same name is passed over. The outputs are
  // written only on success; a miss leaves them alone.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return false;
  if (mode)
    *mode = static_cast<uint32_t>(st.st_mode);
  if (size)
    *size = static_cast<int64_t>(st.st_size);
  return true;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A name has a directory part when it holds a separator, or a ':' after its first character.
bool HasDirectoryPart(const char *name) {
  if (strchr(name, '/') || strchr(name, '\\'))
    return true;
  return name[0] && strchr(name + 1, ':');
}

} // namespace

int path_FindFileInDirList(const char *list, const char *name, char *path, uint32_t *mode,
                           int64_t *size) {
  path[0] = '\0';
  if (!list || !name)
    return 0;
  std::string dirs(list);
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(';', start);
    if (end == std::string::npos)
      end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    start = end + 1;
    if (dir.empty())
      continue;
    std::string joined = dir + "/" + name;
    // A joined path that would not fit is skipped, since a cut one could name another file.
    if (joined.size() >= static_cast<std::size_t>(corvex::kPathLen))
      continue;
    if (IsRegularFile(joined, mode, size)) {
      CopyPath(path, joined);
      return 1;
    }
  }
  return 0;
}

int path_FindFile(const char *name, char *path, int flag, uint32_t *mode, int64_t *size) {
  if (mode)
    *mode = 0;
  if (size)
    *size = 0;
  path[0] = '\0';
  if (!name || !*name)
    return 0;

  // 1. The current project's directory, for a bare name.
  if (!HasDirectoryPart(name) && corvex::HasCurrentProject()) {
    char project[corvex::kPathLen];
    dn_db_GetProjectPath(project);
    const char *last = nullptr;
    for (const char *p = project; *p; ++p)
      if (IsSeparator(*p))
        last = p;
    if (last) {
      std::string joined(project, static_cast<std::size_t>(last - project) + 1);
      joined += name;
      if (joined.size() < static_cast<std::size_t>(corvex::kPathLen) &&
          IsRegularFile(joined, mode, size)) {
        CopyPath(path, joined);
        return 1;
      }
      if (flag == 0) {
        CopyPath(path, name);
        return 0;
      }
    }
  }

  // 2. The support directories, then the engine directory.
  const char *support = path_GetSupportDir();
  if (*support && path_FindFileInDirList(support, name, path, mode, size))
    return 1;
  const char *engine = path_GetEngineDir();
  if (*engine && path_FindFileInDirList(engine, name, path, mode, size))
    return 1;

  // 3. The name as given.
  CopyPath(path, name);
  return IsRegularFile(name, mode, size) ? 1 : 0;
}

void path_ChangeExt(const char *path, const char *extension, char *out) {
  std::string text(path ? path : "");
  std::size_t nameStart = text.find_last_of("/\\");
  nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
  std::size_t dot = text.find_last_of('.');
  // The dot must lie in the name part: /a.b/plan has its last dot in the directory, so nothing is
  // cut and extension txt gives /a.b/plan.txt.
  if (dot != std::string::npos && dot >= nameStart)
    text.erase(dot);
  if (extension && *extension) {
    if (*extension != '.')
      text += '.';
    text += extension;
  }
  CopyPath(out, text);
}

int file_FindOnPath(const char *name, int flag) {
  char path[corvex::kPathLen];
  return path_FindFile(name, path, flag, nullptr, nullptr);
}

FilePtr file_OpenOnPath(const char *name, const char *mode, int flag) {
  char path[corvex::kPathLen];
  // The result is ignored because a miss still leaves the given name in path, which lets a writing
  // mode create the file.
  path_FindFile(name, path, flag, nullptr, nullptr);
  if (!path[0] || !mode)
    return nullptr;
  // Text and binary modes are the same here, so the mode is used as given.
  return FilePtr(std::fopen(path, mode));
}

int file_FindWithExt(const char *name, const char *extension, int flag) {
  if (!name)
    return 0;
  std::string full(name);
  // The extension is added as it stands, with no dot supplied, unlike in path_ChangeExt.
  if (extension && *extension && !str_EndsWith(name, extension))
    full += extension;
  return file_FindOnPath(full.c_str(), flag);
}

void file_Create(const char *path, int32_t *error) {
  int fd = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666) : -1;
  if (fd < 0) {
    if (error)
      *error = 14;
    return;
  }
  close(fd);
}

void file_Delete(const char *path) {
  if (path)
    unlink(path);
}

int file_TempName(char *out) {
  int fd = file_TempOpen(out);
  if (fd < 0)
    return 0;
  // The empty file stays on the disk, which keeps its name taken until the caller deletes it.
  close(fd);
  return 1;
}

int file_TempOpen(char *out) {
  out[0] = '\0';
  const char *dir = std::getenv("TMPDIR");
  if (!dir || !*dir)
    dir = "/tmp";
  std::string pattern = std::string(dir) + "/TP_XXXXXX";
  // Checked before mkstemp, so that no file is made whose name would not fit in out.
  if (pattern.size() >= static_cast<std::size_t>(corvex::kPathLen))
    return -1;
  int fd = mkstemp(pattern.data());
  if (fd < 0)
    return -1;
  CopyPath(out, pattern);
  return fd;
}

void file_SyncFolder(const char *path) {
  std::string dir(path ? path : "");
  std::size_t cut = dir.find_last_of('/');
  // The folder is what precedes the last slash: /a/plan gives /a, /plan gives the root, and plain
  // plan gives the working directory.
  dir = cut == std::string::npos ? "." : cut == 0 ? "/" : dir.substr(0, cut);
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

bool file_WriteAll(int fd, const std::string &text) {
  const char *p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    // A write may take only part: after 4 of 10 bytes, the next pass sends the remaining 6.
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

bool file_ReadLine(std::FILE *file, std::string &line, std::size_t max) {
  line.clear();
  int c = 0;
  // Tells an empty line, which returns true, from the end of the file, where nothing at all was
  // read.
  bool any = false;
  while ((c = std::fgetc(file)) != EOF) {
    any = true;
    if (c == '\n')
      break;
    if (line.size() < max)
      line += static_cast<char>(c);
  }
  return any;
}

bool file_ReadLine(std::FILE *file, char *line, int size) {
  // Without this test size - 1 could turn negative and become a huge limit in the cast.
  if (size <= 0)
    return false;
  std::string text;
  if (!file_ReadLine(file, text, static_cast<std::size_t>(size - 1)))
    return false;
  std::memcpy(line, text.c_str(), text.size() + 1);
  line[std::strcspn(line, "\r\n")] = '\0';
  return true;
}
