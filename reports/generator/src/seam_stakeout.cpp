// The stake-out report is not built yet: its operations build nothing and the report
// ends as a cancelled one.
#include <scrivel/report_generator.h>

int CQBReportGenerator::InitStakeOutReport() { return 0; }

void CQBReportGenerator::CutomizeHeader(const char*, const char*, const char*) {}

void CQBReportGenerator::GetJobAreRec(CQBRptDataRecord*, CQBRptDataRecord*, CQBRptDataRecord*) {}

int CQBReportGenerator::GetJobRecord(const std::string&, QBRecordArray&, CQBRptDataRecord*& found) {
  found = nullptr;
  return 0;
}

void CQBReportGenerator::CollectData(CQBRptDataRecord*, QBRecordArray&) {}

int CQBReportGenerator::CollateData(QBRecordArray&, QBRecordArray&, QBRecordArray&) { return 0; }

void CQBReportGenerator::FormatStakeData(CQBRptDataRecord*, CQBRptDataRecord*, QBRecordArray&, int) {}
