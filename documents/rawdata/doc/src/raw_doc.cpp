/*
 * Turns element files into grid rows and the rows back into files. Saving and the wizard both use
 * RenderRows to fill a fresh parser from the rows, while the area export walks the rows itself. A
 * save runs from OnSaveDocument to WriteFile, which builds its result in temporary files before it
 * touches the target. Whether the document is a JOB is read from its path at each call, so the
 * path must change only after a save has succeeded. An instrument file also brings a local copy,
 * which the document owns until it is placed beside a saved file, replaced or deleted.
 */
#include <obrin/doc/raw_doc.h>

#include <obrin/convert_finish.h>
#include <obrin/convert_pages.h>
#include <obrin/convert_stations.h>
#include <obrin/convert_wizard.h>
#include <obrin/doc/strings.h>
#include <obrin/views/convert_wizard_view.h>

#include <qbparsers/are_parser.h>
#include <qbparsers/raw_parser.h>
#include <qbsettings/settings.h>
#include <quarne.h>
#include <quillary/docfiles.h>
#include <quillary/viewbase.h>
#include <tollan/filemgr.h>

#include <platform/file_dialogs.h>
#include <platform/files.h>
#include <platform/messages.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The file's last four characters are ".JOB" in any case.
bool EndsJob(const std::string &path) {
  // The length is unsigned, so for a shorter path the subtraction below would wrap round to a huge
  // position and substr would throw.
  if (path.size() < 4) {
    return false;
  }
  std::string tail = path.substr(path.size() - 4);
  // toupper is defined only for unsigned char values and EOF. The lambda's parameter type keeps
  // bytes above 127 from arriving as negative numbers.
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return tail == ".JOB";
}

void RemoveFile(const std::string &path) {
  if (!path.empty()) {
    std::remove(path.c_str());
  }
}

// Holds the one runner shared by all documents, created on first use. It is empty until
// SetSheetRunner is called, and RunConvertWizard then shows the dialog.
CRAWDoc::SheetRunner &Runner() {
  static CRAWDoc::SheetRunner runner;
  return runner;
}

// A row's label number as saving reads it: none for an empty cell or -2.
std::optional<int> RowLabel(const std::string &text) {
  // A text without digits reads as 0 and so keeps its row: "abc" is saved as label 0. Only an
  // empty cell or -2 drops it.
  const std::optional<int> label = QBCellInt(text);
  return label && *label == -2 ? std::nullopt : label;
}

} // namespace

CQBGridCommands CRAWDoc::m_CutCopyList;

CRAWDoc::CRAWDoc() : CQBFileDocument(3, m_CutCopyList) {}

// A copy still held here was never placed beside a saved file, and nothing else would delete it.
// RemoveFile skips an empty name, the usual case for a disk file.
CRAWDoc::~CRAWDoc() { RemoveFile(m_strInstrumentCopy); }

void CRAWDoc::SetSheetRunner(SheetRunner runner) { Runner() = std::move(runner); }

bool CRAWDoc::IsJobDocument() const { return EndsJob(GetPathName()); }

bool CRAWDoc::OnOpenDocument(const std::string &path) {
  const bool instrument = CTollan::IsInstrumentPath(path) != 0;
  CQBRawParser parser;
  std::string copy;
  // The name of the local copy is asked for only when reading from an instrument. A failed read
  // returns before the earlier copy is dropped, so m_strInstrumentCopy still names an existing
  // file.
  if (!ReadFile(path, parser, parser, obrin::kMsgOpenFailed, obrin::kMsgReadFailed,
                instrument ? &copy : nullptr)) {
    return false;
  }
  if (instrument) {
    // A reload after Save As drops the copy it replaces.
    if (m_strInstrumentCopy != copy) {
      RemoveFile(m_strInstrumentCopy);
    }
    m_strInstrumentCopy = copy;
  }
  FillLabelRows(parser, obrin::kCommentText);
  MarkInstrumentModified(path);
  return true;
}

bool CRAWDoc::RenderRows(CQBRawParser &parser, int convertPcodes) {
  return RenderLabelRows(
      parser, obrin::kCommentText, RowLabel,
      [convertPcodes](long, const CRawElement &e, std::string &text) {
        // Only label 4 rows are translated, and only on request. When the settings do not know the
        // code, the stored text goes out unchanged.
        if (convertPcodes && e.label == 4 && CQBSettings::m_settings) {
          char buffer[80] = {};
          if (CQBSettings::m_settings->Pcode_RenderAsText(text.c_str(), sizeof buffer, buffer)) {
            // strnlen stops at the buffer's 80 bytes, so the text is taken correctly even if the
            // conversion filled it without a final zero.
            text = std::string(buffer, strnlen(buffer, sizeof buffer));
          }
        }
        return true;
      });
}

int CRAWDoc::WriteFile(CQBRawParser &parser, const std::string &target) {
  std::string temp = CTollan::GetTempPathName("QBL");
  // Successful library calls do not reset errno, so an old value could otherwise still be there
  // when the failure branch runs.
  errno = 0;
  if (temp.empty() || !parser.RenderFile(temp.c_str())) {
    QBTellSaveFailed(obrin::kMsgSaveFailed, target, QBRenderError(parser, temp, target));
    RemoveFile(temp);
    return 0;
  }
  // This tests the document's present path, not the target. The rows of a JOB are rendered as they
  // stand first, and the converter then makes a second temporary file from that one.
  if (IsJobDocument()) {
    const std::string raw = CTollan::GetTempPathName("QBL");
    int line = 0;
    char error[260] = {};
    const int addComment =
        CQBSettings::m_settings ? CQBSettings::m_settings->AddCommentToRawFile() : 0;
    const int separator =
        CQBSettings::m_settings ? CQBSettings::m_settings->GetActivityLabelSeparator() : 0;
    const int ok = !raw.empty() && Quarne(temp.c_str(), raw.c_str(), addComment, separator, &line,
                                          sizeof error, error);
    RemoveFile(temp);
    if (!ok) {
      RemoveFile(raw);
      // Ends the text by force before it is printed with %s, whatever the converter left in the
      // last byte.
      error[sizeof error - 1] = '\0';
      char message[1024];
      std::snprintf(message, sizeof message, obrin::kMsgParseError, GetPathName().c_str(), line,
                    error);
      platform::ShowMessage(message, platform::MessageButtons::Ok, platform::MessageIcon::Warning);
      return 0;
    }
    // From here temp names the converted file, so the copy and the clean-up below serve both kinds
    // of document.
    temp = raw;
  }
  // The target is first written here, after rendering and conversion have succeeded, so an error
  // in either leaves an existing file as it was.
  if (!QBCopyFile(temp, target)) {
    RemoveFile(temp);
    QBTellCopyFailed(obrin::kMsgSaveFailed, target);
    return 0;
  }
  RemoveFile(temp);
  // The last dot marks where the extension is replaced: "b.raw" puts the copy at "b.job". Without
  // a dot the copy is kept, and the save still counts as done.
  const size_t dot = target.rfind('.');
  if (!m_strInstrumentCopy.empty() && dot != std::string::npos && dot != 0) {
    // The untouched JOB goes beside the target; a failed copy keeps it for a later save (the
    // file manager has said why).
    if (QBCopyFile(m_strInstrumentCopy, target.substr(0, dot) + ".job")) {
      RemoveFile(m_strInstrumentCopy);
      m_strInstrumentCopy.clear();
    }
  }
  return 1;
}

bool CRAWDoc::OnSaveDocument(const std::string &path) {
  // This test comes first, so an edited JOB is refused whatever the target's name, and with its
  // own message.
  if (IsModified() && IsJobDocument()) {
    platform::ShowMessage(obrin::kMsgEditedJob, platform::MessageButtons::Ok,
                          platform::MessageIcon::Warning);
    return false;
  }
  if (IsJobDocument() && EndsJob(path)) {
    // The converted text is RAW: it never goes over a JOB file.
    QBTellWarning(obrin::kMsgRawOverJob);
    return false;
  }
  CQBRawParser parser;
  // The 0 keeps point codes as they are stored. Only the wizard may ask for them as text.
  RenderRows(parser, 0);
  if (!WriteFile(parser, path)) {
    return false;
  }
  SaveDone();
  return true;
}

bool CRAWDoc::SaveModified() {
  if (!IsModified()) {
    return true;
  }
  if (IsJobDocument()) {
    const platform::MessageResult answer = platform::ShowMessage(
        GetPathName() + obrin::kMsgChanged, platform::MessageButtons::YesNoCancel,
        platform::MessageIcon::Question);
    if (answer == platform::MessageResult::Cancel) {
      return false;
    }
    if (answer == platform::MessageResult::No) {
      return true;
    }
    const std::string name = PromptRawFileName(GetPathName());
    if (name.empty() || !OnSaveDocument(name)) {
      return false;
    }
    SetPathName(name);
    return true;
  }
  const platform::MessageResult answer =
      platform::ShowMessage("Save changes to " + GetTitle() + "?",
                            platform::MessageButtons::YesNoCancel, platform::MessageIcon::Question);
  if (answer == platform::MessageResult::Cancel) {
    return false;
  }
  if (answer == platform::MessageResult::No) {
    return true;
  }
  std::string name = GetPathName();
  // A document that has a path is saved over its own file without asking. Only a new one needs the
  // prompt, and cancelling it keeps the document open.
  if (name.empty()) {
    name = PromptRawFileName(name);
    if (name.empty()) {
      return false;
    }
  }
  if (!OnSaveDocument(name)) {
    return false;
  }
  SetPathName(name);
  return true;
}

// Swaps a three-letter extension for ".raw" and drops the folder: "COM1:\JOB1.JOB" gives
// "JOB1.raw". Another ending stays, so "site.data" gives "site.data.raw". Without a path the title
// is cut at the first of the listed characters: "Raw Data1 #2" gives "Raw.raw".
std::string CRAWDoc::ProposedRawName(const std::string &path) const {
  std::string name = path;
  if (name.empty()) {
    name = GetTitle().substr(0, GetTitle().find_first_of(" #%;/\\")) + ".raw";
  }
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot + 4 == name.size()) {
    name.resize(name.size() - 4);
  }
  name += ".raw";
  const size_t slash = name.find_last_of("\\/");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string CRAWDoc::PromptRawFileName(const std::string &path) {
  platform::FileDialogRequest request;
  request.kind = platform::FileDialogKind::Save;
  request.title = "Save As";
  request.initialName = ProposedRawName(path);
  request.filterText = "RAW File (*.raw)";
  request.filterPattern = "*.raw";
  request.defaultExtension = "raw";
  request.flags = platform::kHideReadOnly | platform::kOverwritePrompt | platform::kPathMustExist;
  // An instrument path names no folder on disk, so the dialog gets no starting folder for it.
  if (!path.empty() && !CTollan::IsInstrumentPath(path)) {
    request.initialFolder = platform::FolderOf(path);
  }
  const platform::FileDialogAnswer answer = platform::AskFileName(request);
  return answer.chosen ? answer.path : std::string();
}

void CRAWDoc::OnFileSaveAs() {
  const std::string name = PromptRawFileName(GetPathName());
  if (!name.empty()) {
    SaveAsAndReload(name);
  }
}

bool CRAWDoc::SaveAsAndReload(const std::string &path) {
  if (!OnSaveDocument(path)) {
    return false;
  }
  // Must follow the save: OnSaveDocument and WriteFile decide on the JOB conversion from the old
  // path. With the new name set first, a JOB's rows would be written unconverted.
  SetPathName(path);
  // The old rows go before the reload, since after a JOB save the file holds the converter's
  // output and not what the grid showed.
  m_dataSource.Empty();
  OnOpenDocument(GetPathName());
  // A document can exist without a view, as when it is driven directly. The view's initial update
  // also turns activity and point codes back to numbers.
  if (!GetViews().empty()) {
    GetViews().front()->OnInitialUpdate();
    if (CQBGridModel *grid = GetViews().front()->GetGrid()) {
      grid->CleanCommandsList();
      grid->FitOpenWidths(); // the columns came back at their character widths
      grid->RedrawAll();
    }
  }
  return true;
}

bool CRAWDoc::OnCommand(int id) {
  switch (id) {
  case obrin::ID_FILE_SAVE:
    // A JOB document saves as RAW, which the JOB file must not receive: Save asks for
    // the RAW name as Save As does. Other documents save through the framework.
    if (!IsJobDocument()) {
      // False tells the view that the document did not take the command, and the view then offers
      // it to its base class.
      return false;
    }
    OnFileSaveAs();
    return true;
  case obrin::ID_FILE_SAVE_AS:
  case obrin::ID_CONVERT_TO_RAW:
    OnFileSaveAs();
    return true;
  case obrin::ID_CONVERT_TO_PTS:
    RunConvertWizard(1, 0, 0, 0, 0);
    return true;
  case obrin::ID_CONVERT_TO_XYZ:
    RunConvertWizard(0, 1, 0, 0, 0);
    return true;
  case obrin::ID_CONVERT_TO_DXF:
    RunConvertWizard(0, 0, 1, 0, 0);
    return true;
  case obrin::ID_CONVERT_TO_FBK:
    RunConvertWizard(0, 0, 0, 1, 0);
    return true;
  case obrin::ID_CONVERT_TO_PRO:
    RunConvertWizard(0, 0, 0, 0, 1);
    return true;
  case obrin::ID_CONVERT_TO_ARE:
    OnConvertToAre();
    return true;
  default:
    return false;
  }
}

int CRAWDoc::CommandState(int id) const {
  const bool job = IsJobDocument();
  switch (id) {
  case obrin::ID_FILE_SAVE:
  case obrin::ID_CONVERT_TO_PRO:
    // An unedited JOB can be saved or go to a project, an edited one can do neither. A document
    // that is not a JOB gets 2 either way.
    return IsModified() && job ? 1 : 2;
  case obrin::ID_FILE_SAVE_AS:
    return 2;
  case obrin::ID_CONVERT_TO_RAW:
    return job ? 2 : 1;
  case obrin::ID_CONVERT_TO_PTS:
  case obrin::ID_CONVERT_TO_XYZ:
  case obrin::ID_CONVERT_TO_DXF:
  case obrin::ID_CONVERT_TO_FBK:
  case obrin::ID_CONVERT_TO_ARE:
    return job ? 1 : 2;
  default:
    return 0;
  }
}

int CRAWDoc::RunConvertWizard(int pts, int xyz, int dxf, int fbk, int pro) {
  CQBRawParser parser;
  // The wizard works on a parser filled from the rows as they are now, so unsaved edits are
  // included.
  RenderRows(parser, CQBSettings::m_settings ? CQBSettings::m_settings->IsConvertToPcodes() : 0);
  CRawConvertFiles files;
  files.SetDefaultNames(GetPathName());
  files.SetOutputTypes(pts, xyz, dxf, fbk, pro);
  CRawConvertSettings settings;
  settings.SetDocPath(GetPathName());
  // The pages hold pointers to this parser and to each other. All are locals of this function, so
  // the sheet must have ended before it returns.
  settings.SetRawParser(&parser);
  settings.SetFilesPage(&files);
  CRawConvertCorrections corrections;
  CRawConvertStations stations;
  stations.SetParser(&parser);
  stations.SetPages(&files, &settings, &corrections);
  stations.SetOutputWriter([](CRawConvertStations &page) { FinishStations(page); });
  CRawConvertWizard sheet(files, settings, corrections, stations);
  const int result = Runner() ? Runner()(sheet) : RunConvertWizardDialog(sheet, nullptr);
  if (result == CRawConvertWizard::kFinish && CTollan::m_fileMgr) {
    CTollan::m_fileMgr->RefreshTreeView();
  }
  return result == CRawConvertWizard::kFinish ? 1 : 0;
}

void CRAWDoc::OnConvertToAre() {
  std::string proposed = GetPathName();
  const size_t dot = proposed.rfind('.');
  if (dot != std::string::npos && dot + 4 == proposed.size()) {
    proposed = proposed.substr(0, dot) + ".are";
  }
  if (const std::optional<std::string> path = QBAskConvertName(proposed, "Area", "are")) {
    ConvertToAre(*path);
  }
}

bool CRAWDoc::ConvertToAre(const std::string &path) {
  CQBAreParser parser;
  StartConversion(parser);
  CAreElement number, code, north, east, elev;
  number.label = 5;
  code.label = 4;
  north.label = 37;
  east.label = 38;
  elev.label = 39;
  int flags = 0;
  const auto add = [&] {
    // A point needs number, north, east and elevation: 1 + 4 + 8 + 16 = 29. One without elevation
    // reaches 13 and is dropped.
    if ((flags & (1 | 4 | 8 | 16)) == (1 | 4 | 8 | 16)) {
      // The elements are reused from point to point, so a point without a code would otherwise be
      // written with the code of an earlier one.
      if (!(flags & 2)) {
        code.text[0] = '\0';
      }
      for (const CAreElement *e : {&number, &code, &north, &east, &elev}) {
        parser.AddElement(*e);
      }
    }
    flags = 0;
  };
  const long rows = m_dataSource.GetNumRows();
  for (long row = 0; row < rows; ++row) {
    if (CellText(1, row) == obrin::kCommentText) {
      continue;
    }
    const std::optional<int> label = RowLabel(CellText(0, row));
    if (!label) {
      continue;
    }
    const std::string text = CellText(2, row);
    // clang-format off
    switch (*label) {
    // Each text sets its bit for the current point. Labels 337 to 339 share the slots of 37 to 39
    // and are written under the lower numbers, so "337=12" comes out as "37=12".
    case 5: QBCopyText(number.text, text); flags |= 1; break;
    case 4: QBCopyText(code.text, text); flags |= 2; break;
    case 37: case 337: QBCopyText(north.text, text); flags |= 4; break;
    case 38: case 338: QBCopyText(east.text, text); flags |= 8; break;
    case 39: case 339: QBCopyText(elev.text, text); flags |= 16; break;
    // A label 61 row starts a new shot, so the point collected before it is complete or is given
    // up here.
    case 61: add(); break;
    default: break;
    }
    // clang-format on
  }
  // No label 61 follows the last point, so it has to be added here.
  add();
  // The class name is needed because this class's own WriteFile hides the base's function.
  if (!CQBFileDocument::WriteFile(parser, path, obrin::kMsgAreFailed)) {
    return false;
  }
  platform::ShowMessage(path + obrin::kConversionSucceeded, platform::MessageButtons::Ok,
                        platform::MessageIcon::Information);
  return true;
}
