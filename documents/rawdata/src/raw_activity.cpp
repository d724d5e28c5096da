/*
 * Turns runs of raw elements into maps from label to text and decides what each run stands for.
 * FillActivity loads a run into a RawActivity. ActivityCode then reads the text at label 61 as a
 * number or a two-letter code, and RoleOf maps that code to the role the run plays in a station
 * set-up. RawStation::Reset puts a set-up back to its empty state.
 */
#include <obrin/raw_activity.h>

#include <charconv>
#include <cstring>
#include <string_view>

void RawActivity::Load(const CRawElement* first, int count) {
  labels.clear();
  firstElement = first;
  elementCount = first && count > 0 ? count : 0;
}

// A label that is present with an empty text counts as missing, so an empty 61 gives no activity
// code.
bool RawActivity::HasLabel(int label) const {
  const auto found = labels.find(label);
  return found != labels.end() && !found->second.empty();
}

void FillActivity(RawActivity& activity, const CRawElement* first, int count) {
  activity.Load(first, count);
  // The bound is elementCount, not count: Load sets it to 0 for a null pointer or a negative
  // count, so first is never read then.
  for (int i = 0; i < activity.elementCount; ++i) {
    const CRawElement& element = first[i];
    // When a label occurs twice in a run, the later text replaces the earlier. The strnlen bound
    // keeps the read inside the array when the text fills it without a NUL.
    activity.Text(element.label).assign(element.text, strnlen(element.text, sizeof element.text));
  }
}

namespace {

struct CodeText {
  const char* text;
  int code;
};
// Several texts share a code: BS and RO give 1, EC and BM give 7. PR gives 10, which RoleOf puts
// outside its range and ignores.
constexpr CodeText kCodeTexts[] = {
    {"OS", 0}, {"BS", 1}, {"RO", 1}, {"FS", 2}, {"SS", 3}, {"SR", 4},  {"SI", 5},
    {"UE", 6}, {"EC", 7}, {"BM", 7}, {"ST", 8}, {"CC", 9}, {"PR", 10},
};

// The whole text as a decimal integer after leading blanks, with an optional sign.
std::optional<int> WholeInteger(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return std::nullopt;
  text.remove_prefix(start);
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // from_chars takes a minus sign itself, so without this test "--5" would be read as -5 and
  // negated to 5.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Overflow and trailing characters both give no number, so "3a" and "3 " are refused as a whole.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace

std::optional<int> LetteredActivityCode(std::string_view text) {
  for (const CodeText& entry : kCodeTexts) {
    if (text == entry.text) return entry.code;
  }
  return std::nullopt;
}

std::optional<int> ActivityCode(const RawActivity& activity) {
  if (activity.IsEmpty() || !activity.HasLabel(61)) return std::nullopt;
  const std::string& text = activity.labels.at(61);
  if (const auto number = WholeInteger(text)) return number;
  return LetteredActivityCode(text);
}

ActivityRole RoleOf(const RawActivity& activity) {
  const auto code = ActivityCode(activity);
  // A missing or out-of-range code is passed over as Ignored, while a code from 0 to 9 without a
  // case below is Refused.
  if (!code || *code < 0 || *code >= 10) return ActivityRole::Ignored;
  switch (*code) {
    case kActivityStation:
      return ActivityRole::Station;
    case kActivityBacksight:
      return ActivityRole::Backsight;
    case kActivityForesight:
    case kActivitySideShot:
      return ActivityRole::Observation;
    default:
      return ActivityRole::Refused;
  }
}

void RawStation::Reset() {
  useAreaFileForStation = 0;
  station.Load(nullptr, 0);
  useAreaFileForBacksight = 0;
  backsightKind = 1;
  backsight.Load(nullptr, 0);
  backsights.clear();
  backsightBearing.clear();
  observations.clear();
}
