#pragma once
// Folders, files and small file sets for the Tessik tests.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tessik.h"

namespace tessik_test {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessik-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    path_ = ::mkdtemp(buffer.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string File(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

  // Names of everything in the folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ModelDeleter {
  void operator()(TklModel* model) const { TklFree(model); }
};
using Model = std::unique_ptr<TklModel, ModelDeleter>;

inline Model NewModel() { return Model(TklAlloc(0)); }

// A single-file set with LF line ends from the texts of its eight sections
// (each text of whole lines).
inline std::string Set(const std::vector<std::string>& sections) {
  std::string out;
  for (std::size_t k = 0; k < 8; ++k) {
    out += k == 0 ? ".are\n" : "#" + std::to_string(k) + ".are\n";
    if (k < sections.size()) out += sections[k];
  }
  return out;
}

}  // namespace tessik_test
