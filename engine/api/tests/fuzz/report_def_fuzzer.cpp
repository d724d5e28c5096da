// Reads arbitrary bytes as a report definition file (".rdf") into a fresh project, then
// runs every phrase of each definition read with the report state cleared.
#include <cstdint>
#include <cstdlib>

#include "api/report.h"
#include "testing/fuzz_project.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  corvex::testing::FuzzProject project;
  corvex::testing::FuzzProject::Write("fuzz.rdf", data, size);
  int32_t error = -1;
  report_LoadRdf("fuzz", &error);
  if (error != 0 && error != 11)
    std::abort();
  for (int i = 0; i < report_Count() && i < 4; ++i) {
    char name[corvex::kReportNameLen];
    if (report_GetName(i, name) != 0)
      std::abort();
    if (report_FindByName(name, nullptr, nullptr, nullptr) < 0)
      std::abort();
    const ReportDef *def = report_Current();
    for (std::size_t start : def->starts)
      if (start > def->phrases.size())
        std::abort();
    report_State() = ReportState{};
    report_Params() = ReportParams{};
    report_State().vars.p1.number = 1;
    report_State().vars.p2.number = 2;
    for (int phrase = 1; phrase <= corvex::kPhraseCount; ++phrase)
      report_RunPhrase(phrase);
    report_AppendText(nullptr, -1);
  }
  report_State() = ReportState{};
  report_FreeAlignment();
  return 0;
}
