// A project written and read back the way a host does it: records of every kind, layers,
// linetypes and settings compared field by field after write, close and read; the lock
// file around each step; save-as; the partial, settings and header reads; compression.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/runtime/chk.h"
#include "core/runtime/ctx.h"
#include "core/file/dn_db.h"
#include "core/records/dntype_text.h"
#include "core/runtime/engine.h"
#include "core/runtime/ini.h"
#include "core/records/layer.h"
#include "core/records/ltype.h"
#include "core/runtime/path.h"
#include "core/records/plines.h"
#include "core/records/points.h"
#include "core/file/project_file.h"
#include "core/file/reffile.h"
#include "core/runtime/slot.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/records/sets.h"
#include "core/records/style.h"
#include "core/tests/context_test_util.h"
#include "corvex.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using corvex::testing::FakeHost;
using corvex::testing::ReadFile;
using corvex::testing::ScopedEnv;
using corvex::testing::TempDir;

namespace {

// Seventeen significant digits are enough to tell any two different doubles apart, so equal text
// means equal stored values and no tolerance is involved. Whole numbers print plainly, 3 as "3".
// The longest result, with sign, point and exponent, stays well under the 40 bytes.
std::string Num(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// Each element goes through double, which holds any 32-bit integer exactly. A comma follows every
// element, the last one too, so {1, 2} gives "1,2," and n = 0 gives an empty string; lists of
// different length therefore never look alike.
template <typename T> std::string Words(const T *data, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i)
    out += Num(static_cast<double>(data[i])) + ",";
  return out;
}

// Every field of a record body as text, so that a difference shows where it is.
std::string Dump(const RecordBody &b) {
  // The header fields shared by all bodies come first; the casts below then add the part that
  // belongs to the concrete type. A body that matches none of the four casts is described by its
  // header alone. A field added to a body type must be added here as well, or the round trip no
  // longer notices its loss.
  std::string out = "count=" + Num(b.h.count) + " group=" + Num(b.h.group) +
                    " layer=" + Num(b.h.layer) + " ltype=" + Num(b.h.linetype) +
                    " colour=" + Num(b.h.colour) + " presence=" + Num(b.h.presence) +
                    " link=" + Num(b.h.link) + " slots=" + Words(b.slots.data(), b.slots.size()) +
                    " name=[" + b.name + "]";
  if (auto *p = dynamic_cast<const PointBody *>(&b)) {
    // The name array is copied whole and then cut at its first zero byte by c_str(), so leftover
    // bytes behind the terminator don't count as a difference.
    out += " xyz=" + Num(p->x) + "," + Num(p->y) + "," + Num(p->z) + " number=" + Num(p->number) +
           " alpha=[" + std::string(p->alphaName.begin(), p->alphaName.end()).c_str() + "]";
  } else if (auto *l = dynamic_cast<const PlineBody *>(&b)) {
    out += " codes=" + Words(l->codes.data(), l->codes.size()) + " beg=" + Num(l->begStation) +
           " elev=" + Num(l->elevation);
    for (const ControlPoint &cp : l->cps)
      out += " cp(" + Num(cp.x) + "," + Num(cp.y) + "," + Num(cp.param) + ":" +
             Words(cp.pairs.data(), cp.pairs.size()) + ")";
  } else if (auto *t = dynamic_cast<const TextBody *>(&b)) {
    // The leader is optional, and its absence is written as "none", so a leader lost or invented
    // by the read shows up as a difference.
    out += " xyz=" + Num(t->x) + "," + Num(t->y) + "," + Num(t->z) + " h=" + Num(t->height) +
           " a=" + Num(t->angle) + " w=" + Num(t->widthRatio) + " hv=" + Words(t->heightVec, 2) +
           " wv=" + Words(t->widthVec, 2) + " word=" + Num(t->word) +
           " leader=" + (t->leader ? Words(t->leader->values, 3) + Num(t->leader->ref1) + "," +
                                         Num(t->leader->ref2) + "," + Words(t->leader->codes, 4)
                                   : std::string("none"));
  } else if (auto *s = dynamic_cast<const SetBody *>(&b)) {
    // The label is handled like the text leader. Of items only the presence is compared, not the
    // content.
    out += " styles=" + Words(s->styles.data(), s->styles.size()) +
           " label=" + (s->label ? Words(s->label->values, 6) + Num(s->label->style) + "," +
                                       s->label->text1 + "," + s->label->text2
                                 : std::string("none")) +
           " items=" + (s->items.get() ? "yes" : "no");
  }
  return out;
}

// Holds copies as text and numbers, with no pointer into the engine, so a snapshot stays valid
// after the project it came from is closed and another one is read.
struct Snapshot {
  std::map<int32_t, std::pair<int, std::string>> records; // flags as the file keeps them, body
  std::map<int32_t, int32_t> points;                      // point number -> record
  // Keyed by the bare alpha number; the points map above holds the same points with kAlphaBit set
  // in the key.
  std::map<int32_t, std::string> alphaNames;
  std::vector<std::string> layers;
  std::vector<std::string> linetypes;
  // Take leaves this empty. A test that wants the settings compared fills it from Settings() on
  // both sides; two snapshots without it compare equal here.
  std::string settings;
};

// Walks the current project under one engine lock, so the tables can't change between the loops.
// Pass true for a project about to be written and false for one that was read back: the two are
// then comparable, because the first has its flags reduced to what a file carries.
Snapshot Take(bool flagsAsWritten) {
  corvex::EngineLock lock;
  Snapshot s;
  RecordTable *t = rec_Table();
  // Record numbers start at 1 and the high water mark is itself a possible record. Numbers in
  // between may be unused, hence the index check before the body is dereferenced.
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    if (!chk_IsRecordIndex(r))
      continue;
    uint16_t flags = rec_GetFlags(r);
    // Sends the flags through the write and the read conversion without a file. Bits that the
    // file's flag word doesn't carry drop out here, as they would in a real save, and don't count
    // as a difference later.
    if (flagsAsWritten)
      flags = project_ReadFlagWord(project_WriteFlagWord(flags));
    s.records[r] = {flags, Dump(*rec_GetBody(r))};
  }
  // The index holds the record number for each point number, and 0 marks a number not in use. With
  // the points 10, 20, 30 and 40 just four entries result, however large maxPt is.
  for (int32_t p = 1; p <= t->maxPt; ++p)
    if (t->pointIndex[p])
      s.points[p] = t->pointIndex[p];
  for (int32_t a = 1; a <= t->maxAlphaPt; ++a)
    if (t->alphaIndex[a]) {
      char name[40] = {};
      // The alpha bit turns the table index into a point number, both for the name lookup and for
      // the key below, which keeps alpha point 1 apart from plain point 1 in the same map.
      dntype_PtGetAlphaName(corvex::kAlphaBit | a, name);
      s.alphaNames[a] = name;
      s.points[corvex::kAlphaBit | a] = t->alphaIndex[a];
    }
  // The name length is bounded by the array because a name that fills it may have no terminator.
  // Layers are listed in table order, so a changed order is a difference too.
  for (const LayerEntry &e : layer_Table()->entries)
    s.layers.push_back(std::string(e.name, strnlen(e.name, sizeof e.name)) + " " +
                       Num(e.worldX) + "," + Num(e.worldY) + " c=" + Num(e.colour) + "/" +
                       Num(e.pointColour) + " lt=" + Num(e.linetype) + " f=" + Num(e.flags) +
                       " pen=" + Num(e.pen));
  // An index without an entry is skipped. The list thus compares the order of the linetypes that
  // exist, not their exact index.
  for (int i = 0; i < ltype_Count(); ++i)
    if (const LinetypeEntry *e = ltype_Get(i)) {
      std::string text = std::string(e->name) + " k=" + Num(e->kind) + " len=" +
                         Num(e->patternLength) + " rep=" + Num(e->maxRepeats);
      for (const LinetypeElement &el : e->elements)
        text += " (" + Num(el.value) + "," + Num(el.offset) + "," + Num(el.symbol) + ")";
      s.linetypes.push_back(text);
    }
  return s;
}

// Collects the settings through the public getters. The active record's value is fetched because
// the call delivers both, but it isn't part of the text; TitleAndActiveValue covers it together
// with the title.
std::string Settings() {
  double curveBase = 0;
  int32_t c[7] = {}, p[5] = {}, u[2] = {};
  DN_GetCogoSettings(&curveBase, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6]);
  DN_GetPointSettings(&p[0], &p[1], &p[2], &p[3], &p[4]);
  DN_GetUserSettings(&u[0], &u[1]);
  double active = 0;
  int32_t activeRec = 0;
  DN_GetActiveRec(&active, &activeRec);
  return "cogo=" + Num(curveBase) + ":" + Words(c, 7) + " points=" + Words(p, 5) +
         " user=" + Words(u, 2) + " active record=" + Num(activeRec);
}

// The title and the active record's value as the exports give them.
std::string TitleAndActiveValue() {
  char title[42] = {};
  DN_GetProjectTitle(title);
  double active = 0;
  int32_t activeRec = 0;
  DN_GetActiveRec(&active, &activeRec);
  return std::string(title) + "/" + Num(active);
}

// The sizes are compared first because the loop walks the records of before and would not notice
// extra ones in after. Everything is an EXPECT, so one run lists all differing records instead of
// stopping at the first.
void ExpectSame(const Snapshot &before, const Snapshot &after) {
  EXPECT_EQ(before.records.size(), after.records.size());
  for (const auto &[r, rec] : before.records) {
    auto it = after.records.find(r);
    if (it == after.records.end()) {
      ADD_FAILURE() << "record " << r << " missing";
      continue;
    }
    EXPECT_EQ(rec.first, it->second.first) << "flags of record " << r;
    EXPECT_EQ(rec.second, it->second.second) << "record " << r;
  }
  EXPECT_EQ(before.points, after.points);
  EXPECT_EQ(before.alphaNames, after.alphaNames);
  EXPECT_EQ(before.layers, after.layers);
  EXPECT_EQ(before.linetypes, after.linetypes);
  EXPECT_EQ(before.settings, after.settings);
}

// The whole snapshot as one text (to carry it out of a child process).
std::string Text(const Snapshot &s) {
  // One line per entry. The maps iterate in key order, so equal snapshots give equal text in two
  // different processes. The settings field is not included.
  std::ostringstream out;
  for (const auto &[r, rec] : s.records)
    out << "rec " << r << " " << rec.first << " " << rec.second << "\n";
  for (const auto &[p, r] : s.points)
    out << "pt " << p << " " << r << "\n";
  for (const auto &[a, name] : s.alphaNames)
    out << "alpha " << a << " " << name << "\n";
  for (const std::string &l : s.layers)
    out << "layer " << l << "\n";
  for (const std::string &l : s.linetypes)
    out << "ltype " << l << "\n";
  return out.str();
}

// Gives each test a fresh context with lock files switched on, and a temporary directory for the
// projects. The tests' lock expectations depend on this ini setting.
class RoundTrip : public rectest::ContextTest {
protected:
  RoundTrip() : ContextTest({.serverIni = "[USER]\nLockFileOnOpen=1\n"}) {}
  // Reads the state of a project's lock through the public call. In these tests 3 means locked by
  // this user and 4 locked by someone else.
  static int32_t LockState(const std::string &path) {
    int32_t state = 0, version = 0;
    char user[256], machine[256];
    EXPECT_EQ(DN_GetLockInfo(path.c_str(), &state, &version, user, machine), 0);
    return state;
  }

  // Records of every kind, a layer, a linetype, a text style and changed settings.
  void Fill() {
    // Fill calls the engine's internal functions directly, so it takes the lock itself and holds
    // it to the end. A failing ASSERT leaves Fill but not the test that called it.
    corvex::EngineLock lock;
    int32_t error = 0;
    int layer = layer_Add("SURVEY", 3, 4, 0, 1, 0, 1, 2, &error);
    ASSERT_GT(layer, 0);
    ASSERT_EQ(error, 0);
    LinetypeEntry dashed;
    std::strcpy(dashed.name, "DASHED2");
    dashed.kind = 1;
    // The length 3 is the sum of the two element sizes, 2 and 1; the second element is stored with
    // a negative value, so the sign has to survive the file too.
    dashed.patternLength = 3;
    dashed.elementCount = 2;
    LinetypeElement elements[2];
    elements[0].value = 2;
    elements[1].value = -1;
    dashed.elements.assign(elements, elements + 2);
    ASSERT_GE(ltype_Add(dashed, elements, &error), 0);
    ASSERT_GE(style_Add("NOTES", "vaderod", 0, 2.5, 0.8, 10, 0, 1, 1, &error), 0);

    for (int32_t i = 1; i <= 4; ++i) {
      int32_t n = i * 10;
      // The point number is passed by address. For i = 1 this is point 10 at 1012.5, 1996.75, 51,
      // and the last is point 40, the highest plain number, which the header test relies on. Point
      // 10 is the first record made, which the compression test relies on.
      ASSERT_NE(dntype_PtPut(layer, 0, 0, &n, 1000.0 + i * 12.5, 2000.0 - i * 3.25, 50 + i, nullptr,
                             &error),
                0);
    }
    char name[] = "CP_1";
    int32_t alpha = 0;
    // An alpha point needs two steps besides the put: the name is first turned into a number, the
    // point is stored under that number, and then the name is attached to it.
    ASSERT_EQ(dntype_PtParseNum(name, &alpha), 1);
    ASSERT_NE(dntype_PtPut(0, 0, 0, &alpha, 1500.125, 2500.5, 12.75, nullptr, &error), 0);
    ASSERT_EQ(dntype_PtPutAlphaName(alpha, name), 1);
    alphaPoint_ = alpha;

    // A horizontal pline with an arc and a spiral, and a profile with a vertical curve.
    int32_t pl = dntype_NewPlineRec(layer, 0, 0, 100, 0, &error);
    ASSERT_NE(pl, 0);
    // The line starts with the two points (0,0) and (100,0), so the new ones take positions 3, 4
    // and 5. Positions count from 1: the arc at 2 falls on the corner (100,0) and the spiral at 4
    // on the corner (300,100).
    dntype_PlineAddCp(pl, 3, 100, 100, &error);
    dntype_PlineAddCp(pl, 4, 300, 100, &error);
    dntype_PlineAddCp(pl, 5, 300, 400, &error);
    const double arc[7] = {30, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(dntype_PlineAddCurveCp(pl, 2, corvex::CP_ARC, arc, &error), 0);
    const double spiral[7] = {50, 20, 20, 0, 0, 0, 0};
    ASSERT_EQ(dntype_PlineAddCurveCp(pl, 4, corvex::CP_SPIRAL, spiral, &error), 0);
    dntype_PlineSetHeader(pl, "MAIN", corvex::PLINE_HORZ, 1000, 0, &error);
    int32_t profile = dntype_NewPlineRec(0, 0, 10, 100, 15, &error);
    ASSERT_NE(profile, 0);
    dntype_PlineAddCp(profile, 3, 200, 8, &error);
    const double vc[7] = {40, 0, 0, 0, 0, 0, 0};
    // Position 2 is the peak of the profile, which climbs from 10 to 15 and then falls to 8.
    ASSERT_EQ(dntype_PlineAddCurveCp(profile, 2, corvex::CP_VCURVE, vc, &error), 0);
    ASSERT_EQ(error, 0);

    // The first point is repeated at the end and a named point stands among the numbered ones, so
    // the file must keep duplicates, order and alpha numbers in a point list.
    int32_t setPoints[] = {10, 20, 30, alpha, 10};
    ASSERT_NE(dntype_NewSetRec(layer, 5, setPoints, &error), 0);
    int32_t open[] = {20, 40};
    int32_t line = dntype_NewSetRec(0, 2, open, &error);
    ASSERT_NE(line, 0);
    rec_PutName(line, "EDGE OF ROAD", &error);
    ASSERT_EQ(error, 0);

    char one[] = "Station 1+00";
    ASSERT_NE(dntype_NewTextRec(layer, 0, 1, 2, 0, 1010, 1990, 0, 2.5, 30, 0.9, 5, one, &error),
              0);
    // The C++ escape puts a single backslash into the text, followed by P; it must come back as it
    // is.
    char two[] = "LINE ONE\\PLINE TWO";
    int32_t t2 = dntype_NewTextRec(0, 0, 0, 0, 0, 1020, 1980, 3, 1.5, 0, 1, 0, two, &error);
    ASSERT_NE(t2, 0);
    // Points 10 and 20 were put above, so this text refers to points that exist.
    dntype_SetTextPts(t2, 10, 20, 0, &error);
    ASSERT_EQ(error, 0);
  }

  TempDir dir_;
  ScopedEnv noSupportIni_{"RUZEZID", nullptr};
  int32_t alphaPoint_ = 0;
};

TEST_F(RoundTrip, WriteCloseReadKeepsEveryRecordAndSetting) {
  const std::string path = dir_ / "road.pro";
  int32_t lockState = 0;
  ASSERT_EQ(DN_NewProject(path.c_str(), &lockState), 0);
  EXPECT_EQ(lockState, 3);
  Fill();
  ASSERT_EQ(DN_SetCogoSettings(-100, 2, 1, 1, 1, 2, 1, 1), 0);
  ASSERT_EQ(DN_SetPointSettings(500, 1, 0, 1, 0), 0);
  ASSERT_EQ(DN_SetProjectTitle("Main road"), 0);
  ASSERT_EQ(DN_SetUserSettings(1, 7), 0);
  int32_t activeRecord = 0;
  {
    // The lock is scoped to the search for the first pline and is released before the exported
    // calls that follow. The loop ends as soon as activeRecord is no longer 0.
    corvex::EngineLock lock;
    for (int32_t r = 1; r <= rec_HighWater() && !activeRecord; ++r)
      if (chk_IsRecordIndex(r) && rec_GetType(r) == corvex::PLINE)
        activeRecord = r;
  }
  ASSERT_EQ(DN_SetActiveRec(2.5, activeRecord), 0);
  const std::string settings = Settings();
  // Makes sure that the settings text really contains the active record; otherwise the later
  // comparison could pass on two texts that both lack it.
  EXPECT_NE(settings.find("record=" + std::to_string(activeRecord)), std::string::npos);
  Snapshot before = Take(true);
  before.settings = settings;
  // Fill makes five points, two plines, two sets and two texts, eleven records in all.
  ASSERT_GE(before.records.size(), 11u);
  EXPECT_NE(Dirty(), 0);

  ASSERT_EQ(DN_WriteProject(0, path.c_str(), &lockState), 0);
  EXPECT_EQ(Dirty(), 0);
  EXPECT_EQ(LockState(path), 3); // back to "Locked" after the write
  // Neither the temporary file nor the index file may remain next to the project once the write
  // has succeeded.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "road.pr~"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "road.idx"));

  // The header of the file just written.
  int32_t v[9] = {}, counts[11] = {};
  char user[32] = {};
  ASSERT_EQ(DN_ReadProjectHeader(path.c_str(), &lockState, &v[0], &v[1], &v[2], &v[3], &v[4],
                                 &v[5], &v[6], &v[7], &v[8], user, counts),
            0);
  EXPECT_EQ(lockState, 3);
  EXPECT_EQ(v[0], corvex::kDbVersion);
  EXPECT_EQ(v[1], static_cast<int32_t>(before.records.size()));
  // This is the highest plain point number, not a count: Fill uses 10 to 40, which are four
  // points. The point count of 5 checked below includes the alpha point.
  EXPECT_EQ(v[2], 40);
  EXPECT_EQ(v[3], 1);
  EXPECT_EQ(v[4], 1); // the first save
  EXPECT_STREQ(user, "Surveyor");
  EXPECT_EQ(counts[corvex::POINT], 5);
  EXPECT_EQ(LockState(path), 3); // the header read puts this user's lock back

  ASSERT_EQ(DN_CloseProject(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "road.plk"));
  // The record table can still be walked after the close; it is just empty.
  EXPECT_TRUE(Take(true).records.empty());

  ASSERT_EQ(DN_ReadProject(path.c_str(), &lockState), 0);
  EXPECT_EQ(Name(), path);
  EXPECT_EQ(Dirty(), 0);
  EXPECT_EQ(LockState(path), 3); // held while open
  // Flags are taken as they stand in memory, since they have already passed through the file;
  // before had the same conversion applied when it was taken.
  Snapshot after = Take(false);
  after.settings = Settings();
  ExpectSame(before, after);

  // A second write of the unchanged project and a read of it give the same again; the
  // header counts the save.
  ASSERT_EQ(DN_WriteProject(1, path.c_str(), &lockState), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "road.~pr")); // the backup of mode 1
  // The per-type counts are optional, so this call passes null for them.
  ASSERT_EQ(DN_ReadProjectHeader(path.c_str(), &lockState, &v[0], &v[1], &v[2], &v[3], &v[4],
                                 &v[5], &v[6], &v[7], &v[8], user, nullptr),
            0);
  EXPECT_EQ(v[4], 2);
  ASSERT_EQ(DN_CloseProject(), 0);
  // With no foreign lock in the way, the tolerant read gives the same result as the plain one.
  ASSERT_EQ(DN_ReadProjectEx(path.c_str(), &lockState), 0);
  after = Take(false);
  after.settings = Settings();
  ExpectSame(before, after);
  ASSERT_EQ(DN_CloseProject(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "road.plk"));
}

// The project title and the active record's value travel in the project-text and
// active-record settings chunks.
TEST_F(RoundTrip, TitleAndActiveValueSurvive) {
  const std::string path = dir_ / "road.pro";
  int32_t lockState = 0;
  ASSERT_EQ(DN_NewProject(path.c_str(), &lockState), 0);
  Fill();
  ASSERT_EQ(DN_SetProjectTitle("Main road"), 0);
  // Record 0 leaves the value without a record, so the value must be kept on its own.
  ASSERT_EQ(DN_SetActiveRec(2.5, 0), 0);
  const std::string before = TitleAndActiveValue();
  ASSERT_EQ(DN_WriteProject(0, path.c_str(), &lockState), 0);
  ASSERT_EQ(DN_CloseProject(), 0);
  ASSERT_EQ(DN_ReadProject(path.c_str(), &lockState), 0);
  EXPECT_EQ(TitleAndActiveValue(), before);
}

TEST_F(RoundTrip, PartialAndSettingsReadsAndCompression) {
  const std::string path = dir_ / "road.pro";
  int32_t lockState = 0;
  ASSERT_EQ(DN_NewProject(path.c_str(), &lockState), 0);
  Fill();
  ASSERT_EQ(DN_SetCogoSettings(-100, 2, 1, 1, 1, 2, 1, 1), 0);
  const std::string settings = Settings();
  Snapshot before = Take(true);
  ASSERT_EQ(DN_WriteProject(0, path.c_str(), &lockState), 0);
  ASSERT_EQ(DN_CloseProject(), 0);

  // With all the selection arguments at 0 the partial read brings in the whole project, as the
  // comparison below shows.
  ASSERT_EQ(DN_ReadPartialProject(path.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, &lockState), 0);
  EXPECT_EQ(lockState, 1);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "road.plk")); // put back as found
  EXPECT_EQ(Name(), path);
  ExpectSame(before, Take(false));
  EXPECT_EQ(Settings(), settings);

  ASSERT_EQ(DN_CloseProject(), 0);
  ASSERT_EQ(DN_ReadProjectSettings(path.c_str(), &lockState), 0);
  EXPECT_EQ(lockState, 1);
  EXPECT_TRUE(Take(false).records.empty()); // the records are not read
  // A settings read doesn't restore the active record, so just the beginning is compared. The part
  // "cogo=-100:2,1,1,1,2,1,1," takes 24 characters and " points=" 8 more, so 40 characters reach
  // into the point settings and end before the user settings.
  EXPECT_EQ(Settings().substr(0, 40), settings.substr(0, 40));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "road.plk"));

  // Compression after a deletion closes the gap and keeps every reference right.
  ASSERT_EQ(DN_CloseProject(), 0);
  ASSERT_EQ(DN_ReadProject(path.c_str(), &lockState), 0);
  {
    corvex::EngineLock lock;
    // Record 1 is point 10, the first thing Fill creates. The block releases the engine lock
    // before the exported compression call.
    rec_Delete(1);
  }
  ASSERT_EQ(DN_CompressProject(), 0);
  Snapshot compressed = Take(false);
  EXPECT_EQ(compressed.records.size(), before.records.size() - 1);
  // Eleven records become ten, renumbered without a gap, so the old highest number 11 must be
  // unused afterwards.
  EXPECT_EQ(compressed.records.count(static_cast<int32_t>(before.records.size())), 0u);
  EXPECT_EQ(compressed.points.count(10), 0u);
  // The point index must have been renumbered along with the records: each point still has to lead
  // to a record that exists.
  for (const auto &[number, record] : compressed.points)
    EXPECT_EQ(compressed.records.count(record), 1u) << number;
}

TEST_F(RoundTrip, SaveAsMovesTheLockToTheNewFile) {
  const std::string path = dir_ / "road.pro";
  const std::string copy = dir_ / "copy.pro";
  int32_t lockState = 0;
  ASSERT_EQ(DN_NewProject(path.c_str(), &lockState), 0);
  Fill();
  Snapshot before = Take(true);
  ASSERT_EQ(DN_WriteProject(0, path.c_str(), &lockState), 0);
  // Writing to a different path makes that path the open project: the name changes, the old lock
  // is removed and the new file gets one.
  ASSERT_EQ(DN_WriteProject(0, copy.c_str(), &lockState), 0);
  EXPECT_EQ(Name(), copy);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "road.plk"));
  EXPECT_EQ(LockState(copy), 3);
  ASSERT_EQ(DN_CloseProject(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "copy.plk"));
  ASSERT_EQ(DN_ReadProject(copy.c_str(), &lockState), 0);
  ExpectSame(before, Take(false));
}

namespace {

// Operation 10 needs no entry and hands back the master through the last argument. The result
// stays null if the call fails.
RefFileEntry *MasterEntry() {
  RefFileEntry *master = nullptr;
  int32_t result = 0;
  EXPECT_EQ(DN_RefFileStatus(nullptr, 10, &result, &master), 0);
  return master;
}

// Fetches the whole entry information and keeps the state. The tests see 1 for a closed reference,
// 2 for one that was read without keeping a lock and 3 for one held open with its lock.
int32_t EntryState(RefFileEntry *entry) {
  int32_t v[4], isCurrent = 0, state = 0, result = 0;
  char path[256], tag[5];
  RefFileEntry *next = nullptr;
  EXPECT_EQ(DN_RefFile_GetInfo(entry, &v[0], &v[1], &v[2], &v[3], &isCurrent, path, tag, &state,
                               &result, &next),
            0);
  return state;
}

// Takes the engine lock itself, so callers don't hold it. Returns the new record's number, 0
// meaning that no point was made.
int32_t AddPointNow(int32_t number) {
  corvex::EngineLock lock;
  int32_t error = 0, n = number;
  return dntype_PtPut(0, 0, 0, &n, 7, 8, 9, nullptr, &error);
}

} // namespace

// Takes a reference through its whole life with the operations of DN_RefFileStatus: 1 reads it, 0
// opens it with a lock, 7 makes an entry current, 9 asks for its change count, 3 saves and 5
// closes it. Name(), Take() and AddPointNow() work on whichever entry is current, so each switch
// with 7 decides what the next lines look at.
TEST_F(RoundTrip, ReferenceOpenedEditedSavedAndClosedBesideTheMaster) {
  const std::string refPath = dir_ / "ref.pro";
  const std::string masterPath = dir_ / "master.pro";
  int32_t lockState = 0, result = -1;
  ASSERT_EQ(DN_NewProject(refPath.c_str(), &lockState), 0);
  Fill();
  Snapshot ref = Take(true);
  ASSERT_EQ(DN_WriteProject(0, refPath.c_str(), &lockState), 0);
  ASSERT_EQ(DN_NewProject(masterPath.c_str(), &lockState), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "ref.plk")); // the previous project's lock went
  ASSERT_NE(AddPointNow(1), 0);
  // The lambda is called on the spot so that its engine lock ends with it, before the next
  // exported call.
  const int masterSlot = [] {
    corvex::EngineLock lock;
    return slot_GetCurrent();
  }();

  RefFileEntry *entry = nullptr;
  ASSERT_EQ(DN_RefFile_Add("ref.pro", "R1", &entry), 0); // relative to the master
  ASSERT_EQ(DN_RefFileStatus(entry, 1, &result, nullptr), 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(EntryState(entry), 2);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "ref.plk")); // reading puts the lock back
  // Operation 0 on a reference that is already read raises it from state 2 to 3 and now leaves a
  // lock file in place.
  ASSERT_EQ(DN_RefFileStatus(entry, 0, &result, nullptr), 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(EntryState(entry), 3);
  EXPECT_EQ(LockState(refPath), 3);

  // Made current, the reference shows its own records; the master's stay as they were.
  RefFileEntry *previous = nullptr;
  ASSERT_EQ(DN_RefFileStatus(entry, 7, &result, &previous), 0);
  // No switch has been made yet, so the previous entry may be reported as null or as the master.
  EXPECT_TRUE(previous == nullptr || previous == MasterEntry());
  EXPECT_EQ(Name(), refPath);
  ExpectSame(ref, Take(false));
  ASSERT_NE(AddPointNow(77), 0);
  // Taken while the reference is current and before it is saved, so the flags are reduced to what
  // the file will hold.
  Snapshot edited = Take(true);
  ASSERT_EQ(DN_RefFileStatus(MasterEntry(), 7, &result, &previous), 0);
  EXPECT_EQ(previous, entry);
  EXPECT_EQ(Name(), masterPath);
  EXPECT_EQ(Take(false).records.size(), 1u);
  ASSERT_EQ(DN_RefFileStatus(entry, 9, &result, nullptr), 0);
  EXPECT_GT(result, 0); // the reference is dirty

  // The save works on the given entry while the master stays current. It clears the change count
  // and keeps the lock.
  ASSERT_EQ(DN_RefFileStatus(entry, 3, &result, nullptr), 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(LockState(refPath), 3);
  ASSERT_EQ(DN_RefFileStatus(entry, 9, &result, nullptr), 0);
  EXPECT_EQ(result, 0);
  ASSERT_EQ(DN_RefFileStatus(entry, 5, &result, nullptr), 0);
  EXPECT_EQ(EntryState(entry), 1);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "ref.plk")) << ReadFile(dir_ / "ref.plk");
  {
    corvex::EngineLock lock;
    // Opening, saving and closing the reference must leave the master in the slot it had at the
    // start.
    EXPECT_EQ(slot_GetCurrent(), masterSlot);
  }

  // The saved reference reads back with the added point.
  ASSERT_EQ(DN_RefFileStatus(entry, 1, &result, nullptr), 0);
  ASSERT_EQ(DN_RefFileStatus(entry, 7, &result, nullptr), 0);
  ExpectSame(edited, Take(false));
  ASSERT_EQ(DN_RefFileStatus(MasterEntry(), 7, &result, nullptr), 0);

  // Closing the master closes the reference and frees its slot.
  ASSERT_EQ(DN_CloseProject(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "master.plk"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "ref.plk"));
}

TEST_F(RoundTrip, AutosaveCopiesRecoverAfterACrash) {
  const std::string masterPath = dir_ / "master.pro";
  // Created before the fork, so parent and child use the same directory.
  TempDir autosave;
  const std::string table = autosave / "AutoSave.tbl";
  const std::string expectedFile = dir_ / "expected.txt";

  // A child process works on the project, autosaves and ends without closing anything.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int32_t lockState = 0, result = -1;
    if (DN_NewProject(masterPath.c_str(), &lockState) != 0)
      _exit(2);
    Fill();
    if (DN_WriteProject(0, masterPath.c_str(), &lockState) != 0)
      _exit(3);
    AddPointNow(500); // after the save: only the copy has it
    if (DN_AutoSave_SaveProject(autosave.path().c_str(), &result) != 0 || result != 0)
      _exit(4);
    // The temporary stream is flushed and closed at the end of this statement. That matters
    // because _exit doesn't flush open streams.
    std::ofstream(expectedFile) << Text(Take(true));
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(LockState(masterPath), 3); // left behind by the crashed process, this user's
  std::string copyName;
  // Apart from the table, the autosave directory holds one file, the master's copy, whose
  // generated name is 8 characters long.
  for (const auto &f : std::filesystem::directory_iterator(autosave.path()))
    if (f.path().filename() != "AutoSave.tbl")
      copyName = f.path().filename().string();
  ASSERT_EQ(copyName.size(), 8u);
  EXPECT_NE(ReadFile(table).find("MasterProject=" + masterPath), std::string::npos);
  EXPECT_NE(ReadFile(table).find(copyName), std::string::npos);

  int32_t result = -1;
  // The parent has never opened this project itself, so its name and content come from the
  // autosave directory alone.
  ASSERT_EQ(DN_AutoSave_RecoverProject(autosave.path().c_str(), &result), 0);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(Name(), masterPath);
  // The recovered state is newer than the saved master, so it has to count as changed until it is
  // written.
  EXPECT_NE(Dirty(), 0);
  EXPECT_EQ(Text(Take(false)), ReadFile(expectedFile)); // point 500 came from the copy
  EXPECT_EQ(LockState(masterPath), 3);

  // Saving the master drops its copy; deleting the autosave leaves nothing behind.
  int32_t lockState = 0;
  ASSERT_EQ(DN_WriteProject(0, masterPath.c_str(), &lockState), 0);
  EXPECT_FALSE(std::filesystem::exists(autosave / copyName));
  ASSERT_EQ(DN_AutoSave_DeleteProject(autosave.path().c_str(), &result), 0);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(std::filesystem::is_empty(autosave.path()));
  ASSERT_EQ(DN_CloseProject(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "master.plk"));
}

TEST_F(RoundTrip, ReferenceReopensFromItsAutosaveCopy) {
  const std::string refPath = dir_ / "ref.pro";
  const std::string masterPath = dir_ / "master.pro";
  TempDir autosave;
  int32_t lockState = 0, result = -1;
  ASSERT_EQ(DN_NewProject(refPath.c_str(), &lockState), 0);
  Fill();
  ASSERT_EQ(DN_WriteProject(0, refPath.c_str(), &lockState), 0);
  ASSERT_EQ(DN_NewProject(masterPath.c_str(), &lockState), 0);
  RefFileEntry *entry = nullptr;
  ASSERT_EQ(DN_RefFile_Add(refPath.c_str(), "R1", &entry), 0);
  ASSERT_EQ(DN_RefFileStatus(entry, 0, &result, nullptr), 0);
  ASSERT_EQ(DN_RefFileStatus(entry, 7, &result, nullptr), 0);
  ASSERT_NE(AddPointNow(600), 0);
  Snapshot edited = Take(true);
  // The autosave is made with the master current, yet it must also cover the changed reference.
  ASSERT_EQ(DN_RefFileStatus(MasterEntry(), 7, &result, nullptr), 0);
  ASSERT_EQ(DN_AutoSave_SaveProject(autosave.path().c_str(), &result), 0);
  ASSERT_EQ(result, 0);
  std::string copy;
  {
    corvex::EngineLock lock;
    copy = entry->autosavePath;
  }
  ASSERT_FALSE(copy.empty());
  EXPECT_NE(ReadFile(autosave / "AutoSave.tbl").find(refPath + "="), std::string::npos);

  // The entry's project is dropped without its save (as a crash would), then opened again:
  // it comes from the copy and counts as changed.
  {
    // dn_db_FreeProjectData takes no slot, so the entry's slot is made current first and the
    // master's is restored at the end. The entry is then marked closed with no slot. Its
    // autosavePath is left as it is, which leads the next open to the copy.
    corvex::EngineLock lock;
    const int slot = entry->slot;
    const int master = slot_GetCurrent();
    slot_SetCurrent(slot);
    slot_Release(slot);
    dn_db_FreeProjectData();
    slot_Free(slot);
    slot_SetCurrent(master);
    entry->slot = -1;
    entry->state = corvex::kRefClosed;
  }
  ASSERT_EQ(DN_RefFileStatus(entry, 1, &result, nullptr), 0);
  EXPECT_EQ(result, 0);
  ASSERT_EQ(DN_RefFileStatus(entry, 9, &result, nullptr), 0);
  // The content came from the copy and not from the saved file, so the reference must report
  // unsaved changes right after opening.
  EXPECT_GT(result, 0);
  ASSERT_EQ(DN_RefFileStatus(entry, 7, &result, nullptr), 0);
  EXPECT_EQ(Name(), refPath);
  ExpectSame(edited, Take(false));
  ASSERT_EQ(DN_RefFileStatus(MasterEntry(), 7, &result, nullptr), 0);
  ASSERT_EQ(DN_AutoSave_DeleteProject(autosave.path().c_str(), &result), 0);
  EXPECT_TRUE(std::filesystem::is_empty(autosave.path()));
  ASSERT_EQ(DN_CloseProject(), 0);
}

TEST_F(RoundTrip, AnotherUsersLockAroundAReadProject) {
  // The lines after the heading hold the state, the user and the machine. The user here is
  // "mapper", while these tests run as "Surveyor", so this lock counts as someone else's.
  constexpr char kOther[] = "DunmerVale Lock File 100\nLocked\nmapper\nOFFICE\nMon\n\n";
  const std::string path = dir_ / "road.pro";
  int32_t lockState = 0;
  ASSERT_EQ(DN_NewProject(path.c_str(), &lockState), 0);
  Fill();
  Snapshot before = Take(true);
  ASSERT_EQ(DN_WriteProject(0, path.c_str(), &lockState), 0);
  ASSERT_EQ(DN_CloseProject(), 0);

  // A lock this user left behind (a crashed session) does not stop a read.
  dir_.Write("road.plk", "DunmerVale Lock File 100\nLocked\nSurveyor\nFIELDPC\nMon\n\n");
  ASSERT_EQ(DN_ReadProject(path.c_str(), &lockState), 0);
  // The machine name in this lock doesn't turn it into a foreign one; the user name matches, and
  // the state is 3.
  EXPECT_EQ(lockState, 3);
  ASSERT_EQ(DN_CloseProject(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "road.plk"));

  // Another user's lock: the plain read refuses, the tolerant one reads and says so.
  dir_.Write("road.plk", kOther);
  // The refusal is not an error: the call returns 0 and the lock state 4 is the sign that nothing
  // was read. A host has to check both.
  EXPECT_EQ(DN_ReadProject(path.c_str(), &lockState), 0); // nothing read
  EXPECT_EQ(lockState, 4);
  ASSERT_EQ(DN_ReadProjectEx(path.c_str(), &lockState), 0);
  EXPECT_EQ(lockState, 4);
  EXPECT_EQ(ReadFile(dir_ / "road.plk"), kOther);
  ExpectSame(before, Take(false));
  // Writing it back is refused and keeps the changes counted.
  ASSERT_NE(AddPointNow(900), 0);
  // Sets a known count, so that the refused write below can be shown to leave it at exactly 4.
  ASSERT_EQ(DN_SetDirtyFlag(4), 0);
  // Unlike the refused read, a refused write returns -1.
  EXPECT_EQ(DN_WriteProject(0, path.c_str(), &lockState), -1);
  EXPECT_EQ(lockState, 4);
  EXPECT_EQ(Dirty(), 4);
  EXPECT_EQ(ReadFile(dir_ / "road.plk"), kOther);
  // Saved under another name it is this user's again.
  const std::string mine = dir_ / "mine.pro";
  ASSERT_EQ(DN_WriteProject(0, mine.c_str(), &lockState), 0);
  EXPECT_EQ(Dirty(), 0);
  EXPECT_EQ(ReadFile(dir_ / "road.plk"), kOther);
  EXPECT_EQ(LockState(mine), 3);
  ASSERT_EQ(DN_CloseProject(), 0);
  EXPECT_EQ(ReadFile(dir_ / "road.plk"), kOther); // theirs survives the close
  EXPECT_FALSE(std::filesystem::exists(dir_ / "mine.plk"));

  // A new project over a path another user holds reports their lock and leaves it.
  ASSERT_EQ(DN_NewProject(path.c_str(), &lockState), 0);
  EXPECT_EQ(lockState, 4);
  ASSERT_EQ(DN_CloseProject(), 0);
  EXPECT_EQ(ReadFile(dir_ / "road.plk"), kOther);
}

TEST_F(RoundTrip, SaveAsOfAProjectWithoutALockLocksTheNewFile) {
  // A context's fresh project has no path and no lock; saving it names and locks it.
  Fill();
  Snapshot before = Take(true);
  const std::string path = dir_ / "first.pro";
  int32_t lockState = 0;
  ASSERT_EQ(DN_WriteProject(0, path.c_str(), &lockState), 0);
  EXPECT_EQ(Name(), path);
  EXPECT_EQ(LockState(path), 3);
  ASSERT_EQ(DN_CloseProject(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "first.plk"));
  ASSERT_EQ(DN_ReadProject(path.c_str(), &lockState), 0);
  ExpectSame(before, Take(false));
  // Mode 2 leaves the lock files alone.
  ASSERT_EQ(DN_CloseProject(), 0);
  const std::string other = dir_ / "second.pro";
  // The project was closed before, so this writes an empty one under a new name; the point is that
  // no lock file appears.
  ASSERT_EQ(DN_WriteProject(2, other.c_str(), &lockState), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "second.plk"));
}

// Recovery takes the reference list from the master's copy and reopens the references from
// theirs.
TEST_F(RoundTrip, RecoveryReopensReferencesFromTheirCopies) {
  const std::string refPath = dir_ / "ref.pro";
  const std::string masterPath = dir_ / "master.pro";
  TempDir autosave;
  const std::string expectedFile = dir_ / "expected.txt";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child adds the reference to the master, changes it and autosaves with the master current.
  // The expected text is written while the reference is current, because Take sees the current
  // project alone. The exit codes 2 to 5 name the failed step.
  if (child == 0) {
    int32_t lockState = 0, result = -1;
    if (DN_NewProject(refPath.c_str(), &lockState) != 0)
      _exit(2);
    Fill();
    if (DN_WriteProject(0, refPath.c_str(), &lockState) != 0 ||
        DN_NewProject(masterPath.c_str(), &lockState) != 0)
      _exit(3);
    RefFileEntry *entry = nullptr;
    if (DN_RefFile_Add("ref.pro", "R1", &entry) != 0 ||
        DN_WriteProject(0, masterPath.c_str(), &lockState) != 0)
      _exit(4);
    DN_RefFileStatus(entry, 0, &result, nullptr);
    DN_RefFileStatus(entry, 7, &result, nullptr);
    AddPointNow(600);
    std::ofstream(expectedFile) << Text(Take(true));
    DN_RefFileStatus(MasterEntry(), 7, &result, nullptr);
    if (DN_AutoSave_SaveProject(autosave.path().c_str(), &result) != 0 || result != 0)
      _exit(5);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  int32_t result = -1;
  ASSERT_EQ(DN_AutoSave_RecoverProject(autosave.path().c_str(), &result), 0);
  ASSERT_EQ(result, 0);
  int32_t count = 0;
  ASSERT_EQ(DN_RefFile_GetCount(&count), 0);
  // The master counts as an entry, so one reference gives 2.
  ASSERT_EQ(count, 2);
  RefFileEntry *entry = nullptr;
  int32_t v[4], isCurrent = 0, state = 0, entryResult = 0;
  char path[256], tag[5];
  // The entry pointers of the child mean nothing in this process. The reference is found again as
  // the entry that follows the master, delivered through the last argument.
  ASSERT_EQ(DN_RefFile_GetInfo(MasterEntry(), &v[0], &v[1], &v[2], &v[3], &isCurrent, path, tag,
                               &state, &entryResult, &entry),
            0);
  ASSERT_NE(entry, nullptr);
  // The child held the reference open with a lock, but recovery brings it back in state 2, as a
  // plain read does.
  EXPECT_EQ(EntryState(entry), 2);
  ASSERT_EQ(DN_RefFileStatus(entry, 9, &result, nullptr), 0);
  EXPECT_GT(result, 0);
  ASSERT_EQ(DN_RefFileStatus(entry, 7, &result, nullptr), 0);
  EXPECT_EQ(Text(Take(false)), ReadFile(expectedFile));
  ASSERT_EQ(DN_RefFileStatus(MasterEntry(), 7, &result, nullptr), 0);
  ASSERT_EQ(DN_AutoSave_DeleteProject(autosave.path().c_str(), &result), 0);
  EXPECT_TRUE(std::filesystem::is_empty(autosave.path()));
  ASSERT_EQ(DN_CloseProject(), 0);
}

} // namespace

namespace {

// Raises the record and point limits to 40000, which leaves room for the 30000 points of the test.
class ManyPoints : public rectest::ContextTest {
protected:
  ManyPoints()
      : ContextTest(
            {.serverIni = "[DBTYPE]\nmaxRec=40000\nmaxPt=40000\n[USER]\nLockFileOnOpen=1\n"}) {}
  TempDir dir_;
  ScopedEnv noSupportIni_{"RUZEZID", nullptr};
};

} // namespace

// Point records of many sizes lie across the read buffer's refills (1 MiB): every one is
// read back as written, and a file cut short inside the records is refused.
TEST_F(ManyPoints, RecordsAcrossTheReadBufferReadBackAsWritten) {
  const std::string path = dir_ / "many.pro";
  int32_t lockState = 0;
  ASSERT_EQ(DN_NewProject(path.c_str(), &lockState), 0);
  for (int32_t i = 0; i < 30000; ++i) {
    int32_t point = 0, record = 0;
    // The x and y steps are exact in binary, while most multiples of 0.001 are not, so z checks
    // that all digits of a double survive.
    ASSERT_EQ(DN_NewPtRec(1000.0 + 0.5 * i, 2000.0 - 0.25 * i, 0.001 * i, 0, 0, i + 1, &point,
                          &record),
              0);
    // Name lengths run from 0 to 40 and the letter changes with each record, so records start at
    // irregular offsets and a shifted read shows up as a wrong name. For i = 27 the name is 27
    // times 'B'; for i = 0, 41, 82 and so on it is empty and none is put.
    std::string name(static_cast<std::size_t>(i % 41), static_cast<char>('A' + i % 26));
    if (!name.empty()) {
      ASSERT_EQ(DN_PutRecName(record, static_cast<int32_t>(name.size()), name.data()), 0);
    }
  }
  Snapshot before = Take(true);
  ASSERT_EQ(before.records.size(), 30000u);
  ASSERT_EQ(DN_WriteProject(0, path.c_str(), &lockState), 0);
  // 3 << 19 is 1572864 bytes, one and a half times the 1 MiB buffer, so the read has to refill it
  // at least once.
  ASSERT_GT(std::filesystem::file_size(path), 3u << 19);
  ASSERT_EQ(DN_CloseProject(), 0);
  ASSERT_EQ(DN_ReadProject(path.c_str(), &lockState), 0);
  ExpectSame(before, Take(false));
  ASSERT_EQ(DN_CloseProject(), 0);

  // Cuts the file at 1048909 bytes, 333 past the first MiB, so the data runs out after a refill in
  // the middle of the records. The project is closed at this point and holds no lock that could be
  // the reason for the refusal.
  std::filesystem::resize_file(path, (1u << 20) + 333);
  EXPECT_EQ(DN_ReadProject(path.c_str(), &lockState), -1);
}
