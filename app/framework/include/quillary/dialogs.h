// The find, replace, go-to and insert-label dialogs: thin windows over the models of
// quillary/search.h.
#pragma once

#include <quillary/search.h>

#include <QDialog>

// A modal dialog over its model: the presenter when one is set (tests answer there), else the
// dialog itself; 1 for OK, 2 for Cancel.
template <class Dialog, class Model>
int QBDoModal(int (*presenter)(Model&, QWidget*), Model& model, QWidget* parent) {
  if (presenter) {
    return presenter(model, parent);
  }
  Dialog dialog(model, parent);
  return dialog.exec() == QDialog::Accepted ? 1 : 2;
}

class CQBMDIFrameWnd;
class CQBView;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

// Modeless Find Entry: hidden at creation; Cancel posts 11114 to the view, which deletes it.
class QUILLARY_API CFindDlg : public QDialog {
  Q_OBJECT

public:
  explicit CFindDlg(CQBView* view);
  CFindModel& GetModel() { return m_model; }
  CQBView* GetView() const { return m_view; }

  QLineEdit* labelEdit;      // 1015
  QLineEdit* dataEdit;       // 1014
  QRadioButton* upButton;    // 1013
  QRadioButton* downButton;  // 1012
  QCheckBox* matchCase;      // 1011
  QPushButton* findNext;     // 1
  QPushButton* cancel;       // 2

  void OnFindNext();
  void reject() override;

private:
  CQBView* m_view;
  CFindModel m_model;
};

// Modeless Replace Entry: hidden at creation; Cancel posts 11115 to the view.
class QUILLARY_API CReplaceDlg : public QDialog {
  Q_OBJECT

public:
  explicit CReplaceDlg(CQBView* view);
  CReplaceModel& GetModel() { return m_model; }
  CQBView* GetView() const { return m_view; }

  QLineEdit* findLabel;     // 1010
  QLineEdit* findData;      // 1009
  QLineEdit* replaceLabel;  // 1008
  QLineEdit* replaceData;   // 1007
  QCheckBox* matchCase;     // 1006
  QPushButton* findNext;    // 1005
  QPushButton* replace;     // 1004
  QPushButton* replaceAll;  // 1003
  QPushButton* cancel;      // 2

  void reject() override;

private:
  // False, after telling why, when a replacement text does not fit the document.
  bool ReadFields();
  CQBView* m_view;
  CReplaceModel m_model;
};

// Modal Go To: closes only on a row number from 1 to the row count.
class QUILLARY_API CGotoLineDlg : public QDialog {
  Q_OBJECT

public:
  CGotoLineDlg(long rows, QWidget* parent = nullptr);
  long GetRow() const { return m_model.GetRow(); }
  QLineEdit* rowEdit;  // 1000
  QPushButton* goTo;   // 1
  void accept() override;

private:
  CGotoLineModel m_model;
};

// Modeless Insert Label Number, owned by the main frame; Insert posts 32000 to the active view.
class QUILLARY_API CLabelInsertDlg : public QDialog {
  Q_OBJECT

public:
  explicit CLabelInsertDlg(CQBMDIFrameWnd* frame);
  CLabelInsertModel& GetModel() { return m_model; }
  void PopulateListBox();
  void DepopulateListBox();

  QListWidget* list;     // 1001
  QPushButton* insert;   // 1
  QPushButton* cancel;   // 2

  void OnInsert();
  void reject() override;

signals:
  // The same payload as the posted message: the label and the dialog.
  void labelInserted(int label, CLabelInsertDlg* dialog);

private:
  CQBMDIFrameWnd* m_frame;
  CLabelInsertModel m_model;
};
