#pragma once
// The base of the per-model instrument drivers: owns the serial port and the
// model's protocol settings and speaks the line protocol the total stations
// share. The host sends command lines ended by CR; the instrument answers
// lines ended by CR LF and ends each answer with its end-of-transmission
// character (">" unless the model's settings say otherwise). Listings and
// downloads stop when the user presses Esc; an upload, once sending, runs
// to its end.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "maundy.h"
#include "maundy/serial_port.h"

class MAUNDY_API CInstrDriver {
 public:
  // Reads the model's settings from the application profile.
  CInstrDriver();
  virtual ~CInstrDriver();
  CInstrDriver(const CInstrDriver&) = delete;
  CInstrDriver& operator=(const CInstrDriver&) = delete;

  virtual int CopyFileList(std::vector<std::string>& out);
  virtual int Download(std::string localPath, std::string name);
  virtual int Upload(std::string localPath, std::string name);
  virtual int Delete(std::string name);
  virtual int Connect();
  // 0 writable, 1 read-only.
  virtual int CheckWritable(std::string name);
  // mode 0 read, 1 write, 2 exists; 0 valid, 2 unknown extension or mode,
  // 3 not found, bad name or too long.
  virtual int IsValidFilename(int mode, std::string name) = 0;
  virtual int ReadDirectory();
  virtual int CheckConnectReply(std::string reply) = 0;
  // Free bytes, or -1.
  virtual long QueryFreeMemory();
  virtual void BuildDeleteCommand(std::string name);
  virtual void BuildWriteCommand(std::string name);
  virtual void BuildReadCommand(std::string name);
  // kind 1 after an upload, 0 after a delete.
  virtual void OnTransferDone(int kind, std::string name);

  // Opens the port ("COMn:baud,parity,data,stop[,XON]") for reading and writing.
  int OpenPort(const char* settings);
  int ClosePort();
  // Collects an answer up to the end-of-transmission character or 32 characters.
  int ReadReply(std::string& reply);
  void DoneBeep();

  CSerialPort& Port() { return m_port; }
  const std::vector<std::string>& FileList() const { return m_fileList; }
  int EotChar() const { return m_eot; }
  double TimeOut() const { return m_timeOut; }
  // Time-outs in seconds, fractions allowed (tests make them short). The
  // profile gives the character time-out in whole seconds; the delete
  // answer is awaited 2 seconds.
  void SetTimeOut(double seconds) { m_timeOut = seconds; }
  void SetDeleteWait(double seconds) { m_deleteWait = seconds; }
  // Translation of one byte between the instrument's and the disk's code set.
  char ToDisk(char c) const;
  char ToInstrument(char c) const;
  // Loads the code sets of row "IntlLanguageSetIndex" (outside 0 to 9: row 0).
  void LoadCodeSets();
  // True when the last listing or download was stopped by Esc.
  bool WasCancelled() const { return m_cancelled; }

 protected:
  // Sends a completed command and sets it back to its template.
  int SendCommand(std::string& command, const char* templ);
  void Status(const std::string& text);
  // Polled after each line of a listing or download: on Esc the rest of the
  // answer is read and dropped (up to the EOT or a time-out), pane 1 says
  // `text`, and the caller stops.
  bool CancelledByUser(const char* text);

  // Steps the models' transfers share; each shows its own failure message.
  // Receives `name` into `localPath`, replaced only once the whole file has
  // come. The instrument's own name line comes first (a job's 50=NAME, an
  // area's 15=NAME) and is dropped: the file holds what the instrument holds.
  // `asReceived` keeps the bytes as they came (a doubled CR turns into
  // CR LF): no name line is dropped, nothing is converted and the directory
  // is not read again.
  int ReceiveFile(const std::string& localPath, const std::string& name, bool asReceived);
  // Reads the local file an upload sends.
  int LoadUploadFile(const std::string& localPath, std::string& data);
  int SendWriteCommand(const std::string& name);
  // The next piece of an upload: up to a line end or 80 characters, with
  // `crLf` an LF alone sent as CR LF; the end mark is added after the last
  // byte and sets `done`.
  std::string NextUploadPiece(const std::string& data, std::size_t& pos, bool& done, bool crLf) const;
  int SendPiece(const std::string& piece);
  // Pane 1: "<name>: <n> bytes have been <verb>."
  void ShowProgress(const std::string& name, const char* verb);
  int SendDeleteCommand(const std::string& name);
  // Wakes the instrument with a CR, checks its answer and reads the directory.
  int WakeAndList();
  void RefreshFileList();

  unsigned char m_selectedSet[11];
  unsigned char m_referenceSet[11];
  long m_transferred = 0;
  int m_readWrite = 1;
  CSerialPort m_port;
  int m_eot = 62;
  double m_timeOut = 5;
  double m_deleteWait = 2;
  std::string m_dirCommand = "O*C\r";
  std::string m_memCommand = "M\r";
  std::string m_deleteCommand = "K =";
  std::string m_writeCommand = "L =";
  std::string m_readCommand = "O =";
  int m_beep = 0;
  // Upload: pieces whose number is 15 or 50 (name lines) are not sent.
  bool m_skipNameLines = false;
  std::vector<std::string> m_fileList;
  bool m_cancelled = false;
};

// Line conversions between the instrument's layout and the disk files'.
MAUNDY_API std::string PointCodeToDisk(const std::string& line);
MAUNDY_API std::string PointCodeToInstrument(const std::string& piece);
MAUNDY_API std::string SequenceToDisk(const std::string& line);
MAUNDY_API std::string SequenceToInstrument(const std::string& piece);
