#pragma once
// One communications port of an instrument driver: opened from a settings
// text such as "COM1:9600,N,8,1,XON", read and written with per-call time-outs.
// Failures answer 0 and leave the reason as the last error: 1001 a transfer
// moved fewer bytes than asked (time-out), 1002 invalid settings, any other
// code a system error number.

#include <cstdint>
#include <functional>
#include <string>

#include "maundy.h"
#include "platform/serial.h"

// Purge actions.
enum : std::uint32_t {
  PURGE_TXABORT = 0x1,
  PURGE_RXABORT = 0x2,
  PURGE_TXCLEAR = 0x4,
  PURGE_RXCLEAR = 0x8,
};

enum : int {
  SERIAL_ERROR_TIMEOUT = 1001,
  SERIAL_ERROR_SETTINGS = 1002,
};

class MAUNDY_API CSerialPort {
 public:
  CSerialPort();
  virtual ~CSerialPort();
  CSerialPort(const CSerialPort&) = delete;
  CSerialPort& operator=(const CSerialPort&) = delete;

  virtual int Open(const char* settings, int readWrite);
  virtual int Close();
  virtual int Read(void* buffer, std::uint32_t count, std::uint32_t timeoutMs);
  virtual int Write(const void* buffer, std::uint32_t count, std::uint32_t timeoutMs);
  virtual int Purge(std::uint32_t flags);
  virtual int ReadChar(char* c, double seconds);
  virtual int WriteChar(char c, double seconds);
  virtual int WriteString(const char* text, double seconds);
  virtual int WaitForChar(char c, double seconds);
  virtual int SetSettings(const char* settings);
  virtual const char* GetSettings();
  virtual void SetError(int code);
  virtual int GetError();
  virtual const char* GetErrorText(int code);

  // The device handle, -1 while closed.
  int GetHandle() const { return line_.Handle(); }
  const char* PortName() const { return portName_; }
  // The control block as it stands (read at opening, changed by the settings).
  const platform::SerialSettings& ControlBlock() const { return dcb_; }
  // Parses a settings text into the control block without applying it;
  // 0 for more than six fields.
  int ParseSettings(const char* settings);
  // Holds or releases a break on the line; observers see every request.
  int SetBreak(int on);
  void SetBreakObserver(std::function<void(bool)> observer) { line_.SetBreakObserver(std::move(observer)); }

 private:
  char portName_[8] = {};
  platform::SerialLine line_;
  platform::SerialSettings dcb_;
  std::uint32_t readTimeoutMs_ = 0;   // as read at opening: none
  std::uint32_t writeTimeoutMs_ = 0;
};
