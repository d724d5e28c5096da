// Undo journal: the ring of before-images, the selection of the records an undo or redo
// touches, and the swap of images with the live records.
#include "core/runtime/undo.h"

#include <cstdlib>
#include <new>

#include "core/file/dn_db.h"
#include "core/records/rec.h"
#include "core/records/rec_changes.h"
#include "core/records/layer.h"
#include "core/records/plines.h"
#include "core/records/points.h"

using namespace corvex;

// Keeps copies of records as they were before a change, in a ring of entries tagged with command
// numbers, and swaps them back to undo or redo. undo_SaveBefore has to run before a record is
// altered; undo_NextCommand decides which saves belong together. An undo is two calls:
// undo_SelectUndoRecs marks and counts the records and leaves the starting command in walkCommand,
// then undo_Undo walks back from position using it; redo pairs up the same way and walks forward.
// Since a restore exchanges image and live record, the same entries serve both directions.
int undo_AllocState(ProjectState *state) { return AllocBlock<UndoJournal>(state, kUndoBlock); }

void undo_FreeState(ProjectState *state) { FreeBlock<UndoJournal>(state, kUndoBlock); }

UndoJournal *undo_Journal() { return CurrentBlock<UndoJournal>(kUndoBlock); }

namespace {

constexpr int kCommandStep = 256;

void FreeEntry(UndoEntry &e) {
  e.body.reset();
  e.command = 0;
  e.record = -1;
  e.flags = 0;
}

UndoEntry &At(UndoJournal &j, int index) { return j.entries[static_cast<std::size_t>(index)]; }

int Prev(const UndoJournal &j, int index) { return index == 0 ? j.size - 1 : index - 1; }
int Next(const UndoJournal &j, int index) { return (index + 1) % j.size; }

// With the default distance of 256, sub-steps 257 and 258 belong together, while the next whole
// command, 258 + 256 = 514, is 256 away from 258 and stays out. A distance of 1 takes a single
// command number.
bool Within(int32_t command, int32_t start, int distance) {
  return std::abs(static_cast<long>(command) - static_cast<long>(start)) < distance;
}

int Distance(int distance) { return distance == 0 ? kCommandStep : distance; }

// Selects the live record after a restore: select 1 when it is non-empty and not an
// attribute record, else cleared.
void MarkRestored(int32_t record) {
  RecordFlagWord f = rec_GetFlags(record);
  int type = f & flag::kTypeMask;
  if (type != 0 && type != ATTRIBUTE)
    f |= flag::kSelect1;
  else
    f = static_cast<RecordFlagWord>(f & ~flag::kSelect1);
  rec_SetFlags(record, f);
}

void RaiseHighWater(int32_t record) {
  RecordTable *t = rec_Table();
  if (t && record > t->highWater && record < static_cast<int32_t>(t->bodies.size()))
    t->highWater = record;
}

// Keeps N the highest record in use after images of empty slots came back.
void TrimHighWater() {
  RecordTable *t = rec_Table();
  while (t && t->highWater > 0 && !t->bodies[static_cast<std::size_t>(t->highWater)]) {
    // The flag word goes with the mark: with 11 and 12 empty and 10 in use, a mark of 12 drops to
    // 10 and both words become 0.
    t->flags[static_cast<std::size_t>(t->highWater)] = 0;
    --t->highWater;
  }
}

int32_t PointNumberOf(const RecordBody *b) {
  return static_cast<int32_t>(static_cast<const PointBody *>(b)->number) & kPointNumberMask;
}

} // namespace

void undo_Init(int n) {
  UndoJournal *j = undo_Journal();
  if (!j)
    return;
  j->command = 257;
  j->position = -1;
  for (UndoEntry &e : j->entries)
    FreeEntry(e);
  if (n >= 0) {
    // Swapping with an empty vector gives the old memory back before the new ring is allocated.
    // The size stays 0 until that succeeds, so a failed allocation leaves the journal off.
    std::vector<UndoEntry>().swap(j->entries);
    j->size = 0;
    if (n > 0) {
      try {
        j->entries.resize(static_cast<std::size_t>(n));
        j->size = n;
      } catch (const std::bad_alloc &) {
        std::vector<UndoEntry>().swap(j->entries);
      }
    }
  }
}

int undo_GetSize() {
  UndoJournal *j = undo_Journal();
  return j ? j->size : 0;
}

int undo_NextCommand(int value) {
  UndoJournal *j = undo_Journal();
  if (!j)
    return 0;
  int previous = j->command;
  if (value == -1)
    j->command += 1;
  else if (value == 0)
    j->command += kCommandStep;
  else
    j->command = value;
  return previous;
}

int undo_SetEnabled(int on) {
  UndoJournal *j = undo_Journal();
  if (!j)
    return 0;
  int previous = j->savingOff ? 0 : 1;
  j->savingOff = on ? 0 : 1;
  return previous;
}

int undo_SaveBefore(int32_t record) {
  UndoJournal *j = undo_Journal();
  // A change is a change whether or not it is journaled.
  dn_db_MarkDirty();
  if (!j || j->savingOff || j->size == 0)
    return 0;
  if (j->overrun && j->command == j->lastSavedCommand)
    return 0; // the overrun command saves nothing more
  j->lastSavedCommand = j->command;
  if (j->overrun) {
    // A new command after an overrun starts with an empty ring.
    j->overrun = 0;
    for (UndoEntry &e : j->entries)
      FreeEntry(e);
    j->position = 0;
  }
  // Each record is saved once per command. This is checked before anything is freed, so
  // that saving a record again leaves the older commands' images alone.
  if (j->position >= 0) {
    int k = j->position;
    for (int steps = 0; steps < j->size; ++steps) {
      const UndoEntry &e = At(*j, k);
      if (e.command != j->command || e.record < 0)
        break;
      if (e.record == record)
        return 0;
      k = Prev(*j, k);
    }
  }
  int pos = j->position < 0 ? 0 : Next(*j, j->position);
  UndoEntry &slot = At(*j, pos);
  if (slot.command == j->command && slot.record >= 0) {
    j->position = pos;
    j->overrun = 1; // the ring is full of this command
    return 0;
  }
  if (slot.record >= 0) {
    // Free that older command wholly, so that no command is left half in the ring.
    int32_t older = slot.command;
    for (int k = pos, steps = 0; steps < j->size; ++steps, k = Next(*j, k)) {
      UndoEntry &e = At(*j, k);
      if (e.record < 0 || e.command != older)
        break;
      FreeEntry(e);
    }
  }
  j->position = pos;
  RecordTable *t = rec_Table();
  if (t && record > t->highWater)
    rec_InitFlags(record, 0, 0);
  slot.record = record;
  slot.command = j->command;
  slot.flags = rec_GetFlags(record);
  RecordBody *live = rec_GetBody(record);
  // An empty record is journaled with no body; undoing that entry empties the record again, which
  // is how a creation is undone.
  if (live) {
    slot.body = dntype_Clone(live);
    if (!slot.body) {
      // undo_Init(0) destroys the entries, slot among them, so nothing may touch slot after it. A
      // ring missing one image would restore only part of a command, and the whole history is
      // dropped instead.
      undo_Init(0);
      return 1;
    }
  }
  return 0;
}

void undo_SelectUndoRecs(int distance, int32_t *count) {
  distance = Distance(distance);
  if (count)
    *count = 0;
  UndoJournal *j = undo_Journal();
  if (!j || j->size == 0)
    return;
  if (j->overrun) {
    if (count)
      *count = -1;
    return;
  }
  if (j->position < 0)
    return;
  j->walk = j->position;
  j->walkCommand = At(*j, j->walk).command;
  rec_FlagOp(FLAG_CLEAR1, 0, 0);
  int32_t n = 0;
  for (int steps = 0; steps < j->size; ++steps) {
    const UndoEntry &e = At(*j, j->walk);
    if (j->walkCommand == 0 || e.record <= 0)
      break;
    RaiseHighWater(e.record);
    RecordFlagWord f = rec_GetFlags(e.record);
    int type = f & flag::kTypeMask;
    // A record saved by two sub-steps is counted once, since its first visit set select 1. Empty
    // and attribute records do not get the flag here and count at each visit.
    if (type == 0 || !(f & flag::kSelect1))
      ++n;
    if (type != 0 && type != ATTRIBUTE)
      rec_SetFlags(e.record, static_cast<RecordFlagWord>(f | flag::kSelect1));
    j->walk = Prev(*j, j->walk);
    if (!Within(At(*j, j->walk).command, j->walkCommand, distance))
      break;
  }
  j->walk = j->position;
  TrimHighWater();
  if (count)
    *count = n;
}

namespace {
void (*g_walkHook)() = nullptr;
} // namespace

void undo_SetWalkHook(void (*hook)()) { g_walkHook = hook; }

void undo_Undo(int distance, int32_t *error) {
  distance = Distance(distance);
  UndoJournal *j = undo_Journal();
  if (!j || j->size == 0 || j->position < 0)
    return;
  j->walk = j->position;
  for (int steps = 0; steps < j->size; ++steps) {
    const UndoEntry &e = At(*j, j->walk);
    if (!Within(e.command, j->walkCommand, distance))
      break;
    if (j->walkCommand == 0 || e.record <= 0)
      break;
    // Going from newest to oldest matters when sub-steps 257 and 258 both saved record 7: the
    // image of 258 goes back first, then that of 257, which leaves the record as it was before
    // either.
    undo_RestoreEntry(error);
    MarkRestored(j->walkRecord);
    j->walk = Prev(*j, j->walk);
  }
  // The position now names the first entry not restored, and the entries just after it can be
  // redone. If entries 0 to 4 of a ring of 100 were all undone, it is 99, and redo begins at
  // Next(99) = 0.
  j->position = j->walk;
  TrimHighWater();
  rec_ClearPointIndex();
  if (g_walkHook)
    g_walkHook();
}

void undo_SelectRedoRecs(int distance, int32_t *count) {
  distance = Distance(distance);
  if (count)
    *count = 0;
  UndoJournal *j = undo_Journal();
  if (!j || j->size == 0 || j->position < 0)
    return;
  if (j->overrun) {
    if (count)
      *count = -1;
    return;
  }
  j->walk = Next(*j, j->position);
  j->walkCommand = At(*j, j->walk).command;
  // A redo needs a command number ahead that is not lower than the one at the position. In a ring
  // filled by 257, 513, 769 and 1025, the entry after 1025 is 257 again, and the lower number
  // shows it to be old history.
  if (j->walkCommand < At(*j, j->position).command || At(*j, j->walk).record <= 0) {
    j->walkCommand = 0; // nothing to redo
    return;
  }
  rec_FlagOp(FLAG_CLEAR1, 0, 0);
  int32_t n = 0;
  for (int steps = 0; steps < j->size; ++steps) {
    const UndoEntry &e = At(*j, j->walk);
    if (e.record <= 0 || !Within(e.command, j->walkCommand, distance))
      break;
    RaiseHighWater(e.record);
    // Unlike the undo count, this one counts entries, so a record saved by two sub-steps counts
    // twice.
    ++n;
    if ((e.flags & flag::kTypeMask) != 0)
      rec_SetFlags(e.record, static_cast<RecordFlagWord>(rec_GetFlags(e.record) | flag::kSelect1));
    j->walk = Next(*j, j->walk);
  }
  j->walk = Next(*j, j->position);
  if (count)
    *count = n;
}

void undo_Redo(int distance, int32_t *error) {
  distance = Distance(distance);
  UndoJournal *j = undo_Journal();
  if (!j || j->size == 0 || j->position < 0)
    return;
  j->walk = Next(*j, j->position);
  for (int steps = 0; steps < j->size; ++steps) {
    const UndoEntry &e = At(*j, j->walk);
    if (j->walkCommand == 0 || e.record <= 0 || !Within(e.command, j->walkCommand, distance))
      break;
    undo_RestoreEntry(error);
    MarkRestored(j->walkRecord);
    j->walk = Next(*j, j->walk);
  }
  // One step back from where the walk stopped is the last entry redone; if nothing was redone,
  // this gives the old position again.
  j->position = Prev(*j, j->walk);
  TrimHighWater();
  rec_ClearPointIndex();
  if (g_walkHook)
    g_walkHook();
}

void undo_RestoreEntry(int32_t *error) {
  UndoJournal *j = undo_Journal();
  RecordTable *t = rec_Table();
  if (!j || !t || j->size == 0)
    return;
  UndoEntry &e = At(*j, j->walk);
  dn_db_MarkDirty();
  j->walkRecord = e.record;
  RaiseHighWater(e.record);
  if (e.record < 1 || e.record >= static_cast<int32_t>(t->bodies.size()))
    return;
  const auto index = static_cast<std::size_t>(e.record);
  // The live record leaves the point table and the terrain model.
  if (RecordBody *live = t->bodies[index].get()) {
    // This has to precede the swap, because it reads the point number and the layer from the
    // outgoing body.
    if (live->Type() == POINT) {
      int32_t p = PointNumberOf(live);
      if (p >= 1) {
        dntype_PtUnlinkDtm(p);
        // The point table entry is cleared only while it still names this record; another record
        // may hold the same point number by now.
        if (int32_t *entry = rec_PointEntry(p); entry && *entry == e.record) {
          *entry = 0;
          rec_PointNumberFreed(p);
        }
      }
    } else if (live->Type() == SET && live->h.layer > 0) {
      layer_ClearSetFlag(live->h.layer);
    }
  }
  // A restored record comes back with its deleted flag cleared. Flags and body are then exchanged,
  // not copied, so the entry holds what the opposite walk needs.
  RecordFlagWord restored = static_cast<RecordFlagWord>(e.flags & ~flag::kDeleted);
  e.flags = t->flags[index];
  t->flags[index] = restored;
  std::swap(e.body, t->bodies[index]);
  rec_NoteChange();
  if (RecordBody *back = t->bodies[index].get()) {
    if (back->Type() == POINT) {
      rec_PointPlaced(e.record);
      int32_t p = PointNumberOf(back);
      if (int32_t *entry = rec_PointEntry(p))
        *entry = e.record;
      if (p >= 1)
        dntype_PtUnlinkDtm(p);
    } else if (back->Type() == PLINE) {
      int32_t err = 0;
      // A failure without a code of its own is reported as 1. The walk goes on with the remaining
      // entries, and a later failure replaces the earlier code.
      if (dntype_PlineRecurveAll(e.record, &err) != 0 && error)
        *error = err ? err : 1;
    } else if (back->Type() == SET && back->h.layer > 0) {
      layer_ClearSetFlag(back->h.layer);
    }
  }
}

// Images carry layer numbers of their own, and without this step an undo would bring back the old
// numbering. With k = 3, layers 2, 3 and 5 become 2, 0 and 4.
void undo_FixLayerIndices(int k) {
  UndoJournal *j = undo_Journal();
  if (!j)
    return;
  // An image on the deleted layer goes to layer 0; those above move down by one.
  for (UndoEntry &e : j->entries)
    if (e.body && e.body->Type() != ATTRIBUTE && k > 0) {
      if (e.body->h.layer == k)
        e.body->h.layer = 0;
      else if (e.body->h.layer > k)
        --e.body->h.layer;
    }
}

void undo_FixFontIndices(int k) {
  UndoJournal *j = undo_Journal();
  if (!j)
    return;
  for (UndoEntry &e : j->entries) {
    if (!e.body || e.body->Type() != TEXT)
      continue;
    auto &tx = static_cast<TextBody &>(*e.body);
    int font = tx.FontIndex();
    // Index k is lowered as well, not just those above it: with k = 2, fonts 1, 2 and 3 become 1,
    // 1 and 2. Index 0 stays.
    if (font >= k && font > 0)
      tx.SetFontIndex(font - 1);
  }
}

void undo_FixStyleIndices(int k) {
  UndoJournal *j = undo_Journal();
  if (!j)
    return;
  auto lower = [k](int32_t &style) {
    if (style >= k && style > 0)
      --style;
  };
  for (UndoEntry &e : j->entries) {
    if (!e.body)
      continue;
    if (e.body->Type() == SET) {
      auto &st = static_cast<SetBody &>(*e.body);
      if (st.label)
        lower(st.label->style);
    } else if (e.body->Type() == TABLE) {
      auto &tb = static_cast<TableBody &>(*e.body);
      lower(tb.titleStyle);
      lower(tb.entryStyle);
    }
  }
}
