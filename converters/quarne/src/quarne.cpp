// The exported conversion: read the JOB file block by block, split it when
// packed, convert, and replace the RAW file only when the whole conversion
// succeeded.
#include "quarne.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "job.h"
#include "platform/files.h"
#include "platform/flush_behind.h"

namespace {

constexpr std::size_t kBlock = 1 << 18;

// The JOB file read in blocks; the part not yet taken stays at the front.
class JobInput {
public:
  explicit JobInput(int fd) : fd_(fd), buffer_(kBlock, '\0') {}
  ~JobInput() { close(fd_); }
  JobInput(const JobInput&) = delete;
  JobInput& operator=(const JobInput&) = delete;

  std::string_view Data() const { return {buffer_.data() + begin_, end_ - begin_}; }
  bool AtEnd() const { return atEnd_; }
  void Take(std::size_t n) { begin_ += n; }

  // Reads once more; a buffer full of one unfinished line grows. False on a read error.
  bool Fill() {
    if (begin_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
    }
    if (end_ == buffer_.size())
      buffer_.resize(buffer_.size() * 2);
    for (;;) {
      ssize_t n = read(fd_, buffer_.data() + end_, buffer_.size() - end_);
      if (n < 0 && errno == EINTR)
        continue;
      if (n < 0)
        return false;
      if (n == 0)
        atEnd_ = true;
      end_ += static_cast<std::size_t>(n);
      return true;
    }
  }
  bool FillTo(std::size_t size) {
    while (!atEnd_ && end_ - begin_ < size)
      if (!Fill())
        return false;
    return true;
  }

private:
  int fd_;
  std::string buffer_;
  std::size_t begin_ = 0, end_ = 0;
  bool atEnd_ = false;
};

// Appends `in` with CR LF line ends read as LF; a CR anywhere else stays (and is
// refused by the scanner). Unless `last`, a CR at the very end waits for what
// follows it. Answers how many characters it took.
std::size_t AppendCrLfAsLf(std::string_view in, bool last, std::string& out) {
  std::size_t i = 0;
  while (i < in.size()) {
    const void* found = std::memchr(in.data() + i, '\r', in.size() - i);
    if (!found) {
      out.append(in.substr(i));
      return in.size();
    }
    std::size_t cr = static_cast<std::size_t>(static_cast<const char*>(found) - in.data());
    out.append(in.substr(i, cr - i));
    if (cr + 1 == in.size() && !last)
      return cr;
    if (cr + 1 == in.size() || in[cr + 1] != '\n')
      out.push_back('\r');
    i = cr + 1;
  }
  return in.size();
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
    else
      flusher_.emplace(fd_);
  }
  ~FileBeside() {
    flusher_.reset();
    if (fd_ >= 0)
      close(fd_);
    if (!name_.empty())
      unlink(name_.c_str());
  }
  FileBeside(const FileBeside&) = delete;
  FileBeside& operator=(const FileBeside&) = delete;

  bool ok() const { return fd_ >= 0; }

  // Appends data; after a failed write nothing more is written. The disk write of what is
  // written starts every few megabytes, and the flush of it follows from a thread of its
  // own, so that the final fsync waits only for the last part.
  void Write(std::string_view data) {
    std::size_t done = 0;
    while (good_ && done < data.size()) {
      ssize_t n = write(fd_, data.data() + done, data.size() - done);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
        good_ = false;
      else
        done += static_cast<std::size_t>(n);
    }
    written_ += static_cast<off_t>(done);
    StartWriteBack();
    if (flusher_)
      flusher_->Written(written_);
  }

  bool Commit() {
    if (!good_ || (flusher_ && !flusher_->Finish()))
      return false;
    // An existing RAW file keeps its mode; a new one gets what the umask gives.
    if (fchmod(fd_, platform::ReplacementMode(target_)) != 0 || fsync(fd_) != 0)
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
  void StartWriteBack() {
    constexpr off_t kStep = 8 << 20;
    if (written_ - behind_ < kStep)
      return;
#ifdef SYNC_FILE_RANGE_WRITE
    sync_file_range(fd_, behind_, written_ - behind_, SYNC_FILE_RANGE_WRITE);
#endif
    behind_ = written_;
  }

  std::string target_;
  std::string name_;
  int fd_ = -1;
  bool good_ = true;
  off_t written_ = 0;  // bytes written
  off_t behind_ = 0;   // bytes whose disk write has been started
  std::optional<platform::FlushBehind> flusher_;
};

// The packing test reads at most 64 pieces of 127 characters; this much of
// the file gives it enough even when every other character is a dropped CR.
constexpr std::size_t kPackingTestBytes = 2 * 64 * 127 + 2;

int Convert(const char* jobPath, const char* rawPath, int writeHeader, int separatorLabel,
            int* badLine, int badTextSize, char* badText) {
  if (!jobPath || !rawPath)
    return 0;
  int fd = open(jobPath, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return 0;
  JobInput in(fd);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !in.FillTo(kPackingTestBytes))
    return 0;
  bool packed = false;
  {
    std::string_view head = in.Data().substr(0, kPackingTestBytes);
    std::string text;
    AppendCrLfAsLf(head, in.AtEnd() && head.size() == in.Data().size(), text);
    packed = job_IsPacked(text);
  }
  FileBeside raw(rawPath);
  if (!raw.ok())
    return 0;

  std::string out;  // the RAW not yet written: its first `used` bytes
  out.reserve(2 * kBlock);
  if (writeHeader)
    job_WriteHeaderComment(out, jobPath, separatorLabel);
  std::size_t used = out.size();
  JobRawWriter writer;
  writer.separatorLabel = separatorLabel;
  writer.crLf = !packed;
  std::string text, split;  // the packed file with LF line ends, and split
  for (;;) {
    const std::string_view data = in.Data();
    const bool last = in.AtEnd();
    if (packed) {
      in.Take(AppendCrLfAsLf(data, last, text));
      text.erase(0, job_SplitReads(text, last, split));
      job_FeedRawInto(writer, split, out, used);
      split.clear();
    } else {
      // Whole lines only, but at the end.
      std::size_t lines = data.size();
      if (!last) {
        const void* lf = memrchr(data.data(), '\n', data.size());
        lines = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data.data()) + 1 : 0;
      }
      job_FeedRawInto(writer, data.substr(0, lines), out, used);
      in.Take(lines);
    }
    if (used >= kBlock) {
      // Whole blocks only, so each write starts and ends at a multiple of a block in the
      // file: the page cache takes those much faster than pieces of any length. The rest
      // goes to the front.
      const std::size_t whole = used / kBlock * kBlock;
      raw.Write(std::string_view(out).substr(0, whole));
      std::memmove(out.data(), out.data() + whole, used - whole);
      used -= whole;
    }
    if (last || writer.bad)
      break;
    if (!in.Fill())
      return 0;
  }
  if (writer.bad) {
    // An unreadable file is reported as such even past a bad line.
    while (!in.AtEnd()) {
      in.Take(in.Data().size());
      if (!in.Fill())
        return 0;
    }
    if (badLine)
      *badLine = writer.badLine;
    if (badText && badTextSize >= 1) {
      std::size_t n = std::min(writer.badText.size(), static_cast<std::size_t>(badTextSize) - 1);
      std::memcpy(badText, writer.badText.data(), n);
      badText[n] = '\0';
    }
    return 0;
  }
  raw.Write(std::string_view(out).substr(0, used));
  return raw.Commit() ? 1 : 0;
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
