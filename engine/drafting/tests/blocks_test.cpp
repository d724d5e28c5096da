// Block definitions: block files and their refusals, the embedded form in the project file,
// storing, renaming and purging; block insert records.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "core/file/dn_db.h"
#include "core/runtime/engine.h"
#include "core/file/mainblock.h"
#include "core/runtime/path.h"
#include "core/records/ltype.h"
#include "core/records/plines.h"
#include "core/records/points.h"
#include "core/file/project_file.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/records/sets.h"
#include "core/runtime/settings.h"
#include "core/file/stream.h"
#include "corvex.h"
#include "drafting/blocks.h"
#include "drafting/plot_emitters.h"
#include "drafting/plotbuff.h"
#include "core/records/views.h"
#include "drafting/wendrel_plot.h"
#include "edit/sel.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using namespace corvex;
using corvex::testing::FakeHost;
using corvex::testing::TempDir;

namespace {

// A file that cannot be opened gives an empty string, which is why callers check the size before
// they read at offsets.
std::string Load(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Copies the bytes instead of casting the pointer, since the file packs its fields and offsets
// such as 11 or 75 are not aligned.
int32_t I32(const std::string &b, std::size_t at) {
  int32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
double F64(const std::string &b, std::size_t at) {
  double v = 0;
  std::memcpy(&v, b.data() + at, 8);
  return v;
}

// A block file entity as this test reads it back from the bytes.
struct Entity {
  // Holds what the entity kinds have in common. The line kind stays -1 except for code 3, which
  // alone stores one, and the text is filled for code 4.
  int32_t code = 0;
  std::string layer, name2;
  int32_t pen = 0, count = 0, lineKind = -1;
  struct Vertex {
    int32_t kind, number;
    double x, y, z;
  };
  std::vector<Vertex> vertices;
  std::string text;
};

// The entities of a block file from offset 83 up to the code 0.
std::vector<Entity> DecodeEntities(const std::string &b) {
  std::vector<Entity> out;
  // The file header takes 83 bytes: 11 for the mark, 4 for the version, 60 for the description and
  // two 4-byte numbers.
  std::size_t at = 83;
  // Only room for the next code is checked here, so the function needs a complete file as input.
  while (at + 4 <= b.size()) {
    Entity e;
    e.code = I32(b, at);
    at += 4;
    if (e.code == 0)
      break;
    // Code 998 is a bare line of four doubles, with no layer, pen or count.
    if (e.code == 998) {
      at += 32;
      out.push_back(e);
      continue;
    }
    // After the code come two 17-byte names, the pen and the count, 42 bytes together.
    e.layer = std::string(b.data() + at);
    e.name2 = std::string(b.data() + at + 17);
    e.pen = I32(b, at + 34);
    e.count = I32(b, at + 38);
    at += 42;
    if (e.code == 4) {
      // A text has 72 bytes of fixed values before its characters. The count is its length,
      // without the closing zero that follows in the file.
      at += 10 + 56 + 4 + 2;
      e.text = std::string(b.data() + at, static_cast<std::size_t>(e.count));
      at += static_cast<std::size_t>(e.count) + 1;
    } else if (e.code == 10) {
      at += 12 + 60 + 72;
    } else {
      if (e.code == 3) {
        e.lineKind = I32(b, at);
        at += 4;
      }
      // A vertex takes 32 bytes: two 4-byte numbers and three doubles.
      for (int i = 0; i < e.count; ++i, at += 32)
        e.vertices.push_back({I32(b, at), I32(b, at + 4), F64(b, at + 8), F64(b, at + 16),
                              F64(b, at + 24)});
    }
    out.push_back(e);
  }
  return out;
}

// Gives each test a fresh project and a temporary support directory, where block files are written
// and looked up by name. The engine's critical section is held from SetUp to TearDown.
class Blocks : public ::testing::Test {
protected:
  std::unique_ptr<corvex::testing::CurrentProject> project_;
  TempDir dir_;
  std::string savedSupport_;

  void SetUp() override {
    engine_EnterCriticalSection();
    FakeHost::Get().Install();
    FakeHost::Get().Reset();
    // The support directory is global to the process, so the old one is kept here and put back in
    // TearDown.
    savedSupport_ = path_GetSupportDir();
    path_SetSupportDir(dir_.path().string().c_str());
    NewProject();
  }
  void TearDown() override {
    // The project goes first, while the critical section is still held.
    project_.reset();
    path_SetSupportDir(savedSupport_.c_str());
    engine_LeaveCriticalSection();
  }
  void NewProject() {
    // Without this reset the new project would be constructed before the assignment destroyed the
    // old one.
    project_.reset();
    project_ = std::make_unique<corvex::testing::CurrentProject>();
    int32_t error = 0;
    if (rec_Table()->maxRec == 0)
      rec_AllocTable(1000, 1000, 0, &error);
  }
  std::string File(const std::string &name) const { return (dir_.path() / name).string(); }
  // Gives 0 both when nothing was reported and when the last report had the code 0. Tests that
  // care about the difference look at the list itself.
  int LastError() const {
    auto &e = FakeHost::Get().errors;
    return e.empty() ? 0 : e.back().code;
  }
  // A definition of two lines and a point about base (100, 200, 10).
  void BuildLines(const char *name) {
    // The radius comes out as 10: the line to (103, 204) reaches 5 from the base, (94, 192) lies 6
    // and 8 away, and the point is about 1.41 off. The first line is kept in the definition's
    // lines, the other two items in its entities.
    blocks_BeginDefinition(name, "two lines", 100, 200, 10);
    blocks_DefinitionAddLine(100, 200, 103, 204); // length 5 from the base
    int32_t error = 0;
    blocks_WriteLine(100, 200, 11, 94, 192, 2e9, 0, 3, 255, &error);   // end at distance 10
    blocks_WritePoint(42, 101, 201, 12, 0, 4, &error);
    ASSERT_EQ(blocks_EndDefinition(&error), 1);
  }
};

// Checks the file byte by byte first and the reader second, so a matching mistake in writer and
// reader cannot hide.
TEST_F(Blocks, FileLayoutAndReadBack) {
  BuildLines("Fence");
  int i = blocks_FindDefinition("FENCE");
  ASSERT_GE(i, 0);
  EXPECT_STREQ(blocks_Definition(i)->name, "FENCE");
  EXPECT_DOUBLE_EQ(blocks_Definition(i)->radius, 10.0);
  // A view other than 0, so that its place at byte 79 can be recognised and its return from the
  // file is proved.
  blocks_Definition(i)->view = 3;
  int32_t error = 0;
  ASSERT_EQ(blocks_SaveBlockFile(i, 1, nullptr, nullptr, &error), 1);
  EXPECT_EQ(error, 0);
  std::string b = Load(File("fence.blk"));
  // The shortest possible file is the 83-byte header and the 4-byte closing code.
  ASSERT_GE(b.size(), 87u);
  // The length is given because the mark includes its closing zero, at which a plain string would
  // stop.
  EXPECT_EQ(std::string(b.data(), 11), std::string("DUNMER blk\0", 11));
  EXPECT_EQ(I32(b, 11), 802);
  EXPECT_STREQ(b.data() + 15, "two lines");
  EXPECT_NE(I32(b, 75), 0);
  EXPECT_EQ(I32(b, 79), 3);
  // First the line (999): header of 17 + 17 + pen + count, two vertices of 32 bytes.
  std::size_t at = 83;
  EXPECT_EQ(I32(b, at), 999);
  EXPECT_STREQ(b.data() + at + 4 + 17, "BYLAYER");
  // The pen follows the code and the two names: 4 + 17 + 17 = 38. The vertex count is next, at 42,
  // and the vertices start at 46.
  EXPECT_EQ(I32(b, at + 38), 3);
  EXPECT_EQ(I32(b, at + 42), 2);
  at += 46;
  EXPECT_EQ(I32(b, at), 1);
  EXPECT_DOUBLE_EQ(F64(b, at + 24), 1.0);       // z relative to the base
  // Coordinates are stored relative to the base: 94 - 100 = -6.
  EXPECT_DOUBLE_EQ(F64(b, at + 32 + 8), -6.0);      // second end x
  EXPECT_DOUBLE_EQ(F64(b, at + 32 + 24), -9.99e29); // z beyond the range
  at += 64;
  EXPECT_EQ(I32(b, at), 1); // the point
  EXPECT_EQ(I32(b, at + 4 + 17), 0); // no linetype name for points
  EXPECT_EQ(I32(b, at + 46 + 4), 42);
  at += 46 + 32;
  // The line added through blocks_DefinitionAddLine comes after the entities. Its third and fourth
  // doubles are the second end, 103 - 100 and 204 - 200.
  EXPECT_EQ(I32(b, at), 998);
  EXPECT_DOUBLE_EQ(F64(b, at + 4 + 16), 3.0);
  EXPECT_DOUBLE_EQ(F64(b, at + 4 + 24), 4.0);
  at += 36;
  EXPECT_EQ(I32(b, at), 0);
  // Nothing may follow the closing code.
  EXPECT_EQ(b.size(), at + 4);

  // Reading the file again replaces the definition with the file's entities.
  blocks_FreeDefinitions(0);
  int r = blocks_ReadBlockDefinition("fence", 0, 1, 0, nullptr, &error);
  ASSERT_GE(r, 0);
  const blocks::Definition *d = blocks_Definition(r);
  EXPECT_STREQ(d->name, "FENCE");
  EXPECT_STREQ(d->description, "two lines");
  EXPECT_EQ(d->fromFile, 1);
  EXPECT_EQ(d->view, 3);
  ASSERT_EQ(d->lines.size(), 1u);
  ASSERT_EQ(d->entities.size(), 2u);
  // The file holds the name BYLAYER, and the reader turns it back into the number 255.
  EXPECT_EQ(d->entities[0].linetype, 255);
  EXPECT_EQ(d->entities[0].pen, 3);
  EXPECT_DOUBLE_EQ(d->entities[0].vertices[1].x, -6.0);
  EXPECT_EQ(d->entities[1].vertices[0].number, 42);
  EXPECT_DOUBLE_EQ(d->radius, 10.0);
}

// A linetype that only a block definition's entity uses is kept by a purge, and the entity
// follows its linetype down when an earlier one goes.
TEST_F(Blocks, APurgeOfLinetypesKeepsTheOnesBlocksUse) {
  int32_t error = 0;
  for (const char *name : {"DASH", "FENCE", "RAIL"}) {
    LinetypeEntry entry{};
    // The entry starts zeroed and one byte less than the field is copied, so the name stays
    // terminated.
    std::strncpy(entry.name, name, sizeof entry.name - 1);
    entry.elementCount = 0;
    ASSERT_GT(ltype_Add(entry, nullptr, &error), 0);
  }
  BuildLines("POST");
  blocks::Definition *d = blocks_Definition(blocks_FindDefinition("POST"));
  ASSERT_NE(d, nullptr);
  ASSERT_FALSE(d->entities.empty());
  // DASH, FENCE and RAIL were added as 1, 2 and 3. This makes the entity the sole user of FENCE.
  d->entities[0].linetype = 2;
  EXPECT_EQ(ltype_IsUsed(2), 1);
  EXPECT_EQ(ltype_Purge(0), 2); // RAIL and DASH
  ASSERT_EQ(ltype_Count(), 2);
  char name[17] = {};
  ASSERT_EQ(ltype_GetName(1, name), 0);
  EXPECT_STREQ(name, "FENCE");
  // With DASH gone, FENCE moves from 2 to 1. An entity left at 2 would point past the end of the
  // table.
  EXPECT_EQ(d->entities[0].linetype, 1);
}

// A definition that holds a text gets the radius 9.99e9 instead of a measured one, when it is
// built and again when it is read.
TEST_F(Blocks, TextMakesTheRadiusUnknownAndRoundTrips) {
  blocks_BeginDefinition("label", "", 0, 0, 0);
  int32_t error = 0;
  blocks_PutText("AB", 0, 2, 0, 1, 2, 1, 1, 0, 2.5, 1, 0, 45, 3, &error);
  ASSERT_EQ(blocks_EndDefinition(&error), 1);
  int i = blocks_FindDefinition("Label");
  EXPECT_DOUBLE_EQ(blocks_Definition(i)->radius, 9.99e9);
  ASSERT_EQ(blocks_SaveBlockFile(i, 1, nullptr, nullptr, &error), 1);
  blocks_FreeDefinitions(0);
  int r = blocks_ReadBlockDefinition("LABEL", 0, 1, 0, nullptr, &error);
  ASSERT_GE(r, 0);
  const blocks::Definition *d = blocks_Definition(r);
  ASSERT_EQ(d->texts.size(), 1u);
  EXPECT_EQ(d->texts[0].text, "AB");
  EXPECT_EQ(d->texts[0].body.hjust, 1);
  EXPECT_EQ(d->texts[0].body.vjust, 2);
  EXPECT_DOUBLE_EQ(d->texts[0].body.geometry[6], 45);
  EXPECT_EQ(d->texts[0].body.value, 3);
  EXPECT_DOUBLE_EQ(d->radius, 9.99e9);
}

TEST_F(Blocks, DamagedFilesAreRefused) {
  std::string good;
  {
    // The sample is freed again, so that the count of 0 checked after each damaged file proves
    // that nothing of it was stored.
    BuildLines("good");
    int32_t error = 0;
    ASSERT_EQ(blocks_SaveBlockFile(blocks_FindDefinition("good"), 1, nullptr, nullptr, &error), 1);
    good = Load(File("good.blk"));
    blocks_FreeDefinitions(0);
  }
  struct Case {
    const char *name;
    std::string bytes;
    int result, error;
  };
  std::string other = good, v801 = good;
  std::memcpy(other.data(), "OTHER  blk", 10);
  // The version stands right after the 11-byte mark; 801 is one below what the writer puts there.
  int32_t version = 801;
  std::memcpy(v801.data() + 11, &version, 4);
  // A sound header, then a text entity with empty names and a length of -5. Ten zero bytes more
  // than the 72 fixed ones follow, so the refusal has to come from the length and not from the end
  // of the file.
  std::string negText = good.substr(0, 83);
  int32_t four = 4, minus = -5, zero = 0;
  negText.append(reinterpret_cast<char *>(&four), 4);
  negText.append(34, '\0');
  negText.append(reinterpret_cast<char *>(&zero), 4);
  negText.append(reinterpret_cast<char *>(&minus), 4);
  negText.append(10 + 56 + 4 + 2 + 10, '\0');
  // Changes the first entity's vertex count to 1073741824 while the file holds two. At 32 bytes a
  // vertex that would ask for 32 GiB, so the count has to be refused before it is believed.
  std::string hugeCount = good;
  int32_t huge = 1 << 30;
  std::memcpy(hugeCount.data() + 83 + 42, &huge, 4);
  const Case cases[] = {
      {"other", other, -2, 12},
      {"old", v801, -4, 12},
      {"cut", good.substr(0, good.size() - 20), -6, 12},
      {"head", good.substr(0, 40), -6, 12},
      {"stub", good.substr(0, 6), -2, 12},
      {"negtext", negText, -7, 12},
      {"hugecount", hugeCount, -7, 12},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    dir_.Write(std::string(c.name) + ".blk", c.bytes);
    // Clears the previous case's reports, so that LastError belongs to this file.
    FakeHost::Get().Reset();
    int32_t error = 0;
    int r = blocks_ReadBlockDefinition(c.name, 0, 1, 0, nullptr, &error);
    if (c.result == -6) // a damaged entity stream: header (-6) or vertex (-7)
      EXPECT_TRUE(r == -6 || r == -7) << r;
    else
      EXPECT_EQ(r, c.result);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(LastError(), c.error);
    EXPECT_EQ(FakeHost::Get().errors.back().module, "blocks");
    EXPECT_EQ(blocks_DefinitionCount(), 0);
  }
  int32_t error = 0;
  // These are plain -1 results. In the last call good.blk does exist in the support directory, so
  // the refusal comes from the 0 given as third argument.
  EXPECT_EQ(blocks_ReadBlockDefinition("missing", 0, 1, 0, nullptr, &error), -1);
  EXPECT_EQ(blocks_ReadBlockDefinition("../good", 0, 1, 0, nullptr, &error), -1);
  EXPECT_EQ(blocks_ReadBlockDefinition("good", 0, 0, 0, nullptr, &error), -1);
}

// In a project stream the definition has no mark. It starts with the version, then 60 bytes each
// for name and description, so the name is at 4, the description at 64 and the next number at 124.
TEST_F(Blocks, EmbeddedFormAndNoDefinition) {
  BuildLines("emb");
  std::string path = File("emb.bin");
  BinStream *s = stream_Open(path.c_str(), "wb");
  int32_t error = 0;
  ASSERT_EQ(blocks_SaveBlockFile(0, 0, "", s, &error), 1);
  // Written where a further definition would begin, 9999 says that there is none.
  int32_t none = 9999;
  stream_Write4(&none, s);
  stream_Close(s);
  std::string b = Load(path);
  EXPECT_EQ(I32(b, 0), 802);
  EXPECT_STREQ(b.data() + 4, "EMB");
  EXPECT_STREQ(b.data() + 64, "two lines");
  EXPECT_EQ(I32(b, 124), 0);
  blocks_FreeDefinitions(0);
  s = stream_Open(path.c_str(), "rb");
  int r = blocks_ReadBlockDefinition("", 0, 1, 0, s, &error);
  ASSERT_EQ(r, 0);
  EXPECT_STREQ(blocks_Definition(r)->name, "EMB");
  EXPECT_EQ(blocks_Definition(r)->fromFile, 0);
  EXPECT_EQ(blocks_Definition(r)->entities.size(), 2u);
  // Reads on from where the first definition ended and meets the 9999. That gives -1 without an
  // error, as checked below.
  EXPECT_EQ(blocks_ReadBlockDefinition("", 0, 1, 0, s, &error), -1);
  stream_Close(s);
  EXPECT_EQ(error, 0);
}

TEST_F(Blocks, StoreReplacesRenameFollowsInsertsNamesAreCut) {
  BuildLines("Tree");
  BuildLines("TREE");
  // The names differ in case alone, so the second definition replaces the first.
  EXPECT_EQ(blocks_DefinitionCount(), 1);
  int32_t error = 0;
  double more[6] = {1, 1, 1, 0, 0, 0};
  int32_t a = blocks_NewBlockInsert("tree", 0, 0, 1, 0, 7, 5, 6, 7, more, &error);
  int32_t b = blocks_NewBlockInsert(std::string(70, 'x').c_str(), 0, 0, 0, 0, 0, 0, 0, 0, more,
                                    &error);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  char name[60];
  int32_t flags[4], anchor = 0;
  double x, y, z, m[6];
  ASSERT_EQ(blocks_GetBlockInsert(b, name, flags, &anchor, &x, &y, &z, m), 1);
  // A name is cut to 59 characters, which with the closing zero fills the 60-byte buffer used
  // here.
  EXPECT_EQ(std::strlen(name), 59u);
  // Renaming the definition also changes the inserts that name it: the insert made as tree must
  // now answer SHRUB.
  blocks_ModBlockDefinitionInfo(0, "shrub", "d", 0, 0, &error);
  ASSERT_EQ(blocks_GetBlockInsert(a, name, flags, &anchor, &x, &y, &z, m), 1);
  EXPECT_STREQ(name, "SHRUB");
  EXPECT_EQ(flags[0], 1);
  EXPECT_EQ(flags[2], 1);
  EXPECT_EQ(anchor, 7);
  EXPECT_DOUBLE_EQ(y, 6);
  // An unknown record returns 0 and clears the anchor, which still held 7 from the call before.
  EXPECT_EQ(blocks_GetBlockInsert(9999, name, flags, &anchor, &x, &y, &z, m), 0);
  EXPECT_EQ(anchor, 0);
}

// The insert names outer, and outer names inner, so the purge has to follow definitions into each
// other. One removal is expected, that of unused.
TEST_F(Blocks, PurgeKeepsNestedBlocks) {
  BuildLines("inner");
  blocks_BeginDefinition("outer", "", 0, 0, 0);
  int32_t error = 0;
  double g[9] = {1, 1, 0, 1, 1, 1, 0, 0, 0};
  blocks_PutInsert("inner", 0, 1, nullptr, g, &error);
  ASSERT_EQ(blocks_EndDefinition(&error), 1);
  BuildLines("unused");
  // This has the same content as unused and no insert either, so its name is what must save it.
  BuildLines("_kept");
  double more[6] = {1, 1, 1, 0, 0, 0};
  ASSERT_GT(blocks_NewBlockInsert("outer", 0, 0, 0, 0, 0, 0, 0, 0, more, &error), 0);
  EXPECT_EQ(blocks_PurgeUnused(-1, 1), 1);
  EXPECT_GE(blocks_FindDefinition("inner"), 0);
  EXPECT_GE(blocks_FindDefinition("outer"), 0);
  EXPECT_GE(blocks_FindDefinition("_kept"), 0);
  EXPECT_LT(blocks_FindDefinition("unused"), 0);
}

TEST_F(Blocks, ProjectWriteKeepsNestedDefinitions) {
  BuildLines("inner");
  blocks_BeginDefinition("outer", "o", 0, 0, 0);
  int32_t error = 0;
  double g[9] = {1, 1, 0, 1, 1, 1, 0, 0, 0};
  blocks_PutInsert("inner", 0, 1, nullptr, g, &error);
  ASSERT_EQ(blocks_EndDefinition(&error), 1);
  double more[6] = {1, 1, 1, 0, 0, 0};
  ASSERT_GT(blocks_NewBlockInsert("outer", 0, 0, 0, 0, 0, 0, 0, 0, more, &error), 0);
  std::string path = File("p.pro");
  // Starts at -1 so that the write has to set the 0 itself; the same is done before the read.
  error = -1;
  project_Write(0, path.c_str(), &error);
  ASSERT_EQ(error, 0);
  // A new project makes sure that the definitions found below come from the file.
  NewProject();
  FakeHost::Get().Reset();
  error = -1;
  project_Read(path.c_str(), 0, 0, 101, &error);
  ASSERT_EQ(error, 0);
  ASSERT_EQ(blocks_DefinitionCount(), 2);
  int o = blocks_FindDefinition("OUTER");
  ASSERT_GE(o, 0);
  ASSERT_EQ(blocks_Definition(o)->inserts.size(), 1u);
  // The nested insert keeps the spelling it was given, and the lookup below ignores case.
  EXPECT_STREQ(blocks_Definition(o)->inserts[0].body.name, "inner");
  const blocks::Definition *in = blocks_Definition(blocks_FindDefinition("inner"));
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->lines.size(), 1u);
  EXPECT_DOUBLE_EQ(in->radius, 10.0);
  // Message 502 must not appear while the project is read.
  for (const auto &m : FakeHost::Get().intMessages)
    EXPECT_NE(m.first, 502);
}

// Whether a project write, in a process that has made nothing else, keeps the definitions
// its records name and drops an unused one. Each case runs in a fresh process, where no
// insert or point label was made before it; the write's purge skips its walk of the
// records until one is.
TEST_F(Blocks, AWriteInAFreshProcessKeepsWhatItsInsertsAndPointLabelsName) {
  // In this style the child runs the test program anew up to the exit statement under test, so
  // nothing made by the parent process is in its memory.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A file of this process that its cases' processes share (they inherit the variable).
  setenv("CORVEX_FRESH_PURGE_FILE", File("shared.pro").c_str(), 0);
  const std::string shared = std::getenv("CORVEX_FRESH_PURGE_FILE");
  // Writes the project with the definitions "ptlab007", "outer" and "unused" in memory:
  // 0 when what is named stays and "unused" goes, else a code saying what went wrong.
  const auto write = [this](bool label, bool insert, const std::string &path) {
    for (const char *name : {"ptlab007", "outer", "unused"})
      BuildLines(name);
    int32_t point = 0, record = 0;
    if (DN_PutPtRec(1, 2, 3, 0, 0, 5, 0, 0, &point, &record) != 0)
      return 10;
    // Point label with the symbol number 7, expected to be what names the definition ptlab007.
    if (label && DN_PutPtLabel(point, 0.25, 0, 0, 0, 0, 7, 0, 1, 7, 0, 0) != 0)
      return 11;
    int32_t error = 0;
    double more[6] = {1, 1, 1, 0, 0, 0};
    if (insert && blocks_NewBlockInsert("outer", 0, 0, 0, 0, 0, 0, 0, 0, more, &error) <= 0)
      return 12;
    // The flag must be set by a label or an insert and by nothing else made so far; the purge
    // relies on it to decide whether to walk the records.
    if (rec_LabelsOrInsertsMade() != (label || insert))
      return 13;
    project_Write(0, path.c_str(), &error);
    if (error != 0)
      return 14;
    // Compared both ways: the definition must stay with a label and go without one.
    if ((blocks_FindDefinition("ptlab007") >= 0) != label)
      return 15;
    if ((blocks_FindDefinition("outer") >= 0) != insert)
      return 16;
    return blocks_FindDefinition("unused") < 0 ? 0 : 17;
  };
  // Leaves the child at once, without TearDown, and hands the failing step to the parent as the
  // exit code. The codes 10 to 17 come from the lambda, 20 to 26 from the last case.
  EXPECT_EXIT(std::_Exit(write(false, false, File("plain.pro"))), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(std::_Exit(write(true, false, File("label.pro"))), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(std::_Exit(write(false, true, File("insert.pro"))), ::testing::ExitedWithCode(0), "");
  // A project read in holds an insert and a labelled point made by another process: they
  // are named on the next write too.
  EXPECT_EXIT(std::_Exit(write(true, true, shared)), ::testing::ExitedWithCode(0), "");
  // Needs the file written by the case before it, so the order of the two matters. The flag is
  // checked before the read, to show that it is the read that sets it.
  EXPECT_EXIT(
      {
        int32_t error = 0;
        if (rec_LabelsOrInsertsMade())
          std::_Exit(20);
        project_Read(shared.c_str(), 0, 0, 101, &error);
        if (error != 0 || blocks_FindDefinition("outer") < 0)
          std::_Exit(21);
        BuildLines("unused");
        project_Write(0, File("again.pro").c_str(), &error);
        std::_Exit(error != 0                                  ? 22
                   : !rec_LabelsOrInsertsMade()                ? 23
                   : blocks_FindDefinition("unused") >= 0      ? 24
                   : blocks_FindDefinition("ptlab007") < 0     ? 25
                   : blocks_FindDefinition("outer") < 0        ? 26
                                                               : 0);
      },
      ::testing::ExitedWithCode(0), "");
  // As the variable is set without overwriting, one left behind would send a repeated run of this
  // test to a directory that is gone.
  unsetenv("CORVEX_FRESH_PURGE_FILE");
}

TEST_F(Blocks, InsertsKeepNameFlagsAndAnchorThroughAProjectFile) {
  BuildLines("tree");
  int32_t error = 0;
  double more[6] = {2, 3, 1, 45, 0, 0};
  const int32_t r = blocks_NewBlockInsert("tree", 0, 1, 0, 1, 7, 5, 6, 7, more, &error);
  ASSERT_GT(r, 0);
  char out[256];
  // The code expands to the insert's name in the spelling given, not in the capitals of the
  // definition.
  ASSERT_EQ(DN_ExpandTextCodes(r, 1, 0, "[\\OBJ{N}]", out), 0);
  EXPECT_STREQ(out, "[tree]");
  std::string path = File("p.pro");
  project_Write(0, path.c_str(), &error);
  ASSERT_EQ(error, 0);
  NewProject();
  project_Read(path.c_str(), 0, 0, 101, &error);
  ASSERT_EQ(error, 0);
  char name[60];
  int32_t flags[4], anchor = 0;
  double x, y, z, m[6];
  // The record number from before the write is used again, so this also checks that records keep
  // their numbers through the file.
  ASSERT_EQ(blocks_GetBlockInsert(r, name, flags, &anchor, &x, &y, &z, m), 1);
  EXPECT_STREQ(name, "tree");
  EXPECT_EQ(flags[0], 1);
  // Flags 1 to 3 give back the values 1, 0 and 1 passed to the insert.
  EXPECT_EQ(flags[1], 1);
  EXPECT_EQ(flags[2], 0);
  EXPECT_EQ(flags[3], 1);
  EXPECT_EQ(anchor, 7);
  EXPECT_DOUBLE_EQ(z, 7);
  EXPECT_DOUBLE_EQ(m[3], 45);
  ASSERT_EQ(DN_ExpandTextCodes(r, 1, 0, "[\\OBJ{N}]", out), 0);
  EXPECT_STREQ(out, "[tree]");
}

// An insert with an unset height takes the active record's value in view 3, here 12.5. Three
// things leave the height as given: no active record, a height of its own, and view 0.
TEST_F(Blocks, CrossSectionInsertsTakeTheActiveRecordsElevation) {
  int32_t error = 0;
  double more[6] = {1, 1, 1, 0, 0, 0};
  dn_db_Main()->activeRecValue = 12.5;
  const int savedView = view_GetCurrent();
  view_SetCurrent(3);
  const int32_t group = blocks_NewBlockInsert("tree", 0, 0, 0, 0, 0, 1, 2, kUnsetValue, more, &error);
  // Reads the stored height straight from the record's body.
  auto z = [&](int32_t r) { return static_cast<BlockBody *>(rec_GetBody(r))->values[2]; };
  EXPECT_EQ(z(group), kUnsetValue); // no active record yet
  active_Set(group);
  EXPECT_EQ(z(blocks_NewBlockInsert("tree", 0, 0, 0, 0, 0, 1, 2, kUnsetValue, more, &error)), 12.5);
  EXPECT_EQ(z(blocks_NewBlockInsert("tree", 0, 0, 0, 0, 0, 1, 2, 4, more, &error)), 4);
  view_SetCurrent(0);
  EXPECT_EQ(z(blocks_NewBlockInsert("tree", 0, 0, 0, 0, 0, 1, 2, kUnsetValue, more, &error)),
            kUnsetValue);
  // The active record and the current view are shared state, so both are put back for the tests
  // that follow.
  active_Set(0);
  view_SetCurrent(savedView);
}

// Breaklines, sets and plines written whole into a definition about base (100, 200, 10).
TEST_F(Blocks, RecordsAreWrittenWholeIntoBlockFiles) {
  int32_t error = 0;
  // Puts a point and returns its record number, which differs from the point number n.
  auto point = [&](int32_t n, double x, double y, double z) {
    dntype_PtPut(0, 0, 0, &n, x, y, z, nullptr, &error);
    return *rec_PointEntry(n);
  };
  point(1, 100, 200, 10);
  point(2, 110, 200, 12);
  static_cast<PointBody *>(rec_GetBody(point(3, 110, 210, 0)))->z = 2e9; // beyond the z range
  point(4, 105, 195, 10);
  const int32_t bl = rec_Add(BL, 8, 3, &error);
  rec_InitFlags(bl, BL, 1);
  const uint32_t pts[3] = {1, 2, 3};
  std::copy(pts, pts + 3, static_cast<BlBody *>(rec_GetBody(bl))->Points());
  rec_GetBody(bl)->h.colour = 5;
  rec_GetBody(bl)->h.linetype = 255;
  // The negative number marks point 4 as the centre of the arc from 1 to 2.
  int32_t values[4] = {1, -4, 2, 3}; // an arc about 4, then a segment
  const int32_t set = dntype_NewSetRec(0, 4, values, &error);
  ASSERT_GT(set, 0);
  // Clears the bit on the last element; in the file that vertex must then have the kind -1.
  static_cast<SetBody *>(rec_GetBody(set))->Elements()[3] &= ~kElemInsertedBit; // a break
  // plain, with an arc at its middle, a spline and an Overhauser spline
  auto pline = [&](double elevation) {
    const int32_t r = dntype_NewPlineRec(0, 100, 200, 110, 200, &error);
    dntype_PlineAddCp(r, 3, 110, 210, &error);
    char name[81] = {};
    int kind = 0;
    double station = 0, elev = 0;
    // The header is read first so that the name, kind and station go back unchanged and the
    // elevation alone is replaced.
    dntype_PlineGetHeader(r, name, &kind, &station, &elev);
    dntype_PlineSetHeader(r, name, kind, station, elevation, &error);
    return r;
  };
  const int32_t plain = pline(15);
  const int32_t arc = pline(1e9); // beyond the z range
  // The first parameter is the radius, 4. Written inside an insert scaled by 2 it must come out as
  // 8.
  const double params[7] = {4, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(dntype_PlineAddCurveCp(arc, 2, CP_ARC, params, &error), 0);
  const int32_t spline = pline(10);
  dntype_PlineSplineFlag(1, spline, &error);
  const int32_t over = pline(10);
  dntype_PlineSplineFlag(2, over, &error);
  ASSERT_EQ(error, 0);

  blocks_BeginDefinition("mix", "records", 100, 200, 10);
  blocks_WriteBlEntity(bl, &error);
  blocks_WriteSetEntity(set, &error);
  blocks_WritePlineRec(plain, &error);
  plotbuff_Nest(1, 2, 2, 0); // inside an insert scaled 2 the arc's radius doubles
  blocks_WritePlineRec(arc, &error);
  // Ends the nesting before the next pline, which would otherwise be scaled as well.
  plotbuff_Nest(0, 2, 2, 0);
  blocks_WritePlineEntity(spline, &error);
  blocks_WritePlineRec(over, &error);
  // a queued text flushed in block mode goes in whole, its codes unexpanded
  plotbuff_BeginEx(1, 20, 40, 0, 0);
  // The queued text has an error variable of its own, apart from the one checked for the records.
  int32_t e = 0;
  plotbuff_AddTextEx("X=\\OBJ{X}\nline 2", 0, -2, 0, 1, 2, 103, 204, 11, 2.5, 1, 0, 30, 0, 0,
                     0, &e);
  plotbuff_FlushEx(0, 0, PLOT_BLOCK_FILE, 0, 0, &e);
  // Leaves block mode, so that later plotting is buffered normally again.
  plotbuff_BeginEx(0, 20, 20, 0, 0);
  ASSERT_EQ(blocks_EndDefinition(&error), 1);
  const int i = blocks_FindDefinition("MIX");
  ASSERT_GE(i, 0);
  EXPECT_DOUBLE_EQ(blocks_Definition(i)->radius, blocks::kUnknownRadius); // it holds a text
  ASSERT_EQ(blocks_SaveBlockFile(i, 1, nullptr, nullptr, &error), 1);
  const std::vector<Entity> got = DecodeEntities(Load(File("mix.blk")));
  // One breakline, one set, four plines and the text, in the order they were written.
  ASSERT_EQ(got.size(), 7u);

  const Entity &b = got[0];
  EXPECT_EQ(b.code, 2);
  EXPECT_EQ(b.name2, "BYLAYER");
  EXPECT_EQ(b.pen, 5);
  ASSERT_EQ(b.vertices.size(), 3u);
  EXPECT_EQ(b.vertices[1].kind, 1);
  EXPECT_EQ(b.vertices[1].number, 2);
  // Point 2 is at (110, 200, 12) and the base at (100, 200, 10), which leaves 10 and 2. The third
  // point's height of 2e9 becomes the value for no height.
  EXPECT_DOUBLE_EQ(b.vertices[1].x, 10);
  EXPECT_DOUBLE_EQ(b.vertices[1].z, 2);
  EXPECT_DOUBLE_EQ(b.vertices[2].z, -9.99e29);

  const Entity &st = got[1];
  EXPECT_EQ(st.code, 5);
  ASSERT_EQ(st.vertices.size(), 4u);
  // The centre keeps its negative number as the mark of an arc, and the break shows in the kind of
  // the last vertex.
  const int32_t kinds[4] = {1, 1, 1, -1}, numbers[4] = {1, -4, 2, 3};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(st.vertices[k].kind, kinds[k]) << k;
    EXPECT_EQ(st.vertices[k].number, numbers[k]) << k;
  }
  EXPECT_DOUBLE_EQ(st.vertices[1].x, 5); // the centre's place
  EXPECT_DOUBLE_EQ(st.vertices[1].y, -5);

  const Entity &p = got[2]; // all plain, not a spline: lines
  EXPECT_EQ(p.code, 999);
  EXPECT_EQ(p.lineKind, -1);
  ASSERT_EQ(p.vertices.size(), 3u);
  EXPECT_EQ(p.vertices[2].number, 3);
  EXPECT_DOUBLE_EQ(p.vertices[2].y, 10);
  // The pline's elevation of 15 less the base height of 10.
  EXPECT_DOUBLE_EQ(p.vertices[0].z, 5);

  const Entity &a = got[3]; // the arc's parameters follow its control point
  EXPECT_EQ(a.code, 3);
  EXPECT_EQ(a.lineKind, PLINE_HORZ);
  // Three control points give four vertices, since the arc's parameters take one of their own. It
  // repeats the kind and has the number 0.
  ASSERT_EQ(a.vertices.size(), 4u);
  EXPECT_EQ(a.vertices[1].kind, CP_ARC);
  EXPECT_EQ(a.vertices[1].number, 2);
  EXPECT_EQ(a.vertices[2].kind, CP_ARC);
  EXPECT_EQ(a.vertices[2].number, 0);
  EXPECT_DOUBLE_EQ(a.vertices[2].x, 8);
  EXPECT_EQ(a.vertices[3].number, 3);
  EXPECT_DOUBLE_EQ(a.vertices[0].z, -9.99e29);

  const Entity &sp = got[4]; // spline points written as plain ones, the kind kept
  EXPECT_EQ(sp.code, 3);
  EXPECT_EQ(sp.lineKind, PLINE_SPLINE);
  ASSERT_EQ(sp.vertices.size(), 3u);
  for (const auto &v : sp.vertices)
    EXPECT_EQ(v.kind, 1);
  EXPECT_EQ(got[5].code, 999); // Overhauser points on a plain line kind
  ASSERT_EQ(got[5].vertices.size(), 3u);
  EXPECT_EQ(got[5].vertices[1].kind, 1);

  const Entity &t = got[6];
  EXPECT_EQ(t.code, 4);
  EXPECT_EQ(t.text, "X=\\OBJ{X}\nline 2");
  EXPECT_EQ(t.pen, 2);

  // Read back: the same entities.
  std::vector<blocks::General> before = blocks_Definition(i)->entities;
  blocks_FreeDefinitions(0);
  const int r = blocks_ReadBlockDefinition("mix", 0, 1, 0, nullptr, &error);
  ASSERT_GE(r, 0);
  const blocks::Definition *d = blocks_Definition(r);
  ASSERT_EQ(d->entities.size(), before.size());
  for (std::size_t k = 0; k < before.size(); ++k) {
    // The text was written last, so the six entities before it have the same index in the decoded
    // file as in the definition.
    EXPECT_EQ(d->entities[k].code, got[k].code) << k;
    ASSERT_EQ(d->entities[k].vertices.size(), before[k].vertices.size()) << k;
    for (std::size_t v = 0; v < before[k].vertices.size(); ++v) {
      EXPECT_EQ(d->entities[k].vertices[v].flag, before[k].vertices[v].flag);
      EXPECT_EQ(d->entities[k].vertices[v].number, before[k].vertices[v].number);
      EXPECT_DOUBLE_EQ(d->entities[k].vertices[v].x, before[k].vertices[v].x);
    }
  }
  ASSERT_EQ(d->texts.size(), 1u);
  EXPECT_EQ(d->texts[0].text, "X=\\OBJ{X}\nline 2");
  // The text at (103, 204, 11) is stored relative to the base, as the vertices are.
  EXPECT_DOUBLE_EQ(d->texts[0].body.geometry[0], 3);
  EXPECT_DOUBLE_EQ(d->texts[0].body.geometry[2], 1);
  EXPECT_EQ(d->texts[0].body.hjust, 1);
  EXPECT_EQ(d->texts[0].body.vjust, 2);
}

// Made from the selection, a pline goes in through the record plotter.
TEST_F(Blocks, ASelectedPlineBecomesAnEntityOfTheDefinition) {
  int32_t error = 0;
  const int32_t r = dntype_NewPlineRec(0, 10, 10, 20, 10, &error);
  ASSERT_GT(r, 0);
  // Sets the first selection flag directly, adding it to the flags the record already has.
  rec_SetFlags(r, static_cast<RecordFlagWord>(rec_GetFlags(r) | flag::kSelect1));
  ASSERT_EQ(blocks_CreateBlockDefinition(0, "picked", "from the view", 0, 10, 10, 0, &error), 1);
  const blocks::Definition *d = blocks_Definition(blocks_FindDefinition("PICKED"));
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->entities.size(), 1u);
  EXPECT_EQ(d->entities[0].code, blocks::kLine);
  ASSERT_EQ(d->entities[0].vertices.size(), 2u);
  // The far end at x 20 less the base at 10, which is also the radius.
  EXPECT_DOUBLE_EQ(d->entities[0].vertices[1].x, 10);
  EXPECT_DOUBLE_EQ(d->radius, 10);
}

TEST_F(Blocks, FileNamesAreLowerCaseAndTheBlkCutIsCaseSensitive) {
  EXPECT_EQ(blocks::FileName("Fence"), "fence.blk");
  // The ending is cut only when written in small letters. BLK in capitals therefore counts as part
  // of the name and gets a second ending.
  EXPECT_EQ(blocks::FileName("A.BLK"), "a.blk.blk");
  // Names with a slash, leading dots or a colon give an empty file name, so they cannot lead out
  // of the support directory.
  EXPECT_EQ(blocks::FileName("a/b"), "");
  EXPECT_EQ(blocks::FileName("..x"), "");
  EXPECT_EQ(blocks::FileName("c:x"), "");
}

} // namespace

#include "drafting/hatch.h"

namespace {

// The pick inside an insert: a definition of one line (0,0)-(10,0) and a text at (0,-5),
// inserted at (100, 100, 5) with scale 2 turned 90 degrees: the line runs from (100, 100) to
// (100, 120) and the text stands at (110, 100).
TEST_F(Blocks, PickInsideAnInsert) {
  blocks_BeginDefinition("Post", "", 0, 0, 0);
  blocks_DefinitionAddLine(0, 0, 10, 0);
  int32_t error = 0;
  blocks_PutText("AB", 0, 1, 0, 0, 0, 0, -5, 0, 1, 1, 0, 0, 0, &error);
  ASSERT_EQ(blocks_EndDefinition(&error), 1);
  // Saved to its file and forgotten: the pick reads it back.
  ASSERT_EQ(blocks_SaveBlockFile(blocks_FindDefinition("POST"), 1, nullptr, nullptr, &error), 1);
  blocks_FreeDefinitions(0);
  const double more[6] = {2, 2, 1, 90, 0, 0};
  const int32_t insert = blocks_NewBlockInsert("post", 0, 0, 0, 0, 0, 100, 100, 5, more, &error);
  ASSERT_GT(insert, 0);
  // An x scale of 0 flattens the block; the pick must find nothing in it.
  const double flat[6] = {0, 2, 1, 90, 0, 0};
  const int32_t flatInsert = blocks_NewBlockInsert("post", 0, 0, 0, 0, 0, 100, 100, 5, flat, &error);

  // Where the pick is made and what it must find: kind 1 is a vertex or a text's insertion point,
  // 2 a place along a line, 0 nothing. With options 1 lines are left out.
  struct Case {
    const char *name;
    int32_t record;
    double px, py, half, tolerance;
    int options, kind;
    double x, y, dist2;
  };
  // The line stands at x 100, so a pick at (101, 110) is 1 away: within tolerance 3, beyond 0.5.
  // The end vertex is 0.5 off both ways, giving 0.25 + 0.25 = 0.5, and the text 0.2 off, giving
  // 0.04.
  const Case cases[] = {
      {"line", insert, 101, 110, 3, 3, 0, 2, 100, 110, 1},
      {"line beyond the tolerance", insert, 101, 110, 3, 0.5, 0, 0, 0, 0, 0},
      {"vertices only", insert, 101, 110, 3, 3, 1, 0, 0, 0, 0},
      {"end vertex", insert, 100.5, 119.5, 1, 1, 0, 1, 100, 120, 0.5},
      {"text insertion point", insert, 110.2, 100, 1, 1, 0, 1, 110, 100, 0.04},
      {"zero scale", flatInsert, 101, 110, 3, 3, 0, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SelPick p;
    p.px = c.px;
    p.py = c.py;
    p.box = {c.px - c.half, c.py - c.half, c.px + c.half, c.py + c.half};
    // The search starts from the squared distance to a corner of the box, 18 for a half size of 3,
    // so that a hit inside the box is nearer.
    p.boxDist2 = p.dist2 = 2 * c.half * c.half;
    blocks_InsertInWindow(c.record, c.px, c.py, c.options, p.box, c.tolerance, p);
    EXPECT_EQ(p.kind, c.kind);
    if (c.kind == 0) {
      EXPECT_EQ(p.record, 0);
      continue;
    }
    EXPECT_EQ(p.record, c.record);
    EXPECT_EQ(p.type, BLOCK);
    EXPECT_NEAR(p.x, c.x, 1e-9);
    EXPECT_NEAR(p.y, c.y, 1e-9);
    // The block's line has no height of its own here; the 5 is that of the insert.
    EXPECT_NEAR(p.z, 5, 1e-9);
    EXPECT_NEAR(p.dist2, c.dist2, 1e-9);
  }
  // The definition the pick had to read from its file stays in memory.
  EXPECT_GE(blocks_FindDefinition("POST"), 0);
}

// Codes are looked for in the texts of the definition the insert names. An insert without a
// definition and the record number 0 both answer 0.
TEST_F(Blocks, InsertHasTextCodes) {
  int32_t error = 0;
  blocks_BeginDefinition("plain", "", 0, 0, 0);
  blocks_PutText("AB", 0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, &error);
  ASSERT_EQ(blocks_EndDefinition(&error), 1);
  blocks_BeginDefinition("coded", "", 0, 0, 0);
  blocks_DefinitionAddLine(0, 0, 1, 0);
  blocks_PutText("Job \\proj{T}", 0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, &error);
  ASSERT_EQ(blocks_EndDefinition(&error), 1);
  const int32_t plain = blocks_NewBlockInsert("PLAIN", 0, 0, 0, 0, 0, 0, 0, 0, nullptr, &error);
  const int32_t coded = blocks_NewBlockInsert("Coded", 0, 0, 0, 0, 0, 0, 0, 0, nullptr, &error);
  const int32_t missing = blocks_NewBlockInsert("nowhere", 0, 0, 0, 0, 0, 0, 0, 0, nullptr, &error);
  EXPECT_EQ(blocks_InsertHasTextCodes(plain), 0);
  EXPECT_EQ(blocks_InsertHasTextCodes(coded), 1);
  EXPECT_EQ(blocks_InsertHasTextCodes(missing), 0);
  EXPECT_EQ(blocks_InsertHasTextCodes(0), 0);
}

TEST_F(Blocks, HatchPatternFile) {
  // A pattern starts at its star. The sample mixes in a line before the first pattern, a comment,
  // an empty line, a line with too few numbers, a name that is too long and a dash that is not a
  // number.
  dir_.Write("test.pat", "0,0,0,0,1\n"
                         "*Brick,  a brick wall\r\n"
                         "; comment\n"
                         "\n"
                         "0, 0,0, 0,6.35\n"
                         "90, 0,0, 6.35,6.35, 6.35,-6.35, 1,2,3,4,5,6\n"
                         "45, 1,2\n"
                         "**ABCDEFGHIJKLMNOPQRST\n"
                         "30,1,2,3,4,x,5\n");
  FakeHost::Get().Reset();
  int32_t error = -1;
  // Two patterns are loaded and the error stays 0, although the host did get a report with the
  // code 0: bad lines do not fail the file.
  EXPECT_EQ(hatch_HatchPatternOpen("test.pat", &error), 2);
  EXPECT_EQ(error, 0);
  ASSERT_FALSE(FakeHost::Get().errors.empty());
  EXPECT_EQ(FakeHost::Get().errors.back().module, "hatch");
  EXPECT_EQ(FakeHost::Get().errors.back().code, 0);
  char name[17];
  EXPECT_EQ(hatch_HatchPatternString(0, name), 5);
  EXPECT_STREQ(name, "Brick");
  // Of the 20 letters 16 are kept, which with the closing zero fills the 17-byte buffer.
  EXPECT_EQ(hatch_HatchPatternString(1, name), 16);
  EXPECT_STREQ(name, "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(hatch_HatchPatternString(2, name), 0);
  int32_t lines = 0;
  EXPECT_EQ(hatch_FindPattern("BRICK", &lines), 0);
  // The lines at 0 and 90 degrees count, the short one at 45 does not.
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(hatch_FindPattern("none", &lines), -1);
  HatchLine l;
  ASSERT_EQ(hatch_GetPatternLine(0, 1, &l), 1);
  EXPECT_DOUBLE_EQ(l.angle, 90);
  EXPECT_DOUBLE_EQ(l.dx, 6.35);
  EXPECT_EQ(l.dashCount, 6); // eight dashes keep six
  // The dashes start after five numbers: 6.35, -6.35, 1, 2, 3 and 4 are kept, 5 and 6 dropped.
  EXPECT_DOUBLE_EQ(l.dashes[5], 4);
  EXPECT_EQ(hatch_GetPatternLine(0, 2, &l), 0);
  ASSERT_EQ(hatch_GetPatternLine(1, 0, &l), 1);
  EXPECT_EQ(l.dashCount, 0); // reading stops at the unreadable dash
  // Closing returns the number of patterns that were loaded.
  EXPECT_EQ(hatch_HatchPatternClose(), 2);

  FakeHost::Get().Reset();
  // A missing file is an error, unlike a bad line: no patterns, and code 12 both in the variable
  // and in the report.
  EXPECT_EQ(hatch_HatchPatternOpen("missing.pat", &error), 0);
  EXPECT_EQ(error, 12);
  EXPECT_EQ(FakeHost::Get().errors.back().code, 12);
  EXPECT_EQ(hatch_HatchPatternString(0, name), 0);
}

} // namespace
