#pragma once
// Failed writes that hold for root too: a file-size limit with SIGXFSZ ignored makes
// every write past the limit fail with EFBIG, whatever the file's permissions; and a
// child process that, root or not, is held to the permission bits of files.

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace suite_testing {

// While it lives, writes to regular files past `bytes` fail with EFBIG. The limit is
// the process's: keep the guard around the one write, with no other thread writing.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit now = old_;
    now.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &now);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit &) = delete;
  FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
  rlimit old_{};
  void (*old_handler_)(int) = SIG_DFL;
};

// Runs `body` (returning an int in 0..255) in a forked child and returns what it
// returned; -1 when the child did not end normally. The child's memory is its own:
// the caller looks at the files afterwards.
template <class F> int RunInChild(F &&body) {
  const pid_t pid = ::fork();
  if (pid < 0)
    return -1;
  if (pid == 0)
    ::_exit(static_cast<int>(body()) & 0xff);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR)
      return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// RunInChild with writes past `bytes` failing in the child.
template <class F> int RunWithFileSizeLimit(rlim_t bytes, F &&body) {
  return RunInChild([&] {
    FileSizeLimit limit(bytes);
    return static_cast<int>(body());
  });
}

// Gives up, for good, the capabilities that let root pass by permission bits.
inline bool DropPermissionOverrides() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, data) != 0)
    return false;
  for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
    const unsigned bit = 1u << (cap % 32);
    data[cap / 32].effective &= ~bit;
    data[cap / 32].permitted &= ~bit;
    data[cap / 32].inheritable &= ~bit;
  }
  return ::syscall(SYS_capset, &header, data) == 0;
}

// RunInChild held to permission bits as any user is, root included: a read-only file
// or folder refuses writes there. 255 when the capabilities could not be given up.
template <class F> int RunWithoutPermissionOverrides(F &&body) {
  return RunInChild([&] { return DropPermissionOverrides() ? static_cast<int>(body()) : 255; });
}

} // namespace suite_testing
