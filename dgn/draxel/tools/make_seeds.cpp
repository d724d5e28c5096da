// make_seeds <folder>...: writes the empty seed design files seed_2d.dgn and seed_3d.dgn
// into each folder. Both are in metres with millimetre sub-units (1000 UORs a metre) and
// the global origin at 0, so that the design plane reaches 2147483.648 m either way; every
// view shows all levels at the identity matrix. Each file is read back through Draxel and
// checked before the next is written; the exit status is 1 when any is not sound.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "draxel.h"
#include "encodings.h"
#include "slots.h"

namespace {

using namespace draxel;

constexpr int k3dFlag = 1214; // the 3D flag that GDAL's reader takes
constexpr int32_t kSubs = 1000;
constexpr int32_t kUorsPerSub = 1;

// The header element (768 words), the end-of-design word and zeros to the end of the block.
std::vector<uint8_t> SeedBytes(int dimension) {
  std::vector<uint8_t> bytes(4 * kBlockSize, 0);
  uint8_t *b = bytes.data();
  PutWord(b, static_cast<uint16_t>(9 << 8 | 8)); // type 9 on level 8
  if (dimension == 3) {
    b[0] = 0xC8;       // the 3D flag of the header's first byte, as Draxel reads it
    b[k3dFlag] = 0x40; // and the one GDAL's reader takes
  }
  PutWord(b + 2, static_cast<uint16_t>(kElementWords - 2));
  for (int view = 0; view < 8; ++view) {
    uint8_t *v = b + view * kViewStride;
    for (int i = 0; i < 4; ++i)
      PutWord(v + kViewLevels + 2 * i, 0xFFFF);
    // 3D: nine values of the matrix; 2D: four (a, b, c, d)
    const int side = dimension == 3 ? 3 : 2;
    for (int row = 0; row < side; ++row)
      for (int column = 0; column < side; ++column)
        PutVax(v + kViewMatrix + 8 * (row * side + column), row == column ? 1.0 : 0.0);
  }
  PutMixed32(b + kSubPerMaster, kSubs);
  PutMixed32(b + kUorPerSub, kUorsPerSub);
  std::memcpy(b + kMasterName, "m", 2); // "m" and a zero byte
  std::memcpy(b + kSubName, "mm", 2);
  for (int axis = 0; axis < 3; ++axis)
    PutVax(b + kGlobalOrigin + 8 * axis, 0.0);
  PutWord(b + kElementBytes, kEndOfDesign);
  return bytes;
}

bool WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::FILE *out = std::fopen(path.c_str(), "wb");
  if (!out)
    return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && written;
}

// The design plane centred on the origin is written through Draxel's header writer, and
// the file read back as a design file of its dimension, units and plane, with nothing in it.
bool Seed(const std::string &path, int dimension) {
  if (!WriteBytes(path, SeedBytes(dimension)))
    return false;
  dgnInit();
  const int16_t h = dgnOpen(path.c_str(), 0);
  if (h <= 0)
    return false;
  DgnFileHeader header{};
  bool sound = dgnGetFileHeader(h, &header) == 0;
  const double half = kTwoTo31 / (kSubs * kUorsPerSub);
  for (double &low : header.origin)
    low = -half;
  sound = sound && dgnWriteFileHeader(h, &header) == 0 && dgnGetFileHeader(h, &header) == 0 &&
          header.dimension == dimension && std::strcmp(header.units, "m") == 0 &&
          header.uorPerMaster == kSubs * kUorsPerSub;
  for (int axis = 0; axis < dimension; ++axis)
    sound = sound && header.origin[axis] == 0.0 && header.planeLow[axis] == -half &&
            header.planeHigh[axis] == half;
  auto element = std::make_unique<DgnEntity>();
  sound = sound && dgnStartEntityRead(h) == 0 && dgnEntRead(h, element.get()) == DGN_END_OF_DESIGN;
  sound = dgnClose(h) == 0 && sound;
  dgnTerm();
  return sound;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_seeds <folder>...\n");
    return 2;
  }
  for (int i = 1; i < argc; ++i)
    for (int dimension : {2, 3}) {
      const std::string path =
          std::string(argv[i]) + "/seed_" + std::to_string(dimension) + "d.dgn";
      if (!Seed(path, dimension)) {
        std::fprintf(stderr, "make_seeds: %s is not a sound seed file\n", path.c_str());
        std::remove(path.c_str());
        return 1;
      }
    }
  return 0;
}
