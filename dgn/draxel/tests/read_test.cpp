// The element walk: nesting and end markers, hidden levels, level symbology, B-spline
// gathering, and elements whose counts do not fit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "elements.h"

using namespace dgntest;

namespace {

using Types = std::vector<int>;

// A byte offset, as the positions in the records are: 768 words of two bytes are 1536.
constexpr int kFirst = 1536;  // the first element after the 768-word header

// A design file whose header shows view 1 with the given flags and level words.
Bytes DesignWithView(uint16_t flags, const uint16_t (&levels)[4], std::initializer_list<Bytes> elements) {
  // The file is built whole and the view's words are then patched in place, so neither its size
  // nor the elements' positions change.
  Bytes all = Design(Header{}, elements);
  Put16(all, ViewOffset(1, 46), flags);
  // In the first word, bit n - 1 stands for level n, and a clear bit hides the level: 0xFFEF has
  // bit 4 clear and hides level 5, 0xFFFE has bit 0 clear and hides level 1.
  for (size_t i = 0; i < 4; ++i)
    Put16(all, ViewOffset(1, 48) + 2 * i, levels[i]);
  return all;
}

class ReadTest : public DgnTest {
 protected:
  // Each call writes the same t.dgn and expects handle 1, so a test that opens several files has
  // to close each one before it opens the next. A view of 0 opens the file without a view.
  int16_t Open(const Bytes &file, int16_t view = 0) {
    const int16_t h = dgnOpenR(Make("t.dgn", file).c_str(), view);
    EXPECT_EQ(h, 1);
    return h;
  }
};

}  // namespace

// The second round runs after dgnStartEntityRead and must give the same walk, so reaching the end
// may not spoil the handle for a restart.
TEST_F(ReadTest, HeaderIsNeverDeliveredAndTheEndIsFinal) {
  const int16_t h = Open(Design(Header{}, {Line2d(1, 0, 0, 1000, 2000)}));
  for (int round = 0; round < 2; ++round) {
    const Walk w = WalkAll(h);
    EXPECT_EQ(w.results, (Types{3, -99})) << round;
    ASSERT_EQ(w.records.size(), 1u);
    EXPECT_EQ(w.records[0].position, kFirst);
    // Coordinates arrive in master units: the 2000 UORs written, at 1000 a unit, read as 2.0.
    EXPECT_EQ(w.records[0].body.line.end[1], 2.0);
    DgnEntity e;
    EXPECT_EQ(dgnEntRead(h, &e), -99);  // stays at the end
    EXPECT_EQ(dgnStartEntityRead(h), 0);
  }
}

// Results are element types, with 101 closing a cell or complex element and -99 for the end of the
// design. The marker is due when the bytes announced in the header are used up, so it also comes
// when nothing follows the last part.
TEST_F(ReadTest, NestingOfCellsAndComplexElements) {
  const Bytes line = Line2d(1, 0, 0, 10, 10);
  const Bytes part = AsComponent(line);
  const Bytes piece = AsComponent(Vertices(4, 2, 1, {0, 0, 5, 5}));
  const Bytes deleted = Deleted(Line2d(1, 7, 7, 8, 8));

  // A chain of two pieces inside a cell, then a line outside both.
  Bytes chain = AsComponent(ComplexHeader(12, 1, 2, 2 * piece.size()));
  // The outer cell's length has to cover the chain's own header as well as its pieces. With
  // exactly this length the chain and the cell end at the same byte, and two markers follow each
  // other; one more part in the cell separates them as 101, 3, 101.
  const size_t chainBytes = chain.size() + 2 * piece.size();
  // A cell inside a complex shape: its header is passed over, its parts join the shape.
  const Bytes innerCell = AsComponent(Cell2dIdentity(1, piece.size()));

  // A cell inside a complex shape adds neither a 2 nor a 101 of its own. A deleted part is not
  // delivered either, but its bytes still count towards the cell's length; without them the marker
  // would come in the wrong place.
  struct Case {
    const char *name;
    Bytes file;
    Types expected;
  } const cases[] = {
      {"cell of three then a line",
       Design(Header{}, {Cell2dIdentity(1, 3 * part.size()), part, part, part, line}),
       {2, 3, 3, 3, 101, 3, -99}},
      {"file ends with the cell's last part",
       Design(Header{}, {Cell2dIdentity(1, 3 * part.size()), part, part, part}),
       {2, 3, 3, 3, 101, -99}},
      {"same without an end-of-design word",
       Design(Header{}, {Cell2dIdentity(1, 3 * part.size()), part, part, part}, false),
       {2, 3, 3, 3, 101, -99}},
      {"chain inside a cell",
       Design(Header{}, {Cell2dIdentity(1, chainBytes), chain, piece, piece, line}),
       {2, 12, 4, 4, 101, 101, 3, -99}},
      {"chain then a part inside a cell",
       Design(Header{}, {Cell2dIdentity(1, chainBytes + part.size()), chain, piece, piece, part}),
       {2, 12, 4, 4, 101, 3, 101, -99}},
      {"cell inside a complex shape",
       Design(Header{}, {ComplexHeader(14, 1, 2, innerCell.size() + 2 * piece.size()), innerCell,
                         piece, piece, line}),
       {14, 4, 4, 101, 3, -99}},
      {"deleted element between two lines", Design(Header{}, {line, deleted, line}), {3, 3, -99}},
      {"deleted part inside a cell",
       Design(Header{}, {Cell2dIdentity(1, 2 * part.size() + deleted.size()), part,
                         AsComponent(deleted), part, line}),
       {2, 3, 3, 101, 3, -99}},
  };
  for (const Case &c : cases) {
    const int16_t h = Open(c.file);
    EXPECT_EQ(TypesOf(h), c.expected) << c.name;
    dgnClose(h);
  }
}

TEST_F(ReadTest, EndMarkerClearsTheHeadAndComponentsAreMarked) {
  // The symbology word holds the colour in its high byte, then weight and style: 0x0719 is colour
  // 7, weight 3, style 1.
  const Bytes part = AsComponent(Graphic(3, 1, 52, 0x0719));
  const int16_t h = Open(Design(Header{}, {Cell2dIdentity(1, part.size()), part}));
  const Walk w = WalkAll(h);
  ASSERT_EQ(w.results, (Types{2, 3, 101, -99}));
  EXPECT_EQ(w.records[0].component, 0);
  EXPECT_EQ(w.records[1].component, 1);
  EXPECT_EQ(w.records[1].colour, 7);
  // The cell header takes 92 bytes, so its part starts at 1536 + 92 = 1628.
  EXPECT_EQ(w.records[1].position, kFirst + 92);
  // The part before the marker had colour 7 and component 1, so a head carried over from it would
  // show up in these checks.
  const DgnEntity &end = w.records[2];
  for (int16_t field : {end.level, end.colour, end.style, end.weight, end.graphicGroup,
                        end.elementClass, end.component, end.filled})
    EXPECT_EQ(field, 0);
  EXPECT_EQ(end.position, 0);
}

// A refused element gives -3 in its place in the results, and the walk goes on with the element
// after it.
TEST_F(ReadTest, RefusedElementsLeaveTheWalkGoing) {
  const Bytes line = Line2d(1, 0, 0, 10, 10);
  const Bytes part = AsComponent(line);
  // Word 1 counts the words after the first two: 770 - 2 = 768.
  Bytes tooLong = Graphic(3, 1, 2 * 770);  // word 1 = 768, more than the buffer holds
  // Two coordinates a vertex, so 102 vertices.
  Bytes manyVertices = Vertices(4, 2, 1, std::vector<int32_t>(2 * 102, 5));
  Bytes countPastEnd = Vertices(4, 2, 1, {0, 0, 1, 1, 2, 2});
  // The element holds three vertices; with the count at byte 36 raised to 4, the fourth would lie
  // past its end.
  Put16(countPastEnd, 36, 4);
  // The length still announces two parts, so this case shows that a refused cell's length is not
  // used to skip them.
  Bytes flatMatrix = Cell2d(1, {0, 0, 0, 0}, 0, 0, 2 * part.size());

  struct Case {
    const char *name;
    Bytes file;
    Types expected;
  } const cases[] = {
      {"too long for the buffer", Design(Header{}, {line, tooLong, line}), {3, -3, 3, -99}},
      {"more vertices than the record holds", Design(Header{}, {manyVertices, line}), {-3, 3, -99}},
      {"count past the element's end", Design(Header{}, {countPastEnd, line}), {-3, 3, -99}},
      // A refused cell opens no level: its parts arrive alone, with no end marker.
      {"cell with an all-zero matrix", Design(Header{}, {flatMatrix, part, part, line}),
       {-3, 3, 3, 3, -99}},
      {"element cut short by the end of the file",
       [&] {
         // Without an end-of-design word, dropping four bytes leaves the second line two words
         // short. That counts as the end of the file, so the result is -99 and not -3.
         Bytes f = Design(Header{}, {line, line}, false);
         f.resize(f.size() - 4);
         return f;
       }(),
       {3, -99}},
  };
  for (const Case &c : cases) {
    const int16_t h = Open(c.file);
    EXPECT_EQ(TypesOf(h), c.expected) << c.name;
    dgnClose(h);
  }
}

// A hidden cell or complex element goes with its components and leaves no end marker: in the view
// just the lines on levels 4, 0 and 6 remain.
TEST_F(ReadTest, HiddenLevelsArePassedOver) {
  const Bytes piece = AsComponent(Vertices(4, 2, 5, {0, 0, 5, 5}));
  Bytes hiddenCell = Cell2dIdentity(5, Line2d(5, 0, 0, 1, 1).size());
  const Bytes file = DesignWithView(0, {0xFFEF, 0xFFFF, 0xFFFF, 0xFFFF},  // level 5 off
                                    {Line2d(5, 0, 0, 1, 1), Line2d(4, 0, 0, 1, 1),
                                     ComplexHeader(12, 5, 2, 2 * piece.size()), piece, piece,
                                     hiddenCell, AsComponent(Line2d(5, 0, 0, 1, 1)),
                                     Line2d(0, 0, 0, 1, 1), Line2d(6, 0, 0, 1, 1)});
  int16_t h = Open(file, 1);
  Walk w = WalkAll(h);
  ASSERT_EQ(w.results, (Types{3, 3, 3, -99}));
  EXPECT_EQ(w.records[0].level, 4);
  EXPECT_EQ(w.records[1].level, 0);
  EXPECT_EQ(w.records[2].level, 6);
  dgnClose(h);

  // Opened without a view every level shows.
  h = Open(file, 0);
  // The same file in full: the chain is 12, 4, 4, 101 and the cell 2, 3, 101, the two runs that
  // the view left out.
  EXPECT_EQ(TypesOf(h), (Types{3, 3, 12, 4, 4, 101, 2, 3, 101, 3, 3, -99}));
  dgnClose(h);

  // Level 0 shows even when the view shows no level at all.
  h = Open(DesignWithView(0, {0, 0, 0, 0}, {Line2d(1, 0, 0, 1, 1), Line2d(0, 0, 0, 1, 1)}), 1);
  w = WalkAll(h);
  ASSERT_EQ(w.results, (Types{3, -99}));
  EXPECT_EQ(w.records[0].level, 0);
}

TEST_F(ReadTest, LevelSymbologyOverridesByTheTable) {
  // Entry n - 1 belongs to level n, so level 0 has no entry.
  std::vector<uint16_t> table(63, 0);
  table[2] = 7 << 8 | 4 << 3 | 2;  // level 3: colour 7, weight 4, style 2
  const uint16_t own = 1 << 8 | 1 << 3 | 1;
  // Bit 2 of the switches overrides the colour and bit 1 the weight; bit 0 works the other way
  // round and keeps the element's own style when set. So 5, binary 101, takes colour 7 from the
  // table and leaves weight 1 and style 1.
  struct Case {
    uint16_t switches;
    int level;
    int16_t colour, weight, style;
  } const cases[] = {
      {6, 3, 7, 4, 2},  // colour, weight and style (bit 0 clear) overridden
      {5, 3, 7, 1, 1},  // colour only
      {2, 3, 1, 4, 2},  // weight and style
      {6, 0, 1, 1, 1},  // level 0 keeps its own
  };
  for (const Case &c : cases) {
    Bytes file = DesignWithView(0x400, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
                                {LevelSymbology(c.switches, table), Graphic(3, c.level, 52, own)});
    const int16_t h = Open(file, 1);
    const Walk w = WalkAll(h);
    // The symbology element takes effect on what follows but is not delivered itself.
    ASSERT_EQ(w.results, (Types{3, -99}));
    EXPECT_EQ(w.records[0].colour, c.colour) << c.switches << " " << c.level;
    EXPECT_EQ(w.records[0].weight, c.weight) << c.switches << " " << c.level;
    EXPECT_EQ(w.records[0].style, c.style) << c.switches << " " << c.level;
    dgnClose(h);
  }
}

TEST_F(ReadTest, FillLinkageIsFound) {
  // A 2D shape with its attribute words at word 16 + word 15.
  auto shape = [](std::vector<uint16_t> linkage, uint16_t offset) {
    // Four 2D vertices end at byte 70, which is where the linkage goes.
    Bytes b = Vertices(6, 2, 1, {0, 0, 10, 0, 10, 10, 0, 0});
    const size_t at = b.size();
    b.resize(at + 2 * linkage.size());
    for (size_t i = 0; i < linkage.size(); ++i)
      Put16(b, at + 2 * i, linkage[i]);
    // The length has to be set again to take in the linkage: with eight linkage words the element
    // is 86 bytes or 43 words, and word 1 becomes 41.
    Put16(b, 2, static_cast<uint16_t>(b.size() / 2 - 2));
    Put16(b, 30, offset);
    Put16(b, 32, 0x0800);
    return b;
  };
  // The offset counts from word 16: byte 70 is word 35, and 35 - 16 = 19.
  const uint16_t offset = static_cast<uint16_t>(70 / 2 - 16);  // linkage at byte 70
  // The first four linkage words are enough for a match, and three are not. The third word counts
  // in either byte order.
  struct Case {
    const char *name;
    Bytes element;
    int16_t filled;
  } const cases[] = {
      {"fill linkage", shape({0x1007, 0x0041, 0x0802, 0x0001, 3, 0, 0, 0}, offset), 1},
      {"other order of its third word", shape({0x1007, 0x0041, 0x0208, 0x0001}, offset), 1},
      {"another linkage", shape({0x1007, 0x0042, 0x0802, 0x0001}, offset), 0},
      {"offset past the element", shape({0x1007, 0x0041, 0x0802, 0x0001}, 0x7FFF), 0},
      {"linkage cut short", shape({0x1007, 0x0041, 0x0802}, offset), 0},
  };
  for (const Case &c : cases) {
    const int16_t h = Open(Design(Header{}, {c.element}));
    const Walk w = WalkAll(h);
    // A linkage that is cut short or lies outside the element does not cause a refusal: the shape
    // still arrives, with filled at 0.
    ASSERT_EQ(w.results, (Types{6, -99})) << c.name;
    EXPECT_EQ(w.records[0].filled, c.filled) << c.name;
    dgnClose(h);
  }
}

TEST_F(ReadTest, BsplineCurveIsGatheredIntoOneRecord) {
  const std::vector<int32_t> five = {0, 0, 1000, 0, 2000, 1000, 3000, 1000, 4000, 0};
  const Bytes poles = Poles(2, 1, five);
  const int16_t h = Open(Design(Header{}, {CurveHeader(1, 4, false, false, 5, 0, poles.size()), poles,
                                          Line2d(1, 0, 0, 1, 1)}));
  const Walk w = WalkAll(h);
  ASSERT_EQ(w.results, (Types{27, 3, -99}));
  const auto &s = w.records[0].body.bspline;
  EXPECT_EQ(s.order, 4);
  EXPECT_EQ(s.poleCount, 5);
  EXPECT_EQ(s.closed, 0);
  EXPECT_EQ(s.rational, 0);
  // An open curve has poles + order - 2 knots in the record, here 5 + 4 - 2 = 7. The end knots
  // stand order - 1 = 3 times each, which leaves one knot between them.
  ASSERT_EQ(s.knotCount, 7);
  const double knots[7] = {0, 0, 0, 1, 2, 2, 2};
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(s.knots[i], knots[i]) << i;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(s.poles[i][0], five[2 * i] / 1000.0);
    EXPECT_EQ(s.poles[i][1], five[2 * i + 1] / 1000.0);
    // A curve without a weight element gets weight 1 for each pole.
    EXPECT_EQ(s.weights[i], 1.0);
  }
  // The head is the last element read while gathering.
  EXPECT_EQ(w.records[0].position, kFirst + 46);
  // So position names the pole element at 1536 + 46 = 1582, not the curve header at 1536, and the
  // component mark is the pole element's too.
  EXPECT_EQ(w.records[0].component, 1);
}

TEST_F(ReadTest, BsplineKnotsAndWeights) {
  const Bytes four = Poles(2, 1, {0, 0, 1000, 0, 1000, 1000, 0, 1000});
  const Bytes six = Poles(2, 1, {0, 0, 1000, 0, 2000, 0, 3000, 0, 4000, 0, 5000, 0});
  // The file gives just the inner knots of an open curve; the reader adds the ends, so 0.25, 0.5,
  // 0.75 becomes seven knots with 0 and 1 twice each for order 3. A closed curve without knots
  // gets whole numbers from 0.
  struct Case {
    const char *name;
    std::vector<Bytes> components;
    int order;
    bool closed, rational;
    int poles, knots;
    std::vector<double> expectedKnots;
    int expectedPoles;
  } const cases[] = {
      {"open, knots given", {six, Fractions(26, 1, {0.25, 0.5, 0.75})}, 3, false, false, 6, 3,
       {0, 0, 0.25, 0.5, 0.75, 1, 1}, 6},
      {"closed, no knots", {four}, 3, true, false, 4, 0, {0, 1, 2, 3, 4, 5, 6}, 6},
      {"closed, knots extended by the period", {four, Fractions(26, 1, {0.25, 0.75})}, 3, true,
       false, 4, 2, {-0.75, -0.25, 0.25, 0.75, 1.25, 1.75}, 6},
      {"rational", {six, Fractions(26, 1, {0.25, 0.5, 0.75}),
                    Fractions(28, 1, {1, 0.5, 0.5, 0.5, 0.5, 1})},
       3, false, true, 6, 3, {0, 0, 0.25, 0.5, 0.75, 1, 1}, 6},
  };
  for (const Case &c : cases) {
    // The curve header announces the bytes of all its components, so their sum is needed before
    // the header can be built.
    size_t bytes = 0;
    for (const Bytes &b : c.components)
      bytes += b.size();
    Bytes file = Design(Header{}, {CurveHeader(1, c.order, c.closed, c.rational, c.poles, c.knots, bytes)});
    file.pop_back();
    file.pop_back();  // the end-of-design word goes after the components
    for (const Bytes &b : c.components)
      file.insert(file.end(), b.begin(), b.end());
    file.push_back(0xFF);
    file.push_back(0xFF);
    const int16_t h = Open(file);
    const Walk w = WalkAll(h);
    ASSERT_EQ(w.results, (Types{27, -99})) << c.name;
    const auto &s = w.records[0].body.bspline;
    ASSERT_EQ(s.knotCount, static_cast<int>(c.expectedKnots.size())) << c.name;
    for (size_t i = 0; i < c.expectedKnots.size(); ++i)
      EXPECT_NEAR(s.knots[i], c.expectedKnots[i], 1e-9) << c.name << " knot " << i;
    ASSERT_EQ(s.poleCount, c.expectedPoles) << c.name;
    // Here k is order - 1 = 2, so the four poles in the file become six.
    if (c.closed) {  // the first k poles repeat at the end
      EXPECT_EQ(s.poles[4][0], s.poles[0][0]) << c.name;
      EXPECT_EQ(s.poles[5][0], s.poles[1][0]) << c.name;
    }
    for (int i = 0; i < s.poleCount; ++i)
      EXPECT_NEAR(s.weights[i], c.rational && i > 0 && i < 5 ? 0.5 : 1.0, 1e-9) << c.name << " " << i;
    dgnClose(h);
  }
}

// A refused curve gives a single -3 and its components are skipped with it, unlike those of a
// refused cell, which arrive alone.
TEST_F(ReadTest, BsplineThatCannotBeWholeIsRefused) {
  const Bytes line = Line2d(1, 0, 0, 1, 1);
  const Bytes poles = Poles(2, 1, {0, 0, 1000, 0, 2000, 1000});
  // These 100 poles would fit the announced count, but closing a curve of order 4 repeats three of
  // them, which makes 103.
  std::vector<int32_t> many(2 * 100, 7);
  const Bytes manyPoles = Poles(2, 1, many);
  // A case that names no view gets 0. The hidden curve needs view 1, and it leaves no -3 behind,
  // since being hidden is not a refusal.
  struct Case {
    const char *name;
    Bytes file;
    Types expected;
    int16_t view = 0;
  } const cases[] = {
      {"no pole element", Design(Header{}, {CurveHeader(1, 3, false, false, 3, 0, 0), line}),
       {-3, 3, -99}},
      {"knots announced, none given",
       Design(Header{}, {CurveHeader(1, 3, false, false, 3, 2, poles.size()), poles, line}),
       {-3, 3, -99}},
      {"more poles than the record holds once closed",
       Design(Header{}, {CurveHeader(1, 4, true, false, 100, 0, manyPoles.size()), manyPoles, line}),
       {-3, 3, -99}},
      {"pole element shorter than its count",
       Design(Header{}, {CurveHeader(1, 3, false, false, 4, 0, poles.size()), poles, line}),
       {-3, 3, -99}},
      {"hidden curve skipped whole",
       DesignWithView(0, {0xFFFE, 0xFFFF, 0xFFFF, 0xFFFF},
                      {CurveHeader(1, 3, false, false, 3, 0, poles.size()), poles, Line2d(2, 0, 0, 1, 1)}),
       {3, -99},
       1},
  };
  for (const Case &c : cases) {
    const int16_t h = Open(c.file, c.view);
    EXPECT_EQ(TypesOf(h), c.expected) << c.name;
    dgnClose(h);
  }
}

TEST_F(ReadTest, HeaderThenDataRead) {
  const Bytes poles = Poles(2, 1, {0, 0, 1000, 0, 2000, 1000});
  const int16_t h = Open(Design(Header{}, {Line2d(1, 0, 0, 3000, 4000),
                                          CurveHeader(1, 3, false, false, 3, 0, poles.size()), poles,
                                          Line2d(2, 0, 0, 1, 1)}));
  DgnEntity e;
  EXPECT_EQ(dgnEntDataRead(h, &e), -3);  // nothing read yet

  // The record is filled with a known byte pattern so that the comparison below can tell whether
  // the header read wrote to the body.
  std::memset(&e, 0x5A, sizeof e);
  ASSERT_EQ(dgnEntHeaderRead(h, &e), 0);
  EXPECT_EQ(e.type, 3);
  EXPECT_EQ(e.position, kFirst);
  double untouched;
  std::memset(&untouched, 0x5A, sizeof untouched);
  // Compared as bytes, so the check does not depend on what number the pattern makes as a double.
  EXPECT_EQ(std::memcmp(&e.body.line.end[0], &untouched, sizeof untouched), 0);
  // The data read does not move on to the next element, so it can be repeated.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(dgnEntDataRead(h, &e), 0);
    EXPECT_EQ(e.body.line.end[0], 3.0);
    EXPECT_EQ(e.body.line.end[1], 4.0);
  }
  EXPECT_EQ(dgnEntDataRead(2, &e), -2);

  // The curve header comes alone; its data read gathers the poles.
  ASSERT_EQ(dgnEntHeaderRead(h, &e), 0);
  EXPECT_EQ(e.type, 27);
  ASSERT_EQ(dgnEntDataRead(h, &e), 0);
  EXPECT_EQ(e.body.bspline.poleCount, 3);
  EXPECT_EQ(e.body.bspline.poles[2][1], 1.0);
  // Gathering has moved past the poles, so the next header is that of the line on level 2.
  ASSERT_EQ(dgnEntHeaderRead(h, &e), 0);
  EXPECT_EQ(e.level, 2);
  EXPECT_EQ(dgnEntHeaderRead(h, &e), -99);
  // Once the end is reached there is no current element, and the data read answers as it did
  // before the first header read.
  EXPECT_EQ(dgnEntDataRead(h, &e), -3);

  // Without the data read the curve's components are passed over.
  dgnStartEntityRead(h);
  EXPECT_EQ(WalkAll(h, true).results, (Types{3, 27, 3, -99}));
}

TEST_F(ReadTest, GoToReadsAnElementAgain) {
  const int16_t h = Open(Design(Header{}, {Line2d(1, 0, 0, 1, 1), Line2d(2, 0, 0, 1, 1)}));
  const Walk w = WalkAll(h);
  ASSERT_EQ(w.results, (Types{3, 3, -99}));
  // The walk has already reached the end, and a position kept from its records still brings the
  // element back.
  ASSERT_EQ(dgnEntGoTo(h, w.records[1].position), 0);
  DgnEntity e;
  ASSERT_EQ(dgnEntRead(h, &e), 0);
  EXPECT_EQ(e.level, 2);
  EXPECT_EQ(dgnEntGoTo(h, -4), -1);
  // The refused negative position does not move the reader: after the second line comes the end,
  // as it would have without the call.
  EXPECT_EQ(dgnEntRead(h, &e), -99);
}

// The number is checked before the state of the handle: those outside the range, such as 0, 6 and
// -1, give -10, while 1, 2, 3 and 5 are valid numbers with no file open and give -2.
TEST_F(ReadTest, HandlesAreChecked) {
  DgnEntity e;
  EXPECT_EQ(dgnEntRead(0, &e), -10);
  EXPECT_EQ(dgnEntRead(6, &e), -10);
  EXPECT_EQ(dgnEntRead(1, &e), -2);
  EXPECT_EQ(dgnEntHeaderRead(3, &e), -2);
  EXPECT_EQ(dgnStartEntityRead(-1), -10);
  EXPECT_EQ(dgnStartEntityRead(5), -2);
  EXPECT_EQ(dgnEntGoTo(2, 0), -2);
  EXPECT_EQ(dgnEntGoTo(11, 0), -10);
}
