// Records to write and a look at the words of the file being written.
#pragma once

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "elements.h"
#include "slots.h"

namespace dgntest {

using Xyz = std::array<double, 3>;
using WordList = std::vector<uint16_t>;

inline DgnEntity Record(int type, int level = 1, int colour = 3, int weight = 2) {
  DgnEntity e;
  std::memset(&e, 0, sizeof e);
  e.type = static_cast<int16_t>(type);
  e.level = static_cast<int16_t>(level);
  e.colour = static_cast<int16_t>(colour);
  e.weight = static_cast<int16_t>(weight);
  return e;
}

inline DgnEntity LineRecord(const Xyz &a, const Xyz &b, int level = 1) {
  DgnEntity e = Record(3, level);
  for (int i = 0; i < 3; ++i) {
    e.body.line.start[i] = a[static_cast<size_t>(i)];
    e.body.line.end[i] = b[static_cast<size_t>(i)];
  }
  return e;
}

inline DgnEntity VertexRecord(int type, const std::vector<Xyz> &points, int level = 1) {
  DgnEntity e = Record(type, level);
  e.body.vertices.count = static_cast<int16_t>(points.size());
  for (size_t i = 0; i < points.size() && i < DGN_MAX_VERTICES; ++i)
    for (size_t k = 0; k < 3; ++k)
      e.body.vertices.points[i][k] = points[i][k];
  return e;
}

// Vertices (i, 2 i) for i from 0, in master units.
inline std::vector<Xyz> Diagonal(int n, double z = 0) {
  std::vector<Xyz> points;
  for (int i = 0; i < n; ++i)
    points.push_back({double(i), 2.0 * i, z});
  return points;
}

// 32-bit values as the file holds them: high half first; range words offset by 2^31.
inline int32_t Value(const WordList &w, size_t at) {
  return static_cast<int32_t>(static_cast<uint32_t>(w[at]) << 16 | w[at + 1]);
}
inline int64_t RangeAt(const WordList &w, size_t at) {
  return static_cast<int64_t>(static_cast<uint32_t>(Value(w, at))) - 2147483648LL;
}

// Writes a copy: the writers may store a computed matrix into the record.
inline int16_t Write(int16_t handle, const DgnEntity &e) {
  DgnEntity copy = e;
  return dgnEntWrite(handle, &copy);
}

class WriteTest : public DgnTest {
 protected:
  // A new file made from a seed with this header (1000 UORs per master unit by default).
  int16_t Create(const Header &h = Header{}, const std::string &name = "out.dgn") {
    const std::string seed = Make("seed-" + name, Design(h, {}));
    return dgnOpenCreate(Path(name).c_str(), seed.c_str());
  }
  static Header Dim3() {
    Header h;
    h.dimension = 3;
    return h;
  }
  // Every word of the file as it stands, with what the block buffer still holds.
  WordList FileWords(int16_t handle, const std::string &name = "out.dgn") {
    EXPECT_EQ(draxel::FlushBlock(draxel::g_slots[handle - 1]), 0);
    return AsWords(ReadFile(Path(name)));
  }
  static WordList AsWords(const Bytes &b) {
    WordList w(b.size() / 2);
    for (size_t i = 0; i < w.size(); ++i)
      w[i] = static_cast<uint16_t>(b[2 * i] | b[2 * i + 1] << 8);
    return w;
  }
  static WordList Slice(const WordList &w, size_t from, size_t n) {
    return WordList(w.begin() + static_cast<long>(from), w.begin() + static_cast<long>(from + n));
  }
  static int32_t EndWord(int16_t handle) { return draxel::g_slots[handle - 1].endOfDesign / 2; }
  // Reopens the closed file and walks it.
  Walk ReadBack(const std::string &name = "out.dgn") {
    const int16_t h = dgnOpenR(Path(name).c_str(), 0);
    EXPECT_GT(h, 0);
    Walk w = WalkAll(h);
    dgnClose(h);
    return w;
  }
};

// The header element takes words 0 to 767: the first element written starts here.
constexpr size_t kFirst = 768;

}  // namespace dgntest
