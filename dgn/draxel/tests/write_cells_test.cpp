// Writing cell headers, shared cell definitions and instances: their words, the cell
// they open and its completion, refusals, and reading them back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "encodings.h"
#include "write_fixture.h"
#include "writer.h"

using namespace dgntest;

namespace {

// These tests build cell, shared definition and instance records, write them to a fresh file and
// check single words at offsets from kFirst, where the first element lands. Writing a type 2 or
// type 34 record opens a cell that takes the following elements as components until an end marker
// or the file's close fills in its header. The open state is shared by the files being written, so
// one open cell also blocks opening another in a second file. The last two tests close the file
// and compare what the reader returns with the records written.
DgnEntity CellRecord(int type, const char *name, const Xyz &origin, double rotation = 0,
                     const Xyz &scale = {1, 1, 1}) {
  DgnEntity e = Record(type, 0);
  auto &c = e.body.cell;
  std::strncpy(c.name, name, DGN_NAME_SIZE - 1);
  c.rotation = rotation;
  for (size_t i = 0; i < 3; ++i) {
    c.origin[i] = origin[i];
    c.scale[i] = scale[i];
  }
  return e;
}

DgnEntity Definition(const char *name) {
  DgnEntity e = Record(34, 0);
  // The record starts zeroed and at most DGN_NAME_SIZE - 1 characters are copied, so the name
  // stays terminated even when it is cut.
  std::strncpy(e.body.sharedCell.name, name, DGN_NAME_SIZE - 1);
  return e;
}

double D(const WordList &w, size_t at) {
  // The four words go over in file order; R8pc does the conversion to a double.
  const uint16_t v[4] = {w[at], w[at + 1], w[at + 2], w[at + 3]};
  return draxel::R8pc(v);
}

// A 32-bit value stored low half first.
int32_t LowFirst(const WordList &w, size_t at) {
  // The high half is widened to unsigned before the shift, so a set top bit is well defined: words
  // 0, 0x8000 give INT32_MIN, the value expected for a 2D instance's z.
  return static_cast<int32_t>(static_cast<uint32_t>(w[at + 1]) << 16 | w[at]);
}

std::string ByteText(const WordList &w, size_t fromByte, size_t n) {
  std::string s;
  // Even bytes are the low half of a word and odd bytes the high half, so byte 2 * kFirst + 164 is
  // the low half of word kFirst + 82.
  for (size_t i = fromByte; i < fromByte + n; ++i)
    s.push_back(static_cast<char>(i % 2 ? w[i / 2] >> 8 : w[i / 2] & 0xFF));
  return s;
}

} // namespace

TEST_F(WriteTest, TwoDimensionalCellHeader) {
  const int16_t h = Create();
  DgnEntity cell = CellRecord(2, "ROAD", {3, 4, 0}, 0, {2, 2, 1});
  cell.colour = 6;
  cell.level = 12; // not written: a cell header carries level 0
  // Called directly and not through Write, which passes a copy: the matrix checked next is stored
  // into the caller's own record.
  ASSERT_EQ(dgnEntWrite(h, &cell), 0);
  // R S of rotation 0 and scale (2, 2, 1) is left in the record.
  EXPECT_EQ(cell.body.cell.matrix[0], 2.0);
  EXPECT_EQ(cell.body.cell.matrix[4], 2.0);
  EXPECT_EQ(cell.body.cell.matrix[8], 1.0);
  // Handles count from 1 and slots from 0. The reference stays bound to the live slot, so the
  // check after the end marker sees the updated state.
  const draxel::Slot &slot = draxel::g_slots[h - 1];
  EXPECT_TRUE(slot.write.inCell);
  EXPECT_EQ(slot.write.openType, 2);
  EXPECT_EQ(slot.write.cellHeaderWord, static_cast<int32_t>(kFirst));
  EXPECT_EQ(draxel::g_write.complexBit, 0x80);

  WordList w = FileWords(h);
  EXPECT_EQ(w[kFirst], 0xFFFF); // ends the design until the close
  // The header is 46 words long. Word 1 leaves out the first two (46 - 2 = 44), word 15 counts
  // from word 16 to the end (46 - 16 = 30), and word 18 counts what follows itself (46 - 19 = 27),
  // a total that grows with the components.
  EXPECT_EQ(w[kFirst + 1], 44);
  EXPECT_EQ(w[kFirst + 15], 30);
  EXPECT_EQ(w[kFirst + 16], 0x0200);
  // Colour sits in the high byte and weight is shifted left by 3: colour 6 and the default weight
  // 2 give 0x0600 + 0x10.
  EXPECT_EQ(w[kFirst + 17], 0x0610);
  EXPECT_EQ(w[kFirst + 18], 27);
  // ROAD and two blanks in Radix-50: R O A = 18 1600 + 15 40 + 1, D = 4 1600.
  EXPECT_EQ(w[kFirst + 19], 29401);
  EXPECT_EQ(w[kFirst + 20], 6400);
  EXPECT_EQ(w[kFirst + 21], 1);
  EXPECT_EQ(Slice(w, kFirst + 22, 12), WordList(12, 0));
  EXPECT_EQ(Value(w, kFirst + 34), 429496); // 2 x 214748.3647 truncated
  EXPECT_EQ(Value(w, kFirst + 36), 0);
  EXPECT_EQ(Value(w, kFirst + 38), 0);
  EXPECT_EQ(Value(w, kFirst + 40), 429496);
  EXPECT_EQ(Value(w, kFirst + 42), 3000);
  EXPECT_EQ(Value(w, kFirst + 44), 4000);
  EXPECT_EQ(w[kFirst + 46], 0xFFFF);
  EXPECT_EQ(RangeAt(w, kFirst + 2), 3000); // the origin's range
  EXPECT_EQ(RangeAt(w, kFirst + 8), 3000);

  // Closed empty: word 0 0x0200, word 18 27, no levels; the origin's range is kept.
  ASSERT_EQ(Write(h, Record(DGN_END_MARKER)), 0);
  w = FileWords(h);
  EXPECT_EQ(w[kFirst], 0x0200);
  EXPECT_EQ(w[kFirst + 18], 27);
  EXPECT_EQ(Slice(w, kFirst + 22, 4), WordList(4, 0));
  EXPECT_EQ(RangeAt(w, kFirst + 2), 3000);
  EXPECT_EQ(RangeAt(w, kFirst + 10), 4000);
  EXPECT_EQ(slot.write.openType, 0);
  EXPECT_EQ(draxel::g_write.complexBit, 0);

  // Rotated by 90 degrees the entries go row by row: R11, R12, R21, R22 of
  // R S = (0, -1; 1, 0).
  ASSERT_EQ(Write(h, CellRecord(2, "R", {0, 0, 0}, 90)), 0);
  w = FileWords(h);
  // The empty cell before it is only its 46-word header, so the second header starts right after
  // that.
  const size_t at = kFirst + 46;
  EXPECT_EQ(Value(w, at + 34), 0);
  // The scaled value -214748.36 is cut toward zero; rounding down would give -214749.
  EXPECT_EQ(Value(w, at + 36), -214748);
  EXPECT_EQ(Value(w, at + 38), 214748);
  EXPECT_EQ(Value(w, at + 40), 0);
}

TEST_F(WriteTest, CellWithAShapeIsCompletedAtTheClose) {
  const int16_t h = Create();
  ASSERT_EQ(Write(h, CellRecord(2, "BOX", {0, 0, 0})), 0);
  DgnEntity shape = VertexRecord(6, {{1, 1, 0}, {4, 1, 0}, {4, 3, 0}, {1, 1, 0}}, 20);
  // Set so that the length check below shows that the fill adds no words to a component.
  shape.filled = 1;
  ASSERT_EQ(Write(h, shape), 0);
  ASSERT_EQ(Write(h, Record(DGN_END_MARKER)), 0);
  const WordList w = FileWords(h);
  EXPECT_EQ(w[kFirst], 0x0200);
  // The shape takes 18 header words, a count and 4 points of 4 words, 35 in all, which the close
  // adds to the empty cell's 27.
  EXPECT_EQ(w[kFirst + 18], 27 + 35);
  // The low corner is the shape's (1, 1) and not the cell's origin (0, 0): once there are
  // components, the range comes from them alone.
  EXPECT_EQ(RangeAt(w, kFirst + 2), 1000);
  EXPECT_EQ(RangeAt(w, kFirst + 4), 1000);
  EXPECT_EQ(RangeAt(w, kFirst + 8), 4000);
  EXPECT_EQ(RangeAt(w, kFirst + 10), 3000);
  // Level n sets bit n - 1 across the four words: level 20 is bit 19, which is bit 3 of the second
  // word.
  EXPECT_EQ(Slice(w, kFirst + 22, 4), (WordList{0, 0x0008, 0, 0})); // level 20
  const size_t shapeAt = kFirst + 46;
  // Type 6 in the high byte, then the component bit 0x80 plus level 20 (0x14).
  EXPECT_EQ(w[shapeAt], 0x0694); // a component
  EXPECT_EQ(w[shapeAt + 1], 33); // no fill linkage
  EXPECT_EQ(w[shapeAt + 16], 0x0200);
  EXPECT_EQ(w[shapeAt + 35], 0xFFFF);
}

TEST_F(WriteTest, ThreeDimensionalCellHeader) {
  const int16_t h = Create(Dim3());
  // Two Radix-50 words hold three characters each, so the seventh character of the name is
  // dropped. The three different scales show that they multiply the columns of R: the 2 lands in
  // the first row, where S R would put it in the second.
  DgnEntity cell = CellRecord(2, "TREE01X", {1, 2, 3}, 90, {1, 2, 3});
  cell.elementClass = 4;
  ASSERT_EQ(dgnEntWrite(h, &cell), 0);
  const WordList w = FileWords(h);
  // The 3D header is 62 words: nine matrix entries and three origin values of two words each, in
  // place of four and two. Hence 62 - 2 = 60, 62 - 16 = 46 and 62 - 19 = 43.
  EXPECT_EQ(w[kFirst + 1], 60);
  EXPECT_EQ(w[kFirst + 15], 46);
  EXPECT_EQ(w[kFirst + 16], 0x0004); // no 0x0200 in 3D
  EXPECT_EQ(w[kFirst + 18], 43);
  char name[7] = {};
  const uint16_t rad[2] = {w[kFirst + 19], w[kFirst + 20]};
  draxel::Rad50(2, rad, name);
  EXPECT_EQ(std::string(name), "TREE01");
  EXPECT_EQ(Slice(w, kFirst + 22, 16), WordList(16, 0));
  // R S = (0, -2, 0; 1, 0, 0; 0, 0, 3) row by row.
  const int32_t want[9] = {0, -429496, 0, 214748, 0, 0, 0, 0, 644245};
  for (size_t i = 0; i < 9; ++i)
    EXPECT_EQ(Value(w, kFirst + 38 + 2 * i), want[i]) << i;
  EXPECT_EQ(Value(w, kFirst + 56), 1000);
  EXPECT_EQ(Value(w, kFirst + 58), 2000);
  EXPECT_EQ(Value(w, kFirst + 60), 3000);
  EXPECT_EQ(w[kFirst + 62], 0xFFFF);
  EXPECT_EQ(RangeAt(w, kFirst + 6), 3000);
  EXPECT_EQ(RangeAt(w, kFirst + 12), 3000);
}

TEST_F(WriteTest, SharedCellDefinitions) {
  for (int dim : {2, 3}) {
    Header hd;
    hd.dimension = dim;
    const std::string file = "def" + std::to_string(dim) + ".dgn";
    const int16_t h = Create(hd, file);
    DgnEntity def = Definition("ABCDEFGHIJ");
    def.graphicGroup = 5;
    def.colour = 9; // not written
    ASSERT_EQ(Write(h, def), 0);
    WordList w = FileWords(h, file);
    EXPECT_EQ(w[kFirst], 0xFFFF);
    // A definition is 90 words in both dimensions, so the offsets below serve both passes of the
    // loop.
    EXPECT_EQ(w[kFirst + 1], 88);
    // The range stays zero until a component is written and the definition is closed.
    EXPECT_EQ(Slice(w, kFirst + 2, 12), WordList(12, 0));
    EXPECT_EQ(w[kFirst + 14], 5);
    EXPECT_EQ(w[kFirst + 15], 74);
    EXPECT_EQ(w[kFirst + 16], 0x4200);
    EXPECT_EQ(w[kFirst + 17], 0);
    EXPECT_EQ(w[kFirst + 18], 71);
    EXPECT_EQ(w[kFirst + 21], 1);
    // The matrix field has room for nine doubles. A 2D file packs its 2 x 2 matrix into the first
    // four and leaves the other five zero.
    const std::vector<double> identity = dim == 3 ? std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}
                                                  : std::vector<double>{1, 0, 0, 1, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < 9; ++i)
      EXPECT_EQ(D(w, kFirst + 38 + 4 * i), identity[i]) << dim << " " << i;
    EXPECT_EQ(Slice(w, kFirst + 74, 8), WordList(8, 0));
    // Only the first six characters of the ten-character name are stored; the rest of the 16-byte
    // field is zero.
    EXPECT_EQ(ByteText(w, 2 * kFirst + 164, 6), "ABCDEF");
    EXPECT_EQ(ByteText(w, 2 * kFirst + 170, 10), std::string(10, '\0'));
    EXPECT_EQ(w[kFirst + 90], 0xFFFF);

    // One component on level 17: word 0 0x2211.
    ASSERT_EQ(Write(h, LineRecord({0, 0, 0}, {2, 1, 0}, 17)), 0);
    ASSERT_EQ(Write(h, Record(DGN_END_MARKER)), 0);
    w = FileWords(h, file);
    // The closed definition takes over its component's level: type 34 is 0x22 and level 17 is
    // 0x11.
    EXPECT_EQ(w[kFirst], 0x2211);
    // The line adds its own length, 26 words in 2D and 30 in 3D, to the 71 words that follow word
    // 18 in the header.
    EXPECT_EQ(w[kFirst + 18], 71 + (dim == 3 ? 30 : 26));
    EXPECT_EQ(Slice(w, kFirst + 22, 4), (WordList{0, 0x0001, 0, 0}));
    EXPECT_EQ(RangeAt(w, kFirst + 8), 2000);
    EXPECT_EQ(w[kFirst + 90], 0x0391); // level 17, a component
    dgnClose(h);
  }
}

TEST_F(WriteTest, SharedCellInstances) {
  const int16_t h = Create();
  DgnEntity instance = CellRecord(35, "MH", {3, 4, 0}, 30, {2, 1, 1});
  instance.graphicGroup = 8;
  instance.level = 9; // not written: the instance carries every level
  // Written from the original record, because the computed matrix is checked in it afterwards.
  ASSERT_EQ(dgnEntWrite(h, &instance), 0);
  // R S of rotation 30 and scale (2, 1, 1), left in the record.
  const double c = std::cos(30 * M_PI / 180), s = std::sin(30 * M_PI / 180);
  const double rs[9] = {2 * c, -s, 0, 2 * s, c, 0, 0, 0, 1};
  for (size_t i = 0; i < 9; ++i)
    EXPECT_NEAR(instance.body.cell.matrix[i], rs[i], 1e-12) << i;
  WordList w = FileWords(h);
  // Type 35 is 0x23 and level 63 is 0x3F. The component bit is clear because no cell is open.
  EXPECT_EQ(w[kFirst], 0x233F);
  EXPECT_EQ(w[kFirst + 1], 88);
  EXPECT_EQ(w[kFirst + 14], 8);
  EXPECT_EQ(w[kFirst + 15], 74);
  EXPECT_EQ(w[kFirst + 16], 0x0200);
  // Colour and weight are not written, and word 18 is 0, since an instance has no components to
  // count.
  EXPECT_EQ(Slice(w, kFirst + 17, 5), (WordList{0, 0, 0, 0, 1}));
  EXPECT_EQ(Slice(w, kFirst + 22, 4), WordList(4, 0xFFFF));
  const double four[4] = {rs[0], rs[1], rs[3], rs[4]};
  for (size_t i = 0; i < 4; ++i)
    EXPECT_NEAR(D(w, kFirst + 38 + 4 * i), four[i], 1e-12) << i;
  // The 2D matrix ends after 16 words at word 54; the unused 20 words run up to the origin at word
  // 74.
  EXPECT_EQ(Slice(w, kFirst + 54, 20), WordList(20, 0));
  EXPECT_EQ(LowFirst(w, kFirst + 74), 3000);
  EXPECT_EQ(w[kFirst + 74], 3000); // the low half first
  EXPECT_EQ(LowFirst(w, kFirst + 76), 4000);
  EXPECT_EQ(LowFirst(w, kFirst + 78), INT32_MIN); // a 2D file's z
  EXPECT_EQ(ByteText(w, 2 * kFirst + 164, 16), std::string("MH") + std::string(14, '\0'));
  // The origin give or take one master unit.
  EXPECT_EQ(RangeAt(w, kFirst + 2), 2000);
  EXPECT_EQ(RangeAt(w, kFirst + 4), 3000);
  EXPECT_EQ(RangeAt(w, kFirst + 8), 4000);
  EXPECT_EQ(RangeAt(w, kFirst + 10), 5000);
  EXPECT_EQ(w[kFirst + 90], 0xFFFF);
  dgnClose(h);

  const int16_t t = Create(Dim3(), "three.dgn");
  ASSERT_EQ(Write(t, CellRecord(35, "MH", {3, 4, 5})), 0);
  w = FileWords(t, "three.dgn");
  for (size_t i = 0; i < 9; ++i)
    EXPECT_EQ(D(w, kFirst + 38 + 4 * i), i % 4 == 0 ? 1.0 : 0.0) << i;
  EXPECT_EQ(LowFirst(w, kFirst + 78), 5000);
  EXPECT_EQ(RangeAt(w, kFirst + 6), 4000);
  EXPECT_EQ(RangeAt(w, kFirst + 12), 6000);
}

TEST_F(WriteTest, InstanceInsideACellKeepsTheLevelsBeforeIt) {
  const int16_t h = Create();
  ASSERT_EQ(Write(h, CellRecord(2, "GROUP", {0, 0, 0})), 0);
  ASSERT_EQ(Write(h, LineRecord({0, 0, 0}, {1, 1, 0}, 5)), 0);
  ASSERT_EQ(Write(h, CellRecord(35, "MH", {10, 10, 0})), 0);
  ASSERT_EQ(Write(h, Record(DGN_END_MARKER)), 0);
  const WordList w = FileWords(h);
  // Level 5 of the line, and level 63 of the instance.
  EXPECT_EQ(Slice(w, kFirst + 22, 4), (WordList{0x0010, 0, 0, 0x4000}));
  EXPECT_EQ(w[kFirst + 46 + 26], 0x23BF); // the instance is a component
  // The instance's range reaches one master unit past its origin: 10000 + 1000.
  EXPECT_EQ(RangeAt(w, kFirst + 8), 11000);
  // The header's own 27 words, the 26-word line and the 90-word instance.
  EXPECT_EQ(w[kFirst + 18], 27 + 26 + 90);
}

TEST_F(WriteTest, CellsOpenOnlyWhenNothingIsOpen) {
  const int16_t h = Create();
  const int16_t other = Create(Header{}, "other.dgn");
  ASSERT_EQ(Write(h, Record(12)), 0);
  EXPECT_EQ(Write(h, CellRecord(2, "A", {0, 0, 0})), -20);
  EXPECT_EQ(Write(h, Definition("A")), -20);
  // The second file has nothing open itself; the complex element open in the first one blocks it.
  EXPECT_EQ(Write(other, CellRecord(2, "A", {0, 0, 0})), -20);
  ASSERT_EQ(Write(h, LineRecord({0, 0, 0}, {1, 1, 0})), 0);
  ASSERT_EQ(Write(h, Record(DGN_END_MARKER)), 0);

  ASSERT_EQ(Write(h, Definition("A")), 0);
  // Taken after the definition's header is written, so an unchanged value shows that a refused
  // write added nothing.
  const int32_t end = EndWord(h);
  EXPECT_EQ(Write(h, CellRecord(2, "B", {0, 0, 0})), -20);
  EXPECT_EQ(Write(h, Definition("B")), -20);
  EXPECT_EQ(Write(other, Definition("B")), -20);
  EXPECT_EQ(EndWord(h), end);
  // A plain instance in the other file meanwhile leaves the open definition alone.
  ASSERT_EQ(Write(other, CellRecord(35, "X", {1, 1, 0})), 0);
  // The component bit is clear: the definition open in the first file does not mark elements
  // written to this one.
  EXPECT_EQ(FileWords(other, "other.dgn")[kFirst], 0x233F);
  // Off the design plane: refused, nothing written.
  EXPECT_EQ(Write(h, CellRecord(35, "X", {5e6, 0, 0})), -20);
  EXPECT_EQ(EndWord(h), end);
  ASSERT_EQ(dgnClose(h), 0); // completes the definition
  // Read straight from disk because the handle is closed. The definition follows the 28-word
  // complex header and its 26-word line, and without components it closes at level 0.
  EXPECT_EQ(AsWords(ReadFile(Path("out.dgn")))[kFirst + 28 + 26], 0x2200);
  EXPECT_EQ(Write(other, CellRecord(2, "C", {-5e6, 0, 0})), -20);
  // The write refused just before left no cell open, so this one succeeds.
  EXPECT_EQ(Write(other, CellRecord(2, "C", {0, 0, 0})), 0);
}

TEST_F(WriteTest, ReaderGivesBackCellsDefinitionsAndInstances) {
  for (int dim : {2, 3}) {
    Header hd;
    hd.dimension = dim;
    const std::string name = "cells" + std::to_string(dim) + ".dgn";
    const int16_t h = Create(hd, name);
    const double z = dim == 3 ? 6.5 : 0.0;
    // Three distinct scales; 2D cells read z's scale as x's.
    const DgnEntity cell = CellRecord(2, "ROAD", {12.5, -4, z}, 30, {2, 0.5, 3.25});
    const DgnEntity turned = CellRecord(2, "TURN", {1, 2, z}, 250, {1.5, 3, 0.75});
    const DgnEntity def = Definition("PIT");
    const DgnEntity instance = CellRecord(35, "PIT", {20, 30, z}, 120, {0.5, 2, 1.25});
    for (const DgnEntity &e :
         {cell, LineRecord({12.5, -4, z}, {14, -2, z}, 3), Record(DGN_END_MARKER), turned,
          Record(DGN_END_MARKER), def, VertexRecord(4, {{0, 0, z}, {1, 0, z}}, 11),
          LineRecord({0, 0, z}, {0, 1, z}, 4), Record(DGN_END_MARKER), instance})
      ASSERT_EQ(Write(h, e), 0) << e.type;
    ASSERT_EQ(dgnClose(h), 0);

    const Walk read = ReadBack(name);
    // End markers come back as 101, so records line up with the writes by index; -99 ends the
    // walk.
    ASSERT_EQ(read.results, (std::vector<int>{2, 3, 101, 2, 101, 34, 4, 3, 101, 35, -99})) << dim;
    for (const auto &[got, want] :
         {std::pair{&read.records[0], &cell}, std::pair{&read.records[3], &turned},
          std::pair{&read.records[9], &instance}}) {
      const auto &g = got->body.cell;
      const auto &e = want->body.cell;
      EXPECT_EQ(std::string(g.name), std::string(e.name)) << dim;
      EXPECT_NEAR(g.rotation, e.rotation, 0.001) << dim << " " << e.name;
      // One matrix step is 1 / 214748, about 4.7e-6, so truncating the two entries of a column
      // keeps the scale within 1e-5.
      EXPECT_NEAR(g.scale[0], e.scale[0], 1e-5) << dim << " " << e.name;
      EXPECT_NEAR(g.scale[1], e.scale[1], 1e-5) << dim << " " << e.name;
      EXPECT_NEAR(g.scale[2], dim == 3 ? e.scale[2] : e.scale[0], 1e-5) << dim << " " << e.name;
      for (int axis = 0; axis < dim; ++axis)
        EXPECT_NEAR(g.origin[axis], e.origin[axis], 1e-3) << dim << " " << e.name;
    }
    // Written with level 0, the cell reads back with the level of its one component.
    EXPECT_EQ(read.records[0].level, 3);
    EXPECT_EQ(read.records[1].component, 1);
    EXPECT_EQ(std::string(read.records[5].body.sharedCell.name), "PIT");
    // The lower of the component levels 11 and 4, although the level 11 element was written first.
    EXPECT_EQ(read.records[5].level, 4);
    EXPECT_EQ(read.records[6].body.vertices.count, 2);
    EXPECT_EQ(read.records[6].level, 11);
  }
}

// A cell turned by 0, 30, 90 and -45 degrees with x scale 2 and y scale 0.5 reads back with
// that rotation (in [0, 360)) and those scales, written from its rotation (matrixFlag 0) or
// from the matrix the reader gave (matrixFlag 1), in 2D and 3D files. The 2D words are
// R11, R12, R21, R22 of R S: at 30 degrees 2 cos 30, -0.5 sin 30, 2 sin 30, 0.5 cos 30.
TEST_F(WriteTest, CellRotationsAndScalesReadBackAsWritten) {
  const double rotations[] = {0, 30, 90, -45};
  for (int dim : {2, 3}) {
    Header hd;
    hd.dimension = dim;
    const std::string name = "turned" + std::to_string(dim) + ".dgn";
    const int16_t h = Create(hd, name);
    std::vector<DgnEntity> cells;
    for (double r : rotations)
      cells.push_back(CellRecord(2, "C", {5, 6, 0}, r, {2, 0.5, 1.5}));
    for (const DgnEntity &c : cells) {
      ASSERT_EQ(Write(h, c), 0);
      ASSERT_EQ(Write(h, Record(DGN_END_MARKER)), 0);
    }
    if (dim == 2) {
      const WordList w = FileWords(h, name);
      const size_t at = kFirst + 46;        // the second cell, 30 degrees
      EXPECT_EQ(Value(w, at + 34), 371955); // 1.7320508 x 214748.3647
      // -53687.09 is cut toward zero.
      EXPECT_EQ(Value(w, at + 36), -53687); // -0.25
      EXPECT_EQ(Value(w, at + 38), 214748); // 1
      EXPECT_EQ(Value(w, at + 40), 92988);  // 0.4330127
    }
    ASSERT_EQ(dgnClose(h), 0);

    const Walk first = ReadBack(name);
    // A cell header and its end marker make two records, so cell i is at index 2 * i.
    ASSERT_EQ(first.records.size(), 2 * cells.size()) << dim;
    // Written back with the matrix as read, and read again.
    const std::string again = "again" + std::to_string(dim) + ".dgn";
    const int16_t h2 = Create(hd, again);
    for (size_t i = 0; i < cells.size(); ++i) {
      DgnEntity back = first.records[2 * i];
      back.body.cell.matrixFlag = 1;
      ASSERT_EQ(Write(h2, back), 0);
      ASSERT_EQ(Write(h2, Record(DGN_END_MARKER)), 0);
    }
    ASSERT_EQ(dgnClose(h2), 0);
    const Walk second = ReadBack(again);
    ASSERT_EQ(second.records.size(), first.records.size());

    for (const Walk *read : {&first, &second})
      for (size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(std::to_string(dim) + "D at " + std::to_string(rotations[i]) +
                     (read == &first ? "" : ", written back"));
        const auto &g = read->records[2 * i].body.cell;
        // Adding 360 before fmod brings -45 to 315 and leaves 0, 30 and 90 as they are.
        EXPECT_NEAR(g.rotation, std::fmod(rotations[i] + 360, 360), 1e-4);
        EXPECT_NEAR(g.scale[0], 2, 1e-5);
        EXPECT_NEAR(g.scale[1], 0.5, 1e-5);
        // A 2D file stores no z scale, so the reader gives back the x scale, 2.
        EXPECT_NEAR(g.scale[2], dim == 3 ? 1.5 : 2, 1e-5);
        EXPECT_NEAR(g.origin[0], 5, 1e-9);
        EXPECT_NEAR(g.origin[1], 6, 1e-9);
      }
  }
}
