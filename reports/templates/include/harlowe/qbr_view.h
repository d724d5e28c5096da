// The report template view and its two dialogs: thin windows over CQBRViewModel,
// CQbrDialogModel and CUdsProgramModel.
#pragma once

#include <harlowe/qbr_model.h>

#include <quillary/view.h>

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

// The modeless Insert Label Reference dialog shared by all template views.
class CQbrDialog : public QDialog {
  Q_OBJECT

public:
  explicit CQbrDialog(QWidget* parent = nullptr);
  CQbrDialogModel& GetModel() { return CQBRViewModel::Dialog(); }
  // The controls from the model and back.
  void Refresh();
  void OnSelect();
  void reject() override;

  QListWidget* list;                                 // 1001
  QRadioButton* positions[3];                        // 1002 on left, 1003 on top, 1004 none
  QRadioButton* justify[4];                          // 1005 to 1008
  QLineEdit* width;                                  // 1009
  QLineEdit* precision;                              // 1010
  QPushButton* select;                               // 1011
  QPushButton* close;

signals:
  void selected(CQbrDialog* dialog);

private:
  bool m_refreshing = false;
};

// The modal UDS Program dialog.
class CUdsProgramDlg : public QDialog {
  Q_OBJECT

public:
  CUdsProgramDlg(CUdsProgramModel& model, QWidget* parent = nullptr);
  void accept() override;
  QLineEdit* number;  // 1012
  QLineEdit* folder;  // 1013
  QPushButton* browse;  // 1016

private:
  CUdsProgramModel& m_model;
};

class CQBRView : public CQBView {
  Q_OBJECT

public:
  explicit CQBRView(CQBDocument* document = nullptr, QWidget* parent = nullptr);
  ~CQBRView() override;
  const char* GetRuntimeClassName() const override { return "CQBRView"; }
  CQBRViewModel& GetModel() { return m_model; }
  // The shared Insert Label Reference dialog (made on first use).
  static CQbrDialog* GetLabelDialog();

  void OnInitialUpdate() override;
  bool OnCommand(int id) override;
  QBCommandState GetCommandState(int id) override;
  void OnQBMessage(int message, long wParam, void* lParam) override;

  void OnQBCellChange(int oldCol, int newCol, long oldRow, long newRow) override;
  void OnQBGridGetCell(int col, long row, CUGCell* cell) override;
  void OnQBGridSetCell(int col, long row, CUGCell* cell) override;
  int OnQBGridEditFinish(int col, long row, void* edit, const std::string& text, bool cancelled) override;
  void OnQBColSized(int col, int* width) override;
  void OnQBLClicked(int col, long row, int updn, const QBRect* rect, const QBPoint* point,
                    int processed) override;

  // The dialog of Convert To UDS; tests replace it.
  static void SetUdsPresenter(std::function<bool(CUdsProgramModel&)> presenter);

protected:
  void hideEvent(QHideEvent* event) override;

private:
  CQBRViewModel m_model;
};
