#pragma once
// A simulated instrument on a pseudo-terminal pair, run in a thread of the
// test. Map a port to it with MapPort, open the driver on that port and it
// answers as the chosen model (SetModel, the model table's index) does.
// Models 0 to 3 (the Velmora total stations) and 6 (Tessary B20):
//   CR (NUL)      "30" CR LF EOT                        (wake-up)
//   O*C CR        "15=NAME" / "50=NAME" CR LF per area / job file, then EOT
//   M CR          the memory answer ("M 123456"), then EOT
//   O<k>=NAME CR  the file's lines with CR LF (area and job files first
//                 send their name line 15=NAME / 50=NAME), then EOT
//   L<k>=NAME CR  "*", then takes everything up to the EOT byte as the file
//                 and answers EOT
//   K<k>=NAME CR  deletes the file and answers EOT
// Model 4 (Velmora A30(old)) wakes the same way but lists nothing, gives no
// memory answer and no "*". Model 5 (the card reader) answers the wake-up
// "30.5AB" EOT and otherwise as model 0. Models 7 and 8 (Tessary B25, B30)
// stay silent on the wake-up and answer "OF=0" CR with EOT (an "OF=0" that
// comes sooner than SetRequiredSilence after the wake-up is counted); they
// list nothing and give no memory answer; a read sends the file's bytes as
// stored, then EOT; a write takes the file up to the EOT without "*", and
// neither a write nor a delete is answered.
// k is I (.ARE), M (.JOB) or U (.UDS; "P" names P.PCO, so the point-code
// file is written with LU=P). A command line without the "=" gets no answer.
// Files are kept under upper-case names. Fault switches make it misbehave
// in the ways the drivers must survive.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace maundy_testing {

struct SimulatorFaults {
  bool noStar = false;      // a write command gets no "*"
  bool noEot = false;       // answers lack the end-of-transmission character
  bool silent = false;      // nothing is ever answered
  bool garbage = false;     // every answer is replaced by junk bytes
  bool longLines = false;   // the listing starts with a 40-character line ending in "15=TAIL"
  bool longReply = false;   // wake-up and write answers run past 32 characters
  bool noWriteAnswer = false;  // a written file is kept but never answered
  bool answerWake = false;  // models 7 and 8 answer the wake-up as model 0 does
  std::size_t quietAfter = 0;  // a file received stops being read after this many bytes (0: never)
};

class InstrumentSimulator {
 public:
  InstrumentSimulator();
  ~InstrumentSimulator();
  InstrumentSimulator(const InstrumentSimulator&) = delete;
  InstrumentSimulator& operator=(const InstrumentSimulator&) = delete;

  bool Ok() const { return master_ >= 0; }
  const std::string& DevicePath() const { return slavePath_; }
  // Points registry value Ports\COMn of the current store at this instrument.
  bool MapPort(int n) const;

  void SetModel(int index);
  // The wake-up answer in place of the model's own (raw bytes, EOT included).
  void SetWakeReply(std::optional<std::string> reply);
  // Models 7 and 8: the silence after the wake-up that must pass before "OF=0".
  void SetRequiredSilence(std::chrono::milliseconds silence);
  // How many "OF=0" came before the required silence had passed.
  int EarlyCollectorCalls() const;
  void SetEot(char eot);
  void SetMemoryAnswer(std::string answer);  // without the EOT
  void SetFreeMemory(long bytes);            // answer "M <bytes>"
  void SetFaults(const SimulatorFaults& faults);

  // Files in listing order; names are upper-cased ("ROAD.are" -> "ROAD.ARE").
  void PutFile(const std::string& name, std::string contents);
  std::optional<std::string> File(const std::string& name) const;
  std::vector<std::string> FileNames() const;
  void Clear();

  // Every command line received (without CR), in order.
  std::vector<std::string> Commands() const;
  // Every byte received.
  std::string Received() const;
  // When a file being received stopped being read (the quietAfter fault), if it has.
  std::optional<std::chrono::steady_clock::time_point> QuietSince() const;

 private:
  void Run();
  void Feed(char c);
  void Command(const std::string& line);
  void Reply(std::string bytes);
  std::string Junk() const;
  static std::string Upper(std::string text);
  std::string KeyOf(char kind, const std::string& name) const;
  bool Collector() const { return model_ == 7 || model_ == 8; }
  // The model lists, answers "M", sends "*" and answers written files.
  bool Full() const { return model_ != 4 && !Collector(); }

  int master_ = -1;
  int slaveHold_ = -1;  // keeps the slave side open between the driver's sessions
  int wake_[2] = {-1, -1};
  std::string slavePath_;
  std::thread thread_;
  std::atomic<bool> stop_{false};

  mutable std::mutex mutex_;
  char eot_ = '>';
  int model_ = 0;
  std::optional<std::string> wakeReply_;
  std::chrono::milliseconds requiredSilence_{0};
  std::chrono::steady_clock::time_point wokenAt_{};
  int earlyCalls_ = 0;
  std::string memoryAnswer_ = "M 123456";
  SimulatorFaults faults_;
  std::vector<std::pair<std::string, std::string>> files_;
  std::vector<std::string> commands_;
  std::string received_;
  std::string pending_;   // command line being collected
  std::string output_;    // bytes waiting to be sent
  bool receiving_ = false;
  std::string receiveKey_;
  std::string receiveData_;
  std::optional<std::chrono::steady_clock::time_point> quietSince_;
};

}  // namespace maundy_testing
