// The raw-data document: one grid row per element of a RAW or JOB file (label number, label
// text, data). It saves as a RAW file (a JOB document through the JOB-to-RAW converter), and
// its Convert commands run the reduction wizard or write an area file.
#pragma once

#include <quillary/docfiles.h>

#include <functional>
#include <string>

class CQBRawParser;
class CRawConvertWizard;

class CRAWDoc : public CQBFileDocument {
public:
  static CQBGridCommands m_CutCopyList;

  CRAWDoc();
  ~CRAWDoc() override;
  const char *GetRuntimeClassName() const override { return "CRAWDoc"; }

  bool OnOpenDocument(const std::string &path) override;
  bool OnSaveDocument(const std::string &path) override;
  // True when the document may close.
  bool SaveModified() override;

  bool OnCommand(int id);
  // 0 not handled, 1 disabled, 2 enabled.
  int CommandState(int id) const;

  void OnFileSaveAs();
  // Saves to path and reloads the document from it, as Save As does after its prompt.
  bool SaveAsAndReload(const std::string &path);
  // The RAW name for a save: asks with the file dialog; empty when cancelled.
  std::string PromptRawFileName(const std::string &path);
  // The name the prompt proposes.
  std::string ProposedRawName(const std::string &path) const;

  bool RenderRows(CQBRawParser &parser, int convertPcodes);
  int WriteFile(CQBRawParser &parser, const std::string &target);

  // Builds the sheet and runs it; 1 when it ended with Finish.
  int RunConvertWizard(int pts, int xyz, int dxf, int fbk, int pro);
  void OnConvertToAre();
  // Writes the rows' complete points to path; tells the outcome.
  bool ConvertToAre(const std::string &path);

  bool IsJobDocument() const;
  const std::string &InstrumentCopy() const { return m_strInstrumentCopy; }

  // Runs the sheet; the default shows the wizard dialog. Answers the sheet's end
  // (12325 Finish, 2 Cancel).
  using SheetRunner = std::function<int(CRawConvertWizard &)>;
  static void SetSheetRunner(SheetRunner runner);

private:
  std::string m_strInstrumentCopy;
};
