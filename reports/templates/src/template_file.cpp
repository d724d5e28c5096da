/*
 * Turns a list of report records into the bytes of a template file and back, in memory or on disk.
 * The file functions check the path and wrap the memory ones, so the format lives in one pair of
 * functions. Each of them but the storing one returns 1 or 0, and reading empties the caller's
 * list first, so a failed read leaves it empty.
 */
#include <harlowe/template_file.h>

#include <platform/files.h>

namespace {

constexpr std::uint16_t kSchema = 1;
// Smallest archive form of a record: a class back-reference, line, block, section type, empty cell count.
constexpr std::size_t kMinRecordBytes = 2 + 4 + 4 + 2 + 2;

}  // namespace

std::string QBStoreTemplate(const CQBRecordArray& records) {
  std::string out;
  CQBArchive ar(out);
  ar.WriteCount(static_cast<std::uint32_t>(records.size()));
  for (const auto& record : records) ar.WriteObject(*record, kSchema);
  return out;
}

int QBLoadTemplate(std::string_view bytes, CQBRecordArray& records, std::string* error) {
  records.clear();
  try {
    CQBArchive ar(bytes);
    // Refuses a count the remaining bytes cannot hold at 14 bytes a record, such as 5 with two
    // bytes left, before reserve takes memory for it.
    const std::uint32_t n = ar.ReadCount(kMinRecordBytes);
    CQBRecordArray read;
    read.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) read.push_back(ar.ReadObject<CQBRptDataRecord>("CQBRptDataRecord", kSchema));
    // Handed over only when every record has been read, so an exception halfway leaves the list
    // empty.
    records = std::move(read);
    return 1;
  } catch (const CQBArchiveException& e) {
    if (error) *error = std::string("damaged report template: ") + e.what();
  } catch (const std::bad_alloc&) {
    if (error) *error = "not enough memory to read the report template";
  }
  return 0;
}

int QBWriteTemplateFile(const char* path, const CQBRecordArray& records, std::string* error) {
  if (!path || !*path) {
    if (error) *error = "no file name given";
    return 0;
  }
  try {
    return platform::ReplaceFile(path, QBStoreTemplate(records), error) ? 1 : 0;
  } catch (const std::bad_alloc&) {
    if (error) *error = "not enough memory to write the report template";
  }
  return 0;
}

int QBReadTemplateFile(const char* path, CQBRecordArray& records, std::string* error) {
  records.clear();
  if (!path || !*path) {
    if (error) *error = "no file name given";
    return 0;
  }
  std::string bytes;
  try {
    if (platform::ReadWholeFile(path, bytes, error) != platform::ReadResult::Ok) return 0;
  } catch (const std::bad_alloc&) {
    if (error) *error = "not enough memory to read the report template";
    return 0;
  }
  // Kept apart from the caller's error, which may be null, so the path can go before the reason.
  std::string why;
  if (QBLoadTemplate(bytes, records, &why)) return 1;
  if (error) *error = std::string(path) + ": " + why;
  return 0;
}
