/*
 * Keeps a program to one running instance per user, name and display, by a lock file and a Unix
 * socket beside it. Acquire comes first: true lets the process take file names with Receive, false
 * means it can pass its own to the first instance with HandOver. Both sides use the same
 * fixed-size message. Release, also run by the destructor and by Acquire, gives up socket and
 * lock.
 */
#include "platform/single_instance.h"

#include "platform/clock.h"
#include "platform/files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {
namespace {

// A folder that is this user's alone: a real folder (no link), owned by us,
// closed to group and others.
bool PrivateFolder(const std::string& path) {
  // lstat looks at a link itself, so a link to a folder fails S_ISDIR. Mode 0750 fails too, as
  // 0750 & 077 is 050.
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

// Strictly less, to leave room for the terminating zero that Address copies; Address relies on
// this check having passed.
bool FitsSocketPath(const std::string& path) { return path.size() < sizeof(sockaddr_un{}.sun_path); }

sockaddr_un Address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// Waits for the descriptor to be ready for `events`; false on time-out or error.
bool WaitFor(int fd, short events, std::chrono::milliseconds timeout) {
  pollfd p{fd, events, 0};
  // A fixed end keeps signals from stretching the wait.
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    const int r = ::poll(&p, 1, static_cast<int>(left.count() > 0 ? left.count() : 0));
    if (r > 0) return true;
    if (r == 0) return false;
    if (errno != EINTR) return false;
  }
}

}  // namespace

std::string UserRuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime == '/') {
    std::string folder(runtime);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (PrivateFolder(folder)) return folder;
  }
  const std::string folder = TempFolder() + "/fenwray-" + std::to_string(::getuid());
  // An existing folder may be anyone's, so EEXIST goes on to the PrivateFolder check.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return PrivateFolder(folder) ? folder : std::string{};
}

// Wayland wins when both variables are set, unless `windowSystem` settles it. A path such as
// /run/user/1000/wayland-1 becomes _run_user_1000_wayland-1.
std::string SessionDisplay(std::string_view windowSystem) {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* x11 = std::getenv("DISPLAY");
  if (windowSystem == "xcb") {
    wayland = nullptr;
  } else if (windowSystem.substr(0, 7) == "wayland") {
    x11 = nullptr;
  }
  std::string display = wayland && *wayland ? wayland : (x11 ? x11 : "");
  // A Wayland display may be given as a path: the marker's name keeps it in one part.
  for (char& c : display) {
    if (c == '/' || static_cast<unsigned char>(c) < 32) c = '_';
  }
  return display;
}

// Cuts a long name to kHandOverSize - 1 bytes, so at least one zero follows it.
std::string HandOverMessage(std::string_view file) {
  std::string message(kHandOverSize, '\0');
  const std::size_t n = file.size() < kHandOverSize - 1 ? file.size() : kHandOverSize - 1;
  std::memcpy(message.data(), file.data(), n);
  return message;
}

std::string HandOverFileName(std::string_view message) {
  if (message.size() > kHandOverSize - 1) message = message.substr(0, kHandOverSize - 1);
  const std::size_t zero = message.find('\0');
  if (zero != std::string_view::npos) message = message.substr(0, zero);
  return std::string(message);
}

SingleInstance::SingleInstance(std::string name) : name_(std::move(name)) {}

SingleInstance::~SingleInstance() { Release(); }

// False only when the lock is held elsewhere. Without a usable folder or lock file the answer is
// true, so the program can still start, but nothing then marks it as the first.
bool SingleInstance::Acquire() {
  Release();
  const std::string folder = UserRuntimeFolder();
  if (folder.empty()) {
    first_ = true;
    return true;
  }
  // One marker per display: an instance of another desktop session is not this one's.
  const std::string display = SessionDisplay(windowSystem_);
  const std::string base = folder + "/" + name_ + (display.empty() ? "" : "@" + display);
  lockPath_ = base + ".lock";
  socketPath_ = base + ".sock";
  lock_ = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_ < 0) {
    first_ = true;
    return true;
  }
  int r;
  do r = ::flock(lock_, LOCK_EX | LOCK_NB);
  while (r != 0 && errno == EINTR);
  if (r != 0) {
    // Kept now, because close may overwrite errno.
    const bool held = errno == EWOULDBLOCK;
    ::close(lock_);
    lock_ = -1;
    // A lock that cannot be taken for another reason marks nothing.
    first_ = !held;
    return first_;
  }
  first_ = true;
  // The lock is ours: a socket left by an instance that died goes.
  if (!FitsSocketPath(socketPath_)) return true;
  ::unlink(socketPath_.c_str());
  listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listen_ < 0) return true;
  const sockaddr_un address = Address(socketPath_);
  // bind creates the socket file under the umask, so it is closed to others from the start. The
  // umask belongs to the whole process and is put back at once.
  const mode_t old = ::umask(077);
  const bool bound = ::bind(listen_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::umask(old);
  if (!bound || ::listen(listen_, 8) != 0) {
    ::close(listen_);
    listen_ = -1;
  }
  return true;
}

// Needs an Acquire before it, which sets the path. Retries cover the moment when the first
// instance has the lock but does not listen yet; once a connection succeeds there is no second
// attempt.
bool SingleInstance::HandOver(std::string_view file, int tries, std::chrono::milliseconds wait) {
  if (socketPath_.empty() || !FitsSocketPath(socketPath_)) return false;
  const std::string message = HandOverMessage(file);
  const sockaddr_un address = Address(socketPath_);
  for (int attempt = 0; attempt < tries; ++attempt) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      timeval limit{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
      std::size_t sent = 0;
      while (sent < message.size()) {
        // MSG_NOSIGNAL turns a closed receiver into an error return instead of SIGPIPE.
        const ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::close(fd);
      return sent == message.size();
    }
    if (fd >= 0) ::close(fd);
    CurrentClock().Sleep(wait);
  }
  return false;
}

// Takes at most one waiting connection and does not wait for one to come; `timeout` limits each
// pause between bytes. An empty text is a message without a file name, unlike nullopt.
std::optional<std::string> SingleInstance::Receive(std::chrono::milliseconds timeout) {
  if (listen_ < 0) return std::nullopt;
  const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return std::nullopt;
  ucred peer{};
  socklen_t length = sizeof peer;
  // The kernel supplies the peer's user id; connections from other users are dropped.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof peer ||
      peer.uid != ::getuid()) {
    ::close(fd);
    return std::nullopt;
  }
  std::string message(kHandOverSize, '\0');
  std::size_t got = 0;
  while (got < kHandOverSize) {
    const ssize_t n = ::recv(fd, message.data() + got, kHandOverSize - got, 0);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) break;
    if (errno == EINTR) continue;
    if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd, POLLIN, timeout)) continue;
    break;
  }
  ::close(fd);
  if (got == 0) return std::nullopt;
  message.resize(got);
  return HandOverFileName(message);
}

void SingleInstance::Release() {
  // The socket goes while the lock is still held. Later, a new owner might have bound the same
  // path, and its socket would be removed instead. A process that does not listen leaves the
  // socket file alone.
  if (listen_ >= 0) {
    ::close(listen_);
    listen_ = -1;
    ::unlink(socketPath_.c_str());
  }
  if (lock_ >= 0) {
    ::close(lock_);
    lock_ = -1;
  }
  first_ = false;
}

}  // namespace platform
