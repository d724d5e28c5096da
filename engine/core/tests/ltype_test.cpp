// Linetypes: the table, definition files, purging with renumbering; group numbers and
// membership.
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "core/runtime/engine.h"
#include "core/records/group.h"
#include "core/records/layer.h"
#include "core/records/ltype.h"
#include "core/records/rec.h"
#include "core/records/table.h"
#include "core/runtime/settings_groups.h"
#include "core/tests/rec_test_util.h"
#include "corvex.h"
#include "roads/road.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using namespace corvex;
using corvex::testing::CurrentProject;
using corvex::testing::FakeHost;
using corvex::testing::TempDir;

namespace {

// Runs each test in a small project with a fake host and points the support directory at the
// fixture's temporary directory, so that definition files are found by bare name. Tests fill the
// linetype table through AddDashed or Read, put references into records, layers and settings by
// hand, then check the table and the references together. A linetype is referred to by its
// position in the table, so a purge that moves entries must also reach their users. The group
// tests use only the project and link its records directly.
class Linetypes : public rectest::ProjectTest {
protected:
  Linetypes() : ProjectTest({.host = true, .maxRecords = 1000, .maxPoints = 100}) {}
  void SetUp() override {
    ProjectTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so the failure has to
    // be checked here before going on.
    if (HasFatalFailure())
      return;
    savedSupport_ = path_GetSupportDir();
    path_SetSupportDir(dir_.path().c_str());
  }
  void TearDown() override {
    // Put back before dir_ is destroyed with the fixture, so the setting does not go on naming a
    // removed directory.
    path_SetSupportDir(savedSupport_.c_str());
    ProjectTest::TearDown();
  }
  // Adds a plain dashed linetype; its index.
  int AddDashed(const char *name) {
    LinetypeEntry e;
    // strncpy adds no terminator to a name of 16 or more characters. The names passed here are
    // shorter, and the rest of the 16 bytes is filled with zeros.
    std::strncpy(e.name, name, 16);
    e.elementCount = 1;
    LinetypeElement dash{0.5, 0, -1};
    int32_t error = 0;
    // The error code is dropped, so callers see only the index. A refused name gives 0, which is
    // also the position of SOLID.
    return ltype_Add(e, &dash, &error);
  }
  // Overwrites the same test.lin on each call, but the linetype table keeps what earlier calls
  // loaded. Returns 0, or -1 with the reason in error.
  int32_t Read(const std::string &text, int32_t *added, int32_t *lines, int32_t *error) {
    dir_.Write("test.lin", text);
    return ltype_ReadFile("test.lin", added, lines, error);
  }
  TempDir dir_;
  std::string savedSupport_;
};

TEST_F(Linetypes, ResetGivesSolidAndNamesResolve) {
  // Added first so that the count of 1 below shows the reset dropping it.
  AddDashed("EXTRA");
  ASSERT_EQ(ltype_Reset(), 0);
  ASSERT_EQ(ltype_Count(), 1);
  const LinetypeEntry *solid = ltype_Get(0);
  EXPECT_STREQ(solid->name, "SOLID");
  EXPECT_EQ(solid->patternLength, 1.0);
  ASSERT_EQ(solid->elementCount, 1);
  EXPECT_EQ(solid->elements[0].value, 1.0);
  EXPECT_EQ(solid->elements[0].symbol, -1);
  EXPECT_EQ(solid->startSymbol.symbol, -1);

  int32_t index = -5;
  EXPECT_EQ(DN_GetLinetypeIndex("BYLAYER", &index), 0);
  EXPECT_EQ(index, 255);
  // An unknown name is not a failure: the call still returns 0, and only the index 32768 tells
  // that nothing was found.
  EXPECT_EQ(DN_GetLinetypeIndex("NOSUCH", &index), 0);
  EXPECT_EQ(index, 32768);
  EXPECT_EQ(DN_GetLinetypeIndex("solid", &index), 0); // case matters
  EXPECT_EQ(index, 32768);
  char name[17];
  EXPECT_EQ(DN_GetLinetypeName(255, name), 0);
  EXPECT_STREQ(name, "BYLAYER");
  // After the reset only position 0 is filled, so 1 is out of range, while 255 is accepted above
  // as the by-layer value.
  EXPECT_EQ(DN_GetLinetypeName(1, name), -1);
  EXPECT_EQ(ltype_GetName(-0, name), 0);
  EXPECT_STREQ(name, "SOLID");
  // Neither the name of linetype 0 nor "BYLAYER" is stored.
  EXPECT_EQ(AddDashed("SOLID"), 0);
  EXPECT_EQ(AddDashed("BYLAYER"), 0);
  EXPECT_EQ(ltype_Count(), 1);
  // AddDashed would have stored 0.5, so 1.0 shows that the refused add left the entry untouched.
  EXPECT_EQ(ltype_Get(0)->elements[0].value, 1.0);
}

TEST_F(Linetypes, DefinitionFileReadsHeadersPatternsAndSymbols) {
  int32_t added = 0, lines = 0, error = 0;
  ASSERT_EQ(Read("# comment\n1,DASHED,0\n0.5,-0.25\n", &added, &lines, &error), 0);
  // Comment lines count as lines read: one comment, one header and one pattern.
  EXPECT_EQ(lines, 3);
  EXPECT_EQ(added, 1);
  int k = ltype_Find("DASHED");
  ASSERT_EQ(k, 1);
  const LinetypeEntry *d = ltype_Get(k);
  EXPECT_EQ(d->kind, 1);
  ASSERT_EQ(d->elementCount, 2);
  EXPECT_EQ(d->elements[0].value, 0.5);
  EXPECT_EQ(d->elements[1].value, -0.25);
  // Gaps are negative elements but add their absolute value: 0.5 + 0.25 = 0.75.
  EXPECT_DOUBLE_EQ(d->patternLength, 0.75);

  // The header gives kind 2, a name that is stored in upper case, 4 repeats and start symbol 3
  // with its three numbers. The blank line between header and pattern is skipped but counted,
  // which makes five lines in all.
  ASSERT_EQ(Read("2,arrow,4,\\3,0.1,0.2,0.3\n  \r\n0.5,\\7,1,2,0,-0.5\n"
                 "\t1,SOLID,0\n1\n",
                 &added, &lines, &error),
            0);
  EXPECT_EQ(added, 1); // SOLID is skipped and not counted
  EXPECT_EQ(lines, 5);
  const LinetypeEntry *a = ltype_Get(ltype_Find("ARROW"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->kind, 2);
  EXPECT_EQ(a->maxRepeats, 4);
  EXPECT_EQ(a->startSymbol.symbol, 3);
  EXPECT_DOUBLE_EQ(a->startSymbol.x, 0.1);
  // The second number of a symbol is stored with its sign reversed: 0.2 in the file becomes -0.2
  // here, and 2 becomes -2.0 in the pattern element below.
  EXPECT_DOUBLE_EQ(a->startSymbol.y, -0.2);
  EXPECT_DOUBLE_EQ(a->startSymbol.length, 0.3);
  EXPECT_EQ(a->endSymbol.symbol, -1);
  ASSERT_EQ(a->elementCount, 3);
  EXPECT_EQ(a->elements[0].value, 0.5);
  EXPECT_EQ(a->elements[1].symbol, 7);
  EXPECT_EQ(a->elements[1].value, 1.0);
  EXPECT_EQ(a->elements[1].offset, -2.0);
  EXPECT_EQ(a->elements[2].value, -0.5);
  // Only the dash and the gap count: 0.5 + 0.5 = 1.0. The symbol's value of 1.0 is not added.
  EXPECT_DOUBLE_EQ(a->patternLength, 1.0);
  EXPECT_EQ(ltype_Get(0)->patternLength, 1.0);

  // Reading again replaces in place.
  int count = ltype_Count();
  ASSERT_EQ(Read("1,DASHED,0\n0.3\n", &added, &lines, &error), 0);
  EXPECT_EQ(ltype_Count(), count);
  // Keeping the position matters because users hold the number, not the name.
  EXPECT_EQ(ltype_Find("DASHED"), 1);
  EXPECT_DOUBLE_EQ(ltype_Get(1)->patternLength, 0.3);
}

TEST_F(Linetypes, DefinitionFileErrors) {
  int32_t added = 0, lines = 0, error = 0;
  // A symbol without its three numbers stops the reading; earlier definitions stay.
  EXPECT_EQ(Read("1,KEPT,0\n0.5\n1,BAD,0,\\4,0.1\n0.5\n", &added, &lines, &error), -1);
  EXPECT_EQ(error, 143);
  // KEPT was complete before the faulty header, so it is counted even though the call as a whole
  // returns -1.
  EXPECT_EQ(added, 1);
  EXPECT_GE(ltype_Find("KEPT"), 1);
  EXPECT_EQ(ltype_Find("BAD"), 32768);
  // The same rule holds inside a pattern line: symbol 4 has one number where three are needed.
  EXPECT_EQ(Read("1,P,0\n0.5,\\4,1\n", &added, &lines, &error), -1);
  EXPECT_EQ(error, 143);

  // Only bare file names are looked up.
  std::string full = dir_.Write("abs.lin", "1,ABS,0\n0.5\n");
  // abs.lin does exist in the support directory, so the forms that lead to it are refused for
  // their path, yet with the same code 9 as a file that is missing.
  for (const char *name : {full.c_str(), "../abs.lin", "sub/abs.lin", "c:abs.lin", "..", "",
                           "missing.lin"}) {
    EXPECT_EQ(ltype_ReadFile(name, &added, &lines, &error), -1) << name;
    EXPECT_EQ(error, 9) << name;
  }
  EXPECT_EQ(ltype_ReadFile(nullptr, &added, &lines, &error), -1);
  EXPECT_EQ(ltype_Find("ABS"), 32768);

  // An overlong line is cut at 511 characters, its rest dropped (not read as a line).
  std::string longName(600, 'X');
  ASSERT_EQ(Read("1,LONG" + longName + "\n0.25\n", &added, &lines, &error), 0);
  // The first line has 606 characters. Had the part after the cut been read as a line, the count
  // would be 3.
  EXPECT_EQ(lines, 2);
  // Names keep 16 characters, here LONG and twelve X, and a new name goes to the end of the table.
  EXPECT_EQ(ltype_Find("LONGXXXXXXXXXXXX"), ltype_Count() - 1);
  // A token longer than 127 characters goes on as the next token.
  std::string dash = "0.1" + std::string(130, '0');
  ASSERT_EQ(Read("1,T,0\n" + dash + "\n", &added, &lines, &error), 0);
  // The token has 133 characters: the first 127 read as 0.1, and the six zeros left over form a
  // second token that adds no element.
  EXPECT_EQ(ltype_Get(ltype_Find("T"))->elementCount, 1);

  // Clears errors recorded earlier, so the count of one below belongs to the next call. This
  // export has no error argument and reports the code to the host instead.
  FakeHost::Get().Reset();
  EXPECT_EQ(DN_ReadLinetypeFile("missing.lin", &added, &lines), -1);
  ASSERT_EQ(FakeHost::Get().errors.size(), 1u);
  EXPECT_EQ(FakeHost::Get().errors[0].code, 9);
  EXPECT_EQ(FakeHost::Get().errors[0].module, "dn_db");
}

TEST_F(Linetypes, PurgeRemovesUnusedAndRenumbersSkippingByLayer) {
  for (const char *n : {"L1", "L2", "L3", "L4"})
    AddDashed(n);
  ASSERT_EQ(ltype_Count(), 5);
  int32_t pline = rectest::AddOfType(PLINE);
  // With SOLID at 0, L1 to L4 stand at 1 to 4, so this refers to L3, the only one of the four in
  // use.
  rec_GetBody(pline)->h.linetype = 3;
  int32_t set = rectest::AddOfType(SET);
  rec_GetBody(set)->h.linetype = 255;
  int32_t text = rectest::AddOfType(TEXT, 0x40);
  ASSERT_TRUE(static_cast<TextBody *>(rec_GetBody(text))->leader);
  static_cast<TextBody *>(rec_GetBody(text))->leader->codes[2] = 255;
  // Equals the position of L4, yet must neither keep L4 from being purged nor be renumbered.
  static_cast<TextBody *>(rec_GetBody(text))->leader->codes[1] = 4; // not a linetype
  int32_t e = 0;
  int layer = layer_Add("BYL", 1, 1, 255, 1, 0, 1, 0, &e);
  int32_t used = -1;
  EXPECT_EQ(DN_LinetypeInUse("L3", &used), 0);
  EXPECT_EQ(used, 1);
  EXPECT_EQ(DN_LinetypeInUse("L2", &used), 0);
  EXPECT_EQ(used, 0);
  EXPECT_EQ(DN_LinetypeInUse("NONE", &used), 0);
  EXPECT_EQ(used, 0);

  EXPECT_EQ(DN_PurgeLinetype(""), 0);
  // L1, L2 and L4 go. L3 moves from 3 to 1, and the polyline's number has to follow it.
  EXPECT_EQ(ltype_Count(), 2);
  char name[17];
  ltype_GetName(1, name);
  EXPECT_STREQ(name, "L3");
  EXPECT_EQ(rec_GetBody(pline)->h.linetype, 1);
  // 255 means by layer and is no table position, so renumbering must pass over it in records,
  // leaders and layers.
  EXPECT_EQ(rec_GetBody(set)->h.linetype, 255);
  EXPECT_EQ(static_cast<TextBody *>(rec_GetBody(text))->leader->codes[2], 255);
  EXPECT_EQ(static_cast<TextBody *>(rec_GetBody(text))->leader->codes[1], 4);
  EXPECT_EQ(layer_Table()->entries[static_cast<std::size_t>(layer)].linetype, 255);

  // A named linetype is purged only when unused; unknown names purge nothing.
  AddDashed("L5");
  // The call returns 0 even when it removes nothing, so only the count shows whether a linetype
  // went.
  EXPECT_EQ(DN_PurgeLinetype("L3"), 0);
  EXPECT_EQ(DN_PurgeLinetype("NONE"), 0);
  EXPECT_EQ(ltype_Count(), 3);
  EXPECT_EQ(DN_PurgeLinetype("L5"), 0);
  EXPECT_EQ(ltype_Count(), 2);
}

// Settings name linetypes too: the contour depression linetype, the segment-label end-mark
// linetype and the road model's cut and fill line types (held by the roads module).
TEST_F(Linetypes, SettingsKeepTheirLinetypesThroughAPurge) {
  for (const char *n : {"L1", "L2", "L3", "L4", "L5", "L6"})
    AddDashed(n);
  ASSERT_EQ(ltype_Count(), 7);
  RoadDesign *road = road_Get();
  ASSERT_NE(road, nullptr);
  struct Setting {
    const char *what;
    // A reference to the live setting: assigning through it changes the setting itself, and
    // reading it after a purge gives the renumbered value. The array can be const because that
    // does not reach through a reference.
    int32_t &ref;
    const char *name;
  };
  const Setting settings[] = {
      {"contour depression", settings_Groups()->contour.c16, "L2"},
      {"segment end mark", table_Settings()->segInfo.values[1], "L4"},
      {"road model cut", road->dtm.ints[2], "L5"},
      {"road model fill", road->dtm.ints[4], "L6"},
  };
  for (const Setting &s : settings)
    s.ref = ltype_Find(s.name);
  int32_t used = -1;
  for (const Setting &s : settings) {
    EXPECT_EQ(DN_LinetypeInUse(s.name, &used), 0);
    EXPECT_EQ(used, 1) << s.what;
  }
  EXPECT_EQ(DN_LinetypeInUse("L3", &used), 0);
  EXPECT_EQ(used, 0);
  // Purging L3 alone moves L4, L5 and L6 down one; L2 stays where it is.
  EXPECT_EQ(DN_PurgeLinetype("L3"), 0);
  EXPECT_EQ(ltype_Count(), 6);
  // L2 stands below the removed position 3 and keeps 2, while L4, L5 and L6 go from 4, 5 and 6 to
  // 3, 4 and 5.
  const int afterOne[] = {2, 3, 4, 5};
  for (std::size_t i = 0; i < std::size(settings); ++i)
    EXPECT_EQ(settings[i].ref, afterOne[i]) << settings[i].what;
  // Every unused one: L1 goes, the settings' linetypes stay and keep their names.
  EXPECT_EQ(DN_PurgeLinetype(""), 0);
  ASSERT_EQ(ltype_Count(), 5);
  for (std::size_t i = 0; i < std::size(settings); ++i) {
    // L1 stood below all four, so each drops by one more, to 1, 2, 3 and 4.
    EXPECT_EQ(settings[i].ref, afterOne[i] - 1) << settings[i].what;
    char name[17];
    ltype_GetName(settings[i].ref, name);
    EXPECT_STREQ(name, settings[i].name) << settings[i].what;
  }
}

TEST_F(Linetypes, InfoExports) {
  int32_t added = 0, lines = 0;
  // Two symbols in the header: the first, 2, is the start symbol and the second, 6, the end
  // symbol.
  dir_.Write("info.lin", "3,SYM,5,\\2,1,2,3,\\6,4,5,6\n0.5,-0.5\n");
  ASSERT_EQ(DN_ReadLinetypeFile("info.lin", &added, &lines), 0);
  int32_t count = 0;
  ASSERT_EQ(DN_NumLinetypes(&count), 0);
  ASSERT_EQ(count, 2);
  double values[4] = {}, length = 0;
  int32_t n = 0, kind = 0, repeats = 0, symbol = 0;
  EXPECT_EQ(DN_GetLinetypeGeometry(1, values, &length, &n), 0);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(values[1], -0.5);
  EXPECT_EQ(length, 1.0);
  char name[17];
  EXPECT_EQ(DN_GetLinetypeInfo(1, &length, &kind, &repeats, &n, name), 0);
  EXPECT_EQ(kind, 3);
  EXPECT_EQ(repeats, 5);
  EXPECT_STREQ(name, "SYM");
  double x = 0, y = 0, l = 0;
  // The second argument picks the end of the line: 1 gives the start symbol, 0 the end symbol.
  EXPECT_EQ(DN_GetLinetypeSymbolInfo(1, 1, &x, &y, &l, &symbol), 0);
  EXPECT_EQ(symbol, 2);
  EXPECT_EQ(y, -2.0);
  EXPECT_EQ(DN_GetLinetypeSymbolInfo(1, 0, &x, &y, &l, &symbol), 0);
  EXPECT_EQ(symbol, 6);
  EXPECT_EQ(l, 6.0);
  // 2 is one past the last entry. 255 has a name but no entry of its own, so these calls refuse
  // it.
  for (int bad : {-1, 2, 255}) {
    EXPECT_EQ(DN_GetLinetypeGeometry(bad, values, &length, &n), -1);
    EXPECT_EQ(DN_GetLinetypeInfo(bad, &length, &kind, &repeats, &n, name), -1);
    EXPECT_EQ(DN_GetLinetypeSymbolInfo(bad, 0, &x, &y, &l, &symbol), -1);
  }
  // The only element of SOLID is a plain dash with symbol -1, so there is no node to describe.
  EXPECT_EQ(DN_GetLinetypeNodeInfo(0, 0, &x, &y, &symbol), -1);
}

TEST_F(Linetypes, GroupNumbers) {
  int32_t n = 0;
  EXPECT_EQ(DN_FirstAvailableGroup(&n), 0);
  EXPECT_EQ(n, 1);
  int32_t r[4];
  for (int i = 0; i < 4; ++i)
    r[i] = rectest::AddOfType(PLINE);
  rec_GetBody(r[0])->h.group = 1;
  rec_GetBody(r[1])->h.group = 2;
  rec_GetBody(r[2])->h.group = 4;
  // Groups 1, 2 and 4 are taken, so the lowest gap is 3.
  EXPECT_EQ(group_FirstAvailable(), 3);
  // Returns the number of a record in the group rather than a plain flag; 0 means unused.
  EXPECT_EQ(group_IsUsed(4), r[2]);
  EXPECT_EQ(group_IsUsed(3), 0);
  rec_GetBody(r[2])->h.group = 3;
  EXPECT_EQ(group_FirstAvailable(), 4);
  rec_GetBody(r[3])->h.group = 65535;
  // With 65535 taken the result is 0, although 4 is still free and group_FirstAvailable would find
  // it.
  EXPECT_EQ(group_NextAvailable(), 0);
  EXPECT_EQ(DN_NextAvailableGroup(&n), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(DN_NextAvailableGroup(nullptr), -1);
}

TEST_F(Linetypes, GroupMembershipFollowsLinks) {
  int32_t group = rectest::AddOfType(PLINE);
  int32_t middle = rectest::AddOfType(TEXT);
  int32_t member = rectest::AddOfType(SET);
  int32_t loner = rectest::AddOfType(PLINE);
  int32_t attribute = rectest::AddOfType(ATTRIBUTE);
  // Builds the chain member, middle, group, so membership has to be found over two links.
  rec_GetBody(member)->h.link = static_cast<uint32_t>(middle);
  rec_GetBody(middle)->h.link = static_cast<uint32_t>(group);
  int plain = -1;
  EXPECT_EQ(group_IsMember(member, group, 0, &plain), 1);
  EXPECT_EQ(plain, 1);
  // This bit in the group's own link changes only the plain result, not membership.
  rec_GetBody(group)->h.link = kLinkNotPlain;
  EXPECT_EQ(group_IsMember(member, group, 0, &plain), 1);
  EXPECT_EQ(plain, 0);
  EXPECT_EQ(group_IsMember(group, group, 0, &plain), 1);
  EXPECT_EQ(plain, 0);
  EXPECT_EQ(group_IsMember(loner, group, 0, &plain), 1); // no link: member unless a stop
  EXPECT_EQ(group_IsMember(loner, group, loner + 100, &plain), 0);
  // The stop given here lies on the chain itself, and the member is still found.
  EXPECT_EQ(group_IsMember(member, group, middle, &plain), 1);
  // An unlinked attribute record answers 0 without a stop, where the unlinked polyline above
  // answers 1.
  EXPECT_EQ(group_IsMember(attribute, group, 0, &plain), 0);
  EXPECT_EQ(group_IsMember(attribute, group, 1, &plain), 1);
  EXPECT_EQ(group_IsMember(0, group, 0, &plain), 0);
  // A stop bit ends the walk; a dangling link is cleared.
  rec_GetBody(middle)->h.link = static_cast<uint32_t>(group) | kLinkGroupStop;
  // The bit shares the link field with the record number, so the walk ends at middle although its
  // link still names the group.
  EXPECT_EQ(group_IsMember(member, group, 0, &plain), 0);
  rec_GetBody(middle)->h.link = 999;
  EXPECT_EQ(group_IsMember(member, group, 0, &plain), 0);
  // The query itself writes to the record: a link to a record that does not exist is set to 0
  // during the walk.
  EXPECT_EQ(rec_GetBody(middle)->h.link, 0u);
  // A cycle ends after 21 steps.
  rec_GetBody(middle)->h.link = static_cast<uint32_t>(member);
  // Member and middle now link to each other and never reach the group, so only the step limit
  // ends the walk.
  EXPECT_EQ(group_IsMember(member, group, 0, &plain), 0);
}

} // namespace
