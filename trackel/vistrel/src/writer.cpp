// The ALN writer. The whole file is formed first, and only a list the reader
// takes back is written, beside its target and renamed over it.

#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <sys/stat.h>

#include "platform/files.h"
#include "tessik/label_lines.h"
#include "vistrel.h"

namespace {

bool NameElement(const AlnElement& element, std::string& out) {
  const std::size_t length = ::strnlen(element.name, ALN_TEXT_SIZE);
  if (length == 0 || length > ALN_TEXT_SIZE - 2) return false;  // the reader takes 1 to 15 characters
  return tessik::AppendTextLine(out, 15, std::string_view(element.name, length));
}

bool PointElement(const AlnElement& element, const TklDecimals& d, std::string& out) {
  if (!tessik::AppendNumberLine(out, 80, element.value, d.stationDecimals) ||
      !tessik::AppendNumberLine(out, 37, element.northing, d.northingDecimals) ||
      !tessik::AppendNumberLine(out, 38, element.easting, d.eastingDecimals))
    return false;
  if (element.type == ALN_ARC) return tessik::AppendNumberLine(out, 64, element.curveValue, d.radiusDecimals);
  if (element.type == ALN_SPIRAL) return tessik::AppendNumberLine(out, 81, element.curveValue, d.spiralDecimals);
  return true;
}

// The file's lines, or false for a list the reader would reject:
// [name] [interval] offset* (line | arc | spiral)+.
bool Lines(const AlnModel& model, const TklDecimals& d, std::string& out) {
  if (model.count < 0 || model.count > model.capacity || (model.count > 0 && !model.elements)) return false;
  int32_t i = 0;
  const auto at = [&](int32_t type) { return i < model.count && model.elements[i] && model.elements[i]->type == type; };
  if (at(ALN_NAME) && !NameElement(*model.elements[i++], out)) return false;
  if (at(ALN_STA_INTERVAL) && !tessik::AppendNumberLine(out, 82, model.elements[i++]->value, d.intervalDecimals))
    return false;
  while (at(ALN_CL_OFFSET)) {
    if (!tessik::AppendNumberLine(out, 83, model.elements[i++]->value, d.offsetDecimals)) return false;
  }
  if (i == model.count) return false;  // no line, arc or spiral
  for (; i < model.count; ++i) {
    const AlnElement* element = model.elements[i];
    if (!element || element->type < ALN_LINE || element->type > ALN_SPIRAL) return false;
    if (!PointElement(*element, d, out)) return false;
  }
  return true;
}

}  // namespace

extern "C" int AlnWrite(const char* path, const AlnModel* model, const TklDecimals* decimals) {
  if (!path || !*path) return ALN_CANNOT_CREATE;
  if (!model || !decimals) return ALN_WRITE_ERROR;
  try {
    std::string content;
    if (!Lines(*model, *decimals, content)) return ALN_WRITE_ERROR;
    struct stat st {};
    if (::stat(path, &st) == 0 && !S_ISREG(st.st_mode)) return ALN_CANNOT_CREATE;
    platform::AtomicFile file;
    if (!file.Open(path)) return ALN_CANNOT_CREATE;
    if (!file.Append(content) || !file.Commit()) return ALN_WRITE_ERROR;
    return ALN_OK;
  } catch (const std::bad_alloc&) {
    return ALN_WRITE_ERROR;
  }
}
