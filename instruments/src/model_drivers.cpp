#include "maundy/model_drivers.h"

#include <chrono>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/registry.h"

namespace {

constexpr std::uint32_t kCommandMs = 5000;
constexpr std::uint32_t kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;
constexpr std::size_t kMaxName = 21;
constexpr const char kWake[2] = {'\r', '\0'};
constexpr const char kCollectorOn[6] = {'O', 'F', '=', '0', '\r', '\0'};

std::string Last3(const std::string& name) { return name.size() >= 3 ? name.substr(name.size() - 3) : name; }

// Too long, or holding a character that would break the command line.
bool BadName(const std::string& name) {
  if (name.size() > kMaxName) return true;
  for (char c : name)
    if (static_cast<unsigned char>(c) < 32 || c == 127) return true;
  return false;
}

int Listed(const std::vector<std::string>& list, const std::string& name) {
  for (const std::string& entry : list)
    if (entry == name) return 0;
  return 3;
}

// NN.uds: NN as atol reads it lies in 0 to 19.
bool SequenceNumberOk(const std::string& name) {
  const long n = name.size() >= 4 ? std::atol(name.substr(0, name.size() - 4).c_str()) : 0;
  return n >= 0 && n <= 19;
}

void AppendSequenceFiles(std::vector<std::string>& list) {
  for (int i = 0; i < 20; ++i) list.push_back(std::to_string(i) + ".uds");
}

// What a model takes on upload.
enum class Writes { Nothing, Files, FilesAndSequences };

// The file-name rule the models share: reading and existence ask the
// listing; writing takes area, job and alignment files (and sequences).
int CheckName(CInstrDriver& driver, int mode, const std::string& name, Writes writes) {
  if (BadName(name)) return 3;
  if (mode == 0 || mode == 2) return Listed(driver.FileList(), name);
  if (mode != 1 || writes == Writes::Nothing) return 2;
  const std::string kind = Last3(name);
  if (kind == "are" || kind == "job" || kind == "aln") return driver.CheckWritable(name);
  if (writes == Writes::FilesAndSequences && kind == "uds")
    return SequenceNumberOk(name) ? driver.CheckWritable(name) : 3;
  return 2;
}

// The section of the model now chosen in the profile.
std::string CurrentModelSection() {
  std::string device = platform::GetAppProfileString("QBInstrSettings", "LastDeviceName");
  if (device.empty()) device = "Velmora A10";
  return "QBInstrSettings\\" + device;
}

// Adds the typed file names of the current model: each entry followed by ";".
void AppendTypedFileNames(std::vector<std::string>& list) {
  const std::string text = platform::GetAppProfileString(CurrentModelSection(), "InstrFileNames");
  std::size_t pos = 0;
  for (auto semi = text.find(';'); semi != std::string::npos; semi = text.find(';', pos)) {
    if (semi > pos) list.push_back(text.substr(pos, semi - pos));
    pos = semi + 1;
  }
}

// Milliseconds on the platform clock.
long long Ticks() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(platform::CurrentClock().Now().time_since_epoch())
      .count();
}

}  // namespace

// ---- Velmora A40 ----

CStationA40Driver::CStationA40Driver() { m_readWrite = 1; }

CStationA40Driver::~CStationA40Driver() = default;

int CStationA40Driver::Connect() { return CInstrDriver::Connect() && WakeAndList() ? 1 : 0; }

int CStationA40Driver::CheckConnectReply(std::string reply) {
  const char eot = static_cast<char>(m_eot);
  if (!reply.empty() && reply[0] == eot) return 1;
  return reply.size() >= 5 && reply.compare(0, 4, "30\r\n") == 0 && reply[4] == eot ? 1 : 0;
}

int CStationA40Driver::ReadDirectory() {
  if (!CInstrDriver::ReadDirectory()) return 0;
  AppendSequenceFiles(m_fileList);
  return 1;
}

int CStationA40Driver::IsValidFilename(int mode, std::string name) {
  return CheckName(*this, mode, name, Writes::FilesAndSequences);
}

// ---- Velmora A30(old) ----

COldStationDriver::COldStationDriver() {
  m_readWrite = 0;
  m_beep = 1;
}

COldStationDriver::~COldStationDriver() = default;

int COldStationDriver::Connect() {
  if (!CInstrDriver::Connect()) return 0;
  if (!m_port.Write(kWake, 2, kCommandMs)) return 0;
  // The end mark is not required: whatever came before a time-out counts.
  std::string reply;
  ReadReply(reply);
  if (reply.empty() || !CheckConnectReply(reply)) return 0;
  RefreshFileList();
  DoneBeep();
  return 1;
}

int COldStationDriver::CheckConnectReply(std::string reply) { return reply.compare(0, 4, "30\r\n") == 0 ? 1 : 0; }

int COldStationDriver::ReadDirectory() {
  AppendTypedFileNames(m_fileList);
  return 1;
}

int COldStationDriver::IsValidFilename(int mode, std::string name) {
  return CheckName(*this, mode, name, Writes::Nothing);
}

// ---- Card reader ----

CCardReaderDriver::CCardReaderDriver() { m_skipNameLines = true; }

CCardReaderDriver::~CCardReaderDriver() = default;

int CCardReaderDriver::Connect() {
  if (!CInstrDriver::Connect()) return 0;
  // The break wakes the reader; it is held until the tenths of a second
  // have moved on by 35 (3.4 to 3.5 s). A line that cannot hold a break
  // (a pseudo-terminal) leaves the answer to decide.
  m_port.SetBreak(1);
  platform::Clock& clock = platform::CurrentClock();
  const long long until = (Ticks() / 100 + 35) * 100;
  for (long long now = Ticks(); now < until; now = Ticks()) clock.Sleep(std::chrono::milliseconds(until - now));
  m_port.SetBreak(0);
  return WakeAndList();
}

int CCardReaderDriver::CheckConnectReply(std::string reply) {
  return reply.size() >= 7 && reply.compare(0, 4, "30.5") == 0 && reply[6] == static_cast<char>(m_eot) ? 1 : 0;
}

int CCardReaderDriver::ReadDirectory() { return CInstrDriver::ReadDirectory() ? 1 : 0; }

int CCardReaderDriver::IsValidFilename(int mode, std::string name) {
  return CheckName(*this, mode, name, Writes::Files);
}

// ---- Tessary B20 ----

CCollectorB20Driver::CCollectorB20Driver() { m_beep = 1; }

CCollectorB20Driver::~CCollectorB20Driver() = default;

int CCollectorB20Driver::Connect() { return CInstrDriver::Connect() && WakeAndList() ? 1 : 0; }

int CCollectorB20Driver::CheckConnectReply(std::string reply) {
  return reply.size() >= 5 && reply.compare(0, 4, "30\r\n") == 0 && reply[4] == static_cast<char>(m_eot) ? 1 : 0;
}

int CCollectorB20Driver::ReadDirectory() {
  if (!CInstrDriver::ReadDirectory()) return 0;
  AppendSequenceFiles(m_fileList);
  return 1;
}

int CCollectorB20Driver::IsValidFilename(int mode, std::string name) {
  return CheckName(*this, mode, name, Writes::FilesAndSequences);
}

// ---- Tessary B25 and B30 ----

CCollectorDriver::CCollectorDriver() { m_beep = 1; }

CCollectorDriver::~CCollectorDriver() = default;

int CCollectorDriver::Connect() {
  if (!CInstrDriver::Connect()) return 0;
  m_port.Purge(kPurgeAll);
  if (!m_port.Write(kWake, 2, kCommandMs)) return 0;
  // These collectors stay silent on the first wake-up: a completed answer
  // is some other instrument.
  std::string reply;
  if (ReadReply(reply)) return 0;
  m_port.Purge(kPurgeAll);
  if (!m_port.Write(kCollectorOn, sizeof kCollectorOn, kCommandMs)) return 0;
  if (!m_port.WaitForChar(static_cast<char>(m_eot), m_timeOut)) return 0;
  RefreshFileList();
  DoneBeep();
  return 1;
}

int CCollectorDriver::CheckConnectReply(std::string) { return 1; }

long CCollectorDriver::QueryFreeMemory() { return 10000; }

int CCollectorDriver::ReadDirectory() {
  AppendTypedFileNames(m_fileList);
  return 1;
}

int CCollectorDriver::IsValidFilename(int mode, std::string name) {
  return CheckName(*this, mode, name, Writes::Files);
}

void CCollectorDriver::OnTransferDone(int kind, std::string name) {
  const std::string section = CurrentModelSection();
  std::string text = platform::GetAppProfileString(section, "InstrFileNames");
  if (kind == 1) {
    text += name + ";";
  } else if (kind == 0) {
    bool found = false;
    std::size_t pos = 0;
    for (auto semi = text.find(';'); semi != std::string::npos; semi = text.find(';', pos)) {
      if (text.compare(pos, semi - pos, name) == 0) {
        text.erase(pos, semi - pos + 1);
        found = true;
        break;
      }
      pos = semi + 1;
    }
    if (!found) return;
  } else {
    return;
  }
  platform::WriteAppProfileString(section, "InstrFileNames", text);
}

// Stored as received.
int CCollectorDriver::Download(std::string localPath, std::string name) {
  return ReceiveFile(localPath, name, true);
}

int CCollectorDriver::Upload(std::string localPath, std::string name) {
  std::string data;
  if (!LoadUploadFile(localPath, data)) return 0;
  std::string sendName = name;
  if (Last3(name) == "aln") sendName = name.substr(0, name.size() - 3) + "are";
  if (!SendWriteCommand(sendName)) return 0;
  // No free-memory question and no go-ahead: the file follows at once.
  const char eotChar = static_cast<char>(m_eot);
  std::size_t pos = 0;
  bool done = false;
  while (!done) {
    std::string piece = NextUploadPiece(data, pos, done, Last3(name) != "pco" && Last3(name) != "uds");
    m_transferred += static_cast<long>(piece.size());
    ShowProgress(name, "uploaded");
    if (piece[0] == ';') {
      // A comment is not sent; when it carries the end mark, the mark still goes.
      if (!done) continue;
      piece.assign(1, eotChar);
    }
    if (!SendPiece(piece)) return 0;
  }
  Status("Upload completed.");
  DoneBeep();
  OnTransferDone(1, sendName);
  RefreshFileList();
  return 1;
}

int CCollectorDriver::Delete(std::string name) {
  if (!SendDeleteCommand(name)) return 0;
  OnTransferDone(0, name);
  RefreshFileList();
  DoneBeep();
  return 1;
}
