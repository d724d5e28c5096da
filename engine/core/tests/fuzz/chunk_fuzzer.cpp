// Fuzzes the settings and road-design chunk readers. Input: u16 file version, then records
// of u16 chunk id, u16 body length and the body. The bodies are laid out one after the other
// in a file (as a project file holds them) and read in order into one project, so parent
// chunks size the tables that later element chunks fill. Each input is read into a new
// project (its settings and road design as a new slot holds them).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/file/chunk_io.h"
#include "core/file/stream.h"
#include "roads/chunk_roads.h"
#include "testing/fuzz_project.h"

namespace {

uint16_t U16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2)
    return 0;
  corvex::testing::FuzzProject project;
  int32_t version = 800 + U16(data) % 100;
  struct Chunk {
    int id;
    long offset;
  };
  std::vector<Chunk> chunks;
  std::string file;
  for (size_t at = 2; at + 4 <= size;) {
    int id = U16(data + at);
    size_t length = U16(data + at + 2);
    at += 4;
    if (length > size - at)
      length = size - at;
    chunks.push_back({id, static_cast<long>(file.size())});
    file.append(reinterpret_cast<const char *>(data + at), length);
    at += length;
  }
  const std::string name = suite_testing::FuzzFolder::Get().Path() + "/fuzz.bin";
  const char *path = name.c_str();
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0)
    return 0;
  bool written = write(fd, file.data(), file.size()) == static_cast<ssize_t>(file.size());
  close(fd);
  BinStream *s = written ? stream_Open(path, "rb") : nullptr;
  if (s) {
    for (const Chunk &c : chunks) {
      stream_ClearError(s);
      stream_Seek(s, c.offset, SEEK_SET);
      if (settingschunk_Known(c.id))
        settingschunk_Read(c.id, s, version);
      else if (roadchunk_Known(c.id) && roadchunk_Read(c.id, 1, s, version) > 1)
        break;
    }
    stream_Close(s);
  }
  unlink(path);
  return 0;
}
