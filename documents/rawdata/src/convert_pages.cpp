/*
 * Runs three wizard pages that gather what a conversion needs: the output files, the calculation
 * mode with an optional area file, and the correction factors. It also turns an XYZ list into
 * points. Handlers change a page's members, and the files and settings pages report the buttons
 * they want through a callback. On the settings and corrections pages OnWizardNext refuses to go
 * on while an input cannot be used. The stations page later reads the area points and the
 * correction values. With no calculation chosen, the settings page can finish by itself through
 * MergeStations and WriteConvertOutputs.
 */
#include <obrin/convert_pages.h>
#include <obrin/convert_finish.h>
#include <obrin/fieldbook.h>
#include <platform/file_dialogs.h>
#include <platform/messages.h>
#include <platform/registry.h>
#include <qbparsers/are_parser.h>
#include <qbparsers/pts_parser.h>
#include <qbparsers/raw_parser.h>
#include <qbparsers/xyz_parser.h>
#include <qbsettings/settings.h>

#include <cstring>
#include <filesystem>

#include <sys/stat.h>

#include "c_number.h"

namespace {

constexpr const char* kRawConvSection = "RawConvSetting";
constexpr const char* kCorrSection = "QuenbySettings\\CorrFactors";

bool FileExists(const std::string& path) {
  struct stat st {};
  // A folder or an empty path counts as no file.
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The position of the extension's '.', or npos when the path has none that counts: none in
// its last component, or only one at the very start of the path.
std::size_t ExtensionDot(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::string::npos;
  const std::size_t slash = path.rfind('/');
  // In "/a.b/job" the last dot lies before the last slash and belongs to a folder, so there is no
  // extension; "/a/job.raw" gives 6.
  if (slash != std::string::npos && slash > dot) return std::string::npos;
  return dot;
}

// strnlen stops at the field's size, so a text without a terminator is not read past its field.
std::string FieldText(const char* text, std::size_t size) {
  return std::string(text, strnlen(text, size));
}

}  // namespace

const char* OutputExtension(int type) {
  // The table is indexed by the output type number, so a new type needs its entry at the same
  // place here and in OutputFilter.
  static const char* const kExtensions[kOutputTypes] = {".pts", ".xyz", ".fbk", ".dxf", ".pro"};
  return type >= 0 && type < kOutputTypes ? kExtensions[type] : "";
}

const char* OutputFilter(int type) {
  static const char* const kFilters[kOutputTypes] = {
      "ASCII Points files (*.pts)|*.pts||",
      "Orvane XYZ files (*.xyz)|*.xyz||",
      "Softdesk Fieldbook files (*.fbk)|*.fbk||",
      "Autodesk DXF files (*.dxf)|*.dxf||",
      "Dunmervale Project files (*.pro)|*.pro||",
  };
  return type >= 0 && type < kOutputTypes ? kFilters[type] : "";
}

std::optional<std::string> AskPlatformFileName(const FileChoice& choice) {
  platform::FileDialogRequest request;
  request.kind = choice.open ? platform::FileDialogKind::Open : platform::FileDialogKind::Save;
  platform::SetFileFilter(request, choice.filter);
  request.defaultExtension = choice.defaultExtension;
  request.flags = choice.flags;
  request.initialFolder = choice.initialFolder;
  if (request.initialFolder.empty()) {
    // Without a folder of its own the dialog opens in that of the initial name: "/data/a.pts"
    // gives "/data". A file directly under the root leaves the folder empty.
    const std::size_t slash = choice.initialName.rfind('/');
    if (slash != std::string::npos && slash > 0) request.initialFolder = choice.initialName.substr(0, slash);
  }
  const platform::FileDialogAnswer answer = platform::AskFileName(request);
  // No value means the user chose nothing; ChangeFileName then leaves the name as it was.
  if (!answer.chosen) return std::nullopt;
  return answer.path;
}

// ---- Files page

CRawConvertFiles::CRawConvertFiles() : m_chooser(AskPlatformFileName) {}

namespace {

// A file of an instrument ("COM1:\DAY3.JOB") has no folder on disk: its outputs go to the
// working folder under its name ("<folder>/DAY3.JOB"). Other paths stay as they are.
std::string DiskFormOf(const std::string& path) {
  // The size test asks for something after the colon, so a bare "COM1:" is no instrument file. One
  // digit from 1 to 9 is accepted, and the letters in either case.
  const bool instrument = path.size() > 5 && (path[0] == 'C' || path[0] == 'c') && (path[1] == 'O' || path[1] == 'o') &&
                          (path[2] == 'M' || path[2] == 'm') && path[3] >= '1' && path[3] <= '9' && path[4] == ':';
  if (!instrument) return path;
  std::error_code error;
  const std::string folder = std::filesystem::current_path(error).string();
  // The name starts after the last colon or backslash, so "COM1:\DAY3.JOB" gives "DAY3.JOB".
  const std::string name = path.substr(path.find_last_of(":\\") + 1);
  // Empty when the working folder cannot be read or no name follows the separator; SetDefaultNames
  // then changes nothing.
  return error || name.empty() ? std::string{} : folder + "/" + name;
}

}  // namespace

void CRawConvertFiles::SetDefaultNames(const std::string& docPath) {
  const std::string path = DiskFormOf(docPath);
  const std::size_t dot = ExtensionDot(path);
  // A path without an extension leaves the earlier names in place.
  if (path.empty() || dot == std::string::npos) return;
  // The part before the dot is shared by the outputs: "/w/DAY3.JOB" gives "/w/DAY3.pts",
  // "/w/DAY3.xyz" and so on.
  for (int type = 0; type < kOutputTypes; ++type) m_name[type] = path.substr(0, dot) + OutputExtension(type);
}

void CRawConvertFiles::SetOutputTypes(int pts, int xyz, int dxf, int fbk, int pro) {
  m_output[kOutputPts] = pts != 0;
  m_output[kOutputXyz] = xyz != 0;
  m_output[kOutputDxf] = dxf != 0;
  m_output[kOutputFbk] = fbk != 0;
  m_output[kOutputPro] = pro != 0;
}

bool CRawConvertFiles::AnyOutput() const {
  for (int flag : m_output) {
    if (flag) return true;
  }
  return false;
}

void CRawConvertFiles::OnInitDialog() {
  // Outputs selected beforehand go through the same handler as a tick by the user, so each may ask
  // about an existing file and may end up unticked.
  for (int type : {kOutputPts, kOutputDxf, kOutputFbk, kOutputXyz, kOutputPro}) {
    if (m_output[type]) OnCheckOutput(type, true);
  }
  // Needed for the case with no output selected, where the loop has not set the buttons.
  UpdateWizardButtons();
}

// Ticks or unticks one output and keeps its flag, its list line and the buttons in step. An
// existing file leads to a question: Yes keeps the name, No asks for another one, Cancel unticks
// the output.
void CRawConvertFiles::OnCheckOutput(int type, bool checked) {
  if (type < 0 || type >= kOutputTypes) return;
  m_output[type] = checked;
  // Yes stands for the cases where nothing is asked: unticking, or a file that does not exist yet.
  platform::MessageResult answer = platform::MessageResult::Yes;
  if (checked && FileExists(m_name[type])) {
    answer = platform::ShowMessage(m_name[type] + " already exists.\nDo you want to replace it?",
                                   platform::MessageButtons::YesNoCancel, platform::MessageIcon::Question);
    if (answer == platform::MessageResult::Cancel) {
      // The list has no line for this tick yet, so only the flag and the buttons need to go back.
      m_output[type] = 0;
      UpdateWizardButtons();
      return;
    }
  }
  UpdateFileList(type, checked, m_name[type]);
  // The line is added before this call because ChangeFileName works on the selected line, which is
  // the one just added. If no other name is chosen, both the flag and the line are taken back.
  if (answer == platform::MessageResult::No && !ChangeFileName()) {
    m_output[type] = 0;
    UpdateFileList(type, false, {});
  }
}

void CRawConvertFiles::UpdateFileList(int type, bool add, const std::string& name) {
  if (add) {
    m_lines.push_back({name, type});
    // The new line becomes the selected one; OnCheckOutput relies on this for ChangeFileName.
    m_selection = static_cast<int>(m_lines.size()) - 1;
  } else {
    // Going from the end, an erased line does not shift those still to be looked at.
    for (int i = static_cast<int>(m_lines.size()) - 1; i >= 0; --i) {
      if (m_lines[i].type != type) continue;
      m_lines.erase(m_lines.begin() + i);
      if (m_selection == i) {
        m_selection = -1;
      } else if (m_selection > i) {
        --m_selection;
      }
    }
  }
  UpdateWizardButtons();
}

void CRawConvertFiles::UpdateWizardButtons() {
  // Next is offered only while at least one output is ticked.
  if (m_buttons) m_buttons(AnyOutput() ? kWizardNext : 0);
}

int CRawConvertFiles::ChangeFileName() {
  if (m_selection < 0 || m_selection >= static_cast<int>(m_lines.size())) return 0;
  // A copy, because the line is erased from the list below while its type is still needed.
  const ListLine line = m_lines[m_selection];
  FileChoice choice;
  choice.open = false;
  const std::size_t dot = line.text.rfind('.');
  if (dot != std::string::npos) choice.defaultExtension = line.text.substr(dot + 1);
  choice.initialName = line.text;
  choice.flags = platform::kHideReadOnly | platform::kOverwritePrompt;
  choice.filter = OutputFilter(line.type);
  const std::optional<std::string> path = m_chooser ? m_chooser(choice) : std::nullopt;
  if (!path) return 0;
  m_name[line.type] = *path;
  // Removing and adding again moves the line to the end of the list and selects it there.
  UpdateFileList(line.type, false, {});
  UpdateFileList(line.type, true, *path);
  return 1;
}

// ---- Settings page

CRawConvertSettings::CRawConvertSettings()
    : m_verify(platform::GetAppProfileInt(kRawConvSection, "VerifyStations", 1)),
      m_usePrevTargetHeight(platform::GetAppProfileInt(kRawConvSection, "UsePrevTargetHeight", 1)) {}

void CRawConvertSettings::SetDocPath(const std::string& docPath) {
  if (docPath.empty()) return;
  m_docPath = docPath;
  const std::size_t dot = ExtensionDot(docPath);
  if (dot == std::string::npos) return;
  m_areaFile = docPath.substr(0, dot) + ".are";
  // The area file is expected beside the document, "/w/JOB.RAW" giving "/w/JOB.are", and the name
  // is kept only if that file exists.
  if (!FileExists(m_areaFile)) m_areaFile.clear();
}

int CRawConvertSettings::Buttons() const {
  // Without calculation the wizard can finish on this page, so Finish takes the place of Next.
  return kWizardBack | (m_mode == kNoCalculation ? kWizardFinish : kWizardNext);
}

void CRawConvertSettings::OnInitDialog() {
  m_mode = kCalcWhenever;
  OnSetActive();
}

void CRawConvertSettings::OnSetActive() {
  if (m_buttons) m_buttons(Buttons());
}

void CRawConvertSettings::OnMode(int mode) {
  // The test relies on kCalcWhenever being the lowest mode and kNoCalculation the highest.
  if (mode < kCalcWhenever || mode > kNoCalculation) return;
  m_mode = mode;
  platform::WriteAppProfileInt(kRawConvSection, "Raw2xyzRecalc", mode);
  OnSetActive();
}

void CRawConvertSettings::OnUseAreaFile(bool use) { m_useAreaFile = use; }

void CRawConvertSettings::OnVerifyStations(bool verify) {
  m_verify = verify;
  platform::WriteAppProfileInt(kRawConvSection, "VerifyStations", m_verify);
}

void CRawConvertSettings::OnUsePrevTargetHeight(bool use) {
  m_usePrevTargetHeight = use;
  platform::WriteAppProfileInt(kRawConvSection, "UsePrevTargetHeight", m_usePrevTargetHeight);
}

FileChoice CRawConvertSettings::BrowseChoice() {
  // This changes the member too: a name with no file behind it becomes a pattern for the dialog.
  if (!FileExists(m_areaFile)) m_areaFile = "*.are";
  FileChoice choice;
  choice.open = true;
  choice.defaultExtension = "are";
  choice.initialName = m_areaFile;
  choice.flags = platform::kFileMustExist | platform::kHideReadOnly;
  choice.filter = "Area files (*.are)|*.are||";
  const std::size_t slash = m_docPath.rfind('/');
  if (slash != std::string::npos && slash > 0) choice.initialFolder = m_docPath.substr(0, slash);
  return choice;
}

bool CRawConvertSettings::OnWizardNext() {
  // Cleared before anything else, so that points of an earlier pass do not remain when the area
  // file is switched off or fails to open.
  m_areaPoints.clear();
  if (!m_useAreaFile) return true;
  CQBAreParser parser;
  if (m_areaFile.empty() || !parser.ParseFile(m_areaFile.c_str())) {
    // A damaged file was found under its name: its line tells what is wrong, not the name.
    const std::string why = parser.GetErrorText();
    std::string text = parser.GetErrorLine() > 0
                           ? "Open file failed!"
                           : "Open file failed!\nPlease verify the correct file name was given.";
    if (!why.empty())
      text += "\n" + why;
    platform::ShowMessage(text, platform::MessageButtons::Ok, platform::MessageIcon::Warning);
    return false;
  }
  RawActivity current;
  auto store = [&] {
    // Points are keyed by the text of their number, and a later point with the same number
    // replaces the earlier one. Labels read before the first number have no label 5 and are not
    // stored.
    if (current.HasLabel(5)) m_areaPoints[current.labels[5]] = current;
  };
  for (int i = 0; i < parser.NumElements(); ++i) {
    const CAreElement element = parser.GetElement(i);
    const int label = element.label;
    if (label < 2 || label > 62) continue;
    const std::string text = FieldText(element.text, sizeof element.text);
    if (label == 37 || label == 38 || label == 39) {
      // Coordinates belong to the point opened last.
      current.Text(label) = text;
    } else if (label == 2 || label == 5 || label == 62) {
      // Labels 2, 5 and 62 each close the point before and open a new one. The text goes under
      // label 5 whichever of them it came from, so the stations page can look it up by name.
      store();
      current = RawActivity();
      current.Text(5) = text;
    }
  }
  // No further label closes the last point, so it is stored here.
  store();
  return true;
}

bool CRawConvertSettings::OnWizardFinish() {
  if (!m_rawParser || !m_files) return true;
  // The raw elements unchanged, as the outputs' list.
  CQBXyzParser xyz;
  // The empty list of set-ups makes the merge copy the sequence as it stands.
  MergeStations(*m_rawParser, {}, m_mode, xyz);
  platform::ShowMessage(WriteConvertOutputs(xyz, *m_files, m_mode), platform::MessageButtons::Ok,
                        platform::MessageIcon::Information);
  return true;
}

// ---- Corrections page

namespace {

// Fifteen significant digits without trailing zeros: 6372.0 is shown as "6372" and 0.142 as
// "0.142". The C locale keeps the decimal point that CParseNumber expects.
std::string EditNumber(double value) { return obrin::CFormat("%.15g", value); }

}  // namespace

void CRawConvertCorrections::OnInitDialog() {
  auto real = [](const char* name, const char* def) {
    // A stored text that does not begin with a number is read as 0; the default serves only as the
    // profile call's fallback.
    return obrin::CAtof(platform::GetAppProfileString(kCorrSection, name, def));
  };
  auto integer = [](const char* name) { return platform::GetAppProfileInt(kCorrSection, name, 0); };
  CorrectionFactors& v = m_values;
  v.applyCurvature = integer("ApplyCurvCorrection");
  v.earthRadius = real("EarthCurvCorrection", "6372.0");
  v.refraction = real("RefractionConst", "0.142");
  v.applyScaleFactor = integer("ScaleFactor");
  v.scaleFactorSource = integer("ScaleFactorSource");
  v.scaleFactor = real("ScaleFactorInput", "1.00");
  v.applyPrism = integer("ApplyPrismCorrection");
  v.prismConstant = real("PrismConst", "0.00");
  v.applyOffset = integer("ApplyOffsetCorrection");
  v.offset = real("MiscOffset", "0.00");
  v.applyAtmospheric = integer("ApplyAtmosCorrection");
  v.partsPerMillion = real("PartsPerMillion", "0.00");
  // The edits are rebuilt from the values, so texts and numbers agree when the page opens.
  m_edits[kEarthRadius] = EditNumber(v.earthRadius);
  m_edits[kRefraction] = EditNumber(v.refraction);
  m_edits[kScaleFactor] = EditNumber(v.scaleFactor);
  m_edits[kPrismConstant] = EditNumber(v.prismConstant);
  m_edits[kOffset] = EditNumber(v.offset);
  m_edits[kPartsPerMillion] = EditNumber(v.partsPerMillion);
}

const std::string& CRawConvertCorrections::EditText(int edit) const {
  static const std::string kEmpty;
  const auto it = m_edits.find(edit);
  // An unknown edit gives an empty text, which OnWizardNext refuses as a number.
  return it == m_edits.end() ? kEmpty : it->second;
}

bool CRawConvertCorrections::IsEnabled(int control) const {
  const CorrectionFactors& v = m_values;
  switch (control) {
    case kPartsPerMillion: return v.applyAtmospheric != 0;
    case kEarthRadius:
    case kRefraction: return v.applyCurvature != 0;
    case kOffset: return v.applyOffset != 0;
    case kPrismConstant: return v.applyPrism != 0;
    case 1025:
    case 1107: return v.applyScaleFactor != 0;
    // The typed factor counts only with the correction on and source 0, the case in which
    // GetScaleFactorMode returns 0.
    case kScaleFactor: return v.applyScaleFactor != 0 && v.scaleFactorSource == 0;
    default: return true;
  }
}

bool CRawConvertCorrections::OnWizardNext() {
  // The texts are read into a copy, so a bad one leaves the page's values and the profile
  // untouched.
  CorrectionFactors v = m_values;
  const std::pair<int, double*> edits[] = {
      {kEarthRadius, &v.earthRadius}, {kRefraction, &v.refraction}, {kScaleFactor, &v.scaleFactor},
      {kPrismConstant, &v.prismConstant}, {kOffset, &v.offset}, {kPartsPerMillion, &v.partsPerMillion},
  };
  for (const auto& [edit, value] : edits) {
    // Each of the six edits must hold a number, whether its correction is switched on or not.
    if (!obrin::CParseNumber(EditText(edit), *value)) {
      platform::ShowMessage("Please enter a number.", platform::MessageButtons::Ok, platform::MessageIcon::Warning);
      return false;
    }
  }
  m_values = v;
  using platform::WriteAppProfileInt;
  using platform::WriteAppProfileString;
  WriteAppProfileInt(kCorrSection, "ApplyCurvCorrection", v.applyCurvature);
  // Written in the C locale, as OnInitDialog reads it back: 6372 becomes "6372.000000", and a
  // refraction of 0.142 becomes "0.1420000000".
  WriteAppProfileString(kCorrSection, "EarthCurvCorrection", obrin::CFormat("%lf", v.earthRadius));
  WriteAppProfileString(kCorrSection, "RefractionConst", obrin::CFormat("%.10lf", v.refraction));
  WriteAppProfileInt(kCorrSection, "ScaleFactor", v.applyScaleFactor);
  WriteAppProfileInt(kCorrSection, "ScaleFactorSource", v.scaleFactorSource);
  WriteAppProfileString(kCorrSection, "ScaleFactorInput", obrin::CFormat("%.10lf", v.scaleFactor));
  WriteAppProfileInt(kCorrSection, "ApplyPrismCorrection", v.applyPrism);
  WriteAppProfileString(kCorrSection, "PrismConst", obrin::CFormat("%.10lf", v.prismConstant));
  WriteAppProfileInt(kCorrSection, "ApplyOffsetCorrection", v.applyOffset);
  WriteAppProfileString(kCorrSection, "MiscOffset", obrin::CFormat("%.10lf", v.offset));
  WriteAppProfileInt(kCorrSection, "ApplyAtmosCorrection", v.applyAtmospheric);
  WriteAppProfileString(kCorrSection, "PartsPerMillion", obrin::CFormat("%lf", v.partsPerMillion));
  return true;
}

int CRawConvertCorrections::GetScaleFactorMode() const {
  // With the correction off the answer is 2 whatever the source is, and the stations page then
  // scales by 1.
  return m_values.applyScaleFactor ? m_values.scaleFactorSource : 2;
}

// ---- Points of an XYZ list

std::vector<CPtsElement> PointsFromXyz(const CQBXyzParser& xyz, int calcMode) {
  std::vector<CPtsElement> points;
  CPtsElement point;
  // What stands before the first 61 is dropped when that label clears the point. In a list without
  // any 61 the whole content makes one point.
  bool seen61 = false;
  auto add = [&] {
    // A point needs both northing and easting to be kept; its elevation may be empty.
    if (point.northing[0] && point.easting[0]) points.push_back(point);
  };
  for (int i = 0; i < xyz.NumElements(); ++i) {
    const CXyzElement element = xyz.GetElement(i);
    const std::string text = FieldText(element.text, sizeof element.text);
    auto computed = [&](auto& field) {
      // With 37 "100.000" followed by 337 "100.020", kCalcWhenever gives 100.020 and the other
      // modes keep 100.000. MergeStations puts the computed labels after the run, so the read
      // value has been seen by then.
      if (calcMode == CRawConvertSettings::kCalcWhenever || !field[0]) QBCopyText(field, text);
    };
    switch (element.label) {
      case 5: QBCopyText(point.pointNumber, text); break;
      case 4: QBCopyText(point.descriptor, text); break;
      case 37: QBCopyText(point.northing, text); break;
      case 38: QBCopyText(point.easting, text); break;
      case 39: QBCopyText(point.elevation, text); break;
      case 337: computed(point.northing); break;
      case 338: computed(point.easting); break;
      case 339: computed(point.elevation); break;
      case 61:
        if (seen61) add();
        seen61 = true;
        // Without this, a point with no descriptor or elevation would inherit those of the point
        // before it.
        point.ClearAll();
        break;
      default: break;
    }
  }
  // The last point has no 61 after it to add it.
  add();
  return points;
}

void AddPointsFromXyz(const CQBXyzParser& xyz, int calcMode, CQBPtsParser& points) {
  for (const CPtsElement& point : PointsFromXyz(xyz, calcMode)) points.AddElement(point);
}
