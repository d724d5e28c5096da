/*
 * Converts a label=value source by a format described in a script file. A format starts at a "ZN:"
 * line with its name and ends at the latest at the next such line; ScriptNames lists the names,
 * ScriptExtension reads the EXT line and ReadScript collects the header and fields. ConvertScript
 * keeps one slot per field, fills the slots from the labels it reads and writes them as a record
 * at each label 61 and at the end of the source. The order of the field lines is thus the order of
 * the output columns.
 */
#include "script.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/escape.h"
#include "platform/messages.h"
#include "platform/text.h"

namespace zennor {
namespace {

constexpr const char* kCannotOpenScript = "Unable to open script file.";

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && platform::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// The next blank-separated word of `text` from `at`.
std::string_view Word(std::string_view text, std::size_t& at) {
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (at < text.size() && blank(text[at])) ++at;
  // At the end of the text both loops stop at once and the word is empty, which ParseFieldLine
  // takes as a missing part.
  const std::size_t start = at;
  while (at < text.size() && !blank(text[at])) ++at;
  return text.substr(start, at - start);
}

// A whole word read as "%d": leading digits with a sign; false without digits.
bool Number(std::string_view word, int& out) {
  // strtol needs a terminated string, which a view does not promise, hence the copy. Characters
  // after the digits are ignored: "12a" gives 12.
  std::string text(word);
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str()) return false;
  out = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int>(v);
  return true;
}

}  // namespace

// Reads label, width, alignment and an optional separator word: "37 12 R 2," is label 37, width
// 12, right-aligned, then two commas. The field is assigned only at the end, so a line that fails
// leaves it as it was.
bool ParseFieldLine(std::string_view line, ScriptField& field) {
  // a field's width and separator count are kept to this many characters, so that a damaged
  // script cannot make every record gigabytes long
  constexpr int kMostChars = 1 << 20;
  std::size_t at = 0;
  ScriptField f;
  if (!Number(Word(line, at), f.label) || !Number(Word(line, at), f.width)) return false;
  f.width = std::min(f.width, kMostChars);
  const std::string_view align = Word(line, at);
  if (align.empty()) return false;
  f.right = align[0] == 'R' || align[0] == 'r';
  const std::string separator(Word(line, at));
  char* end = nullptr;
  const long count = std::strtol(separator.c_str(), &end, 10);
  // No digits or a count of 0 means one separator and a negative count means none: "S" is one
  // blank, "3S" three, and "-1" writes nothing.
  f.separators = end == separator.c_str() || count == 0 ? 1 : count < 0 ? -1 : static_cast<int>(std::min(count, long{kMostChars}));
  // What follows the count names the character. Words are split at blanks, so a blank has to be
  // spelt S.
  const char* s = end;
  if (*s == '\0') f.separator = '\0';
  else if (*s == 'S' || *s == 's') f.separator = ' ';
  else if (*s == '\\') {
    // After a backslash, N is a line feed, R a carriage return and anything else a tab.
    const char next = s[1];
    f.separator = next == 'N' || next == 'n' ? '\n' : next == 'R' || next == 'r' ? '\r' : '\t';
  } else f.separator = *s;
  field = f;
  return true;
}

bool ReadScript(const std::string &path, const std::string &name, Script &script, int *error) {
  LineReader reader(path);
  if (!reader.IsOpen()) {
    if (error)
      *error = reader.Error();
    return false;
  }
  // Reset only after the file has opened, so a failed open leaves the script unchanged. A name
  // that is not found still returns true, with no fields; ConvertScript tests for that.
  script = Script();
  const std::string start = "ZN:" + name;
  std::string_view line;
  bool hadEnd = false;
  bool inside = false;
  while (reader.Next(line, &hadEnd)) {
    if (!inside) {
      inside = StartsWithNoCase(line, start);
      continue;
    }
    if (StartsWithNoCase(line, "ZN:")) break;
    if (StartsWith(line, ";") || StartsWith(line, "EXT")) continue;
    if (StartsWith(line, "Header=")) {
      script.header.assign(line.substr(7));
      // The line feed is added back only when the line had an end. A second Header line replaces
      // the first.
      if (hadEnd) script.header += '\n';
      continue;
    }
    ScriptField field;
    // The first line that does not parse as a field, an empty one included, ends the format.
    if (!ParseFieldLine(line, field)) break;
    if (field.label != 0) script.fields.push_back(field);
  }
  return true;
}

std::vector<std::string> ScriptNames(const std::string& path) {
  std::vector<std::string> names;
  LineReader reader(path);
  std::string_view line;
  while (reader.Next(line)) {
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || !StartsWith(line.substr(0, colon), "ZN")) continue;
    std::string_view name = line.substr(colon + 1);
    name = name.substr(0, name.find_first_of("\r\n"));
    if (!name.empty()) names.emplace_back(name);
  }
  return names;
}

std::string ScriptExtension(const std::string& path, const std::string& name) {
  LineReader reader(path);
  const std::string start = "ZN:" + name;
  std::string_view line;
  bool inside = false;
  while (reader.Next(line)) {
    if (!inside) {
      inside = StartsWith(line, start);
      continue;
    }
    if (StartsWith(line, "ZN:")) break;
    if (StartsWith(line, "EXT=")) {
      // At most three characters are taken: "EXT=JSON" gives ".JSO". A bare "EXT=" gives an empty
      // result, for which TargetOf uses ".asc".
      const std::string_view ext = line.substr(4, 3);
      return ext.empty() ? std::string() : "." + std::string(ext);
    }
  }
  return {};
}

ConvertResult ConvertScript(const std::string& scriptPath, const std::string& name, const std::string& source,
                            const std::string& destination, Progress& progress) {
  try {
    Script script;
    int error = 0;
    if (!ReadScript(scriptPath, name, script, &error)) {
      ShowMessage(WithReason(kCannotOpenScript, scriptPath, error));
      return ConvertResult::Failed;
    }
    if (script.fields.empty()) {
      ShowMessage(std::string(kNothingWritten) + "\n" + scriptPath + ": no format \"" + name +
                  "\" with fields.");
      return ConvertResult::Failed;
    }
    // Opened before the destination, so a source that cannot be opened leaves an existing output
    // file untouched.
    LineReader reader(source);
    if (!reader.IsOpen()) {
      ShowMessage(WithReason(kCannotOpenInput, source, reader.Error()));
      return ConvertResult::Failed;
    }
    OutputFile out;
    if (!out.Open(destination)) {
      ShowMessage(WithReason(kCannotOpenOutput, destination, out.Error()));
      return ConvertResult::Failed;
    }
    // A value that holds a field's separator would add a field to its line:
    // such separators (but blanks, which pad columns) become blanks.
    std::string separators;
    for (const ScriptField &f : script.fields)
      if (f.separators > 0 && f.separator != ' ' && f.separator != '\0' &&
          separators.find(f.separator) == std::string::npos)
        separators += f.separator;

    // slots[i] belongs to fields[i]; an empty slot means no value since the last record.
    std::vector<std::string> slots(script.fields.size());
    progress.Caption("Points written:");
    if (!script.header.empty()) out.WriteText(script.header);

    bool stopped = false;
    int count = 0;
    int changed = 0;
    std::string record;
    // Writes the record of the values read since the last one, when there are any.
    auto write = [&] {
      // With nothing collected no record is written, so the closing write after a final 61 adds no
      // empty line.
      bool any = false;
      for (const std::string& slot : slots)
        any = any || !slot.empty();
      if (!any)
        return;
      record.clear();
      for (std::size_t i = 0; i < script.fields.size(); ++i) {
        const ScriptField& f = script.fields[i];
        std::string &text = slots[i];
        // The counter rises once per value, however many characters were replaced in it.
        if (!separators.empty() && text.find_first_of(separators) != std::string::npos) {
          for (char &ch : text)
            if (separators.find(ch) != std::string::npos)
              ch = ' ';
          ++changed;
        }
        // The width is a minimum: at width 8, "12.5" gets 4 blanks, while 10 characters go out
        // whole. The size test also keeps the unsigned subtraction from wrapping.
        const std::size_t pad =
            f.width > 0 && text.size() < static_cast<std::size_t>(f.width) ? f.width - text.size() : 0;
        if (f.right)
          record.append(pad, ' ');
        record += text;
        if (!f.right)
          record.append(pad, ' ');
        if (f.separators > 0)
          record.append(static_cast<std::size_t>(f.separators), f.separator);
      }
      out.WriteText(record);
      for (std::string& slot : slots)
        slot.clear();
      if (++count % 100 == 0)
        progress.Count(count);
    };
    std::string_view line;
    while (!out.Failed() && reader.Next(line)) {
      long label = 0;
      std::string_view value;
      if (!ParseLabelLine(line, label, value))
        continue;
      // Asked before the value is stored. A stop leaves the half-read point unwritten and keeps
      // the records before it.
      if (platform::EscapePressed()) {
        stopped = true;
        break;
      }
      for (std::size_t i = 0; i < script.fields.size(); ++i) {
        if (script.fields[i].label == label) {
          slots[i].assign(value);
          break;
        }
      }
      // Tested after the slots are filled, so a field that asks for label 61 itself gets its value
      // into this record.
      if (label == 61)
        write();
    }
    // The last point is written without a closing 61 line, as the built-in formats write it.
    if (!stopped && reader.Error() == 0)
      write();
    // During the run only multiples of 100 are reported; 250 points show 100, 200 and then 250
    // from here.
    if (count != 0) progress.Count(count);
    if (reader.Error() != 0) {
      out.Discard();
      ShowMessage(WithReason(kCannotReadInput, source, reader.Error()));
      return ConvertResult::Failed;
    }
    // A header alone does not count as output. When writing has failed, the case is left to the
    // Finish check below, which reports the output's error.
    if (count == 0 && !out.Failed()) {
      out.Discard();
      if (stopped)
        return ConvertResult::Stopped;
      ShowMessage(std::string(kNothingWritten) + "\n" + source + ": no label=value points.");
      return ConvertResult::NoPoints;
    }
    if (!out.Finish()) {
      ShowMessage(WithReason(kCannotWriteOutput, destination, out.Error()));
      return ConvertResult::Failed;
    }
    // Reached by a stopped run too, so its file is finished and the summary covers the points
    // written until then.
    ShowSummary({count, 0, "", changed, "Values whose field separators were replaced by blanks: "});
    return stopped ? ConvertResult::Stopped : ConvertResult::Done;
  } catch (const std::bad_alloc&) {
    return ConvertResult::Failed;
  }
}

}  // namespace zennor
