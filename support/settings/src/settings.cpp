/*
 * Keeps the user's settings in memory, moves them to and from the registry, and answers lookups of
 * labels, activity codes and point codes. The tables kInts, kDoubles and kTexts pair stored names
 * with members of QBSettingsValues; LoadSettings and SaveSettings both walk them, so a new stored
 * setting needs a row there. LoadSettings and SetValues also bring the point-code map in line with
 * the file named in the values. EditSettings passes a copy of the values through
 * CQBSettingsDialogModel, whose Validate must succeed before Values is used.
 */
#include <qbsettings/settings.h>

#include <platform/registry.h>
#include <qbparsers/pco_parser.h>
#include <qbparsers/pts_parser.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view kSection = "QBSettings";

// One pointer for the whole process, shared by the CQBSettings objects; null until a presenter is
// set.
std::atomic<QBSettingsPresenter> g_presenter{nullptr};

// A row of the label table. Its position is the index that GetLblElement takes, while LabelTextOf
// searches by label number.
struct LabelName {
  int label;
  const char* name;
  const char* description;
};

// The label table: labels the suite works with.
constexpr LabelName kLabels[] = {
    {0, "Info", "Information text"},
    {1, "Note", "Note text"},
    {2, "Station", "Station point number"},
    {3, "Inst. height", "Instrument height"},
    {4, "Pcode", "Point code"},
    {5, "Point no.", "Point number"},
    {6, "Target height", "Target height"},
    {7, "Horiz. angle", "Horizontal circle reading"},
    {8, "Zenith angle", "Zenith angle"},
    {9, "Slope dist.", "Slope distance"},
    {10, "Height diff.", "Height difference"},
    {11, "Horiz. dist.", "Horizontal distance"},
    {15, "Area file", "Area file name"},
    {21, "Horiz. ref.", "Horizontal reference to the backsight"},
    {23, "Units", "Unit code"},
    {37, "Northing", "Northing"},
    {38, "Easting", "Easting"},
    {39, "Elevation", "Elevation"},
    {40, "North diff.", "Staked northing difference"},
    {41, "East diff.", "Staked easting difference"},
    {42, "Elev. diff.", "Staked elevation difference"},
    {43, "Scale factor", "Scale factor"},
    {50, "Job", "Job name"},
    {51, "Date", "Date"},
    {52, "Time", "Time"},
    {56, "Temperature", "Air temperature"},
    {61, "Activity", "Activity code"},
    {62, "Ref. object", "Reference object"},
    {72, "Ecc. along", "Eccentric offset along the line of sight"},
    {73, "Ecc. across", "Eccentric offset across the line of sight"},
    {74, "Air pressure", "Air pressure"},
    {75, "Elev. diff. -", "Staked elevation difference below design"},
    {79, "Sequence", "Sequence control"},
    {80, "Road station", "Station along the road"},
    {337, "Comp. northing", "Computed northing"},
    {338, "Comp. easting", "Computed easting"},
    {339, "Comp. elevation", "Computed elevation"},
};

// Labels whose values are decimal numbers.
bool IsNumberLabel(int l) {
  struct Range {
    int from, to;
  };
  // Both ends of a range belong to it. Label 37 lies in {36, 49} and is a number; label 5 falls
  // between {3, 3} and {6, 14} and is not.
  static constexpr Range ranges[] = {
      {3, 3},       {6, 14},      {16, 21},     {24, 31},     {33, 33},     {36, 49},     {58, 59},
      {63, 64},     {67, 77},     {80, 83},     {87, 87},     {89, 89},     {110, 115},   {119, 122},
      {129, 129},   {132, 143},   {337, 339},   {2001, 2003}, {2110, 2112}, {2138, 2143}, {2200, 2208},
      {2301, 2301}};
  for (const Range& r : ranges) {
    if (l >= r.from && l <= r.to) return true;
  }
  return false;
}

// The position is the activity code (0 is OS, 2 is FS, 10 is PR), so inserting or reordering
// entries would renumber the codes.
constexpr const char* kActivityLetters[] = {"OS", "BS", "FS", "SS", "SR", "SI", "UE", "EC", "ST", "CC", "PR"};

// Copies what fits and always terminates it: with a size of 3, "TREE" becomes "TR". A null buffer
// or a size below 1 is left alone.
void CopyOut(char* out, int size, std::string_view text) {
  if (!out || size <= 0) return;
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
  if (n) std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Trims blanks and tabs, then wants the whole rest to be one finite number. Use `v` only when the
// answer is true: "12-3" answers false but leaves 12 in it.
bool ParseDouble(std::string_view text, double& v) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return false;
  const std::string t(text.substr(first, text.find_last_not_of(" \t") - first + 1));
  // strtod by itself would also take "inf", "nan" and hexadecimal such as "0x10"; this check turns
  // them away first.
  if (t.find_first_not_of("0123456789+-.eE") != std::string::npos) return false;
  char* end = nullptr;
  errno = 0;
  v = std::strtod(t.c_str(), &end);
  return end == t.c_str() + t.size() && std::isfinite(v);
}

// Like ParseDouble, but for whole numbers: "5a" fails because parsing stops before the end, and a
// number too large for int fails with an error code. from_chars takes no leading "+", so "+5"
// fails too.
bool ParseInt(std::string_view text, int& v) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return false;
  text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// to_chars gives the shortest text that reads back as the same double, so 0.1 is stored as "0.1"
// and a save followed by a load does not shift the value.
std::string DoubleText(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Text for the dialog's fields, with two decimals: 2.5 becomes "2.50".
std::string FixedText(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// Number settings and their allowed ranges.
struct IntSetting {
  const char* name;
  // A pointer to member, so that one loop can reach each setting as v.*s.field.
  int QBSettingsValues::*field;
  // Both limits are allowed values. Validate holds its own copy of the limits for the choices and
  // the activity separator, so change both places together.
  int min, max;
};
constexpr IntSetting kInts[] = {
    {"AngularUnit", &QBSettingsValues::angularUnit, 1, 4},
    {"LinearUnit", &QBSettingsValues::linearUnit, 1, 2},
    {"PressureUnit", &QBSettingsValues::pressureUnit, 1, 3},
    {"TempUnit", &QBSettingsValues::tempUnit, 1, 2},
    {"StationFormat", &QBSettingsValues::stationFormatIndex, 0, 3},
    {"UDSFileInit", &QBSettingsValues::udsFileInit, 0, 1},
    {"ActivityLabelSeparator", &QBSettingsValues::activityLabelSeparator, 0, 99999},
    {"AddCommentToRawFile", &QBSettingsValues::addCommentToRawFile, 0, 1},
    {"ConvertToPcodes", &QBSettingsValues::convertToPcodes, 0, 1},
    {"BinaryDXF", &QBSettingsValues::binaryDxf, 0, 1},
    {"PointBlocks", &QBSettingsValues::pointBlocks, 0, 1},
    {"CenterElevation", &QBSettingsValues::centerElevation, 0, 1},
};
struct DoubleSetting {
  const char* name;
  double QBSettingsValues::*field;
};
constexpr DoubleSetting kDoubles[] = {
    {"UndefinedElevation", &QBSettingsValues::undefinedElevation},
    {"TextHeight", &QBSettingsValues::textHeight},
    {"TextVerticalSpacing", &QBSettingsValues::textVerticalSpacing},
};
struct TextSetting {
  const char* name;
  std::string QBSettingsValues::*field;
};
constexpr TextSetting kTexts[] = {
    {"PtsInFormat", &QBSettingsValues::ptsInFormat},
    {"PtsOutFormat", &QBSettingsValues::ptsOutFormat},
    {"LayerName", &QBSettingsValues::layerName},
    {"PcodeFile", &QBSettingsValues::pcodeFile},
};

}  // namespace

CQBSettings* CQBSettings::m_settings = nullptr;

CQBSettings::CQBSettings() {
  if (!m_settings) m_settings = this;
}

CQBSettings::~CQBSettings() {
  // Only the registered object clears the pointer, so a short-lived second object does not unhook
  // the first. Objects still alive do not move up; the next one constructed does.
  if (m_settings == this) m_settings = nullptr;
}

void CQBSettings::SetDialogPresenter(QBSettingsPresenter presenter) { g_presenter = presenter; }

int CQBSettings::EditSettings() {
  // Loaded once, so the null test and the call below use the same function even if the presenter
  // is changed in between.
  const QBSettingsPresenter presenter = g_presenter.load();
  if (!presenter) return 0;
  // The dialog edits a copy, so a cancel leaves m_values as it was.
  CQBSettingsDialogModel model(m_values);
  // The presenter keeps the dialog open until the model validates or the user cancels.
  if (!presenter(model) || !model.Validate()) return 0;
  // Values does not report texts that fail to parse, so it relies on the Validate call just above.
  SetValues(model.Values());
  // The answer below tells that the user chose OK, not that the store was written; a failed save
  // shows in LastError.
  SaveSettings();
  return 1;
}

int CQBSettings::LoadSettings() {
  m_lastError.clear();
  // Starts from the defaults and not from m_values, so an entry missing in the store goes back to
  // its default instead of keeping what was set before.
  QBSettingsValues v;
  std::vector<std::string> unusable;
  for (const IntSetting& s : kInts) {
    // The default is handed over as the fallback, so a missing entry passes the range check and is
    // not reported as unusable.
    const int n = platform::GetAppProfileInt(kSection, s.name, v.*s.field);
    if (n >= s.min && n <= s.max) {
      v.*s.field = n;
    } else {
      unusable.push_back(s.name);
    }
  }
  for (const DoubleSetting& s : kDoubles) {
    const std::string text = platform::GetAppProfileString(kSection, s.name, "");
    // Parsed into a separate variable because ParseDouble may write to it even when it fails, and
    // the default in `v` must survive that.
    double d = 0;
    // An empty text counts as a missing entry: the default stays and nothing is reported.
    if (text.empty()) continue;
    if (ParseDouble(text, d)) {
      v.*s.field = d;
    } else {
      unusable.push_back(s.name);
    }
  }
  for (const TextSetting& s : kTexts) v.*s.field = platform::GetAppProfileString(kSection, s.name, v.*s.field);
  // The loop runs over pointers to the two members, so comparing addresses tells which format is
  // in hand, both for its stored name and for its default.
  for (auto* format : {&v.ptsInFormat, &v.ptsOutFormat}) {
    if (!CQBPtsParser::IsValidFormat(format->c_str())) {
      unusable.push_back(format == &v.ptsInFormat ? "PtsInFormat" : "PtsOutFormat");
      *format = format == &v.ptsInFormat ? QBSettingsValues().ptsInFormat : QBSettingsValues().ptsOutFormat;
    }
  }
  if (!unusable.empty()) {
    m_lastError = "settings not usable, defaults taken:";
    for (const auto& name : unusable) m_lastError += " " + name;
  }
  m_values = v;
  m_loadedPcodeFile.clear();
  // Must come after the assignment to m_values, where it finds the file name, and after the
  // message above, to which it appends. SetValues compares names first; this call does not, so a
  // load also picks up a list edited under the same name.
  const bool codes = LoadPointCodes();
  return unusable.empty() && codes ? 1 : 0;
}

int CQBSettings::SaveSettings() {
  m_lastError.clear();
  bool ok = true;
  // The write stands to the left of && so that it is still made after an earlier one failed; one
  // bad entry does not keep the others from being stored.
  for (const IntSetting& s : kInts) ok = platform::WriteAppProfileInt(kSection, s.name, m_values.*s.field) && ok;
  for (const DoubleSetting& s : kDoubles)
    ok = platform::WriteAppProfileString(kSection, s.name, DoubleText(m_values.*s.field)) && ok;
  for (const TextSetting& s : kTexts) ok = platform::WriteAppProfileString(kSection, s.name, m_values.*s.field) && ok;
  if (!ok) m_lastError = "settings not saved: " + platform::RegistryStore::Current().LastError();
  return ok ? 1 : 0;
}

void CQBSettings::SetValues(const QBSettingsValues& values) {
  m_values = values;
  if (m_values.pcodeFile != m_loadedPcodeFile) LoadPointCodes();
}

bool CQBSettings::LoadPointCodes() {
  m_pointCodes.clear();
  // Noted before the file is read, so it names the list tried last even if that failed. SetValues
  // with the same name then does not try again, but LoadSettings does.
  m_loadedPcodeFile = m_values.pcodeFile;
  // No list named is a normal state: the map stays empty and the answer is success.
  if (m_values.pcodeFile.empty()) return true;
  CQBPcoParser parser;
  const bool ok = parser.ParseFile(m_values.pcodeFile.c_str()) != 0;
  // Runs even when ParseFile failed, so the entries the parser does hold remain usable.
  for (int i = 0; i < parser.NumElements(); ++i) {
    const CPcoElement e = parser.GetElement(i);
    m_pointCodes.emplace(e.number, e);  // the first entry of a number wins
  }
  if (!ok) {
    // LoadSettings may already have noted unusable settings; both reasons are kept, parted by a
    // semicolon.
    if (!m_lastError.empty()) m_lastError += "; ";
    m_lastError += std::string("point codes: ") + parser.GetErrorText();
  }
  return ok;
}

std::string CQBSettings::LabelTextOf(int label, int kind) const {
  for (const LabelName& l : kLabels) {
    if (l.label == label) return kind == 1 ? l.name : l.description;
  }
  return {};
}

int CQBSettings::GetLblElementCount() const { return static_cast<int>(std::size(kLabels)); }

CLblElement CQBSettings::GetLblElement(int index) const {
  CLblElement e;
  // An index outside the table gives an element as constructed, without the mask bits that mark
  // name and description as filled.
  if (index < 0 || index >= GetLblElementCount()) return e;
  const LabelName& l = kLabels[index];
  e.mask = QB_LBL_NAME | QB_LBL_DESCRIPTION;
  e.label = l.label;
  QBCopyText(e.name, l.name);
  QBCopyText(e.description, l.description);
  return e;
}

// The two labels without data work only because they lie in gaps of the number ranges: 57 comes
// just before {58, 59}, and 79 sits between {67, 77} and {80, 83}. Labels found in neither check,
// unknown and negative ones included, are text.
int CQBSettings::GetDataType(int label) const {
  if (IsNumberLabel(label)) return 2;
  if (label == 57 || label == 79) return 0;
  return 1;
}

int CQBSettings::Activity_NumericToAlpha(int code, int size, char* out) const {
  if (code < 0 || code >= static_cast<int>(std::size(kActivityLetters))) {
    // Emptied so that a caller who ignores the result does not read old text.
    CopyOut(out, size, "");
    return 0;
  }
  CopyOut(out, size, kActivityLetters[code]);
  // A cut text still counts as success: with a size of 2, code 2 gives "F" and the answer is 1.
  return out && size > 0 ? 1 : 0;
}

void CQBSettings::Activity_AlphaToNumeric(const char* letters, int* code) const {
  if (!letters || !code) return;
  const std::string_view t(letters);
  // RO and BM are second spellings: they read as 1 and 7, which Activity_NumericToAlpha writes as
  // BS and EC. The comparison is exact, so "fs" and " FS" are unknown.
  if (t == "RO") {
    *code = 1;
  } else if (t == "BM") {
    *code = 7;
  } else {
    for (int i = 0; i < static_cast<int>(std::size(kActivityLetters)); ++i) {
      if (t == kActivityLetters[i]) {
        *code = i;
        return;
      }
    }
  }
}

int CQBSettings::Pcode_RenderAsText(const char* code, int size, char* out) const {
  if (!out || size <= 0) return 0;
  // A copy of the code, so that handing it back still works when `out` and `code` are the same
  // buffer.
  const std::string text = code ? code : "";
  int number = 0;
  // Looked up by number, so " 2 " and "2" find the same entry. Text that is not a whole number,
  // such as "WALL", takes the path of an unknown code.
  const auto found = ParseInt(text, number) ? m_pointCodes.find(number) : m_pointCodes.end();
  if (found == m_pointCodes.end()) {
    CopyOut(out, size, text);
    return 0;
  }
  const CPcoElement& e = found->second;
  const char* name = (e.mask & QB_PCO_ABBREVIATION) && e.abbreviation[0] ? e.abbreviation : e.description;
  // An entry with neither text has nothing to show, so its code is handed back as if it were
  // unknown.
  if (!*name) {
    CopyOut(out, size, text);
    return 0;
  }
  CopyOut(out, size, name);
  return 1;
}

// ---- the dialog model ----

CQBSettingsDialogModel::CQBSettingsDialogModel(const QBSettingsValues& v)
    : angularUnit(v.angularUnit),
      linearUnit(v.linearUnit),
      pressureUnit(v.pressureUnit),
      tempUnit(v.tempUnit),
      stationFormatIndex(v.stationFormatIndex),
      ptsInFormat(v.ptsInFormat),
      ptsOutFormat(v.ptsOutFormat),
      undefinedElevation(FixedText(v.undefinedElevation)),
      textHeight(FixedText(v.textHeight)),
      textVerticalSpacing(FixedText(v.textVerticalSpacing)),
      udsFileInit(v.udsFileInit),
      activityLabelSeparator(std::to_string(v.activityLabelSeparator)),
      addCommentToRawFile(v.addCommentToRawFile),
      convertToPcodes(v.convertToPcodes),
      binaryDxf(v.binaryDxf),
      pointBlocks(v.pointBlocks),
      centerElevation(v.centerElevation),
      layerName(v.layerName),
      pcodeFile(v.pcodeFile) {}

// Answers false so that Validate can note the problem and leave in a single return statement.
bool CQBSettingsDialogModel::Fail(const char* field, std::string message) {
  m_field = field;
  m_message = std::move(message);
  return false;
}

// Stops at the first failure, so Field and Message speak of one field even when several are wrong;
// after success both are empty. The yes/no flags and the point-code file name are not checked
// here.
bool CQBSettingsDialogModel::Validate() {
  m_field.clear();
  m_message.clear();
  struct Choice {
    const char* field;
    int value, min, max;
    const char* message;
  };
  const Choice choices[] = {
      {"angularUnit", angularUnit, 1, 4, "Choose an angle unit."},
      {"linearUnit", linearUnit, 1, 2, "Choose a distance unit."},
      {"pressureUnit", pressureUnit, 1, 3, "Choose a pressure unit."},
      {"tempUnit", tempUnit, 1, 2, "Choose a temperature unit."},
      {"stationFormatIndex", stationFormatIndex, 0, 3, "Choose a station format."},
  };
  for (const Choice& c : choices) {
    if (c.value < c.min || c.value > c.max) return Fail(c.field, c.message);
  }
  std::string why;
  if (!CQBPtsParser::IsValidFormat(ptsInFormat.c_str(), &why))
    return Fail("ptsInFormat", "The points input format is not valid: " + why + ".");
  if (!CQBPtsParser::IsValidFormat(ptsOutFormat.c_str(), &why))
    return Fail("ptsOutFormat", "The points output format is not valid: " + why + ".");
  // Only scratch space for the checks: the fields keep the user's text, and Values parses it
  // again.
  double d = 0;
  if (!ParseDouble(undefinedElevation, d)) return Fail("undefinedElevation", "Enter a number for the undefined elevation.");
  if (!ParseDouble(textHeight, d) || d <= 0) return Fail("textHeight", "Enter a text height greater than 0.");
  if (!ParseDouble(textVerticalSpacing, d) || d < 0)
    return Fail("textVerticalSpacing", "Enter a vertical spacing of 0 or more.");
  int n = 0;
  if (!ParseInt(activityLabelSeparator, n) || n < 0 || n > 99999)
    return Fail("activityLabelSeparator", "Enter a label number from 0 to 99999 for the activity separator.");
  if (layerName.empty()) return Fail("layerName", "Enter a layer name.");
  for (char c : layerName) {
    // Without the cast, a platform with signed char would see bytes such as 0xFC as negative and
    // refuse them as control characters.
    if (static_cast<unsigned char>(c) < 0x20) return Fail("layerName", "The layer name may not hold control characters.");
  }
  return true;
}

QBSettingsValues CQBSettingsDialogModel::Values() const {
  QBSettingsValues v;
  v.angularUnit = angularUnit;
  v.linearUnit = linearUnit;
  v.pressureUnit = pressureUnit;
  v.tempUnit = tempUnit;
  v.stationFormatIndex = stationFormatIndex;
  v.ptsInFormat = ptsInFormat;
  v.ptsOutFormat = ptsOutFormat;
  // The results of the parse calls are not looked at: the same functions accepted the same texts
  // in Validate, provided no field was changed since.
  ParseDouble(undefinedElevation, v.undefinedElevation);
  ParseDouble(textHeight, v.textHeight);
  ParseDouble(textVerticalSpacing, v.textVerticalSpacing);
  // Flags may arrive as any non-zero number. They are stored as 1, since kInts allows only 0 and 1
  // and LoadSettings would turn a 2 away.
  v.udsFileInit = udsFileInit ? 1 : 0;
  ParseInt(activityLabelSeparator, v.activityLabelSeparator);
  v.addCommentToRawFile = addCommentToRawFile ? 1 : 0;
  v.convertToPcodes = convertToPcodes ? 1 : 0;
  v.binaryDxf = binaryDxf ? 1 : 0;
  v.pointBlocks = pointBlocks ? 1 : 0;
  v.centerElevation = centerElevation ? 1 : 0;
  v.layerName = layerName;
  v.pcodeFile = pcodeFile;
  return v;
}
