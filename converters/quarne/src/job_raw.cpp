// Packed-line splitting and the JOB to RAW line rules.
#include <algorithm>
#include <cstring>
#include <string>
#include <variant>

#include "job.h"

namespace {

constexpr const char* kLineEnd = "\r\n";

// The next read of at most `max` characters, through the line end.
std::string_view NextRead(std::string_view text, std::size_t& pos, std::size_t max) {
  std::size_t end = std::min(text.size(), pos + max);
  std::size_t lf = text.find('\n', pos);
  if (lf != std::string_view::npos && lf < end)
    end = lf + 1;
  std::string_view piece = text.substr(pos, end - pos);
  pos = end;
  return piece;
}

void WriteLine(std::string& out, std::string_view text) {
  out.append(text);
  out.append(kLineEnd);
}

}  // namespace

bool job_IsPacked(std::string_view text) {
  std::size_t pos = 0, total = 0, reads = 0;
  while (reads < 64 && pos < text.size()) {
    total += NextRead(text, pos, 127).size();
    ++reads;
  }
  return total > 12 * reads;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One read split onto lines: a blank before digits and "=" becomes a line end.
// A NUL ends what is looked at, as it ends a C string.
void SplitRead(std::string_view read, std::string& out) {
  if (!read.empty() && read.back() == '\n')
    read.remove_suffix(1);
  const std::size_t from = out.size();
  out.append(read);
  char* text = out.data() + from;
  const void* nul = std::memchr(read.data(), '\0', read.size());
  const std::size_t limit =
      nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - read.data()) : read.size();
  for (std::size_t i = 0; i + 2 < limit; ++i) {
    if (text[i] != ' ' || !IsDigit(text[i + 1]))
      continue;
    std::size_t j = i + 2;
    while (j < limit && IsDigit(text[j]))
      ++j;
    if (j < limit && text[j] == '=')
      text[i] = '\n';
    i = j - 1;
  }
  out.push_back('\n');
}

}  // namespace

std::size_t job_SplitReads(std::string_view in, bool last, std::string& out) {
  constexpr std::size_t kRead = 255;
  std::size_t pos = 0;
  while (pos < in.size()) {
    std::size_t room = std::min(in.size() - pos, kRead);
    const void* lf = std::memchr(in.data() + pos, '\n', room);
    std::size_t end;
    if (lf)
      end = static_cast<std::size_t>(static_cast<const char*>(lf) - in.data()) + 1;
    else if (room == kRead || last)
      end = pos + room;
    else
      break;  // the read goes on in the next part
    SplitRead(in.substr(pos, end - pos), out);
    pos = end;
  }
  return pos;
}

bool job_SplitPackedLines(std::string_view in, std::string& out) {
  job_SplitReads(in, true, out);
  return true;
}

void job_WriteHeaderComment(std::string& out, const char*, int separatorLabel) {
  WriteLine(out, ";Converted from JOB to RAW by OV Fenwray 2.0");
  WriteLine(out, ";Activity separator label: " + std::to_string(separatorLabel));
}

namespace {

enum State { kNormal, kAfterJobName, kInActivityRun };

// Appends to a buffer whose room was made beforehand.
struct Sink {
  char* at;
  void Put(const char* text, std::size_t n) {
    std::memcpy(at, text, n);
    at += n;
  }
  void Put(std::string_view text) { Put(text.data(), text.size()); }
  void Line(std::string_view text) {
    Put(text);
    Put("\r\n", 2);
  }
};

// Most a single input line can add: "61=10", "61=0" or "61=3" and a line of
// at most 67 characters, each with its line end.
constexpr std::size_t kLineRoom = 7 + 6 + 2 + kJobTextMax + 2 + 16;

bool IsActivity10(std::string_view pair, std::size_t valueAt) {
  JobToken token;
  job_ParseLabelValue(token, 61, pair.substr(valueAt), pair);
  return std::get<JobActivity>(token.value).code == 10;
}

void Bad(JobRawWriter& w, char c) {
  w.bad = true;
  w.badLine = w.line;
  w.badText = "-->";
  if (c != '\0')
    w.badText += c;
  w.badText += "<--";
}

}  // namespace

bool job_FeedRaw(JobRawWriter& w, std::string_view in, std::string& out) {
  if (w.bad)
    return false;
  std::size_t used = out.size();
  out.resize(used + kLineRoom + in.size() + in.size() / 4);
  Sink sink{out.data() + used};
  const char* p = in.data();
  const char* const end = p + in.size();
  while (p < end) {
    if (static_cast<std::size_t>(out.data() + out.size() - sink.at) < kLineRoom) {
      used = static_cast<std::size_t>(sink.at - out.data());
      out.resize(out.size() * 2);
      sink.at = out.data() + used;
    }
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* lineEnd = lf ? lf : end;
    if (w.crLf && lf && lineEnd > p && lineEnd[-1] == '\r')
      --lineEnd;
    const std::string_view line(p, static_cast<std::size_t>(lineEnd - p));
    p = lf ? lf + 1 : end;
    if (line.empty()) {
      ++w.line;
      continue;
    }
    int label = 0;
    std::size_t valueAt = 0;
    const std::size_t length = job_MatchPair(line, label, valueAt);
    if (length == 0) {
      Bad(w, line[0]);
      break;
    }
    const std::string_view pair = line.substr(0, length);
    const std::string_view text = pair.substr(0, kJobTextMax);
    if (label >= 90 && label <= 109)
      label = 90;
    switch (w.state) {
      case kInActivityRun:
        // The line after an activity run is written as it is.
        sink.Line(text);
        if (label != 61)
          w.state = kNormal;
        break;
      case kAfterJobName:
        sink.Line("61=10");
        w.state = kNormal;
        // An activity 10 of the file itself would repeat the one just written.
        if (label == 61 && IsActivity10(pair, valueAt))
          break;
        [[fallthrough]];
      default:
        switch (label) {
          case 2:
          case 62:
            sink.Line(label == 2 ? "61=0" : "61=1");
            sink.Put("5=", 2);
            sink.Line(pair.substr(valueAt, kJobValueMax));
            break;
          case 50:
            sink.Line(text);
            w.state = kAfterJobName;
            break;
          case 61:
            sink.Line(text);
            w.state = kInActivityRun;
            break;
          default:
            if (w.separatorLabel != 0 && label == w.separatorLabel)
              sink.Line("61=3");
            sink.Line(text);
            break;
        }
    }
    if (length < line.size()) {
      Bad(w, line[length]);
      break;
    }
    if (lf)
      ++w.line;
  }
  out.resize(static_cast<std::size_t>(sink.at - out.data()));
  return !w.bad;
}

int job_WriteRaw(std::string_view in, std::string& out, int separatorLabel, int* badLine,
                 int badTextSize, char* badText) {
  JobRawWriter writer;
  writer.separatorLabel = separatorLabel;
  if (job_FeedRaw(writer, in, out))
    return 1;
  if (badLine)
    *badLine = writer.badLine;
  if (badText && badTextSize >= 1) {
    std::size_t n = std::min(writer.badText.size(), static_cast<std::size_t>(badTextSize) - 1);
    std::memcpy(badText, writer.badText.data(), n);
    badText[n] = '\0';
  }
  return 0;
}
