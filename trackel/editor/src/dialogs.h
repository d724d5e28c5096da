#pragma once
// Models of the editor's small dialogs. Each edits a few fields of the
// running editor's state; the screen runs it through UiServices::RunDialog,
// shows Text(), hands the user's entry to SetText() and ends it with the
// result of Ok() (none: the dialog stays open) or Cancel().

#include <optional>
#include <string>

#include "error_texts.h"
#include "locals.h"

namespace trackel3d {

enum class DialogKind { FindSegment, UndoBuffer, Properties, SpiralMode, VerticalCurveMode, CrossSlopeMode, Errors };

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

// "Trackel 3D Properties": the Trackel name and the station interval.
class PropertiesDialog : public Tk3dDialog {
 public:
  explicit PropertiesDialog(Tk3dLocals& locals);
  DialogKind Kind() const override { return DialogKind::Properties; }
  const char* Caption() const override { return "Trackel 3D Properties"; }
  const std::string& Name() const { return name_; }
  const std::string& Interval() const { return interval_; }
  bool UseInterval() const { return useInterval_; }
  // The interval edit takes input only while the box is checked.
  bool IntervalEnabled() const { return useInterval_; }
  void SetName(std::string name) { name_ = std::move(name); }
  void SetInterval(std::string interval) { interval_ = std::move(interval); }
  void SetUseInterval(bool use) { useInterval_ = use; }
  // The name's first 12 characters (a name left unchanged as it was), the box,
  // and the interval only when it is checked.
  std::optional<int> Ok() override;

 private:
  std::string name_;
  std::string interval_;
  bool useInterval_ = false;
};

// The three definition-mode dialogs: the first button is mode 1, the second mode 0.
class ModeDialog : public Tk3dDialog {
 public:
  ModeDialog(Tk3dLocals& locals, DialogKind kind);
  DialogKind Kind() const override { return kind_; }
  const char* Caption() const override;
  // The labels of the two buttons.
  const char* FirstButton() const;
  const char* SecondButton() const;
  bool FirstSelected() const { return first_; }
  void SelectFirst(bool first) { first_ = first; }
  std::optional<int> Ok() override;

 private:
  int& Mode() const;
  DialogKind kind_;
  bool first_ = true;
};

// "Trackel 3D Editor Errors": the lines of the validation messages.
class ErrorsDialog : public Tk3dDialog {
 public:
  explicit ErrorsDialog(Tk3dLocals& locals) : Tk3dDialog(locals), lines_(tk3d_ShowErrors(locals.messages)) {}
  DialogKind Kind() const override { return DialogKind::Errors; }
  const char* Caption() const override { return "Trackel 3D Editor Errors"; }
  const std::vector<ErrorLine>& Lines() const { return lines_; }
  std::optional<int> Ok() override { return 1; }

 private:
  std::vector<ErrorLine> lines_;
};

}  // namespace trackel3d
