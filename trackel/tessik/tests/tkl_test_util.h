#pragma once
// Folders, files and small file sets for the Tessik tests.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "suite_testing/temp_dir.h"
#include "tessik.h"

namespace tessik_test {

using suite_testing::ReadText;
using suite_testing::TempDir;
using suite_testing::WriteText;

// A decimals record with every field set to `value`.
inline TklDecimals Decimals(int32_t value) {
  TklDecimals d;
  d.slopeDecimals = d.northingDecimals = d.eastingDecimals = d.elevationDecimals = d.radiusDecimals = value;
  d.stationDecimals = d.spiralDecimals = d.intervalDecimals = d.offsetDecimals = d.thicknessDecimals = value;
  return d;
}

inline bool SameDecimals(const TklDecimals& a, const TklDecimals& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// What one read of a file gave: the model, status, decimals and message boxes.
template <class ModelPtr>
struct ReadResult {
  ModelPtr model;
  int32_t status = -1;
  TklDecimals decimals = Decimals(-5);
  std::vector<platform::RecordingMessageSink::Box> boxes;
};

// Reads `path` with `read` (TklRead, AlnRead), recording the message boxes.
template <class ModelPtr, class Reader>
ReadResult<ModelPtr> ReadRecording(const std::string& path, Reader read) {
  platform::RecordingMessageSink sink;
  const platform::ScopedMessageSink installed(sink);
  ReadResult<ModelPtr> r;
  r.model.reset(read(path.c_str(), &r.decimals, &r.status));
  r.boxes = sink.Boxes();
  return r;
}

struct ModelDeleter {
  void operator()(TklModel* model) const { TklFree(model); }
};
using Model = std::unique_ptr<TklModel, ModelDeleter>;

inline Model NewModel() { return Model(TklAlloc(0)); }

// A single-file set with LF line ends from the texts of its eight sections
// (each text of whole lines).
inline std::string Set(const std::vector<std::string>& sections) {
  std::string out;
  for (std::size_t k = 0; k < 8; ++k) {
    out += k == 0 ? ".are\n" : "#" + std::to_string(k) + ".are\n";
    if (k < sections.size()) out += sections[k];
  }
  return out;
}

}  // namespace tessik_test
