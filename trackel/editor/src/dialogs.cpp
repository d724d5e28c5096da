// The editor's small dialogs.

#include "dialogs.h"

namespace trackel3d {

namespace {
constexpr std::size_t kFindTextLimit = 80;
}

FindSegmentDialog::FindSegmentDialog(Tk3dLocals& locals) : Tk3dDialog(locals) {
  if (!IsUnset(locals_.findStation)) text_ = FormatFixed(locals_.findStation, locals_.decimals.stationDecimals);
}

std::optional<int> FindSegmentDialog::Ok() {
  const std::string entry = text_.substr(0, kFindTextLimit);
  if (entry.empty() || entry.front() == '*') return 0;
  locals_.findStation = LeadingNumber(entry);
  return 1;
}

UndoBufferDialog::UndoBufferDialog(Tk3dLocals& locals)
    : Tk3dDialog(locals), text_(std::to_string(locals.undoBufferSize)) {}

std::optional<int> UndoBufferDialog::Ok() {
  if (text_.empty()) return std::nullopt;
  locals_.undoBufferSize = LeadingInt(text_);
  locals_.modified = 1;
  return 1;
}

}  // namespace trackel3d
