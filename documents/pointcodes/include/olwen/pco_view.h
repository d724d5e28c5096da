// The point-code grid view and its dialogs: number, abbreviation, description and extension;
// renumbering, the three sorts with their menu checks, and find and replace dialogs of its
// own that search one chosen column.
#pragma once

#include <olwen/pco_commands.h>

#include <quillary/columndialogs.h>
#include <quillary/view.h>

#include <QPointer>

class CVelPCodeDoc;

// Modeless "Find Entry" (3001) over one column, its mask at most 10 characters.
class CPcodeFindDlg : public CQBColumnFindDlg {
public:
  explicit CPcodeFindDlg(CQBView *view);
};

// Modeless "Replace Entry" (3002) over one column.
class CPcodeReplaceDlg : public CQBColumnReplaceDlg {
public:
  explicit CPcodeReplaceDlg(CQBView *view);
};

class CVelPCodeView : public CQBColumnSearchView {
public:
  explicit CVelPCodeView(CQBDocument *document = nullptr, QWidget *parent = nullptr);

  const char *GetRuntimeClassName() const override { return "CVelPCodeView"; }
  CVelPCodeDoc *GetDocument() const;

  void OnInitialUpdate() override;

  bool OnCommand(int id) override;
  QBCommandState GetCommandState(int id) override;

  void OnRenumberPcodes();
  void OnSortByPcode();
  void OnSortByPcodeAbbrev();
  void OnSortByPcodeDesc();

  int GetSortKind() const { return m_nSortKind; }
  CPcodeFindDlg *GetPcodeFindDialog() const {
    return static_cast<CPcodeFindDlg *>(GetColumnFindDialog());
  }
  CPcodeReplaceDlg *GetPcodeReplaceDialog() const {
    return static_cast<CPcodeReplaceDlg *>(GetColumnReplaceDialog());
  }

  // CQBSearchHost: a found row is selected over all four columns.
  int GetSearchLastColumn() override { return 3; }

protected:
  CQBColumnFindDlg *MakeFindDialog() override;
  CQBColumnReplaceDlg *MakeReplaceDialog() override;

private:
  void SortGridBy(int kind);

  int m_nSortKind = olwen::kSortByNumber;
};
