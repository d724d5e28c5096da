// Fixtures of the terrain tests: a project with a layer GROUND, points and lines on it, the
// rings read back, and the layer linked.
#pragma once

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
#include "terrain/defaults.h"
#include "terrain/dtm.h"

namespace dtmtest {

using Edge = std::pair<int32_t, int32_t>;

// Puts the smaller number first, so an edge met from either end is one key in a set: E(5, 2) and
// E(2, 5) both give {2, 5}.
inline Edge E(int32_t a, int32_t b) { return a < b ? Edge{a, b} : Edge{b, a}; }

class DtmLinkTest : public rectest::ProjectTest {
protected:
  explicit DtmLinkTest(rectest::ProjectOptions options = {true, 5000, 5000, 0}) : ProjectTest(options) {}
  void SetUp() override {
    ProjectTest::SetUp();
    terrain_DefaultSettings();
    int32_t error = 0;
    layer_ = layer_Add("GROUND", 1, 1, 0, 1, 0, 1, 0, &error);
    ASSERT_GT(layer_, 0);
  }
  // Returns the record number, while Ring and Linked take the point number; the layer is written
  // straight into the body, so layer_ must be set first.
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
  // Looks from p only; links count from 1, so 0 means none. Ask both ways to prove a link is
  // mutual.
  bool Linked(int32_t p, int32_t q) { return dntype_PtFindLink(p, q) != 0; }
  std::vector<std::string> Messages() {
    std::vector<std::string> out;
    // Only entries with code -1 are read as message text; a test after another code goes to
    // dataMessages itself.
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
      // The links fill the slots from 1-based position first to the end: 9 slots with first 4 must
      // hold 9 + 1 - 4 = 6 links, with no spare slot.
      EXPECT_EQ(b->slots.size() + 1 - first, b->h.count) << p;
    }
    EXPECT_TRUE(layer_Table()->entries[static_cast<std::size_t>(layer_)].flags & corvex::layerbit::kHasTerrain);
  }
  int layer_ = 0;
};

class DtmModelTest : public DtmLinkTest {
protected:
  void Link() {
    // Without this flag a layer already linked is returned as it stands, and points moved or added
    // since would be missed.
    Settings().relink = 1;
    int32_t hull = 0, error = 0;
    dtm_DtmLink(layer_, &hull, &error);
    // A failure leaves only this helper: the test runs on and hull_ keeps its earlier value.
    ASSERT_EQ(error, 0);
    hull_ = hull;
  }
  std::set<Edge> Edges(int32_t last) {
    std::set<Edge> out;
    for (int32_t k = 1; k <= last; ++k)
      for (int32_t q : Ring(k))
        out.insert(E(k, q));
    return out;
  }
  int32_t hull_ = 0;
};

} // namespace dtmtest
