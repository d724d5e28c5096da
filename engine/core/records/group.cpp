// Group numbers of records, the record-to-record links and the group exports.
#include "core/records/group.h"

#include <vector>

#include "core/runtime/engine.h"
#include "core/records/rec.h"
#include "corvex.h"

using namespace corvex;

namespace {

// used[n] for the group numbers 0..65535 of the project's records.
std::vector<bool> UsedGroups() {
  // One pass marks the numbers in use, which spares group_FirstAvailable a scan of the records for
  // each candidate.
  std::vector<bool> used(static_cast<std::size_t>(kMaxGroup) + 1, false);
  for (int32_t r = 1; r <= rec_HighWater(); ++r)
    if (RecordBody *b = rec_GetBody(r))
      used[b->h.group] = true;
  return used;
}

bool IsLinkable(int type) {
  return type == BL || type == PLINE || type == TEXT || type == SET || type == BLOCK;
}

int TypeOf(int32_t record) {
  RecordBody *b = rec_GetBody(record);
  return b ? b->Type() : REC_EMPTY;
}

} // namespace

void group_Reset() {}

int32_t group_HighestUsed() {
  int32_t high = 0;
  for (int32_t r = 1; r <= rec_HighWater(); ++r)
    if (RecordBody *b = rec_GetBody(r); b && b->h.group > high)
      high = b->h.group;
  return high;
}

int32_t group_IsUsed(int32_t n) {
  for (int32_t r = 1; r <= rec_HighWater(); ++r)
    if (RecordBody *b = rec_GetBody(r); b && b->h.group == n)
      return r;
  return 0;
}

int32_t group_NextAvailable() {
  int32_t next = group_HighestUsed() + 1;
  // With 65535 in use this gives 0, although lower numbers may still be free; group_FirstAvailable
  // looks for those first.
  return next > kMaxGroup ? 0 : next;
}

int32_t group_FirstAvailable() {
  std::vector<bool> used = UsedGroups();
  int32_t high = 0;
  // Group 0 is left out of the search. With 1, 2 and 5 in use, high is 5 and the loop below
  // returns 3.
  for (int32_t n = kMaxGroup; n >= 1; --n)
    if (used[static_cast<std::size_t>(n)]) {
      high = n;
      break;
    }
  if (high == 0)
    return 1;
  for (int32_t n = 1; n <= high; ++n)
    if (!used[static_cast<std::size_t>(n)])
      return n;
  return group_NextAvailable();
}

int group_IsMember(int32_t record, int32_t group, int32_t stop, int *plain) {
  int dummy = 0;
  if (!plain)
    plain = &dummy;
  *plain = 1;
  // Tested before the range check, so equal numbers match even when no such record exists.
  if (record == group) {
    *plain = 0;
    return 1;
  }
  if (record < 1 || record > rec_HighWater())
    return 0;
  if (stop == 0 && group == 0)
    return 1;
  if (!IsLinkable(TypeOf(record)))
    return stop != 0 ? 1 : 0;
  int32_t current = record;
  // The step limit ends the walk when links form a ring, such as A to B and back to A, which would
  // otherwise never finish.
  for (int step = 1; step <= 21; ++step) {
    RecordBody *b = rec_GetBody(current);
    if (!b)
      return step == 2 ? 1 : (stop == 0 ? 1 : 0);
    if (current == group) {
      RecordBody *g = rec_GetBody(group);
      if (g && (g->h.link & kLinkNotPlain))
        *plain = 0;
      return 1;
    }
    if (current == stop)
      return 1;
    uint32_t link = b->h.link;
    // Comes after the comparison with the group, so a record carrying the stop bit can still match
    // as the group itself; only the way beyond it is barred.
    if ((link & kLinkGroupStop) && group != 0)
      return 0;
    auto next = static_cast<int32_t>(link & kLinkNumberMask);
    if (next == 0)
      return stop == 0 ? 1 : 0;
    if (next > rec_HighWater()) {
      // A link past the last record is wiped, top bits included, so this query can change a
      // record.
      b->h.link = 0;
      return 0;
    }
    int type = TypeOf(next);
    // A dynaview may stand in the middle of a chain, although a walk cannot start from one.
    if (IsLinkable(type) || type == DYNAVIEW) {
      current = next;
      continue;
    }
    return type == POINT ? 1 : 0;
  }
  return 0;
}

extern "C" {

// Success is also returned when no number is free; the caller sees that as 0 in n.
CORVEX_API int DN_FirstAvailableGroup(int32_t *n) {
  return Export([&] {
    if (!n)
      return kRefused;
    *n = group_FirstAvailable();
    return 0;
  });
}

CORVEX_API int DN_NextAvailableGroup(int32_t *n) {
  return Export([&] {
    if (!n)
      return kRefused;
    *n = group_NextAvailable();
    return 0;
  });
}

} // extern "C"
