// Writes the engine's required stroke fonts: make_fonts <rowmans.jhf> <output folder>...
// puts "vaderod.fnt" and "symbol.fnt" into every folder given.
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "data/fonts/stroke_fonts.h"

namespace {

// Writes beside the target and renames over it, so a build never leaves a cut font.
bool WriteFile(const std::string &path, const std::string &bytes) {
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::remove(temp.c_str());
      return false;
    }
  }
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_fonts <rowmans.jhf> <output folder>...\n");
    return 2;
  }
  try {
    const std::string vaderod = corvex::fonts::VaderodBytes(argv[1]);
    const std::string symbol = corvex::fonts::SymbolBytes();
    for (int i = 2; i < argc; ++i) {
      const std::string dir = argv[i];
      if (!WriteFile(dir + "/vaderod.fnt", vaderod) || !WriteFile(dir + "/symbol.fnt", symbol)) {
        std::fprintf(stderr, "make_fonts: cannot write the fonts into %s\n", dir.c_str());
        return 1;
      }
    }
  } catch (const std::exception &e) {
    std::fprintf(stderr, "make_fonts: %s\n", e.what());
    return 1;
  }
  return 0;
}
