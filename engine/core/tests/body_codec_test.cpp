// Record bodies in the project file: every type written, read back and written again, and
// the places where the file form differs from memory.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "core/file/body_codec.h"
#include "core/records/nka.h"
#include "core/records/rec.h"
#include "core/file/stream.h"

namespace {

namespace fs = std::filesystem;
using namespace corvex;
namespace fld = corvex::field;
using Bytes = std::vector<unsigned char>;

// Each test builds a record body in memory, writes it through the stream to a temporary file, and
// reads it back either as written or after the bytes were changed by hand. Write returns the raw
// file bytes so that layout can be checked by offset, Put replaces the file's contents, and Read
// decodes them as a chosen file version. RoundTrip chains these and demands that a second write
// give identical bytes. The tests share one path per fixture, so each Write or Put replaces what
// the previous one left. The last test compares decoding from a memory buffer with the stream
// read.
class BodyCodec : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id and the test name keep test processes that run side by side from sharing a
    // file.
    path_ = (fs::temp_directory_path() /
             ("corvex_body_" + std::to_string(getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                .string();
  }
  void TearDown() override { fs::remove(path_); }

  Bytes Write(const RecordBody *body) {
    BinStream *s = stream_Open(path_.c_str(), "wb");
    EXPECT_NE(s, nullptr);
    recio_WriteRecord(body, s);
    // The stream must be closed before the file is opened again below, or buffered bytes might not
    // be in it yet.
    stream_Close(s);
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void Put(const Bytes &bytes) {
    std::ofstream out(path_, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  RecordBodyPtr Read(int type, int32_t version = 881, int32_t *error = nullptr, int32_t *left = nullptr) {
    BinStream *s = stream_Open(path_.c_str(), "rb");
    EXPECT_NE(s, nullptr);
    RecordBodyPtr body = recio_ReadRecord(type, s, version, error);
    // The count of unread bytes has to be taken while the stream is still open. It shows whether
    // the reader consumed exactly what the writer produced.
    if (left)
      *left = static_cast<int32_t>(stream_Remaining(s));
    stream_Close(s);
    return body;
  }
  // Written, read back and written again: the same bytes, all of them consumed.
  RecordBodyPtr RoundTrip(const RecordBody *body, Bytes *first = nullptr) {
    Bytes a = Write(body);
    // Starts at -1 so that the 0 expected below can only come from the read.
    int32_t left = -1;
    RecordBodyPtr back = Read(body->Type(), 881, nullptr, &left);
    EXPECT_NE(back, nullptr);
    EXPECT_EQ(left, 0);
    if (!back)
      return nullptr;
    // Comparing bytes also covers fields the calling test does not check by name, provided they
    // reach the file.
    Bytes b = Write(back.get());
    EXPECT_EQ(a, b);
    if (first)
      *first = a;
    return back;
  }
  // Copies four bytes in the machine's own byte order, and memcpy makes an unaligned offset
  // harmless. The caller must keep at + 4 within the vector, as nothing here checks it.
  static uint32_t U32(const Bytes &b, std::size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, &b[at], 4);
    return v;
  }
  // Gives the common header fields distinct non-zero values, so that two fields exchanged in the
  // file would show. The presence word is left alone because the create call has already set it.
  static void Header(RecordBody &b) {
    b.h.group = 7;
    b.h.layer = 3;
    b.h.linetype = 4;
    b.h.colour = 5;
    b.h.link = 0x40000012;
  }

  std::string path_;
};

// In the file the slot number of the links sits in bits 11 to 13 and that of the alphanumeric name
// in bits 14 to 16, wherever the memory form keeps them. The reader has to undo the exchange, so
// the presence word must come back equal to the one in memory.
TEST_F(BodyCodec, PointSwapsItsSlotFieldsInTheFileAndRoundTrips) {
  RecordBodyPtr body = dntype_CreatePoint(2 | 4 | 8 | 16 | 32 | 64, 2);
  ASSERT_NE(body, nullptr);
  auto &p = static_cast<PointBody &>(*body);
  Header(p);
  p.x = 1000.5;
  p.y = 2000.25;
  p.z = 12.0;
  // The alpha bit has to be set here, since a point with a plain number loses its alphanumeric
  // name on the way through the file.
  p.number = static_cast<uint32_t>(kAlphaBit) | 3;
  p.Links()[0] = 0x40000005;
  p.Links()[1] = 9;
  dntype_SetAttrLink(&p, 77);
  p.name = "CORNER";
  p.LabelPair()[0] = 0x123;
  p.LabelPair()[1] = 0x3F800000;
  // Five bytes, so the terminator is copied along with the four characters.
  std::memcpy(p.alphaName.data(), "A-17", 5);
  *p.RawWord() = 0x01020304;
  uint32_t mem = p.h.presence;

  Bytes bytes;
  RecordBodyPtr back = RoundTrip(&p, &bytes);
  ASSERT_NE(back, nullptr);
  // The presence word is the last four bytes of the 16-byte record start, hence offset 12.
  uint32_t file = U32(bytes, 12);
  EXPECT_EQ((file >> 11) & 7u, fld::kPtLinks.Get(mem));
  EXPECT_EQ((file >> 14) & 7u, fld::kPtAlpha.Get(mem));
  // The low 11 bits are the same in both forms; only the slot fields above them move.
  EXPECT_EQ(file & 0x7FFu, mem & 0x7FFu);
  EXPECT_EQ(file & fld::kPtRawBit, fld::kPtRawBit);
  auto &q = static_cast<PointBody &>(*back);
  EXPECT_EQ(q.h.presence, mem);
  EXPECT_EQ(q.x, 1000.5);
  EXPECT_EQ(q.number, p.number);
  EXPECT_EQ(q.Links()[0], 0x40000005u);
  EXPECT_EQ(dntype_GetAttrLink(&q), 77);
  EXPECT_EQ(q.name, "CORNER");
  EXPECT_STREQ(q.alphaName.data(), "A-17");
  EXPECT_EQ(*q.RawWord(), 0x01020304u);
  EXPECT_EQ(q.h.group, 7);
  EXPECT_EQ(q.h.layer, 3);
  EXPECT_EQ(q.h.link, 0x40000012u);
}

// RoundTrip is not used because the body that comes back is meant to differ: both the slot field
// in the presence word and the name itself must be gone.
TEST_F(BodyCodec, AnAlphaNameWithoutTheAlphaNumberIsDropped) {
  RecordBodyPtr body = dntype_CreatePoint(32, 0);
  auto &p = static_cast<PointBody &>(*body);
  p.number = 12; // numeric
  std::memcpy(p.alphaName.data(), "X", 2);
  Write(&p);
  RecordBodyPtr back = Read(POINT);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(fld::kPtAlpha.Get(back->h.presence), 0u);
  EXPECT_TRUE(static_cast<PointBody &>(*back).alphaName.empty());
}

TEST_F(BodyCodec, OlderPointsLoseTheBitsTheirVersionDidNotHave) {
  RecordBodyPtr body = dntype_CreatePoint(8 | 16 | 64, 1);
  auto &p = static_cast<PointBody &>(*body);
  // Bit 26 in the number and in the link, and bit 20 in the label word, are the ones a reader of
  // version 839 must clear. So (1 << 26) | 5 has to come back as 5.
  p.number = (1u << 26) | 5;
  p.Links()[0] = (1u << 26) | 6;
  p.LabelPair()[0] = (1u << 20) | 1;
  *p.RawWord() = 0xAABBCCDD;
  Bytes full = Write(&p);
  // A file of version 839 holds no raw word: drop its 4 bytes at the end.
  full.resize(full.size() - 4);
  Put(full);
  // Here the version alone tells the reader that the raw word is absent. RawWord() must then give
  // null, so callers have to test it before using it.
  RecordBodyPtr back = Read(POINT, 839);
  ASSERT_NE(back, nullptr);
  auto &q = static_cast<PointBody &>(*back);
  EXPECT_EQ(q.number, 5u);
  EXPECT_EQ(q.Links()[0], 6u);
  EXPECT_EQ(q.LabelPair()[0], 1u);
  EXPECT_EQ(q.RawWord(), nullptr);
}

// Three points are asked for at creation and the last one is checked, which would catch a list
// that came back one short.
TEST_F(BodyCodec, BlStoresItsPointNumbers) {
  RecordBodyPtr body = dntype_CreateBl(2 | 4 | 8, 3);
  auto &b = static_cast<BlBody &>(*body);
  b.Points()[0] = 10;
  b.Points()[1] = 11;
  b.Points()[2] = 12;
  b.name = "EDGE";
  RecordBodyPtr back = RoundTrip(&b);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(static_cast<BlBody &>(*back).Points()[2], 12u);
  EXPECT_EQ(back->name, "EDGE");
}

// The stored form is smaller than the one in memory: a spiral keeps three parameter pairs and
// drops its vertices, and other elements keep no pairs. The counts in codes are reduced to match,
// so this test compares fields instead of calling RoundTrip.
TEST_F(BodyCodec, PlineStoresSpiralParametersButNoVertices) {
  RecordBodyPtr body = dntype_CreatePline(2 | 4 | 8, 3);
  auto &pl = static_cast<PlineBody &>(*body);
  // The line kind lives in the presence word from bit 28 up, so setting it must not disturb the
  // part bits below.
  pl.h.presence |= 2u << 28; // line kind
  pl.name = "CL";
  pl.begStation = 100.0;
  pl.elevation = 5.0;
  for (int i = 0; i < 3; ++i) {
    pl.cps[static_cast<std::size_t>(i)].x = i * 10.0;
    pl.cps[static_cast<std::size_t>(i)].y = i * 5.0;
  }
  // Codes come in twos for each point: codes[2 * i] is the kind and codes[2 * i + 1] the number of
  // pairs. Point 1 therefore uses entries 2 and 3.
  pl.codes[2] = 12; // a spiral at the middle point
  pl.codes[3] = 7;  // with 4 vertices after its 3 parameter pairs
  pl.cps[1].param = 2.5f;
  // Seven pairs, matching the count of 7 above. The first six floats are the parameters to keep,
  // and the nines are vertices that must not come back.
  pl.cps[1].pairs = {1, 2, 3, 4, 5, 6, 9, 9, 9, 9, 9, 9, 9, 9};
  pl.codes[0] = 4; // an arc that has vertices: none are stored
  pl.cps[0].pairs = {7, 7};
  pl.codes[1] = 1;
  Bytes bytes = Write(&pl);
  // 16 + 4 + 2 + 2 + 16 + 66 + 24 = 130 bytes. The last 24 are the spiral's three pairs of 4-byte
  // floats; the four dropped pairs add nothing.
  EXPECT_EQ(bytes.size(), 16u + 4 + 2 + 2 + 2 * 8 + 3 * 22 + 24);
  RecordBodyPtr back = Read(PLINE);
  ASSERT_NE(back, nullptr);
  auto &q = static_cast<PlineBody &>(*back);
  EXPECT_EQ(q.LineKind(), 2);
  EXPECT_EQ(q.name, "CL");
  EXPECT_EQ(q.begStation, 100.0);
  EXPECT_EQ(q.codes[2], 12);
  // The count falls from 7 to 3 along with the pairs. If it stayed at 7, a later read would look
  // for pairs the file does not hold.
  EXPECT_EQ(q.codes[3], 3);
  EXPECT_EQ(q.cps[1].pairs, (std::vector<float>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(q.cps[1].param, 2.5f);
  EXPECT_EQ(q.codes[0], 4);
  EXPECT_EQ(q.codes[1], 0);
  EXPECT_TRUE(q.cps[0].pairs.empty());
  // Once reduced, the body is stable: saving it again changes nothing.
  EXPECT_EQ(Write(back.get()), bytes);
}

// Builds a text body with fixed anchors and justification. The size passed to the create call
// leaves out the terminator, which is stored one place past it, and the leader may be touched only
// when its part bit was asked for.
RecordBodyPtr MakeText(const std::string &str, bool leader) {
  RecordBodyPtr body = dntype_CreateText(2 | 8 | 16 | 32 | (leader ? 64 : 0), static_cast<int>(str.size()));
  auto &t = static_cast<TextBody &>(*body);
  std::memcpy(t.Chars(), str.data(), str.size());
  t.Chars()[str.size()] = '\0';
  t.x = 1;
  t.height = 2.5f;
  t.word = 3 | (2u << 23) | (1u << 26); // kind 3, right, middle
  t.Anchors()[0] = 4;
  t.Anchors()[1] = 5;
  t.Anchors()[2] = 6;
  if (leader) {
    t.leader->values[0] = 1.5;
    t.leader->ref1 = -3;
    t.leader->codes[3] = 9;
  }
  return body;
}

// Justification is stored one higher than in memory, so right goes from 2 to 3 and middle from 1
// to 2. The reader takes the one off again, which the comparison of the whole word confirms.
TEST_F(BodyCodec, TextStoresJustificationPlusOneAndItsOwnPresenceBits) {
  RecordBodyPtr body = MakeText("HELLO", true);
  Bytes bytes;
  RecordBodyPtr back = RoundTrip(body.get(), &bytes);
  ASSERT_NE(back, nullptr);
  uint32_t file = U32(bytes, 12);
  EXPECT_EQ(file & 0x1FFu, body->h.presence & 0x1FFu);
  // Above the low nine bits the file uses its own layout, so for this text with a leader exactly
  // bits 9, 11, 21 and 22 must be set.
  EXPECT_EQ(file & ~0x1FFu, (1u << 9) | (1u << 11) | (1u << 21) | (1u << 22));
  // The word lies at offset 68, after the 16-byte start and 52 bytes of fixed fields.
  uint32_t word = U32(bytes, 16 + 24 + 28);
  EXPECT_EQ((word >> 23) & 7u, 3u);
  EXPECT_EQ((word >> 26) & 7u, 2u);
  auto &t = static_cast<TextBody &>(*back);
  EXPECT_EQ(t.word, static_cast<TextBody &>(*body).word);
  EXPECT_EQ(back->h.presence, body->h.presence);
  EXPECT_STREQ(t.Chars(), "HELLO");
  EXPECT_EQ(t.Anchors()[2], 6);
  ASSERT_TRUE(t.leader);
  EXPECT_EQ(t.leader->ref1, -3);
  EXPECT_EQ(t.leader->codes[3], 9);
}

// The count in the record start stops at 255, and a longer string is written again in full after
// its first 255 bytes. With 92 fixed bytes, 255 characters take 347 bytes, 300 take 647, and an
// empty text takes 92.
TEST_F(BodyCodec, LongTextsCarryTheFullStringAfterTheFirst255Bytes) {
  struct Case {
    std::size_t length;
    std::size_t fileSize;
  };
  const std::size_t fixed = 16 + 24 + 28 + 4 + 4 /*attr*/ + 12 /*anchors*/ + 4 /*length*/;
  for (Case c : {Case{255, fixed + 255}, Case{300, fixed + 255 + 300}, Case{0, fixed}}) {
    std::string str(c.length, 'a');
    for (std::size_t i = 0; i < str.size(); ++i)
      str[i] = static_cast<char>('a' + i % 26);
    RecordBodyPtr body = MakeText(str, false);
    Bytes bytes;
    RecordBodyPtr back = RoundTrip(body.get(), &bytes);
    ASSERT_NE(back, nullptr) << c.length;
    EXPECT_EQ(bytes.size(), c.fileSize) << c.length;
    // The stored count is capped, yet h.count after reading must be the true length. For 300
    // characters the file says 255 and memory says 300.
    EXPECT_EQ(bytes[0] | bytes[1] << 8, static_cast<int>(std::min<std::size_t>(c.length, 255)));
    EXPECT_EQ(back->h.count, c.length);
    EXPECT_EQ(std::string(static_cast<TextBody &>(*back).Chars()), str);
  }
}

// Two sets that differ only in part bit 128 are compared. Even with no items attached, the part
// costs four bytes at the end, which hold 2.
TEST_F(BodyCodec, SetWritesItemsOnlyWithTheirPart) {
  RecordBodyPtr plain = dntype_CreateSet(4 | 64, 2);
  static_cast<SetBody &>(*plain).Elements()[0] = 1;
  Bytes without = Write(plain.get());
  RecordBodyPtr withPart = dntype_CreateSet(4 | 64 | 128, 2);
  static_cast<SetBody &>(*withPart).Elements()[0] = 1;
  Bytes with = Write(withPart.get());
  ASSERT_EQ(with.size(), without.size() + 4);
  EXPECT_EQ(U32(with, with.size() - 4), 2u);
  RoundTrip(withPart.get());
}

TEST_F(BodyCodec, SetRoundTripsEveryPart) {
  RecordBodyPtr body = dntype_CreateSet(2 | 4 | 8 | 16 | 32 | 64 | 128, 3);
  auto &s = static_cast<SetBody &>(*body);
  Header(s);
  // The top three bits of the presence word must survive along with the part bits, as the later
  // comparison of the whole word requires.
  s.h.presence |= 0xE0000000u;
  s.styles = {1, 2, 3};
  s.Elements()[0] = 100;
  // The high bit is set here to show that an element number keeps all 32 bits.
  s.Elements()[1] = 0x80000065;
  s.Elements()[2] = 102;
  s.name = "LOT 4";
  *s.BeginStation() = 12.75;
  // The place part is reached as raw bytes through its slot number: two floats in the first eight
  // bytes, then two single bytes. No field check follows, so only the byte comparison in RoundTrip
  // covers it.
  unsigned char *place = s.SlotBytes(fld::kSetPlace.Get(s.h.presence));
  float f[2] = {1.5f, -2.0f};
  std::memcpy(place, f, 8);
  place[8] = 7;
  place[9] = 8;
  s.label->values[5] = 3.0f;
  s.label->style = 2;
  std::strcpy(s.label->text1, "AREA");
  s.label->justify = 1;
  auto items = std::make_unique<NkaItems>();
  NkaBlock blk;
  blk.index = 1;
  blk.bytes = {0x05, 0x30, 0x2A, 0, 0, 0}; // key 5, type 3 (int), value 42
  items->blocks.push_back(blk);
  // release() gives up the pointer as the handle takes it, so the list never has two owners.
  s.items.reset(items.release());
  Bytes bytes;
  RecordBodyPtr back = RoundTrip(&s, &bytes);
  ASSERT_NE(back, nullptr);
  auto &t = static_cast<SetBody &>(*back);
  EXPECT_EQ(t.h.presence, s.h.presence);
  EXPECT_EQ(t.styles, s.styles);
  EXPECT_EQ(t.Elements()[1], 0x80000065u);
  EXPECT_EQ(*t.BeginStation(), 12.75);
  ASSERT_TRUE(t.label);
  EXPECT_STREQ(t.label->text1, "AREA");
  EXPECT_EQ(t.label->justify, 1);
  ASSERT_NE(t.items.get(), nullptr);
  EXPECT_EQ(t.items.get()->blocks.size(), 1u);
  EXPECT_EQ(t.items.get()->blocks[0].bytes, blk.bytes);
  // The justification travels as its letter.
  std::size_t labelEnd = bytes.size() - 20 - 12; // before the elements and the items
  // The body ends with 12 bytes for three elements and 20 for the items. The byte just before them
  // is the justification, with 1 stored as 'C'.
  EXPECT_EQ(bytes[labelEnd - 1], 'C');
}

// Three settings bytes and the column count sit together in the file, but not in memory order:
// settingsBytes 0, 2, 1 and then columnCount, giving 1, 3, 2, 6.
TEST_F(BodyCodec, TableRoundTripsWithItsCopiedBytesReordered) {
  RecordBodyPtr body = dntype_CreateTable(8, 2);
  auto &t = static_cast<TableBody &>(*body);
  t.originX = 5;
  t.columnWidths[9] = 1.25f;
  t.name = "CURVES";
  t.entryStyle = 4;
  t.settingsShort = -2;
  t.settingsBytes[0] = 1;
  t.settingsBytes[1] = 2;
  t.settingsBytes[2] = 3;
  t.columnCount = 6;
  std::strcpy(t.titles[8], "RADIUS");
  t.head.p1 = 11;
  t.head.flags = 3;
  std::memcpy(t.head.text, "HEADTEXT", 8);
  t.entries[1].p2 = 99;
  // Ten characters without a terminator: entry text is a run of bytes, not a C string, which is
  // why the head text is compared with memcmp below.
  std::memcpy(t.entries[1].text, "0123456789", 10);
  Bytes bytes;
  RecordBodyPtr back = RoundTrip(&t, &bytes);
  ASSERT_NE(back, nullptr);
  // The parts before the reordered bytes add up to 130, a sum that includes the six letters of the
  // name. A name of another length would move the offset.
  std::size_t bytesAt = 16 + 16 + 24 + 40 + 2 + 6 + 24 + 2;
  EXPECT_EQ((Bytes{bytes[bytesAt], bytes[bytesAt + 1], bytes[bytesAt + 2], bytes[bytesAt + 3]}),
            (Bytes{1, 3, 2, 6}));
  EXPECT_EQ(bytes.size(), bytesAt + 4 + 48 + 260 + 2 * 28);
  auto &u = static_cast<TableBody &>(*back);
  EXPECT_EQ(u.name, "CURVES");
  EXPECT_EQ(u.settingsBytes[2], 3);
  EXPECT_STREQ(u.titles[8], "RADIUS");
  EXPECT_EQ(u.entries[1].p2, 99);
  // The file carries only the two entries in use at 28 bytes each, while the body in memory has
  // room for 30 after reading.
  EXPECT_EQ(u.entries.size(), 30u);
  EXPECT_EQ(std::memcmp(u.head.text, "HEADTEXT", 8), 0);
}

// Attribute data and block bytes are compared by length with memcmp, because neither is given a
// terminator.
TEST_F(BodyCodec, AttributeDynaviewAndBlockRoundTrip) {
  RecordBodyPtr at = dntype_CreateAttribute(2 | 8 | 16, 5);
  std::memcpy(static_cast<AttributeBody &>(*at).Data(), "ABCDE", 5);
  RecordBodyPtr back = RoundTrip(at.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::memcmp(static_cast<AttributeBody &>(*back).Data(), "ABCDE", 5), 0);

  RecordBodyPtr dv = dntype_CreateDynaview(2 | 4 | 8);
  auto &d = static_cast<DynaviewBody &>(*dv);
  d.cx = 10;
  d.box[3] = 40;
  d.exaggeration = 2.0;
  *d.LayerList() = 3;
  d.name = "PLAN";
  back = RoundTrip(dv.get());
  ASSERT_NE(back, nullptr);
  auto &e = static_cast<DynaviewBody &>(*back);
  EXPECT_EQ(e.box[3], 40);
  EXPECT_EQ(e.exaggeration, 2.0);
  EXPECT_EQ(*e.LayerList(), 3);

  RecordBodyPtr bk = dntype_CreateBlock(2 | 8, 3);
  auto &k = static_cast<BlockBody &>(*bk);
  k.values[8] = 0.5;
  k.anchor = 44;
  std::memcpy(k.Bytes(), "xyz", 3);
  k.h.presence |= 0xA0000000u; // insert switches 29 and 31
  back = RoundTrip(bk.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(static_cast<BlockBody &>(*back).anchor, 44);
  EXPECT_EQ(std::memcmp(static_cast<BlockBody &>(*back).Bytes(), "xyz", 3), 0);
  // Only bits 29 and 31 may be set in the top four, so a switch that was lost and one that was
  // gained would both show.
  EXPECT_EQ(back->h.presence & 0xF0000000u, 0xA0000000u);
}

// Version 843 ends before the 4-byte list index and the 8-byte exaggeration. The reader must stop
// there with nothing left over, give a null layer list and leave the exaggeration at 0.
TEST_F(BodyCodec, OldDynaviewsHaveNeitherLayerListNorExaggeration) {
  RecordBodyPtr dv = dntype_CreateDynaview(8);
  *static_cast<DynaviewBody &>(*dv).LayerList() = 3;
  static_cast<DynaviewBody &>(*dv).exaggeration = 2;
  Bytes bytes = Write(dv.get());
  bytes.resize(bytes.size() - 12); // no list index, no exaggeration
  Put(bytes);
  int32_t left = -1;
  RecordBodyPtr back = Read(DYNAVIEW, 843, nullptr, &left);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(static_cast<DynaviewBody &>(*back).LayerList(), nullptr);
  EXPECT_EQ(static_cast<DynaviewBody &>(*back).exaggeration, 0.0);
}

// The four bytes put in the file make sure that the null result comes from the type and not from
// an empty file.
TEST_F(BodyCodec, TypesWithoutABodyWriteAndReadNothing) {
  for (int type : {0, 6, 11}) {
    RecordBody b;
    b.h.presence = static_cast<uint32_t>(type);
    EXPECT_TRUE(Write(&b).empty()) << type;
    Put({1, 2, 3, 4});
    EXPECT_EQ(Read(type), nullptr);
  }
}

// Two kinds of refusal are kept apart: a body of another type gives null with no error, while
// sizes that cannot fit in the file give null with error 12.
TEST_F(BodyCodec, DamagedBodiesAreRefused) {
  // Another type in the presence word: none, no error.
  RecordBodyPtr bl = dntype_CreateBl(8, 2);
  Write(bl.get());
  int32_t error = 0;
  EXPECT_EQ(Read(POINT, 881, &error), nullptr);
  EXPECT_EQ(error, 0);
  // A count larger than the file: none with error 12, and no allocation for it.
  Bytes bytes = Write(bl.get());
  bytes[0] = 0xFF;
  bytes[1] = 0xFF;
  Put(bytes);
  EXPECT_EQ(Read(BL, 881, &error), nullptr);
  EXPECT_EQ(error, 12);
  // An attribute whose data size is negative or huge.
  RecordBodyPtr at = dntype_CreateAttribute(8, 4);
  for (int32_t size : {-1, 0x7FFFFFFF}) {
    bytes = Write(at.get());
    // The data size of an attribute is the four bytes right after the 16-byte start.
    std::memcpy(&bytes[16], &size, 4);
    Put(bytes);
    error = 0;
    EXPECT_EQ(Read(ATTRIBUTE, 881, &error), nullptr);
    EXPECT_EQ(error, 12);
  }
  // A text whose full length runs past the end.
  RecordBodyPtr tx = MakeText(std::string(300, 'q'), false);
  bytes = Write(tx.get());
  bytes.resize(bytes.size() - 10);
  Put(bytes);
  error = 0;
  EXPECT_EQ(Read(TEXT, 881, &error), nullptr);
  EXPECT_EQ(error, 12);
}

// A damaged item block inside a set or attribute record refuses the record with error 12, so
// that the file is refused instead of losing the record on the next save.
TEST_F(BodyCodec, DamagedItemBlocksAreRefusedWith12) {
  auto withItems = [](RecordBody &b, NkaHandle &items) {
    auto list = std::make_unique<NkaItems>();
    NkaBlock blk;
    blk.index = 1;
    blk.bytes = {0x05, 0x30, 0x2A, 0, 0, 0}; // key 5, type 3 (int), value 42
    list->blocks.push_back(blk);
    items.reset(list.release());
    (void)b;
  };
  // Both record types end with their items here, so damage counted back from the end hits the same
  // field in each.
  RecordBodyPtr set = dntype_CreateSet(128, 2);
  withItems(*set, static_cast<SetBody &>(*set).items);
  RecordBodyPtr at = dntype_CreateAttribute(8 | 16, 3);
  withItems(*at, static_cast<AttributeBody &>(*at).items);
  // The block form ends the body: i32 more-flag, i16 index, i16 reserved, i16 used length,
  // u16 type, u16 key, i32 value, u16 0.
  constexpr std::size_t kForm = 20, kMore = 0, kType = 10, kEnd = 18;
  struct Damage {
    const char *what;
    std::size_t at;
    uint8_t value;
  } table[] = {
      {"unknown item type 7", kType, 7},
      {"unknown item type 13", kType, 13},
      {"more-flag 3", kMore, 3},
      {"more-flag 1 without a next block", kMore, 1},
      {"end of items replaced by type 9", kEnd, 9},
  };
  for (RecordBody *body : {set.get(), at.get()}) {
    const Bytes good = Write(body);
    ASSERT_GE(good.size(), kForm);
    int32_t error = 0;
    // The undamaged bytes must load first; otherwise the refusals below could have some other
    // cause.
    EXPECT_NE(Read(body->Type(), 881, &error), nullptr);
    EXPECT_EQ(error, 0);
    for (const Damage &d : table) {
      // Starting from a fresh copy keeps each case down to a single changed byte.
      Bytes bytes = good;
      bytes[bytes.size() - kForm + d.at] = d.value;
      Put(bytes);
      error = 0;
      EXPECT_EQ(Read(body->Type(), 881, &error), nullptr) << d.what << " type " << body->Type();
      EXPECT_EQ(error, 12) << d.what << " type " << body->Type();
    }
  }
}

} // namespace

// A point body decoded from the bytes held in memory gives what the stream read gives: the
// same body, error and bytes used; one that runs past the bytes held is left to the stream.
TEST_F(BodyCodec, PointsDecodedFromMemoryMatchTheStreamRead) {
  // Sets the parts and the version-dependent high bits together, so that reading the same bytes as
  // an older version exercises the masking too.
  auto full = [](int links) {
    RecordBodyPtr body = dntype_CreatePoint(2 | 4 | 8 | 16 | 32 | 64, links);
    auto &p = static_cast<PointBody &>(*body);
    Header(p);
    p.x = -12.5;
    p.number = static_cast<uint32_t>(kAlphaBit) | (1u << 26) | 4;
    p.Links()[0] = (1u << 26) | 8;
    dntype_SetAttrLink(&p, 5);
    p.name = "TREE";
    p.LabelPair()[0] = (1u << 20) | 3;
    std::memcpy(p.alphaName.data(), "B-2", 4);
    *p.RawWord() = 0xA0B0C0D0;
    return body;
  };
  // With the name as the only part, its length is at offset 44 and its letters start at 46. The
  // edits below rely on this: offset 48 is the X of "ABXCD".
  auto named = [](const std::string &name) {
    RecordBodyPtr body = dntype_CreatePoint(4, 0);
    auto &p = static_cast<PointBody &>(*body);
    p.x = 500000.25;
    p.y = 4000000.5;
    p.z = 100.125;
    p.number = 42;
    p.name = name;
    return body;
  };
  const Bytes all = Write(full(2).get());
  const Bytes threeLinks = Write(full(3).get()); // the presence word of `all`, one link more
  const Bytes kerb = Write(named("KERB 12").get());
  Bytes zeroInName = Write(named("ABXCD").get());
  zeroInName[16 + 28 + 2 + 2] = 0; // "AB\0CD" reads as "AB"
  Bytes longName = kerb;
  longName[16 + 28] = 0xFF; // a name length past the end of the file
  longName[16 + 28 + 1] = 0xFF;
  // No parts: 28 bytes after the start, fewer than the 32 the reader asks to be left.
  const Bytes bare = Write(dntype_CreatePoint(0, 0).get());
  const Bytes bl = Write(dntype_CreateBl(8, 2).get());
  Bytes cut = all;
  cut.resize(cut.size() - 1); // the raw word runs past the end
  Bytes manyLinks = all;
  manyLinks[0] = 0xFF; // 65535 links: far more than the file holds
  manyLinks[1] = 0xFF;

  struct Case {
    const char *what;
    Bytes bytes;
    int32_t version;
    bool taken; // decoded from memory when all the bytes are held
  };
  // The bytes are written in the current form whatever the version says. An older version
  // therefore leaves some of them unread, and both readers must stop at the same place.
  const Case cases[] = {
      {"every part", all, 881, true},
      {"every part, version 870 and 839", all, 839, true},
      {"every part, version 880: no raw word read", all, 880, true},
      {"every part, version 874: no alphanumeric name read", all, 874, true},
      {"every part, three links", threeLinks, 874, true},
      {"every part, three links, version 881", threeLinks, 881, true},
      {"a name", kerb, 881, true},
      {"a zero byte in the name", zeroInName, 881, true},
      {"a name past the end", longName, 881, true},
      {"no parts, last in the file", bare, 881, true},
      {"another type", bl, 881, true},
      {"cut short", cut, 881, false},
      {"a link count past the end of the file", manyLinks, 881, true},
      {"too short for the start", Bytes(all.begin(), all.begin() + 10), 881, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Put(c.bytes);
    int32_t streamError = 0, left = 0;
    // The stream read sets the expected result, including cases where it gives no body.
    RecordBodyPtr expected = Read(POINT, c.version, &streamError, &left);
    const std::size_t streamUsed = c.bytes.size() - static_cast<std::size_t>(left);

    int32_t error = 0;
    RecordBodyPtr got;
    std::size_t used = 0;
    const auto rest = static_cast<int64_t>(c.bytes.size());
    ASSERT_EQ(recio_ReadRecordAt(POINT, c.bytes.data(), c.bytes.size(), rest, c.version, &error,
                                 &got, &used),
              c.taken);
    // A refusal must leave the error and the body untouched, because the caller then goes to the
    // stream as if nothing had been tried.
    if (!c.taken) {
      EXPECT_EQ(error, 0);
      EXPECT_EQ(got, nullptr);
      continue;
    }
    EXPECT_EQ(error, streamError);
    ASSERT_EQ(got == nullptr, expected == nullptr);
    if (expected) {
      EXPECT_EQ(used, streamUsed);
      EXPECT_EQ(Write(got.get()), Write(expected.get()));
      EXPECT_EQ(got->h.presence, expected->h.presence);
      EXPECT_EQ(got->name, expected->name);
    }
    // Held only in part (the rest of the file beyond): left to the stream, error untouched.
    if (expected) {
      error = 0;
      got.reset();
      // One byte fewer than the body needs is held, while the rest of the file is still given at
      // its full size. The decoder must see that the body goes on beyond the buffer and not report
      // damage.
      EXPECT_FALSE(recio_ReadRecordAt(POINT, c.bytes.data(), streamUsed - 1, rest,
                                      c.version, &error, &got, &used));
      EXPECT_EQ(error, 0);
      EXPECT_EQ(got, nullptr);
    }
  }
  // The same bodies with more of the file after them, all of it held: the body ends where
  // the stream read ends (the four bytes the reader asks for past a bare point are there).
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", bytes after");
    Bytes bytes = c.bytes;
    // Seven more bytes change what some cases mean. The cut body gets its missing last byte from
    // them, and the ten-byte case now has 17 bytes, enough for a record start. So the memory
    // decoder must settle each case itself.
    bytes.insert(bytes.end(), {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0x07});
    Put(bytes);
    int32_t streamError = 0, left = 0;
    RecordBodyPtr expected = Read(POINT, c.version, &streamError, &left);
    int32_t error = 0;
    RecordBodyPtr got;
    std::size_t used = 0;
    ASSERT_TRUE(recio_ReadRecordAt(POINT, bytes.data(), bytes.size(), static_cast<int64_t>(bytes.size()),
                                   c.version, &error, &got, &used));
    EXPECT_EQ(error, streamError);
    ASSERT_EQ(got == nullptr, expected == nullptr);
    if (expected) {
      // The added bytes must not be counted as part of the body, since a caller would find the
      // next record from this number.
      EXPECT_EQ(used, bytes.size() - static_cast<std::size_t>(left));
      EXPECT_EQ(Write(got.get()), Write(expected.get()));
      EXPECT_EQ(got->name, expected->name);
    }
  }
  // A type other than a point is left to the stream.
  int32_t error = 0;
  RecordBodyPtr got;
  std::size_t used = 0;
  EXPECT_FALSE(recio_ReadRecordAt(BL, bl.data(), bl.size(), static_cast<int64_t>(bl.size()), 881,
                                  &error, &got, &used));
}
