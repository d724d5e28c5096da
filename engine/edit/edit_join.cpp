// Joining selected open lines end to end: all of the flagged types, or plines and sets onto
// a master record whose references follow the joined line.
#include <algorithm>
#include <new>
#include <vector>

#include "core/file/dn_db.h"
#include "core/runtime/host.h"
#include "core/records/dntype_text.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/runtime/undo.h"
#include "core/runtime/modules.h"
#include "edit/edit_lines.h"
#include "edit/polyrec.h"

using namespace corvex;

namespace {

constexpr uint32_t kRefMask = 0x3FFFFFFFu;

bool Has(int32_t r, RecordFlagWord bit) { return rec_GetBody(r) && (rec_GetFlags(r) & bit); }
void SetBits(int32_t r, RecordFlagWord on, RecordFlagWord off) {
  rec_SetFlags(r, static_cast<RecordFlagWord>((rec_GetFlags(r) | on) & ~off));
}
void MarkDeleted(int32_t r) {
  undo_SaveBefore(r);
  SetBits(r, flag::kDeleted, 0);
  dn_db_MarkDirty();
}

// The open lines of one command with their records, types and join marks.
struct Lines {
  std::vector<int32_t> records;
  std::vector<int> types;
  std::vector<Wendrel> w;
  std::vector<int> mark;
  Lines() = default;
  Lines(const Lines &) = delete;
  Lines &operator=(const Lines &) = delete;
  ~Lines() {
    for (Wendrel &x : w)
      WDRL_DeleteWendrel(&x);
  }
  std::size_t size() const { return records.size(); }
};

// The selected live records of the wanted types as stationed Wendrels; closed ones are left
// out. False on an error.
bool Collect(bool bl, bool set, bool pline, Lines &out, int32_t *error) {
  const int32_t n = rec_HighWater();
  for (int32_t r = 1; r <= n; ++r) {
    if (!Has(r, flag::kSelect1) || (rec_GetFlags(r) & flag::kDeleted))
      continue;
    const int type = rec_GetType(r);
    if (!((bl && type == BL) || (set && type == SET) || (pline && type == PLINE)))
      continue;
    Wendrel w{};
    polyrec_WendrelOfRec(r, &w, error);
    if (*error) {
      WDRL_DeleteWendrel(&w);
      return false;
    }
    if (w.count < 2 || WDRL_ClosedWendrel(&w)) {
      WDRL_DeleteWendrel(&w);
      continue;
    }
    out.records.push_back(r);
    out.types.push_back(type);
    out.w.push_back(w);
    out.mark.push_back(-1);
  }
  return true;
}

// The line that line k ended in.
std::size_t Survivor(const Lines &lines, std::size_t k) {
  std::size_t guard = 0;
  while (lines.mark[k] >= 0 && static_cast<std::size_t>(lines.mark[k]) != k &&
         guard++ < lines.size())
    k = static_cast<std::size_t>(lines.mark[k]);
  return k;
}

int TargetType(int type) { return type == PLINE ? PLINE : SET; }

// Every line that took part in a join is marked deleted; the survivors are written anew.
void DeleteJoined(const Lines &lines) {
  for (std::size_t k = 0; k < lines.size(); ++k)
    if (lines.mark[k] >= 0)
      MarkDeleted(lines.records[k]);
}

bool Survives(const Lines &lines, std::size_t k) {
  return lines.mark[k] == static_cast<int>(k) && lines.w[k].count >= 2;
}

// Writes a surviving line as a new record like its first one; returns the new record.
int32_t WriteJoined(Lines &lines, std::size_t k, int32_t *error) {
  int layer = 0, colour = 0, linetype = 0;
  rec_GetLayerColorAndLinetype(lines.records[k], &layer, &colour, &linetype);
  return polyrec_WendrelToRec(0, nullptr, 1, lines.records[k], 0, &lines.w[k],
                              TargetType(lines.types[k]), layer, colour, linetype, error);
}

} // namespace

void edit_JoinOpenLines(int bl, int set, int pline, int32_t *error) {
  int32_t local = 0;
  if (!error)
    error = &local;
  *error = 0;
  try {
    Lines lines;
    if (!Collect(bl != 0, set != 0, pline != 0, lines, error))
      return;
    const std::size_t n = lines.size();
    for (std::size_t i = 0; i < n; ++i) {
      bool joined = true;
      while (joined) {
        joined = false;
        for (std::size_t j = i + 1; j < n; ++j) {
          if (lines.types[j] != lines.types[i] || lines.w[j].count < 2 || lines.w[i].count < 2)
            continue;
          if (WDRL_JoinWendrel(&lines.w[i], &lines.w[j])) {
            lines.mark[i] = static_cast<int>(i);
            lines.mark[j] = static_cast<int>(i);
            joined = true;
            break;
          }
        }
      }
    }
    DeleteJoined(lines);
    for (std::size_t k = 0; k < n && !*error; ++k)
      if (Survives(lines, k))
        WriteJoined(lines, k, error);
  } catch (const std::bad_alloc &) {
    *error = 1;
  }
  int32_t e = 0;
  rec_MarkDeleted(0, &e); // purges every record marked deleted
}

namespace {

// Every reference to one of `old` (group words of records, text leaders, alignment records)
// moves to `made`; records changed keep before-images.
void Redirect(const std::vector<int32_t> &old, int32_t made) {
  auto isOld = [&](uint32_t ref) {
    return ref && std::find(old.begin(), old.end(), static_cast<int32_t>(ref)) != old.end();
  };
  const int32_t n = rec_HighWater();
  for (int32_t r = 1; r <= n; ++r) {
    RecordBody *b = rec_GetBody(r);
    if (!b || (rec_GetFlags(r) & flag::kDeleted) || r == made)
      continue;
    if (isOld(b->h.link & kRefMask)) {
      undo_SaveBefore(r);
      b = rec_GetBody(r);
      b->h.link = (b->h.link & ~kRefMask) | (static_cast<uint32_t>(made) & kRefMask);
      dn_db_MarkDirty();
    }
    if (b->Type() != TEXT)
      continue;
    int c1 = 0, c2 = 0, c3 = 0, c4 = 0;
    int32_t ref1 = 0, ref2 = 0;
    double v1 = 0, v2 = 0, v3 = 0;
    if (!dntype_GetTextLeader(r, &c1, &c2, &c3, &c4, &ref1, &ref2, &v1, &v2, &v3))
      continue;
    const bool first = ref1 > 0 && isOld(static_cast<uint32_t>(ref1));
    const bool second = ref2 > 0 && isOld(static_cast<uint32_t>(ref2));
    if (!first && !second)
      continue;
    undo_SaveBefore(r);
    int32_t error = 0;
    dntype_SetTextLeader(r, c1, c2, c3, c4, first ? made : ref1, second ? made : ref2, v1, v2,
                         v3, &error);
    dn_db_MarkDirty();
  }
  for (int32_t o : old)
    modules_RecordReplaced(o, made);
}

} // namespace

int edit_JoinSelect(int32_t master, int set, int pline, int32_t *error) {
  int32_t local = 0;
  if (!error)
    error = &local;
  *error = 0;
  try {
    Lines lines;
    if (!Collect(false, set != 0, pline != 0, lines, error)) {
      *error = *error ? *error : 1;
      return -1;
    }
    const std::size_t n = lines.size();
    if (n == 0)
      return 0;
    bool aborted = false;
    for (bool any = true; any && !aborted;) {
      any = false;
      for (std::size_t i = 0; i < n && !aborted; ++i) {
        if (host_PollAbort()) {
          aborted = true;
          break;
        }
        for (std::size_t j = i + 1; j < n; ++j) {
          if (lines.types[j] != lines.types[i] || lines.w[i].count < 2 || lines.w[j].count < 2)
            continue;
          const bool toMaster = lines.records[j] == master;
          const std::size_t keep = toMaster ? j : i, gone = toMaster ? i : j;
          if (!WDRL_JoinWendrel(&lines.w[keep], &lines.w[gone]))
            continue;
          lines.mark[keep] = static_cast<int>(keep);
          lines.mark[gone] = static_cast<int>(keep);
          any = true;
          if (toMaster)
            break; // line i is gone
          j = i; // the scan starts again after i
        }
      }
    }
    DeleteJoined(lines);
    for (std::size_t k = 0; k < n && !*error; ++k) {
      if (!Survives(lines, k))
        continue;
      const int32_t made = WriteJoined(lines, k, error);
      if (made > 0) {
        SetBits(made, flag::kSelect2, 0);
        std::vector<int32_t> old;
        for (std::size_t m = 0; m < n; ++m)
          if (lines.mark[m] >= 0 && Survivor(lines, m) == k)
            old.push_back(lines.records[m]);
        Redirect(old, made);
      }
      if (host_PollAbort())
        break;
    }
  } catch (const std::bad_alloc &) {
    *error = 1;
  }
  int32_t e = 0;
  rec_MarkDeleted(0, &e); // purges every record marked deleted
  if (*error) {
    *error = 1;
    return -1;
  }
  return 0;
}
