// Small design files built byte by byte for the tests, in a folder removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "draxel.h"
#include "encodings.h"

namespace dgntest {

using Bytes = std::vector<uint8_t>;

// Builds design-file elements in memory as byte vectors and gives tests a folder to store them in.
// Put16 writes a word low byte first whatever the host's byte order, and the wider writers are
// built on it. Element allocates a zeroed buffer, the element builders patch fields at byte
// offsets (twice the word number, counted from 0), and DgnTest::Make puts the bytes on disk. The
// writers never grow the buffer, so it must already cover the whole field.
inline void Put16(Bytes &b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// High word first, each word little-endian: 10 is stored as 00 00 0A 00.
inline void Put32Mixed(Bytes &b, size_t at, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  Put16(b, at, static_cast<uint16_t>(u >> 16));
  Put16(b, at + 2, static_cast<uint16_t>(u & 0xFFFF));
}

inline void PutVaxWords(Bytes &b, size_t at, uint16_t w0, uint16_t w1 = 0, uint16_t w2 = 0,
                        uint16_t w3 = 0) {
  Put16(b, at, w0);
  Put16(b, at + 2, w1);
  Put16(b, at + 4, w2);
  Put16(b, at + 6, w3);
}

// R8pdp yields the four words with sign and exponent first, so 1.0 is stored as 80 40 and six zero
// bytes.
inline void PutDouble(Bytes &b, size_t at, double v) {
  uint16_t w[4];
  draxel::R8pdp(v, w);
  PutVaxWords(b, at, w[0], w[1], w[2], w[3]);
}

// An element of the given type and level with `following` zero words after words 0 and 1.
inline Bytes Element(int type, int level, uint16_t following) {
  // The count leaves out words 0 and 1, hence the 4 extra bytes: 766 following words give 1536
  // bytes.
  Bytes b(4 + 2 * static_cast<size_t>(following), 0);
  Put16(b, 0, static_cast<uint16_t>(type << 8 | level));
  Put16(b, 2, following);
  return b;
}

struct Header {
  int dimension = 2;
  int32_t subPerMaster = 10;
  int32_t uorPerSub = 100;
  const char *master = "m ";
  const char *sub = "dm";
  double globalOrigin[3] = {0, 0, 0};
};

// The design-file header element (type 9, 768 words).
inline Bytes HeaderElement(const Header &h) {
  Bytes b = Element(9, 8, 766);
  // Replaces the low byte 0x08 that came from the level, setting its top two bits; the type in
  // byte 1 stays 9.
  if (h.dimension == 3)
    b[0] = 0xC8;
  Put32Mixed(b, 1112, h.subPerMaster);
  Put32Mixed(b, 1116, h.uorPerSub);
  b[1120] = static_cast<uint8_t>(h.master[0]);
  b[1121] = static_cast<uint8_t>(h.master[1]);
  b[1124] = static_cast<uint8_t>(h.sub[0]);
  b[1125] = static_cast<uint8_t>(h.sub[1]);
  for (int axis = 0; axis < 3; ++axis)
    PutDouble(b, 1240 + 8 * static_cast<size_t>(axis), h.globalOrigin[axis]);
  return b;
}

// Views count from 1: field 10 of view 2 is at 128.
inline size_t ViewOffset(int view, int field) { return static_cast<size_t>(field + 118 * (view - 1)); }

// Level-symbology element: switches in word 12, words 14 to 76 one per level.
inline Bytes LevelSymbology(uint16_t switches, const std::vector<uint16_t> &levels) {
  Bytes b = Element(10, 0, 76);
  Put16(b, 24, switches);
  // Entries past 63 are dropped; the last one kept goes to byte 152, the final word of the
  // element.
  for (size_t i = 0; i < levels.size() && i < 63; ++i)
    Put16(b, 28 + 2 * i, levels[i]);
  return b;
}

inline Bytes EndWord() { return Bytes{0xFF, 0xFF}; }

inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes &p : parts)
    all.insert(all.end(), p.begin(), p.end());
  return all;
}

inline Bytes PadToBlock(Bytes b) {
  // Rounds up to whole 512-byte blocks: 1538 bytes become 2048, while 1536 or 0 stay unchanged.
  b.resize((b.size() + 511) / 512 * 512, 0);
  return b;
}

inline Bytes ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string &path, const Bytes &b) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Every test starts with a fresh library and its own folder.
class DgnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "draxel-XXXXXX").string();
    // mkdtemp fills in the X characters in place, so dir_ can only be taken from pattern
    // afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    dgnInit();
  }
  void TearDown() override {
    // Tries every handle and ignores the results, so a test may leave files open before its folder
    // goes.
    for (int16_t h = 1; h <= DGN_MAX_FILES; ++h)
      dgnClose(h);
    std::filesystem::remove_all(dir_);
  }
  std::string Path(const std::string &name) const { return (dir_ / name).string(); }
  std::string Make(const std::string &name, const Bytes &b) const {
    const std::string p = Path(name);
    WriteFile(p, b);
    return p;
  }
  std::filesystem::path dir_;
};

}  // namespace dgntest
