// The earthwork data store and its exports: phases, haul materials and factors, significant
// points, mass hauls with items, ranges, balances and haul volumes, the mass-haul view's
// display list and the project-file round trip.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/file/chunk_io.h"
#include "core/file/dn_db.h"
#include "core/tests/chunk_test_util.h"
#include "corvex.h"
#include "edit/tests/edit_project.h"
#include "roads/alignments.h"
#include "roads/chunk_roads.h"
#include "roads/haul.h"
#include "roads/module_blocks.h"
#include "roads/view_lists.h"
#include "suite_testing/failing_alloc.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using corvex::testing::ChunkRun;
using corvex::testing::CurrentProject;
using corvex::testing::FakeHost;
using editrecs::Pline;

namespace {

// Checks the road earthwork store through two layers that work on the same global road design:
// haul_ calls, which answer 1 for success and 0 for failure, and DN_ exports, which answer 0 or
// -1. Before each test the fixture builds a straight HAL, a road on it and two materials, and the
// tests then add phases, mass hauls and their parts through the helpers. Most parts are addressed
// by index, so the tests follow how indices, items and view lists shift after inserts and deletes.
// Stations and distances closer than about 0.0001 count as equal throughout.
class Haul : public ::testing::Test {
protected:
  // The order matters: the road is saved with the index of the HAL, so the HAL must come first.
  // Rock gets colour 3 and clay colour 0, which the ordinate test relies on, and the factors 0.8
  // and 1.25 lie on either side of 1 for the factor test.
  void SetUp() override {
    FakeHost::Get().Reset();
    int32_t error = 0;
    ASSERT_EQ(DN_SaveHal(0, Pline({{0, 0}, {0, 1000}}), "CL", &hal_, &error), 0);
    int32_t saved = 0;
    ASSERT_EQ(DN_SaveRoad("Main", "", hal_, &saved, &road_), 0);
    ASSERT_EQ(DN_SaveMaterial(0.8, 0, 0, 3, "Rock", &rock_, &error), 0);
    ASSERT_EQ(DN_SaveMaterial(1.25, 1, 0, 0, "Clay", &clay_, &error), 0);
  }
  // Saves a phase with flag 0, pen 3 and linetype 2 and returns its index. A new phase also
  // becomes the current one. The check is an EXPECT because a gtest ASSERT cannot be used in a
  // function that returns a value.
  int32_t Phase(const char *name) {
    int32_t phase = -1, error = 0;
    EXPECT_EQ(DN_SavePhase(0, 3, 2, name, &phase, &error), 0);
    return phase;
  }
  // Creates the mass haul of a phase, or finds the one already there, and returns its index in the
  // road. Phase -1 is valid and stands for the mass haul without a phase.
  int MassHaulOf(int phase, double percentage = 100) {
    int index = -1;
    int32_t error = 0;
    EXPECT_EQ(haul_SaveMassHaul(road_, phase, percentage, &index, &error), 1);
    return index;
  }
  // Looks the road up again on each call, so the result still fits after the road table has been
  // replaced or moved. References kept from an earlier call do not have that protection.
  Road &R() { return road_Get()->roads[static_cast<std::size_t>(road_)]; }
  // A volume of list `list` at `station`, zone 1.
  int Volume(int m, int list, double station, int material = 0) {
    // The three volumes, both references and flag 1 are fixed, and the destination is left unset.
    // Tests that check stored values therefore save their own volume instead of using this helper.
    const double v[3] = {1, 2, 3};
    const int32_t refs[2] = {7, 8};
    int i = -1;
    int32_t error = 0;
    EXPECT_EQ(haul_SaveHaulVolume(road_, m, list, material, station, 1, v, corvex::kRoadUnset,
                                  refs, 1, &i, &error),
              1);
    return i;
  }
  // Fills a cache with a freshly initialised wendrel and returns the pointer held by the cache.
  // The local w ends with the call, so its own address must not be handed out.
  static Wendrel *Made(CachedWendrel &c) {
    Wendrel w;
    WDRL_InitializeWendrel(&w);
    c.Set(w);
    return c.get();
  }
  // Returns a copy of the display list of the mass-haul view. A view without a list gives an empty
  // vector, so this helper cannot tell a missing list from an emptied one; tests that care call
  // dn_roads_FindViewList themselves.
  static std::vector<Wendrel *> View33() {
    int list = -1;
    if (!dn_roads_FindViewList(corvex::kRoadViewMassHaul, &list))
      return {};
    return corvex::CurrentBlock<RoadViewState>(corvex::kRoadViewBlock)
        ->lists[static_cast<std::size_t>(list)]
        .wendrels;
  }

  CurrentProject project_;
  int32_t hal_ = -1, road_ = -1, rock_ = -1, clay_ = -1;
};

TEST_F(Haul, PhasesMatchInAnyCaseAndKeepTheCurrentIndex) {
  EXPECT_EQ(Phase("Stage one"), 0);
  EXPECT_EQ(Phase("Stage two"), 1);
  EXPECT_EQ(haul_GetCurrentPhase(), 1);
  // The same name in other letters changes phase 0 and leaves the current phase.
  int32_t phase = -1, error = 0;
  ASSERT_EQ(DN_SavePhase(1, 9, 4, "STAGE ONE", &phase, &error), 0);
  EXPECT_EQ(phase, 0);
  EXPECT_EQ(haul_GetNumberPhases(), 2);
  EXPECT_EQ(haul_GetCurrentPhase(), 1);
  // Room for the 16 characters a phase name keeps, plus the terminator.
  char name[18];
  int32_t flag = 0, pen = 0, linetype = 0;
  ASSERT_EQ(DN_GetPhase(0, &flag, &pen, &linetype, name), 0);
  EXPECT_STREQ(name, "STAGE ONE");
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(pen, 9);
  EXPECT_EQ(linetype, 4);
  // Two phases exist, so index 2 is the first one missing. The failed read also empties the name
  // instead of leaving the text of the previous call.
  EXPECT_EQ(DN_GetPhase(2, &flag, &pen, &linetype, name), -1);
  EXPECT_STREQ(name, "");

  // Names keep 16 characters and are cut before matching; an empty name is refused.
  EXPECT_EQ(Phase("A very long phase name"), 2);
  int found = -1;
  // Both names are cut to 16 characters, which leaves "A very long phas" and "a very long phas",
  // and these match when case is ignored. The final "e" of the searched name plays no part.
  EXPECT_EQ(haul_FindPhase("a very long phase", &found), 1);
  EXPECT_EQ(found, 2);
  EXPECT_EQ(haul_FindPhase("nothing", &found), 0);
  // A failed search leaves the number of phases in the index, here 3, so the index alone must not
  // be taken as a hit.
  EXPECT_EQ(found, 3);
  EXPECT_EQ(DN_SavePhase(0, 0, 0, "", &phase, &error), -1);
  EXPECT_EQ(phase, -1);

  // Setting a phase beyond the table fails and leaves the project clean; negative is none.
  const int dirty = dn_db_GetDirty();
  EXPECT_EQ(DN_SetCurrentPhase(3), -1);
  EXPECT_EQ(dn_db_GetDirty(), dirty);
  // The value -5 is accepted and reads back as -1 below. It counts as a change and marks the
  // project dirty, unlike the refused index 3.
  EXPECT_EQ(DN_SetCurrentPhase(-5), 0);
  EXPECT_EQ(dn_db_GetDirty(), dirty + 1);
  int32_t current = 0;
  ASSERT_EQ(DN_GetCurrentPhase(&current), 0);
  EXPECT_EQ(current, -1);
}

// The current index has to keep naming the same phase. With A, B, C and current 2, deleting A
// lowers it to 1, which is still C. Deleting C itself leaves no current phase, so the index
// becomes -1.
TEST_F(Haul, DeletingPhasesMovesTheCurrentIndex) {
  Phase("A");
  EXPECT_EQ(haul_DeletePhase(0), 1);
  EXPECT_EQ(haul_GetCurrentPhase(), -1);
  EXPECT_TRUE(road_Get()->phases.empty());
  Phase("A");
  Phase("B");
  Phase("C"); // current 2
  EXPECT_EQ(haul_DeletePhase(0), 1);
  EXPECT_EQ(haul_GetCurrentPhase(), 1);
  EXPECT_EQ(haul_DeletePhase(1), 1); // the current one
  EXPECT_EQ(haul_GetCurrentPhase(), -1);
  // Only B is left, at index 0, so index 1 no longer exists and the call reports 0.
  EXPECT_EQ(haul_DeletePhase(1), 0);
}

TEST_F(Haul, DeletingAPhaseTakesItsSitsAndMassHaulsAndRenumbersTheRest) {
  for (const char *n : {"P0", "P1", "P2", "P3"})
    Phase(n);
  RoadDesign &d = *road_Get();
  // Builds a sit list from phase numbers alone; phasesOf below turns a list back into numbers, so
  // whole lists can be compared in one line.
  auto sits = [](std::initializer_list<int16_t> phases) {
    std::vector<Sit> list;
    for (int16_t p : phases) {
      Sit s;
      s.sitPhase = p;
      list.push_back(s);
    }
    return list;
  };
  auto phasesOf = [](const std::vector<Sit> &list) {
    std::vector<int> out;
    for (const Sit &s : list)
      out.push_back(s.sitPhase);
    return out;
  };
  // The lists cover each case around the deleted phase 2: lower numbers stay, 2 goes, 3 becomes 2
  // and -1, no phase, is left alone. The design's own buffer and the templates of the road are
  // both checked, as the renumbering has to reach each of them.
  d.sitBuffer = sits({1, 2, 3, -1});
  Template t;
  t.sits[0] = sits({2, 2});
  t.sits[1] = sits({3, 0});
  R().templates = {t};
  const int m2 = MassHaulOf(2), m3 = MassHaulOf(3), all = MassHaulOf(-1);
  EXPECT_EQ(std::vector<int>({m2, m3, all}), std::vector<int>({0, 1, 2}));
  // The mass haul of phase 2 gets a line that is on display. When the phase is deleted this line
  // goes with its mass haul, so its pointer must leave the view list too, or the list would point
  // at a wendrel that is gone.
  Made(R().massHauls[0].lines[kMassOrdinate]);
  dn_roads_AddToView(R().massHauls[0].lines[kMassOrdinate].get(), corvex::kRoadViewMassHaul);

  ASSERT_EQ(DN_DeletePhase(2), 0);
  EXPECT_EQ(phasesOf(d.sitBuffer), std::vector<int>({1, 2, -1}));
  EXPECT_EQ(phasesOf(R().templates[0].sits[0]), std::vector<int>{});
  EXPECT_EQ(phasesOf(R().templates[0].sits[1]), std::vector<int>({2, 0}));
  ASSERT_EQ(R().massHauls.size(), 2u);
  // The mass haul of phase 3 moved to index 0 and now names phase 2, in step with the phase table.
  EXPECT_EQ(R().massHauls[0].phase, 2);
  EXPECT_EQ(R().massHauls[1].phase, -1);
  EXPECT_TRUE(View33().empty());
}

TEST_F(Haul, EditingAPhaseRestylesTheFactoredOrdinatesOfItsMassHauls) {
  Phase("P0");
  Phase("P1");
  const int m0 = MassHaulOf(0), m1 = MassHaulOf(1);
  // Each mass haul gets its own line, so the test can tell whether the edit reaches only the mass
  // haul of the edited phase.
  Wendrel *w0 = Made(R().massHauls[static_cast<std::size_t>(m0)].lines[kFactoredOrdinate]);
  Wendrel *w1 = Made(R().massHauls[static_cast<std::size_t>(m1)].lines[kFactoredOrdinate]);
  ASSERT_EQ(DN_EditPhase(1, 0, 6, 3, "P1"), 0);
  EXPECT_EQ(w1->color, 6);
  EXPECT_EQ(w1->linetype, 3);
  // The mass haul of phase 0 keeps colour 15, the value its wendrel got when it was initialised.
  EXPECT_EQ(w0->color, 15);
  // An empty name and an index past the table are both refused, as when a phase is saved.
  EXPECT_EQ(DN_EditPhase(1, 0, 6, 3, ""), -1);
  EXPECT_EQ(DN_EditPhase(2, 0, 6, 3, "P2"), -1);
}

TEST_F(Haul, HaulFactorsKeepZoneAndStationOrder) {
  int h = -1;
  int32_t error = 0;
  EXPECT_EQ(haul_SaveHaulMaterial(road_, 5, 0, &h, &error), 0); // no such material
  ASSERT_EQ(haul_SaveHaulMaterial(road_, clay_, 1, &h, &error), 1);
  int again = -1;
  // Saving the same material again creates no second entry. It returns the existing index and
  // takes over the new flag, which goes from 1 to 0.
  ASSERT_EQ(haul_SaveHaulMaterial(road_, clay_, 0, &again, &error), 1);
  EXPECT_EQ(again, h);
  EXPECT_EQ(R().haulMaterials[0].flags, 0);

  struct Case {
    double station;
    int zone;
    int at;
  };
  // (zone, station) pairs land before the first greater one.
  for (Case c : {Case{200, 1, 0}, Case{100, 1, 0}, Case{50, 2, 2}, Case{300, 1, 2},
                 Case{100.00005, 1, 0}}) {
    int32_t at = -1;
    // Traced as station/zone, the table grows from 200/1 to 100/1, 200/1. Then 50/2 goes to the
    // end at index 2, since zone counts before station, and 300/1 goes in front of it at index 2.
    // The last case lies within the tolerance of 100/1 and replaces it at index 0, so four factors
    // remain.
    ASSERT_EQ(DN_SaveHaulFactor(c.station, 10, 20, road_, h, c.zone, &at), 0);
    EXPECT_EQ(at, c.at) << c.station;
  }
  // The last one replaced the factor 0.00005 away.
  int32_t count = 0;
  ASSERT_EQ(DN_NumberHaulFactors(road_, h, &count), 0);
  EXPECT_EQ(count, 4);
  double station = 0, shrink = 0, swell = 0;
  int32_t zone = 0;
  ASSERT_EQ(DN_GetHaulFactor(road_, h, 0, &station, &shrink, &swell, &zone), 0);
  // A replaced factor takes the new station, 100.00005. Haul volumes behave differently and keep
  // their old station when saved again.
  EXPECT_DOUBLE_EQ(station, 100.00005);
  EXPECT_EQ(zone, 1);
  EXPECT_DOUBLE_EQ(shrink, 10);
  EXPECT_DOUBLE_EQ(swell, 20);
  // A missing factor reads 1.0.
  EXPECT_EQ(DN_GetHaulFactor(road_, h, 4, &station, &shrink, &swell, &zone), -1);
  EXPECT_EQ(station, -9.99e29);
  EXPECT_EQ(zone, 0);
  EXPECT_EQ(shrink, 1.0);
  EXPECT_EQ(swell, 1.0);

  // The factor before a station is strict: one at the station does not count.
  int k = -1;
  // 200.00009 lies within 0.0001 of the factor at 200, so that one counts as being at the station
  // and the search falls back to index 0. At 200.0002 the distance is large enough and index 1 is
  // found.
  EXPECT_EQ(haul_FindFactorBefore(road_, h, 200.00009, 1, &k), 1);
  EXPECT_EQ(k, 0);
  EXPECT_EQ(haul_FindFactorBefore(road_, h, 200.0002, 1, &k), 1);
  EXPECT_EQ(k, 1);
  // Zone 2 has only the factor at 50 itself, and the factors of zone 1 are not considered, so
  // nothing is found.
  EXPECT_EQ(haul_FindFactorBefore(road_, h, 50, 2, &k), 0);
  EXPECT_EQ(haul_FindFactorBefore(road_, h, 100, 1, &k), 0);
}

TEST_F(Haul, ApplyingHaulFactors) {
  // Clay has a factor shrink 10 / swell 20 at station 100; rock (0.8) and clay (1.25)
  // carry the project factors, a third material factor 1.
  int h = -1, at = -1;
  int32_t error = 0, plain = -1;
  // Sand is a third material with factor 1.0 and no haul material on the road, so its volumes pass
  // through unchanged in modes 0 and 1.
  ASSERT_EQ(DN_SaveMaterial(1.0, 0, 0, 0, "Sand", &plain, &error), 0);
  ASSERT_EQ(haul_SaveHaulMaterial(road_, clay_, 0, &h, &error), 1);
  ASSERT_EQ(haul_SaveHaulFactor(road_, h, 100, 10, 20, 1, &at, &error), 1);
  struct Case {
    int material;
    double station;
    int mode;
    double expected;
  };
  // Mode 0 shrinks and mode 1 swells by percent: clay at 150 gives 100 less 10 percent, 90, or 100
  // plus 20 percent, 120. At stations 50 and 100 no factor lies strictly before, so the material's
  // own factor applies. Rock's 0.8 shows only in mode 0 and clay's 1.25 only in mode 1; mode 2
  // returns the volume as it came.
  for (Case c : {Case{clay_, 150, 0, 90}, Case{clay_, 150, 1, 120}, Case{clay_, 100, 0, 100},
                 Case{clay_, 100, 1, 125}, Case{rock_, 150, 0, 80}, Case{rock_, 150, 1, 100},
                 Case{plain, 150, 0, 100}, Case{plain, 150, 1, 100}, Case{clay_, 50, 1, 125},
                 Case{clay_, 150, 2, 100}})
    EXPECT_DOUBLE_EQ(haul_ApplyHaulFactor(road_, c.material, c.station, 1, c.mode, 100.0),
                     c.expected)
        << c.material << " " << c.station << " " << c.mode;
}

TEST_F(Haul, SignificantPoints) {
  int32_t skip = -1, error = 0;
  ASSERT_EQ(DN_SaveSkip(300, 400, road_, 1, 1, "bridge", &skip, &error), 0);
  int32_t point = -1;
  // A kind-0 point at the skip's begin is accepted although the search finds the skip.
  int found = 5;
  // The search reports success with index -1 when it meets the begin of the skip and not a stored
  // point. A caller has to check the index as well as the result before using it.
  EXPECT_EQ(haul_FindSigpt(road_, 300, 1, corvex::kSigptSkip, skip, 0, &found), 1);
  EXPECT_EQ(found, -1);
  ASSERT_EQ(DN_SaveSigpt(300, road_, 1, skip, 0, corvex::kSigptSkip, 2, 0, "", &point), 0);
  EXPECT_EQ(point, 0);
  // Now the point itself exists.
  EXPECT_EQ(DN_SaveSigpt(300.00005, road_, 1, skip, 0, 0, 0, 0, "", &point), -1);
  // References by kind: a missing skip, roadway or HAL, or a named point without a text.
  EXPECT_EQ(DN_SaveSigpt(10, road_, 1, 4, 0, corvex::kSigptSkip, 0, 0, "", &point), -1);
  EXPECT_EQ(DN_SaveSigpt(10, road_, 1, road_, 0, corvex::kSigptRoadway, 0, 0, "", &point), -1);
  EXPECT_EQ(DN_SaveSigpt(10, road_, 1, 3, 0, corvex::kSigptHal, 0, 0, "", &point), -1);
  EXPECT_EQ(DN_SaveSigpt(10, road_, 1, 0, 0, corvex::kSigptNamed, 0, 0, "", &point), -1);
  ASSERT_EQ(DN_SaveSigpt(100, road_, 1, 0, 0, corvex::kSigptNamed, 1, 0, "PC", &point), 0);
  EXPECT_EQ(point, 0);
  // Zone counts before station here too: station 50 in zone 2 lands at index 2, behind stations
  // 100 and 300 of zone 1.
  ASSERT_EQ(DN_SaveSigpt(50, road_, 2, hal_, 0, corvex::kSigptHal, 0, 0, "", &point), 0);
  EXPECT_EQ(point, 2);
  // Inserting skips the tests; an equal point goes before the existing ones.
  ASSERT_EQ(DN_InsertSigpt(100, road_, 1, 0, 0, corvex::kSigptNamed, 3, 0, "PT", &point), 0);
  EXPECT_EQ(point, 0);
  double station = 0;
  int32_t zone = 0, first = 0, second = 0, kind = 0, sub = 0;
  char text[256];
  ASSERT_EQ(DN_GetSigpt(road_, 0, 0, &station, &zone, &first, &second, &kind, &sub, text), 0);
  EXPECT_STREQ(text, "PT");
  EXPECT_EQ(sub, 3);
  ASSERT_EQ(DN_GetSigpt(road_, 2, 0, &station, &zone, &first, &second, &kind, &sub, text), 0);
  EXPECT_EQ(station, 300);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(sub, 2);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(DN_GetSigpt(road_, 4, 0, &station, &zone, &first, &second, &kind, &sub, text), -1);
  EXPECT_EQ(first, -1);
  EXPECT_EQ(second, -1);

  // Editing keeps the point where it is, even out of order; always 0 and dirty.
  const int dirty = dn_db_GetDirty();
  EXPECT_EQ(DN_EditSigpt(900, road_, 1, 0, 0, corvex::kSigptNamed, 0, 0, 0, ""), 0);
  // Index 9 does not exist, so no point changes, yet the export answers 0 and marks the project.
  // The result of this call does not tell whether a point was edited.
  EXPECT_EQ(DN_EditSigpt(900, road_, 1, 0, 0, corvex::kSigptNamed, 0, 9, 0, "x"), 0);
  EXPECT_EQ(dn_db_GetDirty(), dirty + 2);
  EXPECT_EQ(R().sigpts[0].station, 900);
  EXPECT_TRUE(R().sigpts[0].description.empty());
  // The edited point now stands at index 0 with station 900, in front of station 100. The search
  // still finds it, so it cannot stop at the first greater station.
  EXPECT_EQ(DN_FindSigpt(900, road_, corvex::kSigptNamed, 0, 0, 1, &point), 0);
  EXPECT_EQ(point, 0);
}

TEST_F(Haul, MassHaulsOnePerPhase) {
  Phase("P0");
  int m = -1;
  int32_t error = 0;
  // A percentage has to be greater than 0, and the phase has to be in the table or be -1. Phase 1
  // does not exist yet and -2 is not accepted as another form of no phase.
  EXPECT_EQ(haul_SaveMassHaul(road_, 0, 0, &m, &error), 0);
  EXPECT_EQ(m, -1);
  EXPECT_EQ(haul_SaveMassHaul(road_, 0, -5, &m, &error), 0);
  EXPECT_EQ(haul_SaveMassHaul(road_, 1, 50, &m, &error), 0);
  EXPECT_EQ(haul_SaveMassHaul(road_, -2, 50, &m, &error), 0);
  EXPECT_EQ(MassHaulOf(0, 80), 0);
  // An existing phase returns its mass haul and keeps its percentage.
  double percentage = 40;
  int32_t index = -1;
  // The percentage goes in and comes out: 40 is ignored because the mass haul exists, and the
  // stored 80 is written back to the caller.
  ASSERT_EQ(DN_SaveMassHaul(road_, 0, &percentage, &index), 0);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(percentage, 80);
  // Without a percentage pointer a new mass haul starts at 100 percent.
  ASSERT_EQ(DN_SaveMassHaul(road_, -1, nullptr, &index), 0);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(R().massHauls[1].percentage, 100);
  EXPECT_EQ(DN_EditMassHaul(50, road_, 1, 0), -1); // phase 0 has its mass haul
  // Keeping its own phase -1 is no conflict, so only the percentage changes here.
  EXPECT_EQ(DN_EditMassHaul(50, road_, 1, -1), 0);
  EXPECT_EQ(R().massHauls[1].percentage, 50);

  int32_t phase = 0, v0 = 0, v1 = 0, ranges = 0, balances = 0;
  // Haul volumes take the index of the mass haul, 1 here, while haul ranges below take its phase,
  // -1. Both lead to the same mass haul, and mixing up the two numbers would reach a different one
  // or none.
  Volume(1, 0, 10);
  Volume(1, 1, 10);
  Volume(1, 1, 20);
  int32_t at = -1;
  ASSERT_EQ(DN_SaveHaulRange(100, road_, -1, &at), 0);
  ASSERT_EQ(DN_GetMassHaul(road_, 1, &percentage, &phase, &v0, &v1, &ranges, &balances), 0);
  EXPECT_EQ(std::vector<int>({phase, v0, v1, ranges, balances}),
            std::vector<int>({-1, 1, 2, 1, 0}));
  // A failed read fills in defaults, phase -1, 100 percent and zero counts, so values from the
  // previous call do not linger.
  EXPECT_EQ(DN_GetMassHaul(road_, 2, &percentage, &phase, &v0, &v1, &ranges, &balances), -1);
  EXPECT_EQ(phase, -1);
  EXPECT_EQ(percentage, 100);
  EXPECT_EQ(v1, 0);
}

// Each volume has an item, a pair of kind and index, where kinds 0 and 1 name the two volume
// lists. Items stay in the order they were created while the volumes are sorted by station, so
// each insert or delete has to correct the stored indices.
TEST_F(Haul, HaulVolumesKeepTheirItems) {
  const int m = MassHaulOf(-1);
  EXPECT_EQ(Volume(m, 0, 100), 0);
  EXPECT_EQ(Volume(m, 0, 300), 1);
  EXPECT_EQ(Volume(m, 1, 200), 0);
  // Inserting before the others raises the indices of that list's items only.
  EXPECT_EQ(Volume(m, 0, 50), 0);
  auto items = [&] {
    std::vector<std::pair<int, int>> out;
    for (const HaulItem &t : R().massHauls[0].items)
      out.emplace_back(t.kind, t.value);
    return out;
  };
  using P = std::vector<std::pair<int, int>>;
  // The volumes at 100 and 300 had items 0 and 1. The one at 50 takes index 0 and pushes them to 1
  // and 2, its own item goes to the end, and the item of list 1 keeps its index.
  EXPECT_EQ(items(), (P{{0, 1}, {0, 2}, {1, 0}, {0, 0}}));
  // Saving an existing one changes it in place and keeps its item.
  const double v[3] = {9, 8, 7};
  const int32_t refs[2] = {1, 2};
  int i = -1;
  int32_t error = 0;
  ASSERT_EQ(haul_SaveHaulVolume(road_, m, 0, 0, 300.00005, 1, v, 250, refs, 0, &i, &error), 1);
  EXPECT_EQ(i, 2);
  EXPECT_EQ(items().size(), 4u);
  double station = 0, a = 0, b = 0, c = 0, destination = 0;
  int32_t material = 0, zone = 0, r1 = 0, r2 = 0, flag = 0;
  ASSERT_EQ(DN_GetHaulVolume(road_, m, 0, 2, &station, &a, &b, &c, &destination, &material,
                             &zone, &r1, &r2, &flag),
            0);
  // The save at 300.00005 changed the volume but not its station, which stays at 300 exactly.
  EXPECT_EQ(station, 300);
  EXPECT_EQ(std::vector<double>({a, b, c}), std::vector<double>({9, 8, 7}));
  EXPECT_NEAR(destination, 250, 1e-9);
  EXPECT_EQ(std::vector<int>({material, zone, r1, r2, flag}),
            std::vector<int>({0, 1, 1, 2, 0}));
  ASSERT_EQ(DN_GetHaulVolume(road_, m, 0, 0, &station, &a, &b, &c, &destination, &material,
                             &zone, &r1, &r2, &flag),
            0);
  EXPECT_EQ(destination, -9.99e29);
  EXPECT_EQ(DN_GetHaulVolume(road_, m, 1, 1, &station, &a, &b, &c, &destination, &material,
                             &zone, &r1, &r2, &flag),
            -1);
  EXPECT_EQ(material, -1);
  EXPECT_EQ(r1, -1);
  // An invalid material is refused; other lists hold nothing.
  EXPECT_EQ(haul_SaveHaulVolume(road_, m, 0, 7, 1, 1, v, 0, refs, 0, &i, &error), 0);
  EXPECT_EQ(haul_NumberHaulVolumes(road_, m, 2), 0);
  int32_t found = -1;
  EXPECT_EQ(DN_FindHaulVolume(100.00009, road_, m, 0, 0, 1, &found), 0);
  EXPECT_EQ(found, 1);
  // Station 100 exists only in zone 1. The failed search gives 3, the position behind all volumes,
  // where a volume of zone 2 would belong.
  EXPECT_EQ(DN_FindHaulVolume(100, road_, m, 0, 0, 2, &found), -1);
  EXPECT_EQ(found, 3);

  // Deleting drops its item and lowers the indices above it.
  ASSERT_EQ(DN_DeleteHaulVolume(road_, m, 0, 1), 0);
  // The volume at 100 had the first item, {0, 1}, which goes. The volume at 300 drops from index 2
  // to 1, while the one at 50 stays at 0.
  EXPECT_EQ(items(), (P{{0, 1}, {1, 0}, {0, 0}}));
  int at = -1;
  // The arguments after the mass haul are position, kind and value. Position 9 lies past the three
  // items and is cut to the end, so the item lands at 3; position 0 puts the next one in front.
  // The values of the other items are not renumbered.
  ASSERT_EQ(haul_AddItem(road_, m, 9, 2, 4, &at, &error), 1);
  EXPECT_EQ(at, 3);
  ASSERT_EQ(haul_AddItem(road_, m, 0, 2, 5, &at, &error), 1);
  EXPECT_EQ(at, 0);
  EXPECT_EQ(items(), (P{{2, 5}, {0, 1}, {1, 0}, {0, 0}, {2, 4}}));
}

TEST_F(Haul, HaulRangesAscend) {
  const int m = MassHaulOf(-1);
  int i = -1;
  int32_t error = 0;
  for (double d : {300.0, 100.0, 200.0})
    ASSERT_EQ(haul_SaveHaulRange(road_, m, d, &i, &error), 1);
  // The last distance saved was 200, which went between 100 and 300, hence index 1.
  EXPECT_EQ(i, 1);
  EXPECT_EQ(R().massHauls[0].ranges, std::vector<double>({100, 200, 300}));
  // Neither a zero distance nor one within the tolerance of an existing range is stored. Unlike a
  // haul volume, a repeated range is refused instead of updated.
  EXPECT_EQ(haul_SaveHaulRange(road_, m, 0, &i, &error), 0);
  EXPECT_EQ(haul_SaveHaulRange(road_, m, 200.00005, &i, &error), 0);
  double distance = 5;
  EXPECT_EQ(DN_GetHaulRange(road_, -1, 3, &distance), -1);
  EXPECT_EQ(distance, 0);
}

TEST_F(Haul, HaulBalancesAndTheirBalanceVolumes) {
  const int m = MassHaulOf(-1);
  int b = -1, v = -1;
  int32_t error = 0;
  ASSERT_EQ(haul_SaveHaulBalance(road_, m, 500, 12, -1, 1, &b, &error), 1);
  EXPECT_EQ(b, 0);
  // Class distances in order; a class or a first value already there is refused.
  for (double c : {300.0, 100.0, 200.0})
    ASSERT_EQ(haul_SaveBalanceVolume(road_, m, b, c / 10, c, &v, &error), 1);
  EXPECT_EQ(v, 1);
  // The first call repeats the class distance 300 and the second the first value 10. Either match
  // alone is enough to refuse the volume.
  EXPECT_EQ(haul_SaveBalanceVolume(road_, m, b, 99, 300, &v, &error), 0);
  EXPECT_EQ(haul_SaveBalanceVolume(road_, m, b, 10, 400, &v, &error), 0);
  HaulBalance &hb = R().massHauls[0].balances[0];
  ASSERT_EQ(hb.volumes.size(), 3u);
  EXPECT_EQ(hb.volumes[0].classDistance, 100);
  EXPECT_EQ(hb.volumes[2].cutLow, -9.99e29);
  int32_t found = -1;
  // The argument before the result selects the key: 1 compares the first value and 0 the class
  // distance. So 20.00005 finds index 1 by value, while 20 finds nothing among the classes 100,
  // 200 and 300.
  EXPECT_EQ(DN_FindBalanceVolume(20.00005, road_, -1, b, 1, &found), 0);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(DN_FindBalanceVolume(20, road_, -1, b, 0, &found), -1);
  EXPECT_EQ(DN_FindBalanceVolume(300, road_, -1, b, 0, &found), 0);
  EXPECT_EQ(found, 2);
  EXPECT_EQ(DN_FindBalanceVolume(300, road_, -1, 1, 0, &found), -1);

  // The ends come from the last balance volume.
  hb.volumes[2].cutLow = 420;
  hb.volumes[2].fillLow = 410;
  hb.volumes[2].cutHigh = 560;
  hb.volumes[2].fillHigh = 590;
  double station = 0, low = 0, high = 0, limit = 0;
  int32_t material = 0, kind = 0;
  // The low end is the smaller of 420 and 410 and the high end the larger of 560 and 590, so the
  // balance reads from 410 to 590.
  ASSERT_EQ(DN_GetHaulBalance(road_, -1, b, &station, &low, &high, &limit, &material, &kind), 0);
  EXPECT_EQ(std::vector<double>({station, low, high, limit}),
            std::vector<double>({500, 410, 590, 12}));
  EXPECT_EQ(material, -1);
  EXPECT_EQ(kind, 1);
  double out[11];
  ASSERT_EQ(DN_GetBalanceVolume(road_, -1, b, 0, &out[0], &out[1], &out[2], &out[3], &out[4],
                                &out[5], &out[6], &out[7], &out[8], &out[9], &out[10]),
            0);
  EXPECT_EQ(out[0], 100);
  EXPECT_EQ(out[2], 10);
  EXPECT_EQ(DN_GetBalanceVolume(road_, -1, b, 3, &out[0], &out[1], &out[2], &out[3], &out[4],
                                &out[5], &out[6], &out[7], &out[8], &out[9], &out[10]),
            -1);

  // Saving again at the station replaces the balance: no volumes, totals and word cleared.
  hb.cutTotal = 5;
  hb.value = 9;
  int again = -1;
  ASSERT_EQ(haul_SaveHaulBalance(road_, m, 500.00005, -3, -1, -1, &again, &error), 1);
  EXPECT_EQ(again, 0);
  // Fetched again from the road instead of using hb, since the save has replaced the balance.
  const HaulBalance &nb = R().massHauls[0].balances[0];
  EXPECT_TRUE(nb.volumes.empty());
  EXPECT_EQ(nb.cutTotal, 0);
  EXPECT_EQ(nb.value, 0);
  EXPECT_EQ(nb.limit, -3);
  EXPECT_EQ(nb.kind, -1);
  ASSERT_EQ(DN_GetHaulBalance(road_, -1, b, &station, &low, &high, &limit, &material, &kind), 0);
  // With no volumes left there are no ends to take, so both read as the balance's own station. It
  // is still 500 and not the 500.00005 of the second save.
  EXPECT_EQ(low, 500);
  EXPECT_EQ(high, 500);
  EXPECT_EQ(R().massHauls[0].items.size(), 1u);
  // Another material at the same station is another balance with its own item.
  ASSERT_EQ(haul_SaveHaulBalance(road_, m, 500, 0, rock_, 1, &again, &error), 1);
  EXPECT_EQ(again, 1);
  EXPECT_EQ(R().massHauls[0].items.size(), 2u);
  int32_t count = 0;
  ASSERT_EQ(DN_NumberHaulBalances(road_, -1, &count), 0);
  EXPECT_EQ(count, 2);
}

TEST_F(Haul, PruningDropsEmptyAndNegligibleBalances) {
  const int m = MassHaulOf(-1);
  int b = -1, v = -1;
  int32_t error = 0;
  for (double s : {100.0, 200.0, 300.0})
    ASSERT_EQ(haul_SaveHaulBalance(road_, m, s, 0, -1, 1, &b, &error), 1);
  // Balance 0 carries volumes summing to 0.00005, balance 1 to 0.0002, balance 2 none.
  ASSERT_EQ(haul_SaveBalanceVolume(road_, m, 0, 1, 10, &v, &error), 1);
  ASSERT_EQ(haul_SaveBalanceVolume(road_, m, 0, 2, 20, &v, &error), 1);
  ASSERT_EQ(haul_SaveBalanceVolume(road_, m, 1, 1, 10, &v, &error), 1);
  auto &bal = R().massHauls[0].balances;
  // The values are summed by size: 0.00003 and 0.00002 make 0.00005, which is negligible, and the
  // sign of the cut does not matter. Balance 1 reaches 0.0002 and is kept.
  bal[0].volumes[0].cut = -0.00003;
  bal[0].volumes[1].fill = 0.00002;
  bal[1].volumes[0].cut = -0.0002;
  haul_PruneHaulBalances(road_);
  ASSERT_EQ(bal.size(), 1u);
  EXPECT_EQ(bal[0].station, 200);
  ASSERT_EQ(R().massHauls[0].items.size(), 1u);
  // The surviving balance moved from index 1 to 0, so its item, of kind 2, must follow. A stale
  // value of 1 would point past the end of the table.
  EXPECT_EQ(R().massHauls[0].items[0].value, 0);
  EXPECT_EQ(R().massHauls[0].items[0].kind, 2);
}

TEST_F(Haul, OrdinatePoints) {
  Phase("P0");
  RoadDesign &d = *road_Get();
  // Set before the first point is added, because the lines of an ordinate get their linetype from
  // the phase. The 4 comes back in the check of lines[3] below.
  d.phases[0].display2 = 4;
  const int m = MassHaulOf(0);
  ASSERT_EQ(haul_AddOrdinatePoint(road_, m, rock_, 1, 2, 10, 5, 100), 1);
  // Both coordinates differ from the last point by only 0.00005, so the call succeeds but adds no
  // point. This is why the line below has three points: (5, 0), (10, 100) and (20, 150).
  ASSERT_EQ(haul_AddOrdinatePoint(road_, m, rock_, 1, 2, 10.00005, 5, 100.00005), 1);
  ASSERT_EQ(haul_AddOrdinatePoint(road_, m, rock_, 1, 2, 20, 10, 150), 1);
  // With no previous length there is no start point at height 0, so this line holds just the one
  // point. Clay with flag 0 also opens a second ordinate, apart from that of rock with flag 1.
  ASSERT_EQ(haul_AddOrdinatePoint(road_, m, clay_, 0, 3, 7, corvex::kRoadUnset, 1), 1);
  EXPECT_EQ(haul_AddOrdinatePoint(road_, m, clay_, 0, 4, 7, 0, 1), 0);
  int material = 0, flag = 0;
  Wendrel *lines[4] = {};
  ASSERT_EQ(haul_GetOrdinate(road_, m, 0, &material, &flag, lines), 1);
  EXPECT_EQ(material, rock_);
  EXPECT_EQ(flag, 1);
  // The first point of a fresh ordinate starts from (previous length, 0).
  ASSERT_EQ(lines[2]->count, 3);
  EXPECT_EQ(lines[2]->first->point.x, 5);
  EXPECT_EQ(lines[2]->first->point.y, 0);
  EXPECT_EQ(lines[2]->last->point.y, 150);
  EXPECT_EQ(lines[0]->count, 0);
  // All four lines are styled together, even those without points: the colour comes from the
  // material, 3 for rock, and the index names that material. Clay's colour 0 is replaced by 15
  // further down.
  EXPECT_EQ(lines[3]->color, 3);
  EXPECT_EQ(lines[3]->linetype, 4);
  EXPECT_EQ(lines[3]->index, rock_);
  EXPECT_EQ(lines[3]->mod, 0u);
  ASSERT_EQ(haul_GetOrdinate(road_, m, 1, &material, &flag, lines), 1);
  EXPECT_EQ(lines[3]->count, 1);
  EXPECT_EQ(lines[3]->color, 15); // clay has colour 0
  int32_t phase = 0, v0 = 0, v1 = 0, ranges = 0, balances = 0;
  double percentage = 0;
  int ordinates = 0;
  ASSERT_EQ(haul_GetMassHaul(road_, m, &phase, &percentage, &ordinates, &v0, &v1, &ranges,
                             &balances),
            1);
  EXPECT_EQ(ordinates, 2);
  // Closing frees the ordinates and balance volumes and keeps the user data.
  Volume(m, 0, 10);
  int b = -1, v = -1;
  int32_t error = 0;
  ASSERT_EQ(haul_SaveHaulBalance(road_, m, 5, 0, -1, 1, &b, &error), 1);
  ASSERT_EQ(haul_SaveBalanceVolume(road_, m, b, 1, 10, &v, &error), 1);
  haul_CloseMassHauls(road_);
  const MassHaul &mh = R().massHauls[0];
  EXPECT_TRUE(mh.ordinates.empty());
  EXPECT_EQ(mh.balances.size(), 1u);
  EXPECT_TRUE(mh.balances[0].volumes.empty());
  EXPECT_EQ(mh.volumes[0].size(), 1u);
}

// Each view number has one entry in a table of lists, and the entry's place can change. Code that
// keeps a place from dn_roads_FindViewList has to look it up again after a view is cleared.
TEST_F(Haul, DisplayListsOfTheRoadViews) {
  CachedWendrel a, b;
  Wendrel *wa = Made(a), *wb = Made(b);
  EXPECT_EQ(dn_roads_AddToView(wa, 33), 1);
  EXPECT_EQ(dn_roads_AddToView(wa, 33), 0);
  EXPECT_EQ(dn_roads_AddToView(wa, 99), 0);
  EXPECT_EQ(dn_roads_AddToView(nullptr, 33), 0);
  EXPECT_EQ(dn_roads_InsertInView(wb, 33, 0), 1);
  EXPECT_EQ(View33(), std::vector<Wendrel *>({wb, wa}));
  // View 35 has no list yet, so one is created, and position 7 is accepted although the list is
  // empty.
  EXPECT_EQ(dn_roads_InsertInView(wb, 35, 7), 1);
  int list = -1;
  EXPECT_EQ(dn_roads_FindViewList(35, &list), 1);
  EXPECT_EQ(list, 1);
  EXPECT_EQ(dn_roads_RemoveFromView(wb, 35), 1);
  EXPECT_EQ(dn_roads_RemoveFromView(wb, 35), 0);
  EXPECT_EQ(dn_roads_FindViewList(35, &list), 1); // an emptied list keeps its entry
  // Clearing drops the whole entry, unlike removing the last wendrel, so view 35 moves from place
  // 1 to place 0.
  dn_roads_ClearView(33);
  EXPECT_EQ(dn_roads_FindViewList(33, &list), 0);
  EXPECT_EQ(dn_roads_FindViewList(35, &list), 1);
  EXPECT_EQ(list, 0);
  dn_roads_AddToView(wa, 33);
  dn_roads_AddToView(wa, 36);
  // Number 99 is refused when adding, but here it empties the table for all views at once.
  dn_roads_ClearView(99);
  EXPECT_TRUE(corvex::CurrentBlock<RoadViewState>(corvex::kRoadViewBlock)->lists.empty());

  {
    suite::testing::AllocationFailure fail(0);
    // When memory runs out, the new list must not stay behind half made; the search after the
    // block confirms that view 33 has no entry.
    EXPECT_EQ(dn_roads_AddToView(wa, 33), 0);
  }
  EXPECT_EQ(dn_roads_FindViewList(33, &list), 0);

  dn_roads_SetViewWendrels(wa, 1);
  EXPECT_EQ(corvex::CurrentBlock<RoadViewState>(corvex::kRoadViewBlock)->polys, wa);
  dn_roads_SetViewWendrels(wa, 0);
  EXPECT_EQ(corvex::CurrentBlock<RoadViewState>(corvex::kRoadViewBlock)->polys, nullptr);
}

TEST_F(Haul, DeletingTakesWendrelsOutOfTheMassHaulViewFirst) {
  const int m = MassHaulOf(-1);
  ASSERT_EQ(haul_AddOrdinatePoint(road_, m, rock_, 0, 0, 10, 0, 5), 1);
  int b = -1, v = -1;
  int32_t error = 0;
  ASSERT_EQ(haul_SaveHaulBalance(road_, m, 5, 0, -1, 1, &b, &error), 1);
  ASSERT_EQ(haul_SaveBalanceVolume(road_, m, b, 1, 10, &v, &error), 1);
  MassHaul &mh = R().massHauls[0];
  BalanceVolume &bv = mh.balances[0].volumes[0];
  // Eight wendrels go on display: two of the balance volume, two of the mass haul itself and four
  // of the ordinate. Each delete below should take out just its own share, leaving 6, then 2, then
  // none.
  for (CachedWendrel *c : {&bv.classLine, &bv.classOutline, &mh.lines[kMassOrdinate],
                           &mh.lines[kKeptApartOrdinate]})
    dn_roads_AddToView(Made(*c), 33);
  for (int k = 0; k < WendrelBlock::kLines; ++k)
    dn_roads_AddToView(mh.ordinates[0].line(k), 33);
  EXPECT_EQ(View33().size(), 8u);
  ASSERT_EQ(haul_DeleteBalanceVolume(road_, m, b, 0), 1);
  EXPECT_EQ(View33().size(), 6u);
  ASSERT_EQ(haul_DeleteOrdinate(road_, m, 0), 1);
  EXPECT_EQ(View33().size(), 2u);
  const int dirty = dn_db_GetDirty();
  ASSERT_EQ(DN_DeleteMassHaul(road_, m), 0);
  // Deleting a mass haul succeeds without marking the project dirty.
  EXPECT_EQ(dn_db_GetDirty(), dirty);
  EXPECT_TRUE(View33().empty());
  EXPECT_EQ(DN_DeleteMassHaul(road_, m), -1);

  // Deleting the road does the same for its mass hauls.
  const int again = MassHaulOf(-1);
  dn_roads_AddToView(Made(R().massHauls[static_cast<std::size_t>(again)].lines[0]), 33);
  int32_t result = 0;
  ASSERT_EQ(DN_DeleteRoad(road_, &result), 0);
  EXPECT_TRUE(View33().empty());
}

TEST_F(Haul, ExportsNamingAMassHaulByPhaseNeedOne) {
  Phase("P0");
  // The 77 serves as a marker: when no mass haul exists for the phase, these exports return before
  // they touch the result, so the value must still be there.
  int32_t count = 77, index = 77;
  double value = 0, out[11];
  int32_t a = 0, b = 0;
  EXPECT_EQ(DN_NumberHaulRanges(road_, 0, &count), -1);
  EXPECT_EQ(count, 77);
  EXPECT_EQ(DN_NumberHaulRanges(road_, 5, &count), -1);
  EXPECT_EQ(DN_FindHaulRange(1, road_, 0, &index), -1);
  EXPECT_EQ(DN_SaveHaulRange(1, road_, 0, &index), -1);
  EXPECT_EQ(DN_GetHaulRange(road_, 0, 0, &value), -1);
  EXPECT_EQ(DN_DeleteHaulRange(road_, 0, 0), -1);
  EXPECT_EQ(DN_NumberHaulBalances(road_, 0, &count), -1);
  EXPECT_EQ(DN_FindNearestHaulBalance(1, 2, road_, 0, 3), -1);
  EXPECT_EQ(DN_FindHaulBalance(1, road_, 0, -1, &index), -1);
  EXPECT_EQ(DN_GetHaulBalance(road_, 0, 0, &value, &value, &value, &value, &a, &b), -1);
  EXPECT_EQ(DN_DeleteHaulBalance(road_, 0, 0), -1);
  EXPECT_EQ(DN_NumberBalanceVolumes(road_, 0, 0, &count), -1);
  EXPECT_EQ(DN_FindBalanceVolume(1, road_, 0, 0, 0, &index), -1);
  EXPECT_EQ(DN_GetBalanceVolume(road_, 0, 0, 0, &out[0], &out[1], &out[2], &out[3], &out[4],
                                &out[5], &out[6], &out[7], &out[8], &out[9], &out[10]),
            -1);
  EXPECT_EQ(DN_DeleteBalanceVolume(road_, 0, 0, 0), -1);
  EXPECT_EQ(index, 77);
  MassHaulOf(0);
  // Once the mass haul exists the result changes from -1 to 0, although it has no balances yet.
  // The two answers separate "no mass haul" from "nothing found".
  EXPECT_EQ(DN_FindNearestHaulBalance(1, 2, road_, 0, 3), 0);
  EXPECT_EQ(DN_NumberHaulRanges(road_, 0, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(DN_NumberBalanceVolumes(road_, 0, 0, &count), -1); // no balance 0
}

TEST_F(Haul, DirtyOnlyOnSuccessWithTheirExceptions) {
  int32_t h = -1;
  ASSERT_EQ(DN_SaveHaulMaterial(road_, rock_, 1, &h), 0);
  struct Case {
    const char *what;
    // The lambdas capture nothing, so they convert to plain function pointers; the road comes in
    // as an argument because the table cannot reach the fixture.
    int (*call)(int32_t road);
    int result;
    int marks;
  };
  // The cases share one project and run in this order. Deleting factor 0 and skip 0 fails only
  // because the cases that save them come later, so moving entries changes the expected results.
  const Case cases[] = {
      {"edit haul material, bad index", [](int32_t r) { return DN_EditHaulMaterial(r, 5, 0, 0); },
       0, 1},
      {"edit haul material", [](int32_t r) { return DN_EditHaulMaterial(r, 0, 1, 0); }, 0, 1},
      {"delete haul factor, bad index", [](int32_t r) { return DN_DeleteHaulFactor(r, 0, 0); },
       -1, 0},
      {"save haul factor, bad material",
       [](int32_t r) {
         int32_t f = 0;
         return DN_SaveHaulFactor(1, 2, 3, r, 4, 1, &f);
       },
       -1, 0},
      {"save haul factor",
       [](int32_t r) {
         int32_t f = 0;
         return DN_SaveHaulFactor(1, 2, 3, r, 0, 1, &f);
       },
       0, 1},
      {"edit sigpt, bad index",
       [](int32_t r) { return DN_EditSigpt(1, r, 1, 0, 0, 3, 0, 4, 0, "x"); }, 0, 1},
      {"delete sigpt, bad index", [](int32_t r) { return DN_DeleteSigpt(r, 0); }, -1, 0},
      {"delete phase, bad index", [](int32_t) { return DN_DeletePhase(0); }, -1, 0},
      {"delete skip, bad index", [](int32_t r) { return DN_DeleteSkip(r, 0); }, -1, 0},
      {"save skip",
       [](int32_t r) {
         int32_t s = 0, e = 0;
         return DN_SaveSkip(1, 2, r, 1, 1, "s", &s, &e);
       },
       0, 1},
      {"edit haul volume, none",
       [](int32_t r) { return DN_EditHaulVolume(1, 2, 3, 4, 5, r, 0, 0, 0, 1, 0, 0, 0, 0); },
       -1, 0},
      {"delete mass haul, bad index", [](int32_t r) { return DN_DeleteMassHaul(r, 0); }, -1, 0},
  };
  for (const Case &c : cases) {
    // Read anew for each case, so that marks left by earlier ones do not count.
    const int dirty = dn_db_GetDirty();
    EXPECT_EQ(c.call(road_), c.result) << c.what;
    EXPECT_EQ(dn_db_GetDirty(), dirty + c.marks) << c.what;
  }
  int32_t flag = 5, material = 5, factors = 5, spare = 5;
  ASSERT_EQ(DN_GetHaulMaterial(road_, 0, &flag, &material, &factors, &spare), 0);
  // The state is the sum of the cases above: the second edit set material 1 and flag 0, and the
  // one successful factor save gave the count 1. Starting the variables at 5 shows that each is
  // really written.
  EXPECT_EQ(std::vector<int>({flag, material, factors, spare}),
            std::vector<int>({0, 1, 1, 0})); // flags then material: clay, flag 0
  EXPECT_EQ(DN_GetHaulMaterial(road_, 3, &flag, &material, &factors, &spare), -1);
  EXPECT_EQ(std::vector<int>({flag, material, factors, spare}),
            std::vector<int>({0, -1, 0, 0}));
}

TEST_F(Haul, BufferAndMakeUpExportsAlwaysFail) {
  // Read before the array, because the calls run while the array is being filled.
  const int dirty = dn_db_GetDirty();
  const int results[] = {DN_InitializeBufferSkip(),
                         DN_SaveBufferSkip(),
                         DN_GetBufferSkip(),
                         DN_CopyBufferSkip(),
                         DN_DeleteBufferSkip(),
                         DN_FreeBufferSkip(),
                         DN_InitializeBufferPhases(),
                         DN_SaveBufferPhase(1, 2),
                         DN_GetBufferPhase(1),
                         DN_CopyBufferPhase(1),
                         DN_DeleteBufferPhase(1),
                         DN_FreeBufferPhases(),
                         DN_EditHaulFactor(1, 2, 3, 4, 5, 6, 7, 8, 9, 10),
                         DN_FindHaulMakeup(1, 2, 3, 4),
                         DN_GetHaulMakeup(1, 2, 3, 4, 5),
                         DN_SaveHaulMakeup(1, 2, 3, 4, 5, 6),
                         DN_EditHaulMakeup(1, 2, 3, 4, 5, 6),
                         DN_DeleteHaulMakeup(1, 2, 3),
                         DN_NumberHaulMakeups(1, 2, 3)};
  for (int r : results)
    EXPECT_EQ(r, -1);
  EXPECT_EQ(dn_db_GetDirty(), dirty);
}

// Each block makes allocation fail for a single call and ends before the tables are looked at. A
// failed save must report error 1 and leave both the table and the item list as they were, since
// the two are changed together.
TEST_F(Haul, ExhaustedMemoryLeavesTheTablesWhole) {
  Phase("P0");
  const int m = MassHaulOf(0);
  int i = 5;
  int32_t error = 0;
  {
    suite::testing::AllocationFailure fail(0);
    EXPECT_EQ(haul_SaveMassHaul(road_, -1, 100, &i, &error), 0);
  }
  EXPECT_EQ(i, -1);
  EXPECT_EQ(error, 1);
  EXPECT_EQ(R().massHauls.size(), 1u);
  Volume(m, 0, 10);
  const double v[3] = {};
  const int32_t refs[2] = {};
  error = 0;
  {
    suite::testing::AllocationFailure fail(0);
    // Station 5 would go in front of the volume at 10 and raise its item from 0 to 1. The item
    // must still read 0 afterwards, so no index may be shifted before the save is sure to succeed.
    EXPECT_EQ(haul_SaveHaulVolume(road_, m, 0, 0, 5, 1, v, 0, refs, 0, &i, &error), 0);
  }
  EXPECT_EQ(error, 1);
  EXPECT_EQ(R().massHauls[0].volumes[0].size(), 1u);
  EXPECT_EQ(R().massHauls[0].items.size(), 1u);
  EXPECT_EQ(R().massHauls[0].items[0].value, 0);
  error = 0;
  {
    suite::testing::AllocationFailure fail(0);
    EXPECT_EQ(haul_SaveHaulBalance(road_, m, 5, 0, -1, 1, &i, &error), 0);
  }
  EXPECT_EQ(error, 1);
  EXPECT_TRUE(R().massHauls[0].balances.empty());
  // The one item left is that of the haul volume; the failed balance has added none.
  EXPECT_EQ(R().massHauls[0].items.size(), 1u);
}

TEST_F(Haul, SavedAndReadBackKeepsTheStoredFields) {
  Phase("Stage");
  RoadDesign &d = *road_Get();
  int32_t h = -1, f = -1, skip = -1, error = 0, sig = -1, vol = -1, range = -1;
  ASSERT_EQ(DN_SaveHaulMaterial(road_, clay_, 1, &h), 0);
  ASSERT_EQ(DN_SaveHaulFactor(120, 10, 20, road_, h, 1, &f), 0);
  ASSERT_EQ(DN_SaveSkip(300, 400, road_, 1, 1, "bridge", &skip, &error), 0);
  ASSERT_EQ(DN_SaveSigpt(150, road_, 1, 0, 0, corvex::kSigptNamed, 2, 0, "PC", &sig), 0);
  const int m = MassHaulOf(0, 75);
  ASSERT_EQ(DN_SaveHaulVolume(200, 1, 2, 3, 250, road_, m, 1, clay_, 1, 4, 5, 1, &vol), 0);
  ASSERT_EQ(DN_SaveHaulRange(500, road_, 0, &range), 0);
  int b = -1, bv = -1;
  ASSERT_EQ(haul_SaveHaulBalance(road_, m, 220, 9, clay_, 1, &b, &error), 1);
  ASSERT_EQ(haul_SaveBalanceVolume(road_, m, b, 1, 10, &bv, &error), 1);
  ASSERT_EQ(haul_AddOrdinatePoint(road_, m, clay_, 0, 0, 10, 0, 5), 1);
  // Set directly on the stored balance, so the check after reading can show that this field is
  // part of the file.
  d.roads[0].massHauls[0].balances[0].value = 6;

  ChunkRun run;
  ASSERT_EQ(run.Write([](ChunkWriter &w) { return roadchunk_WriteAll(w); }), 0);
  // The design is freed and then reset to its defaults, so whatever the checks find can only have
  // come from the written chunks. The reference d stays valid because the object is assigned to
  // and not replaced.
  road_FreeAll();
  d = RoadDesign{};
  ASSERT_EQ(run.Read([](const ChunkRun::Entry &e, BinStream *s) {
              const int rc = roadchunk_Read(e.id, e.count, s, 881);
              // A result of 1 from a chunk whose failure does not end the read is turned into 0,
              // so reading goes on with the next chunk. Other results are passed on unchanged.
              return rc == 1 && !roadchunk_FailureEndsRead(e.id) ? 0 : rc;
            }),
            0);

  ASSERT_EQ(d.phases.size(), 1u);
  EXPECT_STREQ(d.phases[0].name, "Stage");
  EXPECT_EQ(d.phases[0].display1, 3);
  EXPECT_EQ(d.phases[0].display2, 2);
  EXPECT_EQ(d.currentPhase, 0);
  const Road &r = d.roads[0];
  ASSERT_EQ(r.haulMaterials.size(), 1u);
  EXPECT_EQ(r.haulMaterials[0].material, clay_);
  EXPECT_EQ(r.haulMaterials[0].flags, 1);
  EXPECT_EQ(r.haulMaterials[0].factors[0].station, 120);
  EXPECT_FLOAT_EQ(r.haulMaterials[0].factors[0].factor2, 20);
  EXPECT_STREQ(r.skips[0].description, "bridge");
  EXPECT_EQ(r.sigpts[0].description, "PC");
  EXPECT_EQ(r.sigpts[0].SubKind(), 2);
  ASSERT_EQ(r.massHauls.size(), 1u);
  const MassHaul &mh = r.massHauls[0];
  EXPECT_EQ(mh.phase, 0);
  EXPECT_EQ(mh.percentage, 75);
  EXPECT_EQ(mh.ranges, std::vector<double>({500}));
  ASSERT_EQ(mh.items.size(), 2u);
  // The item of the volume comes first and that of the balance, kind 2, second, in the order they
  // were saved.
  EXPECT_EQ(mh.items[1].kind, 2);
  ASSERT_EQ(mh.volumes[1].size(), 1u);
  const HaulVolume &hv = mh.volumes[1][0];
  EXPECT_EQ(hv.station, 200);
  EXPECT_EQ(hv.volume[1], 2);
  EXPECT_EQ(hv.volume[2], 3);
  EXPECT_EQ(hv.flags, 1);
  // Computed parts come back empty.
  EXPECT_EQ(hv.volume[0], 0);
  EXPECT_EQ(hv.destStation, -9.99e29);
  EXPECT_EQ(hv.ref1, -1);
  ASSERT_EQ(mh.balances.size(), 1u);
  EXPECT_EQ(mh.balances[0].station, 220);
  EXPECT_EQ(mh.balances[0].value, 6);
  EXPECT_TRUE(mh.balances[0].volumes.empty());
  // The limit 9 and the clay material are not restored either and come back as 0 and -1. Only the
  // station and the value of the balance are checked as kept.
  EXPECT_EQ(mh.balances[0].limit, 0);
  EXPECT_EQ(mh.balances[0].material, -1);
  EXPECT_TRUE(mh.ordinates.empty());
  for (const CachedWendrel &w : mh.lines)
    EXPECT_EQ(w.get(), nullptr);
}

} // namespace
