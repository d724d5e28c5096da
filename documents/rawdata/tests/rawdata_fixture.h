#pragma once
// Shared pieces of the raw-data tests: a temporary folder with its own registry, element
// lists written as "label=value" texts, and file reads.

#include <gtest/gtest.h>
#include <qbparsers/elements.h>
#include <suite_testing/scoped_env.h>
#include <suite_testing/temp_dir.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

// "5=12" a label element, ";text" a comment.
template <class Element>
Element MakeElement(const std::string& line) {
  Element e;
  if (!line.empty() && line[0] == ';') {
    e.kind = QB_KIND_COMMENT;
    e.label = -1;
    QBCopyText(e.text, line.substr(1));
  } else {
    const std::size_t eq = line.find('=');
    e.kind = QB_KIND_LABEL;
    e.label = std::atoi(line.substr(0, eq).c_str());
    QBCopyText(e.text, line.substr(eq + 1));
  }
  return e;
}

template <class Parser, class Element>
void AddLines(Parser& parser, std::initializer_list<std::string> lines) {
  for (const std::string& line : lines) parser.AddElement(MakeElement<Element>(line));
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// The lines joined with CR LF, each ended by one.
inline std::string CrLf(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// What an ASCII DXF drawing holds: the position of each POINT or INSERT entity and the
// text of each TEXT entity, in file order.
struct DxfDrawing {
  std::vector<std::pair<double, double>> points;  // x (easting), y (northing)
  std::vector<std::string> texts;
};

inline DxfDrawing ReadDxf(const std::string& path) {
  DxfDrawing drawing;
  std::istringstream in(ReadFile(path));
  std::string code, value;
  enum { kOther, kPoint, kText } entity = kOther;
  while (std::getline(in, code) && std::getline(in, value)) {
    if (!value.empty() && value.back() == '\r') value.pop_back();
    const int group = std::atoi(code.c_str());
    if (group == 0) {
      entity = value == "POINT" || value == "INSERT" ? kPoint : value == "TEXT" ? kText : kOther;
      if (entity == kPoint) drawing.points.emplace_back(0.0, 0.0);
      if (entity == kText) drawing.texts.emplace_back();
    } else if (entity == kPoint && group == 10) {
      drawing.points.back().first = std::strtod(value.c_str(), nullptr);
    } else if (entity == kPoint && group == 20) {
      drawing.points.back().second = std::strtod(value.c_str(), nullptr);
    } else if (entity == kText && group == 1) {
      drawing.texts.back() = value;
    }
  }
  return drawing;
}

// A fresh folder, with the registry kept in it, for one test.
class TempFolder {
 public:
  TempFolder() {
    EXPECT_FALSE(dir_.Path().empty());
    env_.Set("FENWRAY_REGISTRY", Path("registry"));
  }
  std::string Path(const std::string& name) const { return dir_.File(name); }
  const std::string& Dir() const { return dir_.Path(); }

 private:
  suite_testing::TempDir dir_;
  suite_testing::ScopedEnv env_;
};
