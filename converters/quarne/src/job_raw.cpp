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

// Appends to a buffer whose room was made beforehand. Short texts are copied
// as one fixed-size block when the input has that much left (the bytes past
// the text are overwritten by what follows).
struct Sink {
  char* at;
  const char* inputEnd;

  template <std::size_t N>
  void Put(const char (&literal)[N]) {
    std::memcpy(at, literal, N - 1);
    at += N - 1;
  }
  void Put(std::string_view text) {
    constexpr std::size_t kBlock = 32;
    if (text.size() <= kBlock && static_cast<std::size_t>(inputEnd - text.data()) >= kBlock)
      std::memcpy(at, text.data(), kBlock);
    else
      std::memcpy(at, text.data(), text.size());
    at += text.size();
  }
  void Line(std::string_view text) {
    Put(text);
    Put("\r\n");
  }
};

// Most a single input line can add: "61=10", "61=0" or "61=3" and a line of
// at most 67 characters, each with its line end, and room for a block copy.
constexpr std::size_t kLineRoom = 7 + 6 + 2 + kJobTextMax + 2 + 32;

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
  const char* p = in.data();
  const char* const end = p + in.size();
  Sink sink{out.data() + used, end};
  // A pair is matched against the rest of the input: no value form takes a line
  // end, so each match stops before it, and then the line end must follow.
  auto lineEndAt = [&w, end](const char* at) -> int {
    if (*at == '\n')
      return 1;
    return w.crLf && *at == '\r' && at + 1 < end && at[1] == '\n' ? 2 : 0;
  };
  while (p < end) {
    if (static_cast<std::size_t>(out.data() + out.size() - sink.at) < kLineRoom) {
      used = static_cast<std::size_t>(sink.at - out.data());
      out.resize(out.size() * 2);
      sink.at = out.data() + used;
    }
    if (int n = lineEndAt(p)) {
      ++w.line;
      p += n;
      continue;
    }
    const std::string_view line(p, static_cast<std::size_t>(end - p));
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
        sink.Put("61=10\r\n");
        w.state = kNormal;
        // An activity 10 of the file itself would repeat the one just written.
        if (label == 61 && IsActivity10(pair, valueAt))
          break;
        [[fallthrough]];
      default:
        switch (label) {
          case 2:
          case 62:
            if (label == 2)
              sink.Put("61=0\r\n5=");
            else
              sink.Put("61=1\r\n5=");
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
              sink.Put("61=3\r\n");
            sink.Line(text);
            break;
        }
    }
    p += length;
    if (p == end)
      break;
    int n = lineEndAt(p);
    if (n == 0) {
      Bad(w, *p);
      break;
    }
    ++w.line;
    p += n;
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
