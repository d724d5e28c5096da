// State and helpers shared by the parser modules (internal to engine/edit).
#pragma once

#include <string>

namespace corvex::parse {

// One top-level parse: error flag, current kind, default kind.
struct State {
  int error = 0;
  int kind = 0; // 0: none set
  int defaultKind = 0;
};
State &state();
void Reset(int defaultKind);

const char kNumberChars[] = ".,-+0123456789*(X/)";

// The characters of `text` that are in `keep`.
std::string Reduce(const std::string &text, const char *keep);
// Upper-cases and trims in place (blanks, tabs, CR, LF); cuts to `limit` characters first
// when limit > 0.
void UpperTrimInPlace(char *text, int limit);
std::string Trimmed(const std::string &text);
// The whole text reads as one number (no blanks). 1, or 0.
bool ReadWholeNumber(const std::string &text, double *value);
// The project's angle unit (1..4) and DMS entry style (1..3), from its angle notation
// code (fmt_AngleNotationSplit).
int AngleUnit();
int DmsStyle();

} // namespace corvex::parse
