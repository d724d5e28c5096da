#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dgn_fixture.h"
#include "slots.h"

using namespace dgntest;
using namespace draxel;

namespace {

// A header, then block 3 of 0x33 bytes and block 4 of 0x44 bytes, no end word.
Bytes Blocks() {
  Header h;
  Bytes b = HeaderElement(h);
  b.resize(2048, 0);
  Put16(b, 1536, 0x0300);                // a type-3 element filling the rest of block 3
  Put16(b, 1538, (512 - 4) / 2);
  for (size_t i = 1540; i < 2048; ++i)
    b[i] = 0x33;
  return b;
}

}  // namespace

class BlockTest : public DgnTest {};

TEST_F(BlockTest, AFilledBlockIsWrittenAtOnceADirtyOneBeforeTheNext) {
  const std::string path = Make("blocks.dgn", Blocks());
  ASSERT_EQ(dgnOpen(path.c_str(), 0), 1);
  Slot &slot = g_slots[0];
  EXPECT_EQ(slot.endOfDesign, 2048);
  g_current = 1;
  int16_t status = 1;
  const uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  PutBytes(10, 1532, ten, status);  // bytes 1532..1535 end block 2, 1536..1541 start block 3
  ASSERT_EQ(status, 0);
  EXPECT_EQ(slot.filePosition, 1542);
  Bytes disk = ReadFile(path);
  EXPECT_EQ(disk[1535], 4);       // block 2 was filled, so written
  EXPECT_EQ(disk[1536], 0x00);    // block 3 still only in the buffer
  EXPECT_TRUE(slot.buffer.dirty);
  EXPECT_EQ(slot.buffer.block, 3);

  uint8_t got[4];
  GetBytes(4, 0, got, status);  // another block: the dirty one goes first
  ASSERT_EQ(status, 0);
  EXPECT_EQ(Word(got), 0x0908);
  disk = ReadFile(path);
  EXPECT_EQ(disk[1536], 5);
  EXPECT_EQ(disk[1541], 10);
  EXPECT_EQ(disk[1542], 0x33);
  EXPECT_FALSE(slot.buffer.dirty);
  EXPECT_EQ(dgnClose(1), 0);
  EXPECT_EQ(ReadFile(path).size(), 2048u);
}

TEST_F(BlockTest, ReadsPastTheEndAreZeros) {
  const std::string path = Make("blocks.dgn", Blocks());
  ASSERT_EQ(dgnOpenR(path.c_str(), 0), 1);
  g_current = 1;
  uint8_t got[600];
  std::memset(got, 0x7F, sizeof got);
  int16_t status = 1;
  GetBytes(600, 2000, got, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(got[0], 0x33);
  EXPECT_EQ(got[47], 0x33);
  for (size_t i = 48; i < sizeof got; ++i)
    ASSERT_EQ(got[i], 0) << i;
  EXPECT_EQ(g_slots[0].filePosition, 2600);
}

TEST_F(BlockTest, FailuresKeepThePosition) {
  const std::string path = Make("blocks.dgn", Blocks());
  ASSERT_EQ(dgnOpenR(path.c_str(), 0), 1);
  Slot &slot = g_slots[0];
  g_current = 1;
  slot.filePosition = 100;
  int16_t status = 0;
  const uint8_t fill[600] = {};
  PutBytes(600, 0, fill, status);  // read only: the first full block cannot be written
  EXPECT_EQ(status, -1);
  EXPECT_EQ(slot.filePosition, 100);
  EXPECT_EQ(SetPosition(1, -4), -1);
  EXPECT_EQ(slot.filePosition, 100);
  EXPECT_EQ(SetPosition(1, 4000), 0);
  EXPECT_EQ(slot.filePosition, 4000);
  EXPECT_EQ(SetPosition(2, 0), -2);
  EXPECT_EQ(SetPosition(0, 0), -10);
  uint8_t got[2];
  g_current = 0;
  GetBytes(2, 0, got, status);
  EXPECT_EQ(status, -10);
  g_current = 4;
  GetBytes(2, 0, got, status);
  EXPECT_EQ(status, -2);
  GetWords(1, 0, got, status);
  EXPECT_EQ(status, -2);
}

TEST_F(BlockTest, ElementReadStopsAtEndsAndPassesWhatDoesNotFit) {
  Header h;
  const Bytes big = Element(37, 1, 800);  // 1604 bytes: more than the element buffer
  const std::string path =
      Make("elements.dgn", Join({HeaderElement(h), big, Element(3, 2, 6), EndWord()}));
  ASSERT_EQ(dgnOpenR(path.c_str(), 0), 1);
  Slot &slot = g_slots[0];
  slot.filePosition = 1536;
  EXPECT_EQ(Dgnread(1), -3);
  EXPECT_EQ(slot.filePosition, 1536 + 1604);
  ASSERT_EQ(Dgnread(1), 0);
  EXPECT_EQ(g_element.word(0), 0x0302);
  EXPECT_EQ(g_element.length, 16);
  EXPECT_EQ(g_element.bytes[16], 0);  // nothing of an earlier element stays behind it
  EXPECT_EQ(Dgnread(1), -99);
  EXPECT_EQ(slot.filePosition, 1536 + 1604 + 16);  // back on the end word
  EXPECT_EQ(Dgnread(1), -99);
}

TEST_F(BlockTest, WhatIsWrittenIsReadBackByThisHandleAndByAnotherOnTheSameFile) {
  const std::string path = Make("blocks.dgn", Blocks());
  ASSERT_EQ(dgnOpen(path.c_str(), 0), 1);
  ASSERT_EQ(dgnOpenR(path.c_str(), 0), 2);
  int16_t status = 1;
  uint8_t got[2];
  auto byteAt = [&](int16_t handle, int32_t position) {
    g_current = handle;
    GetBytes(1, position, got, status);
    EXPECT_EQ(status, 0);
    return got[0];
  };
  // Both handles have read the file from its first block on, block 3 among it.
  EXPECT_EQ(byteAt(1, 1600), 0x33);
  EXPECT_EQ(byteAt(2, 1600), 0x33);
  EXPECT_EQ(byteAt(1, 0), byteAt(2, 0));

  uint8_t fill[512];
  std::memset(fill, 0x55, sizeof fill);
  g_current = 1;
  PutBytes(512, 1536, fill, status);  // block 3 whole: written at once
  ASSERT_EQ(status, 0);
  EXPECT_EQ(ReadFile(path)[1600], 0x55);

  EXPECT_EQ(byteAt(1, 0), byteAt(2, 0));  // both buffers on another block
  EXPECT_EQ(byteAt(1, 1600), 0x55);
  EXPECT_EQ(byteAt(2, 1600), 0x55);
  EXPECT_EQ(byteAt(2, 2047), 0x55);
  EXPECT_EQ(dgnClose(2), 0);
  EXPECT_EQ(dgnClose(1), 0);
}
