#include "text_io.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/messages.h"

namespace zennor {
namespace {

locale_t CLocaleObject() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

constexpr std::size_t kBufferLimit = 1 << 16;

}  // namespace

CLocale::CLocale() {
  if (locale_t c = CLocaleObject()) previous_ = uselocale(c);
}

CLocale::~CLocale() {
  if (previous_) uselocale(previous_);
}

LineReader::LineReader(const std::string& path) {
  file_ = std::fopen(path.c_str(), "rbe");
  if (!file_) {
    error_ = errno;
    return;
  }
  struct stat st {};
  // A folder opens but reads nothing useful.
  if (::fstat(fileno(file_), &st) != 0 || S_ISDIR(st.st_mode)) {
    error_ = S_ISDIR(st.st_mode) ? EISDIR : errno;
    std::fclose(file_);
    file_ = nullptr;
  }
}

LineReader::~LineReader() {
  if (file_) std::fclose(file_);
  std::free(buffer_);
}

bool LineReader::Next(std::string_view& line, bool* hadEnd) {
  if (!file_) return false;
  errno = 0;
  const ssize_t n = ::getline(&buffer_, &capacity_, file_);
  if (n < 0) {
    if (std::ferror(file_))
      error_ = errno != 0 ? errno : EIO;
    return false;
  }
  std::size_t size = static_cast<std::size_t>(n);
  const bool end = size > 0 && buffer_[size - 1] == '\n';
  if (end) --size;
  if (size > 0 && buffer_[size - 1] == '\r') --size;
  if (hadEnd) *hadEnd = end;
  line = std::string_view(buffer_, size);
  return true;
}

bool ParseLabelLine(std::string_view line, long& label, std::string_view& value) {
  std::size_t i = 0;
  while (i < line.size() && IsSpace(line[i])) ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  const std::size_t digits = i;
  long number = 0;
  bool overflow = false;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    const int d = line[i] - '0';
    if (number > (LONG_MAX - d) / 10) overflow = true;
    else number = number * 10 + d;
  }
  if (i == digits || i >= line.size() || line[i] != '=') return false;
  if (overflow) number = negative ? LONG_MIN : LONG_MAX;
  else if (negative) number = -number;
  label = number;
  value = line.substr(i + 1, kMaxValue);
  return true;
}

bool HasValue(std::string_view value) {
  for (const char c : value)
    if (!IsSpace(c))
      return true;
  return false;
}

int ToInt(std::string_view value) {
  // strtol's reading without its locale where from_chars agrees; overflow as strtol clamps it.
  std::size_t i = 0;
  while (i < value.size() && IsSpace(value[i])) ++i;
  if (i < value.size() && value[i] == '+' && (i + 1 >= value.size() || value[i + 1] != '-')) ++i;
  long read = 0;
  const auto r = std::from_chars(value.data() + i, value.data() + value.size(), read);
  if (r.ec == std::errc()) return read > INT_MAX ? INT_MAX : read < INT_MIN ? INT_MIN : static_cast<int>(read);
  if (r.ec == std::errc::invalid_argument) return 0;
  char text[kMaxValue + 1];
  const std::size_t n = std::min(value.size(), kMaxValue);
  std::memcpy(text, value.data(), n);
  text[n] = '\0';
  const long v = std::strtol(text, nullptr, 10);
  return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

double ToDouble(std::string_view value) {
  // The common decimal forms without the C library; anything else (a hex
  // number, an overflow) as strtod reads it.
  std::size_t i = 0;
  while (i < value.size() && IsSpace(value[i])) ++i;
  if (i < value.size() && value[i] == '+') ++i;
  const std::string_view rest = value.substr(i);
  const std::string_view digits = rest.substr(!rest.empty() && rest[0] == '-' ? 1 : 0);
  const bool hex = digits.size() > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
  if (!hex && !rest.empty() && rest[0] != '+') {
    double v = 0;
    const auto r = std::from_chars(rest.data(), rest.data() + rest.size(), v);
    if (r.ec == std::errc()) return v;
    if (r.ptr == rest.data()) return 0;
  }
  char text[kMaxValue + 1];
  const std::size_t n = std::min(value.size(), kMaxValue);
  std::memcpy(text, value.data(), n);
  text[n] = '\0';
  return std::strtod(text, nullptr);
}

bool OutputFile::Open(const std::string& path) {
  failed_ = false;
  error_ = 0;
  buffer_.clear();
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      error_ = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
      return false;
    }
    if (::access(path.c_str(), W_OK) != 0) {
      error_ = errno;
      return false;
    }
  }
  if (file_.Open(path))
    return true;
  error_ = errno;
  return false;
}

void OutputFile::Fail() {
  if (!failed_)
    error_ = errno != 0 ? errno : EIO;
  failed_ = true;
}

bool OutputFile::Write(std::string_view data) {
  if (failed_) return false;
  buffer_.append(data);
  return buffer_.size() < kBufferLimit || Flush();
}

bool OutputFile::WriteText(std::string_view data) {
  if (failed_) return false;
  for (std::size_t at = 0; at < data.size();) {
    const std::size_t end = data.find('\n', at);
    if (end == std::string_view::npos) {
      buffer_.append(data.substr(at));
      break;
    }
    buffer_.append(data.substr(at, end - at));
    buffer_ += "\r\n";
    at = end + 1;
  }
  return buffer_.size() < kBufferLimit || Flush();
}

bool OutputFile::Flush() {
  if (failed_) return false;
  if (!buffer_.empty() && !file_.Append(buffer_))
    Fail();
  buffer_.clear();
  return !failed_;
}

bool OutputFile::Finish() {
  if (!Flush()) {
    file_.Discard();
    return false;
  }
  if (!file_.Commit()) {
    Fail();
    return false;
  }
  return true;
}

void OutputFile::Discard() {
  buffer_.clear();
  file_.Discard();
}

std::string WithReason(std::string_view text, const std::string &path, int error) {
  std::string out(text);
  out += "\n" + path;
  if (error != 0)
    out += std::string(": ") + std::strerror(error);
  return out;
}

void ShowMessage(const std::string &text) {
  platform::Messages().Show(text, kConversionCaption, platform::MessageButtons::Ok,
                            platform::MessageIcon::None);
}

std::string NameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void ShowSummary(const Summary &summary) {
  if (summary.skipped == 0 && summary.changed == 0)
    return;
  std::string text = "Points written: " + std::to_string(summary.written);
  if (summary.skipped != 0)
    text += std::string("\n") + summary.skippedWhy + std::to_string(summary.skipped);
  if (summary.changed != 0)
    text += std::string("\n") + summary.changedHow + std::to_string(summary.changed);
  ShowMessage(text);
}

}  // namespace zennor
