#pragma once
// Report template files (".qbr"): an archive of one array of report records.

#include <harlowe/export.h>
#include <harlowe/report_data.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

using CQBRecordArray = std::vector<std::unique_ptr<CQBRptDataRecord>>;

// The archive bytes of the records (count, then each record as an object).
HARLOWE_API std::string QBStoreTemplate(const CQBRecordArray& records);
// Reads archive bytes; on failure `records` is left empty and `error` says why. Non-zero on success.
HARLOWE_API int QBLoadTemplate(std::string_view bytes, CQBRecordArray& records, std::string* error = nullptr);

// Replaces the file at `path` with the records (written beside it, then renamed over it).
HARLOWE_API int QBWriteTemplateFile(const char* path, const CQBRecordArray& records,
                                    std::string* error = nullptr);
HARLOWE_API int QBReadTemplateFile(const char* path, CQBRecordArray& records, std::string* error = nullptr);
