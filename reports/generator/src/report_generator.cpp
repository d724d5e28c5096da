#include <scrivel/report_generator.h>

CQBTextMeasure::~CQBTextMeasure() = default;

CQBReportGenerator::CQBReportGenerator()
    : m_columnLayout(std::make_unique<CQBRptDataRecord>(QB_SECTION_COLUMNS, -1)) {}

CQBReportGenerator::~CQBReportGenerator() = default;

const char* CQBReportGenerator::GetRuntimeClassName() const { return "CQBReportGenerator"; }
