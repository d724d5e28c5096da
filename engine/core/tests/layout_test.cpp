// The core's place in the engine: it includes no header of the road module, which reaches
// the core through the module list (api/modules.cpp) alone.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The core's sources (not its tests) with a line that includes a roads/ header.
std::vector<std::string> CoreFilesIncludingRoads(const fs::path &core) {
  std::vector<std::string> found;
  for (auto it = fs::recursive_directory_iterator(core); it != fs::recursive_directory_iterator();
       ++it) {
    if (it->is_directory() && it->path().filename() == "tests") {
      it.disable_recursion_pending();
      continue;
    }
    const std::string ext = it->path().extension().string();
    if (!it->is_regular_file() || (ext != ".h" && ext != ".cpp"))
      continue;
    std::ifstream in(it->path());
    std::string line;
    while (std::getline(in, line)) {
      std::size_t at = line.find_first_not_of(" \t");
      if (at != std::string::npos && line.compare(at, 1, "#") == 0 &&
          line.find("include") != std::string::npos &&
          (line.find("\"roads/") != std::string::npos || line.find("<roads/") != std::string::npos))
        found.push_back(fs::relative(it->path(), core).string() + ": " + line);
    }
  }
  return found;
}

} // namespace

TEST(CoreLayout, NoCoreSourceIncludesARoadsHeader) {
  const fs::path core = fs::path(__FILE__).parent_path().parent_path();
  ASSERT_TRUE(fs::exists(core / "file" / "project_file.cpp")) << core;
  std::string found;
  for (const std::string &line : CoreFilesIncludingRoads(core))
    found += line + "\n";
  EXPECT_EQ(found, "");
}
