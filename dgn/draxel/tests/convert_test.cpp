// Conversion of the element words of each type into the entity record, 2D and 3D.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "elements.h"
#include "slots.h"

using namespace dgntest;

namespace {

using Types = std::vector<int>;

// 1000 UORs per master unit; the global origin (-5000, 2000, -3000) UORs gives the
// origin offset (5, -2, 3) master units.
Header Shifted(int dimension) {
  Header h;
  h.dimension = dimension;
  h.globalOrigin[0] = -5000;
  h.globalOrigin[1] = 2000;
  h.globalOrigin[2] = dimension == 3 ? -3000 : 0;
  return h;
}

void Put32Raw(Bytes &b, size_t at, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  Put16(b, at, static_cast<uint16_t>(u & 0xFFFF));
  Put16(b, at + 2, static_cast<uint16_t>(u >> 16));
}

constexpr int32_t kUnit = 2147483647;  // a quaternion component of 1

class ConvertTest : public DgnTest {
 protected:
  // The records the walk of a file of these elements delivers, with their results.
  Walk Read(const Header &h, std::initializer_list<Bytes> elements, int16_t view = 0,
            void (*edit)(Bytes &) = nullptr) {
    Bytes file = Design(h, elements);
    if (edit)
      edit(file);
    dgnInit();
    const int16_t handle = dgnOpenR(Make("c.dgn", file).c_str(), view);
    EXPECT_EQ(handle, 1);
    Walk w = WalkAll(handle);
    dgnClose(handle);
    return w;
  }
  // The one record of a file holding one element.
  DgnEntity One(const Header &h, const Bytes &element) {
    const Walk w = Read(h, {element});
    EXPECT_EQ(w.results.back(), -99);
    if (w.records.empty()) {
      ADD_FAILURE() << "nothing delivered, result " << w.results.front();
      return DgnEntity{};
    }
    return w.records[0];
  }
};

Bytes Arc3d(int32_t start, int32_t sweep, double primary, double secondary) {
  Bytes b = Graphic(16, 1, 100);
  Put32Mixed(b, 36, start);
  Put32Mixed(b, 40, sweep);
  PutDouble(b, 44, primary);
  PutDouble(b, 52, secondary);
  Put32Mixed(b, 60, kUnit);  // identity quaternion
  PutDouble(b, 76, 1000);
  PutDouble(b, 84, 2000);
  PutDouble(b, 92, 3000);
  return b;
}

// 2D text: justification and font in word 18, size words, angle, origin and characters.
Bytes Text2d(int justification, int32_t angle, const std::string &text) {
  Bytes b = Graphic(17, 1, 60 + (text.size() + 1) / 2 * 2);
  SetRange(b, {1000, 2000, 0, 1800, 2600, 0});
  Put16(b, 36, static_cast<uint16_t>(justification << 8 | 3));
  Put32Mixed(b, 38, 150000);  // width 0.9
  Put32Mixed(b, 42, 100000);  // height 0.6
  Put32Mixed(b, 46, angle);
  Put32Mixed(b, 50, 1000);
  Put32Mixed(b, 54, 2000);
  b[58] = static_cast<uint8_t>(text.size());
  std::memcpy(b.data() + 60, text.data(), text.size());
  return b;
}

}  // namespace

TEST_F(ConvertTest, ArcAngles) {
  struct Case {
    int32_t start, sweep;
    double startDegrees, sweepDegrees;
  } const cases[] = {
      {9000000, 0, 25, 360},                                         // no sweep: a whole turn
      {-9000000, static_cast<int32_t>(0x80000000u | 9000000), -25, -25},  // sign and magnitude
      {0, 32400000, 0, 90},
  };
  for (const Case &c : cases) {
    const DgnEntity e = One(Shifted(3), Arc3d(c.start, c.sweep, 2000, 500));
    ASSERT_EQ(e.type, 16);
    const auto &a = e.body.arc;
    EXPECT_EQ(a.startAngle, c.startDegrees);
    EXPECT_EQ(a.sweepAngle, c.sweepDegrees);
    EXPECT_EQ(a.primaryAxis, 2.0);
    EXPECT_EQ(a.secondaryAxis, 0.5);
    EXPECT_EQ(a.origin[0], 6.0);
    EXPECT_EQ(a.origin[1], 0.0);
    EXPECT_EQ(a.origin[2], 6.0);
    for (int i = 0; i < 9; ++i)
      EXPECT_EQ(a.matrix[i], i % 4 == 0 ? 1.0 : 0.0) << i;
    EXPECT_EQ(a.rotation, 0.0);
  }
  const Walk w = Read(Shifted(3), {Arc3d(0, 0, 2000, 0), Line(1, {0, 0, 0, 1, 1, 1})});
  EXPECT_EQ(w.results, (Types{-3, 3, -99}));  // a zero axis is refused
}

TEST_F(ConvertTest, TwoDimensionalEllipse) {
  Bytes b = Graphic(15, 1, 72);
  PutDouble(b, 36, 3000);
  PutDouble(b, 44, 1000);
  Put32Mixed(b, 52, 10800000);  // 30 degrees
  PutDouble(b, 56, 1000);
  PutDouble(b, 64, 2000);
  const DgnEntity e = One(Shifted(2), b);
  ASSERT_EQ(e.type, 15);
  const auto &el = e.body.ellipse;
  EXPECT_EQ(el.rotation, 30.0);
  EXPECT_NEAR(el.matrix[0], std::sqrt(3.0) / 2, 1e-12);
  EXPECT_NEAR(el.matrix[1], -0.5, 1e-12);
  EXPECT_NEAR(el.matrix[3], 0.5, 1e-12);
  EXPECT_EQ(el.matrix[8], 1.0);
  EXPECT_EQ(el.matrix[2], 0.0);
  EXPECT_EQ(el.primaryAxis, 3.0);
  EXPECT_EQ(el.secondaryAxis, 1.0);
  EXPECT_EQ(el.origin[0], 6.0);
  EXPECT_EQ(el.origin[1], 0.0);
  EXPECT_EQ(el.origin[2], 0.0);
}

TEST_F(ConvertTest, TextAnchorAndJustification) {
  // Range centre (1400, 2300), origin (1000, 2000): d = 500 UORs; height 600 UORs, so
  // L = 2 * sqrt(500^2 - 300^2) = 800 UORs = 0.8 master units.
  struct Case {
    int justification;
    int32_t angle;
    int16_t delivered;
    double dx, dy;
  } const cases[] = {
      {2, 0, 2, 0, 0},               // left bottom: the origin itself
      {20, 0, 2, 0, 0},              // out of range: left bottom
      {12, 0, 12, 0.8, 0.6},         // right top
      {7, 0, 7, 0.4, 0.3},           // centre
      {12, 32400000, 12, -0.6, 0.8},  // right top, turned by 90 degrees
      {0, 0, 0, 0, 0.6},             // left top
      {4, 0, 4, 0, 0.3},             // left margin centre
      {9, 0, 9, 0.8, 0.6},           // right margin top
      {11, 0, 11, 0.8, 0},           // right margin bottom
  };
  for (const Case &c : cases) {
    const DgnEntity e = One(Shifted(2), Text2d(c.justification, c.angle, "AB"));
    ASSERT_EQ(e.type, 17);
    const auto &t = e.body.text;
    EXPECT_EQ(t.justification, c.delivered);
    EXPECT_EQ(t.font, 3);
    EXPECT_EQ(t.textFlag, 1);
    EXPECT_EQ(t.length, 2);
    EXPECT_STREQ(t.text, "AB");
    EXPECT_NEAR(t.height, 0.6, 1e-12);
    EXPECT_NEAR(t.width, 0.9, 1e-12);
    EXPECT_EQ(t.origin[0], 6.0);
    EXPECT_EQ(t.origin[1], 0.0);
    EXPECT_NEAR(t.anchor[0], 6.0 + c.dx, 1e-9) << c.justification << " " << c.angle;
    EXPECT_NEAR(t.anchor[1], 0.0 + c.dy, 1e-9) << c.justification << " " << c.angle;
    EXPECT_EQ(t.anchor[2], 0.0);
    // The range words are back as the file holds them.
    const Bytes expected = Text2d(c.justification, c.angle, "AB");
    EXPECT_EQ(std::memcmp(draxel::g_element.bytes + 4, expected.data() + 4, 24), 0);
  }

  const DgnEntity full = One(Shifted(2), Text2d(2, 0, std::string(255, 'x')));
  EXPECT_EQ(full.body.text.length, 255);
  EXPECT_EQ(std::strlen(full.body.text.text), 255u);

  // A length byte past the element's end is refused.
  Bytes cut = Text2d(2, 0, "AB");
  cut[58] = 40;
  EXPECT_EQ(Read(Shifted(2), {cut, Line2d(1, 0, 0, 1, 1)}).results, (Types{-3, 3, -99}));
}

TEST_F(ConvertTest, ThreeDimensionalTextLayout) {
  Bytes b = Graphic(17, 1, 80);
  SetRange(b, {1000, 2000, 0, 1800, 2600, 0});
  Put16(b, 36, 12 << 8 | 1);
  Put32Mixed(b, 42, 100000);  // height 0.6
  Put32Mixed(b, 46, kUnit);   // identity quaternion
  Put32Mixed(b, 62, 1000);
  Put32Mixed(b, 66, 2000);
  Put32Mixed(b, 70, 4000);
  b[74] = 3;
  std::memcpy(b.data() + 76, "XYZ", 3);
  const DgnEntity e = One(Shifted(3), b);
  ASSERT_EQ(e.type, 17);
  const auto &t = e.body.text;
  EXPECT_STREQ(t.text, "XYZ");
  EXPECT_EQ(t.origin[2], 7.0);
  EXPECT_NEAR(t.anchor[0], 6.8, 1e-9);
  EXPECT_NEAR(t.anchor[1], 0.6, 1e-9);
  EXPECT_NEAR(t.anchor[2], 7.0, 1e-9);
  EXPECT_EQ(t.rotation, 0.0);
}

TEST_F(ConvertTest, CellLevelScaleAndRotation) {
  const int32_t identity[9] = {214748, 0, 0, 0, 214748, 0, 0, 0, 214748};
  Bytes cell = Cell3d(1, identity, {1000, 2000, 3000}, 0);
  SetRad50Name(cell, "AB    ");
  SetLevelWords(cell, 0, 1 << 3);  // only bit 3 of word 23
  Put16(cell, 32, 0x1000);          // point cell
  DgnEntity e = One(Shifted(3), cell);
  ASSERT_EQ(e.type, 2);
  const auto &c = e.body.cell;
  EXPECT_EQ(e.level, 20);
  EXPECT_STREQ(c.name, "AB");
  EXPECT_EQ(c.pointCell, 1);
  EXPECT_EQ(c.matrixFlag, 0);
  for (double s : c.scale)
    EXPECT_NEAR(s, 1.0, 2e-6);
  EXPECT_EQ(c.rotation, 0.0);
  EXPECT_EQ(c.origin[0], 6.0);
  EXPECT_EQ(c.origin[2], 6.0);

  // Level words all zero: level 0, and shown like any level-0 element.
  SetLevelWords(cell, 0);
  Put16(cell, 32, 0x5000);
  e = One(Shifted(3), cell);
  EXPECT_EQ(e.level, 0);
  EXPECT_EQ(e.body.cell.pointCell, 0);

  // A 2D cell turned by 90 degrees.
  const DgnEntity turned = One(Shifted(2), Cell2d(3, {0, -214748, 214748, 0}, 1000, 2000, 0));
  const auto &t = turned.body.cell;
  EXPECT_EQ(turned.level, 3);
  EXPECT_NEAR(t.rotation, 90.0, 1e-9);
  EXPECT_NEAR(t.scale[0], 1.0, 2e-6);
  EXPECT_NEAR(t.scale[1], 1.0, 2e-6);
  EXPECT_EQ(t.matrix[8], 1.0);
  EXPECT_EQ(t.origin[0], 6.0);
  EXPECT_EQ(t.origin[1], 0.0);
  EXPECT_STREQ(t.name, "CELL");
}

TEST_F(ConvertTest, VertexCounts) {
  auto points = [](int n, int dim) {
    std::vector<int32_t> v;
    for (int i = 0; i < n; ++i)
      for (int axis = 0; axis < dim; ++axis)
        v.push_back(axis == 0 ? 1000 * i : axis);
    return v;
  };
  struct Case {
    int type, dimension, stored;
    int delivered;  // vertices, or -3
  } const cases[] = {
      {11, 2, 7, 3},  {11, 3, 7, 3}, {11, 2, 5, -3}, {11, 3, 6, 2},
      {4, 2, 1, -3},  {4, 2, 2, 2},  {6, 2, 2, -3},  {6, 3, 2, 2},
      {6, 2, 3, 3},   {4, 3, 101, 101}, {4, 2, 102, -3},
  };
  for (const Case &c : cases) {
    const Walk w = Read(Shifted(c.dimension),
                        {Vertices(c.type, c.dimension, 1, points(c.stored, c.dimension)),
                         Line2d(1, 0, 0, 1, 1)});
    const std::string name = std::to_string(c.type) + "/" + std::to_string(c.dimension) + "D/" +
                             std::to_string(c.stored);
    if (c.delivered < 0) {
      EXPECT_EQ(w.results, (Types{-3, 3, -99})) << name;
      continue;
    }
    ASSERT_EQ(w.results, (Types{c.type, 3, -99})) << name;
    const auto &v = w.records[0].body.vertices;
    ASSERT_EQ(v.count, c.delivered) << name;
    const int first = c.type == 11 ? 2 : 0;  // a curve's two end tangents are not delivered
    for (int i = 0; i < v.count; ++i) {
      EXPECT_EQ(v.points[i][0], (first + i) + 5.0) << name << " " << i;
      EXPECT_EQ(v.points[i][1], 0.001 - 2.0) << name << " " << i;
      EXPECT_EQ(v.points[i][2], c.dimension == 3 ? 0.002 + 3.0 : 0.0) << name << " " << i;
    }
  }
}

TEST_F(ConvertTest, PointStringValuesAreTakenAsTheyStand) {
  const DgnEntity e = One(Shifted(2), Vertices(22, 2, 1, {1000, 2000, -3000, 70000}, false));
  ASSERT_EQ(e.type, 22);
  ASSERT_EQ(e.body.vertices.count, 2);
  EXPECT_EQ(e.body.vertices.points[0][0], 6.0);
  EXPECT_EQ(e.body.vertices.points[1][0], 2.0);
  EXPECT_EQ(e.body.vertices.points[1][1], 68.0);
}

TEST_F(ConvertTest, SharedCellDefinitionAndInstance) {
  const Bytes part = AsComponent(Line2d(1, 1000, 1000, 2000, 2000));
  Bytes definition = Graphic(34, 0, 172);
  SetLevelWords(definition, 0, 0, 2);  // level 34
  std::memcpy(definition.data() + 164, "SC1   ", 6);
  SetComplexWords(definition, part.size());

  Bytes instance = Graphic(35, 0, 172);
  SetLevelWords(instance, 4);  // level 3
  PutDouble(instance, 76, 2);
  PutDouble(instance, 100, 2);
  Put32Raw(instance, 148, 1000);
  Put32Raw(instance, 152, -2000);
  std::memcpy(instance.data() + 164, "SC1", 3);
  Bytes refusedInstance = instance;
  Put16(refusedInstance, 40, 1);  // word 20

  const Walk w = Read(Shifted(2), {definition, part, instance, refusedInstance, Line2d(1, 0, 0, 1000, 0)});
  ASSERT_EQ(w.results, (Types{34, 3, 101, 35, -3, 3, -99}));
  EXPECT_STREQ(w.records[0].body.sharedCell.name, "SC1");
  EXPECT_EQ(w.records[0].level, 34);
  // Inside the definition: relative to its origin, no origin offset.
  EXPECT_EQ(w.records[1].body.line.start[0], 1.0);
  EXPECT_EQ(w.records[1].body.line.end[1], 2.0);
  const auto &i = w.records[3].body.cell;
  EXPECT_EQ(w.records[3].level, 3);
  EXPECT_STREQ(i.name, "SC1");
  EXPECT_EQ(i.origin[0], 6.0);
  EXPECT_EQ(i.origin[1], -4.0);
  EXPECT_EQ(i.matrix[0], 2.0);
  EXPECT_EQ(i.matrix[4], 2.0);
  EXPECT_EQ(i.scale[0], 2.0);
  EXPECT_EQ(i.scale[1], 2.0);
  // After it the offset applies again.
  EXPECT_EQ(w.records[4].body.line.end[0], 6.0);
}

TEST_F(ConvertTest, ComplexAndSurfaceHeaders) {
  Bytes surface = Graphic(18, 1, 44);
  surface[40] = 3;
  surface[41] = 2;
  Put16(surface, 38, 0);
  SetComplexWords(surface, 0);
  const Walk w = Read(Shifted(3), {ComplexHeader(12, 1, 0, 0), surface});
  ASSERT_EQ(w.results, (Types{12, 101, 18, 101, -99}));
  EXPECT_EQ(w.records[0].body.complexHeader.count, 0);
  EXPECT_EQ(w.records[2].body.surface.surfaceType, 3);
  EXPECT_EQ(w.records[2].body.surface.boundaryCount, 2);
}

namespace {

// A reference attachment of a 2D file, type 66 on level 5, shown in view 1.
Bytes Reference(uint16_t clipCount, uint16_t specLength) {
  Bytes b = Element(66, 5, 300);
  Put16(b, 36, specLength);
  const std::string spec = "DIR/REF.DGN" + std::string(139, 'Q');
  std::memcpy(b.data() + 38, spec.data(), spec.size());  // bytes 38 to 187
  Put16(b, 106, 2);  // word 53: displayed
  Put16(b, 124, 1);  // word 62: view 1
  for (int i = 0; i < 8; ++i)
    b[124 + static_cast<size_t>(i)] = static_cast<uint8_t>(b[124 + static_cast<size_t>(i)] | (0x10 + i));
  Put32Mixed(b, 188, 100);
  Put32Mixed(b, 192, 200);
  Put32Mixed(b, 196, 300);
  PutDouble(b, 200, 2);
  PutDouble(b, 208, 0);
  PutDouble(b, 216, 0);
  PutDouble(b, 224, -2);
  PutDouble(b, 272, 1.5);
  Put32Mixed(b, 280, -10);
  Put32Mixed(b, 284, 20);
  Put32Mixed(b, 288, 30);
  Put16(b, 292, 4);
  std::memcpy(b.data() + 294, "Base", 4);
  Put16(b, 360, 0x1234);
  for (int i = 0; i < 126; ++i)
    b[362 + static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  Put32Mixed(b, 488, 77);
  Put16(b, 492, clipCount);
  Put32Mixed(b, 494, 10);
  Put32Mixed(b, 498, 20);
  Put32Mixed(b, 502, INT32_MAX);
  Put32Mixed(b, 506, 5);
  return b;
}

// View 1 of the header turns by 90 degrees: [0, 1; -1, 0].
void TurnedView(Bytes &file) {
  PutDouble(file, ViewOffset(1, 80) + 8, 1);
  PutDouble(file, ViewOffset(1, 80) + 16, -1);
  for (size_t i = 0; i < 4; ++i)
    Put16(file, ViewOffset(1, 48) + 2 * i, 0xFFFF);
}

}  // namespace

TEST_F(ConvertTest, ReferenceAttachment) {
  Walk w = Read(Shifted(2), {Reference(2, 7)}, 1, TurnedView);
  ASSERT_EQ(w.results, (Types{66, -99}));
  const auto &r = w.records[0].body.reference;
  EXPECT_STREQ(r.fileSpec, "dir/ref");
  EXPECT_STREQ(r.logicalName, "base");
  EXPECT_EQ(r.masterOrigin[0], 100.0);
  EXPECT_EQ(r.masterOrigin[2], 300.0);
  EXPECT_EQ(r.refOrigin[0], -10.0);
  EXPECT_EQ(r.refOrigin[1], 20.0);
  // Matrix [2, 0; 0, -2]: scales 2 and -2, so the second row changes sign.
  EXPECT_EQ(r.refScaleX, 3.0);
  EXPECT_EQ(r.refScaleY, -3.0);
  EXPECT_EQ(r.matrix[0], 2.0);
  EXPECT_EQ(r.matrix[4], 2.0);
  EXPECT_EQ(r.rotation, 0.0);
  EXPECT_EQ(r.value244, 77.0);
  EXPECT_EQ(r.word180, 0x1234);
  EXPECT_EQ(r.bytes362[125], 125);
  EXPECT_EQ(r.viewBytes[1], 0x11);
  ASSERT_EQ(r.clipCount, 2);
  EXPECT_EQ(r.clip[0][0], -20.0);  // m11 x + m21 y
  EXPECT_EQ(r.clip[0][1], 10.0);   // m12 x + m22 y
  EXPECT_EQ(r.clip[1][0], 2147483647.0);  // stays
  EXPECT_EQ(r.clip[1][1], 2147483647.0);  // limited to the 32-bit range

  // Names longer than their field are cut to it, the zero byte included.
  Bytes longName = Reference(0, 150);
  Put16(longName, 106, 0x5151);  // word 53 lies within the name here
  Put16(longName, 124, 0x5151);
  w = Read(Shifted(2), {longName}, 1, [](Bytes &file) {
    TurnedView(file);
    Put16(file, 1536 + 106, 0x5152);  // still displayed: bit 1 set
  });
  ASSERT_EQ(w.results, (Types{66, -99}));
  const char *spec = w.records[0].body.reference.fileSpec;
  EXPECT_EQ(std::strlen(spec), 79u);
  EXPECT_EQ(std::string(spec, 12), "dir/ref.dgnq");

  // Refused attachments are passed over without a word.
  Bytes hidden = Reference(0, 7);
  Put16(hidden, 106, 0);
  for (const Bytes &refused : {Reference(65, 7), Reference(2, 600), hidden})
    EXPECT_EQ(Read(Shifted(2), {refused, Line2d(1, 0, 0, 1, 1)}, 1, TurnedView).results,
              (Types{3, -99}));
}
