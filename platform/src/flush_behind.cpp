/*
 * Flushes a file in the background while it is being written, leaving less for the final fsync.
 * Written reports the total so far, and once step_ bytes have gathered since the last request the
 * thread calls fdatasync with the mutex released. Finish stops and joins the thread, then reports
 * the first error.
 */
#include "platform/flush_behind.h"

#include <cerrno>
#include <system_error>
#include <unistd.h>

namespace platform {

FlushBehind::FlushBehind(int fd, off_t step) : fd_(fd), step_(step) {
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // no thread: the final fsync does all the work
  }
}

FlushBehind::~FlushBehind() { Finish(); }

void FlushBehind::Written(off_t total) {
  if (!thread_.joinable())
    return;
  bool due = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    written_ = total;
    due = written_ - asked_ >= step_;
  }
  if (due)
    wake_.notify_one();
}

bool FlushBehind::Finish(int* error) {
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  if (error && error_ != 0)
    *error = error_;
  return error_ == 0;
}

int FlushBehind::Flushes() {
  std::lock_guard<std::mutex> lock(mutex_);
  return flushes_;
}

void FlushBehind::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || written_ - asked_ >= step_; });
    if (stop_)
      return;
    // Noted before the flush, so bytes reported while fdatasync runs count towards the next one.
    asked_ = written_;
    ++flushes_;
    lock.unlock();
    int rc;
    do
      rc = ::fdatasync(fd_);
    while (rc != 0 && errno == EINTR);
    const int failure = rc != 0 ? errno : 0;
    lock.lock();
    if (failure != 0 && error_ == 0)
      error_ = failure;
  }
}

}  // namespace platform
