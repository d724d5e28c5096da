#pragma once
// The disk flush of a file being written, done from a thread of its own as the file grows.

#include "platform/export.h"

#include <condition_variable>
#include <mutex>
#include <sys/types.h>
#include <thread>

namespace platform {

// Flushes the data written to `fd` (fdatasync) each time `step` more bytes have been
// written, while the writer goes on, so that the writer's own final fsync waits only for
// the last part. The writer still makes that final fsync: this only does part of its work
// early. Finish (or the destructor) must come before the descriptor is closed. Without a
// thread the flushes are simply not made.
class PLATFORM_API FlushBehind {
 public:
  explicit FlushBehind(int fd, off_t step = off_t{16} << 20);
  ~FlushBehind();
  FlushBehind(const FlushBehind&) = delete;
  FlushBehind& operator=(const FlushBehind&) = delete;

  // The writer has written `total` bytes to the file so far.
  void Written(off_t total);
  // Stops the flushing; false when a flush failed, with its errno in *error. The file's
  // data is then not known to be on the disk, whatever a later fsync says.
  bool Finish(int* error = nullptr);
  // Flushes made so far, the one under way counted.
  int Flushes();

 private:
  void Run();

  int fd_;
  off_t step_;
  std::mutex mutex_;
  std::condition_variable wake_;
  off_t written_ = 0;  // reported by the writer
  off_t asked_ = 0;    // written when the last flush started
  int error_ = 0;
  int flushes_ = 0;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace platform
