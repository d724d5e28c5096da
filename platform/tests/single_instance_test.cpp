#include "platform/single_instance.h"

#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "suite_testing/scoped_env.h"
#include "temp_dir.h"

namespace {

using platform::SingleInstance;
using platform_test::TempDir;

// Runs each test in its own runtime folder.
class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(dir.Path().c_str(), 0700);
    env.Set("XDG_RUNTIME_DIR", dir.Path());
    // The tests name their displays themselves.
    env.Unset("DISPLAY");
    env.Unset("WAYLAND_DISPLAY");
  }
  TempDir dir;
  suite_testing::ScopedEnv env;
};

int Mode(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

TEST_F(SingleInstanceTest, SecondInstanceHandsItsFileToTheFirst) {
  SingleInstance first("OV Fenwray");
  ASSERT_TRUE(first.Acquire());
  EXPECT_TRUE(first.IsFirst());
  EXPECT_EQ(first.SocketPath(), dir.File("OV Fenwray.sock"));
  EXPECT_EQ(first.LockPath(), dir.File("OV Fenwray.lock"));
  ASSERT_GE(first.ListenDescriptor(), 0);
  EXPECT_EQ(Mode(first.SocketPath()) & 077, 0);
  EXPECT_EQ(Mode(first.LockPath()), 0600);
  // Nothing waiting yet.
  EXPECT_FALSE(first.Receive().has_value());

  SingleInstance second("OV Fenwray");
  EXPECT_FALSE(second.Acquire());
  EXPECT_FALSE(second.IsFirst());
  EXPECT_EQ(second.ListenDescriptor(), -1);
  ASSERT_TRUE(second.HandOver("/home/surveyor/AREA1.ARE"));
  EXPECT_EQ(first.Receive(), "/home/surveyor/AREA1.ARE");

  // An empty name still arrives (the first instance only comes to the front).
  ASSERT_TRUE(second.HandOver(""));
  EXPECT_EQ(first.Receive(), "");
}

TEST_F(SingleInstanceTest, EachDisplayHasAMarkerOfItsOwn) {
  // Two desktop sessions of one user: each start is the first of its display.
  env.Set("DISPLAY", ":1");
  SingleInstance one("OV Fenwray");
  ASSERT_TRUE(one.Acquire());
  EXPECT_EQ(one.SocketPath(), dir.File("OV Fenwray@:1.sock"));
  EXPECT_EQ(one.LockPath(), dir.File("OV Fenwray@:1.lock"));
  env.Set("DISPLAY", ":2");
  SingleInstance two("OV Fenwray");
  ASSERT_TRUE(two.Acquire());
  EXPECT_EQ(two.SocketPath(), dir.File("OV Fenwray@:2.sock"));

  // A later start on :2 reaches the instance of :2 only.
  SingleInstance later("OV Fenwray");
  ASSERT_FALSE(later.Acquire());
  ASSERT_TRUE(later.HandOver("/home/b/SITE.ARE"));
  EXPECT_EQ(two.Receive(), "/home/b/SITE.ARE");
  EXPECT_FALSE(one.Receive(std::chrono::milliseconds(50)).has_value());

  // Wayland's name comes first; a name given as a path stays one file name.
  env.Set("WAYLAND_DISPLAY", "/run/user/1/wayland-0");
  EXPECT_EQ(platform::SessionDisplay(), "_run_user_1_wayland-0");
  SingleInstance wayland("OV Fenwray");
  ASSERT_TRUE(wayland.Acquire());
  EXPECT_EQ(wayland.SocketPath(), dir.File("OV Fenwray@_run_user_1_wayland-0.sock"));

  // A program on X of a Wayland desktop (DISPLAY :2) reaches the instance of :2, not the
  // one of the Wayland display.
  SingleInstance onX("OV Fenwray");
  onX.SetWindowSystem("xcb");
  ASSERT_FALSE(onX.Acquire());
  EXPECT_EQ(onX.SocketPath(), dir.File("OV Fenwray@:2.sock"));
}

TEST_F(SingleInstanceTest, TheDisplayIsTheOneTheWindowSystemShowsOn) {
  struct Case {
    const char *wayland; // nullptr: unset
    const char *x11;
    const char *windowSystem;
    const char *display;
  } cases[] = {
      {"wayland-1", ":5", "xcb", ":5"},
      {"wayland-1", ":5", "wayland", "wayland-1"},
      {"wayland-1", ":5", "wayland-egl", "wayland-1"},
      {"wayland-1", ":5", "offscreen", "wayland-1"},
      {"wayland-1", ":5", "", "wayland-1"},
      {nullptr, ":5", "", ":5"},
      {"", ":5", "offscreen", ":5"},
      {"wayland-1", nullptr, "xcb", ""},
      {nullptr, ":5", "wayland", ""},
      {nullptr, nullptr, "", ""},
  };
  for (const Case &c : cases) {
    for (const auto &[name, value] :
         {std::pair{"WAYLAND_DISPLAY", c.wayland}, std::pair{"DISPLAY", c.x11}}) {
      if (value) {
        env.Set(name, value);
      } else {
        env.Unset(name);
      }
    }
    EXPECT_EQ(platform::SessionDisplay(c.windowSystem), c.display)
        << (c.wayland ? c.wayland : "-") << " " << (c.x11 ? c.x11 : "-") << " " << c.windowSystem;
  }
}

TEST_F(SingleInstanceTest, MessagesAreCutAt259Bytes) {
  EXPECT_EQ(platform::HandOverMessage("abc").size(), platform::kHandOverSize);
  EXPECT_EQ(platform::HandOverMessage(std::string(400, 'x')), std::string(259, 'x') + '\0');
  EXPECT_EQ(platform::HandOverFileName(std::string("ab\0cd", 5)), "ab");
  EXPECT_EQ(platform::HandOverFileName(std::string(260, 'y')), std::string(259, 'y'));
  EXPECT_EQ(platform::HandOverFileName(std::string(500, 'y')), std::string(259, 'y'));

  SingleInstance first("cut");
  ASSERT_TRUE(first.Acquire());
  SingleInstance second("cut");
  ASSERT_FALSE(second.Acquire());
  ASSERT_TRUE(second.HandOver(std::string(300, 'n')));
  EXPECT_EQ(first.Receive(), std::string(259, 'n'));

  // A peer that sends more than 260 bytes without any zero: only 260 are read,
  // and the name is cut at 259.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", first.SocketPath().c_str());
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string flood(1000, 'z');
  ASSERT_EQ(::send(fd, flood.data(), flood.size(), MSG_NOSIGNAL), static_cast<ssize_t>(flood.size()));
  ::close(fd);
  EXPECT_EQ(first.Receive(), std::string(259, 'z'));

  // A peer that connects and sends nothing gives nothing.
  const int quiet = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(::connect(quiet, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(quiet);
  EXPECT_FALSE(first.Receive(std::chrono::milliseconds(200)).has_value());
}

TEST_F(SingleInstanceTest, LockOfADeadInstanceNeverBlocksAStart) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SingleInstance dying("OV Fenwray");
    // Ends without giving anything back: the lock file and socket stay.
    ::_exit(dying.Acquire() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Mode(dir.File("OV Fenwray.sock")) >= 0, true);

  SingleInstance next("OV Fenwray");
  ASSERT_TRUE(next.Acquire());
  ASSERT_GE(next.ListenDescriptor(), 0);
  SingleInstance second("OV Fenwray");
  ASSERT_FALSE(second.Acquire());
  ASSERT_TRUE(second.HandOver("again.are"));
  EXPECT_EQ(next.Receive(), "again.are");

  // Released, the marker is free and the socket gone.
  next.Release();
  EXPECT_EQ(Mode(dir.File("OV Fenwray.sock")), -1);
  SingleInstance after("OV Fenwray");
  EXPECT_TRUE(after.Acquire());
}

TEST_F(SingleInstanceTest, FirstInstanceThatDoesNotAnswerEndsTheHandOverAfterThreeTries) {
  // A live holder of the lock without a socket.
  const int held = ::open(dir.File("OV Fenwray.lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

  platform::ManualClock clock;
  platform::ScopedClock installed(clock);
  SingleInstance second("OV Fenwray");
  ASSERT_FALSE(second.Acquire());
  EXPECT_FALSE(second.HandOver("lost.are"));
  EXPECT_EQ(clock.Slept(), std::chrono::milliseconds(1500));
  ::close(held);
}

TEST_F(SingleInstanceTest, RuntimeFolderMustBeTheUsersAlone) {
  // An open runtime folder is passed over for a private one in the temporary folder.
  ::chmod(dir.Path().c_str(), 0755);
  TempDir temp;
  env.Set("TMPDIR", temp.Path());
  const std::string own = temp.File("fenwray-" + std::to_string(::getuid()));
  EXPECT_EQ(platform::UserRuntimeFolder(), own);
  EXPECT_EQ(Mode(own), 0700);

  // A folder of that name that others may enter is refused; the program then
  // starts as the first instance without a marker.
  ::chmod(own.c_str(), 0777);
  EXPECT_EQ(platform::UserRuntimeFolder(), "");
  SingleInstance marker("OV Fenwray");
  EXPECT_TRUE(marker.Acquire());
  EXPECT_EQ(marker.ListenDescriptor(), -1);
  SingleInstance other("OV Fenwray");
  EXPECT_TRUE(other.Acquire());

  // A link in its place is refused as well.
  ::rmdir(own.c_str());
  ASSERT_EQ(::symlink(dir.Path().c_str(), own.c_str()), 0);
  EXPECT_EQ(platform::UserRuntimeFolder(), "");
}

}  // namespace
