// Groups of records: the group number in every record header and the record-to-record
// links that membership follows.
#pragma once

#include <cstdint>

namespace corvex {
constexpr int32_t kMaxGroup = 65535;
constexpr uint32_t kLinkGroupStop = 1u << 31; // link word: membership stops here
constexpr uint32_t kLinkNotPlain = 1u << 30;  // link word of a group record
} // namespace corvex

// Groups keep no table of their own (the numbers live in the record headers); the reset
// of the new-project defaults has nothing to clear.
void group_Reset();
// The highest group number of any record, 0 when none.
int32_t group_HighestUsed();
// The lowest record number with group number n, 0 when none.
int32_t group_IsUsed(int32_t n);
// 1 when no group is used; else the lowest unused number up to the highest used, or
// group_NextAvailable when all are used.
int32_t group_FirstAvailable();
// Highest used + 1, or 0 beyond 65535.
int32_t group_NextAvailable();
// 1 when `record` belongs to `group` (following the link words, at most 21 steps, up to
// `stop`); `plain` is cleared when the record is the group itself or the group's link
// word has bit 30.
int group_IsMember(int32_t record, int32_t group, int32_t stop, int *plain);
