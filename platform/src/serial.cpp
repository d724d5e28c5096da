/*
 * Describes, opens and drives a serial line through termios. Port strings and termios structures
 * both convert to and from SerialSettings, the common form in between. A port name leads through
 * PortDevicePath to a device, which Open claims and puts in raw mode; Apply then sets the wanted
 * values, and Read and Write share Transfer for waiting with a deadline. The descriptor is
 * non-blocking, so the waiting is done in poll. SerialLine's methods keep the cause of a failed
 * system call in errno_.
 */
#include "platform/serial.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

#include "platform/registry.h"
#include "platform/text.h"

namespace platform {
namespace {

struct BaudEntry {
  std::uint32_t baud;
  speed_t speed;
};

// The one list of accepted rates, searched both ways. termios does not promise that a B constant
// equals its rate, so the number cannot be passed on directly.
constexpr BaudEntry kBauds[] = {
    {50, B50},       {75, B75},       {110, B110},     {134, B134},       {150, B150},       {200, B200},
    {300, B300},     {600, B600},     {1200, B1200},   {1800, B1800},     {2400, B2400},     {4800, B4800},
    {9600, B9600},   {19200, B19200}, {38400, B38400}, {57600, B57600},   {115200, B115200}, {230400, B230400},
    {460800, B460800}, {921600, B921600},
};

std::optional<speed_t> SpeedOf(std::uint32_t baud) {
  for (const BaudEntry& e : kBauds)
    if (e.baud == baud) return e.speed;
  return std::nullopt;
}

std::uint32_t BaudOf(speed_t speed) {
  for (const BaudEntry& e : kBauds)
    if (e.speed == speed) return e.baud;
  // Zero is in no table entry, so MakeTermios refuses it and Open falls back to the default
  // settings.
  return 0;
}

// Empty fields are kept, because position gives a field its meaning: `COM1;;E` yields COM1, an
// empty text and E. Even an empty text gives one field. The views point into `text`, which must
// outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  for (;;) {
    const auto at = text.find(separator, pos);
    out.push_back(Trim(text.substr(pos, at == std::string_view::npos ? std::string_view::npos : at - pos)));
    if (at == std::string_view::npos) break;
    pos = at + 1;
  }
  return out;
}

std::optional<std::uint32_t> Number(std::string_view text) {
  // Nine digits give at most 999999999, which fits; ten could overflow.
  if (text.empty() || text.size() > 9) return std::nullopt;
  std::uint32_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return n;
}

// The time left until `deadline` in whole milliseconds, rounded up so that
// a wait never ends before it; 0 once it has passed.
int RemainingMs(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return 0;
  return static_cast<int>(std::min<long long>(left.count(), 1 << 30));
}

// Moves `count` bytes through `step` (one read or write at offset `done`),
// waiting for the line to be ready for `events` until the time runs out;
// answers the bytes moved. `error` is 0 unless the line failed. A hang-up
// ends a read only once no data is left to read.
template <class Step>
std::size_t Transfer(int fd, short events, std::size_t count, std::chrono::milliseconds timeout, int& error,
                     Step step) {
  if (fd < 0) {
    error = EBADF;
    return 0;
  }
  error = 0;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::size_t done = 0;
  // Trying first and waiting after means that a timeout of zero still moves what is ready now.
  while (done < count) {
    const ssize_t n = step(done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    // With VMIN and VTIME at zero a read can answer 0 when nothing has arrived, so 0 leads to a
    // wait and is not taken as the end of the data.
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      error = errno;
      break;
    }
    const int wait = RemainingMs(deadline);
    // Running out of time leaves `error` at 0; callers see it by the short count.
    if (wait == 0) break;
    pollfd p{fd, events, 0};
    const int rc = ::poll(&p, 1, wait);
    if (rc < 0 && errno != EINTR) {
      error = errno;
      break;
    }
    if (rc > 0 && (p.revents & (POLLERR | POLLNVAL))) {
      error = EIO;
      break;
    }
    // If POLLIN comes with the hang-up, the loop goes on and reads the rest. For a write `events`
    // has no POLLIN, so a hang-up ends it at once.
    if (rc > 0 && (p.revents & POLLHUP) && !(p.revents & events & POLLIN)) {
      error = EIO;
      break;
    }
  }
  return done;
}

}  // namespace

std::uint8_t ParityCode(char letter) {
  switch (FoldCase(letter)) {
    case 'N': return kParityNone;
    case 'O': return kParityOdd;
    case 'E': return kParityEven;
    case 'M': return kParityMark;
    case 'S': return kParitySpace;
    default: return kInvalidCode;
  }
}

char ParityLetter(std::uint8_t code) {
  static constexpr char kLetters[] = {'N', 'O', 'E', 'M', 'S'};
  return code < 5 ? kLetters[code] : ' ';
}

// Works in tenths and drops the rest: 1.5 becomes 15, and so does 1.57. The range check comes
// first because casting a huge or non-finite double to int is undefined.
std::uint8_t StopBitsCode(double stopBits) {
  if (!std::isfinite(stopBits) || stopBits < 0 || stopBits > 100) return kInvalidCode;
  switch (static_cast<int>(stopBits * 10)) {
    case 10: return kStopOne;
    case 15: return kStopOneHalf;
    case 20: return kStopTwo;
    default: return kInvalidCode;
  }
}

// Reads port;baud;parity;data bits;stop bits;XON, where a field left empty or off the end keeps
// its SerialSettings default. `COM2;19200;E;7` sets three values, switches parity checking on and
// leaves the stop bits alone. The port name is not checked here; PortDevicePath does that.
std::optional<PortString> ParsePortString(std::string_view text) {
  const auto fields = Split(text, ';');
  if (fields.size() > 6 || fields[0].empty()) return std::nullopt;
  PortString out;
  out.port = std::string(fields[0]);
  if (fields.size() > 1 && !fields[1].empty()) {
    const auto baud = Number(fields[1]);
    if (!baud || !SpeedOf(*baud)) return std::nullopt;
    out.settings.baud = *baud;
  }
  if (fields.size() > 2 && !fields[2].empty()) {
    out.settings.parity = ParityCode(fields[2][0]);
    if (out.settings.parity == kInvalidCode || fields[2].size() != 1) return std::nullopt;
  }
  if (fields.size() > 3 && !fields[3].empty()) {
    const auto bits = Number(fields[3]);
    if (!bits || *bits < 5 || *bits > 8) return std::nullopt;
    out.settings.dataBits = static_cast<std::uint8_t>(*bits);
  }
  if (fields.size() > 4 && !fields[4].empty()) {
    const std::string_view s = fields[4];
    if (s == "1") out.settings.stopBits = kStopOne;
    else if (s == "1.5") out.settings.stopBits = kStopOneHalf;
    else if (s == "2") out.settings.stopBits = kStopTwo;
    else return std::nullopt;
  }
  const bool xon = fields.size() > 5 && fields[5] == "XON";
  if (fields.size() > 5 && !fields[5].empty() && !xon) return std::nullopt;
  out.settings.parityCheck = out.settings.parity != kParityNone;
  out.settings.outX = out.settings.inX = out.settings.txContinueOnXoff = xon;
  return out;
}

std::string FormatPortString(const PortString& port) {
  static constexpr const char* kStop[] = {"1", "1.5", "2"};
  std::string out = port.port + ";" + std::to_string(port.settings.baud) + ";" +
                    std::string(1, ParityLetter(port.settings.parity)) + ";" +
                    std::to_string(port.settings.dataBits) + ";" +
                    (port.settings.stopBits < 3 ? kStop[port.settings.stopBits] : "1");
  if (port.settings.inX) out += ";XON";
  return out;
}

// Checks the settings before it touches `t`, so a refusal leaves the caller's structure as it was.
// The rest starts from zero, so no flag of an earlier setup carries over.
bool MakeTermios(const SerialSettings& s, termios& t) {
  const auto speed = SpeedOf(s.baud);
  if (!speed || s.parity > kParitySpace || s.stopBits > kStopTwo || s.dataBits < 5 || s.dataBits > 8) return false;
  t = termios{};
  t.c_iflag = IGNBRK;
  // With INPCK alone, a byte with a parity error is read as zero; IGNPAR would drop it instead.
  if (s.parityCheck) t.c_iflag |= INPCK;
  else t.c_iflag |= IGNPAR;
  if (s.outX) t.c_iflag |= IXON;
  if (s.inX) t.c_iflag |= IXOFF;
  t.c_oflag = 0;
  t.c_lflag = 0;
  t.c_cflag = CREAD | CLOCAL;
  switch (s.dataBits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;
  }
  // termios knows one or two stop bits; one and a half is set as two and reads back as two.
  if (s.stopBits != kStopOne) t.c_cflag |= CSTOPB;
  switch (s.parity) {
    case kParityOdd: t.c_cflag |= PARENB | PARODD; break;
    case kParityEven: t.c_cflag |= PARENB; break;
    // CMSPAR makes the parity bit constant, and PARODD then chooses mark over space.
    case kParityMark: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case kParitySpace: t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  t.c_cc[VSTART] = 0x11;
  t.c_cc[VSTOP] = 0x13;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, *speed);
  cfsetospeed(&t, *speed);
  return true;
}

// Not an exact inverse of MakeTermios: a rate outside the table becomes 0, and txContinueOnXoff,
// which MakeTermios does not use, follows outX.
SerialSettings SettingsFromTermios(const termios& t) {
  SerialSettings s;
  s.baud = BaudOf(cfgetospeed(&t));
  switch (t.c_cflag & CSIZE) {
    case CS5: s.dataBits = 5; break;
    case CS6: s.dataBits = 6; break;
    case CS7: s.dataBits = 7; break;
    default: s.dataBits = 8; break;
  }
  s.stopBits = (t.c_cflag & CSTOPB) ? kStopTwo : kStopOne;
  if (!(t.c_cflag & PARENB)) s.parity = kParityNone;
  else if (t.c_cflag & CMSPAR) s.parity = (t.c_cflag & PARODD) ? kParityMark : kParitySpace;
  else s.parity = (t.c_cflag & PARODD) ? kParityOdd : kParityEven;
  s.parityCheck = (t.c_iflag & INPCK) != 0;
  s.outX = (t.c_iflag & IXON) != 0;
  s.inX = (t.c_iflag & IXOFF) != 0;
  s.txContinueOnXoff = s.outX;
  return s;
}

// Accepts COM1 to COM4 in either case and gives an empty path for the rest. A non-empty registry
// value under Ports wins; otherwise the digit drops by one, so COM3 is /dev/ttyS2.
std::string PortDevicePath(std::string_view port) {
  if (port.size() != 4 || !EqualsNoCase(port.substr(0, 3), "COM") || port[3] < '1' || port[3] > '4') return {};
  const std::string name = "COM" + std::string(1, port[3]);
  if (auto mapped = RegistryStore::Current().GetString(AppRegistryKey("Ports"), name); mapped && !mapped->empty())
    return *mapped;
  return "/dev/ttyS" + std::string(1, static_cast<char>(port[3] - 1));
}

SerialLine::~SerialLine() { Close(); }

bool SerialLine::Open(const std::string& device, bool readWrite) {
  Close();
  // O_NOCTTY keeps the device from becoming the controlling terminal; O_NONBLOCK keeps open from
  // waiting for a carrier and stays on for Transfer.
  const int fd = ::open(device.c_str(), (readWrite ? O_RDWR : O_RDONLY) | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    errno_ = errno;
    return false;
  }
  termios t{};
  if (!::isatty(fd) || ::ioctl(fd, TIOCEXCL) != 0 || ::tcgetattr(fd, &t) != 0) {
    errno_ = errno ? errno : ENOTTY;
    ::close(fd);
    return false;
  }
  // Raw mode at once, whatever the line was left in; the settings follow.
  SerialSettings current = SettingsFromTermios(t);
  current.outX = current.inX = current.txContinueOnXoff = current.parityCheck = false;
  termios raw{};
  if (!MakeTermios(current, raw)) {
    current = SerialSettings{};
    MakeTermios(current, raw);
  }
  if (::tcsetattr(fd, TCSANOW, &raw) != 0) {
    errno_ = errno;
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool SerialLine::Close() {
  if (fd_ < 0) return false;
  ::ioctl(fd_, TIOCNXCL);
  const int rc = ::close(fd_);
  // Cleared even if close failed: Linux has released the number by then, and a second close could
  // hit another file.
  fd_ = -1;
  if (rc != 0) errno_ = errno;
  return rc == 0;
}

bool SerialLine::GetSettings(SerialSettings& out) {
  termios t{};
  if (fd_ < 0 || ::tcgetattr(fd_, &t) != 0) {
    errno_ = fd_ < 0 ? EBADF : errno;
    return false;
  }
  out = SettingsFromTermios(t);
  return true;
}

bool SerialLine::Apply(const SerialSettings& settings) {
  termios t{};
  if (!MakeTermios(settings, t)) {
    errno_ = EINVAL;
    return false;
  }
  if (fd_ < 0 || ::tcsetattr(fd_, TCSANOW, &t) != 0) {
    errno_ = fd_ < 0 ? EBADF : errno;
    return false;
  }
  return true;
}

std::size_t SerialLine::Read(void* buffer, std::size_t count, std::chrono::milliseconds timeout) {
  auto* out = static_cast<unsigned char*>(buffer);
  return Transfer(fd_, POLLIN, count, timeout, errno_,
                  [&](std::size_t done) { return ::read(fd_, out + done, count - done); });
}

// A byte counts as written once the driver takes it, which may be before it is on the wire.
std::size_t SerialLine::Write(const void* buffer, std::size_t count, std::chrono::milliseconds timeout) {
  const auto* in = static_cast<const unsigned char*>(buffer);
  return Transfer(fd_, POLLOUT, count, timeout, errno_,
                  [&](std::size_t done) { return ::write(fd_, in + done, count - done); });
}

bool SerialLine::Purge(bool input, bool output) {
  if (fd_ < 0) {
    errno_ = EBADF;
    return false;
  }
  if (!input && !output) return true;
  const int which = input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH;
  if (::tcflush(fd_, which) != 0) {
    errno_ = errno;
    return false;
  }
  return true;
}

bool SerialLine::SetBreak(bool on) {
  if (fd_ < 0) {
    errno_ = EBADF;
    return false;
  }
  if (breakObserver_) breakObserver_(on);
  if (::ioctl(fd_, on ? TIOCSBRK : TIOCCBRK) != 0) {
    errno_ = errno;
    // A pseudo-terminal has no line to break; the observer saw the request.
    return errno == ENOTTY || errno == EINVAL ? static_cast<bool>(breakObserver_) : false;
  }
  return true;
}

}  // namespace platform
