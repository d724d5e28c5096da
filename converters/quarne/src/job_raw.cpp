// Packed-line splitting and the JOB to RAW line rules.
#include <algorithm>
#include <cstring>
#include <string>

#include "job.h"
#include "regex/regex.h"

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

void StoreBadToken(const JobToken& token, int* badLine, int badTextSize, char* badText) {
  if (badLine)
    *badLine = static_cast<int>(std::get<long>(token.value));
  if (badText && badTextSize >= 1) {
    std::size_t n = std::min(token.text.size(), static_cast<std::size_t>(badTextSize) - 1);
    std::memcpy(badText, token.text.data(), n);
    badText[n] = '\0';
  }
}

int ActivityCode(const JobToken& token) {
  if (token.label != 61)
    return -1;
  return std::get<JobActivity>(token.value).code;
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

bool job_SplitPackedLines(std::string_view in, std::string& out) {
  RegExp expr{};
  if (RegComp(&expr, " [0-9][0-9]*=", 0) != REGX_OK)
    return false;
  std::size_t pos = 0;
  bool ok = true;
  while (ok && pos < in.size()) {
    std::string rest(NextRead(in, pos, 255));
    if (std::size_t lf = rest.find('\n'); lf != std::string::npos)
      rest.erase(lf, 1);
    RegMatch m{};
    int rc = REGX_OK;
    while ((rc = RegExec(&expr, rest.c_str(), 1, &m, 0)) == REGX_OK) {
      out.append(rest, 0, static_cast<std::size_t>(m.start));
      out.push_back('\n');
      rest.erase(0, static_cast<std::size_t>(m.start) + 1);
    }
    ok = rc == REGX_NOMATCH;
    out.append(rest);
    out.push_back('\n');
  }
  RegFree(&expr);
  return ok;
}

void job_WriteHeaderComment(std::string& out, const char*, int separatorLabel) {
  WriteLine(out, ";Converted from JOB to RAW by OV Fenwray 2.0");
  WriteLine(out, ";Activity separator label: " + std::to_string(separatorLabel));
}

int job_WriteRaw(std::string_view in, std::string& out, int separatorLabel, int* badLine,
                 int badTextSize, char* badText) {
  JobScanner scanner;
  job_ResetScanner(scanner, in);
  JobToken token;
  bool pending = false;  // token already read and waiting for the rules
  for (;;) {
    if (!pending && !job_Lex(scanner, token))
      return 1;
    pending = false;
    if (token.label == -1) {
      StoreBadToken(token, badLine, badTextSize, badText);
      return 0;
    }
    switch (token.label) {
      case 2:
        WriteLine(out, "61=0");
        WriteLine(out, "5=" + std::get<std::string>(token.value));
        break;
      case 62:
        WriteLine(out, "61=1");
        WriteLine(out, "5=" + std::get<std::string>(token.value));
        break;
      case 50:
        WriteLine(out, token.text);
        if (!job_Lex(scanner, token))
          return 1;
        WriteLine(out, "61=10");
        // An activity 10 of the file itself would repeat the one just written.
        pending = ActivityCode(token) != 10;
        break;
      case 61: {
        WriteLine(out, token.text);
        bool more = false;
        while ((more = job_Lex(scanner, token)) && token.label == 61)
          WriteLine(out, token.text);
        if (!more)
          return 1;
        if (token.label == -1) {
          StoreBadToken(token, badLine, badTextSize, badText);
          return 0;
        }
        WriteLine(out, token.text);  // the line after an activity run, as written
        break;
      }
      default:
        if (separatorLabel != 0 && token.label == separatorLabel)
          WriteLine(out, "61=3");
        WriteLine(out, token.text);
        break;
    }
  }
}
