#pragma once
// Script formats: sections of ".znf" files that say, per label, which value
// goes into which column of the output.

#include <string>
#include <vector>

#include "builtin.h"
#include "text_io.h"

namespace zennor {

struct ScriptField {
  int label = 0;
  int width = 0;
  bool right = false;
  int separators = 1;
  char separator = '\0';
};

struct Script {
  std::string header;  // written at the start, line end included
  std::vector<ScriptField> fields;
};

// Reads the field line "label width alignment separator"; false when the line
// is not one. A field of label 0 is read but to be ignored.
bool ParseFieldLine(std::string_view line, ScriptField& field);

// The section "ZN:<name>" of the script (name compared without letter case,
// as a prefix of the line). False when the script cannot be read (`error`
// then holds the system's error number).
bool ReadScript(const std::string &path, const std::string &name, Script &script,
                int *error = nullptr);

// The names of the formats a script file holds (lines "ZN...:<name>").
std::vector<std::string> ScriptNames(const std::string& path);

// The extension (".xyz") the section names in its "EXT=" line; empty without one.
std::string ScriptExtension(const std::string& path, const std::string& name);

// Converts the source with the script's section.
ConvertResult ConvertScript(const std::string& scriptPath, const std::string& name, const std::string& source,
                            const std::string& destination, Progress& progress);

}  // namespace zennor
