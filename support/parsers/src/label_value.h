#pragma once
// The label=value files (RAW, area, XYZ, sequences): each line is
// "label=value" or a comment ";text". Shared by their parsers.

#include "text_file.h"

#include <harlowe/report_data.h>

#include <string>
#include <string_view>
#include <vector>

namespace qbparsers {

inline constexpr int kActivityLabel = 61;

// Parses `data` into `out` and `layout` (blank lines are its side lines);
// damaged lines are noted and skipped. True when none was damaged.
template <class E>
bool ParseLabelValues(std::string_view data, const char* path, std::vector<E>& out, CQBTextLayout& layout,
                      QBParseOutcome& outcome) {
  constexpr std::size_t kMax = sizeof(E::text) - 1;
  ReadLayout(data, layout);
  for (const Line& line : SplitLines(SkipByteOrderMark(data))) {
    std::string_view t = line.text;
    if (IsBlank(t)) {
      layout.AddSideLine(out.size(), std::string(t), std::string(line.end));
      continue;
    }
    if (t.find('\0') != std::string_view::npos) {
      NoteDamage(outcome, path, line.number, "the line holds a zero byte");
      continue;
    }
    E e;
    if (t.front() == ';') {
      t.remove_prefix(1);
      if (t.size() > kMax) {
        NoteDamage(outcome, path, line.number, "comment longer than " + std::to_string(kMax) + " characters");
        continue;
      }
      e.kind = QB_KIND_COMMENT;
      e.label = -1;
    } else {
      int label = 0;
      const std::size_t digits = ParseNumber(t, label);
      if (digits == 0 || digits >= t.size() || t[digits] != '=') {
        NoteDamage(outcome, path, line.number, "not a label=value line");
        continue;
      }
      t.remove_prefix(digits + 1);
      if (t.size() > kMax) {
        NoteDamage(outcome, path, line.number, "value longer than " + std::to_string(kMax) + " characters");
        continue;
      }
      e.kind = QB_KIND_LABEL;
      e.label = label;
    }
    QBCopyText(e.text, t);
    layout.SetElementForm(out.size(), CQBLineForm{std::string(line.text), std::string(line.end)});
    out.push_back(e);
  }
  return outcome.damaged == 0;
}

// The file text of the elements in `layout`; false (with the reason) for an
// element or side line that would not read back as itself.
template <class E>
bool RenderLabelValues(const std::vector<E>& elements, const CQBTextLayout& layout, const char* path,
                       std::string& out, QBParseOutcome& outcome) {
  for (const auto& side : layout.GetSideLines()) {
    if (!IsBlank(side.second)) {
      outcome.line = 0;
      outcome.text = std::string("cannot write ") + path + ": the side line \"" + side.second + "\" is not blank";
      return false;
    }
  }
  return RenderLines(layout, elements.size(), out, [&](std::size_t i, std::string& line) {
    const E& e = elements[i];
    std::string why;
    if (!CheckField(e.text, why, "the text")) {
      NoteRenderFault(outcome, path, i, why);
      return false;
    }
    if (e.kind & QB_KIND_LABEL) {
      if (e.label < 0 || e.label > 999999999) {
        NoteRenderFault(outcome, path, i, "label " + std::to_string(e.label) + " cannot be written");
        return false;
      }
      line += NumberAsWritten(e.label, layout.GetElementForm(i).text);
      line += '=';
    } else {
      line += ';';
    }
    line += FieldText(e.text);
    return true;
  });
}

// ParseFile of a label=value file: the file's elements in place of `elements`.
template <class E>
bool LoadLabelValues(const char* path, std::vector<E>& elements, CQBTextLayout& layout, QBParseOutcome& outcome) {
  elements.clear();
  ReadLayout({}, layout);
  std::string data;
  return ReadTextFile(path, data, outcome) && ParseLabelValues(data, path, elements, layout, outcome);
}

// RenderFile of a label=value file.
template <class E>
bool SaveLabelValues(const char* path, const std::vector<E>& elements, const CQBTextLayout& layout,
                     QBParseOutcome& outcome) {
  std::string text;
  return RenderLabelValues(elements, layout, path ? path : "", text, outcome) && WriteTextFile(path, text, outcome);
}

template <class E>
bool IsActivityStart(const E& e) {
  return (e.kind & QB_KIND_LABEL) && e.label == kActivityLabel;
}

// End of the activity run that starts at `start`: the next label 61 element after it.
template <class E>
std::size_t ActivityEnd(const std::vector<E>& elements, std::size_t start) {
  std::size_t end = start + 1;
  while (end < elements.size() && !IsActivityStart(elements[end])) ++end;
  return end;
}

// Runs of the elements as FindFirstActivity/FindNextActivity hand them out.
template <class E>
E* NextActivity(std::vector<E>& elements, std::size_t& cursor, int* count) {
  if (cursor >= elements.size()) {
    if (count) *count = 0;
    return nullptr;
  }
  const std::size_t start = cursor;
  cursor = ActivityEnd(elements, start);
  if (count) *count = static_cast<int>(cursor - start);
  return &elements[start];
}

// Gives every cell of the query the value of its label in elements [begin, end):
// the last such element's text; `missingCode` for an absent label 61; empty otherwise.
template <class E>
void FillQuery(CQBRptDataRecord* query, const std::vector<E>& elements, std::size_t begin, std::size_t end,
               const char* missingCode) {
  for (int c = 0; c < query->GetNumData(); ++c) {
    CQBReportData* cell = query->GetData(c);
    const E* found = nullptr;
    for (std::size_t i = begin; i < end; ++i) {
      const E& e = elements[i];
      if ((e.kind & QB_KIND_LABEL) && e.label == cell->GetID()) found = &e;
    }
    if (found) {
      cell->SetData(std::string(FieldText(found->text)).c_str());
    } else if (cell->GetID() == kActivityLabel && missingCode) {
      cell->SetData(missingCode);
    } else {
      cell->SetData("");
    }
  }
}

// Starts of the activities that the report generator reads: every label 61
// element; what comes before the first one joins the first activity.
template <class E>
std::vector<std::size_t> ActivityStarts(const std::vector<E>& elements) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (IsActivityStart(elements[i])) starts.push_back(starts.empty() ? 0 : i);
  }
  return starts;
}

// Hands out record `index` of `starts` into the query; false after the last.
template <class E>
bool RecordAt(const std::vector<E>& elements, const std::vector<std::size_t>& starts, std::size_t index,
              CQBRptDataRecord* query, const char* missingCode) {
  if (!query || index >= starts.size()) return false;
  const std::size_t end = index + 1 < starts.size() ? starts[index + 1] : elements.size();
  FillQuery(query, elements, starts[index], end, missingCode);
  return true;
}

// FindNextRecord: record `record` of `starts` into the query, then on to the next.
template <class E>
int NextRecord(const std::vector<E>& elements, const std::vector<std::size_t>& starts, std::size_t& record,
               CQBRptDataRecord* query, const char* missingCode) {
  if (!RecordAt(elements, starts, record, query, missingCode)) return 0;
  ++record;
  return 1;
}

}  // namespace qbparsers
