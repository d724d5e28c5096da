#pragma once
// Stand-ins for the editor's screen: a grid that records what it is told and
// UI services that answer dialogs from a script.

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs.h"
#include "editor.h"
#include "ports.h"
#include "suite_testing/scoped_env.h"

namespace trackel3d::testing {

class FakeGrid : public GridPort {
 public:
  void SetColumns(std::span<const int> widths) override { columns.assign(widths.begin(), widths.end()); }
  void SetRowCount(int rows) override { rowCount = rows; }
  int CurrentRow() const override { return row; }
  int CurrentColumn() const override { return column; }
  void SetCurrentCell(int r, int c) override {
    row = r;
    column = c;
    ++moves;
  }
  void ShowRow(int rows) override { shownRows = rows; }
  void Redraw() override { ++redraws; }
  void StartEdit(int r, int c, std::string_view text) override {
    editing = true;
    editRow = r;
    editColumn = c;
    editText = std::string(text);
  }
  void EndEdit() override { editing = false; }
  void PostKey(int key) override { keys.push_back(key); }
  void PostCommand(int command) override { commands.push_back(command); }

  std::vector<int> columns;
  int rowCount = -1;
  int row = 0;
  int column = 0;
  int moves = 0;
  int shownRows = -1;
  int redraws = 0;
  bool editing = false;
  int editRow = -1;
  int editColumn = -1;
  std::string editText;
  std::vector<int> keys;
  std::vector<int> commands;
};

class FakeUi : public UiServices {
 public:
  int RunDialog(Tk3dDialog& dialog) override {
    dialogs.push_back(dialog.Kind());
    if (!answer) return dialog.Cancel();
    return answer(dialog);
  }
  void EndEditor(int result) override { ended.push_back(result); }
  void Repaint() override { ++repaints; }

  std::function<int(Tk3dDialog&)> answer;
  std::vector<DialogKind> dialogs;
  std::vector<int> ended;
  int repaints = 0;
};

// Answers a dialog by typing `text` into it and pressing OK, as often as OK
// keeps it open (then Cancel).
template <class D>
std::function<int(Tk3dDialog&)> TypeAndOk(std::string text) {
  return [text](Tk3dDialog& dialog) {
    auto* typed = dynamic_cast<D*>(&dialog);
    if (!typed) return dialog.Cancel();
    typed->SetText(text);
    if (auto result = typed->Ok()) return *result;
    return dialog.Cancel();
  };
}

// Points the registry store at `path` for the lifetime of a scope.
class ScopedRegistryFile {
 public:
  explicit ScopedRegistryFile(const std::string& path) : env_("FENWRAY_REGISTRY", path) {}

 private:
  suite_testing::ScopedEnv env_;
};

}  // namespace trackel3d::testing
