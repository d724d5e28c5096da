// Shared element codecs: block entity bodies.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/file/chunk_elements.h"
#include "core/runtime/engine.h"
#include "core/tests/chunk_test_util.h"
#include "corvex.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using corvex::testing::Bytes;
using corvex::testing::CurrentProject;
using corvex::testing::FakeHost;
using corvex::testing::StreamFile;

namespace {

// These tests write block entity parts through the shared codecs, then check the sizes, the bytes
// and the values read back. The fixture installs and resets the fake host before and after each
// test, so no host state carries over. The project and the lock are members, so they are built
// before SetUp and outlive TearDown.
class ElementCodecs : public ::testing::Test {
protected:
  void SetUp() override {
    FakeHost::Get().Install();
    FakeHost::Get().Reset();
    ASSERT_GE(project_.slot(), 0);
  }
  void TearDown() override {
    FakeHost::Get().Install();
    FakeHost::Get().Reset();
  }

  // Declared before the lock, so the lock is taken after the project exists and released before it
  // goes.
  CurrentProject project_;
  corvex::EngineLock lock_;
};

TEST_F(ElementCodecs, BlockEntityBodies) {
  StreamFile f;
  BinStream *s = f.Open("wb");
  BlockEntityHeader h;
  std::strcpy(h.layer, "WALLS");
  std::strcpy(h.name2, "DASHED");
  h.value1 = 3;
  h.value2 = 12;
  blocks_WriteEntityHeader(h, s);
  // The height 1.0e8 does not come back as written: the reader gives -9.99e29 and returns 1,
  // whereas the plain height 5.0 returns 0.
  BlockVertex v{1, 2, 10.0, 20.0, 1.0e8};
  blocks_WriteVertex(v, s);
  v.z = 5.0;
  blocks_WriteVertex(v, s);
  BlockTextBody t;
  std::memset(t.lead, 0x5A, sizeof t.lead);
  for (int i = 0; i < 7; ++i)
    t.geometry[i] = i + 0.5;
  t.value = 4;
  t.hjust = 2;
  t.vjust = 1;
  blocks_WriteText(t, s);
  BlockInsertBody b;
  b.values[2] = 9;
  std::strcpy(b.name, "DOOR");
  // A byte behind the terminator shows that the whole 60-byte name field is stored, not just the
  // string.
  b.name[59] = 'z';
  b.geometry[8] = 45.0;
  blocks_WriteInsert(b, s);
  std::vector<unsigned char> bytes = f.Contents();
  // 42 + 64 + 72 + 144 = 322 bytes.
  ASSERT_EQ(bytes.size(), 42u + 2 * 32 + (10 + 56 + 4 + 2) + (12 + 60 + 72));
  // The letters are the last two of the text's 72 bytes: 2 across is 'R' and 1 upright is 'M'.
  EXPECT_EQ(bytes[42 + 64 + 70], 'R');
  EXPECT_EQ(bytes[42 + 64 + 71], 'M');

  BinStream *in = f.ReadFrom(bytes, 0);
  BlockEntityHeader h2;
  blocks_ReadEntityHeader(h2, in);
  EXPECT_STREQ(h2.name2, "DASHED");
  EXPECT_EQ(h2.value2, 12);
  BlockVertex v2;
  EXPECT_EQ(blocks_ReadVertex(v2, in), 1);
  EXPECT_EQ(v2.z, -9.99e29);
  EXPECT_EQ(blocks_ReadVertex(v2, in), 0);
  EXPECT_EQ(v2.z, 5.0);
  BlockTextBody t2;
  blocks_ReadText(t2, in);
  EXPECT_EQ(t2.lead[0], 0); // not read back
  EXPECT_EQ(t2.geometry[6], 6.5);
  EXPECT_EQ(t2.hjust, 2);
  EXPECT_EQ(t2.vjust, 1);
  BlockInsertBody b2;
  blocks_ReadInsert(b2, in);
  EXPECT_STREQ(b2.name, "DOOR");
  EXPECT_EQ(b2.name[59], 'z');
  EXPECT_EQ(b2.geometry[8], 45.0);
  EXPECT_EQ(stream_GetError(in, nullptr), 0);
}

TEST_F(ElementCodecs, JustificationLettersOtherThanKnownReadAsZero) {
  Bytes b;
  b.zeros(10);
  for (int i = 0; i < 7; ++i)
    b.f64(0);
  b.i32(0).put<char>('X').put<char>('B');
  StreamFile f;
  BlockTextBody t;
  // Both start at 2, so the zeros must come from the read.
  t.hjust = t.vjust = 2;
  blocks_ReadText(t, f.ReadFrom(b.data, 0));
  EXPECT_EQ(t.hjust, 0);
  EXPECT_EQ(t.vjust, 0);
}

} // namespace
