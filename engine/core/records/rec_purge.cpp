// Deletion marks and their cascade, dead references, and the compaction of record numbers.
#include <algorithm>
#include <new>
#include <vector>

#include "core/file/dn_db.h"
#include "core/records/rec.h"
#include "core/records/rec_changes.h"
#include "core/records/rec_prefetch.h"
#include "core/records/nka.h"
#include "core/records/points.h"
#include "core/records/sets.h"
#include "core/runtime/modules.h"
#include "core/runtime/settings.h"
#include "core/runtime/undo.h"

using namespace corvex;

namespace {

bool IsMarked(int32_t number) { return (rec_GetFlags(number) & flag::kDeleted) != 0; }

// Rewrites only the deletion bit. The same word also holds the record type, so the other bits must
// survive.
void SetMark(int32_t number, bool on) {
  RecordFlagWord f = rec_GetFlags(number);
  rec_SetFlags(number, static_cast<RecordFlagWord>(on ? (f | flag::kDeleted) : (f & ~flag::kDeleted)));
}

// Returns 0 both for a point that does not exist and for one without a record. Record numbers
// start at 1, so callers can test the result as a truth value.
int32_t RecordOfPoint(int32_t p) {
  if (!dntype_PtExists(p))
    return 0;
  int32_t *entry = rec_PointEntry(p);
  return entry ? *entry : 0;
}

bool PointMarked(int32_t p) {
  int32_t r = RecordOfPoint(p);
  return r && IsMarked(r);
}

int32_t ElementPoint(uint32_t e) { return static_cast<int32_t>(e) & kPointNumberMask; }

// The types whose h.link is treated as a record number. Both the clearing of dead references and
// the renumbering rely on this list, so a type missing here would keep stale links after either.
bool HasLinkRecord(int type) {
  return type == BL || type == PLINE || type == TEXT || type == SET || type == DYNAVIEW || type == BLOCK;
}

bool RecordExists(int32_t number) { return rec_GetBody(number) != nullptr; }

} // namespace

namespace {

bool IsMarkedAttribute(int32_t number) {
  return IsMarked(number) && rec_GetType(number) == ATTRIBUTE && RecordExists(number);
}

// Removes the marked attribute records: every chain skips them first (with a before-image of
// the record that linked to one), so that their owners and the rest of the chains stay.
// Needs no memory of its own, so that a purge still completes when memory has run out.
void DeleteMarkedAttributes() {
  const int32_t n = rec_HighWater();
  bool any = false;
  for (int32_t r = n; r >= 1 && !any; --r)
    any = IsMarkedAttribute(r);
  if (!any)
    return;
  // First pass: only surviving records are relinked. The marked ones keep their own links for now,
  // because the walk below passes through them to reach the next survivor.
  for (int32_t r = 1; r <= n; ++r) {
    RecordBody *b = rec_GetBody(r);
    if (!b || IsMarkedAttribute(r))
      continue;
    const int32_t first = dntype_GetAttrLink(b);
    int32_t k = first;
    // With a chain 3 -> 5 -> 7 -> 9 where 5 and 7 are marked, record 3 ends up linked to 9. The
    // guard ends the walk after n steps should the links form a ring.
    for (int32_t guard = n; k > 0 && guard > 0 && IsMarkedAttribute(k); --guard)
      k = dntype_GetAttrLink(rec_GetBody(k));
    if (k != first) {
      undo_SaveBefore(r);
      dntype_SetAttrLink(rec_GetBody(r), k);
    }
  }
  for (int32_t r = n; r >= 1; --r) {
    if (!IsMarkedAttribute(r))
      continue;
    undo_SaveBefore(r);
    dntype_SetAttrLink(rec_GetBody(r), 0); // the rest of its chain is not its to take along
    rec_Delete(r);
  }
}

// Deletes one marked record: an attribute leaves its chain first.
void DeleteOneMarked(int32_t number) {
  if (IsMarkedAttribute(number))
    DeleteMarkedAttributes();
  else if (IsMarked(number) && rec_GetType(number) != 0)
    rec_Delete(number);
}

// Every record still marked goes: attributes first, then the others from N down.
void DeleteAllMarked() {
  DeleteMarkedAttributes();
  for (int32_t r = rec_HighWater(); r >= 1; --r)
    if (IsMarked(r) && rec_GetType(r) != 0)
      rec_Delete(r);
}

// The cascade of the marks (points kept by their raw data or by sets; texts, sets and
// blocks that depend on marked points), then the deletion of every marked record. An error
// of a set stops it before the deletion.
void Purge(int32_t *error) {
  // The fifth point setting keeps points that sets still use.
  const ProjectSettings *settings = settings_Get();
  const bool keepSetPoints = settings && settings->points.pointOpt4 != 0;
  // First pass: lifts marks from points that must stay. It has to finish before the second pass,
  // which deletes dependents according to the marks left.
  for (int32_t r = rec_HighWater(); r >= 1; --r) {
    RecordBody *b = rec_GetBody(r);
    if (!b)
      continue;
    if (b->Type() == POINT && IsMarked(r)) {
      uint32_t *raw = static_cast<PointBody *>(b)->RawWord();
      // Raw data that is present and not zero keeps the point, whatever asked for its deletion.
      if (raw && *raw != 0)
        SetMark(r, false);
    } else if (keepSetPoints && b->Type() == SET) {
      auto *st = static_cast<SetBody *>(b);
      // A set with fewer than two elements goes at once, marked or not, and so protects none of
      // its points. A marked set protects none either.
      if (st->h.count < 2) {
        rec_Delete(r);
      } else if (!IsMarked(r)) {
        for (int i = 0; i < st->h.count; ++i)
          if (int32_t pr = RecordOfPoint(ElementPoint(st->Elements()[i])); pr && IsMarked(pr))
            SetMark(pr, false);
      }
    }
  }
  // Second pass: deletes the dependents straight away but leaves marked points in place.
  // PointMarked needs their records until the last text, set and block has been checked, so the
  // points go only in DeleteAllMarked.
  for (int32_t r = rec_HighWater(); r >= 1; --r) {
    RecordBody *b = rec_GetBody(r);
    if (!b)
      continue;
    int type = b->Type();
    if (type != TEXT && type != SET && type != BLOCK)
      continue;
    if (IsMarked(r)) {
      rec_Delete(r);
      continue;
    }
    if (type == TEXT) {
      auto *tx = static_cast<TextBody *>(b);
      int32_t *a = tx->Anchors();
      if (!a)
        continue;
      // The first two anchors count only when their point is marked. The optional third also kills
      // the text when its point no longer exists; its sign is dropped first, so -57 refers to
      // point 57.
      bool dead = PointMarked(a[0]) || PointMarked(a[1]);
      if (!dead && (tx->h.presence & field::kTxThirdBit) && a[2] != 0) {
        int32_t third = a[2] < 0 ? -a[2] : a[2];
        dead = !dntype_PtExists(third) || PointMarked(third);
      }
      if (dead)
        rec_Delete(r);
    } else if (type == SET) {
      // Runs from the last element down, so that a removal does not shift the elements still to be
      // checked. The body and its count are fetched anew each time, since the previous pass may
      // have changed them.
      for (int i = b->h.count; i >= 1; --i) {
        auto *st = static_cast<SetBody *>(rec_GetBody(r));
        if (i > st->h.count)
          continue;
        int32_t p = ElementPoint(st->Elements()[i - 1]);
        if (dntype_PtExists(p) && !PointMarked(p))
          continue;
        int32_t e = 0;
        // Either a nonzero return or a nonzero e is a failure; a failure without a code is
        // reported as 1. Elements removed and records deleted so far stay that way.
        if (dntype_SetDeletePts(r, i, i, &e) != 0 || e) {
          if (error)
            *error = e ? e : 1;
          return;
        }
      }
      if (rec_GetBody(r)->h.count < 2)
        rec_Delete(r);
    } else {
      auto *bk = static_cast<BlockBody *>(b);
      if (bk->anchor != 0 && PointMarked(bk->anchor))
        rec_Delete(r);
    }
  }
  DeleteAllMarked();
}

} // namespace

namespace {

// Every marked record goes, points first with the cascade of their marks.
void DeleteEveryMarked(int32_t *error) {
  const int32_t n = rec_HighWater();
  bool anyMarked = false, anyPoint = false;
  const RecordTable *t = rec_Table();
  // Reads the type from the flag word, so no body is touched. The scan may stop at the first
  // marked point, since by then both answers are known.
  for (int32_t r = 1; t && r <= n && !anyPoint; ++r) {
    const RecordFlagWord f = t->flags[static_cast<std::size_t>(r)];
    if (f & flag::kDeleted) {
      anyMarked = true;
      anyPoint = (f & flag::kTypeMask) == POINT;
    }
  }
  if (anyPoint)
    Purge(error);
  // After a completed purge this finds nothing left; after one stopped by a set error it still
  // deletes the remaining marked records.
  if (anyMarked)
    DeleteAllMarked(); // nothing to do without a mark
}

} // namespace

// Number 0 stands for every marked record. Any other number outside 1..N marks nothing, but dead
// references are still cleared and the modules told. For a point, the purge takes all marked
// records along, not just this one.
void rec_MarkDeleted(int32_t number, int32_t *error) {
  const int32_t n = rec_HighWater();
  if (number >= 1 && number <= n) {
    SetMark(number, true);
    if (rec_GetType(number) == POINT)
      Purge(error);
    // Does nothing if the purge has lifted the mark, as it does for a point with raw data.
    DeleteOneMarked(number); // also after an error of the purge
  } else if (number == 0) {
    DeleteEveryMarked(error);
  }
  rec_ClearDeadTextRefs();
  modules_RecordsPurged();
}

void rec_MarkDeletedAll(int32_t *error, bool refsPossible, bool marksPossible) {
  if (marksPossible)
    DeleteEveryMarked(error);
  if (refsPossible)
    rec_ClearDeadTextRefs();
  modules_RecordsPurged();
}

void rec_PurgeMarked(int /*unused*/, int32_t *error) {
  Purge(error);
  rec_ClearDeadTextRefs();
  modules_RecordsPurged();
}

void rec_ClearDeadTextRefs() {
  RecordTable *t = rec_Table();
  const int32_t n = t ? t->highWater : 0;
  for (int32_t r = 1; r <= n; ++r) {
    rec_PrefetchAhead(*t, r);
    RecordBody *b = t->bodies[static_cast<std::size_t>(r)].get();
    if (!b)
      continue;
    if (b->Type() == TEXT && static_cast<TextBody *>(b)->leader) {
      // Works on a copy, so that the before-image is taken while the record still holds its old
      // references, and only if one of them changes.
      TextLeader leader = *static_cast<TextBody *>(b)->leader;
      bool changed = false;
      if (leader.ref1 >= 0) {
        if (leader.ref1 != 0 && !RecordExists(leader.ref1)) {
          leader.ref1 = 0;
          changed = true;
        }
      } else {
        // A negative ref1 refers to an alignment, counted from 0: -1 gives 0 and -4 gives 3. Zero
        // means no reference.
        int32_t k = -1 - leader.ref1;
        if (!modules_AlignmentHasRecord(k)) {
          leader.ref1 = 0;
          changed = true;
        }
      }
      if (leader.ref2 != 0 && !RecordExists(leader.ref2)) {
        leader.ref2 = 0;
        changed = true;
      }
      if (changed) {
        undo_SaveBefore(r);
        *static_cast<TextBody *>(rec_GetBody(r))->leader = leader;
        dn_db_MarkDirty();
      }
      b = rec_GetBody(r);
    }
    if (HasLinkRecord(b->Type())) {
      int32_t linked = static_cast<int32_t>(b->h.link & kLinkNumberMask);
      if (linked != 0 && !RecordExists(linked)) {
        undo_SaveBefore(r);
        rec_GetBody(r)->h.link = 0;
        dn_db_MarkDirty();
      }
    }
  }
}

void dn_db_CompressProject() {
  if (dn_db_GetUserSetting(2) != 0)
    return;
  RecordTable *t = rec_Table();
  if (!t)
    return;
  // Runs while the old numbers still hold, and before undo_Init, because it saves before-images
  // itself.
  rec_ClearDeadTextRefs();
  undo_Init(-1);
  // Taken in the old numbering and translated through the map at the end.
  const int32_t activeLinear = active_GetLinear();
  const int32_t oldN = t->highWater;
  std::vector<int32_t> map;
  try {
    // The only allocation made here comes before any record moves, so running out of memory leaves
    // the table as it was.
    map.assign(static_cast<std::size_t>(oldN) + 1, 0);
  } catch (const std::bad_alloc &) {
    return; // nothing renumbered
  }
  int32_t next = 0;
  // Closes the gaps while keeping the order. With bodies at 1, 2, 4 and 6, the map sends 4 to 3
  // and 6 to 4, while 3 and 5 stay 0. Since next never exceeds r, a move only fills a slot that is
  // already empty.
  for (int32_t r = 1; r <= oldN; ++r) {
    auto &body = t->bodies[static_cast<std::size_t>(r)];
    if (!body)
      continue;
    ++next;
    map[static_cast<std::size_t>(r)] = next;
    if (next != r) {
      t->bodies[static_cast<std::size_t>(next)] = std::move(body);
      t->flags[static_cast<std::size_t>(next)] = t->flags[static_cast<std::size_t>(r)];
      t->flags[static_cast<std::size_t>(r)] = 0;
    }
  }
  // Values outside 1..oldN come back unchanged, so 0 remains "none".
  auto mapRecord = [&](int32_t v) {
    return v >= 1 && v <= oldN ? map[static_cast<std::size_t>(v)] : v;
  };
  // Slots 1..next are all filled now, so the bodies need no null check. References are translated
  // exactly once; a second run over the same record would map new numbers as if they were old.
  for (int32_t r = 1; r <= next; ++r) {
    RecordBody *b = t->bodies[static_cast<std::size_t>(r)].get();
    if (b->Type() == TEXT) {
      if (auto &leader = static_cast<TextBody *>(b)->leader) {
        // Negative values refer to alignments, not records, and must keep their number.
        if (leader->ref1 > 0)
          leader->ref1 = mapRecord(leader->ref1);
        if (leader->ref2 > 0)
          leader->ref2 = mapRecord(leader->ref2);
      }
    }
    if (HasLinkRecord(b->Type())) {
      int32_t linked = static_cast<int32_t>(b->h.link & kLinkNumberMask);
      // Only the number part is replaced; the bits outside kLinkNumberMask are carried over.
      if (linked != 0)
        b->h.link = (b->h.link & ~kLinkNumberMask) |
                    (static_cast<uint32_t>(mapRecord(linked)) & kLinkNumberMask);
    }
    if (int32_t attr = dntype_GetAttrLink(b); attr > 0)
      dntype_SetAttrLink(b, mapRecord(attr));
  }
  // The bodies here have already moved away, but a slot that had none was skipped above and may
  // still carry old flags.
  for (int32_t r = next + 1; r <= oldN; ++r) {
    t->bodies[static_cast<std::size_t>(r)].reset();
    t->flags[static_cast<std::size_t>(r)] = 0;
  }
  rec_ForgetPointPositions(); // records renumbered
  rec_NoteChange();
  modules_RecordsRenumbered(map.data(), oldN);
  t->highWater = next;
  // A hint of 0 stays 0; any other now points just past the last record, as no gaps remain below
  // it.
  if (t->freeHint != 0)
    t->freeHint = next + 1;
  if (ActiveRecordBlock *a = CurrentBlock<ActiveRecordBlock>(kActiveBlock))
    a->linear = mapRecord(activeLinear);
  nka_MapRecordRefs(map.data(), oldN);
  rec_ClearPointIndex();
  dn_db_MarkDirty();
}
