// Triangulation of a layer: the core against a brute-force empty-circle triangulation, and
// the records' rings, duplicates, breaklines, trimming and errors.
#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../../core/tests/rec_test_util.h"
#include "core/layer.h"
#include "core/points.h"
#include "core/rec.h"
#include "core/settings_groups.h"
#include "corvex.h"
#include "terrain/defaults.h"
#include "terrain/dtm.h"
#include "terrain/predicates.h"
#include "terrain/tin.h"

namespace {

using Edge = std::pair<int32_t, int32_t>;

Edge E(int32_t a, int32_t b) { return a < b ? Edge{a, b} : Edge{b, a}; }

// Edges of every triangle whose circumcircle holds no other point (general position).
std::set<Edge> BruteForce(const std::vector<std::array<double, 2>> &p) {
  std::set<Edge> out;
  const int n = static_cast<int>(p.size());
  for (int a = 0; a < n; ++a)
    for (int b = a + 1; b < n; ++b)
      for (int c = b + 1; c < n; ++c) {
        const double *A = p[a].data(), *B = p[b].data(), *C = p[c].data();
        double o = tin::Orient(A, B, C);
        if (o == 0)
          continue;
        bool empty = true;
        for (int d = 0; d < n && empty; ++d) {
          if (d == a || d == b || d == c)
            continue;
          double ic = o > 0 ? tin::InCircle(A, B, C, p[d].data()) : tin::InCircle(A, C, B, p[d].data());
          if (ic > 0)
            empty = false;
        }
        if (empty) {
          out.insert(E(a + 1, b + 1));
          out.insert(E(b + 1, c + 1));
          out.insert(E(a + 1, c + 1));
        }
      }
  return out;
}

std::set<Edge> MeshEdges(const tin::Mesh &m) {
  std::set<Edge> out;
  std::vector<int32_t> t = m.Triangles();
  for (std::size_t k = 0; k < t.size(); k += 3)
    for (int i = 0; i < 3; ++i)
      out.insert(E(t[k + i], t[k + (i + 1) % 3]));
  return out;
}

TEST(TinCore, RandomSetsMatchTheEmptyCircleTriangulation) {
  std::mt19937 rng(7);
  for (int round = 0; round < 30; ++round) {
    std::uniform_real_distribution<double> u(0, 100);
    int n = 4 + round * 2;
    std::vector<std::array<double, 2>> p(static_cast<std::size_t>(n));
    tin::Mesh m;
    for (auto &q : p) {
      q = {u(rng) + 500000.0, u(rng) + 4000000.0};
      m.AddVertex(q[0], q[1], 0, 0);
    }
    if (tin::Orient(p[0].data(), p[1].data(), p[2].data()) == 0)
      continue;
    m.Start(1, 2, 3);
    for (int v = 4; v <= n; ++v)
      ASSERT_EQ(m.Insert(v), 1);
    EXPECT_EQ(MeshEdges(m), BruteForce(p)) << "round " << round;
  }
}

TEST(TinCore, RingsAreClockwiseWithTheHullOpen) {
  // A square with a centre point: the centre's ring is closed, corners open at the hull.
  tin::Mesh m;
  m.AddVertex(0, 0, 0, 1);
  m.AddVertex(10, 0, 0, 2);
  m.AddVertex(10, 10, 0, 3);
  m.AddVertex(0, 10, 0, 4);
  m.AddVertex(5, 4, 0, 5);
  m.Start(1, 2, 3);
  ASSERT_EQ(m.Insert(4), 1);
  ASSERT_EQ(m.Insert(5), 1);
  std::vector<int32_t> ring;
  std::vector<uint8_t> cons;
  m.Ring(5, ring, cons);
  ASSERT_EQ(ring.size(), 4u);
  // Clockwise around (5, 4): after corner 4 (top left) comes corner 3 (top right).
  auto at = std::find(ring.begin(), ring.end(), 4) - ring.begin();
  EXPECT_EQ(ring[static_cast<std::size_t>((at + 1) % 4)], 3);
  EXPECT_FALSE(m.IsHull(5));
  m.Ring(1, ring, cons);
  ASSERT_EQ(ring.size(), 3u);
  EXPECT_EQ(ring.front(), 4); // the next hull point clockwise
  EXPECT_EQ(ring.back(), 2);
  EXPECT_TRUE(m.IsHull(1));
}

class DtmLinkTest : public rectest::ProjectTest {
protected:
  DtmLinkTest() : ProjectTest({true, 2000, 2000, 0}) {}
  void SetUp() override {
    ProjectTest::SetUp();
    terrain_DefaultSettings();
    int32_t error = 0;
    layer_ = layer_Add("GROUND", 1, 1, 0, 1, 0, 1, 0, &error);
    ASSERT_GT(layer_, 0);
  }
  int32_t Pt(int32_t number, double x, double y, double z) {
    int32_t r = rectest::AddPoint(number, x, y, z);
    rec_GetBody(r)->h.layer = static_cast<int16_t>(layer_);
    return r;
  }
  int32_t Line(int type, std::initializer_list<int32_t> pts) {
    int32_t r = rectest::AddLine(type, pts);
    rec_GetBody(r)->h.layer = static_cast<int16_t>(layer_);
    return r;
  }
  LinkGroup &Settings() { return settings_Groups()->link; }
  std::vector<int32_t> Ring(int32_t p) {
    std::vector<int32_t> out;
    for (int i = 1; i <= dntype_PtLinkCount(p); ++i)
      out.push_back(dntype_PtGetLinkPt(p, i));
    return out;
  }
  bool Linked(int32_t p, int32_t q) { return dntype_PtFindLink(p, q) != 0; }
  std::vector<std::string> Messages() {
    std::vector<std::string> out;
    for (auto &[code, data] : corvex::testing::FakeHost::Get().dataMessages)
      if (code == -1)
        out.emplace_back(static_cast<const char *>(data));
    return out;
  }
  // Rings sound, capacity = count, reference words 0, the layer's bit set.
  void ExpectSound(int32_t firstPoint, int32_t lastPoint) {
    EXPECT_EQ(dtm_CheckLinkRings(layer_), 0);
    for (int32_t p = firstPoint; p <= lastPoint; ++p) {
      if (!dntype_PtExists(p))
        continue;
      auto *b = static_cast<PointBody *>(rec_GetBody(*rec_PointEntry(p)));
      EXPECT_EQ(b->h.link, 0u) << p;
      uint32_t first = corvex::field::kPtLinks.Get(b->h.presence);
      EXPECT_EQ(b->slots.size() + 1 - first, b->h.count) << p;
    }
    EXPECT_TRUE(layer_Table()->entries[static_cast<std::size_t>(layer_)].flags & corvex::layerbit::kHasTerrain);
  }
  int layer_ = 0;
};

TEST_F(DtmLinkTest, ErrorsOfTooFewCollinearAndLayerZero) {
  int32_t hull = 0, error = 0;
  EXPECT_EQ(dtm_DtmLink(0, &hull, &error), 0);
  EXPECT_EQ(error, -247);
  Pt(1, 0, 0, 1);
  Pt(2, 10, 0, 1);
  EXPECT_EQ(dtm_DtmLink(layer_, &hull, &error), 0);
  EXPECT_EQ(error, -3);
  auto &msgs = corvex::testing::FakeHost::Get().dataMessages;
  ASSERT_GE(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].first, 247);
  EXPECT_EQ(msgs[1].first, 3);
  EXPECT_STREQ(static_cast<const char *>(msgs[1].second), "GROUND");
  Pt(3, 20, 0, 1);
  EXPECT_EQ(dtm_DtmLink(layer_, &hull, &error), 0);
  EXPECT_EQ(error, 8);
  for (int32_t p = 1; p <= 3; ++p)
    EXPECT_EQ(dntype_PtLinkCount(p), 0);
}

TEST_F(DtmLinkTest, SquareTakesTheDiagonalWithTheSmallerElevationDifference) {
  struct Case {
    double z[4];
    Edge diagonal;
  };
  // Corners 1..4 counter-clockwise; diagonals 1-3 and 2-4.
  const Case cases[] = {
      {{10, 11, 10.5, 20}, {1, 3}}, // |z1 - z3| 0.5 < |z2 - z4| 9
      {{10, 11, 20, 11.2}, {2, 4}},
      {{10, 12, 12, 14}, {1, 3}}, // equal differences: 1 + 3 < 2 + 4
  };
  for (const Case &c : cases) {
    dn_db_FreeProject();
    int32_t e = 0;
    rec_AllocTable(100, 100, 0, &e);
    layer_ = layer_Add("GROUND", 1, 1, 0, 1, 0, 1, 0, &e);
    Settings().relink = 1;
    Pt(1, 0, 0, c.z[0]);
    Pt(2, 10, 0, c.z[1]);
    Pt(3, 10, 10, c.z[2]);
    Pt(4, 0, 10, c.z[3]);
    int32_t hull = 0, error = 0;
    EXPECT_EQ(dtm_DtmLink(layer_, &hull, &error), 4);
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(Linked(c.diagonal.first, c.diagonal.second));
    EXPECT_TRUE(Linked(c.diagonal.second, c.diagonal.first));
    ExpectSound(1, 4);
  }
}

TEST_F(DtmLinkTest, DuplicateLeavesTheModelAndSetsNameTheOtherPoint) {
  Pt(1, 0, 0, 10);
  Pt(2, 100, 0, 10);
  Pt(3, 50, 80, 10);
  Pt(4, 50, 20, 10.0);
  Pt(5, 50.0005, 20, 10.0005); // the later one in stride order
  int32_t set = Line(corvex::SET, {1, 5, 3});
  int32_t hull = 0, error = 0;
  EXPECT_EQ(dtm_DtmLink(layer_, &hull, &error), 4);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(dntype_PtGetLayer(5), 0);
  EXPECT_EQ(dntype_PtLinkCount(5), 0);
  EXPECT_EQ(dntype_GetNodePt(set, 1), 4);
  auto msgs = Messages();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0], "Warning -> 1 duplicate pts moved to layer 0");
  EXPECT_EQ(msgs[1], "  (1 DN_SET nodes changed)");
  ExpectSound(1, 4);
}

TEST_F(DtmLinkTest, DuplicateWithOtherElevationKeepsTheSetNode) {
  Pt(1, 0, 0, 10);
  Pt(2, 100, 0, 10);
  Pt(3, 50, 80, 10);
  Pt(4, 50, 20, 10.0);
  Pt(5, 50, 20, 10.5);
  int32_t set = Line(corvex::SET, {1, 5, 3});
  int32_t hull = 0, error = 0;
  EXPECT_EQ(dtm_DtmLink(layer_, &hull, &error), 4);
  EXPECT_EQ(dntype_PtGetLayer(5), 0);
  EXPECT_EQ(dntype_GetNodePt(set, 1), 5);
  auto msgs = Messages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0], "Warning -> 1 duplicate pts moved to layer 0");
}

TEST_F(DtmLinkTest, BreaklineBecomesOneBreakLinkSplitAtAPoint) {
  // A grid of points; a breakline from (0, 5) to (40, 5) through the point at (20, 5).
  int32_t n = 0;
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j <= 4; ++j)
      Pt(++n, i * 10.0 + (j % 2) * 3.0, j * 10.0, i + j);
  int32_t a = ++n, mid = ++n, b = ++n;
  Pt(a, 0.5, 15, 5);
  Pt(mid, 20.5, 15, 5);
  Pt(b, 40.5, 15, 5);
  Line(corvex::BL, {a, b});
  int32_t hull = 0, error = 0;
  EXPECT_EQ(dtm_DtmLink(layer_, &hull, &error), n);
  EXPECT_EQ(error, 0);
  for (auto [p, q] : {Edge{a, mid}, Edge{mid, b}}) {
    int i = dntype_PtFindLink(p, q), k = dntype_PtFindLink(q, p);
    ASSERT_GT(i, 0);
    ASSERT_GT(k, 0);
    EXPECT_EQ(dntype_PtIsBreakLink(p, i), 1);
    EXPECT_EQ(dntype_PtIsBreakLink(q, k), 1);
  }
  EXPECT_TRUE(Messages().empty());
  ExpectSound(1, n);
}

TEST_F(DtmLinkTest, CrossingBreaklineIsRefusedAndTheEarlierStays) {
  int32_t n = 0;
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j <= 4; ++j)
      Pt(++n, i * 10.0 + (j % 2) * 3.0, j * 10.0, i + j);
  int32_t a = ++n, b = ++n, c = ++n, d = ++n;
  Pt(a, 1, 2, 0);
  Pt(b, 38, 37.3, 0);
  Pt(c, 1, 38, 0);
  Pt(d, 38, 1.5, 0);
  Line(corvex::BL, {a, b});
  Line(corvex::BL, {c, d});
  int32_t hull = 0, error = 0;
  dtm_DtmLink(layer_, &hull, &error);
  EXPECT_EQ(error, 0);
  int i = dntype_PtFindLink(a, b);
  ASSERT_GT(i, 0);
  EXPECT_EQ(dntype_PtIsBreakLink(a, i), 1);
  EXPECT_EQ(dntype_PtFindLink(c, d), 0);
  auto msgs = Messages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0], "Warning -> 1 invalid breaklines (not used)");
  ExpectSound(1, n);
}

TEST_F(DtmLinkTest, SecondCallReturnsAtOnceAndStopGivesSix) {
  Pt(1, 0, 0, 1);
  Pt(2, 10, 0, 2);
  Pt(3, 0, 10, 3);
  Pt(4, 3, 3, 4);
  int32_t hull = 0, error = 0;
  EXPECT_EQ(dtm_DtmLink(layer_, &hull, &error), 4);
  EXPECT_GT(hull, 0);
  EXPECT_EQ(Settings().relink, 0);
  int32_t hull2 = 0;
  EXPECT_EQ(dtm_DtmLink(layer_, &hull2, &error), 4);
  EXPECT_EQ(hull2, hull);
  EXPECT_EQ(error, 0);

  // A stop request during insertion.
  Settings().relink = 1;
  for (int32_t p = 5; p < 200; ++p)
    Pt(p, (p * 37) % 101, (p * 53) % 97 + 0.5, 1);
  corvex::testing::FakeHost::Get().abortAnswer = 1;
  dtm_DtmLink(layer_, &hull, &error);
  EXPECT_EQ(error, 6);
  EXPECT_EQ(dtm_CheckLinkRings(0), 0);
}

TEST_F(DtmLinkTest, HullTrimming) {
  // A long thin triangle on the hull: removed with a hull length shorter than its edge,
  // kept with hull angle 180 and length 0.
  Pt(1, 0, 0, 1);
  Pt(2, 100, 0, 1);
  Pt(3, 50, 50, 1);
  Pt(4, 50, 2, 1); // interior, close to the bottom edge
  Settings().real1 = 180;
  Settings().link2 = 0;
  int32_t hull = 0, error = 0;
  dtm_DtmLink(layer_, &hull, &error);
  EXPECT_TRUE(Linked(1, 2));
  Settings().relink = 1;
  Settings().link2 = 90;
  dtm_DtmLink(layer_, &hull, &error);
  EXPECT_FALSE(Linked(1, 2));
  EXPECT_TRUE(dntype_PtIsEdge(4));
  ExpectSound(1, 4);
  // Every point on the hull: nothing to trim.
  dn_db_FreeProject();
  int32_t e = 0;
  rec_AllocTable(100, 100, 0, &e);
  Settings().relink = 1;
  Pt(1, 0, 0, 1);
  Pt(2, 100, 0, 1);
  Pt(3, 50, 50, 1);
  dtm_DtmLink(layer_, &hull, &error);
  EXPECT_TRUE(Linked(1, 2));
}

TEST_F(DtmLinkTest, RandomLayerMatchesTheEmptyCircleTriangulation) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(0, 1000);
  std::vector<std::array<double, 2>> p;
  for (int32_t k = 1; k <= 60; ++k) {
    p.push_back({u(rng) + 600000.0, u(rng) + 5000000.0});
    Pt(k, p.back()[0], p.back()[1], 1);
  }
  Settings().real1 = 180;
  Settings().link2 = 0;
  int32_t hull = 0, error = 0;
  EXPECT_EQ(dtm_DtmLink(layer_, &hull, &error), 60);
  std::set<Edge> edges;
  for (int32_t k = 1; k <= 60; ++k)
    for (int32_t q : Ring(k))
      edges.insert(E(k, q));
  EXPECT_EQ(edges, BruteForce(p));
  ExpectSound(1, 60);
}

TEST_F(DtmLinkTest, LinkSettingsExports) {
  double angle = 0, distance = 0, value = 0;
  int32_t i[10] = {};
  char names[4][17] = {};
  ASSERT_EQ(DN_GetLinkSettings(&angle, &distance, &value, &i[0], &i[1], &i[2], &i[3], &i[4], &i[5],
                               &i[6], &i[7], &i[8], &i[9], names[0], names[1], names[2], names[3]),
            0);
  EXPECT_NEAR(angle, 2.792526803190927, 1e-12);
  EXPECT_EQ(distance, 1000.0);
  EXPECT_EQ(value, 1.0);
  const int32_t expected[10] = {1, 2, 10, 0, 8, 0, 0, 0, 1, 1};
  for (int k = 0; k < 10; ++k)
    EXPECT_EQ(i[k], expected[k]) << k;
  EXPECT_STREQ(names[0], "PAD");
  EXPECT_STREQ(names[1], "GRIDPTS");
  EXPECT_STREQ(names[2], "PAD");
  EXPECT_STREQ(names[3], "");
  Settings().relink = 0;
  // Same distance and angle within their tolerances: the relink flag stays clear.
  ASSERT_EQ(DN_SetLinkSettings(angle + 1e-7, distance + 0.0005, 1.0, 1, 0, 5000, 0, 8, 0, 0, 0, 1, 1,
                               "A", "B", "C", "D"),
            0);
  EXPECT_EQ(Settings().relink, 0);
  DN_GetLinkSettings(&angle, &distance, &value, &i[0], &i[1], &i[2], &i[3], &i[4], &i[5], &i[6],
                     &i[7], &i[8], &i[9], names[0], names[1], names[2], names[3]);
  EXPECT_EQ(i[1], 2);
  EXPECT_EQ(i[2], 10);
  EXPECT_STREQ(names[3], "D");
  DN_SetLinkSettings(angle, distance + 1, 1.0, 1, 2, 10, 0, 8, 0, 0, 0, 1, 1, "", "", "", "");
  EXPECT_EQ(Settings().relink, 1);
}

} // namespace
