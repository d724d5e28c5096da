/*
 * Turns a built report into runs of text. RunReport makes the generator and opens the output only
 * after Init has succeeded; WriteReport then walks headers, set-ups and lines, and its text
 * reaches the output through AppendText. The generator's header cursor is shared state, so each
 * way out after a successful Init reads it to its end.
 */
#include "report_driver.h"

#include <harlowe/report_data.h>
#include <platform/escape.h>
#include <platform/messages.h>
#include <scrivel/report_generator.h>

#include <exception>
#include <string>

namespace {

constexpr int kLineLength = 1024;

// Line numbers that do not rise give a count of zero or less, which must not reach the cast to
// size_t; such lines follow each other without a break.
void Breaks(CQBReportOutput& output, long count) {
  if (count > 0) {
    output.AppendText(std::string(static_cast<size_t>(count), '\n').c_str());
  }
}

// The last byte is forced to NUL, so the text ends within the buffer at 1023 characters at most. A
// line without cells gets a default font.
void WriteLine(CQBRptDataRecord& line, CQBReportOutput& output, CQBReportGenerator& generator) {
  std::string buffer(kLineLength, ' ');
  generator.GetFormatedRecord(&line, buffer.data(), kLineLength);
  buffer[kLineLength - 1] = '\0';
  CQBReportData* first = line.GetData(0);
  output.AppendText(buffer.c_str(), first ? *first->GetFont() : CFormFont());
}

// Reads the headers to their end, so that the shared cursor starts again.
void Drain(CQBReportGenerator& generator) {
  CQBRptHeader* header = nullptr;
  while (generator.GetHeader(header)) {
  }
}

} // namespace

void CQBReportText::BeginOutput() { m_writing = true; }

// The flag falls before the callback, so a listener asking IsWriting sees a finished report.
void CQBReportText::EndOutput() {
  m_writing = false;
  if (m_changed) {
    m_changed();
  }
}

void CQBReportText::AppendText(const char* text) { Add(text, nullptr); }

void CQBReportText::AppendText(const char* text, const CFormFont& font) {
  QBRunFont run;
  run.pointSize = font.GetFontSize();
  run.weight = font.GetWeight();
  run.italic = font.IsItalic() != 0;
  run.underline = font.IsUnderLine() != 0;
  run.strikeOut = font.IsStrikeOut() != 0;
  Add(text, &run);
}

// Empty text adds no run and raises no change. The run takes its own copy, as WriteLine passes a
// buffer that dies on return.
void CQBReportText::Add(const char* text, const QBRunFont* font) {
  if (!text || !*text) {
    return;
  }
  Run run;
  run.text = text;
  if (font) {
    run.hasFont = true;
    run.font = *font;
  }
  m_runs.push_back(std::move(run));
  if (m_changed) {
    m_changed();
  }
}

std::string CQBReportText::GetText() const {
  std::string out;
  for (const Run& run : m_runs) {
    out += run.text;
  }
  return out;
}

namespace quenby {

void WriteSectionRecords(ReportLines* lines, CQBReportOutput& output, CQBReportGenerator& generator) {
  if (!lines) {
    return;
  }
  for (size_t i = 0; i < lines->size(); ++i) {
    CQBRptDataRecord& line = *(*lines)[i];
    WriteLine(line, output, generator);
    // Lines numbered 3, 5 and 6 are followed by 2, 1 and 1 breaks.
    const long gap = i + 1 < lines->size() ? static_cast<long>((*lines)[i + 1]->GetLine()) - line.GetLine() : 1;
    Breaks(output, gap);
  }
}

bool WriteDataRecords(ReportLines* lines, CQBReportOutput& output, CQBReportGenerator& generator) {
  if (!lines) {
    return true;
  }
  long gap = 1;
  for (size_t i = 0; i < lines->size(); ++i) {
    if (platform::EscapePressed()) {
      output.AppendText(kReportCancelled);
      return false;
    }
    CQBRptDataRecord& line = *(*lines)[i];
    // Lines of type QB_SECTION_DATA reuse the last gap, at first 1. If a line of another type
    // numbered 6 follows one numbered 4, the gap becomes 2 and holds for the data lines after it.
    if (i > 0 && line.GetSectionType() != QB_SECTION_DATA) {
      gap = static_cast<long>(line.GetLine()) - (*lines)[i - 1]->GetLine();
    }
    Breaks(output, gap);
    WriteLine(line, output, generator);
  }
  return true;
}

void WriteReport(CQBReportGenerator& generator, CQBReportOutput& output) {
  // Rewinds the cursor when an exception leaves the loop early. After a normal end, done prevents
  // a second pass over the headers.
  struct Drained {
    CQBReportGenerator& generator;
    bool done = false;
    ~Drained() {
      if (!done) Drain(generator);
    }
  } drained{generator};
  output.BeginOutput();
  bool wroteHeader = false;
  CQBRptHeader* header = nullptr;
  while (generator.GetHeader(header)) {
    if (!header) {
      continue;
    }
    if (QBRecordArray* headerLines = header->GetHeaderArray()) {
      if (wroteHeader) {
        output.AppendText("\n\n\n");
      }
      wroteHeader = true;
      WriteSectionRecords(headerLines, output, generator);
    }
    for (int i = 0; i < header->GetNumSetup(); ++i) {
      CQBSetupData* setup = header->GetSetup(i);
      if (!setup) {
        continue;
      }
      if (setup->GetStationArray() && !setup->IsStationEmpty()) {
        Breaks(output, generator.GetStationOffset());
        WriteSectionRecords(setup->GetStationArray(), output, generator);
      }
      if (setup->GetDataArray() && !setup->IsDataEmpty()) {
        // With an offset of 2 after a station block, its closing break, these 2 and the first data
        // line's own 1 make 4 breaks.
        Breaks(output, generator.GetDataOffset());
        if (!WriteDataRecords(setup->GetDataArray(), output, generator)) {
          // Leaves only this header's set-ups; the outer loop goes on to the next header, which
          // also brings the cursor to its end.
          break;
        }
      }
    }
  }
  drained.done = true;
  output.EndOutput();
}

} // namespace quenby

namespace quenby {

void RunReport(int kind, const GeneratorFactory& make, const std::function<CQBReportOutput*()>& open,
               const std::function<void()>& discard) {
  std::unique_ptr<CQBReportGenerator> generator = make ? make() : std::make_unique<CQBReportGenerator>();
  if (!generator) {
    return;
  }
  bool opened = false;
  try {
    if (!generator->Init(kind)) {
      return;
    }
    CQBReportOutput* output = open ? open() : nullptr;
    // Kept outside the try block so that the handler discards only an output that was really
    // opened; if open itself throws, there is nothing to take away.
    opened = output != nullptr;
    if (!output) {
      Drain(*generator);
      return;
    }
    WriteReport(*generator, *output);
  } catch (const std::exception& error) {
    // All is freed and a report that failed half-way is not shown.
    Drain(*generator);
    generator.reset();
    if (opened && discard) {
      discard();
    }
    platform::ShowMessage(std::string("The report could not be made:\n") + error.what(),
                          platform::MessageButtons::Ok, platform::MessageIcon::Error);
  }
}

} // namespace quenby
