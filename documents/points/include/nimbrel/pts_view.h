// The points grid view and its dialogs: five text columns without label numbers; renumbering,
// sorting by point number or range, conversion to an area file, and find and replace dialogs
// of its own that search one chosen column.
#pragma once

#include <nimbrel/pts_commands.h>

#include <quillary/columndialogs.h>
#include <quillary/view.h>

#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>

class CPTSDoc;
class QLineEdit;
class QPushButton;

// Modeless "Find Entry" (2602) over one column; closed carries the dialog.
class CPTSFindDlg : public CQBColumnFindDlg {
public:
  explicit CPTSFindDlg(CQBView *view);
};

// Modeless "Replace Entry" (2603) over one column; closed carries the dialog.
class CPTSReplaceDlg : public CQBColumnReplaceDlg {
public:
  explicit CPTSReplaceDlg(CQBView *view);
};

// Modal "Sort Options" (2601): the point range, a thin window over CPTSSortModel.
class CPTSSortDlg : public QDialog {
public:
  // Shows the model modally; 1 (OK) or 2 (Cancel).
  using Presenter = int (*)(CPTSSortModel &model, QWidget *parent);

  explicit CPTSSortDlg(CPTSSortModel &model, QWidget *parent = nullptr);

  QLineEdit *fromEdit; // 1001
  QLineEdit *toEdit;   // 1002
  QPushButton *ok;     // 1
  QPushButton *cancel; // 2

  void accept() override;

  // Null puts back the window.
  static void SetPresenter(Presenter presenter);
  static int DoModal(CPTSSortModel &model, QWidget *parent);

private:
  CPTSSortModel &m_model;
};

class CPTSView : public CQBColumnSearchView {
public:
  // Asks for the area file's name (the proposed one given); none when cancelled.
  using AreaPathChooser =
      std::function<std::optional<std::string>(const std::string &proposed, QWidget *parent)>;

  explicit CPTSView(CQBDocument *document = nullptr, QWidget *parent = nullptr);

  const char *GetRuntimeClassName() const override { return "CPTSView"; }
  CPTSDoc *GetPtsDocument() const;

  void OnInitialUpdate() override;
  // Refuses a typed or pasted text that CPTSDoc::CheckEntry refuses, with its message.
  bool CheckCellText(int column, long row, const std::string &text) override;

  bool OnCommand(int id) override;
  QBCommandState GetCommandState(int id) override;

  void OnConvertToArea();
  void OnRenumber();
  void OnSortByPoint();
  void OnSortByRange();

  CPTSFindDlg *GetPtsFindDialog() const {
    return static_cast<CPTSFindDlg *>(GetColumnFindDialog());
  }
  CPTSReplaceDlg *GetPtsReplaceDialog() const {
    return static_cast<CPTSReplaceDlg *>(GetColumnReplaceDialog());
  }

  // CQBSearchHost: a found row is selected over all five columns.
  int GetSearchLastColumn() override { return 4; }

  // Null puts back CQBFileDialog.
  static void SetAreaPathChooser(AreaPathChooser chooser);

protected:
  CQBColumnFindDlg *MakeFindDialog() override;
  CQBColumnReplaceDlg *MakeReplaceDialog() override;
};
