// The report definitions a project keeps in its main block; the report generator reads and
// fills them (api/report.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace corvex {
constexpr int kPhraseCount = 37;
constexpr int kReportWordLen = 30; // stored word fields, at most 29 characters
constexpr int kReportNameLen = 17;
} // namespace corvex

// One report definition.
struct ReportDef {
  char name[corvex::kReportNameLen] = {};
  char degreeSymbol = 0;
  char minuteSymbol = 0;
  char secondSymbol = 0;                        // 0 none
  char compass[8][corvex::kReportWordLen] = {}; // octant 1 (north) to 8, clockwise
  char course[8][corvex::kReportWordLen] = {};
  char connector[corvex::kReportWordLen] = {};
  char left[corvex::kReportWordLen] = {};
  char right[corvex::kReportWordLen] = {};
  char bearing[4][corvex::kReportWordLen] = {};  // NE, SE, SW, NW; '\' marks the angle
  char cardinal[4][corvex::kReportWordLen] = {}; // N, E, S, W (eight-line option)
  char eightLine = 0;
  char mode = 0;    // 'P', 'T', 'H' or another
  char closure = 0; // 'R' rounded start, 'C' curves by their chords
  char options[5] = {};
  int32_t lineWidth = 0;
  int32_t capacity = 0;
  std::string phrases;                           // every phrase line, joined
  std::size_t starts[corvex::kPhraseCount] = {}; // where phrase k + 1 begins in `phrases`
};

// The project's definitions (kept in its main block).
struct ReportTable {
  std::vector<std::unique_ptr<ReportDef>> defs;
  ReportDef *current = nullptr;
};
