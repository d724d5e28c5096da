/*
 * Decides which type a sequence line may carry. ParseLabelType turns the column text into a type
 * number, and IsValidLabelType weighs that number against the row, some special labels and a
 * per-label bit mask built at compile time. The view asks while the user types or inserts, the
 * document again on saving, so a changed rule affects both.
 */
#include <brackley/uds_types.h>

#include <brackley/strings.h>

#include <array>
#include <cctype>
#include <climits>
#include <cstdio>
#include <strings.h>

namespace {

constexpr unsigned kMask287 = 287; // 0, 1, 2, 3, 4, 8
constexpr unsigned kMask265 = 265; // 0, 3, 8
constexpr unsigned kMask6 = 6;     // 1, 2
constexpr unsigned kMask9 = 9;     // 0, 3
constexpr unsigned kMask736 = 736; // 5, 6, 7, 9

// Each label from 0 to 150 starts with 287, then the calls below overwrite the exceptions. A mask
// of 0 (label 32, for example) refuses types 0 to 10, yet IsValidLabelType still lets 42 and 343
// through.
constexpr std::array<unsigned, 151> BuildMasks() {
  std::array<unsigned, 151> masks{};
  for (unsigned &m : masks) {
    m = kMask287;
  }
  const auto set = [&masks](int from, int to, unsigned mask) {
    for (int label = from; label <= to; ++label) {
      masks[static_cast<size_t>(label)] = mask;
    }
  };
  set(7, 11, kMask265);
  set(16, 19, kMask265);
  set(21, 21, kMask6);
  set(23, 27, kMask265);
  set(32, 32, 0);
  set(34, 34, kMask265);
  set(45, 45, 0);
  set(47, 49, kMask265);
  set(50, 50, 0);
  set(55, 55, kMask9);
  set(57, 57, kMask265);
  set(70, 71, 0);
  set(79, 79, kMask736);
  return masks;
}

constexpr std::array<unsigned, 151> kMasks = BuildMasks();

} // namespace

namespace brackley {

const std::vector<LabelTypeEntry> &LabelTypes() {
  static const std::vector<LabelTypeEntry> types = {
      {0, "0 - Measure", "Measure"},
      {1, "1 - Prompt", "Prompt"},
      {2, "2 - Set", "Set"},
      {3, "3 - Duplicate", "Duplicate"},
      {4, "4 - Incr./Decr.", "Incr/Decr"},
      {5, "5 - Loop", "Loop"},
      {6, "6 - Single", "Single"},
      {7, "7 - Link to UDS", "Link To UDS"},
      {8, "8 - Display", "Display"},
      {9, "9 - Go sub", "Go sub"},
      {10, "10 - Logon", "Logon"},
      {42, "42 - UDS prog.", "UDS Prog. Num"},
      {343, "343 - Name", "Name"},
  };
  return types;
}

unsigned AllowedTypeMask(int label) {
  return label >= 0 && label <= 150 ? kMasks[static_cast<size_t>(label)] : 0;
}

// Reads a leading number, then judges what is left over. "7/3" gives 7 and "+5" gives 5, while
// "5/1" and "10 " have a remainder that matches no name and give -1.
int ParseLabelType(const std::string &text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
    ++i;
  }
  bool negative = false;
  size_t digits = i;
  if (digits < text.size() && (text[digits] == '+' || text[digits] == '-')) {
    negative = text[digits] == '-';
    ++digits;
  }
  long value = 0;
  size_t end = digits;
  for (; end < text.size() && text[end] >= '0' && text[end] <= '9'; ++end) {
    // Sticks at LONG_MAX instead of overflowing; such a value ends as -1 below.
    value = value > (LONG_MAX - 9) / 10 ? LONG_MAX : value * 10 + (text[end] - '0');
  }
  if (end == digits) {
    // No number: the whole text is left.
    value = 0;
    // Going back to 0 makes any non-empty text count as left over, so it is tried as a name, while
    // an empty text falls through to type 0.
    end = 0;
    negative = false;
  }
  if (negative) {
    value = -value;
  }
  if ((value == 7 || value == 9) && end < text.size() && text[end] == '/') {
    return static_cast<int>(value);
  }
  if (end < text.size()) {
    for (const LabelTypeEntry &entry : LabelTypes()) {
      // The length test refuses a text with an embedded null, where strcasecmp would stop early.
      if (::strcasecmp(text.c_str(), entry.name) == 0 &&
          text.size() == std::char_traits<char>::length(entry.name)) {
        return entry.type;
      }
    }
    return -1;
  }
  if ((value >= 0 && value <= 10) || value == 42 || value == 343) {
    return static_cast<int>(value);
  }
  return -1;
}

bool IsValidLabelType(long row, int label, const std::string &text) {
  // Must come before the parsing: the text beside label 343 is a free name such as UDSNAME, not a
  // type. It also makes 343 the one label accepted on row 0.
  if (label == kNameLabel) {
    return true;
  }
  const int type = ParseLabelType(text);
  if (type < 0) {
    return false;
  }
  if (row == 0) {
    return false;
  }
  if (label == kLogonLabel) {
    return type == 10 || (type <= 9 && (AllowedTypeMask(label) >> type & 1u) != 0);
  }
  if (type == 5 || type == 6 || type == 10) {
    return false;
  }
  // Label 21 is settled before the next test, so unlike other labels it can't take 42 or 343.
  if (label == 21) {
    return type == 1 || type == 2;
  }
  if (type == 42 || type == 343) {
    return true;
  }
  // The bound keeps the shift within the mask's width. For label 5 and type 1, 287 >> 1 is 143,
  // which is odd, so the type is allowed; 287 >> 7 is 2, so type 7 is not.
  return type <= 9 && (AllowedTypeMask(label) >> type & 1u) != 0;
}

std::string LabelTypeText(int type, int linked) {
  char buffer[32];
  if (type == 7 || type == 9) {
    std::snprintf(buffer, sizeof buffer, "%d/%d", type, linked);
  } else {
    std::snprintf(buffer, sizeof buffer, "%d", type);
  }
  return buffer;
}

} // namespace brackley
