// Find and replace dialogs that search one chosen column, for the views that keep their own
// (points, point codes): thin windows over CFindModel and CReplaceModel with the search set to
// that column. Cancel emits closed with the dialog; the view connects it queued and deletes
// the dialog then.
#pragma once

#include <quillary/search.h>
#include <quillary/view.h>

#include <QDialog>
#include <QPointer>

#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Modeless Find Entry of one column, hidden at creation; column 0 and Down to start with.
class QUILLARY_API CQBColumnFindDlg : public QDialog {
  Q_OBJECT

public:
  // One radio button per caption, ids firstColumnId on; the mask takes at most maxMask
  // characters.
  CQBColumnFindDlg(CQBView* view, const std::vector<std::string>& captions, int firstColumnId, int maxMask);
  CFindModel& GetModel() { return m_model; }
  CQBView* GetView() const { return m_view; }
  // The column whose radio button is checked.
  int GetColumn() const;

  std::vector<QRadioButton*> columns;
  QLineEdit* maskEdit;      // 1030
  QRadioButton* upButton;   // 1031
  QRadioButton* downButton; // 1032
  QCheckBox* matchCase;     // 1033
  QPushButton* findNext;    // 1
  QPushButton* cancel;      // 2

  void OnFindNext();
  void reject() override;

signals:
  void closed(CQBColumnFindDlg* dialog);

private:
  CQBView* m_view;
  CFindModel m_model;
};

// Modeless Replace Entry of one column, hidden at creation; column 0 to start with.
class QUILLARY_API CQBColumnReplaceDlg : public QDialog {
  Q_OBJECT

public:
  CQBColumnReplaceDlg(CQBView* view, const std::vector<std::string>& captions, int firstColumnId);
  CReplaceModel& GetModel() { return m_model; }
  CQBView* GetView() const { return m_view; }
  int GetColumn() const;

  std::vector<QRadioButton*> columns;
  QLineEdit* searchEdit;    // 1037
  QLineEdit* replaceEdit;   // 1032
  QCheckBox* matchCase;     // 1038
  QPushButton* findNext;    // 1039
  QPushButton* replace;     // 1034
  QPushButton* replaceAll;  // 1035
  QPushButton* cancel;      // 2

  void reject() override;

signals:
  void closed(CQBColumnReplaceDlg* dialog);

private:
  // False, after telling why, when a replacement text does not fit the document.
  bool ReadFields();
  CQBView* m_view;
  CReplaceModel m_model;
};

// A view with find and replace dialogs of its own over one column each: Find and Replace
// show them (made on first use), and a dialog's closing, queued, deletes it.
class QUILLARY_API CQBColumnSearchView : public CQBView {
public:
  explicit CQBColumnSearchView(CQBDocument* document = nullptr, QWidget* parent = nullptr);

  void OnFind() override;
  void OnReplace() override;
  // The dialogs' closing signals arrive here, queued.
  void OnCancelFind(CQBColumnFindDlg* dialog);
  void OnCancelReplace(CQBColumnReplaceDlg* dialog);

  CQBColumnFindDlg* GetColumnFindDialog() const { return m_pFindDlg; }
  CQBColumnReplaceDlg* GetColumnReplaceDialog() const { return m_pReplaceDlg; }

protected:
  // The type's dialogs, with its column captions.
  virtual CQBColumnFindDlg* MakeFindDialog() = 0;
  virtual CQBColumnReplaceDlg* MakeReplaceDialog() = 0;

private:
  QPointer<CQBColumnReplaceDlg> m_pReplaceDlg;
  QPointer<CQBColumnFindDlg> m_pFindDlg;
};
