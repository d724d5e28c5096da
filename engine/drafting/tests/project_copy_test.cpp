// Copying the selection between the master project and a reference project.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/records/attrib.h"
#include "core/file/dn_db.h"
#include "core/records/dynaview.h"
#include "core/runtime/engine.h"
#include "core/records/layer.h"
#include "core/records/ltype.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/file/reffile.h"
#include "core/runtime/slot.h"
#include "corvex.h"
#include "drafting/blocks.h"
#include "core/records/fonts.h"
#include "drafting/lab_seg.h"
#include "drafting/project_copy.h"
#include "edit/tests/edit_project.h"
#include "testing/engine_fixture.h"

using namespace corvex;

namespace {

// Fixture with two live projects: the master, which is current while a test body runs, and a
// reference project in a slot of its own. Tests build and select records on one side, call
// DN_RefFile_CopySelection, where nullptr stands for the master, and inspect the other side
// through InOther.
class Between : public ::testing::Test {
protected:
  corvex::testing::CurrentProject project_;
  int master_ = -1, other_ = -1;
  RefFileEntry *ref_ = nullptr;

  void SetUp() override {
    EngineLock lock;
    master_ = slot_GetCurrent();
    other_ = slot_Create();
    ASSERT_GE(other_, 0);
    // slot_InitProject works on the current slot, so the new one is made current for that call and
    // the master is put back before its reference entries are touched.
    slot_SetCurrent(other_);
    slot_InitProject();
    slot_SetCurrent(master_);
    // The master needs an entry for itself as well; it is added only if there is none yet.
    if (!reffile_Master(master_)) {
      RefFileEntry *own = nullptr;
      ASSERT_EQ(reffile_New(master_, 0, 0, 0, 0, "", "", &own), 0);
    }
    ASSERT_EQ(reffile_New(master_, 0, 0, 0, 0, "other.pro", "OTH", &ref_), 0);
    // The entry is joined to the prepared slot by hand. The copy refuses an entry whose slot is
    // -1.
    ref_->slot = other_;
    ref_->state = kRefEditing;
  }
  void TearDown() override {
    EngineLock lock;
    // The entry lets go of the slot before the slot is freed. The project data is released while
    // that project is current, and the master is current again by the time slot_Free runs.
    ref_->slot = -1;
    slot_SetCurrent(other_);
    dn_db_FreeProjectData();
    slot_SetCurrent(master_);
    slot_Free(other_);
  }
  // Runs `work` with the reference project current.
  template <class Work> void InOther(Work &&work) {
    {
      // The lock covers only the switch and is given up before the work starts; the work takes its
      // own lock where it reads engine data directly.
      EngineLock lock;
      slot_SetCurrent(other_);
    }
    // A failing ASSERT inside the work returns from that lambda only, so the master still becomes
    // current again below.
    work();
    EngineLock lock;
    slot_SetCurrent(master_);
  }
  // Returns the record index, not the point number. Sets and texts name points by number, while
  // rec_GetBody and Select want the record.
  static int32_t Point(int32_t number, double x, double y, double z = 0, int layer = 0) {
    int32_t point = 0, record = 0;
    EXPECT_EQ(DN_PutPtRec(x, y, z, layer, 0, number, 0, 0, &point, &record), 0);
    return record;
  }
  static void Select(int32_t r) { ASSERT_EQ(DN_SetRecInfo(r, 64, 1), 0); }
  // Copies are found by the kSelect2 flag they carry in the destination. Records without a body
  // are skipped, and the result is in ascending record order.
  static std::vector<int32_t> Selected2() {
    std::vector<int32_t> out;
    EngineLock lock;
    for (int32_t r = 1; r <= rec_HighWater(); ++r)
      if (rec_GetBody(r) && (rec_GetFlags(r) & flag::kSelect2))
        out.push_back(r);
    return out;
  }
  // Gives the first record of that type, or 0 for none, which cannot be mistaken for a record
  // because the scan above starts at 1.
  static int32_t OfType(const std::vector<int32_t> &records, int type) {
    EngineLock lock;
    for (int32_t r : records)
      if (rec_GetBody(r)->Type() == type)
        return r;
    return 0;
  }
};

// Point 1 exists on the other side at the same place and is shared. Point 2 is taken there by a
// point at (99, 99), so the copy gets the first free number, 3. That in turn pushes the source's
// point 3 on to 4.
TEST_F(Between, SetBringsPointsSharingIdenticalAndRenumberingClashes) {
  int32_t error = 0;
  const int roads = layer_Add("ROADS", 3, 3, 0, 1, 0, 1, 0, &error);
  ASSERT_GT(roads, 0);
  Point(1, 0, 0);
  Point(2, 10, 0);
  const int32_t p3 = Point(3, 10, 10, 0, roads);
  const int32_t pts[3] = {1, 2, 3};
  int32_t set = 0;
  ASSERT_EQ(DN_NewSetRec(roads, 0, 3, pts, &set), 0);
  Select(set);
  uint32_t groupBefore = 0, linkBefore = 0;
  {
    EngineLock lock;
    groupBefore = rec_GetBody(p3)->h.group;
    linkBefore = rec_GetBody(p3)->h.link;
  }
  int layersBefore = 0;
  InOther([&] {
    Point(1, 0, 0);   // the same point: shared
    Point(2, 99, 99); // another point under the number
    EngineLock lock;
    layersBefore = layer_Count();
  });

  {
    EngineLock lock; // a label part comes along with the point
    int32_t e = 0;
    ASSERT_NE(rec_Modify(p3, 1 | 8, 0, &e), nullptr);
    // The body is fetched again after rec_Modify has added the part, and no earlier pointer is
    // used.
    auto *b = static_cast<PointBody *>(rec_GetBody(p3));
    b->LabelPair()[0] = 0x1234;
    b->LabelPair()[1] = 0x5678;
    // These values replace the ones read earlier, so the later comparison is with the header as it
    // stood just before the copy.
    groupBefore = b->h.group;
    linkBefore = b->h.link;
  }
  ASSERT_EQ(DN_RefFile_CopySelection(nullptr, ref_), 0);
  EXPECT_EQ(slot_GetCurrent(), master_);
  {
    EngineLock lock; // the source points carry no map afterwards
    EXPECT_EQ(rec_GetBody(p3)->h.group, groupBefore);
    EXPECT_EQ(rec_GetBody(p3)->h.link, linkBefore);
  }
  InOther([&] {
    std::vector<int32_t> fresh = Selected2();
    const int32_t copy = OfType(fresh, SET);
    ASSERT_GT(copy, 0);
    int32_t a = 0, b = 0, c = 0;
    ASSERT_EQ(DN_GetSetPoint(copy, 1, &a), 0);
    ASSERT_EQ(DN_GetSetPoint(copy, 2, &b), 0);
    ASSERT_EQ(DN_GetSetPoint(copy, 3, &c), 0);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 3); // 2 is taken by another point: first free from 1
    EXPECT_EQ(c, 4);
    double x, y, z;
    EngineLock lock;
    dntype_PtGetXyz(3, &x, &y, &z);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 0);
    dntype_PtGetXyz(2, &x, &y, &z);
    EXPECT_EQ(x, 99); // the destination's own point 2 is untouched
    // rec_PointEntry leads from the point number to its record; number 4 is the copy of the
    // source's point 3, label part included.
    auto *copied3 = static_cast<PointBody *>(rec_GetBody(*rec_PointEntry(4)));
    ASSERT_NE(copied3->LabelPair(), nullptr);
    EXPECT_EQ(copied3->LabelPair()[1], 0x5678u);
    EXPECT_EQ(layer_Count(), layersBefore + 1);
    const int dest = layer_Find("ROADS");
    ASSERT_GT(dest, 0);
    EXPECT_EQ(rec_GetBody(copy)->h.layer, dest);
  });
  // A second copy of the same set adds no second layer.
  ASSERT_EQ(DN_RefFile_CopySelection(nullptr, ref_), 0);
  InOther([&] {
    EngineLock lock;
    EXPECT_EQ(layer_Count(), layersBefore + 1);
  });
}

// Point 2 lies on a layer that is locked only in the destination, and it is not copied. The set
// cannot do without it and is dropped whole, whereas the text is copied with that one reference
// set to 0.
TEST_F(Between, LockedLayerSkipsPointsAndTheSetsThatUseThem) {
  int32_t error = 0;
  const int fenced = layer_Add("FENCED", 1, 1, 0, 1, 0, 1, 0, &error);
  ASSERT_GT(fenced, 0);
  Point(1, 0, 0);
  const int32_t p2 = Point(2, 5, 5, 0, fenced);
  const int32_t pts[2] = {1, 2};
  int32_t set = 0, text = 0;
  ASSERT_EQ(DN_NewSetRec(0, 0, 2, pts, &set), 0);
  ASSERT_EQ(DN_NewTextRec(1, 1, 0, 1, 0, 1, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, "NOTE", &text), 0);
  ASSERT_EQ(DN_SetTextPts(text, 1, 2, 0), 0);
  Select(set);
  Select(text);
  InOther([&] {
    int32_t e = 0;
    // The sixth argument is 2 here and 0 for the master's layer of the same name, so it is the
    // destination's lock that counts.
    layer_Add("FENCED", 1, 1, 0, 1, 2, 1, 0, &e); // locked there
  });
  (void)p2;
  ASSERT_EQ(DN_RefFile_CopySelection(nullptr, ref_), 0);
  InOther([&] {
    std::vector<int32_t> fresh = Selected2();
    EXPECT_EQ(OfType(fresh, SET), 0); // it would name another point 2 here
    const int32_t copy = OfType(fresh, TEXT);
    ASSERT_GT(copy, 0);
    int32_t a = -1, b = -1, c = -1;
    ASSERT_EQ(DN_GetTextPts(copy, &a, &b, &c), 0);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0); // its point was not copied
  });
}

// An attribute record selected without an owner is passed over, yet the call still returns 0. Real
// failures return -1, and they too must leave the master current.
TEST_F(Between, LoneAttributeIsNotCopiedAndTheCurrentProjectStays) {
  int32_t attr = 0;
  ASSERT_EQ(DN_NewAttrRec(&attr), 0);
  Select(attr);
  ASSERT_EQ(DN_RefFile_CopySelection(nullptr, ref_), 0);
  InOther([&] { EXPECT_TRUE(Selected2().empty()); });
  // Same project on both sides, and an entry that is not open: failures, current kept.
  EXPECT_EQ(DN_RefFile_CopySelection(ref_, ref_), -1);
  EXPECT_EQ(slot_GetCurrent(), master_);
  ref_->slot = -1;
  EXPECT_EQ(DN_RefFile_CopySelection(nullptr, ref_), -1);
  EXPECT_EQ(slot_GetCurrent(), master_);
  ref_->slot = other_;
}

// Both projects hold a point named TREE1, at (3, 3) here and at (50, 50) there. For named points
// the name alone decides: the copied text is tied to the master's point despite the different
// position.
TEST_F(Between, BackFromTheReferenceWithAlphanumericNameAndSegmentStyle) {
  // The master already has the named point.
  char name[] = "TREE1";
  {
    EngineLock lock;
    int32_t n = 0;
    // The name is first turned into a point number, the point is stored under that number, and
    // only then is the name attached to it.
    ASSERT_EQ(dntype_PtParseNum(name, &n), 1);
    int32_t e = 0;
    ASSERT_GT(dntype_PtPut(0, 0, 0, &n, 3, 3, 0, nullptr, &e), 0);
    dntype_PtPutAlphaName(n, name);
  }
  int32_t styles = 0;
  {
    double off;
    int32_t cur, s[6];
    DN_GetSegmentLabelInfo(&off, &cur, &styles, &s[0], &s[1], &s[2], &s[3], &s[4], &s[5]);
  }
  int32_t text = 0;
  InOther([&] {
    int32_t n = 0, e = 0;
    EngineLock lock;
    char there[] = "TREE1";
    ASSERT_EQ(dntype_PtParseNum(there, &n), 1);
    const int32_t pt = dntype_PtPut(0, 0, 0, &n, 50, 50, 0, nullptr, &e);
    ASSERT_GT(pt, 0);
    dntype_PtPutAlphaName(n, there);
    double off;
    int32_t cur, count, s[6];
    DN_GetSegmentLabelInfo(&off, &cur, &count, &s[0], &s[1], &s[2], &s[3], &s[4], &s[5]);
    // The number of styles is raised by one first; the new last style, at index count, is then
    // filled in and named KERB.
    ASSERT_EQ(DN_SetSegmentLabelInfo(off, cur, count + 1, s[0], s[1], s[2], s[3], s[4], s[5]), 0);
    const int32_t codes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2};
    ASSERT_EQ(DN_SetSegmentLabelSettings(count, 0, codes, 0, 0, 0, 0, 0, 0, 0, "KERB"), 0);
    ASSERT_EQ(DN_NewTextRec(1, 1, 0, 1, 0, 1, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, "\\SEG=KERB", &text),
              0);
    ASSERT_EQ(DN_SetTextPts(text, n, 0, 0), 0);
    Select(text);
    Select(pt);
  });
  ASSERT_EQ(DN_RefFile_CopySelection(ref_, nullptr), 0);
  EXPECT_EQ(slot_GetCurrent(), master_);
  std::vector<int32_t> fresh = Selected2();
  EXPECT_EQ(OfType(fresh, POINT), 0); // the name exists here: used, not copied
  const int32_t copy = OfType(fresh, TEXT);
  ASSERT_GT(copy, 0);
  int32_t a = 0, b = 0, c = 0;
  ASSERT_EQ(DN_GetTextPts(copy, &a, &b, &c), 0);
  {
    EngineLock lock;
    char mine[] = "TREE1";
    int32_t n = 0;
    ASSERT_EQ(dntype_PtFindNum(mine, &n), 1);
    // The text must carry the number that TREE1 has in the master, looked up here by name.
    EXPECT_EQ(a, n);
    // The new style is appended, so its index equals the number of styles before the copy.
    EXPECT_EQ(lab_seg_FindSegStyle("\\SEG=KERB"), styles);
  }
  int32_t now = 0;
  double off;
  int32_t cur, s[6];
  DN_GetSegmentLabelInfo(&off, &cur, &now, &s[0], &s[1], &s[2], &s[3], &s[4], &s[5]);
  EXPECT_EQ(now, styles + 1);
}

TEST_F(Between, BlockInsertBringsItsDefinitionAndTheNestedOnes) {
  {
    EngineLock lock;
    int32_t error = 0;
    blocks_BeginDefinition("INNER", "", 0, 0, 0);
    blocks_DefinitionAddLine(0, 0, 1, 1);
    ASSERT_EQ(blocks_EndDefinition(&error), 1);
    // OUTER contains nothing but an insert of INNER, so INNER can reach the other project only by
    // way of that nested insert.
    blocks_BeginDefinition("OUTER", "", 0, 0, 0);
    const int32_t flags[3] = {1, 0, 0};
    const double g[9] = {1, 1, 0, 1, 1, 1, 0, 0, 0};
    blocks_PutInsert("INNER", 0, 1, flags, g, &error);
    ASSERT_EQ(blocks_EndDefinition(&error), 1);
  }
  int32_t insert = 0;
  ASSERT_EQ(DN_NewBlockInsert(0, "OUTER", 0, -1, 0, 0, 0, 0, 0, 5, 5, 0, 1, 1, 1, 0, 0, 0, &insert),
            0);
  Select(insert);
  ASSERT_EQ(DN_RefFile_CopySelection(nullptr, ref_), 0);
  InOther([&] {
    int32_t defs = 0;
    ASSERT_EQ(DN_NumBlockDefinitions(&defs), 0);
    // Only OUTER was inserted in the drawing, yet both definitions have to arrive.
    EXPECT_EQ(defs, 2);
    EngineLock lock;
    EXPECT_GE(blocks_FindDefinition("OUTER"), 0);
    EXPECT_GE(blocks_FindDefinition("INNER"), 0);
    EXPECT_GT(OfType(Selected2(), BLOCK), 0);
  });
}

TEST_F(Between, FontsAndLayerListsAreMatchedByNameOnce) {
  int32_t error = 0;
  const int a = layer_Add("A", 1, 1, 0, 1, 0, 1, 0, &error);
  const int b = layer_Add("B", 1, 1, 0, 1, 0, 1, 0, &error);
  ASSERT_GT(b, a);
  int font = -1;
  {
    EngineLock lock;
    font_AddFontFile(0, "ornate");
    font = font_FindIndex("ornate");
    // A layer list holds one byte per layer, indexed by layer; here only the byte of layer B is 1.
    std::vector<uint8_t> data(static_cast<std::size_t>(layer_Count()), 0);
    data[static_cast<std::size_t>(b)] = 1;
    layerlist_Put("ONLYB", static_cast<int>(data.size()), data.data(), &error);
  }
  ASSERT_GE(font, 0);
  int32_t t1 = 0, t2 = 0, pt = 0, rec = 0, dv = 0;
  ASSERT_EQ(DN_NewTextRec(1, 1, 0, 1, 0, 1, 0, 0, a, -1, 0, font, 0, 0, 0, 0, "ONE", &t1), 0);
  ASSERT_EQ(DN_NewTextRec(2, 2, 0, 1, 0, 1, 0, 0, a, -1, 0, font, 0, 0, 0, 0, "TWO", &t2), 0);
  DN_PutPtRec(1, 1, 1, 0, 0, 1, 0, 0, &pt, &rec);
  // The dynaview refers to text t1 by record, so the copy has to point to the new record of that
  // text and not to the old index.
  ASSERT_EQ(DN_NewDynaview(0, t1, 0, -1, 10, 20, 1, 1, 0, &dv), 0);
  {
    EngineLock lock;
    ASSERT_EQ(dynaview_SetLayerList(dv, layerlist_Find("ONLYB")), 1);
  }
  Select(t1);
  Select(t2);
  Select(dv);
  int fontsBefore = 0;
  InOther([&] {
    EngineLock lock;
    fontsBefore = font_Count();
  });
  ASSERT_EQ(DN_RefFile_CopySelection(nullptr, ref_), 0);
  InOther([&] {
    std::vector<int32_t> fresh = Selected2();
    EngineLock lock;
    // Two texts use the font, but it may be added only once.
    EXPECT_EQ(font_Count(), fontsBefore + 1);
    const int there = font_FindIndex("ornate");
    ASSERT_GE(there, 0);
    int texts = 0;
    int32_t copyOfT1 = 0, view = 0;
    for (int32_t r : fresh)
      if (rec_GetBody(r)->Type() == TEXT) {
        ++texts;
        EXPECT_EQ(static_cast<TextBody *>(rec_GetBody(r))->FontIndex(), there);
        if (std::string(static_cast<TextBody *>(rec_GetBody(r))->Chars()) == "ONE")
          copyOfT1 = r;
      } else if (rec_GetBody(r)->Type() == DYNAVIEW) {
        view = r;
      }
    EXPECT_EQ(texts, 2);
    ASSERT_GT(view, 0);
    // The dynaview shows the copy of its text and a list of that name at B's index here.
    EXPECT_EQ(static_cast<int32_t>(rec_GetBody(view)->h.link & kLinkNumberMask), copyOfT1);
    int32_t list = -1;
    ASSERT_EQ(dynaview_GetLayerList(view, &list), 1);
    EXPECT_EQ(list, layerlist_Find("ONLYB"));
    const int bThere = layer_Find("B");
    ASSERT_GT(bThere, 0);
    // Filled with 9 beforehand, so a byte that layerlist_GetData leaves alone cannot pass for a 0
    // or a 1.
    std::vector<uint8_t> data(static_cast<std::size_t>(layer_Count()), 9);
    ASSERT_EQ(layerlist_GetData(list, static_cast<int>(data.size()), data.data()), 0);
    // B may have another index in this project, so the list's bytes must have been moved to match
    // the layer names.
    EXPECT_EQ(data[static_cast<std::size_t>(bThere)], 1);
    EXPECT_EQ(layer_Find("A") >= 0 ? data[static_cast<std::size_t>(layer_Find("A"))] : 0, 0);
  });
}

TEST_F(Between, LinetypesAndLeaderReferencesFollowTheCopies) {
  int lt = -1;
  {
    EngineLock lock;
    LinetypeEntry e;
    std::strcpy(e.name, "DASHED2");
    e.kind = 1;
    e.elementCount = 2;
    // A dash of 2 and a gap of 1, written as a negative length, add up to the pattern length of 3.
    e.elements = {LinetypeElement{2.0, 0, -1}, LinetypeElement{-1.0, 0, -1}};
    e.patternLength = 3;
    int32_t error = 0;
    lt = ltype_Add(e, e.elements.data(), &error);
  }
  ASSERT_GT(lt, 0);
  double pts[4] = {0, 0, 10, 0};
  int32_t pline = 0, text = 0;
  ASSERT_EQ(DN_NewPlineRec(0, 0, 2, pts, &pline), 0);
  ASSERT_EQ(DN_SetRecInfo(pline, 2, lt), 0);
  ASSERT_EQ(DN_NewTextRec(5, 5, 0, 1, 0, 1, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, "TAG", &text), 0);
  // The leader names the linetype twice and the polyline once. All three are indexes of the master
  // and have to be replaced in the copy.
  ASSERT_EQ(DN_SetTextLeader(1, 2, 3, text, 1, lt, 2, lt, 0, pline), 0);
  Select(pline);
  Select(text);
  int before = 0;
  InOther([&] {
    EngineLock lock;
    before = ltype_Count();
  });
  ASSERT_EQ(DN_RefFile_CopySelection(nullptr, ref_), 0);
  InOther([&] {
    std::vector<int32_t> fresh = Selected2();
    const int32_t copyPline = OfType(fresh, PLINE), copyText = OfType(fresh, TEXT);
    ASSERT_GT(copyPline, 0);
    ASSERT_GT(copyText, 0);
    EngineLock lock;
    // The linetype is used by the polyline and twice by the leader, but the table grows by one
    // entry only.
    EXPECT_EQ(ltype_Count(), before + 1);
    const int there = ltype_Find("DASHED2");
    // 32768 is the result for a name that is not in the table, so it is ruled out before the index
    // is compared.
    ASSERT_NE(there, 32768);
    EXPECT_EQ(rec_GetBody(copyPline)->h.linetype, there);
    auto *t = static_cast<TextBody *>(rec_GetBody(copyText));
    ASSERT_TRUE(t->leader.has_value());
    EXPECT_EQ(t->leader->codes[2], there);
    EXPECT_EQ(t->leader->codes[3], there);
    EXPECT_EQ(t->leader->ref2, copyPline);
  });
}

// Only the set is selected. Its attribute comes along because the owner is copied, unlike the lone
// attribute in the earlier test, and it brings the definition LOT with it.
TEST_F(Between, AttributesComeWithTheirDefinition) {
  ASSERT_EQ(editrecs::AddTextAttribDef("LOT", "OWNER", 12), 0);
  const int32_t pts[2] = {1, 2};
  Point(1, 0, 0);
  Point(2, 5, 0);
  int32_t set = 0, index = -1;
  ASSERT_EQ(DN_NewSetRec(0, 0, 2, pts, &set), 0);
  ASSERT_EQ(DN_GetAttribDefIndex("LOT", &index), 0);
  ASSERT_EQ(DN_PutStringAttrib(index, "OWNER", set, 1, 0, "SMITH"), 0);
  Select(set);
  ASSERT_EQ(DN_RefFile_CopySelection(nullptr, ref_), 0);
  InOther([&] {
    const int32_t copy = OfType(Selected2(), SET);
    ASSERT_GT(copy, 0);
    int32_t there = -1;
    // The definition is looked up by name because its index here need not be the one it has in the
    // master.
    ASSERT_EQ(DN_GetAttribDefIndex("LOT", &there), 0);
    ASSERT_GE(there, 0);
    char value[32] = {};
    ASSERT_EQ(DN_GetStringAttrib(there, "OWNER", copy, 1, 0, value), 0);
    EXPECT_STREQ(value, "SMITH");
  });
}

} // namespace
