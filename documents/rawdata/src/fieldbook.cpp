/*
 * Turns the activities of a parsed result list into the text of a fieldbook. fbk_WriteFieldbook
 * loads the alias table, walks the activities in order and hands each to a FieldbookWriter, which
 * collects the labelled elements, then writes coordinates, line commands, the STN, BS or AD record
 * and the closing notes. Units, target height, reference angle and open lines carry over from one
 * activity to the next, so the order of calls matters. The text is built in memory and reaches the
 * file only after every activity has succeeded.
 */
#include <ludden.h>
#include <obrin/angle_text.h>
#include <obrin/fieldbook.h>
#include <obrin/raw_activity.h>
#include <platform/files.h>
#include <platform/messages.h>
#include <qbparsers/xyz_parser.h>
#include <qbsettings/settings.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <vector>

#include "c_number.h"

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr int kNoActivityCode = 11;

// In these four tables a unit code counts from 1, so the word order is fixed: linear code 2 is
// USFOOT, angle code 3 is DECDEG.
const char* const kLinearWords[] = {"METER", "USFOOT"};
const char* const kAngleWords[] = {"GRAD", "DMS", "DECDEG", "MIL"};
const char* const kPressureWords[] = {"MBAR", "MM", "INCH"};
const char* const kTempWords[] = {"C", "F"};

template <std::size_t N>
const char* Word(const char* const (&words)[N], int code) {
  // Codes outside the table are clamped, not refused: for the two linear words, 0 gives METER and
  // 7 gives USFOOT.
  if (code < 1) code = 1;
  if (code > static_cast<int>(N)) code = static_cast<int>(N);
  return words[code - 1];
}

// The index found is itself the keyword value, so fbk_Keywords must keep the same order as the
// kFbk constants.
int KeywordOf(const std::string& code) {
  for (int i = 0; i < kFbkNoKeyword; ++i) {
    if (code == fbk_Keywords[i]) return i;
  }
  return kFbkNoKeyword;
}

std::string Text(const CXyzElement& element) {
  // The length is bounded by the array, as a text that fills it may have no terminating null.
  return std::string(element.text, strnlen(element.text, sizeof element.text));
}

// The code of a label 61 text: its leading integer, or the code of a two-letter text ("BS",
// "FS" ...); any other text is no code (11).
int CodeOfText(const std::string& text) {
  const std::size_t start = text.find_first_not_of(" \t");
  const char first = start == std::string::npos ? '\0' : text[start];
  // A sign counts as part of a number only when a digit follows: " +3" gives 3, while "+" alone
  // goes on to the lettered codes.
  const char digit = (first == '+' || first == '-') && start + 1 < text.size() ? text[start + 1] : first;
  if (digit >= '0' && digit <= '9') return std::atoi(text.c_str());
  return LetteredActivityCode(text).value_or(kNoActivityCode);
}

// The activity code: the first element with a label not below 0 when it is a 61, else the
// last element when it is one, else 11 (none).
int ActivityCodeOf(const CXyzElement* run, int count) {
  const CXyzElement* code = nullptr;
  for (int i = 0; i < count; ++i) {
    if (run[i].label >= 0) {
      if (run[i].label == 61) code = &run[i];
      break;
    }
  }
  if (!code && count > 0 && run[count - 1].label == 61) code = &run[count - 1];
  return code ? CodeOfText(Text(*code)) : kNoActivityCode;
}

struct Note {
  std::string text;
  int keyword = kFbkNoKeyword;
};

bool StartsLine(int keyword) {
  return keyword == kFbkBegin || keyword == kFbkCont || keyword == kFbkStart;
}
bool EndsLine(int keyword) { return keyword == kFbkClose || keyword == kFbkEnd; }

class FieldbookWriter {
 public:
  FieldbookWriter(const CFbcAliasTable& aliases, const QBSettingsValues& settings)
      : aliases_(aliases),
        linear_(settings.linearUnit),
        angle_(settings.angularUnit),
        pressure_(settings.pressureUnit),
        temp_(settings.tempUnit) {}

  // False when a record lacked a required field. `asPoint` false: its coordinates make no
  // NE record.
  bool Activity(const CXyzElement* run, int count, bool asPoint);
  const std::string& Output() const { return out_; }

 private:
  void Line(const std::string& text) {
    out_ += text;
    out_ += kLineEnd;
  }
  void Units() {
    unitsAt_ = out_.size();
    Line(std::string("UNITS ") + Word(kLinearWords, linear_) + " " + Word(kAngleWords, angle_));
    unitsEnd_ = out_.size();
    unitsWritten_ = true;
  }
  void InstrumentUnits(const std::string& value);
  void Element(const CXyzElement& element, int activityCode);
  void Lines();

  // Held by reference, so the alias table must outlive the writer.
  const CFbcAliasTable& aliases_;
  std::string out_;
  int linear_, angle_, pressure_, temp_;
  bool unitsWritten_ = false;
  std::size_t unitsAt_ = 0, unitsEnd_ = 0;  // the last UNITS line
  bool unitsFromInstrument_ = false;
  std::string pendingTemp_, pendingPress_;
  // Starts at a value no real target height has, so the first label 6 writes its PRISM line.
  double previousTargetHeight_ = 1e32;
  double referenceAngle_ = 0.0;
  // Quoted codes of lines that were begun and not yet closed. A code stays here when its line is
  // merely interrupted by END, which is what lets CONT resume it later.
  std::set<std::string> openLines_;
  bool lineOpen_ = false;
  std::string previousCode_;
  // The last STN line, while it waits for its instrument height: where the height goes.
  bool stationWaiting_ = false;
  std::size_t stationHeightAt_ = 0;

  // The activity in hand.
  std::string horizontal_, vertical_, slope_, horizontalDistance_, heightDifference_, point_,
      instrumentHeight_, rawCode_, quotedCode_, northing_, easting_, elevation_;
  std::vector<Note> notes0_, notes1_;
};

void FieldbookWriter::InstrumentUnits(const std::string& value) {
  // Pressure, temperature, linear and angle digits; a missing digit or one below '1' keeps
  // the quantity's unit, one beyond its table takes the table's last word.
  int* codes[] = {&pressure_, &temp_, &linear_, &angle_};
  // A UNITS line that nothing followed yet goes: the instrument's units replace it rather
  // than contradict it (a station opened with the settings' units, then gave its own).
  if (unitsWritten_ && unitsEnd_ == out_.size()) out_.resize(unitsAt_);
  for (std::size_t i = 0; i < 4 && i < value.size(); ++i) {
    const int code = value[i] - '0';
    if (code >= 1) *codes[i] = code;
  }
  unitsFromInstrument_ = true;
  // Temperature and pressure read before the units were known can be written now, with the unit
  // just set. Units() comes last and records the new position of the UNITS line.
  if (!pendingTemp_.empty()) Line(pendingTemp_ + Word(kTempWords, temp_));
  if (!pendingPress_.empty()) Line(pendingPress_ + Word(kPressureWords, pressure_));
  pendingTemp_.clear();
  pendingPress_.clear();
  Units();
}

void FieldbookWriter::Element(const CXyzElement& element, int activityCode) {
  const int label = element.label;
  const std::string text = Text(element);
  // The UNITS line has to precede the first PRISM line and the first STN, BS or AD record. Those
  // records are written after all elements are read, so writing the units on sight of the 61 is
  // early enough.
  if (!unitsWritten_ &&
      (label == 6 || (label == 61 && activityCode >= 0 && activityCode <= 3)))
    Units();
  if (label < 0) {
    // A comment keeps the marker the list's reader took off.
    Line(";" + text);
    return;
  }
  switch (label) {
    case 0:
    case 1: {
      std::vector<Note>& notes = label == 0 ? notes0_ : notes1_;
      // At most ten notes of each label are kept for an activity; further ones are dropped without
      // an error.
      if (notes.size() < 10) {
        Note note;
        fbk_TranslateCode(aliases_, text, note.text, note.keyword);
        notes.push_back(std::move(note));
      }
      break;
    }
    case 3: instrumentHeight_ = text; break;
    case 5: point_ = text; break;
    case 8: vertical_ = text; break;
    case 9: slope_ = text; break;
    case 10: heightDifference_ = text; break;
    case 11: horizontalDistance_ = text; break;
    case 37: northing_ = text; break;
    case 38: easting_ = text; break;
    case 39: elevation_ = text; break;
    case 4:
      rawCode_ = text;
      // The quoted form goes into the records and serves as the key for open lines; the raw form
      // follows BEGIN and CONT commands.
      quotedCode_ = "\"" + text + "\"";
      break;
    case 6: {
      const double height = obrin::CAtof(text);
      // PRISM is written only when the height changes, so a repeated height adds no line.
      if (height != previousTargetHeight_) {
        Line("PRISM " + text);
        previousTargetHeight_ = height;
      }
      break;
    }
    case 7:
      // The reference is taken off at once, so a label 21 acts only on the horizontal angles read
      // after it. With a reference of 10 degrees, a reading of 35 becomes 25. The reference stays
      // in force for later activities until another 21 replaces it.
      horizontal_ = FormatAngleText(ParseAngleText(text, angle_) - referenceAngle_, angle_);
      break;
    case 21: referenceAngle_ = ParseAngleText(text, angle_); break;
    case 23: InstrumentUnits(text); break;
    case 43: Line("SF " + text); break;
    case 50: Line("JOB " + text); break;
    case 56:
      // The value waits until a label 23 has told the instrument's unit; another 56 before then
      // replaces it. Pressure under label 74 works the same way.
      pendingTemp_ = "TEMP " + text + " ";
      if (unitsFromInstrument_) {
        Line(pendingTemp_ + Word(kTempWords, temp_));
        pendingTemp_.clear();
      }
      break;
    case 74:
      pendingPress_ = "PRESS " + text + " ";
      if (unitsFromInstrument_) {
        Line(pendingPress_ + Word(kPressureWords, pressure_));
        pendingPress_.clear();
      }
      break;
    case 61: break;
    default:
      // A label without a value (an uncomputed 337) gives nothing to keep.
      if (!text.empty()) Line(std::to_string(static_cast<unsigned>(label)) + "=" + text);
      break;
  }
}

// Writes the line commands that belong before the record. Say code A is begun, then B is begun,
// then A comes again without a note: the output is BEGIN A, then END and BEGIN B, then END and
// CONT A, given aliases that translate to BEGIN. The notes are scanned twice because END and CONT
// must stand ahead of the notes' own text, yet depend on what those notes say.
void FieldbookWriter::Lines() {
  const std::string& code = quotedCode_;
  bool endDue = false, contDue = false, started = false, closed = false;
  if (!code.empty() && code != previousCode_) {
    if (lineOpen_) endDue = true;
    if (openLines_.count(code)) contDue = true;
  }
  for (const Note& note : notes0_) {
    if (StartsLine(note.keyword)) {
      openLines_.insert(code);
      started = true;
      if (lineOpen_) endDue = true;
    } else if (EndsLine(note.keyword)) {
      // A closing note under label 0 comes before this activity's record, so it ends the line of
      // the previous code, not of the current one.
      openLines_.erase(previousCode_);
      closed = true;
    }
  }
  // When a note closes the line itself, its own text does the job and an extra END would be a
  // second one.
  if (endDue && !closed) {
    Line("END");
    lineOpen_ = false;
  }
  if (contDue && !started) {
    Line("CONT " + rawCode_);
    lineOpen_ = true;
  }
  for (const Note& note : notes0_) {
    if (StartsLine(note.keyword)) {
      Line(note.text + " " + rawCode_);
      lineOpen_ = true;
    } else if (EndsLine(note.keyword)) {
      Line(note.text);
      lineOpen_ = false;
    } else {
      Line(note.text);
    }
  }
  previousCode_ = code;
}

// Handles one activity: the fields are cleared, all elements read, and only then is output
// composed, since a record needs fields in a fixed order whatever their order in the list. On
// false, text already added stays in the output, so the caller has to discard the whole result.
bool FieldbookWriter::Activity(const CXyzElement* run, int count, bool asPoint) {
  const int activityCode = ActivityCodeOf(run, count);
  horizontal_.clear(), vertical_.clear(), slope_.clear(), horizontalDistance_.clear();
  heightDifference_.clear(), point_.clear(), instrumentHeight_.clear(), rawCode_.clear();
  quotedCode_.clear(), northing_.clear(), easting_.clear(), elevation_.clear();
  notes0_.clear();
  notes1_.clear();

  for (int i = 0; i < count; ++i) Element(run[i], activityCode);

  // Coordinates need both northing and easting; elevation is optional and turns NE into NEZ.
  if (asPoint && !northing_.empty() && !easting_.empty()) {
    Line("NE" + std::string(elevation_.empty() ? "" : "Z") + " " + point_ + " " + northing_ +
         " " + easting_ + " " + elevation_ + " " + quotedCode_);
  }
  Lines();

  // A station written without its instrument height takes the next one given.
  if (activityCode != 0 && !instrumentHeight_.empty() && stationWaiting_) {
    out_.insert(stationHeightAt_, instrumentHeight_);
    stationWaiting_ = false;
  }

  int error = 0;
  switch (activityCode) {
    case 0: {
      const std::string fields[] = {point_, instrumentHeight_, quotedCode_};
      if (!fbk_WriteRecord(out_, "STN ", fields, 3, 2, &error)) return false;
      // Marks the spot just before the line end, after the space that follows the last field. "STN
      // 12 " thus becomes "STN 12 1.5" when a height of 1.5 turns up in a later activity.
      stationHeightAt_ = out_.size() - std::char_traits<char>::length(kLineEnd);
      stationWaiting_ = instrumentHeight_.empty();
      break;
    }
    case 1: {
      // The constant 0 fills the second field, and neither field is optional, so a backsight
      // without a point number fails.
      const std::string fields[] = {point_, "0"};
      if (!fbk_WriteRecord(out_, "BS ", fields, 2, 0, &error)) return false;
      break;
    }
    case 2:
    case 3: {
      // The form depends on what was measured: slope distance with vertical angle first, then
      // height difference, else a plain horizontal distance. Only the code may be missing in each
      // form; an absent point, angle or distance makes the activity fail.
      if (!vertical_.empty() && !slope_.empty()) {
        const std::string fields[] = {point_, horizontal_, slope_, vertical_, quotedCode_};
        if (!fbk_WriteRecord(out_, "AD VA ", fields, 5, 1, &error)) return false;
      } else if (!heightDifference_.empty()) {
        const std::string fields[] = {point_, horizontal_, horizontalDistance_, heightDifference_,
                                      quotedCode_};
        if (!fbk_WriteRecord(out_, "AD VD ", fields, 5, 1, &error)) return false;
      } else {
        const std::string fields[] = {point_, horizontal_, horizontalDistance_, quotedCode_};
        if (!fbk_WriteRecord(out_, "AD ", fields, 4, 1, &error)) return false;
      }
      break;
    }
    default: break;
  }

  for (const Note& note : notes1_) {
    if (EndsLine(note.keyword)) {
      // Label 1 notes follow the record, so here a closing note ends the line of the current code,
      // after its last point has been written.
      openLines_.erase(quotedCode_);
      lineOpen_ = false;
    }
    Line(note.text);
  }
  return true;
}

}  // namespace

std::string fbk_AliasFilePath() {
  char folder[LUDDEN_MAX_PATH] = {};
  if (!GetAppInstallDir(sizeof folder, folder)) return {};
  // No separator is added between folder and name, so the folder has to end with one.
  return std::string(folder) + "Default" + ".fbc";
}

bool fbk_AddAlias(CFbcAliasTable& table, const std::string& alias, const std::string& code) {
  if (table.count >= CFbcAliasTable::kMaxEntries) {
    platform::ShowMessage("Too many aliases defined in *.FBC file", platform::MessageButtons::Ok,
                          platform::MessageIcon::None);
    return false;
  }
  CFbcAliasTable::Entry& entry = table.entries[table.count++];
  entry.alias = alias;
  entry.code = code;
  // The keyword is settled once here, from the exact text of the code; a code that is no keyword
  // gets kFbkNoKeyword and is later copied as plain text.
  entry.keyword = KeywordOf(code);
  return true;
}

bool fbk_LoadAliases(CFbcAliasTable& table) { return fbk_LoadAliases(table, fbk_AliasFilePath()); }

bool fbk_LoadAliases(CFbcAliasTable& table, const std::string& path) {
  if (path.empty()) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    // The file is opened in binary mode, so the carriage return of a Windows line end is still
    // there and would become part of the code.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t eq = line.find('=');
    // Every line must hold an equals sign, so even a blank line makes the load fail. Only the
    // first sign splits the line; later ones belong to the code. Entries added before a failure
    // remain in the table.
    if (eq == std::string::npos) return false;
    if (!fbk_AddAlias(table, line.substr(0, eq), line.substr(eq + 1))) return false;
  }
  return !in.bad();
}

// The first matching entry wins, so an earlier alias hides a later duplicate. Without a match, out
// still receives the text unchanged and false is returned.
bool fbk_TranslateCode(const CFbcAliasTable& table, const std::string& text, std::string& out,
                       int& keyword) {
  const std::size_t dot = text.find('.');
  for (int i = 0; i < table.count; ++i) {
    const CFbcAliasTable::Entry& entry = table.entries[i];
    // A recall alias takes an argument after the first dot: with alias R, the text "R.12" gives
    // the entry's code, a space and 12. Without a dot, the alias has to match the whole text.
    if (entry.keyword == kFbkRecall && dot != std::string::npos) {
      if (text.compare(0, dot, entry.alias) == 0) {
        out = entry.code + " " + text.substr(dot + 1);
        keyword = kFbkRecall;
        return true;
      }
    } else if (text == entry.alias) {
      out = entry.code;
      keyword = entry.keyword;
      return true;
    }
  }
  out = text;
  keyword = kFbkNoKeyword;
  return false;
}

int fbk_WriteRecord(std::string& file, const char* keyword, const std::string* fields,
                    int fieldCount, int optionalCount, int* error) {
  // Fields count only up to the first empty one, so a gap drops everything behind it. STN with
  // point 5, no height and a code has one given field; that meets the minimum of 3 - 2 = 1 and
  // writes only "STN 5 ". Below the minimum, nothing is appended.
  int given = 0;
  while (given < fieldCount && !fields[given].empty()) ++given;
  if (given < fieldCount - optionalCount) {
    if (error) *error = kFbkErrorField;
    return 0;
  }
  file += keyword;
  for (int i = 0; i < given; ++i) {
    file += fields[i];
    file += ' ';
  }
  file += kLineEnd;
  return 1;
}

int fbk_WriteFieldbook(const char* path, CQBXyzParser& results, int* error) {
  return fbk_WriteFieldbook(path, results, error, fbk_AliasFilePath());
}

int fbk_WriteFieldbook(const char* path, CQBXyzParser& results, int* error,
                       const std::string& aliasFile) {
  int ignored = 0;
  // Pointing at a local lets the code below set the error without testing for null each time.
  if (!error) error = &ignored;
  CFbcAliasTable aliases;
  if (!fbk_LoadAliases(aliases, aliasFile)) {
    *error = kFbkErrorFile;
    return 0;
  }
  int count = 0;
  const CXyzElement* run = results.FindFirstActivity(&count);
  if (!run || count == 0) {
    *error = kFbkErrorNoActivity;
    return 0;
  }
  platform::AtomicFile file;
  if (!path || !*path || !file.Open(path)) {
    *error = kFbkErrorFile;
    return 0;
  }
  // Without a settings object, the default values supply the starting units.
  const QBSettingsValues settings =
      CQBSettings::m_settings ? CQBSettings::m_settings->Values() : QBSettingsValues();
  FieldbookWriter writer(aliases, settings);
  bool first = true;
  while (run && count > 0) {
    int nextCount = 0;
    // The next activity is fetched before the current one is written, because the header test has
    // to know whether another follows. The elements of run must therefore stay readable across
    // this call.
    const CXyzElement* next = results.FindNextActivity(&nextCount);
    // What comes before the first 61 is a point only in a list without one, as in the
    // points file and the drawings of the same results.
    const bool opened = (run[0].kind & QB_KIND_LABEL) && run[0].label == 61;
    // Only the first run can be a header: it does not open with a 61 and another activity follows.
    // Its coordinates then make no NE record, though its other elements are still written.
    const bool header = first && next && nextCount > 0 && !opened;
    if (!writer.Activity(run, count, !header)) {
      file.Discard();
      *error = kFbkErrorField;
      return 0;
    }
    run = next;
    count = nextCount;
    first = false;
  }
  if (!file.Append(writer.Output()) || !file.Commit()) {
    *error = kFbkErrorFile;
    return 0;
  }
  return 1;
}
