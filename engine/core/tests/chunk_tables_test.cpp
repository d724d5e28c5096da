// Table chunks of text styles, data types, user coordinate systems, the coordinate-system
// record, project variables, images, segment-label styles and reference projects: whole-file
// round trips, older layouts and damaged counts.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/file/chunk_tables.h"
#include "core/file/dn_db.h"
#include "core/records/dtype.h"
#include "core/runtime/engine.h"
#include "core/records/image.h"
#include "core/file/project_file.h"
#include "core/file/reffile.h"
#include "core/runtime/slot.h"
#include "core/records/style.h"
#include "core/records/table.h"
#include "core/records/ucs.h"
#include "core/records/var.h"
#include "core/records/fonts.h"
#include "drafting/text.h"
#include "core/tests/chunk_test_util.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

namespace {

using corvex::testing::Bytes;
using corvex::testing::FakeHost;
using corvex::testing::StreamFile;

// A constant time keeps what is written independent of when the test runs, which comparing file
// bytes relies on.
int32_t FixedClock() { return 1700000000; }

std::string Load(const std::string &path) {
  // Binary mode keeps the bytes unchanged on every platform. A file that cannot be opened gives an
  // empty string and no error, so callers check that the write succeeded first.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Fixture for whole-file and single-body reads. The project is held by pointer because Read has to
// replace it in the middle of a test, and a pointer into a table of the old project is not valid
// after that.
class TableChunks : public ::testing::Test {
protected:
  // The critical section is entered before anything touches the engine, and the fixed clock is set
  // before the project is made.
  void SetUp() override {
    engine_EnterCriticalSection();
    FakeHost::Get().Install();
    FakeHost::Get().Reset();
    project_SetClock(FixedClock);
    NewProject();
  }
  // Takes things down in the reverse order of SetUp: the project is gone before the clock is put
  // back, and the critical section is left last.
  void TearDown() override {
    project_.reset();
    project_SetClock(nullptr);
    engine_LeaveCriticalSection();
  }
  void NewProject() {
    // The old project is destroyed first. Assigning the new one directly would build it while the
    // old one still exists.
    project_.reset();
    project_ = std::make_unique<corvex::testing::CurrentProject>();
    ASSERT_GE(project_->slot(), 0);
  }
  int32_t Write(const std::string &path) {
    int32_t error = -1;
    project_Write(0, path.c_str(), &error);
    return error;
  }
  int32_t Read(const std::string &path) {
    // Reading into a new project makes sure that what the checks find came from the file and not
    // from Populate.
    NewProject();
    int32_t error = -1;
    project_Read(path.c_str(), 0, 0, 101, &error);
    return error;
  }
  // One chunk body read on its own at the given file version.
  int ReadBody(int id, int count, const Bytes &body, int32_t version = 881,
               std::size_t padding = 0) {
    // The body is read into the current project without clearing it, so consecutive calls build on
    // each other: a header chunk first, then one call for each style or reference entry.
    BinStream *s = file_.ReadFrom(body.data, padding);
    EXPECT_NE(s, nullptr);
    int rc = tablechunk_Read(id, count, s, version);
    file_.Close();
    return rc;
  }

  void Populate() {
    // Gives every table tested here at least one entry, with values that differ between fields so
    // that a swap is noticed. It needs the new project that SetUp made, and the tests rely on its
    // exact values.
    ProjectMainBlock *main = dn_db_Main();
    TextStyle ts;
    ts.height[0] = 0.1f;
    ts.height[1] = 2.5f;
    ts.height[2] = 7.0f;
    ts.widthRatio = 0.8f;
    ts.slant = 0.25f;
    ts.font = 1;
    ts.kind = 4;
    ts.userValue = -9;
    ts.horizontalJust = 2;
    ts.verticalJust = 1;
    // The name has no terminator, so it must be compared as 12 bytes and not as a string.
    std::memcpy(ts.name, "TWELVECHARSX", 12); // every byte of the name used
    style_Table()->styles.push_back(ts);
    // The style is appended, and the current index is computed from the size because the table may
    // already hold styles.
    style_Table()->currentStyle = static_cast<int32_t>(style_Table()->styles.size()) - 1;

    DataType dt;
    dt.code = 700;
    dt.colour = 5;
    dt.linetype = 6;
    dt.thirdByte = 7;
    dt.flags = corvex::dtypebit::kVisible | corvex::dtypebit::kActive;
    dt.value = 99; // not stored
    main->dataTypes.entries = {dt};

    const double o[3] = {1, 2, 3}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
    ASSERT_EQ(ucs_Add("SITE GRID", o, x, y, z), 0);
    // The second system reuses the four vectors in shifted order, so its z axis is 1, 2, 3. This
    // is why z[1] is expected to be 2 after reading.
    ASSERT_EQ(ucs_Add("A", x, y, z, o), 0);
    ucs_SetCurrent(1);

    CoordSystemRecord *cs = cs_Record();
    cs->csCode = 27700;
    std::strcpy(cs->csText1, "OSGB36");
    std::strcpy(cs->csText4, "+proj=tmerc");

    char n1[] = "COUNT", n2[] = "RATIO", n3[] = "OWNER", n4[] = "_SCRATCH";
    projvar_AddInt(n1, 42);
    projvar_AddDbl(n2, 0.125);
    projvar_AddString(n3, "J. Smith");
    projvar_AddInt(n4, 1);

    ImageEntry im;
    std::strcpy(im.path, "maps/a.tif");
    im.info1 = 3;
    im.info2 = 4;
    im.placement[3] = 250.5;
    im.extraInfo[2] = 8;
    std::strcpy(im.extraText, "world file");
    im.extraInfo2[1] = -1;
    std::strcpy(im.extraText2, "x");
    // The second image is left at its defaults, to check that an entry with nothing set still
    // counts and travels.
    image_List()->entries = {im, ImageEntry{}};

    LabelTableSettings *lt = table_Settings();
    // Growing the vector keeps the styles already in it, and index 6 is the one filled below. The
    // default styles are checked again after the read.
    lt->segStyles.resize(7);
    SegmentLabelStyle &st = lt->segStyles[6];
    st.value = 0.125f;
    st.values[0] = 11;
    st.values[1] = 12;
    // All sixteen bytes are used and no terminator follows. The codes below include bytes above
    // 0x7F, which would change if they were handled as text.
    std::memcpy(st.name, "SIXTEEN CHARS 16", 16);
    std::memcpy(st.codes, "\x80\x01\x02\xFF\x80\x80\x03\x04", 8);
    for (int i = 0; i < 6; ++i)
      st.settings[i] = 20 + i;
    st.flags[0] = 1;
    st.flags[1] = 2;
    st.lastValue = 77;
    lt->segInfo.currentStyle = 6;
    lt->segInfo.setting = 3;
    for (int i = 0; i < 6; ++i)
      lt->segInfo.values[i] = 100 + i;
    lt->segInfo.offset[0] = 1.5;
    lt->segInfo.offset[1] = 0.5;
    lt->segInfo.offset[2] = 2.5;
    std::memcpy(main->settings.oldUnits.oldDistanceLabels[3], "ft", 3);

    RefFileEntry *ref = nullptr;
    // The last of the four numbers, 8, is what comes back as hostValue4. No entry for the project
    // itself is added here, yet the list has two entries after reading because the master stands
    // first.
    ASSERT_EQ(reffile_New(slot_GetCurrent(), 5, 6, 7, 8, "../other/north.pro", "NRTH", &ref), 0);
  }

  corvex::testing::TempDir dir_;
  StreamFile file_;
  std::unique_ptr<corvex::testing::CurrentProject> project_;
};

TEST_F(TableChunks, EveryTableReadsBackAsWrittenAndWritesTheSameBytesAgain) {
  Populate();
  std::string a = dir_ / "a.pro", b = dir_ / "b.pro";
  ASSERT_EQ(Write(a), 0);
  ASSERT_EQ(Read(a), 0);
  // The same again from the file (what reading adds of its own is then in both files).
  ASSERT_EQ(Write(a), 0);
  ASSERT_EQ(Read(a), 0);

  // The tables are fetched after the last Read, since that call replaced the project they belong
  // to.
  StyleTable *styles = style_Table();
  ASSERT_GE(styles->styles.size(), 1u);
  const TextStyle &ts = styles->styles.back();
  EXPECT_EQ(styles->currentStyle, static_cast<int32_t>(styles->styles.size()) - 1);
  EXPECT_FLOAT_EQ(ts.height[0], 0.1f);
  EXPECT_FLOAT_EQ(ts.height[1], 2.5f);
  EXPECT_FLOAT_EQ(ts.height[2], 7.0f);
  EXPECT_FLOAT_EQ(ts.widthRatio, 0.8f);
  EXPECT_FLOAT_EQ(ts.slant, 0.25f);
  EXPECT_EQ(ts.font, 1);
  EXPECT_EQ(ts.kind, 4);
  EXPECT_EQ(ts.userValue, -9);
  EXPECT_EQ(ts.horizontalJust, 2);
  EXPECT_EQ(ts.verticalJust, 1);
  EXPECT_EQ(std::memcmp(ts.name, "TWELVECHARSX", 12), 0);

  ASSERT_EQ(dtype_Count(), 1);
  DataType dt;
  ASSERT_EQ(dtype_Get(0, &dt), 0);
  EXPECT_EQ(dt.code, 700);
  EXPECT_EQ(dt.colour, 5);
  EXPECT_EQ(dt.linetype, 6);
  EXPECT_EQ(dt.thirdByte, 7);
  EXPECT_EQ(dt.flags, 3);
  EXPECT_EQ(dt.value, 0);

  ASSERT_EQ(ucs_Count(), 2);
  EXPECT_EQ(ucs_GetCurrent(), 1);
  char name[32];
  double o[3], x[3], y[3], z[3];
  ASSERT_EQ(ucs_Get(0, name, o, x, y, z), 0);
  EXPECT_STREQ(name, "SITE GRID");
  EXPECT_EQ(o[2], 3.0);
  ASSERT_EQ(ucs_Get(1, name, o, x, y, z), 0);
  EXPECT_EQ(z[1], 2.0);

  EXPECT_EQ(cs_Record()->csCode, 27700);
  EXPECT_STREQ(cs_Record()->csText1, "OSGB36");
  EXPECT_STREQ(cs_Record()->csText4, "+proj=tmerc");

  char n1[] = "COUNT", n2[] = "RATIO", n3[] = "OWNER", n4[] = "_SCRATCH";
  int32_t iv = 0;
  double dv = 0;
  char text[32];
  // The getters return the type of the variable: 1 for an integer, 2 for a real and 3 for text. 0
  // means that no such variable was found.
  EXPECT_EQ(projvar_GetInt(n1, &iv), 1);
  EXPECT_EQ(iv, 42);
  EXPECT_EQ(projvar_GetDbl(n2, &dv), 2);
  EXPECT_EQ(dv, 0.125);
  EXPECT_EQ(projvar_GetString(n3, sizeof text, text), 3);
  EXPECT_STREQ(text, "J. Smith");
  EXPECT_EQ(projvar_GetInt(n4, &iv), 0); // an underscore variable is not kept in the file

  const auto &images = image_List()->entries;
  ASSERT_EQ(images.size(), 2u);
  EXPECT_STREQ(images[0].path, "maps/a.tif");
  EXPECT_EQ(images[0].info2, 4);
  EXPECT_EQ(images[0].placement[3], 250.5);
  EXPECT_EQ(images[0].extraInfo[2], 8);
  EXPECT_STREQ(images[0].extraText, "world file");
  EXPECT_EQ(images[0].extraInfo2[1], -1);
  EXPECT_STREQ(images[0].extraText2, "x");

  LabelTableSettings *lt = table_Settings();
  ASSERT_EQ(lt->segStyles.size(), 7u);
  const SegmentLabelStyle &st = lt->segStyles[6];
  EXPECT_FLOAT_EQ(st.value, 0.125f);
  EXPECT_EQ(st.values[1], 12);
  EXPECT_EQ(std::memcmp(st.name, "SIXTEEN CHARS 16", 16), 0);
  EXPECT_EQ(std::memcmp(st.codes, "\x80\x01\x02\xFF\x80\x80\x03\x04", 8), 0);
  EXPECT_EQ(st.settings[5], 25);
  EXPECT_EQ(st.flags[1], 2);
  EXPECT_EQ(st.lastValue, 77);
  EXPECT_STREQ(lt->segStyles[1].name, "L Table"); // the defaults travel too
  EXPECT_EQ(lt->segStyles[2].codes[7], 8);
  EXPECT_EQ(lt->segInfo.currentStyle, 6);
  EXPECT_EQ(lt->segInfo.setting, 3);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(lt->segInfo.values[i], 100 + i) << i;
  EXPECT_EQ(lt->segInfo.offset[1], 0.5);
  EXPECT_EQ(lt->segInfo.offset[2], 2.5);
  EXPECT_STREQ(dn_db_Main()->settings.oldUnits.oldDistanceLabels[3], "ft");

  RefFileList *refs = reffile_List(slot_GetCurrent());
  ASSERT_EQ(refs->entries.size(), 2u);
  const RefFileEntry &master = refs->entries.front();
  EXPECT_EQ(master.slot, slot_GetCurrent());
  EXPECT_EQ(master.state, corvex::kRefEditing);
  const RefFileEntry &other = refs->entries.back();
  // A reference that was read but not opened has the slot -1.
  EXPECT_EQ(other.slot, -1);
  EXPECT_EQ(other.state, corvex::kRefClosed);
  EXPECT_STREQ(other.path, "../other/north.pro"); // as stored
  EXPECT_STREQ(other.tag, "NRTH");
  EXPECT_STREQ(other.autosavePath, "");
  EXPECT_EQ(other.hostValue4, 8);

  // Every chunk body comes out as it went in (the save counter of the header moves on).
  ASSERT_EQ(Write(b), 0);
  // Equal sizes are required first, then both files are compared from byte 100 to the end.
  std::string first = Load(a), second = Load(b);
  ASSERT_EQ(first.size(), second.size());
  EXPECT_TRUE(first.compare(100, std::string::npos, second, 100, std::string::npos) == 0);
}

// The bytes of a project with every table filled stay as they were.
TEST_F(TableChunks, EveryTableWritesTheBytesOfTheGoldenFile) {
  Populate();
  corvex::testing::ExpectProjectBytes(std::filesystem::path(__FILE__).parent_path() / "data" /
                                      "tables.pro");
}

TEST_F(TableChunks, TextStylesOfOlderFilesAndJustificationLetters) {
  // Builds one style body: three floats, the font, two justification letters, a 13-byte name and
  // two integers. Those integers are present at every version, so a version that does not know
  // them has to leave them unread.
  auto style = [](const char *h, const char *v) {
    Bytes b;
    b.f32(0.2f).f32(1).f32(0).i32(0);
    b.data.push_back(static_cast<unsigned char>(h[0]));
    b.data.push_back(static_cast<unsigned char>(v[0]));
    b.text("OLD", 13).i32(6).i32(7);
    return b;
  };
  // The header body comes first and the three style bodies then add one style each. The last is
  // read as 879 so that its kind and user value are taken.
  ASSERT_EQ(ReadBody(1007, 1, Bytes().i32(0).i32(3), 839, 200), 0);
  ASSERT_EQ(ReadBody(1008, 1, style("R", "M"), 839, 200), 0);
  ASSERT_EQ(ReadBody(1008, 1, style("C", "T"), 839, 200), 0);
  ASSERT_EQ(ReadBody(1008, 1, style("x", "B"), 879, 200), 0);
  const auto &s = style_Table()->styles;
  ASSERT_EQ(s.size(), 3u);
  // The letters map to numbers: R is 2, C is 1 and an unknown letter gives 0 for the horizontal
  // side, while T is 2, M is 1 and B is 0 for the vertical side.
  EXPECT_EQ(s[0].horizontalJust, 2);
  EXPECT_EQ(s[0].verticalJust, 1);
  EXPECT_EQ(s[1].horizontalJust, 1);
  EXPECT_EQ(s[1].verticalJust, 2);
  EXPECT_EQ(s[2].horizontalJust, 0);
  EXPECT_EQ(s[2].verticalJust, 0);
  EXPECT_EQ(s[0].kind, 0); // before 840 the kind and value are not in the file
  EXPECT_EQ(s[2].kind, 6);
  EXPECT_EQ(s[2].userValue, 7);
  for (const TextStyle &t : s) // before 880 the English height serves every unit system
    EXPECT_FLOAT_EQ(t.height[2], 0.2f);
}

TEST_F(TableChunks, SegmentLabelStylesOfOlderFilesGetTheirFills) {
  ASSERT_EQ(ReadBody(1005, 1, Bytes().i32(0).i32(1).i32(9), 840, 200), 0);
  // This older body ends after the name, so the settings and the last value cannot come from it.
  // The first and third settings become 50, the fourth becomes 0.
  ASSERT_EQ(ReadBody(1006, 1, Bytes().f32(0.5f).i32(1).i32(2).text("OLD", 24), 840, 200), 0);
  const auto &s = table_Settings()->segStyles;
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].settings[0], 50);
  EXPECT_EQ(s[0].settings[2], 50);
  EXPECT_EQ(s[0].settings[3], 0);
  EXPECT_EQ(s[0].lastValue, 0);
  EXPECT_STREQ(s[0].name, "OLD");
  EXPECT_EQ(table_Settings()->segInfo.setting, 9);
}

TEST_F(TableChunks, VariableReadingStopsAtABadTypeOrTextLength) {
  std::string longText(3000, 'a'); // 3001 bytes with its terminator
  Bytes b;
  b.i32(1).text("FIRST", 20).i32(5);
  b.i32(3).text("LONG", 20).i32(3001).text(longText.c_str(), 3001);
  b.i32(1).text("AFTER", 20).i32(6).i32(0);
  // A text length of 3001 ends the reading without an error, so the result is 0. The variable
  // before it stays, and AFTER is not reached although its bytes are well formed.
  ASSERT_EQ(ReadBody(1069, 1, b), 0);
  char first[] = "FIRST", lng[] = "LONG", after[] = "AFTER";
  int32_t v = 0;
  EXPECT_EQ(projvar_GetInt(first, &v), 1);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(projvar_GetInt(lng, &v), 0);
  EXPECT_EQ(projvar_GetInt(after, &v), 0);

  Bytes odd;
  // The second variable has the type 7, which no variable kind uses. Its size is therefore unknown
  // and nothing behind it can be read, but KEPT was already stored.
  odd.i32(1).text("KEPT", 20).i32(1).i32(7).text("GONE", 20).i32(1);
  ASSERT_EQ(ReadBody(1069, 1, odd), 0);
  char kept[] = "KEPT", gone[] = "GONE";
  EXPECT_EQ(projvar_GetInt(kept, &v), 1);
  EXPECT_EQ(projvar_GetInt(gone, &v), 0);
}

TEST_F(TableChunks, CountsTheFileCannotHoldAreRefusedWith12) {
  // elementCount is the count handed over beside the body. For the data types it alone is too
  // large, as 30000 entries are announced with an empty body, while in other cases the count
  // stands inside the body.
  struct Case {
    const char *what;
    int id;
    int elementCount;
    Bytes body;
  };
  const Case cases[] = {
      {"text styles", 1007, 1, Bytes().i32(0).i32(1000)},
      {"text styles negative", 1007, 1, Bytes().i32(0).i32(-1)},
      {"data types", 1121, 30000, Bytes()},
      {"user coordinate systems", 1126, 1, Bytes().i32(0).i32(50)},
      {"images", 1070, 1, Bytes().i32(100000)},
      {"images negative", 1070, 1, Bytes().i32(-2)},
      {"segment-label styles", 1005, 1, Bytes().i32(0).i32(5000).i32(0).zeros(8 + 64 + 24 + 24)},
      {"variable text", 1069, 1, Bytes().i32(3).text("T", 20).i32(2000).text("abc", 4)},
      {"reference project", 1132, 1, Bytes().i32(1).i32(2).text("short", 10)},
  };
  for (const Case &c : cases) {
    // A refused count must not change the image list. The size is taken anew for each case because
    // all cases share one project.
    size_t before = image_List()->entries.size();
    EXPECT_EQ(ReadBody(c.id, c.elementCount, c.body), 12) << c.what;
    EXPECT_EQ(image_List()->entries.size(), before) << c.what;
  }
}

TEST_F(TableChunks, AReferenceHeaderReplacesTheListAndTheFirstEntryIsTheMasters) {
  RefFileEntry *ref = nullptr;
  ASSERT_EQ(reffile_New(slot_GetCurrent(), 1, 1, 0, 15, "x.pro", "", &ref), 0);
  // The header empties the list, so x.pro is gone and ref must not be used from here on.
  ASSERT_EQ(ReadBody(1131, 1, Bytes().i32(1), 881, 16), 0);
  EXPECT_TRUE(reffile_List(slot_GetCurrent())->entries.empty());
  Bytes entry;
  entry.i32(1).i32(1).i32(0).i32(15).text("", 256).text("", 5);
  // The first entry has an empty path and still becomes the one being edited: its place in the
  // list decides, not its content. The entry that follows is closed.
  ASSERT_EQ(ReadBody(1132, 1, entry, 881, 16), 0);
  ASSERT_EQ(ReadBody(1132, 1, Bytes().i32(0).i32(0).i32(0).i32(0).text("b.pro", 256).text("B", 5),
                     881, 16),
            0);
  RefFileList *l = reffile_List(slot_GetCurrent());
  ASSERT_EQ(l->entries.size(), 2u);
  EXPECT_EQ(l->entries.front().state, corvex::kRefEditing);
  EXPECT_EQ(l->entries.back().state, corvex::kRefClosed);
  EXPECT_EQ(l->current, &l->entries.front());
}

TEST_F(TableChunks, TheFontListIsTheProjectsOneFontTable) {
  // Clears fonts the project may already have, so that the indexes below start at 0.
  font_FreeAll();
  Bytes names;
  names.text("vaderod", 10).text("../etc", 10).text("romans", 10).text("a/b", 10).text("", 10);
  ASSERT_EQ(ReadBody(1063, 5, names), 0);
  // The two names with a slash and the empty one are dropped, and the rest close up: vaderod is 0
  // and romans is 1. The lookup below finds romans in capitals as well.
  ASSERT_EQ(font_Count(), 2); // only the bare names are taken
  EXPECT_EQ(font_FindIndex("ROMANS"), 1);
  EXPECT_EQ(font_GetCount(), font_Count());
  EXPECT_EQ(text_SelectFont(1), 0); // no file of its own on the search path: read from vaderod
  EXPECT_EQ(text_SelectFont(2), -101);
  // 400 names are announced but the body holds one, so the read is refused with 12.
  EXPECT_EQ(ReadBody(1063, 400, Bytes().text("romans", 10)), 12);

  // What the styles name is what the project file lists; a font nothing uses is purged.
  std::string a = dir_ / "f.pro";
  ASSERT_EQ(font_AddFontFile(0, "helvb"), 0);
  ASSERT_EQ(font_AddFontFile(0, "unused"), 0);
  style_Table()->styles.resize(1);
  // Index 2 is helvb, added after the two names from the chunk. The font called unused gets index
  // 3 and no style refers to it.
  style_Table()->styles[0].font = 2;
  ASSERT_EQ(Write(a), 0);
  ASSERT_EQ(Read(a), 0);
  // Indexes are not stable across saving and reading: helvb moves from 2 to 3 because symbol now
  // stands at 1. Code that keeps a font must look it up by name again after a read.
  EXPECT_EQ(font_FindIndex("vaderod"), 0);
  EXPECT_EQ(font_FindIndex("symbol"), 1);
  EXPECT_EQ(font_GetCurrent(), 1); // the symbol font is current after reading
  EXPECT_EQ(font_FindIndex("romans"), 2);
  EXPECT_EQ(font_FindIndex("helvb"), 3);
  EXPECT_EQ(font_FindIndex("unused"), -1);
  EXPECT_EQ(font_GetCount(), 4);
}

} // namespace
