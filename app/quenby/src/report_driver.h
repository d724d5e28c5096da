// The report driver: writes the report a generator has built into an output, line by
// line, each line in the font of its first cell and spaced by the template's line
// numbers. Esc stops the data lines of the header being written.
//
// The report classes and the framework's cells each define their own font record, so
// this header names the report classes only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CFormFont;
class CQBReportGenerator;
class CQBRptDataRecord;

// The four operations of a report's output. Texts are NUL-terminated; "\n" breaks lines.
class CQBReportOutput {
public:
  virtual ~CQBReportOutput() = default;
  virtual void BeginOutput() = 0;
  virtual void EndOutput() = 0;
  virtual void AppendText(const char* text) = 0;
  virtual void AppendText(const char* text, const CFormFont& font) = 0;
};

// What the report text keeps of a cell's font.
struct QBRunFont {
  int pointSize = 0;  // 0: the box's own size
  std::int32_t weight = 400;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
};

// The text of one report: runs of text, each with the font it was written in.
class CQBReportText : public CQBReportOutput {
public:
  struct Run {
    std::string text;
    bool hasFont = false;
    QBRunFont font;
  };

  void BeginOutput() override;
  void EndOutput() override;
  void AppendText(const char* text) override;
  void AppendText(const char* text, const CFormFont& font) override;

  const std::vector<Run>& GetRuns() const { return m_runs; }
  std::string GetText() const;
  bool IsWriting() const { return m_writing; }
  // Called after every change (the view shows the text).
  void SetChanged(std::function<void()> changed) { m_changed = std::move(changed); }

private:
  void Add(const char* text, const QBRunFont* font);

  std::vector<Run> m_runs;
  bool m_writing = false;
  std::function<void()> m_changed;
};

namespace quenby {

using ReportLines = std::vector<std::unique_ptr<CQBRptDataRecord>>;
using GeneratorFactory = std::function<std::unique_ptr<CQBReportGenerator>()>;

inline constexpr const char* kReportCancelled = "\nUser cancelled report generation!\n";

// Header or station lines, each followed by its gap to the next (1 after the last).
void WriteSectionRecords(ReportLines* lines, CQBReportOutput& output, CQBReportGenerator& generator);
// Data lines, each preceded by its gap; false when Esc stopped them.
bool WriteDataRecords(ReportLines* lines, CQBReportOutput& output, CQBReportGenerator& generator);
// Every header of the built report between one begin and one end of output. The
// generator's header cursor is at its start again afterwards.
void WriteReport(CQBReportGenerator& generator, CQBReportOutput& output);

// One report command: the generator from `make` (null: the standard one) builds the
// report of `kind`; `open` gives the output (null: there is none, the report is
// dropped); `discard` takes away an opened output when the report fails half-way, which
// is told in one message.
void RunReport(int kind, const GeneratorFactory& make, const std::function<CQBReportOutput*()>& open,
               const std::function<void()>& discard);

} // namespace quenby
