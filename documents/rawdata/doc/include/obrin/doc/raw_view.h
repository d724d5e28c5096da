// The raw-data grid view: label number, label text (hidden until shown) and data, with
// activity and point codes shown as text on request, the label check, label insertion,
// renumbering of side shots, the search for undefined point codes and the find and replace
// dialogs.
#pragma once

#include <quillary/labelview.h>

#include <string>

class CRAWDoc;

class CRawView : public CQBLabelView {
public:
  explicit CRawView(CQBDocument *document = nullptr, QWidget *parent = nullptr);

  const char *GetRuntimeClassName() const override { return "CRawView"; }
  CRAWDoc *GetRawDocument() const;

  void OnInitialUpdate() override;
  void OnQBGridGetCell(int column, long row, CUGCell *cell) override;

  bool OnCommand(int id) override;
  QBCommandState GetCommandState(int id) override;

  // The text a data cell is drawn with.
  std::string DisplayText(long row, const std::string &stored);

  void SetActivitiesAsText(bool on);
  void SetPcodesAsText(bool on);
  void OnRenumber();
  void OnFindUndefinedPcodes();

  bool IsActivitiesAsText() const { return m_bActivitiesAsText != 0; }
  bool IsPcodesAsText() const { return m_bPcodesAsText != 0; }

protected:
  void OnInsertLabelNumber(int label, void *dialog) override;

private:
  int m_bPcodesAsText = 0;
  int m_bActivitiesAsText = 0;
};
