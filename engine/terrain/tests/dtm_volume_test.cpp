// Volumes of thickness models: the split at zero, totals, bands, level slices over a
// reference surface, and the level lists handed to the host.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "corvex.h"
#include "dtm_fixture.h"
#include "core/records/plines.h"
#include "core/runtime/host.h"
#include "core/runtime/ini.h"
#include "core/records/rec_body.h"
#include "edit/polyrec.h"
#include "terrain/dtm_isopach.h"
#include "terrain/point_table.h"
#include "terrain/dtm_volume.h"

namespace {

using dtmtest::DtmModelTest;

TEST(VolumeSplit, PiecesAtZero) {
  const double x[3] = {0, 1, 0}, y[3] = {0, 0, 1}, c[3] = {10, 20, 30};
  struct Case {
    double v[3];
    int pieces;
    double positive, negative; // volumes
  } cases[] = {
      {{-1, 1, 0}, 2, 1.0 / 12, -1.0 / 12},
      {{0, 0, 1}, 1, 1.0 / 6, 0},
      {{1, 2, 3}, 1, 1, 0},
      {{1, -1, -1}, 3, 1.0 / 24, -5.0 / 24},
      {{0.00005, -0.00005, 0}, 1, 0, 0}, // all within 0.0001: zero
      {{2, 1, 0}, 1, 0.5, 0},
  };
  for (const Case &k : cases) {
    VolumePiece p[3];
    const int n = dtm_SplitTriangleAtZero(x, y, k.v, c, p);
    EXPECT_EQ(n, k.pieces) << k.v[0] << " " << k.v[1] << " " << k.v[2];
    double pos = 0, neg = 0, area = 0;
    for (int i = 0; i < n; ++i) {
      const double v = dtm_PieceVolume(p[i]);
      (v < 0 ? neg : pos) += v;
      area += dtm_PieceArea(p[i]);
      if (p[i].sign != 0) {
        EXPECT_GE(v * p[i].sign, -1e-15);
      }
    }
    EXPECT_NEAR(pos, k.positive, 1e-12);
    EXPECT_NEAR(neg, k.negative, 1e-12);
    EXPECT_NEAR(area, 0.5, 1e-12);
  }
  // The opposite signs of (-1, 1, 0), and the carried values interpolated at the cut.
  VolumePiece p[3];
  const double v[3] = {-1, 1, 0};
  ASSERT_EQ(dtm_SplitTriangleAtZero(x, y, v, c, p), 2);
  EXPECT_EQ(p[0].sign * p[1].sign, -1);
  EXPECT_DOUBLE_EQ(p[0].carried[2], 15);
  EXPECT_DOUBLE_EQ(p[0].x[2], 0.5);
}

// The Hilbert index one level at a time.
uint32_t HilbertOneLevel(uint32_t x, uint32_t y) {
  uint32_t d = 0;
  for (uint32_t s = 1u << 15; s > 0; s >>= 1) {
    uint32_t rx = (x & s) ? 1 : 0, ry = (y & s) ? 1 : 0;
    d += s * s * ((3 * rx) ^ ry);
    if (ry == 0) {
      if (rx == 1) {
        x = s - 1 - x;
        y = s - 1 - y;
      }
      const uint32_t swap = x;
      x = y;
      y = swap;
    }
  }
  return d;
}

// The curve's index four levels a step against the one-level loop, and at places worked out
// by hand: the curve starts at (0, 0), enters the upper right quarter at its lower left
// cell and ends at the lower right corner; bits above the sixteenth are not read.
TEST(HilbertIndex, FourLevelsAStepAsOne) {
  EXPECT_EQ(terrain::HilbertIndex4(0, 0), 0u);
  EXPECT_EQ(terrain::HilbertIndex4(32768, 32768), 2147483648u);
  EXPECT_EQ(terrain::HilbertIndex4(65535, 0), 4294967295u);
  EXPECT_EQ(terrain::HilbertIndex4(0x10000 | 17, 0xF0000 | 99), terrain::HilbertIndex4(17, 99));
  std::mt19937 rng(7);
  for (int k = 0; k < 20000; ++k) {
    const uint32_t x = k < 256 ? static_cast<uint32_t>(k & 15) << 12 : rng(),
                   y = k < 256 ? static_cast<uint32_t>(k >> 4) << 12 : rng();
    ASSERT_EQ(terrain::HilbertIndex4(x, y), HilbertOneLevel(x, y)) << x << " " << y;
  }
}

TEST(VolumeLevels, BaseStepsInsideTheEnds) {
  EXPECT_EQ(dtm_VolumeLevels(103, 100, 0.5, 1), (std::vector<double>{100, 100.5, 101.5, 102.5, 103}));
  EXPECT_EQ(dtm_VolumeLevels(100, 103, 0, 1), (std::vector<double>{100, 101, 102, 103}));
  EXPECT_EQ(dtm_VolumeLevels(100, 103, 0.00005, 1), (std::vector<double>{100, 101.00005, 102.00005, 103}));
  EXPECT_EQ(dtm_VolumeLevels(100, 103, 0, 0.00001), (std::vector<double>{100, 103}));
}

class VolumeTest : public DtmModelTest {
protected:
  // An 11 x 11 grid at 10 on the layer, numbered from `first`.
  void Grid(int layer, int32_t first, double offset, int n, const std::function<double(double, double)> &z) {
    const int saved = layer_;
    layer_ = layer;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
        Pt(first + j * n + i, offset + i * 10, offset + j * 10, z(offset + i * 10, offset + j * 10));
    Settings().relink = 1;
    int32_t hull = 0, error = 0;
    dtm_DtmLink(layer, &hull, &error);
    ASSERT_EQ(error, 0);
    layer_ = saved;
  }
  // The positive and negative parts of the model over the rings of the points, each triangle
  // once (from its lowest number) and exactly (values within 0.0001 as 0).
  std::pair<double, double> ExactParts(const std::vector<int32_t> &points) {
    auto positive = [](double area, double a, double b, double c) {
      double v[3] = {a, b, c};
      for (double &w : v)
        if (std::fabs(w) <= 0.0001)
          w = 0;
      std::sort(v, v + 3);
      const double s = v[0] + v[1] + v[2];
      if (v[0] >= 0)
        return area * s / 3;
      if (v[2] <= 0)
        return 0.0;
      if (v[1] <= 0)
        return area * v[2] * v[2] * v[2] / (3 * (v[2] - v[0]) * (v[2] - v[1]));
      return area * s / 3 - area * v[0] * v[0] * v[0] / (3 * (v[0] - v[1]) * (v[0] - v[2]));
    };
    double pos = 0, neg = 0;
    for (int32_t p : points) {
      const std::vector<int32_t> ring = Ring(p);
      const int pairs = dntype_PtIsEdge(p) ? static_cast<int>(ring.size()) - 1 : static_cast<int>(ring.size());
      for (int i = 0; i < pairs; ++i) {
        const int32_t a = ring[static_cast<std::size_t>(i)], c = ring[static_cast<std::size_t>(i + 1) % ring.size()];
        if (a < p || c < p)
          continue;
        double x[3], y[3], z[3];
        const int32_t v[3] = {p, a, c};
        for (int k = 0; k < 3; ++k)
          dntype_PtGetXyz(v[k], &x[k], &y[k], &z[k]);
        const double area = std::fabs((x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0])) / 2;
        pos += positive(area, z[0], z[1], z[2]);
        neg += positive(area, -z[0], -z[1], -z[2]);
      }
    }
    return {pos, neg};
  }
  VolumeResult Volumes(int method, double band, int second = 0, double from = 0, double to = 0,
                       double base = 0, double interval = 0, int32_t *error = nullptr) {
    VolumeResult r;
    int32_t e = 0;
    dtm_ComputeVolumes(layer_, method, band, second, from, to, base, interval, &r, &e);
    if (error)
      *error = e;
    return r;
  }
};

TEST_F(VolumeTest, TotalsAndBandsOfAConstantThickness) {
  Grid(layer_, 1, 0, 11, [](double, double) { return 2.5; });
  VolumeResult r = Volumes(0, 0);
  EXPECT_NEAR(r.positiveArea, 10000, 1e-8);
  EXPECT_NEAR(r.positive[0], 25000, 1e-7);
  EXPECT_EQ(r.negativeArea, 0);
  r = Volumes(1, 1);
  ASSERT_EQ(r.positive.size(), 4u);
  const double bands[4] = {25000, 10000, 10000, 5000};
  for (int k = 0; k < 4; ++k)
    EXPECT_NEAR(r.positive[static_cast<std::size_t>(k)], bands[k], 1e-6) << k;
  EXPECT_EQ(r.negative.size(), 1u);
}

TEST_F(VolumeTest, NegativeAndPositiveParts) {
  // The thickness of the plane z = 98 + 0.05x against 100.
  Grid(layer_, 1, 0, 11, [](double x, double) { return -2 + 0.05 * x; });
  VolumeResult r = Volumes(0, 0);
  EXPECT_NEAR(r.negativeArea, 4000, 1e-8);
  EXPECT_NEAR(r.negative[0], 4000, 1e-7);
  EXPECT_NEAR(r.positiveArea, 6000, 1e-8);
  EXPECT_NEAR(r.positive[0], 9000, 1e-7);
  r = Volumes(1, 1); // bands of 1: negative 0..1 and 1..2; positive 0..1, 1..2, 2..3
  ASSERT_EQ(r.negative.size(), 3u);
  EXPECT_NEAR(r.negative[1], 0.5 * 20 * 100 + 20 * 100, 1e-6); // 3000
  EXPECT_NEAR(r.negative[2], 0.5 * 20 * 100, 1e-6);            // 1000
  ASSERT_EQ(r.positive.size(), 4u);
  EXPECT_NEAR(r.positive[1], 1000 + 40 * 100, 1e-6);
  EXPECT_NEAR(r.positive[3], 1000, 1e-6);
}

TEST_F(VolumeTest, SlicesBetweenLevelsOverAReferenceSurface) {
  int32_t error = 0;
  const int reference = layer_Add("REF", 1, 1, 0, 1, 0, 1, 0, &error);
  Grid(reference, 1000, -10, 13, [](double, double) { return 100.0; });
  Grid(layer_, 1, 0, 11, [](double, double) { return 2.5; });
  VolumeResult r = Volumes(2, 0, reference, 103, 100, 0, 1, &error);
  ASSERT_EQ(error, 0);
  ASSERT_EQ(r.positive.size(), 4u);
  const double slices[4] = {25000, 10000, 10000, 5000};
  for (int k = 0; k < 4; ++k)
    EXPECT_NEAR(r.positive[static_cast<std::size_t>(k)], slices[k], 1e-6) << k;
  // A vertex off the reference surface.
  const int small = layer_Add("SMALL", 1, 1, 0, 1, 0, 1, 0, &error);
  Grid(small, 2000, 20, 3, [](double, double) { return 100.0; });
  Volumes(2, 0, small, 100, 103, 0, 1, &error);
  EXPECT_EQ(error, 7);
}

TEST_F(VolumeTest, TotalsEqualTheExactIntegralOverRandomThickness) {
  std::mt19937_64 rng(88);
  std::uniform_real_distribution<double> u(-3, 3);
  Grid(layer_, 1, 0, 11, [&](double, double) { return u(rng); });
  std::vector<int32_t> points(121);
  std::iota(points.begin(), points.end(), 1);
  const std::pair<double, double> exact = ExactParts(points);
  VolumeResult r = Volumes(0, 0);
  EXPECT_NEAR(r.positive[0], exact.first, 1e-6 * exact.first);
  EXPECT_NEAR(r.negative[0], exact.second, 1e-6 * exact.second);
}

TEST_F(VolumeTest, ListsHandedOverAndReturned) {
  Grid(layer_, 1, 0, 11, [](double, double) { return 2.5; });
  double na = 0, pa = 0, nv = 0, pv = 0, *negative = nullptr, *positive = nullptr;
  int32_t nc = 0, pc = 0;
  ASSERT_EQ(DN_ComputeDtmVolumes(0, layer_, 0, 0, 0, 0, 0, 0, 0, &na, &pa, &nv, &pv, &negative,
                                 &nc, &positive, &pc),
            0);
  EXPECT_NEAR(pv, 25000, 1e-7);
  EXPECT_EQ(positive, nullptr); // one entry only
  EXPECT_EQ(pc, 1);
  ASSERT_EQ(DN_ComputeDtmVolumes(0, layer_, 1, 1, 0, 0, 0, 0, 0, &na, &pa, &nv, &pv, &negative,
                                 &nc, &positive, &pc),
            0);
  ASSERT_NE(positive, nullptr);
  ASSERT_EQ(pc, 4);
  EXPECT_EQ(negative, nullptr);
  double own[4] = {1, 2, 3, 4}, buffer[4] = {};
  EXPECT_EQ(DN_GetVolLevels(own, 4, buffer), -1);        // not handed out
  EXPECT_EQ(DN_GetVolLevels(positive, 5, buffer), -1);   // beyond the list
  EXPECT_EQ(DN_GetVolLevels(positive, 1, buffer), 0);    // nothing copied or freed
  EXPECT_EQ(buffer[0], 0);
  ASSERT_EQ(DN_GetVolLevels(positive, 4, buffer), 0);
  EXPECT_NEAR(buffer[3], 5000, 1e-6);
  EXPECT_EQ(DN_GetVolLevels(positive, 4, buffer), -1); // returned already
  EXPECT_EQ(DN_ComputeDtmVolumes(0, layer_, 3, 1, 0, 0, 0, 0, 0, &na, &pa, &nv, &pv, &negative,
                                 &nc, &positive, &pc),
            -1);
}

TEST_F(VolumeTest, WorkLayersEndEmpty) {
  Grid(layer_, 1, 0, 11, [](double, double) { return 1.0; });
  const int32_t work = rectest::AddPoint(900, 5, 5, 1);
  rec_GetBody(work)->h.layer = -1;
  Volumes(0, 0);
  EXPECT_EQ(rec_GetBody(work), nullptr);
  EXPECT_NE(rec_GetBody(*rec_PointEntry(1)), nullptr);
}

} // namespace

namespace {

class IsopachTest : public VolumeTest {
protected:
  void SetUp() override {
    VolumeTest::SetUp();
    int32_t error = 0;
    top_ = layer_Add("TOP", 1, 1, 0, 1, 0, 1, 0, &error);
    iso_ = layer_Add("ISO", 1, 1, 0, 1, 0, 1, 0, &error);
    ASSERT_GT(iso_, 0);
  }
  struct Iso {
    double x, z;
    int colour;
  };
  std::vector<Iso> Points(int layer) {
    std::vector<Iso> out;
    for (int32_t r = 1; r <= rec_HighWater(); ++r) {
      RecordBody *b = rec_GetBody(r);
      if (b && b->Type() == corvex::POINT && b->h.layer == layer) {
        auto *p = static_cast<PointBody *>(b);
        out.push_back({p->x, p->z, b->h.colour});
      }
    }
    return out;
  }
  int top_ = 0, iso_ = 0;
};

TEST_F(IsopachTest, ParallelPlanesAndTheirVolumes) {
  auto plane = [](double x, double y) { return 10 + 0.01 * x + 0.02 * y; };
  Grid(layer_, 1, 0, 11, plane);
  Grid(top_, 200, 0, 11, [&](double x, double y) { return plane(x, y) + 2.5; });
  double lowest = 0, highest = 0;
  ASSERT_EQ(DN_ComputeDtmIsopach(0, layer_, top_, iso_, 0, 0, 0, 0, &lowest, &highest), 0);
  std::vector<Iso> p = Points(iso_);
  ASSERT_EQ(p.size(), 121u);
  for (const Iso &q : p) {
    EXPECT_NEAR(q.z, 2.5, 1e-9);
    EXPECT_EQ(q.colour, 13);
  }
  EXPECT_NEAR(lowest, 10, 1e-9);
  EXPECT_NEAR(highest, 15.5, 1e-9);
  VolumeResult r;
  int32_t error = 0;
  ASSERT_EQ(dtm_ComputeVolumes(iso_, 0, 0, 0, 0, 0, 0, 0, &r, &error), 0);
  EXPECT_NEAR(r.positive[0], 25000, 1e-6);
  EXPECT_NEAR(r.positiveArea, 10000, 1e-6);

  const int swapped = layer_Add("SWAPPED", 1, 1, 0, 1, 0, 1, 0, &error);
  ASSERT_EQ(DN_ComputeDtmIsopach(0, top_, layer_, swapped, 0, 0, 0, 0, &lowest, &highest), 0);
  p = Points(swapped);
  ASSERT_EQ(p.size(), 121u);
  for (const Iso &q : p) {
    EXPECT_NEAR(q.z, -2.5, 1e-9);
    EXPECT_EQ(q.colour, 14);
  }
}

TEST_F(IsopachTest, PlaneModeAndItsVolumes) {
  Grid(top_, 200, 0, 11, [](double x, double) { return 98 + 0.05 * x; });
  double lowest = 0, highest = 0;
  ASSERT_EQ(DN_ComputeDtmIsopach(0, -1, top_, iso_, 0, 0, 0, 100, &lowest, &highest), 0);
  std::vector<Iso> p = Points(iso_);
  ASSERT_EQ(p.size(), 121u);
  for (const Iso &q : p) {
    EXPECT_NEAR(q.z, 98 + 0.05 * q.x - 100, 1e-9);
    EXPECT_EQ(q.colour, q.x < 40 ? 14 : 13) << q.x;
  }
  EXPECT_NEAR(lowest, 98, 1e-9);
  EXPECT_NEAR(highest, 103, 1e-9);
  EXPECT_TRUE(Points(-1).empty()) << "the plane's points go with the work layer";
  VolumeResult r;
  int32_t error = 0;
  ASSERT_EQ(dtm_ComputeVolumes(iso_, 0, 0, 0, 0, 0, 0, 0, &r, &error), 0);
  EXPECT_NEAR(r.negative[0], 4000, 1e-6);
  EXPECT_NEAR(r.negativeArea, 4000, 1e-6);
  EXPECT_NEAR(r.positive[0], 9000, 1e-6);
  EXPECT_NEAR(r.positiveArea, 6000, 1e-6);
}

TEST_F(IsopachTest, StopEndsTheRunAndEmptiesTheWorkLayers) {
  Grid(top_, 200, 0, 11, [](double x, double) { return 98 + 0.05 * x; });
  corvex::testing::FakeHost::Get().abortAfterPolls = 1;
  double lowest = 0, highest = 0;
  int32_t error = 0;
  EXPECT_EQ(dtm_ComputeIsopach(-1, top_, iso_, 0, 14, 13, 100, &lowest, &highest, &error), 1);
  corvex::testing::FakeHost::Get().abortAfterPolls = 0;
  EXPECT_EQ(error, 6);
  EXPECT_TRUE(Points(-1).empty());
  EXPECT_LT(Points(iso_).size(), 121u);
}

TEST_F(IsopachTest, StopAtAPollKeepsThePointsOfTheVerticesBeforeIt) {
  // Every vertex of the second surface lies on the plane: each poll but the stopping one
  // is followed by its point.
  Grid(top_, 200, 0, 11, [](double x, double) { return 98 + 0.05 * x; });
  Settings().relink = 0;
  corvex::testing::FakeHost::Get().abortPolls = 0; // the link above polled too
  corvex::testing::FakeHost::Get().abortAfterPolls = 5;
  host_ResetThrottle();
  const int every = ini_SetEscCount(0); // each poll asks the host
  double lowest = 0, highest = 0;
  int32_t error = 0;
  EXPECT_EQ(dtm_ComputeIsopach(-1, top_, iso_, 0, 14, 13, 100, &lowest, &highest, &error), 1);
  ini_SetEscCount(every);
  corvex::testing::FakeHost::Get().abortAfterPolls = 0;
  EXPECT_EQ(error, 6);
  EXPECT_EQ(Points(iso_).size(), 4u);
}

// The vertices' points against both surfaces located afresh: a first surface of the lower
// left half of the square, with a second point at the place of one of its vertices (the
// model keeps one), under a grid offset by half a cell whose points lie on the first's
// edges, its corner point far up beyond the first's hull but within its extents.
TEST_F(IsopachTest, VertexPointsTakeWhereTheyLieOnBothSurfaces) {
  Settings().real1 = 180;
  Settings().link2 = 0;
  auto lower = [](double x, double y) { return 10 + 0.001 * x * y + 0.02 * x; };
  for (int j = 0; j <= 10; ++j)
    for (int i = 0; i + j <= 10; ++i)
      Pt(1 + j * 11 + i, i * 10, j * 10, lower(i * 10, j * 10));
  Pt(500, 40, 40, 33.5);
  Settings().relink = 1;
  int32_t hull = 0, error = 0;
  dtm_DtmLink(layer_, &hull, &error);
  ASSERT_EQ(error, 0);
  Grid(top_, 200, 5, 10, [](double x, double y) { return x + y > 185 ? 500 : 20 + 0.002 * x * x; });
  Settings().relink = 0;
  Settings().link13 = 0;
  // The points made so far at each poll.
  std::vector<std::size_t> made;
  corvex::testing::FakeHost::Get().onAbortPoll = [&] { made.push_back(Points(iso_).size()); };
  host_ResetThrottle();
  const int every = ini_SetEscCount(0);
  double lowest = 0, highest = 0;
  ASSERT_EQ(DN_ComputeDtmIsopach(0, layer_, top_, iso_, 0, 0, 0, 0, &lowest, &highest), 0);
  ini_SetEscCount(every);
  corvex::testing::FakeHost::Get().onAbortPoll = nullptr;
  auto at = [](int32_t *start, double x, double y, double *z) {
    const double xy[2] = {x, y};
    int32_t b = 0, c = 0, d = 0, in = 0;
    dtm_LocatePoint(xy, start, &b, &c, &d, &in, z);
    return in != 0;
  };
  int32_t s1 = 1, s2 = 200;
  double low = 1e9, high = -1e9, kept = 0;
  ASSERT_TRUE(at(&s1, 40, 40, &kept));
  EXPECT_TRUE(kept == 33.5 || kept == lower(40, 40));
  int duplicatePlace = 0;
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    RecordBody *b = rec_GetBody(r);
    if (!b || b->Type() != corvex::POINT || b->h.layer != iso_)
      continue;
    const auto *p = static_cast<const PointBody *>(b);
    double z1 = 0, z2 = 0;
    ASSERT_TRUE(at(&s1, p->x, p->y, &z1) && at(&s2, p->x, p->y, &z2)) << p->x << " " << p->y;
    EXPECT_NEAR(p->z, z2 - z1, 1e-9) << p->x << " " << p->y;
    if (p->x == 40 && p->y == 40) {
      ++duplicatePlace;
      EXPECT_EQ(z1, kept);
    }
    low = std::min({low, z1, z2});
    high = std::max({high, z1, z2});
  }
  EXPECT_EQ(duplicatePlace, 1);
  EXPECT_NEAR(lowest, low, 1e-9);
  EXPECT_NEAR(highest, high, 1e-9);
  EXPECT_LT(highest, 500) << "the corner beyond the first hull makes no point";
  // Vertices first, each poll before its own point: no poll sees two points more than the
  // one before it.
  ASSERT_GT(made.size(), 66u);
  EXPECT_EQ(made.front(), 0u);
  for (std::size_t k = 1; k < made.size(); ++k)
    EXPECT_LE(made[k], made[k - 1] + 1) << k;
}

TEST_F(IsopachTest, BoundaryInsideAndSelfCrossing) {
  Grid(layer_, 1, 0, 11, [](double, double) { return 1.0; });
  Grid(top_, 200, 0, 11, [](double, double) { return 2.0; });
  int32_t error = 0;
  const int32_t square = dntype_NewPlineRec(layer_, 15, 15, 55, 15, &error);
  dntype_PlineAddCp(square, 3, 55, 55, &error);
  dntype_PlineAddCp(square, 4, 15, 55, &error);
  dntype_PlineAddCp(square, 5, 15, 15, &error);
  double lowest = 0, highest = 0;
  ASSERT_EQ(DN_ComputeDtmIsopach(0, layer_, top_, iso_, square, 0, 0, 0, &lowest, &highest), 0);
  // The 16 vertices from 20 to 50, the corners and the crossings of the boundary, all at 1:
  // the model is the square and holds 1600.
  const std::vector<Iso> p = Points(iso_);
  EXPECT_GT(p.size(), 20u);
  for (const Iso &q : p)
    EXPECT_NEAR(q.z, 1, 1e-9);
  VolumeResult r;
  ASSERT_EQ(dtm_ComputeVolumes(iso_, 0, 0, 0, 0, 0, 0, 0, &r, &error), 0);
  EXPECT_NEAR(r.positiveArea, 1600, 1e-6);
  EXPECT_NEAR(r.positive[0], 1600, 1e-6);
  EXPECT_EQ(r.negativeArea, 0);
  const int32_t bow = dntype_NewPlineRec(layer_, 0, 0, 100, 100, &error);
  dntype_PlineAddCp(bow, 3, 100, 0, &error);
  dntype_PlineAddCp(bow, 4, 0, 100, &error);
  corvex::testing::FakeHost::Get().Reset();
  EXPECT_EQ(DN_ComputeDtmIsopach(0, layer_, top_, iso_, bow, 0, 0, 0, &lowest, &highest), -1);
  bool said = false;
  for (const auto &[code, data] : corvex::testing::FakeHost::Get().dataMessages)
    said |= code == -1 && std::string(static_cast<const char *>(data)) ==
                              "** Boundary crosses itself between points 1 to 3";
  EXPECT_TRUE(said);
}

// Both surfaces on the same square take the diagonal (0, 0)-(10, 10) (the one of smaller
// elevation difference), the thickness model the other one (thickness 10 and 12 there
// against 11 and 10.5): each surface's diagonal, draped over the other, runs between two
// points of the model that it does not link, and becomes a two-point breakline.
TEST_F(IsopachTest, SharedCornersGiveBreaklinesWhereTheModelTakesTheOtherDiagonal) {
  struct Corner {
    double x, y, first, thickness;
  };
  const Corner corners[4] = {{0, 0, 0, 10}, {10, 0, 1, 11}, {0, 10, -1, 10.5}, {10, 10, 0, 12}};
  for (int k = 0; k < 4; ++k) {
    const Corner &c = corners[k];
    rec_GetBody(rectest::AddPoint(1 + k, c.x, c.y, c.first))->h.layer = static_cast<int16_t>(layer_);
    rec_GetBody(rectest::AddPoint(11 + k, c.x, c.y, c.first + c.thickness))->h.layer = static_cast<int16_t>(top_);
  }
  Settings().relink = 1;
  int32_t hull = 0, error = 0;
  for (int layer : {layer_, top_}) {
    ASSERT_GT(dtm_DtmLink(layer, &hull, &error), 0);
    ASSERT_TRUE(Linked(layer == layer_ ? 1 : 11, layer == layer_ ? 4 : 14));
  }
  double lowest = 0, highest = 0;
  ASSERT_EQ(DN_ComputeDtmIsopach(0, layer_, top_, iso_, 0, 0, 0, 0, &lowest, &highest), 0);
  std::vector<int32_t> at(4, 0); // the isopach point at each corner
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    RecordBody *b = rec_GetBody(r);
    if (!b || b->Type() != corvex::POINT || b->h.layer != iso_)
      continue;
    const auto *p = static_cast<const PointBody *>(b);
    int k = 0;
    while (k < 4 && (corners[k].x != p->x || corners[k].y != p->y))
      ++k;
    ASSERT_LT(k, 4) << "no point but the corners: " << p->x << " " << p->y;
    EXPECT_EQ(at[static_cast<std::size_t>(k)], 0);
    at[static_cast<std::size_t>(k)] = dntype_PtNumberOfRec(r);
    EXPECT_DOUBLE_EQ(p->z, corners[k].thickness);
  }
  for (int32_t n : at)
    ASSERT_GT(n, 0);
  std::vector<std::vector<int32_t>> pairs;
  int hulls = 0;
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    RecordBody *b = rec_GetBody(r);
    if (!b || b->Type() != corvex::SET || b->h.layer != iso_)
      continue;
    if (b->h.count == 2)
      pairs.push_back({dntype_GetNodePt(r, 0) & static_cast<int32_t>(terrain::kLinkNumberBits),
                       dntype_GetNodePt(r, 1) & static_cast<int32_t>(terrain::kLinkNumberBits)});
    else
      ++hulls;
  }
  EXPECT_EQ(hulls, 2);
  const std::vector<int32_t> diagonal{at[0], at[3]};
  EXPECT_EQ(pairs, (std::vector<std::vector<int32_t>>{diagonal, diagonal}));
  EXPECT_FALSE(layer_Table()->entries[static_cast<std::size_t>(iso_)].flags & corvex::layerbit::kHasTerrain);
}

} // namespace

namespace {

// Two surfaces of random points over the same square whose edges cross everywhere, a
// breakline on the first.
class CrossingSurfaces : public IsopachTest {
protected:
  void Random(int layer, int32_t first, uint64_t seed, int n) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(0, 100), h(-2, 2);
    const int saved = layer_;
    layer_ = layer;
    for (int32_t k = 0; k < n; ++k) {
      const double x = k < 4 ? (k & 1) * 100.0 : u(rng), y = k < 4 ? (k >> 1) * 100.0 : u(rng);
      Pt(first + k, x, y, 10 + 0.02 * x + h(rng));
    }
    layer_ = saved;
  }
  void Surfaces() {
    Settings().real1 = 180; // the hulls stay the square
    Settings().link2 = 0;
    Random(layer_, 1, 1, 60);
    Random(top_, 1001, 2, 60);
    // A breakline on the first surface across the square.
    const int32_t bl = rectest::AddLine(corvex::BL, {1, 4});
    rec_GetBody(bl)->h.layer = static_cast<int16_t>(layer_);
  }
  std::vector<int32_t> Numbers(int layer) {
    std::vector<int32_t> out;
    for (int32_t r = 1; r <= rec_HighWater(); ++r)
      if (RecordBody *b = rec_GetBody(r); b && b->Type() == corvex::POINT && b->h.layer == layer)
        out.push_back(dntype_PtNumberOfRec(r));
    return out;
  }
  // At random places where `inside` holds, the thickness model (reached from `start`) is the
  // second surface less the first; the count of places on the model.
  template <class Inside> int Follows(int32_t start, Inside &&inside) {
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> u(0.5, 99.5);
    int32_t s1 = 1, s2 = 1001;
    int on = 0;
    for (int k = 0; k < 400; ++k) {
      const double x = u(rng), y = u(rng);
      if (!inside(x, y))
        continue;
      double z1 = 0, z2 = 0, t = 0;
      EXPECT_TRUE(At(&s1, x, y, &z1) && At(&s2, x, y, &z2));
      if (!At(&start, x, y, &t))
        continue;
      ++on;
      EXPECT_NEAR(t, z2 - z1, 1e-6) << x << " " << y;
    }
    return on;
  }
  // The surface's elevation at (x, y); false outside.
  static bool At(int32_t *start, double x, double y, double *z) {
    const double xy[2] = {x, y};
    int32_t b = 0, c = 0, d = 0, in = 0;
    dtm_LocatePoint(xy, start, &b, &c, &d, &in, z);
    return in != 0;
  }
};

TEST_F(CrossingSurfaces, ThicknessModelFollowsBothSurfacesAndItsVolumesAreExact) {
  Surfaces();
  double lowest = 0, highest = 0;
  ASSERT_EQ(DN_ComputeDtmIsopach(0, layer_, top_, iso_, 0, 0, 0, 0, &lowest, &highest), 0);
  EXPECT_TRUE(Points(-1).empty());
  // Breaklines were added where the model did not follow an edge: it must be linked again.
  EXPECT_FALSE(layer_Table()->entries[static_cast<std::size_t>(iso_)].flags & corvex::layerbit::kHasTerrain);
  // A breakline of the isopach along the first surface's, from corner to corner.
  bool along = false;
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    RecordBody *b = rec_GetBody(r);
    if (!b || b->Type() != corvex::SET || b->h.layer != iso_ || b->h.count < 3)
      continue;
    bool diagonal = true;
    for (int k = 0; k < b->h.count; ++k) {
      double x = 0, y = 0, z = 0;
      dntype_PtGetXyz(dntype_GetNodePt(r, k), &x, &y, &z);
      diagonal &= std::fabs(x - y) < 1e-9;
    }
    along |= diagonal;
  }
  EXPECT_TRUE(along);
  // The scratch's chain through the reference words is gone.
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    if (RecordBody *b = rec_GetBody(r); b && b->Type() == corvex::POINT && b->h.layer == iso_) {
      EXPECT_EQ(b->h.link, 0u) << dntype_PtNumberOfRec(r);
    }
  }
  int32_t error = 0;
  VolumeResult r;
  ASSERT_EQ(dtm_ComputeVolumes(iso_, 0, 0, 0, 0, 0, 0, 0, &r, &error), 0);
  EXPECT_EQ(dtm_CheckLinkRings(iso_), 0);
  // Method 0 against the exact integral over the thickness model's triangles.
  const std::vector<int32_t> numbers = Numbers(iso_);
  ASSERT_GT(numbers.size(), 240u) << "points where the edges cross";
  const std::pair<double, double> exact = ExactParts(numbers);
  EXPECT_NEAR(r.positive[0], exact.first, 1e-6 * exact.first);
  EXPECT_NEAR(r.negative[0], exact.second, 1e-6 * exact.second);
  EXPECT_GT(exact.first, 1000);
  EXPECT_GT(exact.second, 1000);
  // The model holds the crossings of the edges: anywhere, its thickness is the difference of
  // the two surfaces.
  EXPECT_GT(Follows(numbers.front(), [](double, double) { return true; }), 390);
}

// What an isopach made, by point number: its points, its two-point breaklines, the triangles
// of its model and every point's ring as stored.
struct IsopachResult {
  std::vector<std::array<double, 5>> points; // number, x, y, thickness, colour
  long breaklines = 0;
  std::vector<std::array<int32_t, 3>> triangles;
  std::vector<std::vector<uint32_t>> rings;
  bool operator==(const IsopachResult &) const = default;
};

class IsopachOrder : public CrossingSurfaces {
protected:
  // The surfaces of CrossingSurfaces with one pair of vertices 0.00022 apart, one on each
  // surface, at one place of the isopach's curve (cells of 100 / 65535). `reversed`: the
  // records made in the other order, the second surface first.
  void Make(bool reversed) {
    struct P {
      int layer;
      int32_t number;
      double x, y, z;
    };
    std::vector<P> all;
    for (int which = 0; which < 2; ++which) {
      std::mt19937_64 rng(1 + static_cast<uint64_t>(which));
      std::uniform_real_distribution<double> u(0, 100), h(-2, 2);
      for (int32_t k = 0; k < 60; ++k) {
        const double x = k < 4 ? (k & 1) * 100.0 : u(rng), y = k < 4 ? (k >> 1) * 100.0 : u(rng);
        all.push_back({which ? top_ : layer_, (which ? 1001 : 1) + k, x, y, 10 + 0.02 * x + h(rng)});
      }
    }
    all.push_back({layer_, 100, 50.0001, 30.0001, 11});
    all.push_back({top_, 1100, 50.0003, 30.0002, 12.5});
    if (reversed)
      std::reverse(all.begin(), all.end());
    for (const P &p : all)
      rec_GetBody(rectest::AddPoint(p.number, p.x, p.y, p.z))->h.layer = static_cast<int16_t>(p.layer);
    rec_GetBody(rectest::AddLine(corvex::BL, {1, 4}))->h.layer = static_cast<int16_t>(layer_);
    Settings().real1 = 180;
    Settings().link2 = 0;
    int32_t hull = 0, error = 0;
    for (int layer : {layer_, top_}) {
      Settings().relink = 1;
      ASSERT_GT(dtm_DtmLink(layer, &hull, &error), 0);
    }
  }
  // Deletes the records of the layers (all layers when `layer` is 0).
  static void Clear(int layer) {
    int32_t error = 0;
    for (int32_t r = 1; r <= rec_HighWater(); ++r)
      if (RecordBody *b = rec_GetBody(r); b && (!layer || b->h.layer == layer))
        rec_SetFlags(r, static_cast<RecordFlagWord>(rec_GetFlags(r) | corvex::flag::kDeleted));
    rec_MarkDeleted(0, &error);
  }
  IsopachResult Run() {
    Clear(iso_);
    double lowest = 0, highest = 0;
    IsopachResult out;
    EXPECT_EQ(DN_ComputeDtmIsopach(0, layer_, top_, iso_, 0, 0, 0, 0, &lowest, &highest), 0);
    std::vector<int32_t> numbers;
    for (int32_t r = 1; r <= rec_HighWater(); ++r) {
      RecordBody *b = rec_GetBody(r);
      if (!b || b->h.layer != iso_)
        continue;
      if (b->Type() == corvex::SET) {
        out.breaklines += b->h.count == 2;
        continue;
      }
      const auto *p = static_cast<const PointBody *>(b);
      numbers.push_back(dntype_PtNumberOfRec(r));
      out.points.push_back({static_cast<double>(numbers.back()), p->x, p->y, p->z, static_cast<double>(b->h.colour)});
    }
    std::sort(out.points.begin(), out.points.end());
    std::sort(numbers.begin(), numbers.end());
    for (int32_t p : numbers) {
      const std::vector<int32_t> ring = Ring(p);
      const terrain::RingView view =
          terrain::RingOf(static_cast<const PointBody *>(rec_GetBody(*rec_PointEntry(p))));
      out.rings.emplace_back(view.links, view.links + view.count);
      const int pairs = dntype_PtIsEdge(p) ? static_cast<int>(ring.size()) - 1 : static_cast<int>(ring.size());
      for (int i = 0; i < pairs; ++i) {
        const int32_t a = ring[static_cast<std::size_t>(i)], c = ring[static_cast<std::size_t>(i + 1) % ring.size()];
        if (a > p && c > p)
          out.triangles.push_back({p, std::min(a, c), std::max(a, c)});
      }
    }
    std::sort(out.triangles.begin(), out.triangles.end());
    return out;
  }
};

TEST_F(IsopachOrder, SameIsopachWhateverTheRecordNumbers) {
  Make(false);
  const IsopachResult first = Run();
  ASSERT_GT(first.points.size(), 240u);
  EXPECT_GT(first.breaklines, 0);
  EXPECT_GT(first.triangles.size(), 400u);
  // One point for the pair, at the vertex of lower x (the first surface's).
  int near = 0;
  for (const auto &p : first.points)
    if (std::fabs(p[1] - 50.0002) < 0.001 && std::fabs(p[2] - 30.0002) < 0.001) {
      ++near;
      EXPECT_EQ(p[1], 50.0001);
      EXPECT_NEAR(p[3], 1.5, 1e-9);
    }
  EXPECT_EQ(near, 1);
  // Again in the same process: the isopach's records lie elsewhere in the table.
  const IsopachResult again = Run();
  EXPECT_EQ(again.points, first.points);
  EXPECT_EQ(again.breaklines, first.breaklines);
  EXPECT_EQ(again.triangles, first.triangles);
  EXPECT_EQ(again.rings, first.rings);
  // The same surfaces with their records in the other order.
  Clear(0);
  Make(true);
  const IsopachResult reversed = Run();
  EXPECT_EQ(reversed.points, first.points);
  EXPECT_EQ(reversed.breaklines, first.breaklines);
  EXPECT_EQ(reversed.triangles, first.triangles);
  EXPECT_EQ(reversed.rings, first.rings);
}

TEST_F(CrossingSurfaces, BoundaryCutsTheModel) {
  Surfaces();
  // A pentagon inside the square, clockwise.
  const double corners[6][2] = {{20, 10}, {10, 60}, {50, 90}, {90, 60}, {80, 10}, {20, 10}};
  int32_t error = 0;
  const int32_t pentagon = dntype_NewPlineRec(layer_, corners[0][0], corners[0][1], corners[1][0], corners[1][1], &error);
  for (int k = 2; k < 6; ++k)
    dntype_PlineAddCp(pentagon, k + 1, corners[k][0], corners[k][1], &error);
  double lowest = 0, highest = 0;
  ASSERT_EQ(DN_ComputeDtmIsopach(0, layer_, top_, iso_, pentagon, 0, 0, 0, &lowest, &highest), 0);
  Wendrel w;
  polyrec_WendrelFromRec(pentagon, &w, &error);
  int32_t start = 0;
  for (int32_t n : Numbers(iso_)) {
    double x = 0, y = 0, z = 0;
    dntype_PtGetXyz(n, &x, &y, &z);
    const GEO_Point at{x, y};
    EXPECT_GE(WDRL_PointInWendrel(&w, &at), 0) << x << " " << y;
    start = n;
  }
  // Its area is the pentagon's (shoelace: 4700); the volumes link it again.
  VolumeResult r;
  ASSERT_EQ(dtm_ComputeVolumes(iso_, 0, 0, 0, 0, 0, 0, 0, &r, &error), 0);
  EXPECT_NEAR(r.positiveArea + r.negativeArea, 4700, 1e-6);
  auto inside = [&](double x, double y) {
    const GEO_Point at{x, y};
    return WDRL_PointInWendrel(&w, &at) > 0;
  };
  const int in = Follows(start, inside);
  WDRL_DeleteWendrel(&w);
  EXPECT_GT(in, 180); // 400 x 4700 / 9801 expected inside
}

} // namespace
