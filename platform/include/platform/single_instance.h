#pragma once
// The single-instance marker and the hand-over of a file to the running
// instance. The marker is a lock file and a local socket named after it in a
// folder of the current user only ($XDG_RUNTIME_DIR, else a 0700 folder of
// the temporary folder). The lock is held with flock, so the lock of an
// instance that died never stands in the way. The hand-over is one message
// of kHandOverSize bytes: the file name cut at kHandOverSize - 1 and padded
// with zeros. Only peers of the same user on the same display are heard.

#include "platform/export.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

inline constexpr std::size_t kHandOverSize = 260;

// The folder of the current user for run-time files: $XDG_RUNTIME_DIR when it
// is a folder of this user that nobody else may enter, else
// "<temporary folder>/fenwray-<uid>", made with mode 0700 and refused when it
// exists as anything else. Empty when no such folder can be had.
PLATFORM_API std::string UserRuntimeFolder();

// The display the windows of a program on `windowSystem` (the toolkit's platform name)
// go to: $DISPLAY for "xcb", $WAYLAND_DISPLAY for "wayland" and its variants; for any
// other (offscreen, or none given) $WAYLAND_DISPLAY, else $DISPLAY. "/" and control
// characters are made "_"; empty when the variable is not set.
PLATFORM_API std::string SessionDisplay(std::string_view windowSystem = {});

// The message for `file`: kHandOverSize bytes.
PLATFORM_API std::string HandOverMessage(std::string_view file);
// The file name of a received message: at most kHandOverSize bytes are looked
// at, cut at kHandOverSize - 1 and at the first zero byte (a sender may omit it).
PLATFORM_API std::string HandOverFileName(std::string_view message);

class PLATFORM_API SingleInstance {
 public:
  // `name` names the marker's files ("<name>@<display>.lock", "<name>@<display>.sock",
  // SessionDisplay of the window system; "<name>.lock" and "<name>.sock" without a
  // display), so that only an instance of the same user whose windows go to the same
  // display is handed a file.
  explicit SingleInstance(std::string name);
  ~SingleInstance();
  SingleInstance(const SingleInstance &) = delete;
  SingleInstance &operator=(const SingleInstance &) = delete;

  // Takes the marker. True when this is the first instance: it holds the lock
  // and, when the socket could be set up, listens on it. False when another
  // live instance holds the lock. When no marker can be made at all (no usable
  // folder), this process counts as the first one, without hand-over.
  bool Acquire();
  // The window system the marker's display is taken for (see SessionDisplay); set
  // before Acquire.
  void SetWindowSystem(std::string windowSystem) { windowSystem_ = std::move(windowSystem); }
  bool IsFirst() const { return first_; }
  const std::string &SocketPath() const { return socketPath_; }
  const std::string &LockPath() const { return lockPath_; }

  // Second instance: sends the message for `file` to the first one. Up to
  // `tries` connection attempts, waiting `wait` (through the platform clock)
  // after every failed one. True when the whole message was sent.
  bool HandOver(std::string_view file, int tries = 3,
                std::chrono::milliseconds wait = std::chrono::milliseconds(500));

  // First instance: the listening socket (to watch for readability), or -1.
  int ListenDescriptor() const { return listen_; }
  // First instance: accepts one waiting connection and reads its message
  // (waiting at most `timeout` for it). The file name, or nothing when no
  // connection was waiting, the peer is another user or nothing came.
  std::optional<std::string>
  Receive(std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));

  // Gives up the marker (also done by the destructor).
  void Release();

 private:
  std::string name_;
  std::string windowSystem_;
  std::string lockPath_;
  std::string socketPath_;
  int lock_ = -1;
  int listen_ = -1;
  bool first_ = false;
};

}  // namespace platform
