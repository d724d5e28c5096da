// The sequence grid view: label number, label text (hidden until shown) and label type; the
// label and type checks while typing, label and type insertion, and the one Insert Label
// Type dialog shared by every sequence view.
#pragma once

#include <quillary/labelview.h>

#include <QDialog>

#include <string>
#include <vector>

class CUDSDoc;
class QLineEdit;
class QListWidget;
class QPushButton;

// What the Insert Label Type dialog holds, free of any toolkit.
class CLabelTypeModel {
public:
  // On initialisation: the first type chosen, the linked sequence 1 and its edit disabled.
  void Init();
  // A new selection (index into LabelTypes(), -1 for none).
  void Select(int index);
  bool IsLinkedEnabled() const { return m_linkedEnabled; }
  int GetSelection() const { return m_selection; }
  // Insert: the linked text must read 1 to 19 (else the class library's message) and a type
  // must be chosen (else "No selection made."). The message to post: the type in the low
  // word, the linked sequence in the high word; -1 when there is none.
  long Insert(const std::string &linkedText);

  int m_nType = 0;
  int m_nLinked = 1;
  int m_bVisible = 0;

private:
  int m_selection = -1;
  bool m_linkedEnabled = false;
};

// Modeless "Insert Label Type" (4601); Insert posts 5280 to the active view of the main
// frame's active child and stays open; Cancel hides it.
class CLabelTypeDlg : public QDialog {
public:
  explicit CLabelTypeDlg(QWidget *parent);

  CLabelTypeModel &GetModel() { return m_model; }
  // Against the right edge of the screen, centred vertically, keeping its size.
  void PlaceOnScreen();

  QListWidget *list;   // 1001
  QLineEdit *linked;   // 1002
  QPushButton *insert; // 1
  QPushButton *cancel; // 2

  void OnInsert();
  void reject() override;

private:
  CLabelTypeModel m_model;
};

class CUDSView : public CQBLabelView {
public:
  explicit CUDSView(CQBDocument *document = nullptr, QWidget *parent = nullptr);
  ~CUDSView() override;

  const char *GetRuntimeClassName() const override { return "CUDSView"; }
  CUDSDoc *GetUdsDocument() const;

  void OnInitialUpdate() override;

  bool OnCommand(int id) override;
  QBCommandState GetCommandState(int id) override;
  void OnQBMessage(int message, long wParam, void *lParam) override;

  void OnInsertLabelTypeDialog();
  // The type (and for 7 and 9 the linked sequence) into column 2 of the current row, when
  // the row's label may take it. No undo record.
  void OnInsertLabelType(int type, int linked);

  // The cell check: false (after its message) when the text is refused; an accepted label
  // brings its text into column 1.
  bool CheckCell(int column, long row, const std::string &text);

  // The one dialog of all sequence views (null until first used) and the living views.
  static CLabelTypeDlg *GetLabelTypeDialog();
  static int GetViewCount();

protected:
  // The label check, and a type text that the row's label takes.
  bool CheckCellText(int column, long row, const std::string &text) override;
  void OnInsertLabelNumber(int label, void *dialog) override;
};
