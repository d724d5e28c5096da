#pragma once
// The Qt window of the 3D Trackel editor: the menu, the two grid sets, the
// side labels, Copy and Close, bound to the editor's model. Titles, checks,
// grays and texts are read back from the model; every action goes to it.

#include <functional>

#include <QAbstractTableModel>
#include <QEventLoop>
#include <QTableView>
#include <QWidget>
#include <map>
#include <memory>
#include <string>

#include "editor.h"

class QAction;
class QDialog;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;

namespace trackel3d::ui {

// Windows-1252 bytes of the rows to and from Qt text.
QString FromRowText(const std::string& text);
std::string ToRowText(const QString& text);

class EditorWindow;

// One set's cells grid, with its titles and row numbers in the headers.
class GridView : public QTableView, public GridPort {
 public:
  GridView(EditorWindow& window, int cellsId, QWidget* parent);

  // GridPort
  void SetColumns(std::span<const int> widths) override;
  void SetRowCount(int rows) override;
  int CurrentRow() const override;
  int CurrentColumn() const override;
  void SetCurrentCell(int row, int column) override;
  void ShowRow(int rows) override;
  void Redraw() override;
  void StartEdit(int row, int column, std::string_view text) override;
  void EndEdit() override;
  void PostKey(int virtualKey) override;
  void PostCommand(int command) override;

  int CellsId() const { return cellsId_; }
  QLineEdit* Edit() const { return edit_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Model;
  GridEvents Events() const;
  void FinishEdit(int endKind);

  EditorWindow& window_;
  int cellsId_;
  Model* model_;
  QLineEdit* edit_;
  int editRow_ = -1;
  int editColumn_ = -1;
  bool moving_ = false;
};

class EditorWindow : public QWidget, public UiServices {
 public:
  // `layoutFile` is the layout beside the library (tests give another);
  // `owner` is the host's window the editor stays above.
  EditorWindow(std::string layoutFile, QWidget* owner = nullptr);
  ~EditorWindow() override;

  // Shows the window with the file set (null: none) and waits until it ends;
  // answers the editor's result (1 Close or Exit, 0 Cancel).
  int Run(const char* fileName);
  // Shows the window with the file set without waiting (tests).
  void Open(const char* fileName);

  Tk3dEditor& Editor() { return editor_; }
  QMenuBar* Menu() const { return menu_; }
  GridView* LeftGrid() const { return left_; }
  GridView* RightGrid() const { return right_; }
  QPushButton* CopyButton() const { return copy_; }
  QPushButton* CloseButton() const { return close_; }
  QLabel* LeftLabel() const { return leftLabel_; }
  QLabel* RightLabel() const { return rightLabel_; }
  QAction* Action(int id) const;
  bool Ended() const { return ended_; }
  int Result() const { return result_; }

  // UiServices
  int RunDialog(Tk3dDialog& dialog) override;
  void EndEditor(int result) override;
  void Repaint() override;

  void Command(int id);
  // Called with each small dialog once it shows (tests press its buttons).
  void SetDialogHook(std::function<void(QDialog&)> hook) { dialogHook_ = std::move(hook); }
  // A dialog unit of the window's font in pixels.
  int UnitX(int units) const;
  int UnitY(int units) const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildMenu();
  void Place(QWidget* widget, int x, int y, int width, int height);
  void ArrangeSets();

  std::array<GridPort*, kViewCount> Ports();
  GridView* left_;
  GridView* right_;
  Tk3dEditor editor_;
  QMenuBar* menu_ = nullptr;
  QPushButton* copy_ = nullptr;
  QPushButton* close_ = nullptr;
  QLabel* leftLabel_ = nullptr;
  QLabel* rightLabel_ = nullptr;
  std::map<int, QAction*> actions_;
  std::map<int, QWidget*> controls_;
  QEventLoop loop_;
  bool ended_ = false;
  bool shown_ = false;
  int result_ = 0;
  int arrangedItem_ = 0;
  QSize lastSize_;
  std::function<void(QDialog&)> dialogHook_;
};

}  // namespace trackel3d::ui
