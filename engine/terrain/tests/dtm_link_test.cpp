// Triangulation of a layer: the core against a brute-force empty-circle triangulation, and
// the records' rings, duplicates, breaklines, trimming and errors.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../../core/tests/rec_test_util.h"
#include "core/records/layer.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/runtime/settings_groups.h"
#include "core/records/sets.h"
#include "corvex.h"
#include "terrain/defaults.h"
#include "terrain/dtm.h"
#include "terrain/predicates.h"
#include "terrain/tin.h"
#include "dtm_fixture.h"

namespace {

using dtmtest::DtmLinkTest;
using dtmtest::DtmModelTest;
using dtmtest::E;
using dtmtest::Edge;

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

TEST(TinCore, BigVectorKeepsItsContentsAcrossTheMappedSize) {
  // Grows from heap storage into mapped storage (4 MB and more) and back down.
  tin::BigVector<uint32_t> v;
  for (uint32_t k = 0; k < 3000000; ++k)
    v.push_back(k * 7u);
  v.resize(500);
  v.shrink_to_fit();
  v.resize(2000000, 5u);
  bool same = true;
  for (uint32_t k = 0; k < 2000000; ++k)
    same = same && v[k] == (k < 500 ? k * 7u : 5u);
  EXPECT_TRUE(same);
}

TEST(TinCore, ReservedMeshIsDelaunayAtEveryEdge) {
  // A jittered grid in a mesh reserved large enough for its triangles to live in mapped
  // storage.
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> jitter(-0.3, 0.3);
  constexpr int kSide = 120;
  // The four corners first, so that the rest (rows back and forth) fall inside: short walks.
  std::vector<std::pair<int, int>> order = {
      {0, 0}, {0, kSide - 1}, {kSide - 1, kSide - 1}, {kSide - 1, 0}};
  for (int row = 0; row < kSide; ++row)
    for (int col = 0; col < kSide; ++col) {
      int c = row % 2 ? kSide - 1 - col : col;
      if ((row == 0 || row == kSide - 1) && (c == 0 || c == kSide - 1))
        continue;
      order.push_back({row, c});
    }
  tin::Mesh m;
  m.Reserve(200000);
  for (const auto &[row, c] : order)
    m.AddVertex(500000.0 + c + jitter(rng), 4000000.0 + row + jitter(rng), 0, 0);
  m.Start(1, 2, 3);
  int linked = 3;
  for (int32_t v = 4; v < m.VertexCount(); ++v)
    linked += m.Insert(v) == 1;
  EXPECT_EQ(linked, kSide * kSide);
  std::vector<int32_t> t = m.Triangles();
  // Directed edge a -> b with the third corner c, packed as a, b, c in 21 bits each and sorted.
  std::vector<uint64_t> corner;
  auto pack = [](uint64_t a, uint64_t b, uint64_t c) { return a << 42 | b << 21 | c; };
  for (std::size_t k = 0; k < t.size(); k += 3)
    for (int i = 0; i < 3; ++i)
      corner.push_back(pack(static_cast<uint64_t>(t[k + i]),
                            static_cast<uint64_t>(t[k + (i + 1) % 3]),
                            static_cast<uint64_t>(t[k + (i + 2) % 3])));
  std::sort(corner.begin(), corner.end());
  long bad = 0;
  constexpr uint64_t kMask = (uint64_t{1} << 21) - 1;
  for (uint64_t w : corner) {
    uint64_t a = w >> 42, b = (w >> 21) & kMask, c = w & kMask;
    auto it = std::lower_bound(corner.begin(), corner.end(), pack(b, a, 0));
    if (it != corner.end() && (*it >> 21) == (b << 21 | a) &&
        tin::InCircle(m.Xy(static_cast<int32_t>(a)), m.Xy(static_cast<int32_t>(b)),
                      m.Xy(static_cast<int32_t>(c)), m.Xy(static_cast<int32_t>(*it & kMask))) > 0)
      ++bad;
  }
  EXPECT_EQ(bad, 0);
  // Euler: a triangulated point set has 2 n - 2 - h triangles for h hull vertices.
  long hull = 0;
  for (int32_t v = 1; v < m.VertexCount(); ++v)
    hull += m.IsHull(v);
  EXPECT_EQ(static_cast<long>(t.size() / 3), 2L * kSide * kSide - 2 - hull);
}

TEST(TinCore, BreakBoundaryClosedOffByHullAndInnerBreakEdges) {
  // A square A B C D with points inside; the break edges of each case against whether the
  // triangles at corner A are closed off from the outside.
  struct Case {
    const char *name;
    std::vector<std::pair<int32_t, int32_t>> breaks;
    bool closed;
  };
  constexpr int32_t A = 1, B = 2, C = 3, D = 4;
  const std::vector<Case> cases = {
      {"no break edges", {}, false},
      {"the whole hull", {{A, B}, {B, C}, {C, D}, {D, A}}, true},
      {"the hull but for C-D", {{A, B}, {B, C}, {D, A}}, false},
      {"the hull but for D-A, at A", {{A, B}, {B, C}, {C, D}}, false},
      {"two hull edges at A and the diagonal B-D", {{A, B}, {B, D}, {D, A}}, true},
      {"two hull edges at A", {{A, B}, {D, A}}, false},
  };
  for (const Case &c : cases) {
    tin::Mesh m;
    const double at[][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {2, 3}, {7, 6}, {3, 8}, {6, 2}};
    for (int32_t k = 0; k < 8; ++k)
      m.AddVertex(at[k][0], at[k][1], 0, k + 1);
    m.Start(A, B, C);
    for (int32_t v = 4; v <= 8; ++v)
      ASSERT_EQ(m.Insert(v), 1);
    for (const auto &[a, b] : c.breaks)
      ASSERT_EQ(m.Force(a, b, tin::kBreak), 1) << c.name;
    EXPECT_EQ(m.BreakBoundary(A), c.closed) << c.name;
    EXPECT_EQ(m.BreakBoundary(C), c.closed && c.breaks.size() == 4) << c.name;
  }
}

// The mesh after forcing the segments in the given order: its edges with, for each, whether
// it is a break edge, and the count of edges that are neither break edges nor locally
// Delaunay (their two triangles' far corners inside each other's circle).
struct Forced {
  std::set<std::pair<Edge, bool>> edges;
  long notDelaunay = 0;
  long triangles = 0, hull = 0;
  int refused = 0;
};
Forced ForceAll(const std::vector<std::array<double, 2>> &p,
                const std::vector<std::pair<int32_t, int32_t>> &segments) {
  tin::Mesh m;
  for (std::size_t k = 0; k < p.size(); ++k)
    m.AddVertex(p[k][0], p[k][1], 0, static_cast<int32_t>(k) + 1);
  m.Start(1, 2, 3);
  for (int32_t v = 4; v <= static_cast<int32_t>(p.size()); ++v)
    EXPECT_EQ(m.Insert(v), 1);
  Forced out;
  for (const auto &[a, b] : segments)
    out.refused += m.Force(a, b, tin::kBreak) != 1;
  std::vector<int32_t> ring;
  std::vector<uint8_t> cons;
  for (int32_t v = 1; v < m.VertexCount(); ++v) {
    out.hull += m.Ring(v, ring, cons);
    for (std::size_t k = 0; k < ring.size(); ++k)
      out.edges.insert({E(v, ring[k]), (cons[k] & tin::kBreak) != 0});
  }
  // The far corner across each directed edge of the counter-clockwise triangles.
  const std::vector<int32_t> t = m.Triangles();
  out.triangles = static_cast<long>(t.size() / 3);
  std::map<std::pair<int32_t, int32_t>, int32_t> across;
  for (std::size_t k = 0; k < t.size(); k += 3)
    for (int i = 0; i < 3; ++i)
      across[{t[k + i], t[k + (i + 1) % 3]}] = t[k + (i + 2) % 3];
  for (const auto &[uv, w] : across) {
    const auto it = across.find({uv.second, uv.first});
    if (it == across.end() || out.edges.count({E(uv.first, uv.second), true}))
      continue;
    const double *U = m.Xy(uv.first), *V = m.Xy(uv.second), *W = m.Xy(w), *X = m.Xy(it->second);
    out.notDelaunay += tin::InCircle(U, V, W, X) > 0;
  }
  return out;
}

TEST(TinCore, ForcedSegmentsGiveTheConstrainedDelaunayTriangulation) {
  // Jittered rows of points with west-east polylines across them, each segment crossing many
  // triangles; one segment runs exactly through a point and is split there.
  std::mt19937_64 rng(20240611);
  std::uniform_real_distribution<double> u(-0.3, 0.3);
  std::vector<std::array<double, 2>> p;
  constexpr int kSide = 24;
  for (int r = 0; r < kSide; ++r)
    for (int c = 0; c < kSide; ++c)
      p.push_back({c + u(rng), r + u(rng)});
  // Polyline nodes 5 apart on rows 4.5, 10.5, 16.5.
  std::vector<std::pair<int32_t, int32_t>> segments;
  for (double y : {4.5, 10.5, 16.5}) {
    int32_t last = 0;
    for (double x = 0.5; x < kSide - 1; x += 5) {
      p.push_back({x, y + u(rng)});
      const auto node = static_cast<int32_t>(p.size());
      if (last)
        segments.push_back({last, node});
      last = node;
    }
  }
  // From (0.5, 20.5) to (22.5, 20.5) through a point placed at (12.5, 20.5).
  p.push_back({0.5, 20.5});
  p.push_back({22.5, 20.5});
  p.push_back({12.5, 20.5});
  const auto n = static_cast<int32_t>(p.size());
  segments.push_back({n - 2, n - 1});
  std::vector<std::pair<int32_t, int32_t>> backwards(segments.rbegin(), segments.rend());
  for (auto &[a, b] : backwards)
    std::swap(a, b);
  const Forced forward = ForceAll(p, segments), reverse = ForceAll(p, backwards);
  EXPECT_EQ(forward.refused, 0);
  EXPECT_EQ(forward.notDelaunay, 0);
  EXPECT_EQ(forward.triangles, 2L * n - 2 - forward.hull);
  for (const auto &[a, b] : segments) {
    if (a == n - 2)
      continue;
    EXPECT_TRUE(forward.edges.count({E(a, b), true})) << a << "-" << b;
  }
  EXPECT_TRUE(forward.edges.count({E(n - 2, n), true}));
  EXPECT_TRUE(forward.edges.count({E(n, n - 1), true}));
  EXPECT_FALSE(forward.edges.count({E(n - 2, n - 1), true}));
  // The constrained Delaunay triangulation is one whatever order the segments come in.
  EXPECT_EQ(reverse.refused, 0);
  EXPECT_EQ(forward.edges, reverse.edges);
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

namespace {

// Location, single points, the hull as sets and as a Wendrel, flat triangles and boundary
// sets, over models linked by the layer triangulation.

TEST_F(DtmModelTest, LocateGivesThePlaneElevationDuplicatesAndOutside) {
  // Every point on the plane z = x + 2 y.
  Pt(1, 0, 0, 0);
  Pt(2, 10, 0, 10);
  Pt(3, 10, 10, 30);
  Pt(4, 0, 10, 20);
  Pt(5, 5, 5, 15);
  Link();
  struct Case {
    double x, y;
    int inside, duplicate;
    double z;
  };
  const Case cases[] = {
      {3, 1, 1, 0, 5},        {9.5, 9, 1, 0, 27.5}, {10, 10, 1, 1, 30},
      {5.0004, 5, 1, 1, 15},  {20, 5, 0, 0, -9.99e29}, {-1, -1, 0, 0, -9.99e29},
  };
  for (const Case &c : cases)
    for (int32_t from = 1; from <= 5; ++from) {
      const double xy[2] = {c.x, c.y};
      int32_t start = from, second = -1, third = -1, duplicate = -1, inside = -1;
      double z = 0;
      dtm_LocatePoint(xy, &start, &second, &third, &duplicate, &inside, &z);
      EXPECT_EQ(inside, c.inside) << c.x << " " << c.y << " from " << from;
      EXPECT_EQ(duplicate, c.duplicate) << c.x << " " << c.y;
      EXPECT_NEAR(z, c.z, 1e-9) << c.x << " " << c.y;
      if (c.duplicate) {
        EXPECT_EQ(start, c.x == 10 ? 3 : 5);
      }
    }
  EXPECT_EQ(dtm_CheckLinkRings(layer_), 0);
}

TEST_F(DtmModelTest, LocateCrossesAConcaveHullBackIntoTheModel) {
  // A U shape: the walk from the left arm towards the right arm leaves the model over the gap.
  int32_t n = 0;
  for (int i = 0; i <= 6; ++i)
    for (int j = 0; j <= 6; ++j)
      if (j < 2 || i < 2 || i > 4)
        Pt(++n, i * 10.0 + j * 0.1, j * 10.0, 1.0);
  Settings().real1 = 180;
  Settings().link2 = 15; // trims the gap between the arms
  Link();
  const int32_t topLeft = 7; // (0.6, 60)
  int32_t second = 0, third = 0, duplicate = 0, inside = 0;
  double z = 0;
  const double gap[2] = {30, 40};
  int32_t start = topLeft;
  dtm_LocatePoint(gap, &start, &second, &third, &duplicate, &inside, &z);
  EXPECT_EQ(inside, 0);
  const double xy[2] = {55, 55};
  start = topLeft;
  dtm_LocatePoint(xy, &start, &second, &third, &duplicate, &inside, &z);
  EXPECT_EQ(inside, 1);
  EXPECT_NEAR(z, 1.0, 1e-9);
}

TEST_F(DtmModelTest, SinglePointsMatchTheEmptyCircleTriangulation) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(0, 1000);
  std::vector<std::array<double, 2>> p;
  for (int32_t k = 1; k <= 40; ++k) {
    p.push_back({u(rng) + 600000.0, u(rng) + 5000000.0});
    Pt(k, p.back()[0], p.back()[1], 1);
  }
  Settings().real1 = 180;
  Settings().link2 = 0;
  Link();
  // One inside, one outside the hull, on layer 0 until linked.
  const std::array<double, 2> added[] = {{600500.5, 5000400.25}, {601300.0, 5000500.0}};
  int32_t k = 40;
  for (const auto &q : added) {
    ++k;
    p.push_back(q);
    int32_t r = rectest::AddPoint(k, q[0], q[1], 2.0);
    ASSERT_GT(r, 0);
    int32_t start = 1, duplicate = -1, error = -1;
    dtm_LinkPointToDtm(k, &start, &duplicate, &error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(duplicate, 0);
    EXPECT_EQ(dntype_PtGetLayer(k), layer_);
    EXPECT_NE(rec_GetFlags(r) & corvex::flag::kBit11, 0);
    EXPECT_EQ(Edges(k), BruteForce(p)) << k;
    EXPECT_EQ(dtm_CheckLinkRings(layer_), 0);
  }
  // A position on a model point: a duplicate, not linked, not in the model.
  int32_t r = rectest::AddPoint(50, p[3][0] + 0.0005, p[3][1], 1.0);
  int32_t start = 1, duplicate = 0, error = 0;
  ASSERT_EQ(DN_LinkPointToDtm(50, 1, &start, &duplicate, &error), 0);
  EXPECT_EQ(duplicate, 1);
  EXPECT_EQ(start, 4);
  EXPECT_EQ(dntype_PtLinkCount(50), 0);
  EXPECT_EQ(rec_GetFlags(r) & corvex::flag::kBit11, 0);
  EXPECT_EQ(DN_LinkPointToDtm(999, 1, &start, &duplicate, &error), -1);
}

TEST_F(DtmModelTest, HullAsSetsAndAsAWendrel) {
  Pt(1, 0, 0, 1);
  Pt(2, 10, 0, 2);
  Pt(3, 10, 10, 3);
  Pt(4, 0, 10, 4);
  Pt(5, 4, 6, 5);
  Link();
  ASSERT_EQ(hull_, 1); // the descent towards the far south-west corner
  int32_t error = 0, set = 0;
  const int edges = layer_Add("EDGE", 1, 1, 0, 1, 0, 1, 0, &error);
  dtm_DtmEdge(edges, hull_, &set, &error);
  EXPECT_EQ(error, 0);
  ASSERT_GT(set, 0);
  // Clockwise round the hull from point 1 and closed.
  const int32_t expected[] = {1, 4, 3, 2, 1};
  ASSERT_EQ(rec_GetBody(set)->h.count, 5);
  for (int k = 0; k < 5; ++k)
    EXPECT_EQ(dntype_GetNodePt(set, k) & 0x3FFFFFF, expected[k]);
  EXPECT_EQ(rec_GetBody(set)->h.layer, edges);

  Wendrel w;
  WDRL_InitializeWendrel(&w);
  ASSERT_EQ(DN_BoundaryOfDtm(1, &w), 0);
  ASSERT_EQ(w.count, 5);
  int k = 0;
  for (WendrelNode *node = w.first; node; node = node->next, ++k)
    EXPECT_EQ(node->index, expected[k]);
  WDRL_DeleteWendrel(&w);
  // An interior point is no hull point.
  WDRL_InitializeWendrel(&w);
  EXPECT_EQ(DN_BoundaryOfDtm(5, &w), -1);
  EXPECT_EQ(w.count, 0);
}

TEST_F(DtmModelTest, LongHullGoesIntoSetsOf3900Points) {
  // 4001 points on a convex arc and one above: every point is a hull point.
  int32_t n = 0;
  for (int i = 0; i <= 4000; ++i) {
    double x = -2000.0 + i + std::sqrt(static_cast<double>(i)) * 0.01;
    Pt(++n, x, x * x / 1000.0, 1);
  }
  Pt(++n, 0, 9000, 1);
  Link();
  int32_t last = 0, error = 0;
  const int edges = layer_Add("EDGE", 1, 1, 0, 1, 0, 1, 0, &error);
  const int32_t before = rec_HighWater();
  dtm_DtmEdge(edges, hull_, &last, &error);
  EXPECT_EQ(error, 0);
  std::vector<int32_t> sets;
  for (int32_t r = before + 1; r <= rec_HighWater(); ++r)
    if (rec_GetBody(r) && rec_GetBody(r)->Type() == corvex::SET)
      sets.push_back(r);
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets.back(), last);
  EXPECT_EQ(rec_GetBody(sets[0])->h.count, 3901);
  EXPECT_EQ(rec_GetBody(sets[1])->h.count, 4002 - 3900 + 1);
  // The second starts where the first ends and closes at the hull point.
  EXPECT_EQ(dntype_GetNodePt(sets[1], 0), dntype_GetNodePt(sets[0], 3900));
  EXPECT_EQ(dntype_GetNodePt(sets[1], rec_GetBody(sets[1])->h.count - 1) & 0x3FFFFFF, hull_);
}

TEST_F(DtmModelTest, FlatTriangleOnABreaklineIsSwappedAway) {
  // A, B, C on a flat breakline; D far below keeps the flat triangle A B C in the Delaunay
  // triangulation, E above.
  Pt(1, 0, 0, 10);
  Pt(2, 10, 3, 10);
  Pt(3, 20, 0, 10);
  Pt(4, 10, -40, 0);
  Pt(5, 10, 20, 20);
  Line(corvex::BL, {1, 2, 3});
  Settings().real1 = 180;
  Settings().link2 = 0;
  Settings().int1 = 0;
  Link();
  EXPECT_TRUE(Linked(1, 3));
  EXPECT_FALSE(Linked(2, 4));
  Settings().int1 = 1;
  Link();
  EXPECT_FALSE(Linked(1, 3));
  EXPECT_TRUE(Linked(2, 4));
  ExpectSound(1, 5);
  // Not flat within the tolerance: kept.
  Settings().link3 = 0.5;
  static_cast<PointBody *>(rec_GetBody(*rec_PointEntry(2)))->z = 11;
  Link();
  EXPECT_TRUE(Linked(1, 3));
}

TEST_F(DtmModelTest, BoundarySetMakesTheTrianglesOutsideKindThree) {
  int32_t n = 0;
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j <= 4; ++j)
      Pt(++n, i * 10.0 + (j % 2) * 1.0, j * 10.0, 1);
  auto at = [](int i, int j) { return i * 5 + j + 1; };
  int32_t set = Line(corvex::SET, {at(1, 1), at(2, 1), at(3, 1), at(3, 2), at(3, 3), at(2, 3),
                                   at(1, 3), at(1, 2), at(1, 1)});
  corvex::field::kSetDesign.Set(rec_GetBody(set)->h.presence, 3);
  Link();
  auto kind = [&](int32_t p, int32_t q) {
    int i = dntype_PtFindLink(p, q);
    return i > 0 ? dntype_PtGetLinkKind(p, i) : -1;
  };
  EXPECT_EQ(kind(at(0, 0), at(1, 0)), 3);
  EXPECT_EQ(kind(at(1, 0), at(0, 0)), 3);
  EXPECT_EQ(kind(at(4, 4), at(4, 3)), 3);
  EXPECT_EQ(kind(at(2, 2), at(2, 1)), 0); // inside
  EXPECT_EQ(kind(at(1, 1), at(2, 1)), 3); // on the boundary, outside triangles beyond
  EXPECT_EQ(dntype_PtIsBreakLink(at(1, 1), dntype_PtFindLink(at(1, 1), at(2, 1))), 1);
  ExpectSound(1, n);
  // A boundary whose nodes are not linked in turn is skipped.
  int32_t e = 0;
  rec_Modify(set, 64, 5, &e);
  const int32_t corners[] = {at(1, 1), at(3, 1), at(3, 3), at(1, 3), at(1, 1)};
  for (int k = 0; k < 5; ++k)
    static_cast<SetBody *>(rec_GetBody(set))->Elements()[k] = static_cast<uint32_t>(corners[k]);
  Link();
  EXPECT_EQ(kind(at(0, 0), at(1, 0)), 0);
}

} // namespace

namespace {

TEST_F(DtmModelTest, ScratchTinGrowsPointByPoint) {
  std::vector<std::array<double, 2>> p = {{0, 0}, {10, 0}, {20, 0}}; // collinear: not yet linked
  TinScratch *s = tin_NewScratch(layer_, 100);
  ASSERT_NE(s, nullptr);
  int32_t error = 0;
  for (const auto &q : p)
    EXPECT_GT(tin_ScratchAddPoint(s, q[0], q[1], 1.0, &error), 0);
  EXPECT_EQ(tin_ScratchHullPoint(s), 0);
  EXPECT_EQ(dntype_PtLinkCount(100), 0);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-50, 50);
  for (int k = 0; k < 30; ++k) {
    p.push_back({u(rng), u(rng) + 20});
    EXPECT_EQ(tin_ScratchAddPoint(s, p.back()[0], p.back()[1], 1.0, &error), 103 + k);
    EXPECT_EQ(error, 0);
  }
  // Within 0.001 of a point already there: not added, that point given back.
  EXPECT_EQ(tin_ScratchAddPoint(s, p[5][0] + 0.0005, p[5][1], 2.0, &error), 105);
  EXPECT_EQ(tin_ScratchCount(s), 33);
  EXPECT_EQ(tin_ScratchHead(s), 132);
  EXPECT_GT(tin_ScratchHullPoint(s), 0);
  EXPECT_TRUE(dntype_PtIsEdge(tin_ScratchHullPoint(s)));
  // The chain runs from the last point back to the first.
  int32_t steps = 0;
  for (int32_t q = tin_ScratchHead(s); q; q = static_cast<int32_t>(dntype_PtGetFlags(q)), ++steps)
    ASSERT_LT(steps, 40);
  EXPECT_EQ(steps, 33);
  std::set<Edge> edges;
  for (int32_t k = 100; k < 133; ++k)
    for (int32_t q : Ring(k))
      edges.insert(E(k - 99, q - 99));
  EXPECT_EQ(edges, BruteForce(p));
  EXPECT_EQ(dtm_CheckLinkRings(layer_), 0);
  tin_FreeScratch(s);
  EXPECT_EQ(dntype_PtGetFlags(132), 0u);
}

TEST_F(DtmModelTest, ScratchTinPointsOnEdgesAndOutsideTheHull) {
  // Each point after the start triangle lies on an inner edge, on a hull edge or outside the
  // hull, where the triangle found for it is one of two or a ghost.
  const std::vector<std::array<double, 2>> p = {{0, 0},   {10, 0}, {10, 10}, {0, 10}, {5, 5},
                                                {2.5, 2.5}, {5, 0}, {16, 5},  {20, 5}};
  TinScratch *s = tin_NewScratch(layer_, 100);
  ASSERT_NE(s, nullptr);
  int32_t error = 0;
  for (std::size_t k = 0; k < p.size(); ++k) {
    EXPECT_EQ(tin_ScratchAddPoint(s, p[k][0], p[k][1], 1.0, &error), 100 + static_cast<int32_t>(k));
    EXPECT_EQ(error, 0);
  }
  EXPECT_GT(tin_ScratchHullPoint(s), 0); // the rings written
  std::set<Edge> edges;
  for (int32_t k = 100; k < 109; ++k)
    for (int32_t q : Ring(k))
      edges.insert(E(k - 99, q - 99));
  // 9 points, 6 of them on the hull ((5, 0) between two corners): 3 * 9 - 3 - 6 edges
  EXPECT_EQ(edges.size(), 18u);
  EXPECT_EQ(edges, BruteForce(p));
  EXPECT_EQ(dtm_CheckLinkRings(layer_), 0);
  tin_FreeScratch(s);
}

TEST_F(DtmModelTest, ScratchTinFindsAPointWithinTheDistanceBeyondTheTriangleFound) {
  // (0, -2^-16) lies in the triangle below the short edge (-0.01, 0)-(0.01, 0), whose corners
  // are all farther than 0.001; the point (0, 2^-10) above the edge is 2^-10 + 2^-16 = 0.00099
  // away. The circle through the edge and (0, -1) leaves (0, 2^-10) outside (0.01^2 / 1 <
  // 2^-10), so the edge stays.
  // A scratch that keeps positions only answers the same.
  for (const bool positionsOnly : {false, true}) {
    SCOPED_TRACE(positionsOnly ? "positions only" : "triangulated");
    TinScratch *s = tin_NewScratch(layer_, positionsOnly ? 200 : 100);
    ASSERT_NE(s, nullptr);
    if (positionsOnly)
      tin_ScratchPositionsOnly(s);
    const int32_t first = positionsOnly ? 200 : 100;
    int32_t error = 0;
    const double u = std::ldexp(1.0, -10);
    const double p[5][2] = {{0, -1}, {-0.01, 0}, {0.01, 0}, {0, u}, {2 * u, u}};
    for (int k = 0; k < 5; ++k)
      ASSERT_EQ(tin_ScratchAddPoint(s, p[k][0], p[k][1], 1.0, &error), first + k);
    EXPECT_EQ(tin_ScratchAddPoint(s, 0, -std::ldexp(1.0, -16), 2.0, &error), first + 3);
    // 2^-10 from both 103 and 104: the one of lower x.
    EXPECT_EQ(tin_ScratchAddPoint(s, u, u, 2.0, &error), first + 3);
    // Just beyond the distance of 103 (0.001 and a little, straight down).
    EXPECT_EQ(tin_ScratchAddPoint(s, 0, u - 0.0010001, 2.0, &error), first + 5);
    EXPECT_EQ(tin_ScratchCount(s), 6);
    EXPECT_EQ(tin_ScratchHead(s), first + 5);
    tin_FreeScratch(s);
    EXPECT_EQ(dntype_PtGetFlags(first + 5), 0u);
    if (!positionsOnly) {
      EXPECT_EQ(dtm_CheckLinkRings(layer_), 0);
    } else {
      EXPECT_EQ(dntype_PtLinkCount(first), 0);
    }
  }
}

TEST_F(DtmModelTest, ScratchTinRingsAreInTheRecordsOnceFreed) {
  // Never asked for its hull: the rings the insertions changed are written as it is freed,
  // each as the last insertion left it.
  TinScratch *s = tin_NewScratch(layer_, 100);
  ASSERT_NE(s, nullptr);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0, 100);
  std::vector<std::array<double, 2>> p;
  int32_t error = 0;
  for (int k = 0; k < 40; ++k) {
    p.push_back({u(rng), u(rng)});
    ASSERT_EQ(tin_ScratchAddPoint(s, p.back()[0], p.back()[1], 1.0, &error), 100 + k);
  }
  tin_FreeScratch(s);
  std::set<Edge> edges;
  for (int32_t k = 100; k < 140; ++k)
    for (int32_t q : Ring(k))
      edges.insert(E(k - 99, q - 99));
  EXPECT_EQ(edges, BruteForce(p));
  EXPECT_EQ(dtm_CheckLinkRings(layer_), 0);
}

} // namespace

namespace {

TEST_F(DtmModelTest, SetMadeByTheRecordServiceIsForcedWithItsKind) {
  // The record service flags the element words it stores; the nodes still name the points.
  int32_t n = 0;
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j <= 4; ++j)
      Pt(++n, i * 10.0 + (j % 2) * 3.0, j * 10.0, i + j);
  int32_t a = ++n, b = ++n;
  Pt(a, 0.5, 15, 5);
  Pt(b, 40.5, 35, 5);
  int32_t nodes[2] = {a, b}, error = 0;
  int32_t set = dntype_NewSetRec(layer_, 2, nodes, &error);
  ASSERT_GT(set, 0);
  corvex::field::kSetDesign.Set(rec_GetBody(set)->h.presence, 1);
  Link();
  int i = dntype_PtFindLink(a, b);
  ASSERT_GT(i, 0);
  EXPECT_EQ(dntype_PtIsBreakLink(a, i), 1);
  EXPECT_EQ(dntype_PtGetLinkKind(a, i), 1);
  ExpectSound(1, n);
}

} // namespace

namespace {

// Sets made, edited, moved and deleted on a linked layer are breaklines of its model: the
// rings stay as the triangulation left them and the model is only due to be linked again.
TEST_F(DtmModelTest, WorkOnASetOfTheModelsLayerLeavesTheModelWhole) {
  std::mt19937 rng(77);
  std::uniform_real_distribution<double> u(0, 1000);
  std::vector<std::array<double, 2>> xy(1001);
  for (int32_t n = 1; n <= 1000; ++n) {
    xy[static_cast<std::size_t>(n)] = {u(rng), u(rng)};
    Pt(n, xy[static_cast<std::size_t>(n)][0], xy[static_cast<std::size_t>(n)][1],
       100 + 0.01 * xy[static_cast<std::size_t>(n)][0]);
  }
  Link();
  auto rings = [&] {
    std::vector<std::vector<int32_t>> out;
    for (int32_t p = 1; p <= 1000; ++p)
      out.push_back(Ring(p));
    return out;
  };
  auto triangles = [] {
    int corners = 0;
    for (int32_t p = 1; p <= 1000; ++p)
      corners += dntype_PtTriangleCount(p);
    return corners / 3;
  };
  const auto linked = rings();
  const int triangleCount = triangles();
  ASSERT_GT(triangleCount, 1900); // 2n - hull - 2, less what trimming took
  int32_t count = 0, hull = 0, view = -1, current = 0;
  ASSERT_EQ(DN_CheckDtm(layer_, &count, &hull, &view, &current), 0);
  ASSERT_EQ(count, 1000);
  ASSERT_EQ(current, 1);
  const int32_t hullPoint = hull;

  // A set of interior points, one more appended and taken off again, a trip to another
  // layer and back.
  std::vector<int32_t> nodes;
  for (int32_t p = 1; p <= 1000 && nodes.size() < 5; ++p) {
    const auto &q = xy[static_cast<std::size_t>(p)];
    if (q[0] > 350 && q[0] < 650 && q[1] > 350 && q[1] < 650)
      nodes.push_back(p);
  }
  ASSERT_EQ(nodes.size(), 5u);
  int32_t set = 0;
  ASSERT_EQ(DN_NewSetRec(layer_, 0, 4, nodes.data(), &set), 0);
  ASSERT_GT(set, 0);
  ASSERT_EQ(DN_SetAddPt(0, set, 5, nodes[4]), 0);
  ASSERT_EQ(dntype_SetCount(set), 5);
  ASSERT_EQ(DN_SetDelPt(0, set, 5, 5), 0);
  int32_t error = 0;
  const int other = layer_Add("OTHER", 1, 1, 0, 1, 0, 1, 0, &error);
  ASSERT_GT(other, 0);
  EXPECT_EQ(rec_SetLayerUnlinking(set, other), 1);
  EXPECT_EQ(rec_SetLayerUnlinking(set, layer_), 1);

  EXPECT_EQ(rings(), linked);
  EXPECT_EQ(triangles(), triangleCount);
  EXPECT_EQ(dtm_CheckLinkRings(layer_), 0);
  ASSERT_EQ(DN_CheckDtm(layer_, &count, &hull, &view, &current), 0);
  EXPECT_EQ(count, 1000);
  EXPECT_EQ(hull, hullPoint);
  EXPECT_EQ(current, 0); // the set is a breakline the model does not hold yet

  // Linking again takes the set in as breaklines.
  int32_t h = 0;
  ASSERT_EQ(DN_DtmLink(layer_, &h), 0);
  for (std::size_t k = 0; k + 1 < 4; ++k) {
    const int i = dntype_PtFindLink(nodes[k], nodes[k + 1]);
    ASSERT_GT(i, 0) << k;
    EXPECT_EQ(dntype_PtIsBreakLink(nodes[k], i), 1) << k;
  }
  EXPECT_EQ(triangles(), triangleCount);
  ExpectSound(1, 1000);

  // Deleting the set leaves the rings too.
  const auto relinked = rings();
  ASSERT_EQ(DN_DeleteRecs(set), 0);
  EXPECT_EQ(rec_GetBody(set), nullptr);
  EXPECT_EQ(rings(), relinked);
  EXPECT_EQ(dtm_CheckLinkRings(layer_), 0);
}

} // namespace
