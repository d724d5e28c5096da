/*
 * Carries out the command exchanges with the instrument and the conversions between its lines and
 * the disk files. A command starts as a short template, a Build method adds the kind letter and
 * the name, and SendCommand writes it and puts the template back. Answers are then read character
 * by character until the end mark in m_eot, each character with its own time-out. Transfers purge
 * the port first, so that leftovers of an earlier answer are not taken for the new one, and
 * normally finish by reading the directory again into m_fileList.
 */
#include "maundy/instr_driver.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "maundy/strings.h"
#include "platform/escape.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

// The rows are paired by column: a byte found in one row is replaced by the byte in the same
// column of another. Row 9 serves as the reference; row 0 holds the same values, so choosing it
// changes nothing.
constexpr unsigned char kCodeSets[10][11] = {
    {35, 64, 91, 92, 93, 94, 96, 123, 124, 125, 126},
    {224, 176, 199, 131, 93, 94, 233, 249, 249, 235, 126},
    {35, 64, 196, 214, 197, 220, 233, 228, 246, 229, 246},
    {35, 201, 198, 92, 197, 220, 233, 230, 124, 229, 246},
    {35, 201, 198, 92, 197, 220, 233, 230, 124, 229, 246},
    {35, 131, 196, 214, 220, 94, 96, 228, 246, 252, 126},
    {35, 64, 91, 92, 93, 94, 96, 123, 124, 125, 126},
    {35, 64, 176, 92, 233, 94, 249, 123, 245, 125, 126},
    {35, 64, 205, 209, 191, 94, 96, 235, 241, 125, 204},
    {35, 64, 91, 92, 93, 94, 96, 123, 124, 125, 126},
};

constexpr std::uint32_t kCommandMs = 5000;
constexpr std::uint32_t kPollStepMs = 50;
constexpr std::uint32_t kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;
constexpr std::size_t kDirLine = 32;
constexpr std::size_t kReplyLimit = 32;
constexpr std::size_t kMemoryLimit = 80;
constexpr std::size_t kTransferLine = 80;
constexpr std::size_t kSequenceLine = 31;
constexpr const char* kListingCancelled = "Reading the instrument's file list was cancelled.";
constexpr const char* kDownloadCancelled = "Download cancelled.";
// WakeAndList writes both bytes, the CR and the zero after it.
constexpr const char kWake[2] = {'\r', '\0'};

// The kind of an instrument name: its last three characters, lower-cased.
std::string Kind(const std::string& name) {
  // The dot is not checked, and a name under three characters is taken whole.
  return platform::ToLowerAscii(name.size() >= 3 ? name.substr(name.size() - 3) : name);
}

// The letter fills the second place of a command template. 0 means the kind has no command, and
// the builders then leave their template as it is.
char KindLetter(const std::string& kind) {
  if (kind == "are") return 'I';
  if (kind == "job") return 'M';
  if (kind == "pco" || kind == "uds") return 'U';
  return 0;
}

// A name that would change the command it is sent in (a line end or other
// control character) is never sent.
bool SendableName(const std::string& name) {
  // The cast matters where char is signed: bytes above 127 would be negative there and be refused
  // as control characters.
  for (char c : name)
    if (static_cast<unsigned char>(c) < 32 || c == 127) return false;
  return true;
}

std::string NameWithoutExtension(const std::string& name) {
  // Relies on a dot and three characters at the end: SITE1.are gives SITE1, and fewer than four
  // characters give an empty name.
  return name.size() >= 4 ? name.substr(0, name.size() - 4) : std::string{};
}

// The decimal number a text begins with, read as atoi reads it.
long Prefix(std::string_view text) {
  // Works on a view, which need not end in a zero as atoi requires. 50=JOB1 gives 50 and a text
  // without digits gives 0. At most nine significant digits are taken, so the sum cannot overflow
  // a 32-bit long.
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long n = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && n < 100000000) n = n * 10 + (text[i++] - '0');
  return negative ? -n : n;
}

// An empty text counts as all digits.
bool AllDigits(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

// Only the first "=" changes, and not one in first place: 12=TREE becomes 12,TREE.
std::string PointCodeToDisk(const std::string& line) {
  std::string out = line;
  const auto eq = out.find('=');
  if (eq != std::string::npos && eq != 0) out[eq] = ',';
  return out;
}

// Undoes PointCodeToDisk and keeps just the first two fields: 12,TREE,OLD becomes 12=TREE, cut at
// the second comma and ended by LF CR. With a comma in first place the piece stays as it is.
std::string PointCodeToInstrument(const std::string& piece) {
  std::string out = piece;
  const auto comma = out.find(',');
  if (comma != std::string::npos && comma != 0) out[comma] = '=';
  const auto next = out.find(',');
  if (next != std::string::npos && next != 0) {
    out.resize(next);
    out += "\n\r";
  }
  return out;
}

// Swaps label and value: 37=12 becomes 12=37. A label starting with 7 or 9 is packed into a 79
// line instead, so 70=5 becomes 79=70/5. Labels 42, 43, 342 and 343 and lines without "=" keep
// their form.
std::string SequenceToDisk(const std::string& line) {
  const auto eq = line.find('=');
  if (eq == std::string::npos) return line;
  const std::string first = line.substr(0, eq);
  auto stop = line.find('\r', eq + 1);
  if (stop == std::string::npos) stop = line.find('\n', eq + 1);
  const std::string second = line.substr(eq + 1, stop == std::string::npos ? std::string::npos : stop - eq - 1);
  if (first == "43" || first == "343" || first == "42" || first == "342") return line;
  if (!first.empty() && (first[0] == '7' || first[0] == '9')) return "79=" + first + "/" + second + "\r\n";
  return second + "=" + first + "\r\n";
}

std::string SequenceToInstrument(const std::string& piece) {
  const auto end = piece.find_first_of("\r\n");
  // A piece without a line end, such as the end mark alone, or with a line over 31 characters goes
  // out unchanged.
  if (end == std::string::npos || end > kSequenceLine) return piece;
  const std::string line = piece.substr(0, end);
  const auto eq = line.find('=');
  if (eq == std::string::npos) return line + "\r";
  const std::string label = line.substr(0, eq);
  const std::string value = line.substr(eq + 1);
  const long number = Prefix(label);
  if (number == 42 || number == 43 || number == 343) return line + "\r";
  // Tells the two sources of a 79 line apart. 79=70/5 was packed from 70=5 and is opened again at
  // its first non-digit; 79=12 is a plain swap of 12=79 and falls through to the swap below.
  if (number == 79 && !AllDigits(value)) {
    std::string out = value;
    for (char& c : out)
      if (c < '0' || c > '9') {
        c = '=';
        break;
      }
    return out + "\r";
  }
  return value + "=" + label + "\r";
}

CInstrDriver::CInstrDriver() {
  // Both sets start equal, so no byte is translated until LoadCodeSets has run.
  std::memcpy(m_referenceSet, kCodeSets[9], sizeof m_referenceSet);
  std::memcpy(m_selectedSet, kCodeSets[9], sizeof m_selectedSet);
  std::string device = platform::GetAppProfileString("QBInstrSettings", "LastDeviceName");
  if (device.empty()) device = "Velmora A10";
  const std::string section = "QBInstrSettings\\" + device;
  // Masked to one byte because received characters are compared with it as unsigned char.
  m_eot = platform::GetAppProfileInt(section, "EOT", 62) & 0xFF;
  m_timeOut = platform::GetAppProfileInt(section, "TimeOut", 5);
}

CInstrDriver::~CInstrDriver() = default;

int CInstrDriver::OpenPort(const char* settings) { return m_port.Open(settings, 1); }

int CInstrDriver::ClosePort() {
  const int closed = m_port.Close();
  if (closed) DoneBeep();
  return closed;
}

// Silent unless m_beep is set, which it is not by default.
void CInstrDriver::DoneBeep() {
  if (m_beep) platform::Messages().Beep(2000, 150);
}

void CInstrDriver::Status(const std::string& text) { platform::Messages().Status(1, text); }

bool CInstrDriver::CancelledByUser(const char* text) {
  if (!platform::EscapePressed()) return false;
  m_cancelled = true;
  char c = 0;
  // Without this the rest of the answer would still arrive and be read as the answer to the next
  // command.
  while (m_port.ReadChar(&c, m_timeOut) && static_cast<unsigned char>(c) != m_eot) {
  }
  Status(text);
  return true;
}

void CInstrDriver::LoadCodeSets() {
  std::memcpy(m_referenceSet, kCodeSets[9], sizeof m_referenceSet);
  int row = platform::GetAppProfileInt("QuenbySettings\\JobFileDL", "IntlLanguageSetIndex", 0);
  if (row < 0 || row > 9) row = 0;
  std::memcpy(m_selectedSet, kCodeSets[row], sizeof m_selectedSet);
}

char CInstrDriver::ToDisk(char c) const {
  for (int i = 0; i < 11; ++i)
    if (static_cast<unsigned char>(c) == m_referenceSet[i]) return static_cast<char>(m_selectedSet[i]);
  return c;
}

// The first matching column wins: with row 1 selected, 249 stands in two columns and goes out as
// 123.
char CInstrDriver::ToInstrument(char c) const {
  for (int i = 0; i < 11; ++i)
    if (static_cast<unsigned char>(c) == m_selectedSet[i]) return static_cast<char>(m_referenceSet[i]);
  return c;
}

int CInstrDriver::CopyFileList(std::vector<std::string>& out) {
  out = m_fileList;
  return 1;
}

// Sends nothing to the instrument; waking it is the work of WakeAndList.
int CInstrDriver::Connect() {
  LoadCodeSets();
  return 1;
}

// The name plays no part: the answer depends on m_readWrite alone, which starts as writable.
int CInstrDriver::CheckWritable(std::string) { return m_readWrite == 0 ? 1 : 0; }

int CInstrDriver::SendCommand(std::string& command, const char* templ) {
  const int sent = m_port.Write(command.data(), static_cast<std::uint32_t>(command.size()), kCommandMs);
  // Reset even after a failed write; otherwise the next builder would append its name behind the
  // old one.
  command = templ;
  return sent;
}

// Appends to `reply`, so callers pass an empty string. Thirty-two characters without an end mark
// also answer 1, so the content still has to be checked.
int CInstrDriver::ReadReply(std::string& reply) {
  std::size_t received = 0;
  while (received < kReplyLimit) {
    char c = 0;
    if (!m_port.ReadChar(&c, m_timeOut)) return 0;
    reply += c;
    ++received;
    if (static_cast<unsigned char>(c) == m_eot) return 1;
  }
  return 1;
}

// Adds to m_fileList without clearing it, which the callers do first. A time-out or Esc answers 0
// and leaves the names read so far in the list.
int CInstrDriver::ReadDirectory() {
  m_cancelled = false;
  m_port.Purge(kPurgeAll);
  std::string command = m_dirCommand;
  if (!SendCommand(command, m_dirCommand.c_str())) return 0;
  std::array<char, kDirLine> line{};
  std::size_t n = 0;
  for (;;) {
    char c = 0;
    if (!m_port.ReadChar(&c, m_timeOut)) return 0;
    if (static_cast<unsigned char>(c) == m_eot) break;
    // n stays inside the buffer because it goes back to 0 at a line end or when the buffer is
    // full.
    line[n++] = c;
    if (c == '\n') {
      std::string_view text(line.data(), n);
      auto stop = text.find('\r');
      if (stop == std::string_view::npos) stop = text.find('\n');
      text = text.substr(0, stop);
      const long label = Prefix(text);
      const auto eq = text.find('=');
      // Only 15 and 50 lines with a name after "=" become entries: 15=SITE1 gives SITE1.are and
      // 50=JOB1 gives JOB1.job.
      if ((label == 15 || label == 50) && eq != std::string_view::npos && eq + 1 < text.size())
        m_fileList.push_back(std::string(text.substr(eq + 1)) + (label == 15 ? ".are" : ".job"));
      n = 0;
      if (CancelledByUser(kListingCancelled)) return 0;
    } else if (n == kDirLine) {
      n = 0;  // too long for a listing line: dropped
    }
  }
  return 1;
}

long CInstrDriver::QueryFreeMemory() {
  std::string command = m_memCommand;
  if (!SendCommand(command, m_memCommand.c_str())) return -1;
  std::string answer;
  while (answer.size() < kMemoryLimit) {
    char c = 0;
    if (!m_port.ReadChar(&c, m_timeOut)) return -1;
    answer += c;
    if (static_cast<unsigned char>(c) == m_eot) break;
  }
  // Moves on until the following character is a digit, leaving front just before the number: "
  // 12000>" is read as 12000 because atol passes over the blank. With no such digit the result is
  // -1.
  std::size_t front = 0;
  while (answer.size() - front >= 2 && !(answer[front + 1] >= '0' && answer[front + 1] <= '9')) ++front;
  if (answer.size() - front < 2) return -1;
  return std::atol(answer.c_str() + front);
}

// SITE1.are turns the template "O =" into "OI=SITE1" and a CR.
void CInstrDriver::BuildReadCommand(std::string name) {
  const char letter = KindLetter(Kind(name));
  if (!letter || !SendableName(name)) return;
  m_readCommand[1] = letter;
  m_readCommand += NameWithoutExtension(name) + "\r";
}

void CInstrDriver::BuildWriteCommand(std::string name) {
  const std::string kind = Kind(name);
  const char letter = KindLetter(kind);
  if (!letter || !SendableName(name)) return;
  // JOB1.job gives "LM=JOB1" and a CR, 5.uds gives "LU=5" and a CR.
  m_writeCommand[1] = letter;
  // The instrument holds one point-code file, P: its name is never sent.
  m_writeCommand += (kind == "pco" ? std::string("P") : NameWithoutExtension(name)) + "\r";
}

void CInstrDriver::BuildDeleteCommand(std::string name) {
  const std::string kind = Kind(name);
  // Only areas and jobs can be deleted; for other kinds the command is left unfilled.
  if ((kind != "are" && kind != "job") || !SendableName(name)) return;
  m_deleteCommand[1] = KindLetter(kind);
  m_deleteCommand += NameWithoutExtension(name) + "\r";
}

// A hook for drivers with work to do after a transfer; the base calls it once the instrument has
// confirmed, before the list is read again.
void CInstrDriver::OnTransferDone(int, std::string) {}

int CInstrDriver::ReceiveFile(const std::string& localPath, const std::string& name, bool asReceived) {
  m_cancelled = false;
  m_port.Purge(kPurgeAll);
  m_transferred = 0;
  // Received into a new file beside the destination, which replaces it only
  // once the whole file has come.
  platform::AtomicFile file;
  // Opened before the command goes out, so an unusable destination is noticed before the
  // instrument starts sending.
  if (!file.Open(localPath)) return 0;
  BuildReadCommand(name);
  if (!SendCommand(m_readCommand, "O =")) {
    MaundyMessage(IDS_READ_FAILED);
    return 0;
  }
  // An empty kind matches neither conversion below, which keeps an as-received file unconverted.
  const std::string kind = asReceived ? std::string{} : Kind(name);
  bool eot = false;
  bool first = !asReceived;
  // Each pass gathers one line, ended by LF, by 80 characters or by the end mark.
  while (!eot) {
    std::array<char, kTransferLine> buffer{};
    std::size_t n = 0;
    while (n < kTransferLine) {
      char c = 0;
      if (!m_port.ReadChar(&c, m_timeOut)) {
        MaundyMessage(IDS_PORT_READ_FAILED);
        return 0;
      }
      c = ToDisk(c);
      // Stored as received, CR CR: the second becomes LF and the character
      // after it is lost, unless it is LF (CR CR LF is stored as CR LF LF).
      if (asReceived && n >= 2 && buffer[n - 2] == '\r' && buffer[n - 1] == '\r') {
        buffer[n - 1] = '\n';
        if (c != '\n') continue;
      }
      const auto b = static_cast<unsigned char>(c);
      if (b == m_eot) {
        eot = true;
        break;
      }
      if (c == '\n') {
        buffer[n++] = c;
        break;
      }
      // Control characters other than CR, tabs included, and DEL are dropped here in both modes;
      // LF was handled above.
      if (c != '\r' && (b < 32 || b == 127)) continue;
      buffer[n++] = c;
    }
    std::string line(buffer.data(), n);
    m_transferred += static_cast<long>(n);
    ShowProgress(name, "downloaded");
    const long label = Prefix(line);
    // Only the very first line can be the instrument's name line; later 15 and 50 lines are data
    // and stay in the file.
    const bool nameLine = first && (label == 15 || label == 50);
    first = false;
    // After the end mark nothing is left to drain, so Esc is no longer polled: CancelledByUser
    // would only wait for a time-out.
    if (eot) continue;
    if (CancelledByUser(kDownloadCancelled)) return 0;
    // The instrument's own name line is no line of the file.
    if (nameLine) continue;
    if (kind == "pco") line = PointCodeToDisk(line);
    else if (kind == "uds") line = SequenceToDisk(line);
    if (!file.Append(line)) return 0;
  }
  if (!file.Commit()) return 0;
  Status("Download completed.");
  DoneBeep();
  if (!asReceived) RefreshFileList();
  return 1;
}

int CInstrDriver::Download(std::string localPath, std::string name) { return ReceiveFile(localPath, name, false); }

// The whole file is read before anything is sent, so that Upload can compare its size with the
// free memory.
int CInstrDriver::LoadUploadFile(const std::string& localPath, std::string& data) {
  m_port.Purge(kPurgeAll);
  m_transferred = 0;
  // A missing local file is a failure, and nothing is created for it.
  if (platform::ReadWholeFile(localPath, data) != platform::ReadResult::Ok) {
    MaundyMessage(IDS_WRITE_FAILED);
    return 0;
  }
  return 1;
}

int CInstrDriver::SendWriteCommand(const std::string& name) {
  BuildWriteCommand(name);
  if (SendCommand(m_writeCommand, "L =")) return 1;
  MaundyMessage(IDS_WRITE_FAILED);
  return 0;
}

// The caller keeps `pos` between calls. A piece is never empty, which Upload relies on when it
// looks at its first character; an empty file, or one ending in LF, gives a last piece holding the
// end mark alone.
std::string CInstrDriver::NextUploadPiece(const std::string& data, std::size_t& pos, bool& done, bool crLf) const {
  std::string piece;
  while (piece.size() < kTransferLine) {
    if (pos >= data.size()) {
      piece += static_cast<char>(m_eot);
      done = true;
      break;
    }
    // pos is now past c, so data[pos - 2] below is the byte before it, and pos under 2 means that
    // c opens the file.
    const char c = data[pos++];
    // The line protocol speaks CR LF: a line of an LF file goes out CR LF too.
    if (crLf && c == '\n' && (pos < 2 || data[pos - 2] != '\r')) piece += '\r';
    piece += ToInstrument(c);
    if (c == '\n') break;
  }
  return piece;
}

int CInstrDriver::SendPiece(const std::string& piece) {
  // One limit for the whole piece, its bytes tried in short steps: a line whose readiness
  // lags behind its room takes them as soon as there is room, and a line that has gone quiet
  // ends the piece at its limit, however much of it went.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCommandMs);
  for (const char c : piece) {
    while (!m_port.Write(&c, 1, kPollStepMs)) {
      // Only a time-out is tried again, and only until the deadline; any other port error ends the
      // upload at once.
      if (m_port.GetError() != SERIAL_ERROR_TIMEOUT || std::chrono::steady_clock::now() >= deadline) {
        MaundyMessage(IDS_WRITE_FAILED);
        return 0;
      }
    }
  }
  return 1;
}

void CInstrDriver::ShowProgress(const std::string& name, const char* verb) {
  char status[160];
  // The name is cut at 100 characters so that the byte count and the verb still fit into the
  // buffer.
  std::snprintf(status, sizeof status, "%.100s: %ld bytes have been %s.", name.c_str(), m_transferred, verb);
  Status(status);
}

int CInstrDriver::SendDeleteCommand(const std::string& name) {
  // An old end mark left in the input would otherwise be taken by Delete as the instrument's
  // confirmation.
  m_port.Purge(kPurgeAll);
  BuildDeleteCommand(name);
  if (SendCommand(m_deleteCommand, "K =")) return 1;
  MaundyMessage(IDS_DELETE_FAILED);
  return 0;
}

int CInstrDriver::WakeAndList() {
  m_port.Purge(kPurgeAll);
  if (!m_port.Write(kWake, 2, kCommandMs)) return 0;
  std::string reply;
  if (!ReadReply(reply) || !CheckConnectReply(reply)) return 0;
  // Cleared only after a proper wake-up answer, so a silent instrument leaves the former list in
  // place.
  m_fileList.clear();
  if (ReadDirectory() != 1) return 0;
  DoneBeep();
  return 1;
}

void CInstrDriver::RefreshFileList() {
  m_fileList.clear();
  // The result is ignored: the transfer before it has already succeeded, and a failed listing only
  // leaves the list short or empty.
  ReadDirectory();
}

int CInstrDriver::Upload(std::string localPath, std::string name) {
  std::string data;
  if (!LoadUploadFile(localPath, data)) return 0;
  const long freeMemory = QueryFreeMemory();
  if (freeMemory <= 0) {
    MaundyMessage(IDS_WRITE_FAILED);
    return 0;
  }
  const std::string kind = Kind(name);
  // Point codes are exempt because their lines can shrink on conversion; their converted size is
  // added up during sending instead.
  if (kind != "pco" && static_cast<long long>(data.size()) > freeMemory) {
    MaundyMessage(IDS_MEMORY_TOO_SMALL);
    return 0;
  }
  std::string sendName = name;
  // An alignment has no command letter of its own and is sent as an area: ROAD.aln goes out as
  // ROAD.are.
  if (kind == "aln") sendName = sendName.substr(0, sendName.size() - 3) + "are";
  if (!SendWriteCommand(sendName)) return 0;
  // No data is sent until the instrument has answered the write command with "*".
  if (!m_port.WaitForChar('*', m_timeOut)) return 0;

  const char eotChar = static_cast<char>(m_eot);
  std::size_t pos = 0;
  int pieces = 0;
  long sum = 0;
  bool overflow = false;
  bool done = false;
  while (!done) {
    // Sequences have a line rule of their own; every other line goes CR LF, a point code's too.
    std::string piece = NextUploadPiece(data, pos, done, kind != "uds");
    m_transferred += static_cast<long>(piece.size());
    ShowProgress(name, "uploaded");
    if (piece[0] == ';' || (m_skipNameLines && (Prefix(piece) == 15 || Prefix(piece) == 50))) {
      // A comment (and, for some models, a name line) is not sent; when it
      // carries the end mark, the mark still goes.
      if (!done) continue;
      piece.assign(1, eotChar);
    }
    if (kind == "uds") {
      piece = SequenceToInstrument(piece);
    } else if (kind == "pco") {
      // Skipped comments are not counted, but the piece carrying the end mark is, so a file ending
      // in LF can have 249 sent lines.
      if (++pieces > 250) {
        MaundyMessage(IDS_PCODE_TOO_MANY);
        return 0;
      }
      piece = PointCodeToInstrument(piece);
      sum += static_cast<long>(piece.size());
      if (sum > freeMemory) {
        MaundyMessage(IDS_OUT_OF_MEMORY);
        return 0;
      }
      // The piece that passes 800 is replaced by the end mark, which closes the file with what has
      // gone so far: at 790, a piece of 20 is no longer sent. The user is told after the upload
      // has been confirmed.
      if (sum > 800) {
        piece.assign(1, eotChar);
        overflow = true;
        done = true;
      }
    }
    if (!SendPiece(piece)) return 0;
  }
  std::string reply;
  if (!ReadReply(reply)) {
    MaundyMessage(IDS_PORT_READ_FAILED);
    return 0;
  }
  // A confirmed upload is answered by the end mark at once; any character before it counts as a
  // refusal.
  if (reply.empty() || static_cast<unsigned char>(reply[0]) != m_eot) {
    MaundyMessage(IDS_WRITE_FAILED);
    return 0;
  }
  Status("Upload completed.");
  DoneBeep();
  // Gets the caller's name, so an alignment is still .aln here and not the .are that was sent.
  OnTransferDone(1, name);
  RefreshFileList();
  if (overflow) MaundyMessage(IDS_PCODE_TOO_LONG);
  return 1;
}

int CInstrDriver::Delete(std::string name) {
  if (!SendDeleteCommand(name)) return 0;
  // The end mark is the confirmation, awaited for m_deleteWait instead of the usual time-out;
  // without it the old list is kept.
  if (!m_port.WaitForChar(static_cast<char>(m_eot), m_deleteWait)) {
    MaundyMessage(IDS_DELETE_FAILED);
    return 0;
  }
  DoneBeep();
  OnTransferDone(0, name);
  RefreshFileList();
  return 1;
}
