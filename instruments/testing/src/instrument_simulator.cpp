/*
 * Plays the instrument on the master side of a pseudo-terminal, while the driver under test opens
 * the slave side. Run, in its own thread, reads bytes and passes each to Feed, which gathers
 * command lines or file contents; Command acts on a line, Reply queues the answer in output_, and
 * Run writes it out. mutex_ guards what the test and the thread share. Feed, Command and Reply run
 * with it already held by Run, so they must not call the public methods that lock it.
 */
#include "maundy_testing/instrument_simulator.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/registry.h"

namespace maundy_testing {

InstrumentSimulator::InstrumentSimulator() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master_ < 0) return;
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 || ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    ::close(master_);
    master_ = -1;
    return;
  }
  slavePath_ = ::ptsname(master_);
  slaveHold_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  termios t{};
  // Raw mode switches off echo and the mapping of CR to LF; Feed needs each CR as it was sent.
  if (slaveHold_ >= 0 && ::tcgetattr(slaveHold_, &t) == 0) {
    ::cfmakeraw(&t);
    ::tcsetattr(slaveHold_, TCSANOW, &t);
  }
  thread_ = std::thread([this] { Run(); });
}

InstrumentSimulator::~InstrumentSimulator() {
  stop_ = true;
  // A byte in the pipe ends the poll at once instead of after up to 200 ms.
  if (wake_[1] >= 0) {
    const char c = 'x';
    [[maybe_unused]] const ssize_t n = ::write(wake_[1], &c, 1);
  }
  // Joined before the descriptors are closed, because Run still uses them.
  if (thread_.joinable()) thread_.join();
  for (int fd : {master_, slaveHold_, wake_[0], wake_[1]})
    if (fd >= 0) ::close(fd);
}

bool InstrumentSimulator::MapPort(int n) const {
  return platform::RegistryStore::Current().SetString(platform::AppRegistryKey("Ports"), "COM" + std::to_string(n),
                                                      slavePath_);
}

void InstrumentSimulator::SetModel(int index) {
  const std::lock_guard lock(mutex_);
  model_ = index;
}

void InstrumentSimulator::SetWakeReply(std::optional<std::string> reply) {
  const std::lock_guard lock(mutex_);
  wakeReply_ = std::move(reply);
}

void InstrumentSimulator::SetRequiredSilence(std::chrono::milliseconds silence) {
  const std::lock_guard lock(mutex_);
  requiredSilence_ = silence;
}

int InstrumentSimulator::EarlyCollectorCalls() const {
  const std::lock_guard lock(mutex_);
  return earlyCalls_;
}

void InstrumentSimulator::SetEot(char eot) {
  const std::lock_guard lock(mutex_);
  eot_ = eot;
}

void InstrumentSimulator::SetMemoryAnswer(std::string answer) {
  const std::lock_guard lock(mutex_);
  memoryAnswer_ = std::move(answer);
}

void InstrumentSimulator::SetFreeMemory(long bytes) { SetMemoryAnswer("M " + std::to_string(bytes)); }

void InstrumentSimulator::SetFaults(const SimulatorFaults& faults) {
  const std::lock_guard lock(mutex_);
  faults_ = faults;
  quietSince_.reset();
}

std::string InstrumentSimulator::Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return text;
}

void InstrumentSimulator::PutFile(const std::string& name, std::string contents) {
  const std::lock_guard lock(mutex_);
  const std::string key = Upper(name);
  for (auto& [n, data] : files_)
    if (n == key) {
      // Replacing keeps the file's place in the listing; a new file goes to the end.
      data = std::move(contents);
      return;
    }
  files_.emplace_back(key, std::move(contents));
}

std::optional<std::string> InstrumentSimulator::File(const std::string& name) const {
  const std::lock_guard lock(mutex_);
  const std::string key = Upper(name);
  for (const auto& [n, data] : files_)
    if (n == key) return data;
  return std::nullopt;
}

std::vector<std::string> InstrumentSimulator::FileNames() const {
  const std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& entry : files_) out.push_back(entry.first);
  return out;
}

void InstrumentSimulator::Clear() {
  const std::lock_guard lock(mutex_);
  files_.clear();
}

// A wake-up is recorded as an empty string, since Feed drops its NUL and sees a bare CR.
std::vector<std::string> InstrumentSimulator::Commands() const {
  const std::lock_guard lock(mutex_);
  return commands_;
}

std::string InstrumentSimulator::Received() const {
  const std::lock_guard lock(mutex_);
  return received_;
}

std::optional<std::chrono::steady_clock::time_point> InstrumentSimulator::QuietSince() const {
  const std::lock_guard lock(mutex_);
  return quietSince_;
}

void InstrumentSimulator::Run() {
  while (!stop_) {
    pollfd p[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    {
      // Only the events are chosen under the lock; poll runs without it, so the test's calls need
      // not wait for it.
      const std::lock_guard lock(mutex_);
      // Asked for only with bytes to send: a writable line would otherwise end each poll at once
      // and keep the loop spinning.
      if (!output_.empty()) p[0].events |= POLLOUT;
      // A hung instrument: the line goes quiet in the middle of a file.
      if (faults_.quietAfter > 0 && receiving_ && receiveData_.size() >= faults_.quietAfter) p[0].events &= ~POLLIN;
    }
    // The time limit lets Run notice changed faults although no byte arrives.
    if (::poll(p, 2, 200) < 0 && errno != EINTR) break;
    if (p[1].revents & POLLIN) break;
    if (p[0].revents & POLLIN) {
      char buffer[512];
      std::size_t room = sizeof buffer;
      {
        const std::lock_guard lock(mutex_);
        // With quietAfter 100 and 60 bytes of the file received, at most 40 more are read, so it
        // stops at exactly 100.
        if (faults_.quietAfter > 0 && receiving_) room = std::min(room, faults_.quietAfter - receiveData_.size());
      }
      const ssize_t n = ::read(master_, buffer, room);
      if (n > 0) {
        const std::lock_guard lock(mutex_);
        for (ssize_t i = 0; i < n; ++i) Feed(buffer[i]);
        if (faults_.quietAfter > 0 && receiving_ && receiveData_.size() >= faults_.quietAfter && !quietSince_)
          quietSince_ = std::chrono::steady_clock::now();
      }
    }
    const std::lock_guard lock(mutex_);
    if (!output_.empty() && (p[0].revents & POLLOUT)) {
      const ssize_t n = ::write(master_, output_.data(), output_.size());
      // The write may take only a part; the rest waits for the next pass.
      if (n > 0) output_.erase(0, static_cast<std::size_t>(n));
    }
  }
}

std::string InstrumentSimulator::Junk() const {
  // Control bytes and letters, never "*", LF or the end mark.
  std::string junk = "\x01\x7f#%garbage\x02\x1b[0m~|";
  // SetEot may have chosen one of these characters, and junk must not end an answer.
  junk.erase(std::remove(junk.begin(), junk.end(), eot_), junk.end());
  return junk;
}

// The faults apply in this order: silent drops the answer, garbage replaces it, and noEot strips
// every end mark from what is left. Appending keeps answers in command order when an earlier one
// is still unsent.
void InstrumentSimulator::Reply(std::string bytes) {
  if (faults_.silent) return;
  if (faults_.garbage) bytes = Junk();
  if (faults_.noEot) bytes.erase(std::remove(bytes.begin(), bytes.end(), eot_), bytes.end());
  output_ += bytes;
}

std::string InstrumentSimulator::KeyOf(char kind, const std::string& name) const {
  const std::string base = Upper(name);
  switch (kind) {
    case 'I': return base + ".ARE";
    case 'M': return base + ".JOB";
    // Name "7" gives 7.UDS and "P" gives P.PCO.
    case 'U': return base == "P" ? "P.PCO" : base + ".UDS";
    default: return {};
  }
}

void InstrumentSimulator::Feed(char c) {
  received_ += c;
  // While a file comes in, every byte but the end mark is data, CR and NUL included. The file is
  // stored only when the mark arrives, so one broken off is not kept.
  if (receiving_) {
    if (c != eot_) {
      receiveData_ += c;
      return;
    }
    receiving_ = false;
    bool stored = false;
    for (auto& [n, data] : files_)
      if (n == receiveKey_) {
        data = receiveData_;
        stored = true;
      }
    if (!stored) files_.emplace_back(receiveKey_, receiveData_);
    receiveData_.clear();
    if (faults_.noWriteAnswer || Collector()) return;
    if (faults_.longReply) Reply(std::string(40, 'E') + eot_);
    else Reply(std::string(1, eot_));
    return;
  }
  if (c == '\0') return;
  if (c != '\r') {
    pending_ += c;
    // A command template sent unfinished is no command.
    if (pending_.size() >= 3) {
      const std::string tail = pending_.substr(pending_.size() - 3);
      if (tail == "K =" || tail == "L =" || tail == "O =") {
        // Recorded without waiting for a CR, then cut from the pending line so it does not run
        // into the next command.
        commands_.push_back(tail);
        pending_.resize(pending_.size() - 3);
      }
    }
    // Keeps a stream without CR from growing the line without limit.
    if (pending_.size() > 256) pending_.clear();
    return;
  }
  std::string line;
  line.swap(pending_);
  commands_.push_back(line);
  Command(line);
}

void InstrumentSimulator::Command(const std::string& line) {
  const std::string eot(1, eot_);
  if (line.empty()) {
    // Taken even when no answer follows, because OF=0 measures its silence from here.
    wokenAt_ = std::chrono::steady_clock::now();
    // The first match wins, so longReply overrides SetWakeReply, which overrides the model's own
    // behaviour.
    if (faults_.longReply) Reply("30" + std::string(40, ' ') + "\r\n" + eot);
    else if (wakeReply_) Reply(*wakeReply_);
    else if (Collector() && !faults_.answerWake) return;
    else if (model_ == 5) Reply("30.5AB" + eot);
    else Reply("30\r\n" + eot);
    return;
  }
  if (line == "OF=0") {
    if (!Collector()) return;
    if (std::chrono::steady_clock::now() - wokenAt_ < requiredSilence_) ++earlyCalls_;
    Reply(eot);
    return;
  }
  if (!Full() && (line == "O*C" || line == "M")) return;
  if (line == "O*C") {
    std::string listing;
    // 40 characters before the line end: the first 32 are dropped and the
    // rest, "15=TAIL", makes a line of its own.
    if (faults_.longLines) listing += "50=" + std::string(29, 'L') + "15=TAIL\r\n";
    for (const auto& [name, data] : files_) {
      const auto dot = name.rfind('.');
      // ROAD.ARE is listed as "15=ROAD" and ROAD.JOB as "50=ROAD"; .UDS and .PCO files are held
      // but not listed.
      const std::string ext = name.substr(dot + 1);
      if (ext == "ARE") listing += "15=" + name.substr(0, dot) + "\r\n";
      else if (ext == "JOB") listing += "50=" + name.substr(0, dot) + "\r\n";
    }
    Reply(listing + eot);
    return;
  }
  if (line == "M") {
    Reply(memoryAnswer_ + eot);
    return;
  }
  if (line.size() < 2) return;
  const char op = line[0];
  const char kind = line[1];
  // Every file command is the letter, the kind and "=" before the name;
  // anything else ("LUP" among them) is no command and gets no answer.
  if (line.size() < 3 || line[2] != '=') return;
  const std::string name = line.substr(3);
  const std::string key = KeyOf(kind, name);
  if (key.empty()) return;
  if (op == 'O' && Collector()) {
    std::string out;
    for (const auto& [n, data] : files_)
      if (n == key) out = data;
    Reply(out + eot);
  } else if (op == 'O') {
    std::string out;
    // The name line goes out even if no such file is held; the answer is then that line and the
    // end mark.
    if (kind == 'I') out += "15=" + Upper(name) + "\r\n";
    if (kind == 'M') out += "50=" + Upper(name) + "\r\n";
    for (const auto& [n, data] : files_) {
      if (n != key) continue;
      // Lines go out with CR LF whatever ends they came with.
      std::size_t pos = 0;
      while (pos < data.size()) {
        const auto end = data.find_first_of("\r\n", pos);
        out += data.substr(pos, end == std::string::npos ? std::string::npos : end - pos) + "\r\n";
        if (end == std::string::npos) break;
        pos = end + 1;
        // CR LF or LF CR counts as one line end, while two LF in a row give an empty line.
        if (pos < data.size() && data[end] == '\r' && data[pos] == '\n') ++pos;
        else if (pos < data.size() && data[end] == '\n' && data[pos] == '\r') ++pos;
      }
    }
    Reply(out + eot);
  } else if (op == 'L') {
    if (faults_.silent || model_ == 4) return;
    if (Collector()) {
      receiving_ = true;
      receiveKey_ = key;
      receiveData_.clear();
      return;
    }
    if (!faults_.noStar) Reply("*");
    // Without a "*" receiving_ stays false, and what the driver sends next is read as command
    // lines.
    if (faults_.noStar || faults_.garbage) return;
    receiving_ = true;
    receiveKey_ = key;
    receiveData_.clear();
  } else if (op == 'K') {
    files_.erase(std::remove_if(files_.begin(), files_.end(), [&](const auto& f) { return f.first == key; }),
                 files_.end());
    if (!Collector()) Reply(eot);
  }
}

}  // namespace maundy_testing
