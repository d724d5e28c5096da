/*
 * Runs a serial port on top of the platform's line object. Open takes a text such as
 * "COM1:9600,N,8,1,XON", finds the device for the name, loads the line's present settings into
 * dcb_, then lets SetSettings lay the text over them and apply the result. Reads and writes take a
 * time limit in milliseconds, and the character and string helpers convert seconds for them.
 * Failing operations return 0 and generally leave a code that GetError and GetErrorText give back
 * on the same thread.
 */
#include "maundy/serial_port.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace {

// A success does not reset this, so it has meaning only right after a call has failed.
thread_local int lastError = 0;
// Shared by all ports, as the texts are overwritten by the next call.
thread_local char settingsText[64];
thread_local char errorText[96];

// Fields separated by ":", "," or blanks; a run of separators counts as one.
std::vector<std::string> Fields(const char* text) {
  std::vector<std::string> out;
  std::string current;
  for (const char* p = text;; ++p) {
    const char c = *p;
    if (c == '\0' || c == ':' || c == ',' || c == ' ' || c == '\t') {
      if (!current.empty()) out.push_back(current);
      current.clear();
      // The end of the text shares the separator branch so that the last field is stored before
      // the loop stops.
      if (c == '\0') break;
      continue;
    }
    current += c;
  }
  return out;
}

// The negated test also sends NaN to 0. The cap of 4,000,000,000 ms still fits 32 bits. Fractions
// are cut off: 0.0005 s becomes 0, which Read and Write take as the port's own limit.
std::uint32_t Millis(double seconds) {
  if (!(seconds > 0)) return 0;
  if (seconds > 4.0e6) return 4000000000u;
  return static_cast<std::uint32_t>(seconds * 1000);
}

}  // namespace

CSerialPort::CSerialPort() = default;

CSerialPort::~CSerialPort() { Close(); }

int CSerialPort::Open(const char* settings, int readWrite) {
  if (!settings) {
    SetError(SERIAL_ERROR_SETTINGS);
    return 0;
  }
  const std::string text(settings);
  const std::string name = text.substr(0, text.find(':'));
  if (name.empty() || name.size() > 7) {
    SetError(SERIAL_ERROR_SETTINGS);
    return 0;
  }
  const std::string device = platform::PortDevicePath(name);
  if (device.empty()) {
    SetError(ENOENT);
    return 0;
  }
  // The name is checked first, so a bad one leaves a line that is already open untouched; from
  // here on a failure leaves the port closed.
  Close();
  if (!line_.Open(device, readWrite != 0)) {
    SetError(line_.LastErrno());
    return 0;
  }
  std::snprintf(portName_, sizeof portName_, "%s", name.c_str());
  // ParseSettings overwrites only the values it finds, so baud, parity, data bits or stop bits
  // missing from the text stay as the line had them.
  if (!line_.GetSettings(dcb_)) {
    SetError(line_.LastErrno());
    line_.Close();
    return 0;
  }
  readTimeoutMs_ = writeTimeoutMs_ = 0;
  if (!SetSettings(settings)) {
    line_.Close();
    return 0;
  }
  return 1;
}

int CSerialPort::Close() {
  if (!line_.IsOpen()) return 0;
  return line_.Close() ? 1 : 0;
}

int CSerialPort::ParseSettings(const char* settings) {
  // Empty fields vanish, so only trailing ones can be left out: in "COM1:9600,,8" the 8 is read as
  // parity.
  const auto fields = Fields(settings ? settings : "");
  if (fields.size() > 6) return 0;
  if (fields.size() > 1 && !fields[1].empty()) dcb_.baud = static_cast<std::uint32_t>(std::strtoul(fields[1].c_str(), nullptr, 10));
  if (fields.size() > 2 && !fields[2].empty()) dcb_.parity = platform::ParityCode(fields[2][0]);
  // Clamped before the cast, since 264 would otherwise wrap to a plausible 8.
  if (fields.size() > 3 && !fields[3].empty())
    dcb_.dataBits = static_cast<std::uint8_t>(std::min(255L, std::max(0L, std::strtol(fields[3].c_str(), nullptr, 10))));
  if (fields.size() > 4 && !fields[4].empty()) dcb_.stopBits = platform::StopBitsCode(std::strtod(fields[4].c_str(), nullptr));
  dcb_.binary = true;
  dcb_.parityCheck = dcb_.parity != platform::kParityNone;
  const bool xon = fields.size() > 5 && fields[5] == "XON";
  dcb_.txContinueOnXoff = dcb_.outX = dcb_.inX = xon;
  return 1;
}

int CSerialPort::SetSettings(const char* settings) {
  if (settings && !ParseSettings(settings)) {
    SetError(SERIAL_ERROR_SETTINGS);
    return 0;
  }
  // A trial conversion whose result is dropped: it tells settings that cannot be expressed from a
  // line that refuses them.
  termios check{};
  if (!platform::MakeTermios(dcb_, check)) {
    SetError(SERIAL_ERROR_SETTINGS);
    return 0;
  }
  if (!line_.Apply(dcb_)) {
    SetError(line_.LastErrno());
    return 0;
  }
  return 1;
}

const char* CSerialPort::GetSettings() {
  std::snprintf(settingsText, sizeof settingsText, "%s:%d,%c,%d,%d,%s", portName_, static_cast<int>(dcb_.baud),
                platform::ParityLetter(dcb_.parity), dcb_.dataBits, dcb_.stopBits, dcb_.inX ? "XON" : "CTS");
  return settingsText;
}

// Succeeds only with the full count. After a shortfall the buffer may hold some bytes, but their
// number is not reported.
int CSerialPort::Read(void* buffer, std::uint32_t count, std::uint32_t timeoutMs) {
  if (!line_.IsOpen()) {
    SetError(EBADF);
    return 0;
  }
  const std::uint32_t limit = timeoutMs ? timeoutMs : readTimeoutMs_;
  const std::size_t got = line_.Read(buffer, count, std::chrono::milliseconds(limit));
  if (got < count) {
    // EIO is passed on only when nothing arrived; 3 bytes out of 5 count as a time-out.
    SetError(got == 0 && line_.LastErrno() == EIO ? EIO : SERIAL_ERROR_TIMEOUT);
    return 0;
  }
  return 1;
}

int CSerialPort::Write(const void* buffer, std::uint32_t count, std::uint32_t timeoutMs) {
  if (!line_.IsOpen()) {
    SetError(EBADF);
    return 0;
  }
  const std::uint32_t limit = timeoutMs ? timeoutMs : writeTimeoutMs_;
  if (line_.Write(buffer, count, std::chrono::milliseconds(limit)) < count) {
    SetError(SERIAL_ERROR_TIMEOUT);
    return 0;
  }
  return 1;
}

// Only the two CLEAR flags have an effect; the ABORT flags are accepted and ignored.
int CSerialPort::Purge(std::uint32_t flags) {
  if (!line_.Purge((flags & PURGE_RXCLEAR) != 0, (flags & PURGE_TXCLEAR) != 0)) {
    SetError(line_.LastErrno());
    return 0;
  }
  return 1;
}

int CSerialPort::ReadChar(char* c, double seconds) { return Read(c, 1, Millis(seconds)); }

int CSerialPort::WriteChar(char c, double seconds) { return Write(&c, 1, Millis(seconds)); }

int CSerialPort::WriteString(const char* text, double seconds) {
  return Write(text, static_cast<std::uint32_t>(std::strlen(text)), Millis(seconds));
}

// Takes characters off the line up to and including the wanted one; those before it are lost. With
// zero seconds it fails at once without reading.
int CSerialPort::WaitForChar(char wanted, double seconds) {
  // One deadline on the monotonic clock for the whole wait: each read takes
  // only the time left (rounded up), so neither a read that ends a little
  // early nor a dropped character starts a new full wait.
  platform::Clock& clock = platform::CurrentClock();
  const auto deadline = clock.Now() + std::chrono::duration_cast<platform::Clock::TimePoint::duration>(
                                          std::chrono::duration<double>(seconds > 0 ? std::min(seconds, 4.0e6) : 0));
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock.Now());
    // Leaving at zero also keeps a 0 from Read, which would switch to the port's own limit.
    if (left.count() <= 0) {
      SetError(SERIAL_ERROR_TIMEOUT);
      return 0;
    }
    char c = 0;
    if (Read(&c, 1, static_cast<std::uint32_t>(left.count())) && c == wanted) return 1;
  }
}

int CSerialPort::SetBreak(int on) {
  if (!line_.SetBreak(on != 0)) {
    SetError(line_.LastErrno());
    return 0;
  }
  return 1;
}

void CSerialPort::SetError(int code) { lastError = code; }

int CSerialPort::GetError() { return lastError; }

const char* CSerialPort::GetErrorText(int code) {
  // -1 stands for this thread's last error.
  if (code == -1) code = GetError();
  if (code == SERIAL_ERROR_TIMEOUT) return "COM port timeout.";
  if (code == SERIAL_ERROR_SETTINGS) return "Invalid DCB settings.";
  std::snprintf(errorText, sizeof errorText, "General COM error %d, see your Windows manual.", code);
  return errorText;
}
