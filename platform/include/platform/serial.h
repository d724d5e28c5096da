#pragma once
// Serial ports on POSIX termios: the line settings, the stored port string
// "COM1;9600;N;8;1;XON", the device behind a port name, and a line with
// time-outs on the monotonic clock.

#include "platform/export.h"
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <termios.h>

namespace platform {

// Parity codes (as the Windows control block numbers them).
inline constexpr std::uint8_t kParityNone = 0, kParityOdd = 1, kParityEven = 2, kParityMark = 3, kParitySpace = 4;
// Stop-bit codes: one, one and a half, two.
inline constexpr std::uint8_t kStopOne = 0, kStopOneHalf = 1, kStopTwo = 2;
// A code that names no valid setting.
inline constexpr std::uint8_t kInvalidCode = 255;

struct SerialSettings {
  std::uint32_t baud = 9600;
  std::uint8_t parity = kParityNone;
  std::uint8_t dataBits = 8;
  std::uint8_t stopBits = kStopOne;
  bool binary = true;
  bool parityCheck = false;       // check the parity of received bytes
  bool outX = false;              // XON/XOFF on output: stop sending on XOFF
  bool inX = false;               // XON/XOFF on input: send XOFF when full
  bool txContinueOnXoff = false;  // kept for the drivers; termios has no such switch
  bool operator==(const SerialSettings&) const = default;
};

// Parity letter (any case) to code: N O E M S, anything else kInvalidCode.
PLATFORM_API std::uint8_t ParityCode(char letter);
// Code to letter; a blank for an unknown code.
PLATFORM_API char ParityLetter(std::uint8_t code);
// Stop bits as a number (1, 1.5, 2) to code; anything else kInvalidCode.
PLATFORM_API std::uint8_t StopBitsCode(double stopBits);

struct PortString {
  std::string port;  // "COM1"
  SerialSettings settings;
};

// Parses the stored form "COM1;9600;N;8;1;XON": port, baud, parity letter,
// data bits, stop bits and an optional "XON" for software flow control. Fields
// left out keep the defaults. Empty when a field cannot be read.
PLATFORM_API std::optional<PortString> ParsePortString(std::string_view text);
// The stored form of a port string.
PLATFORM_API std::string FormatPortString(const PortString& port);

// Fills `out` with the raw-mode terminal settings for `settings` (no echo,
// no line editing, no signals, no input or output translation). False when
// the settings cannot be set on a POSIX line (unknown baud rate, parity or
// stop-bit code, data bits outside 5 to 8). One and a half stop bits are set
// as two, as serial hardware does with five data bits.
PLATFORM_API bool MakeTermios(const SerialSettings& settings, termios& out);
// The settings a terminal setting stands for.
PLATFORM_API SerialSettings SettingsFromTermios(const termios& t);

// The device of port "COM1" ... "COM4": the registry value Ports\COMn under
// the application key, else /dev/ttyS0 ... /dev/ttyS3. Empty for other names.
PLATFORM_API std::string PortDevicePath(std::string_view port);

// One open serial device.
class PLATFORM_API SerialLine {
 public:
  SerialLine() = default;
  ~SerialLine();
  SerialLine(const SerialLine&) = delete;
  SerialLine& operator=(const SerialLine&) = delete;

  // Opens an existing device without making it the controlling terminal,
  // claims it exclusively and puts it in raw mode. False with LastErrno().
  bool Open(const std::string& device, bool readWrite);
  bool Close();
  bool IsOpen() const { return fd_ >= 0; }
  int Handle() const { return fd_; }

  bool GetSettings(SerialSettings& out);
  bool Apply(const SerialSettings& settings);

  // Reads until `count` bytes have come or the time runs out; answers the
  // bytes read. A zero time-out takes only what is already there.
  std::size_t Read(void* buffer, std::size_t count, std::chrono::milliseconds timeout);
  // Writes until all `count` bytes have gone or the time runs out.
  std::size_t Write(const void* buffer, std::size_t count, std::chrono::milliseconds timeout);
  // Discards received bytes not yet read and/or bytes not yet sent.
  bool Purge(bool input, bool output);
  // Holds or releases a break condition on the line.
  bool SetBreak(bool on);
  // Called on every SetBreak, also when the device cannot hold a break
  // (pseudo-terminals); tests watch the line through it.
  void SetBreakObserver(std::function<void(bool)> observer) { breakObserver_ = std::move(observer); }

  int LastErrno() const { return errno_; }

 private:
  int fd_ = -1;
  int errno_ = 0;
  std::function<void(bool)> breakObserver_;
};

}  // namespace platform
