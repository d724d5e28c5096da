#pragma once
// Shared checks of the parser fuzz targets: whatever parses must render, and
// what was rendered must parse again and render to the same bytes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "suite_testing/fuzz_folder.h"

namespace fuzz {

inline const std::string &Folder() { return suite_testing::FuzzFolder::Get().Path(); }

inline std::string WriteInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = Folder() + "/input";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

inline std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "round trip broken: %s\n", what);
    std::abort();
  }
}

// Parses the input; when it parsed, renders, parses the result, renders again
// and checks both renderings agree. `same` compares the two parsers' elements.
template <class P, class Same>
void RoundTrip(P& first, const std::uint8_t* data, std::size_t size, Same same) {
  const std::string input = WriteInput(data, size);
  const int parsed = first.ParseFile(input.c_str());
  Check(parsed || first.GetErrorText()[0] != '\0', "a failed parse gives no reason");
  const std::string out1 = Folder() + "/out1", out2 = Folder() + "/out2";
  if (!first.RenderFile(out1.c_str())) {
    Check(!parsed, "parsed elements do not render");
    return;
  }
  P second;
  Check(second.ParseFile(out1.c_str()) != 0, "rendered file does not parse");
  Check(second.NumElements() == first.NumElements(), "element count changed");
  if (parsed) same(first, second);
  Check(second.RenderFile(out2.c_str()) != 0, "second render failed");
  Check(Read(out1) == Read(out2), "renderings differ");
}

template <class E>
bool SameLabelValue(const E& a, const E& b) {
  return (a.kind & 1) == (b.kind & 1) && a.label == b.label && std::string(a.text) == std::string(b.text);
}

}  // namespace fuzz
