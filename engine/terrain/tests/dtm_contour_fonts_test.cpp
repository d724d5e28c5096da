// A fresh project labels its contours with the fonts the build ships, on the default search
// path.
#include <gtest/gtest.h>

#include "../../core/tests/rec_test_util.h"
#include "core/file/dn_db.h"
#include "core/records/layer.h"
#include "core/records/rec.h"
#include "core/runtime/settings_groups.h"
#include "corvex.h"
#include "core/records/fonts.h"
#include "testing/fake_host.h"

namespace {

class FreshProjectContours : public rectest::ProjectTest {
protected:
  FreshProjectContours() : ProjectTest({true, 5000, 5000, 0}) {}
};

TEST_F(FreshProjectContours, AreLabelledWithTheDefaults) {
  auto &host = corvex::testing::FakeHost::Get();
  dn_db_ResetProject(); // as a new project: default styles and the required fonts
  for (const auto &e : host.errors)
    EXPECT_NE(e.code, 99) << e.module;
  EXPECT_GE(font_FindIndex("vaderod"), 0);
  EXPECT_GE(font_FindIndex("symbol"), 0);
  ASSERT_EQ(settings_Groups()->contour.ints[ContourGroup::kLabels], 1); // labels on
  int32_t error = 0;
  const int ground = layer_Add("GROUND", 1, 1, 0, 1, 0, 1, 0, &error);
  const int minor = layer_Add("MINOR", 3, 3, 0, 1, 0, 1, 0, &error);
  const int major = layer_Add("MAJOR", 5, 5, 0, 1, 0, 1, 0, &error);
  ASSERT_GT(major, 0);
  // A plane rising 1 in 20 eastward over 200 x 200: contours every 2 from 2 to 8.
  int32_t number = 0;
  for (int j = 0; j <= 4; ++j)
    for (int i = 0; i <= 4; ++i) {
      const int32_t r = rectest::AddPoint(++number, i * 50.0 + (j % 2) * 5.0, j * 50.0,
                                          (i * 50.0 + (j % 2) * 5.0) / 20);
      rec_GetBody(r)->h.layer = static_cast<int16_t>(ground);
    }
  int32_t hull = 0;
  ASSERT_EQ(DN_DtmLink(ground, &hull), 0);
  host.Reset();
  ASSERT_EQ(DN_GenerateContours(0, ground, minor, major), 0);
  for (const auto &e : host.errors)
    EXPECT_EQ(e.code, 0) << e.module;
  int plines = 0, texts = 0;
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    if (!rec_GetBody(r))
      continue;
    plines += rec_GetType(r) == corvex::PLINE;
    texts += rec_GetType(r) == corvex::TEXT;
  }
  EXPECT_GE(plines, 4);
  EXPECT_GT(texts, 0);
}

} // namespace
