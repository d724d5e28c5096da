#pragma once
// The first pages of the raw-data conversion wizard without their windows: the outputs and
// their file names, how coordinates are computed (with the finish that writes the outputs
// without a calculation), and the correction factors.

#include <obrin/raw_activity.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class CQBRawParser;
class CQBXyzParser;
class CQBPtsParser;

// Buttons a page asks of the wizard sheet; combine with |.
enum WizardButton { kWizardBack = 1, kWizardNext = 2, kWizardFinish = 4, kWizardDisabledFinish = 8 };
using WizardButtonsSink = std::function<void(int buttons)>;

// A file dialog a page asks for.
struct FileChoice {
  bool open = false;
  std::string defaultExtension;  // without its point
  std::string initialName;       // the name shown at first; may be empty
  std::string initialFolder;     // empty: the dialog's own choice
  unsigned flags = 0;            // the platform's file-dialog flags
  std::string filter;            // "Text (*.txt)|*.txt||"
};
// The chosen path, or none when cancelled. The default asks the platform's file dialogs.
using FileChooser = std::function<std::optional<std::string>(const FileChoice&)>;
std::optional<std::string> AskPlatformFileName(const FileChoice& choice);

// Output types in their codes.
enum OutputType { kOutputPts = 0, kOutputXyz = 1, kOutputFbk = 2, kOutputDxf = 3, kOutputPro = 4 };
inline constexpr int kOutputTypes = 5;
// ".pts", "ASCII Points files (*.pts)|*.pts||", ...
const char* OutputExtension(int type);
const char* OutputFilter(int type);

// "How shall the data be saved?"
class CRawConvertFiles {
 public:
  struct ListLine {
    std::string text;
    int type = 0;
  };

  CRawConvertFiles();

  // Each name becomes the path up to its last '.' and the type's extension, unless the path
  // is empty or its last '.' is its first character; then they stay empty.
  void SetDefaultNames(const std::string& docPath);
  void SetOutputTypes(int pts, int xyz, int dxf, int fbk, int pro);
  int IsOutput(int type) const { return m_output[type]; }
  const std::string& GetFileName(int type) const { return m_name[type]; }
  bool AnyOutput() const;

  void SetWizardButtonsSink(WizardButtonsSink sink) { m_buttons = std::move(sink); }
  void SetFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }

  // The dialog shown: each preselected output in the order PTS, DXF, FBK, XYZ, PRO as if
  // its box had just been ticked.
  void OnInitDialog();
  // The type's box now shows `checked`. A ticked box whose file exists asks whether to
  // replace it: Cancel unticks it, No lets the user choose another name (cancelling that
  // unticks it too).
  void OnCheckOutput(int type, bool checked);
  // A save dialog for the selected line's type: 1 with the new name, 0 when nothing is
  // selected or the dialog was cancelled.
  int ChangeFileName();
  void OnSetActive() { UpdateWizardButtons(); }

  const std::vector<ListLine>& Lines() const { return m_lines; }
  int GetSelection() const { return m_selection; }
  void SetSelection(int line) { m_selection = line >= 0 && line < static_cast<int>(m_lines.size()) ? line : -1; }

 private:
  void UpdateFileList(int type, bool add, const std::string& name);
  void UpdateWizardButtons();

  int m_output[kOutputTypes] = {};
  std::string m_name[kOutputTypes];
  std::vector<ListLine> m_lines;
  int m_selection = -1;
  WizardButtonsSink m_buttons;
  FileChooser m_chooser;
};

// "How shall the conversion be performed?"
class CRawConvertSettings {
 public:
  enum CalcMode { kCalcWhenever = 0, kCalcWhenAbsent = 1, kNoCalculation = 2 };

  // Reads "UsePrevTargetHeight" and "VerifyStations" (both 1 when absent).
  CRawConvertSettings();

  // An empty path changes nothing; else the path is kept and its ".are" file (path up to
  // its last '.') becomes the area file when it exists.
  void SetDocPath(const std::string& docPath);
  void SetRawParser(CQBRawParser* parser) { m_rawParser = parser; }
  void SetFilesPage(const CRawConvertFiles* files) { m_files = files; }
  void SetWizardButtonsSink(WizardButtonsSink sink) { m_buttons = std::move(sink); }

  // The page opens on mode 0.
  void OnInitDialog();
  void OnSetActive();
  // A mode radio: stored in "Raw2xyzRecalc".
  void OnMode(int mode);
  void OnUseAreaFile(bool use);
  void OnVerifyStations(bool verify);
  void OnUsePrevTargetHeight(bool use);
  // The area file typed into its box.
  void SetAreaFileName(const std::string& name) { m_areaFile = name; }
  // The open dialog Browse shows ("*.are" when the name is no existing file), and what it
  // chose.
  FileChoice BrowseChoice();
  void OnBrowseChosen(const std::string& path) { m_areaFile = path; }
  // Reads the area file's points; false (after message 38007) keeps the page.
  bool OnWizardNext();
  // Mode 2: writes the chosen outputs from the raw elements and shows one summary.
  bool OnWizardFinish();

  int GetCalcMode() const { return m_mode; }
  bool IsRecalcWhenever() const { return m_mode == kCalcWhenever; }
  int IsVerifyStations() const { return m_verify; }
  int IsUsePrevTargetHeight() const { return m_usePrevTargetHeight; }
  int IsUseAreaFile() const { return m_useAreaFile; }
  const std::string& GetAreaFileName() const { return m_areaFile; }
  // What the area-file box shows, and whether Browse is enabled.
  std::string AreaFileText() const { return m_useAreaFile ? m_areaFile : std::string(); }
  bool IsBrowseEnabled() const { return m_useAreaFile != 0; }
  const std::string& GetDocPath() const { return m_docPath; }
  int Buttons() const;

  std::map<std::string, RawActivity> m_areaPoints;

 private:
  int m_mode = kCalcWhenever;
  int m_verify = 1;
  int m_usePrevTargetHeight = 1;
  int m_useAreaFile = 0;
  std::string m_areaFile;
  std::string m_docPath;
  CQBRawParser* m_rawParser = nullptr;
  const CRawConvertFiles* m_files = nullptr;
  WizardButtonsSink m_buttons;
};

// The correction factors as stored.
struct CorrectionFactors {
  int applyCurvature = 0;
  double earthRadius = 6372.0;  // km
  double refraction = 0.142;
  int applyScaleFactor = 0;
  int scaleFactorSource = 0;  // 0 user input, 1 from file
  double scaleFactor = 1.0;
  int applyPrism = 0;
  double prismConstant = 0.0;  // mm
  int applyOffset = 0;
  double offset = 0.0;
  int applyAtmospheric = 0;
  double partsPerMillion = 0.0;
};

// "Verify corrections"
class CRawConvertCorrections {
 public:
  // The edits by control id.
  enum Edit {
    kEarthRadius = 1108,
    kRefraction = 1109,
    kPartsPerMillion = 1110,
    kPrismConstant = 1111,
    kOffset = 1112,
    kScaleFactor = 1113,
  };

  // The twelve values from "QuenbySettings\CorrFactors", shown in the edits.
  void OnInitDialog();
  // The check boxes and the scale source as the user set them.
  void SetApplyCurvature(bool on) { m_values.applyCurvature = on; }
  void SetApplyScaleFactor(bool on) { m_values.applyScaleFactor = on; }
  void SetScaleFactorSource(int source) { m_values.scaleFactorSource = source; }
  void SetApplyPrism(bool on) { m_values.applyPrism = on; }
  void SetApplyOffset(bool on) { m_values.applyOffset = on; }
  void SetApplyAtmospheric(bool on) { m_values.applyAtmospheric = on; }
  void SetEditText(int edit, const std::string& text) { m_edits[edit] = text; }
  const std::string& EditText(int edit) const;
  // Whether an edit (or the scale source radios, 1025 and 1107) can be used.
  bool IsEnabled(int control) const;
  // Reads the edits and writes the twelve values; false (after a message) when an edit
  // holds no number, which keeps the page.
  bool OnWizardNext();

  const CorrectionFactors& Values() const { return m_values; }
  // The source (0 user input, 1 from file) when the scale factor is applied, else 2.
  int GetScaleFactorMode() const;

 private:
  CorrectionFactors m_values;
  std::map<int, std::string> m_edits;
};

// The points of an XYZ list, as every output of a reduction holds them: one a label 61 opens
// (elements before the first 61 are dropped; a list without one gives one point), when it
// has a northing and an easting. 337 to 339 fill an empty field, or replace the field in
// calculation mode 0.
std::vector<CPtsElement> PointsFromXyz(const CQBXyzParser& xyz, int calcMode);
// Those points added to a points file.
void AddPointsFromXyz(const CQBXyzParser& xyz, int calcMode, CQBPtsParser& points);
