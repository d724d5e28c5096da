// The exported conversion: read the JOB file, split it when packed, convert,
// and replace the RAW file only when the whole conversion succeeded.
#include "quarne.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "job.h"

namespace {

bool ReadJob(const char* path, std::string& text) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  std::string raw;
  char buffer[65536];
  while (ok) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      ok = false;
    if (n <= 0)
      break;
    raw.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  if (!ok)
    return false;
  // CR LF line ends read as LF; a CR anywhere else stays and is refused by the scanner.
  text.clear();
  text.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i)
    if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n'))
      text.push_back(raw[i]);
  return true;
}

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A new file beside the target, removed again unless committed.
class FileBeside {
public:
  explicit FileBeside(const std::string& target) : target_(target), name_(target + ".XXXXXX") {
    fd_ = mkstemp(name_.data());
    if (fd_ < 0)
      name_.clear();
  }
  ~FileBeside() {
    if (fd_ >= 0)
      close(fd_);
    if (!name_.empty())
      unlink(name_.c_str());
  }
  FileBeside(const FileBeside&) = delete;
  FileBeside& operator=(const FileBeside&) = delete;

  bool ok() const { return fd_ >= 0; }

  bool Commit(const std::string& data) {
    struct stat old {};
    mode_t mode = stat(target_.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    std::size_t done = 0;
    while (done < data.size()) {
      ssize_t n = write(fd_, data.data() + done, data.size() - done);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
        return false;
      done += static_cast<std::size_t>(n);
    }
    if (fchmod(fd_, mode) != 0 || fsync(fd_) != 0)
      return false;
    int rc = close(fd_);
    fd_ = -1;
    if (rc != 0 || rename(name_.c_str(), target_.c_str()) != 0)
      return false;
    name_.clear();
    int dir = open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
      fsync(dir);
      close(dir);
    }
    return true;
  }

private:
  std::string target_;
  std::string name_;
  int fd_ = -1;
};

int Convert(const char* jobPath, const char* rawPath, int writeHeader, int separatorLabel,
            int* badLine, int badTextSize, char* badText) {
  if (!jobPath || !rawPath)
    return 0;
  std::string text;
  if (!ReadJob(jobPath, text))
    return 0;
  if (job_IsPacked(text)) {
    std::string split;
    if (!job_SplitPackedLines(text, split))
      return 0;
    text.swap(split);
  }
  FileBeside raw(rawPath);
  if (!raw.ok())
    return 0;
  std::string out;
  if (writeHeader)
    job_WriteHeaderComment(out, jobPath, separatorLabel);
  if (!job_WriteRaw(text, out, separatorLabel, badLine, badTextSize, badText))
    return 0;
  return raw.Commit(out) ? 1 : 0;
}

}  // namespace

extern "C" QUARNE_API int Quarne(const char* jobPath, const char* rawPath, int writeHeader,
                                 int separatorLabel, int* badLine, int badTextSize, char* badText) {
  try {
    return Convert(jobPath, rawPath, writeHeader, separatorLabel, badLine, badTextSize, badText);
  } catch (const std::exception&) {
    return 0;
  }
}
