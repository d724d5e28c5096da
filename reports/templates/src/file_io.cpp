/*
 * Reads a file into a string in 64 KiB pieces, and replaces a file by building the new contents
 * under a temporary name and renaming it into place. Failures return false with a message made
 * from errno, which is saved before the clean-up calls because they can change it.
 */
#include "file_io.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace harlowe {

namespace {

bool Fail(std::string* error, const std::string& what, int err) {
  if (error) *error = what + ": " + std::strerror(err);
  return false;
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& out, std::string* error) {
  out.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(error, "cannot open " + path, errno);
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      out.clear();
      return Fail(error, "cannot read " + path, err);
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

bool ReplaceFile(const std::string& path, std::string_view data, std::string* error) {
  // The temporary name lies in the same folder because rename works only within one file system.
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return Fail(error, "cannot create a file beside " + path, errno);
  struct stat st {};
  mode_t mode = 0644;
  // mkstemp creates the file for its owner alone, so the old file's permission bits are carried
  // over, or 0644 for a new file.
  if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
  int err = 0;
  if (::fchmod(fd, mode) != 0) err = errno;
  std::size_t done = 0;
  while (err == 0 && done < data.size()) {
    // write may take fewer bytes than asked, so the loop goes on from what is done.
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  // The data must reach the disk before the rename, or a crash could leave the name on an
  // incomplete file.
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    return Fail(error, "cannot write " + path, err);
  }
  // The file is already replaced here, so a folder that cannot be opened or flushed does not count
  // as failure.
  const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace harlowe
