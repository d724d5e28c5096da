/*
 * Reads whole files and replaces files so that their path leads to either the old or the complete
 * new content. New data goes into a temporary file in the target's folder, gets its permissions,
 * is flushed and is then renamed over the target, after which the folder is flushed too.
 * ReplaceFile does this for one file, ReplaceFiles for a group with rollback, AtomicFile for data
 * arriving in pieces, and InstallFile for a temporary file the caller has already filled.
 */
#include "platform/files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

// Reads errno when called, so a cleanup call placed before it could change the reported reason.
std::string ErrnoText(const char* what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

}  // namespace

ReadResult ReadWholeFile(const std::string& path, std::string& out, std::string* error) {
  out.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Taken before the error text is built, since the calls made there may change errno.
    const bool missing = errno == ENOENT;
    SetError(error, ErrnoText("cannot open", path));
    return missing ? ReadResult::Missing : ReadResult::Failed;
  }
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // A read interrupted by a signal has delivered nothing and is simply repeated.
      if (errno == EINTR) continue;
      SetError(error, ErrnoText("cannot read", path));
      ::close(fd);
      // Drops what was read so far, so a failure never leaves partial content in out.
      out.clear();
      return ReadResult::Failed;
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ReadResult::Ok;
}

// Purely textual: "a.txt" gives ".", "/a" gives "/" and "/x/y" gives "/x".
std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Creates the parents first by recursion: "a/b/c" makes a, then a/b, then a/b/c. An existing path
// succeeds only if it is a folder.
bool MakeFolders(const std::string& path) {
  if (path.empty()) return false;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const std::string parent = FolderOf(path);
  if (parent != path && parent != "." && parent != "/") {
    if (!MakeFolders(parent)) return false;
  }
  // EEXIST counts as success because another process may create the folder after the stat. It also
  // covers "a/b/", whose parent "a/b" has just been made.
  return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

mode_t NewFileMode() {
  // Read, not set and put back: umask() would change it for every thread meanwhile.
  mode_t mask = 022;
  std::string status;
  if (ReadWholeFile("/proc/self/status", status) == ReadResult::Ok) {
    const auto at = status.find("Umask:");
    // Skips the six characters of "Umask:" and reads the number as octal: 0022 leaves 0666 & ~022
    // = 0644. The preset 022 stands when the line cannot be read.
    if (at != std::string::npos) mask = static_cast<mode_t>(std::strtoul(status.c_str() + at + 6, nullptr, 8));
  }
  return 0666 & ~mask;
}

// A rename brings in the new file's permissions, so those of an existing regular file are looked
// up here, set-id and sticky bits included; otherwise fresh applies.
mode_t ReplacementMode(const std::string& path, mode_t fresh) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? (st.st_mode & 07777) : fresh;
}

namespace {

// Null means the system's rename. ReplaceFiles and InstallFile go through this hook; ReplaceFile
// and AtomicFile call the system directly.
std::atomic<RenameFunction> g_rename{nullptr};

int Rename(const char* from, const char* to) {
  const RenameFunction rename = g_rename.load();
  return rename ? rename(from, to) : ::rename(from, to);
}

std::string NameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A rename changes the folder, so it is sure to survive a crash only once the folder is flushed.
// This is a best effort: failures are not reported.
void FlushFolder(const std::string& folder) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

// Writes `data` into a new file beside `path` with the permissions `mode`,
// flushed and closed; its name goes to `temp`. On failure nothing is left.
bool WriteBeside(const std::string& path, std::string_view data, mode_t mode, std::string& temp, std::string* error) {
  // The same folder keeps both names on one file system, which rename needs. mkstemp writes the
  // final name into its argument, hence the writable copy.
  temp = FolderOf(path) + "/." + NameOf(path) + ".XXXXXX";
  std::vector<char> pattern(temp.begin(), temp.end());
  pattern.push_back('\0');
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    SetError(error, ErrnoText("cannot create a file beside", path));
    temp.clear();
    return false;
  }
  temp.assign(pattern.data());
  // Builds the text first, while errno still belongs to the failed call, then closes and removes
  // the file.
  auto fail = [&](const char* what) {
    SetError(error, ErrnoText(what, path));
    ::close(fd);
    ::unlink(temp.c_str());
    temp.clear();
    return false;
  };
  // mkstemp creates the file for its owner alone; fchmod sets the exact mode, unaffected by the
  // umask.
  if (::fchmod(fd, mode) != 0) return fail("cannot set permissions for");
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot write");
    }
    // A write may take only part: if 4096 of 10000 bytes go out, the next turn starts at 4096.
    done += static_cast<std::size_t>(n);
  }
  // Has to come before the rename, or a crash could leave the target's name on a file whose data
  // never reached the disk.
  if (::fsync(fd) != 0) return fail("cannot flush");
  // The descriptor is not to be closed twice, so this failure does its own cleanup instead of
  // calling fail.
  if (::close(fd) != 0) {
    SetError(error, ErrnoText("cannot close", path));
    ::unlink(temp.c_str());
    temp.clear();
    return false;
  }
  return true;
}

// Keeps the file at `path` reachable under another name beside it: a second
// link where the file system has them, else a flushed copy with its mode.
bool KeepAside(const std::string& path, mode_t mode, std::string& aside, std::string* error) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    // link needs a name that does not exist, so the file made here only finds a free name and is
    // removed again. If another process takes the name in between, EEXIST leads to a new try, up
    // to eight; other errors lead to the copy.
    const std::string name = MakeTempFile(FolderOf(path), "." + NameOf(path) + ".");
    if (name.empty()) break;
    ::unlink(name.c_str());
    if (::link(path.c_str(), name.c_str()) == 0) {
      aside = name;
      return true;
    }
    if (errno != EEXIST) break;
  }
  std::string old;
  if (ReadWholeFile(path, old, error) != ReadResult::Ok) return false;
  return WriteBeside(path, old, mode, aside, error);
}

}  // namespace

bool ReplaceFile(const std::string& path, std::string_view data, std::string* error, mode_t mode) {
  // The old file's mode has to be read before the rename replaces it.
  const mode_t wanted = ReplacementMode(path, mode);
  std::string temp;
  if (!WriteBeside(path, data, wanted, temp, error)) return false;
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    SetError(error, ErrnoText("cannot rename over", path));
    ::unlink(temp.c_str());
    return false;
  }
  FlushFolder(FolderOf(path));
  return true;
}

RenameFunction SetReplaceFilesRename(RenameFunction rename) { return g_rename.exchange(rename); }

bool ReplaceFiles(std::span<const FileContent> files, std::string* error, mode_t mode) {
  struct Entry {
    std::string temp;   // the new file until it is renamed
    std::string aside;  // the old file until every rename succeeded
  };
  std::vector<Entry> entries(files.size());
  // Empty names are skipped, so clearing a name takes that file out of the cleanup.
  auto removeFrom = [&](std::size_t first) {
    for (std::size_t k = first; k < entries.size(); ++k) {
      if (!entries[k].temp.empty()) ::unlink(entries[k].temp.c_str());
      if (!entries[k].aside.empty()) ::unlink(entries[k].aside.c_str());
    }
  };
  auto flushFolders = [&] {
    std::vector<std::string> folders;
    for (const FileContent& f : files) {
      std::string folder = FolderOf(f.path);
      if (std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
      FlushFolder(folder);
      folders.push_back(std::move(folder));
    }
  };
  // The first pass only prepares files beside the targets, so a failure here is undone by removing
  // them; no target has changed yet.
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& target = files[i].path;
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
      SetError(error, "cannot replace " + target + ": not a regular file");
      removeFrom(0);
      return false;
    }
    const mode_t wanted = exists ? (st.st_mode & 07777) : mode;
    if (!WriteBeside(target, files[i].data, wanted, entries[i].temp, error) ||
        (exists && !KeepAside(target, wanted, entries[i].aside, error))) {
      removeFrom(0);
      return false;
    }
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (Rename(entries[i].temp.c_str(), files[i].path.c_str()) == 0) {
      // The temporary name no longer exists after the rename.
      entries[i].temp.clear();
      continue;
    }
    std::string why = ErrnoText("cannot rename over", files[i].path);
    // Undoes the finished renames, last one first: for i = 2, j takes 1 and then 0.
    for (std::size_t j = i; j-- > 0;) {
      Entry& e = entries[j];
      // Without an aside file the target did not exist before, so undoing means deleting it.
      if (e.aside.empty()) {
        ::unlink(files[j].path.c_str());
      } else if (Rename(e.aside.c_str(), files[j].path.c_str()) == 0) {
        e.aside.clear();
      } else {
        why += "; the old " + files[j].path + " is kept as " + e.aside;
        e.aside.clear();
      }
    }
    // Entries from i on were not renamed, so their temporary and aside files go; those before i
    // were handled by the loop above.
    removeFrom(i);
    flushFolders();
    SetError(error, std::move(why));
    return false;
  }
  // All temporary names are cleared by now, so this removes just the old files kept aside.
  removeFrom(0);
  flushFolders();
  return true;
}

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Open(const std::string& path) {
  // Gives up a file still being written. If creating the new one then fails, fd_ stays -1 and
  // Append and Commit refuse.
  Discard();
  const auto slash = path.find_last_of('/');
  const std::string folder = FolderOf(path);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temp = folder + "/." + name + ".XXXXXX";
  std::vector<char> pattern(temp.begin(), temp.end());
  pattern.push_back('\0');
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return false;
  fd_ = fd;
  failed_ = false;
  path_ = path;
  temp_.assign(pattern.data());
  return true;
}

bool AtomicFile::Append(std::string_view data) {
  if (fd_ < 0 || failed_) return false;
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Stays set until the next Open, so that Commit cannot install a file with a gap in it.
      failed_ = true;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool AtomicFile::Commit(std::string* error, mode_t fresh) {
  if (fd_ < 0) {
    SetError(error, "no file is being written");
    return false;
  }
  bool ok = !failed_ && ::fchmod(fd_, ReplacementMode(path_, fresh)) == 0 && ::fsync(fd_) == 0;
  // close stands before the && so that it runs even when an earlier step failed.
  ok = ::close(fd_) == 0 && ok;
  fd_ = -1;
  if (!ok || ::rename(temp_.c_str(), path_.c_str()) != 0) {
    SetError(error, ErrnoText("cannot write", path_));
    ::unlink(temp_.c_str());
    temp_.clear();
    return false;
  }
  temp_.clear();
  FlushFolder(FolderOf(path_));
  return true;
}

// Can be repeated: the descriptor and name are reset here and by Commit, so the destructor has
// nothing to remove after a commit.
void AtomicFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

// The temporary file has to be on the same file system as path. It is removed on failure too, so
// the caller cannot try again with it.
bool InstallFile(const std::string& temporary, const std::string& path, std::string* error, mode_t fresh) {
  const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
  bool ok = fd >= 0 && ::fchmod(fd, ReplacementMode(path, fresh)) == 0 && ::fsync(fd) == 0;
  if (fd >= 0) ok = ::close(fd) == 0 && ok;
  if (!ok || Rename(temporary.c_str(), path.c_str()) != 0) {
    SetError(error, ErrnoText("cannot write", path));
    ::unlink(temporary.c_str());
    return false;
  }
  FlushFolder(FolderOf(path));
  return true;
}

// Leaves an empty, closed file behind, which the caller has to remove; an empty result means that
// none was created.
std::string MakeTempFile(const std::string& folder, std::string_view prefix) {
  const std::string_view base = folder.empty() ? std::string_view(".") : std::string_view(folder);
  std::string temp;
  temp.reserve(base.size() + prefix.size() + 8);
  temp.append(base);
  if (base.back() != '/') temp.push_back('/');
  temp.append(prefix);
  temp.append("XXXXXX");
  std::vector<char> pattern(temp.begin(), temp.end());
  pattern.push_back('\0');
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return {};
  ::close(fd);
  return std::string(pattern.data());
}

std::string TempFolder() {
  const char* dir = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. Trailing slashes are cut, so "/var/tmp//" gives "/var/tmp",
  // but "/" stays.
  if (dir && *dir) {
    std::string out(dir);
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
  }
  return "/tmp";
}

}  // namespace platform
