// The editor's small dialogs.

#include "dialogs.h"

namespace trackel3d {

namespace {
// Each dialog copies its fields out of the editor's state when it is made and works on the copy,
// so closing it without Ok leaves the state as it was. Ok writes the result back and, except in
// the station search, marks the set as modified. The three mode dialogs share one class, which
// picks the field it edits by its kind.
constexpr std::size_t kFindTextLimit = 80;
}

FindSegmentDialog::FindSegmentDialog(Tk3dLocals& locals) : Tk3dDialog(locals) {
  if (!IsUnset(locals_.findStation)) text_ = FormatFixed(locals_.findStation, locals_.decimals.stationDecimals);
}

std::optional<int> FindSegmentDialog::Ok() {
  const std::string entry = text_.substr(0, kFindTextLimit);
  // The empty test must come first, as front needs at least one character.
  if (entry.empty() || entry.front() == '*') return 0;
  locals_.findStation = LeadingNumber(entry);
  return 1;
}

UndoBufferDialog::UndoBufferDialog(Tk3dLocals& locals)
    : Tk3dDialog(locals), text_(std::to_string(locals.undoBufferSize)) {}

std::optional<int> UndoBufferDialog::Ok() {
  if (text_.empty()) return std::nullopt;
  // Only the number is stored here; the editor hands it to the undo lists once the dialog has run.
  locals_.undoBufferSize = LeadingInt(text_);
  locals_.modified = 1;
  return 1;
}

PropertiesDialog::PropertiesDialog(Tk3dLocals& locals)
    : Tk3dDialog(locals),
      name_(locals.trackelName),
      interval_(FormatFixed(locals.stationInterval, locals.decimals.intervalDecimals)),
      useInterval_(locals.useStationInterval != 0) {}

std::optional<int> PropertiesDialog::Ok() {
  // A name left as it was shown keeps the characters beyond the typed limit.
  if (name_ != locals_.trackelName)
    locals_.trackelName = name_.substr(0, kTypedNameChars);
  locals_.useStationInterval = useInterval_ ? 1 : 0;
  // With the box clear the stored interval survives, whatever was typed.
  if (useInterval_) locals_.stationInterval = LeadingNumber(interval_.substr(0, 79));
  locals_.modified = 1;
  return 1;
}

ModeDialog::ModeDialog(Tk3dLocals& locals, DialogKind kind) : Tk3dDialog(locals), kind_(kind) {
  // A stored mode other than 1 selects the second button, and Ok then writes it back as 0.
  first_ = Mode() == 1;
}

// Answers a reference so that the constructor reads and Ok writes the same field.
int& ModeDialog::Mode() const {
  switch (kind_) {
    case DialogKind::SpiralMode: return locals_.spiralMode;
    case DialogKind::VerticalCurveMode: return locals_.verticalCurveMode;
    default: return locals_.crossSlopeMode;
  }
}

const char* ModeDialog::Caption() const {
  switch (kind_) {
    case DialogKind::SpiralMode: return "Trackel Spiral Definition Mode";
    case DialogKind::VerticalCurveMode: return "Trackel 3D Vertical Curve Definition Mode";
    default: return "Cross-slope Definition Mode";
  }
}

const char* ModeDialog::FirstButton() const {
  switch (kind_) {
    case DialogKind::SpiralMode: return "A-&parameter";
    case DialogKind::VerticalCurveMode: return "&Coefficient of parabola";
    default: return "&Slope";
  }
}

const char* ModeDialog::SecondButton() const {
  switch (kind_) {
    case DialogKind::SpiralMode: return "Spiral &length";
    case DialogKind::VerticalCurveMode: return "&Radius at vertex";
    default: return "&Percent slope";
  }
}

std::optional<int> ModeDialog::Ok() {
  Mode() = first_ ? 1 : 0;
  locals_.modified = 1;
  return 1;
}

}  // namespace trackel3d
