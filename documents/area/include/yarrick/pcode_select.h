// The "Data Selection by Pcode" dialog: the label that begins a record and the wildcard
// mask for its point code. The model holds the fields as typed and checks them; the dialog
// is a thin window over it, shown through a presenter that tests replace.
#pragma once

#include <quillary/encoding.h>

#include <QDialog>

#include <string>

class QLineEdit;
class QPushButton;

class CPcodeSelectModel {
public:
  static constexpr int kMaxLabel = 1000;
  static constexpr int kMaxWildname = 256;

  // The label edit starts with the settings' activity label separator, the mask empty.
  CPcodeSelectModel();

  std::string labelText; // 1402 "Beg. record label"
  std::string wildname;  // 1403 "Pcode wildname"
  // How the document keeps its text, which the fields are in.
  QBTextEncoding encoding = QBTextEncoding::Cp1252;

  // OK: the label a whole number from 0 to 1000 and the mask no longer than 256
  // characters; otherwise the message is shown and the dialog stays open.
  bool Validate();
  int GetLabel() const { return m_label; }

private:
  int m_label = 0;
};

class CPcodeSelectDlg : public QDialog {
  Q_OBJECT

public:
  // Shows the model modally; 1 (OK) or 2 (Cancel).
  using Presenter = int (*)(CPcodeSelectModel &model, QWidget *parent);

  CPcodeSelectDlg(CPcodeSelectModel &model, QWidget *parent = nullptr);

  QLineEdit *labelEdit;    // 1402
  QLineEdit *wildnameEdit; // 1403
  QPushButton *select;     // 1
  QPushButton *cancel;     // 2

  void accept() override;

  // Null puts back the window.
  static void SetPresenter(Presenter presenter);
  static int DoModal(CPcodeSelectModel &model, QWidget *parent);

private:
  CPcodeSelectModel &m_model;
};
