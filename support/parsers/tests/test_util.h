/*
 * The constructor makes a uniquely named folder and the destructor deletes it with its contents,
 * so files written by one test do not reach another.
 */
#pragma once
// A scratch folder for parser tests, with whole-file helpers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the six X's in place, so it needs a writable buffer.
    std::string templ = (std::filesystem::temp_directory_path() / "qbparsersXXXXXX").string();
    if (mkdtemp(templ.data())) path_ = templ;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
    out << bytes;
    return File(name);
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// A relative path: the tests must run from the folder that holds tests/data.
inline std::string DataFile(const std::string& name) { return "tests/data/" + name; }
