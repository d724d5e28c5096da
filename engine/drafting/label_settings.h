// Where the label groups keep the settings of the drafting labels that have no field of their
// own: texts and letters inside the groups' byte blocks (core/runtime/settings_groups.h), and readers
// of the values the drafting labels use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/runtime/settings_groups.h"

// The label, drafting and label-set settings of a new project (point labels, segment-label
// group, draft, horizontal and vertical labels, grid labels, abbreviations, label group).
void drafting_DefaultLabelSettings();

namespace corvex::lbl {

// LabelGroup::block63
constexpr std::size_t kVertGridText5 = 0;  // text[17]
constexpr std::size_t kHorzText13 = 17;    // text[17]
constexpr std::size_t kHorzGridText3 = 34; // text[17]
constexpr std::size_t kLetterD1 = 51;      // text[2] "D"
constexpr std::size_t kLetterD2 = 53;      // text[2] "D"
constexpr std::size_t kVertBoxJust = 55;   // 'C', 'R' or 'L'
constexpr std::size_t kVertSide = 56;      // 'R' or 'L'
constexpr std::size_t kHorzGridPlace = 57; // 'C', 'B' or 'A'
constexpr std::size_t kVertGridPlace = 58; // 'C', 'B' or 'A'
// LabelGroup::block78, text[13] each
constexpr std::size_t kVertText15 = 0, kVertText16 = 13, kVertText17 = 26;
constexpr std::size_t kVertGridText6 = 39, kVertGridText7 = 52, kHorzGridText4 = 65;
constexpr std::size_t kShortText = 13;
// LabelGroup::block127
constexpr std::size_t kLabelP = 0, kLabelsName = 2; // text[2], text[17]
// HorzLabelGroup::texts
constexpr std::size_t kHorzTickSide = 0;   // 'C', 'R' or 'L'
constexpr std::size_t kHorzCurveItems = 34; // text[40]
constexpr std::size_t kHorzSpiralItems = 82; // text[40]
constexpr std::size_t kItemListLen = 40;
constexpr std::size_t kLabelText = 17;

// Copies text into a field of `size` bytes (cut to size - 1 characters, NUL-padded).
void PutText(uint8_t *field, std::size_t size, const char *text);
void PutText(char *field, std::size_t size, const char *text);
// The text of a field of `size` bytes into out (size + 1 bytes).
void GetText(const uint8_t *field, std::size_t size, char *out);
void GetText(const char *field, std::size_t size, char *out);

} // namespace corvex::lbl
