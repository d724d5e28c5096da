// The one field traverse of the process and its reset.
#include "state.h"

#include <cstdarg>
#include <cstdio>

namespace ashgrove {
namespace {

// Owns the one traverse state, built on the first State() call, and the hook that receives trace
// texts.
TraceHook g_trace = nullptr;

} // namespace

// An unknown type gives an empty string, never null.
const char *TypeCode(int32_t type) {
  static const char *const kCodes[kTypeCount] = {"BB", "TR", "SS", "CB", "RE", "BS", "FS", "EL",
                                                 "VE", "UN", "NM", "TY", "SC", "WT", "OP"};
  return type >= 0 && type < kTypeCount ? kCodes[type] : "";
}

FieldTState &State() {
  static FieldTState state;
  return state;
}

// A negative `from` counts as 0. The version grows even when no position changes, as after
// removing the last record.
void FieldTState::Renumber(int32_t from) {
  for (int32_t i = from < 0 ? 0 : from; i < Count(); ++i)
    list[static_cast<size_t>(i)]->pos = i;
  ++version;
}

// Drops the append pointer but no records, so DN_FieldTClear empties the list first.
void FieldTState::Reset() {
  appendKind = Append::kNone;
  append = nullptr;
  changed = true;
  for (bool &p : present)
    p = false;
  traverseType = 0;
  startPoint = closingPoint = 0;
  startX = startY = closingX = closingY = 0;
  startZ = closingZ = kUnset;
  closurePossible = 0;
  anglesBalanced = elevationsBalanced = 1;
  scale = 1;
  widths = ReportWidths{};
  closure = ClosureResults{};
  adjustment = AdjustmentResults{};
  ++version;
}

void SetTraceHook(TraceHook hook) { g_trace = hook; }

void Trace(const char *format, ...) {
  if (!g_trace)
    return;
  // Longer texts are cut to 255 characters.
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  g_trace(text);
}

} // namespace ashgrove
