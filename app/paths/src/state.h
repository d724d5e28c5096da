#pragma once
// The paths every process keeps, filled on first use.

#include <string>

namespace ludden {

inline constexpr std::size_t kMaxPath = 260;  // stored texts, terminator included

struct Paths {
  std::string projectDir;
  std::string customizationPath;
  std::string installDir;
  std::string iniFile;
};

Paths& State();
// Fill-on-first-use forms; empty when the install directory cannot be had.
const std::string& InstallDir();
const std::string& ProjectDir();
const std::string& CustomizationPath();

bool IsRegularFile(const std::string& path);
bool IsDirectory(const std::string& path);

// Copies `text` cut to `size` and answers the length copied.
int CopyOut(const std::string& text, int size, char* buffer);

}  // namespace ludden
