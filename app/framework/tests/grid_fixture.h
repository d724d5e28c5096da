// A grid model with headings and rows, a recording view and a shared cut/copy list.
#pragma once

#include <quillary/gridmodel.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Sets up a grid of three headed columns and ten rows for tests, joined to a view that records the
// grid's notifications. The view also steers the grid: its public fields decide whether an edit
// may start or finish and how narrow a column may become. Tests act on the grid and then read the
// view's vectors and counters, which are not reset in between.
struct RecordingView : CQBViewEvents {
  void OnQBCellChange(int oldCol, int newCol, long oldRow, long newRow) override {
    cellChanges.push_back({oldCol, newCol, int(oldRow), int(newRow)});
  }
  void OnQBColChange(int oldCol, int newCol) override { colChanges.push_back({oldCol, newCol}); }
  int OnQBGridEditStart(int, long, void** edit) override {
    editWindow = edit ? *edit : nullptr;
    return allowEdit;
  }
  // Changes the key through the pointer, so a typed 'x' goes on as 'X'. A '#' is refused, and so
  // is a null key.
  int OnQBGridEditVerify(int, long, void*, int* key) override {
    if (key && *key == 'x') {
      *key = 'X';
    }
    return key && *key != '#';
  }
  int OnQBGridEditFinish(int col, long row, void*, const std::string& text, bool cancelled) override {
    finishes.push_back({col, row, text, cancelled});
    return acceptFinish;
  }
  int OnQBGridEditContinue(int, long, int*, long*) override { return 7; }
  // Raises a width below minWidth to that value; with the initial 0, widths from 0 up are left
  // alone.
  void OnQBColSized(int, int* width) override {
    if (width && *width < minWidth) {
      *width = minWidth;
    }
  }
  void OnQBLClicked(int col, long row, int updn, const QBRect*, const QBPoint*, int) override {
    clicks.push_back({col, int(row), updn, 0});
  }
  void OnQBGridSetCell(int, long, CUGCell*) override { ++setCells; }
  // Colours column 2 red in the data rows only; negative rows are left as they are.
  void OnQBGridGetCell(int col, long row, CUGCell* cell) override {
    if (col == 2 && row >= 0 && cell) {
      cell->SetTextColor(QBRgb(255, 0, 0));
    }
  }
  void SetDocumentModified(bool on) override {
    modified = on;
    ++modifiedCalls;
  }

  struct Finish {
    int col;
    long row;
    std::string text;
    bool cancelled;
  };
  std::vector<std::vector<int>> cellChanges;
  std::vector<std::vector<int>> colChanges;
  std::vector<std::vector<int>> clicks;
  std::vector<Finish> finishes;
  void* editWindow = nullptr;
  int allowEdit = 1;
  int acceptFinish = 1;
  int minWidth = 0;
  int setCells = 0;
  bool modified = false;
  int modifiedCalls = 0;
};

// A constant width keeps results that depend on text size the same whatever fonts are installed.
struct FixedX : CQBTextMetric {
  int GetWidthOfX() const override { return 7; }
};

// Makes the protected editing operations reachable from tests.
class TestGrid : public CQBGridModel {
public:
  using CQBGridModel::CQBGridModel;
  using CQBGridModel::CopyDataToUndo;
  using CQBGridModel::GetRowData;
  using CQBGridModel::InsertRows;
  using CQBGridModel::IsCellSelected;
};

class GridTest : public ::testing::Test {
protected:
  // The view, data source, metric and clipboard are connected before OnSetup runs; the shared
  // cut/copy list, the headings and the rows follow it.
  void SetUp() override {
    grid.SetParentView(&view);
    grid.SetDataSource(&source);
    grid.SetTextMetric(&metric);
    grid.SetClipboard(&clipboard);
    grid.OnSetup();
    grid.SetCutCopyList(&cutCopy);
    grid.SetColHeader(3, "A|B|C");
    grid.SetRowHeader(rows);
  }

  // Writes "c<col>r<row>" into every cell of the given rows.
  void FillRows(long first, long last) {
    // Both ends are included, and the three columns match the headings: column 2 of row 5 gets
    // "c2r5".
    for (long r = first; r <= last; ++r) {
      for (int c = 0; c < 3; ++c) {
        grid.QuickSetText(c, r, "c" + std::to_string(c) + "r" + std::to_string(r));
      }
    }
  }
  std::string T(int col, long row) { return grid.QuickGetText(col, row); }
  // Column 0 of every row, joined with "," (empty cells as "").
  std::string Column0() {
    std::string out;
    for (long r = 0; r < grid.GetNumberRows(); ++r) {
      out += (r ? "," : "") + T(0, r);
    }
    return out;
  }

  // Read once in SetUp, so a later change does not resize the grid.
  long rows = 10;
  RecordingView view;
  CQBDataSource source;
  FixedX metric;
  CQBMemoryClipboard clipboard;
  CQBGridCommands cutCopy;
  // Declared last and so destroyed first, while the view, source, metric, clipboard and list it
  // was given pointers to still exist.
  TestGrid grid;
};
