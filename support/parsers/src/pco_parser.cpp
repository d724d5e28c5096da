/*
 * Reads and writes point-code lines: a number followed by up to three texts. The lambdas given to
 * LoadCommaLines and SaveCommaLines convert between a line and an element, answering an empty
 * string or a reason for refusal. Reading sets one mask bit for each field found, and writing uses
 * these bits to decide how many fields go out.
 */
#include <qbparsers/pco_parser.h>

#include "comma_lines.h"

using namespace qbparsers;

CQBPcoParser::CQBPcoParser() = default;
CQBPcoParser::~CQBPcoParser() = default;

int CQBPcoParser::ParseFile(const char* path) {
  QBParseOutcome outcome;
  std::vector<std::string_view> fields;
  const bool ok = LoadCommaLines(path, m_elements, *this, outcome, [&](std::string_view t, CPcoElement& e) {
    const std::size_t digits = ParseNumber(t, e.number);
    if (digits == 0 || !SplitFields(t.substr(digits), 3, fields)) {
      return std::string("not a point-code line (number,abbreviation,description,extension)");
    }
    struct Target {
      char* text;
      std::size_t size;
      const char* name;
    };
    // The order here is that of the fields on the line and of the mask bits, as k indexes the
    // table and also shifts QB_PCO_ABBREVIATION. SplitFields yields at most three fields, so k
    // stays inside the table.
    const Target targets[] = {{e.abbreviation, sizeof e.abbreviation, "abbreviation"},
                              {e.description, sizeof e.description, "description"},
                              {e.extension, sizeof e.extension, "extension"}};
    e.mask = QB_PCO_NUMBER;
    for (std::size_t k = 0; k < fields.size(); ++k) {
      if (fields[k].size() > targets[k].size - 1) {
        return std::string(targets[k].name) + " longer than " + std::to_string(targets[k].size - 1) + " characters";
      }
      // No terminator is copied, so the element's texts must come in zero-filled; the length check
      // above leaves room for one.
      if (!fields[k].empty()) std::memcpy(targets[k].text, fields[k].data(), fields[k].size());
      // The bit is set for an empty field too: "7,,pipe" marks both abbreviation and description.
      e.mask |= QB_PCO_ABBREVIATION << k;
    }
    return std::string();
  });
  SetOutcome(std::move(outcome));
  return ok ? 1 : 0;
}

int CQBPcoParser::RenderFile(const char* path) {
  QBParseOutcome outcome;
  const bool ok = SaveCommaLines(path, m_elements, *this, outcome, [](const CPcoElement& e, std::string_view form, std::string& out) {
    std::string why;
    if (e.number < 0 || e.number > 999999999) {
      why = "point-code number " + std::to_string(e.number) + " cannot be written";
    } else if (CheckField(e.abbreviation, why, "the abbreviation") && CheckField(e.description, why, "the description") &&
               CheckField(e.extension, why, "the extension")) {
      // The extension needs no such check: as the last field it takes the rest of the line, commas
      // included.
      if (FieldText(e.abbreviation).find(',') != std::string_view::npos) {
        why = "a comma in the abbreviation would split the line";
      } else if (FieldText(e.description).find(',') != std::string_view::npos) {
        why = "a comma in the description would split the line";
      }
    }
    if (!why.empty()) return why;
    // The highest bit set decides the count: with only the extension marked, used is 3 and the two
    // fields before it are counted as well.
    std::size_t used = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      if (e.mask & (QB_PCO_ABBREVIATION << k)) used = k + 1;
    }
    AppendNumberedFields(out, e.number, {FieldText(e.abbreviation), FieldText(e.description), FieldText(e.extension)},
                         used, form);
    return why;
  });
  SetOutcome(std::move(outcome));
  return ok ? 1 : 0;
}

int CQBPcoParser::NumElements() const { return static_cast<int>(m_elements.size()); }

CPcoElement CQBPcoParser::GetElement(int index) const { return ElementAt(m_elements, index); }

void CQBPcoParser::AddElement(const CPcoElement& element) { m_elements.push_back(element); }
