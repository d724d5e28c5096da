// Thousands of mixed edits with undo and redo, checked after every step against a simple
// model of the records.
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/file/dn_db.h"
#include "core/records/rec.h"
#include "core/records/points.h"
#include "core/tests/rec_test_util.h"
#include "core/runtime/undo.h"
#include "corvex.h"
#include "testing/engine_fixture.h"

using namespace corvex;
using corvex::testing::CurrentProject;

namespace {

// Runs 4000 random steps of commands, undos, redos and compressions on the record table and
// mirrors each in a map from record number to expected contents. A command saves a copy of the
// whole map before it edits; undo and redo move such copies between two stacks while the engine
// replays its own entries. After each step the table and the map must agree.
struct ModelRecord {
  int type = 0;
  double x = 0;
  std::string name;
  int32_t pointNumber = 0;
  std::vector<uint32_t> points; // a breakline's point numbers
  bool operator==(const ModelRecord &) const = default;
};
using Model = std::map<int32_t, ModelRecord>;

// Commands kept undoable by the model: each touches at most 3 records, twice with a
// sub-step, so 12 commands fill at most 72 of the ring's 100 entries and none is dropped.
constexpr std::size_t kDepth = 12;

class RandomEdits : public rectest::ProjectTest {
protected:
  void SetUp() override {
    ProjectTest::SetUp();
    if (HasFatalFailure())
      return;
    // kDepth is worked out for a ring of 100 entries; with a smaller one the engine could drop
    // commands that undo_ still expects to take back.
    ASSERT_EQ(undo_GetSize(), 100);
  }

  // Compares every record of the table with the model.
  void Check(int step) {
    // Map keys are sorted, so the last one is the highest live record, and the table's high-water
    // mark must fall back when that record goes.
    int32_t high = model_.empty() ? 0 : model_.rbegin()->first;
    ASSERT_EQ(rec_HighWater(), high) << "step " << step;
    for (int32_t r = 1; r <= high; ++r) {
      RecordBody *b = rec_GetBody(r);
      auto it = model_.find(r);
      if (it == model_.end()) {
        ASSERT_EQ(b, nullptr) << "step " << step << " record " << r;
        continue;
      }
      ASSERT_NE(b, nullptr) << "step " << step << " record " << r;
      const ModelRecord &m = it->second;
      ASSERT_EQ(b->Type(), m.type) << "step " << step << " record " << r;
      ASSERT_EQ(rec_GetType(r), m.type) << "step " << step << " record " << r;
      ASSERT_EQ(b->name, m.name) << "step " << step << " record " << r;
      if (m.type == POINT) {
        auto *p = static_cast<PointBody *>(b);
        ASSERT_EQ(p->x, m.x) << "step " << step << " record " << r;
        ASSERT_EQ(static_cast<int32_t>(p->number & kPointNumberMask), m.pointNumber);
        // Point numbers have their own lookup to the record, which undo and redo must restore
        // along with the body.
        ASSERT_TRUE(dntype_PtExists(m.pointNumber)) << "step " << step;
        ASSERT_EQ(*rec_PointEntry(m.pointNumber), r) << "step " << step;
      } else {
        auto *bl = static_cast<BlBody *>(b);
        std::vector<uint32_t> points(bl->Points(), bl->Points() + bl->h.count);
        ASSERT_EQ(points, m.points) << "step " << step << " record " << r;
      }
    }
  }

  // Type 0 matches every record. The result is 0 when none fits, which cannot be mistaken for a
  // record because their numbers start at 1.
  int32_t Pick(int type) {
    std::vector<int32_t> live;
    for (const auto &[r, m] : model_)
      if (type == 0 || m.type == type)
        live.push_back(r);
    if (live.empty())
      return 0;
    return live[std::uniform_int_distribution<std::size_t>(0, live.size() - 1)(rng_)];
  }

  std::string Name() { return "N" + std::to_string(rng_() % 1000); }

  void Edit() {
    switch (rng_() % 9) {
    case 0:
    case 1: { // a new point
      int32_t pn = nextPoint_++;
      double x = static_cast<double>(rng_() % 10000) / 8;
      std::string name = Name();
      int32_t r = rectest::AddPoint(pn, x, 1, 2, 4);
      ASSERT_GT(r, 0);
      ASSERT_EQ(model_.count(r), 0u);
      rec_PutNameRaw(rec_GetBody(r), name.c_str());
      model_[r] = ModelRecord{POINT, x, name, pn, {}};
      break;
    }
    case 2: { // a new breakline
      std::vector<uint32_t> points(rng_() % 5);
      for (auto &p : points)
        p = static_cast<uint32_t>(1 + rng_() % 500);
      int32_t error = 0;
      int32_t r = rec_Add(BL, 4 | 8, static_cast<int>(points.size()), &error);
      ASSERT_GT(r, 0);
      ASSERT_EQ(model_.count(r), 0u);
      rec_InitFlags(r, BL, 1);
      std::copy(points.begin(), points.end(), static_cast<BlBody *>(rec_GetBody(r))->Points());
      model_[r] = ModelRecord{BL, 0, "", 0, points};
      break;
    }
    case 3: { // move a point
      int32_t r = Pick(POINT);
      if (!r)
        break;
      double x = static_cast<double>(rng_() % 10000) / 4;
      // The save must come before the direct write, or undo would have no old x to put back.
      undo_SaveBefore(r);
      static_cast<PointBody *>(rec_GetBody(r))->x = x;
      model_[r].x = x;
      break;
    }
    case 4: { // rename
      int32_t r = Pick(0);
      if (!r)
        break;
      std::string name = Name();
      int32_t error = 0;
      ASSERT_EQ(rec_PutName(r, name.c_str(), &error), 1);
      model_[r].name = name;
      break;
    }
    case 5: { // resize a breakline and set its last point
      int32_t r = Pick(BL);
      if (!r)
        break;
      int n = static_cast<int>(rng_() % 6);
      int32_t error = 0;
      RecordBody *b = rec_Modify(r, 8, n, &error);
      ASSERT_NE(b, nullptr);
      ModelRecord &m = model_[r];
      // Points kept by the resize hold their values and added ones must be 0: {7, 9} resized to 4
      // with v = 30 becomes {7, 9, 0, 30}.
      m.points.resize(static_cast<std::size_t>(n), 0);
      if (n > 0) {
        uint32_t v = static_cast<uint32_t>(rng_() % 500);
        static_cast<BlBody *>(rec_GetBody(r))->Points()[n - 1] = v;
        m.points.back() = v;
      }
      break;
    }
    case 6: { // delete
      int32_t r = Pick(0);
      if (!r)
        break;
      rec_Delete(r);
      model_.erase(r);
      break;
    }
    case 7: { // mark and delete
      int32_t r = Pick(0);
      if (!r)
        break;
      int32_t error = 0;
      // A marked record counts as gone at once: Check expects no body for it, just as after
      // rec_Delete.
      rec_MarkDeleted(r, &error);
      ASSERT_EQ(error, 0);
      model_.erase(r);
      break;
    }
    case 8: { // copy a breakline
      int32_t r = Pick(BL);
      if (!r)
        break;
      int32_t error = 0;
      int32_t copy = rec_CopyWithin(r, &error);
      ASSERT_GT(copy, 0);
      ASSERT_EQ(model_.count(copy), 0u);
      model_[copy] = model_[r];
      break;
    }
    }
  }

  void Command() {
    undo_NextCommand(0);
    undo_.push_back(model_);
    if (undo_.size() > kDepth)
      undo_.erase(undo_.begin());
    redo_.clear();
    dn_db_ClearDirty();
    int edits = 1 + static_cast<int>(rng_() % 3);
    for (int i = 0; i < edits; ++i) {
      // No new snapshot is taken here, since one undo takes back the command with all its
      // sub-steps.
      if (i > 0 && rng_() % 4 == 0)
        undo_NextCommand(-1); // a sub-step of the same command
      Edit();
    }
  }

  // Needs a non-empty undo_, which the test's choice of step ensures. The current model goes to
  // redo_ before the older one replaces it.
  void Undo() {
    int32_t count = 0;
    ASSERT_EQ(DN_SelectUndoRecs(0, &count), 0);
    ASSERT_GE(count, 0);
    ASSERT_EQ(DN_UndoCommand(0), 0);
    redo_.push_back(model_);
    model_ = undo_.back();
    undo_.pop_back();
  }

  void Redo() {
    int32_t count = 0;
    ASSERT_EQ(DN_SelectRedoRecs(0, &count), 0);
    ASSERT_GT(count, 0);
    ASSERT_EQ(DN_RedoCommand(0), 0);
    undo_.push_back(model_);
    model_ = redo_.back();
    redo_.pop_back();
  }

  // Live records are renumbered from 1 without gaps in their old order: 2, 5 and 9 become 1, 2 and
  // 3. Saved models still use the old numbers, so both stacks are emptied.
  void Compress() {
    dn_db_CompressProject();
    Model renumbered;
    int32_t next = 0;
    for (auto &[r, m] : model_)
      renumbered[++next] = m;
    model_ = renumbered;
    undo_.clear();
    redo_.clear();
  }

  std::mt19937 rng_{20240611};
  Model model_;
  std::vector<Model> undo_, redo_;
  // Not wound back by undo, so a point number is never given out twice.
  int32_t nextPoint_ = 1;
};

TEST_F(RandomEdits, TheTableFollowsTheModelThroughUndoAndRedo) {
  int undos = 0, redos = 0, compressions = 0;
  for (int step = 0; step < 4000; ++step) {
    unsigned roll = rng_() % 20;
    // Of the 20 rolls, 11 stand for a command, 6 for undo, 2 for redo and 1 for compression. An
    // undo or redo with nothing to work on becomes a command: roll 12 with undo_ empty runs
    // Command.
    if (roll < 11 || (roll < 17 && undo_.empty()) || (roll < 19 && roll >= 17 && redo_.empty())) {
      Command();
      if (HasFatalFailure())
        return;
      ASSERT_GT(dn_db_GetDirty(), 0) << "step " << step;
    } else if (roll < 17) {
      Undo();
      ++undos;
    } else if (roll < 19) {
      Redo();
      ++redos;
    } else {
      Compress();
      ++compressions;
    }
    if (HasFatalFailure())
      return;
    Check(step);
    if (HasFatalFailure())
      return;
  }
  // These floors make sure the random run did not spend nearly all its steps on plain commands.
  EXPECT_GT(undos, 500);
  EXPECT_GT(redos, 100);
  EXPECT_GT(compressions, 50);
}

} // namespace
