// Road-design chunks: the whole road data round-trips, older forms and fills, SIT flag
// packing, and counts and indices that the file or its tables cannot hold.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/file/chunk_elements.h"
#include "core/file/chunk_io.h"
#include "core/file/chunk_registry.h"
#include "core/runtime/engine.h"
#include "core/file/project_file.h"
#include "core/records/layer.h"
#include "core/records/rec.h"
#include "core/tests/chunk_test_util.h"
#include "core/tests/rec_test_util.h"
#include "corvex.h"
#include "roads/chunk_roads.h"
#include "roads/module_blocks.h"
#include "roads/road.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using corvex::testing::Bytes;
using corvex::testing::ChunkRun;
using corvex::testing::CurrentProject;
using corvex::testing::FakeHost;
using corvex::testing::StreamFile;

namespace {

// Passed as the file version when a test wants the present form of a chunk; tests of older forms
// pass smaller numbers, such as 847, to the same reader.
constexpr int32_t kCurrent = 881;

// Clears the whole field before copying at most kRoadNameLen - 1 characters, so a long name still
// ends in a zero and the bytes after a short one are fixed. The tests that compare written bytes
// depend on that.
void Name(char *field, const char *text) {
  std::memset(field, 0, corvex::kRoadNameLen);
  std::strncpy(field, text, corvex::kRoadNameLen - 1);
}

PointListNode Node(double x, double y, uint32_t flags, const char *desc) {
  PointListNode p;
  p.x = x;
  p.y = y;
  p.flags = flags;
  p.description = desc;
  return p;
}

// Fills the fields with mostly different values, so that two fields swapped on the way through the
// file show up. `attach` counts only when the finished Sit holds a real attachment; otherwise it
// is ignored and the words 11 and -12 are stored.
Sit MakeSit(int16_t group, int16_t shape, uint16_t flagsB, float attach) {
  Sit s;
  s.sitReal1 = 1.5f;
  s.sitReal2 = 2.5f;
  s.sitReal3 = 3.5f;
  s.sitReal4 = 4.5f;
  s.sitWord1 = 7;
  s.sitPhase = 0;
  s.shapeGroup = group;
  s.shape = shape;
  s.sitMaterial = 1;
  s.halLink1 = 0;
  s.valLink1 = 0;
  s.sitWord2 = 3;
  s.sitWord3 = 9;
  s.sitFlagsA = 0x2813;
  s.sitFlagsB = flagsB;
  s.halLink2 = 0;
  s.valLink2 = -1;
  s.sitWord4 = 4;
  s.sitWord5 = 5;
  s.sitWord6 = 6;
  // Asked only after the fields above are set, because the answer comes from the Sit itself. Of
  // the two built in Populate, the one with flagsB 0x0201 takes the real 0.75 and the one with
  // 0x0402 takes the two words.
  if (s.AttachIsReal()) {
    s.SetAttachReal(attach);
  } else {
    s.SetAttachWord(0, 11);
    s.SetAttachWord(1, -12);
  }
  return s;
}

// Every kind of road data, each list with at least one element.
void Populate(RoadDesign &d) {
  Material m;
  m.flags = 3;
  m.factor = 1.25;
  Name(m.name, "EARTH");
  m.colour = 6;
  // The second material keeps its defaults apart from the name, so default values go through the
  // file as well.
  d.materials = {m, Material{}};
  Name(d.materials[1].name, "ROCK");

  Phase ph;
  Name(ph.name, "PHASE1");
  ph.flags = 1;
  ph.display1 = 3;
  ph.display2 = -4;
  d.phases = {ph};
  d.currentPhase = 0;

  Hal h;
  Name(h.name, "MAIN");
  h.recordIndex = 17;
  h.offsets = {{100.0, 1, -5.5}, {250.0, 2, 7.25}};
  // One equation runs in each direction, 1 and -1. The -1 is checked after the round trip, since a
  // reader that lost it would still give a plausible +1.
  h.equations = {{1000.0, 1100.0, 1}, {2000.0, 1900.0, -1}};
  d.hals = {h};
  d.currentHal = 0;
  Val v;
  Name(v.name, "PROFILE");
  v.recordIndex = 18;
  v.offsets = {{10.0, 1, 0.5}};
  d.vals = {v};
  d.currentVal = 0;

  ShapeGroup g;
  Name(g.name, "CURBS");
  g.kind = 2;
  Shape sh;
  Name(sh.name, "CURB_A");
  sh.colour = 1;
  sh.linetype = 2;
  sh.shapeKind = 3;
  sh.shapeMaterial1 = 1;
  sh.shapeMaterial2 = 0;
  sh.shapeMaterial3 = 1;
  sh.shapeWord7 = 7;
  sh.shapeWord8 = 8;
  sh.shapeWord9 = 9;
  sh.shapeReal = 0.125;
  sh.firstAttachNode = 0;
  sh.lastAttachNode = 2;
  sh.shapeWord10 = 10;
  // The points mix filled and empty descriptions, and the first carries thirteen set flag bits, so
  // both text lengths and flag width are exercised.
  sh.points = {Node(0, 0, 0x1FFF, "top"), Node(0.5, -0.15, 1, ""), Node(1, -0.15, 2, "toe")};
  g.shapes = {sh};
  d.shapeGroups = {g};
  d.currentShapeGroup = 0;

  Road r;
  Name(r.name, "ROAD1");
  r.description = "Main street";
  // Roads refer to alignments, roadways and sections by position, so these zeros are valid only
  // because each of those lists gets an element in this function.
  r.hal = 0;
  r.currentRoadway = 0;
  r.currentSection = 0;
  SavedXsection x;
  x.station = 150.0;
  x.zone = 1;
  x.lists = {{0, {Node(-10, 100, 0, "L"), Node(10, 101, 4, "")}}};
  r.sections = {x};
  Skip k;
  k.beginStation = 300;
  k.endStation = 350;
  k.beginZone = 1;
  k.endZone = 2;
  std::strcpy(k.description, "BRIDGE");
  r.skips = {k};
  RoadSurface sf;
  sf.sourceFlags = 0x15;
  sf.sourceValue = 42;
  Name(sf.layer, "EXIST");
  r.surfaces = {sf};
  Template t;
  t.station = 0;
  t.zone = 1;
  Name(t.name, "TYPICAL");
  t.sits[0] = {MakeSit(0, 0, 0x0201, 0.75f)}; // attachment a real
  t.sits[1] = {MakeSit(-1, -1, 0x0402, 0)};   // no shape: names written as zeros
  Roadway way;
  Name(way.name, "NB");
  way.hal = 0;
  way.val = 0;
  Super sp;
  sp.flags = 0x2D;
  sp.element = 3;
  for (int i = 0; i < 17; ++i)
    sp.values[i] = 1.0 + i;
  way.supers = {sp};
  // The same template stands in the road's own list and on sides 0 and 3 of the roadway. Sides 1
  // and 2 stay empty, so a template stored under the wrong side is noticed.
  way.templates[0] = {t};
  way.templates[3] = {t};
  for (int i = 0; i < 4; ++i)
    way.criteria[i] = static_cast<int16_t>(i + 1);
  std::strcpy(way.designTable, "custom.lut");
  r.roadways = {way};
  r.templates = {t};
  Sigpt p;
  p.station = 500;
  p.zone = 1;
  p.ref1 = 2;
  p.ref2 = 3;
  p.kindWord = 0x1D;
  p.description = "PI";
  r.sigpts = {p};
  MassHaul mh;
  mh.phase = 0;
  mh.percentage = 12.5;
  mh.items = {{5, 2}};
  HaulBalance b;
  b.station = 123.0;
  b.value = 9;
  mh.balances = {b};
  HaulVolume hv;
  hv.material = 1;
  hv.station = 50;
  hv.zone = 1;
  hv.volume[1] = 10.5;
  hv.volume[2] = 20.5;
  hv.flags = 1;
  // The two volume lists differ in length, one entry against two, so that entries put into the
  // wrong list change the sizes the round-trip test looks at.
  mh.volumes[0] = {hv};
  mh.volumes[1] = {hv, hv};
  mh.ranges = {100.0, 500.0};
  r.massHauls = {mh};
  HaulMaterial hm;
  hm.material = 1;
  hm.flags = 1;
  hm.factors = {{10.0, 1, 1.1f, 0.9f}};
  r.haulMaterials = {hm};
  // A second road with nothing but a name takes empty lists through the writer and reader.
  d.roads = {r, Road{}};
  Name(d.roads[1].name, "EMPTY");
  d.currentRoad = 0;

  RoadsSettings &rs = d.settings;
  rs.flags = 0x1ABC;
  // Values depend on both the group and the position: groups[0].values[1] is 1.5 and
  // groups[1].values[1] is 11.5. The round-trip test finds the 1.5 again in view 35.
  for (int gi = 0; gi < 2; ++gi) {
    for (int i = 0; i < 11; ++i)
      rs.groups[gi].values[i] = 10.0 * gi + i + 0.5;
    rs.groups[gi].flags = static_cast<uint16_t>(0x155 + gi);
    for (int i = 0; i < 7; ++i)
      rs.groups[gi].words[i] = static_cast<int16_t>(20 * gi + i);
  }
  rs.common[0] = 11;
  rs.common[1] = 12;
  rs.common[2] = 13;

  RoadViewRecord view;
  view.viewId = 33;
  // Gives 100.0 to 112.0 by position, so values[11] is 111.0 as checked after reading; positions 6
  // and 12 are then set to 1.0.
  for (int i = 0; i < 13; ++i)
    view.values[i] = 100.0 + i;
  view.values[6] = view.values[12] = 1.0;
  view.flags = 0x1A5;
  for (int i = 0; i < 10; ++i)
    view.words[i] = static_cast<int16_t>(i - 5);
  d.views = {view};

  RoadDtmSettings &dtm = d.dtm;
  dtm.value1 = -9.99e29;
  dtm.value2 = 3.5;
  dtm.floats[0] = 1.5f;
  dtm.floats[3] = -2.0f;
  for (int i = 0; i < 6; ++i)
    dtm.ints[i] = i * 3 - 1;
  dtm.flags = 0xBEEF;
  // texts[0] is left alone while the others get one and ten characters, so the three texts have
  // different lengths in the file.
  std::strcpy(dtm.texts[1], "*");
  std::strcpy(dtm.texts[2], "GROUND.TIN");
}

// Gives each test a freshly reset fake host and a current project. D() is the design of that
// project, and it is where the readers store and the writers take their data, so a test prepares
// D(), runs chunks and then looks at D() again.
class RoadChunks : public ::testing::Test {
protected:
  void SetUp() override {
    FakeHost::Get().Install();
    FakeHost::Get().Reset();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a project
    // without a slot.
    ASSERT_GE(project_.slot(), 0);
  }
  void TearDown() override { FakeHost::Get().Reset(); }

  static RoadDesign &D() { return *road_Get(); }

  // Writes all road chunks into `run`.
  static std::string WriteAll(ChunkRun &run) {
    EXPECT_EQ(run.Write([](ChunkWriter &w) { return roadchunk_WriteAll(w); }), 0);
    return run.Body();
  }
  // Feeds the recorded chunks back in the order they were written. That order matters, because
  // parent chunks size the lists that later chunks fill by index.
  static int ReadAll(ChunkRun &run, int32_t version = kCurrent) {
    return run.Read([version](const ChunkRun::Entry &e, BinStream *s) {
      EXPECT_TRUE(roadchunk_Known(e.id)) << e.id;
      int rc = roadchunk_Read(e.id, e.count, s, version);
      // A result of 1 counts as success unless roadchunk_FailureEndsRead says that this id must
      // stop the read. Other codes, such as the 12 for counts that cannot be held, are passed on
      // unchanged.
      return rc == 1 && !roadchunk_FailureEndsRead(e.id) ? 0 : rc;
    });
  }
  // Reads one hand-made chunk body.
  static int ReadOne(int id, const Bytes &b, int32_t version, std::size_t padding = 4096) {
    StreamFile f;
    BinStream *s = f.ReadFrom(b.data, padding);
    EXPECT_NE(s, nullptr);
    // The element count is always 1, so a body stands for a single chunk. Counts inside the body,
    // such as the number of roads, are part of the bytes under test.
    return roadchunk_Read(id, 1, s, version);
  }

  CurrentProject project_;
  corvex::EngineLock lock_;
};

TEST_F(RoadChunks, WholeRoadDataRoundTrips) {
  Populate(D());
  ChunkRun run;
  std::string first = WriteAll(run);
  std::vector<int> ids;
  for (const auto &e : run.entries)
    ids.push_back(e.id);
  // Parents come before their elements, in the container's order of ids.
  EXPECT_EQ(ids.front(), 1094);
  EXPECT_EQ(ids.back(), 1100);

  // Frees the lists and then puts a default design in place, settings and views included, so the
  // values expected below can come only from the chunks.
  road_FreeAll();
  D() = RoadDesign{};
  ASSERT_EQ(ReadAll(run), 0);

  const RoadDesign &d = D();
  ASSERT_EQ(d.roads.size(), 2u);
  const Road &r = d.roads[0];
  EXPECT_STREQ(r.name, "ROAD1");
  EXPECT_EQ(r.description, "Main street");
  ASSERT_EQ(r.roadways.size(), 1u);
  EXPECT_STREQ(r.roadways[0].designTable, "custom.lut");
  EXPECT_EQ(r.roadways[0].supers[0].values[16], 17.0);
  EXPECT_EQ(r.roadways[0].supers[0].flags, 0x2Du);
  ASSERT_EQ(r.roadways[0].templates[3].size(), 1u);
  // The file holds the group and shape as names, not positions. Getting 0 and 0 back means "CURBS"
  // and "CURB_A" were found in the shape groups, which therefore have to be read before the SITs.
  const Sit &real = r.templates[0].sits[0][0];
  EXPECT_EQ(real.shapeGroup, 0);
  EXPECT_EQ(real.shape, 0);
  EXPECT_FLOAT_EQ(real.AttachReal(), 0.75f);
  EXPECT_EQ(real.sitFlagsB, 0x0201);
  const Sit &none = r.templates[0].sits[1][0];
  EXPECT_EQ(none.shapeGroup, -1);
  EXPECT_EQ(none.shape, -1);
  EXPECT_EQ(none.AttachWord(1), -12);
  EXPECT_EQ(r.sections[0].lists[0].points[0].description, "L");
  // The word is 0x1D, binary 11101: the lowest three bits give 5 and the two above them give 3.
  EXPECT_EQ(r.sigpts[0].Kind(), 5);
  EXPECT_EQ(r.sigpts[0].SubKind(), 3);
  EXPECT_EQ(r.massHauls[0].volumes[1].size(), 2u);
  EXPECT_DOUBLE_EQ(r.massHauls[0].volumes[0][0].volume[2], 20.5);
  EXPECT_FLOAT_EQ(r.haulMaterials[0].factors[0].factor2, 0.9f);
  EXPECT_EQ(d.shapeGroups[0].shapes[0].points[2].description, "toe");
  EXPECT_EQ(d.shapeGroups[0].shapes[0].points[0].flags, 0x1FFFu);
  EXPECT_EQ(d.hals[0].equations[1].direction, -1);
  EXPECT_EQ(d.settings.flags, 0x1ABCu);
  EXPECT_STREQ(d.dtm.texts[2], "GROUND.TIN");
  EXPECT_EQ(d.dtm.flags, 0xBEEF);
  // The settings group's views 35 and 36 and the mass-haul view 33.
  int index = -1;
  ASSERT_TRUE(dn_roads_FindRoadView(35, &index));
  // The view takes its numbers from the settings: 1.5 is groups[0].values[1] and the 13 in
  // words[9] is common[2].
  EXPECT_EQ(d.views[static_cast<std::size_t>(index)].values[1], 1.5);
  EXPECT_EQ(d.views[static_cast<std::size_t>(index)].words[9], 13);
  EXPECT_TRUE(dn_roads_FindRoadView(36, &index));
  ASSERT_TRUE(dn_roads_FindRoadView(33, &index));
  EXPECT_EQ(d.views[static_cast<std::size_t>(index)].flags, 0x1A5);
  EXPECT_EQ(d.views[static_cast<std::size_t>(index)].values[11], 111.0);

  // Writing again gives the same bytes, apart from the views the settings group added.
  std::erase_if(D().views, [](const RoadViewRecord &v) { return v.viewId != 33; });
  ChunkRun again;
  EXPECT_EQ(WriteAll(again), first);
}

// The bytes of a project with the whole road data stay as they were.
TEST_F(RoadChunks, WholeRoadDataWritesTheBytesOfTheGoldenFile) {
  Populate(D());
  // The path starts from the directory of this source file. Any change to Populate that reaches
  // the file changes these bytes, so the golden file must then change with it.
  corvex::testing::ExpectProjectBytes(std::filesystem::path(__FILE__).parent_path() / "data" /
                                      "roads.pro");
}

// The container finds the road chunks through the codec the roads module registers, between
// the core's settings and tables and its coordinate-system record.
TEST_F(RoadChunks, TheRoadCodecIsRegisteredInGroupNine) {
  int count = 0;
  const ChunkCodec *codecs = chunkreg_Codecs(&count);
  ASSERT_GT(count, 1);
  // Groups may repeat but must never go down from one codec to the next, as the order of the table
  // is what places road chunks among the core's.
  for (int i = 1; i < count; ++i)
    EXPECT_LE(codecs[i - 1].group, codecs[i].group);
  for (int id : {1094, 1075, 1100, 1071, 1080}) {
    const ChunkCodec *road = chunkreg_Reader(id);
    ASSERT_NE(road, nullptr) << id;
    EXPECT_EQ(road->group, 9);
  }
  ASSERT_NE(chunkreg_Reader(1045), nullptr);
  EXPECT_EQ(chunkreg_Reader(1045)->group, 1);
  EXPECT_EQ(chunkreg_Reader(1128)->group, 1); // read with the tables, written in group 10
  // These two ids have no codec, and the lookup answers with a null pointer, which callers have to
  // expect.
  EXPECT_EQ(chunkreg_Reader(corvex::kRecordChunk), nullptr);
  EXPECT_EQ(chunkreg_Reader(15000), nullptr);
}

TEST_F(RoadChunks, SitFlagsBits9And10SwapInTheFile) {
  // 0x0200 is bit 9 and 0x0400 is bit 10; each comes out as the other.
  EXPECT_EQ(sit_PackFlagsB(0x0200), 0x0400);
  EXPECT_EQ(sit_PackFlagsB(0x0400), 0x0200);
  // Bit 15 is dropped in the file, while bit 14 and bits 0 to 8 keep their places.
  EXPECT_EQ(sit_PackFlagsB(0x8000 | 0x4000 | 0x01FF), 0x4000 | 0x01FF);
  // From a full word, bits 2, 14 and 15 are cleared, which leaves 0x3FFB.
  EXPECT_EQ(sit_PackFlagsA(0xFFFF), 0x3FFB);
  Sit sit;
  // Unpacking in the current version swaps the two bits back, so packing followed by unpacking
  // returns the value in memory.
  sit_UnpackFlags(sit, 0, sit_PackFlagsB(0x0200), kCurrent);
  EXPECT_EQ(sit.sitFlagsB, 0x0200);

  // Through the chunk bytes: the SIT body's flagsB sits after sitReal1 and the two names.
  Populate(D());
  D().roads[0].templates[0].sits[0][0].sitFlagsB = 0x0201;
  Sit &s = D().roads[0].templates[0].sits[0][0];
  StreamFile f;
  BinStream *out = f.Open("wb");
  // The first six numbers are the address of the SIT: road 0, then -1 and -1 for the road's own
  // templates instead of a roadway side, then template 0, list 0 and entry 0.
  project_WriteSit(0, -1, -1, 0, 0, 0, s, out);
  std::vector<unsigned char> bytes = f.Contents();
  // The address takes 24 bytes as six 32-bit numbers, sitReal1 takes 4, the two 17-byte names take
  // 34 and the two flag words take 4.
  ASSERT_GE(bytes.size(), 24u + 4 + 34 + 4);
  uint16_t fileB;
  // flagsB follows the 2 bytes of flagsA, so it starts at offset 24 + 4 + 34 + 2 = 64. In memory
  // it was 0x0201; with bit 9 moved to bit 10 the file holds 0x0401.
  std::memcpy(&fileB, bytes.data() + 24 + 4 + 34 + 2, 2);
  EXPECT_EQ(fileB, 0x0401);
}

TEST_F(RoadChunks, OlderSitFillsAndFlagRebuilds) {
  Populate(D());
  // Populate stored its own values here, such as sitPhase 0 and sitWord3 9. A default Sit keeps
  // them from being mixed with what the old form fills in.
  D().roads[0].templates[0].sits[0][0] = Sit{};
  // A version-847 SIT: fields up to the attachment only.
  Bytes b;
  b.i32(0).i32(-1).i32(-1).i32(0).i32(0).i32(0);
  b.f32(2.0f).text("curbs", 17).text("curb_a", 17); // names resolved case-insensitively
  b.u16(0x0014 | 0x4000).u16(0x4802);             // A bits 2 and 14 dropped; B bit 14 dropped
  b.i16(0).i16(-3).i16(1).i16(2).i16(3);           // halLink2, valLink2 (negative), words
  b.i16(5).i16(6);                                 // attachment: two words
  ASSERT_EQ(ReadOne(1104, b, 847), 0);
  const Sit &s = D().roads[0].templates[0].sits[0][0];
  EXPECT_EQ(s.shapeGroup, 0);
  EXPECT_EQ(s.shape, 0);
  // From here to sitWord3 the checks are on fields that the 847 body does not carry. They get set
  // values: 0 for sitReal2, 4 for sitWord1 and -1 for the phase, the material, the first pair of
  // links and sitWord3.
  EXPECT_EQ(s.sitReal2, 0.0f);
  EXPECT_EQ(s.sitWord1, 4);
  EXPECT_EQ(s.sitPhase, -1);
  EXPECT_EQ(s.sitMaterial, -1);
  EXPECT_EQ(s.halLink1, -1);
  EXPECT_EQ(s.valLink1, -1);
  EXPECT_EQ(s.sitWord3, -1);
  EXPECT_EQ(s.AttachWord(1), 6);
  // A: bits 0-10 as read (bit 2 cleared), bit 13 set, bit 11 clear (bits 3-5 hold 2).
  EXPECT_EQ(s.sitFlagsA, 0x0010 | 0x2000);
  // B: bit 14 cleared (before 869); bits 11-13 = 2 because valLink2 < 0 (before 856).
  EXPECT_EQ(s.sitFlagsB, 0x0002 | (2u << 11));

  // Other values in bits 3-5 set bit 11; bits 12, 14 and 15 are cleared.
  Sit other;
  // 0x1008 holds 1 in bits 3-5, so bit 11 is set; bit 13 is set as before and bit 12 is cleared,
  // which gives 0x2808.
  sit_UnpackFlags(other, 0x1008, 0, 857);
  EXPECT_EQ(other.sitFlagsA, 0x0008 | 0x2000 | 0x0800);
  sit_UnpackFlags(other, 0x1008, 0, 858); // from 858 stored as it stands
  EXPECT_EQ(other.sitFlagsA, 0x1008);
}

TEST_F(RoadChunks, AbsentGroupGivesMinusOneInCurrentForm) {
  Populate(D());
  Bytes b;
  b.i32(0).i32(-1).i32(-1).i32(0).i32(1).i32(0);
  // "CURB_A" does exist, but in another group. A shape is looked up only within its group, so an
  // unknown group leaves both indices at -1, and the read still returns 0.
  b.f32(1.0f).text("NOSUCH", 17).text("CURB_A", 17);
  b.u16(0).u16(0).i16(0).i16(0).i16(0).i16(0).i16(0).i16(0).i16(0);
  b.f32(0).i16(0).i16(0).i16(0).i16(0).f32(0).i16(0).i16(0).f32(0).i16(0);
  ASSERT_EQ(ReadOne(1104, b, kCurrent), 0);
  const Sit &s = D().roads[0].templates[0].sits[1][0];
  EXPECT_EQ(s.shapeGroup, -1);
  EXPECT_EQ(s.shape, -1);
}

TEST_F(RoadChunks, OlderFilesIgnoreAlignmentsMaterialsAndShapes) {
  Bytes count;
  count.i32(1).u32(3).f64(1.0).text("X", 17).i16(4);
  Bytes hals;
  hals.i32(1).text("H", 17).i32(0).i32(0).i32(0).i32(0);
  Bytes shape1;
  shape1.text("G", 17).i16(5).text("S", 17).zeros(30).i32(0);
  Bytes groups1;
  groups1.i32(1).text("G", 17).i16(5).i32(0);
  // Both versions lie before 842, the version whose materials are kept further down. The chunks
  // must return 0 although nothing is stored, so that an old project is not turned away because of
  // them.
  for (int32_t v : {840, 800}) {
    EXPECT_EQ(ReadOne(1075, count, v), 0);
    EXPECT_EQ(ReadOne(1072, hals, v), 0);
    EXPECT_EQ(ReadOne(1073, hals, v), 0);
    EXPECT_EQ(ReadOne(1078, shape1, v), 0);
    EXPECT_EQ(ReadOne(1079, groups1, v), 0);
    EXPECT_EQ(ReadOne(1071, count, v), 0);
  }
  EXPECT_TRUE(D().materials.empty());
  EXPECT_TRUE(D().hals.empty());
  EXPECT_TRUE(D().vals.empty());
  EXPECT_TRUE(D().shapeGroups.empty());
  EXPECT_TRUE(D().projectSurfaces.empty());

  // Version 842: materials without colour; an equation direction other than -1 becomes +1.
  ASSERT_EQ(ReadOne(1075, Bytes().i32(1).u32(0xFF).f64(2.0).text("M", 17), 842), 0);
  ASSERT_EQ(D().materials.size(), 1u);
  // Only the two lowest bits of the 0xFF in the file are kept.
  EXPECT_EQ(D().materials[0].flags, 3u);
  EXPECT_EQ(D().materials[0].colour, 0);
  Bytes eq;
  // After the name come the record index 5, no offsets and three equations. Each equation is two
  // reals and a direction word, here 0, 2 and -1, which are read as 1, 1 and -1.
  eq.i32(1).text("H", 17).i32(5).i32(0).i32(3);
  eq.f64(1).f64(2).i16(0).f64(3).f64(4).i16(2).f64(5).f64(6).i16(-1).i32(0);
  ASSERT_EQ(ReadOne(1072, eq, 850), 0);
  ASSERT_EQ(D().hals[0].equations.size(), 3u);
  EXPECT_EQ(D().hals[0].equations[0].direction, 1);
  EXPECT_EQ(D().hals[0].equations[1].direction, 1);
  EXPECT_EQ(D().hals[0].equations[2].direction, -1);
}

TEST_F(RoadChunks, RoadChunkWithNegativeIndexIsSkipped) {
  // One road exists, so its name would show if the chunk were stored there. A negative road index
  // is passed over with 0, whereas one past the end of the table is refused with 12.
  D().roads.resize(1);
  Bytes b;
  b.i32(-1).text("X", 17).i16(0).i32(0).i32(0).i32(0).i32(0).i32(0);
  EXPECT_EQ(ReadOne(1083, b, 850), 0);
  EXPECT_STREQ(D().roads[0].name, "");
}

TEST_F(RoadChunks, OlderRoadFills) {
  D().roads.resize(1);
  RoadSurface sf;
  Name(sf.layer, "OLD");
  D().projectSurfaces = {sf};
  // Version 849: skips counted, no surface count; a negative description length.
  Bytes road;
  // The road chunk sizes lists for later chunks to fill. Its 1 makes the roadway that the next
  // body addresses, and the closing 2 makes two skips. The description length of -5 is taken as no
  // text instead of being used as a size.
  road.i32(0).text("R", 17).i16(-5).i32(0).i32(1).i32(0).i32(0).i32(-1).i32(2);
  ASSERT_EQ(ReadOne(1083, road, 849), 0);
  const Road &r = D().roads[0];
  EXPECT_TRUE(r.description.empty());
  EXPECT_EQ(r.skips.size(), 2u);
  ASSERT_EQ(r.surfaces.size(), 1u); // the project-wide list before 857
  EXPECT_STREQ(r.surfaces[0].layer, "OLD");

  // Roadway before 849: criteria 0 and "aashto.lut".
  Bytes way;
  // The 1 after the two alignment indices is the number of superelevations; the next chunk needs
  // that entry to exist before it can fill it.
  way.i32(0).i32(0).text("W", 17).i32(0).i32(0).i32(1).i32(0).i32(0).i32(0).i32(0);
  ASSERT_EQ(ReadOne(1084, way, 848), 0);
  EXPECT_STREQ(D().roads[0].roadways[0].designTable, "aashto.lut");
  EXPECT_EQ(D().roads[0].roadways[0].criteria[0], 0);

  // Superelevation before 869: value 9 equals value 8, values 16 and 17 are 0.
  Bytes sup;
  sup.i32(0).i32(0).i32(0).u32(0xFF).i32(4);
  // These 14 reals are not in memory order. The eighth, 11.0, goes to values[10]; the ninth, 8.0,
  // goes to values[7] and is copied to values[8]. The fourteenth, 15.0, ends in values[14], and
  // the last two values have no source and become 0.
  for (double x : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 11.0, 8.0, 10.0, 12.0, 13.0, 14.0, 15.0})
    sup.f64(x);
  ASSERT_EQ(ReadOne(1085, sup, 868), 0);
  const Super &sp = D().roads[0].roadways[0].supers[0];
  // Six flag bits are kept from 0xFF; the first-form road table, tested further down, keeps five.
  EXPECT_EQ(sp.flags, 0x3Fu);
  EXPECT_EQ(sp.values[7], 8.0);
  EXPECT_EQ(sp.values[8], 8.0);
  EXPECT_EQ(sp.values[10], 11.0);
  EXPECT_EQ(sp.values[14], 15.0);
  EXPECT_EQ(sp.values[15], 0.0);
  EXPECT_EQ(sp.values[16], 0.0);
}

TEST_F(RoadChunks, RoadsSettingsOlderVersions) {
  RoadsSettings &rs = D().settings;
  // The upper half is set beforehand so that the read has to clear it. The file word also has bit
  // 31 set, and neither source may leave a bit at 16 or above.
  rs.flags = 0xFFFF0000u;
  Bytes b;
  b.u32(0x80000000u | 0x0003);
  for (int g = 0; g < 2; ++g) {
    for (int i = 0; i < 11; ++i)
      b.f64(7.0);
    b.u16(0xFFFF);
    for (int i = 0; i < 7; ++i)
      b.i16(3);
  }
  b.i16(1).i16(2).i16(3);
  // 846 and 847: the block is set, road views stay as they were.
  ASSERT_EQ(ReadOne(1095, b, 847), 0);
  EXPECT_EQ(rs.flags, 0x1803u); // bits 11, 12 set, 16 and above cleared (before 856)
  EXPECT_EQ(rs.groups[0].values[0], 7.0);
  // Nine bits of the group's flag word are kept: 0xFFFF becomes 0x1FF.
  EXPECT_EQ(rs.groups[1].flags, 0x1FF);
  EXPECT_EQ(rs.common[0], 1);
  EXPECT_TRUE(D().views.empty());
  // Before 846: the defaults, and views 35 and 36 stored.
  ASSERT_EQ(ReadOne(1095, Bytes().u32(0x5), 845), 0);
  EXPECT_EQ(rs.groups[1].values[6], 0.01);
  EXPECT_EQ(rs.groups[0].words[1], 13);
  EXPECT_EQ(rs.groups[0].flags, 0x3E);
  EXPECT_EQ(rs.common[2], 10);
  EXPECT_EQ(D().views.size(), 2u);
  // First form: bits 10-12 become 7 when file bit 10 is set, else 6.
  ASSERT_EQ(ReadOne(1077, Bytes().u32(0x7FF), 820), 0);
  EXPECT_EQ(rs.flags & 0x1FFFu, 0x3FFu | 7u << 10);
  // The first form has defaults of its own: 0.005 here against 0.01 for version 845, and 10
  // against 13 in the word checked next.
  EXPECT_EQ(rs.groups[1].values[6], 0.005);
  EXPECT_EQ(rs.groups[0].words[1], 10);
  ASSERT_EQ(ReadOne(1077, Bytes().u32(0x1), 820), 0);
  EXPECT_EQ(rs.flags & 0x1FFFu, 0x1u | 6u << 10);
}

TEST_F(RoadChunks, FirstFormRoadTable) {
  // Keeps the shape groups from Populate, because the SIT names below are looked up in them, and
  // drops the roads so that the table read here starts from none.
  Populate(D());
  D().roads.clear();
  std::string longText(100, 'd');
  Bytes b;
  // In this form one chunk carries whole roads with their roadways, templates and sections nested
  // inside, so the body must follow the counts exactly; one wrong count shifts the rest. The
  // 100-character description is read in full but cut to 80 when stored.
  b.i32(1).text("OLDROAD", 17).i16(100).text(longText.c_str(), 100);
  b.i32(0).i32(1).i32(0); // hal, one roadway, current
  b.text("WAY", 17).i32(0).i32(0).i32(1);
  b.u32(0xFF).i32(2);
  // The order is that of the 868 form, with 11.0 ahead of 8.0, but there are only twelve reals.
  for (double x : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 11.0, 8.0, 10.0, 12.0, 13.0})
    b.f64(x);
  // Side 0: one template with one SIT found and one not found; sides 1-3 empty.
  b.i32(1).f64(10.0).i32(1);
  b.i32(2);
  for (const char *group : {"CURBS", "NONE"}) {
    b.f32(1.0f).text(group, 17).text("CURB_A", 17);
    // The second word, 0x0B55, has bits 0, 2, 4, 6, 8, 9 and 11 set; the expected sitFlagsB below
    // shows where they go.
    b.i16(0x0003).i16(0x0B55).i16(0).i16(0).i16(0).i16(0).i16(0).i16(0).i16(0);
  }
  b.i32(1); // second list: one SIT, not found: the list is emptied, message 1100
  b.f32(1.0f).text("NONE", 17).text("X", 17);
  b.i16(0).i16(0).i16(0).i16(0).i16(0).i16(0).i16(0).i16(0).i16(0);
  b.i32(0).i32(0).i32(0);
  // Sections: one with a list, one without (dropped).
  b.i32(2).i32(0);
  b.f64(5.0).i32(1).i32(1).i32(0).i32(1).f64(1).f64(2).u32(0).i32(0);
  b.f64(6.0).i32(1).i32(0);
  b.i32(0); // current road
  ASSERT_EQ(ReadOne(1080, b, 830), 0);
  ASSERT_EQ(D().roads.size(), 1u);
  const Road &r = D().roads[0];
  EXPECT_EQ(r.description, std::string(80, 'd'));
  const Roadway &way = r.roadways[0];
  EXPECT_STREQ(way.designTable, "aashto.lut");
  EXPECT_EQ(way.supers[0].flags, 0x1Fu);
  EXPECT_EQ(way.supers[0].values[8], 8.0);
  ASSERT_EQ(way.templates[0].size(), 1u);
  const Template &t = way.templates[0][0];
  ASSERT_EQ(t.sits[0].size(), 1u);
  EXPECT_TRUE(t.sits[1].empty());
  const Sit &s = t.sits[0][0];
  // Bit 11 is set here although bits 3-5 hold 2. In the 847 chunk the same 2 leaves it clear, so
  // the two readers do not share this rule.
  EXPECT_EQ(s.sitFlagsA, 0x0003 | (2u << 3) | 0x0800 | 0x2000);
  // Bits 0-6 in place, word bit 8 into 7, 9 into 8, 11 into 9, 10 into 10; bits 11-13 = 1.
  EXPECT_EQ(s.sitFlagsB, 0x55 | 0x80 | 0x100 | 0x200 | (1u << 11));
  EXPECT_EQ(s.sitWord1, 4);
  ASSERT_EQ(r.sections.size(), 1u);
  EXPECT_EQ(r.sections[0].station, 5.0);
  bool sent = false;
  // Searches the messages instead of looking at the last one, so other messages sent during the
  // read do not matter.
  for (auto [code, value] : FakeHost::Get().intMessages)
    sent = sent || (code == 1100 && value == 0);
  EXPECT_TRUE(sent);
}

TEST_F(RoadChunks, DtmTextsFitTheirFields) {
  Bytes b;
  b.f64(1).f64(2).f32(0).f32(0).f32(0).f32(0);
  for (int i = 0; i < 6; ++i)
    b.i32(i);
  b.u16(0x8001);
  std::string big(120, 'x');
  // Each text has its length in front. The 121 counts the closing zero after 120 letters, and 80
  // letters are kept. The second text is empty, and the bytes for "ab" are present but must be
  // left unread at version 852.
  b.u16(121).text(big.c_str(), 121).u16(0).u16(3).text("ab", 3);
  ASSERT_EQ(ReadOne(1100, b, 852), 0); // third text only from 853
  const RoadDtmSettings &t = D().dtm;
  EXPECT_EQ(std::string(t.texts[0]), std::string(80, 'x'));
  EXPECT_STREQ(t.texts[1], "");
  EXPECT_STREQ(t.texts[2], "");
  EXPECT_EQ(t.flags, 0x8001);
}

// Counts and nested indices that the file or the parent's table cannot hold are refused
// with 12; nothing is allocated for them and nothing is written out of bounds.
TEST_F(RoadChunks, CountsAndIndicesAreBounded) {
  Populate(D());
  struct Case {
    const char *what;
    int id;
    Bytes body;
    int expected;
  };
  std::vector<Case> cases;
  // The first number is the count of shape groups and the third the count of roads, so this case
  // and the next spoil one each.
  cases.push_back({"huge road count", 1094,
                   Bytes().i32(1).i32(0).i32(0x7FFFFFFF).i32(0).i32(0).i32(0), 12});
  cases.push_back({"negative group count", 1094,
                   Bytes().i32(-2).i32(0).i32(1).i32(0).i32(0).i32(0), 12});
  cases.push_back({"huge material count", 1075, Bytes().i32(50000000), 12});
  cases.push_back({"huge offset count", 1072, Bytes().i32(1).text("H", 17).i32(0).i32(99999999).i32(0), 12});
  // Populate leaves two roads, so index 7 has no entry.
  cases.push_back({"road index beyond table", 1083,
                   Bytes().i32(7).text("R", 17).i16(0).zeros(60), 12});
  cases.push_back({"description longer than the file", 1083,
                   Bytes().i32(0).text("R", 17).i16(30000), 12});
  cases.push_back({"group index beyond table", 1091,
                   Bytes().i32(3).text("G", 17).i16(0).i32(0), 12});
  // A negative group index gives 1, not the 12 given for an index past the end, so callers can
  // tell the two apart.
  cases.push_back({"negative group index", 1091, Bytes().i32(-1).text("G", 17).i16(0).i32(0), 1});
  // This chunk names its group instead of numbering it. "CURBS" is found and has one shape, so
  // shape 1 is the first index outside.
  cases.push_back({"shape index beyond group", 1092,
                   Bytes().text("CURBS", 17).i32(1).text("S", 17).zeros(24).i32(0).zeros(4), 12});
  // The shape has points 0 to 2, so 3 is just past the end. The next case uses valid indices, so
  // there the refusal must come from the description length.
  cases.push_back({"shape point beyond list", 1093,
                   Bytes().i32(0).i32(0).i32(3).f64(0).f64(0).u32(0).i32(0), 12});
  cases.push_back({"point description beyond file", 1093,
                   Bytes().i32(0).i32(0).i32(0).f64(0).f64(0).u32(0).i32(0x7FFFFFF0), 12});
  cases.push_back({"roadway beyond road", 1084,
                   Bytes().i32(0).i32(1).text("W", 17).zeros(28).zeros(8).zeros(256), 12});
  cases.push_back({"superelevation beyond roadway", 1085,
                   Bytes().i32(0).i32(0).i32(1).u32(0).i32(0).zeros(17 * 8), 12});
  cases.push_back({"template beyond list", 1086,
                   Bytes().i32(0).i32(0).i32(0).i32(1).f64(0).i32(0).i32(0).i32(0).text("", 17), 12});
  // A roadway has four sides, 0 to 3, held as a fixed array, so the side must be checked before it
  // is used as an index.
  cases.push_back({"side outside 0..3", 1086,
                   Bytes().i32(0).i32(0).i32(4).i32(0).f64(0).i32(0).i32(0).i32(0).text("", 17), 12});
  cases.push_back({"SIT list 2", 1104, Bytes().i32(0).i32(-1).i32(-1).i32(0).i32(2).i32(0).zeros(80), 12});
  cases.push_back({"SIT index beyond list", 1104,
                   Bytes().i32(0).i32(-1).i32(-1).i32(0).i32(0).i32(1).zeros(80), 12});
  cases.push_back({"section list beyond", 1089, Bytes().i32(0).i32(0).i32(1).i32(0).i32(0), 12});
  cases.push_back({"section point beyond", 1090,
                   Bytes().i32(0).i32(0).i32(0).i32(2).f64(0).f64(0).u32(0).i32(0), 12});
  cases.push_back({"haul volume entry beyond", 1124,
                   Bytes().i32(0).i32(0).i16(0).i32(1).zeros(8 * 3 + 8 + 2), 12});
  // A volume list other than 0 or 1 gives 1, while an entry past the end of a valid list, as in
  // the case before, gives 12.
  cases.push_back({"haul volume list 2", 1124, Bytes().i32(0).i32(0).i16(2).i32(0).zeros(34), 1});
  cases.push_back({"mass haul beyond road", 1114, Bytes().i32(0).i32(1).f64(0).zeros(24), 1});
  cases.push_back({"skip beyond road", 1098, Bytes().i32(0).i32(1).zeros(20).text("", 17), 1});
  cases.push_back({"surface beyond road", 1102, Bytes().i32(0).i32(1).u32(0).i32(0).text("", 17), 1});
  // Here the index past the end is not an error: the factor is passed over and the read reports 0.
  cases.push_back({"haul factor beyond (skipped)", 1120,
                   Bytes().i32(0).i32(0).i32(5).f64(0).i32(0).f32(0).f32(0), 0});
  // Uses the current version on purpose: versions 840 and 800 ignore this chunk, so the point
  // count would not be tested there.
  cases.push_back({"shape points beyond file (first form)", 1078,
                   Bytes().text("G", 17).i16(5).text("S", 17).zeros(30).i32(1000000), 12});
  cases.push_back({"first-form road count", 1080, Bytes().i32(1 << 28), 12});
  for (const Case &c : cases) {
    // The whole design is copied and put back after each case, so a body that changed something
    // before it was refused cannot affect the next one.
    RoadDesign before = D();
    EXPECT_EQ(ReadOne(c.id, c.body, kCurrent, 64), c.expected) << c.what;
    EXPECT_EQ(D().roads.size(), before.roads.size()) << c.what;
    D() = before;
  }
}

TEST_F(RoadChunks, FindersAndChecks) {
  Populate(D());
  int index = -1;
  // The finders return 1 when found and ignore case. The road_Check and haul_Check functions
  // further down work the other way round: 0 means the index is valid.
  EXPECT_EQ(road_GetShapeGroupIndex("curbs", &index), 1);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(road_GetShapeIndex(0, "Curb_a", &index), 1);
  EXPECT_EQ(road_GetShapeIndex(1, "CURB_A", &index), 0);
  int failed = 0;
  // The new group goes to the end, takes 5 as its kind and becomes the current group.
  road_NewShapeGroup("NEW", 5, &index, &failed);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(D().currentShapeGroup, 1);
  EXPECT_EQ(D().shapeGroups[1].kind, 5);
  EXPECT_EQ(road_CheckRoadIndex(1), 0);
  EXPECT_NE(road_CheckRoadIndex(2), 0);
  EXPECT_NE(road_CheckRoadIndex(-1), 0);
  EXPECT_EQ(road_CheckSurfaceIndex(0, 0), 0);
  EXPECT_NE(road_CheckSurfaceIndex(1, 0), 0);
  // The mass haul has two ranges, so 1 is the last valid index and 2 the first refused.
  EXPECT_EQ(haul_CheckHaulRangeIndex(0, 0, 1), 0);
  EXPECT_NE(haul_CheckHaulRangeIndex(0, 0, 2), 0);
  EXPECT_NE(haul_CheckHaulFactorIndex(0, 0, 1), 0);
  EXPECT_EQ(road_IsSurfaceLayer("exist"), 1);
  road_RenameSurfaceLayer("exist", "NEWGROUND");
  EXPECT_STREQ(D().roads[0].surfaces[0].layer, "NEWGROUND");
  D().roads[0].surfaces[0].layerIndex = 4;
  // An index above the given one moves down by one, 4 to 3. The second call names the index
  // itself, which then becomes -1 because the surface no longer has a layer.
  road_ShiftSurfaceLayerIndex(2);
  EXPECT_EQ(D().roads[0].surfaces[0].layerIndex, 3);
  road_ShiftSurfaceLayerIndex(3);
  EXPECT_EQ(D().roads[0].surfaces[0].layerIndex, -1);

  Name(D().hals[0].name, "__V5TMP");
  // Two alignments are needed to see both effects of the purge. The road points at the second one,
  // which moves from 1 to 0; its roadway points at the removed first one and ends at -1.
  D().hals.push_back(Hal{});
  D().roads[0].hal = 1;
  road_PurgeScratchHals();
  EXPECT_EQ(D().hals.size(), 1u);
  EXPECT_EQ(D().roads[0].hal, 0);
  EXPECT_EQ(D().roads[0].roadways[0].hal, -1);

  // Empties the first SIT list of the road's template and leaves the second with its entry.
  road_ClearRoadTemplateSits();
  EXPECT_TRUE(D().roads[0].templates[0].sits[0].empty());
  EXPECT_FALSE(D().roads[0].templates[0].sits[1].empty());
}

} // namespace

// The core reaches the road data only through the hooks of the module list: the design lives
// in the road-file block, surface layers follow a rename and refuse a delete, and alignment
// record references follow a purge and a compaction.
TEST_F(RoadChunks, TheCoreReachesTheRoadDataThroughTheModuleHooks) {
  auto *file = static_cast<RoadFileState *>(slot_GetState(project_.slot(), corvex::kRoadFileBlock));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(road_Get(), &file->design);

  int32_t layer = 0;
  ASSERT_EQ(DN_NewLayer(1, 2, 0, 1, 0, 1, 3, "ground", &layer), 0);
  D().roads.resize(1);
  D().roads[0].surfaces.resize(1);
  // Differs in case from the layer "ground", so the rename reaches the surface only if names are
  // compared without regard to case. The new name "eg" then arrives in capitals.
  Name(D().roads[0].surfaces[0].layer, "GROUND");
  char renamed[] = "eg";
  layer_SetName(layer, renamed, 1);
  EXPECT_STREQ(D().roads[0].surfaces[0].layer, "EG");
  int32_t error = 0;
  // A layer that a road surface names cannot be deleted: the call gives -1, sets the error to -149
  // and sends message 1139.
  EXPECT_EQ(layer_Delete(layer, &error), -1);
  EXPECT_EQ(error, -149);
  // Must be a fatal check, since calling back() on an empty list is undefined.
  ASSERT_FALSE(FakeHost::Get().dataMessages.empty());
  EXPECT_EQ(FakeHost::Get().dataMessages.back().first, 1139);
  // With the surface naming another layer, nothing holds this one any more and the same delete
  // succeeds with 1.
  Name(D().roads[0].surfaces[0].layer, "OTHER");
  EXPECT_EQ(layer_Delete(layer, &error), 1);

  const int32_t gone = rectest::AddOfType(corvex::PLINE);
  const int32_t kept = rectest::AddOfType(corvex::SET);
  const int32_t text = rectest::AddOfType(corvex::TEXT);
  ASSERT_GT(text, kept);
  D().hals.assign(3, Hal{});
  D().hals[0].recordIndex = gone;
  D().hals[1].recordIndex = kept;
  D().hals[2].recordIndex = text; // no set or pline
  D().vals.assign(1, Val{});
  D().vals[0].recordIndex = kept;
  // Deleting one record makes the road data look at its alignment references again. The one to the
  // deleted record is cleared, and so is the one to the text, which was not deleted but is neither
  // a set nor a pline.
  rec_MarkDeleted(gone, &error);
  EXPECT_EQ(D().hals[0].recordIndex, -1);
  EXPECT_EQ(D().hals[1].recordIndex, kept);
  EXPECT_EQ(D().hals[2].recordIndex, -1);
  // Compaction closes the gap left by the deleted record, so the kept one moves down by one.
  // Horizontal and vertical references have to follow, and the type check shows that the new
  // number still means the same SET.
  dn_db_CompressProject();
  EXPECT_EQ(D().hals[1].recordIndex, kept - 1);
  EXPECT_EQ(D().vals[0].recordIndex, kept - 1);
  EXPECT_EQ(rec_GetType(kept - 1), corvex::SET);

  road_FreeAll();
  // An alignment is added after the road data was freed, so the empty list at the end must come
  // from dn_db_FreeProject reaching the road data.
  D().hals.push_back(Hal{});
  dn_db_FreeProject();
  EXPECT_TRUE(D().hals.empty());
}
