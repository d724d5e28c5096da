/*
 * Makes a uniquely named directory when constructed, hands out paths inside it, and deletes the
 * whole tree when destroyed.
 */
#pragma once
// A fresh folder for one test, removed afterwards.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

class TempFolder {
public:
  TempFolder() {
    // mkdtemp writes the final name over the six X's, so it needs a mutable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "ludden-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // Two copies would share one folder, and the first destroyed would delete it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string Folder(const std::string& name) const {
    std::filesystem::create_directories(path_ + "/" + name);
    return path_ + "/" + name;
  }
  std::string File(const std::string& name, const std::string& text = "x") const {
    std::ofstream(path_ + "/" + name, std::ios::binary) << text;
    return path_ + "/" + name;
  }

private:
  std::string path_;
};
