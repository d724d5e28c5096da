#pragma once
// Models of the editor's small dialogs. Each edits a few fields of the
// running editor's state; the screen runs it through UiServices::RunDialog,
// shows Text(), hands the user's entry to SetText() and ends it with the
// result of Ok() (none: the dialog stays open) or Cancel().

#include <optional>
#include <string>

#include "locals.h"

namespace trackel3d {

enum class DialogKind { FindSegment, UndoBuffer };

class Tk3dDialog {
 public:
  explicit Tk3dDialog(Tk3dLocals& locals) : locals_(locals) {}
  virtual ~Tk3dDialog() = default;
  virtual DialogKind Kind() const = 0;
  virtual const char* Caption() const = 0;
  // The dialog's result, or none while it stays open.
  virtual std::optional<int> Ok() = 0;
  // Cancel ends every dialog with 0 and changes nothing.
  int Cancel() { return 0; }

 protected:
  Tk3dLocals& locals_;
};

// "Find Segment": the station to find.
class FindSegmentDialog : public Tk3dDialog {
 public:
  explicit FindSegmentDialog(Tk3dLocals& locals);
  DialogKind Kind() const override { return DialogKind::FindSegment; }
  const char* Caption() const override { return "Find Segment"; }
  const std::string& Text() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  // An empty entry or one that begins with "*" ends with 0 and keeps the
  // station; any other is stored as the find station and ends with 1.
  std::optional<int> Ok() override;

 private:
  std::string text_;
};

// "Trackel 3D Editor Undo Buffer": the number of edits each undo list keeps.
class UndoBufferDialog : public Tk3dDialog {
 public:
  explicit UndoBufferDialog(Tk3dLocals& locals);
  DialogKind Kind() const override { return DialogKind::UndoBuffer; }
  const char* Caption() const override { return "Trackel 3D Editor Undo Buffer"; }
  const std::string& Text() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  // An empty entry keeps the dialog open; else its integer becomes the size
  // (0 or below: no limit) and the set is modified.
  std::optional<int> Ok() override;

 private:
  std::string text_;
};

}  // namespace trackel3d
