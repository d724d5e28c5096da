// Binary streams: byte order, the table of 8, the byte counter, end of file and full disks.
#include <csignal>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "core/file/stream.h"
#include "suite_testing/write_failure.h"

namespace {

namespace fs = std::filesystem;
using corvex::io::Put;

// Each test works in its own temporary directory, named after the process and the test so that
// parallel runs do not collide. Streams opened through Open are recorded and closed at the end,
// since one left open would keep an entry of the table of 8 from later tests.
class Streams : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("corvex_stream_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // Closing comes before the directory is removed, and it also covers tests that stopped at a
    // failed ASSERT.
    for (BinStream *s : open_)
      stream_Close(s);
    fs::remove_all(dir_);
  }
  std::string Path(const char *name) const { return (dir_ / name).string(); }
  BinStream *Open(const std::string &path, const char *mode) {
    BinStream *s = stream_Open(path.c_str(), mode);
    if (s)
      open_.push_back(s);
    return s;
  }
  void Close(BinStream *s) {
    // The stream leaves the list first, or TearDown would close it a second time, when its entry
    // may already belong to another stream.
    std::erase(open_, s);
    stream_Close(s);
  }
  // The file is read with the standard library, so the bytes are checked independently of the
  // stream code. Call it after the stream is closed, because bytes still in the stream's buffer
  // are not in the file yet.
  static std::vector<unsigned char> Bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path dir_;
  std::vector<BinStream *> open_;
};

TEST_F(Streams, ValuesAreStoredLeastSignificantByteFirst) {
  BinStream *s = Open(Path("v.bin"), "wb");
  ASSERT_NE(s, nullptr);
  uint16_t w = 0x1234;
  double one = 1.0;
  int32_t minus2 = -2;
  float f = 1.5f;
  uint8_t b = 0xAB;
  stream_Write2(&w, s);
  stream_Write8(&one, s);
  stream_Write4(&minus2, s);
  stream_Write4(&f, s);
  stream_Write1(&b, s);
  // The widths add up to 2 + 8 + 4 + 4 + 1 = 19.
  EXPECT_EQ(stream_Tell(s), 19);
  int32_t code = 0;
  EXPECT_EQ(stream_GetError(s, &code), 0);
  Close(s);
  // The double 1.0 is 0x3FF0000000000000 and so ends in F0 3F, -2 is FE FF FF FF, and the float
  // 1.5 is 0x3FC00000, stored as 00 00 C0 3F.
  EXPECT_EQ(Bytes(Path("v.bin")),
            (std::vector<unsigned char>{0x34, 0x12, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0xFE, 0xFF, 0xFF,
                                        0xFF, 0x00, 0x00, 0xC0, 0x3F, 0xAB}));

  s = Open(Path("v.bin"), "rb");
  ASSERT_NE(s, nullptr);
  uint16_t w2 = 0;
  double d2 = 0;
  int32_t i2 = 0;
  float f2 = 0;
  uint8_t b2 = 0;
  // The file holds no type marks, so the reads must repeat the order and widths of the writes.
  stream_Read2(&w2, s);
  stream_Read8(&d2, s);
  stream_Read4(&i2, s);
  stream_Read4(&f2, s);
  stream_Read1(&b2, s);
  EXPECT_EQ(w2, 0x1234);
  EXPECT_EQ(d2, 1.0);
  EXPECT_EQ(i2, -2);
  EXPECT_EQ(f2, 1.5f);
  EXPECT_EQ(b2, 0xAB);
  EXPECT_EQ(stream_GetError(s, &code), 0);
}

TEST_F(Streams, OnlyEightStreamsExistAndAClosedEntryIsReused) {
  std::vector<BinStream *> streams;
  int before = stream_OpenCount();
  // Starting from the present count fills just the entries that are left.
  for (int i = before; i < corvex::kMaxStreams; ++i) {
    BinStream *s = Open(Path(("f" + std::to_string(i)).c_str()), "wb");
    ASSERT_NE(s, nullptr) << i;
    streams.push_back(s);
  }
  EXPECT_EQ(stream_OpenCount(), corvex::kMaxStreams);
  EXPECT_EQ(Open(Path("ninth"), "wb"), nullptr);
  EXPECT_FALSE(fs::exists(Path("ninth"))); // the file is not even created
  BinStream *third = streams[2];
  Close(third);
  BinStream *again = Open(Path("ninth"), "wb");
  // The same pointer comes back for the new file, so a pointer kept from before the close would
  // now reach the wrong stream. The counter must start again at 0.
  EXPECT_EQ(again, third);
  EXPECT_EQ(stream_Tell(again), 0);
}

TEST_F(Streams, AMissingFileGivesNoStream) {
  EXPECT_EQ(Open(Path("missing"), "rb"), nullptr);
  // A failed open must not use up an entry of the table.
  EXPECT_EQ(stream_OpenCount(), 0);
}

TEST_F(Streams, TheCounterFollowsSeeksRewindsAndWrites) {
  // The last argument of stream_Seek works as in fseek: 0 counts from the start, 1 from the
  // current position and 2 from the end.
  BinStream *s = Open(Path("c.bin"), "w+b");
  ASSERT_NE(s, nullptr);
  corvex::io::PutZeros(s, 600);
  EXPECT_EQ(stream_Seek(s, 512, 0), 0);
  EXPECT_EQ(stream_Tell(s), 512);
  corvex::io::PutBytes(s, "abcde", 5);
  EXPECT_EQ(stream_Tell(s), 517);
  // The five bytes overwrote 512 to 516 inside the file, so its length is still 600.
  stream_Seek(s, 0, 2);
  EXPECT_EQ(stream_Tell(s), 600);
  stream_Seek(s, -10, 1);
  EXPECT_EQ(stream_Tell(s), 590);
  stream_Rewind(s);
  EXPECT_EQ(stream_Tell(s), 0);
  stream_Seek(s, 512, 0);
  char back[5];
  corvex::io::GetBytes(s, back, 5);
  // The array has no terminator, so the length is passed along.
  EXPECT_EQ(std::string(back, 5), "abcde");
}

TEST_F(Streams, ReadsPastTheEndGiveZeroOrAllOnesAndCode12) {
  {
    std::ofstream out(Path("short.bin"), std::ios::binary);
    out.put('\x01');
  }
  BinStream *s = Open(Path("short.bin"), "rb");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(stream_Remaining(s), 1);
  uint32_t v = 0;
  stream_Read4(&v, s); // one byte there, three past the end
  // The byte 01 from the file is the lowest one, and the three missing bytes are filled with FF.
  EXPECT_EQ(v, 0xFFFFFF01u);
  EXPECT_EQ(stream_Tell(s), 4); // counted whether or not the bytes were there
  // A one-byte read past the end gives 0 instead of FF, so a caller cannot recognize the end by
  // the value and has to ask for the error.
  uint8_t b = 7;
  stream_Read1(&b, s);
  EXPECT_EQ(b, 0);
  int32_t code = 0;
  EXPECT_EQ(stream_GetError(s, &code), 1);
  EXPECT_EQ(code, 12);
  EXPECT_EQ(stream_Remaining(s), 0);
  stream_ClearError(s);
  code = 0;
  EXPECT_EQ(stream_GetError(s, &code), 0);
  EXPECT_EQ(code, 0);
}

TEST_F(Streams, AOneByteReadAtTheEndYieldsZero) {
  { std::ofstream out(Path("empty.bin"), std::ios::binary); }
  BinStream *s = Open(Path("empty.bin"), "rb");
  ASSERT_NE(s, nullptr);
  // The start value 9 shows that the failed read does write to its target.
  uint8_t b = 9;
  stream_Read1(&b, s);
  EXPECT_EQ(b, 0);
  int32_t code = 0;
  EXPECT_EQ(stream_GetError(s, &code), 1);
  EXPECT_EQ(code, 12);
}

TEST_F(Streams, AFullDiskGivesCode19) {
  // This device opens normally but refuses written bytes as if the disk were full. The error
  // therefore appears when the buffer is written out, not at the open.
  BinStream *s = Open("/dev/full", "wb");
  if (!s)
    GTEST_SKIP() << "no /dev/full";
  corvex::io::PutZeros(s, corvex::kStreamBufferSize + 10); // the buffer is flushed once
  int32_t code = 0;
  EXPECT_EQ(stream_GetError(s, &code), 1);
  EXPECT_EQ(code, 19);
}

TEST_F(Streams, AFullDiskAtTheLastFlushIsSeenBySync) {
  BinStream *s = Open("/dev/full", "wb");
  if (!s)
    GTEST_SKIP() << "no /dev/full";
  corvex::io::PutZeros(s, 10); // still in the buffer
  int32_t code = 0;
  EXPECT_EQ(stream_GetError(s, &code), 0);
  // Ten bytes fit in the buffer, so the earlier error check finds nothing. A caller that checks
  // before the sync would miss the full disk.
  EXPECT_NE(stream_Sync(s), 0);
  EXPECT_EQ(stream_GetError(s, &code), 1);
  EXPECT_EQ(code, 19);
}

// Bytes packed into reserved room land between the fields written around them, count like
// written fields and write out what the buffer held first; a reading, failed or too small
// stream offers no room.
TEST_F(Streams, ReservedRoomTakesAWholeItemBetweenFields) {
  std::string path = Path("reserve.bin");
  BinStream *s = Open(path, "wb");
  ASSERT_NE(s, nullptr);
  corvex::io::PutZeros(s, corvex::kStreamBufferSize - 3);
  Put<uint8_t>(s, 0xAA);
  // More room than the whole buffer can never be offered. The refusal leaves the stream usable, as
  // the writes below show.
  EXPECT_EQ(stream_Reserve(s, corvex::kStreamBufferSize + 1), nullptr);
  unsigned char *at = stream_Reserve(s, 8); // 2 bytes left: the buffer goes out first
  ASSERT_NE(at, nullptr);
  std::memcpy(at, "\x01\x02\x03", 3);
  // The 8 bytes reserved are an upper limit; just the 3 committed ones count and reach the file.
  stream_Commit(s, 3);
  Put<uint8_t>(s, 0xBB);
  // The sum is (size - 3) + 1 + 3 + 1 = size + 2.
  EXPECT_EQ(stream_Tell(s), corvex::kStreamBufferSize + 2);
  Close(s);
  std::vector<unsigned char> bytes = Bytes(path);
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(corvex::kStreamBufferSize + 2));
  const std::vector<unsigned char> tail(bytes.end() - 5, bytes.end());
  EXPECT_EQ(tail, (std::vector<unsigned char>{0xAA, 1, 2, 3, 0xBB}));

  BinStream *r = Open(path, "rb");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(stream_Reserve(r, 4), nullptr);
  BinStream *full = Open("/dev/full", "wb");
  if (!full)
    GTEST_SKIP() << "no /dev/full";
  // Two free bytes are too few for 8, so the reservation has to write out the buffer, which this
  // device refuses.
  corvex::io::PutZeros(full, corvex::kStreamBufferSize - 2);
  EXPECT_EQ(stream_Reserve(full, 8), nullptr); // the write-out failed
  int32_t code = 0;
  EXPECT_EQ(stream_GetError(full, &code), 1);
  EXPECT_EQ(code, 19);
}

TEST_F(Streams, AFileSizeLimitGivesCode19) {
  // In a child process: the limit and the ignored signal stay out of the test program.
  std::string path = Path("limited.bin");
  EXPECT_EQ(suite_testing::RunWithFileSizeLimit(2000,
                                                [&] {
                                                  // The stream is opened directly because this code
                                                  // runs in the child process, where an entry in the
                                                  // fixture's list would not reach the parent's
                                                  // TearDown. The result is 0 for the expected error,
                                                  // 1 for a different outcome and 2 when the file
                                                  // could not be opened.
                                                  BinStream *s = stream_Open(path.c_str(), "wb");
                                                  if (!s)
                                                    return 2;
                                                  corvex::io::PutZeros(
                                                      s, 3 * corvex::kStreamBufferSize);
                                                  int32_t code = 0;
                                                  int failed = stream_GetError(s, &code);
                                                  return failed == 1 && code == 19 ? 0 : 1;
                                                }),
            0);
}

TEST_F(Streams, AnOtherFileErrorGivesCode9) {
  { std::ofstream out(Path("ro.bin"), std::ios::binary); }
  BinStream *s = Open(Path("ro.bin"), "rb");
  ASSERT_NE(s, nullptr);
  uint8_t b = 1;
  // The error is expected right after this write, with no sync or close in between.
  stream_Write1(&b, s); // writing a read-only stream fails with EBADF
  int32_t code = 0;
  EXPECT_EQ(stream_GetError(s, &code), 1);
  EXPECT_EQ(code, 9);
}

TEST_F(Streams, AFailedFsyncSetsTheErrorState) {
  BinStream *s = Open("/dev/null", "wb"); // takes the bytes but cannot be synced
  if (!s)
    GTEST_SKIP() << "no /dev/null";
  corvex::io::PutZeros(s, 10);
  EXPECT_NE(stream_Sync(s), 0);
  int32_t code = 0;
  EXPECT_EQ(stream_GetError(s, &code), 1);
  // Syncing this device fails with a different system error than the write to a read-only stream
  // above, yet the code is again 9. It stands for file errors in general and is not the system's
  // number.
  EXPECT_EQ(code, 9);
}

// Reads and writes on one stream: each lands at the stream's position whatever the buffer
// held, and seeks inside the bytes read need no new transfer but still move the position.
TEST_F(Streams, ReadsWritesAndSeeksMixOnOneStream) {
  std::string path = Path("mix.bin");
  // This array mirrors the file: each write to the stream is repeated in it, so the comparison at
  // the end covers the whole content. With steps of 7 the byte pattern repeats only after 256
  // bytes, so a small shift in position shows up.
  std::vector<unsigned char> expect(3 * corvex::kStreamBufferSize + 100);
  for (std::size_t i = 0; i < expect.size(); ++i)
    expect[i] = static_cast<unsigned char>(i * 7);
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(expect.data()), static_cast<std::streamsize>(expect.size()));
  }
  BinStream *s = Open(path, "r+b");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(stream_Seek(s, 100, 0), 0);
  unsigned char got[10];
  corvex::io::GetBytes(s, got, sizeof got);
  EXPECT_EQ(got[0], expect[100]);
  EXPECT_EQ(got[9], expect[109]);
  corvex::io::PutBytes(s, "WXYZ!", 5); // at 110, not at the end of what was read
  std::memcpy(&expect[110], "WXYZ!", 5);
  EXPECT_EQ(stream_Tell(s), 115);
  EXPECT_EQ(corvex::io::Get<uint8_t>(s), expect[115]); // after the bytes just written
  // The position is 116: 115 after the write, plus the one byte just read.
  EXPECT_EQ(stream_Remaining(s), static_cast<int64_t>(expect.size()) - 116);
  EXPECT_EQ(stream_Seek(s, -16, 1), 0); // back inside the buffer
  EXPECT_EQ(stream_Tell(s), 100);
  corvex::io::GetBytes(s, got, sizeof got);
  EXPECT_EQ(got[0], expect[100]);
  // A write running over a buffer boundary, then a read of the next block.
  EXPECT_EQ(stream_Seek(s, corvex::kStreamBufferSize - 3, 0), 0);
  Put<uint64_t>(s, 0x0102030405060708ull);
  const unsigned char le[8] = {8, 7, 6, 5, 4, 3, 2, 1};
  std::memcpy(&expect[corvex::kStreamBufferSize - 3], le, 8);
  EXPECT_EQ(corvex::io::Get<uint16_t>(s),
            expect[corvex::kStreamBufferSize + 5] | expect[corvex::kStreamBufferSize + 6] << 8);
  // Past the end of the file, then positioned again: the end-of-file state is cleared.
  stream_Seek(s, -2, 2);
  // The last two bytes of the file form the low half, and the two missing ones read as FF.
  EXPECT_EQ(corvex::io::Get<uint32_t>(s), 0xFFFF0000u | expect[expect.size() - 2] |
                                               expect[expect.size() - 1] << 8);
  EXPECT_EQ(stream_Eof(s), 1);
  stream_Seek(s, 0, 0);
  EXPECT_EQ(stream_Eof(s), 0);
  // The stream is closed directly because the result matters here, so it must also be taken off
  // the list by hand.
  EXPECT_EQ(stream_Close(s), 0);
  std::erase(open_, s);
  EXPECT_EQ(Bytes(path), expect);
}

// The same values go out through the write table and come back through the read table. Both op4
// and op4b move 4 bytes, here once for an integer and once for a float, so the position ends at 8
// + 4 + 4 + 2 + 1 = 19.
TEST_F(Streams, ModuleOperationsComeInTheOrder8442And1) {
  BinStream *s = Open(Path("m.bin"), "wb");
  ASSERT_NE(s, nullptr);
  const DN_StreamOps *w = stream_WriteOps();
  double d = 2.0;
  int32_t i = 7;
  float f = 0.5f;
  int16_t h = -1;
  char c = 'x';
  w->op8(&d, s);
  w->op4(&i, s);
  w->op4b(&f, s);
  w->op2(&h, s);
  w->op1(&c, s);
  Close(s);
  s = Open(Path("m.bin"), "rb");
  const DN_StreamOps *r = stream_ReadOps();
  double d2 = 0;
  int32_t i2 = 0;
  float f2 = 0;
  int16_t h2 = 0;
  char c2 = 0;
  r->op8(&d2, s);
  r->op4(&i2, s);
  r->op4b(&f2, s);
  r->op2(&h2, s);
  r->op1(&c2, s);
  EXPECT_EQ(d2, 2.0);
  EXPECT_EQ(i2, 7);
  EXPECT_EQ(f2, 0.5f);
  EXPECT_EQ(h2, -1);
  EXPECT_EQ(c2, 'x');
  EXPECT_EQ(stream_Tell(s), 19);
}

} // namespace
