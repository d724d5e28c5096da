// The report stream and the texts that the reports share.
#pragma once

#include <cstdint>
#include <string>

#include "state.h"

namespace ashgrove {

// One report in the engine's report stream: begin and header commands when the stream
// takes the handle, lines built in bounded buffers (longer text is cut), end at close.
class Report {
public:
  explicit Report(void *handle);
  ~Report();
  Report(const Report &) = delete;
  Report &operator=(const Report &) = delete;

  bool ok() const { return ok_; }
  void Header(const char *format, ...) __attribute__((format(printf, 2, 3)));
  void Body(const char *format, ...) __attribute__((format(printf, 2, 3)));

private:
  bool ok_;
};

// Writes one report: 1 when the stream refuses the handle (nothing written) or the report
// fails, else 0.
template <class Write> int RunReport(void *handle, Write write) {
  try {
    Report report(handle);
    if (!report.ok())
      return 1;
    write(report);
    return 0;
  } catch (...) {
    return 1;
  }
}

// printf into a string of at most 511 characters.
std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The two letters of a direction or angle code.
void CodeLetters(int32_t code, char &first, char &second);
// An angle (degrees) with its code's letters: "%c%s%c".
std::string AngleText(double degrees, int32_t code);
std::string DistanceText(const FieldTRecord &r);
std::string VerticalText(const FieldTRecord &r);
// The display decimals: k counted from 1 as the settings list them.
int32_t Decimals(int k);
// The linear unit letter ('E' feet, 'M' metres).
int32_t UnitLetter();
// The name of a traverse type 1..4, empty otherwise.
const char *TraverseTypeName(int32_t type);

} // namespace ashgrove
