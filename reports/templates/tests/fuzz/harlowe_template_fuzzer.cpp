// Reads arbitrary bytes as a report template (".qbr"); a template that reads stores again
// to bytes that read back and store to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <harlowe/template_file.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  CQBRecordArray records;
  std::string error;
  if (!QBLoadTemplate(std::string_view(reinterpret_cast<const char *>(data), size), records,
                      &error)) {
    if (error.empty() || !records.empty())
      std::abort();
    return 0;
  }
  const std::string stored = QBStoreTemplate(records);
  CQBRecordArray again;
  if (!QBLoadTemplate(stored, again, &error) || QBStoreTemplate(again) != stored)
    std::abort();
  return 0;
}
