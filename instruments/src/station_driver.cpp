/*
 * Drives a station whose area files may form a set, shown to the user as one .tkl name. Connect
 * wakes the instrument, checks its answer and reads the directory, from which ReadDirectory builds
 * m_displayList with each complete set folded into one entry. Download, Upload and Delete turn a
 * .tkl name into one CInstrDriver call per member. Download and Delete find the members in
 * m_fileList, so the directory must have been read first; Upload takes them from headings inside
 * the local file.
 */
#include "maundy/station_driver.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "maundy/strings.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

constexpr std::uint32_t kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;

bool EndsWithNoCase(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() && platform::EqualsNoCase(std::string_view(text).substr(text.size() - suffix.size()), suffix);
}

std::vector<std::string> SplitMembers(const std::string& members) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < members.size()) {
    const auto semi = members.find(';', pos);
    // An entry counts only with its ";": "A.are;A#1.are;" gives two names, and text after the last
    // ";" is dropped.
    if (semi == std::string::npos) break;
    out.push_back(members.substr(pos, semi - pos));
    pos = semi + 1;
  }
  return out;
}

// Lines of a text file, without their line ends.
std::vector<std::string> TextLines(const std::string& data) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < data.size()) {
    auto lf = data.find('\n', pos);
    if (lf == std::string::npos) lf = data.size();
    std::string line = data.substr(pos, lf - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    pos = lf + 1;
  }
  return lines;
}

// Removes the temporary file when it goes out of scope.
struct TempFile {
  std::string path;
  ~TempFile() {
    if (!path.empty()) std::remove(path.c_str());
  }
};

}  // namespace

CStationDriver::CStationDriver() { m_readWrite = 1; }

CStationDriver::~CStationDriver() = default;

int CStationDriver::CopyFileList(std::vector<std::string>& out) {
  out = m_displayList;
  return 1;
}

int CStationDriver::Connect() {
  if (!CInstrDriver::Connect()) return 0;
  // Bytes left from earlier traffic would otherwise be read as the answer to the wake-up.
  m_port.Purge(kPurgeAll);
  static const char kWake[2] = {'\r', '\0'};
  if (!m_port.Write(kWake, 2, 5000)) return 0;
  std::string reply;
  if (!ReadReply(reply) || !CheckConnectReply(reply)) return 0;
  m_fileList.clear();
  return ReadDirectory() == 1 ? 1 : 0;
}

int CStationDriver::CheckConnectReply(std::string reply) {
  const char eot = static_cast<char>(m_eot);
  if (!reply.empty() && reply[0] == eot) return 1;
  // With ">" as the end mark, "30" CR LF ">" passes and "30.5AB>" does not; bytes after the mark
  // are not looked at.
  return reply.size() >= 5 && reply.compare(0, 4, "30\r\n") == 0 && reply[4] == eot ? 1 : 0;
}

int CStationDriver::ReadDirectory() {
  if (!CInstrDriver::ReadDirectory()) return 0;
  // These 21 names are added without asking the instrument, so being listed does not prove that
  // such a file exists.
  m_fileList.push_back("P.pco");
  for (int i = 0; i < 20; ++i) m_fileList.push_back(std::to_string(i) + ".uds");
  m_displayList.clear();
  std::vector<std::string> placed;  // members of the sets already shown
  for (const std::string& entry : m_fileList) {
    bool member = false;
    for (const std::string& m : placed)
      if (m == entry) member = true;
    if (member) continue;
    std::string name = entry;
    const std::string members = GroupTrackelSet(name, true);
    if (!members.empty()) {
      for (std::string& m : SplitMembers(members)) placed.push_back(std::move(m));
    }
    m_displayList.push_back(name);
  }
  return 1;
}

// Finds the set a name belongs to and returns its members, each ended by ";", or nothing when the
// set is incomplete. "ROAD#2.are" gives the base "ROAD", and the search covers ROAD.are and
// ROAD#1.are to ROAD#7.are. With group true only .are names are taken and name becomes "ROAD.tkl";
// with false name stays as it is.
std::string CStationDriver::GroupTrackelSet(std::string& name, bool group) {
  if (group && !EndsWithNoCase(name, ".are")) return {};
  const auto dot = name.rfind('.');
  std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  if (base.size() > 2 && base[base.size() - 2] == '#' && base.back() >= '0' && base.back() <= '9')
    base.resize(base.size() - 2);
  std::string found[8];
  for (int i = 0; i < 8; ++i) {
    const std::string wanted = i == 0 ? base + ".are" : base + "#" + std::to_string(i) + ".are";
    for (const std::string& entry : m_fileList)
      if (platform::EqualsNoCase(entry, wanted)) {
        // The list's own spelling is kept, because ReadDirectory compares members with entries
        // exactly.
        found[i] = entry;
        break;
      }
  }
  // #1, #2 and #3 make a set; the plain file and #4 to #7 are optional.
  if (found[1].empty() || found[2].empty() || found[3].empty()) return {};
  std::string members;
  for (const std::string& m : found)
    if (!m.empty()) members += m + ";";
  if (group) name = base + ".tkl";
  return members;
}

std::string CStationDriver::MakeTempFileName(const char* prefix) {
  return platform::MakeTempFile(platform::TempFolder(), prefix ? prefix : "");
}

// Modes 0 and 2 need a name exactly as displayed, so a member hidden in a set is refused; mode 1
// judges the extension and leaves the rest to CheckWritable. 3 refuses the name, 2 an unknown mode
// or extension.
int CStationDriver::IsValidFilename(int mode, std::string name) {
  if (name.size() > 21) return 3;
  for (char c : name)
    if (static_cast<unsigned char>(c) < 32 || c == 127) return 3;  // would break the command line
  if (mode == 0 || mode == 2) {
    for (const std::string& entry : m_displayList)
      if (entry == name) return 0;
    return 3;
  }
  if (mode != 1) return 2;
  const std::string kind = platform::ToLowerAscii(name.size() >= 3 ? name.substr(name.size() - 3) : name);
  if (kind == "are" || kind == "job" || kind == "pco" || kind == "tkl" || kind == "aln") return CheckWritable(name);
  if (kind == "uds") {
    const long n = name.size() >= 4 ? std::atol(name.substr(0, name.size() - 4).c_str()) : 0;
    // The range is the one ReadDirectory lists: "19.uds" goes on, "20.uds" gives 3.
    if (n < 0 || n > 19) return 3;
    return CheckWritable(name);
  }
  return 2;
}

int CStationDriver::Download(std::string localPath, std::string name) {
  if (!EndsWithNoCase(name, ".tkl")) return CInstrDriver::Download(localPath, name);
  // The members of the set as listed; one that is no longer complete there is not read.
  std::string setName = name;
  const std::vector<std::string> members = SplitMembers(GroupTrackelSet(setName, false));
  if (members.empty()) {
    MaundyMessage(IDS_READ_FAILED);
    return 0;
  }
  platform::AtomicFile out;
  if (!out.Open(localPath) || !out.Append(".are\r\n")) return 0;
  for (const std::string& member : members) {
    TempFile temp{MakeTempFileName("VKR")};
    if (temp.path.empty()) return 0;
    // Esc stops the set, also when it came during the listing after a member.
    if (!CInstrDriver::Download(temp.path, member) || WasCancelled()) return 0;
    // The listing read again after the member must still show the set complete.
    std::string listedName = name;
    if (SplitMembers(GroupTrackelSet(listedName, false)).empty()) {
      MaundyMessage(IDS_READ_FAILED);
      return 0;
    }
    std::string data;
    if (platform::ReadWholeFile(temp.path, data) != platform::ReadResult::Ok) return 0;
    std::string section;
    // "ROAD#2.are" has "#" six places from its end, so its section starts with the line "#2.are";
    // "ROAD.are" gets no line here, the ".are" written first being its heading.
    if (member.size() >= 6 && member[member.size() - 6] == '#') section += member.substr(member.size() - 6) + "\r\n";
    for (const std::string& line : TextLines(data)) section += line + "\r\n";
    if (!out.Append(section)) return 0;
  }
  return out.Commit() ? 1 : 0;
}

// Takes apart what Download joined: for "ROAD.tkl" the lines ".are", "a", "#1.are", "b" send "a"
// as ROAD.are and "b" as ROAD#1.are.
int CStationDriver::Upload(std::string localPath, std::string name) {
  if (!EndsWithNoCase(name, ".tkl")) return CInstrDriver::Upload(localPath, name);
  const auto dot = name.rfind('.');
  const std::string base = name.substr(0, dot);
  std::string data;
  if (platform::ReadWholeFile(localPath, data) != platform::ReadResult::Ok) return CInstrDriver::Upload(localPath, name);
  const std::vector<std::string> lines = TextLines(data);
  std::string suffix = lines.empty() ? ".are" : lines[0];
  std::string member;
  auto send = [&]() {
    TempFile temp{MakeTempFileName("VKR")};
    if (temp.path.empty() || !platform::ReplaceFile(temp.path, member)) return 0;
    return CInstrDriver::Upload(temp.path, base + suffix);
  };
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (EndsWithNoCase(lines[i], ".are")) {
      // Sends the finished section before suffix and member change, since the lambda reads both by
      // reference.
      if (!send()) return 0;
      suffix = lines[i];
      member.clear();
      continue;
    }
    member += lines[i] + "\r\n";
  }
  // No heading follows the last section, so it goes out here.
  return send();
}

int CStationDriver::Delete(std::string name) {
  if (!EndsWithNoCase(name, ".tkl")) return CInstrDriver::Delete(name);
  std::string setName = name;
  // The members are copied out before the first delete, so a change to m_fileList meanwhile cannot
  // disturb the loop.
  for (const std::string& member : SplitMembers(GroupTrackelSet(setName, false)))
    if (!CInstrDriver::Delete(member)) return 0;
  return 1;
}
