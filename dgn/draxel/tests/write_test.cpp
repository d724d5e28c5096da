// Appending elements: the exact words of lines, line strings, shapes, curves and complex
// elements, the end-of-design word after every append, refusals, and reading back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "write_fixture.h"
#include "writer.h"

using namespace dgntest;

TEST_F(WriteTest, LineIsItsTwentySixWordsAndTheFileStaysTerminated) {
  const int16_t h = Create();
  ASSERT_EQ(h, 1);
  ASSERT_EQ(Write(h, (LineRecord({0, 0, 0}, {1, 2, 0}))), 0);
  WordList w = FileWords(h);
  const WordList expected = {0x0301, 24,     0x8000, 0x0000, 0x8000, 0x0000, 0x8000,
                             0x0000, 0x8000, 0x03E8, 0x8000, 0x07D0, 0x7FFF, 0xFFFF,
                             0,      10,     0x0200, 0x0310, 0,      0,      0,
                             0,      0,      0x03E8, 0,      0x07D0};
  EXPECT_EQ(Slice(w, kFirst, 26), expected);
  EXPECT_EQ(w[kFirst + 26], 0xFFFF);
  EXPECT_TRUE(draxel::g_slots[0].write.modified);

  // A line string of two vertices after it, terminated again.
  ASSERT_EQ(Write(h, (VertexRecord(4, Diagonal(2)))), 0);
  w = FileWords(h);
  const size_t at = kFirst + 26;
  EXPECT_EQ(w[at], 0x0401);
  EXPECT_EQ(w[at + 1], 25);
  EXPECT_EQ(w[at + 15], 11);
  EXPECT_EQ(w[at + 18], 2);
  EXPECT_EQ(Value(w, at + 23), 1000);
  EXPECT_EQ(Value(w, at + 25), 2000);
  EXPECT_EQ(w[at + 27], 0xFFFF);
  EXPECT_EQ(EndWord(h), static_cast<int32_t>(at + 27));

  ASSERT_EQ(dgnClose(h), 0);
  const Bytes file = ReadFile(Path("out.dgn"));
  ASSERT_EQ(file.size() % 512, 0u);
  const size_t end = 2 * (at + 27);
  EXPECT_EQ(file[end], 0xFF);
  EXPECT_EQ(file[end + 1], 0xFF);
  for (size_t i = end + 2; i < file.size(); ++i)
    ASSERT_EQ(file[i], 0) << i;
}

TEST_F(WriteTest, ThreeDimensionalLineAndUorConversion) {
  const int16_t h = Create(Dim3());
  ASSERT_EQ(Write(h, (LineRecord({0, 0, 0}, {1, 2, 3}))), 0);
  const WordList w = FileWords(h);
  EXPECT_EQ(w[kFirst], 0x0301);
  EXPECT_EQ(w[kFirst + 1], 28);
  EXPECT_EQ(w[kFirst + 15], 14);
  const int64_t range[6] = {0, 0, 0, 1000, 2000, 3000};
  for (size_t i = 0; i < 6; ++i)
    EXPECT_EQ(RangeAt(w, kFirst + 2 + 2 * i), range[i]) << i;
  EXPECT_EQ(w[kFirst + 2], 0x8000);  // offset binary, high half first
  EXPECT_EQ(Value(w, kFirst + 24), 1000);
  EXPECT_EQ(Value(w, kFirst + 26), 2000);
  EXPECT_EQ(Value(w, kFirst + 28), 3000);
  EXPECT_EQ(w[kFirst + 30], 0xFFFF);
  dgnClose(h);

  // Origin offset (5, 7, 0): x at the offset and y 1.5 above it are 0 and 1500 UORs;
  // with one UOR per master unit a z of -2^31 becomes -2^31 + 1, x and y stay.
  Header moved = Dim3();
  moved.globalOrigin[0] = -5000;
  moved.globalOrigin[1] = -7000;
  const int16_t m = Create(moved, "moved.dgn");
  ASSERT_EQ(Write(m, (LineRecord({5, 8.5, 0}, {5.0015, 7.0025, -0.0014}))), 0);
  WordList mw = FileWords(m, "moved.dgn");
  EXPECT_EQ(Value(mw, kFirst + 18), 0);
  EXPECT_EQ(Value(mw, kFirst + 20), 1500);
  EXPECT_EQ(Value(mw, kFirst + 24), 1);   // 1.5 truncated toward zero
  EXPECT_EQ(Value(mw, kFirst + 26), 2);   // 2.5 as well
  EXPECT_EQ(Value(mw, kFirst + 28), -1);  // -1.4 toward zero
  dgnClose(m);

  Header unit = Dim3();
  unit.subPerMaster = 1;
  unit.uorPerSub = 1;
  const int16_t u = Create(unit, "unit.dgn");
  ASSERT_EQ(Write(u, (LineRecord({-2147483648.0, -2147483648.0, -2147483648.0},
                                                    {0, 0, 2147483647.0}))),
            0);
  const WordList uw = FileWords(u, "unit.dgn");
  EXPECT_EQ(Value(uw, kFirst + 18), INT32_MIN);
  EXPECT_EQ(Value(uw, kFirst + 20), INT32_MIN);
  EXPECT_EQ(Value(uw, kFirst + 22), -2147483647);
  EXPECT_EQ(Value(uw, kFirst + 28), 2147483647);
  EXPECT_EQ(RangeAt(uw, kFirst + 6), -2147483647);  // z low from the raised value
}

TEST_F(WriteTest, ComplexChainOfThreeLines) {
  const int16_t h = Create();
  ASSERT_EQ(Write(h, (Record(12))), 0);
  // Until the close the reserved header ends the design.
  WordList w = FileWords(h);
  EXPECT_EQ(w[kFirst], 0xFFFF);
  EXPECT_EQ(w[kFirst + 28], 0xFFFF);
  ASSERT_EQ(Write(h, (LineRecord({0, 0, 0}, {1, 0, 0}, 4))), 0);
  ASSERT_EQ(Write(h, (LineRecord({1, 0, 0}, {1, 3, 0}, 5))), 0);
  DgnEntity third = LineRecord({1, 3, 0}, {-2, 3, 0}, 6);
  third.colour = 7;
  third.graphicGroup = 9;
  ASSERT_EQ(dgnEntWrite(h, &third), 0);
  EXPECT_EQ(draxel::g_write.complexBit, 0x80);
  ASSERT_EQ(Write(h, (Record(DGN_END_MARKER))), 0);
  EXPECT_EQ(draxel::g_write.complexBit, 0);
  w = FileWords(h);
  EXPECT_EQ(w[kFirst], 0x0C06);  // type 12, level of the third line
  EXPECT_EQ(w[kFirst + 1], 26);
  EXPECT_EQ(w[kFirst + 14], 9);
  EXPECT_EQ(w[kFirst + 15], 4);
  EXPECT_EQ(w[kFirst + 16], 0x0A00);
  EXPECT_EQ(w[kFirst + 17], 0x0710);
  EXPECT_EQ(w[kFirst + 18], 9 + 3 * 26);
  EXPECT_EQ(w[kFirst + 19], 3);
  for (size_t i = 20; i < 28; ++i)
    EXPECT_EQ(w[kFirst + i], 0) << i;
  const int64_t range[4] = {-2000, 0, 1000, 3000};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(RangeAt(w, kFirst + 2 + 2 * i), range[i]);
    EXPECT_EQ(RangeAt(w, kFirst + 8 + 2 * i), range[2 + i]);
  }
  for (size_t line = 0; line < 3; ++line)
    EXPECT_EQ(w[kFirst + 28 + 26 * line], 0x0384 + line) << line;
  EXPECT_EQ(w[kFirst + 28 + 78], 0xFFFF);
  ASSERT_EQ(dgnClose(h), 0);

  const Walk back = ReadBack();
  ASSERT_EQ(back.results, (std::vector<int>{12, 3, 3, 3, 101, -99}));
  EXPECT_EQ(back.records[0].body.complexHeader.count, 3);
  EXPECT_EQ(back.records[0].level, 6);
  for (size_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(back.records[i].component, 1);
    EXPECT_EQ(back.records[i].level, static_cast<int16_t>(3 + i));
  }
  EXPECT_DOUBLE_EQ(back.records[3].body.line.end[0], -2.0);
  EXPECT_EQ(back.records[3].colour, 7);
}

// Components of 65526 words: 154 line strings of 101 vertices (423 words each), two of 40
// (179) and a line (26). After a reserved header (28 words, 9 of them after word 18) they
// make word 18 exactly 65535.
void WriteFullComplexBody(int16_t h, double x) {
  const auto along = [&](int n) {
    std::vector<Xyz> points;
    for (int i = 0; i < n; ++i)
      points.push_back({x + 0.01 * i, 1.0, 0});
    return points;
  };
  for (int i = 0; i < 154; ++i)
    ASSERT_EQ(Write(h, VertexRecord(4, along(101), 2)), 0) << i;
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(Write(h, VertexRecord(4, along(40), 2)), 0);
  ASSERT_EQ(Write(h, LineRecord({x, 0, 0}, {x + 1, 0, 0}, 2)), 0);
}

TEST_F(WriteTest, ComplexHeadersPastTheirLengthWordAreRefusedAndLeaveTheFile) {
  const int16_t h = Create();
  // Word 18 at its largest is written.
  ASSERT_EQ(Write(h, Record(12)), 0);
  WriteFullComplexBody(h, 0);
  ASSERT_EQ(EndWord(h) - static_cast<int32_t>(kFirst) - 19, 65535);
  ASSERT_EQ(Write(h, Record(DGN_END_MARKER)), 0);
  WordList w = FileWords(h);
  EXPECT_EQ(w[kFirst + 18], 0xFFFF);
  EXPECT_EQ(w[kFirst + 19], 157);

  // One word more: the close is refused and the element with its components leaves the
  // design, which goes on where it stood before.
  const auto refused = [&](const DgnEntity &open, double x) {
    const int32_t at = EndWord(h);
    ASSERT_EQ(Write(h, open), 0);
    WriteFullComplexBody(h, x);
    ASSERT_EQ(Write(h, LineRecord({x, 0, 0}, {x, 1, 0}, 2)), 0);
    EXPECT_EQ(Write(h, Record(DGN_END_MARKER)), -20);
    EXPECT_EQ(EndWord(h), at);
  };
  refused(Record(14), 100);
  EXPECT_EQ(draxel::g_write.complexBit, 0);
  EXPECT_EQ(Write(h, Record(DGN_END_MARKER)), 0);  // nothing is left open

  // Inside a cell: the cell goes on without the refused complex element's range or levels.
  DgnEntity cell = Record(2, 0);
  std::strncpy(cell.body.cell.name, "KERB", DGN_NAME_SIZE - 1);
  cell.body.cell.scale[0] = cell.body.cell.scale[1] = cell.body.cell.scale[2] = 1;
  const int32_t cellAt = EndWord(h);
  ASSERT_EQ(Write(h, cell), 0);
  refused(Record(12), 200);
  EXPECT_EQ(draxel::g_write.complexBit, 0x80);
  ASSERT_EQ(Write(h, LineRecord({3, 4, 0}, {5, 6, 0}, 7)), 0);
  ASSERT_EQ(Write(h, Record(DGN_END_MARKER)), 0);
  w = FileWords(h);
  EXPECT_EQ(RangeAt(w, static_cast<size_t>(cellAt) + 2), 3000);
  EXPECT_EQ(RangeAt(w, static_cast<size_t>(cellAt) + 8), 5000);
  EXPECT_EQ(w[static_cast<size_t>(cellAt) + 22], 1u << 6);  // level 7 alone

  // A cell past its length word is refused the same way.
  refused(cell, 300);
  ASSERT_EQ(Write(h, LineRecord({0, 0, 0}, {9, 9, 0}, 3)), 0);
  ASSERT_EQ(dgnClose(h), 0);

  const Walk back = ReadBack();
  std::vector<int> types = {12};
  types.insert(types.end(), 156, 4);
  types.insert(types.end(), {3, 101, 2, 3, 101, 3, -99});
  EXPECT_EQ(back.results, types);
  EXPECT_DOUBLE_EQ(back.records.back().body.line.end[0], 9.0);
}

TEST_F(WriteTest, FilledShapeCarriesTheFillLinkageOnlyOutsideComplexElements) {
  const std::vector<Xyz> square = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}};
  const int16_t h = Create();
  DgnEntity shape = VertexRecord(6, square);
  shape.filled = 1;
  shape.colour = 42;
  shape.elementClass = 3;
  ASSERT_EQ(dgnEntWrite(h, &shape), 0);
  WordList w = FileWords(h);
  EXPECT_EQ(w[kFirst], 0x0601);
  EXPECT_EQ(w[kFirst + 1], 45);
  EXPECT_EQ(w[kFirst + 15], 23);
  EXPECT_EQ(w[kFirst + 16], 0x0A03);
  EXPECT_EQ(Slice(w, kFirst + 39, 8), (WordList{0x1007, 0x0041, 0x0802, 0x0001, 42, 0, 0, 0}));
  EXPECT_EQ(w[kFirst + 47], 0xFFFF);
  EXPECT_FALSE(draxel::g_write.linkagePresent);

  // The same shape as the component of a complex shape: no linkage.
  ASSERT_EQ(Write(h, (Record(14))), 0);
  ASSERT_EQ(dgnEntWrite(h, &shape), 0);
  ASSERT_EQ(Write(h, (Record(DGN_END_MARKER))), 0);
  w = FileWords(h);
  const size_t component = kFirst + 47 + 28;
  EXPECT_EQ(w[component], 0x0681);
  EXPECT_EQ(w[component + 1], 37);
  EXPECT_EQ(w[component + 16], 0x0203);
  EXPECT_EQ(w[component + 39], 0xFFFF);
  EXPECT_EQ(w[kFirst + 47], 0x0E01);
  EXPECT_EQ(w[kFirst + 47 + 16], 0x0A03);
  // A plain shape after it carries its linkage again.
  ASSERT_EQ(dgnEntWrite(h, &shape), 0);
  w = FileWords(h);
  EXPECT_EQ(w[component + 39 + 1], 45);
  ASSERT_EQ(dgnClose(h), 0);

  const Walk back = ReadBack();
  ASSERT_EQ(back.results, (std::vector<int>{6, 14, 6, 101, 6, -99}));
  EXPECT_EQ(back.records[0].filled, 1);
  EXPECT_EQ(back.records[2].filled, 0);
  EXPECT_EQ(back.records[0].elementClass, 3);
  ASSERT_EQ(back.records[0].body.vertices.count, 5);
  EXPECT_DOUBLE_EQ(back.records[0].body.vertices.points[2][1], 4.0);
}

namespace {

// The x, y values of the vertices of the curve element at word `at`.
std::vector<std::array<int32_t, 2>> CurveVertices(const WordList &w, size_t at, int dim) {
  std::vector<std::array<int32_t, 2>> v;
  for (int i = 0; i < w[at + 18]; ++i) {
    const size_t p = at + 19 + 2 * static_cast<size_t>(dim * i);
    v.push_back({Value(w, p), Value(w, p + 2)});
  }
  return v;
}

}  // namespace

TEST_F(WriteTest, CurvesWithTheirTangentPointsAndSplitting) {
  Header unit;  // one UOR per master unit: the record's values are UORs
  unit.subPerMaster = 1;
  unit.uorPerSub = 1;
  int16_t h = Create(unit);
  ASSERT_EQ(Write(h, (VertexRecord(11, {{0, 0, 0}, {10, 0, 0}}))), 0);
  WordList w = FileWords(h);
  EXPECT_EQ(w[kFirst], 0x0B01);
  EXPECT_EQ(w[kFirst + 18], 6);
  EXPECT_EQ(w[kFirst + 1], 41);
  EXPECT_EQ(w[kFirst + 15], 27);
  EXPECT_EQ(CurveVertices(w, kFirst, 2),
            (std::vector<std::array<int32_t, 2>>{{-10, 0}, {-5, 0}, {0, 0}, {10, 0}, {15, 0}, {20, 0}}));
  EXPECT_EQ(RangeAt(w, kFirst + 2), 0);  // the range is of the vertices only
  EXPECT_EQ(RangeAt(w, kFirst + 8), 10);
  dgnClose(h);

  // Vertex i at (i^2, i) in UORs; the elements each curve becomes, by first word.
  struct Case {
    int dimension, count;
    std::vector<int> sizes;  // word 18 of each element
  } const cases[] = {{2, 97, {101}}, {2, 98, {101, 6}}, {3, 101, {104, 6}}, {3, 100, {104}}};
  int file = 0;
  for (const Case &c : cases) {
    Header hd = unit;
    hd.dimension = c.dimension;
    const std::string name = "curve" + std::to_string(file++) + ".dgn";
    h = Create(hd, name);
    ASSERT_GT(h, 0);
    std::vector<Xyz> points;
    for (int i = 0; i < c.count; ++i)
      points.push_back({double(i) * i, double(i), 0});
    ASSERT_EQ(Write(h, VertexRecord(11, points)), 0);
    w = FileWords(h, name);
    std::vector<int> sizes;
    std::vector<std::vector<std::array<int32_t, 2>>> elements;
    for (size_t at = kFirst; w[at] != 0xFFFF; at += w[at + 1] + 2u) {
      EXPECT_EQ(w[at], 0x0B01);
      sizes.push_back(w[at + 18]);
      elements.push_back(CurveVertices(w, at, c.dimension));
    }
    EXPECT_EQ(sizes, c.sizes) << c.dimension << " " << c.count;
    auto vertex = [](int i) { return std::array<int32_t, 2>{(i - 1) * (i - 1), i - 1}; };  // 1-based
    if (c.count == 98) {
      // 1 to 97, trailing points 98 and the extension past it; then 97 and 98.
      EXPECT_EQ(elements[0][2], vertex(1));
      EXPECT_EQ(elements[0][98], vertex(97));
      EXPECT_EQ(elements[0][99], vertex(98));
      const auto v97 = vertex(97), v98 = vertex(98);
      EXPECT_EQ(elements[0][100], (std::array<int32_t, 2>{2 * v98[0] - v97[0], 2 * v98[1] - v97[1]}));
      EXPECT_EQ(elements[1][0], vertex(96));
      EXPECT_EQ(elements[1][1], vertex(97));
      EXPECT_EQ(elements[1][2], vertex(97));
      EXPECT_EQ(elements[1][3], vertex(98));
      // Extrapolated: 98 + d / 2 and 98 + d with d = 98 - 97 = (193, 1).
      EXPECT_EQ(elements[1][4], (std::array<int32_t, 2>{v98[0] + 97, v98[1] + 1}));  // 96.5 up
      EXPECT_EQ(elements[1][5], (std::array<int32_t, 2>{v98[0] + 193, v98[1] + 1}));
    }
    if (c.dimension == 3 && c.count == 101) {
      EXPECT_EQ(elements[0][101], vertex(100));
      EXPECT_EQ(elements[0][102], vertex(101));
      EXPECT_EQ(elements[1][2], vertex(100));
      EXPECT_EQ(elements[1][3], vertex(101));
    }
    ASSERT_EQ(dgnClose(h), 0);
    // The reader gives each element's own vertices back.
    const Walk back = ReadBack(name);
    ASSERT_EQ(back.records.size(), c.sizes.size());
    EXPECT_EQ(back.records[0].body.vertices.count, c.sizes[0] - 4);
    const auto &last = back.records.back().body.vertices;
    EXPECT_DOUBLE_EQ(last.points[last.count - 1][1], c.count - 1.0);
  }
}

TEST_F(WriteTest, LongCurvesSplitAsTheRuleSays) {
  // 194 and 195 vertices cannot be one record; the split is checked on the routine the
  // writer uses, with its own vertices.
  Header unit;
  unit.subPerMaster = 1;
  unit.uorPerSub = 1;
  for (int count : {194, 195}) {
    const std::string name = "long" + std::to_string(count) + ".dgn";
    const int16_t h = Create(unit, name);
    ASSERT_GT(h, 0);
    draxel::Slot &slot = draxel::g_slots[h - 1];
    draxel::g_current = h;
    const DgnEntity e = Record(11);
    // Only the first 101 fit in the record: write through a larger vertex list.
    std::vector<double> shifted;
    for (int i = 0; i < count; ++i) {
      shifted.push_back(double(i) * 3 + 2147483648.0);
      shifted.push_back(double(i) + 2147483648.0);
    }
    EXPECT_EQ(draxel::WriteCurvePoints(slot, e, shifted.data(), count), 0);
    const WordList w = FileWords(h, name);
    std::vector<std::vector<std::array<int32_t, 2>>> elements;
    for (size_t at = kFirst; w[at] != 0xFFFF; at += w[at + 1] + 2u)
      elements.push_back(CurveVertices(w, at, 2));
    auto vertex = [](int i) { return std::array<int32_t, 2>{3 * (i - 1), i - 1}; };
    if (count == 194) {
      ASSERT_EQ(elements.size(), 2u);
      EXPECT_EQ(elements[0].size(), 101u);
      EXPECT_EQ(elements[1].size(), 101u);
      EXPECT_EQ(elements[0][99], vertex(98));
      EXPECT_EQ(elements[0][100], vertex(99));
      EXPECT_EQ(elements[1][0], vertex(96));
      EXPECT_EQ(elements[1][1], vertex(97));
      EXPECT_EQ(elements[1][2], vertex(98));
    } else {
      ASSERT_EQ(elements.size(), 3u);
      EXPECT_EQ(elements[2].size(), 6u);
      // The middle element ends at 194, followed by 195 and the extension past it.
      EXPECT_EQ(elements[1][98], vertex(194));
      EXPECT_EQ(elements[1][99], vertex(195));
      EXPECT_EQ(elements[1][100], (std::array<int32_t, 2>{3 * 195, 195}));
      EXPECT_EQ(elements[2][0], vertex(193));
      EXPECT_EQ(elements[2][1], vertex(194));
      EXPECT_EQ(elements[2][2], vertex(194));
      EXPECT_EQ(elements[2][3], vertex(195));
    }
    dgnClose(h);
  }
}

TEST_F(WriteTest, RefusedRecordsWriteNothing) {
  const int16_t h = Create();
  const DgnEntity line = LineRecord({0, 0, 0}, {1, 2, 0});
  EXPECT_EQ(Write(0, line), -10);
  EXPECT_EQ(Write(6, line), -10);
  EXPECT_EQ(Write(3, line), -2);
  EXPECT_EQ(dgnEntWrite(h, nullptr), -20);
  EXPECT_EQ(Write(h, Record(5)), -20);
  EXPECT_EQ(Write(h, Record(DGN_END_MARKER)), 0);  // nothing open
  EXPECT_EQ(Write(h, Record(1)), 0);

  DgnEntity tooFew = VertexRecord(4, Diagonal(1));
  DgnEntity tooMany = VertexRecord(4, Diagonal(101));
  tooMany.body.vertices.count = 102;
  DgnEntity thinShape = VertexRecord(6, Diagonal(2));
  DgnEntity oneCurve = VertexRecord(11, Diagonal(1));
  DgnEntity negative = VertexRecord(4, Diagonal(2), -1);
  DgnEntity high = LineRecord({0, 0, 0}, {1, 1, 0}, 64);
  // 1000 UORs per master unit: the plane reaches 2147483.647 master units each way.
  DgnEntity outside = LineRecord({0, 0, 0}, {2147483.648, 0, 0});
  DgnEntity below = LineRecord({-2147483.649, 0, 0}, {0, 0, 0});
  DgnEntity notNumber = LineRecord({std::nan(""), 0, 0}, {0, 0, 0});
  DgnEntity curveOutside = VertexRecord(11, {{0, 0, 0}, {0, 1e12, 0}});
  for (const DgnEntity *e : {&tooFew, &tooMany, &thinShape, &oneCurve, &negative, &high,
                             &outside, &below, &notNumber, &curveOutside})
    EXPECT_EQ(Write(h, *e), -20) << e->type;
  EXPECT_FALSE(draxel::g_slots[0].write.modified);
  EXPECT_EQ(EndWord(h), 768);
  EXPECT_EQ(FileWords(h)[kFirst], 0xFFFF);

  // The plane's edges themselves are written.
  EXPECT_EQ(Write(h, LineRecord({-2147483.648, 0, 0}, {2147483.647, 0, 0})), 0);
  EXPECT_EQ(Write(h, VertexRecord(4, Diagonal(101), 63)), 0);
  EXPECT_EQ(dgnClose(h), 0);

  // A file opened for reading only takes no element.
  const int16_t r = dgnOpenR(Path("out.dgn").c_str(), 0);
  EXPECT_EQ(Write(r, line), -1);
  EXPECT_EQ(Write(r, Record(12)), -1);
  EXPECT_EQ(dgnClose(r), 0);
}

TEST_F(WriteTest, NestedOpensAreRefusedAndCloseCompletesWhatIsOpen) {
  const int16_t h = Create();
  const int16_t other = Create(Header{}, "other.dgn");
  ASSERT_EQ(Write(h, Record(12)), 0);
  EXPECT_EQ(Write(h, Record(14)), -20);
  EXPECT_EQ(Write(h, Record(12)), -20);
  EXPECT_EQ(Write(other, Record(12)), -20);  // one complex element across all files
  ASSERT_EQ(Write(h, LineRecord({0, 0, 0}, {1, 0, 0}, 2)), 0);
  // An element of the other file meanwhile is a plain element, not a component.
  ASSERT_EQ(Write(other, LineRecord({0, 0, 0}, {1, 0, 0}, 3)), 0);
  EXPECT_EQ(FileWords(other, "other.dgn")[kFirst], 0x0303);
  ASSERT_EQ(Write(h, LineRecord({1, 0, 0}, {1, 1, 0}, 2)), 0);
  EXPECT_EQ(dgnClose(h), 0);  // completes the chain
  EXPECT_EQ(draxel::g_write.complexBit, 0);
  EXPECT_EQ(draxel::g_write.owner, 0);
  const Walk back = ReadBack();
  EXPECT_EQ(back.results, (std::vector<int>{12, 3, 3, 101, -99}));
  EXPECT_EQ(back.records[0].body.complexHeader.count, 2);

  // The other file's chain may now open.
  EXPECT_EQ(Write(other, Record(14)), 0);
  EXPECT_EQ(Write(other, Record(DGN_END_MARKER)), 0);
  EXPECT_EQ(Write(other, Record(DGN_END_MARKER)), 0);  // nothing open any more
  EXPECT_EQ(dgnClose(other), 0);
}

TEST_F(WriteTest, InitClearsTheWritersSharedState) {
  const int16_t h = Create();
  ASSERT_EQ(Write(h, Record(12)), 0);
  dgnInit();  // frees the slot without closing it
  EXPECT_EQ(draxel::g_write.complexBit, 0);
  const int16_t again = Create(Header{}, "again.dgn");
  ASSERT_EQ(again, 1);
  ASSERT_EQ(Write(again, LineRecord({0, 0, 0}, {1, 0, 0}, 2)), 0);
  EXPECT_EQ(FileWords(again, "again.dgn")[kFirst], 0x0302);
  EXPECT_EQ(Write(again, Record(DGN_END_MARKER)), 0);
}

TEST_F(WriteTest, FailedAppendIsReportedAndTheDesignStaysTerminated) {
  const int16_t h = Create();
  ASSERT_EQ(Write(h, LineRecord({0, 0, 0}, {1, 0, 0})), 0);
  // The file's descriptor swapped for a read-only one: block writes fail.
  draxel::Slot &slot = draxel::g_slots[h - 1];
  const int writable = slot.fd;
  slot.fd = ::open(Path("out.dgn").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(slot.fd, 0);
  const int32_t end = slot.endOfDesign;
  // 423 words: more than the rest of the block, which must then be written.
  EXPECT_EQ(Write(h, VertexRecord(4, Diagonal(101))), -1);
  EXPECT_EQ(slot.endOfDesign, end);
  // A complex element whose reserved header cannot be appended is not opened.
  slot.endOfDesign = 2048 - 2;
  slot.buffer.dirty = false;  // the block in the buffer is written below, when writable
  EXPECT_EQ(Write(h, Record(12)), -1);
  EXPECT_EQ(draxel::g_write.owner, 0);
  EXPECT_EQ(draxel::g_write.complexBit, 0);
  slot.endOfDesign = end;
  slot.buffer.dirty = true;
  ::close(slot.fd);
  slot.fd = writable;
  ASSERT_EQ(Write(h, LineRecord({0, 0, 0}, {0, 1, 0})), 0);
  ASSERT_EQ(dgnClose(h), 0);
  const Walk back = ReadBack();
  EXPECT_EQ(back.results, (std::vector<int>{3, 3, -99}));
}

TEST_F(WriteTest, CellClosesFromTheirState) {
  // The cell header writers set this state; here it is set by hand.
  const int16_t h = Create();
  draxel::Slot &slot = draxel::g_slots[h - 1];
  uint16_t reserved[28] = {};
  reserved[0] = 0x2200;
  draxel::g_current = h;
  draxel::g_write.failed = false;
  draxel::Puttfil(28, reserved);
  auto open = [&](int16_t type) {
    slot.write.inCell = true;
    slot.write.openType = type;
    slot.write.cellHeaderWord = static_cast<int32_t>(kFirst);
    draxel::g_write.owner = h;
    draxel::g_write.complexBit = 0x80;
    std::memset(draxel::g_write.levelMask, 0, sizeof draxel::g_write.levelMask);
    draxel::RangeReset(draxel::g_write.cellRange);
  };
  open(34);
  ASSERT_EQ(Write(h, LineRecord({0, 0, 0}, {1, 2, 0}, 17)), 0);
  ASSERT_EQ(Write(h, LineRecord({0, 0, 0}, {3, 1, 0}, 40)), 0);
  ASSERT_EQ(Write(h, Record(DGN_END_MARKER)), 0);
  WordList w = FileWords(h);
  EXPECT_EQ(w[kFirst], 0x2211);  // the lowest level used
  EXPECT_EQ(w[kFirst + 18], 9 + 2 * 26);
  EXPECT_EQ(Slice(w, kFirst + 22, 4), (WordList{0, 0x0001, 0x0080, 0}));
  EXPECT_EQ(RangeAt(w, kFirst + 8), 3000);
  EXPECT_EQ(RangeAt(w, kFirst + 10), 2000);
  EXPECT_EQ(w[kFirst + 28], 0x0391);
  EXPECT_EQ(slot.write.openType, 0);
  EXPECT_EQ(draxel::g_write.complexBit, 0);

  // Closed without components: level 0, not the 81 of an empty scan.
  open(34);
  ASSERT_EQ(Write(h, Record(DGN_END_MARKER)), 0);
  EXPECT_EQ(FileWords(h)[kFirst], 0x2200);

  // A complex chain inside a cell is a component of it; the close completes both.
  open(2);
  ASSERT_EQ(Write(h, Record(12)), 0);
  ASSERT_EQ(Write(h, LineRecord({0, 0, 0}, {1, 2, 0}, 5)), 0);
  ASSERT_EQ(Write(h, Record(DGN_END_MARKER)), 0);
  EXPECT_EQ(slot.write.openType, 2);
  EXPECT_EQ(draxel::g_write.complexBit, 0x80);
  const size_t chain = static_cast<size_t>(EndWord(h)) - 26 - 28;
  w = FileWords(h);
  EXPECT_EQ(w[chain], 0x0C85);
  ASSERT_EQ(dgnClose(h), 0);
  w = AsWords(ReadFile(Path("out.dgn")));
  EXPECT_EQ(w[kFirst], 0x0200);
  EXPECT_EQ(w[kFirst + 22], 0x0010);
}

TEST_F(WriteTest, ReaderGivesBackWhatWasWritten) {
  for (int dim : {2, 3}) {
    Header hd;
    hd.dimension = dim;
    hd.globalOrigin[0] = -5000;
    hd.globalOrigin[1] = -7000;
    hd.globalOrigin[2] = -2000;
    const std::string name = "back" + std::to_string(dim) + ".dgn";
    const int16_t h = Create(hd, name);
    ASSERT_GT(h, 0);
    const double z = dim == 3 ? 12.3456 : 2.0;  // a 2D file's z reads as its origin
    DgnEntity line = LineRecord({5.5, 8.25, z}, {-100.0625, 300.5, z});
    DgnEntity string = VertexRecord(4, {{10, 20, z}, {10.001, 20.002, z}, {-3, 4.5, z}}, 10);
    string.colour = 200;
    string.weight = 31;
    string.style = 7;
    string.elementClass = 2;
    string.graphicGroup = 4;
    DgnEntity shape = VertexRecord(6, {{0, 0, z}, {3, 0, z}, {3, 3, z}, {0, 0, z}}, 63);
    shape.filled = 1;
    DgnEntity curve = VertexRecord(11, {{0, 0, z}, {1, 1, z}, {2, 0, z}, {3, 1, z}, {4, 0, z}}, 0);
    DgnEntity piece1 = VertexRecord(4, {{0, 0, z}, {1, 0, z}}, 7);
    DgnEntity piece2 = VertexRecord(4, {{1, 0, z}, {1, 1, z}, {0, 0, z}}, 8);
    for (const DgnEntity &e : {line, string, shape, curve, Record(14), piece1, piece2,
                               Record(DGN_END_MARKER)})
      ASSERT_EQ(Write(h, e), 0) << e.type;
    ASSERT_EQ(dgnClose(h), 0);

    const Walk back = ReadBack(name);
    ASSERT_EQ(back.results, (std::vector<int>{3, 4, 6, 11, 14, 4, 4, 101, -99})) << dim;
    const double uor = 1.000001 / 1000;  // truncation loses up to one UOR
    auto near = [&](const double (&got)[3], const double (&want)[3], const char *what) {
      for (int axis = 0; axis < dim; ++axis) {
        EXPECT_NEAR(got[axis], want[axis], uor) << dim << what << axis;
      }
      if (dim == 2) {
        EXPECT_EQ(got[2], 2.0) << what;
      }
    };
    near(back.records[0].body.line.start, line.body.line.start, "line start");
    near(back.records[0].body.line.end, line.body.line.end, "line end");
    const DgnEntity &s = back.records[1];
    EXPECT_EQ(s.level, 10);
    EXPECT_EQ(s.colour, 200);
    EXPECT_EQ(s.weight, 31);
    EXPECT_EQ(s.style, 7);
    EXPECT_EQ(s.elementClass, 2);
    EXPECT_EQ(s.graphicGroup, 4);
    EXPECT_EQ(s.component, 0);
    for (const auto &[got, want] : {std::pair{&back.records[1], &string}, std::pair{&back.records[2], &shape},
                                    std::pair{&back.records[3], &curve}, std::pair{&back.records[5], &piece1},
                                    std::pair{&back.records[6], &piece2}}) {
      ASSERT_EQ(got->body.vertices.count, want->body.vertices.count) << dim << got->type;
      EXPECT_EQ(got->level, want->level);
      for (int i = 0; i < want->body.vertices.count; ++i)
        near(got->body.vertices.points[i], want->body.vertices.points[i], "vertex");
    }
    EXPECT_EQ(back.records[2].filled, 1);
    EXPECT_EQ(back.records[4].body.complexHeader.count, 2);
    EXPECT_EQ(back.records[4].level, 8);
    EXPECT_EQ(back.records[5].component, 1);
    EXPECT_EQ(back.records[6].component, 1);
  }
}

TEST(Wrap32, TruncatesTowardZeroAndWrapsModuloTwoToThe32) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    int32_t expected;
  } cases[] = {
      {0.0, 0},
      {-0.0, 0},
      {0.999, 0},
      {-0.999, 0},
      {-1.9, -1},
      {2147483647.9, 2147483647},
      {2147483648.0, INT32_MIN},
      {-2147483648.5, INT32_MIN},
      {-2147483649.0, 2147483647},
      {4294967296.0, 0},
      {4294967301.7, 5},
      {-4294967301.7, -5},
      {1e18, -1486618624},  // 10^18 = 232830643 * 2^32 + 2808348672
      {-1e18, 1486618624},
      {9223372036854774784.0, -1024},  // 2^63 - 1024
      {9223372036854775808.0, 0},      // 2^63
      {-9223372036854775808.0, 0},
      {1.8446744073709555e19, 4096},   // 2^64 + 4096
      {-1.8446744073709555e19, -4096},
      {1e300, 0},  // a multiple of 2^32
      {inf, 0},
      {-inf, 0},
      {std::nan(""), 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(draxel::Wrap32(c.value), c.expected) << c.value;
}
