// Layer table: names, the layer limit, deletion with the renumbering of references, lists.
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "core/runtime/engine.h"
#include "core/records/layer.h"
#include "core/records/rec.h"
#include "core/runtime/undo.h"
#include "corvex.h"
#include "core/tests/rec_test_util.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using namespace corvex;
using corvex::testing::CurrentProject;
using corvex::testing::FakeHost;

namespace {

// Gives each test a project with a fake host, whose recorded messages the tests read back, and
// room for 1000 records and 100 points.
class Layers : public rectest::ProjectTest {
protected:
  Layers() : ProjectTest({.host = true, .maxRecords = 1000, .maxPoints = 100}) {}
  // Adds a layer that is on and unlocked, with colour 1, and returns its index. The error code is
  // dropped, so a test that needs it, or a locked layer, calls layer_Add directly.
  int Add(const char *name) {
    int32_t e = 0;
    return layer_Add(name, 1, 2, 0, 1, 0, 1, 0, &e);
  }
};

TEST_F(Layers, FreshTableHoldsLayerZeroAndNamesAreUpperCase) {
  ASSERT_EQ(layer_Count(), 1);
  // Sixteen characters of name and the closing zero.
  char name[17];
  layer_GetName(0, name);
  EXPECT_STREQ(name, "0");
  EXPECT_EQ(Add("survey"), 1);
  EXPECT_EQ(layer_Find("SURVEY"), 1);
  layer_GetName(1, name);
  EXPECT_STREQ(name, "SURVEY");
  EXPECT_EQ(Add("ABCDEFGHIJKLMNOPQRS"), 2);
  // Nineteen letters are cut to sixteen and the add still succeeds. The stored name is compared as
  // sixteen raw bytes, so the check does not depend on a closing zero in the table.
  EXPECT_EQ(std::memcmp(layer_Table()->entries[2].name, "ABCDEFGHIJKLMNOP", 16), 0);
  layer_GetName(2, name);
  EXPECT_STREQ(name, "ABCDEFGHIJKLMNOP");
}

TEST_F(Layers, TheLimitIsThreeThousand) {
  char name[17];
  // Layer 0 already takes one place, so kMaxLayers - 1 adds fill the table, and each must return
  // the next free index.
  for (int i = 1; i < kMaxLayers; ++i) {
    std::snprintf(name, sizeof name, "L%d", i);
    ASSERT_EQ(Add(name), i);
  }
  int32_t e = 0;
  // A full table answers -1 with error 21 and keeps its count.
  EXPECT_EQ(layer_Add("ONEMORE", 1, 1, 0, 1, 0, 1, 0, &e), -1);
  EXPECT_EQ(e, 21);
  EXPECT_EQ(layer_Count(), kMaxLayers);
}

TEST_F(Layers, ALockedLayerIsNotChangedByAdd) {
  int32_t e = 0;
  int k = layer_Add("LOCK", 3, 3, 0, 1, 1, 1, 0, &e);
  // Adding a name that is already there returns the existing index, whatever the case of the
  // letters. Since that layer is locked, it keeps colour 3 and does not take 9.
  EXPECT_EQ(layer_Add("lock", 9, 9, 0, 1, 0, 1, 0, &e), k);
  EXPECT_EQ(layer_Table()->entries[static_cast<std::size_t>(k)].colour, 3);
}

TEST_F(Layers, DeleteRefusesAndRenumbersReferences) {
  Add("A");
  Add("B");
  Add("C");
  int32_t e = 0;
  // Layer 0 cannot be deleted, even with no record on it.
  EXPECT_EQ(layer_Delete(0, &e), -1);
  EXPECT_EQ(e, -149);
  int32_t text = rectest::AddOfType(TEXT);
  rec_SetLayer(text, 3);
  // The text record still refers to layer 3, so the delete is refused. The error code is -150,
  // while the host message carries the number as 150.
  EXPECT_EQ(layer_Delete(3, &e), -1);
  EXPECT_EQ(e, -150);
  ASSERT_EQ(FakeHost::Get().dataMessages.size(), 2u);
  EXPECT_EQ(FakeHost::Get().dataMessages[1].first, 150);

  // A list holds one byte per layer, at the layer's index. LIST covers layers 0 to 3, SHORT covers
  // 0 and 1 and so has no byte for the layer deleted next.
  uint8_t bytes[4] = {10, 11, 12, 13};
  layerlist_Put("LIST", 4, bytes, &e);
  layerlist_Put("SHORT", 2, bytes, &e);
  layer_Table()->isolatedLayer = 3;
  // Success returns the number of layers left: 0, A, B and C less B is 3. What pointed at layer 3
  // now points at 2, LIST loses its byte 12 from the middle, and SHORT keeps its length.
  EXPECT_EQ(layer_Delete(2, &e), 3);
  EXPECT_EQ(e, 0);
  EXPECT_EQ(rec_GetBody(text)->h.layer, 2);
  EXPECT_EQ(layer_Find("C"), 2);
  EXPECT_EQ(layer_Table()->isolatedLayer, 2);
  EXPECT_EQ(layer_Table()->lists[0].data, (std::vector<uint8_t>{10, 11, 13}));
  EXPECT_EQ(layer_Table()->lists[1].data.size(), 2u);

  // When the isolated layer is itself the one deleted, the isolation falls back to 0 and not to
  // the layer that moves into its place.
  layer_Table()->isolatedLayer = 1;
  EXPECT_EQ(layer_Delete(1, &e), 2);
  EXPECT_EQ(layer_Table()->isolatedLayer, 0);
}

TEST_F(Layers, WorldOffsetOnlyInModeOne) {
  int k = Add("W");
  layer_Table()->entries[static_cast<std::size_t>(k)].worldX = 100;
  layer_Table()->entries[static_cast<std::size_t>(k)].worldY = 200;
  double x = 5, y = 5;
  // Mode 1 subtracts the layer's offset in place: 5 - 100 = -95 and 5 - 200 = -195. Both values
  // must be set again before the next call.
  layer_World2Xy(k, 1, &x, &y);
  EXPECT_EQ(x, -95.0);
  EXPECT_EQ(y, -195.0);
  x = 5, y = 5;
  layer_World2Xy(k, 0, &x, &y);
  EXPECT_EQ(x, 5.0);
}

} // namespace

namespace {

using namespace corvex;
using corvex::testing::FakeHost;

// Works on the same layer table through the DN_ calls, which answer 0 or -1 where the layer_ calls
// give an index or a count.
class LayerExports : public Layers {
protected:
  // Adds a text record in view 1 on the given layer. The view matters: DN_SetLayerInfo shifts such
  // a record with its layer's offset but leaves a view 0 point alone.
  int32_t AddPlanText(int layer, double x, double y) {
    int32_t r = rectest::AddOfType(TEXT);
    rec_SetLayer(r, layer);
    RecordFlagWord f = rec_GetFlags(r);
    // The old view bits are cleared first, otherwise the new number would be mixed with them. The
    // other flags stay as they are.
    rec_SetFlags(r, static_cast<RecordFlagWord>((f & ~flag::kViewMask) | (1 << flag::kViewShift)));
    auto *t = static_cast<TextBody *>(rec_GetBody(r));
    t->x = x;
    t->y = y;
    return r;
  }
};

TEST_F(LayerExports, NamesIndicesAndTheCurrentLayer) {
  // Starts at a value that is not the expected answer, so the check shows that the call wrote it.
  int32_t index = 7;
  ASSERT_EQ(DN_NewLayer(1, 2, 0, 1, 0, 1, 3, "road", &index), 0);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(DN_GetLayerIndex("ROAD", &index), 0);
  EXPECT_EQ(index, 1);
  // Seventeen characters are one too many. The lookup fails and also sets the index to -1, so an
  // old index does not survive a failed call.
  EXPECT_EQ(DN_GetLayerIndex("ABCDEFGHIJKLMNOPQ", &index), -1);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(DN_GetLayerIndex("NONE", &index), -1);
  // Refused: a used name, an empty or overlong name, a bad colour or linetype.
  EXPECT_EQ(DN_NewLayer(1, 2, 0, 1, 0, 1, 0, "Road", &index), -1);
  EXPECT_EQ(DN_NewLayer(1, 2, 0, 1, 0, 1, 0, "", &index), -1);
  EXPECT_EQ(DN_NewLayer(1, 2, 0, 1, 0, 1, 0, "ABCDEFGHIJKLMNOPQ", &index), -1);
  EXPECT_EQ(DN_NewLayer(257, 2, 0, 1, 0, 1, 0, "C1", &index), -1);
  EXPECT_EQ(DN_NewLayer(1, 2, 1, 1, 0, 1, 0, "C1", &index), -1);
  // The accepted side of the limits: colour 256 passes where 257 did not, and linetypes 0 and 255
  // pass where 1 did not. This makes C1 layer 2, which the rename below runs into.
  EXPECT_EQ(DN_NewLayer(256, 2, 255, 1, 0, 1, 0, "C1", &index), 0);
  char name[17] = "x";
  // A failed lookup still empties the caller's buffer.
  EXPECT_EQ(DN_GetLayerName(9, name), -1);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(DN_SetCurrentLayer("road"), 0);
  EXPECT_EQ(DN_GetCurrentLayer(name), 0);
  EXPECT_STREQ(name, "ROAD");
  EXPECT_EQ(DN_SetCurrentLayer("NONE"), -1);

  char rename[32] = "  kerb ";
  // The name is trimmed and put in upper case, and the result is written back into the argument,
  // so the caller must pass a writable buffer.
  EXPECT_EQ(DN_SetLayerName(1, rename), 0);
  EXPECT_STREQ(rename, "KERB");
  EXPECT_EQ(layer_Find("KERB"), 1);
  char clash[32] = "c1";
  // Layer 2 already has this name; case does not make it different.
  EXPECT_EQ(DN_SetLayerName(1, clash), -1);
  char same[32] = "KERB";
  // Giving a layer the name it already has is no clash, so the search for a used name must not
  // count the layer itself.
  EXPECT_EQ(DN_SetLayerName(1, same), 0);
  EXPECT_EQ(DN_SetLayerName(40, same), -1);

  double wx = 0, wy = 0;
  int32_t c, pc, lt, linked, on, lock, sel, terrain, pen;
  EXPECT_EQ(DN_GetLayerInfo(1, &wx, &wy, &c, &pc, &lt, &linked, &on, &lock, &sel, &terrain, &pen), 0);
  EXPECT_EQ(c, 1);
  EXPECT_EQ(pc, 2);
  EXPECT_EQ(pen, 0); // the pen applies only to an existing layer
  EXPECT_EQ(on, 1);
  // Layers 0, 1 and 2 exist, so 3 is the first index out of range.
  EXPECT_EQ(DN_GetLayerInfo(3, &wx, &wy, &c, &pc, &lt, &linked, &on, &lock, &sel, &terrain, &pen), -1);

  // By-layer bits: what a record placed on the layer takes.
  ASSERT_EQ(DN_PutLayerByLayerStatus(1, 1, 0, 1), 0);
  EXPECT_EQ(DN_GetLayerByLayerStatus(1, &c, &pc, &lt), 0);
  EXPECT_EQ(c, 1);
  EXPECT_EQ(pc, 0);
  EXPECT_EQ(lt, 1);
  int32_t pline = rectest::AddOfType(PLINE);
  rec_SetLayer(pline, 1);
  // With the colour and linetype bits set, the record takes 0 and 255 as its own values instead of
  // copying the layer's colour 1 and linetype 0.
  EXPECT_EQ(rec_GetBody(pline)->h.colour, 0);
  EXPECT_EQ(rec_GetBody(pline)->h.linetype, 255);
  EXPECT_EQ(DN_PutLayerByLayerStatus(7, 1, 0, 1), -1);
}

TEST_F(LayerExports, SetLayerInfoMovesPlanRecordsWithUndoAndMarksDirty) {
  int k = Add("MOVE");
  int32_t text = AddPlanText(k, 10, 20);
  int32_t other = AddPlanText(0, 10, 20);
  int32_t point = rectest::AddPoint(5, 1, 2, 3);
  rec_SetLayer(point, k); // view 0: stays
  // Clears what the setup may have marked, so that the later checks see the effect of
  // DN_SetLayerInfo alone.
  DN_SetDirtyFlag(0);
  // Starts a new undo command, so the count below covers just the records saved by the move.
  undo_NextCommand(0);
  // A change of 0.00005 moves nothing.
  ASSERT_EQ(DN_SetLayerInfo(0.00005, 0, k, 4, 5, 0, 0, 1, 0, 1, 0, 2), 0);
  EXPECT_EQ(static_cast<TextBody *>(rec_GetBody(text))->x, 10.0);
  int32_t dirty = -1;
  DN_IsProjectDirty(&dirty);
  // The call has already changed the layer's colour and pen, yet the project does not count as
  // dirty.
  EXPECT_EQ(dirty, 0);
  ASSERT_EQ(DN_SetLayerInfo(1.00005, 0, k, 4, 5, 0, 0, 1, 0, 1, 0, 2), 0);
  // Records move by the new offset less the stored one: 1.00005 - 0.00005 = 1, so 10 becomes 11.
  // The small change before was therefore stored although it moved nothing.
  EXPECT_DOUBLE_EQ(static_cast<TextBody *>(rec_GetBody(text))->x, 11.0);
  EXPECT_EQ(static_cast<TextBody *>(rec_GetBody(other))->x, 10.0);
  EXPECT_EQ(static_cast<PointBody *>(rec_GetBody(point))->x, 1.0);
  EXPECT_EQ(layer_Table()->entries[static_cast<std::size_t>(k)].worldX, 1.00005);
  EXPECT_EQ(layer_Table()->entries[static_cast<std::size_t>(k)].colour, 4);
  EXPECT_EQ(layer_Table()->entries[static_cast<std::size_t>(k)].pen, 2);
  DN_IsProjectDirty(&dirty);
  EXPECT_GT(dirty, 0);
  int32_t error = 0, count = 0;
  undo_SelectUndoRecs(0, &count);
  // One record moved, so one was saved; the text on layer 0 and the view 0 point are not in the
  // undo step.
  EXPECT_EQ(count, 1);
  undo_Undo(0, &error);
  EXPECT_EQ(static_cast<TextBody *>(rec_GetBody(text))->x, 10.0);
  EXPECT_EQ(DN_SetLayerInfo(0, 0, 99, 4, 5, 0, 0, 1, 0, 1, 0, 2), -1);
}

TEST_F(LayerExports, WorldOffsetConversions) {
  int k = Add("W");
  ASSERT_EQ(DN_SetLayerInfo(100, 200, k, 1, 1, 0, 0, 1, 0, 1, 0, 0), 0);
  double x = 0, y = 0;
  EXPECT_EQ(DN_LayerXy2World(k, 1, 5, 5, &x, &y), 0);
  // DN_LayerXy2World subtracts the offset, as layer_World2Xy does, and DN_LayerWorld2Xy adds it: 5
  // + 100 = 105. Check the sign when moving code from one set of calls to the other.
  EXPECT_EQ(x, -95.0);
  EXPECT_EQ(y, -195.0);
  EXPECT_EQ(DN_LayerXy2World(k, 0, 5, 5, &x, &y), 0);
  EXPECT_EQ(x, 5.0);
  EXPECT_EQ(DN_LayerWorld2Xy(k, 1, 5, 5, &x, &y), 0);
  EXPECT_EQ(x, 105.0);
  EXPECT_EQ(DN_LayerXy2World(9, 1, 5, 5, &x, &y), -1);
}

TEST_F(LayerExports, DeleteRefusalsAndRenumbering) {
  Add("A");
  Add("B");
  Add("C");
  int32_t e = 0;
  int locked = layer_Add("LOCKED", 1, 1, 0, 1, 1, 1, 0, &e);
  // Drops earlier host messages, so the three refusals below are the only entries and can be
  // checked by position.
  FakeHost::Get().Reset();
  EXPECT_EQ(DN_DeleteLayer(0), -1);
  // A locked layer is refused with the same number as layer 0, even when it is empty.
  EXPECT_EQ(DN_DeleteLayer(locked), -1);
  int32_t pline = rectest::AddOfType(PLINE);
  rec_SetLayer(pline, 1);
  EXPECT_EQ(DN_DeleteLayer(1), -1);
  ASSERT_EQ(FakeHost::Get().dataMessages.size(), 3u);
  EXPECT_EQ(FakeHost::Get().dataMessages[0].first, 149);
  EXPECT_EQ(FakeHost::Get().dataMessages[1].first, 149);
  EXPECT_EQ(FakeHost::Get().dataMessages[2].first, 150);
  ASSERT_EQ(FakeHost::Get().errors.size(), 3u);
  // The error entry keeps the negative code and the module name; the message for the same refusal
  // has the positive number.
  EXPECT_EQ(FakeHost::Get().errors[2].code, -150);
  EXPECT_EQ(FakeHost::Get().errors[2].module, "dn_db");

  // Undo images on the deleted layer go to layer 0, those above move down.
  int32_t onB = rectest::AddOfType(TEXT);
  rec_SetLayer(onB, 2);
  int32_t onC = rectest::AddOfType(TEXT);
  rec_SetLayer(onC, 3);
  undo_NextCommand(0);
  undo_SaveBefore(onB);
  undo_SaveBefore(onC);
  // Takes the live record off layer 2, since a record there would make the delete fail. From here
  // just its undo image still names that layer.
  rec_SetLayer(onB, 0);
  layer_Table()->isolatedLayer = 3;
  EXPECT_EQ(DN_DeleteLayer(2), 0);
  // Five layers, 0, A, B, C and LOCKED, less one.
  EXPECT_EQ(layer_Count(), 4);
  EXPECT_EQ(rec_GetBody(onC)->h.layer, 2);
  EXPECT_EQ(layer_Table()->isolatedLayer, 2);
  EXPECT_EQ(layer_Table()->currentLayer, 0);
  e = 0;
  int32_t count = 0;
  undo_SelectUndoRecs(0, &count);
  undo_Undo(0, &e);
  EXPECT_EQ(rec_GetBody(onB)->h.layer, 0);
  // The image was saved with layer 3 and has to be renumbered along with the live record. Left at
  // 3, the undo would put the record on LOCKED, which has moved down to that index.
  EXPECT_EQ(rec_GetBody(onC)->h.layer, 2);
}

TEST_F(LayerExports, IsolationFilterAndHiddenRecords) {
  int a = Add("A");
  int b = Add("B");
  int32_t ta = rectest::AddOfType(TEXT);
  rec_SetLayer(ta, a);
  int32_t tb = rectest::AddOfType(TEXT);
  rec_SetLayer(tb, b);
  int f = 0;
  EXPECT_EQ(rec_IsFilteredOut(ta, 0, 0, 0, 0, 0, 0, 0, &f), 0);
  ASSERT_EQ(DN_SetLayerIsolate(1, b), 0);
  int32_t on = 0, which = 0;
  DN_GetLayerIsolate(&on, &which);
  EXPECT_EQ(which, b);
  // While a layer is isolated, records on the others are filtered out, though their own layer is
  // on.
  EXPECT_EQ(rec_IsFilteredOut(ta, 0, 0, 0, 0, 0, 0, 0, &f), 1);
  EXPECT_EQ(rec_IsFilteredOut(tb, 0, 0, 0, 0, 0, 0, 0, &f), 0);
  DN_SetLayerIsolate(0, 0);
  // Clears the selectable bit of the layer; it counts when the second argument of
  // rec_IsFilteredOut is 1 and is ignored when that is 0.
  layer_Table()->entries[static_cast<std::size_t>(a)].flags &= static_cast<uint16_t>(~layerbit::kSelectable);
  EXPECT_EQ(rec_IsFilteredOut(ta, 1, 0, 0, 0, 0, 0, 0, &f), 1);
  EXPECT_EQ(rec_IsFilteredOut(ta, 0, 0, 0, 0, 0, 0, 0, &f), 0);
  // A record switched off is hidden unless its number comes negated.
  rec_SetFlags(tb, static_cast<RecordFlagWord>(rec_GetFlags(tb) & ~flag::kOn));
  EXPECT_EQ(rec_IsFilteredOut(tb, 0, 0, 0, 0, 0, 0, 0, &f), 1);
  EXPECT_EQ(rec_IsFilteredOut(-tb, 0, 0, 0, 0, 0, 0, 0, &f), 0);
  // Elevation filter of view 3.
  RecordFlagWord fl = rec_GetFlags(ta);
  rec_SetFlags(ta, static_cast<RecordFlagWord>((fl & ~flag::kViewMask) | (3 << flag::kViewShift)));
  static_cast<TextBody *>(rec_GetBody(ta))->z = 10;
  // Elevations are compared with a tolerance: 10 against 10.00005 passes, 10 against 11 does not.
  // A filter value of kNullCoord filters nothing out.
  EXPECT_EQ(rec_IsFilteredOut(ta, 0, 0, 1, 10.00005, 0, 0, 0, &f), 0);
  EXPECT_EQ(rec_IsFilteredOut(ta, 0, 0, 1, 11, 0, 0, 0, &f), 1);
  EXPECT_EQ(rec_IsFilteredOut(ta, 0, 0, 1, kNullCoord, 0, 0, 0, &f), 0);

  char text[128] = {};
  int32_t v1 = 0, v2 = 0, v3 = 0;
  ASSERT_EQ(DN_SetLayerFilter(1, 2, 3, "A*"), 0);
  ASSERT_EQ(DN_GetLayerFilter(&v1, &v2, &v3, text), 0);
  EXPECT_EQ(v3, 3);
  EXPECT_STREQ(text, "A*");
  EXPECT_EQ(DN_GetLayerFilter(&v1, &v2, &v3, nullptr), -1);
  int32_t count = 0;
  // All three layer names are one character long, so the single wildcard marks every layer.
  layer_MarkByFilter("?", &count);
  EXPECT_EQ(count, 3); // 0, A, B
}

TEST_F(LayerExports, LockedLayersAndSelection) {
  int32_t e = 0;
  int locked = layer_Add("LOCKED", 1, 1, 0, 1, 1, 1, 0, &e);
  int open = Add("OPEN");
  int32_t r1 = rectest::AddOfType(PLINE);
  rec_SetLayer(r1, locked);
  int32_t r2 = rectest::AddOfType(PLINE);
  rec_SetLayer(r2, locked);
  int32_t r3 = rectest::AddOfType(PLINE);
  rec_SetLayer(r3, open);
  for (int32_t r : {r1, r2, r3})
    rec_SetFlags(r, static_cast<RecordFlagWord>(rec_GetFlags(r) | flag::kSelect1 | flag::kDeleted));
  FakeHost::Get().Reset();
  sel_DropLocked(1);
  // Two records are dropped from the locked layer, but the host gets one message for the whole
  // call.
  EXPECT_EQ(FakeHost::Get().dataMessages.size(), 1u);
  // Records on locked layers lose both the selection and the deleted mark; the record on the open
  // layer stays selected.
  EXPECT_FALSE(rec_GetFlags(r1) & flag::kSelect1);
  EXPECT_FALSE(rec_GetFlags(r2) & flag::kDeleted);
  EXPECT_TRUE(rec_GetFlags(r3) & flag::kSelect1);
  EXPECT_EQ(rec_OnLockedLayerEx(r1, 0), 1);
  EXPECT_EQ(rec_OnLockedLayerEx(r3, 0), 0);
  EXPECT_EQ(DN_DeleteObjectsOnLayer(0, locked), -1);
  EXPECT_EQ(DN_DeleteObjectsOnLayer(0, open), 0);
  // A deleted record has no body any more, while the refused call left those on the locked layer
  // in place.
  EXPECT_EQ(rec_GetBody(r3), nullptr);
  EXPECT_NE(rec_GetBody(r1), nullptr);

  int32_t count = -1;
  // The lock does not stop this call. It counts r1 and r2, the two records on the locked layer.
  EXPECT_EQ(DN_OverwriteLayerRef(0, locked, 0, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(DN_OverwriteLayerRef(0, 99, 0, &count), -1);
}

TEST_F(LayerExports, LayerLists) {
  uint8_t bytes[4] = {10, 11, 12, 13};
  ASSERT_EQ(DN_SetLayerList(4, "first", bytes), 0);
  ASSERT_EQ(DN_SetLayerList(2, "SECOND", bytes), 0);
  EXPECT_EQ(DN_SetLayerList(2, "ABCDEFGHIJKLMNOPQ", bytes), -1);
  int32_t count = 0, index = 0, size = 0;
  DN_NumLayerLists(&count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(DN_GetLayerListIndex("FIRST", &index), 0);
  EXPECT_EQ(index, 0);
  // A list that is not found is no error here: the call answers 0 and reports it through index -1,
  // unlike DN_GetLayerIndex, which answers -1 as well.
  EXPECT_EQ(DN_GetLayerListIndex("NONE", &index), 0);
  EXPECT_EQ(index, -1);
  char name[17];
  EXPECT_EQ(DN_GetLayerListInfo(1, &size, name), 0);
  EXPECT_EQ(size, 2);
  EXPECT_STREQ(name, "SECOND");
  EXPECT_EQ(DN_GetLayerListInfo(2, &size, name), -1);
  uint8_t out[8] = {};
  // Copies as many bytes as asked for, not the whole list: the fourth byte, 13, stays out and the
  // buffer keeps its 0 there.
  EXPECT_EQ(DN_GetLayerList(0, 3, out), 0);
  EXPECT_EQ(out[2], 12);
  EXPECT_EQ(out[3], 0);
  // Replacing by name keeps one list.
  uint8_t other[1] = {7};
  ASSERT_EQ(DN_SetLayerList(1, "FIRST", other), 0);
  DN_NumLayerLists(&count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(DN_SetLayerListName(1, "renamed"), 0);
  EXPECT_EQ(DN_SetLayerListName(5, "X"), -1);

  // Deleting a list renumbers the dynaviews' list references.
  int32_t dv1 = rectest::AddOfType(DYNAVIEW, 8);
  int32_t dv2 = rectest::AddOfType(DYNAVIEW, 8);
  // LayerList() can give a null pointer, and the lines below write through it.
  ASSERT_NE(static_cast<DynaviewBody *>(rec_GetBody(dv1))->LayerList(), nullptr);
  *static_cast<DynaviewBody *>(rec_GetBody(dv1))->LayerList() = 0;
  *static_cast<DynaviewBody *>(rec_GetBody(dv2))->LayerList() = 1;
  EXPECT_EQ(DN_DeleteLayerList(0), 0);
  // A reference to the deleted list becomes -1, and one to list 1 follows its list down to 0.
  EXPECT_EQ(*static_cast<DynaviewBody *>(rec_GetBody(dv1))->LayerList(), -1);
  EXPECT_EQ(*static_cast<DynaviewBody *>(rec_GetBody(dv2))->LayerList(), 0);
  EXPECT_EQ(DN_DeleteLayerList(5), -1);
}

} // namespace
