// Cross lines and the cross-section text file.
#include "roads/xsout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/file/dn_db.h"
#include "core/runtime/engine.h"
#include "roads/alignments.h"

using namespace corvex;

namespace {

// ---- Layout

bool IsValueLetter(char c) { return std::strchr("PDENZOXS", c) != nullptr && c != 0; }
bool IsOnceLetter(char c) { return std::strchr("DENOPXZ", c) != nullptr && c != 0; }

// A run of digits: its value, or -1 when empty or above the limit.
int RunValue(const std::string &digits, int limit) {
  if (digits.empty())
    return -1;
  long v = 0;
  for (char d : digits) {
    v = v * 10 + (d - '0');
    if (v > limit)
      return -2;
  }
  return static_cast<int>(v);
}

// Width and precision from a run such as "12.3"; false when it cannot be used.
bool WidthAndPrecision(const std::string &run, XsColumn &column) {
  const std::size_t dot = run.find('.');
  if (dot != std::string::npos && run.find('.', dot + 1) != std::string::npos)
    return false;
  const std::string width = run.substr(0, dot);
  column.zeroPad = width.size() > 1 && width[0] == '0';
  column.width = RunValue(width, kXsMaxWidth);
  if (column.width == -2)
    return false;
  if (dot != std::string::npos) {
    const std::string precision = run.substr(dot + 1);
    column.precision = precision.empty() ? 0 : RunValue(precision, kXsMaxWidth);
    if (column.precision == -2)
      return false;
  }
  return true;
}

int ParseLayout(const char *text, XsLayout &layout) {
  layout.columns.clear();
  if (!text || std::strlen(text) > static_cast<std::size_t>(kXsLayoutChars))
    return kXsErrLayout;
  std::string pending, run;
  unsigned seen = 0;
  auto add = [&](XsColumn column) {
    column.literal = pending;
    pending.clear();
    layout.columns.push_back(std::move(column));
  };
  for (const char *p = text; *p; ++p) {
    if (*p == '"') {
      pending += run;
      run.clear();
      const char *end = std::strchr(p + 1, '"');
      const std::size_t n = end ? static_cast<std::size_t>(end - p - 1) : std::strlen(p + 1);
      if (n > static_cast<std::size_t>(kXsQuotedChars))
        return kXsErrLayout;
      pending.append(p + 1, n);
      add(XsColumn{});
      if (!end)
        break;
      p = end;
      continue;
    }
    const char c = (*p >= 'a' && *p <= 'z') ? static_cast<char>(*p - 'a' + 'A') : *p;
    if ((c >= '0' && c <= '9') || c == '.') {
      run += c;
      continue;
    }
    if (IsValueLetter(c)) {
      XsColumn column;
      column.kind = c;
      if (!WidthAndPrecision(run, column))
        return kXsErrLayout;
      run.clear();
      if (IsOnceLetter(c)) {
        const unsigned bit = 1u << (std::strchr("DENOPXZ", c) - "DENOPXZ");
        if (seen & bit)
          return kXsErrLayout;
        seen |= bit;
      }
      add(std::move(column));
      continue;
    }
    if (c == 'C' && !run.empty()) {
      const int code = run.find('.') == std::string::npos ? RunValue(run, 255) : -2;
      if (code < 1)
        return kXsErrLayout;
      pending += static_cast<char>(code);
      run.clear();
      continue;
    }
    pending += run;
    pending += c;
    run.clear();
  }
  pending += run;
  if (!pending.empty())
    add(XsColumn{});
  if (layout.columns.size() > static_cast<std::size_t>(kXsLayoutColumns))
    return kXsErrLayout;
  return 0;
}

// Formats one number the way "%<width>.<precision>lf" (or "E") would.
void AppendNumber(std::string &out, const XsColumn &c, double value, bool exponent) {
  char buffer[600];
  const int width = c.width < 0 ? 0 : c.width;
  const int precision = c.precision < 0 ? 6 : c.precision;
  const char *format = exponent ? (c.zeroPad ? "%0*.*E" : "%*.*E")
                                : (c.zeroPad ? "%0*.*f" : "%*.*f");
  const int n = std::snprintf(buffer, sizeof buffer, format, width, precision, value);
  if (n > 0)
    out.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
  else
    out.append(kXsMaxLine + 1, '#'); // too long to be written either way
}

void AppendPadded(std::string &out, std::string_view text, int width, bool left) {
  const std::size_t w = width < 0 ? 0 : static_cast<std::size_t>(width);
  if (text.size() >= w) {
    out += text;
    return;
  }
  if (left) {
    out += text;
    out.append(w - text.size(), ' ');
  } else {
    out.append(w - text.size(), ' ');
    out += text;
  }
}

} // namespace

int xsout_ParseLayout(const char *text, XsLayout &layout) {
  const int error = ParseLayout(text, layout);
  if (error)
    layout.columns.clear();
  return error;
}

bool xsout_FormatLine(const XsLayout &layout, const XsLineValues &v, std::string &line) {
  line.clear();
  for (const XsColumn &c : layout.columns) {
    line += c.literal;
    switch (c.kind) {
    case 'P': {
      std::string digits = std::to_string(v.point);
      if (c.precision > 0 && digits.size() < static_cast<std::size_t>(c.precision))
        digits.insert(0, static_cast<std::size_t>(c.precision) - digits.size(), '0');
      if (c.zeroPad && c.precision < 0 && digits.size() < static_cast<std::size_t>(c.width))
        digits.insert(0, static_cast<std::size_t>(c.width) - digits.size(), '0');
      AppendPadded(line, digits, c.width, false);
      break;
    }
    case 'D': {
      std::string_view name = v.name;
      if (c.precision >= 0 && name.size() > static_cast<std::size_t>(c.precision))
        name = name.substr(0, static_cast<std::size_t>(c.precision));
      AppendPadded(line, name, c.width, true);
      break;
    }
    case 'E': AppendNumber(line, c, v.east, false); break;
    case 'N': AppendNumber(line, c, v.north, false); break;
    case 'O': AppendNumber(line, c, v.offset, false); break;
    case 'X': AppendNumber(line, c, v.station, false); break;
    case 'Z': AppendNumber(line, c, v.elevation, std::fabs(v.elevation) > 1e17); break;
    case 'S': AppendPadded(line, " ", c.width, false); break;
    default: break;
    }
    if (line.size() > kXsMaxLine)
      return false;
  }
  return true;
}

void xsout_ModelSectionLines(double station, double skew, double *lastSkew,
                             std::span<const XsModelNode> nodes, std::string &out) {
  char buffer[160];
  bool first = true;
  for (const XsModelNode &n : nodes) {
    if (n.elevation < kXsNoElevation)
      continue;
    if (first) {
      if (std::fabs(skew - *lastSkew) > kRoadTol) {
        std::snprintf(buffer, sizeof buffer, "SKEW %.6lf\n", std::fabs(skew));
        out += buffer;
        *lastSkew = skew;
      }
      std::snprintf(buffer, sizeof buffer, "%s %12.4lf   %.4lf,%.4lf\n", "EXIST",
                    station + 0.000049, n.offset, n.elevation);
      first = false;
    } else {
      std::snprintf(buffer, sizeof buffer, "%-20s %.4lf,%.4lf\n", "*", n.offset, n.elevation);
    }
    out += buffer;
  }
}

std::string xsout_OutputPath(const char *name) {
  if (!name || !*name)
    return {};
  if (std::strchr(name, '/'))
    return name;
  char project[kPathLen];
  dn_db_GetProjectPath(project);
  const char *slash = std::strrchr(project, '/');
  if (!slash)
    return name;
  return std::string(project, static_cast<std::size_t>(slash - project + 1)) + name;
}
