// The grid window of the document views: paints a CQBGridModel, forwards input to it and
// binds it to the system clipboard, the font dialog and the system font's metrics.
#pragma once

#include <quillary/gridmodel.h>

#include <QAbstractScrollArea>
#include <QRect>

#include <memory>

class QLineEdit;

class QUILLARY_API CQBGridCtrl : public QAbstractScrollArea, private CQBGridObserver {
  Q_OBJECT

public:
  explicit CQBGridCtrl(CQBViewEvents* view = nullptr, QWidget* parent = nullptr);
  ~CQBGridCtrl() override;

  CQBGridModel& GetModel() { return m_model; }
  const CQBGridModel& GetModel() const { return m_model; }
  void SetParentView(CQBViewEvents* view) { m_model.SetParentView(view); }

  // Where a cell is drawn in viewport coordinates (column -1: side heading, row -1: top heading).
  QRect CellRect(int column, long row) const;
  QLineEdit* GetEditor() const { return m_editor; }

signals:
  // The grid was redrawn or an edit started or ended: what the edit commands may do changed.
  void changed();

protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

private:
  struct Hit {
    int section = 0;
    int column = -1;
    long row = -1;
    int resizeColumn = -1;  // a column whose right border is under the point
  };

  void OnGridRedraw() override;
  void OnGridEditStarted() override;
  void OnGridEditEnded() override;

  Hit HitTest(const QPoint& point) const;
  void UpdateScrollBars();
  void EnsureCurrentVisible();
  bool CommitEdit();
  bool HandleEditorKey(QKeyEvent* event);

  class Clipboard;
  class Metric;
  class FontChooser;
  std::unique_ptr<Clipboard> m_clipboard;
  std::unique_ptr<Metric> m_metric;
  std::unique_ptr<FontChooser> m_fontChooser;
  CQBGridModel m_model;
  QLineEdit* m_editor = nullptr;
  int m_resizing = -1;
  int m_resizeStartX = 0;
  int m_resizeStartWidth = 0;
  bool m_dragging = false;
  int m_lastCol = -1;
  long m_lastRow = -1;
};
