// Test helpers for chunk codecs: hand-made chunk bodies, a file that holds them, and the write
// and read of a run of chunks through a body stream and an index stream.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/file/chunk_io.h"
#include "core/file/dn_db.h"
#include "core/file/mainblock.h"
#include "core/file/project_file.h"
#include "core/file/stream.h"
#include "testing/engine_fixture.h"

namespace corvex::testing {

// Little-endian bytes of a chunk body made by hand.
class Bytes {
public:
  template <class T> Bytes &put(T value) {
    unsigned char b[sizeof(T)];
    std::memcpy(b, &value, sizeof(T));
    data.insert(data.end(), b, b + sizeof(T));
    return *this;
  }
  Bytes &i16(int v) { return put<int16_t>(static_cast<int16_t>(v)); }
  Bytes &u16(unsigned v) { return put<uint16_t>(static_cast<uint16_t>(v)); }
  Bytes &i32(int32_t v) { return put<int32_t>(v); }
  Bytes &u32(uint32_t v) { return put<uint32_t>(v); }
  Bytes &f32(float v) { return put<float>(v); }
  Bytes &f64(double v) { return put<double>(v); }
  // text[n]: the text and zeros up to n bytes.
  Bytes &text(const char *t, std::size_t n) {
    std::size_t len = std::strlen(t);
    for (std::size_t i = 0; i < n; ++i)
      data.push_back(i < len ? static_cast<unsigned char>(t[i]) : 0);
    return *this;
  }
  Bytes &zeros(std::size_t n) {
    data.insert(data.end(), n, 0);
    return *this;
  }
  std::vector<unsigned char> data;
};

// One stream over a temporary file.
class StreamFile {
public:
  explicit StreamFile(const std::string &name = "chunk.bin") : path_(dir_ / name) {}
  ~StreamFile() { Close(); }

  // Writes the bytes (and `padding` zero bytes after them) and opens the file for reading.
  BinStream *ReadFrom(const std::vector<unsigned char> &bytes, std::size_t padding = 4096) {
    std::string text(bytes.begin(), bytes.end());
    text.append(padding, '\0');
    dir_.Write(std::filesystem::path(path_).filename().string(), text);
    return Open("rb");
  }
  BinStream *Open(const char *mode) {
    Close();
    s_ = stream_Open(path_.c_str(), mode);
    return s_;
  }
  void Close() {
    if (s_)
      stream_Close(s_);
    s_ = nullptr;
  }
  std::vector<unsigned char> Contents() {
    Close();
    std::string t = ReadFile(path_);
    return std::vector<unsigned char>(t.begin(), t.end());
  }
  BinStream *stream() const { return s_; }

private:
  TempDir dir_;
  std::string path_;
  BinStream *s_ = nullptr;
};

// A run of chunks: bodies in one file, index entries in another.
class ChunkRun {
public:
  struct Entry {
    int id;
    int count;
    int32_t offset;
  };

  // Writes through `write` (given a ChunkWriter); 0 or the writer's error.
  int Write(const std::function<int(ChunkWriter &)> &write) {
    BinStream *body = stream_Open((dir_ / "run.bin").c_str(), "wb");
    BinStream *index = stream_Open((dir_ / "run.idx").c_str(), "wb");
    int rc = 14;
    if (body && index) {
      ChunkWriter w(body, index);
      rc = write(w);
    }
    if (body)
      stream_Close(body);
    if (index)
      stream_Close(index);
    // Room for the closing blocks that a project file has after its chunks.
    std::string b = ReadFile(dir_ / "run.bin");
    b.append(256, '\0');
    dir_.Write("run.bin", b);
    entries.clear();
    std::string idx = ReadFile(dir_ / "run.idx");
    for (std::size_t at = 0; at + 8 <= idx.size(); at += 8) {
      uint16_t id, count;
      int32_t offset;
      std::memcpy(&id, idx.data() + at, 2);
      std::memcpy(&count, idx.data() + at + 2, 2);
      std::memcpy(&offset, idx.data() + at + 4, 4);
      entries.push_back({id, count, offset});
    }
    return rc;
  }

  // Reads every entry through `read` (positioned at its body); stops at the first nonzero
  // answer and returns it.
  int Read(const std::function<int(const Entry &, BinStream *)> &read) {
    BinStream *body = stream_Open((dir_ / "run.bin").c_str(), "rb");
    if (!body)
      return 10;
    int rc = 0;
    for (const Entry &e : entries) {
      stream_Seek(body, e.offset, SEEK_SET);
      rc = read(e, body);
      if (rc == 0 && stream_GetError(body, nullptr))
        rc = 12;
      if (rc != 0)
        break;
    }
    stream_Close(body);
    return rc;
  }

  std::string Body() { return ReadFile(dir_ / "run.bin"); }

  std::vector<Entry> entries;

private:
  TempDir dir_;
};

// The current project written as a whole file and compared byte for byte with `golden`.
// With CORVEX_WRITE_GOLDEN set in the environment the golden file is written instead.
inline void ExpectProjectBytes(const std::filesystem::path &golden) {
  TempDir dir;
  const std::string path = dir / "golden.pro";
  project_SetClock([]() -> int32_t { return 1700000000; });
  // The write keeps the stamp: the files hold no creation or save time.
  if (ProjectMainBlock *main = dn_db_Main())
    main->fileHeader.createdTime = main->fileHeader.savedTime = 0;
  int32_t error = -1;
  project_Write(0, path.c_str(), &error, true);
  project_SetClock(nullptr);
  ASSERT_EQ(error, 0);
  const std::string written = ReadFile(path);
  if (std::getenv("CORVEX_WRITE_GOLDEN")) {
    std::filesystem::create_directories(golden.parent_path());
    std::ofstream(golden, std::ios::binary) << written;
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(golden)) << golden;
  const std::string expected = ReadFile(golden.string());
  if (written == expected)
    return;
  // The bytes written are kept for a look at the difference.
  const auto kept = std::filesystem::temp_directory_path() / (golden.filename().string() + ".written");
  std::ofstream(kept, std::ios::binary) << written;
  const auto diff = std::mismatch(written.begin(), written.end(), expected.begin(), expected.end());
  ADD_FAILURE() << "the file differs from " << golden << " at byte "
                << (diff.first - written.begin()) << " (" << written.size() << " bytes written, "
                << expected.size() << " expected; kept as " << kept << ")";
}

} // namespace corvex::testing
