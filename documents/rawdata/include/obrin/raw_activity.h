#pragma once
// Activities of a RAW file as the reduction sees them: one activity (label number to
// value text, with the run of parser elements it came from) and one instrument set-up
// (station, backsights and observations).

#include <qbparsers/elements.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One activity: the labels of a run of elements opened by a label 61 line.
class RawActivity {
 public:
  // Empties the labels and remembers the run (not owned: the parser keeps the elements).
  // The caller then enters the run's elements.
  void Load(const CRawElement* first, int count);
  bool IsEmpty() const { return labels.empty(); }
  // True when the label has an entry with a non-empty text.
  bool HasLabel(int label) const;
  // The label's text for reading and writing; an absent label gets an empty entry first.
  std::string& Text(int label) { return labels[label]; }

  std::map<int, std::string> labels;  // comments enter under -1
  const CRawElement* firstElement = nullptr;
  int elementCount = 0;
};

// Loads the run and enters its elements in order, so a label read twice keeps its later text.
void FillActivity(RawActivity& activity, const CRawElement* first, int count);

// Activity codes of RAW files.
inline constexpr int kActivityStation = 0;
inline constexpr int kActivityBacksight = 1;
inline constexpr int kActivityForesight = 2;
inline constexpr int kActivitySideShot = 3;

// The code of an activity from its label 61: a decimal integer (leading blanks and a sign
// allowed) that is the whole text, else one of the two-letter texts (exactly, with case).
// None for an activity without label 61 or with a text that is neither.
std::optional<int> ActivityCode(const RawActivity& activity);
// The code of a two-letter activity text (OS 0, BS and RO 1, FS 2, SS 3 ... PR 10), exactly
// and with case; none for any other text.
std::optional<int> LetteredActivityCode(std::string_view text);

// What an activity is to the reduction.
enum class ActivityRole {
  Ignored,      // no usable code, a negative code or one of 10 or more; no message
  Station,      // 0 opens a set-up
  Backsight,    // 1
  Observation,  // 2 and 3
  Refused,      // 4 to 9: not accepted inside a set-up
};
ActivityRole RoleOf(const RawActivity& activity);

// One instrument set-up with its backsight and observations.
struct RawStation {
  RawStation() { Reset(); }
  // Both flags 0, backsight by a point, activities emptied, lists and bearing empty.
  void Reset();
  int ObservationCount() const { return static_cast<int>(observations.size()); }

  int useAreaFileForStation = 0;
  RawActivity station;
  int useAreaFileForBacksight = 0;
  int backsightKind = 1;  // 0 by a bearing, 1 by a backsight point
  RawActivity backsight;
  std::vector<RawActivity> backsights;
  std::string backsightBearing;  // in the current angle unit
  std::vector<RawActivity> observations;
};
