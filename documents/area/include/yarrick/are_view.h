// The area grid view: label number, label text (hidden until shown) and data; the label
// check, label insertion, renumbering, selection by point code and the find and replace
// dialogs.
#pragma once

#include <quillary/labelview.h>

#include <string>

class CAREDoc;

class CAREView : public CQBLabelView {
public:
  explicit CAREView(CQBDocument *document = nullptr, QWidget *parent = nullptr);

  const char *GetRuntimeClassName() const override { return "CAREView"; }
  CAREDoc *GetAreDocument() const;

  void OnInitialUpdate() override;

  bool OnCommand(int id) override;
  QBCommandState GetCommandState(int id) override;

  void OnRenumber();
  // Asks for the begin label and the mask, then SelectByPcode.
  void OnSelectPcode();
  // Selects every record (from one begin-label row to the row before the next) whose last
  // point-code row matches the mask; false when the mask does not compile.
  bool SelectByPcode(int beginLabel, const std::string &wildname);
  // The same walk with an expression of the regex library; false (and a message) when it
  // does not compile.
  bool SelectByExpression(int beginLabel, const char *expression);

  int GetBeginRecordLabel() const { return m_nBegRecordLabel; }
  const std::string &GetPcodeWildname() const { return m_strPcodeWildname; }

protected:
  void OnInsertLabelNumber(int label, void *dialog) override;

private:
  int m_nBegRecordLabel = 0;
  std::string m_strPcodeWildname;
};
